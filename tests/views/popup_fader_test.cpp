// The popup fader on a headless display: its height follows the range at one pixel a step with
// the knob where the value lies, the first two moves after opening are ignored, a drag clamps
// and leaves the gang's overflow in remainders, a plain release keeps the value while Ctrl or a
// right click snaps to the default, losing the mouse closes it, it stays inside the main
// window, and a held XY stepper opens it for the half on the pressed side.
#include "views/value_controls_fixture.h"

namespace {

class PopupFaderTest : public ValueControlTest {
 protected:
  void SetUp() override {
    ValueControlTest::SetUp();
    WNDCLASS wc = {};
    wc.lpfnWndProc = PopupFaderWndProc;
    wc.lpszClassName = "KUV_POPUPFADER";
    RegisterClass(&wc);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KuvPopupTestMain";
    RegisterClass(&wc);
    savedMain = gMainWindow;
    gMainWindow = CreateWindowEx(0, "KuvPopupTestMain", "", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_EQ(CreatePopupFaderWindow(), 0);
    gDefaultValueSnapOff = 0;
    gPrefs.disableSnap = 0;
  }
  void TearDown() override {
    DestroyPopupFaderWindow();
    DestroyWindow(gMainWindow);
    gMainWindow = savedMain;
    // The start-up registers the popup fader's class itself (other tests of this program start up).
    UnregisterClass("KUV_POPUPFADER", nullptr);
    UnregisterClass("KuvPopupTestMain", nullptr);
    ValueControlTest::TearDown();
  }
  // Opens for a row of range lo..hi (default def) on input 3 at value v, at screen (x, y).
  void OpenAt(int32_t lo, int32_t hi, int32_t def, int32_t v, int x = 300, int y = 100) {
    P(0, 3, CP_IN_TRIM) = v;
    Hit(0, 3, Row(CK_INPUT, CP_IN_TRIM, lo, hi, def, RECT{10, 100, 37, 127}, BeginKnobDrag), 20, 110);
    OpenPopupFader(x, y);
  }
  static void Move(int32_t y) { SendMessage(gPopupFaderWindow, WM_MOUSEMOVE, 0, MAKELPARAM(15, y)); }
  static RECT Client() {
    RECT r{};
    GetClientRect(gPopupFaderWindow, &r);
    return r;
  }
  HWND savedMain = nullptr;
};

TEST_F(PopupFaderTest, ItsHeightFollowsTheRangeAndTheFirstTwoMovesAreIgnored) {
  OpenAt(10, 65, 40, 30);
  ASSERT_EQ(gPopupFader.mode, 1);
  EXPECT_EQ(Client().bottom, 88);  // 14 + 55 + 18 + 1
  EXPECT_EQ(gDragState.lastY, 49);  // the knob of value 30: 14 + 55 - 20
  EXPECT_TRUE(IsWindowVisible(gPopupFaderWindow));
  Move(40);
  Move(30);
  EXPECT_EQ(P(0, 3, CP_IN_TRIM), 30);
  Move(40);  // nine pixels up from the knob
  EXPECT_EQ(P(0, 3, CP_IN_TRIM), 39);
  EXPECT_EQ(gSessionModified, 1);
  SendMessage(gPopupFaderWindow, WM_LBUTTONUP, 0, MAKELPARAM(15, 40));
  EXPECT_EQ(gPopupFader.mode, 0);
  EXPECT_FALSE(IsWindowVisible(gPopupFaderWindow));
  EXPECT_EQ(P(0, 3, CP_IN_TRIM), 39) << "a plain release keeps the value";
}

TEST_F(PopupFaderTest, ARowWithAnEmptyRangeOpensNoFader) {
  OpenAt(40, 40, 40, 40);
  EXPECT_EQ(gPopupFader.mode, 0);
  EXPECT_FALSE(IsWindowVisible(gPopupFaderWindow));
  EXPECT_NE(GetCapture(), gPopupFaderWindow);
}

TEST_F(PopupFaderTest, LosingTheMouseToAnotherWindowClosesItAndKeepsTheValue) {
  OpenAt(10, 65, 40, 30);
  Move(0);
  Move(0);
  Move(gDragState.lastY - 4);
  SetCapture(view);
  EXPECT_EQ(gPopupFader.mode, 0);
  EXPECT_FALSE(IsWindowVisible(gPopupFaderWindow));
  EXPECT_EQ(P(0, 3, CP_IN_TRIM), 34);
  ReleaseCapture();
}

TEST_F(PopupFaderTest, ADragClampsAndLeavesTheGangOverflowInRemainders) {
  P(0, 8, CP_IN_TRIM) = 60;
  gGangRemainder[0][8][CP_IN_TRIM] = 0;
  Gang({3, 8});
  OpenAt(10, 65, 40, 50);
  Move(0);
  Move(0);
  Move(gDragState.lastY - 30);  // 30 up: clamped at 65, 15 taken
  EXPECT_EQ(P(0, 3, CP_IN_TRIM), 65);
  EXPECT_EQ(P(0, 8, CP_IN_TRIM), 65);
  EXPECT_EQ(gGangRemainder[0][8][CP_IN_TRIM], 10);
  SendMessage(gPopupFaderWindow, WM_LBUTTONUP, 0, 0);
}

TEST_F(PopupFaderTest, CtrlWithTheReleaseOrARightClickSnapsToTheDefault) {
  for (bool right : {false, true}) {
    OpenAt(10, 65, 40, 30);
    Move(0);
    Move(0);
    Move(gDragState.lastY - 5);
    ASSERT_EQ(P(0, 3, CP_IN_TRIM), 35);
    if (right) {
      SendMessage(gPopupFaderWindow, WM_RBUTTONDOWN, 0, 0);
    } else {
      Ctrl(true);
      SendMessage(gPopupFaderWindow, WM_LBUTTONUP, 0, 0);
      Ctrl(false);
    }
    EXPECT_EQ(P(0, 3, CP_IN_TRIM), 40) << (right ? "right click" : "Ctrl release");
    EXPECT_EQ(gPopupFader.mode, 0);
  }
}

TEST_F(PopupFaderTest, ItStaysInsideTheMainWindowWithAFourPixelMargin) {
  OpenAt(0, 400, 320, 100, 990, 650);
  RECT w{}, c = Client();
  GetWindowRect(gPopupFaderWindow, &w);
  EXPECT_EQ(c.bottom, 14 + 400 + 18 + 1);
  EXPECT_EQ(w.right, 1000 - 4);
  EXPECT_EQ(w.bottom, 700 - 4);
  SendMessage(gPopupFaderWindow, WM_LBUTTONUP, 0, 0);
  // With Touch Screen Mode the knob lies under the finger wherever it was proposed.
  gPrefs.touchScreenMode = 1;
  SetCursorPos(500, 400);
  OpenAt(10, 65, 40, 30, 10, 10);
  GetWindowRect(gPopupFaderWindow, &w);
  POINT knob{0, 49};
  ClientToScreen(gPopupFaderWindow, &knob);
  EXPECT_EQ(w.left, 500 - 2);
  EXPECT_NEAR(knob.y, 400, 4);
  SendMessage(gPopupFaderWindow, WM_LBUTTONUP, 0, 0);
  gPrefs.touchScreenMode = 0;
}

TEST_F(PopupFaderTest, AHeldXYStepperOpensItForTheHalfOnItsSide) {
  const ControlRow pad = Row(CK_INPUT, CP_IN_XY_POS, 0, 20971840, 10485920, RECT{10, 10, 90, 40}, StepSplitControl);
  for (bool left : {true, false}) {
    P(0, 1, CP_IN_XY_POS) = Pack(100, 200);
    Hit(0, 1, pad, left ? 20 : 80, 15);
    gHeld = 1;
    StepSplitControl();
    ASSERT_EQ(gPopupFader.mode, left ? 2 : 3);
    EXPECT_EQ(gPopupFader.value, left ? 100 : 200);
    Move(0);
    Move(0);
    Move(gDragState.lastY - 10);
    EXPECT_EQ(P(0, 1, CP_IN_XY_POS), left ? Pack(110, 200) : Pack(100, 210));
    SendMessage(gPopupFaderWindow, WM_RBUTTONDOWN, 0, 0);  // snaps that half to its default
    EXPECT_EQ(P(0, 1, CP_IN_XY_POS), left ? Pack(160, 200) : Pack(100, 160));
  }
}

}  // namespace
