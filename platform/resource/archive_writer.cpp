// Writing resource archives (the archiver, the skin generator and the program's built-in table).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "resource/resource_internal.h"

// Writes the value low byte first on every host: 0x01020304 becomes 04 03 02 01, the order Rd32
// reads. The four bytes must already exist in the vector.
static void Put32(std::vector<BYTE>& b, size_t at, uint32_t v) {
  b[at] = (BYTE)v;
  b[at + 1] = (BYTE)(v >> 8);
  b[at + 2] = (BYTE)(v >> 16);
  b[at + 3] = (BYTE)(v >> 24);
}

// Works in two passes: the first checks the items and adds up the sizes, the second fills the
// image. A refused item leaves the caller's image untouched.
BOOL KuvBuildResourceArchive(const KUV_ARCHIVE_ITEM* items, int count, std::vector<BYTE>& image) {
  if (count < 0 || count > KUV_ARCHIVE_MAX_ENTRIES || (count > 0 && !items)) return FALSE;
  std::string names;
  uint64_t dataSize = 0;
  for (int i = 0; i < count; i++) {
    const KUV_ARCHIVE_ITEM& it = items[i];
    // Integer ids are 1..65535 (a null name would be id 0).
    if (!IS_INTRESOURCE(it.type) || it.type == nullptr || !it.name || (it.size && !it.data)) return FALSE;
    if (!IS_INTRESOURCE(it.name)) {
      size_t n = strlen(it.name);
      if (n == 0 || n > KUV_ARCHIVE_MAX_NAME) return FALSE;
      // Names are joined without terminators; the directory finds each by offset and length.
      names += it.name;
    }
    dataSize += it.size;
  }
  uint64_t dirOff = sizeof(KUV_ARCHIVE_HEADER);
  uint64_t namesOff = dirOff + (uint64_t)count * sizeof(KUV_ARCHIVE_ENTRY);
  uint64_t dataOff = namesOff + names.size();
  uint64_t total = dataOff + dataSize;
  // Offsets are stored in 32 bits, so the sum is made in 64 bits and checked before any narrowing.
  if (total > 0xFFFFFFFFull) return FALSE;
  // The zero fill matters: an entry with an integer id keeps name length 0, which is how
  // ParseArchive tells it from a named one.
  image.assign((size_t)total, 0);
  memcpy(image.data(), KUV_ARCHIVE_MAGIC, 8);
  Put32(image, 8, KUV_ARCHIVE_VERSION);
  Put32(image, 12, (uint32_t)count);
  Put32(image, 16, (uint32_t)dirOff);
  Put32(image, 20, (uint32_t)namesOff);
  Put32(image, 24, (uint32_t)names.size());
  Put32(image, 28, (uint32_t)total);
  memcpy(image.data() + namesOff, names.data(), names.size());
  uint32_t nameAt = 0;
  uint64_t at = dataOff;
  for (int i = 0; i < count; i++) {
    const KUV_ARCHIVE_ITEM& it = items[i];
    size_t e = (size_t)(dirOff + (uint64_t)i * sizeof(KUV_ARCHIVE_ENTRY));
    Put32(image, e, (uint32_t)(uintptr_t)it.type);
    if (IS_INTRESOURCE(it.name)) {
      Put32(image, e + 4, (uint32_t)(uintptr_t)it.name);
    } else {
      uint32_t n = (uint32_t)strlen(it.name);
      Put32(image, e + 8, nameAt);
      Put32(image, e + 12, n);
      // Follows the order of the first pass: names of 2 and 3 characters start at 0 and 2.
      nameAt += n;
    }
    Put32(image, e + 16, (uint32_t)at);
    Put32(image, e + 20, it.size);
    if (it.size) memcpy(image.data() + at, it.data, it.size);
    at += it.size;
  }
  return TRUE;
}

BOOL KuvWriteResourceArchive(LPCSTR path, const KUV_ARCHIVE_ITEM* items, int count) {
  std::vector<BYTE> image;
  // The image is complete in memory before the file is touched, so bad items never replace an
  // existing archive.
  if (!path || !KuvBuildResourceArchive(items, count, image)) return FALSE;
  return KuvWriteFileReplacing(path, image.data(), image.size());
}
