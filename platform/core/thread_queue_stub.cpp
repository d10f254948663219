// Placeholder until the message queues exist.
#include "core/core_internal.h"

namespace kuv::core {
void CreateThreadQueue(DWORD) {}
void DestroyThreadQueue(DWORD) {}
}  // namespace kuv::core
