// Function-key layouts in the started console, headless: an arrangement of every view and tool
// window stored and put back, the focus of every window kind, the alternate set under Alt, the
// mixer switched before the views move, the hot strip kept in sight by a linked view whose
// width changed, the refusals, and stored values that would put a window or a selection
// outside the console.
#include <cstring>
#include <functional>
#include <vector>

#include "app/app.h"
#include "app/app_fixture.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_testing.h"

namespace {
StartupSystemFacts sFacts;
void Facts(StartupSystemFacts* facts) {
  facts->screenWidth = sFacts.screenWidth;
  facts->bitsPerPixel = sFacts.bitsPerPixel;
  facts->physicalMemory = sFacts.physicalMemory;
  std::strcpy(facts->programFile, sFacts.programFile);
}

RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class FKeyLayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gFKeyRecords[0] = gFKeyRecords[1] = FKeyRecord{};
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    for (HWND w : {gFullView.window, gZoomView.window, gWideView.window, gEpldView.window, gTouchView.window,
                   gMonFView.window, gIoihView.window, gFxChoicesWindow, gFxPrePatchesWindow, gFxPostPatchesWindow,
                   gFxSoloPatchesWindow, gScenesWindow})
      ASSERT_NE(w, nullptr);
    Pump();
  }
  void TearDown() override {
    for (int vk : {VK_MENU, VK_SHIFT, VK_CONTROL}) KuvInjectKey(vk, FALSE);
    CloseProperties();
    ShutDown();
    SetDefaultPreferences();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
    gFKeyRecords[0] = gFKeyRecords[1] = FKeyRecord{};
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
  // F-Key Properties, when storing opened it, closes without applying.
  static void CloseProperties() {
    if (gFKeyPropertiesWindow != nullptr && IsWindow(gFKeyPropertiesWindow))
      SendMessage(gFKeyPropertiesWindow, WM_CLOSE, 0, 0);
    Pump();
  }
  // A function key as the keyboard hook hands it over, with modifiers held.
  static void FunctionKey(int vk, std::initializer_list<int> held = {}) {
    for (int m : held) KuvInjectKey(m, TRUE);
    OnFunctionKey(vk);
    for (int m : held) KuvInjectKey(m, FALSE);
    Pump();
  }
  // A slot that hides every window at a place of its own and restores nothing but the scroll.
  static void PlainSlot(FKeyRecord& r, int slot) {
    r.focusKind[slot] = WK_MAIN;
    r.mainMaximized[slot] = 0;
    r.mainX[slot] = 0, r.mainY[slot] = 0, r.mainWidth[slot] = 1200, r.mainHeight[slot] = 90;
    for (int b = 0; b < FKV_COUNT; ++b) {
      FKeyViewBlock& v = r.views[b];
      v.shown[slot] = 0;
      v.x[slot] = 20 + 10 * b, v.y[slot] = 120, v.width[slot] = 400, v.height[slot] = 600;
      v.firstChannel[slot] = 0, v.scrollY[slot] = 0;
    }
    for (int b = 0; b < FKW_COUNT; ++b) {
      FKeyWindowBlock& w = r.windows[b];
      w.shown[slot] = 0;
      w.x[slot] = 300 + 10 * b, w.y[slot] = 200, w.width[slot] = 400, w.height[slot] = 300;
    }
    r.hotChannel[slot] = 0, r.currentMixer[slot] = 0;
    r.restoreScroll[slot] = 1, r.restoreFirstChannel[slot] = 0, r.recallMixer[slot] = 0, r.recallHotChannel[slot] = 0;
  }
  // The Full view shown n strips wide at (x, y).
  static void FullAt(FKeyRecord& r, int slot, int strips, int x = 100, int y = 150) {
    FKeyViewBlock& f = r.views[FKV_FULL];
    f.shown[slot] = FKEY_SHOWN;
    f.x[slot] = x, f.y[slot] = y;
    f.width[slot] = strips * gFullView.stripWidth + gThickFrameExtraWidth;
    f.height[slot] = 700;
  }
  static void Place(HWND w, int x, int y, int width, int height) {
    SetWindowPos(w, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  static bool MenuChecked(UINT item) { return (GetMenuState(gMainMenu, item, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  ProgramFolder folder_{"fkey_layouts"};
};

// Every view and tool window shown, moved and scrolled; stored on F4; everything hidden and
// moved elsewhere; F4 puts back what was shown, where it was, scrolled as it was, with the menu
// marks.
TEST_F(FKeyLayoutsTest, StoredArrangementComesBackWhole) {
  for (UINT item : {40004u, 40005u, 40414u, 40434u, 40433u, 40109u, 40110u, 40111u, 40387u, 40357u})
    DispatchMenuCommand(item);
  ShowWideMixer(5);
  SetEpldMixerChannel(7);
  gEpldView.visible = 1;
  ShowWindow(gEpldView.window, SW_SHOW);
  Pump();
  struct Placed {
    const char* name;
    HWND window;
    RECT rect;
  };
  const int fullWidth = 10 * gFullView.stripWidth + gThickFrameExtraWidth;
  const int zoomWidth = 3 * gZoomView.stripWidth + gThickFrameExtraWidth;
  const int touchWidth = 2 * gTouchView.stripWidth + gThickFrameExtraWidth;
  const int monfWidth = 4 * gMonFView.stripWidth + gThickFrameExtraWidth;
  const int ioihWidth = 5 * gIoihView.stripWidth + gThickFrameExtraWidth;
  std::vector<Placed> placed = {
      {"Full", gFullView.window, {300, 200, 300 + fullWidth, 900}},
      {"Zoom", gZoomView.window, {0, 100, zoomWidth, 1000}},
      {"Wide", gWideView.window, {1500, 150, 1500 + gWideView.minTrackWidth, 850}},
      {"Exploded", gEpldView.window, {1300, 120, 1300 + gEpldView.minTrackWidth, 900}},
      {"Touch", gTouchView.window, {900, 300, 900 + touchWidth, 800}},
      {"Monitor F", gMonFView.window, {700, 250, 700 + monfWidth, 950}},
      {"IOIH", gIoihView.window, {40, 60, 40 + ioihWidth, 60 + WindowRect(gIoihView.window).bottom - WindowRect(gIoihView.window).top}},
      {"FX Choices", gFxChoicesWindow, {1000, 100, 1400, 400}},
      {"FX Pre", gFxPrePatchesWindow, {1000, 420, 1400, 620}},
      {"FX Post", gFxPostPatchesWindow, {1000, 640, 1400, 840}},
      {"FX Solo", gFxSoloPatchesWindow, {1000, 860, 1400, 960}},
      {"Scenes", gScenesWindow, {1420, 100, 1900, 600}},
  };
  // Each window keeps the rectangle its own size limits give it.
  for (Placed& p : placed) {
    Place(p.window, p.rect.left, p.rect.top, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top);
    p.rect = WindowRect(p.window);
    ASSERT_TRUE(IsWindowVisible(p.window)) << p.name;
  }
  LayoutFullMixer(nullptr);
  LayoutZoomMixer(nullptr);
  LayoutTouchMixer(nullptr);
  LayoutMonFMixer(nullptr);
  SetZoomMixerScroll(1500);
  SetFullMixerFirstStrip(12);
  const int32_t zoomScroll = gZoomView.scrollY, fullFirst = gFullView.firstStrip;
  ASSERT_GT(zoomScroll, 0);
  ActivateWindow(gScenesWindow);
  gFKeyRecords[0].restoreScroll[4] = 1;
  gFKeyRecords[0].restoreFirstChannel[4] = 1;

  FunctionKey(VK_F4, {VK_SHIFT});
  CloseProperties();
  EXPECT_EQ(gFKeyRecords[0].focusKind[4], WK_SCENES);
  EXPECT_EQ(gFKeyRecords[0].views[FKV_ZOOM].scrollY[4], zoomScroll);
  EXPECT_EQ(gFKeyRecords[0].views[FKV_FULL].firstChannel[4], gStripOrder[0][fullFirst]);
  EXPECT_EQ(gFKeyRecords[0].views[FKV_EXPLODED].firstChannel[4], 7);

  // Everything hidden and elsewhere: what F4 must undo.
  PlainSlot(gFKeyRecords[0], 9);
  FunctionKey(VK_F9);
  for (const Placed& p : placed) EXPECT_FALSE(IsWindowVisible(p.window)) << p.name << " after F9";
  for (UINT item : {40004u, 40005u, 40131u, 40414u, 40434u, 40433u, 40109u, 40110u, 40111u, 40387u, 40357u})
    EXPECT_FALSE(MenuChecked(item)) << item << " after F9";
  SetZoomMixerScroll(0);
  SetFullMixerFirstStrip(0);

  FunctionKey(VK_F4);
  for (const Placed& p : placed) {
    EXPECT_TRUE(IsWindowVisible(p.window)) << p.name;
    const RECT r = WindowRect(p.window);
    EXPECT_TRUE(SameRect(r, p.rect)) << p.name << " at " << r.left << "," << r.top << " " << r.right - r.left << "x"
                                     << r.bottom - r.top;
  }
  for (UINT item : {40004u, 40005u, 40131u, 40414u, 40434u, 40433u, 40109u, 40110u, 40111u, 40387u, 40357u})
    EXPECT_TRUE(MenuChecked(item)) << item;
  EXPECT_EQ(gZoomView.scrollY, zoomScroll);
  EXPECT_EQ(gViewStrips[VN_ZOOM].scrollY, zoomScroll);
  EXPECT_EQ(gFullView.firstStrip, fullFirst);
  EXPECT_EQ(gEpldView.shownStrip, ChannelToStrip(0, 7));
  EXPECT_EQ(gActiveWindow, gScenesWindow);
}

// The window that had the focus when a layout was stored gets it back; the touch section, which
// every recall closes, and a window the layout hides leave it with the main window.
TEST_F(FKeyLayoutsTest, FocusOfEveryWindowKindComesBack) {
  struct Case {
    int kind;
    std::function<void()> show;
  } cases[] = {
      {WK_MAIN, [] {}},
      {WK_FULL, [] { DispatchMenuCommand(40004); }},
      {WK_ZOOM, [] { DispatchMenuCommand(40005); }},
      {WK_EXPLODED, [] { gEpldView.visible = 1; ShowWindow(gEpldView.window, SW_SHOW); }},
      {WK_FX_CHOICES, [] { DispatchMenuCommand(40109); }},
      {WK_FX_PRE_PATCHES, [] { DispatchMenuCommand(40110); }},
      {WK_FX_POST_PATCHES, [] { DispatchMenuCommand(40111); }},
      {WK_FX_SOLO_PATCHES, [] { DispatchMenuCommand(40387); }},
      {WK_WIDE, [] { ShowWideMixer(0); }},
      {WK_SCENES, [] { DispatchMenuCommand(40357); }},
      {WK_TOUCH_MIXER, [] { DispatchMenuCommand(40414); }},
      {WK_TOUCH_SECTION, [] { ShowTouchSection(TSP_EQUALIZER); }},
      {WK_IOIH, [] { DispatchMenuCommand(40433); }},
      {WK_MONITOR_F, [] { DispatchMenuCommand(40434); }},
  };
  PlainSlot(gFKeyRecords[0], 11);
  for (const Case& c : cases) {
    FunctionKey(VK_F11);
    c.show();
    Pump();
    HWND window = WindowOfKind(c.kind);
    ASSERT_NE(window, nullptr) << c.kind;
    ActivateWindow(window);
    ASSERT_EQ(ActiveWindowKind(), c.kind);
    FunctionKey(VK_F5, {VK_SHIFT});
    CloseProperties();
    EXPECT_EQ(gFKeyRecords[0].focusKind[5], c.kind);
    FunctionKey(VK_F11);
    EXPECT_EQ(gActiveWindow, gMainWindow) << c.kind;
    FunctionKey(VK_F5);
    EXPECT_EQ(gActiveWindow, c.kind == WK_TOUCH_SECTION ? gMainWindow : window) << "kind " << c.kind;
    EXPECT_EQ(WindowKindOf(window), c.kind);
  }
  // Reserved kinds and numbers that are no kind: no window, and the focus stays.
  ActivateWindow(gScenesWindow);
  for (int kind : {4, 5, 10, 12, 13, 14, 15, 16, 22, -1, 1000}) {
    EXPECT_EQ(WindowOfKind(kind), gMainWindow) << kind;
    FocusWindowKind(kind);
    EXPECT_EQ(gActiveWindow, gScenesWindow) << kind;
  }
  EXPECT_EQ(WindowKindOf(nullptr), 0);
}

// Alt+Shift+F3 stores into the alternate set and opens F-Key Properties for it; F3 with Alt
// recalls the alternate slot, F3 alone the main one.
TEST_F(FKeyLayoutsTest, AltPicksTheAlternateSet) {
  PlainSlot(gFKeyRecords[0], 3);
  FullAt(gFKeyRecords[0], 3, 6, 100, 150);
  const FKeyRecord mainBefore = gFKeyRecords[0];
  DispatchMenuCommand(40004);
  Place(gFullView.window, 500, 220, 9 * gFullView.stripWidth + gThickFrameExtraWidth, 650);
  LayoutFullMixer(nullptr);
  Pump();
  const RECT stored = WindowRect(gFullView.window);

  FunctionKey(VK_F3, {VK_MENU, VK_SHIFT});
  // F-Key Properties edits the alternate slot: its recall-mixer switch flipped and Enter.
  ASSERT_NE(gFKeyPropertiesWindow, nullptr);
  EXPECT_TRUE(IsWindowVisible(gFKeyPropertiesWindow));
  const RECT& flip = kFKeyPropertiesRects[FKP_RECALL_MIXER];
  POINT p{flip.right, flip.bottom};
  ClientToScreen(gFKeyPropertiesWindow, &p);
  KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
  Pump();
  KuvInjectKey(VK_RETURN, TRUE);
  KuvInjectKey(VK_RETURN, FALSE);
  Pump();
  EXPECT_EQ(gFKeyPropertiesWindow, nullptr);
  EXPECT_EQ(gFKeyRecords[1].recallMixer[3], 1);
  const FKeyViewBlock& alt = gFKeyRecords[1].views[FKV_FULL];
  EXPECT_EQ(alt.shown[3], FKEY_SHOWN);
  EXPECT_EQ(alt.x[3], stored.left);
  EXPECT_EQ(alt.width[3], stored.right - stored.left);
  EXPECT_EQ(std::memcmp(&mainBefore, &gFKeyRecords[0], sizeof mainBefore), 0) << "the main set changed";

  FunctionKey(VK_F3);
  EXPECT_EQ(WindowRect(gFullView.window).left, 100);
  EXPECT_EQ(gFullView.visibleStrips, 6);
  FunctionKey(VK_F3, {VK_MENU});
  EXPECT_TRUE(SameRect(WindowRect(gFullView.window), stored));
  EXPECT_EQ(gFullView.visibleStrips, 9);
}

// The recalled mixer is current before the views move, so the first channel is found in its
// strip order.
TEST_F(FKeyLayoutsTest, MixerIsRecalledBeforeTheViewsMove) {
  MoveStripInRow(gStripOrder[3], 40, 2);
  ASSERT_NE(ChannelToStrip(3, 40), ChannelToStrip(0, 40));
  FKeyRecord& r = gFKeyRecords[0];
  PlainSlot(r, 2);
  FullAt(r, 2, 8);
  r.views[FKV_FULL].firstChannel[2] = 40;
  r.currentMixer[2] = 3;
  r.recallMixer[2] = 1;
  r.restoreFirstChannel[2] = 1;
  FunctionKey(VK_F2);
  EXPECT_EQ(gCurrentMixer, 3);
  EXPECT_EQ(gFullView.firstStrip, ChannelToStrip(3, 40));
  EXPECT_EQ(gStripOrder[3][gFullView.firstStrip], 40);
  ResetStripOrder(3);
}

// Without the first channel, a Full view linked to the hot channel keeps the hot strip in
// sight when a layout changes its width; a locked view stays where it is.
TEST_F(FKeyLayoutsTest, LinkedFullViewKeepsTheHotStripInSight) {
  struct Case {
    int before, after, first, hot, locked;
    int expected;
  } cases[] = {
      {20, 8, 10, 30, 0, 30},   // narrower: the hot strip first
      {8, 20, 25, 30, 0, 11},   // wider: the hot strip last
      {8, 20, 3, 6, 0, 0},      // wider, the hot strip within the first screenful
      {10, 10, 25, 30, 0, 25},  // the same width: nothing moves
      {20, 8, 10, 30, 1, 10},   // locked
      {20, 6, 10, 148, 0, 144}, // narrower near the end: no gap after the last strip
  };
  ASSERT_NE(gViewLinks[1], 0);
  DispatchMenuCommand(40004);
  FKeyRecord& r = gFKeyRecords[0];
  for (const Case& c : cases) {
    PlainSlot(r, 7);
    FullAt(r, 7, c.before);
    PlainSlot(r, 8);
    FullAt(r, 8, c.after);
    FunctionKey(VK_F7);
    ASSERT_EQ(gFullView.visibleStrips, c.before);
    SelectHotChannel(gStripOrder[0][c.hot], 0, VIEW_NONE);
    gFullView.firstStrip = c.first;
    RefreshFullMixer(0, 0);
    gFullView.locked = c.locked;
    FunctionKey(VK_F8);
    EXPECT_EQ(gFullView.visibleStrips, c.after);
    EXPECT_EQ(gFullView.firstStrip, c.expected) << c.before << " -> " << c.after << " hot " << c.hot;
    gFullView.locked = 0;
  }
}

// Nothing moves while the main window is minimised, a control is dragged or a view is grab
// scrolled; the keys do nothing while a dialog or setup window is open or Ctrl is held.
TEST_F(FKeyLayoutsTest, RefusesWhileTheConsoleIsBusy) {
  PlainSlot(gFKeyRecords[0], 10);
  FunctionKey(VK_F10);  // every view hidden to begin with
  PlainSlot(gFKeyRecords[0], 6);
  FullAt(gFKeyRecords[0], 6, 5);
  struct Case {
    const char* what;
    std::function<void()> begin, end;
    int vk;
    std::initializer_list<int> held;
  } cases[] = {
      {"minimised", [] { ShowWindow(gMainWindow, SW_MINIMIZE); }, [] { ShowWindow(gMainWindow, SW_RESTORE); }, VK_F6, {}},
      {"view drag", [] { gViewBusy = 1; }, [] { gViewBusy = 0; }, VK_F6, {}},
      {"knob drag", [] { gDragState.mode = 3; }, [] { gDragState.mode = 0; }, VK_F6, {}},
      {"zoom grab", [] { gZoomView.grabActive = 1; }, [] { gZoomView.grabActive = 0; }, VK_F6, {}},
      {"monitor grab", [] { gMonFView.grabActive = 1; }, [] { gMonFView.grabActive = 0; }, VK_F6, {}},
      {"file dialog", [] { gFileDialogOpen = 1; }, [] { gFileDialogOpen = 0; }, VK_F6, {}},
      {"setup window", [] { gModalUiOpen = 1; }, [] { gModalUiOpen = 0; }, VK_F6, {}},
      {"Ctrl", [] {}, [] {}, VK_F6, {VK_CONTROL}},
      {"Ctrl+Shift", [] {}, [] {}, VK_F6, {VK_CONTROL, VK_SHIFT}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(IsWindowVisible(gFullView.window));
    c.begin();
    FunctionKey(c.vk, c.held);
    c.end();
    EXPECT_FALSE(IsWindowVisible(gFullView.window)) << c.what;
    EXPECT_EQ(gFKeyRecords[0].views[FKV_FULL].shown[6], FKEY_SHOWN) << c.what << " stored";
  }
  FunctionKey(VK_F6);
  EXPECT_TRUE(IsWindowVisible(gFullView.window));
}

// Stored values from a file: a mixer, a hot channel or a focus kind that does not exist
// changes nothing; a rectangle off the screen is brought back onto it; one without a size
// leaves the window where it is.
TEST_F(FKeyLayoutsTest, StoredValuesOutsideTheConsoleAreKeptOut) {
  FKeyRecord& r = gFKeyRecords[0];
  PlainSlot(r, 12);
  SelectHotChannel(9, 0, VIEW_NONE);
  r.recallMixer[12] = r.recallHotChannel[12] = r.restoreFirstChannel[12] = 1;
  r.currentMixer[12] = 25;
  r.hotChannel[12] = 150;
  r.focusKind[12] = 15;
  FullAt(r, 12, 6, 50000, -3000);
  r.views[FKV_FULL].firstChannel[12] = -7;
  r.windows[FKW_SCENES].shown[12] = FKEY_SHOWN;
  r.windows[FKW_SCENES].x[12] = -90000, r.windows[FKW_SCENES].y[12] = 90000;
  r.windows[FKW_FX_CHOICES].width[12] = 0;
  const RECT choices = WindowRect(gFxChoicesWindow);
  r.mainWidth[12] = -5;
  const RECT main = WindowRect(gMainWindow);
  ActivateWindow(gMainWindow);

  FunctionKey(VK_F12);
  EXPECT_EQ(gCurrentMixer, 0);
  EXPECT_EQ(gStripOrder[0][gHotStrip], 9);
  EXPECT_EQ(gActiveWindow, gMainWindow);
  EXPECT_TRUE(SameRect(WindowRect(gMainWindow), main));
  EXPECT_TRUE(SameRect(WindowRect(gFxChoicesWindow), choices));
  for (HWND w : {gFullView.window, gScenesWindow}) {
    const RECT rect = WindowRect(w);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.top, gScreenHeight - 40);
    EXPECT_GE(rect.right, 40);
    EXPECT_LE(rect.left, gScreenWidth - 40);
  }
  EXPECT_GE(gFullView.firstStrip, 0);
}
}  // namespace
