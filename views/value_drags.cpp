// The dragged controls besides the vertical fader: horizontal sliders, XY pads (two positions
// packed into one value), rotary knobs (a click steps, a held press turns in place at a rate or
// opens the popup fader) and the breakpoints of the custom fader taper.
#include <cstdlib>

#include "app/app.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/value_controls.h"
#include "views/views.h"

namespace {
// Runs a drag in two stages: a Begin function checks the press, fills gDragState and installs a
// handler in gCurrentControl, and that handler then turns cursor movement into parameter values.
// Sliders and pads keep a pixel offset and a scale in thousandths, while a held knob changes at a
// rate set by the distance from its centre, and a taper point edits gFaderTaper instead of a
// channel parameter. Handlers for channel parameters write the grabbed strip first and then pass
// the difference to the gang. Handlers trust the scales, limits and last position left by their
// Begin function, so these must be set before the first move.
constexpr int kHandCursor = 3, kPlusMinusCursor = 4;  // gProgramCursors

bool TouchMode() { return gPrefs.touchScreenMode != 0; }

void ScreenPoint(HWND w, int32_t x, int32_t y, POINT& p) {
  p = POINT{x, y};
  ClientToScreen(w, &p);
}

void WindowBottom(HWND w, LONG& bottom) {
  RECT r{};
  GetWindowRect(w, &r);
  bottom = r.bottom - ViewFrameAllowance();
}

// ShowCursor works on a counter, so show undoes the ShowCursor(FALSE) made before the pointer was
// moved to the knob. The cursor shape is set before it reappears.
void CaptureWithCursor(HWND w, int cursor, bool show) {
  SetCapture(w);
  gCurrentCursor = gProgramCursors[cursor];
  if (gCurrentCursor != nullptr) SetCursor(gCurrentCursor);
  if (show) ShowCursor(TRUE);
}

void ConfineTo(HWND w, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  POINT a, b;
  ScreenPoint(w, left, top, a);
  ScreenPoint(w, right, bottom, b);
  // Corners arrive in client coordinates and are clipped in screen coordinates. The right and
  // bottom edges of a clip rectangle are exclusive, which is why callers add 1 where the last
  // pixel must be reachable.
  RECT clip{a.x, a.y, b.x, b.y};
  LONG lowest;
  WindowBottom(w, lowest);
  if (lowest < clip.bottom) clip.bottom = lowest;
  ClipCursorToRect(&clip);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rate-drag pauses: on the mouse-track thread the strip lock is let go meanwhile, so the views
// keep drawing while the knob waits.
void Pause(int ms) {
  if (gDragPauseHook != nullptr) {
    gDragPauseHook(ms);
    return;
  }
  // The tracking thread must hold gStripContextLock exactly once on entry, or leaving it once
  // would not free it for others. Shared state may change during the sleep, so a caller has to
  // read it again afterwards.
  const bool polled = gMouseTrackThreadId != 0 && GetCurrentThreadId() == gMouseTrackThreadId;
  if (polled) LeaveCriticalSection(&gStripContextLock);
  Sleep(static_cast<DWORD>(ms));
  if (polled) EnterCriticalSection(&gStripContextLock);
}

// Parameters a held knob turns in place (the others open the popup fader).
bool TurnsInPlace(int kind, int param) {
  // The test goes by kind first because the same parameter number can mean something else on
  // another kind of channel.
  switch (kind) {
    case CK_INPUT: return param == CP_IN_SOURCE || param == CP_IN_PAN || param == CP_IN_FADER;
    case CK_RETURN:
      return param == CP_AUXM_DEST || param == CP_AUXM_PAN || param == CP_AUXM_FADER || param == CP_RTN_SOURCE ||
             param == CP_RTN_PAN || param == CP_RTN_FADER;
    case CK_OUTPUT: return param == CP_OUT_PAN || param == CP_OUT_FADER;
    default: return false;
  }
}

// The y (client) of taper breakpoint i.
int32_t TaperPointY(const MixerViewState& v, const RECT& t, int i) {
  const int32_t span = t.bottom - t.top;
  // Travel is measured upwards from the bottom. With t.top 100, t.bottom 300 and 25 percent, the
  // point lies at 300 - 200 * 25 / 100 = 250, before the module's position and scrolling are
  // added.
  return v.moduleTop + t.bottom - span * gFaderTaper.travelPercent[i] / 100 - v.scrollY;
}
}  // namespace

// =============================================================================================
// Horizontal sliders
// =============================================================================================
void BeginHorzDrag() {
  HitStrip s;
  if (!LocateHitStrip(s) || s.viewNumber == VN_MONF) return;
  const ControlRow& row = gCurrentControl;
  if (row.maxValue <= row.minValue || !ValidParam(gEditMixer, gEditChannel, row.param)) return;
  MixerViewState& v = *s.view;
  const RECT& t = row.travelRect;
  DragState& d = gDragState;
  // The scale is pixels per value step times 1000, which keeps fractions in integer arithmetic. A
  // travel of 200 pixels over a range of 0 to 100 gives 2000, and value 25 then sits 25 * 2000 /
  // 1000 = 50 pixels along.
  const uint32_t scale = static_cast<uint32_t>(t.right - t.left) * 1000u / static_cast<uint32_t>(row.maxValue - row.minValue);
  // DragHorz divides by the scale, so a range too wide for the travel to give even a thousandth of
  // a pixel per step is refused here.
  if (scale == 0) return;
  d.value = WorkingValue(gEditMixer, gEditChannel, row.param);
  d.scale = static_cast<int32_t>(scale);
  d.knobOffset = static_cast<int32_t>(static_cast<uint32_t>(d.value) * scale / 1000u);
  const int32_t knobX = s.stripX + t.left + d.knobOffset;
  const int32_t knobY = v.moduleTop + t.top + (t.bottom - t.top) / 2 - v.scrollY;
  int32_t grab = 0;
  d.lastX = knobX;
  d.lastY = knobY;
  if (TouchMode()) {
    const int32_t window = s.touchView ? 32 : 12;
    // In touch mode the knob does not jump to the finger: the distance between them is kept as
    // grab, and a press farther away than the window starts no drag.
    grab = d.cursorX - knobX;
    if (grab < -window || grab > window) return;
    d.lastX = d.cursorX;
  } else {
    POINT p;
    ScreenPoint(v.window, knobX, knobY, p);
    LONG lowest;
    WindowBottom(v.window, lowest);
    // A knob scrolled under the top or lying below the window's bottom is refused, as the pointer
    // is about to be placed on it.
    if (v.scrollY >= t.top || p.y > lowest) return;
    // A contact of -1 stands for the mouse. The pointer is moved, captured and confined just for
    // that case, while touch contacts keep their drag mode in their own slot.
    if (gActiveContact == -1) {
      ShowCursor(FALSE);
      SetCursorPos(p.x, p.y);
    }
  }
  // Installed after the last refusal, so a rejected press leaves the earlier handler in place.
  gCurrentControl.handler = DragHorz;
  // Shifting both limits by grab lets the knob reach its exact ends. If the finger went down 6
  // pixels right of the knob, it may travel to 6 pixels past the right end, where the knob itself
  // stands at the end.
  d.limitMin = s.stripX + t.left + grab;
  d.limitMax = s.stripX + t.right + grab;
  if (gActiveContact == -1) {
    CaptureWithCursor(v.window, kHandCursor, !TouchMode());
    ConfineTo(v.window, d.limitMin, v.moduleTop + t.top - v.scrollY, d.limitMax + 1, v.moduleTop + t.bottom - v.scrollY);
    d.mode = 1;
  } else if (gActiveContact < 10) {
    gContactDragMode[gActiveContact] = 1;
  }
  SaveTouchDragState(gActiveContact);
}

void DragHorz() {
  DragState& d = gDragState;
  const ControlRow& row = gCurrentControl;
  if (d.cursorX == d.lastX || d.scale <= 0) return;
  // Compared unsigned, so a negative coordinate counts as huge and is ignored along with far
  // outliers. With limitMax 300, a cursor at 450 is pulled back to 300, while 601 and -5 are
  // dropped.
  if (static_cast<uint32_t>(d.cursorX) > 2u * static_cast<uint32_t>(d.limitMax)) return;
  if (static_cast<uint32_t>(d.cursorX) > static_cast<uint32_t>(d.limitMax)) d.cursorX = d.limitMax;
  if (static_cast<uint32_t>(d.cursorX) < static_cast<uint32_t>(d.limitMin)) d.cursorX = d.limitMin;
  // Movement is added up in pixels and the value derived from the sum, so fractions lost in one
  // conversion do not build up over a slow drag. The limits keep the sum between zero and the
  // travel width.
  d.knobOffset += d.cursorX - d.lastX;
  d.lastY = d.cursorY;
  d.lastX = d.cursorX;
  const int32_t value =
      Clamp(static_cast<int32_t>(static_cast<uint32_t>(d.knobOffset) * 1000u / static_cast<uint32_t>(d.scale)),
            row.minValue, row.maxValue);
  d.value = value;
  // Read before the write below, because the gang needs the change from the stored value.
  d.oldValue = WorkingValue(gEditMixer, gEditChannel, row.param);
  CancelSceneRamp(gEditMixer, gEditChannel, row.param);
  SetChannelParam(gEditMixer, gEditChannel, row.param, value, 0);
  SaveTouchDragState(gActiveContact);
  RedrawControlRow(gEditStrip, row.param);
  PostControlOut(gEditMixer, gEditChannel, row.param, value);
  gSessionModified = 1;
  if (GangNotEmpty() && value != d.oldValue) MoveGangByDelta(value - d.oldValue, 0);
}

// =============================================================================================
// XY pads
// =============================================================================================
void BeginSplitDrag() {
  HitStrip s;
  if (!LocateHitStrip(s) || s.viewNumber == VN_MONF) return;
  const ControlRow& row = gCurrentControl;
  if (!ValidParam(gEditMixer, gEditChannel, row.param)) return;
  DragState& d = gDragState;
  d.minHi = PackedHi(row.minValue);
  d.maxHi = PackedHi(row.maxValue);
  d.minLo = PackedLo(row.minValue);
  d.maxLo = PackedLo(row.maxValue);
  // Both halves need a real range, as each one is a divisor in the scales that follow.
  if (d.maxHi <= d.minHi || d.maxLo <= d.minLo) return;
  MixerViewState& v = *s.view;
  const RECT& t = row.travelRect;
  const uint32_t scaleX = static_cast<uint32_t>(t.right - t.left) * 1000u / static_cast<uint32_t>(d.maxHi - d.minHi);
  const uint32_t scaleY = static_cast<uint32_t>(t.bottom - t.top) * 1000u / static_cast<uint32_t>(d.maxLo - d.minLo);
  if (scaleX == 0 || scaleY == 0) return;
  d.scaleX = static_cast<int32_t>(scaleX);
  d.scaleY = static_cast<int32_t>(scaleY);
  d.value = WorkingValue(gEditMixer, gEditChannel, row.param);
  d.valueHi = PackedHi(d.value);
  d.valueLo = PackedLo(d.value);
  d.knobOffsetX = static_cast<int32_t>(static_cast<uint32_t>(d.valueHi) * scaleX / 1000u);
  d.knobOffsetY = static_cast<int32_t>(static_cast<uint32_t>(d.valueLo) * scaleY / 1000u);
  const int32_t knobX = s.stripX + t.left + d.knobOffsetX;
  // The low half grows upwards, so its offset is subtracted from the bottom edge; DragSplit
  // reverses its vertical difference for the same reason.
  const int32_t knobY = v.moduleTop + t.bottom - d.knobOffsetY - v.scrollY;
  int32_t dx = 0, dy = 0;
  d.lastX = knobX;
  d.lastY = knobY;
  if (TouchMode()) {
    const int32_t window = s.touchView ? 32 : 12;
    dx = d.cursorX - knobX;
    dy = d.cursorY - knobY;
    // The press must be within the window on both axes. The two distances then shift the limits
    // below, as grab does for a slider.
    if (dx < -window || dx > window || dy < -window || dy > window) return;
    d.lastX = d.cursorX;
    d.lastY = d.cursorY;
  } else {
    POINT p;
    ScreenPoint(v.window, knobX, knobY, p);
    LONG lowest;
    WindowBottom(v.window, lowest);
    if (v.scrollY >= t.top || p.y > lowest) return;
    if (gActiveContact == -1) {
      ShowCursor(FALSE);
      SetCursorPos(p.x, p.y);
    }
  }
  gCurrentControl.handler = DragSplit;
  d.limitLeft = s.stripX + t.left + dx;
  d.limitRight = s.stripX + t.right + dx;
  d.limitTop = v.moduleTop + t.top + dy - v.scrollY;
  d.limitBottom = v.moduleTop + t.bottom + dy - v.scrollY;
  SaveTouchDragState(gActiveContact);
  if (gActiveContact == -1) {
    ConfineTo(v.window, d.limitLeft, d.limitTop, d.limitRight + 1, d.limitBottom + 1);
    d.mode = 2;
    CaptureWithCursor(v.window, kHandCursor, true);
  } else if (gActiveContact < 10) {
    gContactDragMode[gActiveContact] = 2;
  }
}

void DragSplit() {
  DragState& d = gDragState;
  const ControlRow& row = gCurrentControl;
  if ((d.cursorX == d.lastX && d.cursorY == d.lastY) || d.scaleX <= 0 || d.scaleY <= 0) return;
  auto clampU = [](int32_t& v, int32_t lo, int32_t hi) {
    if (static_cast<uint32_t>(v) < static_cast<uint32_t>(lo)) v = lo;
    if (static_cast<uint32_t>(v) > static_cast<uint32_t>(hi)) v = hi;
  };
  clampU(d.cursorX, d.limitLeft, d.limitRight);
  clampU(d.cursorY, d.limitTop, d.limitBottom);
  d.knobOffsetX += d.cursorX - d.lastX;
  d.knobOffsetY += d.lastY - d.cursorY;
  d.lastX = d.cursorX;
  d.lastY = d.cursorY;
  d.valueHi = Clamp(static_cast<int32_t>(static_cast<uint32_t>(d.knobOffsetX) * 1000u / static_cast<uint32_t>(d.scaleX)),
                    d.minHi, d.maxHi);
  d.valueLo = Clamp(static_cast<int32_t>(static_cast<uint32_t>(d.knobOffsetY) * 1000u / static_cast<uint32_t>(d.scaleY)),
                    d.minLo, d.maxLo);
  d.oldValue = WorkingValue(gEditMixer, gEditChannel, row.param);
  // The high half is the horizontal position and the low half the vertical one: 3 and 5 pack to
  // 0x00030005.
  d.value = Pack(d.valueHi, d.valueLo);
  CancelSceneRamp(gEditMixer, gEditChannel, row.param);
  SetChannelParam(gEditMixer, gEditChannel, row.param, d.value, 0);
  SaveTouchDragState(gActiveContact);
  RedrawControlRow(gEditStrip, row.param);
  PostControlOut(gEditMixer, gEditChannel, row.param, d.value);
  gSessionModified = 1;
  const int32_t prevHi = PackedHi(d.oldValue), prevLo = PackedLo(d.oldValue);
  // The halves are compared and passed on separately, since subtracting the packed words would let
  // a borrow from the low half disturb the high one.
  if (GangNotEmpty() && (d.valueHi != prevHi || d.valueLo != prevLo)) MoveGangSplit(d.valueHi - prevHi, d.valueLo - prevLo);
}

// =============================================================================================
// Rotary knobs
// =============================================================================================
void BeginKnobDrag() {
  HitStrip s;
  if (!LocateHitStrip(s)) return;
  if (s.viewNumber != VN_FULL && s.viewNumber != VN_ZOOM && s.viewNumber != VN_EPLD && s.viewNumber != VN_WIDE &&
      s.viewNumber != VN_TOUCH)
    return;
  // A release within 200 ms makes the press a click that steps by one; otherwise it is a hold. The
  // row and the edit indices are read after this wait, once the context of the press has been put
  // back.
  const int released = WaitForLeftReleaseKeepingHit(200);
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!ValidParam(mixer, channel, row.param) || row.maxValue <= row.minValue) return;
  MixerViewState& v = *s.view;
  const RECT& t = row.travelRect;
  DragState& d = gDragState;
  if (released) {
    d.value = d.oldValue = WorkingValue(mixer, channel, row.param);
    const int32_t middle = v.moduleTop + t.top + (t.bottom - t.top) / 2 - v.scrollY;
    // A press above the knob's middle adds 1, one on or below it subtracts 1. With a knob from y
    // 100 to 140 the middle is 120, so 119 steps up and 120 steps down.
    d.value += static_cast<uint32_t>(d.cursorY) < static_cast<uint32_t>(middle) ? 1 : -1;
    d.value = Clamp(d.value, row.minValue, row.maxValue);
    CancelSceneRamp(mixer, channel, row.param);
    SetChannelParam(mixer, channel, row.param, d.value, 0);
    RedrawControlRow(gEditStrip, row.param);
    PostControlOut(mixer, channel, row.param, d.value);
    // Taken after clamping, so a click upwards at the maximum gives 0 and the paired filter and
    // the gang get no further push.
    const int32_t delta = d.value - d.oldValue;
    PairKeyFilter(mixer, channel, gEditStrip, row.param, delta);
    gSessionModified = 1;
    // A click leaves out the output-master flag that DragKnob passes, so here gang members of
    // another kind than the grabbed strip stay where they are.
    if (GangNotEmpty()) MoveGangByDelta(delta, GANG_KEY_PAIRING);
    return;
  }
  // The popup opens 12 pixels right of the knob, level with its top, and no drag handler is
  // installed by this function on that path.
  if (!TurnsInPlace(row.kind, row.param)) {
    POINT p;
    ScreenPoint(v.window, s.stripX + t.right + 12, v.moduleTop + t.top - v.scrollY, p);
    OpenPopupFader(p.x, p.y);
    return;
  }
  gCurrentControl.handler = DragKnob;
  d.value = WorkingValue(mixer, channel, row.param);
  d.lastX = s.stripX + t.left + (t.right - t.left) / 2;
  d.lastY = v.moduleTop + t.top + (t.bottom - t.top) / 2 - v.scrollY;
  POINT centre;
  ScreenPoint(v.window, d.lastX, d.lastY, centre);
  LONG lowest;
  WindowBottom(v.window, lowest);
  if (centre.y > lowest) return;
  ShowCursor(FALSE);
  SetCursorPos(centre.x, centre.y);
  // The clip is one pixel wide, so the pointer can move just vertically, and its height above or
  // below the centre becomes the turning rate.
  ConfineTo(v.window, d.lastX, v.moduleTop + t.top - v.scrollY, d.lastX + 1, v.moduleTop + t.bottom - v.scrollY);
  CaptureWithCursor(gHitView, kPlusMinusCursor, true);
  d.refY = d.lastY;
  // The polling flag is set and the park request cleared before the thread is resumed, so that it
  // finds a complete drag state when it starts to run.
  d.polledMode = 1;
  gMouseTrackParkRequest = 0;
  if (gMouseTrackThread != nullptr) ResumeThread(gMouseTrackThread);
}

void DragKnob() {
  DragState& d = gDragState;
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel, strip = gEditStrip;
  if (!ValidParam(mixer, channel, row.param) || row.maxValue <= row.minValue) return;
  // Speed grows with the distance from the centre: 10 pixels give a step of 3, or 6 with Shift,
  // and less than 3 pixels is a dead zone where the value rests.
  int32_t step = std::abs(d.cursorY - d.refY) / 3;
  if (IsKeyDown(VK_SHIFT)) step *= 2;
  if (step == 0) return;
  const bool up = d.cursorY < d.refY;
  // Steps of 1 or 2 wait 150 ms in total and larger ones 50 ms, which makes fine setting near the
  // centre slower. The Shift doubling has been applied by now, so it counts towards the limit.
  if (step <= 2) Pause(100);
  Pause(50);
  // The button may come up while Pause has let go of the lock; without this test one more step
  // would follow the release. With the pause hook set the test is skipped.
  if (gDragPauseHook == nullptr && d.polledMode == 0) return;  // released meanwhile
  // Read after the pause, so the step starts from the current value even if something else wrote
  // it meanwhile.
  const int32_t old = WorkingValue(mixer, channel, row.param);
  const int32_t value = Clamp(up ? old + step : old - step, row.minValue, row.maxValue);
  d.value = value;
  d.oldValue = old;
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, value, 0);
  RedrawControlRow(strip, row.param);
  PostControlOut(mixer, channel, row.param, value);
  PairKeyFilter(mixer, channel, strip, row.param, value - old);
  gSessionModified = 1;
  if (GangNotEmpty() && value != old) MoveGangByDelta(value - old, GANG_OUTPUT_MASTER | GANG_KEY_PAIRING);
}

// =============================================================================================
// Taper breakpoints (Exploded view's custom taper editor)
// =============================================================================================
void BeginTaperPointDrag() {
  if (gHitView == nullptr || gHitView != gEpldView.window) return;
  MixerViewState& v = gEpldView;
  const RECT& t = gCurrentControl.travelRect;
  const int32_t span = t.bottom - t.top;
  if (span <= 0) return;
  DragState& d = gDragState;
  int pick = 1;
  int32_t best = -1;
  // Points 1, 2 and 4 can be dragged. The one nearest the press is taken, and at equal distance
  // the lower index wins because the comparison is strict.
  for (int i : {1, 2, 4}) {
    const int32_t distance = std::abs(TaperPointY(v, t, i) - d.cursorY);
    if (best < 0 || distance < best) {
      best = distance;
      pick = i;
    }
  }
  const int32_t y = TaperPointY(v, t, pick);
  const int32_t x = t.left + (t.right - t.left) / 2;
  POINT p;
  ScreenPoint(v.window, x, y, p);
  LONG lowest;
  WindowBottom(v.window, lowest);
  if (v.scrollY >= t.top || p.y > lowest) return;
  gCurrentControl.handler = DragTaperPoint;
  d.taperPoint = pick;
  d.lastX = x;
  d.lastY = y;
  // For a taper point knobOffset holds the point's client y itself, not a distance along the
  // travel as it does for a slider.
  d.knobOffset = y;
  ShowCursor(FALSE);
  SetCursorPos(p.x, p.y);
  // A higher index lies higher on the screen, so the next point bounds the top and the previous
  // one the bottom, each with a gap of 10 pixels.
  ConfineTo(v.window, t.left, TaperPointY(v, t, pick + 1) + 10, t.right, TaperPointY(v, t, pick - 1) - 10);
  d.mode = 3;
  SaveTouchDragState(gActiveContact);
  CaptureWithCursor(v.window, kHandCursor, true);
}

void DragTaperPoint() {
  DragState& d = gDragState;
  const int i = d.taperPoint;
  // The code below reads the neighbours at i - 1 and i + 1, so an index that BeginTaperPointDrag
  // would not have chosen must not get through.
  if (i != 1 && i != 2 && i != 4) return;
  if (d.cursorY == d.lastY) return;
  const MixerViewState& v = gEpldView;
  const RECT& t = gCurrentControl.travelRect;
  const int32_t span = t.bottom - t.top;
  if (span <= 0) return;
  d.knobOffset += d.cursorY - d.lastY;
  d.lastY = d.cursorY;
  d.lastX = d.cursorX;
  // A touch contact is not confined like the mouse: the point itself stays 10 pixels from its
  // neighbours and inside the travel, so the taper stays monotonic.
  const int32_t highest = TaperPointY(v, t, i + 1) + 10, lowestY = TaperPointY(v, t, i - 1) - 10;
  // Neighbours less than 20 pixels apart leave no room for both gaps. At y 100 and 115 the bounds
  // would be 110 and 105, so the pixel clamp is skipped and the percent clamp alone keeps the
  // order.
  if (highest <= lowestY) d.knobOffset = Clamp(d.knobOffset, highest, lowestY);
  // The inverse of TaperPointY: with a span of 200, a point 50 pixels above the bottom gives 50 *
  // 100 / 200 = 25 percent.
  int32_t percent = (v.moduleTop + t.bottom - d.knobOffset - v.scrollY) * 100 / span;
  percent = Clamp(percent, gFaderTaper.travelPercent[i - 1], gFaderTaper.travelPercent[i + 1]);
  gFaderTaper.travelPercent[i] = Clamp(percent, 0, 100);
  DrawEpldMixerParam(gEditStrip, gCurrentControl.param);
  RefreshFromStoredParams(0, 1);
  gSessionModified = 1;
}
