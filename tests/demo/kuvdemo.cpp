// A small program that shows the platform layer on a display: a main window with a caption
// (drag it to move it), a menu bar, an edit field and a combo box, showing text, two bitmaps
// from a resource archive, a moving rectangle, a mark where it was last clicked and the last
// key; a popup menu on a right click; the open dialog from File > Open; and a topmost window
// counting clicks.
//
//   kuvdemo                  runs until the main window is closed or Esc is pressed
//   kuvdemo --smoke FILE     draws a fixed scene, clicks the main window (through the display
//                            server under X11), and writes the main window's pixels as seen
//                            on the display to FILE (BMP); exit status 0 on success
//   kuvdemo --smoke-controls FOLDER OUT
//                            opens the File menu from the bar and chooses Open, picks a file of
//                            FOLDER in the open dialog, types into the edit field, drops the
//                            combo box and picks from it, picks from the popup menu; writes the
//                            screen around each open menu, list or dialog (OUT-menu.bmp,
//                            OUT-dialog.bmp, OUT-combo.bmp, OUT-popup.bmp) and the main window
//                            at the end (OUT-main.bmp); exit status 0 on success
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "win32.h"
#include "win32_display_testing.h"
#include "win32_gdi_testing.h"
#include "win32_testing.h"

namespace {

constexpr int kMainX = 40, kMainY = 40, kMainW = 360, kMainH = 290;
constexpr UINT_PTR kMoveTimer = 1;
constexpr UINT_PTR kStepTimer = 2;  // smoke runs: re-checks the script, and its deadline

// Child controls and menu commands.
constexpr int ID_NAME = 10, ID_MODE = 11;
enum : UINT {
  IDM_OPEN = 101,
  IDM_EXIT,
  IDM_LANE = 111,
  IDM_CLICKS,
  IDM_SPARE,
  IDM_ABOUT = 121,
  IDP_GAIN = 201,
  IDP_PAN,
  IDP_MUTE,
  IDP_SOLO,
  IDP_PHASE,
  IDP_RESET,
};

const char* const kModes[] = {"Mono", "Stereo", "Left only", "Right only", "Mid/side", "Swapped", "Off"};

struct DemoState {
  HMODULE archive = nullptr;
  HBITMAP checker = nullptr, gradient = nullptr;
  HFONT font = nullptr;
  int rectX = 10;
  POINT lastClick{-1, -1};
  int clicks = 0;
  char lastKey[64] = "no key yet";
  char status[256] = "right-click for the popup menu";
  HWND main = nullptr, topmost = nullptr, name = nullptr, mode = nullptr;
  HMENU bar = nullptr, popup = nullptr;
  bool laneMoving = true;
  std::string openFolder;   // where the open dialog starts (empty: the current folder)
  UINT menuSelected = 0;    // the item last highlighted in a menu (WM_MENUSELECT)
};
DemoState gDemo;

// A bitmap as BMP data, from a pixel function.
std::vector<BYTE> MakeBmp(int w, int h, DWORD (*pixel)(int, int)) {
  std::vector<DWORD> px((size_t)w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * w + x] = pixel(x, y);
  std::vector<BYTE> file;
  KuvEncodeBmp(px.data(), w, h, file);
  return file;
}

// Writes a two-bitmap archive next to the output and opens it as a data library.
bool OpenArchive(const std::string& path) {
  auto checker = MakeBmp(16, 16, [](int x, int y) -> DWORD { return ((x / 4 + y / 4) & 1) ? 0x202060u : 0xE0E0F0u; });
  auto gradient = MakeBmp(48, 16, [](int x, int y) -> DWORD { return (DWORD)((x * 5) << 16 | (y * 15) << 8 | 0x40); });
  KUV_ARCHIVE_ITEM items[] = {
      {RT_BITMAP, "CHECKER", checker.data(), (DWORD)checker.size()},
      {RT_BITMAP, "GRADIENT", gradient.data(), (DWORD)gradient.size()},
  };
  if (!KuvWriteResourceArchive(path.c_str(), items, 2)) return false;
  gDemo.archive = LoadLibraryEx(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!gDemo.archive) return false;
  gDemo.checker = LoadBitmap(gDemo.archive, "CHECKER");
  gDemo.gradient = LoadBitmap(gDemo.archive, "GRADIENT");
  return gDemo.checker && gDemo.gradient;
}

void DrawBitmap(HDC hdc, HBITMAP bm, int x, int y) {
  BITMAP info;
  GetObject(bm, sizeof info, &info);
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bm);
  BitBlt(hdc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// The moving rectangle's lane, drawn through a window DC outside any paint cycle.
void DrawLane(HDC hdc) {
  RECT lane{0, 180, kMainW, 200};
  FillRect(hdc, &lane, (HBRUSH)GetStockObject(WHITE_BRUSH));
  RECT box{gDemo.rectX, 182, gDemo.rectX + 30, 198};
  HBRUSH br = CreateSolidBrush(RGB(200, 40, 40));
  FillRect(hdc, &box, br);
  DeleteObject(br);
}

void PaintMain(HWND hwnd, HDC hdc) {
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectObject(hdc, gDemo.font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(20, 20, 80));
  RECT title{10, 8, client.right - 10, 30};
  DrawText(hdc, "KUV64 platform demo", -1, &title, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  RECT keyLine{10, 34, client.right - 10, 54};
  DrawText(hdc, gDemo.lastKey, -1, &keyLine, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  RECT statusLine{10, 124, client.right - 10, 144};
  DrawText(hdc, gDemo.status, -1, &statusLine, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  DrawBitmap(hdc, gDemo.checker, 10, 64);
  DrawBitmap(hdc, gDemo.gradient, 34, 64);
  if (gDemo.lastClick.x >= 0) {
    RECT mark{gDemo.lastClick.x - 3, gDemo.lastClick.y - 3, gDemo.lastClick.x + 4, gDemo.lastClick.y + 4};
    HBRUSH br = CreateSolidBrush(RGB(0, 140, 0));
    FillRect(hdc, &mark, br);
    DeleteObject(br);
  }
  SelectObject(hdc, oldFont);
  DrawLane(hdc);
}

void SetStatus(const char* text) {
  std::snprintf(gDemo.status, sizeof gDemo.status, "%s", text);
  InvalidateRect(gDemo.main, nullptr, TRUE);
}

// ---- Menus ----

bool CreateMenus() {
  HMENU file = CreatePopupMenu(), view = CreatePopupMenu(), help = CreatePopupMenu();
  gDemo.bar = CreateMenu();
  gDemo.popup = CreatePopupMenu();
  if (!file || !view || !help || !gDemo.bar || !gDemo.popup) return false;
  AppendMenu(file, MF_STRING, IDM_OPEN, "&Open...\tCtrl+O");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, IDM_EXIT, "E&xit\tEsc");
  AppendMenu(view, MF_STRING | MF_CHECKED, IDM_LANE, "Moving &lane");
  AppendMenu(view, MF_STRING | MF_CHECKED, IDM_CLICKS, "&Clicks window");
  AppendMenu(view, MF_SEPARATOR, 0, nullptr);
  AppendMenu(view, MF_STRING | MF_GRAYED, IDM_SPARE, "&Spare");
  AppendMenu(help, MF_STRING, IDM_ABOUT, "&About");
  AppendMenu(gDemo.bar, MF_POPUP, (UINT_PTR)file, "&File");
  AppendMenu(gDemo.bar, MF_POPUP, (UINT_PTR)view, "&View");
  AppendMenu(gDemo.bar, MF_POPUP, (UINT_PTR)help, "&Help");
  // The popup menu: two columns with a line between them, a check, a grey and a default item.
  AppendMenu(gDemo.popup, MF_STRING, IDP_GAIN, "&Gain");
  AppendMenu(gDemo.popup, MF_STRING, IDP_PAN, "&Pan");
  AppendMenu(gDemo.popup, MF_STRING | MF_CHECKED, IDP_MUTE, "&Mute");
  AppendMenu(gDemo.popup, MF_STRING | MF_MENUBARBREAK, IDP_SOLO, "&Solo");
  AppendMenu(gDemo.popup, MF_STRING | MF_GRAYED, IDP_PHASE, "P&hase");
  AppendMenu(gDemo.popup, MF_STRING, IDP_RESET, "&Reset\tR");
  SetMenuDefaultItem(gDemo.popup, IDP_RESET, FALSE);
  return true;
}

void ShowPopupMenu(int screenX, int screenY) {
  UINT id = (UINT)TrackPopupMenu(gDemo.popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screenX, screenY, 0, gDemo.main, nullptr);
  if (!id) {
    SetStatus("popup: nothing chosen");
    return;
  }
  char text[64] = "", line[96];
  GetMenuString(gDemo.popup, id, text, sizeof text, MF_BYCOMMAND);
  if (char* tab = std::strchr(text, '\t')) *tab = 0;
  std::string plain;
  for (const char* c = text; *c; c++) {
    if (*c != '&') plain += *c;
  }
  if (id == IDP_MUTE || id == IDP_SOLO) {
    UINT checked = GetMenuState(gDemo.popup, id, MF_BYCOMMAND) & MF_CHECKED;
    CheckMenuItem(gDemo.popup, id, MF_BYCOMMAND | (checked ? MF_UNCHECKED : MF_CHECKED));
  }
  std::snprintf(line, sizeof line, "popup: %s", plain.c_str());
  SetStatus(line);
}

// ---- The open dialog ----

void (*gDialogStep)(HWND dialog) = nullptr;  // smoke runs: drives the dialog on each tick

UINT_PTR CALLBACK OpenHook(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_NOTIFY && ((NMHDR*)lParam)->code == CDN_INITDONE && gDialogStep) {
    SetTimer(hook, 1, 20, nullptr);
    return 0;
  }
  if (msg == WM_TIMER && gDialogStep) {
    gDialogStep(GetParent(hook));
    return 0;
  }
  return 0;
}

void OpenFile() {
  char path[1024] = "";
  OPENFILENAME ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = gDemo.main;
  ofn.lpstrFilter = "Mix files (*.kmx)\0*.kmx\0All files\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.lpstrInitialDir = gDemo.openFolder.empty() ? nullptr : gDemo.openFolder.c_str();
  ofn.lpstrTitle = "Open a mix";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_EXPLORER | OFN_NOCHANGEDIR;
  ofn.lpfnHook = OpenHook;
  char line[160];
  if (GetOpenFileName(&ofn)) std::snprintf(line, sizeof line, "opened %s", path + ofn.nFileOffset);
  else std::snprintf(line, sizeof line, "open: cancelled");
  SetStatus(line);
}

// ---- Windows ----

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void OnCommand(HWND hwnd, UINT id, UINT code, HWND control) {
  switch (id) {
    case IDM_OPEN: OpenFile(); return;
    case IDM_EXIT: DestroyWindow(hwnd); return;
    case IDM_LANE:
      gDemo.laneMoving = !gDemo.laneMoving;
      CheckMenuItem(gDemo.bar, IDM_LANE, MF_BYCOMMAND | (gDemo.laneMoving ? MF_CHECKED : MF_UNCHECKED));
      return;
    case IDM_CLICKS: {
      bool shown = IsWindowVisible(gDemo.topmost);
      ShowWindow(gDemo.topmost, shown ? SW_HIDE : SW_SHOWNA);
      CheckMenuItem(gDemo.bar, IDM_CLICKS, MF_BYCOMMAND | (shown ? MF_UNCHECKED : MF_CHECKED));
      return;
    }
    case IDM_ABOUT:
      MessageBox(hwnd, "KUV64 platform demo", "About", MB_OK | MB_ICONINFORMATION);
      return;
    case ID_MODE:
      if (code == CBN_SELCHANGE) {
        int sel = (int)SendMessage(control, CB_GETCURSEL, 0, 0);
        char line[96];
        std::snprintf(line, sizeof line, "mode: %s", sel >= 0 && sel < (int)std::size(kModes) ? kModes[sel] : "?");
        SetStatus(line);
      }
      return;
  }
}

LRESULT CALLBACK TopmostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    char text[64];
    std::snprintf(text, sizeof text, "clicks: %d", gDemo.clicks);
    RECT r;
    GetClientRect(hwnd, &r);
    SelectObject(hdc, gDemo.font);
    SetBkMode(hdc, TRANSPARENT);
    DrawText(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool CreateWindows() {
  WNDCLASS wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = "KuvDemoMain";
  if (!RegisterClass(&wc)) return false;
  wc.lpfnWndProc = TopmostProc;
  wc.hCursor = LoadCursor(nullptr, IDC_HAND);
  wc.hbrBackground = (HBRUSH)(COLOR_INFOBK + 1);
  wc.lpszClassName = "KuvDemoTopmost";
  if (!RegisterClass(&wc)) return false;
  if (!CreateMenus()) return false;
  gDemo.font = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  gDemo.main = CreateWindowEx(0, "KuvDemoMain", "KUV64 demo", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, kMainX, kMainY,
                              kMainW, kMainH, nullptr, gDemo.bar, nullptr, nullptr);
  gDemo.topmost = CreateWindowEx(WS_EX_TOPMOST, "KuvDemoTopmost", "Topmost", WS_POPUP | WS_CAPTION, kMainX + kMainW + 20,
                                 kMainY, 200, 100, nullptr, nullptr, nullptr, nullptr);
  if (!gDemo.main || !gDemo.topmost) return false;
  gDemo.name = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_UPPERCASE,
                              10, 92, 160, 24, gDemo.main, (HMENU)(INT_PTR)ID_NAME, nullptr, nullptr);
  gDemo.mode = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 180, 92,
                              160, 130, gDemo.main, (HMENU)(INT_PTR)ID_MODE, nullptr, nullptr);
  if (!gDemo.name || !gDemo.mode) return false;
  SendMessage(gDemo.name, EM_LIMITTEXT, 24, 0);
  for (const char* m : kModes) SendMessage(gDemo.mode, CB_ADDSTRING, 0, (LPARAM)m);
  SendMessage(gDemo.mode, CB_SETCURSEL, 0, 0);
  ShowWindow(gDemo.main, SW_SHOW);
  ShowWindow(gDemo.topmost, SW_SHOWNA);
  UpdateWindow(gDemo.main);
  UpdateWindow(gDemo.topmost);
  return true;
}

// ---- Smoke runs ----

bool gX11 = false;

bool PumpUntil(bool (*done)(), DWORD timeoutMs) {
  DWORD start = GetTickCount();
  MSG m;
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    KuvDisplayFlush(100);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  return true;
}

// A left click at a screen point: through the X server under X11 (which moves the pointer
// there first), otherwise injected as the same move, press and release.
bool Click(POINT screen) {
  if (gX11) return KuvDisplayServerClick(screen.x, screen.y);
  KuvInjectMouse(WM_MOUSEMOVE, screen.x, screen.y, 0, 0);
  KuvInjectMouse(WM_LBUTTONDOWN, screen.x, screen.y, 0, 0);
  KuvInjectMouse(WM_LBUTTONUP, screen.x, screen.y, 0, 0);
  return true;
}

void Key(UINT vk) {
  KuvInjectKey(vk, TRUE);
  KuvInjectKey(vk, FALSE);
}

POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RECT Union(RECT a, const RECT& b) {
  UnionRect(&a, &a, &b);
  return a;
}

BOOL CALLBACK CollectVisible(HWND hwnd, LPARAM list) {
  if (IsWindowVisible(hwnd)) ((std::vector<HWND>*)list)->push_back(hwnd);
  return TRUE;
}

// What the headless display holds for a screen rectangle: the visible top-level windows'
// pixels from the bottom of the stacking order up, over a black desktop.
bool ComposeScreen(const RECT& area, std::vector<DWORD>& px, int& w, int& h) {
  w = area.right - area.left;
  h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return false;
  px.assign((size_t)w * h, 0);
  std::vector<HWND> order;  // top first
  EnumWindows(CollectVisible, (LPARAM)&order);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    RECT wr;
    GetWindowRect(*it, &wr);
    std::vector<DWORD> win;
    int ww = 0, wh = 0;
    HDC dc = GetWindowDC(*it);
    BOOL ok = KuvReadDcPixels(dc, nullptr, win, ww, wh);
    ReleaseDC(*it, dc);
    if (!ok) return false;
    for (int y = 0; y < wh; y++) {
      int sy = wr.top + y - area.top;
      if (sy < 0 || sy >= h) continue;
      for (int x = 0; x < ww; x++) {
        int sx = wr.left + x - area.left;
        if (sx >= 0 && sx < w) px[(size_t)sy * w + sx] = win[(size_t)y * ww + x];
      }
    }
  }
  return true;
}

bool WriteBmp(const std::string& path, const std::vector<DWORD>& px, int w, int h) {
  std::vector<BYTE> file;
  if (!KuvEncodeBmp(px.data(), w, h, file)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && written;
}

// The controls' smoke script. Menus and the open dialog run modal loops of their own: the
// steps inside them run from WM_ENTERIDLE (menus) and from the dialog hook's timer, each one
// waiting for what the previous one caused before it captures the screen or acts.
enum Phase {
  PH_BAR_CLICKED,     // File clicked on the bar: wait for its menu, then press Down
  PH_BAR_DOWN,        // wait for Open to be highlighted: capture, press Enter
  PH_DIALOG_SHOWN,    // wait for the dialog's list: click the second file
  PH_DIALOG_PICKED,   // wait for the name field to show it: capture, press Enter
  PH_DIALOG_CLOSED,   // back in the main window: click the edit field and type
  PH_POPUP_SHOWN,     // wait for the popup menu: press Down and Right
  PH_POPUP_MOVED,     // wait for Solo to be highlighted: capture, press Enter
  PH_DONE,
};

struct Smoke {
  std::string out;
  Phase phase = PH_BAR_CLICKED;
  int failure = 0;            // exit status of the first failure
  DWORD deadline = 0;
};
Smoke gSmoke;

void Fail(int code, const char* what) {
  if (!gSmoke.failure) {
    gSmoke.failure = code;
    std::fprintf(stderr, "kuvdemo: %s\n", what);
  }
}

bool CaptureArea(const char* scene, const RECT& area) {
  if (!KuvDisplayFlush(5000)) {
    Fail(6, "the display did not catch up");
    return false;
  }
  std::vector<DWORD> px;
  int w = 0, h = 0;
  bool ok = gX11 ? KuvDisplayServerScreenPixels(&area, px, w, h) : ComposeScreen(area, px, w, h);
  if (!ok || !WriteBmp(gSmoke.out + "-" + scene + ".bmp", px, w, h)) {
    Fail(7, "cannot capture the screen");
    return false;
  }
  return true;
}

RECT WindowRectOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Steps inside a menu's modal loop; `popup` is the window of the menu shown (null for none).
void MenuIdle(HWND popup) {
  if (!popup || !IsWindowVisible(popup)) return;
  RECT area = Union(WindowRectOf(gDemo.main), WindowRectOf(popup));
  switch (gSmoke.phase) {
    case PH_BAR_CLICKED:
      gSmoke.phase = PH_BAR_DOWN;
      Key(VK_DOWN);
      break;
    case PH_BAR_DOWN:
      if (gDemo.menuSelected != IDM_OPEN) break;
      CaptureArea("menu", area);
      gSmoke.phase = PH_DIALOG_SHOWN;
      Key(VK_RETURN);
      break;
    case PH_POPUP_SHOWN:
      gSmoke.phase = PH_POPUP_MOVED;
      Key(VK_DOWN);
      Key(VK_RIGHT);
      break;
    case PH_POPUP_MOVED:
      if (gDemo.menuSelected != IDP_SOLO) break;
      CaptureArea("popup", area);
      gSmoke.phase = PH_DONE;
      Key(VK_RETURN);
      break;
    default:
      break;
  }
}

// Steps inside the open dialog's modal loop, on each tick of its hook's timer.
void DialogStep(HWND dialog) {
  HWND list = GetDlgItem(dialog, lst1);
  char name[64] = "";
  GetDlgItemText(dialog, edt1, name, sizeof name);
  switch (gSmoke.phase) {
    case PH_DIALOG_SHOWN: {
      // The list shows "..", the folder "[sets]", then alpha.kmx, beta.kmx, gamma.kmx.
      if (!IsWindowVisible(dialog) || SendMessage(list, LB_GETCOUNT, 0, 0) != 5) break;
      RECT item;
      if (SendMessage(list, LB_GETITEMRECT, 3, (LPARAM)&item) == LB_ERR) break;
      POINT p = CentreOf(item);
      ClientToScreen(list, &p);
      gSmoke.phase = PH_DIALOG_PICKED;
      if (!Click(p)) Fail(3, "cannot click the dialog's list");
      break;
    }
    case PH_DIALOG_PICKED:
      if (std::strcmp(name, "beta.kmx") != 0) break;
      CaptureArea("dialog", WindowRectOf(dialog));
      gSmoke.phase = PH_DIALOG_CLOSED;
      Key(VK_RETURN);
      break;
    default:
      break;
  }
}

bool DialogClosed() { return gSmoke.phase >= PH_DIALOG_CLOSED && std::strstr(gDemo.status, "opened") != nullptr; }

bool Failed() { return gSmoke.failure != 0; }

// The step timer: ends a script that has run out of time, and makes the menu loop go idle
// again now and then (WM_ENTERIDLE follows every message it serves).
void OnStepTimer() {
  if (GetTickCount() - gSmoke.deadline < 0x80000000u && !gSmoke.failure) {
    Fail(10, "the script ran out of time");
    EndMenu();
    if (HWND dialog = FindWindow("KuvFileDialog", nullptr)) PostMessage(dialog, WM_CLOSE, 0, 0);
  }
}

int SmokeControls(const std::string& out) {
  gSmoke.out = out;
  gSmoke.deadline = GetTickCount() + 8000;
  gDialogStep = DialogStep;
  SetTimer(gDemo.main, kStepTimer, 50, nullptr);
  std::fprintf(stderr, "kuvdemo: display %s\n", KuvDisplayName());
  KuvDisplayFlush(2000);

  // The menu bar's File menu, its Open item and the open dialog.
  RECT fileItem;
  if (!GetMenuItemRect(gDemo.main, gDemo.bar, 0, &fileItem)) return 3;
  if (!Click(CentreOf(fileItem))) return 3;
  if (!PumpUntil([] { return DialogClosed() || Failed(); }, 9000)) Fail(4, "the menu or the dialog did not finish");
  if (Failed()) return gSmoke.failure;

  // The edit field: typed into (upper-cased as it goes).
  RECT r = WindowRectOf(gDemo.name);
  if (!Click(POINT{r.left + 20, (r.top + r.bottom) / 2})) return 3;
  if (!PumpUntil([] { return GetFocus() == gDemo.name; }, 3000)) return 4;
  const UINT typed[] = {'M', 'I', 'X', VK_SPACE, '1', '2'};  // without Shift: "mix 12"
  for (UINT vk : typed) Key(vk);
  if (!PumpUntil([] {
        char text[32] = "";
        GetWindowText(gDemo.name, text, sizeof text);
        return std::strcmp(text, "MIX 12") == 0;
      }, 3000)) {
    char text[32] = "";
    GetWindowText(gDemo.name, text, sizeof text);
    std::fprintf(stderr, "kuvdemo: the edit field shows \"%s\"\n", text);
    return 5;
  }

  // The combo box, dropped: its list is a window of its own over the main window.
  if (!Click(CentreOf(WindowRectOf(gDemo.mode)))) return 3;
  if (!PumpUntil([] { return SendMessage(gDemo.mode, CB_GETDROPPEDSTATE, 0, 0) != 0; }, 3000)) return 4;
  RECT dropped;
  SendMessage(gDemo.mode, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&dropped);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  if (!CaptureArea("combo", Union(WindowRectOf(gDemo.main), dropped))) return gSmoke.failure;
  Key(VK_DOWN);
  Key(VK_RETURN);
  if (!PumpUntil([] { return SendMessage(gDemo.mode, CB_GETCURSEL, 0, 0) == 1; }, 3000)) {
    std::fprintf(stderr, "kuvdemo: the combo box selects %d\n", (int)SendMessage(gDemo.mode, CB_GETCURSEL, 0, 0));
    return 5;
  }

  // The popup menu of a right click in the main window.
  gSmoke.phase = PH_POPUP_SHOWN;
  POINT at{250, 160};
  ClientToScreen(gDemo.main, &at);
  KuvInjectMouse(WM_MOUSEMOVE, at.x, at.y, 0, 0);
  KuvInjectMouse(WM_RBUTTONDOWN, at.x, at.y, 0, 0);
  KuvInjectMouse(WM_RBUTTONUP, at.x, at.y, 0, 0);
  if (!PumpUntil([] { return Failed() || std::strcmp(gDemo.status, "popup: Solo") == 0; }, 5000)) return 4;
  if (Failed()) return gSmoke.failure;

  // The main window at the end.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  UpdateWindow(gDemo.main);
  if (!KuvDisplayFlush(5000)) return 6;
  std::vector<DWORD> px;
  int w = 0, h = 0;
  if (gX11) {
    if (!KuvDisplayServerPixels(gDemo.main, px, w, h)) return 7;
  } else {
    HDC wdc = GetWindowDC(gDemo.main);
    BOOL ok = KuvReadDcPixels(wdc, nullptr, px, w, h);
    ReleaseDC(gDemo.main, wdc);
    if (!ok) return 7;
  }
  if (!WriteBmp(out + "-main.bmp", px, w, h)) return 9;
  KillTimer(gDemo.main, kStepTimer);
  return 0;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      PaintMain(hwnd, hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      gDemo.lastClick = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      gDemo.clicks++;
      std::snprintf(gDemo.lastKey, sizeof gDemo.lastKey, "%s at %d,%d",
                    msg == WM_LBUTTONDBLCLK ? "double click" : "click", (int)gDemo.lastClick.x, (int)gDemo.lastClick.y);
      InvalidateRect(hwnd, nullptr, TRUE);
      if (gDemo.topmost) InvalidateRect(gDemo.topmost, nullptr, TRUE);
      return 0;
    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (lParam == -1) {  // from the keyboard: at the window's corner
        at = POINT{20, 20};
        ClientToScreen(hwnd, &at);
      }
      ShowPopupMenu(at.x, at.y);
      return 0;
    }
    case WM_MENUSELECT:
      gDemo.menuSelected = HIWORD(wParam) == 0xFFFF ? 0 : LOWORD(wParam);
      return 0;
    case WM_ENTERIDLE:
      if (wParam == MSGF_MENU && !gSmoke.out.empty()) MenuIdle((HWND)lParam);
      return 0;
    case WM_COMMAND:
      OnCommand(hwnd, LOWORD(wParam), HIWORD(wParam), (HWND)lParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        DestroyWindow(hwnd);
        return 0;
      }
      if (wParam == 'O' && GetKeyState(VK_CONTROL) < 0) {
        OpenFile();
        return 0;
      }
      break;
    case WM_CHAR:
      std::snprintf(gDemo.lastKey, sizeof gDemo.lastKey, "key '%c' (code %u)", (char)wParam, (unsigned)wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_TIMER:
      if (wParam == kMoveTimer) {
        if (!gDemo.laneMoving) return 0;
        gDemo.rectX = (gDemo.rectX + 4) % (kMainW - 40);
        HDC hdc = GetDC(hwnd);
        DrawLane(hdc);
        ReleaseDC(hwnd, hdc);
        return 0;
      }
      if (wParam == kStepTimer) {
        OnStepTimer();
        return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int Smoke(const char* out) {
  // A fixed scene: the rectangle moved by five steps through the window DC.
  HDC hdc = GetDC(gDemo.main);
  for (int i = 0; i < 5; i++) {
    gDemo.rectX += 12;
    DrawLane(hdc);
  }
  ReleaseDC(gDemo.main, hdc);
  POINT click{100, 150};
  POINT screen = click;
  ClientToScreen(gDemo.main, &screen);
  std::fprintf(stderr, "kuvdemo: display %s\n", KuvDisplayName());
  KuvDisplayFlush(2000);
  if (gX11) {
    if (!KuvDisplayServerClick(screen.x, screen.y)) return 3;
  } else {
    KuvInjectMouse(WM_LBUTTONDOWN, screen.x, screen.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, screen.x, screen.y, 0, 0);
  }
  if (!PumpUntil([] { return gDemo.clicks > 0; }, 5000)) {
    std::fprintf(stderr, "kuvdemo: the click did not arrive\n");
    return 4;
  }
  KuvInjectKey('K', TRUE);
  KuvInjectKey('K', FALSE);
  if (!PumpUntil([] { return std::strncmp(gDemo.lastKey, "key", 3) == 0; }, 5000)) return 5;
  UpdateWindow(gDemo.main);
  UpdateWindow(gDemo.topmost);
  if (!KuvDisplayFlush(5000)) return 6;
  std::vector<DWORD> px;
  int w = 0, h = 0;
  if (gX11) {
    if (!KuvDisplayServerPixels(gDemo.main, px, w, h)) return 7;
  } else {
    HDC wdc = GetWindowDC(gDemo.main);
    BOOL ok = KuvReadDcPixels(wdc, nullptr, px, w, h);
    ReleaseDC(gDemo.main, wdc);
    if (!ok) return 7;
  }
  return WriteBmp(out, px, w, h) ? 0 : 9;
}

}  // namespace

int main(int argc, char** argv) {
  const char* smokeOut = argc == 3 && std::strcmp(argv[1], "--smoke") == 0 ? argv[2] : nullptr;
  bool controls = argc == 4 && std::strcmp(argv[1], "--smoke-controls") == 0;
  if (controls) {
    gDemo.openFolder = argv[2];
    smokeOut = argv[3];
  }
  std::string archive = smokeOut ? std::string(smokeOut) + ".kuvres" : "kuvdemo.kuvres";
  if (!OpenArchive(archive)) {
    std::fprintf(stderr, "kuvdemo: cannot build the demo archive %s\n", archive.c_str());
    return 2;
  }
  if (!CreateWindows()) {
    std::fprintf(stderr, "kuvdemo: cannot create the windows\n");
    return 2;
  }
  gX11 = std::strcmp(KuvDisplayName(), "x11") == 0;
  if (smokeOut) {
    int rc = controls ? SmokeControls(smokeOut) : Smoke(smokeOut);
    if (IsWindow(gDemo.main)) DestroyWindow(gDemo.main);  // its controls free what they hold
    std::remove(archive.c_str());
    return rc;
  }
  SetTimer(gDemo.main, kMoveTimer, 40, nullptr);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  FreeLibrary(gDemo.archive);
  std::remove(archive.c_str());
  return 0;
}
