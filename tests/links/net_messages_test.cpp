// The host-to-remote frames byte by byte: every type built from known arguments and state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net_payload.h"
#include "app/app.h"
#include "app/skin/skin.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {

// Runs BuildHostFrame into one static buffer and returns a copy, so a later call leaves earlier
// results alone. A negative result becomes the single byte 0xEE, which no frame can equal because
// a frame has an 8-byte header. A result of 0 gives an empty vector, so "nothing to send" and
// "refused" stay apart. A smaller room tests the size limit.
Bytes Build(int32_t type, uint64_t socket = 0, int32_t room = NET_SEND_BUFFER_BYTES) {
  static uint8_t out[NET_SEND_BUFFER_BYTES];
  const int32_t n = BuildHostFrame(type, out, room, socket);
  if (n < 0) return Bytes{0xEE};
  return Bytes(out, out + n);
}

// BuildHostFrame takes its arguments from the globals gNetArgs and gNetSessionArgs as well as its
// parameters, so each test starts from the same known values.
class NetMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    InitConsoleModel();
    // The numbers all differ, so a field written in the wrong place changes the expected bytes.
    gNetArgs = NetMessageArgs{1, 2, 3, 4, 5, 6, nullptr, "ab"};
    gNetSessionArgs = NetSessionArgs{7, 8, 0, 0, 0, 0};
  }
};

TEST_F(NetMessages, EveryHostTypeIsBuiltByteForByte) {
  static int32_t words[16] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  // Static because some rows use it in lambdas that capture nothing. Its 352 bytes are the longest
  // block a row reads, the one of 40758.
  static uint8_t block[176 * 2];
  for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
  static const char label[] = "Kick In";
  // A different value for each entry, such as 0x020406 for i = 2, shows up entries sent out of
  // order.
  for (int i = 0; i < CUSTOM_COLORS; ++i) gCustomColors[i] = 0x010203u * static_cast<COLORREF>(i);
  // The 40406 row ends with this 7: its arguments A = 1 and B = 2 pick the colour.
  gLabelColors[1][2] = 7;
  gFxChoiceCount = 1;
  std::snprintf(gFxChoiceNames[0], FX_NAME_CHARS, "Echo");
  const Bytes abcd = I({1, 2, 3, 4}), abc = I({1, 2, 3}), ab = I({1, 2});
  const Bytes ints9 = I({10, 11, 12, 13, 14, 15, 16, 17, 18});

  // The payloads are computed while the table is built, before any args function has run. A
  // payload that reads the model therefore sees it as it was before the rows' changes.
  struct Case {
    int32_t type;
    std::function<void()> args;  // changes to the common arguments
    Bytes payload;
  };
  // S and A return functions that change the common arguments later, when their row runs. For the
  // meter rows A is also the word count: 9 goes with ints9, 2 with 10 and 11.
  const auto S = [](const void* p) { return [p] { gNetArgs.S = p; }; };
  const auto A = [](int32_t a, const void* p) { return [a, p] { gNetArgs.A = a; gNetArgs.S = p; }; };
  std::vector<Case> cases = {
      // session and files
      {40100, nullptr, I({0})},
      {40102, nullptr, Cat({I({1}), T("ab")})},
      {40104, nullptr, Cat({I({1}), T("ab")})},
      {40106, nullptr, T("ab")},
      {40108, nullptr, T("ab")},
      {40140, nullptr, I({1})},
      {40142, nullptr, I({1})},
      // scenes
      {40122, S(block), Bytes(block, block + 136)},
      {40124, nullptr, Cat({I({1}), T("ab")})},
      {40126, nullptr, {}},
      {40128, nullptr, Cat({I({1, 2}), T("ab")})},
      {40130, [] { gSelection[3][7] = 1; gSelection[24][149] = 1; }, I({3, 7, 24, 149, -1})},
      {40132, nullptr, Cat({I({1}), T("ab")})},
      // engine and meters
      {40200, nullptr, {}},
      {40202, nullptr, I({1})},
      {40250, nullptr, I({1})},
      {40252, A(9, words), ints9},
      {40254, A(2, words), I({10, 11})},
      {40256, A(9, words), ints9},
      {40258, A(2, words), I({10, 11})},
      {40260, A(3, words), I({10, 11, 12})},
      {40262, A(2, words), I({10, 11})},
      // settings
      {40270, nullptr, I({1})},
      {40272, nullptr, I({1})},
      {40274, nullptr, I({1})},
      {40276, nullptr, abc},
      {40278, nullptr, abc},
      {40280, nullptr, I({1})},
      {40282, nullptr, ab},
      {40284, nullptr, I({1})},
      {40286, nullptr, ab},
      {40288, nullptr, abcd},
      {40290, nullptr, I({1})},
      {40296, nullptr, [] {
         Bytes b;
         for (int i = 0; i < CUSTOM_COLORS; ++i) {
           const Bytes v = I({0x010203 * i});
           b.insert(b.end(), v.begin(), v.end());
         }
         return b;
       }()},
      {40298, nullptr, abc},
      {40728, nullptr, I({1})},
      // channels, labels, groups
      {40400, nullptr, I({1, 2, 3, 6})},
      {40402, nullptr, I({1})},
      {40406, S(label), Cat({abc, T("Kick In"), I({7})})},
      {40408, [] { std::snprintf(gChannelLabels[1][0], LABEL_CHARS, "Vox"); }, Cat({I({1}), T("Vox"), Bytes(155, 0)})},
      {40409, nullptr, {}},
      {40410, [] { gNetArgs.A = 2; gNetArgs.S = nullptr; gStripOrder[2][0] = 5; gStripOrder[2][5] = 0; },
       [] {
         // Positions 0 and 5 of mixer 2 are swapped by the row, so after the mixer number come 5,
         // 1, 2, 3, 4, 0, 6 and so on.
         Bytes b = I({2, 5});
         for (int p = 1; p < CHANNEL_COUNT; ++p) {
           const Bytes v = I({p == 5 ? 0 : p});
           b.insert(b.end(), v.begin(), v.end());
         }
         return b;
       }()},
      {40310, S(words), Cat({I({1}), I({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}), Bytes(134 * 4, 0xEE), T("ab")})},
      {40312, S(words), Cat({I({1}), I({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}), Bytes(134 * 4, 0xEE), T("ab")})},
      // effects
      {40412, nullptr, I({1, 2, 3, 6})},
      {40414, S(block), Cat({abc, Bytes(block, block + 3)})},
      {40415, S(block), Cat({abc, Bytes(block, block + 3)})},
      {40416, S(block), Cat({abc, Bytes(block, block + 3)})},
      {40420, nullptr, I({1, 2, 3, 4, 5})},
      {40422, nullptr, abc},
      {40424, nullptr, ab},
      {40426, nullptr, abcd},
      {40430, nullptr, I({1, 2, 3, 4, 5})},
      {40432, nullptr, abc},
      {40434, nullptr, ab},
      {40436, nullptr, abcd},
      {40440, nullptr, abcd},
      {40442, nullptr, ab},
      {40444, nullptr, I({1})},
      {40446, nullptr, abc},
      // dialogue, rights and lists
      {40600, S(label), Cat({ab, T("Kick In"), T("ab")})},
      {40602, nullptr, I({6})},
      {40604, nullptr, {}},
      {40700, nullptr, I({1})},
      {40710, nullptr, Cat({I({1}), T("ab")})},
      {40712, nullptr, {}},
      {40714, nullptr, Cat({I({1}), T("ab")})},
      {40716, nullptr, Cat({I({1}), T("ab")})},
      {40722, nullptr, Cat({I({1}), T("ab")})},
      {40724, nullptr, abc},
      {40726, nullptr, ab},
      {40730, nullptr, I({-1})},  // no slot holds socket 0: the list of a remote without rights
      // full session and file transfer
      {40750, S(words), I({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})},
      {40751, [] { gStoredParams[7][8][0] = 99; }, [] {
         // Only parameter 0 is changed by the row, so its 99 is written by hand and the others are
         // read from the model.
         Bytes b = I({7, 8, PARAM_COUNT, 99});
         for (int p = 1; p < PARAM_COUNT; ++p) {
           const Bytes v = I({gStoredParams[7][8][p]});
           b.insert(b.end(), v.begin(), v.end());
         }
         return b;
       }()},
      {40753, [] { ResetAllStripOrders(); }, [] {
         // Read from the strip orders as they stand when the table is built. The 40410 row changes
         // mixer 2 before this row runs, which is why this row resets the orders first.
         Bytes b;
         for (int m = 0; m < MIXER_COUNT; ++m)
           for (int c = 0; c < CHANNEL_COUNT; ++c) {
             const Bytes v = I({gStripOrder[m][c]});
             b.insert(b.end(), v.begin(), v.end());
           }
         return b;
       }()},
      {40754, [] { gNetSessionArgs.P1 = 0; gNetArgs.S = block; }, Cat({I({0}), F("Echo", 128), I({3}), Bytes(block, block + 3)})},
      {40755, S(words), I({10, 11, 12, 13, 14, 15})},
      {40757, [] { gPreFxBeforeEqDyn[0] = 1; gDynBeforeEq[119] = 1; }, [] {
         // The two flags go out in pairs, input by input: 1, 0 for input 0, then 0, 0 up to input
         // 119 with 0, 1. Two separate runs of flags would not match.
         Bytes b;
         for (int i = 0; i < SIGNAL_FLOW_INPUTS; ++i) {
           const Bytes v = I({i == 0 ? 1 : 0, i == 119 ? 1 : 0});
           b.insert(b.end(), v.begin(), v.end());
         }
         return b;
       }()},
      {40758, [] { gNetSessionArgs.P1 = 2; gNetSessionArgs.P2 = 4; gNetArgs.S = block; }, Cat({I({2, 4}), Bytes(block, block + 352)})},
      {40769, nullptr, Cat({I({1}), T("ab")})},
      {40740, nullptr, T("ab")},
      {40741, S(block), Cat({I({1}), Bytes(block, block + 1)})},
      {40742, nullptr, {}},
  };
  // The group member rows hold 150 words: the 16 known ones, then whatever follows in memory.
  static int32_t members[CHANNEL_COUNT];
  // -0x11111112 is 0xEEEEEEEE as a 32-bit word, the same filler bytes as in the two table rows.
  for (int c = 0; c < CHANNEL_COUNT; ++c) members[c] = c < 16 ? words[c] : -0x11111112;
  // Replaces both rows' arguments and payloads, so that the 150 words read all lie inside members.
  for (Case& c : cases)
    if (c.type == 40310 || c.type == 40312) {
      c.args = [] { gNetArgs.S = members; };
      c.payload = I({1});
      for (int m = 0; m < CHANNEL_COUNT; ++m) {
        const Bytes v = I({members[m]});
        c.payload.insert(c.payload.end(), v.begin(), v.end());
      }
      const Bytes t = T("ab");
      c.payload.insert(c.payload.end(), t.begin(), t.end());
    }
  // The arguments are set afresh for each row, but changes to the model stay for the rows after
  // it, so the order of the table matters.
  for (Case& c : cases) {
    gNetArgs = NetMessageArgs{1, 2, 3, 4, 5, 6, nullptr, "ab"};
    gNetSessionArgs = NetSessionArgs{7, 8, 0, 0, 0, 0};
    if (c.args) c.args();
    // The header is the type and the payload's length in bytes, the header itself not counted.
    const Bytes expected = Cat({I({c.type, static_cast<int32_t>(c.payload.size())}), c.payload});
    EXPECT_EQ(Build(c.type), expected) << "type " << c.type;
  }
}

// The types whose payload is the console's whole state, and the hello with its proof.
TEST_F(NetMessages, StateFramesAndTheHelloCarryWhatTheirLayoutsSay) {
  // The very last label is the one filled, so its place proves that all the others went before it.
  std::snprintf(gChannelLabels[24][155], LABEL_CHARS, "Last");
  const Bytes labels = Build(40752);
  // 25 x 156 texts (all empty but one) and 25 x 150 colours.
  EXPECT_EQ(labels.size(), 8u + 25 * 156 - 1 + 5 + 25 * 150 * 4);
  // Each of the 3899 empty labels before it takes one byte, its terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(labels.data()) + 8 + 25 * 156 - 1, 4), "Last");

  const Bytes groups = Build(40756);
  EXPECT_EQ(groups.size(), 8u + 8 + 32 * 150 * 4 + 32 * 48);
  EXPECT_EQ(Build(40759).size(), groups.size());

  // The hello: slot, version 10, the host's challenge and its proof over both challenges.
  RemoteSlot& s = gRemoteSlots[3];
  FreeRemoteSlot(s);
  // The hello finds its slot by this socket, as the 999 below shows.
  s.socket = 4242;
  std::snprintf(s.computerName, sizeof s.computerName, "desk");
  // The two challenges share no byte value, so swapping them would show.
  for (int i = 0; i < 32; ++i) s.hostNonce[i] = static_cast<uint8_t>(i), s.remoteNonce[i] = static_cast<uint8_t>(100 + i);
  const uint8_t key[NET_KEY_BYTES] = {1, 2, 3};
  SetNetworkKeyForTesting(key);
  uint8_t proof[32];
  ComputeHostProof(s.remoteNonce, s.hostNonce, "desk", proof);
  gNetArgs.A = 3;
  // 72 is two words of 4 bytes plus the challenge and the proof of 32 each.
  EXPECT_EQ(Build(NM_HELLO, 4242), Cat({I({NM_HELLO, 72, 3, 10}), Bytes(s.hostNonce, s.hostNonce + 32), Bytes(proof, proof + 32)}));
  EXPECT_EQ(Build(NM_HELLO, 999), Bytes{0xEE}) << "a hello for no slot is not built";
  // The proofs differ by role, so a reflected proof is no proof.
  uint8_t remoteProof[32];
  ComputeRemoteProof(s.remoteNonce, s.hostNonce, "desk", remoteProof);
  EXPECT_NE(std::memcmp(proof, remoteProof, 32), 0);

  // The solo state of a remote follows its rights' group.
  s.userRights = UR_MON;
  gSoloTotals[SOLO_GROUP_MON][0] = 1;
  gSoloCounters[SOLO_GROUP_MON][2][5] = 1;
  // The 28 bytes are seven words. The 2, 5, 1 are the counter's two indexes and its value, and -1
  // ends the list.
  EXPECT_EQ(Build(NM_SOLO_STATE, 4242), Cat({I({NM_SOLO_STATE, 28, 1, 0, 0, 2, 5, 1, -1})}));
  s.userRights = UR_NO_ACCESS;
  EXPECT_EQ(Build(NM_SOLO_STATE, 4242), Cat({I({NM_SOLO_STATE, 4, -1})}));
  // These are globals, so they are cleared for the tests that follow.
  gSoloTotals[SOLO_GROUP_MON][0] = 0;
  gSoloCounters[SOLO_GROUP_MON][2][5] = 0;
  FreeRemoteSlot(s);
}

TEST_F(NetMessages, TypesWithoutALayoutAndFramesThatDoNotFitAreNotBuilt) {
  EXPECT_EQ(Build(40101), Bytes{0xEE});
  EXPECT_EQ(Build(30400), Bytes{0xEE});
  // A flush is accepted but has no bytes, unlike the refused types above.
  EXPECT_EQ(Build(NM_FLUSH), Bytes{});
  EXPECT_EQ(Build(40400, 0, 8 + 15), Bytes{0xEE}) << "one byte short of room";
  // Four words and the header make 24 bytes, which may fill the room exactly.
  EXPECT_EQ(Build(40400, 0, 8 + 16).size(), 24u);
  // A meter frame whose word count is not the type's is refused.
  static int32_t words[9] = {};
  gNetArgs.A = 8;
  gNetArgs.S = words;
  EXPECT_EQ(Build(NM_CHANNEL_METER), Bytes{0xEE});
  // A plug-in state that does not fit the room left goes with a count of 0.
  static uint8_t state[200];
  gNetArgs.A = 1;
  gNetArgs.B = 2;
  gNetArgs.C = 200;
  gNetArgs.S = state;
  // The state would need 8 + 12 + 200 = 220 bytes and the room is 219. The frame still goes, with
  // A, B and the count 0.
  EXPECT_EQ(Build(NM_FX_STATE, 0, 8 + 12 + 199), Cat({I({NM_FX_STATE, 12, 1, 2, 0})}));
  // Texts are cut to their field: a label of 30 characters keeps 23.
  gNetArgs.S = "abcdefghijklmnopqrstuvwxyz0123";
  const Bytes label = Build(NM_SET_LABEL);
  // Three words, 23 characters with their terminator, and the colour.
  EXPECT_EQ(label.size(), 8u + 12 + 24 + 4);
}

}  // namespace
