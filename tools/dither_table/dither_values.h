// The dither values of "KUV64Data.dat", shared by the generator and its test.
//
// File layout: a directory of 64 entries of 8 bytes (int32 offset, uint32 length; offset -1 =
// no table), then the tables. Dither type 1 (the only one the console uses) is one table of
// 65536 int16 values at offset 512; every other entry is empty.
//
// Values: triangular (TPDF) dither of one step of the output resolution, as the sum of two
// independent rectangular one-step values: each value is a + b - 1 with a and b drawn fairly
// from {0, 1}, so -1, 0 and +1 occur with probabilities 1/4, 1/2 and 1/4 and the mean is 0.
// The engine scales a table value to one least significant bit of the output (x 256 at 16
// bits, x 16 at 20 bits). The draws come from a 32-bit xorshift generator (13, 17, 5) seeded
// with 0x4B555636: bit 0 of one output is a, bit 0 of the next is b.
#pragma once

#include <cstdint>

namespace dither_table {

constexpr uint32_t kDirectoryBytes = 512;
constexpr uint32_t kValues = 65536;
constexpr uint32_t kSeed = 0x4B555636u;

inline uint32_t NextXorshift(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

inline void Generate(int16_t* values) {
  uint32_t s = kSeed;
  for (uint32_t i = 0; i < kValues; ++i) {
    const int a = static_cast<int>(NextXorshift(s) & 1u);
    const int b = static_cast<int>(NextXorshift(s) & 1u);
    values[i] = static_cast<int16_t>(a + b - 1);
  }
}

}  // namespace dither_table
