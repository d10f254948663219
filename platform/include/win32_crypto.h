// Keyed hashes, random bytes and owner-only secret files: what the console network needs to prove
// that both ends hold the same network key without sending it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32_base.h"

constexpr size_t KUV_HMAC_BYTES = 32;  // HMAC-SHA-256

// Fills out with bytes from the system's random source; FALSE when it cannot.
BOOL KuvRandomBytes(void* out, size_t bytes);
// HMAC-SHA-256 of the concatenated parts (null parts are skipped).
void KuvHmacSha256(const void* key, size_t keyBytes, const void* const* parts, const size_t* partBytes, int partCount,
                   uint8_t out[KUV_HMAC_BYTES]);
// Equality of two byte strings in a time that does not depend on where they differ.
BOOL KuvEqualSecret(const void* a, const void* b, size_t bytes);

// Writes a secret file whole, readable and writable by its owner only (0600), replacing the old
// one the way KuvWriteFileReplacing does.
BOOL KuvWriteSecretFile(LPCSTR path, const void* data, size_t bytes);
// Reads up to size bytes of a secret file into out and gives the count in got. Refuses (FALSE,
// ERROR_ACCESS_DENIED) a file that is not a regular file of this user or that others may read or
// write; ERROR_FILE_NOT_FOUND when there is none.
BOOL KuvReadSecretFile(LPCSTR path, void* out, size_t size, size_t* got);
