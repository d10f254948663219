// The Touch section view in the started program, headless: where it opens beside the pointer,
// its page sizes and fixed window size, page 0 selecting the input's I/O-interface channel, the
// rules that hide it, the effect-patch buttons, the quick right click that closes it, and the
// window height on a short screen.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/skin/skin.h"
#include "app_fixture.h"
#include "fxhost/fxhost.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/layouts/layout_types.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "win32_testing.h"

namespace {
StartupSystemFacts sFacts;
void Facts(StartupSystemFacts* facts) {
  facts->screenWidth = sFacts.screenWidth;
  facts->screenHeight = sFacts.screenHeight;
  facts->bitsPerPixel = sFacts.bitsPerPixel;
  facts->physicalMemory = sFacts.physicalMemory;
  std::strcpy(facts->programFile, sFacts.programFile);
}

// The pump's clock for the right click's hold test: it reads `start`, then `release`, and
// only at the read after that posts the button's release to the view.
DWORD sClockStart = 0, sClockRelease = 0;
int sClockReads = 0;
DWORD FakeClock() {
  ++sClockReads;
  if (sClockReads == 1) return sClockStart;
  if (sClockReads == 3) PostMessage(gTouchSection.window, WM_RBUTTONUP, 0, 0);
  return sClockRelease;
}

class TouchSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(1920, 1200); }
  void Start(int width, int height) {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = width;
    sFacts.screenHeight = height;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    gBoxCalls.clear();
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_NE(gTouchSection.window, nullptr);
  }
  void TearDown() override {
    gPumpTickCount = GetTickCount;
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
  // Opens a page for a channel made hot, with the pointer at (x, y).
  static void Open(int channel, int page, int x = 300, int y = 200) {
    SelectHotChannel(channel, 0, VIEW_NONE);
    SetCursorPos(x, y);
    ShowTouchSection(page);
    Pump();
  }
  static SIZE PageBitmap(int page, int mixer) {
    const BITMAP& b = SkinInfo(TouchSectionPageSlot(page, mixer));
    return SIZE{b.bmWidth, b.bmHeight};
  }
  static RECT WindowRect() {
    RECT r{};
    GetWindowRect(gTouchSection.window, &r);
    return r;
  }
  ProgramFolder folder_{"touch_section"};
};

// Pixels of a rectangle (edges inclusive) of a device context.
std::vector<DWORD> Pixels(HDC dc, RECT r) {
  const RECT exclusive{r.left, r.top, r.right + 1, r.bottom + 1};
  std::vector<DWORD> out;
  int w = 0, h = 0;
  KuvReadDcPixels(dc, &exclusive, out, w, h);
  return out;
}

// The top-left w x h pixels of a skin element.
std::vector<DWORD> ElementPixels(const char* name, int w, int h) {
  for (int e = 0; e < SKIN_ELEMENT_COUNT; ++e) {
    if (std::strcmp(SkinElementNames[e], name) != 0) continue;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, SkinHandle(SB_ELEMENTS + e));
    std::vector<DWORD> out = Pixels(dc, RECT{0, 0, w - 1, h - 1});
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
  }
  ADD_FAILURE() << "no element " << name;
  return {};
}

TEST(TouchSectionOrigin, OpensBesideThePointerAndKeepsOffTheScreenSeam) {
  const int32_t savedWidth = gScreenWidth, savedHeight = gScreenHeight, savedTaskW = gTaskBarWidth,
                savedTaskH = gTaskBarHeight;
  gScreenWidth = 2000;
  gScreenHeight = 1200;
  gTaskBarWidth = 0;
  gTaskBarHeight = 40;  // usable 2000 x 1160: middles at 1000 and 580
  struct Case {
    int config;
    int x, y;
    POINT expected;
  } cases[] = {
      {MC_SINGLE, 100, 100, {110, 110}},
      {MC_SINGLE, 1800, 100, {2000 - 400 - 2, 110}},             // past the screen's right edge
      {MC_SINGLE, 100, 1000, {110, 1200 - 300 - 2}},             // past its bottom
      {MC_DUAL_LEFT_RIGHT, 800, 100, {1000 - 400 - 2, 110}},     // left screen near the middle
      {MC_DUAL_LEFT_RIGHT, 589, 100, {599, 110}},                // ends at the middle exactly: fits
      {MC_DUAL_LEFT_RIGHT, 1200, 100, {1210, 110}},              // the right screen: up to its edge
      {MC_DUAL_TOP_BOTTOM, 100, 400, {110, 580 - 300 - 2}},      // upper screen near the middle
      {MC_DUAL_TOP_BOTTOM, 100, 700, {110, 710}},
  };
  for (const Case& c : cases) {
    gPrefs.monitorConfig = c.config;
    const POINT at = TouchSectionOrigin(c.x, c.y, 400, 300);
    EXPECT_EQ(at.x, c.expected.x) << c.config << " " << c.x << "," << c.y;
    EXPECT_EQ(at.y, c.expected.y) << c.config << " " << c.x << "," << c.y;
  }
  gPrefs.monitorConfig = MC_SINGLE;
  gScreenWidth = savedWidth;
  gScreenHeight = savedHeight;
  gTaskBarWidth = savedTaskW;
  gTaskBarHeight = savedTaskH;
}

TEST_F(TouchSectionTest, CreatedHiddenOnTheAuxPageAndSizedToEachPageItOpens) {
  TouchSectionState& s = gTouchSection;
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(IsWindowVisible(s.window));
  EXPECT_EQ(s.page, TSP_AUX_SENDS);
  char title[64] = "";
  GetWindowText(s.window, title, sizeof title);
  EXPECT_STREQ(title, "T Section");
  EXPECT_EQ(GetWindowLong(s.window, GWL_EXSTYLE) & WS_EX_TOPMOST, WS_EX_TOPMOST);

  const int32_t moduleTop = gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight;
  for (int page : {TSP_EQUALIZER, TSP_AUX_SENDS, TSP_FX}) {
    Open(0, page);
    const SIZE bitmap = PageBitmap(page, 0);
    ASSERT_TRUE(s.visible) << page;
    EXPECT_TRUE(IsWindowVisible(s.window));
    EXPECT_EQ(s.page, page);
    EXPECT_EQ(s.pageWidth, bitmap.cx);
    EXPECT_EQ(s.pageHeight, bitmap.cy);
    EXPECT_EQ(s.moduleRect.top, moduleTop);
    EXPECT_EQ(s.trackWidth, bitmap.cx + gThickFrameExtraWidth);
    EXPECT_EQ(s.trackHeight, moduleTop + bitmap.cy + gThickFrameExtraHeight);
    const RECT r = WindowRect();
    EXPECT_EQ(r.left, 310);
    EXPECT_EQ(r.top, 210);
    EXPECT_EQ(r.right - r.left, s.trackWidth);
    EXPECT_EQ(r.bottom - r.top, s.trackHeight);
    EXPECT_EQ(s.shownStrip, gHotStrip);
    // The frame cannot resize it: both tracking limits are its size.
    MINMAXINFO mmi{};
    SendMessage(s.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, s.trackWidth);
    EXPECT_EQ(mmi.ptMaxTrackSize.x, s.trackWidth);
    EXPECT_EQ(mmi.ptMinTrackSize.y, s.trackHeight);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, s.trackHeight);
  }
  // A MON mixer shows the MON page.
  SelectMixer(3);
  Open(0, TSP_DYNAMICS);
  EXPECT_EQ(s.pageWidth, PageBitmap(TSP_DYNAMICS, 3).cx);
  EXPECT_EQ(s.pageHeight, PageBitmap(TSP_DYNAMICS, 3).cy);
  // A page outside 0-9 shows nothing.
  HideTouchSectionWindow();
  for (int page : {-1, 10}) {
    ShowTouchSection(page);
    EXPECT_FALSE(s.visible) << page;
    EXPECT_EQ(s.page, TSP_DYNAMICS);
  }
}

TEST_F(TouchSectionTest, TitleNamesThePageAndTheMixer) {
  char text[160];
  FormatTouchSectionTitle(TSP_EQUALIZER, 0, text, sizeof text);
  EXPECT_STREQ(text, "T Section - Equalizer  [ FOH - Main ]");
  FormatTouchSectionTitle(TSP_RET_INPUT_ATT, 7, text, sizeof text);
  EXPECT_STREQ(text, "T Section - Ret Input / Att  [ Mon 07 ]");
  std::strcpy(gChannelLabels[7][FIRST_OUTPUT], "Drums");
  FormatTouchSectionTitle(TSP_OUT_OUT_ASSIGN, 7, text, sizeof text);
  EXPECT_STREQ(text, "T Section - Out Assign  [ Mon 07 {Drums} ]");
  // FOH shows no label.
  std::strcpy(gChannelLabels[0][FIRST_OUTPUT], "Main");
  FormatTouchSectionTitle(TSP_AUX_MASTER, 0, text, sizeof text);
  EXPECT_STREQ(text, "T Section - Aux Master  [ FOH - Main ]");
}

TEST_F(TouchSectionTest, PageZeroSelectsTheInputsInterfaceChannelAndNoOtherPageDoes) {
  // Input 5 fed by pair 3 (interface channels 4 and 5): its left channel is channel 4.
  gChannelParams[0][5][CP_IN_SOURCE] = 3;
  gChannelParams[0][5][CP_IN_MODE] = 0;
  ASSERT_EQ(IoihChannelOfInput(5), 4);
  for (int page = 1; page < TSP_COUNT; ++page) {
    gIoihHotChannel = 0;
    Open(5, page);
    EXPECT_EQ(gIoihHotChannel, 0) << page;
  }
  Open(5, TSP_INPUT_ATT);
  EXPECT_EQ(gIoihHotChannel, 4);
  EXPECT_TRUE(gTouchSection.visible);
}

TEST_F(TouchSectionTest, EveryChangeOfWhatItShowsHidesIt) {
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"hot channel", [] { SelectHotChannel(9, 0, VIEW_NONE); }},
      {"current mixer", [] { SelectMixer(2); }},
      {"Monitor F strip", [] { SelectMonFMixerStrip(gMonFHotMixer == 4 ? 5 : 4, 0); }},
      {"F-key layout", [] { RecallFKeyLayout(1); }},
      {"close message", [] { SendMessage(gTouchSection.window, WM_CLOSE, 0, 0); }},
      {"close box",
       [] {
         const RECT& c = gTouchSection.closeRect;
         POINT p{(c.left + c.right) / 2, c.bottom / 2};
         ClientToScreen(gTouchSection.window, &p);
         KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
         KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
         Pump();
       }},
  };
  for (const Case& c : cases) {
    SelectMixer(0);
    Open(3, TSP_AUX_SENDS);
    ASSERT_TRUE(gTouchSection.visible) << c.what;
    c.change();
    EXPECT_FALSE(gTouchSection.visible) << c.what;
    EXPECT_FALSE(IsWindowVisible(gTouchSection.window)) << c.what;
    EXPECT_FALSE(gTouchSectionView.visible) << c.what;
  }
  // The same hot channel or mixer again leaves it open.
  SelectMixer(0);
  Open(3, TSP_AUX_SENDS);
  SelectHotChannel(3, 0, VIEW_NONE);
  SelectMixer(0);
  EXPECT_TRUE(gTouchSection.visible);
}

TEST_F(TouchSectionTest, EffectPatchButtonsGiveWayToTheirWindows) {
  struct Case {
    void (*button)();
    HWND* window;
    UINT item;
  } cases[] = {
      {OnTouchSectionFxPreButton, &gFxPrePatchesWindow, 40110},
      {OnTouchSectionFxPostButton, &gFxPostPatchesWindow, 40111},
      {OnTouchSectionFxSoloButton, &gFxSoloPatchesWindow, 40387},
  };
  for (const Case& c : cases) {
    ASSERT_NE(*c.window, nullptr);
    ShowWindow(*c.window, SW_HIDE);
    Open(0, TSP_FX, 400, 300);
    c.button();
    Pump();
    EXPECT_FALSE(gTouchSection.visible);
    EXPECT_TRUE(IsWindowVisible(*c.window)) << c.item;
    EXPECT_EQ(GetMenuState(gMainMenu, c.item, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED)) << c.item;
  }
}

// A right button released within 200 ms of its press closes the view; a longer press does not.
TEST_F(TouchSectionTest, AQuickRightClickOnThePageClosesItAndALongerPressDoesNot) {
  for (DWORD held : {199u, 200u}) {
    Open(0, TSP_AUX_SENDS);
    POINT p{gTouchSection.pageWidth - 3, gTouchSection.moduleRect.top + gTouchSection.pageHeight - 3};
    ClientToScreen(gTouchSection.window, &p);
    sClockStart = 1000;
    sClockRelease = 1000 + held;
    sClockReads = 0;
    gPumpTickCount = FakeClock;
    KuvInjectMouse(WM_RBUTTONDOWN, p.x, p.y, 0, 0);
    Pump();
    gPumpTickCount = GetTickCount;
    EXPECT_EQ(gTouchSection.visible, held < 200 ? 0 : 1) << held;
    Pump();
    EXPECT_EQ(gTouchSection.visible, held < 200 ? 0 : 1) << held;
  }
}

// The source text follows the channel mode: pair names for modes 0-2 and 5-6, odd and even
// names for 3 and 4, for inputs and returns alike; a change on a channel the page does not show
// leaves it alone.
TEST_F(TouchSectionTest, TheSourceTextFollowsTheModeOfTheShownChannelOnly) {
  const RECT text{368, 39, 447, 60};
  struct Case {
    int channel, page, sourceParam, modeParam;
  } cases[] = {{2, TSP_INPUT_ATT, CP_IN_SOURCE, CP_IN_MODE}, {FIRST_RETURN + 1, TSP_RET_INPUT_ATT, CP_RTN_SOURCE, CP_RTN_MODE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    gChannelParams[0][c.channel][c.sourceParam] = 2;  // "03-04", odd "03", even "04"
    gChannelParams[0][c.channel][c.modeParam] = 0;
    Open(c.channel, c.page);
    TouchSectionState& s = gTouchSection;
    const RECT r = text;
    auto shown = [&](int mode) {
      gChannelParams[0][c.channel][c.modeParam] = mode;
      DrawTouchSectionParam(s.shownStrip, c.sourceParam);
      return Pixels(s.bufferDc, r);
    };
    const std::vector<DWORD> pairs = shown(0);
    ASSERT_FALSE(pairs.empty());
    for (int mode : {1, 2, 5, 6}) EXPECT_EQ(shown(mode), pairs) << "mode " << mode;
    const std::vector<DWORD> odd = shown(3), even = shown(4);
    EXPECT_NE(odd, pairs);
    EXPECT_NE(even, pairs);
    EXPECT_NE(odd, even);
    // Another strip's change draws nothing here.
    gChannelParams[0][c.channel][c.modeParam] = 0;
    DrawTouchSectionParam(s.shownStrip + 1, c.sourceParam);
    EXPECT_EQ(Pixels(s.bufferDc, r), even);
  }
}

// A patch switch does nothing while its patch is empty (0); with effects in the patch it
// toggles on (1) and bypass (2), its lamp showing the bypass image at 2. The press acts on the
// gang of the click that opened the page, which the page's own walk leaves as it was.
TEST_F(TouchSectionTest, PatchSwitchesToggleOnlyWithEffectsAndTheirGangComesAlong) {
  const int channel = 3, member = 4;
  gChannelParams[0][channel][CP_IN_PREFX] = 0;
  gChannelParams[0][member][CP_IN_PREFX] = 1;
  Open(channel, TSP_FX);
  TouchSectionState& s = gTouchSection;
  gGangList[0] = ChannelToStrip(0, channel);
  gGangList[1] = ChannelToStrip(0, member);
  gGangList[2] = -1;
  gGangCount = 2;
  auto press = [&] {
    POINT p{50, s.moduleRect.top + 60};
    ClientToScreen(s.window, &p);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  };
  const RECT lamp{43, 47, 60, 75};
  press();
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_PREFX], 0);
  EXPECT_EQ(gChannelParams[0][member][CP_IN_PREFX], 1);
  gChannelParams[0][channel][CP_IN_PREFX] = 1;
  press();
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_PREFX], 2);
  EXPECT_EQ(gChannelParams[0][member][CP_IN_PREFX], 2) << "the gang member follows";
  EXPECT_EQ(Pixels(s.bufferDc, lamp), ElementPixels("Mixer_Z_Sw_Fx_Bypass", 18, 29));
  press();
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_PREFX], 1);
  EXPECT_EQ(Pixels(s.bufferDc, lamp), ElementPixels("Mixer_Z_Sw_Fx_On", 18, 29));
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(gGangList[1], ChannelToStrip(0, member));
}

// A drag up on band 1's gain fader raises the hot channel's gain, its marker and text follow,
// and the other views are told to redraw the parameter.
TEST_F(TouchSectionTest, ADragOnABandGainFaderSetsTheHotChannelAndMovesItsMarker) {
  gChannelParams[0][2][CP_IN_EQ1_GAIN] = 30;
  Open(2, TSP_EQUALIZER);
  TouchSectionState& s = gTouchSection;
  const RECT marker{71, 204, 136, 396}, text{72, 148, 123, 169};
  const std::vector<DWORD> markerBefore = Pixels(s.bufferDc, marker), textBefore = Pixels(s.bufferDc, text);
  static std::vector<int> sZoomDraws;
  sZoomDraws.clear();
  gViewCallHook = [](ViewCall call, int view, int, int b) {
    if (call == VIEW_DRAW_PARAM && view == VN_ZOOM && b == CP_IN_EQ1_GAIN) sZoomDraws.push_back(b);
  };
  POINT p{103, s.moduleRect.top + 298};
  ClientToScreen(s.window, &p);
  KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
  Pump();
  for (int step = 1; step <= 6; ++step) {
    KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y - 10 * step, 0, 0);
    Pump();
  }
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y - 60, 0, 0);
  Pump();
  gViewCallHook = nullptr;
  EXPECT_GT(gChannelParams[0][2][CP_IN_EQ1_GAIN], 30);
  EXPECT_NE(Pixels(s.bufferDc, marker), markerBefore);
  EXPECT_NE(Pixels(s.bufferDc, text), textBefore);
  EXPECT_FALSE(sZoomDraws.empty());
  EXPECT_TRUE(s.visible);
}

// A page value outside 0-9 has no tables: its walks match and draw nothing.
TEST_F(TouchSectionTest, APageOutsideTheTenHasNoRows) {
  Open(0, TSP_AUX_SENDS);
  TouchSectionState& s = gTouchSection;
  for (int page : {-1, 10, 99}) {
    EXPECT_EQ(TouchSectionClickTable(page, nullptr), nullptr);
    EXPECT_EQ(TouchSectionDisplayTable(page, nullptr), nullptr);
    s.page = page;
    const std::vector<DWORD> before = Pixels(s.bufferDc, RECT{0, 0, 299, 299});
    gDragState.cursorX = 50;
    gDragState.cursorY = s.moduleRect.top + 40;
    EXPECT_EQ(DispatchTouchSectionClick(), 0) << page;
    DrawTouchSectionStrip(s.shownStrip);
    RebuildTouchSectionBuffer();
    EXPECT_EQ(Pixels(s.bufferDc, RECT{0, 0, 299, 299}), before) << page;
  }
  s.page = TSP_AUX_SENDS;
}

// A page bitmap larger than the back buffer (another skin) is reported by name and shown cut
// to the buffer, the window sized to the cut page.
TEST_F(TouchSectionTest, APageLargerThanTheBufferIsReportedAndShownCut) {
  EXPECT_EQ(OversizeTouchSectionPages(nullptr, 0), 0);
  const int slot = TouchSectionPageSlot(TSP_EQUALIZER, 0);
  const SkinBitmap saved = gSkin.bitmaps[slot];
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 1400, 900, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP large = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(large, nullptr);
  gSkin.bitmaps[slot].handle = large;
  GetObject(large, sizeof(BITMAP), &gSkin.bitmaps[slot].info);

  char names[256];
  EXPECT_EQ(OversizeTouchSectionPages(names, sizeof names), 1);
  EXPECT_STREQ(names, "Mixer_T_Section_Eq (1400 x 900)");
  gBoxCalls.clear();
  ReportOversizeTouchSectionPages();
  ASSERT_EQ(gBoxCalls.size(), 1u);
  EXPECT_EQ(gBoxCalls[0].caption, "WARNING!");
  EXPECT_NE(gBoxCalls[0].text.find("Mixer_T_Section_Eq (1400 x 900)"), std::string::npos);

  Open(0, TSP_EQUALIZER);
  EXPECT_EQ(gTouchSection.pageWidth, TOUCH_SECTION_BUFFER_WIDTH);
  EXPECT_EQ(gTouchSection.pageHeight, TOUCH_SECTION_BUFFER_HEIGHT);
  EXPECT_EQ(gTouchSection.trackWidth, TOUCH_SECTION_BUFFER_WIDTH + gThickFrameExtraWidth);
  EXPECT_EQ(gTouchSection.backBufferInfo.bmWidth, TOUCH_SECTION_BUFFER_WIDTH);
  EXPECT_EQ(gTouchSection.backBufferInfo.bmHeight, TOUCH_SECTION_BUFFER_HEIGHT);
  HideTouchSectionWindow();
  gSkin.bitmaps[slot] = saved;
  DeleteObject(large);
}

// A screen too short for the page cuts the window, and the cut holds for the frame's limits too.
TEST_F(TouchSectionTest, AShortScreenCutsTheWindowAndItsTrackingHeight) {
  ShutDown();
  Start(1920, 600);
  const TouchSectionState& s = gTouchSection;
  const int32_t usable = gScreenHeight - gTaskBarHeight;
  const int32_t cut = usable - gMainStripBottom - 100;
  ASSERT_LT(cut, gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight + PageBitmap(TSP_AUX_SENDS, 0).cy +
                     gThickFrameExtraHeight);
  EXPECT_EQ(s.trackHeight, cut);
  const RECT r = WindowRect();
  EXPECT_EQ(r.bottom - r.top, cut);
  MINMAXINFO mmi{};
  SendMessage(s.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMaxTrackSize.y, cut);
  EXPECT_EQ(mmi.ptMinTrackSize.y, cut);
}

}  // namespace
