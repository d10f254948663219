// Label colours of the channels and the Select Label Color popup: 17 buttons (none and the 16
// custom colours) on a skinned face; a click anywhere closes it, and a new colour is written
// into the channel, or the selected channels, of the current mixer or of all mixers.
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

int32_t gLabelColors[LABEL_COLOR_MIXERS][LABEL_COLOR_CHANNELS];
HWND gLabelColorPickerWindow = nullptr;

namespace {
constexpr const char* CLASS_NAME = "KUV_SELECTLABELCOLOR";
constexpr int SB_FACE = SkinSlot("Mixer_Select_Label_Color");
constexpr int SB_PRESSED = SkinSlot("Mixer_FKey_Properties_Sw");
constexpr int DEFAULT_WIDTH = 200, DEFAULT_HEIGHT = 345;  // without a skin
constexpr RECT kPressedSwitch = {19, 50, 42, 63};         // a pressed switch of the F-Key Properties face
constexpr DWORD PRESS_HOLD_MS = 300;
constexpr int NO_BUTTON = -2;

struct Picker {
  HWND previousActive;
  HDC dc;
  int channel, mixer;
  int32_t working;   // -1 none, 0-15
  int currentOnly;   // Alt: the current mixer only
};
Picker sPicker{};

// Button of index -1 (none) to 15, client coordinates, edges included.
RECT ButtonRect(int index) {
  if (index < 0) return RECT{13, 11, 36, 24};
  return RECT{13, 30 + 19 * index, 36, 43 + 19 * index};
}

// The button under the last click (gLastClickX, gLastClickY), or NO_BUTTON.
int ButtonAtLastClick() {
  for (int index = -1; index < CUSTOM_COLORS; ++index) {
    const RECT r = ButtonRect(index);
    if (IsLastClickInRect(&r, 0, 0)) return index;
  }
  return NO_BUTTON;
}

void Paint(HDC dc) {
  if (dc == nullptr) return;
  if (SkinHandle(SB_FACE) != nullptr) {
    PaintFace(dc, SB_FACE);
  } else {
    const RECT all{0, 0, DEFAULT_WIDTH, DEFAULT_HEIGHT};
    FillRect(dc, &all, gDarkBrush != nullptr ? gDarkBrush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  for (int k = 0; k < CUSTOM_COLORS; ++k) {
    const RECT swatch{148, 32 + 19 * k, 188, 41 + 19 * k};
    if (gCustomColorBrushes[k] != nullptr) FillRect(dc, &swatch, gCustomColorBrushes[k]);
  }
  const RECT button = ButtonRect(sPicker.working);
  BlitBitmapRegion(&kPressedSwitch, SkinHandle(SB_PRESSED), dc, button.left - kPressedSwitch.left,
                   button.top - kPressedSwitch.top);
}

void RedrawLabelCells(bool withMonitorF) {
  for (int view : {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH}) RedrawViewLabels(view);
  if (withMonitorF) RedrawViewLabels(VN_MONF);
}

// One written cell to the other consoles: a host tells its remotes, a remote asks its host.
void SendCell(int mixer, int channel, int32_t index) {
  gNetArgs.A = mixer;
  gNetArgs.B = channel;
  gNetArgs.C = index;
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) SendToHost(NM_SET_LABEL_COLOR_REQ);
  else if (gNetworkMode == NET_MODE_HOST && gNetConnected) SendToRemotes(NM_SET_LABEL_COLOR, 0, NET_DEST_ALL, 0);
}

// Writes the chosen index into the channel, or every selected channel when it is selected.
void Apply() {
  const int m = sPicker.mixer, channel = sPicker.channel;
  const int32_t index = sPicker.working;
  if (index == gLabelColors[m][channel]) return;
  gSessionModified = 1;
  int channels[LABEL_COLOR_CHANNELS];
  int count = 0;
  if (gSelection[m][channel]) {
    for (int c = 0; c < LABEL_COLOR_CHANNELS; ++c)
      if (gSelection[m][c]) channels[count++] = c;
  } else {
    channels[count++] = channel;
  }
  const int first = sPicker.currentOnly ? m : 0, last = sPicker.currentOnly ? m : LABEL_COLOR_MIXERS - 1;
  for (int t = 0; t < count; ++t)
    for (int mixer = first; mixer <= last; ++mixer) {
      gLabelColors[mixer][channels[t]] = index;
      SendCell(mixer, channels[t], index);
    }
  RedrawLabelCells(count == 1);
  SendRedrawLabels();
}

void Close() {
  if (gLabelColorPickerWindow == nullptr) return;
  HWND window = gLabelColorPickerWindow;
  if (GetCapture() == window) ReleaseCapture();
  if (sPicker.dc != nullptr) ReleaseDC(window, sPicker.dc);
  sPicker.dc = nullptr;
  gLabelColorPickerWindow = nullptr;
  DestroyWindow(window);
  UnregisterClass(CLASS_NAME, gInstance);
  HWND previous = sPicker.previousActive;
  ActivateWindow(previous != nullptr && IsWindow(previous) ? previous : gMainWindow);
  Apply();
}

void OnClick() {
  const int hit = ButtonAtLastClick();
  if (hit != NO_BUTTON) {
    sPicker.working = hit;
    Paint(sPicker.dc);
    gPressFeedbackPause(PRESS_HOLD_MS);
  }
  Close();
}

LRESULT CALLBACK PickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (hwnd == gLabelColorPickerWindow) Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      gLastClickX = GET_X_LPARAM(lParam);
      gLastClickY = GET_Y_LPARAM(lParam);
      if (hwnd == gLabelColorPickerWindow) OnClick();
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) Close();
      return 0;
    case WM_CLOSE: Close(); return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

void ClearAllLabelColors() {
  for (auto& mixer : gLabelColors)
    for (int32_t& colour : mixer) colour = -1;
  RedrawLabelCells(false);
}

void OpenLabelColorPicker(int channel) {
  if (channel < 0 || channel >= LABEL_COLOR_CHANNELS || gCurrentMixer < 0 || gCurrentMixer >= LABEL_COLOR_MIXERS)
    return;
  if (gActiveWindow != gLabelColorPickerWindow || gLabelColorPickerWindow == nullptr)
    sPicker.previousActive = gActiveWindow;
  sPicker.channel = channel;
  sPicker.mixer = gCurrentMixer;
  sPicker.working = CheckedLabelColor(gLabelColors[gCurrentMixer][channel]);
  sPicker.currentOnly = IsKeyDown(VK_MENU);
  if (sPicker.currentOnly) gAltTapped = 0;  // the release of this Alt must not activate the main window
  if (gLabelColorPickerWindow != nullptr) {
    Paint(sPicker.dc);
    return;
  }
  HWND window = CreateFacePopup(CLASS_NAME, "Select Label Color", PickerProc, SB_FACE, DEFAULT_WIDTH, DEFAULT_HEIGHT);
  if (window == nullptr) return;
  gLabelColorPickerWindow = window;
  sPicker.dc = GetDC(window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  ActivateWindow(window);
  SetCapture(window);
}
