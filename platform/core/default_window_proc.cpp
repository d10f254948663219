// DefWindowProc: the default answers of every window, and the synchronous move loop of a
// caption drag.
#include <algorithm>

#include "core/core_internal.h"
#include "core/display_backend.h"
#include "core/window_internal.h"
#include "core/window_surface.h"

namespace kuv::core {

// WM_NCHITTEST by the layer's own frame: client, caption (with a close box at its right end
// when the window has a system menu), menu bar, sizing borders, plain border.
static LRESULT HitTest(HWND hwnd, POINT pt) {
  // Everything is compared in screen coordinates, copied in one locked step. The tests run from
  // the outside in: outside the window, client area, sizing frame, menu bar, caption; what is left
  // is plain border.
  RECT wr, cr;
  DWORD style, exStyle;
  bool menu;
  {
    std::lock_guard lk(W().lock);
    Window* w = FindWin(hwnd);
    if (!w) return HTNOWHERE;
    wr = ScreenRectLocked(hwnd);
    POINT o = ClientOriginLocked(hwnd);
    cr = RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
    style = w->style;
    exStyle = w->exStyle;
    // A nonzero id counts as a menu only on a window that is not a child. WM_NCCALCSIZE uses the
    // same test, and the two must agree or the menu strip would be looked for in the wrong place.
    menu = !(style & WS_CHILD) && w->id != 0;
  }
  if (!PointIn(wr, pt)) return HTNOWHERE;
  if (PointIn(cr, pt)) return HTCLIENT;
  if ((style & WS_THICKFRAME) && !(style & WS_MAXIMIZE)) {
    int frame = GetSystemMetrics(SM_CXFRAME), corner = GetSystemMetrics(SM_CYCAPTION);
    bool left = pt.x < wr.left + frame, right = pt.x >= wr.right - frame;
    bool top = pt.y < wr.top + frame, bottom = pt.y >= wr.bottom - frame;
    // Corners reach further along an edge than the frame is thick. With a frame of 4 and a corner
    // of 20, a point on the left edge 15 below the top is HTTOPLEFT, one 25 below is HTLEFT.
    if (left || right) {
      if (pt.y < wr.top + corner) return left ? HTTOPLEFT : HTTOPRIGHT;
      if (pt.y >= wr.bottom - corner) return left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
      return left ? HTLEFT : HTRIGHT;
    }
    if (top || bottom) {
      if (pt.x < wr.left + corner) return top ? HTTOPLEFT : HTBOTTOMLEFT;
      if (pt.x >= wr.right - corner) return top ? HTTOPRIGHT : HTBOTTOMRIGHT;
      return top ? HTTOP : HTBOTTOM;
    }
  }
  int menuHeight = menu ? GetSystemMetrics(SM_CYMENU) : 0;
  if (menu && pt.y >= cr.top - menuHeight && pt.y < cr.top) return HTMENU;
  // WS_CAPTION is two bits, one of them WS_BORDER, so both must be present; a plain nonzero test
  // would give bordered windows a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    int caption = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The strips are stacked upwards from the client area. With cr.top 50, a menu of 20 and a
    // caption of 24, the menu covers rows 30 to 49 and the caption rows 6 to 29.
    int captionBottom = cr.top - menuHeight;
    if (pt.y >= captionBottom - caption && pt.y < captionBottom) {
      // The close box is a square as wide as the caption is high.
      int closeLeft = cr.right - caption;
      if ((style & WS_SYSMENU) && pt.x >= closeLeft && pt.x < cr.right) return HTCLOSE;
      return HTCAPTION;
    }
  }
  return HTBORDER;
}

// The window's rectangle in its parent's client coordinates, as SetWindowPos takes them.
static bool WindowRectInParent(HWND hwnd, RECT& r) {
  std::lock_guard lk(W().lock);
  Window* w = FindWin(hwnd);
  if (!w) return false;
  r = w->rect;
  return true;
}

// Drags with the mouse captured until the left button comes up, placing the window at each
// position with place(point); Esc puts it back at r. Runs its own message loop, so the rest of
// the program keeps being served meanwhile; other input is swallowed.
template <typename Place>
void DragLoop(HWND hwnd, const RECT& r, Place place) {
  SetCapture(hwnd);
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  MSG m;
  for (;;) {
    BOOL got = GetMessage(&m, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT is posted again with its exit code, so that the program's outer loop sees it too.
      if (got == 0) PostQuitMessage((int)m.wParam);
      break;
    }
    // A message handled meanwhile may have destroyed the window or taken the capture. The message
    // in hand is still delivered, then the drag ends with the window left where it is.
    if (GetCapture() != hwnd || !IsWindow(hwnd)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      // m.pt is in screen coordinates for client and non-client messages alike, so both can be
      // handled as one.
      place(m.pt);
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      place(m.pt);
      break;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    // Mouse and key input stops here; timers, paints and other messages go on to their windows
    // below.
    if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
        (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) ||
        (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)) {
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Capture that another window took is left alone, and WM_EXITSIZEMOVE is sent only if the window
  // outlived the loop.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Moves a window with the mouse until the left button comes up (or Esc puts it back).
void MoveLoop(HWND hwnd, POINT start) {
  if (!(GetKeyState(VK_LBUTTON) & 0x8000)) return;  // the button is up already: nothing to drag
  RECT r;
  if (!WindowRectInParent(hwnd, r)) return;
  DragLoop(hwnd, r, [&](POINT p) {
    // Each position is worked out from the original rectangle and the starting point, so changes
    // made by a WM_MOVING handler do not add up. With r.left 100 and start.x 300, a cursor at 340
    // gives 140.
    RECT n{r.left + p.x - start.x, r.top + p.y - start.y, r.right + p.x - start.x, r.bottom + p.y - start.y};
    SendMessage(hwnd, WM_MOVING, 0, (LPARAM)&n);
    // Only the corner is used after WM_MOVING; a handler can shift the window but not resize it
    // here.
    SetWindowPos(hwnd, nullptr, n.left, n.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

// Sizes a window by one of its frame edges or corners (hit: HTLEFT .. HTBOTTOMRIGHT) until the
// left button comes up (Esc puts it back), keeping the opposite edges where they are and the
// size within the tracking limits of WM_GETMINMAXINFO.
void SizeLoop(HWND hwnd, int hit, POINT start) {
  if (!(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  RECT r;
  if (!WindowRectInParent(hwnd, r)) return;
  MINMAXINFO mmi;
  // The defaults are filled in first because the window may change just some of the limits. They
  // are asked for once and hold for the whole drag.
  DefaultMinMax(hwnd, &mmi);
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
  // A corner sets one horizontal and one vertical flag, a plain edge just one.
  bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
  bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
  bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
  bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
  auto apply = [&](POINT p) {
    int dx = p.x - start.x, dy = p.y - start.y;
    RECT n = r;
    // The maximum is raised to at least the minimum, since std::clamp is undefined when its bounds
    // are crossed.
    long minW = mmi.ptMinTrackSize.x, maxW = std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
    long minH = mmi.ptMinTrackSize.y, maxH = std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
    // The size is clamped, then the dragged edge is set from the fixed one. With left 100, right
    // 300, a minimum of 120 and dx 150, the width of 50 becomes 120 and left becomes 180.
    if (left) n.left = n.right - std::clamp<long>(r.right - (r.left + dx), minW, maxW);
    if (right) n.right = n.left + std::clamp<long>((r.right + dx) - r.left, minW, maxW);
    if (top) n.top = n.bottom - std::clamp<long>(r.bottom - (r.top + dy), minH, maxH);
    if (bottom) n.bottom = n.top + std::clamp<long>((r.bottom + dy) - r.top, minH, maxH);
    // The window may rewrite the proposed rectangle (snap its size).
    SendMessage(hwnd, WM_SIZING, (WPARAM)(hit - HTLEFT + 1), (LPARAM)&n);
    SetWindowPos(hwnd, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  DragLoop(hwnd, r, apply);
}

}  // namespace kuv::core

using namespace kuv::core;

// The menu code gets each message first and may answer it. Cases that need window state copy it
// inside a short locked block and release W().lock before they send messages or call hooks, so no
// handler runs with that lock held.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r = 0; MenuDefaultProc(hwnd, msg, wParam, lParam, &r)) return r;
  switch (msg) {
    case WM_NCCREATE:
      if (lParam) DefTextMessage(hwnd, WM_SETTEXT, 0, (LPARAM)((CREATESTRUCTA*)lParam)->lpszName);
      // Zero here would make the creation fail.
      return TRUE;

    case WM_NCCALCSIZE: {
      if (!lParam) return 0;
      DWORD style, exStyle;
      bool menu;
      {
        std::lock_guard lk(W().lock);
        Window* w = FindWin(hwnd);
        if (!w) return 0;
        style = w->style;
        exStyle = w->exStyle;
        menu = !(style & WS_CHILD) && w->id != 0;
      }
      RECT in;
      FrameInsets(style, exStyle, menu, &in);
      RECT* r = (RECT*)lParam;
      *r = RECT{r->left + in.left, r->top + in.top, r->right - in.right, r->bottom - in.bottom};
      // A window smaller than its frame gets an empty client area, not a negative one: 0 to 10
      // with insets of 8 gives 8 to 2, so right becomes 8.
      if (r->right < r->left) r->right = r->left;
      if (r->bottom < r->top) r->bottom = r->top;
      return 0;
    }

    case WM_NCHITTEST:
      return HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});

    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;

    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint validates the update region; without it WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }

    case WM_SETCURSOR: {
      // The parent may choose first; then the class cursor over the client area, sizing
      // arrows over the sizing frame and the arrow elsewhere.
      if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && SendMessage(GetParent(hwnd), WM_SETCURSOR, wParam, lParam)) {
        return TRUE;
      }
      // The cast keeps the sign: HTERROR is -2 and would otherwise arrive as 65534 and miss the
      // test below.
      int hit = (short)LOWORD(lParam);
      if (hit == HTCLIENT) {
        // A child passes this message up to its parent first. The parent declines for a client
        // area that is not its own, which lets the child set its own cursor.
        if ((HWND)wParam != hwnd) return FALSE;
        HCURSOR c = (HCURSOR)GetClassLongPtr(hwnd, GCLP_HCURSOR);
        if (!c) return FALSE;
        SetCursor(c);
        return TRUE;
      }
      if (hit == HTERROR) return FALSE;
      LPCSTR id = IDC_ARROW;
      switch (hit) {
        case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
        case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
        case HTTOPLEFT: case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
        case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
      }
      SetCursor(LoadCursor(nullptr, id));
      return TRUE;
    }

    case WM_NCPAINT:
      if (SurfaceHooks().frameChanged) SurfaceHooks().frameChanged(hwnd);
      return 0;

    case WM_ERASEBKGND: {
      HBRUSH brush;
      RECT client;
      {
        std::lock_guard lk(W().lock);
        Window* w = FindWin(hwnd);
        if (!w) return 0;
        brush = w->cls->background;
        client = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
      }
      if (!brush) return 0;
      if (wParam && SurfaceHooks().fillRect) SurfaceHooks().fillRect((HDC)wParam, &client, brush);
      return 1;
    }

    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return DefTextMessage(hwnd, msg, wParam, lParam);

    case WM_WINDOWPOSCHANGING: {
      // Windows with a sizing frame, and overlapped ones, keep within their tracking limits.
      auto* wp = (WINDOWPOS*)lParam;
      // With SWP_NOSIZE cx and cy carry no meaning, so there is nothing to limit.
      if (!wp || (wp->flags & SWP_NOSIZE)) return 0;
      LONG style = GetWindowLong(hwnd, GWL_STYLE);
      if (!(style & WS_THICKFRAME) && (style & (WS_POPUP | WS_CHILD))) return 0;
      MINMAXINFO mmi;
      DefaultMinMax(hwnd, &mmi);
      SendMessage(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
      if (!(style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        wp->cx = std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        wp->cy = std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
      }
      return 0;
    }

    case WM_WINDOWPOSCHANGED: {
      auto* wp = (WINDOWPOS*)lParam;
      if (!wp) return 0;
      RECT c;
      DWORD style;
      {
        std::lock_guard lk(W().lock);
        Window* w = FindWin(hwnd);
        if (!w) return 0;
        c = w->client;
        style = w->style;
      }
      // WM_MOVE and WM_SIZE arise here, so a window procedure that keeps WM_WINDOWPOSCHANGED to
      // itself does not get them from this code.
      if (!(wp->flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
      if (!(wp->flags & SWP_NOSIZE)) {
        WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(c.right - c.left, c.bottom - c.top));
      }
      return 0;
    }

    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(GetWindowLong(hwnd, GWL_STYLE) & WS_MINIMIZE)) {
        HWND focus = GetFocus();
        // Focus already on the window or one of its descendants is left there.
        if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;

    case WM_NCACTIVATE:
      NotifyChanged(hwnd, WCH_FRAME);
      return TRUE;

    case WM_MOUSEACTIVATE: {
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) {
        // Any nonzero answer from the parent decides. A parent that relies on this default asks
        // its own parent in turn.
        if (LRESULT r = SendMessage(GetParent(hwnd), WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    }

    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) return SendMessage(GetParent(hwnd), msg, wParam, lParam);
      return 0;

    case WM_RBUTTONUP: {
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_RBUTTONUP carries client coordinates, WM_CONTEXTMENU screen coordinates.
      ClientToScreen(hwnd, &p);
      SendMessage(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(p.x, p.y));
      return 0;
    }

    case WM_NCLBUTTONDOWN:
      // The low four bits of the command tell how it began: HTCAPTION marks a mouse drag, and for
      // SC_SIZE 1 to 8 name the edge. HTRIGHT is sent as 2, which the SC_SIZE case turns back into
      // HTRIGHT.
      if (wParam == HTCAPTION) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT) SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + 1), lParam);
      return 0;

    case WM_NCLBUTTONUP:
      // Closing waits for the button to come up over the box; the press alone does nothing.
      if (wParam == HTCLOSE) SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;

    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX)) {
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      }
      return 0;

    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is down. The close goes to the top-level window even when a child
      // has the focus.
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top) SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;

    case WM_SYSCHAR:
      // Alt+Space in a child goes to its parent (which may open its menu or act on it).
      if (wParam == ' ' && (lParam & (1 << 29)) && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        return SendMessage(GetParent(hwnd), msg, wParam, lParam);
      return 0;

    case WM_SYSCOMMAND:
      // The mask removes those low four bits; with them left in, a drag command would match no
      // case.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // WM_CLOSE is sent rather than the window destroyed, so that its procedure can refuse.
          if (!(GetClassLong(hwnd, GCL_STYLE) & CS_NOCLOSE)) SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
        case SC_SIZE: {
          int edge = (int)(wParam & 0x000F);
          if (edge < 1 || edge > 8 || (GetWindowLong(hwnd, GWL_STYLE) & (WS_MAXIMIZE | WS_MINIMIZE))) return 0;
          SizeLoop(hwnd, HTLEFT + edge - 1, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
          return 0;
        }
        case SC_MOVE: {
          // A drag starts where the button went down (lParam); from elsewhere, at the cursor.
          POINT start = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          if ((wParam & 0x000F) != HTCAPTION) GetCursorPos(&start);
          MoveLoop(hwnd, start);
          return 0;
        }
      }
      return 0;

    case WM_CANCELMODE:
      // This also ends a running DragLoop, which checks the capture at its next message.
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;

    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;

    case WM_TOUCH:
      // The touch handle must be closed by whoever handles the message last, or it leaks.
      CloseTouchInputHandle((HTOUCHINPUT)lParam);
      return 0;
  }
  return 0;
}
