// The engine alone on the virtual device harness: for each scenario and block size, the wall time
// of the pass against the block period (what real time needs; the passes paced at the period),
// the processor time of every thread of the pool against the audio time, the worst pass, the threads
// used, the time per stage family and a hash of the device output (which must not change while
// the engine is optimised).
//
//   bench_engine                 every scenario at 48 kHz with 64, 256 and 1024 frames, and 96 kHz at 256
//   bench_engine S1 64           one scenario at one block size (48 kHz); add 96000 for another rate
//   bench_engine S1 64 48000 3   ... on a pool of exactly 3 threads (1: the serial pass)
// Without a thread count the pool takes as many threads as the processors allow.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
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
  const int parallelBefore = gMixPassesParallel;
  const std::clock_t cpuBegin = std::clock();
  const auto begin = Clock::now();
  // Passes paced at the block period, as the devices start them (a late pass starts the next at
  // once), so that the pool's workers park and wake between blocks as they do in the program.
  // The wait for the next block spins, as a mix thread woken by its event would be ready at once
  // on an idle machine; that spin is left out of the processor time.
  const auto periodDuration = std::chrono::duration<double>(period);
  double paceSpin = 0;
  while (blocks < maxBlocks && std::chrono::duration<double>(Clock::now() - begin).count() < kMeasureSeconds) {
    const auto next = begin + std::chrono::duration_cast<Clock::duration>(periodDuration * blocks);
    const auto waitStart = Clock::now();
    while (Clock::now() < next) {
    }
    paceSpin += std::chrono::duration<double>(Clock::now() - waitStart).count();
    bench::FeedInputs(in);
    const auto t0 = Clock::now();
    VirtualRunBlock();
    const double pass = std::chrono::duration<double>(Clock::now() - t0).count();
    busy += pass;
    worst = std::max(worst, pass);
    ++blocks;
  }
  const double cpu = std::max(0.0, static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC - paceSpin);
  const double audio = blocks * period;
  const int parallelPasses = gMixPassesParallel - parallelBefore;
  // Threads of the pool when most passes ran on it.
  const int threads = 2 * parallelPasses > blocks ? gMixThreads : 1;
  // A second run with the stage timers on, for the breakdown only.
  ClearStageTicks();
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
  std::printf("%-18s %5u Hz %5d fr  wall %6.1f%%  cpu %6.1f%%  worst %6.1f%% of %.2f ms  threads %2d (%3.0f%% of passes)  hash %016llx\n",
              bench::Name(c.scenario), c.rate, c.frames, 100 * share, 100 * cpu / audio,
              100 * worst / period, 1000 * period, threads, 100.0 * parallelPasses / blocks, static_cast<unsigned long long>(hash.value));
  // The stage families in percent of the threads' busy time (the pass's wall time times the
  // threads on the pool).
  uint64_t timed = 0;
  for (int s = 0; s < ST_COUNT; ++s) timed += StageTicks(s);
  const double whole = passTicks ? static_cast<double>(passTicks) * threads : 1.0;
  std::printf("%-18s ", "");
  for (int s = 0; s < ST_COUNT; ++s) std::printf(" %s %.0f%%", kStageNames[s], 100.0 * StageTicks(s) / whole);
  std::printf(" other %.0f%%  (mean pass %.1f us, chains/core %.0f)\n",
              whole > timed ? 100.0 * (whole - timed) / whole : 0.0, 1e6 * busy / blocks,
              bench::InputChains(c.scenario) / (cpu / audio));
}

}  // namespace

int main(int argc, char** argv) {
  std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", KUV_PROGRAM_DIR);
  DWORD_PTR system = 1;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &gProcessAffinityMask, &system)) gProcessAffinityMask = 1;
  // The passes run at the mix thread's priority, as in the program.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  std::vector<Config> configs;
  if (argc >= 3) {
    const int s = std::atoi(argv[1] + (argv[1][0] == 'S' ? 1 : 0));
    const uint32_t rate = argc >= 4 ? static_cast<uint32_t>(std::atoi(argv[3])) : 48000;
    if (argc >= 5) gMixThreadsRequested = std::atoi(argv[4]);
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
