// Snap to default: a control whose drag ends with Ctrl held jumps to its row's default value,
// within the row's snap range, with its gang; the option "Disable Default Value Snap-To" turns
// the snap off. Every way out releases the touch panels' latched modifiers, except a row
// without a default or a value beyond the snap range.
#include <cstdlib>

#include "app/app.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

namespace {
void ClearPanelLatches() {
  ClearTouchPanelLatches();
  ClearTouchPanelLrgLatches();
}

// Checks all three indices before gChannelParams is read with them; a negative one, such as an
// unset -1, is refused as well.
bool Valid(int mixer, int channel, int param) {
  return mixer >= 0 && mixer < MIXER_COUNT && channel >= 0 && channel < CHANNEL_COUNT && param >= 0 &&
         param < PARAM_COUNT;
}

// The linked parameters come from gCurrentControl, not from the arguments, so this serves gang
// members only while the edited row is still the current control.
void RedrawRow(int strip, int param) {
  RedrawParamInAllViews(strip, param);
  if (gCurrentControl.linkedParamA != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamA);
  if (gCurrentControl.linkedParamB != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamB);
}

void RedrawIoihRow(int channel, int param) {
  RedrawIoihParam(channel, param);
  if (gCurrentControl.linkedParamA != -1) RedrawIoihParam(channel, gCurrentControl.linkedParamA);
  if (gCurrentControl.linkedParamB != -1) RedrawIoihParam(channel, gCurrentControl.linkedParamB);
}

// Steps 1-3 common to the snaps: false when nothing is to be snapped.
bool SnapAllowed() {
  // The callers return at once on false, so the latches have to be released here when the option
  // is off.
  if (gDefaultValueSnapOff) {
    ClearPanelLatches();
    return false;
  }
  ClipCursorToRect(nullptr);
  ShowArrowCursor();
  // Checked after the cursor is freed and shown again, so a row without a default still ends its
  // drag with a normal cursor.
  return gCurrentControl.defaultValue != -1;
}

// A snap range of -1 means no limit. Otherwise the limit is inclusive: with a default of 0 and a
// range of 5, a value of 5 snaps and 6 stays.
bool WithinRange(int32_t value, int32_t target) {
  return gCurrentControl.snapRange == -1 || std::abs(value - target) <= gCurrentControl.snapRange;
}

int FaderParamOf(int channel) {
  if (gChannelKind[channel] == CK_INPUT) return CP_IN_FADER;
  return gChannelKind[channel] == CK_RETURN ? static_cast<int>(CP_RTN_FADER) : static_cast<int>(CP_OUT_FADER);
}

// The gang list holds strip positions and ends at -1 or when full. The callback gets the position
// for redrawing and the channel for the parameter; the edited strip is skipped because its caller
// has already handled it.
template <typename F>
void ForEachGangMember(F f) {
  if (gEditMixer < 0 || gEditMixer >= MIXER_COUNT) return;
  for (int i = 0; i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
    const int position = gGangList[i];
    if (position == gEditStrip || position < 0 || position >= CHANNEL_COUNT) continue;
    const int member = gStripOrder[gEditMixer][position];
    if (member >= 0 && member < CHANNEL_COUNT) f(position, member);
  }
}
}  // namespace

void SnapControlToDefault() {
  if (!SnapAllowed()) return;
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!Valid(mixer, channel, row.param)) return;
  const int32_t value = gChannelParams[mixer][channel][row.param];
  if (!WithinRange(value, row.defaultValue)) return;
  DragState& d = gDragState;
  // Kept before the parameter is overwritten, since the offset for the gang is worked out from it.
  d.oldValue = value;
  CancelSceneRamp(mixer, channel, row.param);
  d.value = row.defaultValue;
  SetChannelParam(mixer, channel, row.param, row.defaultValue, 0);
  RedrawRow(gEditStrip, row.param);
  PostControlOut(mixer, channel, row.param, row.defaultValue);
  gSessionModified = 1;
  const int32_t delta = row.defaultValue - d.oldValue;
  ForEachGangMember([&](int position, int member) {
    int param = row.param;
    // A master's parameter doesn't fit inputs and returns, so those move their own fader; output
    // members keep the row's parameter.
    if (gGangOutputMaster && member < FIRST_OUTPUT) param = FaderParamOf(member);
    int32_t v = row.defaultValue;
    if (gGangOutputMaster) {
      // An output master's routed channels move by the offset; what cannot be taken is dropped.
      v = gChannelParams[mixer][member][param] + gGangRemainder[mixer][member][param] + delta;
      // The limits are those of the edited row. If the master drops from 20 to 0, a member at 5
      // with no remainder would reach -15 and stops at the row's minimum if that is 0.
      if (v < row.minValue) v = row.minValue;
      if (v > row.maxValue) v = row.maxValue;
    }
    CancelSceneRamp(mixer, member, param);
    SetChannelParam(mixer, member, param, v, 0);
    RedrawRow(position, param);
    PostControlOut(mixer, member, param, v);
  });
  ClearPanelLatches();
}

// Works on mixer 0 only. Every gang member takes the default itself, with no offset as for an
// output master.
void SnapIoihControlToDefault() {
  if (!SnapAllowed()) return;
  const ControlRow row = gCurrentControl;
  const int channel = gEditChannel;
  if (!Valid(0, channel, row.param) || channel >= IOIH_CHANNELS) return;
  if (!WithinRange(gChannelParams[0][channel][row.param], row.defaultValue)) return;
  auto apply = [&](int c) {
    CancelSceneRamp(0, c, row.param);
    SetChannelParam(0, c, row.param, row.defaultValue, 0);
    RedrawIoihRow(c, row.param);
    PostControlOut(0, c, row.param, row.defaultValue);
  };
  apply(channel);
  gSessionModified = 1;
  // Unlike gGangList, this list holds channel numbers, so no lookup through gStripOrder is needed.
  for (int i = 0; i < IOIH_CHANNELS && gIoihGangList[i] != -1; ++i) {
    const int c = gIoihGangList[i];
    if (c != channel && c >= 0 && c < IOIH_CHANNELS) apply(c);
  }
  ClearPanelLatches();
}

// One parameter word carries two 16-bit values. Part 2 snaps the high half, part 3 the low half,
// and part 0 both.
void SnapSplitControlToDefault(int part) {
  if (!SnapAllowed()) return;
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!Valid(mixer, channel, row.param)) return;
  DragState& d = gDragState;
  d.value = gChannelParams[mixer][channel][row.param];
  d.valueHi = (d.value >> 16) & 0xFFFF;
  d.valueLo = d.value & 0xFFFF;
  const int32_t dHi = (row.defaultValue >> 16) & 0xFFFF, dLo = row.defaultValue & 0xFFFF;
  if (row.snapRange != -1) {
    // Only the halves being snapped are tested; for part 0, one half out of range stops the whole
    // snap.
    if ((part == 0 || part == 2) && std::abs(d.valueHi - dHi) > row.snapRange) return;
    if ((part == 0 || part == 3) && std::abs(d.valueLo - dLo) > row.snapRange) return;
  }
  int32_t value = row.defaultValue;
  // The other half keeps its current value. With 0x00120034 stored and a default of 0x00400050,
  // part 2 gives 0x00400034 and part 3 gives 0x00120050.
  if (part == 2) value = dHi << 16 | d.valueLo;
  else if (part == 3) value = d.valueHi << 16 | dLo;
  auto apply = [&](int position, int c) {
    CancelSceneRamp(mixer, c, row.param);
    SetChannelParam(mixer, c, row.param, value, 0);
    RedrawRow(position, row.param);
    PostControlOut(mixer, c, row.param, value);
  };
  apply(gEditStrip, channel);
  gSessionModified = 1;
  // Members receive the whole word, so the half that wasn't snapped is also copied to them from
  // the edited channel.
  ForEachGangMember(apply);
  ClearPanelLatches();
}
