// One mix pass over a full FOH console on the virtual device harness: 120 inputs with a fader,
// pan, two sends and two output assigns each, six aux masters, 24 outputs and 8 devices.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/app.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "bench/engine_scenarios.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {

void SetUpConsole(int32_t frames) {
  bench::InitEngineOnce();
  ResetAllMixersToDefaults();
  SetDefaultPreferences();
  gPrefs.outBufferSize = gPrefs.inBufferSize = frames;
  for (int s = 0; s < 8; ++s) gPrefs.inDeviceIds[s] = gPrefs.outDeviceIds[s] = s;
  SyncDeviceBuffers();
  for (int v = 0; v < INPUT_COUNT; ++v) {
    int32_t* w = gStoredParams[0][v];
    w[CP_IN_SOURCE] = 1 + v % 8;
    w[CP_IN_FADER] = 300;
    w[CP_IN_PAN] = 100 + v;
    w[CP_IN_TRIM] = 324;
    w[CP_IN_AUX1_ON] = w[CP_IN_AUX2_ON] = 1;
    w[CP_IN_AUX1_LEVEL] = w[CP_IN_AUX2_LEVEL] = 310;
    w[CP_IN_AUX2_POST] = 1;
    w[CP_IN_ASSIGN_OUT1 + v % 8] = 1;
    w[CP_IN_ASSIGN_OUT1 + 8 + v % 16] = 1;
  }
  for (int a = 0; a < 6; ++a) gStoredParams[0][FIRST_RETURN + a][CP_AUXM_DEST] = 1 + a;
  for (int o = 0; o < OUTPUT_COUNT; ++o) {
    int32_t* w = gStoredParams[0][FIRST_OUTPUT + o];
    w[CP_OUT_FADER] = 316;
    w[CP_OUT_DEST] = o < 8 ? 1 + o : 1 << (o % 8);
  }
  gPrefs.bitResolution = 24;  // the start takes the format from the settings
  StartEngine();
}

void BM_MixPass(benchmark::State& state) {
  const int32_t frames = static_cast<int32_t>(state.range(0));
  SetUpConsole(frames);
  std::vector<StereoFrame> in(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) in[static_cast<size_t>(i)] = {(i * 7919) % 0x7FFFFF, -(i * 104729) % 0x7FFFFF};
  for (auto _ : state) {
    for (int s = 0; s < 8; ++s) VirtualFeedInputPair(s, in.data());
    VirtualRunBlock();
    benchmark::DoNotOptimize(gOutDeviceRings[0].base);
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.counters["load%"] = gCpuLoad;
  RequestEngineStop(ENGSTOP_REQUESTED);
}

}  // namespace

BENCHMARK(BM_MixPass)->Arg(32)->Arg(256)->Arg(1024);
