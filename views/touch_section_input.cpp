// The Touch section view's window procedure: painting, the fixed size, and the mouse and touch
// input of its page through the views' shared mouse input. It has no keys, no wheel and no
// scrolling; a quick right click on the page closes it.
#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/view_mouse_input.h"
#include "views/views.h"

namespace {
void NoScroll(int) {}
void Nothing() {}

const ViewMouseInput kMouseInput{
    &gTouchSectionView,
    VN_TOUCH_SECTION,
    [] { OnTouchSectionTitleClick(); },
    DispatchTouchSectionClick,
    // The page has no strips to scroll to: a press no row takes only confines the cursor.
    NoScroll,
    NoScroll,
    // A right press held past the click time does nothing.
    Nothing,
    Nothing,
    ClearSelection,
    [](HWND) { HideTouchSectionWindow(); },
    nullptr,
    nullptr,
};

void Paint(HWND hwnd) {
  const TouchSectionState& s = gTouchSection;
  EnterCriticalSection(&gDisplayLock);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintTitleBar(hwnd, dc, 1, 0);
  DrawTouchSectionTitle(0);
  DrawTouchSectionNameStripBack(dc);
  DrawTouchSectionChannelNames();
  InvertSelectedStrips(VN_TOUCH_SECTION);
  if (s.bufferDc != nullptr && s.backBuffer != nullptr)
    GuardedBitBlt(dc, 0, s.moduleRect.top, s.clientRect.right, s.clientRect.bottom - s.moduleRect.top, s.bufferDc, 0,
                  s.scrollY, SRCCOPY);
  EndPaint(hwnd, &ps);
  LeaveCriticalSection(&gDisplayLock);
}
}  // namespace

LRESULT TouchSectionWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const TouchSectionState& s = gTouchSection;
  LRESULT handled = 0;
  if (HandleViewFrameMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewTouchMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewPointerMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) break;
      if (TouchCursorHidden()) {
        SetCursor(nullptr);
        return TRUE;
      }
      if (gDragState.mode != 0 || gDragState.polledMode != 0) return TRUE;
      if (gSelectionCount <= 0) break;
      SetCursor(gProgramCursors[gSelectionMultiMixer ? 11 : 10]);
      return TRUE;
    }
    case WM_CLOSE:
      HideTouchSectionWindow();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (mmi == nullptr || s.trackWidth <= 0) break;
      mmi->ptMinTrackSize.x = mmi->ptMaxTrackSize.x = s.trackWidth;
      mmi->ptMinTrackSize.y = mmi->ptMaxTrackSize.y = s.trackHeight;
      return 0;
    }
    case WM_SIZING:
    case WM_MOVING:
      gTouchMouseThrough = 1;
      break;
    case WM_EXITSIZEMOVE:
      LayoutTouchSection(nullptr);
      UpdateAllWindowsExcept(WK_TOUCH_SECTION);
      return 0;
    case WM_NCLBUTTONDOWN:
      gModuleDragArmed = 0;
      ClipCursorToRect(nullptr);
      ActivateWindow(hwnd);
      break;
    case WM_NCRBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_RBUTTONUP:
      gModuleDragArmed = 0;
      ClipCursorToRect(nullptr);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WMU_TOUCH_FLICK_LEFT:
    case WMU_TOUCH_FLICK_RIGHT:
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
