// The keyboard and mouse hooks with their shortcuts and discards, the modifier test and the
// message pumps, driven by injected input on a headless display.
#include <string>

#include "files/files.h"
#include "links/links.h"
#include "engine/engine.h"
#include "ui_fixture.h"

namespace {
// These records live at file scope because the captureless lambdas installed in SetUp cannot reach
// fixture members. They outlast a single test, so TearDown empties them.
std::vector<int> sFunctionKeys;
std::vector<std::string> sNotices;
int sSaves = 0;

// A test queues input, pumps it and only then asks what the windows received. A check made before
// the pump could miss a message still waiting in the queue.
class HooksTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gFunctionKeyHook = [](int vk) { sFunctionKeys.push_back(vk); };
    // The notice is flattened into one string, "text|WIDTHxHEIGHT|milliseconds", so that a single
    // comparison such as "Snapshot Session|200x70|500" checks every part.
    gShowNoticeHook = [](const NoticeCall& call) {
      sNotices.push_back(std::string(call.text) + "|" + std::to_string(call.width) + "x" + std::to_string(call.height) +
                         "|" + std::to_string(call.timeoutMs));
    };
    gSaveSessionHook = [](const char*, int, int) {
      ++sSaves;
      return 0;
    };
  }
  // The flags are process-wide, so they go back to idle here. A leftover gModalUiOpen, or a remote
  // left without rights, would swallow the next test's keys.
  void TearDown() override {
    gFunctionKeyHook = nullptr;
    gShowNoticeHook = nullptr;
    gSaveSessionHook = nullptr;
    sFunctionKeys.clear();
    sNotices.clear();
    sSaves = 0;
    gModalUiOpen = gEditFieldRunning = gMixerNumberEntry = 0;
    gNetworkMode = NET_MODE_OFF;
    gOwnRights = UR_FOH;
    gWin8TouchActive = gTouchMouseThrough = gPopupMenuOpen = 0;
    UiTest::TearDown();
  }
  // Ctrl goes down before the key and comes up after it, so the key arrives as a chord. The
  // closing Pump lets callers check results at once.
  static void CtrlKey(UINT vk) {
    KuvInjectKey(VK_CONTROL, TRUE);
    Key(vk);
    KuvInjectKey(VK_CONTROL, FALSE);
    Pump();
  }
};

TEST_F(HooksTest, ALatchAnswersOnceAndTouchPanelModifiersHoldWhileSet) {
  gShiftLatch = 1;
  EXPECT_EQ(IsKeyDown(VK_SHIFT), 1);
  EXPECT_EQ(gShiftLatch, 0);
  EXPECT_EQ(IsKeyDown(VK_SHIFT), 0);  // the second call asks the keyboard

  // Unlike gShiftLatch, which the first reading resets to 0, this latch survives being read, so
  // the test has to clear it itself.
  gTouchPanelCtrlLatch[1] = 1;
  EXPECT_EQ(IsKeyDown(VK_CONTROL), 1);
  EXPECT_EQ(IsKeyDown(VK_CONTROL), 1);
  gTouchPanelCtrlLatch[1] = 0;

  KuvInjectKey(VK_MENU, TRUE);
  EXPECT_EQ(IsKeyDown(VK_MENU), 1);
  KuvInjectKey(VK_MENU, FALSE);
  Pump();
  EXPECT_EQ(IsKeyDown(VK_MENU), 0);
  EXPECT_EQ(IsKeyDown('A'), 0);
}

// The Full view is made active before both halves, so that a switch to the main window, or its
// absence, shows in gActiveWindow.
TEST_F(HooksTest, AltTappedAloneActivatesTheMainWindowButNotWhenAnotherKeyFollows) {
  ActivateWindow(gFullView.window);
  Pump();
  Key(VK_MENU);
  Pump();
  EXPECT_EQ(gActiveWindow, gMainWindow);

  ActivateWindow(gFullView.window);
  Pump();
  KuvInjectKey(VK_MENU, TRUE);
  // 'A' arrives while Alt is down and cancels the tap: the release then activates nothing and
  // gAltTapped ends at 0.
  Key('A');
  KuvInjectKey(VK_MENU, FALSE);
  Pump();
  EXPECT_EQ(gActiveWindow, gFullView.window);
  EXPECT_EQ(gAltTapped, 0);
}

TEST_F(HooksTest, ShortcutsActAndAreDiscardedOtherKeysPass) {
  SetFocus(gMainWindow);
  Key(VK_F3);
  Key(VK_CANCEL);
  Key('A');
  Pump();
  // Comparing the whole vector also proves that VK_CANCEL and 'A' never reached the function key
  // hook, though VK_CANCEL is discarded just like F3.
  EXPECT_EQ(sFunctionKeys, std::vector<int>{VK_F3});
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, VK_F3));
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, VK_CANCEL));
  EXPECT_TRUE(Saw(gMainWindow, WM_KEYDOWN, 'A'));

  Key(VK_MULTIPLY);
  Pump();
  ASSERT_EQ(sNotices.size(), 1u);
  EXPECT_EQ(sNotices[0], "Snapshot Session|200x70|500");
  EXPECT_STREQ(gUndoPointName, "_SnapShot-Session");
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, VK_MULTIPLY));

  // Esc belongs to the mixer-number entry only while it runs.
  gMixerNumberEntry = 1;
  // The first Esc ends the entry and is discarded. The second finds the flag at 0 and reaches the
  // window, so the negative check has to stand between the two.
  Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(gMixerNumberEntry, 0);
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, VK_ESCAPE));
  Key(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(Saw(gMainWindow, WM_KEYDOWN, VK_ESCAPE));
}

// Modal UI and a running edit field both block the save but differ in the key's fate: the first
// swallows it, the second lets it through to the window.
TEST_F(HooksTest, CtrlSSavesUnlessModalUiOrAnEditFieldRuns) {
  SetFocus(gMainWindow);
  CtrlKey(gVkS);
  EXPECT_EQ(sSaves, 1);
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, gVkS));

  gModalUiOpen = 1;  // nothing happens, and the key reaches no window
  CtrlKey(gVkS);
  Key(VK_MULTIPLY);
  Pump();
  EXPECT_EQ(sSaves, 1);
  EXPECT_TRUE(sNotices.empty());
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, gVkS));
  gModalUiOpen = 0;

  gEditFieldRunning = 1;  // the key is typed into the field
  CtrlKey(gVkS);
  EXPECT_EQ(sSaves, 1);
  EXPECT_TRUE(Saw(gMainWindow, WM_KEYDOWN, gVkS));

  gEditFieldRunning = 0;
  // The edit field case already recorded this key. Without clearing, the last check would pass
  // even if the plain key were discarded.
  gSeen.clear();
  Key(gVkS);  // without Ctrl the key passes
  Pump();
  EXPECT_EQ(sSaves, 1);
  EXPECT_TRUE(Saw(gMainWindow, WM_KEYDOWN, gVkS));
}

// Even 'A', which is no shortcut, is discarded here, so this is a block on typing as well as on
// commands.
TEST_F(HooksTest, ARemoteWithoutRightsUsesNoShortcutAndTypesNothing) {
  gNetworkMode = NET_MODE_REMOTE;
  gOwnRights = UR_NO_ACCESS;
  SetFocus(gMainWindow);
  Key(VK_F1);
  Key('A');
  CtrlKey(gVkS);
  EXPECT_TRUE(sFunctionKeys.empty());
  EXPECT_EQ(sSaves, 0);
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, 'A'));
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, VK_F1));
}

TEST_F(HooksTest, TouchTapsNeverClickAViewButClickOtherWindows) {
  // Given as the last argument of KuvInjectMouse, this value makes the event count as touch; the
  // mouse's own events pass 0.
  constexpr ULONG_PTR kTouch = 0xFF515780 | 0x12;
  gWin8TouchActive = 1;
  POINT view = ClientPoint(gFullView.window, 100, 100), main = ClientPoint(gMainWindow, 100, 40);
  for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN}) KuvInjectMouse(m, view.x, view.y, 0, kTouch);
  KuvInjectMouse(WM_LBUTTONDOWN, main.x, main.y, 0, kTouch);
  KuvInjectMouse(WM_LBUTTONUP, main.x, main.y, 0, kTouch);
  Pump();
  for (UINT m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN}) EXPECT_FALSE(Saw(gFullView.window, m)) << m;
  EXPECT_TRUE(Saw(gMainWindow, WM_LBUTTONDOWN));

  // A mouse click on the view is the mouse's: it passes.
  KuvInjectMouse(WM_LBUTTONDOWN, view.x, view.y, 0, 0);
  KuvInjectMouse(WM_LBUTTONUP, view.x, view.y, 0, 0);
  Pump();
  EXPECT_TRUE(Saw(gFullView.window, WM_LBUTTONDOWN));

  // Through mode lets touch moves pass until the next touch release, which it lets pass too.
  gSeen.clear();
  gTouchMouseThrough = 1;
  // The first move passes, the release passes and resets the flag, and the second move is dropped
  // again. That leaves one move and one release in the record.
  KuvInjectMouse(WM_MOUSEMOVE, view.x + 5, view.y, 0, kTouch);
  KuvInjectMouse(WM_LBUTTONUP, view.x + 5, view.y, 0, kTouch);
  KuvInjectMouse(WM_MOUSEMOVE, view.x + 9, view.y, 0, kTouch);
  Pump();
  EXPECT_EQ(gTouchMouseThrough, 0);
  int moves = 0, ups = 0;
  for (const SeenMessage& s : gSeen) {
    moves += s.window == gFullView.window && s.message == WM_MOUSEMOVE;
    ups += s.window == gFullView.window && s.message == WM_LBUTTONUP;
  }
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(ups, 1);

  // The first touch press while a popup menu is open is taken away; later ones pass.
  gSeen.clear();
  gPopupMenuOpen = 1;
  // This press is swallowed and raises gPopupMenuOpen from 1 to 2. The next press finds 2 and
  // passes, so two presses yield one recorded WM_LBUTTONDOWN.
  KuvInjectMouse(WM_LBUTTONDOWN, main.x, main.y, 0, kTouch);
  KuvInjectMouse(WM_LBUTTONUP, main.x, main.y, 0, kTouch);
  KuvInjectMouse(WM_LBUTTONDOWN, main.x, main.y, 0, kTouch);
  Pump();
  EXPECT_EQ(gPopupMenuOpen, 2);
  int downs = 0;
  for (const SeenMessage& s : gSeen) downs += s.window == gMainWindow && s.message == WM_LBUTTONDOWN;
  EXPECT_EQ(downs, 1);
  KuvInjectMouse(WM_LBUTTONUP, main.x, main.y, 0, kTouch);
  Pump();
}

TEST_F(HooksTest, WaitForMessageTakesTheAwaitedMessageAndServesTheRest) {
  POINT p = ClientPoint(gMainWindow, 50, 50);
  KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
  PostMessage(gMainWindow, WM_USER + 7, 0, 0);
  DWORD start = GetTickCount();
  // The press ahead of the release is dispatched to its window, while the awaited release is
  // removed without being dispatched. Returning well under the 1000 ms limit shows that the
  // message ended the wait, not the timeout.
  EXPECT_EQ(WaitForMessage(1000, WM_LBUTTONUP), 1);
  EXPECT_LT(GetTickCount() - start, 900u);
  EXPECT_TRUE(Saw(gMainWindow, WM_LBUTTONDOWN));
  EXPECT_FALSE(Saw(gMainWindow, WM_LBUTTONUP));
  Pump();
  EXPECT_TRUE(Saw(gMainWindow, WM_USER + 7, 0));  // still queued behind the release, served by Pump

  PostMessage(gMainWindow, WM_USER + 8, 0, 0);
  // With -1 no message ends the wait: it dispatches what arrives, runs out its 20 ms and returns
  // 0.
  EXPECT_EQ(WaitForMessage(20, -1), 0);
  EXPECT_TRUE(Saw(gMainWindow, WM_USER + 8, 0));
}

TEST_F(HooksTest, AWaitAcrossTheTickCountsWrapServesMessagesFromTheStart) {
  // A clock 20 ms before the wrap that moves one millisecond per reading; at the wrap it notes
  // whether the waiting message was served already.
  static DWORD fakeNow;
  static bool servedBeforeWrap;
  // The clock starts at 0xFFFFFFEB, so an end time of start + 40 wraps to 19. A plain "now < end"
  // would be false at the first reading, and the wait would end before serving anything.
  fakeNow = 0xFFFFFFFFu - 20;
  servedBeforeWrap = false;
  gPumpTickCount = [] {
    if (fakeNow == 0)
      for (const SeenMessage& s : gSeen) servedBeforeWrap |= s.message == WM_USER + 9;
    return fakeNow++;
  };
  PostMessage(gMainWindow, WM_USER + 9, 0, 0);
  EXPECT_EQ(WaitForMessage(40, -1), 0);
  // Unsigned subtraction stays right across the wrap: if fakeNow has reached 20, 20 - 0xFFFFFFEB
  // gives 41 readings.
  const DWORD readings = fakeNow - (0xFFFFFFFFu - 20);
  gPumpTickCount = GetTickCount;
  EXPECT_TRUE(servedBeforeWrap);
  // The wait lasted its 40 ms across the wrap, and not much more.
  EXPECT_GE(readings, 40u);
  EXPECT_LT(readings, 50u);
}

TEST_F(HooksTest, TheAsioDriverPopupLeavesNoQueuedClickBehind) {
  POINT p = ClientPoint(gMainWindow, 50, 50);
  // Esc is queued ahead of the click so that the menu closes by itself; otherwise the test would
  // depend on a choice being made.
  KuvInjectKey(VK_ESCAPE, TRUE);  // closes the popup without a choice
  KuvInjectKey(VK_ESCAPE, FALSE);
  KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
  KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
  ShowAsioDriverMenu();
  MSG m;
  // PM_NOREMOVE only looks, so a click left behind would still be there for the Pump below to
  // deliver and the last check to catch.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE));
  Pump();
  EXPECT_FALSE(Saw(gMainWindow, WM_LBUTTONDOWN));
}

TEST_F(HooksTest, PollAbortKeyAndTheFlushes) {
  SetFocus(gMainWindow);
  Key('A');
  EXPECT_EQ(PollAbortKey(), 0);
  Key(VK_ESCAPE);
  int aborted = 0;
  // The limit of four calls makes a missed Esc fail the test instead of looping forever.
  for (int i = 0; i < 4 && !aborted; ++i) aborted = PollAbortKey();  // the 'A' release may come first
  EXPECT_EQ(aborted, 1);

  POINT p = ClientPoint(gMainWindow, 50, 50);
  KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y, 0, 0);
  gTouchPanelRightLatch[0] = 1;
  gTouchPanelShiftLatch[0] = gTouchPanelAltLatch[1] = 1;
  // The flush has to empty the queue before Pump runs, since Pump would deliver any move left in
  // it. It also clears the touch panel latches, and their OR is 0 only if all three are.
  FlushMouseInput();
  Pump();
  EXPECT_FALSE(Saw(gMainWindow, WM_MOUSEMOVE));
  EXPECT_EQ(gTouchPanelRightLatch[0] | gTouchPanelShiftLatch[0] | gTouchPanelAltLatch[1], 0);

  Key('B');
  FlushKeyboardInput();
  Pump();
  EXPECT_FALSE(Saw(gMainWindow, WM_KEYDOWN, 'B'));
}
}  // namespace
