// The equaliser's editor window: the layout of its face, painting, the mouse handling of its
// sliders, value fields and buttons, and the redraws and value-field changes of its parameters.
#include <cstdio>

#include "eq.h"

namespace {

// ---- Layout (client pixels; hit tests include the right and bottom edges) ----
constexpr int32_t SLIDER_LEFT[EQ_BANDS] = {25, 76, 127, 178, 229, 280, 331};
// The first slider is 22 pixels wide and the others 23, so the right edges need their own table
// and cannot be derived from BAND_STEP.
constexpr int32_t SLIDER_RIGHT[EQ_BANDS] = {47, 99, 150, 201, 252, 303, 354};
constexpr int32_t BAND_STEP = 51;
constexpr RECT LOWPASS_FIELD = {372, 41, 420, 61};
constexpr RECT HIGHPASS_FIELD = {372, 94, 420, 114};
constexpr RECT INPUT_SLIDER = {431, 50, 444, 160};
constexpr RECT MENU_BUTTON = {452, 137, 501, 162};
constexpr RECT CLOSE_BUTTON = {481, 15, 503, 25};
// The clickable area is smaller than the picture: 43 by 22 pixels against the 50 by 28 that are
// redrawn when lit. The flat button is split the same way.
constexpr RECT BYPASS_HIT = {454, 39, 497, 61};
constexpr RECT BYPASS_LIT = {454, 39, 504, 67};
constexpr RECT FLAT_HIT = {454, 92, 497, 114};
constexpr RECT FLAT_PRESSED = {454, 92, 504, 120};
constexpr RECT CHANNEL_LABEL = {422, 171, 504, 193};
// These numbers continue the band fields 0 to 6. They are not stage numbers: field 7 is the
// low-pass, whereas stage 7 is the high-pass.
constexpr int32_t FIELD_LOWPASS = 7;
constexpr int32_t FIELD_HIGHPASS = 8;
// Indices into the frequency table, not hertz; a field edit takes them as its default value.
constexpr int32_t BAND_FREQ_DEFAULTS[EQ_BANDS] = {13, 23, 43, 103, 123, 153, 213};

RECT GainSlider(int32_t band) { return {SLIDER_LEFT[band], 39, SLIDER_RIGHT[band], 139}; }
// Band 2, counted from 0, gives 119 to 156 horizontally.
RECT GainText(int32_t band) { return {17 + BAND_STEP * band, 14, 54 + BAND_STEP * band, 34}; }
RECT FreqField(int32_t field) {
  if (field == FIELD_LOWPASS) return LOWPASS_FIELD;
  if (field == FIELD_HIGHPASS) return HIGHPASS_FIELD;
  return {13 + BAND_STEP * field, 147, 60 + BAND_STEP * field, 167};
}
RECT WidthField(int32_t band) { return {13 + BAND_STEP * band, 172, 60 + BAND_STEP * band, 192}; }

// The shown instance may have no channel assigned, so handlers test IsAssigned before they change
// its parameters.
int32_t Shown() { return gShownInstance; }
int32_t Current(int32_t p) { return CurrentParam(Shown(), p); }

void DrawCentred(HDC dc, RECT r, const char* text, COLORREF colour) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The parameter's own effect, then the console is told (or asked) and, on the network, the peers.
void SetAndTell(int32_t p, int32_t v, bool notice = true) {
  // The parameter is stored before ApplyEqParam because that call reads it back. The instance is
  // fetched once so that every step addresses the same one.
  int32_t i = Shown();
  SetCurrentParam(i, p, v);
  ApplyEqParam(i, p);
  NotifyParamChange(i, p, v, kEqRanges[p].minimum, kEqRanges[p].maximum);
  if (notice) SendParamNotice(p, v);
}

}  // namespace

// =============================================================================================
// Drawing of single controls
// =============================================================================================
void DrawBandGainValue(HDC dc, int32_t param, int32_t value, int32_t restore) {
  if (dc == nullptr) return;
  RECT r = GainText(param - EQP_BAND1_GAIN);
  // Text is drawn with a transparent background, so the old value must be erased with the face
  // bitmap. Callers pass 0 when the face has just been painted.
  if (restore) BlitBitmapRect(r, gUi.face, dc);
  char text[8];
  EqGainLabel(value, text);
  DrawCentred(dc, r, text, 0x000000);
}

// A frequency field (bands 0-6, low-pass 7, high-pass 8) with its value; its switch is read from
// the shown instance unless given.
void DrawFrequencyField(HDC dc, int32_t field, int32_t value, int32_t on, int32_t restore) {
  if (dc == nullptr) return;
  RECT r = FreqField(field);
  if (restore) BlitBitmapRect(r, gUi.face, dc);
  // An index outside the table shows entry 0 instead of reading past the labels.
  if (value < 0 || value >= EQ_FREQUENCIES) value = 0;
  const char* text = on ? EqFrequencyLabels[value] : "Off";
  // Labels sit in cells of 8 characters. The precision stops the read at the cell's end even if a
  // label fills it, and the ninth byte holds the terminator.
  char cell[9];
  std::snprintf(cell, sizeof cell, "%.8s", text);
  DrawCentred(dc, r, cell, PLUGIN_LABEL_COLOUR);
}

int32_t FieldSwitch(int32_t field) {
  if (field == FIELD_LOWPASS) return EQP_LOWPASS_ON;
  if (field == FIELD_HIGHPASS) return EQP_HIGHPASS_ON;
  return EQP_BAND1_ON + field;
}
int32_t FieldFrequency(int32_t field) {
  if (field == FIELD_LOWPASS) return EQP_LOWPASS_FREQ;
  if (field == FIELD_HIGHPASS) return EQP_HIGHPASS_FREQ;
  return EQP_BAND1_FREQ + field;
}

// For callers that know only the frequency: the switch is looked up, so a disabled filter still
// shows "Off" after its frequency changes.
void DrawFrequencyValue(HDC dc, int32_t field, int32_t value, int32_t restore) {
  DrawFrequencyField(dc, field, value, Current(FieldSwitch(field)), restore);
}

void DrawBandWidthValue(HDC dc, int32_t band, int32_t value, int32_t restore) {
  if (dc == nullptr) return;
  RECT r = WidthField(band);
  if (restore) BlitBitmapRect(r, gUi.face, dc);
  if (value < 0 || value >= 30) value = 0;
  char cell[9];
  std::snprintf(cell, sizeof cell, "%.8s", EqBandwidthLabels[value]);
  DrawCentred(dc, r, cell, PLUGIN_LABEL_COLOUR);
}

// There is no picture for the unlit state; copying the plain face over the lit button restores it.
void DrawBypassButton(HDC dc, int32_t on) {
  if (dc == nullptr) return;
  if (on)
    DrawLatchButton(BYPASS_LIT, gUi.face, gUi.latch, dc, gEditorWindow, 1, BYPASS_LIT.left, BYPASS_LIT.top);
  else
    BlitBitmapRect(BYPASS_LIT, gUi.face, dc);
}

// The value passed in is used for the parameter named, and whatever else the control shows comes
// from the current record. A band switch, for instance, redraws the frequency field with the new
// switch value and the stored frequency.
void RedrawEffectControl(int32_t p, int32_t v) {
  HDC dc = AcquireEditorDc();
  if (dc == nullptr || !IsAssigned(Shown())) return;
  if (p == EQP_BYPASS) {
    DrawBypassButton(dc, v);
  } else if (p == EQP_INPUT_GAIN) {
    DrawVerticalSliderHandle(dc, INPUT_SLIDER, v, 1);
  } else if (p >= EQP_BAND1_GAIN && p <= EQP_BAND7_GAIN) {
    DrawVerticalSliderHandle(dc, GainSlider(p - EQP_BAND1_GAIN), v, 1);
    DrawBandGainValue(dc, p, v, 1);
  } else if (p >= EQP_BAND1_FREQ && p <= EQP_BAND7_FREQ) {
    DrawFrequencyValue(dc, p - EQP_BAND1_FREQ, v, 1);
  } else if (p >= EQP_BAND1_WIDTH && p <= EQP_BAND7_WIDTH) {
    DrawBandWidthValue(dc, p - EQP_BAND1_WIDTH, v, 1);
  } else if (p >= EQP_BAND1_ON && p <= EQP_BAND7_ON) {
    int32_t band = p - EQP_BAND1_ON;
    DrawFrequencyField(dc, band, Current(EQP_BAND1_FREQ + band), v, 1);
  } else if (p == EQP_LOWPASS_FREQ || p == EQP_LOWPASS_ON) {
    // Frequency and switch share one field, so the half that did not change is looked up. The
    // field reads "Off" when the switch is 0 and also when the frequency index is 0.
    int32_t f = p == EQP_LOWPASS_FREQ ? v : Current(EQP_LOWPASS_FREQ);
    int32_t on = p == EQP_LOWPASS_ON ? v : Current(EQP_LOWPASS_ON);
    DrawFrequencyField(dc, FIELD_LOWPASS, f, on && f != 0, 1);
  } else if (p == EQP_HIGHPASS_FREQ || p == EQP_HIGHPASS_ON) {
    int32_t f = p == EQP_HIGHPASS_FREQ ? v : Current(EQP_HIGHPASS_FREQ);
    int32_t on = p == EQP_HIGHPASS_ON ? v : Current(EQP_HIGHPASS_ON);
    DrawFrequencyField(dc, FIELD_HIGHPASS, f, on && f != 0, 1);
  }
  ReleaseEditorDc(dc);
}

// Command 105 shows its value for the bypass, input gain and gains, the record's for the rest.
void RedrawCommandControl(int32_t p, int32_t v) { RedrawEffectControl(p, p <= EQP_BAND7_GAIN ? v : Current(p)); }

// Works from back to front: the face first, then each control without restoring its background. An
// unassigned instance gets only the face and the channel label.
void PaintEqEditor(HDC dc) {
  PaintEditorFace(dc);
  int32_t i = Shown();
  SetBkMode(dc, TRANSPARENT);
  DrawEditorChannelLabel(dc);
  if (!IsAssigned(i)) return;
  if (Current(EQP_BYPASS) == 1) DrawBypassButton(dc, 1);
  for (int32_t b = 0; b < EQ_BANDS; b++) DrawVerticalSliderHandle(dc, GainSlider(b), Current(EQP_BAND1_GAIN + b), 0);
  DrawVerticalSliderHandle(dc, INPUT_SLIDER, Current(EQP_INPUT_GAIN), 0);
  for (int32_t b = 0; b < EQ_BANDS; b++) DrawBandGainValue(dc, EQP_BAND1_GAIN + b, Current(EQP_BAND1_GAIN + b), 0);
  for (int32_t b = 0; b < EQ_BANDS; b++) {
    DrawFrequencyField(dc, b, Current(EQP_BAND1_FREQ + b), Current(EQP_BAND1_ON + b), 0);
    DrawBandWidthValue(dc, b, Current(EQP_BAND1_WIDTH + b), 0);
  }
  int32_t lf = Current(EQP_LOWPASS_FREQ), hf = Current(EQP_HIGHPASS_FREQ);
  DrawFrequencyField(dc, FIELD_LOWPASS, lf, Current(EQP_LOWPASS_ON) && lf != 0, 0);
  DrawFrequencyField(dc, FIELD_HIGHPASS, hf, Current(EQP_HIGHPASS_ON) && hf != 0, 0);
}

// =============================================================================================
// Changes
// =============================================================================================
void ApplyValueFieldChange() {
  int32_t i = Shown();
  if (!IsAssigned(i)) return;
  int32_t p = gValueEdit.parameter, v = gValueEdit.value;
  // Frequencies and widths are consecutive parameters, 9 to 22, so one test covers both groups.
  if (p >= EQP_BAND1_FREQ && p <= EQP_BAND7_WIDTH) {
    SetAndTell(p, v);
    RedrawEffectControl(p, v);
  } else if (p == EQP_LOWPASS_FREQ) {
    // Picking a frequency also switches the filter on if it was off.
    if (v != 0) {
      SetAndTell(EQP_LOWPASS_FREQ, v);
      if (Current(EQP_LOWPASS_ON) == 0) SetAndTell(EQP_LOWPASS_ON, 1);
    } else {
      SetAndTell(EQP_LOWPASS_ON, 0);  // "Off" keeps the frequency
    }
    // Redrawn through the switch once both values are settled, so the field shows the final pair.
    RedrawEffectControl(EQP_LOWPASS_ON, Current(EQP_LOWPASS_ON));
  } else if (p == EQP_HIGHPASS_FREQ) {
    // Unlike the low-pass, the record takes index 0 itself, so choosing "Off" does not keep the
    // earlier frequency.
    SetCurrentParam(i, EQP_HIGHPASS_FREQ, v);
    NotifyParamChange(i, p, v, kEqRanges[p].minimum, kEqRanges[p].maximum);
    SendParamNotice(p, v);
    // The switch follows the chosen index and is announced only when it actually changes.
    if (v != 0 && Current(EQP_HIGHPASS_ON) == 0) SetAndTell(EQP_HIGHPASS_ON, 1);
    if (v == 0 && Current(EQP_HIGHPASS_ON) != 0) SetAndTell(EQP_HIGHPASS_ON, 0);
    ApplyEqParam(i, EQP_HIGHPASS_FREQ);
    RedrawEffectControl(EQP_HIGHPASS_ON, Current(EQP_HIGHPASS_ON));
  }
}

// Acts on the input gain and the seven gain sliders only. With the drag parameter at -1, as
// EndSliderDrag leaves it, nothing is changed.
void ApplyEqSliderDrag() {
  int32_t p = gSliderDrag.param, v = gSliderDrag.position;
  if (!IsAssigned(Shown())) return;
  if (p == EQP_INPUT_GAIN || (p >= EQP_BAND1_GAIN && p <= EQP_BAND7_GAIN)) SetAndTell(p, v);
}

// Sets the seven gains to 50 and turns both pass filters off; frequencies, widths, band switches
// and input gain stay. All values are in place before the single repaint, and the notifications
// follow.
void FlattenEq() {
  int32_t i = Shown();
  if (!IsAssigned(i)) return;
  for (int32_t p = EQP_BAND1_GAIN; p <= EQP_BAND7_GAIN; p++) {
    // Position 50 gives table index (50 - 4) / 3 = 15, the middle of the 31 gain entries.
    SetCurrentParam(i, p, 50);
    // The stored record is written as well, so the flat setting replaces the earlier values there
    // too.
    gSlots[i].storedParams[p] = 50;
    ApplyEqParam(i, p);
  }
  for (int32_t p : {EQP_HIGHPASS_ON, EQP_LOWPASS_ON}) {
    SetCurrentParam(i, p, 0);
    gSlots[i].storedParams[p] = 0;
    ApplyEqParam(i, p);
  }
  RepaintEditorWindow();
  for (int32_t p = EQP_BAND1_GAIN; p <= EQP_BAND7_GAIN; p++) NotifyParamChange(i, p, 50, 5, 95);
  NotifyParamChange(i, EQP_HIGHPASS_ON, 0, 0, 1);
  NotifyParamChange(i, EQP_LOWPASS_ON, 0, 0, 1);
  for (int32_t p = EQP_BAND1_GAIN; p <= EQP_BAND7_GAIN; p++) SendParamNotice(p, 50);
  SendParamNotice(EQP_HIGHPASS_ON, 0);
  SendParamNotice(EQP_LOWPASS_ON, 0);
}

namespace {

void EndSliderDrag() {
  gSliderDrag.active = 0;
  gSliderDrag.param = -1;
}

// The drag starts from the current value, and every field is filled in before
// BeginVerticalSliderDrag receives the structure.
void StartSliderDrag(int32_t p, const RECT& r) {
  gSliderDrag.param = p;
  gSliderDrag.position = Current(p);
  gSliderDrag.window = gEditorWindow;
  gSliderDrag.faceBitmap = gUi.face;
  gSliderDrag.pen = gUi.handlePens[0];
  gSliderDrag.active = 1;
  gSliderDrag.rect = r;
  gSliderDrag.linked = 0;
  BeginVerticalSliderDrag(gSliderDrag);
}

// Prepares the shared edit record, then lets the click position choose the way of editing. Its
// limits are table indices, and the labels supply the text for them.
void StartFieldEdit(int32_t p, int32_t minimum, int32_t defaultValue, const RECT& r, const char (*labels)[8],
                    int32_t maximum) {
  ValueFieldEdit& e = gValueEdit;
  e.parameter = p;
  e.minimum = minimum;
  e.maximum = maximum;
  e.defaultValue = defaultValue;
  e.value = Current(p);
  e.fieldRect = r;
  e.labels = labels;
  e.nameList = nullptr;
  e.step = 1;
  // The right half starts a drag and the left half opens the menu. For a field from 13 to 60 the
  // middle is 36, so x = 37 drags. This relies on the mouse position having been stored before the
  // click is handled.
  if (gMouseX.load() > r.left + (r.right - r.left) / 2)
    BeginValueDrag();
  else
    ShowValueMenu();
}

// Works only while a gain slider is being held, so the right button resets the slider under the
// left one. The result tells the caller whether the click was used; the input slider is not
// covered.
bool ResetControlToDefault() {
  int32_t p = gSliderDrag.param;
  if (!gSliderDrag.active || p < EQP_BAND1_GAIN || p > EQP_BAND7_GAIN) return false;
  SetAndTell(p, 50);
  HDC dc = AcquireEditorDc();
  DrawVerticalSliderHandle(dc, GainSlider(p - EQP_BAND1_GAIN), 50, 1);
  DrawBandGainValue(dc, p, 50, 1);
  ReleaseEditorDc(dc);
  // Ending the drag here keeps the later release of the left button from applying the dragged
  // position over the default.
  EndSliderDrag();
  ClipCursor(nullptr);
  SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
  return true;
}

// The frequency fields double as switches for a right click. Returns false when the cursor is over
// none of them, so the caller can go on to the menu.
bool ToggleEqSwitch() {
  int32_t p = -1;
  for (int32_t b = 0; b < EQ_BANDS && p < 0; b++)
    if (IsCursorInRect(FreqField(b))) p = EQP_BAND1_ON + b;
  if (p < 0 && IsCursorInRect(HIGHPASS_FIELD)) p = EQP_HIGHPASS_ON;
  if (p < 0 && IsCursorInRect(LOWPASS_FIELD)) p = EQP_LOWPASS_ON;
  if (p < 0) return false;
  int32_t v = Current(p) != 0 ? 0 : 1;
  SetCurrentParam(Shown(), p, v);
  ApplyEqParam(Shown(), p);
  NotifyParamChange(Shown(), p, v, 0, 1);
  SendParamNotice(p, v);
  RedrawEffectControl(p, v);
  SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
  return true;
}

void HandleEqEditorClick(HWND hwnd) {
  int32_t i = Shown();
  // The menu and close buttons come before the assignment test so that they also work when the
  // editor shows no assigned instance.
  if (IsCursorInRect(MENU_BUTTON)) return ShowEditorMenu();
  if (IsCursorInRect(CLOSE_BUTTON)) return CloseEditorWindow();
  if (!IsAssigned(i)) {
    DragEditorByCaption(hwnd);
    return;
  }
  HDC dc = AcquireEditorDc();
  if (IsCursorInRect(BYPASS_HIT)) {
    int32_t v = Current(EQP_BYPASS) != 0 ? 0 : 1;
    // No ApplyEqParam is needed, since the processing call reads the bypass parameter for each
    // block.
    SetCurrentParam(i, EQP_BYPASS, v);
    DrawBypassButton(dc, v);
    NotifyParamChange(i, EQP_BYPASS, v, 0, 1);
    SendParamNotice(EQP_BYPASS, v);
    SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
    return;
  }
  if (IsCursorInRect(FLAT_HIT)) {
    DrawLatchButton(FLAT_PRESSED, gUi.face, gUi.latch, dc, hwnd, 0, FLAT_PRESSED.left, FLAT_PRESSED.top);
    // Holds the pressed picture for a tenth of a second; the window's thread waits during that
    // time.
    Sleep(100);
    ReleaseLatchButton();
    FlattenEq();
    SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
    return;
  }
  if (IsCursorInRect(CHANNEL_LABEL)) return ShowChannelListWindow();
  for (int32_t b = 0; b < EQ_BANDS; b++)
    if (IsCursorInRect(GainSlider(b))) return StartSliderDrag(EQP_BAND1_GAIN + b, GainSlider(b));
  // Band fields start at index 1, while the two pass filters below start at 0, the index that
  // means "Off". The upper limit 243 is the last table entry.
  for (int32_t b = 0; b < EQ_BANDS; b++)
    if (IsCursorInRect(FreqField(b)))
      return StartFieldEdit(EQP_BAND1_FREQ + b, 1, BAND_FREQ_DEFAULTS[b], FreqField(b), EqFrequencyLabels, 243);
  for (int32_t b = 0; b < EQ_BANDS; b++)
    if (IsCursorInRect(WidthField(b)))
      return StartFieldEdit(EQP_BAND1_WIDTH + b, 0, 9, WidthField(b), EqBandwidthLabels, 29);
  if (IsCursorInRect(INPUT_SLIDER)) return StartSliderDrag(EQP_INPUT_GAIN, INPUT_SLIDER);
  if (IsCursorInRect(HIGHPASS_FIELD))
    return StartFieldEdit(EQP_HIGHPASS_FREQ, 0, 13, HIGHPASS_FIELD, EqFrequencyLabels, 243);
  if (IsCursorInRect(LOWPASS_FIELD))
    return StartFieldEdit(EQP_LOWPASS_FREQ, 0, 193, LOWPASS_FIELD, EqFrequencyLabels, 243);
  DragEditorByCaption(hwnd);
  SetFocus(hwnd);
}

// Serves both the release of the button and the mouse leaving the window. Either drag may be
// absent, so each is tested on its own.
void EndDrags() {
  ClipCursor(nullptr);
  if (gValueEdit.active) EndValueDrag();
  if (gSliderDrag.active) {
    // Must run before EndSliderDrag clears the parameter. It delivers the final position, which
    // may not have been applied during the movement.
    ApplyEqSliderDrag();
    EndSliderDrag();
    SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
  }
}

// The macros keep the sign, so positions left of or above the client area stay negative.
void RememberMouse(LPARAM lParam) {
  gMouseX.store(GET_X_LPARAM(lParam));
  gMouseY.store(GET_Y_LPARAM(lParam));
}

LRESULT CALLBACK EqEditorWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it Windows would keep sending
      // WM_PAINT.
      BeginPaint(hwnd, &ps);
      PaintEqEditor(ps.hdc);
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
        // TRUE stops further processing, so the default handler cannot put the normal arrow back.
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      RememberMouse(lParam);
      if (gSliderDrag.active && IsAssigned(Shown())) {
        HDC dc = AcquireEditorDc();
        TrackVerticalSliderDrag(gSliderDrag, dc);
        // The input slider has no value text, so only the gain sliders update one.
        if (gSliderDrag.param != EQP_INPUT_GAIN) DrawBandGainValue(dc, gSliderDrag.param, gSliderDrag.position, 1);
        ReleaseEditorDc(dc);
        // When neither condition holds, the movement is only drawn, and the value takes effect at
        // the button release through EndDrags.
        if (gRunState == 1 || gHost->ownerValid != 0) ApplyEqSliderDrag();
      }
      return 0;
    case WM_LBUTTONDOWN:
      RememberMouse(lParam);
      CloseChannelListWindow();
      HandleEqEditorClick(hwnd);
      return 0;
    case WM_LBUTTONUP:
    case WM_MOUSELEAVE:
      // WM_MOUSELEAVE carries no coordinates, so the last known position is kept.
      if (msg == WM_LBUTTONUP) RememberMouse(lParam);
      EndDrags();
      return 0;
    case WM_RBUTTONDOWN:
      RememberMouse(lParam);
      CloseChannelListWindow();
      // The right button has four meanings, tried in order: cancel a value edit, reset a held gain
      // slider, toggle a switch, and otherwise request the menu. The empty branches are intended,
      // because the calls in the conditions do the work.
      if (gValueEdit.active) {
        CancelValueDrag();
      } else if (ResetControlToDefault()) {
      } else if (IsAssigned(Shown()) && ToggleEqSwitch()) {
      } else {
        SendHostRequest(gRunState == 1 ? FXREQ_EDITOR_MENU_RUNNING : FXREQ_EDITOR_MENU_STOPPED, 0);
      }
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

// The initialiser is positional, so its order must follow PluginEditorInfo. It hands the framework
// the window procedure and the rectangle of the channel label.
const PluginEditorInfo gEditorInfo = {"FXEQ",        "FXEQMSG", "EQBit", "EQLatchBit", nullptr, EqEditorWindowProc,
                                      nullptr,       "Tarnel Graphic Equalizer64", CHANNEL_LABEL, 0, 0, nullptr,
                                      nullptr,       0};
