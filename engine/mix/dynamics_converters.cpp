// Converters from the dynamics parameter indices of a record into the engine's levels,
// gains and per-frame steps.
#include "engine/engine.h"
#include "model/model.h"

namespace {

// Turns the table indices stored in a dynamics record into the values kept beside them: gains,
// threshold levels and per-frame ramp steps. Each setter finds its record, clamps the index, looks
// up a table and writes the result back. Order matters: the gate steps divide the distance from
// unity to the floor gain, and the compressor steps that to the maximum-reduction gain, so
// SetGateFloor and SetCompressorThresholdRatio must run before the attack and release setters, and
// again with them after a change.
int32_t ClampIndex(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

DynamicsRecord* RecordOf(int mixer, int input) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS) return nullptr;
  return &gDynamicsRecords[mixer][input];
}

// Frames of ms milliseconds; at least 1 so that no step divides by zero.
uint32_t Samples(uint32_t ms) {
  // The product is widened to 64 bits so a long time cannot overflow; 10 ms at a rate of 44100
  // gives 441.
  uint32_t n = static_cast<uint32_t>((static_cast<uint64_t>(ms) * gEngineRate) / 1000);
  return n ? n : 1;
}

int32_t Level(int32_t gain) {
  // Scales a gain with 20 fraction bits to 24-bit sample magnitude: 0x80000 (one half) gives
  // 0x3FFFFF.
  int32_t level = static_cast<int32_t>((static_cast<int64_t>(gain) * 0x7FFFFF) >> 20);
  return level ? level : 1;
}

// Distance from unity of a gain at or below unity, as the converters divide it.
uint32_t Span(int32_t gain) {
  return gain < FIXED_UNITY ? static_cast<uint32_t>(FIXED_UNITY - gain) : 0;
}

}  // namespace

void SetGateFloor(int mixer, int input) {
  if (DynamicsRecord* d = RecordOf(mixer, input)) d->gateFloorGain = gGainTable[ClampIndex(d->gateFloorIndex, 0, 320)];
}

void SetGateThreshold(int mixer, int input) {
  if (DynamicsRecord* d = RecordOf(mixer, input))
    d->gateThresholdLevel = Level(gGainTable[ClampIndex(d->gateThresholdIndex, 0, 320)]);
}

void SetGateAttack(int mixer, int input) {
  DynamicsRecord* d = RecordOf(mixer, input);
  if (!d) return;
  d->gateRampL = d->gateRampR = 0;
  uint32_t ms = gDynAttackMs[ClampIndex(d->gateAttackIndex, 0, DYN_ATTACK_ENTRIES - 1)];
  d->gateAttackStep = ms == 0 ? 0x40000 : static_cast<int32_t>(Span(d->gateFloorGain) / Samples(ms));
}

void SetGateRelease(int mixer, int input) {
  DynamicsRecord* d = RecordOf(mixer, input);
  if (!d) return;
  d->holdLength = d->holdCountL = d->holdCountR = GATE_HOLD_FRAMES;
  uint32_t ms = gDynReleaseMs[ClampIndex(d->gateReleaseIndex, 0, DYN_RELEASE_ENTRIES - 1)];
  d->gateReleaseStep = ms == 0 ? 0x10000 : static_cast<int32_t>(Span(d->gateFloorGain) / Samples(ms));
}

void SetCompressorThresholdRatio(int mixer, int input) {
  DynamicsRecord* d = RecordOf(mixer, input);
  if (!d) return;
  int32_t g = gGainTable[ClampIndex(d->compThresholdIndex, 0, 320)];
  d->compThresholdLevel = Level(g);
  int64_t ratio = gDynRatioTable[ClampIndex(d->compRatioIndex, 0, DYN_RATIO_ENTRIES - 1)];
  // Despite its name this is a gain, not an amount: a ratio entry of 512 lands halfway between
  // unity and the threshold gain, 1024 on the threshold gain itself.
  d->compMaxReduction = FIXED_UNITY - static_cast<int32_t>((static_cast<int64_t>(Span(g)) * ratio) / 1024);
}

void SetCompressorAttack(int mixer, int input) {
  DynamicsRecord* d = RecordOf(mixer, input);
  if (!d) return;
  uint32_t ms = gDynAttackMs[ClampIndex(d->compAttackIndex, 0, DYN_ATTACK_ENTRIES - 1)];
  bool fast = ms == 0;
  uint32_t step = Span(d->compMaxReduction) / Samples(fast ? 1 : ms);
  // The division truncates to 0 when the span is smaller than the frame count.
  if (step == 0) step = 1;
  // A zero time takes the 1 ms step eightfold, so at least 8.
  d->compAttackStep = static_cast<int32_t>(fast ? step * 8 : step);
}

void SetCompressorRelease(int mixer, int input) {
  DynamicsRecord* d = RecordOf(mixer, input);
  if (!d) return;
  uint32_t ms = gDynReleaseMs[ClampIndex(d->compReleaseIndex, 0, DYN_RELEASE_ENTRIES - 1)] + 40;
  uint32_t step = Span(d->compMaxReduction) / Samples(ms);
  if (step == 0) step = 1;
  d->compReleaseStep = static_cast<int32_t>(step);
  // A faster release takes effect at once; a slower one leaves the live step unchanged here.
  if (d->compReleaseStep >= d->compReleaseStepLive) d->compReleaseStepLive = d->compReleaseStep;
}
