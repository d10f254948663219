// The echo's processing call through the real exports, against a frame-by-frame model written
// here (absolute frame indices, an unbounded history instead of the ring), and the Part's
// edge cases as tables.
#include <limits>
#include <random>

#include "plugins/plugin_harness.h"
#include "win32_testing.h"

namespace {

constexpr int32_t kRate = 48000;

// One instance: every value the call reads, by frame.
struct EchoModel {
  int32_t p[9] = {0, 5, 200, 200, 0, 0, 55, 55, 0};
  int32_t width = 4;          // bytes per sample
  int64_t frame = 0;          // frames written so far
  std::vector<int32_t> ring[2];  // input plus feedback, per channel, by frame
  int64_t change[2] = {};     // frame of the last start or delay change of a side
  int64_t delayFrames[2] = {};
  int64_t feedbackWait[2] = {};  // bytes
  uint32_t maxDelayMs = 3000;

  int64_t DelayBytes(int32_t side) const {
    int64_t ms = std::min<int64_t>(p[2 + side], maxDelayMs);
    return (ms * kRate / 1000) * width * 2;
  }
  void Restart(int32_t side) {
    change[side] = frame;
    delayFrames[side] = DelayBytes(side) / (2 * width);
    feedbackWait[side] = DelayBytes(side);
  }
  void Start() {
    Restart(0);
    Restart(1);
  }
  int32_t Cut(int64_t v) const {
    return width == 4 ? static_cast<int32_t>(static_cast<uint32_t>(v)) : static_cast<int16_t>(static_cast<uint16_t>(v));
  }
  template <typename T>
  void Piece(T* x, int64_t frames) {
    static const int32_t source[26] = {128, 124, 120, 116, 112, 108, 104, 100, 96, 92, 88, 84, 78,
                                       72,  66,  60,  54,  48,  42,  36,  30,  24, 18, 12, 6,  0};
    int64_t first = frame;
    for (int64_t n = 0; n < frames; n++) ring[0].push_back(x[2 * n]), ring[1].push_back(x[2 * n + 1]);
    frame += frames;
    int32_t g = source[(p[1] - 4) / 4];
    if (g != 128)
      for (int64_t n = 0; n < 2 * frames; n++) x[n] = static_cast<T>(Cut(static_cast<int64_t>(x[n]) * g >> 7));
    for (int32_t side = 0; side < 2; side++) {
      int32_t target = p[8] == 0 ? side : 1 - side;
      int64_t level = (static_cast<int64_t>(p[6 + side]) - 5) * (1 << 20) / 100;
      int64_t feedback = static_cast<int64_t>(p[4 + side]) * (1 << 20) / 100;
      for (int64_t n = 0; n < frames; n++) {
        int64_t t = first + n;
        if (t - change[side] < delayFrames[side]) continue;  // still waiting for the delay
        int64_t d = ring[side][t - delayFrames[side]];
        T& o = x[2 * n + target];
        o = static_cast<T>(Cut(o + static_cast<int64_t>(static_cast<int32_t>(d * level >> 20))));
        if (feedback == 0) continue;
        int32_t f = static_cast<int32_t>(static_cast<int64_t>(o) * feedback >> 20);
        if (f > -4 && f < 4) f = 0;
        if (feedbackWait[side] > 0)
          feedbackWait[side] -= 2 * width;
        else
          ring[target][t] = Cut(static_cast<int64_t>(ring[target][t]) + f);
      }
    }
  }
  // A call: nothing while bypassed; blocks beyond 64 KiB in 64 KiB pieces.
  template <typename T>
  void Process(std::vector<T>& x) {
    if (p[0] != 0) return;
    int64_t frames = static_cast<int64_t>(x.size()) / 2, pieceFrames = 65536 / (2 * width);
    for (int64_t at = 0; at < frames; at += pieceFrames) Piece(x.data() + 2 * at, std::min(pieceFrames, frames - at));
  }
};

class EchoProcess : public ::testing::Test {
 protected:
  void SetUp() override { lib.Load(PluginHarness::ECHO, kRate, 4); }
  void TearDown() override {
    KuvSetGlobalAllocLimit(0);
    lib.Unload();
  }
  // Sets a parameter in both the library (through the console's set-and-apply) and the model.
  void Set(EchoModel& m, int32_t param, int32_t v) {
    lib.SetParam(0, 0, param, v);
    m.p[param] = v;
    if (param == 2 || param == 3) pending_[param - 2] = true;
  }
  template <typename T>
  void RunBoth(EchoModel& m, std::vector<T>& block) {
    for (int32_t side = 0; side < 2; side++)
      if (pending_[side] && m.p[0] == 0) m.Restart(side), pending_[side] = false;
    std::vector<T> expected = block;
    m.Process(expected);
    lib.Process(0, block.data(), static_cast<int32_t>(block.size() * sizeof(T)));
    ASSERT_EQ(block, expected);
  }
  PluginHarness lib;
  bool pending_[2] = {false, false};
};

TEST_F(EchoProcess, MatchesTheFrameModelBitForBit) {
  for (int width : {4, 2}) {
    for (uint32_t seed = 1; seed <= 3; seed++) {
      lib.Unload();
      lib.Load(PluginHarness::ECHO, kRate, width);
      std::mt19937 rng(seed * 7 + width);
      ASSERT_EQ(lib.Create(0, width), 0);
      EchoModel m;
      m.width = width;
      pending_[0] = pending_[1] = false;
      auto randomParam = [&](int32_t param) {
        switch (param) {
          case 0: return static_cast<int32_t>(rng() % 10 == 0);
          case 1: return static_cast<int32_t>(5 + rng() % 101);
          case 2:
          case 3: return static_cast<int32_t>(rng() % 4 == 0 ? rng() % 3500 : rng() % 40);
          case 4:
          case 5: return static_cast<int32_t>(rng() % 3 == 0 ? 0 : rng() % 101);
          case 6:
          case 7: return static_cast<int32_t>(5 + rng() % 101);
          default: return static_cast<int32_t>(rng() % 2);
        }
      };
      for (int32_t param = 1; param < 9; param++) Set(m, param, randomParam(param));
      lib.Start(0);
      m.Start();
      pending_[0] = pending_[1] = false;
      for (int call = 0; call < 150; call++) {
        if (call % 5 == 2) {
          int32_t param = static_cast<int32_t>(rng() % 9);
          Set(m, param, randomParam(param));
        }
        size_t frames = rng() % 20 == 0 ? 9000 + rng() % 12000 : 1 + rng() % 1500;
        if (width == 4) {
          std::vector<int32_t> block(2 * frames);
          for (int32_t& s : block) s = static_cast<int32_t>(rng() % (1u << 24)) - (1 << 23);
          RunBoth(m, block);
        } else {
          std::vector<int16_t> block(2 * frames);
          for (int16_t& s : block) s = static_cast<int16_t>(rng());
          RunBoth(m, block);
        }
        if (HasFatalFailure()) {
          ADD_FAILURE() << "width " << width << " seed " << seed << " call " << call;
          return;
        }
      }
    }
  }
}

// Source unity, strength unity, no feedback: the output is the input plus the input of one delay
// earlier, once that delay has passed.
std::vector<int32_t> Ramp(int64_t from, size_t frames) {
  std::vector<int32_t> block(2 * frames);
  for (size_t n = 0; n < frames; n++) {
    block[2 * n] = static_cast<int32_t>(from + n + 1);
    block[2 * n + 1] = -static_cast<int32_t>(from + n + 1);
  }
  return block;
}

TEST_F(EchoProcess, HundredMillisecondsStartsAtByte1536OfTheTenthCall) {
  ASSERT_EQ(lib.Create(0), 0);
  lib.SetParam(0, 0, 2, 100);
  lib.SetParam(0, 0, 3, 100);
  lib.SetParam(0, 0, 6, 105);
  lib.SetParam(0, 0, 7, 105);
  lib.Start(0);
  for (int call = 0; call < 9; call++) {
    std::vector<int32_t> block = Ramp(call * 512, 512), in = block;
    lib.Process(0, block.data(), 4096);
    ASSERT_EQ(block, in) << "call " << call;
  }
  std::vector<int32_t> block = Ramp(9 * 512, 512), in = block;
  lib.Process(0, block.data(), 4096);
  for (int32_t n = 0; n < 512; n++) {
    int64_t t = 9 * 512 + n;
    int32_t echo = n < 192 ? 0 : static_cast<int32_t>(t - 4800 + 1);
    ASSERT_EQ(block[2 * n], in[2 * n] + echo) << n;
    ASSERT_EQ(block[2 * n + 1], in[2 * n + 1] - echo) << n;
  }
}

// The feedback dead zone: a feedback value of -3..3 is dropped, -4 and 4 are written.
TEST_F(EchoProcess, FeedbackDeadZone) {
  struct Case {
    int32_t impulse, firstRepeat, secondRepeat;
  } cases[] = {{3, 3, 0}, {-3, -3, 0}, {4, 8, 8}, {-4, -8, -8}, {1000, 2000, 2000}};
  for (const Case& c : cases) {
    lib.Unload();
    lib.Load(PluginHarness::ECHO, kRate, 4);
    ASSERT_EQ(lib.Create(0), 0);
    lib.SetParam(0, 0, 2, 1);    // 48 frames
    lib.SetParam(0, 0, 4, 100);  // feedback 100 %
    lib.SetParam(0, 0, 6, 105);
    lib.SetParam(0, 0, 7, 5);
    lib.Start(0);
    std::vector<int32_t> block(2 * 400, 0);
    block[2 * 200] = c.impulse;  // well after twice the delay
    lib.Process(0, block.data(), 3200);
    EXPECT_EQ(block[2 * 200], c.impulse);
    EXPECT_EQ(block[2 * 248], c.firstRepeat) << c.impulse;
    EXPECT_EQ(block[2 * 296], c.secondRepeat) << c.impulse;
  }
}

// An impulse within the first delay after a start is echoed once, even at 100 % feedback.
TEST_F(EchoProcess, ImpulseInTheFirstDelayIsEchoedOnce) {
  ASSERT_EQ(lib.Create(0), 0);
  lib.SetParam(0, 0, 2, 1);
  lib.SetParam(0, 0, 4, 100);
  lib.SetParam(0, 0, 6, 105);
  lib.SetParam(0, 0, 7, 5);
  lib.Start(0);
  std::vector<int32_t> block(2 * 400, 0);
  block[2 * 10] = 5000;
  lib.Process(0, block.data(), 3200);
  for (int32_t n = 0; n < 400; n++) EXPECT_EQ(block[2 * n], n == 10 || n == 58 ? 5000 : 0) << n;
}

TEST_F(EchoProcess, CrossModeSendsTheLeftEchoRight) {
  ASSERT_EQ(lib.Create(0), 0);
  lib.SetParam(0, 0, 2, 1);
  lib.SetParam(0, 0, 6, 105);
  lib.SetParam(0, 0, 7, 5);
  lib.SetParam(0, 0, 8, 1);
  lib.Start(0);
  std::vector<int32_t> block(2 * 100, 0);
  block[2 * 10] = 777;  // left only
  lib.Process(0, block.data(), 800);
  for (int32_t n = 0; n < 100; n++) {
    EXPECT_EQ(block[2 * n], n == 10 ? 777 : 0) << n;
    EXPECT_EQ(block[2 * n + 1], n == 58 ? 777 : 0) << n;
  }
}

// Source unity, delay 0, strength unity: twice the input, wrapping at the sample width.
TEST_F(EchoProcess, DelayZeroDoublesAndWrapsSixteenBits) {
  lib.Unload();
  lib.Load(PluginHarness::ECHO, kRate, 2);
  ASSERT_EQ(lib.Create(0, 2), 0);
  for (int32_t p : {2, 3}) lib.SetParam(0, 0, p, 0);
  for (int32_t p : {6, 7}) lib.SetParam(0, 0, p, 105);
  lib.Start(0);
  std::vector<int16_t> block = {100, -100, 20000, -20000, 32767, -32768};
  lib.Process(0, block.data(), 12);
  EXPECT_EQ(block, (std::vector<int16_t>{200, -200, -25536, 25536, -2, 0}));
}

// A delay above the ring's maximum is kept in the records and limited when converted; a refused
// ring is 64 KiB smaller with a shorter maximum; without any ring the creation is refused.
TEST_F(EchoProcess, DelayLimitsAndRefusedMemory) {
  struct Case {
    size_t limit;          // largest block the allocator gives, 0 none
    int32_t expectDelayMs; // where the echo of a 5000 ms delay lands
  } cases[] = {{0, 3000}, {1217536 + 127, 2000}};
  for (const Case& c : cases) {
    lib.Unload();
    KuvSetGlobalAllocLimit(c.limit);
    lib.Load(PluginHarness::ECHO, kRate, 4);
    ASSERT_EQ(lib.Create(0), 0);
    lib.host.cmdArg0 = 0;  // from a networked console: stored as well
    lib.host.cmdArg1 = 2;
    lib.host.cmdArg4 = 5000;
    lib.Command(FXCMD_PEER_PARAM);
    lib.SetParam(0, 0, 6, 105);
    lib.SetParam(0, 0, 7, 5);
    lib.Start(0);
    int64_t echoFrame = static_cast<int64_t>(c.expectDelayMs) * 48, t = 0;
    std::vector<int32_t> block(2 * 8000);
    bool heard = false;
    while (t < echoFrame + 8000) {
      std::fill(block.begin(), block.end(), 0);
      if (t == 0) block[0] = 4444;
      lib.Process(0, block.data(), static_cast<int32_t>(block.size() * 4));
      for (int64_t n = 0; n < 8000; n++)
        if ((t + n) != 0 && block[2 * n] != 0) {
          EXPECT_EQ(t + n, echoFrame);
          EXPECT_EQ(block[2 * n], 4444);
          heard = true;
        }
      t += 8000;
    }
    EXPECT_TRUE(heard);
    std::vector<uint8_t> blob = lib.GetState(0);
    int32_t stored;
    std::memcpy(&stored, blob.data() + 40, 4);  // the left delay follows the mode
    EXPECT_EQ(stored, 5000);
  }
  lib.Unload();
  KuvSetGlobalAllocLimit(131072 + 128);
  lib.Load(PluginHarness::ECHO, kRate, 4);
  EXPECT_EQ(lib.Create(0), -1);
  ASSERT_EQ(lib.CountRequests(FXREQ_MESSAGE_BOX), 1);
  EXPECT_EQ(lib.requests[0].text, "Memory Allocation Error!\nThe ZEF FX Echo/Delay Can Not Function!");
  EXPECT_EQ(lib.requests[0].caption, "ERROR!");
  EXPECT_EQ(lib.requests[0].args[1], 0x1040);
  KuvSetGlobalAllocLimit(0);
  EXPECT_EQ(lib.Create(0), 0);  // the slot was left free
}

// Bypass, a zero or broken block: the buffer comes back bit-identical and nothing moves, so
// the echo resumes where it paused.
TEST_F(EchoProcess, PausesMoveNothing) {
  ASSERT_EQ(lib.Create(0), 0);
  lib.SetParam(0, 0, 2, 1);
  lib.SetParam(0, 0, 6, 105);
  lib.SetParam(0, 0, 7, 5);
  lib.Start(0);
  std::vector<int32_t> block(2 * 40, 0);
  block[0] = 900;
  lib.Process(0, block.data(), 320);  // 40 frames: the echo is 8 frames into the next block
  lib.SetParam(0, 0, 0, 1);
  std::vector<int32_t> other(2 * 40, 5);
  lib.Process(0, other.data(), 320);
  EXPECT_EQ(other, std::vector<int32_t>(80, 5));
  lib.SetParam(0, 0, 0, 0);
  lib.host.channelsPerFrame = 1;
  lib.Process(0, other.data(), 320);
  lib.host.channelsPerFrame = 2;
  lib.Process(0, other.data(), 12);
  EXPECT_EQ(other, std::vector<int32_t>(80, 5));
  std::fill(block.begin(), block.end(), 0);
  lib.Process(0, block.data(), 320);
  for (int32_t n = 0; n < 40; n++) EXPECT_EQ(block[2 * n], n == 8 ? 900 : 0) << n;
}

}  // namespace
