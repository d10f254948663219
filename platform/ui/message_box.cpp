// The system message box: a modal window with the text and the buttons of its type, or, with
// no display, the text on standard error and the default answer.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/display_backend.h"
#include "ui/ui_internal.h"

namespace kuv::ui {

namespace {

// Shows a message box and returns the id of the chosen button, or prints the text and answers at
// once where no window is wanted. MessageBoxA picks the route from the mode and the display name;
// the window route builds the box, disables the owner and runs its own message loop until an
// answer is set. BoxProc and that loop share one state record, reached through the window's user
// data, and either may write the answer. The button table for the type drives layout, default, Esc
// and mnemonics alike.
std::atomic<int> gMode{KUV_MSGBOX_AUTO};

// The two arrays run in parallel and only the first count entries are valid; the rest are zero.
struct Buttons {
  int ids[3];
  const char* texts[3];
  int count;
};

Buttons ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, {"OK", "Cancel"}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "Cancel"}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, {"&Yes", "&No"}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, {"&Retry", "Cancel"}, 2};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, {"Cancel", "&Try Again", "&Continue"}, 3};
  }
  // MB_OK and any type value without a case above get a lone OK button.
  return {{IDOK}, {"OK"}, 1};
}

int DefaultAnswer(UINT type) {
  Buttons b = ButtonsOf(type);
  // The default-button bits hold an index: MB_YESNO with MB_DEFBUTTON2 gives 0x100 >> 8 = 1, so
  // IDNO. An index past the last button falls back to the first.
  int index = (int)((type & MB_DEFMASK) >> 8);
  return b.ids[index < b.count ? index : 0];
}

// Esc and the close box: Cancel where there is one, OK for a lone OK button; else nothing.
int EscapeAnswer(UINT type) {
  Buttons b = ButtonsOf(type);
  for (int i = 0; i < b.count; i++) {
    if (b.ids[i] == IDCANCEL) return IDCANCEL;
  }
  return b.count == 1 ? IDOK : 0;
}

// An answer of 0 means still open, which works because button ids start at IDOK, 1.
struct BoxState {
  int answer = 0;
  UINT type = 0;
};

const char* kBoxClass = "KuvMessageBox";

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive during creation, before ShowWindowBox has stored the state,
  // hence the checks below.
  auto* s = (BoxState*)GetWindowLongPtr(hwnd, GWLP_USERDATA);
  switch (msg) {
    case WM_COMMAND:
      // The id range keeps out the label, whose id is 0xFFFF.
      if (s && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= IDOK && LOWORD(wParam) <= IDCONTINUE) {
        s->answer = LOWORD(wParam);
      }
      return 0;
    // Closing only records an answer and never reaches DefWindowProc, which would destroy the
    // window; the loop in ShowWindowBox ends and destroys it. With MB_YESNO there is no escape
    // answer, so the box stays open.
    case WM_CLOSE:
      if (s && EscapeAnswer(s->type)) s->answer = EscapeAnswer(s->type);
      return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      if (wParam) FillSolid((HDC)wParam, r, kFace);
      return 1;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int ShowWindowBox(HWND owner, const char* text, const char* caption, UINT type) {
  // The static initialiser registers the class once per process, on the first box shown.
  static bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = kBoxClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClass(&wc);
    return true;
  }();
  (void)registered;
  Buttons b = ButtonsOf(type);
  const int buttonW = 90, buttonH = 28, gap = 10, margin = 16;
  // Text size: lines of at most 480 pixels.
  HDC dc = CreateCompatibleDC(nullptr);
  RECT tr = {0, 0, 480, 0};
  HGDIOBJ old = SelectObject(dc, UiFont());
  // DT_CALCRECT draws nothing and only fits tr to the wrapped text. DT_NOPREFIX counts '&' as a
  // plain character, matching SS_NOPREFIX on the label.
  DrawTextA(dc, text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  int textW = std::max<int>(tr.right - tr.left, 120), textH = std::max<int>(tr.bottom - tr.top, UiLineHeight());
  int buttonsW = b.count * buttonW + (b.count - 1) * gap;
  // Two buttons take 2 * 90 + 10 = 190 pixels, so with a text 120 wide the client area is 190 + 32
  // = 222 wide. The three vertical margins lie above the text, between text and buttons, and below
  // the buttons.
  int cw = std::max(textW, buttonsW) + 2 * margin, ch = textH + buttonH + 3 * margin;
  RECT wr = {0, 0, cw, ch};
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
  // Grows the client size by caption and frame, since CreateWindowEx takes the outer size.
  AdjustWindowRectEx(&wr, style, FALSE, WS_EX_TOPMOST);
  RECT area = ScreenAreaAt(POINT{0, 0});
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  int x = area.left + (area.right - area.left - w) / 2, y = area.top + (area.bottom - area.top - h) / 2;
  HWND box = CreateWindowEx(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kBoxClass, caption ? caption : "Error", style, x, y,
                            w, h, owner, nullptr, nullptr, nullptr);
  if (!box) return 0;
  BoxState state;
  state.type = type;
  // The window now points at a local variable, so it must be gone before this function returns.
  SetWindowLongPtr(box, GWLP_USERDATA, (LONG_PTR)&state);
  HWND label = CreateWindowEx(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_NOPREFIX, margin, margin, textW, textH,
                              box, (HMENU)0xFFFF, nullptr, nullptr);
  (void)label;
  int def = DefaultAnswer(type);
  HWND defButton = nullptr;
  int bx = (cw - buttonsW) / 2;
  for (int i = 0; i < b.count; i++) {
    HWND bt = CreateWindowEx(0, "BUTTON", b.texts[i],
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.ids[i] == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                             bx + i * (buttonW + gap), ch - margin - buttonH, buttonW, buttonH, box,
                             (HMENU)(INT_PTR)b.ids[i], nullptr, nullptr);
    if (b.ids[i] == def) defButton = bt;
  }
  // An owner that was already disabled is left alone here and is not enabled at the end.
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  SetFocus(defButton ? defButton : box);
  MSG m;
  // If something else destroys the box, the loop ends with the answer still 0.
  while (!state.answer && IsWindow(box)) {
    BOOL got = GetMessage(&m, nullptr, 0, 0);
    if (got <= 0) {
      // This loop has swallowed WM_QUIT, so it is posted again with its exit code for the outer
      // loop to end too.
      if (got == 0) PostQuitMessage((int)m.wParam);
      // Without an escape answer, as with MB_YESNO, the default button stands in.
      state.answer = EscapeAnswer(type) ? EscapeAnswer(type) : def;
      break;
    }
    bool mine = m.hwnd == box || IsChild(box, m.hwnd);
    if (m.message == WM_KEYDOWN && mine) {
      if (m.wParam == VK_ESCAPE) {
        if (EscapeAnswer(type)) state.answer = EscapeAnswer(type);
        continue;
      }
      if (m.wParam == VK_RETURN) {
        HWND focus = GetFocus();
        // Enter presses the focused button rather than the default one; the default serves when
        // the focus is not on a direct child of the box.
        int id = focus && GetParent(focus) == box ? GetDlgCtrlID(focus) : def;
        state.answer = id >= IDOK && id <= IDCONTINUE ? id : def;
        continue;
      }
      if (m.wParam == VK_LEFT || m.wParam == VK_RIGHT || m.wParam == VK_TAB) {
        // Moves the focus among the buttons.
        HWND focus = GetFocus();
        // With no button focused, the move counts from the first one.
        int at = 0;
        for (int i = 0; i < b.count; i++) {
          if (GetDlgItem(box, b.ids[i]) == focus) at = i;
        }
        int dir = m.wParam == VK_LEFT ? -1 : 1;
        // Adding the count keeps the index from going negative: Left from button 0 of 3 gives (0 -
        // 1 + 3) % 3 = 2, the last.
        SetFocus(GetDlgItem(box, b.ids[(at + dir + b.count) % b.count]));
        continue;
      }
      // A mnemonic letter presses its button.
      for (int i = 0; i < b.count; i++) {
        ItemText t = SplitItemText(b.texts[i]);
        // WM_KEYDOWN carries a virtual-key code, which for letters and digits equals the
        // upper-case character, so Y alone presses "&Yes".
        if (t.mnemonic && (WPARAM)t.mnemonic == m.wParam) state.answer = b.ids[i];
      }
      if (state.answer) continue;
    }
    // Only input is held back; paint, timer and other messages still go to the thread's other
    // windows.
    if (!mine && ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                  (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) || m.message == WM_NCLBUTTONDOWN)) {
      continue;  // modal: input for other windows of the thread is dropped
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The owner is enabled before the box goes, so that it can take the activation back; a disabled
  // window would be passed over.
  if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(box)) DestroyWindow(box);
  return state.answer;
}

}  // namespace

}  // namespace kuv::ui

using namespace kuv::ui;

void KuvSetMessageBoxMode(int mode) { gMode = mode; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Read once, so a mode change from another thread cannot split the decision below.
  int mode = gMode;
  bool display = std::strcmp(kuv::core::Display().name, "headless") != 0;
  if (mode == KUV_MSGBOX_CONSOLE || (mode == KUV_MSGBOX_AUTO && !display)) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    std::fflush(stderr);
    return DefaultAnswer(type);
  }
  // A stale owner handle is treated as no owner.
  return ShowWindowBox(owner && IsWindow(owner) ? owner : nullptr, text ? text : "", caption, type);
}
