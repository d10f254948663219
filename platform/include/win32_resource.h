// Modules and resources: resource libraries are data archives of our own format (opening one
// never runs code); native plug-ins are shared libraries loaded with dlopen; the program's own
// resources are registered at start-up and found through GetModuleHandle(NULL).
#pragma once

#include <vector>

#include "win32_base.h"
#include "win32_gdi.h"

KUV_DECLARE_HANDLE(HRSRC);
typedef HANDLE HGLOBAL;
typedef INT_PTR (*FARPROC)();

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

// Resource types (integer types only).
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_RCDATA MAKEINTRESOURCE(10)

// LoadLibraryEx flags.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020

// LoadImage types and flags.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

// Stock cursors and icons.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127L
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

// ---- Global memory ----
// GMEM_FIXED blocks: the handle is the block's address; the memory is not cleared unless
// GMEM_ZEROINIT is given. NULL when the memory cannot be had.
#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// NULL on success.
HGLOBAL GlobalFree(HGLOBAL block);

// ---- Modules ----
HMODULE LoadLibraryA(LPCSTR path);
#define LoadLibrary LoadLibraryA
HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
#define LoadLibraryEx LoadLibraryExA
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// NULL: the program itself; otherwise a loaded library by its file name.
HMODULE GetModuleHandleA(LPCSTR name);
#define GetModuleHandle GetModuleHandleA
// FROM_ADDRESS: the loaded code library holding the address (name is then that address).
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);
#define GetModuleHandleEx GetModuleHandleExA

// ---- Resources ----
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
#define FindResource FindResourceA
HGLOBAL LoadResource(HMODULE module, HRSRC res);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC res);
typedef BOOL (*ENUMRESTYPEPROCA)(HMODULE module, LPSTR type, LONG_PTR param);
typedef BOOL (*ENUMRESNAMEPROCA)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
BOOL EnumResourceTypesA(HMODULE module, ENUMRESTYPEPROCA proc, LONG_PTR param);
#define EnumResourceTypes EnumResourceTypesA
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);
#define EnumResourceNames EnumResourceNamesA

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
#define LoadBitmap LoadBitmapA
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
#define LoadImage LoadImageA
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax);
#define LoadString LoadStringA
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
#define LoadCursor LoadCursorA
HICON LoadIconA(HINSTANCE module, LPCSTR name);
#define LoadIcon LoadIconA
BOOL DestroyCursor(HCURSOR cursor);
// The cursor shown over the program's windows (null: none); returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DestroyIcon(HICON icon);
// Menus from resources come with the menu facility.

// ---- The archive format ----
// Little-endian. A header, a directory of fixed-size entries, a block of entry names, then the
// entry data. Every offset counts from the start of the file; names are 1..255 bytes without a
// terminator, compared without regard to case; an entry without a name has an integer id.
// Bitmaps are BMP files, cursors and icons .cur / .ico files, fonts font files, strings the
// text of one string id each (Windows-1252, no terminator).
#define KUV_ARCHIVE_MAGIC "KUVRES\x1A\x01"
#define KUV_ARCHIVE_VERSION 1
#define KUV_ARCHIVE_MAX_ENTRIES 65536
#define KUV_ARCHIVE_MAX_NAME 255

struct KUV_ARCHIVE_HEADER {
  char magic[8];          // KUV_ARCHIVE_MAGIC
  DWORD version;          // KUV_ARCHIVE_VERSION
  DWORD entryCount;       // directory entries
  DWORD directoryOffset;  // first entry
  DWORD namesOffset;      // name block
  DWORD namesSize;        // bytes of the name block
  DWORD fileSize;         // size of the whole archive
};
static_assert(sizeof(KUV_ARCHIVE_HEADER) == 32);
static_assert(offsetof(KUV_ARCHIVE_HEADER, entryCount) == 12);
static_assert(offsetof(KUV_ARCHIVE_HEADER, fileSize) == 28);

struct KUV_ARCHIVE_ENTRY {
  DWORD type;        // RT_ value
  DWORD id;          // integer id (entries without a name)
  DWORD nameOffset;  // within the name block
  DWORD nameLength;  // 0: the entry has an integer id
  DWORD dataOffset;  // from the start of the file
  DWORD dataLength;
};
static_assert(sizeof(KUV_ARCHIVE_ENTRY) == 24);
static_assert(offsetof(KUV_ARCHIVE_ENTRY, dataOffset) == 16);

// One entry to write: a name, or MAKEINTRESOURCE(id) for an integer id.
struct KUV_ARCHIVE_ITEM {
  LPCSTR type;  // RT_BITMAP, RT_STRING, ...
  LPCSTR name;
  const void* data;
  DWORD size;
};

// Builds an archive image; false for a bad item (empty or over-long name, bad type).
BOOL KuvBuildResourceArchive(const KUV_ARCHIVE_ITEM* items, int count, std::vector<BYTE>& image);
// Writes an archive file whole (temporary file renamed over the target).
BOOL KuvWriteResourceArchive(LPCSTR path, const KUV_ARCHIVE_ITEM* items, int count);
// Adds the program's own resources (an archive image, copied) to GetModuleHandle(NULL);
// later registrations win over earlier ones for the same type and name.
BOOL KuvRegisterProgramResources(const void* archive, size_t size);
// A native code library's own resources: an archive image it carries, attached to its module
// (found through GetModuleHandleEx from an address); they go with the library.
BOOL KuvRegisterModuleResources(HMODULE module, const void* archive, size_t size);
BOOL KuvRegisterProgramResourceTable(const KUV_ARCHIVE_ITEM* items, int count);

// ---- Cursors and icons as the display backend sees them ----
struct KUV_CURSOR_INFO {
  int stockId;                 // IDC_ value for stock cursors, 0 for images
  int hotX, hotY;
  int width, height;
  const DWORD* pixels;         // width x height 0xAARRGGBB, top row first (null for stock)
};
BOOL KuvGetCursorInfo(HCURSOR cursor, KUV_CURSOR_INFO* info);
