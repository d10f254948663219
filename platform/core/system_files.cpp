// The current folder, folder creation, file attributes, deletion and atomic renames.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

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

BOOL KuvWriteFileReplacing(LPCSTR path, const void* data, size_t bytes) {
  if (path == nullptr || (data == nullptr && bytes != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char temp[4096];
  if (snprintf(temp, sizeof temp, "%s.tmp~", path) >= static_cast<int>(sizeof temp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FailWithErrno(errno);
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = write(fd, p + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      close(fd);
      unlink(temp);
      return FailWithErrno(error);
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    const int error = errno;
    unlink(temp);
    return FailWithErrno(error);
  }
  if (rename(temp, path) != 0) {
    const int error = errno;
    unlink(temp);
    return FailWithErrno(error);
  }
  return TRUE;
}
