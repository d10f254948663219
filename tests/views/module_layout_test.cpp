// The strip-module layouts: the given tables come out row for row, the designed Zoom and Wide
// modules keep their controls inside the module, apart from each other, within their sections
// and at the meter painter's places.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "views/layouts/layout_types.h"

namespace {

// Edges are inclusive, so rectangles that share one coordinate already intersect: a right edge of
// 10 meets a left edge of 10, while 10 and 11 are neighbours.
bool Intersects(const LayoutRect& a, const LayoutRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// A range is compared only when its condition is in use (condParam not negative, condVar not
// LV_NONE), so leftover bounds in an unconditional row make no difference. Two rows without
// conditions therefore count as the same.
bool SameCondition(const LayoutRow& a, const LayoutRow& b) {
  return a.condParam == b.condParam && (a.condParam < 0 || (a.condMin == b.condMin && a.condMax == b.condMax)) &&
         a.condVar == b.condVar && (a.condVar == LV_NONE || (a.condVarMin == b.condVarMin && a.condVarMax == b.condVarMax));
}

// Art rows may carry a null action, and a std::string must not be built from a null pointer, hence
// the substitute word.
std::string Describe(const LayoutRow& r) {
  return std::string(r.action ? r.action : "art") + " kind " + std::to_string(r.kind) + " param " +
         std::to_string(r.param) + " at " + std::to_string(r.rect.left) + "," + std::to_string(r.rect.top) + "," +
         std::to_string(r.rect.right) + "," + std::to_string(r.rect.bottom);
}

// With the default kind of -1 the rows of all kinds are counted together.
int Count(const ModuleLayout& layout, int table, int kind = -1) {
  int n = 0;
  for (const LayoutRow& r : layout.rows)
    if (r.table == table && (kind < 0 || r.kind == kind)) ++n;
  return n;
}

const ModuleLayout* const kAllLayouts[] = {&FullLayout(), &ZoomLayout(), &WideLayout(), &TouchLayout(), &IoihLayout()};

TEST(ModuleLayout, EveryRowLiesInsideItsModule) {
  for (const ModuleLayout* layout : kAllLayouts) {
    for (const LayoutRow& r : layout->rows) {
      SCOPED_TRACE(std::string(layout->view) + ": " + Describe(r));
      // These are ASSERTs because kind indexes modules, width and height just below; a value
      // outside 0 to 2 would read past them.
      ASSERT_GE(r.kind, 0);
      ASSERT_LE(r.kind, 2);
      ASSERT_NE(layout->modules[r.kind], nullptr);
      EXPECT_GE(r.rect.left, 0);
      EXPECT_GE(r.rect.top, 0);
      EXPECT_LE(r.rect.left, r.rect.right);
      EXPECT_LE(r.rect.top, r.rect.bottom);
      // The right and bottom edges are the last pixels used, so they must be strictly below the
      // size: a module 95 wide allows a right edge of 94 at most.
      EXPECT_LT(r.rect.right, layout->width[r.kind]);
      EXPECT_LT(r.rect.bottom, layout->height[r.kind]);
      if (r.table != LT_ART) {
        ASSERT_NE(r.action, nullptr);
      }
      // A negative element is let through; only the others have to be valid skin element numbers.
      if (r.element >= 0) {
        EXPECT_LT(r.element, SKIN_ELEMENT_COUNT);
      }
    }
  }
}

// In the designed modules no two controls share space unless their conditions choose between
// them (FOH and MON variants, main and sub outputs, the taper editor).
TEST(ModuleLayout, DesignedControlsDoNotOverlap) {
  for (const ModuleLayout* layout : {&ZoomLayout(), &WideLayout()}) {
    // Each table is checked by itself, so a click row and a right-click row may cover the same
    // place.
    for (int table : {LT_CLICK, LT_RIGHT_CLICK}) {
      const std::vector<LayoutRow> rows = LayoutTableRows(*layout, table);
      // Each pair is compared once. The kinds must match because each kind has its own module and
      // coordinates, so equal rectangles of different kinds never meet.
      for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
          if (rows[i].kind == rows[j].kind && Intersects(rows[i].rect, rows[j].rect) && SameCondition(rows[i], rows[j]))
            ADD_FAILURE() << layout->view << ": " << Describe(rows[i]) << " overlaps " << Describe(rows[j]);
    }
  }
}

TEST(ModuleLayout, TablesStayWithinTheirWalkBounds) {
  // The limits are exclusive: with 320, a click table may hold 319 rows at most.
  struct Bound { const ModuleLayout* layout; int click, right, display; };
  const Bound bounds[] = {{&FullLayout(), 50, 50, 50},   {&ZoomLayout(), 320, 320, 270}, {&WideLayout(), 320, 320, 270},
                          {&TouchLayout(), 100, 100, 100}, {&IoihLayout(), 100, 100, 100}};
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.layout->view);
    EXPECT_LT(Count(*b.layout, LT_CLICK), b.click);
    EXPECT_LT(Count(*b.layout, LT_RIGHT_CLICK), b.right);
    EXPECT_LT(Count(*b.layout, LT_DISPLAY), b.display);
  }
  // An exact count over all kinds: adding or removing a right-click row means changing this number
  // too.
  EXPECT_EQ(Count(ZoomLayout(), LT_RIGHT_CLICK), 10);
  EXPECT_EQ(Count(WideLayout(), LT_RIGHT_CLICK), 10);
}

TEST(ModuleLayout, DesignedRowsKeepTheirExtents) {
  // Table rows only; the plates behind them may reach the module's edge.
  for (const LayoutRow& r : ZoomLayout().rows) {
    if (r.table == LT_ART) continue;
    EXPECT_LE(r.rect.right, 94) << Describe(r);
    EXPECT_LE(r.rect.bottom, 4273) << Describe(r);
  }
  // Indexed by the row's kind, so the entries must stay in the numeric order of the kinds.
  const int32_t wideRight[3] = {860, 475, 290};
  for (const LayoutRow& r : WideLayout().rows) {
    if (r.table == LT_ART) continue;
    EXPECT_LE(r.rect.right, wideRight[r.kind]) << Describe(r);
    EXPECT_LE(r.rect.bottom, 628) << Describe(r);
  }
}

// Every input control of the Zoom module lies in the section its parameter belongs to.
TEST(ModuleLayout, ZoomInputControlsLieInTheirSections) {
  // Parameter ranges include both ends. A control may start on its section's top but must end
  // above its line, which is where the next section begins: parameter 5 needs a top of at least
  // 240 and a bottom of at most 1167.
  struct Section { int32_t firstParam, lastParam, top, line; };
  const Section sections[] = {{0, 4, 0, 240},        {5, 25, 240, 1168},     {26, 42, 1168, 1898},
                              {43, 44, 1898, 2026},  {45, 74, 2026, 3090},   {75, 98, 3090, 3433},
                              {111, 126, 3433, 3945}, {127, 127, 3945, 4293}, {130, 130, 0, 240}};
  for (const LayoutRow& r : ZoomLayout().rows) {
    if (r.kind != CK_INPUT || r.param < 0 || r.table == LT_ART) continue;
    for (const Section& s : sections)
      if (r.param >= s.firstParam && r.param <= s.lastParam) {
        EXPECT_GE(r.rect.top, s.top) << Describe(r);
        EXPECT_LT(r.rect.bottom, s.line) << Describe(r);
      }
  }
  // Returns and outputs have only an upper limit on their place, and here the art rows count as
  // well.
  for (const LayoutRow& r : ZoomLayout().rows) {
    if (r.kind == CK_RETURN) {
      EXPECT_GE(r.rect.top, 2133) << Describe(r);
    }
    if (r.kind == CK_OUTPUT) {
      EXPECT_GE(r.rect.top, 2900) << Describe(r);
    }
  }
}

// The meter wells and the gain-reduction well sit where the meter painter draws.
TEST(ModuleLayout, MeterWellsMatchThePainterRectangles) {
  struct Well { const ModuleLayout* layout; int kind; LayoutRect rect; int art; };
  // All four edges must match exactly, so moving a well means changing its layout row, the painter
  // and this list together. The Zoom and Wide meter wells share one size, 12 by 268 between their
  // edges, and their gain-reduction wells another, 87 by 7.
  const Well wells[] = {
      {&FullLayout(), CK_INPUT, R(28, 475, 32, 592), LA_METER_WELL},
      {&ZoomLayout(), CK_INPUT, R(58, 4001, 70, 4269), LA_METER_WELL},
      {&ZoomLayout(), CK_RETURN, R(58, 2413, 70, 2681), LA_METER_WELL},
      {&ZoomLayout(), CK_INPUT, R(5, 1782, 92, 1789), LA_GR_WELL},
      {&WideLayout(), CK_OUTPUT, R(58, 354, 70, 622), LA_METER_WELL},
      {&WideLayout(), CK_RETURN, R(346, 354, 358, 622), LA_METER_WELL},
      {&WideLayout(), CK_INPUT, R(485, 396, 572, 403), LA_GR_WELL},
      {&TouchLayout(), CK_RETURN, R(146, 468, 174, 738), LA_METER_WELL},
  };
  for (const Well& w : wells) {
    bool found = false;
    // One matching art row is enough; the other rows of the layout are ignored.
    for (const LayoutRow& r : w.layout->rows)
      found |= r.table == LT_ART && r.kind == w.kind && r.art == w.art && r.rect.left == w.rect.left &&
               r.rect.top == w.rect.top && r.rect.right == w.rect.right && r.rect.bottom == w.rect.bottom;
    EXPECT_TRUE(found) << w.layout->view << " well at " << w.rect.left << "," << w.rect.top;
  }
}

}  // namespace
