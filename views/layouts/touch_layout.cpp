// The Touch mixer view's strip modules ("Mixer_T_Module_Input", "_Rtn", "_Output" and their MON
// variants): the view's three tables exactly as the view uses them, and the artwork under them.
#include "views/layouts/layout_types.h"

namespace {

// These parameter tables are indexed directly by the strip kind k, so their entries must stay in
// the order CK_INPUT, CK_RETURN, CK_OUTPUT. One row-building function can then serve the three
// strips.
constexpr int32_t kSolo[3] = {CP_IN_SOLO, CP_RTN_SOLO, CP_OUT_SOLO};
constexpr int32_t kMute[3] = {CP_IN_MUTE, CP_RTN_MUTE, CP_OUT_MUTE};
constexpr int32_t kPan[3] = {CP_IN_PAN, CP_RTN_PAN, CP_OUT_PAN};
constexpr int32_t kLabel[3] = {CP_IN_LABEL, CP_RTN_LABEL, CP_OUT_LABEL};
constexpr int32_t kFader[3] = {CP_IN_FADER, CP_RTN_FADER, CP_OUT_FADER};
constexpr int32_t kSoloOffset[3] = {CP_IN_SOLO_OFFSET, CP_RTN_SOLO_OFFSET, CP_OUT_SOLO_OFFSET};
constexpr int32_t kMuteThru[3] = {CP_IN_MUTE_THRU, CP_RTN_MUTE_THRU, CP_OUT_MUTE_THRU};
constexpr int32_t kMeterPeaks[3] = {CP_IN_METER_PEAKS, CP_RTN_METER_PEAKS, CP_OUT_METER_PEAKS};

// Section cells: hit rectangle, and the page each kind opens (-1: no cell there).
struct Cell {
  LayoutRect hit;
  // Indexed by strip kind like the parameter tables. The name for a kind is null where its page is
  // -1, and AddClickRows tests the page before it reads the name.
  int32_t page[3];
  const char* name[3];
};
// The page numbers are the ones TouchSectionPageLayout switches on. Reading down one column gives
// a strip's cells: inputs open pages 0 to 5, returns 6, 3, 8 and 5, outputs 7, 3 and 9.
constexpr Cell kCells[6] = {
    {R(14, 8, 92, 58), {0, 6, 7}, {"INPUT/ATT", "INPUT/ATT", "INPUT/ATT"}},
    {R(109, 8, 186, 58), {1, -1, -1}, {"EQ", nullptr, nullptr}},
    {R(14, 61, 92, 111), {2, -1, -1}, {"DYNAMICS", nullptr, nullptr}},
    {R(109, 61, 186, 111), {3, 3, 3}, {"FX", "FX", "FX"}},
    {R(14, 114, 92, 164), {4, 8, -1}, {"AUX SENDS", "AUX MSTR", nullptr}},
    {R(109, 114, 186, 164), {5, 5, 9}, {"OUT ASGN", "OUT ASGN", "OUT ASGN"}},
};

void AddClickRows(std::vector<LayoutRow>& rows, int k) {
  for (const Cell& cell : kCells) {
    // Skipping the -1 entries gives an input strip six cells, a return four and an output three.
    if (cell.page[k] < 0) continue;
    // The top left cell is recognised by its corner (14, 8), and its travel reaches x 96 while its
    // hit rectangle stops at 92. Moving that cell in kCells without changing this test would
    // silently give it travel equal to its hit rectangle.
    const LayoutRect travel = (cell.hit.left == 14 && cell.hit.top == 8) ? R(14, 8, 96, 58) : cell.hit;
    // A section cell has no parameter, so that field is -1 and the page number travels in the
    // row's upper limit, where the other rows keep their highest value.
    rows.push_back(Control(LT_CLICK, k, cell.hit, travel, -1, 0, cell.page[k], -1, "OpenTouchSectionCell", {},
                           VN_NONE, LA_SECTION_BUTTON, cell.name[k]));
  }
  rows.push_back(Control(LT_CLICK, k, R(7, 175, 96, 222), R(7, 175, 96, 222), kSolo[k], 0, 1, -1, "ToggleSoloSwitch",
                         {}, VN_NONE, LA_SWITCH, "SOLO"));
  rows.push_back(Control(LT_CLICK, k, R(103, 175, 191, 222), R(103, 175, 191, 222), kMute[k], 0, 1, -1,
                         "ToggleControlSwitch", {}, VN_NONE, LA_SWITCH, "MUTE"));
  // The hit rectangle is much larger than the slot: the travel is a strip two pixels high from x
  // 28 to 171. The default 160 is the middle of 0..320.
  rows.push_back(Control(LT_CLICK, k, R(7, 278, 193, 374), R(28, 323, 171, 325), kPan[k], 0, 320, 160, "BeginHorzDrag",
                         {}, VN_NONE, LA_HORZ_SLOT, "PAN"));
  // The travel here is only a dividing line at x 99, which splits the hit area 20..176 into its
  // two step halves.
  rows.push_back(Control(LT_CLICK, k, R(20, 374, 176, 407), R(99, 0, 99, 0), kPan[k], 0, 320, 160, "StepControlValue",
                         {}, VN_NONE, LA_STEP_PAIR));
  rows.push_back(Control(LT_CLICK, k, R(113, 417, 190, 453), R(113, 417, 190, 453), kLabel[k], 0, 0, -1,
                         "PromptChannelLabel", {}, VN_NONE, LA_LABEL_AREA));
  rows.push_back(Control(LT_CLICK, k, R(8, 443, 102, 742), R(53, 465, 55, 721), kFader[k], 0, 400, 320,
                         "BeginFaderDrag", {}, VN_NONE, LA_FADER_SLOT));
  // The dividing line is y 516, not the middle: 51 pixels of the hit area lie above it and 224
  // below.
  rows.push_back(Control(LT_CLICK, k, R(105, 465, 188, 740), R(0, 516, 0, 516), kFader[k], 0, 400, 320,
                         "StepControlValue", {}, VN_NONE, LA_STEP_PAIR));
}

void AddRightClickRows(std::vector<LayoutRow>& rows, int k) {
  // Same rectangle as the SOLO click row, but in the right-click table and on the offset
  // parameter. The two rectangles have to move together.
  rows.push_back(Control(LT_RIGHT_CLICK, k, R(7, 175, 96, 222), R(7, 175, 96, 222), kSoloOffset[k], 200, 398, -1,
                         "ShowSoloOffsetMenu"));
  // Shares the MUTE switch's rectangle in the same way, and acts on the mute-thru parameter that
  // the display row at y 240 shows as a line.
  rows.push_back(Control(LT_RIGHT_CLICK, k, R(103, 175, 191, 222), R(103, 175, 191, 222), kMuteThru[k], 0, 1, -1,
                         "ToggleMuteThruLatch"));
  rows.push_back(Control(LT_RIGHT_CLICK, k, R(146, 468, 174, 738), R(146, 468, 174, 738), kMeterPeaks[k], 0, 0, 0,
                         "ShowMeterPeakMenu", {}, VN_NONE, LA_METER_WELL));
}

LayoutRow Lamp(int32_t kind, LayoutRect r, int32_t param, int32_t lo, int32_t hi, int32_t element, LayoutCond cond) {
  return Display(kind, r, r, param, lo, hi, element, cond, "DrawValueBitmap", VN_NONE, LA_LAMP);
}

void AddDisplayRows(std::vector<LayoutRow>& rows, int k) {
  // An index into the skin elements, written as a number like the other element numbers in this
  // function, so a change in the order of the elements has to be carried over here by hand.
  const int32_t aux = 12;  // "Mixer_F_Sw_Aux_On"
  if (k == CK_INPUT) {
    // Three rows without a condition cover the three lamp places whatever the mode. The four
    // conditional rows after them split modes 0..6 without overlap: 3 takes the left place, 4 the
    // right, and 0..2 and 5..6 the middle.
    rows.push_back(Lamp(k, R(50, 23, 54, 43), CP_IN_SOURCE, -1, 1, aux, {}));
    rows.push_back(Lamp(k, R(25, 23, 29, 43), CP_IN_SOURCE, -1, 1, aux, {}));
    rows.push_back(Lamp(k, R(74, 23, 78, 43), CP_IN_SOURCE, -1, 1, aux, {}));
    rows.push_back(Lamp(k, R(50, 23, 54, 43), CP_IN_SOURCE, 0, 1, aux, ParamCond(CP_IN_MODE, 0, 2)));
    rows.push_back(Lamp(k, R(50, 23, 54, 43), CP_IN_SOURCE, 0, 1, aux, ParamCond(CP_IN_MODE, 5, 6)));
    rows.push_back(Lamp(k, R(25, 23, 29, 43), CP_IN_SOURCE, 0, 1, aux, ParamCond(CP_IN_MODE, 3, 3)));
    rows.push_back(Lamp(k, R(74, 23, 78, 43), CP_IN_SOURCE, 0, 1, aux, ParamCond(CP_IN_MODE, 4, 4)));
    rows.push_back(Lamp(k, R(122, 22, 126, 42), CP_IN_EQ_IN, 0, 1, aux, {}));
    rows.push_back(Lamp(k, R(24, 75, 28, 95), CP_IN_GATE_ON, 0, 1, aux, {}));
    rows.push_back(Lamp(k, R(75, 75, 79, 95), CP_IN_COMP_ON, 0, 1, aux, {}));
    constexpr int32_t kAuxX[6] = {17, 24, 31, 68, 75, 82};
    // The parameters of one send are five ids apart. Send index 3, for example, reads
    // CP_IN_AUX1_ON + 15 and draws at x 68, the start of the second group of three lamps.
    for (int s = 0; s < 6; ++s)
      rows.push_back(Lamp(k, R(kAuxX[s], 127, kAuxX[s] + 3, 147), CP_IN_AUX1_ON + 5 * s, 0, 1, aux, {}));
    // Values 0 and 1 use the ordinary lamp and value 2 uses element 80. The two conditions exclude
    // each other, so the rows can share one rectangle.
    rows.push_back(Lamp(k, R(121, 75, 125, 95), CP_IN_PREFX, 0, 1, aux, ParamCond(CP_IN_PREFX, 0, 1)));
    rows.push_back(Lamp(k, R(121, 75, 125, 95), CP_IN_PREFX, 0, 2, 80, ParamCond(CP_IN_PREFX, 2, 2)));
    rows.push_back(Lamp(k, R(167, 75, 171, 95), CP_IN_POSTFX, 0, 1, aux, ParamCond(CP_IN_POSTFX, 0, 1)));
    rows.push_back(Lamp(k, R(167, 75, 171, 95), CP_IN_POSTFX, 0, 2, 80, ParamCond(CP_IN_POSTFX, 2, 2)));
  }
  rows.push_back(Display(k, R(7, 175, 102, 228), R(7, 175, 102, 228), kSolo[k], 0, 1, 63, {}, "DrawValueBitmap"));
  rows.push_back(Display(k, R(103, 175, 197, 228), R(103, 175, 197, 228), kMute[k], 0, 1, 64, {}, "DrawValueBitmap"));
  rows.push_back(Display(k, R(103, 240, 190, 242), R(103, 240, 190, 242), kMuteThru[k], 0, 1, -1, {},
                         "DrawMuteThruLine"));
  // Built ahead of the branches because both push it, but at different places in the row order.
  const LayoutRow panText =
      Display(k, R(69, 250, 120, 271), R(69, 250, 120, 271), kPan[k], 0, 320, -1, {}, "DrawValueText", VN_PAN,
              LA_VALUE_BOX);
  const LayoutRow faderText =
      Display(k, R(24, 416, 75, 437), R(24, 416, 75, 437), kFader[k], 0, 400, -1, {}, "DrawValueText", VN_FADER,
              LA_VALUE_BOX);
  // Drawing area and travel share their left and top edges. The pan travel ends 36 pixels before
  // the drawing area does, the fader travel 34.
  const LayoutRect panDraw = R(12, 288, 192, 368), panTravel = R(12, 288, 156, 368);
  const LayoutRect faderDraw = R(17, 449, 97, 740), faderTravel = R(17, 449, 97, 706);
  const LayoutRow label = Display(k, R(113, 417, 190, 453), R(113, 417, 190, 453), kLabel[k], 0, 0, -1, {},
                                  "DrawChannelLabel");
  // An output's knob image depends on LV_OUTPUT_CLASS, so both variants are in the table under
  // exclusive conditions, 0..1 and 2..3. Inputs and returns have one image per kind, chosen while
  // the rows are built.
  if (k == CK_OUTPUT) {
    rows.push_back(panText);
    rows.push_back(Display(k, panDraw, panTravel, kPan[k], 0, 320, 60, VarCond(LV_OUTPUT_CLASS, 0, 1), "DrawHorzKnob"));
    rows.push_back(Display(k, panDraw, panTravel, kPan[k], 0, 320, 61, VarCond(LV_OUTPUT_CLASS, 2, 3), "DrawHorzKnob"));
    rows.push_back(label);
    rows.push_back(faderText);
    rows.push_back(Display(k, faderDraw, faderTravel, kFader[k], 0, 400, 56, VarCond(LV_OUTPUT_CLASS, 0, 1),
                           "DrawFaderKnob"));
    rows.push_back(Display(k, faderDraw, faderTravel, kFader[k], 0, 400, 57, VarCond(LV_OUTPUT_CLASS, 2, 3),
                           "DrawFaderKnob"));
  } else {
    rows.push_back(Display(k, panDraw, panTravel, kPan[k], 0, 320, k == CK_INPUT ? 58 : 59, {}, "DrawHorzKnob"));
    rows.push_back(panText);
    rows.push_back(label);
    rows.push_back(Display(k, faderDraw, faderTravel, kFader[k], 0, 400, k == CK_INPUT ? 53 : 54, {},
                           "DrawFaderKnob"));
    rows.push_back(faderText);
  }
}

// Appends the rows table by table, and within a table by kind, so the rows of one table form a
// single run ordered input, return, output. The loops count from CK_INPUT to CK_OUTPUT and so rely
// on the kinds being consecutive.
std::vector<LayoutRow> BuildTouchRows() {
  std::vector<LayoutRow> rows;
  for (int k = CK_INPUT; k <= CK_OUTPUT; ++k) AddClickRows(rows, k);
  for (int k = CK_INPUT; k <= CK_OUTPUT; ++k) AddRightClickRows(rows, k);
  for (int k = CK_INPUT; k <= CK_OUTPUT; ++k) AddDisplayRows(rows, k);
  for (int k = CK_INPUT; k <= CK_OUTPUT; ++k) {
    // The same rectangle as the meter's right-click row; the two have to stay equal.
    rows.push_back(Art(k, R(146, 468, 174, 738), LA_METER_WELL));
    rows.push_back(Art(k, R(110, 246, 190, 272), LA_CAPTION, "PAN"));
  }
  return rows;
}

}  // namespace

// The rows are built once, on the first call, and the reference stays valid for the rest of the
// program. Per-kind entries are in kind order: bitmap names, MON bitmap names, widths, heights.
// Row rectangles must fit the 200 by 750 strip.
const ModuleLayout& TouchLayout() {
  static const ModuleLayout layout = {
      "Touch",
      {"Mixer_T_Module_Input", "Mixer_T_Module_Rtn", "Mixer_T_Module_Output"},
      {"Mixer_T_Module_Input_Mon", "Mixer_T_Module_Rtn_Mon", "Mixer_T_Module_Output_Mon"},
      {200, 200, 200},
      {750, 750, 750},
      BuildTouchRows(),
  };
  return layout;
}
