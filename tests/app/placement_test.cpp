// Popup placement for every position option and monitor configuration, the monitor seam,
// placement near the cursor, the option menus, and synthesised key strokes.
#include "ui_fixture.h"

#include "files/files.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
// Checks where popups land on a 1920 x 1080 screen, how the topmost band is dropped and restored,
// and what the option menus, synthesised keystrokes and title bar repaints do. The placement tests
// set the position option, monitor configuration or cursor in globals, call the placement code and
// compare coordinates worked out by hand. The window tests create plain windows and read their
// styles or update regions afterwards. Since the preferences are shared by all tests of the
// program, the fixture puts the centred, single-monitor settings back after each one.
class PlacementTest : public UiTest {
 protected:
  void TearDown() override {
    gPrefs.dialogPosition = DP_CENTER;
    gPrefs.monitorConfig = MC_SINGLE;
    UiTest::TearDown();
  }
};

TEST_F(PlacementTest, EveryPositionOptionOnOneAndTwoMonitors) {
  // Screen 1920 x 1080: HX 960, HY 540. A 300 x 100 popup fits in a half, a 1000 x 600 one not.
  const struct {
    // Small popups are centred on quarter points: top left is 480 - 150 = 330 and 270 - 50 = 220,
    // top right 1440 - 150 = 1290. The large one at the bottom right ends 100 from both edges:
    // 1920 - 1000 - 100 = 820 and 1080 - 600 - 100 = 380. Off the seam, a popup ends 10 before it:
    // 960 - 300 - 10 = 650. The 1000 wide one would then start at -50, so it is put at 10.
    int position, config, width, height, x, y;
  } cases[] = {
      {DP_TOP_LEFT, MC_SINGLE, 300, 100, 330, 220},      {DP_TOP_CENTER, MC_SINGLE, 300, 100, 810, 220},
      {DP_TOP_RIGHT, MC_SINGLE, 300, 100, 1290, 220},    {DP_CENTER_LEFT, MC_SINGLE, 300, 100, 330, 490},
      {DP_CENTER, MC_SINGLE, 300, 100, 810, 490},        {DP_CENTER_RIGHT, MC_SINGLE, 300, 100, 1290, 490},
      {DP_BOTTOM_LEFT, MC_SINGLE, 300, 100, 330, 760},   {DP_BOTTOM_CENTER, MC_SINGLE, 300, 100, 810, 760},
      {DP_BOTTOM_RIGHT, MC_SINGLE, 300, 100, 1290, 760},
      // Wider or taller than a half: 100 from the edge.
      {DP_TOP_LEFT, MC_SINGLE, 1000, 600, 100, 100},     {DP_BOTTOM_RIGHT, MC_SINGLE, 1000, 600, 820, 380},
      // Two monitors: a centred popup straddles the seam and moves to its left or top side.
      {DP_CENTER, MC_DUAL_LEFT_RIGHT, 300, 100, 650, 490}, {DP_CENTER, MC_DUAL_TOP_BOTTOM, 300, 100, 810, 430},
      {DP_TOP_RIGHT, MC_DUAL_LEFT_RIGHT, 300, 100, 1290, 220},
      // Pushed off the seam past the left edge, then back inside the screen.
      {DP_CENTER, MC_DUAL_LEFT_RIGHT, 1000, 100, 10, 490},
  };
  for (const auto& c : cases) {
    gPrefs.dialogPosition = c.position;
    gPrefs.monitorConfig = c.config;
    // Passing -1 for both leaves the place to the position option; the next test passes real
    // coordinates, which are only corrected.
    int x = -1, y = -1;
    PositionPopup(x, y, c.width, c.height);
    EXPECT_EQ(x, c.x) << "position " << c.position << " config " << c.config << " " << c.width;
    EXPECT_EQ(y, c.y) << "position " << c.position << " config " << c.config << " " << c.height;
  }
}

TEST_F(PlacementTest, GivenPositionsAreCorrectedAndFollowMouseStaysOnScreen) {
  const struct {
    // Corrected popups keep 10 from the screen edge: x 1800 with width 200 becomes 1920 - 200 - 10
    // = 1710, and y 1050 with height 70 becomes 1000. In the last case 500 + 100 passes the seam
    // at 540, so y becomes 540 - 100 - 10 = 430.
    int config, x, y, width, height, outX, outY;
  } cases[] = {
      {MC_SINGLE, -5, -20, 200, 70, 10, 10},
      {MC_SINGLE, 1800, 1050, 200, 70, 1710, 1000},
      {MC_DUAL_LEFT_RIGHT, 860, 300, 300, 100, 650, 300},  // HX - 100 with 300 wide: HX - 310
      {MC_DUAL_LEFT_RIGHT, 960, 300, 300, 100, 960, 300},  // starting at the seam is no straddle
      {MC_DUAL_TOP_BOTTOM, 100, 500, 200, 100, 100, 430},
  };
  for (const auto& c : cases) {
    gPrefs.monitorConfig = c.config;
    int x = c.x, y = c.y;
    PositionPopup(x, y, c.width, c.height);
    EXPECT_EQ(x, c.outX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.outY) << c.x << "," << c.y;
  }
  gPrefs.monitorConfig = MC_SINGLE;
  gPrefs.dialogPosition = DP_FOLLOW_MOUSE;
  // The popup goes 10 right of and below the cursor, and near the corner the screen rule wins over
  // that offset.
  SetCursorPos(400, 300);
  int x = -1, y = -1;
  PositionPopup(x, y, 200, 70);
  EXPECT_EQ(x, 410);
  EXPECT_EQ(y, 310);
  SetCursorPos(1900, 1070);
  x = y = -1;
  PositionPopup(x, y, 200, 70);
  EXPECT_EQ(x, 1710);
  EXPECT_EQ(y, 1000);
}

TEST_F(PlacementTest, KeepOffMonitorSeamEndsExactlyAtTheSeamWithoutGapOrScreenRule) {
  gPrefs.monitorConfig = MC_DUAL_TOP_BOTTOM;
  // This rectangle is 200 high and crosses 540, so it moves up until its bottom is exactly 540.
  // PositionPopup would leave 10 between them.
  RECT r{100, 500, 400, 700};
  int x = 0, y = 0;
  KeepOffMonitorSeam(&r, x, y, 0, 0);
  EXPECT_EQ(r.top, 340);
  EXPECT_EQ(r.bottom, 540);
  EXPECT_EQ(r.left, 100);

  gPrefs.monitorConfig = MC_DUAL_LEFT_RIGHT;
  x = 900, y = 5;
  // With no rectangle the position goes in and out through x and y: 900 + 100 crosses 960, so x
  // becomes 860.
  KeepOffMonitorSeam(nullptr, x, y, 100, 50);
  EXPECT_EQ(x, 860);
  x = -30;
  KeepOffMonitorSeam(nullptr, x, y, 100, 50);
  EXPECT_EQ(x, -30);  // no screen rule here

  gPrefs.monitorConfig = MC_SINGLE;
  // It lies across 960, but one monitor has no seam, so it must not move.
  RECT across{900, 0, 1100, 10};
  KeepOffMonitorSeam(&across, x, y, 0, 0);
  EXPECT_EQ(across.left, 900);
}

TEST_F(PlacementTest, AWindowNearTheCursorStaysOnScreenAndOffTheSeam) {
  HWND w = CreateWindowEx(0, "KUV_TEST_RECORDING", "w", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  RECT r;
  // The offset puts the left edge at 1860, and 200 more would pass the screen. The window is moved
  // to end at 1920 itself, without the gap that PositionPopup keeps.
  SetCursorPos(1850, 500);
  PlaceWindowNearCursor(w, 10, 10);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right, 1920);
  EXPECT_EQ(r.top, 510);
  EXPECT_TRUE(IsWindowVisible(w));

  gPrefs.monitorConfig = MC_DUAL_LEFT_RIGHT;
  // From 900 the window would reach 1100, across the seam at 960.
  SetCursorPos(900, 500);
  PlaceWindowNearCursor(w, 0, 0);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right, 950);  // 10 left of the seam
  DestroyWindow(w);
}

TEST_F(PlacementTest, OptionMenusCheckTheChosenItemOnly) {
  // The setters mark their choice in the global main menu, so the test builds one holding the
  // whole range of command ids. Looking up by command also searches the submenu, and destroying
  // the main menu destroys the submenu with it.
  gMainMenu = CreateMenu();
  HMENU options = CreatePopupMenu();
  for (UINT id = 40243; id <= 40260; ++id) AppendMenu(options, MF_STRING, id, "x");
  AppendMenu(gMainMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(options), "Options");
  auto checked = [](UINT id) { return (GetMenuState(gMainMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  SetDialogPosition(DP_FOLLOW_MOUSE);
  EXPECT_EQ(gDialogPosition, DP_FOLLOW_MOUSE);
  EXPECT_TRUE(checked(40252));
  EXPECT_FALSE(checked(40247));
  SetMonitorConfiguration(MC_DUAL_TOP_BOTTOM);
  EXPECT_EQ(gPrefs.monitorConfig, MC_DUAL_TOP_BOTTOM);
  EXPECT_TRUE(checked(40260));
  SetMonitorConfiguration(7);  // outside the group: stored, nothing checked
  EXPECT_EQ(gMonitorConfig, 7);
  EXPECT_FALSE(checked(40258) || checked(40259) || checked(40260));
  DestroyMenu(gMainMenu);
  gMainMenu = nullptr;
}

TEST_F(PlacementTest, AKeystrokeWithCapsLockOnLeavesTheLockAsItWas) {
  SetFocus(gMainWindow);
  // The lock has to be on before the strokes, and GetKeyState only follows once the key messages
  // have been taken from the queue, hence the Pump.
  Key(VK_CAPITAL);
  Pump();
  ASSERT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  gSeen.clear();
  std::vector<std::pair<UINT, WPARAM>> strokes;
  EXPECT_EQ(SendKeystroke('a', 0, 0), 1);
  EXPECT_EQ(SendKeystroke(':', VK_SHIFT, 0), 1);  // switched on again by the first stroke
  MSG m;
  // The messages are taken straight from the queue and not translated, so the raw order can be
  // compared.
  while (PeekMessage(&m, gMainWindow, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) strokes.push_back({m.message, m.wParam});
  // Each stroke is wrapped in two presses of Caps Lock, off before and on after. The first stroke
  // gives six messages; the second gives eight, as Shift is held around the colon key.
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_KEYDOWN, VK_CAPITAL}, {WM_KEYUP, VK_CAPITAL}, {WM_KEYDOWN, 'A'},     {WM_KEYUP, 'A'},
      {WM_KEYDOWN, VK_CAPITAL}, {WM_KEYUP, VK_CAPITAL}, {WM_KEYDOWN, VK_CAPITAL}, {WM_KEYUP, VK_CAPITAL},
      {WM_KEYDOWN, VK_SHIFT},   {WM_KEYDOWN, VK_OEM_1}, {WM_KEYUP, VK_OEM_1},  {WM_KEYUP, VK_SHIFT},
      {WM_KEYDOWN, VK_CAPITAL}, {WM_KEYUP, VK_CAPITAL}};
  EXPECT_EQ(strokes, expected);
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  // Switches the lock off again, so that later tests start without it.
  Key(VK_CAPITAL);
  Pump();
  // A function key goes through the program's own hook: it recalls a layout.
  static int recalled = 0;
  // The variable is static, so the lambda can set it without a capture.
  gFunctionKeyHook = [](int vk) { recalled = vk; };
  EXPECT_EQ(SendKeystroke(VK_F5, 0, 0), 0);
  Pump();
  gFunctionKeyHook = nullptr;
  EXPECT_EQ(recalled, VK_F5);
}
}  // namespace

namespace {
TEST_F(PlacementTest, PopupsReturnToTheTopmostBandUnlessTheProgramMinimisedItself) {
  gHelperWindow = CreateWindowEx(WS_EX_TOPMOST, "KUV_TEST_RECORDING", "helper", WS_POPUP, 0, 0, 4, 4, nullptr,
                                 nullptr, nullptr, nullptr);
  SetNoticeText("", "n");
  ShowNotice(-1, -1, 200, 70, -1, -1);
  auto topmost = [](HWND w) { return (GetWindowLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  DropPopupsTopmost();
  EXPECT_FALSE(topmost(gHelperWindow));
  // The notice is taken out of the band by hand, so finding it topmost afterwards shows that the
  // restore raised it.
  SetWindowPos(gNoticeWindow, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RestorePopupsTopmost();
  EXPECT_TRUE(topmost(gHelperWindow));
  EXPECT_TRUE(topmost(gNoticeWindow));

  // When the program minimised itself, the drop leaves the popups topmost; the restore that
  // follows clears the flag, so the next drop works normally again.
  gSelfMinimised = 1;
  DropPopupsTopmost();
  EXPECT_TRUE(topmost(gHelperWindow));
  RestorePopupsTopmost();
  EXPECT_EQ(gSelfMinimised, 0);
  EXPECT_EQ(gPopupsDropped, 0);
  CloseNotice();
  DestroyWindow(gHelperWindow);
  gHelperWindow = nullptr;
}

TEST_F(PlacementTest, EveryWindowOfTheTopmostBandComesBackNotOnlyThePopupsWithGlobals) {
  struct Case {
    const char* className;
    bool band;
  } cases[] = {{"OBU_DEBUG", true},         {"Tarnel_VstPropertyPage", true}, {"Tarnel_DirXPropertyPage", true},
               {"KUV_USERINPUTSMPTE", true}, {"KUV_MIDISETUP", true},          {"KUV_PATHSETUP", true},
               {"KUV_TESTVIEWWINDOW", false}, {"KUV_TESTTOOLWINDOW", false}};
  std::vector<HWND> windows;
  std::vector<bool> registered;
  for (const Case& c : cases) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = c.className;
    // Registration fails for a class that already exists. The result is kept so that the clean-up
    // removes only the classes this test added.
    registered.push_back(RegisterClass(&wc) != 0);
    // The windows start without the topmost style, so those that have it at the end were raised by
    // the restore, and the two unlisted ones must stay ordinary.
    windows.push_back(CreateWindowEx(0, c.className, c.className, WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                                     nullptr, nullptr));
    ASSERT_NE(windows.back(), nullptr) << c.className;
  }
  DropPopupsTopmost();
  RestorePopupsTopmost();
  for (size_t i = 0; i < windows.size(); ++i) {
    EXPECT_EQ((GetWindowLong(windows[i], GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, cases[i].band) << cases[i].className;
    // The window goes first, because a class cannot be unregistered while one of its windows
    // exists.
    DestroyWindow(windows[i]);
    if (registered[i]) UnregisterClass(cases[i].className, nullptr);
  }
}

TEST_F(PlacementTest, AnActivationRepaintsTheTitleBarsOfTheShownViewsAndToolWindows) {
  // With a height of zero there would be no area to invalidate, and the checks below would mean
  // nothing.
  ASSERT_GT(gTitleBarHeight, 0);
  HWND view = CreateWindowEx(0, "KUV_TEST_RECORDING", "full", WS_POPUP | WS_VISIBLE, 0, 200, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
  HWND hidden = CreateWindowEx(0, "KUV_TEST_RECORDING", "scenes", WS_POPUP, 0, 500, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  const HWND savedView = gFullView.window, savedScenes = gScenesWindow;
  gFullView.window = view;
  gScenesWindow = hidden;
  Pump();
  // Clears whatever the creation left to paint, so the update area read below comes from
  // RepaintAllTitleBars alone.
  ValidateRect(view, nullptr);
  ValidateRect(hidden, nullptr);
  RepaintAllTitleBars();
  RECT r{};
  EXPECT_TRUE(GetUpdateRect(view, &r, FALSE));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, gTitleBarHeight);  // only the title bar
  EXPECT_FALSE(GetUpdateRect(hidden, &r, FALSE));
  // The globals get their old windows back before the test windows are destroyed, so they never
  // name a dead one.
  gFullView.window = savedView;
  gScenesWindow = savedScenes;
  DestroyWindow(view);
  DestroyWindow(hidden);
}
}  // namespace
