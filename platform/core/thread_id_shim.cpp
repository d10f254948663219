// Temporary: numbers threads in the order they first ask for their id.
#include <atomic>

#include "core/thread_id_shim.h"

DWORD GetCurrentThreadId() {
  static std::atomic<DWORD> next{1};
  static thread_local DWORD id = 0;
  if (id == 0) id = next.fetch_add(1);
  return id;
}
