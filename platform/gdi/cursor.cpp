// The cursor the program shows (SetCursor), handed to the display backend.
#include <atomic>

#include "core/display_backend.h"
#include "gdi/gdi_internal.h"

using namespace kuv::gdi;

static std::atomic<HCURSOR> gCursor{nullptr};

HCURSOR SetCursor(HCURSOR cursor) {
  if (cursor && !Find<CursorObj>(cursor, K_CURSOR)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HCURSOR old = gCursor.exchange(cursor);
  if (old != cursor && kuv::core::Display().cursorChanged) kuv::core::Display().cursorChanged();
  return old;
}

HCURSOR GetCursor() { return gCursor.load(); }
