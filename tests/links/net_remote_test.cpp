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
std::atomic<int> sUiMessages{0};
constexpr UINT WM_TEST_PING = WM_USER + 77;

LRESULT CALLBACK RemoteTestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WMU_NET_SOCKET: OnNetworkSocketEvent(wParam, lParam); return 0;
    case WMU_NET_CONNECT:
      if (ConnectToHost(NET_MODE_REMOTE) == 0) CheckMainMenuItem(40269, true);
      return 0;
    case WMU_NET_DROP_ALL: CloseNetworkSocket(-1); return 0;
    case WM_TEST_PING: ++sUiMessages; return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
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
}

}  // namespace
