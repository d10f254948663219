// Fader law and taper: the curve between a level and a position on a fader, a knob travel or
// a MIDI controller, its five laws and the custom-taper editor; and the timecode output route.
#include <cstring>

#include "app/app.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

// Each preset pairs six levels with six percentages of travel. The levels are the same in all five
// and must rise, as must the percentages, because both searches below look for the first
// breakpoint not under the input.
FaderTaper gFaderLawPresets[5] = {
    {{0, 176, 272, 320, 344, 400}, {0, 40, 58, 80, 92, 100}},
    {{0, 176, 272, 320, 344, 400}, {0, 30, 48, 80, 96, 100}},
    {{0, 176, 272, 320, 344, 400}, {0, 44, 62, 80, 90, 100}},
    {{0, 176, 272, 320, 344, 400}, {0, 44, 68, 80, 86, 100}},
    {{0, 176, 272, 320, 344, 400}, {0, 40, 58, 80, 92, 100}},
};
// A copy, so changes to the live taper leave the presets untouched.
FaderTaper gFaderTaper = gFaderLawPresets[FL_STANDARD_LOG];
int32_t gFaderLaw = FL_STANDARD_LOG;
int32_t gTaperEditOpen = 0;

namespace {
// Menu item for each law, indexed by law number; the ids are not in rising order.
constexpr UINT kLawItems[5] = {40192, 40195, 40196, 40193, 40194};
constexpr int32_t MIDI_RANGE_120 = -0x30000;
constexpr int32_t MIDI_RANGE_240 = -0x40000;

int32_t Max1(int32_t v) { return v > 1 ? v : 1; }
// Unlike Max1, keeps a negative span, so reversed ranges hold their sign.
int32_t NonZero(int32_t v) { return v != 0 ? v : 1; }

// The steps below run in 64 bits: MIDI rules from template files may hold any range, and the
// result saturates to 32 bits instead of overflowing.
int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

int64_t Breakpoint(int64_t travel, int i) { return travel * gFaderTaper.travelPercent[i] / 100; }

// Finds the segment holding the value and interpolates in thousandths. With the first preset and
// travel 200, level 224 lies between 176 and 272, at positions 80 and 116; the slope is 36 * 1000
// / 96 = 375, so the result is 80 + 375 * 48 / 1000 = 98. Levels above 400 continue the last
// segment.
int32_t TaperedToPosition(int32_t travel, int32_t value) {
  const int32_t* level = gFaderTaper.value;
  int i = 0;
  while (i < 5 && level[i] < value) ++i;
  const int k = i > 0 ? i - 1 : 0;
  const int64_t from = Breakpoint(travel, k);
  return Saturate(from + (Breakpoint(travel, i) - from) * 1000 / Max1(level[i] - level[k]) *
                             (static_cast<int64_t>(value) - level[k]) / 1000);
}

// Inverse of TaperedToPosition: position 98 in the same example gives 18 * 1000 / 375 + 176 = 224.
// Truncation can make other round trips differ slightly.
int32_t TaperedToValue(int32_t travel, int32_t position) {
  const int32_t* level = gFaderTaper.value;
  int i = 0;
  while (i < 5 && Breakpoint(travel, i) < position) ++i;
  const int k = i > 0 ? i - 1 : 0;
  const int64_t from = Breakpoint(travel, k);
  int64_t g = (Breakpoint(travel, i) - from) * 1000 / NonZero(level[i] - level[k]);
  // A flat segment has slope 0, which would divide by zero below.
  if (g < 1) g = 1;
  return Saturate((position - from) * 1000 / g + level[k]);
}

// Two marker values in a rule stand for the limits 120 and 240; other limits pass through.
int32_t MidiLimit(int32_t v) { return v == MIDI_RANGE_120 ? 120 : v == MIDI_RANGE_240 ? 240 : v; }
}  // namespace

int IsTaperedParam(int kind, int parameter) {
  switch (kind) {
    case CK_INPUT:
      // Aux levels are every fifth word of their range; the words between are linear.
      return parameter == CP_IN_FADER || (parameter >= CP_IN_AUX1_LEVEL && parameter <= CP_IN_AUX6_LEVEL &&
                                          (parameter - CP_IN_AUX1_LEVEL) % 5 == 0);
    case CK_RETURN: return parameter == CP_AUXM_FADER || parameter == CP_RTN_FADER;
    case CK_OUTPUT: return parameter == CP_OUT_FADER;
    default: return 0;
  }
}

// The linear branch scales the value without subtracting valueMin. Travel 200 over 0 to 320 gives
// a factor of 625, so 160 lands at 100.
int32_t TaperValueToPosition(const TaperRow& row, int32_t value) {
  if (value == 0) return 0;
  const int32_t travel = row.travelEnd - row.travelStart;
  if (!IsTaperedParam(row.kind, row.parameter))
    return value * (travel * 1000 / Max1(row.valueMax - row.valueMin)) / 1000;
  return TaperedToPosition(travel, value);
}

int32_t TaperPositionToValue(const TaperRow& row, int32_t position) {
  if (position == 0) return 0;
  const int32_t travel = row.travelEnd - row.travelStart;
  if (!IsTaperedParam(row.kind, row.parameter)) {
    const int32_t g = Max1(travel * 1000 / NonZero(row.valueMax - row.valueMin));
    return position * 1000 / g;
  }
  return TaperedToValue(travel, position);
}

// The rows' vertical travel: from the travel rectangle's top to its bottom.
static TaperRow ControlTaper() {
  const ControlRow& r = gCurrentControl;
  return TaperRow{r.kind, r.param, r.travelRect.top, r.travelRect.bottom, r.minValue, r.maxValue};
}
static TaperRow DisplayTaper() {
  const DisplayRow& r = gCurrentDisplay;
  return TaperRow{r.kind, r.param, r.travelRect.top, r.travelRect.bottom, r.minValue, r.maxValue};
}
// Works in offsets from the start of the travel; the rectangle's top is not added.
int32_t ControlValueToPixel(int32_t value) { return TaperValueToPosition(ControlTaper(), value); }
int32_t ControlPixelToValue(int32_t offset) { return TaperPositionToValue(ControlTaper(), offset); }
int32_t DisplayValueToPixel(int32_t value) { return TaperValueToPosition(DisplayTaper(), value); }

int32_t ParamToMidiValue(const MidiTaperRule& rule, int32_t value) {
  if (value == 0) return 0;
  const int32_t paramMax = MidiLimit(rule.paramMax);
  const int32_t midiMax = MidiLimit(rule.midiMax);
  if (IsTaperedParam(rule.kind, rule.parameter)) return TaperedToPosition(midiMax - rule.midiMin, value);
  // The + 1 below would overshoot at the top: for 0 to 320 onto 0 to 127 the factor is 128 * 1000
  // / 320 = 400, and 320 would give 128.
  if (value == paramMax) return midiMax;
  const int64_t g = (static_cast<int64_t>(midiMax) - rule.midiMin + 1) * 1000 /
                    (static_cast<int64_t>(paramMax) - rule.paramMin != 0 ? static_cast<int64_t>(paramMax) - rule.paramMin : 1);
  return Saturate(value * g / 1000);
}

int32_t MidiToParamValue(const MidiTaperRule& rule, int32_t midiValue) {
  if (midiValue == 0) return 0;
  const int32_t paramMax = MidiLimit(rule.paramMax);
  const int32_t midiMax = MidiLimit(rule.midiMax);
  if (IsTaperedParam(rule.kind, rule.parameter)) return TaperedToValue(midiMax - rule.midiMin, midiValue);
  // The + 1 lets truncation still reach the maximum: for 0 to 320 from 0 to 127 the factor is
  // 2527, and 127 gives 320.
  const int64_t g = (static_cast<int64_t>(paramMax) - rule.paramMin + 1) * 1000 /
                    (static_cast<int64_t>(midiMax) - rule.midiMin != 0 ? static_cast<int64_t>(midiMax) - rule.midiMin : 1);
  return Saturate(midiValue * g / 1000);
}

void SetFaderLaw(int law, int refresh) {
  if (law < FL_STANDARD_LOG || law > FL_CUSTOM) return;
  // While the taper editor is open, choosing a law only loads its curve into the live taper; the
  // law in force and its menu check stay.
  if (!gTaperEditOpen) {
    CheckMainMenuItem(kLawItems[gFaderLaw], false);
    gFaderLaw = law;
    CheckMainMenuItem(kLawItems[law], true);
  }
  gFaderTaper = gFaderLawPresets[law];
  // InitConsoleModel passes 0 because it runs this before the windows are created.
  if (!refresh) return;
  RefreshFromStoredParams(0, 1);
  RefreshControllerStrips(-1, -1, 0);
}

// The editor is the Exploded view showing the taper-edit control; the view keeps the live
// taper as the Custom preset when it closes.
void OpenCustomTaperEditor() {
  if (gTaperEditOpen) return;
  // Set before the view opens, so SetFaderLaw already treats the taper as being edited.
  gTaperEditOpen = 1;
  ShowEpldMixerTaperEditor();
}

// Only the first 24 device indices name an output of the mixer; others route nothing.
void RouteTimecodeOutput(int index) {
  if (index < 0 || index >= OUTPUT_COUNT) return;
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  const int out = FIRST_OUTPUT + index;
  const int strip = ChannelToStrip(m, out);
  if (strip < 0) return;
  // Clears the old routing first, so that it cannot wipe the route set below.
  ClearOutputRoutingParams(strip);
  // Output and destination share the index: index 3 sends the fourth output to the fourth
  // destination.
  const int word = CP_OUT_DEST + index;
  SetChannelParam(m, out, word, 1, 0);
  PostControlOut(m, out, word, 1);
  RedrawParamInAllViews(strip, word);
  RedrawParamInAllViews(strip, CP_OUT_PAN);
  RedrawParamInAllViews(strip, CP_OUT_FADER);
}
