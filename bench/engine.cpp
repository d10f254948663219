// The engine alone on the virtual device harness: for each scenario and block size, the share
// of one core that real time needs, the worst pass against the block period, the time per stage
// family and a hash of the device output (which must not change while the engine is optimised).
//
//   bench_engine            every scenario at 48 kHz with 64, 256 and 1024 frames, and 96 kHz at 256
//   bench_engine S1 64      one scenario at one block size (48 kHz); add 96000 for another rate
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/engine_scenarios.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Config {
  bench::Scenario scenario;
  uint32_t rate;
  int32_t frames;
};

constexpr int kHashBlocks = 200;       // blocks hashed from engine start, whatever the timing
constexpr double kMeasureSeconds = 3;  // wall time measured per configuration at most
constexpr double kAudioSeconds = 10;   // audio measured per configuration at most

const char* kStageNames[ST_COUNT] = {"EQ", "dynamics", "sends+assigns", "taps", "meters", "output stage"};

void RunConfig(const Config& c) {
  bench::SetUp(c.scenario, c.rate, c.frames);
  if (gEngineRunState != ENG_RUNNING) {
    std::printf("%-18s engine did not start\n", bench::Name(c.scenario));
    return;
  }
  bench::InputSignal in;
  bench::OutputHash hash;
  for (int b = 0; b < kHashBlocks; ++b) {
    bench::FeedInputs(in);
    VirtualRunBlock();
    hash.Add();
  }
  const double period = static_cast<double>(gFramesPerBlock) / gEngineRate;
  const int maxBlocks = static_cast<int>(kAudioSeconds / period);
  double busy = 0, worst = 0;
  int blocks = 0;
  const auto begin = Clock::now();
  while (blocks < maxBlocks && std::chrono::duration<double>(Clock::now() - begin).count() < kMeasureSeconds) {
    bench::FeedInputs(in);
    const auto t0 = Clock::now();
    VirtualRunBlock();
    const double pass = std::chrono::duration<double>(Clock::now() - t0).count();
    busy += pass;
    worst = std::max(worst, pass);
    ++blocks;
  }
  // A second run with the stage timers on, for the breakdown only.
  std::fill(std::begin(gStageTicks), std::end(gStageTicks), 0);
  gStageTimingOn = 1;
  const int timedBlocks = std::max(20, blocks / 4);
  uint64_t passTicks = 0;
  for (int b = 0; b < timedBlocks; ++b) {
    bench::FeedInputs(in);
    const uint64_t t = StageClock();
    VirtualRunBlock();
    passTicks += StageClock() - t;
  }
  gStageTimingOn = 0;
  bench::TearDown();

  const double share = busy / (blocks * period);
  std::printf("%-18s %5u Hz %5d fr  cpu %6.1f%%  worst %6.1f%% of %.2f ms  chains/core %7.0f  hash %016llx\n",
              bench::Name(c.scenario), c.rate, c.frames, 100 * share, 100 * worst / period, 1000 * period,
              bench::InputChains(c.scenario) / share, static_cast<unsigned long long>(hash.value));
  uint64_t timed = 0;
  for (uint64_t t : gStageTicks) timed += t;
  const double whole = passTicks ? static_cast<double>(passTicks) : 1.0;
  std::printf("%-18s ", "");
  for (int s = 0; s < ST_COUNT; ++s) std::printf(" %s %.0f%%", kStageNames[s], 100.0 * gStageTicks[s] / whole);
  std::printf(" other %.0f%%  (mean pass %.1f us)\n", passTicks > timed ? 100.0 * (passTicks - timed) / whole : 0.0,
              1e6 * busy / blocks);
}

}  // namespace

int main(int argc, char** argv) {
  std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", KUV_PROGRAM_DIR);
  std::vector<Config> configs;
  if (argc >= 3) {
    const int s = std::atoi(argv[1] + (argv[1][0] == 'S' ? 1 : 0));
    const uint32_t rate = argc >= 4 ? static_cast<uint32_t>(std::atoi(argv[3])) : 48000;
    configs.push_back({static_cast<bench::Scenario>(std::clamp(s, 0, 3)), rate, std::atoi(argv[2])});
  } else {
    for (int s = 0; s < 4; ++s) {
      for (int32_t frames : {64, 256, 1024}) configs.push_back({static_cast<bench::Scenario>(s), 48000, frames});
      configs.push_back({static_cast<bench::Scenario>(s), 96000, 256});
    }
  }
  for (const Config& c : configs) RunConfig(c);
  return 0;
}
