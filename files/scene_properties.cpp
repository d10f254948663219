// The Scene Properties window: one on/off cell per recall-scope byte of the current scene, the
// group buttons, the fade box and the partial channels list. Nothing reaches the scene file
// until Ok or Enter.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "model/model.h"
#include "views/views.h"

// Edits the current scene's recall scope in memory and saves it on request. Opening creates the
// popup with its list and fade box, reads the scene header, and then either selects the scene's
// partial channels or takes the partials from the selection. Cells and buttons are areas of the
// skin bitmap, so a click is matched by coordinates, changes bytes of gScenePropertiesScope and
// repaints what changed. Saving reads the fade box, writes the header and closes, in that order.
// The file's static handles belong to one window at a time and are null once it has closed.
HWND gScenePropertiesWindow = nullptr;

namespace {
constexpr int SB_PROPS = SkinSlot("Mixer_Scene_Properties");
constexpr int SB_PROPS_ON = SkinSlot("Mixer_Scene_Properties_Sw");
constexpr int PARTIAL_LIST_ID = 1230, FADE_BOX_ID = 1232;
constexpr int DEFAULT_WIDTH = 760, DEFAULT_HEIGHT = 560;  // without a skin
constexpr const char* CLASS_NAME = "KUV_SCENEPROPERTIES";

// Held from opening to closing, so clicks can draw outside WM_PAINT. Null means there is no window
// to draw in.
HDC sDc = nullptr;
HWND sPartialList = nullptr, sFadeBox = nullptr;
// The controls' own window procedures, saved when ChildKeys takes their place and needed for every
// message it passes on.
WNDPROC sListProc = nullptr, sFadeProc = nullptr;
// Set while closing, because destroying and activating windows sends messages that could lead back
// into CloseScenePropertiesWindow.
bool sClosing = false;

// Flag numbers in screen order from top to bottom, not in numeric order. For example, 201 stands
// above 132: in the recall rules the first guards an input's pre FX switch, the second the
// plug-ins themselves.
constexpr int16_t kInputFlags[] = {200, 128, 129, 130, 131, 201, 132, 202, 133, 134, 135,
                                   136, 137, 138, 139, 140, 141, 142, 143, 144, 203, 145};
constexpr int16_t kReturnFlags[] = {146, 147, 204, 148, 149, 205, 150, 206, 151, 152, 153, 154, 155, 156, 207, 157};
constexpr int16_t kOutputFlags[] = {158, 208, 159, 209, 160, 161, 162, 163, 164, 165, 210, 166};

// The constructor places 22 + 16 + 12 + 25 + 4 = 79 cells, each as flag, left and top. As
// kCellTable is constexpr, one cell too many fails to compile, but one too few would leave a
// zeroed cell that toggles flag 0 in the window's corner.
struct CellTable {
  SceneCell cells[SCENE_PROPERTY_CELLS];
  constexpr CellTable() : cells() {
    int n = 0;
    // Rows are 20 pixels apart: the last input cell, i = 21, has its top at 59 + 420 = 479.
    for (int i = 0; i < 22; ++i) cells[n++] = {kInputFlags[i], 19, static_cast<int16_t>(59 + 20 * i)};
    for (int i = 0; i < 16; ++i) cells[n++] = {kReturnFlags[i], 139, static_cast<int16_t>(59 + 20 * i)};
    for (int i = 0; i < 12; ++i) cells[n++] = {kOutputFlags[i], 312, static_cast<int16_t>(59 + 20 * i)};
    // This cell and the two columns of twelve after it take indices 50 to 74, the fourth group.
    // Moving them means changing kGroupFirst as well.
    cells[n++] = {167, 563, 59};
    for (int i = 0; i < 12; ++i) cells[n++] = {static_cast<int16_t>(168 + i), 485, static_cast<int16_t>(79 + 20 * i)};
    for (int i = 0; i < 12; ++i) cells[n++] = {static_cast<int16_t>(180 + i), 627, static_cast<int16_t>(79 + 20 * i)};
    // The last four cells, indices 75 to 78, lie outside the group ranges, so the group buttons
    // leave them alone.
    cells[n++] = {192, 428, 16};
    cells[n++] = {193, 532, 16};
    cells[n++] = {194, 312, 379};
    cells[n++] = {195, 485, 350};
  }
};
constexpr CellTable kCellTable;

// Group ranges of the cell table: inputs, returns, outputs, mixers.
constexpr int kGroupFirst[4] = {0, 22, 38, 50}, kGroupCount[4] = {22, 16, 12, 25};

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom ones.
bool In(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

HBITMAP Background() { return SkinHandle(SB_PROPS); }

// An off cell is drawn by copying the plain background back over it, so the background bitmap must
// show every cell as off.
void DrawCell(const SceneCell& c, bool on) {
  const RECT r = SceneCellRect(c);
  if (on) PressBitmapButton(&r, Background(), SkinHandle(SB_PROPS_ON), sDc, gScenePropertiesWindow, 1, 0, 0);
  else BlitBitmapRegion(&r, Background(), sDc, 0, 0);
}

// The fade text has to be fetched while its box still exists and before the header is written, so
// closing comes last.
void SaveAndClose() {
  ReadSceneFadeBox();
  WriteSceneHeader();
  CloseScenePropertiesWindow();
}

// Enter and Esc typed in the list or the fade box act as in the window itself.
LRESULT CALLBACK ChildKeys(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Both children share this procedure, so the handle decides whose own procedure gets the
  // message.
  const WNDPROC own = hwnd == sPartialList ? sListProc : sFadeProc;
  if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE) && gScenePropertiesWindow != nullptr &&
      own != nullptr) {
    // While the list is dropped down, Enter and Esc belong to it, to end the choice, and must not
    // close the whole window.
    const bool dropped = hwnd == sPartialList && CallWindowProc(own, hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
    if (!dropped) return SendMessage(gScenePropertiesWindow, msg, wParam, lParam);
  }
  return own != nullptr ? CallWindowProc(own, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

void OnKey(WPARAM key) {
  if (key == VK_RETURN) SaveAndClose();
  else if (key == VK_ESCAPE) CloseScenePropertiesWindow();
}
}  // namespace

// =============================================================================================
// Cells, buttons and hit-testing
// =============================================================================================
const SceneCell* SceneCells() { return kCellTable.cells; }

// The cell's position is its top left corner. Flag 129, the third input cell, gives {19, 99, 42,
// 112}.
RECT SceneCellRect(const SceneCell& c) { return RECT{c.x, c.y, c.x + 23, c.y + 13}; }

// Indexed by SPB_ value, so the order must follow that enumeration. From SPB_INPUTS_ON onward the
// buttons come in on/off pairs, one pair per group, which the click handler's arithmetic relies
// on.
const RECT kScenePropertyButtons[SPB_COUNT] = {
    {623, 10, 680, 31},  {693, 10, 750, 31},  {12, 5, 69, 26},    {14, 500, 111, 520}, {14, 530, 111, 550},
    {165, 380, 261, 400}, {165, 410, 261, 430}, {339, 300, 436, 320}, {339, 330, 436, 350}, {520, 320, 616, 341},
    {627, 320, 724, 341}};

// Returns the button's index, SPB_CELL with the index stored in *cell, or -1 with *cell untouched.
// Buttons are tried before cells.
int ScenePropertiesHit(int x, int y, int* cell) {
  for (int b = 0; b < SPB_COUNT; ++b)
    if (In(kScenePropertyButtons[b], x, y)) return b;
  for (int i = 0; i < SCENE_PROPERTY_CELLS; ++i)
    if (In(SceneCellRect(kCellTable.cells[i]), x, y)) {
      if (cell != nullptr) *cell = i;
      return SPB_CELL;
    }
  return -1;
}

// Changes the flags alone; the caller has to repaint. Group 1, for instance, covers cells 22 to
// 37.
void SetScenePropertyGroup(int group, int on) {
  if (group < 0 || group > 3) return;
  for (int i = kGroupFirst[group]; i < kGroupFirst[group] + kGroupCount[group]; ++i)
    gScenePropertiesScope.flag[kCellTable.cells[i].flag] = on ? 1 : 0;
}

// =============================================================================================
// Rows of the partial list and the fade box
// =============================================================================================
void ShowScenePropertyRows(int withFade) {
  if (gScenePropertiesWindow == nullptr) return;
  if (sPartialList != nullptr) {
    SendMessage(sPartialList, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < gScenePropertyRows.count; ++i)
      SendMessage(sPartialList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gScenePropertyRows.line[i]));
    // Refilling empties the selection, so the first row is chosen again for the closed list to
    // show.
    SendMessage(sPartialList, CB_SETCURSEL, 0, 0);
  }
  // With withFade at 0 the box keeps what the user has typed but not yet saved.
  if (withFade && sFadeBox != nullptr) SetWindowText(sFadeBox, gScenePropertyRows.fade);
}

void ReadSceneFadeBox() {
  if (gScenePropertiesWindow == nullptr || sFadeBox == nullptr) return;
  // Starts empty, so a box without text gives an empty fade string.
  char text[sizeof(gScenePropertyRows.fade)] = "";
  GetWindowText(sFadeBox, text, sizeof(text));
  std::snprintf(gScenePropertyRows.fade, sizeof(gScenePropertyRows.fade), "%s", text);
}

void UpdatePartialsFromSelection() {
  // Scenes of version 12 or lower are refused before anything is touched.
  if (gSceneVersion <= 12) {
    ShowMessageBox(gMainWindow,
                   "The Current Scene Version Does Not Support This Function!\nRecall The Scene First And Update It To "
                   "Bring It Current.",
                   "WARNING!", MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
    return;
  }
  // Cleared first, so channels that are no longer selected drop out of the partials.
  std::memset(gScenePartials, 0, sizeof(gScenePartials));
  int32_t count = 0;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (gSelection[m][c]) {
        gScenePartials[m][c] = 1;
        ++count;
      }
  // The fade text is set aside and put back, so that refilling the rows for the new channel count
  // cannot change it.
  char fade[sizeof(gScenePropertyRows.fade)];
  std::memcpy(fade, gScenePropertyRows.fade, sizeof(fade));
  FillScenePropertyRows(count, gSceneVersion);
  std::memcpy(gScenePropertyRows.fade, fade, sizeof(fade));
  ShowScenePropertyRows(0);
  gScenePartialsChanged = 1;
}

// =============================================================================================
// Drawing and clicks
// =============================================================================================
void DrawScenePropertiesCells() {
  if (sDc == nullptr) return;
  // Draws no off cells: it expects a freshly painted face below, as WM_PAINT provides.
  for (int i = 0; i < SCENE_PROPERTY_CELLS; ++i)
    if (gScenePropertiesScope.flag[kCellTable.cells[i].flag] != 0) DrawCell(kCellTable.cells[i], true);
}

// Works on the click position that WM_LBUTTONDOWN stored. After Ok or Close the window and sDc are
// gone, so those branches must not draw.
void OnScenePropertiesClick() {
  int cell = -1;
  const int hit = ScenePropertiesHit(gLastClickX, gLastClickY, &cell);
  if (hit < 0) return;
  if (hit == SPB_OK) {
    SaveAndClose();
  } else if (hit == SPB_CLOSE) {
    CloseScenePropertiesWindow();
  } else if (hit == SPB_PARTIALS) {
    FlashBitmapRegion(&kScenePropertyButtons[hit], Background(), sDc, 0, 0);
    UpdatePartialsFromSelection();
  } else if (hit < SPB_CELL) {
    FlashBitmapRegion(&kScenePropertyButtons[hit], Background(), sDc, 0, 0);
    // The third button after SPB_INPUTS_ON has an offset of 3, which gives group 1 and on = 0:
    // returns off.
    const int group = (hit - SPB_INPUTS_ON) / 2, on = (hit - SPB_INPUTS_ON) % 2 == 0;
    SetScenePropertyGroup(group, on);
    // A full repaint is needed because cells switched off can only vanish under a newly painted
    // face.
    InvalidateRect(gScenePropertiesWindow, nullptr, FALSE);
    UpdateWindow(gScenePropertiesWindow);
  } else {
    const SceneCell& c = kCellTable.cells[cell];
    int32_t& value = gScenePropertiesScope.flag[c.flag];
    value = value ? 0 : 1;
    DrawCell(c, value != 0);
    // Flipping this flag in either direction also takes the current selection as the scene's
    // partials.
    if (c.flag == RECALL_FOH_PARTIALS_ALL) UpdatePartialsFromSelection();
  }
}

// =============================================================================================
// Life of the window
// =============================================================================================
void OpenScenePropertiesWindow(int headerMode, int askPartial) {
  const int32_t row = GetSelectedSceneIndex();
  if (row < 0 || static_cast<uint32_t>(row) >= gSceneCount) return;
  // Stays at no when the question is not asked, so the scene's stored partials are then selected.
  int answer = MBR_NO;
  if (askPartial)
    answer = ShowMessageBox(gScenesWindow != nullptr ? gScenesWindow : gMainWindow,
                            "You Are About To Update The Current Scene Properties\nWould You Like To Also Update The "
                            "Channel Partial Data To The Current Selections?",
                            "NOTICE!", MB_ICON_QUESTION_BOX, MBB_YES_NO, -1, -1);
  // Closing the earlier window first frees its DC, children and class before the statics are
  // filled again.
  if (gScenePropertiesWindow != nullptr) CloseScenePropertiesWindow();
  gScenePropertiesWindow =
      CreateFacePopup(CLASS_NAME, "Scene Properties", ScenePropertiesWndProc, SB_PROPS, DEFAULT_WIDTH, DEFAULT_HEIGHT);
  if (gScenePropertiesWindow == nullptr) return;
  sDc = GetDC(gScenePropertiesWindow);
  sPartialList = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | CBS_DROPDOWNLIST |
                                    CBS_HASSTRINGS, 80, 10, 210, 550, gScenePropertiesWindow,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(PARTIAL_LIST_ID)), gInstance, nullptr);
  sFadeBox = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_DLGFRAME | ES_NUMBER, 342, 12, 60, 24,
                            gScenePropertiesWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(FADE_BOX_ID)),
                            gInstance, nullptr);
  // One character less than the buffer, to leave room for the terminating zero.
  if (sFadeBox != nullptr) SendMessage(sFadeBox, EM_LIMITTEXT, sizeof(gScenePropertyRows.fade) - 1, 0);
  for (HWND child : {sPartialList, sFadeBox})
    if (child != nullptr && gUiFont != nullptr) SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(gUiFont), 0);
  if (sPartialList != nullptr)
    sListProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(sPartialList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildKeys)));
  if (sFadeBox != nullptr)
    sFadeProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(sFadeBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildKeys)));
  // A failed read goes through the normal close, which also undoes the subclassing, the DC and the
  // class.
  if (ReadSceneHeader(headerMode) != 0) {
    CloseScenePropertiesWindow();
    return;
  }
  // Yes copies the selection into the partials; otherwise the partials become the selection.
  if (answer == MBR_YES) UpdatePartialsFromSelection();
  else SelectScenePartialChannels();
  ShowWindow(gScenePropertiesWindow, SW_SHOW);
  UpdateWindow(gScenePropertiesWindow);
  // The scene list stays disabled while this window is open; closing enables it again.
  if (gScenesWindow != nullptr) EnableWindow(gScenesWindow, FALSE);
  ActivateWindow(gScenePropertiesWindow);
}

void CloseScenePropertiesWindow() {
  if (gScenePropertiesWindow == nullptr || sClosing) return;
  sClosing = true;
  HWND window = gScenePropertiesWindow;
  if (sDc != nullptr) ReleaseDC(window, sDc);
  sDc = nullptr;
  // The children go while their own procedures are still stored, since their last messages still
  // pass through ChildKeys.
  for (HWND* child : {&sPartialList, &sFadeBox}) {
    if (*child != nullptr && IsWindow(*child)) DestroyWindow(*child);
    *child = nullptr;
  }
  sListProc = sFadeProc = nullptr;
  // Cleared before the window is destroyed, so code reached by its last messages sees no open
  // window.
  gScenePropertiesWindow = nullptr;
  DestroyWindow(window);
  // Possible only now, as a class cannot be unregistered while a window of it exists.
  UnregisterClass(CLASS_NAME, gInstance);
  if (gScenesWindow != nullptr) EnableWindow(gScenesWindow, TRUE);
  // Holding Ctrl while closing keeps the channel selection; otherwise it is cleared.
  if (IsKeyDown(VK_CONTROL)) {
    gAltTapped = 0;
    ClearTouchPanelLatches();
    ClearTouchPanelLrgLatches();
  } else if (gSelectionCount > 0) {
    ClearSelection();
  }
  if (gScenesWindow != nullptr && IsWindowVisible(gScenesWindow)) ActivateWindow(gScenesWindow);
  sClosing = false;
}

LRESULT ScenePropertiesWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even when nothing is drawn, or Windows would go on sending
      // WM_PAINT.
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr && hwnd == gScenePropertiesWindow) {
        PaintFace(dc, SB_PROPS);
        DrawScenePropertiesCells();
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE: CloseScenePropertiesWindow(); return 0;
    case WM_SETCURSOR:
      if (gSelectionCount > 0 && LOWORD(lParam) == HTCLIENT) {
        SetCursor(gProgramCursors[gSelectionMultiMixer ? 11 : 10]);  // "SelectedChan(Plus)Cursor"
        // TRUE ends the handling here, so the default procedure does not put the class cursor
        // back.
        return TRUE;
      }
      break;
    case WM_KEYDOWN: OnKey(wParam); return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      const int i = msg == WM_CTLCOLOREDIT ? 0 : 1;
      SetBkColor(reinterpret_cast<HDC>(wParam), gScenePropsColor[i]);
      return reinterpret_cast<LRESULT>(gScenePropsBrush[i]);
    }
    case WM_LBUTTONDOWN:
      gLastClickX = GET_X_LPARAM(lParam);
      gLastClickY = GET_Y_LPARAM(lParam);
      // Takes the focus from the list or fade box, so the next keys reach this window directly.
      SetFocus(hwnd);
      OnScenePropertiesClick();
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
