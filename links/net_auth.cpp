// The network key that every console of one network holds (32 random bytes in the Configuration
// folder, owner-only, made on first use, copied to the other consoles by hand) and the two proofs
// of the hello exchange. The key itself never leaves the file: only HMACs over fresh challenges
// travel.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "links/net_host.h"
#include "win32_crypto.h"

const char kNetworkKeyFile[] = "KUV64_NetworkKey.dat";

namespace {
uint8_t sKey[NET_KEY_BYTES];

void KeyPath(char* out, size_t size) {
  std::snprintf(out, size, "%s/Configuration/%s", gProgramFolder, kNetworkKeyFile);
}

void Proof(const char* label, const uint8_t first[32], const uint8_t second[32], const char* name, uint8_t out[32]) {
  const void* parts[4] = {label, first, second, name};
  const size_t sizes[4] = {std::strlen(label) + 1, 32, 32, name != nullptr ? std::strlen(name) + 1 : 0};
  KuvHmacSha256(sKey, sizeof sKey, parts, sizes, 4, out);
}
}  // namespace

int32_t LoadNetworkKey(int create) {
  char path[MAX_PATH + 64];
  KeyPath(path, sizeof path);
  uint8_t key[NET_KEY_BYTES + 1];
  size_t got = 0;
  if (KuvReadSecretFile(path, key, sizeof key, &got)) {
    if (got != NET_KEY_BYTES) return 1;  // not a key: left for the user to replace
    std::memcpy(sKey, key, NET_KEY_BYTES);
    std::memset(key, 0, sizeof key);
    return 0;
  }
  if (GetLastError() != ERROR_FILE_NOT_FOUND || !create) return 1;
  if (!KuvRandomBytes(key, NET_KEY_BYTES)) return 1;
  if (!KuvWriteSecretFile(path, key, NET_KEY_BYTES)) return 1;
  std::memcpy(sKey, key, NET_KEY_BYTES);
  std::memset(key, 0, sizeof key);
  return 0;
}

void SetNetworkKeyForTesting(const uint8_t key[NET_KEY_BYTES]) {
  std::memcpy(sKey, key, NET_KEY_BYTES);
}

void ComputeHostProof(const uint8_t remoteNonce[32], const uint8_t hostNonce[32], const char* name, uint8_t out[32]) {
  Proof("KUV64 host proof", remoteNonce, hostNonce, name, out);
}

void ComputeRemoteProof(const uint8_t hostNonce[32], const uint8_t remoteNonce[32], const char* name,
                        uint8_t out[32]) {
  Proof("KUV64 remote proof", hostNonce, remoteNonce, name, out);
}
