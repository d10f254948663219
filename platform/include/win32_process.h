// Starting helper programs and opening documents: CreateProcess and ShellExecute over
// posix_spawn with an argument vector (never through a shell), and the exit code of a started
// process.
#pragma once

#include "win32_base.h"

#include "win32_thread.h"

// CreateProcess flags (accepted; the layer has no consoles or process groups of Windows).
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define DETACHED_PROCESS 0x00000008
#define NORMAL_PRIORITY_CLASS_FLAG 0x00000020

#define STARTF_USESHOWWINDOW 0x00000001

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;           // STARTF_
  WORD wShowWindow;        // SW_ value with STARTF_USESHOWWINDOW (a hint only)
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA STARTUPINFO;
typedef STARTUPINFOA* LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
  HANDLE hProcess;         // signalled when the process ends; closed with CloseHandle
  HANDLE hThread;          // always NULL: the layer gives no handle to another process's thread
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// Starts a program. The command line is split into the argument vector by the Windows rules
// (blanks separate, double quotes group, backslashes escape a quote); its first word names the
// program unless applicationName does. A name without '/' is looked up in PATH. environment:
// NULL (inherit) or a block of "NAME=value" strings each ended by a NUL, ended by an empty one.
// Fails with ERROR_FILE_NOT_FOUND / ERROR_ACCESS_DENIED when the program cannot be started.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo,
                    LPPROCESS_INFORMATION processInformation);
#define CreateProcess CreateProcessA

// STILL_ACTIVE while the process runs, then its exit status (128 + signal number when a
// signal ended it).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
BOOL TerminateProcess(HANDLE process, UINT exitCode);

// ---- ShellExecute ----
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// The "open" verb (or NULL): a file that is an executable program is started with parameters
// split as by CreateProcess; any other file, folder or URL is opened with the desktop's
// "xdg-open". Returns a value above 32 on success, else an SE_ERR_ code (SE_ERR_FNF for a file
// that does not exist or a helper that cannot be started, SE_ERR_NOASSOC for another verb).
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT showCommand);
#define ShellExecute ShellExecuteA
