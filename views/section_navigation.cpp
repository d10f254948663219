// Section navigation: the placement of a section line at a view's visible bottom edge, the
// section steps of the Zoom modules, the section letter keys, and the four handlers of the
// section cells (scroll the shown views, open the Zoom view, pop up the Exploded view, open a
// Touch section page).
#include <algorithm>

#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "views/zoom_family.h"

namespace {
// The section stops by kind (ZOOM_SECTION_STOPS); -1 ends a list.
constexpr int32_t kStops[3][9] = {
    {ZOOM_LINE_INPUT, ZOOM_LINE_EQ, ZOOM_LINE_DYNAMICS, ZOOM_LINE_FX, ZOOM_LINE_AUX, ZOOM_LINE_OUTPUT,
     ZOOM_LINE_LABEL, ZOOM_LINE_FADER, -1},
    {ZOOM_LINE_RETURN_TOP, ZOOM_LINE_AUX_MASTER, ZOOM_LINE_RETURN_STAGE, ZOOM_LINE_OUTPUT, ZOOM_LINE_LABEL,
     ZOOM_LINE_FADER, -1, -1, -1},
    {ZOOM_LINE_AUX, ZOOM_LINE_OUTPUT, ZOOM_LINE_LABEL, ZOOM_LINE_FADER, -1, -1, -1, -1, -1},
};

constexpr int32_t kDualTopToBottom = 2;  // PrefsRecord.monitorConfig

// The view number of the active window (VIEW_NONE when it is no mixer view).
int ActiveViewNumber() {
  for (int v = VN_FULL; v < VN_COUNT; ++v)
    if (gActiveWindow != nullptr && ViewState(v).window == gActiveWindow) return v;
  return VIEW_NONE;
}

int StopCount(int kind) {
  int n = 0;
  while (n < 9 && kStops[kind][n] != -1) ++n;
  return n;
}
}  // namespace

const int32_t* ZoomSectionStops(int kind, int* count) {
  const int k = std::clamp(kind, 0, 2);
  if (count != nullptr) *count = StopCount(k);
  return kStops[k];
}

int32_t PlaceSectionLine(int32_t y, int32_t clientHeight, int32_t moduleTop, int32_t moduleHeight, int clamp) {
  const int32_t visible = clientHeight - moduleTop;
  int32_t offset = visible < y ? y - visible : 0;
  // A view taller than its module keeps the module's top at its own.
  if (clamp && offset + visible > moduleHeight) offset = std::max<int32_t>(0, moduleHeight - visible);
  return offset;
}

int32_t SectionStepDownLine(int kind, int32_t bottom) {
  const int k = std::clamp(kind, 0, 2);
  const int n = StopCount(k);
  for (int i = 0; i < n; ++i)
    if (bottom < kStops[k][i]) return k == CK_INPUT && i == 0 ? 0 : kStops[k][i];
  return kStops[k][n - 1];
}

int32_t SectionStepUpLine(int kind, int32_t bottom) {
  const int k = std::clamp(kind, 0, 2);
  const int n = StopCount(k);
  for (int i = n - 1; i >= 0; --i)
    if (bottom > kStops[k][i]) return kStops[k][i];
  return k == CK_INPUT ? 0 : kStops[k][0];
}

int32_t SectionLineOfKey(WPARAM key) {
  switch (key) {
    case 'I': return ZOOM_LINE_INPUT;
    case 'E': return ZOOM_LINE_EQ;
    case 'D': return ZOOM_LINE_DYNAMICS;
    case 'X': return ZOOM_LINE_FX;
    case 'A': return ZOOM_LINE_AUX;
    case 'O': return ZOOM_LINE_OUTPUT;
    case 'L': return ZOOM_LINE_LABEL;
    case 'F': return ZOOM_LINE_FADER;
    default: return 0;
  }
}

int HandleSectionKey(WPARAM key) {
  const int32_t line = SectionLineOfKey(key);
  if (line == 0) return 0;
  JumpZoomMixerToSection(gHotStrip, line);
  return 1;
}

// ============================================================================================
// Handlers of the section cells
// ============================================================================================
void ScrollViewsToSection() {
  const int32_t y = gCurrentControl.maxValue;
  if (gHitView == gFullView.window && gHitView != nullptr) {
    SelectHotChannel(gEditChannel, 0, ActiveViewNumber());
  } else if (gHitView == nullptr || gHitView != gMonFView.window) {
    return;
  }
  if (y == ZOOM_LINE_INPUT) ShowIoihChannelOfInput(gEditChannel);
  MixerViewState& z = gZoomView;
  if (z.visible) {
    if (z.locked != ZOOM_LOCK_HOLD)
      SetZoomMixerScroll(PlaceSectionLine(y, z.clientRect.bottom, z.moduleTop, z.moduleHeight, 1));
    DrawZoomMixerHotMarker(gHotStrip);
  }
  if (gTouchView.visible) {
    if (gTouchView.locked != ZOOM_LOCK_HOLD) MoveZoomFamilyToLine(kTouchFamily, y);
    DrawTouchMixerHotMarker(gHotStrip);
  }
  MixerViewState& e = gEpldView;
  if (e.visible) {
    SetEpldMixerScroll(PlaceSectionLine(y, e.clientRect.bottom, e.moduleTop, ZoomModuleHeight(), 1));
    SetEpldMixerChannel(gEditChannel);
  }
  gClickNotConsumed = 1;
}

void ShowZoomAtSection() {
  const int32_t y = gCurrentControl.maxValue;
  if (!IsKeyDown(VK_CONTROL)) {
    gClickNotConsumed = 1;
    return;
  }
  if (gHitView == nullptr || gHitView != gFullView.window) return;
  if (gEpldView.visible) {
    HideEpldMixerWindow();
    if (gFullView.window != nullptr) UpdateWindow(gFullView.window);
  }
  MixerViewState& z = gZoomView;
  if (z.window == nullptr) return;
  if (!z.visible) ShowZoomMixerWindow();
  ActivateWindow(z.window);
  LocateFullMixerCursor();
  z.firstStrip = std::clamp<int32_t>(gEditStrip, 0, std::max<int32_t>(0, VIEW_MAX_STRIPS - z.visibleStrips));
  // No clamp to the module height here: the refresh clamps what it must.
  z.scrollY = PlaceSectionLine(y, z.clientRect.bottom, z.moduleTop, z.moduleHeight, 0);
  gViewStrips[VN_ZOOM].scrollY = z.scrollY;
  RefreshZoomMixer(0, 1);
  DrawZoomMixerHotMarker(z.firstStrip);
}

void ShowExplodedAtSection() {
  const int32_t y = gCurrentControl.maxValue;
  MixerViewState* hit = nullptr;
  if (gHitView != nullptr && gHitView == gFullView.window) hit = &gFullView;
  else if (gHitView != nullptr && gHitView == gMonFView.window) hit = &gMonFView;
  MixerViewState& e = gEpldView;
  if (hit == nullptr || e.window == nullptr) return;
  RECT hitWindow{};
  GetWindowRect(hit->window, &hitWindow);
  RECT mainClient{};
  if (gMainWindow != nullptr) GetClientRect(gMainWindow, &mainClient);
  // Height and top: below the main window's strip, or the lower half of a dual top-to-bottom
  // screen pair when the opener lies there.
  int32_t height = mainClient.bottom - gMainStripBottom - 2;
  POINT topLeft{0, gMainStripBottom};
  if (gMainWindow != nullptr) ClientToScreen(gMainWindow, &topLeft);
  int32_t top = topLeft.y;
  if (gPrefs.monitorConfig == kDualTopToBottom) {
    const int32_t half = gScreenHeight / 2;
    if (hitWindow.top > half) {
      height = half - 2;
      top = half + 2;
    } else {
      height = half - gMainStripBottom - GetSystemMetrics(SM_CYMENU) - 2;
    }
  }
  height = std::max(height, e.minTrackHeight);
  e.maxTrackHeight = height;
  // Strip and mixer of the press.
  e.shownStrip = gEditStrip;
  e.viewMixer = std::clamp<int32_t>(gEditMixer, 0, MIXER_COUNT - 1);
  // The section line at the visible bottom edge.
  const int32_t visible = height - 2 * gDialogFrameY - e.moduleTop;
  const int32_t moduleHeight = ZoomModuleHeight();
  int32_t offset = y > visible ? y - visible : 0;
  if (offset + visible > moduleHeight) offset = std::max<int32_t>(0, moduleHeight - visible);
  e.scrollY = offset;  // clamped by the rebuild once the window has its new height
  gViewStrips[VN_EPLD].scrollY = offset;
  // Beside the pressed strip, inside the opener's window.
  POINT cursor{gDragState.cursorX, gDragState.cursorY};
  ClientToScreen(hit->window, &cursor);
  RECT own{};
  GetWindowRect(e.window, &own);
  const int32_t w = own.right - own.left;
  int32_t x = cursor.x - hitWindow.left > w / 2 ? cursor.x - w / 2 : hitWindow.left;
  if (x + w > hitWindow.right) x = hitWindow.right - w;
  e.visible = 1;
  SetWindowPos(e.window, nullptr, x, top, w, height, SWP_SHOWWINDOW | SWP_NOZORDER);
  LayoutEpldMixer();
  SetEpldMixerChannel(gStripOrder[e.viewMixer][std::clamp<int32_t>(e.shownStrip, 0, CHANNEL_COUNT - 1)]);
  e.returnFocus = hit->window;
  ActivateWindow(e.window);
}

void OpenTouchSectionCell() {
  SelectHotChannel(gEditChannel, 0, ActiveViewNumber());
  ShowTouchSection(gCurrentControl.maxValue);
}

// ============================================================================================
// Stand-in until the IOIH control view is built
// ============================================================================================
int32_t gIoihShownChannel = -1;

// The IOIH channel that feeds an input becomes the IOIH view's; kept until that view exists.
void ShowIoihChannelOfInput(int channel) {
  if (channel < 0 || channel >= FIRST_RETURN) return;
  gIoihShownChannel = channel;
}
