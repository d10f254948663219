// Named shared-memory sections over POSIX shared memory, private to the current user.
//
// A name is encoded into "/kuv-<uid>-<name>": letters, digits, '_' and '-' stay, every other byte
// becomes "%XX", so no name can reach a path or another user's namespace. The object is created
// with mode 0600; an existing object is used only when the current user owns it and nobody
// else may read or write it.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <map>

#include "core/thread_objects.h"
#include "win32_ipc.h"

namespace kuv::ipc {

namespace {

constexpr int kMappingObject = 0x4d41;  // OBJ_ kind of a section
constexpr size_t kMaxNameBytes = 200;

struct MappingRecord : kuv::core::KernelObject {
  int fd = -1;
  size_t size = 0;
  bool writable = false;
  bool created = false;     // the creating handle removes the name when it closes
  std::string shmName;
  ~MappingRecord() override {
    if (fd >= 0) close(fd);
    if (created) shm_unlink(shmName.c_str());
  }
};

std::mutex gViewLock;
std::map<uintptr_t, size_t> gViews;  // base address -> length of each view

bool EncodeName(LPCSTR name, std::string* out) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string s = "/kuv-" + std::to_string(getuid()) + "-";
  for (const char* p = name; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      s += (char)c;
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      s += hex;
    }
    if (s.size() > kMaxNameBytes) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
  }
  *out = s;
  return true;
}

// The object must belong to this user and be closed to everyone else.
bool Private(int fd, struct stat* st) {
  if (fstat(fd, st) != 0) return false;
  return S_ISREG(st->st_mode) && st->st_uid == getuid() && (st->st_mode & 077) == 0;
}

HANDLE NewMapping(int fd, size_t size, bool writable, bool created, const std::string& shmName) {
  auto* record = new MappingRecord;
  record->kind = kMappingObject;
  record->fd = fd;
  record->size = size;
  record->writable = writable;
  record->created = created;
  record->shmName = shmName;
  kuv::core::LockObjects();
  HANDLE h = kuv::core::NewHandle(record);
  kuv::core::UnlockObjects();
  if (!h) {
    delete record;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return h;
}

}  // namespace

}  // namespace kuv::ipc

using namespace kuv::ipc;

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name) {
  const DWORD access = protect & 0xFF;
  const uint64_t size = ((uint64_t)sizeHigh << 32) | sizeLow;
  std::string shmName;
  if (file != INVALID_HANDLE_VALUE || (access != PAGE_READWRITE && access != PAGE_READONLY) || size == 0 ||
      size > ((uint64_t)1 << 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!EncodeName(name, &shmName)) return nullptr;
  bool created = true;
  int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = shm_open(shmName.c_str(), O_RDWR, 0);
  }
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  struct stat st;
  if (!Private(fd, &st)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if ((uint64_t)st.st_size < size && ftruncate(fd, (off_t)size) != 0) {
    close(fd);
    if (created) shm_unlink(shmName.c_str());
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const size_t actual = (uint64_t)st.st_size > size ? (size_t)st.st_size : (size_t)size;
  HANDLE h = NewMapping(fd, actual, access == PAGE_READWRITE, created, shmName);
  if (!h) {
    if (created) shm_unlink(shmName.c_str());
    return nullptr;
  }
  SetLastError(created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return h;
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
  std::string shmName;
  if (!EncodeName(name, &shmName)) return nullptr;
  const bool writable = (access & FILE_MAP_WRITE) != 0;
  int fd = shm_open(shmName.c_str(), writable ? O_RDWR : O_RDONLY, 0);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (!Private(fd, &st) || st.st_size <= 0) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return NewMapping(fd, (size_t)st.st_size, writable, false, shmName);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  const uint64_t offset = ((uint64_t)offsetHigh << 32) | offsetLow;
  kuv::core::LockObjects();
  auto* o = kuv::core::ObjectOfHandle(mapping);
  auto* record = o && o->kind == kMappingObject ? static_cast<MappingRecord*>(o) : nullptr;
  int fd = -1;
  size_t size = 0;
  bool writable = false;
  if (record) {
    fd = dup(record->fd);
    size = record->size;
    writable = record->writable;
  }
  kuv::core::UnlockObjects();
  if (!record || fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const bool wantWrite = (access & FILE_MAP_WRITE) != 0;
  const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  if ((wantWrite && !writable) || offset % page != 0 || offset >= size || bytes > size - offset) {
    close(fd);
    SetLastError(wantWrite && !writable ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t length = bytes ? bytes : (size_t)(size - offset);
  void* p = mmap(nullptr, length, wantWrite ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, (off_t)offset);
  close(fd);
  if (p == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lk(gViewLock);
  gViews[(uintptr_t)p] = length;
  return p;
}

BOOL UnmapViewOfFile(LPCVOID base) {
  size_t length = 0;
  {
    std::lock_guard lk(gViewLock);
    auto it = gViews.find((uintptr_t)base);
    if (it == gViews.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    length = it->second;
    gViews.erase(it);
  }
  munmap(const_cast<void*>(base), length);
  return TRUE;
}
