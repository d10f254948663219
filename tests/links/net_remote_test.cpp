// The console as a remote inside the test process: connecting (failures within the time-out,
// the windows live meanwhile), the hello exchange against a host played by a thread of the test,
// and joining the console's own host code running in a process of its own over loopback.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_crypto.h"
#include "win32_sockets.h"

namespace {

std::vector<std::string> sNotices;
std::vector<std::string> sBoxes;
std::vector<int32_t> sSentToHost;
std::vector<int32_t> sConnectResults;
std::atomic<int> sUiMessages{0};
constexpr UINT WM_TEST_PING = WM_USER + 77;

LRESULT CALLBACK RemoteTestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WMU_NET_SOCKET: OnNetworkSocketEvent(wParam, lParam); return 0;
    case WMU_NET_CONNECT:
      sConnectResults.push_back(ConnectToHost(NET_MODE_REMOTE));
      return 0;
    case WMU_NET_DROP_ALL: CloseNetworkSocket(-1); return 0;
    case WM_TEST_PING: ++sUiMessages; return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

int32_t Get32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}
void Put32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A bound loopback socket on a free port; listening when backlog >= 0.
SOCKET LoopbackSocket(int backlog, int32_t* port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at);
  int size = sizeof at;
  getsockname(s, reinterpret_cast<sockaddr*>(&at), &size);
  *port = ntohs(at.sin_port);
  if (backlog >= 0) listen(s, backlog);
  return s;
}

class NetRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    InitConsoleModel();
    SetDefaultPreferences();
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gNetConnectTimeoutMs = NET_CONNECT_TIMEOUT_MS;
    gNetReplyWaitPolls = 5000;
    gSessionModified = 0;
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
    dir_ = std::filesystem::temp_directory_path() / ("kuv_net_remote_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    uint8_t key[NET_KEY_BYTES];
    ASSERT_TRUE(KuvRandomBytes(key, sizeof key));
    for (const char* side : {"remote", "host"}) {
      std::filesystem::create_directories(dir_ / side / "Configuration");
      std::ofstream(dir_ / side / "Configuration" / kNetworkKeyFile, std::ios::binary)
          .write(reinterpret_cast<const char*>(key), sizeof key);
      std::filesystem::permissions(dir_ / side / "Configuration" / kNetworkKeyFile,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", (dir_ / "remote").c_str());
    sNotices.clear();
    sBoxes.clear();
    sSentToHost.clear();
    gShowNoticeHook = [](const NoticeCall& c) { sNotices.push_back(c.text ? c.text : ""); };
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      sBoxes.push_back(text ? text : "");
      return MBR_OK;
    };
    gSendToHostHook = [](int32_t type, const NetMessageArgs&) { sSentToHost.push_back(type); };
    WNDCLASS wc{};
    wc.lpfnWndProc = RemoteTestProc;
    wc.lpszClassName = "KUV_NET_REMOTE_TEST";
    RegisterClass(&wc);
    gMainWindow = CreateWindowEx(0, "KUV_NET_REMOTE_TEST", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(gMainWindow, nullptr);
    std::snprintf(gPrefs.tcpHostName, sizeof gPrefs.tcpHostName, "127.0.0.1");
    // The console's own plug-in list and colours, which a remote session sets aside.
    gFxChoiceCount = 2;
    std::snprintf(gFxChoiceNames[0], FX_NAME_CHARS, "Own Eq");
    std::snprintf(gFxChoiceNames[1], FX_NAME_CHARS, "Own Echo");
    gFxChoiceKind[0] = FX_KIND_NATIVE;
    gFxChoiceKind[1] = FX_KIND_VST;
    for (int i = 0; i < CUSTOM_COLORS; ++i) {
      gCustomColors[i] = RGB(10 + i, 20 + i, 30 + i);
      gCustomColorBrushes[i] = CreateSolidBrush(gCustomColors[i]);
    }
    char name[NET_NAME_BYTES] = "";
    gethostname(name, sizeof name);
    ownName_ = name;
  }

  void TearDown() override {
    for (pid_t p : hosts_) kill(p, SIGKILL);
    CloseNetworkSocket(-1);
    Pump(50);
    EXPECT_EQ(gExecutingRequest, 0);
    EXPECT_EQ(gRemoteSyncing, 0);
    EXPECT_EQ(gJoiningHost, 0);
    EXPECT_EQ(gRemoteSlots[0].socket, 0u);
    gSendToHostHook = nullptr;
    gShowNoticeHook = nullptr;
    gShowMessageBoxHook = nullptr;
    gFxChoiceCount = 0;
    for (HBRUSH& b : gCustomColorBrushes) {
      if (b != nullptr) DeleteObject(b);
      b = nullptr;
    }
    DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("KUV_NET_REMOTE_TEST", nullptr);
    WSACleanup();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void Pump(int ms) {
    PumpUntil([] { return false; }, ms);
  }
  // Pumps the window's messages until the condition holds (true) or ms passed (false).
  bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      Sleep(1);
    }
    return done();
  }

  bool Noticed(const std::string& text) const {
    for (const std::string& n : sNotices)
      if (n == text) return true;
    return false;
  }

  // The console is standalone again with its own plug-in list and colours.
  void ExpectOwnStateBack(const char* what) {
    EXPECT_EQ(gNetworkMode, NET_MODE_OFF) << what;
    EXPECT_EQ(gNetConnected, 0) << what;
    EXPECT_EQ(gRemoteSlots[0].socket, 0u) << what;
    EXPECT_EQ(gFxChoiceCount, 2) << what;
    EXPECT_STREQ(gFxChoiceNames[0], "Own Eq") << what;
    EXPECT_STREQ(gFxChoiceNames[1], "Own Echo") << what;
    EXPECT_EQ(gFxChoiceKind[1], FX_KIND_VST) << what;
    EXPECT_EQ(gFxOwnChoiceCount, 0) << what;
    for (int i = 0; i < CUSTOM_COLORS; ++i) EXPECT_EQ(gCustomColors[i], RGB(10 + i, 20 + i, 30 + i)) << what << i;
    EXPECT_EQ(gRemoteSlot, 0) << what;
    EXPECT_EQ(gExecutingRequest, 0) << what;
    EXPECT_EQ(gRemoteSyncing, 0) << what;
    EXPECT_EQ(gOwnRights, UR_FOH) << what;
  }

  // The console's host code in a process of its own, on a free port; false when it did not listen.
  bool StartHost(int32_t rights) {
    int32_t port = 0;
    closesocket(LoopbackSocket(-1, &port));
    gPrefs.tcpPort = port;
    hostReport_ = (dir_ / "host-report").string();
    std::ofstream(hostReport_).close();
    const std::string pidFile = (dir_ / "host-pid").string();
    const std::string line = std::string("'") + KUV_HOST_CONSOLE + "' '" + (dir_ / "host").string() + "' " +
                             std::to_string(port) + " '" + ownName_ + "' " + std::to_string(rights) + " '" +
                             hostReport_ + "' > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    EXPECT_EQ(std::system(line.c_str()), 0);
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    hosts_.push_back(pid);
    return PumpUntil([&] { return HostReport().find("listening") != std::string::npos; });
  }
  std::string HostReport() const {
    std::ifstream in(hostReport_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  std::string ownName_;
  std::string hostReport_;
  std::vector<pid_t> hosts_;
};

// ---- Connecting ----------------------------------------------------------------------------------
// Each failure gives its message and leaves the console standalone with nothing changed; a host
// that never answers costs the time-out and no more, and the windows are served meanwhile.
TEST_F(NetRemoteTest, FailedConnectsGiveTheirMessageWithinTheTimeOut) {
  // A listener whose queue is full: further connects are never answered.
  int32_t fullPort = 0;
  const SOCKET full = LoopbackSocket(0, &fullPort);
  // Bound but not listening (kept bound, so no connect takes its port as its own).
  int32_t refusedPort = 0;
  const SOCKET refusing = LoopbackSocket(-1, &refusedPort);
  std::vector<SOCKET> fillers;
  for (int i = 0; i < 4; ++i) {
    const SOCKET f = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    WSAAsyncSelect(f, gMainWindow, WM_USER + 99, FD_CONNECT);  // non-blocking: the connect is left pending
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<u_short>(fullPort));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(f, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    fillers.push_back(f);
  }
  Sleep(100);
  struct Case {
    const char* what;
    const char* host;
    int32_t port;
    const char* notice;
  } cases[] = {
      {"nothing listens", "127.0.0.1", refusedPort, "TCP/IP Connection Failed"},
      {"no answer", "127.0.0.1", fullPort, "TCP/IP Connection Failed"},
      {"unknown name", "no-such-host.invalid", refusedPort, "TCP/IP Host Not Found"},
  };
  gNetConnectTimeoutMs = 1000;
  for (const Case& c : cases) {
    sNotices.clear();
    std::snprintf(gPrefs.tcpHostName, sizeof gPrefs.tcpHostName, "%s", c.host);
    gPrefs.tcpPort = c.port;
    gPrefs.networkMode = NET_MODE_REMOTE;
    sUiMessages = 0;
    PostMessage(gMainWindow, WM_TEST_PING, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ConnectToHost(NET_MODE_REMOTE), 1) << c.what;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 8000) << c.what;
    EXPECT_EQ(sNotices, std::vector<std::string>{c.notice}) << c.what;
    EXPECT_EQ(gPrefs.networkMode, NET_MODE_OFF) << c.what;
    EXPECT_TRUE(sSentToHost.empty()) << c.what;
    ExpectOwnStateBack(c.what);
    if (c.port == fullPort) {
      EXPECT_GE(took.count(), 900) << "gave up before the time-out";
      EXPECT_EQ(sUiMessages.load(), 1) << "the windows were not served while connecting";
    }
    Pump(20);
  }
  for (SOCKET f : fillers) {
    WSAAsyncSelect(f, gMainWindow, 0, 0);
    closesocket(f);
  }
  closesocket(full);
  closesocket(refusing);
  // Without the network key nothing is tried: the operator is told where the key belongs.
  std::filesystem::remove(dir_ / "remote" / "Configuration" / kNetworkKeyFile);
  sNotices.clear();
  EXPECT_EQ(ConnectToHost(NET_MODE_REMOTE), 1);
  ASSERT_EQ(sBoxes.size(), 1u);
  EXPECT_NE(sBoxes[0].find("KUV64_NetworkKey.dat"), std::string::npos) << sBoxes[0];
  EXPECT_TRUE(sNotices.empty());
  ExpectOwnStateBack("no key");
}

// ---- The hello exchange against a host played by a thread ---------------------------------------
struct HelloAnswer {
  const char* what;
  int32_t version;  // 0: no answer at all; -1: the connection is closed instead
  bool rightProof;
  const char* notice;
};

// Accepts one connection, answers NM_HELLO_REQ as told, then records every frame type until the
// remote closes.
void PlayHost(SOCKET listener, HelloAnswer answer, std::vector<int32_t>* received, std::atomic<bool>* closed) {
  const SOCKET fd = accept(listener, nullptr, nullptr);
  if (fd == INVALID_SOCKET) {
    *closed = true;
    return;
  }
  std::vector<uint8_t> in;
  bool answered = false;
  for (;;) {
    char buffer[4096];
    const int got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    in.insert(in.end(), buffer, buffer + got);
    while (in.size() >= 8 && in.size() >= 8 + static_cast<size_t>(Get32(in.data() + 4))) {
      const int32_t type = Get32(in.data()), n = Get32(in.data() + 4);
      received->push_back(type);
      if (type == NM_HELLO_REQ && answer.version < 0) break;
      if (type == NM_HELLO_REQ && !answered && answer.version != 0 && n > 4 + 32) {
        answered = true;
        const char* name = reinterpret_cast<const char*>(in.data() + 12);
        const uint8_t* remoteNonce = in.data() + 8 + n - 32;
        uint8_t hostNonce[32], proof[32];
        KuvRandomBytes(hostNonce, sizeof hostNonce);
        ComputeHostProof(remoteNonce, hostNonce, name, proof);
        if (!answer.rightProof) proof[5] ^= 0x40;
        std::vector<uint8_t> f;
        Put32(f, NM_HELLO);
        Put32(f, 8 + 64);
        Put32(f, 1);
        Put32(f, answer.version);
        f.insert(f.end(), hostNonce, hostNonce + 32);
        f.insert(f.end(), proof, proof + 32);
        send(fd, reinterpret_cast<const char*>(f.data()), static_cast<int>(f.size()), 0);
      }
      in.erase(in.begin(), in.begin() + 8 + n);
    }
    if (answer.version < 0 && !received->empty()) break;
  }
  closesocket(fd);
  *closed = true;
}

// A host of another version, one that does not prove the network key, one that never answers
// and one that closes instead: each is dropped after its notice, no proof of this console's key
// goes out, and the console is standalone again with its own lists.
TEST_F(NetRemoteTest, AHostOfAnotherVersionOrKeyIsDroppedAfterItsNotice) {
  const HelloAnswer answers[] = {
      {"other version", 9, true, "Host / Remote Version Mis-Match!"},
      {"wrong key", NET_PROTOCOL_VERSION, false, "TCP/IP Network Key Mis-Match!"},
      {"no answer", 0, true, "Host / Remote Version Mis-Match!"},
      {"closed", -1, true, "TCP/IP Connection Removed"},
  };
  gNetReplyWaitPolls = 700;
  for (const HelloAnswer& a : answers) {
    sNotices.clear();
    sConnectResults.clear();
    sSentToHost.clear();
    int32_t port = 0;
    const SOCKET listener = LoopbackSocket(1, &port);
    gPrefs.tcpPort = port;
    std::vector<int32_t> received;
    std::atomic<bool> closed{false};
    std::thread host(PlayHost, listener, a, &received, &closed);
    ToggleHostMode(NET_MODE_REMOTE);
    EXPECT_TRUE(PumpUntil([&] { return closed.load() && gNetworkMode == NET_MODE_OFF; })) << a.what;
    if (!closed.load()) shutdown(listener, 2);  // a thread still waiting for the remote
    host.join();
    closesocket(listener);
    EXPECT_TRUE(Noticed("TCP/IP Connection Established")) << a.what;
    EXPECT_TRUE(Noticed(a.notice)) << a.what;
    // The drop says nothing over the notice that gives its reason.
    if (a.version >= 0) {
      EXPECT_FALSE(Noticed("TCP/IP Connection Removed")) << a.what;
    }
    // Remote mode is marked on only while the connection lasts past the entry.
    EXPECT_EQ(sConnectResults, std::vector<int32_t>{a.version < 0 ? 1 : 0}) << a.what;
    ASSERT_FALSE(received.empty()) << a.what;
    EXPECT_EQ(received[0], NM_HELLO_REQ) << a.what;
    EXPECT_EQ(received.size(), 1u) << a.what << ": something followed the hello";
    ExpectOwnStateBack(a.what);
  }
}

// ---- Joining the console's own host ---------------------------------------------------------------
// Remote mode from the command: the hello with both proofs, the slot and rights the host gives,
// the requests in their order, the whole session taken and broadcasts resumed, and meanwhile the
// host's plug-in list and colours in place of the console's own. When the host goes, the remote
// leaves its session with its own list and colours back.
TEST_F(NetRemoteTest, JoinsTheConsolesHostAndLeavesWhenItGoes) {
  ASSERT_TRUE(StartHost(UR_MON)) << HostReport();
  ToggleHostMode(NET_MODE_REMOTE);
  const std::vector<int32_t> expected = {NM_HELLO_REQ,        NM_HELLO_PROOF_REQ,  NM_USER_RIGHTS_REQ,
                                         NM_VIEW_MIXER_REQ,   NM_DEVICE_NAMES_REQ, NM_FX_CHOICES_REQ,
                                         NM_DRIVE_SHARES_REQ, NM_ENGINE_FORMAT_REQ, NM_SETTINGS_REQ,
                                         NM_FULL_SESSION_REQ};
  ASSERT_TRUE(PumpUntil([&] { return sSentToHost.size() > expected.size() && gRemoteSyncing == 0; }))
      << HostReport();
  EXPECT_EQ(sSentToHost[expected.size()], NM_RESUME_UPDATES_REQ);
  EXPECT_EQ(gRemoteWaitCursor, 0);
  EXPECT_EQ(gOwnRights, UR_MON);
  EXPECT_EQ(std::vector<int32_t>(sSentToHost.begin(), sSentToHost.begin() + expected.size()), expected);
  EXPECT_EQ(gNetworkMode, NET_MODE_REMOTE);
  EXPECT_EQ(gPrefs.networkMode, NET_MODE_REMOTE);  // saved: the next start joins again
  EXPECT_EQ(gRemoteSlot, 1);
  EXPECT_EQ(gHostProtocolVersion, NET_PROTOCOL_VERSION);
  // The host admitted this console under its name, with the rights of its list.
  const std::string admitted = "slot 1 name " + ownName_ + " rights " + std::to_string(UR_MON) + " updates 1 view 0";
  EXPECT_TRUE(PumpUntil([&] { return HostReport().find(admitted) != std::string::npos; })) << HostReport();
  // The host's plug-in list (none) and colours (never set there) are shown.
  EXPECT_TRUE(PumpUntil([] { return gCustomColors[3] == 0; }));
  EXPECT_EQ(gFxChoiceCount, 0);
  EXPECT_EQ(gFxOwnChoiceCount, 2);
  // Refresh Session: broadcasts paused, the whole session asked for again.
  gOptionPopupHook = [](HMENU menu) -> UINT { return GetMenuItemCount(menu) == 2 ? 1 : 0; };
  sSentToHost.clear();
  ShowRemoteSessionMenu();
  gOptionPopupHook = nullptr;
  ASSERT_TRUE(PumpUntil([] { return sSentToHost.size() >= 3; }));
  EXPECT_EQ(sSentToHost, (std::vector<int32_t>{NM_PAUSE_UPDATES_REQ, NM_FULL_SESSION_REQ, NM_RESUME_UPDATES_REQ}));
  // The host's engine shown running; leaving shows it stopped.
  MirrorEngineStarted();
  EXPECT_EQ(gEngineRunning.load(), 1);

  kill(hosts_.back(), SIGKILL);
  ASSERT_TRUE(PumpUntil([] { return gNetworkMode == NET_MODE_OFF; }));
  EXPECT_TRUE(Noticed("TCP/IP Connection Removed"));
  ExpectOwnStateBack("after the host went");
  EXPECT_EQ(gEngineRunning.load(), 0);
  EXPECT_EQ(gEngineRunState.load(), ENG_STOPPED);
  EXPECT_EQ(gEngineStarted, 0);
}

}  // namespace
