// What the knob, slider, XY and taper drags, the steppers, the value menus, the popup fader and
// the routing menu share: the strip geometry of the hit view, parameter access, the ganged
// moves (whole values, packed two-position values, absolute values) and the press-hold test.
#pragma once

#include <cstdint>

#include "views/views.h"

// The strip of the hit view under the press: its view state, the x offset of the strip in
// the view's client area, and whether the view is a touch view (wider grab windows).
struct HitStrip {
  MixerViewState* view;
  int32_t viewNumber;  // VN_*
  int32_t stripX;
  bool touchView;
};
// False when gHitView is none of the strip views.
bool LocateHitStrip(HitStrip& strip);

bool ValidParam(int mixer, int channel, int param);
int32_t WorkingValue(int mixer, int channel, int param);
// Redraws a parameter and the current row's linked parameters at a strip position.
void RedrawControlRow(int strip, int param);
bool GangNotEmpty();

// Flags of the ganged moves.
enum GangMoveFlags : int32_t {
  GANG_OUTPUT_MASTER = 1,  // under the gang's output-master flag inputs and returns move their fader
  GANG_KEY_PAIRING = 2,    // each member also moves its paired key filter (Shift held)
};
// Every member but the grabbed strip moves by delta plus its remainder, clamped into the current
// row's range with the excess kept as its new remainder; scene ramps of what is written are
// cancelled and control-out is queued.
void MoveGangByDelta(int32_t delta, int32_t flags);
// The same for a packed two-position value: each half by its own delta and remainder.
void MoveGangSplit(int32_t deltaHi, int32_t deltaLo);
// Every member but the grabbed strip set to value (remainder 0); with modeParam not -1 also that
// parameter to mode first.
void SetGangValue(int32_t value, int modeParam, int32_t mode);

// Key filter pairing: while Shift is held and the channel is an input, a change of one key
// filter by delta moves the other by the same delta (with remainder, in the current row's range).
void PairKeyFilter(int mixer, int channel, int strip, int param, int32_t delta);

// Packed two-position values.
inline int32_t PackedHi(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) >> 16); }
inline int32_t PackedLo(int32_t v) { return v & 0xFFFF; }
inline int32_t Pack(int32_t hi, int32_t lo) {
  return static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFF));
}
inline int32_t SignedLo(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }
inline int32_t SignedHi(int32_t v) { return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFF); }

// Waits up to timeoutMs for the left button's release (taken from the queue, not dispatched);
// the hit context and the drag state of the press are kept across the messages served meanwhile.
// 1 released in time, 0 held.
int WaitForLeftReleaseKeepingHit(int timeoutMs);
// The pauses of the rate drag; a test may answer in place of the sleep.
extern void (*gDragPauseHook)(int ms);
// Observation seam of the hold test: answers in place of the wait (1 released, 0 held).
extern int (*gPressHoldHook)(int timeoutMs);
