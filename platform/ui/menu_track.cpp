// Menu layout, drawing and the modal tracking of popup menus and menu bars.
#include <algorithm>
#include <cstring>

#include "core/core_internal.h"
#include "core/window_internal.h"
#include "core/window_surface.h"
#include "ui/ui_internal.h"

namespace kuv::ui {

namespace {

constexpr int kBorder = 2;        // popup frame, inside the popup window
constexpr int kCheckArea = 22;    // left column for check marks
constexpr int kArrowArea = 18;    // right column for the sub-menu arrow
constexpr int kRightGap = 28;     // between the widest left text and the tab part
constexpr int kSeparatorHeight = 7;
constexpr int kBarPad = 8;        // each side of a bar item's text

int ItemHeight() { return UiLineHeight() + 6; }

// The right and bottom edges lie outside, so adjoining item rectangles don't both claim a point.
bool PtIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool Selectable(const MenuItem& it) { return !(it.flags & MF_SEPARATOR); }
bool Enabled(const MenuItem& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// A menu's items copied with their rectangles (popup client coordinates, or screen for a bar).
struct Layout {
  HMENU menu = nullptr;
  std::vector<MenuItem> items;
  std::vector<ItemText> texts;
  std::vector<RECT> rects;
  std::vector<int> column;      // column of each item
  std::vector<int> tabX;        // x of the part after the tab, from the item's left edge
  std::vector<int> barBreakX;   // x of the line before columns begun with MF_MENUBARBREAK
  int width = 0;
  int height = 0;
};

// Takes a snapshot under the lock. Drawing and tracking work on the copy, so a menu changed while
// it is open doesn't upset their indices; the change shows at the next layout. A dead handle
// leaves the layout empty.
void CopyItems(HMENU menu, Layout& l) {
  std::lock_guard lk(MenuLock());
  l.menu = menu;
  if (Menu* m = FindMenu(menu)) l.items = m->items;
  for (const MenuItem& it : l.items) l.texts.push_back(SplitItemText(it.text));
}

// Goes over each column twice, first for the widest texts, then to place the items. With left
// texts up to 100 wide and right ones up to 40, the column is 22 + 100 + 28 + 40 + 18 = 208 wide
// and tabX is 150.
Layout LayoutPopup(HMENU menu) {
  Layout l;
  CopyItems(menu, l);
  size_t n = l.items.size();
  l.rects.resize(n);
  l.column.resize(n);
  l.tabX.resize(n);
  // Columns: an item with a break begins a new one.
  std::vector<size_t> starts;
  for (size_t i = 0; i < n; i++) {
    if (i == 0 || (l.items[i].flags & (MF_MENUBREAK | MF_MENUBARBREAK))) starts.push_back(i);
  }
  // An empty menu still gets one column of the minimum width, so its popup measures 84 by 8 with
  // the borders.
  if (starts.empty()) starts.push_back(0);
  int x = kBorder, maxHeight = 0;
  for (size_t c = 0; c < starts.size(); c++) {
    size_t first = starts[c], last = c + 1 < starts.size() ? starts[c + 1] : n;
    if (c > 0 && (l.items[first].flags & MF_MENUBARBREAK)) {
      l.barBreakX.push_back(x);
      // Leaves a gap of three pixels; PaintPopup draws the line in the middle one.
      x += 3;
    }
    int leftW = 0, rightW = 0;
    for (size_t i = first; i < last; i++) {
      HFONT font = (l.items[i].flags & MF_DEFAULT) ? UiBoldFont() : UiFont();
      leftW = std::max<int>(leftW, MeasureText(font, l.texts[i].left).cx);
      if (!l.texts[i].right.empty()) rightW = std::max<int>(rightW, MeasureText(font, l.texts[i].right).cx);
    }
    int colW = kCheckArea + leftW + (rightW ? kRightGap + rightW : 0) + kArrowArea;
    colW = std::max(colW, 80);
    int y = kBorder;
    for (size_t i = first; i < last; i++) {
      int h = (l.items[i].flags & MF_SEPARATOR) ? kSeparatorHeight : ItemHeight();
      l.rects[i] = RECT{x, y, x + colW, y + h};
      l.column[i] = (int)c;
      l.tabX[i] = kCheckArea + leftW + kRightGap;
      y += h;
    }
    maxHeight = std::max(maxHeight, y);
    x += colW;
  }
  l.width = x + kBorder;
  l.height = std::max(maxHeight, kBorder + 4) + kBorder;
  return l;
}

// The bar of a window in screen coordinates (empty when the window shows no bar).
RECT BarRect(HWND hwnd) {
  RECT cr;
  POINT o = {0, 0};
  if (!GetClientRect(hwnd, &cr) || !ClientToScreen(hwnd, &o)) return RECT{};
  int h = GetSystemMetrics(SM_CYMENU);
  return RECT{o.x, o.y - h, o.x + cr.right, o.y};
}

// Each item is a column of its own, as wide as its left text plus 8 pixels on both sides: a text
// 30 wide gives 46. Items are clipped at the right edge, and one that starts beyond it gets a
// rectangle no point can hit. The part after a tab isn't measured.
Layout LayoutBar(HWND hwnd, HMENU menu) {
  Layout l;
  CopyItems(menu, l);
  RECT bar = BarRect(hwnd);
  int x = bar.left;
  for (size_t i = 0; i < l.items.size(); i++) {
    int w = MeasureText(UiFont(), l.texts[i].left).cx + 2 * kBarPad;
    l.rects.push_back(RECT{x, bar.top, std::min<LONG>(x + w, bar.right), bar.bottom});
    l.column.push_back((int)i);
    x += w;
  }
  l.width = bar.right - bar.left;
  l.height = bar.bottom - bar.top;
  return l;
}

int ItemAt(const Layout& l, POINT p) {
  for (size_t i = 0; i < l.rects.size(); i++) {
    if (PtIn(l.rects[i], p)) return (int)i;
  }
  return -1;
}

void DrawCheck(HDC hdc, const RECT& r, COLORREF color) {
  int cx = r.left + kCheckArea / 2 - 1, cy = (r.top + r.bottom) / 2;
  HPEN pen = CreatePen(0, 1, color);
  HGDIOBJ old = SelectObject(hdc, pen);
  for (int d = 0; d < 2; d++) {
    MoveToEx(hdc, cx - 4, cy - 1 + d, nullptr);
    LineTo(hdc, cx - 1, cy + 2 + d);
    LineTo(hdc, cx + 5, cy - 4 + d);
  }
  // The old pen goes back first, as a pen still selected into a device context must not be
  // deleted.
  SelectObject(hdc, old);
  DeleteObject(pen);
}

void DrawArrow(HDC hdc, const RECT& r, COLORREF color) {
  int x = r.right - kArrowArea / 2 - 2, cy = (r.top + r.bottom) / 2;
  for (int i = 0; i < 4; i++) {
    RECT line = {x + i, cy - 3 + i, x + i + 1, cy + 4 - i};
    FillSolid(hdc, line, color);
  }
}

void PaintPopup(HDC hdc, const Layout& l, int hot) {
  RECT all = {0, 0, l.width, l.height};
  FillSolid(hdc, all, kFace);
  FrameSolid(hdc, all, kFaceDark);
  for (int x : l.barBreakX) {
    RECT line = {x + 1, kBorder, x + 2, l.height - kBorder};
    FillSolid(hdc, line, kFaceDark);
  }
  for (size_t i = 0; i < l.items.size(); i++) {
    const MenuItem& it = l.items[i];
    const RECT& r = l.rects[i];
    if (it.flags & MF_SEPARATOR) {
      RECT line = {r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
      FillSolid(hdc, line, kFaceDark);
      continue;
    }
    bool lit = (int)i == hot;
    COLORREF color = !Enabled(it) ? kGrayText : lit ? kHiliteText : kText;
    if (lit) FillSolid(hdc, r, Enabled(it) ? kHilite : kFaceDark);
    if (it.flags & MF_CHECKED) DrawCheck(hdc, r, color);
    HFONT font = (it.flags & MF_DEFAULT) ? UiBoldFont() : UiFont();
    DrawItemLabel(hdc, font, l.texts[i].left, l.texts[i].underline, r.left + kCheckArea, r, color);
    // The part after the tab starts at one x in the whole column, so such parts line up.
    if (!l.texts[i].right.empty()) DrawItemLabel(hdc, font, l.texts[i].right, -1, r.left + l.tabX[i], r, color);
    if (it.flags & MF_POPUP) DrawArrow(hdc, r, color);
  }
}

// ---- Tracking ----

struct Level {
  Layout layout;
  HWND wnd = nullptr;
  RECT screen = {};     // the popup window, screen coordinates
  int hot = -1;
};

// The state of one menu session. levels[0] is the outermost popup and each further entry was
// opened from the one before; the list is empty while just the bar is active. Handlers don't leave
// the loop themselves: they set done and result, and Run closes the popups.
struct Tracker {
  HWND owner = nullptr;
  UINT flags = 0;
  bool barMode = false;
  Layout bar;           // bar mode: the bar's items in screen coordinates
  int barHot = -1;
  std::vector<Level> levels;
  bool done = false;
  UINT result = 0;
  bool armed = false;   // a button press inside the menu, or a move over an item, since opening
};

// Points to a Tracker on the stack of the running tracking function, which clears it before
// returning. Popup painting, DrawMenuBar and EndMenu reach the session through it.
thread_local Tracker* gTracker = nullptr;

const char* kPopupClass = "KuvMenuPopup";

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even without a session; otherwise the area would stay invalid
      // and WM_PAINT would keep coming.
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc && gTracker) {
        for (const Level& lv : gTracker->levels) {
          if (lv.wnd == hwnd) PaintPopup(hdc, lv.layout, lv.hot);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // PaintPopup fills the whole area, so erasing it first would only cause flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      // A click on the popup must not take the activation from the owner.
      return MA_NOACTIVATE;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void EnsurePopupClass() {
  static bool done = [] {
    WNDCLASSA wc = {};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterClass(&wc);
    return true;
  }();
  (void)done;
}

bool Notify(const Tracker& t) { return !(t.flags & TPM_NONOTIFY); }

// A popup item is reported by position, a command by id. A null item sends flags of 0xFFFF with no
// menu, the sign that the menu has closed.
void SendMenuSelect(Tracker& t, HMENU menu, int pos, const MenuItem* it) {
  if (!Notify(t) || !IsWindow(t.owner)) return;
  if (!it) {
    SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    return;
  }
  UINT flags = (it->flags & (MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED)) | MF_HILITE;
  UINT idOrPos = (it->flags & MF_POPUP) ? (UINT)pos : (UINT)it->id;
  SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(idOrPos, flags), (LPARAM)menu);
}

void Redraw(HWND wnd) {
  if (wnd) {
    InvalidateRect(wnd, nullptr, FALSE);
    UpdateWindow(wnd);
  }
}

// Opens a popup at a screen point (aligned as flags say); when it would leave the screen it
// moves back in, flipping to the other side of 'avoid' when given.
void OpenLevel(Tracker& t, HMENU menu, int posInParent, POINT at, UINT align, const RECT* avoid) {
  // The owner may change the menu in answer to this message, so it has to come before the layout
  // copies the items.
  if (Notify(t) && IsWindow(t.owner)) SendMessage(t.owner, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(posInParent, 0));
  Level lv;
  lv.layout = LayoutPopup(menu);
  int w = lv.layout.width, h = lv.layout.height;
  int x = at.x, y = at.y;
  if (align & TPM_CENTERALIGN) x -= w / 2;
  else if (align & TPM_RIGHTALIGN) x -= w;
  if (align & TPM_VCENTERALIGN) y -= h / 2;
  else if (align & TPM_BOTTOMALIGN) y -= h;
  RECT area = ScreenAreaAt(at);
  // A popup 150 wide at x = 1008 would reach 1158. If the area ends at 1024 and avoid starts at
  // 900, it flips to 750; without avoid it slides back to 874.
  if (x + w > area.right) x = avoid ? avoid->left - w : area.right - w;
  if (y + h > area.bottom) y = area.bottom - h;
  // Comes last, so a popup too large for the area keeps its left and top edges visible.
  x = std::max<int>(x, area.left);
  y = std::max<int>(y, area.top);
  lv.screen = RECT{x, y, x + w, y + h};
  EnsurePopupClass();
  // The window takes no activation, so the focus, and with it the key messages, stays where it
  // was.
  lv.wnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, "", WS_POPUP, x, y, w, h,
                          nullptr, nullptr, nullptr, nullptr);
  // The level must be listed before its window is shown, since PopupProc looks up the layout there
  // by window. It is added even without a window, which is why Redraw and CloseLevelsFrom test
  // wnd. Growing the vector can invalidate references to other levels.
  t.levels.push_back(std::move(lv));
  if (t.levels.back().wnd) {
    ShowWindow(t.levels.back().wnd, SW_SHOWNA);
    Redraw(t.levels.back().wnd);
  }
}

void CloseLevelsFrom(Tracker& t, size_t from) {
  while (t.levels.size() > from) {
    if (t.levels.back().wnd) DestroyWindow(t.levels.back().wnd);
    t.levels.pop_back();
  }
}

// Returning early on an unchanged item keeps mouse moves from repainting and sending WM_MENUSELECT
// again and again. With -1 the highlight goes and nothing is sent.
void SetHot(Tracker& t, size_t level, int hot) {
  Level& lv = t.levels[level];
  if (lv.hot == hot) return;
  lv.hot = hot;
  Redraw(lv.wnd);
  if (hot >= 0) SendMenuSelect(t, lv.layout.menu, hot, &lv.layout.items[(size_t)hot]);
}

// Opens the sub-menu of the hot item of a level (closing deeper levels first).
void OpenSub(Tracker& t, size_t level, bool selectFirst) {
  Level& lv = t.levels[level];
  if (lv.hot < 0) return;
  const MenuItem& it = lv.layout.items[(size_t)lv.hot];
  if (!(it.flags & MF_POPUP) || !Enabled(it) || !IsMenu(it.sub)) return;
  // A sub-menu that is already open stays, and just the levels below it close; reopening it on
  // each mouse move would flicker.
  if (t.levels.size() > level + 1 && t.levels[level + 1].layout.menu == it.sub) {
    CloseLevelsFrom(t, level + 2);
  } else {
    CloseLevelsFrom(t, level + 1);
    RECT r = lv.layout.rects[(size_t)lv.hot];
    OffsetRect(&r, lv.screen.left, lv.screen.top);
    RECT avoid = lv.screen;
    // The popup overlaps its parent by 2 pixels. Starting kBorder above the item puts the first
    // sub-menu item level with it. avoid is a copy because OpenLevel grows the vector that lv
    // refers into.
    OpenLevel(t, it.sub, lv.hot, POINT{lv.screen.right - 2, r.top - kBorder}, 0, &avoid);
  }
  // OpenLevel may have moved the levels, so the new one is reached by index and lv is no longer
  // used.
  if (selectFirst && t.levels.size() > level + 1) {
    Level& sub = t.levels[level + 1];
    for (size_t i = 0; i < sub.layout.items.size(); i++) {
      if (Selectable(sub.layout.items[i])) {
        SetHot(t, level + 1, (int)i);
        break;
      }
    }
  }
}

void Choose(Tracker& t, const MenuItem& it) {
  t.result = (UINT)it.id;
  t.done = true;
}

// Activates an item: opens its sub-menu or chooses it (grey items do nothing).
void Activate(Tracker& t, size_t level, int index, bool selectFirst) {
  // The highlight moves to grey items too; they just can't be chosen, and the menu stays open.
  SetHot(t, level, index);
  const MenuItem& it = t.levels[level].layout.items[(size_t)index];
  if (!Enabled(it)) return;
  if (it.flags & MF_POPUP) OpenSub(t, level, selectFirst);
  else Choose(t, it);
}

// Bar mode: makes a bar item the hot one and, when open, drops its popup.
void SetBarHot(Tracker& t, int index, bool open, bool selectFirst) {
  if (index < 0 || index >= (int)t.bar.items.size()) return;
  bool changed = t.barHot != index;
  // Set before the redraw, because DrawMenuBar reads barHot through gTracker to find the lit item.
  t.barHot = index;
  if (changed) {
    DrawMenuBar(t.owner);
    SendMenuSelect(t, t.bar.menu, index, &t.bar.items[(size_t)index]);
  }
  if (!open) {
    CloseLevelsFrom(t, 0);
    return;
  }
  const MenuItem& it = t.bar.items[(size_t)index];
  // If the same item is still open, its popup stays and just the deeper sub-menus close. Otherwise
  // the old popup goes, and the item's own opens if it has a live one and isn't grey.
  if (!changed && !t.levels.empty()) {
    CloseLevelsFrom(t, 1);
  } else {
    CloseLevelsFrom(t, 0);
    if ((it.flags & MF_POPUP) && Enabled(it) && IsMenu(it.sub)) {
      const RECT& r = t.bar.rects[(size_t)index];
      OpenLevel(t, it.sub, index, POINT{r.left, r.bottom}, 0, nullptr);
    }
  }
  if (selectFirst && !t.levels.empty()) {
    for (size_t i = 0; i < t.levels[0].layout.items.size(); i++) {
      if (Selectable(t.levels[0].layout.items[i])) {
        SetHot(t, 0, (int)i);
        break;
      }
    }
  }
}

// The next selectable item from 'from' in a direction, wrapping; -1 when there is none.
int Step(const Layout& l, int from, int dir) {
  // Tries each item once and comes to 'from' last, so a lone selectable item is its own neighbour.
  // Adding n avoids a negative index: with 5 items, up from 0 gives (0 - 1 + 5) % 5 = 4. With
  // nothing hot, down starts at the first item and up at the last.
  int n = (int)l.items.size();
  if (n == 0) return -1;
  int i = from;
  for (int k = 0; k < n; k++) {
    i = from < 0 && k == 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
    if (Selectable(l.items[(size_t)i])) return i;
  }
  return -1;
}

// The item of the neighbouring column at about the same height; -1 when there is none.
int ColumnStep(const Layout& l, int from, int dir) {
  if (from < 0) return -1;
  int target = l.column[(size_t)from] + dir;
  int best = -1, bestDist = 0;
  int y = l.rects[(size_t)from].top;
  for (size_t i = 0; i < l.items.size(); i++) {
    if (l.column[i] != target || !Selectable(l.items[i])) continue;
    int d = std::abs(l.rects[i].top - y);
    if (best < 0 || d < bestDist) {
      best = (int)i;
      bestDist = d;
    }
  }
  return best;
}

void Cancel(Tracker& t) {
  t.result = 0;
  t.done = true;
}

// Keys act on the innermost popup, or on the bar when none is open. TrackMenuBar also calls this
// before the loop starts, with an upper-case mnemonic character in place of a key code.
void OnKey(Tracker& t, UINT vk) {
  bool inPopup = !t.levels.empty();
  size_t level = inPopup ? t.levels.size() - 1 : 0;
  switch (vk) {
    case VK_ESCAPE:
      // Escape goes back one step: a sub-menu closes to its parent, a bar's popup to the bar, and
      // otherwise the session ends.
      if (t.levels.size() > 1) CloseLevelsFrom(t, t.levels.size() - 1);
      else if (t.barMode && inPopup) CloseLevelsFrom(t, 0);
      else Cancel(t);
      return;
    case VK_MENU:
    case VK_F10:
      if (t.barMode) Cancel(t);
      return;
    case VK_UP:
    case VK_DOWN:
      if (!inPopup) {
        if (t.barMode && vk == VK_DOWN) SetBarHot(t, t.barHot, true, true);
        return;
      }
      SetHot(t, level, Step(t.levels[level].layout, t.levels[level].hot, vk == VK_DOWN ? 1 : -1));
      return;
    case VK_RIGHT:
    case VK_LEFT: {
      int dir = vk == VK_RIGHT ? 1 : -1;
      // The order of the tests matters: Right first opens a sub-menu, then either key tries the
      // neighbouring column, then Left returns to the parent, and what remains moves along the
      // bar.
      if (inPopup) {
        Level& lv = t.levels[level];
        if (dir > 0 && lv.hot >= 0 && (lv.layout.items[(size_t)lv.hot].flags & MF_POPUP) &&
            Enabled(lv.layout.items[(size_t)lv.hot])) {
          OpenSub(t, level, true);
          return;
        }
        int col = ColumnStep(lv.layout, lv.hot, dir);
        if (col >= 0) {
          SetHot(t, level, col);
          return;
        }
        if (dir < 0 && t.levels.size() > 1) {
          CloseLevelsFrom(t, t.levels.size() - 1);
          return;
        }
      }
      if (t.barMode && !t.bar.items.empty()) {
        int n = (int)t.bar.items.size();
        // Passing inPopup drops the neighbour's popup only if one was open before.
        SetBarHot(t, (t.barHot + dir + n) % n, inPopup, true);
      }
      return;
    }
    case VK_RETURN:
      if (inPopup) {
        if (t.levels[level].hot >= 0) Activate(t, level, t.levels[level].hot, true);
      } else if (t.barMode && t.barHot >= 0) {
        SetBarHot(t, t.barHot, true, true);
      }
      return;
  }
  // Mnemonics.
  char c = (char)((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') ? vk : 0);
  // The codes of letter and digit keys equal the upper-case characters, so they compare directly
  // with the stored mnemonics.
  if (!c) return;
  const Layout& l = inPopup ? t.levels[level].layout : t.bar;
  int current = inPopup ? t.levels[level].hot : t.barHot;
  std::vector<int> matches;
  for (size_t i = 0; i < l.items.size(); i++) {
    if (Selectable(l.items[i]) && l.texts[i].mnemonic == c) matches.push_back((int)i);
  }
  if (matches.empty()) return;
  // A single match is activated at once. Several matches are just highlighted in turn: with
  // matches 1 and 4, current 1 leads to 4, and 4 leads back to 1.
  if (matches.size() == 1) {
    if (inPopup) Activate(t, level, matches[0], true);
    else if (t.barMode) SetBarHot(t, matches[0], true, true);
    return;
  }
  int next = matches[0];
  for (int m : matches) {
    if (m > current) {
      next = m;
      break;
    }
  }
  if (inPopup) SetHot(t, level, next);
  else if (t.barMode) SetBarHot(t, next, false, false);
}

// The level whose popup holds a screen point (innermost first); -1 for none.
int LevelAt(const Tracker& t, POINT p) {
  // A sub-menu overlaps its parent, so the search starts with the innermost popup, which lies on
  // top.
  for (int i = (int)t.levels.size() - 1; i >= 0; i--) {
    if (PtIn(t.levels[(size_t)i].screen, p)) return i;
  }
  return -1;
}

int ItemOfLevel(const Level& lv, POINT screen) {
  POINT p = {screen.x - lv.screen.left, screen.y - lv.screen.top};
  int i = ItemAt(lv.layout, p);
  return i >= 0 && Selectable(lv.layout.items[(size_t)i]) ? i : -1;
}

// Popup items are chosen on release, not on press, so the button can be held, dragged to an item
// and let go. armed keeps the release of the click that opened the menu from choosing whatever
// lies under the pointer.
void OnMouse(Tracker& t, UINT msg, POINT pt) {
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN ||
              msg == WM_LBUTTONDBLCLK || msg == WM_NCLBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK;
  bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_NCLBUTTONUP || msg == WM_NCRBUTTONUP;
  bool move = msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE;
  if (!down && !up && !move) return;
  int level = LevelAt(t, pt);
  if (level >= 0) {
    int item = ItemOfLevel(t.levels[(size_t)level], pt);
    if (down) t.armed = true;
    if (item < 0) return;
    if (move) {
      if (t.levels[(size_t)level].hot != item) t.armed = true;
      if (t.levels.size() > (size_t)level + 1 && t.levels[(size_t)level].hot != item) CloseLevelsFrom(t, (size_t)level + 1);
      SetHot(t, (size_t)level, item);
      const MenuItem& it = t.levels[(size_t)level].layout.items[(size_t)item];
      if ((it.flags & MF_POPUP) && Enabled(it)) OpenSub(t, (size_t)level, false);
      return;
    }
    const MenuItem& it = t.levels[(size_t)level].layout.items[(size_t)item];
    if (down) {
      SetHot(t, (size_t)level, item);
      if (it.flags & MF_POPUP) OpenSub(t, (size_t)level, false);
      return;
    }
    // The press has already opened a popup item's sub-menu, so the release does nothing there.
    if (up && t.armed && !(it.flags & MF_POPUP)) Activate(t, (size_t)level, item, false);
    return;
  }
  if (t.barMode) {
    int item = ItemAt(t.bar, pt);
    if (item >= 0) {
      if (down) {
        // A second press on the open item closes the menu. Moving along the bar switches popups
        // only while one is open.
        if (item == t.barHot && !t.levels.empty()) Cancel(t);
        else SetBarHot(t, item, true, false);
      } else if (move && item != t.barHot && !t.levels.empty()) {
        SetBarHot(t, item, true, false);
      }
      return;
    }
  }
  if (down) Cancel(t);  // a press outside every part of the menu closes it
}

bool IsMouse(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// The modal loop: input goes to the menu, everything else is served as usual.
void Run(Tracker& t) {
  HWND capture = t.owner;
  // The capture brings mouse input from beyond the popups to this loop, where OnMouse can close
  // the menu.
  SetCapture(capture);
  MSG m;
  while (!t.done) {
    if (!IsWindow(t.owner)) {
      Cancel(t);
      break;
    }
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      HWND idle = t.levels.empty() ? nullptr : t.levels.back().wnd;
      // The queue is empty, so the owner is told before the wait. It may call EndMenu in answer,
      // so done is checked again before blocking.
      SendMessage(t.owner, WM_ENTERIDLE, MSGF_MENU, (LPARAM)idle);
      if (t.done) break;
      BOOL got = GetMessage(&m, nullptr, 0, 0);
      if (got <= 0) {
        // This loop has taken the quit message, so it is posted again for the outer message loop
        // to see.
        if (got == 0) PostQuitMessage((int)m.wParam);
        Cancel(t);
        break;
      }
    } else if (m.message == WM_QUIT) {
      PostQuitMessage((int)m.wParam);
      Cancel(t);
      break;
    }
    if (IsMouse(m.message)) {
      OnMouse(t, m.message, m.pt);
    } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      OnKey(t, (UINT)m.wParam);
    } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      // consumed by the menu
    } else {
      DispatchMessage(&m);
    }
  }
  CloseLevelsFrom(t, 0);
  // A handler may have moved the capture to another window, which then keeps it.
  if (GetCapture() == capture) ReleaseCapture();
}

}  // namespace

// Tracks a window's bar: from a press on it (mouse) or from the keyboard (key: 0 for Alt or
// F10, else a mnemonic character). A chosen command is posted as WM_COMMAND.
static void TrackMenuBar(HWND hwnd, bool mouse, POINT pt, UINT key) {
  HMENU menu = GetMenu(hwnd);
  if (!menu || gTracker) return;
  Tracker t;
  t.owner = hwnd;
  t.barMode = true;
  // Sent before LayoutBar, so changes the owner makes to the menu are in the copy.
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_INITMENU, (WPARAM)menu, 0);
  t.bar = LayoutBar(hwnd, menu);
  if (t.bar.items.empty()) return;
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_ENTERMENULOOP, FALSE, 0);
  gTracker = &t;
  if (mouse) {
    int item = ItemAt(t.bar, pt);
    if (item >= 0) SetBarHot(t, item, true, false);
    else t.done = true;
  } else if (key) {
    t.barHot = 0;
    OnKey(t, (UINT)toupper((int)key));
    if (t.levels.empty() && !t.done) t.done = true;  // no such mnemonic
  } else {
    SetBarHot(t, 0, false, false);
  }
  if (!t.done) Run(t);
  // Cleared before the redraw, so no bar item is drawn lit, and before t goes out of scope.
  gTracker = nullptr;
  t.barHot = -1;
  DrawMenuBar(hwnd);
  if (IsWindow(hwnd)) {
    SendMessage(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(hwnd, WM_EXITMENULOOP, FALSE, 0);
    // Posted rather than sent, so the command is handled after tracking has finished and the
    // closing messages were delivered.
    if (t.result) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(t.result, 0), 0);
  }
}

}  // namespace kuv::ui

namespace kuv::core {

// The default window procedure's menu part: class menus at creation, and the menu bar opened
// by a press on it, by Alt or F10 alone, and by Alt with a mnemonic.
bool MenuDefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // True while Alt is down and no other key or button press has followed. The bar opens when Alt
  // is released, so a combination such as Alt+X has to clear this first.
  static thread_local bool altAlone = false;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = (CREATESTRUCTA*)lParam;
      // A child's slot holds its control id, and a menu passed to the creation call takes
      // precedence over the class menu.
      if (!cs || (cs->style & WS_CHILD) || cs->hMenu) return false;
      LPCSTR name = (LPCSTR)GetClassLongPtr(hwnd, GCLP_MENUNAME);
      // The name can be a resource number instead of a pointer, so that is tested before its first
      // character is read.
      if (!name || (!IS_INTRESOURCE(name) && !*name)) return false;
      if (HMENU menu = LoadMenuA((HINSTANCE)GetClassLongPtr(hwnd, GCLP_HMODULE), name)) {
        SetWindowLongPtr(hwnd, GWLP_ID, (LONG_PTR)menu);
      }
      return false;
    }
    case WM_NCPAINT:
      // The frame first, then the bar over its menu strip.
      if (!GetMenu(hwnd)) return false;
      if (SurfaceHooks().frameChanged) SurfaceHooks().frameChanged(hwnd);
      DrawMenuBar(hwnd);
      *result = 0;
      return true;
    case WM_NCLBUTTONDOWN:
      if (wParam != HTMENU) return false;
      SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
      *result = 0;
      return true;
    case WM_SYSCOMMAND: {
      // The low four bits can carry extra data, such as the HTMENU added on a bar press, and are
      // masked off before comparing.
      UINT cmd = (UINT)(wParam & 0xFFF0);
      if (cmd != SC_MOUSEMENU && cmd != SC_KEYMENU) return false;
      HWND top = GetAncestor(hwnd, GA_ROOT);
      if (top && GetMenu(top)) {
        if (cmd == SC_MOUSEMENU) kuv::ui::TrackMenuBar(top, true, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0);
        else kuv::ui::TrackMenuBar(top, false, POINT{}, (UINT)(lParam & 0xFF));
      }
      *result = 0;
      return true;
    }
    case WM_SYSKEYDOWN:
      if (wParam == VK_MENU) {
        // Bit 30 is set when the key was already down, so auto-repeat of Alt doesn't mark it as
        // alone again after other input cleared the flag.
        if (!(lParam & (1 << 30))) altAlone = true;
        return false;
      }
      altAlone = false;
      if (wParam == VK_F10) {
        SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        *result = 0;
        return true;
      }
      return false;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      altAlone = false;
      return false;
    case WM_SYSKEYUP:
      if (wParam == VK_MENU && altAlone) {
        altAlone = false;
        SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        *result = 0;
        return true;
      }
      return false;
    case WM_SYSCHAR: {
      altAlone = false;
      HWND top = GetAncestor(hwnd, GA_ROOT);
      if (wParam == ' ' || !top || !GetMenu(top)) return false;
      SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, (LPARAM)wParam);
      *result = 0;
      return true;
    }
  }
  return false;
}

}  // namespace kuv::core

using namespace kuv::ui;

// Returns after the menu has closed. With TPM_RETURNCMD the result is the chosen id, 0 for none;
// without it the id is posted as WM_COMMAND and the result just tells whether something was
// chosen.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
  if (!IsMenu(menu) || !IsWindow(owner)) {
    SetLastError(IsMenu(menu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (gTracker) return FALSE;  // one menu at a time on a thread
  Tracker t;
  t.owner = owner;
  t.flags = flags;
  if (Notify(t)) SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
  gTracker = &t;
  RECT avoid = params ? params->rcExclude : RECT{};
  OpenLevel(t, menu, 0, POINT{x, y}, flags, params ? &avoid : nullptr);
  Run(t);
  gTracker = nullptr;
  if (Notify(t) && IsWindow(owner)) {
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
  }
  if (flags & TPM_RETURNCMD) return (BOOL)t.result;
  if (!t.result) return FALSE;
  PostMessage(owner, WM_COMMAND, MAKEWPARAM(t.result, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Ends the calling thread's session without a choice. It returns at once; the popups close when
// Run next sees done.
BOOL EndMenu() {
  if (!gTracker) return FALSE;
  gTracker->result = 0;
  gTracker->done = true;
  PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the menu loop
  return TRUE;
}

// Answers in screen coordinates. Open popups are searched first and their rectangles shifted by
// the window's position; those of a bar are laid out on the screen already.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, LPRECT rect) {
  if (!rect) return FALSE;
  if (gTracker) {
    for (const Level& lv : gTracker->levels) {
      if (lv.layout.menu == menu && position < lv.layout.rects.size()) {
        *rect = lv.layout.rects[position];
        OffsetRect(rect, lv.screen.left, lv.screen.top);
        return TRUE;
      }
    }
  }
  if (hwnd && GetMenu(hwnd) == menu) {
    Layout l = LayoutBar(hwnd, menu);
    if (position < l.rects.size()) {
      *rect = l.rects[position];
      return TRUE;
    }
  }
  return FALSE;
}

BOOL DrawMenuBar(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  if (!menu) return FALSE;
  Layout l = LayoutBar(hwnd, menu);
  RECT wr;
  HDC hdc = GetWindowDC(hwnd);
  if (!hdc || !GetWindowRect(hwnd, &wr)) return TRUE;  // nothing to draw on
  RECT bar = BarRect(hwnd);
  OffsetRect(&bar, -wr.left, -wr.top);
  FillSolid(hdc, bar, kFace);
  // An item is lit only if this thread's session is tracking the bar of this very window.
  int hot = gTracker && gTracker->barMode && gTracker->owner == hwnd ? gTracker->barHot : -1;
  for (size_t i = 0; i < l.items.size(); i++) {
    RECT r = l.rects[i];
    OffsetRect(&r, -wr.left, -wr.top);
    bool lit = (int)i == hot;
    if (lit) FillSolid(hdc, r, kHilite);
    COLORREF color = !Enabled(l.items[i]) ? kGrayText : lit ? kHiliteText : kText;
    DrawItemLabel(hdc, UiFont(), l.texts[i].left, l.texts[i].underline, r.left + kBarPad, r, color);
  }
  ReleaseDC(hwnd, hdc);
  return TRUE;
}
