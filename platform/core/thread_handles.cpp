// The handle table of threads and events, and the lock that guards all kernel objects.
//
// A handle value carries its table slot and the slot's generation, which changes each time the
// slot is reused, so a closed or stale value is recognised and refused without being followed.
#include <errno.h>

#include <cstdint>

#include "core/thread_objects.h"

namespace kuv::core {

namespace {

constexpr uint32_t kSlotBits = 12;
constexpr uint32_t kSlotCount = 1u << kSlotBits;  // slot 0 is never used
constexpr uint32_t kGenerationMask = (1u << (30 - kSlotBits)) - 1;

struct HandleSlot {
  uint32_t generation;
  KernelObject* object;  // null when free
};

// Made on first use (other sources may create events while the library loads) and kept for
// the life of the process: threads may still use it during exit.
pthread_mutex_t* ObjectLock() {
  static pthread_mutex_t* lock = [] {
    auto* mutex = new pthread_mutex_t;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(mutex, &attr) != 0) {
      pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_NONE);
      pthread_mutex_init(mutex, &attr);
    }
    pthread_mutexattr_destroy(&attr);
    return mutex;
  }();
  return lock;
}

HandleSlot gSlots[kSlotCount];
uint32_t gNextSlot = 1;

HANDLE EncodeHandle(uint32_t slot, uint32_t generation) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((generation << kSlotBits | slot) << 2));
}

// The slot of a live handle value, or 0.
uint32_t SlotOfHandle(HANDLE handle) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || (value & 3) != 0 || value > 0xffffffffu) return 0;
  uint32_t slot = static_cast<uint32_t>(value >> 2) & (kSlotCount - 1);
  uint32_t generation = static_cast<uint32_t>(value >> (2 + kSlotBits));
  if (slot == 0 || gSlots[slot].object == nullptr || gSlots[slot].generation != generation) return 0;
  return slot;
}

}  // namespace

void LockObjects() { pthread_mutex_lock(ObjectLock()); }

void UnlockObjects() { pthread_mutex_unlock(ObjectLock()); }

HANDLE NewHandle(KernelObject* object) {
  for (uint32_t n = 1; n < kSlotCount; ++n) {
    uint32_t slot = gNextSlot;
    gNextSlot = gNextSlot + 1 < kSlotCount ? gNextSlot + 1 : 1;
    if (gSlots[slot].object != nullptr) continue;
    uint32_t generation = (gSlots[slot].generation + 1) & kGenerationMask;
    if (generation == 0) generation = 1;
    gSlots[slot].generation = generation;
    gSlots[slot].object = object;
    return EncodeHandle(slot, generation);
  }
  return nullptr;
}

KernelObject* ObjectOfHandle(HANDLE handle) {
  uint32_t slot = SlotOfHandle(handle);
  return slot != 0 ? gSlots[slot].object : nullptr;
}

void ReleaseObject(KernelObject* object) {
  if (--object->refs == 0) delete object;
}

void WakeWaiters(KernelObject* object) {
  for (WaitNode* node = object->waiters; node != nullptr; node = node->next) {
    pthread_cond_signal(&node->waiter->wake);
  }
}

bool WaitForWake(ThreadRecord* self, const timespec* deadline) {
  if (deadline == nullptr) {
    pthread_cond_wait(&self->wake, ObjectLock());
    return true;
  }
  return pthread_cond_timedwait(&self->wake, ObjectLock(), deadline) != ETIMEDOUT;
}

timespec DeadlineAfter(DWORD milliseconds) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  t.tv_sec += milliseconds / 1000;
  t.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

}  // namespace kuv::core

using namespace kuv::core;

BOOL CloseHandle(HANDLE handle) {
  if (handle == GetCurrentThread() || handle == GetCurrentProcess()) return TRUE;
  LockObjects();
  uint32_t slot = SlotOfHandle(handle);
  if (slot == 0) {
    UnlockObjects();
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  KernelObject* object = gSlots[slot].object;
  gSlots[slot].object = nullptr;
  ReleaseObject(object);
  UnlockObjects();
  return TRUE;
}
