// The scene ramp table: parameters stepped to a recalled scene's values once per engine cycle,
// switches flipped once the fade time has passed, and the cancel that any user move makes.
//
// The UI thread owns the slots: it fills, steps and empties them. Other threads only cancel:
// they match a slot on its packed key and swap its stepsLeft to 0. A step takes its steps with
// a compare-and-swap under the parameter lock, so a cancel is never undone by a step, and a
// user's write that follows its cancel is never overwritten by a step of the ramp it stopped.
#include <cstdlib>

#include "app/app.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"

SceneRamp gSceneRamps[SCENE_RAMP_SLOTS];
std::atomic<uint32_t> gSceneRampCount{0};
std::atomic<int32_t> gSceneRampState{0};
std::atomic<int32_t> gSceneRampStepPending{0};
RecallScopeFlags gRecallScope = {};

namespace {

constexpr uint32_t LAST_FREE_INDEX = SCENE_RAMP_SLOTS - 2;  // the count grows while at most this
// Due times stay within half the clock's range, so the wrap-aware comparison holds.
constexpr uint64_t MAX_DELAY_SAMPLES = 0x40000000;

// Set while this thread writes a ramp's own step: the dispatch's cancel lets it pass.
thread_local int sRampStepWriting = 0;

// Key: mixer + 2 in the high half, channel and parameter in the low half.
uint32_t ParamBits(int channel, int param) { return (static_cast<uint32_t>(channel) << 8) | static_cast<uint32_t>(param); }
uint32_t PackKey(int mixer, int channel, int param) {
  return (static_cast<uint32_t>(mixer - MIXER_ALL_MON) << 16) | ParamBits(channel, param);
}
int KeyMixer(uint32_t key) { return static_cast<int>(key >> 16) + MIXER_ALL_MON; }

bool ValidAddress(int mixer, int channel, int param) {
  return mixer >= MIXER_ALL_MON && mixer < MIXER_COUNT && channel >= 0 && channel < CHANNEL_COUNT && param >= 0 &&
         param < PARAM_COUNT;
}

// The mixer a widened ramp is redrawn and reported for: the current mixer when it is covered.
int ResolveMixer(int mixer) {
  if (mixer == MIXER_ALL) return gCurrentMixer;
  if (mixer == MIXER_ALL_MON) return gCurrentMixer >= 1 ? gCurrentMixer : MIXER_ALL_MON;
  return mixer;
}

void RedrawAndReport(int mixer, int channel, int param, int32_t value, bool controlOut) {
  const int shown = ResolveMixer(mixer);
  if (shown == gCurrentMixer) RedrawParamInAllViews(ChannelToStrip(shown, channel), param);
  if (controlOut) PostControlOut(shown, channel, param, value);
}

// The ramp table's own write: passes the dispatch's cancel.
void WriteRampValue(int mixer, int channel, int param, int32_t value) {
  sRampStepWriting = 1;
  SetChannelParam(mixer, channel, param, value, 0);
  sRampStepWriting = 0;
}

// Claims every step still left in a slot whose key passes the test; the steps taken, 0 when
// the slot was free, held another parameter or a cancel came first. The key is looked at again
// before every try, so a slot the UI thread refilled meanwhile is left alone.
template <class KeyTest>
int32_t ClaimStepsIf(SceneRamp& r, KeyTest keyTest) {
  int32_t left = r.stepsLeft.load(std::memory_order_acquire);
  while (left > 0) {
    if (!keyTest(r.key.load(std::memory_order_acquire))) return 0;
    if (r.stepsLeft.compare_exchange_weak(left, 0, std::memory_order_acq_rel)) return left;
  }
  return 0;
}

int32_t ClaimAllSteps(SceneRamp& r) {
  return ClaimStepsIf(r, [](uint32_t) { return true; });
}

int32_t XHalf(int32_t v) { return v >> 16; }
int32_t YHalf(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
int32_t ClampHalf(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v > 320 ? 320 : v); }

// An XY position moves each half on its own line from origin to target.
int32_t XyValueAt(const SceneRamp& r, int32_t done) {
  const int64_t total = r.stepsTotal;
  const int64_t x0 = XHalf(r.origin), y0 = YHalf(r.origin);
  const int64_t x = x0 + (XHalf(r.target) - x0) * done / total;
  const int64_t y = y0 + (YHalf(r.target) - y0) * done / total;
  return (ClampHalf(x) << 16) | ClampHalf(y);
}

// The engine's current value plus the steps taken, never past the target.
int32_t SteppedValue(const SceneRamp& r, int32_t steps) {
  const int mixer = r.mixer == MIXER_ALL ? MIXER_FOH : r.mixer == MIXER_ALL_MON ? 1 : r.mixer;
  int64_t v = int64_t{gEngineParams[mixer][r.channel][r.param]} + int64_t{r.step} * steps;
  if (r.step > 0 && v > r.target) v = r.target;
  if (r.step < 0 && v < r.target) v = r.target;
  return ClampParamWord(r.mixer, r.channel, r.param, static_cast<int32_t>(v));
}

uint32_t SampleTimeNow() {
  EnterCriticalSection(&gAudioBufferLock);
  const uint32_t now = gSampleTime;
  LeaveCriticalSection(&gAudioBufferLock);
  return now;
}

void MarkTableEmpty() {
  gSceneRampCount.store(0, std::memory_order_release);
  gSceneRamps[0].stepsLeft.store(0, std::memory_order_release);
  gSceneRampState.store(0);
}

}  // namespace

int32_t ClampFadeTime(int64_t ms) {
  return ms < 0 ? 0 : ms > SCENE_FADE_MAX_MS ? SCENE_FADE_MAX_MS : static_cast<int32_t>(ms);
}

// ============================================================================================
// Schedule
// ============================================================================================
void ScheduleSceneRamp(int mixer, int channel, int param, int32_t current, int32_t target, int isSwitch) {
  if (!ValidAddress(mixer, channel, param)) return;
  const uint64_t fadeMs = static_cast<uint64_t>(ClampFadeTime(gRecallScope.fadeMs));
  const uint64_t rate = gEngineRate;
  uint32_t start = SampleTimeNow();
  const bool xy = !isSwitch && ParamDomainOf(channel, param) == D_XY_POS;

  int64_t steps = 1, step = 0;
  uint64_t samplesPerStep = 0;
  if (isSwitch) {
    if (!gRecallScope.flag[RECALL_SWITCHES_JUMP]) {
      const uint64_t delay = rate * fadeMs / 1000;
      start += static_cast<uint32_t>(delay < MAX_DELAY_SAMPLES ? delay : MAX_DELAY_SAMPLES);
    }
  } else {
    int64_t change = int64_t{target} - current;
    if (xy) {
      const int64_t dx = std::llabs(int64_t{XHalf(target)} - XHalf(current));
      const int64_t dy = std::llabs(int64_t{YHalf(target)} - YHalf(current));
      change = dx > dy ? dx : dy;
    }
    steps = std::llabs(change);
    step = change > 0 ? 1 : -1;
    // Every step lasts at least one engine cycle: halve the steps until it does.
    while (steps > 0) {
      samplesPerStep = rate * fadeMs / static_cast<uint64_t>(steps) / 1000;
      if (samplesPerStep >= gFramesPerBlock) break;
      steps /= 2;
      step *= 2;
    }
    if (samplesPerStep > MAX_DELAY_SAMPLES) samplesPerStep = MAX_DELAY_SAMPLES;
    if (xy) step = 0;
    if (step > INT32_MAX || step < INT32_MIN) steps = 0;
  }

  // A new ramp of the parameter replaces the old one; else the first free slot; else a new one.
  const uint32_t key = PackKey(mixer, channel, param);
  const uint32_t count = gSceneRampCount.load(std::memory_order_relaxed);
  int slot = -1;
  for (uint32_t i = 0; i < count && slot < 0; ++i) {
    SceneRamp& r = gSceneRamps[i];
    if (r.stepsLeft.load(std::memory_order_acquire) > 0 && r.key.load(std::memory_order_relaxed) == key) {
      ClaimAllSteps(r);
      slot = static_cast<int>(i);
    }
  }
  for (uint32_t i = 0; i < count && slot < 0; ++i)
    if (gSceneRamps[i].stepsLeft.load(std::memory_order_acquire) == 0) slot = static_cast<int>(i);
  bool grows = false;
  if (slot < 0 && count <= LAST_FREE_INDEX) {
    slot = static_cast<int>(count);
    grows = true;
  }

  if (steps <= 0 || slot < 0) {
    SetChannelParam(mixer, channel, param, target, 0);
    RedrawAndReport(mixer, channel, param, target, true);
    return;
  }
  SceneRamp& r = gSceneRamps[slot];
  r.mixer = mixer;
  r.channel = channel;
  r.param = param;
  r.key.store(key, std::memory_order_relaxed);
  r.step = static_cast<int32_t>(step);
  r.target = target;
  r.samplesPerStep = static_cast<uint32_t>(samplesPerStep);
  r.nextTime = start;
  r.controlOutCount = 0;
  r.origin = current;
  r.stepsTotal = xy ? static_cast<int32_t>(steps) : 0;
  r.stepsLeft.store(static_cast<int32_t>(steps), std::memory_order_release);
  if (grows) {
    gSceneRamps[slot + 1].stepsLeft.store(0, std::memory_order_relaxed);
    gSceneRampCount.store(count + 1, std::memory_order_release);
  }
  gSceneRampState.store(1);
}

// ============================================================================================
// Cancel
// ============================================================================================
int CancelSceneRamp(int mixer, int channel, int param) {
  if (gSceneRampState.load() == 0 || !ValidAddress(mixer, channel, param)) return -1;
  const uint32_t key = PackKey(mixer, channel, param);
  const uint32_t count = gSceneRampCount.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < count && i < SCENE_RAMP_SLOTS; ++i)
    if (ClaimStepsIf(gSceneRamps[i], [key](uint32_t k) { return k == key; }) > 0) return static_cast<int>(i);
  return -1;
}

void CancelSceneRampsOfWrite(int mixer, int channel, int param) {
  if (sRampStepWriting || gSceneRampState.load() == 0) return;
  if (mixer >= 0) {
    CancelSceneRamp(mixer, channel, param);
    return;
  }
  // A widened write covers every mixer (MIXER_ALL) or the MON mixers: their ramps stop too.
  const int firstCovered = mixer == MIXER_ALL ? MIXER_FOH : 1;
  const uint32_t count = gSceneRampCount.load(std::memory_order_acquire);
  const uint32_t bits = ParamBits(channel, param);
  auto covered = [=](uint32_t k) {
    return (k & 0xFFFF) == bits && (KeyMixer(k) == mixer || KeyMixer(k) >= firstCovered);
  };
  for (uint32_t i = 0; i < count && i < SCENE_RAMP_SLOTS; ++i) ClaimStepsIf(gSceneRamps[i], covered);
}

// ============================================================================================
// Steps
// ============================================================================================
void RunSceneRamps() {
  // A cycle that ends from here on asks for the next run.
  gSceneRampStepPending.store(0);
  if (gSceneRampState.load() == 0) return;
  const uint32_t now = SampleTimeNow();
  gSceneRampState.store(2);
  const uint32_t count = gSceneRampCount.load(std::memory_order_relaxed);
  bool anyActive = false;
  for (uint32_t i = 0; i < count; ++i) {
    SceneRamp& r = gSceneRamps[i];
    int32_t left = r.stepsLeft.load(std::memory_order_acquire);
    if (left <= 0) continue;
    if (!anyActive) gSceneRampState.store(1);
    anyActive = true;
    if (!SampleTimeReached(now, r.nextTime)) continue;
    // A run per cycle finds a step at most one block late. A run that comes later (the UI
    // thread was busy and the cycles' step messages coalesced) also takes the steps of the
    // runs it missed, so the fade still ends on time.
    uint32_t due = 1;
    const uint32_t late = now - r.nextTime;
    if (r.samplesPerStep != 0 && late > gFramesPerBlock) due += (late - gFramesPerBlock) / r.samplesPerStep;
    int32_t taken = due < static_cast<uint32_t>(left) ? static_cast<int32_t>(due) : left;

    EnterCriticalSection(&gParamWriteLock);
    while (!r.stepsLeft.compare_exchange_weak(left, left - taken, std::memory_order_acq_rel)) {
      if (left <= 0) break;
      if (taken > left) taken = left;
    }
    if (left <= 0) {  // cancelled by a user move meanwhile
      LeaveCriticalSection(&gParamWriteLock);
      continue;
    }
    const bool last = left == taken;
    int32_t value;
    if (last) value = r.target;
    else if (r.stepsTotal != 0) value = XyValueAt(r, r.stepsTotal - (left - taken));
    else value = SteppedValue(r, taken);
    WriteRampValue(r.mixer, r.channel, r.param, value);
    LeaveCriticalSection(&gParamWriteLock);

    r.nextTime += static_cast<uint32_t>(taken) * r.samplesPerStep;
    r.controlOutCount += static_cast<uint32_t>(taken);
    const bool controlOut = last || r.controlOutCount >= SCENE_RAMP_CONTROL_OUT_EVERY;
    r.controlOutCount %= SCENE_RAMP_CONTROL_OUT_EVERY;
    RedrawAndReport(r.mixer, r.channel, r.param, value, controlOut);
  }
  // No active slot: the table empties and the engine stops asking for runs.
  if (!anyActive) MarkTableEmpty();
}

// ============================================================================================
// Emptying at engine start and stop
// ============================================================================================
void EmptySceneRamps() {
  const uint32_t count = gSceneRampCount.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < count; ++i) {
    SceneRamp& r = gSceneRamps[i];
    EnterCriticalSection(&gParamWriteLock);
    const bool pending = ClaimAllSteps(r) > 0;
    if (pending) WriteRampValue(r.mixer, r.channel, r.param, r.target);
    LeaveCriticalSection(&gParamWriteLock);
    if (pending) RedrawAndReport(r.mixer, r.channel, r.param, r.target, true);
  }
  MarkTableEmpty();
  gSceneRampStepPending.store(0);
}

void CancelAllSceneRamps() {
  const uint32_t count = gSceneRampCount.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < count; ++i) ClaimAllSteps(gSceneRamps[i]);
}
