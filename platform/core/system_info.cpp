// System facts: processors, memory and the program file.
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "resource/resource_internal.h"
#include "win32.h"

// Answers three separate queries from what Linux reports at the time of the call, with no state
// kept here. Processor facts come from the affinity masks and sysconf. Memory figures join sysinfo
// with a line of /proc/meminfo, read by a helper whose 0 means no figure. Paths come from the
// resource code for a loaded library, or from /proc/self/exe for the program.
void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info == nullptr) return;
  DWORD_PTR processMask = 1, systemMask = 1;
  GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
  long pageSize = sysconf(_SC_PAGESIZE);
  *info = SYSTEM_INFO{};
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
  info->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x7ffffffeffff));
  info->dwActiveProcessorMask = systemMask;
  // Counts the machine's processors, not those the process is limited to: a system mask of 0xF
  // gives 4 even if the process mask is 0x3.
  info->dwNumberOfProcessors = static_cast<DWORD>(__builtin_popcountll(systemMask));
  info->dwAllocationGranularity = 65536;
}

// A "Name:   12345 kB" line of /proc/meminfo in bytes, or 0.
static ULONGLONG MemInfoBytes(const char* name) {
  FILE* file = std::fopen("/proc/meminfo", "r");
  if (file == nullptr) return 0;
  char line[256];
  ULONGLONG bytes = 0;
  size_t nameLength = std::strlen(name);
  while (std::fgets(line, sizeof line, file) != nullptr) {
    unsigned long long kb = 0;
    // The colon must follow at once, so a longer name that merely starts the same way does not
    // match. "MemAvailable: 2048 kB" yields 2097152.
    if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':' &&
        std::sscanf(line + nameLength + 1, "%llu", &kb) == 1) {
      bytes = kb * 1024;
      break;
    }
  }
  std::fclose(file);
  return bytes;
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  // The caller must set dwLength before the call; any other size is refused with the structure
  // untouched.
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct sysinfo info;
  if (sysinfo(&info) != 0) return FALSE;
  // sysinfo counts in blocks of mem_unit bytes, so each of its figures is multiplied by this.
  ULONGLONG unit = info.mem_unit != 0 ? info.mem_unit : 1;
  ULONGLONG total = info.totalram * unit;
  ULONGLONG available = MemInfoBytes("MemAvailable");
  // Without a usable MemAvailable, free and buffer memory stand in. A figure above the total is
  // dropped too, as the unsigned subtraction below would wrap.
  if (available == 0 || available > total) available = (info.freeram + info.bufferram) * unit;
  status->ullTotalPhys = total;
  status->ullAvailPhys = available;
  // Percent in use, rounded down: total 1000 and available 250 give 75.
  status->dwMemoryLoad = total != 0 ? static_cast<DWORD>((total - available) * 100 / total) : 0;
  status->ullTotalPageFile = total + info.totalswap * unit;
  status->ullAvailPageFile = available + info.freeswap * unit;
  status->ullTotalVirtual = 0x7fffffff0000ull;
  status->ullAvailVirtual = 0x7fffffff0000ull;
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  char path[4096];
  ssize_t length = 0;
  std::string library;
  if (module != nullptr && (!kuv::res::LibraryPathOf(module, library) || library.size() >= sizeof path)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!library.empty()) {
    // A loaded library: the path it was opened with.
    std::memcpy(path, library.data(), library.size());
    length = static_cast<ssize_t>(library.size());
  } else {
    // readlink writes no terminator, so the length is carried along and the zero is added in the
    // caller's buffer.
    length = readlink("/proc/self/exe", path, sizeof path - 1);
  }
  if (length <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (fileName == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A length equal to size is also too long, because the terminator needs a byte. With size 5,
  // "/a/bcd" becomes "/a/b" and 5 is returned.
  if (static_cast<size_t>(length) >= size) {
    std::memcpy(fileName, path, size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, path, static_cast<size_t>(length));
  fileName[length] = '\0';
  return static_cast<DWORD>(length);
}
