// The FX Pre, Post and Solo Patches windows: each lists one patch (the hot channel's pre or post
// patch, or the shown solo bus's) ending in "[End Of List]", with the Add, Remove, Clear and FX
// Choices buttons (and Bus on the solo window), a double click to the effect's editor, Ctrl+Up /
// Ctrl+Down to move the selected effect and the digit keys to the mixer number keys.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fx_windows_internal.h"
#include "model/model.h"

// Runs three patch windows through one set of helpers that take the window index w, so the public
// functions at the end are mostly thin wrappers. Messages enter at PatchWindowProc, which deals
// with painting, list notifications and keys itself, offers the rest to FxToolWindowMessage and
// turns a click on the button bar into a ButtonAction. The pre and post windows follow
// FxHotChannel on the current mixer, while the solo window follows gSoloPatchBusShown. The list
// rows are only a text copy of the patch slots, so a change to a patch shows after a refill, which
// RefreshFxPatchLists does for all three lists.
int32_t gSoloPatchBusShown = 0;

namespace {

// This row closes the list even when the patch is empty, so row n stands for slot n and the last
// row for the place after the last effect.
constexpr char kEndOfList[] = "[End Of List]";
constexpr int kSelectedChanCursor = 10;  // "SelectedChanCursor" of the program cursors
// LBS_WANTKEYBOARDINPUT makes the list send WM_VKEYTOITEM, without which ListKey would not run,
// and LBS_NOTIFY brings the double click. LBS_SORT is left out because rows must stay in slot
// order.
constexpr DWORD kPatchListStyle = LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT;

// A choice number falls into one of two ranges: from FX_UNAVAILABLE up it indexes gFileFxNames,
// below that gFxChoiceNames. Choice FX_UNAVAILABLE + 3 with the file name "Hall" gives "<<Hall>>".
// A number in neither range gives an empty row, which keeps the later rows lined up with their
// slots.
void RowText(int32_t choice, char* out, size_t size) {
  if (choice >= FX_UNAVAILABLE) {
    const int32_t file = choice - FX_UNAVAILABLE;
    std::snprintf(out, size, "<<%s>>", file < FX_MAX_CHOICES ? gFileFxNames[file] : "");
  } else if (choice >= 0 && choice < FX_MAX_CHOICES) {
    std::snprintf(out, size, "%s", gFxChoiceNames[choice]);
  } else {
    out[0] = '\0';
  }
}

// Empties a list with drawing off, adds rows by the callback and the end row, none selected.
template <typename Rows>
void FillList(int w, Rows rows) {
  // The tool window table stores the addresses of the handles, so the current handle is read at
  // each call; a list that does not exist yet is skipped.
  HWND list = *gFxToolWindows[w].list;
  if (list == nullptr) return;
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  rows(list);
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEndOfList));
  // In a multiple selection list the index -1 means all rows, so this clears the whole selection.
  SendMessage(list, LB_SETSEL, FALSE, -1);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  HWND window = *gFxToolWindows[w].window;
  // Switching drawing on again does not repaint what changed meanwhile, hence the invalidation;
  // FALSE leaves the background unerased.
  if (window != nullptr && IsWindowVisible(window)) InvalidateRect(window, nullptr, FALSE);
}

// An invalid channel or mixer leaves the old rows in place instead of emptying the list.
void RefillChannelList(int w, int channel) {
  if (channel < 0 || channel >= FX_CHANNELS || gCurrentMixer < 0 || gCurrentMixer >= FX_MIXERS) return;
  const FxPatch& p = w == FXW_PRE ? gFxPrePatches[gCurrentMixer][channel] : gFxPostPatches[gCurrentMixer][channel];
  FillList(w, [&](HWND list) {
    char text[FX_NAME_CHARS + 8];
    // Slots are packed from 0 and the first choice of -1 ends the patch, so nothing behind it may
    // be shown.
    for (int s = 0; s < FX_PATCH_SLOTS && p.slot[s].choice != -1; ++s) {
      RowText(p.slot[s].choice, text, sizeof text);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  });
}

}  // namespace

// Numbers start at 1 within each kind of channel: channel 0 labelled "Kick" gives "Input Chan 1 -
// Kick", and channel FIRST_OUTPUT gives "Out Chan 1". An unlabelled channel shows the head alone,
// without the dash.
void FormatFxPatchCaption(char* out, size_t size) {
  const int channel = FxHotChannel();
  if (channel >= FX_CHANNELS) {
    out[0] = '\0';
    return;
  }
  const char* label = gChannelLabels[gCurrentMixer][channel];
  const char* form = "Input Chan %u";
  unsigned number = static_cast<unsigned>(channel + 1);
  // Outputs are tested first because they lie above the returns; the other way round, an output
  // would also pass the FIRST_RETURN test and be numbered as a return.
  if (channel >= FIRST_OUTPUT) form = "Out Chan %u", number = static_cast<unsigned>(channel - (FIRST_OUTPUT - 1));
  else if (channel >= FIRST_RETURN) form = "Rtn Chan %u", number = static_cast<unsigned>(channel - (FIRST_RETURN - 1));
  char head[32];
  std::snprintf(head, sizeof head, form, number);
  // The precision stops the read after LABEL_CHARS characters, even if the label fills its array
  // without a terminator.
  if (label[0] != '\0') std::snprintf(out, size, "%s - %.*s", head, LABEL_CHARS, label);
  else std::snprintf(out, size, "%s", head);
}

namespace {

// Caption text right of the button bar, vertically centred in the strip.
void DrawStripText(int w, HDC dc, const char* text) {
  if (dc == nullptr) return;
  HWND window = *gFxToolWindows[w].window;
  RECT client{};
  if (window == nullptr || !GetClientRect(window, &client)) return;
  const int barSlot = gFxToolWindows[w].barSlot;
  // A bar bitmap 200 pixels wide puts the text at x = 206; without a bitmap it starts at x = 6.
  const int left = (SkinHandle(barSlot) != nullptr ? SkinInfo(barSlot).bmWidth : 0) + 6;
  RECT r{left, gTitleBarHeight, client.right - 2, gWindowWorkTop[gFxToolWindows[w].workArea]};
  // The DC belongs to the caller, so font, background mode and text colour are put back before
  // returning; the font only if one was selected here.
  HGDIOBJ oldFont = gUiFont != nullptr ? SelectObject(dc, gUiFont) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(dc, old);
  SetBkMode(dc, oldMode);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

// The strip is painted before the text because the text is drawn with a transparent background and
// would otherwise land on top of the previous caption.
void DrawChannelCaption(int w, HDC dc) {
  if (*gFxToolWindows[w].window == nullptr || dc == nullptr) return;
  PaintFxToolStrip(w, dc);
  char text[64];
  FormatFxPatchCaption(text, sizeof text);
  DrawStripText(w, dc, text);
}

void DrawSoloCaption(HDC dc) {
  if (gFxSoloPatchesWindow == nullptr || dc == nullptr) return;
  PaintFxToolStrip(FXW_SOLO, dc);
  DrawStripText(FXW_SOLO, dc, gSoloPatchBusShown == 1 ? "MON Solo Bus" : "FOH Solo Bus");
}

// Draws at once on a window DC instead of waiting for WM_PAINT. Hidden windows are left out, as
// WM_PAINT draws the same caption when they appear.
void RedrawStrip(int w) {
  HWND window = *gFxToolWindows[w].window;
  if (window == nullptr || !IsWindowVisible(window)) return;
  HDC dc = GetDC(window);
  if (dc == nullptr) return;
  if (w == FXW_SOLO) DrawSoloCaption(dc);
  else DrawChannelCaption(w, dc);
  ReleaseDC(window, dc);
}

void ButtonAction(int w, int button) {
  const int channel = FxHotChannel();
  // Shift reverses the usual behaviour: the flag passed to the Add functions is 1 normally and 0
  // while Shift is held.
  const int openEditor = IsKeyDown(VK_SHIFT) ? 0 : 1;
  switch (button) {
    case FXB_ADD:
      if (w == FXW_PRE) AddPreFx(channel, -1, openEditor);
      else if (w == FXW_POST) AddPostFx(channel, -1, openEditor);
      else AddSoloFx(gSoloPatchBusShown, -1, openEditor);
      break;
    case FXB_REMOVE:
      if (w == FXW_PRE) RemovePreFx(channel);
      else if (w == FXW_POST) RemovePostFx(channel);
      else RemoveSoloFx(gSoloPatchBusShown);
      break;
    case FXB_CLEAR:
      // The final 0 lets ClearPatch widen the clear to the selected channels, or to the whole
      // mixer while Ctrl is held.
      if (w == FXW_PRE) ClearPrePatch(gCurrentMixer, channel, 0);
      else if (w == FXW_POST) ClearPostPatch(gCurrentMixer, channel, 0);
      else ClearSoloPatch(gSoloPatchBusShown);
      break;
    case FXB_CHOICES:
      ShowFxChoicesWindow();
      break;
    case FXB_BUS:
      if (w != FXW_SOLO) break;
      // The bus number changes first because the caption reads it; refilling the list and
      // redrawing the strip in the same step keeps rows and caption on the same bus.
      gSoloPatchBusShown = gSoloPatchBusShown == 0 ? 1 : 0;
      RefillFxSoloPatchList(gSoloPatchBusShown);
      RedrawStrip(FXW_SOLO);
      break;
  }
}

// Keys the list hands over: Ctrl+Up / Ctrl+Down move the selected effect, digits go to the
// mixer number keys; -1 keeps the list's own handling, -2 says the key was taken.
LRESULT ListKey(int w, UINT key) {
  // Arrows without Ctrl fall through to -1, so the list still moves its own selection with them.
  if ((key == VK_UP || key == VK_DOWN) && IsKeyDown(VK_CONTROL)) {
    const int direction = key == VK_UP ? 1 : 0;
    if (w == FXW_PRE) MovePreFx(direction);
    else if (w == FXW_POST) MovePostFx(direction);
    else MoveSoloFx(direction);
    return -2;
  }
  if (key >= '0' && key <= '9') {
    OnMixerNumberKey(static_cast<int>(key));
    return -2;
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
    // Keypad keys have codes of their own and are turned into the digit characters: VK_NUMPAD5
    // becomes '0' + 5, the same value as the '5' key.
    OnMixerNumberKey('0' + static_cast<int>(key - VK_NUMPAD0));
    return -2;
  }
  return -1;
}

// The order of the tests matters: painting, list notifications and list keys return before
// FxToolWindowMessage can see them, and DefWindowProc gets only what nobody else took.
LRESULT PatchWindowProc(int w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc != nullptr) {
      PaintTitleBar(hwnd, dc, 1, 0);
      if (w == FXW_SOLO) DrawSoloCaption(dc);
      else DrawChannelCaption(w, dc);
    }
    EndPaint(hwnd, &ps);
    DrawFxToolTitle(w, 0);
    return 0;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == gFxToolWindows[w].listId) {
    // Focus moving into the list activates the frame around it; the comparison avoids activating a
    // window that is already active.
    if (HIWORD(wParam) == LBN_SETFOCUS && gActiveWindow != hwnd) ActivateWindow(hwnd);
    if (HIWORD(wParam) == LBN_DBLCLK) {
      if (w == FXW_PRE) OpenPreFxEditor(-1, FxHotChannel());
      else if (w == FXW_POST) OpenPostFxEditor(-1, FxHotChannel());
      else OpenSoloFxEditor(-1, gSoloPatchBusShown);
    }
    return 0;
  }
  if (msg == WM_VKEYTOITEM) return ListKey(w, LOWORD(wParam));
  // The selection cursor concerns selected channels, so the solo window is left out. The HTCLIENT
  // test keeps the normal cursors on the frame, and returning TRUE stops Windows from setting
  // another one.
  if (msg == WM_SETCURSOR && w != FXW_SOLO && gSelectionCount > 0 && LOWORD(lParam) == HTCLIENT) {
    if (HCURSOR selection = gProgramCursors[kSelectedChanCursor]; selection != nullptr) {
      SetCursor(selection);
      return TRUE;
    }
  }
  LRESULT result = 0;
  bool barClick = false;
  if (FxToolWindowMessage(w, hwnd, msg, wParam, lParam, &result, &barClick)) {
    if (!barClick) return result;
    // The loop index serves both as the FXB_ code and as the index into kFxPatchButtons, so both
    // must keep the same order, with FXB_BUS last. Stopping at FXB_BUS leaves the Bus button out
    // on the pre and post windows.
    const int buttons = w == FXW_SOLO ? FXB_COUNT : FXB_BUS;
    for (int b = 0; b < buttons; ++b)
      if (FxBarHit(kFxPatchButtons[b])) {
        FlashFxBarButton(w, kFxPatchButtons[b]);
        ButtonAction(w, b);
        break;
      }
    return result;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The end row is added only when this call really made the window; a repeated call on an existing
// one would otherwise append a second end row. Here the end row starts selected, whereas FillList
// leaves nothing selected.
int32_t CreatePatchWindow(int w) {
  const bool existed = *gFxToolWindows[w].window != nullptr;
  const int32_t result = CreateFxToolWindow(w, kPatchListStyle);
  if (result == 0 && !existed) {
    HWND list = *gFxToolWindows[w].list;
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kEndOfList));
    SendMessage(list, LB_SETSEL, TRUE, 0);
  }
  return result;
}

}  // namespace

int32_t CreateFxPrePatchesWindow() { return CreatePatchWindow(FXW_PRE); }
int32_t CreateFxPostPatchesWindow() { return CreatePatchWindow(FXW_POST); }
int32_t CreateFxSoloPatchesWindow() { return CreatePatchWindow(FXW_SOLO); }
void DestroyFxPrePatchesWindow() { DestroyFxToolWindow(FXW_PRE); }
void DestroyFxPostPatchesWindow() { DestroyFxToolWindow(FXW_POST); }
void DestroyFxSoloPatchesWindow() { DestroyFxToolWindow(FXW_SOLO); }
void ShowFxPrePatchesWindow() { ShowFxToolWindow(FXW_PRE); }
void HideFxPrePatchesWindow() { HideFxToolWindow(FXW_PRE); }
void ShowFxPostPatchesWindow() { ShowFxToolWindow(FXW_POST); }
void HideFxPostPatchesWindow() { HideFxToolWindow(FXW_POST); }
void ShowFxSoloPatchesWindow() { ShowFxToolWindow(FXW_SOLO); }
void HideFxSoloPatchesWindow() { HideFxToolWindow(FXW_SOLO); }
void DrawFxPrePatchesTitle(int repaintBar) { DrawFxToolTitle(FXW_PRE, repaintBar); }
void DrawFxPostPatchesTitle(int repaintBar) { DrawFxToolTitle(FXW_POST, repaintBar); }
void DrawFxSoloPatchesTitle(int repaintBar) { DrawFxToolTitle(FXW_SOLO, repaintBar); }
void DrawFxPrePatchesChannelCaption(HDC dc) { DrawChannelCaption(FXW_PRE, dc); }
void DrawFxPostPatchesChannelCaption(HDC dc) { DrawChannelCaption(FXW_POST, dc); }
void UpdateFxPrePatchesTitleRects() { UpdateFxToolTitleRects(FXW_PRE); }
void UpdateFxPostPatchesTitleRects() { UpdateFxToolTitleRects(FXW_POST); }
void UpdateFxSoloPatchesTitleRects() { UpdateFxToolTitleRects(FXW_SOLO); }
void LayoutFxPrePatchesWindow() { LayoutFxToolWindow(FXW_PRE); }
void LayoutFxPostPatchesWindow() { LayoutFxToolWindow(FXW_POST); }
void LayoutFxSoloPatchesWindow() { LayoutFxToolWindow(FXW_SOLO); }

void RefillFxPrePatchList(int channel) { RefillChannelList(FXW_PRE, channel); }
void RefillFxPostPatchList(int channel) { RefillChannelList(FXW_POST, channel); }
// Does not change gSoloPatchBusShown, so callers pass the shown bus to keep the rows in line with
// the caption.
void RefillFxSoloPatchList(int bus) {
  if (bus < 0 || bus > 1) return;
  const FxSoloPatch& p = gFxSoloPatches[bus];
  FillList(FXW_SOLO, [&](HWND list) {
    char text[FX_NAME_CHARS + 8];
    for (int s = 0; s < FX_PATCH_SLOTS && p.slot[s].choice != -1; ++s) {
      RowText(p.slot[s].choice, text, sizeof text);
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  });
}

// The solo strip needs no redraw here, since its caption depends only on the bus number, which
// stays the same.
void RefreshFxPatchLists(int channel) {
  RefillFxPrePatchList(channel);
  RefillFxPostPatchList(channel);
  RefillFxSoloPatchList(gSoloPatchBusShown);
  RedrawStrip(FXW_PRE);
  RedrawStrip(FXW_POST);
}

// A window procedure has no parameter for w, so each window has its own small procedure that
// supplies it.
LRESULT FxPrePatchesWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PatchWindowProc(FXW_PRE, hwnd, msg, wParam, lParam);
}
LRESULT FxPostPatchesWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PatchWindowProc(FXW_POST, hwnd, msg, wParam, lParam);
}
LRESULT FxSoloPatchesWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PatchWindowProc(FXW_SOLO, hwnd, msg, wParam, lParam);
}
