// The Zoom mixer view and the views built on its design (the Touch mixer): the current mixer as a
// row of tall modules that scroll vertically, on the Full view's frame. Their window and back
// buffer, layout and sizing in whole strips, the redraw passes, title and name strip, hot marker,
// scrolling, the section moves, the three-state lock and the channel menu, each over the view's
// ZoomFamily table; then the Zoom view's own entries and section stops. The window procedure is in
// zoom_view_input.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/view_channel_menu.h"
#include "views/view_frame.h"
#include "views/views.h"
#include "views/zoom_family.h"

namespace {
// Width of the skin's module bitmap for kind 0 in the FOH variant, or 0 when that bitmap is not
// loaded. It is measured this way even while a MON mixer is current, so the strip width does not
// change with the mixer.
int32_t ModuleWidth(const ZoomFamily& f) {
  const int slot = SkinModuleSlot(0, f.variant);
  return SkinHandle(slot) ? SkinInfo(slot).bmWidth : 0;
}
int32_t ModuleHeight(const ZoomFamily& f) {
  const int slot = SkinModuleSlot(0, f.variant);
  return SkinHandle(slot) ? SkinInfo(slot).bmHeight : 0;
}
// Height of the name strip's background bitmap; without that bitmap the strip takes no room and
// the modules start right under the title bar.
int32_t NameStripHeight() { return SkinHandle(SB_Z_CLIENT) ? SkinInfo(SB_Z_CLIENT).bmHeight : 0; }
int32_t ButtonWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }

// Columns the back buffer is made for: whole strips across the screen, so a 1920 pixel screen with
// 100 pixel strips gives 19. Sizing by the screen rather than the window lets the window be
// resized without a new bitmap. The result is at least 1, also before the strip width is known.
int32_t MaxColumns(const ZoomFamily& f) {
  const int32_t w = f.view->stripWidth;
  if (w <= 0) return 1;
  return std::clamp<int32_t>(gScreenWidth / w, 1, VIEW_MAX_STRIPS);
}

// Index used for every per-mixer table here; an out-of-range current mixer falls back to 0, so
// callers can index without a test of their own.
int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

// Translates a strip position into the channel shown there, through the current mixer's strip
// order. Positions outside the table give -1, which callers must test before indexing channel
// tables.
int ChannelAt(int strip) {
  if (strip < 0 || strip >= CHANNEL_COUNT) return -1;
  return gStripOrder[Mixer()][strip];
}

// Copies the view's place into the shared strip and meter records under the display lock, so a
// reader holding the lock sees one consistent set. It must run after each change of scroll,
// layout, lock or painted strip.
void PublishPlace(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  EnterCriticalSection(&gDisplayLock);
  ViewStripState& s = gViewStrips[f.viewNumber];
  // The painted first strip is published, not the requested one, so readers get the position of
  // the strips that have been drawn and not one still waiting for its redraw.
  s.firstStrip = v.paintedFirstStrip;
  s.visibleCount = v.visibleStrips;
  s.scrollY = v.scrollY;
  s.lock = v.locked;
  MeterViewPlace& m = gMeterViewPlaces[f.meterView];
  m.stripWidth = v.stripWidth;
  m.leftMargin = 0;
  m.moduleTop = v.moduleTop;
  m.clientHeight = v.clientRect.bottom;
  LeaveCriticalSection(&gDisplayLock);
}

// Pulls the first strip back so that a full row of visible strips fits below VIEW_MAX_STRIPS. The
// lower bound is applied last and so wins.
void ClampFirstStrip(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  if (v.firstStrip + v.visibleStrips > VIEW_MAX_STRIPS) v.firstStrip = VIEW_MAX_STRIPS - v.visibleStrips;
  if (v.firstStrip < 0) v.firstStrip = 0;
}

// Keeps the visible part inside the module. With a module of 1200 and 500 visible pixels, an
// offset of 900 becomes 700. When the window shows more than the whole module the first test gives
// a negative offset, which the second turns into 0.
void ClampScroll(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  const int32_t visible = v.clientRect.bottom - v.moduleTop;
  if (v.scrollY + visible > v.moduleHeight) v.scrollY = v.moduleHeight - visible;
  if (v.scrollY < 0) v.scrollY = 0;
}

// Lays the bare module picture of a channel kind into one buffer column, as the ground on which
// the display rows are then drawn. The mixer picks the variant: the FOH one for mixer 0, the MON
// one for the others.
void CopyModule(const ZoomFamily& f, int column, int kind) {
  MixerViewState& v = *f.view;
  if (kind < 0 || kind > 2 || v.backBuffer == nullptr) return;
  const int slot = SkinModuleSlot(kind, Mixer() != 0 ? f.monVariant : f.variant);
  if (SkinHandle(slot) == nullptr) return;
  const BITMAP& module = SkinInfo(slot);
  // The copy is cut to the column's width and the buffer's height, because the size was taken from
  // kind 0 in the FOH variant and another kind's bitmap may be larger; uncut, it would run into
  // the next column.
  CopyDibRect(&v.backBufferInfo, column * v.stripWidth, 0, std::min<int32_t>(module.bmWidth, v.stripWidth),
              std::min<int32_t>(module.bmHeight, v.moduleHeight), &module, 0, 0);
}

// Gives up the processor for a moment between strips while the engine runs, so a long redraw does
// not hold it in one stretch.
void PaceForEngine() {
  if (gEngineRunning) Sleep(1);
}

// True for strips in the half-open range of whole visible strips: with first strip 10 and 4
// visible, 10 to 13 pass and 14 does not.
bool Visible(const ZoomFamily& f, int strip) {
  const MixerViewState& v = *f.view;
  return strip >= v.firstStrip && strip < v.firstStrip + v.visibleStrips;
}

// Shows the buffer rows from the scroll offset on below the name strip. Since the buffer holds the
// modules at full height, a vertical scroll needs just this copy and no drawing. The copy also
// covers the hot marker, which is drawn on the window alone and has to be drawn again afterwards.
void CopyBufferToClient(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  if (v.windowDc == nullptr || v.bufferDc == nullptr || !v.visible) return;
  GuardedBitBlt(v.windowDc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0,
                v.scrollY, SRCCOPY);
}

// Brings the buffer columns in line with the strips now in view, doing as little as it can for
// each. A new buffer or a changed channel kind needs the module picture and a full draw; redrawAll
// repeats the full draw on the existing picture; a different channel of the same kind draws the
// differences from the channel shown before; an unchanged column is left alone.
void DrawStripColumns(const ZoomFamily& f, int redrawAll, bool fresh) {
  MixerViewState& v = *f.view;
  const int m = Mixer();
  // The window may be wider than the buffer, for instance across two monitors; columns beyond the
  // buffer are not drawn.
  const int n = std::min(v.visibleStrips, v.maxColumns);
  for (int j = 0; j < n && v.firstStrip + j < CHANNEL_COUNT; ++j) {
    const int p = v.firstStrip + j;
    const int c = ChannelAt(p);
    if (c < 0) continue;
    const int k = gChannelKind[c];
    if (fresh || k != v.shownKind[m][j]) {
      CopyModule(f, j, k);
      // The module picture has just been copied, so the walk is told to leave out the backgrounds.
      // The flag is global and must be cleared again before any other drawing.
      gSkipBackground = 1;
      DrawZoomFamilyStrip(f, p);
      gSkipBackground = 0;
    } else if (redrawAll) {
      DrawZoomFamilyStrip(f, p);
    } else if (c != v.shownChannel[m][j]) {
      DrawZoomFamilyStripChanges(f, p, v.shownChannel[m][j]);
    }
    // Recording what the column now holds is what lets the next pass skip it or draw differences
    // only.
    v.shownChannel[m][j] = c;
    v.shownKind[m][j] = k;
    PaceForEngine();
  }
  // Columns no longer in view are forgotten, so that they get a full draw when the window grows
  // again, rather than being taken as up to date.
  for (int j = std::max(n, 0); j < v.maxColumns && j < CHANNEL_COUNT; ++j) v.shownChannel[m][j] = v.shownKind[m][j] = -1;
}

// Creates the back buffer once and keeps it; later calls return at once. On failure nothing in the
// view has changed, so a later rebuild or refresh tries again. The buffer DC must already exist.
bool MakeBackBuffer(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  if (v.backBuffer != nullptr) return true;
  const int32_t columns = MaxColumns(f);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = columns * v.stripWidth;
  // The full module height, not the window's, so every scroll position is already drawn.
  info.bmiHeader.biHeight = v.moduleHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(v.bufferDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return false;
  v.backBuffer = section;
  v.backBufferBits = bits;
  // For a DIB section this also fills in the address of the pixels, which CopyModule needs to
  // write into the buffer through this record.
  GetObject(section, sizeof v.backBufferInfo, &v.backBufferInfo);
  SelectObject(v.bufferDc, section);
  v.maxColumns = columns;
  // A new bitmap holds no module pictures. With no kind on record, each column gets its picture on
  // the next pass.
  for (auto& row : v.shownKind) std::fill(std::begin(row), std::end(row), -1);
  return true;
}
}  // namespace

// ============================================================================================
// Window life
// ============================================================================================
void CreateZoomFamilyWindow(const ZoomFamily& f) {
  // Sets up the window, its DCs and the first buffer in an order the steps depend on: sizes from
  // the skin, then the window, then the DCs, then the layout, then the buffer. It gives up quietly
  // when the skin has no module picture or the main window does not exist, and v.window then stays
  // null, which the other functions test.
  if (gViewCallHook) gViewCallHook(VIEW_CREATE, f.viewNumber, 0, 0);
  MixerViewState& v = *f.view;
  v.stripWidth = ModuleWidth(f);
  v.moduleHeight = ModuleHeight(f);
  if (v.stripWidth <= 0 || v.moduleHeight <= 0 || gMainWindow == nullptr) return;
  v.moduleTop = gTitleBarHeight + NameStripHeight();
  const int32_t allowanceW = gThickFrameExtraWidth, allowanceH = gThickFrameExtraHeight;
  const RECT r = SnapFKeyStartRect(f.windowKind, v.stripWidth, VIEW_MAX_STRIPS, allowanceW);
  // The window can shrink to one strip plus the frame, and can grow in height until the whole
  // module shows; beyond that there would be nothing to fill it.
  v.minTrackWidth = v.stripWidth + allowanceW;
  v.minTrackHeight = v.moduleTop + allowanceH + 350;
  v.maxTrackHeight = v.moduleHeight + v.moduleTop + allowanceH;
  v.window = CreateWindowEx(0, f.windowClass, f.titleWord, WS_POPUP | WS_THICKFRAME, r.left, r.top, r.right - r.left,
                            TrackedHeight(v, r), gMainWindow, nullptr, gInstance, nullptr);
  if (v.window == nullptr) return;
  RegisterViewForTouch(v.window);
  // This DC is kept until the window is destroyed. The font and transparent text mode set on it
  // below therefore hold for later title and name drawing, which rely on them.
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
  // The layout gives the number of visible strips, which the rebuild needs to know how many
  // columns to draw.
  LayoutZoomFamily(f, nullptr);
  v.firstStrip = 0;
  v.paintedFirstStrip = 0;
  v.scrollY = 0;
  RebuildZoomFamilyBuffer(f);
}

// Releases everything the view owns and resets its state, so the window can be created again
// afterwards. Calling it without a window does no harm.
void DestroyZoomFamilyWindow(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  EnterCriticalSection(&gDisplayLock);
  if (v.window != nullptr && v.windowDc != nullptr) ReleaseDC(v.window, v.windowDc);
  // The DCs go before the bitmap, because GDI does not delete a bitmap that is still selected into
  // a DC.
  if (v.bufferDc != nullptr) DeleteDC(v.bufferDc);
  if (v.bitmapDc != nullptr) DeleteDC(v.bitmapDc);
  if (v.backBuffer != nullptr) DeleteObject(v.backBuffer);
  HWND window = v.window;
  // The state is cleared before DestroyWindow, so messages sent during the destruction find no
  // window and no DCs to draw with. The window is destroyed outside the lock because that call
  // runs its window procedure before it returns.
  v = MixerViewState{};
  LeaveCriticalSection(&gDisplayLock);
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void HideZoomFamilyWindow(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  // Cleared first, so that ending a grab scroll below does not draw the hot marker on a window
  // that is going away.
  v.visible = 0;
  if (v.window != nullptr) {
    // A hidden window must not keep the cursor confined, the mouse captured or a module drag
    // armed, or the rest of the program could not be used normally.
    ClipCursorToRect(nullptr);
    if (GetCapture() == v.window) ReleaseCapture();
    gModuleDragArmed = 0;
    if (v.grabActive) EndZoomFamilyGrabScroll(f);
    ShowWindow(v.window, SW_HIDE);
  }
  CheckMainMenuItem(f.menuItem, false);
}

void ShowZoomFamilyWindow(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  if (v.window == nullptr) return;
  // A size change made while the window was hidden is drawn into the buffer before the window
  // appears, so its first paint shows the right strips.
  if (v.layoutChanged) RefreshZoomFamily(f, 0, 0);
  v.visible = 1;
  ShowWindow(v.window, SW_SHOW);
  BringWindowToTop(v.window);
  CheckMainMenuItem(f.menuItem, true);
}

// ============================================================================================
// Layout, rebuild, refresh
// ============================================================================================
void LayoutZoomFamily(const ZoomFamily& f, const RECT* proposed) {
  // Derives the rectangles and the strip count from the client area, and marks the layout as
  // changed. It draws nothing; a refresh or rebuild has to follow.
  MixerViewState& v = *f.view;
  if (v.window == nullptr) return;
  RECT client{};
  if (proposed != nullptr) {
    // The proposed rectangle is that of the whole window, so the frame is taken off: 816 wide with
    // a 16 pixel frame allowance gives a client width of 800.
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
  // Only whole strips count: 850 pixels with 100 pixel strips give 8, and the remaining 50 pixels
  // belong to no strip. Zero is possible, so users of this count must not divide by it.
  v.visibleStrips = v.stripWidth > 0 ? std::clamp<int32_t>(client.right / v.stripWidth, 0, VIEW_MAX_STRIPS) : 0;
  v.layoutChanged = 1;
  PublishPlace(f);
}

void RebuildZoomFamilyBuffer(const ZoomFamily& f) {
  // Draws all visible columns from scratch, whatever the record says they hold. It puts nothing
  // but the hot marker on the window itself; showing the buffer is left to the caller.
  MixerViewState& v = *f.view;
  if (v.window == nullptr || v.stripWidth <= 0 || v.moduleHeight <= 0) return;
  v.layoutChanged = 0;
  if (!MakeBackBuffer(f)) return;
  ClampFirstStrip(f);
  ClampScroll(f);
  ++gDeferPresent;
  DrawStripColumns(f, 0, true);
  if (gDeferPresent > 0) --gDeferPresent;
  DrawZoomFamilyHotMarker(f, gHotStrip);
  v.paintedFirstStrip = v.firstStrip;
  PublishPlace(f);
}

// The usual redraw after a change of strip, mixer or layout: it clamps the position, updates the
// columns that differ, and paints the window at once if asked. Without a buffer yet it falls back
// to a full rebuild, which already publishes the place.
void RefreshZoomFamily(const ZoomFamily& f, int redrawAll, int invalidate) {
  if (gViewCallHook) gViewCallHook(VIEW_REFRESH, f.viewNumber, redrawAll, invalidate);
  MixerViewState& v = *f.view;
  if (v.window == nullptr) return;
  v.layoutChanged = 0;
  ClampScroll(f);
  if (v.backBuffer == nullptr) {
    RebuildZoomFamilyBuffer(f);
    if (invalidate && v.visible) {
      InvalidateRect(v.window, nullptr, FALSE);
      UpdateWindow(v.window);
    }
    return;
  }
  ClampFirstStrip(f);
  ++gDeferPresent;
  DrawStripColumns(f, redrawAll, false);
  if (gDeferPresent > 0) --gDeferPresent;
  EnterCriticalSection(&gDisplayLock);
  // From here until the count is taken back, the buffer already holds the new strips while
  // paintedFirstStrip still names the old one. Both are changed under the display lock so that a
  // reader can tell the two states apart.
  ++v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  if (invalidate) {
    InvalidateRect(v.window, nullptr, FALSE);
    // Forces the paint now instead of when the queue is idle, so the window shows the new strips
    // before paintedFirstStrip is moved on.
    UpdateWindow(v.window);
  }
  EnterCriticalSection(&gDisplayLock);
  v.paintedFirstStrip = v.firstStrip;
  if (v.pendingRedraws > 0) --v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  PublishPlace(f);
}

// Redraws the visible strips in place: whole strips with all set, otherwise just the parameters
// whose current value differs from the last notified one. The notified values are not updated in
// this function.
void RedrawZoomFamilyChanges(const ZoomFamily& f, int all) {
  if (gViewCallHook) gViewCallHook(VIEW_REDRAW_CHANGES, f.viewNumber, all, 0);
  MixerViewState& v = *f.view;
  if (v.window == nullptr || v.backBuffer == nullptr) return;
  const int m = Mixer();
  for (int j = 0; j < v.visibleStrips; ++j) {
    const int p = v.firstStrip + j;
    const int c = ChannelAt(p);
    if (c < 0) continue;
    if (all) {
      DrawZoomFamilyStrip(f, p);
    } else {
      for (int k = 0; k < PARAM_COUNT; ++k)
        if (gChannelParams[m][c][k] != gNotifiedParams[m][c][k]) DrawZoomFamilyParam(f, p, k);
    }
    PaceForEngine();
  }
}

void RedrawZoomFamilyLabels(const ZoomFamily& f) {
  const MixerViewState& v = *f.view;
  if (v.window == nullptr) return;
  // The label parameters of all the channel kinds are drawn for each strip without testing its
  // kind. DrawZoomFamilyParam leaves out strips that are not in view.
  for (int j = 0; j < v.visibleStrips; ++j) {
    const int p = v.firstStrip + j;
    for (int param : {static_cast<int>(CP_IN_LABEL), static_cast<int>(CP_AUXM_LABEL), static_cast<int>(CP_RTN_LABEL),
                      static_cast<int>(CP_OUT_LABEL)})
      DrawZoomFamilyParam(f, p, param);
  }
}

// ============================================================================================
// Walks
// ============================================================================================
void LocateZoomFamilyCursor(const ZoomFamily& f) {
  // Turns the cursor position into the strip, channel, kind, mixer and module point that the
  // control handlers work on. With strips 100 wide, module top 60, scroll 200 and first strip 3, a
  // cursor at 250, 100 gives strip 5 and module point 50, 240.
  const MixerViewState& v = *f.view;
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  const int32_t column = v.stripWidth > 0 ? x / v.stripWidth : 0;
  gModuleX = v.stripWidth > 0 ? x % v.stripWidth : 0;
  gModuleY = y - v.moduleTop + v.scrollY;
  gEditStrip = std::clamp<int32_t>(v.firstStrip + column, 0, CHANNEL_COUNT - 1);
  gEditChannel = ChannelAt(gEditStrip);
  // Channel 0 stands in for a strip without a channel, so the kind lookup that follows stays
  // inside its table.
  if (gEditChannel < 0) gEditChannel = 0;
  gEditKind = gChannelKind[gEditChannel];
  gEditMixer = Mixer();
  // Pointing at a strip also makes its channel hot, but not while a contact is active.
  if (gActiveContact == -1) SelectHotChannel(gEditChannel, 0, f.viewNumber);
}

namespace {
int Dispatch(const ZoomFamily& f, const ControlRow* rows, int32_t bound, int walk) {
  const MixerViewState& v = *f.view;
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  // The title bar, the name strip and the leftover space right of the last whole strip hold no
  // controls. Refusing them here matters, since the cursor lookup would clamp them to some strip.
  if (y < v.moduleTop || x < 0 || x >= v.visibleStrips * v.stripWidth) return 0;
  // This must come before the walk, which works on the edit strip, channel and mixer set here.
  LocateZoomFamilyCursor(f);
  return WalkControlRows(rows, bound, walk, v.window, gEditMixer);
}
}  // namespace

int DispatchZoomFamilyClick(const ZoomFamily& f) { return Dispatch(f, f.clickRows, f.clickBound, WALK_CLICK); }
int DispatchZoomFamilyRightClick(const ZoomFamily& f) {
  return Dispatch(f, f.rightClickRows, f.rightClickBound, WALK_RIGHT);
}

void DrawZoomFamilyStrip(const ZoomFamily& f, int strip) {
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayRows(f.displayRows, f.displayBound, f.view->window, strip, c, Mixer());
}

void DrawZoomFamilyStripChanges(const ZoomFamily& f, int strip, int previousChannel) {
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayRowsChanged(f.displayRows, f.displayBound, f.view->window, strip, c, Mixer(), previousChannel);
}

// Redraws one parameter of one strip, and can be called for any strip: those out of view, or
// without a channel, are ignored.
void DrawZoomFamilyParam(const ZoomFamily& f, int strip, int parameter) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_PARAM, f.viewNumber, strip, parameter);
  const MixerViewState& v = *f.view;
  if (v.window == nullptr || v.backBuffer == nullptr || !Visible(f, strip)) return;
  const int c = ChannelAt(strip);
  if (c < 0) return;
  WalkDisplayParam(f.displayRows, f.displayBound, v.window, strip, c, Mixer(), parameter);
}

// ============================================================================================
// Title, name strip, hot marker
// ============================================================================================
void FormatViewTitle(const char* prefix, int mixer, char* text, int size) {
  FormatViewTitleWith(prefix, MixerNames, mixer, text, size);
}

// Builds the title from the view's word and the mixer's name. A mixer other than 0 also shows the
// label of its first output if it has one: "Zoom", "MON 3" and "Drums" give "Zoom  [ MON 3 {Drums}
// ]". The precision limits and snprintf keep long names within the caller's buffer.
void FormatViewTitleWith(const char* prefix, const char (*names)[MIXER_NAME_CHARS], int mixer, char* text, int size) {
  const int m = mixer >= 0 && mixer < MIXER_COUNT ? mixer : 0;
  if (m != 0 && gChannelLabels[m][FIRST_OUTPUT][0] != 0)
    std::snprintf(text, size, "%s  [ %.47s {%.24s} ]", prefix, names[m], gChannelLabels[m][FIRST_OUTPUT]);
  else
    std::snprintf(text, size, "%s  [ %.47s ]", prefix, names[m]);
}

// Numbers start at 1 within each kind, so channel 0 is "Input 01" and FIRST_RETURN + 4 is "Rtn
// 05". A channel out of range gives an empty text.
void FormatLongChannelName(int channel, char* text, int size) {
  if (channel < 0 || channel >= CHANNEL_COUNT) std::snprintf(text, size, "%s", "");
  else if (channel < FIRST_RETURN) std::snprintf(text, size, "Input %02d", channel + 1);
  else if (channel < FIRST_OUTPUT) std::snprintf(text, size, "Rtn %02d", channel - FIRST_RETURN + 1);
  else std::snprintf(text, size, "Out %02d", channel - FIRST_OUTPUT + 1);
}

// Draws one strip's name cell: the channel name on top, and the user's label below it in the small
// font. The DC must already have the UI font and transparent text mode.
void DrawViewChannelName(HDC dc, int x, int width, int moduleTop, int channel, int mixer, int centreBelow) {
  if (dc == nullptr || channel < 0 || channel >= CHANNEL_COUNT) return;
  RECT r{x, gTitleBarHeight + 2, x + width, moduleTop - 2};
  // The disable switch is read from mixer 0 whichever mixer is shown. The cross is drawn before
  // the texts so that they stay on top of it.
  if (gChannelKind[channel] == CK_INPUT && gChannelParams[0][channel][CP_IN_DISABLE] != 0) DrawRedCross(dc, &r, 0, 0);
  char name[24];
  FormatLongChannelName(channel, name, sizeof name);
  DrawText(dc, name, -1, &r, DT_CENTER | DT_WORDBREAK);
  const char* label = mixer >= 0 && mixer < MIXER_COUNT ? gChannelLabels[mixer][channel] : "";
  if (label[0] == 0) return;
  if (gSmallFont != nullptr) SelectObject(dc, gSmallFont);
  RECT l{x + 2, gTitleBarHeight + 20, x + width - 2, moduleTop};
  DrawText(dc, label, -1, &l, DT_SINGLELINE | (LabelIsCentred(label, centreBelow) ? DT_CENTER : DT_LEFT));
  // The DC is shared with the title and the other cells, so the UI font is put back for them.
  if (gUiFont != nullptr) SelectObject(dc, gUiFont);
}

int LabelIsCentred(const char* label, int centreBelow) {
  // The limit itself is not included: with 9, a label of 8 characters is centred and one of 9
  // starts at the left, so that a long label loses its end rather than both sides.
  return label != nullptr && std::strlen(label) < static_cast<size_t>(centreBelow) ? 1 : 0;
}

// Draws the title text on the window, over a freshly painted bar if asked. As the text is drawn
// transparent, a changed title needs the bar repainted or the old text would show through.
void DrawZoomFamilyTitle(const ZoomFamily& f, int repaintBar) {
  const MixerViewState& v = *f.view;
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  if (repaintBar) PaintTitleBar(v.window, v.windowDc, 1, 0);
  char text[160];
  FormatViewTitleWith(f.titleWord, f.mixerNames, Mixer(), text, sizeof text);
  RECT r{TITLE_TEXT_LEFT, 0, v.titleRect.right, gTitleBarHeight};
  const COLORREF old = SetTextColor(v.windowDc, gActiveWindow == v.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(v.windowDc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
  SetTextColor(v.windowDc, old);
}

// Repeats the background bitmap across the client width below the title bar. The last tile may run
// past the edge, where the DC clips it.
void DrawViewNameStripTile(const MixerViewState& v, HDC dc) {
  if (v.moduleTop == 0 || dc == nullptr || SkinHandle(SB_Z_CLIENT) == nullptr || v.bitmapDc == nullptr) return;
  const int32_t w = SkinInfo(SB_Z_CLIENT).bmWidth, h = SkinInfo(SB_Z_CLIENT).bmHeight;
  if (w <= 0) return;
  HGDIOBJ old = SelectObject(v.bitmapDc, SkinHandle(SB_Z_CLIENT));
  for (int32_t x = 0; x < v.clientRect.right; x += w) GuardedBitBlt(dc, x, gTitleBarHeight, w, h, v.bitmapDc, 0, 0, SRCCOPY);
  // A bitmap can be selected into one DC at a time, so it is given back for other users of the
  // same skin bitmap.
  SelectObject(v.bitmapDc, old);
}

void DrawZoomFamilyChannelNames(const ZoomFamily& f) {
  const MixerViewState& v = *f.view;
  if (v.windowDc == nullptr) return;
  for (int j = 0; j < v.visibleStrips; ++j)
    DrawViewChannelName(v.windowDc, j * v.stripWidth, v.stripWidth, v.moduleTop, ChannelAt(v.firstStrip + j), Mixer(),
                        f.labelCentreBelow);
}

// Inverts the name cell of a strip, leaving a small margin. Since it inverts what is there, a
// second call on the same strip takes the highlight away, and calls must come in pairs. Strip 5
// with first strip 3 and width 100 is inverted from x 201 for 98 pixels.
void InvertZoomFamilyStripHighlight(const ZoomFamily& f, int strip) {
  const MixerViewState& v = *f.view;
  if (v.windowDc == nullptr || !v.visible || !Visible(f, strip) || v.moduleTop <= gTitleBarHeight + 2) return;
  const int x = (strip - v.firstStrip) * v.stripWidth;
  PatBlt(v.windowDc, x + 1, gTitleBarHeight + 1, v.stripWidth - 2, v.moduleTop - gTitleBarHeight - 3, DSTINVERT);
}

// Marks the hot strip with a 2 pixel bar down each side. The bars go on the window and not into
// the buffer, so the buffer keeps a clean copy to erase them with. An earlier marker is not
// removed here; that takes EraseZoomFamilyHotMarker first.
void DrawZoomFamilyHotMarker(const ZoomFamily& f, int strip) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_HOT_MARKER, f.viewNumber, strip, 0);
  MixerViewState& v = *f.view;
  if (!v.visible || v.window == nullptr || v.windowDc == nullptr || strip == -1) return;
  if (!Visible(f, strip)) {
    // The hot strip is out of view, so no marker is on record and a later erase has nothing to do.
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

void EraseZoomFamilyHotMarker(const ZoomFamily& f) {
  if (gViewCallHook) gViewCallHook(VIEW_ERASE_HOT_MARKER, f.viewNumber, 0, 0);
  MixerViewState& v = *f.view;
  if (!v.visible || v.hotColumn == -1 || v.windowDc == nullptr) return;
  // The rectangle kept from drawing is used rather than one worked out from the strip, because the
  // first strip may have changed since.
  const RECT& r = v.hotMarkerRect;
  GuardedBitBlt(v.windowDc, r.left, r.top, r.right - r.left, r.bottom - r.top, v.bufferDc, r.left,
                v.scrollY + r.top - v.moduleTop, SRCCOPY);
  v.hotColumn = -1;
}

// ============================================================================================
// Strips, kinds, lock
// ============================================================================================
void SetZoomFamilyFirstStrip(const ZoomFamily& f, int strip) {
  // Moves the row so that the given strip comes first, or as near as the end of the row allows,
  // and repaints at once. The scroll offset is taken over even when the strip number is then
  // refused.
  MixerViewState& v = *f.view;
  if (v.window == nullptr) {
    ViewStripState& s = gViewStrips[f.viewNumber];
    // Without a window only the shared record is kept, limited so that a full row still fits: with
    // 8 visible strips, a request for 147 is stored as 142. An unknown count is taken as 1.
    const int last = 150 - (s.visibleCount > 0 ? s.visibleCount : 1);
    s.firstStrip = std::clamp(strip, 0, last);
    if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, f.viewNumber, s.firstStrip, 0);
    return;
  }
  // The console model may have set the kind's remembered offset into the mirror.
  v.scrollY = gViewStrips[f.viewNumber].scrollY;
  if (strip < 0 || strip >= VIEW_MAX_STRIPS) return;
  if (strip != v.firstStrip) {
    v.firstStrip = strip;
    if (strip + v.visibleStrips > VIEW_MAX_STRIPS) v.firstStrip = VIEW_MAX_STRIPS - v.visibleStrips;
  }
  RefreshZoomFamily(f, 0, 1);
  if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, f.viewNumber, v.firstStrip, 0);
}

void SetZoomFamilyScroll(const ZoomFamily& f, int32_t scrollY) {
  MixerViewState& v = *f.view;
  // The shared record is written even without a window. With one, PublishPlace replaces the value
  // with the clamped offset.
  gViewStrips[f.viewNumber].scrollY = scrollY;
  if (v.window == nullptr) return;
  v.scrollY = scrollY;
  ClampScroll(f);
  PublishPlace(f);
  CopyBufferToClient(f);
}

// One command for three states: from either locked state it goes to off, and from off it goes to
// on, or to hold while Shift is down. The title bar is repainted afterwards if there is a window.
void ToggleZoomFamilyLock(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  if (v.locked != ZOOM_LOCK_OFF) v.locked = ZOOM_LOCK_OFF;
  else v.locked = IsKeyDown(VK_SHIFT) ? ZOOM_LOCK_HOLD : ZOOM_LOCK_ON;
  PublishPlace(f);
  if (v.windowDc != nullptr) DrawZoomFamilyTitle(f, 1);
}

// Moves the hot strip by one or by a page, in strip order rather than channel order, and stops at
// the ends without wrapping.
void StepZoomFamilyHotStrip(const ZoomFamily& f, int right, int page) {
  const MixerViewState& v = *f.view;
  const int h = gHotStrip;
  const int32_t* order = gStripOrder[Mixer()];
  if (right && !page) {
    if (h > 148) return;
    SelectHotChannel(order[h + 1], 0, f.viewNumber);
  } else if (right) {
    // A page is counted from the first visible strip, not the hot one: with first strip 10 and 4
    // visible, paging right from strip 12 selects strip 14. Close to the end it selects the last
    // strip.
    const int target = h + v.visibleStrips > 149 ? order[149] : order[std::min(v.firstStrip + v.visibleStrips, 149)];
    SelectHotChannel(target, 1, f.viewNumber);
  } else if (!page) {
    if (h <= 0) return;
    SelectHotChannel(order[h - 1], 0, f.viewNumber);
  } else {
    // With first strip 10 and 4 visible this selects strip 6; when less than a page is left it
    // selects strip 0.
    const int target = v.visibleStrips < v.firstStrip ? order[v.firstStrip - v.visibleStrips] : order[0];
    SelectHotChannel(target, 1, f.viewNumber);
  }
}

// Goes round the three kinds: input, return, output and back to input, or the other way. The
// target is the first channel of the kind by channel number, wherever the strip order has put it.
void JumpZoomFamilyKind(const ZoomFamily& f, int next) {
  const int kind = HotChannelKind();
  if (next) SelectHotChannel(kind == CK_INPUT ? FIRST_RETURN : kind == CK_RETURN ? FIRST_OUTPUT : 0, 1, f.viewNumber);
  else SelectHotChannel(kind == CK_OUTPUT ? FIRST_RETURN : kind == CK_RETURN ? 0 : FIRST_OUTPUT, 1, f.viewNumber);
}

// ============================================================================================
// Vertical scrolling and sections
// ============================================================================================
void ScrollZoomFamilyDown(const ZoomFamily& f, int pixels) {
  MixerViewState& v = *f.view;
  if (v.window == nullptr) return;
  // The largest offset that still fills the window: a module of 1200 with top 60 and client bottom
  // 560 gives 700, so a step of 100 from 650 stops at 700. At the limit the function returns
  // without copying.
  const int32_t limit = std::max<int32_t>(0, v.moduleHeight + v.moduleTop - v.clientRect.bottom);
  const int32_t next = std::min<int32_t>(v.scrollY + pixels, limit);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace(f);
  CopyBufferToClient(f);
}

void ScrollZoomFamilyUp(const ZoomFamily& f, int pixels) {
  MixerViewState& v = *f.view;
  if (v.window == nullptr || pixels == 0) return;
  const int32_t next = std::max<int32_t>(v.scrollY - pixels, 0);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace(f);
  CopyBufferToClient(f);
}

int HotChannel() { return ChannelAt(gHotStrip); }

// Without a hot channel the kind is input, so section steps and kind jumps always have a kind to
// work with.
int HotChannelKind() {
  const int c = HotChannel();
  return c >= 0 ? gChannelKind[c] : CK_INPUT;
}

int32_t ZoomFamilyVisibleBottom(const ZoomFamily& f) {
  const MixerViewState& v = *f.view;
  // With scroll 200, client bottom 560 and module top 60 the bottom edge lies at module y 700.
  return v.scrollY + v.clientRect.bottom - v.moduleTop;
}

void MoveZoomFamilyToLine(const ZoomFamily& f, int32_t line) {
  MixerViewState& v = *f.view;
  if (v.window == nullptr) return;
  // No clamp follows here; the offset is used as PlaceSectionLine returns it.
  v.scrollY = PlaceSectionLine(line, v.clientRect.bottom, v.moduleTop, v.moduleHeight, 1);
  PublishPlace(f);
  CopyBufferToClient(f);
}

void MoveExplodedWithSection(int32_t line, int32_t moduleHeight, int channel) {
  if (!gEpldView.visible) return;
  // A caller without a module height of its own passes 0, and the Exploded view's height is used.
  const int32_t limit = moduleHeight > 0 ? moduleHeight : gEpldView.moduleHeight;
  SetEpldMixerScroll(PlaceSectionLine(line, gEpldView.clientRect.bottom, gEpldView.moduleTop, limit, 1));
  SetEpldMixerChannel(channel);
}

// ============================================================================================
// Edge scroll, grab scroll
// ============================================================================================
void ScrollZoomFamilyStripRight(const ZoomFamily& f, int moveCursor) {
  // Moves one strip to the right while the cursor is at the edge, until the last strip is in view.
  // The pause at the end blocks the calling thread and so sets the pace when called repeatedly.
  const MixerViewState& v = *f.view;
  if (v.firstStrip + v.visibleStrips >= VIEW_MAX_STRIPS) return;
  StepZoomFamilyHotStrip(f, 1, 0);
  if (moveCursor) {
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(v.window, &p);
    // The cursor is put at a fixed distance from the right border, measured by the edge zone, and
    // keeps its height. The way through client coordinates is needed because the cursor calls work
    // in screen coordinates.
    p.x = v.clientRect.right - VIEW_EDGE_ZONE + 1;
    ClientToScreen(v.window, &p);
    SetCursorPos(p.x, p.y);
  }
  Sleep(VIEW_EDGE_PAUSE_MS);
}

void ScrollZoomFamilyStripLeft(const ZoomFamily& f, int moveCursor) {
  const MixerViewState& v = *f.view;
  if (v.firstStrip == 0) return;
  StepZoomFamilyHotStrip(f, 0, 0);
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

void BeginZoomFamilyGrabScroll(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  // A second start would move the anchor in the middle of a scroll.
  if (v.grabActive) return;
  BeginViewGrabScroll(v);
}

void TrackZoomFamilyGrabScroll(const ZoomFamily& f) {
  MixerViewState& v = *f.view;
  if (!v.grabActive || v.window == nullptr) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(v.window, &p);
  // The anchor stays where the grab began, so the distance acts as a speed: with the cursor held
  // 10 pixels below it, each call scrolls another 10 pixels.
  const int32_t d = p.y - v.grabAnchorY;
  if (d > 0) ScrollZoomFamilyDown(f, d);
  else if (d < 0) ScrollZoomFamilyUp(f, -d);
}

void EndZoomFamilyGrabScroll(const ZoomFamily& f) {
  EndViewGrabScroll(*f.view);
  // The copies made while scrolling have covered the marker, so it is drawn again.
  DrawZoomFamilyHotMarker(f, gHotStrip);
}

// The grab scroll's capture, cursor confinement below the module top and the mouse-track thread.
void BeginViewGrabScroll(MixerViewState& v) {
  if (v.window == nullptr) return;
  SetCapture(v.window);
  RECT w{};
  GetWindowRect(v.window, &w);
  // In screen coordinates: the frame is taken off on all sides and the module top added, which
  // keeps the cursor on the modules.
  RECT clip{w.left + gThickFrameX, w.top + v.moduleTop + gThickFrameY, w.right - gThickFrameX, w.bottom - gThickFrameY};
  ClipCursorToRect(&clip);
  gCurrentCursor = gProgramCursors[1];  // "VScrollCursor"
  if (gCurrentCursor != nullptr) SetCursor(gCurrentCursor);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(v.window, &p);
  v.grabAnchorY = p.y;
  // Anchor and active flag are set, and the park request cleared, before the thread is resumed, so
  // that it finds the scroll ready and no old request to stop.
  v.grabActive = 1;
  gMouseTrackParkRequest = 0;
  if (gMouseTrackThread != nullptr) ResumeThread(gMouseTrackThread);
}

void EndViewGrabScroll(MixerViewState& v) {
  ClipCursorToRect(nullptr);
  // The capture is released only if this window still has it, so that another window's capture is
  // not broken.
  if (v.window != nullptr && GetCapture() == v.window) ReleaseCapture();
  ShowArrowCursor();
  v.grabActive = 0;
  // The thread is not suspended from here, only asked to park, so it can stop at a point of its
  // own choosing.
  gMouseTrackParkRequest = 1;
}

// ============================================================================================
// Channel menu, the Full view from the Zoom view
// ============================================================================================
void ShowZoomFamilyChannelMenu(const ZoomFamily& f, int leftAligned) {
  const MixerViewState& v = *f.view;
  const int m = Mixer();
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendChannelMenuItems(menu, m, gHotStrip, -1);
  // Access rights count only on a network; without one the user gets the FOH rights.
  const int rights = gNetworkMode != NET_MODE_OFF ? gOwnRights : UR_FOH;
  for (int mixer = 0; mixer < MIXER_COUNT; ++mixer) {
    char text[96];
    if (mixer != 0 && gChannelLabels[mixer][FIRST_OUTPUT][0] != 0)
      std::snprintf(text, sizeof text, "%.47s %.24s", MixerNames[mixer], gChannelLabels[mixer][FIRST_OUTPUT]);
    else
      std::snprintf(text, sizeof text, "%.47s", MixerNames[mixer]);
    UINT flags = MF_STRING | (mixer == 0 ? MF_MENUBARBREAK : 0u) | (mixer == gCurrentMixer ? MF_CHECKED : 0u);
    bool allowed = true;
    // Mixers the user may not open are shown greyed: without access all of them, with MON rights
    // mixer 0, and with a right from 1 to 24 all but the mixer of that number. Right 5, for
    // example, leaves mixer 5 alone enabled.
    if (rights == UR_NO_ACCESS) allowed = false;
    else if (rights == UR_MON) allowed = mixer != 0;
    else if (rights >= 1 && rights <= 24) allowed = mixer == rights;
    if (!allowed) flags |= MF_GRAYED;
    AppendMenu(menu, flags, 10150 + mixer, text);
    if (mixer == 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  }
  const int command = TrackChannelMenu(menu, gChannelMenuHook, v.window, leftAligned);
  if (command >= CHANNEL_MENU_FIRST_ID && command < CHANNEL_MENU_FIRST_ID + CHANNEL_COUNT) {
    // The id holds a strip position, not a channel, so it has to go through the strip order below.
    const int p = command - CHANNEL_MENU_FIRST_ID;
    if (p == v.firstStrip && p == gHotStrip) return;
    SelectHotChannel(gStripOrder[m][p], 1, f.viewNumber);
  } else if (command >= 10150 && command < 10150 + MIXER_COUNT) {
    SelectMixer(command - 10150);
  }
}

void ShowFullMixerFromZoomFamily(const ZoomFamily& f) {
  // Sets gEditStrip from the cursor, which the rest of the function uses to bring the same strip
  // to the front of the Full view.
  LocateZoomFamilyCursor(f);
  MixerViewState& full = gFullView;
  if (full.window == nullptr) return;
  SetFullMixerFirstStrip(gEditStrip);
  RefreshFullMixer(0, 1);
  DrawFullMixerHotMarker(gEditStrip);
  if (!full.visible) {
    full.visible = 1;
    ShowWindow(full.window, SW_SHOW);
    CheckMainMenuItem(40004, true);
    // Drawing on a hidden window leaves nothing on the screen, so the marker is drawn again once
    // the window is shown.
    DrawFullMixerHotMarker(gEditStrip);
  }
  ActivateWindow(full.window);
}

// ============================================================================================
// The Zoom view's entries
// ============================================================================================
namespace {
const ZoomFamily& Z() { return kZoomFamily; }
}  // namespace

void CreateZoomMixerWindow() { CreateZoomFamilyWindow(Z()); }
void DestroyZoomMixerWindow() { DestroyZoomFamilyWindow(Z()); }
void HideZoomMixerWindow() { HideZoomFamilyWindow(Z()); }
void ShowZoomMixerWindow() { ShowZoomFamilyWindow(Z()); }
void LayoutZoomMixer(const RECT* proposed) { LayoutZoomFamily(Z(), proposed); }
void RebuildZoomMixerBuffer() { RebuildZoomFamilyBuffer(Z()); }
void RefreshZoomMixer(int redrawAll, int invalidate) { RefreshZoomFamily(Z(), redrawAll, invalidate); }
void RedrawZoomMixerChanges(int all) { RedrawZoomFamilyChanges(Z(), all); }
void RedrawZoomMixerLabels() { RedrawZoomFamilyLabels(Z()); }
void LocateZoomMixerCursor() { LocateZoomFamilyCursor(Z()); }
int DispatchZoomMixerClick() { return DispatchZoomFamilyClick(Z()); }
int DispatchZoomMixerRightClick() { return DispatchZoomFamilyRightClick(Z()); }
void DrawZoomMixerStrip(int strip) { DrawZoomFamilyStrip(Z(), strip); }
void DrawZoomMixerStripChanges(int strip, int previousChannel) { DrawZoomFamilyStripChanges(Z(), strip, previousChannel); }
void DrawZoomMixerParam(int strip, int parameter) { DrawZoomFamilyParam(Z(), strip, parameter); }
void DrawZoomMixerTitle(int repaintBar) { DrawZoomFamilyTitle(Z(), repaintBar); }
void DrawZoomMixerNameStripBack(HDC dc) { DrawViewNameStripTile(gZoomView, dc); }
void DrawZoomMixerChannelNames() { DrawZoomFamilyChannelNames(Z()); }
void InvertZoomMixerStripHighlight(int strip) { InvertZoomFamilyStripHighlight(Z(), strip); }
void DrawZoomMixerHotMarker(int strip) { DrawZoomFamilyHotMarker(Z(), strip); }
void EraseZoomMixerHotMarker() { EraseZoomFamilyHotMarker(Z()); }
void SetZoomMixerFirstStrip(int strip) { SetZoomFamilyFirstStrip(Z(), strip); }
void SetZoomMixerScroll(int32_t scrollY) { SetZoomFamilyScroll(Z(), scrollY); }
void ToggleZoomMixerLock() { ToggleZoomFamilyLock(Z()); }
void StepZoomMixerHotStrip(int right, int page) { StepZoomFamilyHotStrip(Z(), right, page); }
void JumpZoomMixerNextKind() { JumpZoomFamilyKind(Z(), 1); }
void JumpZoomMixerPrevKind() { JumpZoomFamilyKind(Z(), 0); }
void ScrollZoomMixerDown(int pixels) { ScrollZoomFamilyDown(Z(), pixels); }
void ScrollZoomMixerUp(int pixels) { ScrollZoomFamilyUp(Z(), pixels); }
void ScrollZoomMixerStripRight(int moveCursor) { ScrollZoomFamilyStripRight(Z(), moveCursor); }
void ScrollZoomMixerStripLeft(int moveCursor) { ScrollZoomFamilyStripLeft(Z(), moveCursor); }
void BeginZoomMixerGrabScroll() { BeginZoomFamilyGrabScroll(Z()); }
void TrackZoomMixerGrabScroll() { TrackZoomFamilyGrabScroll(Z()); }
void EndZoomMixerGrabScroll() { EndZoomFamilyGrabScroll(Z()); }
void ShowZoomMixerChannelMenu(int leftAligned) { ShowZoomFamilyChannelMenu(Z(), leftAligned); }
void ShowFullMixerFromZoomMixer() { ShowFullMixerFromZoomFamily(Z()); }

// Brings the next section stop below the visible bottom edge to that edge. The stops depend on the
// hot channel's kind. At the module's end nothing moves.
void StepZoomMixerSectionDown() {
  const MixerViewState& v = gZoomView;
  if (v.window == nullptr) return;
  const int32_t b = ZoomFamilyVisibleBottom(Z());
  if (b >= v.moduleHeight) return;
  MoveZoomFamilyToLine(Z(), SectionStepDownLine(HotChannelKind(), b));
  // The move has copied the buffer over the marker.
  DrawZoomMixerHotMarker(gHotStrip);
}

void StepZoomMixerSectionUp() {
  const MixerViewState& v = gZoomView;
  if (v.window == nullptr) return;
  const int32_t b = ZoomFamilyVisibleBottom(Z());
  if (b <= 0) return;
  MoveZoomFamilyToLine(Z(), SectionStepUpLine(HotChannelKind(), b));
  DrawZoomMixerHotMarker(gHotStrip);
}

// Jumps to a section line if the hot channel's kind has that section; the first argument is not
// used. Inputs take any line. Returns and outputs ignore the input, EQ, dynamics and FX lines.
void JumpZoomMixerToSection(int, int y) {
  const int ch = ChannelAt(gHotStrip);
  if (ch < 0) return;
  const int kind = gChannelKind[ch];
  int32_t line = y;
  if (kind == CK_INPUT) {
    // Jumping to an input's input section also brings that channel up in the IOIH display.
    if (y == ZOOM_LINE_INPUT) ShowIoihChannelOfInput(ch);
  } else if (y == ZOOM_LINE_INPUT || y == ZOOM_LINE_EQ || y == ZOOM_LINE_DYNAMICS || y == ZOOM_LINE_FX) {
    return;
  } else if (y == ZOOM_LINE_AUX) {
    // An output has no place to go for the aux line, while a return goes to the aux master line
    // instead.
    if (kind == CK_OUTPUT) return;
    line = ZOOM_LINE_AUX_MASTER;
  }
  // The hold lock keeps this view's modules where they are, but a shown Exploded view still
  // follows the jump.
  if (gZoomView.locked != ZOOM_LOCK_HOLD) MoveZoomFamilyToLine(Z(), line);
  DrawZoomMixerHotMarker(gHotStrip);
  MoveExplodedWithSection(line, gZoomView.moduleHeight, ch);
}

namespace {
// Worked out from the skin and the title bar alone, so the sizes can be asked for before the
// window exists.
ViewSkinSizes ZoomFamilySkinSizes(const ZoomFamily& f) {
  return {ModuleWidth(f), gTitleBarHeight + NameStripHeight(), ModuleHeight(f)};
}
}  // namespace

ViewSkinSizes ZoomMixerSkinSizes() { return ZoomFamilySkinSizes(kZoomFamily); }
ViewSkinSizes TouchMixerSkinSizes() { return ZoomFamilySkinSizes(kTouchFamily); }
