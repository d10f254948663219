// The scene ramp table full (8191 fader ramps): one run that steps every slot, and one user
// write that searches the whole table for a ramp to stop and finds none.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "bench/engine_scenarios.h"
#include "engine/engine.h"
#include "files/files.h"
#include "model/model.h"

namespace {

// Every step due at every run: one block per step, the clock moved on by a block each run.
void FillTable() {
  bench::InitEngineOnce();
  EmptySceneRamps();
  gEngineRate = 48000;
  gFramesPerBlock = 32;
  gSampleTime = 0;
  gRecallScope = {};
  gRecallScope.fadeMs = 60 * 60 * 1000;
  int n = 0;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < FIRST_RETURN; ++c)
      for (int p : {CP_IN_FADER, CP_IN_PAN, CP_IN_AUX1_LEVEL})
        if (n < SCENE_RAMP_SLOTS - 1) {
          ScheduleSceneRamp(m, c, p, 0, 320, 0);
          ++n;
        }
}

void BM_RunFullTable(benchmark::State& state) {
  FillTable();
  for (auto _ : state) {
    gSampleTime += 0x100000;
    RunSceneRamps();
    if (gSceneRampState == 0) {
      state.PauseTiming();
      FillTable();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * (SCENE_RAMP_SLOTS - 1));
}
BENCHMARK(BM_RunFullTable);

void BM_UserWriteOverFullTable(benchmark::State& state) {
  FillTable();
  int32_t v = 0;
  for (auto _ : state) SetChannelParam(0, 0, CP_IN_MUTE, v ^= 1, 0);
}
BENCHMARK(BM_UserWriteOverFullTable);

}  // namespace
