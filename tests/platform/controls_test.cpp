// Standard controls driven by injected input: EDIT typing, limits, filters, keys, selection and
// subclassing; COMBOBOX and LISTBOX selection and their notifications.
#include <cstring>
#include <algorithm>

#include "win32_gdi_testing.h"
#include "window_test_util.h"

namespace {

struct ControlsFixture : ::testing::Test {
  RecordingClass cls{"CtlParent"};
  HWND parent = nullptr;

  void SetUp() override {
    parent = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 100, 100, 600, 400, nullptr, nullptr, nullptr, nullptr);
    PumpAll();
    cls.Take();
  }
  void TearDown() override {
    DestroyWindow(parent);
    PumpAll();
  }
  static void Type(const std::string& keys) {
    for (char c : keys) {
      UINT vk = (UINT)toupper((unsigned char)c);
      bool shift = isupper((unsigned char)c);
      if (shift) KuvInjectKey(VK_SHIFT, TRUE);
      KuvInjectKey(vk, TRUE);
      KuvInjectKey(vk, FALSE);
      if (shift) KuvInjectKey(VK_SHIFT, FALSE);
    }
    PumpAll();
  }
  static void Key(UINT vk, bool shift = false) {
    if (shift) KuvInjectKey(VK_SHIFT, TRUE);
    KuvInjectKey(vk, TRUE);
    KuvInjectKey(vk, FALSE);
    if (shift) KuvInjectKey(VK_SHIFT, FALSE);
    PumpAll();
  }
  static std::string TextOf(HWND w) {
    char buf[256];
    int n = GetWindowText(w, buf, sizeof buf);
    return std::string(buf, (size_t)n);
  }
  // Notification codes the parent got from one control, in order.
  std::vector<UINT> Notes(HWND control) {
    std::vector<UINT> out;
    for (auto& r : cls.Take()) {
      if (r.msg == WM_COMMAND && (HWND)r.lParam == control) out.push_back(HIWORD(r.wParam));
    }
    return out;
  }
  static void Click(HWND w, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(w, &p);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    PumpAll();
  }
};

TEST_F(ControlsFixture, EditTypingKeysSelectionAndLimit) {
  HWND e = CreateWindowEx(0, "EDIT", "start", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, parent,
                          (HMENU)1300, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  SetFocus(e);
  SendMessage(e, EM_LIMITTEXT, 8, 0);
  SendMessage(e, EM_SETSEL, 0, -1);  // all selected: typing replaces it
  cls.Take();
  Type("ab");
  EXPECT_EQ(TextOf(e), "ab");
  EXPECT_NE(Notes(e).size(), 0u);
  Key(VK_HOME);
  Type("x");
  EXPECT_EQ(TextOf(e), "xab");
  Key(VK_END);
  Key(VK_BACK);
  EXPECT_EQ(TextOf(e), "xa");
  Key(VK_LEFT);
  Key(VK_LEFT);
  Key(VK_DELETE);
  EXPECT_EQ(TextOf(e), "a");
  Key(VK_END);
  Type("1234567890");  // only 7 more fit
  EXPECT_EQ(TextOf(e), "a1234567");
  std::vector<UINT> notes = Notes(e);
  EXPECT_NE(std::find(notes.begin(), notes.end(), (UINT)EN_MAXTEXT), notes.end());
  Key(VK_LEFT, true);  // Shift+Left selects the last character
  DWORD a = 0, b = 0;
  SendMessage(e, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  EXPECT_EQ(a, 7u);
  EXPECT_EQ(b, 8u);
  Type("z");
  EXPECT_EQ(TextOf(e), "a123456z");
  SetWindowText(e, "set");
  EXPECT_EQ(TextOf(e), "set");
  EXPECT_EQ(GetWindowTextLength(e), 3);
  DestroyWindow(e);
}

TEST_F(ControlsFixture, EditFiltersNumbersAndUpperCase) {
  HWND num = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_NUMBER | ES_AUTOHSCROLL, 10, 10, 100, 24, parent,
                            (HMENU)1, nullptr, nullptr);
  HWND up = CreateWindowEx(0, "EDIT", "c:/mix", WS_CHILD | WS_VISIBLE | ES_UPPERCASE | ES_AUTOHSCROLL, 10, 40, 100,
                           24, parent, (HMENU)2, nullptr, nullptr);
  SetFocus(num);
  Type("1a2B3");
  EXPECT_EQ(TextOf(num), "123");
  EXPECT_EQ(TextOf(up), "C:/MIX");
  SetFocus(up);
  SendMessage(up, EM_SETSEL, 6, 6);
  Type("ab");
  EXPECT_EQ(TextOf(up), "C:/MIXAB");
  DestroyWindow(num);
  DestroyWindow(up);
}

WNDPROC gOldEditProc = nullptr;
int gEnterCount = 0;
LRESULT CALLBACK SubclassedEdit(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
    gEnterCount++;
    return 0;
  }
  return CallWindowProc(gOldEditProc, hwnd, msg, wParam, lParam);
}

TEST_F(ControlsFixture, EditSubclassingSeesKeysFirst) {
  HWND e = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24, parent, (HMENU)3,
                          nullptr, nullptr);
  gOldEditProc = (WNDPROC)SetWindowLongPtr(e, GWLP_WNDPROC, (LONG_PTR)SubclassedEdit);
  SetFocus(e);
  Type("ok");
  Key(VK_RETURN);
  EXPECT_EQ(gEnterCount, 1);
  EXPECT_EQ(TextOf(e), "ok");
  // A click places the caret: at the far left it goes before the text.
  Click(e, 1, 10);
  Type("x");
  EXPECT_EQ(TextOf(e), "xok");
  DestroyWindow(e);
}

TEST_F(ControlsFixture, ComboBoxDropsAListAndReportsSelectionChanges) {
  HWND cb = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 20, 20, 150, 200,
                           parent, (HMENU)1100, nullptr, nullptr);
  ASSERT_NE(cb, nullptr);
  RECT wr;
  GetWindowRect(cb, &wr);
  EXPECT_LT(wr.bottom - wr.top, 40);  // closed: one line; 200 is the dropped height
  SendMessage(cb, CB_ADDSTRING, 0, (LPARAM) "Not Assigned");
  for (int i = 1; i <= 30; i++) SendMessage(cb, CB_ADDSTRING, 0, (LPARAM)("Device " + std::to_string(i)).c_str());
  EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 31);
  EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 3, 0), 3);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 99, 0), CB_ERR);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), -1);
  SendMessage(cb, CB_SETCURSEL, 0, 0);
  cls.Take();

  // Click: the list drops below the box; a click on an item selects it.
  Click(cb, 20, 8);
  ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  HWND drop = FindWindow("ComboLBox", nullptr);
  ASSERT_NE(drop, nullptr);
  RECT dr;
  GetWindowRect(drop, &dr);
  EXPECT_EQ(dr.top, wr.bottom);
  EXPECT_LE(dr.bottom - dr.top, 200);
  int itemH = (int)SendMessage(cb, CB_GETITEMHEIGHT, 0, 0);
  Click(drop, 20, itemH * 2 + itemH / 2);  // third item
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);
  std::vector<UINT> notes = Notes(cb);
  EXPECT_NE(std::find(notes.begin(), notes.end(), (UINT)CBN_SELCHANGE), notes.end());
  char text[64];
  EXPECT_EQ(SendMessage(cb, CB_GETLBTEXT, 2, (LPARAM)text), 8);
  EXPECT_STREQ(text, "Device 2");

  // Keys on the closed box step the selection, each step a change.
  SetFocus(cb);
  cls.Take();
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 4);
  notes = Notes(cb);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), (UINT)CBN_SELCHANGE), 2);
  // A press outside closes the dropped list without a change.
  SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
  KuvInjectMouse(WM_LBUTTONDOWN, 1500, 900, 0, 0);
  KuvInjectMouse(WM_LBUTTONUP, 1500, 900, 0, 0);
  PumpAll();
  EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 4);
  SendMessage(cb, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), -1);
  DestroyWindow(cb);
}

TEST_F(ControlsFixture, ListBoxClicksKeysAndData) {
  HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY, 10, 10, 200, 100, parent, (HMENU)5,
                           nullptr, nullptr);
  for (const char* t : {"alpha", "beta", "gamma"}) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)t);
  SendMessage(lb, LB_SETITEMDATA, 1, 42);
  EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1, 0), 42);
  EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "GAMMA"), 2);
  int h = (int)SendMessage(lb, LB_GETITEMHEIGHT, 0, 0);
  Click(lb, 10, h + 2);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
  std::vector<UINT> notes = Notes(lb);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), (UINT)LBN_SELCHANGE), 2);
  EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);  // the selection follows its item
  DestroyWindow(lb);
}

TEST_F(ControlsFixture, ListBoxPassesKeysToItsParentWhenAsked) {
  HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 10, 10, 200,
                           100, parent, (HMENU)6, nullptr, nullptr);
  for (const char* t : {"a", "b", "c", "d"}) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)t);
  SendMessage(lb, LB_SETCURSEL, 1, 0);
  SetFocus(lb);
  PumpAll();
  // The parent eats Delete (-2), answers item 0 for Down from item 2, leaves the rest (-1).
  std::vector<std::pair<WPARAM, LPARAM>> seen;
  cls.handler = [&](HWND, UINT msg, WPARAM wp, LPARAM lp, LRESULT* out) {
    if (msg != WM_VKEYTOITEM) return false;
    seen.push_back({wp, lp});
    *out = LOWORD(wp) == VK_DELETE ? -2 : LOWORD(wp) == VK_DOWN && HIWORD(wp) == 2 ? 0 : -1;
    return true;
  };
  Key(VK_DELETE);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  Key(VK_DOWN);  // default action from the caret
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);
  Key(VK_DOWN);  // the parent answers item 0: down from there
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(LOWORD(seen[0].first), VK_DELETE);
  EXPECT_EQ(HIWORD(seen[0].first), 1);
  EXPECT_EQ((HWND)seen[0].second, lb);
  EXPECT_EQ(HIWORD(seen[2].first), 2);
  cls.handler = nullptr;
  DestroyWindow(lb);
}

TEST_F(ControlsFixture, ListBoxPaintsNothingWhileItsRedrawIsOff) {
  HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, parent, (HMENU)7, nullptr, nullptr);
  PumpAll();
  // Pixels of the first row that differ from the empty list's background.
  auto inked = [&] {
    HDC dc = GetDC(lb);
    std::vector<DWORD> px;
    int w = 0, h = 0;
    RECT row = {0, 0, 200, (int)SendMessage(lb, LB_GETITEMHEIGHT, 0, 0)};
    EXPECT_TRUE(KuvReadDcPixels(dc, &row, px, w, h));
    ReleaseDC(lb, dc);
    return px.empty() ? 0 : (int)std::count_if(px.begin(), px.end(), [&](DWORD p) { return p != px.back(); });
  };
  ASSERT_EQ(inked(), 0);
  SendMessage(lb, WM_SETREDRAW, FALSE, 0);
  SendMessage(lb, LB_ADDSTRING, 0, (LPARAM) "Verse");
  SendMessage(lb, LB_SETCURSEL, 0, 0);
  PumpAll();
  EXPECT_EQ(inked(), 0);
  SendMessage(lb, WM_SETREDRAW, TRUE, 0);
  PumpAll();
  EXPECT_GT(inked(), 0);
  DestroyWindow(lb);
}

// Extended selection: a click selects one row, Shift+click the range from it, Ctrl+click toggles
// a row; keys move a single selection; LB_GETSELITEMS fills no more than it is given room for.
TEST_F(ControlsFixture, ListBoxExtendedSelection) {
  HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_EXTENDEDSEL, 10, 10, 200, 200,
                           parent, (HMENU)6, nullptr, nullptr);
  for (const char* t : {"a", "b", "c", "d", "e", "f"}) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM)t);
  const int h = (int)SendMessage(lb, LB_GETITEMHEIGHT, 0, 0);
  auto selected = [&] {
    int items[8] = {};
    int n = (int)SendMessage(lb, LB_GETSELITEMS, 8, (LPARAM)items);
    return std::vector<int>(items, items + std::max(n, 0));
  };
  Click(lb, 10, h + 2);
  EXPECT_EQ(selected(), (std::vector<int>{1}));
  KuvInjectKey(VK_SHIFT, TRUE);
  Click(lb, 10, 3 * h + 2);
  KuvInjectKey(VK_SHIFT, FALSE);
  EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
  KuvInjectKey(VK_CONTROL, TRUE);
  Click(lb, 10, 2 * h + 2);
  Click(lb, 10, 5 * h + 2);
  KuvInjectKey(VK_CONTROL, FALSE);
  PumpAll();
  EXPECT_EQ(selected(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 5);  // the caret
  int two[2] = {-1, -1};
  EXPECT_EQ(SendMessage(lb, LB_GETSELITEMS, 1, (LPARAM)two), 1);
  EXPECT_EQ(two[0], 1);
  EXPECT_EQ(two[1], -1);
  Key(VK_UP);
  EXPECT_EQ(selected(), (std::vector<int>{4}));
  // Program-side selection: all, none, one; deleting a row keeps the others' marks.
  SendMessage(lb, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT, 0, 0), 6);
  SendMessage(lb, LB_SETSEL, FALSE, -1);
  SendMessage(lb, LB_SETSEL, TRUE, 4);
  SendMessage(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(selected(), (std::vector<int>{3}));
  EXPECT_EQ(SendMessage(lb, LB_GETSEL, 3, 0), 1);
  EXPECT_EQ(SendMessage(lb, LB_SETSEL, TRUE, 99), LB_ERR);
  EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 0, 0), LB_ERR);
  DestroyWindow(lb);
  // A single-selection list has no selection count.
  HWND single = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 100, parent, (HMENU)7, nullptr, nullptr);
  EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
  DestroyWindow(single);
}

// Owner-drawn rows come to the parent as WM_DRAWITEM with the row, its data and its state; the
// parent's WM_CTLCOLORLISTBOX brush paints the background of a list that draws its own rows.
TEST_F(ControlsFixture, ListBoxOwnerDrawAndParentColours) {
  std::vector<std::pair<UINT, UINT>> drawn;  // row, state
  HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
  cls.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* r) {
    if (msg == WM_DRAWITEM) {
      auto* d = (DRAWITEMSTRUCT*)lParam;
      EXPECT_EQ(d->CtlType, (UINT)ODT_LISTBOX);
      EXPECT_EQ(d->CtlID, 8u);
      EXPECT_EQ(d->itemData, (ULONG_PTR)(100 + d->itemID));
      drawn.push_back({d->itemID, d->itemState & ODS_SELECTED});
      *r = TRUE;
      return true;
    }
    if (msg == WM_CTLCOLORLISTBOX) {
      SetTextColor((HDC)wParam, RGB(255, 255, 0));
      *r = (LRESULT)green;
      return true;
    }
    return false;
  };
  HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL,
                           10, 10, 200, 120, parent, (HMENU)8, nullptr, nullptr);
  for (int i = 0; i < 3; i++) {
    SendMessage(lb, LB_ADDSTRING, 0, (LPARAM) "row");
    SendMessage(lb, LB_SETITEMDATA, i, 100 + i);
  }
  SendMessage(lb, LB_SETSEL, TRUE, 1);
  drawn.clear();
  UpdateWindow(lb);
  EXPECT_EQ(drawn, (std::vector<std::pair<UINT, UINT>>{{0, 0}, {1, ODS_SELECTED}, {2, 0}}));
  HDC dc = GetDC(lb);
  std::vector<DWORD> px;
  int w = 0, hh = 0;
  RECT below = {5, 110, 6, 111};  // under the rows
  ASSERT_TRUE(KuvReadDcPixels(dc, &below, px, w, hh));
  EXPECT_EQ(px[0], 0x00C800u);
  ReleaseDC(lb, dc);
  cls.handler = nullptr;
  DestroyWindow(lb);
  DeleteObject(green);
}

// A WS_HSCROLL list whose horizontal extent is wider than it shows a horizontal bar: its arrows
// scroll the rows sideways and it takes a row's height, so a click on it selects nothing.
TEST_F(ControlsFixture, ListBoxHorizontalScrollBar) {
  HWND lb = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | LBS_NOTIFY, 10, 10, 100, 100, parent,
                           (HMENU)9, nullptr, nullptr);
  const int h = (int)SendMessage(lb, LB_GETITEMHEIGHT, 0, 0);
  const int fit = 100 / h;
  for (int i = 0; i < fit; i++) SendMessage(lb, LB_ADDSTRING, 0, (LPARAM) "a long row of text");
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 0);
  SendMessage(lb, LB_SETHORIZONTALEXTENT, 300, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETHORIZONTALEXTENT, 0, 0), 300);
  // The bar takes the bottom: the last row no longer fits, so the rows scroll.
  SendMessage(lb, LB_SETCURSEL, fit - 1, 0);
  EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 1);
  SendMessage(lb, LB_SETCURSEL, (WPARAM)-1, 0);
  HDC dc = GetDC(lb);
  std::vector<DWORD> before, after;
  int w = 0, hh = 0;
  RECT rows = {0, 0, 80, h * 2};
  UpdateWindow(lb);
  ASSERT_TRUE(KuvReadDcPixels(dc, &rows, before, w, hh));
  Click(lb, 80, 95);  // right arrow (left of the vertical bar): selects nothing, moves the rows
  EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), -1);
  UpdateWindow(lb);
  ASSERT_TRUE(KuvReadDcPixels(dc, &rows, after, w, hh));
  EXPECT_NE(before, after) << "the rows did not move sideways";
  Click(lb, 3, 95);  // left arrow: back to the start
  UpdateWindow(lb);
  ASSERT_TRUE(KuvReadDcPixels(dc, &rows, after, w, hh));
  EXPECT_EQ(before, after) << "the left arrow did not bring the rows back";
  ReleaseDC(lb, dc);
  DestroyWindow(lb);
}

}  // namespace
