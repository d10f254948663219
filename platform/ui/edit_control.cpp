// The single-line "EDIT" control: typing with limits and filters, caret and selection, keys,
// mouse placement and horizontal scrolling.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "ui/ui_internal.h"

namespace kuv::ui {

namespace {

// Each window has one instance: EditProc allocates it at WM_NCCREATE, keeps the pointer in the
// window's extra bytes and deletes it at WM_NCDESTROY. Caret and anchor are byte indexes from 0 to
// text.size(); equal values mean no selection, and either may be the larger.
struct EditState {
  std::string text;
  int caret = 0;    // where typing goes; one end of the selection
  int anchor = 0;   // the other end
  // Counted in bytes and enforced by ReplaceSelection; text given at creation or by WM_SETTEXT may
  // be longer.
  size_t limit = 30000;
  HFONT font = nullptr;
  int scroll = 0;   // pixels of text scrolled out at the left
  bool focus = false;
  bool dragging = false;
};

constexpr int kPadding = 2;

EditState* StateOf(HWND hwnd) { return (EditState*)GetWindowLongPtr(hwnd, 0); }
DWORD StyleOf(HWND hwnd) { return (DWORD)GetWindowLong(hwnd, GWL_STYLE); }
HFONT FontOf(const EditState& s) { return s.font ? s.font : UiFont(); }

int SelStart(const EditState& s) { return std::min(s.caret, s.anchor); }
int SelEnd(const EditState& s) { return std::max(s.caret, s.anchor); }

// One asterisk stands for one byte, so an index into the text is also an index into the shown
// string, and measuring, hit testing and painting need no password case.
std::string Shown(HWND hwnd, const EditState& s) {
  return (StyleOf(hwnd) & ES_PASSWORD) ? std::string(s.text.size(), '*') : s.text;
}

// Pixels from the start of the text, without padding or scroll; callers add kPadding - scroll to
// get a window coordinate.
int TextX(HWND hwnd, const EditState& s, int index) {
  return MeasureText(FontOf(s), Shown(hwnd, s).substr(0, (size_t)index)).cx;
}

int ClientWidth(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.right - r.left;
}

// Scrolls by the least that brings the caret into view. With a client width of 105 the room is
// 100: a caret at 130 makes scroll 30, and moving it back to 20 then makes scroll 20.
void KeepCaretVisible(HWND hwnd, EditState& s) {
  int x = TextX(hwnd, s, s.caret);
  int room = std::max(ClientWidth(hwnd) - 2 * kPadding - 1, 1);
  if (x - s.scroll > room) s.scroll = x - room;
  if (x < s.scroll) s.scroll = x;
  if (s.scroll < 0) s.scroll = 0;
}

void Changed(HWND hwnd, EditState& s, bool notify) {
  KeepCaretVisible(hwnd, s);
  // Goes straight to DefWindowProc, because sending WM_SETTEXT would come back through EditProc
  // and reset caret and scroll.
  DefWindowProc(hwnd, WM_SETTEXT, 0, (LPARAM)s.text.c_str());  // GetWindowText of other threads
  InvalidateRect(hwnd, nullptr, TRUE);
  if (notify) {
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
  }
}

std::string Filtered(HWND hwnd, const std::string& in) {
  DWORD style = StyleOf(hwnd);
  std::string out = in;
  for (char& c : out) {
    // Uppercase wins when both styles are set. ES_NUMBER is tested in OnChar, so text that is set
    // or replaced by message may hold other characters.
    if (style & ES_UPPERCASE) c = (char)toupper((unsigned char)c);
    else if (style & ES_LOWERCASE) c = (char)tolower((unsigned char)c);
  }
  return out;
}

// Replaces the selection with text, cut to what the limit leaves room for (EN_MAXTEXT when
// anything had to go); false when nothing at all fitted.
bool ReplaceSelection(HWND hwnd, EditState& s, std::string text, bool notify) {
  // With "abcdef", selection 2 to 4, limit 7 and "WXYZ" to insert, keep is 4 and room is 3, so the
  // result is "abWXYef" with the caret at 5.
  int a = SelStart(s), b = SelEnd(s);
  size_t keep = s.text.size() - (size_t)(b - a);
  // The sizes are unsigned, so the comparison is needed: text already longer than the limit would
  // wrap the difference to a huge room.
  size_t room = s.limit > keep ? s.limit - keep : 0;
  bool cut = text.size() > room;
  if (cut) {
    text.resize(room);
    NotifyParent(hwnd, EN_MAXTEXT);
  }
  // With nothing to insert and nothing selected, no change is announced. A selection is still
  // removed even when none of the new text fits.
  if (text.empty() && a == b) return !cut;
  s.text.replace((size_t)a, (size_t)(b - a), text);
  s.caret = s.anchor = a + (int)text.size();
  Changed(hwnd, s, notify);
  return !text.empty() || !cut;
}

// Picks the character boundary nearest to x by comparing with the middle of each character. With
// characters 10 wide, target 14 passes the middle at 5 but not the one at 15 and gives 1; target
// 16 gives 2. Left of the text gives 0, right of it the end.
int IndexAtX(HWND hwnd, const EditState& s, int x) {
  int target = x - kPadding + s.scroll;
  std::string shown = Shown(hwnd, s);
  int best = 0, prev = 0;
  for (size_t i = 1; i <= shown.size(); i++) {
    int w = MeasureText(FontOf(s), shown.substr(0, i)).cx;
    if (target >= (prev + w) / 2) best = (int)i;
    prev = w;
  }
  return best;
}

void MoveCaret(HWND hwnd, EditState& s, int to, bool extend) {
  s.caret = std::clamp(to, 0, (int)s.text.size());
  if (!extend) s.anchor = s.caret;
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Paint(HWND hwnd, EditState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) {
    RECT r;
    GetClientRect(hwnd, &r);
    DWORD style = StyleOf(hwnd);
    bool enabled = IsWindowEnabled(hwnd);
    FillSolid(hdc, r, enabled && !(style & ES_READONLY) ? kWindow : kFace);
    std::string shown = Shown(hwnd, s);
    HGDIOBJ old = SelectObject(hdc, FontOf(s));
    SetBkMode(hdc, TRANSPARENT);
    int lineH = MeasureText(FontOf(s), "").cy;
    int y = (r.bottom - lineH) / 2;
    int x0 = kPadding - s.scroll;
    IntersectClipRect(hdc, 0, 0, r.right, r.bottom);
    bool showSel = (s.focus || (style & ES_NOHIDESEL)) && SelStart(s) != SelEnd(s);
    if (showSel) {
      RECT sel = {x0 + TextX(hwnd, s, SelStart(s)), y, x0 + TextX(hwnd, s, SelEnd(s)), y + lineH};
      FillSolid(hdc, sel, kHilite);
    }
    // Characters are drawn one by one at their TextX position, so each can take its own colour and
    // the glyphs line up with the selection and the caret.
    for (size_t i = 0; i < shown.size(); i++) {
      bool inSel = showSel && (int)i >= SelStart(s) && (int)i < SelEnd(s);
      SetTextColor(hdc, !enabled ? kGrayText : inSel ? kHiliteText : kText);
      TextOutA(hdc, x0 + TextX(hwnd, s, (int)i), y, &shown[i], 1);
    }
    // The caret is a painted bar, not a system caret, so a change of caret or focus has to
    // invalidate the window to show.
    if (s.focus && enabled) {
      RECT caret = {x0 + TextX(hwnd, s, s.caret), y, x0 + TextX(hwnd, s, s.caret) + 1, y + lineH};
      FillSolid(hdc, caret, kText);
    }
    SelectObject(hdc, old);
  }
  EndPaint(hwnd, &ps);
}

bool OnChar(HWND hwnd, EditState& s, char c) {
  DWORD style = StyleOf(hwnd);
  if (style & ES_READONLY) return false;
  if (c == '\b') {
    if (SelStart(s) == SelEnd(s)) {
      if (s.caret == 0) return false;
      // Selects the byte before the caret so that ReplaceSelection deletes it: caret 2 in "abc"
      // removes "b" and ends at 1.
      s.anchor = s.caret - 1;
    }
    return ReplaceSelection(hwnd, s, "", true);
  }
  if (c == 1) {  // Ctrl+A
    s.anchor = 0;
    MoveCaret(hwnd, s, (int)s.text.size(), true);
    return true;
  }
  if ((unsigned char)c < 32) return false;
  if ((style & ES_NUMBER) && !isdigit((unsigned char)c)) return false;
  return ReplaceSelection(hwnd, s, Filtered(hwnd, std::string(1, c)), true);
}

void OnKey(HWND hwnd, EditState& s, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  int n = (int)s.text.size();
  switch (vk) {
    case VK_LEFT:
      // A plain arrow with a selection only collapses it to the edge on that side: 2 to 4 becomes
      // 2 with Left and 4 with Right.
      if (!shift && SelStart(s) != SelEnd(s)) MoveCaret(hwnd, s, SelStart(s), false);
      else MoveCaret(hwnd, s, s.caret - 1, shift);
      break;
    case VK_RIGHT:
      if (!shift && SelStart(s) != SelEnd(s)) MoveCaret(hwnd, s, SelEnd(s), false);
      else MoveCaret(hwnd, s, s.caret + 1, shift);
      break;
    case VK_HOME:
      MoveCaret(hwnd, s, 0, shift);
      break;
    case VK_END:
      MoveCaret(hwnd, s, n, shift);
      break;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
      if (SelStart(s) == SelEnd(s)) {
        if (s.caret >= n) break;
        s.anchor = s.caret + 1;
      }
      ReplaceSelection(hwnd, s, "", true);
      break;
  }
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateOf(hwnd);
  if (msg == WM_NCCREATE) {
    auto* st = new EditState;
    SetWindowLongPtr(hwnd, 0, (LONG_PTR)st);
    auto* cs = (CREATESTRUCTA*)lParam;
    if (cs && cs->lpszName) st->text = Filtered(hwnd, std::string(cs->lpszName, strnlen(cs->lpszName, 65536)));
    DefWindowProc(hwnd, WM_SETTEXT, 0, (LPARAM)st->text.c_str());
    return TRUE;
  }
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      // Cleared before the delete, so a later message finds no state and takes the default path
      // above.
      SetWindowLongPtr(hwnd, 0, 0);
      delete s;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETTEXT:
      s->text = lParam ? Filtered(hwnd, std::string((const char*)lParam, strnlen((const char*)lParam, 65536))) : "";
      // The old indexes may lie beyond the new text, so they go back to the start. The parent gets
      // no EN_CHANGE for this message.
      s->caret = s->anchor = 0;
      s->scroll = 0;
      Changed(hwnd, *s, false);
      return TRUE;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // wParam counts the terminator, so a buffer of 4 takes 3 bytes; zero has returned already,
      // since subtracting 1 would wrap.
      size_t n = std::min(s->text.size(), (size_t)wParam - 1);
      memcpy((char*)lParam, s->text.data(), n);
      ((char*)lParam)[n] = 0;
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
      return (LRESULT)s->text.size();
    case WM_SETFONT:
      s->font = (HFONT)wParam;
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return (LRESULT)s->font;
    case WM_GETDLGCODE:
      return 0x0001 | 0x0080 | 0x0008;  // arrows, chars, sets selection
    case WM_CHAR:
      OnChar(hwnd, *s, (char)wParam);
      return 0;
    case WM_KEYDOWN:
      OnKey(hwnd, *s, (UINT)wParam);
      return 0;
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      bool shift = wParam & 0x0004;  // MK_SHIFT
      MoveCaret(hwnd, *s, IndexAtX(hwnd, *s, GET_X_LPARAM(lParam)), shift);
      s->dragging = true;
      // With the capture, moves outside the window still arrive here and go on extending the
      // selection.
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->dragging) MoveCaret(hwnd, *s, IndexAtX(hwnd, *s, GET_X_LPARAM(lParam)), true);
      return 0;
    case WM_LBUTTONUP:
      if (s->dragging) {
        s->dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      s->anchor = 0;
      MoveCaret(hwnd, *s, (int)s->text.size(), true);
      return 0;
    case WM_CAPTURECHANGED:
      s->dragging = false;
      return 0;
    case EM_SETSEL: {
      int n = (int)s->text.size();
      int a = (int)(INT_PTR)wParam, b = (int)(INT_PTR)lParam;
      // A start of -1 drops the selection and leaves the caret in place.
      if (a == -1) {
        s->anchor = s->caret;
      } else {
        // A negative or too large end means the end of the text, so 0 and -1 select everything and
        // leave the caret last.
        if (b < 0 || b > n) b = n;
        a = std::clamp(a, 0, n);
        s->anchor = a;
        s->caret = b;
      }
      KeepCaretVisible(hwnd, *s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case EM_GETSEL:
      if (wParam) *(DWORD*)wParam = (DWORD)SelStart(*s);
      if (lParam) *(DWORD*)lParam = (DWORD)SelEnd(*s);
      // The return value has 16 bits for each end; the pointers receive the full values.
      return MAKELRESULT(SelStart(*s), SelEnd(*s));
    case EM_REPLACESEL:
      // Works on a read-only control too, but the limit applies and the parent is notified.
      ReplaceSelection(hwnd, *s, lParam ? Filtered(hwnd, (const char*)lParam) : "", true);
      return 0;
    case EM_LIMITTEXT:
      s->limit = wParam ? (size_t)wParam : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return (LRESULT)s->limit;
    case EM_SETREADONLY: {
      LONG style = GetWindowLong(hwnd, GWL_STYLE);
      // The window style is where read-only is kept; painting and typing read it afresh, so no
      // copy needs updating.
      SetWindowLong(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case WM_CLEAR:
      if (!(StyleOf(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, *s, "", true);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, because Paint fills the whole client area itself.
      return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace kuv::ui
