// The effect host on the engine's threads: the position broadcast (about every millisecond) to
// every choice in use, and a pre patch of 63 in-process effects run on one block.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "fxhost/fxhost.h"

namespace {

int gTold = 0;
void Told() { ++gTold; }
void Pass(int32_t, void* block) { benchmark::DoNotOptimize(block); }
void Handler(int32_t) {}

void Setup(int choices) {
  CreateCriticalSections();
  CreateHostRecord();
  gEngineRate = 48000;
  gFxChoiceCount = choices;
  ResetFxUseList();
  for (int c = 0; c < choices; ++c) {
    gFxChoiceKind[c] = FX_KIND_NATIVE;
    gFxChoiceMainHandler[c] = Handler;
    gFxChoiceChangePosition[c] = Told;
    gFxChoiceProcessBuffer[c] = Pass;
    RetainFxChoice(c);
  }
}

void BM_PositionBroadcast(benchmark::State& state) {
  Setup(static_cast<int>(state.range(0)));
  uint32_t position = 0;
  for (auto _ : state) BroadcastFxPosition(position += 48);
  benchmark::DoNotOptimize(gTold);
}
BENCHMARK(BM_PositionBroadcast)->Arg(0)->Arg(2)->Arg(500);

void BM_FullPrePatch(benchmark::State& state) {
  Setup(2);
  static StereoFrame block[256];
  FxPatch& p = gFxPrePatches[0][0];
  for (int s = 0; s < FX_PATCH_SLOTS - 1; ++s) p.slot[s] = FxSlot{s & 1, s, -1, nullptr, 1};
  p.slot[FX_PATCH_SLOTS - 1] = FxSlot{-1, -1, -1, nullptr, 0};
  p.started = 1;
  gPreFxState[0][0] = 0;
  gStageBuffer = block;
  gStageFrames = 256;
  gStageBytes = 256 * 8;
  for (auto _ : state) RunPreFxPatch(0, 0);
}
BENCHMARK(BM_FullPrePatch);

}  // namespace
