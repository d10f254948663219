// System facts, the program file, the current folder and whole-file operations.
//
// Paths are POSIX paths with '/'. File contents are read and written with the C++ standard
// library; the calls here cover what that library does not.
#pragma once

#include "win32_base.h"
#include "win32_thread.h"

#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_WRITE_FAULT 29L
#define ERROR_DISK_FULL 112L
#define ERROR_FILE_EXISTS 80L
#define ERROR_READ_FAULT 30L

// ---- Processors and memory ----

#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xffff

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;      // PROCESSOR_ARCHITECTURE_
  WORD wReserved;
  DWORD dwPageSize;                 // bytes of a memory page
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;  // one bit per processor of the system (first 64)
  DWORD dwNumberOfProcessors;       // processors of the system (at most 64)
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

void GetSystemInfo(LPSYSTEM_INFO info);

struct MEMORYSTATUSEX {
  DWORD dwLength;                   // set to sizeof(MEMORYSTATUSEX) before the call
  DWORD dwMemoryLoad;               // percent of physical memory in use
  ULONGLONG ullTotalPhys;           // installed physical memory, bytes
  ULONGLONG ullAvailPhys;           // physical memory available without swapping, bytes
  ULONGLONG ullTotalPageFile;       // physical memory plus swap, bytes
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;        // the process's address space, bytes
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;  // always 0
};
typedef MEMORYSTATUSEX* LPMEMORYSTATUSEX;

// FALSE with ERROR_INVALID_PARAMETER unless dwLength is sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

// ---- The program file ----

// The full path of the program file for module NULL or the program's handle, or the path a
// loaded library was opened with (stale handles: 0, ERROR_INVALID_HANDLE).
// Returns the length copied without the terminating zero; a path that does not fit is cut to
// size - 1 characters, terminated, and size is returned with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
  return GetModuleFileNameA(module, fileName, size);
}

// ---- Folders and files ----

#define INVALID_FILE_ATTRIBUTES ((DWORD)0xffffffff)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define MOVEFILE_REPLACE_EXISTING 0x00000001

// Returns the length without the terminating zero, or, when the buffer is too small, the size
// needed including it (the buffer is then left alone).
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
// One folder (its parent must exist); ERROR_ALREADY_EXISTS when the name is taken.
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
// FILE_ATTRIBUTE_DIRECTORY, READONLY (not writable by its owner) or NORMAL;
// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributesA(LPCSTR path);
// Deletes a file (not a folder).
BOOL DeleteFileA(LPCSTR path);
// Renames a file or folder within one file system, atomically. Without
// MOVEFILE_REPLACE_EXISTING an existing destination fails with ERROR_ALREADY_EXISTS.
BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags);

inline DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
  return GetCurrentDirectoryA(size, buffer);
}
inline BOOL SetCurrentDirectory(LPCSTR path) { return SetCurrentDirectoryA(path); }
inline BOOL CreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES attributes) {
  return CreateDirectoryA(path, attributes);
}
inline DWORD GetFileAttributes(LPCSTR path) { return GetFileAttributesA(path); }
inline BOOL DeleteFile(LPCSTR path) { return DeleteFileA(path); }
inline BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  return MoveFileExA(existingName, newName, flags);
}

// Replaces a file whole: the data goes to a temporary file of its own, created exclusively in the
// same folder (so saves of one file running at once never share it), is flushed to the disk,
// takes the old file's permissions and is renamed over the old file; the folder is flushed after
// the rename. Readers see the old file or the new one, never a part. On failure the old file is
// left intact and the temporary file removed; FALSE with the reason in GetLastError: a failure to
// create the temporary file keeps the system's reason (ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND,
// ...), a failure after that is ERROR_DISK_FULL when the disk is full, else ERROR_WRITE_FAULT.
BOOL KuvWriteFileReplacing(LPCSTR path, const void* data, size_t bytes);

// Copies a file whole through a temporary file of its own in the destination's folder, flushed
// and then renamed into place, so the destination is never seen in part. With failIfExists an
// existing destination is never replaced, even one made while the copy ran: FALSE with
// ERROR_FILE_EXISTS. Other failures keep the reasons of KuvWriteFileReplacing (a source that
// cannot be read: the system's reason, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);
inline BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  return CopyFileA(existingName, newName, failIfExists);
}

// Tests: the next whole-file replacement (or copy) fails at this stage as a full disk (write) or an I/O
// error (sync, close, rename) would. One shot; KUV_REPLACE_FAIL_NONE clears it.
#define KUV_REPLACE_FAIL_NONE 0
#define KUV_REPLACE_FAIL_WRITE 1
#define KUV_REPLACE_FAIL_SYNC 2
#define KUV_REPLACE_FAIL_CLOSE 3
#define KUV_REPLACE_FAIL_RENAME 4
void KuvFailNextFileReplace(int stage);

// ---- Local time ----
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
// The wall clock in the local time zone.
void GetLocalTime(LPSYSTEMTIME time);
