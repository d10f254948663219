// The full session between consoles: the host's frames in their fixed order (captured by peer
// programs over real sockets), remotes that break off mid-transfer or stop reading, many remotes
// joining while meters flow, the remote's applying of a captured stream, refused frames, and the
// file transfer with its received names.
#include "net_host_fixture.h"

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_remote.h"

namespace {

struct Frame {
  int32_t type;
  std::vector<uint8_t> payload;
};

int32_t Word(const std::vector<uint8_t>& p, size_t index) {
  int32_t v;
  std::memcpy(&v, p.data() + 4 * index, 4);
  return v;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<Frame> SplitFrames(const std::vector<uint8_t>& bytes) {
  std::vector<Frame> frames;
  size_t at = 0;
  while (at + 8 <= bytes.size()) {
    int32_t type, n;
    std::memcpy(&type, bytes.data() + at, 4);
    std::memcpy(&n, bytes.data() + at + 4, 4);
    if (n < 0 || at + 8 + static_cast<size_t>(n) > bytes.size()) break;
    frames.push_back({type, std::vector<uint8_t>(bytes.begin() + at + 8, bytes.begin() + at + 8 + n)});
    at += 8 + static_cast<size_t>(n);
  }
  return frames;
}

// Plug-in states by choice: what the host's plug-ins hand out, and what the remote's were given.
std::map<int32_t, std::vector<uint8_t>> gStates;
std::map<int32_t, std::vector<uint8_t>> gGivenStates;

int32_t HostState(int32_t choice, void* buffer, int32_t, const char*) {
  auto it = gStates.find(choice);
  if (it == gStates.end()) return 0;
  std::memcpy(buffer, it->second.data(), it->second.size());
  return static_cast<int32_t>(it->second.size());
}
int32_t TakeState(int32_t choice, const void* data, int32_t size, int32_t) {
  const auto* p = static_cast<const uint8_t*>(data);
  gGivenStates[choice].assign(p, p + size);
  return 0;
}

void PlaceSlot(FxSlot* slots, int slot, int32_t choice, int32_t instance) {
  slots[slot] = FxSlot{choice, instance, -1, nullptr, 0};
  slots[slot + 1].choice = -1;
  if (choice < FX_UNAVAILABLE) RetainFxChoice(choice);
}

class SessionSyncTest : public NetHostTest {
 protected:
  void SetUp() override {
    NetHostTest::SetUp();
    ClearAllFxPatches();
    gFxChoiceCount = 3;
    gFxOwnChoiceCount = 3;
    for (int c = 0; c < 3; ++c) {
      std::snprintf(gFxChoiceNames[c], FX_NAME_CHARS, "Gain %c", 'A' + c);
      std::snprintf(gFxOwnChoiceNames[c], FX_NAME_CHARS, "Gain %c", 'A' + c);
      gFxChoiceKind[c] = gFxOwnChoiceKind[c] = FX_KIND_NATIVE;
    }
    gStates.clear();
    gGivenStates.clear();
    gFileGetFxState = HostState;
    gFileSetFxState = TakeState;
    FreeSceneTable();
    ASSERT_EQ(AllocSceneTable(), 0);
    ClearSceneTable();
  }
  void TearDown() override {
    gSendToRemotesHook = nullptr;
    gFileGetFxState = nullptr;
    gFileSetFxState = nullptr;
    NetHostTest::TearDown();
    ClearAllFxPatches();
    gFxChoiceCount = 0;
    gFxOwnChoiceCount = 0;
  }

  // A session with something in every part: values, labels and colours, an order, effects (one
  // of them unavailable), groups, signal flow, scenes and latches.
  void BuildHostSession(int scenes, bool unavailable = true) {
    gStoredParams[3][7][CP_IN_FADER] = 250;
    gStoredParams[12][140][0] = 1;
    std::memset(gChannelLabels[2][5], 0, LABEL_CHARS);
    std::memcpy(gChannelLabels[2][5], "Kick In", 7);
    std::memset(gChannelLabels[0][150], 0, LABEL_CHARS);
    std::memcpy(gChannelLabels[0][150], "Verb Rtn", 8);
    gLabelColors[2][5] = 7;
    std::swap(gStripOrder[4][0], gStripOrder[4][9]);
    PlaceSlot(gFxPrePatches[0][3].slot, 0, 0, 7);
    if (unavailable) PlaceSlot(gFxPrePatches[0][3].slot, 1, FX_UNAVAILABLE + 2, 8);
    PlaceSlot(gFxPrePatches[0][3].slot, unavailable ? 2 : 1, 1, 9);
    PlaceSlot(gFxPostPatches[6][20].slot, 0, 1, 11);
    gFxSoloPatches[1].slot[0] = FxSoloSlot{1, 10, 0};
    gFxSoloPatches[1].slot[1].choice = -1;
    gGroups[3][17] = 1;
    std::snprintf(gGroupNames[3], GROUP_NAME_CHARS, "Drums");
    gLatches[5][2] = 2;
    std::snprintf(gLatchNames[5], GROUP_NAME_CHARS, "Vox");
    gDynBeforeEq[11] = 1;
    for (int i = 0; i < scenes; ++i) {
      SceneInsertRequest r{static_cast<int32_t>(gSceneCount), 1, {}};
      std::snprintf(r.name, sizeof r.name, "Scene %02d", i);
      ASSERT_EQ(InsertSceneRecord(r), 0);
    }
    gNextSceneNumber = static_cast<uint32_t>(scenes + 1);
  }

  std::string Join(const std::string& name, const std::string& more = "") {
    return Admit(name) + "ints 30700\nexpect 40700\n" + more;
  }
  std::filesystem::path Capture(int n) const { return dir_ / ("session-" + std::to_string(n)); }
  // The peer's last report line is "done" (reads only the report's tail).
  bool Finished(int peer) const {
    std::ifstream in(dir_ / ("report-" + std::to_string(peer)), std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (size < 5) return false;
    in.seekg(size - 5);
    char tail[6] = {};
    in.read(tail, 5);
    return std::string(tail) == "done\n";
  }
  bool AllFinished(const std::vector<int>& peers, int ms) {
    return PumpUntil([&] {
      for (int p : peers)
        if (!Finished(p)) return false;
      return true;
    }, ms);
  }
};

// ---- The host's transfer ------------------------------------------------------------------------

// The frames come in the fixed order with their counts; 49 scenes go as one frame of 50 records
// (the end record included) and one of 0; a state too large for a frame goes with length 0; the
// unavailable effect is left out of the patch frames.
TEST_F(SessionSyncTest, TheFullSessionComesInItsOrderWithTheEdgeCasesOfItsFrames) {
  BuildHostSession(49);
  gStates[0] = std::vector<uint8_t>(261889, 0x5A);
  gStates[1] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const int peer = StartPeer(Join("stage-left", "ints 30750\nsession " + Capture(0).string() + "\n"));
  ASSERT_TRUE(PeerDone(peer)) << ReportOf(peer);
  ASSERT_NE(ReportOf(peer).find("session-end"), std::string::npos) << ReportOf(peer);
  const std::vector<Frame> f = SplitFrames(ReadBytes(Capture(0)));

  std::vector<int32_t> kinds;
  for (const Frame& x : f)
    if (kinds.empty() || kinds.back() != x.type) kinds.push_back(x.type);
  EXPECT_EQ(kinds, (std::vector<int32_t>{NM_SESSION_FORMAT, NM_SESSION_PARAMS, NM_SESSION_LABELS, NM_SESSION_ORDER,
                                         NM_SESSION_FX_STATE, NM_SESSION_FX_PATCH, NM_SESSION_GROUPS,
                                         NM_SESSION_SIGNAL_FLOW, NM_SESSION_SCENES, NM_SESSION_LATCHES,
                                         NM_SESSION_END}));
  ASSERT_EQ(f.size(), 1u + 3750 + 2 + 3 + 5 + 2 + 2 + 2);
  for (size_t i = 0; i < 3750; ++i) {
    ASSERT_EQ(Word(f[1 + i].payload, 0), static_cast<int32_t>(i / 150)) << i;
    ASSERT_EQ(Word(f[1 + i].payload, 1), static_cast<int32_t>(i % 150)) << i;
  }
  EXPECT_EQ(Word(f[1 + 3 * 150 + 7].payload, 3 + CP_IN_FADER), 250);
  EXPECT_EQ(Word(f[0].payload, 13), 50) << "next scene number";

  const Frame* states = &f[3753];
  EXPECT_EQ(Word(states[0].payload, 0), 0);
  EXPECT_EQ(states[0].payload.size(), 136u) << "a 261889-byte state went with its bytes";
  EXPECT_EQ(Word(states[0].payload, 33), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(states[0].payload.data() + 4), "Gain A");
  EXPECT_EQ(Word(states[1].payload, 0), 1);
  EXPECT_EQ(states[1].payload.size(), 146u);
  EXPECT_EQ(states[2].payload.size(), 4u);
  EXPECT_EQ(Word(states[2].payload, 0), -1);

  const Frame* patches = &f[3756];
  const std::vector<std::vector<int32_t>> expected = {
      {0, 0, 3, 0, 0, 7}, {0, 0, 3, 2, 1, 9}, {1, 6, 20, 0, 1, 11}, {2, 0, 1, 0, 1, 10}};
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(patches[i].payload.size(), 24u) << i;
    for (size_t w = 0; w < 6; ++w) EXPECT_EQ(Word(patches[i].payload, w), expected[i][w]) << i << " " << w;
  }
  EXPECT_EQ(patches[4].payload.size(), 4u);

  const Frame* scenes = &f[3763];
  EXPECT_EQ(Word(scenes[0].payload, 0), 50);
  EXPECT_EQ(Word(scenes[0].payload, 1), 0);
  EXPECT_EQ(scenes[0].payload.size(), 8u + 50 * 176);
  EXPECT_EQ(Word(scenes[0].payload, 2 + 49 * 44), SCENE_END_RECORD) << "the end record is the 50th";
  EXPECT_EQ(Word(scenes[1].payload, 0), 0);
  EXPECT_EQ(Word(scenes[1].payload, 1), 50);
  EXPECT_EQ(scenes[1].payload.size(), 8u);
  ExpectQuiet();
}

// Nothing goes out before a remote identified itself: a connection that never proved the key,
// a load on the host and a single unidentified socket all send nothing.
TEST_F(SessionSyncTest, NoIdentifiedRemoteMeansNoSessionIsSent) {
  static int sent = 0;
  sent = 0;
  gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs&) {
    if (type >= NM_SESSION_FORMAT && type <= NM_SESSION_END) ++sent;
  };
  const int peer = StartPeer("connect\ndrain 1500\n");
  ASSERT_TRUE(PumpUntil([] { return gConnectionCount == 2; }));
  SyncRemotesAfterSessionLoad(NET_DEST_ALL);
  SyncRemotesAfterTemplateLoad(NET_DEST_ALL);
  SyncRemotesAfterSessionLoad(static_cast<int64_t>(gRemoteSlots[1].socket));
  EXPECT_EQ(sent, 0);
  ASSERT_TRUE(PeerDone(peer)) << ReportOf(peer);
  EXPECT_EQ(ReportOf(peer).find("frame"), std::string::npos) << ReportOf(peer);
  ExpectQuiet();
}

// Remotes that close (FIN) or reset (RST) after k frames, and one that stops reading, cost the
// host only their own connections: the remote beside them gets the whole session, in order.
TEST_F(SessionSyncTest, RemotesBreakingOffMidTransferCostOnlyTheirOwnConnections) {
  BuildHostSession(60);
  gStates[1] = std::vector<uint8_t>(5000, 0x33);
  const int witness = StartPeer(Join("stage-left", "idle 1500\nints 30750\nsession " + Capture(0).string() + "\n"));
  std::vector<int> breakers;
  int n = 0;
  for (int k : {0, 1, 57, 1900, 3760}) {
    for (const char* end : {"close", "reset"}) {
      const std::string name = "breaker-" + std::to_string(n++);
      breakers.push_back(StartPeer(Join(name, "ints 30750\nframes " + std::to_string(k) + "\n" + end + "\n")));
    }
  }
  // Asks three times and never reads: the host goes on without waiting for it.
  const int stalled = StartPeer(Join("stalled", "ints 30750\nints 30750\nints 30750\nidle 30000\n"));
  std::vector<int> all = breakers;
  all.push_back(witness);
  ASSERT_TRUE(AllFinished(all, 60000));
  EXPECT_NE(ReportOf(witness).find("session-end 3767"), std::string::npos) << ReportOf(witness);
  // Left: the listening socket and the stalled remote, unless its backlog overflowed and closed it.
  EXPECT_TRUE(PumpUntil([] { return gConnectionCount <= 2; })) << "connections left: " << gConnectionCount;
  EXPECT_EQ(ReportOf(stalled).find("done"), std::string::npos);
  EXPECT_EQ(gIdentifiedRemotes, gConnectionCount - 1);
  kill(peers_[stalled], SIGKILL);
  EXPECT_TRUE(PumpUntil([] { return gConnectionCount == 1; }));

  // The witness's copy is the one the host sends when nothing else happens.
  const int alone = StartPeer(Join("stage-left", "ints 30750\nsession " + Capture(1).string() + "\n"));
  ASSERT_TRUE(PeerDone(alone)) << ReportOf(alone);
  EXPECT_EQ(ReadBytes(Capture(0)), ReadBytes(Capture(1)));
  ExpectQuiet();
}

// 27 remotes join at once while a painter thread sends meters to all of them: each receives the
// same session byte for byte.
TEST_F(SessionSyncTest, TwentySevenRemotesJoiningWhileMetersFlowEachGetTheSameSession) {
  BuildHostSession(12);
  gStates[0] = {9, 8, 7};
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread painter([&] {
    static const int32_t meter[9] = {1, 7, 11, 12, 13, 14, 0, 0, 14};
    while (!stop) {
      gNetArgs.A = 9;
      gNetArgs.S = meter;
      SendToRemotes(NM_CHANNEL_METER, 1, NET_DEST_VIEWERS, 1);
      SendToRemotes(NM_FLUSH, 0, NET_DEST_VIEWERS, 1);
      gNetArgs.S = nullptr;
      ++passes;
      Sleep(1);
    }
  });
  std::vector<int> peers;
  for (int i = 0; i < 27; ++i)
    peers.push_back(StartPeer(Join(i == 0 ? "stage-left" : "desk-" + std::to_string(i),
                                   "ints 30404 25\nints 30302\nints 30750\nsession " + Capture(i).string() + "\n" +
                                       "drain 200\n")));
  const bool all = AllFinished(peers, 120000);
  stop = true;
  painter.join();
  ASSERT_TRUE(all);
  EXPECT_GT(passes.load(), 0);
  const std::vector<uint8_t> first = ReadBytes(Capture(0));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(SplitFrames(first).back().type, NM_SESSION_END);
  for (int i = 0; i < 27; ++i) {
    EXPECT_NE(ReportOf(peers[i]).find("session-end"), std::string::npos) << i << "\n" << ReportOf(peers[i]).substr(0, 400);
    EXPECT_TRUE(ReadBytes(Capture(i)) == first) << "remote " << i << " got another session";
    EXPECT_NE(ReportOf(peers[i]).find("frame 40252"), std::string::npos) << "remote " << i << " saw no meters";
  }
  ExpectQuiet();
}

// ---- The remote's applying ----------------------------------------------------------------------

// The session captured from the wire, applied to a cleared console, saves as the same session
// file as the host's.
TEST_F(SessionSyncTest, ACapturedSessionAppliedToAClearedConsoleSavesAsTheHostsFile) {
  BuildHostSession(73, false);
  gStates[0] = {1, 2, 3};
  gStates[1] = std::vector<uint8_t>(4000, 0x44);
  const int peer = StartPeer(Join("stage-left", "ints 30750\nsession " + Capture(0).string() + "\n"));
  ASSERT_TRUE(PeerDone(peer)) << ReportOf(peer);
  std::vector<uint8_t> hostFile;
  BuildMixFile(MFK_SESSION, "", hostFile);
  CloseNetworkSocket(-1);

  gSessionModified = 0;
  CloseSession(1, 1, 1);
  ClearAllFxPatches();
  // More scenes than the host's: none of them may outlive the transfer.
  for (int i = 0; i < 90; ++i) {
    SceneInsertRequest r{static_cast<int32_t>(gSceneCount), 1, {}};
    std::snprintf(r.name, sizeof r.name, "Old %02d", i);
    ASSERT_EQ(InsertSceneRecord(r), 0);
  }
  std::vector<uint8_t> cleared;
  BuildMixFile(MFK_SESSION, "", cleared);
  ASSERT_NE(cleared, hostFile);
  gNetworkMode = NET_MODE_REMOTE;
  for (const Frame& f : SplitFrames(ReadBytes(Capture(0))))
    ASSERT_EQ(ApplySessionFrame(f.type, f.payload.data(), static_cast<int32_t>(f.payload.size())), 0) << f.type;
  gNetworkMode = NET_MODE_OFF;
  EXPECT_EQ(gGivenStates[1], gStates[1]);
  gStates = gGivenStates;  // the remote's plug-ins hand back what they were given
  std::vector<uint8_t> remoteFile;
  BuildMixFile(MFK_SESSION, "", remoteFile);
  ASSERT_EQ(remoteFile.size(), hostFile.size());
  EXPECT_TRUE(remoteFile == hostFile);
  EXPECT_EQ(gSceneCount, 73u);
  EXPECT_EQ(gFxPrePatches[0][3].slot[1].choice, 1);
  EXPECT_EQ(gFxPrePatches[0][3].slot[1].instance, 9);
}

// Frames that break the rules are refused, leave the console as it was and end the transfer:
// the frames after them are refused too until a new transfer starts.
TEST_F(SessionSyncTest, UnsoundSessionFramesAreRefusedAndChangeNothing) {
  BuildHostSession(3);
  gStates[1] = {4, 5};
  static std::vector<Frame> stream;
  stream.clear();
  gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs&) {
    static uint8_t frame[NET_SEND_BUFFER_BYTES];
    const int32_t n = BuildHostFrame(type, frame, sizeof frame, 0);
    if (n >= 8) stream.push_back({type, std::vector<uint8_t>(frame + 8, frame + n)});
  };
  gNetConnected = 1;
  SendFullSession(NET_DEST_ALL);
  gSendToRemotesHook = nullptr;
  ASSERT_EQ(stream.back().type, NM_SESSION_END);
  auto find = [](int32_t type) {
    size_t i = 0;
    while (stream[i].type != type) ++i;
    return i;
  };
  auto put = [](std::vector<uint8_t>& p, size_t word, int32_t v) { std::memcpy(p.data() + 4 * word, &v, 4); };
  struct Case {
    const char* what;
    size_t at;
    std::function<void(std::vector<uint8_t>&)> change;
    bool drop;  // the frame is left out instead
  };
  const size_t labels = find(NM_SESSION_LABELS), order = find(NM_SESSION_ORDER), state = find(NM_SESSION_FX_STATE);
  const size_t patch = find(NM_SESSION_FX_PATCH), groups = find(NM_SESSION_GROUPS), scenes = find(NM_SESSION_SCENES);
  const size_t latches = find(NM_SESSION_LATCHES), end = find(NM_SESSION_END);
  const std::vector<Case> cases = {
      {"a channel out of its place", 5, [&](auto& p) { put(p, 1, 9); }, false},
      {"a mixer past the last", 1, [&](auto& p) { put(p, 0, 25); }, false},
      {"a value count other than 170", 2, [&](auto& p) { put(p, 2, 171); }, false},
      {"a channel record left out", 77, nullptr, true},
      {"a label without its NUL", labels, [&](auto& p) { std::memset(p.data(), 'x', 40); }, false},
      {"a label colour of 16", labels, [&](auto& p) { const int32_t v = 16; std::memcpy(p.data() + p.size() - 15000 + 12, &v, 4); }, false},
      {"an order that is no permutation", order, [&](auto& p) { put(p, 3, 4); }, false},
      {"an order with channel 150", order, [&](auto& p) { put(p, 0, 150); }, false},
      {"a state of choice 500", state, [&](auto& p) { put(p, 0, 500); }, false},
      {"a state of a choice twice", state + 1, [&](auto& p) { put(p, 0, 0); }, false},
      {"a state name without its NUL", state, [&](auto& p) { std::memset(p.data() + 4, 'n', 128); }, false},
      {"a state length past the frame", state, [&](auto& p) { put(p, 33, 3); }, false},
      {"a patch slot of 63", patch, [&](auto& p) { put(p, 3, 63); }, false},
      {"a patch channel of 150", patch, [&](auto& p) { put(p, 2, 150); }, false},
      {"a patch choice of 500", patch, [&](auto& p) { put(p, 4, 500); }, false},
      {"a group count of 33", groups, [&](auto& p) { put(p, 0, 33); }, false},
      {"a group flag of 2", groups, [&](auto& p) { put(p, 2, 2); }, false},
      {"a latch flag of 3", latches, [&](auto& p) { put(p, 2, 3); }, false},
      {"a group name without its NUL", groups, [&](auto& p) { std::memset(p.data() + p.size() - 48, 'g', 48); }, false},
      {"51 scene records", scenes, [&](auto& p) { put(p, 0, 51); p.resize(8 + 51 * 176); }, false},
      {"scene records past the frame", scenes, [&](auto& p) { put(p, 0, 5); }, false},
      {"scenes from record 1", scenes, [&](auto& p) { put(p, 1, 1); }, false},
      {"a scene name without its NUL", scenes, [&](auto& p) { std::memset(p.data() + 12, 's', 128); }, false},
      {"the end before the latches", latches, nullptr, true},
      {"an end path without its NUL", end, [&](auto& p) { p.back() = 'p'; }, false},
      {"a sample rate of 0", 0, [&](auto& p) { put(p, 0, 0); }, false},
  };
  gNetworkMode = NET_MODE_REMOTE;
  for (const Case& c : cases) {
    std::vector<uint8_t> before;
    BuildMixFile(MFK_SESSION, "", before);
    int32_t refused = 0;
    size_t refusedAt = 0;
    for (size_t i = 0; i < stream.size() && refused == 0; ++i) {
      if (i == c.at && c.drop) continue;
      std::vector<uint8_t> p = stream[i].payload;
      if (i == c.at) c.change(p);
      refused = ApplySessionFrame(stream[i].type, p.data(), static_cast<int32_t>(p.size()));
      refusedAt = i;
    }
    EXPECT_EQ(refused, 1) << c.what;
    std::vector<uint8_t> after;
    BuildMixFile(MFK_SESSION, "", after);
    EXPECT_TRUE(before == after) << c.what << ": the console changed";
    // What follows a refused frame is refused too, up to the end.
    if (refusedAt + 1 < stream.size()) {
      const Frame& next = stream[refusedAt + 1];
      EXPECT_EQ(ApplySessionFrame(next.type, next.payload.data(), static_cast<int32_t>(next.payload.size())), 1)
          << c.what;
    }
  }
  // Session frames with no transfer begun are refused; other types are not this decoder's.
  EXPECT_EQ(ApplySessionFrame(NM_SESSION_ORDER, stream[order].payload.data(), 15000), 1);
  EXPECT_EQ(CheckSessionFrameLayout(NM_SET_PARAM, nullptr, 0), NET_LAYOUT_UNKNOWN);
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 0;
}

// ---- File transfer ----------------------------------------------------------------------------

TEST_F(SessionSyncTest, ReceivedFileNamesKeepOnlyTheirLastPartInsideTheMixFolder) {
  const std::string mix = std::string(gProgramFolder) + "/Mix/";
  struct Case {
    std::string name;
    std::string target;  // empty: refused
  } cases[] = {
      {"show.mxs", "show.mxs"},
      {"a/../../x", "x"},
      {"a\\..\\x", "x"},
      {"C:\\Mix\\song.mxs", "song.mxs"},
      {"//host/share/dir/take.mxs", "take.mxs"},
      {"..", ""},
      {".", ""},
      {"", ""},
      {"a/..", ""},
      {"dir/", ""},
      {"..\\", ""},
      {std::string(300, 'n'), ""},
  };
  for (const Case& c : cases) {
    char out[MAX_PATH] = "";
    const bool ok = ReceivedFileTarget(c.name.c_str(), out);
    EXPECT_EQ(ok, !c.target.empty()) << c.name;
    if (ok) {
      EXPECT_EQ(std::filesystem::path(out).lexically_normal(), std::filesystem::path(mix + c.target).lexically_normal())
          << c.name;
    }
  }
}

// The host's transfer in 4096-byte blocks, taken by a remote whose earlier unfinished file is
// dropped, written whole inside its Mix folder; a missing file is reported and sends nothing.
TEST_F(SessionSyncTest, AFileTravelsInBlocksAndIsWrittenWholeInsideTheMixFolder) {
  std::vector<uint8_t> content(10000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7);
  const auto source = dir_ / "take.mxs";
  std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());
  static std::vector<Frame> sent;
  sent.clear();
  gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs&) {
    static uint8_t frame[NET_SEND_BUFFER_BYTES];
    const int32_t n = BuildHostFrame(type, frame, sizeof frame, 0);
    if (n >= 8) sent.push_back({type, std::vector<uint8_t>(frame + 8, frame + n)});
  };
  gNetConnected = 1;
  SendFileToRemotes((dir_ / "gone.mxs").c_str(), NET_DEST_ALL);
  EXPECT_TRUE(sent.empty());
  ASSERT_FALSE(gNetBoxes.empty());
  EXPECT_EQ(gNetBoxes.back(), "Trouble Opening File!\n(File Possibly No Longer Exists)");
  SendFileToRemotes(source.c_str(), NET_DEST_ALL);
  gSendToRemotesHook = nullptr;
  gNetConnected = 0;
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].type, NM_FILE_BEGIN);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Word(sent[i].payload, 0), i < 3 ? 4096 : 10000 - 8192) << i;
  EXPECT_EQ(sent[4].type, NM_FILE_END);

  CloseNetworkSocket(-1);
  gNetworkMode = NET_MODE_REMOTE;
  const uint8_t junk[3] = {1, 2, 3};
  const std::string unfinished = "../unfinished.mxs";
  ApplySessionFrame(NM_FILE_BEGIN, reinterpret_cast<const uint8_t*>(unfinished.c_str()),
                    static_cast<int32_t>(unfinished.size() + 1));
  WriteReceivedFile(junk, 3);
  // The host's own path travels; only its last part is kept.
  for (const Frame& f : sent) EXPECT_EQ(ApplySessionFrame(f.type, f.payload.data(), static_cast<int32_t>(f.payload.size())), 0);
  gNetworkMode = NET_MODE_OFF;
  EXPECT_EQ(ReadBytes(dir_ / "Mix" / "take.mxs"), content);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Mix" / "unfinished.mxs"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "unfinished.mxs"));
  // Outside remote mode nothing is written.
  BeginReceivedFile("other.mxs");
  EndReceivedFile();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Mix" / "other.mxs"));
}

}  // namespace
