// The echo's parameters and their fixed-point conversions, the delay memory of an instance, its
// reset, the loading of its processing state, delay changes and the sample-rate change.
#include <cstring>

#include "echo.h"

// Converts stored parameters into the numbers the processing reads, and owns each instance's delay
// ring. Memory comes first: AllocateDelayMemory sets maxDelayMs, to which ApplyEchoInstance then
// clamps the delays it loads. Single changes go through ApplyEchoParam, which stores atomics and
// hands a new delay over as a pending byte count plus a flag. A sample-rate change repeats
// allocation and loading for each instance in use, between BeginInstanceRebuild and
// EndInstanceRebuild.
EchoDspState gEchoDsp[PLUGIN_INSTANCES];
int32_t gEchoSampleRate = 44100;

const int32_t kEchoDefaults[ECHOP_COUNT] = {0, 5, 200, 200, 0, 0, 55, 55, 0};
// Indexed by (v - 4) / 4, so volumes 5 to 105 cover it exactly: 5 gives entry 0, and 105 gives 101
// / 4 = 25, the last. A volume of 108 would read past the end.
const int32_t EchoSourceVolumeTable[26] = {128, 124, 120, 116, 112, 108, 104, 100, 96, 92, 88, 84, 78,
                                           72,  66,  60,  54,  48,  42,  36,  30,  24, 18, 12, 6,  0};
const int32_t EchoFileOrder[ECHO_FILE_PARAMS] = {8, 2, 3, 4, 5, 6, 7, 1};

// =============================================================================================
// Conversions
// =============================================================================================
int32_t EchoSourceGain(int32_t v) { return EchoSourceVolumeTable[(v - 4) / 4]; }
// Maps 5..105 to 0..2^20: 55 gives 50 * 2^20 / 100 = 524288. The unsigned shift holds for v - 5 up
// to 4095.
int32_t EchoLevelGain(int32_t v) { return static_cast<int32_t>((static_cast<uint32_t>(v - 5) << 20) / 100); }
int32_t EchoFeedbackGain(int32_t v) { return static_cast<int32_t>((static_cast<uint32_t>(v) << 20) / 100); }

uint32_t EchoDelayBytes(int32_t instance, int32_t delayMs) {
  uint32_t ms = delayMs < 0 ? 0 : static_cast<uint32_t>(delayMs);
  const EchoDspState& d = gEchoDsp[instance];
  if (ms > d.maxDelayMs) ms = d.maxDelayMs;
  // Dividing before multiplying by the frame size keeps the result on whole stereo frames. 200 ms
  // at 44100 Hz with 2-byte samples is 8820 frames, or 35280 bytes.
  return (ms * static_cast<uint32_t>(gEchoSampleRate) / 1000) * static_cast<uint32_t>(gSlots[instance].sampleBytes) * 2;
}

// =============================================================================================
// Processing state
// =============================================================================================
void ApplyEchoInstance(int32_t i) {
  // The countdowns and positions are plain fields that the engine thread also uses, so the
  // instance must not be processing during this call.
  EchoDspState& d = gEchoDsp[i];
  d.mode.store(CurrentParam(i, ECHOP_MODE), std::memory_order_relaxed);
  for (int32_t side = 0; side < 2; side++) {
    uint32_t bytes = EchoDelayBytes(i, CurrentParam(i, ECHOP_DELAY_LEFT + side));
    d.outputCountdown[side] = bytes;
    d.feedbackCountdown[side] = static_cast<int32_t>(bytes);
    d.feedbackGain[side].store(EchoFeedbackGain(CurrentParam(i, ECHOP_FEEDBACK_LEFT + side)),
                               std::memory_order_relaxed);
    d.levelGain[side].store(EchoLevelGain(CurrentParam(i, ECHOP_LEVEL_LEFT + side)), std::memory_order_relaxed);
    d.readPos[side] = 0;
    // The current delay has just been loaded, so a change still waiting is dropped.
    d.delayChanged[side].store(0);
  }
  d.sourceGain.store(EchoSourceGain(CurrentParam(i, ECHOP_SOURCE_VOLUME)), std::memory_order_relaxed);
  d.writePos = 0;
}

void ChangeEchoDelay(int32_t i, int32_t side) {
  EchoDspState& d = gEchoDsp[i];
  d.pendingDelayBytes[side].store(EchoDelayBytes(i, CurrentParam(i, ECHOP_DELAY_LEFT + side)),
                                  std::memory_order_relaxed);
  // The release store publishes the byte count written before it: a reader that acquires the flag
  // sees the new delay. If two changes come before it is read, the later one wins.
  d.delayChanged[side].store(1, std::memory_order_release);
}

void ApplyEchoParam(int32_t i, int32_t p) {
  EchoDspState& d = gEchoDsp[i];
  int32_t v = CurrentParam(i, p);
  switch (p) {
    case ECHOP_SOURCE_VOLUME: d.sourceGain.store(EchoSourceGain(v), std::memory_order_relaxed); break;
    case ECHOP_DELAY_LEFT: ChangeEchoDelay(i, ECHO_LEFT); break;
    case ECHOP_DELAY_RIGHT: ChangeEchoDelay(i, ECHO_RIGHT); break;
    case ECHOP_FEEDBACK_LEFT: d.feedbackGain[0].store(EchoFeedbackGain(v), std::memory_order_relaxed); break;
    case ECHOP_FEEDBACK_RIGHT: d.feedbackGain[1].store(EchoFeedbackGain(v), std::memory_order_relaxed); break;
    case ECHOP_LEVEL_LEFT: d.levelGain[0].store(EchoLevelGain(v), std::memory_order_relaxed); break;
    case ECHOP_LEVEL_RIGHT: d.levelGain[1].store(EchoLevelGain(v), std::memory_order_relaxed); break;
    case ECHOP_MODE: d.mode.store(v, std::memory_order_relaxed); break;
    default: break;
  }
}

// =============================================================================================
// Delay memory
// =============================================================================================
void FreeDelayMemory(int32_t i) {
  EchoDspState& d = gEchoDsp[i];
  // A GMEM_FIXED block's pointer is also its handle, so it can be passed to GlobalFree. Clearing
  // the pointer makes a second call harmless.
  if (d.ringBase != nullptr) GlobalFree(d.ringBase);
  d.ringBase = nullptr;
  d.ringSize = 0;
  d.maxDelayMs = 0;
}

// Three seconds of stereo plus 64 KiB; when refused, 64 KiB less at a time down to 128 KiB.
int32_t AllocateDelayMemory(int32_t i) {
  FreeDelayMemory(i);
  EchoDspState& d = gEchoDsp[i];
  uint32_t sampleBytes = static_cast<uint32_t>(gSlots[i].sampleBytes);
  uint32_t size = static_cast<uint32_t>(gHost->sampleRate) * sampleBytes * 6 + ECHO_RING_MARGIN;
  uint32_t perSecond = static_cast<uint32_t>(gEchoSampleRate) * sampleBytes * 2;
  for (;;) {
    // A zero rate or sample size gives no block, which also keeps the division below from dividing
    // by zero.
    void* block = size > ECHO_RING_MARGIN && perSecond != 0 ? GlobalAlloc(GMEM_FIXED, size + ECHO_RING_SLACK) : nullptr;
    if (block != nullptr) {
      d.ringBase = static_cast<uint8_t*>(block);
      d.ringSize = size;
      // Rounds down to whole seconds. At 44100 Hz with 2-byte samples, the full 594736 bytes give
      // 529200 / 176400 = 3, so 3000 ms; one step less memory gives 2000.
      d.maxDelayMs = ((size - ECHO_RING_MARGIN) / perSecond) * 1000;
      return 0;
    }
    if (size <= ECHO_RING_MARGIN) break;
    size -= ECHO_RING_MARGIN;
    if (size <= ECHO_RING_SMALLEST) break;
  }
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  RequestHostMessageBox(nullptr, "Memory Allocation Error!\nThe ZEF FX Echo/Delay Can Not Function!", "ERROR!",
                        FX_FLAGS_SYSTEM_INFO, FX_BOX_OK, cursor.x, cursor.y);
  CloseEditorWindow();
  return 1;
}

// =============================================================================================
// Reset and sample-rate change
// =============================================================================================
void ResetEchoInstances(int32_t instance) {
  // -1 means all instances; any other index out of range is ignored.
  if (instance != -1 && !IsInstanceIndex(instance)) return;
  ResetInstanceSlots(instance, kEchoDefaults, ECHOP_COUNT);
  int32_t first = instance == -1 ? 0 : instance, last = instance == -1 ? PLUGIN_INSTANCES - 1 : instance;
  for (int32_t i = first; i <= last; i++) {
    EchoDspState& d = gEchoDsp[i];
    d.delayChanged[0].store(0);
    d.delayChanged[1].store(0);
    d.mode.store(0);
    FreeDelayMemory(i);
  }
}

void HandleEchoSampleRateChange(int32_t rate) {
  if (rate == gEchoSampleRate || rate <= 0) return;
  // Must be set before the loop, since AllocateDelayMemory and EchoDelayBytes both read it.
  gEchoSampleRate = rate;
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) {
    if (!gSlots[i].inUse) continue;
    BeginInstanceRebuild(i);
    if (AllocateDelayMemory(i) != 0) continue;  // stays busy, without memory
    // Less memory may have been granted than before: with 2000 ms available, a stored 2500 becomes
    // 2000. This has to precede ApplyEchoInstance, which loads the stored delays.
    for (int32_t p = ECHOP_DELAY_LEFT; p <= ECHOP_DELAY_RIGHT; p++)
      if (CurrentParam(i, p) > static_cast<int32_t>(gEchoDsp[i].maxDelayMs))
        SetCurrentParam(i, p, static_cast<int32_t>(gEchoDsp[i].maxDelayMs));
    ApplyEchoInstance(i);
    EndInstanceRebuild(i);
  }
}
