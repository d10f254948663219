// The mix pass on a pool of threads leaves every output bit of the serial pass: the benchmark's
// scenarios, and a console with every cross-thread path engaged (keys and side chains from other
// inputs, MON inputs on MON 1's taps, MON returns on the FOH and MON 1 return taps, solo buses,
// effect patches); the pool's thread count follows the CPU options, and it starts, stops and
// restarts with the engine.
#include <array>

#include "bench/engine_scenarios.h"
#include "engine_fixture.h"
#include "fxhost/fxhost.h"

namespace {

// ---- Test effects: state per instance, so that each must see its own blocks in order --------
constexpr int kInstances = 64;
int64_t gEffectState[kInstances];
std::array<std::array<StereoFrame, MAX_BLOCK_FRAMES>, kInstances> gSideChains;

// Adds a running sum of what the instance saw (and of its side chain) to the block.
void StatefulEffect(int32_t instance, void* block) {
  auto* f = static_cast<StereoFrame*>(block);
  const int32_t frames = gHostRecord->bufferBytes / 8;
  int64_t& state = gEffectState[instance];
  const StereoFrame* side = gSideChains[instance].data();
  for (int32_t i = 0; i < frames; ++i) {
    state = state * 31 + f[i].left - f[i].right + side[i].left;
    f[i].left += static_cast<int32_t>(state & 0xFF);
    f[i].right -= static_cast<int32_t>((state >> 8) & 0xFF);
  }
}

void PlaceEffect(FxPatch& p, int instance, int32_t sideChainSource) {
  p = FxPatch{};
  p.slot[0] = {0, instance, sideChainSource, gSideChains[instance].data(), 1};
  p.slot[1].choice = -1;
  p.started = 1;
}

void Store(int mixer, int channel, int parameter, int32_t value) { gStoredParams[mixer][channel][parameter] = value; }

// The benchmark's FOH show with 8 MON mixers, and on top of it every path that crosses threads.
void SetUpCrossThreadConsole(int32_t frames) {
  bench::SetUp(bench::S2, 48000, frames);
  RequestEngineStop(ENGSTOP_REQUESTED);
  for (int v = 0; v < 48; ++v) {
    // Keys from inputs far away in the list (other ranges, other threads).
    Store(0, v, CP_IN_KEY_SOURCE, 1 + (v + 61) % 120);
    Store(2, v, CP_IN_KEY_SOURCE, 1 + (v + 90) % 120);
    // MON 2-4 on MON 1's taps (post EQ, post dynamics, post fader).
    for (int m = 2; m <= 4; ++m) Store(m, v, CP_IN_SOURCE, 7 + (v + m) % 5);
  }
  // Aux masters into their own returns; MON returns on the FOH and MON 1 return taps.
  for (int m = 0; m <= 8; ++m)
    for (int a = 0; a < 2; ++a) {
      const int slot = FIRST_RETURN + a;
      Store(m, slot, CP_AUXM_DEST, 0);
      Store(m, slot, CP_RTN_SOURCE, m == 0 || m == 1 ? 0 : 1 + (m + a) % 4);
      Store(m, slot, CP_RTN_ASSIGN_OUT1 + a, 1);
    }
  gSoloMode = SOLO_BUS_POST;
  StartEngine();
  // Solos on inputs of several mixers into both buses, heard on devices 2 and 3.
  gSoloBusOutDevice[SOLO_BUS_FOH] = 2;
  gSoloBusOutDevice[SOLO_BUS_MON] = 3;
  for (int v = 0; v < 120; v += 7) gSoloCounters[SOLO_GROUP_FOH][0][v] = 1;
  for (int m = 1; m <= 8; ++m) gSoloCounters[SOLO_GROUP_MON][m][m * 5] = 1;
  gFohSoloBusOn = gMonSoloBusOn = 1;
  // Effect patches with side chains on FOH inputs, a MON input, a MON return and a MON output.
  for (int64_t& s : gEffectState) s = 0;
  for (auto& block : gSideChains) block.fill({0, 0});
  PlaceEffect(gFxPrePatches[0][3], 1, 100);
  PlaceEffect(gFxPostPatches[0][90], 2, 5);
  PlaceEffect(gFxPrePatches[3][10], 3, 70);
  PlaceEffect(gFxPostPatches[5][FIRST_RETURN + 1], 4, -1);
  PlaceEffect(gFxPrePatches[6][FIRST_OUTPUT + 2], 5, 12);
  gPreFxState[0][3] = gPostFxState[0][90] = gPreFxState[3][10] = 0;
  gPostFxState[5][FIRST_RETURN + 1] = gPreFxState[6][FIRST_OUTPUT + 2] = 0;
}

class MixThreadsTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(CreateHostRecord(), 0);
    gFxChoiceCount = 1;
    gFxChoiceKind[0] = FX_KIND_NATIVE;
    gFxChoiceProcessBuffer[0] = StatefulEffect;
    EmptyAllPatches();
    gDitherLoadedType = gDitherLoadedBits = -1;  // the start loads the dither file's table again
  }
  void TearDown() override {
    if (gEngineRunState == ENG_RUNNING) RequestEngineStop(ENGSTOP_REQUESTED);
    EmptyAllPatches();
    for (auto& group : gSoloCounters)
      for (auto& mixer : group)
        for (int32_t& c : mixer) c = 0;
    gFohSoloBusOn = gMonSoloBusOn = 0;
    gFxChoiceCount = 0;
    FreeHostRecord();
    gMixThreadsRequested = 0;
    gPrefs.forceSingleCpu = 0;
    gPrefs.forceCpuBlocking = 0;
    gProcessAffinityMask = 1;
    EngineTest::TearDown();
  }

  static void EmptyAllPatches() {
    for (auto* patches : {&gFxPrePatches, &gFxPostPatches})
      for (auto& row : *patches)
        for (FxPatch& p : row) {
          p = FxPatch{};
          p.slot[0].choice = -1;
        }
  }

  // Runs blocks of the benchmark's input through the running engine; the hash of the outputs.
  static uint64_t RunBlocks(int blocks) {
    bench::InputSignal in;
    bench::OutputHash hash;
    for (int b = 0; b < blocks; ++b) {
      bench::FeedInputs(in);
      VirtualRunBlock();
      hash.Add();
    }
    return hash.value;
  }

  static uint64_t ScenarioHash(bench::Scenario s, int32_t frames, int threads, int blocks) {
    gMixThreadsRequested = threads;
    bench::SetUp(s, 48000, frames);
    EXPECT_EQ(gEngineRunState, ENG_RUNNING);
    EXPECT_EQ(gMixThreads, threads);
    const int32_t before = gMixPassesParallel;
    const uint64_t hash = RunBlocks(blocks);
    if (threads > 1) {
      EXPECT_EQ(gMixPassesParallel - before, blocks);
    }
    bench::TearDown();
    return hash;
  }

  static uint64_t CrossThreadHash(int32_t frames, int threads, int blocks) {
    gMixThreadsRequested = threads;
    SetUpCrossThreadConsole(frames);
    EXPECT_EQ(gMixThreads, threads);
    const uint64_t hash = RunBlocks(blocks);
    bench::TearDown();
    return hash;
  }
};

}  // namespace

TEST_F(MixThreadsTest, EveryScenarioKeepsTheSerialHashOnAnyPool) {
  struct Case {
    bench::Scenario scenario;
    int32_t frames;
    int blocks;
  };
  const Case cases[] = {{bench::S0, 64, 60}, {bench::S1, 64, 120}, {bench::S1, 256, 60},
                        {bench::S2, 64, 120}, {bench::S2, 256, 60}, {bench::S3, 64, 30}};
  for (const Case& c : cases) {
    const uint64_t serial = ScenarioHash(c.scenario, c.frames, 1, c.blocks);
    for (int threads : {2, 3, 8})
      EXPECT_EQ(ScenarioHash(c.scenario, c.frames, threads, c.blocks), serial)
          << bench::Name(c.scenario) << " at " << c.frames << " frames on " << threads << " threads";
  }
}

TEST_F(MixThreadsTest, TheFohShowWithEightMonMixesOnThreeThreadsKeepsItsHash) {
  EXPECT_EQ(ScenarioHash(bench::S2, 64, 3, 200), 0xa9bf64f9110879e5ull);
}

TEST_F(MixThreadsTest, KeysSideChainsTapsSolosAndEffectsAcrossThreadsKeepTheSerialOutput) {
  for (int32_t frames : {64, 128}) {
    const uint64_t serial = CrossThreadHash(frames, 1, 100);
    const int64_t serialState = gEffectState[3] ^ gEffectState[4] ^ gEffectState[5];
    EXPECT_NE(serialState, 0);  // the effects ran
    for (int threads : {2, 3, 8}) {
      EXPECT_EQ(CrossThreadHash(frames, threads, 100), serial) << frames << " frames on " << threads << " threads";
      EXPECT_EQ(gEffectState[3] ^ gEffectState[4] ^ gEffectState[5], serialState);
    }
  }
}

TEST_F(MixThreadsTest, TheThreadCountFollowsTheProcessorsAndTheCpuOptions) {
  struct Case {
    DWORD_PTR processMask;
    int32_t singleCpu, blocking, requested;
    int32_t threads;
  };
  gCpuBlockMaskAccepted[0] = gCpuBlockMaskAccepted[1] = gCpuBlockMaskAccepted[2] = 1;
  const Case cases[] = {
      {1, 0, 0, 0, 1},       // one processor (or the mask unknown): serial
      {3, 0, 0, 0, 1},       // two: the UI's and the engine's
      {7, 0, 0, 0, 2},       // the third processor takes a worker
      {0xFF, 0, 0, 0, 7},    // eight: the mix thread and six workers
      {0xFF, 0, 1, 0, 5},    // CPU blocking holds processors 3 and 4
      {0xF, 0, 1, 0, 1},     // ... which leaves four processors none
      {0xFF, 1, 0, 0, 1},    // Force Single CPU
      {1, 0, 0, 8, 8},       // a requested count
      {0xFF, 1, 0, 8, 1},    // ... which Force Single CPU still overrides
      {1, 0, 0, 99, MIX_MAX_THREADS},
  };
  for (const Case& c : cases) {
    gProcessAffinityMask = c.processMask;
    gPrefs.forceSingleCpu = c.singleCpu;
    gPrefs.forceCpuBlocking = c.blocking;
    gMixThreadsRequested = c.requested;
    EXPECT_EQ(MixThreadsWanted(), c.threads) << std::hex << c.processMask << " single " << c.singleCpu
                                             << " blocking " << c.blocking << " requested " << c.requested;
  }
  gProcessAffinityMask = 0xFF;
  gPrefs.forceCpuBlocking = 1;
  gCpuBlockMaskAccepted[2] = 0;  // a blocking thread whose mask was refused never runs
  gMixThreadsRequested = 0;
  gPrefs.forceSingleCpu = 0;
  EXPECT_EQ(MixWorkerAffinityMask(), 0xF8u);
  gCpuBlockMaskAccepted[0] = gCpuBlockMaskAccepted[1] = gCpuBlockMaskAccepted[2] = 0;
}

TEST_F(MixThreadsTest, ThePoolStartsStopsAndRestartsWithTheEngine) {
  const uint64_t serial = ScenarioHash(bench::S1, 64, 1, 40);
  gMixThreadsRequested = 3;
  bench::SetUp(bench::S1, 48000, 64);
  EXPECT_EQ(gMixThreads, 3);
  EXPECT_EQ(RunBlocks(40), serial);
  RequestEngineStop(ENGSTOP_REQUESTED);  // no device thread runs: the stop completes at once
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  EXPECT_EQ(gMixThreads, 1);

  // Started again, the pool comes back; a restart request stops and starts it once more.
  StartEngine();
  EXPECT_EQ(gMixThreads, 3);
  EXPECT_EQ(RunBlocks(40), serial);
  gPollThreadActive = 1;
  RestartEngine();
  EXPECT_EQ(gStopReason, ENGSTOP_REQUESTED);
  gPollThreadActive = 0;
  HandleEngineStop();
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);
  EXPECT_EQ(gMixThreads, 3);
  EXPECT_EQ(RunBlocks(40), serial);

  // A driver reset while running stops the engine and starts it again, with its pool.
  gStopReason = ENGSTOP_ASIO_RESET;
  HandleEngineStop();
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);
  EXPECT_EQ(gMixThreads, 3);
  EXPECT_EQ(RunBlocks(40), serial);
  bench::TearDown();
}

TEST_F(MixThreadsTest, ForceSingleCpuSwitchedWhileStoppedRunsThePassOnTheMixThreadAlone) {
  const uint64_t serial = ScenarioHash(bench::S1, 64, 1, 40);
  gMixThreadsRequested = 4;
  gPrefs.forceSingleCpu = 1;
  bench::SetUp(bench::S1, 48000, 64);
  gPrefs.forceSingleCpu = 1;  // the set-up took the default preferences
  RequestEngineStop(ENGSTOP_REQUESTED);
  StartEngine();
  EXPECT_EQ(gMixThreads, 1);
  const int32_t before = gMixPassesParallel;
  EXPECT_EQ(RunBlocks(40), serial);
  EXPECT_EQ(gMixPassesParallel, before);

  // Switched off while stopped: the next start has its pool again.
  RequestEngineStop(ENGSTOP_REQUESTED);
  gPrefs.forceSingleCpu = 0;
  StartEngine();
  EXPECT_EQ(gMixThreads, 4);
  EXPECT_EQ(RunBlocks(40), serial);
  // Switched on while running: the passes go back to the mix thread at once.
  gPrefs.forceSingleCpu = 1;
  const int32_t parallel = gMixPassesParallel;
  RunBlocks(4);
  EXPECT_EQ(gMixPassesParallel, parallel);
  bench::TearDown();
}
