// Storing and recalling function-key layouts, the function keys, and window kinds.
#include <algorithm>

#include "app/app.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Copies the window arrangement into a slot of an F-key record and later puts it back. Shift with
// a function key captures the windows, then opens the recall properties for that slot; the key
// alone recalls it. Holding Alt turns either action to the alternate record. Slot 0 holds the
// start layout and slots 1 to 12 belong to the keys. Capture and recall walk the same two tables,
// so a window's stored block and its live handle stay paired. Windows are named by kind numbers,
// which also record the focus.
void (*gFunctionKeyHook)(int vk) = nullptr;

namespace {
// The windows of the listed kinds; the reserved kinds have none.
HWND ListedWindow(int kind) {
  switch (kind) {
    case WK_MAIN: return gMainWindow;
    case WK_FULL: return gFullView.window;
    case WK_ZOOM: return gZoomView.window;
    case WK_EXPLODED: return gEpldView.window;
    case WK_FX_CHOICES: return gFxChoicesWindow;
    case WK_FX_PRE_PATCHES: return gFxPrePatchesWindow;
    case WK_FX_POST_PATCHES: return gFxPostPatchesWindow;
    case WK_FX_SOLO_PATCHES: return gFxSoloPatchesWindow;
    case WK_WIDE: return gWideView.window;
    case WK_SCENES: return gScenesWindow;
    case WK_TOUCH_MIXER: return gTouchView.window;
    case WK_TOUCH_SECTION: return gTouchSection.window;
    case WK_IOIH: return gIoihView.window;
    case WK_MONITOR_F: return gMonFView.window;
    default: return nullptr;
  }
}

// Tells an unlisted kind from a listed one whose window does not exist, since ListedWindow gives
// null for both. The two switches must name the same kinds: one missing here is never found by
// WindowKindOf and never focused.
bool Listed(int kind) {
  switch (kind) {
    case WK_MAIN: case WK_FULL: case WK_ZOOM: case WK_EXPLODED: case WK_FX_CHOICES: case WK_FX_PRE_PATCHES:
    case WK_FX_POST_PATCHES: case WK_FX_SOLO_PATCHES: case WK_WIDE: case WK_SCENES: case WK_TOUCH_MIXER:
    case WK_TOUCH_SECTION: case WK_IOIH: case WK_MONITOR_F:
      return true;
    default:
      return false;
  }
}

// The views in the record's order.
struct ViewBlock {
  int block;  // FKV_
  int view;   // VN_
};
constexpr ViewBlock kViewBlocks[] = {{FKV_FULL, VN_FULL},         {FKV_ZOOM, VN_ZOOM},   {FKV_WIDE, VN_WIDE},
                                     {FKV_EXPLODED, VN_EPLD},     {FKV_TOUCH, VN_TOUCH}, {FKV_MONITOR_F, VN_MONF}};

// The tool windows in the recall's order.
struct ToolBlock {
  int block;  // FKW_
  int kind;   // WK_
  UINT menuItem;
  void (*titleRects)();  // after a move; null for the IOIH view, which lays itself out
};
const ToolBlock kToolBlocks[] = {
    {FKW_FX_CHOICES, WK_FX_CHOICES, 40109, UpdateFxChoicesTitleRects},
    {FKW_FX_PRE_PATCHES, WK_FX_PRE_PATCHES, 40110, UpdateFxPrePatchesTitleRects},
    {FKW_FX_POST_PATCHES, WK_FX_POST_PATCHES, 40111, UpdateFxPostPatchesTitleRects},
    {FKW_SCENES, WK_SCENES, 40357, LayoutScenesWindow},
    {FKW_FX_SOLO_PATCHES, WK_FX_SOLO_PATCHES, 40387, UpdateFxSoloPatchesTitleRects},
    {FKW_IOIH, WK_IOIH, 40433, nullptr},
};

// Reads Alt at the moment of the call, so callers take the reference once and keep it; asking
// again after Alt is released could give the other set.
FKeyRecord& RecordOfSet() { return gFKeyRecords[IsKeyDown(VK_MENU) ? 1 : 0]; }

// The result indexes gStripOrder and is stored in the record, so an out-of-range mixer becomes 0.
int CurrentMixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

// Without a window the four values stay untouched, so the slot keeps the rectangle it had before.
// Edges become sizes: left 100 and right 900 store x 100 and width 800.
void StoreRect(HWND window, int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
  RECT r{};
  if (window == nullptr || !GetWindowRect(window, &r)) return;
  x = r.left, y = r.top, width = r.right - r.left, height = r.bottom - r.top;
}

// A stored rectangle as a window may take it: false when it has no size; else kept on the
// screen.
bool ScreenRect(int32_t x, int32_t y, int32_t width, int32_t height, RECT* out) {
  if (width <= 0 || height <= 0) return false;
  *out = KeepFKeyRectOnScreen(x, y, width, height);
  return true;
}

// Falls back to the window's present rectangle when the stored one has no size, so the view stays
// where it is. False means neither was available.
template <typename Block>
bool BlockRect(const Block& b, int slot, HWND window, RECT* out) {
  if (ScreenRect(b.x[slot], b.y[slot], b.width[slot], b.height[slot], out)) return true;
  return window != nullptr && GetWindowRect(window, out);
}

void MoveTo(HWND window, const RECT& r) {
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The current arrangement into one slot; the recall properties, the hot channel and the mixer
// are left alone.
void CaptureSlot(FKeyRecord& r, int slot) {
  // A maximized window is stored as a flag with a nominal full-screen rectangle, not its real one;
  // the recall tests the flag first and then ignores the rectangle.
  if (gMainWindow != nullptr && IsZoomed(gMainWindow)) {
    r.mainMaximized[slot] = FKEY_MAXIMIZED;
    r.mainX[slot] = r.mainY[slot] = 0;
    r.mainWidth[slot] = gScreenWidth - gThickFrameExtraWidth;
    r.mainHeight[slot] = gScreenHeight - gThickFrameExtraHeight;
  } else {
    r.mainMaximized[slot] = 0;
    StoreRect(gMainWindow, r.mainX[slot], r.mainY[slot], r.mainWidth[slot], r.mainHeight[slot]);
  }
  for (const ViewBlock& vb : kViewBlocks) {
    FKeyViewBlock& b = r.views[vb.block];
    const MixerViewState& v = ViewState(vb.view);
    b.shown[slot] = v.window != nullptr && v.visible ? FKEY_SHOWN : 0;
    StoreRect(v.window, b.x[slot], b.y[slot], b.width[slot], b.height[slot]);
    b.firstChannel[slot] = ViewLayoutFirstChannel(vb.view);
    b.scrollY[slot] = v.scrollY;
  }
  for (const ToolBlock& t : kToolBlocks) {
    FKeyWindowBlock& b = r.windows[t.block];
    HWND w = ListedWindow(t.kind);
    b.shown[slot] = w != nullptr && IsWindowVisible(w) ? FKEY_SHOWN : 0;
    StoreRect(w, b.x[slot], b.y[slot], b.width[slot], b.height[slot]);
  }
  // 0 when the active window is of no listed kind.
  r.focusKind[slot] = ActiveWindowKind();
}

// A recall moves and resizes windows, so it waits until no drag, grab or busy view depends on
// their present positions. It is dropped, not queued.
bool Refused() {
  if (IsIconic(gMainWindow) || gViewBusy || gDragState.mode != 0 || gDragState.polledMode != 0) return true;
  for (const MixerViewState* v : {&gFullView, &gZoomView, &gEpldView, &gWideView, &gMonFView})
    if (v->grabActive) return true;
  return false;
}

void RecallMainWindow(const FKeyRecord& r, int slot) {
  ActivateWindow(gMainWindow);
  if (r.mainMaximized[slot] == FKEY_MAXIMIZED) {
    ShowWindow(gMainWindow, SW_MAXIMIZE);
    return;
  }
  // Restored before the move, because SetWindowPos alone would leave the window in its maximized
  // state.
  if (IsZoomed(gMainWindow)) ShowWindow(gMainWindow, SW_RESTORE);
  RECT m{};
  if (ScreenRect(r.mainX[slot], r.mainY[slot], r.mainWidth[slot], r.mainHeight[slot], &m)) MoveTo(gMainWindow, m);
  ShowWindow(gMainWindow, SW_SHOW);
}

void RecallViews(const FKeyRecord& r, int slot) {
  for (const ViewBlock& vb : kViewBlocks) {
    const FKeyViewBlock& b = r.views[vb.block];
    const MixerViewState& v = ViewState(vb.view);
    RECT rect{};
    if (!BlockRect(b, slot, v.window, &rect)) rect = RECT{};
    // -1 stands for "not restored"; a stored negative offset becomes 0 so that it cannot be
    // mistaken for it. With the property on, -5 gives 0 and 120 gives 120; with it off, both give
    // -1.
    const int32_t scrollY = r.restoreScroll[slot] ? std::max<int32_t>(0, b.scrollY[slot]) : -1;
    if (b.shown[slot] != FKEY_SHOWN) {
      HideViewAtLayout(vb.view, rect, scrollY);
      continue;
    }
    // The first channel of this one view counts mixers, so its limit is the smaller domain that
    // the file check also uses.
    const int32_t limit = vb.view == VN_MONF ? MIXER_COUNT : CHANNEL_COUNT;
    const int32_t first = b.firstChannel[slot];
    ShowViewAtLayout(vb.view, rect, scrollY, r.restoreFirstChannel[slot] && first >= 0 && first < limit ? first : -1);
  }
}

void RecallToolWindows(const FKeyRecord& r, int slot) {
  for (const ToolBlock& t : kToolBlocks) {
    const FKeyWindowBlock& b = r.windows[t.block];
    HWND w = ListedWindow(t.kind);
    const bool shown = w != nullptr && b.shown[slot] == FKEY_SHOWN;
    if (w != nullptr) {
      RECT rect{};
      const bool placed = ScreenRect(b.x[slot], b.y[slot], b.width[slot], b.height[slot], &rect);
      if (t.kind == WK_IOIH) {
        MixerViewState& v = gIoihView;
        // The pending render is used up only when the view is to be shown; a hidden view keeps it
        // for later.
        if (shown && v.fullRenderPending) {
          v.fullRenderPending = 0;
          RenewIoihMixerFrame();
        }
        if (placed) LayoutIoihMixer(&rect);
        RefreshIoihMixer(0);
        v.visible = shown;
        if (placed) MoveTo(w, rect);
      } else if (placed) {
        MoveTo(w, rect);
        // Called without a null test: a table row without this function must be handled by its own
        // branch, as the IOIH row is.
        t.titleRects();
      }
      // Shown without activation, so the focus is decided only by FocusWindowKind afterwards.
      ShowWindow(w, shown ? SW_SHOWNA : SW_HIDE);
    }
    // Runs for a missing window too, which leaves its menu item unchecked.
    CheckMainMenuItem(t.menuItem, shown);
  }
}

// The view number of a window as SelectHotChannel names its source.
int ViewNumberOf(HWND window) {
  switch (WindowKindOf(window)) {
    case WK_FULL: return VN_FULL;
    case WK_ZOOM: return VN_ZOOM;
    case WK_EXPLODED: return VN_EPLD;
    case WK_WIDE: return VN_WIDE;
    case WK_TOUCH_MIXER: return VN_TOUCH;
    case WK_TOUCH_SECTION: return VN_TOUCH_SECTION;
    case WK_IOIH: return VN_IOIH;
    case WK_MONITOR_F: return VN_MONF;
    default: return VIEW_NONE;
  }
}
}  // namespace

// The set comes from the caller rather than from Alt, because saving writes either set whatever
// keys are held.
void CaptureFKeyStartLayout(int alternateSet) { CaptureSlot(gFKeyRecords[alternateSet ? 1 : 0], 0); }

void StoreFKeyLayout(int slot) {
  if (slot < 1 || slot > 12) return;
  FKeyRecord& r = RecordOfSet();
  CaptureSlot(r, slot);
  const int mixer = CurrentMixer();
  // Stores the channel found at the hot strip, not the strip's position, so the recall still finds
  // it after the strips are reordered. The clamp keeps the index inside the row.
  r.hotChannel[slot] = gStripOrder[mixer][std::clamp<int32_t>(gHotStrip, 0, CHANNEL_COUNT - 1)];
  r.currentMixer[slot] = mixer;
  // The dialog keeps this pointer after the call returns; it stays valid because the records are
  // global.
  OpenFKeyProperties(&r, slot);
}

void RecallFKeyLayout(int slot) {
  // Slot 0 is accepted here but not when storing. The null test comes before Refused, which
  // queries the main window.
  if (slot < 0 || slot > 12 || gMainWindow == nullptr || Refused()) return;
  if (gTouchSection.visible) HideTouchSectionWindow();
  const FKeyRecord& r = RecordOfSet();
  const int32_t mixer = r.currentMixer[slot];
  // The mixer changes before the views are laid out, so they are placed for the mixer they will
  // show.
  if (r.recallMixer[slot] && mixer >= 0 && mixer < MIXER_COUNT) SelectMixer(mixer);
  RecallMainWindow(r, slot);
  // The rendering threads see no half-moved view.
  EnterCriticalSection(&gDisplayLock);
  RecallViews(r, slot);
  LeaveCriticalSection(&gDisplayLock);
  RecallToolWindows(r, slot);
  FocusWindowKind(r.focusKind[slot]);
  const int32_t hot = r.hotChannel[slot];
  // Last, because the source view is taken from the window that FocusWindowKind has just made
  // active.
  if (r.recallHotChannel[slot] && hot >= 0 && hot < CHANNEL_COUNT) SelectHotChannel(hot, 0, ViewNumberOf(gActiveWindow));
}

void OnFunctionKey(int vk) {
  if (vk < VK_F1 || vk > VK_F12 || gFileDialogOpen || gModalUiOpen || IsKeyDown(VK_CONTROL)) return;
  if (gFunctionKeyHook) gFunctionKeyHook(vk);
  // VK_F1 gives slot 1 and VK_F12 slot 12, so slot 0 cannot be reached from the keyboard.
  const int slot = vk - VK_F1 + 1;
  if (IsKeyDown(VK_SHIFT))
    StoreFKeyLayout(slot);
  else
    RecallFKeyLayout(slot);
}

// An unlisted kind gives the main window, but a listed kind whose window does not exist gives
// null, which callers must expect.
HWND WindowOfKind(int kind) { return Listed(kind) ? ListedWindow(kind) : gMainWindow; }

int32_t WindowKindOf(HWND window) {
  static constexpr int kOrder[] = {1, 2, 18, 19, 20, 21, 3, 4, 5, 17, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16};
  // Needed before the search: windows that do not exist are null as well, and a null argument
  // would match the first of them.
  if (window == nullptr) return 0;
  for (int kind : kOrder)
    if (Listed(kind) && ListedWindow(kind) == window) return kind;
  return 0;
}

int32_t ActiveWindowKind() { return WindowKindOf(gActiveWindow); }

void FocusWindowKind(int kind) {
  if (!Listed(kind)) return;
  HWND window = ListedWindow(kind);
  // A window the layout left hidden would take the keys unseen: the main window takes them.
  if (window == nullptr || !IsWindowVisible(window)) window = gMainWindow;
  ActivateWindow(window);
}
