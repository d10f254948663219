// The touch panels in the started program, headless: every button's hit rectangle on both
// panels; latched Shift pages the Full view with the panel's arrows and a digit clears it;
// latched Ctrl snaps a released fader and is cleared by the snap; the right-click latches turn
// the next click in a view into a right click; clicks never leave a panel active; a panel that
// cannot be created greys its menu item; every way a latch goes off gives its blink count back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/app.h"
#include "app/app_fixture.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "win32_testing.h"

namespace {

// The button rectangles as the panels' skin lays them out (bitmap coordinates, inclusive).
struct ExpectedButton {
  // The value TouchPanelButtonAt must return for this entry, also the index into
  // gTouchPanelButtons that names it in a failure.
  int button;
  // Panel 0's rectangle and panel 1's. Top and bottom count from the top of the panel bitmap, so a
  // window y is this y plus gTitleBarHeight.
  RECT small, large;
};
// The coordinates are written out so that the hit test is checked against numbers of its own, not
// against gTouchPanelButtons. Entries such as TPB_DIGIT_0 + 3 and TPB_F1 + 11 need the digit and
// F-key ids to be consecutive. The small panel has two columns, x 2 to 36 and 42 to 76; the large
// one has three, x 4 to 65, 72 to 133 and 140 to about 200.
const ExpectedButton kExpected[] = {
    {TPB_UP, {2, 0, 36, 24}, {4, 602, 65, 659}},           {TPB_DOWN, {2, 26, 36, 49}, {4, 662, 65, 719}},
    {TPB_LEFT, {2, 51, 36, 74}, {4, 543, 65, 599}},        {TPB_RIGHT, {2, 76, 36, 99}, {4, 482, 65, 539}},
    {TPB_RIGHT_CLICK, {2, 101, 36, 136}, {4, 362, 65, 479}}, {TPB_CTRL, {42, 0, 76, 44}, {4, 242, 65, 359}},
    {TPB_SHIFT, {42, 46, 76, 90}, {4, 122, 65, 239}},      {TPB_ALT, {42, 92, 76, 136}, {4, 3, 65, 119}},
    {TPB_DIGIT_0, {2, 138, 36, 161}, {72, 3, 133, 59}},    {TPB_DIGIT_0 + 1, {2, 163, 36, 186}, {72, 62, 133, 119}},
    {TPB_DIGIT_0 + 2, {2, 188, 36, 211}, {72, 122, 133, 179}}, {TPB_DIGIT_0 + 3, {2, 213, 36, 236}, {72, 182, 133, 239}},
    {TPB_DIGIT_0 + 4, {2, 238, 36, 261}, {72, 242, 133, 299}}, {TPB_DIGIT_0 + 5, {2, 263, 36, 286}, {72, 302, 133, 359}},
    {TPB_DIGIT_0 + 6, {2, 288, 36, 311}, {72, 362, 133, 419}}, {TPB_DIGIT_0 + 7, {2, 313, 36, 336}, {72, 422, 133, 479}},
    {TPB_DIGIT_0 + 8, {2, 338, 36, 361}, {72, 482, 133, 539}}, {TPB_DIGIT_0 + 9, {2, 363, 36, 386}, {72, 542, 133, 599}},
    {TPB_ESCAPE, {2, 388, 36, 411}, {72, 602, 133, 659}},  {TPB_KEYBOARD, {2, 413, 36, 438}, {72, 662, 133, 719}},
    {TPB_F1, {42, 138, 76, 161}, {140, 3, 200, 59}},       {TPB_F1 + 1, {42, 163, 76, 186}, {140, 62, 200, 119}},
    {TPB_F1 + 2, {42, 188, 76, 211}, {140, 122, 200, 179}}, {TPB_F1 + 3, {42, 213, 76, 236}, {140, 182, 200, 239}},
    {TPB_F1 + 4, {42, 238, 76, 261}, {140, 242, 200, 299}}, {TPB_F1 + 5, {42, 263, 76, 286}, {140, 302, 200, 359}},
    {TPB_F1 + 6, {42, 288, 76, 311}, {140, 362, 200, 419}}, {TPB_F1 + 7, {42, 313, 76, 336}, {140, 422, 200, 479}},
    {TPB_F1 + 8, {42, 338, 76, 361}, {140, 482, 200, 539}}, {TPB_F1 + 9, {42, 363, 76, 386}, {140, 542, 200, 599}},
    {TPB_F1 + 10, {42, 388, 76, 411}, {140, 602, 200, 659}}, {TPB_F1 + 11, {42, 413, 76, 438}, {140, 662, 200, 719}},
};

// Needs no window: it asks the hit test about the four corners and the centre of each rectangle,
// then about four points one pixel outside. For the small TPB_UP {2, 0, 36, 24} under a title bar
// of 21, corner (36, 24) is asked as (36, 45) and must hit, while (36, 25), asked as (36, 46),
// must not.
TEST(TouchPanelButtons, EveryButtonHitsOnItsInclusiveEdgesBelowTheTitleBarAndNotBeyond) {
  const int32_t savedTitle = gTitleBarHeight;
  // A fixed height makes the result independent of what earlier tests left in this global; the old
  // value goes back at the end.
  gTitleBarHeight = 21;
  const int t = gTitleBarHeight;
  for (const ExpectedButton& e : kExpected) {
    for (int panel = 0; panel < TOUCH_PANEL_COUNT; ++panel) {
      const RECT& r = panel == 0 ? e.small : e.large;
      for (POINT p : {POINT{r.left, r.top}, POINT{r.right, r.top}, POINT{r.left, r.bottom}, POINT{r.right, r.bottom},
                      POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}})
        EXPECT_EQ(TouchPanelButtonAt(panel, p.x, p.y + t), e.button)
            << gTouchPanelButtons[e.button].name << " panel " << panel << " at " << p.x << "," << p.y;
      // Asks only that this button is not returned, whatever else may be. For a rectangle with top
      // 0 the point above it falls on the last row of the title bar.
      for (POINT p : {POINT{r.left - 1, r.top}, POINT{r.right + 1, r.bottom}, POINT{r.left, r.top - 1},
                      POINT{r.right, r.bottom + 1}})
        EXPECT_NE(TouchPanelButtonAt(panel, p.x, p.y + t), e.button)
            << gTouchPanelButtons[e.button].name << " panel " << panel << " outside at " << p.x << "," << p.y;
    }
  }
  // x 39 lies between the columns ending at 36 and starting at 42.
  EXPECT_EQ(TouchPanelButtonAt(0, 39, 10 + t), -1) << "the gap between the columns";
  // y 60 lies between digit 0, ending at 59, and digit 1, starting at 62.
  EXPECT_EQ(TouchPanelButtonAt(1, 100, 60 + t), -1) << "the gap between two digits";
  gTitleBarHeight = savedTitle;
}

// ---- the panels in the started program --------------------------------------------------------

StartupSystemFacts sFacts;
// Startup hook that copies the fields one by one, leaving the rest of the caller's structure
// alone. sFacts has to be filled before StartUp runs.
void Facts(StartupSystemFacts* facts) {
  facts->screenWidth = sFacts.screenWidth;
  facts->bitsPerPixel = sFacts.bitsPerPixel;
  facts->physicalMemory = sFacts.physicalMemory;
  std::strcpy(facts->programFile, sFacts.programFile);
}

// What reaches the Full view: its key presses and right button messages are recorded, and the
// right buttons kept from the view (its right-click menus would wait for a choice).
std::vector<MSG> sViewMessages;
// The view's own window procedure. Non-null means the recorder is installed, which TearDown relies
// on when SetUp stopped early.
WNDPROC sViewProc = nullptr;
// Key presses are recorded and still passed on, so the view acts on them and tests can check
// gHotStrip as well as the count.
LRESULT RecordingViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_RBUTTONDOWN || msg == WM_RBUTTONUP) {
    sViewMessages.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    if (msg != WM_KEYDOWN) return 0;
  }
  return CallWindowProc(sViewProc, hwnd, msg, wParam, lParam);
}

// Each test starts the whole program, shows both panels over the Full view and works them with
// injected mouse messages, then reads the latches, the blink count and the recorded view messages.
class TouchPanelTest : public ::testing::Test {
 protected:
  // The hooks and facts must be in place before StartUp. The recorder goes in last, after the view
  // is active, so sViewMessages holds only what the test itself causes.
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    // Drops the wait of the press feedback so that many presses stay quick; TearDown puts the real
    // Sleep back.
    gPressFeedbackPause = [](DWORD) {};
    setenv("KUV_OSK_COMMAND", "true", 1);
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_NE(gTouchPanelWindow, nullptr);
    ASSERT_NE(gTouchPanelLrgWindow, nullptr);
    DispatchMenuCommand(40004);
    // 40398 is the menu item of the touch panel and 40412 that of the large one.
    DispatchMenuCommand(40398);
    DispatchMenuCommand(40412);
    Pump();
    ASSERT_TRUE(IsWindowVisible(gTouchPanelWindow));
    ASSERT_TRUE(IsWindowVisible(gTouchPanelLrgWindow));
    // The large panel stands right of the touch panel, both over the Full view's left part.
    RECT r;
    GetWindowRect(gTouchPanelWindow, &r);
    // The panels must not overlap, or Press would find the wrong window under a button. The zero
    // size and null order are ignored because of SWP_NOSIZE and SWP_NOZORDER.
    SetWindowPos(gTouchPanelLrgWindow, nullptr, r.right + 10, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ActivateWindow(gFullView.window);
    Pump();
    ASSERT_EQ(GetActiveWindow(), gFullView.window);
    sViewMessages.clear();
    sViewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(gFullView.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingViewProc)));
    // Other lamps may already be blinking, so tests compare gBlinkCount with this starting value
    // plus their own latches.
    base_ = gBlinkCount;
  }
  void TearDown() override {
    // The view gets its own procedure back before ShutDown, so closing does not run through the
    // recorder.
    if (gFullView.window != nullptr && sViewProc != nullptr)
      SetWindowLongPtr(gFullView.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sViewProc));
    sViewProc = nullptr;
    ShutDown();
    SetDefaultPreferences();
    unsetenv("KUV_OSK_COMMAND");
    gPressFeedbackPause = [](DWORD ms) { Sleep(ms); };
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
  }
  // Three rounds with short sleeps give messages that arrive a little later, from handlers or
  // other threads, a chance to be handled too. It waits a fixed time, not for a condition.
  static void Pump() {
    MSG m;
    for (int i = 0; i < 3; ++i) {
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      Sleep(5);
    }
  }
  static HWND Panel(int panel) { return panel == 0 ? gTouchPanelWindow : gTouchPanelLrgWindow; }
  // The press is fully handled before the release is injected, as with a real finger. A failed
  // ASSERT leaves only this function, not the calling test.
  static void Click(POINT screen, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    ASSERT_TRUE(KuvInjectMouse(down, screen.x, screen.y, 0, 0));
    Pump();
    ASSERT_TRUE(KuvInjectMouse(up, screen.x, screen.y, 0, 0));
    Pump();
  }
  // A click on the middle of a panel button, as a finger would give it.
  static void Press(int panel, int button) {
    const RECT& r = gTouchPanelButtons[button].rect[panel];
    // The title bar is part of the client area, hence the added height. TPB_RIGHT on the small
    // panel, {2, 76, 36, 99}, gives x 19 and y 87 plus the title bar.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2 + gTitleBarHeight};
    ClientToScreen(Panel(panel), &p);
    // Injected clicks go to a screen position, so the panel must be the window on top there.
    ASSERT_EQ(WindowFromPoint(p), Panel(panel)) << gTouchPanelButtons[button].name;
    Click(p);
  }
  // A screen point of the Full view's module area in a strip right of both panels.
  static POINT FreeViewPoint(int moduleY, int* strip = nullptr) {
    // Tries the centre of each visible strip and takes the first beyond the large panel where the
    // view itself is on top. moduleY counts from the top of the unscrolled module. If none is free
    // the test is marked failed and strip stays unset.
    const MixerViewState& v = gFullView;
    RECT lrg;
    GetWindowRect(gTouchPanelLrgWindow, &lrg);
    for (int s = 0; s < v.visibleStrips; ++s) {
      POINT p{s * v.stripWidth + v.stripWidth / 2, v.moduleTop + moduleY - v.scrollY};
      ClientToScreen(v.window, &p);
      if (p.x > lrg.right + 4 && WindowFromPoint(p) == v.window) {
        if (strip != nullptr) *strip = v.firstStrip + s;
        return p;
      }
    }
    ADD_FAILURE() << "no strip of the Full view is free of the panels";
    return POINT{0, 0};
  }
  // Counts from the end of SetUp, not from the previous call.
  int Keys(WPARAM key) const {
    int n = 0;
    for (const MSG& m : sViewMessages) n += m.message == WM_KEYDOWN && m.wParam == key;
    return n;
  }
  // Adding the flags up works because a latch that is on holds 1.
  static int LatchesOn() {
    int n = 0;
    for (int p = 0; p < 2; ++p)
      n += gTouchPanelCtrlLatch[p] + gTouchPanelShiftLatch[p] + gTouchPanelAltLatch[p] + gTouchPanelRightLatch[p];
    return n;
  }
  ProgramFolder folder_{"touch_panels"};
  int32_t base_ = 0;
};

TEST_F(TouchPanelTest, LatchedShiftPagesTheFullViewTwiceAndADigitFromTheOtherPanelClearsIt) {
  const MixerViewState& v = gFullView;
  ASSERT_EQ(gHotStrip, 0);
  Press(0, TPB_RIGHT);
  EXPECT_EQ(gHotStrip, 1) << "an arrow alone steps one strip";
  // Back to strip 0, so that the two page steps below end at exactly twice visibleStrips.
  SelectHotChannel(gStripOrder[gCurrentMixer][0], 1, VN_FULL);
  Pump();

  Press(0, TPB_SHIFT);
  EXPECT_EQ(gTouchPanelShiftLatch[0], 1);
  EXPECT_EQ(gBlinkCount, base_ + 1);
  Press(0, TPB_RIGHT);
  Press(0, TPB_RIGHT);
  // One press before Shift was latched and two under it.
  EXPECT_EQ(Keys(VK_RIGHT), 3);
  EXPECT_EQ(gHotStrip, 2 * v.visibleStrips) << "two page steps of " << v.visibleStrips << " strips";
  EXPECT_EQ(gTouchPanelShiftLatch[0], 1) << "arrows keep the latch";

  Press(1, TPB_DIGIT_0 + 5);
  EXPECT_EQ(Keys('5'), 1);
  EXPECT_EQ(gTouchPanelShiftLatch[0], 0);
  EXPECT_EQ(gBlinkCount, base_);
}

TEST_F(TouchPanelTest, LatchedCtrlSnapsAReleasedFaderAndTheSnapClearsIt) {
  const MixerViewState& v = gFullView;
  int strip = -1;
  // This row has to be the input fader's: its travel and default value are compared with
  // CP_IN_FADER below.
  const ControlRow& fader = FullClickRows[10];
  gCurrentControl = fader;
  const int channel0 = gStripOrder[gCurrentMixer][0];
  const int32_t start = gChannelParams[gCurrentMixer][channel0][CP_IN_FADER];
  // The knob's y in the module: the travel runs upward from its bottom edge by the pixels of the
  // current value.
  const int grabY = fader.travelRect.bottom - ControlValueToPixel(start);
  POINT p = FreeViewPoint(grabY, &strip);
  ASSERT_GE(strip, 0);
  const int channel = gStripOrder[gCurrentMixer][strip];
  // grabY was worked out from the first strip's value, so the knob is only there if this strip
  // holds the same one.
  ASSERT_EQ(gChannelParams[gCurrentMixer][channel][CP_IN_FADER], start);
  // Moves from the strip's centre to the fader's. With a strip 100 wide and travel from 20 to 40,
  // that is 30 - 50, or 20 pixels left.
  p.x += (fader.travelRect.left + fader.travelRect.right) / 2 - v.stripWidth / 2;

  Press(0, TPB_CTRL);
  ASSERT_EQ(gTouchPanelCtrlLatch[0], 1);
  ASSERT_TRUE(KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0));
  Pump();
  ASSERT_EQ(gDragState.mode, 1) << "the press grabbed the knob";
  for (int step = 1; step <= 4; ++step) {
    KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y - 10 * step, 0, 0);
    Pump();
  }
  const int32_t dragged = gChannelParams[gCurrentMixer][channel][CP_IN_FADER];
  EXPECT_NE(dragged, start);
  // If the drag ended on the default value, the snap could not be told from no change.
  ASSERT_NE(dragged, fader.defaultValue);
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y - 40, 0, 0);
  Pump();
  EXPECT_EQ(gChannelParams[gCurrentMixer][channel][CP_IN_FADER], fader.defaultValue) << "the release snapped";
  EXPECT_EQ(gTouchPanelCtrlLatch[0], 0);
  EXPECT_EQ(gBlinkCount, base_);
}

// Two latches still make a single right click, one down and one up, and that click uses up both.
TEST_F(TouchPanelTest, BothRightClickLatchesTurnTheNextClickInAViewIntoOneRightClick) {
  Press(0, TPB_RIGHT_CLICK);
  Press(1, TPB_RIGHT_CLICK);
  ASSERT_EQ(gTouchPanelRightLatch[0] + gTouchPanelRightLatch[1], 2);
  EXPECT_EQ(gBlinkCount, base_ + 2);
  const POINT p = FreeViewPoint(300);
  Click(p);
  ASSERT_EQ(sViewMessages.size(), 2u);
  EXPECT_EQ(sViewMessages[0].message, static_cast<UINT>(WM_RBUTTONDOWN));
  EXPECT_EQ(sViewMessages[1].message, static_cast<UINT>(WM_RBUTTONUP));
  EXPECT_EQ(gTouchPanelRightLatch[0] + gTouchPanelRightLatch[1], 0);
  EXPECT_EQ(gBlinkCount, base_) << "both latches gave their counts back";
  // Left button messages are not recorded, so an unchanged size shows that no right click was
  // made.
  Click(p);
  EXPECT_EQ(sViewMessages.size(), 2u) << "the next click is a left click again";
}

TEST_F(TouchPanelTest, AClickOnEitherPanelLeavesTheViewActive) {
  for (int panel = 0; panel < TOUCH_PANEL_COUNT; ++panel) {
    // The second TPB_ALT takes the latch off again, so the next panel's TPB_DOWN arrives as a
    // plain key.
    for (int button : {TPB_DOWN, TPB_ALT, TPB_ALT}) {
      Press(panel, button);
      EXPECT_EQ(GetActiveWindow(), gFullView.window) << "panel " << panel << " " << gTouchPanelButtons[button].name;
    }
    // Between the button columns.
    POINT p{panel == 0 ? 39 : 68, gTitleBarHeight + 300};
    // x 39 and x 68 fall between columns: 36 and 42 on the small panel, 65 and 72 on the large
    // one.
    ASSERT_EQ(TouchPanelButtonAt(panel, p.x, p.y), -1);
    ClientToScreen(Panel(panel), &p);
    Click(p);
    EXPECT_EQ(GetActiveWindow(), gFullView.window) << "panel " << panel << " between the buttons";
  }
  EXPECT_EQ(Keys(VK_DOWN), 2);
  EXPECT_EQ(gActiveWindow, gFullView.window);
}

TEST_F(TouchPanelTest, AFailedCreationGreysOnlyItsOwnMenuItem) {
  // Windows refuses to unregister a class that still has a window, so the panel goes first.
  // Without its class, creation must fail.
  DestroyTouchPanelWindow();
  ASSERT_TRUE(UnregisterClass("KUV_TOUCHPANEL", gInstance));
  EXPECT_EQ(CreateTouchPanelWindow(), 2);
  EXPECT_EQ(gTouchPanelWindow, nullptr);
  EXPECT_EQ(GetMenuState(gMainMenu, 40398, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(GetMenuState(gMainMenu, 40412, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_TRUE(IsWindowVisible(gTouchPanelLrgWindow));
  DispatchMenuCommand(40398);  // the item does nothing without its panel
  Pump();
}

// Every path that switches latches off gives back exactly one blink count per latch, so the
// blink thread parks once none is on; lamps blink lit and unlit meanwhile.
TEST_F(TouchPanelTest, EveryWayOffGivesBackOneBlinkCountPerLatch) {
  // One way of switching off: the latches to press on first, then the action that must leave none
  // on.
  struct Case {
    const char* path;
    std::vector<std::pair<int, int>> on;  // panel, latch button
    std::function<void(TouchPanelTest&)> off;
  } cases[] = {
      {"the latch buttons again",
       {{0, TPB_SHIFT}, {0, TPB_RIGHT_CLICK}, {1, TPB_RIGHT_CLICK}},
       [](TouchPanelTest&) {
         // Three latches are on; Shift and the large panel's right-click latch go off here,
         // leaving a count of 1.
         Press(0, TPB_SHIFT);
         Press(1, TPB_RIGHT_CLICK);
         EXPECT_EQ(gTouchPanelRightLatch[0], 1) << "the other panel's right-click latch stays on";
         EXPECT_EQ(gBlinkCount, 1);
         Press(0, TPB_RIGHT_CLICK);
       }},
      {"a digit", {{0, TPB_CTRL}, {1, TPB_ALT}}, [](TouchPanelTest&) { Press(0, TPB_DIGIT_0 + 7); }},
      {"Esc", {{1, TPB_SHIFT}, {0, TPB_ALT}}, [](TouchPanelTest&) { Press(1, TPB_ESCAPE); }},
      {"an F-key under Ctrl", {{0, TPB_CTRL}, {1, TPB_CTRL}}, [](TouchPanelTest&) { Press(0, TPB_F1 + 2); }},
      {"the keyboard button", {{0, TPB_SHIFT}, {1, TPB_SHIFT}}, [](TouchPanelTest&) { Press(1, TPB_KEYBOARD); }},
      {"a right click on a panel",
       {{0, TPB_CTRL}, {0, TPB_SHIFT}, {0, TPB_ALT}, {1, TPB_CTRL}},
       [](TouchPanelTest&) {
         // This point is over the large panel's Shift button, whose rows run from 122 to 239. A
         // right click there must clear the latches of both panels and not switch Shift on.
         POINT p{39, gTitleBarHeight + 200};
         ClientToScreen(gTouchPanelLrgWindow, &p);
         Click(p, WM_RBUTTONDOWN, WM_RBUTTONUP);
       }},
      {"ClearTouchPanelLatches and ClearTouchPanelLrgLatches",
       {{0, TPB_ALT}, {1, TPB_ALT}},
       [](TouchPanelTest&) {
         ClearTouchPanelLatches();
         EXPECT_EQ(gBlinkCount, 1) << "the large panel's latch still blinks";
         ClearTouchPanelLrgLatches();
       }},
      {"FlushMouseInput",
       {{0, TPB_RIGHT_CLICK}, {1, TPB_RIGHT_CLICK}, {0, TPB_CTRL}, {1, TPB_SHIFT}},
       [](TouchPanelTest&) { FlushMouseInput(); }},
      {"a right-click latch cleared behind the panel's back", {{0, TPB_RIGHT_CLICK}}, [](TouchPanelTest&) {
         // The flag is already 0 when the release runs, yet the blink count taken by the press
         // must still come back.
         gTouchPanelRightLatch[0] = 0;
         ReleaseTouchPanelLatchButton(7);
       }},
  };
  for (Case& c : cases) {
    gBlinkCount = 0;  // the engine lamp's count is not under test
    for (auto [panel, button] : c.on) Press(panel, button);
    EXPECT_EQ(LatchesOn(), static_cast<int>(c.on.size())) << c.path;
    EXPECT_EQ(gBlinkCount, static_cast<int>(c.on.size())) << c.path;
    c.off(*this);
    // Also lets the next case start with no latch on, since all cases share one running program.
    EXPECT_EQ(LatchesOn(), 0) << c.path;
    EXPECT_EQ(gBlinkCount, 0) << c.path;
  }
  EXPECT_EQ(GetMenuState(gMainMenu, 40398, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

TEST_F(TouchPanelTest, ALatchedLampBlinksFromTheLampBitmapAndGoesOutFromThePanel) {
  Press(1, TPB_RIGHT_CLICK);
  const RECT& lamp = gTouchPanelLamps[TPL_RIGHT][1];
  // The lamp rectangle includes its right and bottom edges while a RECT for reading pixels
  // excludes them, hence the + 1; the title bar moves it down.
  const RECT shown{lamp.left, lamp.top + gTitleBarHeight, lamp.right + 1, lamp.bottom + 1 + gTitleBarHeight};
  auto pixelsOf = [](HDC dc, const RECT& r) {
    std::vector<DWORD> px;
    int w = 0, h = 0;
    KuvReadDcPixels(dc, &r, px, w, h);
    return px;
  };
  auto bitmapPixels = [&](int slot, const RECT& r) {
    HDC memory = CreateCompatibleDC(nullptr);
    // The bitmap belongs to the skin, so it is taken out of the memory DC again before the DC is
    // deleted.
    HGDIOBJ old = SelectObject(memory, SkinHandle(slot));
    std::vector<DWORD> px = pixelsOf(memory, r);
    SelectObject(memory, old);
    DeleteDC(memory);
    return px;
  };
  // The lamp bitmap holds just the lit lamp, so it is read from 0,0; the unlit look is read from
  // the lamp's own place in the panel bitmap.
  const std::vector<DWORD> lit =
      bitmapPixels(SkinSlot("Mixer_TouchPanel_Mod_Lite"), RECT{0, 0, lamp.right - lamp.left + 1, lamp.bottom - lamp.top + 1});
  const std::vector<DWORD> unlit = bitmapPixels(SB_TOUCH_PANEL_LRG, RECT{lamp.left, lamp.top, lamp.right + 1, lamp.bottom + 1});
  // With equal pictures the comparisons below would prove nothing.
  ASSERT_NE(lit, unlit);
  HDC dc = GetDC(gTouchPanelLrgWindow);
  // Holding the lock keeps the blink thread from redrawing the lamp between a draw and the reading
  // of its pixels.
  EnterCriticalSection(&gBlinkLock);
  BlinkTouchPanelLatches(1);
  EXPECT_EQ(pixelsOf(dc, shown), lit);
  BlinkTouchPanelLatches(0);
  EXPECT_EQ(pixelsOf(dc, shown), unlit);
  // Left lit on purpose, so that the unlit pixels read after the release come from the release.
  BlinkTouchPanelLatches(1);
  LeaveCriticalSection(&gBlinkLock);
  ReleaseTouchPanelLatchButton(7);
  EnterCriticalSection(&gBlinkLock);
  EXPECT_EQ(pixelsOf(dc, shown), unlit) << "a released latch is drawn unlit at once";
  LeaveCriticalSection(&gBlinkLock);
  ReleaseDC(gTouchPanelLrgWindow, dc);
}

}  // namespace
