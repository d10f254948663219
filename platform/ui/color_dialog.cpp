// The colour chooser: a modal window with the basic colours, the caller's 16 custom colours
// and, fully open, a hue/saturation field, a luminance bar, the chosen colour and its Red, Green
// and Blue fields. The colour areas are child windows of one class, each painted and clicked
// through the dialog's state.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/ui_internal.h"

namespace kuv::ui {

namespace {

// Run builds the dialog, runs its own message loop and returns the chosen colour. A DialogState on
// Run's stack holds everything, and the window procedures reach it through the dialog's user data.
// Clicks in the colour areas and edits in the number fields go through SetColor or SetHsl, which
// keep the RGB and HSL forms together and repaint the markers. Buttons and keys end the dialog by
// setting result, which the loop tests; Run alone then does the cleanup. Custom colours are
// written straight into the caller's array.
constexpr int kScale = 240;  // hue (240 wraps to 0), saturation and luminance run 0..240

struct Hsl {
  int h, s, l;
};

// Hue from the largest channel, saturation and luminance from the spread; a grey keeps the hue
// it is given, so that the field's marker stays where it was.
Hsl ToHsl(COLORREF c, int keepHue) {
  const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2;
  Hsl out{keepHue, 0, (int)std::lround(l * kScale)};
  const double d = mx - mn;
  // Greys leave here, black and white among them, so the divisions below never see a zero spread.
  if (d <= 0) return out;
  const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  // Gives the hue in sixths of the circle, counted from red, green or blue, whichever is largest.
  // Blue (0, 0, 255) gives 4, which becomes 160 of 240. Magenta (255, 0, 255) gives -1; adding a
  // full turn before fmod makes it 5/6, which is 200.
  double h = mx == r ? (g - b) / d : mx == g ? 2 + (b - r) / d : 4 + (r - g) / d;
  h = std::fmod(h / 6 + 1, 1.0);
  // A hue just below a full turn can round up to 240; the remainder brings it back to 0.
  out.h = (int)std::lround(h * kScale) % kScale;
  out.s = (int)std::lround(s * kScale);
  return out;
}

// Inverse of ToHsl up to rounding. Each channel reads the same trapezoid curve between p and q, a
// third of a turn apart. For {0, 240, 120}, q is 1 and p is 0: red reads the curve at 1/3 and gets
// 255, while green at 0 and blue at 2/3 get 0.
COLORREF FromHsl(Hsl x) {
  const double h = x.h / (double)kScale, s = x.s / (double)kScale, l = x.l / (double)kScale;
  // Without saturation the hue does not matter: luminance 120 gives 127.5, rounded to 128 in all
  // three channels.
  if (x.s <= 0) {
    const int v = (int)std::lround(l * 255);
    return RGB(v, v, v);
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
  auto channel = [&](double t) {
    t = std::fmod(t + 1, 1.0);
    double v = t < 1 / 6.0 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2 / 3.0 ? p + (q - p) * (2 / 3.0 - t) * 6 : p;
    return (int)std::lround(std::clamp(v, 0.0, 1.0) * 255);
  };
  return RGB(channel(h + 1 / 3.0), channel(h), channel(h - 1 / 3.0));
}

// The 48 basic colours: five rows of eight hues from light to dark, then a row of greys.
struct BasicColors {
  COLORREF c[CC_BASIC_COLUMNS * CC_BASIC_ROWS];
  BasicColors() {
    static const int kHues[CC_BASIC_COLUMNS] = {0, 20, 40, 80, 120, 140, 180, 200};  // of 240
    static const int kLums[CC_BASIC_ROWS - 1] = {200, 160, 120, 80, 48};
    for (int row = 0; row < CC_BASIC_ROWS - 1; row++)
      for (int col = 0; col < CC_BASIC_COLUMNS; col++) c[row * CC_BASIC_COLUMNS + col] = FromHsl({kHues[col], kScale, kLums[row]});
    for (int col = 0; col < CC_BASIC_COLUMNS; col++) {
      // Spreads the greys evenly from black to white; with eight columns, column 3 gets 3 * 255 /
      // 7 = 109.
      const int v = col * 255 / (CC_BASIC_COLUMNS - 1);
      c[(CC_BASIC_ROWS - 1) * CC_BASIC_COLUMNS + col] = RGB(v, v, v);
    }
  }
};
const BasicColors& Basic() {
  // Built on the first call, so it does not depend on the order in which static objects are
  // initialised.
  static const BasicColors basic;
  return basic;
}

// ---- Layout (client coordinates of the dialog) ----
constexpr int kCellW = 26, kCellH = 22;
constexpr RECT kBasicRect = {10, 26, 10 + CC_BASIC_COLUMNS * kCellW, 26 + CC_BASIC_ROWS * kCellH};
constexpr RECT kCustomRect = {10, 186, 10 + CC_CUSTOM_COLUMNS * kCellW, 186 + CC_CUSTOM_ROWS * kCellH};
constexpr RECT kFieldRect = {238, 10, 438, 191};  // 181 rows: the middle row is the middle value
constexpr int kBarColorWidth = 14;
constexpr RECT kBarRect = {446, 10, 472, 191};
constexpr RECT kSampleRect = {238, 200, 328, 266};
// The compact width ends before the field's left edge at 238, so the custom-colour part lies
// outside the compact window. The full width leaves 10 pixels after the bar.
constexpr int kCompactWidth = 228, kFullWidth = 482, kClientHeight = 314;

// Lives on Run's stack for as long as the dialog runs. color and hsl describe the same colour and
// should be changed together through SetColor or SetHsl, which also repaint.
struct DialogState {
  CHOOSECOLORA* cc = nullptr;
  HWND dialog = nullptr;
  bool full = false;
  COLORREF color = 0;
  Hsl hsl = {0, 0, 0};
  int selectedGrid = -1;       // COLOR_BOX1 or COLOR_CUSTOM1 of the swatch clicked last, -1 none
  int selectedIndex = 0;
  int customTarget = 0;        // the custom colour "Add to Custom Colors" writes
  HBITMAP field = nullptr;     // the hue/saturation field at luminance 120
  std::vector<HWND> fullPart;  // the windows shown only when fully open
  int result = -1;             // -1 running, 0 cancelled, 1 chosen
};

const char* kDialogClass = "KuvColorDialog";
const char* kPartClass = "KuvColorPart";

// Null until Run stores the pointer after creating the dialog, so the messages sent during
// creation get default handling.
DialogState* StateOfDialog(HWND dialog) { return dialog ? (DialogState*)GetWindowLongPtr(dialog, GWLP_USERDATA) : nullptr; }

RECT CellRect(int columns, int index, int width, int height, int rows) {
  const int cw = width / columns, ch = height / rows;
  const int col = index % columns, row = index / columns;
  return RECT{col * cw, row * ch, col * cw + cw, row * ch + ch};
}

// Finds the cell by proportion, or -1 outside the grid. It agrees with CellRect when the size
// divides evenly, as the grid rectangles do: with 8 columns in 208 pixels, x = 60 gives 60 * 8 /
// 208 = 2, the cell covering 52 to 77.
int CellAt(int columns, int rows, int width, int height, int x, int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  const int col = std::min(x * columns / width, columns - 1), row = std::min(y * rows / height, rows - 1);
  return row * columns + col;
}

void RepaintPart(DialogState& s, int id) {
  if (HWND part = GetDlgItem(s.dialog, id)) {
    InvalidateRect(part, nullptr, FALSE);
    // Paints at once instead of waiting for the queue to empty, so the markers keep up with a
    // drag.
    UpdateWindow(part);
  }
}

void ShowRgb(DialogState& s) {
  const int values[3] = {GetRValue(s.color), GetGValue(s.color), GetBValue(s.color)};
  const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
  for (int i = 0; i < 3; i++) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", values[i]);
    // If these calls raised EN_CHANGE, TakeRgbFields would run in the middle of the loop and read
    // a mix of old and new channels.
    SetDlgItemTextA(s.dialog, ids[i], text);  // sets without EN_CHANGE
  }
}

void RepaintColorParts(DialogState& s) {
  for (int id : {COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_CURRENT}) RepaintPart(s, id);
}

// A colour taken from a swatch or typed: the field and bar markers follow it.
void SetColor(DialogState& s, COLORREF color, bool showRgb) {
  s.color = color & 0x00FFFFFF;
  // The present hue is passed on for greys. showRgb is false when the colour comes from the number
  // fields, since rewriting them would disturb what is being typed, for example by turning an
  // empty field into 0.
  s.hsl = ToHsl(s.color, s.hsl.h);
  if (showRgb) ShowRgb(s);
  RepaintColorParts(s);
}

// A colour picked in the field or the bar.
void SetHsl(DialogState& s, Hsl hsl) {
  // Keeps the picked values instead of deriving them again from the colour. At luminance 0 the
  // colour is black, and ToHsl would return saturation 0 and make the field's marker jump.
  s.hsl = hsl;
  s.color = FromHsl(hsl);
  ShowRgb(s);
  RepaintColorParts(s);
}

// The Red, Green and Blue fields after a change: empty reads 0, above 255 is shown as 255.
void TakeRgbFields(DialogState& s, int changedId) {
  const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
  int values[3];
  for (int i = 0; i < 3; i++) {
    char text[16] = "";
    GetDlgItemTextA(s.dialog, ids[i], text, sizeof text);
    values[i] = std::clamp(std::atoi(text), 0, 255);
    // Rewrites just the field being edited, and only when it is too large: 300 becomes 255 with
    // the caret after the last digit. The other fields are read but left alone.
    if (ids[i] == changedId && std::atoi(text) > 255) {
      HWND edit = GetDlgItem(s.dialog, ids[i]);
      SetWindowTextA(edit, "255");
      SendMessage(edit, EM_SETSEL, 3, 3);
    }
  }
  SetColor(s, RGB(values[0], values[1], values[2]), false);
}

void AddToCustom(DialogState& s) {
  // Changes the caller's array immediately, so an added colour remains even if the dialog is then
  // cancelled.
  s.cc->lpCustColors[s.customTarget] = s.color;
  s.selectedGrid = COLOR_CUSTOM1;
  s.selectedIndex = s.customTarget;
  // Moves on to the next slot and starts over after the last, so repeated adds fill the slots in
  // turn. Both grids are repainted because the selection may have been in the basic one.
  s.customTarget = (s.customTarget + 1) % (CC_CUSTOM_COLUMNS * CC_CUSTOM_ROWS);
  RepaintPart(s, COLOR_CUSTOM1);
  RepaintPart(s, COLOR_BOX1);
}

// ---- Painting of the parts ----
void PaintGrid(DialogState& s, HDC dc, int id, const COLORREF* colors, int columns, int rows, int width, int height) {
  FillSolid(dc, RECT{0, 0, width, height}, kFace);
  for (int i = 0; i < columns * rows; i++) {
    RECT cell = CellRect(columns, i, width, height, rows);
    // The selection frame is two pixels thick and fits in the three-pixel margin left around the
    // swatch, so it does not cover the colour.
    if (s.selectedGrid == id && s.selectedIndex == i) {
      FrameSolid(dc, cell, kText);
      RECT inner = cell;
      InflateRect(&inner, -1, -1);
      FrameSolid(dc, inner, kText);
    }
    InflateRect(&cell, -3, -3);
    FillSolid(dc, cell, colors[i] & 0x00FFFFFF);
    FrameSolid(dc, cell, kFaceDark);
  }
}

// Hue runs from left to right and saturation from 240 in the top row to 0 in the bottom one.
// Height must be at least 2, because the rows are divided by height - 1.
HBITMAP MakeField(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  auto* px = (uint32_t*)bits;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const COLORREF c = FromHsl({x * kScale / width, kScale - y * kScale / (height - 1), kScale / 2});
      // A 32-bit DIB pixel holds red in bits 16 to 23 and blue in the lowest byte, the reverse of
      // COLORREF, so the channels are put in place one by one.
      px[(size_t)y * width + x] = (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
    }
  return bitmap;
}

void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
  HPEN pen = CreatePen(0, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  // The pen must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintField(DialogState& s, HDC dc, int width, int height) {
  // Built at the first paint and reused, since its luminance is fixed and it does not depend on
  // the chosen colour. Run deletes it when the dialog ends.
  if (!s.field) s.field = MakeField(width, height);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, s.field);
  BitBlt(dc, 0, 0, width, height, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  // A cross with an open centre at the hue and saturation.
  const int x = s.hsl.h * width / kScale, y = (kScale - s.hsl.s) * (height - 1) / kScale;
  // LineTo leaves out its end point, so this arm covers x - 8 to x - 3 and the next one x + 3 to x
  // + 9 without the last pixel: six pixels each, with five open between them.
  Line(dc, x - 8, y, x - 2, y, kText);
  Line(dc, x + 3, y, x + 9, y, kText);
  Line(dc, x, y - 8, x, y - 2, kText);
  Line(dc, x, y + 3, x, y + 9, kText);
}

void PaintBar(DialogState& s, HDC dc, int width, int height) {
  FillSolid(dc, RECT{0, 0, width, height}, kFace);
  for (int y = 0; y < height; y++) {
    // The bar shows the present hue and saturation at all luminances, 240 at the top and 0 at the
    // bottom, so it is computed anew at each paint.
    const COLORREF c = FromHsl({s.hsl.h, s.hsl.s, kScale - y * kScale / (height - 1)});
    FillSolid(dc, RECT{0, y, kBarColorWidth, y + 1}, c);
  }
  // An arrow pointing at the luminance.
  const int y = (kScale - s.hsl.l) * (height - 1) / kScale;
  // Column i covers y - i to y + i, which is 1, 3, 5 and up to 11 pixels: a triangle with its tip
  // towards the bar.
  for (int i = 0; i < 6; i++) Line(dc, kBarColorWidth + 2 + i, y - i, kBarColorWidth + 2 + i, y + i + 1, kText);
}

// One procedure serves all five colour areas and tells them apart by control id. The state belongs
// to the parent dialog and is null until Run has attached it.
LRESULT CALLBACK PartProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState* s = StateOfDialog(GetParent(hwnd));
  const int id = GetDlgCtrlID(hwnd);
  RECT r;
  GetClientRect(hwnd, &r);
  const int w = r.right, h = r.bottom;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (s && dc) {
        if (id == COLOR_BOX1) PaintGrid(*s, dc, id, Basic().c, CC_BASIC_COLUMNS, CC_BASIC_ROWS, w, h);
        else if (id == COLOR_CUSTOM1) PaintGrid(*s, dc, id, s->cc->lpCustColors, CC_CUSTOM_COLUMNS, CC_CUSTOM_ROWS, w, h);
        else if (id == COLOR_RAINBOW) PaintField(*s, dc, w, h);
        else if (id == COLOR_LUMSCROLL) PaintBar(*s, dc, w, h);
        else if (id == COLOR_CURRENT) {
          FillSolid(dc, r, s->color);
          FrameSolid(dc, r, kFaceDark);
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      if (!s) break;
      // Moves count while this window holds the capture, that is, during a drag begun here. The
      // swatch grids never take it and answer to the press alone.
      if (msg == WM_MOUSEMOVE && GetCapture() != hwnd) return 0;
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      if (id == COLOR_BOX1 || id == COLOR_CUSTOM1) {
        if (msg != WM_LBUTTONDOWN) return 0;
        const bool basic = id == COLOR_BOX1;
        const int cell = basic ? CellAt(CC_BASIC_COLUMNS, CC_BASIC_ROWS, w, h, x, y)
                               : CellAt(CC_CUSTOM_COLUMNS, CC_CUSTOM_ROWS, w, h, x, y);
        if (cell < 0) return 0;
        s->selectedGrid = id;
        s->selectedIndex = cell;
        // Clicking a custom swatch also makes it the one that "Add to Custom Colors" overwrites
        // next.
        if (!basic) s->customTarget = cell;
        RepaintPart(*s, COLOR_BOX1);
        RepaintPart(*s, COLOR_CUSTOM1);
        SetColor(*s, basic ? Basic().c[cell] : s->cc->lpCustColors[cell], true);
        return 0;
      }
      if (id == COLOR_RAINBOW || id == COLOR_LUMSCROLL) {
        if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
        // Inverse of the marker position: in 181 rows, y = 45 gives 240 - 45 * 240 / 180 = 180.
        // The clamp holds a drag beyond the edge at 240 or 0.
        const int fromY = kScale - std::clamp(y, 0, h - 1) * kScale / (h - 1);
        Hsl next = s->hsl;
        if (id == COLOR_RAINBOW) {
          next.h = std::clamp(x, 0, w - 1) * kScale / w;
          next.s = fromY;
          // At the ends of the bar every hue is black or white: a pick in the field shows.
          if (next.l <= 0 || next.l >= kScale) next.l = kScale / 2;
        } else {
          next.l = fromY;
        }
        SetHsl(*s, next);
        return 0;
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Shows the custom-colour part: the dialog widens and "Define Custom Colors >>" is done.
void OpenFull(DialogState& s) {
  // The dialog only ever widens; a second call would add the extra width again.
  if (s.full) return;
  s.full = true;
  RECT wr;
  GetWindowRect(s.dialog, &wr);
  SetWindowPos(s.dialog, nullptr, 0, 0, wr.right - wr.left + (kFullWidth - kCompactWidth), wr.bottom - wr.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND c : s.fullPart) ShowWindow(c, SW_SHOW);
  EnableWindow(GetDlgItem(s.dialog, COLOR_MIX), FALSE);
  HWND red = GetDlgItem(s.dialog, COLOR_RED);
  // The button that led here has just been disabled and may have had the focus, so the focus moves
  // to the first field with its text selected.
  SetFocus(red);
  SendMessage(red, EM_SETSEL, 0, -1);
}

// Handlers record the outcome in result and leave the window alone, because Run's loop ends on it
// and then cleans up.
LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogState* s = StateOfDialog(hwnd);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == BN_CLICKED) {
        if (id == IDOK) s->result = 1;
        else if (id == IDCANCEL) s->result = 0;
        else if (id == COLOR_ADD) AddToCustom(*s);
        else if (id == COLOR_MIX) OpenFull(*s);
      } else if (code == EN_CHANGE && (id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE)) {
        TakeRgbFields(*s, id);
      }
      return 0;
    }
    case WM_CLOSE:
      // Not passed on to DefWindowProc, which would destroy the window before Run has re-enabled
      // the owner.
      s->result = 0;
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

void RegisterClasses() {
  // The static initialiser runs the registration once, however many dialogs are opened. The second
  // class reuses wc and differs in its procedure and name.
  static bool done = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DialogProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
    wc.lpfnWndProc = PartProc;
    wc.lpszClassName = kPartClass;
    RegisterClass(&wc);
    return true;
  }();
  (void)done;
}

HWND Child(HWND parent, const char* cls, const char* text, DWORD style, const RECT& r, int id) {
  return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent, (HMENU)(INT_PTR)id, nullptr, nullptr);
}

// A window of the custom-colour part: shown only when fully open.
HWND FullChild(DialogState& s, const char* cls, const char* text, DWORD style, const RECT& r, int id) {
  HWND c = CreateWindowEx(0, cls, text, WS_CHILD | (s.full ? WS_VISIBLE : 0) | style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, s.dialog, (HMENU)(INT_PTR)id, nullptr, nullptr);
  if (c) s.fullPart.push_back(c);
  return c;
}

// The focus order of Tab: the shown, enabled fields and buttons.
void StepFocus(DialogState& s, int direction) {
  const int order[] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD, COLOR_MIX, IDOK, IDCANCEL};
  std::vector<HWND> stops;
  for (int id : order) {
    HWND c = GetDlgItem(s.dialog, id);
    if (c && IsWindowVisible(c) && IsWindowEnabled(c)) stops.push_back(c);
  }
  if (stops.empty()) return;
  const auto at = std::find(stops.begin(), stops.end(), GetFocus());
  const int n = (int)stops.size();
  // With the focus elsewhere, stepping forward starts at the first stop and stepping back at the
  // last. Adding n keeps the index from going negative: in the compact dialog, with three stops,
  // going back from the first gives (0 - 1 + 3) % 3 = 2, Cancel.
  const int from = at == stops.end() ? (direction > 0 ? -1 : 0) : (int)(at - stops.begin());
  HWND next = stops[(size_t)((from + direction + n) % n)];
  SetFocus(next);
  const int id = GetDlgCtrlID(next);
  if (id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) SendMessage(next, EM_SETSEL, 0, -1);
}

BOOL Run(CHOOSECOLORA* cc) {
  // Cleared first, so that after FALSE a zero code means cancelled and a nonzero one means the
  // dialog could not open.
  gLastError = 0;
  if (!cc || cc->lStructSize < sizeof(CHOOSECOLORA)) {
    gLastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!cc->lpCustColors) {
    gLastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  RegisterClasses();
  DialogState s;
  s.cc = cc;
  s.full = (cc->Flags & CC_FULLOPEN) != 0;
  s.color = (cc->Flags & CC_RGBINIT) ? cc->rgbResult & 0x00FFFFFF : 0;
  s.hsl = ToHsl(s.color, 0);

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;
  RECT wr = {0, 0, s.full ? kFullWidth : kCompactWidth, kClientHeight};
  // The layout constants are client sizes; this adds the border and caption.
  AdjustWindowRectEx(&wr, style, FALSE, WS_EX_TOPMOST | WS_EX_DLGMODALFRAME);
  HWND owner = cc->hwndOwner && IsWindow(cc->hwndOwner) ? cc->hwndOwner : nullptr;
  RECT area = ScreenAreaAt(POINT{0, 0});
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;
  s.dialog = CreateWindowEx(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kDialogClass, "Color", style,
                            area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, w, h,
                            owner, nullptr, nullptr, nullptr);
  if (!s.dialog) {
    gLastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  // Must come before the children are created, since their procedure finds the state through this
  // pointer.
  SetWindowLongPtr(s.dialog, GWLP_USERDATA, (LONG_PTR)&s);
  Child(s.dialog, "STATIC", "Basic colors:", SS_NOPREFIX, RECT{10, 6, 218, 24}, 0xFFFF);
  Child(s.dialog, kPartClass, "", 0, kBasicRect, COLOR_BOX1);
  Child(s.dialog, "STATIC", "Custom colors:", SS_NOPREFIX, RECT{10, 166, 218, 184}, 0xFFFF);
  Child(s.dialog, kPartClass, "", 0, kCustomRect, COLOR_CUSTOM1);
  HWND mix = Child(s.dialog, "BUTTON", "Define Custom Colors >>", BS_PUSHBUTTON | WS_TABSTOP, RECT{10, 240, 218, 266},
                   COLOR_MIX);
  if (s.full) EnableWindow(mix, FALSE);
  Child(s.dialog, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, RECT{10, 276, 110, 304}, IDOK);
  Child(s.dialog, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, RECT{118, 276, 218, 304}, IDCANCEL);
  // The custom-colour part, shown when fully open.
  FullChild(s, kPartClass, "", 0, kFieldRect, COLOR_RAINBOW);
  FullChild(s, kPartClass, "", 0, kBarRect, COLOR_LUMSCROLL);
  FullChild(s, kPartClass, "", 0, kSampleRect, COLOR_CURRENT);
  const char* names[3] = {"Red:", "Green:", "Blue:"};
  const int ids[3] = {COLOR_RED, COLOR_GREEN, COLOR_BLUE};
  for (int i = 0; i < 3; i++) {
    const int y = 200 + 26 * i;
    FullChild(s, "STATIC", names[i], SS_NOPREFIX, RECT{340, y + 2, 392, y + 22}, 0xFFFF);
    HWND edit = FullChild(s, "EDIT", "", ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP, RECT{394, y, 454, y + 22}, ids[i]);
    // Three digits still allow up to 999; TakeRgbFields cuts that to 255.
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
  }
  FullChild(s, "BUTTON", "Add to Custom Colors", BS_PUSHBUTTON | WS_TABSTOP, RECT{238, 276, 472, 304}, COLOR_ADD);
  ShowRgb(s);

  // Remembered so that an owner that was already disabled stays so afterwards.
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  ShowWindow(s.dialog, SW_SHOW);
  if (s.full) {
    HWND red = GetDlgItem(s.dialog, COLOR_RED);
    SetFocus(red);
    SendMessage(red, EM_SETSEL, 0, -1);
  } else {
    SetFocus(GetDlgItem(s.dialog, IDOK));
  }

  MSG m;
  // The IsWindow test ends the loop if the dialog is destroyed from elsewhere, for instance along
  // with its owner. result is then still -1 and Run returns FALSE.
  while (s.result < 0 && IsWindow(s.dialog)) {
    BOOL got = GetMessage(&m, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT was meant for the program's own loop, so it is posted again with its exit code,
      // and the dialog ends as cancelled. A GetMessage error cancels too.
      if (got == 0) PostQuitMessage((int)m.wParam);
      s.result = 0;
      break;
    }
    const bool mine = m.hwnd == s.dialog || IsChild(s.dialog, m.hwnd);
    // These keys are handled before dispatch, so the focused control never sees them; otherwise a
    // button would also click on Enter.
    if (mine && m.message == WM_KEYDOWN) {
      if (m.wParam == VK_ESCAPE) {
        s.result = 0;
        continue;
      }
      if (m.wParam == VK_TAB) {
        StepFocus(s, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
        continue;
      }
      if (m.wParam == VK_RETURN) {
        // Enter acts on the focused button if that is Cancel, Add or Define; anywhere else, the
        // number fields included, it means OK.
        const int id = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
        if (id == IDCANCEL) s.result = 0;
        else if (id == COLOR_ADD) AddToCustom(s);
        else if (id == COLOR_MIX) OpenFull(s);
        else s.result = 1;
        continue;
      }
    }
    const bool input = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                       (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) || m.message == WM_NCLBUTTONDOWN;
    if (!mine && input) continue;  // modal: input for the other windows of the thread is dropped
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The owner is enabled before the dialog is destroyed; while it is still disabled, Windows would
  // pass it over and activate some other window.
  if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(s.dialog)) DestroyWindow(s.dialog);
  // Deleted after the window is gone, when no paint can use it any more.
  if (s.field) DeleteObject(s.field);
  if (owner && IsWindowVisible(owner)) SetActiveWindow(owner);
  // The caller's colour is left untouched unless OK was chosen.
  if (s.result == 1) cc->rgbResult = s.color;
  return s.result == 1;
}

}  // namespace

}  // namespace kuv::ui

// Blocks until the dialog closes. TRUE means OK was chosen and rgbResult holds the colour; FALSE
// covers both cancelling and failing to open.
BOOL ChooseColorA(LPCHOOSECOLORA cc) { return kuv::ui::Run(cc); }
