// Step buttons: one step up or down per click (a larger step with Ctrl where the row gives one),
// and the quadrant stepper of an XY pad, whose held press opens the popup fader for one half.
#include "app/app.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "views/value_controls.h"
#include "views/views.h"

namespace {
bool InViews(const HitStrip& s, std::initializer_list<int> views) {
  for (int v : views)
    if (s.viewNumber == v) return true;
  return false;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

bool Below(int32_t coordinate, int32_t line) { return static_cast<uint32_t>(coordinate) >= static_cast<uint32_t>(line); }

void StepSplit(const HitStrip& s, bool waitForHold) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!ValidParam(mixer, channel, row.param)) return;
  DragState& d = gDragState;
  d.minHi = PackedHi(row.minValue);
  d.maxHi = PackedHi(row.maxValue);
  d.minLo = PackedLo(row.minValue);
  d.maxLo = PackedLo(row.maxValue);
  d.value = d.oldValue = WorkingValue(mixer, channel, row.param);
  d.valueHi = PackedHi(d.value);
  d.valueLo = PackedLo(d.value);
  const MixerViewState& v = *s.view;
  const RECT& t = row.travelRect;
  const int32_t cx = s.stripX + t.left + (t.right - t.left) / 2;
  const int32_t cy = v.moduleTop + t.top + (t.bottom - t.top) / 2 - v.scrollY;
  const bool left = static_cast<uint32_t>(d.cursorX) < static_cast<uint32_t>(cx);
  const bool upper = static_cast<uint32_t>(d.cursorY) < static_cast<uint32_t>(cy);
  if (waitForHold && !WaitForLeftReleaseKeepingHit(200)) {
    POINT p{s.stripX + t.right + 12, v.moduleTop + t.top - v.scrollY};
    ClientToScreen(v.window, &p);
    OpenPopupFaderSplit(p.x, p.y, left ? 2 : 3);
    return;
  }
  if (left) d.valueHi += upper ? -1 : 1;
  else d.valueLo += upper ? 1 : -1;
  d.valueHi = Clamp(d.valueHi, d.minHi, d.maxHi);
  d.valueLo = Clamp(d.valueLo, d.minLo, d.maxLo);
  d.value = Pack(d.valueHi, d.valueLo);
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, d.value, 0);
  RedrawControlRow(gEditStrip, row.param);
  PostControlOut(mixer, channel, row.param, d.value);
  gSessionModified = 1;
  const int32_t dHi = d.valueHi - PackedHi(d.oldValue), dLo = d.valueLo - PackedLo(d.oldValue);
  if (GangNotEmpty() && (dHi != 0 || dLo != 0)) MoveGangSplit(dHi, dLo);
}
}  // namespace

void StepControlValue() {
  HitStrip s;
  if (!LocateHitStrip(s) || s.viewNumber == VN_MONF) return;
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!ValidParam(mixer, channel, row.param)) return;
  DragState& d = gDragState;
  d.value = d.oldValue = WorkingValue(mixer, channel, row.param);
  const RECT& t = row.travelRect;
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0;
  int32_t step = 1;
  bool down;
  if (t.left != 0) {  // horizontal: the dividing line is an x, the Ctrl step in top
    if (ctrl && t.top != 0) step = t.top;
    down = static_cast<uint32_t>(d.cursorX) < static_cast<uint32_t>(s.stripX + t.left);
  } else {  // vertical: the dividing line is a y, the Ctrl step in right
    if (ctrl && t.right != 0) step = t.right;
    down = Below(d.cursorY, s.view->moduleTop + t.top - s.view->scrollY);
  }
  d.value = Clamp(down ? d.value - step : d.value + step, row.minValue, row.maxValue);
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, d.value, 0);
  RedrawControlRow(gEditStrip, row.param);
  PostControlOut(mixer, channel, row.param, d.value);
  gSessionModified = 1;
  // Even an unchanged value runs the gang: members whose remainder fits back take it up.
  if (GangNotEmpty()) MoveGangByDelta(d.value - d.oldValue, GANG_OUTPUT_MASTER);
}

void StepSplitControl() {
  HitStrip s;
  if (!LocateHitStrip(s) || !InViews(s, {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH})) return;
  StepSplit(s, true);
}

void StepSplitControlDirect() {
  HitStrip s;
  if (!LocateHitStrip(s) || s.viewNumber == VN_MONF) return;
  StepSplit(s, false);
}
