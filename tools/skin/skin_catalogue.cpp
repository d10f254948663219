// The default skin's catalogue: names in load order, sizes and drawing recipes.
#include "tools/skin/skin_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// ---- Strip elements ------------------------------------------------------------------------
// Sizes of the knob-like elements (placed whole at a position given by the value).
struct KnobSize {
  // Compared with the start of an element's name, so one row covers a whole family of names that
  // differ after the prefix.
  const char* prefix;
  int32_t width, height;
};
// ElementSize takes the first row that matches. No prefix here is the start of another
// ("Mixer_Z_Horz_Knob_" does not match a "Mixer_Z_Horz_KnobSmall_" name because of its final
// underscore), so the order of rows is free; a new, shorter prefix could change that.
constexpr KnobSize kKnobSizes[] = {
    {"Mixer_F_Chan_Fader_Knob_", 19, 22},
    {"Mixer_Z_Chan_Fader_Knob_", Z_FADER_KNOB_W, Z_FADER_KNOB_H},
    {"Mixer_Z_Horz_KnobSmall_", Z_HORZ_SMALL_W, Z_HORZ_SMALL_H},
    {"Mixer_Z_Horz_Knob_", Z_HORZ_KNOB_W, Z_HORZ_KNOB_H},
    {"Mixer_Z_Vert_Knob_", Z_VERT_KNOB_W, Z_VERT_KNOB_H},
    {"Mixer_Z_XYPan_Pointer", Z_XY_POINTER_W, Z_XY_POINTER_H},
    {"Mixer_T_Chan_Fader_Knob_", 80, 34},
    {"Mixer_T_Horz_Knob_", 36, 80},
    {"Mixer_T_Sw_XYPan_Pointer", 22, 22},
};

// Switch images no layout places: the Touch input-stage switches, drawn at the size of the
// Touch section's switch images.
struct ElementUse {
  const char* name;
  int32_t width, height;
};
// These sizes enter ElementSize as a minimum: a layout that lights the same element with a larger
// rectangle still wins.
constexpr ElementUse kUnplacedElements[] = {
    {"Mixer_T_Sw_Mic_Line", 55, 33},
    {"Mixer_T_Sw_48v", 55, 33},
    {"Mixer_T_Sw_Pad", 55, 33},
};

// Every layout whose lit rectangles count towards an element's size. The addresses are taken once,
// so the layout functions must return references to objects that stay alive. A layout left out
// here can light an element with a rectangle larger than the picture made for it.
const ModuleLayout* const kLayouts[] = {&FullLayout(),
                                        &ZoomLayout(),
                                        &WideLayout(),
                                        &TouchLayout(),
                                        &IoihLayout(),
                                        &TouchSectionInputLayout(),
                                        &TouchSectionEqLayout(),
                                        &TouchSectionDynamicsLayout(),
                                        &TouchSectionFxLayout(),
                                        &TouchSectionAuxLayout(),
                                        &TouchSectionOutAssignLayout()};

// An element's size: a knob's fixed size, else the largest rectangle any table lights with it.
void ElementSize(int index, int32_t& width, int32_t& height) {
  // The index must be a valid position in SkinElementNames; nothing here checks it.
  const std::string_view name = SkinElementNames[index];
  for (const KnobSize& k : kKnobSizes) {
    // A prefix test: substr stops at the end of the name, so a name shorter than the prefix
    // compares unequal instead of failing.
    if (name.substr(0, std::strlen(k.prefix)) == k.prefix) {
      width = k.width;
      height = k.height;
      // Leaving here keeps a knob's layout rows out of the search below; its size comes from the
      // table alone.
      return;
    }
  }
  // The search starts from 8 by 8, which is also the result for an element that no row and no
  // extra use mentions. It acts as a floor too: a lit rectangle 5 wide still gives a picture 8
  // wide.
  width = 8;
  height = 8;
  for (const ModuleLayout* layout : kLayouts) {
    for (const LayoutRow& r : layout->rows) {
      // Rows of other tables are passed over even when they name this element, since they do not
      // light it.
      if (r.table != LT_DISPLAY || r.element != index) continue;
      // Both edges belong to the rectangle, hence the added 1: left 10 and right 64 make 55
      // columns. Width and height grow separately, so rectangles of 55 by 20 and 30 by 33 together
      // give 55 by 33, which covers both.
      width = std::max(width, r.travel.right - r.travel.left + 1);
      height = std::max(height, r.travel.bottom - r.travel.top + 1);
    }
  }
  for (const ElementUse& use : kUnplacedElements) {
    if (name == use.name) {
      width = std::max(width, use.width);
      height = std::max(height, use.height);
    }
  }
}

// ---- Helpers ---------------------------------------------------------------------------------
SkinBitmapSpec Spec(std::string name, int32_t w, int32_t h, int32_t recipe, int32_t arg = 0, int32_t arg2 = 0) {
  // The fields not set here, such as mon, dib, mayFallBack, colour, labels and the hot spot, keep
  // what SkinBitmapSpec gives them. Callers change them on the returned copy before they add it to
  // the list.
  SkinBitmapSpec s;
  s.name = std::move(name);
  s.width = w;
  s.height = h;
  s.recipe = recipe;
  s.arg = arg;
  s.arg2 = arg2;
  return s;
}

SkinLabel Button(int32_t l, int32_t t, int32_t r, int32_t b, const char* text) { return {R(l, t, r, b), text, SL_BUTTON}; }
// The text defaults to empty because most wells are plain recesses, with any caption given as a
// separate Text beside them.
SkinLabel Well(int32_t l, int32_t t, int32_t r, int32_t b, const char* text = "") { return {R(l, t, r, b), text, SL_WELL}; }
SkinLabel Text(int32_t l, int32_t t, int32_t r, int32_t b, const char* text) { return {R(l, t, r, b), text, SL_TEXT}; }
// A switch cell has one fixed size: counting both edges, x to x + 23 and y to y + 13 make 24 by
// 14, the size of the Mixer_Scene_Properties_Sw picture. Changing one means changing the other.
SkinLabel Cell(int32_t x, int32_t y) { return {R(x, y, x + 23, y + 13), "", SL_CELL}; }

// ---- Window faces ----------------------------------------------------------------------------
void AddModules(std::vector<SkinBitmapSpec>& out) {
  // The position in this array is also the kind index into the layout's width and height, and the
  // value stored in arg2, so the order of the names must follow the layouts.
  static const char* const kKind[3] = {"Input", "Rtn", "Output"};
  struct Variant { const char* letter; int32_t family; bool mon; };
  // Seven variants for each of three kinds give 21 faces. The "F" family has no monitor variant,
  // and the monitor variants come after all the plain ones.
  const Variant variants[] = {{"F", SF_FULL, false}, {"Z", SF_ZOOM, false}, {"W", SF_WIDE, false},
                              {"T", SF_TOUCH, false}, {"Z", SF_ZOOM, true},   {"W", SF_WIDE, true},
                              {"T", SF_TOUCH, true}};
  // Kind is the outer loop, so all seven Input faces come before the first Rtn face. The catalogue
  // is in load order, and swapping the loops would change it.
  for (int kind = 0; kind < 3; ++kind) {
    for (const Variant& v : variants) {
      const ModuleLayout& layout = FamilyLayout(v.family);
      // With letter Z, kind 1 and mon set, the name becomes "Mixer_Z_Module_Rtn_Mon". The size is
      // read from the family's layout, so a face follows its layout when that is resized.
      SkinBitmapSpec s = Spec(std::string("Mixer_") + v.letter + "_Module_" + kKind[kind] + (v.mon ? "_Mon" : ""),
                              layout.width[kind], layout.height[kind], SR_MODULE, v.family, kind);
      s.mon = v.mon;
      s.dib = true;
      // True for the Touch faces and for the monitor faces; the plain F, Z and W faces are the
      // ones that go without it.
      s.mayFallBack = v.family == SF_TOUCH || v.mon;
      out.push_back(s);
    }
  }
}

void AddTouchSections(std::vector<SkinBitmapSpec>& out) {
  for (int32_t page = 0; page < TOUCH_SECTION_PAGES; ++page) {
    // The page number selects both a layout and the kind within it; the kind then indexes the
    // layout's names and sizes together.
    const TouchPageLayout p = TouchSectionPageLayout(page);
    for (int mon = 0; mon < 2; ++mon) {
      // Each page yields two entries of equal size, first the plain one and then the monitor one.
      // Their names are stored in the layout, not composed as in AddModules, and the page number
      // goes along as arg.
      SkinBitmapSpec s = Spec(mon ? p.layout->monModules[p.kind] : p.layout->modules[p.kind], p.layout->width[p.kind],
                              p.layout->height[p.kind], SR_TOUCH_SECTION, page);
      s.mon = mon != 0;
      s.dib = true;
      s.mayFallBack = true;
      out.push_back(s);
    }
  }
}

void AddElements(std::vector<SkinBitmapSpec>& out) {
  // The loop index serves as position in SkinElementNames and as the recipe's arg, so the entries
  // keep the order of that table and the drawing code can find the element again from arg.
  for (int i = 0; i < SKIN_ELEMENT_COUNT; ++i) {
    int32_t w = 0, h = 0;
    ElementSize(i, w, h);
    SkinBitmapSpec s = Spec(SkinElementNames[i], w, h, SR_ELEMENT, i);
    s.dib = true;
    s.mayFallBack = true;
    out.push_back(s);
  }
}

void AddMeters(std::vector<SkinBitmapSpec>& out) {
  // pair and clipRows become arg and arg2 of the SR_METER recipe; pair is 1 on the _Mono rows.
  struct Meter { const char* name; int32_t w, h, pair, clipRows; bool fallBack; };
  const Meter meters[] = {{"Mixer_F_Meter", 2, 117, 0, 10, false},   {"Mixer_F_Meter_Mono", 5, 117, 1, 10, false},
                          {"Mixer_Z_Meter", 6, 269, 0, 10, false},   {"Mixer_Z_Meter_Mono", 13, 269, 1, 10, false},
                          {"Mixer_Z_Meter_Dyn_GR", 88, 6, 0, 0, false}, {"Mixer_T_Meter", 13, 270, 0, 11, true},
                          {"Mixer_T_Meter_Mono", 27, 270, 1, 11, true}};
  for (const Meter& m : meters) {
    // A clipRows of 0 doubles as the choice of recipe: Mixer_Z_Meter_Dyn_GR takes SR_GR_METER with
    // both arguments left at 0, while Mixer_T_Meter_Mono takes SR_METER with 1 and 11. An SR_METER
    // entry without clip rows therefore cannot be written in this table.
    SkinBitmapSpec s = m.clipRows == 0 ? Spec(m.name, m.w, m.h, SR_GR_METER)
                                       : Spec(m.name, m.w, m.h, SR_METER, m.pair, m.clipRows);
    s.dib = true;
    s.mayFallBack = m.fallBack;
    out.push_back(s);
  }
}

void AddLeds(std::vector<SkinBitmapSpec>& out) {
  // Size 0 gives the S set, 20 high, and size 1 the M set, 26 high. All 16 S pictures come before
  // the M pictures.
  for (int size = 0; size < 2; ++size) {
    for (int g = 0; g < 16; ++g) {
      // The longest name, "LED_Green_M_15", needs 14 characters and a terminator, well within the
      // buffer.
      char name[32];
      std::snprintf(name, sizeof name, size == 0 ? "LED_Green_S_%u" : "LED_Green_M_%u", static_cast<unsigned>(g));
      const int32_t h = size == 0 ? 20 : 26;
      // Picture 10 is narrower than the rest: 6 instead of 14 in the S set, 8 instead of 18 in the
      // M set. Code that lays out a row of these cannot assume one width.
      const int32_t w = g == 10 ? (size == 0 ? 6 : 8) : (size == 0 ? 14 : 18);
      SkinBitmapSpec s = Spec(name, w, h, SR_LED, g, size);
      out.push_back(s);
    }
  }
}

void AddTitleBars(std::vector<SkinBitmapSpec>& out) {
  // mon is passed on as arg2. It is 1 for the Mon pieces, but the two TB_CAPTION_BOX rows also use
  // it, as 0 and 1, to tell their pictures apart.
  struct Piece { const char* name; int32_t w, h, piece, mon; bool fallBack; };
  // A _Lrg row repeats the piece code of its normal row, so the recipe arguments are the same and
  // just the size differs: 40 high instead of 20. Widths are not always doubled, as 194 against
  // 389 shows.
  const Piece pieces[] = {
      {"OBU_TitleBar_Main_Beg", 200, 20, TB_MAIN_BEGIN, 0, false},
      {"OBU_TitleBar_Main_Tile", 16, 20, TB_MAIN_TILE, 0, false},
      {"OBU_TitleBar_Main_Sys", 194, 20, TB_SYS, 0, false},
      {"OBU_TitleBar_Beg", 120, 20, TB_BEGIN, 0, false},
      {"OBU_TitleBar_Tile", 16, 20, TB_TILE, 0, false},
      {"OBU_TitleBar_Close", 24, 20, TB_CLOSE, 0, false},
      {"OBU_TitleBar_Main_SysRemote", 194, 20, TB_SYS_REMOTE, 0, true},
      {"OBU_TitleBar_Main_Net_On", 24, 20, TB_NET_ON, 0, true},
      {"OBU_TitleBar_Main_Net_Off", 24, 20, TB_NET_OFF, 0, true},
      {"OBU_TitleBar_Main_Net_Mode_View", 140, 20, TB_NET_BOX, 0, true},
      {"OBU_TitleBar_Mon_Beg", 120, 20, TB_BEGIN, 1, true},
      {"OBU_TitleBar_Mon_Tile", 16, 20, TB_TILE, 1, true},
      {"OBU_TitleBar_Ok", 32, 20, TB_OK, 0, true},
      {"OBU_TitleBar_Lock", 24, 20, TB_LOCK, 0, true},
      {"OBU_TitleBar_Main_Beg_Lrg", 200, 40, TB_MAIN_BEGIN, 0, true},
      {"OBU_TitleBar_Main_Tile_Lrg", 16, 40, TB_MAIN_TILE, 0, true},
      {"OBU_TitleBar_Main_Sys_Lrg", 389, 40, TB_SYS, 0, true},
      {"OBU_TitleBar_Main_SysRemote_Lrg", 389, 40, TB_SYS_REMOTE, 0, true},
      {"OBU_TitleBar_Main_Net_On_Lrg", 48, 40, TB_NET_ON, 0, true},
      {"OBU_TitleBar_Main_Net_Off_Lrg", 48, 40, TB_NET_OFF, 0, true},
      {"OBU_TitleBar_Main_Net_Mode_View_Lrg", 200, 40, TB_NET_BOX, 0, true},
      {"OBU_TitleBar_Beg_Lrg", 120, 40, TB_BEGIN, 0, true},
      {"OBU_TitleBar_Tile_Lrg", 16, 40, TB_TILE, 0, true},
      {"OBU_TitleBar_Mon_Beg_Lrg", 120, 40, TB_BEGIN, 1, true},
      {"OBU_TitleBar_Mon_Tile_Lrg", 16, 40, TB_TILE, 1, true},
      {"OBU_TitleBar_Close_Lrg", 48, 40, TB_CLOSE, 0, true},
      {"OBU_TitleBar_Ok_Lrg", 64, 40, TB_OK, 0, true},
      {"OBU_TitleBar_Lock_Lrg", 48, 40, TB_LOCK, 0, true},
      {"OBU_TitleBar_Main_Live_Input_Mode", 160, 20, TB_CAPTION_BOX, 0, true},
      {"OBU_TitleBar_Main_Cur_Mixer", 160, 20, TB_CAPTION_BOX, 1, true},
  };
  for (const Piece& p : pieces) {
    SkinBitmapSpec s = Spec(p.name, p.w, p.h, SR_TITLE, p.piece, p.mon);
    s.mayFallBack = p.fallBack;
    if (p.piece == TB_SYS || p.piece == TB_SYS_REMOTE) {
      // The height picks the set of button positions. They are written for the widths in the
      // table: the last button ends at 193 in a piece 194 wide and at 388 in one 389 wide, so a
      // change of width needs new positions here.
      if (p.h == 20)
        s.labels = {Button(99, 1, 129, 17, "_"), Button(131, 1, 161, 17, "[ ]"), Button(163, 1, 193, 17, "X")};
      else
        s.labels = {Button(198, 1, 260, 37, "_"), Button(262, 1, 324, 37, "[ ]"), Button(327, 1, 388, 37, "X")};
      // The caption takes the room left of the first button: up to 96 where that button starts at
      // 99, or up to 195 where it starts at 198.
      if (p.piece == TB_SYS_REMOTE) s.labels.push_back(Text(2, 0, p.h == 20 ? 96 : 195, p.h - 1, "REMOTE"));
    }
    out.push_back(s);
  }
}

void AddMainWindow(std::vector<SkinBitmapSpec>& out) {
  SkinBitmapSpec bar = Spec("Main_Btn_Bar_Y", 610, 40, SR_BAR);
  bar.mayFallBack = true;
  // The wells by ENGINE, SOLO and SYNC measure 24 by 18 with both edges counted, the size of the
  // lamp pictures added at the end of this function. The last well ends at 609, the final column
  // of the 610 wide bar.
  bar.labels = {Well(13, 6, 36, 23),        Text(8, 25, 41, 36, "ENGINE"), Well(49, 11, 85, 30),
                Text(45, 1, 89, 10, "CPU"), Well(136, 6, 159, 23),       Text(128, 25, 167, 36, "SOLO"),
                Button(171, 4, 199, 36, "IN"), Button(201, 4, 229, 37, "RTN"), Button(231, 4, 259, 37, "OUT"),
                Well(272, 6, 295, 23),      Text(264, 25, 303, 36, "SYNC"), Well(314, 9, 609, 31)};
  out.push_back(bar);
  SkinBitmapSpec large = Spec("Main_Btn_Bar_Y_Lrg", 794, 40, SR_BAR);
  large.mayFallBack = true;
  // The three buttons with empty text are each followed by a well that lies inside them, for
  // example the well from 25 to 48 in the button from 1 to 64. Move such a pair together.
  large.labels = {Button(1, 1, 64, 37, ""),    Well(25, 6, 48, 23),      Button(65, 1, 157, 37, ""),
                  Well(82, 11, 118, 30),       Button(158, 1, 236, 37, ""), Well(187, 6, 210, 23),
                  Button(238, 1, 297, 37, "IN"), Button(299, 1, 358, 37, "RTN"), Button(360, 1, 418, 37, "OUT"),
                  Well(443, 6, 466, 23),       Text(430, 25, 479, 37, "SYNC"), Well(496, 9, 793, 31)};
  out.push_back(large);
  SkinBitmapSpec client = Spec("Main_Client_Y", 16, 40, SR_TILE);
  client.mayFallBack = true;
  out.push_back(client);
  // Name and lit colour of each lamp. Their size is common to all four and must stay that of the
  // small wells in both bars.
  const std::pair<const char*, COLORREF> lamps[] = {{"Main_Sw_Live_Mode", RGB(255, 40, 30)},
                                                    {"Main_Sw_Solo_Mode", RGB(255, 210, 0)},
                                                    {"Main_Sw_Sync_Wait", RGB(255, 150, 0)},
                                                    {"Main_Sw_Sync_Lock", RGB(40, 230, 60)}};
  for (const auto& [name, colour] : lamps) {
    SkinBitmapSpec s = Spec(name, 24, 18, SR_LAMP);
    s.colour = colour;
    s.mayFallBack = true;
    out.push_back(s);
  }
}

void AddToolWindows(std::vector<SkinBitmapSpec>& out) {
  // Takes its entry by value and sets the flag on that copy. A named spec passed in is left as it
  // was and can be reused, but labels pushed onto it after the call do not reach the catalogue.
  auto add = [&](SkinBitmapSpec s) {
    s.mayFallBack = true;
    out.push_back(std::move(s));
  };
  add(Spec("Mixer_Scenes_Client_Y", 16, 30, SR_TILE));
  SkinBitmapSpec scenes = Spec("Mixer_Scenes_Btn_Bar_Y", 350, 30, SR_BAR);
  scenes.labels = {Button(4, 6, 43, 25, "Opt"),      Button(50, 5, 98, 25, "Add"),     Button(100, 5, 148, 25, "Update"),
                   Button(150, 5, 198, 25, "Delete"), Button(200, 5, 249, 25, "Clear"), Button(295, 5, 344, 25, "Recall")};
  add(scenes);

  SkinBitmapSpec props = Spec("Mixer_Scene_Properties", 760, 560, SR_PANEL);
  // Captions from top to bottom. The counts given to column below are written by hand and must not
  // exceed these array sizes.
  static const char* const kInputCells[22] = {"Disable", "Input/Att", "EQ",     "Gate",   "Comp",    "Pre FX Sw",
                                              "Pre FX",  "Post FX Sw", "Post FX", "Aux 6", "Aux 5",   "Aux 4",
                                              "Aux 3",   "Aux 2",     "Aux 1",  "Assigns", "XY",     "Solo",
                                              "Mute",    "Pan",       "Label",  "Fader"};
  static const char* const kReturnCells[16] = {"AuxM Dest", "AuxM Pan", "AuxM Label", "AuxM Fader",
                                               "Input/Att", "Pre FX Sw", "Pre FX",    "Post FX Sw",
                                               "Post FX",   "Assigns",  "XY",         "Solo",
                                               "Mute",      "Pan",      "Label",      "Fader"};
  static const char* const kOutputCells[12] = {"Mode",     "Pre FX Sw",  "Pre FX", "Post FX Sw", "Post FX", "Dest",
                                               "XY Asgn",  "Solo",       "Mute",   "Pan",        "Label",   "Fader"};
  // Shown as two columns of twelve, so the order here runs down the left column first and then
  // down the right one.
  static const char* const kMon[24] = {"MON 1",  "MON 2",  "MON 3",  "MON 4",  "MON 5",  "MON 6",
                                       "MON 7",  "MON 8",  "MON 9",  "MON 10", "MON 11", "MON 12",
                                       "MON 13", "MON 14", "MON 15", "MON 16", "MON 17", "MON 18",
                                       "MON 19", "MON 20", "MON 21", "MON 22", "MON 23", "MON 24"};
  // Appends to props.labels one switch cell and one caption per name, 20 apart. The lengths are
  // tuned to the buttons below: 22 input rows from 59 put the last cell at 479 to 492, just above
  // "Inputs On" at 500.
  auto column = [&](int32_t x, int32_t y0, const char* const* names, int n) {
    for (int i = 0; i < n; ++i) {
      props.labels.push_back(Cell(x, y0 + 20 * i));
      // The caption starts 28 right of the cell's left edge, which leaves a small gap after the 24
      // wide cell, and has the cell's height so that the two line up.
      props.labels.push_back(Text(x + 28, y0 + 20 * i, x + 118, y0 + 20 * i + 13, names[i]));
    }
  };
  props.labels.push_back(Text(19, 40, 130, 54, "INPUTS"));
  props.labels.push_back(Text(139, 40, 250, 54, "RETURNS"));
  props.labels.push_back(Text(312, 40, 430, 54, "OUTPUTS"));
  props.labels.push_back(Text(485, 40, 700, 54, "MIXERS"));
  column(19, 59, kInputCells, 22);
  column(139, 59, kReturnCells, 16);
  column(312, 59, kOutputCells, 12);
  static const char* const kFoh[1] = {"FOH"};
  column(563, 59, kFoh, 1);
  // Starting at 79, one row pitch below the FOH row at 59, twelve rows end at 312 and clear the
  // Mixers buttons at 320.
  column(485, 79, kMon, 12);
  // kMon + 12 points at "MON 13", so this column shows the second half of the array.
  column(627, 79, kMon + 12, 12);
  props.labels.push_back(Cell(428, 16));
  props.labels.push_back(Text(456, 16, 526, 29, "Sw Jump"));
  props.labels.push_back(Cell(532, 16));
  props.labels.push_back(Text(560, 16, 620, 29, "Sel Part"));
  props.labels.push_back(Cell(312, 379));
  props.labels.push_back(Text(340, 379, 460, 392, "Strip Order"));
  props.labels.push_back(Cell(485, 350));
  props.labels.push_back(Text(513, 350, 640, 363, "FOH Partials All"));
  for (const SkinLabel& b : {Button(623, 10, 680, 31, "Ok"), Button(693, 10, 750, 31, "Close"),
                             Button(12, 5, 69, 26, "Partials"), Button(14, 500, 111, 520, "Inputs On"),
                             Button(14, 530, 111, 550, "Inputs Off"), Button(165, 380, 261, 400, "Returns On"),
                             Button(165, 410, 261, 430, "Returns Off"), Button(339, 300, 436, 320, "Outputs On"),
                             Button(339, 330, 436, 350, "Outputs Off"), Button(520, 320, 616, 341, "Mixers On"),
                             Button(627, 320, 724, 341, "Mixers Off")})
    props.labels.push_back(b);
  // Must follow the last push onto props.labels, because the catalogue receives a copy.
  add(props);
  // Same 24 by 14 as Cell, so this one picture fits any switch cell of the face.
  SkinBitmapSpec cellOn = Spec("Mixer_Scene_Properties_Sw", 24, 14, SR_LAMP);
  cellOn.colour = RGB(60, 220, 80);
  add(cellOn);

  SkinBitmapSpec fkey = Spec("Mixer_FKey_Properties", 170, 145, SR_PANEL);
  fkey.labels = {Button(15, 9, 72, 30, "Ok"),           Button(85, 9, 142, 30, "Close"),
                 Cell(19, 50),  Text(48, 50, 168, 63, "Restore Scroll"),
                 Cell(19, 70),  Text(48, 70, 168, 83, "Restore First Chan"),
                 Cell(19, 102), Text(48, 102, 168, 115, "Recall Mixer"),
                 Cell(19, 122), Text(48, 122, 168, 135, "Recall Hot Chan")};
  add(fkey);
  // Copying the unpressed face keeps size and labels identical, so a switch sits at the same
  // coordinates in both pictures. Edit the labels of fkey before this line, or the two faces no
  // longer agree.
  SkinBitmapSpec fkeyOn = fkey;
  fkeyOn.name = "Mixer_FKey_Properties_Sw";
  fkeyOn.arg = 1;  // every switch pressed
  add(fkeyOn);

  SkinBitmapSpec colours = Spec("Mixer_Color_Setup", 440, 400, SR_PANEL);
  static const char* const kColour[16] = {"Color 1",  "Color 2",  "Color 3",  "Color 4",  "Color 5",  "Color 6",
                                          "Color 7",  "Color 8",  "Color 9",  "Color 10", "Color 11", "Color 12",
                                          "Color 13", "Color 14", "Color 15", "Color 16"};
  // Each pass makes one row of two colours, i on the left and 8 + i on the right, so the first row
  // holds Color 1 and Color 9. The last row starts at 60 + 36 * 7 = 312 and its wells end at 332,
  // above the Hot Marker row.
  for (int i = 0; i < 8; ++i) {
    const int32_t y = 60 + 36 * i;
    colours.labels.push_back(Text(60, y, 158, y + 20, kColour[i]));
    colours.labels.push_back(Well(161, y - 1, 190, y + 20));
    colours.labels.push_back(Text(289, y, 387, y + 20, kColour[8 + i]));
    colours.labels.push_back(Well(390, y - 1, 419, y + 20));
  }
  colours.labels.push_back(Text(40, 361, 158, 381, "Hot Marker"));
  colours.labels.push_back(Well(161, 360, 190, 382));
  for (const SkinLabel& b : {Button(213, 10, 271, 31, "Defaults"), Button(304, 10, 361, 31, "Ok"),
                             Button(374, 10, 431, 31, "Close")})
    colours.labels.push_back(b);
  add(colours);

  // Reuses the kColour captions of the colour window, so renaming a colour there changes both
  // faces.
  SkinBitmapSpec label = Spec("Mixer_Select_Label_Color", 200, 345, SR_PANEL);
  label.labels.push_back(Cell(13, 11));  // the switches take the F-Key Properties face's pressed look
  label.labels.push_back(Text(42, 11, 140, 24, "None"));
  for (int k = 0; k < 16; ++k) {
    // The first colour row at 30 is 19 below the "None" row at 11, so all 17 rows share one pitch.
    // The last begins at 30 + 19 * 15 = 315 and its cell ends at 328, inside the 345 high face.
    label.labels.push_back(Cell(13, 30 + 19 * k));
    label.labels.push_back(Text(42, 30 + 19 * k, 140, 43 + 19 * k, kColour[k]));
    label.labels.push_back(Well(147, 31 + 19 * k, 188, 41 + 19 * k));
  }
  add(label);

  add(Spec("Mixer_FXChoices_Client_Y", 16, 30, SR_TILE));
  SkinBitmapSpec choices = Spec("Mixer_FXChoices_Btn_Bar_Y", 300, 30, SR_BAR);
  choices.labels = {Button(4, 4, 60, 25, "Group"), Well(64, 4, 296, 25)};
  add(choices);
  // First the client tile, then the button bar of each window.
  const char* const kPatchBars[3][2] = {{"Mixer_FXPrePatches_Client_Y", "Mixer_FXPrePatches_Btn_Bar_Y"},
                                        {"Mixer_FXPstPatches_Client_Y", "Mixer_FXPstPatches_Btn_Bar_Y"},
                                        {"Mixer_FXSoloPatches_Client_Y", "Mixer_FXSoloPatches_Btn_Bar_Y"}};
  for (int i = 0; i < 3; ++i) {
    add(Spec(kPatchBars[i][0], 16, 30, SR_TILE));
    // The third bar is wider to hold its extra "Bus" button, which starts at 224 and so would lie
    // outside a 224 wide bar.
    SkinBitmapSpec patch = Spec(kPatchBars[i][1], i == 2 ? 320 : 224, 30, SR_BAR);
    patch.labels = {Button(4, 4, 46, 25, "Add"), Button(50, 4, 100, 25, "Remove"), Button(104, 4, 146, 25, "Clear"),
                    Button(150, 4, 220, 25, "FX Choices")};
    if (i == 2) patch.labels.push_back(Button(224, 4, 266, 25, "Bus"));
    add(patch);
  }
}

void AddTouchPanels(std::vector<SkinBitmapSpec>& out) {
  SkinBitmapSpec small = Spec("Mixer_TouchPanel", 78, 440, SR_PANEL);
  small.labels = {Button(2, 0, 36, 24, "Up"),      Button(2, 26, 36, 49, "Dn"),     Button(2, 51, 36, 74, "Lt"),
                  Button(2, 76, 36, 99, "Rt"),     Button(2, 101, 36, 136, "RC"),   Button(42, 0, 76, 44, "Ctrl"),
                  Button(42, 46, 76, 90, "Shft"),  Button(42, 92, 76, 136, "Alt"),  Button(2, 388, 36, 411, "Esc"),
                  Button(2, 413, 36, 438, "Kbd")};
  static const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  static const char* const kFKeys[12] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  // Ten keys 25 apart: the last runs from 363 to 386 and stops just above "Esc" at 388.
  for (int i = 0; i < 10; ++i) small.labels.push_back(Button(2, 138 + 25 * i, 36, 161 + 25 * i, kDigits[i]));
  // The last key is stretched. By the formula F12 would end at 161 + 275 = 436; it is set to 438
  // to finish level with "Kbd" in the other column.
  for (int i = 0; i < 12; ++i)
    small.labels.push_back(Button(42, 138 + 25 * i, 76, i == 11 ? 438 : 161 + 25 * i, kFKeys[i]));
  // Lamp wells inside the Ctrl, Shft, Alt and RC keys, in that order. Each is 24 by 18, the size
  // of the Mixer_TouchPanel_Mod_Lite picture below, as are the wells of the large panel.
  for (const SkinLabel& lamp : {Well(47, 8, 70, 25), Well(47, 54, 70, 71), Well(47, 100, 70, 117), Well(8, 117, 31, 134)})
    small.labels.push_back(lamp);
  small.mayFallBack = true;
  out.push_back(small);

  SkinBitmapSpec large = Spec("Mixer_TouchPanelLrg", 202, 721, SR_PANEL);
  // This column is listed out of screen order: from the top it reads Alt, Shift, Ctrl, R-Clk,
  // Right, Left, Up, Down.
  large.labels = {Button(4, 602, 65, 659, "Up"),   Button(4, 662, 65, 719, "Down"), Button(4, 543, 65, 599, "Left"),
                  Button(4, 482, 65, 539, "Right"), Button(4, 362, 65, 479, "R-Clk"), Button(4, 242, 65, 359, "Ctrl"),
                  Button(4, 122, 65, 239, "Shift"), Button(4, 3, 65, 119, "Alt"),    Button(72, 602, 133, 659, "Esc"),
                  Button(72, 662, 133, 719, "Kbd")};
  // The first key runs from 3 to 59; later ones start one pixel higher than the 60 pitch gives, so
  // key 1 runs from 62 to 119 and key 9 from 542 to 599, leaving room for "Esc" at 602.
  for (int i = 0; i < 10; ++i) large.labels.push_back(Button(72, 3 + 60 * i - (i > 0 ? 1 : 0), 133, 59 + 60 * i, kDigits[i]));
  // The same spacing with twelve keys fills the whole height: F12 runs from 662 to 719, level with
  // "Kbd" and "Down".
  for (int i = 0; i < 12; ++i) large.labels.push_back(Button(140, 3 + 60 * i - (i > 0 ? 1 : 0), 200, 59 + 60 * i, kFKeys[i]));
  for (const SkinLabel& lamp : {Well(23, 281, 46, 298), Well(24, 161, 47, 178), Well(23, 41, 46, 58), Well(24, 401, 47, 418)})
    large.labels.push_back(lamp);
  large.mayFallBack = true;
  out.push_back(large);

  SkinBitmapSpec lite = Spec("Mixer_TouchPanel_Mod_Lite", 24, 18, SR_LAMP);
  lite.colour = RGB(255, 60, 40);
  lite.mayFallBack = true;
  out.push_back(lite);
}

void AddAudioSetup(std::vector<SkinBitmapSpec>& out) {
  SkinBitmapSpec as = Spec("Audio_AS_Btn_Bar_Y", 492, 30, SR_BAR);
  as.labels = {Button(1, 1, 33, 27, "Pg"), Button(37, 1, 97, 27, "Out/In"), Button(322, 1, 381, 27, "Clear"),
               Button(385, 1, 452, 27, "Close"), Button(456, 1, 490, 27, "Ok")};
  out.push_back(as);
  SkinBitmapSpec ms = Spec("Audio_MS_Btn_Bar_Y", 492, 30, SR_BAR);
  ms.labels = {Button(322, 1, 381, 27, "Clear"), Button(385, 1, 452, 27, "Close"), Button(456, 1, 490, 27, "Ok")};
  out.push_back(ms);
  SkinBitmapSpec ps = Spec("Audio_PS_Btn_Bar_Y", 692, 30, SR_BAR);
  ps.labels = {Button(3, 1, 84, 27, "Browse"), Button(88, 1, 212, 27, "Current Folder"),
               Button(521, 1, 581, 27, "Defaults"), Button(584, 1, 652, 27, "Close"), Button(656, 1, 690, 27, "Ok")};
  out.push_back(ps);
  // Copied from ms with all its labels; the name is the one difference, so a change to the buttons
  // of ms above applies to both bars.
  SkinBitmapSpec bms = ms;
  bms.name = "Audio_BMS_Btn_Bar_Y";
  out.push_back(bms);
  // The plate number in arg continues from OBU_BkPlate_01, which BuildCatalogue adds with 0.
  out.push_back(Spec("Audio_BMS_BkPlate_01", 180, 26, SR_PLATE, 1));
  out.push_back(Spec("Audio_BMS_BkPlate_02", 180, 26, SR_PLATE, 2));
}

void AddLateWindows(std::vector<SkinBitmapSpec>& out) {
  auto add = [&](SkinBitmapSpec s) {
    s.mayFallBack = true;
    out.push_back(std::move(s));
  };
  add(Spec("Mixer_DirX_PropPage_Client_Y", 16, 42, SR_TILE));
  SkinBitmapSpec face = Spec("Mixer_DirX_PropPage_Btn_Bar_Y", 440, 42, SR_BAR);
  face.labels = {Button(7, 7, 24, 35, "B"),   Button(366, 8, 417, 34, "Preset"), Button(411, 4, 434, 16, "X"),
                 Well(31, 12, 236, 30),       Well(241, 11, 285, 30),      Well(297, 11, 357, 30)};
  add(face);
  // 18 by 29 is exactly the area of the "B" button at 7, 7 to 24, 35 in the bar above; keep the
  // two sizes in step.
  SkinBitmapSpec bypass = Spec("Mixer_DirX_PropPage_Bypass", 18, 29, SR_LAMP);
  bypass.colour = RGB(255, 170, 0);
  add(bypass);

  SkinBitmapSpec smpte = Spec("Audio_UserInput_Smpte", 300, 168, SR_PANEL);
  // The well from 12, 12 to 40, 34 measures 29 by 23, matching the Audio_UserInput_Smpte_Sw_DefKey
  // picture below.
  smpte.labels = {Button(235, 140, 297, 164, "Ok"), Button(12, 139, 74, 163, "Zero"), Well(12, 12, 40, 34),
                  Text(44, 12, 140, 34, "Auto Advance")};
  // Left edges of the five fields and of the wells above them. The offset between the two varies
  // from 12 to 14, which is why lockX is a table of its own and not computed from fieldX.
  const int32_t fieldX[5] = {16, 75, 134, 193, 252}, lockX[5] = {30, 88, 146, 206, 264};
  static const char* const kFields[5] = {"Hrs", "Mins", "Secs", "Frms", "SFrms"};
  for (int i = 0; i < 5; ++i) {
    smpte.labels.push_back(Well(fieldX[i], 64, fieldX[i] + 39, 85));
    // 26 by 26 with both edges counted, the size of the Smpte_Lock pictures added below.
    smpte.labels.push_back(Well(lockX[i], 35, lockX[i] + 25, 60));
    // The caption reaches 4 beyond the field on either side: a field from 16 to 55 gets a caption
    // from 12 to 59.
    smpte.labels.push_back(Text(fieldX[i] - 4, 88, fieldX[i] + 43, 100, kFields[i]));
  }
  add(smpte);
  SkinBitmapSpec defKey = Spec("Audio_UserInput_Smpte_Sw_DefKey", 29, 23, SR_LAMP);
  defKey.colour = RGB(60, 220, 80);
  add(defKey);
  // One picture per field, in the order of kFields, all of the same size and colour.
  for (const char* name : {"Audio_UserInput_Smpte_Lock_Hrs", "Audio_UserInput_Smpte_Lock_Mins",
                           "Audio_UserInput_Smpte_Lock_Secs", "Audio_UserInput_Smpte_Lock_Frames",
                           "Audio_UserInput_Smpte_Lock_SFrames"}) {
    SkinBitmapSpec lock = Spec(name, 26, 26, SR_LAMP);
    lock.colour = RGB(255, 80, 40);
    add(lock);
  }
  SkinBitmapSpec track = Spec("Audio_UserInput_CtrlTrack", 120, 24, SR_BAR);
  track.labels = {Button(0, 0, 119, 23, "Ctrl Track")};
  add(track);
  SkinBitmapSpec show = Spec("Audio_UserInput_ShowCtrl", 120, 24, SR_BAR);
  show.labels = {Button(0, 0, 119, 23, "Show Ctrl")};
  add(show);
  add(Spec("Mixer_Popup_Fader", 30, 440, SR_POPUP_FADER));
  add(Spec("Mixer_Popup_Fader_Knob", 20, 9, SR_POPUP_KNOB));
  // The size is written out here, whereas AddModules reads it from the layout, so resizing the
  // layout that SF_IOIH selects does not change this entry. The last argument is kind 0.
  SkinBitmapSpec ioih = Spec("Mixer_IOIH_Module", 96, 226, SR_MODULE, SF_IOIH, 0);
  ioih.dib = true;
  add(ioih);
}

// The order of the calls and pushes below is the load order of the catalogue. Moving one moves its
// entries for whoever walks the list or relies on a position in it.
std::vector<SkinBitmapSpec> BuildCatalogue() {
  std::vector<SkinBitmapSpec> out;
  AddModules(out);
  AddTouchSections(out);
  AddElements(out);
  AddMeters(out);
  struct Tile { const char* name; int32_t w, h; bool fallBack; };
  const Tile tiles[] = {{"Mixer_F_Client_Y", 38, 22, false},
                        {"Mixer_Z_Client_Y", 96, 40, false},
                        {"Mixer_Z_Client_X", 96, 40, true},
                        {"Mixer_Z_Btn_Bar_X", 200, 40, true}};
  for (const Tile& t : tiles) {
    SkinBitmapSpec s = Spec(t.name, t.w, t.h, SR_TILE);
    s.mayFallBack = t.fallBack;
    out.push_back(s);
  }
  AddLeds(out);
  // The pattern number in arg matches the digit in these three names; pattern 0 belongs to
  // Main_Bkgrnd below, which is also larger.
  out.push_back(Spec("OBU_Bkgrnd_01", 64, 64, SR_PATTERN, 1));
  out.push_back(Spec("OBU_Bkgrnd_02", 64, 64, SR_PATTERN, 2));
  out.push_back(Spec("OBU_Bkgrnd_03", 64, 64, SR_PATTERN, 3));
  out.push_back(Spec("OBU_BkPlate_01", 180, 26, SR_PLATE, 0));
  SkinBitmapSpec main = Spec("Main_Bkgrnd", 128, 128, SR_PATTERN, 0);
  main.mayFallBack = true;
  out.push_back(main);
  SkinBitmapSpec button = Spec("OBU_Btn_01", 80, 24, SR_BUTTON);
  button.mayFallBack = true;
  out.push_back(button);
  AddTitleBars(out);
  AddMainWindow(out);
  AddToolWindows(out);
  AddTouchPanels(out);
  AddAudioSetup(out);
  AddLateWindows(out);
  return out;
}

std::vector<SkinBitmapSpec> BuildProgramResources() {
  std::vector<SkinBitmapSpec> out;
  // shape is handed on as arg and selects the drawing; the hot spot is counted in pixels within
  // the 32 by 32 picture.
  struct Cursor { const char* name; int32_t shape, hotX, hotY; };
  // Hot spots follow the shape: 15, 15 is about the middle of the picture, 1, 1 is near its top
  // left corner, and HandCursor has its own at 12, 2.
  const Cursor cursors[] = {{"HVScrollCursor", 0, 15, 15},    {"VScrollCursor", 1, 15, 15},
                            {"HScrollCursor", 2, 15, 15},     {"HandCursor", 3, 12, 2},
                            {"PlusMinusCursor", 4, 15, 15},   {"SelectCursor", 5, 1, 1},
                            {"ExtendCursor", 6, 1, 1},        {"DragDropCursor", 7, 1, 1},
                            {"SampleEditCursor", 8, 15, 15},  {"SelectedTrkCursor", 9, 1, 1},
                            {"SelectedChanCursor", 10, 1, 1}, {"SelectedChanPlusCursor", 11, 1, 1},
                            {"BlankCursor", 12, 0, 0}};
  for (const Cursor& c : cursors) {
    SkinBitmapSpec s = Spec(c.name, 32, 32, SR_CURSOR, c.shape);
    s.hotX = c.hotX;
    s.hotY = c.hotY;
    out.push_back(s);
  }
  // The icon and the About picture come after the cursors and set no hot spot.
  out.push_back(Spec("MainIcon", 32, 32, SR_ICON));
  out.push_back(Spec("About", 200, 120, SR_ABOUT));
  return out;
}

}  // namespace

// Maps a family number to its layout; AddModules takes the size of its faces from here. SF_FULL
// has no case of its own: it and any unlisted number get the full layout, so a new family without
// a case is drawn as full and raises no error.
const ModuleLayout& FamilyLayout(int32_t family) {
  switch (family) {
    case SF_ZOOM: return ZoomLayout();
    case SF_WIDE: return WideLayout();
    case SF_TOUCH: return TouchLayout();
    case SF_IOIH: return IoihLayout();
    default: return FullLayout();
  }
}

// Builds the list on the first call and returns the same one afterwards, so references and
// pointers to its entries stay valid while the program runs. C++ guarantees that the local static
// is initialised once, even when threads make the first call together.
const std::vector<SkinBitmapSpec>& SkinCatalogue() {
  static const std::vector<SkinBitmapSpec> catalogue = BuildCatalogue();
  return catalogue;
}

// Kept apart from SkinCatalogue, so walking that list does not reach the cursors, the icon or the
// About picture. It is likewise built on first use and then shared.
const std::vector<SkinBitmapSpec>& ProgramResourceCatalogue() {
  static const std::vector<SkinBitmapSpec> resources = BuildProgramResources();
  return resources;
}
