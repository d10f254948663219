// The console as a remote, inside the test process on its real transport, joined to a host that
// the scripted peer plays. The peer replays a full session recorded from this console's own host
// side, cut short, broken by a hostile frame, or ended with FIN or RST at points spread over the
// sync. Whatever happens, the console must come out standalone with its own FX list and colours
// and an empty session, never running on a half-applied copy of the host's.
#include "net_host_fixture.h"

#include <algorithm>
#include <cstring>

#include "app/skin/skin.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_remote.h"

namespace {

// The parts of the session a full sync writes, to compare before and after.
struct SessionImage {
  std::vector<int32_t> stored, live, order, labelColors;
  std::vector<char> labels;

  static SessionImage Take() {
    SessionImage s;
    const int32_t* stored = &gStoredParams[0][0][0];
    const int32_t* live = &gChannelParams[0][0][0];
    s.stored.assign(stored, stored + MIXER_COUNT * CHANNEL_COUNT * PARAM_COUNT);
    s.live.assign(live, live + MIXER_COUNT * CHANNEL_COUNT * PARAM_COUNT);
    s.order.assign(&gStripOrder[0][0], &gStripOrder[0][0] + MIXER_COUNT * CHANNEL_COUNT);
    s.labelColors.assign(&gLabelColors[0][0], &gLabelColors[0][0] + LABEL_COLOR_MIXERS * LABEL_COLOR_CHANNELS);
    s.labels.assign(&gChannelLabels[0][0][0], &gChannelLabels[0][0][0] + sizeof gChannelLabels);
    return s;
  }
};

// Where two images first differ, or empty when they are equal.
std::string FirstDifference(const SessionImage& a, const SessionImage& b) {
  auto word = [](const std::vector<int32_t>& x, const std::vector<int32_t>& y, const char* what) -> std::string {
    const auto at = std::mismatch(x.begin(), x.end(), y.begin());
    if (at.first == x.end()) return "";
    const long i = at.first - x.begin();
    return std::string(what) + " word " + std::to_string(i) + ": " + std::to_string(*at.first) + " against " +
           std::to_string(*at.second);
  };
  for (const std::string& d : {word(a.stored, b.stored, "stored plane"), word(a.live, b.live, "working plane"),
                               word(a.order, b.order, "strip order"), word(a.labelColors, b.labelColors, "label colour")})
    if (!d.empty()) return d;
  if (a.labels != b.labels) return "labels";
  return "";
}

struct FxList {
  std::vector<std::string> names;
  std::vector<int32_t> kinds;
  static FxList Take() {
    FxList f;
    for (int i = 0; i < gFxChoiceCount; ++i) {
      f.names.emplace_back(gFxChoiceNames[i]);
      f.kinds.push_back(gFxChoiceKind[i]);
    }
    return f;
  }
  bool operator==(const FxList&) const = default;
};

void SetFxList(const std::vector<std::pair<const char*, int32_t>>& list) {
  gFxChoiceCount = static_cast<int32_t>(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    std::snprintf(gFxChoiceNames[i], FX_NAME_CHARS, "%s", list[i].first);
    gFxChoiceKind[i] = list[i].second;
  }
}

std::vector<COLORREF> Colors() { return std::vector<COLORREF>(gCustomColors, gCustomColors + CUSTOM_COLORS); }

class RemoteSessionTest : public NetHostTest {
 protected:
  bool StartsAsHost() const override { return false; }

  void SetUp() override {
    NetHostTest::SetUp();
    if (HasFatalFailure()) return;
    capture_ = (dir_ / "host-session.frames").string();
    RecordHostSession();
    if (HasFatalFailure()) return;
    // This console's own state, which every way out of a remote session must give back.
    gSessionModified = 0;
    ASSERT_EQ(CloseSession(1, 1, 1), 0);
    emptySession_ = SessionImage::Take();
    SetFxList({{"Own Eq", FX_KIND_NATIVE}, {"Shared Echo", FX_KIND_NATIVE}, {"Own Gate", FX_KIND_VST}});
    ownFx_ = FxList::Take();
    for (int i = 0; i < CUSTOM_COLORS; ++i) gCustomColors[i] = RGB(200, i, 7);
    ownColors_ = Colors();
  }
  void TearDown() override {
    gFxChoiceCount = 0;
    NetHostTest::TearDown();
  }

  // The host's session, recorded from this console's own host side as a remote receives it: the
  // answers to the eight requests of a joining remote, the full session last.
  void RecordHostSession() {
    SetFxList({{"Host Eq", FX_KIND_NATIVE}, {"Shared Echo", FX_KIND_NATIVE}});
    hostFx_ = FxList::Take();
    for (int i = 0; i < CUSTOM_COLORS; ++i) gCustomColors[i] = RGB(i, 2 * i, 3);
    hostColors_ = Colors();
    SetChannelParam(MIXER_FOH, 2, CP_IN_FADER, 300, 0);
    SetChannelParam(5, 10, CP_IN_FADER, 123, 0);
    std::snprintf(gChannelLabels[MIXER_FOH][2], LABEL_CHARS, "Kick");
    gLabelColors[MIXER_FOH][2] = 5;
    std::swap(gStripOrder[MIXER_FOH][0], gStripOrder[MIXER_FOH][1]);
    ASSERT_EQ(gStoredParams[MIXER_FOH][2][CP_IN_FADER], 300);
    hostSession_ = SessionImage::Take();

    ToggleHostMode(NET_MODE_HOST);
    ASSERT_EQ(gNetworkMode, NET_MODE_HOST) << "the host did not start listening";
    const int peer = StartPeer(Admit("stage-left") +
                               "ints 30700\nints 30404 0\nints 30712\nints 30710\nints 30722\nints 30724\n"
                               "ints 30728\nints 30750\nsave " + capture_ + " 40769\n");
    EXPECT_TRUE(PeerDone(peer)) << ReportOf(peer);
    ASSERT_NE(ReportOf(peer).find("saved "), std::string::npos) << "the host sent no whole session\n" << ReportOf(peer);
    CloseNetworkSocket(-1);
    Pump(50);
    ASSERT_EQ(gNetworkMode, NET_MODE_OFF);

    std::ifstream in(capture_, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at + 8 <= bytes.size();) {
      int32_t type = 0, n = 0;
      std::memcpy(&type, bytes.data() + at, 4);
      std::memcpy(&n, bytes.data() + at + 4, 4);
      types_.push_back(type);
      at += 8 + static_cast<size_t>(n);
    }
    ASSERT_EQ(types_.back(), NM_SESSION_END);
    ASSERT_GE(FrameIndex(NM_SESSION_PARAMS), 0);
  }

  // Index of the first recorded frame of that type, or -1.
  int FrameIndex(int32_t type) const {
    const auto at = std::find(types_.begin(), types_.end(), type);
    return at == types_.end() ? -1 : static_cast<int>(at - types_.begin());
  }

  // Starts the host peer on a fresh port with the hello exchange and `play` after it, and
  // connects to it as a remote.
  int Join(const std::string& play) {
    gPrefs.tcpPort = FreeLoopbackPort();
    std::snprintf(gPrefs.tcpHostName, sizeof gPrefs.tcpHostName, "127.0.0.1");
    const int peer = StartPeer("listen\naccept\nexpect-hello-req\nhello-reply 1 10\n" + play);
    EXPECT_TRUE(ReportHas(peer, "listening")) << ReportOf(peer);
    gNetNotices.clear();
    PostMessage(gMainWindow, WMU_NET_CONNECT, 0, 0);
    return peer;
  }
  // The exchange up to the full-session request, the last of the joining remote's eight.
  static std::string Synced(const std::string& rest) { return "expect-proof\nexpect 30750\n" + rest; }

  // Standalone again with this console's own FX list and colours, an empty session and nothing
  // of the remote session left running; the notice said so.
  void ExpectLeftCleanly(const std::string& what) {
    ASSERT_TRUE(PumpUntil([] { return gNetworkMode == NET_MODE_OFF && gNetConnected == 0; }))
        << what << ": the remote session did not end";
    Pump(100);  // anything still queued for the old connection must change nothing now
    EXPECT_EQ(gNetworkMode, NET_MODE_OFF) << what;
    EXPECT_TRUE(FxList::Take() == ownFx_) << what << ": the own FX list is not back (" << gFxChoiceCount << " choices)";
    EXPECT_EQ(Colors(), ownColors_) << what << ": the own custom colours are not back";
    EXPECT_EQ(FirstDifference(SessionImage::Take(), emptySession_), "") << what << ": the session is not the empty one";
    EXPECT_TRUE(std::all_of(std::begin(gLocalFxAvailable), std::end(gLocalFxAvailable), [](uint8_t m) { return m == 0; }))
        << what;
    EXPECT_EQ(gRemoteSyncing, 0) << what;
    EXPECT_EQ(gJoiningHost, 0) << what;
    EXPECT_EQ(gExecutingRequest, 0) << what;
    EXPECT_EQ(gRemoteSlots[0].socket, 0u) << what;
    EXPECT_NE(std::find(gNetNotices.begin(), gNetNotices.end(), "TCP/IP Connection Removed"), gNetNotices.end()) << what;
  }

  std::string capture_;
  std::vector<int32_t> types_;
  SessionImage hostSession_, emptySession_;
  FxList hostFx_, ownFx_;
  std::vector<COLORREF> hostColors_, ownColors_;
};

// The whole session arrives: the remote holds the host's copy, asks for the broadcasts, and gets
// its own state back when the host goes away.
TEST_F(RemoteSessionTest, AWholeSessionIsTakenAndTheOwnStateComesBackWhenTheHostCloses) {
  const std::string go = (dir_ / "go").string();
  const int peer = Join(Synced("replay " + capture_ + " 0 -1\nexpect 30302\nawait " + go + "\nclose\n"));
  ASSERT_TRUE(ReportHas(peer, "got 30302")) << "the remote never resumed the broadcasts\n" << ReportOf(peer);
  EXPECT_NE(ReportOf(peer).find("proof-ok"), std::string::npos) << ReportOf(peer);
  ASSERT_TRUE(PumpUntil([] { return gRemoteSyncing == 0; }));
  EXPECT_EQ(gNetworkMode, NET_MODE_REMOTE);
  EXPECT_EQ(gHostProtocolVersion, NET_PROTOCOL_VERSION);
  EXPECT_EQ(FirstDifference(SessionImage::Take(), hostSession_), "") << "the copy differs from the host's session";
  EXPECT_TRUE(FxList::Take() == hostFx_) << "the host's FX list is not shown";
  EXPECT_EQ(gLocalFxAvailable[0], 0) << "no local counterpart of the host's first choice";
  EXPECT_EQ(gLocalFxAvailable[1], 1) << "the shared choice has a local counterpart";
  EXPECT_EQ(Colors(), hostColors_);

  std::ofstream(go).close();
  ExpectLeftCleanly("the host closed");
  EXPECT_TRUE(PeerDone(peer)) << ReportOf(peer);
}

// The host goes away part-way through the sync, with FIN or RST, at points spread from the first
// answer to the last frame before the end.
TEST_F(RemoteSessionTest, AHostThatGoesAwayMidSyncLeavesTheConsoleAsItWas) {
  const int params = FrameIndex(NM_SESSION_PARAMS);
  const int end = FrameIndex(NM_SESSION_END);
  for (const int k : {1, params, params + 1, params + 1875, FrameIndex(NM_SESSION_LABELS) + 1, end}) {
    for (const char* how : {"close", "reset"}) {
      const std::string what = std::string(how) + " after " + std::to_string(k) + " frames";
      const int peer = Join(Synced("replay " + capture_ + " 0 " + std::to_string(k) + "\n" + how + "\n"));
      EXPECT_TRUE(PeerDone(peer)) << what << "\n" << ReportOf(peer);
      ExpectLeftCleanly(what);
      EXPECT_NE(ReportOf(peer).find("got 30750"), std::string::npos) << what << ": the sync never began";
      if (HasFailure()) return;
    }
  }
  // A later host sending the rest of that session, without its start, must not complete it.
  const int k = FrameIndex(NM_SESSION_LABELS);
  int peer = Join(Synced("replay " + capture_ + " 0 " + std::to_string(k) + "\nclose\n"));
  EXPECT_TRUE(PeerDone(peer)) << ReportOf(peer);
  ExpectLeftCleanly("the first host");
  peer = Join(Synced("replay " + capture_ + " " + std::to_string(k) + " -1\nwaitclose\n"));
  EXPECT_TRUE(PeerDone(peer)) << ReportOf(peer);
  EXPECT_EQ(ReportOf(peer).find("frame 30302"), std::string::npos) << "the remote took a session begun by another host";
  ExpectLeftCleanly("the second host");
}

// A host that breaks the rules during the sync: each bad frame ends the session (the remote closes
// the connection) with nothing of the host's copy left applied.
TEST_F(RemoteSessionTest, HostileHostFramesEndTheSessionWithNothingHalfApplied) {
  // Some channels of the host's session are applied before the bad frame comes.
  const std::string prefix = "replay " + capture_ + " 0 " + std::to_string(FrameIndex(NM_SESSION_PARAMS) + 300) + "\n";
  const std::string labels = std::to_string(NM_SESSION_LABELS), order = std::to_string(NM_SESSION_ORDER);
  struct Case {
    const char* what;
    std::string frames;
  } cases[] = {
      {"parameters of mixer 25", "frame 40751 25 0 170 0*170\n"},
      {"parameters of channel 150", "frame 40751 0 150 170 0*170\n"},
      {"a parameter count of 171", "frame 40751 0 3 171 0*171\n"},
      {"parameters a word short", "frame 40751 0 3 170 0*169\n"},
      {"labels without their NULs", "frame " + labels + " r:3900:41 0*3750\n"},
      {"a strip order that is no permutation", "frame " + order + " 0*3750\n"},
      {"51 scene records", "frame 40758 51 0 z:8976\n"},
      {"scene records past the table", "frame 40758 1 100000 z:176\n"},
      {"a negative scene count", "frame 40758 -1 0\n"},
      {"groups of 33", "frame 40756 33 150 0*4800 z:1536\n"},
      {"an FX state longer than its frame", "frame 40754 0 f:128:Host 1000 z:10\n"},
      {"an FX patch record of kind 7", "frame 40755 7 0 0 0 0 0\n"},
      {"a session end without its NUL", "frame 40769 10 r:260:41\n"},
      {"a byte count of 0x7FFFFFFF", "raw " + Hex32(NM_SESSION_PARAMS) + Hex32(0x7FFFFFFF) + "\n"},
      {"a request type from the host", "ints 30400 0 2 127 0\n"},
  };
  for (const Case& c : cases) {
    const int peer = Join(Synced(prefix + c.frames + "waitclose\n"));
    EXPECT_TRUE(PeerDone(peer)) << c.what << "\n" << ReportOf(peer);
    EXPECT_NE(ReportOf(peer).find("closed"), std::string::npos) << c.what << ": the remote did not close the connection";
    ExpectLeftCleanly(c.what);
    if (HasFailure()) return;
  }
}

}  // namespace
