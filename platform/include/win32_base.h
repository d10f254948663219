// Basic types, handles and helper macros with their well-known Windows sizes and values.
#pragma once

#include <cstddef>
#include <cstdint>

// Lays down the vocabulary the other platform headers build on. Integers use fixed-width types, so
// LONG and DWORD stay 32 bits even where the compiler's long has 64, while WPARAM, LPARAM and the
// _PTR names follow the pointer size and can carry an address. The packing macros put two halves
// into one value, and the LOWORD and HIWORD family takes them out again.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint16_t ATOM;
typedef DWORD COLORREF;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;

// Handles are opaque; window handles carry a 32-bit value unique on the machine.
#define KUV_DECLARE_HANDLE(name) typedef struct name##__* name
// Untyped, so each handle declared below converts to it implicitly, but C++ needs a cast to go
// back. The declared handles point to distinct structs, so mixing up two of them fails to compile.
typedef void* HANDLE;
KUV_DECLARE_HANDLE(HWND);
KUV_DECLARE_HANDLE(HINSTANCE);
KUV_DECLARE_HANDLE(HDC);
KUV_DECLARE_HANDLE(HGDIOBJ_);
KUV_DECLARE_HANDLE(HBITMAP);
KUV_DECLARE_HANDLE(HBRUSH);
KUV_DECLARE_HANDLE(HPEN);
KUV_DECLARE_HANDLE(HFONT);
KUV_DECLARE_HANDLE(HRGN);
KUV_DECLARE_HANDLE(HMENU);
KUV_DECLARE_HANDLE(HICON);
KUV_DECLARE_HANDLE(HCURSOR);
KUV_DECLARE_HANDLE(HHOOK);
KUV_DECLARE_HANDLE(HMONITOR);
typedef HINSTANCE HMODULE;
typedef void* HGDIOBJ;

#ifndef TRUE
// A BOOL can hold any 32-bit value, so test it for nonzero; a comparison with TRUE matches only 1.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define CALLBACK
#define WINAPI
#define APIENTRY

// All bits set, so a null check does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define MAX_PATH 260

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Takes bits 16 to 31 only; the upper half of a 64-bit argument is ignored.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// MAKELONG is signed, so the DWORD step stops sign extension: halves 0 and 0x8000 give 0x80000000,
// with the upper 32 bits clear.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The SHORT cast keeps negative coordinates: 0xFFFB reads as -5, not 65531.
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))
// Red sits in the lowest byte: RGB(0x10, 0x20, 0x30) is 0x302010.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef POINT* LPPOINT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef SIZE* LPSIZE;

// Both views share the same 8 bytes; on a little-endian machine QuadPart 0x100000002 reads as
// LowPart 2 and HighPart 1.
union LARGE_INTEGER {
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
};

// Error codes kept by GetLastError.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_READ_FAULT 30L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TIMEOUT 1460L

DWORD GetLastError();
void SetLastError(DWORD code);
