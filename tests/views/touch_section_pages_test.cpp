// The Touch section's page tables: each of the six table pairs ends within its walk bound and
// holds every row of its layout, rows of one parameter stand together in the display tables,
// every row names a bound routine and a real element, and a touch on a page finds the row the
// page shows there, on FOH and on the MON mixers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "views/layouts/layout_types.h"
#include "views/views.h"

namespace {

// Checks the Touch section's designed layouts as plain data, with no window and no console model.
// kPairs joins a layout to its click and display tables, and the first three tests run over those
// pairs. The page test starts from page numbers instead and looks up the layout and kind behind
// each one. The last two tests send points through Hit, which returns a row of the layout or null.
// The tests share constant data alone, so none depends on another having run first.
struct Pair {
  const char* name;
  const ModuleLayout& layout;
  const ControlRow* click;
  // Counts the rows the walk may look at, the end row among them: a bound of 50 leaves room for at
  // most 49 control rows.
  int clickBound;
  const DisplayRow* display;
  int displayBound;
};

// The bounds must not exceed the real length of the arrays, because EndIndex reads up to the bound
// when an end row is missing. A pair left out of this list is not seen by the first three tests.
const Pair kPairs[] = {
    {"Input", TouchSectionInputLayout(), TouchSectionInputClickRows, 50, TouchSectionInputDisplayRows, 40},
    {"Eq", TouchSectionEqLayout(), TouchSectionEqClickRows, 60, TouchSectionEqDisplayRows, 40},
    {"Dynamics", TouchSectionDynamicsLayout(), TouchSectionDynamicsClickRows, 50, TouchSectionDynamicsDisplayRows,
     40},
    {"Fx", TouchSectionFxLayout(), TouchSectionFxClickRows, 50, TouchSectionFxDisplayRows, 40},
    {"Aux", TouchSectionAuxLayout(), TouchSectionAuxClickRows, 50, TouchSectionAuxDisplayRows, 40},
    {"OutAssign", TouchSectionOutAssignLayout(), TouchSectionOutAssignClickRows, 90,
     TouchSectionOutAssignDisplayRows, 90},
};

// A template because control and display rows are different types that both mark their end with
// kind -1. The index returned is also the number of real rows before the end row.
template <typename Row>
int EndIndex(const Row* rows, int bound) {
  for (int i = 0; i < bound; ++i)
    if (rows[i].kind == -1) return i;
  // Without an end row the bound itself comes back, which fails the callers' less-than check;
  // rows[bound] is never read.
  return bound;
}

std::string Where(const LayoutRow& r) {
  // A null action becomes "art", since building a std::string from a null pointer is undefined.
  return std::string(r.action ? r.action : "art") + " kind " + std::to_string(r.kind) + " param " +
         std::to_string(r.param) + " at " + std::to_string(r.rect.left) + "," + std::to_string(r.rect.top);
}

TEST(TouchSectionPages, TablesEndWithinTheirBoundsAndKeepEveryRow) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(p.name);
    // The end index doubles as the row count, so the same two numbers serve the bound checks, the
    // comparison with the layout and the loops below.
    const int clicks = EndIndex(p.click, p.clickBound), displays = EndIndex(p.display, p.displayBound);
    EXPECT_LT(clicks, p.clickBound) << "no end row within the bound";
    EXPECT_LT(displays, p.displayBound) << "no end row within the bound";
    // A layout longer than its table would be cut when the table is filled.
    EXPECT_EQ(clicks, static_cast<int>(LayoutTableRows(p.layout, LT_CLICK).size()));
    EXPECT_EQ(displays, static_cast<int>(LayoutTableRows(p.layout, LT_DISPLAY).size()));
    // A pair has no table for double or right clicks, so a layout row marked for one of them would
    // reach neither table compared above.
    EXPECT_TRUE(LayoutTableRows(p.layout, LT_DOUBLE_CLICK).empty());
    EXPECT_TRUE(LayoutTableRows(p.layout, LT_RIGHT_CLICK).empty());
    // Stops before the end row, which needs no handler.
    for (int i = 0; i < clicks; ++i) EXPECT_NE(p.click[i].handler, nullptr) << "click row " << i;
    for (int i = 0; i < displays; ++i) EXPECT_NE(p.display[i].renderer, nullptr) << "display row " << i;
  }
}

// The one-parameter redraw stops at the first row of another parameter after a drawn one, so
// the rows of a parameter must stand together among the rows of their kind.
TEST(TouchSectionPages, DisplayRowsOfOneParameterStandTogether) {
  for (const Pair& p : kPairs) {
    // Kinds are checked one at a time, because rows of another kind may stand between two rows of
    // the same parameter without breaking the rule.
    for (int kind = CK_INPUT; kind <= CK_OUTPUT; ++kind) {
      std::set<int32_t> finished;
      // Means that no row of this kind has been seen yet. It differs from -1, which rows without a
      // parameter use.
      int32_t current = -2;
      for (const LayoutRow& r : LayoutTableRows(p.layout, LT_DISPLAY)) {
        if (r.kind != kind || r.param == current) continue;
        // A parameter is finished once a row of another one follows. With parameters 5, 5, 7, 5
        // the 7 puts 5 into the set, and the last 5 is then found there and fails.
        if (current != -2) finished.insert(current);
        EXPECT_EQ(finished.count(r.param), 0u) << p.name << ": " << Where(r) << " apart from its parameter's rows";
        current = r.param;
      }
    }
  }
}

TEST(TouchSectionPages, ElementsAreRealAndImageRenderersHaveOne) {
  // These renderers draw from a skin element, so for them -1, allowed to other rows as "no
  // element", is an error.
  const std::set<std::string> needElement = {"DrawValueBitmap", "DrawHorzKnob", "DrawFaderKnob", "DrawXYPointer"};
  for (const Pair& p : kPairs) {
    for (const LayoutRow& r : LayoutTableRows(p.layout, LT_DISPLAY)) {
      SCOPED_TRACE(std::string(p.name) + ": " + Where(r));
      EXPECT_GE(r.element, -1);
      EXPECT_LT(r.element, SKIN_ELEMENT_COUNT);
      if (needElement.count(r.action)) {
        EXPECT_GE(r.element, 0);
      }
    }
  }
}

// Every row lies inside the bitmap of each page that shows its kind, and each page names a
// FOH and a MON bitmap; pages outside 0-9 have no layout.
TEST(TouchSectionPages, RowsLieInsideTheirPageBitmaps) {
  for (int page = 0; page < TOUCH_SECTION_PAGES; ++page) {
    const TouchPageLayout p = TouchSectionPageLayout(page);
    // Has to be fatal, as the lines below read through the pointer; the first page without a
    // layout ends the test.
    ASSERT_NE(p.layout, nullptr);
    SCOPED_TRACE("page " + std::to_string(page));
    ASSERT_NE(p.layout->modules[p.kind], nullptr);
    ASSERT_NE(p.layout->monModules[p.kind], nullptr);
    int rows = 0;
    for (const LayoutRow& r : p.layout->rows) {
      // A layout holds rows of several kinds, and a page shows one of them. Rows of all tables
      // count here, both those touched and those drawn.
      if (r.kind != p.kind) continue;
      ++rows;
      EXPECT_GE(r.rect.left, 0) << Where(r);
      EXPECT_GE(r.rect.top, 0) << Where(r);
      // Equal edges are allowed: the right and bottom edges belong to the rectangle, so such a row
      // is still one pixel wide or high.
      EXPECT_LE(r.rect.left, r.rect.right) << Where(r);
      EXPECT_LE(r.rect.top, r.rect.bottom) << Where(r);
      // Strictly less, again because the edge is inclusive: in a bitmap 100 pixels wide the last
      // valid right edge is 99.
      EXPECT_LT(r.rect.right, p.layout->width[p.kind]) << Where(r);
      EXPECT_LT(r.rect.bottom, p.layout->height[p.kind]) << Where(r);
    }
    // Without this a page whose kind has no rows would pass, since the loop would have checked
    // nothing.
    EXPECT_GT(rows, 0);
  }
  EXPECT_EQ(TouchSectionPageLayout(-1).layout, nullptr);
  EXPECT_EQ(TouchSectionPageLayout(10).layout, nullptr);
}

// The first control row of the kind whose rectangle holds the point and whose condition holds,
// as the section's click walk picks it.
const LayoutRow* Hit(const ModuleLayout& layout, int kind, int x, int y, int mixer, int outputClass = -1,
                     int32_t condParamValue = 1) {
  // Order decides between overlapping rows. The point 330,230 of the output assign page must give
  // the node 4 switch, which therefore has to come before the XY pad.
  for (const LayoutRow& r : layout.rows) {
    if (r.table != LT_CLICK || r.kind != kind) continue;
    // All four edges count as inside, so two rows that share an edge overlap there and the earlier
    // one wins.
    if (x < r.rect.left || x > r.rect.right || y < r.rect.top || y > r.rect.bottom) continue;
    // A parameter condition takes precedence, and condVar is then not looked at. The default value
    // of 1 lets callers ignore such conditions as long as the row's range includes 1.
    if (r.condParam >= 0) {
      if (condParamValue < r.condMin || condParamValue > r.condMax) continue;
    } else if (r.condVar == LV_CURRENT_MIXER) {
      if (mixer < r.condVarMin || mixer > r.condVarMax) continue;
    } else if (r.condVar == LV_OUTPUT_CLASS) {
      if (outputClass < r.condVarMin || outputClass > r.condVarMax) continue;
    }
    // Rows with no condition, or with a condVar other than the two handled above, are taken as
    // they are. The pointer leads into the layout passed in.
    return &r;
  }
  return nullptr;
}

TEST(TouchSectionPages, TouchesFindTheRowsThePagesShow) {
  struct Case {
    const char* what;
    const ModuleLayout& layout;
    // Mixer 0 is FOH and higher numbers are MON mixers; an output class of -1 is given where the
    // class plays no part.
    int kind, x, y, mixer, outputClass;
    const char* handler;  // null: nothing there
    // Compared exactly as the layout holds them, even where the maximum is below the minimum, as
    // in the FOH source row with 1 and -1.
    int32_t param, minValue, maxValue;
  };
  // Several cases repeat a point to test the conditions. At 400,50 the input source gives a
  // routing menu on mixer 0, a menu up to 6 on mixer 1 and one up to 11 on mixer 7.
  const Case cases[] = {
      {"FOH source", TouchSectionInputLayout(), CK_INPUT, 400, 50, 0, -1, "ShowRoutingMenu", CP_IN_SOURCE, 1, -1},
      {"MON 1 source", TouchSectionInputLayout(), CK_INPUT, 400, 50, 1, -1, "ShowParamValueMenu", CP_IN_SOURCE, 0, 6},
      {"MON 7 source", TouchSectionInputLayout(), CK_INPUT, 400, 50, 7, -1, "ShowParamValueMenu", CP_IN_SOURCE, 0, 11},
      {"MON disable", TouchSectionInputLayout(), CK_INPUT, 130, 50, 3, -1, nullptr, -1, 0, 0},
      {"MON trim", TouchSectionInputLayout(), CK_INPUT, 30, 290, 24, -1, "StepControlValue", CP_IN_TRIM, 0, 400},
      {"return MON 1 source", TouchSectionInputLayout(), CK_RETURN, 400, 50, 1, -1, "ShowParamValueMenu",
       CP_RTN_SOURCE, 0, 2},
      {"output mode", TouchSectionInputLayout(), CK_OUTPUT, 300, 50, 0, -1, "ShowParamValueMenuWide", CP_OUT_MODE, 0,
       6},
      {"band 3 gain fader", TouchSectionEqLayout(), CK_INPUT, 480, 300, 0, -1, "BeginFaderDrag", CP_IN_EQ3_GAIN, 0,
       60},
      {"band 5 width menu", TouchSectionEqLayout(), CK_INPUT, 900, 40, 0, -1, "ShowParamValueMenu", CP_IN_EQ5_WIDTH, 0,
       29},
      {"band 1 frequency steps", TouchSectionEqLayout(), CK_INPUT, 20, 100, 0, -1, "StepControlValue",
       CP_IN_EQ1_FREQ, 1, 243},
      {"key source", TouchSectionDynamicsLayout(), CK_INPUT, 500, 30, 0, -1, "ShowParamValueMenu", CP_IN_KEY_SOURCE,
       0, 120},
      {"compressor threshold", TouchSectionDynamicsLayout(), CK_INPUT, 300, 350, 0, -1, "BeginHorzDrag",
       CP_IN_COMP_THRESHOLD, 0, 320},
      {"output post patch switch", TouchSectionFxLayout(), CK_OUTPUT, 50, 180, 0, -1, "ToggleControlSwitch",
       CP_OUT_POSTFX, 1, 2},
      {"solo patches", TouchSectionFxLayout(), CK_RETURN, 300, 300, 0, -1, "OnTouchSectionFxSoloButton", -1, 0, 0},
      {"aux 6 level fader", TouchSectionAuxLayout(), CK_INPUT, 1071, 400, 0, -1, "BeginFaderDrag", CP_IN_AUX6_LEVEL,
       0, 400},
      {"aux 2 label menu", TouchSectionAuxLayout(), CK_INPUT, 280, 580, 0, -1, "ShowAuxSendLabelMenu", -1, 0, 1},
      {"aux master label", TouchSectionAuxLayout(), CK_RETURN, 150, 210, 2, -1, "PromptChannelLabel", CP_AUXM_LABEL,
       0, 30},
      {"assign 24", TouchSectionOutAssignLayout(), CK_INPUT, 200, 500, 0, -1, "ToggleControlSwitch",
       CP_IN_ASSIGN_OUT24, 0, 1},
      {"return assign 1", TouchSectionOutAssignLayout(), CK_RETURN, 50, 50, 4, -1, "ToggleControlSwitch",
       CP_RTN_ASSIGN_OUT1, 0, 1},
      {"node 4 before the pad", TouchSectionOutAssignLayout(), CK_INPUT, 330, 230, 0, -1, "ToggleControlSwitch",
       CP_IN_XY_NODE4_CANCEL, 0, 1},
      {"XY pad", TouchSectionOutAssignLayout(), CK_INPUT, 390, 230, 0, -1, "BeginSplitDrag", CP_IN_XY_POS, 0,
       20971840},
      {"MON XY pad", TouchSectionOutAssignLayout(), CK_INPUT, 390, 230, 1, -1, nullptr, -1, 0, 0},
      {"sub output destination", TouchSectionOutAssignLayout(), CK_OUTPUT, 400, 40, 1, 3, "ShowSubOutputDestMenu",
       CP_OUT_DEST, 0, 8},
      {"main output destination", TouchSectionOutAssignLayout(), CK_OUTPUT, 400, 40, 0, 0, "ShowRoutingMenu",
       CP_OUT_DEST, 0, 68},
      {"MON XY bus assign", TouchSectionOutAssignLayout(), CK_OUTPUT, 150, 100, 2, 1, nullptr, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LayoutRow* r = Hit(c.layout, c.kind, c.x, c.y, c.mixer, c.outputClass);
    if (c.handler == nullptr) {
      // Where may dereference r here because the message is built only when the check fails, and
      // then r is not null.
      EXPECT_EQ(r, nullptr) << Where(*r);
      continue;
    }
    // Ends the whole test at the first case without a row, so later cases are not tried in that
    // run.
    ASSERT_NE(r, nullptr);
    // The layout keeps the handler as text, so the characters are compared and not the pointers.
    EXPECT_STREQ(r->action, c.handler);
    EXPECT_EQ(r->param, c.param);
    EXPECT_EQ(r->minValue, c.minValue);
    EXPECT_EQ(r->maxValue, c.maxValue);
  }
}

// An empty effect patch (0) leaves its switch without a row; a patch with effects toggles.
TEST(TouchSectionPages, PatchSwitchesActOnlyWhileThePatchHoldsEffects) {
  for (int32_t value : {0, 1, 2}) {
    // The value stands for the row's condition parameter. The row's range must leave out 0 and
    // include 1 and 2 for this test to pass.
    const LayoutRow* r = Hit(TouchSectionFxLayout(), CK_INPUT, 50, 60, 0, -1, value);
    if (value == 0) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->param, CP_IN_PREFX);
    }
  }
}

}  // namespace
