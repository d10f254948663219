// Menus: menu bars in a top-level window's non-client area, popup menus, their items and states,
// menus loaded from resources, and the modal tracking of both.
//
// Menu handles are validated: a destroyed or stale handle makes a call fail harmlessly.
// While a menu is tracked, the calling thread keeps serving posted and sent messages and paints;
// mouse and key input goes to the menu.
#pragma once

#include "win32_base.h"

// ---- Item flags (MF_) ----
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_RIGHTJUSTIFY 0x00004000L
#define MF_END 0x00000080L

#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_DEFAULT MF_DEFAULT

// ---- TrackPopupMenu flags (TPM_) ----
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

// System commands that start menu tracking (WM_SYSCOMMAND) and the menu loop's idle reason.
#define SC_MOUSEMENU 0xF090
#define MSGF_MENU 2

// WM_MENUSELECT: lParam is the menu, HIWORD(wParam) these flags (0xFFFF with a NULL menu: closed).
#define MF_MOUSESELECT 0x00008000L
#define MF_SYSMENU 0x00002000L

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;  // screen area the menu must not cover
};
typedef TPMPARAMS* LPTPMPARAMS;

// ---- Creating and destroying ----
HMENU CreateMenu();        // a menu bar
HMENU CreatePopupMenu();   // a popup (also a sub-menu)
BOOL DestroyMenu(HMENU menu);  // also destroys its sub-menus
BOOL IsMenu(HMENU menu);

// Loads a menu from a module's resources (RT_MENU). NULL module: the program itself. The
// template is text of our own (see "The menu template" below).
HMENU LoadMenuA(HINSTANCE module, LPCSTR name);
#define LoadMenu LoadMenuA
// Builds a menu from the template text (not necessarily NUL-terminated).
HMENU KuvLoadMenuTemplate(const char* text, size_t size);

// ---- Items ----
// newItem is the command id, or the sub-menu (HMENU) with MF_POPUP; text is the item text
// unless MF_SEPARATOR. In item texts '&' marks the mnemonic ("&&" a plain '&') and a tab starts
// the second part, which starts at one x for every item of the menu's column.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a sub-menu it removes
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps it
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA

// States. MF_BYCOMMAND searches sub-menus too. Check and enable return the previous state
// (MF_CHECKED, or MF_GRAYED | MF_DISABLED bits), (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The item's MF_ flags; for an item that opens a sub-menu, the sub-menu's item count is in the
// high byte. (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Copies the item's text (with '&' and tab) and returns its length; with a NULL buffer, only
// the length. 0 when there is no such item.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
#define GetMenuString GetMenuStringA
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);          // -1 for a bad handle
UINT GetMenuItemID(HMENU menu, int position);  // (UINT)-1 for a sub-menu or a bad position
// The default item is drawn bold; position or command id, (UINT)-1 for none.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);

// ---- Menu bars ----
BOOL SetMenu(HWND hwnd, HMENU menu);  // attaches (or with NULL removes) a top-level window's bar
HMENU GetMenu(HWND hwnd);
BOOL DrawMenuBar(HWND hwnd);          // redraws the bar after its items changed
// Screen rectangle of an item of a window's bar or of a popup that is open now.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, LPRECT rect);

// ---- Tracking ----
// Shows a popup at a screen point and tracks it until an item is chosen or the menu is closed
// (Esc, a click elsewhere). With TPM_RETURNCMD returns the chosen command id or 0; otherwise
// posts WM_COMMAND (id) to owner and returns TRUE when an item was chosen. Unless TPM_NONOTIFY
// the owner gets WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT and WM_EXITMENULOOP; it gets
// WM_ENTERIDLE (MSGF_MENU, popup window) each time the loop has nothing to do.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* reserved2);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// Ends the menu tracking of the calling thread (as Esc at the top level).
BOOL EndMenu();

// ---- The menu template ----
// Text lines; '#' starts a comment line; words are separated by blanks:
//   POPUP "text" [flags]    opens a sub-menu, closed by END
//   ITEM id "text" [flags]  a command item (id 1..65535)
//   SEPARATOR
//   END
// flags: CHECKED GRAYED DISABLED MENUBREAK MENUBARBREAK DEFAULT RIGHTJUSTIFY. Texts are quoted;
// inside them \t is a tab, \\ a backslash and \" a quote. The top level is the menu bar.
// Depth is limited to 16 and the whole menu to 4096 items; a malformed template gives NULL.
