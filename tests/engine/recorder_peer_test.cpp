// The recorder link end to end with the recorder as a separate process: it asks for the link,
// exports and imports the mixer, plays a tone through the engine and records it back, recalls a
// scene by name, answers the console's queries and is closed by the console. The console side is
// a plain window on this thread that hands "KuvExecuteFunction" to the link, with the engine
// stepped between messages.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine_fixture.h"

namespace {

UINT gExecuteMessage = 0;
std::string gSceneAsked;

LRESULT CALLBACK ConsoleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == gExecuteMessage && gExecuteMessage != 0) return HandleLinkCommand(wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class RecorderPeerTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    gLinkRecordTap = gLinkPlayTap = 1;
    mapping = "KuvLinkPeerTest-" + std::to_string(std::random_device{}());
    gLinkMappingName = mapping.c_str();
    gSceneAsked.clear();
    gLinkFindSceneHook = [](const char* name) -> int32_t {
      gSceneAsked = name;
      return -1;
    };
    gExecuteMessage = RegisterWindowMessage("KuvExecuteFunction");
    WNDCLASS wc = {};
    wc.lpfnWndProc = ConsoleProc;
    wc.lpszClassName = "KuvLinkConsoleTest";
    RegisterClass(&wc);
    console = CreateWindow("KuvLinkConsoleTest", "console", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    report = std::filesystem::temp_directory_path() /
             ("kuv-recorder-report-" + std::to_string(std::random_device{}()) + ".txt");
  }
  void TearDown() override {
    if (pi.hProcess) {
      TerminateProcess(pi.hProcess, 0);
      WaitForSingleObject(pi.hProcess, 5000);
      CloseHandle(pi.hProcess);
    }
    HandleLinkCommand(LINK_CLOSE, 0);
    gLinkMappingName = LINK_MAPPING_NAME;
    if (console) DestroyWindow(console);
    std::error_code ignored;
    std::filesystem::remove(report, ignored);
    gLinkFindSceneHook = nullptr;
    EngineTest::TearDown();
  }
  // Starts the peer program with these arguments.
  static bool Launch(const std::string& arguments, PROCESS_INFORMATION* process) {
    const std::string line = std::string("\"") + KUV_RECORDER_PEER + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    return CreateProcess(nullptr, const_cast<char*>(line.c_str()), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                         process);
  }
  // The console's loop while a peer runs: serve its commands, run one engine block, about one a
  // millisecond; until it ends or the time is up. True when it ended.
  static bool ServeUntilEnded(HANDLE process, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      ConvertDeviceInputs();
      VirtualRunBlock();
      if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
      Sleep(1);
    }
    return false;
  }
  std::string Report() const {
    std::ifstream in(report);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  HWND console = nullptr;
  std::string mapping;  // the link's own name: test processes run side by side
  std::filesystem::path report;
  PROCESS_INFORMATION pi = {};
};

// What a recorder session saw, from both sides.
struct Session {
  std::string report;
  DWORD code = 99;
  int32_t inputs = -1, outputs = -1;
  std::string inputName, missingName = "unset";
};

class RecorderSessionTest : public RecorderPeerTest {
 public:
  // Input 0 plays recorder input 1 and is recorded at the post-trim tap; output 1 carries it.
  void SetUpMixer() {
    Set(0, 0, CP_IN_SOURCE, 0x1001);
    Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
    Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
    Set(0, 2, CP_IN_SOURCE, 1);
    Set(0, 5, CP_IN_SOURCE, 2);
    std::strcpy(gChannelLabels[0][2], "Snare");
    gEngineBits = 24;
    Start();
  }

  // Runs the recorder program through its session; once it has asked for its scene, the console
  // queries it and closes the link.
  Session Run() {
    Session out;
    if (!Launch("link " + std::to_string((uintptr_t)console) + " \"" + report.string() + "\" " + mapping, &pi)) {
      ADD_FAILURE() << "the recorder did not start";
      return out;
    }
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < deadline) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      ConvertDeviceInputs();
      VirtualRunBlock();
      if (!closed && !gSceneAsked.empty() && gLinkActive) {
        if (SendLinkCommand(LINK_QUERY_INPUT_CHANNELS, 0) == 0) out.inputs = gLinkHeader.load()->result0;
        if (SendLinkCommand(LINK_QUERY_OUTPUT_CHANNELS, 0) == 0) out.outputs = gLinkHeader.load()->result0;
        if (SendLinkCommand(LINK_QUERY_INPUT_NAME, 2) == 0) out.inputName = gLinkHeader.load()->text;
        if (SendLinkCommand(LINK_QUERY_INPUT_NAME, 8) == 0) out.missingName = gLinkHeader.load()->text;
        CloseRecorderLink();
        closed = true;
      }
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;
      Sleep(1);
    }
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 1000), (DWORD)WAIT_OBJECT_0) << Report();
    GetExitCodeProcess(pi.hProcess, &out.code);
    out.report = Report();
    return out;
  }

  std::string Expected() const {
    const std::string frames = std::to_string(gFramesPerBlock);
    const std::string tone = std::to_string(16 * gFramesPerBlock);
    return "create 0\n"
           "active 1\n"
           "version 10\n"
           "export 0 102000 120 6 24 156 24\n"
           "pairs 0:4097 2:1 5:2\n"
           "label2 Snare\n"
           "import 0\n"
           "frames " + frames + "\n"
           "tone " + tone + " of " + tone + " frames\n"
           "scene 0\n"
           "queries 4\n"
           "closed 1\n";
  }
};

TEST_F(RecorderSessionTest, ARecorderProcessLinksExchangesTheMixerAndAToneAndIsClosedByTheConsole) {
  SetUpMixer();
  const Session session = Run();
  EXPECT_EQ(session.report, Expected());
  EXPECT_EQ(session.code, 0u);

  // What the recorder sent reached the console.
  EXPECT_EQ(gChannelParams[0][3][CP_IN_SOURCE], 0x1004);
  EXPECT_STREQ(gChannelLabels[0][3], "From Rec");
  EXPECT_STREQ(gChannelLabels[12][3], "From Rec");
  for (int m : {0, 24}) {
    EXPECT_EQ(gStripOrder[m][0], 3);
    EXPECT_EQ(gStripOrder[m][3], 0);
  }
  EXPECT_EQ(gSceneAsked, "Act Two");
  EXPECT_STREQ(LINK_MAPPING_NAME, "KuvSharedMemMapName");  // the name a real recorder opens
  // And what the recorder answered reached the console, until the console closed the link.
  EXPECT_EQ(session.inputs, 8);
  EXPECT_EQ(session.outputs, 4);
  EXPECT_EQ(session.inputName, "Rec In 3");
  EXPECT_EQ(session.missingName, "");
  EXPECT_EQ(gLinkActive.load(), 0);
  EXPECT_EQ(gLinkHeader.load(), nullptr);
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);
}

// Another process of the user misbehaves first (or meanwhile): it cuts the link's memory short
// under the recording and playing engine, holds silent connections open, or floods the console
// with requests under names it never registered. The console neither faults nor stalls nor
// fills its table of message names, and the real recorder's session then runs as usual.
TEST_F(RecorderSessionTest, HostilePeersLeaveTheConsoleServingTheRealRecorder) {
  SetUpMixer();
  const std::string hwnd = std::to_string((uintptr_t)console);
  struct Case {
    const char* what;
    std::string arguments;
    bool during;  // runs beside the real session rather than before it
  } cases[] = {
      {"shrink", "shrink " + hwnd + " " + std::to_string(getpid()) + " \"" + report.string() + "\" " + mapping, false},
      {"idle", "idle " + hwnd + " 8 3000", true},
      {"flood", "flood " + hwnd + " 2000", false},
  };
  const int names = KuvRegisteredMessageCount();
  for (const Case& c : cases) {
    PROCESS_INFORMATION hostile = {};
    ASSERT_TRUE(Launch(c.arguments, &hostile)) << c.what;
    if (c.during) {
      Sleep(300);  // its connections are open
    } else {
      EXPECT_TRUE(ServeUntilEnded(hostile.hProcess, 60000)) << c.what;
      DWORD code = 99;
      GetExitCodeProcess(hostile.hProcess, &code);
      EXPECT_EQ(code, 0u) << c.what;
    }
    if (std::string(c.what) == "shrink") {
      EXPECT_EQ(Report(), "shrunk 0\nclose 0\n") << c.what;
      EXPECT_EQ(gLinkActive.load(), 0);
    }
    gSceneAsked.clear();
    Set(0, 3, CP_IN_SOURCE, 0);  // as before the last session's import
    const Session session = Run();
    EXPECT_EQ(session.report, Expected()) << c.what;
    EXPECT_EQ(session.code, 0u) << c.what;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    pi = {};
    TerminateProcess(hostile.hProcess, 0);
    WaitForSingleObject(hostile.hProcess, 5000);
    CloseHandle(hostile.hProcess);
    CloseHandle(hostile.hThread);
  }
  // The flood's names took no room in the console's table.
  EXPECT_EQ(KuvRegisteredMessageCount(), names);
}

}  // namespace

namespace {

// The same console on its real engine threads, clocked by the virtual devices, with small blocks.
class RecorderStressTest : public RecorderPeerTest {
 public:
  void SetUp() override {
    RecorderPeerTest::SetUp();
    VirtualAudioSetStepped(FALSE);
    ASSERT_EQ(CreateThreadsAndLocks(), 0);
    StartEngineThreadsFirstPass();
    for (int i = 0; i < 1000 && gStopReported != 1; ++i) Sleep(1);
    gStopReported = 0;
    gPostMainWindowHook = nullptr;
  }
  void TearDown() override {
    if (gEngineRunState == ENG_RUNNING) {
      RequestEngineStop(ENGSTOP_REQUESTED);
      for (int i = 0; i < 2000 && gStopReported == 0; ++i) Sleep(1);
      HandleEngineStop();
    }
    StopThreadsAndLocks();
    VirtualAudioSetStepped(TRUE);
    RecorderPeerTest::TearDown();
  }
};

}  // namespace

// A recorder that quits and restarts mid-recording, hundreds of times, while the engine plays
// every FOH input from the link and records each one: the console never loses its mapping under
// a copy, and keeps answering.
TEST_F(RecorderStressTest, ClosingAndRecreatingTheLinkWhileTheEngineRecordsAndPlaysIsSafe) {
  for (int ch = 0; ch < FIRST_RETURN; ++ch) {
    Set(0, ch, CP_IN_SOURCE, ch < 60 ? 0x1001 + ch % 36 : 0x2001 + ch % 12);
    Set(0, ch, CP_IN_ASSIGN_OUT1, 1);
  }
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  Set(0, FIRST_OUTPUT + 1, CP_OUT_DEST, 61);  // record bus 1 as well
  gPrefs.outBufferSize = gPrefs.inBufferSize = 32;
  gEngineBits = 24;
  Start();

  const std::string line = std::string("\"") + KUV_RECORDER_PEER + "\" churn " + std::to_string((uintptr_t)console) +
                           " 3000 \"" + report.string() + "\" " + mapping;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  ASSERT_TRUE(CreateProcess(nullptr, const_cast<char*>(line.c_str()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline && WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    Sleep(0);
  }
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 1000), (DWORD)WAIT_OBJECT_0) << Report();
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u) << Report();
  const std::string r = Report();
  ASSERT_EQ(r.rfind("cycles ", 0), 0u) << r;
  EXPECT_GT(std::stoi(r.substr(7)), 20) << r;
  EXPECT_EQ(gLinkActive.load(), 0);
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);
  EXPECT_GT(gSampleTime, 44100u);  // the engine ran through it all
}
