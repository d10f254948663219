// The IOIH control view in the started program, headless, driven with injected input: edits
// of the interface settings land in FOH whatever mixer is current and repaint the strip, the
// name-strip band selects a gang, the hot channel pages, the channel menu, the input-to-channel
// table, the fixed window height, and quick and held right clicks.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/skin/skin.h"
#include "app_fixture.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "win32_testing.h"

namespace {
StartupSystemFacts sFacts;
void Facts(StartupSystemFacts* facts) {
  facts->screenWidth = sFacts.screenWidth;
  facts->bitsPerPixel = sFacts.bitsPerPixel;
  facts->physicalMemory = sFacts.physicalMemory;
  std::strcpy(facts->programFile, sFacts.programFile);
}

int sPopupAnswer = 0;
int sChannelMenuAnswer = 0;
int sChannelMenus = 0;
std::vector<UINT> sMenuStates;  // the states of the channel menu's items, in order
std::vector<std::string> sMenuTexts;

const ControlRow& RowOf(int param, ControlHandler handler) {
  for (int i = 0; IoihClickRows[i].kind != -1; ++i)
    if (IoihClickRows[i].param == param && IoihClickRows[i].handler == handler) return IoihClickRows[i];
  static ControlRow none{};
  ADD_FAILURE() << "no IOIH row for parameter " << param;
  return none;
}

class IoihViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_NE(gIoihView.window, nullptr) << "the view is created hidden at start-up";
    EXPECT_FALSE(IsWindowVisible(gIoihView.window));
    DispatchMenuCommand(40433);
    Pump();
    sPopupAnswer = sChannelMenuAnswer = sChannelMenus = 0;
    gModelPopupHook = [](HMENU, int, int) { return sPopupAnswer; };
    gChannelMenuHook = [](HMENU menu) {
      ++sChannelMenus;
      sMenuStates.clear();
      sMenuTexts.clear();
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[32] = "";
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        sMenuTexts.push_back(text);
        sMenuStates.push_back(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION));
      }
      return sChannelMenuAnswer;
    };
  }
  void TearDown() override {
    KuvInjectKey(VK_SHIFT, FALSE);
    gModelPopupHook = nullptr;
    gChannelMenuHook = nullptr;
    ClearIoihSelection();
    ShutDown();
    SetDefaultPreferences();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
  }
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
  // The screen point of a client point of the view.
  static POINT Screen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(gIoihView.window, &p);
    return p;
  }
  // A point of a row in a column; dy moves it from the row's middle.
  static POINT At(int column, const ControlRow& row, int dy = 0) {
    const MixerViewState& v = gIoihView;
    return Screen(column * v.stripWidth + (row.hitRect.left + row.hitRect.right) / 2,
                  v.moduleTop + (row.hitRect.top + row.hitRect.bottom) / 2 + dy);
  }
  static void Click(POINT p, bool right = false) {
    KuvInjectMouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  static void Key(UINT vk) {
    ActivateWindow(gIoihView.window);
    SetFocus(gIoihView.window);
    KuvInjectKey(vk, TRUE);
    KuvInjectKey(vk, FALSE);
    Pump();
  }
  // The back buffer's pixels under a display rectangle of a column.
  static std::vector<DWORD> Drawn(int column, const RECT& r) {
    const MixerViewState& v = gIoihView;
    RECT at{column * v.stripWidth + r.left, r.top, column * v.stripWidth + r.right + 1, r.bottom + 1};
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    KuvReadDcPixels(v.bufferDc, &at, pixels, w, h);
    return pixels;
  }
  ProgramFolder folder_{"ioih_view"};
};

TEST_F(IoihViewTest, EditsWithAMonMixerCurrentChangeOnlyFohAndRepaintTheStrip) {
  const MixerViewState& v = gIoihView;
  ASSERT_TRUE(IsWindowVisible(v.window));
  SelectMixer(3);
  ASSERT_EQ(gCurrentMixer, 3);
  const int column = 2, channel = v.firstStrip + column;
  int32_t before[MIXER_COUNT][5];
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int p = 0; p < 5; ++p) before[m][p] = gChannelParams[m][channel][CP_IN_IOIH_GAIN + p];
  const RECT gainText = IoihDisplayRows[0].drawRect;
  const std::vector<DWORD> shown = Drawn(column, gainText);

  // The step's upper half raises the gain; the switches toggle; the menus set values.
  Click(At(column, RowOf(CP_IN_IOIH_GAIN, StepIoihValue), -4));
  EXPECT_EQ(gIoihHotChannel, channel) << "the clicked strip became hot";
  EXPECT_NE(Drawn(column, gainText), shown) << "the gain text was not redrawn";
  const RECT lamp = IoihDisplayRows[3].drawRect;  // 48 V
  const std::vector<DWORD> off = Drawn(column, lamp);
  Click(At(column, RowOf(CP_IN_IOIH_48V, ToggleIoihSwitch)));
  EXPECT_NE(Drawn(column, lamp), off) << "the 48 V switch was not lit";
  Click(At(column, RowOf(CP_IN_IOIH_MIC_LINE, ToggleIoihSwitch)));
  Click(At(column, RowOf(CP_IN_IOIH_PAD, ToggleIoihSwitch)));
  Click(At(column, RowOf(CP_IN_IOIH_PAD, ToggleIoihSwitch)));
  sPopupAnswer = 12000 + 7;  // second gain +07
  Click(At(column, RowOf(CP_IN_IOIH_GAIN2, ShowIoihValueMenu)));
  const int32_t expected[5] = {31, 7, 1, 1, 0};
  for (int p = 0; p < 5; ++p) EXPECT_EQ(gChannelParams[0][channel][CP_IN_IOIH_GAIN + p], expected[p]) << p;
  for (int m = 1; m < MIXER_COUNT; ++m)
    for (int p = 0; p < 5; ++p) EXPECT_EQ(gChannelParams[m][channel][CP_IN_IOIH_GAIN + p], before[m][p]) << m << " " << p;
  EXPECT_EQ(gCurrentMixer, 3);
  EXPECT_EQ(gIoihView.firstStrip, 0) << "the view shows FOH's interface channels from 1, whatever the mixer";

  // The step's lower half lowers it, and stops at the row's minimum.
  gChannelParams[0][channel][CP_IN_IOIH_GAIN] = 11;
  for (int i = 0; i < 3; ++i) Click(At(column, RowOf(CP_IN_IOIH_GAIN, StepIoihValue), 6));
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_IOIH_GAIN], 10);
}

TEST_F(IoihViewTest, ANameStripBandMakesAGangAndARightClickThereClearsIt) {
  const MixerViewState& v = gIoihView;
  const int y = gTitleBarHeight + (v.moduleTop - gTitleBarHeight) / 2;
  const POINT from = Screen(v.stripWidth * 2 + 20, y), to = Screen(v.stripWidth * 4 + 20, y);
  KuvInjectMouse(WM_LBUTTONDOWN, from.x, from.y, 0, 0);
  Pump();
  KuvInjectMouse(WM_MOUSEMOVE, to.x, to.y, 0, 0);
  Pump();
  KuvInjectMouse(WM_LBUTTONUP, to.x, to.y, 0, 0);
  Pump();
  EXPECT_EQ(gIoihSelectionCount, 3);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(gIoihSelection[c], c >= 2 && c <= 4 ? 1 : 0) << c;
  EXPECT_EQ(gIoihSelectAnchor, 4) << "the band's end anchors the next one";

  // A switch of a selected strip moves the whole gang, and no other strip.
  Click(At(3, RowOf(CP_IN_IOIH_48V, ToggleIoihSwitch)));
  for (int c = 0; c < 8; ++c) EXPECT_EQ(gChannelParams[0][c][CP_IN_IOIH_48V], c >= 2 && c <= 4 ? 1 : 0) << c;
  EXPECT_EQ(gSelectionCount, 0) << "the console's own selection is not touched";

  Click(from, true);
  EXPECT_EQ(gIoihSelectionCount, 0);
  EXPECT_EQ(sChannelMenus, 0) << "a right click on the name strip opens no menu";
}

TEST_F(IoihViewTest, PagesAndStepsStopAtTheEnds) {
  const MixerViewState& v = gIoihView;
  ASSERT_EQ(v.visibleStrips, 10);
  struct Case {
    int first, hot, right, page;
    int hotAfter, firstAfter;
  } cases[] = {
      {110, 115, 1, 1, 119, 110}, {100, 100, 1, 1, 110, 110}, {5, 7, 0, 1, 0, 0},
      {0, 0, 0, 1, 0, 0},         {110, 119, 1, 0, 119, 110}, {110, 119, 1, 1, 119, 110},
      {30, 39, 1, 0, 40, 31},     {30, 30, 0, 0, 29, 29},     {40, 45, 0, 1, 30, 30},
  };
  for (const Case& c : cases) {
    SetIoihMixerFirstStrip(c.first);
    SelectIoihChannel(c.hot, 0);
    ASSERT_EQ(v.firstStrip, c.first);
    ASSERT_EQ(gIoihHotChannel, c.hot);
    StepIoihMixerHotStrip(c.right, c.page);
    EXPECT_EQ(gIoihHotChannel, c.hotAfter) << "from " << c.hot << " at " << c.first;
    EXPECT_EQ(v.firstStrip, c.firstAfter) << "from " << c.hot << " at " << c.first;
    EXPECT_EQ(gViewStrips[VN_IOIH].firstStrip, v.firstStrip);
  }
  // The keys: End, Home and Shift+Left; the console's hot strip never moves.
  const int hotStrip = gHotStrip;
  Key(VK_END);
  EXPECT_EQ(gIoihHotChannel, 119);
  EXPECT_EQ(v.firstStrip, 110);
  KuvInjectKey(VK_SHIFT, TRUE);
  Key(VK_LEFT);
  KuvInjectKey(VK_SHIFT, FALSE);
  EXPECT_EQ(gIoihHotChannel, 100);
  EXPECT_EQ(v.firstStrip, 100);
  Key(VK_HOME);
  EXPECT_EQ(gIoihHotChannel, 0);
  EXPECT_EQ(gHotStrip, hotStrip);
  // The wheel: towards the operator steps right, away steps left.
  const POINT over = Screen(40, v.moduleTop + 100);
  KuvInjectMouse(WM_MOUSEWHEEL, over.x, over.y, -120, 0);
  Pump();
  EXPECT_EQ(gIoihHotChannel, 1);
  KuvInjectMouse(WM_MOUSEWHEEL, over.x, over.y, 120, 0);
  Pump();
  EXPECT_EQ(gIoihHotChannel, 0);
}

TEST_F(IoihViewTest, TheChannelMenuListsTheInterfaceChannelsInColumnsOfThirty) {
  const MixerViewState& v = gIoihView;
  SelectIoihChannel(7, 0);
  sChannelMenuAnswer = CHANNEL_MENU_FIRST_ID + 7;  // the hot channel: nothing changes
  ShowIoihMixerChannelMenu(1);
  ASSERT_EQ(sMenuTexts.size(), 120u);
  EXPECT_EQ(sMenuTexts[0], "IOIH - 001");
  EXPECT_EQ(sMenuTexts[119], "IOIH - 120");
  for (int i = 0; i < 120; ++i) {
    EXPECT_EQ((sMenuStates[i] & MF_MENUBARBREAK) != 0, i == 30 || i == 60 || i == 90) << i;
    EXPECT_EQ((sMenuStates[i] & MF_CHECKED) != 0, i == 7) << i;
  }
  EXPECT_EQ(gIoihHotChannel, 7);
  EXPECT_EQ(v.firstStrip, 0);
  // Another channel becomes hot and first, the last page kept full.
  sChannelMenuAnswer = CHANNEL_MENU_FIRST_ID + 50;
  ShowIoihMixerChannelMenu(1);
  EXPECT_EQ(gIoihHotChannel, 50);
  EXPECT_EQ(v.firstStrip, 50);
  sChannelMenuAnswer = CHANNEL_MENU_FIRST_ID + 117;
  ShowIoihMixerChannelMenu(1);
  EXPECT_EQ(gIoihHotChannel, 117);
  EXPECT_EQ(v.firstStrip, 110);
  sChannelMenuAnswer = 0;  // dismissed
  ShowIoihMixerChannelMenu(1);
  EXPECT_EQ(gIoihHotChannel, 117);
}

TEST_F(IoihViewTest, AnInputSelectsTheInterfaceChannelOfItsDevicePair) {
  struct Case {
    int32_t source, mode;
    int expected;  // -1: the view stays where it is
  } cases[] = {
      {3, 4, 5},   {3, 3, 4},   {3, 0, 4},    {1, 4, 1},     {60, 4, 119}, {60, 1, 118},
      {0, 0, -1},  {-1, 0, -1}, {61, 0, -1},  {4096, 0, -1}, {8195, 4, -1}, {0x3000, 0, -1},
  };
  const int input = 12;
  for (const Case& c : cases) {
    SelectIoihChannel(40, 1);
    gChannelParams[0][input][CP_IN_SOURCE] = c.source;
    gChannelParams[0][input][CP_IN_MODE] = c.mode;
    EXPECT_EQ(IoihChannelOfInput(input), c.expected) << c.source << " mode " << c.mode;
    ShowIoihChannelOfInput(input);
    EXPECT_EQ(gIoihHotChannel, c.expected == -1 ? 40 : c.expected) << c.source << " mode " << c.mode;
    if (c.expected != -1) {
      EXPECT_EQ(gIoihView.firstStrip, std::min(c.expected, 110));
    }
  }
  // A MON mixer's source words do not count, and a return feeds no interface channel.
  SelectIoihChannel(40, 1);
  gChannelParams[0][input][CP_IN_SOURCE] = 0;
  gChannelParams[2][input][CP_IN_SOURCE] = 3;
  SelectMixer(2);
  ShowIoihChannelOfInput(input);
  EXPECT_EQ(gIoihHotChannel, 40);
  EXPECT_EQ(IoihChannelOfInput(FIRST_RETURN), -1);
}

TEST_F(IoihViewTest, TheWindowKeepsItsHeightAndSizesInWholeStrips) {
  const MixerViewState& v = gIoihView;
  RECT r;
  GetWindowRect(v.window, &r);
  const int height = v.moduleTop + v.moduleHeight + gThickFrameExtraHeight;
  EXPECT_EQ(r.bottom - r.top, height);
  for (int tried : {height + 200, height - 60, 40}) {
    SetWindowPos(v.window, nullptr, 0, 0, r.right - r.left, tried, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT now;
    GetWindowRect(v.window, &now);
    EXPECT_EQ(now.bottom - now.top, height) << tried;
  }
  // Sizing snaps to whole strips, moving the dragged edge.
  RECT sizing{100, 50, 100 + 5 * v.stripWidth + v.stripWidth / 2 + gThickFrameExtraWidth, 50 + height};
  SendMessage(v.window, WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&sizing));
  EXPECT_EQ(sizing.right - sizing.left, 5 * v.stripWidth + gThickFrameExtraWidth);
  EXPECT_EQ(sizing.right, 100 + 5 * v.stripWidth + v.stripWidth / 2 + gThickFrameExtraWidth) << "the right edge stays";
  RECT wide{0, 0, 200 * v.stripWidth, height};
  SendMessage(v.window, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&wide));
  EXPECT_EQ(wide.right, 120 * v.stripWidth + gThickFrameExtraWidth);
  EXPECT_EQ(wide.left, 0);
  // Large title bars: the module moves below the taller title and the window grows with it.
  const int32_t top = v.moduleTop;
  for (int large : {2, 0}) {
    gPrefs.touchScreenMode = large;
    RelayoutForTitleBarSize();
    UpdateWindow(v.window);
    Pump();
    EXPECT_EQ(v.moduleTop, gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight);
    EXPECT_EQ(v.moduleTop > top, large == 2);
    RECT now;
    GetWindowRect(v.window, &now);
    EXPECT_EQ(now.bottom - now.top, v.moduleTop + v.moduleHeight + gThickFrameExtraHeight) << large;
  }
}

TEST_F(IoihViewTest, AQuickRightClickOpensTheChannelMenuAndAHeldOneDoesNothing) {
  const MixerViewState& v = gIoihView;
  const POINT p = Screen(3 * v.stripWidth + 40, v.moduleTop + 150);
  sChannelMenuAnswer = CHANNEL_MENU_FIRST_ID + 60;
  Click(p, true);
  EXPECT_EQ(sChannelMenus, 1);
  EXPECT_EQ(gIoihHotChannel, 60);
  EXPECT_EQ(v.firstStrip, 60);
  // Held past 200 ms: the press waits out the hold test, then nothing happens.
  KuvInjectMouse(WM_RBUTTONDOWN, p.x, p.y, 0, 0);
  Pump();
  KuvInjectMouse(WM_RBUTTONUP, p.x, p.y, 0, 0);
  Pump();
  EXPECT_EQ(sChannelMenus, 1);
  EXPECT_EQ(v.firstStrip, 60);
  EXPECT_EQ(gModuleDragArmed, 0);
  // The title bar takes a right click without a menu.
  Click(Screen(20, gTitleBarHeight / 2), true);
  EXPECT_EQ(sChannelMenus, 1);
}

}  // namespace
