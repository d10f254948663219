// What the value drags, steps, menus, the popup fader and the routing menu share: the hit
// strip's geometry, parameter access, the ganged moves and the press-hold test.
#include "views/value_controls.h"

#include "app/app.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"

// Finds the strip under a press and carries a change of one control over to the rest of the gang.
// The drag code writes the grabbed strip itself, then calls MoveGangByDelta, MoveGangSplit or
// SetGangValue for the other members. These walk gGangList through ForEachMember, let MemberParam
// choose what each member moves, and write, redraw and queue the result. They rely on
// gCurrentControl and the gEdit globals still describing the press, which is why the hold test
// saves and restores that context around its wait.
void (*gDragPauseHook)(int ms) = nullptr;
int (*gPressHoldHook)(int timeoutMs) = nullptr;

bool LocateHitStrip(HitStrip& s) {
  if (gHitView == nullptr) return false;
  struct Entry {
    MixerViewState* view;
    int32_t number;
    int32_t column;  // -1: one strip at x 0
    bool touch;
  };
  // Built anew on each call because the columns depend on the current edit strip and on how far
  // each view is scrolled. The VN_MONF entry counts its columns in mixers, not strips.
  const Entry entries[] = {
      {&gFullView, VN_FULL, gEditStrip - gFullView.firstStrip, false},
      {&gMonFView, VN_MONF, gEditMixer - gMonFView.firstStrip, false},
      {&gZoomView, VN_ZOOM, gEditStrip - gZoomView.firstStrip, false},
      {&gEpldView, VN_EPLD, -1, false},
      {&gWideView, VN_WIDE, -1, false},
      {&gTouchView, VN_TOUCH, gEditStrip - gTouchView.firstStrip, true},
      {&gTouchSectionView, VN_TOUCH_SECTION, -1, true},
  };
  for (const Entry& e : entries) {
    if (e.view->window == nullptr || e.view->window != gHitView) continue;
    // With strip 5 edited, first strip 2 and a strip width of 60, stripX is (5 - 2) * 60 = 180. A
    // negative column gives 0.
    s = HitStrip{e.view, e.number, e.column < 0 ? 0 : e.column * e.view->stripWidth, e.touch};
    return true;
  }
  return false;
}

bool ValidParam(int mixer, int channel, int param) {
  return mixer >= 0 && mixer < MIXER_COUNT && channel >= 0 && channel < CHANNEL_COUNT && param >= 0 &&
         param < PARAM_COUNT;
}

// An index outside the parameter table reads as 0, so a caller that must tell this from a stored 0
// has to ask ValidParam first.
int32_t WorkingValue(int mixer, int channel, int param) {
  return ValidParam(mixer, channel, param) ? gChannelParams[mixer][channel][param] : 0;
}

void RedrawControlRow(int strip, int param) {
  RedrawParamInAllViews(strip, param);
  if (gCurrentControl.linkedParamA != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamA);
  if (gCurrentControl.linkedParamB != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamB);
}

bool GangNotEmpty() { return gGangCount > 0 && gGangList[0] != -1; }

namespace {
// Value + remainder clamped into [lo, hi]; the excess becomes the remainder.
void ClampWithRemainder(int32_t& value, int32_t& remainder, int32_t lo, int32_t hi) {
  remainder = 0;
  if (value < lo) {
    remainder = value - lo;
    value = lo;
  } else if (value > hi) {
    remainder = value - hi;
    value = hi;
  }
}

// The parameter a member moves: the grabbed one for a member of the grabbed kind; under the
// output-master flag an input or return member of an output's gang moves its own fader; any
// other member of another kind is left alone (-1), as the same word means another thing there.
int MemberParam(int channel, int param, bool outputMaster) {
  // Callers must skip the member on -1, since the result is used directly as a table index.
  if (param < 0 || param >= PARAM_COUNT) return -1;
  if (outputMaster && gGangOutputMaster) {
    // Channel numbers run inputs, then returns, then outputs, so the two comparisons tell the
    // kinds apart, and an output falls through to the kind test below.
    if (channel < gFirstReturn) return CP_IN_FADER;
    if (channel < gFirstOutput) return CP_RTN_FADER;
  }
  const int grabbed = gEditChannel >= 0 && gEditChannel < CHANNEL_COUNT ? gChannelKind[gEditChannel] : -1;
  return gChannelKind[channel] == grabbed ? param : -1;
}

// Calls f(position, channel) for every gang member but the grabbed strip.
template <typename F>
void ForEachMember(F f) {
  const int mixer = gEditMixer;
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  // The list ends at the first -1 or when it is full. Its entries are strip positions in the
  // edited mixer, so each one goes through gStripOrder to give the channel; position serves for
  // redrawing, channel for parameter access.
  for (int i = 0; i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
    const int position = gGangList[i];
    if (position == gEditStrip || position < 0 || position >= CHANNEL_COUNT) continue;
    const int channel = gStripOrder[mixer][position];
    if (channel < 0 || channel >= CHANNEL_COUNT) continue;
    f(position, channel);
  }
}
}  // namespace

void MoveGangByDelta(int32_t delta, int32_t flags) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer;
  ForEachMember([&](int position, int channel) {
    const int param = MemberParam(channel, row.param, (flags & GANG_OUTPUT_MASTER) != 0);
    if (param < 0) return;
    // The remainder keeps the spacing within the gang when a member hits its limit. With range 0
    // to 100, a member at 90 moved by +20 stores 100 with remainder 10; a following -15 gives 100
    // + 10 - 15 = 95, just as if it had never been stopped.
    int32_t value = gChannelParams[mixer][channel][param] + gGangRemainder[mixer][channel][param] + delta;
    int32_t remainder = 0;
    ClampWithRemainder(value, remainder, row.minValue, row.maxValue);
    CancelSceneRamp(mixer, channel, param);
    SetChannelParam(mixer, channel, param, value, remainder);
    RedrawControlRow(position, param);
    PostControlOut(mixer, channel, param, value);
    if (flags & GANG_KEY_PAIRING) PairKeyFilter(mixer, channel, position, param, delta);
  });
}

void MoveGangSplit(int32_t deltaHi, int32_t deltaLo) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, param = row.param;
  if (param < 0 || param >= PARAM_COUNT) return;
  ForEachMember([&](int position, int channel) {
    // Here MemberParam serves as a yes or no test: without the output-master flag it returns the
    // grabbed parameter or -1, so a packed value is not written to a plain fader.
    if (MemberParam(channel, param, false) < 0) return;
    const int32_t now = gChannelParams[mixer][channel][param];
    const int32_t rest = gGangRemainder[mixer][channel][param];
    // Positions are read unsigned but remainders signed, because an excess may be negative: a
    // remainder of -5 is packed as 0xFFFB and must come back as -5, not 65531.
    int32_t x = PackedHi(now) + SignedHi(rest) + deltaHi, y = PackedLo(now) + SignedLo(rest) + deltaLo;
    int32_t restX = 0, restY = 0;
    ClampWithRemainder(x, restX, PackedHi(row.minValue), PackedHi(row.maxValue));
    ClampWithRemainder(y, restY, PackedLo(row.minValue), PackedLo(row.maxValue));
    const int32_t value = Pack(x, y);
    CancelSceneRamp(mixer, channel, param);
    SetChannelParam(mixer, channel, param, value, Pack(restX, restY));
    RedrawControlRow(position, param);
    PostControlOut(mixer, channel, param, value);
  });
}

void SetGangValue(int32_t value, int modeParam, int32_t mode) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer;
  if (row.param < 0 || row.param >= PARAM_COUNT) return;
  ForEachMember([&](int position, int channel) {
    const int param = MemberParam(channel, row.param, true);
    if (param < 0) return;
    // A member that moves its own fader in place of the grabbed parameter does not get the mode,
    // which belongs to the grabbed parameter.
    if (modeParam >= 0 && modeParam < PARAM_COUNT && param == row.param) {
      CancelSceneRamp(mixer, channel, modeParam);
      SetChannelParam(mixer, channel, modeParam, mode, 0);
      RedrawParamInAllViews(position, modeParam);
    }
    CancelSceneRamp(mixer, channel, param);
    // The value is stored as given, with no clamping, so the caller must pass one that is within
    // range. The zero remainder drops any excess left by earlier relative moves.
    SetChannelParam(mixer, channel, param, value, 0);
    RedrawControlRow(position, param);
    PostControlOut(mixer, channel, param, value);
  });
}

void PairKeyFilter(int mixer, int channel, int strip, int param, int32_t delta) {
  if (!IsKeyDown(VK_SHIFT) || !ValidParam(mixer, channel, param) || channel >= gFirstReturn) return;
  if (param != CP_IN_KEY_LPF_FREQ && param != CP_IN_KEY_HPF_FREQ) return;
  const int other = param == CP_IN_KEY_LPF_FREQ ? CP_IN_KEY_HPF_FREQ : CP_IN_KEY_LPF_FREQ;
  // The other filter adds its own remainder and is held to the grabbed filter's range, so after a
  // stop at one end the pair regains its distance on the way back.
  int32_t value = gChannelParams[mixer][channel][other] + gGangRemainder[mixer][channel][other] + delta;
  int32_t remainder = 0;
  ClampWithRemainder(value, remainder, gCurrentControl.minValue, gCurrentControl.maxValue);
  CancelSceneRamp(mixer, channel, other);
  SetChannelParam(mixer, channel, other, value, remainder);
  RedrawParamInAllViews(strip, other);
  PostControlOut(mixer, channel, other, value);
}

int WaitForLeftReleaseKeepingHit(int timeoutMs) {
  if (gPressHoldHook != nullptr) return gPressHoldHook(timeoutMs);
  // The wait serves other messages, and their handlers may change the hit globals; without the
  // snapshot the caller could go on with a different control from the one pressed.
  HitSnapshot saved;
  SaveHitContext(&saved);
  const int released = WaitForMessage(timeoutMs, WM_LBUTTONUP);
  RestoreHitContext(&saved);
  return released;
}
