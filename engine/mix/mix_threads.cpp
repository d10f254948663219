// The mix pass on several threads: a context per mixing thread, the pool of workers started with
// the engine, and the pass handed out as tasks in an order that keeps every output bit of the
// serial pass.
//
// Sections: contexts | pool | tasks of a pass | waits | the pass
//
// Within a pass the chains meet only through buses (32-bit wrapping adds, so the order of the
// contributions does not matter), through taps (written by the FOH input, or MON 1's, before the
// MON input of the same number reads it; FOH and MON 1 returns before the MON returns that tap
// them) and through reads of the input rings (each input's block is taken before the first
// chain). So: FOH inputs run in ranges on any thread, each thread adding into partial FOH buses
// that are merged before the FOH aux masters read them; each MON mixer's inputs run as one task,
// each input waiting for its FOH (or MON 1) input; then each mixer's aux masters, returns and
// outputs run as one task; solo and device buses take partials throughout and are merged before
// the device output stage, which runs on the mix thread with the end of the pass.
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "engine/mix/mix.h"
#include "model/model.h"
#include "prefs/prefs.h"

// ============================================================================================
// Contexts
// ============================================================================================
namespace {
// Context 0 (the mix thread, and any thread that runs a serial pass) keeps the process-wide
// buffers and scratch large enough for any stage block.
alignas(64) int32_t gMainGrPoints[4 * DYN_MAX_FRAMES];
alignas(64) int32_t gMainEqChunk[3 * EQ_CHUNK_WORDS];
alignas(64) double gMainEqChunkY[3 * EQ_CHUNK_WORDS];
}  // namespace

MixContext gMixContexts[MIX_MAX_THREADS] = {
    {nullptr, nullptr, gMainGrPoints, DYN_MAX_FRAMES, 0, 0, gMainEqChunk, gMainEqChunkY, nullptr, {}, 0, 0, {}},
};
MIX_THREAD_LOCAL MixContext* gMixContext = nullptr;

int32_t gMixThreadsRequested = 0;
int32_t gMixThreads = 1;
int32_t gMixPassesParallel = 0;
int32_t gMixPoolPass = 0;

namespace {

constexpr uint32_t kBlockBytes = MAX_BLOCK_FRAMES * sizeof(StereoFrame);

template <typename T>
bool AllocZeroed(T*& p, size_t bytes) {
  if (p == nullptr) p = static_cast<T*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64));
  if (p != nullptr) std::memset(p, 0, bytes);
  return p != nullptr;
}

template <typename T>
void FreeBuffer(T*& p) {
  std::free(p);
  p = nullptr;
}

// A worker's context: blocks of at most MAX_BLOCK_FRAMES frames (the pool runs no larger block).
bool AllocContext(int index) {
  MixContext& c = gMixContexts[index];
  if (!AllocZeroed(c.partial, size_t{PARTIAL_BUSES} * kBlockBytes)) return false;
  if (index == 0) return true;
  c.grCapacity = MAX_BLOCK_FRAMES;
  return AllocZeroed(c.workBuffer, kBlockBytes) && AllocZeroed(c.keyBuffer, kBlockBytes) &&
         AllocZeroed(c.grPoints, 4 * size_t{MAX_BLOCK_FRAMES} * sizeof(int32_t)) &&
         AllocZeroed(c.eqChunk, 3 * size_t{EQ_CHUNK_WORDS} * sizeof(int32_t)) &&
         AllocZeroed(c.eqChunkY, 3 * size_t{EQ_CHUNK_WORDS} * sizeof(double));
}

}  // namespace

void FreeMixContexts() {
  StopMixWorkers();
  for (int i = 0; i < MIX_MAX_THREADS; ++i) {
    MixContext& c = gMixContexts[i];
    FreeBuffer(c.partial);
    std::memset(c.partialUsed, 0, sizeof(c.partialUsed));
    if (i == 0) continue;
    FreeBuffer(c.workBuffer);
    FreeBuffer(c.keyBuffer);
    FreeBuffer(c.grPoints);
    FreeBuffer(c.eqChunk);
    FreeBuffer(c.eqChunkY);
    c.grCapacity = 0;
  }
}

// ============================================================================================
// Pool
// ============================================================================================
namespace {

using Clock = std::chrono::steady_clock;

// A worker that finished its tasks parks on its event until shortly before the next pass is due
// (one block period after the last began; the event's timeout), spins from there until a little
// after it is due, and parks without a timeout when no pass came: a wake through the event can
// take a good part of a small block's period, a timed wake does not delay the mix thread.
constexpr int64_t kSpinWindowNs = 1000000;
constexpr int64_t kSpinPastDueNs = 200000;

HANDLE gWorkerThread[MIX_MAX_THREADS];
HANDLE gWorkerWake[MIX_MAX_THREADS];
std::atomic<int32_t> gWorkerParked[MIX_MAX_THREADS];
std::atomic<int32_t> gPoolStop{0};
bool gStartFailureSaid = false;

// The tasks of the current pass are claimed through one word: pass serial in the high 32 bits,
// task count in bits 16-31, next task in bits 0-15.
std::atomic<uint64_t> gClaim{0};
std::atomic<int32_t> gTasksDone{0};
std::atomic<int64_t> gPassWorkNs{0};
std::atomic<int64_t> gNextPassDueNs{0};  // steady clock: one block period after the last pass began

inline void CpuRelax() { __builtin_ia32_pause(); }
inline bool Claimable(uint64_t w) { return (w & 0xFFFF) < ((w >> 16) & 0xFFFF); }

void RunClaimedTasks();
void WakeParkedWorkers(int count);

DWORD MixWorkerProc(LPVOID parameter) {
  const int index = static_cast<int>(reinterpret_cast<intptr_t>(parameter));
  gMixContext = &gMixContexts[index];
  while (!gPoolStop.load(std::memory_order_acquire)) {
    if (Claimable(gClaim.load(std::memory_order_acquire))) {
      RunClaimedTasks();
      continue;
    }
    // Idle: spin when the next pass is due soon, else park until shortly before it is due (or,
    // when none came, until the mix thread wakes the worker).
    const int64_t now = Clock::now().time_since_epoch().count();
    const int64_t due = gNextPassDueNs.load(std::memory_order_relaxed);
    const int64_t ahead = due - now;
    if (ahead <= kSpinWindowNs && ahead > -kSpinPastDueNs) {
      const Clock::time_point until = Clock::now() + std::chrono::nanoseconds(ahead + kSpinPastDueNs);
      bool work = false;
      while (!work && Clock::now() < until) {
        for (int i = 0; i < 64; ++i) CpuRelax();
        work = Claimable(gClaim.load(std::memory_order_acquire)) || gPoolStop.load(std::memory_order_acquire);
      }
      if (work) continue;
    }
    const DWORD timeout = ahead > kSpinWindowNs ? static_cast<DWORD>((ahead - kSpinWindowNs) / 1000000 + 1) : INFINITE;
    gWorkerParked[index].store(1, std::memory_order_seq_cst);
    if (Claimable(gClaim.load(std::memory_order_seq_cst)) || gPoolStop.load(std::memory_order_seq_cst)) {
      gWorkerParked[index].store(0, std::memory_order_relaxed);
      continue;
    }
    WaitForSingleObject(gWorkerWake[index], timeout);
    gWorkerParked[index].store(0, std::memory_order_relaxed);
    if (Claimable(gClaim.load(std::memory_order_acquire))) WakeParkedWorkers(2);
  }
  return 0;
}

// Wakes up to `count` parked workers. The mix thread wakes two and each woken worker two more,
// so the wakes (each a call into the platform) spread over the threads instead of delaying the
// pass on the mix thread.
void WakeParkedWorkers(int count) {
  for (int i = 1; i < gMixThreads && count > 0; ++i) {
    if (gWorkerParked[i].load(std::memory_order_seq_cst) && gWorkerParked[i].exchange(0, std::memory_order_seq_cst)) {
      SetEvent(gWorkerWake[i]);
      --count;
    }
  }
}

}  // namespace

uint64_t MixWorkerAffinityMask() {
  const uint64_t process = gProcessAffinityMask;
  if (process <= 3) return 0;  // one or two processors: the UI's and the engine threads'
  uint64_t mask = process & ~uint64_t{3};
  // While CPU blocking is on, the blocking threads spin on processors 3 and 4 during each pass.
  if (gPrefs.forceCpuBlocking) {
    if (gCpuBlockMaskAccepted[1]) mask &= ~uint64_t{4};
    if (gCpuBlockMaskAccepted[2]) mask &= ~uint64_t{8};
  }
  return mask;
}

int32_t MixThreadsWanted() {
  if (gPrefs.forceSingleCpu) return 1;
  int32_t n = gMixThreadsRequested > 0 ? gMixThreadsRequested : 1 + std::popcount(MixWorkerAffinityMask());
  return n < 1 ? 1 : n > MIX_MAX_THREADS ? MIX_MAX_THREADS : n;
}

void SetMixWorkerAffinities() {
  const uint64_t mask = MixWorkerAffinityMask();
  if (gProcessAffinityMask == 1 || mask == 0) return;
  for (int i = 1; i < gMixThreads; ++i)
    if (gWorkerThread[i] != nullptr) SetThreadAffinityMask(gWorkerThread[i], static_cast<DWORD_PTR>(mask));
}

bool StartMixWorkers() {
  StopMixWorkers();
  const int32_t wanted = MixThreadsWanted();
  if (wanted <= 1) return true;
  bool ok = true;
  for (int i = 0; i < wanted && ok; ++i) ok = AllocContext(i);
  gPoolStop.store(0, std::memory_order_relaxed);
  gClaim.store(0, std::memory_order_relaxed);
  int started = 1;
  for (int i = 1; i < wanted && ok; ++i) {
    gWorkerParked[i].store(0, std::memory_order_relaxed);
    gWorkerWake[i] = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    gWorkerThread[i] = gWorkerWake[i] == nullptr ? nullptr
                                                 : CreateThread(nullptr, 0, MixWorkerProc, reinterpret_cast<LPVOID>(intptr_t{i}),
                                                                CREATE_SUSPENDED, nullptr);
    if (gWorkerThread[i] == nullptr) {
      ok = false;
      break;
    }
    SetThreadPriority(gWorkerThread[i], THREAD_PRIORITY_TIME_CRITICAL);
    started = i + 1;
  }
  gMixThreads = started;
  ResetMixPassChoice();
  if (!ok) {
    StopMixWorkers();
    if (!gStartFailureSaid) {
      gStartFailureSaid = true;
      std::fprintf(stderr, "KUV64: a mixing worker thread did not start; the mix runs on one processor\n");
    }
    return false;
  }
  SetMixWorkerAffinities();
  for (int i = 1; i < gMixThreads; ++i) ResumeThread(gWorkerThread[i]);
  return true;
}

void StopMixWorkers() {
  gPoolStop.store(1, std::memory_order_seq_cst);
  for (int i = 1; i < MIX_MAX_THREADS; ++i) {
    if (gWorkerThread[i] != nullptr) {
      ResumeThread(gWorkerThread[i]);  // one never resumed must still run to see the stop
      SetEvent(gWorkerWake[i]);
      WaitForSingleObject(gWorkerThread[i], INFINITE);
      CloseHandle(gWorkerThread[i]);
      gWorkerThread[i] = nullptr;
    }
    if (gWorkerWake[i] != nullptr) {
      CloseHandle(gWorkerWake[i]);
      gWorkerWake[i] = nullptr;
    }
  }
  gMixThreads = 1;
  gMixPassesParallel = 0;
}

// ============================================================================================
// Tasks of a pass
// ============================================================================================
namespace {

enum TaskKind : int32_t { TASK_FOH_INPUTS, TASK_MON_INPUTS, TASK_FOH_REST, TASK_MON_REST };
struct MixTask {
  int32_t kind;
  int32_t mixer;
  int32_t first, last;  // FOH list positions of an input range
};
constexpr int kMaxTasks = ENGINE_INPUTS + 2 * ENGINE_MIXERS;
MixTask gTasks[kMaxTasks];
int32_t gFohRanges = 0;
std::atomic<int32_t> gFohRangesDone{0};

// Pass serials at which each step was passed: a stamp equal to the current serial means done.
uint32_t gPassSerial = 0;
std::atomic<uint32_t> gFohInputPassed[ENGINE_INPUTS];
std::atomic<uint32_t> gMon1InputPassed[ENGINE_INPUTS];
std::atomic<uint32_t> gMonInputsPassed[ENGINE_MIXERS];
std::atomic<uint32_t> gReturnTapsPassed[2];  // FOH returns, MON 1 returns

void Stamp(std::atomic<uint32_t>& s) { s.store(gPassSerial, std::memory_order_release); }

// Time a thread of the pass spent waiting, left out of the pass's work.
MIX_THREAD_LOCAL int64_t tWaitNs = 0;

template <typename Done>
void WaitUntil(Done done) {
  if (done()) return;
  const Clock::time_point start = Clock::now();
  for (uint32_t spins = 0; !done(); ++spins) {
    // A thread that waits long yields, so that a producer sharing its processor runs.
    if (spins < 4096) CpuRelax();
    else SwitchToThread();
  }
  tWaitNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

void WaitForStamp(const std::atomic<uint32_t>& s) {
  const uint32_t serial = gPassSerial;
  WaitUntil([&] { return s.load(std::memory_order_acquire) == serial; });
}

void RunTask(const MixTask& task) {
  MixContext& context = ThisMixContext();
  switch (task.kind) {
    case TASK_FOH_INPUTS:
      context.partialFoh = 1;
      RunFohInputRange(task.first, task.last);
      context.partialFoh = 0;
      for (int i = task.first; i < task.last; ++i) {
        const int ch = gInputList[0][i];
        if (ch >= 0 && ch < ENGINE_INPUTS) Stamp(gFohInputPassed[ch]);
      }
      gFohRangesDone.fetch_add(1, std::memory_order_acq_rel);
      break;
    case TASK_MON_INPUTS:
      RunMonInputs(task.mixer);
      if (task.mixer == 1)
        for (std::atomic<uint32_t>& s : gMon1InputPassed) Stamp(s);
      Stamp(gMonInputsPassed[task.mixer]);
      break;
    case TASK_FOH_REST:
      WaitUntil([] { return gFohRangesDone.load(std::memory_order_acquire) == gFohRanges; });
      MergePartialBuses(PARTIAL_FOH_AUX, PARTIAL_SOLO, gMixThreads);
      RunMixerAuxMasters(0);
      ProcessFohReturns();
      Stamp(gReturnTapsPassed[0]);
      RunMixerOutputs(0, true);
      RunMixerOutputs(0, false);
      break;
    case TASK_MON_REST:
      WaitForStamp(gMonInputsPassed[task.mixer]);
      RunMixerAuxMasters(task.mixer);
      RunMonReturns(task.mixer);
      if (task.mixer == 1) Stamp(gReturnTapsPassed[1]);
      RunMixerOutputs(task.mixer, true);
      RunMixerOutputs(task.mixer, false);
      break;
    default: break;
  }
}

void RunClaimedTasks() {
  for (;;) {
    uint64_t w = gClaim.load(std::memory_order_acquire);
    do {
      if (!Claimable(w)) return;
    } while (!gClaim.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire));
    const Clock::time_point start = Clock::now();
    const int64_t waited = tWaitNs;
    RunTask(gTasks[w & 0xFFFF]);
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    gPassWorkNs.fetch_add(ns - (tWaitNs - waited), std::memory_order_relaxed);
    gTasksDone.fetch_add(1, std::memory_order_release);
  }
}

// The FOH list in ranges: about three per thread, so that threads that finish early take more.
int32_t BuildTasks() {
  int count = 0;
  int listed = 0;
  while (listed < ENGINE_INPUTS && gInputList[0][listed] != -1) ++listed;
  const int perRange = listed == 0 ? 1 : (listed + 3 * gMixThreads - 1) / (3 * gMixThreads);
  gFohRanges = 0;
  for (int first = 0; first < listed; first += perRange) {
    gTasks[count++] = {TASK_FOH_INPUTS, 0, first, first + perRange < listed ? first + perRange : listed};
    ++gFohRanges;
  }
  for (int m = 1; m < ENGINE_MIXERS; ++m) gTasks[count++] = {TASK_MON_INPUTS, m, 0, 0};
  gTasks[count++] = {TASK_FOH_REST, 0, 0, 0};
  for (int m = 1; m < ENGINE_MIXERS; ++m) gTasks[count++] = {TASK_MON_REST, m, 0, 0};
  return count;
}

// Inputs no range of the pass runs (and MON 1 inputs not listed) are passed from the start.
void StampUnlistedInputs() {
  bool fohListed[ENGINE_INPUTS] = {}, mon1Listed[ENGINE_INPUTS] = {};
  for (int i = 0; i < ENGINE_INPUTS && gInputList[0][i] != -1; ++i)
    if (gInputList[0][i] >= 0 && gInputList[0][i] < ENGINE_INPUTS) fohListed[gInputList[0][i]] = true;
  for (int i = 0; i < ENGINE_INPUTS && gInputList[1][i] != -1; ++i)
    if (gInputList[1][i] >= 0 && gInputList[1][i] < ENGINE_INPUTS) mon1Listed[gInputList[1][i]] = true;
  for (int ch = 0; ch < ENGINE_INPUTS; ++ch) {
    if (!fohListed[ch]) gFohInputPassed[ch].store(gPassSerial, std::memory_order_relaxed);
    if (!mon1Listed[ch]) gMon1InputPassed[ch].store(gPassSerial, std::memory_order_relaxed);
  }
}

// A recorder-link bus fed by several aux masters or main outputs keeps the last copy of the
// serial order: such passes stay serial.
bool LinkBusInUse() {
  if (!gLinkActive) return false;
  for (int m = 0; m < ENGINE_MIXERS; ++m) {
    for (int a = 0; a < ENGINE_AUX_MASTERS; ++a) {
      const int32_t d = gEngineParams[m][ENGINE_FIRST_RETURN + a][CP_AUXM_DEST];
      if (d >= 61 && d <= 68) return true;
    }
    for (int o = 0; o < ENGINE_MAIN_OUTPUTS; ++o) {
      const int32_t d = gEngineParams[m][ENGINE_FIRST_OUTPUT + o][CP_OUT_DEST];
      if (d >= 61 && d <= 68) return true;
    }
  }
  return false;
}

// The choice between the serial pass and the pool. The work of a pass (serial: the pass; pool:
// the sum of its tasks without their waits) decides whether the hand-out can pay at all; above
// that, the mode whose passes take less wall time runs, and the other is tried every
// kProbeInterval passes (a serial pass only while it fits well in the block period). Running
// means over about eight passes keep one pass held up by the system from moving the choice.
int64_t gWorkNs = 0;
int64_t gSerialWallNs = 0;
int64_t gPoolWallNs = 0;
int32_t gPassesSinceProbe = 0;
constexpr int32_t kProbeInterval = 64;

bool gProbing = false;  // this pass tries the mode not in use: its time replaces that mode's mean

void NoteMean(int64_t& mean, int64_t ns) { mean = mean == 0 || gProbing ? ns : mean + (ns - mean) / 8; }

}  // namespace

// ============================================================================================
// Waits
// ============================================================================================
void MarkFohInputPassed(int input) {
  if (gMixPoolPass) Stamp(gFohInputPassed[input]);
}
void MarkMon1InputPassed(int input) {
  if (gMixPoolPass) Stamp(gMon1InputPassed[input]);
}
void WaitForFohInput(int input) {
  if (gMixPoolPass) WaitForStamp(gFohInputPassed[input]);
}
void WaitForMon1Input(int input) {
  if (gMixPoolPass) WaitForStamp(gMon1InputPassed[input]);
}
void WaitForReturnTaps(int tap) {
  if (gMixPoolPass) WaitForStamp(gReturnTapsPassed[tap < 2 ? 0 : 1]);
}

// ============================================================================================
// The pass
// ============================================================================================
bool MixPassParallel() {
  if (gMixThreads <= 1 || gPrefs.forceSingleCpu || gFramesPerBlock > MAX_BLOCK_FRAMES || gFramesPerBlock == 0)
    return false;
  if (LinkBusInUse()) return false;
  if (gMixThreadsRequested > 0) return true;
  const int64_t periodNs = gEngineRate ? int64_t{gFramesPerBlock} * 1000000000 / gEngineRate : 0;
  const int64_t small = periodNs / 8 > 80000 ? periodNs / 8 : 80000;
  if (gWorkNs <= small) return false;
  bool pool = gPoolWallNs == 0 || gSerialWallNs == 0 || gPoolWallNs < gSerialWallNs;
  gProbing = false;
  if (++gPassesSinceProbe >= kProbeInterval) {
    gPassesSinceProbe = 0;
    gProbing = !pool || gWorkNs < periodNs * 8 / 10;
    if (gProbing) pool = !pool;
  }
  return pool;
}

void ResetMixPassChoice() {
  gWorkNs = gSerialWallNs = gPoolWallNs = gPassesSinceProbe = 0;
  gProbing = false;
}

void RunMixPassOnPool() {
  gPassSerial = gPassSerial + 1 == 0 ? 1 : gPassSerial + 1;
  PrepareInputPass();
  StampUnlistedInputs();
  const int32_t count = BuildTasks();
  for (int i = 0; i < gMixThreads; ++i) {
    gMixContexts[i].partialShared = 1;
    gMixContexts[i].partialFoh = 0;
  }
  gMixPoolPass = 1;
  gTasksDone.store(0, std::memory_order_relaxed);
  gFohRangesDone.store(0, std::memory_order_relaxed);
  gPassWorkNs.store(0, std::memory_order_relaxed);
  const Clock::time_point passStart = Clock::now();
  const int64_t periodNs = gEngineRate ? int64_t{gFramesPerBlock} * 1000000000 / gEngineRate : 0;
  gNextPassDueNs.store(Clock::now().time_since_epoch().count() + periodNs, std::memory_order_relaxed);
  gClaim.store(uint64_t{gPassSerial} << 32 | uint64_t(count) << 16, std::memory_order_seq_cst);
  WakeParkedWorkers(2);
  RunClaimedTasks();
  for (uint32_t spins = 0; gTasksDone.load(std::memory_order_acquire) != count; ++spins) {
    if (spins < 16384) CpuRelax();
    else SwitchToThread();
  }
  gMixPoolPass = 0;
  for (int i = 0; i < gMixThreads; ++i) gMixContexts[i].partialShared = 0;
  MergePartialBuses(PARTIAL_SOLO, PARTIAL_BUSES, gMixThreads);
  const Clock::time_point start = Clock::now();
  ProcessDeviceOutputs();
  const Clock::time_point end = Clock::now();
  NoteMean(gWorkNs, gPassWorkNs.load(std::memory_order_relaxed) +
                        std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
  NoteMean(gPoolWallNs, std::chrono::duration_cast<std::chrono::nanoseconds>(end - passStart).count());
  ++gMixPassesParallel;
}

void RunMixPassChains() {
  if (MixPassParallel()) {
    RunMixPassOnPool();
    return;
  }
  const bool timed = gMixThreads > 1;
  const Clock::time_point start = timed ? Clock::now() : Clock::time_point{};
  ProcessFohInputs();
  ProcessMonInputs();
  ProcessFohAuxMasters();
  ProcessMonAuxMasters();
  ProcessFohReturns();
  ProcessMonReturns();
  ProcessFohSubOutputs();
  ProcessMonSubOutputs();
  ProcessFohMainOutputs();
  ProcessMonMainOutputs();
  ProcessDeviceOutputs();
  if (timed) {
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    NoteMean(gWorkNs, ns);
    NoteMean(gSerialWallNs, ns);
  }
}
