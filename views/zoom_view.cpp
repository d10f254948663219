// The Zoom mixer view: the current mixer as a row of tall Zoom modules that scroll vertically,
// on the Full view's frame. Its window and back buffer, layout and sizing in whole strips, the
// redraw passes, title and name strip, hot marker, scrolling, the section steps and jumps, the
// three-state lock and the channel menu. The window procedure is in zoom_view_input.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "views/view_channel_menu.h"
#include "views/views.h"

namespace {
MixerViewState& V() { return gZoomView; }

constexpr int kZoomVariant = 1, kZoomMonVariant = 4;

int32_t ModuleWidth() {
  const int slot = SkinModuleSlot(0, kZoomVariant);
  return SkinHandle(slot) ? SkinInfo(slot).bmWidth : 0;
}
int32_t ModuleHeight() {
  const int slot = SkinModuleSlot(0, kZoomVariant);
  return SkinHandle(slot) ? SkinInfo(slot).bmHeight : 0;
}
int32_t NameStripHeight() { return SkinHandle(SB_Z_CLIENT) ? SkinInfo(SB_Z_CLIENT).bmHeight : 0; }
int32_t ButtonWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }

int32_t MaxColumns() {
  const int32_t w = V().stripWidth;
  if (w <= 0) return 1;
  return std::clamp<int32_t>(gScreenWidth / w, 1, VIEW_MAX_STRIPS);
}

int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

int ChannelAt(int strip) {
  if (strip < 0 || strip >= CHANNEL_COUNT) return -1;
  return gStripOrder[Mixer()][strip];
}

void PublishPlace() {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  ViewStripState& s = gViewStrips[VN_ZOOM];
  s.firstStrip = v.paintedFirstStrip;
  s.visibleCount = v.visibleStrips;
  s.scrollY = v.scrollY;
  s.lock = v.locked;
  MeterViewPlace& m = gMeterViewPlaces[MV_ZOOM];
  m.stripWidth = v.stripWidth;
  m.leftMargin = 0;
  m.moduleTop = v.moduleTop;
  m.clientHeight = v.clientRect.bottom;
  LeaveCriticalSection(&gDisplayLock);
}

void ClampFirstStrip() {
  MixerViewState& v = V();
  if (v.firstStrip + v.visibleStrips > VIEW_MAX_STRIPS) v.firstStrip = VIEW_MAX_STRIPS - v.visibleStrips;
  if (v.firstStrip < 0) v.firstStrip = 0;
}

void ClampScroll() {
  MixerViewState& v = V();
  const int32_t visible = v.clientRect.bottom - v.moduleTop;
  if (v.scrollY + visible > v.moduleHeight) v.scrollY = v.moduleHeight - visible;
  if (v.scrollY < 0) v.scrollY = 0;
}

void CopyModule(int column, int kind) {
  MixerViewState& v = V();
  if (kind < 0 || kind > 2 || v.backBuffer == nullptr) return;
  const int slot = SkinModuleSlot(kind, Mixer() != 0 ? kZoomMonVariant : kZoomVariant);
  if (SkinHandle(slot) == nullptr) return;
  const BITMAP& module = SkinInfo(slot);
  CopyDibRect(&v.backBufferInfo, column * v.stripWidth, 0, std::min<int32_t>(module.bmWidth, v.stripWidth),
              std::min<int32_t>(module.bmHeight, v.moduleHeight), &module, 0, 0);
}

void PaceForEngine() {
  if (gEngineRunning) Sleep(1);
}

bool Visible(int strip) {
  const MixerViewState& v = V();
  return strip >= v.firstStrip && strip < v.firstStrip + v.visibleStrips;
}

void CopyBufferToClient() {
  MixerViewState& v = V();
  if (v.windowDc == nullptr || v.bufferDc == nullptr || !v.visible) return;
  GuardedBitBlt(v.windowDc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0,
                v.scrollY, SRCCOPY);
}

void DrawStripColumns(int redrawAll, bool fresh) {
  MixerViewState& v = V();
  const int m = Mixer();
  const int n = std::min(v.visibleStrips, v.maxColumns);
  for (int j = 0; j < n && v.firstStrip + j < CHANNEL_COUNT; ++j) {
    const int p = v.firstStrip + j;
    const int c = ChannelAt(p);
    if (c < 0) continue;
    const int k = gChannelKind[c];
    if (fresh || k != v.shownKind[m][j]) {
      CopyModule(j, k);
      gSkipBackground = 1;
      DrawZoomMixerStrip(p);
      gSkipBackground = 0;
    } else if (redrawAll) {
      DrawZoomMixerStrip(p);
    } else if (c != v.shownChannel[m][j]) {
      DrawZoomMixerStripChanges(p, v.shownChannel[m][j]);
    }
    v.shownChannel[m][j] = c;
    v.shownKind[m][j] = k;
    PaceForEngine();
  }
  for (int j = std::max(n, 0); j < v.maxColumns && j < CHANNEL_COUNT; ++j) v.shownChannel[m][j] = v.shownKind[m][j] = -1;
}

bool MakeBackBuffer() {
  MixerViewState& v = V();
  if (v.backBuffer != nullptr) return true;
  const int32_t columns = MaxColumns();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = columns * v.stripWidth;
  info.bmiHeader.biHeight = v.moduleHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(v.bufferDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return false;
  v.backBuffer = section;
  v.backBufferBits = bits;
  GetObject(section, sizeof v.backBufferInfo, &v.backBufferInfo);
  SelectObject(v.bufferDc, section);
  v.maxColumns = columns;
  for (auto& row : v.shownKind) std::fill(std::begin(row), std::end(row), -1);
  return true;
}
}  // namespace

// ============================================================================================
// Window life
// ============================================================================================
void CreateZoomMixerWindow() {
  if (gViewCallHook) gViewCallHook(VIEW_CREATE, VN_ZOOM, 0, 0);
  MixerViewState& v = V();
  v.stripWidth = ModuleWidth();
  v.moduleHeight = ModuleHeight();
  if (v.stripWidth <= 0 || v.moduleHeight <= 0 || gMainWindow == nullptr) return;
  v.moduleTop = gTitleBarHeight + NameStripHeight();
  const int32_t allowanceW = gThickFrameExtraWidth, allowanceH = gThickFrameExtraHeight;
  // Until the F-key layout record keeps view rectangles: twelve strips beside the Full view's
  // start, as tall as the screen allows.
  int32_t n = std::clamp<int32_t>(12, 1, VIEW_MAX_STRIPS);
  if (gScreenWidth > 0) n = std::clamp<int32_t>(std::min<int32_t>(n, (gScreenWidth - allowanceW) / v.stripWidth), 1, 150);
  const int32_t top = 110;
  int32_t h = v.moduleHeight + v.moduleTop + allowanceH;
  if (gScreenHeight > 0 && top + h > gScreenHeight) h = std::max<int32_t>(gScreenHeight - top, v.moduleTop + allowanceH + 350);
  v.minTrackWidth = v.stripWidth + allowanceW;
  v.minTrackHeight = v.moduleTop + allowanceH + 350;
  v.maxTrackHeight = v.moduleHeight + v.moduleTop + allowanceH;
  v.window = CreateWindowEx(0, "KUV_ZOOMMIXER", "Z Mixer", WS_POPUP | WS_THICKFRAME, 0, top, n * v.stripWidth + allowanceW,
                            h, gMainWindow, nullptr, gInstance, nullptr);
  if (v.window == nullptr) return;
  RegisterViewForTouch(v.window);
  v.windowDc = GetDC(v.window);
  v.bufferDc = CreateCompatibleDC(v.windowDc);
  v.bitmapDc = CreateCompatibleDC(v.windowDc);
  for (HDC dc : {v.windowDc, v.bufferDc}) {
    if (gUiFont != nullptr) SelectObject(dc, gUiFont);
    SetBkMode(dc, TRANSPARENT);
  }
  v.hotColumn = -1;
  for (auto& row : v.shownChannel) std::fill(std::begin(row), std::end(row), -1);
  for (auto& row : v.shownKind) std::fill(std::begin(row), std::end(row), -1);
  LayoutZoomMixer(nullptr);
  v.firstStrip = 0;
  v.paintedFirstStrip = 0;
  v.scrollY = 0;
  RebuildZoomMixerBuffer();
}

void DestroyZoomMixerWindow() {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  if (v.window != nullptr && v.windowDc != nullptr) ReleaseDC(v.window, v.windowDc);
  if (v.bufferDc != nullptr) DeleteDC(v.bufferDc);
  if (v.bitmapDc != nullptr) DeleteDC(v.bitmapDc);
  if (v.backBuffer != nullptr) DeleteObject(v.backBuffer);
  HWND window = v.window;
  v = MixerViewState{};
  LeaveCriticalSection(&gDisplayLock);
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void HideZoomMixerWindow() {
  MixerViewState& v = V();
  v.visible = 0;
  if (v.window != nullptr) {
    ClipCursorToRect(nullptr);
    if (GetCapture() == v.window) ReleaseCapture();
    gModuleDragArmed = 0;
    if (v.grabActive) EndZoomMixerGrabScroll();
    ShowWindow(v.window, SW_HIDE);
  }
  CheckMainMenuItem(40005, false);
}

void ShowZoomMixerWindow() {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  if (v.layoutChanged) RefreshZoomMixer(0, 0);
  v.visible = 1;
  ShowWindow(v.window, SW_SHOW);
  BringWindowToTop(v.window);
  CheckMainMenuItem(40005, true);
}

// ============================================================================================
// Layout, rebuild, refresh
// ============================================================================================
void LayoutZoomMixer(const RECT* proposed) {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  RECT client{};
  if (proposed != nullptr) {
    client = RECT{0, 0, (proposed->right - proposed->left) - gThickFrameExtraWidth,
                  (proposed->bottom - proposed->top) - gThickFrameExtraHeight};
  } else {
    GetClientRect(v.window, &client);
  }
  v.clientRect = client;
  v.moduleRect = client;
  v.moduleRect.top = v.moduleTop;
  v.titleRect = RECT{0, 0, client.right - ButtonWidth(), gTitleBarHeight};
  v.buttonRect = RECT{client.right - ButtonWidth(), 0, client.right, gTitleBarHeight};
  v.visibleStrips = v.stripWidth > 0 ? std::clamp<int32_t>(client.right / v.stripWidth, 0, VIEW_MAX_STRIPS) : 0;
  v.layoutChanged = 1;
  PublishPlace();
}

void RebuildZoomMixerBuffer() {
  MixerViewState& v = V();
  if (v.window == nullptr || v.stripWidth <= 0 || v.moduleHeight <= 0) return;
  v.layoutChanged = 0;
  if (!MakeBackBuffer()) return;
  ClampFirstStrip();
  ClampScroll();
  ++gDeferPresent;
  DrawStripColumns(0, true);
  if (gDeferPresent > 0) --gDeferPresent;
  DrawZoomMixerHotMarker(gHotStrip);
  v.paintedFirstStrip = v.firstStrip;
  PublishPlace();
}

void RefreshZoomMixer(int redrawAll, int invalidate) {
  if (gViewCallHook) gViewCallHook(VIEW_REFRESH, VN_ZOOM, redrawAll, invalidate);
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  v.layoutChanged = 0;
  ClampScroll();
  if (v.backBuffer == nullptr) {
    RebuildZoomMixerBuffer();
    if (invalidate && v.visible) {
      InvalidateRect(v.window, nullptr, FALSE);
      UpdateWindow(v.window);
    }
    return;
  }
  ClampFirstStrip();
  ++gDeferPresent;
  DrawStripColumns(redrawAll, false);
  if (gDeferPresent > 0) --gDeferPresent;
  EnterCriticalSection(&gDisplayLock);
  ++v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  if (invalidate) {
    InvalidateRect(v.window, nullptr, FALSE);
    UpdateWindow(v.window);
  }
  EnterCriticalSection(&gDisplayLock);
  v.paintedFirstStrip = v.firstStrip;
  if (v.pendingRedraws > 0) --v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  PublishPlace();
}

void RedrawZoomMixerChanges(int all) {
  if (gViewCallHook) gViewCallHook(VIEW_REDRAW_CHANGES, VN_ZOOM, all, 0);
  MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr) return;
  const int m = Mixer();
  for (int j = 0; j < v.visibleStrips; ++j) {
    const int p = v.firstStrip + j;
    const int c = ChannelAt(p);
    if (c < 0) continue;
    if (all) {
      DrawZoomMixerStrip(p);
    } else {
      for (int k = 0; k < PARAM_COUNT; ++k)
        if (gChannelParams[m][c][k] != gNotifiedParams[m][c][k]) DrawZoomMixerParam(p, k);
    }
    PaceForEngine();
  }
}

void RedrawZoomMixerLabels() {
  const MixerViewState& v = V();
  if (v.window == nullptr) return;
  for (int j = 0; j < v.visibleStrips; ++j) {
    const int p = v.firstStrip + j;
    for (int param : {static_cast<int>(CP_IN_LABEL), static_cast<int>(CP_AUXM_LABEL), static_cast<int>(CP_RTN_LABEL),
                      static_cast<int>(CP_OUT_LABEL)})
      DrawZoomMixerParam(p, param);
  }
}

// ============================================================================================
// Walks
// ============================================================================================
void LocateZoomMixerCursor() {
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  const int32_t column = v.stripWidth > 0 ? x / v.stripWidth : 0;
  gModuleX = v.stripWidth > 0 ? x % v.stripWidth : 0;
  gModuleY = y - v.moduleTop + v.scrollY;
  gEditStrip = std::clamp<int32_t>(v.firstStrip + column, 0, CHANNEL_COUNT - 1);
  gEditChannel = ChannelAt(gEditStrip);
  if (gEditChannel < 0) gEditChannel = 0;
  gEditKind = gChannelKind[gEditChannel];
  gEditMixer = Mixer();
  if (gActiveContact == -1) SelectHotChannel(gEditChannel, 0, VN_ZOOM);
}

namespace {
int Dispatch(const ControlRow* rows, int walk) {
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  if (y < v.moduleTop || x < 0 || x >= v.visibleStrips * v.stripWidth) return 0;
  LocateZoomMixerCursor();
  return WalkControlRows(rows, 320, walk, v.window, gEditMixer);
}
}  // namespace

int DispatchZoomMixerClick() { return Dispatch(ZoomClickRows, WALK_CLICK); }
int DispatchZoomMixerRightClick() { return Dispatch(ZoomRightClickRows, WALK_RIGHT); }

void DrawZoomMixerStrip(int strip) {
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayRows(ZoomDisplayRows, 270, V().window, strip, c, Mixer());
}

void DrawZoomMixerStripChanges(int strip, int previousChannel) {
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayRowsChanged(ZoomDisplayRows, 270, V().window, strip, c, Mixer(), previousChannel);
}

void DrawZoomMixerParam(int strip, int parameter) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_PARAM, VN_ZOOM, strip, parameter);
  const MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr || !Visible(strip)) return;
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayParam(ZoomDisplayRows, 270, v.window, strip, c, Mixer(), parameter);
}

// ============================================================================================
// Title, name strip, hot marker
// ============================================================================================
void FormatViewTitle(const char* prefix, int mixer, char* text, int size) {
  const int m = mixer >= 0 && mixer < MIXER_COUNT ? mixer : 0;
  if (m != 0 && gChannelLabels[m][FIRST_OUTPUT][0] != 0)
    std::snprintf(text, size, "%s  [ %.47s {%.24s} ]", prefix, MixerNames[m], gChannelLabels[m][FIRST_OUTPUT]);
  else
    std::snprintf(text, size, "%s  [ %.47s ]", prefix, MixerNames[m]);
}

void FormatLongChannelName(int channel, char* text, int size) {
  if (channel < 0 || channel >= CHANNEL_COUNT) std::snprintf(text, size, "%s", "");
  else if (channel < FIRST_RETURN) std::snprintf(text, size, "Input %02d", channel + 1);
  else if (channel < FIRST_OUTPUT) std::snprintf(text, size, "Rtn %02d", channel - FIRST_RETURN + 1);
  else std::snprintf(text, size, "Out %02d", channel - FIRST_OUTPUT + 1);
}

void DrawViewChannelName(HDC dc, int x, int width, int moduleTop, int channel, int mixer) {
  if (dc == nullptr || channel < 0 || channel >= CHANNEL_COUNT) return;
  RECT r{x, gTitleBarHeight + 2, x + width, moduleTop - 2};
  if (gChannelKind[channel] == CK_INPUT && gChannelParams[0][channel][CP_IN_DISABLE] != 0) DrawRedCross(dc, &r, 0, 0);
  char name[24];
  FormatLongChannelName(channel, name, sizeof name);
  DrawText(dc, name, -1, &r, DT_CENTER | DT_WORDBREAK);
  const char* label = mixer >= 0 && mixer < MIXER_COUNT ? gChannelLabels[mixer][channel] : "";
  if (label[0] == 0) return;
  if (gSmallFont != nullptr) SelectObject(dc, gSmallFont);
  RECT l{x + 2, gTitleBarHeight + 20, x + width - 2, moduleTop};
  DrawText(dc, label, -1, &l, DT_SINGLELINE | (LabelIsCentred(label) ? DT_CENTER : DT_LEFT));
  if (gUiFont != nullptr) SelectObject(dc, gUiFont);
}

int LabelIsCentred(const char* label) { return label != nullptr && std::strlen(label) < 18 ? 1 : 0; }

void DrawZoomMixerTitle(int repaintBar) {
  const MixerViewState& v = V();
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  if (repaintBar) PaintTitleBar(v.window, v.windowDc, 1, 0);
  char text[160];
  FormatViewTitle("Z Mixer", Mixer(), text, sizeof text);
  RECT r{TITLE_TEXT_LEFT, 0, v.titleRect.right, gTitleBarHeight};
  const COLORREF old = SetTextColor(v.windowDc, gActiveWindow == v.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(v.windowDc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
  SetTextColor(v.windowDc, old);
}

void DrawViewNameStripTile(const MixerViewState& v, HDC dc) {
  if (v.moduleTop == 0 || dc == nullptr || SkinHandle(SB_Z_CLIENT) == nullptr || v.bitmapDc == nullptr) return;
  const int32_t w = SkinInfo(SB_Z_CLIENT).bmWidth, h = SkinInfo(SB_Z_CLIENT).bmHeight;
  if (w <= 0) return;
  HGDIOBJ old = SelectObject(v.bitmapDc, SkinHandle(SB_Z_CLIENT));
  for (int32_t x = 0; x < v.clientRect.right; x += w) GuardedBitBlt(dc, x, gTitleBarHeight, w, h, v.bitmapDc, 0, 0, SRCCOPY);
  SelectObject(v.bitmapDc, old);
}

void DrawZoomMixerNameStripBack(HDC dc) { DrawViewNameStripTile(V(), dc); }

void DrawZoomMixerChannelNames() {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr) return;
  for (int j = 0; j < v.visibleStrips; ++j)
    DrawViewChannelName(v.windowDc, j * v.stripWidth, v.stripWidth, v.moduleTop, ChannelAt(v.firstStrip + j), Mixer());
}

void InvertZoomMixerStripHighlight(int strip) {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr || !v.visible || !Visible(strip) || v.moduleTop <= gTitleBarHeight + 2) return;
  const int x = (strip - v.firstStrip) * v.stripWidth;
  PatBlt(v.windowDc, x + 1, gTitleBarHeight + 1, v.stripWidth - 2, v.moduleTop - gTitleBarHeight - 3, DSTINVERT);
}

void DrawZoomMixerHotMarker(int strip) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_HOT_MARKER, VN_ZOOM, strip, 0);
  MixerViewState& v = V();
  if (!v.visible || v.window == nullptr || v.windowDc == nullptr || strip == -1) return;
  if (!Visible(strip)) {
    v.hotColumn = -1;
    return;
  }
  v.hotColumn = strip - v.firstStrip;
  const int32_t x = v.hotColumn * v.stripWidth;
  v.hotMarkerRect = RECT{x, v.moduleTop, x + v.stripWidth, v.clientRect.bottom};
  RECT a{x, v.moduleTop, x + 2, v.clientRect.bottom};
  RECT b{x + v.stripWidth - 2, v.moduleTop, x + v.stripWidth, v.clientRect.bottom};
  FillRect(v.windowDc, &a, gHotMarkerBrush);
  FillRect(v.windowDc, &b, gHotMarkerBrush);
}

void EraseZoomMixerHotMarker() {
  if (gViewCallHook) gViewCallHook(VIEW_ERASE_HOT_MARKER, VN_ZOOM, 0, 0);
  MixerViewState& v = V();
  if (!v.visible || v.hotColumn == -1 || v.windowDc == nullptr) return;
  const RECT& r = v.hotMarkerRect;
  GuardedBitBlt(v.windowDc, r.left, r.top, r.right - r.left, r.bottom - r.top, v.bufferDc, r.left,
                v.scrollY + r.top - v.moduleTop, SRCCOPY);
  v.hotColumn = -1;
}

// ============================================================================================
// Strips, kinds, lock
// ============================================================================================
void SetZoomMixerFirstStrip(int strip) {
  MixerViewState& v = V();
  if (v.window == nullptr) {
    ViewStripState& s = gViewStrips[VN_ZOOM];
    const int last = 150 - (s.visibleCount > 0 ? s.visibleCount : 1);
    s.firstStrip = std::clamp(strip, 0, last);
    if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, VN_ZOOM, s.firstStrip, 0);
    return;
  }
  // The console model may have set the kind's remembered offset into the mirror.
  v.scrollY = gViewStrips[VN_ZOOM].scrollY;
  if (strip < 0 || strip >= VIEW_MAX_STRIPS) return;
  if (strip != v.firstStrip) {
    v.firstStrip = strip;
    if (strip + v.visibleStrips > VIEW_MAX_STRIPS) v.firstStrip = VIEW_MAX_STRIPS - v.visibleStrips;
  }
  RefreshZoomMixer(0, 1);
  if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, VN_ZOOM, v.firstStrip, 0);
}

void SetZoomMixerScroll(int32_t scrollY) {
  MixerViewState& v = V();
  gViewStrips[VN_ZOOM].scrollY = scrollY;
  if (v.window == nullptr) return;
  v.scrollY = scrollY;
  ClampScroll();
  PublishPlace();
  CopyBufferToClient();
}

void ToggleZoomMixerLock() {
  MixerViewState& v = V();
  if (v.locked != ZOOM_LOCK_OFF) v.locked = ZOOM_LOCK_OFF;
  else v.locked = IsKeyDown(VK_SHIFT) ? ZOOM_LOCK_HOLD : ZOOM_LOCK_ON;
  PublishPlace();
  if (v.windowDc != nullptr) DrawZoomMixerTitle(1);
}

void StepZoomMixerHotStrip(int right, int page) {
  const MixerViewState& v = V();
  const int h = gHotStrip;
  const int32_t* order = gStripOrder[Mixer()];
  if (right && !page) {
    if (h > 148) return;
    SelectHotChannel(order[h + 1], 0, VN_ZOOM);
  } else if (right) {
    const int target = h + v.visibleStrips > 149 ? order[149] : order[std::min(v.firstStrip + v.visibleStrips, 149)];
    SelectHotChannel(target, 1, VN_ZOOM);
  } else if (!page) {
    if (h <= 0) return;
    SelectHotChannel(order[h - 1], 0, VN_ZOOM);
  } else {
    const int target = v.visibleStrips < v.firstStrip ? order[v.firstStrip - v.visibleStrips] : order[0];
    SelectHotChannel(target, 1, VN_ZOOM);
  }
}

void JumpZoomMixerNextKind() {
  const int c = ChannelAt(gHotStrip);
  const int kind = c >= 0 ? gChannelKind[c] : CK_INPUT;
  SelectHotChannel(kind == CK_INPUT ? FIRST_RETURN : kind == CK_RETURN ? FIRST_OUTPUT : 0, 1, VN_ZOOM);
}

void JumpZoomMixerPrevKind() {
  const int c = ChannelAt(gHotStrip);
  const int kind = c >= 0 ? gChannelKind[c] : CK_INPUT;
  SelectHotChannel(kind == CK_OUTPUT ? FIRST_RETURN : kind == CK_RETURN ? 0 : FIRST_OUTPUT, 1, VN_ZOOM);
}

// ============================================================================================
// Vertical scrolling and sections
// ============================================================================================
void ScrollZoomMixerDown(int pixels) {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  const int32_t limit = std::max<int32_t>(0, v.moduleHeight + v.moduleTop - v.clientRect.bottom);
  const int32_t next = std::min<int32_t>(v.scrollY + pixels, limit);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace();
  CopyBufferToClient();
}

void ScrollZoomMixerUp(int pixels) {
  MixerViewState& v = V();
  if (v.window == nullptr || pixels == 0) return;
  const int32_t next = std::max<int32_t>(v.scrollY - pixels, 0);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace();
  CopyBufferToClient();
}

namespace {
int HotKind() {
  const int c = ChannelAt(gHotStrip);
  return c >= 0 ? gChannelKind[c] : CK_INPUT;
}

void MoveZoomToLine(int32_t line) {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  v.scrollY = PlaceSectionLine(line, v.clientRect.bottom, v.moduleTop, v.moduleHeight, 1);
  PublishPlace();
  CopyBufferToClient();
}
}  // namespace

void StepZoomMixerSectionDown() {
  const MixerViewState& v = V();
  if (v.window == nullptr) return;
  const int32_t b = v.scrollY + v.clientRect.bottom - v.moduleTop;
  if (b >= v.moduleHeight) return;
  MoveZoomToLine(SectionStepDownLine(HotKind(), b));
  DrawZoomMixerHotMarker(gHotStrip);
}

void StepZoomMixerSectionUp() {
  const MixerViewState& v = V();
  if (v.window == nullptr) return;
  const int32_t b = v.scrollY + v.clientRect.bottom - v.moduleTop;
  if (b <= 0) return;
  MoveZoomToLine(SectionStepUpLine(HotKind(), b));
  DrawZoomMixerHotMarker(gHotStrip);
}

void JumpZoomMixerToSection(int, int y) {
  const int ch = ChannelAt(gHotStrip);
  if (ch < 0) return;
  const int kind = gChannelKind[ch];
  int32_t line = y;
  if (kind == CK_INPUT) {
    if (y == ZOOM_LINE_INPUT) ShowIoihChannelOfInput(ch);
  } else if (y == ZOOM_LINE_INPUT || y == ZOOM_LINE_EQ || y == ZOOM_LINE_DYNAMICS || y == ZOOM_LINE_FX) {
    return;
  } else if (y == ZOOM_LINE_AUX) {
    if (kind == CK_OUTPUT) return;
    line = ZOOM_LINE_AUX_MASTER;
  }
  MixerViewState& v = V();
  if (v.locked != ZOOM_LOCK_HOLD) MoveZoomToLine(line);
  DrawZoomMixerHotMarker(gHotStrip);
  if (gEpldView.visible) {
    SetEpldMixerScroll(PlaceSectionLine(line, gEpldView.clientRect.bottom, gEpldView.moduleTop, v.moduleHeight > 0 ? v.moduleHeight : gEpldView.moduleHeight, 1));
    SetEpldMixerChannel(ch);
  }
}

// ============================================================================================
// Edge scroll, grab scroll
// ============================================================================================
void ScrollZoomMixerStripRight(int moveCursor) {
  const MixerViewState& v = V();
  if (v.firstStrip + v.visibleStrips >= VIEW_MAX_STRIPS) return;
  StepZoomMixerHotStrip(1, 0);
  if (moveCursor) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(v.window, &p);
    p.x = v.clientRect.right - VIEW_EDGE_ZONE + 1;
    ClientToScreen(v.window, &p);
    SetCursorPos(p.x, p.y);
  }
  Sleep(VIEW_EDGE_PAUSE_MS);
}

void ScrollZoomMixerStripLeft(int moveCursor) {
  const MixerViewState& v = V();
  if (v.firstStrip == 0) return;
  StepZoomMixerHotStrip(0, 0);
  if (moveCursor) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(v.window, &p);
    p.x = v.clientRect.left + VIEW_EDGE_ZONE - 1;
    ClientToScreen(v.window, &p);
    SetCursorPos(p.x, p.y);
  }
  Sleep(VIEW_EDGE_PAUSE_MS);
}

void BeginZoomMixerGrabScroll() {
  MixerViewState& v = V();
  if (v.grabActive) return;
  BeginViewGrabScroll(v);
}

void TrackZoomMixerGrabScroll() {
  MixerViewState& v = V();
  if (!v.grabActive || v.window == nullptr) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(v.window, &p);
  const int32_t d = p.y - v.grabAnchorY;
  if (d > 0) ScrollZoomMixerDown(d);
  else if (d < 0) ScrollZoomMixerUp(-d);
}

void EndZoomMixerGrabScroll() {
  EndViewGrabScroll(V());
  DrawZoomMixerHotMarker(gHotStrip);
}

// The grab scroll's capture, cursor confinement below the module top and the mouse-track thread.
void BeginViewGrabScroll(MixerViewState& v) {
  if (v.window == nullptr) return;
  SetCapture(v.window);
  RECT w{};
  GetWindowRect(v.window, &w);
  RECT clip{w.left + gThickFrameX, w.top + v.moduleTop + gThickFrameY, w.right - gThickFrameX, w.bottom - gThickFrameY};
  ClipCursorToRect(&clip);
  gCurrentCursor = gProgramCursors[1];  // "VScrollCursor"
  if (gCurrentCursor != nullptr) SetCursor(gCurrentCursor);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(v.window, &p);
  v.grabAnchorY = p.y;
  v.grabActive = 1;
  gMouseTrackParkRequest = 0;
  if (gMouseTrackThread != nullptr) ResumeThread(gMouseTrackThread);
}

void EndViewGrabScroll(MixerViewState& v) {
  ClipCursorToRect(nullptr);
  if (v.window != nullptr && GetCapture() == v.window) ReleaseCapture();
  ShowArrowCursor();
  v.grabActive = 0;
  gMouseTrackParkRequest = 1;
}

// ============================================================================================
// Channel menu, the Full view from the Zoom view
// ============================================================================================
void ShowZoomMixerChannelMenu(int leftAligned) {
  const MixerViewState& v = V();
  const int m = Mixer();
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendChannelMenuItems(menu, m, gHotStrip, -1);
  const int rights = gNetworkMode != NET_MODE_OFF ? gOwnRights : UR_FOH;
  for (int mixer = 0; mixer < MIXER_COUNT; ++mixer) {
    char text[96];
    if (mixer != 0 && gChannelLabels[mixer][FIRST_OUTPUT][0] != 0)
      std::snprintf(text, sizeof text, "%.47s %.24s", MixerNames[mixer], gChannelLabels[mixer][FIRST_OUTPUT]);
    else
      std::snprintf(text, sizeof text, "%.47s", MixerNames[mixer]);
    UINT flags = MF_STRING | (mixer == 0 ? MF_MENUBARBREAK : 0u) | (mixer == gCurrentMixer ? MF_CHECKED : 0u);
    bool allowed = true;
    if (rights == UR_NO_ACCESS) allowed = false;
    else if (rights == UR_MON) allowed = mixer != 0;
    else if (rights >= 1 && rights <= 24) allowed = mixer == rights;
    if (!allowed) flags |= MF_GRAYED;
    AppendMenu(menu, flags, 10150 + mixer, text);
    if (mixer == 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  }
  const int command = TrackChannelMenu(menu, gChannelMenuHook, v.window, leftAligned);
  if (command >= CHANNEL_MENU_FIRST_ID && command < CHANNEL_MENU_FIRST_ID + CHANNEL_COUNT) {
    const int p = command - CHANNEL_MENU_FIRST_ID;
    if (p == v.firstStrip && p == gHotStrip) return;
    SelectHotChannel(gStripOrder[m][p], 1, VN_ZOOM);
  } else if (command >= 10150 && command < 10150 + MIXER_COUNT) {
    SelectMixer(command - 10150);
  }
}

void ShowFullMixerFromZoomMixer() {
  LocateZoomMixerCursor();
  MixerViewState& f = gFullView;
  if (f.window == nullptr) return;
  SetFullMixerFirstStrip(gEditStrip);
  RefreshFullMixer(0, 1);
  DrawFullMixerHotMarker(gEditStrip);
  if (!f.visible) {
    f.visible = 1;
    ShowWindow(f.window, SW_SHOW);
    CheckMainMenuItem(40004, true);
    DrawFullMixerHotMarker(gEditStrip);
  }
  ActivateWindow(f.window);
}
