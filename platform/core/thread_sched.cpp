// Thread priorities, the process priority class and processor affinity.
//
// HIGHEST and TIME_CRITICAL threads ask for SCHED_FIFO; where the system refuses (no real-time
// rights), they and every other level run under the normal scheduler at a nice value made of
// the priority class and the level. Refusals are silent: the level asked for is kept.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/thread_objects.h"

namespace kuv::core {

namespace {

DWORD gPriorityClass = NORMAL_PRIORITY_CLASS;  // lock

DWORD_PTR MaskOfCpuSet(const cpu_set_t& set) {
  DWORD_PTR mask = 0;
  for (int cpu = 0; cpu < 64; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= DWORD_PTR(1) << cpu;
  }
  return mask;
}

cpu_set_t CpuSetOfMask(DWORD_PTR mask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 64; ++cpu) {
    if (mask & (DWORD_PTR(1) << cpu)) CPU_SET(cpu, &set);
  }
  return set;
}

// Processors of the machine and of the process, read on first use (the process mask changes
// with SetProcessAffinityMask, under the lock).
struct Masks {
  DWORD_PTR system;
  DWORD_PTR process;
};

Masks& TheMasks() {
  static Masks masks = [] {
    long count = sysconf(_SC_NPROCESSORS_CONF);
    if (count < 1) count = 1;
    Masks m;
    m.system = count >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << count) - 1;
    m.process = 0;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) m.process = MaskOfCpuSet(set) & m.system;
    if (m.process == 0) m.process = 1;
    return m;
  }();
  return masks;
}

// Read while the library loads, on the thread that loads it.
const bool gMasksRead = (TheMasks(), true);

bool IsPriorityLevel(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
  }
  return false;
}

// Nice value of a priority class, or 100 for a value that is no class.
int ClassNice(DWORD priorityClass) {
  switch (priorityClass) {
    case IDLE_PRIORITY_CLASS: return 10;
    case BELOW_NORMAL_PRIORITY_CLASS: return 5;
    case NORMAL_PRIORITY_CLASS: return 0;
    case ABOVE_NORMAL_PRIORITY_CLASS: return -5;
    case HIGH_PRIORITY_CLASS: return -10;
    case REALTIME_PRIORITY_CLASS: return -15;
  }
  return 100;
}

int NiceOf(int priority, DWORD priorityClass) {
  if (priority == THREAD_PRIORITY_IDLE) return 19;
  if (priority == THREAD_PRIORITY_TIME_CRITICAL) return -20;
  int nice = ClassNice(priorityClass) - 2 * priority;
  return nice < -20 ? -20 : nice > 19 ? 19 : nice;
}

int FifoPriorityOf(int priority) {
  if (priority == THREAD_PRIORITY_TIME_CRITICAL) return 20;
  if (priority == THREAD_PRIORITY_HIGHEST) return 15;
  return 0;
}

}  // namespace

void ApplyThreadPriority(ThreadRecord* record) {
  if (!record->running) return;
  sched_param param{};
  param.sched_priority = FifoPriorityOf(record->priority);
  if (param.sched_priority > 0 && pthread_setschedparam(record->pthread, SCHED_FIFO, &param) == 0) {
    return;
  }
  param.sched_priority = 0;
  pthread_setschedparam(record->pthread, SCHED_OTHER, &param);
  // Lowering a nice value needs rights the user may lack; the thread then stays where it is.
  setpriority(PRIO_PROCESS, static_cast<id_t>(record->tid), NiceOf(record->priority, gPriorityClass));
}

void ApplyThreadAffinity(ThreadRecord* record) {
  DWORD_PTR processMask = TheMasks().process;
  if (record->affinity == 0 || (record->affinity & ~processMask) != 0) record->affinity = processMask;
  if (!record->running) return;
  cpu_set_t set = CpuSetOfMask(record->affinity);
  pthread_setaffinity_np(record->pthread, sizeof set, &set);
}

DWORD_PTR ProcessAffinityMask() { return TheMasks().process; }

DWORD_PTR CurrentThreadAffinity() {
  cpu_set_t set;
  if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) return TheMasks().process;
  DWORD_PTR mask = MaskOfCpuSet(set);
  return mask != 0 ? mask : TheMasks().process;
}

}  // namespace kuv::core

using namespace kuv::core;

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (!IsPriorityLevel(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadRecord* record = LockThreadOfHandle(thread);
  if (record == nullptr) return FALSE;
  record->priority = priority;
  ApplyThreadPriority(record);
  UnlockObjects();
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  ThreadRecord* record = LockThreadOfHandle(thread);
  if (record == nullptr) return THREAD_PRIORITY_ERROR_RETURN;
  int priority = record->priority;
  UnlockObjects();
  return priority;
}

BOOL SetPriorityClass(HANDLE process, DWORD priorityClass) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (ClassNice(priorityClass) == 100) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LockObjects();
  gPriorityClass = priorityClass;
  for (ThreadRecord* record = FirstLiveThread(); record != nullptr; record = record->liveNext) {
    ApplyThreadPriority(record);
  }
  UnlockObjects();
  return TRUE;
}

DWORD GetPriorityClass(HANDLE process) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  LockObjects();
  DWORD priorityClass = gPriorityClass;
  UnlockObjects();
  return priorityClass;
}

BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (processMask == nullptr || systemMask == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LockObjects();
  *processMask = TheMasks().process;
  *systemMask = TheMasks().system;
  UnlockObjects();
  return TRUE;
}

BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR processMask) {
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (processMask == 0 || (processMask & ~TheMasks().system) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The calling thread tries the mask first: the system refuses one that names no processor
  // the process may use.
  cpu_set_t set = CpuSetOfMask(processMask);
  ThreadRecord* self = CurrentThreadRecord();
  LockObjects();
  if (pthread_setaffinity_np(self->pthread, sizeof set, &set) != 0) {
    UnlockObjects();
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TheMasks().process = processMask;
  for (ThreadRecord* record = FirstLiveThread(); record != nullptr; record = record->liveNext) {
    record->affinity = processMask;
    ApplyThreadAffinity(record);
  }
  UnlockObjects();
  return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  ThreadRecord* record = LockThreadOfHandle(thread);
  if (record == nullptr) return 0;
  if (mask == 0 || (mask & ~TheMasks().process) != 0) {
    UnlockObjects();
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (record->running) {
    cpu_set_t set = CpuSetOfMask(mask);
    if (pthread_setaffinity_np(record->pthread, sizeof set, &set) != 0) {
      UnlockObjects();
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  DWORD_PTR previous = record->affinity;
  record->affinity = mask;
  UnlockObjects();
  return previous;
}
