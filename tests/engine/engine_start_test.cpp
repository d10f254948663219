// Engine start and stop completion: the block size both directions run at, and restarts.
#include "engine_fixture.h"
#include "views/views.h"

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

namespace {
// The format and the block sizes of a run are those of its start: the menus are greyed while
// the engine runs, but a network or plug-in write must not change the device format under it.
TEST_F(EngineTest, TheFormatInForceIsTakenAtTheStartAndKeptForTheRun) {
  RouteInput();
  SetSampleRate(44100);
  SetBitDepth(16);
  SetDither(0);
  Start();
  const uint32_t deviceBytes = gDeviceBytesPerBlock;
  SetSampleRate(96000);
  SetBitDepth(24);
  SetDither(1);
  EXPECT_EQ(gEngineRate, 44100u);
  EXPECT_EQ(gEngineBits, 16);
  EXPECT_EQ(gEngineDither, 0);
  EXPECT_EQ(gDeviceBytesPerBlock, deviceBytes);
  RequestEngineStop(ENGSTOP_REQUESTED);
  // The next start takes the settings in force, and corrects a stored depth the engine lacks.
  StartEngine();
  EXPECT_EQ(gEngineRate, 96000u);
  EXPECT_EQ(gEngineBits, 24);
  EXPECT_EQ(gEngineDither, 1);
  EXPECT_EQ(gDeviceBytesPerBlock, deviceBytes * 2);
  RequestEngineStop(ENGSTOP_REQUESTED);
  gPrefs.bitResolution = 12;
  StartEngine();
  EXPECT_EQ(gEngineBits, 16);
  RequestEngineStop(ENGSTOP_REQUESTED);
  SetSampleRate(44100);
  SetBitDepth(16);
  SetDither(0);
}

TEST_F(EngineTest, AStartForgetsTheRedrawsTheViewsHadQueued) {
  RouteInput();
  gFullView.pendingRedraws = 3;
  gZoomView.pendingRedraws = 1;
  gWideView.pendingRedraws = 2;
  Start();
  EXPECT_EQ(gFullView.pendingRedraws, 0);
  EXPECT_EQ(gZoomView.pendingRedraws, 0);
  EXPECT_EQ(gWideView.pendingRedraws, 0);
  RequestEngineStop(ENGSTOP_REQUESTED);
}
}  // namespace
