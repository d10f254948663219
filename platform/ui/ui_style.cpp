// The plain style shared by the layer's menus, controls and dialogs: fonts, colours and small
// drawing helpers.
#include <algorithm>

#include "ui/ui_internal.h"

namespace kuv::ui {

// Supplies the fonts, text measuring and drawing that menus, controls and dialogs share. Each font
// is created on first use and then kept, so callers must not delete it. Measuring works on a
// temporary memory DC and needs no window; line height and label placement are built on it.
static HFONT MakeFont(int weight) {
  return CreateFontA(16, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

HFONT UiFont() {
  static HFONT font = MakeFont(FW_NORMAL);
  return font;
}

HFONT UiBoldFont() {
  static HFONT font = MakeFont(FW_BOLD);
  return font;
}

SIZE MeasureText(HFONT font, const std::string& text) {
  SIZE size = {0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return size;
  HGDIOBJ old = SelectObject(dc, font ? font : UiFont());
  if (!GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size)) size = SIZE{0, 0};
  // Empty text still gets the height of a line, which UiLineHeight relies on; 16 is the height the
  // fonts are created with.
  if (text.empty()) {
    TEXTMETRICA tm;
    size.cx = 0;
    size.cy = GetTextMetricsA(dc, &tm) ? tm.tmHeight : 16;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

int UiLineHeight() {
  // Measured once and kept; the floor of 12 also covers a failed measurement, which gives 0.
  static int height = std::max<int>(MeasureText(UiFont(), "").cy, 12);
  return height;
}

void FillSolid(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

void FrameSolid(HDC hdc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FrameRect(hdc, &r, b);
  DeleteObject(b);
}

void DrawItemLabel(HDC hdc, HFONT font, const std::string& text, int underline, int x, const RECT& r, COLORREF color) {
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, color);
  SIZE size = MeasureText(font, text);
  // A text 16 high in a rectangle 28 high starts (28 - 16) / 2 = 6 pixels down.
  int y = r.top + (r.bottom - r.top - size.cy) / 2;
  TextOutA(hdc, x, y, text.c_str(), (int)text.size());
  if (underline >= 0 && underline < (int)text.size()) {
    // The line runs from the width of the text before the character to the width including it; for
    // index 0 it starts at x itself.
    int x0 = x + MeasureText(font, text.substr(0, (size_t)underline)).cx;
    int x1 = x + MeasureText(font, text.substr(0, (size_t)underline + 1)).cx;
    HPEN pen = CreatePen(0, 1, color);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    MoveToEx(hdc, x0, y + size.cy - 2, nullptr);
    LineTo(hdc, x1, y + size.cy - 2);
    // The pen must be out of the DC before it can be deleted.
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
  }
  SelectObject(hdc, old);
}

RECT ScreenAreaAt(POINT pt) {
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  HMONITOR mon = MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST);
  if (mon && GetMonitorInfo(mon, &mi)) return mi.rcWork;
  // Without monitor information the whole screen serves as the area.
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void NotifyParent(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), (LPARAM)control);
}

}  // namespace kuv::ui
