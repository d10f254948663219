// The strip layer's tables and walks: every name of the layouts binds to a routine, the Full
// tables keep their rows and bounds, and the control and display walks pick, skip and stop as
// the rows and their conditions say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model_fixture.h"
#include "views/layouts/layout_types.h"
#include "views/views.h"

namespace {

// The handlers and renderers below append a tag here, so a test can read which rows a walk ran and
// in what order. The fixture's SetUp empties it; a test that compares a second walk clears it
// first.
std::vector<std::string> gRan;

void HandlerA() { gRan.push_back("A"); }
void HandlerB() { gRan.push_back("B"); }
// Plays a handler that declines the click. The walk still runs it, but reads gClickNotConsumed
// afterwards: WALK_CLICK and WALK_RIGHT then return 0, while WALK_DOUBLE returns 1 regardless.
void HandBack() {
  gRan.push_back("back");
  gClickNotConsumed = 1;
}
// The tag takes its number from gCurrentDisplay, not from an argument, so the expected lists also
// prove that the walk makes a row current before calling its renderer. A row of parameter 5 gives
// "rA5".
void RenderA() { gRan.push_back("rA" + std::to_string(gCurrentDisplay.param)); }
void RenderB() { gRan.push_back("rB" + std::to_string(gCurrentDisplay.param)); }

// Builds a row for the walks. With the defaults it has no condition: condParam -1 and a null
// condVar are both passed over. The limits lo to hi and vlo to vhi are inclusive, and a row given
// both kinds of condition needs both to hold.
ControlRow Row(int kind, RECT hit, ControlHandler h, int condParam = -1, int lo = 0, int hi = 0,
               const int32_t* var = nullptr, int vlo = 0, int vhi = 0) {
  ControlRow r{};
  r.kind = kind;
  r.hitRect = hit;
  r.travelRect = hit;
  r.param = 7;
  r.condParam = condParam;
  r.condMin = lo;
  r.condMax = hi;
  r.condVar = var;
  r.condVarMin = vlo;
  r.condVarMax = vhi;
  // Value initialisation would leave 0 here, which is itself a parameter number (CP_IN_SOURCE is
  // 0), so "no linked parameter" has to be written as -1.
  r.linkedParamA = r.linkedParamB = -1;
  r.handler = h;
  return r;
}

DisplayRow Disp(int kind, int param, ElementRenderer r, int condParam = -1, int lo = 0, int hi = 0,
                const int32_t* var = nullptr, int vlo = 0, int vhi = 0) {
  DisplayRow d{};
  d.kind = kind;
  d.param = param;
  d.condParam = condParam;
  d.condMin = lo;
  d.condMax = hi;
  d.condVar = var;
  d.condVarMin = vlo;
  d.condVarMax = vhi;
  d.renderer = r;
  return d;
}

// Kind -1 ends a table. Most tests pass a bound of 50 for a handful of rows, so a walk depends on
// this marker to stop inside the vector.
ControlRow End() {
  ControlRow r{};
  r.kind = -1;
  return r;
}
DisplayRow DispEnd() {
  DisplayRow r{};
  r.kind = -1;
  return r;
}

class StripLayerTest : public ModelTest {
 protected:
  // The control walk takes the strip under test from these globals: input channel 3 of mixer 0.
  // Rows of kind CK_INPUT therefore match, and a condParam is looked up in gChannelParams[0][3].
  void SetUp() override {
    ModelTest::SetUp();
    gRan.clear();
    gEditChannel = 3;
    gEditKind = CK_INPUT;
    gEditStrip = 3;
    gEditMixer = 0;
  }
  // Hands the point over in gModuleX and gModuleY, where the walk looks for it, and returns the
  // walk's answer: 1 when a row took the click, 0 when none did or the handler gave it back.
  // `bound` limits how many rows are examined.
  int Click(const std::vector<ControlRow>& rows, int x, int y, int walk = WALK_CLICK, int bound = 50) {
    gModuleX = x;
    gModuleY = y;
    return WalkControlRows(rows.data(), bound, walk, nullptr, gEditMixer);
  }
};

TEST(StripTables, EveryLayoutNameBindsToARoutine) {
  char missing[2048];
  EXPECT_EQ(UnboundLayoutNames(missing, sizeof missing), 0) << missing;
}

TEST(StripTables, FullTablesKeepTheirRowsWithinTheirBounds) {
  struct Case {
    const char* name;
    int rows;
    int count;
  };
  auto countControls = [](const ControlRow* t) {
    // The end marker itself is not counted. Without one the loop would run past the table.
    int n = 0;
    while (t[n].kind != -1) ++n;
    return n;
  };
  auto countDisplays = [](const DisplayRow* t) {
    int n = 0;
    while (t[n].kind != -1) ++n;
    return n;
  };
  for (Case c : {Case{"click", 25, countControls(FullClickRows)}, Case{"double", 19, countControls(FullDoubleClickRows)},
                 Case{"right", 24, countControls(FullRightClickRows)}, Case{"display", 40, countDisplays(FullDisplayRows)},
                 Case{"monf right", 23, countControls(MonFRightClickRows)}})
    EXPECT_EQ(c.count, c.rows) << c.name;
  // These checks address rows by index, so a row inserted or moved in a layout shifts them along
  // with the counts above.
  EXPECT_EQ(FullClickRows[10].handler, BeginFaderDrag);
  EXPECT_EQ(FullClickRows[10].travelRect.top, 478);
  EXPECT_EQ(FullDisplayRows[38].condVar, &gOutputClass);
  EXPECT_EQ(FullDisplayRows[24].renderer, DrawFaderKnob);
  EXPECT_EQ(MonFDisplayRows[20].renderer, DrawMonFLabel);
  // The Monitor F input label prompts the mixer label; the other kinds keep the channel prompt.
  EXPECT_NE(MonFClickRows[8].handler, FullClickRows[8].handler);
  EXPECT_EQ(MonFClickRows[13].handler, FullClickRows[13].handler);
}

TEST_F(StripLayerTest, HitRectanglesIncludeAllFourEdges) {
  // The right and bottom edges belong to the rectangle here, unlike in PtInRect, which leaves them
  // out: x from 10 to 30 and y from 20 to 40 hit, one pixel further on any side misses.
  const std::vector<ControlRow> rows = {Row(CK_INPUT, RECT{10, 20, 30, 40}, HandlerA), End()};
  for (auto [x, y, hit] : {std::tuple{10, 30, 1}, {30, 30, 1}, {20, 20, 1}, {20, 40, 1}, {9, 30, 0}, {31, 30, 0},
                           {20, 19, 0}, {20, 41, 0}})
    EXPECT_EQ(Click(rows, x, y), hit) << x << "," << y;
}

TEST_F(StripLayerTest, EarlierRowWinsAndAFailedConditionFallsThrough) {
  // With 4 stored, the range 0 to 3 of the second row fails and the range 4 to 4 of the third
  // holds, so the walk reaches HandlerA.
  gChannelParams[0][3][CP_IN_MODE] = 4;
  const std::vector<ControlRow> rows = {
      Row(CK_RETURN, RECT{0, 0, 50, 50}, HandlerB),                          // other kind: skipped
      Row(CK_INPUT, RECT{0, 0, 50, 50}, HandlerB, CP_IN_MODE, 0, 3),         // condition fails
      Row(CK_INPUT, RECT{0, 0, 50, 50}, HandlerA, CP_IN_MODE, 4, 4),         // first match
      Row(CK_INPUT, RECT{0, 0, 50, 50}, HandlerB),                            // later: never
      End()};
  EXPECT_EQ(Click(rows, 5, 5), 1);
  EXPECT_EQ(gRan, std::vector<std::string>{"A"});
  // The matching row stays in gCurrentControl after the walk; handlers read their parameter and
  // limits from there.
  EXPECT_EQ(gCurrentControl.handler, HandlerA);
}

TEST_F(StripLayerTest, GlobalConditionsAndWalkBounds) {
  gCurrentMixer = 3;
  // The condition holds a pointer to gCurrentMixer, so its value counts at the time of the walk: 3
  // lies outside 0 to 0 but within 1 to 25.
  const std::vector<ControlRow> rows = {Row(CK_INPUT, RECT{0, 0, 9, 9}, HandlerB, -1, 0, 0, &gCurrentMixer, 0, 0),
                                        Row(CK_INPUT, RECT{0, 0, 9, 9}, HandlerA, -1, 0, 0, &gCurrentMixer, 1, 25),
                                        End()};
  EXPECT_EQ(Click(rows, 1, 1), 1);
  EXPECT_EQ(gRan, std::vector<std::string>{"A"});
  gRan.clear();
  // A bound of 1 lets the walk see just the first row, whose condition fails.
  EXPECT_EQ(Click(rows, 1, 1, WALK_CLICK, 1), 0) << "the matching row lies beyond the bound";
  EXPECT_TRUE(gRan.empty());
}

TEST_F(StripLayerTest, HandedBackClicksAreNotConsumedButDoubleClicksAlwaysAre) {
  const std::vector<ControlRow> rows = {Row(CK_INPUT, RECT{0, 0, 9, 9}, HandBack), End()};
  EXPECT_EQ(Click(rows, 1, 1, WALK_CLICK), 0);
  EXPECT_EQ(Click(rows, 1, 1, WALK_RIGHT), 0);
  EXPECT_EQ(Click(rows, 1, 1, WALK_DOUBLE), 1);
}

TEST_F(StripLayerTest, OnlyTheSingleAndRightClicksBuildTheGang) {
  // The clicked strip, 3, is itself part of the selection. The flags are set by hand, so
  // gSelectionCount has to be set to match them.
  gSelection[0][3] = gSelection[0][5] = 1;
  gSelectionCount = 2;
  const std::vector<ControlRow> rows = {Row(CK_INPUT, RECT{0, 0, 9, 9}, HandlerA), End()};
  gGangList[0] = -1;
  gGangCount = 0;
  // The double click goes first, while the gang is still empty; after the single click the count
  // would no longer show which walk built it.
  Click(rows, 1, 1, WALK_DOUBLE);
  EXPECT_EQ(gGangCount, 0) << "a double click builds no gang";
  Click(rows, 1, 1, WALK_CLICK);
  EXPECT_GT(gGangCount, 0);
}

TEST(StripLayer, OutputClasses) {
  // The class steps by 2 between channels 133 and 134, and mixer 5 adds 1 to the class of mixer 0:
  // 126 goes from 0 to 1, 140 from 2 to 3. Channels 0 and 125 give -1.
  for (auto [channel, mixer, cls] : {std::tuple{126, 0, 0}, {126, 5, 1}, {140, 0, 2}, {140, 5, 3}, {133, 0, 0},
                                     {134, 0, 2}, {125, 0, -1}, {0, 7, -1}})
    EXPECT_EQ(OutputClassOf(channel, mixer), cls) << channel << " in " << mixer;
}

TEST_F(StripLayerTest, DisplayWalkDrawsEveryMatchingRowInOrderUnderBothConditions) {
  gChannelParams[0][3][CP_IN_MODE] = 3;
  gCurrentMixer = 2;
  const std::vector<DisplayRow> rows = {Disp(CK_INPUT, 0, RenderA),
                                        Disp(CK_INPUT, 0, RenderB, CP_IN_MODE, 0, 2),
                                        Disp(CK_INPUT, 0, RenderB, CP_IN_MODE, 3, 3, &gCurrentMixer, 0, 0),
                                        Disp(CK_INPUT, 0, RenderB, CP_IN_MODE, 3, 3, &gCurrentMixer, 1, 25),
                                        Disp(CK_OUTPUT, 0, RenderA),
                                        Disp(CK_INPUT, 5, RenderA),
                                        DispEnd()};
  // Unlike the control walk, this one goes on after a match. With mode 3 and mixer 2 the second
  // row fails on its parameter, the third on gCurrentMixer, and the fourth passes both.
  WalkDisplayRows(rows.data(), 50, nullptr, 3, 3, 0);
  EXPECT_EQ(gRan, (std::vector<std::string>{"rA0", "rB0", "rA5"}));
}

TEST_F(StripLayerTest, OneParameterDrawingStopsAfterItsRun) {
  const std::vector<DisplayRow> rows = {Disp(CK_INPUT, 1, RenderA), Disp(CK_INPUT, 2, RenderA),
                                        Disp(CK_OUTPUT, 9, RenderA), Disp(CK_INPUT, 2, RenderB),
                                        Disp(CK_INPUT, 3, RenderA),  Disp(CK_INPUT, 2, RenderA), DispEnd()};
  // A row of another kind inside the run is skipped without ending it, but the CK_INPUT row of
  // parameter 3 does end it. Rows that show the same parameter must therefore stand together in a
  // table, or the later ones are not redrawn.
  WalkDisplayParam(rows.data(), 50, nullptr, 3, 3, 0, 2);
  EXPECT_EQ(gRan, (std::vector<std::string>{"rA2", "rB2"})) << "the later row of parameter 2 is not reached";
}

TEST_F(StripLayerTest, ChangedStripDrawingSkipsEqualValuesButNotTheAlwaysDrawnRows) {
  for (int c : {3, 4}) {
    gChannelParams[0][c][CP_IN_SOURCE] = 1;
    gChannelParams[0][c][CP_IN_MUTE] = 0;
    gChannelParams[0][c][CP_IN_SOLO] = 0;
  }
  // From here channels 3 and 4 differ in solo alone.
  gChannelParams[0][3][CP_IN_SOLO] = 1;
  const std::vector<DisplayRow> rows = {Disp(CK_INPUT, CP_IN_SOURCE, RenderA), Disp(CK_INPUT, CP_IN_MUTE, RenderA),
                                        Disp(CK_INPUT, CP_IN_SOLO, RenderA), Disp(CK_INPUT, CP_IN_LABEL, DrawVerticalLabel),
                                        DispEnd()};
  // The last argument is the channel to compare with. Source is equal in both and drawn all the
  // same, mute is equal and skipped, solo differs and is drawn. DrawVerticalLabel leaves no tag,
  // so the list does not tell whether the label row ran.
  WalkDisplayRowsChanged(rows.data(), 50, nullptr, 3, 3, 0, 4);
  EXPECT_EQ(gRan, (std::vector<std::string>{"rA0", "rA123"}));
  gRan.clear();
  for (int c : {130, 131}) {
    gChannelParams[0][c][CP_OUT_PAN] = 160;
    gChannelParams[0][c][CP_OUT_FADER] = 320;
    gChannelParams[0][c][CP_OUT_MUTE] = 0;
  }
  const std::vector<DisplayRow> outs = {Disp(CK_OUTPUT, CP_OUT_PAN, RenderA), Disp(CK_OUTPUT, CP_OUT_FADER, RenderA),
                                        Disp(CK_OUTPUT, CP_OUT_MUTE, RenderA), DispEnd()};
  // All three values are equal in 130 and 131, so the two rows that still appear are always-drawn
  // ones.
  WalkDisplayRowsChanged(outs.data(), 50, nullptr, 130, 130, 0, 131);
  EXPECT_EQ(gRan, (std::vector<std::string>{"rA48", "rA50"}));
}

TEST_F(StripLayerTest, FullViewLocatesTheFirstModuleRowAtTheScrollOffset) {
  MixerViewState saved = gFullView;
  gFullView.stripWidth = 37;
  gFullView.moduleTop = 50;
  gFullView.scrollY = 120;
  gFullView.firstStrip = 10;
  gFullView.visibleStrips = 5;
  gActiveContact = 0;  // a touch contact: the hot channel stays
  // 79 pixels at 37 a strip is 2 whole strips and 5 over: strip 10 + 2 = 12, module x 5. The
  // cursor stands exactly at moduleTop, so module y is 0 plus the scroll offset of 120.
  gDragState.cursorX = 2 * 37 + 5;
  gDragState.cursorY = 50;
  LocateFullMixerCursor();
  EXPECT_EQ(gModuleY, 120);
  EXPECT_EQ(gModuleX, 5);
  EXPECT_EQ(gEditStrip, 12);
  EXPECT_EQ(gEditChannel, gStripOrder[0][12]);
  // The expectations above do not leave the test when they fail, so these globals are put back in
  // either case.
  gActiveContact = -1;
  gFullView = saved;
}

TEST(ValueNames, ListsComeFromTheEngineTablesAndRefuseOutsideValues) {
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_FADER), 0), "-inf");
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_FADER), 1), "-79.75");
  // The names fit quarter-decibel steps: 319 steps from value 1 add 79.75 dB to -79.75 and arrive
  // at 0.00.
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_FADER), 320), "0.00");
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_EQ_FREQ), 0), "Off");
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_OUT_PAIRS), 61), "Rec Bus 1");
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_OUT_PAIRS), 68), "Rec Bus 8");
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_PAN), 160), "0/0");
  EXPECT_STREQ(ValueNameAt(ValueNames(VN_IN_MON_SOURCE), 11), "Pst Fdr M");
  EXPECT_EQ(ValueNameAt(ValueNames(VN_FADER), 401), nullptr);
  EXPECT_EQ(ValueNameAt(ValueNames(VN_FADER), -1), nullptr);
  // The recording buses fill 61 to 68, which makes 69 the first value past the end of the list.
  EXPECT_EQ(ValueNameAt(ValueNames(VN_OUT_PAIRS), 69), nullptr);
  EXPECT_EQ(ValueNames(-1), nullptr);
  // Tags are padded to four characters, and the index is the mixer number, with FOH at 0.
  EXPECT_STREQ(MixerTags[0], "FOH ");
  EXPECT_STREQ(MixerTags[24], "M24 ");
}

}  // namespace
