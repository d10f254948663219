// Menus: items and states, the menu template, popup tracking by keys and clicks (columns,
// sub-menus, grey items) and the menu bar opened by a click, by Alt and by F10.
#include <cstring>

#include "win32_gdi_testing.h"
#include "window_test_util.h"

namespace {

// Exercises menu handles, the text template parser, popup tracking and the menu bar. The data
// tests need no input, while the tracking tests need a visible window with the focus, because
// TrackPopupMenu runs a loop of its own and returns only when the menu has closed. Input for that
// loop is therefore injected beforehand or from a WM_ENTERIDLE handler, which the fixtures pass on
// to onIdle. Choices that are posted as WM_COMMAND are collected afterwards by pumping the queue.
std::string Text(HMENU m, UINT item, UINT flags) {
  char buf[256];
  int n = GetMenuString(m, item, buf, sizeof buf, flags);
  return std::string(buf, (size_t)n);
}

TEST(MenuData, ItemsStatesAndTexts) {
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(sub, MF_STRING, 201, "&Inner\tCtrl+I"));
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(m, MF_STRING, 101, "&Open"));
  ASSERT_TRUE(AppendMenu(m, MF_SEPARATOR, 0, nullptr));
  // The sub-menu's handle takes the place of the id, and from here on the sub-menu belongs to m.
  ASSERT_TRUE(AppendMenu(m, MF_POPUP, (UINT_PTR)sub, "&More"));
  ASSERT_TRUE(InsertMenu(m, 0, MF_BYPOSITION | MF_STRING, 100, "First"));
  // Goes in front of the item with id 101. The order is now 100, 99, 101, separator, sub-menu,
  // which gives the positions 0 to 4 used below.
  ASSERT_TRUE(InsertMenu(m, 101, MF_BYCOMMAND | MF_STRING, 99, "Before open"));

  EXPECT_EQ(GetMenuItemCount(m), 5);
  EXPECT_EQ(GetMenuItemID(m, 0), 100u);
  EXPECT_EQ(GetMenuItemID(m, 1), 99u);
  EXPECT_EQ(GetMenuItemID(m, 4), (UINT)-1);  // the sub-menu
  EXPECT_EQ(GetSubMenu(m, 4), sub);
  EXPECT_EQ(GetSubMenu(m, 0), nullptr);
  EXPECT_EQ(Text(m, 201, MF_BYCOMMAND), "&Inner\tCtrl+I");  // by command searches sub-menus
  // Without a buffer the call only reports the length: "&Open" has 5 characters, the ampersand
  // included.
  EXPECT_EQ(GetMenuString(m, 2, nullptr, 0, MF_BYPOSITION), 5);

  // Checks and greying return the previous state; GetMenuState reports them.
  EXPECT_EQ(CheckMenuItem(m, 101, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_UNCHECKED);
  // The same call again: the state returned is the one before the call, now already checked.
  EXPECT_EQ(CheckMenuItem(m, 101, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_CHECKED);
  // Item 201 sits in the sub-menu, so changing a state by command searches downwards as well.
  EXPECT_EQ(EnableMenuItem(m, 201, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(m, 201, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), (UINT)MF_GRAYED);
  EXPECT_EQ(GetMenuState(m, 101, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  // For an item that opens a sub-menu the high byte holds the number of items in it, here one.
  EXPECT_EQ(GetMenuState(m, 4, MF_BYPOSITION), (UINT)(MF_POPUP | (1 << 8)));
  EXPECT_EQ(CheckMenuItem(m, 555, MF_BYCOMMAND), (DWORD)-1);
  EXPECT_EQ(GetMenuState(m, 555, MF_BYCOMMAND), (UINT)-1);

  EXPECT_TRUE(ModifyMenu(m, 101, MF_BYCOMMAND | MF_STRING, 101, "Open\t{x}"));
  EXPECT_EQ(Text(m, 101, MF_BYCOMMAND), "Open\t{x}");
  // TRUE means that 2 is a position. The query below passes FALSE and so gets the id of that item,
  // 101.
  EXPECT_TRUE(SetMenuDefaultItem(m, 2, TRUE));
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 101u);

  EXPECT_TRUE(DeleteMenu(m, 4, MF_BYPOSITION));  // destroys the sub-menu
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(GetMenuItemCount(sub), -1);
  EXPECT_TRUE(DestroyMenu(m));
  EXPECT_FALSE(DestroyMenu(m));  // stale handles fail harmlessly
  EXPECT_FALSE(AppendMenu(m, MF_STRING, 1, "x"));
}

TEST(MenuData, TemplateBuildsBarAndRefusesDamage) {
  // The doubled backslash leaves a backslash and a t in the text, which the template parser itself
  // turns into a tab.
  const char good[] =
      "# main menu\n"
      "POPUP \"&File\"\n"
      "  ITEM 40002 \"&Open\\tCtrl+O\"\n"
      "  SEPARATOR\n"
      "  POPUP \"Recent\"\n"
      "    ITEM 40100 \"one\" CHECKED\n"
      "  END\n"
      "END\n"
      "ITEM 40375 \"[Link]\" GRAYED\n";
  // The size leaves out the terminating zero of the array.
  HMENU bar = KuvLoadMenuTemplate(good, sizeof good - 1);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetMenuItemCount(bar), 2);
  HMENU file = GetSubMenu(bar, 0);
  EXPECT_EQ(Text(file, 40002, MF_BYCOMMAND), "&Open\tCtrl+O");
  // The lookup starts at the bar and goes down two levels, through File and Recent.
  EXPECT_EQ(GetMenuState(bar, 40100, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  EXPECT_EQ(GetMenuState(bar, 40375, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
  DestroyMenu(bar);

  // In order: a popup never closed, the ids 0 and 70000, an END without a POPUP, a quote left
  // open, an unknown flag, an unknown keyword and an unknown escape. Each one must reject the
  // whole template.
  for (const char* bad : {"POPUP \"x\"\n ITEM 1 \"a\"\n", "ITEM 0 \"zero\"\n", "ITEM 70000 \"big\"\n", "END\n",
                          "ITEM 1 \"unterminated\n", "ITEM 1 \"a\" SHINY\n", "FOO\n", "ITEM 1 \"bad \\q escape\"\n"}) {
    EXPECT_EQ(KuvLoadMenuTemplate(bad, strlen(bad)), nullptr) << bad;
  }
  std::string deep;
  // Each line opens a popup inside the one before, so the nesting is 20 deep.
  for (int i = 0; i < 20; i++) deep += "POPUP \"d\"\n";
  EXPECT_EQ(KuvLoadMenuTemplate(deep.data(), deep.size()), nullptr);
}

TEST(MenuData, LoadMenuFromProgramResourcesAndClassMenu) {
  const char text[] = "POPUP \"&View\"\n ITEM 7 \"&Seven\"\nEND\n";
  KUV_ARCHIVE_ITEM item = {RT_MENU, "TestMainMenu", text, (DWORD)(sizeof text - 1)};
  // The table must be registered before LoadMenu, and also before the window below is created,
  // because the class menu is found by the same name.
  ASSERT_TRUE(KuvRegisterProgramResourceTable(&item, 1));
  HMENU m = LoadMenu(nullptr, "TestMainMenu");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 0), 0), 7u);
  DestroyMenu(m);
  EXPECT_EQ(LoadMenu(nullptr, "NoSuchMenu"), nullptr);

  // A class with a menu name gives its top-level windows that menu, with room for the bar.
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "MenuClassTest";
  wc.lpszMenuName = "TestMainMenu";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND w = CreateWindowEx(0, "MenuClassTest", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(GetMenu(w), nullptr);
  RECT cr;
  GetClientRect(w, &cr);
  // A plain WS_POPUP window has no border or caption, so the bar is all that the client height of
  // 200 loses.
  EXPECT_EQ(cr.bottom, 200 - GetSystemMetrics(SM_CYMENU));
  // The handle is fetched while the window still exists, since GetMenu needs a live window.
  HMENU menu = GetMenu(w);
  DestroyWindow(w);
  DestroyMenu(menu);
  UnregisterClass("MenuClassTest", nullptr);
}

// An owner window whose procedure can script input while a menu runs.
struct MenuFixture : ::testing::Test {
  RecordingClass cls{"MenuOwner"};
  HWND owner = nullptr;
  // Called while a menu waits for input, with the window of that menu, which WM_ENTERIDLE carries
  // in lParam.
  std::function<void(HWND idleMenu)> onIdle;
  int idleCalls = 0;

  void SetUp() override {
    owner = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 100, 100, 500, 300, nullptr, nullptr, nullptr, nullptr);
    SetFocus(owner);
    PumpAll();
    cls.handler = [this](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
      // The counter stops at most 49 calls into the script, so a script cannot go on injecting
      // input without end.
      if (msg == WM_ENTERIDLE && onIdle && ++idleCalls < 50) onIdle((HWND)lParam);
      return false;
    };
  }
  void TearDown() override {
    // The handler may refer to locals of a test that has already returned, so it goes before
    // DestroyWindow sends further messages.
    cls.handler = nullptr;
    DestroyWindow(owner);
    PumpAll();
  }
  void Keys(std::initializer_list<UINT> keys) {
    for (UINT k : keys) {
      KuvInjectKey(k, TRUE);
      KuvInjectKey(k, FALSE);
    }
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Moves the pointer first, so that the menu has the item under the mouse when the button goes
  // down. Static, like Centre, because the menu bar tests use both without this fixture.
  static void Click(POINT p) {
    KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
  }
};

TEST_F(MenuFixture, PopupWithColumnBreaksReturnsTheClickedIdAndSkipsGreyItems) {
  HMENU m = CreatePopupMenu();
  for (int i = 0; i < 70; i++) {
    // Items 32 and 64 get the break, so the columns hold 0 to 31, 32 to 63 and 64 to 69.
    UINT flags = MF_STRING | (i > 0 && i % 32 == 0 ? MF_MENUBARBREAK : 0);
    AppendMenu(m, flags, 12000 + i, ("v" + std::to_string(i)).c_str());
  }
  EnableMenuItem(m, 12033, MF_BYCOMMAND | MF_GRAYED);
  std::vector<RECT> rects(70);
  int step = 0;
  // One step for each idle message. The rectangles are read in the first step, while the popup is
  // on screen, and kept for the checks after it has closed.
  onIdle = [&](HWND) {
    if (step == 0) {
      for (UINT i = 0; i < 70; i++) ASSERT_TRUE(GetMenuItemRect(owner, m, i, &rects[i]));
      // Item 33 has the id 12033, greyed above. If this click closed the menu, the second one
      // would never happen and the result could not be 12065.
      Click(Centre(rects[33]));  // grey: nothing happens
      step = 1;
    } else if (step == 1) {
      Click(Centre(rects[65]));
      step = 2;
    }
  };
  UINT id = TrackPopupMenu(m, TPM_RETURNCMD | TPM_NONOTIFY, 200, 150, 0, owner, nullptr);
  EXPECT_EQ(id, 12065u);
  // Three columns: item 32 and 64 begin the second and third, side by side at the top.
  EXPECT_EQ(rects[32].top, rects[0].top);
  EXPECT_EQ(rects[64].top, rects[0].top);
  EXPECT_GT(rects[32].left, rects[31].left);
  EXPECT_GT(rects[64].left, rects[32].left);
  EXPECT_EQ(rects[0].left >= 200 && rects[0].top >= 150, true);
  DestroyMenu(m);
}

TEST_F(MenuFixture, KeyboardNavigationSubMenusMnemonicsAndEscape) {
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 31, "&Alpha");
  AppendMenu(sub, MF_STRING, 32, "&Beta");
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 10, "&One");
  AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_STRING | MF_GRAYED, 11, "&Two");
  AppendMenu(m, MF_POPUP, (UINT_PTR)sub, "&Sub");
  // Three presses of VK_DOWN go to One, the grey Two and Sub: the separator is skipped, but a grey
  // item can still be highlighted. Opening a sub-menu by key highlights its first item, so one
  // more VK_DOWN reaches Beta.
  struct Case {
    std::vector<UINT> keys;
    UINT expected;
  } cases[] = {
      {{VK_DOWN, VK_RETURN}, 10},                         // first item
      {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 32},  // separator skipped, into the sub-menu
      {{VK_UP, VK_RETURN, VK_RETURN}, 31},                // wraps to the last item, opens it, first inner item
      {{'S', 'B'}, 32},                                   // mnemonics
      {{VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},      // grey item cannot be chosen
      {{'S', VK_ESCAPE, VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    // The keys are queued before the menu exists, and the loop inside TrackPopupMenu takes them
    // from there.
    for (UINT k : c.keys) {
      KuvInjectKey(k, TRUE);
      KuvInjectKey(k, FALSE);
    }
    UINT id = TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr);
    EXPECT_EQ(id, c.expected);
    // Clears what the menu left in the queue, so that the next case starts without it.
    PumpAll();
  }
  DestroyMenu(m);
}

// The x where an item's second part begins: the first ink after a blank gap of 12 pixels
// following the first part (-1 when there is none).
static int SecondPartX(HWND popup, const RECT& item) {
  HDC dc = GetDC(popup);
  RECT r = item;
  std::vector<DWORD> px;
  int w = 0, h = 0;
  EXPECT_TRUE(KuvReadDcPixels(dc, &r, px, w, h));
  ReleaseDC(popup, dc);
  int lastInk = -1;
  for (int x = 0; x < w; x++) {
    bool ink = false;
    // Looks at one colour channel only; a column counts as ink when any of its pixels is dark
    // there.
    for (int y = 0; y < h; y++) ink |= (px[(size_t)y * w + x] & 0xFF) < 100;
    if (!ink) continue;
    // With the last ink at 40, ink at 53 is a second part because 12 blank columns lie between.
    // Ink at 52 still belongs to the first part and moves lastInk on.
    if (lastInk >= 0 && x - lastInk > 12) return x;
    lastInk = x;
  }
  return -1;
}

TEST_F(MenuFixture, TheMouseWalksIntoACascadedSubMenuWhoseTabPartsLineUp) {
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 21, "[01-02]*\t(Dev 01) - Card");
  AppendMenu(sub, MF_STRING | MF_CHECKED, 22, "[03-04]\t(Dev 02) - - -");
  AppendMenu(sub, MF_STRING | MF_MENUBARBREAK, 23, "[05-06]\t(Dev 03) - Long name");
  // The second item becomes the default and is drawn bold, and it is also checked, so its left
  // part is set differently from the first item's.
  SetMenuDefaultItem(sub, 1, TRUE);
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 10, "Off");
  AppendMenu(m, MF_POPUP, (UINT_PTR)sub, "Stereo Devices");
  RECT top[2] = {}, inner[3] = {};
  HWND innerPopup = nullptr;
  int step = 0;
  // These stay at -1 if the sub-menu never opens, and the check for a positive value then fails.
  int tab0 = -1, tab1 = -1;
  onIdle = [&](HWND popup) {
    if (step == 0) {
      for (UINT i = 0; i < 2; i++) ASSERT_TRUE(GetMenuItemRect(owner, m, i, &top[i]));
      POINT p = Centre(top[1]);
      KuvInjectMouse(WM_MOUSEMOVE, p.x, p.y, 0, 0);  // hovering opens the sub-menu
      step = 1;
    } else if (step == 1) {
      for (UINT i = 0; i < 3; i++) ASSERT_TRUE(GetMenuItemRect(owner, sub, i, &inner[i]));
      innerPopup = popup;
      RECT first = inner[0], second = inner[1];
      POINT o{0, 0};
      // Item rectangles are in screen coordinates, but SecondPartX reads through a client DC, so
      // the popup's client origin is subtracted from both.
      ClientToScreen(innerPopup, &o);
      OffsetRect(&first, -o.x, -o.y);
      OffsetRect(&second, -o.x, -o.y);
      // The tab parts start at one x although the left texts differ in width ("*", bold).
      tab0 = SecondPartX(innerPopup, first);
      tab1 = SecondPartX(innerPopup, second);
      Click(Centre(inner[2]));
      step = 2;
    }
  };
  UINT id = TrackPopupMenu(m, TPM_RETURNCMD | TPM_NONOTIFY, 100, 100, 0, owner, nullptr);
  EXPECT_EQ(id, 23u);
  // Allows the sub-menu to overlap the edge of its parent item by up to 4 pixels.
  EXPECT_GE(inner[0].left, top[1].right - 4) << "the sub-menu opens beside its item";
  EXPECT_GT(inner[2].left, inner[1].left) << "the column break starts a second column";
  EXPECT_EQ(inner[2].top, inner[0].top);
  EXPECT_GT(tab0, 0);
  EXPECT_EQ(tab0, tab1);
  EXPECT_EQ(GetMenuDefaultItem(sub, TRUE, 0), 1u);
  DestroyMenu(m);
}

TEST_F(MenuFixture, WithoutReturnCmdTheChoiceIsPostedAndOtherMessagesAreServed) {
  HMENU m = CreatePopupMenu();
  AppendMenu(m, MF_STRING, 77, "Go");
  const UINT kPing = WM_USER + 5;
  int pings = 0;
  // Replaces the fixture's handler, so onIdle and its call limit play no part in this test.
  cls.handler = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == kPing) pings++;
    // The choice is keyed in only after the ping was counted. If the menu's loop did not dispatch
    // posted messages, nothing would close the menu.
    if (msg == WM_ENTERIDLE && pings == 1) Keys({VK_DOWN, VK_RETURN});
    return false;
  };
  PostMessage(owner, kPing, 0, 0);  // served while the menu runs
  cls.Take();
  EXPECT_TRUE(TrackPopupMenu(m, 0, 10, 10, 0, owner, nullptr));
  EXPECT_EQ(pings, 1);
  auto ids = cls.Ids(owner);
  EXPECT_NE(std::find(ids.begin(), ids.end(), (UINT)WM_INITMENUPOPUP), ids.end());
  bool command = false;
  // The command is posted, not returned, so it turns up only when the queue is pumped after the
  // menu has closed.
  PumpUntil([&] {
    for (auto& r : cls.Take()) command |= r.msg == WM_COMMAND && LOWORD(r.wParam) == 77;
    return command;
  }, 1000);
  EXPECT_TRUE(command);
  // A click outside closes the menu without a command.
  cls.handler = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    // A point far from the small popup opened at (10, 10).
    if (msg == WM_ENTERIDLE) Click(POINT{1500, 900});
    return false;
  };
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr), 0);
  DestroyMenu(m);
}

struct MenuBarFixture : ::testing::Test {
  RecordingClass cls{"MenuBarMain"};
  HWND main = nullptr;
  HMENU bar = nullptr;
  std::function<void()> onIdle;

  void SetUp() override {
    const char text[] =
        "POPUP \"&File\"\n ITEM 40002 \"&Open\"\n ITEM 40001 \"E&xit\"\nEND\n"
        "POPUP \"&View\"\n ITEM 40004 \"&Full\" CHECKED\n ITEM 40358 \"&Sequence\" GRAYED\nEND\n";
    bar = KuvLoadMenuTemplate(text, sizeof text - 1);
    main = CreateWindowEx(0, cls.name(), "KUV", WS_POPUP | WS_VISIBLE, 0, 0, 800, 100, nullptr, bar, nullptr, nullptr);
    SetFocus(main);
    PumpAll();
    cls.handler = [this](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (msg == WM_ENTERIDLE && onIdle) {
        // Taken out and cleared before the call, so each script runs once although WM_ENTERIDLE
        // can come again while the menu stays open, and a script may set its successor.
        auto f = onIdle;
        onIdle = nullptr;
        f();
      }
      return false;
    };
    // Drops the messages of creation and focus, so the tests see only what they cause themselves.
    cls.Take();
  }
  void TearDown() override {
    cls.handler = nullptr;
    DestroyWindow(main);
    DestroyMenu(bar);
    PumpAll();
  }
  // Pumps until a WM_COMMAND arrives (its id) or the queue stays empty.
  UINT PumpForCommand() {
    UINT id = 0;
    PumpUntil([&] {
      for (auto& r : cls.Take()) {
        if (r.msg == WM_COMMAND) id = LOWORD(r.wParam);
      }
      return id != 0;
    }, 1000);
    return id;
  }
};

TEST_F(MenuBarFixture, ClickOnTheBarOpensItsPopup) {
  RECT view;
  ASSERT_TRUE(GetMenuItemRect(main, bar, 1, &view));
  // The window stands at (0, 0) without a border, so the bar fills the rows from 0 to SM_CYMENU.
  EXPECT_EQ(view.bottom, 0 + GetSystemMetrics(SM_CYMENU));
  // Set before the click, because the popup opens and runs inside the pump in PumpForCommand.
  onIdle = [&] {
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(main, GetSubMenu(bar, 1), 0, &item));
    EXPECT_GE(item.top, view.bottom);
    MenuFixture::Click(MenuFixture::Centre(item));
  };
  MenuFixture::Click(MenuFixture::Centre(view));
  EXPECT_EQ(PumpForCommand(), 40004u);
}

TEST_F(MenuBarFixture, TheBarIsDrawnInTheFrame) {
  ASSERT_TRUE(DrawMenuBar(main));
  // The bar lies outside the client area, so a window DC is needed. The item's screen rectangle
  // fits it unchanged because the window stands at (0, 0).
  HDC dc = GetWindowDC(main);
  ASSERT_NE(dc, nullptr);
  RECT file;
  ASSERT_TRUE(GetMenuItemRect(main, bar, 0, &file));
  std::vector<DWORD> px;
  int w = 0, h = 0;
  ASSERT_TRUE(KuvReadDcPixels(dc, &file, px, w, h));
  int dark = 0;
  for (DWORD p : px) dark += (p & 0xFF) < 0x60;
  EXPECT_GT(dark, 5);  // the text "File"
  ReleaseDC(main, dc);
}

TEST_F(MenuBarFixture, AltTapAndF10OpenTheBarFromTheKeyboard) {
  auto keys = [](std::initializer_list<UINT> ks) {
    for (UINT k : ks) {
      KuvInjectKey(k, TRUE);
      KuvInjectKey(k, FALSE);
    }
  };
  // Alt highlights File, the first VK_DOWN opens it on Open and the second moves to Exit, id
  // 40001.
  onIdle = [&] { keys({VK_DOWN, VK_DOWN, VK_RETURN}); };  // File: second item
  keys({VK_MENU});
  EXPECT_EQ(PumpForCommand(), 40001u);
  // F10 also starts on File, so VK_RIGHT moves to View and VK_DOWN opens it on its first item, id
  // 40004.
  onIdle = [&] { keys({VK_RIGHT, VK_DOWN, VK_RETURN}); };  // View, opened, first item
  keys({VK_F10});
  EXPECT_EQ(PumpForCommand(), 40004u);
  // V opens View by its mnemonic and S names the grey item. The escapes then close the popup and
  // leave the bar.
  onIdle = [&] { keys({'V', 'S', VK_ESCAPE, VK_ESCAPE, VK_ESCAPE}); };  // grey item: nothing
  keys({VK_F10});
  PumpAll();  // the menu runs and ends inside this pump
  PumpAll();
  for (auto& r : cls.Take()) EXPECT_NE(r.msg, (UINT)WM_COMMAND);
}

}  // namespace
