// The IOIH control view: the I/O interface's 120 input channels as one row of identical strips
// on the Full view's frame. Strip n shows and edits the interface settings that FOH input n
// keeps (gain, second gain, mic/line, 48 V, pad), whatever mixer is current. The view has its
// own hot channel and uses the console model's IOIH selection and gang; it has no vertical
// scroll and no lock. The window procedure is in ioih_view_input.cpp.
//
// Sections: window life | layout, rebuild, refresh | walks | title and name strip |
// hot channel and scrolling | channel menu
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/view_channel_menu.h"
#include "views/view_frame.h"
#include "views/views.h"

// Ranges from 0 to 119. It is kept apart from the window, so a channel chosen before the window
// exists is marked once it does.
int32_t gIoihHotChannel = 0;

namespace {
MixerViewState& V() { return gIoihView; }

constexpr int kColumnItems = 30;  // channel menu items per column

// The size helpers give 0 while the skin bitmap is absent. Callers rely on that: window creation
// and the buffer rebuild stop on a zero size, which also keeps MakeBackBuffer from dividing by
// zero.
int32_t ModuleWidth() { return SkinHandle(SB_IOIH_MODULE) ? SkinInfo(SB_IOIH_MODULE).bmWidth : 0; }
int32_t ModuleHeight() { return SkinHandle(SB_IOIH_MODULE) ? SkinInfo(SB_IOIH_MODULE).bmHeight : 0; }
int32_t NameStripHeight() { return SkinHandle(SB_Z_CLIENT) ? SkinInfo(SB_Z_CLIENT).bmHeight : 0; }
int32_t ButtonWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }

// The end is exclusive: with firstStrip 10 and 8 visible strips, channels 10 to 17 count as
// visible.
bool Visible(int channel) {
  const MixerViewState& v = V();
  return channel >= v.firstStrip && channel < v.firstStrip + v.visibleStrips;
}

// The mirror the console model reads (selection highlights, edge scroll).
void PublishPlace() {
  const MixerViewState& v = V();
  // The fields change together under the lock, so a reader that takes it cannot pair a new first
  // strip with an old count.
  EnterCriticalSection(&gDisplayLock);
  ViewStripState& s = gViewStrips[VN_IOIH];
  s.firstStrip = v.firstStrip;
  s.visibleCount = v.visibleStrips;
  s.scrollY = 0;
  s.lock = 0;
  LeaveCriticalSection(&gDisplayLock);
}

void ClampFirstStrip() {
  MixerViewState& v = V();
  // Pulls the row back so the last screen stays full: first strip 118 with 8 visible would end at
  // 126, so it becomes 112.
  if (v.firstStrip + v.visibleStrips > IOIH_CHANNELS) v.firstStrip = IOIH_CHANNELS - v.visibleStrips;
  if (v.firstStrip < 0) v.firstStrip = 0;
}

void PaceForEngine() {
  // Called after each strip drawn, this gives up the processor between strips while the engine
  // runs, at the price of a slower redraw.
  if (gEngineRunning) Sleep(1);
}

// Strip width, module height and top from the skin and the title bar.
void ApplyGeometry() {
  MixerViewState& v = V();
  v.stripWidth = ModuleWidth();
  v.moduleHeight = ModuleHeight();
  v.moduleTop = gTitleBarHeight + NameStripHeight();
  UpdateIoihMixerTrackLimits();
}

// As many strips as the screen holds, at most 120: all of them are rendered.
bool MakeBackBuffer() {
  MixerViewState& v = V();
  // An existing buffer is kept whatever its size, so a change of strip width or module height has
  // to drop it first, as RenewIoihMixerFrame does.
  if (v.backBuffer != nullptr) return true;
  // A screen 1920 wide with strips of 80 gives 24 columns. The count comes from the screen and not
  // the window, so widening the window needs no new buffer.
  const int32_t columns = std::clamp<int32_t>(gScreenWidth / v.stripWidth, 1, IOIH_CHANNELS);
  if (!MakeViewBackBuffer(v, columns * v.stripWidth, v.moduleHeight)) return false;
  v.maxColumns = columns;
  return true;
}
}  // namespace

void UpdateIoihMixerTrackLimits() {
  MixerViewState& v = V();
  const int32_t width = ModuleWidth();
  v.minTrackWidth = width + gThickFrameExtraWidth;
  v.maxTrackWidth = IOIH_CHANNELS * width + gThickFrameExtraWidth;
  // Minimum and maximum height are equal, so only the width can be dragged. It runs from 1 to 120
  // strips: with strips of 80 and an allowance of 16, from 96 to 9616.
  v.minTrackHeight = gTitleBarHeight + NameStripHeight() + ModuleHeight() + gThickFrameExtraHeight;
  v.maxTrackHeight = v.minTrackHeight;
}

void RenewIoihMixerFrame() {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  // The old sizes are read before ApplyGeometry overwrites them. They decide whether the buffer
  // still fits; if it does, it is drawn over and not allocated again.
  const int32_t width = v.stripWidth, height = v.moduleHeight;
  EnterCriticalSection(&gDisplayLock);
  ApplyGeometry();
  if (width != v.stripWidth || height != v.moduleHeight) DropViewBackBuffer(v);
  LeaveCriticalSection(&gDisplayLock);
  // The layout comes first because the rebuild needs its strip count to clamp the first strip, and
  // because the layout sets layoutChanged, which the rebuild clears.
  LayoutIoihMixer(nullptr);
  RebuildIoihMixerBuffer();
}

// ============================================================================================
// Window life
// ============================================================================================
void CreateIoihMixerWindow() {
  if (gViewCallHook) gViewCallHook(VIEW_CREATE, VN_IOIH, 0, 0);
  MixerViewState& v = V();
  ApplyGeometry();
  if (v.stripWidth <= 0 || v.moduleHeight <= 0 || gMainWindow == nullptr) return;
  // The height is the fixed one of the tracking limits whatever the stored height.
  const RECT r = SnapFKeyStartRect(WK_IOIH, v.stripWidth, IOIH_CHANNELS, gThickFrameExtraWidth);
  // Created without WS_VISIBLE, so the view is laid out and drawn while hidden and appears only
  // through ShowIoihMixerWindow.
  v.window = CreateWindowEx(0, "KUV_IOIHMIXER", "IOIH Control", WS_POPUP | WS_THICKFRAME, r.left, r.top,
                            r.right - r.left, TrackedHeight(v, r), gMainWindow, nullptr, gInstance, nullptr);
  if (v.window == nullptr) return;
  RegisterViewForTouch(v.window);
  OpenViewDcs(v);
  v.hotColumn = -1;
  LayoutIoihMixer(nullptr);
  v.firstStrip = 0;
  RebuildIoihMixerBuffer();
}

void DestroyIoihMixerWindow() { CloseViewFrame(V()); }

void ShowIoihMixerWindow() {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  // Work left over from the hidden time is done before the window appears. A pending full render
  // comes first, since it includes the layout and the redraw that layoutChanged asks for.
  if (v.fullRenderPending) {
    v.fullRenderPending = 0;
    RenewIoihMixerFrame();
  } else if (v.layoutChanged) {
    RefreshIoihMixer(0);
  }
  // Set before ShowWindow because title, highlight and marker drawing all test it, and showing or
  // activating the window can already call for them.
  v.visible = 1;
  ShowWindow(v.window, SW_SHOW);
  BringWindowToTop(v.window);
  ActivateWindow(v.window);
  CheckMainMenuItem(40433, true);
}

void HideIoihMixerWindow() {
  MixerViewState& v = V();
  v.visible = 0;
  if (gViewCallHook) gViewCallHook(VIEW_HIDE, VN_IOIH, 0, 0);
  if (v.window != nullptr) {
    // A hidden window must not go on confining the pointer or holding the capture, or the mouse
    // would stay tied to it.
    ClipCursorToRect(nullptr);
    if (GetCapture() == v.window) ReleaseCapture();
    gModuleDragArmed = 0;
    ShowWindow(v.window, SW_HIDE);
  }
  CheckMainMenuItem(40433, false);
}

// ============================================================================================
// Layout, rebuild, refresh
// ============================================================================================
void LayoutIoihMixer(const RECT* proposed) {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  ApplyGeometry();
  RECT client{};
  // A proposed rectangle is the whole window, so the frame's extra size is taken off to get the
  // client area. Null means the window's present client area.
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
  // Only whole strips count: a client width of 500 with strips of 80 gives 6, and the remaining 20
  // pixels belong to no strip.
  v.visibleStrips = v.stripWidth > 0 ? std::clamp<int32_t>(client.right / v.stripWidth, 0, IOIH_CHANNELS) : 0;
  v.scrollY = 0;
  v.layoutChanged = 1;
  PublishPlace();
}

void RebuildIoihMixerBuffer() {
  MixerViewState& v = V();
  if (v.window == nullptr || v.stripWidth <= 0 || v.moduleHeight <= 0) return;
  v.layoutChanged = 0;
  if (!MakeBackBuffer()) return;
  ClampFirstStrip();
  PublishPlace();
  // This flag covers only the loop below, where the module bitmap is laid down before each strip
  // is drawn. gDeferPresent is a counter instead, so an outer hold survives the decrement at the
  // end.
  gSkipBackground = 1;
  ++gDeferPresent;
  const BITMAP& module = SkinInfo(SB_IOIH_MODULE);
  // Fills the columns beyond the window's edge as well, so that widening the window uncovers
  // finished strips. At first strip 112 with 24 columns, the loop stops after 8, at channel 119.
  for (int i = 0; i < v.maxColumns && v.firstStrip + i < IOIH_CHANNELS; ++i) {
    CopyDibRect(&v.backBufferInfo, i * v.stripWidth, 0, v.stripWidth, v.moduleHeight, &module, 0, 0);
    DrawIoihMixerStrip(v.firstStrip + i);
    PaceForEngine();
  }
  if (gDeferPresent > 0) --gDeferPresent;
  gSkipBackground = 0;
  // Also recomputes the marker's column and rectangle, which the old geometry may have left in the
  // wrong place.
  DrawIoihMixerHotMarker(gIoihHotChannel);
}

void RefreshIoihMixer(int invalidate) {
  if (gViewCallHook) gViewCallHook(VIEW_REFRESH, VN_IOIH, 1, invalidate);
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  v.layoutChanged = 0;
  if (v.backBuffer == nullptr) {
    RebuildIoihMixerBuffer();
  } else {
    ClampFirstStrip();
    PublishPlace();
    ++gDeferPresent;
    // Draws only the strips on screen, over what the buffer already holds; unlike the rebuild, it
    // does not copy the module bitmap first.
    for (int i = 0; i < std::min(v.visibleStrips, v.maxColumns); ++i) {
      DrawIoihMixerStrip(v.firstStrip + i);
      PaceForEngine();
    }
    if (gDeferPresent > 0) --gDeferPresent;
  }
  if (invalidate) {
    // FALSE skips the background erase, since the paint covers the area anyway, and UpdateWindow
    // has the paint done before this returns.
    InvalidateRect(v.window, nullptr, FALSE);
    UpdateWindow(v.window);
  }
}

// ============================================================================================
// Walks
// ============================================================================================
void LocateIoihMixerCursor() {
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  // With strips of 80 and first strip 10, x = 250 is column 3, so the channel is 13 and gModuleX
  // is 10. The clamp keeps a pointer outside the window on a real channel.
  const int32_t column = v.stripWidth > 0 ? x / v.stripWidth : 0;
  const int channel = std::clamp<int32_t>(v.firstStrip + column, 0, IOIH_CHANNELS - 1);
  gModuleX = v.stripWidth > 0 ? x % v.stripWidth : 0;
  gModuleY = y >= v.moduleTop ? y - v.moduleTop : y;
  gEditStrip = gEditChannel = channel;
  gEditKind = CK_INPUT;
  // While a touch contact is being handled the hot channel stays put, because selecting another
  // one could scroll the strips under the finger.
  if (gActiveContact == -1) SelectIoihChannel(channel, 0);
}

int DispatchIoihMixerClick() {
  const MixerViewState& v = V();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY;
  // Misses the title, the name strip and the leftover pixels right of the last whole strip; 0
  // tells the caller that nothing was hit.
  if (y < v.moduleTop || x < 0 || x >= v.visibleStrips * v.stripWidth) return 0;
  // Has to come before the walk, which is not passed the channel or the position inside the
  // module; they are left in globals here.
  LocateIoihMixerCursor();
  return WalkIoihControlRows(IoihClickRows, 100, v.window);
}

void DrawIoihMixerStrip(int channel) {
  const MixerViewState& v = V();
  if (channel < 0 || channel >= IOIH_CHANNELS || v.window == nullptr || v.backBuffer == nullptr) return;
  // The buffer holds maxColumns strips from firstStrip on, so with first strip 10 and 24 columns a
  // channel outside 10 to 33 has no place to be drawn.
  if (channel - v.firstStrip < 0 || channel - v.firstStrip >= v.maxColumns) return;
  WalkDisplayRows(IoihDisplayRows, 100, v.window, channel, channel, 0);
}

void DrawIoihMixerParam(int channel, int param) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_PARAM, VN_IOIH, channel, param);
  const MixerViewState& v = V();
  // A changed setting on a channel out of view is not drawn now; scrolling to it redraws its strip
  // through RefreshIoihMixer.
  if (v.window == nullptr || v.backBuffer == nullptr || !Visible(channel)) return;
  if (channel - v.firstStrip >= v.maxColumns) return;
  WalkDisplayParam(IoihDisplayRows, 100, v.window, channel, channel, 0, param);
}

// ============================================================================================
// Title and name strip
// ============================================================================================
void DrawIoihMixerTitle(int repaintBar) {
  const MixerViewState& v = V();
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  if (repaintBar) PaintTitleBar(v.window, v.windowDc, 1, 0);
  RECT r{TITLE_TEXT_LEFT, 0, v.titleRect.right, gTitleBarHeight};
  const COLORREF old = SetTextColor(v.windowDc, gActiveWindow == v.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(v.windowDc, "IOIH Control", -1, &r, DT_SINGLELINE | DT_VCENTER);
  // The view keeps this device context between calls, so the text colour is put back for the next
  // user.
  SetTextColor(v.windowDc, old);
}

void DrawIoihMixerNameStripBack(HDC dc) { DrawViewNameStripTile(V(), dc); }

void DrawIoihMixerChannelNames() {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr) return;
  for (int j = 0; j < v.visibleStrips && v.firstStrip + j < IOIH_CHANNELS; ++j) {
    char caption[24];
    // Channels count from 0 but captions from 1, so channel 0 reads "IOIH - 001" and channel 119
    // "IOIH - 120".
    std::snprintf(caption, sizeof caption, "IOIH - %03u", static_cast<unsigned>(v.firstStrip + j + 1));
    RECT r{j * v.stripWidth, gTitleBarHeight + 8, (j + 1) * v.stripWidth, v.moduleTop - 2};
    DrawText(v.windowDc, caption, -1, &r, DT_CENTER | DT_WORDBREAK);
  }
}

void InvertIoihMixerStripHighlight(int channel) {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr || !v.visible || !Visible(channel) || v.moduleTop <= gTitleBarHeight + 2) return;
  const int x = (channel - v.firstStrip) * v.stripWidth;
  // DSTINVERT undoes itself, so a second call for the same strip removes the highlight; calls have
  // to come in pairs. The guard above ensures a height of at least one row.
  PatBlt(v.windowDc, x + 1, gTitleBarHeight + 1, v.stripWidth - 2, v.moduleTop - gTitleBarHeight - 2, DSTINVERT);
}

// ============================================================================================
// Hot channel and scrolling
// ============================================================================================
void DrawIoihMixerHotMarker(int channel) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_HOT_MARKER, VN_IOIH, channel, 0);
  MixerViewState& v = V();
  if (channel < 0 || channel >= IOIH_CHANNELS) return;
  // An off-screen channel only clears the marker column; gIoihHotChannel keeps its value.
  if (!Visible(channel)) {
    v.hotColumn = -1;
    return;
  }
  gIoihHotChannel = channel;
  v.hotColumn = channel - v.firstStrip;
  const int32_t x = v.hotColumn * v.stripWidth;
  v.hotMarkerRect = RECT{x, v.moduleTop, x + v.stripWidth, v.clientRect.bottom};
  if (v.visible && v.windowDc != nullptr) FillViewHotMarker(v, x);
}

void EraseIoihMixerHotMarker() {
  if (gViewCallHook) gViewCallHook(VIEW_ERASE_HOT_MARKER, VN_IOIH, 0, 0);
  MixerViewState& v = V();
  if (v.visible && v.hotColumn != -1 && v.windowDc != nullptr && v.bufferDc != nullptr) {
    const RECT& r = v.hotMarkerRect;
    // The source row is 0 because the buffer begins at the top of the modules and this view does
    // not scroll vertically.
    GuardedBitBlt(v.windowDc, r.left, r.top, r.right - r.left, r.bottom - r.top, v.bufferDc, r.left, 0, SRCCOPY);
  }
  v.hotColumn = -1;
}

void SelectIoihChannel(int channel, int scrollToFirst) {
  // Asking for the channel that is already hot does nothing, even with scrollToFirst. Out-of-range
  // values, such as the -1 of IoihChannelOfInput, are ignored too.
  if (channel < 0 || channel >= IOIH_CHANNELS || channel == gIoihHotChannel) return;
  if (gTouchSectionView.visible) HideTouchSectionWindow();
  MixerViewState& v = V();
  if (v.window == nullptr) {
    gIoihHotChannel = channel;
    return;
  }
  // Without scrollToFirst the view moves only as far as needed: with first strip 10 and 8 visible,
  // channel 20 makes 13 the first strip, so 20 is the last one shown.
  if (scrollToFirst) SetIoihMixerFirstStrip(channel);
  else if (channel < v.firstStrip) SetIoihMixerFirstStrip(channel);
  else if (channel >= v.firstStrip + v.visibleStrips) SetIoihMixerFirstStrip(channel - v.visibleStrips + 1);
  // The erase has to come first, as it uses the old marker rectangle, which the draw overwrites.
  EraseIoihMixerHotMarker();
  DrawIoihMixerHotMarker(channel);
}

void SetIoihMixerFirstStrip(int channel) {
  MixerViewState& v = V();
  if (channel == v.firstStrip || channel < 0 || channel >= IOIH_CHANNELS) return;
  // Near the end the requested channel is not the leftmost one: with 8 visible strips, channel 118
  // gives first strip 112.
  v.firstStrip = std::min<int32_t>(channel, IOIH_CHANNELS - v.visibleStrips);
  if (v.firstStrip < 0) v.firstStrip = 0;
  if (gViewCallHook) gViewCallHook(VIEW_SET_FIRST_STRIP, VN_IOIH, v.firstStrip, 0);
  RefreshIoihMixer(1);
}

void StepIoihMixerHotStrip(int right, int page) {
  const MixerViewState& v = V();
  const int h = gIoihHotChannel;
  if (right ? h >= IOIH_CHANNELS - 1 : h <= 0) return;
  if (!page) {
    SelectIoihChannel(right ? h + 1 : h - 1, 0);
  } else if (right) {
    // Pages from the first strip, not the hot one: with first strip 16, 8 visible and hot channel
    // 20, the target is 24. Less than a page from the end, it is 119.
    SelectIoihChannel(h + v.visibleStrips >= IOIH_CHANNELS ? IOIH_CHANNELS - 1 : v.firstStrip + v.visibleStrips, 1);
  } else {
    SelectIoihChannel(v.firstStrip <= v.visibleStrips ? 0 : v.firstStrip - v.visibleStrips, 1);
  }
}

void ScrollIoihMixerStripRight(int moveCursor) {
  const MixerViewState& v = V();
  if (v.firstStrip + v.visibleStrips >= IOIH_CHANNELS) return;
  // Moves the hot channel by one, so the strips scroll only once it passes the right edge.
  StepIoihMixerHotStrip(1, 0);
  // Puts the pointer just inside the edge zone, so a drag held there can go on scrolling; the
  // pause below sets the pace.
  if (moveCursor) PutCursorAtClientX(v.window, v.clientRect.right - VIEW_EDGE_ZONE + 1);
  if (v.window != nullptr) Sleep(VIEW_EDGE_PAUSE_MS);
}

void ScrollIoihMixerStripLeft(int moveCursor) {
  const MixerViewState& v = V();
  if (v.firstStrip == 0) return;
  StepIoihMixerHotStrip(0, 0);
  if (moveCursor) PutCursorAtClientX(v.window, v.moduleRect.left + VIEW_EDGE_ZONE - 1);
  if (v.window != nullptr) Sleep(VIEW_EDGE_PAUSE_MS);
}

// Device input pairs 1-60 feed IOIH channels 0-119, the left half the even one; an R Only
// input takes the right half.
int IoihChannelOfInput(int inputChannel) {
  if (inputChannel < 0 || inputChannel >= FIRST_RETURN) return -1;
  const int32_t source = gChannelParams[0][inputChannel][CP_IN_SOURCE];
  if (source < 1 || source > 60) return -1;
  // Source 5 gives 2 * 4 = 8, or 9 when the mode is 4. Sources outside 1 to 60 have returned -1
  // already.
  return 2 * (source - 1) + (gChannelParams[0][inputChannel][CP_IN_MODE] == 4 ? 1 : 0);
}

void ShowIoihChannelOfInput(int inputChannel) { SelectIoihChannel(IoihChannelOfInput(inputChannel), 1); }

// ============================================================================================
// Channel menu
// ============================================================================================
void ShowIoihMixerChannelMenu(int leftAligned) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  for (int c = 0; c < IOIH_CHANNELS; ++c) {
    char text[24];
    std::snprintf(text, sizeof text, "IOIH - %03u", static_cast<unsigned>(c + 1));
    UINT flags = MF_STRING;
    // Items 30, 60 and 90 each start a new column, which makes four columns of 30.
    if (c > 0 && c % kColumnItems == 0) flags |= MF_MENUBARBREAK;
    if (c == gIoihHotChannel) flags |= MF_CHECKED;
    AppendMenu(menu, flags, CHANNEL_MENU_FIRST_ID + c, text);
  }
  const int command = TrackChannelMenu(menu, gChannelMenuHook, V().window, leftAligned);
  // The menu id less CHANNEL_MENU_FIRST_ID is the channel. Any result outside the 120 ids leaves
  // the hot channel as it was.
  if (command >= CHANNEL_MENU_FIRST_ID && command < CHANNEL_MENU_FIRST_ID + IOIH_CHANNELS)
    SelectIoihChannel(command - CHANNEL_MENU_FIRST_ID, 1);
}

// Taken straight from the skin and the title bar, not from gIoihView, so the sizes are right even
// before the view has been laid out.
ViewSkinSizes IoihMixerSkinSizes() { return {ModuleWidth(), gTitleBarHeight + NameStripHeight(), ModuleHeight()}; }
