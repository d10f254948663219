// "BUTTON" (push buttons and check boxes) and "STATIC" text, the registration of the standard
// classes, and the dialog-item helpers.
#include <cstring>

#include "ui/ui_internal.h"

namespace kuv::ui {

namespace {

// Two window procedures draw and run the standard buttons and static texts, and a load-time step
// registers them with the edit, list and combo classes. ButtonProc keeps a heap-allocated
// ButtonState in window slot 0 from WM_NCCREATE to WM_NCDESTROY; mouse and key messages change it
// and invalidate the window, and PaintButton draws from it on the next WM_PAINT. A completed click
// goes through Click, which updates an automatic check box before telling the parent. StaticProc
// needs no state object and uses the same slot for its font. The dialog-item helpers find a child
// by id and tolerate a missing one.
struct ButtonState {
  bool pressed = false;   // the mouse holds it down over the button
  bool tracking = false;  // the mouse holds it down
  bool focus = false;
  int check = 0;
  HFONT font = nullptr;
};

ButtonState* BtOf(HWND hwnd) { return (ButtonState*)GetWindowLongPtr(hwnd, 0); }
// The type is a value in the low style bits, not a set of flags, so callers compare it for
// equality after this mask.
UINT TypeOf(HWND hwnd) { return (UINT)(GetWindowLong(hwnd, GWL_STYLE) & BS_TYPEMASK); }

// Asks DefWindowProc directly, where WM_SETTEXT stored the text, without passing through the
// window's own procedure again. Text beyond the 512-byte buffer is cut, and a negative result
// reads as empty.
std::string TextOf(HWND hwnd) {
  char buf[512];
  int n = (int)DefWindowProc(hwnd, WM_GETTEXT, sizeof buf, (LPARAM)buf);
  return std::string(buf, (size_t)std::max(n, 0));
}

// The check changes before the notification, so a parent that sends BM_GETCHECK from its
// BN_CLICKED handler reads the new value. BS_CHECKBOX is not toggled here; its owner sets the mark
// with BM_SETCHECK. The notification comes last because the parent may destroy the button in its
// handler, which frees s.
void Click(HWND hwnd, ButtonState& s) {
  if (TypeOf(hwnd) == BS_AUTOCHECKBOX) {
    s.check = !s.check;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  NotifyParent(hwnd, BN_CLICKED);
}

void PaintButton(HWND hwnd, ButtonState& s) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) {
    RECT r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd);
    ItemText t = SplitItemText(TextOf(hwnd));
    HFONT font = s.font ? s.font : UiFont();
    UINT type = TypeOf(hwnd);
    COLORREF color = enabled ? kText : kGrayText;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
      FillSolid(hdc, r, kFace);
      // The box is two pixels lower than a text line and centred: with a line height of 16 and a
      // client height of 20 it is 14 pixels high and starts at y = 3. The mark, inset by 3 on all
      // sides, is then 8 by 8.
      int box = UiLineHeight() - 2, y = (r.bottom - box) / 2;
      RECT b = {1, y, 1 + box, y + box};
      FillSolid(hdc, b, kWindow);
      FrameSolid(hdc, b, kFaceDark);
      if (s.check) {
        RECT mark = {b.left + 3, b.top + 3, b.right - 3, b.bottom - 3};
        FillSolid(hdc, mark, color);
      }
      DrawItemLabel(hdc, font, t.left, t.underline, box + 6, r, color);
    } else if (type == BS_GROUPBOX) {
      // The frame starts half a line down so that its top edge runs through the middle of the
      // caption. The label's background is filled after the frame to cut a gap in that edge, then
      // the caption goes into the gap.
      RECT frame = {0, UiLineHeight() / 2, r.right, r.bottom};
      FrameSolid(hdc, frame, kFaceDark);
      RECT label = {6, 0, 10 + MeasureText(font, t.left).cx, UiLineHeight()};
      FillSolid(hdc, label, kFace);
      DrawItemLabel(hdc, font, t.left, t.underline, 8, label, color);
    } else {
      FillSolid(hdc, r, s.pressed ? kFaceDark : kFace);
      FrameSolid(hdc, r, kFaceDark);
      // A default button has the inner frame at all times, in the text colour; another push button
      // gets it in the darker face colour while it has the focus.
      if (type == BS_DEFPUSHBUTTON || s.focus) {
        RECT inner = {1, 1, r.right - 1, r.bottom - 1};
        FrameSolid(hdc, inner, type == BS_DEFPUSHBUTTON ? kText : kFaceDark);
      }
      int w = MeasureText(font, t.left).cx;
      // The caption moves one pixel to the right while the button is held down.
      DrawItemLabel(hdc, font, t.left, t.underline, (r.right - w) / 2 + (s.pressed ? 1 : 0), r, color);
    }
  }
  // Runs even when BeginPaint gave no device context, so that the two calls stay paired.
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState* s = BtOf(hwnd);
  if (msg == WM_NCCREATE) {
    SetWindowLongPtr(hwnd, 0, (LONG_PTR) new ButtonState);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  // Messages can arrive before WM_NCCREATE and after WM_NCDESTROY has cleared the slot; without a
  // state they get default handling.
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtr(hwnd, 0, 0);
      delete s;
      break;
    case WM_SETTEXT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_SETFONT:
      s->font = (HFONT)wParam;
      return 0;
    case WM_GETFONT:
      return (LRESULT)s->font;
    case BM_GETCHECK:
      return s->check;
    case BM_SETCHECK:
      // Anything but BST_CHECKED clears the mark. The parent is not notified, so a program can set
      // the check without seeing its own change as a click.
      s->check = wParam == BST_CHECKED;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) Click(hwnd, *s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      s->pressed = s->tracking = true;
      // Capture keeps the mouse messages coming when the pointer leaves the button, so
      // WM_MOUSEMOVE can raise and lower it and the release is seen wherever it happens.
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) {
        RECT r;
        GetClientRect(hwnd, &r);
        bool in = PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (in != s->pressed) {
          s->pressed = in;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        // The outcome is saved first because ReleaseCapture sends WM_CAPTURECHANGED, which clears
        // pressed. Releasing outside the button leaves fire false and nothing is clicked.
        bool fire = s->pressed;
        s->pressed = s->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (fire) Click(hwnd, *s);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // When another window takes the capture, the press is abandoned: with tracking cleared, a
      // later WM_LBUTTONUP does not click.
      s->pressed = s->tracking = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE || wParam == VK_RETURN) Click(hwnd, *s);
      return 0;
    case WM_GETDLGCODE:
      return TypeOf(hwnd) == BS_DEFPUSHBUTTON ? 0x0010 : 0x0020;  // default / undefault push button
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focus = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      PaintButton(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_SETFONT:
      SetWindowLongPtr(hwnd, 0, (LONG_PTR)wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtr(hwnd, 0);
    case WM_NCHITTEST:
      // Mouse hits pass through to the window beneath, so a label does not take clicks meant for
      // its parent.
      return HTTRANSPARENT;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (hdc) {
        RECT r;
        GetClientRect(hwnd, &r);
        // The parent may choose the background and set text colours on hdc. If it returns a brush,
        // its text colour is kept; otherwise the standard face and text colours are used.
        HBRUSH brush = (HBRUSH)SendMessage(GetParent(hwnd), WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)hwnd);
        if (brush) FillRect(hdc, &r, brush);
        else FillSolid(hdc, r, kFace);
        if (!brush) SetTextColor(hdc, IsWindowEnabled(hwnd) ? kText : kGrayText);
        SetBkMode(hdc, TRANSPARENT);
        HFONT font = (HFONT)GetWindowLongPtr(hwnd, 0);
        HGDIOBJ old = SelectObject(hdc, font ? font : UiFont());
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        UINT format = (style & SS_CENTER) ? DT_CENTER : (style & 0x1F) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
        if ((style & 0x1F) == SS_LEFTNOWORDWRAP) format = DT_LEFT | DT_SINGLELINE;
        else format |= DT_WORDBREAK;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        // DrawText centres vertically for single-line text only, so word breaking is taken out
        // again here.
        if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        std::string text = TextOf(hwnd);
        DrawTextA(hdc, text.c_str(), (int)text.size(), &r, format);
        SelectObject(hdc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area, so a separate erase would just add flicker.
      return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The standard classes exist as soon as the library is loaded.
static bool RegisterStandardClasses() {
  struct {
    const char* name;
    WNDPROC proc;
    UINT style;
  } classes[] = {
      {"EDIT", EditProc, CS_DBLCLKS},         {"LISTBOX", ListBoxProc, CS_DBLCLKS},
      {"COMBOBOX", ComboBoxProc, CS_DBLCLKS}, {"ComboLBox", ComboListProc, CS_SAVEBITS},
      {"BUTTON", ButtonProc, CS_DBLCLKS},     {"STATIC", StaticProc, 0},
  };
  for (auto& c : classes) {
    WNDCLASSA wc = {};
    wc.style = c.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = c.proc;
    // One pointer-sized slot per window: ButtonProc stores its state pointer there and StaticProc
    // its font handle. Without it, their slot 0 accesses would have no storage.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorA(nullptr, c.proc == EditProc ? IDC_IBEAM : IDC_ARROW);
    wc.lpszClassName = c.name;
    RegisterClass(&wc);
  }
  return true;
}

// Initialising this constant is what runs the registration at load time.
static const bool gStandardClasses = RegisterStandardClasses();

}  // namespace kuv::ui

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // A missing item gives the caller an empty string instead of leaving the buffer as it was; a
    // zero size writes nothing.
    if (buffer && size > 0) *buffer = 0;
    return 0;
  }
  return (UINT)GetWindowText(item, buffer, size);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  // A missing item gives 0, which the caller cannot tell from a real answer of 0.
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}
