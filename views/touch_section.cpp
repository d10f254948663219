// The Touch section view: one section of the hot channel at touch size, as a topmost popup that
// opens beside the pointer. Its state and window life, placement, layout, the page rebuild, the
// walks over the page tables, title and name strip, and the effect-patch buttons. The window
// procedure is in touch_section_input.cpp.
//
// The frame's shared code (mouse input, value drags, renderers, meter placement) sees the view
// through gTouchSectionView, which PublishTouchSectionFrame keeps equal to gTouchSection.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Runs a single popup that can show one of several pages, each made of a skin bitmap plus a table
// of click rows and a table of display rows. ShowTouchSection picks the page, sizes and places the
// window, lays out its rectangles, then rebuilds the back buffer from the bitmap and the display
// rows; WM_PAINT copies that buffer to the screen. A press goes the other way: its position is
// turned into strip, channel and mixer, then offered to the click rows. CreateTouchSectionWindow
// must have succeeded first, and layout must come before a rebuild, which reads the rectangles it
// sets.
TouchSectionState gTouchSection;

namespace {
TouchSectionState& S() { return gTouchSection; }

// Indexed by page number, so the order here must match the TSP_ values and the two row tables
// below.
constexpr const char* kSuffix[TSP_COUNT] = {
    " - Input / Att", " - Equalizer", " - Dynamics",          " - Fx Plugins",       " - Aux Sends",
    " - Out Assign",  " - Ret Input / Att", " - Out Input / Att", " - Aux Master", " - Out Assign",
};

// Reports a view call to the hook when one is set. Callers do this before their own checks, so the
// hook also hears calls that then do nothing.
void Note(ViewCall call, int a = 0, int b = 0) {
  if (gViewCallHook) gViewCallHook(call, VN_TOUCH_SECTION, a, b);
}

// Falls back to mixer 0 when the current mixer is out of range, so the result can index the
// per-mixer arrays directly.
int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

// A strip is a position on the current mixer and a channel is what sits there, so the same strip
// can give another channel once the mixer changes. Returns -1 for a strip out of range; callers
// must test for it before indexing by channel.
int ChannelAt(int strip) {
  if (strip < 0 || strip >= CHANNEL_COUNT) return -1;
  return gStripOrder[Mixer()][strip];
}

// Client y where the page begins: below the title bar and the name strip. With a 24-pixel bar and
// a 30-pixel strip tile this is 54; without the tile bitmap the page starts right under the bar.
int32_t ModuleTop() {
  return gTitleBarHeight + (SkinHandle(SB_Z_CLIENT) != nullptr ? SkinInfo(SB_Z_CLIENT).bmHeight : 0);
}

int32_t CloseWidth() { return gTitleBar[TITLE_CLOSE].info.bmWidth; }

// The page size from its bitmap, cut to the back buffer.
void PageSize(int page, int mixer, int32_t* width, int32_t* height) {
  const int slot = TouchSectionPageSlot(page, mixer);
  *width = *height = 0;
  // A page without a bitmap measures 0 x 0, which CreateTouchSectionWindow takes as a reason not
  // to make the window.
  if (slot < 0 || SkinHandle(slot) == nullptr) return;
  *width = std::min<int32_t>(SkinInfo(slot).bmWidth, TOUCH_SECTION_BUFFER_WIDTH);
  *height = std::min<int32_t>(SkinInfo(slot).bmHeight, TOUCH_SECTION_BUFFER_HEIGHT);
}

// The window size of the current page (the screen cut is the caller's).
void TrackSizeOfPage() {
  // Adds the frame, title bar and name strip around the page. A 400 x 500 page with a module top
  // of 54 and frame extras of 6 gives a 406 x 560 window. The window procedure returns these
  // values as both the smallest and the largest tracking size, so they must be set before the
  // window is created or resized.
  TouchSectionState& s = S();
  PageSize(s.page, Mixer(), &s.pageWidth, &s.pageHeight);
  s.trackWidth = s.pageWidth + gThickFrameExtraWidth;
  s.trackHeight = ModuleTop() + s.pageHeight + gThickFrameExtraHeight;
}

// Mirrors the state into the frame's record and the strip bookkeeping, under gDisplayLock, which
// the meter pass holds while it reads them.
void PublishTouchSectionFrame() {
  // Nothing updates the frame's copy on its own: code that changes the window, rectangles, scroll
  // or shown strip has to call this afterwards, or drawing that goes through gTouchSectionView
  // works from old values.
  const TouchSectionState& s = S();
  EnterCriticalSection(&gDisplayLock);
  MixerViewState& v = gTouchSectionView;
  v.window = s.window;
  v.visible = s.visible;
  v.windowDc = s.windowDc;
  v.bufferDc = s.bufferDc;
  v.bitmapDc = s.bitmapDc;
  v.backBuffer = s.backBuffer;
  v.backBufferBits = s.backBufferInfo.bmBits;
  v.backBufferInfo = s.backBufferInfo;
  v.stripWidth = s.pageWidth;
  v.moduleHeight = s.pageHeight;
  v.moduleTop = s.moduleRect.top;
  v.scrollY = s.scrollY;
  v.clientRect = s.clientRect;
  v.moduleRect = s.moduleRect;
  v.titleRect = s.titleRect;
  v.buttonRect = s.closeRect;
  // The view holds a single strip, so first, current and shown strip are the same number and the
  // visible count is 1.
  v.shownStrip = v.firstStrip = s.shownStrip;
  v.visibleStrips = 1;
  v.minTrackWidth = v.maxTrackWidth = s.trackWidth;
  v.minTrackHeight = v.maxTrackHeight = s.trackHeight;
  ViewStripState& shown = gViewStrips[VN_TOUCH_SECTION];
  shown.firstStrip = shown.currentStrip = s.shownStrip;
  shown.visibleCount = 1;
  shown.scrollY = s.scrollY;
  LeaveCriticalSection(&gDisplayLock);
}

bool MakeBackBuffer() {
  TouchSectionState& s = S();
  // The buffer is made once at the largest page size and kept until the window is destroyed.
  // Changing page needs no new bitmap, because PageSize never reports a page larger than this.
  if (s.backBuffer != nullptr) return true;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = TOUCH_SECTION_BUFFER_WIDTH;
  info.bmiHeader.biHeight = TOUCH_SECTION_BUFFER_HEIGHT;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(s.bufferDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section == nullptr) return false;
  s.backBuffer = section;
  // Fills in the size, stride and bits pointer of the new bitmap; the page copy and the published
  // frame both use this record.
  GetObject(section, sizeof s.backBufferInfo, &s.backBufferInfo);
  SelectObject(s.bufferDc, section);
  return true;
}

// Lets go of the mouse only if this window holds it, so a drag captured by another window is not
// cut short.
void ReleaseCaptureOf(HWND window) {
  if (window != nullptr && GetCapture() == window) ReleaseCapture();
}
}  // namespace

// ============================================================================================
// Pages and tables
// ============================================================================================
int TouchSectionPageSlot(int page, int mixer) {
  if (page < 0 || page >= TSP_COUNT) return -1;
  // Pages have two bitmaps each: the first for mixer 0, the second shared by the other mixers.
  // Page 4 gives base + 8 on mixer 0 and base + 9 on mixer 1 or 2.
  return SB_TOUCH_SECTIONS + page * 2 + (mixer != 0 ? 1 : 0);
}

// Some pages share rows: the return and output input pages use the input table, aux master uses
// the aux table, and the second out assign page uses the first one's. Editing a shared table
// therefore changes each page that uses it. For a page out of range the result is null and bound
// is left untouched.
const ControlRow* TouchSectionClickTable(int page, int32_t* bound) {
  struct Entry {
    ControlRow* rows;
    int32_t bound;
  };
  const Entry byPage[TSP_COUNT] = {
      {TouchSectionInputClickRows, 50}, {TouchSectionEqClickRows, 60},  {TouchSectionDynamicsClickRows, 50},
      {TouchSectionFxClickRows, 50},    {TouchSectionAuxClickRows, 50}, {TouchSectionOutAssignClickRows, 90},
      {TouchSectionInputClickRows, 50}, {TouchSectionInputClickRows, 50}, {TouchSectionAuxClickRows, 50},
      {TouchSectionOutAssignClickRows, 90},
  };
  if (page < 0 || page >= TSP_COUNT) return nullptr;
  if (bound != nullptr) *bound = byPage[page].bound;
  return byPage[page].rows;
}

// Pages share display rows in the same pattern as the click rows, so the two tables must be kept
// in step when a page is added or moved.
const DisplayRow* TouchSectionDisplayTable(int page, int32_t* bound) {
  struct Entry {
    DisplayRow* rows;
    int32_t bound;
  };
  const Entry byPage[TSP_COUNT] = {
      {TouchSectionInputDisplayRows, 40}, {TouchSectionEqDisplayRows, 40},  {TouchSectionDynamicsDisplayRows, 40},
      {TouchSectionFxDisplayRows, 40},    {TouchSectionAuxDisplayRows, 40}, {TouchSectionOutAssignDisplayRows, 90},
      {TouchSectionInputDisplayRows, 40}, {TouchSectionInputDisplayRows, 40}, {TouchSectionAuxDisplayRows, 40},
      {TouchSectionOutAssignDisplayRows, 90},
  };
  if (page < 0 || page >= TSP_COUNT) return nullptr;
  if (bound != nullptr) *bound = byPage[page].bound;
  return byPage[page].rows;
}

// Returns the number of pages that exceed the back buffer in width or height, and lists them in
// names, one per line. The count stays complete when the list is cut off or names is null.
int OversizeTouchSectionPages(char* names, int size) {
  int count = 0, used = 0;
  if (names != nullptr && size > 0) names[0] = '\0';
  for (int slot = SB_TOUCH_SECTIONS; slot < SB_TOUCH_SECTIONS + 2 * TSP_COUNT; ++slot) {
    if (SkinHandle(slot) == nullptr) continue;
    const BITMAP& b = SkinInfo(slot);
    if (b.bmWidth <= TOUCH_SECTION_BUFFER_WIDTH && b.bmHeight <= TOUCH_SECTION_BUFFER_HEIGHT) continue;
    ++count;
    char name[64] = "";
    SkinBitmapName(slot, name, sizeof name);
    if (names != nullptr && used < size) {
      const int n = std::snprintf(names + used, static_cast<size_t>(size - used), "%s%s (%d x %d)",
                                  count > 1 ? "\n" : "", name, static_cast<int>(b.bmWidth), static_cast<int>(b.bmHeight));
      // snprintf returns the length it wanted, not what it wrote, so the offset is held at the
      // terminator. Once the list is full, later rounds have one byte left and write only the
      // terminator again.
      if (n > 0) used = std::min(size - 1, used + n);
    }
  }
  return count;
}

void ReportOversizeTouchSectionPages() {
  char names[1024];
  if (OversizeTouchSectionPages(names, sizeof names) == 0) return;
  // Larger than names so that the heading and a full list both fit.
  char text[1200];
  std::snprintf(text, sizeof text, "Touch Section Pages Larger Than %d x %d Are Shown Cut:\n\n%s",
                static_cast<int>(TOUCH_SECTION_BUFFER_WIDTH), static_cast<int>(TOUCH_SECTION_BUFFER_HEIGHT), names);
  ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

// ============================================================================================
// Window life
// ============================================================================================
void CreateTouchSectionWindow() {
  Note(VIEW_CREATE);
  TouchSectionState& s = S();
  // A second call while the window exists does nothing, so the DCs below are not acquired twice.
  if (s.window != nullptr || gMainWindow == nullptr) return;
  s.page = TSP_AUX_SENDS;
  // Comes before CreateWindowEx because Windows can ask for the tracking limits while it is still
  // creating the window.
  TrackSizeOfPage();
  if (s.pageWidth <= 0 || s.pageHeight <= 0) return;
  const int32_t usableWidth = gScreenWidth - gTaskBarWidth, usableHeight = gScreenHeight - gTaskBarHeight;
  // A short screen cuts the window, and with it the tracking height, so that it stays so.
  if (usableHeight < s.trackHeight + gMainStripBottom) s.trackHeight = usableHeight - gMainStripBottom - 100;
  const int32_t x = (usableWidth - s.trackWidth) / 2, y = (usableHeight - s.trackHeight) / 2;
  s.window = CreateWindowEx(WS_EX_TOPMOST, "KUV_TOUCHSECTION", "T Section", WS_POPUP | WS_THICKFRAME, x, y,
                            s.trackWidth, s.trackHeight, gMainWindow, nullptr, gInstance, nullptr);
  if (s.window == nullptr) return;
  RegisterViewForTouch(s.window);
  // This DC is held for as long as the window lives and is given back in
  // DestroyTouchSectionWindow. The font and background mode selected below therefore stay in force
  // between draws.
  s.windowDc = GetDC(s.window);
  s.bufferDc = CreateCompatibleDC(s.windowDc);
  s.bitmapDc = CreateCompatibleDC(s.windowDc);
  for (HDC dc : {s.windowDc, s.bufferDc}) {
    if (gUiFont != nullptr) SelectObject(dc, gUiFont);
    SetBkMode(dc, TRANSPARENT);
  }
  LayoutTouchSection(nullptr);
  s.shownStrip = gHotStrip;
  RebuildTouchSectionBuffer();
}

void DestroyTouchSectionWindow() {
  TouchSectionState& s = S();
  // The lock covers both freeing the handles and clearing the two records, so a reader that takes
  // it sees either a whole frame or an empty one.
  EnterCriticalSection(&gDisplayLock);
  if (s.window != nullptr && s.windowDc != nullptr) ReleaseDC(s.window, s.windowDc);
  // The memory DC goes before the bitmap selected into it, since GDI does not delete a bitmap that
  // is still selected into a DC.
  if (s.bufferDc != nullptr) DeleteDC(s.bufferDc);
  if (s.bitmapDc != nullptr) DeleteDC(s.bitmapDc);
  if (s.backBuffer != nullptr) DeleteObject(s.backBuffer);
  HWND window = s.window;
  s = TouchSectionState{};
  gTouchSectionView = MixerViewState{};
  LeaveCriticalSection(&gDisplayLock);
  // The window goes last, after the state is cleared and the lock released. Messages sent while it
  // is being destroyed find a null window and zero sizes, and the view's functions return early on
  // those.
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
}

void HideTouchSectionWindow() {
  Note(VIEW_HIDE);
  TouchSectionState& s = S();
  // Cleared and published before the window is hidden, so readers of the frame stop treating the
  // view as visible first.
  s.visible = 0;
  PublishTouchSectionFrame();
  if (s.window == nullptr) return;
  ReleaseCaptureOf(s.window);
  ShowWindow(s.window, SW_HIDE);
}

// Starts 10 pixels right of and below the pointer and pulls back from the right and bottom edges.
// On a 1920-wide single screen, a 400-wide window with the pointer at x 1700 would reach 2110, so
// it moves to 1920 - 400 - 2 = 1518. With two monitors, a start in the first half takes the middle
// as its edge, which keeps the window from straddling both.
POINT TouchSectionOrigin(int32_t x, int32_t y, int32_t width, int32_t height) {
  x += 10;
  y += 10;
  const int32_t middleX = (gScreenWidth - gTaskBarWidth) / 2, middleY = (gScreenHeight - gTaskBarHeight) / 2;
  const int32_t right = gPrefs.monitorConfig == MC_DUAL_LEFT_RIGHT && x < middleX ? middleX : gScreenWidth;
  const int32_t bottom = gPrefs.monitorConfig == MC_DUAL_TOP_BOTTOM && y < middleY ? middleY : gScreenHeight;
  if (x + width > right) x = right - width - 2;
  if (y + height > bottom) y = bottom - height - 2;
  return POINT{x, y};
}

void ShowTouchSection(int page) {
  TouchSectionState& s = S();
  if (s.window == nullptr || page < 0 || page >= TSP_COUNT) return;
  // A view that is already open is hidden first, which also drops its mouse capture before the
  // page changes underneath it.
  if (s.visible) HideTouchSectionWindow();
  if (page == TSP_INPUT_ATT) ShowIoihChannelOfInput(ChannelAt(gHotStrip));
  s.page = page;
  // Must precede SetWindowPos: the window procedure answers WM_GETMINMAXINFO from these sizes, and
  // the old page's limits would hold the window to its old size.
  TrackSizeOfPage();
  POINT cursor{};
  GetCursorPos(&cursor);
  const POINT at = TouchSectionOrigin(cursor.x, cursor.y, s.trackWidth, s.trackHeight);
  SetWindowPos(s.window, nullptr, at.x, at.y, s.trackWidth, s.trackHeight, SWP_NOACTIVATE | SWP_NOZORDER);
  LayoutTouchSection(nullptr);
  s.shownStrip = gHotStrip;
  RebuildTouchSectionBuffer();
  // Set before the window is shown, because UpdateWindow paints at once and DrawTouchSectionTitle
  // draws nothing while this is 0.
  s.visible = 1;
  PublishTouchSectionFrame();
  ShowWindow(s.window, SW_SHOW);
  UpdateWindow(s.window);
  SetFocus(s.window);
}

// ============================================================================================
// Layout and rebuild
// ============================================================================================
void LayoutTouchSection(const RECT* proposed) {
  TouchSectionState& s = S();
  if (s.window == nullptr) return;
  RECT client{};
  if (proposed != nullptr)
    client = RECT{0, 0, (proposed->right - proposed->left) - gThickFrameExtraWidth,
                  (proposed->bottom - proposed->top) - gThickFrameExtraHeight};
  else
    GetClientRect(s.window, &client);
  s.clientRect = client;
  s.moduleRect = client;
  s.moduleRect.top = ModuleTop();
  s.titleRect = RECT{0, 0, client.right - CloseWidth(), gTitleBarHeight};
  s.closeRect = RECT{client.right - CloseWidth(), 0, client.right, gTitleBarHeight};
  PublishTouchSectionFrame();
}

void RebuildTouchSectionBuffer() {
  TouchSectionState& s = S();
  if (s.window == nullptr || !MakeBackBuffer()) return;
  // Keeps the scroll offset inside the page. With a 600-high page and 400 visible, an offset of
  // 250 becomes 200; if the visible area is taller than the page the result is negative and the
  // next line makes it 0.
  const int32_t visibleHeight = s.clientRect.bottom - s.moduleRect.top;
  if (s.scrollY + visibleHeight > s.pageHeight) s.scrollY = s.pageHeight - visibleHeight;
  if (s.scrollY < 0) s.scrollY = 0;
  // Needed before the drawing below, since the name strip tile is drawn from gTouchSectionView and
  // not from this state.
  PublishTouchSectionFrame();
  DrawTouchSectionNameStripBack(s.windowDc);
  DrawTouchSectionChannelNames();
  // Both globals are shared with other drawing code, so they are set only around this redraw and
  // must be put back on the way out. An early return added between here and the end would leave
  // them set.
  gSkipBackground = 1;
  ++gDeferPresent;
  const int slot = TouchSectionPageSlot(s.page, Mixer());
  // The bitmap goes down first because it covers the whole page; copying it after the display rows
  // had run would wipe out what they drew.
  if (slot >= 0 && SkinHandle(slot) != nullptr)
    CopyDibRect(&s.backBufferInfo, 0, 0, s.pageWidth, s.pageHeight, &SkinInfo(slot), 0, 0);
  DrawTouchSectionStrip(s.shownStrip);
  gSkipBackground = 0;
  if (gDeferPresent > 0) --gDeferPresent;
}

// ============================================================================================
// Walks
// ============================================================================================
void DrawTouchSectionStrip(int strip) {
  const TouchSectionState& s = S();
  int32_t bound = 0;
  const DisplayRow* rows = TouchSectionDisplayTable(s.page, &bound);
  const int c = ChannelAt(strip);
  if (rows == nullptr || s.window == nullptr || s.backBuffer == nullptr || c < 0) return;
  WalkDisplayRows(rows, bound, s.window, strip, c, Mixer());
}

void DrawTouchSectionParam(int strip, int parameter) {
  Note(VIEW_DRAW_PARAM, strip, parameter);
  const TouchSectionState& s = S();
  // Parameter changes may arrive for strips this view isn't showing; those are dropped here.
  if (s.window == nullptr || s.backBuffer == nullptr || strip != s.shownStrip) return;
  int32_t bound = 0;
  const DisplayRow* rows = TouchSectionDisplayTable(s.page, &bound);
  const int c = ChannelAt(strip);
  if (rows == nullptr || c < 0) return;
  WalkDisplayParam(rows, bound, s.window, strip, c, Mixer(), parameter);
}

void RedrawTouchSectionLabels() {
  const TouchSectionState& s = S();
  const int c = ChannelAt(s.shownStrip);
  if (s.window == nullptr || c < 0) return;
  // The label parameter depends on the kind of channel. A return redraws two, since its label has
  // both an aux master and a return parameter.
  switch (gChannelKind[c]) {
    case CK_INPUT: DrawTouchSectionParam(s.shownStrip, CP_IN_LABEL); break;
    case CK_RETURN:
      DrawTouchSectionParam(s.shownStrip, CP_AUXM_LABEL);
      DrawTouchSectionParam(s.shownStrip, CP_RTN_LABEL);
      break;
    default: DrawTouchSectionParam(s.shownStrip, CP_OUT_LABEL); break;
  }
}

// Turns the pointer position into page coordinates and the edit globals. With the module top at 54
// and a scroll of 20, a press at y 154 lands at page y 120. Presses in the name strip, above the
// module, keep their client y.
void LocateTouchSectionCursor() {
  const TouchSectionState& s = S();
  const int32_t x = gDragState.cursorX, y = gDragState.cursorY, top = s.moduleRect.top;
  const int32_t offset = s.pageWidth > 0 ? x / s.pageWidth : 0;
  gModuleX = s.pageWidth > 0 ? x % s.pageWidth : x;
  gModuleY = y > top ? y - top + s.scrollY : y;
  gEditStrip = std::clamp<int32_t>(s.shownStrip + offset, 0, CHANNEL_COUNT - 1);
  // An invalid strip entry of -1 becomes channel 0, so the lookup of the kind on the next line
  // stays inside its array.
  gEditChannel = std::max(ChannelAt(gEditStrip), 0);
  gEditKind = gChannelKind[gEditChannel];
  gEditMixer = Mixer();
  if (gActiveContact == -1) SelectHotChannel(gEditChannel, 0, VN_TOUCH_SECTION);
}

int DispatchTouchSectionClick() {
  const TouchSectionState& s = S();
  // Presses above the page belong to the title bar and name strip, which OnTouchSectionTitleClick
  // handles; 0 tells the caller that no row took the press.
  if (gDragState.cursorX < 0 || gDragState.cursorY < s.moduleRect.top) return 0;
  // Has to run before the walk, which is given the gEditMixer set here.
  LocateTouchSectionCursor();
  int32_t bound = 0;
  const ControlRow* rows = TouchSectionClickTable(s.page, &bound);
  if (rows == nullptr) return 0;
  // Ganged moves act on the gang list of the click that opened the page.
  return WalkControlRows(rows, bound, WALK_KEEP_GANG, s.window, gEditMixer);
}

// ============================================================================================
// Title and name strip
// ============================================================================================
void FormatTouchSectionTitle(int page, int mixer, char* text, int size) {
  // Any bad mixer or page still yields a title: the mixer falls back to 0 and the suffix to
  // nothing.
  const int m = mixer >= 0 && mixer < MIXER_COUNT ? mixer : 0;
  const char* suffix = page >= 0 && page < TSP_COUNT ? kSuffix[page] : "";
  const char* label = gChannelLabels[m][FIRST_OUTPUT];
  // Mixers other than 0 add the label of their first output in braces when it isn't blank. The
  // precision limits cut long names to 47 and 24 characters, so the longest title is 107
  // characters and fits the 160-byte buffer in DrawTouchSectionTitle.
  if (m != 0 && label[0] != 0)
    std::snprintf(text, static_cast<size_t>(size), "T Section%s  [ %.47s {%.24s} ]", suffix, MixerShortNames[m], label);
  else
    std::snprintf(text, static_cast<size_t>(size), "T Section%s  [ %.47s ]", suffix, MixerShortNames[m]);
}

void DrawTouchSectionTitle(int repaintBar) {
  const TouchSectionState& s = S();
  if (s.window == nullptr || !s.visible || s.windowDc == nullptr) return;
  // WM_PAINT has already painted the bar and passes 0; other callers pass nonzero to wipe the old
  // text first.
  if (repaintBar) PaintTitleBar(s.window, s.windowDc, 1, 0);
  char text[160];
  FormatTouchSectionTitle(s.page, Mixer(), text, sizeof text);
  RECT r{TITLE_TEXT_LEFT, 0, s.titleRect.right, gTitleBarHeight};
  const COLORREF old = SetTextColor(s.windowDc, gActiveWindow == s.window ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(s.windowDc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
  // The DC is kept for the life of the window, so a changed text colour would carry over into
  // later drawing.
  SetTextColor(s.windowDc, old);
}

void DrawTouchSectionNameStripBack(HDC dc) { DrawViewNameStripTile(gTouchSectionView, dc); }

void DrawTouchSectionChannelNames() {
  const TouchSectionState& s = S();
  if (s.window == nullptr) return;
  // The box is inset by 2 pixels above and below, so the tile behind it shows as a border.
  DrawViewChannelNameBox(s.windowDc, RECT{0, gTitleBarHeight + 2, s.pageWidth, s.moduleRect.top - 2},
                         ChannelAt(s.shownStrip), Mixer());
}

int OnTouchSectionTitleClick() {
  const TouchSectionState& s = S();
  const POINT p{gDragState.cursorX, gDragState.cursorY};
  // Tested in order: close box, title bar, then name strip. In the strip a plain press confines
  // the cursor to the strip and selects the channel; with Ctrl or Shift held it does nothing. The
  // result is 1 in each case.
  if (PtInRect(&s.closeRect, p)) {
    HideTouchSectionWindow();
  } else if (PtInRect(&s.titleRect, p)) {
    StartCaptionDrag(s.window);
  } else if (!IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_SHIFT)) {
    const RECT strip{0, gTitleBarHeight, s.clientRect.right, s.moduleRect.top};
    ClipCursorToClientRect(s.window, &strip);
    // Sets the edit strip and channel to the shown one before the selection is made.
    LocateTouchSectionCursor();
    ClickSelectStrip(0);
  }
  return 1;
}

// ============================================================================================
// Effect-patch buttons: the view gives way to the patch window of the hot channel
// ============================================================================================
void OnTouchSectionFxPreButton() {
  // Hidden first because this is a topmost popup, which would stay above a patch window that isn't
  // topmost.
  HideTouchSectionWindow();
  ShowFxPrePatchesWindow();
}

void OnTouchSectionFxPostButton() {
  HideTouchSectionWindow();
  ShowFxPostPatchesWindow();
}

void OnTouchSectionFxSoloButton() {
  HideTouchSectionWindow();
  ShowFxSoloPatchesWindow();
}
