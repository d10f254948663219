// The started console with a test plug-in in its list: the plug-in is initialised with the
// documented record, started and stopped with the engine and closed at shut-down; its requests
// reach the console's request window from any thread; the autosave's state reads run on the UI
// thread; a new screen size reloads it.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app_fixture.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "views/views.h"
#include "prefs/prefs.h"
#include "win32_audio_testing.h"

namespace {

// Runs the whole console against a real plug-in module and judges it from outside. The fixture
// lays out a program folder with the module and its list file, sets the log path and the hooks,
// and only then calls StartUp, so that the first load is already seen. The tests then act through
// the console's functions and the shared host record, and compare the plug-in's own log or its
// exported counters. Two of them run a second thread, which needs the UI thread to keep pumping
// messages until it has finished.
StartupSystemFacts sFacts;
// A plain function pointer cannot capture the fixture, so the folder's program path comes in
// through sFacts, which SetUp fills before StartUp.
void InjectFacts(StartupSystemFacts* facts) {
  facts->screenWidth = 1920;
  facts->bitsPerPixel = 32;
  facts->physicalMemory = 8ull << 30;
  std::strcpy(facts->programFile, sFacts.programFile);
}

// SetUp insists on exactly one choice, so module 0 is the test plug-in.
template <typename T>
T Export(const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(gFxChoiceModules[0], name)));
}

class ConsoleFxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.Dir() / "Native_PlugIns");
    std::filesystem::copy_file(std::string(KUV_TEST_FX_DIR) + "/test_fx_gain.so", folder_.Dir() / "Native_PlugIns" / "gain.so");
    std::ofstream(folder_.Dir() / "Native_PlugIns" / "KUV_Fx_Native.ini", std::ios::binary) << "Native_PlugIns/gain.so\r\n";
    log_ = (folder_.Dir() / "calls.log").string();
    // This has to come before StartUp: the log's first expected line is the plug-in's INIT.
    setenv("KUV_TEST_FX_LOG", log_.c_str(), 1);
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    gStartupFactsHook = InjectFacts;
    gBoxCalls.clear();
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_EQ(gFxChoiceCount, 1);
  }
  void TearDown() override {
    // gtest calls TearDown even after a fatal failure in SetUp, and one test shuts down by itself,
    // so a console may no longer be there to close.
    if (gMainWindow != nullptr) ShutDown();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
    unsetenv("KUV_TEST_FX_LOG");
  }
  std::string Log() const {
    std::stringstream text;
    text << std::ifstream(log_).rdbuf();
    return text.str();
  }
  // Pumps the UI thread's messages, as a modal loop does, until done or 5 s passed.
  static bool PumpUntil(const std::atomic<bool>& done) {
    for (int i = 0; i < 5000 && !done; ++i) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      Sleep(1);
    }
    // Reads the flag once more, so work that ended during the last sleep still counts.
    return done;
  }
  ProgramFolder folder_{"fxhost"};
  std::string log_;
};

TEST_F(ConsoleFxTest, ThePlugInIsInitialisedStartedStoppedAndClosedWithTheConsole) {
  const HostRecord& h = *gHostRecord;
  EXPECT_EQ(h.requestWindow, FxWord(gHelperWindow));
  EXPECT_EQ(h.uiFont, FxWord(gUiFont));
  EXPECT_EQ(h.screenWidth, gScreenWidth);
  EXPECT_EQ(h.interfaceVersion, 10);
  EXPECT_STREQ(gFxChoiceNames[0], "Test Gain");
  ASSERT_EQ(AppendPreFx(0, 2, 0), 0);
  VirtualAudioSetStepped(TRUE);
  gPrefs.inDeviceIds[0] = 0;
  gPrefs.outDeviceIds[0] = 0;
  ASSERT_EQ(SyncDeviceBuffers(), 0);
  StartEngine();
  ASSERT_EQ(gEngineRunState, ENG_RUNNING);
  EXPECT_EQ(h.runMode, 1);
  HandleEngineStop();
  EXPECT_EQ(h.runMode, 0);
  // Shuts down inside the test, because the CLOSE line must be in the log before it is compared.
  ShutDown();
  EXPECT_EQ(Log(), "INIT choice 0 version 10\nCREATE 0 channel 2\nSTART 0 run 1\nSTOP 0\nCLOSE\n");
}

TEST_F(ConsoleFxTest, ARequestFromAnotherThreadIsServedOnTheUiThreadInsideAModalLoop) {
  const DWORD ui = GetCurrentThreadId();
  // Static, because the hook is a plain function pointer and its lambda can capture no locals.
  static std::atomic<DWORD> boxThread{0};
  gShowMessageBoxHook = [](const char*, const char*, uint32_t, int) {
    boxThread = GetCurrentThreadId();
    return 7;
  };
  auto request = Export<int64_t (*)(int32_t, int64_t)>("TestFxRequest");
  std::atomic<bool> done{false};
  int32_t answer = 0;
  std::thread worker([&] {
    // The arguments go into the shared record before the request, and the answer is read from
    // reqArg3 after it: the hook's 7 comes back that way.
    gHostRecord->reqText = FxWord("Keep Going?");
    gHostRecord->reqCaption = FxWord("NOTICE!");
    gHostRecord->reqArg2 = 4;
    request(FXREQ_MESSAGE_BOX, 0);
    answer = gHostRecord->reqArg3;
    done = true;
  });
  // Pump first, join second: the worker's request is served by this thread, so joining at once
  // would leave both waiting.
  EXPECT_TRUE(PumpUntil(done));
  worker.join();
  EXPECT_EQ(boxThread.load(), ui);
  EXPECT_EQ(answer, 7);
  // From the UI thread itself the request is a direct call.
  gViewRedrawHold = 0;
  request(FXREQ_REDRAW_LOCK, 0);
  EXPECT_EQ(gViewRedrawHold, 1);
  gViewRedrawHold = 0;
}

TEST_F(ConsoleFxTest, StateReadsOffTheUiThreadRunThereWhileTheUiKeepsSendingCommands) {
  const int32_t instance = AppendPostFx(0, 3, 0);
  ASSERT_EQ(instance, 0);
  std::atomic<bool> done{false};
  std::atomic<int> good{0};
  std::thread autosave([&] {
    for (int i = 0; i < 100; ++i) {
      // Cleared in each pass, so an earlier read's content cannot pass for a good one.
      int32_t blob[8] = {};
      if (GetFxState(0, blob, instance, nullptr, sizeof(blob)) == 20 && blob[0] == 0x314E4754) ++good;
    }
    done = true;
  });
  // Commands, direct state reads and message pumping alternate here, so the other thread's reads
  // arrive between UI work of the same plug-in.
  for (int i = 0; !done && i < 5000; ++i) {
    SendFxHotChannel(0, i % 150);
    int32_t blob[8];
    GetFxState(0, blob, instance, nullptr, sizeof(blob));
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    Sleep(1);
  }
  // If the loop above ran out of passes, this still serves the remaining reads; without it the
  // join could hang.
  EXPECT_TRUE(PumpUntil(done));
  autosave.join();
  EXPECT_EQ(good.load(), 100);
  EXPECT_EQ(Export<int32_t (*)()>("TestFxOverlaps")(), 0);
  EXPECT_EQ(Export<int32_t (*)()>("TestFxForeignThreadCommands")(), 0);
}

TEST_F(ConsoleFxTest, ANewScreenSizeReloadsThePlugInWithIt) {
  ASSERT_EQ(AppendPreFx(0, 1, 0), 0);
  gPrefs.resolutionOverride = 1;
  gPrefs.overrideWidth = 1280;
  gPrefs.overrideHeight = 1024;
  ApplyScreenSize();
  ASSERT_EQ(gFxChoiceCount, 1);
  EXPECT_EQ(gHostRecord->screenWidth, 1280);
  EXPECT_EQ(gHostRecord->screenHeight, 1024);
  EXPECT_EQ(gFxPrePatches[0][1].slot[0].choice, -1);  // the reload empties the patches
  // CLOSE comes before the second INIT, and no second CREATE follows because the patch slot is
  // empty by then.
  EXPECT_EQ(Log(), "INIT choice 0 version 10\nCREATE 0 channel 1\nCLOSE\nINIT choice 0 version 10\n");
  // gPrefs is global and outlives the fixture, so the override must not reach the next test.
  gPrefs.resolutionOverride = 0;
}

}  // namespace
