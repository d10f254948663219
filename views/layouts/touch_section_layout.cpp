// The Touch section's ten pages in six layouts, one per table pair: Input/Att (pages 0, 6, 7),
// Equalizer (1), Dynamics (2), Fx (3), Aux (4 sends, 8 aux master) and Out Assign (5, 9). Each
// layout holds its control rows, its display rows and the artwork under them; the views build
// the page tables from the rows and the skin generator draws the page bitmaps from them.
// Rectangles are page coordinates. Rows of the Fx and Out Assign layouts that inputs and
// returns share sit at the same places for each kind, so one bitmap serves both.
#include <cstring>
#include <utility>

#include "views/layouts/layout_types.h"

namespace {

// Mixer 0 is FOH and 1..24 are MON mixers. kMon1 and kMon2 split the kMon range between them:
// mixer 1 meets kMon and kMon1, mixer 5 meets kMon and kMon2. Rows that use these conditions can
// therefore share a rectangle, with one of them applying at a time.
constexpr LayoutCond kFoh = VarCond(LV_CURRENT_MIXER, 0, 0);
constexpr LayoutCond kMon = VarCond(LV_CURRENT_MIXER, 1, 24);
constexpr LayoutCond kMon1 = VarCond(LV_CURRENT_MIXER, 1, 1);
constexpr LayoutCond kMon2 = VarCond(LV_CURRENT_MIXER, 2, 24);

// Finds a skin element's index by its exact, case-sensitive name. An unknown name gives -1, the
// same value that rows without an image pass, so a misspelt name is not reported here.
int32_t Element(const char* name) {
  for (int i = 0; i < SKIN_ELEMENT_COUNT; ++i)
    if (std::strcmp(SkinElementNames[i], name) == 0) return i;
  return -1;
}

// Control rows: switches, value menus over their texts, step rows (the travel's x or y is the
// dividing line) and drags.
LayoutRow Switch(int32_t kind, LayoutRect r, int32_t param, const char* legend, LayoutCond cond = {},
                 int32_t lo = 0, int32_t hi = 1, const char* handler = "ToggleControlSwitch") {
  // The rectangle serves as both hit area and travel, and there is no default value (-1). A null
  // legend is for switches whose caption, if they have one, is a separate Art row.
  return Control(LT_CLICK, kind, r, r, param, lo, hi, -1, handler, cond, VN_NONE, LA_SWITCH, legend);
}
LayoutRow Menu(int32_t kind, LayoutRect r, int32_t param, int32_t lo, int32_t hi, int32_t def, int32_t names,
               LayoutCond cond = {}, const char* handler = "ShowParamValueMenu") {
  // LA_MENU_BOX is also the mark by which WithoutBoxesUnderMenus recognises a menu, so a menu row
  // with other artwork would leave a second window around its text.
  return Control(LT_CLICK, kind, r, r, param, lo, hi, def, handler, cond, names, LA_MENU_BOX);
}
LayoutRow Steps(int32_t kind, LayoutRect r, LayoutRect travel, int32_t param, int32_t lo, int32_t hi, int32_t def,
                LayoutCond cond = {}) {
  // The axis that does not divide is left at 0: R(136, 0, 136, 0) divides at x 136, and R(0, 300,
  // 0, 300) at y 300.
  return Control(LT_CLICK, kind, r, travel, param, lo, hi, def, "StepControlValue", cond, VN_NONE, LA_STEP_PAIR);
}
LayoutRow Button(int32_t kind, LayoutRect r, const char* handler, const char* legend, int32_t maxValue = 0) {
  // A button has no parameter, so its upper limit is free to carry a number for the handler. The
  // aux label buttons pass their send index, 0 to 5, this way.
  return Control(LT_CLICK, kind, r, r, -1, 0, maxValue, -1, handler, {}, VN_NONE, LA_SWITCH, legend);
}

// Display rows: texts in their value windows, lamp or lit-switch images, knobs.
LayoutRow Text(int32_t kind, LayoutRect r, int32_t param, int32_t lo, int32_t hi, int32_t names, LayoutCond cond = {},
               const char* renderer = "DrawValueText") {
  // Each text starts out with its own value window. WithoutBoxesUnderMenus later removes the
  // window if a menu of the same kind encloses the text.
  return Display(kind, r, r, param, lo, hi, -1, cond, renderer, names, LA_VALUE_BOX);
}
// A lit switch image covering most of its switch face (the face is drawn by the control row).
LayoutRow Lit(int32_t kind, LayoutRect r, int32_t param, const char* element, LayoutCond cond = {}, int32_t lo = 0,
              int32_t hi = 1) {
  return Display(kind, r, r, param, lo, hi, Element(element), cond, "DrawValueBitmap");
}
// A small lamp in its own hole.
LayoutRow Lamp(int32_t kind, LayoutRect r, int32_t param, const char* element, LayoutCond cond = {}, int32_t lo = 0,
               int32_t hi = 1) {
  return Display(kind, r, r, param, lo, hi, Element(element), cond, "DrawValueBitmap", VN_NONE, LA_LAMP);
}

// A plate behind a group of controls, with its title on a strip across the top.
void Plate(std::vector<LayoutRow>& rows, int32_t kind, LayoutRect r, const char* title) {
  // The title strip is the top 14 pixels of the plate and is a second plate row of its own. With a
  // null title there is only the plain plate.
  rows.push_back(Art(kind, r, LA_PLATE));
  if (title != nullptr) rows.push_back(Art(kind, R(r.left, r.top, r.right, r.top + 14), LA_PLATE, title));
}

// A text inside a value menu shows in the menu's window: it needs no window of its own.
std::vector<LayoutRow> WithoutBoxesUnderMenus(std::vector<LayoutRow> rows) {
  // Works on its own copy of the rows and clears only the artwork of a text; the row stays and is
  // still drawn. The text must lie wholly inside the menu, though edges may touch. The trim text
  // R(105, 277, 156, 298) is inside its menu R(101, 273, 172, 302) and loses its window, while the
  // threshold texts have no menu and keep theirs. Kinds are compared because pages of different
  // kinds reuse the same coordinates. Conditions are not compared.
  for (LayoutRow& text : rows) {
    if (text.table != LT_DISPLAY || text.art != LA_VALUE_BOX) continue;
    for (const LayoutRow& menu : rows)
      if (menu.table == LT_CLICK && menu.art == LA_MENU_BOX && menu.kind == text.kind &&
          text.rect.left >= menu.rect.left && text.rect.right <= menu.rect.right && text.rect.top >= menu.rect.top &&
          text.rect.bottom <= menu.rect.bottom)
        text.art = LA_NONE;
  }
  return rows;
}

LayoutRect Shift(LayoutRect r, int32_t dx) { return R(r.left + dx, r.top, r.right + dx, r.bottom); }

// ---- Input/Att ---------------------------------------------------------------------------------
struct StageParams {
  // The parameter ids that differ between the input and return versions of the page; the functions
  // below take everything that varies by kind from this structure.
  int32_t kind, source, mode, trim, polarity, swap;
  // The first limit is for MON mixer 1 and the second for mixers 2..24; see StageSource. The last
  // is the upper limit of the source texts on any mixer.
  int32_t monSourceMax1, monSourceMax2, sourceTextMax;
  // Value-name sets for the source: pairs, odd and even are chosen by channel mode in SourceTexts,
  // monNames fills the MON source menus.
  int32_t pairs, odd, even, monNames;
  const char *modeLamp, *polarityLamp, *swapLamp;
  LayoutRect modeLampRect, polarityLampRect, swapLampRect;
};
// Initialised by position, so a field added to StageParams must be added at the same place here
// and in kReturnStage.
constexpr StageParams kInputStage = {
    CK_INPUT, CP_IN_SOURCE, CP_IN_MODE, CP_IN_TRIM, CP_IN_POLARITY, CP_IN_SWAP, 6, 11, 24,
    VN_IN_PAIRS, VN_IN_ODD, VN_IN_EVEN, VN_IN_MON_SOURCE, "Mixer_T_Sw_Swap_Mono", "Mixer_T_Sw_Phs",
    "Mixer_T_Sw_Swap_Mono", R(382, 159, 435, 191), R(114, 159, 167, 190), R(382, 279, 433, 310)};
// The lamp rectangles differ from the input's by a few pixels at the right and bottom edges, which
// is why they are held per kind and not written into StageDisplays.
constexpr StageParams kReturnStage = {
    CK_RETURN, CP_RTN_SOURCE, CP_RTN_MODE, CP_RTN_TRIM, CP_RTN_POLARITY, CP_RTN_SWAP, 2, 4, 60,
    VN_RTN_PAIRS, VN_RTN_ODD, VN_RTN_EVEN, VN_RTN_MON_SOURCE, "Mixer_T_Sw_Swap_Mono_Blue", "Mixer_T_Sw_Phs_Blue",
    "Mixer_T_Sw_Swap_Mono_Blue", R(382, 159, 436, 191), R(114, 159, 168, 191), R(382, 279, 436, 310)};

// The rows after the source selection: an input carries each twice (FOH, then MON mixers), a
// return once without a condition.
void StageControls(std::vector<LayoutRow>& rows, const StageParams& s) {
  const bool input = s.kind == CK_INPUT;
  // For a return the first entry is a condition without limits and the second is never reached,
  // because copies is 1.
  const LayoutCond conds[2] = {input ? kFoh : LayoutCond{}, kMon};
  const int copies = input ? 2 : 1;
  // Calls make once per condition and appends the result at once, so the FOH and MON copies of a
  // control end up next to each other. An input gets 14 rows from the seven calls below, a return
  // 7.
  auto twice = [&](auto make) {
    for (int c = 0; c < copies; ++c) rows.push_back(make(conds[c]));
  };
  // Both mode controls are linked to the source parameter. The two belong together on the page:
  // SourceTexts picks the names shown for the source by the mode.
  twice([&](LayoutCond c) { return WithLinks(Switch(s.kind, R(368, 148, 440, 192), s.mode, "MONO", c), s.source); });
  twice([&](LayoutCond c) {
    return WithLinks(Menu(s.kind, R(276, 148, 362, 192), s.mode, 0, 6, -1, VN_MODE, c, "ShowParamValueMenuWide"),
                     s.source);
  });
  // The menu over the text is pushed before the step row whose larger rectangle surrounds it. The
  // other menu and step pairs in these layouts keep the same order, so a search that takes the
  // first match finds the menu over the text and the steps around it.
  twice([&](LayoutCond c) { return Menu(s.kind, R(101, 273, 172, 302), s.trim, 0, 400, 320, VN_FADER, c); });
  twice([&](LayoutCond c) { return Steps(s.kind, R(6, 262, 264, 312), R(136, 0, 136, 0), s.trim, 0, 400, 320, c); });
  twice([&](LayoutCond c) { return Switch(s.kind, R(100, 148, 172, 192), s.polarity, "PHASE", c); });
  twice([&](LayoutCond c) {
    return Menu(s.kind, R(6, 148, 92, 192), s.polarity, 0, 3, -1, VN_POLARITY, c, "ShowParamValueMenuWide");
  });
  twice([&](LayoutCond c) { return Switch(s.kind, R(370, 270, 438, 312), s.swap, "SWAP", c); });
}

// Three menus lie on one rectangle, and for mixers 0..24 exactly one condition holds. FOH opens
// the routing menu with the pair names. On MON mixer 1 an input offers sources 0..6 and a return
// 0..2; on the later mixers the limits are 11 and 4.
void StageSource(std::vector<LayoutRow>& rows, const StageParams& s) {
  const LayoutRect box = R(346, 24, 470, 78);
  rows.push_back(Menu(s.kind, box, s.source, 1, -1, 0, s.pairs, kFoh, "ShowRoutingMenu"));
  rows.push_back(Menu(s.kind, box, s.source, 0, s.monSourceMax1, 0, s.monNames, kMon1));
  rows.push_back(Menu(s.kind, box, s.source, 0, s.monSourceMax2, 0, s.monNames, kMon2));
}

// The source text by the channel's mode: pairs, odd or even sources.
void SourceTexts(std::vector<LayoutRow>& rows, const StageParams& s, LayoutCond mixer) {
  const LayoutRect text = R(368, 39, 447, 60);
  struct ByMode { int32_t lo, hi, names; };
  // The ranges cover modes 0..6 without a gap or overlap, so one text shows at a time on the
  // shared rectangle. In mode 3 the odd names are used, in mode 4 the even ones, otherwise the
  // pairs.
  const ByMode modes[4] = {{0, 2, s.pairs}, {3, 3, s.odd}, {4, 4, s.even}, {5, 6, s.pairs}};
  // BothCond joins the mode range with the mixer condition passed in, so a row applies only when
  // both hold. For a return the mixer part is the empty condition and the mode alone decides.
  for (const ByMode& m : modes)
    rows.push_back(Text(s.kind, text, s.source, 0, s.sourceTextMax, m.names,
                        BothCond(s.mode, m.lo, m.hi, mixer.var, mixer.varMin, mixer.varMax)));
}

// The display side of StageControls, with the same conditions but a different grouping: the four
// source texts of one mixer type stay together, FOH first, then the four for MON. The other
// displays alternate FOH and MON one by one.
void StageDisplays(std::vector<LayoutRow>& rows, const StageParams& s) {
  const bool input = s.kind == CK_INPUT;
  const LayoutCond conds[2] = {input ? kFoh : LayoutCond{}, kMon};
  const int copies = input ? 2 : 1;
  for (int c = 0; c < copies; ++c) SourceTexts(rows, s, conds[c]);
  for (int c = 0; c < copies; ++c) rows.push_back(Lit(s.kind, s.modeLampRect, s.mode, s.modeLamp, conds[c]));
  for (int c = 0; c < copies; ++c)
    rows.push_back(Text(s.kind, R(105, 277, 156, 298), s.trim, 0, 400, VN_FADER, conds[c]));
  for (int c = 0; c < copies; ++c)
    rows.push_back(Lit(s.kind, s.polarityLampRect, s.polarity, s.polarityLamp, conds[c]));
  for (int c = 0; c < copies; ++c) rows.push_back(Lit(s.kind, s.swapLampRect, s.swap, s.swapLamp, conds[c]));
}

// The artwork that the input and return pages have in common. The numbers interlock: the second
// plate starts at y 122, its title strip ends at 136, the captions fill 137..146 and the controls
// begin at 148. Moving one of these means moving the others.
void StagePlates(std::vector<LayoutRow>& rows, int32_t kind, const char* title) {
  Plate(rows, kind, R(2, 2, 477, 120), "SOURCE");
  Plate(rows, kind, R(2, 122, 477, 234), "POLARITY / MODE");
  Plate(rows, kind, R(2, 240, 477, 317), "TRIM / SWAP");
  rows.push_back(Art(kind, R(276, 137, 362, 146), LA_CAPTION, "MODE"));
  rows.push_back(Art(kind, R(6, 137, 92, 146), LA_CAPTION, "POLARITY"));
  rows.push_back(Art(kind, R(300, 100, 470, 112), LA_CAPTION, title));
}

// Collects the rows of three pages, which are told apart only by the kind in each row. Control
// rows come first, then display rows, then artwork. Input and return go through the shared stage
// functions; the output page has just its mode controls and is written out here.
std::vector<LayoutRow> BuildInputRows() {
  std::vector<LayoutRow> rows;
  // Control rows: input, return, output.
  rows.push_back(Switch(CK_INPUT, R(100, 20, 172, 80), CP_IN_DISABLE, nullptr, kFoh));
  StageSource(rows, kInputStage);
  StageControls(rows, kInputStage);
  StageSource(rows, kReturnStage);
  StageControls(rows, kReturnStage);
  // An output's mode has no FOH and MON copies and no linked source, so the plain helpers are
  // enough.
  rows.push_back(Switch(CK_OUTPUT, R(368, 33, 440, 75), CP_OUT_MODE, "MONO"));
  rows.push_back(Menu(CK_OUTPUT, R(276, 33, 362, 75), CP_OUT_MODE, 0, 6, -1, VN_MODE, {}, "ShowParamValueMenuWide"));
  // Display rows.
  rows.push_back(Lamp(CK_INPUT, R(125, 41, 148, 58), CP_IN_DISABLE, "Mixer_Z_Sw_Chan_Disable", kFoh));
  StageDisplays(rows, kInputStage);
  StageDisplays(rows, kReturnStage);
  rows.push_back(Lit(CK_OUTPUT, R(382, 42, 436, 74), CP_OUT_MODE, "Mixer_T_Sw_Swap_Mono_Red"));
  // Artwork.
  StagePlates(rows, CK_INPUT, "INPUT / ATT");
  // Art takes no condition, so it is set on the finished row. Without it the caption would remain
  // on the MON page, where the switch above it does not apply.
  LayoutRow disable = Art(CK_INPUT, R(100, 84, 172, 94), LA_CAPTION, "DISABLE");
  disable.condVar = LV_CURRENT_MIXER;  // FOH only (range 0..0), as the switch
  rows.push_back(disable);
  StagePlates(rows, CK_RETURN, "RET INPUT / ATT");
  Plate(rows, CK_OUTPUT, R(2, 2, 477, 100), "OUTPUT MODE");
  rows.push_back(Art(CK_OUTPUT, R(276, 21, 362, 31), LA_CAPTION, "MODE"));
  rows.push_back(Art(CK_OUTPUT, R(300, 300, 470, 312), LA_CAPTION, "OUT INPUT / ATT"));
  return rows;
}

// ---- Equalizer ---------------------------------------------------------------------------------
constexpr int32_t kBandFreqDefault[5] = {13, 33, 103, 133, 193};

// Inputs only. The first loop makes the controls of the five bands, the second their displays and
// artwork; the filter section under the first two bands is added after each. Both loops derive
// positions and ids from the band number in the same way and must stay in step.
std::vector<LayoutRow> BuildEqRows() {
  std::vector<LayoutRow> rows;
  const int32_t k = CK_INPUT;
  for (int band = 0; band < 5; ++band) {
    // Each band is a column 200 pixels wide, which is how five of them fill the 1000 pixel page.
    const int32_t x = 200 * band;
    // The ids run downwards by band: each band has width, frequency and gain in a row, and the
    // next band's three come just before them. For band index 2 the width is CP_IN_EQ1_WIDTH - 6,
    // the frequency - 5 and the gain - 4.
    const int32_t width = CP_IN_EQ1_WIDTH - 3 * band, freq = width + 1, gain = width + 2;
    const LayoutRect divide = R(102 + x, 0, 102 + x, 0);
    // Width, frequency and gain repeat one pattern 60 pixels apart: a menu over the text, then a
    // step area around it that divides at the column's x 102.
    rows.push_back(Menu(k, R(68 + x, 24, 139 + x, 53), width, 0, 29, 14, VN_EQ_WIDTH));
    rows.push_back(Steps(k, R(6 + x, 24, 194 + x, 65), divide, width, 0, 29, 14));
    rows.push_back(Menu(k, R(68 + x, 84, 139 + x, 113), freq, 1, 243, kBandFreqDefault[band], VN_EQ_FREQ));
    rows.push_back(Steps(k, R(6 + x, 84, 194 + x, 126), divide, freq, 1, 243, kBandFreqDefault[band]));
    rows.push_back(Menu(k, R(68 + x, 144, 139 + x, 173), gain, 0, 60, 30, VN_EQ_GAIN));
    rows.push_back(Steps(k, R(6 + x, 144, 194 + x, 192), divide, gain, 0, 60, 30));
    // The gain can also be stepped in the areas left and right of its fader. Both divide at y 300,
    // the middle of 204..396.
    rows.push_back(Steps(k, R(6 + x, 204, 68 + x, 396), R(0, 300, 0, 300), gain, 0, 60, 30));
    rows.push_back(Steps(k, R(139 + x, 204, 196 + x, 396), R(0, 300, 0, 300), gain, 0, 60, 30));
    // Here the travel has the full height of the hit area and only its width shrinks, to the 4
    // pixel slot. The default 30 is the middle of the 0..60 gain range.
    rows.push_back(Control(LT_CLICK, k, R(71 + x, 204, 136 + x, 396), R(100 + x, 204, 104 + x, 396), gain, 0, 60, 30,
                           "BeginFaderDrag", {}, VN_NONE, LA_FADER_SLOT));
  }
  rows.push_back(Menu(k, R(268, 446, 339, 475), CP_IN_EQ_HICUT_FREQ, 1, 243, 193, VN_EQ_FREQ));
  rows.push_back(Steps(k, R(204, 430, 398, 499), R(302, 0, 302, 0), CP_IN_EQ_HICUT_FREQ, 1, 243, 193));
  rows.push_back(Switch(k, R(243, 505, 362, 541), CP_IN_EQ_HICUT_ON, "HI CUT"));
  rows.push_back(Menu(k, R(68, 446, 140, 475), CP_IN_EQ_LOCUT_FREQ, 1, 243, 13, VN_EQ_FREQ));
  rows.push_back(Steps(k, R(4, 429, 196, 497), R(102, 0, 102, 0), CP_IN_EQ_LOCUT_FREQ, 1, 243, 13));
  rows.push_back(Switch(k, R(52, 505, 154, 541), CP_IN_EQ_LOCUT_ON, "LO CUT"));
  // The default condition and range are spelt out only to reach the last argument: this switch
  // needs its own handler instead of the plain toggle.
  rows.push_back(Switch(k, R(254, 571, 353, 617), CP_IN_EQ_RESET, "RESET", {}, 0, 1, "PressEqResetSwitch"));
  rows.push_back(Switch(k, R(40, 568, 166, 624), CP_IN_EQ_IN, "EQ IN"));

  static const char* const kBands[5] = {"BAND 1", "BAND 2", "BAND 3", "BAND 4", "BAND 5"};
  for (int band = 0; band < 5; ++band) {
    const int32_t x = 200 * band;
    // Must match the id calculation in the control loop; otherwise a band would show one parameter
    // and change another.
    const int32_t width = CP_IN_EQ1_WIDTH - 3 * band, freq = width + 1, gain = width + 2;
    rows.push_back(Text(k, R(72 + x, 28, 121 + x, 49), width, 0, 29, VN_EQ_WIDTH));
    // The text accepts values from 0, while the menu and steps for the same parameter start at 1.
    rows.push_back(Text(k, R(72 + x, 88, 123 + x, 109), freq, 0, 243, VN_EQ_FREQ));
    rows.push_back(Text(k, R(72 + x, 148, 123 + x, 169), gain, 0, 60, VN_EQ_GAIN));
    // The marker's travel is 2 pixels narrower on each side than its drawing area and ends 8
    // pixels higher, at y 388.
    rows.push_back(Display(k, R(71 + x, 204, 136 + x, 396), R(73 + x, 204, 134 + x, 388), gain, 0, 60, -1, {},
                           "DrawEqGainMarker"));
    Plate(rows, k, R(2 + x, 2, 197 + x, 402), kBands[band]);
    // The captions sit in the gaps between the step areas: the width steps end at y 65 and the
    // frequency starts at 84, leaving room for 70..82. The gain caption does the same between 126
    // and 144.
    rows.push_back(Art(k, Shift(R(6, 70, 66, 82), x), LA_CAPTION, "FREQ"));
    rows.push_back(Art(k, Shift(R(6, 130, 66, 142), x), LA_CAPTION, "GAIN"));
  }
  rows.push_back(Text(k, R(272, 450, 323, 471), CP_IN_EQ_HICUT_FREQ, 0, 243, VN_EQ_FREQ));
  rows.push_back(Lit(k, R(275, 506, 340, 540), CP_IN_EQ_HICUT_ON, "Mixer_T_Sw_Eq_HiCut"));
  rows.push_back(Text(k, R(72, 450, 123, 471), CP_IN_EQ_LOCUT_FREQ, 0, 243, VN_EQ_FREQ));
  rows.push_back(Lit(k, R(75, 506, 140, 540), CP_IN_EQ_LOCUT_ON, "Mixer_T_Sw_Eq_LoCut"));
  rows.push_back(Lit(k, R(275, 581, 341, 614), CP_IN_EQ_RESET, "Mixer_T_Sw_Eq_Reset"));
  rows.push_back(Lit(k, R(72, 576, 144, 625), CP_IN_EQ_IN, "Mixer_T_Sw_Eq_In"));
  // One plate under both filters and the two switches below them; it spans the first two band
  // columns.
  Plate(rows, k, R(2, 406, 401, 629), "FILTERS");
  rows.push_back(Art(k, R(800, 610, 996, 626), LA_CAPTION, "EQUALIZER"));
  return rows;
}

// ---- Dynamics ----------------------------------------------------------------------------------
// A value with its menu over the text and steps across the column `col` (0 gate, 1 compressor,
// 2 key and output) at line y.
void DynValue(std::vector<LayoutRow>& rows, int col, int32_t y, int32_t bottom, int32_t param, int32_t lo, int32_t hi,
              int32_t def, int32_t names) {
  // The column only shifts x. For column 2 the menu runs from 467 to 538 and the steps from 404 to
  // 600, divided at 500. Menu and steps share y and bottom, and the menu goes in first because it
  // lies inside the steps.
  const int32_t x = 200 * col;
  rows.push_back(Menu(CK_INPUT, R(67 + x, y, 138 + x, bottom), param, lo, hi, def, names));
  rows.push_back(Steps(CK_INPUT, R(4 + x, y, 200 + x, bottom), R(100 + x, 0, 100 + x, 0), param, lo, hi, def));
}

// A threshold: the horizontal drag and its steps in column col.
void Threshold(std::vector<LayoutRow>& rows, int col, int32_t param, int32_t def) {
  // The drag and the step row beneath it act on the same parameter with the same default. The
  // callers pass opposite ends of the 0..320 range: 0 for the gate and 320 for the compressor.
  const int32_t x = 200 * col;
  rows.push_back(Control(LT_CLICK, CK_INPUT, R(9 + x, 300, 195 + x, 395), R(29 + x, 345, 174 + x, 348), param, 0, 320,
                         def, "BeginHorzDrag", {}, VN_NONE, LA_HORZ_SLOT));
  rows.push_back(Steps(CK_INPUT, R(9 + x, 400, 195 + x, 448), R(102 + x, 0, 102 + x, 0), param, 0, 320, def));
}

// Inputs only, in three columns of 200 pixels. The control order is key, gate, compressor, which
// is not the left to right order of the columns. DynValue and Threshold place the repeated
// controls; the switches have positions of their own.
std::vector<LayoutRow> BuildDynamicsRows() {
  std::vector<LayoutRow> rows;
  const int32_t k = CK_INPUT;
  DynValue(rows, 2, 18, 47, CP_IN_KEY_SOURCE, 0, 120, 0, VN_KEY_SOURCE);
  DynValue(rows, 2, 100, 129, CP_IN_KEY_LPF_FREQ, 0, 243, 0, VN_EQ_FREQ);
  DynValue(rows, 2, 182, 211, CP_IN_KEY_HPF_FREQ, 0, 243, 0, VN_EQ_FREQ);
  // No legend on the switch face: the KEY LISTEN caption is an Art row to its right.
  rows.push_back(Switch(k, R(415, 244, 474, 296), CP_IN_KEY_LISTEN, nullptr));
  DynValue(rows, 0, 18, 47, CP_IN_GATE_ATTACK, 1, 120, 1, VN_DYN_ATTACK);
  DynValue(rows, 0, 100, 129, CP_IN_GATE_RELEASE, 0, 73, 28, VN_DYN_RELEASE);
  DynValue(rows, 0, 182, 211, CP_IN_GATE_FLOOR, 0, 320, 0, VN_DYN_LEVEL);
  Threshold(rows, 0, CP_IN_GATE_THRESHOLD, 0);
  rows.push_back(Switch(k, R(111, 468, 191, 517), CP_IN_GATE_ON, "GATE"));
  // Also without a legend; its REVERSE caption is drawn just above, at y 455..466.
  rows.push_back(Switch(k, R(17, 468, 71, 516), CP_IN_GATE_REVERSE, nullptr));
  DynValue(rows, 1, 18, 47, CP_IN_COMP_ATTACK, 1, 120, 1, VN_DYN_ATTACK);
  DynValue(rows, 1, 100, 129, CP_IN_COMP_RELEASE, 0, 73, 28, VN_DYN_RELEASE);
  DynValue(rows, 1, 182, 211, CP_IN_COMP_RATIO, 0, 20, 2, VN_DYN_RATIO);
  Threshold(rows, 1, CP_IN_COMP_THRESHOLD, 320);
  // A compressor value placed in the third column, below the key controls, so it is added with the
  // compressor's rows although its column is 2.
  DynValue(rows, 2, 402, 429, CP_IN_COMP_GAIN, 0, 400, 320, VN_FADER);
  rows.push_back(Switch(k, R(263, 468, 342, 516), CP_IN_COMP_ON, "COMP"));

  // Looked up once and used for both threshold knobs.
  const int32_t knob = Element("Mixer_T_Horz_Knob_Blue");
  rows.push_back(Text(k, R(471, 21, 534, 43), CP_IN_KEY_SOURCE, 0, 120, VN_KEY_SOURCE));
  rows.push_back(Text(k, R(471, 103, 534, 125), CP_IN_KEY_LPF_FREQ, 0, 243, VN_EQ_FREQ));
  rows.push_back(Text(k, R(471, 181, 534, 203), CP_IN_KEY_HPF_FREQ, 0, 243, VN_EQ_FREQ));
  rows.push_back(Lamp(k, R(434, 261, 461, 285), CP_IN_KEY_LISTEN, "Mixer_T_Sw_Dyn_KeyListen"));
  rows.push_back(Text(k, R(71, 22, 120, 43), CP_IN_GATE_ATTACK, 0, 120, VN_DYN_ATTACK));
  rows.push_back(Text(k, R(71, 104, 120, 125), CP_IN_GATE_RELEASE, 0, 73, VN_DYN_RELEASE));
  rows.push_back(Text(k, R(71, 182, 123, 203), CP_IN_GATE_FLOOR, 0, 300, VN_DYN_LEVEL));
  // The knob's travel starts where its drawing area starts and ends 36 pixels before it, as for
  // the other horizontal knobs in these layouts.
  rows.push_back(Display(k, R(14, 310, 194, 389), R(14, 310, 158, 389), CP_IN_GATE_THRESHOLD, 0, 320, knob, {},
                         "DrawHorzKnob"));
  rows.push_back(Text(k, R(71, 265, 122, 286), CP_IN_GATE_THRESHOLD, 0, 320, VN_DYN_LEVEL));
  // The lit image is smaller than its switch, so the face and legend drawn for the control row
  // remain visible around it.
  rows.push_back(Lit(k, R(128, 480, 182, 512), CP_IN_GATE_ON, "Mixer_T_Sw_Dyn_Gate_On"));
  rows.push_back(Lamp(k, R(33, 483, 63, 508), CP_IN_GATE_REVERSE, "Mixer_T_Sw_Dyn_Gate_Rvs"));
  rows.push_back(Text(k, R(271, 22, 320, 43), CP_IN_COMP_ATTACK, 0, 120, VN_DYN_ATTACK));
  rows.push_back(Text(k, R(271, 104, 320, 125), CP_IN_COMP_RELEASE, 0, 73, VN_DYN_RELEASE));
  rows.push_back(Text(k, R(271, 182, 323, 203), CP_IN_COMP_RATIO, 0, 20, VN_DYN_RATIO));
  rows.push_back(Display(k, R(214, 310, 394, 389), R(214, 310, 358, 389), CP_IN_COMP_THRESHOLD, 0, 320, knob, {},
                         "DrawHorzKnob"));
  rows.push_back(Text(k, R(271, 265, 322, 286), CP_IN_COMP_THRESHOLD, 0, 320, VN_DYN_LEVEL));
  rows.push_back(Text(k, R(471, 406, 523, 427), CP_IN_COMP_GAIN, 0, 400, VN_FADER));
  rows.push_back(Lit(k, R(281, 480, 335, 512), CP_IN_COMP_ON, "Mixer_T_Sw_Dyn_Comp_On"));

  Plate(rows, k, R(2, 2, 201, 522), "GATE");
  Plate(rows, k, R(203, 2, 401, 522), "COMPRESSOR");
  Plate(rows, k, R(403, 2, 607, 522), "KEY / OUTPUT");
  static const char* const kCaptions[3][3] = {{"ATTACK", "RELEASE", "FLOOR"},
                                              {"ATTACK", "RELEASE", "RATIO"},
                                              {"KEY SOURCE", "KEY LPF", "KEY HPF"}};
  // Captions follow the values down the column: the values start at y 18, 100 and 182, 82 pixels
  // apart, and end at 47, 129 and 211. The captions start 5 pixels below, at 52, 134 and 216.
  for (int col = 0; col < 3; ++col)
    for (int line = 0; line < 3; ++line)
      rows.push_back(Art(k, R(4 + 200 * col, 52 + 82 * line, 200 + 200 * col, 62 + 82 * line), LA_CAPTION,
                         kCaptions[col][line]));
  rows.push_back(Art(k, R(9, 250, 60, 262), LA_CAPTION, "THRESH"));
  rows.push_back(Art(k, R(209, 250, 260, 262), LA_CAPTION, "THRESH"));
  rows.push_back(Art(k, R(480, 262, 600, 280), LA_CAPTION, "KEY LISTEN"));
  rows.push_back(Art(k, R(17, 455, 71, 466), LA_CAPTION, "REVERSE"));
  rows.push_back(Art(k, R(404, 388, 600, 399), LA_CAPTION, "OUTPUT GAIN"));
  rows.push_back(Art(k, R(462, 494, 547, 504), LA_CAPTION, "GAIN REDUCTION"));
  // The meter painter lights the gain-reduction bar here.
  rows.push_back(Art(k, R(462, 507, 547, 512), LA_GR_WELL));
  return rows;
}

// ---- Fx ----------------------------------------------------------------------------------------
std::vector<LayoutRow> BuildFxRows() {
  std::vector<LayoutRow> rows;
  // Indexed by kind, so the order must be input, return, output. Apart from these ids the rows for
  // the three kinds are identical, which lets TouchSectionFxLayout name one bitmap for all of
  // them.
  const int32_t pre[3] = {CP_IN_PREFX, CP_RTN_PREFX, CP_OUT_PREFX};
  const int32_t post[3] = {CP_IN_POSTFX, CP_RTN_POSTFX, CP_OUT_POSTFX};
  for (int k = CK_INPUT; k <= CK_OUTPUT; ++k) {
    // A patch switch toggles on (1) and bypass (2) while its patch holds effects.
    rows.push_back(Switch(k, R(20, 32, 82, 92), pre[k], nullptr, ParamCond(pre[k], 1, 2), 1, 2));
    // The buttons beside the patch switches carry no parameter; the handler name alone tells the
    // three apart.
    rows.push_back(Button(k, R(156, 6, 480, 114), "OnTouchSectionFxPreButton", "PRE PATCHES"));
    // The post switch repeats the pre switch 118 pixels lower. Its condition looks at its own
    // parameter: at 0 the row does not apply, so the switch can move between 1 and 2 but never
    // leaves or enters 0.
    rows.push_back(Switch(k, R(20, 150, 82, 210), post[k], nullptr, ParamCond(post[k], 1, 2), 1, 2));
    rows.push_back(Button(k, R(156, 124, 480, 232), "OnTouchSectionFxPostButton", "POST PATCHES"));
    rows.push_back(Button(k, R(50, 244, 484, 350), "OnTouchSectionFxSoloButton", "SOLO PATCHES"));
  }
  for (int k = CK_INPUT; k <= CK_OUTPUT; ++k) {
    // Runs the same two lamp rows for the pre and the post parameter. The conditions split the
    // values: 0 and 1 use the on lamp, 2 the bypass lamp, in one place. Both pairs need the same
    // type, or the braced list would not compile.
    for (const auto& [param, lamp] : {std::pair{pre[k], R(43, 47, 60, 75)}, std::pair{post[k], R(43, 165, 60, 193)}}) {
      rows.push_back(Lamp(k, lamp, param, "Mixer_Z_Sw_Fx_On", ParamCond(param, 0, 1), 0, 1));
      rows.push_back(Lamp(k, lamp, param, "Mixer_Z_Sw_Fx_Bypass", ParamCond(param, 2, 2), 0, 2));
    }
    // No title, since the legends on the buttons already name the parts of the page.
    Plate(rows, k, R(2, 2, 487, 353), nullptr);
    rows.push_back(Art(k, R(20, 18, 82, 29), LA_CAPTION, "PRE"));
    rows.push_back(Art(k, R(20, 136, 82, 147), LA_CAPTION, "POST"));
  }
  return rows;
}

// ---- Aux sends and aux master --------------------------------------------------------------------
std::vector<LayoutRow> BuildAuxRows() {
  std::vector<LayoutRow> rows;
  // The sends belong to inputs, while the aux master is filed under the return kind. That is why
  // TouchSectionPageLayout answers page 8 with CK_RETURN.
  const int32_t in = CK_INPUT, rtn = CK_RETURN;
  static const char* const kSends[6] = {"AUX 1", "AUX 2", "AUX 3", "AUX 4", "AUX 5", "AUX 6"};
  for (int send = 0; send < 6; ++send) {
    const int32_t x = 200 * send;
    // Five ids per send, of which pan, level, on and post are used here in that order. Send index
    // 2 has its pan at CP_IN_AUX1_PAN + 10 and its post at + 13. The input strip's aux lamps rely
    // on the same step of five.
    const int32_t pan = CP_IN_AUX1_PAN + 5 * send, level = pan + 1, on = pan + 2, post = pan + 3;
    rows.push_back(Switch(in, R(12 + x, 10, 92 + x, 82), on, "ON"));
    rows.push_back(Switch(in, R(104 + x, 10, 186 + x, 82), post, "POST"));
    rows.push_back(Control(LT_CLICK, in, R(8 + x, 103, 193 + x, 199), R(29 + x, 148, 172 + x, 150), pan, 0, 320, 160,
                           "BeginHorzDrag", {}, VN_NONE, LA_HORZ_SLOT));
    rows.push_back(Steps(in, R(7 + x, 199, 193 + x, 231), R(100 + x, 0, 100 + x, 0), pan, 0, 320, 160));
    rows.push_back(Control(LT_CLICK, in, R(26 + x, 268, 120 + x, 566), R(70 + x, 290, 72 + x, 546), level, 0, 400, 320,
                           "BeginFaderDrag", {}, VN_NONE, LA_FADER_SLOT));
    rows.push_back(Steps(in, R(122 + x, 236, 194 + x, 566), R(0, 342, 0, 342), level, 0, 400, 0));
    // The legend is the only place where the send's number appears; the handler gets the send
    // index through the row's upper limit.
    rows.push_back(Button(in, R(25 + x, 568, 120 + x, 605), "ShowAuxSendLabelMenu", kSends[send], send));
  }
  // The master has a single set of parameters, so it needs no loop and no offset. Its rectangles
  // are relative to its own page, which is why they overlap those of the first send.
  rows.push_back(Control(LT_CLICK, rtn, R(7, 54, 193, 150), R(27, 99, 171, 101), CP_AUXM_PAN, 0, 320, 160,
                         "BeginHorzDrag", {}, VN_NONE, LA_HORZ_SLOT));
  rows.push_back(Steps(rtn, R(7, 150, 193, 182), R(99, 0, 99, 0), CP_AUXM_PAN, 0, 320, 160));
  rows.push_back(Menu(rtn, R(225, 23, 376, 86), CP_AUXM_DEST, 0, 68, 0, VN_RTN_PAIRS, {}, "ShowRoutingMenu"));
  rows.push_back(Control(LT_CLICK, rtn, R(109, 188, 196, 234), R(109, 188, 196, 234), CP_AUXM_LABEL, 0, 30, -1,
                         "PromptChannelLabel", {}, VN_NONE, LA_LABEL_AREA));
  rows.push_back(Control(LT_CLICK, rtn, R(9, 219, 104, 518), R(54, 240, 56, 498), CP_AUXM_FADER, 0, 400, 320,
                         "BeginFaderDrag", {}, VN_NONE, LA_FADER_SLOT));
  rows.push_back(Steps(rtn, R(107, 236, 195, 517), R(0, 293, 0, 293), CP_AUXM_FADER, 0, 400, 320));

  // One pair of knob images serves the sends and the master alike.
  const int32_t horz = Element("Mixer_T_Horz_Knob_Aqua"), fader = Element("Mixer_T_Chan_Fader_Knob_Aqua");
  for (int send = 0; send < 6; ++send) {
    const int32_t x = 200 * send;
    // The same ids as in the control loop above; the two calculations must be changed together.
    const int32_t pan = CP_IN_AUX1_PAN + 5 * send, level = pan + 1, on = pan + 2, post = pan + 3;
    rows.push_back(Lit(in, R(30 + x, 27, 84 + x, 60), on, "Mixer_T_Sw_Aux_In"));
    rows.push_back(Lit(in, R(124 + x, 27, 178 + x, 60), post, "Mixer_T_Sw_Aux_Pst"));
    rows.push_back(Display(in, R(12 + x, 113, 192 + x, 192), R(12 + x, 113, 156 + x, 192), pan, 0, 320, horz, {},
                           "DrawHorzKnob"));
    // The drawing area of the first send is one pixel narrower than that of the others, 113
    // against 114 plus the offset. The travel is the same for all six and ends 34 pixels above the
    // bottom of the drawing area.
    rows.push_back(Display(in, R(33 + x, 273, (send == 0 ? 113 : 114) + x, 565), R(33 + x, 273, 113 + x, 531), level,
                           0, 400, fader, {}, "DrawFaderKnob"));
    rows.push_back(Text(in, R(41 + x, 241, 92 + x, 261), level, 0, 400, VN_FADER));
    Plate(rows, in, R(2 + x, 2, 197 + x, 609), nullptr);
    rows.push_back(Art(in, R(12 + x, 88, 193 + x, 100), LA_CAPTION, "PAN"));
  }
  rows.push_back(Text(rtn, R(260, 28, 339, 49), CP_AUXM_DEST, 0, 24, VN_RTN_PAIRS));
  rows.push_back(Display(rtn, R(12, 64, 192, 144), R(12, 64, 156, 144), CP_AUXM_PAN, 0, 320, horz, {}, "DrawHorzKnob"));
  rows.push_back(Text(rtn, R(69, 22, 121, 42), CP_AUXM_PAN, 0, 320, VN_PAN));
  rows.push_back(Display(rtn, R(114, 193, 191, 229), R(114, 193, 191, 229), CP_AUXM_LABEL, 0, 30, -1, {},
                         "DrawChannelLabel"));
  rows.push_back(Display(rtn, R(17, 225, 97, 516), R(17, 225, 97, 482), CP_AUXM_FADER, 0, 400, fader, {},
                         "DrawFaderKnob"));
  rows.push_back(Text(rtn, R(25, 192, 77, 212), CP_AUXM_FADER, 0, 400, VN_FADER));
  Plate(rows, rtn, R(2, 2, 377, 522), "AUX MASTER");
  rows.push_back(Art(rtn, R(225, 88, 376, 100), LA_CAPTION, "DESTINATION"));
  rows.push_back(Art(rtn, R(109, 176, 196, 186), LA_CAPTION, "LABEL"));
  return rows;
}

// ---- Out Assign --------------------------------------------------------------------------------
constexpr int32_t kAssignTop[12] = {37, 78, 118, 158, 199, 240, 281, 322, 363, 404, 445, 486};

struct AssignParams {
  // assign1 and xyNode1 are the first ids of runs: the rows add 0..23 to one and 0..7 to the
  // other. The ids in each run must therefore be consecutive.
  int32_t kind, assign1, xyPos, xyLevel1, xyLevel2, xyNode1, xyIn;
};
// Outputs are absent because their page has different controls, built separately in
// BuildOutAssignRows.
constexpr AssignParams kAssignKinds[2] = {
    {CK_INPUT, CP_IN_ASSIGN_OUT1, CP_IN_XY_POS, CP_IN_XY_LEVEL1, CP_IN_XY_LEVEL2, CP_IN_XY_NODE1_CANCEL, CP_IN_XY_IN},
    {CK_RETURN, CP_RTN_ASSIGN_OUT1, CP_RTN_XY_POS, CP_RTN_XY_LEVEL1, CP_RTN_XY_LEVEL2, CP_RTN_XY_NODE1_CANCEL,
     CP_RTN_XY_IN},
};
// The nodes surround the XY pad in reading order: three above, one on each side, three below. The
// index is also the offset from xyNode1, so this order and that of kNodeLamps must match.
constexpr LayoutRect kNodeHits[8] = {R(280, 133, 336, 167), R(364, 133, 426, 167), R(448, 133, 508, 167),
                                     R(280, 216, 336, 260), R(448, 216, 508, 260), R(280, 300, 336, 348),
                                     R(364, 300, 426, 348), R(448, 300, 508, 348)};
constexpr LayoutRect kNodeLamps[8] = {R(296, 138, 320, 162), R(382, 138, 406, 162), R(466, 138, 490, 162),
                                      R(296, 226, 320, 250), R(466, 226, 490, 250), R(296, 312, 320, 336),
                                      R(382, 312, 406, 336), R(466, 312, 490, 336)};
// Both axes travel in one parameter, 16 bits apart, each 0..320. The centre is 160 * 65536 + 160 =
// 10485920 and the maximum 320 * 65536 + 320 = 20971840.
constexpr int32_t kXyPosMax = 20971840, kXyPosCentre = 10485920;  // x 160, y 160

// Numbers run left to right, two in a row: even n is in the left column, odd n in the right, and n
// / 2 picks the row. For n = 5 that is row 2 on the right, R(144, 118, 260, 153). n must be 0..23.
LayoutRect AssignHit(int n) {
  const int r = n / 2;
  return n % 2 == 0 ? R(12, kAssignTop[r], 134, kAssignTop[r] + 35) : R(144, kAssignTop[r], 260, kAssignTop[r] + 35);
}
// Uses the same row and column rule as AssignHit, so a lamp always falls on its own switch. For n
// = 5 it is R(186, 124, 240, 156), which reaches 3 pixels below the hit area.
LayoutRect AssignLamp(int n) {
  const int r = n / 2;
  return n % 2 == 0 ? R(57, kAssignTop[r] + 6, 111, kAssignTop[r] + 38)
                    : R(186, kAssignTop[r] + 6, 240, kAssignTop[r] + 38);
}

// Inputs and returns go through one loop over kAssignKinds with equal rectangles, so they can
// share a bitmap. The output destination page follows with its own rows. Controls for the three
// kinds come before the displays and artwork.
std::vector<LayoutRow> BuildOutAssignRows() {
  static const char* const kNumbers[24] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
                                           "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24"};
  std::vector<LayoutRow> rows;
  for (const AssignParams& a : kAssignKinds) {
    const int32_t k = a.kind;
    // The assign switches carry no condition and appear on FOH and MON pages alike; the XY rows
    // after them are for FOH only.
    for (int n = 0; n < 24; ++n) rows.push_back(Switch(k, AssignHit(n), a.assign1 + n, nullptr));
    for (int i = 0; i < 8; ++i) rows.push_back(Switch(k, kNodeHits[i], a.xyNode1 + i, nullptr, kFoh));
    // The travel is the hit area less 10 pixels on each side, so the ends of both axes are reached
    // before the edge of the pad.
    rows.push_back(Control(LT_CLICK, k, R(320, 162, 468, 312), R(330, 172, 458, 302), a.xyPos, 0, kXyPosMax,
                           kXyPosCentre, "BeginSplitDrag", kFoh, VN_NONE, LA_XY_PAD));
    // Steps the same packed position as the drag on the pad, through its own handler because one
    // row changes two axes.
    rows.push_back(Control(LT_CLICK, k, R(310, 20, 474, 128), R(310, 20, 474, 128), a.xyPos, 0, kXyPosMax,
                           kXyPosCentre, "StepSplitControlDirect", kFoh, VN_NONE, LA_QUAD_STEPS));
    rows.push_back(Menu(k, R(358, 380, 429, 409), a.xyLevel1, 0, 400, 0, VN_FADER, kFoh));
    rows.push_back(Steps(k, R(280, 364, 502, 422), R(394, 0, 394, 0), a.xyLevel1, 0, 400, 0, kFoh));
    rows.push_back(Menu(k, R(358, 444, 429, 473), a.xyLevel2, 0, 400, 0, VN_FADER, kFoh));
    rows.push_back(Steps(k, R(280, 430, 502, 486), R(394, 0, 394, 0), a.xyLevel2, 0, 400, 0, kFoh));
    rows.push_back(Switch(k, R(348, 490, 434, 530), a.xyIn, "XY IN", kFoh));
  }
  const int32_t out = CK_OUTPUT;
  const LayoutRect dest = R(333, 12, 452, 73);
  // Three menus share the destination rectangle, and the output class decides which one applies.
  // Classes 0 and 1 open the routing menu with values up to 68; classes 2 and 3 use the sub-output
  // menu, with values 0..8.
  rows.push_back(Menu(out, dest, CP_OUT_DEST, 0, 68, 0, VN_OUT_PAIRS, VarCond(LV_OUTPUT_CLASS, 0, 1),
                      "ShowRoutingMenu"));
  rows.push_back(Menu(out, dest, CP_OUT_DEST, 0, 8, 0, VN_NONE, VarCond(LV_OUTPUT_CLASS, 2, 2),
                      "ShowSubOutputDestMenu"));
  rows.push_back(Menu(out, dest, CP_OUT_DEST, 0, 8, 0, VN_NONE, VarCond(LV_OUTPUT_CLASS, 3, 3),
                      "ShowSubOutputDestMenu"));
  static const char* const kBus[6] = {"XY 1", "XY 2", "XY 3", "XY 4", "XY 5", "XY 6"};
  for (int i = 0; i < 6; ++i) {
    // The six assigns are 54 pixels apart: index 5 starts at y 295 and ends at 338. The lit images
    // below use the same step and must move with them.
    const int32_t y = 25 + 54 * i;
    const LayoutRect hit = R(126, y, 190, y + 43);
    // The first assign's travel leaves out the strip above its lamp.
    const LayoutRect travel = i == 0 ? R(126, 35, 190, 68) : hit;
    // Written out with Control because the Switch helper would use the hit rectangle as travel
    // too, and the first assign needs them to differ.
    rows.push_back(Control(LT_CLICK, out, hit, travel, CP_OUT_XY_ASSIGN1 + i, 0, 1, -1, "ToggleControlSwitch", kFoh,
                           VN_NONE, LA_SWITCH, kBus[i]));
  }

  const int32_t pointer = Element("Mixer_T_Sw_XYPan_Pointer");
  for (const AssignParams& a : kAssignKinds) {
    const int32_t k = a.kind;
    // n counts from 0 but the numbers shown count from 1, so even n takes the odd image: n = 0 is
    // number 1.
    for (int n = 0; n < 24; ++n)
      rows.push_back(Lit(k, AssignLamp(n), a.assign1 + n,
                         n % 2 == 0 ? "Mixer_T_Sw_OutAsgn_Odd" : "Mixer_T_Sw_OutAsgn_Even"));
    for (int i = 0; i < 8; ++i)
      rows.push_back(Lamp(k, kNodeLamps[i], a.xyNode1 + i, "Mixer_T_Sw_XYPan_Node_Cancel", kFoh));
    // The pointer's travel starts at the corner of its drawing area and stops 23 pixels short of
    // it in both directions.
    rows.push_back(Display(k, R(320, 162, 468, 311), R(320, 162, 445, 288), a.xyPos, 0, kXyPosMax, pointer, kFoh,
                           "DrawXYPointer"));
    // The packed position needs its own renderer; the plain value text shows one value, and this
    // parameter holds two.
    rows.push_back(Text(k, R(353, 58, 430, 87), a.xyPos, 0, kXyPosMax, VN_PAN, kFoh, "DrawXYValueTexts"));
    rows.push_back(Text(k, R(362, 384, 414, 405), a.xyLevel1, 0, 400, VN_FADER, kFoh));
    rows.push_back(Text(k, R(362, 448, 414, 469), a.xyLevel2, 0, 400, VN_FADER, kFoh));
    rows.push_back(Lit(k, R(370, 499, 424, 531), a.xyIn, "Mixer_T_Sw_XYPan_In", kFoh));
    // Artwork: the assign numbers beside their lamps, the XY panner's plate (FOH only).
    for (int n = 0; n < 24; ++n) {
      // The number is placed from the hit rectangle, so it follows its switch. In the left column
      // it spans x 16..52 with the lamp from 57, in the right column 148..184 with the lamp from
      // 186.
      const LayoutRect hit = AssignHit(n);
      rows.push_back(Art(k, R(hit.left + 4, hit.top + 10, hit.left + 40, hit.top + 26), LA_CAPTION, kNumbers[n]));
    }
    Plate(rows, k, R(2, 2, 512, 537), "OUTPUT ASSIGN");
    // Drawn over the right part of the page plate, behind the XY controls. It is a separate row so
    // that it can have a condition while the page plate has none.
    LayoutRow xyPlate = Art(k, R(272, 18, 510, 534), LA_PLATE);
    xyPlate.condVar = LV_CURRENT_MIXER;  // FOH only (range 0..0): the MON pages have no XY panner
    rows.push_back(xyPlate);
  }
  // The destination text follows the same split by output class as the menus: pair names for
  // classes 0 and 1, a renderer of its own for 2 and 3.
  rows.push_back(Text(out, R(353, 32, 432, 53), CP_OUT_DEST, 0, 24, VN_OUT_PAIRS, VarCond(LV_OUTPUT_CLASS, 0, 1)));
  rows.push_back(Text(out, R(353, 32, 432, 53), CP_OUT_DEST, 0, 255, VN_NONE, VarCond(LV_OUTPUT_CLASS, 2, 3),
                      "DrawSubOutputDestText"));
  for (int i = 0; i < 6; ++i)
    rows.push_back(Lit(out, R(136, 35 + 54 * i, 189, 67 + 54 * i), CP_OUT_XY_ASSIGN1 + i, "Mixer_T_Sw_OutAsgn_XYPan",
                       kFoh));
  Plate(rows, out, R(2, 2, 457, 342), "OUTPUT DESTINATION");
  rows.push_back(Art(out, R(333, 75, 452, 87), LA_CAPTION, "DESTINATION"));
  return rows;
}

}  // namespace

// The rows are built and filtered once, on the first call, and the returned reference stays valid
// for the rest of the program. The entries in the braces go by kind: FOH bitmaps, MON bitmaps,
// widths, heights. The other layout functions below work the same way.
const ModuleLayout& TouchSectionInputLayout() {
  static const ModuleLayout layout = {
      "TouchSectionInput",
      {"Mixer_T_Section_Ia", "Mixer_T_Section_Ia_Rtn", "Mixer_T_Section_Ia_Out"},
      {"Mixer_T_Section_Ia_Mon", "Mixer_T_Section_Ia_Mon_Rtn", "Mixer_T_Section_Ia_Mon_Out"},
      {480, 480, 480},
      {320, 320, 320},
      WithoutBoxesUnderMenus(BuildInputRows()),
  };
  return layout;
}

// Only inputs have an equalizer page. Kinds without a page have a null bitmap name and a size of
// 0, so check one of these before using an entry.
const ModuleLayout& TouchSectionEqLayout() {
  static const ModuleLayout layout = {
      "TouchSectionEq",
      {"Mixer_T_Section_Eq", nullptr, nullptr},
      {"Mixer_T_Section_Eq_Mon", nullptr, nullptr},
      {1000, 0, 0},
      {632, 0, 0},
      WithoutBoxesUnderMenus(BuildEqRows()),
  };
  return layout;
}

const ModuleLayout& TouchSectionDynamicsLayout() {
  static const ModuleLayout layout = {
      "TouchSectionDynamics",
      {"Mixer_T_Section_Dyn", nullptr, nullptr},
      {"Mixer_T_Section_Dyn_Mon", nullptr, nullptr},
      {610, 0, 0},
      {525, 0, 0},
      WithoutBoxesUnderMenus(BuildDynamicsRows()),
  };
  return layout;
}

// The same bitmap name stands for the three kinds, so their artwork must stay identical. The rows
// contain neither menus nor value windows, so they need no pass through WithoutBoxesUnderMenus.
const ModuleLayout& TouchSectionFxLayout() {
  static const ModuleLayout layout = {
      "TouchSectionFx",
      {"Mixer_T_Section_Fx", "Mixer_T_Section_Fx", "Mixer_T_Section_Fx"},
      {"Mixer_T_Section_Fx_Mon", "Mixer_T_Section_Fx_Mon", "Mixer_T_Section_Fx_Mon"},
      {490, 490, 490},
      {356, 356, 356},
      BuildFxRows(),
  };
  return layout;
}

// The second entry is the aux master, stored under the return kind with its own size of 380 by
// 525; outputs have no aux page.
const ModuleLayout& TouchSectionAuxLayout() {
  static const ModuleLayout layout = {
      "TouchSectionAux",
      {"Mixer_T_Section_Aux", "Mixer_T_Section_Aux_Rtn", nullptr},
      {"Mixer_T_Section_Aux_Mon", "Mixer_T_Section_Aux_Mon_Rtn", nullptr},
      {1200, 380, 0},
      {612, 525, 0},
      WithoutBoxesUnderMenus(BuildAuxRows()),
  };
  return layout;
}

// Input and return share a bitmap and a size, while the output destination page has its own of 460
// by 345.
const ModuleLayout& TouchSectionOutAssignLayout() {
  static const ModuleLayout layout = {
      "TouchSectionOutAssign",
      {"Mixer_T_Section_OutAsgn", "Mixer_T_Section_OutAsgn", "Mixer_T_Section_OutAsgn_Out"},
      {"Mixer_T_Section_OutAsgn_Mon", "Mixer_T_Section_OutAsgn_Mon", "Mixer_T_Section_OutAsgn_Mon_Out"},
      {515, 515, 460},
      {540, 540, 345},
      WithoutBoxesUnderMenus(BuildOutAssignRows()),
  };
  return layout;
}

// Maps a page number, as listed in the Touch strip's section cells, to a layout and the kind whose
// rows apply. Pages 3 and 5 are opened by more than one kind of strip but answer CK_INPUT, so the
// strip's own kind cannot be read from the result. Only the layout asked for gets built.
TouchPageLayout TouchSectionPageLayout(int32_t page) {
  switch (page) {
    case 0: return {&TouchSectionInputLayout(), CK_INPUT};
    case 1: return {&TouchSectionEqLayout(), CK_INPUT};
    case 2: return {&TouchSectionDynamicsLayout(), CK_INPUT};
    case 3: return {&TouchSectionFxLayout(), CK_INPUT};
    case 4: return {&TouchSectionAuxLayout(), CK_INPUT};
    case 5: return {&TouchSectionOutAssignLayout(), CK_INPUT};
    case 6: return {&TouchSectionInputLayout(), CK_RETURN};
    case 7: return {&TouchSectionInputLayout(), CK_OUTPUT};
    case 8: return {&TouchSectionAuxLayout(), CK_RETURN};
    case 9: return {&TouchSectionOutAssignLayout(), CK_OUTPUT};
    // Any other number, including the -1 that marks a missing cell, gives a null layout and kind
    // -1. Callers have to test the pointer before they use it.
    default: return {nullptr, -1};
  }
}
