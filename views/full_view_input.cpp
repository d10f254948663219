// The Full view's window procedure: painting and sizing of the frame, and the mouse, wheel and
// key input of its module area and title strip.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/view_mouse_input.h"
#include "views/views.h"

namespace {
MixerViewState& V() { return gFullView; }

// Strip reorder and range selection run on a left release or an armed move with no control drag.
void ReleaseIdle() {
  // A reorder drag takes precedence and leaves the selection anchor alone. Otherwise the last
  // strip the range reached becomes the new anchor.
  if (gReorderActive) EndStripReorderDrag();
  else if (gSelectRangeActive) gSelectAnchor = gSelectLast;
}

// Declared ahead because kMouseInput stores its address, while its body needs AboveModules, which
// reads kMouseInput.
bool ArmedMove();

void TitleRightClick() {
  if (!OnFullMixerTitleRightClick()) ClearSelection();
}

// The first match decides: Alt, then the left button, then Shift, so Alt+Shift opens the channel
// memory menu. ShowWideMixer is given gEditChannel, which is read only after the cursor has been
// located.
void RightClick(HWND hwnd) {
  if (IsKeyDown(VK_MENU)) {
    gAltTapped = 0;
    LocateFullMixerCursor();
    ShowChannelMemoryMenu(hwnd);
  } else if (IsKeyDown(VK_LBUTTON)) {
    LocateFullMixerCursor();
    ShowChannelMemoryMenu(hwnd);
  } else if (IsKeyDown(VK_SHIFT)) {
    LocateFullMixerCursor();
    ShowWideMixer(gEditChannel);
  } else if (!DispatchFullMixerRightClick()) {
    ShowFullMixerChannelMenu(1);
  }
}

// The shared view mouse code reaches this view through the table. Entries are matched by position,
// so swapping two of the same type, such as the two strip scrolls, would compile and reverse them.
// The lambda drops the int result of OnFullMixerTitleClick.
const ViewMouseInput kMouseInput{
    &gFullView,
    VN_FULL,
    [] { OnFullMixerTitleClick(); },
    DispatchFullMixerClick,
    ScrollFullMixerStripRight,
    ScrollFullMixerStripLeft,
    BeginFullMixerGrabScroll,
    EndFullMixerGrabScroll,
    TitleRightClick,
    RightClick,
    ReleaseIdle,
    ArmedMove,
};

void StorePosition(LPARAM lParam) { StoreViewMousePosition(kMouseInput, lParam); }
bool AboveModules() { return ViewCursorAboveModules(kMouseInput); }
void LeftPress(HWND hwnd, WPARAM wParam, LPARAM lParam) { ViewLeftPress(kMouseInput, hwnd, wParam, lParam); }
void LeftRelease(HWND hwnd, WPARAM wParam, LPARAM lParam) { ViewLeftRelease(kMouseInput, hwnd, wParam, lParam); }
void MouseMove(LPARAM lParam) { ViewMouseMove(kMouseInput, lParam); }

// Returns true when the move belongs to a reorder or a range selection. During range selection a
// move over the modules is consumed too, but selects nothing.
bool ArmedMove() {
  if (gReorderActive) {
    BeginStripReorderDrag(VN_FULL);
  } else if (gSelectRangeActive || gSelectLast != -1) {
    if (!AboveModules()) return true;
    LocateFullMixerCursor();
    ClickSelectStrip(1);
  } else {
    return false;
  }
  return true;
}

void RightPress(HWND hwnd, LPARAM lParam) { ViewRightPress(kMouseInput, hwnd, lParam); }
void TouchDown(int contact) { ViewTouchDown(kMouseInput, contact); }
void TouchMove(int contact) { ViewTouchMove(kMouseInput, contact); }
void TouchUp(HWND hwnd, int contact) { ViewTouchUp(hwnd, contact); }

// WM_SYSKEYDOWN passes alt as true, and only for Space, Up and Down, which the first switch
// handles. Ctrl outranks Shift in the step: Ctrl+Shift+Up nudges with 2, Shift+Up with 1, plain Up
// with 0.
void Key(WPARAM key, bool alt) {
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0, shift = IsKeyDown(VK_SHIFT) != 0;
  const int step = ctrl ? 2 : shift ? 1 : 0;
  switch (key) {
    case VK_SPACE:
      if (gPrefs.disableSpaceRecall) return;
      RecallScene(-1, alt ? 1 : 0, ctrl ? 1 : 0);
      if (gPrefs.autoAdvance) SelectNextScene();
      return;
    case VK_UP: NudgeFader(gCurrentMixer, gHotStrip, 0, step); return;
    case VK_DOWN: NudgeFader(gCurrentMixer, gHotStrip, 1, step); return;
    default: break;
  }
  if (alt) return;
  switch (key) {
    case VK_TAB:
      if (shift) JumpFullMixerPrevKind();
      else JumpFullMixerNextKind();
      return;
    case VK_HOME: SelectHotChannel(0, 1, VN_FULL); return;
    case VK_END: SelectHotChannel(FIRST_OUTPUT, 1, VN_FULL); return;
    case VK_LEFT:
      // Shift is tested before Ctrl, so Ctrl+Shift+Left steps with 1 as the second argument
      // instead of jumping between kinds.
      if (shift) StepFullMixerHotStrip(0, 1);
      else if (ctrl) JumpFullMixerPrevKind();
      else StepFullMixerHotStrip(0, 0);
      return;
    case VK_RIGHT:
      if (shift) StepFullMixerHotStrip(1, 1);
      else if (ctrl) JumpFullMixerNextKind();
      else StepFullMixerHotStrip(1, 0);
      return;
    default: break;
  }
  if (HandleSectionKey(key)) return;
  // Keypad keys are turned into top-row codes so that both give the same value: VK_NUMPAD7 less
  // VK_NUMPAD0 is 7, and '0' + 7 is '7'.
  if ((key >= '0' && key <= '9') || key == 'M') OnMixerNumberKey(static_cast<int>(key));
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) OnMixerNumberKey('0' + static_cast<int>(key - VK_NUMPAD0));
}

void Paint(HWND hwnd) {
  MixerViewState& v = V();
  // A new skin or title-bar size: the view is laid out and rendered whole before it paints.
  if (v.fullRenderPending) {
    // Cleared before the work starts, so a paint that the layout or refresh sets off does not
    // render everything again.
    v.fullRenderPending = 0;
    ApplyFullMixerSkinGeometry();
    LayoutFullMixer(nullptr);
    RefreshFullMixer(1, 0);
  }
  // Held until after EndPaint, so that code changing the view's buffer under this lock cannot do
  // so halfway through the paint.
  EnterCriticalSection(&gDisplayLock);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintTitleBar(hwnd, dc, 1, 0);
  DrawFullMixerTitle(0);
  DrawFullMixerNameStripBack(dc);
  DrawFullMixerChannelNames();
  // Inversion flips the pixels already there, so it has to follow the strip background and the
  // names.
  InvertSelectedStrips(VN_FULL);
  // scrollY is the buffer row shown at moduleTop. The height passed is the whole client height,
  // which reaches past the bottom edge by moduleTop rows; the device context clips the excess. The
  // hot marker comes afterwards because this copy would cover it.
  if (v.bufferDc != nullptr)
    GuardedBitBlt(dc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom, v.bufferDc, 0, v.scrollY, SRCCOPY);
  DrawFullMixerHotMarker(gHotStrip);
  EndPaint(hwnd, &ps);
  LeaveCriticalSection(&gDisplayLock);
}

void ExitSizeMove(HWND hwnd) {
  MixerViewState& v = V();
  LayoutFullMixer(nullptr);
  UpdateAllWindowsExcept(WK_FULL);
  if (!v.layoutChanged) return;
  // Drops the pending WM_PAINT, so the old buffer contents are not copied at the new size. The
  // plain fill below stands in until the redraw.
  ValidateRect(hwnd, nullptr);
  EnterCriticalSection(&gDisplayLock);
  // Raised before the message is posted, so the worker cannot handle the redraw before it is
  // counted. Without a worker, the redraw runs here and the count is taken back, not going below
  // zero.
  ++v.pendingRedraws;
  if (v.windowDc != nullptr) FillRect(v.windowDc, &v.clientRect, gViewBrush);
  LeaveCriticalSection(&gDisplayLock);
  if (gUiWorkerThreadId != 0) PostThreadMessage(gUiWorkerThreadId, TMU_REDRAW_FULL, 0, 1);
  else {
    RefreshFullMixer(0, 1);
    EnterCriticalSection(&gDisplayLock);
    if (v.pendingRedraws > 0) --v.pendingRedraws;
    LeaveCriticalSection(&gDisplayLock);
  }
}
}  // namespace

void SnapFullMixerSizing(int edge, RECT* r) {
  const MixerViewState& v = V();
  if (r == nullptr || v.stripWidth <= 0) return;
  const int32_t allowance = gThickFrameExtraWidth;
  // Rounds down to whole strips, with at least one. With strips of 80 and an allowance of 16, a
  // width of 500 gives (500 - 16) / 80 = 6 strips, so the window becomes 496 wide.
  const int32_t n = std::clamp<int32_t>(((r->right - r->left) - allowance) / v.stripWidth, 1, VIEW_MAX_STRIPS);
  const int32_t width = n * v.stripWidth + allowance;
  // The side being dragged takes the correction and the opposite side stays put. Edges without a
  // right part, top and bottom included, adjust the left side.
  if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r->right = r->left + width;
  else r->left = r->right - width;
}

int OnFullMixerTitleClick() {
  MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  const POINT p{x, y};
  if (y < gTitleBarHeight) {
    if (PtInRect(&v.buttonRect, p)) HideFullMixerWindow();
    else StartCaptionDrag(v.window);
    return 1;
  }
  // Below the title bar the modifiers pick the action, and Ctrl is tested first: Ctrl+Shift asks
  // for the order reset and does not start a reorder.
  if (IsKeyDown(VK_CONTROL)) {
    if (ShowMessageBox(v.window, "Clear Channel Re-Order!\nAre You Sure?", "WARNING!", MB_ICONQUESTION | MB_TOPMOST, 4,
                       -1, -1) == IDYES) {
      LocateFullMixerCursor();
      if (gSoloFollowStrip != -1) ClearAllSolos(1);
      // AddUndoPoint takes no name, so the name goes into gUndoPointName first. Both steps precede
      // ResetStripOrder so that the undo point is added while the old order still stands.
      std::snprintf(gUndoPointName, sizeof gUndoPointName, "_Reset-Chan-Order");
      AddUndoPoint(0, 0);
      ResetStripOrder(gCurrentMixer);
      NotifyChannelOrderChange();
    }
    // Runs whether the question was answered yes or no.
    ClearTouchPanelLatches();
    ClearTouchPanelLrgLatches();
    return 1;
  }
  if (IsKeyDown(VK_SHIFT)) {
    LocateFullMixerCursor();
    if (gSoloFollowStrip != -1) ClearAllSolos(1);
    std::snprintf(gUndoPointName, sizeof gUndoPointName, "_Re-Order Chans");
    AddUndoPoint(0, 0);
    // With channels selected, the move is finished within this click and no drag is armed.
    // Otherwise the drag starts here and ArmedMove carries it on.
    if (HasSelectedChannels()) {
      MoveSelectedStripsTo(gEditStrip);
    } else {
      gModuleDragArmed = 1;
      BeginStripReorderDrag(VN_FULL);
    }
    ClearTouchPanelLatches();
    ClearTouchPanelLrgLatches();
    return 1;
  }
  // Confines the pointer to the name strip, between the title bar and the modules, so a range
  // selection by dragging cannot wander off it.
  RECT strip{0, gTitleBarHeight, v.clientRect.right, v.moduleTop};
  ClipCursorToClientRect(v.window, &strip);
  gModuleDragArmed = 1;
  LocateFullMixerCursor();
  ClickSelectStrip(0);
  return 1;
}

// Returns 0 when neither the button nor the title text was hit, and TitleRightClick then clears
// the selection.
int OnFullMixerTitleRightClick() {
  MixerViewState& v = V();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (PtInRect(&v.buttonRect, p)) {
    ToggleFullMixerLock();
    return 1;
  }
  if (PtInRect(&v.titleRect, p)) {
    ShowGroupLatchMenu(v.window);
    return 1;
  }
  return 0;
}

LRESULT FullMixerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MixerViewState& v = V();
  LRESULT handled = 0;
  if (HandleViewFrameMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) break;
      HCURSOR cursor = nullptr;
      // The first match wins. During a drag, returning TRUE without calling SetCursor keeps the
      // pointer that is already showing; if nothing matches, DefWindowProc chooses it.
      if (v.grabActive) cursor = gProgramCursors[1];  // "VScrollCursor"
      else if (gReorderActive || gDragState.mode != 0 || gDragState.polledMode != 0) return TRUE;
      else if (gSelectionCount > 0) cursor = gProgramCursors[gSelectionMultiMixer ? 11 : 10];  // "SelectedChan(Plus)Cursor"
      else if (TouchCursorHidden()) {
        SetCursor(nullptr);  // fingers down: no pointer in their way
        return TRUE;
      }
      if (cursor == nullptr) break;
      SetCursor(cursor);
      return TRUE;
    }
    case WM_CLOSE:
      // Returning here keeps DefWindowProc from destroying the window, so it can be shown again.
      HideFullMixerWindow();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (mmi == nullptr || v.stripWidth == 0) break;
      // The maximum width is left at the system's value; SnapFullMixerSizing caps the strip count
      // while sizing.
      mmi->ptMinTrackSize.x = v.minTrackWidth;
      mmi->ptMinTrackSize.y = v.minTrackHeight;
      mmi->ptMaxTrackSize.y = v.maxTrackHeight;
      return 0;
    }
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return TRUE;
      SnapFullMixerSizing(static_cast<int>(wParam), r);
      if (wParam != WMSZ_TOP && wParam != WMSZ_BOTTOM) v.layoutChanged = 1;
      const int32_t visible = (r->bottom - r->top) - v.moduleTop - gThickFrameExtraHeight;
      // Keeps the modules filling a taller window. With a module height of 900 and 500 rows
      // visible, a scrollY of 450 becomes 400; with 1000 visible it becomes 0.
      if (v.scrollY + visible > v.moduleHeight) v.scrollY = std::max<int32_t>(0, v.moduleHeight - visible);
      gTouchMouseThrough = 1;
      return TRUE;
    }
    case WM_MOVING:
      gTouchMouseThrough = 1;
      return TRUE;
    case WM_EXITSIZEMOVE: {
      const int changed = v.layoutChanged;
      ExitSizeMove(hwnd);
      (void)changed;
      return 0;
    }
    case WM_LBUTTONDOWN:
      LeftPress(hwnd, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      StorePosition(lParam);
      // Windows sends the double-click in place of a second button-down. If the previous press was
      // consumed, this one is handled as a press too, or quick clicks on a control would lose one.
      if (gLastPressConsumed) LeftPress(hwnd, wParam, lParam);
      else if (!AboveModules()) DispatchFullMixerDoubleClick();
      return 0;
    case WM_LBUTTONUP:
      LeftRelease(hwnd, wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(lParam);
      return 0;
    case WM_RBUTTONDOWN:
      RightPress(hwnd, lParam);
      return 0;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      gModuleDragArmed = 0;
      ClipCursorToRect(nullptr);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (v.grabActive) EndFullMixerGrabScroll();
      return 0;
    case WM_MOUSEWHEEL: {
      if (gDragState.mode != 0 || gDragState.polledMode != 0 || v.grabActive) return 0;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // One message makes one step however large the delta is. Turning the wheel away from the
      // user goes left, as VK_LEFT does.
      StepFullMixerHotStrip(delta > 0 ? 0 : 1, IsKeyDown(VK_SHIFT) ? 1 : 0);
      return 0;
    }
    case WM_KEYDOWN:
      Key(wParam, false);
      return 0;
    case WM_TOUCH:
      if (OnWmTouch(hwnd, wParam, lParam)) return 0;
      break;
    case WMU_TOUCH_DOWN:
      TouchDown(static_cast<int>(wParam));
      return 0;
    case WMU_TOUCH_UP:
      TouchUp(hwnd, static_cast<int>(wParam));
      return 0;
    case WMU_TOUCH_MOVE:
      TouchMove(static_cast<int>(wParam));
      return 0;
    case WMU_TOUCH_FLICK_LEFT:
      StepFullMixerHotStrip(0, 1);
      return 0;
    case WMU_TOUCH_FLICK_RIGHT:
      StepFullMixerHotStrip(1, 1);
      return 0;
    case WMU_TOUCH_PRIMARY_MOVE:
      // Set only around this call, so code reached from MouseMove can tell a finger from the
      // mouse; -1 means no contact.
      gActiveContact = static_cast<int32_t>(wParam);
      MouseMove(lParam);
      gActiveContact = -1;
      return 0;
    case WMU_TOUCH_HOLD:
      StorePosition(lParam);
      if (gLastPressConsumed) LeftPress(hwnd, 0, lParam);
      else if (!AboveModules()) DispatchFullMixerDoubleClick();
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_SYSKEYDOWN:
      // These keys still go on to DefWindowProc, as do other Alt combinations, so Alt+F4 keeps
      // closing the view through WM_CLOSE.
      if (wParam == VK_SPACE || wParam == VK_UP || wParam == VK_DOWN) Key(wParam, true);
      break;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
