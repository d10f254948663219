// The current folder, folder creation, file attributes, deletion and atomic renames.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "win32.h"

// Records the error code of a failed system call and returns FALSE.
static BOOL FailWithErrno(int error) {
  DWORD code;
  switch (error) {
    case ENOENT: code = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: code = ERROR_PATH_NOT_FOUND; break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBUSY: code = ERROR_ACCESS_DENIED; break;
    case EEXIST: code = ERROR_ALREADY_EXISTS; break;
    case ENOTEMPTY: code = ERROR_DIR_NOT_EMPTY; break;
    case EXDEV: code = ERROR_NOT_SAME_DEVICE; break;
    case ENOMEM: code = ERROR_NOT_ENOUGH_MEMORY; break;
    default: code = ERROR_INVALID_PARAMETER; break;
  }
  SetLastError(code);
  return FALSE;
}

static bool IsEmpty(LPCSTR path) { return path == nullptr || path[0] == '\0'; }

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char path[4096];
  if (getcwd(path, sizeof path) == nullptr) {
    FailWithErrno(errno);
    return 0;
  }
  DWORD length = static_cast<DWORD>(std::strlen(path));
  if (buffer == nullptr || length >= size) return length + 1;
  std::memcpy(buffer, path, length + 1);
  return length;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (IsEmpty(path)) return FailWithErrno(ENOENT);
  return chdir(path) == 0 ? TRUE : FailWithErrno(errno);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  if (IsEmpty(path)) return FailWithErrno(ENOENT);
  if (mkdir(path, 0777) == 0) return TRUE;
  return FailWithErrno(errno == ENOENT ? ENOTDIR : errno);  // a missing parent is a bad path
}

DWORD GetFileAttributesA(LPCSTR path) {
  struct stat info;
  if (IsEmpty(path) || stat(path, &info) != 0) {
    FailWithErrno(IsEmpty(path) ? ENOENT : errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL DeleteFileA(LPCSTR path) {
  if (IsEmpty(path)) return FailWithErrno(ENOENT);
  return unlink(path) == 0 ? TRUE : FailWithErrno(errno);
}

BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  if (IsEmpty(existingName) || IsEmpty(newName)) return FailWithErrno(ENOENT);
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    return rename(existingName, newName) == 0 ? TRUE : FailWithErrno(errno);
  }
  if (renameat2(AT_FDCWD, existingName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0) return TRUE;
  if (errno != EINVAL && errno != ENOSYS) return FailWithErrno(errno);
  // A file system without no-replace renames: check, then rename.
  struct stat info;
  if (lstat(newName, &info) == 0) return FailWithErrno(EEXIST);
  return rename(existingName, newName) == 0 ? TRUE : FailWithErrno(errno);
}

// ---- Whole-file replacement ----
static std::atomic<int> gFailNextReplace{KUV_REPLACE_FAIL_NONE};

void KuvFailNextFileReplace(int stage) { gFailNextReplace.store(stage); }

// The injected failure of this stage, once.
static bool Injected(int stage, int* stageTaken) {
  if (*stageTaken == KUV_REPLACE_FAIL_NONE || *stageTaken != stage) return false;
  *stageTaken = KUV_REPLACE_FAIL_NONE;
  return true;
}

// A failure after the temporary file exists: full disk or a write fault.
static BOOL FailWriting(int error) {
  SetLastError(error == ENOSPC || error == EDQUOT ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
  return FALSE;
}

// Opens a temporary file of this writer's own beside path: "<path>.<pid>-<n>.tmp~", created
// exclusively (a name in use is skipped, never truncated).
static int CreateTemporary(const char* path, char* temp, size_t size) {
  static std::atomic<uint32_t> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    const uint32_t n = counter.fetch_add(1);
    if (snprintf(temp, size, "%s.%ld-%u.tmp~", path, static_cast<long>(getpid()), n) >= static_cast<int>(size)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Flushes the folder holding path, so the rename itself survives a power loss. Best effort: some
// file systems cannot flush a folder, and the new file is in place either way.
static void SyncFolderOf(const char* path) {
  std::string folder(path);
  const size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes data to a temporary file beside path and renames it into place: over an existing file
// when replace is set, else only when no file of that name exists (ERROR_FILE_EXISTS).
static BOOL WriteThroughTemporary(LPCSTR path, const void* data, size_t bytes, bool replace) {
  int fail = gFailNextReplace.exchange(KUV_REPLACE_FAIL_NONE);
  char temp[4096];
  const int fd = CreateTemporary(path, temp, sizeof temp);
  if (fd < 0) return errno == ENAMETOOLONG ? (SetLastError(ERROR_FILENAME_EXCED_RANGE), FALSE) : FailWithErrno(errno);
  auto abandon = [&](int error, bool open) {
    if (open) close(fd);
    unlink(temp);
    return FailWriting(error);
  };
  // The new file keeps the old one's permissions; a new file gets the usual ones (0666 less umask).
  struct stat old;
  if (stat(path, &old) == 0 && S_ISREG(old.st_mode)) fchmod(fd, old.st_mode & 07777);
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < bytes) {
    if (Injected(KUV_REPLACE_FAIL_WRITE, &fail)) return abandon(ENOSPC, true);
    const ssize_t n = write(fd, p + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon(n < 0 ? errno : EIO, true);
    done += static_cast<size_t>(n);
  }
  if (Injected(KUV_REPLACE_FAIL_SYNC, &fail)) return abandon(EIO, true);
  if (fsync(fd) != 0) return abandon(errno, true);
  if (Injected(KUV_REPLACE_FAIL_CLOSE, &fail)) return abandon(EIO, true);
  if (close(fd) != 0) return abandon(errno, false);
  if (Injected(KUV_REPLACE_FAIL_RENAME, &fail)) return abandon(EIO, false);
  if (replace) {
    if (rename(temp, path) != 0) return abandon(errno, false);
  } else if (renameat2(AT_FDCWD, temp, AT_FDCWD, path, RENAME_NOREPLACE) != 0) {
    // A file system without no-replace renames: a hard link fails on an existing name too.
    const int error = errno;
    const bool linked = (error == EINVAL || error == ENOSYS) && link(temp, path) == 0;
    const int linkError = errno;
    unlink(temp);
    if (!linked) {
      const int why = error == EINVAL || error == ENOSYS ? linkError : error;
      if (why == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
      }
      return FailWriting(why);
    }
  }
  SyncFolderOf(path);
  return TRUE;
}

BOOL KuvWriteFileReplacing(LPCSTR path, const void* data, size_t bytes) {
  if (IsEmpty(path) || (data == nullptr && bytes != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return WriteThroughTemporary(path, data, bytes, true);
}

BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  if (IsEmpty(existingName) || IsEmpty(newName)) return FailWithErrno(ENOENT);
  struct stat info;
  if (failIfExists && lstat(newName, &info) == 0) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  const int fd = open(existingName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FailWithErrno(errno);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return FailWithErrno(EISDIR);  // only plain files are copied
  }
  std::string data;
  char block[65536];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      SetLastError(error == EIO ? ERROR_READ_FAULT : ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (n == 0) break;
    data.append(block, static_cast<size_t>(n));
  }
  close(fd);
  return WriteThroughTemporary(newName, data.data(), data.size(), !failIfExists);
}
