// The equaliser's processing call through the real exports, against a plain per-sample model of
// the chain written here: cookbook designs in double, sums in extended precision in the stated
// order, halves to even, results saturated to the sample width.
#include <cmath>
#include <limits>
#include <random>

#include "plugins/plugin_harness.h"

namespace {

// Feeds the same parameters and blocks to the loaded equaliser and to EqModel, then compares the
// samples integer by integer. Parameter numbers pass through the table functions to become hertz,
// decibels and gains, from which Peaking and Pass compute the coefficients that Process runs. Both
// sides carry filter history from block to block, so they must get the same calls in the same
// order, with Start after the initial parameters. One test measures the level of a sine instead,
// and another compares with values worked out by hand.
constexpr double kPi = 3.14159265358979;

// Steps of 5, 10 and 100 Hz that join without a gap: 13 gives 100, 14 gives 110, 103 gives 1000,
// 104 gives 1100 and 243 gives 15000.
double TableFrequency(int32_t i) {
  if (i <= 1) return 40;
  if (i <= 13) return 45 + 5 * (i - 2);
  if (i <= 103) return 110 + 10 * (i - 14);
  return 1100 + 100 * (i - 104);
}
// Integer division lets three neighbouring values share a decibel: 49, 50 and 51 all give 0. The
// ends 5 and 95 give +15 and -15.
int32_t GainDb(int32_t v) { return 15 - (v - 4) / 3; }
// Gain in 128ths, four values to an entry: 5 reads entry 0 (unity), 24 entry 5 (64) and 105 entry
// 25 (silence). From 108 on the index would pass the end of the table.
int32_t InputGain(int32_t v) {
  static const int32_t t[26] = {128, 115, 102, 90, 77, 64, 58, 51, 45, 38, 32, 26, 19,
                                15,  14,  13,  12, 10, 9,  8,  6,  5,  4,  3,  1,  0};
  return t[(v - 4) / 4];
}

struct Biquad {
  double b0, b1, b2, a1, a2;
};

// A is the square root of the linear gain and the centre gain is A squared, about 3.98 at +12 dB.
// At g = 0 numerator and denominator are equal, so the filter changes nothing. f must lie strictly
// between 0 and half the rate, because the sine is a divisor.
Biquad Peaking(double f, double bwTenths, double g, double rate) {
  // The last bits of the coefficients depend on the digits of kPi and on the order of these
  // operations, and a changed bit can move a rounded sample.
  double w0 = f * (kPi * 2) / rate, s = std::sin(w0);
  double alpha = std::sinh(std::log(2.0) * 0.5 * (bwTenths / 10) * (w0 / s)) * s;
  double A = std::pow(10.0, g / 40), a0 = 1 + alpha / A;
  double b1 = -2 * std::cos(w0) / a0;
  return {(1 + alpha * A) / a0, b1, (1 - alpha * A) / a0, b1, (1 - alpha / A) / a0};
}
// The divisor 1.2 is 2Q, so Q is 0.6. The numerator is b0 times 1, -2, 1 for the high-pass, which
// cancels a constant input, or b0 times 1, 2, 1 for the low-pass.
Biquad Pass(double f, double rate, bool high) {
  double w0 = f * (kPi * 2) / rate, alpha = std::sin(w0) / 1.2, c = std::cos(w0), a0 = 1 + alpha;
  double b0 = high ? (1 + c) * 0.5 / a0 : (1 - c) * 0.5 / a0;
  double b1 = high ? -(1 + c) / a0 : (1 - c) / a0;
  return {b0, b1, b0, -2 * c / a0, (1 - alpha) / a0};
}

// One instance of the chain, sample by sample.
struct EqModel {
  // 0 bypass, 1 input gain, 2-8 band gains, 9-15 band centres, 16-22 bandwidths, 23 and 24
  // low-pass and high-pass frequency, 25 and 26 their switches, 27-33 band switches.
  int32_t p[34];
  double rate = 48000;
  // In running order: bands 0-6, then the high-pass at 7 and the low-pass at 8, the reverse of
  // their parameter order.
  Biquad stage[9];
  // Derived from p by Start and Set; a direct write to p leaves it and the designs stale until the
  // next Start.
  int32_t gainDb[7];
  double hist[9][8] = {};
  int32_t silent = 1;

  EqModel() {
    const int32_t defaults[34] = {0,  5,  50, 50,  50,  50,  50,  50,  50, 13, 23, 43, 103, 123, 153, 213, 9,
                                  9,  9,  9,  9,   9,   9,   193, 13,  0,  0,  1,  1,  1,   1,   1,   1,   1};
    std::copy(defaults, defaults + 34, p);
  }
  // Reads gainDb[k], so the gain must be updated first. A stored bandwidth of 9 means 10 tenths,
  // one octave.
  void Band(int32_t k) {  // k 0-6
    stage[k] = Peaking(TableFrequency(p[9 + k]), p[16 + k] + 1, gainDb[k], rate);
  }
  void Start() {
    for (int32_t k = 0; k < 7; k++) gainDb[k] = GainDb(p[2 + k]), Band(k);
    stage[7] = Pass(TableFrequency(p[24]), rate, true);
    stage[8] = Pass(TableFrequency(p[23]), rate, false);
    for (auto& h : hist)
      for (double& v : h) v = 0;
    silent = 1;
  }
  // Only the affected stage is redesigned, and history is kept, so a change between blocks
  // continues from the old filter state.
  void Set(int32_t param, int32_t v) {
    p[param] = v;
    if (param >= 2 && param <= 8) gainDb[param - 2] = GainDb(v), Band(param - 2);
    // Centres and bandwidths share the formula: parameters 11 and 18 give 2 and 9 % 7 = 2, the
    // same band.
    if (param >= 9 && param <= 22) Band((param - 9) % 7);
    if (param == 23) stage[8] = Pass(TableFrequency(v), rate, false);
    if (param == 24) stage[7] = Pass(TableFrequency(v), rate, true);
  }
  // A band at 0 dB is skipped even when switched on. A skipped stage keeps its old history and
  // resumes from it later.
  bool Active(int32_t s) const {
    if (s < 7) return p[27 + s] != 0 && gainDb[s] != 0;
    return s == 7 ? p[26] != 0 : p[25] != 0;
  }
  template <typename T>
  void Process(std::vector<T>& x) {
    // Bypass leaves before history and the silent flag are touched, so both survive a bypassed
    // stretch.
    if (p[0] != 0 || x.empty()) return;
    int32_t g = InputGain(p[1]);
    if (g != 128)
      for (T& s : x) s = static_cast<T>(static_cast<int64_t>(s) * g >> 7);
    bool allZero = true;
    for (T s : x) allZero = allZero && s == 0;
    // Zero input alone is not enough: after a block with non-zero output the filters still run, so
    // that their tails can ring out.
    bool silentNow = silent == 1 && allZero;
    for (int32_t s = 0; s < 9; s++) {
      if (!Active(s)) continue;
      double* h = hist[s];
      if (silentNow) {
        for (int k = 0; k < 8; k++) h[k] = 0;
        continue;
      }
      const Biquad& c = stage[s];
      for (size_t n = 0; n < x.size(); n++) {
        double* ch = h + (n % 2) * 4;  // x1, x2, y1, y2
        long double in = static_cast<double>(x[n]);
        // The order of the terms is part of the expected result, as another order can round
        // differently.
        long double y = static_cast<long double>(c.b2) * ch[1] + static_cast<long double>(c.b1) * ch[0] +
                        static_cast<long double>(c.b0) * in - static_cast<long double>(c.a2) * ch[3] -
                        static_cast<long double>(c.a1) * ch[2];
        ch[1] = ch[0];
        ch[0] = static_cast<double>(in);
        ch[3] = ch[2];
        // Feedback keeps the value before integer rounding and saturation, so neither error
        // re-enters this stage; the next stage does get the rounded sample.
        ch[2] = static_cast<double>(y);
        // NaN becomes 0. In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        long double r = y == y ? std::nearbyintl(y) : 0;
        long double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
        // The limits are tested before the cast because converting an out-of-range value to an
        // integer is undefined.
        x[n] = r <= lo ? std::numeric_limits<T>::min() : r >= hi ? std::numeric_limits<T>::max() : static_cast<T>(r);
      }
    }
    bool outZero = true;
    for (T s : x) outZero = outZero && s == 0;
    silent = outZero ? 1 : 0;
  }
};

// The model keeps its history order xL1, xL2, yL1, yL2 per channel as in the chain.
static_assert(sizeof(EqModel::hist[0]) == 8 * sizeof(double));

int32_t RandomParam(std::mt19937& rng, int32_t param) {
  static const int32_t lo[34] = {0, 5, 5, 5, 5, 5, 5, 5, 5, 1, 1, 1, 1, 1, 1, 1, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static const int32_t hi[34] = {1,  105, 95, 95, 95, 95, 95, 95, 95, 243, 243, 243, 243, 243, 243, 243, 29,
                                 29, 29,  29, 29, 29, 29, 243, 243, 1, 1,  1,   1,   1,   1,   1,   1,   1};
  if (param == 0) return rng() % 8 == 0;  // bypass now and then
  return lo[param] + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi[param] - lo[param] + 1));
}

template <typename T>
void RunAgainstModel(int32_t rate, uint32_t seed) {
  PluginHarness lib;
  lib.Load(PluginHarness::EQ, rate, sizeof(T));
  std::mt19937 rng(seed);
  ASSERT_EQ(lib.Create(2, sizeof(T)), 0);
  EqModel model;
  model.rate = rate;
  for (int32_t param = 0; param < 34; param++) {
    int32_t v = RandomParam(rng, param);
    lib.SetParam(0, 2, param, v);
    // Written straight to p, since Start below derives all designs at once.
    model.p[param] = v;
  }
  lib.Start(0);
  model.Start();
  for (int32_t call = 0; call < 120; call++) {
    if (call % 9 == 4) {  // one parameter changes between blocks, as from the console
      int32_t param = 1 + static_cast<int32_t>(rng() % 33);
      int32_t v = RandomParam(rng, param);
      lib.SetParam(0, 2, param, v);
      model.Set(param, v);
    }
    size_t frames = 1 + rng() % 600;
    std::vector<T> block(2 * frames);
    int kind = static_cast<int>(rng() % 6);
    for (T& s : block) {
      if (kind <= 1) s = 0;  // silence runs
      else if (kind == 2) s = static_cast<T>(static_cast<int64_t>(rng()) - (1ll << 31));  // full scale
      else if (sizeof(T) == 4) s = static_cast<T>(static_cast<int32_t>(rng() % (1u << 24)) - (1 << 23));
      else s = static_cast<T>(static_cast<int32_t>(rng() % 65536) - 32768);
    }
    // Copied before either side runs, because both process in place.
    std::vector<T> expected = block;
    model.Process(expected);
    lib.Process(0, block.data(), static_cast<int32_t>(block.size() * sizeof(T)));
    ASSERT_EQ(block, expected) << "call " << call << " frames " << frames << " seed " << seed;
  }
  lib.Unload();
}

TEST(EqChain, MatchesThePerSampleModelBitForBit) {
  for (uint32_t seed = 1; seed <= 6; seed++) {
    RunAgainstModel<int32_t>(seed % 2 ? 48000 : 44100, seed);
    RunAgainstModel<int16_t>(seed % 2 ? 44100 : 48000, seed + 100);
  }
}

// A band at +12 dB passes a sine at its centre 12 dB louder (within 0.1 dB).
TEST(EqChain, SineAtEachBandCentreHasTheDesignLevel) {
  const int32_t centres[7] = {100, 200, 400, 1000, 3000, 6000, 12000};
  for (int32_t band = 0; band < 7; band++) {
    PluginHarness lib;
    lib.Load(PluginHarness::EQ, 48000, 4);
    ASSERT_EQ(lib.Create(0), 0);
    lib.SetParam(0, 0, 2 + band, 13);  // +12 dB
    lib.Start(0);
    // 47 blocks are about one second. Only the last 20 are measured, so the filter has 27 blocks
    // to settle.
    const int32_t frames = 1024, blocks = 47;
    double inPower = 0, outPower = 0;
    int64_t t = 0;
    for (int32_t b = 0; b < blocks; b++) {
      std::vector<int32_t> block(2 * frames);
      std::vector<double> in(frames);
      for (int32_t n = 0; n < frames; n++, t++) {
        // t runs on across blocks to keep the phase continuous. The amplitude of 2^20 leaves room
        // for a gain of about 4 without saturation.
        in[n] = std::sin(2 * M_PI * centres[band] * static_cast<double>(t) / 48000) * (1 << 20);
        block[2 * n] = block[2 * n + 1] = static_cast<int32_t>(std::lround(in[n]));
      }
      lib.Process(0, block.data(), frames * 8);
      if (b >= blocks - 20)
        for (int32_t n = 0; n < frames; n++) {
          inPower += in[n] * in[n];
          outPower += static_cast<double>(block[2 * n]) * block[2 * n];
        }
    }
    double db = 10 * std::log10(outPower / inPower);
    EXPECT_NEAR(db, 12.0, 0.1) << "band " << band + 1;
    lib.Unload();
  }
}

TEST(EqChain, BypassInputGainAndRounding) {
  PluginHarness lib;
  lib.Load(PluginHarness::EQ, 48000, 4);
  ASSERT_EQ(lib.Create(0), 0);
  lib.SetParam(0, 0, 1, 24);  // input gain 64/128
  lib.Start(0);
  std::vector<int32_t> block = {1, -1, 3, -3, 5, 7};
  lib.Process(0, block.data(), 24);
  // The shift rounds down, not towards zero: -3 x 64 = -192, and -192 >> 7 is -2, while 3 gives 1.
  EXPECT_EQ(block, (std::vector<int32_t>{0, -1, 1, -2, 2, 3}));
  lib.SetParam(0, 0, 0, 1);  // bypass: bit-exact, no input gain
  block = {1, -1, 3, -3, 5, 7};
  lib.Process(0, block.data(), 24);
  EXPECT_EQ(block, (std::vector<int32_t>{1, -1, 3, -3, 5, 7}));
  lib.Unload();
}

// At 22050 Hz a band at 12 kHz and a low-pass at 15 kHz move to 10 kHz; the stored values stay.
TEST(EqChain, FrequenciesAreLimitedUnderHalfTheRate) {
  PluginHarness lib;
  lib.Load(PluginHarness::EQ, 22050, 4);
  ASSERT_EQ(lib.Create(0), 0);
  EqModel model;
  model.rate = 22050;
  auto set = [&](int32_t param, int32_t v) {
    lib.host.cmdArg0 = 0;
    lib.host.cmdArg1 = param;
    lib.host.cmdArg4 = v;
    lib.Command(FXCMD_PEER_PARAM);  // stored as well
    model.p[param] = v;
  };
  set(8, 20);     // band 7 at +10 dB, 12 kHz
  set(23, 243);   // low-pass at 15 kHz, on
  set(25, 1);
  lib.Start(0);
  // Entry 193 is 10000 Hz, below the half rate of 11025. The model gets the limited values by hand
  // because it has no limit of its own.
  model.p[15] = 193;
  model.p[23] = 193;
  model.Start();
  std::mt19937 rng(5);
  for (int call = 0; call < 8; call++) {
    std::vector<int32_t> block(512);
    for (int32_t& s : block) s = static_cast<int32_t>(rng() % (1u << 22)) - (1 << 21);
    std::vector<int32_t> expected = block;
    model.Process(expected);
    lib.Process(0, block.data(), 2048);
    ASSERT_EQ(block, expected);
  }
  std::vector<uint8_t> blob = lib.GetState(0);
  int32_t lowPass, band7;
  // The blob is not in parameter order: parameter 23 is read at value 3 and parameter 15 at value
  // 18.
  std::memcpy(&lowPass, blob.data() + 36 + 4 * 3, 4);
  std::memcpy(&band7, blob.data() + 36 + 4 * 18, 4);
  EXPECT_EQ(lowPass, 243);
  EXPECT_EQ(band7, 213);
  lib.Unload();
}

// A start at another rate than the library's rebuilds the designs at the new rate.
TEST(EqChain, StartAtANewRateRedesigns) {
  PluginHarness lib;
  lib.Load(PluginHarness::EQ, 48000, 4);
  ASSERT_EQ(lib.Create(0), 0);
  lib.SetParam(0, 0, 5, 20);  // band 4 at +10 dB
  // Changed after loading and creation, so only the start can bring in the new rate.
  lib.host.sampleRate = 96000;
  lib.Start(0);
  EqModel model;
  model.rate = 96000;
  model.p[5] = 20;
  model.Start();
  std::vector<int32_t> block(256);
  for (size_t n = 0; n < block.size(); n++) block[n] = static_cast<int32_t>(n * 977 % 20000) - 10000;
  std::vector<int32_t> expected = block;
  model.Process(expected);
  lib.Process(0, block.data(), 1024);
  EXPECT_EQ(block, expected);
  lib.Unload();
}

}  // namespace
