// The equaliser's parameter defaults and ranges and its constant value tables.
#include <array>
#include <cstdio>

#include "eq.h"

// Frequencies and widths are table indices, not hertz or octaves. The bands start at 100, 200,
// 400, 1000, 3000, 6000 and 12000 Hz, the low-pass at 10000 and the high-pass at 100.
const int32_t kEqDefaults[EQP_COUNT] = {
    0, 5,                                // bypass, input gain
    50, 50, 50, 50, 50, 50, 50,          // band gains (0 dB)
    13, 23, 43, 103, 123, 153, 213,      // band frequencies
    9, 9, 9, 9, 9, 9, 9,                 // band widths (1.0 octave)
    193, 13,                             // low-pass, high-pass frequency
    0, 0,                                // low-pass, high-pass switch
    1, 1, 1, 1, 1, 1, 1,                 // band switches
};

// These limits keep the table lookups in bounds: gain 95 gives (95 - 4) / 3 = 30, the last dB
// entry, and input gain 105 gives 25, the last input entry. Band frequencies start at 1 because
// index 0 is labelled "Off", which only the two pass filters may take.
const ParamRange kEqRanges[EQP_COUNT] = {
    {0, 1},   {5, 105},
    {5, 95},  {5, 95},  {5, 95},  {5, 95},  {5, 95},  {5, 95},  {5, 95},
    {1, 243}, {1, 243}, {1, 243}, {1, 243}, {1, 243}, {1, 243}, {1, 243},
    {0, 29},  {0, 29},  {0, 29},  {0, 29},  {0, 29},  {0, 29},  {0, 29},
    {0, 243}, {0, 243},
    {0, 1},   {0, 1},
    {0, 1},   {0, 1},   {0, 1},   {0, 1},   {0, 1},   {0, 1},   {0, 1},
};

const int32_t EqGainDbTable[31] = {15, 14, 13, 12, 11, 10, 9,  8,  7,  6,   5,   4,   3,   2,   1,  0,
                                   -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15};

const int32_t EqInputGainTable[26] = {128, 115, 102, 90, 77, 64, 58, 51, 45, 38, 32, 26, 19,
                                      15,  14,  13,  12, 10, 9,  8,  6,  5,  4,  3,  1,  0};

namespace {

// The steps widen with frequency: 5 Hz from 45 to 100 (index 13), 10 Hz up to 1000 (index 103),
// then 100 Hz up to 15000 (index 243). Index 0 repeats 40 so that "Off" still has a usable number.
constexpr std::array<uint32_t, EQ_FREQUENCIES> MakeFrequencies() {
  std::array<uint32_t, EQ_FREQUENCIES> f{};
  f[0] = 40;
  f[1] = 40;
  for (int i = 2; i <= 13; i++) f[i] = 45 + 5 * (i - 2);
  for (int i = 14; i <= 103; i++) f[i] = 110 + 10 * (i - 14);
  for (int i = 104; i < EQ_FREQUENCIES; i++) f[i] = 1100 + 100 * (i - 104);
  return f;
}
constexpr std::array<uint32_t, EQ_FREQUENCIES> kFrequencies = MakeFrequencies();

}  // namespace

// The macros spell out 24 groups of ten and four single entries, 244 in all. The values are
// compile-time constants, so they are ready when the EqLabels constructor reads them.
const uint32_t EqFrequencyTable[EQ_FREQUENCIES] = {
#define F(i) kFrequencies[i]
#define F10(i) F(i), F(i + 1), F(i + 2), F(i + 3), F(i + 4), F(i + 5), F(i + 6), F(i + 7), F(i + 8), F(i + 9)
    F10(0),   F10(10),  F10(20),  F10(30),  F10(40),  F10(50),  F10(60),  F10(70),
    F10(80),  F10(90),  F10(100), F10(110), F10(120), F10(130), F10(140), F10(150),
    F10(160), F10(170), F10(180), F10(190), F10(200), F10(210), F10(220), F10(230),
    F(240),   F(241),   F(242),   F(243),
#undef F10
#undef F
};

const uint32_t EqBandwidthTable[30] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

// Labels: "Off" at 0, whole hertz up to 990, then kilohertz with one decimal.
namespace {
struct EqLabels {
  char frequency[EQ_FREQUENCIES][8];
  char bandwidth[30][8];
  EqLabels() {
    std::snprintf(frequency[0], 8, "Off");
    for (int i = 1; i < EQ_FREQUENCIES; i++) {
      uint32_t f = EqFrequencyTable[i];
      char text[32];
      // Index 102 is 990 Hz and prints as "990"; index 103 is 1000 Hz and prints as "1.0k".
      if (i <= 102)
        std::snprintf(text, sizeof text, "%u", f);
      else
        std::snprintf(text, sizeof text, "%u.%uk", f / 1000, (f % 1000) / 100);
      std::snprintf(frequency[i], 8, "%.7s", text);
    }
    for (int w = 0; w < 30; w++) std::snprintf(bandwidth[w], 8, "%u.%u", (w + 1) / 10, (w + 1) % 10);
  }
};
// Filled during static initialisation, so initialisers in other source files must not rely on the
// labels.
const EqLabels kLabels;
}  // namespace

const char (&EqFrequencyLabels)[EQ_FREQUENCIES][8] = kLabels.frequency;
const char (&EqBandwidthLabels)[30][8] = kLabels.bandwidth;

// The parameter number stored at each position of a saved block, with bypass (0) left out. Writer
// and reader share it, so reordering it would make existing files load into the wrong parameters.
const int32_t EqFileOrder[EQ_FILE_PARAMS] = {26, 25, 24, 23, 1,  27, 28, 29, 30, 31, 32, 33, 9, 10, 11, 12, 13,
                                             14, 15, 16, 17, 18, 19, 20, 21, 22, 2,  3,  4,  5,  6,  7,  8};

// Needs a clamped gain of 5 to 95. Three neighbouring values share a step: 49, 50 and 51 all give
// index 15, or 0 dB, and 52 gives -1 dB.
int32_t EqGainDb(int32_t gainParam) { return EqGainDbTable[(gainParam - 4) / 3]; }
int32_t EqInputGain(int32_t inputParam) { return EqInputGainTable[(inputParam - 4) / 4]; }

// Uses the same index as EqGainDb, so label and gain agree: 35 gives index 10 and "+5", 65 gives
// index 20 and "-5". Zero is handled apart so that it has no sign.
void EqGainLabel(int32_t gainParam, char out[8]) {
  int32_t i = (gainParam - 4) / 3;
  char text[32];
  if (i == 15)
    std::snprintf(text, sizeof text, "%u", 0u);
  else if (i < 15)
    std::snprintf(text, sizeof text, "+%u", static_cast<unsigned>(15 - i));
  else
    std::snprintf(text, sizeof text, "-%u", static_cast<unsigned>(i - 15));
  std::snprintf(out, 8, "%.7s", text);
}
