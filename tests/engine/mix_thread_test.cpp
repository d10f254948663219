// The engine on its own mix thread: one pass per set mix event, the stop reported once.
#include <atomic>

#include "engine_fixture.h"

namespace {

std::atomic<int> gStopReports{0};

void CountStopReports(uint32_t message, WPARAM, LPARAM) {
  if (message == WMU_ENGINE_STOP_REPORT) ++gStopReports;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    Sleep(1);
  }
  return done();
}

class MixThreadTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    gStopReports = 0;
    ASSERT_EQ(CreateThreadsAndLocks(), 0);
    gPostMainWindowHook = CountStopReports;
  }
  void TearDown() override {
    StopThreadsAndLocks();
    EXPECT_EQ(gMixThread, nullptr);
    EngineTest::TearDown();
  }
};

}  // namespace

TEST_F(MixThreadTest, WarmUpReportsItsStopOnceWithTheEngineStopped) {
  StartEngineThreadsFirstPass();
  ASSERT_TRUE(WaitFor([] { return gStopReports.load() == 1; }));
  SignalMixEvent();
  SignalMixEvent();
  Sleep(20);
  EXPECT_EQ(gStopReports.load(), 1);  // not repeated until the stop handler clears the flag
  EXPECT_EQ(gStopReason, ENGSTOP_NONE);
  HandleEngineStop();  // engine stopped: only clears the report flag
  EXPECT_EQ(gStopReported, 0);
}

TEST_F(MixThreadTest, EachMixEventRunsOnePassAndAStopRequestIsReportedOnce) {
  StartEngineThreadsFirstPass();
  ASSERT_TRUE(WaitFor([] { return gStopReports.load() == 1; }));
  HandleEngineStop();

  Set(0, 0, CP_IN_SOURCE, 1);
  Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  Start();
  for (uint32_t block = 1; block <= 3; ++block) {
    auto in = Block(0x10000 * block, 0);
    VirtualFeedInputPair(0, in.data());
    SignalMixEvent();
    ASSERT_TRUE(WaitFor([&] { return gSampleTime == block * gFramesPerBlock; })) << block;
  }
  EXPECT_EQ(Output(0)[0], (StereoFrame{0x300, 0}));

  gPollThreadActive = 1;  // devices run: the stop goes through the mix thread
  RequestEngineStop(ENGSTOP_REQUESTED);
  ASSERT_TRUE(WaitFor([] { return gStopReports.load() == 2; }));
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);  // the UI thread completes the stop
  gPollThreadActive = 0;
  HandleEngineStop();
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  EXPECT_EQ(gStopReason, ENGSTOP_NONE);
}
