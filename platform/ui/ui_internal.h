// Internal shapes of the layer's own user interface: menus, standard controls and dialogs, and
// the plain style they share.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win32.h"

namespace kuv::ui {

// ---- Menus ----
struct MenuItem {
  UINT flags = 0;          // MF_ type and state bits (MF_POPUP set when sub is)
  UINT_PTR id = 0;         // command id
  HMENU sub = nullptr;     // sub-menu
  std::string text;        // as given: '&' mnemonics and a tab before the right-aligned part
};

struct Menu {
  bool bar = false;        // made by CreateMenu
  std::vector<MenuItem> items;
};

// One lock over every menu; the tracker copies what it shows.
std::recursive_mutex& MenuLock();
Menu* FindMenu(HMENU menu);  // lock held; null for a stale handle

// ---- Text of items ----
struct ItemText {
  std::string left;   // shown text without the mnemonic marks
  std::string right;  // right-aligned part (after the tab)
  char mnemonic = 0;  // upper-case letter or digit, 0 for none
  int underline = -1; // index in left of the mnemonic character
};
ItemText SplitItemText(const std::string& text);

// ---- The plain style ----
HFONT UiFont();        // the layer's control and menu font
HFONT UiBoldFont();
SIZE MeasureText(HFONT font, const std::string& text);
int UiLineHeight();    // height of one line of UiFont
constexpr COLORREF kFace = RGB(236, 236, 236);       // menu, dialog and button faces
constexpr COLORREF kFaceDark = RGB(160, 160, 160);   // borders and shadows
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(150, 150, 150);
constexpr COLORREF kHilite = RGB(51, 120, 210);      // selected item background
constexpr COLORREF kHiliteText = RGB(255, 255, 255);
constexpr COLORREF kWindow = RGB(255, 255, 255);     // edit and list backgrounds
void FillSolid(HDC hdc, const RECT& r, COLORREF color);
void FrameSolid(HDC hdc, const RECT& r, COLORREF color);
// Text with its mnemonic underlined (underline < 0: none), left-aligned at x, vertically centred.
void DrawItemLabel(HDC hdc, HFONT font, const std::string& text, int underline, int x, const RECT& r, COLORREF color);

// The screen area (work area of the monitor nearest the point).
RECT ScreenAreaAt(POINT pt);

// Sends WM_COMMAND with a notification code from a control to its parent.
void NotifyParent(HWND control, UINT code);

// ---- Common dialogs ----
// What CommDlgExtendedError reports: the last error of a file or colour dialog on this thread.
extern thread_local DWORD gLastError;

// ---- Standard classes (registered when the library loads) ----
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace kuv::ui
