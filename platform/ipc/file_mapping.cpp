// Named shared-memory sections, private to the current user.
//
// A section is a memory file (memfd) sealed against shrinking, so no holder can cut it short under
// another's view. Its name is encoded into "map-<name>" in the user's private folder: letters,
// digits, '_' and '-' stay, every other byte becomes "%XX", so no name can reach a path. That
// file holds the creator's window prefix; another process opening the name asks the creator for
// the descriptor over the creator's local socket (process_messages.cpp). The name file goes when
// the creating handle closes.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "core/thread_objects.h"
#include "ipc/ipc_internal.h"
#include "win32_ipc.h"

namespace kuv::ipc {

namespace {

constexpr int kMappingObject = 0x4d41;  // OBJ_ kind of a section
constexpr size_t kMaxNameBytes = 200;
constexpr unsigned kRequiredSeals = F_SEAL_SHRINK;

struct MappingRecord : kuv::core::KernelObject {
  int fd = -1;
  size_t size = 0;
  bool writable = false;
  bool created = false;     // the creating handle removes the name when it closes
  std::string name;         // encoded
  ~MappingRecord() override;
};

std::mutex gViewLock;
std::map<uintptr_t, size_t> gViews;  // base address -> length of each view

bool EncodeName(LPCSTR name, std::string* out) {
  if (!name || !name[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string s;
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

std::string NameFile(const std::string& name) { return PrivateFolder() + "/map-" + name; }

// The prefix written in a name file, 0 when there is none.
uint32_t PrefixInNameFile(const std::string& name) {
  if (PrivateFolder().empty()) return 0;
  FILE* f = fopen(NameFile(name).c_str(), "re");
  if (!f) return 0;
  unsigned prefix = 0;
  if (fscanf(f, "%u", &prefix) != 1 || prefix >= IPC_PREFIX_COUNT) prefix = 0;
  fclose(f);
  return prefix;
}

// Names this process as the section's creator (written aside, then renamed into place).
void WriteNameFile(const std::string& name, uint32_t prefix) {
  if (PrivateFolder().empty()) return;
  const std::string path = NameFile(name), temp = path + "." + std::to_string(getpid()) + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const std::string text = std::to_string(prefix) + "\n";
  const bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  close(fd);
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

MappingRecord::~MappingRecord() {
  if (fd >= 0) close(fd);
  if (!created) return;
  // Runs under the handle table's lock: nothing here may wait for a lock held around a handle's
  // creation.
  WithdrawSection(name);
  if (PrefixInNameFile(name) == ClaimWindowPrefix()) unlink(NameFile(name).c_str());
}

// The descriptor of an existing section of the name (this process's or another's), or -1.
int ExistingSection(const std::string& name) {
  int fd = ServedSection(name);
  if (fd >= 0) return fd;
  const uint32_t prefix = PrefixInNameFile(name);
  return prefix != 0 ? FetchSection(prefix, name) : -1;
}

// A section must be a sealed memory file: nobody can shrink it under a view.
bool Sealed(int fd, struct stat* st) {
  const int seals = fcntl(fd, F_GET_SEALS);
  return seals >= 0 && (seals & kRequiredSeals) == kRequiredSeals && fstat(fd, st) == 0 && S_ISREG(st->st_mode);
}

HANDLE NewMapping(int fd, size_t size, bool writable, bool created, const std::string& name) {
  auto* record = new MappingRecord;
  record->kind = kMappingObject;
  record->fd = fd;
  record->size = size;
  record->writable = writable;
  record->created = created;
  record->name = name;
  kuv::core::LockObjects();
  HANDLE h = kuv::core::NewHandle(record);
  kuv::core::UnlockObjects();
  if (!h) {
    record->created = false;
    delete record;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return h;
}

}  // namespace

}  // namespace kuv::ipc

using namespace kuv::ipc;

BOOL KuvLocalChannelReady(char* why, size_t size) {
  const std::string failure = ChannelFailure();
  if (why && size > 0) snprintf(why, size, "%s", failure.c_str());
  return failure.empty();
}

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name) {
  const DWORD access = protect & 0xFF;
  const uint64_t size = ((uint64_t)sizeHigh << 32) | sizeLow;
  std::string encoded;
  if (file != INVALID_HANDLE_VALUE || (access != PAGE_READWRITE && access != PAGE_READONLY) || size == 0 ||
      size > ((uint64_t)1 << 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!EncodeName(name, &encoded)) return nullptr;
  const uint32_t prefix = ClaimWindowPrefix();
  struct stat st;
  int fd = ExistingSection(encoded);
  if (fd >= 0) {
    if (!Sealed(fd, &st)) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if ((uint64_t)st.st_size < size && ftruncate(fd, (off_t)size) != 0) {
      close(fd);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    const size_t actual = (uint64_t)st.st_size > size ? (size_t)st.st_size : (size_t)size;
    HANDLE h = NewMapping(fd, actual, access == PAGE_READWRITE, false, encoded);
    if (h) SetLastError(ERROR_ALREADY_EXISTS);
    return h;
  }
  fd = memfd_create(("kuv-" + encoded).substr(0, 240).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0 || ftruncate(fd, (off_t)size) != 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    if (fd >= 0) close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE h = NewMapping(fd, (size_t)size, access == PAGE_READWRITE, true, encoded);
  if (!h) return nullptr;
  ServeSection(encoded, fd);
  WriteNameFile(encoded, prefix);
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
  std::string encoded;
  if (!EncodeName(name, &encoded)) return nullptr;
  ClaimWindowPrefix();
  const int fd = ExistingSection(encoded);
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  struct stat st;
  if (!Sealed(fd, &st) || st.st_size <= 0) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return NewMapping(fd, (size_t)st.st_size, (access & FILE_MAP_WRITE) != 0, false, encoded);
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
