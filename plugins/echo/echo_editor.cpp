// The echo's editor window: the layout of its face, painting, the strength faders and the source
// volume slider, the value fields with their delay menu, tap tempo, the right-click copies, and
// the redraws and value-field changes of its parameters.
#include <cstdio>

#include "echo.h"

// Turns mouse and key input on the editor window into parameter changes, and paints the controls.
// EchoEditorWindowProc records the cursor and HandleEchoEditorClick finds the control under it;
// the drag, menu or tap that follows writes through SetAndTell. A gesture in progress lives in
// shared globals: gValueEdit for the value fields, gSliderDrag for the level faders, gSourceDrag
// for the source volume, gTapState and gFirstTapTime for tap tempo. Tap tempo and the value fields
// share gValueEdit, so each fills in parameter and range before applying a value.
int32_t gTapState = 0;
DWORD gFirstTapTime = 0;
SliderDrag gSourceDrag = {-1, 0, {0, 0, 0, 0}, 0, 0, 0, nullptr, nullptr, nullptr, {0, 0, 0, 0}, 0, 5};

namespace {

// ---- Layout (client pixels; hit tests include the right and bottom edges) ----
constexpr RECT MENU_BUTTON = {310, 86, 361, 112};
constexpr RECT CLOSE_BUTTON = {370, 9, 394, 19};
// The clickable part is smaller than the drawn one: BYPASS_DRAWN reaches 7 pixels further right
// and down, and an erase has to cover all of it.
constexpr RECT BYPASS_HIT = {346, 38, 389, 60};
constexpr RECT BYPASS_DRAWN = {346, 38, 396, 67};
constexpr RECT TAP_LIGHT[2] = {{102, 11, 120, 24}, {156, 11, 174, 24}};
// Encloses both tap lights, so the click handler must test the lights first; a click elsewhere in
// the strip counts as a tap.
constexpr RECT TAP_STRIP = {100, 10, 176, 25};
constexpr RECT CHANNEL_LABEL = {310, 168, 393, 188};
constexpr RECT LEVEL_FADER[2] = {{18, 150, 128, 163}, {149, 150, 259, 163}};
constexpr RECT SOURCE_SLIDER = {280, 46, 293, 156};
constexpr RECT DELAY_FIELD[2] = {{29, 30, 116, 51}, {160, 30, 247, 51}};
constexpr RECT FEEDBACK_FIELD[2] = {{29, 86, 116, 107}, {160, 86, 247, 106}};
constexpr RECT MODE_FIELD = {305, 137, 392, 157};
// Rows of eight bytes, indexed by value minus minimum: 0 reads Normal, 1 reads Cross. A longer
// name needs a wider row here and in the menu's "%.8s".
constexpr char MODE_NAMES[2][8] = {"Normal", "Cross"};

int32_t Shown() { return gShownInstance; }
int32_t Current(int32_t p) { return CurrentParam(Shown(), p); }
// Also 0 while the instance has no delay memory, because FreeDelayMemory clears maxDelayMs.
int32_t MaxDelay() { return IsInstanceIndex(Shown()) ? static_cast<int32_t>(gEchoDsp[Shown()].maxDelayMs) : 0; }

void DrawCentred(HDC dc, RECT r, const char* text) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, PLUGIN_LABEL_COLOUR);
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The value is stored first because ApplyEchoParam receives no value: it reads the parameter back
// with CurrentParam. Redrawing is left to the caller.
void SetAndTell(int32_t p, int32_t v) {
  int32_t i = Shown();
  SetCurrentParam(i, p, v);
  ParamRange r = gEffect.paramRange(i, p);
  NotifyParamChange(i, p, v, r.minimum, r.maximum);
  SendParamNotice(p, v);
  ApplyEchoParam(i, p);
}

}  // namespace

// =============================================================================================
// Drawing of single controls
// =============================================================================================
void DrawDelayValue(HDC dc, int32_t side, int32_t value, int32_t erase) {
  if (dc == nullptr) return;
  // Text is drawn with a transparent background, so a changed value needs the face copied back
  // first or the old digits would show through. A full paint passes erase 0, having just painted
  // the face.
  if (erase) BlitBitmapRect(DELAY_FIELD[side], gUi.face, dc);
  // A stored delay may exceed what the ring holds, so the text shows the same clamp that
  // EchoDelayBytes applies: with a maximum of 3000, a stored 5000 reads "3000 ms".
  int32_t shown = value < 0 ? 0 : value > MaxDelay() ? MaxDelay() : value;
  char text[24];
  std::snprintf(text, sizeof text, "%u ms", static_cast<unsigned>(shown));
  DrawCentred(dc, DELAY_FIELD[side], text);
}

void DrawPercentValue(HDC dc, int32_t side, int32_t value, int32_t erase) {
  if (dc == nullptr) return;
  if (erase) BlitBitmapRect(FEEDBACK_FIELD[side], gUi.face, dc);
  char text[24];
  std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(value));
  DrawCentred(dc, FEEDBACK_FIELD[side], text);
}

// Every mode other than 0 processes as Cross, so it reads Cross.
void DrawModeValue(HDC dc, int32_t mode, int32_t erase) {
  if (dc == nullptr) return;
  if (erase) BlitBitmapRect(MODE_FIELD, gUi.face, dc);
  DrawCentred(dc, MODE_FIELD, MODE_NAMES[mode != 0 ? 1 : 0]);
}

void DrawEchoButtons(HDC dc, int32_t bypass, int32_t erase) {
  if (dc == nullptr) return;
  // Only lit buttons are drawn below; the unlit look is the face itself. Switching a light off
  // therefore works only with erase set.
  if (erase) {
    BlitBitmapRect(BYPASS_DRAWN, gUi.face, dc);
    for (const RECT& r : TAP_LIGHT) BlitBitmapRect(r, gUi.face, dc);
  }
  if (bypass)
    DrawLatchButton(BYPASS_DRAWN, gUi.face, gUi.latch, dc, gEditorWindow, 1, BYPASS_DRAWN.left, BYPASS_DRAWN.top);
  for (int32_t side = 0; side < 2; side++)
    if (gTapState & (1 << side))
      DrawLatchButton(TAP_LIGHT[side], gUi.face, gUi.tapLight, dc, gEditorWindow, 1, TAP_LIGHT[side].left,
                      TAP_LIGHT[side].top);
}

void RedrawEffectControl(int32_t p, int32_t v) {
  HDC dc = AcquireEditorDc();
  if (dc == nullptr || !IsAssigned(Shown())) return;
  // Each right parameter directly follows its left one, so subtracting the left number gives the
  // side: 7 - 6 = 1 picks the right fader. Renumbering EchoParam would break this.
  switch (p) {
    case ECHOP_BYPASS: DrawEchoButtons(dc, v, 1); break;
    case ECHOP_SOURCE_VOLUME: DrawVerticalSliderHandle(dc, SOURCE_SLIDER, v, 1); break;
    case ECHOP_DELAY_LEFT:
    case ECHOP_DELAY_RIGHT: DrawDelayValue(dc, p - ECHOP_DELAY_LEFT, v, 1); break;
    case ECHOP_FEEDBACK_LEFT:
    case ECHOP_FEEDBACK_RIGHT: DrawPercentValue(dc, p - ECHOP_FEEDBACK_LEFT, v, 1); break;
    case ECHOP_LEVEL_LEFT:
    case ECHOP_LEVEL_RIGHT: DrawHorizontalSliderHandle(dc, LEVEL_FADER[p - ECHOP_LEVEL_LEFT], v, 1); break;
    case ECHOP_MODE: DrawModeValue(dc, v, 1); break;
    default: break;
  }
  ReleaseEditorDc(dc);
}

void RedrawCommandControl(int32_t p, int32_t v) { RedrawEffectControl(p, v); }

void PaintEchoEditor(HDC dc) {
  PaintEditorFace(dc);
  SetBkMode(dc, TRANSPARENT);
  DrawEditorChannelLabel(dc);
  // Without an assigned instance there are no values to show, so the window stays at face and
  // channel label.
  if (!IsAssigned(Shown())) return;
  DrawEchoButtons(dc, Current(ECHOP_BYPASS), 0);
  for (int32_t side = 0; side < 2; side++)
    DrawHorizontalSliderHandle(dc, LEVEL_FADER[side], Current(ECHOP_LEVEL_LEFT + side), 0);
  DrawVerticalSliderHandle(dc, SOURCE_SLIDER, Current(ECHOP_SOURCE_VOLUME), 0);
  for (int32_t side = 0; side < 2; side++) {
    DrawDelayValue(dc, side, Current(ECHOP_DELAY_LEFT + side), 0);
    DrawPercentValue(dc, side, Current(ECHOP_FEEDBACK_LEFT + side), 0);
  }
  DrawModeValue(dc, Current(ECHOP_MODE), 0);
}

// =============================================================================================
// Changes
// =============================================================================================
void ApplyValueFieldChange() {
  if (!IsAssigned(Shown())) return;
  int32_t p = gValueEdit.parameter, v = gValueEdit.value;
  auto one = [](int32_t param, int32_t value) {
    SetAndTell(param, value);
    RedrawEffectControl(param, value);
  };
  if (p == ECHOP_DELAY_LEFT || p == ECHOP_DELAY_RIGHT || p == ECHOP_FEEDBACK_LEFT || p == ECHOP_FEEDBACK_RIGHT) {
    one(p, v);
    if (gValueEdit.linkBoth) one(p ^ 1, v);  // 2<->3, 4<->5
  } else if (p == ECHOP_MODE) {
    // Mode has no twin: 8 ^ 1 is 9, which equals ECHOP_COUNT and is no parameter. StartFieldEdit
    // leaves linkBoth as it was for the mode field, so the flag must not be followed here.
    one(p, v);
  }
}

namespace {

// Serves both the moves of a drag and its release. With Ctrl held at the start of the drag, the
// other side gets the same value.
void ApplyLevelDrag() {
  int32_t p = gSliderDrag.param, v = gSliderDrag.position;
  if (p != ECHOP_LEVEL_LEFT && p != ECHOP_LEVEL_RIGHT) return;
  SetAndTell(p, v);
  if (gSliderDrag.linked) SetAndTell(p == ECHOP_LEVEL_LEFT ? ECHOP_LEVEL_RIGHT : ECHOP_LEVEL_LEFT, v);
}

// A param of -1 matches neither level parameter, so applying a level drag that has ended writes
// nothing.
void EndDragState(SliderDrag& d) {
  d.active = 0;
  d.param = -1;
  d.linked = 0;
}

// Cancelling does not bring back the value from before the drag: it sets resetValue, the default
// of 55, on the fader and, when linked, on its twin.
void CancelLevelDrag() {
  int32_t p = gSliderDrag.param;
  if (p == ECHOP_LEVEL_LEFT || p == ECHOP_LEVEL_RIGHT) {
    int32_t twin = p == ECHOP_LEVEL_LEFT ? ECHOP_LEVEL_RIGHT : ECHOP_LEVEL_LEFT;
    SetAndTell(p, gSliderDrag.resetValue);
    RedrawEffectControl(p, gSliderDrag.resetValue);
    if (gSliderDrag.linked) {
      SetAndTell(twin, gSliderDrag.resetValue);
      RedrawEffectControl(twin, gSliderDrag.resetValue);
    }
  }
  ClipCursor(nullptr);
  EndDragState(gSliderDrag);
  SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
}

void ApplySourceVolumeDrag() { SetAndTell(ECHOP_SOURCE_VOLUME, gSourceDrag.position); }

void CancelSourceVolumeDrag() {
  // 5 is the default source volume and the bottom of its range; EchoSourceGain maps it to the
  // first table entry, 128.
  SetAndTell(ECHOP_SOURCE_VOLUME, 5);
  RedrawEffectControl(ECHOP_SOURCE_VOLUME, 5);
  ClipCursor(nullptr);
  EndDragState(gSourceDrag);
  SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
}

// Copies the other side's value to the control under the cursor: over the left level fader, the
// left level takes the right one. Returns false when no such control is hit, and the right-click
// handler then asks the host for its menu.
bool CopyOtherSideValue() {
  static const int32_t kCopies[][2] = {
      {ECHOP_LEVEL_LEFT, ECHOP_LEVEL_RIGHT},       {ECHOP_LEVEL_RIGHT, ECHOP_LEVEL_LEFT},
      {ECHOP_DELAY_LEFT, ECHOP_DELAY_RIGHT},       {ECHOP_DELAY_RIGHT, ECHOP_DELAY_LEFT},
      {ECHOP_FEEDBACK_LEFT, ECHOP_FEEDBACK_RIGHT}, {ECHOP_FEEDBACK_RIGHT, ECHOP_FEEDBACK_LEFT}};
  // Must stay in the order of kCopies, since one index k serves both tables.
  const RECT hits[] = {LEVEL_FADER[0], LEVEL_FADER[1], DELAY_FIELD[0], DELAY_FIELD[1], FEEDBACK_FIELD[0],
                       FEEDBACK_FIELD[1]};
  for (int32_t k = 0; k < 6; k++) {
    if (!IsCursorInRect(hits[k])) continue;
    int32_t to = kCopies[k][0], v = Current(kCopies[k][1]);
    SetAndTell(to, v);
    RedrawEffectControl(to, v);
    SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
    return true;
  }
  return false;
}

// Leaves linkBoth untouched; each caller sets it afterwards to say whether the change covers both
// sides.
void PrepareDelayEdit(int32_t side) {
  ValueFieldEdit& e = gValueEdit;
  e.parameter = ECHOP_DELAY_LEFT + side;
  e.minimum = 0;
  e.maximum = MaxDelay();
  e.defaultValue = 200;
  e.step = 5;
  e.nameList = nullptr;
  e.labels = nullptr;
  e.value = Current(e.parameter);
}

}  // namespace

// One tap of tap tempo: every two taps make one measurement.
void HandleTapTempo() {
  if (gTapState == 0) return;
  // Zero stands for "no first tap", so this tap only starts the clock.
  if (gFirstTapTime == 0) {
    gFirstTapTime = timeGetTime();
    return;
  }
  DWORD now = timeGetTime();
  // timeGetTime wraps to zero after about 49.7 days. A second reading below the first cannot be
  // measured here, so the pair is dropped and the next tap starts afresh.
  if (now < gFirstTapTime) {
    gFirstTapTime = 0;
    return;
  }
  DWORD elapsed = now - gFirstTapTime;
  // A gap longer than the ring can delay is taken as a pause, and this tap becomes the first of a
  // new pair. With a maximum of 3000, taps 4000 ms apart restart, while taps 500 ms apart set 500
  // ms.
  if (elapsed > static_cast<DWORD>(MaxDelay())) {
    gFirstTapTime = now;
    return;
  }
  // State 3 edits the left side and reaches the right one through linkBoth; only state 2 edits the
  // right side directly.
  PrepareDelayEdit(gTapState == 2 ? 1 : 0);
  gValueEdit.value = static_cast<int32_t>(elapsed);
  gValueEdit.linkBoth = gTapState == 3 ? 1 : 0;
  ApplyValueFieldChange();
  // Clearing the time makes pairs separate: taps 1 and 2 give one delay, taps 3 and 4 the next,
  // and the gap between 2 and 3 is not measured.
  gFirstTapTime = 0;
}

namespace {

void ClickTapLight(int32_t side) {
  bool ctrl = IsKeyHeld(VK_CONTROL);
  // gTapState is a bit mask, left 1 and right 2, so 3 means both.
  int32_t mine = 1 << side, other = 1 << (1 - side);
  int32_t before = gTapState;
  if (before == 0) {
    // Ctrl lights both sides at once; a plain click lights just the clicked one.
    gTapState = ctrl ? 3 : mine;
    PrepareDelayEdit(side);
    gValueEdit.linkBoth = ctrl ? 1 : 0;
    // Space and arrow keys count as taps in WM_KEYDOWN, which arrives only while this window has
    // the focus.
    SetFocus(gEditorWindow);
  } else if (before == mine) {
    gTapState = 0;
    gValueEdit.parameter = 0;
    gValueEdit.linkBoth = 0;
  } else if (before == other) {
    gTapState = 3;
    gValueEdit.linkBoth = 1;
  } else if (ctrl) {
    gTapState = 0;
    gValueEdit.parameter = 0;
    gValueEdit.linkBoth = 0;
  } else {
    // With both lit, a plain click puts out the clicked light and keeps the other: from 3, a click
    // on the left leaves 2, and the edit moves to the right side.
    gTapState = other;
    PrepareDelayEdit(1 - side);
    gValueEdit.linkBoth = 0;
  }
  HDC dc = AcquireEditorDc();
  DrawEchoButtons(dc, Current(ECHOP_BYPASS), 1);
  ReleaseEditorDc(dc);
}

void ShowDelayMenu() {
  ValueFieldEdit& e = gValueEdit;
  static ValueMenuItem items[1024];
  int32_t count = 0;
  bool delay = e.parameter == ECHOP_DELAY_LEFT || e.parameter == ECHOP_DELAY_RIGHT;
  if (e.nameList != nullptr) {
    for (int32_t v = e.minimum; v <= e.maximum && count < 1024; v++, count++) {
      items[count].value = v;
      std::snprintf(items[count].text, sizeof items[count].text, "%.8s", e.nameList[v - e.minimum]);
    }
  } else {
    int32_t step = e.step > 0 ? e.step : 1;
    bool meters = DistanceReference() == 1;
    for (int32_t v = e.minimum; v <= e.maximum && count < 1024; count++) {
      items[count].value = v;
      // The distance is how far sound travels in the delay, at 0.343 metres or 1.125 feet per
      // millisecond: 200 ms reads 68.6 M or 225.0 Ft.
      if (delay)
        std::snprintf(items[count].text, sizeof items[count].text, meters ? "%u ms - {%.1f M}" : "%u ms - {%.1f Ft}",
                      static_cast<unsigned>(v),
                      static_cast<double>(static_cast<float>(v) * (meters ? 0.343f : 1.125f)));
      else
        std::snprintf(items[count].text, sizeof items[count].text, "%u", static_cast<unsigned>(v));
      int32_t s = step;
      // Steps widen as delays grow, which keeps the menu short. With step 5 and a maximum of 3000
      // it has 60 + 50 + 35 + 31 = 176 entries instead of 601.
      if (delay) s = v >= 1500 ? 50 : v >= 800 ? 20 : v >= 300 ? 10 : step;
      v += s;
    }
  }
  int32_t step = e.step > 0 ? e.step : 1;
  int32_t ticked = e.nameList != nullptr ? e.value : ((e.value - e.minimum) / step) * step;
  int32_t chosen = TrackValueMenu(items, count, ticked, e.defaultValue, e.minimum);
  // INT32_MIN counts as no choice. Picking the current value changes nothing either, so no notices
  // go out for it.
  if (chosen != INT32_MIN && chosen != e.value) {
    e.value = chosen;
    ApplyValueFieldChange();
  }
  // Parameter 0 is bypass, which ApplyValueFieldChange ignores, so it marks the edit as idle. A
  // lit tap light keeps working, because HandleTapTempo fills the edit again.
  e.parameter = 0;
  e.linkBoth = 0;
}

void StartFieldEdit(int32_t p, const RECT& r) {
  ValueFieldEdit& e = gValueEdit;
  e.parameter = p;
  e.minimum = 0;
  e.labels = nullptr;
  if (p == ECHOP_MODE) {
    e.maximum = 1;
    e.defaultValue = 0;
    e.step = 1;
    e.nameList = MODE_NAMES;
  } else {
    bool delay = p == ECHOP_DELAY_LEFT || p == ECHOP_DELAY_RIGHT;
    e.maximum = delay ? MaxDelay() : 100;
    e.defaultValue = delay ? 200 : 0;
    e.step = 5;
    e.nameList = nullptr;
    e.linkBoth = IsKeyHeld(VK_CONTROL) ? 1 : 0;
  }
  e.value = Current(p);
  e.fieldRect = r;
  // The right half of a field starts a drag and the left half opens the menu. For the left delay
  // field, 29 to 116, the middle is 29 + 43 = 72: x = 72 opens the menu, x = 73 drags.
  if (gMouseX.load() > r.left + (r.right - r.left) / 2)
    BeginValueDrag();
  else
    ShowDelayMenu();
}

void StartFaderDrag(int32_t side) {
  SliderDrag& d = gSliderDrag;
  d.param = ECHOP_LEVEL_LEFT + side;
  d.position = Current(d.param);
  d.rect = LEVEL_FADER[side];
  d.twinRect = LEVEL_FADER[1 - side];
  // Ctrl is read once, at the start; pressing or releasing it during the drag does not change the
  // link.
  d.linked = IsKeyHeld(VK_CONTROL) ? 1 : 0;
  d.resetValue = 55;
  d.window = gEditorWindow;
  d.faceBitmap = gUi.face;
  d.pen = gUi.handlePens[0];
  d.active = 1;
  BeginHorizontalSliderDrag(d);
}

void StartSourceDrag() {
  SliderDrag& d = gSourceDrag;
  d.param = ECHOP_SOURCE_VOLUME;
  d.position = Current(d.param);
  d.rect = SOURCE_SLIDER;
  d.linked = 0;
  d.resetValue = 5;
  d.window = gEditorWindow;
  d.faceBitmap = gUi.face;
  d.pen = gUi.handlePens[0];
  d.active = 1;
  BeginVerticalSliderDrag(d);
}

void HandleEchoEditorClick(HWND hwnd) {
  int32_t i = Shown();
  if (IsCursorInRect(MENU_BUTTON)) return ShowEditorMenu();
  if (IsCursorInRect(CLOSE_BUTTON)) return CloseEditorWindow();
  // The menu and close buttons above work without an assigned instance. Everything below reads or
  // writes its parameters, so an unassigned editor can only be moved.
  if (!IsAssigned(i)) return DragEditorByCaption(hwnd);
  if (IsCursorInRect(BYPASS_HIT)) {
    int32_t v = Current(ECHOP_BYPASS) != 0 ? 0 : 1;
    // Bypass does not go through SetAndTell: EchoDspState has no field for it and ApplyEchoParam
    // would do nothing with it.
    SetCurrentParam(i, ECHOP_BYPASS, v);
    HDC dc = AcquireEditorDc();
    DrawEchoButtons(dc, v, 1);
    ReleaseEditorDc(dc);
    NotifyParamChange(i, ECHOP_BYPASS, v, 0, 1);
    SendParamNotice(ECHOP_BYPASS, v);
    SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
    return;
  }
  for (int32_t side = 0; side < 2; side++)
    if (IsCursorInRect(TAP_LIGHT[side])) return ClickTapLight(side);
  if (IsCursorInRect(TAP_STRIP)) {
    // The strip swallows the click even when no light is lit, so it does not start a window drag.
    if (gTapState != 0) HandleTapTempo();
    return;
  }
  if (IsCursorInRect(CHANNEL_LABEL)) return ShowChannelListWindow();
  for (int32_t side = 0; side < 2; side++)
    if (IsCursorInRect(LEVEL_FADER[side])) return StartFaderDrag(side);
  if (IsCursorInRect(SOURCE_SLIDER)) return StartSourceDrag();
  for (int32_t side = 0; side < 2; side++)
    if (IsCursorInRect(DELAY_FIELD[side])) return StartFieldEdit(ECHOP_DELAY_LEFT + side, DELAY_FIELD[side]);
  for (int32_t side = 0; side < 2; side++)
    if (IsCursorInRect(FEEDBACK_FIELD[side])) return StartFieldEdit(ECHOP_FEEDBACK_LEFT + side, FEEDBACK_FIELD[side]);
  if (IsCursorInRect(MODE_FIELD)) return StartFieldEdit(ECHOP_MODE, MODE_FIELD);
  DragEditorByCaption(hwnd);
  SetFocus(hwnd);
}

// Runs on every button release and mouse leave, often with no drag under way, so each part checks
// its own active flag. The final position is written before EndDragState clears param, which
// ApplyLevelDrag needs.
void EndDrags() {
  if (gValueEdit.active) EndValueDrag();
  if (gSliderDrag.active) {
    ApplyLevelDrag();
    EndDragState(gSliderDrag);
    SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
  }
  if (gSourceDrag.active) {
    ApplySourceVolumeDrag();
    EndDragState(gSourceDrag);
    SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
  }
  EraseDelayMarkers();
}

void RememberMouse(LPARAM lParam) {
  // These macros keep the sign, which matters for positions left of or above the client area.
  gMouseX.store(GET_X_LPARAM(lParam));
  gMouseY.store(GET_Y_LPARAM(lParam));
}

LRESULT CALLBACK EchoEditorWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      PaintEchoEditor(ps.hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) UpdateWindow(hwnd);
      break;
    case WM_CLOSE: CloseEditorWindow(); return 0;
    case WM_SETCURSOR:
      if (gValueEdit.active && gPlusMinusCursor != nullptr) {
        SetCursor(gPlusMinusCursor);
        // Returning TRUE keeps DefWindowProc from putting the class cursor back during a value
        // drag.
        return TRUE;
      }
      break;
    case WM_KEYDOWN:
      // Keys act as taps only while a tap light is lit; otherwise they take the default handling.
      if (gTapState != 0 && (wParam == VK_SPACE || wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT ||
                             wParam == VK_DOWN)) {
        HandleTapTempo();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      RememberMouse(lParam);
      if (!IsAssigned(Shown())) return 0;
      if (gSliderDrag.active) {
        HDC dc = AcquireEditorDc();
        TrackHorizontalSliderDrag(gSliderDrag, dc);
        ReleaseEditorDc(dc);
        // When this condition fails, moves only track the handle, and the value is written once,
        // by EndDrags on release.
        if (gRunState == 1 || gHost->ownerValid != 0) ApplyLevelDrag();
      } else if (gSourceDrag.active) {
        HDC dc = AcquireEditorDc();
        TrackVerticalSliderDrag(gSourceDrag, dc);
        ReleaseEditorDc(dc);
        if (gRunState == 1 || gHost->ownerValid != 0) ApplySourceVolumeDrag();
      }
      return 0;
    case WM_LBUTTONDOWN:
      RememberMouse(lParam);
      CloseChannelListWindow();
      HandleEchoEditorClick(hwnd);
      return 0;
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
      // WM_MOUSELEAVE carries no position in lParam, so the last known one is kept.
      if (msg == WM_LBUTTONUP) RememberMouse(lParam);
      ClipCursor(nullptr);
      EndDrags();
      return 0;
    case WM_RBUTTONDOWN:
      RememberMouse(lParam);
      CloseChannelListWindow();
      // A right click first cancels a running drag; only with none running does it copy the other
      // side's value or, failing that, ask the host for its menu.
      if (gValueEdit.active) {
        CancelValueDrag();
      } else if (gSliderDrag.active) {
        CancelLevelDrag();
      } else if (gSourceDrag.active) {
        CancelSourceVolumeDrag();
      } else if (IsAssigned(Shown()) && CopyOtherSideValue()) {
      } else {
        SendHostRequest(gRunState == 1 ? FXREQ_EDITOR_MENU_RUNNING : FXREQ_EDITOR_MENU_STOPPED, 0);
      }
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// Delay marks in the console's views: this console leaves both views disabled, so the marks are
// only asked for when a view is enabled.
namespace {
bool gMarksInUse = false;
}

void DrawDelayMarkers() {
  int32_t p = gValueEdit.parameter;
  if (p != ECHOP_DELAY_LEFT && p != ECHOP_DELAY_RIGHT) return;
  if (gHost->markerAEnabled == 0 && gHost->markerBEnabled == 0) return;
  // Asks for a refresh once, on the first call after an erase; repeated calls during the same edit
  // send nothing more.
  if (!gMarksInUse) {
    gMarksInUse = true;
    SendHostRequest(FXREQ_REFRESH, 1);
  }
}

void EraseDelayMarkers() { gMarksInUse = false; }

const PluginEditorInfo gEditorInfo = {"FXECHO",
                                      "FXECHOMSG",
                                      "EchoBit",
                                      "EchoLatchBit",
                                      "EchoTapLiteBit",
                                      EchoEditorWindowProc,
                                      nullptr,
                                      "Tarnel Echo/Delay64",
                                      CHANNEL_LABEL,
                                      1,
                                      20,
                                      DrawDelayMarkers,
                                      EraseDelayMarkers,
                                      1};
