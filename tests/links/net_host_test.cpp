// The host serving remotes played by peer programs over real sockets: the proof exchange, rights
// checked at the host, echoes, malformed frames, the full table and a remote that stops reading.
#include "net_host_fixture.h"
#include "files/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {

TEST_F(NetHostTest, TheKeyIsMadeOwnerOnlyAndAProvenRemoteGetsItsRights) {
  struct stat st {};
  ASSERT_EQ(stat(KeyFile().c_str(), &st), 0) << "listening made no network key";
  EXPECT_EQ(st.st_size, NET_KEY_BYTES);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const int peer = StartPeer(Admit("monitor-desk") + "ints 30700\nexpect 40700\n");
  ASSERT_TRUE(PeerDone(peer)) << ReportOf(peer);
  const std::string report = ReportOf(peer);
  EXPECT_NE(report.find("hello-ok 1"), std::string::npos) << report;
  // The list's name matches ignoring case: MON (101).
  EXPECT_NE(report.find("got 40700 4 " + Hex32(UR_MON)), std::string::npos) << report;
  EXPECT_TRUE(PumpUntil([] { return gIdentifiedRemotes == 1; }));
  EXPECT_EQ(gRemoteSlots[1].userRights, UR_MON);
  EXPECT_STREQ(gRemoteSlots[1].computerName, "monitor-desk");
  ExpectQuiet();
}

// Each remote that does not prove the key, or breaks the hello rules, is closed and changes nothing.
TEST_F(NetHostTest, RemotesThatDoNotProveTheKeyAreClosedWithNothingChanged) {
  const std::string wrongKey = (dir_ / "wrong.key").string();
  std::ofstream(wrongKey, std::ios::binary) << std::string(32, 'x');
  const int32_t faderBefore = gChannelParams[1][0][CP_IN_FADER];
  struct Case {
    const char* what;
    std::string script;
    bool otherKey;
  } cases[] = {
      {"wrong key", Admit("monitor-desk") + "ints 30400 1 0 " + std::to_string(CP_IN_FADER) + " 77\nwaitclose\n", true},
      {"wrong proof", "connect\nhello monitor-desk\nexpect-hello\nbadproof\nwaitclose\n", false},
      {"request before the hello", "connect\nints 30400 1 0 " + std::to_string(CP_IN_FADER) + " 77\nwaitclose\n", false},
      {"request before the proof", "connect\nhello monitor-desk\nexpect-hello\nints 30700\nwaitclose\n", false},
      {"hello twice", Admit("monitor-desk") + "hello monitor-desk\nwaitclose\n", false},
      {"the host's own name", "connect\nhello Host/Master\nwaitclose\n", false},
      {"an empty name", "connect\nhello -\nwaitclose\n", false},
      {"no challenge", "connect\nhello monitor-desk 0\nwaitclose\n", false},
  };
  for (const Case& c : cases) {
    const int peer = StartPeer(c.script, c.otherKey ? wrongKey : "");
    ASSERT_TRUE(PeerDone(peer)) << c.what << "\n" << ReportOf(peer);
    EXPECT_NE(ReportOf(peer).find("closed"), std::string::npos) << c.what << "\n" << ReportOf(peer);
    EXPECT_TRUE(PumpUntil([] { return gConnectionCount == 1; })) << c.what;
    EXPECT_EQ(gIdentifiedRemotes, 0) << c.what;
    EXPECT_EQ(gChannelParams[1][0][CP_IN_FADER], faderBefore) << c.what;
    ExpectQuiet();
  }
  // The remote whose proof was right but whose key differs also learns that the host's is wrong.
  EXPECT_NE(ReportOf(0).find("hello-bad"), std::string::npos) << ReportOf(0);
}

// A MON remote moves a monitor fader: the host changes it and tells the other remote, not the
// requester; a FOH-mixer change from the same remote is refused and sent to nobody.
TEST_F(NetHostTest, RequestsAreCheckedAgainstTheSendersRightsAndEchoedToTheOthers) {
  const std::string listen = Admit("stage-left") + "ints 30700\nexpect 40700\nints 30302\n";
  const int watcher = StartPeer(listen + "expect 40400\ndrain 300\n");
  ASSERT_TRUE(ReportHas(watcher, "got 40700")) << ReportOf(watcher);
  ASSERT_TRUE(PumpUntil([] { return gRemoteSlots[1].updatesEnabled == 1; }));
  const int32_t fohBefore = gChannelParams[0][3][CP_IN_FADER];
  const std::string fader = std::to_string(CP_IN_FADER);
  const int mover = StartPeer(Admit("monitor-desk") + "ints 30700\nexpect 40700\nints 30302\n" +
                              "ints 30400 0 3 " + fader + " 250\n" +  // FOH mixer: refused for MON
                              "ints 30400 2 3 " + fader + " 280\n" + "drain 500\n");
  ASSERT_TRUE(PeerDone(mover)) << ReportOf(mover);
  ASSERT_TRUE(PumpUntil([] { return gChannelParams[2][3][CP_IN_FADER] == 280; }));
  EXPECT_EQ(gStoredParams[2][3][CP_IN_FADER], 280);
  EXPECT_EQ(gChannelParams[0][3][CP_IN_FADER], fohBefore);
  ASSERT_TRUE(PeerDone(watcher)) << ReportOf(watcher);
  const std::string seen = ReportOf(watcher);
  EXPECT_NE(seen.find("got 40400 16 " + Hex32(2) + Hex32(3) + Hex32(CP_IN_FADER) + Hex32(280)), std::string::npos) << seen;
  EXPECT_EQ(seen.find(Hex32(250)), std::string::npos) << "a refused change was sent\n" << seen;
  EXPECT_EQ(ReportOf(mover).find("frame 40400"), std::string::npos) << "the change came back to its sender";
  ExpectQuiet();
}

// Malformed frames close the connection and change nothing; a sane unknown type is skipped.
TEST_F(NetHostTest, MalformedFramesCloseTheirConnectionAndChangeNothing) {
  const std::string fader = std::to_string(CP_IN_FADER);
  auto header = [](int32_t type, int32_t n) { return Hex32(type) + Hex32(n); };
  struct Case {
    const char* what;
    std::string lines;
  } cases[] = {
      {"byte count -1", "raw " + header(30400, -1) + "\n"},
      {"byte count 0x7FFFFFFF", "raw " + header(30400, 0x7FFFFFFF) + "\n"},
      {"300 KB frame", "raw " + header(30409, 300 * 1024) + "\n"},
      {"a byte short", "raw " + header(30400, 15) + Hex32(1) + Hex32(0) + Hex32(CP_IN_FADER) + "00FF00\n"},
      {"a byte long", "raw " + header(30404, 5) + Hex32(1) + "00\n"},
      {"text without NUL", "raw " + header(30406, 16) + Hex32(1) + Hex32(0) + Hex32(0) + "41414141\n"},
      {"a type from the host's range", "raw " + header(40400, 16) + Hex32(1) + Hex32(0) + Hex32(1) + Hex32(1) + "\n"},
      {"the proof again", "ints 30306 1 2 3 4 5 6 7 8\n"},
  };
  for (const Case& c : cases) {
    const int peer = StartPeer(Admit("monitor-desk") + c.lines + "waitclose\n");
    ASSERT_TRUE(PeerDone(peer)) << c.what << "\n" << ReportOf(peer);
    EXPECT_NE(ReportOf(peer).find("closed"), std::string::npos) << c.what << "\n" << ReportOf(peer);
    EXPECT_TRUE(PumpUntil([] { return gConnectionCount == 1; })) << c.what;
    ExpectQuiet();
  }
  // Values out of range, and a strip order that is no permutation, change nothing but keep the
  // connection; the frames after them still run.
  int32_t before[CHANNEL_COUNT];
  std::memcpy(before, gStripOrder[2], sizeof before);
  std::string order = "ints 30410 2";
  for (int p = 0; p < CHANNEL_COUNT; ++p) order += p == 5 ? " 4" : " " + std::to_string(p);
  const int peer = StartPeer(Admit("stage-left") + "ints 30700\nexpect 40700\n" +
                             "ints 30400 25 0 " + fader + " 100\nints 30400 -3 0 " + fader + " 100\n" +
                             "ints 30400 1 150 " + fader + " 100\nints 30400 1 0 170 100\n" +
                             "ints 30400 -2147483648 0 " + fader + " 100\nints 30400 2147483647 0 " + fader + " 100\n" +
                             order + "\nints 30404 26\nints 30500\n" + "ints 30400 4 9 " + fader + " 123\ndrain 300\n");
  ASSERT_TRUE(PeerDone(peer)) << ReportOf(peer);
  ASSERT_TRUE(PumpUntil([] { return gChannelParams[4][9][CP_IN_FADER] == 123; })) << ReportOf(peer);
  EXPECT_EQ(std::memcmp(before, gStripOrder[2], sizeof before), 0);
  EXPECT_EQ(gRemoteSlots[1].viewedMixer, -1);
  EXPECT_EQ(ReportOf(peer).find("closed"), std::string::npos) << ReportOf(peer);
  ExpectQuiet();
}

// A frame sent one byte per send, and two remotes interleaving, each run once and whole.
TEST_F(NetHostTest, FramesInPiecesAndFromTwoRemotesAtOnceRunOnce) {
  const std::string fader = std::to_string(CP_IN_FADER);
  const int a = StartPeer(Admit("stage-left") + "ints 30700\nexpect 40700\nbytewise 30400 5 1 " + fader + " 201\ndrain 200\n");
  const int b = StartPeer(Admit("monitor-desk") + "ints 30700\nexpect 40700\nbytewise 30400 6 1 " + fader + " 202\ndrain 200\n");
  ASSERT_TRUE(PeerDone(a)) << ReportOf(a);
  ASSERT_TRUE(PeerDone(b)) << ReportOf(b);
  EXPECT_TRUE(PumpUntil([] { return gChannelParams[5][1][CP_IN_FADER] == 201 && gChannelParams[6][1][CP_IN_FADER] == 202; }));
  ExpectQuiet();
}

// Every remote slot taken: the 28th connection is accepted and closed; the others stay.
TEST_F(NetHostTest, TheTwentyEighthConnectionIsClosedAndTheOthersStay) {
  std::vector<SOCKET> clients;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<u_short>(gPrefs.tcpPort));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 27; ++i) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    clients.push_back(s);
    ASSERT_TRUE(PumpUntil([&] { return gConnectionCount == 2 + i; })) << i;
  }
  const int late = StartPeer("connect\nwaitclose\n");
  ASSERT_TRUE(PeerDone(late)) << ReportOf(late);
  EXPECT_NE(ReportOf(late).find("closed"), std::string::npos) << ReportOf(late);
  EXPECT_EQ(gConnectionCount, 28);
  for (SOCKET s : clients) closesocket(s);
  EXPECT_TRUE(PumpUntil([] { return gConnectionCount == 1; }));
  EXPECT_EQ(gNetConnected, 0);
  EXPECT_EQ(gNetworkMode, NET_MODE_HOST) << "the last remote leaving ends the host";
  ExpectQuiet();
}

// A remote that stops reading never holds the host up: the others get every frame, and the
// stalled one is closed once its backlog is full.
TEST_F(NetHostTest, ARemoteThatStopsReadingIsClosedAndTheOthersGetEverything) {
  const std::string join = "ints 30700\nexpect 40700\nints 30302\n";
  const int slow = StartPeer(Admit("stage-left") + join + "idle 20000\n");
  const int fast = StartPeer(Admit("monitor-desk") + join + "drain 6000\n");
  ASSERT_TRUE(ReportHas(slow, "got 40700")) << ReportOf(slow);
  ASSERT_TRUE(ReportHas(fast, "got 40700")) << ReportOf(fast);
  ASSERT_TRUE(PumpUntil([] { return gRemoteSlots[1].updatesEnabled && gRemoteSlots[2].updatesEnabled; }));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 800; ++i) {
    gNetArgs.A = -1;
    SendToRemotes(NM_SET_CHANNEL_ORDER, 0, NET_DEST_ALL, 0);
    Pump(0);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(20)) << "the sends waited for the stalled remote";
  EXPECT_TRUE(PumpUntil([] { return gConnectionCount == 2; })) << "the stalled remote was not closed";
  ASSERT_TRUE(PeerDone(fast)) << ReportOf(fast);
  const std::string r = ReportOf(fast);
  size_t frames = 0;
  for (size_t at = r.find("frame 40410"); at != std::string::npos; at = r.find("frame 40410", at + 1)) ++frames;
  EXPECT_EQ(frames, 800u);
  ExpectQuiet();
}

}  // namespace

namespace {

// In a solo bus mode a remote's solo counts in its own rights group; only a remote of the host's
// own group changes the host's switches, and clearing solos clears only the asker's group.
TEST_F(NetHostTest, SolosOfRemotesCountInTheirRightsGroups) {
  gSoloMode = 1;
  const std::string solo = std::to_string(CP_IN_SOLO);
  const std::string join = "ints 30700\nexpect 40700\nints 30302\n";
  const int foh = StartPeer(Admit("stage-left") + join + "ints 30400 2 5 " + solo + " 1\ndrain 1500\n");
  ASSERT_TRUE(PumpUntil([] { return gChannelParams[2][5][CP_IN_SOLO] == 1; })) << ReportOf(foh);
  EXPECT_EQ(gSoloCounters[SOLO_GROUP_FOH][2][5], 1);
  const int mon = StartPeer(Admit("monitor-desk") + join + "ints 30400 2 4 " + solo + " 1\ndrain 500\n" +
                            "ints 30402\ndrain 500\n");
  ASSERT_TRUE(PumpUntil([] { return gSoloCounters[SOLO_GROUP_MON][2][4] == 1; })) << ReportOf(mon);
  EXPECT_EQ(gSoloTotals[SOLO_GROUP_MON][SOLO_CLASS_INPUTS], 1);
  EXPECT_EQ(gChannelParams[2][4][CP_IN_SOLO], 0) << "a MON solo changed the FOH host's switches";
  ASSERT_TRUE(PeerDone(mon)) << ReportOf(mon);
  EXPECT_TRUE(PumpUntil([] { return gSoloCounters[SOLO_GROUP_MON][2][4] == 0; }));
  EXPECT_EQ(gSoloTotals[SOLO_GROUP_MON][SOLO_CLASS_INPUTS], 0);
  EXPECT_EQ(gChannelParams[2][5][CP_IN_SOLO], 1) << "the MON clear took the FOH solo";
  ASSERT_TRUE(PeerDone(foh)) << ReportOf(foh);
  // The FOH remote heard nothing of the MON group's solo or clear.
  EXPECT_EQ(ReportOf(foh).find("frame 40400 16 02000000" "04000000"), std::string::npos) << ReportOf(foh);
  EXPECT_EQ(ReportOf(foh).find("frame 40402"), std::string::npos) << ReportOf(foh);
  // The FOH solo reached the FOH remotes only.
  EXPECT_EQ(ReportOf(mon).find("frame 40400 16 02000000" "05000000"), std::string::npos) << ReportOf(mon);
  ExpectQuiet();
}

// The rights menu: a new right for a connected remote's entry reaches it at once with its solos;
// the host's own entry cannot be given NO ACCESS.
TEST_F(NetHostTest, TheRightsMenuTellsAConnectedRemoteItsNewRight) {
  const int peer = StartPeer(Admit("monitor-desk") + "ints 30700\nexpect 40700\nexpect 40700\nexpect 40730\n");
  ASSERT_TRUE(ReportHas(peer, "got 40700")) << ReportOf(peer);
  ASSERT_TRUE(PumpUntil([] { return gRemoteSlots[1].userRights == UR_MON; }));
  // The connected-remotes menu lists the identified remote with its rights.
  static std::vector<std::string> lines;
  lines.clear();
  gOptionPopupHook = [](HMENU menu) -> UINT {
    char text[160];
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION) > 0) lines.push_back(text);
    return 0;
  };
  ShowConnectedRemotesMenu();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Connected Remote Computers");
  EXPECT_EQ(lines[1], "[01] monitor-desk - User-Rights: MON");
  static std::vector<UINT> picks;
  picks = {10003 + 1, 10000 + 3, 10003 + 0, 10000 + UR_NO_ACCESS, 0};  // entry 1 -> PER MON-3; entry 0 -> NO ACCESS
  gOptionPopupHook = [](HMENU) -> UINT {
    const UINT pick = picks.empty() ? 0 : picks.front();
    if (!picks.empty()) picks.erase(picks.begin());
    return pick;
  };
  ShowUserRightsMenu();
  gOptionPopupHook = nullptr;
  EXPECT_EQ(gUserRightsList.rights[1], 3);
  EXPECT_EQ(gUserRightsList.rights[0], UR_FOH) << "the host's own right became NO ACCESS";
  EXPECT_EQ(gRemoteSlots[1].userRights, 3);
  ASSERT_TRUE(PeerDone(peer)) << ReportOf(peer);
  EXPECT_NE(ReportOf(peer).find("got 40700 4 03000000"), std::string::npos) << ReportOf(peer);
  EXPECT_NE(ReportOf(peer).find("got 40730 16 000000000000000000000000FFFFFFFF"), std::string::npos) << ReportOf(peer);
  // The list was saved and reads back the same.
  UserRightsList back;
  std::ifstream in(dir_ / "Configuration" / "ComputerUR-List.ini", std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(ParseUserRightsImage(image.data(), static_cast<int32_t>(image.size()), back));
  EXPECT_EQ(back.rights[1], 3);
  ExpectQuiet();
}

}  // namespace

namespace {

// A box relayed to the requester counts only that remote's answer; the requester leaving
// midway answers nothing, which keeps the session. A remote that leaves in the middle of a list
// answer costs the host nothing.
TEST_F(NetHostTest, ARelayedBoxTakesOnlyTheRequestersAnswerAndSurvivesItsLeaving) {
  gSessionModified = 1;
  // The other remote says Yes first; the asker's No is the answer: closed without saving.
  const int asker = StartPeer(Admit("stage-left") + "ints 30700\nexpect 40700\nidle 300\nints 30100 0\nexpect 40600\n" +
                              "idle 1500\nints 30600 7\ndrain 300\n");
  const int other = StartPeer(Admit("monitor-desk") + "ints 30700\nexpect 40700\nidle 1000\nints 30600 6\nints 30712\nclose\n");
  ASSERT_TRUE(PeerDone(other)) << ReportOf(other);
  ASSERT_TRUE(PeerDone(asker)) << ReportOf(asker);
  EXPECT_NE(ReportOf(asker).find("got 40600"), std::string::npos) << ReportOf(asker);
  EXPECT_TRUE(PumpUntil([] { return gSessionModified == 0; })) << "the asker's No did not close the session";
  EXPECT_TRUE(PumpUntil([] { return gConnectionCount == 1; }));

  // An asker that leaves without answering keeps the session.
  gSessionModified = 1;
  const int leaver = StartPeer(Admit("stage-left") + "ints 30700\nexpect 40700\nints 30100 0\nexpect 40600\nclose\n");
  ASSERT_TRUE(PeerDone(leaver)) << ReportOf(leaver);
  EXPECT_TRUE(PumpUntil([] { return gConnectionCount == 1; }));
  EXPECT_EQ(gSessionModified, 1) << "the session was closed without an answer";
  EXPECT_EQ(gAwaitedReply, 0);
  ExpectQuiet();
}

}  // namespace

namespace {

// A thread that batches keeps the send lock until its flush; when the remotes leave in between,
// the flush still gives the lock up and drops the batch, so no other thread waits for ever.
TEST_F(NetHostTest, ABatchHoldEndsWithItsFlushEvenWhenTheRemotesLeft) {
  gNetConnected = 1;
  static int32_t words[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  gNetArgs.A = 9;
  gNetArgs.S = words;
  SendToRemotes(NM_CHANNEL_METER, 1, NET_DEST_VIEWERS, 1);
  EXPECT_EQ(gBatchHold, 1);
  EXPECT_GT(gBatchPending, 0);
  gNetConnected = 0;  // the last remote left meanwhile
  SendToRemotes(NM_FLUSH, 0, NET_DEST_VIEWERS, 1);
  gNetArgs.S = nullptr;
  EXPECT_EQ(gBatchHold, 0);
  EXPECT_EQ(gBatchPending, 0);
  // Another thread can take the lock at once.
  HANDLE other = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
    EnterCriticalSection(&gNetSendLock);
    LeaveCriticalSection(&gNetSendLock);
    return 0;
  }, nullptr, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(other, 5000), WAIT_OBJECT_0);
  CloseHandle(other);
  ExpectQuiet();
}

}  // namespace

namespace {

// Several remotes at once: meter batches reach the viewers of their mixer only, and one remote's
// change reaches every other remote but not itself.
TEST_F(NetHostTest, ManyRemotesGetMetersOfTheirMixerAndEachOthersChanges) {
  constexpr int kRemotes = 6;
  gUserRightsList.rights[2] = UR_FOH;
  std::vector<int> peers;
  for (int i = 0; i < kRemotes; ++i) {
    // Unlisted names have no rights: they watch; the listed one moves a fader.
    const std::string name = i == 0 ? "stage-left" : "watcher-" + std::to_string(i);
    const std::string view = i % 2 == 0 ? "1" : "2";
    std::string script = Admit(name) + "ints 30700\nexpect 40700\nints 30404 " + view + "\nints 30302\n";
    script += i == 0 ? "idle 1500\nints 30400 1 7 " + std::to_string(CP_IN_FADER) + " 99\ndrain 2500\n" : "drain 4000\n";
    peers.push_back(StartPeer(script));
  }
  ASSERT_TRUE(PumpUntil([] {
    int ready = 0;
    for (int i = 1; i < NET_SLOTS; ++i) ready += gRemoteSlots[i].updatesEnabled && gRemoteSlots[i].viewedMixer > 0;
    return ready == kRemotes;
  }));
  static int32_t meter[9] = {1, 7, 11, 12, 13, 14, 0, 0, 14};
  for (int pass = 0; pass < 20; ++pass) {
    gNetArgs.A = 9;
    gNetArgs.S = meter;
    SendToRemotes(NM_CHANNEL_METER, 1, NET_DEST_VIEWERS, 1);
    SendToRemotes(NM_FLUSH, 0, NET_DEST_VIEWERS, 1);
    gNetArgs.S = nullptr;
    Pump(5);
  }
  for (int p : peers) ASSERT_TRUE(PeerDone(p)) << ReportOf(p);
  EXPECT_EQ(gChannelParams[1][7][CP_IN_FADER], 99);
  for (int i = 0; i < kRemotes; ++i) {
    const std::string r = ReportOf(peers[i]);
    size_t meters = 0;
    for (size_t at = r.find("frame 40252"); at != std::string::npos; at = r.find("frame 40252", at + 1)) ++meters;
    EXPECT_EQ(meters, i % 2 == 0 ? 20u : 0u) << "remote " << i;
    const bool echoed = r.find("frame 40400 16 01000000" "07000000") != std::string::npos;
    EXPECT_EQ(echoed, i != 0) << "remote " << i << "\n" << r;
  }
  ExpectQuiet();
}

}  // namespace

namespace {

// Host mode toggles off with every socket; a port another program holds fails with the notice
// and leaves the console standalone.
TEST_F(NetHostTest, HostModeTogglesAndAPortInUseSaysListeningFailed) {
  ToggleHostMode(NET_MODE_HOST);
  EXPECT_EQ(gNetworkMode, NET_MODE_OFF);
  EXPECT_EQ(gOwnRights, UR_FOH);
  EXPECT_EQ(CountNetSlots().connections, 0);
  const SOCKET holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<u_short>(gPrefs.tcpPort));
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  gNetNotices.clear();
  ToggleHostMode(NET_MODE_HOST);
  EXPECT_EQ(gNetworkMode, NET_MODE_OFF);
  EXPECT_EQ(CountNetSlots().connections, 0);
  EXPECT_NE(std::find(gNetNotices.begin(), gNetNotices.end(), "TCP/IP Host Listening Failed"), gNetNotices.end());
  closesocket(holder);
  // The host's own right is its rights-list entry while it hosts.
  gUserRightsList.rights[0] = UR_MON_FOH;
  ToggleHostMode(NET_MODE_HOST);
  EXPECT_EQ(gNetworkMode, NET_MODE_HOST);
  EXPECT_EQ(gOwnRights, UR_MON_FOH);
  ExpectQuiet();
}

}  // namespace

namespace {

// A requested session path is taken only inside the session folder.
TEST_F(NetHostTest, RequestedSessionPathsStayInsideTheSessionFolder) {
  const auto sessions = dir_ / "Sessions";
  std::filesystem::create_directories(sessions);
  std::snprintf(gPrefs.sessionFolder, sizeof gPrefs.sessionFolder, "%s", sessions.c_str());
  const std::string outside = (dir_ / "outside.mxs").string();
  const int peer = StartPeer(Admit("stage-left") + "ints 30700\nexpect 40700\n" +
                             "text 30102 0 -- ../outside.mxs\ntext 30102 0 -- " + outside + "\n" +
                             "text 30102 0 -- show.mxs\ndrain 500\n");
  ASSERT_TRUE(PeerDone(peer)) << ReportOf(peer);
  EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(sessions / "show.mxs"); }));
  EXPECT_FALSE(std::filesystem::exists(outside));
  ExpectQuiet();
}

}  // namespace

namespace {

// A remote's scene requests change the host's table by name, with the sent row as a hint, and
// go on to the other remotes; requests whose row or name breaks the rules change nothing.
TEST_F(NetHostTest, SceneRequestsOfARemoteChangeTheTableAndReachTheOthers) {
  FreeSceneTable();
  ASSERT_EQ(AllocSceneTable(), 0);
  ClearSceneTable();
  for (const char* name : {"Intro", "Verse"}) {
    SceneInsertRequest r{static_cast<int32_t>(gSceneCount), 1, {}};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    ASSERT_EQ(InsertSceneRecord(r), 0);
  }
  auto names = [] {
    std::vector<std::string> n;
    for (uint32_t i = 0; i < gSceneCount; ++i) n.emplace_back(gSceneTable[i].name);
    return n;
  };
  // "Chorus" as the 128 name bytes of an insert request: two words of text, 30 of zeros.
  std::string chorus = " 0x726f6843 0x7375";
  for (int i = 0; i < 30; ++i) chorus += " 0";
  const std::string listen = Admit("stage-left") + "ints 30700\nexpect 40700\nints 30302\n";
  const int watcher =
      StartPeer(listen + "expect 40122\nexpect 40132\nexpect 40128\nexpect 40124\ndrain 300\n");
  ASSERT_TRUE(ReportHas(watcher, "got 40700")) << ReportOf(watcher);
  ASSERT_TRUE(PumpUntil([] { return gRemoteSlots[1].updatesEnabled == 1; }));
  std::string bad = " 0x7261";
  for (int i = 0; i < 31; ++i) bad += " 0";
  const int asker = StartPeer(Admit("monitor-desk") + "ints 30700\nexpect 40700\n" +
                              "ints 30122 9 1" + bad + "\n" +        // past the end row
                              "ints 30122 1 1" + chorus + "\n" +     // Intro, Chorus, Verse
                              "text 30130 1 -- a/b\n" +              // illegal
                              "text 30130 0 -- opening\n" +          // opening, Chorus, Verse
                              "text 30128 0 0 -- opening\n" +        // Chorus, opening, Verse
                              "text 30124 0 -- opening\n" +          // found past its hint
                              "drain 500\n");
  ASSERT_TRUE(PeerDone(asker)) << ReportOf(asker);
  EXPECT_TRUE(PumpUntil([&] { return names() == std::vector<std::string>{"Chorus", "Verse"}; }))
      << names().size();
  ASSERT_TRUE(PeerDone(watcher)) << ReportOf(watcher);
  const std::string seen = ReportOf(watcher);
  for (const char* type : {"got 40122", "got 40132", "got 40128", "got 40124"})
    EXPECT_NE(seen.find(type), std::string::npos) << type << "\n" << seen;
  EXPECT_EQ(ReportOf(asker).find("frame 40122"), std::string::npos) << "the insert came back to its sender";
  EXPECT_TRUE(gNetBoxes.empty());
  ExpectQuiet();
}

}  // namespace
