// Keyed hashes, random bytes and owner-only secret files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "win32.h"
#include "win32_crypto.h"

namespace {

// The buffer holds two digits and the terminator. %02x keeps a leading zero, so byte 0x0a becomes
// "0a" and n bytes give 2n characters.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

TEST(Crypto, HmacSha256MatchesTheStandardVectorWhateverTheParts) {
  const char* key = "Jefe";
  const char* whole = "what do ya want for nothing?";
  const std::string expected = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
  uint8_t out[KUV_HMAC_BYTES];
  const void* one[1] = {whole};
  const size_t oneSize[1] = {std::strlen(whole)};
  KuvHmacSha256(key, 4, one, oneSize, 1, out);
  EXPECT_EQ(Hex(out, sizeof out), expected);
  // The same 28 bytes split as 8 + 20. The null part between them claims 5 bytes but must add
  // nothing, or the digest would change.
  const void* three[3] = {"what do ", nullptr, "ya want for nothing?"};
  const size_t threeSizes[3] = {8, 5, 20};
  KuvHmacSha256(key, 4, three, threeSizes, 3, out);
  EXPECT_EQ(Hex(out, sizeof out), expected);

  uint8_t a[32] = {}, b[32] = {};
  EXPECT_TRUE(KuvEqualSecret(a, b, 32));
  // Only the last byte differs, so a comparison that ended early would miss it.
  b[31] = 1;
  EXPECT_FALSE(KuvEqualSecret(a, b, 32));
  ASSERT_TRUE(KuvRandomBytes(a, sizeof a));
  ASSERT_TRUE(KuvRandomBytes(b, sizeof b));
  EXPECT_NE(std::memcmp(a, b, 32), 0);
}

TEST(Crypto, SecretFilesAreOwnerOnlyAndOthersReadableOnesAreRefused) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("kuv_crypto_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "key").string();
  const uint8_t key[4] = {1, 2, 3, 4};
  ASSERT_TRUE(KuvWriteSecretFile(path.c_str(), key, sizeof key));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the nine permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  uint8_t back[8] = {};
  size_t got = 0;
  ASSERT_TRUE(KuvReadSecretFile(path.c_str(), back, sizeof back, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::memcmp(back, key, 4), 0);

  // The contents stay as they were, so the refusal below can only come from the wider permissions.
  chmod(path.c_str(), 0644);
  EXPECT_FALSE(KuvReadSecretFile(path.c_str(), back, sizeof back, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(KuvReadSecretFile((dir / "none").string().c_str(), back, sizeof back, &got));
  // A missing file must report a different error from a refused one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  std::filesystem::remove_all(dir);
}

}  // namespace
