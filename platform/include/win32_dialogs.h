// The system message box and the common open and save file dialogs, drawn by the layer in its
// plain style.
#pragma once

#include "win32_base.h"

// ---- MessageBox ----
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L

// Shows text with the buttons of the MB_ type and returns the ID of the one chosen (Esc gives
// IDCANCEL where there is a Cancel button). Without a display the caption and text go to
// standard error and the default button's ID is returned at once.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBox MessageBoxA

// How message boxes appear: AUTO shows a window when a display is in use and otherwise writes
// to standard error; CONSOLE always writes and answers the default; WINDOW always shows the
// window (tests drive it with injected input).
#define KUV_MSGBOX_AUTO 0
#define KUV_MSGBOX_CONSOLE 1
#define KUV_MSGBOX_WINDOW 2
void KuvSetMessageBoxMode(int mode);

// ---- Open and save dialogs ----
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

typedef UINT_PTR (CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;            // disabled while the dialog runs
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;        // pairs of display text and pattern(s) ("*.a;*.b"), each NUL-ended, then a NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;        // 1-based pair shown first; the chosen one on return
  LPSTR lpstrFile;           // in: initial name (or path); out: the chosen path
  DWORD nMaxFile;            // size of lpstrFile
  LPSTR lpstrFileTitle;      // out: the chosen file name alone (optional)
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;    // folder shown first (NULL: from lpstrFile, else the current one)
  LPCSTR lpstrTitle;         // caption (NULL: "Open" / "Save As")
  DWORD Flags;               // OFN_
  WORD nFileOffset;          // out: where the name starts in lpstrFile
  WORD nFileExtension;       // out: where the extension starts (0: none)
  LPCSTR lpstrDefExt;        // appended (after a '.') to a name without an extension
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;    // with OFN_ENABLEHOOK
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEA OPENFILENAME;
typedef OPENFILENAMEA* LPOPENFILENAMEA;

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
typedef NMHDR* LPNMHDR;

struct OFNOTIFYA {
  NMHDR hdr;                 // hwndFrom: the dialog
  LPOPENFILENAMEA lpOFN;
  LPSTR pszFile;
};
typedef OFNOTIFYA* LPOFNOTIFYA;

// Notifications to the hook (WM_NOTIFY, lParam an OFNOTIFYA). The hook is a child window of
// the dialog: it receives WM_INITDIALOG (lParam the OPENFILENAMEA) first and WM_NCDESTROY last.
// At CDN_FILEOK the chosen path is already in lpstrFile; the hook refuses it by setting
// DWLP_MSGRESULT of its window to non-zero and returning non-zero.
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_FILEOK (CDN_FIRST - 0x0004)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)

// Messages to the dialog (the hook's parent).
#define CDM_GETFILEPATH (WM_USER + 101)
#define CDM_GETFOLDERPATH (WM_USER + 102)
#define CDM_SETCONTROLTEXT (WM_USER + 104)
#define CDM_HIDECONTROL (WM_USER + 105)

// Control ids of the dialog.
#define stc1 0x0440      // the folder shown
#define lst1 0x0460      // folders and files
#define cmb1 0x0470      // file types
#define edt1 0x0480      // file name
#define cmb13 edt1

// CommDlgExtendedError values.
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// TRUE when a file was chosen; FALSE when cancelled or on an error (CommDlgExtendedError).
// Only one file dialog runs at a time on a thread.
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
DWORD CommDlgExtendedError();
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA

// ---- Colour chooser ----
#define CC_RGBINIT 0x00000001    // start with rgbResult (else black)
#define CC_FULLOPEN 0x00000002   // the custom-colour part shown from the start
#define CC_ANYCOLOR 0x00000100   // every colour offered (the layer's displays show every colour)

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;            // disabled while the dialog runs
  HWND hInstance;
  COLORREF rgbResult;        // in with CC_RGBINIT; out: the colour chosen
  COLORREF* lpCustColors;    // the caller's 16 custom colours, updated by "Add to Custom Colors"
  DWORD Flags;               // CC_
  LPARAM lCustData;
};
typedef CHOOSECOLORA CHOOSECOLOR;
typedef CHOOSECOLORA* LPCHOOSECOLORA;

// Control ids of the colour dialog. The colour areas are child windows: the basic colours
// (8 columns x 6 rows of equal cells), the custom colours (8 x 2), the hue (left to right) and
// saturation (top to bottom) field, the luminance bar (top white, bottom black) and the sample.
#define COLOR_LUMSCROLL 702
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_RAINBOW 710
#define COLOR_ADD 712
#define COLOR_MIX 719    // "Define Custom Colors >>": opens the custom-colour part
#define COLOR_BOX1 720
#define COLOR_CUSTOM1 721
#define CC_BASIC_COLUMNS 8
#define CC_BASIC_ROWS 6
#define CC_CUSTOM_COLUMNS 8
#define CC_CUSTOM_ROWS 2

// A modal dialog: the basic colours, the caller's custom colours, with CC_FULLOPEN (or after
// "Define Custom Colors >>") the hue/saturation field, the luminance bar and the Red, Green and
// Blue fields, then OK and Cancel. TRUE with rgbResult on OK; FALSE on Cancel, Escape, the close
// box or an error (CommDlgExtendedError: CDERR_STRUCTSIZE, CDERR_INITIALIZATION without custom
// colours). The dialog keeps the focus in the Red field first; Tab steps through the fields and
// buttons, Enter takes OK.
BOOL ChooseColorA(LPCHOOSECOLORA cc);
#define ChooseColor ChooseColorA
