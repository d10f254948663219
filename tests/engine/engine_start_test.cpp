// Engine start and stop completion: the block size both directions run at, and restarts.
#include "engine_fixture.h"

namespace {
void RouteInput() {
  EngineTest::Set(0, 0, CP_IN_SOURCE, 1);
  EngineTest::Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  EngineTest::Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
}
}  // namespace

// One mix pass runs per input block: an input block of another size would let the chains read
// ahead of the device input or fall behind it.
TEST_F(EngineTest, InputsRunAtTheOutputBlockSize) {
  const std::pair<int32_t, int32_t> sizes[] = {{256, 1024}, {1024, 64}, {128, 128}, {100, 5000}};
  RouteInput();
  for (auto [out, in] : sizes) {
    gPrefs.outBufferSize = out;
    gPrefs.inBufferSize = in;
    Start();
    EXPECT_EQ(gInFramesPerBlock, gFramesPerBlock) << out << " " << in;
    EXPECT_EQ(gInBytesPerBlock, gBytesPerBlock);
    EXPECT_EQ(gInDeviceBytesPerBlock, gDeviceBytesPerBlock);
    EXPECT_EQ(gPrefs.inBufferSize, gPrefs.outBufferSize);
    RequestEngineStop(ENGSTOP_REQUESTED);
  }
}

TEST_F(EngineTest, AsioResetShowsItsNoticeAndRunsTheEngineAgain) {
  RouteInput();
  Start();
  gPollThreadActive = 1;
  RequestEngineStop(ENGSTOP_ASIO_RESET);
  RunMixThreadRound();
  HandleEngineStop();
  ASSERT_EQ(Records("notice").size(), 1u);
  EXPECT_EQ(Records("notice")[0].text, "Asio Driver Reset In Progress... ");
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);
  EXPECT_EQ(gEngineStarted, 1);
  EXPECT_EQ(gRestartRequest, 0);
  EXPECT_EQ(gStopReason, ENGSTOP_NONE);
}
