// Mouse input shared by the mixer views built on the common frame: cursor bookkeeping, left
// press and release, and mouse moves over the module area.
#include "views/view_mouse_input.h"

#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"

// Turns window messages into view actions: a view's window procedure offers a message to the
// Handle functions, which return 1 with *result set when they took it. Positions go into
// gDragState before anything acts on them, because the title test, the edge tests and the handlers
// take no coordinates. A left press that nothing else takes arms the module drag and confines the
// cursor; later moves then scroll strips from the edge zones until a release, a right click or
// EndViewDragConfinement disarms it. Control drags are marked by gDragState.mode or polledMode,
// those of touch contacts by gContactDragMode.
void StoreViewMousePosition(const ViewMouseInput& in, LPARAM lParam) {
  // Zero-extended 16-bit words: a position left of or above the client arrives large.
  gDragState.cursorX = static_cast<int32_t>(LOWORD(lParam));
  gDragState.cursorY = static_cast<int32_t>(HIWORD(lParam));
  gLastClickX = gDragState.cursorX;
  gLastClickY = gDragState.cursorY;
  gMouseView = in.viewNumber;
  const RECT& c = in.view->clientRect;
  // With a client area from 0 to 800 and a zone of 10, x 791 gives 1 and x 9 gives -1, while 10
  // and 790 both give 0.
  gMouseEdgeZone = gDragState.cursorX > c.right - VIEW_EDGE_ZONE  ? 1
                   : gDragState.cursorX < c.left + VIEW_EDGE_ZONE ? -1
                                                                  : 0;
}

void ActivateViewOnPress(const ViewMouseInput& in) {
  // Until some view has received WM_SETFOCUS there is no last focus window, and the pressed view
  // stands in.
  HWND focus = gLastFocusWindow != nullptr ? gLastFocusWindow : in.view->window;
  if (focus != gActiveWindow) ActivateWindow(focus);
  // A press in the view that opened the Exploded view closes it (not in the Zoom view).
  if (gEpldView.visible && in.viewNumber != VN_ZOOM && in.view->window != nullptr &&
      gEpldView.returnFocus == in.view->window) {
    HideEpldMixerWindow();
    UpdateWindow(in.view->window);
  }
}

bool ViewCursorAboveModules(const ViewMouseInput& in) { return gDragState.cursorY < in.view->moduleTop; }

void SnapDraggedControl(int xyDrag) {
  if (xyDrag) SnapSplitControlToDefault(0);
  else SnapControlToDefault();
}

namespace {
void SnapOf(const ViewMouseInput& in, int xyDrag) {
  if (in.snap != nullptr) in.snap(xyDrag);
  else SnapDraggedControl(xyDrag);
}
// A rate drag has no XY half: the ordinary snap unless the view has its own.
void SnapPolled(const ViewMouseInput& in) {
  if (in.snap != nullptr) in.snap(0);
  else SnapControlToDefault();
}
}  // namespace

void EndViewDragConfinement(const ViewMouseInput& in) {
  DragState& d = gDragState;
  MixerViewState& v = *in.view;
  // With nothing to undo, a plain focus change leaves the cursor's shape and clipping alone.
  if (d.mode == 0 && d.polledMode == 0 && !gModuleDragArmed && !v.grabActive) return;
  ClipCursorToRect(nullptr);
  // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so this function can run nested
  // here. The tests below read the live fields again and skip what the nested run has already
  // cleared.
  if (GetCapture() == v.window) ReleaseCapture();
  gModuleDragArmed = 0;
  d.mode = 0;
  if (d.polledMode != 0) EndControlDrag();
  if (v.grabActive) in.endGrabScroll();
  ShowArrowCursor();
}

int HandleViewFrameMessage(const ViewMouseInput& in, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                           LRESULT* result) {
  switch (msg) {
    case WM_SETFOCUS:
      gLastFocusWindow = hwnd;
      *result = 0;
      return 1;
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
      // lParam is the window gaining the capture; a view that captures again while holding it has
      // lost nothing, so its drag goes on.
      if (msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) == hwnd) return 0;
      EndViewDragConfinement(in);
      *result = 0;
      return 1;
    case WM_ACTIVATEAPP:
    case WM_SHOWWINDOW:
      // wParam is zero on deactivation and on hiding. The message still goes on to the view or
      // DefWindowProc.
      if (!wParam) EndViewDragConfinement(in);
      return 0;
    case WM_ERASEBKGND:
    case WM_NCPAINT:
    case WM_SYNCPAINT:
      // DefWindowProc may send this window a further paint message from inside the call; the
      // owning thread can enter the critical section again, so that does not deadlock.
      EnterCriticalSection(&gDisplayLock);
      *result = DefWindowProc(hwnd, msg, wParam, lParam);
      LeaveCriticalSection(&gDisplayLock);
      return 1;
    default:
      return 0;
  }
}

int HandleViewPointerMessage(const ViewMouseInput& in, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT* result) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WMU_TOUCH_HOLD:
      // A touch hold carries the contact number in wParam, not the mouse key flags, so zero is
      // passed instead.
      ViewLeftPress(in, hwnd, msg == WM_LBUTTONDOWN ? wParam : 0, lParam);
      break;
    case WM_LBUTTONUP:
      ViewLeftRelease(in, hwnd, wParam, lParam);
      break;
    case WM_MOUSEMOVE:
      ViewMouseMove(in, lParam);
      break;
    case WM_RBUTTONDOWN:
      ViewRightPress(in, hwnd, lParam);
      break;
    default:
      return 0;
  }
  *result = 0;
  return 1;
}

int HandleViewTouchMessage(const ViewMouseInput& in, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                           LRESULT* result, void (*snap)(int xyDrag)) {
  const int contact = static_cast<int>(wParam);
  switch (msg) {
    case WM_TOUCH:
      if (!OnWmTouch(hwnd, wParam, lParam)) return 0;
      break;
    case WMU_TOUCH_DOWN:
      ViewTouchDown(in, contact);
      break;
    case WMU_TOUCH_UP:
      ViewTouchUp(hwnd, contact, snap);
      break;
    case WMU_TOUCH_MOVE:
      ViewTouchMove(in, contact);
      break;
    case WMU_TOUCH_PRIMARY_MOVE:
      // Names the contact whose drag state ViewMouseMove restores; -1 afterwards means the mouse
      // again.
      gActiveContact = contact;
      ViewMouseMove(in, lParam);
      gActiveContact = -1;
      break;
    default:
      return 0;
  }
  *result = 0;
  return 1;
}

void ViewLeftPress(const ViewMouseInput& in, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The latch stays set through the press, so that the matching release is turned into
  // WM_RBUTTONUP too.
  if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) {
    PostMessage(hwnd, WM_RBUTTONDOWN, wParam, lParam);
    return;
  }
  gLastPressConsumed = 0;
  if (gPopupMenuOpen) return;
  StoreViewMousePosition(in, lParam);
  ActivateViewOnPress(in);
  if (ViewCursorAboveModules(in)) {
    in.titleClick();
    gLastPressConsumed = 1;
    return;
  }
  // Controls come before the edge zones: one lying within the outer 10 pixels still gets its
  // click.
  if (in.dispatchClick()) {
    gLastPressConsumed = 1;
    return;
  }
  if (in.scrollStripRight == nullptr) return;  // a one-strip view: no edge scroll, no module drag
  const RECT& c = in.view->clientRect;
  if (gDragState.cursorX > c.right - VIEW_EDGE_ZONE) {
    in.scrollStripRight(0);
    gLastPressConsumed = 1;
    return;
  }
  if (gDragState.cursorX < c.left + VIEW_EDGE_ZONE) {
    in.scrollStripLeft(0);
    gLastPressConsumed = 1;
    return;
  }
  gModuleDragArmed = 1;
  ClipCursorToClientRect(hwnd, &in.view->moduleRect);
}

void ViewLeftRelease(const ViewMouseInput& in, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) {
    PostMessage(hwnd, WM_RBUTTONUP, wParam, lParam);
    gTouchPanelRightLatch[0] = gTouchPanelRightLatch[1] = 0;
    ReleaseTouchPanelLatchButton(7);
    return;
  }
  gModuleDragArmed = 0;
  ClipCursorToRect(nullptr);
  // The drag is read before the capture goes: losing the capture ends the drag.
  DragState& d = gDragState;
  const int dragMode = d.mode, polledMode = d.polledMode;
  // The modes read as zero while ReleaseCapture sends WM_CAPTURECHANGED; otherwise
  // EndViewDragConfinement would end the drag before the Ctrl test below could snap it.
  d.mode = d.polledMode = 0;
  if (GetCapture() == hwnd) ReleaseCapture();
  d.mode = dragMode;
  d.polledMode = polledMode;
  if (d.mode != 0) {
    const int xy = d.mode == 2;
    d.mode = 0;
    if (IsKeyDown(VK_CONTROL)) SnapOf(in, xy);
    else ShowArrowCursor();
  } else if (d.polledMode != 0) {
    if (IsKeyDown(VK_CONTROL)) {
      d.polledMode = 0;
      gMouseTrackParkRequest = 1;
      SnapPolled(in);
    } else {
      EndControlDrag();
    }
  } else if (in.releaseIdle != nullptr) {
    in.releaseIdle();
  }
}

void ViewMouseMove(const ViewMouseInput& in, LPARAM lParam) {
  StoreViewMousePosition(in, lParam);
  if (gDragState.mode != 0) {
    // The mouse and each contact have separate drag states, so the right one must be loaded before
    // the handler runs.
    RestoreTouchDragState(gActiveContact);
    if (gCurrentControl.handler != nullptr) gCurrentControl.handler();
    return;
  }
  if (!gModuleDragArmed) return;
  if (in.armedMove != nullptr && in.armedMove()) return;
  // ViewLeftPress arms the drag only after its null test of scrollStripRight, so a one-strip
  // view's press does not lead here.
  if (gMouseEdgeZone > 0) in.scrollStripRight(1);
  else if (gMouseEdgeZone < 0) in.scrollStripLeft(1);
}

void ViewRightPress(const ViewMouseInput& in, HWND hwnd, LPARAM lParam) {
  if (gPopupMenuOpen) return;
  StoreViewMousePosition(in, lParam);
  ActivateViewOnPress(in);
  if (ViewCursorAboveModules(in)) {
    in.titleRightClick();
    return;
  }
  DragState& d = gDragState;
  // A right press during a control drag ends it and snaps the control to its default, with no Ctrl
  // needed.
  if (d.mode != 0) {
    const int xy = d.mode == 2;
    // Cleared before the capture goes, so the resulting WM_CAPTURECHANGED finds no control drag to
    // end.
    d.mode = 0;
    ClipCursorToRect(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
    SnapOf(in, xy);
    return;
  }
  if (d.polledMode != 0) {
    d.polledMode = 0;
    gMouseTrackParkRequest = 1;
    SnapPolled(in);
    return;
  }
  // The hold test pumps other messages: the press's hit context comes back afterwards.
  HitSnapshot saved;
  SaveHitContext(&saved);
  // Nonzero means the button came up during the wait, which makes a click; zero means it is still
  // held and starts the grab scroll.
  const int click = WaitForMessage(200, WM_RBUTTONUP);
  RestoreHitContext(&saved);
  if (!click) {
    in.beginGrabScroll();
    return;
  }
  gModuleDragArmed = 0;
  ClipCursorToRect(nullptr);
  in.rightClick(hwnd);
}

// The position of a contact's message is the contact's own, from the touch layer's table.
bool StoreContactPosition(const ViewMouseInput& in, int contact) {
  POINT p;
  if (!GetTouchContactPoint(contact, &p)) return false;
  StoreViewMousePosition(in, MAKELPARAM(p.x, p.y));
  return true;
}

void ViewTouchDown(const ViewMouseInput& in, int contact) {
  // Modes 1 and 2 do not block, so a second finger can reach another control while one is being
  // dragged.
  if (gPopupMenuOpen || in.view->grabActive || gDragState.mode == 3 || gDragState.polledMode != 0 ||
      gPopupFader.mode != 0)
    return;
  if (contact < 0 || contact > 9) return;
  if (!StoreContactPosition(in, contact)) return;
  gLastPressConsumed = 0;
  gActiveContact = contact;
  // Further fingers leave the activation and the Exploded view as they are.
  if (IsPrimaryTouchContact(contact)) ActivateViewOnPress(in);
  if (ViewCursorAboveModules(in)) in.titleClick();
  else if (!in.dispatchClick() && in.scrollStripRight != nullptr) {
    const RECT& c = in.view->clientRect;
    if (gDragState.cursorX > c.right - VIEW_EDGE_ZONE) in.scrollStripRight(0);
    else if (gDragState.cursorX < c.left + VIEW_EDGE_ZONE) in.scrollStripLeft(0);
  }
  gActiveContact = -1;
}

void ViewTouchMove(const ViewMouseInput& in, int contact) {
  if (in.view->grabActive || contact < 0 || contact > 9) return;
  if (!StoreContactPosition(in, contact)) return;
  gActiveContact = contact;
  // A contact that holds no control only updates the stored position.
  if (gContactDragMode[contact] != 0) {
    RestoreTouchDragState(contact);
    if (gCurrentControl.handler != nullptr) gCurrentControl.handler();
  }
  gActiveContact = -1;
}

void ViewTouchUp(HWND hwnd, int contact, void (*snap)(int xyDrag)) {
  if (contact < 0 || contact > 9 || gContactDragMode[contact] == 0) return;
  // Read before the slot is cleared: mode 2 gives 1, the XY snap, and other modes give 0.
  const int xy = gContactDragMode[contact] == 2;
  gContactDragMode[contact] = 0;
  if (IsKeyDown(VK_CONTROL)) {
    if (GetCapture() == hwnd) ReleaseCapture();
    // Another contact may have used the shared drag state last, so this one's is brought back for
    // the snap.
    RestoreTouchDragState(contact);
    if (snap != nullptr) snap(xy);
  }
}
