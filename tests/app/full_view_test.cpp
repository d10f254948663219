// The Full view in the started program, headless: View / Full Mixer shows the current mixer in
// whole strips, a fader dragged with injected mouse input writes the working and stored planes
// and the window shows the knob where the taper puts the new value; a border drag snaps the
// width to whole strips; the title names the mixer.
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "app/skin/skin.h"
#include "app_fixture.h"
#include "engine/engine.h"
#include "links/links.h"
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

class FullViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    Prepare();
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_NE(gFullView.window, nullptr) << "the view is created hidden at start-up";
    EXPECT_FALSE(IsWindowVisible(gFullView.window));
    DispatchMenuCommand(40004);
    Pump();
  }
  void TearDown() override {
    ShutDown();
    SetDefaultPreferences();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
  }
  // What the program folder holds before the start.
  virtual void Prepare() {}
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
  static POINT ToScreen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(gFullView.window, &p);
    return p;
  }
  // The topmost row in client column x between two rows whose pixel is the knob's.
  static int KnobTop(int x, int fromY, int toY, DWORD knob) {
    RECT r{x, fromY, x + 1, toY};
    std::vector<DWORD> px;
    int w = 0, h = 0;
    KuvReadDcPixels(gFullView.windowDc, &r, px, w, h);
    for (int i = 0; i < h; ++i)
      if (px[i] == knob) return fromY + i;
    return -1;
  }
  ProgramFolder folder_{"full_view"};
};

TEST_F(FullViewTest, ShowsTheCurrentMixerInWholeStrips) {
  const MixerViewState& v = gFullView;
  EXPECT_TRUE(IsWindowVisible(v.window));
  EXPECT_EQ(v.visible, 1);
  RECT client;
  GetClientRect(v.window, &client);
  EXPECT_EQ(client.right % v.stripWidth, 0);
  EXPECT_EQ(v.visibleStrips, client.right / v.stripWidth);
  EXPECT_EQ(v.moduleTop, gTitleBarHeight + SkinInfo(SB_F_CLIENT).bmHeight);
  EXPECT_EQ(gViewStrips[VN_FULL].visibleCount, v.visibleStrips);
  EXPECT_EQ(gMeterViewPlaces[MV_FULL].moduleTop, v.moduleTop);
  EXPECT_EQ(GetMenuState(gMainMenu, 40004, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
}

TEST_F(FullViewTest, AnInjectedFaderDragWritesThePlanesAndMovesTheKnob) {
  const MixerViewState& v = gFullView;
  const int strip = 1, channel = gStripOrder[0][strip];
  const ControlRow& fader = FullClickRows[10];
  const int32_t before = gChannelParams[0][channel][CP_IN_FADER];
  gCurrentControl = fader;
  const int32_t offset = ControlValueToPixel(before);
  const int x = strip * v.stripWidth + (fader.travelRect.left + fader.travelRect.right) / 2;
  const int y = v.moduleTop + fader.travelRect.bottom - offset - v.scrollY;
  POINT p = ToScreen(x, y);
  ASSERT_TRUE(KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0));
  Pump();
  EXPECT_EQ(gDragState.mode, 1) << "the press grabbed the knob";
  for (int step = 1; step <= 4; ++step) {
    KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y - 10 * step, 0, 0);
    Pump();
  }
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y - 40, 0, 0);
  Pump();
  EXPECT_EQ(gDragState.mode, 0);
  gCurrentControl = fader;
  const int32_t expected = std::min<int32_t>(ControlPixelToValue(offset + 40), 400);
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_FADER], expected);
  EXPECT_EQ(gStoredParams[0][channel][CP_IN_FADER], expected);
  EXPECT_NE(expected, before);
  EXPECT_EQ(gSessionModified, 1);
  // The knob's image shows in the window where the display row's taper puts the value.
  const DisplayRow& knobRow = FullDisplayRows[24];
  gCurrentDisplay = knobRow;
  const int32_t top = knobRow.travelRect.bottom - DisplayValueToPixel(expected);
  const BITMAP& knob = SkinInfo(SB_ELEMENTS + knobRow.element);
  std::vector<DWORD> knobPixels;
  {
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, SkinHandle(SB_ELEMENTS + knobRow.element));
    RECT r{0, 0, knob.bmWidth, 1};
    int w = 0, h = 0;
    KuvReadDcPixels(memory, &r, knobPixels, w, h);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  ASSERT_FALSE(knobPixels.empty());
  RECT row{strip * v.stripWidth + knobRow.travelRect.left, v.moduleTop + top - v.scrollY,
           strip * v.stripWidth + knobRow.travelRect.left + knob.bmWidth, v.moduleTop + top - v.scrollY + 1};
  std::vector<DWORD> shown;
  int w = 0, h = 0;
  KuvReadDcPixels(v.windowDc, &row, shown, w, h);
  EXPECT_EQ(shown, knobPixels) << "the knob's top row at module y " << top;
}

TEST_F(FullViewTest, ABorderDragLeavesWholeStrips) {
  const MixerViewState& v = gFullView;
  RECT before;
  GetWindowRect(v.window, &before);
  for (auto [edge, dx] : {std::pair{WMSZ_RIGHT, -(v.stripWidth / 2 + 3)}, std::pair{WMSZ_LEFT, v.stripWidth + 5}}) {
    RECT proposed = before;
    if (edge == WMSZ_RIGHT) proposed.right += dx;
    else proposed.left += dx;
    SendMessage(v.window, WM_SIZING, edge, reinterpret_cast<LPARAM>(&proposed));
    const int clientWidth = (proposed.right - proposed.left) - gThickFrameExtraWidth;
    EXPECT_EQ(clientWidth % v.stripWidth, 0) << edge;
    if (edge == WMSZ_RIGHT) {
      EXPECT_EQ(proposed.left, before.left);
      EXPECT_EQ(clientWidth, (before.right - before.left - gThickFrameExtraWidth) - v.stripWidth);
    } else {
      EXPECT_EQ(proposed.right, before.right) << "a left-edge drag moves the left edge";
      EXPECT_EQ(clientWidth, (before.right - before.left - gThickFrameExtraWidth) - 2 * v.stripWidth);
    }
  }
  RECT tiny = before;
  tiny.right = tiny.left + 3;
  SendMessage(v.window, WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&tiny));
  EXPECT_EQ(tiny.right - tiny.left - gThickFrameExtraWidth, v.stripWidth) << "less than a strip snaps to one";
}

TEST_F(FullViewTest, WithTwentyColumnsAFirstStripOf140BecomesOf130) {
  MixerViewState& v = gFullView;
  RECT r;
  GetWindowRect(v.window, &r);
  SetWindowPos(v.window, nullptr, 0, 0, 20 * v.stripWidth + gThickFrameExtraWidth, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER);
  LayoutFullMixer(nullptr);
  ASSERT_EQ(v.visibleStrips, 20);
  v.firstStrip = 140;
  RebuildFullMixerBuffer();
  EXPECT_EQ(v.firstStrip, 130);
  EXPECT_EQ(gViewStrips[VN_FULL].firstStrip, 130);
}

TEST_F(FullViewTest, TheHotMarkerOutsideTheVisibleColumnsIsNotDrawn) {
  MixerViewState& v = gFullView;
  DrawFullMixerHotMarker(v.firstStrip + v.visibleStrips + 2);
  EXPECT_EQ(v.hotColumn, -1);
  EraseFullMixerHotMarker();
  EXPECT_EQ(v.hotColumn, -1);
  DrawFullMixerHotMarker(v.firstStrip + 1);
  EXPECT_EQ(v.hotColumn, 1);
  EXPECT_EQ(v.hotMarkerRect.left, v.stripWidth);
}

TEST_F(FullViewTest, ALockedViewKeepsItsPlaceUnlessTheHotChannelComesFromItself) {
  MixerViewState& v = gFullView;
  gViewLinks[1] = 1;
  ToggleFullMixerLock();
  ASSERT_EQ(v.locked, 1);
  const int first = v.firstStrip;
  SelectHotChannel(gStripOrder[0][first + v.visibleStrips + 10], 0, VN_ZOOM);
  EXPECT_EQ(v.firstStrip, first);
  SelectHotChannel(gStripOrder[0][first + v.visibleStrips + 20], 0, VN_FULL);
  EXPECT_NE(v.firstStrip, first);
  ToggleFullMixerLock();
}

}  // namespace

namespace {
// A touch contact down at a client position of the Full view, as the touch layer keeps it.
void PlaceContact(int contact, int x, int y) {
  LockTouchContacts();
  gTouchContacts[contact] = TouchContact{1, gFullView.window, x, y, 0, 0, 0, 0};
  UnlockTouchContacts();
}

// Touch Screen Mode: a press within 16 pixels of the knob grabs it where the finger is; one
// 17 pixels away does nothing. A second finger drags without making its channel hot.
TEST_F(FullViewTest, TouchScreenModeGrabsWithinSixteenPixelsOfTheKnob) {
  const MixerViewState& v = gFullView;
  const int saved = gPrefs.touchScreenMode;
  gPrefs.touchScreenMode = 1;
  const int strip = 4, channel = gStripOrder[0][strip];
  const ControlRow& fader = FullClickRows[10];
  gCurrentControl = fader;
  const int32_t value = gChannelParams[0][channel][CP_IN_FADER];
  const int knobY = v.moduleTop + fader.travelRect.bottom - ControlValueToPixel(value) - v.scrollY;
  const int x = strip * v.stripWidth + fader.hitRect.left + 2;
  const int hot = gHotStrip;
  for (auto [dy, grabs] : {std::pair{-17, false}, std::pair{-16, true}}) {
    gContactDragMode[1] = 0;
    if (knobY + dy < v.moduleTop + fader.hitRect.top) continue;
    PlaceContact(1, x, knobY + dy);
    SendMessage(v.window, WMU_TOUCH_DOWN, 1, 0);
    EXPECT_EQ(gContactDragMode[1] != 0, grabs) << dy;
    if (grabs) {
      EXPECT_EQ(gDragState.lastY, knobY + dy) << "the finger keeps its distance from the knob";
    }
  }
  EXPECT_EQ(gHotStrip, hot) << "a touch contact does not move the hot channel";
  // The finger moves 20 pixels up: the fader follows by the same travel.
  PlaceContact(1, x, knobY - 16 - 20);
  SendMessage(v.window, WMU_TOUCH_MOVE, 1, 0);
  gCurrentControl = fader;
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_FADER],
            std::min<int32_t>(ControlPixelToValue(ControlValueToPixel(value) + 20), 400));
  SendMessage(v.window, WMU_TOUCH_UP, 1, 0);
  EXPECT_EQ(gContactDragMode[1], 0);
  ResetTouchContacts();
  gPrefs.touchScreenMode = saved;
}

// The channel menu: one item per strip with its kind's name, columns of at most 30 entries,
// separators between kinds, and the mixers column greyed by the user rights.
TEST_F(FullViewTest, TheChannelMenuBreaksColumnsAndGreysMixersByRights) {
  static std::vector<std::pair<UINT, std::string>> sItems;
  gChannelMenuHook = [](HMENU menu) {
    sItems.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[96] = "";
      GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
      sItems.push_back({GetMenuState(menu, i, MF_BYPOSITION), text});
    }
    return 0;
  };
  const int savedRights = gOwnRights;
  const int savedMode = gNetworkMode;
  gNetworkMode = NET_MODE_HOST;
  gOwnRights = 5;  // MON 5 only
  ShowFullMixerChannelMenu(1);
  gNetworkMode = savedMode;
  gOwnRights = savedRights;
  gChannelMenuHook = nullptr;
  ASSERT_FALSE(sItems.empty());
  EXPECT_EQ(sItems[0].second, "[Input 01]");
  int breaks = 0, grey = 0, enabledMixers = 0;
  for (const auto& [state, text] : sItems) {
    breaks += (state & MF_MENUBARBREAK) != 0;
    if (text.rfind("Mixer", 0) == 0) {
      if (state & MF_GRAYED) ++grey;
      else ++enabledMixers;
    }
  }
  EXPECT_EQ(enabledMixers, 1) << "only the MON 5 mixer is selectable";
  EXPECT_EQ(grey, 24);
  // 150 strips in columns of 30 entries with two kind separators, and the mixers' column.
  EXPECT_GE(breaks, 5);
  int run = 0;
  for (const auto& [state, text] : sItems) {
    if (state & MF_MENUBARBREAK) run = 0;
    ++run;
    EXPECT_LE(run, 31) << text;
    if (text.rfind("Mixer", 0) == 0) break;
  }
}
}  // namespace

namespace {
// With the engine running, a fader drag reaches the engine's plane too: the working, stored and
// engine planes agree with what the window shows.
// A preferences file naming one virtual device each way.
class FullViewEngineTest : public FullViewTest {
 protected:
  void Prepare() override {
    SetDefaultPreferences();
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    std::ofstream out(folder_.Dir() / "KUV64.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    SetDefaultPreferences();
  }
};

TEST_F(FullViewEngineTest, ADragWhileTheEngineRunsReachesTheEnginePlane) {
  StartEngine();
  ASSERT_EQ(gEngineRunState, ENG_RUNNING);
  const MixerViewState& v = gFullView;
  const int strip = 2, channel = gStripOrder[0][strip];
  const ControlRow& fader = FullClickRows[10];
  gCurrentControl = fader;
  const int32_t before = gChannelParams[0][channel][CP_IN_FADER];
  const int32_t offset = ControlValueToPixel(before);
  POINT p{strip * v.stripWidth + (fader.travelRect.left + fader.travelRect.right) / 2,
          v.moduleTop + fader.travelRect.bottom - offset - v.scrollY};
  ClientToScreen(v.window, &p);
  KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
  Pump();
  KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y - 30, 0, 0);
  Pump();
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y - 30, 0, 0);
  Pump();
  gCurrentControl = fader;
  const int32_t expected = std::min<int32_t>(ControlPixelToValue(offset + 30), 400);
  EXPECT_EQ(gChannelParams[0][channel][CP_IN_FADER], expected);
  EXPECT_EQ(gStoredParams[0][channel][CP_IN_FADER], expected);
  EXPECT_EQ(gEngineParams[0][channel][CP_IN_FADER], expected);
  RequestEngineStop(ENGSTOP_REQUESTED);
}

// Every way out of a drag ends the cursor's confinement: the program losing the foreground and
// the view being hidden as much as the release.
TEST_F(FullViewTest, TheDragsConfinementEndsWhenTheProgramLosesTheForeground) {
  const MixerViewState& v = gFullView;
  const ControlRow& fader = FullClickRows[10];
  gCurrentControl = fader;
  const int32_t offset = ControlValueToPixel(gChannelParams[0][gStripOrder[0][0]][CP_IN_FADER]);
  POINT p{(fader.travelRect.left + fader.travelRect.right) / 2, v.moduleTop + fader.travelRect.bottom - offset - v.scrollY};
  ClientToScreen(v.window, &p);
  RECT unclipped;
  GetClipCursor(&unclipped);
  for (int way = 0; way < 2; ++way) {
    if (!IsWindowVisible(v.window)) {
      DispatchMenuCommand(40004);
      Pump();
    }
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    Pump();
    Sleep(30);  // the confinement begins after its short pause
    Pump();
    ASSERT_EQ(gDragState.mode, 1) << way;
    RECT clip;
    GetClipCursor(&clip);
    EXPECT_LT(clip.right - clip.left, 40) << "the cursor is confined to the fader's travel";
    if (way == 0) KuvSetAppActive(FALSE);
    else HideFullMixerWindow();
    Pump();
    EXPECT_EQ(gDragState.mode, 0) << way;
    GetClipCursor(&clip);
    EXPECT_EQ(clip.right - clip.left, unclipped.right - unclipped.left) << way;
    EXPECT_NE(GetCapture(), v.window) << way;
    if (way == 0) KuvSetAppActive(TRUE);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
}
}  // namespace

namespace {
TEST_F(FullViewTest, TheTitleNamesTheMixerAndAMonMixersLabel) {
  char text[160];
  FormatFullMixerTitle(text, sizeof text);
  EXPECT_EQ(std::string(text), std::string("F Mixer  [ ") + MixerNames[0] + " ]");
  std::snprintf(gChannelLabels[0][FIRST_OUTPUT], LABEL_CHARS, "Mains");
  FormatFullMixerTitle(text, sizeof text);
  EXPECT_EQ(std::string(text), std::string("F Mixer  [ ") + MixerNames[0] + " ]") << "no braces on the FOH mixer";
  SelectMixer(3);
  ASSERT_EQ(gCurrentMixer, 3);
  FormatFullMixerTitle(text, sizeof text);
  EXPECT_EQ(std::string(text), std::string("F Mixer  [ ") + MixerNames[3] + " ]") << "an unlabelled MON mixer";
  std::snprintf(gChannelLabels[3][FIRST_OUTPUT], LABEL_CHARS, "Drums");
  FormatFullMixerTitle(text, sizeof text);
  EXPECT_EQ(std::string(text), std::string("F Mixer  [ ") + MixerNames[3] + " {Drums} ]");
  gChannelLabels[0][FIRST_OUTPUT][0] = gChannelLabels[3][FIRST_OUTPUT][0] = 0;
}

// A disabled input (its flag read from mixer 0) shows a red cross over its short name in every
// mixer.
TEST_F(FullViewTest, ADisabledInputIsCrossedInEveryMixer) {
  const MixerViewState& v = gFullView;
  SelectMixer(4);
  ASSERT_EQ(gCurrentMixer, 4);
  const int column = 1, channel = gStripOrder[4][v.firstStrip + column];
  ASSERT_LT(channel, FIRST_RETURN);
  auto redAtCentre = [&] {
    const int x = column * v.stripWidth + v.stripWidth / 2;
    const int y = (gTitleBarHeight + v.moduleTop - 2) / 2;
    RECT r{x - 2, y - 2, x + 3, y + 3};
    std::vector<DWORD> px;
    int w = 0, h = 0;
    KuvReadDcPixels(v.windowDc, &r, px, w, h);
    for (DWORD p : px)
      if ((p & 0xFF0000) >= 0xC00000 && (p & 0xFF00) < 0x4000 && (p & 0xFF) < 0x40) return true;
    return false;
  };
  gChannelParams[4][channel][CP_IN_DISABLE] = 1;  // the MON mixer's own word is not the flag
  InvalidateRect(v.window, nullptr, FALSE);
  UpdateWindow(v.window);
  EXPECT_FALSE(redAtCentre());
  gChannelParams[0][channel][CP_IN_DISABLE] = 1;
  InvalidateRect(v.window, nullptr, FALSE);
  UpdateWindow(v.window);
  EXPECT_TRUE(redAtCentre());
  gChannelParams[0][channel][CP_IN_DISABLE] = gChannelParams[4][channel][CP_IN_DISABLE] = 0;
}

// The right button's hold test: released at once it is a click on the row under the press,
// whatever moved meanwhile; held it becomes a grab scroll.
TEST_F(FullViewTest, TheHoldTestTellsAClickFromAGrabAndKeepsThePressedRow) {
  const MixerViewState& v = gFullView;
  const ControlRow& peaks = FullRightClickRows[10];  // beside the meter: a handler that hands back
  const int strip = v.firstStrip + 3;
  POINT press{3 * v.stripWidth + peaks.hitRect.left + 2, v.moduleTop + 500 - v.scrollY};
  POINT elsewhere{6 * v.stripWidth + 5, v.moduleTop + 20 - v.scrollY};
  ClientToScreen(v.window, &press);
  ClientToScreen(v.window, &elsewhere);
  static int menus = 0;
  menus = 0;
  gChannelMenuHook = [](HMENU) {
    ++menus;
    return 0;
  };
  // The move and the release wait in the queue: the hold test serves the move and takes the
  // release.
  KuvInjectMouse(WM_RBUTTONDOWN, press.x, press.y, 0, 0);
  KuvInjectMouse(WM_MOUSEMOVE, elsewhere.x, elsewhere.y, 0, 0);
  KuvInjectMouse(WM_RBUTTONUP, elsewhere.x, elsewhere.y, 0, 0);
  Pump();
  EXPECT_EQ(gEditStrip, strip) << "the click acts on the pressed strip";
  EXPECT_EQ(gCurrentControl.param, peaks.param);
  EXPECT_EQ(menus, 1) << "the handed-back click opens the channel menu";
  EXPECT_EQ(v.grabActive, 0);
  // Held past the test: a grab scroll, no menu (after the double-click time, so that the
  // press is not a double click).
  Sleep(GetDoubleClickTime() + 50);
  KuvInjectMouse(WM_RBUTTONDOWN, press.x, press.y, 0, 0);
  Pump();
  EXPECT_EQ(v.grabActive, 1);
  EXPECT_EQ(menus, 1);
  KuvInjectMouse(WM_RBUTTONUP, press.x, press.y, 0, 0);
  Pump();
  EXPECT_EQ(v.grabActive, 0);
  gChannelMenuHook = nullptr;
}

// Redraws of the view from three threads at once leave what one thread alone would draw.
TEST_F(FullViewTest, RedrawsFromThreeThreadsGiveOneThreadsPixels) {
  const MixerViewState& v = gFullView;
  for (int s = 0; s < 3; ++s) gChannelParams[0][gStripOrder[0][v.firstStrip + s]][CP_IN_FADER] = 100 + 100 * s;
  auto snapshot = [&] {
    RECT r{0, 0, 3 * v.stripWidth, v.moduleHeight};
    std::vector<DWORD> px;
    int w = 0, h = 0;
    KuvReadDcPixels(v.bufferDc, &r, px, w, h);
    return px;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) DrawFullMixerParam(v.firstStrip + (t + i) % 3, CP_IN_FADER);
    });
  for (std::thread& t : threads) t.join();
  const std::vector<DWORD> together = snapshot();
  for (int s = 0; s < 3; ++s) DrawFullMixerParam(v.firstStrip + s, CP_IN_FADER);
  EXPECT_TRUE(together == snapshot());
}
}  // namespace

namespace {
// The name strip: a plain click selects the strip under it, Shift moves the selected strips
// there, Ctrl asks and resets the order (No leaves it and is still consumed).
TEST_F(FullViewTest, NameStripClicksSelectReorderAndResetTheOrder) {
  const MixerViewState& v = gFullView;
  const int y = (gTitleBarHeight + v.moduleTop) / 2;
  auto click = [&](int column, UINT modifier) {
    POINT p{column * v.stripWidth + v.stripWidth / 2, y};
    ClientToScreen(v.window, &p);
    if (modifier != 0) KuvInjectKey(modifier, TRUE);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
    if (modifier != 0) KuvInjectKey(modifier, FALSE);
    Pump();
    Sleep(GetDoubleClickTime() + 20);
  };
  const int c2 = gStripOrder[0][v.firstStrip + 2];
  click(2, 0);
  EXPECT_EQ(gSelection[0][c2], 1) << "a plain click selects the strip";
  EXPECT_EQ(gSelectionCount, 1);
  click(6, VK_SHIFT);
  EXPECT_EQ(gStripOrder[0][v.firstStrip + 6], c2) << "Shift moves the selection to the clicked strip";
  ClearSelection();
  gBoxAnswer = MBR_NO;
  gBoxCalls.clear();
  click(4, VK_CONTROL);
  ASSERT_EQ(gBoxCalls.size(), 1u);
  EXPECT_EQ(gBoxCalls[0].text, "Clear Channel Re-Order!\nAre You Sure?");
  EXPECT_EQ(gBoxCalls[0].caption, "WARNING!");
  EXPECT_EQ(gStripOrder[0][v.firstStrip + 6], c2) << "No leaves the order";
  gBoxAnswer = MBR_YES;
  click(4, VK_CONTROL);
  for (int p = 0; p < CHANNEL_COUNT; ++p) EXPECT_EQ(gStripOrder[0][p], p);
  gBoxAnswer = MBR_NONE;
}
}  // namespace

namespace {
// A skin whose return module is narrower than the input module it is laid out with is refused
// with a message, and the view stays absent; every operation on it then does nothing.
TEST_F(FullViewTest, AModuleSmallerThanTheInputModuleIsRefusedAtCreation) {
  DestroyFullMixerWindow();
  const int slot = SkinModuleSlot(CK_RETURN, 0);
  const BITMAP saved = gSkin.bitmaps[slot].info;
  gSkin.bitmaps[slot].info.bmWidth -= 3;
  gBoxCalls.clear();
  CreateFullMixerWindow();
  gSkin.bitmaps[slot].info = saved;
  EXPECT_EQ(gFullView.window, nullptr);
  ASSERT_EQ(gBoxCalls.size(), 1u);
  EXPECT_EQ(gBoxCalls[0].caption, "WARNING!");
  EXPECT_NE(gBoxCalls[0].text.find("Mixer_F_Module_Rtn"), std::string::npos) << gBoxCalls[0].text;
  DispatchMenuCommand(40004);
  RefreshFullMixer(1, 1);
  DrawFullMixerParam(0, CP_IN_FADER);
  EXPECT_EQ(gFullView.window, nullptr);
  CreateFullMixerWindow();
  EXPECT_NE(gFullView.window, nullptr) << "a sound skin creates it";
}
}  // namespace

namespace {
// Large title bars: the view lays its modules out below the taller title at its next paint.
TEST_F(FullViewTest, ATitleBarSizeChangeMovesTheModulesBelowTheNewTitle) {
  const int before = gFullView.moduleTop;
  gPrefs.touchScreenMode = 2;
  RelayoutForTitleBarSize();
  UpdateWindow(gFullView.window);
  Pump();
  EXPECT_EQ(gFullView.moduleTop, gTitleBarHeight + SkinInfo(SB_F_CLIENT).bmHeight);
  EXPECT_GT(gFullView.moduleTop, before);
  EXPECT_EQ(gMeterViewPlaces[MV_FULL].moduleTop, gFullView.moduleTop);
  EXPECT_EQ(gFullView.fullRenderPending, 0);
  gPrefs.touchScreenMode = 0;
  RelayoutForTitleBarSize();
  UpdateWindow(gFullView.window);
  Pump();
  EXPECT_EQ(gFullView.moduleTop, before);
}
}  // namespace
