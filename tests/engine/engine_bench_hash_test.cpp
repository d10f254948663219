// The engine benchmark's FOH show at 64 frames leaves the expected device output: the hash
// that guards bit-exactness while the engine is optimised.
#include "bench/engine_scenarios.h"
#include "engine_fixture.h"
#include "fxhost/fxhost.h"

TEST_F(EngineTest, BenchmarkFohShowKeepsItsOutputHash) {
  bench::SetUp(bench::S1, 48000, 64);
  ASSERT_EQ(gEngineRunState, ENG_RUNNING);
  bench::InputSignal in;
  bench::OutputHash hash;
  for (int b = 0; b < 200; ++b) {
    bench::FeedInputs(in);
    VirtualRunBlock();
    hash.Add();
  }
  bench::TearDown();
  EXPECT_EQ(hash.value, 0xb4cc75b17008e103ull);
}
