// The Wide mixer view: one channel of the current mixer as a single wide module that follows
// the hot channel; the window takes the width of the shown kind's module and scrolls
// vertically. Window life, the resize by kind, rebuild, names, steps, scrolling, the walks and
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
#include "views/view_channel_menu.h"
#include "views/view_frame.h"
#include "views/view_mouse_input.h"
#include "views/views.h"

namespace {
MixerViewState& V() { return gWideView; }

// The module art is variant 2 for mixer 0 and variant 5 for the other mixers. Widths and heights
// are read from variant 2 alone, so the window geometry does not depend on the mixer.
constexpr int kWideVariant = 2, kWideMonVariant = 5;

// An out-of-range gCurrentMixer falls back to mixer 0, so the result can index the per-mixer
// arrays directly.
int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

// shownStrip is a position in the mixer's strip order, not a channel number. The same position can
// therefore mean a different channel once the mixer or its order changes, which is why callers
// look the channel up again instead of keeping it.
int ShownChannel() { return gStripOrder[Mixer()][std::clamp<int32_t>(V().shownStrip, 0, CHANNEL_COUNT - 1)]; }

// Without the name strip bitmap the height is 0 and the module starts right under the title bar.
int32_t NameStripHeight() { return SkinHandle(SB_Z_CLIENT) ? SkinInfo(SB_Z_CLIENT).bmHeight : 0; }
int32_t ButtonWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }

// Copies the view's place into the two shared tables under gDisplayLock, so a reader holding that
// lock sees one consistent set. currentStrip takes the strip last painted, while shownChannel and
// the meter width come from the strip now selected. Call it after any change to scroll, lock or
// shown strip, or the tables keep the old place.
void PublishPlace() {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  ViewStripState& s = gViewStrips[VN_WIDE];
  s.currentStrip = v.paintedShownStrip;
  s.shownChannel = ShownChannel();
  s.scrollY = v.scrollY;
  s.lock = v.locked;
  MeterViewPlace& m = gMeterViewPlaces[MV_WIDE];
  m.stripWidth = WideModuleWidth(gChannelKind[ShownChannel()]);
  m.leftMargin = 0;
  m.moduleTop = v.moduleTop;
  m.clientHeight = v.clientRect.bottom;
  LeaveCriticalSection(&gDisplayLock);
}

// The bottom limit must come before the zero limit. With a module 800 high and 900 visible, the
// first test gives -100 and the second brings it back to 0, so a window taller than the module
// shows it from the top.
void ClampScroll(int32_t clientHeight) {
  MixerViewState& v = V();
  const int32_t visible = clientHeight - v.moduleTop;
  if (v.scrollY + visible > v.moduleHeight) v.scrollY = v.moduleHeight - visible;
  if (v.scrollY < 0) v.scrollY = 0;
}

// Shows the part of the buffer that starts at scrollY, below the title bar and name strip.
// Scrolling needs no control redraw because the buffer holds the module at full height.
void CopyBufferToClient() {
  MixerViewState& v = V();
  if (v.windowDc == nullptr || v.bufferDc == nullptr || !v.visible) return;
  GuardedBitBlt(v.windowDc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0,
                v.scrollY, SRCCOPY);
}
}  // namespace

// Looks up the width in the skin at each call and gives 0 if the kind has no bitmap. Kinds outside
// 0 to 2 are clamped to the nearest one.
int32_t WideModuleWidth(int kind) {
  const int slot = SkinModuleSlot(std::clamp(kind, 0, 2), kWideVariant);
  return SkinHandle(slot) ? SkinInfo(slot).bmWidth : 0;
}

// ============================================================================================
// Window life
// ============================================================================================
void CreateWideMixerWindow() {
  if (gViewCallHook) gViewCallHook(VIEW_CREATE, VN_WIDE, 0, 0);
  MixerViewState& v = V();
  const int slot = SkinModuleSlot(CK_INPUT, kWideVariant);
  v.stripWidth = WideModuleWidth(CK_INPUT);
  v.moduleHeight = SkinHandle(slot) ? SkinInfo(slot).bmHeight : 0;
  // -1 matches no channel kind, so the first SetWideMixerChannel with a window takes the resize
  // branch.
  v.lastKind = -1;
  if (v.stripWidth <= 0 || v.moduleHeight <= 0 || gMainWindow == nullptr) return;
  // Everything from moduleTop down is module. Scrolling, hit testing and blits all subtract or add
  // this value, so it has to be set before the first layout.
  v.moduleTop = gTitleBarHeight + NameStripHeight();
  const int32_t width = v.stripWidth + gThickFrameExtraWidth;
  // Equal minimum and maximum widths leave the user only the height to drag. The height runs from
  // 350 pixels of module up to the whole module.
  v.minTrackWidth = v.maxTrackWidth = width;
  v.minTrackHeight = v.moduleTop + gThickFrameExtraHeight + 350;
  v.maxTrackHeight = v.moduleHeight + v.moduleTop + gThickFrameExtraHeight;
  // The stored width as it stands: the first showing sizes the window for its channel.
  RECT r{0, 0, width, v.maxTrackHeight};
  // r goes in holding the default place: top left corner, full module height.
  GetFKeyWindowRect(WK_WIDE, &r);
  v.window = CreateWindowEx(0, "KUV_WIDEMIXER", "W Mixer", WS_POPUP | WS_THICKFRAME, r.left, r.top, r.right - r.left,
                            TrackedHeight(v, r), gMainWindow, nullptr, gInstance, nullptr);
  if (v.window == nullptr) return;
  RegisterViewForTouch(v.window);
  // This DC is kept for as long as the window lives, so text colour or other state changed while
  // drawing must be put back.
  v.windowDc = GetDC(v.window);
  v.bufferDc = CreateCompatibleDC(v.windowDc);
  v.bitmapDc = CreateCompatibleDC(v.windowDc);
  for (HDC dc : {v.windowDc, v.bufferDc}) {
    if (gUiFont != nullptr) SelectObject(dc, gUiFont);
    SetBkMode(dc, TRANSPARENT);
  }
  // Layout reads the client rectangle and so needs the window to exist. The back buffer is not
  // made here; the first rebuild creates it.
  LayoutWideMixer(nullptr);
  v.shownStrip = v.paintedShownStrip = 0;
  v.visibleStrips = 1;
}

// Releases the GDI objects, resets the state, then destroys the window, in that order. The memory
// DC goes before its bitmap because a bitmap still selected into a DC cannot be deleted. The
// handle is copied out first, so messages sent during DestroyWindow meet an already empty view.
void DestroyWideMixerWindow() {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  if (v.window != nullptr && v.windowDc != nullptr) ReleaseDC(v.window, v.windowDc);
  if (v.bufferDc != nullptr) DeleteDC(v.bufferDc);
  if (v.bitmapDc != nullptr) DeleteDC(v.bitmapDc);
  if (v.backBuffer != nullptr) DeleteObject(v.backBuffer);
  HWND window = v.window;
  v = MixerViewState{};
  v.lastKind = -1;
  LeaveCriticalSection(&gDisplayLock);
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void HideWideMixerWindow() {
  if (gViewCallHook) gViewCallHook(VIEW_HIDE, VN_WIDE, 0, 0);
  MixerViewState& v = V();
  // Cleared before the window is hidden, so draw calls that test it stop at once.
  v.visible = 0;
  if (v.window != nullptr) {
    if (v.grabActive) EndWideMixerGrabScroll();
    ShowWindow(v.window, SW_HIDE);
  }
  UpdateAllWindows();
  CheckMainMenuItem(40131, false);
  // Hands back the window that was active when the view was shown.
  if (v.priorActiveView != nullptr) gPriorActiveWindow = v.priorActiveView;
}

// A channel of -1 means the channel at the hot strip. On a first showing the channel is set while
// visible is still 0, so the rebuild fills only the buffer, and UpdateWindow then paints the
// finished picture in one go.
void ShowWideMixer(int channel) {
  MixerViewState& v = V();
  if (channel == -1) channel = gStripOrder[Mixer()][std::clamp<int32_t>(gHotStrip, 0, CHANNEL_COUNT - 1)];
  if (channel < 0 || channel >= CHANNEL_COUNT || v.window == nullptr) return;
  // Must be read before ActivateWindow below makes this view the active one.
  v.priorActiveView = gActiveWindow;
  SetWideMixerChannel(channel);
  InvalidateRect(v.window, nullptr, FALSE);
  v.visible = 1;
  ShowWindow(v.window, SW_SHOW);
  UpdateWindow(v.window);
  ActivateWindow(v.window);
  CheckMainMenuItem(40131, true);
}

// ============================================================================================
// Channel, layout, rebuild
// ============================================================================================
void SetWideMixerChannel(int channel) {
  if (gViewCallHook) gViewCallHook(VIEW_SET_CHANNEL, VN_WIDE, channel, 0);
  MixerViewState& v = V();
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  const int kind = gChannelKind[channel];
  const int p = ChannelToStrip(Mixer(), channel);
  if (p < 0) return;
  v.shownStrip = p;
  gViewStrips[VN_WIDE].currentStrip = p;
  if (v.window == nullptr) {
    // With no window there is nothing to size or draw, so just the position and kind are kept.
    v.lastKind = kind;
    return;
  }
  if (kind == v.lastKind) {
    RebuildWideMixerBuffer(1);
    DrawWideMixerTitle(1);
  } else {
    RECT r{};
    GetWindowRect(v.window, &r);
    const int32_t width = WideModuleWidth(kind) + gThickFrameExtraWidth;
    // The limits change before SetWindowPos because Windows asks for them with WM_GETMINMAXINFO
    // while resizing; with the old ones the new width would be forced back.
    v.minTrackWidth = v.maxTrackWidth = width;
    RECT proposed{r.left, r.top, r.left + width, r.bottom};
    // Laid out from the coming rectangle, since the window still has its old size and the rebuild
    // clamps the scroll with the new client height. The rebuild does not blit for the same reason:
    // the paint after the resize shows the buffer.
    LayoutWideMixer(&proposed);
    RebuildWideMixerBuffer(0);
    SetWindowPos(v.window, nullptr, r.left, r.top, width, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_DEFERERASE);
    InvalidateRect(v.window, nullptr, FALSE);
    UpdateWindow(v.window);
    // Records the new strip as painted even if the rebuild returned early, and drops any redraw
    // still counted.
    EnterCriticalSection(&gDisplayLock);
    v.paintedShownStrip = v.shownStrip;
    v.pendingRedraws = 0;
    LeaveCriticalSection(&gDisplayLock);
  }
  InvertSelectedStrips(VN_WIDE);
  v.lastKind = kind;
  PublishPlace();
}

// Derives the client, module, title and button rectangles. With a proposed window rectangle the
// frame is subtracted: a window 216 wide with 16 of frame gives a client width of 200. With null
// the window's present client area is used.
void LayoutWideMixer(const RECT* proposed) {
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
  // The title ends where the button begins, so a click hits one or the other and the title text is
  // clipped before the button.
  v.titleRect = RECT{0, 0, client.right - ButtonWidth(), gTitleBarHeight};
  v.buttonRect = RECT{client.right - ButtonWidth(), 0, client.right, gTitleBarHeight};
}

// Fills the back buffer with the module art and the shown strip's controls, and copies it to the
// window if blit is set. Names and their background go straight to the window, and only while it
// is visible.
void RebuildWideMixerBuffer(int blit) {
  MixerViewState& v = V();
  if (v.window == nullptr || v.stripWidth <= 0 || v.moduleHeight <= 0) return;
  // The buffer is made once, at the input module's width and height, and reused for every kind. If
  // creation fails the pointer stays null and the next rebuild tries again.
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
    // Stores the bitmap's description for CopyDibRect, which writes the art through it.
    GetObject(section, sizeof v.backBufferInfo, &v.backBufferInfo);
    SelectObject(v.bufferDc, section);
  }
  // The client height may have changed since the last blit, so the offset is corrected before it
  // is used.
  ClampScroll(v.clientRect.bottom);
  if (v.visible && v.windowDc != nullptr) {
    DrawWideMixerNameStripBack(v.windowDc);
    DrawWideMixerChannelNames();
  }
  const int kind = gChannelKind[ShownChannel()];
  const int slot = SkinModuleSlot(kind, Mixer() != 0 ? kWideMonVariant : kWideVariant);
  // Both are raised for the strip draw and lowered at the end. gDeferPresent is a count and can
  // nest; gSkipBackground is a plain flag, and left set it would also affect later
  // single-parameter draws.
  gSkipBackground = 1;
  ++gDeferPresent;
  if (SkinHandle(slot) != nullptr) {
    const BITMAP& module = SkinInfo(slot);
    // The copied area is the smaller of art and buffer in each direction, so art of another size
    // cannot write past the buffer.
    CopyDibRect(&v.backBufferInfo, 0, 0, std::min<int32_t>(module.bmWidth, v.stripWidth),
                std::min<int32_t>(module.bmHeight, v.moduleHeight), &module, 0, 0);
  }
  DrawWideMixerStrip(v.shownStrip);
  EnterCriticalSection(&gDisplayLock);
  ++v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  if (blit) CopyBufferToClient();
  gSkipBackground = 0;
  EnterCriticalSection(&gDisplayLock);
  // The painted strip moves on only after the buffer holds the new picture, and PublishPlace then
  // passes it on. Until then readers still find the old strip.
  v.paintedShownStrip = v.shownStrip;
  if (v.pendingRedraws > 0) --v.pendingRedraws;
  LeaveCriticalSection(&gDisplayLock);
  if (gDeferPresent > 0) --gDeferPresent;
  PublishPlace();
}

// With all set the whole strip is drawn again. Otherwise each parameter is compared with its last
// notified value and only the differing ones are drawn. gNotifiedParams is not updated here, so a
// second call before that happens draws the same ones again.
void RedrawWideMixerChanges(int all) {
  if (gViewCallHook) gViewCallHook(VIEW_REDRAW_CHANGES, VN_WIDE, all, 0);
  MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr || !v.visible) return;
  if (all) {
    DrawWideMixerStrip(v.shownStrip);
    return;
  }
  const int m = Mixer(), c = ShownChannel();
  for (int k = 0; k < PARAM_COUNT; ++k)
    if (gChannelParams[m][c][k] != gNotifiedParams[m][c][k]) DrawWideMixerParam(v.shownStrip, k);
}

void RedrawWideMixerLabels() {
  const MixerViewState& v = V();
  if (v.window == nullptr) return;
  // The label parameters of all kinds are tried, whatever kind is shown, so the caller need not
  // know it.
  for (int param : {static_cast<int>(CP_IN_LABEL), static_cast<int>(CP_AUXM_LABEL), static_cast<int>(CP_RTN_LABEL),
                    static_cast<int>(CP_OUT_LABEL)})
    DrawWideMixerParam(v.shownStrip, param);
}

// Strips other than the shown one are ignored, because the buffer has room for a single module.
void DrawWideMixerStrip(int strip) {
  const MixerViewState& v = V();
  if (strip != v.shownStrip) return;
  WalkDisplayRows(WideDisplayRows, 270, v.window, strip, ShownChannel(), Mixer());
}

// Callers may pass any strip; a call for one that is not shown ends here.
void DrawWideMixerParam(int strip, int parameter) {
  if (gViewCallHook) gViewCallHook(VIEW_DRAW_PARAM, VN_WIDE, strip, parameter);
  const MixerViewState& v = V();
  if (v.window == nullptr || v.backBuffer == nullptr || strip != v.shownStrip) return;
  WalkDisplayParam(WideDisplayRows, 270, v.window, strip, ShownChannel(), Mixer(), parameter);
}

// ============================================================================================
// Title, names, lock, steps
// ============================================================================================
void DrawWideMixerTitle(int repaintBar) {
  const MixerViewState& v = V();
  if (v.window == nullptr || !v.visible || v.windowDc == nullptr) return;
  if (repaintBar) PaintTitleBar(v.window, v.windowDc, 1, 0);
  char text[160];
  FormatViewTitle("W Mixer", Mixer(), text, sizeof text);
  RECT r{TITLE_TEXT_LEFT, 0, v.titleRect.right, gTitleBarHeight};
  const COLORREF old = SetTextColor(v.windowDc, gActiveWindow == v.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(v.windowDc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
  SetTextColor(v.windowDc, old);
}

void DrawWideMixerNameStripBack(HDC dc) { DrawViewNameStripTile(V(), dc); }

void DrawWideMixerChannelNames() {
  const MixerViewState& v = V();
  if (v.windowDc == nullptr) return;
  const int c = ShownChannel();
  // Leaves two pixels free above and below the name box within the strip.
  DrawViewChannelNameBox(v.windowDc, RECT{0, gTitleBarHeight + 2, WideModuleWidth(gChannelKind[c]), v.moduleTop - 2},
                         c, Mixer());
}

// Draws the long channel name with the user's label on the line below. The red cross goes first so
// the text lies over it. The disable flag is read from mixer 0 for every mixer, while the label
// belongs to the given mixer.
void DrawViewChannelNameBox(HDC dc, RECT r, int channel, int mixer) {
  if (dc == nullptr || channel < 0 || channel >= CHANNEL_COUNT || mixer < 0 || mixer >= MIXER_COUNT) return;
  if (gChannelKind[channel] == CK_INPUT && gChannelParams[0][channel][CP_IN_DISABLE] != 0) DrawRedCross(dc, &r, 0, 0);
  char name[24], text[64];
  FormatLongChannelName(channel, name, sizeof name);
  // The label is cut at 24 characters: with at most 23 for the name, the line break and the
  // terminator that makes 49 of the 64 bytes.
  std::snprintf(text, sizeof text, "%s\n%.24s", name, gChannelLabels[mixer][channel]);
  DrawText(dc, text, -1, &r, DT_CENTER | DT_WORDBREAK);
}

void ToggleWideMixerLock() {
  MixerViewState& v = V();
  v.locked = !v.locked;
  PublishPlace();
  if (v.windowDc != nullptr) DrawWideMixerTitle(1);
}

// Does not touch shownStrip; it only asks for a new hot channel. Negative strips are dropped, so a
// failed ChannelToStrip can be passed in directly.
void SelectWideMixerStrip(int strip, int scrollToFirst) {
  if (strip < 0 || strip >= CHANNEL_COUNT || strip == V().shownStrip) return;
  SelectHotChannel(gStripOrder[Mixer()][strip], scrollToFirst, VN_WIDE);
}

// Moves one position in strip order and stops at both ends instead of wrapping.
void StepWideMixerChannel(int next) {
  const int p = V().shownStrip;
  if (next) {
    if (p + 1 < CHANNEL_COUNT) SelectWideMixerStrip(p + 1, 0);
  } else if (p > 0) {
    SelectWideMixerStrip(p - 1, 0);
  }
}

// Cycles from inputs to returns to outputs and back to channel 0, starting from the hot strip's
// kind, not the shown strip's. The target is a channel number and has to be turned into a
// position, as the order can differ from the numbering.
void JumpWideMixerNextKind() {
  const int kind = gChannelKind[gStripOrder[Mixer()][std::clamp<int32_t>(gHotStrip, 0, CHANNEL_COUNT - 1)]];
  const int target = kind == CK_INPUT ? FIRST_RETURN : kind == CK_RETURN ? FIRST_OUTPUT : 0;
  SelectWideMixerStrip(ChannelToStrip(Mixer(), target), 1);
}

// The same cycle backwards: an input leads to the first output, an output to the first return, a
// return to channel 0.
void JumpWideMixerPrevKind() {
  const int kind = gChannelKind[gStripOrder[Mixer()][std::clamp<int32_t>(gHotStrip, 0, CHANNEL_COUNT - 1)]];
  const int target = kind == CK_OUTPUT ? FIRST_RETURN : kind == CK_RETURN ? 0 : FIRST_OUTPUT;
  SelectWideMixerStrip(ChannelToStrip(Mixer(), target), 1);
}

void ScrollWideMixerDown(int pixels) {
  MixerViewState& v = V();
  if (v.window == nullptr) return;
  // The limit is the module height less its visible part. With a module of 900, moduleTop 60 and
  // client height 660, 600 pixels are visible and the limit is 300, so scrolling 50 from 280 stops
  // at 300.
  const int32_t limit = std::max<int32_t>(0, v.moduleHeight + v.moduleTop - v.clientRect.bottom);
  const int32_t next = std::min<int32_t>(v.scrollY + pixels, limit);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace();
  CopyBufferToClient();
}

// Stops at 0, and does no publishing or blit when the offset stays the same.
void ScrollWideMixerUp(int pixels) {
  MixerViewState& v = V();
  if (v.window == nullptr || pixels == 0) return;
  const int32_t next = std::max<int32_t>(v.scrollY - pixels, 0);
  if (next == v.scrollY) return;
  v.scrollY = next;
  PublishPlace();
  CopyBufferToClient();
}

void BeginWideMixerGrabScroll() {
  // A second begin during a grab is ignored, so the anchor is not set anew.
  if (V().grabActive) return;
  BeginViewGrabScroll(V());
}

void TrackWideMixerGrabScroll() {
  MixerViewState& v = V();
  if (!v.grabActive || v.window == nullptr) return;
  POINT p;
  if (!GetCursorPos(&p)) return;
  ScreenToClient(v.window, &p);
  // The distance is measured from the anchor, which stays where it is. A cursor held 20 pixels
  // below it scrolls 20 more pixels on each call, so moving further away scrolls faster.
  const int32_t d = p.y - v.grabAnchorY;
  if (d > 0) ScrollWideMixerDown(d);
  else if (d < 0) ScrollWideMixerUp(-d);
}

void EndWideMixerGrabScroll() { EndViewGrabScroll(V()); }

// Builds one menu with two id ranges: strip positions from CHANNEL_MENU_FIRST_ID and mixers from
// 10150. The chosen id is mapped back by subtracting the base, and an id in neither range does
// nothing.
void ShowWideMixerChannelMenu(int leftAligned) {
  const MixerViewState& v = V();
  const int m = Mixer();
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendChannelMenuItems(menu, m, v.shownStrip, -1);
  for (int mixer = 0; mixer < MIXER_COUNT; ++mixer) {
    // The first mixer opens a new menu column, and the current one is checked.
    UINT flags = MF_STRING | (mixer == 0 ? MF_MENUBARBREAK : 0u) | (mixer == gCurrentMixer ? MF_CHECKED : 0u);
    AppendMenu(menu, flags, 10150 + mixer, MixerNames[mixer]);
    if (mixer == 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  }
  const int command = TrackChannelMenu(menu, gChannelMenuHook, v.window, leftAligned);
  if (command >= CHANNEL_MENU_FIRST_ID && command < CHANNEL_MENU_FIRST_ID + CHANNEL_COUNT) {
    const int p = command - CHANNEL_MENU_FIRST_ID;
    if (p == v.shownStrip && p == gHotStrip) return;
    SelectWideMixerStrip(p, 1);
  } else if (command >= 10150 && command < 10150 + MIXER_COUNT) {
    SelectMixer(command - 10150);
  }
}

// ============================================================================================
// Walks and title strip
// ============================================================================================
void LocateWideMixerCursor() {
  const MixerViewState& v = V();
  gModuleX = gDragState.cursorX;
  gModuleY = gDragState.cursorY + v.scrollY - v.moduleTop;
  gEditStrip = v.shownStrip;
  gEditChannel = ShownChannel();
  gEditKind = gChannelKind[gEditChannel];
  gEditMixer = Mixer();
}

int DispatchWideMixerClick() {
  const MixerViewState& v = V();
  if (gDragState.cursorY < v.moduleTop) return 0;
  LocateWideMixerCursor();
  // The walk relies on the globals just set by LocateWideMixerCursor, gEditMixer among them.
  return WalkControlRows(WideClickRows, 320, WALK_CLICK, v.window, gEditMixer);
}

// A result of 0 matters here: RightClick then opens the channel menu.
int DispatchWideMixerRightClick() {
  const MixerViewState& v = V();
  if (gDragState.cursorY < v.moduleTop) return 0;
  LocateWideMixerCursor();
  return WalkControlRows(WideRightClickRows, 320, WALK_RIGHT, v.window, gEditMixer);
}

// In the title bar the button hides the view and the rest starts a window drag. Below it, in the
// name strip, a plain click selects the strip.
int OnWideMixerTitleClick() {
  MixerViewState& v = V();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (p.y < gTitleBarHeight) {
    if (PtInRect(&v.buttonRect, p)) HideWideMixerWindow();
    else StartCaptionDrag(v.window);
    return 1;
  }
  // Clicks with Ctrl or Shift are swallowed, so they select nothing.
  if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_SHIFT)) return 1;
  RECT strip{0, gTitleBarHeight, v.clientRect.right, v.moduleTop};
  // Keeps the cursor inside the name strip once the selecting click begins.
  ClipCursorToClientRect(v.window, &strip);
  LocateWideMixerCursor();
  ClickSelectStrip(0);
  return 1;
}

// Right-clicking the button toggles the lock and the title opens the group menu. The name strip
// returns 0, upon which TitleRightClick clears the selection.
int OnWideMixerTitleRightClick() {
  MixerViewState& v = V();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  if (PtInRect(&v.buttonRect, p)) {
    ToggleWideMixerLock();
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
  if (!OnWideMixerTitleRightClick()) ClearSelection();
}

// Alt, or a left button already held, opens the channel memory menu in place of the control under
// the cursor. The edit target is set first, since this path skips the dispatch that would
// otherwise set it.
void RightClick(HWND hwnd) {
  if (IsKeyDown(VK_MENU) || IsKeyDown(VK_LBUTTON)) {
    if (IsKeyDown(VK_MENU)) gAltTapped = 0;
    LocateWideMixerCursor();
    ShowChannelMemoryMenu(hwnd);
  } else if (!DispatchWideMixerRightClick()) {
    ShowWideMixerChannelMenu(1);
  }
}

// Filled by position, so the entries must keep the member order of ViewMouseInput.
const ViewMouseInput kMouseInput{
    &gWideView,
    VN_WIDE,
    [] { OnWideMixerTitleClick(); },
    DispatchWideMixerClick,
    nullptr,  // no edge scroll and no module drag
    nullptr,
    BeginWideMixerGrabScroll,
    EndWideMixerGrabScroll,
    TitleRightClick,
    RightClick,
    nullptr,
    nullptr,
};

void Key(WPARAM key, bool alt) {
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0, shift = IsKeyDown(VK_SHIFT) != 0;
  // Ctrl wins over Shift when both are down.
  const int step = ctrl ? 2 : shift ? 1 : 0;
  switch (key) {
    case VK_SPACE:
      if (gPrefs.disableSpaceRecall) return;
      RecallScene(-1, alt ? 1 : 0, ctrl ? 1 : 0);
      if (gPrefs.autoAdvance) SelectNextScene();
      return;
    case VK_UP: NudgeFader(gCurrentMixer, gHotStrip, 0, step); return;
    case VK_DOWN: NudgeFader(gCurrentMixer, gHotStrip, 1, step); return;
    default: break;
  }
  // Space, Up and Down above work with Alt as well; every key below is for presses without it.
  if (alt) return;
  switch (key) {
    case VK_TAB:
      if (shift) JumpWideMixerPrevKind();
      else JumpWideMixerNextKind();
      return;
    case VK_HOME: SelectWideMixerStrip(0, 1); return;
    case VK_END: SelectWideMixerStrip(FIRST_OUTPUT, 1); return;  // output 1 in the default order
    case VK_LEFT:
      if (ctrl) JumpWideMixerPrevKind();
      else StepWideMixerChannel(0);
      return;
    case VK_RIGHT:
      if (ctrl) JumpWideMixerNextKind();
      else StepWideMixerChannel(1);
      return;
    default: break;
  }
  // Section keys get first refusal; only what they leave reaches the mixer numbers.
  if (HandleSectionKey(key)) return;
  if ((key >= '0' && key <= '9') || key == 'M') OnMixerNumberKey(static_cast<int>(key));
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) OnMixerNumberKey('0' + static_cast<int>(key - VK_NUMPAD0));
}

// Draws the header afresh but only copies the module from the buffer, so control changes must
// already be in there. gDisplayLock is held from start to end, keeping the buffer and scroll
// offset steady against other holders of the lock.
void Paint(HWND hwnd) {
  MixerViewState& v = V();
  EnterCriticalSection(&gDisplayLock);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaintTitleBar(hwnd, dc, 1, 0);
  // The bar was just painted into dc, so just the text is wanted. It is drawn through the view's
  // own window DC, not the paint DC.
  DrawWideMixerTitle(0);
  DrawWideMixerNameStripBack(dc);
  DrawWideMixerChannelNames();
  InvertSelectedStrips(VN_WIDE);
  if (v.bufferDc != nullptr && v.backBuffer != nullptr)
    GuardedBitBlt(dc, 0, v.moduleTop, v.clientRect.right, v.clientRect.bottom - v.moduleTop, v.bufferDc, 0, v.scrollY,
                  SRCCOPY);
  EndPaint(hwnd, &ps);
  LeaveCriticalSection(&gDisplayLock);
}
}  // namespace

LRESULT WideMixerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MixerViewState& v = V();
  LRESULT handled = 0;
  // The shared handlers go first, in this order, and a message one of them takes never reaches the
  // switch below.
  if (HandleViewFrameMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewTouchMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  if (HandleViewPointerMessage(kMouseInput, hwnd, msg, wParam, lParam, &handled)) return handled;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_CLOSE:
      HideWideMixerWindow();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
      // With no strip width the limits are not valid, as after the view's state is reset, so
      // Windows keeps its defaults.
      if (mmi == nullptr || v.stripWidth == 0) break;
      mmi->ptMinTrackSize.x = v.minTrackWidth;
      mmi->ptMaxTrackSize.x = v.maxTrackWidth;
      mmi->ptMinTrackSize.y = v.minTrackHeight;
      mmi->ptMaxTrackSize.y = v.maxTrackHeight;
      return 0;
    }
    case WM_SIZING: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return TRUE;
      const int32_t visible = (r->bottom - r->top) - v.moduleTop - gThickFrameExtraHeight;
      // As the window grows, the scroll is drawn back so the view does not run past the module's
      // end. With a module of 900 and scroll 300, growing to 700 visible gives 200.
      if (v.scrollY + visible > v.moduleHeight) v.scrollY = std::max<int32_t>(0, v.moduleHeight - visible);
      gTouchMouseThrough = 1;
      return TRUE;
    }
    case WM_MOVING:
      gTouchMouseThrough = 1;
      return TRUE;
    case WM_EXITSIZEMOVE:
      // The rectangles are brought up to date once, when the drag ends, not at each sizing step.
      LayoutWideMixer(nullptr);
      UpdateAllWindowsExcept(WK_WIDE);
      return 0;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      gModuleDragArmed = 0;
      ClipCursorToRect(nullptr);
      // Capture is released only if this window holds it, so another window's capture is left
      // alone.
      if (msg == WM_RBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
      if (v.grabActive) EndWideMixerGrabScroll();
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel must not change the channel under a drag in progress.
      if (gDragState.mode != 0 || gDragState.polledMode != 0) return 0;
      // One step per message, whatever the size of the delta: wheel up goes to the previous
      // channel, down to the next.
      StepWideMixerChannel(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 0 : 1);
      return 0;
    case WM_KEYDOWN:
      Key(wParam, false);
      return 0;
    case WM_KEYUP:
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_SPACE || wParam == VK_UP || wParam == VK_DOWN) Key(wParam, true);
      // Falls through to DefWindowProc even after Key has run, so system keys such as Alt+F4 keep
      // working.
      break;
    case WMU_TOUCH_FLICK_LEFT:
      StepWideMixerChannel(0);
      return 0;
    case WMU_TOUCH_FLICK_RIGHT:
      StepWideMixerChannel(1);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Takes the sizes straight from the skin by the same sums as CreateWideMixerWindow, so it needs no
// window. A missing bitmap gives 0.
ViewSkinSizes WideMixerSkinSizes() {
  const int slot = SkinModuleSlot(CK_INPUT, kWideVariant);
  const int32_t height = SkinHandle(slot) ? SkinInfo(slot).bmHeight : 0;
  return {WideModuleWidth(CK_INPUT), gTitleBarHeight + NameStripHeight(), height};
}
