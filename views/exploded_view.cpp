// The Exploded mixer view: one channel of a mixer of its own as a single Zoom module, in a fixed
// width dialog-frame window that pops up beside a strip of the Full or Monitor F view, and the
// custom fader taper's editor. Window life, rebuild, names, scrolling, sections, the walks and
// the window procedure (through the views' shared mouse input).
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
#include "views/view_mouse_input.h"
#include "views/views.h"

namespace {
// Keeps one whole channel strip in a back buffer and shows the part that fits the window. Choosing
// a channel redraws the buffer through RebuildEpldMixerBuffer, while scrolling and painting only
// copy from it. All state sits in gEpldView, and PublishPlace mirrors the strip, scroll offset and
// size into shared tables under gDisplayLock, so it must follow each change to them.
// CreateEpldMixerWindow comes first; until then most functions return early on the null window.
// The window procedure offers messages to the shared mouse handlers before it deals with keys,
// painting and sizes itself.
MixerViewState& V() { return gEpldView; }

// The variant numbers for SkinModuleSlot, which must agree with those the element renderers use to
// restore backgrounds.
constexpr int kZoomVariant = 1, kZoomMonVariant = 4;

// Clamped because the result indexes the strip order and parameter tables directly.
int ViewMixer() { return std::clamp<int32_t>(V().viewMixer, 0, MIXER_COUNT - 1); }

// shownStrip is a position in the mixer's strip order, not a channel number; the order table
// translates it.
int ShownChannel() {
  const int p = std::clamp<int32_t>(V().shownStrip, 0, CHANNEL_COUNT - 1);
  return gStripOrder[ViewMixer()][p];
}

// Without the skin bitmap the height is 0, and the module then starts right below the title bar.
int32_t NameStripHeight() { return SkinHandle(SB_Z_CLIENT) ? SkinInfo(SB_Z_CLIENT).bmHeight : 0; }
int32_t ButtonWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }
int32_t FrameWidth() { return 2 * gDialogFrameX; }
int32_t FrameHeight() { return 2 * gDialogFrameY; }

void PublishPlace() {
  MixerViewState& v = V();
  // Both tables are written in one locked section, so a reader that holds the lock sees strip,
  // scroll offset and place change together.
  EnterCriticalSection(&gDisplayLock);
  ViewStripState& s = gViewStrips[VN_EPLD];
  s.currentStrip = v.shownStrip;
  s.shownChannel = ShownChannel();
  s.scrollY = v.scrollY;
  s.lock = v.locked;
  MeterViewPlace& m = gMeterViewPlaces[MV_EPLD];
  m.viewMixer = v.viewMixer;
  m.stripWidth = v.stripWidth;
  m.leftMargin = 0;
  m.moduleTop = v.moduleTop;
  m.clientHeight = v.clientRect.bottom;
  LeaveCriticalSection(&gDisplayLock);
}

void ClampScroll() {
  MixerViewState& v = V();
  const int32_t visible = v.clientRect.bottom - v.moduleTop;
  // The order matters: a module shorter than the window gives a negative offset here, which the
  // next line turns into 0. A module of 900 with 600 visible limits the offset to 300; a module of
  // 500 gives -100 and then 0.
  if (v.scrollY + visible > v.moduleHeight) v.scrollY = v.moduleHeight - visible;
  if (v.scrollY < 0) v.scrollY = 0;
}

void CopyBufferToClient() {
  MixerViewState& v = V();
  if (v.windowDc == nullptr || v.bufferDc == nullptr || !v.visible) return;
  GuardedBitBlt(v.windowDc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0,
                v.scrollY, SRCCOPY);
}

// The kind of the hot strip, which may differ from the strip shown; the section steps choose their
// lines by it.
int HotKindInViewMixer() {
  const int c = gStripOrder[ViewMixer()][std::clamp<int32_t>(gHotStrip, 0, CHANNEL_COUNT - 1)];
  return gChannelKind[c];
}

void MoveToLine(int32_t line) {
  MixerViewState& v = V();
  v.scrollY = PlaceSectionLine(line, v.clientRect.bottom, v.moduleTop, v.moduleHeight, 1);
  PublishPlace();
  CopyBufferToClient();
}
}  // namespace

int32_t ZoomModuleHeight() {
  const int slot = SkinModuleSlot(0, kZoomVariant);
  return SkinHandle(slot) ? SkinInfo(slot).bmHeight : 0;
}

// ============================================================================================
// Window life
// ============================================================================================
void CreateEpldMixerWindow() {
  // The hook runs before the checks, so it also sees calls that then do nothing.
  if (gViewCallHook) gViewCallHook(VIEW_CREATE, VN_EPLD, 0, 0);
  MixerViewState& v = V();
  const int slot = SkinModuleSlot(0, kZoomVariant);
  v.stripWidth = SkinHandle(slot) ? SkinInfo(slot).bmWidth : 0;
  v.moduleHeight = ZoomModuleHeight();
  // Without a module bitmap there is no size to build from, so no window is made and the handle
  // stays null.
  if (v.stripWidth <= 0 || v.moduleHeight <= 0 || gMainWindow == nullptr) return;
  v.moduleTop = gTitleBarHeight + NameStripHeight();
  const int32_t width = v.stripWidth + FrameWidth();
  RECT main{};
  GetClientRect(gMainWindow, &main);
  // Fills the main window below its title bar, but leaves at least 350 pixels of module visible
  // even when the main window is smaller.
  const int32_t height = std::max<int32_t>(main.bottom - gTitleBarHeight - 4, v.moduleTop + FrameHeight() + 350);
  // Equal limits fix the width. The window procedure hands all four limits to WM_GETMINMAXINFO, so
  // they are set before the window exists.
  v.minTrackWidth = v.maxTrackWidth = width;
  v.minTrackHeight = v.moduleTop + FrameHeight() + 350;
  v.maxTrackHeight = height;
  v.window = CreateWindowEx(0, "KUV_EPLDMIXER", "E Mixer", WS_POPUP | WS_DLGFRAME, 0, gTitleBarHeight, width, height,
                            gMainWindow, nullptr, gInstance, nullptr);
  if (v.window == nullptr) return;
  RegisterViewForTouch(v.window);
  // This DC is held as long as the window lives, so the font and text mode set below stay in
  // force. DestroyEpldMixerWindow releases it.
  v.windowDc = GetDC(v.window);
  v.bufferDc = CreateCompatibleDC(v.windowDc);
  v.bitmapDc = CreateCompatibleDC(v.windowDc);
  for (HDC dc : {v.windowDc, v.bufferDc}) {
    if (gUiFont != nullptr) SelectObject(dc, gUiFont);
    // Transparent text keeps the module picture visible behind the letters.
    SetBkMode(dc, TRANSPARENT);
  }
  // Needed even though WM_SIZE also does this: a size message sent during creation finds v.window
  // still null and is ignored.
  LayoutEpldMixer();
  v.shownStrip = 0;
  v.viewMixer = 0;
  v.visibleStrips = 1;
  PublishPlace();
}

void DestroyEpldMixerWindow() {
  MixerViewState& v = V();
  // The lock keeps other holders from using the DCs or the buffer while they are being freed.
  EnterCriticalSection(&gDisplayLock);
  if (v.window != nullptr && v.windowDc != nullptr) ReleaseDC(v.window, v.windowDc);
  // The DC goes before the back buffer, because a bitmap cannot be deleted while it is selected
  // into a DC.
  if (v.bufferDc != nullptr) DeleteDC(v.bufferDc);
  if (v.bitmapDc != nullptr) DeleteDC(v.bitmapDc);
  if (v.backBuffer != nullptr) DeleteObject(v.backBuffer);
  HWND window = v.window;
  // The state is cleared before DestroyWindow, so messages sent during destruction meet an empty
  // view and a second call does nothing.
  v = MixerViewState{};
  LeaveCriticalSection(&gDisplayLock);
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void HideEpldMixerWindow() {
  if (gViewCallHook) gViewCallHook(VIEW_HIDE, VN_EPLD, 0, 0);
  MixerViewState& v = V();
  // Hiding keeps the window, DCs and back buffer, so the view can be shown again without creating
  // them.
  v.visible = 0;
  if (v.window != nullptr) {
    if (v.grabActive) EndEpldMixerGrabScroll();
    ShowWindow(v.window, SW_HIDE);
  }
  // The window remembered by the taper editor may be gone by now, hence the IsWindow test.
  if (v.returnFocus != nullptr && IsWindow(v.returnFocus)) ActivateWindow(v.returnFocus);
  if (gTaperEditOpen) {
    // The edited taper becomes the Custom law.
    gTaperEditOpen = 0;
    gFaderLawPresets[FL_CUSTOM] = gFaderTaper;
    RefreshControllerStrips(-1, -1, 0);
  }
}

// The custom taper editor: input 1 of the view's mixer with the fader section at the bottom,
// beside the cursor; the view active before gets the focus back.
void ShowEpldMixerTaperEditor() {
  MixerViewState& v = V();
  v.returnFocus = gActiveWindow;
  if (v.window == nullptr) {
    gViewStrips[VN_EPLD].scrollY = 0;
    SetEpldMixerChannel(0);
    v.visible = 1;
    return;
  }
  // Must come before SetEpldMixerChannel, which loads the scroll offset from the mirror;
  // SetEpldMixerScroll writes the offset there as well.
  SetEpldMixerScroll(PlaceSectionLine(ZOOM_LINE_FADER, v.clientRect.bottom, v.moduleTop, v.moduleHeight, 1));
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT own{};
  GetWindowRect(v.window, &own);
  int32_t x = cursor.x + 20;
  // Flips to the left of the cursor when the right side has no room. On a 1920 wide screen, a 100
  // wide window at cursor 1850 would end at 1970, so it goes to 1730.
  if (gScreenWidth > 0 && x + (own.right - own.left) > gScreenWidth) x = cursor.x - 20 - (own.right - own.left);
  // Set before the channel is chosen, because the rebuild repaints the window only when it is
  // visible.
  v.visible = 1;
  SetWindowPos(v.window, nullptr, std::max<int32_t>(x, 0), own.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  SetEpldMixerChannel(0);
  ActivateWindow(v.window);
}

// ============================================================================================
// Layout, channel, rebuild
// ============================================================================================
void LayoutEpldMixer() {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  RECT client{};
  GetClientRect(v.window, &client);
  v.clientRect = client;
  v.moduleRect = client;
  // The module area starts below the title bar and name strip, and the button takes the right end
  // of the title bar.
  v.moduleRect.top = v.moduleTop;
  v.titleRect = RECT{0, 0, client.right - ButtonWidth(), gTitleBarHeight};
  v.buttonRect = RECT{client.right - ButtonWidth(), 0, client.right, gTitleBarHeight};
  PublishPlace();
}

void SetEpldMixerChannel(int channel) {
  if (gViewCallHook) gViewCallHook(VIEW_SET_CHANNEL, VN_EPLD, channel, 0);
  MixerViewState& v = V();
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  const int p = ChannelToStrip(ViewMixer(), channel);
  // The channel has no strip in this mixer, so the view keeps what it shows.
  if (p < 0) return;
  // The console model may have set the kind's remembered offset into the mirror.
  if (v.window != nullptr) v.scrollY = gViewStrips[VN_EPLD].scrollY;
  v.shownStrip = p;
  gViewStrips[VN_EPLD].currentStrip = p;
  gViewStrips[VN_EPLD].shownChannel = channel;
  // The edit globals follow the shown channel, so that later edits go to it.
  gEditStrip = p;
  gEditChannel = channel;
  gEditKind = gChannelKind[channel];
  RebuildEpldMixerBuffer();
}

void SetEpldMixerScroll(int32_t scrollY) {
  MixerViewState& v = V();
  // The mirror keeps the wanted offset even without a window. With one, PublishPlace overwrites it
  // with the clamped value. Nothing is repainted here; that is left to the caller.
  gViewStrips[VN_EPLD].scrollY = scrollY;
  v.scrollY = scrollY;
  if (v.window == nullptr) return;
  ClampScroll();
  PublishPlace();
}

void RebuildEpldMixerBuffer() {
  MixerViewState& v = V();
  if (v.window == nullptr || v.stripWidth <= 0 || v.moduleHeight <= 0) return;
  // The buffer is made once and holds the whole module, not just the visible part, so scrolling
  // needs no redrawing.
  if (v.backBuffer == nullptr) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = v.stripWidth;
    info.bmiHeader.biHeight = v.moduleHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(v.bufferDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section == nullptr) return;
    v.backBuffer = section;
    v.backBufferBits = bits;
    // The renderers copy bitmaps through this description of the section, so it has to be filled
    // before the first draw.
    GetObject(section, sizeof v.backBufferInfo, &v.backBufferInfo);
    SelectObject(v.bufferDc, section);
  }
  ClampScroll();
  const int c = ShownChannel();
  const int kind = gChannelKind[c];
  const int slot = SkinModuleSlot(kind, ViewMixer() != 0 ? kZoomMonVariant : kZoomVariant);
  // The whole module is copied in one go below, so the rows need not restore their own background.
  // Raising gDeferPresent stops each row from going to the window singly; both must be undone
  // before returning, or later single draws would go wrong.
  gSkipBackground = 1;
  ++gDeferPresent;
  if (SkinHandle(slot) != nullptr) {
    const BITMAP& module = SkinInfo(slot);
    // Copies only the common area, since the buffer was sized from the kind 0 module and another
    // module may differ.
    CopyDibRect(&v.backBufferInfo, 0, 0, std::min<int32_t>(module.bmWidth, v.stripWidth),
                std::min<int32_t>(module.bmHeight, v.moduleHeight), &module, 0, 0);
  }
  DrawEpldMixerStrip(v.shownStrip);
  gSkipBackground = 0;
  if (gDeferPresent > 0) --gDeferPresent;
  PublishPlace();
  if (v.visible) {
    // Invalidating and updating at once paints the finished buffer now and not when the queue is
    // next empty.
    InvalidateRect(v.window, nullptr, FALSE);
    UpdateWindow(v.window);
  }
}

void RedrawEpldMixerChanges(int all) {
  if (gViewCallHook) gViewCallHook(VIEW_REDRAW_CHANGES, VN_EPLD, all, 0);
  MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr || !v.visible) return;
  if (all) {
    DrawEpldMixerStrip(v.shownStrip);
    return;
  }
  const int m = ViewMixer(), c = ShownChannel();
  // Only parameters that differ from their last notified value are drawn. The notified copy is
  // read here, not updated.
  for (int k = 0; k < PARAM_COUNT; ++k)
    if (gChannelParams[m][c][k] != gNotifiedParams[m][c][k]) DrawEpldMixerParam(v.shownStrip, k);
}

void RedrawEpldMixerLabels() {
  const MixerViewState& v = V();
  if (v.window == nullptr) return;
  // Label parameters are requested for several kinds without first checking the kind of the shown
  // channel.
  for (int param : {static_cast<int>(CP_IN_LABEL), static_cast<int>(CP_AUXM_LABEL), static_cast<int>(CP_RTN_LABEL),
                    static_cast<int>(CP_OUT_LABEL)})
    DrawEpldMixerParam(v.shownStrip, param);
}

void DrawEpldMixerStrip(int strip) {
  const MixerViewState& v = V();
  // Requests for any other strip are dropped, as this view has only one.
  if (strip != v.shownStrip) return;
  WalkDisplayRows(ZoomDisplayRows, 270, v.window, strip, ShownChannel(), ViewMixer());
}

void DrawEpldMixerParam(int strip, int parameter) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_PARAM, VN_EPLD, strip, parameter);
  const MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr || strip != v.shownStrip) return;
  WalkDisplayParam(ZoomDisplayRows, 270, v.window, strip, ShownChannel(), ViewMixer(), parameter);
}

// ============================================================================================
// Title, names, lock
// ============================================================================================
void DrawEpldMixerTitle(int repaintBar) {
  const MixerViewState& v = V();
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  // Repainting the bar clears the old caption. Paint passes 0 because it has just drawn the bar
  // itself.
  if (repaintBar) PaintTitleBar(v.window, v.windowDc, 1, 0);
  RECT r{TITLE_TEXT_LEFT, 0, v.titleRect.right, gTitleBarHeight};
  const COLORREF old = SetTextColor(v.windowDc, gActiveWindow == v.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(v.windowDc, "E Mixer", -1, &r, DT_SINGLELINE | DT_VCENTER);
  // The colour must be put back, because this DC is kept and used for other text.
  SetTextColor(v.windowDc, old);
}

void DrawEpldMixerNameStripBack(HDC dc) { DrawViewNameStripTile(V(), dc); }

void DrawEpldMixerChannelNames() {
  const MixerViewState& v = V();
  DrawViewChannelName(v.windowDc, 0, v.stripWidth, v.moduleTop, ShownChannel(), ViewMixer());
}

void InvertEpldMixerStripHighlight() {
  const MixerViewState& v = V();
  // Leaves out name strips too low to hold the highlight, which includes a skin without the name
  // strip bitmap.
  if (v.windowDc == nullptr || !v.visible || v.moduleTop <= gTitleBarHeight + 2) return;
  PatBlt(v.windowDc, 1, gTitleBarHeight + 1, v.stripWidth - 2, v.moduleTop - gTitleBarHeight - 3, DSTINVERT);
}

void ToggleEpldMixerLock() {
  MixerViewState& v = V();
  v.locked = !v.locked;
  PublishPlace();
  if (v.windowDc != nullptr) DrawEpldMixerTitle(1);
}

// ============================================================================================
// Channel steps, scrolling, sections
// ============================================================================================
void StepEpldMixerChannel(int next) {
  // Steps start from the hot strip, not from the one shown. From 148 the next is 149, where
  // stepping stops; there is no wrap at either end.
  const int p = gHotStrip;
  int target;
  if (next) {
    if (p > 148) return;
    target = p + 1;
  } else {
    if (p <= 0) return;
    target = p - 1;
  }
  SelectHotChannel(gStripOrder[ViewMixer()][target], 0, VN_EPLD);
}

void ScrollEpldMixerDown(int pixels) {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  // The largest offset that still fills the window: a module of 900 starting at 60 in a client
  // area of 560 allows 400. A window taller than the module allows 0.
  const int32_t limit = std::max<int32_t>(0, v.moduleHeight + v.moduleTop - v.clientRect.bottom);
  v.scrollY = std::min<int32_t>(v.scrollY + pixels, limit);
  PublishPlace();
  CopyBufferToClient();
}

void ScrollEpldMixerUp(int pixels) {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  v.scrollY = std::max<int32_t>(v.scrollY - pixels, 0);
  PublishPlace();
  CopyBufferToClient();
}

void StepEpldMixerSectionDown() {
  const MixerViewState& v = V();
  if (v.window == nullptr) return;
  // The module line at the window's bottom edge. Section steps go by this edge, not by the top,
  // and stop when it has reached the end.
  const int32_t b = v.scrollY + v.clientRect.bottom - v.moduleTop;
  if (b >= v.moduleHeight) return;
  MoveToLine(SectionStepDownLine(HotKindInViewMixer(), b));
}

void StepEpldMixerSectionUp() {
  const MixerViewState& v = V();
  if (v.window == nullptr) return;
  const int32_t b = v.scrollY + v.clientRect.bottom - v.moduleTop;
  if (b <= 0) return;
  MoveToLine(SectionStepUpLine(HotKindInViewMixer(), b));
}

void BeginEpldMixerGrabScroll() {
  // A running grab is left alone, so its anchor does not move.
  if (V().grabActive) return;
  BeginViewGrabScroll(V());
}

void TrackEpldMixerGrabScroll() {
  MixerViewState& v = V();
  if (!v.grabActive || v.window == nullptr) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(v.window, &p);
  // The distance from the anchor is the scroll amount of each call, so a pointer further away
  // scrolls faster. The anchor itself is not changed here.
  const int32_t d = p.y - v.grabAnchorY;
  if (d > 0) ScrollEpldMixerDown(d);
  else if (d < 0) ScrollEpldMixerUp(-d);
}

void EndEpldMixerGrabScroll() { EndViewGrabScroll(V()); }

// ============================================================================================
// Walks
// ============================================================================================
void LocateEpldMixerCursor() {
  const MixerViewState& v = V();
  gModuleX = gDragState.cursorX;
  gModuleY = gDragState.cursorY + v.scrollY - v.moduleTop;
  gEditStrip = v.shownStrip;
  gEditChannel = ShownChannel();
  gEditKind = gChannelKind[gEditChannel];
  gEditMixer = ViewMixer();
}

int DispatchEpldMixerClick() {
  const MixerViewState& v = V();
  if (gDragState.cursorY < v.moduleTop) return 0;
  // Comes before the walk, which is given only the mixer; position, channel and kind are left in
  // globals.
  LocateEpldMixerCursor();
  return WalkControlRows(ZoomClickRows, 320, WALK_CLICK, v.window, gEditMixer);
}

int OnEpldMixerTitleClick() {
  MixerViewState& v = V();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (p.y < gTitleBarHeight) {
    if (PtInRect(&v.buttonRect, p)) HideEpldMixerWindow();
    // The whole title bar counts as handled, whether or not the button was hit.
    return 1;
  }
  RECT strip{0, gTitleBarHeight, v.clientRect.right, v.moduleTop};
  // Holds the cursor inside the name strip while the strip is being selected.
  ClipCursorToClientRect(v.window, &strip);
  LocateEpldMixerCursor();
  ClickSelectStrip(0);
  return 1;
}

int OnEpldMixerTitleRightClick() {
  MixerViewState& v = V();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  // A right click on the button toggles the lock, while a left click there hides the window. A 0
  // result makes TitleRightClick clear the selection.
  if (PtInRect(&v.buttonRect, p)) {
    ToggleEpldMixerLock();
    return 1;
  }
  if (PtInRect(&v.titleRect, p)) {
    ShowGroupLatchMenu(v.window);
    return 1;
  }
  return 0;
}

// ============================================================================================
// Window procedure
// ============================================================================================
namespace {
void TitleRightClick() {
  if (!OnEpldMixerTitleRightClick()) ClearSelection();
}

void RightClick(HWND hwnd) {
  // Alt or a held left button opens the channel memory menu, Ctrl does nothing, and a plain right
  // click hides the view.
  if (IsKeyDown(VK_MENU) || IsKeyDown(VK_LBUTTON)) {
    if (IsKeyDown(VK_MENU)) gAltTapped = 0;
    LocateEpldMixerCursor();
    ShowChannelMemoryMenu(hwnd);
  } else if (!IsKeyDown(VK_CONTROL)) {
    HideEpldMixerWindow();
  }
}

// The entries are matched by position, so they must follow the field order of ViewMouseInput.
const ViewMouseInput kMouseInput{
    &gEpldView,
    VN_EPLD,
    [] { OnEpldMixerTitleClick(); },
    DispatchEpldMixerClick,
    nullptr,  // no edge scroll and no module drag
    nullptr,
    BeginEpldMixerGrabScroll,
    EndEpldMixerGrabScroll,
    TitleRightClick,
    RightClick,
    nullptr,
    nullptr,
};

void Key(WPARAM key, bool alt) {
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0, shift = IsKeyDown(VK_SHIFT) != 0;
  // Ctrl wins when Shift is held too.
  const int step = ctrl ? 2 : shift ? 1 : 0;
  MixerViewState& v = V();
  switch (key) {
    case VK_SPACE:
      if (gPrefs.disableSpaceRecall) return;
      RecallScene(-1, alt ? 1 : 0, ctrl ? 1 : 0);
      if (gPrefs.autoAdvance) SelectNextScene();
      return;
    case VK_UP: NudgeFader(ViewMixer(), v.shownStrip, 0, step); return;
    case VK_DOWN: NudgeFader(ViewMixer(), v.shownStrip, 1, step); return;
    default: break;
  }
  // With Alt held only Space, Up and Down act; the keys below would otherwise react to system key
  // combinations.
  if (alt) return;
  switch (key) {
    case VK_PRIOR:
      // The scroll functions stop at the ends, so such a large distance jumps to the top, or with
      // Page Down to the bottom of any shorter module.
      if (ctrl) ScrollEpldMixerUp(20000);
      else StepEpldMixerSectionUp();
      return;
    case VK_NEXT:
      if (ctrl) ScrollEpldMixerDown(20000);
      else StepEpldMixerSectionDown();
      return;
    case VK_LEFT: StepEpldMixerChannel(0); return;
    case VK_RIGHT: StepEpldMixerChannel(1); return;
    default: break;
  }
  if (HandleSectionKey(key)) return;
  if ((key >= '0' && key <= '9') || key == 'M') OnMixerNumberKey(static_cast<int>(key));
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) OnMixerNumberKey('0' + static_cast<int>(key - VK_NUMPAD0));
}

void Paint(HWND hwnd) {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintTitleBar(hwnd, dc, 1, 0);
  DrawEpldMixerNameStripBack(dc);
  DrawEpldMixerChannelNames();
  // Must follow the names, since the highlight inverts the pixels already there.
  InvertSelectedStrips(VN_EPLD);
  DrawEpldMixerTitle(0);
  if (v.bufferDc != nullptr && v.backBuffer != nullptr)
    GuardedBitBlt(dc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0, v.scrollY,
                  SRCCOPY);
  EndPaint(hwnd, &ps);
  LeaveCriticalSection(&gDisplayLock);
}
}  // namespace

LRESULT EpldMixerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MixerViewState& v = V();
  LRESULT handled = 0;
  // A message handled by one of these never reaches the switch, so the cases below see only what
  // all of them let through.
  if (HandleViewFrameMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewTouchMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewPointerMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_CLOSE:
      // Returning 0 keeps DefWindowProc from destroying the window; closing only hides it.
      HideEpldMixerWindow();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      // Before the strip width is known the limits are not set, so the defaults apply.
      if (mmi == nullptr || v.stripWidth == 0) break;
      mmi->ptMinTrackSize.x = v.minTrackWidth;
      mmi->ptMaxTrackSize.x = v.maxTrackWidth;
      mmi->ptMinTrackSize.y = v.minTrackHeight;
      mmi->ptMaxTrackSize.y = v.maxTrackHeight;
      return 0;
    }
    case WM_SIZE:
      LayoutEpldMixer();
      break;
    case WM_RBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      if (v.grabActive) EndEpldMixerGrabScroll();
      return 0;
    case WM_NCRBUTTONUP:
      // The button may be released over the frame instead of the client area, and the grab has to
      // end there too.
      if (v.grabActive) EndEpldMixerGrabScroll();
      return 0;
    case WM_MOUSEWHEEL:
      // Turning the wheel would change the channel under a drag that is about to start.
      if (gModuleDragArmed) return 0;
      StepEpldMixerChannel(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 0 : 1);
      return 0;
    case WM_KEYDOWN:
      Key(wParam, false);
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_SYSKEYDOWN:
      // Goes on to DefWindowProc in any case, so standard Alt combinations keep working.
      if (wParam == VK_SPACE || wParam == VK_UP || wParam == VK_DOWN) Key(wParam, true);
      break;
    case WMU_TOUCH_FLICK_LEFT:
    case WMU_TOUCH_FLICK_RIGHT:
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
