// The chained equaliser kernel against the plain one-section kernel, bit for bit: samples,
// histories and the silence answer, at every block size up to 1024 frames, at several buffer
// alignments, with coefficients from the console's own formulas and with results beyond the
// int32 range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

constexpr int M = 2, IN = 5;

struct Chain {
  int count = 0;
  double coefficients[EQ_SECTIONS][5];
  BiquadSection plain[EQ_SECTIONS];  // histories of the plain run
  BiquadSection fast[EQ_SECTIONS];   // histories of the chained run
};

// Random bands and cuts through the coefficient formulas; a random ordered subset of sections.
Chain MakeChain(std::mt19937& rng, uint32_t rate) {
  gEngineRate = rate;
  EqRecord& r = gEqRecords[M][IN];
  for (int b = 0; b < EQ_BANDS; ++b) {
    r.bandEntry[b].frequency = gEqFrequencyTable[1 + rng() % (EQ_FREQ_ENTRIES - 1)];
    r.bandEntry[b].width = 1 + rng() % 29;
    r.bandEntry[b].gain = static_cast<int32_t>(rng() % 301) - 150;
    if (r.bandEntry[b].gain == 0) r.bandEntry[b].gain = 150;
    ComputePeakingEqBand(b + 1, M, IN);
  }
  ComputeHighPass(gEqFrequencyTable[1 + rng() % 120], M, IN);
  ComputeLowPass(gEqFrequencyTable[100 + rng() % 144], M, IN);
  Chain c;
  for (int k = 0; k < EQ_SECTIONS; ++k) {
    if (rng() % 4 == 0) continue;
    const BiquadSection& s = EqSection(r, k);
    const double v[5] = {s.a1, s.a2, s.b0, s.b1, s.b2};
    std::memcpy(c.coefficients[c.count], v, sizeof v);
    BiquadSection h{};
    c.plain[c.count] = h;
    c.fast[c.count] = h;
    ++c.count;
  }
  return c;
}

bool SameHistories(const BiquadSection& a, const BiquadSection& b) {
  return std::memcmp(&a.x1L, &b.x1L, 8 * sizeof(double)) == 0;
}

// Runs one block through both kernels; false (with a report) at the first difference.
bool RunBoth(Chain& c, const std::vector<int32_t>& in, uint32_t frames, size_t offset) {
  std::vector<int32_t> plainBuf(2 * (frames + 4)), fastBuf(2 * (frames + 4));
  int32_t* p = plainBuf.data() + offset;
  int32_t* f = fastBuf.data() + offset;
  std::memcpy(p, in.data(), frames * 8);
  std::memcpy(f, in.data(), frames * 8);
  uint32_t plainAny = 0;
  for (int k = 0; k < c.count; ++k) plainAny = EqFilterPlain(p, frames, c.coefficients[k], c.plain[k]);
  if (c.count == 0)
    for (uint32_t i = 0; i < 2 * frames; ++i) plainAny |= static_cast<uint32_t>(p[i]);
  const double* coefficients[EQ_SECTIONS];
  BiquadSection* histories[EQ_SECTIONS];
  for (int k = 0; k < c.count; ++k) coefficients[k] = c.coefficients[k], histories[k] = &c.fast[k];
  const uint32_t fastAny = EqFilterChain(f, frames, coefficients, histories, c.count);
  for (uint32_t i = 0; i < 2 * frames; ++i) {
    if (p[i] != f[i]) {
      ADD_FAILURE() << frames << " frames, offset " << offset << ", sections " << c.count << ": word " << i
                    << " plain " << p[i] << " chained " << f[i] << " (input " << in[i] << ")";
      return false;
    }
  }
  for (int k = 0; k < c.count; ++k) {
    if (!SameHistories(c.plain[k], c.fast[k])) {
      ADD_FAILURE() << frames << " frames: histories of section " << k << " differ; y1L " << c.plain[k].y1L
                    << " / " << c.fast[k].y1L << ", x1L " << c.plain[k].x1L << " / " << c.fast[k].x1L;
      return false;
    }
  }
  EXPECT_EQ(plainAny == 0, fastAny == 0) << frames << " frames";
  return true;
}

std::vector<int32_t> Noise(std::mt19937& rng, uint32_t frames, int bits) {
  std::vector<int32_t> v(2 * frames);
  for (int32_t& s : v) s = static_cast<int32_t>(rng()) >> (32 - bits);
  return v;
}

}  // namespace

TEST(EqKernelTest, ChainMatchesPlainSectionsAtEveryBlockSize) {
  std::mt19937 rng(7);
  const uint32_t rates[] = {44100, 48000, 96000};
  Chain c = MakeChain(rng, rates[0]);
  for (uint32_t frames = 1; frames <= 1024; ++frames) {
    if (frames % 97 == 0) c = MakeChain(rng, rates[frames % 3]);  // fresh coefficients now and then
    const int bits = frames % 5 == 0 ? 12 : 24;
    ASSERT_TRUE(RunBoth(c, Noise(rng, frames, bits), frames, frames % 4)) << "rate " << gEngineRate;
  }
}

TEST(EqKernelTest, ChainMatchesPlainAcrossBlocksSilenceAndChunkEdges) {
  std::mt19937 rng(11);
  for (uint32_t frames : {1u, 2u, 3u, 255u, 256u, 257u, 511u, 513u, 1024u, 4099u}) {
    Chain c = MakeChain(rng, 48000);
    for (int block = 0; block < 4; ++block) {
      // A sounding block, then silence that lets the tails ring out.
      std::vector<int32_t> in = block % 2 == 0 ? Noise(rng, frames, 24) : std::vector<int32_t>(2 * frames, 0);
      ASSERT_TRUE(RunBoth(c, in, frames, static_cast<size_t>(block))) << "block " << block;
    }
  }
}

TEST(EqKernelTest, ChainMatchesPlainWhenResultsLeaveTheInt32Range) {
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    Chain c = MakeChain(rng, 48000);
    // The boost in any place of a chain of one to five sections (so in the first, second or
    // third section of the kernels that run two or three at once): the section after it takes
    // its saturated samples as input.
    c.count = std::max(1, std::min(c.count, 1 + round % 5));
    const double boost[5] = {0.0, 0.0, 4.0 + round % 20, 0.0, 0.0};  // y = gain x: saturates high and low
    std::memcpy(c.coefficients[(round / 5) % c.count], boost, sizeof boost);
    std::vector<int32_t> in = Noise(rng, 200, 32);
    in[0] = INT32_MAX, in[1] = INT32_MIN, in[2] = 1, in[3] = -1;
    ASSERT_TRUE(RunBoth(c, in, 200, static_cast<size_t>(round % 4)));
  }
  Chain c = MakeChain(rng, 48000);
  for (int block = 0; block < 8; ++block) ASSERT_TRUE(RunBoth(c, Noise(rng, 300, 31), 300, 1));
}
