// Both plug-ins processing on an engine thread while the console thread changes parameters,
// rates and whole states and frees and creates instances: no call may see a half-built instance.
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "plugins/plugin_harness.h"

namespace {

// An engine thread keeps passing sine blocks to the exported buffer function for instances 0 to 3,
// while the test's own thread runs 300 rounds of harness calls against the same instances. There
// is no check of the sound: the test passes if the calls return, the states and instances are
// accepted and at least one pass was counted. The suite runs once for each library.
class PluginConcurrency : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginConcurrency, ProcessingWhileTheConsoleRebuilds) {
  bool eq = std::strcmp(GetParam(), PluginHarness::EQ) == 0;
  PluginHarness lib;
  lib.Load(GetParam());
  for (int32_t i = 0; i < 4; i++) ASSERT_EQ(lib.Create(i), i);
  for (int32_t i = 0; i < 4; i++) lib.Start(i);
  // Taken before the engine thread starts; the rounds below write this same state back.
  std::vector<uint8_t> state = lib.GetState(-1);
  std::atomic<bool> stop{false};
  std::atomic<int64_t> calls{0};
  FxProcessBufferFn process = reinterpret_cast<FxProcessBufferFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(GetParam()), FX_EXPORT_PROCESS_BUFFER)));
  // 2048 bytes are the 512 four-byte samples of the engine's block.
  lib.host.bufferBytes = 2048;
  std::thread engine([&] {
    std::vector<int32_t> block(512);
    int32_t t = 0;
    while (!stop.load()) {
      for (int32_t i = 0; i < 4; i++) {
        for (int32_t& s : block) s = static_cast<int32_t>(std::sin(0.05 * t++) * 4000000);
        process(i, block.data());
      }
      calls++;
    }
  });
  for (int round = 0; round < 300; round++) {
    int32_t i = round % 4;
    if (eq) {
      lib.SetParam(i, i, 2 + round % 7, 5 + round % 91);
      lib.SetParam(i, i, 9 + round % 7, 1 + (round * 37) % 243);
    } else {
      lib.SetParam(i, i, 2 + round % 2, round % 50);
      lib.SetParam(i, i, 4 + round % 2, round % 101);
    }
    if (round % 50 == 25) {
      // Round 25 selects 44100, round 75 selects 48000, and so on in turn.
      lib.host.cmdArg0 = round % 100 == 25 ? 44100 : 48000;
      lib.host.sampleRate = lib.host.cmdArg0;
      lib.Command(FXCMD_SAMPLE_RATE);
    }
    if (round % 40 == 10) {
      EXPECT_EQ(lib.SetState(-1, state), 0);
    }
    if (round % 60 == 30) {
      // The engine thread goes on calling process for instance 3 while it is gone.
      lib.Destroy(3);
      EXPECT_EQ(lib.Create(3), 3);
      lib.Start(3);
    }
    if (round % 30 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The flag must be set before join, and the library unloaded only after it, as the engine thread
  // runs code in it.
  stop = true;
  engine.join();
  EXPECT_GT(calls.load(), 0);
  lib.Unload();
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, PluginConcurrency, ::testing::Values(PluginHarness::EQ, PluginHarness::ECHO),
                         [](const auto& info) { return std::string(std::strcmp(info.param, PluginHarness::EQ) == 0 ? "Eq" : "Echo"); });

}  // namespace
