// Switch and solo handlers of the strips: the generic on/off switch with its classes (routing,
// mute with its mute-thru scope, FX on/bypass, plain), the solo switch with its counting, the
// momentary EQ reset, and the IOIH view's switch and one-step gain.
//
// Modifiers are read once per handler: the one-shot latches answer only the first test, and
// every gang member must see the same Ctrl as the hit channel.
#include "app/app.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

// Momentary EQ reset: the gains of EQ bands 1 to 5 back to 0 dB.
const EqResetEntry EqResetTable[EQ_RESET_TABLE_SIZE] = {
    {CK_INPUT, CP_IN_EQ1_GAIN, 30}, {CK_INPUT, CP_IN_EQ2_GAIN, 30}, {CK_INPUT, CP_IN_EQ3_GAIN, 30},
    {CK_INPUT, CP_IN_EQ4_GAIN, 30}, {CK_INPUT, CP_IN_EQ5_GAIN, 30}, {-1, 0, 0},
};
int32_t gEqResetHoldMs = 100;

namespace {
enum SwitchClass { SC_OTHER, SC_ROUTING, SC_MUTE, SC_FX };

SwitchClass ClassOf(int kind, int param) {
  switch (kind) {
    case CK_INPUT:
      if ((param >= CP_IN_ASSIGN_OUT1 && param <= CP_IN_ASSIGN_OUT24) || param == CP_IN_DISABLE) return SC_ROUTING;
      if (param == CP_IN_MUTE) return SC_MUTE;
      if (param == CP_IN_PREFX || param == CP_IN_POSTFX) return SC_FX;
      return SC_OTHER;
    case CK_RETURN:
      if (param >= CP_RTN_ASSIGN_OUT1 && param <= CP_RTN_ASSIGN_OUT24) return SC_ROUTING;
      if (param == CP_RTN_MUTE) return SC_MUTE;
      if (param == CP_RTN_PREFX || param == CP_RTN_POSTFX) return SC_FX;
      return SC_OTHER;
    case CK_OUTPUT:
      if (param >= CP_OUT_XY_ASSIGN1 && param <= CP_OUT_XY_ASSIGN6) return SC_ROUTING;
      if (param == CP_OUT_MUTE) return SC_MUTE;
      if (param == CP_OUT_PREFX || param == CP_OUT_POSTFX) return SC_FX;
      return SC_OTHER;
    default: return SC_OTHER;
  }
}

bool Valid(int mixer, int channel, int param) {
  return mixer >= 0 && mixer < MIXER_COUNT && channel >= 0 && channel < CHANNEL_COUNT && param >= 0 &&
         param < PARAM_COUNT;
}

int32_t Working(int mixer, int channel, int param) {
  return Valid(mixer, channel, param) ? gChannelParams[mixer][channel][param] : 0;
}

int32_t Toggled(int32_t old) {
  return old == gCurrentControl.minValue ? gCurrentControl.maxValue : gCurrentControl.minValue;
}

void RedrawWithLinks(int strip, int param) {
  RedrawParamInAllViews(strip, param);
  if (gCurrentControl.linkedParamA != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamA);
  if (gCurrentControl.linkedParamB != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamB);
}

void RedrawIoihWithLinks(int channel, int param) {
  RedrawIoihParam(channel, param);
  if (gCurrentControl.linkedParamA != -1) RedrawIoihParam(channel, gCurrentControl.linkedParamA);
  if (gCurrentControl.linkedParamB != -1) RedrawIoihParam(channel, gCurrentControl.linkedParamB);
}

// Writes one value: the scene ramp of what is written stops first (also on every mixer a
// widened write covers).
void Write(int scope, int channel, int param, int32_t value, int32_t remainder = 0) {
  if (scope >= 0) CancelSceneRamp(scope, channel, param);
  else
    for (int m = scope == MIXER_ALL ? 0 : 1; m < MIXER_COUNT; ++m) CancelSceneRamp(m, channel, param);
  SetChannelParam(scope, channel, param, value, remainder);
}

// The member of a gang at a strip position of the edited mixer, or -1.
int MemberAt(int position) {
  if (position < 0 || position >= CHANNEL_COUNT || gEditMixer < 0 || gEditMixer >= MIXER_COUNT) return -1;
  const int c = gStripOrder[gEditMixer][position];
  return c >= 0 && c < CHANNEL_COUNT ? c : -1;
}

template <typename F>
void ForEachGangMember(F f) {
  if (gGangCount == 0) return;
  for (int i = 0; i <= CHANNEL_COUNT && gGangList[i] != -1; ++i) {
    const int position = gGangList[i];
    if (position == gEditStrip) continue;
    const int member = MemberAt(position);
    if (member >= 0) f(position, member);
  }
}

bool IsOutput(int channel) { return channel >= FIRST_OUTPUT; }
}  // namespace

int MuteThruParamOf(int channel) {
  if (channel < 0 || channel >= CHANNEL_COUNT) return -1;
  switch (gChannelKind[channel]) {
    case CK_INPUT: return CP_IN_MUTE_THRU;
    case CK_RETURN: return CP_RTN_MUTE_THRU;
    default: return CP_OUT_MUTE_THRU;
  }
}

int MuteScopeOf(int mixer, int channel, int ctrl) {
  if (ctrl) return MIXER_ALL;
  const int latch = MuteThruParamOf(channel);
  if (latch < 0 || Working(mixer, channel, latch) == 0) return mixer;
  if (mixer == MIXER_FOH) return MIXER_ALL;
  if (mixer == 1) return MIXER_ALL_MON;
  return mixer;
}

// ============================================================================================
// ToggleControlSwitch
// ============================================================================================
void ToggleControlSwitch() {
  const ControlRow row = gCurrentControl;
  const int kind = row.kind;
  const SwitchClass cls = ClassOf(kind, row.param);
  const bool keyListen = kind == CK_INPUT && row.param == CP_IN_KEY_LISTEN;
  const int ctrl = cls == SC_MUTE || keyListen ? IsKeyDown(VK_CONTROL) : 0;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!Valid(mixer, channel, row.param)) return;
  const int32_t old = Working(mixer, channel, row.param);
  const int32_t value = Toggled(old);
  const int scope = cls == SC_MUTE ? MuteScopeOf(mixer, channel, ctrl) : mixer;
  Write(scope, channel, row.param, value);
  RedrawWithLinks(gEditStrip, row.param);
  if (scope < 0) DrawMonFMixerParam(-2, row.param);
  PostControlOut(mixer, channel, row.param, value);
  gSessionModified = 1;

  ForEachGangMember([&](int position, int member) {
    if (cls == SC_FX && Working(mixer, member, row.param) == 0) return;
    // An output master's gang holds the inputs and returns routed to it: their own mute.
    int p = row.param;
    if (gGangOutputMaster && cls == SC_MUTE && !IsOutput(member))
      p = gChannelKind[member] == CK_INPUT ? static_cast<int>(CP_IN_MUTE) : static_cast<int>(CP_RTN_MUTE);
    const int memberScope = cls == SC_MUTE ? MuteScopeOf(mixer, member, ctrl) : mixer;
    Write(memberScope, member, p, value);
    RedrawWithLinks(position, p);
    if (memberScope < 0) DrawMonFMixerParam(-2, p);
    PostControlOut(mixer, member, p, value);
  });

  if (keyListen) {
    // The solo follows the key listen: the target solo is the new key-listen state; only
    // channels whose solo differs from it take the solo path, so a soloed channel is counted
    // once. Solo-follow owns the hot channel's solo: it is left alone then.
    if (!gSoloFollow) {
      gCurrentControl.param = CP_IN_SOLO;
      gCurrentControl.minValue = 0;
      gCurrentControl.maxValue = 1;
      gCurrentControl.linkedParamA = gCurrentControl.linkedParamB = -1;
      SoloTo(value, ctrl);
      gCurrentControl = row;
    }
  } else if (kind == CK_INPUT && row.param == CP_IN_DISABLE) {
    for (int view : {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_MONF}) {
      DrawViewNameStrip(view);
      if (view != VN_FULL) InvertSelectedStrips(view);
    }
  }
  if (cls == SC_ROUTING) gRoutingChanged = 1;
}

// ============================================================================================
// ToggleSoloSwitch
// ============================================================================================
// The hit channel's solo and its gang's to value; a channel already there is left alone.
void SoloTo(int32_t value, int ctrl) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!Valid(mixer, channel, row.param)) return;
  if (Working(mixer, channel, row.param) != value) {
    Write(mixer, channel, row.param, value);
    if (value == 1) {
      RegisterSolo(mixer, gEditStrip);
    } else if (ctrl) {
      // Ctrl on a lit solo clears every solo of the console.
      ClearAllSolos(1);
    } else {
      UnregisterSolo(mixer, gEditStrip);
    }
    RedrawWithLinks(gEditStrip, row.param);
    PostControlOut(mixer, channel, row.param, value);
    gSessionModified = 1;
  }
  ForEachGangMember([&](int position, int member) {
    int p = row.param;
    if (gGangOutputMaster && !IsOutput(member)) p = gChannelKind[member] == CK_INPUT ? static_cast<int>(CP_IN_SOLO) : static_cast<int>(CP_RTN_SOLO);
    else if (!gGangOutputMaster) p = SoloParamOf(member);
    if (Working(mixer, member, p) == value) return;
    Write(mixer, member, p, value);
    if (value == 1) RegisterSolo(mixer, position);
    else if (ctrl) ClearAllSolos(1);
    else UnregisterSolo(mixer, position);
    RedrawWithLinks(position, p);
    PostControlOut(mixer, member, p, value);
  });
}

void ToggleSoloSwitch() {
  if (gSoloFollow) return;
  const int ctrl = IsKeyDown(VK_CONTROL);
  if (!Valid(gEditMixer, gEditChannel, gCurrentControl.param)) return;
  SoloTo(Toggled(Working(gEditMixer, gEditChannel, gCurrentControl.param)), ctrl);
}

// ============================================================================================
// PressEqResetSwitch
// ============================================================================================
void PressEqResetSwitch() {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!Valid(mixer, channel, row.param)) return;
  auto reset = [&](int position, int member) {
    Write(mixer, member, row.param, row.maxValue);
    RedrawParamInAllViews(position, row.param);
    for (int i = 0; i < EQ_RESET_TABLE_SIZE && EqResetTable[i].kind != -1; ++i) {
      const EqResetEntry& e = EqResetTable[i];
      if (e.kind != gChannelKind[member]) continue;
      Write(mixer, member, e.param, e.value);
      RedrawParamInAllViews(position, e.param);
      PostControlOut(mixer, member, e.param, e.value);
    }
  };
  reset(gEditStrip, channel);
  gSessionModified = 1;
  ForEachGangMember(reset);
  // The lit switch stays seen for a moment (the UI thread waits, as a momentary button does).
  if (gEqResetHoldMs > 0) Sleep(static_cast<DWORD>(gEqResetHoldMs));
  auto release = [&](int position, int member) {
    Write(mixer, member, row.param, row.minValue);
    RedrawParamInAllViews(position, row.param);
  };
  release(gEditStrip, channel);
  ForEachGangMember(release);
}

// ============================================================================================
// IOIH switch and gain step (IOIH channel n keeps its settings in FOH input n)
// ============================================================================================
void ToggleIoihSwitch() {
  const ControlRow row = gCurrentControl;
  const int channel = gEditChannel;
  if (!Valid(0, channel, row.param) || channel >= IOIH_CHANNELS) return;
  const int32_t value = Toggled(Working(0, channel, row.param));
  auto apply = [&](int c) {
    Write(0, c, row.param, value);
    RedrawIoihWithLinks(c, row.param);
    PostControlOut(0, c, row.param, value);
  };
  apply(channel);
  gSessionModified = 1;
  for (int i = 0; i < IOIH_CHANNELS && gIoihGangList[i] != -1; ++i) {
    const int c = gIoihGangList[i];
    if (c != channel && c >= 0 && c < IOIH_CHANNELS) apply(c);
  }
}

void StepIoihValue() {
  // A press held past 200 ms hands the row to the popup fader; the wait serves other
  // messages, so the press's hit context is restored after it.
  HitSnapshot saved;
  SaveHitContext(&saved);
  const int released = WaitForMessage(200, WM_LBUTTONUP);
  RestoreHitContext(&saved);
  const ControlRow row = gCurrentControl;
  const RECT& t = row.travelRect;
  const MixerViewState& v = gIoihView;
  const int32_t stripX = (gEditStrip - v.firstStrip) * v.stripWidth;
  if (!released) {
    POINT p{stripX + t.right + 12, v.moduleTop + t.top - v.scrollY};
    if (gHitView != nullptr) ClientToScreen(gHitView, &p);
    OpenPopupFader(p.x, p.y);
    return;
  }
  const int channel = gEditChannel;
  if (!Valid(0, channel, row.param) || channel >= IOIH_CHANNELS) return;
  const int32_t old = Working(0, channel, row.param);
  const int32_t middle = v.moduleTop + t.top + (t.bottom - t.top) / 2 - v.scrollY;
  int32_t value = gDragState.cursorY < middle ? old + 1 : old - 1;
  if (value < row.minValue) value = row.minValue;
  if (value > row.maxValue) value = row.maxValue;
  Write(0, channel, row.param, value);
  RedrawIoihWithLinks(channel, row.param);
  PostControlOut(0, channel, row.param, value);
  gSessionModified = 1;
  const int32_t delta = value - old;
  for (int i = 0; i < IOIH_CHANNELS && gIoihGangList[i] != -1; ++i) {
    const int c = gIoihGangList[i];
    if (c == channel || c < 0 || c >= IOIH_CHANNELS) continue;
    int32_t v2 = gChannelParams[0][c][row.param] + delta + gGangRemainder[0][c][row.param];
    int32_t rest = 0;
    if (v2 < row.minValue) {
      rest = v2 - row.minValue;
      v2 = row.minValue;
    } else if (v2 > row.maxValue) {
      rest = v2 - row.maxValue;
      v2 = row.maxValue;
    }
    Write(0, c, row.param, v2, rest);
    RedrawIoihWithLinks(c, row.param);
    PostControlOut(0, c, row.param, v2);
  }
}
