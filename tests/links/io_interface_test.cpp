// The I/O interface client against the unit peer on loopback: the dump, one frame per change,
// discarded input, the full-queue drop, the connect time-out and the settings prompts.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_sockets.h"

namespace {
// Collects the notices the client shows, in order, so the tests can tell a connection made, failed
// or removed.
std::vector<std::string> gIoihNotices;
int gOtherMessages = 0;
constexpr UINT WMU_TEST_PING = WM_USER + 77;
std::string gPromptAnswer;

// Stands in for the main window's procedure. The client learns of socket events and queued drops
// through these messages, so nothing it waits for happens unless they are dispatched to this
// window.
LRESULT CALLBACK IoihTestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WMU_IOIH_SOCKET: OnIoInterfaceSocketEvent(wParam, lParam); return 0;
    case WMU_IOIH_DROP: OnIoInterfaceDrop(static_cast<uint32_t>(wParam)); return 0;
    case WMU_TEST_PING: ++gOtherMessages; return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Runs the client against a separate peer process that writes what it receives to a report file.
// The test thread is also the window's thread, so every wait has to pump messages.
class IoInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    InitConsoleModel();
    SetDefaultPreferences();
    gNetworkMode = NET_MODE_OFF;
    gIoihConnected = 0;
    gIoInterfaceControlActive = 0;
    // Restored for each test because the time-out test shortens it.
    gIoihConnectTimeoutMs = IOIH_CONNECT_TIMEOUT_MS;
    WSADATA d;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
    // The process number keeps test processes running at the same time out of each other's port
    // and report files.
    dir_ = std::filesystem::temp_directory_path() / ("kuv_ioih_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    gIoihNotices.clear();
    gOtherMessages = 0;
    gShowNoticeHook = [](const NoticeCall& c) { gIoihNotices.push_back(c.text ? c.text : ""); };
    gModelPromptHook = [](const char*, char* text, int maxLength) {
      // The limit counts letters without the terminator, so the buffer size passed on is one
      // larger.
      std::snprintf(text, static_cast<size_t>(maxLength) + 1, "%s", gPromptAnswer.c_str());
      return static_cast<int>(PR_ACCEPTED);
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = IoihTestProc;
    wc.lpszClassName = "KUV_IOIH_TEST_MAIN";
    RegisterClass(&wc);
    gMainWindow = CreateWindowEx(0, "KUV_IOIH_TEST_MAIN", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(gMainWindow, nullptr);
    gMainMenu = CreateMenu();
    // The client writes its state, address and port into the texts of these three items, where
    // MenuText reads them back.
    for (UINT id : {40423u, 40429u, 40430u}) AppendMenu(gMainMenu, MF_STRING, id, "item");
  }
  void TearDown() override {
    // The control is switched off while the window and the menu still exist, since switching it
    // off updates the menu. The short pump then handles messages still queued before the window
    // goes.
    if (gIoInterfaceControlActive) ToggleIoInterfaceControl();
    for (pid_t p : peers_) kill(p, SIGKILL);
    Pump(20);
    DestroyMenu(gMainMenu);
    gMainMenu = nullptr;
    DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    UnregisterClass("KUV_IOIH_TEST_MAIN", nullptr);
    gShowNoticeHook = nullptr;
    gModelPromptHook = nullptr;
    WSACleanup();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void Pump(int ms) {
    // The condition never holds, so this runs for the full time; it is used where a test must show
    // that something does not happen.
    PumpUntil([] { return false; }, ms);
  }
  // Dispatches messages until the condition holds or the time is up, and returns whether it held.
  // The last look after the deadline catches a change made by the final round of messages.
  bool PumpUntil(const std::function<bool()>& done, int ms = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (done()) return true;
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      Sleep(1);
    }
    return done();
  }

  // Starts the unit peer and points the settings at it.
  void StartUnit(const std::string& mode) {
    const std::string portFile = (dir_ / "port").string();
    report_ = (dir_ / "report").string();
    const std::string pidFile = (dir_ / "pid").string();
    // The shell starts the peer in the background and writes its process number to a file, so the
    // call returns at once and its result says nothing about the peer itself.
    const std::string line = std::string("'") + KUV_IOIH_PEER + "' " + mode + " '" + portFile + "' '" + report_ +
                             "' > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    ASSERT_EQ(std::system(line.c_str()), 0);
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    peers_.push_back(pid);
    // The peer chooses its own port and announces it through this file, so the file's appearance
    // means the port can be read.
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(portFile); })) << "the unit peer did not start";
    unsigned port = 0;
    std::ifstream(portFile) >> port;
    ASSERT_GT(port, 0u);
    gPrefs.ioihPort = static_cast<uint16_t>(port);
    std::snprintf(gPrefs.ioihAddress, sizeof gPrefs.ioihAddress, "127.0.0.1");
  }
  static std::string MenuText(UINT id) {
    char text[128] = "";
    GetMenuString(gMainMenu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
  }
  std::string Report() const {
    // The file is read afresh on each call because the peer keeps adding to it; a file not there
    // yet reads as empty.
    std::ifstream in(report_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool ReportHas(const std::string& text) {
    return PumpUntil([&] { return Report().find(text) != std::string::npos; });
  }
  bool Noticed(const std::string& text) const {
    for (const std::string& n : gIoihNotices)
      if (n == text) return true;
    return false;
  }
  // The toggle returns only when the connect has succeeded or failed, so the state can be checked
  // right after it.
  void Activate() {
    ToggleIoInterfaceControl();
    ASSERT_EQ(gIoihConnected, 1) << "not connected to the unit";
    EXPECT_TRUE(Noticed("TCP/IP IOIH Connection Established"));
  }

  std::filesystem::path dir_;
  std::string report_;
  std::vector<pid_t> peers_;
};

// The dump after connecting, then exactly one frame per FOH preamp change and nothing else.
TEST_F(IoInterface, DumpThenOneFramePerFohPreampChange) {
  for (int32_t& id : gPrefs.inDeviceIds) id = -1;
  gPrefs.inDeviceIds[0] = 3;  // inputs 0 and 1
  gPrefs.inDeviceIds[2] = 5;  // inputs 4 and 5
  auto& foh = gChannelParams[MIXER_FOH];
  // The preamp words are parameters 156 to 160 of a channel, sent as frame types 50000 to 50004 in
  // the same order.
  const int32_t words0[5] = {40, 7, 1, 0, 1};
  for (int p = 0; p < 5; ++p) foh[0][156 + p] = words0[p];
  for (int p = 0; p < 5; ++p) foh[1][156 + p] = 2;
  // The dump of a channel ends at its first -1, so the 2 in words 158 to 160 is not sent: input 1
  // gives one frame, and input 4 none.
  foh[1][157] = -1;             // input 1 stops after its first word
  foh[4][156] = -1;             // input 4 sends no word
  for (int p = 0; p < 5; ++p) foh[5][156 + p] = 10 + p;
  foh[2][156] = 33;             // inputs 2, 3: their pair has no device
  StartUnit("read");
  Activate();

  EXPECT_EQ(MenuText(40423), "Activate I/O Interface TCP/IP Control\t[Connected]");
  // Of the calls up to the toggle, only this one and the pad on input 119, the last input, may
  // produce a frame.
  SetChannelParam(MIXER_FOH, 5, CP_IN_IOIH_48V, 1, 0);
  SetChannelParam(MIXER_FOH, 5, 10, 1, 0);             // not a preamp word
  SetChannelParam(1, 5, CP_IN_IOIH_GAIN, 20, 0);       // a monitor mixer
  SetChannelParam(MIXER_FOH, 120, CP_IN_IOIH_GAIN, 20, 0);  // a return: no unit channel
  SendIoInterfaceMessage(50007, 0, 0);                 // not a unit type
  SendIoInterfaceMessage(IOIH_PARAM_0, -1, 0);
  SendIoInterfaceParam(119, CP_IN_IOIH_PAD, 1);
  ToggleIoInterfaceControl();
  EXPECT_EQ(gIoihConnected, 0);
  EXPECT_TRUE(Noticed("TCP/IP IOIH Connection Removed"));
  EXPECT_EQ(MenuText(40423), "Activate I/O Interface TCP/IP Control");
  // The peer runs on its own, so its closing entry is awaited before the whole report is compared.
  ASSERT_TRUE(ReportHas("closed"));
  EXPECT_EQ(Report(),
            "frame 50005 0\n"
            "frame 50000 8 0 40\nframe 50001 8 0 7\nframe 50002 8 0 1\nframe 50003 8 0 0\nframe 50004 8 0 1\n"
            "frame 50000 8 1 2\n"
            "frame 50000 8 5 10\nframe 50001 8 5 11\nframe 50002 8 5 12\nframe 50003 8 5 13\nframe 50004 8 5 14\n"
            "frame 50006 0\n"
            "frame 50003 8 5 1\n"
            "frame 50004 8 119 1\n"
            "closed\n");
}

// A burst of junk from the unit is read and dropped; the link stays up. An address edit
// disconnects and nothing reconnects.
TEST_F(IoInterface, JunkIsDiscardedAndAnAddressEditDisconnectsForGood) {
  for (int32_t& id : gPrefs.inDeviceIds) id = -1;
  StartUnit("junk");
  Activate();
  ASSERT_TRUE(ReportHas("junk 1048576"));
  // Gives the client time to read junk still on its way before the link is judged.
  Pump(100);
  EXPECT_EQ(gIoihConnected, 1);
  // A frame that arrives after the junk proves that the link still works, not merely that the flag
  // is set.
  SendIoInterfaceParam(3, CP_IN_IOIH_GAIN2, 4);
  ASSERT_TRUE(ReportHas("frame 50001 8 3 4\n"));

  gPromptAnswer = "127.0.0.2";
  PromptIoInterfaceHost();
  EXPECT_STREQ(gPrefs.ioihAddress, "127.0.0.2");
  EXPECT_EQ(MenuText(40429), "I/O Interface Name/IP\t127.0.0.2");
  EXPECT_EQ(gIoihConnected, 0);
  EXPECT_TRUE(Noticed("TCP/IP IOIH Connection Removed"));
  ASSERT_TRUE(ReportHas("closed"));
  // Long enough for an unwanted reconnect to show itself.
  Pump(200);
  EXPECT_EQ(gIoihConnected, 0);
  EXPECT_EQ(gIoInterfaceControlActive, 1) << "still active in the menu";
}

// A unit that never reads: parameter writes never wait on it; once the queue is full the unit
// is dropped with the removal notice. A unit that goes away is dropped the same way.
TEST_F(IoInterface, AUnitThatStopsReadingIsDroppedNotWaitedOn) {
  StartUnit("noread");
  Activate();
  ASSERT_TRUE(ReportHas("accepted 1"));
  bool dropped = false;
  // The bound ends the loop if the queue never fills; normally the drop ends it much earlier.
  for (int i = 0; i < 4000000 && !dropped; ++i) {
    SendIoInterfaceParam(i % 120, CP_IN_IOIH_GAIN, i);
    // The drop arrives as a posted message, so the queue is emptied now and then; doing so on each
    // write would slow the filling.
    if (i % 4096 == 0) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      dropped = gIoihConnected == 0;
    }
  }
  EXPECT_TRUE(PumpUntil([] { return gIoihConnected == 0; })) << "a full queue did not drop the unit";
  EXPECT_TRUE(Noticed("TCP/IP IOIH Connection Removed"));

  gIoihNotices.clear();
  // A dropped unit leaves the control active, so the first toggle only switches it off and the
  // second connects. The system completes the connection although the peer accepts no more.
  ToggleIoInterfaceControl();  // off
  ToggleIoInterfaceControl();  // on again: a fresh connection is accepted by nobody
  kill(peers_.back(), SIGKILL);
  EXPECT_TRUE(PumpUntil([] { return gIoihConnected == 0; })) << "the unit's end was not noticed";
}

// A drop posted for a connection that is already gone, and handled while the next connect
// waits, leaves the new connection up.
TEST_F(IoInterface, ADropPostedForAnOldConnectionLeavesTheNextOneUp) {
  StartUnit("noread");
  Activate();
  ASSERT_TRUE(ReportHas("accepted 1"));
  MSG m;
  bool posted = false;
  for (int i = 0; i < 4000000 && !posted; ++i) {
    SendIoInterfaceParam(i % 120, CP_IN_IOIH_GAIN, i);
    // Looks at the queue without removing or dispatching anything, unlike the test before, so the
    // drop is still waiting when the next connection is made.
    if (i % 4096 == 0) posted = PeekMessage(&m, gMainWindow, WMU_IOIH_DROP, WMU_IOIH_DROP, PM_NOREMOVE) != 0;
  }
  ASSERT_TRUE(posted) << "a full queue posted no drop";
  StartUnit("read");
  ToggleIoInterfaceControl();  // off, with the drop still queued
  ToggleIoInterfaceControl();  // on: the connect's wait handles the old drop
  ASSERT_EQ(gIoihConnected, 1);
  // An old drop handled late would close the new connection within this time.
  Pump(200);
  EXPECT_EQ(gIoihConnected, 1) << "the old connection's drop closed the new one";
}

// The connect must pump the window's messages while it waits, give up after the set time and leave
// the control active in the menu.
TEST_F(IoInterface, AnUnansweredConnectFailsWithinTheTimeOutAndTheUiRuns) {
  StartUnit("blackhole");
  gIoihConnectTimeoutMs = 1500;
  // Posted before the connect and not pumped by the test itself, so only the connect's own wait
  // can deliver it.
  PostMessage(gMainWindow, WMU_TEST_PING, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  ToggleIoInterfaceControl();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(gIoihConnected, 0);
  EXPECT_EQ(gIoInterfaceControlActive, 1);
  EXPECT_TRUE(Noticed("TCP/IP IOIH Connection Failed"));
  // Far above the 1.5 seconds set, so that a slow machine does not fail the test.
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(MenuText(40423), "Activate I/O Interface TCP/IP Control\t[Not Connected]");
  EXPECT_EQ(gOtherMessages, 1) << "the window's messages waited for the connect";
}

// Ports from 1 to 65535 are accepted. The answer has to be checked before it is narrowed to 16
// bits: 99999 would otherwise become 34463 and look valid.
TEST_F(IoInterface, PortPromptKeepsTheOldPortForRefusedAnswers) {
  struct Case {
    const char* answer;
    uint16_t port;
  } cases[] = {{"0", 27659}, {"65536", 27659}, {"99999", 27659}, {"", 27659}, {"1", 1}, {"65535", 65535}};
  for (const Case& c : cases) {
    gPrefs.ioihPort = 27659;
    gPromptAnswer = c.answer;
    PromptIoInterfacePort();
    EXPECT_EQ(gPrefs.ioihPort, c.port) << "answer '" << c.answer << "'";
    // The menu shows the port in force after a refused answer too, not the text that was typed.
    EXPECT_EQ(MenuText(40430), "I/O Interface Port\t" + std::to_string(c.port));
  }
}
}  // namespace
