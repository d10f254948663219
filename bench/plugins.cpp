// The two delivered plug-ins' processing calls on one 256-frame 32-bit block at 48 kHz, loaded
// as the console loads them: the equaliser with all nine stages active, the equaliser on silence,
// and the echo with feedback on both sides.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/framework/fx_interface.h"
#include "win32.h"

namespace {

// One loaded plug-in and the host record it talks through. The plug-in is handed the address of
// host, and later commands leave their arguments in its fields, so the object has to stay where it
// was built.
struct Loaded {
  HMODULE module = nullptr;
  FxMainHandlerProc main = nullptr;
  FxProcessBufferFn process = nullptr;
  HostRecord host;
  explicit Loaded(const char* name) {
    std::string path = std::string(KUV_PROGRAM_DIR) + "/Native_PlugIns/" + name;
    module = LoadLibraryA(path.c_str());
    // The cast goes through void* because compilers warn about a direct cast between unlike
    // function pointer types.
    auto init = reinterpret_cast<FxInitProc>(reinterpret_cast<void*>(GetProcAddress(module, FX_EXPORT_INIT)));
    main = reinterpret_cast<FxMainHandlerProc>(reinterpret_cast<void*>(GetProcAddress(module, FX_EXPORT_MAIN_HANDLER)));
    process = reinterpret_cast<FxProcessBufferFn>(
        reinterpret_cast<void*>(GetProcAddress(module, FX_EXPORT_PROCESS_BUFFER)));
    // The record is cleared and given its format before init sees it; the create command comes
    // only after init.
    std::memset(&host, 0, sizeof host);
    host.sampleRate = 48000;
    host.channelsPerFrame = 2;
    host.bytesPerSample = 4;
    init(&host);
    host.cmdArg0 = 4;
    host.cmdArg1 = 0;
    main(FXCMD_CREATE);
  }
  // Writes the four arguments first, since the handler call itself carries only the command.
  // cmdArg3 keeps what it had, zero from the constructor.
  void Set(int32_t param, int32_t value) {
    host.cmdArg0 = 0;
    host.cmdArg1 = 0;
    host.cmdArg2 = param;
    host.cmdArg4 = value;
    main(FXCMD_PARAM_SET_APPLY);
  }
  void Start() {
    host.cmdArg0 = 0;
    host.runMode = 1;
    main(FXCMD_START);
  }
  ~Loaded() {
    // The close command runs code inside the module, so it has to come before the library is
    // released.
    main(FXCMD_CLOSE);
    FreeLibrary(module);
  }
};

constexpr int kFrames = 256;

std::vector<int32_t> Noise() {
  std::vector<int32_t> block(2 * kFrames);
  uint32_t x = 1;
  // The top 24 bits of the generator, shifted down to be centred on zero: the first state
  // 1015568748 gives 3967065, and less 8388608 that is -4421543.
  for (int32_t& s : block) s = static_cast<int32_t>((x = x * 1664525u + 1013904223u) >> 8) - (1 << 23);
  return block;
}

void EqAllStages(benchmark::State& state) {
  Loaded eq("Tarnel_FX_Eq64.so");
  // Parameters 2 to 8, one for each of the seven bands.
  for (int32_t band = 0; band < 7; band++) eq.Set(2 + band, 20);
  eq.Set(25, 1);
  eq.Set(26, 1);
  eq.Start();
  std::vector<int32_t> source = Noise(), block(source.size());
  // Two channels of four bytes per frame, so 256 frames are 2048 bytes.
  eq.host.bufferBytes = kFrames * 8;
  for (auto _ : state) {
    block = source;
    eq.process(0, block.data());
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(EqAllStages);

void EqSilence(benchmark::State& state) {
  Loaded eq("Tarnel_FX_Eq64.so");
  for (int32_t band = 0; band < 7; band++) eq.Set(2 + band, 20);
  eq.Start();
  // The block is zeroed once and not refilled in the loop, so there is no copy in this timing,
  // unlike the other two benchmarks.
  std::vector<int32_t> block(2 * kFrames, 0);
  eq.host.bufferBytes = kFrames * 8;
  for (auto _ : state) {
    eq.process(0, block.data());
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(EqSilence);

void EchoWithFeedback(benchmark::State& state) {
  Loaded echo("Tarnel_FX_Echo64.so");
  echo.Set(2, 5);
  echo.Set(3, 7);
  echo.Set(4, 60);
  echo.Set(5, 60);
  echo.Start();
  std::vector<int32_t> source = Noise(), block(source.size());
  echo.host.bufferBytes = kFrames * 8;
  for (auto _ : state) {
    // Processing is in place, so the source is copied back for each iteration.
    block = source;
    echo.process(0, block.data());
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(EchoWithFeedback);

}  // namespace
