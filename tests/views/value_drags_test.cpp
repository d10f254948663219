// Horizontal, XY, knob and taper-point drags: the slider maps pixels linearly and clamps, the XY
// pad moves both halves and packs the gang's remainders, a knob click steps by one on either
// side of its centre while a held press turns in place or opens the popup fader, the rate drag
// steps by a third of the distance with its pauses, Shift pairs the key filters (also through
// the gang), and a taper point stays 10 pixels from its neighbours with or without a clip.
#include "views/value_controls_fixture.h"

namespace {

class ValueDragTest : public ValueControlTest {};

constexpr int CP_TAPER_EDIT_ROW = 398;  // the taper-point row's pseudo parameter

std::vector<POINT> sFaderOpenings;

TEST_F(ValueDragTest, APanOnA64PixelTravelMovesBy40PerStepOf8PixelsAndStopsAtItsEnd) {
  const ControlRow pan = Row(CK_INPUT, CP_IN_PAN, 0, 320, 160, RECT{10, 20, 74, 22}, BeginHorzDrag);
  P(0, 3, CP_IN_PAN) = 160;
  Hit(0, 3, pan, 10 + 32, 21);
  BeginHorzDrag();
  ASSERT_EQ(gDragState.mode, 1);
  EXPECT_EQ(gCurrentControl.handler, DragHorz);
  EXPECT_EQ(gDragState.scale, 200);
  gDragState.cursorX += 8;
  DragHorz();
  EXPECT_EQ(P(0, 3, CP_IN_PAN), 200);
  EXPECT_EQ(gSessionModified, 1);
  gDragState.cursorX = 120;  // past the right end: clamped to the travel
  DragHorz();
  EXPECT_EQ(P(0, 3, CP_IN_PAN), 320);
  P(0, 3, CP_IN_PAN) = 300;
  gDragState.cursorX = 0xFFF0;  // a wild position left of the window, zero-extended
  DragHorz();
  EXPECT_EQ(P(0, 3, CP_IN_PAN), 300) << "a wild move is dropped";
}

TEST_F(ValueDragTest, DragsAndKnobClicksRefuseARowWithAnEmptyRange) {
  P(0, 3, CP_IN_PAN) = 5;
  for (ControlHandler grab : {BeginHorzDrag, BeginSplitDrag}) {
    const ControlRow empty = Row(CK_INPUT, CP_IN_PAN, 5, 5, 5, RECT{10, 20, 74, 60}, grab);
    Hit(0, 3, empty, 12, 21);
    gDragState.mode = 0;
    grab();
    EXPECT_EQ(gDragState.mode, 0);
    EXPECT_EQ(gCurrentControl.handler, grab);
  }
  const ControlRow knob = Row(CK_INPUT, CP_IN_TRIM, 7, 7, 7, RECT{10, 100, 37, 127}, BeginKnobDrag);
  Hit(0, 3, knob, 20, 105);
  BeginKnobDrag();  // a click on it changes nothing
  EXPECT_EQ(P(0, 3, CP_IN_TRIM), 320);
}

TEST_F(ValueDragTest, AnXYPadReachesItsCornerAndTheGangKeepsPackedRemainders) {
  const ControlRow pad = Row(CK_INPUT, CP_IN_XY_POS, 0, 20971840, 10485920, RECT{5, 100, 85, 180}, BeginSplitDrag);
  P(0, 2, CP_IN_XY_POS) = Pack(160, 160);
  Hit(0, 2, pad, 5 + 40, 180 - 40);
  BeginSplitDrag();
  ASSERT_EQ(gDragState.mode, 2);
  gDragState.cursorX = 0;  // up-left past the corner
  gDragState.cursorY = 0;
  DragSplit();
  EXPECT_EQ(P(0, 2, CP_IN_XY_POS), Pack(0, 320));

  // Ganged: the grabbed pad moves by +40 / -40; a member at 300 / 20 reaches 320 / 0.
  P(0, 2, CP_IN_XY_POS) = Pack(160, 160);
  P(0, 7, CP_IN_XY_POS) = Pack(300, 20);
  gGangRemainder[0][7][CP_IN_XY_POS] = 0;
  Gang({2, 7});
  Hit(0, 2, pad, 5 + 40, 180 - 40);
  BeginSplitDrag();
  gDragState.cursorX += 10;  // 10 pixels at 250 / 1000 pixels a step: 40 steps
  gDragState.cursorY += 10;
  DragSplit();
  EXPECT_EQ(P(0, 2, CP_IN_XY_POS), Pack(200, 120));
  EXPECT_EQ(P(0, 7, CP_IN_XY_POS), Pack(320, 0));
  EXPECT_EQ(gGangRemainder[0][7][CP_IN_XY_POS], (20 << 16) | 0xFFEC);
  // Back by the same amount: the remainders are taken up first.
  gDragState.cursorX -= 5;
  gDragState.cursorY -= 5;
  DragSplit();
  EXPECT_EQ(P(0, 7, CP_IN_XY_POS), Pack(320, 0));
  EXPECT_EQ(gGangRemainder[0][7][CP_IN_XY_POS], 0);
}

TEST_F(ValueDragTest, AKnobClickStepsByOneOnEitherSideOfItsCentre) {
  const ControlRow trim = Row(CK_INPUT, CP_IN_TRIM, 0, 400, 320, RECT{10, 100, 37, 127}, BeginKnobDrag);
  struct Case {
    int32_t y, expected;
  } cases[] = {{101, 321}, {112, 321}, {113, 319}, {126, 319}};  // centre line 113 counts as below
  for (const Case& c : cases) {
    P(0, 4, CP_IN_TRIM) = 320;
    Hit(0, 4, trim, 20, c.y);
    BeginKnobDrag();
    EXPECT_EQ(P(0, 4, CP_IN_TRIM), c.expected) << c.y;
    EXPECT_EQ(gDragState.polledMode, 0);
  }
  // At the limit a click stays there; the gang still takes up what fits of its remainder.
  P(0, 4, CP_IN_TRIM) = 400;
  P(0, 9, CP_IN_TRIM) = 390;
  gGangRemainder[0][9][CP_IN_TRIM] = 6;
  Gang({4, 9});
  Hit(0, 4, trim, 20, 101);
  BeginKnobDrag();
  EXPECT_EQ(P(0, 4, CP_IN_TRIM), 400);
  EXPECT_EQ(P(0, 9, CP_IN_TRIM), 396);
  EXPECT_EQ(gGangRemainder[0][9][CP_IN_TRIM], 0);
}

TEST_F(ValueDragTest, AHeldKnobTurnsInPlaceForFadersAndOpensThePopupFaderForOthers) {
  sFaderOpenings.clear();
  gOpenPopupFaderHook = [](int x, int y) { sFaderOpenings.push_back(POINT{x, y}); };
  gHeld = 1;
  const ControlRow freq = Row(CK_INPUT, CP_IN_EQ1_FREQ, 1, 243, 13, RECT{10, 100, 37, 127}, BeginKnobDrag);
  Hit(0, 4, freq, 20, 110);
  BeginKnobDrag();
  ASSERT_EQ(sFaderOpenings.size(), 1u);
  POINT expected{37 + 12, 100};
  ClientToScreen(view, &expected);
  EXPECT_EQ(sFaderOpenings[0].x, expected.x);
  EXPECT_EQ(sFaderOpenings[0].y, expected.y);
  EXPECT_EQ(gDragState.polledMode, 0);

  const ControlRow fader = Row(CK_INPUT, CP_IN_FADER, 0, 400, 320, RECT{10, 100, 37, 127}, BeginKnobDrag);
  Hit(0, 4, fader, 20, 110);
  BeginKnobDrag();
  EXPECT_EQ(sFaderOpenings.size(), 1u);
  EXPECT_EQ(gDragState.polledMode, 1);
  EXPECT_EQ(gCurrentControl.handler, DragKnob);
  EXPECT_EQ(gDragState.refY, 113);
  gOpenPopupFaderHook = nullptr;
}

TEST_F(ValueDragTest, TheRateDragStepsAThirdOfTheDistanceWithSlowerSmallSteps) {
  const ControlRow fader = Row(CK_INPUT, CP_IN_FADER, 0, 400, 320, RECT{10, 100, 37, 127}, BeginKnobDrag);
  struct Case {
    int32_t offset;  // cursor y - grab y
    bool shift;
    int32_t delta;
    std::vector<int> pauses;
  } cases[] = {
      {-4, false, 1, {100, 50}},   // about every 30 + 150 ms
      {-30, false, 10, {50}},      // about every 30 + 50 ms
      {-30, true, 20, {50}},
      {30, false, -10, {50}},
      {2, false, 0, {}},           // within 3 pixels: nothing
  };
  for (const Case& c : cases) {
    P(0, 4, CP_IN_FADER) = 200;
    Hit(0, 4, fader, 20, 113);
    gDragState.refY = 113;
    gDragState.polledMode = 1;
    gDragState.cursorY = 113 + c.offset;
    Shift(c.shift);
    gPauses.clear();
    DragKnob();
    EXPECT_EQ(P(0, 4, CP_IN_FADER), 200 + c.delta) << c.offset;
    EXPECT_EQ(gPauses, c.pauses) << c.offset;
  }
  P(0, 4, CP_IN_FADER) = 395;  // the limit holds
  gDragState.cursorY = 113 - 30;
  Shift(false);
  DragKnob();
  EXPECT_EQ(P(0, 4, CP_IN_FADER), 400);
}

TEST_F(ValueDragTest, ShiftTurnsBothKeyFiltersTogetherAlsoOnEveryGangMember) {
  const ControlRow lpf = Row(CK_INPUT, CP_IN_KEY_LPF_FREQ, 0, 243, 0, RECT{10, 100, 37, 127}, BeginKnobDrag);
  P(0, 4, CP_IN_KEY_LPF_FREQ) = 100;
  P(0, 4, CP_IN_KEY_HPF_FREQ) = 20;
  P(0, 8, CP_IN_KEY_LPF_FREQ) = 50;
  P(0, 8, CP_IN_KEY_HPF_FREQ) = 60;
  gGangRemainder[0][8][CP_IN_KEY_LPF_FREQ] = gGangRemainder[0][8][CP_IN_KEY_HPF_FREQ] = 0;
  const int32_t before = P(0, 8, CP_IN_TRIM);
  Gang({4, 8});
  Hit(0, 4, lpf, 20, 113);
  gDragState.refY = 113;
  gDragState.polledMode = 1;
  gDragState.cursorY = 113 - 15;  // 5, doubled by Shift
  Shift(true);
  DragKnob();
  EXPECT_EQ(P(0, 4, CP_IN_KEY_LPF_FREQ), 110);
  EXPECT_EQ(P(0, 4, CP_IN_KEY_HPF_FREQ), 30);
  EXPECT_EQ(P(0, 8, CP_IN_KEY_LPF_FREQ), 60);
  EXPECT_EQ(P(0, 8, CP_IN_KEY_HPF_FREQ), 70);
  EXPECT_EQ(P(0, 8, CP_IN_TRIM), before);
  // Without Shift only the turned filter moves.
  Shift(false);
  gDragState.cursorY = 113 - 30;
  DragKnob();
  EXPECT_EQ(P(0, 4, CP_IN_KEY_LPF_FREQ), 120);
  EXPECT_EQ(P(0, 4, CP_IN_KEY_HPF_FREQ), 30);
}

TEST_F(ValueDragTest, ATaperPointKeepsTenPixelsFromItsNeighboursWithoutAClip) {
  const HWND savedEpld = gEpldView.window;
  gEpldView.window = view;
  gEpldView.moduleTop = 0;
  gEpldView.scrollY = 0;
  const FaderTaper savedTaper = gFaderTaper;
  gFaderTaper.travelPercent[1] = 30;
  gFaderTaper.travelPercent[2] = 60;
  gFaderTaper.travelPercent[3] = 75;
  // Travel 100..300: points 1, 2, 3 at y 240, 180, 150.
  const ControlRow taper = Row(CK_INPUT, CP_TAPER_EDIT_ROW, 0, 400, -1, RECT{4, 100, 50, 300}, BeginTaperPointDrag);
  Hit(0, 0, taper, 20, 185);
  gHitView = view;
  BeginTaperPointDrag();
  ASSERT_EQ(gDragState.mode, 3);
  EXPECT_EQ(gDragState.taperPoint, 2);
  for (int32_t y : {20, 400, 200, 155, 235}) {  // a touch contact goes anywhere
    gDragState.cursorY = y;
    DragTaperPoint();
    const int32_t p = gFaderTaper.travelPercent[2];
    EXPECT_GE(p, 35) << y;  // 10 pixels above point 1 (y 230)
    EXPECT_LE(p, 70) << y;  // 10 pixels below point 3 (y 160)
  }
  gDragState.cursorY = 205;  // the knob sat at y 230: 30 pixels up
  DragTaperPoint();
  EXPECT_EQ(gFaderTaper.travelPercent[2], 50);
  EXPECT_EQ(gSessionModified, 1);
  gFaderTaper = savedTaper;
  gEpldView.window = savedEpld;
}

}  // namespace
