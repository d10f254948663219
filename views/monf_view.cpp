// The Monitor F view: one channel slot across the mixers, column by column FOH, MON 1, MON 2 ...
// on the Full view's frame, with at most 24 columns of the 25 mixers. Its hot strip is a mixer
// (gMonFHotMixer) and the channel it shows (gMonFChannel) follows the hot channel.
//
// Sections: window life | layout, rebuild, refresh | walks | title and name strips |
// hot mixer, scrolling, channel | channel menu | window procedure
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
#include "views/view_mouse_input.h"
#include "views/views.h"

// Columns are drawn into a back buffer by walking display rows, and painting copies the part of it
// at scrollY to the window below the title and name strips. Mouse, touch, wheel and key input ends
// in a few state changes: the hot mixer, the leftmost column, the shown channel or the vertical
// scroll. A new leftmost column or channel redraws the buffer through RefreshMonFMixer. The
// geometry lives in gMonFView, and PublishPlace copies it under gDisplayLock into the mirrors.
// LayoutMonFMixer has to run before a rebuild or refresh, because it sets the client rectangle and
// the column count they rely on.
int32_t gMonFHotMixer = -1;
int (*gMonFChannelMenuHook)(HMENU menu) = nullptr;

namespace {
MixerViewState& V() { return gMonFView; }

// One module bitmap, kind 0, sets the column size for all channel kinds. The result is 0 while
// that bitmap is not loaded, and CreateMonFMixerWindow then makes no window.
int32_t ModuleWidth() { return SkinHandle(SkinModuleSlot(0, 0)) ? SkinInfo(SkinModuleSlot(0, 0)).bmWidth : 0; }
int32_t ModuleHeight() { return SkinHandle(SkinModuleSlot(0, 0)) ? SkinInfo(SkinModuleSlot(0, 0)).bmHeight : 0; }
int32_t HeaderHeight() { return SkinHandle(SB_Z_CLIENT) ? SkinInfo(SB_Z_CLIENT).bmHeight : 0; }
int32_t NameStripHeight() { return SkinHandle(SB_F_CLIENT) ? SkinInfo(SB_F_CLIENT).bmHeight : 0; }
int32_t ButtonWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }

// Number of columns the back buffer is made for: whole strips that fit the screen, held between 1
// and MONF_MAX_COLUMNS. With strips 96 wide, a 1920 screen gives 20, and a 2560 screen gives 26,
// cut to 24.
int32_t MaxColumns() {
  const int32_t w = V().stripWidth;
  if (w <= 0) return 1;
  return std::clamp<int32_t>(gScreenWidth / w, 1, MONF_MAX_COLUMNS);
}

// Brings an out-of-range gMonFChannel back to 0, so the result can index the channel arrays
// directly.
int Channel() { return gMonFChannel >= 0 && gMonFChannel < CHANNEL_COUNT ? gMonFChannel : 0; }

// The mirrors the meter painter and the console model read.
void PublishPlace() {
  // Publishes paintedFirstStrip rather than firstStrip: between a scroll and the end of its redraw
  // the buffer still holds the old columns, and readers need the place of what is really drawn.
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  ViewStripState& s = gViewStrips[VN_MONF];
  s.firstStrip = v.paintedFirstStrip;
  s.visibleCount = v.visibleStrips;
  s.shownChannel = gMonFChannel;
  s.scrollY = v.scrollY;
  s.lock = v.locked;
  MeterViewPlace& m = gMeterViewPlaces[MV_MONF];
  m.stripWidth = v.stripWidth;
  m.leftMargin = 0;
  m.moduleTop = v.moduleTop;
  m.clientHeight = v.clientRect.bottom;
  LeaveCriticalSection(&gDisplayLock);
}

// Keeps the last page full. With 25 mixers and 8 visible columns the highest first strip is 17.
// The test against 0 comes last so that it also catches a negative result of the first correction.
void ClampFirstStrip() {
  MixerViewState& v = V();
  if (v.firstStrip + v.visibleStrips > MIXER_COUNT) v.firstStrip = MIXER_COUNT - v.visibleStrips;
  if (v.firstStrip < 0) v.firstStrip = 0;
}

// Limits the scroll so that the module's bottom edge does not rise above the window's. A module
// 1000 tall with 700 visible scrolls to 300 at most; if the window shows more than the module's
// height, the first line goes negative and the second returns it to 0.
void ClampScroll(int32_t clientHeight) {
  MixerViewState& v = V();
  const int32_t visible = clientHeight - v.moduleTop;
  if (v.scrollY + visible > v.moduleHeight) v.scrollY = v.moduleHeight - visible;
  if (v.scrollY < 0) v.scrollY = 0;
}

// Lays the empty module picture for the channel kind into one buffer column, wiping what was drawn
// there. The copied width is cut to stripWidth so that a wider bitmap cannot spill into the next
// column.
void CopyModule(int column, int kind) {
  MixerViewState& v = V();
  if (kind < 0 || kind > 2 || v.backBuffer == nullptr) return;
  const int slot = SkinModuleSlot(kind, 0);
  if (SkinHandle(slot) == nullptr) return;
  const BITMAP& module = SkinInfo(slot);
  CopyDibRect(&v.backBufferInfo, column * v.stripWidth, 0, std::min<int32_t>(module.bmWidth, v.stripWidth),
              module.bmHeight, &module, 0, 0);
}

// Gives up the processor briefly after a strip while the engine runs, so a redraw of many columns
// does not hold it in one stretch.
void PaceForEngine() {
  if (gEngineRunning) Sleep(1);
}

bool Visible(int mixer) {
  const MixerViewState& v = V();
  return mixer >= v.firstStrip && mixer < v.firstStrip + v.visibleStrips;
}

// Ends both kinds of drag, the one kept in mode and the polled one. Capture is released only if
// this window owns it, so another window's capture is left alone.
void EndMouseDrag() {
  DragState& d = gDragState;
  ClipCursorToRect(nullptr);
  if (GetCapture() == V().window) ReleaseCapture();
  gModuleDragArmed = 0;
  if (d.mode != 0) {
    d.mode = 0;
    ShowArrowCursor();
  }
  if (d.polledMode != 0) EndControlDrag();
}
}  // namespace

// ============================================================================================
// Window life
// ============================================================================================
void CreateMonFMixerWindow() {
  if (gViewCallHook) gViewCallHook(VIEW_CREATE, VN_MONF, 0, 0);
  MixerViewState& v = V();
  // Runs even when the window already exists, so a repeated call still returns the view to channel
  // 0.
  gMonFChannel = 0;
  if (v.window != nullptr) return;
  v.stripWidth = ModuleWidth();
  v.moduleHeight = ModuleHeight();
  if (v.stripWidth <= 0 || v.moduleHeight <= 0 || gMainWindow == nullptr) return;
  v.moduleTop = gTitleBarHeight + HeaderHeight() + NameStripHeight();
  // A stored rectangle wider than 24 columns is reduced to 24.
  const RECT r = SnapFKeyStartRect(WK_MONITOR_F, v.stripWidth, MONF_MAX_COLUMNS, gThickFrameExtraWidth);
  // The track limits are set before CreateWindowEx because Windows sends WM_GETMINMAXINFO during
  // creation, and the window procedure answers it from these fields.
  v.minTrackHeight = v.moduleTop + gThickFrameExtraHeight + 200;
  v.minTrackWidth = v.stripWidth + gThickFrameExtraWidth;
  v.maxTrackHeight = v.moduleHeight + v.moduleTop + gThickFrameExtraHeight;
  v.window = CreateWindowEx(0, "KUV_MONFMIXER", "Monitor F Mixer", WS_POPUP | WS_THICKFRAME, r.left, r.top,
                            r.right - r.left, TrackedHeight(v, r), gMainWindow, nullptr, gInstance, nullptr);
  if (v.window == nullptr) return;
  RegisterViewForTouch(v.window);
  OpenViewDcs(v);
  v.hotColumn = -1;
  gMonFHotMixer = -1;
  // Layout comes first: the rebuild takes the client height and visibleStrips from it, and without
  // them would draw no columns.
  LayoutMonFMixer(nullptr);
  v.firstStrip = 0;
  v.paintedFirstStrip = 0;
  RebuildMonFMixerBuffer();
}

void DestroyMonFMixerWindow() {
  gMonFHotMixer = -1;
  CloseViewFrame(V());
}

void HideMonFMixerWindow() {
  MixerViewState& v = V();
  // Cleared before the window is hidden, so the title, name strip and marker painters, which test
  // it, stop drawing to the window.
  v.visible = 0;
  if (v.window != nullptr) {
    EndMouseDrag();
    ShowWindow(v.window, SW_HIDE);
  }
  CheckMainMenuItem(40434, false);
  if (gNetworkMode == NET_MODE_REMOTE) {
    gNetArgs.A = -1;
    SendToHost(NM_VIEW_MIXER_REQ);
  }
}

// ============================================================================================
// Layout, rebuild, refresh
// ============================================================================================
void LayoutMonFMixer(const RECT* proposed) {
  // Works from a proposed outer rectangle, less the frame, or from the real client area when given
  // null. It only computes and publishes; redrawing is left to the caller, with layoutChanged
  // raised as the sign that it is due.
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  RECT client{};
  if (proposed != nullptr)
    client = RECT{0, 0, (proposed->right - proposed->left) - gThickFrameExtraWidth,
                  (proposed->bottom - proposed->top) - gThickFrameExtraHeight};
  else
    GetClientRect(v.window, &client);
  v.clientRect = client;
  v.moduleRect = client;
  v.moduleRect.top = v.moduleTop;
  v.titleRect = RECT{0, 0, client.right - ButtonWidth(), gTitleBarHeight};
  v.buttonRect = RECT{client.right - ButtonWidth(), 0, client.right, gTitleBarHeight};
  // Counts whole columns only: a client 250 wide with strips of 96 shows 2, and the cut-off rest
  // takes no clicks in Dispatch.
  v.visibleStrips = v.stripWidth > 0 ? std::clamp<int32_t>(client.right / v.stripWidth, 0, MONF_MAX_COLUMNS) : 0;
  v.layoutChanged = 1;
  PublishPlace();
}

// Creates the back buffer on first use, sized for the widest window the screen allows, so later
// resizing needs no new one. It then clamps both scroll positions and draws the visible columns.
// Unlike RefreshMonFMixer it does not ask Windows for a repaint.
void RebuildMonFMixerBuffer() {
  MixerViewState& v = V();
  if (v.window == nullptr || v.stripWidth <= 0 || v.moduleHeight <= 0) return;
  v.layoutChanged = 0;
  if (v.backBuffer == nullptr) {
    const int32_t columns = MaxColumns();
    if (!MakeViewBackBuffer(v, columns * v.stripWidth, v.moduleHeight)) return;
    v.maxColumns = columns;
  }
  ClampFirstStrip();
  ClampScroll(v.clientRect.bottom);
  // A window can be wider than the screen the buffer was sized for, so the smaller of the two
  // counts keeps drawing inside the buffer.
  const int n = std::min(v.visibleStrips, v.maxColumns);
  const int kind = gChannelKind[Channel()];
  gSkipBackground = 1;
  // A counter, not a flag, so that deferrals can nest; each increment needs its matching decrement
  // after the loop.
  ++gDeferPresent;
  for (int j = 0; j < n && v.firstStrip + j < MIXER_COUNT; ++j) {
    CopyModule(j, kind);
    DrawMonFMixerStrip(v.firstStrip + j);
    PaceForEngine();
  }
  gSkipBackground = 0;
  if (gDeferPresent > 0) --gDeferPresent;
  // Set only after the strips are drawn, because the published place must describe finished buffer
  // contents.
  v.paintedFirstStrip = v.firstStrip;
  PublishPlace();
  DrawMonFMixerHotMarker(gMonFHotMixer);
}

// Redraws the visible columns into the existing buffer and, if asked, repaints the window at once.
// Without a window it still publishes the place, and without a buffer it hands over to the
// rebuild.
void RefreshMonFMixer(int invalidate) {
  if (gViewCallHook) gViewCallHook(VIEW_REFRESH, VN_MONF, 1, invalidate);
  MixerViewState& v = V();
  if (v.window == nullptr) {
    PublishPlace();
    return;
  }
  v.layoutChanged = 0;
  if (v.backBuffer == nullptr) {
    RebuildMonFMixerBuffer();
    return;
  }
  ClampFirstStrip();
  ++gDeferPresent;
  const int n = std::min(v.visibleStrips, v.maxColumns);
  const int kind = gChannelKind[Channel()];
  for (int j = 0; j < n && v.firstStrip + j < MIXER_COUNT; ++j) {
    CopyModule(j, kind);
    gSkipBackground = 1;
    DrawMonFMixerStrip(v.firstStrip + j);
    gSkipBackground = 0;
    PaceForEngine();
  }
  if (gDeferPresent > 0) --gDeferPresent;
  EnterCriticalSection(&gDisplayLock);
  // Raised before the repaint and lowered after it. The lock covers just the short updates, so it
  // is not held while the strips are drawn.
  ++v.pendingRedraws;
  v.paintedFirstStrip = v.firstStrip;
  LeaveCriticalSection(&gDisplayLock);
  PublishPlace();
  if (invalidate) {
    InvalidateRect(v.window, nullptr, FALSE);
    // Sends WM_PAINT synchronously, so Paint has run before the call returns. Paint redraws the
    // hot marker, which clears gMonFHotMixer if that mixer has scrolled out of view.
    UpdateWindow(v.window);
  }
  EnterCriticalSection(&gDisplayLock);
  if (v.pendingRedraws > 0) --v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
}

// With all set, redraws each visible strip whole; otherwise only parameters whose value differs
// from gNotifiedParams. That copy is read but not updated here, so the same differences are found
// again until it is changed elsewhere.
void RedrawMonFMixerChanges(int all) {
  if (gViewCallHook) gViewCallHook(VIEW_REDRAW_CHANGES, VN_MONF, all, 0);
  MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr) return;
  const int c = Channel();
  for (int j = 0; j < v.visibleStrips && v.firstStrip + j < MIXER_COUNT; ++j) {
    const int m = v.firstStrip + j;
    if (all) {
      DrawMonFMixerStrip(m);
    } else {
      for (int k = 0; k < PARAM_COUNT; ++k)
        if (gChannelParams[m][c][k] != gNotifiedParams[m][c][k]) DrawMonFMixerParam(m, k);
    }
    PaceForEngine();
  }
}

// Passes the label parameters of all three channel kinds, so the caller need not know which kind
// is shown.
void RedrawMonFMixerLabels() {
  const MixerViewState& v = V();
  for (int j = 0; j < v.visibleStrips && v.firstStrip + j < MIXER_COUNT; ++j)
    for (int param : {static_cast<int>(CP_IN_LABEL), static_cast<int>(CP_RTN_LABEL), static_cast<int>(CP_OUT_LABEL)})
      DrawMonFMixerParam(v.firstStrip + j, param);
}

// ============================================================================================
// Walks
// ============================================================================================
void LocateMonFMixerCursor() {
  // Turns the stored cursor position into a mixer, channel and point inside the module. With
  // strips 96 wide and first strip 4, x = 250 gives column 2, mixer 6 and gModuleX 58. gModuleY
  // removes the strips above the modules and adds the scroll.
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  const int32_t column = v.stripWidth > 0 ? x / v.stripWidth : 0;
  gModuleX = v.stripWidth > 0 ? x % v.stripWidth : 0;
  gModuleY = y - v.moduleTop + v.scrollY;
  gEditMixer = std::clamp<int32_t>(v.firstStrip + column, 0, MIXER_COUNT - 1);
  gEditChannel = Channel();
  gEditStrip = ChannelToStrip(gEditMixer, gEditChannel);
  // A channel without a strip in this mixer falls back to strip 0, so gEditStrip is not negative.
  if (gEditStrip < 0) gEditStrip = 0;
  gEditKind = gChannelKind[gEditChannel];
  // Only input with no active touch contact moves the hot strip; see WMU_TOUCH_PRIMARY_MOVE, which
  // sets gActiveContact around its move.
  if (gActiveContact == -1) SelectMonFMixerStrip(gEditMixer, 0);
}

namespace {
// Shared by the three click walks. It returns 0 when the point is above the modules or right of
// the last whole column, before any edit state is changed. DispatchMonFMixerClick and its siblings
// differ only in the row table and walk type.
int Dispatch(const ControlRow* rows, int walk) {
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  if (y < v.moduleTop || x < 0 || x >= v.visibleStrips * v.stripWidth) return 0;
  LocateMonFMixerCursor();
  return WalkControlRows(rows, 50, walk, v.window, gEditMixer);
}
}  // namespace

int DispatchMonFMixerClick() { return Dispatch(MonFClickRows, WALK_CLICK); }
int DispatchMonFMixerDoubleClick() { return Dispatch(MonFDoubleClickRows, WALK_DOUBLE); }
int DispatchMonFMixerRightClick() { return Dispatch(MonFRightClickRows, WALK_RIGHT); }

void DrawMonFMixerStrip(int mixer) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  const MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr) return;
  // Tests against the columns the buffer has, not those visible, so a strip that would fall
  // outside the buffer is skipped.
  if (mixer - v.firstStrip < 0 || mixer - v.firstStrip >= v.maxColumns) return;
  const int c = Channel();
  WalkDisplayRows(MonFDisplayRows, 50, v.window, ChannelToStrip(mixer, c), c, mixer);
}

void DrawMonFMixerParam(int mixer, int parameter) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_PARAM, VN_MONF, mixer, parameter);
  const MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr) return;
  const int c = Channel();
  // Mixer -2 stands for all mixers except number 0; any other value draws just that one. Other
  // negative values leave at the next test.
  const int first = mixer == -2 ? 1 : mixer, last = mixer == -2 ? MIXER_COUNT - 1 : mixer;
  if (first < 0 || last >= MIXER_COUNT) return;
  for (int m = first; m <= last; ++m) {
    const int column = m - v.firstStrip;
    if (column < 0 || column >= v.maxColumns) continue;
    WalkDisplayParam(MonFDisplayRows, 50, v.window, ChannelToStrip(m, c), c, m, parameter);
  }
}

// ============================================================================================
// Title and name strips
// ============================================================================================
void DrawMonFMixerTitle(int repaintBar) {
  const MixerViewState& v = V();
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  if (repaintBar) PaintTitleBar(v.window, v.windowDc, 1, 0);
  RECT r{TITLE_TEXT_LEFT, 0, v.titleRect.right - 8, gTitleBarHeight};
  const COLORREF old =
      SetTextColor(v.windowDc, gActiveWindow == v.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(v.windowDc, "Monitor F Mixer", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS);
  // windowDc is kept between calls, so the previous text colour must be put back.
  SetTextColor(v.windowDc, old);
}

// Tiles two bitmaps across the client width, one band below the other. The y position moves on
// only for a bitmap that is loaded, which matches how moduleTop was summed.
void DrawMonFMixerNameStripBack(HDC dc) {
  const MixerViewState& v = V();
  if (v.moduleTop == 0 || dc == nullptr) return;
  int32_t y = gTitleBarHeight;
  for (int slot : {SB_Z_CLIENT, SB_F_CLIENT}) {
    if (SkinHandle(slot) == nullptr) continue;
    const int32_t w = SkinInfo(slot).bmWidth, h = SkinInfo(slot).bmHeight;
    // A zero width would keep the tiling loop below from ever advancing.
    if (w <= 0) continue;
    HGDIOBJ old = SelectObject(v.bitmapDc, SkinHandle(slot));
    for (int32_t x = 0; x < v.clientRect.right; x += w) GuardedBitBlt(dc, x, y, w, h, v.bitmapDc, 0, 0, SRCCOPY);
    // Frees the bitmap from bitmapDc; GDI lets a bitmap be selected into only one device context
    // at a time.
    SelectObject(v.bitmapDc, old);
    y += h;
  }
}

// Two lines: kind and number, then the channel's label in the hot mixer, or nothing if there is
// none. Numbers start at 1 within each kind, so channel 4 gives Input 05 and FIRST_RETURN gives
// Rtn 01.
void FormatMonFMixerHeader(char* text, int size) {
  const int c = Channel();
  char name[16];
  if (c < FIRST_RETURN) std::snprintf(name, sizeof name, "Input %02d", c + 1);
  else if (c < FIRST_OUTPUT) std::snprintf(name, sizeof name, "Rtn %02d", c - FIRST_RETURN + 1);
  else std::snprintf(name, sizeof name, "Out %02d", c - FIRST_OUTPUT + 1);
  const int m = gMonFHotMixer >= 0 && gMonFHotMixer < MIXER_COUNT ? gMonFHotMixer : -1;
  // The precision stops the copy after LABEL_CHARS characters, even if a label fills its field
  // without an end mark.
  std::snprintf(text, size, "%s\n%.*s", name, LABEL_CHARS, m >= 0 ? gChannelLabels[m][c] : "");
}

void DrawMonFMixerChannelNames() {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr) return;
  const int32_t header = HeaderHeight();
  RECT r{0, gTitleBarHeight + 2, v.clientRect.right, gTitleBarHeight + header - 2};
  const int c = Channel();
  // The disable state is read from mixer 0, whichever mixer is hot.
  if (gChannelKind[c] == CK_INPUT && gChannelParams[0][c][CP_IN_DISABLE] != 0) DrawRedCross(v.windowDc, &r, 0, 0);
  char text[64];
  FormatMonFMixerHeader(text, sizeof text);
  DrawText(v.windowDc, text, -1, &r, DT_CENTER | DT_WORDBREAK);
  for (int j = 0; j < v.visibleStrips && v.firstStrip + j < MIXER_COUNT; ++j) {
    RECT cell{j * v.stripWidth, gTitleBarHeight + header, (j + 1) * v.stripWidth, v.moduleTop - 2};
    char name[16];
    std::snprintf(name, sizeof name, "M-%02d", v.firstStrip + j);
    DrawText(v.windowDc, name, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
}

void RepaintMonFMixerNameStrips() {
  const MixerViewState& v = V();
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  DrawMonFMixerNameStripBack(v.windowDc);
  DrawMonFMixerChannelNames();
}

void ToggleMonFMixerLock() {
  MixerViewState& v = V();
  v.locked = !v.locked;
  PublishPlace();
  if (v.windowDc != nullptr) DrawMonFMixerTitle(1);
}

// ============================================================================================
// Hot mixer, scrolling, channel
// ============================================================================================
void DrawMonFMixerHotMarker(int mixer) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_HOT_MARKER, VN_MONF, mixer, 0);
  MixerViewState& v = V();
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  // A mixer outside the visible range drops the hot state altogether. After that, stepping and the
  // channel menu do nothing until a mixer is selected again.
  if (!Visible(mixer)) {
    gMonFHotMixer = -1;
    v.hotColumn = -1;
    return;
  }
  gMonFHotMixer = mixer;
  v.hotColumn = mixer - v.firstStrip;
  // The hot mixer and column are recorded before this test, so a hidden window still keeps its
  // selection.
  if (!v.visible || v.windowDc == nullptr) return;
  const int32_t x = v.hotColumn * v.stripWidth;
  v.hotMarkerRect = RECT{x, v.moduleTop, x + v.stripWidth, v.clientRect.bottom};
  FillViewHotMarker(v, x);
}

// Copies the buffer back over the marker's saved rectangle. It must run before
// DrawMonFMixerHotMarker, which replaces that rectangle. Only hotColumn is cleared; gMonFHotMixer
// keeps its value.
void EraseMonFMixerHotMarker() {
  MixerViewState& v = V();
  if (v.visible && v.hotColumn != -1 && v.windowDc != nullptr && v.bufferDc != nullptr) {
    const RECT& r = v.hotMarkerRect;
    GuardedBitBlt(v.windowDc, r.left, r.top, r.right - r.left, r.bottom - r.top, v.bufferDc, r.left, v.scrollY,
                  SRCCOPY);
  }
  v.hotColumn = -1;
}

void SetMonFMixerFirstStrip(int mixer) {
  MixerViewState& v = V();
  if (mixer == v.firstStrip || mixer < 0 || mixer > MIXER_COUNT - 1) return;
  // Asking for mixer 20 with 8 of 25 visible gives 17, so the page stays full and the requested
  // mixer is not the leftmost.
  v.firstStrip = std::min<int32_t>(mixer, MIXER_COUNT - v.visibleStrips);
  if (v.firstStrip < 0) v.firstStrip = 0;
  RefreshMonFMixer(1);
  if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, VN_MONF, v.firstStrip, 0);
}

// Makes a mixer hot and brings it into view. With scroll set it becomes the leftmost column if the
// range allows; otherwise the view moves just far enough: with 8 columns from 0, choosing mixer 8
// moves the first strip to 1.
void SelectMonFMixerStrip(int mixer, int scroll) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  MixerViewState& v = V();
  if (mixer != gMonFHotMixer) {
    if (gTouchSectionView.visible) HideTouchSectionWindow();
    if (scroll) SetMonFMixerFirstStrip(mixer);
    else if (mixer < v.firstStrip) SetMonFMixerFirstStrip(mixer);
    else if (mixer >= v.firstStrip + v.visibleStrips) SetMonFMixerFirstStrip(mixer - v.visibleStrips + 1);
    // Erase and draw follow the scroll because the repaint inside it may have dropped the old hot
    // mixer.
    EraseMonFMixerHotMarker();
    DrawMonFMixerHotMarker(mixer);
    // The header shows the channel's label in the hot mixer.
    RepaintMonFMixerNameStrips();
  }
  // Outside the change test on purpose: with the link on or Alt held, choosing the mixer that is
  // already hot still selects it for the program.
  if (gViewLinks[6] || IsKeyDown(VK_MENU)) {
    gAltTapped = 0;
    if (gMonFHotMixer >= 0) SelectMixer(gMonFHotMixer);
  }
}

// Moves the hot strip one mixer or one page. With 8 columns from 0 and mixer 3 hot, a page right
// selects 8 and puts it leftmost; a page left from first strip 16 selects 8. Stepping left stops
// at mixer 1, and a page left near the start lands there too.
void StepMonFMixerHotStrip(int right, int page) {
  const MixerViewState& v = V();
  const int h = gMonFHotMixer;
  if (h < 0) return;
  if (right && !page) {
    if (h > MIXER_COUNT - 2) return;
    SelectMonFMixerStrip(h + 1, 0);
  } else if (right) {
    SelectMonFMixerStrip(h + v.visibleStrips > MIXER_COUNT - 1 ? MIXER_COUNT - 1 : v.firstStrip + v.visibleStrips, 1);
  } else if (!page) {
    if (h <= 1) return;
    SelectMonFMixerStrip(h - 1, 0);
  } else {
    SelectMonFMixerStrip(v.visibleStrips < v.firstStrip ? v.firstStrip - v.visibleStrips : 1, 1);
  }
}

// Neighbours follow the hot mixer's strip order, not channel numbers: the channel is turned into a
// strip, moved by one and looked up again. Without a hot mixer, or at either end, nothing changes.
void StepMonFMixerChannel(int next) {
  if (gMonFHotMixer < 0 || gMonFHotMixer >= MIXER_COUNT) return;
  const int s = ChannelToStrip(gMonFHotMixer, Channel());
  if (s < 0) return;
  if (next && s >= CHANNEL_COUNT - 1) return;
  if (!next && s <= 0) return;
  const int c = gStripOrder[gMonFHotMixer][s + (next ? 1 : -1)];
  if (c < 0 || c >= CHANNEL_COUNT) return;
  gMonFChannel = c;
  if (gTouchSectionView.visible) HideTouchSectionWindow();
  RefreshMonFMixer(1);
  RepaintMonFMixerNameStrips();
}

void ScrollMonFMixerStripRight(int moveCursor) {
  const MixerViewState& v = V();
  // Stops once the last mixer is visible: first strip 17 with 8 columns gives 25, above the limit
  // of 24.
  if (v.firstStrip + v.visibleStrips > MIXER_COUNT - 1) return;
  StepMonFMixerHotStrip(1, 0);
  if (moveCursor) PutCursorAtClientX(v.window, v.clientRect.right - VIEW_EDGE_ZONE + 1);
  // Blocks the calling thread to hold down the repeat speed of edge scrolling.
  if (v.window != nullptr) Sleep(VIEW_EDGE_PAUSE_MS);
}

void ScrollMonFMixerStripLeft(int moveCursor) {
  const MixerViewState& v = V();
  if (v.firstStrip == 1) return;
  StepMonFMixerHotStrip(0, 0);
  if (moveCursor) PutCursorAtClientX(v.window, v.clientRect.left + VIEW_EDGE_ZONE - 1);
  if (v.window != nullptr) Sleep(VIEW_EDGE_PAUSE_MS);
}

// Each call adds the cursor's distance from the anchor to the scroll, and the anchor stays put, so
// distance sets the speed: 10 pixels below it moves 10 further on each call, until the limit.
void TrackMonFMixerGrabScroll() {
  MixerViewState& v = V();
  if (!v.grabActive || v.window == nullptr) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(v.window, &p);
  const int32_t d = p.y - v.grabAnchorY;
  // Held at 0 or more because std::clamp requires its lower bound not to exceed the upper one.
  const int32_t limit = std::max<int32_t>(0, v.moduleHeight + v.moduleTop - v.clientRect.bottom);
  const int32_t next = std::clamp<int32_t>(v.scrollY + d, 0, limit);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace();
  // Copies straight from the buffer without redrawing strips. This covers the hot marker, which
  // EndGrabScroll draws again.
  if (v.windowDc != nullptr)
    GuardedBitBlt(v.windowDc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0,
                  v.scrollY, SRCCOPY);
}

namespace {
void BeginGrabScroll() {
  MixerViewState& v = V();
  SetCapture(v.window);
  RECT w{};
  GetWindowRect(v.window, &w);
  // Keeps the cursor over the module area, inside the frame and below the name strips.
  RECT clip{w.left + gThickFrameX, w.top + v.moduleTop + gThickFrameY, w.right - gThickFrameX, w.bottom - gThickFrameY};
  ClipCursorToRect(&clip);
  gCurrentCursor = gProgramCursors[1];  // "VScrollCursor"
  if (gCurrentCursor != nullptr) SetCursor(gCurrentCursor);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(v.window, &p);
  // The anchor is stored before grabActive is set and the tracking thread resumed, so tracking
  // cannot start from an old anchor.
  v.grabAnchorY = p.y;
  v.grabActive = 1;
  gMouseTrackParkRequest = 0;
  if (gMouseTrackThread != nullptr) ResumeThread(gMouseTrackThread);
}

void EndGrabScroll() {
  MixerViewState& v = V();
  ClipCursorToRect(nullptr);
  if (GetCapture() == v.window) ReleaseCapture();
  ShowArrowCursor();
  v.grabActive = 0;
  gMouseTrackParkRequest = 1;
  DrawMonFMixerHotMarker(gMonFHotMixer);
}
}  // namespace

// ============================================================================================
// Channel menu
// ============================================================================================
void ShowMonFMixerChannelMenu(int leftAligned) {
  const int m = gMonFHotMixer;
  if (m < 0 || m >= MIXER_COUNT) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendChannelMenuItems(menu, m, -1, gMonFChannel);
  const int command = TrackChannelMenu(menu, gMonFChannelMenuHook, V().window, leftAligned);
  if (command < CHANNEL_MENU_FIRST_ID || command >= CHANNEL_MENU_FIRST_ID + CHANNEL_COUNT) return;
  // A menu id counts strips in the hot mixer's order, so the first id plus 3 means strip 3, whose
  // channel is looked up here.
  const int c = gStripOrder[m][command - CHANNEL_MENU_FIRST_ID];
  if (c < 0 || c >= CHANNEL_COUNT || c == gMonFChannel) return;
  gMonFChannel = c;
  if (gTouchSectionView.visible) HideTouchSectionWindow();
  RefreshMonFMixer(1);
  RepaintMonFMixerNameStrips();
}

// ============================================================================================
// Window procedure
// ============================================================================================
namespace {
void TitleClick() {
  MixerViewState& v = V();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (p.y >= gTitleBarHeight) return;  // the name strips take no clicks
  if (PtInRect(&v.buttonRect, p)) HideMonFMixerWindow();
  else StartCaptionDrag(v.window);
}

// A right click on the close button toggles the lock, and one on the name strips clears the
// selection; elsewhere on the title bar it does nothing.
void TitleRightClick() {
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (p.y < gTitleBarHeight) {
    if (PtInRect(&V().buttonRect, p)) ToggleMonFMixerLock();
  } else {
    ClearSelection();
  }
}

// The channel menu opens only when no control row handled the click. Alt uses up the click, and a
// held left button or Shift suppresses it.
void RightClick(HWND hwnd) {
  (void)hwnd;
  if (IsKeyDown(VK_MENU)) {
    gAltTapped = 0;
    return;
  }
  if (IsKeyDown(VK_LBUTTON) || IsKeyDown(VK_SHIFT)) return;
  if (!DispatchMonFMixerRightClick()) ShowMonFMixerChannelMenu(1);
}

// Connects this view to the shared mouse and touch handling. The entries are matched by position,
// so their order must follow the members of ViewMouseInput.
const ViewMouseInput kMouseInput{
    &gMonFView,
    VN_MONF,
    TitleClick,
    DispatchMonFMixerClick,
    ScrollMonFMixerStripRight,
    ScrollMonFMixerStripLeft,
    BeginGrabScroll,
    EndGrabScroll,
    TitleRightClick,
    RightClick,
    nullptr,
    nullptr,
};

void StorePosition(LPARAM lParam) { StoreViewMousePosition(kMouseInput, lParam); }
bool AboveModules() { return ViewCursorAboveModules(kMouseInput); }
void LeftPress(HWND hwnd, WPARAM wParam, LPARAM lParam) { ViewLeftPress(kMouseInput, hwnd, wParam, lParam); }
void LeftRelease(HWND hwnd, WPARAM wParam, LPARAM lParam) { ViewLeftRelease(kMouseInput, hwnd, wParam, lParam); }
void MouseMove(LPARAM lParam) { ViewMouseMove(kMouseInput, lParam); }

void RightPress(HWND hwnd, LPARAM lParam) { ViewRightPress(kMouseInput, hwnd, lParam); }
void TouchDown(int contact) { ViewTouchDown(kMouseInput, contact); }
void TouchMove(int contact) { ViewTouchMove(kMouseInput, contact); }
void TouchUp(HWND hwnd, int contact) { ViewTouchUp(hwnd, contact); }

// Space and the fader keys work with or without Alt; the rest are ignored with it. Ctrl wins over
// Shift when both are held, giving step 2 rather than 1.
void Key(WPARAM key, bool alt) {
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0, shift = IsKeyDown(VK_SHIFT) != 0;
  const int step = ctrl ? 2 : shift ? 1 : 0;
  const int s = gMonFHotMixer >= 0 ? ChannelToStrip(gMonFHotMixer, Channel()) : -1;
  switch (key) {
    case VK_SPACE:
      if (gPrefs.disableSpaceRecall) return;
      RecallScene(-1, alt ? 1 : 0, ctrl ? 1 : 0);
      if (gPrefs.autoAdvance) SelectNextScene();
      return;
    case VK_UP:
      if (s >= 0) NudgeFader(gMonFHotMixer, s, 0, step);
      return;
    case VK_DOWN:
      if (s >= 0) NudgeFader(gMonFHotMixer, s, 1, step);
      return;
    default: break;
  }
  if (alt) return;
  switch (key) {
    case VK_HOME: SelectMonFMixerStrip(1, 1); return;
    case VK_END: SelectMonFMixerStrip(MIXER_COUNT - 1, 1); return;
    case VK_LEFT: StepMonFMixerHotStrip(0, shift ? 1 : 0); return;
    case VK_RIGHT: StepMonFMixerHotStrip(1, shift ? 1 : 0); return;
    default: break;
  }
  // Section keys are tried first, so a key taken there does not reach the mixer numbers below.
  // Numpad digits are mapped to the character codes of the main row.
  if (HandleSectionKey(key)) return;
  if ((key >= '0' && key <= '9') || key == 'M') OnMixerNumberKey(static_cast<int>(key));
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) OnMixerNumberKey('0' + static_cast<int>(key - VK_NUMPAD0));
}

void Paint(HWND hwnd) {
  MixerViewState& v = V();
  // Held for the whole paint, so buffer and place cannot be changed midway by code that takes the
  // same lock. A critical section may be entered again by its owner, so nested use on this thread
  // does not block.
  EnterCriticalSection(&gDisplayLock);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintTitleBar(hwnd, dc, 1, 0);
  DrawMonFMixerTitle(0);
  DrawMonFMixerNameStripBack(dc);
  DrawMonFMixerChannelNames();
  if (v.bufferDc != nullptr)
    GuardedBitBlt(dc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom, v.bufferDc, 0, v.scrollY, SRCCOPY);
  // Drawn last, since the copy from the buffer would cover it.
  DrawMonFMixerHotMarker(gMonFHotMixer);
  EndPaint(hwnd, &ps);
  LeaveCriticalSection(&gDisplayLock);
}

void ExitSizeMove(HWND hwnd) {
  MixerViewState& v = V();
  LayoutMonFMixer(nullptr);
  UpdateAllWindowsExcept(WK_MONITOR_F);
  if (v.layoutChanged) RedrawViewAfterSizing(v, hwnd, v.clientRect, TMU_REDRAW_MONITOR_F, RefreshMonFMixer);
}
}  // namespace

LRESULT MonFMixerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MixerViewState& v = V();
  LRESULT handled = 0;
  // The shared frame handling sees each message first; the cases below get only what it leaves.
  if (HandleViewFrameMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_CLOSE:
      HideMonFMixerWindow();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      // Strip width 0 means the sizes are not known yet, so Windows keeps its own limits.
      if (mmi == nullptr || v.stripWidth == 0) break;
      mmi->ptMinTrackSize.x = v.minTrackWidth;
      mmi->ptMinTrackSize.y = v.minTrackHeight;
      mmi->ptMaxTrackSize.x = MONF_MAX_COLUMNS * v.stripWidth + gThickFrameExtraWidth;
      mmi->ptMaxTrackSize.y = v.maxTrackHeight;
      return 0;
    }
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr || v.stripWidth <= 0) return TRUE;
      // Snaps the width to whole columns while sizing. With strips of 96 and 16 of frame, a drag
      // to 800 gives 8 columns and a width of 784. The edge opposite the dragged one stays in
      // place.
      const int32_t n =
          std::clamp<int32_t>(((r->right - r->left) - gThickFrameExtraWidth) / v.stripWidth, 1, MONF_MAX_COLUMNS);
      const int32_t width = n * v.stripWidth + gThickFrameExtraWidth;
      if (wParam == WMSZ_RIGHT || wParam == WMSZ_TOPRIGHT || wParam == WMSZ_BOTTOMRIGHT) r->right = r->left + width;
      else r->left = r->right - width;
      if (wParam != WMSZ_TOP && wParam != WMSZ_BOTTOM) v.layoutChanged = 1;
      gTouchMouseThrough = 1;
      return TRUE;
    }
    case WM_MOVING:
      gTouchMouseThrough = 1;
      return TRUE;
    case WM_EXITSIZEMOVE:
      ExitSizeMove(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      LeftPress(hwnd, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      StorePosition(lParam);
      // Windows reports the second of two quick presses as a double click. If the first was
      // consumed, it counts as another press, so rapid clicking on a control loses none.
      if (gLastPressConsumed) LeftPress(hwnd, wParam, lParam);
      else if (!AboveModules()) DispatchMonFMixerDoubleClick();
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
      if (v.grabActive) EndGrabScroll();
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel is ignored during a drag or grab scroll, so the strip or channel under the drag
      // does not change.
      if (gDragState.mode != 0 || gDragState.polledMode != 0 || v.grabActive) return 0;
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // Wheel coordinates are relative to the screen and can be negative on a monitor left of or
      // above the primary one, hence the signed casts.
      POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
      ScreenToClient(hwnd, &p);
      if (p.y >= v.moduleTop) StepMonFMixerHotStrip(delta > 0 ? 0 : 1, IsKeyDown(VK_SHIFT) ? 1 : 0);
      else StepMonFMixerChannel(delta > 0 ? 0 : 1);
      return 0;
    }
    case WM_KEYDOWN:
      Key(wParam, false);
      return 0;
    case WM_SYSKEYDOWN:
      // Breaks instead of returning, so DefWindowProc still sees the key and system shortcuts such
      // as Alt+F4 keep working.
      if (wParam == VK_SPACE || wParam == VK_UP || wParam == VK_DOWN) Key(wParam, true);
      break;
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
    case WMU_TOUCH_PRIMARY_MOVE:
      gActiveContact = static_cast<int32_t>(wParam);
      MouseMove(lParam);
      // Back to -1 at once, so that later mouse input can move the hot strip again.
      gActiveContact = -1;
      return 0;
    case WMU_TOUCH_HOLD:
      StorePosition(lParam);
      if (gLastPressConsumed) LeftPress(hwnd, 0, lParam);
      else if (!AboveModules()) DispatchMonFMixerDoubleClick();
      return 0;
    case WMU_TOUCH_FLICK_LEFT:
      StepMonFMixerHotStrip(0, 1);
      return 0;
    case WMU_TOUCH_FLICK_RIGHT:
      StepMonFMixerHotStrip(1, 1);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The middle value must be summed in the same way as moduleTop in CreateMonFMixerWindow.
ViewSkinSizes MonFMixerSkinSizes() {
  return {ModuleWidth(), gTitleBarHeight + HeaderHeight() + NameStripHeight(), ModuleHeight()};
}
