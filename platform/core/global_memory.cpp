// Global memory blocks of fixed address, with a size limit tests set to play a machine short of
// memory.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "win32.h"
#include "win32_testing.h"

namespace {
std::atomic<size_t> sLargestBlock{0};
}

void KuvSetGlobalAllocLimit(size_t largest) { sLargestBlock.store(largest); }

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  size_t limit = sLargestBlock.load();
  if (bytes == 0 || (limit != 0 && bytes > limit)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* p = (flags & GMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
  if (p == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HGLOBAL>(p);
}

HGLOBAL GlobalFree(HGLOBAL block) {
  std::free(block);
  return nullptr;
}
