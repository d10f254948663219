// The IOIH control view's strip module ("Mixer_IOIH_Module"): its two tables exactly as the view
// uses them, and the artwork under them. Every row is of kind 0 (the view walks all rows).
#include "views/layouts/layout_types.h"

namespace {

// Builds the flat row list that IoihLayout wraps with the module's name and bitmap size. Each gain
// has two click rows, a stepper on the right and a menu on the left, plus one display row whose
// value box reaches into both. Each switch has a click row and a display row, and here the display
// row carries the face, so the click row has no art. Rows of one table are taken in this order, so
// moving a row also moves it within its table.
std::vector<LayoutRow> BuildIoihRows() {
  std::vector<LayoutRow> rows = {
      Control(LT_CLICK, CK_INPUT, R(48, 33, 81, 56), R(48, 33, 81, 56), CP_IN_IOIH_GAIN, 10, 65, 30, "StepIoihValue",
              {}, VN_NONE, LA_STEP_PAIR),
      Control(LT_CLICK, CK_INPUT, R(16, 33, 46, 56), R(16, 33, 46, 56), CP_IN_IOIH_GAIN, 10, 65, 30,
              "ShowIoihValueMenu", {}, VN_IOIH_GAINS),
      Control(LT_CLICK, CK_INPUT, R(48, 82, 81, 105), R(48, 82, 81, 105), CP_IN_IOIH_GAIN2, 0, 20, 0, "StepIoihValue",
              {}, VN_NONE, LA_STEP_PAIR),
      Control(LT_CLICK, CK_INPUT, R(16, 82, 46, 105), R(16, 82, 46, 105), CP_IN_IOIH_GAIN2, 0, 20, 0,
              "ShowIoihValueMenu", {}, VN_IOIH_GAINS),
      Control(LT_CLICK, CK_INPUT, R(28, 118, 70, 135), R(28, 118, 70, 135), CP_IN_IOIH_MIC_LINE, 0, 1, -1,
              "ToggleIoihSwitch"),
      Control(LT_CLICK, CK_INPUT, R(62, 166, 83, 183), R(62, 166, 83, 183), CP_IN_IOIH_48V, 0, 1, -1,
              "ToggleIoihSwitch"),
      Control(LT_CLICK, CK_INPUT, R(62, 197, 83, 214), R(62, 197, 83, 214), CP_IN_IOIH_PAD, 0, 1, -1,
              "ToggleIoihSwitch"),
      Display(CK_INPUT, R(17, 33, 69, 55), R(17, 33, 69, 55), CP_IN_IOIH_GAIN, 10, 65, -1, {}, "DrawIoihValueText",
              VN_IOIH_GAINS, LA_VALUE_BOX),
      Display(CK_INPUT, R(17, 83, 69, 104), R(17, 83, 69, 104), CP_IN_IOIH_GAIN2, 0, 20, -1, {}, "DrawIoihValueText",
              VN_IOIH_GAINS, LA_VALUE_BOX),
      Display(CK_INPUT, R(28, 118, 77, 140), R(28, 118, 77, 140), CP_IN_IOIH_MIC_LINE, 0, 1, 51, {}, "DrawIoihSwitch",
              VN_NONE, LA_SWITCH, "MIC/LINE"),
      Display(CK_INPUT, R(62, 166, 91, 189), R(62, 166, 91, 189), CP_IN_IOIH_48V, 0, 1, 52, {}, "DrawIoihSwitch",
              VN_NONE, LA_SWITCH, "48V"),
      Display(CK_INPUT, R(62, 197, 90, 220), R(62, 197, 90, 220), CP_IN_IOIH_PAD, 0, 1, 52, {}, "DrawIoihSwitch",
              VN_NONE, LA_SWITCH, "PAD"),
      Art(CK_INPUT, R(4, 20, 90, 30), LA_CAPTION, "GAIN"),
      Art(CK_INPUT, R(4, 69, 90, 79), LA_CAPTION, "GAIN 2"),
      Art(CK_INPUT, R(4, 166, 58, 189), LA_CAPTION, "48V"),
      Art(CK_INPUT, R(4, 197, 58, 220), LA_CAPTION, "PAD"),
  };
  return rows;
}

}  // namespace

const ModuleLayout& IoihLayout() {
  // The rows are built once, on the first call, and later calls return a reference to the same
  // object. Only slot 0 of the kind arrays is filled because the rows are all input rows; 96 by
  // 226 encloses them, their furthest edges being x 91 and y 220.
  static const ModuleLayout layout = {
      "IOIH",
      {"Mixer_IOIH_Module", nullptr, nullptr},
      {nullptr, nullptr, nullptr},
      {96, 0, 0},
      {226, 0, 0},
      BuildIoihRows(),
  };
  return layout;
}
