// The Touch mixer in the started program, headless: shown from its menu item with Touch modules
// drawn into its back buffer, its title with short mixer names, labels centred up to 23
// characters, the Page and section keys that show the module's top or bottom by the hot kind, the
// section hold, the section cells opening their page per kind, and the 32-pixel grab of a fader in
// Touch Screen Mode.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/skin/skin.h"
#include "app_fixture.h"
#include "engine/engine.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/touch_input.h"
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

constexpr int kTouchVariant = 3;

class TouchMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_NE(gTouchView.window, nullptr);
    DispatchMenuCommand(40414);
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
  static void Key(int vk, int modifier = 0) {
    if (modifier) KuvInjectKey(modifier, TRUE);
    Pump();
    SendMessage(gTouchView.window, WM_KEYDOWN, vk, 0);
    if (modifier) KuvInjectKey(modifier, FALSE);
    Pump();
  }
  static void MakeHot(int channel) {
    SelectHotChannel(channel, 0, VIEW_NONE);
    ASSERT_EQ(gStripOrder[0][gHotStrip], channel);
  }
  // Makes the window show only `visible` pixels of the module.
  static void ShowModuleHeight(int32_t visible) {
    MixerViewState& v = gTouchView;
    RECT r{};
    GetWindowRect(v.window, &r);
    SetWindowPos(v.window, nullptr, 0, 0, r.right - r.left, v.moduleTop + visible + gThickFrameExtraHeight,
                 SWP_NOMOVE | SWP_NOZORDER);
    LayoutTouchMixer(nullptr);
    RefreshTouchMixer(0, 1);
    ASSERT_EQ(v.clientRect.bottom - v.moduleTop, visible);
  }
  static int32_t Bottom() { return gTouchView.scrollY + gTouchView.clientRect.bottom - gTouchView.moduleTop; }
  static std::vector<DWORD> Pixels(HDC dc, const RECT& r) {
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    KuvReadDcPixels(dc, &r, pixels, w, h);
    return pixels;
  }
  // Presses and releases the left button at a module point of a visible column.
  static void ClickModule(int column, int x, int y) {
    const MixerViewState& v = gTouchView;
    POINT p{column * v.stripWidth + x, v.moduleTop + y - v.scrollY};
    ClientToScreen(v.window, &p);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  ProgramFolder folder_{"touch_mixer"};
};

TEST_F(TouchMixerTest, ItsMenuItemShowsTouchModulesAndTheirControls) {
  MixerViewState& v = gTouchView;
  const int slot = SkinModuleSlot(CK_INPUT, kTouchVariant);
  EXPECT_TRUE(IsWindowVisible(v.window));
  EXPECT_EQ(GetMenuState(gMainMenu, 40414, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(v.stripWidth, SkinInfo(slot).bmWidth);
  EXPECT_EQ(v.moduleHeight, SkinInfo(slot).bmHeight);
  EXPECT_EQ(v.moduleTop, gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight);
  EXPECT_EQ(v.minTrackHeight, v.moduleTop + gThickFrameExtraHeight + 350);
  EXPECT_EQ(v.maxTrackHeight, v.moduleHeight + v.moduleTop + gThickFrameExtraHeight);
  EXPECT_EQ(gViewStrips[VN_TOUCH].visibleCount, v.visibleStrips);
  ASSERT_GT(v.visibleStrips, 1);
  ASSERT_NE(v.backBuffer, nullptr);

  // The solo switch of the second strip lights in the back buffer, and only there.
  const int channel = gStripOrder[0][v.firstStrip + 1];
  ASSERT_EQ(gChannelKind[channel], CK_INPUT);
  const RECT solo{v.stripWidth + 7, 175, v.stripWidth + 102, 228}, other{7, 175, 102, 228};
  const std::vector<DWORD> soloOff = Pixels(v.bufferDc, solo), otherBefore = Pixels(v.bufferDc, other);
  gChannelParams[0][channel][CP_IN_SOLO] = 1;
  DrawTouchMixerParam(v.firstStrip + 1, CP_IN_SOLO);
  EXPECT_NE(Pixels(v.bufferDc, solo), soloOff) << "the solo switch did not light";
  EXPECT_EQ(Pixels(v.bufferDc, other), otherBefore);
  gChannelParams[0][channel][CP_IN_SOLO] = 0;
  DrawTouchMixerParam(v.firstStrip + 1, CP_IN_SOLO);
  EXPECT_EQ(Pixels(v.bufferDc, solo), soloOff);

  // The close message hides the view and takes the check mark off.
  SendMessage(v.window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(v.visible);
  EXPECT_FALSE(IsWindowVisible(v.window));
  EXPECT_EQ(GetMenuState(gMainMenu, 40414, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(TouchMixerTest, TheTitleNamesTheMixerShortlyWithAMonMixersLabelInBraces) {
  struct Case {
    int mixer;
    const char* label;  // output 1's label in that mixer
    const char* title;
  } cases[] = {
      {0, "Main PA", "T Mixer  [ FOH - Main ]"},
      {3, "Drums", "T Mixer  [ Mon 03 {Drums} ]"},
      {24, "", "T Mixer  [ Mon 24 ]"},
  };
  for (const Case& c : cases) {
    std::snprintf(gChannelLabels[c.mixer][FIRST_OUTPUT], sizeof gChannelLabels[c.mixer][FIRST_OUTPUT], "%s", c.label);
    char title[160];
    FormatViewTitleWith("T Mixer", MixerShortNames, c.mixer, title, sizeof title);
    EXPECT_STREQ(title, c.title);
  }
}

// A label of 23 characters, the longest a label slot holds, is centred under the Touch strip's
// name (the Zoom view centres only labels below 18 characters).
TEST_F(TouchMixerTest, ALabelOfTwentyThreeCharactersIsCentred) {
  MixerViewState& v = gTouchView;
  const int channel = gStripOrder[0][v.firstStrip];
  const RECT label{2, gTitleBarHeight + 20, v.stripWidth - 2, v.moduleTop};
  const char* text = "IIIIIIIIIIIIIIIIIIIIIII";  // 23
  ASSERT_EQ(std::strlen(text), static_cast<size_t>(LABEL_CHARS - 1));
  gChannelLabels[0][channel][0] = 0;
  DrawTouchMixerNameStripBack(v.windowDc);
  DrawTouchMixerChannelNames();
  const std::vector<DWORD> back = Pixels(v.windowDc, label);
  std::snprintf(gChannelLabels[0][channel], sizeof gChannelLabels[0][channel], "%s", text);
  DrawTouchMixerNameStripBack(v.windowDc);
  DrawTouchMixerChannelNames();
  const std::vector<DWORD> drawn = Pixels(v.windowDc, label);
  const int w = label.right - label.left;
  int first = w, last = -1;
  for (size_t i = 0; i < drawn.size(); ++i) {
    if (drawn[i] == back[i]) continue;
    first = std::min(first, static_cast<int>(i % w));
    last = std::max(last, static_cast<int>(i % w));
  }
  ASSERT_GE(last, first) << "no label drawn";
  EXPECT_GT(first, 4) << "the label starts at the left";
  EXPECT_LE(std::abs(first - (w - 1 - last)), 3) << "the label is not centred: " << first << ".." << last << " of " << w;
}

// Page Up and Page Down show the module's top while an input is hot and its bottom while a
// return or an output is hot; the offset never leaves the module.
TEST_F(TouchMixerTest, PageKeysShowTheTopForAnInputAndTheBottomOtherwise) {
  MixerViewState& v = gTouchView;
  ShowModuleHeight(400);
  const int32_t bottomScroll = v.moduleHeight - 400;
  struct Case {
    int channel;
    int vk;
    int32_t from, to;
  } cases[] = {
      {0, VK_NEXT, 100, 0},
      {0, VK_PRIOR, 100, 0},
      {FIRST_RETURN, VK_NEXT, 0, bottomScroll},
      {FIRST_RETURN, VK_PRIOR, 100, bottomScroll},
      {FIRST_OUTPUT, VK_NEXT, 10, bottomScroll},
      {FIRST_OUTPUT, VK_PRIOR, 10, bottomScroll},
      // Page Down with the bottom in view changes nothing, even with an input hot.
      {0, VK_NEXT, bottomScroll, bottomScroll},
  };
  for (const Case& c : cases) {
    MakeHot(c.channel);
    SetTouchMixerScroll(c.from);
    Key(c.vk);
    EXPECT_EQ(v.scrollY, c.to) << "channel " << c.channel << " key " << c.vk << " from " << c.from;
    EXPECT_EQ(gViewStrips[VN_TOUCH].scrollY, v.scrollY);
  }
  MakeHot(0);
  Key(VK_NEXT, VK_CONTROL);
  EXPECT_EQ(Bottom(), v.moduleHeight) << "Ctrl+Page Down shows the bottom";
  Key(VK_PRIOR, VK_CONTROL);
  EXPECT_EQ(v.scrollY, 0) << "Ctrl+Page Up shows the top";
}

// Every section letter shows the module bottom, for every kind; in section hold the view stays
// and a shown Exploded view still moves to the same line of its Zoom module.
TEST_F(TouchMixerTest, SectionLettersShowTheBottomUnlessTheSectionIsHeld) {
  MixerViewState& v = gTouchView;
  ShowModuleHeight(400);
  const int32_t bottomScroll = v.moduleHeight - 400;
  for (int channel : {7, FIRST_RETURN + 1, FIRST_OUTPUT + 2}) {
    for (char key : {'I', 'E', 'D', 'X', 'A', 'O', 'L', 'F'}) {
      MakeHot(channel);
      SetTouchMixerScroll(0);
      Key(key);
      EXPECT_EQ(v.scrollY, bottomScroll) << "channel " << channel << " key " << key;
    }
  }
  MixerViewState& e = gEpldView;
  MakeHot(3);
  SetTouchMixerScroll(50);
  KuvInjectKey(VK_SHIFT, TRUE);
  Pump();
  ToggleTouchMixerLock();
  KuvInjectKey(VK_SHIFT, FALSE);
  ASSERT_EQ(v.locked, ZOOM_LOCK_HOLD);
  e.visible = 1;
  ShowWindow(e.window, SW_SHOW);
  Pump();
  Key('E');
  EXPECT_EQ(v.scrollY, 50) << "section hold";
  EXPECT_EQ(e.scrollY, PlaceSectionLine(2000, e.clientRect.bottom, e.moduleTop, gZoomView.moduleHeight, 1));
  EXPECT_EQ(gViewStrips[VN_EPLD].currentStrip, gHotStrip);
  ToggleTouchMixerLock();
  EXPECT_EQ(v.locked, ZOOM_LOCK_OFF);
  ToggleTouchMixerLock();
  EXPECT_EQ(v.locked, ZOOM_LOCK_ON) << "without Shift the lock is a plain one";
}

// The Full view's section cells move the shown Touch mixer too: the source cell's line 240 lies
// within the visible module and shows its top, the equaliser's line 1168 its bottom; not in
// section hold.
TEST_F(TouchMixerTest, FullSectionCellsShowTheTopOrTheBottomOfTheTouchModule) {
  MixerViewState& t = gTouchView;
  ShowModuleHeight(400);
  DispatchMenuCommand(40004);
  Pump();
  MixerViewState& f = gFullView;
  f.scrollY = 0;
  auto press = [&](int column, int moduleY) {
    POINT at{column * f.stripWidth + 18, f.moduleTop + moduleY};
    ClientToScreen(f.window, &at);
    KuvInjectMouse(WM_LBUTTONDOWN, at.x, at.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, at.x, at.y, 0, 0);
    Pump();
  };
  SetTouchMixerScroll(100);
  press(2, 12);  // the source cell: line 240
  EXPECT_EQ(t.scrollY, 0);
  press(3, 41);  // the EQ cell: line 1168
  EXPECT_EQ(t.scrollY, t.moduleHeight - 400);
  t.locked = ZOOM_LOCK_HOLD;
  press(2, 12);
  EXPECT_EQ(t.scrollY, t.moduleHeight - 400) << "section hold";
  t.locked = ZOOM_LOCK_OFF;
}

// The six cell positions of a strip open the page of its kind and make the strip hot; a position
// where the kind has no cell is left to the module (not taken by any row).
TEST_F(TouchMixerTest, SectionCellsOpenThePageOfTheirKind) {
  MixerViewState& v = gTouchView;
  ToggleTouchMixerLock();  // locked: the view stays where its own selection put it
  ASSERT_EQ(v.locked, ZOOM_LOCK_ON);
  const POINT cells[6] = {{50, 30}, {150, 30}, {50, 85}, {150, 85}, {50, 140}, {150, 140}};
  struct Case {
    int channel;
    int pages[6];  // -1: no cell there
  } cases[] = {
      {0, {0, 1, 2, 3, 4, 5}},
      {FIRST_RETURN, {6, -1, -1, 3, 8, 5}},
      {FIRST_OUTPUT, {7, -1, -1, 3, -1, 9}},
  };
  for (const Case& c : cases) {
    SelectHotChannel(c.channel, 1, VN_TOUCH);
    const int strip = gHotStrip;
    ASSERT_EQ(v.firstStrip, strip);
    SetTouchMixerScroll(0);
    for (int i = 0; i < 6; ++i) {
      SelectHotChannel(c.channel == 0 ? FIRST_OUTPUT : 0, 0, VN_FULL);  // another channel hot
      gCurrentControl = ControlRow{};
      gDragState.cursorX = (strip - v.firstStrip) * v.stripWidth + cells[i].x;
      gDragState.cursorY = v.moduleTop + cells[i].y;
      const int taken = DispatchTouchMixerClick();
      if (c.pages[i] < 0) {
        EXPECT_EQ(taken, 0) << "channel " << c.channel << " cell " << i;
        continue;
      }
      EXPECT_EQ(taken, 1) << "channel " << c.channel << " cell " << i;
      EXPECT_EQ(gCurrentControl.handler, &OpenTouchSectionCell);
      EXPECT_EQ(gCurrentControl.maxValue, c.pages[i]) << "channel " << c.channel << " cell " << i;
      EXPECT_EQ(gHotStrip, strip) << "the cell makes its strip hot";
    }
  }
  // A real click on a return's empty cell position does not make the strip hot through a row but
  // through the module press, and opens nothing.
  SelectHotChannel(FIRST_RETURN, 1, VN_TOUCH);
  SelectHotChannel(0, 0, VN_FULL);
  gCurrentControl = ControlRow{};
  ClickModule(0, 150, 30);
  EXPECT_NE(gCurrentControl.handler, &OpenTouchSectionCell);
}

// Touch Screen Mode: a finger within 32 pixels of the Touch fader's knob grabs it, one 33 pixels
// away does not.
TEST_F(TouchMixerTest, TouchScreenModeGrabsTheFaderWithinThirtyTwoPixels) {
  MixerViewState& v = gTouchView;
  ShowModuleHeight(v.moduleHeight);
  const int saved = gPrefs.touchScreenMode;
  gPrefs.touchScreenMode = 1;
  const int strip = v.firstStrip + 1, channel = gStripOrder[0][strip];
  const int32_t value = gChannelParams[0][channel][CP_IN_FADER];
  const int knobY = v.moduleTop + 721 - ControlValueToPixel(value) - v.scrollY;
  const int x = (strip - v.firstStrip) * v.stripWidth + 30;
  for (auto [dy, grabs] : {std::pair{-33, false}, std::pair{-32, true}}) {
    gContactDragMode[1] = 0;
    LockTouchContacts();
    gTouchContacts[1] = TouchContact{1, v.window, x, knobY + dy, 0, 0, 0, 0};
    UnlockTouchContacts();
    SendMessage(v.window, WMU_TOUCH_DOWN, 1, 0);
    EXPECT_EQ(gContactDragMode[1] != 0, grabs) << dy;
  }
  SendMessage(v.window, WMU_TOUCH_UP, 1, 0);
  ResetTouchContacts();
  gPrefs.touchScreenMode = saved;
}

}  // namespace
