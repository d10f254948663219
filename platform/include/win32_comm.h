// Serial ports through the file interface: CreateFile of "COM1" / "COM2", their line settings
// (GetCommState / SetCommState with a DCB), CloseHandle.
//
// "COM1" and "COM2" open the terminal devices named by the settings KUV_COM1 and KUV_COM2
// (environment; defaults /dev/ttyS0 and /dev/ttyS1): for reading and writing, never as the
// controlling terminal, raw, and exclusive: the terminal refuses other opens (TIOCEXCL) and an
// advisory lock refuses a second console even when it runs as root. Other names fail with
// ERROR_FILE_NOT_FOUND; a port in use fails with ERROR_ACCESS_DENIED.
#pragma once

#include "win32_base.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3
#ifndef FILE_ATTRIBUTE_NORMAL
#define FILE_ATTRIBUTE_NORMAL 0x80
#endif

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

// Line settings of a port. Only the rate, data bits, parity and stop bits are carried; the flow
// control fields are kept as read.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;  // 5-8
  BYTE Parity;    // NOPARITY .. SPACEPARITY
  BYTE StopBits;  // ONESTOPBIT, ONE5STOPBITS (5 data bits only), TWOSTOPBITS
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
typedef DCB* LPDCB;

// share, security, flags and template are ignored; disposition must be OPEN_EXISTING. The touch
// device's name opens the touch device (win32_touch.h).
HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                  HANDLE templateFile);
BOOL GetCommState(HANDLE port, LPDCB dcb);
// Fails (ERROR_INVALID_PARAMETER) for a setting the terminal cannot take, a rate it does not
// know or one the driver refuses; the port keeps its line settings then.
BOOL SetCommState(HANDLE port, const DCB* dcb);
// The terminal line flags (termios c_cflag: data bits, stop bits, parity) a DCB asks for, or
// KUV_COMM_REFUSED for settings no terminal takes; SetCommState applies these.
#define KUV_COMM_REFUSED 0xFFFFFFFFu
DWORD KuvCommLineFlags(const DCB* dcb);
