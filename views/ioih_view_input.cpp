// The IOIH control view's window procedure: painting and sizing in whole strips at the fixed
// module height, the title strip with its rubber-band selection, and the mouse, wheel, key and
// touch input of its strips (through the views' shared mouse input).
#include <algorithm>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/view_frame.h"
#include "views/view_mouse_input.h"
#include "views/views.h"

namespace {
// Handles the window messages of the IOIH view. IoihMixerWndProc offers each message to three
// shared handlers in turn, and the first one to accept it supplies the result; what they leave
// reaches the switch, then DefWindowProc. The shared handlers call back into this view through
// kMouseInput. A press in the title strip clips the cursor, sets gModuleDragArmed and selects a
// strip; ArmedMove then extends that selection, and ReleaseIdle turns its last channel into the
// next anchor. Sizing sets layoutChanged, which ExitSizeMove reads to decide on a redraw.
MixerViewState& V() { return gIoihView; }

bool BandRunning() { return gIoihSelectRangeActive && gIoihSelectLast != -1; }

// A band ends at the release: its last channel anchors the next one (with Alt).
void ReleaseIdle() {
  if (!BandRunning()) return;
  // The anchor must be copied before the reset: with a last channel of 5, the anchor becomes 5 and
  // the last channel -1, which BandRunning reads as no band.
  gIoihSelectAnchor = gIoihSelectLast;
  gIoihSelectLast = -1;
  gIoihSelectRangeActive = 0;
}

// Declared ahead because kMouseInput points to ArmedMove, and ArmedMove itself reads kMouseInput.
bool ArmedMove();

void TitleRightClick() {
  // A nonzero result means the click fell in the title bar, where the selection is kept; below it
  // the selection is cleared.
  if (!OnIoihMixerTitleRightClick()) ClearIoihSelection();
}

// After the hold test: a quick click opens the channel menu; a held one does nothing.
void RightClick(HWND) { ShowIoihMixerChannelMenu(1); }

void Snap(int) { SnapIoihControlToDefault(); }

const ViewMouseInput kMouseInput{
    &gIoihView,
    VN_IOIH,
    [] { OnIoihMixerTitleClick(); },
    DispatchIoihMixerClick,
    ScrollIoihMixerStripRight,
    ScrollIoihMixerStripLeft,
    [] {},  // no grab scroll
    [] {},
    TitleRightClick,
    RightClick,
    ReleaseIdle,
    ArmedMove,
    Snap,
};

bool ArmedMove() {
  if (!BandRunning()) return false;
  if (ViewCursorAboveModules(kMouseInput)) {
    LocateIoihMixerCursor();
    ClickSelectIoihStrip(1);
  }
  // Returns true even when the cursor has left the strip, so a running band still claims the move
  // but keeps its selection.
  return true;
}

void Key(WPARAM key, bool alt) {
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0, shift = IsKeyDown(VK_SHIFT) != 0;
  if (key == VK_SPACE) {
    if (gPrefs.disableSpaceRecall) return;
    RecallScene(-1, alt ? 1 : 0, ctrl ? 1 : 0);
    if (gPrefs.autoAdvance) SelectNextScene();
    return;
  }
  if (alt) return;
  switch (key) {
    case VK_LEFT: StepIoihMixerHotStrip(0, shift ? 1 : 0); return;
    case VK_RIGHT: StepIoihMixerHotStrip(1, shift ? 1 : 0); return;
    case VK_HOME: SelectIoihChannel(0, 1); return;
    case VK_END: SelectIoihChannel(IOIH_CHANNELS - 1, 1); return;
    default: return;
  }
}

void Paint(HWND hwnd) {
  MixerViewState& v = V();
  if (v.fullRenderPending) {
    // Cleared before the renewal, so a request raised while it runs is not wiped out afterwards.
    v.fullRenderPending = 0;
    RenewIoihMixerFrame();
  }
  EnterCriticalSection(&gDisplayLock);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintTitleBar(hwnd, dc, 1, 0);
  DrawIoihMixerTitle(0);
  DrawIoihMixerNameStripBack(dc);
  DrawIoihMixerChannelNames();
  // Inverting works on pixels already drawn, so it has to follow the strip background and the
  // names.
  InvertIoihSelection(VN_IOIH);
  if (v.bufferDc != nullptr)
    GuardedBitBlt(dc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0, 0, SRCCOPY);
  DrawIoihMixerHotMarker(gIoihHotChannel);
  EndPaint(hwnd, &ps);
  LeaveCriticalSection(&gDisplayLock);
}

void ExitSizeMove(HWND hwnd) {
  MixerViewState& v = V();
  LayoutIoihMixer(nullptr);
  UpdateAllWindowsExcept(WK_IOIH);
  if (v.layoutChanged) RedrawViewAfterSizing(v, hwnd, v.moduleRect, TMU_REDRAW_IOIH, RefreshIoihMixer);
}

// Snaps a proposed sizing rectangle to whole strips, moving the edge that is dragged.
void SnapSizing(int edge, RECT* r) {
  const MixerViewState& v = V();
  if (r == nullptr || v.stripWidth <= 0) return;
  const int32_t allowance = gThickFrameExtraWidth;
  // Division drops a partial strip, and at least one strip remains. With a strip width of 40 and
  // an allowance of 16, a proposed width of 300 gives 284 / 40 = 7 strips and a width of 296.
  const int32_t n = std::clamp<int32_t>(((r->right - r->left) - allowance) / v.stripWidth, 1, IOIH_CHANNELS);
  const int32_t width = n * v.stripWidth + allowance;
  if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r->left = r->right - width;
  else r->right = r->left + width;
}
}  // namespace

int OnIoihMixerTitleClick() {
  MixerViewState& v = V();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (p.y < gTitleBarHeight) {
    if (PtInRect(&v.buttonRect, p)) HideIoihMixerWindow();
    else StartCaptionDrag(v.window);
    return 1;
  }
  // Confines the cursor to the band between title bar and modules; the handlers that disarm the
  // drag also lift the clip.
  RECT strip{0, gTitleBarHeight, v.clientRect.right, v.moduleTop};
  ClipCursorToClientRect(v.window, &strip);
  gModuleDragArmed = 1;
  LocateIoihMixerCursor();
  ClickSelectIoihStrip(0);
  return 1;
}

int OnIoihMixerTitleRightClick() {
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  return p.y < gTitleBarHeight ? 1 : 0;
}

LRESULT IoihMixerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MixerViewState& v = V();
  LRESULT handled = 0;
  if (HandleViewFrameMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewTouchMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled, Snap)) return handled;
  if (HandleViewPointerMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SETCURSOR: {
      // Outside the client area DefWindowProc must choose the cursor, or the border would lose its
      // sizing arrows.
      if (LOWORD(lParam) != HTCLIENT) break;
      if (gDragState.mode != 0 || gDragState.polledMode != 0) return TRUE;
      if (gIoihSelectionCount == 0 || gProgramCursors[10] == nullptr) break;
      SetCursor(gProgramCursors[10]);  // "SelectedChanCursor"
      return TRUE;
    }
    case WM_CLOSE:
      HideIoihMixerWindow();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      // Windows sends this message during creation too, so a strip width of zero leaves the
      // system's own limits in place.
      if (mmi == nullptr || v.stripWidth == 0) break;
      UpdateIoihMixerTrackLimits();  // a new title-bar size changes the height
      mmi->ptMinTrackSize.x = v.minTrackWidth;
      mmi->ptMinTrackSize.y = v.minTrackHeight;
      mmi->ptMaxTrackSize.x = v.maxTrackWidth;
      mmi->ptMaxTrackSize.y = v.maxTrackHeight;
      return 0;
    }
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return TRUE;
      SnapSizing(static_cast<int>(wParam), r);
      // Dragging the plain top or bottom edge leaves the strip count alone, so it requests no
      // redraw at the end.
      if (wParam != WMSZ_TOP && wParam != WMSZ_BOTTOM) v.layoutChanged = 1;
      gTouchMouseThrough = 1;
      return TRUE;
    }
    case WM_MOVING:
      gTouchMouseThrough = 1;
      return TRUE;
    case WM_EXITSIZEMOVE:
      ExitSizeMove(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
      gModuleDragArmed = 0;
      ClipCursorToRect(nullptr);
      ActivateWindow(hwnd);
      // Falls through to DefWindowProc, which starts the actual move or resize.
      break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      if (msg == WM_RBUTTONUP) {
        gModuleDragArmed = 0;
        ClipCursorToRect(nullptr);
      }
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL: {
      if (gDragState.mode != 0 || gDragState.polledMode != 0) return 0;
      // Only the sign of the delta counts, so a message of 240 moves one step, just like one of
      // 120.
      StepIoihMixerHotStrip(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 0 : 1, IsKeyDown(VK_SHIFT) ? 1 : 0);
      return 0;
    }
    case WM_KEYDOWN:
      Key(wParam, false);
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_SPACE) {
        Key(wParam, true);
        return 0;
      }
      // Other Alt combinations go on to DefWindowProc, which keeps Alt+F4 working.
      break;
    case WMU_TOUCH_FLICK_LEFT:
      StepIoihMixerHotStrip(0, 1);
      return 0;
    case WMU_TOUCH_FLICK_RIGHT:
      StepIoihMixerHotStrip(1, 1);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
