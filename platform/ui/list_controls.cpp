// "LISTBOX" and the drop-down "COMBOBOX": a list of texts with item data, one selection (or,
// for LBS_EXTENDEDSEL / LBS_MULTIPLESEL list boxes, many), a vertical scroll bar when the items
// do not fit and a horizontal one when the horizontal extent is wider than the list, rows drawn
// by the parent (LBS_OWNERDRAWFIXED) or in the parent's WM_CTLCOLORLISTBOX colours, mouse,
// wheel and key handling.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "ui/ui_internal.h"

namespace kuv::ui {

namespace {

// Runs two controls as window procedures over one shared list model: the model holds texts,
// selection and scroll position, free helpers measure, scroll and paint it, and the procedures
// turn messages into calls on both. State is allocated in WM_NCCREATE, kept in the window's own
// storage and freed in WM_NCDESTROY. List messages go to ListMessage first, and what it declines
// falls through to the mouse, key and paint cases. A dropped combo list is a separate popup
// without a model of its own; it works on the state of the combo that opened it. Selection changes
// made by the user notify the parent, while those made by list messages do not.
constexpr int kScrollWidth = 16;
// Insert refuses a new text once the list holds this many.
constexpr size_t kMaxItems = 32767;

int ItemHeight() { return UiLineHeight() + 2; }

// The list model shared by list boxes and combo boxes.
struct ListModel {
  // The first three vectors run in parallel, one entry per item, so an insert, erase or clear must
  // touch them together or rows lose their data and selection marks.
  std::vector<std::string> texts;
  std::vector<LPARAM> data;
  std::vector<uint8_t> picked;  // multiple-selection list boxes: the selected rows
  // -1 means no selection. In a multiple-selection list box this is the caret row, which may
  // itself be unselected.
  int sel = -1;
  int top = 0;       // first visible item
  int hot = -1;      // dropped combo list: the item under the mouse or keys
  bool sorted = false;
  HFONT font = nullptr;
  int hExtent = 0;   // list boxes with WS_HSCROLL: width of the widest row, in pixels
  int left = 0;      // horizontal scroll offset, in pixels

  int Count() const { return (int)texts.size(); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }

  // Returns the index the text landed at. A null text becomes an empty item, and a text is cut at
  // 4096 bytes, which also bounds how far the caller's buffer is read.
  int Insert(int at, const char* text) {
    if ((size_t)Count() >= kMaxItems) return -2;  // ERRSPACE
    std::string t = text ? std::string(text, strnlen(text, 4096)) : "";
    // A sorted list ignores the index asked for and scans past entries that are less or equal
    // without regard to case, so a duplicate goes after its equals: adding "b" to "A", "B", "C"
    // gives 2. Unsorted lists append when the index is -1 or out of range.
    if (sorted) {
      at = 0;
      while (at < Count() && strcasecmp(texts[(size_t)at].c_str(), t.c_str()) <= 0) at++;
    } else if (at < 0 || at > Count()) {
      at = Count();
    }
    texts.insert(texts.begin() + at, t);
    data.insert(data.begin() + at, 0);
    picked.insert(picked.begin() + at, 0);
    // Keeps the selection on the same text: with row 3 selected, an insert at 1 or at 3 moves it
    // to 4, and an insert at 4 leaves it.
    if (sel >= at) sel++;
    return at;
  }
  // Returns the number of items left, or -1 for a bad index. Deleting the selected row clears the
  // selection instead of passing it to a neighbour.
  int Delete(int i) {
    if (!Valid(i)) return -1;
    texts.erase(texts.begin() + i);
    data.erase(data.begin() + i);
    picked.erase(picked.begin() + i);
    if (sel == i) sel = -1;
    else if (sel > i) sel--;
    // The model does not know the window height, so this just keeps top on an existing row, or 0
    // when empty; ClampTop applies the tighter limit.
    top = std::min(top, std::max(Count() - 1, 0));
    return Count();
  }
  void Reset() {
    texts.clear();
    data.clear();
    picked.clear();
    sel = -1;
    top = 0;
    hot = -1;
  }
  // Searches circularly from the row after the given one and tests that row last. With 3 items and
  // after = 1 the order is 2, 0, 1; a negative after starts at the first row. The comparison
  // ignores case, and without exact a matching prefix is enough.
  int Find(int after, const char* text, bool exact) const {
    if (!text || Count() == 0) return -1;
    size_t n = strlen(text);
    for (int k = 1; k <= Count(); k++) {
      int i = (after + k) % Count();
      if (after < 0) i = k - 1;
      const std::string& t = texts[(size_t)i];
      bool match = exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, n) == 0;
      if (match) return i;
    }
    return -1;
  }
  // Copies the text with its terminator and returns the length without it. The buffer's size is
  // not known here, so the caller must provide length + 1 bytes, which the text-length message
  // lets it find out; a null buffer just yields the length.
  int GetText(int i, char* out) const {
    if (!Valid(i)) return -1;
    if (out) {
      memcpy(out, texts[(size_t)i].c_str(), texts[(size_t)i].size() + 1);
    }
    return (int)texts[(size_t)i].size();
  }
};

// Whether the horizontal scroll bar shows: a WS_HSCROLL list box whose rows are wider than it.
bool NeedsHScroll(HWND hwnd, const ListModel& m) {
  // The test uses the full client width, not the width left beside a vertical bar. This keeps the
  // two bars from depending on each other: the horizontal one is decided first, then the row area,
  // then the vertical one.
  if (m.hExtent <= 0 || !(GetWindowLong(hwnd, GWL_STYLE) & WS_HSCROLL)) return false;
  RECT r;
  GetClientRect(hwnd, &r);
  return m.hExtent > r.right - r.left;
}

// Height left for rows once a horizontal bar has taken its strip at the bottom.
int RowsHeight(HWND hwnd, const ListModel& m) {
  RECT r;
  GetClientRect(hwnd, &r);
  return (r.bottom - r.top) - (NeedsHScroll(hwnd, m) ? kScrollWidth : 0);
}

// Counts whole rows only. With 16-pixel rows, a 100-pixel area shows 6, or 5 once a horizontal bar
// leaves 84. The minimum of 1 keeps paging moving in a very low window.
int Visible(HWND hwnd, const ListModel& m) { return std::max<int>(RowsHeight(hwnd, m) / ItemHeight(), 1); }

// Resets the offset to 0 when the bar is gone; otherwise the rows would stay shifted with no bar
// to bring them back.
void ClampLeft(HWND hwnd, ListModel& m) {
  RECT r;
  GetClientRect(hwnd, &r);
  m.left = NeedsHScroll(hwnd, m) ? std::clamp(m.left, 0, std::max<int>(m.hExtent - r.right, 0)) : 0;
}

bool NeedsScroll(HWND hwnd, const ListModel& m) { return m.Count() > Visible(hwnd, m); }

// Limits top so that the last page stays full: 20 items with 5 visible allow at most 15. Call it
// after anything that changes top, the item count or the row area.
void ClampTop(HWND hwnd, ListModel& m) {
  m.top = std::clamp(m.top, 0, std::max(m.Count() - Visible(hwnd, m), 0));
}

// Scrolls by the least amount that shows row i. With 5 visible rows and top 0, row 7 gives top 3,
// and row 4 changes nothing. An invalid i, such as a selection of -1, is ignored.
void EnsureVisible(HWND hwnd, ListModel& m, int i) {
  if (!m.Valid(i)) return;
  if (i < m.top) m.top = i;
  if (i >= m.top + Visible(hwnd, m)) m.top = i - Visible(hwnd, m) + 1;
  ClampTop(hwnd, m);
}

// The item at a client point, -1 for none (or the scroll bar).
int ItemAtPoint(HWND hwnd, const ListModel& m, int x, int y) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (NeedsScroll(hwnd, m) && x >= r.right - kScrollWidth) return -1;
  // The test for negative y must come before the division, which rounds toward zero and would turn
  // y = -5 into row 0.
  if (y < 0 || x < 0 || x >= r.right || y >= RowsHeight(hwnd, m)) return -1;
  int i = m.top + y / ItemHeight();
  // The second condition rejects a partly shown row at the bottom, which PaintList does not draw
  // either. The horizontal offset plays no part, since a row spans the whole width.
  return m.Valid(i) && y / ItemHeight() < Visible(hwnd, m) ? i : -1;
}

// A press on the scroll bar: arrows step a line, the track a page. True when it was on it.
bool ScrollBarPress(HWND hwnd, ListModel& m, int x, int y) {
  RECT r;
  GetClientRect(hwnd, &r);
  // The horizontal bar is tested first. Where both bars show, the corner below the vertical bar
  // therefore counts as the right arrow.
  if (NeedsHScroll(hwnd, m) && y >= r.bottom - kScrollWidth && y < r.bottom) {
    // The horizontal bar ends where the vertical one begins, so its right arrow sits to the left
    // of that column.
    const int width = std::max<int>(r.right - (NeedsScroll(hwnd, m) ? kScrollWidth : 0), 1);
    if (x < kScrollWidth) m.left -= 8;
    else if (x >= width - kScrollWidth) m.left += 8;
    else m.left += x < kScrollWidth + (width - 2 * kScrollWidth) * m.left / std::max(m.hExtent, 1) ? -width : width;
    // The steps above may overshoot either end; clamping here lets them ignore the limits.
    ClampLeft(hwnd, m);
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
  }
  if (!NeedsScroll(hwnd, m) || x < r.right - kScrollWidth || x >= r.right || y >= RowsHeight(hwnd, m)) return false;
  int page = Visible(hwnd, m);
  if (y < kScrollWidth) m.top -= 1;
  else if (y >= RowsHeight(hwnd, m) - kScrollWidth) m.top += 1;
  else {
    int trackH = std::max<int>(RowsHeight(hwnd, m) - 2 * kScrollWidth, 1);
    // Start of the thumb, by which a track press pages back or forward. With a 100-pixel track, 20
    // items and top 10 it is 16 + 50 = 66, so with 5 visible rows a press at y = 40 moves top to
    // 5. PaintList places the thumb by another formula that comes to the same point, apart from
    // rounding and its 8-pixel minimum size.
    int thumbY = kScrollWidth + trackH * m.top / std::max(m.Count(), 1);
    m.top += y < thumbY ? -page : page;
  }
  ClampTop(hwnd, m);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// How a list box paints its rows: in the parent's WM_CTLCOLORLISTBOX brush and text colour
// when it gives a brush, by the parent (WM_DRAWITEM) when owner-drawn; several rows lit when
// it selects many.
struct ListLook {
  HBRUSH background = nullptr;  // null: the plain style
  COLORREF text = kText;
  bool ownerDraw = false;
  bool multi = false;
};

// Has the parent draw row i, which must be a valid index. The structure lives on the stack; that
// works because SendMessage returns after the parent has finished with it.
void DrawOwnerRow(HWND hwnd, HDC hdc, const ListModel& m, int i, const RECT& ir, bool on, bool focus) {
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_LISTBOX;
  d.CtlID = (UINT)GetDlgCtrlID(hwnd);
  d.itemID = (UINT)i;
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = (on ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (IsWindowEnabled(hwnd) ? 0u : ODS_DISABLED);
  d.hwndItem = hwnd;
  d.hDC = hdc;
  d.rcItem = ir;
  d.itemData = (ULONG_PTR)m.data[(size_t)i];
  SendMessage(GetParent(hwnd), WM_DRAWITEM, (WPARAM)d.CtlID, (LPARAM)&d);
}

// Draws the rows from top downward, then the bars. lit is the selected row, or just the caret row
// when look.multi is set and the highlight comes from picked instead.
void PaintList(HWND hwnd, HDC hdc, const ListModel& m, int lit, bool focus, const ListLook& look = {}) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (look.background) FillRect(hdc, &r, look.background);
  else FillSolid(hdc, r, IsWindowEnabled(hwnd) ? kWindow : kFace);
  bool scroll = NeedsScroll(hwnd, m);
  bool hscroll = NeedsHScroll(hwnd, m);
  int right = scroll ? r.right - kScrollWidth : r.right;
  HFONT font = m.font ? m.font : UiFont();
  for (int row = 0; row < Visible(hwnd, m) && m.top + row < m.Count(); row++) {
    int i = m.top + row;
    // The row reaches past the view to the full extent so that its highlight covers scrolled text.
    // With right = 184, an extent of 300 and left = 50 it runs from -50 to 250.
    RECT ir = {-m.left, row * ItemHeight(), std::max(right, m.hExtent) - m.left, (row + 1) * ItemHeight()};
    bool on = look.multi ? m.picked[(size_t)i] != 0 : i == lit;
    bool caret = i == lit && focus;
    if (look.ownerDraw) {
      DrawOwnerRow(hwnd, hdc, m, i, ir, on, caret);
      continue;
    }
    if (on) FillSolid(hdc, ir, kHilite);
    DrawItemLabel(hdc, font, m.texts[(size_t)i], -1, 3 - m.left, ir, on ? kHiliteText : look.text);
    if (caret) DrawFocusRect(hdc, &ir);
  }
  if (hscroll) {
    RECT bar = {0, r.bottom - kScrollWidth, right, r.bottom};
    FillSolid(hdc, bar, kFace);
    RECT lt = {0, bar.top, kScrollWidth, r.bottom}, rt = {right - kScrollWidth, bar.top, right, r.bottom};
    FrameSolid(hdc, lt, kFaceDark);
    FrameSolid(hdc, rt, kFaceDark);
    int trackW = std::max<int>(right - 2 * kScrollWidth, 1);
    // The thumb's share of the track equals the visible share of the extent, but at least 8 pixels
    // so that a very wide list still shows one. Its position is then spread over the track that
    // remains.
    int thumbW = std::max(trackW * right / std::max(m.hExtent, 1), 8);
    int thumbX = kScrollWidth + (trackW - thumbW) * m.left / std::max(m.hExtent - right, 1);
    RECT thumb = {thumbX, bar.top + 2, thumbX + thumbW, r.bottom - 2};
    FillSolid(hdc, thumb, kFaceDark);
  }
  // The bars are painted over any text that runs into them.
  if (scroll) {
    // Stops the vertical bar above the horizontal one, matching the area ScrollBarPress tests.
    r.bottom = RowsHeight(hwnd, m);
    RECT bar = {right, 0, r.right, r.bottom};
    FillSolid(hdc, bar, kFace);
    RECT up = {right, 0, r.right, kScrollWidth}, down = {right, r.bottom - kScrollWidth, r.right, r.bottom};
    FrameSolid(hdc, up, kFaceDark);
    FrameSolid(hdc, down, kFaceDark);
    int trackH = std::max<int>(r.bottom - 2 * kScrollWidth, 1);
    int thumbH = std::max(trackH * Visible(hwnd, m) / std::max(m.Count(), 1), 8);
    int thumbY = kScrollWidth + (trackH - thumbH) * m.top / std::max(m.Count() - Visible(hwnd, m), 1);
    RECT thumb = {right + 2, thumbY, r.right - 2, thumbY + thumbH};
    FillSolid(hdc, thumb, kFaceDark);
  }
}

// Messages common to both kinds; LB_ and CB_ numbers differ, so each maps its own.
struct ListOps {
  // The two tables below fill these fields by position, so a field added or moved here needs the
  // same change in both.
  UINT add, insert, del, reset, setSel, getSel, getText, getTextLen, count, find, findExact, getData, setData,
      itemHeight;
};
constexpr ListOps kLbOps = {LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETCURSEL,
                            LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_GETCOUNT, LB_FINDSTRING,
                            LB_FINDSTRINGEXACT, LB_GETITEMDATA, LB_SETITEMDATA, LB_GETITEMHEIGHT};
constexpr ListOps kCbOps = {CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_SETCURSEL,
                            CB_GETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETCOUNT, CB_FINDSTRING,
                            CB_FINDSTRINGEXACT, CB_GETITEMDATA, CB_SETITEMDATA, CB_GETITEMHEIGHT};

// Handles a list message; false when msg is not one of them.
bool ListMessage(HWND view, ListModel& m, const ListOps& ops, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* out) {
  int i = (int)(INT_PTR)wParam;
  if (msg == ops.add || msg == ops.insert) {
    int at = m.Insert(msg == ops.add ? -1 : i, (const char*)lParam);
    if (view) {
      // A new item can bring up the vertical bar or change how far the list may scroll.
      ClampTop(view, m);
      InvalidateRect(view, nullptr, TRUE);
    }
    *out = at;
  } else if (msg == ops.del) {
    *out = m.Delete(i);
    if (view) InvalidateRect(view, nullptr, TRUE);
  } else if (msg == ops.reset) {
    m.Reset();
    if (view) InvalidateRect(view, nullptr, TRUE);
    *out = 0;
  } else if (msg == ops.setSel) {
    m.sel = m.Valid(i) ? i : -1;
    // An open combo list highlights hot rather than sel, so both must move for a selection set by
    // message to show there.
    m.hot = m.sel;
    if (view) {
      EnsureVisible(view, m, m.sel);
      InvalidateRect(view, nullptr, TRUE);
    }
    *out = m.Valid(i) ? i : -1;
  } else if (msg == ops.getSel) {
    *out = m.sel;
  } else if (msg == ops.getText) {
    *out = m.GetText(i, (char*)lParam);
  } else if (msg == ops.getTextLen) {
    *out = m.Valid(i) ? (LRESULT)m.texts[(size_t)i].size() : -1;
  } else if (msg == ops.count) {
    *out = m.Count();
  } else if (msg == ops.find || msg == ops.findExact) {
    *out = m.Find(i, (const char*)lParam, msg == ops.findExact);
  } else if (msg == ops.getData) {
    *out = m.Valid(i) ? m.data[(size_t)i] : -1;
  } else if (msg == ops.setData) {
    if (m.Valid(i)) m.data[(size_t)i] = lParam;
    *out = m.Valid(i) ? 0 : -1;
  } else if (msg == ops.itemHeight) {
    *out = ItemHeight();
  } else {
    // out stays unset in this case, so callers may read it only after a true result.
    return false;
  }
  return true;
}

// ---- LISTBOX ----

struct ListBoxState {
  ListModel m;
  bool focus = false;
  bool multi = false;     // LBS_EXTENDEDSEL or LBS_MULTIPLESEL: m.picked holds the selection
  bool extended = false;  // LBS_EXTENDEDSEL: a plain click or key selects one row, Shift a range
  int anchor = -1;        // extended selection: where a Shift range starts
  bool redraw = true;     // WM_SETREDRAW: off while a caller refills the list
};

// Null before WM_NCCREATE has stored the state and again after WM_NCDESTROY. The window class has
// to reserve extra bytes for one pointer.
ListBoxState* LbOf(HWND hwnd) { return (ListBoxState*)GetWindowLongPtr(hwnd, 0); }

// Single selection by mouse or key. A click on empty space or on the row already selected returns
// early, so the parent gets LBN_SELCHANGE just for a real change.
void LbSelect(HWND hwnd, ListBoxState& s, int i) {
  if (!s.m.Valid(i) || i == s.m.sel) return;
  s.m.sel = i;
  EnsureVisible(hwnd, s.m, i);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (GetWindowLong(hwnd, GWL_STYLE) & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
}

// Multiple selection: row i becomes the caret. Extended lists select it alone, or the range from
// the anchor with Shift, or toggle it with Ctrl (a click); LBS_MULTIPLESEL lists toggle it on a
// click.
void LbPick(HWND hwnd, ListBoxState& s, int i, bool click) {
  if (!s.m.Valid(i)) return;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Compared at the end, so that the parent is told when either the caret or the set of selected
  // rows changed.
  std::vector<uint8_t> before = s.m.picked;
  if (!s.extended) {
    if (click) s.m.picked[(size_t)i] ^= 1;
  } else if (shift && s.m.Valid(s.anchor)) {
    // Shift alone replaces the selection with the range, while Ctrl+Shift adds the range to it.
    // The anchor stays put: from anchor 2, Shift on row 5 selects 2 to 5, and Shift on row 0 then
    // selects 0 to 2.
    if (!ctrl) std::fill(s.m.picked.begin(), s.m.picked.end(), 0);
    for (int k = std::min(s.anchor, i); k <= std::max(s.anchor, i); k++) s.m.picked[(size_t)k] = 1;
  } else if (ctrl && click) {
    s.m.picked[(size_t)i] ^= 1;
    s.anchor = i;
  } else {
    std::fill(s.m.picked.begin(), s.m.picked.end(), 0);
    s.m.picked[(size_t)i] = 1;
    s.anchor = i;
  }
  const bool moved = s.m.sel != i;
  s.m.sel = i;
  EnsureVisible(hwnd, s.m, i);
  InvalidateRect(hwnd, nullptr, TRUE);
  if ((moved || before != s.m.picked) && (GetWindowLong(hwnd, GWL_STYLE) & LBS_NOTIFY))
    NotifyParent(hwnd, LBN_SELCHANGE);
}

// The selection messages of multiple-selection list boxes; false for the other messages.
bool LbMultiMessage(HWND hwnd, ListBoxState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* out) {
  ListModel& m = s.m;
  switch (msg) {
    case LB_SETSEL: {
      const int i = (int)lParam;
      // -1 is a legal index here and means the whole list; in that case the caret and the anchor
      // stay where they are.
      if (i != -1 && !m.Valid(i)) {
        *out = LB_ERR;
        return true;
      }
      if (i == -1) std::fill(m.picked.begin(), m.picked.end(), wParam ? 1 : 0);
      else {
        m.picked[(size_t)i] = wParam ? 1 : 0;
        m.sel = i;
        s.anchor = i;
        EnsureVisible(hwnd, m, i);
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      *out = 0;
      return true;
    }
    case LB_GETSEL:
      *out = m.Valid((int)wParam) ? m.picked[(size_t)wParam] : LB_ERR;
      return true;
    // Counting ones works because picked holds nothing but 0 and 1.
    case LB_GETSELCOUNT:
      *out = (LRESULT)std::count(m.picked.begin(), m.picked.end(), 1);
      return true;
    case LB_GETSELITEMS: {
      // Fills at most wParam indices, in row order.
      int* items = (int*)lParam;
      int n = 0;
      if (items)
        for (int i = 0; i < m.Count() && n < (int)wParam; i++)
          if (m.picked[(size_t)i]) items[n++] = i;
      *out = n;
      return true;
    }
    case LB_SETCURSEL:
      *out = LB_ERR;  // single-selection lists only
      return true;
  }
  return false;
}

// ---- COMBOBOX ----

struct ComboState {
  ListModel m;
  // Covers the closed box plus the list, so OpenDrop subtracts the box's current height.
  int dropHeight = 0;   // the height given at creation
  // Non-null exactly while the list counts as open; CloseDrop clears it before the window itself
  // is gone.
  HWND drop = nullptr;  // the dropped list window
  bool focus = false;
};

ComboState* CbOf(HWND hwnd) { return (ComboState*)GetWindowLongPtr(hwnd, 0); }

int ClosedHeight() { return UiLineHeight() + 8; }

// Ends the dropped state, taking over the hot row when accept is set. Does nothing if the list is
// already closed, so callers need not check first.
void CloseDrop(HWND combo, ComboState& s, bool accept) {
  if (!s.drop) return;
  HWND drop = s.drop;
  // Cleared before the capture is released. ReleaseCapture makes the popup receive
  // WM_CAPTURECHANGED, and with drop still set that would post a second close request.
  s.drop = nullptr;
  if (GetCapture() == drop) ReleaseCapture();
  DestroyWindow(drop);
  int old = s.m.sel;
  // The new selection is stored before the parent hears of the close, so a handler that asks for
  // it gets the final value.
  if (accept && s.m.Valid(s.m.hot)) s.m.sel = s.m.hot;
  InvalidateRect(combo, nullptr, TRUE);
  NotifyParent(combo, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  NotifyParent(combo, CBN_CLOSEUP);
  if (accept && s.m.sel != old) NotifyParent(combo, CBN_SELCHANGE);
}

void OpenDrop(HWND combo, ComboState& s) {
  if (s.drop || !IsWindowEnabled(combo)) return;
  // Sent before the list is measured, so a parent that fills the combo in response gets a list
  // sized to the new items.
  NotifyParent(combo, CBN_DROPDOWN);
  RECT wr;
  GetWindowRect(combo, &wr);
  // With a creation height of 200 and a closed box of 22, up to 178 pixels remain for the list.
  // Three 16-pixel rows need 3 * 16 + 2 = 50, the 2 being for the border, so the list is 50 high.
  // An empty list still gets one row.
  int listH = std::max(s.dropHeight - (wr.bottom - wr.top), ItemHeight() + 2);
  int fit = std::max(s.m.Count(), 1) * ItemHeight() + 2;
  listH = std::min(listH, fit);
  RECT area = ScreenAreaAt(POINT{wr.left, wr.bottom});
  int y = wr.bottom;
  // Opens upward only if the list runs off the bottom and fits above. With the box at 678 to 700,
  // a 178-pixel list and an area ending at 768, 878 is too low, so the list starts at 500. If
  // neither side fits it stays below.
  if (y + listH > area.bottom && wr.top - listH >= area.top) y = wr.top - listH;
  s.m.hot = s.m.sel;
  s.drop = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "ComboLBox", "", WS_POPUP | WS_BORDER,
                          wr.left, y, wr.right - wr.left, listH, combo, nullptr, nullptr, nullptr);
  if (!s.drop) return;
  // Links the popup to its combo. Messages sent during creation find no link yet, and
  // ComboListProc gives them default handling.
  SetWindowLongPtr(s.drop, 0, (LONG_PTR)combo);
  s.m.top = 0;
  EnsureVisible(s.drop, s.m, s.m.sel);
  // Shown without activation, so the focus and the keys stay with the combo box.
  ShowWindow(s.drop, SW_SHOWNA);
  // With the capture, the popup also receives presses outside itself, which is how it learns that
  // it should close.
  SetCapture(s.drop);
  InvalidateRect(combo, nullptr, TRUE);
}

// Moves to row to, clamped to the list. While the list is open this changes just the hot row,
// which CloseDrop may later accept or drop; while closed it selects at once and notifies the
// parent. At either end the clamped row equals the selection, so nothing is sent.
void ComboStep(HWND combo, ComboState& s, int to) {
  if (s.m.Count() == 0) return;
  to = std::clamp(to, 0, s.m.Count() - 1);
  if (s.drop) {
    s.m.hot = to;
    EnsureVisible(s.drop, s.m, to);
    InvalidateRect(s.drop, nullptr, TRUE);
    return;
  }
  if (to == s.m.sel) return;
  s.m.sel = to;
  InvalidateRect(combo, nullptr, TRUE);
  NotifyParent(combo, CBN_SELCHANGE);
}

void PaintCombo(HWND hwnd, ComboState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) {
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd);
    FillSolid(hdc, r, enabled ? kWindow : kFace);
    FrameSolid(hdc, r, kFaceDark);
    RECT button = {r.right - kScrollWidth - 2, 1, r.right - 1, r.bottom - 1};
    FillSolid(hdc, button, kFace);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // Draws the down arrow as four centred lines, 7, 5, 3 and 1 pixels wide.
    for (int i = 0; i < 4; i++) {
      RECT line = {cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i};
      FillSolid(hdc, line, enabled ? kText : kGrayText);
    }
    RECT text = {1, 1, button.left, r.bottom - 1};
    // The box is highlighted just while closed, because an open list shows its own highlighted
    // row.
    if (s.focus && !s.drop) FillSolid(hdc, text, kHilite);
    if (s.m.Valid(s.m.sel)) {
      DrawItemLabel(hdc, s.m.font ? s.m.font : UiFont(), s.m.texts[(size_t)s.m.sel], -1, 4, text,
                    !enabled ? kGrayText : (s.focus && !s.drop) ? kHiliteText : kText);
    }
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBoxState* s = LbOf(hwnd);
  if (msg == WM_NCCREATE) {
    auto* st = new ListBoxState;
    auto* cs = (CREATESTRUCTA*)lParam;
    st->m.sorted = cs && (cs->style & LBS_SORT);
    st->extended = cs && (cs->style & LBS_EXTENDEDSEL);
    st->multi = st->extended || (cs && (cs->style & LBS_MULTIPLESEL));
    SetWindowLongPtr(hwnd, 0, (LONG_PTR)st);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT r;
  // The order matters: the multiple-selection handler needs first refusal on LB_SETCURSEL.
  if (s->multi && LbMultiMessage(hwnd, *s, msg, wParam, lParam, &r)) return r;
  if (ListMessage(hwnd, s->m, kLbOps, msg, wParam, lParam, &r)) return r;
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtr(hwnd, 0, 0);
      // Nothing below may touch s after this; the break leads straight to the default handling.
      delete s;
      break;
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
    case LB_SETSEL:
    case LB_GETSEL:
      return LB_ERR;  // single-selection lists
    case LB_SETHORIZONTALEXTENT:
      s->m.hExtent = std::max((int)wParam, 0);
      ClampLeft(hwnd, s->m);
      // Changing the extent can show or hide the horizontal bar, which changes how many rows fit,
      // so the vertical position needs clamping as well.
      ClampTop(hwnd, s->m);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return s->m.hExtent;
    case WM_SIZE:
      ClampLeft(hwnd, s->m);
      ClampTop(hwnd, s->m);
      return 0;
    case LB_GETTOPINDEX:
      return s->m.top;
    case LB_SETTOPINDEX:
      s->m.top = (int)wParam;
      ClampTop(hwnd, s->m);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETITEMRECT: {
      int i = (int)wParam;
      if (!s->m.Valid(i) || !lParam) return LB_ERR;
      RECT cr;
      GetClientRect(hwnd, &cr);
      *(RECT*)lParam = RECT{0, (i - s->m.top) * ItemHeight(), cr.right, (i - s->m.top + 1) * ItemHeight()};
      return 0;
    }
    case WM_SETFONT:
      s->m.font = (HFONT)wParam;
      return 0;
    case WM_GETFONT:
      return (LRESULT)s->m.font;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (ScrollBarPress(hwnd, s->m, x, y)) return 0;
      int i = ItemAtPoint(hwnd, s->m, x, y);
      if (s->multi) LbPick(hwnd, *s, i, true);
      else LbSelect(hwnd, *s, i);
      if (msg == WM_LBUTTONDBLCLK && s->m.Valid(i) && (GetWindowLong(hwnd, GWL_STYLE) & LBS_NOTIFY)) {
        NotifyParent(hwnd, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // A full notch moves three rows. Turning the wheel away from the user gives a positive delta
      // and scrolls up; a delta of -240 adds 6 to top.
      s->m.top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      ClampTop(hwnd, s->m);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: {
      int page = Visible(hwnd, s->m), n = s->m.Count();
      int cur = s->m.sel;
      if (GetWindowLong(hwnd, GWL_STYLE) & LBS_WANTKEYBOARDINPUT) {
        // The parent sees the key first: -2 it handled it, -1 the default action, an index the
        // default action from that item.
        HWND parent = GetParent(hwnd);
        // The caret is sent as a 16-bit word, in which -1 would arrive as 65535, so no selection
        // is reported as row 0. Without a parent the default action applies.
        LRESULT r = parent ? SendMessage(parent, WM_VKEYTOITEM, MAKEWPARAM((WORD)wParam, (WORD)std::max(cur, 0)),
                                         (LPARAM)hwnd)
                           : -1;
        if (r <= -2) return 0;
        if (r >= 0 && s->m.Valid((int)r)) cur = (int)r;
      }
      int to = -1;
      switch (wParam) {
        case VK_UP: to = std::max(cur - 1, 0); break;
        case VK_DOWN: to = std::min(cur + 1, n - 1); break;
        case VK_PRIOR: to = std::max(cur - page, 0); break;
        case VK_NEXT: to = std::min(cur + page, n - 1); break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
      }
      // Reached with -1 by keys that do not navigate, and by Down, Page Down and End when the list
      // is empty.
      if (to < 0) return 0;
      if (s->multi && s->extended) LbPick(hwnd, *s, to, false);
      else if (s->multi) {
        s->m.sel = to;  // LBS_MULTIPLESEL: the caret moves, the selection stays
        EnsureVisible(hwnd, s->m, to);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else LbSelect(hwnd, *s, to);
      return 0;
    }
    case WM_GETDLGCODE:
      return 0x0001;  // arrows
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (GetWindowLong(hwnd, GWL_STYLE) & LBS_NOTIFY) NotifyParent(hwnd, s->focus ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      // BeginPaint and EndPaint run even while redraw is off. Without them the window would stay
      // invalid and keep getting WM_PAINT.
      if (hdc && s->redraw) {
        ListLook look;
        look.background =
            (HBRUSH)SendMessage(GetParent(hwnd), WM_CTLCOLORLISTBOX, (WPARAM)hdc, (LPARAM)hwnd);
        // The parent sets its text colour on the device context while answering, so it must be
        // read after that message. Without a brush the plain colour stays.
        if (look.background) look.text = GetTextColor(hdc);
        look.ownerDraw = (GetWindowLong(hwnd, GWL_STYLE) & LBS_OWNERDRAWFIXED) != 0;
        look.multi = s->multi;
        PaintList(hwnd, hdc, s->m, s->m.sel, s->focus, look);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      // Paints skipped while redraw was off left the window out of date, so turning it on repaints
      // everything.
      if (s->redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since PaintList fills it; erasing here as well would
      // cause flicker.
      return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The dropped list of a combo box: a popup that holds the mouse capture while it is open.
LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = (HWND)GetWindowLongPtr(hwnd, 0);
  ComboState* s = combo && IsWindow(combo) ? CbOf(combo) : nullptr;
  // Also covers teardown: once CloseDrop has cleared drop, the dying popup no longer acts on the
  // combo's state.
  if (!s || s->drop != hwnd) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      RECT r;
      GetClientRect(hwnd, &r);
      // While captured, the popup gets positions outside its client area, including negative ones.
      bool inside = x >= 0 && y >= 0 && x < r.right && y < r.bottom;
      if (msg == WM_LBUTTONDOWN) {
        if (!inside) {
          // A press on the closed box toggles the list shut; anywhere else cancels it.
          POINT p = {x, y};
          ClientToScreen(hwnd, &p);
          CloseDrop(combo, *s, false);
          return 0;
        }
        // A press inside can only scroll. The row is chosen on release, so the user may press,
        // drag to a row and let go.
        ScrollBarPress(hwnd, s->m, x, y);
        return 0;
      }
      int i = inside ? ItemAtPoint(hwnd, s->m, x, y) : -1;
      if (i >= 0 && i != s->m.hot) {
        s->m.hot = i;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      // A release over no row leaves the list open. This matters for the click that opened it,
      // whose release arrives here through the capture, usually over the closed box.
      if (msg == WM_LBUTTONUP && i >= 0) CloseDrop(combo, *s, true);
      return 0;
    }
    case WM_MOUSEWHEEL:
      s->m.top -= GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
      ClampTop(hwnd, s->m);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_CAPTURECHANGED:
      // Posted rather than sent, so the popup is not destroyed inside its own capture message. If
      // the list has closed by the time it arrives, it has no effect.
      if ((HWND)lParam != hwnd && s->drop == hwnd) PostMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) PaintList(hwnd, hdc, s->m, s->m.hot, false);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState* s = CbOf(hwnd);
  if (msg == WM_NCCREATE) {
    auto* st = new ComboState;
    auto* cs = (CREATESTRUCTA*)lParam;
    st->m.sorted = cs && (cs->style & CBS_SORT);
    // Taken here because WM_CREATE shrinks the window to its closed height.
    st->dropHeight = cs ? cs->cy : 0;
    SetWindowLongPtr(hwnd, 0, (LONG_PTR)st);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  LRESULT r;
  // The combo window itself does not show the rows, so no view is passed; the box and an open
  // popup are repainted below instead.
  if (ListMessage(nullptr, s->m, kCbOps, msg, wParam, lParam, &r)) {
    // Closes a list that has lost its items. When the parent refills during CBN_DROPDOWN, drop is
    // still null, so this does nothing and the opening goes on.
    if (msg == CB_RESETCONTENT) CloseDrop(hwnd, *s, false);
    InvalidateRect(hwnd, nullptr, TRUE);
    if (s->drop) InvalidateRect(s->drop, nullptr, TRUE);
    return r;
  }
  switch (msg) {
    case WM_CREATE: {
      // The closed box is one line high; the height given is kept for the dropped list.
      RECT wr;
      GetWindowRect(hwnd, &wr);
      SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, ClosedHeight(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY:
      // Done before the state is freed, because the popup reads it through the combo. CloseDrop is
      // bypassed, so the parent gets no close notifications during destruction.
      if (s->drop) DestroyWindow(s->drop);
      SetWindowLongPtr(hwnd, 0, 0);
      delete s;
      break;
    case CB_SHOWDROPDOWN:
      if (wParam) OpenDrop(hwnd, *s);
      else CloseDrop(hwnd, *s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->drop != nullptr;
    // Selects by prefix, searching from the row after wParam. A failed search returns -1 and keeps
    // the old selection.
    case CB_SELECTSTRING: {
      int i = s->m.Find((int)(INT_PTR)wParam, (const char*)lParam, false);
      if (i >= 0) {
        s->m.sel = i;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return i;
    }
    case CB_GETDROPPEDCONTROLRECT:
      if (lParam) {
        GetWindowRect(hwnd, (RECT*)lParam);
        ((RECT*)lParam)->bottom = ((RECT*)lParam)->top + s->dropHeight;
      }
      return TRUE;
    case WM_SETFONT:
      s->m.font = (HFONT)wParam;
      return 0;
    case WM_GETFONT:
      return (LRESULT)s->m.font;
    case WM_GETTEXT:
      if (!lParam || !wParam) return 0;
      if (!s->m.Valid(s->m.sel)) {
        *(char*)lParam = 0;
        return 0;
      } else {
        // wParam counts the terminator: a 4-byte buffer receives "Hel" of "Hello" and the result
        // is 3.
        size_t n = std::min(s->m.texts[(size_t)s->m.sel].size(), (size_t)wParam - 1);
        memcpy((char*)lParam, s->m.texts[(size_t)s->m.sel].data(), n);
        ((char*)lParam)[n] = 0;
        return (LRESULT)n;
      }
    case WM_GETTEXTLENGTH:
      return s->m.Valid(s->m.sel) ? (LRESULT)s->m.texts[(size_t)s->m.sel].size() : 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (s->drop) CloseDrop(hwnd, *s, false);
      else OpenDrop(hwnd, *s);
      return 0;
    case WM_MOUSEWHEEL:
      // The wheel changes the selection of a closed box by one row per notch; over an open list
      // the popup scrolls instead.
      if (!s->drop) ComboStep(hwnd, *s, s->m.sel - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt with Up or Down opens the list, or closes it and accepts the hot row. Other system
      // keys break out to the default handling, which needs them for menus.
      if (wParam == VK_DOWN || wParam == VK_UP) {
        if (s->drop) CloseDrop(hwnd, *s, true);
        else OpenDrop(hwnd, *s);
        return 0;
      }
      break;
    case WM_KEYDOWN: {
      // Keys start from the highlighted row while the list is open and from the selection while it
      // is closed, where a page counts as a single row.
      int cur = s->drop ? s->m.hot : s->m.sel;
      int page = s->drop ? Visible(s->drop, s->m) : 1;
      switch (wParam) {
        case VK_UP: ComboStep(hwnd, *s, cur < 0 ? 0 : cur - 1); break;
        case VK_DOWN: ComboStep(hwnd, *s, cur + 1); break;
        case VK_PRIOR: ComboStep(hwnd, *s, cur - page); break;
        case VK_NEXT: ComboStep(hwnd, *s, cur + page); break;
        case VK_HOME: ComboStep(hwnd, *s, 0); break;
        case VK_END: ComboStep(hwnd, *s, s->m.Count() - 1); break;
        case VK_F4:
          if (s->drop) CloseDrop(hwnd, *s, true);
          else OpenDrop(hwnd, *s);
          break;
        case VK_RETURN:
          if (s->drop) CloseDrop(hwnd, *s, true);
          break;
        case VK_ESCAPE:
          if (s->drop) CloseDrop(hwnd, *s, false);
          break;
      }
      return 0;
    }
    case WM_CHAR: {
      // A typed character selects the next item starting with it.
      char c[2] = {(char)wParam, 0};
      // Enter, Escape and similar keys also arrive as characters below 32. The unsigned cast keeps
      // bytes above 127 from looking negative and being dropped as well.
      if ((unsigned char)c[0] < 32) return 0;
      // Starting after the current row lets a repeated key cycle: in "Apple", "Avocado", "Banana"
      // with row 0 current, "a" goes to row 1 and a second "a" wraps to row 0.
      int i = s->m.Find(s->drop ? s->m.hot : s->m.sel, c, false);
      if (i >= 0) ComboStep(hwnd, *s, i);
      return 0;
    }
    case WM_GETDLGCODE:
      return 0x0001 | 0x0080;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      // An open list depends on the combo having the focus for its keys, so losing it cancels the
      // list, and the parent hears of the close before CBN_KILLFOCUS.
      if (!s->focus) CloseDrop(hwnd, *s, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, s->focus ? CBN_SETFOCUS : CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      // OpenDrop refuses a disabled combo, so a list open at the moment of disabling is cancelled
      // too.
      if (!wParam) CloseDrop(hwnd, *s, false);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      PaintCombo(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kuv::ui
