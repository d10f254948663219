// Fader drags and the ganged move: the grab of a vertical knob, each move of it through the
// fader taper, and the move of every ganged strip by the same amount with its remainder.
#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/value_controls.h"
#include "views/views.h"

// Turns a press on a fader into value changes. BeginFaderDrag finds the knob, works out the cursor
// limits and installs DragFader as the handler of gCurrentControl; DragFader then turns vertical
// cursor travel into a knob offset, the offset into a value, and passes the difference it applied
// to MoveGangMembers. The drag state sits in gDragState and the gEdit globals, and gFaderGangLock
// is held while a drag starts or moves. PollControlDrag takes gStripContextLock before the handler
// takes gFaderGangLock, so code that needs both has to keep that order.
DragState gDragState = {};
int32_t gActiveContact = -1;
int32_t gContactDragMode[10] = {};
int32_t gControlOutDirect = 0;

// The braces fill HitSnapshot by position, so this order must match the order of its members.
// gActiveContact and gContactDragMode are not part of the snapshot.
void SaveHitContext(HitSnapshot* s) {
  *s = HitSnapshot{gEditStrip, gEditChannel, gEditKind, gEditMixer, gModuleX, gModuleY, gOutputClass,
                   gHitView,   gCurrentControl, gDragState};
}

void RestoreHitContext(const HitSnapshot* s) {
  gEditStrip = s->editStrip;
  gEditChannel = s->editChannel;
  gEditKind = s->editKind;
  gEditMixer = s->editMixer;
  gModuleX = s->moduleX;
  gModuleY = s->moduleY;
  gOutputClass = s->outputClass;
  gHitView = s->hitView;
  gCurrentControl = s->control;
  gDragState = s->drag;
}

namespace {
// An index outside its table reads as 0, which a caller cannot tell from a stored 0.
int32_t Working(int mixer, int channel, int param) {
  if (mixer < 0 || mixer >= MIXER_COUNT || channel < 0 || channel >= CHANNEL_COUNT || param < 0 || param >= PARAM_COUNT)
    return 0;
  return gChannelParams[mixer][channel][param];
}

void RedrawRow(int strip, int param) {
  RedrawParamInAllViews(strip, param);
  if (gCurrentControl.linkedParamA != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamA);
  if (gCurrentControl.linkedParamB != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamB);
}
}  // namespace

void BeginFaderDrag() {
  HitStrip g;
  if (!LocateHitStrip(g)) return;
  MixerViewState& v = *g.view;
  EnterCriticalSection(&gFaderGangLock);
  gCurrentControl.handler = DragFader;
  DragState& d = gDragState;
  d.value = Working(gEditMixer, gEditChannel, gCurrentControl.param);
  // knobOffset counts pixels upward from the bottom of the travel. With moduleTop 40, travel
  // bottom 300, offset 120 and scrollY 50, knobY below becomes 40 + 300 - 120 - 50 = 170.
  d.knobOffset = ControlValueToPixel(d.value);
  RECT window{};
  GetWindowRect(v.window, &window);
  const RECT& t = gCurrentControl.travelRect;
  const int32_t knobX = g.stripX + t.left + (t.right - t.left) / 2;
  const int32_t knobY = v.moduleTop + t.bottom - d.knobOffset - v.scrollY;
  d.lastX = knobX;
  d.lastY = knobY;
  int32_t grabOffset = 0;
  const int32_t allowance = ViewFrameAllowance();
  if (gPrefs.touchScreenMode != 0) {
    const int32_t window32 = g.touchView ? 32 : 16;
    const int32_t dy = d.cursorY - knobY;
    if (dy < -window32 || dy > window32) {
      LeaveCriticalSection(&gFaderGangLock);
      return;
    }
    d.lastX = d.cursorX;
    d.lastY = d.cursorY;
    grabOffset = d.cursorY - knobY;
  } else {
    POINT p{knobX, knobY};
    ClientToScreen(v.window, &p);
    if (v.scrollY >= t.top || p.y > window.bottom - allowance) {
      LeaveCriticalSection(&gFaderGangLock);
      return;
    }
    if (gActiveContact == -1) {
      // ShowCursor keeps a count, so this call and the ShowCursor(TRUE) below, which runs under
      // the same two conditions, must stay paired.
      ShowCursor(FALSE);
      SetCursorPos(p.x, p.y);
    }
  }
  if (gActiveContact == -1) {
    SetCapture(v.window);
    gCurrentCursor = gProgramCursors[3];  // "HandCursor"
    if (gCurrentCursor != nullptr) SetCursor(gCurrentCursor);
    if (gPrefs.touchScreenMode == 0) ShowCursor(TRUE);
  }
  // Shifting both limits by grabOffset lets an off-centre touch still reach both ends. With the
  // knob at 170 and limits 90 to 290, a touch at 175 gives 95 to 295; dragging to 295 changes
  // offset 120 by 175 - 295, to 0.
  d.limitMin = v.moduleTop + t.top + grabOffset - v.scrollY;
  d.limitMax = v.moduleTop + t.bottom + grabOffset - v.scrollY;
  if (gActiveContact == -1) {
    POINT a{g.stripX + t.left, d.limitMin}, b{g.stripX + t.right, d.limitMax + 1};
    ClientToScreen(v.window, &a);
    ClientToScreen(v.window, &b);
    RECT clip{a.x, a.y, b.x, b.y};
    const LONG lowest = window.bottom - allowance + grabOffset;
    if (lowest < clip.bottom) clip.bottom = lowest;
    ClipCursorToRect(&clip);
    d.mode = 1;
  } else if (gActiveContact >= 0 && gActiveContact < 10) {
    gContactDragMode[gActiveContact] = 1;
  }
  SaveTouchDragState(gActiveContact);
  LeaveCriticalSection(&gFaderGangLock);
}

void DragFader() {
  DragState& d = gDragState;
  if (d.cursorY == d.lastY) return;
  EnterCriticalSection(&gFaderGangLock);
  // The unsigned compare drops negative positions too: with limitMax 290, both 600 and -1
  // (4294967295 once converted) exceed 580 and are ignored rather than clamped.
  if (static_cast<uint32_t>(d.cursorY) > 2u * static_cast<uint32_t>(d.limitMax)) {
    LeaveCriticalSection(&gFaderGangLock);
    return;
  }
  if (d.cursorY < d.limitMin) d.cursorY = d.limitMin;
  if (d.cursorY > d.limitMax) d.cursorY = d.limitMax;
  d.knobOffset += d.lastY - d.cursorY;
  d.lastY = d.cursorY;
  d.lastX = d.cursorX;
  const ControlRow& row = gCurrentControl;
  int32_t value = ControlPixelToValue(d.knobOffset);
  if (value < row.minValue) value = row.minValue;
  if (value > row.maxValue) value = row.maxValue;
  d.value = value;
  // Read before SetChannelParam writes the new value, or the difference handed to the gang would
  // be lost.
  d.oldValue = Working(gEditMixer, gEditChannel, row.param);
  CancelSceneRamp(gEditMixer, gEditChannel, row.param);
  SetChannelParam(gEditMixer, gEditChannel, row.param, value, 0);
  SaveTouchDragState(gActiveContact);
  RedrawRow(gEditStrip, row.param);
  const bool gang = gGangCount > 0 && gGangList[0] != -1;
  if (gang) gControlOutDirect = 1;
  PostControlOut(gEditMixer, gEditChannel, row.param, value);
  gControlOutDirect = 0;
  gSessionModified = 1;
  // The difference is taken after clamping, so the gang stands still once the dragged fader rests
  // at its end.
  if (gang && value != d.oldValue) MoveGangMembers(value - d.oldValue);
  LeaveCriticalSection(&gFaderGangLock);
}

void MoveGangMembers(int32_t delta) {
  const ControlRow& row = gCurrentControl;
  const int mixer = gEditMixer;
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  for (int i = 0; i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
    const int entry = gGangList[i];
    if (entry == gEditStrip || entry < 0 || entry >= CHANNEL_COUNT) continue;
    const int channel = gStripOrder[mixer][entry];
    if (channel < 0 || channel >= CHANNEL_COUNT) continue;
    int param = row.param;
    if (gGangOutputMaster && channel < gFirstReturn) param = CP_IN_FADER;
    else if (gGangOutputMaster && channel < gFirstOutput) param = CP_RTN_FADER;
    if (param < 0 || param >= PARAM_COUNT) continue;
    // The remainder keeps the spacing between strips across a limit. With minValue 0, a value of 3
    // and a delta of -5 give v 0 and r -2; value 0 with remainder -2 and a delta of 4 then gives
    // 2, the same as 3 - 5 + 4.
    int32_t v = gChannelParams[mixer][channel][param] + gGangRemainder[mixer][channel][param] + delta;
    int32_t r = 0;
    if (v < row.minValue) {
      r = v - row.minValue;
      v = row.minValue;
    } else if (v > row.maxValue) {
      r = v - row.maxValue;
      v = row.maxValue;
    }
    CancelSceneRamp(mixer, channel, param);
    SetChannelParam(mixer, channel, param, v, r);
    RedrawParamInAllViews(entry, param);
    if (row.linkedParamA != -1) RedrawParamInAllViews(entry, row.linkedParamA);
    if (row.linkedParamB != -1) RedrawParamInAllViews(entry, row.linkedParamB);
    gControlOutDirect = 1;
    PostControlOut(mixer, channel, param, v);
    gControlOutDirect = 0;
  }
}

void EndControlDrag() {
  ClipCursorToRect(nullptr);
  ShowArrowCursor();
  gDragState.polledMode = 0;
  gMouseTrackParkRequest = 1;
}

void PollControlDrag() {
  DragState& d = gDragState;
  if (d.polledMode == 0 || gHitView == nullptr) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(gHitView, &p);
  if (p.y == d.refY) return;
  d.cursorX = p.x;
  d.cursorY = p.y;
  EnterCriticalSection(&gStripContextLock);
  if (gCurrentControl.handler != nullptr) gCurrentControl.handler();
  LeaveCriticalSection(&gStripContextLock);
}
