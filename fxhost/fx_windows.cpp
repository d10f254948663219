// The FX Choices window and the frame the FX windows share: creation at the layouts' rectangle,
// showing and hiding with the menu marks, the skinned title bar and button bar, the list laid
// out below them; the FX Choices list with its row map, kind colours and the group menu.
//
// Sections: the shared frame | FX Choices list | groups
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fx_windows_internal.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

// Drives tool windows from one table: the frame functions take a row index and reach the window
// and list handles through the pointers stored there. FxChoicesWindowProc paints, draws rows and
// follows list focus itself, and leaves the remaining messages to FxToolWindowMessage, which
// records the last click for the bar hit test. RefillFxChoicesList writes the list box and the row
// map together, and the selection functions go back through that map from rows to choices. Group
// commands edit the membership masks, refill the list if the shown rows change, then save. A
// window must be created before the other calls have any effect on it.
HWND gFxChoicesWindow = nullptr, gFxPrePatchesWindow = nullptr, gFxPostPatchesWindow = nullptr,
     gFxSoloPatchesWindow = nullptr;
HWND gFxChoicesList = nullptr, gFxPrePatchList = nullptr, gFxPostPatchList = nullptr, gFxSoloPatchList = nullptr;
char gFxGroupNames[FX_GROUPS][FX_GROUP_NAME_BYTES] = {"All PlugIns"};
int32_t gFxCurrentGroup = 0;
int32_t gFxDefaultGroup = 0;
// Translates a list box row into an index of the gFxChoice tables. With a group filter or a sorted
// list the two differ, so a row number must not be used on those tables directly.
int32_t gFxChoicesRowMap[FX_MAX_CHOICES];
namespace {
int32_t sRowMapCount = 0;  // rows the last refill mapped; later rows hold no choice
}  // namespace
int (*gFxGroupPromptHook)(char* text, int maxLength) = nullptr;

// Indexed by FxToolWindowIndex, so the rows must stay in the order choices, pre, post, solo. The
// two empty rectangles at the end of a row are filled by UpdateFxToolTitleRects.
FxToolWindow gFxToolWindows[FXW_COUNT] = {
    {&gFxChoicesWindow, &gFxChoicesList, "KUV_FXCHOICES", "FX Choices", FXCHOICES_LIST_ID, 40109, WK_FX_CHOICES,
     SkinSlot("Mixer_FXChoices_Client_Y"), SkinSlot("Mixer_FXChoices_Btn_Bar_Y"), WA_FX_CHOICES, 300, 130, 40, {}, {}},
    {&gFxPrePatchesWindow, &gFxPrePatchList, "KUV_FXPREPATCHES", "FX Pre Patches", FXPRE_LIST_ID, 40110,
     WK_FX_PRE_PATCHES, SkinSlot("Mixer_FXPrePatches_Client_Y"), SkinSlot("Mixer_FXPrePatches_Btn_Bar_Y"), WA_FX_PRE,
     224, 120, 80, {}, {}},
    {&gFxPostPatchesWindow, &gFxPostPatchList, "KUV_FXPSTPATCHES", "FX Post Patches", FXPOST_LIST_ID, 40111,
     WK_FX_POST_PATCHES, SkinSlot("Mixer_FXPstPatches_Client_Y"), SkinSlot("Mixer_FXPstPatches_Btn_Bar_Y"),
     WA_FX_POST, 224, 120, 80, {}, {}},
    {&gFxSoloPatchesWindow, &gFxSoloPatchList, "KUV_FXSOLOPATCHES", "FX Solo Patches", FXSOLO_LIST_ID, 40387,
     WK_FX_SOLO_PATCHES, SkinSlot("Mixer_FXSoloPatches_Client_Y"), SkinSlot("Mixer_FXSoloPatches_Btn_Bar_Y"),
     WA_FX_SOLO, 320, 120, 80, {}, {}},
};

// =============================================================================================
// The shared frame
// =============================================================================================
int FxHotChannel() {
  // FX_CHANNELS is one past the last channel index and means no hot channel, so callers must test
  // for it before indexing a patch. A valid strip position is translated to its channel through
  // gStripOrder.
  if (gCurrentMixer < 0 || gCurrentMixer >= FX_MIXERS || gHotStrip < 0 || gHotStrip >= FX_CHANNELS) return FX_CHANNELS;
  return gStripOrder[gCurrentMixer][gHotStrip];
}

// Returns 0 when the window exists already or was made, and 2 on failure. The frame is owned by
// the main window and starts hidden, as WS_VISIBLE is not among its styles. Messages sent while
// CreateWindowEx runs arrive with *t.window still null, which the layout functions test for.
int32_t CreateFxToolWindow(int w, DWORD listStyle) {
  FxToolWindow& t = gFxToolWindows[w];
  if (*t.window != nullptr) return 0;
  RECT r{};
  // Without a stored layout the window gets 396 by 300 pixels at (100, 100).
  if (!GetFKeyWindowRect(t.windowKind, &r)) r = RECT{100, 100, 496, 400};
  // A stored rectangle may be smaller than the window allows: a width of 200 becomes 300 for FX
  // Choices.
  const int width = std::max<int>(r.right - r.left, t.minWidth), height = std::max<int>(r.bottom - r.top, t.minHeight);
  *t.window = CreateWindowEx(0, t.className, t.title, WS_POPUP | WS_THICKFRAME | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                             r.left, r.top, width, height, gMainWindow, nullptr, gInstance, nullptr);
  if (*t.window == nullptr) {
    EnableMainMenuItem(t.menuItem, false);
    return 2;
  }
  *t.list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | listStyle, 2, 2, 10, 10,
                           *t.window, reinterpret_cast<HMENU>(static_cast<intptr_t>(t.listId)), gInstance, nullptr);
  // A frame without its list is taken down again, so that both handles are null together. A frame
  // left behind would make the next call return 0 as if creation had succeeded.
  if (*t.list == nullptr) {
    DestroyWindow(*t.window);
    *t.window = nullptr;
    EnableMainMenuItem(t.menuItem, false);
    return 2;
  }
  if (gUiFont != nullptr) SendMessage(*t.list, WM_SETFONT, reinterpret_cast<WPARAM>(gUiFont), 0);
  // The list was created with a 10 by 10 placeholder size; this call gives it its real place and
  // sets the title rectangles.
  UpdateFxToolTitleRects(w);
  return 0;
}

void DestroyFxToolWindow(int w) {
  FxToolWindow& t = gFxToolWindows[w];
  // Windows destroys owned windows along with their owner, so the handle may already be dead here.
  // The list is a child and goes with its frame.
  if (*t.window != nullptr && IsWindow(*t.window)) DestroyWindow(*t.window);
  *t.window = nullptr;
  *t.list = nullptr;
}

void ShowFxToolWindow(int w) {
  FxToolWindow& t = gFxToolWindows[w];
  if (*t.window == nullptr) return;
  // Placed near the cursor only when it was hidden; a window already on screen stays where the
  // user put it and is just raised.
  if (!IsWindowVisible(*t.window)) PlaceWindowNearCursor(*t.window, t.placeDx, 20);
  ShowWindow(*t.window, SW_SHOW);
  BringWindowToTop(*t.window);
  // Paints at once instead of waiting until the message queue is empty.
  UpdateWindow(*t.window);
  CheckMainMenuItem(t.menuItem, true);
}

// The window is kept, so the list contents, selection and position are still there when it is
// shown again.
void HideFxToolWindow(int w) {
  FxToolWindow& t = gFxToolWindows[w];
  if (*t.window == nullptr) return;
  ShowWindow(*t.window, SW_HIDE);
  CheckMainMenuItem(t.menuItem, false);
}

// Depends on the client width, the close bitmap and the title height, so it must run after any of
// them changes. With a client width of 400 and a close bitmap of 20, the close box spans 380 to
// 399 and the drag area 0 to 379.
void UpdateFxToolTitleRects(int w) {
  FxToolWindow& t = gFxToolWindows[w];
  RECT client{};
  if (*t.window == nullptr || !GetClientRect(*t.window, &client)) return;
  const int closeWidth = gTitleBar[TITLE_CLOSE].info.bmWidth;
  t.closeRect = RECT{client.right - closeWidth, 0, client.right - 1, gTitleBarHeight - 1};
  t.dragRect = RECT{0, 0, client.right - closeWidth - 1, gTitleBarHeight - 1};
  LayoutFxToolWindow(w);
}

void LayoutFxToolWindow(int w) {
  FxToolWindow& t = gFxToolWindows[w];
  RECT client{};
  if (*t.window == nullptr || *t.list == nullptr || !GetClientRect(*t.window, &client)) return;
  // For a 400 by 300 client and a work top of 50, the list goes to (2, 52) with a size of 396 by
  // 246. The lower bound of 1 below keeps the size positive when the window is shorter than its
  // bars.
  const int top = gWindowWorkTop[t.workArea] + 2;
  MoveWindow(*t.list, 2, top, std::max<int>(client.right - 4, 1), std::max<int>(client.bottom - top - 2, 1), TRUE);
}

// Draws straight to the window, outside WM_PAINT, so a caption change needs no invalidation. A
// hidden window is skipped.
void DrawFxToolTitle(int w, int repaintBar) {
  FxToolWindow& t = gFxToolWindows[w];
  HWND hwnd = *t.window;
  if (hwnd == nullptr || !IsWindowVisible(hwnd)) return;
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return;
  if (repaintBar) PaintTitleBar(hwnd, dc, 1, 0);
  char text[64];
  // The number is the total of choices, not the rows of the current group. A negative count is
  // raised to 0, as it would print as a huge unsigned number.
  if (w == FXW_CHOICES) std::snprintf(text, sizeof text, "%s - %u", t.title, static_cast<unsigned>(std::max(gFxChoiceCount, 0)));
  else std::snprintf(text, sizeof text, "%s", t.title);
  // The text area ends 4 pixels before the drag area does, which keeps a long caption clear of the
  // close box.
  RECT r{CAPTION_INSET, 0, t.dragRect.right - 4, gTitleBarHeight};
  HGDIOBJ oldFont = gUiFont != nullptr ? SelectObject(dc, gUiFont) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF old = SetTextColor(dc, gActiveWindow == hwnd ? gActiveCaptionColor : gInactiveCaptionColor);
  DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(dc, old);
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  ReleaseDC(hwnd, dc);
}

// The strip is tiled first and the button bar drawn over its left end, so the two steps cannot be
// swapped.
void PaintFxToolStrip(int w, HDC dc) {
  FxToolWindow& t = gFxToolWindows[w];
  RECT client{};
  if (dc == nullptr || !GetClientRect(*t.window, &client)) return;
  HDC memory = CreateCompatibleDC(dc);
  // A bitmap width of 0 would keep x from advancing and the tiling loop would not end.
  if (HBITMAP strip = SkinHandle(t.stripSlot); strip != nullptr && SkinInfo(t.stripSlot).bmWidth > 0) {
    const BITMAP& info = SkinInfo(t.stripSlot);
    HGDIOBJ old = SelectObject(memory, strip);
    // With a client width of 300 and a strip of 128 the copies start at 0, 128 and 256; the last
    // one runs past the edge and is clipped.
    for (int x = 0; x < client.right; x += info.bmWidth)
      GuardedBitBlt(dc, x, gTitleBarHeight, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // A bitmap can be selected into one device context at a time, so the skin's bitmap is released
    // here before the next user needs it.
    SelectObject(memory, old);
  }
  if (HBITMAP bar = SkinHandle(t.barSlot); bar != nullptr) {
    const BITMAP& info = SkinInfo(t.barSlot);
    HGDIOBJ old = SelectObject(memory, bar);
    GuardedBitBlt(dc, 0, gTitleBarHeight, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  }
  DeleteDC(memory);
}

// Clicks are kept in client coordinates and button rectangles in bar coordinates, hence the title
// height as vertical offset. With a title of 20 pixels, a button at 4 to 25 is hit at about 24 to
// 45. The click must have been stored by FxToolWindowMessage first.
bool FxBarHit(const RECT& button) { return IsLastClickInRect(&button, 0, gTitleBarHeight) != 0; }

void FlashFxBarButton(int w, const RECT& button) {
  HWND hwnd = *gFxToolWindows[w].window;
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return;
  FlashBitmapRegion(&button, SkinHandle(gFxToolWindows[w].barSlot), dc, 0, gTitleBarHeight);
  ReleaseDC(hwnd, dc);
}

// On false the caller still has to pass the message to DefWindowProc. Both outputs are reset
// before the switch, so they are defined on either result.
bool FxToolWindowMessage(int w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* out, bool* barClick) {
  FxToolWindow& t = gFxToolWindows[w];
  *barClick = false;
  *out = 0;
  switch (msg) {
    case WM_SIZE:
    case WM_EXITSIZEMOVE:
      UpdateFxToolTitleRects(w);
      // The whole client area is repainted because the close box moves with the right edge; FALSE
      // leaves out the background erase.
      InvalidateRect(hwnd, nullptr, FALSE);
      return true;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // The same minimum that CreateFxToolWindow applies, so the user cannot drag the frame below
      // it.
      if (info != nullptr) info->ptMinTrackSize = POINT{t.minWidth, t.minHeight};
      return true;
    }
    case WM_SETFOCUS:
      // The frame has no keyboard handling of its own; passing the focus on lets the arrow keys
      // work in the list.
      if (*t.list != nullptr) SetFocus(*t.list);
      return true;
    // Handled here because DefWindowProc would destroy the window.
    case WM_CLOSE:
      HideFxToolWindow(w);
      return true;
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const bool choices = w == FXW_CHOICES;
      // The patch window arrays have no entry for FX Choices, so pre, post and solo map to 0, 1
      // and 2.
      const COLORREF back = choices ? gFxChoicesColor : gFxPatchListColor[w - FXW_PRE];
      // The text background has to match the returned brush, which fills the rest of the list;
      // otherwise text would stand in boxes of another colour.
      SetBkColor(dc, back);
      SetTextColor(dc, choices ? RGB(255, 255, 255) : RGB(0, 0, 0));
      *out = reinterpret_cast<LRESULT>(choices ? gFxChoicesBrush : gFxPatchListBrush[w - FXW_PRE]);
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The coordinates are signed 16-bit values: 0xFFFE has to become -2, not 65534.
      gLastClickX = static_cast<int16_t>(LOWORD(lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(lParam));
      if (gActiveWindow != hwnd) ActivateWindow(hwnd);
      // The height splits into zones. With a title of 20 and a work top of 50, y 10 is the title
      // (close or drag), y 35 is reported as a bar click, and y 60 does nothing.
      if (gLastClickY < gTitleBarHeight) {
        if (IsLastClickInRect(&t.closeRect, 0, 0)) HideFxToolWindow(w);
        else StartCaptionDrag(hwnd);
      } else if (gLastClickY < gWindowWorkTop[t.workArea]) {
        *barClick = true;
      }
      return true;
    }
  }
  return false;
}

int32_t CreateFxChoicesWindow() {
  // LBS_HASSTRINGS makes the list store the text although the parent draws the rows; sorting and
  // LB_GETTEXT rely on it.
  DWORD style = LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                LBS_WANTKEYBOARDINPUT;
  // Sorting is fixed when the list box is created, so an existing list does not follow a later
  // change of this preference.
  if (gPrefs.sortFxChoices) style |= LBS_SORT;
  return CreateFxToolWindow(FXW_CHOICES, style);
}
void DestroyFxChoicesWindow() { DestroyFxToolWindow(FXW_CHOICES); }
void ShowFxChoicesWindow() { ShowFxToolWindow(FXW_CHOICES); }
void HideFxChoicesWindow() { HideFxToolWindow(FXW_CHOICES); }
void DrawFxChoicesTitle(int repaintBar) { DrawFxToolTitle(FXW_CHOICES, repaintBar); }
void UpdateFxChoicesTitleRects() { UpdateFxToolTitleRects(FXW_CHOICES); }
void LayoutFxChoicesWindow() { LayoutFxToolWindow(FXW_CHOICES); }

// =============================================================================================
// FX Choices list
// =============================================================================================
namespace {

// The prefix is part of the stored string, so a sorted list is ordered by kind first: {DX}, {KUV},
// {VST}. The tab lines the names up in a column when drawn with DT_EXPANDTABS.
const char* KindPrefix(int32_t kind) {
  switch (kind) {
    case FX_KIND_NATIVE: return "{KUV}\t";
    case FX_KIND_DIRECTX: return "{DX}\t";
    case FX_KIND_VST: return "{VST}\t";
    default: return "";
  }
}

bool InCurrentGroup(int32_t choice) {
  if (gFxCurrentGroup <= 0 || gFxCurrentGroup >= FX_GROUPS) return true;
  // Group 3 is bit 2, so a mask of binary 100 shifted right by 2 gives 1. The 30 user groups take
  // bits 0 to 29.
  return (gFxChoiceGroupMask[choice] >> (gFxCurrentGroup - 1) & 1u) != 0;
}

COLORREF RowColour(int32_t choice) {
  // Rows without a mapped choice arrive as -1 and end here, before any table is indexed.
  if (choice < 0 || choice >= gFxChoiceCount) return gFxChoicesRowColors[FXROW_UNAVAILABLE];
  // In a remote session the table lists the host's choices; one without a local counterpart is
  // shown as unavailable.
  if (gNetworkMode == NET_MODE_REMOTE && MapHostFxToLocal(choice) < 0) return gFxChoicesRowColors[FXROW_UNAVAILABLE];
  switch (gFxChoiceKind[choice]) {
    case FX_KIND_NATIVE: return gFxChoicesRowColors[FXROW_NATIVE];
    case FX_KIND_DIRECTX: return gFxChoicesRowColors[FXROW_DIRECTX];
    case FX_KIND_VST: return gFxChoicesRowColors[FXROW_VST];
    default: return gFxChoicesRowColors[FXROW_UNAVAILABLE];
  }
}

// The name the button bar and the menus show for a group.
void GroupLabel(int g, char* out, size_t size) {
  // An unnamed group 5 is shown as "Group 05". The precision of 47 matches the 48-byte storage
  // less its terminator.
  if (g >= 0 && g < FX_GROUPS && gFxGroupNames[g][0] != '\0') std::snprintf(out, size, "%.47s", gFxGroupNames[g]);
  else std::snprintf(out, size, "Group %02u", static_cast<unsigned>(g));
}

void DrawChoicesRow(const DRAWITEMSTRUCT& d) {
  if (d.hDC == nullptr) return;
  // For an empty list Windows sends an itemID of all one bits, which becomes -1 here and leads to
  // an empty text and no choice.
  const int row = static_cast<int>(d.itemID);
  if (gFxChoicesBrush != nullptr) FillRect(d.hDC, &d.rcItem, gFxChoicesBrush);
  char text[FX_NAME_CHARS + 16] = "";
  // LB_GETTEXT takes no buffer size, so the length is checked first. It excludes the terminator,
  // hence strictly less: 143 characters fit into the 144 bytes.
  if (row >= 0 && SendMessage(d.hwndItem, LB_GETTEXTLEN, row, 0) < static_cast<LRESULT>(sizeof text))
    SendMessage(d.hwndItem, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
  const int32_t choice = row >= 0 && row < sRowMapCount ? gFxChoicesRowMap[row] : -1;
  RECT r = d.rcItem;
  r.left += 3;
  const int oldMode = SetBkMode(d.hDC, TRANSPARENT);
  const COLORREF old = SetTextColor(d.hDC, RowColour(choice));
  HGDIOBJ oldFont = gUiFont != nullptr ? SelectObject(d.hDC, gUiFont) : nullptr;
  DrawText(d.hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS | DT_NOPREFIX);
  if (oldFont != nullptr) SelectObject(d.hDC, oldFont);
  SetTextColor(d.hDC, old);
  SetBkMode(d.hDC, oldMode);
  // Done last, so that background and text flip together and a selected row still differs by kind.
  if (d.itemState & ODS_SELECTED) InvertRect(d.hDC, &d.rcItem);
}

// The strip is repainted first because it wipes out the previous group name; the new one is drawn
// with a transparent background.
void PaintChoicesBar(HDC dc) {
  PaintFxToolStrip(FXW_CHOICES, dc);
  char name[FX_GROUP_NAME_BYTES + 8];
  GroupLabel(gFxCurrentGroup, name, sizeof name);
  RECT r = FXBAR_GROUP_NAME;
  OffsetRect(&r, 0, gTitleBarHeight);
  r.left += 4;
  HGDIOBJ oldFont = gUiFont != nullptr ? SelectObject(dc, gUiFont) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, name, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(dc, old);
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

void RedrawChoicesBar() {
  if (gFxChoicesWindow == nullptr || !IsWindowVisible(gFxChoicesWindow)) return;
  HDC dc = GetDC(gFxChoicesWindow);
  if (dc == nullptr) return;
  PaintChoicesBar(dc);
  ReleaseDC(gFxChoicesWindow, dc);
}

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// The selected rows, at most FX_SELECTION_LIMIT into rows (bounded); their count.
int SelectedRows(int* rows) {
  if (gFxChoicesList == nullptr) return 0;
  const LRESULT count = SendMessage(gFxChoicesList, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return 0;
  // With 7000 rows selected the user is warned and the first 5000 are returned. The caller's array
  // must hold FX_SELECTION_LIMIT entries.
  if (count > FX_SELECTION_LIMIT)
    Warn("Maximum Selection Limit Exceeded!\nOnly The First 5000 Items Will Be Used.");
  return static_cast<int>(SendMessage(gFxChoicesList, LB_GETSELITEMS, FX_SELECTION_LIMIT, reinterpret_cast<LPARAM>(rows)));
}

// Static storage, as 5000 integers take 20000 bytes. It is shared by all calls, so
// GetSelectedFxChoices must not run on two threads at once.
int sSelectionRows[FX_SELECTION_LIMIT];

}  // namespace

// Rebuilds rows and map from the choice table for the current group. The old selection and scroll
// position are lost, so callers use it when the shown rows may have changed.
void RefillFxChoicesList() {
  HWND list = gFxChoicesList;
  if (list == nullptr) return;
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  int rows = 0, widest = 0;
  HDC dc = GetDC(list);
  // The list font is selected so that the widths measured below match what DrawChoicesRow draws.
  HGDIOBJ oldFont = dc != nullptr && gUiFont != nullptr ? SelectObject(dc, gUiFont) : nullptr;
  for (int32_t c = 0; c < gFxChoiceCount && c < FX_MAX_CHOICES; ++c) {
    if (!InCurrentGroup(c)) continue;
    char text[FX_NAME_CHARS + 16];
    std::snprintf(text, sizeof text, "%s%s", KindPrefix(gFxChoiceKind[c]), gFxChoiceNames[c]);
    // A sorted list returns the row where the text was inserted, which may lie in the middle. If
    // the map is 4, 7, 9 and choice 10 lands in row 1, the entries 7 and 9 move down and the map
    // becomes 4, 10, 7, 9.
    const int row = static_cast<int>(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // A negative row is a list box error; a row beyond the current count would leave a gap in the
    // map. Either way the choice gets no map entry.
    if (row < 0 || row > rows) continue;
    // The rows from the new one on move one down in the map.
    std::memmove(&gFxChoicesRowMap[row + 1], &gFxChoicesRowMap[row], static_cast<size_t>(rows - row) * sizeof(int32_t));
    gFxChoicesRowMap[row] = c;
    ++rows;
    if (dc != nullptr) {
      RECT extent{0, 0, 0, 0};
      DrawText(dc, text, -1, &extent, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT | DT_NOPREFIX);
      // The 8 extra pixels cover the 3 pixel indent of the drawn text and leave a small margin.
      widest = std::max<int>(widest, extent.right + 8);
    }
  }
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  if (dc != nullptr) ReleaseDC(list, dc);
  sRowMapCount = rows;
  // A list box does not measure its strings; without this extent it offers no horizontal scrolling
  // for long names.
  SendMessage(list, LB_SETHORIZONTALEXTENT, widest, 0);
  // Selects the first row, so a command that needs a selection has one right after a refill. On an
  // empty list the message fails without effect.
  SendMessage(list, LB_SETSEL, TRUE, 0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  DrawFxChoicesTitle(0);
}

int32_t GetSelectedFxChoice() {
  const LRESULT count = gFxChoicesList != nullptr ? SendMessage(gFxChoicesList, LB_GETSELCOUNT, 0, 0) : 0;
  // A missing list counts as no selection. A count is needed because the list allows several
  // selected rows.
  if (count != 1) {
    Warn(count > 1 ? "Multiple Items Are Currently Selected!" : "No Currently Selected Item(s)!");
    return -1;
  }
  int row = -1;
  SendMessage(gFxChoicesList, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&row));
  return row >= 0 && row < sRowMapCount ? gFxChoicesRowMap[row] : -1;
}

// The result can be 0 without a warning when rows are selected but none of them maps to a choice.
// The output array must have room for FX_SELECTION_LIMIT entries.
int GetSelectedFxChoices(int32_t* out) {
  const int n = SelectedRows(sSelectionRows);
  if (n <= 0) {
    Warn("No Currently Selected Item(s)!");
    return 0;
  }
  int taken = 0;
  for (int i = 0; i < n; ++i) {
    const int row = sSelectionRows[i];
    // Rows past the map hold no choice of this list.
    if (row >= 0 && row < sRowMapCount && gFxChoicesRowMap[row] >= 0 && gFxChoicesRowMap[row] < gFxChoiceCount)
      out[taken++] = gFxChoicesRowMap[row];
  }
  return taken;
}

// =============================================================================================
// Groups
// =============================================================================================
namespace {

void MakeGroupCurrent(int g) {
  // Choosing the current group again changes nothing and so keeps the selection, which a refill
  // would drop.
  if (g == gFxCurrentGroup) return;
  // Set before the two calls below, since both read it.
  gFxCurrentGroup = g;
  RedrawChoicesBar();
  RefillFxChoicesList();
}

void RenameGroup(int g) {
  // PROMPT_TEXT_CHARS must be at least FX_GROUP_NAME_BYTES, because the copy at the end reads 48
  // bytes whatever the length of the name.
  char text[PROMPT_TEXT_CHARS];
  std::snprintf(text, sizeof text, "%.47s", gFxGroupNames[g]);
  int result = PR_CANCELLED;
  if (gFxGroupPromptHook != nullptr) {
    result = gFxGroupPromptHook(text, FX_GROUP_NAME_BYTES - 1);
  } else {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    // Keeps the 400 by 80 prompt on the screen. On 1920 by 1080 with the cursor at (1800, 1050) it
    // opens at (1520, 1000); negative results are raised to 0 below.
    int x = std::min<int>(cursor.x + 10, gScreenWidth - 400), y = std::min<int>(cursor.y + 10, gScreenHeight - 80);
    RECT r{std::max(x, 0), std::max(y, 0), std::max(x, 0) + 400, std::max(y, 0) + 80};
    SetNoticeText("Re-Name FXChoices Group...", "");
    std::snprintf(gPromptText, sizeof gPromptText, "%s", text);
    result = PromptForText(&r, gFxChoicesWindow, FX_GROUP_NAME_BYTES - 1, 0);
    std::snprintf(text, sizeof text, "%s", gPromptText);
  }
  // Cancelling leaves both the name and the group file as they were. An accepted empty text makes
  // the group unnamed again.
  if (result != PR_ACCEPTED) return;
  // Stored terminated within its 48 bytes, whatever length came back.
  text[FX_GROUP_NAME_BYTES - 1] = '\0';
  std::memcpy(gFxGroupNames[g], text, FX_GROUP_NAME_BYTES);
  if (g == gFxCurrentGroup) RedrawChoicesBar();
  SaveFxGroups();
}

int32_t sSelectedChoices[FX_SELECTION_LIMIT];

}  // namespace

void RunFxGroupCommand(UINT id) {
  // The last two digits are the group and the rest is the command: 18305 gives group 5 and family
  // 18300, remove the selection from group 5.
  const int g = static_cast<int>(id % 100);
  const int family = static_cast<int>(id - static_cast<UINT>(g));
  // The range test alone would let numbers such as 18150 through; the group test rejects them.
  if (g >= FX_GROUPS || id < 18100 || id > 18630) return;
  // Group 0 has no bit, and shifting by -1 would be undefined.
  const uint32_t bit = g > 0 ? 1u << (g - 1) : 0u;
  switch (family) {
    case 18100:
      MakeGroupCurrent(g);
      break;
    case 18200:
    case 18300: {
      // Group 0 shows every choice regardless of the masks, so it has no membership to change.
      if (g == 0) return;
      const int n = GetSelectedFxChoices(sSelectedChoices);
      if (n == 0) return;
      for (int i = 0; i < n; ++i) {
        if (family == 18200) gFxChoiceGroupMask[sSelectedChoices[i]] |= bit;
        else gFxChoiceGroupMask[sSelectedChoices[i]] &= ~bit;
      }
      // Adding can only set the group's used bit. Removing may have taken the last member, so the
      // used mask has to be worked out again from the memberships.
      if (family == 18200) {
        gUsedFxGroupMask |= static_cast<int32_t>(bit);
      } else {
        UpdateUsedFxGroupMask();
        // Adding needs no refill: the selection comes from rows already shown, and for the current
        // group these are members already.
        if (g == gFxCurrentGroup) RefillFxChoicesList();
      }
      SaveFxGroups();
      break;
    }
    case 18400:
      // Walks the whole table, not just gFxChoiceCount entries. Group 0 stands for all groups and
      // clears the masks entirely.
      for (int32_t c = 0; c < FX_MAX_CHOICES; ++c) gFxChoiceGroupMask[c] = g == 0 ? 0u : gFxChoiceGroupMask[c] & ~bit;
      UpdateUsedFxGroupMask();
      // The shown group has just lost its members, so the view goes back to group 0 instead of an
      // empty list.
      if (g == 0 || g == gFxCurrentGroup) {
        gFxCurrentGroup = 0;
        RedrawChoicesBar();
        RefillFxChoicesList();
      }
      SaveFxGroups();
      break;
    case 18500:
      if (g > 0) RenameGroup(g);
      break;
    case 18600:
      // 18601 to 18630 pass the range test but have no meaning, as the command works on the
      // current group.
      if (g != 0) return;
      gFxDefaultGroup = gFxCurrentGroup;
      SaveFxGroups();
      break;
  }
}

// The item numbers built here are the ones RunFxGroupCommand takes apart, so a change to the
// numbering must be made in both functions.
void ShowFxGroupMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // Once attached with MF_POPUP, a submenu belongs to the main menu and is destroyed with it.
  HMENU add = CreatePopupMenu(), remove = CreatePopupMenu(), clear = CreatePopupMenu(), rename = CreatePopupMenu();
  char text[128], label[FX_GROUP_NAME_BYTES + 8];
  AppendMenu(clear, MF_STRING, 18400, "All Groups");
  for (int g = 1; g < FX_GROUPS; ++g) {
    std::snprintf(text, sizeof text, "Group %02u: %.47s", static_cast<unsigned>(g), gFxGroupNames[g]);
    AppendMenu(add, MF_STRING, 18200 + g, text);
    AppendMenu(remove, MF_STRING, 18300 + g, text);
    AppendMenu(clear, MF_STRING, 18400 + g, text);
    AppendMenu(rename, MF_STRING, 18500 + g, text);
  }
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(add), "Add Selected To");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(remove), "Remove Selected From");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(clear), "Clear All From");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(rename), "Rename");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // Shows the default as it is now, not the group the command would set.
  GroupLabel(gFxDefaultGroup, label, sizeof label);
  std::snprintf(text, sizeof text, "Set Cur Group As Default - \t%s", label);
  AppendMenu(menu, MF_STRING, 18600, text);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING | (gFxCurrentGroup == 0 ? MF_CHECKED : 0u), 18100, gFxGroupNames[0]);
  for (int g = 1; g < FX_GROUPS; ++g) {
    if (gFxGroupNames[g][0] != '\0')
      std::snprintf(text, sizeof text, "[Group %02u] - %.47s", static_cast<unsigned>(g), gFxGroupNames[g]);
    else
      std::snprintf(text, sizeof text, "[Group %02u]", static_cast<unsigned>(g));
    UINT flags = MF_STRING;
    if (g == gFxCurrentGroup) flags |= MF_CHECKED;
    // A group stays selectable if it has members or a name, so a named group can be opened while
    // still empty.
    if (IsFxGroupUsed(g) == 0 && gFxGroupNames[g][0] == '\0') flags |= MF_GRAYED;
    AppendMenu(menu, flags, 18100 + g, text);
  }
  const UINT chosen = RunOptionPopup(menu);
  // 0 means that the menu was closed without a choice.
  if (chosen != 0) RunFxGroupCommand(chosen);
}

LRESULT FxChoicesWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  bool barClick = false;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc != nullptr) {
      PaintTitleBar(hwnd, dc, 1, 0);
      PaintChoicesBar(dc);
    }
    // Called even without a device context, because the pair validates the window; otherwise
    // WM_PAINT would keep coming.
    EndPaint(hwnd, &ps);
    // The title bar was painted just above, so only the caption text is added.
    DrawFxChoicesTitle(0);
    return 0;
  }
  if (msg == WM_DRAWITEM) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (d != nullptr && d->CtlID == FXCHOICES_LIST_ID) DrawChoicesRow(*d);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == FXCHOICES_LIST_ID && HIWORD(wParam) == LBN_SETFOCUS) {
    // A click on the list goes to the list box and not to this window, so the frame is activated
    // from the focus notice. This is left out while the engine runs.
    if (gEngineRunning == 0 && gActiveWindow != hwnd) ActivateWindow(hwnd);
    return 0;
  }
  if (FxToolWindowMessage(FXW_CHOICES, hwnd, msg, wParam, lParam, &result, &barClick)) {
    // The hit test reads the click that FxToolWindowMessage has just stored, so it must come after
    // that call.
    if (barClick && FxBarHit(FXBAR_GROUP_BUTTON)) {
      FlashFxBarButton(FXW_CHOICES, FXBAR_GROUP_BUTTON);
      ShowFxGroupMenu();
    }
    return result;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
