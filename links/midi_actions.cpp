// MIDI-control actions: what a matched control-in row does to the console (values, switches,
// solos, relative steps, the controller's bank window and page, latches and mode flags) and the
// system commands, some of them carried out on the main window's thread.
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// An alias, so moving the bank here shifts the very window RefreshControllerStrips resends. The
// value is a strip position, an index into gStripOrder, and not a channel number.
int32_t& gBankOffset = gControllerBankOffset;
int32_t gControllerPage = 0, gPreviousControllerPage = 0, gControllerBankMode = 0;
int32_t gControllerMode1104 = 0, gControllerMode1105 = 0;
int32_t gControllerLatch1 = 0, gControllerLatch2 = 0, gControllerLatch3 = 0;
// Set while ExecuteMidiCommand carries out a hot-channel step. ActionStepHotChannel still consumes
// its row then, but posts no further step.
int32_t gHotChannelStepActive = 0;
int32_t gSoloChangeActive = 0;
void (*gMidiKeyPressHook)(int vk, int modifierVk) = nullptr;

// Stand-ins of the neighbours the actions reach (the views' edit kind, the Zoom view's scrolling
// and the FX patch windows); their own parts replace them.
[[gnu::weak]] int32_t gEditKind = 0;
[[gnu::weak]] void ScrollZoomMixerDown(int) {}
[[gnu::weak]] void ScrollZoomMixerUp(int) {}
[[gnu::weak]] HWND FxPatchWindow(int) { return nullptr; }
[[gnu::weak]] void ShowFxPatchWindow(int) {}
[[gnu::weak]] void HideFxPatchWindow(int) {}

namespace {

// An out-of-range current mixer falls back to 0, so the result can index the mixer arrays without
// another check.
int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }
// Two codes stand in for the upper limits 120 and 240; other values pass through. Compare or clamp
// against valueHigh only after this translation.
int32_t Limit(int32_t v) { return v == MIDI_VALUE_120 ? 120 : v == MIDI_VALUE_240 ? 240 : v; }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
MidiTaperRule RuleOf(const MidiControlRow& r) { return {r.kind, r.param, r.valueLow, r.valueHigh, r.midiLow, r.midiHigh}; }
bool ParamOk(int p) { return p >= 0 && p < PARAM_COUNT; }

// An installed hook takes the key and nothing reaches the system. Otherwise the key down and up
// are synthesised as if typed, so they go to whatever window has the keyboard focus.
void PressKey(int vk, int modifierVk = 0) {
  if (gMidiKeyPressHook) {
    gMidiKeyPressHook(vk, modifierVk);
    return;
  }
  keybd_event(static_cast<BYTE>(vk), 0, 0, 0);
  keybd_event(static_cast<BYTE>(vk), 0, KEYEVENTF_KEYUP, 0);
}

int FollowedView() {
  switch (gFollowTarget) {
    case CF_FULL: return VN_FULL;
    case CF_ZOOM: return VN_ZOOM;
    case CF_WIDE: return VN_WIDE;
    case CF_TOUCH: return VN_TOUCH;
    default: return VIEW_NONE;
  }
}

// Resends the bank window with meter resets, unless gControlOutSent is set.
void ControllerRefresh() {
  if (!gControlOutSent) RefreshControllerStrips(-1, -1, 1);
}

// Answers the controller only when the matched row has its chain flag set; other rows act
// silently.
void Echo(int channel, int code, int32_t value) {
  if (gMatchedRow.chain) PostControlOut(Mixer(), channel, code, value);
}

// Raises the immediate flag for this one event and puts the former value back instead of 0, so a
// caller that already had it set keeps it.
void ImmediateControlOut(int channel, int code, int32_t value) {
  const int32_t was = gControlOutImmediate;
  gControlOutImmediate = 1;
  PostControlOut(Mixer(), channel, code, value);
  gControlOutImmediate = was;
}

bool IsFaderRow(const MidiControlRow& r) {
  return (r.kind == CK_INPUT && r.param == CP_IN_FADER) || (r.kind == CK_RETURN && r.param == CP_RTN_FADER) ||
         (r.kind == CK_OUTPUT && r.param == CP_OUT_FADER);
}
bool IsMuteRow(const MidiControlRow& r) {
  return (r.kind == CK_INPUT && r.param == CP_IN_MUTE) || (r.kind == CK_RETURN && r.param == CP_RTN_MUTE) ||
         (r.kind == CK_OUTPUT && r.param == CP_OUT_MUTE);
}
bool IsSoloRow(const MidiControlRow& r) {
  return (r.kind == CK_INPUT && r.param == CP_IN_SOLO) || (r.kind == CK_RETURN && r.param == CP_RTN_SOLO);
}

int MuteThruWord(int channel) {
  switch (gChannelKind[channel]) {
    case CK_INPUT: return CP_IN_MUTE_THRU;
    case CK_RETURN: return CP_RTN_MUTE_THRU;
    default: return CP_OUT_MUTE_THRU;
  }
}

// The mixers a mute reaches: Ctrl widens to all; the channel's Mute-Thru latch widens FOH to all
// and MON 1 to the MON mixers.
int MuteScope(int channel) {
  const int m = Mixer();
  // Ctrl is tested first, so it wins over the Mute-Thru latch.
  if (IsKeyDown(VK_CONTROL)) return MIXER_ALL;
  if (gChannelParams[m][channel][MuteThruWord(channel)] != 0) {
    if (m == MIXER_FOH) return MIXER_ALL;
    if (m == 1) return MIXER_ALL_MON;
  }
  // On mixers other than FOH and MON 1 the latch widens nothing.
  return m;
}

// The member's own word of a group master's fader, mute or solo.
int MemberWord(int member, int word, int inputWord, int returnWord) {
  // Without an output master the gang shares the target's word index. With one, an output fader
  // row that uses CP_OUT_FADER must write CP_IN_FADER on an input member, because the kinds keep
  // their faders at different indexes.
  if (!gGangOutputMaster) return word;
  if (gChannelKind[member] == CK_INPUT) return inputWord;
  if (gChannelKind[member] == CK_RETURN) return returnWord;
  return word;
}

struct Target {
  int strip, channel;
};
// The row's target, or channel -1 when the kind does not match.
Target ResolveTarget() {
  const int strip = ResolveMidiStrip(gMatchedRow);
  const int channel = gStripOrder[Mixer()][strip];
  // Set even when the kind check below fails and the action then does nothing.
  gEditMixer = Mixer();
  if (channel < 0 || channel >= CHANNEL_COUNT || gChannelKind[channel] != gMatchedRow.kind) return {strip, -1};
  return {strip, channel};
}

template <typename Fn>
void ForEachMember(int targetStrip, Fn fn) {
  // The list ends at gGangCount or at the first -1, whichever comes first. The target's own strip
  // is skipped because the caller has already changed it; a second pass would move it twice.
  for (int i = 0; i < gGangCount && i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
    const int s = gGangList[i];
    if (s == targetStrip || s < 0 || s >= CHANNEL_COUNT) continue;
    const int member = gStripOrder[Mixer()][s];
    if (member >= 0 && member < CHANNEL_COUNT) fn(s, member);
  }
}

// Moves the gang members by the target's difference, keeping what a range limit cuts off as the
// member's remainder.
void MoveMembers(int targetStrip, int32_t difference, bool immediate) {
  const MidiControlRow& r = gMatchedRow;
  const int m = Mixer();
  const int32_t lo = r.valueLow, hi = Limit(r.valueHigh);
  ForEachMember(targetStrip, [&](int s, int member) {
    const int word = MemberWord(member, r.param, CP_IN_FADER, CP_RTN_FADER);
    // Adding the remainder keeps a member's distance to the target across a limit. With a low
    // limit of 0, a member at 10 moved by -20 wants -10, is set to 0 and keeps -10; a later +15
    // gives 0 - 10 + 15 = 5, just as if it had never been cut off.
    const int32_t want = gChannelParams[m][member][word] + gGangRemainder[m][member][word] + difference;
    const int32_t v = Clamp(want, lo, hi);
    CancelSceneRamp(m, member, word);
    SetChannelParam(m, member, word, v, want - v);
    RedrawParamInAllViews(s, word);
    if (immediate) ImmediateControlOut(member, word, v);
    else PostControlOut(m, member, word, v);
  });
}

// Sets a parameter from an absolute controller position and drags the gang along by the same
// difference. The early returns leave gMatchConsumed alone, so a row that is switched off, has no
// data or meets another channel kind does not count as handled.
void ActionContinuous() {
  const MidiControlRow& r = gMatchedRow;
  if (gCtlInFadersOff && IsFaderRow(r)) return;
  if (gDataA < 0 || !ParamOk(r.param)) return;
  // Two 7-bit halves make a 14-bit position: A = 5 and B = 64 give 5 + 8192 = 8197. A negative B
  // means there is no second half, and the range is then 0 to 127.
  const int32_t raw = gDataA + (gDataB >= 0 ? 128 * gDataB : 0);
  const Target t = ResolveTarget();
  if (t.channel < 0) return;
  const int m = Mixer();
  const int32_t v = Clamp(MidiToParamValue(RuleOf(r), raw), r.valueLow, Limit(r.valueHigh));
  // The lock spans reading the old value, writing the new one and moving the members, so the
  // difference passed on is the one really made. A return added before LeaveCriticalSection would
  // leave the lock held.
  EnterCriticalSection(&gFaderGangLock);
  const int32_t old = gChannelParams[m][t.channel][r.param];
  CancelSceneRamp(m, t.channel, r.param);
  SetChannelParam(m, t.channel, r.param, v, 0);
  RedrawParamInAllViews(t.strip, r.param);
  if (r.chain) {
    // In a gang the target goes out immediately, the same way MoveMembers is told to send the
    // members below.
    if (gGangCount > 0) ImmediateControlOut(t.channel, r.param, v);
    else PostControlOut(m, t.channel, r.param, v);
  }
  gMatchConsumed = 1;
  // The difference is taken after clamping: a target at 230 asked for 250 with a limit of 240
  // moves its members by 10, and a target already at the limit moves them not at all.
  if (gGangCount > 0 && v != old) MoveMembers(t.strip, v - old, true);
  LeaveCriticalSection(&gFaderGangLock);
}

void ActionSolo();

void ActionSwitch() {
  const MidiControlRow& r = gMatchedRow;
  if (!ParamOk(r.param)) return;
  const bool mute = IsMuteRow(r);
  if (mute && gCtlInMutesOff) return;
  const Target t = ResolveTarget();
  if (t.channel < 0) return;
  gEditKind = r.kind;
  const int m = Mixer();
  const int scope = mute ? MuteScope(t.channel) : m;
  const int32_t current = gChannelParams[m][t.channel][r.param];
  const int32_t hi = Limit(r.valueHigh);
  int32_t v;
  // Without data the row toggles: the low value goes high and anything else goes low. With data
  // only midiLow selects the low value, so with midiLow 0 and values 0 and 1, data 0 gives 0 and
  // data 127 gives 1.
  if (gDataA < 0) v = current == r.valueLow ? hi : r.valueLow;
  else v = gDataA == r.midiLow ? r.valueLow : hi;
  // Read before the write below, which replaces it when the row is the key listen itself.
  const int32_t keyListenBefore = gChannelParams[m][t.channel][CP_IN_KEY_LISTEN];
  SetChannelParam(scope, t.channel, r.param, v, 0);
  RedrawParamInAllViews(t.strip, r.param);
  Echo(t.channel, r.param, v);
  if (r.kind == CK_INPUT && r.param == CP_IN_KEY_LISTEN) {
    // The solo follows the key listen: it starts from the key listen's previous value.
    gChannelParams[m][t.channel][CP_IN_SOLO] = keyListenBefore;
    const MidiControlRow saved = gMatchedRow;
    // ActionSolo reads its parameter from gMatchedRow, so the row is turned into a solo row for
    // the call. In a toggle, a key listen going from 0 to 1 seeds the solo with 0, and the solo
    // then also flips to 1. The row must be restored before the member loop, since r refers to it.
    gMatchedRow.param = CP_IN_SOLO;
    ActionSolo();
    gMatchedRow = saved;
  }
  ReleaseMidiLatches();
  gMatchConsumed = 1;
  // Members take the target's new value and are not toggled one by one, so a mixed gang ends up
  // alike. A mute's reach is worked out anew for each member from its own Mute-Thru latch.
  ForEachMember(t.strip, [&](int s, int member) {
    const int word = mute ? MemberWord(member, r.param, CP_IN_MUTE, CP_RTN_MUTE) : r.param;
    SetChannelParam(mute ? MuteScope(member) : m, member, word, v, 0);
    RedrawParamInAllViews(s, word);
    PostControlOut(m, member, word, v);
  });
}

void ActionSolo() {
  const MidiControlRow& r = gMatchedRow;
  // While solo follows the selection setting, the press is swallowed: the row counts as handled
  // but no solo changes.
  if (gSoloFollow) {
    gMatchConsumed = 1;
    return;
  }
  // With controller latch 2 set, a solo press clears all solos instead. The latch is reset and its
  // lamp event posted by hand, because ReleaseMidiLatches does nothing unless gReleaseLatches is
  // set.
  if (gControllerLatch2) {
    ClearAllSolos(1);
    gControllerLatch2 = 0;
    PostControlOut(Mixer(), 0, CTL_LATCH_2, 0);
    ReleaseMidiLatches();
    gMatchConsumed = 1;
    return;
  }
  if (gCtlInSolosOff && IsSoloRow(r)) return;
  if (!ParamOk(r.param)) return;
  const Target t = ResolveTarget();
  if (t.channel < 0) return;
  gEditKind = r.kind;
  const int m = Mixer();
  const int32_t hi = Limit(r.valueHigh);
  int32_t v;
  if (gDataA < 0) v = gChannelParams[m][t.channel][r.param] == r.valueLow ? hi : r.valueLow;
  else v = Clamp(gDataA, r.valueLow, hi);
  // Shared by target and members: writes the word and keeps the solo registration in step, where
  // only the value 1 registers. For a row without chain, events raised inside are dropped; the
  // former suppress state returns before the callers post their own events, so the members' events
  // still go out.
  auto apply = [&](int strip, int channel, int word) {
    const int32_t suppressed = gControlOutSuppress;
    if (!r.chain) gControlOutSuppress = 1;
    gSoloChangeActive = 1;
    SetChannelParam(m, channel, word, v, 0);
    if (v == 1) RegisterSolo(m, strip);
    else UnregisterSolo(m, strip);
    gSoloChangeActive = 0;
    gControlOutSuppress = suppressed;
    RedrawParamInAllViews(strip, word);
  };
  apply(t.strip, t.channel, r.param);
  Echo(t.channel, r.param, v);
  gMatchConsumed = 1;
  ForEachMember(t.strip, [&](int s, int member) {
    const int word = MemberWord(member, r.param, CP_IN_SOLO, CP_RTN_SOLO);
    apply(s, member, word);
    PostControlOut(m, member, word, v);
  });
}

void ActionRelative() {
  const MidiControlRow& r = gMatchedRow;
  if (gDataA < 0 || !ParamOk(r.param)) return;
  const Target t = ResolveTarget();
  if (t.channel < 0) return;
  gEditKind = r.kind;
  const int m = Mixer();
  // Bit 6 of the data is the direction and the low six bits are the amount: 67 is 64 + 3, an
  // amount of 3 upward, while 3 is the same amount downward. The amount passes through the row's
  // taper before it is added or subtracted.
  const int32_t step = MidiToParamValue(RuleOf(r), gDataA & 63);
  const int32_t old = gChannelParams[m][t.channel][r.param];
  const int32_t v = Clamp((gDataA & 64) ? old + step : old - step, r.valueLow, Limit(r.valueHigh));
  SetChannelParam(m, t.channel, r.param, v, 0);
  RedrawParamInAllViews(t.strip, r.param);
  Echo(t.channel, r.param, v);
  gMatchConsumed = 1;
  if (v != old && gGangCount > 0) MoveMembers(t.strip, v - old, false);
}

// Keeps the whole bank inside the strips: a width of 8, given as 8 or -8, allows offsets up to
// CHANNEL_COUNT - 8. A width of 0 is capped at the last strip, and a width beyond CHANNEL_COUNT
// ends at 0.
int BankLimit(int offset) {
  const int width = gMatchedRow.bank < 0 ? -gMatchedRow.bank : gMatchedRow.bank;
  int top = CHANNEL_COUNT - width;
  if (top > CHANNEL_COUNT - 1) top = CHANNEL_COUNT - 1;
  if (offset > top) offset = top;
  return offset < 0 ? 0 : offset;
}

void MoveBank(bool right, bool byBank, int sourceView) {
  const int step = byBank ? (gMatchedRow.bank < 0 ? -gMatchedRow.bank : gMatchedRow.bank) : 1;
  if (right) gBankOffset = BankLimit(gBankOffset + step);
  else gBankOffset = gBankOffset - step < 0 ? 0 : gBankOffset - step;
  // The hot channel follows to the first strip of the moved window. A move left stops at 0, so
  // from offset 5 a step of 8 lands on 0.
  SelectHotChannel(gStripOrder[Mixer()][gBankOffset], 1, sourceView);
  ControllerRefresh();
}

void ActionBankDown() {
  // Bank mode decides both things at once: moves go by a whole bank and name the followed view as
  // their source, or go by one strip and name none.
  MoveBank(false, gControllerBankMode != 0, gControllerBankMode ? FollowedView() : VIEW_NONE);
  gMatchConsumed = 1;
}
void ActionBankUp() {
  MoveBank(true, gControllerBankMode != 0, gControllerBankMode ? FollowedView() : VIEW_NONE);
  gMatchConsumed = 1;
}
void ActionBankStep() {
  // This row carries its own choice, whatever the bank mode: valueHigh gives the direction,
  // nonzero for right, and valueLow the size, nonzero for a whole bank.
  MoveBank(gMatchedRow.valueHigh != 0, gMatchedRow.valueLow != 0, FollowedView());
  ReleaseMidiLatches();
  gMatchConsumed = 1;
}

void ActionBankMode() {
  gControllerBankMode = !gControllerBankMode;
  Echo(0, gMatchedRow.param, gControllerBankMode);
  gMatchConsumed = 1;
}

void ActionPage() {
  const MidiControlRow& r = gMatchedRow;
  int32_t p;
  // With data the page moves relatively, bit 6 meaning forward, by an amount held within midiLow
  // to midiHigh: from page 2, data 65 leads to 3 if an amount of 1 is allowed. Without data,
  // midiLow is itself the page wanted.
  if (gDataA >= 0) {
    const int32_t s = Clamp(gDataA & 63, r.midiLow, r.midiHigh);
    p = (gDataA & 64) ? gControllerPage + s : gControllerPage - s;
  } else {
    p = r.midiLow;
  }
  // As the page being left is remembered further down, repeating this code swaps between two
  // pages: from 4 to 1, then back to 4.
  if (p == MIDI_PAGE_PREVIOUS) p = gPreviousControllerPage;
  gMatchConsumed = 1;
  // A page outside the row's range changes nothing, but the row already counts as handled.
  if (p < r.valueLow || p > r.valueHigh) return;
  gPreviousControllerPage = gControllerPage;
  gControllerPage = p;
  ReleaseMidiLatches();
  Echo(0, r.param, 0);
  PostControlOut(Mixer(), -1, CTL_BANK, 0);
  RefreshControllerStrips(-1, -1, 0);
  // A row with a bank number also moves the remembered click position, measured from below the
  // title bar: bank 3 gives y = 79 + 1 + gTitleBarHeight.
  if (r.bank != 0) {
    int y;
    switch (r.bank) {
      case 2: y = 120; break;
      case 3: y = 79; break;
      case 4: y = 60; break;
      case 5: y = 40; break;
      default: y = 178; break;
    }
    gLastClickX = 1 + 1;
    gLastClickY = y + 1 + gTitleBarHeight;
  }
}

void ActionSelectStrip() {
  const int strip = ResolveMidiStrip(gMatchedRow);
  const int32_t follow = gFollowTarget;
  // Following is switched off only for this selection and restored afterwards, so picking a strip
  // from the controller runs with no view as follow target.
  gFollowTarget = CF_NONE;
  SelectHotChannel(gStripOrder[Mixer()][strip], 0, VIEW_NONE);
  gFollowTarget = follow;
  gMatchConsumed = 1;
}

bool WindowConditionHolds() {
  // GetActiveWindow reports only a window of the calling thread and otherwise null. The null tests
  // keep a view without a window, whose handle is null too, from matching.
  const HWND active = GetActiveWindow();
  switch (gMatchedRow.kind) {
    case 100:
    case 105: return false;
    case 101: return active != nullptr && active == gFullView.window;
    case 102: return active != nullptr && active == gZoomView.window;
    case 103: return active != nullptr && active == gWideView.window;
    case 106: return active != nullptr && active == gTouchView.window;
    case 104:
      return active != nullptr && (active == gFullView.window || active == gZoomView.window ||
                                   active == gWideView.window || active == gTouchView.window);
    default: return true;
  }
}

// The row's strip code travels packed with the command, and ExecuteMidiCommand takes them apart
// again. PostMessage returns at once, so the command has not run yet when the caller goes on.
void PostCommand(int command, int32_t argument) {
  PostMessage(gMainWindow, WMU_MIDI_SYSTEM_COMMAND, MidiCommandWParam(command, gMatchedRow.strip), argument);
}

void ActionStepHotChannel() {
  if (!WindowConditionHolds()) return;
  gMatchConsumed = 1;
  if (gHotChannelStepActive) return;
  int command = 0;
  // The row's values are the end strips: at valueHigh an upward step posts nothing, and at
  // valueLow a downward one posts nothing. Missing data counts as downward.
  if (gDataA >= 0 && (gDataA & 64)) {
    if (gHotStrip != gMatchedRow.valueHigh) command = 1111;
  } else if (gHotStrip != gMatchedRow.valueLow) {
    command = 1110;
  }
  if (command == 0) return;
  PostCommand(command, 0);
  Echo(0, gMatchedRow.param, 0);
}

// Arms the one-shot modifiers for the set controller latches.
void ArmLatchModifiers() {
  if (gControllerLatch1) gShiftLatch = 1;
  if (gControllerLatch2) gCtrlLatch = 1;
  if (gControllerLatch3) gAltLatch = 1;
}

bool InList(int c, std::initializer_list<std::pair<int, int>> ranges) {
  for (auto [lo, hi] : ranges)
    if (c >= lo && c <= hi) return true;
  return false;
}

void ActionCommand() {
  const MidiControlRow& r = gMatchedRow;
  if (!WindowConditionHolds()) return;
  // Only midiLow data yields the low value, which marks a release when the two values differ: with
  // midiLow 0 and values 0 and 1, data 127 runs the command and data 0 does not. If both values
  // are equal, each message runs it.
  const int32_t argument = gDataA >= 0 && gDataA == r.midiLow ? r.valueLow : r.valueHigh;
  const int command = r.param;
  gMatchConsumed = 1;
  bool run = true;
  // A one-shot block: the next command row to get this far uses it up, be it a press or a release.
  if (gNoCommand) {
    gNoCommand = 0;
    run = false;
  } else if (argument != r.valueHigh) {
    run = false;  // a release
  }
  // These codes end here, consumed but with no echo and no latch release.
  if (InList(command, {{1100, 1103}, {1106, 1109}, {1113, 1114}, {1122, 1123}, {1125, 1125}, {1127, 1145},
                       {1154, 1161}, {1163, 1163}, {1166, 1166}, {1170, 1171}, {1177, 1178}, {1180, 1184}}))
    return;
  // Toggling commands replace this with their new state, so the controller's lamp shows the state
  // and not the key value.
  int32_t echoValue = argument;
  bool posted = false;
  if (run) {
    switch (command) {
      case 1104: echoValue = gControllerMode1104 = !gControllerMode1104; break;
      case 1105: echoValue = gControllerMode1105 = !gControllerMode1105; break;
      case 1110:
      case 1111:
      case 1121:
      case 1124:
      case 1126:
      case 1146:
      case 1147:
      case 1148:
        PostCommand(command, argument);
        posted = true;
        break;
      case 1167:
      case 1172:
      case 1185:
        PostCommand(command, 0);
        posted = true;
        break;
      case 1112:
        // Echoes by itself because the return skips the common ending, and with it the latch
        // release.
        Echo(0, 1112, argument);
        gBankOffset = gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gHotStrip : 0;
        ControllerRefresh();
        return;
      case 1115: echoValue = gControllerLatch1 = !gControllerLatch1; break;
      case 1116: echoValue = gControllerLatch2 = !gControllerLatch2; break;
      case 1117: echoValue = gControllerLatch3 = !gControllerLatch3; break;
      case 1118:
        // Only arms the release: the return skips ReleaseMidiLatches, so the latches stay set
        // until a later action or posted command calls it.
        gReleaseLatches = 1;
        PressKey(VK_ESCAPE);
        return;
      case 1119:
        PressKey(VK_RETURN);
        Sleep(2);
        break;
      case 1120: PressKey(VK_DECIMAL); break;
      case 1149:
      case 1150:
      case 1151:
      case 1152:
      case 1153: {
        static constexpr int kKeys[5] = {VK_DELETE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};
        ArmLatchModifiers();
        // The codes follow the table's order: 1151 is index 2, the right arrow. The modifiers must
        // be armed before the key is sent.
        PressKey(kKeys[command - 1149]);
        break;
      }
      case 1162: PostMessage(gMainWindow, WM_COMMAND, 40024, 0); break;
      case 1164: PostMessage(gMainWindow, WM_COMMAND, 40125, 0); break;
      case 1165: PostMessage(gMainWindow, WM_COMMAND, 40126, 0); break;
      case 1168: PressKey(gDataA >= 0 && (gDataA & 64) ? VK_DOWN : VK_UP); break;
      case 1169: PressKey(gDataA >= 0 && (gDataA & 64) ? VK_RIGHT : VK_LEFT); break;
      case 1173:
        if (gDataA >= 0 && (gDataA & 64)) ScrollZoomMixerDown(64);
        else ScrollZoomMixerUp(64);
        break;
      case 1179: PostMessage(gMainWindow, WMU_STORE_WPARAM, 0, 10); break;
      default: break;
    }
  }
  // A posted command still needs the latches, as 1172 reads latch 2 and 1146 reads latch 3 when
  // they run, so ExecuteMidiCommand releases them at its end.
  if (!posted) ReleaseMidiLatches();
  Echo(0, command, echoValue);
}

void ShowFxPatchWindowsAtCursor() {
  POINT saved;
  GetCursorPos(&saved);
  SetCursorPos(100, 100);
  ShowFxPatchWindow(0);
  CheckMainMenuItem(40110, true);
  RECT rc;
  // The right edge of one window gives the cursor position for the next: an edge at 500 puts it at
  // 501, 100. If the window or its rectangle is unavailable, the cursor stays where it was.
  if (HWND pre = FxPatchWindow(0); pre && GetWindowRect(pre, &rc)) SetCursorPos(rc.right + 1, 100);
  ShowFxPatchWindow(1);
  CheckMainMenuItem(40111, true);
  const int hot = gStripOrder[Mixer()][gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gHotStrip : 0];
  // The third window is shown only when the hot strip holds an output channel.
  if (hot >= 0 && hot < CHANNEL_COUNT && gChannelKind[hot] == CK_OUTPUT) {
    if (HWND post = FxPatchWindow(1); post && GetWindowRect(post, &rc)) SetCursorPos(rc.right + 1, 100);
    ShowFxPatchWindow(2);
    CheckMainMenuItem(40387, true);
  }
  SetCursorPos(saved.x, saved.y);
}

// The strip a goto-strip command names: its code resolved against the bank's section.
int GotoStrip(int32_t code) {
  const int m = Mixer();
  // The section is judged by the first strip of the bank, not by the hot strip. An invalid entry
  // counts as an input.
  const int first = gStripOrder[m][gBankOffset >= 0 && gBankOffset < CHANNEL_COUNT ? gBankOffset : 0];
  const int kind = first >= 0 && first < CHANNEL_COUNT ? gChannelKind[first] : CK_INPUT;
  switch (code) {
    case STRIP_FIRST_RETURN: return ChannelToStrip(m, gFirstReturn);
    case STRIP_FIRST_OUTPUT: return ChannelToStrip(m, gFirstOutput);
    case STRIP_HOT: return gHotStrip;
    case STRIP_NEXT_SECTION:
      if (kind == CK_INPUT) return ChannelToStrip(m, gFirstReturn);
      if (kind == CK_RETURN) return ChannelToStrip(m, gFirstOutput);
      // No section follows the outputs; the caller drops -1 and leaves the bank where it is.
      return -1;
    case STRIP_PREV_SECTION:
      if (kind == CK_OUTPUT) return ChannelToStrip(m, gFirstReturn);
      // Both inputs and returns lead back to the strip of channel 0.
      return ChannelToStrip(m, 0);
    default: return code >= 0 && code < CHANNEL_COUNT ? code : -1;
  }
}

}  // namespace

// Does nothing until a release has been armed, so actions can call it freely at their end. It then
// works once and posts 0 for all three latch codes, including latches that were not set.
void ReleaseMidiLatches() {
  if (!gReleaseLatches) return;
  gReleaseLatches = 0;
  gControllerLatch1 = gControllerLatch2 = gControllerLatch3 = 0;
  for (int code : {CTL_LATCH_1, CTL_LATCH_2, CTL_LATCH_3}) PostControlOut(Mixer(), 0, code, 0);
}

// Dispatches by handler number. The actions take no arguments: gMatchedRow, gDataA and gDataB must
// describe the event before the call, and gMatchConsumed tells afterwards whether it was handled.
// An unknown handler leaves that flag untouched.
void RunMidiAction(int handler) {
  switch (handler) {
    case 0: ActionContinuous(); break;
    case 1: ActionSwitch(); break;
    case 2: ActionSolo(); break;
    case 3: ActionRelative(); break;
    case 4:
    case 12: gMatchConsumed = 1; break;
    case 5: ActionBankDown(); break;
    case 6: ActionBankUp(); break;
    case 7: ActionBankMode(); break;
    case 8: ActionPage(); break;
    case 9: ActionBankStep(); break;
    case 10: ActionSelectStrip(); break;
    case 11: ActionStepHotChannel(); break;
    case 13: ActionCommand(); break;
    default: break;
  }
}

// Carries out what PostCommand queued, reading the latches as they are now and not as they were at
// the key press. Cases leave by break so that the latch release at the end is reached.
void ExecuteMidiCommand(WPARAM wParam, LPARAM lParam) {
  const int command = static_cast<int>(wParam & 0xFFFFFFFFu);
  // The upper half of the 64-bit WPARAM is the strip code; the cast back to a signed type lets
  // negative codes survive the trip.
  const int32_t stripCode = static_cast<int32_t>(static_cast<uint64_t>(wParam) >> 32);
  const int32_t argument = static_cast<int32_t>(lParam);
  const int m = Mixer();
  switch (command) {
    case 1110:
    case 1111: {
      gHotChannelStepActive = 1;
      int s = gHotStrip + (command == 1110 ? -1 : 1);
      // Held to the first and last strip, so a step down from 0 stays at 0. The bank window then
      // starts at the new hot strip.
      s = s < 0 ? 0 : s > CHANNEL_COUNT - 1 ? CHANNEL_COUNT - 1 : s;
      gBankOffset = s;
      SelectHotChannel(gStripOrder[m][s], 0, VIEW_NONE);
      gHotChannelStepActive = 0;
      ControllerRefresh();
      break;
    }
    case 1121:
      if (gLinkActive) SendLinkCommand(LINK_CONTROL_230, 0);
      break;
    case 1124:
      if (gLinkActive) SendLinkCommand(LINK_NOTIFY_STOP, 0);
      PostControlOut(m, 0, CTL_LINK_STOPPED, 1);
      break;
    case 1126:
      if (gLinkActive) SendLinkCommand(LINK_CONTROL_232, 0);
      break;
    case 1146:
    case 1147:
      if (gControllerLatch3) gAltLatch = 1;
      if (command == 1146) StoreFKeyLayout(argument);
      else RecallFKeyLayout(argument);
      // Arms the release, so the call at the end clears the latches once the layout has been
      // stored or recalled.
      gReleaseLatches = 1;
      break;
    case 1148: {
      const int s = GotoStrip(stripCode);
      if (s < 0 || s >= CHANNEL_COUNT) break;
      gBankOffset = s;
      SelectHotChannel(gStripOrder[m][s], 1, FollowedView());
      ControllerRefresh();
      break;
    }
    case 1172:
      // Latch 2 turns the command round and hides all three windows.
      if (gControllerLatch2) {
        for (int w = 0; w < 3; ++w) HideFxPatchWindow(w);
      } else {
        ShowFxPatchWindowsAtCursor();
      }
      break;
    case 1185:
      // With a menu already open, the command confirms its current entry instead of opening
      // another.
      if (gPopupMenuOpen) {
        PressKey(VK_RETURN);
      } else {
        POINT saved;
        GetCursorPos(&saved);
        RECT rc;
        if (GetWindowRect(gMainWindow, &rc)) SetCursorPos(rc.left + 4, rc.top + gTitleBarHeight + 4);
        // Sent before the menu call so that the key is already queued when the menu starts reading
        // input.
        PressKey(VK_DOWN);
        ShowMixerSelectMenu();
        SetCursorPos(saved.x, saved.y);
      }
      break;
    default: break;
  }
  ReleaseMidiLatches();
}
