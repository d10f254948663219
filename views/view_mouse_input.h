// Mouse input shared by the mixer views built on the common frame: each view hands the shared
// handlers a small table of what differs between views (its title click, click dispatch, strip
// scrolling and any extra drag kinds it has).
#pragma once

#include "views/views.h"

struct ViewMouseInput {
  MixerViewState* view;
  int32_t viewNumber;                    // VN_* stored as the view under the mouse
  void (*titleClick)();                  // a left press above the modules
  int (*dispatchClick)();                // a left press on the modules; nonzero when taken
  void (*scrollStripRight)(int moveCursor);
  void (*scrollStripLeft)(int moveCursor);
  void (*beginGrabScroll)();            // a right press held on the modules
  void (*endGrabScroll)();
  void (*titleRightClick)();             // a right press above the modules
  void (*rightClick)(HWND hwnd);         // a right click on the modules, after the hold test
  // Optional: a left release with no control drag running (null: nothing more to do).
  void (*releaseIdle)();
  // Optional: a move with the module drag armed, before edge scrolling; true when it took the move.
  bool (*armedMove)();
  // Optional: the snap to default of a drag ended with Ctrl (null: SnapDraggedControl).
  void (*snap)(int xyDrag) = nullptr;
};

void StoreViewMousePosition(const ViewMouseInput& in, LPARAM lParam);
void ActivateViewOnPress(const ViewMouseInput& in);
bool ViewCursorAboveModules(const ViewMouseInput& in);
void SnapDraggedControl(int xyDrag);
// The drag's confinement and capture end on every way out of it.
void EndViewDragConfinement(const ViewMouseInput& in);
// The window-procedure arms every strip view shares: focus, the drag's end on a lost focus or
// capture, on hiding and on the program's deactivation, and the background and frame paints under
// the display lock. 1 with *result set when msg was handled; 0 when the view's own arms or
// DefWindowProc take it.
int HandleViewFrameMessage(const ViewMouseInput& in, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                           LRESULT* result);
// The left press (mouse or touch hold), left release, move and right press of the views whose
// arms are nothing but the shared handlers; the same result convention.
int HandleViewPointerMessage(const ViewMouseInput& in, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                             LRESULT* result);
// The touch arms: WM_TOUCH to the touch layer, and the layer's contact down, move, up and
// primary-contact move; flicks stay with each view. The same result convention.
int HandleViewTouchMessage(const ViewMouseInput& in, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                           LRESULT* result, void (*snap)(int xyDrag) = SnapDraggedControl);
void ViewLeftPress(const ViewMouseInput& in, HWND hwnd, WPARAM wParam, LPARAM lParam);
void ViewLeftRelease(const ViewMouseInput& in, HWND hwnd, WPARAM wParam, LPARAM lParam);
void ViewMouseMove(const ViewMouseInput& in, LPARAM lParam);
void ViewRightPress(const ViewMouseInput& in, HWND hwnd, LPARAM lParam);
// Touch contacts, at the position the touch layer holds for them: a down acts as a left press
// without arming the module drag.
void ViewTouchDown(const ViewMouseInput& in, int contact);
void ViewTouchMove(const ViewMouseInput& in, int contact);
void ViewTouchUp(HWND hwnd, int contact, void (*snap)(int xyDrag) = SnapDraggedControl);
