// The value-text lists of the strip rows and the mixer tags, built once from the engine's own
// tables so that a text says what the engine does with the value.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "model/model.h"
#include "views/layouts/layout_types.h"
#include "views/views.h"

// Fills fixed 24-byte text cells for every list it supports and hands them out as pointer, count
// and width. The work is done by Builder's constructor, which runs on the first call of
// ValueNames; until then these mixer tags are empty too. The engine's tables are read at that
// moment, so they must be filled beforehand, and later changes to them do not reach the texts.
// ValueNames picks a list and ValueNameAt finds one text in it, both returning null for what does
// not exist.
char MixerTags[25][24] = {};

namespace {
// Room for the longest list built with a literal count, the fader's 0 to 400. Put does not check
// the index, so a table that grows beyond this needs a larger value here.
constexpr int kMaxTexts = 401;
char sTexts[VN_LIST_COUNT][kMaxTexts][24];
ValueNameList sLists[VN_LIST_COUNT];

// Text longer than 23 characters is cut to fit its cell.
void Put(int list, int index, const char* text) {
  std::snprintf(sTexts[list][index], sizeof sTexts[list][index], "%s", text);
}

// A gain in FixedGain as decibels, or "-inf".
void GainText(int32_t gain, char* out, int size) {
  // The logarithm has no value for zero or less.
  if (gain <= 0) {
    std::snprintf(out, size, "-inf");
    return;
  }
  // 1048576 is unity gain, 0 dB. Half of it, 524288, gives -6.02 dB, which rounds to -60 tenths
  // and reads "-6".
  const double db = 20.0 * std::log10(static_cast<double>(gain) / 1048576.0);
  const long tenths = std::lround(db * 10.0);
  // Testing the rounded tenths drops a ".0" and also turns a tiny negative such as -0.04 dB into
  // "0" instead of "-0.0".
  if (tenths % 10 == 0) std::snprintf(out, size, "%d", static_cast<int>(tenths / 10));
  else std::snprintf(out, size, "%.1f", tenths / 10.0);
}

// A GainIndex: 0 "-inf", else quarter decibels from 320.
void LevelText(int v, char* out, int size) {
  // Index 320 reads "0.00", 321 "+0.25", 400 "+20.00" and 1 "-79.75".
  if (v <= 0) std::snprintf(out, size, "-inf");
  else if (v >= 320) std::snprintf(out, size, "%s%.2f", v > 320 ? "+" : "", (v - 320) / 4.0);
  else std::snprintf(out, size, "%.2f", (v - 320) / 4.0);
}

void Seconds(uint32_t ms, char* out, int size) {
  char text[24];
  std::snprintf(text, sizeof text, "%.3f", ms / 1000.0);
  // The leading zero is dropped below one second: 5 ms reads ".005", 1500 ms reads "1.500".
  std::snprintf(out, size, "%s", text[0] == '0' ? text + 1 : text);
}

void Build(int list, int count, int width) {
  // The width is the distance between two texts in bytes, so it must equal the cell size of
  // sTexts.
  sLists[list] = ValueNameList{&sTexts[list][0][0], count, width};
}

struct Builder {
  Builder() {
    char t[24];
    for (int v = 0; v <= 400; ++v) {
      LevelText(v, t, sizeof t);
      Put(VN_FADER, v, t);
    }
    Build(VN_FADER, 401, 24);
    // Pan and dynamics level share this loop because both have 321 values. The level list ends at
    // 320, which is 0 dB, so it holds no positive level.
    for (int v = 0; v <= 320; ++v) {
      int32_t l = 0, r = 0;
      PanLaw(v, &l, &r);
      char a[12], b[12];
      GainText(l, a, sizeof a);
      GainText(r, b, sizeof b);
      std::snprintf(t, sizeof t, "%s/%s", a, b);
      Put(VN_PAN, v, t);
      int32_t gains[8] = {};
      (void)gains;
      LevelText(v, t, sizeof t);
      Put(VN_DYN_LEVEL, v, t);
    }
    Build(VN_PAN, 321, 24);
    Build(VN_DYN_LEVEL, 321, 24);
    for (int v = 0; v < EQ_WIDTH_ENTRIES; ++v) {
      // The table is in tenths: 15 reads "1.5".
      std::snprintf(t, sizeof t, "%.1f", gEqWidthTable[v] / 10.0);
      Put(VN_EQ_WIDTH, v, t);
    }
    Build(VN_EQ_WIDTH, EQ_WIDTH_ENTRIES, 24);
    for (int v = 0; v < EQ_FREQ_ENTRIES; ++v) {
      const uint32_t hz = gEqFrequencyTable[v];
      // Entry 0 reads "Off" whatever the table holds. From 10000 Hz the text changes to kilohertz,
      // so 12500 reads "12.5k".
      if (v == 0) std::snprintf(t, sizeof t, "Off");
      else if (hz < 10000) std::snprintf(t, sizeof t, "%u", hz);
      else std::snprintf(t, sizeof t, "%.1fk", hz / 1000.0);
      Put(VN_EQ_FREQ, v, t);
    }
    Build(VN_EQ_FREQ, EQ_FREQ_ENTRIES, 24);
    for (int v = 0; v < EQ_GAIN_ENTRIES; ++v) {
      // The sign is printed for positive values and zero as well: 0 reads "+0.0".
      std::snprintf(t, sizeof t, "%+.1f", gEqGainTable[v] / 10.0);
      Put(VN_EQ_GAIN, v, t);
    }
    Build(VN_EQ_GAIN, EQ_GAIN_ENTRIES, 24);
    for (int v = 0; v < DYN_ATTACK_ENTRIES; ++v) {
      Seconds(gDynAttackMs[v], t, sizeof t);
      Put(VN_DYN_ATTACK, v, t);
    }
    Build(VN_DYN_ATTACK, DYN_ATTACK_ENTRIES, 24);
    for (int v = 0; v < DYN_RELEASE_ENTRIES; ++v) {
      Seconds(gDynReleaseMs[v], t, sizeof t);
      Put(VN_DYN_RELEASE, v, t);
    }
    Build(VN_DYN_RELEASE, DYN_RELEASE_ENTRIES, 24);
    for (int v = 0; v < DYN_RATIO_ENTRIES; ++v) {
      const int32_t k = gDynRatioTable[v];
      // At 1024 the divisor below would be zero, so this is the infinite ratio.
      if (k >= 1024) {
        std::snprintf(t, sizeof t, "inf");
      } else {
        // The ratio is 1024 / (1024 - k), taken here times ten for rounding: k = 512 gives 20
        // tenths and reads "2", k = 341 gives 15 and reads "1.5".
        const long tenths = std::lround(10240.0 / (1024 - k));
        if (tenths % 10 == 0) std::snprintf(t, sizeof t, "%ld", tenths / 10);
        else std::snprintf(t, sizeof t, "%.1f", tenths / 10.0);
      }
      Put(VN_DYN_RATIO, v, t);
    }
    Build(VN_DYN_RATIO, DYN_RATIO_ENTRIES, 24);
    Put(VN_KEY_SOURCE, 0, "Self");
    for (int v = 1; v <= 120; ++v) {
      std::snprintf(t, sizeof t, "Chn %d", v);
      Put(VN_KEY_SOURCE, v, t);
    }
    Build(VN_KEY_SOURCE, 121, 24);
    const char* polarity[] = {"Off", "Both", "L Only", "R Only"};
    // A text's place in the array is the parameter value it names, so reordering the array would
    // mislabel values. The loop limit and the count given to Build must follow its length.
    for (int v = 0; v < 4; ++v) Put(VN_POLARITY, v, polarity[v]);
    Build(VN_POLARITY, 4, 24);
    const char* mode[] = {"Off", "L Plus R (-6db)", "L Plus R", "L Only", "R Only", "L Minus R (-6db)", "L Minus R"};
    for (int v = 0; v < 7; ++v) Put(VN_MODE, v, mode[v]);
    Build(VN_MODE, 7, 24);
    // Device pairs 1-60; destinations 61-68 are the recorder's record buses.
    Put(VN_IN_PAIRS, 0, "Off");
    Put(VN_IN_ODD, 0, "Off");
    Put(VN_IN_EVEN, 0, "Off");
    Put(VN_RTN_PAIRS, 0, "Virtual");
    Put(VN_RTN_ODD, 0, "Virtual");
    Put(VN_RTN_EVEN, 0, "Virtual");
    Put(VN_OUT_PAIRS, 0, "Off");
    for (int v = 1; v <= 60; ++v) {
      // Pair v covers devices 2v - 1 and 2v: pair 3 reads "05-06", its odd side "05" and its even
      // side "06".
      std::snprintf(t, sizeof t, "%02d-%02d", 2 * v - 1, 2 * v);
      Put(VN_IN_PAIRS, v, t);
      Put(VN_RTN_PAIRS, v, t);
      Put(VN_OUT_PAIRS, v, t);
      std::snprintf(t, sizeof t, "%02d", 2 * v - 1);
      Put(VN_IN_ODD, v, t);
      Put(VN_RTN_ODD, v, t);
      std::snprintf(t, sizeof t, "%02d", 2 * v);
      Put(VN_IN_EVEN, v, t);
      Put(VN_RTN_EVEN, v, t);
    }
    for (int v = 61; v <= 68; ++v) {
      // Only the output list goes on past 60, which is why it has 69 entries and the other device
      // lists 61.
      std::snprintf(t, sizeof t, "Rec Bus %d", v - 60);
      Put(VN_OUT_PAIRS, v, t);
    }
    for (int list : {VN_IN_PAIRS, VN_IN_ODD, VN_IN_EVEN, VN_RTN_PAIRS, VN_RTN_ODD, VN_RTN_EVEN}) Build(list, 61, 24);
    Build(VN_OUT_PAIRS, 69, 24);
    const char* monIn[] = {"Off",        "Src PreA", "Src PstA", "Pst Eq",    "Pst Dyn",   "Pre Fdr",
                           "Pst Fdr",    "Src PstA M", "Pst Eq M", "Pst Dyn M", "Pre Fdr M", "Pst Fdr M"};
    for (int v = 0; v < 12; ++v) Put(VN_IN_MON_SOURCE, v, monIn[v]);
    Build(VN_IN_MON_SOURCE, 12, 24);
    const char* monRtn[] = {"Virtual", "Pre Fdr", "Pst Fdr", "Pre Fdr M", "Pst Fdr M"};
    for (int v = 0; v < 5; ++v) Put(VN_RTN_MON_SOURCE, v, monRtn[v]);
    Build(VN_RTN_MON_SOURCE, 5, 24);
    // I/O interface gain: 10-65 steps of the preamplifier; the text counts from the lowest.
    for (int v = 0; v <= 65; ++v) {
      // The value 0 gets a space in place of the sign, so that it is as wide as "+05".
      std::snprintf(t, sizeof t, v == 0 ? " 00" : "+%02d", v);
      Put(VN_IOIH_GAINS, v, t);
    }
    Build(VN_IOIH_GAINS, 66, 24);
    // XY levels: the pan texts of the same position.
    for (int v = 0; v <= 320; ++v) Put(VN_XY_LEVELS, v, sTexts[VN_PAN][v]);
    // The texts were copied from the pan list, so that list has to be filled earlier in this
    // constructor.
    Build(VN_XY_LEVELS, 321, 24);
    std::snprintf(MixerTags[0], sizeof MixerTags[0], "FOH ");
    for (int m = 1; m < 25; ++m) std::snprintf(MixerTags[m], sizeof MixerTags[m], "M%02d ", m);
  }
};
}  // namespace

const ValueNameList* ValueNames(int32_t which) {
  // A function-local static is constructed once, on the first call, even if several threads arrive
  // together.
  static const Builder built;
  (void)built;
  // A list that Build was never called for still has null texts and is reported as null, like an
  // id out of range.
  return which >= 0 && which < VN_LIST_COUNT && sLists[which].texts != nullptr ? &sLists[which] : nullptr;
}

const char* ValueNameAt(const ValueNameList* list, int32_t index) {
  if (list == nullptr || list->texts == nullptr || index < 0 || index >= list->count) return nullptr;
  // Texts lie at a fixed stride: index 2 at width 24 starts at byte 48. The pointer leads into the
  // list's own storage and is not to be freed.
  return list->texts + static_cast<size_t>(index) * list->width;
}
