// Window classes and windows: creation and destruction, geometry, stacking, activation and
// focus, window longs and subclassing, stale handles, screen facts.
#include "window_test_util.h"

namespace {

// Creates windows of a recording class, makes one call at a time and compares the returned values,
// the geometry and the messages that reached the window procedure. Reading the log through Take or
// Ids also empties it, so a test clears it just before the call it studies and then sees only what
// came since. kNoise names the messages that the creation test leaves out of its comparison.
// Windows are destroyed before their RecordingClass goes out of scope, because a class that still
// has windows cannot be unregistered.
const std::vector<UINT> kNoise = {WM_GETMINMAXINFO, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_SETFOCUS,
                                  WM_KILLFOCUS, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SHOWWINDOW,
                                  WM_NCCALCSIZE, WM_PAINT, WM_ERASEBKGND};

TEST(WindowClass, RegistersOnceAndKeepsItsWindowsClass) {
  RecordingClass cls("KuvTestClass", CS_DBLCLKS | CS_OWNDC, 16);
  // Atoms for registered names start at 0xC000; a failed registration would give 0.
  ASSERT_GE(cls.atom(), 0xC000);
  WNDCLASS dup = {};
  dup.lpfnWndProc = DefWindowProc;
  // Differs from the registered name only in case, which class names ignore.
  dup.lpszClassName = "kuvtestclass";
  EXPECT_EQ(RegisterClass(&dup), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);

  HWND hwnd = CreateWindowEx(0, MAKEINTATOM(cls.atom()), "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  char name[32];
  // The returned length leaves out the terminator: "KuvTestClass" has 12 characters.
  EXPECT_EQ(GetClassName(hwnd, name, sizeof name), 12);
  EXPECT_STREQ(name, "KuvTestClass");
  EXPECT_EQ(GetClassLong(hwnd, GCL_STYLE), (DWORD)(CS_DBLCLKS | CS_OWNDC));
  EXPECT_EQ(GetClassLong(hwnd, GCL_CBWNDEXTRA), 16u);
  EXPECT_FALSE(UnregisterClass(cls.name(), nullptr));  // still has a window
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_HAS_WINDOWS);
  // Must come before the end of the test, where the destructor of cls unregisters the class.
  DestroyWindow(hwnd);
  EXPECT_FALSE(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);
}

TEST(Window, CreationSendsItsMessagesAndCanBeRefused) {
  RecordingClass cls("CreateClass");
  HWND hwnd = CreateWindowEx(0, cls.name(), "Title", WS_POPUP, 5, 6, 70, 80, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  // The window is created hidden, and the size and move reports follow WM_CREATE even though
  // nothing was moved.
  EXPECT_EQ(cls.Ids(hwnd, kNoise), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
  char text[16];
  EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
  EXPECT_EQ(GetWindowText(hwnd, text, 3), 2);  // cut to the buffer, terminated
  EXPECT_STREQ(text, "Ti");
  SetWindowText(hwnd, "Another");
  EXPECT_EQ(GetWindowTextLength(hwnd), 7);
  // Window text is matched without regard to case, so "another" finds "Another".
  EXPECT_EQ(FindWindow(cls.name(), "another"), hwnd);
  EXPECT_EQ(FindWindow(nullptr, "Nope"), nullptr);
  DestroyWindow(hwnd);

  // Answering WM_CREATE with -1 refuses the window. The other messages return false and go on to
  // DefWindowProc, which lets WM_NCCREATE succeed so that creation gets as far as WM_CREATE.
  cls.handler = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_CREATE) return false;
    *r = -1;
    return true;
  };
  EXPECT_FALSE(CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
  // The refused window left no handle to filter by, so ids of all windows are taken. The log still
  // holds messages of the first window too, and so only the last two entries are compared.
  auto ids = cls.Ids(nullptr, kNoise);
  // Guards the index below, since size() - 2 would wrap around on a shorter list.
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids[ids.size() - 2], (UINT)WM_DESTROY);
  EXPECT_EQ(ids.back(), (UINT)WM_NCDESTROY);
}

TEST(Window, DestroyTakesChildrenAndOwnedWindowsWithIt) {
  RecordingClass cls("TreeClass");
  HWND top = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // For a WS_CHILD window the menu argument is its id, by which GetDlgItem finds it below.
  HWND child = CreateWindowEx(0, cls.name(), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, (HMENU)7, nullptr, nullptr);
  HWND owned = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(owned), top);  // a popup's parent is its owner
  EXPECT_EQ(GetDlgItem(top, 7), child);
  EXPECT_TRUE(IsChild(top, child));
  // IsChild follows parent links only; an owned popup is not a child of its owner.
  EXPECT_FALSE(IsChild(top, owned));
  PumpAll();
  cls.Take();
  EXPECT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& r : cls.Take()) {
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) seq.push_back({r.hwnd, r.msg});
  }
  // The owned window is finished completely before its owner starts. The top window then gets
  // WM_DESTROY ahead of its child, but WM_NCDESTROY only after the child is gone.
  std::vector<std::pair<HWND, UINT>> expect = {{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},
                                               {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seq, expect);
  EXPECT_FALSE(IsWindow(top) || IsWindow(child) || IsWindow(owned));
}

TEST(Window, ClientAreaExcludesTheFrame) {
  RecordingClass cls("FrameClass");
  struct Case {
    DWORD style, exStyle;
  } cases[] = {{WS_POPUP, 0},
               {WS_POPUP | WS_BORDER, 0},
               {WS_OVERLAPPEDWINDOW, 0},
               {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW},
               {WS_POPUP | WS_DLGFRAME, WS_EX_CLIENTEDGE}};
  for (const Case& c : cases) {
    HWND hwnd = CreateWindowEx(c.exStyle, cls.name(), "", c.style, 100, 50, 300, 200, nullptr, nullptr, nullptr, nullptr);
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    // Position and size cover the whole window with its frame: 100 + 300 = 400 and 50 + 200 = 250.
    EXPECT_EQ(wr, (RECT{100, 50, 400, 250}));
    POINT origin = {0, 0};
    // Client point (0,0) on the screen lies inside the window corner by the thickness of the left
    // and top frame.
    ClientToScreen(hwnd, &origin);
    // The frame AdjustWindowRectEx adds is exactly what the client area lacks.
    RECT adj = {origin.x, origin.y, origin.x + cr.right, origin.y + cr.bottom};
    // Grows the client rectangle outwards by the frame of these styles. FALSE means no menu bar,
    // and the windows have none.
    AdjustWindowRectEx(&adj, c.style, FALSE, c.exStyle);
    EXPECT_EQ(adj, wr) << "style " << std::hex << c.style;
    POINT back = origin;
    ScreenToClient(hwnd, &back);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 0);
    DestroyWindow(hwnd);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION) > 0, true);
}

TEST(Window, MoveAndSizeReportThroughWindowPosChanged) {
  RecordingClass cls("MoveClass");
  HWND top = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 200, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowEx(0, cls.name(), "", WS_CHILD | WS_VISIBLE, 20, 30, 50, 40, top, nullptr, nullptr, nullptr);
  PumpAll();
  cls.Take();
  MoveWindow(child, 25, 35, 60, 45, TRUE);
  auto rec = cls.Take();
  std::vector<UINT> ids;
  LPARAM size = 0, move = 0;
  for (auto& r : rec) {
    // The parent belongs to the same class and shares the log, so its entries are skipped.
    if (r.hwnd != child) continue;
    ids.push_back(r.msg);
    if (r.msg == WM_SIZE) size = r.lParam;
    if (r.msg == WM_MOVE) move = r.lParam;
  }
  // WM_MOVE and WM_SIZE come last because DefWindowProc derives them from WM_WINDOWPOSCHANGED; a
  // handler that answered that message itself would stop them.
  EXPECT_EQ(ids, (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  // Width is in the low word and height in the high word; WM_MOVE packs x and y the same way,
  // relative to the parent's client area.
  EXPECT_EQ(size, MAKELPARAM(60, 45));
  EXPECT_EQ(move, MAKELPARAM(25, 35));
  RECT r;
  GetWindowRect(child, &r);
  // The frameless parent has its client origin at (10,10), so (25,35) becomes (35,45), and adding
  // 60 by 45 gives (95,90).
  EXPECT_EQ(r, (RECT{35, 45, 95, 90}));  // child rectangles follow the parent's client area
  // Unchanged position and size send neither.
  SetWindowPos(child, nullptr, 25, 35, 60, 45, SWP_NOZORDER);
  EXPECT_EQ(cls.Ids(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}), std::vector<UINT>{});
  DestroyWindow(top);
}

TEST(Window, TopmostBandStaysAboveAndWindowFromPointFindsTheTopOne) {
  RecordingClass cls("ZClass");
  // The windows all cover the same square, so stacking order alone decides which one
  // WindowFromPoint returns.
  auto make = [&](DWORD ex) {
    return CreateWindowEx(ex, cls.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  };
  HWND t = make(WS_EX_TOPMOST);
  HWND a = make(0);
  HWND b = make(0);
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), t);  // a newer normal window stays below
  // The order from the top was t, b, a. HWND_TOP lifts a only to the top of the normal windows,
  // which gives t, a, b. The zeros for position and size are ignored because of the flags.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  SetWindowPos(t, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLong(t, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Leaving the topmost band kept t above the normal windows; b now enters the band, so the order
  // becomes b, t, a.
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), b);
  // Sending a topmost window to the bottom also takes its topmost style away.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLong(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_NE(WindowFromPoint(POINT{50, 50}), b);
  ShowWindow(t, SW_HIDE);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), b);  // hidden windows take no points
  for (HWND h : {t, a, b}) DestroyWindow(h);
}

TEST(Window, ActivationAndFocusSendTheirMessages) {
  RecordingClass cls("ActClass");
  HWND a = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowEx(0, cls.name(), "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, b, nullptr, nullptr, nullptr);
  // Starts from an inactive program, so that showing a window has to produce WM_ACTIVATEAPP as
  // well.
  KuvSetAppActive(FALSE);
  SetActiveWindow(nullptr);
  cls.Take();
  ShowWindow(a, SW_SHOW);  // shows and activates: the program becomes active
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  auto ids = cls.Ids(a, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCCALCSIZE, WM_ERASEBKGND});
  EXPECT_EQ(ids, (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
  // SW_SHOWNA shows b without activating it, so that the SetFocus call below is what changes the
  // active window.
  ShowWindow(b, SW_SHOWNA);
  EXPECT_EQ(GetActiveWindow(), a);
  SetFocus(edit);  // focusing a child activates its top-level window
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), edit);
  auto rec = cls.Take();
  bool aDeactivated = false, editFocused = false;
  for (auto& r : rec) {
    // The low word of wParam says that a is being deactivated, and lParam names the window taking
    // over.
    if (r.hwnd == a && r.msg == WM_ACTIVATE && LOWORD(r.wParam) == WA_INACTIVE && (HWND)r.lParam == b) aDeactivated = true;
    if (r.hwnd == edit && r.msg == WM_SETFOCUS) editFocused = true;
  }
  EXPECT_TRUE(aDeactivated);
  EXPECT_TRUE(editFocused);
  // Disabling takes the focus away and says so.
  EXPECT_FALSE(EnableWindow(edit, FALSE));
  // The return value tells whether the window was disabled before the call: false the first time,
  // true now.
  EXPECT_TRUE(EnableWindow(edit, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(edit));
  // Each message appears once, although the window was disabled twice: the second call changed
  // nothing.
  EXPECT_EQ(cls.Ids(edit), (std::vector<UINT>{WM_KILLFOCUS, WM_ENABLE}));
  // The program loses and regains the foreground.
  KuvSetAppActive(FALSE);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  KuvSetAppActive(TRUE);
  EXPECT_EQ(GetActiveWindow(), b);
  auto all = cls.Take();
  int appMsgs = 0;
  for (auto& r : all) appMsgs += r.msg == WM_ACTIVATEAPP;
  // The child edit is recorded in the same log but gets no WM_ACTIVATEAPP, which goes to top-level
  // windows.
  EXPECT_EQ(appMsgs, 4);  // off and on, to each of the two windows
  // Hiding the active window passes activation on.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), a);
  DestroyWindow(a);
  DestroyWindow(b);
  // With a destroyed while b was hidden, no visible window was left to take over the activation.
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST(Window, SubclassingAndWindowLongs) {
  RecordingClass cls("LongClass", 0, 2 * sizeof(LONG_PTR));
  HWND hwnd = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Only a lambda without captures converts to a WNDPROC, so it reaches the old procedure and the
  // counter through statics.
  static WNDPROC sOld;
  static int sSeen;
  auto sub = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_USER + 1) {
      sSeen++;
      return 77;
    }
    // The old procedure is called through CallWindowProc because the stored value need not be a
    // plain function address.
    return CallWindowProc(sOld, h, msg, w, l);
  };
  sOld = (WNDPROC)SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)(WNDPROC)sub);
  ASSERT_TRUE(sOld);
  EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 0, 0), 77);
  cls.Take();
  SendMessage(hwnd, WM_USER + 2, 0, 0);  // passed on to the class procedure
  EXPECT_EQ(cls.Ids(hwnd), std::vector<UINT>{WM_USER + 2});
  EXPECT_EQ(sSeen, 1);
  EXPECT_EQ(SetWindowLongPtr(hwnd, GWLP_WNDPROC, (LONG_PTR)sOld), (LONG_PTR)(WNDPROC)sub);

  SetWindowLongPtr(hwnd, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 1234);
  // The index is an offset in bytes, so this fills the second of the two slots; the first must
  // still read 0.
  SetWindowLongPtr(hwnd, sizeof(LONG_PTR), -5);
  EXPECT_EQ(GetWindowLongPtr(hwnd, sizeof(LONG_PTR)), -5);
  EXPECT_EQ(GetWindowLongPtr(hwnd, 0), 0);
  // With an 8-byte LONG_PTR there are 16 extra bytes; a read at offset 12 would need bytes 12 to
  // 19.
  EXPECT_EQ(GetWindowLongPtr(hwnd, 2 * sizeof(LONG_PTR) - 4), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_INDEX);  // runs past the extra bytes
  SetWindowLong(hwnd, GWL_STYLE, WS_POPUP | WS_BORDER);
  EXPECT_EQ(GetWindowLong(hwnd, GWL_STYLE), (LONG)(WS_POPUP | WS_BORDER));
  // The log was last emptied by the Ids call above, so this also shows that setting user data and
  // extra bytes sends no message.
  EXPECT_EQ(cls.Ids(hwnd), std::vector<UINT>{WM_STYLECHANGED});
  DestroyWindow(hwnd);
}

TEST(Window, StaleHandlesFailHarmlessly) {
  RecordingClass cls("StaleClass");
  HWND hwnd = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(hwnd);
  HWND fresh = CreateWindowEx(0, cls.name(), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(fresh, hwnd);  // the value is not handed out again soon
  RECT r;
  POINT p = {};
  char buf[8];
  // A destroyed window, a made-up value, and one that does not fit in 32 bits.
  for (HWND stale : {hwnd, (HWND)(uintptr_t)0x5A5A5A5A, (HWND)(uintptr_t)0x123456789ull}) {
    // Each call is reduced to a bool that is false on failure, so one loop can check them all. The
    // lambdas hold references to stale and the buffers, and are rebuilt for each handle.
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"IsWindow", [&] { return IsWindow(stale) != 0; }},
        {"PostMessage", [&] { return PostMessage(stale, WM_USER, 0, 0) != 0; }},
        {"SendMessage", [&] { return SendMessage(stale, WM_USER, 0, 0) != 0; }},
        {"ShowWindow", [&] { return ShowWindow(stale, SW_SHOW) != 0; }},
        {"SetWindowPos", [&] { return SetWindowPos(stale, nullptr, 0, 0, 1, 1, 0) != 0; }},
        {"GetWindowRect", [&] { return GetWindowRect(stale, &r) != 0; }},
        {"ClientToScreen", [&] { return ClientToScreen(stale, &p) != 0; }},
        {"SetWindowText", [&] { return SetWindowText(stale, "x") != 0; }},
        {"GetWindowText", [&] { return GetWindowText(stale, buf, 8) != 0; }},
        {"GetWindowLongPtr", [&] { return GetWindowLongPtr(stale, GWL_STYLE) != 0; }},
        {"InvalidateRect", [&] { return InvalidateRect(stale, nullptr, TRUE) != 0; }},
        {"SetTimer", [&] { return SetTimer(stale, 1, 10, nullptr) != 0; }},
        {"SetCapture", [&] { return SetCapture(stale) != nullptr; }},
        {"DestroyWindow", [&] { return DestroyWindow(stale) != 0; }},
        {"DispatchMessage", [&] {
           MSG m = {stale, WM_USER, 0, 0, 0, {}};
           return DispatchMessage(&m) != 0;
         }},
    };
    for (auto& [name, call] : calls) {
      // Cleared each time; otherwise the error left by the previous call would satisfy the check.
      SetLastError(0);
      EXPECT_FALSE(call()) << name;
      // IsWindow only answers a question, so no error code is expected of it.
      if (std::string(name) != "IsWindow") {
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE) << name;
      }
    }
  }
  DestroyWindow(fresh);
}

TEST(Window, CloseAndMaximiseThroughTheDefaultProcedure) {
  RecordingClass cls("DefClass");
  HWND hwnd = CreateWindowEx(0, cls.name(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
  SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(hwnd));
  RECT work, c;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  GetClientRect(hwnd, &c);
  // The maximised window is larger than the work area by its borders, which leaves the client area
  // the full width.
  EXPECT_EQ(c.right, work.right - work.left);  // the borders lie off the screen
  SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r, (RECT{10, 10, 310, 210}));
  // Sizing below the tracking minimum is refused; the window may lower it.
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 1, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINTRACK));
  // Returning false lets DefWindowProc run as well; the change to the structure is kept because l
  // points to the caller's own data.
  cls.handler = [](HWND, UINT msg, WPARAM, LPARAM l, LRESULT*) {
    if (msg == WM_GETMINMAXINFO) ((MINMAXINFO*)l)->ptMinTrackSize.y = 1;
    return false;
  };
  SetWindowPos(hwnd, nullptr, 0, 0, 300, 1, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.bottom - r.top, 1);
  // An empty handler is skipped by the class procedure, so WM_CLOSE reaches DefWindowProc, which
  // destroys the window.
  cls.handler = nullptr;
  PostMessage(hwnd, WM_CLOSE, 0, 0);
  PumpAll();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Screen, HeadlessScreenAndOneMonitor) {
  int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // The fixed size is expected only when KUV_SCREEN is not set; the checks below use the reported
  // size.
  if (!getenv("KUV_SCREEN")) {
    EXPECT_EQ(cx, 1920);
    EXPECT_EQ(cy, 1080);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), cx);
  HMONITOR m = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_TRUE(m);
  // x = -50 lies left of the only monitor, so the flag decides between no monitor and the nearest
  // one.
  EXPECT_EQ(MonitorFromPoint(POINT{-50, 10}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{-50, 10}, MONITOR_DEFAULTTONEAREST), m);
  MONITORINFOEX mi = {};
  // The size tells GetMonitorInfo that the larger MONITORINFOEX was passed, and must be set before
  // the call.
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfo(m, (LPMONITORINFO)&mi));
  EXPECT_EQ(mi.rcMonitor, (RECT{0, 0, cx, cy}));
  EXPECT_EQ(mi.dwFlags, (DWORD)MONITORINFOF_PRIMARY);
  EXPECT_FALSE(GetMonitorInfo((HMONITOR)(uintptr_t)7, (LPMONITORINFO)&mi));
  RECT d;
  GetWindowRect(GetDesktopWindow(), &d);
  EXPECT_EQ(d, (RECT{0, 0, cx, cy}));
}

}  // namespace
