// The equaliser's tables, coefficient design and frequency limit, and the parts of its state and
// presets that only its own code shows (the editor's instance, preset files).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "eq.h"

// Checks the equaliser from inside: its design functions are called directly and their
// coefficients judged by frequency response, and its tables are compared with fixed values. The
// fixture tests drive the library as a host would, through one shared HostRecord: arguments are
// written into the record, a command is sent, and results are read from the record or the
// library's globals. FxInit has to come before any command, and the close command ends each
// fixture test so that the next starts afresh.
extern "C" int32_t FxInit(HostRecord*) noexcept;
extern "C" void FxMainHandler(int32_t) noexcept;

namespace {

using Complex = std::complex<long double>;

// Evaluates the transfer function on the unit circle, with w in radians per sample: 0 is DC and pi
// is Nyquist. The denominator's leading coefficient is taken as 1, so the coefficients must
// already be divided by a0.
Complex Response(const EqBiquad& c, long double w) {
  Complex z1 = std::polar(1.0L, -w), z2 = std::polar(1.0L, -2 * w);
  return (static_cast<long double>(c.b0) + static_cast<long double>(c.b1) * z1 + static_cast<long double>(c.b2) * z2) /
         (1.0L + static_cast<long double>(c.a1) * z1 + static_cast<long double>(c.a2) * z2);
}

// The textbook peaking filter with the bandwidth in octaves, in long double with the exact pi.
EqBiquad Textbook(long double f, long double octaves, long double g, long double rate) {
  const long double pi = std::acos(-1.0L);
  long double w0 = 2 * pi * f / rate, s = std::sin(w0);
  // Turns octaves into the filter's damping; the factor w0 / s makes up for the bilinear
  // transform's squeezing of the bandwidth towards Nyquist.
  long double alpha = s * std::sinh(std::log(2.0L) / 2 * octaves * w0 / s);
  long double A = std::pow(10.0L, g / 40), a0 = 1 + alpha / A;
  // At the centre the response is A / (1 / A) = A squared, which is why A uses g / 40: +15 dB
  // gives A = 2.371 and a gain of 5.623. Every term is divided by a0 to suit Response.
  return {static_cast<double>((1 + alpha * A) / a0), static_cast<double>(-2 * std::cos(w0) / a0),
          static_cast<double>((1 - alpha * A) / a0), static_cast<double>(-2 * std::cos(w0) / a0),
          static_cast<double>((1 - alpha / A) / a0)};
}

TEST(EqDesign, PeakingBandAgainstTheTextbook) {
  for (double rate : {44100.0, 48000.0, 96000.0})
    for (double f : {40.0, 100.0, 1000.0, 6000.0, 15000.0})
      for (int tenths : {1, 10, 30})
        for (int g : {-15, -7, 1, 15}) {
          // The design takes its bandwidth in tenths of an octave, the reference in octaves: 10
          // becomes 1.0.
          EqBiquad a = DesignPeakingBand(f, tenths, g, rate), b = Textbook(f, tenths / 10.0L, g, rate);
          for (double EqBiquad::*m : {&EqBiquad::b0, &EqBiquad::b1, &EqBiquad::b2, &EqBiquad::a1, &EqBiquad::a2})
            EXPECT_NEAR(a.*m, b.*m, 1e-9) << f << " Hz " << tenths << " " << g << " dB at " << rate;
          // The gain at the centre frequency is the band's gain.
          long double w = 2 * std::acos(-1.0L) * f / rate;
          // The tolerance scales with the gain, so a cut to 0.178 is held as tightly in proportion
          // as a boost to 5.623.
          EXPECT_NEAR(static_cast<double>(std::abs(Response(a, w))), std::pow(10.0, g / 20.0), 1e-6 * std::pow(10.0, g / 20.0));
        }
}

TEST(EqDesign, ZeroDecibelsIsTheIdentityAndOppositeGainsInvert) {
  EqBiquad flat = DesignPeakingBand(1000, 10, 0, 48000);
  EXPECT_EQ(flat.b0, 1.0);
  // At 0 dB the numerator equals the denominator, so poles and zeros cancel and the signal passes
  // unchanged at any frequency.
  EXPECT_EQ(flat.b1, flat.a1);
  EXPECT_EQ(flat.b2, flat.a2);
  for (double f : {100.0, 3000.0, 12000.0}) {
    // Changing the gain's sign turns A into 1 / A, which swaps numerator and denominator; the two
    // filters in series therefore have magnitude 1 everywhere. The b terms are divided by b0 below
    // because the a terms are already normalised.
    EqBiquad up = DesignPeakingBand(f, 9, 15, 48000), down = DesignPeakingBand(f, 9, -15, 48000);
    // The +15 dB numerator is the -15 dB denominator.
    EXPECT_NEAR(up.b1 / up.b0, down.a1, 1e-12);
    EXPECT_NEAR(up.b2 / up.b0, down.a2, 1e-12);
    for (long double w : {0.01L, 0.3L, 1.0L, 2.5L})
      EXPECT_NEAR(static_cast<double>(std::abs(Response(up, w) * Response(down, w))), 1.0, 1e-9);
  }
}

TEST(EqDesign, HighAndLowPassAtDcNyquistAndCutoff) {
  const long double pi = std::acos(-1.0L);
  for (double f : {100.0, 1000.0, 10000.0}) {
    EqBiquad hp = DesignHighPass(f, 48000), lp = DesignLowPass(f, 48000);
    long double w0 = 2 * pi * f / 48000;
    EXPECT_NEAR(static_cast<double>(std::abs(Response(hp, 0))), 0.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(std::abs(Response(hp, pi))), 1.0, 1e-9);
    // The level at the cutoff is 0.6, about -4.4 dB, not the 0.707 of a Butterworth filter.
    EXPECT_NEAR(static_cast<double>(std::abs(Response(hp, w0))), 0.6, 1e-9);
    EXPECT_NEAR(static_cast<double>(std::abs(Response(lp, 0))), 1.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(std::abs(Response(lp, pi))), 0.0, 1e-9);
    EXPECT_NEAR(static_cast<double>(std::abs(Response(lp, w0))), 0.6, 1e-9);
  }
}

TEST(EqTables, EdgeValues) {
  // Positions count downwards from +15 dB at 6 to -15 dB at 94. A position just outside gives the
  // end's value, and 49 to 51 all give 0 dB.
  struct {
    int32_t v, db;
  } gains[] = {{5, 15}, {6, 15}, {7, 14}, {48, 1}, {49, 0}, {50, 0}, {51, 0}, {52, -1}, {94, -15}, {95, -15}};
  for (auto g : gains) EXPECT_EQ(EqGainDb(g.v), g.db) << g.v;
  struct {
    int32_t v, gain;
  } inputs[] = {{5, 128}, {6, 128}, {7, 128}, {8, 115}, {104, 0}, {105, 0}};
  for (auto g : inputs) EXPECT_EQ(EqInputGain(g.v), g.gain) << g.v;
  // Index 0 is labelled "Off" yet holds 40 Hz like index 1. The entries checked fit steps of 5 Hz
  // up to 100, 10 Hz up to 1000 and 100 Hz above: index 193 is 1000 + 90 * 100 = 10000.
  EXPECT_EQ(EqFrequencyTable[0], 40u);
  EXPECT_EQ(EqFrequencyTable[1], 40u);
  EXPECT_EQ(EqFrequencyTable[13], 100u);
  EXPECT_EQ(EqFrequencyTable[103], 1000u);
  EXPECT_EQ(EqFrequencyTable[193], 10000u);
  EXPECT_EQ(EqFrequencyTable[243], 15000u);
  struct {
    int32_t i;
    const char* label;
  } labels[] = {{0, "Off"}, {1, "40"}, {14, "110"}, {102, "990"}, {103, "1.0k"}, {104, "1.1k"}, {243, "15.0k"}};
  for (auto l : labels) EXPECT_STREQ(EqFrequencyLabels[l.i], l.label);
  EXPECT_EQ(EqBandwidthTable[0], 1u);
  EXPECT_EQ(EqBandwidthTable[9], 10u);
  EXPECT_EQ(EqBandwidthTable[29], 30u);
  EXPECT_STREQ(EqBandwidthLabels[0], "0.1");
  EXPECT_STREQ(EqBandwidthLabels[9], "1.0");
  EXPECT_STREQ(EqBandwidthLabels[29], "3.0");
  char text[8];
  struct {
    int32_t v;
    const char* label;
  } gainLabels[] = {{5, "+15"}, {48, "+1"}, {50, "0"}, {52, "-1"}, {95, "-15"}};
  for (auto g : gainLabels) {
    EqGainLabel(g.v, text);
    EXPECT_STREQ(text, g.label);
  }
}

class EqLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&record, 0, sizeof record);
    record.sampleRate = 48000;
    record.channelsPerFrame = 2;
    record.bytesPerSample = 4;
    // The library works on this same record in later commands, so it is a member that outlives the
    // close in TearDown.
    FxInit(&record);
  }
  void TearDown() override { FxMainHandler(FXCMD_CLOSE); }
  int32_t Create(int32_t channel) {
    record.cmdArg0 = 4;
    record.cmdArg1 = channel;
    FxMainHandler(FXCMD_CREATE);
    return record.newInstance;
  }
  HostRecord record;
};

TEST_F(EqLibrary, ClampAt22050MovesBandAndLowPassOnly) {
  ASSERT_EQ(Create(0), 0);
  SetCurrentParam(0, EQP_LOWPASS_FREQ, 243);
  SetCurrentParam(0, EQP_HIGHPASS_FREQ, 243);
  // Current and stored values are separate, so the stored one is set by hand to show that the
  // clamp leaves it alone.
  gSlots[0].storedParams[EQP_LOWPASS_FREQ] = 243;
  record.cmdArg0 = 22050;
  FxMainHandler(FXCMD_SAMPLE_RATE);
  // The limit is half the rate less 1000 Hz: 22050 / 2 - 1000 = 10025. The highest table entry
  // within it is index 193, 10000 Hz, where band 7 lands from 213 (12000 Hz); band 6 at 153 (6000
  // Hz) stays.
  EXPECT_EQ(gFrequencyLimitHz, 10025);
  EXPECT_EQ(CurrentParam(0, EQP_BAND7_FREQ), 193);
  EXPECT_EQ(CurrentParam(0, EQP_BAND1_FREQ + 5), 153);
  EXPECT_EQ(CurrentParam(0, EQP_LOWPASS_FREQ), 193);
  EXPECT_EQ(CurrentParam(0, EQP_HIGHPASS_FREQ), 243);
  EXPECT_EQ(gSlots[0].storedParams[EQP_BAND7_FREQ], 213);
  EXPECT_EQ(gSlots[0].storedParams[EQP_LOWPASS_FREQ], 243);
  // 44100 Hz: limit 21050, nothing of the table is above it.
  record.cmdArg0 = 44100;
  FxMainHandler(FXCMD_SAMPLE_RATE);
  EXPECT_EQ(gFrequencyLimitHz, 21050);
  // The rate in force again: nothing is redesigned.
  uint32_t sequence = gEqDsp.stageCoeffs[0][0].sequence.load();
  // cmdArg0 still holds 44100, so this repeats the rate; an unchanged sequence number shows that
  // no new coefficients were published.
  FxMainHandler(FXCMD_SAMPLE_RATE);
  EXPECT_EQ(gEqDsp.stageCoeffs[0][0].sequence.load(), sequence);
}

TEST_F(EqLibrary, WindowBlockOpensTheEditorOnlyOffRemotes) {
  ASSERT_EQ(Create(3), 0);
  ASSERT_EQ(Create(4), 1);
  uint8_t blob[8192];
  int32_t bytes = WriteEqInstanceData(-1, blob);
  ASSERT_EQ(bytes, 60 + 2 * 156);
  // The window block is the last 24 of the 60 fixed bytes: with two instances the data is 372
  // bytes long and the block starts at 348. Its word at offset 20 names the instance to show.
  uint8_t* window = blob + bytes - 24;
  WriteLe32(window, 1);
  WriteLe32(window + 20, 1);
  record.networkMode = 2;
  EXPECT_EQ(ReadEqInstanceData(-1, bytes, blob), 0);
  EXPECT_EQ(gShownInstance, -1);
  record.networkMode = 0;
  EXPECT_EQ(ReadEqInstanceData(-1, bytes, blob), 0);
  EXPECT_EQ(gShownInstance, 1);
  WriteLe32(window + 20, 48);  // an instance the library cannot hold is not shown
  // Starting again clears the shown instance; otherwise the 1 from the previous read could hide
  // the result.
  FxMainHandler(FXCMD_CLOSE);
  FxInit(&record);
  ASSERT_EQ(ReadEqInstanceData(-1, bytes, blob), 0);
  EXPECT_EQ(gShownInstance, -1);
}

TEST_F(EqLibrary, PresetFilesKeepTheStoredBypass) {
  ASSERT_EQ(Create(0), 0);
  ASSERT_EQ(Create(1), 1);
  SetCurrentParam(0, EQP_BAND1_GAIN + 2, 20);
  SetCurrentParam(0, EQP_BYPASS, 1);
  // Saving and loading take only a path and work on the shown instance, so this index picks the
  // source here and the target below.
  gShownInstance = 0;
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "kuv_eq_presets";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "a.eq").string();
  ASSERT_TRUE(SaveEqPresetTo(path.c_str()));
  EXPECT_EQ(std::filesystem::file_size(path), 164u);
  gSlots[1].storedParams[EQP_BYPASS] = 1;
  gShownInstance = 1;
  LoadEqPresetFrom(path.c_str());
  EXPECT_EQ(gSlots[1].storedParams[EQP_BAND1_GAIN + 2], 20);
  EXPECT_EQ(CurrentParam(1, EQP_BAND1_GAIN + 2), 20);
  EXPECT_EQ(CurrentParam(1, EQP_BYPASS), 1);  // the stored bypass, not the saved one
  EXPECT_EQ(gSlots[1].busy.load(), 0);
  // A short file and an older writer's tag.
  std::vector<uint8_t> bytes(164);
  // The valid file is read back so that only its length or tag differs in the checks that follow.
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), 164);
  int32_t params[EQP_COUNT];
  EXPECT_FALSE(ParseEqPreset(bytes.data(), 163, params));
  WriteTag(bytes.data(), "EQ PRESET 002");
  EXPECT_TRUE(ParseEqPreset(bytes.data(), 164, params));
  EXPECT_EQ(params[EQP_BAND1_GAIN + 2], 20);
  // A different number after the right name was accepted above; a different name is refused.
  WriteTag(bytes.data(), "EQ PRESETS 004");
  EXPECT_FALSE(ParseEqPreset(bytes.data(), 164, params));
  // Opening for output truncates the file, leaving exactly 100 bytes, and the temporary stream
  // closes at the end of the statement, before the load reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);
  LoadEqPresetFrom(path.c_str());
  // The record carries the message's address as an integer, hence the cast back to a pointer.
  EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(record.reqText)), "Improper Preset Format!");
  EXPECT_EQ(record.reqArg1, 0x1030);
  std::filesystem::remove_all(dir);
}

}  // namespace
