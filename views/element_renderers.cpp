// The element renderers: each draws gCurrentDisplay for the draw context into the back buffer
// of the view being drawn, after restoring its rectangle from the strip's module bitmap, and
// presents the rectangle unless a batch defers it.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/layouts/layout_types.h"
#include "views/views.h"

// Turns the current display row and one parameter value into pixels, in the same order for each
// renderer. Begin finds the target strip and puts back its background, the helpers paint a bitmap,
// text or bar over it, and Present copies the result to the window. The caller sets gDrawView,
// gDrawMixer, gDrawChannel, gDrawStrip, gDrawKind and gCurrentDisplay beforehand, since the
// renderers take no arguments. A Frame carries the found place between the steps, and when Begin
// fails nothing is painted or presented. The IOIH renderers go through BeginIoih instead, which
// does not look at gDrawView.
HFONT gSmallFont = nullptr;

namespace {
// SET_F to SET_T are also passed to SkinModuleSlot as variant numbers, so their values must not
// change alone. SET_SECTION picks its bitmap by page instead.
enum ModuleSet { SET_F = 0, SET_Z = 1, SET_W = 2, SET_T = 3, SET_SECTION = 4, SET_NONE = -1 };

// Where a row is drawn: stripX is the strip's left edge in the view's back buffer, to which the
// row's own rectangles are added.
struct Target {
  MixerViewState* view;
  int32_t stripX;
  int set;     // ModuleSet
  bool mon;    // the MON variant of the set
};

// Views a renderer serves, by bit: Full 0, Zoom 1, Exploded 2, Wide 3, Touch 4, Touch section 5,
// Monitor F 6.
enum : unsigned { S_FULL = 1, S_ZOOM = 2, S_EPLD = 4, S_WIDE = 8, S_TOUCH = 16, S_SECTION = 32, S_MONF = 64 };
constexpr unsigned S_MOST = S_FULL | S_ZOOM | S_EPLD | S_WIDE | S_TOUCH | S_SECTION;

// Finds the drawn view among those served; monMask names the views that take the MON variant.
bool FindTarget(unsigned served, unsigned monMask, Target& t) {
  // Bit i of served and monMask, views[i] and sets[i] all describe the same view, so the S_
  // constants and both arrays must keep one order.
  if (gDrawView == nullptr) return false;
  MixerViewState* const views[7] = {&gFullView, &gZoomView, &gEpldView, &gWideView, &gTouchView, &gTouchSectionView,
                                    &gMonFView};
  static const int sets[7] = {SET_F, SET_Z, SET_Z, SET_W, SET_T, SET_SECTION, SET_F};
  for (int i = 0; i < 7; ++i) {
    MixerViewState* v = views[i];
    if (!(served & (1u << i)) || v->window != gDrawView) continue;
    if (v->backBuffer == nullptr || v->bufferDc == nullptr || sets[i] == SET_NONE) return false;
    t.view = v;
    t.set = sets[i];
    // Only the Z and W sets can take the MON variant here. The Touch section chooses between its
    // pages in ModuleOf, from gDrawMixer.
    t.mon = (monMask & (1u << i)) && gDrawMixer != 0 && t.set != SET_F && t.set != SET_T && t.set != SET_SECTION;
    switch (i) {
      // These views lay strips side by side: with first strip 10 and width 60, strip 12 starts at
      // 120. Monitor F has a column for each mixer, so it counts from gDrawMixer; the remaining
      // views draw their strip at 0.
      case 0: case 1: case 4: t.stripX = (gDrawStrip - v->firstStrip) * v->stripWidth; break;
      case 6: t.stripX = (gDrawMixer - v->firstStrip) * v->stripWidth; break;
      default: t.stripX = 0; break;
    }
    // A negative offset means the strip lies left of the first one shown, so there is nothing to
    // draw.
    return t.stripX >= 0;
  }
  return false;
}

// The bitmap that holds the strip's unpainted background. A null result is allowed: Place then
// leaves the old pixels and the renderer still draws.
const BITMAP* ModuleOf(const Target& t) {
  if (t.set == SET_SECTION) {
    // The Touch section restores from the page it shows, FOH or MON.
    const int slot = TouchSectionPageSlot(gTouchSection.page, gDrawMixer);
    return slot >= 0 && SkinHandle(slot) != nullptr ? &SkinInfo(slot) : nullptr;
  }
  if (gDrawKind < 0 || gDrawKind > 2) return nullptr;
  // Variants 4 and 5 are the MON modules of the Z and W sets; without MON the set number is the
  // variant.
  const int variant = t.mon ? (t.set == SET_Z ? 4 : 5) : t.set;
  const int slot = SkinModuleSlot(gDrawKind, variant);
  return SkinHandle(slot) != nullptr ? &SkinInfo(slot) : nullptr;
}

// The drawn parameter's value, or 0 when the mixer, channel or parameter is out of range, so
// renderers need no index checks of their own.
int32_t Value() {
  if (gDrawMixer < 0 || gDrawMixer >= MIXER_COUNT || gDrawChannel < 0 || gDrawChannel >= CHANNEL_COUNT ||
      gCurrentDisplay.param < 0 || gCurrentDisplay.param >= PARAM_COUNT)
    return 0;
  return gChannelParams[gDrawMixer][gDrawChannel][gCurrentDisplay.param];
}

// The row's rectangle in back buffer coordinates. It is not scrolled; Present takes the scroll
// offset into account.
struct Frame {
  Target t;
  int32_t x0, top, w, h;
};

// The row's rectangle in the found view, restored from the module unless told not to.
bool Place(Frame& f, const BITMAP* module) {
  const RECT& r = gCurrentDisplay.drawRect;
  f.x0 = f.t.stripX + r.left;
  f.top = r.top;
  // The rectangles of a display row include their right and bottom edges, so left 10 and right 19
  // give a width of 10.
  f.w = r.right - r.left + 1;
  f.h = r.bottom - r.top + 1;
  if (f.w <= 0 || f.h <= 0) return false;
  // A full rebuild copies the whole module first and sets gSkipBackground, which saves restoring
  // each row again.
  if (!gSkipBackground && module != nullptr)
    CopyDibRect(&f.t.view->backBufferInfo, f.x0, f.top, f.w, f.h, module, r.left, r.top);
  return true;
}

// Steps 1-3 of every renderer: find the view, and restore the rectangle unless told not to.
bool Begin(unsigned served, unsigned monMask, Frame& f) {
  return FindTarget(served, monMask, f.t) && Place(f, ModuleOf(f.t));
}

// Step 5: the rectangle to the window, cut at the scroll offset.
void Present(const Frame& f) {
  // While a batch is running the pixels stay in the back buffer, and the code that runs the batch
  // must bring them to the window.
  if (gDeferPresent > 0) return;
  MixerViewState& v = *f.t.view;
  if (v.windowDc == nullptr) return;
  // The distance of the row from the first visible line. Without the cut below, a row scrolled
  // partly out at the top would paint over the name strip and title bar.
  const int32_t d = f.top - v.scrollY;
  if (d >= 0) {
    GuardedBitBlt(v.windowDc, f.x0, v.moduleTop + d, f.w, f.h, v.bufferDc, f.x0, f.top, SRCCOPY);
    return;
  }
  const int32_t h = f.h + d;
  if (h <= 0) return;
  GuardedBitBlt(v.windowDc, f.x0, v.moduleTop, f.w, h, v.bufferDc, f.x0, v.scrollY, SRCCOPY);
}

// An element bitmap copied into the back buffer at (x, y), clipped to the strip's column and
// to w x h at most.
void CopyElement(const Frame& f, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int e = gCurrentDisplay.element;
  if (e < 0 || e >= SKIN_ELEMENTS) return;
  const int slot = SB_ELEMENTS + e;
  if (SkinHandle(slot) == nullptr) return;
  const BITMAP& bm = SkinInfo(slot);
  // The right side is cut at the strip's edge, as a wide element would otherwise spill into the
  // neighbouring strip.
  const int32_t columnEnd = f.t.stripX + f.t.view->stripWidth;
  if (w > bm.bmWidth) w = bm.bmWidth;
  if (h > bm.bmHeight) h = bm.bmHeight;
  if (x + w > columnEnd) w = columnEnd - x;
  // An element that starts left of the column or above the buffer is dropped whole, not cut.
  if (w <= 0 || h <= 0 || x < f.t.stripX || y < 0) return;
  CopyDibRect(&f.t.view->backBufferInfo, x, y, w, h, &bm, 0, 0);
}

// Returns 0 when the row has no element or the skin lacks its bitmap; CopyElement then draws
// nothing.
int32_t ElementWidth() {
  const int e = gCurrentDisplay.element;
  return e >= 0 && e < SKIN_ELEMENTS && SkinHandle(SB_ELEMENTS + e) ? SkinInfo(SB_ELEMENTS + e).bmWidth : 0;
}
int32_t ElementHeight() {
  const int e = gCurrentDisplay.element;
  return e >= 0 && e < SKIN_ELEMENTS && SkinHandle(SB_ELEMENTS + e) ? SkinInfo(SB_ELEMENTS + e).bmHeight : 0;
}

// Centres up to 24 characters between top and bottom, where bottom is exclusive as in any GDI
// rectangle. Null or empty text leaves just the restored background, which is how an old text
// disappears. The font is whatever the back buffer's DC has selected.
void TextInto(const Frame& f, const char* text, int32_t top, int32_t bottom) {
  if (text == nullptr || text[0] == 0) return;
  char bounded[25];
  std::snprintf(bounded, sizeof bounded, "%.24s", text);
  RECT rc{f.x0, top, f.x0 + f.w, bottom};
  DrawText(f.t.view->bufferDc, bounded, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

// Paints a 4 pixel bar at each side of the label. It runs after the text so that the bars stay on
// top, and a negative colour or a missing brush means no bars.
void ColourBars(const Frame& f, int channel) {
  if (gDrawMixer < 0 || gDrawMixer >= LABEL_COLOR_MIXERS || channel < 0 || channel >= LABEL_COLOR_CHANNELS) return;
  const int32_t colour = CheckedLabelColor(gLabelColors[gDrawMixer][channel]);
  if (colour < 0 || gCustomColorBrushes[colour] == nullptr) return;
  RECT a{f.x0, f.top, f.x0 + 4, f.top + f.h};
  RECT b{f.x0 + f.w - 4, f.top, f.x0 + f.w, f.top + f.h};
  FillRect(f.t.view->bufferDc, &a, gCustomColorBrushes[colour]);
  FillRect(f.t.view->bufferDc, &b, gCustomColorBrushes[colour]);
}

// Gives an empty string, not null, for a slot out of range, because callers format the result
// directly.
const char* LabelOf(int slot) {
  if (gDrawMixer < 0 || gDrawMixer >= MIXER_COUNT || slot < 0 || slot >= LABEL_SLOTS) return "";
  return gChannelLabels[gDrawMixer][slot];
}

// The font is created on first use and kept in the global, so callers must not delete it.
HFONT SmallFont() {
  if (gSmallFont == nullptr) gSmallFont = CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Swiss");
  return gSmallFont;
}

// The vertical label text of up to 24 characters: each followed by a line break.
void VerticalText(const char* label, char* out, size_t& n) {
  for (int i = 0; i < 24 && label[i] != 0; ++i) {
    out[n++] = label[i];
    out[n++] = '\n';
  }
  out[n] = 0;
}

void DrawVertical(const Frame& f, const char* text) {
  HDC dc = f.t.view->bufferDc;
  const RECT& r = gCurrentDisplay.drawRect;
  RECT rc{f.x0, f.top + 2, f.x0 + f.w, r.bottom + 1};
  HGDIOBJ old = SelectObject(dc, SmallFont());
  const UINT flags = DT_EDITCONTROL | DT_WORDBREAK | DT_CENTER;
  if (gFullMixerLabelPosition != 0) {
    RECT m = rc;
    // Measures on a copy, because DT_CALCRECT overwrites the rectangle it is given.
    DrawText(dc, text, -1, &m, flags | DT_CALCRECT);
    const int32_t t = m.bottom - m.top;
    // Text that does not fit with room to spare stays at the top, so its beginning remains
    // readable.
    if (t < (r.bottom - r.top) - 2) {
      // For a row from 100 to 299 and text 80 high, position 1 starts at 102 + 60 - 3 = 159 and
      // any other non-zero position at 300 - 80 - 3 = 217.
      if (gFullMixerLabelPosition == 1) rc.top += ((r.bottom - r.top + 1) - t) / 2 - 3;
      else rc.top = rc.bottom - t - 3;
    }
  }
  DrawText(dc, text, -1, &rc, flags);
  // Leaves the UI font selected when there is one, since TextInto relies on the font already in
  // the DC.
  SelectObject(dc, gUiFont != nullptr ? static_cast<HGDIOBJ>(gUiFont) : old);
}
}  // namespace

// The brush is made on the first call and shared from then on, so callers must not delete it.
// MuteThruPen works the same way.
HBRUSH EqMarkerBrush() {
  static HBRUSH brush = CreateSolidBrush(RGB(20, 20, 20));
  return brush;
}
HPEN MuteThruPen() {
  static HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 200, 0));
  return pen;
}

namespace {
// A switch lamp: the element over the travel rectangle while the value is not the minimum.
void DrawSwitchElement(const Frame& f, int32_t value) {
  const DisplayRow& r = gCurrentDisplay;
  // A minimum of -1 marks a row whose lamp is not drawn at any value. When the lamp is off, the
  // restored background is what shows.
  if (r.minValue != -1 && value != r.minValue) {
    const RECT& t = r.travelRect;
    CopyElement(f, f.t.stripX + t.left, t.top, t.right - t.left + 1, t.bottom - t.top + 1);
  }
  Present(f);
}
}  // namespace

void DrawValueBitmap() {
  Frame f;
  if (Begin(S_MOST | S_MONF, S_SECTION, f)) DrawSwitchElement(f, Value());
}

void DrawFaderKnob() {
  Frame f;
  if (!Begin(S_MOST | S_MONF, 0, f)) return;
  const DisplayRow& r = gCurrentDisplay;
  const int32_t v = Value();
  const RECT& t = r.travelRect;
  int32_t y;
  // Both ends take their place straight from the travel rectangle, so the knob reaches them
  // exactly. Between them DisplayValueToPixel gives the distance up from the bottom.
  if (v >= r.maxValue) y = t.top;
  else if (v <= r.minValue) y = t.bottom;
  else y = t.bottom - DisplayValueToPixel(v);
  CopyElement(f, f.t.stripX + t.left, y, ElementWidth(), ElementHeight());
  Present(f);
}

void DrawHorzKnob() {
  Frame f;
  if (!Begin(S_MOST, 0, f)) return;
  const DisplayRow& r = gCurrentDisplay;
  const RECT& t = r.travelRect;
  const int32_t range = r.maxValue - r.minValue;
  const int32_t v = Value();
  int32_t x;
  // An empty range is caught here as well, because the scale below divides by it.
  if (v >= r.maxValue || range <= 0) {
    x = f.t.stripX + t.right;
  } else {
    // The scale is kept in thousandths of a pixel to stay in integers. With a minimum of 0, a
    // travel of 100 and a range of 30 it is 3333, and value 15 lands 49 pixels from the left.
    const int32_t scale = (t.right - t.left) * 1000 / range;
    x = f.t.stripX + t.left + v * scale / 1000;
  }
  CopyElement(f, x, t.top, ElementWidth(), ElementHeight());
  Present(f);
}

void DrawXYPointer() {
  Frame f;
  if (!Begin(S_MOST, 0, f)) return;
  const DisplayRow& r = gCurrentDisplay;
  const RECT& t = r.travelRect;
  const int32_t v = Value();
  // One value packs two coordinates, X in the high and Y in the low 16 bits: 0x0005000A is X 5 and
  // Y 10. The unsigned cast keeps the shift from extending the sign.
  const int32_t X = static_cast<int32_t>(static_cast<uint32_t>(v) >> 16), Y = v & 0xFFFF;
  const int32_t minX = static_cast<int32_t>(static_cast<uint32_t>(r.minValue) >> 16), minY = r.minValue & 0xFFFF;
  const int32_t maxX = static_cast<int32_t>(static_cast<uint32_t>(r.maxValue) >> 16), maxY = r.maxValue & 0xFFFF;
  // An axis whose limits are equal gets scale 0, which avoids a division by zero.
  const int32_t sx = maxX != minX ? (t.right - t.left) * 1000 / (maxX - minX) : 0;
  const int32_t sy = maxY != minY ? (t.bottom - t.top) * 1000 / (maxY - minY) : 0;
  const int16_t px = static_cast<int16_t>(X * sx / 1000), py = static_cast<int16_t>(Y * sy / 1000);
  const int32_t x = X >= maxX ? t.right : px <= minX ? t.left : t.left + px;
  // Y grows upwards. With a travel from 0 to 100 and limits 0 and 50, the scale is 2000 and Y 25
  // lands at 100 - 50 = 50.
  const int32_t y = Y >= maxY ? t.top : Y <= minY ? t.bottom : t.bottom - py;
  CopyElement(f, f.t.stripX + x, y, ElementWidth(), ElementHeight());
  Present(f);
}

void DrawTaperPoints() {
  Frame f;
  if (!Begin(S_EPLD, 0, f)) return;
  const RECT& t = gCurrentDisplay.travelRect;
  for (int i : {1, 2, 4}) {
    // The percentage counts up from the bottom: in a travel from 100 to 300, 25 percent is at 300
    // - 50 = 250.
    const int32_t y = t.bottom - (t.bottom - t.top) * gFaderTaper.travelPercent[i] / 100;
    CopyElement(f, f.t.stripX + t.left, y, ElementWidth(), ElementHeight());
  }
  Present(f);
}

void DrawValueText() {
  Frame f;
  if (!Begin(S_MOST, S_ZOOM | S_EPLD | S_WIDE | S_SECTION, f)) return;
  const DisplayRow& r = gCurrentDisplay;
  const int32_t v = Value();
  // Starts empty, so a value with no name shows a blank field.
  char text[32] = {};
  const ValueNameList* mon = nullptr;
  if (r.kind == CK_INPUT && r.param == CP_IN_SOURCE) {
    if (gDrawMixer == 0) {
      if (v == -1) std::snprintf(text, sizeof text, "Off");
      else if (v == 0x3000) std::snprintf(text, sizeof text, "FX Src");
      else if (v >= 8192) std::snprintf(text, sizeof text, "Rec O - %02u", static_cast<unsigned>(v - 8192));
      else if (v >= 4096) std::snprintf(text, sizeof text, "Rec I - %02u", static_cast<unsigned>(v - 4096));
      else if (const char* s = ValueNameAt(r.valueNames, v)) std::snprintf(text, sizeof text, "%.12s", s);
    } else {
      mon = ValueNames(VN_IN_MON_SOURCE);
      // Mixer 1 shows names only for values below 7 and stays blank above; the other MON mixers
      // use the whole list. The return sources below follow the same rule with a limit of 3.
      if (const char* s = ValueNameAt(mon, v); s != nullptr && (gDrawMixer != 1 || v < 7))
        std::snprintf(text, sizeof text, "%.12s", s);
    }
  } else if (r.kind == CK_RETURN && r.param == CP_RTN_SOURCE && gDrawMixer != 0) {
    mon = ValueNames(VN_RTN_MON_SOURCE);
    if (const char* s = ValueNameAt(mon, v); s != nullptr && (gDrawMixer != 1 || v < 3))
      std::snprintf(text, sizeof text, "%.12s", s);
  } else if (const char* s = ValueNameAt(r.valueNames, v)) {
    // Lists wider than 12 may print 24 characters, which still fits the 32 byte buffer.
    std::snprintf(text, sizeof text, "%.*s", r.valueNames->width > 12 ? 24 : 12, s);
  }
  TextInto(f, text, f.top, f.top + f.h);
  Present(f);
}

void DrawXYValueTexts() {
  Frame f;
  if (!Begin(S_MOST, S_SECTION, f)) return;
  const int32_t v = Value();
  const ValueNameList* names = gCurrentDisplay.valueNames;
  // The high word is named in the upper half of the row and the low word in the lower half, both
  // from the same list.
  TextInto(f, ValueNameAt(names, static_cast<int32_t>(static_cast<uint32_t>(v) >> 16)), f.top, f.top + f.h / 2);
  TextInto(f, ValueNameAt(names, v & 0xFFFF), f.top + f.h / 2, gCurrentDisplay.drawRect.bottom);
  Present(f);
}

void DrawSubOutputDestText() {
  Frame f;
  if (!Begin(S_MOST, S_ZOOM | S_EPLD | S_WIDE | S_SECTION, f)) return;
  const int32_t v = Value();
  char text[12];
  if (v == 0) {
    std::snprintf(text, sizeof text, "Grp Latch");
  } else {
    // Each of the low 8 bits prints its own digit or an underscore, so 5 (bits 0 and 2) gives
    // "1_3_____".
    for (int b = 0; b < 8; ++b) text[b] = (v >> b) & 1 ? static_cast<char>('1' + b) : '_';
    text[8] = 0;
  }
  TextInto(f, text, f.top, f.top + f.h);
  Present(f);
}

void DrawChannelLabel() {
  Frame f;
  if (!Begin(S_MOST, 0, f)) return;
  HDC dc = f.t.view->bufferDc;
  if (gUiFont != nullptr) SelectObject(dc, gUiFont);
  RECT rc{f.x0 + 4, f.top + 2, f.x0 + f.w - 1, f.top + f.h};
  char label[LABEL_CHARS + 1];
  // In label rows maxValue is not a limit: it is added to the channel to find the label slot. The
  // colour bars use the channel alone.
  std::snprintf(label, sizeof label, "%.*s", LABEL_CHARS, LabelOf(gDrawChannel + gCurrentDisplay.maxValue));
  DrawText(dc, label, -1, &rc, DT_WORDBREAK | DT_CENTER);
  ColourBars(f, gDrawChannel);
  Present(f);
}

void DrawVerticalLabel() {
  Frame f;
  if (!Begin(S_FULL | S_ZOOM | S_EPLD | S_WIDE | S_TOUCH, 0, f)) return;
  char label[LABEL_CHARS + 1];
  std::snprintf(label, sizeof label, "%.*s", LABEL_CHARS, LabelOf(gDrawChannel + gCurrentDisplay.maxValue));
  char text[2 * 24 + 1];
  size_t n = 0;
  VerticalText(label, text, n);
  DrawVertical(f, text);
  ColourBars(f, gDrawChannel);
  Present(f);
}

void DrawMonFLabel() {
  Frame f;
  if (!Begin(S_MONF, 0, f)) return;
  ValueNames(0);  // builds the mixer tags with the lists
  // Holds two vertical texts of 24 characters, the mixer tag and below it the label of the first
  // output, at two bytes per character.
  char text[4 * 24 + 1];
  size_t n = 0;
  char tag[25];
  std::snprintf(tag, sizeof tag, "%.24s", gDrawMixer >= 0 && gDrawMixer < MIXER_COUNT ? MixerTags[gDrawMixer] : "");
  VerticalText(tag, text, n);
  char label[LABEL_CHARS + 1];
  std::snprintf(label, sizeof label, "%.*s", LABEL_CHARS, LabelOf(FIRST_OUTPUT));
  VerticalText(label, text, n);
  DrawVertical(f, text);
  ColourBars(f, gDrawChannel);
  Present(f);
}

void DrawEqGainMarker() {
  Frame f;
  if (!Begin(S_MOST, 0, f)) return;
  const DisplayRow& r = gCurrentDisplay;
  const RECT& t = r.travelRect;
  const int32_t thick = f.t.view == &gTouchSectionView ? 6 : 3;
  const int32_t range = r.maxValue - r.minValue;
  if (range > 0) {
    // The marker moves in whole steps of its own thickness. A travel of 90 with thickness 3 has 30
    // steps; over a range of 60 that is 500 thousandths per value, so value 30 is step 15, 45
    // pixels above the bottom.
    const int32_t steps = (t.bottom - t.top) / thick;
    const int32_t perValue = steps * 1000 / range;
    const int32_t i = Value() * perValue / 1000;
    RECT m{f.t.stripX + t.left, t.bottom - thick * i, f.t.stripX + t.right + 1, t.bottom - thick * i + thick};
    FillRect(f.t.view->bufferDc, &m, EqMarkerBrush());
  }
  Present(f);
}

void DrawMuteThruLine() {
  Frame f;
  if (!Begin(S_FULL | S_ZOOM | S_EPLD | S_WIDE | S_TOUCH | S_MONF, 0, f)) return;
  if (Value() != 0) {
    HDC dc = f.t.view->bufferDc;
    const RECT& t = gCurrentDisplay.travelRect;
    HGDIOBJ old = SelectObject(dc, MuteThruPen());
    MoveToEx(dc, f.t.stripX + t.left, t.top, nullptr);
    LineTo(dc, f.t.stripX + t.right, t.top);
    // Puts the old pen back, since the DC is shared by the renderers of this view.
    SelectObject(dc, old);
  }
  Present(f);
}

// The IOIH renderers: always the IOIH view's back buffer, its one module bitmap and the FOH
// value of the drawn IOIH channel.
namespace {
bool BeginIoih(Frame& f) {
  MixerViewState& v = gIoihView;
  // Channels outside the columns shown are rejected on both sides; with first strip 24, channel 30
  // is drawn in column 6.
  if (v.backBuffer == nullptr || v.bufferDc == nullptr || gDrawChannel < v.firstStrip ||
      gDrawChannel - v.firstStrip >= v.maxColumns)
    return false;
  f.t = Target{&v, (gDrawChannel - v.firstStrip) * v.stripWidth, SET_NONE, false};
  return Place(f, SkinHandle(SB_IOIH_MODULE) != nullptr ? &SkinInfo(SB_IOIH_MODULE) : nullptr);
}

int32_t IoihValue() {
  if (gDrawChannel < 0 || gDrawChannel >= CHANNEL_COUNT || gCurrentDisplay.param < 0 ||
      gCurrentDisplay.param >= PARAM_COUNT)
    return 0;
  // Reads mixer 0 whatever gDrawMixer holds.
  return gChannelParams[0][gDrawChannel][gCurrentDisplay.param];
}
}  // namespace

void DrawIoihValueText() {
  Frame f;
  if (!BeginIoih(f)) return;
  TextInto(f, ValueNameAt(gCurrentDisplay.valueNames, IoihValue()), f.top, f.top + f.h);
  Present(f);
}

void DrawIoihSwitch() {
  Frame f;
  if (BeginIoih(f)) DrawSwitchElement(f, IoihValue());
}
