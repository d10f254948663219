// Section geometry of the Zoom modules: the placement of a section line at a view's bottom edge
// (with and without the clamp to the module height), the section steps by kind, the letter
// keys, and the label alignment under the channel names.
#include <gtest/gtest.h>

#include "model/model.h"
#include "views/views.h"

namespace {

TEST(SectionNavigation, PlacementRuleTable) {
  struct Case {
    int32_t y, clientHeight, moduleTop, moduleHeight;
    int clamp;
    int32_t offset;
  } cases[] = {
      // A window taller than line + module top: the module stays at its top.
      {1168, 1300, 40, 4296, 1, 0},
      {1168, 1208, 40, 4296, 1, 0},  // the line exactly at the bottom edge
      {1168, 1207, 40, 4296, 1, 1},  // one pixel short
      {3433, 840, 40, 4296, 1, 3433 - 800},
      // Past the module's end the clamp keeps the module's bottom at the view's bottom ...
      {4293, 840, 40, 4296, 1, 4293 - 800},  // the module reaches 3 pixels further
      {4293, 840, 40, 4200, 1, 4200 - 800},
      // ... but not without it (ShowZoomAtSection).
      {4293, 840, 40, 4200, 0, 4293 - 800},
      {240, 840, 40, 4296, 0, 0},
      // A view taller than its module never scrolls above the top.
      {4293, 5000, 40, 4296, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlaceSectionLine(c.y, c.clientHeight, c.moduleTop, c.moduleHeight, c.clamp), c.offset)
        << c.y << " in " << c.clientHeight << " clamp " << c.clamp;
}

TEST(SectionNavigation, StepsFollowTheStopsOfEachKind) {
  struct Case {
    int kind;
    int32_t bottom, down, up;
  } cases[] = {
      {CK_INPUT, 100, 0, 0},        {CK_INPUT, 240, 1168, 0},     {CK_INPUT, 241, 1168, 240},
      {CK_INPUT, 1168, 1898, 240},  {CK_INPUT, 2500, 3090, 2026}, {CK_INPUT, 3945, 4293, 3433},
      {CK_INPUT, 4294, 4293, 4293}, {CK_RETURN, 100, 2356, 2356}, {CK_RETURN, 2700, 3096, 2356},
      {CK_RETURN, 3000, 3096, 2700}, {CK_RETURN, 3100, 3433, 3096}, {CK_OUTPUT, 1000, 3090, 3090},
      {CK_OUTPUT, 3500, 3945, 3433}, {CK_OUTPUT, 4293, 4293, 3945},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SectionStepDownLine(c.kind, c.bottom), c.down) << c.kind << " at " << c.bottom;
    EXPECT_EQ(SectionStepUpLine(c.kind, c.bottom), c.up) << c.kind << " at " << c.bottom;
  }
  int n = 0;
  const int32_t* stops = ZoomSectionStops(CK_RETURN, &n);
  EXPECT_EQ(std::vector<int32_t>(stops, stops + n), (std::vector<int32_t>{2356, 2700, 3096, 3433, 3945, 4293}));
}

TEST(SectionNavigation, LetterKeysAndLabelAlignment) {
  const std::pair<char, int32_t> keys[] = {{'I', 240},  {'E', 1168}, {'D', 1898}, {'X', 2026}, {'A', 3090},
                                           {'O', 3433}, {'L', 3945}, {'F', 4293}, {'M', 0},    {'Z', 0}};
  for (auto [key, line] : keys) EXPECT_EQ(SectionLineOfKey(static_cast<WPARAM>(key)), line) << key;
  EXPECT_TRUE(LabelIsCentred("12345678901234567"));   // 17 characters
  EXPECT_FALSE(LabelIsCentred("123456789012345678"));  // 18
}

}  // namespace
