// The echo's editor with injected mouse and key input: value clicks and hold-drags, the delay and
// mode menus, tap tempo, the faders and the source slider with their right-click resets, the
// right-click copies, the parameter commands' redraws, and the library's preferences file.
#include <climits>
#include <fstream>

#include "echo.h"
#include "plugins/editor_fixture.h"

namespace {

// Drives a real editor window with injected clicks, drags and keys, then checks what came of them:
// parameters, the values handed to processing in gEchoDsp, the requests the library sent, and
// single pixels. EchoEditor creates an instance on channel 4 and opens its editor before each
// test. Input takes effect as messages are pumped, so tests go through Click, Pump or PumpUntil
// before they look at a result. Tap, drag and slot state lives in globals that the tests share.
constexpr RECT LEFT_DELAY = {29, 30, 116, 51};
constexpr RECT LEFT_FEEDBACK = {29, 86, 116, 107};
constexpr RECT MODE = {305, 137, 392, 157};
constexpr RECT LEFT_FADER = {18, 150, 128, 163};
constexpr RECT RIGHT_FADER = {149, 150, 259, 163};
constexpr RECT SOURCE = {280, 46, 293, 156};

int32_t MiddleY(const RECT& r) { return r.top + (r.bottom - r.top) / 2; }

class EchoEditor : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // These globals outlive a test, so a light left on by one test would change what a click or
    // tap does in the next.
    gTapState = 0;
    gFirstTapTime = 0;
    instance = Create(4);
    ASSERT_GE(instance, 0);
    gEchoDsp[instance].maxDelayMs = 3000;  // the menu's and the tap tempo's bound in these tests
    OpenEditor(instance, 4);
  }
  int32_t Param(int32_t p) const { return CurrentParam(instance, p); }

  // Opens a value menu with a click and reads it while it is tracked; then picks an item with keys
  // (none: Escape).
  struct MenuSeen {
    int32_t items = 0, breaks = 0, checked = -1, byDefault = -1;
    std::vector<std::string> texts;
  };
  // The timer callback is a plain function pointer and can't capture, which is why the result and
  // the keys are static. Opening the menu blocks inside Click, so the callback runs from the
  // menu's own message loop; the keys it injects end that loop and let Click return. Without a
  // menu, items stays 0.
  MenuSeen OpenMenu(int32_t x, int32_t y, std::vector<UINT> keys = {VK_ESCAPE}) {
    static MenuSeen seen;
    static std::vector<UINT> picks;
    seen = {};
    picks = keys;
    SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) {
      // SetTimer repeats, so the timer is killed at its first tick; a second tick would inject the
      // keys again.
      KillTimer(nullptr, id);
      HMENU m = gTrackedValueMenu;
      if (m != nullptr) {
        seen.items = GetMenuItemCount(m);
        for (int32_t k = 0; k < seen.items; k++) {
          UINT s = GetMenuState(m, static_cast<UINT>(k), MF_BYPOSITION);
          seen.breaks += (s & MF_MENUBARBREAK) != 0;
          if (s & MF_CHECKED) seen.checked = k;
          char text[64] = "";
          GetMenuStringA(m, static_cast<UINT>(k), text, sizeof text, MF_BYPOSITION);
          seen.texts.push_back(text);
        }
        seen.byDefault = static_cast<int32_t>(GetMenuDefaultItem(m, TRUE, 0));
      }
      for (UINT k : picks) KuvInjectKey(k, TRUE), KuvInjectKey(k, FALSE);
    });
    Click(x, y);
    return seen;
  }
  int32_t instance = -1;
};

TEST_F(EchoEditor, DelayMenuListsEveryStepWithDistancesInFeetOrMeters) {
  MenuSeen feet = OpenMenu(40, MiddleY(LEFT_DELAY));
  ASSERT_EQ(feet.items, 176);
  EXPECT_EQ(feet.breaks, 5);
  // Feet are 1.125 per millisecond: 200 gives 225.0 and 350 gives 393.75, shown as 393.8. The
  // steps aren't even: item 40 is 200 ms, item 65 is 350 ms and item 175 is 3000 ms.
  EXPECT_EQ(feet.texts[40], "200 ms - {225.0 Ft}");
  EXPECT_EQ(feet.byDefault, 40);
  EXPECT_EQ(feet.checked, 40);
  EXPECT_EQ(feet.texts[65], "350 ms - {393.8 Ft}");
  EXPECT_EQ(feet.texts[175], "3000 ms - {3375.0 Ft}");
  RunEditorMenuCommand(PLUGIN_MENU_METERS);
  EXPECT_EQ(DistanceReference(), 1);
  MenuSeen meters = OpenMenu(40, MiddleY(LEFT_DELAY));
  // Metres are 0.343 per millisecond: 200 gives 68.6 and 350 gives 120.05, shown as 120.0.
  EXPECT_EQ(meters.texts[40], "200 ms - {68.6 M}");
  EXPECT_EQ(meters.texts[65], "350 ms - {120.0 M}");
  RunEditorMenuCommand(PLUGIN_MENU_FEET);
  EXPECT_EQ(DistanceReference(), 0);
  EXPECT_EQ(Count(FXREQ_MENU_OPENING), 2);
  EXPECT_EQ(Count(FXREQ_MENU_CLOSED), 2);
  EXPECT_EQ(Param(ECHOP_DELAY_LEFT), 200);
}

TEST_F(EchoEditor, ModeMenuOffersNormalAndCross) {
  // The first Down highlights Normal, the second Cross, and Return picks it. The check mark is
  // read before the keys go in, so it still shows mode 0 while the parameter ends at 1.
  MenuSeen mode = OpenMenu(310, MiddleY(MODE), {VK_DOWN, VK_DOWN, VK_RETURN});
  ASSERT_EQ(mode.items, 2);
  EXPECT_EQ(mode.texts[0], "Normal");
  EXPECT_EQ(mode.texts[1], "Cross");
  EXPECT_EQ(mode.checked, 0);
  EXPECT_EQ(mode.byDefault, 0);
  EXPECT_EQ(Param(ECHOP_MODE), 1);
  EXPECT_EQ(gEchoDsp[instance].mode.load(), 1);
}

TEST_F(EchoEditor, ValueClicksStepTheDelayByOneWithinItsRange) {
  // A click above the middle adds 1 and one below subtracts 1. The last two cases sit at the ends
  // of the range, 0 and the 3000 ms set in SetUp, and must not move.
  struct Case {
    int32_t start, dy, want;
  } cases[] = {{200, -4, 201}, {200, 4, 199}, {0, 4, 0}, {3000, -4, 3000}};
  for (const Case& c : cases) {
    SetCurrentParam(instance, ECHOP_DELAY_LEFT, c.start);
    Click(100, MiddleY(LEFT_DELAY) + c.dy);
    EXPECT_EQ(Param(ECHOP_DELAY_LEFT), c.want) << c.start << " " << c.dy;
  }
  EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 0);
}

// Held 10 pixels above the middle of a feedback field the value rises by the whole offset at
// every poll (twice that with Shift) and stops at 100.
TEST_F(EchoEditor, HoldDragOnAFeedbackFieldRisesByTheWholeOffset) {
  host.paramRequests = 1;
  for (bool shift : {false, true}) {
    SetCurrentParam(instance, ECHOP_FEEDBACK_LEFT, 0);
    requests.clear();
    KuvInjectKey(VK_SHIFT, shift);
    // The press is at the exact middle, where the offset is 0, so the value doesn't move until the
    // pointer does and the first edit seen is the full offset.
    Hold(100, MiddleY(LEFT_FEEDBACK));
    Mouse(WM_MOUSEMOVE, LEFT_FEEDBACK.right, MiddleY(LEFT_FEEDBACK) - 10);
    ASSERT_TRUE(PumpUntil([&] { return Param(ECHOP_FEEDBACK_LEFT) == 100; }));
    Mouse(WM_LBUTTONUP, LEFT_FEEDBACK.right, MiddleY(LEFT_FEEDBACK) - 10);
    ASSERT_TRUE(PumpUntil([] { return gValueEdit.active == 0; }));
    KuvInjectKey(VK_SHIFT, FALSE);
    std::vector<int32_t> seen;
    for (const EditorRequest& r : requests)
      if (r.code == FXREQ_PARAM_EDITED && r.args[3] == ECHOP_FEEDBACK_LEFT) seen.push_back(r.args[4]);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], shift ? 20 : 10);
    EXPECT_EQ(seen.back(), 100);
    // One report for the whole drag, however many polls changed the value.
    EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 1);
  }
}

TEST_F(EchoEditor, CtrlClickOnAFeedbackFieldChangesBothSides) {
  KuvInjectKey(VK_CONTROL, TRUE);
  Click(100, MiddleY(LEFT_FEEDBACK) - 4);
  KuvInjectKey(VK_CONTROL, FALSE);
  EXPECT_EQ(Param(ECHOP_FEEDBACK_LEFT), 1);
  EXPECT_EQ(Param(ECHOP_FEEDBACK_RIGHT), 1);
  // The linked side must reach the processing gain too, not just its parameter.
  EXPECT_EQ(gEchoDsp[instance].feedbackGain[1].load(), EchoFeedbackGain(1));
}

TEST_F(EchoEditor, TapLightsFollowTheirTable) {
  const POINT left = {110, 17}, right = {165, 17};
  // gTapState is a bit set, 1 for the left light and 2 for the right. The parameter is the delay
  // being edited, 2 left or 3 right, and 0 with no light lit; link is 1 when both are lit. From 3,
  // a click on the left light leaves 2 with parameter 3. Ctrl switches both lights together.
  struct Case {
    POINT at;
    bool ctrl;
    int32_t before, after, parameter, link;
  } cases[] = {
      {left, false, 0, 1, 2, 0},  {left, false, 1, 0, 0, 0},  {left, true, 0, 3, 2, 1},  {left, true, 3, 0, 0, 0},
      {left, false, 3, 2, 3, 0},  {left, false, 2, 3, 3, 1},  {right, false, 0, 2, 3, 0}, {right, false, 2, 0, 0, 0},
      {right, false, 3, 1, 2, 0}, {right, true, 0, 3, 3, 1},
  };
  for (const Case& c : cases) {
    gTapState = c.before;
    // The light state is forced, so the matching edit target is set by hand: 3 for right only, 0
    // for none, 2 for left or both.
    gValueEdit.parameter = c.before == 2 ? 3 : c.before == 0 ? 0 : 2;
    gValueEdit.linkBoth = c.before == 3;
    KuvInjectKey(VK_CONTROL, c.ctrl);
    Click(c.at.x, c.at.y);
    KuvInjectKey(VK_CONTROL, FALSE);
    EXPECT_EQ(gTapState, c.after) << c.at.x << " from " << c.before << (c.ctrl ? " ctrl" : "");
    EXPECT_EQ(gValueEdit.parameter, c.parameter) << c.at.x << " from " << c.before;
    EXPECT_EQ(gValueEdit.linkBoth, c.link) << c.at.x << " from " << c.before;
  }
}

TEST_F(EchoEditor, TwoTapsSetTheLitDelaysAndALateTapStartsAgain) {
  Click(110, 17);  // left light
  ASSERT_EQ(gTapState, 1);
  // Backdating the first tap replaces a real wait. The tolerance of 3 ms covers the time until the
  // second tap is read.
  gFirstTapTime = timeGetTime() - 437;
  HandleTapTempo();
  EXPECT_NEAR(Param(ECHOP_DELAY_LEFT), 437, 3);
  EXPECT_EQ(Param(ECHOP_DELAY_RIGHT), 200);
  EXPECT_EQ(gFirstTapTime, 0u);
  // A tap by key starts the next measurement.
  KuvInjectKey(VK_SPACE, TRUE);
  KuvInjectKey(VK_SPACE, FALSE);
  Pump(30);
  EXPECT_NE(gFirstTapTime, 0u);
  // Both lit: both delays.
  gTapState = 3;
  gFirstTapTime = timeGetTime() - 600;
  HandleTapTempo();
  EXPECT_NEAR(Param(ECHOP_DELAY_LEFT), 600, 3);
  EXPECT_NEAR(Param(ECHOP_DELAY_RIGHT), 600, 3);
  // Longer than the maximum: nothing set, the late tap is the first of a new pair.
  gFirstTapTime = timeGetTime() - 3500;
  HandleTapTempo();
  EXPECT_NEAR(Param(ECHOP_DELAY_LEFT), 600, 3);
  EXPECT_NEAR(static_cast<double>(timeGetTime() - gFirstTapTime), 0, 20);
  gTapState = 0;
}

TEST_F(EchoEditor, RightClicksCopyTheOtherSideOrAskForTheConsoleMenu) {
  SetCurrentParam(instance, ECHOP_LEVEL_LEFT, 80);
  // The copied value comes from the other side, not from the pointer: x = 200 is 51 pixels into
  // the fader, yet the result is 80.
  Click(200, MiddleY(RIGHT_FADER), WM_RBUTTONDOWN);
  EXPECT_EQ(Param(ECHOP_LEVEL_RIGHT), 80);
  EXPECT_EQ(gEchoDsp[instance].levelGain[1].load(), EchoLevelGain(80));
  SetCurrentParam(instance, ECHOP_DELAY_RIGHT, 750);
  Click(40, MiddleY(LEFT_DELAY), WM_RBUTTONDOWN);
  EXPECT_EQ(Param(ECHOP_DELAY_LEFT), 750);
  EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 2);
  // The mode field has no other side to copy, so the click asks the console for its menu;
  // gRunState picks which of the two requests is sent.
  Click(310, MiddleY(MODE), WM_RBUTTONDOWN);
  EXPECT_EQ(Count(FXREQ_EDITOR_MENU_STOPPED), 1);
  gRunState = 1;
  Click(310, MiddleY(MODE), WM_RBUTTONDOWN);
  gRunState = 0;
  EXPECT_EQ(Count(FXREQ_EDITOR_MENU_RUNNING), 1);
}

TEST_F(EchoEditor, RightClickDuringDragsResetsFadersAndTheSourceSlider) {
  // A Ctrl-linked strength drag: both faders go to 55.
  SetCurrentParam(instance, ECHOP_LEVEL_LEFT, 30);
  SetCurrentParam(instance, ECHOP_LEVEL_RIGHT, 90);
  // Linking is decided at the button press, so Ctrl can be let go once the drag is active and
  // linked stays 1.
  KuvInjectKey(VK_CONTROL, TRUE);
  Mouse(WM_MOUSEMOVE, LEFT_FADER.left + 30, MiddleY(LEFT_FADER));
  Mouse(WM_LBUTTONDOWN, LEFT_FADER.left + 30, MiddleY(LEFT_FADER));
  ASSERT_TRUE(PumpUntil([] { return gSliderDrag.active != 0; }));
  KuvInjectKey(VK_CONTROL, FALSE);
  EXPECT_EQ(gSliderDrag.linked, 1);
  // The right press ends the drag while the left button is still down. Both buttons are released
  // afterwards so that the next drag begins with a fresh press.
  Mouse(WM_RBUTTONDOWN, LEFT_FADER.left + 30, MiddleY(LEFT_FADER));
  ASSERT_TRUE(PumpUntil([] { return gSliderDrag.active == 0; }));
  EXPECT_EQ(Param(ECHOP_LEVEL_LEFT), 55);
  EXPECT_EQ(Param(ECHOP_LEVEL_RIGHT), 55);
  Mouse(WM_RBUTTONUP, LEFT_FADER.left + 30, MiddleY(LEFT_FADER));
  Mouse(WM_LBUTTONUP, LEFT_FADER.left + 30, MiddleY(LEFT_FADER));
  Pump(30);
  // The source volume drag: 5, stored while the console takes edits directly.
  SetCurrentParam(instance, ECHOP_SOURCE_VOLUME, 60);
  Mouse(WM_MOUSEMOVE, 286, SOURCE.top + 60);
  Mouse(WM_LBUTTONDOWN, 286, SOURCE.top + 60);
  ASSERT_TRUE(PumpUntil([] { return gSourceDrag.active != 0; }));
  Mouse(WM_RBUTTONDOWN, 286, SOURCE.top + 60);
  ASSERT_TRUE(PumpUntil([] { return gSourceDrag.active == 0; }));
  EXPECT_EQ(Param(ECHOP_SOURCE_VOLUME), 5);
  EXPECT_EQ(gSlots[instance].storedParams[ECHOP_SOURCE_VOLUME], 5);
  EXPECT_EQ(gEchoDsp[instance].sourceGain.load(), 128);
  Mouse(WM_RBUTTONUP, 286, SOURCE.top + 60);
  Mouse(WM_LBUTTONUP, 286, SOURCE.top + 60);
  Pump(30);
  EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 2);
}

TEST_F(EchoEditor, ParameterCommandsApplyAndRedrawAsAsked) {
  // 104 stores 5000 and the side runs at the maximum.
  Command(FXCMD_PARAM_SET_APPLY, instance, 4, ECHOP_DELAY_LEFT, 5000);
  EXPECT_EQ(Param(ECHOP_DELAY_LEFT), 5000);
  // 3000 ms at 48 kHz is 144000 frames, or 1152000 bytes at two 4-byte samples per frame.
  EXPECT_EQ(gEchoDsp[instance].pendingDelayBytes[0].load(), EchoDelayBytes(instance, 3000));
  // Parameters run from 0 to 8, so 9 and -1 are the nearest bad indices, and both commands must
  // ignore them.
  for (int32_t p : {9, -1}) {
    Command(FXCMD_PARAM_SET_APPLY, instance, 4, p, 7);
    Command(FXCMD_PEER_PARAM, instance, p, 0, 7);
  }
  EXPECT_EQ(Param(ECHOP_MODE), 0);
  // 105 draws the command's value: the left strength fader at 90.
  Command(FXCMD_PARAM_REDRAW, instance, 4, ECHOP_LEVEL_LEFT, 90);
  EXPECT_EQ(Pixel(LEFT_FADER.left + 90, MiddleY(LEFT_FADER)), PLUGIN_LABEL_COLOUR);
  EXPECT_EQ(Param(ECHOP_LEVEL_LEFT), 55);
  // 110 applies on any channel, stores, and sends nothing back.
  host.networkMode = 1;
  Command(FXCMD_PEER_PARAM, instance, ECHOP_FEEDBACK_RIGHT, 0, 40);
  EXPECT_EQ(Param(ECHOP_FEEDBACK_RIGHT), 40);
  EXPECT_EQ(gSlots[instance].storedParams[ECHOP_FEEDBACK_RIGHT], 40);
  EXPECT_EQ(Count(FXREQ_PARAM_CHANGED), 0);
  // 102 with -1 redraws the changed controls of the shown instance.
  gSlots[instance].previousParams[ECHOP_LEVEL_RIGHT] = 55;
  SetCurrentParam(instance, ECHOP_LEVEL_RIGHT, 20);
  Command(FXCMD_PARAM_REDRAW_CHANGED, -1, 99);
  EXPECT_EQ(Pixel(RIGHT_FADER.left + 20, MiddleY(RIGHT_FADER)), PLUGIN_LABEL_COLOUR);
}

TEST_F(EchoEditor, SavedPreferencesAre184BytesWithTheDistanceReference) {
  RunEditorMenuCommand(PLUGIN_MENU_METERS);
  RunEditorMenuCommand(PLUGIN_MENU_SAVE_PREFS);
  std::ifstream in(folder / "Tarnel_FX_Echo.prf", std::ios::binary);
  std::vector<uint8_t> f(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(f.size(), 184u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data())), "TARNEL ECHO PREF STRUCT        ");
  EXPECT_EQ(ReadLe32(f.data() + 168), 404);
  EXPECT_EQ(ReadLe32(f.data() + 176), 1);
  EXPECT_EQ(ReadLe32(f.data() + 180), 1);
}

}  // namespace
