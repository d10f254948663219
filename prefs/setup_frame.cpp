// The frame of the setup windows: a skinned topmost popup with a title bar, the window's button
// bar and rows of a label plate and a control, modal towards the rest of the program.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

namespace {
// Creates, paints and closes the popup shared by the setup windows, and handles clicks on its
// title and button bars. The caller sets the title, calls CreateSetupFrame, fills in labels and
// combos, then calls ShowSetupFrame; CloseSetupFrame undoes both steps. SetupFrame owns the skin
// pieces, window and device context in between. Positions come from the same few layout functions,
// so painting and controls line up. Missing skin pieces are replaced by plain fills of the sizes
// below.
constexpr int DEFAULT_BAR_WIDTH = 492, DEFAULT_BAR_HEIGHT = 30;      // without a skin
constexpr int DEFAULT_PLATE_WIDTH = 180, DEFAULT_PLATE_HEIGHT = 26;

// Clears each handle after deleting it, so a second call does nothing.
void FreePieces(SetupFrame& f) {
  if (f.background != nullptr) DeleteObject(f.background);
  for (HBITMAP b : {f.backgroundTile, f.buttonBar, f.plate})
    if (b != nullptr) DeleteObject(b);
  f.background = nullptr;
  f.backgroundTile = f.buttonBar = f.plate = nullptr;
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, SIZE size) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  GuardedBitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  // The bitmap has to be out of the memory context before that is deleted, as GDI will not delete
  // a bitmap still selected into one.
  SelectObject(memory, previous);
  DeleteDC(memory);
}
}  // namespace

int SetupBarTop() { return gTitleBarHeight; }

// Row 0 is the first. Passing the row count gives the bottom of the last row, which
// CreateSetupFrame uses as the client height.
int SetupRowTop(const SetupFrame&, int row) { return SetupBarTop() + SETUP_FIRST_ROW_OFFSET + row * SETUP_ROW_HEIGHT; }

int SetupControlLeft(const SetupFrame& frame) { return SETUP_EDGE + frame.plateSize.cx + SETUP_EDGE; }

// On failure the pieces are freed and f.window stays null, so nothing is left to close. The labels
// are emptied here and must be filled in afterwards. The window procedure gets its creation
// messages while f.window is still null.
bool CreateSetupFrame(SetupFrame& f, const char* className, WNDPROC proc, const char* barName, int rows) {
  f.className = className;
  f.window = nullptr;
  f.dc = nullptr;
  f.destroying = 0;
  f.rows = std::clamp(rows, 0, SETUP_MAX_ROWS);
  for (auto& label : f.labels) label[0] = '\0';
  f.buttonBar = LoadSkinPiece(barName);
  f.plate = LoadSkinPiece("OBU_BkPlate_01");
  f.backgroundTile = LoadSkinPiece("OBU_Bkgrnd_03");
  f.background = f.backgroundTile != nullptr ? CreatePatternBrush(f.backgroundTile) : nullptr;
  // The bar's width also sets the window's width, so a size is needed even when the piece did not
  // load.
  f.barSize = f.buttonBar != nullptr ? BitmapSize(f.buttonBar) : SIZE{DEFAULT_BAR_WIDTH, DEFAULT_BAR_HEIGHT};
  f.plateSize = f.plate != nullptr ? BitmapSize(f.plate) : SIZE{DEFAULT_PLATE_WIDTH, DEFAULT_PLATE_HEIGHT};

  WNDCLASS wc{};
  // CS_OWNDC gives the window a context of its own, which f.dc can hold until the close.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = proc;
  wc.hInstance = gInstance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = className;
  // A window destroyed from outside could not take its class with it (the class was still in
  // use while the window went): that registration is dropped first.
  UnregisterClass(className, gInstance);
  if (RegisterClass(&wc) == 0) {
    FreePieces(f);
    return false;
  }
  const int width = f.barSize.cx + gFrameExtraWidth;
  const int height = SetupRowTop(f, f.rows) + gFrameExtraHeight;
  int x = -1, y = -1;
  PositionPopup(x, y, width, height);
  // Created hidden, so controls can be added before ShowSetupFrame. gMainWindow is the owner,
  // which keeps the popup above it, and WS_CLIPCHILDREN keeps background painting off the combos.
  f.window = CreateWindowEx(WS_EX_TOPMOST, className, f.title, WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN, x, y, width,
                            height, gMainWindow, nullptr, gInstance, nullptr);
  if (f.window == nullptr) {
    UnregisterClass(className, gInstance);
    FreePieces(f);
    return false;
  }
  f.dc = GetDC(f.window);
  return true;
}

void ShowSetupFrame(SetupFrame& f) {
  // Noted before the popup is activated, so the close can return to the window used before.
  f.previousActive = gActiveWindow;
  ShowWindow(f.window, SW_SHOW);
  ActivateWindow(f.window);
  EnterSetupModal();
}

// Serves two routes: a direct call destroys the window here, while a nonzero f.destroying says
// that is already under way. A second call returns at once.
void CloseSetupFrame(SetupFrame& f) {
  if (f.window == nullptr) return;
  HWND window = f.window;
  f.window = nullptr;  // first: destroying the window comes back here through WM_DESTROY
  if (f.dc != nullptr) ReleaseDC(window, f.dc);
  f.dc = nullptr;
  if (!f.destroying && IsWindow(window)) DestroyWindow(window);
  f.destroying = 0;
  // Fails quietly while the window is still being destroyed; the next CreateSetupFrame then
  // removes the class.
  UnregisterClass(f.className, gInstance);
  FreePieces(f);
  LeaveSetupModal(f.previousActive);
  f.previousActive = nullptr;
}

// Sets plain flags and keeps no count, so one LeaveSetupModal ends the modal state however often
// it was entered.
void EnterSetupModal() {
  DisableAllWindows();
  gModalUiOpen = 1;
  gFileDialogOpen = 1;
}

void LeaveSetupModal(HWND previousActive) {
  EnableAllWindows();
  gModalUiOpen = 0;
  gFileDialogOpen = 0;
  // The earlier window may have been closed meanwhile, in which case the main window is activated.
  ActivateWindow(previousActive != nullptr && IsWindow(previousActive) ? previousActive : gMainWindow);
}

HWND CreateSetupCombo(SetupFrame& f, int row, int id, int width) {
  RECT client;
  GetClientRect(f.window, &client);
  const int left = SetupControlLeft(f);
  // A width of 0 or less stretches the combo to the right edge, less the margin.
  if (width <= 0) width = client.right - SETUP_EDGE - left;
  // For a combo box the height given here includes the dropped list, not just the closed control.
  HWND combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, left,
                              SetupRowTop(f, row) + 1, width, SETUP_DROP_HEIGHT, f.window,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), gInstance, nullptr);
  if (combo != nullptr && gUiFont != nullptr) SendMessage(combo, WM_SETFONT, reinterpret_cast<WPARAM>(gUiFont), 0);
  return combo;
}

void PaintSetupFrame(SetupFrame& f, HDC dc) {
  RECT client;
  GetClientRect(f.window, &client);
  // The background goes first because it covers the whole client area, including where the bars
  // and plates are drawn next.
  FillRect(dc, &client, f.background != nullptr ? f.background : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  PaintTitleBar(f.window, dc, 0, 0);
  if (gUiFont != nullptr) SelectObject(dc, gUiFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT caption{CAPTION_INSET, 0, client.right - SETUP_EDGE, gTitleBarHeight};
  DrawText(dc, f.title, -1, &caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  const int barTop = SetupBarTop();
  if (f.buttonBar != nullptr) {
    DrawBitmap(dc, f.buttonBar, 0, barTop, f.barSize);
  } else {
    RECT bar{0, barTop, f.barSize.cx, barTop + f.barSize.cy};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  }
  SetTextColor(dc, RGB(0, 0, 0));
  for (int row = 0; row < f.rows; ++row) {
    // A row without a label gets no plate, so callers can leave gaps.
    if (f.labels[row][0] == '\0') continue;
    const int top = SetupRowTop(f, row);
    RECT plate{SETUP_EDGE, top, SETUP_EDGE + f.plateSize.cx, top + f.plateSize.cy};
    if (f.plate != nullptr)
      DrawBitmap(dc, f.plate, plate.left, plate.top, f.plateSize);
    else
      FillRect(dc, &plate, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    DrawText(dc, f.labels[row], -1, &plate, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
}

// Returns 0 when no button was hit, otherwise the button's index plus 1, so a hit on buttons[2]
// gives 3. The click position comes from gLastClickY and its companions, which must be set
// beforehand.
int SetupFrameClick(SetupFrame& f, const RECT* buttons, int buttonCount) {
  if (gLastClickY < gTitleBarHeight) {
    StartCaptionDrag(f.window);
    return 0;
  }
  const int barTop = SetupBarTop();
  if (gLastClickY >= barTop + SETUP_FIRST_ROW_OFFSET) return 0;
  // Button rectangles are relative to the bar, so its top is passed as the offset. Where two
  // overlap, the first wins.
  for (int i = 0; i < buttonCount; ++i)
    if (IsLastClickInRect(&buttons[i], 0, barTop)) return i + 1;
  return 0;
}

// The high bit of GetKeyState means the key is down. While an up or down arrow is held, the user
// is stepping through the list, so the change does not yet count as a choice.
bool SetupComboChoiceTaken() { return !(GetKeyState(VK_UP) & 0x8000) && !(GetKeyState(VK_DOWN) & 0x8000); }
