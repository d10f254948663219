// Between processes of the same user: named shared-memory sections (file mappings on the paging
// file) and registered messages sent to a window of another process.
//
// A section is private to the current user (mode 0600); a section of that name owned by another
// user, or open to others, is refused with ERROR_ACCESS_DENIED. The section's name lives in a
// per-user namespace and never becomes a path. A section is removed from the namespace when the
// handle that created it is closed; views and other handles keep their memory until unmapped.
//
// Window handles are unique across the user's processes while their windows live. SendMessage
// and SendMessageTimeout with a registered message (0xC000-0xFFFF) to a window of another process
// reach that window's thread through the process's local socket; only the same user's processes
// are served. A SendMessage to another process gives up after IPC_SEND_TIMEOUT_MS and returns 0
// with ERROR_TIMEOUT; SendMessageTimeout reports the failure with 0 as usual.
#pragma once

#include "win32_base.h"
#include "win32_thread.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define SEC_COMMIT 0x08000000
#define SEC_NOCACHE 0x10000000

#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

#define ERROR_FILENAME_EXCED_RANGE 206L

// A SendMessage to another process waits this long for its answer.
#define IPC_SEND_TIMEOUT_MS 5000

// Only paging-file sections (file = INVALID_HANDLE_VALUE) with a name and a non-zero size.
// An existing section of the name is opened (ERROR_ALREADY_EXISTS), grown to the size if smaller.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCSTR name);
// ERROR_FILE_NOT_FOUND when no section has the name.
HANDLE OpenFileMappingA(DWORD access, BOOL inheritHandle, LPCSTR name);
// bytes 0: the whole section from the offset (which must be a multiple of the page size).
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID base);

inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh,
                                DWORD sizeLow, LPCSTR name) {
  return CreateFileMappingA(file, attributes, protect, sizeHigh, sizeLow, name);
}
inline HANDLE OpenFileMapping(DWORD access, BOOL inheritHandle, LPCSTR name) {
  return OpenFileMappingA(access, inheritHandle, name);
}
