// The console as a network host inside the test process, with remotes played by the scripted peer
// program over real loopback connections. Messages of the main window are pumped while waiting.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "free_port.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_sockets.h"

// A 32-bit value as the peer reports it: its four bytes in wire order, in hex.
inline std::string Hex32(int32_t v) {
  // Eight digits and the NUL fit. For example 280 (0x118) gives "18010000". Tests use this both to
  // build raw frames and to search reports, so the byte order must match the wire.
  char b[12];
  const uint32_t u = static_cast<uint32_t>(v);
  std::snprintf(b, sizeof b, "%02X%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF, u >> 24);
  return b;
}

// Globals rather than fixture members, because the hooks that fill them are lambdas without
// captures. SetUp empties both lists before each test.
inline std::vector<std::string> gNetNotices;
inline std::vector<std::string> gNetBoxes;

// Passes the network messages on to the link code. It runs only when a test dispatches messages,
// so the host makes no progress on them while a test neither pumps nor waits through PumpUntil.
inline LRESULT CALLBACK NetTestMainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WMU_NET_ACCEPT: OnAcceptRemote(lParam); return 0;
    case WMU_NET_SOCKET: OnNetworkSocketEvent(wParam, lParam); return 0;
    case WMU_NET_RELISTEN:
      if (StartHostListening(NET_MODE_HOST) == 0) CheckMainMenuItem(40211, true);
      return 0;
    case WMU_NET_CONNECT:
      if (ConnectToHost(NET_MODE_REMOTE) == 0) CheckMainMenuItem(40269, true);
      return 0;
    case WMU_NET_DROP_ALL: CloseNetworkSocket(-1); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Gives each test a fresh console with its own folder, port and rights list. Peers are separate
// processes, so a test starts them, pumps until a condition or a report line appears, and then
// checks the host's state.
class NetHostTest : public ::testing::Test {
 protected:
  // Whether the test process starts as a listening host (else standalone).
  virtual bool StartsAsHost() const { return true; }
  // The order matters: sockets, folder, rights, hooks, window and port are all in place before
  // ToggleHostMode, since listening writes the key file and its events are handled by the window.
  void SetUp() override {
    CreateCriticalSections();
    InitConsoleModel();
    SetDefaultPreferences();
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gSoloMode = SOLO_IN_PLACE;
    gSoloFollow = 0;
    gCurrentMixer = MIXER_FOH;
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
    // The process id keeps test processes that run side by side apart. Tests of one process share
    // the path, so it is emptied first.
    dir_ = std::filesystem::temp_directory_path() / ("kuv_net_host_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Configuration");
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", dir_.c_str());
    DefaultUserRightsList(gUserRightsList);
    // Entry 0 is the host's own. Scripts join as "monitor-desk" and "stage-left", which match
    // these entries because case is ignored; unlisted names get no rights.
    std::snprintf(gUserRightsList.names[1], USER_RIGHTS_NAME_BYTES, "Monitor-Desk");
    gUserRightsList.rights[1] = UR_MON;
    std::snprintf(gUserRightsList.names[2], USER_RIGHTS_NAME_BYTES, "Stage-Left");
    gUserRightsList.rights[2] = UR_FOH;
    gNetNotices.clear();
    gNetBoxes.clear();
    // A null text is stored as an empty string, since a std::string cannot be built from a null
    // pointer.
    gShowNoticeHook = [](const NoticeCall& c) { gNetNotices.push_back(c.text ? c.text : ""); };
    // Answers OK at once, so a message box never blocks a test.
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gNetBoxes.push_back(text ? text : "");
      return MBR_OK;
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = NetTestMainProc;
    wc.lpszClassName = "KUV_NET_TEST_MAIN";
    RegisterClass(&wc);
    gMainWindow = CreateWindowEx(0, "KUV_NET_TEST_MAIN", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(gMainWindow, nullptr);
    // Must be set before hosting starts; StartPeer passes the same port to each peer.
    gPrefs.tcpPort = FreeLoopbackPort();
    // A standalone test still has its window, hooks and port ready, so it can start a mode by
    // itself.
    if (!StartsAsHost()) return;
    ToggleHostMode(NET_MODE_HOST);
    ASSERT_EQ(gNetworkMode, NET_MODE_HOST) << "the host did not start listening";
  }
  // Peers go first, then the sockets, then a short pump handles the messages still queued. Only
  // after that are the counters checked and the window destroyed.
  void TearDown() override {
    for (pid_t p : peers_) kill(p, SIGKILL);
    CloseNetworkSocket(-1);
    Pump(50);
    ExpectQuiet();
    DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("KUV_NET_TEST_MAIN", nullptr);
    gShowNoticeHook = nullptr;
    gShowMessageBoxHook = nullptr;
    WSACleanup();
    // With an error code the removal reports failure instead of throwing, so cleanup cannot fail a
    // test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Nothing of a request is left running and the counters match the table.
  void ExpectQuiet() {
    EXPECT_EQ(gExecutingRequest, 0);
    EXPECT_EQ(gRequesterSocket, 0);
    EXPECT_EQ(gEchoExcludeSocket, 0);
    EXPECT_EQ(gBatchHold, 0);
    EXPECT_EQ(gBatchPending, 0);
    // Counts the slot table afresh to compare with the running counters. Slot 0 holds the
    // listening socket and is counted, so a host without remotes has one connection.
    const NetInvariants v = CountNetSlots();
    EXPECT_EQ(v.identified, gIdentifiedRemotes);
    if (gNetworkMode == NET_MODE_HOST) {
      EXPECT_EQ(v.connections, gConnectionCount);
      EXPECT_NE(gRemoteSlots[0].socket, 0u) << "the host stopped listening";
    }
  }

  // Dispatches whatever is queued about once a millisecond. With 0 the deadline may have passed at
  // the first test, and then nothing is dispatched.
  void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      Sleep(1);
    }
  }
  // Pumps until the condition holds (true) or 15 s passed (false).
  bool PumpUntil(const std::function<bool()>& done, int ms = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      // Tested before pumping, so a condition that already holds returns without dispatching
      // anything.
      if (done()) return true;
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      Sleep(1);
    }
    // One last test catches a condition that came true during the final round.
    return done();
  }

  std::string KeyFile() const { return (dir_ / "Configuration" / kNetworkKeyFile).string(); }

  // Starts a peer on a script; its report goes to REPORT-n.
  int StartPeer(const std::string& script, const std::string& key = "") {
    // The index in peers_ doubles as the peer's number, names its files and is what ReportOf and
    // PeerDone take.
    const int n = static_cast<int>(peers_.size());
    const std::string scriptFile = (dir_ / ("script-" + std::to_string(n))).string();
    const std::string report = (dir_ / ("report-" + std::to_string(n))).string();
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before the peer starts.
    std::ofstream(scriptFile) << script;
    std::ofstream(report).close();
    const std::string pidFile = (dir_ / "pid").string();
    // The peer runs in the background with its output discarded, so system returns at once. The
    // shell writes the peer's process id to the pid file, which is read straight away because the
    // next start overwrites it.
    const std::string line = std::string("'") + KUV_REMOTE_PEER + "' " + std::to_string(gPrefs.tcpPort) + " '" +
                             (key.empty() ? KeyFile() : key) + "' '" + scriptFile + "' '" + report + "' > /dev/null 2>&1 & echo $! > '" +
                             pidFile + "'";
    EXPECT_EQ(std::system(line.c_str()), 0);
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    peers_.push_back(pid);
    return n;
  }
  // Reads the file anew each time and may catch a report that is still growing, so wait with
  // ReportHas or PeerDone before checking that something is absent.
  std::string ReportOf(int peer) const {
    std::ifstream in(dir_ / ("report-" + std::to_string(peer)));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool ReportHas(int peer, const std::string& text, int ms = 15000) {
    return PumpUntil([&] { return ReportOf(peer).find(text) != std::string::npos; }, ms);
  }
  bool PeerDone(int peer) { return ReportHas(peer, "done"); }

  // The script lines that admit a remote of that name.
  static std::string Admit(const std::string& name) {
    // Only builds text. It ends with a newline, so callers append further script lines directly.
    return "connect\nhello " + name + "\nexpect-hello\nproof\n";
  }

  std::filesystem::path dir_;
  std::vector<pid_t> peers_;
};
