// Injected input: routing to windows, client coordinates, capture, double clicks, hooks, key
// state and the caption move loop.
#include <thread>

#include "window_test_util.h"

namespace {

// Builds a parent and child window whose recording classes log what their window procedures
// receive, then feeds synthetic mouse and keyboard events and compares the logs with the expected
// messages. Injection queues an event, PumpAll delivers it, and Take or Mouse hands over the log
// and empties it, so the usual order is inject, pump, read. Clicks find their window by screen
// position, while keys and the wheel follow the focus, which SetUp gives to the parent. Capture,
// focus, cursor clip and key state outlive a single step, so tests undo what they change before
// the next one runs.
struct InputFixture : ::testing::Test {
  RecordingClass plain{"InPlain"};
  RecordingClass dbl{"InDbl", CS_DBLCLKS};
  HWND top = nullptr, child = nullptr;

  void SetUp() override {
    // The popup has no border, so its client origin is its screen corner (100, 100).
    top = CreateWindowEx(0, dbl.name(), "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // In screen coordinates the child covers x 150 to 249 and y 160 to 239. The coordinates
    // expected in the tests follow from this origin: a click at (160, 170) is (10, 10) in the
    // child and (60, 70) in the parent.
    child = CreateWindowEx(0, plain.name(), "", WS_CHILD | WS_VISIBLE, 50, 60, 100, 80, top, nullptr, nullptr, nullptr);
    SetFocus(top);
    PumpAll();
    // Creation and focus changes have been logged by now; dropping them lets tests compare exact
    // message lists.
    plain.Take();
    dbl.Take();
  }
  // Capture goes first so that a test that failed midway does not pass it on. Destroying the
  // parent takes the child with it, and the last pump clears input still queued on this thread.
  void TearDown() override {
    ReleaseCapture();
    DestroyWindow(top);
    PumpAll();
  }
  static const inline std::vector<UINT> kIgnore = {WM_NCHITTEST, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_CONTEXTMENU};
  void Click(int x, int y) {
    KuvInjectMouse(WM_LBUTTONDOWN, x, y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, x, y, 0, 0);
  }
  // (window, message, x, y) of the mouse messages the windows received.
  std::vector<std::tuple<HWND, UINT, int, int>> Mouse() {
    // The log of plain is read before that of dbl, so the result is grouped by class: child
    // messages precede parent messages even if they arrived later. Within one class the arrival
    // order is kept.
    std::vector<std::tuple<HWND, UINT, int, int>> out;
    for (RecordingClass* c : {&plain, &dbl}) {
      for (auto& r : c->Take()) {
        // Two ranges are needed because client and non-client mouse messages have separate
        // numbers. WM_MOUSELEAVE, WM_CAPTURECHANGED and WM_PARENTNOTIFY fall outside both, so
        // tests look for those in the raw logs.
        bool mouse = (r.msg >= WM_MOUSEFIRST && r.msg <= WM_MOUSELAST) || (r.msg >= WM_NCMOUSEMOVE && r.msg <= WM_NCMBUTTONDBLCLK);
        if (mouse) out.push_back({r.hwnd, r.msg, GET_X_LPARAM(r.lParam), GET_Y_LPARAM(r.lParam)});
      }
    }
    return out;
  }
};

TEST_F(InputFixture, ClicksReachTheWindowUnderThePointInClientCoordinates) {
  // The last two cases straddle the child's corner: (249, 239) is its last pixel, (99, 79), while
  // (250, 240) already belongs to the parent, because the right and bottom edges are exclusive.
  struct Case {
    int x, y;
    HWND* target;
    int cx, cy;
  } cases[] = {{160, 170, &child, 10, 10}, {110, 105, &top, 10, 5}, {249, 239, &child, 99, 79}, {250, 240, &top, 150, 140}};
  for (const Case& c : cases) {
    Click(c.x, c.y);
    PumpAll();
    auto got = Mouse();
    ASSERT_EQ(got.size(), 2u) << c.x << "," << c.y;
    EXPECT_EQ(got[0], std::make_tuple(*c.target, (UINT)WM_LBUTTONDOWN, c.cx, c.cy));
    EXPECT_EQ(got[1], std::make_tuple(*c.target, (UINT)WM_LBUTTONUP, c.cx, c.cy));
  }
  EXPECT_FALSE(KuvInjectMouse(WM_LBUTTONDOWN, 1000, 1000, 0, 0));  // nothing there
  // Pairs the press above with a release, so the button does not stay down for the clicks that
  // follow.
  KuvInjectMouse(WM_LBUTTONUP, 1000, 1000, 0, 0);
  // A disabled child passes the click to its parent; a disabled top-level window eats it.
  EnableWindow(child, FALSE);
  Click(160, 170);
  PumpAll();
  auto got = Mouse();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<0>(got[0]), top);
  // The child is still disabled here, so the click passes from it to the parent, which now refuses
  // it as well.
  EnableWindow(top, FALSE);
  Click(160, 170);
  PumpAll();
  EXPECT_TRUE(Mouse().empty());
}

TEST_F(InputFixture, CaptureTakesEveryMouseMessage) {
  SetCapture(child);
  EXPECT_EQ(GetCapture(), child);
  Click(120, 110);  // over the parent, and outside the child
  KuvInjectMouse(WM_MOUSEMOVE, 1000, 700, 0, 0);
  PumpAll();
  auto got = Mouse();
  ASSERT_EQ(got.size(), 3u);
  // Coordinates stay relative to the capturing window and may be negative: 120 - 150 = -30 and 110
  // - 160 = -50. Mouse must therefore read them as signed values.
  EXPECT_EQ(got[0], std::make_tuple(child, (UINT)WM_LBUTTONDOWN, -30, -50));
  EXPECT_EQ(got[2], std::make_tuple(child, (UINT)WM_MOUSEMOVE, 850, 540));
  SetCapture(top);
  // The window losing the capture is told at once, without a pump. The exact one-element list
  // works because Mouse has just emptied both logs.
  EXPECT_EQ(plain.Ids(child), std::vector<UINT>{WM_CAPTURECHANGED});
  ReleaseCapture();
  EXPECT_EQ(dbl.Ids(top), std::vector<UINT>{WM_CAPTURECHANGED});
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputFixture, DoubleClicksOnlyForClassesThatAskAndWithinTheTime) {
  Click(110, 110);
  // One pixel away from the first click still counts as the same place, so this press arrives as
  // WM_LBUTTONDBLCLK instead of a second WM_LBUTTONDOWN; its release stays an ordinary
  // WM_LBUTTONUP.
  Click(111, 111);
  Click(160, 170);  // child's class has no CS_DBLCLKS
  Click(160, 170);
  PumpAll();
  std::vector<UINT> msgs;
  for (auto& m : Mouse()) msgs.push_back(std::get<1>(m));  // the child's first, then the parent's
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN,
                                     WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  // Too far apart in space: two single clicks.
  Click(110, 110);
  Click(130, 110);
  PumpAll();
  msgs.clear();
  for (auto& m : Mouse()) msgs.push_back(std::get<1>(m));
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // Too far apart in time: the same.
  SetDoubleClickTime(1);
  Click(110, 110);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Click(110, 110);
  PumpAll();
  // Put back after the pump, so the short limit holds both when the clicks are injected and when
  // they are retrieved, and does not carry over to later tests.
  SetDoubleClickTime(500);
  msgs.clear();
  for (auto& m : Mouse()) msgs.push_back(std::get<1>(m));
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputFixture, WheelGoesToTheFocusWindowAndUpToItsParent) {
  SetFocus(child);
  // The point (5, 5) lies outside both windows, which shows that the wheel ignores the pointer
  // position. The delta is a signed high word, hence the GET_WHEEL_DELTA_WPARAM check for -120
  // below.
  KuvInjectMouse(WM_MOUSEWHEEL, 5, 5, -WHEEL_DELTA, 0);
  PumpAll();
  bool childGot = false, parentGot = false;
  for (auto& r : plain.Take()) childGot |= r.msg == WM_MOUSEWHEEL && GET_WHEEL_DELTA_WPARAM(r.wParam) == -WHEEL_DELTA;
  for (auto& r : dbl.Take()) parentGot |= r.msg == WM_MOUSEWHEEL && r.hwnd == top;
  EXPECT_TRUE(childGot);
  EXPECT_TRUE(parentGot);  // DefWindowProc passes it on
}

// A hook procedure receives no user pointer, so its handle and its log have to be globals.
HHOOK gKeyHook;
std::vector<std::pair<WPARAM, LPARAM>> gHookSaw;
// Logs the event before deciding, so discarded keys appear in gHookSaw too. A nonzero result drops
// the key before the window sees it; other keys go on to the next hook.
LRESULT CALLBACK DiscardF1(int code, WPARAM vk, LPARAM flags) {
  gHookSaw.push_back({vk, flags});
  if (code == HC_ACTION && vk == VK_F1) return 1;
  return CallNextHookEx(gKeyHook, code, vk, flags);
}

TEST_F(InputFixture, AKeyboardHookDiscardsKeysAndSeesTheirStateBits) {
  gHookSaw.clear();
  gKeyHook = SetWindowsHookEx(WH_KEYBOARD, DiscardF1, nullptr, GetCurrentThreadId());
  ASSERT_TRUE(gKeyHook);
  KuvInjectKey(VK_F1, TRUE);
  KuvInjectKey(VK_F1, TRUE);  // auto-repeat
  KuvInjectKey(VK_F1, FALSE);
  KuvInjectKey('K', TRUE);
  KuvInjectKey('K', FALSE);
  PumpAll();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (auto& r : dbl.Take()) {
    if (r.msg >= WM_KEYFIRST && r.msg <= WM_KEYLAST) got.push_back({r.msg, r.wParam});
  }
  // Neither the F1 presses nor the F1 release get through. WM_CHAR comes from translating the K
  // press and does not pass the hook, which is why the hook count below is five and not six.
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'K'}, {WM_CHAR, 'k'}, {WM_KEYUP, 'K'}}));
  ASSERT_EQ(gHookSaw.size(), 5u);
  // Bit 30 says the key was down before and bit 31 that it is being released: a first press gives
  // 0, a repeat 1 and a release 3.
  auto state = [](LPARAM f) { return (int)(((DWORD)f >> 30) & 3); };
  EXPECT_EQ(state(gHookSaw[0].second), 0);  // fresh press
  EXPECT_EQ(state(gHookSaw[1].second), 1);  // repeat
  EXPECT_EQ(state(gHookSaw[2].second), 3);  // release
  EXPECT_EQ(gHookSaw[0].second & 0xFFFF, 1);
  EXPECT_EQ((gHookSaw[0].second >> 16) & 0xFF, 0x3B);  // scan code of F1
  EXPECT_TRUE(UnhookWindowsHookEx(gKeyHook));
  EXPECT_FALSE(UnhookWindowsHookEx(gKeyHook));
  KuvInjectKey(VK_F1, TRUE);
  KuvInjectKey(VK_F1, FALSE);
  PumpAll();
  // With the hook gone the same key reaches the window, and F1 produces no character message in
  // between.
  EXPECT_EQ(dbl.Ids(top), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

// The mask clears the low seven bits before comparing, so 0xFF515785 becomes 0xFF515780 and is
// dropped, while an extra value of 0 passes.
LRESULT CALLBACK DiscardTouch(int, WPARAM, LPARAM lParam) {
  auto* mh = (MOUSEHOOKSTRUCT*)lParam;
  return (mh->dwExtraInfo & 0xFFFFFF80) == 0xFF515780 ? 1 : 0;
}

TEST_F(InputFixture, AMouseHookSeesTheTargetAndExtraInformation) {
  HHOOK h = SetWindowsHookEx(WH_MOUSE, DiscardTouch, nullptr, GetCurrentThreadId());
  KuvInjectMouse(WM_LBUTTONDOWN, 160, 170, 0, 0xFF515785);  // touch-generated: dropped
  KuvInjectMouse(WM_LBUTTONUP, 160, 170, 0, 0xFF515785);
  KuvInjectMouse(WM_LBUTTONDOWN, 160, 170, 0, 0);
  PumpAll();
  auto got = Mouse();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_tuple(child, (UINT)WM_LBUTTONDOWN, 10, 10));
  KuvInjectMouse(WM_LBUTTONUP, 160, 170, 0, 0);
  UnhookWindowsHookEx(h);
}

TEST_F(InputFixture, KeyStateTablesFollowInjectedKeys) {
  KuvInjectKey(VK_LSHIFT, TRUE);
  // The asynchronous state changes at injection, and pressing the left key also sets the generic
  // VK_SHIFT.
  EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // not until the thread takes the message
  PumpAll();
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  KuvInjectKey(VK_LSHIFT, FALSE);
  PumpAll();
  EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  // The low bit is the toggle state and the high bit means held down. Comparing with the earlier
  // value makes the test independent of how Caps Lock was set; the second press and release
  // further down restore it.
  SHORT before = GetKeyState(VK_CAPITAL) & 1;
  keybd_event(VK_CAPITAL, 0, 0, 0);
  keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
  PumpAll();
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);  // toggled
  keybd_event(VK_CAPITAL, 0, 0, 0);
  keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
  // Alt combinations arrive as system keys with the context bit.
  dbl.Take();
  KuvInjectKey(VK_MENU, TRUE);
  KuvInjectKey('X', TRUE);
  KuvInjectKey('X', FALSE);
  KuvInjectKey(VK_MENU, FALSE);
  PumpAll();
  auto rec = dbl.Take();
  bool sys = false;
  for (auto& r : rec) sys |= r.msg == WM_SYSKEYDOWN && r.wParam == 'X' && (r.lParam & (1 << 29));
  EXPECT_TRUE(sys);
}

TEST_F(InputFixture, CursorClipAndPosition) {
  // The rectangle is one pixel wide and its right and bottom edges are exclusive, so x can only be
  // 200 and y runs from 200 to 299. That is why (10, 10) lands on (200, 200) and (500, 400) on
  // (200, 299).
  RECT clip = {200, 200, 201, 300};
  ClipCursor(&clip);
  SetCursorPos(10, 10);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 200);
  KuvInjectMouse(WM_MOUSEMOVE, 500, 400, 0, 0);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 200);
  EXPECT_EQ(p.y, 299);
  RECT got;
  GetClipCursor(&got);
  EXPECT_EQ(got, clip);
  // Lifts the limit, which would otherwise confine the cursor in later tests; the clip then reads
  // back as the full screen.
  ClipCursor(nullptr);
  GetClipCursor(&got);
  EXPECT_EQ(got.right, GetSystemMetrics(SM_CXSCREEN));
}

TEST_F(InputFixture, ACaptionDragMovesTheWindow) {
  HWND framed = CreateWindowEx(0, plain.name(), "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 500, 500, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  PumpAll();
  // The whole drag is queued before the pump, because the press starts a modal move loop inside it
  // and that loop ends on the release. The pointer travels from (550, 510) to (580, 530), so the
  // window shifts by 30 and 20.
  KuvInjectMouse(WM_LBUTTONDOWN, 550, 510, 0, 0);  // on the caption
  KuvInjectMouse(WM_MOUSEMOVE, 560, 515, 0, 0);
  KuvInjectMouse(WM_MOUSEMOVE, 580, 530, 0, 0);
  KuvInjectMouse(WM_LBUTTONUP, 580, 530, 0, 0);
  PumpAll();
  RECT r;
  GetWindowRect(framed, &r);
  EXPECT_EQ(r, (RECT{530, 520, 730, 620}));
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(framed);
}

}  // namespace

namespace {

// One WM_MOUSELEAVE when the cursor leaves the tracked window (its children count as inside),
// at once when it is already outside, none after a cancel.
TEST_F(InputFixture, TrackMouseEventSendsOneLeave) {
  // Pumps, then counts and empties the parent's log, so each result covers the time since the
  // previous call.
  auto leaves = [&] {
    int n = 0;
    PumpAll();
    for (auto& r : dbl.Take()) n += r.msg == WM_MOUSELEAVE;
    return n;
  };
  KuvInjectMouse(WM_MOUSEMOVE, 120, 120, 0, 0);
  TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, top, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  KuvInjectMouse(WM_MOUSEMOVE, 170, 180, 0, 0);  // into the child: still inside
  EXPECT_EQ(leaves(), 0);
  // The first move leaves the window and uses up the request; the second, still outside, must not
  // add another message.
  KuvInjectMouse(WM_MOUSEMOVE, 700, 700, 0, 0);
  KuvInjectMouse(WM_MOUSEMOVE, 710, 700, 0, 0);
  EXPECT_EQ(leaves(), 1);
  KuvInjectMouse(WM_MOUSEMOVE, 120, 120, 0, 0);
  KuvInjectMouse(WM_MOUSEMOVE, 700, 700, 0, 0);
  EXPECT_EQ(leaves(), 0);  // the tracking ended with its message
  ASSERT_TRUE(TrackMouseEvent(&t));
  EXPECT_EQ(leaves(), 1);  // already outside
  KuvInjectMouse(WM_MOUSEMOVE, 120, 120, 0, 0);
  ASSERT_TRUE(TrackMouseEvent(&t));
  t.dwFlags = TME_LEAVE | TME_CANCEL;
  ASSERT_TRUE(TrackMouseEvent(&t));
  KuvInjectMouse(WM_MOUSEMOVE, 700, 700, 0, 0);
  EXPECT_EQ(leaves(), 0);
  // A zero structure size is rejected.
  TRACKMOUSEEVENT bad = {0, TME_LEAVE, top, 0};
  EXPECT_FALSE(TrackMouseEvent(&bad));
}

TEST_F(InputFixture, APressInAChildIsToldToItsParents) {
  HWND inner = CreateWindowEx(0, plain.name(), "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, child, nullptr, nullptr, nullptr);
  PumpAll();
  // The low word of wParam names the event that is being reported. As in Mouse, plain is read
  // first, so the child's note comes before the one to the top-level window.
  auto notes = [&] {
    std::vector<std::tuple<HWND, UINT, int, int>> out;
    for (RecordingClass* c : {&plain, &dbl})
      for (auto& r : c->Take())
        if (r.msg == WM_PARENTNOTIFY) out.push_back({r.hwnd, LOWORD(r.wParam), GET_X_LPARAM(r.lParam), GET_Y_LPARAM(r.lParam)});
    return out;
  };
  // Creating inner has already notified its parents, so those notes are discarded.
  notes();
  KuvInjectMouse(WM_RBUTTONDOWN, 165, 175, 0, 0);  // in inner: its parents, nearest first
  KuvInjectMouse(WM_RBUTTONUP, 165, 175, 0, 0);
  PumpAll();
  auto got = notes();
  ASSERT_EQ(got.size(), 2u);
  // The same press at (165, 175) is given in each receiver's own client coordinates: minus (150,
  // 160) for the child, minus (100, 100) for the top-level window. The release adds no note.
  EXPECT_EQ(got[0], std::make_tuple(child, (UINT)WM_RBUTTONDOWN, 15, 15));
  EXPECT_EQ(got[1], std::make_tuple(top, (UINT)WM_RBUTTONDOWN, 65, 75));
  Click(110, 105);  // on the top-level window itself: no one to tell
  PumpAll();
  EXPECT_TRUE(notes().empty());
  // The style silences the notes to the whole parent chain, not just to the nearest parent.
  SetWindowLong(inner, GWL_EXSTYLE, WS_EX_NOPARENTNOTIFY);
  Click(165, 175);
  PumpAll();
  EXPECT_TRUE(notes().empty());
  Click(230, 230);  // in child: a left press too
  PumpAll();
  got = notes();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_tuple(top, (UINT)WM_LBUTTONDOWN, 130, 130));
  DestroyWindow(inner);
}

TEST_F(InputFixture, AltSpaceInAChildGoesToItsParent) {
  SetFocus(child);
  PumpAll();
  plain.Take();
  dbl.Take();
  KuvInjectKey(VK_MENU, TRUE);
  KuvInjectKey(VK_SPACE, TRUE);
  KuvInjectKey(VK_SPACE, FALSE);
  KuvInjectKey(VK_MENU, FALSE);
  KuvInjectKey('A', TRUE);  // a plain key stays with the child
  KuvInjectKey('A', FALSE);
  PumpAll();
  // The child logs the system character first and its default handling hands it to the parent, so
  // one key press is counted once in each log. WM_CHAR for the A key is not passed up, so the
  // parent counts none.
  int inChild = 0, inParent = 0, charsInParent = 0;
  for (auto& r : plain.Take()) inChild += r.msg == WM_SYSCHAR && r.wParam == ' ';
  for (auto& r : dbl.Take()) {
    inParent += r.msg == WM_SYSCHAR && r.wParam == ' ' && (r.lParam & (1 << 29));
    charsInParent += r.msg == WM_CHAR;
  }
  EXPECT_EQ(inChild, 1);
  EXPECT_EQ(inParent, 1);
  EXPECT_EQ(charsInParent, 0);
}

}  // namespace
