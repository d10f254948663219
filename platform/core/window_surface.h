// Hooks through which the drawing layer attaches pixel surfaces and device contexts to windows
// without the window core knowing about drawing.
#pragma once

#include "win32_base.h"

namespace kuv::core {

struct WindowSurfaceHooks {
  // A window was created (width, height of its window rectangle) or resized.
  void (*windowSized)(HWND hwnd, int width, int height);
  // A window is gone; free what is attached to it.
  void (*windowDestroyed)(HWND hwnd);
  // The device context of BeginPaint, clipped to paintRect (client coordinates).
  HDC (*getPaintDC)(HWND hwnd, const RECT* paintRect);
  void (*releasePaintDC)(HWND hwnd, HDC hdc);
  // Fills a rectangle with a brush: DefWindowProc's WM_ERASEBKGND with the class brush.
  void (*fillRect)(HDC hdc, const RECT* rect, HBRUSH brush);
  // The frame of a window must be drawn again (shown, sized, caption text, activation, style;
  // WM_NCPAINT).
  void (*frameChanged)(HWND hwnd);
};

// Sets the hooks (null: none). Without hooks BeginPaint returns a NULL hdc.
void SetWindowSurfaceHooks(const WindowSurfaceHooks* hooks);

// The opaque surface slot of a window; null for a stale handle.
void* GetWindowSurface(HWND hwnd);
BOOL SetWindowSurface(HWND hwnd, void* surface);

// Frame insets of a window (how far the client area lies inside the window rectangle on each
// side), for the layer that draws the frames.
BOOL GetWindowFrameInsets(HWND hwnd, RECT* insets);

}  // namespace kuv::core
