// The Full view's strip modules ("Mixer_F_Module_Input", "_Rtn", "_Output"): the Full view's
// four tables exactly as the view uses them, and the artwork under them. The Monitor F view uses
// the same modules and rows of the same shape.
#include <string_view>

#include "views/layouts/layout_types.h"

namespace {

// Builds one flat list of rows for the input, return and output modules and hands it out as a
// constant layout. The click, double-click, right-click and display rows are written out as
// literals, each tagged with its table and module kind; the artwork is then appended by code. The
// last pass derives the lamp holes from the display rows already in the list, so it has to run
// after them. FullLayout calls this once, adds the names and sizes of the three modules, and
// returns the same object to every caller.
std::vector<LayoutRow> BuildFullRows() {
  // Rectangles are repeated between tables and artwork, so moving a control means changing its row
  // in each. An input section button also carries one number in all three mouse tables, 240 for
  // the first and 1168 for the second. Only the fader rows give two different rectangles. Each
  // meter peak row lies inside the wide ShowZoomAtSection row listed after it, so their order
  // matters to any lookup that stops at the first hit. Display rows that share a rectangle are
  // told apart by condition: CP_IN_PREFX uses element 8 for 0 to 1 and element 9 for 2.
  std::vector<LayoutRow> rows = {
  // FullClickRows
  Control(LT_CLICK, CK_INPUT, R(1,2,36,23), R(1,2,36,23), -1, 0, 240, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_INPUT, R(1,31,36,52), R(1,31,36,52), -1, 0, 1168, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_INPUT, R(1,60,36,81), R(1,60,36,81), -1, 0, 1898, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_INPUT, R(1,89,36,110), R(1,89,36,110), -1, 0, 2026, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_INPUT, R(1,118,36,139), R(1,118,36,139), -1, 0, 3090, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_INPUT, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_INPUT, R(5,410,33,426), R(5,410,33,426), CP_IN_SOLO, 0, 1, -1, "ToggleSoloSwitch"),
  Control(LT_CLICK, CK_INPUT, R(5,434,33,450), R(5,434,33,450), CP_IN_MUTE, 0, 1, -1, "ToggleControlSwitch"),
  Control(LT_CLICK, CK_INPUT, R(1,180,36,397), R(1,180,36,397), CP_IN_FADER, 0, 0, -1, "PromptChannelLabel"),
  Control(LT_CLICK, CK_INPUT, R(1,452,36,474), R(1,452,36,474), -1, 0, 4293, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_INPUT, R(3,475,23,593), R(12,478,14,578), CP_IN_FADER, 0, 400, 320, "BeginFaderDrag"),
  Control(LT_CLICK, CK_RETURN, R(1,118,36,139), R(1,118,36,139), -1, 0, 2700, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_RETURN, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_RETURN, R(1,180,36,397), R(1,180,36,397), CP_RTN_LABEL, 0, 0, -1, "PromptChannelLabel"),
  Control(LT_CLICK, CK_RETURN, R(5,410,33,426), R(5,410,33,426), CP_RTN_SOLO, 0, 1, -1, "ToggleSoloSwitch"),
  Control(LT_CLICK, CK_RETURN, R(5,434,33,450), R(5,434,33,450), CP_RTN_MUTE, 0, 1, -1, "ToggleControlSwitch"),
  Control(LT_CLICK, CK_RETURN, R(1,452,36,474), R(1,452,36,474), -1, 0, 4293, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_RETURN, R(3,475,23,593), R(12,478,14,578), CP_RTN_FADER, 0, 400, 320, "BeginFaderDrag"),
  Control(LT_CLICK, CK_OUTPUT, R(1,118,36,139), R(1,118,36,139), -1, 0, 3090, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_OUTPUT, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_OUTPUT, R(1,182,36,394), R(1,182,36,394), CP_OUT_LABEL, 0, 0, -1, "PromptChannelLabel"),
  Control(LT_CLICK, CK_OUTPUT, R(5,410,33,426), R(5,410,33,426), CP_OUT_SOLO, 0, 1, -1, "ToggleSoloSwitch"),
  Control(LT_CLICK, CK_OUTPUT, R(5,434,33,450), R(5,434,33,450), CP_OUT_MUTE, 0, 1, -1, "ToggleControlSwitch"),
  Control(LT_CLICK, CK_OUTPUT, R(1,452,36,474), R(1,452,36,474), -1, 0, 4293, -1, "ScrollViewsToSection"),
  Control(LT_CLICK, CK_OUTPUT, R(3,475,23,593), R(12,478,14,578), CP_OUT_FADER, 0, 400, 320, "BeginFaderDrag"),
  // FullDoubleClickRows
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,2,36,23), R(1,2,36,23), -1, 0, 240, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,31,36,52), R(1,31,36,52), -1, 0, 1168, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,60,36,81), R(1,60,36,81), -1, 0, 1898, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,89,36,110), R(1,89,36,110), -1, 0, 2026, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,118,36,139), R(1,118,36,139), -1, 0, 3090, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,180,36,397), R(1,180,36,397), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(1,452,36,462), R(1,452,36,462), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_INPUT, R(26,459,36,599), R(26,459,36,599), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_RETURN, R(1,118,36,139), R(1,118,36,139), -1, 0, 2700, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_RETURN, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_RETURN, R(1,180,36,397), R(1,180,36,397), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_RETURN, R(1,452,36,462), R(1,452,36,462), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_RETURN, R(26,459,36,599), R(26,459,36,599), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_OUTPUT, R(1,118,36,139), R(1,118,36,139), -1, 0, 3090, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_OUTPUT, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_OUTPUT, R(1,182,36,394), R(1,182,36,394), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_OUTPUT, R(1,452,36,462), R(1,452,36,462), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  Control(LT_DOUBLE_CLICK, CK_OUTPUT, R(26,459,36,599), R(26,459,36,599), -1, 0, 4293, -1, "ShowExplodedAtSection"),
  // FullRightClickRows
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,2,36,23), R(1,2,36,23), -1, 0, 240, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,31,36,52), R(1,31,36,52), -1, 0, 1168, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,60,36,81), R(1,60,36,81), -1, 0, 1898, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,89,36,110), R(1,89,36,110), -1, 0, 2026, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,118,36,139), R(1,118,36,139), -1, 0, 3090, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,180,36,397), R(1,180,36,397), -1, 0, 3945, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(5,410,33,426), R(5,410,33,426), CP_IN_SOLO_OFFSET, 200, 398, -1, "ShowSoloOffsetMenu"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(5,434,33,450), R(5,434,33,450), CP_IN_MUTE_THRU, 0, 1, -1, "ToggleMuteThruLatch"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(26,474,35,594), R(26,474,35,594), CP_IN_METER_PEAKS, 0, 0, 0, "ShowMeterPeakMenu"),
  Control(LT_RIGHT_CLICK, CK_INPUT, R(1,459,36,599), R(1,459,36,599), -1, 0, 4293, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_RETURN, R(1,12,36,122), R(1,12,36,122), -1, 0, 2356, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_RETURN, R(1,180,36,397), R(1,180,36,397), -1, 0, 3945, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_RETURN, R(5,410,33,426), R(5,410,33,426), CP_RTN_SOLO_OFFSET, 200, 398, -1, "ShowSoloOffsetMenu"),
  Control(LT_RIGHT_CLICK, CK_RETURN, R(5,434,33,450), R(5,434,33,450), CP_RTN_MUTE_THRU, 0, 1, -1, "ToggleMuteThruLatch"),
  Control(LT_RIGHT_CLICK, CK_RETURN, R(26,474,35,594), R(26,474,35,594), CP_RTN_METER_PEAKS, 0, 0, 0, "ShowMeterPeakMenu"),
  Control(LT_RIGHT_CLICK, CK_RETURN, R(1,459,36,599), R(1,459,36,599), -1, 0, 4293, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_OUTPUT, R(1,118,36,139), R(1,118,36,139), -1, 0, 3090, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_OUTPUT, R(1,147,36,168), R(1,147,36,168), -1, 0, 3433, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_OUTPUT, R(1,182,36,394), R(1,182,36,394), -1, 0, 3945, -1, "ShowZoomAtSection"),
  Control(LT_RIGHT_CLICK, CK_OUTPUT, R(5,410,33,426), R(5,410,33,426), CP_OUT_SOLO_OFFSET, 200, 398, -1, "ShowSoloOffsetMenu"),
  Control(LT_RIGHT_CLICK, CK_OUTPUT, R(5,434,33,450), R(5,434,33,450), CP_OUT_MUTE_THRU, 0, 1, -1, "ToggleMuteThruLatch"),
  Control(LT_RIGHT_CLICK, CK_OUTPUT, R(26,474,35,594), R(26,474,35,594), CP_OUT_METER_PEAKS, 0, 0, 0, "ShowMeterPeakMenu"),
  Control(LT_RIGHT_CLICK, CK_OUTPUT, R(1,459,36,599), R(1,459,36,599), -1, 0, 4293, -1, "ShowZoomAtSection"),
  // FullDisplayRows
  Display(CK_INPUT, R(17,3,20,22), R(17,3,20,22), CP_IN_SOURCE, -1, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(4,3,7,22), R(4,3,7,22), CP_IN_SOURCE, -1, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(30,3,33,22), R(30,3,33,22), CP_IN_SOURCE, -1, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(17,3,20,22), R(17,3,20,22), CP_IN_SOURCE, 0, 1, 12, ParamCond(CP_IN_MODE, 0, 2), "DrawValueBitmap"),
  Display(CK_INPUT, R(17,3,20,22), R(17,3,20,22), CP_IN_SOURCE, 0, 1, 12, ParamCond(CP_IN_MODE, 5, 6), "DrawValueBitmap"),
  Display(CK_INPUT, R(4,3,7,22), R(4,3,7,22), CP_IN_SOURCE, 0, 1, 12, ParamCond(CP_IN_MODE, 3, 3), "DrawValueBitmap"),
  Display(CK_INPUT, R(30,3,33,22), R(30,3,33,22), CP_IN_SOURCE, 0, 1, 12, ParamCond(CP_IN_MODE, 4, 4), "DrawValueBitmap"),
  Display(CK_INPUT, R(16,31,22,52), R(16,31,22,52), CP_IN_EQ_IN, 0, 1, 5, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(3,60,9,81), R(3,60,9,81), CP_IN_GATE_ON, 0, 1, 6, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(28,60,34,81), R(28,60,34,81), CP_IN_COMP_ON, 0, 1, 7, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(3,89,9,110), R(3,89,9,110), CP_IN_PREFX, 0, 1, 8, ParamCond(CP_IN_PREFX, 0, 1), "DrawValueBitmap"),
  Display(CK_INPUT, R(3,89,9,110), R(3,89,9,110), CP_IN_PREFX, 0, 2, 9, ParamCond(CP_IN_PREFX, 2, 2), "DrawValueBitmap"),
  Display(CK_INPUT, R(28,89,34,110), R(28,89,34,110), CP_IN_POSTFX, 0, 1, 10, ParamCond(CP_IN_POSTFX, 0, 1), "DrawValueBitmap"),
  Display(CK_INPUT, R(28,89,34,110), R(28,89,34,110), CP_IN_POSTFX, 0, 2, 11, ParamCond(CP_IN_POSTFX, 2, 2), "DrawValueBitmap"),
  Display(CK_INPUT, R(4,119,7,138), R(4,119,7,138), CP_IN_AUX1_ON, 0, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(9,119,12,138), R(9,119,12,138), CP_IN_AUX2_ON, 0, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(14,119,17,138), R(14,119,17,138), CP_IN_AUX3_ON, 0, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(20,119,23,138), R(20,119,23,138), CP_IN_AUX4_ON, 0, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(25,119,28,138), R(25,119,28,138), CP_IN_AUX5_ON, 0, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(30,119,33,138), R(30,119,33,138), CP_IN_AUX6_ON, 0, 1, 12, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(6,186,31,391), R(6,186,31,391), CP_IN_LABEL, 0, 0, -1, NoCond(), "DrawVerticalLabel"),
  Display(CK_INPUT, R(5,410,36,433), R(5,410,36,433), CP_IN_SOLO, 0, 1, 13, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(5,434,36,456), R(5,434,36,456), CP_IN_MUTE, 0, 1, 14, NoCond(), "DrawValueBitmap"),
  Display(CK_INPUT, R(5,457,33,459), R(5,457,33,459), CP_IN_MUTE_THRU, 0, 1, -1, NoCond(), "DrawMuteThruLine"),
  Display(CK_INPUT, R(6,470,24,591), R(6,470,24,569), CP_IN_FADER, 0, 400, 0, NoCond(), "DrawFaderKnob"),
  Display(CK_RETURN, R(6,186,31,391), R(6,186,31,391), CP_RTN_LABEL, 0, 0, -1, NoCond(), "DrawVerticalLabel"),
  Display(CK_RETURN, R(5,410,36,433), R(5,410,36,433), CP_RTN_SOLO, 0, 1, 13, NoCond(), "DrawValueBitmap"),
  Display(CK_RETURN, R(5,434,36,456), R(5,434,36,456), CP_RTN_MUTE, 0, 1, 14, NoCond(), "DrawValueBitmap"),
  Display(CK_RETURN, R(5,457,33,459), R(5,457,33,459), CP_RTN_MUTE_THRU, 0, 1, -1, NoCond(), "DrawMuteThruLine"),
  Display(CK_RETURN, R(6,470,24,591), R(6,470,24,569), CP_RTN_FADER, 0, 400, 1, NoCond(), "DrawFaderKnob"),
  Display(CK_OUTPUT, R(3,118,9,139), R(3,118,9,139), CP_OUT_PREFX, 0, 1, 8, ParamCond(CP_OUT_PREFX, 0, 1), "DrawValueBitmap"),
  Display(CK_OUTPUT, R(3,118,9,139), R(3,118,9,139), CP_OUT_PREFX, 0, 2, 9, ParamCond(CP_OUT_PREFX, 2, 2), "DrawValueBitmap"),
  Display(CK_OUTPUT, R(28,118,34,139), R(28,118,34,139), CP_OUT_POSTFX, 0, 1, 10, ParamCond(CP_OUT_POSTFX, 0, 1), "DrawValueBitmap"),
  Display(CK_OUTPUT, R(28,118,34,139), R(28,118,34,139), CP_OUT_POSTFX, 0, 2, 11, ParamCond(CP_OUT_POSTFX, 2, 2), "DrawValueBitmap"),
  Display(CK_OUTPUT, R(6,186,31,391), R(6,186,31,391), CP_OUT_LABEL, 0, 0, -1, NoCond(), "DrawVerticalLabel"),
  Display(CK_OUTPUT, R(5,410,36,433), R(5,410,36,433), CP_OUT_SOLO, 0, 1, 13, NoCond(), "DrawValueBitmap"),
  Display(CK_OUTPUT, R(5,434,36,456), R(5,434,36,456), CP_OUT_MUTE, 0, 1, 14, NoCond(), "DrawValueBitmap"),
  Display(CK_OUTPUT, R(5,457,33,459), R(5,457,33,459), CP_OUT_MUTE_THRU, 0, 1, -1, NoCond(), "DrawMuteThruLine"),
  Display(CK_OUTPUT, R(6,470,24,591), R(6,470,24,569), CP_OUT_FADER, 0, 400, 3, VarCond(LV_OUTPUT_CLASS, 0, 1), "DrawFaderKnob"),
  Display(CK_OUTPUT, R(6,470,24,591), R(6,470,24,569), CP_OUT_FADER, 0, 400, 4, VarCond(LV_OUTPUT_CLASS, 2, 3), "DrawFaderKnob"),
  };
  // Artwork: section buttons with their names, lamp holes, the label cell, solo and mute faces,
  // the fader slot and the meter well.
  static const char* const kInputSections[6] = {"INPUT", "EQ", "DYN", "FX", "AUX", "OUT"};
  // The names in kInputSections must stay in the top-to-bottom order of the input click rows,
  // because the index alone ties a name to its position. Adding a name means raising this bound as
  // well as the array size.
  for (int i = 0; i < 6; ++i) {
    // Buttons are 21 high and repeat every 29, which leaves a gap of 8. Index 1 gives 2 + 29 = 31
    // and a bottom of 52, and index 5 gives 147 and 168, the same rectangles as in the input click
    // rows.
    const int top = 2 + 29 * i;
    // The name comes from a static array of literals, so its text outlives both this function and
    // the rows.
    rows.push_back(Art(CK_INPUT, R(1, top, 36, top + 21), LA_SECTION_BUTTON, kInputSections[i]));
  }
  // Returns and outputs have just two buttons, placed where the loop above puts indexes 4 and 5
  // (tops 118 and 147), so the lower buttons line up across all three kinds. They are written out
  // singly because their names differ from the input ones.
  rows.push_back(Art(CK_RETURN, R(1, 118, 36, 139), LA_SECTION_BUTTON, "AUX M"));
  rows.push_back(Art(CK_RETURN, R(1, 147, 36, 168), LA_SECTION_BUTTON, "OUT"));
  // The output button here stands over the two pairs of CP_OUT_PREFX and CP_OUT_POSTFX lamps,
  // whose rectangles run from 118 to 139 like the button itself.
  rows.push_back(Art(CK_OUTPUT, R(1, 118, 36, 139), LA_SECTION_BUTTON, "FX"));
  rows.push_back(Art(CK_OUTPUT, R(1, 147, 36, 168), LA_SECTION_BUTTON, "DEST"));
  // Counts through the kinds as integers, so it relies on CK_RETURN lying between CK_INPUT and
  // CK_OUTPUT with no other kind in that range. Everything in the body is common to the three
  // modules; a part that differs by kind has to be added outside the loop.
  for (int kind = CK_INPUT; kind <= CK_OUTPUT; ++kind) {
    // The cell is the full click area of the input and return labels. The output label reacts on a
    // slightly smaller one, 182 to 394 instead of 180 to 397, and the text of all three is drawn
    // further in, from 186 to 391.
    rows.push_back(Art(kind, R(1, 180, 36, 397), LA_LABEL_AREA));
    // This face and the MUTE face below match the click rectangles, not the display ones, which
    // reach further right and down: 5,410,33,426 here against 5,410,36,433 for the lit solo
    // bitmap.
    rows.push_back(Art(kind, R(5, 410, 33, 426), LA_SWITCH, "SOLO"));
    rows.push_back(Art(kind, R(5, 434, 33, 450), LA_SWITCH, "MUTE"));
    // Same area as the first rectangle of the BeginFaderDrag rows, so the drawn slot and the part
    // that takes the press coincide. The knob's display rectangle starts a little higher, at 470.
    rows.push_back(Art(kind, R(3, 475, 23, 593), LA_FADER_SLOT));
    // Narrower than the right-click area of the meter peak rows, 26,474,35,594, so a click
    // slightly beside the well still opens the peak menu.
    rows.push_back(Art(kind, R(28, 475, 32, 592), LA_METER_WELL));
  }
  // Lamp holes under the lamps the display rows light.
  for (const LayoutRow& row : std::vector<LayoutRow>(rows)) {
    // The loop walks a copy because push_back may reallocate the list and leave its references
    // dangling; the copy lives until the loop ends. Elements 13 and 14 are the solo and mute
    // bitmaps, which already have faces. A minimum of -1 marks the three unconditional
    // CP_IN_SOURCE rows, whose places are covered by the conditional rows after them. The table
    // test comes first, so the action is read for display rows alone, and it is compared as text,
    // not by pointer. Rows that share a rectangle each add a hole: the CP_IN_PREFX pair puts two
    // on the same spot.
    if (row.table == LT_DISPLAY && row.element >= 0 && row.element != 13 && row.element != 14 &&
        std::string_view(row.action) == "DrawValueBitmap" && row.minValue >= 0)
      rows.push_back(Art(row.kind, row.rect, LA_LAMP));
  }
  return rows;
}

}  // namespace

// Returns a reference to a single shared object that stays valid until the program shuts down, so
// callers can keep it without copying the rows. It is const, so a view that needs changed rows has
// to work on its own copy.
const ModuleLayout& FullLayout() {
  // A function-level static is built on the first call, and the language makes that safe when
  // several threads arrive together. The three-entry lists go by module kind in the order input,
  // return, output, so their entries must be reordered together. Every rectangle in the rows has
  // to fit the 38 by 600 given here; the largest right and bottom values in use are 36 and 599.
  static const ModuleLayout layout = {
      "Full",
      {"Mixer_F_Module_Input", "Mixer_F_Module_Rtn", "Mixer_F_Module_Output"},
      {nullptr, nullptr, nullptr},
      {38, 38, 38},
      {600, 600, 600},
      BuildFullRows(),
  };
  return layout;
}
