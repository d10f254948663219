// The Full mixer view: its window and back buffer, layout and sizing in whole strips, the
// redraw passes, painting, the title strip and channel-name row, the hot marker and the way it
// follows the hot channel, and its window procedure (mouse, wheel, keys, grab and edge scroll,
// channel menu).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/view_channel_menu.h"
#include "views/view_frame.h"
#include "views/views.h"

// Draws mixer strips into an off-screen bitmap, one column per strip starting at firstStrip, and
// copies that bitmap to the window below the title and name rows. Moving sideways changes
// firstStrip and redraws the columns that differ, using shownChannel and shownKind as the record
// of what each column got last; moving vertically changes scrollY and copies again. Geometry has
// to be settled in order: skin sizes, then LayoutFullMixer, then a rebuild or refresh. Input takes
// the opposite path, from cursor position to strip, channel and module coordinates, and then
// through a table of control rows. PublishPlace passes the resulting position to readers outside
// the view under gDisplayLock.
int32_t gModuleDragArmed = 0;
int32_t gLastPressConsumed = 0;
int (*gChannelMenuHook)(HMENU menu) = nullptr;

namespace {
MixerViewState& V() { return gFullView; }

// With no input module bitmap the size is 0. CreateFullMixerWindow then makes no window, and
// ApplyFullMixerSkinGeometry keeps the strip and module sizes it had.
int32_t ModuleWidth() { return SkinHandle(SkinModuleSlot(0, 0)) ? SkinInfo(SkinModuleSlot(0, 0)).bmWidth : 0; }
int32_t ModuleHeight() { return SkinHandle(SkinModuleSlot(0, 0)) ? SkinInfo(SkinModuleSlot(0, 0)).bmHeight : 0; }
int32_t NameStripHeight() { return SkinHandle(SB_F_CLIENT) ? SkinInfo(SB_F_CLIENT).bmHeight : 0; }
int32_t ButtonWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }

// The back buffer is sized from the screen and not from the window, so resizing the window needs
// no new bitmap. A screen width of 1920 and strips of 100 give 19 columns.
int32_t MaxColumns() {
  const int32_t w = V().stripWidth;
  if (w <= 0) return 1;
  return std::clamp<int32_t>(gScreenWidth / w, 1, VIEW_MAX_STRIPS);
}

// An out-of-range mixer becomes 0, so callers can use the result as an array index without a check
// of their own.
int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

int ChannelAt(int strip) {
  if (strip < 0 || strip >= CHANNEL_COUNT) return -1;
  return gStripOrder[Mixer()][strip];
}

// The mirrors that the meter painter and the console model read, written only here.
void PublishPlace() {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  ViewStripState& s = gViewStrips[VN_FULL];
  // The published position is the painted one, which RefreshFullMixer updates after its repaint;
  // firstStrip may already be ahead of it. Code that changes a value copied here has to call
  // PublishPlace again.
  s.firstStrip = v.paintedFirstStrip;
  s.visibleCount = v.visibleStrips;
  s.scrollY = v.scrollY;
  s.lock = v.locked;
  MeterViewPlace& m = gMeterViewPlaces[MV_FULL];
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

void ClampScroll(int32_t clientHeight) {
  MixerViewState& v = V();
  // With moduleHeight 800, moduleTop 40 and a client height of 640, 600 rows are visible and
  // scrollY stops at 200. In a client taller than the module needs, the first test gives a
  // negative scroll, which the second brings back to 0, so their order matters.
  const int32_t visible = clientHeight - v.moduleTop;
  if (v.scrollY + visible > v.moduleHeight) v.scrollY = v.moduleHeight - visible;
  if (v.scrollY < 0) v.scrollY = 0;
}

void CopyModule(int column, int kind) {
  MixerViewState& v = V();
  if (kind < 0 || kind > 2) return;
  const int slot = SkinModuleSlot(kind, 0);
  if (SkinHandle(slot) == nullptr) return;
  const BITMAP& module = SkinInfo(slot);
  // A module wider than the strip is cut to its column.
  CopyDibRect(&v.backBufferInfo, column * v.stripWidth, 0, std::min<int32_t>(module.bmWidth, v.stripWidth),
              module.bmHeight, &module, 0, 0);
}

void PaceForEngine() {
  // Gives up the processor after each strip while the engine runs, at the price of a slower
  // redraw.
  if (gEngineRunning) Sleep(1);
}

void InvalidateWhole(bool updateNow) {
  if (V().window == nullptr) return;
  InvalidateRect(V().window, nullptr, FALSE);
  // UpdateWindow has the paint handled before it returns. RefreshFullMixer relies on this when it
  // advances paintedFirstStrip straight after the call.
  if (updateNow) UpdateWindow(V().window);
}

bool Visible(int strip) {
  const MixerViewState& v = V();
  return strip >= v.firstStrip && strip < v.firstStrip + v.visibleStrips;
}

void EndMouseDrag() {
  DragState& d = gDragState;
  ClipCursorToRect(nullptr);
  // Capture is released only if this window holds it, so a drag in another window keeps its own.
  if (GetCapture() == V().window) ReleaseCapture();
  gModuleDragArmed = 0;
  if (d.mode != 0) {
    d.mode = 0;
    ShowArrowCursor();
  }
  // A polled drag has its own ending, which also asks the mouse tracking thread to park.
  if (d.polledMode != 0) EndControlDrag();
}
}  // namespace

// BeginFaderDrag subtracts this from the bottom of the window rectangle to find the lowest screen
// row a knob may be grabbed at.
int32_t ViewFrameAllowance() { return gThickFrameExtraHeight; }

// ============================================================================================
// Window life
// ============================================================================================
void CreateFullMixerWindow() {
  if (gViewCallHook) gViewCallHook(VIEW_CREATE, VN_FULL, 0, 0);
  MixerViewState& v = V();
  // A second call does not build anything; it shows the existing window again.
  if (v.window != nullptr) {
    v.visible = 1;
    ShowWindow(v.window, SW_SHOW);
    return;
  }
  v.stripWidth = ModuleWidth();
  v.moduleHeight = ModuleHeight();
  if (v.stripWidth <= 0 || v.moduleHeight <= 0 || gMainWindow == nullptr) return;
  // Every module of the view must be as wide and tall as the input module it is laid out on.
  for (int kind = 1; kind < 3; ++kind) {
    const int slot = SkinModuleSlot(kind, 0);
    // Only a smaller module is refused. A wider one passes and is cut by CopyModule, while a
    // narrower one would leave part of its column uncovered.
    if (SkinHandle(slot) == nullptr || SkinInfo(slot).bmWidth < v.stripWidth ||
        SkinInfo(slot).bmHeight < v.moduleHeight) {
      char text[160];
      std::snprintf(text, sizeof text, "Skin Module Bitmaps Of The F Mixer Differ In Size!\n(%s)",
                    kind == 1 ? "Mixer_F_Module_Rtn" : "Mixer_F_Module_Output");
      ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICONWARNING, 0, -1, -1);
      return;
    }
  }
  v.moduleTop = gTitleBarHeight + NameStripHeight();
  const int32_t allowanceW = gThickFrameExtraWidth, allowanceH = gThickFrameExtraHeight;
  const RECT r = SnapFKeyStartRect(WK_FULL, v.stripWidth, VIEW_MAX_STRIPS, allowanceW);
  // The smallest height leaves 200 rows of module in sight and the largest shows the whole module.
  // With moduleTop 40, a frame of 10 and a module of 800, the range is 250 to 850.
  v.minTrackHeight = v.moduleTop + allowanceH + 200;
  v.minTrackWidth = v.stripWidth + allowanceW;
  v.maxTrackHeight = v.moduleHeight + v.moduleTop + allowanceH;
  v.window = CreateWindowEx(0, "KUV_FULLMIXER", "F Mixer", WS_POPUP | WS_THICKFRAME, r.left, r.top, r.right - r.left,
                            TrackedHeight(v, r), gMainWindow, nullptr, gInstance, nullptr);
  if (v.window == nullptr) return;
  RegisterViewForTouch(v.window);
  // This DC is held until DestroyFullMixerWindow, because titles, names and the hot marker are
  // drawn straight to the window from several functions. The font and transparent text mode set
  // below therefore stay in force.
  v.windowDc = GetDC(v.window);
  v.bufferDc = CreateCompatibleDC(v.windowDc);
  v.bitmapDc = CreateCompatibleDC(v.windowDc);
  for (HDC dc : {v.windowDc, v.bufferDc}) {
    if (gUiFont != nullptr) SelectObject(dc, gUiFont);
    SetBkMode(dc, TRANSPARENT);
  }
  v.hotColumn = -1;
  // -1 matches no channel and no kind, so the first pass over a column has to draw it in full.
  for (auto& row : v.shownChannel) std::fill(std::begin(row), std::end(row), -1);
  for (auto& row : v.shownKind) std::fill(std::begin(row), std::end(row), -1);
  // Layout comes first because the rebuild needs visibleStrips and clientRect.
  LayoutFullMixer(nullptr);
  v.firstStrip = 0;
  v.paintedFirstStrip = 0;
  RebuildFullMixerBuffer();
}

void DestroyFullMixerWindow() {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  if (v.window != nullptr && v.windowDc != nullptr) ReleaseDC(v.window, v.windowDc);
  if (v.bufferDc != nullptr) DeleteDC(v.bufferDc);
  // The buffer DC goes before the back buffer, since GDI does not delete a bitmap that is still
  // selected into a DC.
  if (v.bitmapDc != nullptr) DeleteDC(v.bitmapDc);
  if (v.backBuffer != nullptr) DeleteObject(v.backBuffer);
  HWND window = v.window;
  // The state is cleared before DestroyWindow, which sends messages synchronously, so code reached
  // from them finds a null window and returns. DestroyWindow itself runs outside gDisplayLock so
  // that those messages are not handled with the lock held.
  v = MixerViewState{};
  LeaveCriticalSection(&gDisplayLock);
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void HideFullMixerWindow() {
  MixerViewState& v = V();
  v.visible = 0;
  if (v.window != nullptr) {
    // The cursor clip and the capture must be given up while the window is being hidden, or the
    // pointer would stay confined to a view that is gone from the screen.
    EndMouseDrag();
    ShowWindow(v.window, SW_HIDE);
  }
  CheckMainMenuItem(40004, false);
}

void ShowFullMixerWindow() {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  // A pending full render goes through skin sizes, layout and a complete redraw, each step using
  // the results of the one before. A mere layout change needs only the columns that differ. Both
  // finish before the window is shown.
  if (v.fullRenderPending) {
    v.fullRenderPending = 0;
    ApplyFullMixerSkinGeometry();
    LayoutFullMixer(nullptr);
    RefreshFullMixer(1, 0);
  } else if (v.layoutChanged) {
    RefreshFullMixer(0, 0);
  }
  v.visible = 1;
  ShowWindow(v.window, SW_SHOW);
  BringWindowToTop(v.window);
  ActivateWindow(v.window);
  CheckMainMenuItem(40004, true);
}

// ============================================================================================
// Layout, rebuild, refresh
// ============================================================================================
// The geometry the skin and the title-bar size give; a new strip or module size drops the back
// buffer, which the next rebuild makes again at the new size.
void ApplyFullMixerSkinGeometry() {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  const int32_t width = ModuleWidth(), height = ModuleHeight();
  // A size of 0 means the bitmap is missing, and the old strip size and buffer are then kept.
  // After a real change visibleStrips still belongs to the old width, so the caller must run
  // LayoutFullMixer next.
  if (width > 0 && height > 0 && (width != v.stripWidth || height != v.moduleHeight)) {
    EnterCriticalSection(&gDisplayLock);
    DropViewBackBuffer(v);
    v.stripWidth = width;
    v.moduleHeight = height;
    LeaveCriticalSection(&gDisplayLock);
  }
  // Every column takes its module bitmap again.
  for (auto& row : v.shownKind) std::fill(std::begin(row), std::end(row), -1);
  v.moduleTop = gTitleBarHeight + NameStripHeight();
  v.minTrackHeight = v.moduleTop + gThickFrameExtraHeight + 200;
  v.minTrackWidth = v.stripWidth + gThickFrameExtraWidth;
  v.maxTrackHeight = v.moduleHeight + v.moduleTop + gThickFrameExtraHeight;
}

// Takes either a proposed outer window rectangle, from which the frame is subtracted, or null for
// the present client area. A proposed width of 816 with a frame of 16 leaves 800, which holds 8
// strips of 100.
void LayoutFullMixer(const RECT* proposed) {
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
  // The division rounds down, so a partly visible strip at the right edge is not counted, drawn or
  // clickable.
  v.visibleStrips = v.stripWidth > 0 ? std::clamp<int32_t>(client.right / v.stripWidth, 0, VIEW_MAX_STRIPS) : 0;
  v.layoutChanged = 1;
  PublishPlace();
}

// Fills the columns from scratch and creates the bitmap if there is none. A new bitmap gets all
// its columns drawn, including those beyond the window edge; an existing one gets only the visible
// ones.
void RebuildFullMixerBuffer() {
  MixerViewState& v = V();
  if (v.window == nullptr || v.stripWidth <= 0 || v.moduleHeight <= 0) return;
  const int32_t maxColumns = MaxColumns();
  int32_t n = v.visibleStrips;
  v.layoutChanged = 0;
  if (v.backBuffer == nullptr) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = maxColumns * v.stripWidth;
    info.bmiHeader.biHeight = v.moduleHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(v.bufferDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // backBuffer stays null here, so the next refresh comes back to this function and tries again.
    if (section == nullptr) return;
    v.backBuffer = section;
    v.backBufferBits = bits;
    GetObject(section, sizeof v.backBufferInfo, &v.backBufferInfo);
    // The bitmap stays selected into bufferDc for its whole life; every copy to the window reads
    // from that DC.
    SelectObject(v.bufferDc, section);
    v.maxColumns = maxColumns;
    n = maxColumns;
  }
  n = std::min(n, v.maxColumns);
  ClampFirstStrip();
  ClampScroll(v.clientRect.bottom);
  const int m = Mixer();
  // CopyModule lays down the whole background of a strip, so the drawing walk is told to leave it
  // out. The flag must be cleared again, as later redraws of single parameters use the same walk.
  gSkipBackground = 1;
  // This is a count and not a flag, so redraws may nest; each increment needs its decrement.
  ++gDeferPresent;
  for (int j = 0; j < n && v.firstStrip + j < CHANNEL_COUNT; ++j) {
    const int p = v.firstStrip + j;
    const int c = ChannelAt(p);
    if (c < 0) continue;
    const int k = gChannelKind[c];
    CopyModule(j, k);
    DrawFullMixerStrip(p);
    v.shownChannel[m][j] = c;
    v.shownKind[m][j] = k;
    PaceForEngine();
  }
  gSkipBackground = 0;
  if (gDeferPresent > 0) --gDeferPresent;
  DrawFullMixerHotMarker(gHotStrip);
  // Columns not drawn in this pass lose their record, so they are drawn in full when they come
  // into view.
  for (int j = std::max<int32_t>(n, 0); j < v.maxColumns && j < CHANNEL_COUNT; ++j) v.shownChannel[m][j] = v.shownKind[m][j] = -1;
  v.paintedFirstStrip = v.firstStrip;
  PublishPlace();
}

void RefreshFullMixer(int redrawAll, int invalidate) {
  if (gViewCallHook) gViewCallHook(VIEW_REFRESH, VN_FULL, redrawAll, invalidate);
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  v.layoutChanged = 0;
  if (v.backBuffer == nullptr) {
    RebuildFullMixerBuffer();
    return;
  }
  // Clamped before the loop, because each column is mapped to a strip from firstStrip.
  ClampFirstStrip();
  ++gDeferPresent;
  const int m = Mixer();
  const int n = std::min(v.visibleStrips, v.maxColumns);
  for (int j = 0; j < n && v.firstStrip + j < CHANNEL_COUNT; ++j) {
    const int p = v.firstStrip + j;
    const int c = ChannelAt(p);
    if (c < 0) continue;
    const int k = gChannelKind[c];
    // Picks the cheapest sufficient redraw: a new kind needs another module bitmap, redrawAll
    // repeats the whole strip, and a new channel of the same kind needs only its differences. If
    // column 0 held input 3 and now shows input 4, the last case runs with 3 as the previous
    // channel, so the record may be updated only after the drawing.
    if (k != v.shownKind[m][j]) {
      CopyModule(j, k);
      gSkipBackground = 1;
      DrawFullMixerStrip(p);
      gSkipBackground = 0;
    } else if (redrawAll) {
      DrawFullMixerStrip(p);
    } else if (c != v.shownChannel[m][j]) {
      DrawFullMixerStripChanges(p, v.shownChannel[m][j]);
    }
    v.shownChannel[m][j] = c;
    v.shownKind[m][j] = k;
    PaceForEngine();
  }
  if (gDeferPresent > 0) --gDeferPresent;
  // Only the channel is forgotten. The kind still describes the module bitmap lying in the column,
  // so a strip of the same kind later goes through the changes walk with -1 as its previous
  // channel.
  for (int j = std::max(n, 0); j < v.maxColumns && j < CHANNEL_COUNT; ++j) v.shownChannel[m][j] = -1;
  EnterCriticalSection(&gDisplayLock);
  // The count is raised before the repaint and lowered together with the update of
  // paintedFirstStrip, so a reader holding gDisplayLock can tell that the buffer and the painted
  // position may disagree.
  ++v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  if (invalidate) InvalidateWhole(true);
  EnterCriticalSection(&gDisplayLock);
  v.paintedFirstStrip = v.firstStrip;
  if (v.pendingRedraws > 0) --v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  PublishPlace();
}

void RedrawFullMixerChanges(int all) {
  if (gViewCallHook) gViewCallHook(VIEW_REDRAW_CHANGES, VN_FULL, all, 0);
  MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr) return;
  const int m = Mixer();
  for (int j = 0; j < v.visibleStrips; ++j) {
    const int p = v.firstStrip + j;
    const int c = ChannelAt(p);
    if (c < 0) continue;
    if (all) {
      DrawFullMixerStrip(p);
    } else {
      // Compares the current values with the last notified ones and draws those that differ.
      // gNotifiedParams is not updated here, so a second call before it changes draws the same
      // parameters again.
      for (int k = 0; k < PARAM_COUNT; ++k)
        if (gChannelParams[m][c][k] != gNotifiedParams[m][c][k]) DrawFullMixerParam(p, k);
    }
    PaceForEngine();
  }
}

void RedrawFullMixerLabels() {
  const MixerViewState& v = V();
  for (int j = 0; j < v.visibleStrips; ++j) {
    const int p = v.firstStrip + j;
    // Each strip is asked for all four labels without a look at its kind.
    for (int param : {static_cast<int>(CP_IN_LABEL), static_cast<int>(CP_AUXM_LABEL), static_cast<int>(CP_RTN_LABEL),
                      static_cast<int>(CP_OUT_LABEL)})
      DrawFullMixerParam(p, param);
  }
}

// ============================================================================================
// Walks of the Full view
// ============================================================================================
void LocateFullMixerCursor() {
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  // With strips of 100, firstStrip 10, x 345, y 200, moduleTop 40 and scrollY 50, the column is 3,
  // gModuleX 45, gEditStrip 13 and gModuleY 210.
  const int32_t column = v.stripWidth > 0 ? x / v.stripWidth : 0;
  gModuleX = v.stripWidth > 0 ? x % v.stripWidth : 0;
  gModuleY = y - v.moduleTop + v.scrollY;
  gEditStrip = std::clamp<int32_t>(v.firstStrip + column, 0, CHANNEL_COUNT - 1);
  gEditChannel = ChannelAt(gEditStrip);
  // Channel 0 stands in for a strip without a channel, because gEditChannel is used as an index on
  // the next line.
  if (gEditChannel < 0) gEditChannel = 0;
  gEditKind = gChannelKind[gEditChannel];
  gEditMixer = Mixer();
  // A touch contact does not change the hot channel here; only the mouse, marked by -1, does.
  if (gActiveContact == -1) SelectHotChannel(gEditChannel, 0, VN_FULL);
}

namespace {
int Dispatch(const ControlRow* rows, int walk) {
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  // Presses on the title and name rows, or to the right of the last whole strip, return 0 before
  // any of the gEdit globals change. The walk depends on those globals, so LocateFullMixerCursor
  // has to run before it.
  if (y < v.moduleTop || x < 0 || x >= v.visibleStrips * v.stripWidth) return 0;
  LocateFullMixerCursor();
  return WalkControlRows(rows, 50, walk, v.window, gEditMixer);
}
}  // namespace

int DispatchFullMixerClick() { return Dispatch(FullClickRows, WALK_CLICK); }
int DispatchFullMixerDoubleClick() { return Dispatch(FullDoubleClickRows, WALK_DOUBLE); }
int DispatchFullMixerRightClick() { return Dispatch(FullRightClickRows, WALK_RIGHT); }

void DrawFullMixerStrip(int strip) {
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayRows(FullDisplayRows, 50, V().window, strip, c, Mixer());
}

void DrawFullMixerStripChanges(int strip, int previousChannel) {
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayRowsChanged(FullDisplayRows, 50, V().window, strip, c, Mixer(), previousChannel);
}

void DrawFullMixerParam(int strip, int parameter) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_PARAM, VN_FULL, strip, parameter);
  const MixerViewState& v = V();
  // A strip outside the window has no column to draw into and is skipped; RefreshFullMixer draws
  // it when it scrolls into view.
  if (v.window == nullptr || v.backBuffer == nullptr || !Visible(strip)) return;
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayParam(FullDisplayRows, 50, v.window, strip, c, Mixer(), parameter);
}

// ============================================================================================
// Title, name strip, hot marker, scrolling
// ============================================================================================
void FormatFullMixerTitle(char* text, int size) {
  // The label of the first output is added for mixers other than 0 when it is not empty. The
  // precisions limit the long form to 11 + 47 + 2 + 24 + 3 = 87 characters, which fits the 160
  // bytes DrawFullMixerTitle provides.
  const int m = Mixer();
  if (m != 0 && gChannelLabels[m][FIRST_OUTPUT][0] != 0)
    std::snprintf(text, size, "F Mixer  [ %.47s {%.24s} ]", MixerNames[m], gChannelLabels[m][FIRST_OUTPUT]);
  else
    std::snprintf(text, size, "F Mixer  [ %.47s ]", MixerNames[m]);
}

void DrawFullMixerTitle(int repaintBar) {
  const MixerViewState& v = V();
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  if (repaintBar) PaintTitleBar(v.window, v.windowDc, 1, 0);
  char text[160];
  FormatFullMixerTitle(text, sizeof text);
  RECT r{TITLE_TEXT_LEFT, 0, v.titleRect.right - 8, gTitleBarHeight};
  const COLORREF old = SetTextColor(v.windowDc, gActiveWindow == v.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(v.windowDc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  // The window DC is kept between calls, so without this the channel names would take on the
  // caption colour.
  SetTextColor(v.windowDc, old);
}

void DrawFullMixerNameStripBack(HDC dc) {
  const MixerViewState& v = V();
  if (v.moduleTop == 0 || dc == nullptr || SkinHandle(SB_F_CLIENT) == nullptr) return;
  const int32_t w = SkinInfo(SB_F_CLIENT).bmWidth, h = SkinInfo(SB_F_CLIENT).bmHeight;
  // A width of 0 would keep the loop below from advancing. With a width of 256 and a client of
  // 800, tiles start at 0, 256, 512 and 768, and the window edge cuts the last.
  if (w <= 0) return;
  HGDIOBJ old = SelectObject(v.bitmapDc, SkinHandle(SB_F_CLIENT));
  for (int32_t x = 0; x < v.clientRect.right; x += w) GuardedBitBlt(dc, x, gTitleBarHeight, w, h, v.bitmapDc, 0, 0, SRCCOPY);
  SelectObject(v.bitmapDc, old);
}

void DrawFullMixerChannelNames() {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr) return;
  for (int j = 0; j < v.visibleStrips; ++j) {
    const int c = ChannelAt(v.firstStrip + j);
    if (c < 0) continue;
    RECT r{j * v.stripWidth, gTitleBarHeight, j * v.stripWidth + v.stripWidth, v.moduleTop - 2};
    // The disable state is read from mixer 0 whichever mixer is shown.
    if (gChannelKind[c] == CK_INPUT && gChannelParams[0][c][CP_IN_DISABLE] != 0) DrawRedCross(v.windowDc, &r, 0, 0);
    char name[16];
    // The number comes from the channel and not from the strip position, so a moved strip keeps
    // its name: channel 4 is I-05 wherever it stands, and the first return is R-01.
    if (c < FIRST_RETURN) std::snprintf(name, sizeof name, "I-%02d", c + 1);
    else if (c < FIRST_OUTPUT) std::snprintf(name, sizeof name, "R-%02d", c - FIRST_RETURN + 1);
    else std::snprintf(name, sizeof name, "O-%02d", c - FIRST_OUTPUT + 1);
    DrawText(v.windowDc, name, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

// The selection mark of a strip: its cell of the channel-name row inverted.
void InvertFullMixerStripHighlight(int strip) {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr || !v.visible || !Visible(strip) || v.moduleTop <= gTitleBarHeight + 2) return;
  const int x = (strip - v.firstStrip) * v.stripWidth;
  // Inverting twice restores the pixels, so the same call sets and removes the mark, and a repaint
  // in between changes which of the two it does. With a title of 24 and moduleTop 44 it covers 17
  // rows from 25; the guard above keeps the height from going negative.
  PatBlt(v.windowDc, x + 1, gTitleBarHeight + 1, v.stripWidth - 2, v.moduleTop - gTitleBarHeight - 3, DSTINVERT);
}

void SetFullMixerLabelPosition(int position) {
  if (position < 0 || position > 2 || position == gFullMixerLabelPosition) return;
  // The old menu item has to be unchecked before gFullMixerLabelPosition changes, since its id is
  // computed from it.
  CheckMainMenuItem(40181 + gFullMixerLabelPosition, false);
  gFullMixerLabelPosition = position;
  CheckMainMenuItem(40181 + position, true);
  RefreshFullMixer(1, 1);
}

void DrawFullMixerHotMarker(int strip) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_HOT_MARKER, VN_FULL, strip, 0);
  MixerViewState& v = V();
  if (!v.visible || v.window == nullptr || strip == -1) return;
  if (!Visible(strip)) {
    // A hot strip out of view leaves no marker to erase. A strip of -1 returns earlier and leaves
    // hotColumn as it was.
    v.hotColumn = -1;
    return;
  }
  v.hotColumn = strip - v.firstStrip;
  const int32_t x = v.hotColumn * v.stripWidth;
  v.hotMarkerRect = RECT{x, v.moduleTop, x + v.stripWidth, v.clientRect.bottom};
  RECT a{x, v.moduleTop, x + 2, v.clientRect.bottom};
  RECT b{x + v.stripWidth - 2, v.moduleTop, x + v.stripWidth, v.clientRect.bottom};
  // The two bars, each 2 pixels wide, go to the window and not to the back buffer. That is what
  // lets EraseFullMixerHotMarker restore the column from the buffer.
  FillRect(v.windowDc, &a, gHotMarkerBrush);
  FillRect(v.windowDc, &b, gHotMarkerBrush);
}

void EraseFullMixerHotMarker() {
  if (gViewCallHook) gViewCallHook(VIEW_ERASE_HOT_MARKER, VN_FULL, 0, 0);
  MixerViewState& v = V();
  if (!v.visible || v.hotColumn == -1 || v.windowDc == nullptr) return;
  const RECT& r = v.hotMarkerRect;
  // Window row moduleTop corresponds to buffer row scrollY, hence the different source row. The
  // stored rectangle is used, so the old place is restored even if firstStrip has changed since.
  GuardedBitBlt(v.windowDc, r.left, r.top, r.right - r.left, r.bottom - r.top, v.bufferDc, r.left, v.scrollY, SRCCOPY);
  v.hotColumn = -1;
}

void SetFullMixerFirstStrip(int strip) {
  MixerViewState& v = V();
  if (v.window == nullptr) {
    // No window: only the position the console model keeps for it.
    ViewStripState& s = gViewStrips[VN_FULL];
    // With 8 visible strips the last allowed position is 142, and anything beyond is pulled back
    // to it. With a window present, an out-of-range strip is ignored instead.
    const int last = 150 - (s.visibleCount > 0 ? s.visibleCount : 1);
    s.firstStrip = std::clamp(strip, 0, last);
    if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, VN_FULL, s.firstStrip, 0);
    return;
  }
  if (strip == v.firstStrip || strip < 0 || strip >= VIEW_MAX_STRIPS) return;
  v.firstStrip = strip;
  // Near the end the position is pulled back so that the last strip meets the right edge; the hook
  // below receives this corrected value.
  if (strip + v.visibleStrips > VIEW_MAX_STRIPS) v.firstStrip = VIEW_MAX_STRIPS - v.visibleStrips;
  RefreshFullMixer(0, 1);
  if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, VN_FULL, v.firstStrip, 0);
}

void ToggleFullMixerLock() {
  MixerViewState& v = V();
  v.locked = !v.locked;
  PublishPlace();
  if (v.windowDc != nullptr) DrawFullMixerTitle(1);
}

void StepFullMixerHotStrip(int right, int page) {
  const MixerViewState& v = V();
  const int h = gHotStrip;
  const int32_t* order = gStripOrder[Mixer()];
  if (right && !page) {
    if (h > 148) return;
    SelectHotChannel(order[h + 1], 0, VN_FULL);
  } else if (right) {
    // Paging selects the first strip past the right edge: with firstStrip 10, 8 visible and hot
    // strip 12, that is position 18. Once the hot strip is less than a page from the end, the
    // target is position 149.
    const int target = h + v.visibleStrips > 149 ? order[149] : order[std::min(v.firstStrip + v.visibleStrips, 149)];
    SelectHotChannel(target, 1, VN_FULL);
  } else if (!page) {
    if (h <= 0) return;
    SelectHotChannel(order[h - 1], 0, VN_FULL);
  } else {
    // Paging back goes a full view to the left: from firstStrip 10 with 8 visible to position 2,
    // and from 8 or less to position 0.
    const int target = v.visibleStrips < v.firstStrip ? order[v.firstStrip - v.visibleStrips] : order[0];
    SelectHotChannel(target, 1, VN_FULL);
  }
}

void JumpFullMixerNextKind() {
  const int c = ChannelAt(gHotStrip);
  const int kind = c >= 0 ? gChannelKind[c] : CK_INPUT;
  // Cycles input, return, output and back to channel 0. The targets are channel numbers and not
  // strip positions, so the jump works in any strip order.
  SelectHotChannel(kind == CK_INPUT ? FIRST_RETURN : kind == CK_RETURN ? FIRST_OUTPUT : 0, 1, VN_FULL);
}

void JumpFullMixerPrevKind() {
  const int c = ChannelAt(gHotStrip);
  const int kind = c >= 0 ? gChannelKind[c] : CK_INPUT;
  SelectHotChannel(kind == CK_OUTPUT ? FIRST_RETURN : kind == CK_RETURN ? 0 : FIRST_OUTPUT, 1, VN_FULL);
}

namespace {
void CopyBufferToClient() {
  MixerViewState& v = V();
  if (v.windowDc == nullptr) return;
  // The copy also paints over the hot marker, which exists only on the window.
  GuardedBitBlt(v.windowDc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0,
                v.scrollY, SRCCOPY);
}
}  // namespace

void ScrollFullMixerDown(int pixels) {
  MixerViewState& v = V();
  // With a module of 800, moduleTop 40 and a client of 640 the limit is 200, so a scroll of 50
  // from 180 stops at 200. The buffer holds the full module height, so nothing needs redrawing,
  // only copying.
  const int32_t limit = std::max<int32_t>(0, v.moduleHeight + v.moduleTop - v.clientRect.bottom);
  const int32_t next = std::min<int32_t>(v.scrollY + pixels, limit);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace();
  CopyBufferToClient();
}

void ScrollFullMixerUp(int pixels) {
  MixerViewState& v = V();
  if (pixels == 0) return;
  const int32_t next = std::max<int32_t>(v.scrollY - pixels, 0);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace();
  CopyBufferToClient();
}

void ScrollFullMixerStripRight(int moveCursor) {
  const MixerViewState& v = V();
  if (v.firstStrip + v.visibleStrips >= VIEW_MAX_STRIPS) return;
  StepFullMixerHotStrip(1, 0);
  // Places the cursor VIEW_EDGE_ZONE - 1 pixels in from the right edge; ScrollFullMixerStripLeft
  // mirrors this. The pause that follows sets the pace of repeated steps and blocks the calling
  // thread.
  if (moveCursor) PutCursorAtClientX(v.window, v.clientRect.right - VIEW_EDGE_ZONE + 1);
  Sleep(VIEW_EDGE_PAUSE_MS);
}

void ScrollFullMixerStripLeft(int moveCursor) {
  const MixerViewState& v = V();
  if (v.firstStrip == 0) return;
  StepFullMixerHotStrip(0, 0);
  if (moveCursor) PutCursorAtClientX(v.window, v.clientRect.left + VIEW_EDGE_ZONE - 1);
  Sleep(VIEW_EDGE_PAUSE_MS);
}

void BeginFullMixerGrabScroll() {
  MixerViewState& v = V();
  SetCapture(v.window);
  RECT w{};
  GetWindowRect(v.window, &w);
  // The pointer is confined to the module area, inside the frame and below the name row.
  RECT clip{w.left + gThickFrameX, w.top + v.moduleTop + gThickFrameY, w.right - gThickFrameX, w.bottom - gThickFrameY};
  ClipCursorToRect(&clip);
  gCurrentCursor = gProgramCursors[1];  // "VScrollCursor"
  if (gCurrentCursor != nullptr) SetCursor(gCurrentCursor);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(v.window, &p);
  // The anchor, the active flag and the cleared park request must all be in place before the
  // thread is resumed, since it may run at once.
  v.grabAnchorY = p.y;
  v.grabActive = 1;
  gMouseTrackParkRequest = 0;
  if (gMouseTrackThread != nullptr) ResumeThread(gMouseTrackThread);
}

void TrackFullMixerGrabScroll() {
  MixerViewState& v = V();
  if (!v.grabActive || v.window == nullptr) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(v.window, &p);
  // The distance is measured from a fixed anchor, so it acts as a speed: a pointer held 30 pixels
  // below the anchor scrolls 30 pixels on each call until the limit is reached.
  const int32_t d = p.y - v.grabAnchorY;
  if (d > 0) ScrollFullMixerDown(d);
  else if (d < 0) ScrollFullMixerUp(-d);
}

void EndFullMixerGrabScroll() {
  MixerViewState& v = V();
  ClipCursorToRect(nullptr);
  if (GetCapture() == v.window) ReleaseCapture();
  ShowArrowCursor();
  // From here TrackFullMixerGrabScroll returns at once, even if it is called again before the
  // thread parks.
  v.grabActive = 0;
  gMouseTrackParkRequest = 1;
  // Scrolling copied the buffer over the marker, so it is drawn again.
  DrawFullMixerHotMarker(gHotStrip);
}

void TrackFullMixerGrabFlick() {}

// ============================================================================================
// Channel menu
// ============================================================================================
void ShowFullMixerChannelMenu(int leftAligned) {
  const MixerViewState& v = V();
  const int m = Mixer();
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendChannelMenuItems(menu, m, gHotStrip, -1);
  // Without a network the rights are those of UR_FOH, and the tests below decide which mixers can
  // be chosen. Rights from 1 to 24 leave just the mixer of that number enabled, so 3 enables mixer
  // 3; UR_MON enables every mixer except 0. The others are greyed but still listed.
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
    // The command carries a strip position, which is mapped through the order of mixer m, the one
    // the menu was built for.
    const int p = command - CHANNEL_MENU_FIRST_ID;
    if (p == v.firstStrip && p == gHotStrip) return;
    SelectHotChannel(gStripOrder[m][p], 1, VN_FULL);
  } else if (command >= 10150 && command < 10150 + MIXER_COUNT) {
    SelectMixer(command - 10150);
  }
}

// Computed straight from the skin, so the sizes are available even when the view has no window.
ViewSkinSizes FullMixerSkinSizes() { return {ModuleWidth(), gTitleBarHeight + NameStripHeight(), ModuleHeight()}; }
