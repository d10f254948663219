// The remote's codec: the request frames it sends (checked against the host's layouts) and the
// host's frames it checks and applies.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net_payload.h"
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {

// The result is the whole frame, its 8-byte header included. A refusal by the builder comes back
// as the single byte 0xEE, which no built frame can equal because a frame has at least the header.
// The static buffer is reused by the next call, so the bytes are copied out.
Bytes BuildRequest(int32_t type, int32_t room = NET_SEND_BUFFER_BYTES) {
  static uint8_t out[NET_SEND_BUFFER_BYTES];
  const int32_t n = BuildRemoteFrame(type, out, room);
  if (n < 0) return Bytes{0xEE};
  return Bytes(out, out + n);
}

// Each test starts from a freshly initialised console and the same arguments, because the builder
// reads its input from the globals and not from parameters.
class RemoteRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    InitConsoleModel();
    // The six numbers all differ, so a request that sends its arguments in the wrong order or
    // repeats one gives a different payload. S is null, and the rows that need data behind it set
    // it themselves.
    gNetArgs = NetMessageArgs{1, 2, 3, 4, 5, 6, nullptr, "ab"};
  }
};

// Every request is built to the host's layout: the payload holds the arguments in the order the
// host reads them, and the host's layout check takes it.
TEST_F(RemoteRequests, EveryRequestRoundTripsThroughTheHostLayout) {
  // The arrays that rows point S at are static because gNetArgs holds just the address, which must
  // stay valid while the frame is built.
  static int32_t members[CHANNEL_COUNT];
  for (int c = 0; c < CHANNEL_COUNT; ++c) members[c] = c % 2;
  static uint8_t record[136];
  // Bytes 1 to 135 are non-zero and distinct, so a shifted or shortened copy shows. The zero in
  // the last byte ends a text that runs to the end of the record.
  for (size_t i = 0; i < sizeof record; ++i) record[i] = static_cast<uint8_t>(i + 1);
  record[135] = 0;
  static uint8_t secret[32];
  for (int i = 0; i < 32; ++i) secret[i] = static_cast<uint8_t>(0xA0 + i);
  static const char label[] = "Kick In";
  const Bytes a = I({1}), ab = I({1, 2}), abc = I({1, 2, 3}), abcd = I({1, 2, 3, 4});
  // Gives a step that points S at the data when the row runs, not when the table is made; the
  // defaults restored before each row would undo an earlier setting.
  const auto S = [](const void* p) { return [p] { gNetArgs.S = p; }; };
  // Exchanges entries 0 and 9 for mixer 1, the mixer the default arguments name, so the order sent
  // by 30410 cannot pass for a plain count from 0 upwards.
  gStripOrder[1][0] = 9;
  gStripOrder[1][9] = 0;

  struct Case {
    int32_t type;
    // Runs after the default arguments are restored and changes just what this row needs; null
    // leaves the defaults as they are.
    std::function<void()> args;
    Bytes payload;
  };
  // The table is also the list of types the host must know, so a new request needs a row here.
  // Payloads leave out unused arguments: 30400 sends the first, second, third and sixth. In 30408
  // the 155 zero bytes are the empty labels of slots 0 to 154, so with the mixer word and "Vox"
  // the payload is 4 + 155 + 4 = 163 bytes.
  const std::vector<Case> cases = {
      // session, files, scenes
      {30100, nullptr, a},
      {30102, nullptr, Cat({a, T("ab")})},
      {30104, nullptr, T("ab")},
      {30106, nullptr, T("ab")},
      {30108, nullptr, T("ab")},
      {30110, nullptr, {}},
      {30120, nullptr, Cat({abc, T("ab")})},
      {30122, S(record), Bytes(record, record + 136)},
      {30124, nullptr, Cat({a, T("ab")})},
      {30126, nullptr, {}},
      {30128, nullptr, Cat({ab, T("ab")})},
      {30130, nullptr, Cat({a, T("ab")})},
      {30140, [] { gNetArgs.A = -1; }, I({-1})},
      {30142, nullptr, a},
      // engine and meters
      {30200, nullptr, {}},
      {30202, nullptr, {}},
      {30204, nullptr, {}},
      {30254, nullptr, ab},
      {30258, nullptr, ab},
      // settings
      {30270, nullptr, a},
      {30272, nullptr, a},
      {30274, nullptr, a},
      {30276, nullptr, abc},
      {30278, nullptr, abc},
      {30280, nullptr, a},
      {30282, nullptr, ab},
      {30284, nullptr, a},
      {30286, nullptr, ab},
      {30288, nullptr, abcd},
      {30290, nullptr, a},
      {30298, nullptr, abc},
      // connection and dialogue
      {30300, [] { gNetArgs.A = NET_MODE_REMOTE; gNetArgs.S = secret; gNetArgs.S2 = "Stage-Left"; },
       Cat({I({2}), T("Stage-Left"), Bytes(secret, secret + 32)})},
      {30302, nullptr, {}},
      {30304, nullptr, {}},
      {30306, S(secret), Bytes(secret, secret + 32)},
      {30404, nullptr, a},
      {30600, nullptr, a},
      {30700, nullptr, {}},
      {30710, nullptr, {}},
      {30712, nullptr, {}},
      {30722, nullptr, {}},
      {30724, nullptr, {}},
      {30726, nullptr, {}},
      {30728, nullptr, {}},
      {30730, nullptr, {}},
      {30750, nullptr, {}},
      // channels, labels, groups
      {30400, [] { gNetArgs.A = -2; }, I({-2, 2, 3, 6})},
      {30402, nullptr, {}},
      {30406, S(label), Cat({abc, T("Kick In"), I({6})})},
      {30408, [] { std::snprintf(gChannelLabels[1][155], LABEL_CHARS, "Vox"); },
       Cat({a, Bytes(155, 0), T("Vox")})},
      {30409, nullptr, {}},
      {30410, nullptr, Cat({a, Words(gStripOrder[1], CHANNEL_COUNT)})},
      {30310, S(members), Cat({a, Words(members, CHANNEL_COUNT), T("ab")})},
      {30312, S(members), Cat({a, Words(members, CHANNEL_COUNT), T("ab")})},
      // plug-in effects
      {30412, nullptr, abcd},
      {30414, S(record), Cat({abc, Bytes(record, record + 3)})},
      {30416, nullptr, abc},
      {30418, nullptr, ab},
      {30419, nullptr, ab},
      {30420, nullptr, I({1, 2, 3, 4, 5})},
      {30422, nullptr, abc},
      {30424, nullptr, ab},
      {30426, nullptr, abcd},
      {30430, nullptr, I({1, 2, 3, 4, 5})},
      {30432, nullptr, abc},
      {30434, nullptr, ab},
      {30436, nullptr, abcd},
      {30440, nullptr, abcd},
      {30442, nullptr, ab},
      {30444, nullptr, a},
      {30446, nullptr, abc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Restored for each row, since the previous row may have left another mixer number or data
    // pointer behind.
    gNetArgs = NetMessageArgs{1, 2, 3, 4, 5, 6, nullptr, "ab"};
    if (c.args) c.args();
    const Bytes frame = BuildRequest(c.type);
    // This must stop the test on failure: a refused frame is one byte long, and the iterators
    // below step 8 bytes in.
    ASSERT_GE(frame.size(), 8u);
    // The header is the type and then the payload length without the header. For 30104 with "ab"
    // it reads 30104, 3: two letters and the terminator.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), I({c.type, static_cast<int32_t>(c.payload.size())}));
    const Bytes payload(frame.begin() + 8, frame.end());
    EXPECT_EQ(payload, c.payload);
    EXPECT_EQ(CheckRequestLayout(c.type, payload.data(), static_cast<int32_t>(payload.size())), NET_LAYOUT_OK);
  }
  // Both directions know the same set of types.
  for (int32_t type = NET_REMOTE_TYPE_FIRST; type <= NET_REMOTE_TYPE_LAST; ++type) {
    SCOPED_TRACE(type);
    // A length of -1 with no data serves only to ask whether the type is known; a known type may
    // answer anything but NET_LAYOUT_UNKNOWN.
    const bool hostKnows = CheckRequestLayout(type, nullptr, -1) != NET_LAYOUT_UNKNOWN;
    bool tabled = false;
    for (const Case& c : cases) tabled = tabled || c.type == type;
    // Fails in both directions: for a type the host knows without a row above, and for a row the
    // host does not know.
    EXPECT_EQ(hostKnows, tabled);
    gNetArgs = NetMessageArgs{1, 2, 3, 4, 5, 6, nullptr, "ab"};
    // A type the host does not know must not be built either, even with full arguments in place.
    if (!hostKnows) {
      EXPECT_EQ(BuildRequest(type), Bytes{0xEE});
    }
  }
}

TEST_F(RemoteRequests, TextsAreCutToTheirFieldAndFramesThatCannotBeWholeAreNotBuilt) {
  const std::string longPath(400, 'p');
  gNetArgs.S2 = longPath.c_str();
  // The path field holds 260 bytes with its terminator, so 400 letters are cut to 259 and the
  // frame stays valid instead of being refused.
  EXPECT_EQ(BuildRequest(30104), Cat({I({30104, 260}), T(std::string(259, 'p'))}));
  const std::string longLabel(600, 'l');
  gNetArgs.S = longLabel.c_str();
  const Bytes label = BuildRequest(30406);
  // Three words, the label cut to 511 letters plus its terminator, and one closing word. The check
  // on the length comes first because the next statement reads from byte 8 on.
  ASSERT_EQ(label.size(), 8u + 12 + 512 + 4);
  EXPECT_EQ(CheckRequestLayout(30406, label.data() + 8, static_cast<int32_t>(label.size()) - 8), NET_LAYOUT_OK);

  // A missing text can be left out or sent empty, but these three types have fixed data with no
  // empty form, so no frame is made for them.
  gNetArgs.S = nullptr;
  for (int32_t type : {30122, 30306, 30310})  // record, proof and members are required
    EXPECT_EQ(BuildRequest(type), Bytes{0xEE}) << type;
  // Mixers run from 0 to 24, so 25 is the first number without one.
  gNetArgs.A = 25;
  EXPECT_EQ(BuildRequest(30408), Bytes{0xEE});  // no such mixer
  gNetArgs.A = -2;
  EXPECT_EQ(BuildRequest(30410), Bytes{0xEE});
  // For 30410 the value -1 stands for every mixer, while -2 just above is refused. The payload is
  // then the mixer word and 25 orders of 150 words, 15004 bytes in all.
  gNetArgs.A = -1;
  EXPECT_EQ(BuildRequest(30410).size(), 8u + 4 + 25 * 150 * 4);
  gNetArgs.C = -1;
  EXPECT_EQ(BuildRequest(30414), Bytes{0xEE});
  // The limit is exact: 30100 needs 8 header bytes and one word, so 11 bytes of room are too few
  // and 12 are enough.
  EXPECT_EQ(BuildRequest(30100, 11), Bytes{0xEE});  // no room
  EXPECT_EQ(BuildRequest(30100, 12).size(), 12u);
}

// ---- The host's frames on the remote ------------------------------------------------------------
Bytes BuildHost(int32_t type, uint64_t socket = 0) {
  static uint8_t out[NET_SEND_BUFFER_BYTES];
  const int32_t n = BuildHostFrame(type, out, NET_SEND_BUFFER_BYTES, socket);
  if (n < 8) return Bytes{};
  return Bytes(out + 8, out + n);
}

// Filled by the send hook with whatever the console tries to send to the host. An empty list after
// a host message was applied proves that the change was not echoed back.
std::vector<std::pair<int32_t, NetMessageArgs>> gSentToHost;
std::vector<std::string> gBoxesShown;

// Plays a connected remote without a network: host payloads are handed straight to
// ExecuteHostMessage, and the two hooks record what would leave the console or open a box.
class HostMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    InitConsoleModel();
    // The previous test's table is released before a new one is allocated, and the count is set to
    // zero so that the first AddScene lands in row 0.
    FreeSceneTable();
    ASSERT_EQ(AllocSceneTable(), 0);
    ClearSceneTable();
    gSceneCount = 0;
    gNetworkMode = NET_MODE_REMOTE;
    gNetConnected = 1;
    gSentToHost.clear();
    gBoxesShown.clear();
    gSendToHostHook = [](int32_t type, const NetMessageArgs& a) { gSentToHost.emplace_back(type, a); };
    // Answers every box with yes at once, so no test waits for a user; text and caption are joined
    // by a bar for a single comparison.
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gBoxesShown.push_back(std::string(text) + "|" + caption);
      return MBR_YES;
    };
    gNetArgs = NetMessageArgs{1, 2, 3, 4, 5, 6, nullptr, "ab"};
  }
  void TearDown() override {
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gSendToHostHook = nullptr;
    gShowMessageBoxHook = nullptr;
    // The mark that a host change is being applied must be down again after every message, the
    // refused ones included. If it stayed up, later changes would still count as the host's.
    EXPECT_EQ(gApplyingHostChange, 0);
    // These globals outlive the test, so what the tests put into them is cleared here for those
    // that follow.
    std::memset(gSelection, 0, sizeof gSelection);
    std::memset(gSoloCounters, 0, sizeof gSoloCounters);
    std::memset(gSoloTotals, 0, sizeof gSoloTotals);
    gFxChoiceCount = 0;
    gOwnRights = UR_FOH;
  }
  // Returns 0 when the message was accepted, even if it found nothing to do, and 1 when it was
  // refused.
  static int32_t Apply(int32_t type, const Bytes& payload) {
    return ExecuteHostMessage(type, payload.data(), static_cast<int32_t>(payload.size()));
  }
  // The insert row equals the current count, so scenes are appended: the first call uses row 0,
  // the second row 1. Networking is off just for the insert, which makes it a local change, and
  // the remote mode is restored afterwards.
  static void AddScene(const char* name) {
    SceneInsertRequest r{static_cast<int32_t>(gSceneCount), 1, {}};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    gNetworkMode = NET_MODE_OFF;
    ASSERT_EQ(InsertSceneRecord(r), 0);
    gNetworkMode = NET_MODE_REMOTE;
  }
  static std::vector<std::string> SceneNames() {
    std::vector<std::string> n;
    for (uint32_t i = 0; i < gSceneCount; ++i) n.emplace_back(gSceneTable[i].name);
    return n;
  }
};

// Every frame the host builds passes the remote's layout check, and one byte more or less does
// not.
TEST_F(HostMessages, EveryHostFramePassesTheLayoutCheckAndNoOtherLength) {
  static int32_t words[16] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  static uint8_t block[176];
  gFxChoiceCount = 1;
  // A slot with a known socket, because the hello and the solo state are built for one particular
  // remote; both are requested below with socket 77.
  gRemoteSlots[1].socket = 77;
  gRemoteSlots[1].userRights = UR_FOH;
  gSoloCounters[SOLO_GROUP_FOH][2][3] = 1;
  gSelection[4][5] = 1;
  const auto S = [](const void* p) { return [p] { gNetArgs.S = p; }; };
  // Just the types that need data behind S or another first argument than the default 1 are
  // listed; the rest are built from the defaults.
  const std::vector<std::pair<int32_t, std::function<void()>>> withArgs = {
      {40122, S(block)},
      {40252, [] { gNetArgs.A = 9; gNetArgs.S = words; }},
      {40256, [] { gNetArgs.A = 9; gNetArgs.S = words; }},
      {40260, [] { gNetArgs.A = 3; gNetArgs.S = words; }},
      {40254, [] { gNetArgs.A = 2; gNetArgs.S = words; }},
      {40258, [] { gNetArgs.A = 2; gNetArgs.S = words; }},
      {40262, [] { gNetArgs.A = 2; gNetArgs.S = words; }},
      {40406, S("Kick")},
      {40410, [] { gNetArgs.A = -1; }},
      {40310, S(words)},
      {40312, S(words)},
      {40414, S(block)},
      {40415, S(block)},
      {40416, S(block)},
      {40600, S("Sure?")},
  };
  for (int32_t type = NET_HOST_TYPE_FIRST; type <= NET_HOST_TYPE_LAST; ++type) {
    // Types without a layout have nothing to check, and the session and file transfer ranges are
    // left out of this loop.
    if (!HostTypeHasLayout(type) || (type >= NM_SESSION_FORMAT && type <= NM_SESSION_END) ||
        (type >= NM_FILE_BEGIN && type <= NM_FILE_END))
      continue;
    SCOPED_TRACE(type);
    gNetArgs = NetMessageArgs{1, 2, 3, 4, 5, 6, nullptr, "ab"};
    for (const auto& [t, args] : withArgs)
      if (t == type) args();
    Bytes p = BuildHost(type, type == NM_HELLO || type == NM_SOLO_STATE ? 77 : 0);
    // An empty result would also mean a failed build, so it is accepted only for the listed types,
    // whose frames carry no payload.
    ASSERT_FALSE(p.empty() && type != 40126 && type != 40200 && type != 40409 && type != 40604 && type != 40712);
    EXPECT_EQ(CheckHostMessageLayout(type, p.data(), static_cast<int32_t>(p.size())), NET_LAYOUT_OK);
    if (type == NM_HELLO) continue;  // its tail depends on the host's version
    // One byte is added and then one taken away, so the layout must fit the exact length and not
    // merely a minimum. An empty payload has no shorter form, hence the condition.
    Bytes longer = p;
    longer.push_back(0);
    EXPECT_EQ(CheckHostMessageLayout(type, longer.data(), static_cast<int32_t>(longer.size())), NET_LAYOUT_BAD);
    if (!p.empty()) {
      EXPECT_EQ(CheckHostMessageLayout(type, p.data(), static_cast<int32_t>(p.size()) - 1), NET_LAYOUT_BAD);
    }
  }
  // TearDown does not clear the slots, so the made-up socket is removed here.
  gRemoteSlots[1] = RemoteSlot{};
  EXPECT_EQ(CheckHostMessageLayout(40101, nullptr, 0), NET_LAYOUT_UNKNOWN);
  // A host of another version is heard out far enough to say so.
  const Bytes otherVersion = I({1, NET_PROTOCOL_VERSION - 1});
  EXPECT_EQ(CheckHostMessageLayout(NM_HELLO, otherVersion.data(), 8), NET_LAYOUT_OK);
  EXPECT_EQ(CheckHostMessageLayout(NM_HELLO, otherVersion.data(), 7), NET_LAYOUT_BAD);
}

// A frame whose values do not fit the console changes nothing, sends nothing and closes the
// connection.
TEST_F(HostMessages, UnsoundValuesChangeNothing) {
  AddScene("Intro");
  const std::string longText(30, 'x');
  // The frame has its full length, with one empty text per label slot, so the mixer number 25 is
  // the only thing wrong with it.
  Bytes labels = I({25});
  for (int l = 0; l < LABEL_SLOTS; ++l) labels.push_back(0);
  Bytes order = I({3});
  // Position 7 repeats channel 6, so each number is in range but channel 7 is missing. Range
  // checks alone would let this through; the order must be a permutation.
  for (int p = 0; p < CHANNEL_COUNT; ++p) order = Cat({order, I({p == 7 ? 6 : p})});  // 6 twice
  Bytes members = I({1});
  // Members are flags of 0 or 1, and channel 9 holds a 2. The same words serve the latch row,
  // where the number 32 is out of range as well.
  for (int c = 0; c < CHANNEL_COUNT; ++c) members = Cat({members, I({c == 9 ? 2 : 0})});
  const Bytes groupFrame = Cat({members, T("G")});
  // Rows often sit right at a limit: mixer 25 after 24, channel 150 after 149, a colour of
  // 0x1000000 after 24 bits. The label row with 149 and 7 shows that a sum must be checked too:
  // 149 + 7 = 156, while the slots end at 155.
  const std::vector<std::pair<int32_t, Bytes>> cases = {
      {NM_SET_PARAM, I({25, 0, 0, 1})},
      {NM_SET_PARAM, I({-3, 0, 0, 1})},
      {NM_SET_PARAM, I({0, 150, 0, 1})},
      {NM_SET_PARAM, I({0, 0, PARAM_COUNT, 1})},
      {NM_SET_LABEL, Cat({I({0, 149, 7}), T("Vox"), I({0})})},   // slot 156
      {NM_SET_LABEL, Cat({I({0, 1, 0}), T("Vox"), I({16})})},    // colour
      {NM_SET_LABEL_COLOR, I({0, 1, -2})},
      {NM_SET_LABEL_COLOR, I({25, 1, 3})},
      {NM_SET_MIXER_LABELS, labels},
      {NM_SET_CHANNEL_ORDER, order},
      {NM_SET_GROUP, groupFrame},
      {NM_SET_LATCH, Cat({I({32}), Bytes(members.begin() + 4, members.end()), T("L")})},
      {NM_SELECT_CHANNELS, I({0, 1, 25, 1, -1})},
      {NM_MOVE_SCENE, Cat({I({0, 2}), T("Intro")})},
      {NM_DELETE_SCENE, Cat({I({-1}), T("Intro")})},
      {NM_CLEAR_TO_DEFAULT, I({25})},
      {NM_CLEAR_LABELS, I({-2})},
      {NM_SET_METER_DECAY, I({4})},
      {NM_SET_SOLO_MODE, I({5})},
      {NM_SET_SOLO_LEVEL, I({0, GAIN_TEXT_COUNT})},
      {NM_SET_SOLO_BUS_DEVICE, I({60, 0})},
      {NM_SET_SOLO_CHASE, I({0, -1, -1, -1})},
      {NM_SET_PRE_FX_ROUTING, I({120, 1, 0})},
      {NM_SET_LINK_TAP, I({2})},
      {NM_SET_DITHER, I({2})},
      {NM_SET_CUSTOM_COLORS, I({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1000000})},
      {NM_USER_RIGHTS, I({25})},
      {NM_FX_CHOICE, Cat({I({3}), T("Echo")})},
      {NM_FX_FUNCTION, I({0, 0, 1, 1})},  // no choice 0 in the list yet
      {NM_ADD_PRE_FX, I({0, 0, 0, 0, 1})},
      {NM_OUTPUT_DEVICE_NAME, Cat({I({60}), T("Out")})},
      {NM_DRIVE_SHARE, Cat({I({26}), T("D")})},
      {NM_MESSAGE_BOX, Cat({I({0, 9}), T("Go?"), T("Host")})},
      {NM_ENGINE_FORMAT, I({0, 24, 256})},
      {NM_METER_RESET, I({0, 120})},
      {NM_CHANNEL_METER, I({0, 150, 1, 1, 1, 1, 0, 0, 1})},
      {NM_CLEAR_AUX_PEAKS, I({0, 149})},
      {NM_SET_PARAM, I({0, 0})},  // short: the layout check refuses it
  };
  // Gives the clearing messages something to destroy; on a blank console a wrongly applied clear
  // would leave the snapshot unchanged.
  std::snprintf(gChannelLabels[3][4], LABEL_CHARS, "Keep");
  gLabelColors[0][1] = 5;
  // Joins the state these messages could touch into one byte string, so that a single comparison
  // also finds a change in a place the message did not name. State added for a new message type
  // belongs in here.
  const auto snapshot = [] {
    Bytes b;
    auto add = [&b](const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    add(gChannelParams, sizeof gChannelParams);
    add(gChannelLabels, sizeof gChannelLabels);
    add(gLabelColors, sizeof gLabelColors);
    add(gStripOrder, sizeof gStripOrder);
    add(gGroups, sizeof gGroups);
    add(gLatches, sizeof gLatches);
    add(gSelection, sizeof gSelection);
    add(gCustomColors, sizeof gCustomColors);
    add(gHostOutputDevices, sizeof gHostOutputDevices);
    add(gDriveShares, sizeof gDriveShares);
    add(&gFxChoiceCount, sizeof gFxChoiceCount);
    add(&gOwnRights, sizeof gOwnRights);
    add(&gSoloMode, sizeof gSoloMode);
    add(&gMeterDecaySpeed, sizeof gMeterDecaySpeed);
    add(gPreFxBeforeEqDyn, sizeof gPreFxBeforeEqDyn);
    add(&gEngineRate, sizeof gEngineRate);
    add(gFxPrePatches, sizeof gFxPrePatches);
    for (const std::string& n : SceneNames()) add(n.data(), n.size());
    return b;
  };
  // The NM_FX_FUNCTION and NM_ADD_PRE_FX rows name choice 0, which is unsound only while the list
  // is empty.
  gFxChoiceCount = 0;
  const Bytes before = snapshot();
  for (const auto& [type, payload] : cases) {
    SCOPED_TRACE(type);
    // The snapshot is compared after each row, so a partly applied message is blamed on its own
    // type and not on a later one.
    EXPECT_EQ(Apply(type, payload), 1);
    EXPECT_TRUE(snapshot() == before);
  }
  EXPECT_TRUE(gSentToHost.empty());
  EXPECT_TRUE(gBoxesShown.empty());
}

// Applied messages change the local console as the host changed its own, and nothing of them
// goes back to the host.
TEST_F(HostMessages, AppliedMessagesMirrorTheHostWithoutAnswering) {
  EXPECT_EQ(Apply(NM_SET_PARAM, I({2, 5, CP_IN_FADER, 1234})), 0);
  EXPECT_EQ(gChannelParams[2][5][CP_IN_FADER], 1234);
  // The stored copy follows the live value, so both must hold 1234 after one message.
  EXPECT_EQ(gStoredParams[2][5][CP_IN_FADER], 1234);
  // The monitor selector reaches mixer 24 but leaves mixer 0 alone, which is the front of house.
  EXPECT_EQ(Apply(NM_SET_PARAM, I({MIXER_ALL_MON, 6, CP_IN_FADER, 77})), 0);
  EXPECT_EQ(gChannelParams[0][6][CP_IN_FADER], 0);
  EXPECT_EQ(gChannelParams[24][6][CP_IN_FADER], 77);

  // A FOH input label reaches every mixer; the colour comes with it.
  EXPECT_EQ(Apply(NM_SET_LABEL, Cat({I({0, 3, 0}), T("Kick In"), I({4})})), 0);
  EXPECT_STREQ(gChannelLabels[0][3], "Kick In");
  EXPECT_STREQ(gChannelLabels[17][3], "Kick In");
  EXPECT_EQ(gLabelColors[0][3], 4);
  // A colour of -1 is a valid value here, one above the -2 refused in the test before.
  EXPECT_EQ(Apply(NM_SET_LABEL_COLOR, I({1, 3, -1})), 0);
  EXPECT_EQ(gLabelColors[1][3], -1);

  // Scenes follow by name, the sent row being a hint.
  AddScene("Intro");
  AddScene("Verse");
  // Row 1 lies between the two scenes, so Verse moves down to row 2, and the move below starts
  // from there.
  SceneInsertRequest r{1, 1, {}};
  std::snprintf(r.name, sizeof r.name, "Chorus");
  EXPECT_EQ(Apply(NM_ADD_SCENE, Bytes(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof r)), 0);
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Intro", "Chorus", "Verse"}));
  EXPECT_EQ(Apply(NM_MOVE_SCENE, Cat({I({2, 1}), T("Verse")})), 0);
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Intro", "Verse", "Chorus"}));
  // The hint says row 0, but Chorus stands in row 2; the name decides, and Intro stays.
  EXPECT_EQ(Apply(NM_DELETE_SCENE, Cat({I({0}), T("Chorus")})), 0);
  EXPECT_EQ(Apply(NM_DELETE_SCENE, Cat({I({0}), T("Bridge")})), 0);  // not here: nothing
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Intro", "Verse"}));
  // A rename carries just the new name, so here the row alone picks the scene: row 1 is Verse.
  EXPECT_EQ(Apply(NM_RENAME_SCENE, Cat({I({1}), T("Outro")})), 0);
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"Intro", "Outro"}));

  // The host's FX choices replace the visible list, marked where a local plug-in serves them.
  gFxOwnChoiceCount = 1;
  std::snprintf(gFxOwnChoiceNames[0], FX_NAME_CHARS, "Echo");
  gFxChoiceCount = 0;
  EXPECT_EQ(Apply(NM_FX_CHOICE, Cat({I({FX_KIND_VST}), T("Reverb")})), 0);
  // Written in lower case on purpose: it must still match the local "Echo", while the visible list
  // keeps the host's spelling.
  EXPECT_EQ(Apply(NM_FX_CHOICE, Cat({I({FX_KIND_NATIVE}), T("echo")})), 0);
  EXPECT_EQ(Apply(NM_FX_CHOICES_END, {}), 0);
  ASSERT_EQ(gFxChoiceCount, 2);
  EXPECT_STREQ(gFxChoiceNames[1], "echo");
  EXPECT_EQ(gFxChoiceKind[0], FX_KIND_VST);
  EXPECT_EQ(gLocalFxAvailable[0], 0);
  EXPECT_EQ(gLocalFxAvailable[1], 1);
  gFxOwnChoiceCount = 0;

  // The highest device number accepted; 60 is among the refused values above.
  EXPECT_EQ(Apply(NM_OUTPUT_DEVICE_NAME, Cat({I({59}), T("ADAT 7/8")})), 0);
  EXPECT_EQ(gHostOutputDevices[59].id, 59);
  EXPECT_STREQ(gHostOutputDevices[59].name, "ADAT 7/8");
  EXPECT_EQ(Apply(NM_USER_RIGHTS, I({UR_MON})), 0);
  EXPECT_EQ(gOwnRights, UR_MON);
  // Checked before the box is applied, because the box is the one message here that does send an
  // answer.
  EXPECT_TRUE(gSentToHost.empty());

  // A relayed box is shown here and its answer goes back.
  EXPECT_EQ(Apply(NM_MESSAGE_BOX, Cat({I({0, MBB_YES_NO}), T("Overwrite?"), T("WARNING! - From Host")})), 0);
  EXPECT_EQ(gBoxesShown, std::vector<std::string>{"Overwrite?|WARNING! - From Host"});
  ASSERT_EQ(gSentToHost.size(), 1u);
  EXPECT_EQ(gSentToHost[0].first, NM_MESSAGE_BOX_REPLY);
  EXPECT_EQ(gSentToHost[0].second.A, MBR_YES);
}

// The host's patch edits keep the host's choices and instances in the same slots, whether or not
// a local plug-in serves the choice; an edit that does not fit the mirrored patch is unsound.
TEST_F(HostMessages, PatchEditsMirrorTheHostsSlots) {
  gFxChoiceCount = 1;
  std::snprintf(gFxChoiceNames[0], FX_NAME_CHARS, "Reverb");  // no local counterpart
  const FxPatch& patch = gFxPrePatches[2][4];
  // Reads the patch up to the first slot whose choice is -1, which marks its end, and gives pairs
  // of choice and instance.
  const auto slots = [&patch] {
    std::vector<std::pair<int32_t, int32_t>> v;
    for (int s = 0; s < FX_PATCH_SLOTS && patch.slot[s].choice != -1; ++s)
      v.emplace_back(patch.slot[s].choice, patch.slot[s].instance);
    return v;
  };
  using Slots = std::vector<std::pair<int32_t, int32_t>>;
  // The words are mixer, channel, choice, slot and instance. Both adds name slot 0, so instance 5
  // pushes instance 3 down to slot 1.
  EXPECT_EQ(Apply(NM_ADD_PRE_FX, I({2, 4, 0, 0, 3})), 0);
  EXPECT_EQ(Apply(NM_ADD_PRE_FX, I({2, 4, 0, 0, 5})), 0);
  EXPECT_EQ(slots(), (Slots{{0, 5}, {0, 3}}));
  // The last word is the direction: 0 moves the entry down and 1 moves it up, so slot 0 changes
  // places with slot 1.
  EXPECT_EQ(Apply(NM_MOVE_PRE_FX, I({2, 4, 0, 0})), 0);
  EXPECT_EQ(slots(), (Slots{{0, 3}, {0, 5}}));
  EXPECT_EQ(Apply(NM_REMOVE_PRE_FX, I({2, 4, 1})), 0);
  EXPECT_EQ(slots(), (Slots{{0, 3}}));
  // With one entry left, slot 3 is empty and channel 150 does not exist.
  for (const Bytes& unsound : {I({2, 4, 3}), I({2, 150, 0})})
    EXPECT_EQ(Apply(NM_REMOVE_PRE_FX, unsound), 1);
  // The patch holds one entry, so slot 1 would append; slot 2 would leave a gap and is refused.
  EXPECT_EQ(Apply(NM_ADD_PRE_FX, I({2, 4, 0, 2, 7})), 1);  // past the end of the patch
  EXPECT_EQ(Apply(NM_MOVE_PRE_FX, I({2, 4, 0, 1})), 1);    // the first cannot move up
  EXPECT_EQ(slots(), (Slots{{0, 3}}));
  EXPECT_EQ(Apply(NM_CLEAR_PRE_FX, I({2, 4})), 0);
  EXPECT_TRUE(slots().empty());
  EXPECT_TRUE(gSentToHost.empty());
}

}  // namespace
