// The recent-session list file: raw entries, each terminated on reading.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char list[RECENT_LIST_ENTRIES][RECENT_ENTRY_BYTES];
  ParseRecentSessionList(data, size, list);
  size_t total = 0;
  for (const auto& entry : list) total += std::strlen(entry);  // every entry ends inside itself
  return total > sizeof(list) ? 1 : 0;
}
