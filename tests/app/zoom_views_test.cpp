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
  // I on an input also asks for the IOIH channel that feeds it.
  MakeHot(7);
  Key(v.window, 'I');
  EXPECT_EQ(gIoihShownChannel, 7);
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

}  // namespace
