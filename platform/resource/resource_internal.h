// Internal shapes of the resource code: parsed archive entries and their lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32.h"

namespace kuv::res {

// Largest file read as an archive or an image.
constexpr size_t kMaxFileSize = size_t(256) << 20;

struct Entry {
  uint32_t type = 0;
  uint32_t id = 0;       // when name is empty
  std::string name;
  std::shared_ptr<const std::vector<uint8_t>> blob;  // the archive image holding the data
  uint32_t offset = 0;
  uint32_t length = 0;
  const uint8_t* data() const { return blob->data() + offset; }
};

bool IsArchive(const uint8_t* data, size_t size);
// Appends the entries of a checked archive image; false (nothing appended) when damaged.
bool ParseArchive(std::shared_ptr<const std::vector<uint8_t>> blob, std::vector<Entry>& out);
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out);
// The entries of a data module or the program (NULL); null for code libraries and stale handles.
std::shared_ptr<const std::vector<Entry>> EntriesOf(HMODULE module);
// The path a loaded library was opened with (empty for the program); false for stale handles.
bool LibraryPathOf(HMODULE module, std::string& path);
const Entry* Find(const std::vector<Entry>& entries, LPCSTR name, uint32_t type, size_t* index = nullptr);

}  // namespace kuv::res
