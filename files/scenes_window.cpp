// The Scenes window: the scene list under a skinned title bar and a button bar with the scene
// buttons, its options menu, its keys and the auto-advance after a recall. Closing only hides it.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Turns messages to one popup and its child list box into calls on scene functions such as
// RecallScene, MoveScene and DeleteScene. Mouse presses above the list pass from OnLeftPress to
// the strip hit-test and on to RunSceneButton, while list keys go through SceneListKeyAction to
// OnListKey. Painting, hit-testing and list placement share the rectangles and bar height that
// UpdateScenesTitleRects measures, so it must run after creation and after each size change. One
// device context is held from CreateScenesWindow to DestroyScenesWindow for drawing outside
// WM_PAINT.
HWND gScenesWindow = nullptr;

namespace {
constexpr int SB_SCENES_BAR = SkinSlot("Mixer_Scenes_Btn_Bar_Y");
constexpr int SB_SCENES_CLIENT = SkinSlot("Mixer_Scenes_Client_Y");
constexpr UINT SCENES_MENU_ITEM = 40357;  // View / "&1 - Scenes"

// Held for the window's whole life, so the font and background mode selected at creation stay in
// force for later title drawing.
HDC sDc = nullptr;
RECT sClient{}, sDragRect{}, sCloseRect{};
// Client y where the button bar ends: a press above it belongs to the strip, and the list starts 2
// pixels below it.
int32_t sBarBottom = 0;
// Remembers that the last left press landed in the strip, so that a double click there can count
// as another press.
bool sStripPress = false;

// Without a close bitmap the width is 0: the close rectangle is empty and the drag rectangle spans
// the full width.
int CloseWidth() { return gTitleBar[TITLE_CLOSE].handle != nullptr ? gTitleBar[TITLE_CLOSE].info.bmWidth : 0; }

// Can land on the end row but not pass it: with 5 scenes, row 4 moves to row 5, "[End Of List]",
// and a further call leaves it there.
void AutoAdvance() {
  if (gPrefs.autoAdvance) SelectNextScene();
}

void FocusList() {
  if (gScenesList != nullptr && GetFocus() != gScenesList) SetFocus(gScenesList);
}

void RecallFromButton() {
  // The modifier keys are sampled before the recall, so releasing them while it runs makes no
  // difference.
  const int alt = IsKeyDown(VK_MENU), ctrl = IsKeyDown(VK_CONTROL);
  gAltTapped = 0;
  RecallScene(-1, alt, ctrl);
  AutoAdvance();
}

void RunSceneButton(int button) {
  switch (button) {
    case SBN_OPTIONS: ShowScenesOptionsMenu(); break;
    case SBN_ADD: AddScene(); break;
    case SBN_UPDATE: UpdateScene(); break;
    case SBN_DELETE: DeleteScene(-1); break;
    case SBN_CLEAR: ClearAllScenes(1); break;
    case SBN_RECALL: RecallFromButton(); break;
    default: break;
  }
}

// A key pressed in the list: -2 handled here, -1 the list's own handling.
LRESULT OnListKey(UINT vk) {
  const bool ctrl = IsKeyDown(VK_CONTROL) != 0;
  switch (SceneListKeyAction(static_cast<int>(vk), ctrl, gPrefs.disableSpaceRecall != 0)) {
    case SKA_PROPERTIES: {
      POINT p{sCloseRect.left, sCloseRect.top};
      // The rectangle is in client coordinates and SetCursorPos takes screen ones, hence the
      // conversion.
      ClientToScreen(gScenesWindow, &p);
      SetCursorPos(p.x, p.y);
      OpenScenePropertiesWindow(0, 1);
      return -2;
    }
    case SKA_RECALL:
      // Alt is passed as 0 here; the WM_SYSCHAR case for Alt+Space passes 1 instead.
      RecallScene(-1, 0, ctrl ? 1 : 0);
      FocusList();
      AutoAdvance();
      return -2;
    case SKA_MOVE_UP: MoveScene(-1, 1); return -2;
    case SKA_MOVE_DOWN: MoveScene(-1, 0); return -2;
    case SKA_DELETE:
      DeleteScene(-1);
      FocusList();
      return -2;
    case SKA_MIXER_DIGIT:
      // Both digit rows arrive as character codes: VK_NUMPAD7 gives '0' + 7, which is '7', and the
      // top row's key codes already equal '0' to '9'.
      OnMixerNumberKey(vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9 ? '0' + static_cast<int>(vk - VK_NUMPAD0) : static_cast<int>(vk));
      return -2;
    // Returning -2 swallows the disabled space bar; -1 would hand it to the list box for its own
    // handling.
    case SKA_NOTHING: return -2;
    default: return -1;
  }
}

void OnListNotification(UINT code) {
  switch (code) {
    case LBN_SELCHANGE:
      if (IsKeyDown(VK_MENU)) gAltTapped = 0;
      break;
    case LBN_DBLCLK: {
      const int alt = IsKeyDown(VK_MENU);
      gAltTapped = 0;
      const int ctrl = IsKeyDown(VK_CONTROL);
      RecallScene(-1, alt, ctrl);
      AutoAdvance();
      break;
    }
    case LBN_SETFOCUS:
      // If the activation moves the focus away, FocusList brings it back. That raises this
      // notification again, and FocusList's GetFocus test keeps the two from chasing each other.
      if (gLastFocusWindow != nullptr && gLastFocusWindow != gActiveWindow) ActivateWindow(gLastFocusWindow);
      FocusList();
      break;
    default: break;
  }
}

void OnLeftPress(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // While either latch is set the press is reposted as a right press and handling ends here,
  // leaving the stored click position and sStripPress as they were.
  if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) {
    PostMessage(hwnd, WM_RBUTTONDOWN, wParam, lParam);
    return;
  }
  (void)msg;
  // The position must be stored before the strip handler runs, because its hit tests read these
  // globals rather than taking arguments.
  gLastClickX = GET_X_LPARAM(lParam);
  gLastClickY = GET_Y_LPARAM(lParam);
  sStripPress = false;
  if (gLastFocusWindow != nullptr && gLastFocusWindow != gActiveWindow) ActivateWindow(gLastFocusWindow);
  if (gLastClickY < sBarBottom) {
    OnScenesTitleStripClick();
    sStripPress = true;
  }
}
}  // namespace

// =============================================================================================
// Geometry, hit-testing and the key table
// =============================================================================================
const RECT kSceneButtonRects[SCENE_BUTTONS] = {
    {4, 6, 43, 25}, {50, 5, 98, 25}, {100, 5, 148, 25}, {150, 5, 198, 25}, {200, 5, 249, 25}, {295, 5, 344, 25}};

// The rectangles are relative to the bar, and all four edges count as inside. With a title height
// of 20, a click at (60, 30) hits button 1, which spans y 25 to 45; x = 99 falls in the gap and
// gives -1. The index goes straight to RunSceneButton, so the table order must match the SBN_
// values.
int SceneButtonAt(int x, int y, int titleBarHeight) {
  for (int b = 0; b < SCENE_BUTTONS; ++b) {
    const RECT& r = kSceneButtonRects[b];
    if (x >= r.left && x <= r.right && y >= r.top + titleBarHeight && y <= r.bottom + titleBarHeight) return b;
  }
  return -1;
}

// Works from its arguments alone and touches no window. Ctrl changes the result just for Up and
// Down; for a recall, OnListKey passes Ctrl on itself.
int SceneListKeyAction(int vk, bool ctrl, bool spaceDisabled) {
  if (vk == VK_RETURN) return SKA_PROPERTIES;
  if (vk == VK_SPACE) return spaceDisabled ? SKA_NOTHING : SKA_RECALL;
  if (vk == VK_UP) return ctrl ? SKA_MOVE_UP : SKA_DEFAULT;
  if (vk == VK_DOWN) return ctrl ? SKA_MOVE_DOWN : SKA_DEFAULT;
  if (vk == VK_DELETE) return SKA_DELETE;
  if ((vk >= '0' && vk <= '9') || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)) return SKA_MIXER_DIGIT;
  return SKA_DEFAULT;
}

// Leaves a 2 pixel margin on each side. A 400 by 500 client with the bar ending at 50 gives {2,
// 52, 398, 498}, so the list is 396 by 446. Nothing is clamped for a client smaller than the
// margins.
RECT ScenesListRect(const RECT& client, int barBottom) {
  return RECT{2, barBottom + 2, client.right - 2, client.bottom - 2};
}

void UpdateScenesTitleRects() {
  if (gScenesWindow == nullptr) return;
  GetClientRect(gScenesWindow, &sClient);
  const int close = CloseWidth();
  // The two rectangles split the title bar without overlap: a client 400 wide with an 18 pixel
  // close bitmap gives drag 0 to 382 and close 382 to 400.
  sDragRect = RECT{0, 0, sClient.right - close, gTitleBarHeight};
  sCloseRect = RECT{sClient.right - close, 0, sClient.right, gTitleBarHeight};
  // The bar's height comes from the tile bitmap, not from the button bitmap. Without a tile the
  // strip ends at the title bar, so presses below it no longer reach the buttons.
  sBarBottom = gTitleBarHeight + (SkinHandle(SB_SCENES_CLIENT) != nullptr ? SkinInfo(SB_SCENES_CLIENT).bmHeight : 0);
}

void LayoutScenesWindow() {
  UpdateScenesTitleRects();
  if (gScenesList == nullptr) return;
  const RECT r = ScenesListRect(sClient, sBarBottom);
  MoveWindow(gScenesList, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int32_t ScenesButtonBarBottom() { return sBarBottom; }

// =============================================================================================
// Drawing
// =============================================================================================
void DrawScenesTitle(int repaintBar) {
  if (gScenesWindow == nullptr || sDc == nullptr || !IsWindowVisible(gScenesWindow)) return;
  if (repaintBar) PaintTitleBar(gScenesWindow, sDc, 1, 0);
  char text[48];
  std::snprintf(text, sizeof(text), "Scenes - %u", static_cast<unsigned>(gSceneCount));
  // The right edge stops 2 pixels short of the drag area's end, which keeps a long count off the
  // close button.
  RECT r{10, 0, sDragRect.right - 2, gTitleBarHeight};
  // The old colour is put back below because this context is kept and reused.
  const COLORREF old = SetTextColor(sDc, gActiveWindow == gScenesWindow ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(sDc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
  SetTextColor(sDc, old);
}

void DrawScenesButtonBar(HDC dc) {
  if (sBarBottom == 0 || dc == nullptr) return;
  HBITMAP bar = SkinHandle(SB_SCENES_BAR), tile = SkinHandle(SB_SCENES_CLIENT);
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  int x = 0;
  if (bar != nullptr) {
    // The previous bitmap is selected back after the copy, since a skin bitmap left in this
    // context could not be selected into another one.
    HGDIOBJ old = SelectObject(memory, bar);
    GuardedBitBlt(dc, 0, gTitleBarHeight, SkinInfo(SB_SCENES_BAR).bmWidth, SkinInfo(SB_SCENES_BAR).bmHeight, memory, 0,
                  0, SRCCOPY);
    SelectObject(memory, old);
    x = SkinInfo(SB_SCENES_BAR).bmWidth;
  }
  // The width test also protects the loop below, which would never end with a step of 0.
  if (tile != nullptr && SkinInfo(SB_SCENES_CLIENT).bmWidth > 0) {
    HGDIOBJ old = SelectObject(memory, tile);
    const int w = SkinInfo(SB_SCENES_CLIENT).bmWidth, h = SkinInfo(SB_SCENES_CLIENT).bmHeight;
    // Tiling starts where the button bitmap ended. From 350 with a 20 pixel tile and a 400 pixel
    // client it draws at 350, 370 and 390; the last overshoots and is clipped.
    for (; x < sClient.right; x += w) GuardedBitBlt(dc, x, gTitleBarHeight, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  DeleteDC(memory);
}

// =============================================================================================
// Clicks and the options menu
// =============================================================================================
int OnScenesTitleStripClick() {
  // Relies on gLastClickX and gLastClickY being set by the caller. The close and drag areas are
  // tested before the buttons, and a press that hits none of them is still consumed.
  if (IsLastClickInRect(&sCloseRect, 0, 0)) {
    HideScenesWindow();
    return 1;
  }
  if (IsLastClickInRect(&sDragRect, 0, 0)) {
    StartCaptionDrag(gScenesWindow);
    return 1;
  }
  const int button = SceneButtonAt(gLastClickX, gLastClickY, gTitleBarHeight);
  if (button < 0) return 1;
  // The rectangle is bar-relative, so the title height is passed along as the vertical offset.
  FlashBitmapRegion(&kSceneButtonRects[button], SkinHandle(SB_SCENES_BAR), sDc, 0, gTitleBarHeight);
  RunSceneButton(button);
  return 1;
}

void ShowScenesOptionsMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING | (gPrefs.autoAdvance ? MF_CHECKED : 0), SCENE_OPTION_AUTO_ADVANCE,
             "Auto Advance After Recall");
  AppendMenu(menu, MF_STRING | (gPrefs.disableSpaceRecall ? MF_CHECKED : 0), SCENE_OPTION_NO_SPACE,
             "Disable SpaceBar Scene Recall");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, SCENE_OPTION_RENAME, "Rename Current Scene");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, SCENE_OPTION_IMPORT, "Import Scene To Current Session");
  gPopupMenuOpen = 1;
  UINT chosen = 0;
  // A hook, when set, supplies the chosen command in place of the popup, so no menu has to be
  // tracked on screen.
  if (gOptionPopupHook != nullptr) {
    chosen = gOptionPopupHook(menu);
  } else {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // TPM_RETURNCMD makes the call return the command id, or 0 when the menu is dismissed, and
    // TPM_NONOTIFY suppresses the menu's notifications. The choice is therefore handled in the
    // switch below, not in WM_COMMAND.
    chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                                              cursor.x + 4, cursor.y + 4, 0, gScenesWindow, nullptr));
  }
  DestroyMenu(menu);
  UpdateAllWindows();
  gPopupMenuOpen = 0;
  FlushMouseInput();
  // The choice is acted on after the menu is destroyed and gPopupMenuOpen is cleared, so renaming
  // or importing does not run with the popup still marked open.
  switch (chosen) {
    case SCENE_OPTION_AUTO_ADVANCE: gPrefs.autoAdvance = gPrefs.autoAdvance ? 0 : 1; break;
    case SCENE_OPTION_NO_SPACE: gPrefs.disableSpaceRecall = gPrefs.disableSpaceRecall ? 0 : 1; break;
    case SCENE_OPTION_RENAME: RenameScene(-1); break;
    case SCENE_OPTION_IMPORT: ImportScene(); break;
    default: break;
  }
}

// =============================================================================================
// Life of the window
// =============================================================================================
int32_t CreateScenesWindow() {
  // A repeated call succeeds without creating a second window.
  if (gScenesWindow != nullptr) return 0;
  RECT start{100, 100, 500, 600};
  GetFKeyWindowRect(WK_SCENES, &start);
  gScenesWindow = CreateWindowEx(WS_EX_TOOLWINDOW, "KUV_SCENES", "Scenes",
                                 WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, start.left, start.top,
                                 start.right - start.left, start.bottom - start.top, gMainWindow, nullptr, gInstance,
                                 nullptr);
  // Failure also greys the menu item that stands for this window. A list box that fails to be
  // created is not treated as an error further down.
  if (gScenesWindow == nullptr) {
    EnableMainMenuItem(SCENES_MENU_ITEM, false);
    return STARTUP_ERR_WINDOW;
  }
  sDc = GetDC(gScenesWindow);
  if (sDc != nullptr) {
    if (gUiFont != nullptr) SelectObject(sDc, gUiFont);
    SetBkMode(sDc, TRANSPARENT);
  }
  // The client area and bar height must be measured here, before the list rectangle is computed
  // from them: the WM_SIZE handler ignores messages sent during creation.
  UpdateScenesTitleRects();
  const RECT r = ScenesListRect(sClient, sBarBottom);
  // LBS_NOTIFY feeds OnListNotification through WM_COMMAND, and LBS_WANTKEYBOARDINPUT feeds
  // OnListKey through WM_VKEYTOITEM; dropping either style silences that path.
  gScenesList = CreateWindowEx(WS_EX_CLIENTEDGE, "LISTBOX", "",
                               WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY |
                                   LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | LBS_HASSTRINGS,
                               r.left, r.top, r.right - r.left, r.bottom - r.top, gScenesWindow,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(SCENES_LIST_ID)), gInstance, nullptr);
  if (gScenesList != nullptr && gUiFont != nullptr) SendMessage(gScenesList, WM_SETFONT, reinterpret_cast<WPARAM>(gUiFont), 0);
  // Filling comes before selecting because the reset drops the selection. With no scenes, row 0 is
  // the end row, so the selection is still valid.
  RefillSceneList();
  SelectSceneRow(0);
  DrawScenesTitle(1);
  return 0;
}

void DestroyScenesWindow() {
  CloseScenePropertiesWindow();
  // The context is released while its window still exists, and the list goes before its parent.
  // The IsWindow tests cover windows already destroyed along with their owner, and clearing the
  // handles lets the function be called again.
  if (gScenesWindow != nullptr && sDc != nullptr) ReleaseDC(gScenesWindow, sDc);
  sDc = nullptr;
  if (gScenesList != nullptr && IsWindow(gScenesList)) DestroyWindow(gScenesList);
  gScenesList = nullptr;
  if (gScenesWindow != nullptr && IsWindow(gScenesWindow)) DestroyWindow(gScenesWindow);
  gScenesWindow = nullptr;
}

void HideScenesWindow() {
  // Hiding keeps the list, its selection and the device context, so showing the window again needs
  // no rebuild.
  if (gScenesWindow != nullptr) ShowWindow(gScenesWindow, SW_HIDE);
  CheckMainMenuItem(SCENES_MENU_ITEM, false);
}

LRESULT ScenesWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      // During CreateWindowEx gScenesWindow is still null, so early size messages do no layout.
      if (hwnd == gScenesWindow) LayoutScenesWindow();
      return 0;
    case WM_SETFOCUS:
      gLastFocusWindow = hwnd;
      FocusList();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr) {
        PaintTitleBar(hwnd, dc, 1, 0);
        // The caption text goes on after the title bar background, which would otherwise cover it.
        // The 0 stops the background from being painted a second time.
        DrawScenesTitle(0);
        DrawScenesButtonBar(dc);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    // DefWindowProc would destroy the window on this message, so it must not get it.
    case WM_CLOSE: HideScenesWindow(); return 0;
    case WM_SETCURSOR:
      if (gRemoteSyncing) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        // TRUE halts further cursor processing, which could replace the wait cursor.
        return TRUE;
      }
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (info != nullptr) {
        info->ptMinTrackSize.x = SCENES_MIN_WIDTH;
        info->ptMinTrackSize.y = SCENES_MIN_HEIGHT;
      }
      return 0;
    }
    case WM_CTLCOLORLISTBOX:
      // The background colour fills behind the row text and the returned brush fills the rest, so
      // the two need to match.
      SetBkColor(reinterpret_cast<HDC>(wParam), gScenesListColor);
      return reinterpret_cast<LRESULT>(gScenesListBrush);
    case WM_LBUTTONDOWN: OnLeftPress(hwnd, msg, wParam, lParam); return 0;
    case WM_LBUTTONDBLCLK:
      // Windows sends this in place of the second WM_LBUTTONDOWN, so two quick clicks on a strip
      // button run it twice. After a press outside the strip it is ignored.
      if (sStripPress) OnLeftPress(hwnd, msg, wParam, lParam);
      return 0;
    case WM_PARENTNOTIFY:
      // A right press on the list goes to the child, and the parent learns of it through this
      // message. Its point is in the parent's client coordinates while GetWindowRect gives screen
      // ones, so the point is converted before the test.
      if (LOWORD(wParam) == WM_RBUTTONDOWN && gScenesList != nullptr) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT list;
        GetWindowRect(gScenesList, &list);
        ClientToScreen(hwnd, &p);
        if (PtInRect(&list, p)) {
          OpenScenePropertiesWindow(0, 1);
          if (gScenePropertiesWindow != nullptr)
            PostMainWindowMessage(WMU_ACTIVATE_WINDOW, reinterpret_cast<WPARAM>(gScenePropertiesWindow), 0);
        }
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == SCENES_LIST_ID) OnListNotification(HIWORD(wParam));
      return 0;
    case WM_SYSCHAR:
      if (wParam == ' ') {
        if (!gPrefs.disableSpaceRecall) {
          RecallScene(-1, 1, IsKeyDown(VK_CONTROL));
          FocusList();
          AutoAdvance();
        }
        // Alt+Space is consumed even when recall by space is disabled; otherwise DefWindowProc
        // would treat it as the system menu key.
        return 0;
      }
      break;
    case WM_VKEYTOITEM:
      if (reinterpret_cast<HWND>(lParam) == gScenesList) return OnListKey(LOWORD(wParam));
      return -1;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
