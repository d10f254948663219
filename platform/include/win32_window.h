// Window classes, windows, message queues, timers, painting, monitors and system metrics.
#pragma once

#include "win32_base.h"

// ---- Error codes of this area (GetLastError) ----
#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#define ERROR_INVALID_HOOK_HANDLE 1404L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#ifndef ERROR_CLASS_ALREADY_EXISTS
// The guard keeps a definition that an earlier header already made, so including both headers in
// one source file causes no macro redefinition.
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#endif
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_FILTER_PROC 1427L
#define ERROR_INVALID_HOOK_FILTER 1426L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_NOT_ENOUGH_QUOTA 1816L

// ---- Callback types ----
typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL (CALLBACK* WNDENUMPROC)(HWND, LPARAM);
typedef BOOL (CALLBACK* MONITORENUMPROC)(HMONITOR, HDC, LPRECT, LPARAM);

// ---- Records ----
struct WNDCLASSA {
  UINT style;              // CS_ flags
  WNDPROC lpfnWndProc;     // window procedure of every window of the class
  int cbClsExtra;          // extra bytes kept with the class
  // By Win32 convention these bytes are reached through GetWindowLongPtr and SetWindowLongPtr at
  // byte offsets from 0 up; the built-in fields use the negative GWLP_ indexes below, so the two
  // ranges cannot collide.
  int cbWndExtra;          // extra bytes kept with each window
  HINSTANCE hInstance;     // module that registered the class
  HICON hIcon;             // large icon
  HCURSOR hCursor;         // cursor shown over the client area
  HBRUSH hbrBackground;    // brush of WM_ERASEBKGND's default, or NULL
  LPCSTR lpszMenuName;     // menu resource name
  LPCSTR lpszClassName;    // name or atom (MAKEINTATOM)
};
typedef WNDCLASSA WNDCLASS;

// The WNDCLASSA fields in the same order, with cbSize put in front and hIconSm at the end. The
// added front field moves style from offset 0 to 4, so a pointer to one record must not be cast to
// the other; copy field by field.
struct WNDCLASSEXA {
  UINT cbSize;             // sizeof(WNDCLASSEXA)
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;           // small icon
};
typedef WNDCLASSEXA WNDCLASSEX;

// The fields run in exactly the reverse order of CreateWindowEx's parameters, from param down to
// exStyle, which is why cy comes before cx and y before x. Keep this in mind with positional
// initialisers. WM_NCCREATE and WM_CREATE carry a pointer to this record in lParam.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;   // lpParam of CreateWindowEx
  HINSTANCE hInstance;
  HMENU hMenu;             // menu, or the child id
  HWND hwndParent;         // parent or owner
  int cy;
  int cx;
  int y;
  int x;
  // LONG is signed, so a style with the WS_POPUP bit set reads as a negative number here; test
  // single bits with & rather than comparing sizes.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
typedef CREATESTRUCTA CREATESTRUCT;
typedef CREATESTRUCTA* LPCREATESTRUCT;

struct MSG {
  HWND hwnd;               // target window, NULL for thread messages
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;              // tick count when the message was queued
  POINT pt;                // cursor position (screen) when the message was queued
};
typedef MSG* LPMSG;

// BeginPaint fills this record and EndPaint takes it back, so one and the same record has to live
// across the whole painting step.
struct PAINTSTRUCT {
  HDC hdc;                 // device context for painting (NULL without a drawing layer)
  BOOL fErase;             // the background still needs erasing
  RECT rcPaint;            // bounding box of the invalid area, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Mirrors the parameters of SetWindowPos in the same order. WM_WINDOWPOSCHANGING passes it by
// pointer so that the window can alter the proposed values before they take effect;
// WM_WINDOWPOSCHANGED reports the outcome.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;              // SWP_ flags
};
typedef WINDOWPOS* LPWINDOWPOS;

// Travels by pointer in the lParam of WM_GETMINMAXINFO: the window procedure overwrites just the
// limits it wants to change and leaves the rest as they came.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;         // size of the maximised window
  POINT ptMaxPosition;     // position of the maximised window
  POINT ptMinTrackSize;    // smallest size by frame sizing
  POINT ptMaxTrackSize;    // largest size by frame sizing
};

// lParam of WM_STYLECHANGING and WM_STYLECHANGED points here, while wParam tells whether GWL_STYLE
// or GWL_EXSTYLE is meant.
struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

struct MONITORINFO {
  DWORD cbSize;            // sizeof(MONITORINFO) or sizeof(MONITORINFOEXA)
  RECT rcMonitor;          // the monitor's area on the virtual screen
  RECT rcWork;             // its work area
  DWORD dwFlags;           // MONITORINFOF_PRIMARY
};
typedef MONITORINFO* LPMONITORINFO;

// The first four fields repeat MONITORINFO exactly, so a pointer to this record can be cast to
// LPMONITORINFO for GetMonitorInfo. cbSize is what tells the two apart (40 bytes against 72), so
// set it before the call. Neither record may gain or reorder a field without breaking this.
struct MONITORINFOEXA {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
  CHAR szDevice[32];       // device name of the monitor
};
typedef MONITORINFOEXA MONITORINFOEX;

// Packs a 16-bit atom into a string-pointer parameter. The WORD cast drops higher bits, so 0x1C001
// becomes 0xC001, and the result always lies below 0x10000. That small value is how an atom is
// told from a real string, and it must never be dereferenced.
#define MAKEINTATOM(i) ((LPCSTR)(ULONG_PTR)((WORD)(i)))

// ---- Class styles ----
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// In Win32 just the windows of classes with this style receive the double-click messages; without
// it the second press arrives as one more button-down.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_GLOBALCLASS 0x4000

// ---- Window styles ----
#define WS_OVERLAPPED 0x00000000L
// The window kind sits in the top two bits. WS_OVERLAPPED is 0 and cannot be tested with &: a
// window is overlapped when neither WS_POPUP nor WS_CHILD is set.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits at once, WS_BORDER | WS_DLGFRAME. A test for a caption has to be (style & WS_CAPTION)
// == WS_CAPTION, since a window with WS_BORDER alone also gives a non-zero result for the plain &.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP share their bits with WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. Which
// meaning applies depends on the window: the first pair is for controls in a dialog, the second
// for windows with a caption and system menu.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_SIZEBOX WS_THICKFRAME
// Works out to 0x00CF0000. As WS_OVERLAPPED adds no bit, the kind of window comes from WS_POPUP
// and WS_CHILD being absent.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Has a border but not the WS_DLGFRAME half of WS_CAPTION; the system menu needs a title bar, so
// WS_CAPTION has to be added for it to show.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)

// The smallest int, -2147483648, chosen from outside the range of real positions and sizes. Check
// for it before doing arithmetic on a coordinate, as subtracting from it overflows.
#define CW_USEDEFAULT ((int)0x80000000)

// ---- Messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// This one ends a message loop: GetMessage returns 0 for it. It is made with PostQuitMessage and
// belongs to the thread rather than to a window, so a window procedure does not see it.
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
// A non-zero result says the background has been erased; with 0 the need to erase is carried on to
// BeginPaint, in fErase.
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_VKEYTOITEM 0x002E
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
// lParam holds screen coordinates, and the result is one of the HT codes below, which decides
// whether client or non-client mouse messages follow.
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// The non-client mouse messages keep the order of the client ones, 0x160 lower: WM_LBUTTONDOWN
// 0x0201 pairs with WM_NCLBUTTONDOWN 0x00A1, and so on up to the middle double-click. Their wParam
// is a hit-test code and their position is in screen coordinates.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
// A range bound, not a message of its own: it equals WM_KEYDOWN and goes with WM_KEYLAST as the
// filter pair of GetMessage or PeekMessage.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
// The four system-key messages are the plain ones plus 4, for instance WM_KEYDOWN 0x0100 and
// WM_SYSKEYDOWN 0x0104.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_UNICHAR 0x0109
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
// The low four bits of wParam are used by the system, so mask before comparing with an SC_ code:
// 0xF012 & 0xFFF0 gives 0xF010, SC_MOVE.
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Down, up and double-click follow each other for each button, and the next button starts 3
// higher: left 0x0201, right 0x0204, middle 0x0207.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Unlike the button and move messages, the wheel message carries screen coordinates in lParam;
// convert them with ScreenToClient before using them in the window.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
// Equal to WM_MOUSEHWHEEL, so a filter from WM_MOUSEFIRST to here takes in both wheels.
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
// WM_SIZING edge codes (wParam); lParam points at the proposed window rectangle.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
// Corner codes are sums of their edges: top 3 + left 1 = 4, top 3 + right 2 = 5, bottom 6 + left 1
// = 7, bottom 6 + right 2 = 8.
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8
#define WM_EXITSIZEMOVE 0x0232
#define WM_TOUCH 0x0240
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// By Win32 convention, numbers from here up to 0x7FFF are private to a window class, those from
// WM_APP to 0xBFFF to the application, and RegisterWindowMessage hands out numbers from 0xC000.
#define WM_USER 0x0400
#define WM_APP 0x8000

#define WHEEL_DELTA 120
// The short cast restores the sign that HIWORD loses: a notch towards the user has the high word
// 0xFF88, which is 65416 unsigned and -120 after the cast.
#define GET_WHEEL_DELTA_WPARAM(w) ((short)HIWORD(w))
#define GET_KEYSTATE_WPARAM(w) (LOWORD(w))

// WM_ACTIVATE
#define WA_INACTIVE 0
// The state is in the low word of WM_ACTIVATE's wParam; the high word tells whether the window is
// minimised, so compare LOWORD(wParam) and not the whole value.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_MOUSEACTIVATE
#define MA_ACTIVATE 1
// The "EAT" forms also discard the mouse message that caused the activation, so the click does not
// reach the window as input.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
// WM_SYSCOMMAND
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

// WM_NCHITTEST results
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// The eight sizing codes from here to HTBOTTOMRIGHT follow the order of the WMSZ_ codes, each 9
// higher: HTLEFT 10 is WMSZ_LEFT 1, HTBOTTOMRIGHT 17 is WMSZ_BOTTOMRIGHT 8. Changing either list
// breaks that match.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20

// ---- ShowWindow ----
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// ---- SetWindowPos ----
#define HWND_TOP ((HWND)0)
// These values stand for places in the window order or for special targets, not for windows.
// HWND_TOP equals NULL and HWND_DESKTOP, so the meaning of 0 depends on the parameter it is passed
// in. The LONG_PTR casts give the negative ones full pointer width.
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)
#define HWND_MESSAGE ((HWND)(LONG_PTR)-3)
#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_DESKTOP ((HWND)0)

// Most of these switch a part of the call off, so flags of 0 moves, sizes, reorders and activates
// at once. To change one thing, name all the others: SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE
// changes just the order.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

// ---- GetWindow ----
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
#define GA_PARENT 1
// GA_ codes are for GetAncestor and GW_ codes for GetWindow. Their values overlap (GA_ROOT and
// GW_HWNDNEXT are both 2), so the compiler cannot notice a mix-up.
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ---- Window and class longs ----
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// The GWL_ names are the same indexes, kept for older callers. The width comes from the function:
// GetWindowLong returns a 32-bit LONG, so pointers and handles have to go through
// GetWindowLongPtr.
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA

// Class indexes form a list separate from the window ones and reuse some numbers: -12 is the
// cursor here but the child id for GetWindowLongPtr.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)
#define GCL_HBRBACKGROUND GCLP_HBRBACKGROUND
#define GCL_HCURSOR GCLP_HCURSOR

// ---- PeekMessage ----
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---- SendMessageTimeout ----
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// ---- InSendMessageEx ----
#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
// May be combined with ISMEX_SEND. The sender is still blocked when (flags & (ISMEX_REPLIED |
// ISMEX_SEND)) == ISMEX_SEND.
#define ISMEX_REPLIED 0x00000008

// ---- RedrawWindow ----
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define USER_TIMER_MINIMUM 0x0000000A
// 2147483647 ms, nearly 25 days.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

// ---- System metrics ----
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_MOUSEWHEELPRESENT 75
// The origin of the virtual screen is negative when a monitor lies left of or above the primary
// one, so 0 is not the lowest valid screen coordinate.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_CXPADDEDBORDER 92

#define SPI_GETWORKAREA 0x0030
#define SPI_GETWHEELSCROLLLINES 0x0068

// ---- Monitors ----
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001

// ---- Window classes ----
ATOM RegisterClass(const WNDCLASSA* wc);
ATOM RegisterClassEx(const WNDCLASSEXA* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc);
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* wc);
int GetClassName(HWND hwnd, LPSTR buffer, int size);
ULONG_PTR GetClassLongPtr(HWND hwnd, int index);
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);
DWORD GetClassLong(HWND hwnd, int index);
DWORD SetClassLong(HWND hwnd, int index, LONG value);

// ---- Windows ----
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Passes 0 as the extended style. Being a real function and not a macro, its arguments are
// converted once and its address can be taken.
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                         int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance,
                        param);
}
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetDesktopWindow();
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
// Rewrites rect in place from a wanted client area to the window rectangle around it, so keep a
// copy if the client size is still needed. It takes no extended style; use AdjustWindowRectEx for
// windows that have one.
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Converts count points in place; a RECT can be passed as two points.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
// The point is in client coordinates of parent, while WindowFromPoint takes a screen position.
HWND ChildWindowFromPoint(HWND parent, POINT point);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);
// For a replaced window procedure: pass on unhandled messages to the one SetWindowLongPtr returned
// for GWLP_WNDPROC.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
HWND FindWindow(LPCSTR className, LPCSTR windowName);
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- Messages ----
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The message arrives with a NULL hwnd, so DispatchMessage has no window procedure to give it to;
// the thread's own loop must handle it.
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, DWORD_PTR* result);
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ReplyMessage(LRESULT result);
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID reserved);
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
LONG GetMessageTime();
// Both coordinates are packed into one DWORD, x in the low word and y in the high. Read each as a
// signed short, or positions on a monitor left of the primary come out near 65535.
DWORD GetMessagePos();
// To recognise mouse input made from touch, mask with KUV_TOUCH_EXTRA_MASK and compare: 0xFF515781
// gives 0xFF515780, the signature. The low seven bits may vary.
LPARAM GetMessageExtraInfo();
UINT RegisterWindowMessage(LPCSTR name);

// ---- Timers ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Painting ----
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
// Has to follow each BeginPaint, with the same window and record.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- Screen, monitors, metrics ----
int GetSystemMetrics(int index);
BOOL SystemParametersInfo(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// Set info->cbSize before the call; it tells which of the two record types the pointer leads to.
BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info);
BOOL EnumDisplayMonitors(HDC hdc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data);

// The ANSI names of the calls above.
#define RegisterClassA RegisterClass
// Plain name substitutions without parameters, so they work for calls and for taking a function's
// address. They also rename any other identifier spelt the same, such as a class method, in the
// code after this header.
#define RegisterClassExA RegisterClassEx
#define UnregisterClassA UnregisterClass
#define GetClassInfoA GetClassInfo
#define GetClassInfoExA GetClassInfoEx
#define GetClassNameA GetClassName
#define GetClassLongPtrA GetClassLongPtr
#define SetClassLongPtrA SetClassLongPtr
#define GetClassLongA GetClassLong
#define SetClassLongA SetClassLong
#define CreateWindowExA CreateWindowEx
#define CreateWindowA CreateWindow
#define SetWindowTextA SetWindowText
#define GetWindowTextA GetWindowText
#define GetWindowTextLengthA GetWindowTextLength
#define GetWindowLongPtrA GetWindowLongPtr
#define SetWindowLongPtrA SetWindowLongPtr
#define GetWindowLongA GetWindowLong
#define SetWindowLongA SetWindowLong
#define CallWindowProcA CallWindowProc
#define FindWindowA FindWindow
#define FindWindowExA FindWindowEx
#define DefWindowProcA DefWindowProc
#define PostMessageA PostMessage
#define PostThreadMessageA PostThreadMessage
#define SendMessageA SendMessage
#define SendMessageTimeoutA SendMessageTimeout
#define SendNotifyMessageA SendNotifyMessage
#define GetMessageA GetMessage
#define PeekMessageA PeekMessage
#define DispatchMessageA DispatchMessage
#define RegisterWindowMessageA RegisterWindowMessage
#define SystemParametersInfoA SystemParametersInfo
#define GetMonitorInfoA GetMonitorInfo
