// HMAC-SHA-256 from the system's nettle library, random bytes from getrandom, and secret files
// kept owner-only.
#include "win32_crypto.h"

#include <errno.h>
#include <fcntl.h>
#include <nettle/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32_ipc.h"
#include "win32_system.h"

// Independent helpers for keys and secrets, with no state shared between calls. Random bytes and
// HMACs go into caller buffers. The two file functions match each other: the writer replaces a
// file whole through an owner-only temporary, and the reader accepts just a regular file of the
// effective user with no group or other access. Failures come back as FALSE, and the file
// functions also set the last error.
BOOL KuvRandomBytes(void* out, size_t bytes) {
  uint8_t* p = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n = getrandom(p + done, bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FALSE;
    done += static_cast<size_t>(n);
  }
  return TRUE;
}

// The parts are hashed as one run of bytes, so "ab" and "c" give the same result as "abc"; null or
// empty parts add nothing.
void KuvHmacSha256(const void* key, size_t keyBytes, const void* const* parts, const size_t* partBytes, int partCount,
                   uint8_t out[KUV_HMAC_BYTES]) {
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, keyBytes, static_cast<const uint8_t*>(key));
  for (int i = 0; i < partCount; ++i)
    if (parts[i] != nullptr && partBytes[i] > 0) hmac_sha256_update(&ctx, partBytes[i], static_cast<const uint8_t*>(parts[i]));
  hmac_sha256_digest(&ctx, KUV_HMAC_BYTES, out);
  std::memset(&ctx, 0, sizeof ctx);
}

BOOL KuvEqualSecret(const void* a, const void* b, size_t bytes) {
  const volatile uint8_t* x = static_cast<const volatile uint8_t*>(a);
  const volatile uint8_t* y = static_cast<const volatile uint8_t*>(b);
  uint8_t diff = 0;
  // Differences are gathered over the full length with no early exit, so the time taken does not
  // depend on where the first one lies.
  for (size_t i = 0; i < bytes; ++i) diff |= static_cast<uint8_t>(x[i] ^ y[i]);
  return diff == 0 ? TRUE : FALSE;
}

BOOL KuvWriteSecretFile(LPCSTR path, const void* data, size_t bytes) {
  if (path == nullptr || path[0] == '\0' || (data == nullptr && bytes != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char temp[4096];
  // The suffix takes 7 characters and the terminator 1, so a path of 4088 characters is the
  // longest that fits.
  if (std::snprintf(temp, sizeof temp, "%s.XXXXXX", path) >= static_cast<int>(sizeof temp)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  const int fd = mkstemp(temp);  // created 0600
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  fchmod(fd, 0600);
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes) {
    const ssize_t n = write(fd, p + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // Data is flushed before the rename, so the name refers to either the old file or the complete
  // new one.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp, path) == 0;
  if (!ok) {
    unlink(temp);
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

BOOL KuvReadSecretFile(LPCSTR path, void* out, size_t size, size_t* got) {
  if (got != nullptr) *got = 0;
  if (path == nullptr || (out == nullptr && size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat st;
  // Checked on the open descriptor, so the file examined is the one read. Mode 0640 & 077 leaves
  // 040 and is refused; 0600 leaves 0.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, static_cast<char*>(out) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (got != nullptr) *got = done;
  return TRUE;
}
