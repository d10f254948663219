// Steppers and value menus on the designed Zoom rows: a fader stepper steps 1 (4 with Ctrl) and
// its dividing line steps down, the XY quadrants, the trim and EQ gain menus' items and columns,
// the key source and aux bus name menus, the sub outputs' destination toggles, and a menu value
// copied to the gang as the same absolute value.
#include <cstring>

#include "views/value_controls_fixture.h"

namespace {

// Calls the stepper and menu handlers directly and reads back what they did to the parameters. A
// test sets the values with P, fills the hit context with Hit and then calls the handler, which
// takes its row and cursor from that context. For menus gMenuAnswer must be set before the call,
// and gShownMenu then holds the items of the last menu shown. Ganged tests also seed or read
// gGangRemainder, the part of a move that a member could not follow.
class ValueStepTest : public ValueControlTest {};

TEST_F(ValueStepTest, AFaderStepperStepsOneOrFourWithCtrlAndItsDividingLineStepsDown) {
  const ControlRow plus = ZoomRow(CK_INPUT, CP_IN_FADER, StepControlValue, 0);
  // The top of the travel rectangle is the dividing line: a touch above it steps up, and one on it
  // or below steps down.
  const int32_t line = plus.travelRect.top;
  // A left edge of 0 marks a vertical stepper; in a horizontal one it is the x of the dividing
  // line, as the pan row below relies on.
  ASSERT_EQ(plus.travelRect.left, 0) << "a vertical stepper";
  struct Case {
    int32_t y;
    bool ctrl;
    int32_t expected;
  } cases[] = {{line - 5, false, 201}, {line - 5, true, 204}, {line, false, 199}, {line + 9, true, 196}};
  for (const Case& c : cases) {
    P(0, 6, CP_IN_FADER) = 200;
    Ctrl(c.ctrl);
    Hit(0, 6, plus, 85, c.y);
    StepControlValue();
    EXPECT_EQ(P(0, 6, CP_IN_FADER), c.expected) << c.y << " ctrl " << c.ctrl;
  }
  // The horizontal stepper of a pan steps by one, down left of its line, also with Ctrl.
  const ControlRow panStep = ZoomRow(CK_INPUT, CP_IN_PAN, StepControlValue, 0);
  ASSERT_NE(panStep.travelRect.left, 0);
  P(0, 6, CP_IN_PAN) = 160;
  // Ctrl is still held from the last case above, so the result of 159 also shows that a pan
  // ignores it. Reordering the cases would lose that check.
  Hit(0, 6, panStep, panStep.travelRect.left - 1, panStep.hitRect.top + 2);
  StepControlValue();
  EXPECT_EQ(P(0, 6, CP_IN_PAN), 159);
  Ctrl(false);
}

TEST_F(ValueStepTest, AStepAtTheLimitStillLetsTheGangTakeUpItsRemainder) {
  const ControlRow plus = ZoomRow(CK_INPUT, CP_IN_FADER, StepControlValue, 0);
  P(0, 6, CP_IN_FADER) = 400;
  P(0, 11, CP_IN_FADER) = 398;
  // The grabbed fader cannot move, so the step passed on is 0 and the member gains just its
  // remainder: 398 + 1 = 399. Passing on the full step as well would give 400.
  gGangRemainder[0][11][CP_IN_FADER] = 1;
  Gang({6, 11});
  Hit(0, 6, plus, 85, plus.travelRect.top - 5);
  StepControlValue();
  EXPECT_EQ(P(0, 6, CP_IN_FADER), 400);
  EXPECT_EQ(P(0, 11, CP_IN_FADER), 399);
  EXPECT_EQ(gGangRemainder[0][11][CP_IN_FADER], 0);
}

TEST_F(ValueStepTest, XYQuadrantsStepXLeftAndYRight) {
  // The limits are packed pairs: 20971840 is 320 * 65536 + 320, so x in the high half and y in the
  // low half both end at 320. The default holds 160 in both halves.
  const ControlRow pad = Row(CK_INPUT, CP_IN_XY_POS, 0, 20971840, 10485920, RECT{10, 10, 90, 40}, StepSplitControlDirect);
  struct Case {
    // The rectangle's centre is 50,25. The left half steps x and the right half steps y, so a
    // touch changes one of the two values.
    int32_t x, y, hi, lo;
  } cases[] = {
      {20, 15, 159, 160},  // upper left: x one step left
      {20, 35, 161, 160},  // lower left: x right
      {80, 15, 160, 161},  // upper right: y up
      {80, 35, 160, 159},  // lower right: y down
      {50, 25, 160, 159},  // the centre itself counts as right and lower
  };
  for (const Case& c : cases) {
    P(0, 1, CP_IN_XY_POS) = Pack(160, 160);
    Hit(0, 1, pad, c.x, c.y);
    StepSplitControlDirect();
    EXPECT_EQ(P(0, 1, CP_IN_XY_POS), Pack(c.hi, c.lo)) << c.x << "," << c.y;
  }
  // At the corner the step stays; a ganged pad moves by the same step.
  P(0, 1, CP_IN_XY_POS) = Pack(0, 0);
  // The x step would go below 0; it must stop there without disturbing the y half of the packed
  // value.
  Hit(0, 1, pad, 20, 15);
  StepSplitControlDirect();
  EXPECT_EQ(P(0, 1, CP_IN_XY_POS), Pack(0, 0));
  P(0, 5, CP_IN_XY_POS) = Pack(100, 100);
  Gang({1, 5});
  // The upper right quadrant raises y, so the member goes from 100 to 101 while its x stays.
  Hit(0, 1, pad, 80, 15);
  StepSplitControlDirect();
  EXPECT_EQ(P(0, 5, CP_IN_XY_POS), Pack(100, 101));
}

TEST_F(ValueStepTest, TheTrimMenuListsEveryValueInColumnsOf32WithTheDefaultBold) {
  const ControlRow trim = ZoomRow(CK_INPUT, CP_IN_TRIM, ShowParamValueMenu);
  P(0, 2, CP_IN_TRIM) = 300;
  Hit(0, 2, trim, trim.hitRect.left + 2, trim.hitRect.top + 2);
  gMenuAnswer = 0;
  ShowParamValueMenu();
  // Values 0 to 400 give 401 items: twelve full columns of 32 make 384, and the remaining 17 fill
  // a thirteenth.
  ASSERT_EQ(gShownMenu.items.size(), 401u);
  EXPECT_EQ(Columns(gShownMenu.items).size(), 13u);
  EXPECT_EQ(Columns(gShownMenu.items)[0], 32);
  EXPECT_EQ(gShownMenu.items[0].text, "-inf");
  // Item ids are 12000 plus the value, which keeps value 0 apart from the 0 returned by a
  // dismissed menu.
  EXPECT_EQ(gShownMenu.items[0].id, 12000u);
  EXPECT_EQ(gShownMenu.defaultPosition, 320);
  // The check mark follows the current value, 300, while the default position stays at 320.
  EXPECT_TRUE(gShownMenu.items[300].state & MF_CHECKED);
  EXPECT_FALSE(gShownMenu.items[301].state & MF_CHECKED);
  EXPECT_EQ(P(0, 2, CP_IN_TRIM), 300) << "a dismissed menu changes nothing";
  EXPECT_EQ(gSessionModified, 0);
}

TEST_F(ValueStepTest, TheEqGainMenuHasColumnsOf30And1And30) {
  const ControlRow gain = ZoomRow(CK_INPUT, CP_IN_EQ1_GAIN, ShowParamValueMenu);
  Hit(0, 2, gain, gain.hitRect.left + 2, gain.hitRect.top + 2);
  ShowParamValueMenu();
  // The 61 values split around the middle one, so that zero gain at position 30 has a column to
  // itself.
  EXPECT_EQ(Columns(gShownMenu.items), (std::vector<int>{30, 1, 30}));
  EXPECT_EQ(gShownMenu.items[30].text, "+0.0");
  EXPECT_EQ(gShownMenu.items[0].text, "-15.0");
}

TEST_F(ValueStepTest, AChosenValueIsCopiedToTheGangAbsoluteWithRemaindersCleared) {
  const ControlRow trim = ZoomRow(CK_INPUT, CP_IN_TRIM, ShowParamValueMenu);
  P(0, 2, CP_IN_TRIM) = 300;
  // Starts away from the grabbed channel so that the two ways of copying differ: a relative move
  // of -50 would leave 50 here, the absolute copy gives 250.
  P(0, 9, CP_IN_TRIM) = 100;
  gGangRemainder[0][9][CP_IN_TRIM] = -7;
  Gang({2, 9});
  Hit(0, 2, trim, trim.hitRect.left + 2, trim.hitRect.top + 2);
  gMenuAnswer = 12000 + 250;
  ShowParamValueMenu();
  EXPECT_EQ(P(0, 2, CP_IN_TRIM), 250);
  EXPECT_EQ(P(0, 9, CP_IN_TRIM), 250);
  EXPECT_EQ(gGangRemainder[0][9][CP_IN_TRIM], 0);
  EXPECT_EQ(gSessionModified, 1);
  int outs = 0;
  // Adds one for each matching control message and passes over other recorded calls; channels 2
  // and 9 must send one each.
  for (const ServiceCall& c : gRecorded) outs += c.kind == ServiceCall::CONTROL_OUT && c.c == CP_IN_TRIM && c.v == 250;
  EXPECT_EQ(outs, 2);
}

TEST_F(ValueStepTest, SubOutputMastersToggleTheirBitAndGrpLatchClears) {
  // The loop below has no break, so the last row with this handler is the one used.
  ControlRow dest{};
  for (int i = 0; ZoomClickRows[i].kind != -1; ++i)
    if (ZoomClickRows[i].handler == ShowSubOutputDestMenu) dest = ZoomClickRows[i];
  ASSERT_EQ(dest.param, CP_OUT_DEST);
  const int sub = FIRST_SUB_OUTPUT + 2;
  struct Case {
    int answer;
    // The answer less 12000 is the master's bit, not its position. Answer 4 is Mstr 03 and turns 5
    // into 1, answer 2 is Mstr 02 and turns 5 into 7, and 12000 itself clears all bits.
    int32_t before, after;
  } cases[] = {{12000 + 4, 5, 1}, {12000 + 2, 5, 7}, {12000, 5, 0}, {0, 5, 5}};
  for (const Case& c : cases) {
    P(0, sub, CP_OUT_DEST) = c.before;
    // Cleared for each case, so that the flag can only come from the call that follows.
    gRoutingChanged = 0;
    Hit(0, sub, dest, 10, dest.hitRect.top + 2);
    gMenuAnswer = c.answer;
    ShowSubOutputDestMenu();
    EXPECT_EQ(P(0, sub, CP_OUT_DEST), c.after) << c.answer;
    EXPECT_EQ(gRoutingChanged, 1) << "also when dismissed";
  }
  // This is the menu of the last case, opened with the value 5. Its ten items are Grp Latch, the
  // separator and eight masters.
  ASSERT_EQ(gShownMenu.items.size(), 10u);
  EXPECT_EQ(gShownMenu.items[0].text, "Grp Latch");
  EXPECT_TRUE(gShownMenu.items[1].state & MF_SEPARATOR);
  EXPECT_EQ(gShownMenu.items[4].text, "Mstr 03");
  EXPECT_EQ(gShownMenu.items[4].id, 12004u);
  EXPECT_TRUE(gShownMenu.items[2].state & MF_CHECKED);  // 5: Mstr 01 and 03
  EXPECT_TRUE(gShownMenu.items[4].state & MF_CHECKED);
  EXPECT_FALSE(gShownMenu.items[3].state & MF_CHECKED);
  EXPECT_EQ(gShownMenu.defaultPosition, 0);
}

TEST_F(ValueStepTest, TheKeySourceMenuListsSelfAndTheChannelsWithLabelsInColumnsOf30) {
  const ControlRow key = ZoomRow(CK_INPUT, CP_IN_KEY_SOURCE, ShowKeySourceMenu);
  // Labels are cleared first because the item text depends on them; an unlabelled channel shows
  // its number alone.
  std::memset(gChannelLabels[0], 0, sizeof gChannelLabels[0]);
  // Labels count from 0 and the key source from 1 with 0 as Self, so label index 1 belongs to
  // source 2.
  std::strcpy(gChannelLabels[0][1], "Kick");
  P(0, 0, CP_IN_KEY_SOURCE) = 2;
  Hit(0, 0, key, key.hitRect.left + 2, key.hitRect.top + 2);
  gMenuAnswer = 12000 + 5;
  ShowKeySourceMenu();
  ASSERT_EQ(gShownMenu.items.size(), 121u);
  EXPECT_EQ(Columns(gShownMenu.items), (std::vector<int>{30, 30, 30, 30, 1}));
  EXPECT_EQ(gShownMenu.items[0].text, "Self");
  EXPECT_EQ(gShownMenu.items[1].text, "[Chn 01]");
  EXPECT_EQ(gShownMenu.items[2].text, "[Chn 02] - Kick");
  EXPECT_EQ(gShownMenu.items[120].text, "[Chn 120]");
  // The mark was recorded while the menu was open, so it still shows the old source 2, although 5
  // is stored by now.
  EXPECT_TRUE(gShownMenu.items[2].state & MF_CHECKED);
  EXPECT_EQ(P(0, 0, CP_IN_KEY_SOURCE), 5);
}

TEST_F(ValueStepTest, TheAuxBusNameMenuShowsLabelsAndChangesNothing) {
  ControlRow names{};
  for (int i = 0; ZoomClickRows[i].kind != -1; ++i)
    if (ZoomClickRows[i].handler == ShowAuxSendLabelMenu) names = ZoomClickRows[i];
  std::memset(gChannelLabels[0], 0, sizeof gChannelLabels[0]);
  // Aux bus labels follow those of the channels in the same array, so this is the second aux send.
  std::strcpy(gChannelLabels[0][CHANNEL_COUNT + 1], "Wedges");
  Hit(0, 0, names, 10, names.hitRect.top + 2);
  // Answers with an item instead of dismissing the menu, so that an unchanged session shows that a
  // choice has no effect.
  gMenuAnswer = 12001;
  ShowAuxSendLabelMenu();
  ASSERT_EQ(gShownMenu.items.size(), 6u);
  EXPECT_EQ(gShownMenu.items[0].text, "[Aux Send 1] - No Label");
  EXPECT_EQ(gShownMenu.items[1].text, "[Aux Send 2] - Wedges");
  EXPECT_EQ(gSessionModified, 0);
}

TEST_F(ValueStepTest, TheMonSourceTapMenuMarksTheRoutingChangedEvenWhenDismissed) {
  ControlRow tap{};
  for (int i = 0; ZoomClickRows[i].kind != -1; ++i)
    if (ZoomClickRows[i].kind == CK_INPUT && ZoomClickRows[i].param == CP_IN_SOURCE &&
        ZoomClickRows[i].handler == ShowParamValueMenu)
      tap = ZoomClickRows[i];
  gRoutingChanged = 0;
  Hit(3, 0, tap, 10, tap.hitRect.top + 2);
  // The menu answer is still 0 from SetUp, so this call is the dismissed case.
  ShowParamValueMenu();
  EXPECT_EQ(gRoutingChanged, 1);
  EXPECT_EQ(gShownMenu.items[0].text, "Off");
}

}  // namespace
