// The Zoom, Exploded and Wide views in the started program, headless: the section letters per
// kind of the hot channel, the section hold of the Zoom lock, Ctrl+Page keys, Ctrl+right click
// to the Full view; the Exploded view popping up beside a Full strip, closing on a plain right
// click, showing a MON mixer's strip while FOH is current, and storing the edited taper; the
// Wide view's width by kind.
#include <cstring>
#include <vector>

#include "app/skin/skin.h"
#include "app_fixture.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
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

class ZoomViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_NE(gZoomView.window, nullptr);
    ASSERT_NE(gEpldView.window, nullptr);
    DispatchMenuCommand(40005);
    Pump();
  }
  void TearDown() override {
    for (int vk : {VK_CONTROL, VK_SHIFT}) KuvInjectKey(vk, FALSE);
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
  static void Key(HWND window, int vk, int modifier = 0) {
    if (modifier) KuvInjectKey(modifier, TRUE);
    Pump();
    SendMessage(window, WM_KEYDOWN, vk, 0);
    if (modifier) KuvInjectKey(modifier, FALSE);
    Pump();
  }
  static int32_t Bottom(const MixerViewState& v) { return v.scrollY + v.clientRect.bottom - v.moduleTop; }
  static void MakeHot(int channel) {
    SelectHotChannel(channel, 0, VIEW_NONE);
    ASSERT_EQ(gStripOrder[0][gHotStrip], channel);
  }
  ProgramFolder folder_{"zoom_views"};
};

TEST_F(ZoomViewsTest, ShowsZoomModulesWithTheirLimits) {
  const MixerViewState& v = gZoomView;
  EXPECT_TRUE(IsWindowVisible(v.window));
  EXPECT_EQ(v.stripWidth, SkinInfo(SkinModuleSlot(CK_INPUT, 1)).bmWidth);
  EXPECT_EQ(v.moduleTop, gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight);
  EXPECT_EQ(v.minTrackHeight, v.moduleTop + gThickFrameExtraHeight + 350);
  EXPECT_EQ(v.maxTrackHeight, v.moduleHeight + v.moduleTop + gThickFrameExtraHeight);
  EXPECT_EQ(gViewStrips[VN_ZOOM].visibleCount, v.visibleStrips);
  EXPECT_EQ(GetMenuState(gMainMenu, 40005, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  char title[160];
  FormatViewTitle("Z Mixer", 0, title, sizeof title);
  EXPECT_STREQ(title, "Z Mixer  [ Mixer - FOH - Main ]");
}

TEST_F(ZoomViewsTest, SectionLettersMoveByTheHotChannelsKind) {
  MixerViewState& v = gZoomView;
  struct Case {
    int channel;
    char key;
    int32_t line;  // brought to the bottom edge; 0: the view stays where it was
  } cases[] = {
      {0, 'E', 1168},           {0, 'D', 1898}, {0, 'X', 2026},           {0, 'A', 3090},
      {0, 'F', 4293},           {0, 'I', 240},  {FIRST_RETURN, 'I', 0},   {FIRST_RETURN, 'E', 0},
      {FIRST_RETURN, 'D', 0},   {FIRST_RETURN, 'X', 0},  {FIRST_RETURN, 'A', 2700}, {FIRST_RETURN, 'O', 3433},
      {FIRST_OUTPUT, 'A', 0},   {FIRST_OUTPUT, 'L', 3945}, {FIRST_OUTPUT, 'F', 4293},
  };
  for (const Case& c : cases) {
    MakeHot(c.channel);
    SetZoomMixerScroll(1000);  // a place no case lands on
    Key(v.window, c.key);
    const int32_t expected =
        c.line == 0 ? 1000 : PlaceSectionLine(c.line, v.clientRect.bottom, v.moduleTop, v.moduleHeight, 1);
    EXPECT_EQ(v.scrollY, expected) << "channel " << c.channel << " key " << c.key;
    EXPECT_EQ(gViewStrips[VN_ZOOM].scrollY, v.scrollY);
  }
  // I on an input also selects the IOIH channel that feeds it (device pair 4, left half).
  gChannelParams[0][7][CP_IN_SOURCE] = 4;
  MakeHot(7);
  Key(v.window, 'I');
  EXPECT_EQ(gIoihHotChannel, 6);
}

TEST_F(ZoomViewsTest, SectionHoldKeepsTheZoomButAShownExplodedViewMoves) {
  MixerViewState& z = gZoomView;
  MixerViewState& e = gEpldView;
  MakeHot(3);
  SetZoomMixerScroll(500);
  KuvInjectKey(VK_SHIFT, TRUE);
  Pump();
  ToggleZoomMixerLock();
  KuvInjectKey(VK_SHIFT, FALSE);
  ASSERT_EQ(z.locked, ZOOM_LOCK_HOLD);
  e.visible = 1;
  ShowWindow(e.window, SW_SHOW);
  Pump();
  Key(z.window, 'D');
  EXPECT_EQ(z.scrollY, 500) << "section hold";
  EXPECT_EQ(e.scrollY, PlaceSectionLine(1898, e.clientRect.bottom, e.moduleTop, z.moduleHeight, 1));
  EXPECT_EQ(gViewStrips[VN_EPLD].currentStrip, gHotStrip);
  ToggleZoomMixerLock();
  EXPECT_EQ(z.locked, ZOOM_LOCK_OFF);
  ToggleZoomMixerLock();
  EXPECT_EQ(z.locked, ZOOM_LOCK_ON) << "without Shift the lock is a plain one";
}

TEST_F(ZoomViewsTest, PageKeysStepSectionsAndCtrlGoesToTheEnds) {
  MixerViewState& v = gZoomView;
  MakeHot(0);
  SetZoomMixerScroll(0);
  Key(v.window, VK_NEXT, VK_CONTROL);
  EXPECT_EQ(Bottom(v), v.moduleHeight) << "Ctrl+Page Down shows the bottom of the module";
  Key(v.window, VK_NEXT);
  EXPECT_EQ(Bottom(v), v.moduleHeight) << "nothing below the bottom";
  Key(v.window, VK_PRIOR);
  EXPECT_EQ(Bottom(v), 4293) << "the module's last 3 pixels lie below the fader line";
  Key(v.window, VK_PRIOR);
  EXPECT_EQ(Bottom(v), 3945);
  Key(v.window, VK_PRIOR, VK_CONTROL);
  EXPECT_EQ(v.scrollY, 0);
  // Page Up from a section within the visible height gives the top.
  SetZoomMixerScroll(0);
  Key(v.window, VK_PRIOR);
  EXPECT_EQ(v.scrollY, 0);
}

TEST_F(ZoomViewsTest, CtrlRightClickShowsTheFullViewAtThatStrip) {
  MixerViewState& v = gZoomView;
  HideFullMixerWindow();
  const int strip = v.firstStrip + 2;
  POINT p{2 * v.stripWidth + 40, v.moduleTop + 100};
  ClientToScreen(v.window, &p);
  KuvInjectKey(VK_CONTROL, TRUE);
  KuvInjectMouse(WM_RBUTTONDOWN, p.x, p.y, 0, 0);
  KuvInjectMouse(WM_RBUTTONUP, p.x, p.y, 0, 0);
  Pump();
  KuvInjectKey(VK_CONTROL, FALSE);
  EXPECT_EQ(gHotStrip, strip);
  EXPECT_TRUE(gFullView.visible);
  EXPECT_EQ(gFullView.firstStrip, std::min(strip, VIEW_MAX_STRIPS - gFullView.visibleStrips));
}

// A double click on the EQ cell of a Full strip pops the Exploded view up beside that strip,
// flush with the Full view's edge near either end, scrolled so that line 1168 is at its bottom.
TEST_F(ZoomViewsTest, ADoubleClickOnAFullSectionCellOpensTheExplodedViewBesideTheStrip) {
  DispatchMenuCommand(40004);
  Pump();
  MixerViewState& f = gFullView;
  MixerViewState& e = gEpldView;
  ASSERT_TRUE(f.visible);
  ASSERT_GE(f.visibleStrips, 4);
  f.scrollY = 0;
  RECT full{};
  GetWindowRect(f.window, &full);
  for (int column : {0, f.visibleStrips - 1}) {
    const int strip = f.firstStrip + column;
    const int x = column * f.stripWidth + 10, y = f.moduleTop + 40;
    POINT at{x, y};
    ClientToScreen(f.window, &at);
    for (UINT m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}) KuvInjectMouse(m, at.x, at.y, 0, 0);
    Pump();
    ASSERT_TRUE(e.visible) << column;
    EXPECT_TRUE(IsWindowVisible(e.window));
    EXPECT_EQ(e.shownStrip, strip);
    EXPECT_EQ(e.viewMixer, 0);
    EXPECT_EQ(e.returnFocus, f.window);
    RECT r{};
    GetWindowRect(e.window, &r);
    if (column == 0) EXPECT_EQ(r.left, full.left) << "flush with the Full view's left edge";
    else EXPECT_EQ(r.right, full.right) << "flush with the Full view's right edge";
    EXPECT_EQ(e.scrollY, PlaceSectionLine(1168, e.clientRect.bottom, e.moduleTop, e.moduleHeight, 1));
    EXPECT_EQ(gMeterViewPlaces[MV_EPLD].clientHeight, e.clientRect.bottom);
    // A plain right click in its modules closes it and gives the Full view the focus back.
    POINT p{20, e.moduleTop + 60};
    ClientToScreen(e.window, &p);
    KuvInjectMouse(WM_RBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_RBUTTONUP, p.x, p.y, 0, 0);
    Pump();
    EXPECT_FALSE(e.visible);
    EXPECT_FALSE(IsWindowVisible(e.window));
    EXPECT_EQ(gActiveWindow, f.window);
  }
}

TEST_F(ZoomViewsTest, TheExplodedViewShowsAMonMixersStripWhileFohIsCurrent) {
  DispatchMenuCommand(40434);
  Pump();
  MixerViewState& e = gEpldView;
  ASSERT_NE(gMonFView.window, nullptr);
  gHitView = gMonFView.window;
  gEditStrip = 5;
  gEditMixer = 3;
  gDragState.cursorX = 10;
  gDragState.cursorY = 100;
  gCurrentControl = ControlRow{};
  gCurrentControl.maxValue = ZOOM_LINE_FADER;
  ShowExplodedAtSection();
  Pump();
  ASSERT_TRUE(e.visible);
  EXPECT_EQ(gCurrentMixer, 0);
  EXPECT_EQ(e.viewMixer, 3);
  EXPECT_EQ(gMeterViewPlaces[MV_EPLD].viewMixer, 3);
  // Its presses carry the MON mixer.
  gDragState.cursorY = e.moduleTop + 10;
  LocateEpldMixerCursor();
  EXPECT_EQ(gEditMixer, 3);
  EXPECT_EQ(gEditChannel, gStripOrder[3][5]);
  // The Zoom view's jump moves it even when it is locked.
  ToggleEpldMixerLock();
  MakeHot(2);
  JumpZoomMixerToSection(0, ZOOM_LINE_EQ);
  EXPECT_EQ(e.scrollY, PlaceSectionLine(1168, e.clientRect.bottom, e.moduleTop, e.moduleHeight, 1));
  ToggleEpldMixerLock();
}

TEST_F(ZoomViewsTest, HidingTheTaperEditorStoresTheCustomLaw) {
  MixerViewState& e = gEpldView;
  DispatchMenuCommand(40194);
  Pump();
  ASSERT_EQ(gTaperEditOpen, 1);
  EXPECT_TRUE(e.visible);
  EXPECT_EQ(gStripOrder[e.viewMixer][e.shownStrip], 0) << "input 1";
  EXPECT_EQ(e.scrollY, PlaceSectionLine(4293, e.clientRect.bottom, e.moduleTop, e.moduleHeight, 1));
  DispatchMenuCommand(40194);  // open already: nothing more
  gFaderTaper.travelPercent[2] += 3;
  const FaderTaper edited = gFaderTaper;
  SendMessage(e.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(gTaperEditOpen, 0);
  EXPECT_FALSE(e.visible);
  EXPECT_EQ(std::memcmp(&gFaderLawPresets[FL_CUSTOM], &edited, sizeof edited), 0);
}

// The Wide window takes the width of the shown kind's module at the same place and height.
TEST_F(ZoomViewsTest, TheWideWindowTakesTheWidthOfTheShownKind) {
  MixerViewState& w = gWideView;
  MakeHot(FIRST_RETURN - 1);
  DispatchMenuCommand(40131);  // View / Wide Mixer: the hot channel
  Pump();
  ASSERT_TRUE(w.visible);
  EXPECT_EQ(gStripOrder[0][w.shownStrip], FIRST_RETURN - 1);
  RECT before{};
  GetWindowRect(w.window, &before);
  EXPECT_EQ(before.right - before.left, WideModuleWidth(CK_INPUT) + gThickFrameExtraWidth);
  Key(w.window, VK_LEFT);  // another input: the size stays
  RECT same{};
  GetWindowRect(w.window, &same);
  EXPECT_EQ(same.right - same.left, before.right - before.left);
  Key(w.window, VK_RIGHT);
  Key(w.window, VK_RIGHT);  // the last input to return 1
  EXPECT_EQ(gStripOrder[0][w.shownStrip], FIRST_RETURN);
  RECT after{};
  GetWindowRect(w.window, &after);
  EXPECT_EQ(after.right - after.left, WideModuleWidth(CK_RETURN) + gThickFrameExtraWidth);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_NE(WideModuleWidth(CK_RETURN), WideModuleWidth(CK_INPUT));
  // End: strip position 126; Home: 0.
  Key(w.window, VK_END);
  EXPECT_EQ(w.shownStrip, 126);
  EXPECT_EQ(gHotStrip, 126);
  GetWindowRect(w.window, &after);
  EXPECT_EQ(after.right - after.left, WideModuleWidth(CK_OUTPUT) + gThickFrameExtraWidth);
  Key(w.window, VK_HOME);
  EXPECT_EQ(w.shownStrip, 0);
  // A MON mixer draws the MON module in the FOH module's width.
  SelectMixer(2);
  Pump();
  GetWindowRect(w.window, &after);
  EXPECT_EQ(after.right - after.left, WideModuleWidth(CK_INPUT) + gThickFrameExtraWidth);
  SelectMixer(0);
  // Hidden, a hot change to another kind resizes at the next showing.
  SendMessage(w.window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(w.visible);
  MakeHot(FIRST_OUTPUT + 3);
  EXPECT_EQ(w.lastKind, -1);
  ShowWideMixer(-1);
  GetWindowRect(w.window, &after);
  EXPECT_EQ(after.right - after.left, WideModuleWidth(CK_OUTPUT) + gThickFrameExtraWidth);
  // Closing the session forgets the kind, also when the hot channel stays.
  MakeHot(0);
  SendMessage(w.window, WM_CLOSE, 0, 0);
  w.lastKind = CK_INPUT;
  gSessionModified = 0;
  CloseSession(1, 1, 1);
  EXPECT_EQ(w.lastKind, -1);
}

// A press on a Full section cell makes its channel hot and scrolls the shown Zoom view (not in
// section hold), and the Full view still handles the press.
TEST_F(ZoomViewsTest, FullSectionCellsScrollTheZoomViewAndAreHandedBack) {
  DispatchMenuCommand(40004);
  Pump();
  MixerViewState& f = gFullView;
  MixerViewState& z = gZoomView;
  f.scrollY = 0;
  auto press = [&](int column, int moduleY) {
    POINT at{column * f.stripWidth + 18, f.moduleTop + moduleY};
    ClientToScreen(f.window, &at);
    KuvInjectMouse(WM_LBUTTONDOWN, at.x, at.y, 0, 0);
    Pump();
    const int armed = gModuleDragArmed;
    KuvInjectMouse(WM_LBUTTONUP, at.x, at.y, 0, 0);
    Pump();
    return armed;
  };
  SetZoomMixerScroll(0);
  EXPECT_EQ(press(2, 41), 1) << "the Full view went on with the press (module drag armed)";
  EXPECT_EQ(gHotStrip, f.firstStrip + 2);
  EXPECT_EQ(z.scrollY, PlaceSectionLine(1168, z.clientRect.bottom, z.moduleTop, z.moduleHeight, 1));
  // Section hold: the Zoom view stays; the source cell also asks for the IOIH channel.
  z.locked = ZOOM_LOCK_HOLD;
  SetZoomMixerScroll(700);
  gChannelParams[0][gStripOrder[0][f.firstStrip + 4]][CP_IN_SOURCE] = 9;
  press(4, 12);
  EXPECT_EQ(z.scrollY, 700);
  EXPECT_EQ(gIoihHotChannel, 16);
  z.locked = ZOOM_LOCK_OFF;
}

// Ctrl + right click on a Full section cell opens the Zoom view at that strip with the line at
// its bottom edge (no clamp); a plain right click is handed back to the Full view's menu.
TEST_F(ZoomViewsTest, CtrlRightClickOnAFullSectionCellOpensTheZoomViewThere) {
  static int menus = 0;
  menus = 0;
  gChannelMenuHook = [](HMENU) {
    ++menus;
    return 0;
  };
  DispatchMenuCommand(40004);
  Pump();
  MixerViewState& f = gFullView;
  MixerViewState& z = gZoomView;
  HideZoomMixerWindow();
  f.scrollY = 0;
  POINT at{3 * f.stripWidth + 18, f.moduleTop + 157};  // output assigns: line 3433
  ClientToScreen(f.window, &at);
  KuvInjectMouse(WM_RBUTTONDOWN, at.x, at.y, 0, 0);
  KuvInjectMouse(WM_RBUTTONUP, at.x, at.y, 0, 0);
  Pump();
  EXPECT_EQ(menus, 1) << "a plain right click falls through to the channel menu";
  EXPECT_FALSE(z.visible);
  // The menu flushes the mouse input queued behind it: the next click comes after it, and a few
  // pixels aside so that it is no double click.
  at.x += 8;
  KuvInjectKey(VK_CONTROL, TRUE);
  Pump();
  KuvInjectMouse(WM_RBUTTONDOWN, at.x, at.y, 0, 0);
  KuvInjectMouse(WM_RBUTTONUP, at.x, at.y, 0, 0);
  Pump();
  KuvInjectKey(VK_CONTROL, FALSE);
  gChannelMenuHook = nullptr;
  EXPECT_EQ(menus, 1);
  ASSERT_TRUE(z.visible);
  EXPECT_EQ(GetMenuState(gMainMenu, 40005, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(z.firstStrip, std::min(f.firstStrip + 3, VIEW_MAX_STRIPS - z.visibleStrips));
  EXPECT_EQ(z.scrollY, PlaceSectionLine(3433, z.clientRect.bottom, z.moduleTop, z.moduleHeight, 1));
  EXPECT_EQ(gActiveWindow, z.window);
}

// With two screens top to bottom and the Full view in the lower half, the Exploded view opens at
// half the screen height + 2, half the screen height - 2 tall.
TEST_F(ZoomViewsTest, TheExplodedViewOpensInTheLowerScreenOfADualTopToBottomPair) {
  DispatchMenuCommand(40004);
  Pump();
  MixerViewState& f = gFullView;
  MixerViewState& e = gEpldView;
  gPrefs.monitorConfig = 2;
  const int half = gScreenHeight / 2;
  ASSERT_GT(half - 2, e.minTrackHeight) << "the screen is too low for the case";
  SetWindowPos(f.window, nullptr, 0, half + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  f.scrollY = 0;
  gHitView = f.window;
  gEditStrip = 2;
  gEditMixer = 0;
  gDragState.cursorX = 2 * f.stripWidth + 18;
  gDragState.cursorY = f.moduleTop + 41;
  gCurrentControl = ControlRow{};
  gCurrentControl.maxValue = ZOOM_LINE_EQ;
  ShowExplodedAtSection();
  Pump();
  RECT r{};
  GetWindowRect(e.window, &r);
  EXPECT_EQ(r.top, half + 2);
  EXPECT_EQ(r.bottom - r.top, half - 2);
  EXPECT_EQ(e.maxTrackHeight, half - 2);
  gPrefs.monitorConfig = 0;
}

}  // namespace
