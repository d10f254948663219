// Default function-key layouts: the arrangement of views and tool windows that slots 0-6 start
// with, computed from the work area, the frame sizes and the views' strip widths; and the copy
// of the start-up layout into the keys F7-F12.
//
// Every view is a whole number of strips wide. The area below the main window's menu bar, title
// strip and button bar is shared out in columns that touch but never overlap: the Zoom (or Wide) view at
// the left, tool windows beside it, the Full view right of them along the bottom edge, and the
// Scenes window in the room above the Full (or Wide) view. A view taller than the room keeps its
// bottom on the screen and scrolls the excess away.
#include <algorithm>
#include <cstddef>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "fxhost/fx_windows_internal.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
constexpr int DEFAULT_SLOTS = 7;
constexpr int RECORD_ARRAYS = 132;
constexpr int32_t FX_WIDTH = 396;
constexpr int32_t SCENES_WIDTH = 500;
constexpr int32_t ZOOM_SCROLL_Y = 4293;   // the Zoom view opens on its faders
constexpr int32_t TOUCH_SCROLL_Y = 2000;
constexpr int32_t TOUCH_STRIPS = 4;
constexpr int32_t MONF_STRIPS = 24;
constexpr int32_t IOIH_STRIPS = 8;
constexpr int32_t WIDE_TO_FULL_GAP = 2;
constexpr int32_t WIDE_TO_FULL_FX_GAP = 400;  // room for the FX windows between Wide and Full

struct Box {
  int32_t x, y, w, h;
  int32_t Right() const { return x + w; }
  int32_t Bottom() const { return y + h; }
};

// Where the defaults are laid out and the sizes they are laid out with.
struct Frame {
  int32_t left, top, right, bottom;  // the work area
  int32_t viewTop;                   // below the main window's frame, menu bar, title strip and button bar
  int32_t frameW, frameH;            // what a sizable view's frame adds to its client
  ViewSkinSizes full, zoom, wide, touch, monF, ioih;
};

ViewSkinSizes Usable(ViewSkinSizes s) {
  s.stripWidth = std::max<int32_t>(s.stripWidth, 1);
  return s;
}

Frame MeasureLayoutFrame() {
  Frame f{};
  f.left = gWorkAreaLeft;
  f.top = gWorkAreaTop;
  f.right = f.left + std::max<int32_t>(gScreenWidth - gTaskBarWidth, 1);
  f.bottom = f.top + std::max<int32_t>(gScreenHeight - gTaskBarHeight, 1);
  f.viewTop = std::min(f.top + gThickFrameY + gMenuBarHeight + gMainStripBottom, f.bottom - 1);
  f.frameW = gThickFrameExtraWidth;
  f.frameH = gThickFrameExtraHeight;
  f.full = Usable(FullMixerSkinSizes());
  f.zoom = Usable(ZoomMixerSkinSizes());
  f.wide = Usable(WideMixerSkinSizes());
  f.touch = Usable(TouchMixerSkinSizes());
  f.monF = Usable(MonFMixerSkinSizes());
  f.ioih = Usable(IoihMixerSkinSizes());
  return f;
}

// A view's window height with the whole module shown.
int32_t WholeHeight(const Frame& f, const ViewSkinSizes& s) { return s.moduleTop + s.moduleHeight + f.frameH; }

// As many whole strips as fit between x and the right edge, 1..most.
int32_t StripsThatFit(const Frame& f, int32_t x, const ViewSkinSizes& s, int32_t most) {
  return std::clamp<int32_t>((f.right - x - f.frameW) / s.stripWidth, 1, most);
}

// A view of n strips at x, from the top of the view area down, as tall as its module or the room.
Box TopView(const Frame& f, int32_t x, const ViewSkinSizes& s, int32_t strips) {
  return {x, f.viewTop, strips * s.stripWidth + f.frameW, std::min(WholeHeight(f, s), f.bottom - f.viewTop)};
}

struct SlotLayout {
  Box views[FKV_COUNT];
  int32_t viewShown[FKV_COUNT];
  int32_t scrollY[FKV_COUNT];
  Box windows[FKW_COUNT];
  int32_t windowShown[FKW_COUNT];
};

// A view standing on the bottom edge at x, leaving `keepAbove` of the view area free above it;
// the part of its module that does not fit is scrolled away.
void PlaceOnBottom(const Frame& f, SlotLayout& l, int view, int32_t x, int32_t width, const ViewSkinSizes& s,
                   int32_t keepAbove) {
  const int32_t whole = WholeHeight(f, s);
  const int32_t height = std::max<int32_t>(std::min(whole, f.bottom - f.viewTop - keepAbove), 1);
  l.views[view] = {x, f.bottom - height, width, height};
  l.scrollY[view] = whole - height;
}

// The Full view from x to the right edge in whole strips, on the bottom edge.
void PlaceFull(const Frame& f, SlotLayout& l, int32_t x, int32_t keepAbove) {
  const int32_t strips = StripsThatFit(f, x, f.full, VIEW_MAX_STRIPS);
  PlaceOnBottom(f, l, FKV_FULL, x, strips * f.full.stripWidth + f.frameW, f.full, keepAbove);
}

// The Scenes window over a view on the bottom edge: at its left edge, from the top of the view
// area down to it.
void PlaceScenesAbove(const Frame& f, SlotLayout& l, const Box& below) {
  const int32_t width = std::min(SCENES_WIDTH, f.right - below.x);
  l.windows[FKW_SCENES] = {below.x, f.viewTop, width, std::max<int32_t>(below.y - f.viewTop, SCENES_MIN_HEIGHT)};
}

// Windows stacked in a column from y to the bottom edge, the first `firstHeight` tall and the
// rest sharing what is left.
void Stack(const Frame& f, SlotLayout& l, const int* windows, int count, int32_t x, int32_t width, int32_t y,
           int32_t firstHeight) {
  const int32_t room = f.bottom - y;
  firstHeight = std::min(firstHeight, room);
  l.windows[windows[0]] = {x, y, width, firstHeight};
  l.windowShown[windows[0]] = FKEY_SHOWN;
  y += firstHeight;
  const int32_t share = (room - firstHeight) / (count - 1);
  for (int i = 1; i < count; ++i) {
    const int32_t height = i == count - 1 ? f.bottom - y : share;
    l.windows[windows[i]] = {x, y, width, height};
    l.windowShown[windows[i]] = FKEY_SHOWN;
    y += height;
  }
}

// Where every window is while hidden: the arrangement of slot 0 for the Zoom, Full and Scenes,
// the Wide view as F2 has it, and fixed places near the top left for the rest.
SlotLayout HiddenLayout(const Frame& f) {
  SlotLayout l{};
  l.views[FKV_ZOOM] = TopView(f, f.left, f.zoom, 1);
  l.scrollY[FKV_ZOOM] = ZOOM_SCROLL_Y;
  PlaceFull(f, l, l.views[FKV_ZOOM].Right(), 0);
  PlaceScenesAbove(f, l, l.views[FKV_FULL]);
  PlaceOnBottom(f, l, FKV_WIDE, f.left, f.wide.stripWidth + f.frameW, f.wide, 0);
  l.views[FKV_EXPLODED] = {f.left, f.viewTop, f.zoom.stripWidth + gFrameExtraWidth, f.bottom - f.viewTop};
  l.views[FKV_TOUCH] = TopView(f, f.left, f.touch, StripsThatFit(f, f.left, f.touch, TOUCH_STRIPS));
  l.scrollY[FKV_TOUCH] = TOUCH_SCROLL_Y;
  const int32_t monFLeft = l.views[FKV_ZOOM].Right();
  l.views[FKV_MONITOR_F] = TopView(f, monFLeft, f.monF, StripsThatFit(f, monFLeft, f.monF, MONF_STRIPS));
  l.views[6] = {120, 120, 400, 400};
  l.views[7] = {130, 130, 400, 400};
  l.windows[FKW_FX_CHOICES] = {250, 200, FX_WIDTH, 300};
  l.windows[FKW_FX_PRE_PATCHES] = {300, 250, FX_WIDTH, 200};
  l.windows[FKW_FX_POST_PATCHES] = {330, 300, FX_WIDTH, 200};
  l.windows[FKW_FX_SOLO_PATCHES] = {360, 300, FX_WIDTH, 100};
  l.windows[FKW_IOIH] = {110, 110, StripsThatFit(f, 110, f.ioih, IOIH_STRIPS) * f.ioih.stripWidth + f.frameW,
                         WholeHeight(f, f.ioih)};
  l.windows[FKW_RESERVED_4] = {10, 10, 400, 270};
  l.windows[FKW_RESERVED_5] = {20, 20, 400, 270};
  for (int w = 8; w < FKW_COUNT; ++w) l.windows[w] = {220 + 10 * (w - 8), 220 + 10 * (w - 8), 400, 400};
  return l;
}

// Zoom at the left edge, Full to its right, Scenes above the Full view when asked.
void ZoomAndFull(const Frame& f, SlotLayout& l, int32_t zoomStrips, bool scenes) {
  // The Zoom leaves room for at least one Full strip.
  const int32_t most = (f.right - f.left - 2 * f.frameW - f.full.stripWidth) / f.zoom.stripWidth;
  l.views[FKV_ZOOM] = TopView(f, f.left, f.zoom, std::clamp<int32_t>(zoomStrips, 1, std::max<int32_t>(most, 1)));
  l.viewShown[FKV_ZOOM] = FKEY_SHOWN;
  PlaceFull(f, l, l.views[FKV_ZOOM].Right(), scenes ? SCENES_MIN_HEIGHT : 0);
  l.viewShown[FKV_FULL] = FKEY_SHOWN;
  if (scenes) {
    PlaceScenesAbove(f, l, l.views[FKV_FULL]);
    l.windowShown[FKW_SCENES] = FKEY_SHOWN;
  }
}

// F2: Wide at the left on the bottom edge, the FX windows stacked right of it from its top, Full
// beyond them, Scenes above the Wide view.
void WideAndFull(const Frame& f, SlotLayout& l) {
  const bool scenes = gScreenHeight > 1023, fx = gScreenWidth >= 1280, full = gScreenWidth != 1280;
  PlaceOnBottom(f, l, FKV_WIDE, f.left, f.wide.stripWidth + f.frameW, f.wide, scenes ? SCENES_MIN_HEIGHT : 0);
  l.viewShown[FKV_WIDE] = FKEY_SHOWN;
  const Box& wide = l.views[FKV_WIDE];
  if (scenes) {
    PlaceScenesAbove(f, l, wide);
    l.windowShown[FKW_SCENES] = FKEY_SHOWN;
  }
  if (fx) {
    const int32_t x = wide.Right() + WIDE_TO_FULL_GAP;
    const int stack[] = {FKW_FX_CHOICES, FKW_FX_PRE_PATCHES, FKW_FX_POST_PATCHES};
    Stack(f, l, stack, 3, x, std::min(FX_WIDTH, f.right - x), wide.y, (f.bottom - wide.y) / 3);
  }
  PlaceFull(f, l, wide.Right() + (gScreenWidth > 1280 ? WIDE_TO_FULL_FX_GAP : WIDE_TO_FULL_GAP), 0);
  l.viewShown[FKV_FULL] = full ? FKEY_SHOWN : 0;
}

// F6: Zoom, the four FX windows stacked right of it, Full beyond them, Scenes above the Full view.
void ZoomFxAndFull(const Frame& f, SlotLayout& l) {
  l.views[FKV_ZOOM] = TopView(f, f.left, f.zoom, 1);
  l.viewShown[FKV_ZOOM] = FKEY_SHOWN;
  const int32_t x = l.views[FKV_ZOOM].Right();
  const int32_t width = std::clamp<int32_t>(f.right - x - f.full.stripWidth - f.frameW, 1, FX_WIDTH);
  const int32_t choices = std::max<int32_t>(gScreenHeight / 4 - 6, gFxToolWindows[FXW_CHOICES].minHeight);
  const int stack[] = {FKW_FX_CHOICES, FKW_FX_PRE_PATCHES, FKW_FX_POST_PATCHES, FKW_FX_SOLO_PATCHES};
  Stack(f, l, stack, 4, x, width, f.viewTop, choices);
  PlaceFull(f, l, x + width, SCENES_MIN_HEIGHT);
  l.viewShown[FKV_FULL] = FKEY_SHOWN;
  PlaceScenesAbove(f, l, l.views[FKV_FULL]);
  l.windowShown[FKW_SCENES] = FKEY_SHOWN;
}

SlotLayout ArrangeSlot(const Frame& f, int slot) {
  SlotLayout l = HiddenLayout(f);
  const bool tall = gScreenHeight > 899;
  switch (slot) {
    case 2: WideAndFull(f, l); break;
    case 3: ZoomAndFull(f, l, 2, tall); break;
    case 4: ZoomAndFull(f, l, 4, tall); break;
    case 5: ZoomAndFull(f, l, 8, gScreenWidth >= 1152 && gScreenHeight >= 900); break;
    case 6: ZoomFxAndFull(f, l); break;
    default: ZoomAndFull(f, l, 1, tall); break;
  }
  return l;
}

// Moves a rectangle onto the work area (and cuts it to the work area's size).
Box OnScreen(const Frame& f, Box b) {
  b.w = std::clamp<int32_t>(b.w, 1, f.right - f.left);
  b.h = std::clamp<int32_t>(b.h, 1, f.bottom - f.top);
  b.x = std::clamp<int32_t>(b.x, f.left, f.right - b.w);
  b.y = std::clamp<int32_t>(b.y, f.top, f.bottom - b.h);
  return b;
}

template <typename Block>
void StoreBox(Block& block, int slot, const Box& b) {
  block.x[slot] = b.x;
  block.y[slot] = b.y;
  block.width[slot] = b.w;
  block.height[slot] = b.h;
}

// The record's 132 arrays of 13 slots, in file order.
int32_t* SlotArrays(FKeyRecord& record) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&record) + offsetof(FKeyRecord, focusKind));
}
static_assert(offsetof(FKeyRecord, focusKind) == 36 && sizeof(FKeyRecord) == 36 + RECORD_ARRAYS * FKEY_SLOTS * 4);
}  // namespace

void SetFKeyDefaults(int alternateSet) { FillFKeyDefaults(gFKeyRecords[alternateSet]); }
void CopyFKeySlotToLater(int alternateSet) { CopyFKeySlotToLater(gFKeyRecords[alternateSet]); }

void FillFKeyDefaults(FKeyRecord& r) {
  int32_t* arrays = SlotArrays(r);
  for (int k = 0; k < RECORD_ARRAYS; ++k)
    for (int s = 0; s < DEFAULT_SLOTS; ++s) arrays[k * FKEY_SLOTS + s] = 0;
  const Frame f = MeasureLayoutFrame();
  for (int s = 0; s < DEFAULT_SLOTS; ++s) {
    const SlotLayout l = ArrangeSlot(f, s);
    r.focusKind[s] = WK_FULL;
    r.mainMaximized[s] = 0;
    r.mainX[s] = s == 0 ? f.left : 0;
    r.mainY[s] = s == 0 ? f.top : 0;
    r.mainWidth[s] = f.right - f.left - 1;
    r.mainHeight[s] = f.bottom - f.top - 1;
    for (int v = 0; v < FKV_COUNT; ++v) {
      FKeyViewBlock& block = r.views[v];
      block.shown[s] = l.viewShown[v];
      StoreBox(block, s, v <= FKV_MONITOR_F ? OnScreen(f, l.views[v]) : l.views[v]);
      block.scrollY[s] = l.scrollY[v];
    }
    for (int w = 0; w < FKW_COUNT; ++w) {
      const bool reserved = w == FKW_RESERVED_4 || w == FKW_RESERVED_5 || w > FKW_IOIH;
      r.windows[w].shown[s] = l.windowShown[w];
      StoreBox(r.windows[w], s, reserved ? l.windows[w] : OnScreen(f, l.windows[w]));
    }
    r.restoreScroll[s] = 1;
  }
}

void CopyFKeySlotToLater(FKeyRecord& record) {
  int32_t* arrays = SlotArrays(record);
  for (int k = 0; k < RECORD_ARRAYS; ++k)
    for (int s = 7; s < FKEY_SLOTS; ++s) arrays[k * FKEY_SLOTS + s] = arrays[k * FKEY_SLOTS];
}
