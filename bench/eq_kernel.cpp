// The equaliser kernels alone: seven (or four) sections with the console's own coefficients over
// noise, through the chained kernel and section by section through the plain one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

// One row of five numbers per section, in the order a1, a2, b0, b1, b2 that MakeFixture writes.
// The noise is kept in input, and the filters work in place on block.
struct Fixture {
  double coefficients[EQ_SECTIONS][5];
  BiquadSection histories[EQ_SECTIONS]{};
  std::vector<int32_t> input, block;
};

Fixture MakeFixture(uint32_t frames) {
  gEngineRate = 48000;
  EqRecord& r = gEqRecords[0][0];
  const uint32_t frequencies[EQ_BANDS] = {8, 40, 100, 150, 220};
  const int32_t gains[EQ_BANDS] = {40, 24, 36, 20, 44};
  // The band number is zero-based in bandEntry and one-based in the compute call, so entry 0
  // belongs to band 1. Each entry must be filled before its compute call, and EqSection is read
  // after all of them.
  for (int b = 0; b < EQ_BANDS; ++b) {
    r.bandEntry[b] = {gEqFrequencyTable[frequencies[b]], 10, gains[b]};
    ComputePeakingEqBand(b + 1, 0, 0);
  }
  ComputeHighPass(gEqFrequencyTable[6], 0, 0);
  ComputeLowPass(gEqFrequencyTable[200], 0, 0);
  Fixture f;
  for (int k = 0; k < EQ_SECTIONS; ++k) {
    const BiquadSection& s = EqSection(r, k);
    const double v[5] = {s.a1, s.a2, s.b0, s.b1, s.b2};
    for (int i = 0; i < 5; ++i) f.coefficients[k][i] = v[i];
  }
  std::mt19937 rng(1);
  f.input.resize(2 * frames);
  // The fixed seed gives each run the same noise. The signed shift by 9 leaves values from
  // -4194304 to 4194303.
  for (int32_t& s : f.input) s = static_cast<int32_t>(rng()) >> 9;
  f.block = f.input;
  return f;
}

void BM_EqChain(benchmark::State& state) {
  const uint32_t frames = static_cast<uint32_t>(state.range(0));
  const int sections = static_cast<int>(state.range(1));
  Fixture f = MakeFixture(frames);
  const double* coefficients[EQ_SECTIONS];
  BiquadSection* histories[EQ_SECTIONS];
  for (int k = 0; k < sections; ++k) coefficients[k] = f.coefficients[k], histories[k] = &f.histories[k];
  for (auto _ : state) {
    // Without this copy each iteration would filter the previous one's output. The copy is inside
    // the timed loop; the histories carry on from block to block.
    f.block = f.input;
    benchmark::DoNotOptimize(EqFilterChain(f.block.data(), frames, coefficients, histories, sections));
  }
  // An item is one frame through one section: 64 frames and 7 sections count 448 per iteration, so
  // runs with different section counts compare directly.
  state.SetItemsProcessed(state.iterations() * frames * sections);
}
BENCHMARK(BM_EqChain)->Args({64, 7})->Args({64, 4})->Args({256, 7})->Args({1024, 7});

void BM_EqPlain(benchmark::State& state) {
  const uint32_t frames = static_cast<uint32_t>(state.range(0));
  const int sections = static_cast<int>(state.range(1));
  Fixture f = MakeFixture(frames);
  for (auto _ : state) {
    f.block = f.input;
    // Each section runs over the whole block before the next one takes its output.
    for (int k = 0; k < sections; ++k)
      benchmark::DoNotOptimize(EqFilterPlain(f.block.data(), frames, f.coefficients[k], f.histories[k]));
  }
  state.SetItemsProcessed(state.iterations() * frames * sections);
}
BENCHMARK(BM_EqPlain)->Args({64, 7})->Args({256, 7});

}  // namespace
