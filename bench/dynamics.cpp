// The dynamics stage alone on one input: gate and compressor, compressor alone, over noise
// under a slow envelope (the engine benchmark's input), block by block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/app.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "bench/engine_scenarios.h"
#include "model/model.h"

namespace {

// Writes the parameter words before calling PrepareDynamics, then resets the record's countdown
// and ring position, so that repeated runs begin alike.
void SetUpInput(bool gate) {
  bench::InitEngineOnce();
  gEngineRate = 48000;
  gGrMeterInterval = 1115;
  int32_t* w = gEngineParams[0][0];
  w[CP_IN_GATE_ON] = 0;
  bench::EqAndDynamics(w, true, true, gate);  // the engine benchmark's settings; the EQ words stay unused here
  PrepareDynamics(0, 0);
  DynamicsRecord& d = gDynamicsRecords[0][0];
  d.grCountdown = static_cast<int32_t>(gGrMeterInterval);
  d.grRingWrite = 0;
}

// Makes 64 blocks from a fixed seed, so that runs with the same block size get identical samples.
std::vector<StereoFrame> Noise(uint32_t frames) {
  std::vector<StereoFrame> v(frames * 64);
  uint32_t seed = 12345;
  for (uint32_t i = 0; i < v.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t noise = static_cast<int32_t>(seed >> 8) - 0x800000;
    const int32_t envelope = (i / 2048) % 3 == 2 ? 0x8000 : 0x300000;
    // The noise spans -8388608 to 8388607, so the product needs 64 bits before the shift. An
    // envelope of 0x300000 scales it by 0.375, to peaks near 3145728; 0x8000 scales it by 1/256,
    // to peaks near 32768.
    v[i].left = static_cast<int32_t>((static_cast<int64_t>(noise) * envelope) >> 23);
    v[i].right = v[i].left / 2;
  }
  return v;
}

void Run(benchmark::State& state, bool gate) {
  const uint32_t frames = static_cast<uint32_t>(state.range(0));
  SetUpInput(gate);
  const std::vector<StereoFrame> input = Noise(frames);
  std::vector<StereoFrame> block(frames);
  size_t at = 0;
  for (auto _ : state) {
    std::copy(input.begin() + at, input.begin() + at + frames, block.begin());
    // The input is exactly 64 blocks long, so the position returns to 0 after the last block and
    // the copy never runs past the end.
    at = (at + frames) % input.size();
    gStageBuffer = block.data();
    gStageFrames = frames;
    gStageBytes = frames * 8;
    ApplyDynamics(0, 0);
    benchmark::DoNotOptimize(block.data());
  }
  // Counts frames rather than blocks, so the rates of the two block sizes can be compared
  // directly.
  state.SetItemsProcessed(state.iterations() * frames);
}

void BM_GateAndCompressor(benchmark::State& state) { Run(state, true); }
void BM_Compressor(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_GateAndCompressor)->Arg(64)->Arg(1024);
BENCHMARK(BM_Compressor)->Arg(64)->Arg(1024);

}  // namespace
