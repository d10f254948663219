// The effect patch hand-off with test effects placed in the choice table: what the host record
// carries, slot order, skipped slots, the byte-count rule, side chains, solo patches and the
// VST instrument input.
#include "engine_fixture.h"
#include "fxhost/fxhost.h"

using Frames = std::vector<StereoFrame>;

namespace {

constexpr int M = 1, CH = 20;

// What one effect call saw: host record fields, the first frame after processing, and the first
// side-chain frame.
struct Call {
  int32_t instance, bufferBytes, bytesPerSample, blockStart;
  StereoFrame first, sideChain;
};
std::vector<Call> gCalls;
int32_t gChangeBytesOnce = 0;

// Doubles the block, then notes what it saw.
void DoublingEffect(int32_t instance, void* block) {
  auto* f = static_cast<StereoFrame*>(block);
  const HostRecord& h = *gHostRecord;
  // A frame is two 32-bit samples, 8 bytes, so the loop length comes from the published byte
  // count: 128 bytes make 16 frames.
  for (int32_t i = 0; i < h.bufferBytes / 8; ++i) f[i] = {f[i].left * 2, f[i].right * 2};
  // -1 on both sides means the slot has no side-chain buffer, which keeps that case apart from a
  // silent side chain of zeros.
  StereoFrame sc{-1, -1};
  const FxSlot& slot = gFxPrePatches[M][CH].slot[0];
  if (slot.sideChainBuffer) sc = *static_cast<StereoFrame*>(slot.sideChainBuffer);
  gCalls.push_back({instance, h.bufferBytes, h.bytesPerSample, h.blockStartSample, f[0], sc});
  // Runs after the call is noted, so gCalls holds the count the effect was given, not the 4 it
  // leaves behind. The flag clears itself, so one call misbehaves.
  if (gChangeBytesOnce) {
    gChangeBytesOnce = 0;
    gHostRecord->bufferBytes = 4;
  }
}

// Adds one to every sample.
void AddingEffect(int32_t instance, void* block) {
  auto* f = static_cast<StereoFrame*>(block);
  for (int32_t i = 0; i < gHostRecord->bufferBytes / 8; ++i) f[i] = {f[i].left + 1, f[i].right + 1};
  gCalls.push_back({instance, gHostRecord->bufferBytes, 0, 0, f[0], {}});
}

class FxHandoffTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    // Must come before any run: both test effects read gHostRecord without a null check.
    ASSERT_EQ(CreateHostRecord(), 0);
    gFxChoiceCount = 2;
    gFxChoiceKind[0] = gFxChoiceKind[1] = FX_KIND_NATIVE;
    gFxChoiceProcessBuffer[0] = DoublingEffect;
    gFxChoiceProcessBuffer[1] = AddingEffect;
    gCalls.clear();
    gSampleTime = 4321;
    gPreFxState[M][CH] = 0;
    FxPatch& p = gFxPrePatches[M][CH];
    p = FxPatch{};
    // Choice, instance, side-chain source, side-chain buffer, prepared. The instances 7 and 8 tell
    // the two slots apart in gCalls.
    p.slot[0] = {0, 7, -1, nullptr, 1};
    p.slot[1] = {1, 8, -1, nullptr, 1};
    p.slot[2].choice = -1;
    p.started = 1;
  }
  void TearDown() override {
    // The patch is global and may still point at a side-chain buffer local to the test that just
    // ended.
    gFxPrePatches[M][CH] = FxPatch{};
    gFxSoloPatches[0] = FxSoloPatch{};
    gFxChoiceCount = 0;
    FreeHostRecord();
    EngineTest::TearDown();
  }
  static void Run(Frames& f) {
    Stage(f);
    RunPreFxPatch(M, CH);
  }
};

}  // namespace

TEST_F(FxHandoffTest, SlotsRunInOrderWithTheBlockFormatPublished) {
  Frames f(16, StereoFrame{10, -10});
  gHostRecord->channelsPerFrame = 1;  // whatever an effect left there, a block is stereo
  Run(f);
  EXPECT_EQ(gHostRecord->channelsPerFrame, 2);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].instance, 7);
  // 16 frames * 8 bytes = 128.
  EXPECT_EQ(gCalls[0].bufferBytes, 128);
  EXPECT_EQ(gCalls[0].bytesPerSample, 4);
  EXPECT_EQ(gCalls[0].blockStart, 4321);
  // The values prove the order: 10 * 2 + 1 = 21, whereas adding first would give (10 + 1) * 2 =
  // 22.
  EXPECT_EQ(f[15], (StereoFrame{21, -19}));  // doubled, then one added
}

TEST_F(FxHandoffTest, NotStartedBypassedStoppedOrEmptyCallsNothing) {
  // A marker: a run that got as far as publishing the format would write 16 * 8 = 128 over it.
  gHostRecord->bufferBytes = 99;
  Frames f(16, StereoFrame{10, -10});
  gFxPrePatches[M][CH].started = 0;
  Run(f);
  // Each condition is put back before the next is set, so each run has a single reason to do
  // nothing.
  gFxPrePatches[M][CH].started = 1;
  gPreFxState[M][CH] = 1;
  Run(f);
  gPreFxState[M][CH] = 0;
  gStopReason = ENGSTOP_REQUESTED;
  Run(f);
  gStopReason = ENGSTOP_NONE;
  Frames none;
  Run(none);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(gHostRecord->bufferBytes, 99);
  EXPECT_EQ(f[0], (StereoFrame{10, -10}));
}

TEST_F(FxHandoffTest, UnavailableAndUnpreparedSlotsAreSkippedButTheFormatIsWritten) {
  FxPatch& p = gFxPrePatches[M][CH];
  p.slot[0].choice = FX_UNAVAILABLE;
  p.slot[1].prepared = 0;
  gHostRecord->bufferBytes = 99;
  Frames f(4, StereoFrame{10, -10});
  Run(f);
  EXPECT_TRUE(gCalls.empty());
  // 4 frames * 8 bytes: the format is published before the slots are looked at, unlike the early
  // returns of a stopped or bypassed patch.
  EXPECT_EQ(gHostRecord->bufferBytes, 32);
  EXPECT_EQ(gHostRecord->blockStartSample, 4321);
}

TEST_F(FxHandoffTest, AnEffectThatChangesTheByteCountIsNotCalledAgain) {
  gChangeBytesOnce = 1;
  Frames f(4, StereoFrame{10, -10});
  Run(f);
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[1].bufferBytes, 32);  // the next slot sees the true count again
  // Finding 4 where it had published 32, the hand-off clears prepared, so the second run below
  // skips slot 0 and reaches instance 8 alone.
  EXPECT_EQ(gFxPrePatches[M][CH].slot[0].prepared, 0);
  gCalls.clear();
  Run(f);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].instance, 8);
}

TEST_F(FxHandoffTest, SideChainCarriesALiveInputsSourceOrSilence) {
  Frames sc(16, StereoFrame{77, 77});
  FxSlot& slot = gFxPrePatches[M][CH].slot[0];
  slot.sideChainBuffer = sc.data();
  InputRing& ring = gInputRings[3];
  ring.readPos = 64;
  // readPos counts bytes: 64 / 8 = frame 8.
  ring.base[8] = {555, -555};
  Frames f(16, StereoFrame{1, 1});
  for (int32_t source : {120, 3}) {
    slot.sideChainSource = source;
    Run(f);
  }
  gInputLive[3] = 1;
  gInputBlockPos[3] = ring.readPos;  // the pass takes each input's block before its chains
  gEngineParams[M][3][CP_IN_MODE] = 3;  // left on both sides
  Run(f);
  // Put back by hand, because neither TearDown touches the input state or the engine's parameters.
  gInputLive[3] = 0;
  gInputBlockPos[3] = INPUT_BLOCK_NONE;
  gEngineParams[M][3][CP_IN_MODE] = 0;
  // Three runs of two slots: calls 0, 2 and 4 come from the doubling effect in slot 0, the one
  // that notes the side chain.
  ASSERT_EQ(gCalls.size(), 6u);
  EXPECT_EQ(gCalls[0].sideChain, (StereoFrame{0, 0}));  // not an input
  EXPECT_EQ(gCalls[2].sideChain, (StereoFrame{0, 0}));  // not live
  EXPECT_EQ(gCalls[4].sideChain, (StereoFrame{555, 555}));
}

TEST_F(FxHandoffTest, SoloPatchRunsWithoutBypassOrSideChain) {
  FxSoloPatch& p = gFxSoloPatches[0];
  // A solo slot holds just choice, instance and prepared; it has no side-chain fields.
  p.slot[0] = {1, 3, 1};
  p.slot[1].choice = -1;
  Frames f(8, StereoFrame{4, 4});
  Stage(f);
  RunSoloFxPatch(0);
  EXPECT_TRUE(gCalls.empty());
  p.started = 1;
  RunSoloFxPatch(0);
  RunSoloFxPatch(1);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(f[7], (StereoFrame{5, 5}));
}

TEST_F(FxHandoffTest, DispatcherIgnoresChoicesItCannotServe) {
  Frames f(2, StereoFrame{4, 4});
  // The dispatcher is called directly here, so the test publishes the byte count itself: 2 frames
  // * 8 bytes.
  gHostRecord->bufferBytes = 16;
  // The table has two entries, so 0x80000, 5 and -1 all lie outside it.
  ProcessFxBuffer(0x80000, 0, f.data());
  ProcessFxBuffer(5, 0, f.data());
  ProcessFxBuffer(-1, 0, f.data());
  gNetworkMode = NET_MODE_REMOTE;
  ProcessFxBuffer(1, 0, f.data());
  gNetworkMode = NET_MODE_OFF;
  EXPECT_TRUE(gCalls.empty());
  // The same call that remote mode refused goes through once the mode is off, so the mode was the
  // reason.
  ProcessFxBuffer(1, 0, f.data());
  EXPECT_EQ(f[1], (StereoFrame{5, 5}));
}

TEST_F(FxHandoffTest, VstInstrumentOutputReplacesTheChannel) {
  std::vector<float> buffers(2 * VST_BUFFER_FLOATS, 0.0f);
  gVstOutputBuffers[4] = buffers.data();
  gVstOutputBuffers[5] = buffers.data() + VST_BUFFER_FLOATS;
  buffers[0] = 0.5f;
  buffers[VST_BUFFER_FLOATS] = -1.5f;
  // Buffer 4 with a second value of 0 feeds both sides from that one buffer; with 1, as set below,
  // buffer 5 supplies the right side.
  gVstOutputRouting[0][CH] = {4, 0};
  Frames f(4, StereoFrame{9, 9});
  Stage(f);
  gVstOutputPending[4] = 1;
  InsertVstiOutput(CH);
  EXPECT_EQ(f[0], (StereoFrame{9, 9}));  // this block's output is not written yet
  gVstOutputPending[4] = 0;
  InsertVstiOutput(CH);
  EXPECT_EQ(f[0], (StereoFrame{4194304, 4194304}));
  gVstOutputRouting[0][CH] = {4, 1};
  InsertVstiOutput(CH);
  // Full scale is 8388608: 0.5 gives 4194304 and -1.5 gives -12582912, so values beyond full scale
  // pass unclipped.
  EXPECT_EQ(f[0], (StereoFrame{4194304, -12582912}));
  // The later floats are zero, and the old 9 is gone: the output replaces the block and is not
  // mixed into it.
  EXPECT_EQ(f[3], (StereoFrame{0, 0}));
  gVstOutputRouting[0][CH] = {0, 0};
  // The globals must let go of the buffers before the local vector is destroyed.
  gVstOutputBuffers[4] = gVstOutputBuffers[5] = nullptr;
}
