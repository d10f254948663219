// Between processes of the same user: named shared-memory sections (file mappings on the paging
// file) and registered messages sent to a window of another process.
//
// Both live in the user's private folder ($XDG_RUNTIME_DIR/kuv64, else /tmp/kuv64-<uid>, mode
// 0700), where no other user can take or read their names. A section is a sealed memory file:
// nobody can shrink it under a view, so a view never faults. Its name never becomes a path; the
// user's other processes open it through the creating process, which hands its descriptor over
// its local socket. A section is removed from the namespace when the handle that created it is
// closed; views and other handles keep their memory until unmapped.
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

// FALSE when this process could not claim its local channel (another user holds the private
// folder, ...): no other process can reach its windows or open its sections. why (may be null)
// gets the reason as a line of text.
BOOL KuvLocalChannelReady(char* why, size_t size);
// Tests: how many message names this process has registered.
int KuvRegisteredMessageCount();

inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh,
                                DWORD sizeLow, LPCSTR name) {
  return CreateFileMappingA(file, attributes, protect, sizeHigh, sizeLow, name);
}
inline HANDLE OpenFileMapping(DWORD access, BOOL inheritHandle, LPCSTR name) {
  return OpenFileMappingA(access, inheritHandle, name);
}
