// Pieces of the strip views' common frame shared by the views built on it.
#include "views/view_frame.h"

#include <algorithm>

#include "app/app.h"
#include "app/skin/skin.h"

// Manages the drawing resources held in a MixerViewState. OpenViewDcs has to run first, because
// the back buffer is made for and selected into the buffer DC it creates. DropViewBackBuffer
// readies that DC for another buffer, and CloseViewFrame ends the cycle by releasing everything.
// The display lock guards the teardown and the count of pending redraws.
void OpenViewDcs(MixerViewState& v) {
  v.windowDc = GetDC(v.window);
  v.bufferDc = CreateCompatibleDC(v.windowDc);
  v.bitmapDc = CreateCompatibleDC(v.windowDc);
  for (HDC dc : {v.windowDc, v.bufferDc}) {
    if (gUiFont != nullptr) SelectObject(dc, gUiFont);
    SetBkMode(dc, TRANSPARENT);
  }
}

int32_t TrackedHeight(const MixerViewState& v, const RECT& r) {
  // The minimum is applied last, so it wins if the two limits cross.
  return std::max(v.minTrackHeight, std::min<int32_t>(r.bottom - r.top, v.maxTrackHeight));
}

bool MakeViewBackBuffer(MixerViewState& v, int32_t width, int32_t height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A positive height makes a bottom-up bitmap: the first row in memory is the lowest on screen.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(v.bufferDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return false;
  v.backBuffer = section;
  // This memory belongs to the section and goes when the bitmap is deleted.
  v.backBufferBits = bits;
  GetObject(section, sizeof v.backBufferInfo, &v.backBufferInfo);
  SelectObject(v.bufferDc, section);
  return true;
}

void FillViewHotMarker(const MixerViewState& v, int32_t x) {
  RECT a{x, v.moduleTop, x + 2, v.clientRect.bottom};
  RECT b{x + v.stripWidth - 2, v.moduleTop, x + v.stripWidth, v.clientRect.bottom};
  FillRect(v.windowDc, &a, gHotMarkerBrush);
  FillRect(v.windowDc, &b, gHotMarkerBrush);
}

void CloseViewFrame(MixerViewState& v) {
  EnterCriticalSection(&gDisplayLock);
  if (v.window != nullptr && v.windowDc != nullptr) ReleaseDC(v.window, v.windowDc);
  if (v.bufferDc != nullptr) DeleteDC(v.bufferDc);
  if (v.bitmapDc != nullptr) DeleteDC(v.bitmapDc);
  // Deleted after its DC, since GDI does not delete a bitmap that is still selected.
  if (v.backBuffer != nullptr) DeleteObject(v.backBuffer);
  // Kept aside because the reset below clears the handle.
  HWND window = v.window;
  v = MixerViewState{};
  LeaveCriticalSection(&gDisplayLock);
  // Destroying a window calls its window procedure at once, so this happens outside the lock and
  // after the state is emptied.
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void PutCursorAtClientX(HWND window, int32_t x) {
  if (window == nullptr) return;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(window, &p);
  p.x = x;
  ClientToScreen(window, &p);
  SetCursorPos(p.x, p.y);
}

void RedrawViewAfterSizing(MixerViewState& v, HWND hwnd, const RECT& area, UINT message, void (*refresh)(int)) {
  ValidateRect(hwnd, nullptr);
  EnterCriticalSection(&gDisplayLock);
  // Counted before the refresh is posted or run. The posted path returns with the count still
  // raised; the direct path lowers it after refresh.
  ++v.pendingRedraws;
  if (v.windowDc != nullptr) FillRect(v.windowDc, &area, gViewBrush);
  LeaveCriticalSection(&gDisplayLock);
  if (gUiWorkerThreadId != 0) {
    PostThreadMessage(gUiWorkerThreadId, message, 0, 1);
    return;
  }
  refresh(1);
  EnterCriticalSection(&gDisplayLock);
  if (v.pendingRedraws > 0) --v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
}

void DropViewBackBuffer(MixerViewState& v) {
  if (v.backBuffer == nullptr) return;
  DeleteDC(v.bufferDc);
  v.bufferDc = CreateCompatibleDC(v.windowDc);
  // A new memory DC starts with default settings, so font and background mode are set again as in
  // OpenViewDcs.
  if (gUiFont != nullptr) SelectObject(v.bufferDc, gUiFont);
  SetBkMode(v.bufferDc, TRANSPARENT);
  DeleteObject(v.backBuffer);
  v.backBuffer = nullptr;
  v.backBufferBits = nullptr;
}
