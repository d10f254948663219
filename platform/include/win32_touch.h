// Touch: the system's multitouch input (WM_TOUCH with its touch input records, bound at run time
// from "User32.dll"), synthesised mouse input (SendInput) and the 3M MicroTouch device through
// the file interface.
//
// Multitouch. A window registered with RegisterTouchWindow gets WM_TOUCH for every touch that
// begins over it (the touch stays with that window until it lifts): wParam's low word is the
// number of inputs, lParam a touch input handle to read with GetTouchInputInfo and close with
// CloseTouchInputHandle (DefWindowProc closes it when the window does not). Positions are in
// hundredths of a screen pixel. The first touch of a gesture (one that begins while no other is
// down) also moves the mouse pointer: its pointer input carries the pen-and-touch signature in
// its extra information (GetMessageExtraInfo, the mouse hook), on every window, registered or not.
// The X11 display takes its touches from XInput2; tests inject them with KuvInjectTouch.
//
// The 3M MicroTouch device. CreateFile of "\\.\TwTouchDevice1" opens the device node named by
// the setting KUV_TOUCH_DEVICE (environment; normally the panel's hidraw node, any readable file
// or named pipe will do), read-only and non-blocking, whatever access is asked for; without the
// setting the device is not found. ReadFile returns one raw report per call, or TRUE with 0 bytes
// when none is waiting. DeviceIoControl answers the report-enable code
// (KUV_MICROTOUCH_IOCTL_REPORTS) without sending anything to the device.
#pragma once

#include "win32_base.h"

// ---- Multitouch ----
KUV_DECLARE_HANDLE(HTOUCHINPUT);

#define TOUCHEVENTF_MOVE 0x0001
#define TOUCHEVENTF_DOWN 0x0002
#define TOUCHEVENTF_UP 0x0004
#define TOUCHEVENTF_PRIMARY 0x0010

#define TWF_FINETOUCH 0x00000001
#define TWF_WANTPALM 0x00000002

// The pen-and-touch signature of pointer input made from touches (mask, then compare).
#define KUV_TOUCH_EXTRA_MASK ((ULONG_PTR)0xFFFFFF80u)
#define KUV_TOUCH_EXTRA_SIGNATURE ((ULONG_PTR)0xFF515780u)

struct TOUCHINPUT {
  LONG x;                  // hundredths of a pixel, screen
  LONG y;
  HANDLE hSource;          // the device (unused: null)
  DWORD dwID;              // the touch's id while it is down, never 0
  DWORD dwFlags;           // TOUCHEVENTF_
  DWORD dwMask;            // no optional fields
  DWORD dwTime;            // GetTickCount of the event
  ULONG_PTR dwExtraInfo;
  DWORD cxContact;
  DWORD cyContact;
};
typedef TOUCHINPUT* PTOUCHINPUT;
static_assert(sizeof(TOUCHINPUT) == 48, "touch input records are 48 bytes");

struct GESTURECONFIG {
  DWORD dwID;
  DWORD dwWant;
  DWORD dwBlock;
};
typedef GESTURECONFIG* PGESTURECONFIG;

BOOL RegisterTouchWindow(HWND hwnd, ULONG flags);
BOOL UnregisterTouchWindow(HWND hwnd);
// Copies up to count inputs (cbSize must be sizeof(TOUCHINPUT)); FALSE for a closed handle.
BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int cbSize);
BOOL CloseTouchInputHandle(HTOUCHINPUT input);
// Accepted and ignored: the layer makes no gestures of its own.
BOOL SetGestureConfig(HWND hwnd, DWORD reserved, UINT count, PGESTURECONFIG config, UINT cbSize);

typedef BOOL (*RegisterTouchWindowProc)(HWND, ULONG);
typedef BOOL (*UnregisterTouchWindowProc)(HWND);
typedef BOOL (*GetTouchInputInfoProc)(HTOUCHINPUT, UINT, PTOUCHINPUT, int);
typedef BOOL (*CloseTouchInputHandleProc)(HTOUCHINPUT);
typedef BOOL (*SetGestureConfigProc)(HWND, DWORD, UINT, PGESTURECONFIG, UINT);

// ---- Synthesised input ----
#define INPUT_MOUSE 0
#define MOUSEEVENTF_VIRTUALDESK 0x4000

struct MOUSEINPUT {
  LONG dx;                 // with MOUSEEVENTF_ABSOLUTE 0..65535 across the screen
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;           // MOUSEEVENTF_
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct INPUT {
  DWORD type;              // INPUT_MOUSE only
  MOUSEINPUT mi;
};
typedef INPUT* LPINPUT;
// Into this program's own input only; returns the number of records taken (input over no window
// of the program is dropped and not counted).
UINT SendInput(UINT count, LPINPUT inputs, int cbSize);

// ---- The touch device ----
#define KUV_MICROTOUCH_DEVICE_NAME "\\\\.\\TwTouchDevice1"
#define KUV_MICROTOUCH_IOCTL_REPORTS 0x1AA030u
// Reads from a file handle (the touch device). A non-blocking device with nothing waiting gives
// TRUE with *read = 0.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytes, LPDWORD read, void* overlapped);
// Only KUV_MICROTOUCH_IOCTL_REPORTS on the touch device: a 4-byte input (1 enable, 0 disable),
// a 4-byte output echoing it; anything else fails with ERROR_INVALID_PARAMETER.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inBytes, void* out, DWORD outBytes,
                     LPDWORD returned, void* overlapped);
