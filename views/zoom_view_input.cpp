// The window procedure of the Zoom view and of the views built on its design: painting and sizing
// of the frame, the title strip, and the mouse, wheel and key input of the modules (through the
// views' shared mouse input). Then the Zoom view's own table.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/view_mouse_input.h"
#include "views/views.h"
#include "views/zoom_family.h"

namespace {
// Works in two stages: Space, Up and Down are handled first and accept Alt, while the rest is
// reached only without it. WM_SYSKEYDOWN passes alt as true for just those three keys, so a new
// Alt shortcut must be added there as well.
void Key(const ZoomFamily& f, WPARAM key, bool alt) {
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0, shift = IsKeyDown(VK_SHIFT) != 0;
  // Ctrl wins when both modifiers are held: Ctrl gives 2, Shift alone gives 1, neither gives 0.
  const int step = ctrl ? 2 : shift ? 1 : 0;
  switch (key) {
    case VK_SPACE:
      // Returning here also skips the auto-advance, so the selected scene stays put when Space
      // recall is disabled.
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
      JumpZoomFamilyKind(f, shift ? 0 : 1);
      return;
    case VK_HOME: SelectHotChannel(0, 1, f.viewNumber); return;
    case VK_END: SelectHotChannel(FIRST_OUTPUT, 1, f.viewNumber); return;
    case VK_LEFT:
      // Ctrl jumps only while Shift is up. Ctrl+Shift+Left falls through to the single step with
      // its last argument set to 1, exactly like Shift+Left.
      if (ctrl && !shift) JumpZoomFamilyKind(f, 0);
      else StepZoomFamilyHotStrip(f, 0, shift ? 1 : 0);
      return;
    case VK_RIGHT:
      if (ctrl && !shift) JumpZoomFamilyKind(f, 1);
      else StepZoomFamilyHotStrip(f, 1, shift ? 1 : 0);
      return;
    case VK_PRIOR:
      if (ctrl) {
        ScrollZoomFamilyUp(f, 20000);
        DrawZoomFamilyHotMarker(f, gHotStrip);
      } else {
        f.stepSectionUp();
      }
      return;
    case VK_NEXT:
      if (ctrl) {
        ScrollZoomFamilyDown(f, 20000);
        DrawZoomFamilyHotMarker(f, gHotStrip);
      } else {
        f.stepSectionDown();
      }
      return;
    default: break;
  }
  // The view's own section keys get first refusal. A digit or M that this callback claims by
  // returning true never reaches the mixer number handling below.
  if (f.sectionKey(key)) return;
  // Numpad digits are shifted onto the character codes of the top row, so both give the same
  // value: VK_NUMPAD3 minus VK_NUMPAD0 is 3, and '0' + 3 is '3'.
  if ((key >= '0' && key <= '9') || key == 'M') OnMixerNumberKey(static_cast<int>(key));
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) OnMixerNumberKey('0' + static_cast<int>(key - VK_NUMPAD0));
}

void Paint(const ZoomFamily& f, HWND hwnd) {
  MixerViewState& v = *f.view;
  // The display lock is held from before BeginPaint until after EndPaint, so other code that takes
  // it cannot touch the display state halfway through a paint.
  EnterCriticalSection(&gDisplayLock);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintTitleBar(hwnd, dc, 1, 0);
  DrawZoomFamilyTitle(f, 0);
  DrawViewNameStripTile(v, dc);
  DrawZoomFamilyChannelNames(f);
  InvertSelectedStrips(f.viewNumber);
  // Modules are copied from the off-screen buffer, not drawn here; without a buffer only the
  // strips above them are painted. The source row starts at scrollY: with moduleTop 60 and scrollY
  // 100, window row 60 shows buffer row 100.
  if (v.bufferDc != nullptr)
    GuardedBitBlt(dc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0, v.scrollY,
                  SRCCOPY);
  // Drawn after the blit, which would otherwise overwrite any part of the marker lying over the
  // modules.
  DrawZoomFamilyHotMarker(f, gHotStrip);
  EndPaint(hwnd, &ps);
  LeaveCriticalSection(&gDisplayLock);
}

void ExitSizeMove(const ZoomFamily& f, HWND hwnd) {
  MixerViewState& v = *f.view;
  LayoutZoomFamily(f, nullptr);
  UpdateAllWindowsExcept(f.windowKind);
  // Drops the window's pending update region, so no WM_PAINT follows for it; the new content comes
  // from the redraw requested below.
  ValidateRect(hwnd, nullptr);
  EnterCriticalSection(&gDisplayLock);
  // Counted before the message is posted, so the redraw is already on record when the worker
  // thread picks it up.
  ++v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  if (gUiWorkerThreadId != 0) {
    PostThreadMessage(gUiWorkerThreadId, f.redrawMessage, 0, 1);
  } else {
    // With no worker thread the refresh runs right here, and the count taken above is given back
    // afterwards. The test for a positive value keeps it from going below zero.
    RefreshZoomFamily(f, 0, 1);
    EnterCriticalSection(&gDisplayLock);
    if (v.pendingRedraws > 0) --v.pendingRedraws;
    LeaveCriticalSection(&gDisplayLock);
  }
}

// Snaps a proposed sizing rectangle to whole strips.
void SnapSizing(const ZoomFamily& f, int edge, RECT* r) {
  const MixerViewState& v = *f.view;
  // A strip width of zero would cause a division by zero below, so the rectangle is left as
  // proposed.
  if (r == nullptr || v.stripWidth <= 0) return;
  const int32_t allowance = gThickFrameExtraWidth;
  // The frame allowance is taken off before dividing and added back after. With strips of 80 and
  // an allowance of 16, a proposed width of 500 gives 484 / 80 = 6 strips and a final width of
  // 496. The clamp keeps at least one strip.
  const int32_t n = std::clamp<int32_t>(((r->right - r->left) - allowance) / v.stripWidth, 1, VIEW_MAX_STRIPS);
  const int32_t width = n * v.stripWidth + allowance;
  // The edge being dragged is the one that moves, so the opposite side stays anchored. Every other
  // edge value, including top and bottom, adjusts the left side.
  if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r->right = r->left + width;
  else r->left = r->right - width;
}
}  // namespace

// Tests run from the title bar down to the modifiers, and the first match wins: title bar, Ctrl
// for resetting the order, Shift for moving strips, then plain selection. Each path returns 1,
// even when the reset is declined.
int OnZoomFamilyTitleClick(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (p.y < gTitleBarHeight) {
    if (PtInRect(&v.buttonRect, p)) HideZoomFamilyWindow(f);
    else StartCaptionDrag(v.window);
    return 1;
  }
  if (IsKeyDown(VK_CONTROL)) {
    if (ShowMessageBox(v.window, "Clear Channel Re-Order!\nAre You Sure?", "WARNING!", MB_ICONQUESTION | MB_TOPMOST, 4,
                       -1, -1) == IDYES) {
      LocateZoomFamilyCursor(f);
      if (gSoloFollowStrip != -1) ClearAllSolos(1);
      // The undo point is named and added before the order is touched, so it precedes the change
      // it belongs to. The Shift path below keeps the same order.
      std::snprintf(gUndoPointName, sizeof gUndoPointName, "_Reset-Chan-Order");
      AddUndoPoint(0, 0);
      ResetStripOrder(gCurrentMixer);
      NotifyChannelOrderChange();
    }
    return 1;
  }
  if (IsKeyDown(VK_SHIFT)) {
    LocateZoomFamilyCursor(f);
    if (gSoloFollowStrip != -1) ClearAllSolos(1);
    std::snprintf(gUndoPointName, sizeof gUndoPointName, "_Re-Order Chans");
    AddUndoPoint(0, 0);
    // An existing selection is moved at once with no drag. Otherwise the press only arms a drag,
    // which later mouse moves continue through ZoomFamilyArmedMove.
    if (HasSelectedChannels()) {
      MoveSelectedStripsTo(gEditStrip);
    } else {
      gModuleDragArmed = 1;
      BeginStripReorderDrag(f.viewNumber);
    }
    return 1;
  }
  // Confines the cursor to the band between the title bar and the modules, across the full client
  // width, while a selection is dragged out. The right-button release and non-client press
  // handlers lift the clip.
  RECT strip{0, gTitleBarHeight, v.clientRect.right, v.moduleTop};
  ClipCursorToClientRect(v.window, &strip);
  gModuleDragArmed = 1;
  LocateZoomFamilyCursor(f);
  ClickSelectStrip(0);
  return 1;
}

// Returns 0 when the click hits neither rectangle, which the Zoom view's mouse table takes as the
// cue to clear the selection.
int OnZoomFamilyTitleRightClick(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (PtInRect(&v.buttonRect, p)) {
    ToggleZoomFamilyLock(f);
    return 1;
  }
  if (PtInRect(&v.titleRect, p)) {
    ShowGroupLatchMenu(v.window);
    return 1;
  }
  return 0;
}

LRESULT ZoomFamilyWndProc(const ZoomFamily& f, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MixerViewState& v = *f.view;
  const ViewMouseInput& kMouseInput = *f.mouse;
  LRESULT handled = 0;
  // The shared frame and touch handlers see every message first, and a true result ends processing
  // with the value they stored. In the switch below, break passes the message on to DefWindowProc,
  // whereas return keeps it from there.
  if (HandleViewFrameMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewTouchMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  switch (msg) {
    case WM_PAINT:
      Paint(f, hwnd);
      return 0;
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) break;
      HCURSOR cursor = nullptr;
      // A grab scroll has priority. During a reorder or other drag, TRUE is returned without
      // setting a cursor, which leaves the current one in place and stops DefWindowProc from
      // replacing it.
      if (v.grabActive) cursor = gProgramCursors[1];  // "VScrollCursor"
      else if (gReorderActive || gDragState.mode != 0 || gDragState.polledMode != 0) return TRUE;
      else if (gSelectionCount > 0) cursor = gProgramCursors[gSelectionMultiMixer ? 11 : 10];
      if (cursor == nullptr) break;
      SetCursor(cursor);
      return TRUE;
    }
    case WM_CLOSE:
      HideZoomFamilyWindow(f);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      if (mmi == nullptr || v.stripWidth == 0) break;
      mmi->ptMinTrackSize.x = v.minTrackWidth;
      mmi->ptMinTrackSize.y = v.minTrackHeight;
      mmi->ptMaxTrackSize.y = v.maxTrackHeight;
      return 0;
    }
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return TRUE;
      SnapSizing(f, static_cast<int>(wParam), r);
      if (wParam != WMSZ_TOP && wParam != WMSZ_BOTTOM) v.layoutChanged = 1;
      const int32_t visible = (r->bottom - r->top) - v.moduleTop - gThickFrameExtraHeight;
      // Pulls the scroll position back when the taller window would show space below the modules.
      // With moduleHeight 900, scrollY 400 and 600 visible, 1000 exceeds 900 and scrollY becomes
      // 300; if everything fits it becomes 0.
      if (v.scrollY + visible > v.moduleHeight) v.scrollY = std::max<int32_t>(0, v.moduleHeight - visible);
      gTouchMouseThrough = 1;
      return TRUE;
    }
    case WM_MOVING:
      gTouchMouseThrough = 1;
      return TRUE;
    case WM_EXITSIZEMOVE:
      ExitSizeMove(f, hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
      // A press on the frame cancels an armed module drag and frees the cursor, then breaks so
      // that DefWindowProc can still start its own move or size handling.
      gModuleDragArmed = 0;
      ClipCursorToRect(nullptr);
      ActivateWindow(hwnd);
      break;
    case WM_LBUTTONDOWN:
    case WMU_TOUCH_HOLD:
      // A touch hold acts as a left press, but its wParam is replaced by 0 because only the real
      // button message carries mouse key flags there.
      ViewLeftPress(kMouseInput, hwnd, msg == WM_LBUTTONDOWN ? wParam : 0, lParam);
      return 0;
    case WM_LBUTTONUP:
      ViewLeftRelease(kMouseInput, hwnd, wParam, lParam);
      return 0;
    case WM_MOUSEMOVE:
      ViewMouseMove(kMouseInput, lParam);
      return 0;
    case WM_RBUTTONDOWN:
      if (gPopupMenuOpen || v.grabActive) return 0;
      ViewRightPress(kMouseInput, hwnd, lParam);
      return 0;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      gModuleDragArmed = 0;
      ClipCursorToRect(nullptr);
      // Capture is released only if this window holds it, so a capture owned by another window
      // survives.
      if (GetCapture() == hwnd) ReleaseCapture();
      if (v.grabActive) EndZoomFamilyGrabScroll(f);
      return 0;
    case WM_MOUSEWHEEL: {
      if (gDragState.mode != 0 || gDragState.polledMode != 0 || v.grabActive) return 0;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // Wheel up steps in the same direction as the Left key and wheel down as the Right key, with
      // Shift having the same effect as on the arrows.
      StepZoomFamilyHotStrip(f, delta > 0 ? 0 : 1, IsKeyDown(VK_SHIFT) ? 1 : 0);
      return 0;
    }
    case WM_KEYDOWN:
      Key(f, wParam, false);
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_SYSKEYDOWN:
      // Breaking afterwards keeps standard system keys working: Alt+F4 still reaches DefWindowProc
      // and comes back as WM_CLOSE, which hides the window.
      if (wParam == VK_SPACE || wParam == VK_UP || wParam == VK_DOWN) Key(f, wParam, true);
      break;
    case WMU_TOUCH_FLICK_LEFT:
      StepZoomFamilyHotStrip(f, 0, 1);
      return 0;
    case WMU_TOUCH_FLICK_RIGHT:
      StepZoomFamilyHotStrip(f, 1, 1);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void ZoomFamilyReleaseIdle() {
  // Ends an active reorder; failing that, the last strip of a range selection becomes the anchor
  // for the next one.
  if (gReorderActive) EndStripReorderDrag();
  else if (gSelectRangeActive) gSelectAnchor = gSelectLast;
}

// Returns true when a reorder or selection owns the mouse move, and false when neither is under
// way. A selection move that fails the cursor check still returns true, so it is consumed without
// changing anything.
bool ZoomFamilyArmedMove(const ZoomFamily& f) {
  if (gReorderActive) {
    BeginStripReorderDrag(f.viewNumber);
  } else if (gSelectRangeActive || gSelectLast != -1) {
    if (!ViewCursorAboveModules(*f.mouse)) return true;
    LocateZoomFamilyCursor(f);
    ClickSelectStrip(1);
  } else {
    return false;
  }
  return true;
}

// Held keys are tested in the order Alt, left button, Ctrl, Shift, and only the first match acts.
// With none held, the channel menu opens only if the module dispatch reports the click as
// unhandled.
void ZoomFamilyRightClick(const ZoomFamily& f, HWND hwnd) {
  if (IsKeyDown(VK_MENU)) {
    gAltTapped = 0;
    LocateZoomFamilyCursor(f);
    ShowChannelMemoryMenu(hwnd);
  } else if (IsKeyDown(VK_LBUTTON)) {
    LocateZoomFamilyCursor(f);
    ShowChannelMemoryMenu(hwnd);
  } else if (IsKeyDown(VK_CONTROL)) {
    ShowFullMixerFromZoomFamily(f);
  } else if (IsKeyDown(VK_SHIFT)) {
    LocateZoomFamilyCursor(f);
    ShowWideMixer(gEditChannel);
  } else if (!DispatchZoomFamilyRightClick(f)) {
    ShowZoomFamilyChannelMenu(f, 1);
  }
}

// ============================================================================================
// The Zoom view
// ============================================================================================
namespace {
// The two tables refer to each other: kZoomFamily stores this one's address, and the lambdas here
// use kZoomFamily. The extern declaration breaks that circle, since a const object cannot
// otherwise be declared without its initializer.
extern const ViewMouseInput kZoomMouse;
}  // namespace

// Values are matched to the ZoomFamily members by position, so any change to the order of that
// struct must be repeated here.
const ZoomFamily kZoomFamily{
    &gZoomView,  VN_ZOOM,       MV_ZOOM,           WK_ZOOM,          1,   4, "KUV_ZOOMMIXER", "Z Mixer",
    MixerNames,  40005,         TMU_REDRAW_ZOOM,   18,               ZoomClickRows,     320, ZoomRightClickRows,
    320,         ZoomDisplayRows, 270,             StepZoomMixerSectionUp, StepZoomMixerSectionDown,
    HandleSectionKey, &kZoomMouse,
};

namespace {
// The lambdas capture nothing and name kZoomFamily directly, which binds the shared family
// functions to this view. Both tables must point at the same view state, gZoomView.
const ViewMouseInput kZoomMouse{
    &gZoomView,
    VN_ZOOM,
    [] { OnZoomMixerTitleClick(); },
    DispatchZoomMixerClick,
    ScrollZoomMixerStripRight,
    ScrollZoomMixerStripLeft,
    BeginZoomMixerGrabScroll,
    EndZoomMixerGrabScroll,
    [] {
      if (!OnZoomMixerTitleRightClick()) ClearSelection();
    },
    [](HWND hwnd) { ZoomFamilyRightClick(kZoomFamily, hwnd); },
    ZoomFamilyReleaseIdle,
    [] { return ZoomFamilyArmedMove(kZoomFamily); },
};
}  // namespace

int OnZoomMixerTitleClick() { return OnZoomFamilyTitleClick(kZoomFamily); }
int OnZoomMixerTitleRightClick() { return OnZoomFamilyTitleRightClick(kZoomFamily); }
// Supplies the standard window procedure signature, which has no room for the family argument.
LRESULT ZoomMixerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ZoomFamilyWndProc(kZoomFamily, hwnd, msg, wParam, lParam);
}
