// Color Setup: the 16 label colours and the hot-marker colour, edited as working copies in the
// system colour chooser and applied on Ok (brushes, views, the colour file and the remotes).
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "links/net_host.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

HWND gColorSetupWindow = nullptr;

namespace {
constexpr char CLASS_NAME[] = "KUV_COLORSETUP";
constexpr int SB_COLOR_SETUP = SkinSlot("Mixer_Color_Setup");
constexpr int DEFAULT_WIDTH = 432, DEFAULT_HEIGHT = 400;  // without a skin
constexpr COLORREF DEFAULT_HOT_MARKER_COLOR = 0x0000FF;
constexpr int MARKER_SWATCH = CUSTOM_COLORS;              // the 17th swatch
// Client rectangles, edges included.
constexpr RECT kDefaultsButton{213, 10, 271, 31}, kOkButton{304, 10, 361, 31}, kCloseButton{374, 10, 431, 31};

COLORREF sWorking[CUSTOM_COLORS + 1];  // the 16 colours, then the marker colour
COLORREF sChooserCustom[16];           // the chooser's own custom colours, black at start
HWND sPreviousActive = nullptr;
HDC sDc = nullptr;
bool sClosing = false;

bool In(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// Colours 1-8 in the left column, 9-16 in the right one, 36 pixels apart; the marker below.
RECT SwatchRect(int swatch) {
  if (swatch == MARKER_SWATCH) return RECT{162, 361, 189, 381};
  const int x = swatch < 8 ? 162 : 391, y = 60 + 36 * (swatch % 8);
  return RECT{x, y, x + 27, y + 20};
}

void PaintSwatch(HDC dc, int swatch) {
  const RECT r = SwatchRect(swatch);
  HBRUSH brush = CreateSolidBrush(sWorking[swatch]);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void Repaint() {
  InvalidateRect(gColorSetupWindow, nullptr, FALSE);
  UpdateWindow(gColorSetupWindow);
}

// The hot markers of the views drawn again where they stand, with the marker brush.
void RedrawHotMarkers() {
  EraseFullMixerHotMarker();
  DrawFullMixerHotMarker(gHotStrip);
  EraseZoomMixerHotMarker();
  DrawZoomMixerHotMarker(gHotStrip);
  EraseTouchMixerHotMarker();
  DrawTouchMixerHotMarker(gHotStrip);
  const int monF = gMonFHotMixer, ioih = gIoihHotChannel;
  EraseMonFMixerHotMarker();
  DrawMonFMixerHotMarker(monF);
  EraseIoihMixerHotMarker();
  DrawIoihMixerHotMarker(ioih);
}

void ApplyColorSetup() {
  SetCustomColors(sWorking);
  gPrefs.hotMarkerColor = static_cast<int32_t>(sWorking[MARKER_SWATCH]);
  SetHotMarkerColor(sWorking[MARKER_SWATCH]);
  for (int view : {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH}) RedrawViewLabels(view);
  RedrawHotMarkers();
  // A remote console shows the host's colours: its file keeps its own, which come back when it
  // leaves the host.
  if (gNetworkMode != NET_MODE_REMOTE) SaveCustomColors();
  if (gNetworkMode == NET_MODE_HOST && gNetConnected) {
    SendToRemotes(NM_SET_CUSTOM_COLORS, 0, NET_DEST_ALL, 0);
    SendToRemotes(NM_REDRAW_LABELS, 0, NET_DEST_ALL, 0);
  }
}

// The system colour chooser on one swatch; Ok there changes the working colour.
void PickColour(int swatch) {
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = gColorSetupWindow;
  cc.rgbResult = sWorking[swatch];
  cc.lpCustColors = sChooserCustom;
  cc.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
  // Function keys and menu commands wait while the chooser is up.
  const int32_t outerModal = gModalUiOpen, outerFileDialog = gFileDialogOpen;
  gModalUiOpen = 1;
  gFileDialogOpen = 1;
  const BOOL chosen = ChooseColor(&cc);
  gModalUiOpen = outerModal;
  gFileDialogOpen = outerFileDialog;
  if (gColorSetupWindow == nullptr) return;
  if (chosen) {
    sWorking[swatch] = cc.rgbResult & 0x00FFFFFF;
    if (sDc != nullptr) PaintSwatch(sDc, swatch);
  }
  ActivateWindow(gColorSetupWindow);
}

void OnClick(int x, int y) {
  if (In(kDefaultsButton, x, y)) {
    for (int i = 0; i < CUSTOM_COLORS; ++i) sWorking[i] = kDefaultCustomColors[i];
    sWorking[MARKER_SWATCH] = DEFAULT_HOT_MARKER_COLOR;
    Repaint();
    return;
  }
  if (In(kOkButton, x, y)) {
    ApplyColorSetup();
    CloseColorSetup();
    return;
  }
  if (In(kCloseButton, x, y)) {
    CloseColorSetup();
    return;
  }
  for (int swatch = 0; swatch <= MARKER_SWATCH; ++swatch) {
    if (!In(SwatchRect(swatch), x, y)) continue;
    // A remote console shows the host's label colours: only the marker is its own.
    if (swatch != MARKER_SWATCH && gNetworkMode == NET_MODE_REMOTE) return;
    PickColour(swatch);
    return;
  }
}

LRESULT CALLBACK ColorSetupWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr && hwnd == gColorSetupWindow) {
        PaintFace(dc, SB_COLOR_SETUP);
        for (int swatch = 0; swatch <= MARKER_SWATCH; ++swatch) PaintSwatch(dc, swatch);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (hwnd == gColorSetupWindow) OnClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        ApplyColorSetup();
        CloseColorSetup();
      } else if (wParam == VK_ESCAPE) {
        CloseColorSetup();
      }
      return 0;
    case WM_CLOSE: CloseColorSetup(); return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

void CloseColorSetup() {
  if (gColorSetupWindow == nullptr || sClosing) return;
  sClosing = true;
  HWND window = gColorSetupWindow;
  if (sDc != nullptr) ReleaseDC(window, sDc);
  sDc = nullptr;
  gColorSetupWindow = nullptr;
  DestroyWindow(window);
  UnregisterClass(CLASS_NAME, gInstance);
  ActivateWindow(sPreviousActive != nullptr && IsWindow(sPreviousActive) ? sPreviousActive : gMainWindow);
  sPreviousActive = nullptr;
  sClosing = false;
}

void OpenColorSetup() {
  if (gColorSetupWindow != nullptr) {
    ShowWindow(gColorSetupWindow, SW_SHOW);
    ActivateWindow(gColorSetupWindow);
    return;
  }
  for (int i = 0; i < CUSTOM_COLORS; ++i) sWorking[i] = gCustomColors[i];
  sWorking[MARKER_SWATCH] = static_cast<COLORREF>(gPrefs.hotMarkerColor);
  sPreviousActive = gActiveWindow;

  gColorSetupWindow =
      CreateFacePopup(CLASS_NAME, "Color Setup", ColorSetupWndProc, SB_COLOR_SETUP, DEFAULT_WIDTH, DEFAULT_HEIGHT);
  if (gColorSetupWindow == nullptr) return;
  sDc = GetDC(gColorSetupWindow);
  ShowWindow(gColorSetupWindow, SW_SHOW);
  UpdateWindow(gColorSetupWindow);
  ActivateWindow(gColorSetupWindow);
}
