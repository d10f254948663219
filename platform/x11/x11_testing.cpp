// Test entry points of the displays (win32_display_testing.h).
#include <cstring>

#include "core/display_backend.h"
#include "win32.h"
#include "win32_display_testing.h"
#include "x11/x11_display.h"

using kuv::core::Display;

// Lets tests act on the active display and read back what it shows. The name and flush go through
// the backend table, so they work with whichever backend is active. Clicks, pixel reads and the
// touch query call X11 code and return FALSE when the backend's name is not "x11".
static bool IsX11() { return std::strcmp(Display().name, "x11") == 0; }

LPCSTR KuvDisplayName() { return Display().name; }

BOOL KuvDisplayFlush(DWORD timeoutMs) {
  if (!Display().flush) return TRUE;
  return Display().flush(timeoutMs) ? TRUE : FALSE;
}

BOOL KuvDisplayServerClick(int x, int y) {
  if (!IsX11()) return FALSE;
  return kuv::x11::ServerClick(x, y) ? TRUE : FALSE;
}

BOOL KuvDisplayServerPixels(HWND hwnd, std::vector<DWORD>& pixels, int& width, int& height) {
  if (!IsX11() || !IsWindow(hwnd)) return FALSE;
  std::vector<uint32_t> px;
  if (!kuv::x11::ServerWindowPixels((uint32_t)(uintptr_t)hwnd, px, width, height)) return FALSE;
  // The backend fills uint32_t and the caller wants DWORD, so the elements are copied across.
  // After a failed read the caller's vector is unchanged.
  pixels.assign(px.begin(), px.end());
  return TRUE;
}

BOOL KuvDisplayServerScreenPixels(const RECT* rect, std::vector<DWORD>& pixels, int& width, int& height) {
  if (!IsX11() || !rect) return FALSE;
  std::vector<uint32_t> px;
  kuv::core::BackendRect r{(int)rect->left, (int)rect->top, (int)rect->right, (int)rect->bottom};
  if (!kuv::x11::ServerScreenPixels(r, px, width, height)) return FALSE;
  pixels.assign(px.begin(), px.end());
  return TRUE;
}

BOOL KuvDisplayFeedXiTouch(int evtype, const void* xiDeviceEvent) {
  return kuv::x11::FeedXiTouchEvent(evtype, xiDeviceEvent) ? TRUE : FALSE;
}

BOOL KuvDisplayTouchEventsSelected() { return IsX11() && kuv::x11::TouchEventsSelected() ? TRUE : FALSE; }
