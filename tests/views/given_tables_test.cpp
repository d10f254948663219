// The tables the views are given come out of the layout descriptions row for row: the Full
// view's four tables, the Touch mixer's three and the IOIH control view's two. Within one kind
// the order is the walk order, so the comparison is per table and per kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/layouts/layout_types.h"

namespace {

// Pins the rows LayoutTableRows yields for three layouts by comparing them with literal arrays of
// this type. ExpectSame takes a layout and its array, splits both by table and kind, and compares
// the groups index by index, so a row's position in its group counts as much as its contents. Each
// layout test then checks row totals for the tables that have rows, which also shows rows whose
// kind lies outside the compared range. A last test ties element numbers such as 0, 12 and 53 to
// skin names. The tests share only constant data, so their order does not matter.
struct Expected {
  // The group a row belongs to. By the totals the tests check, table 0 is LT_CLICK (25 rows in
  // kFull), 1 is LT_DOUBLE_CLICK (19), 2 is LT_RIGHT_CLICK (24) and 3 is LT_DISPLAY (40). The
  // kinds used here are 0 to 2. The same place on a strip can appear once per kind with another
  // param: the fader is 127 in kind 0, 67 in kind 1 and 50 in kind 2.
  int32_t table, kind;
  // Both rectangles are written out because neither follows from the other. They are equal for
  // switch rows but differ for sliders: the Full view's fader has the rect {3,475,23,593} in the
  // click table, while its travel {12,478,14,578} is only 2 wide and 100 high.
  LayoutRect rect, travel;
  // A param of -1 marks rows that name no parameter; their maxValue still differs from row to row
  // (240, 1168, 1898) and is compared like the rest. The range need not start at 0:
  // ShowSoloOffsetMenu rows run from 200 to 398 and some DrawValueBitmap rows from -1 to 1.
  int32_t param, minValue, maxValue;
  // One column can serve both because ExpectSame picks the field by table. For the Full view's
  // param 127 it is 320 in table 0, a default value, and 0 in table 3, an index into
  // SkinElementNames. A -1 is compared like any other number.
  int32_t third;  // control rows: default value; display rows: element
  // The action's name as text, so renaming an action in a layout means changing its rows here too.
  // It must not be null, since Where appends it to a std::string.
  const char* action;
  // Two independent conditions, each a subject with an inclusive-looking pair of bounds. With
  // condParam at -1, or condVar at LV_NONE, the bounds beside it are only filler and ExpectSame
  // leaves them out.
  int32_t condParam, condMin, condMax, condVar, condVarMin, condVarMax;
};

// Keep the order inside each table and kind, since rows are matched by position. Several rows may
// share one param: the four param 0 rows conditioned on param 4 split its values 0 to 6 without
// overlap, as 0-2, 5-6, 3 and 4, each range with its own place or row. FullViewFaderKnobs takes
// FullClickRows[10] and FullDisplayRows[24] by number; the rows at those positions of kind 0 here
// are the param 127 fader, so a row added ahead of them calls for a look at those indexes as well.
const Expected kFull[] = {
    {0, 0, {1,2,36,23}, {1,2,36,23}, -1, 0, 240, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 0, {1,31,36,52}, {1,31,36,52}, -1, 0, 1168, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 0, {1,60,36,81}, {1,60,36,81}, -1, 0, 1898, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 0, {1,89,36,110}, {1,89,36,110}, -1, 0, 2026, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 0, {1,118,36,139}, {1,118,36,139}, -1, 0, 3090, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 0, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 0, {5,410,33,426}, {5,410,33,426}, 123, 0, 1, -1, "ToggleSoloSwitch", -1, 0, 0, 0, 0, 0},
    {0, 0, {5,434,33,450}, {5,434,33,450}, 124, 0, 1, -1, "ToggleControlSwitch", -1, 0, 0, 0, 0, 0},
    {0, 0, {1,180,36,397}, {1,180,36,397}, 127, 0, 0, -1, "PromptChannelLabel", -1, 0, 0, 0, 0, 0},
    {0, 0, {1,452,36,474}, {1,452,36,474}, -1, 0, 4293, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 0, {3,475,23,593}, {12,478,14,578}, 127, 0, 400, 320, "BeginFaderDrag", -1, 0, 0, 0, 0, 0},
    {0, 1, {1,118,36,139}, {1,118,36,139}, -1, 0, 2700, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 1, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 1, {1,180,36,397}, {1,180,36,397}, 66, 0, 0, -1, "PromptChannelLabel", -1, 0, 0, 0, 0, 0},
    {0, 1, {5,410,33,426}, {5,410,33,426}, 63, 0, 1, -1, "ToggleSoloSwitch", -1, 0, 0, 0, 0, 0},
    {0, 1, {5,434,33,450}, {5,434,33,450}, 64, 0, 1, -1, "ToggleControlSwitch", -1, 0, 0, 0, 0, 0},
    {0, 1, {1,452,36,474}, {1,452,36,474}, -1, 0, 4293, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 1, {3,475,23,593}, {12,478,14,578}, 67, 0, 400, 320, "BeginFaderDrag", -1, 0, 0, 0, 0, 0},
    {0, 2, {1,118,36,139}, {1,118,36,139}, -1, 0, 3090, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 2, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 2, {1,182,36,394}, {1,182,36,394}, 49, 0, 0, -1, "PromptChannelLabel", -1, 0, 0, 0, 0, 0},
    {0, 2, {5,410,33,426}, {5,410,33,426}, 46, 0, 1, -1, "ToggleSoloSwitch", -1, 0, 0, 0, 0, 0},
    {0, 2, {5,434,33,450}, {5,434,33,450}, 47, 0, 1, -1, "ToggleControlSwitch", -1, 0, 0, 0, 0, 0},
    {0, 2, {1,452,36,474}, {1,452,36,474}, -1, 0, 4293, -1, "ScrollViewsToSection", -1, 0, 0, 0, 0, 0},
    {0, 2, {3,475,23,593}, {12,478,14,578}, 50, 0, 400, 320, "BeginFaderDrag", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,2,36,23}, {1,2,36,23}, -1, 0, 240, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,31,36,52}, {1,31,36,52}, -1, 0, 1168, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,60,36,81}, {1,60,36,81}, -1, 0, 1898, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,89,36,110}, {1,89,36,110}, -1, 0, 2026, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,118,36,139}, {1,118,36,139}, -1, 0, 3090, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,180,36,397}, {1,180,36,397}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {1,452,36,462}, {1,452,36,462}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 0, {26,459,36,599}, {26,459,36,599}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 1, {1,118,36,139}, {1,118,36,139}, -1, 0, 2700, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 1, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 1, {1,180,36,397}, {1,180,36,397}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 1, {1,452,36,462}, {1,452,36,462}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 1, {26,459,36,599}, {26,459,36,599}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 2, {1,118,36,139}, {1,118,36,139}, -1, 0, 3090, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 2, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 2, {1,182,36,394}, {1,182,36,394}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 2, {1,452,36,462}, {1,452,36,462}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {1, 2, {26,459,36,599}, {26,459,36,599}, -1, 0, 4293, -1, "ShowExplodedAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,2,36,23}, {1,2,36,23}, -1, 0, 240, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,31,36,52}, {1,31,36,52}, -1, 0, 1168, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,60,36,81}, {1,60,36,81}, -1, 0, 1898, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,89,36,110}, {1,89,36,110}, -1, 0, 2026, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,118,36,139}, {1,118,36,139}, -1, 0, 3090, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,180,36,397}, {1,180,36,397}, -1, 0, 3945, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 0, {5,410,33,426}, {5,410,33,426}, 131, 200, 398, -1, "ShowSoloOffsetMenu", -1, 0, 0, 0, 0, 0},
    {2, 0, {5,434,33,450}, {5,434,33,450}, 132, 0, 1, -1, "ToggleMuteThruLatch", -1, 0, 0, 0, 0, 0},
    {2, 0, {26,474,35,594}, {26,474,35,594}, 128, 0, 0, 0, "ShowMeterPeakMenu", -1, 0, 0, 0, 0, 0},
    {2, 0, {1,459,36,599}, {1,459,36,599}, -1, 0, 4293, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 1, {1,12,36,122}, {1,12,36,122}, -1, 0, 2356, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 1, {1,180,36,397}, {1,180,36,397}, -1, 0, 3945, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 1, {5,410,33,426}, {5,410,33,426}, 70, 200, 398, -1, "ShowSoloOffsetMenu", -1, 0, 0, 0, 0, 0},
    {2, 1, {5,434,33,450}, {5,434,33,450}, 71, 0, 1, -1, "ToggleMuteThruLatch", -1, 0, 0, 0, 0, 0},
    {2, 1, {26,474,35,594}, {26,474,35,594}, 68, 0, 0, 0, "ShowMeterPeakMenu", -1, 0, 0, 0, 0, 0},
    {2, 1, {1,459,36,599}, {1,459,36,599}, -1, 0, 4293, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 2, {1,118,36,139}, {1,118,36,139}, -1, 0, 3090, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 2, {1,147,36,168}, {1,147,36,168}, -1, 0, 3433, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 2, {1,182,36,394}, {1,182,36,394}, -1, 0, 3945, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {2, 2, {5,410,33,426}, {5,410,33,426}, 53, 200, 398, -1, "ShowSoloOffsetMenu", -1, 0, 0, 0, 0, 0},
    {2, 2, {5,434,33,450}, {5,434,33,450}, 54, 0, 1, -1, "ToggleMuteThruLatch", -1, 0, 0, 0, 0, 0},
    {2, 2, {26,474,35,594}, {26,474,35,594}, 51, 0, 0, 0, "ShowMeterPeakMenu", -1, 0, 0, 0, 0, 0},
    {2, 2, {1,459,36,599}, {1,459,36,599}, -1, 0, 4293, -1, "ShowZoomAtSection", -1, 0, 0, 0, 0, 0},
    {3, 0, {17,3,20,22}, {17,3,20,22}, 0, -1, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {4,3,7,22}, {4,3,7,22}, 0, -1, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {30,3,33,22}, {30,3,33,22}, 0, -1, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {17,3,20,22}, {17,3,20,22}, 0, 0, 1, 12, "DrawValueBitmap", 4, 0, 2, 0, 0, 0},
    {3, 0, {17,3,20,22}, {17,3,20,22}, 0, 0, 1, 12, "DrawValueBitmap", 4, 5, 6, 0, 0, 0},
    {3, 0, {4,3,7,22}, {4,3,7,22}, 0, 0, 1, 12, "DrawValueBitmap", 4, 3, 3, 0, 0, 0},
    {3, 0, {30,3,33,22}, {30,3,33,22}, 0, 0, 1, 12, "DrawValueBitmap", 4, 4, 4, 0, 0, 0},
    {3, 0, {16,31,22,52}, {16,31,22,52}, 25, 0, 1, 5, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {3,60,9,81}, {3,60,9,81}, 35, 0, 1, 6, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {28,60,34,81}, {28,60,34,81}, 42, 0, 1, 7, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {3,89,9,110}, {3,89,9,110}, 43, 0, 1, 8, "DrawValueBitmap", 43, 0, 1, 0, 0, 0},
    {3, 0, {3,89,9,110}, {3,89,9,110}, 43, 0, 2, 9, "DrawValueBitmap", 43, 2, 2, 0, 0, 0},
    {3, 0, {28,89,34,110}, {28,89,34,110}, 44, 0, 1, 10, "DrawValueBitmap", 44, 0, 1, 0, 0, 0},
    {3, 0, {28,89,34,110}, {28,89,34,110}, 44, 0, 2, 11, "DrawValueBitmap", 44, 2, 2, 0, 0, 0},
    {3, 0, {4,119,7,138}, {4,119,7,138}, 47, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {9,119,12,138}, {9,119,12,138}, 52, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {14,119,17,138}, {14,119,17,138}, 57, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {20,119,23,138}, {20,119,23,138}, 62, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {25,119,28,138}, {25,119,28,138}, 67, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {30,119,33,138}, {30,119,33,138}, 72, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {6,186,31,391}, {6,186,31,391}, 126, 0, 0, -1, "DrawVerticalLabel", -1, 0, 0, 0, 0, 0},
    {3, 0, {5,410,36,433}, {5,410,36,433}, 123, 0, 1, 13, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {5,434,36,456}, {5,434,36,456}, 124, 0, 1, 14, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {5,457,33,459}, {5,457,33,459}, 132, 0, 1, -1, "DrawMuteThruLine", -1, 0, 0, 0, 0, 0},
    {3, 0, {6,470,24,591}, {6,470,24,569}, 127, 0, 400, 0, "DrawFaderKnob", -1, 0, 0, 0, 0, 0},
    {3, 1, {6,186,31,391}, {6,186,31,391}, 66, 0, 0, -1, "DrawVerticalLabel", -1, 0, 0, 0, 0, 0},
    {3, 1, {5,410,36,433}, {5,410,36,433}, 63, 0, 1, 13, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 1, {5,434,36,456}, {5,434,36,456}, 64, 0, 1, 14, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 1, {5,457,33,459}, {5,457,33,459}, 71, 0, 1, -1, "DrawMuteThruLine", -1, 0, 0, 0, 0, 0},
    {3, 1, {6,470,24,591}, {6,470,24,569}, 67, 0, 400, 1, "DrawFaderKnob", -1, 0, 0, 0, 0, 0},
    {3, 2, {3,118,9,139}, {3,118,9,139}, 1, 0, 1, 8, "DrawValueBitmap", 1, 0, 1, 0, 0, 0},
    {3, 2, {3,118,9,139}, {3,118,9,139}, 1, 0, 2, 9, "DrawValueBitmap", 1, 2, 2, 0, 0, 0},
    {3, 2, {28,118,34,139}, {28,118,34,139}, 2, 0, 1, 10, "DrawValueBitmap", 2, 0, 1, 0, 0, 0},
    {3, 2, {28,118,34,139}, {28,118,34,139}, 2, 0, 2, 11, "DrawValueBitmap", 2, 2, 2, 0, 0, 0},
    {3, 2, {6,186,31,391}, {6,186,31,391}, 49, 0, 0, -1, "DrawVerticalLabel", -1, 0, 0, 0, 0, 0},
    {3, 2, {5,410,36,433}, {5,410,36,433}, 46, 0, 1, 13, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 2, {5,434,36,456}, {5,434,36,456}, 47, 0, 1, 14, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 2, {5,457,33,459}, {5,457,33,459}, 54, 0, 1, -1, "DrawMuteThruLine", -1, 0, 0, 0, 0, 0},
    {3, 2, {6,470,24,591}, {6,470,24,569}, 50, 0, 400, 3, "DrawFaderKnob", -1, 0, 0, 3, 0, 1},
    {3, 2, {6,470,24,591}, {6,470,24,569}, 50, 0, 400, 4, "DrawFaderKnob", -1, 0, 0, 3, 2, 3},
};

// Position matters here too, and it is not the same for each kind: in table 3, kinds 0 and 1 have
// DrawHorzKnob before its DrawValueText, while kind 2 has the text first and then two knob rows,
// for condVar 3 at 0-1 and 2-3. Travel is compared exactly as written, including the
// StepControlValue rows, where it has no area ({99,0,99,0} and {0,516,0,516}), and the first cell
// of each kind, where it ends at 96 and the rect at 92.
const Expected kTouch[] = {
    {0, 0, {14,8,92,58}, {14,8,96,58}, -1, 0, 0, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 0, {109,8,186,58}, {109,8,186,58}, -1, 0, 1, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 0, {14,61,92,111}, {14,61,92,111}, -1, 0, 2, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 0, {109,61,186,111}, {109,61,186,111}, -1, 0, 3, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 0, {14,114,92,164}, {14,114,92,164}, -1, 0, 4, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 0, {109,114,186,164}, {109,114,186,164}, -1, 0, 5, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 0, {7,175,96,222}, {7,175,96,222}, 123, 0, 1, -1, "ToggleSoloSwitch", -1, 0, 0, 0, 0, 0},
    {0, 0, {103,175,191,222}, {103,175,191,222}, 124, 0, 1, -1, "ToggleControlSwitch", -1, 0, 0, 0, 0, 0},
    {0, 0, {7,278,193,374}, {28,323,171,325}, 125, 0, 320, 160, "BeginHorzDrag", -1, 0, 0, 0, 0, 0},
    {0, 0, {20,374,176,407}, {99,0,99,0}, 125, 0, 320, 160, "StepControlValue", -1, 0, 0, 0, 0, 0},
    {0, 0, {113,417,190,453}, {113,417,190,453}, 126, 0, 0, -1, "PromptChannelLabel", -1, 0, 0, 0, 0, 0},
    {0, 0, {8,443,102,742}, {53,465,55,721}, 127, 0, 400, 320, "BeginFaderDrag", -1, 0, 0, 0, 0, 0},
    {0, 0, {105,465,188,740}, {0,516,0,516}, 127, 0, 400, 320, "StepControlValue", -1, 0, 0, 0, 0, 0},
    {0, 1, {14,8,92,58}, {14,8,96,58}, -1, 0, 6, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 1, {109,61,186,111}, {109,61,186,111}, -1, 0, 3, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 1, {14,114,92,164}, {14,114,92,164}, -1, 0, 8, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 1, {109,114,186,164}, {109,114,186,164}, -1, 0, 5, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 1, {7,175,96,222}, {7,175,96,222}, 63, 0, 1, -1, "ToggleSoloSwitch", -1, 0, 0, 0, 0, 0},
    {0, 1, {103,175,191,222}, {103,175,191,222}, 64, 0, 1, -1, "ToggleControlSwitch", -1, 0, 0, 0, 0, 0},
    {0, 1, {7,278,193,374}, {28,323,171,325}, 65, 0, 320, 160, "BeginHorzDrag", -1, 0, 0, 0, 0, 0},
    {0, 1, {20,374,176,407}, {99,0,99,0}, 65, 0, 320, 160, "StepControlValue", -1, 0, 0, 0, 0, 0},
    {0, 1, {113,417,190,453}, {113,417,190,453}, 66, 0, 0, -1, "PromptChannelLabel", -1, 0, 0, 0, 0, 0},
    {0, 1, {8,443,102,742}, {53,465,55,721}, 67, 0, 400, 320, "BeginFaderDrag", -1, 0, 0, 0, 0, 0},
    {0, 1, {105,465,188,740}, {0,516,0,516}, 67, 0, 400, 320, "StepControlValue", -1, 0, 0, 0, 0, 0},
    {0, 2, {14,8,92,58}, {14,8,96,58}, -1, 0, 7, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 2, {109,61,186,111}, {109,61,186,111}, -1, 0, 3, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 2, {109,114,186,164}, {109,114,186,164}, -1, 0, 9, -1, "OpenTouchSectionCell", -1, 0, 0, 0, 0, 0},
    {0, 2, {7,175,96,222}, {7,175,96,222}, 46, 0, 1, -1, "ToggleSoloSwitch", -1, 0, 0, 0, 0, 0},
    {0, 2, {103,175,191,222}, {103,175,191,222}, 47, 0, 1, -1, "ToggleControlSwitch", -1, 0, 0, 0, 0, 0},
    {0, 2, {7,278,193,374}, {28,323,171,325}, 48, 0, 320, 160, "BeginHorzDrag", -1, 0, 0, 0, 0, 0},
    {0, 2, {20,374,176,407}, {99,0,99,0}, 48, 0, 320, 160, "StepControlValue", -1, 0, 0, 0, 0, 0},
    {0, 2, {113,417,190,453}, {113,417,190,453}, 49, 0, 0, -1, "PromptChannelLabel", -1, 0, 0, 0, 0, 0},
    {0, 2, {8,443,102,742}, {53,465,55,721}, 50, 0, 400, 320, "BeginFaderDrag", -1, 0, 0, 0, 0, 0},
    {0, 2, {105,465,188,740}, {0,516,0,516}, 50, 0, 400, 320, "StepControlValue", -1, 0, 0, 0, 0, 0},
    {2, 0, {7,175,96,222}, {7,175,96,222}, 131, 200, 398, -1, "ShowSoloOffsetMenu", -1, 0, 0, 0, 0, 0},
    {2, 0, {103,175,191,222}, {103,175,191,222}, 132, 0, 1, -1, "ToggleMuteThruLatch", -1, 0, 0, 0, 0, 0},
    {2, 0, {146,468,174,738}, {146,468,174,738}, 128, 0, 0, 0, "ShowMeterPeakMenu", -1, 0, 0, 0, 0, 0},
    {2, 1, {7,175,96,222}, {7,175,96,222}, 70, 200, 398, -1, "ShowSoloOffsetMenu", -1, 0, 0, 0, 0, 0},
    {2, 1, {103,175,191,222}, {103,175,191,222}, 71, 0, 1, -1, "ToggleMuteThruLatch", -1, 0, 0, 0, 0, 0},
    {2, 1, {146,468,174,738}, {146,468,174,738}, 68, 0, 0, 0, "ShowMeterPeakMenu", -1, 0, 0, 0, 0, 0},
    {2, 2, {7,175,96,222}, {7,175,96,222}, 53, 200, 398, -1, "ShowSoloOffsetMenu", -1, 0, 0, 0, 0, 0},
    {2, 2, {103,175,191,222}, {103,175,191,222}, 54, 0, 1, -1, "ToggleMuteThruLatch", -1, 0, 0, 0, 0, 0},
    {2, 2, {146,468,174,738}, {146,468,174,738}, 51, 0, 0, 0, "ShowMeterPeakMenu", -1, 0, 0, 0, 0, 0},
    {3, 0, {50,23,54,43}, {50,23,54,43}, 0, -1, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {25,23,29,43}, {25,23,29,43}, 0, -1, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {74,23,78,43}, {74,23,78,43}, 0, -1, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {50,23,54,43}, {50,23,54,43}, 0, 0, 1, 12, "DrawValueBitmap", 4, 0, 2, 0, 0, 0},
    {3, 0, {50,23,54,43}, {50,23,54,43}, 0, 0, 1, 12, "DrawValueBitmap", 4, 5, 6, 0, 0, 0},
    {3, 0, {25,23,29,43}, {25,23,29,43}, 0, 0, 1, 12, "DrawValueBitmap", 4, 3, 3, 0, 0, 0},
    {3, 0, {74,23,78,43}, {74,23,78,43}, 0, 0, 1, 12, "DrawValueBitmap", 4, 4, 4, 0, 0, 0},
    {3, 0, {122,22,126,42}, {122,22,126,42}, 25, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {24,75,28,95}, {24,75,28,95}, 35, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {75,75,79,95}, {75,75,79,95}, 42, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {17,127,20,147}, {17,127,20,147}, 47, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {24,127,27,147}, {24,127,27,147}, 52, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {31,127,34,147}, {31,127,34,147}, 57, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {68,127,71,147}, {68,127,71,147}, 62, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {75,127,78,147}, {75,127,78,147}, 67, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {82,127,85,147}, {82,127,85,147}, 72, 0, 1, 12, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {121,75,125,95}, {121,75,125,95}, 43, 0, 1, 12, "DrawValueBitmap", 43, 0, 1, 0, 0, 0},
    {3, 0, {121,75,125,95}, {121,75,125,95}, 43, 0, 2, 80, "DrawValueBitmap", 43, 2, 2, 0, 0, 0},
    {3, 0, {167,75,171,95}, {167,75,171,95}, 44, 0, 1, 12, "DrawValueBitmap", 44, 0, 1, 0, 0, 0},
    {3, 0, {167,75,171,95}, {167,75,171,95}, 44, 0, 2, 80, "DrawValueBitmap", 44, 2, 2, 0, 0, 0},
    {3, 0, {7,175,102,228}, {7,175,102,228}, 123, 0, 1, 63, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {103,175,197,228}, {103,175,197,228}, 124, 0, 1, 64, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 0, {103,240,190,242}, {103,240,190,242}, 132, 0, 1, -1, "DrawMuteThruLine", -1, 0, 0, 0, 0, 0},
    {3, 0, {12,288,192,368}, {12,288,156,368}, 125, 0, 320, 58, "DrawHorzKnob", -1, 0, 0, 0, 0, 0},
    {3, 0, {69,250,120,271}, {69,250,120,271}, 125, 0, 320, -1, "DrawValueText", -1, 0, 0, 0, 0, 0},
    {3, 0, {113,417,190,453}, {113,417,190,453}, 126, 0, 0, -1, "DrawChannelLabel", -1, 0, 0, 0, 0, 0},
    {3, 0, {17,449,97,740}, {17,449,97,706}, 127, 0, 400, 53, "DrawFaderKnob", -1, 0, 0, 0, 0, 0},
    {3, 0, {24,416,75,437}, {24,416,75,437}, 127, 0, 400, -1, "DrawValueText", -1, 0, 0, 0, 0, 0},
    {3, 1, {7,175,102,228}, {7,175,102,228}, 63, 0, 1, 63, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 1, {103,175,197,228}, {103,175,197,228}, 64, 0, 1, 64, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 1, {103,240,190,242}, {103,240,190,242}, 71, 0, 1, -1, "DrawMuteThruLine", -1, 0, 0, 0, 0, 0},
    {3, 1, {12,288,192,368}, {12,288,156,368}, 65, 0, 320, 59, "DrawHorzKnob", -1, 0, 0, 0, 0, 0},
    {3, 1, {69,250,120,271}, {69,250,120,271}, 65, 0, 320, -1, "DrawValueText", -1, 0, 0, 0, 0, 0},
    {3, 1, {113,417,190,453}, {113,417,190,453}, 66, 0, 0, -1, "DrawChannelLabel", -1, 0, 0, 0, 0, 0},
    {3, 1, {17,449,97,740}, {17,449,97,706}, 67, 0, 400, 54, "DrawFaderKnob", -1, 0, 0, 0, 0, 0},
    {3, 1, {24,416,75,437}, {24,416,75,437}, 67, 0, 400, -1, "DrawValueText", -1, 0, 0, 0, 0, 0},
    {3, 2, {7,175,102,228}, {7,175,102,228}, 46, 0, 1, 63, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 2, {103,175,197,228}, {103,175,197,228}, 47, 0, 1, 64, "DrawValueBitmap", -1, 0, 0, 0, 0, 0},
    {3, 2, {103,240,190,242}, {103,240,190,242}, 54, 0, 1, -1, "DrawMuteThruLine", -1, 0, 0, 0, 0, 0},
    {3, 2, {69,250,120,271}, {69,250,120,271}, 48, 0, 320, -1, "DrawValueText", -1, 0, 0, 0, 0, 0},
    {3, 2, {12,288,192,368}, {12,288,156,368}, 48, 0, 320, 60, "DrawHorzKnob", -1, 0, 0, 3, 0, 1},
    {3, 2, {12,288,192,368}, {12,288,156,368}, 48, 0, 320, 61, "DrawHorzKnob", -1, 0, 0, 3, 2, 3},
    {3, 2, {113,417,190,453}, {113,417,190,453}, 49, 0, 0, -1, "DrawChannelLabel", -1, 0, 0, 0, 0, 0},
    {3, 2, {24,416,75,437}, {24,416,75,437}, 50, 0, 400, -1, "DrawValueText", -1, 0, 0, 0, 0, 0},
    {3, 2, {17,449,97,740}, {17,449,97,706}, 50, 0, 400, 56, "DrawFaderKnob", -1, 0, 0, 3, 0, 1},
    {3, 2, {17,449,97,740}, {17,449,97,706}, 50, 0, 400, 57, "DrawFaderKnob", -1, 0, 0, 3, 2, 3},
};

// Every row is kind 0 and sits in table 0 or 3, so ExpectSame requires the remaining groups of
// this layout to be empty. Params 156 and 157 each have two click rows with the same range and
// default but separate rectangles: StepIoihValue from x 48 to 81 and ShowIoihValueMenu from 16 to
// 46. A change of range therefore touches both of them and the display row.
const Expected kIoih[] = {
    {0, 0, {48,33,81,56}, {48,33,81,56}, 156, 10, 65, 30, "StepIoihValue", -1, 0, 0, 0, 0, 0},
    {0, 0, {16,33,46,56}, {16,33,46,56}, 156, 10, 65, 30, "ShowIoihValueMenu", -1, 0, 0, 0, 0, 0},
    {0, 0, {48,82,81,105}, {48,82,81,105}, 157, 0, 20, 0, "StepIoihValue", -1, 0, 0, 0, 0, 0},
    {0, 0, {16,82,46,105}, {16,82,46,105}, 157, 0, 20, 0, "ShowIoihValueMenu", -1, 0, 0, 0, 0, 0},
    {0, 0, {28,118,70,135}, {28,118,70,135}, 158, 0, 1, -1, "ToggleIoihSwitch", -1, 0, 0, 0, 0, 0},
    {0, 0, {62,166,83,183}, {62,166,83,183}, 159, 0, 1, -1, "ToggleIoihSwitch", -1, 0, 0, 0, 0, 0},
    {0, 0, {62,197,83,214}, {62,197,83,214}, 160, 0, 1, -1, "ToggleIoihSwitch", -1, 0, 0, 0, 0, 0},
    {3, 0, {17,33,69,55}, {17,33,69,55}, 156, 10, 65, -1, "DrawIoihValueText", -1, 0, 0, 0, 0, 0},
    {3, 0, {17,83,69,104}, {17,83,69,104}, 157, 0, 20, -1, "DrawIoihValueText", -1, 0, 0, 0, 0, 0},
    {3, 0, {28,118,77,140}, {28,118,77,140}, 158, 0, 1, 51, "DrawIoihSwitch", -1, 0, 0, 0, 0, 0},
    {3, 0, {62,166,91,189}, {62,166,91,189}, 159, 0, 1, 52, "DrawIoihSwitch", -1, 0, 0, 0, 0, 0},
    {3, 0, {62,197,90,220}, {62,197,90,220}, 160, 0, 1, 52, "DrawIoihSwitch", -1, 0, 0, 0, 0, 0},
};

// Builds the label a failure carries. The index i counts within one table and kind, not within the
// whole array: the row at index 11 of kFull is reported as "table 0 kind 1 row 0
// (ScrollViewsToSection)", because the eleven rows before it are kind 0.
std::string Where(const Expected& e, size_t i) {
  return "table " + std::to_string(e.table) + " kind " + std::to_string(e.kind) + " row " + std::to_string(i) + " (" +
         e.action + ")";
}

// Compares a whole layout with its array. The array arrives as a bare pointer, so count must be
// its true length: a smaller one drops expected rows and fails the size check, a larger one reads
// past the end. The callers pass std::size of the same array. A fatal failure in here ends only
// this function, and the calling test goes on to its totals.
void ExpectSame(const ModuleLayout& layout, const Expected* expected, size_t count) {
  // Walks all the table numbers from click to display, not just those found in the array. A table
  // without expected rows is thereby required to be empty for these kinds, as with the
  // double-click table of TouchLayout.
  for (int table = LT_CLICK; table <= LT_DISPLAY; ++table) {
    // Kinds are compared apart because only the order within one kind is fixed. If a layout
    // yielded input, output, input, the two input rows would be compared as rows 0 and 1, whatever
    // stood between them.
    for (int kind = CK_INPUT; kind <= CK_OUTPUT; ++kind) {
      std::vector<LayoutRow> actual;
      // The filter keeps the rows in the order LayoutTableRows gives them, which is the order
      // under test; sorting here would hide a moved row.
      for (const LayoutRow& r : LayoutTableRows(layout, table))
        if (r.kind == kind) actual.push_back(r);
      // The expected side is cut down with the same two keys and also keeps its array order, so
      // index i means the same row on both sides.
      std::vector<Expected> want;
      for (size_t i = 0; i < count; ++i)
        if (expected[i].table == table && expected[i].kind == kind) want.push_back(expected[i]);
      // This has to be fatal and has to come before the loop: the loop runs to want.size() and
      // indexes actual with the same i, so a shorter actual would be read out of range. On a
      // mismatch the function returns, and the groups after this one are not compared.
      ASSERT_EQ(actual.size(), want.size()) << layout.view << " table " << table << " kind " << kind;
      for (size_t i = 0; i < want.size(); ++i) {
        const Expected& e = want[i];
        const LayoutRow& a = actual[i];
        // The checks below would only print expressions such as a.rect.left, the same for each
        // row. The trace adds the view, table, kind, row and action to any failure until this pass
        // of the loop ends.
        SCOPED_TRACE(std::string(layout.view) + " " + Where(e, i));
        // These checks are non-fatal, so one run reports all the differing fields of a row. The
        // rectangles are compared side by side for the same reason: the message names the edge
        // that moved. If many rows in a group fail at once, suspect a changed order before changed
        // numbers.
        EXPECT_EQ(a.rect.left, e.rect.left);
        EXPECT_EQ(a.rect.top, e.rect.top);
        EXPECT_EQ(a.rect.right, e.rect.right);
        EXPECT_EQ(a.rect.bottom, e.rect.bottom);
        EXPECT_EQ(a.travel.left, e.travel.left);
        EXPECT_EQ(a.travel.top, e.travel.top);
        EXPECT_EQ(a.travel.right, e.travel.right);
        EXPECT_EQ(a.travel.bottom, e.travel.bottom);
        EXPECT_EQ(a.param, e.param);
        EXPECT_EQ(a.minValue, e.minValue);
        EXPECT_EQ(a.maxValue, e.maxValue);
        // Chooses which field the shared column stands for. In kTouch, param 125 has 160 in its
        // BeginHorzDrag row, checked against defaultValue, and 58 in its DrawHorzKnob row, checked
        // against element.
        EXPECT_EQ(table == LT_DISPLAY ? a.element : a.defaultValue, e.third);
        // Compares the characters; a plain EXPECT_EQ on two C strings would compare their
        // addresses, which may differ for equal text.
        EXPECT_STREQ(a.action, e.action);
        EXPECT_EQ(a.condParam, e.condParam);
        // The bounds count only when there is a parameter to test. The guard reads the expected
        // row, and condParam itself was compared just above, so a condition missing from or added
        // to the layout still fails there. For the param 43 rows of kFull, with condParam 43, the
        // bounds 0-1 go with element 8 and 2-2 with element 9.
        if (e.condParam >= 0) {
          EXPECT_EQ(a.condMin, e.condMin);
          EXPECT_EQ(a.condMax, e.condMax);
        }
        EXPECT_EQ(a.condVar, e.condVar);
        // The same rule for the second condition. The output fader of kFull shows why the bounds
        // must be compared: its two DrawFaderKnob rows agree in rectangles, param and range, and
        // differ only in the element, 3 or 4, and in the bounds, 0-1 or 2-3.
        if (e.condVar != LV_NONE) {
          EXPECT_EQ(a.condVarMin, e.condVarMin);
          EXPECT_EQ(a.condVarMax, e.condVarMax);
        }
        // These three fields are -1 in every row of the three layouts, so Expected has no columns
        // for them. A layout row that is given a snap range or a linked parameter fails here until
        // such a column is added.
        EXPECT_EQ(a.snapRange, -1);
        EXPECT_EQ(a.linkedParamA, -1);
        EXPECT_EQ(a.linkedParamB, -1);
      }
    }
  }
}

// The totals count rows of any kind, while ExpectSame sees only CK_INPUT to CK_OUTPUT, so a row of
// another kind would show up here alone. They also guard the array itself: the click rows are 11,
// 7 and 7 for the three kinds, which makes 25, and the display rows 25, 5 and 10, which makes 40.
// Adding a row means changing the array and the number together.
TEST(GivenTables, FullViewTables) {
  ExpectSame(FullLayout(), kFull, std::size(kFull));
  EXPECT_EQ(LayoutTableRows(FullLayout(), LT_CLICK).size(), 25u);
  EXPECT_EQ(LayoutTableRows(FullLayout(), LT_DOUBLE_CLICK).size(), 19u);
  EXPECT_EQ(LayoutTableRows(FullLayout(), LT_RIGHT_CLICK).size(), 24u);
  EXPECT_EQ(LayoutTableRows(FullLayout(), LT_DISPLAY).size(), 40u);
}

// The click rows are 13, 11 and 10 by kind, the right-click rows three for each kind, and the
// display rows 28, 8 and 10. There is no double-click total because kTouch has no such rows and
// ExpectSame has already required that table to be empty for each kind.
TEST(GivenTables, TouchMixerTables) {
  ExpectSame(TouchLayout(), kTouch, std::size(kTouch));
  EXPECT_EQ(LayoutTableRows(TouchLayout(), LT_CLICK).size(), 34u);
  EXPECT_EQ(LayoutTableRows(TouchLayout(), LT_RIGHT_CLICK).size(), 9u);
  EXPECT_EQ(LayoutTableRows(TouchLayout(), LT_DISPLAY).size(), 46u);
}

// All 12 rows are kind 0: seven to click and five to draw. The click side has two more because
// each of the two values has both a step row and a menu row but only one text row.
TEST(GivenTables, IoihControlTables) {
  ExpectSame(IoihLayout(), kIoih, std::size(kIoih));
  EXPECT_EQ(LayoutTableRows(IoihLayout(), LT_CLICK).size(), 7u);
  EXPECT_EQ(LayoutTableRows(IoihLayout(), LT_DISPLAY).size(), 5u);
}

// The element list: 90 names, the F, Z and T groups at their documented places.
TEST(GivenTables, SkinElementNamesKeepTheirIndexes) {
  // The rows above refer to skin elements by bare number, so a shifted list would give them other
  // bitmaps while their own checks still passed. These anchors tie the numbers to names: 0 is the
  // knob of the Full view's param 127, and 12 the element many small indicator rows use in both
  // the Full and the Touch display tables.
  EXPECT_STREQ(SkinElementNames[0], "Mixer_F_Chan_Fader_Knob_Yellow");
  EXPECT_STREQ(SkinElementNames[12], "Mixer_F_Sw_Aux_On");
  EXPECT_STREQ(SkinElementNames[15], "Mixer_Z_Chan_Fader_Knob_Yellow");
  // Elements 51 and 52 are the ones kIoih draws its switches with: 51 for param 158, 52 for both
  // 159 and 160.
  EXPECT_STREQ(SkinElementNames[51], "Mixer_Z_Sw_Mic_Line");
  EXPECT_STREQ(SkinElementNames[52], "Mixer_Z_Sw_48v_Pad");
  // Directly after 52, so the two checks together fix where the Z names stop and the T names
  // start. The Touch display table uses 53 for the fader knob of param 127.
  EXPECT_STREQ(SkinElementNames[53], "Mixer_T_Chan_Fader_Knob_Yellow");
  // The last index of the 90 names. A name inserted or removed anywhere before it moves this one,
  // even where the nearer anchors stay in place.
  EXPECT_STREQ(SkinElementNames[89], "Mixer_T_Sw_Pad");
}

}  // namespace
