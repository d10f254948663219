// The remote's decoder of its host's frames: the layout of every type checked, then each frame
// applied to the local console with gApplyingHostChange set, so that nothing goes back to the
// host. Every index, count and value is checked before use; an unsound frame changes nothing
// and closes the connection (ExecuteHostMessage returns 1).
//
// Sections: layouts / reading / applying by topic / the decoder.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "files/mix_file_paths.h"
#include "fxhost/fxhost.h"
#include "links/net_codec.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {

// =============================================================================================
// Layouts
// =============================================================================================
const NetLayout kHostLayouts[] = {
    // session and files
    {40100, NET_LK_INTS, 1, 0, 0},      {40102, NET_LK_TEXT, 1, 260, 0},   {40104, NET_LK_TEXT, 1, 260, 0},
    {40106, NET_LK_TEXT, 0, 260, 0},    {40108, NET_LK_TEXT, 0, 260, 0},   {40140, NET_LK_INTS, 1, 0, 0},
    {40142, NET_LK_INTS, 1, 0, 0},
    // scenes (40130 is read by its own rule)
    {40122, NET_LK_RECORD, 0, 0, 0},    {40124, NET_LK_TEXT, 1, 260, 0},   {40126, NET_LK_INTS, 0, 0, 0},
    {40128, NET_LK_TEXT, 2, 260, 0},    {40132, NET_LK_TEXT, 1, 260, 0},
    // engine and meters
    {40200, NET_LK_INTS, 0, 0, 0},      {40202, NET_LK_INTS, 1, 0, 0},     {40250, NET_LK_INTS, 1, 0, 0},
    {40252, NET_LK_INTS, 9, 0, 0},      {40254, NET_LK_INTS, 2, 0, 0},     {40256, NET_LK_INTS, 9, 0, 0},
    {40258, NET_LK_INTS, 2, 0, 0},      {40260, NET_LK_INTS, 3, 0, 0},     {40262, NET_LK_INTS, 2, 0, 0},
    // settings
    {40270, NET_LK_INTS, 1, 0, 0},      {40272, NET_LK_INTS, 1, 0, 0},     {40274, NET_LK_INTS, 1, 0, 0},
    {40276, NET_LK_INTS, 3, 0, 0},      {40278, NET_LK_INTS, 3, 0, 0},     {40280, NET_LK_INTS, 1, 0, 0},
    {40282, NET_LK_INTS, 2, 0, 0},      {40284, NET_LK_INTS, 1, 0, 0},     {40286, NET_LK_INTS, 2, 0, 0},
    {40288, NET_LK_INTS, 4, 0, 0},      {40290, NET_LK_INTS, 1, 0, 0},     {40296, NET_LK_INTS, 16, 0, 0},
    {40298, NET_LK_INTS, 3, 0, 0},      {40728, NET_LK_INTS, 1, 0, 0},
    // channels, labels, groups
    {40400, NET_LK_INTS, 4, 0, 0},      {40402, NET_LK_INTS, 1, 0, 0},     {40406, NET_LK_TEXT, 3, 24, 1},
    {40408, NET_LK_LABELS, 0, 0, 0},    {40409, NET_LK_INTS, 0, 0, 0},     {40410, NET_LK_ORDER, 0, 0, 0},
    {40310, NET_LK_TEXT, 151, 48, 0},   {40312, NET_LK_TEXT, 151, 48, 0},
    // plug-in effects
    {40412, NET_LK_INTS, 4, 0, 0},      {40414, NET_LK_FX_STATE, 0, 0, 0}, {40415, NET_LK_FX_STATE, 0, 0, 0},
    {40416, NET_LK_FX_STATE, 0, 0, 0},  {40420, NET_LK_INTS, 5, 0, 0},     {40422, NET_LK_INTS, 3, 0, 0},
    {40424, NET_LK_INTS, 2, 0, 0},      {40426, NET_LK_INTS, 4, 0, 0},     {40430, NET_LK_INTS, 5, 0, 0},
    {40432, NET_LK_INTS, 3, 0, 0},      {40434, NET_LK_INTS, 2, 0, 0},     {40436, NET_LK_INTS, 4, 0, 0},
    {40440, NET_LK_INTS, 4, 0, 0},      {40442, NET_LK_INTS, 2, 0, 0},     {40444, NET_LK_INTS, 1, 0, 0},
    {40446, NET_LK_INTS, 3, 0, 0},
    // dialogue, rights and lists (40300, 40600 and 40730 are read by their own rules)
    {40602, NET_LK_INTS, 1, 0, 0},      {40604, NET_LK_INTS, 0, 0, 0},     {40700, NET_LK_INTS, 1, 0, 0},
    {40710, NET_LK_TEXT, 1, 260, 0},    {40712, NET_LK_INTS, 0, 0, 0},     {40714, NET_LK_TEXT, 1, 32, 0},
    {40716, NET_LK_TEXT, 1, 32, 0},     {40722, NET_LK_TEXT, 1, 64, 0},    {40724, NET_LK_INTS, 3, 0, 0},
    {40726, NET_LK_INTS, 2, 0, 0},
};

// Frames in either range leave this decoder early: CheckSessionFrameLayout checks them and
// ApplySessionFrame applies them, in place of the layout table and the switch below. Both ends of
// each range are included.
bool SessionOrFileType(int32_t type) {
  return (type >= NM_SESSION_FORMAT && type <= NM_SESSION_END) || (type >= NM_FILE_BEGIN && type <= NM_FILE_END);
}

// =============================================================================================
// Reading
// =============================================================================================
int32_t W(const uint8_t* payload, int index) { return NetWord(payload, index); }
// The text starts after the given number of 4-byte words, so after two words it begins at byte 8.
// Nothing is checked here: the caller relies on the layout check having passed first.
const char* TextAt(const uint8_t* payload, int ints) { return reinterpret_cast<const char*>(payload + 4 * ints); }
bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }
bool Flag(int32_t v) { return v == 0 || v == 1; }
bool ValidMixer(int32_t m) { return InRange(m, 0, MIXER_COUNT - 1); }
bool ValidChannel(int32_t c) { return InRange(c, 0, CHANNEL_COUNT - 1); }
// The choice counts in the host's order, as AddHostFxChoice built the list. While the list is
// still empty the range is 0 to -1, so every choice is refused.
bool ValidChoice(int32_t c) { return InRange(c, 0, gFxChoiceCount - 1) && c < FX_MAX_CHOICES; }
// Valid rights are one single value and two separate ranges, the first of 24 consecutive numbers.
// A value in a gap between them is refused.
bool ValidRights(int32_t r) {
  return r == UR_NO_ACCESS || InRange(r, UR_PER_MON_1, UR_PER_MON_1 + 23) || InRange(r, UR_FOH, UR_MON_FOH);
}
// A solo chase channel: a mixer and channel, or none (-1, -1).
bool ValidChase(int32_t mixer, int32_t channel) {
  // A half-set pair such as (-1, 5) fails both sides of the test.
  return (mixer == -1 && channel == -1) || (ValidMixer(mixer) && ValidChannel(channel));
}

// 1 for an unsound frame, 0 once applied.
constexpr int32_t kUnsound = 1;
// Turns a helper's success into this decoder's result, where 0 is the good value.
int32_t Done(bool applied) { return applied ? 0 : kUnsound; }

// The member initialiser runs before the constructor body, so saved holds the outer value and not
// the 1 set afterwards. The destructor puts that value back on every return path, which keeps
// nested use correct.
struct ApplyingHostChange {
  int32_t saved = gApplyingHostChange;
  ApplyingHostChange() { gApplyingHostChange = 1; }
  ~ApplyingHostChange() { gApplyingHostChange = saved; }
};
// Works as ApplyingHostChange does, for the flag that marks a clearing as network business. It has
// to be a named local, since the flag lasts only as long as the object does.
struct ClearingForNetwork {
  int32_t saved = gClearingForNetwork;
  ClearingForNetwork() { gClearingForNetwork = 1; }
  ~ClearingForNetwork() { gClearingForNetwork = saved; }
};

// =============================================================================================
// Applying: session, scenes, engine
// =============================================================================================
int32_t CloseHostSession() {
  // The copy is the host's session, which the host itself closed: nothing of it is saved here,
  // and nothing of the clearing is asked of the host.
  if (gEngineRunning) MirrorEngineStopped();
  // This comes before CloseSession, so the copy no longer counts as modified when the closing
  // starts.
  gSessionModified = 0;
  ClearingForNetwork clearing;
  CloseSession(1, 1, 0);
  return 0;
}

// The length includes the closing -1 word: 20 bytes give (20 - 4) / 8 = 2 pairs, and 4 bytes give
// none, which simply clears the selection.
int32_t SelectChannels(const uint8_t* payload, int32_t n) {
  const int32_t pairs = (n - 4) / 8;
  // All pairs are checked before the old selection is wiped, so one bad pair leaves the selection
  // as it was.
  for (int32_t i = 0; i < pairs; ++i)
    if (!ValidMixer(W(payload, 2 * i)) || !ValidChannel(W(payload, 2 * i + 1))) return kUnsound;
  std::memset(gSelection, 0, sizeof gSelection);
  for (int32_t i = 0; i < pairs; ++i) gSelection[W(payload, 2 * i)][W(payload, 2 * i + 1)] = 1;
  RedrawLabelsEverywhere();
  return 0;
}

// Applies the scene frames and the channel selection. The scene number must not be negative in a
// delete, move or rename; adding leaves its checks to InsertSceneFromPeer, whose nonzero result
// makes the frame unsound.
int32_t SceneMessage(int32_t type, const uint8_t* payload, int32_t n) {
  switch (type) {
    case NM_ADD_SCENE: return Done(InsertSceneFromPeer(payload, n) == 0);
    case NM_DELETE_SCENE: {
      if (W(payload, 0) < 0) return kUnsound;
      // The scene is looked up by both its text and its number. A negative index means the copy
      // has no such scene; the frame is then ignored with 0, so a missing scene does not end the
      // connection.
      const int32_t index = FindScene(TextAt(payload, 1), W(payload, 0));
      if (index >= 0) DeleteScene(index);
      return 0;
    }
    case NM_CLEAR_SCENES: ClearAllScenes(0); return 0;
    case NM_MOVE_SCENE: {
      if (W(payload, 0) < 0 || !Flag(W(payload, 1))) return kUnsound;
      const int32_t index = FindScene(TextAt(payload, 2), W(payload, 0));
      if (index >= 0) MoveScene(index, W(payload, 1));
      return 0;
    }
    case NM_RENAME_SCENE:
      if (W(payload, 0) < 0) return kUnsound;
      RenameSceneFromPeer(W(payload, 0), TextAt(payload, 1));
      return 0;
    // Only NM_SELECT_CHANNELS is left here, because ExecuteHostMessage passes no other type
    // without a case above.
    default: return SelectChannels(payload, n);
  }
}

// Meter frames from the host feed the local meter display.
int32_t MeterMessage(int32_t type, const uint8_t* payload) {
  // Both words are read before the type is looked at, so every type routed here needs at least two
  // words in its layout.
  const int32_t mixer = W(payload, 0), index = W(payload, 1);
  if (!ValidMixer(mixer)) return kUnsound;
  // This first switch only checks the index, whose range depends on the type. The second one acts,
  // so no meter is touched by a frame that fails.
  switch (type) {
    case NM_CHANNEL_METER:
    case NM_CLEAR_CHANNEL_PEAKS:
      if (!ValidChannel(index)) return kUnsound;
      break;
    case NM_AUX_METER:
    case NM_CLEAR_AUX_PEAKS:
      // The index is passed on as it came, 150 to 155, and is not rebased to 0.
      if (!InRange(index, 150, 155)) return kUnsound;
      break;
    default:  // gain reduction of an input
      if (!InRange(index, 0, SIGNAL_FLOW_INPUTS - 1)) return kUnsound;
      // Word 2 is read for NM_DYNAMICS_METER alone. A gain reduction reset shares this branch but
      // uses just the first two words.
      if (type == NM_DYNAMICS_METER && W(payload, 2) < 0) return kUnsound;
      break;
  }
  switch (type) {
    case NM_CLEAR_CHANNEL_PEAKS: ResetChannelMeter(mixer, index); break;
    case NM_CLEAR_AUX_PEAKS: ResetAuxMasterMeter(mixer, index); break;
    case NM_METER_RESET: ResetGainReductionMeter(mixer, index); break;
    default: {
      int32_t values[7];
      // A dynamics frame has 3 words and the other meter frames 9, so one or seven values follow
      // the mixer and index. For dynamics, i = 0 reads word 2, while i = 1 gives 3 < 3, which is
      // false, and stores 0. The bound is tested before W, so no word past the frame is read and
      // ShowHostMeter gets seven set values in every case.
      for (int i = 0; i < 7; ++i) values[i] = i + 2 < (type == NM_DYNAMICS_METER ? 3 : 9) ? W(payload, i + 2) : 0;
      ShowHostMeter(type, mixer, index, values);
      break;
    }
  }
  return 0;
}

// =============================================================================================
// Applying: settings
// =============================================================================================
void SetCustomColorsFromHost(const uint8_t* payload) {
  for (int i = 0; i < CUSTOM_COLORS; ++i) {
    gCustomColors[i] = static_cast<COLORREF>(W(payload, i));
    // Overwriting a handle does not free the GDI brush behind it. Without this delete every colour
    // frame would leak a brush for each slot that had one.
    if (gCustomColorBrushes[i] != nullptr) DeleteObject(gCustomColorBrushes[i]);
    gCustomColorBrushes[i] = CreateSolidBrush(gCustomColors[i]);
  }
  // One redraw after the loop is enough, and by then every colour and its brush agree.
  RedrawAllViews();
}

// Each case checks all the words it uses before it calls a setter, so a setting is never half
// applied.
int32_t SettingMessage(int32_t type, const uint8_t* payload) {
  const int32_t a = W(payload, 0);
  switch (type) {
    case NM_SET_METER_DECAY:
    case NM_SET_INPUT_METER_TAP:
    case NM_SET_OUTPUT_METER_TAP:
      // The three types share one range, so the check comes first and the type picks the setter
      // afterwards.
      if (!InRange(a, 1, 3)) return kUnsound;
      if (type == NM_SET_METER_DECAY) SetMeterDecay(a);
      else if (type == NM_SET_INPUT_METER_TAP) SetInputMeterTap(a);
      else SetOutputMeterTap(a);
      return 0;
    case NM_SET_PRE_FX_ROUTING:
    case NM_SET_DYN_ROUTING:
      // Word 0 must name an input only when word 2 is 0. With word 2 at 1 it is not checked: (-1,
      // 1, 1) is accepted while (-1, 1, 0) is refused.
      if (!Flag(W(payload, 1)) || !Flag(W(payload, 2)) || (W(payload, 2) == 0 && !InRange(a, 0, SIGNAL_FLOW_INPUTS - 1)))
        return kUnsound;
      SetSignalFlowForRemote(0, type == NM_SET_DYN_ROUTING, a, W(payload, 1), W(payload, 2));
      return 0;
    case NM_SET_SOLO_MODE:
      if (!InRange(a, SOLO_IN_PLACE, SOLO_BUS_POST_IN_PRE_OUT)) return kUnsound;
      SetSoloMode(a);
      return 0;
    case NM_SET_SOLO_LEVEL:
      if (!InRange(a, 0, GAIN_TEXT_COUNT - 1) || !InRange(W(payload, 1), 0, GAIN_TEXT_COUNT - 1)) return kUnsound;
      SetSoloBusLevels(a, W(payload, 1));
      return 0;
    case NM_SET_OUTPUT_SOLO_TAP:
      if (!Flag(a)) return kUnsound;
      SetSoloTapPostFx(a);
      return 0;
    case NM_SET_SOLO_BUS_DEVICE:
      if (!InRange(a, 0, PREFS_DEVICE_SLOTS - 1) || !Flag(W(payload, 1))) return kUnsound;
      SetSoloBusDeviceForRemote(0, a, W(payload, 1));
      return 0;
    case NM_SET_SOLO_CHASE:
      // The two pairs are checked independently, so either one may be none while the other names a
      // channel.
      if (!ValidChase(a, W(payload, 1)) || !ValidChase(W(payload, 2), W(payload, 3))) return kUnsound;
      SetSoloChaseForRemote(0, a, W(payload, 1), W(payload, 2), W(payload, 3));
      return 0;
    case NM_SET_LINK_TAP:
      // The valid values are not contiguous: 2 and 3 are refused, which a plain range test would
      // let through.
      if (a != 0 && a != 1 && a != 4) return kUnsound;
      SetLinkTapPoint(a);
      return 0;
    case NM_SET_CUSTOM_COLORS:
      // A COLORREF keeps its top byte zero, hence the upper limit; the signed comparison also
      // refuses values with the top bit set. All colours are checked before the first is stored.
      for (int i = 0; i < CUSTOM_COLORS; ++i)
        if (!InRange(W(payload, i), 0, 0xFFFFFF)) return kUnsound;
      SetCustomColorsFromHost(payload);
      return 0;
    case NM_SET_LABEL_COLOR:
      // A colour is accepted only if CheckedLabelColor returns it unchanged, so a value it would
      // correct counts as unsound instead of being silently replaced.
      if (!ValidMixer(a) || !ValidChannel(W(payload, 1)) || CheckedLabelColor(W(payload, 2)) != W(payload, 2))
        return kUnsound;
      // Only the table is changed here and nothing is redrawn; NM_REDRAW_LABELS is the frame that
      // redraws the labels.
      gLabelColors[a][W(payload, 1)] = W(payload, 2);
      return 0;
    // A new setting type added to the list in ExecuteHostMessage needs its own case here, or it
    // would be taken for a dither change.
    default:  // NM_SET_DITHER
      if (!Flag(a)) return kUnsound;
      SetDither(a);
      return 0;
  }
}

// =============================================================================================
// Applying: channels, labels, groups
// =============================================================================================
int32_t SetParamFromHost(const uint8_t* payload) {
  const int32_t mixer = W(payload, 0), channel = W(payload, 1), parameter = W(payload, 2), value = W(payload, 3);
  // Unlike ValidMixer, this range starts at MIXER_ALL_MON, so that a frame may address a group of
  // mixers as well as a single one.
  if (!InRange(mixer, MIXER_ALL_MON, MIXER_COUNT - 1) || !ValidChannel(channel) || !InRange(parameter, 0, PARAM_COUNT - 1))
    return kUnsound;
  SetChannelParam(mixer, channel, parameter, value, 0);
  // A group frame concerns the visible mixer too: MIXER_ALL always does, MIXER_ALL_MON unless the
  // FOH mixer is on screen.
  const bool shown = mixer == gCurrentMixer || mixer == MIXER_ALL || (mixer == MIXER_ALL_MON && gCurrentMixer != MIXER_FOH);
  // The strip is found with the current mixer and not the frame's, which may be a group value and
  // have no strips of its own.
  if (shown) RedrawParamInAllViews(ChannelToStrip(gCurrentMixer, channel), parameter);
  return 0;
}

int32_t ChannelMessage(int32_t type, const uint8_t* payload) {
  switch (type) {
    case NM_SET_PARAM: return SetParamFromHost(payload);
    case NM_CLEAR_SOLOS: {
      if (!ValidRights(W(payload, 0))) return kUnsound;
      // The braces of this case limit the flag to ClearAllSolos, after the rights value has been
      // accepted.
      ClearingForNetwork clearing;
      ClearAllSolos(1);
      return 0;
    }
    case NM_SET_LABEL: {
      const char* text = TextAt(payload, 3);
      // The colour follows a text of variable length, so its offset is computed: three words, the
      // characters and the terminating zero. For "Kick" that is 12 + 4 + 1 = 17. The pointer is
      // already moved there, hence word index 0.
      const int32_t colour = NetWord(payload + 12 + std::strlen(text) + 1, 0);
      return Done(StorePeerLabel(W(payload, 0), W(payload, 1), W(payload, 2), text, colour));
    }
    case NM_SET_MIXER_LABELS: return Done(StorePeerMixerLabels(W(payload, 0), TextAt(payload, 1)));
    case NM_REDRAW_LABELS: RedrawLabelsEverywhere(); return 0;
    // The mixer is passed separately, so the order data starts 4 bytes in.
    case NM_SET_CHANNEL_ORDER: return Done(StorePeerOrders(W(payload, 0), payload + 4));
    // Groups and latches share one layout and one function; the first argument tells which of the
    // two is stored.
    case NM_SET_GROUP: return Done(StorePeerGroup(false, payload));
    default: return Done(StorePeerGroup(true, payload));  // NM_SET_LATCH
  }
}

// =============================================================================================
// Applying: plug-in effects and the lists
// =============================================================================================
int32_t FxMessage(int32_t type, const uint8_t* payload) {
  switch (type) {
    case NM_FX_FUNCTION:
      if (!ValidChoice(W(payload, 0)) || W(payload, 1) < 0) return kUnsound;
      SetFxParamFromPeer(W(payload, 0), W(payload, 1), W(payload, 2), W(payload, 3));
      return 0;
    // Three words come first and the state bytes start at byte 12, with their count in word 2. A
    // count of 0 is accepted and loads nothing.
    case NM_FX_STATE:
    case NM_FX_STATE_REPLY:
      if (!ValidChoice(W(payload, 0)) || W(payload, 1) < 0) return kUnsound;
      // A plug-in that refuses the state keeps its own; the copy stays usable.
      if (W(payload, 2) > 0) LoadFxStateFromPeer(W(payload, 0), W(payload, 1), payload + 12, W(payload, 2));
      return 0;
    case NM_FX_DISPLAY_DATA:
      // Editor display data has no local reader: checked and dropped.
      return Done(ValidChoice(W(payload, 0)) && W(payload, 1) >= 0);
    // The remaining effect types are checked and applied by MirrorFxPatchChange, whose result
    // becomes the result of the frame.
    default: return MirrorFxPatchChange(type, payload);
  }
}

// The host's FX choices, in its order, form the visible list; each is marked when a local
// plug-in of the same name can serve it.
int32_t AddHostFxChoice(const uint8_t* payload) {
  const int32_t kind = W(payload, 0);
  // The count is tested before it serves as an index, so a full list makes a further choice
  // unsound instead of writing past the arrays.
  if (!InRange(kind, FX_KIND_NATIVE, FX_KIND_VST) || gFxChoiceCount < 0 || gFxChoiceCount >= FX_MAX_CHOICES)
    return kUnsound;
  // The new choice goes at the end, so its index on this side follows the order in which the
  // frames arrive.
  const int32_t c = gFxChoiceCount;
  // A name that is too long is cut to fit, and the "%s" format keeps a percent sign in the name
  // from being read as a directive.
  std::snprintf(gFxChoiceNames[c], FX_NAME_CHARS, "%s", TextAt(payload, 1));
  gFxChoiceKind[c] = kind;
  gFxChoiceGroupMask[c] = 0;
  // The count must be raised before the next line, because MapHostFxToLocal returns -1 for any
  // index not below gFxChoiceCount. Swapped, the newest choice would never be marked as available.
  gFxChoiceCount = c + 1;
  gLocalFxAvailable[c] = MapHostFxToLocal(c) >= 0 ? 1 : 0;
  return 0;
}

int32_t ShowHostMessageBox(const uint8_t* payload) {
  const int32_t buttons = W(payload, 1);
  if (!InRange(buttons, MBB_OK, MBB_YES_NO)) return kUnsound;
  const char* text = TextAt(payload, 2);
  // The caption starts right after the text's terminating zero: with "Save?" it is at byte 8 + 5 +
  // 1 = 14. CheckSpecialLayout has already made sure that both texts end inside the frame.
  const char* caption = text + std::strlen(text) + 1;
  // The decoder stays in this call until the box returns its answer, and gApplyingHostChange
  // remains set meanwhile.
  const int answer = ShowMessageBox(gMainWindow, text, caption, static_cast<uint32_t>(W(payload, 0)), buttons, -1, -1);
  // SendToHost takes no value of its own, so the answer has to be in gNetArgs before the call.
  gNetArgs.A = answer;
  SendToHost(NM_MESSAGE_BOX_REPLY);
  return 0;
}

int32_t ListMessage(int32_t type, const uint8_t* payload, int32_t n) {
  // Some of these types may carry no words at all, so word 0 is read only when the frame has one.
  const int32_t a = n >= 4 ? W(payload, 0) : 0;
  switch (type) {
    case NM_USER_RIGHTS:
      if (!ValidRights(a)) return kUnsound;
      gOwnRights = a;
      DrawNetworkStatus();
      return 0;
    case NM_FX_CHOICE: return AddHostFxChoice(payload);
    case NM_FX_CHOICES_END: RefillFxChoicesList(); return 0;
    case NM_OUTPUT_DEVICE_NAME:
    case NM_INPUT_DEVICE_NAME: {
      if (!InRange(a, 0, HOST_DEVICE_SLOTS - 1)) return kUnsound;
      // The type picks the output or the input table, and the slot number already checked picks
      // the entry.
      HostDeviceSlot& slot = (type == NM_OUTPUT_DEVICE_NAME ? gHostOutputDevices : gHostInputDevices)[a];
      std::snprintf(slot.name, sizeof slot.name, "%s", TextAt(payload, 1));
      // An empty name marks the slot as unused with id -1; otherwise the id is the slot's own
      // number.
      slot.id = slot.name[0] != '\0' ? a : -1;
      return 0;
    }
    case NM_DRIVE_SHARE:
      if (!InRange(a, 0, 25)) return kUnsound;
      std::snprintf(gDriveShares[a], DRIVE_SHARE_CHARS, "%s", TextAt(payload, 1));
      return 0;
    case NM_ENGINE_FORMAT:
      // The checks run on signed values before the cast below, so a negative rate cannot turn into
      // a huge unsigned one. The third word is checked but not stored.
      if (!InRange(a, 1, 768000) || !InRange(W(payload, 1), 8, 32) || W(payload, 2) < 0) return kUnsound;
      gEngineRate = static_cast<uint32_t>(a);
      gEngineBits = W(payload, 1);
      UpdateMainTitleStrip(1);
      return 0;
    case NM_SLIPPED_BUFFERS:
      if (a < 0 || W(payload, 1) < 0) return kUnsound;
      gInSlipCount = static_cast<uint32_t>(a);
      gOutSlipCount = static_cast<uint32_t>(W(payload, 1));
      UpdateMainTitleStrip(1);
      return 0;
    case NM_CPU_LOAD:
      if (!InRange(a, 0, 99)) return kUnsound;
      gCpuLoad = static_cast<uint32_t>(a);
      return 0;
    default: return 0;  // NM_REPLY_VALUE, NM_END_OF_LIST: the transport ends the wait
  }
}

// The solo state of the own rights group: the group's counts replaced by the host's.
int32_t ApplySoloState(const uint8_t* payload, int32_t n) {
  const int group = LocalSoloGroup();
  // The frame is accepted without effect in solo-in-place mode, when it is the lone -1 word, or
  // when the own rights belong to no solo group.
  if (gSoloMode == SOLO_IN_PLACE || n == 4 || group < 0 || group >= SOLO_GROUPS) return 0;
  // The 16 bytes are the three totals and the closing -1, so a frame of 40 bytes holds (40 - 16) /
  // 12 = 2 triples.
  const int32_t triples = (n - 16) / 12;
  // A first pass over all triples, so that a bad one is found before any counter is cleared. A
  // count of 0 is refused: a channel without solo is expressed by leaving it out.
  for (int32_t t = 0; t < triples; ++t) {
    const int32_t m = W(payload, 3 + 3 * t), c = W(payload, 4 + 3 * t), count = W(payload, 5 + 3 * t);
    if (!ValidMixer(m) || !ValidChannel(c) || count <= 0) return kUnsound;
  }
  // The frame lists only soloed channels, so the group's counters are zeroed first; otherwise a
  // channel the host has released would keep its old count.
  for (int m = 0; m < MIXER_COUNT; ++m) {
    for (int c = 0; c < CHANNEL_COUNT; ++c) gSoloCounters[group][m][c] = 0;
    gPerMonSoloTotal[m] = 0;
  }
  gSoloFollow = 0;
  // The totals are the host's own figures and are not recomputed from the triples.
  for (int k = 0; k < 3; ++k) gSoloTotals[group][k] = W(payload, k);
  for (int32_t t = 0; t < triples; ++t) {
    const int32_t m = W(payload, 3 + 3 * t), c = W(payload, 4 + 3 * t);
    gSoloCounters[group][m][c] = W(payload, 5 + 3 * t);
    // This counts soloed channels, not the solos on them: two triples on one mixer with counts 2
    // and 1 give a total of 2.
    if (group == SOLO_GROUP_PER_MON) ++gPerMonSoloTotal[m];
    const int p = SoloParamOf(c);
    // The solo is written to both the current and the stored parameters, so the two agree
    // afterwards.
    gChannelParams[m][c][p] = 1;
    gStoredParams[m][c][p] = 1;
    if (gEngineRunning) ApplyParamToEngine(m, c, p, 1, RAMP_DEFAULT);
    // Only the mixer on screen has strips to redraw; for the others the changed values are enough.
    if (m == gCurrentMixer) RedrawParamInAllViews(ChannelToStrip(m, c), p);
  }
  UpdateSoloIndicator();
  return 0;
}

// =============================================================================================
// Layout rules of the types with repeated or twin fields
// =============================================================================================
NetLayoutCheck CheckSpecialLayout(int32_t type, const uint8_t* payload, int32_t n) {
  switch (type) {
    case NM_HELLO:  // slot and version; what follows depends on the version, which OnHostHello reads
      return n >= 8 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    case NM_SELECT_CHANNELS:  // (mixer, channel) pairs, then -1
      // The tests run in this order so that the last word is read only once the length is known to
      // fit. With n = 20 the closing -1 is word 4, after two pairs. The pair limit is one for each
      // channel of each mixer.
      return n >= 4 && (n - 4) % 8 == 0 && (n - 4) / 8 <= MIXER_COUNT * CHANNEL_COUNT && W(payload, (n - 4) / 4) == -1
                 ? NET_LAYOUT_OK
                 : NET_LAYOUT_BAD;
    case NM_SOLO_STATE:  // -1 alone, or three totals, (mixer, channel, count) triples and -1
      if (n == 4) return W(payload, 0) == -1 ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
      // The smallest full frame has three totals and the -1, 16 bytes and no triples. With one
      // triple n is 28, and the -1 is word 28 / 4 - 1 = 6.
      return n >= 16 && (n - 16) % 12 == 0 && (n - 16) / 12 <= MIXER_COUNT * CHANNEL_COUNT && W(payload, n / 4 - 1) == -1
                 ? NET_LAYOUT_OK
                 : NET_LAYOUT_BAD;
    default: {  // NM_MESSAGE_BOX: flags, buttons, text(512), text(128)
      // Two words and two empty texts, each with just its terminating zero, make 10 bytes.
      if (n < 10) return NET_LAYOUT_BAD;
      // The result counts the terminating zero and is 0 for an unsound text, so it also serves as
      // the offset of the caption.
      const int32_t text = NetTextBytes(payload + 8, n - 8, 512);
      if (text == 0) return NET_LAYOUT_BAD;
      const int32_t caption = NetTextBytes(payload + 8 + text, n - 8 - text, 128);
      // The parts must fill the frame exactly: "Hi" and "A" need 8 + 3 + 2 = 13 bytes, and a
      // single extra byte makes the frame unsound.
      return caption != 0 && n == 8 + text + caption ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
    }
  }
}

}  // namespace

// =============================================================================================
// The decoder
// =============================================================================================
NetLayoutCheck CheckHostMessageLayout(int32_t type, const uint8_t* payload, int32_t n) {
  // A null payload is fine for a frame without data, but not when a length is claimed.
  if (n < 0 || (n > 0 && payload == nullptr)) return NET_LAYOUT_BAD;
  if (SessionOrFileType(type)) return CheckSessionFrameLayout(type, payload, n);
  // These four have repeated or paired fields that a table row cannot describe, so they are taken
  // out before the table is searched.
  if (type == NM_HELLO || type == NM_SELECT_CHANNELS || type == NM_SOLO_STATE || type == NM_MESSAGE_BOX)
    return CheckSpecialLayout(type, payload, n);
  return CheckNetLayout(kHostLayouts, sizeof kHostLayouts / sizeof kHostLayouts[0], type, payload, n);
}

int32_t ExecuteHostMessage(int32_t type, const uint8_t* payload, int32_t n) {
  // Session and file frames return before the flag below is set, so ApplySessionFrame runs with
  // gApplyingHostChange as it found it.
  if (SessionOrFileType(type)) return ApplySessionFrame(type, payload, n);
  const NetLayoutCheck layout = CheckHostMessageLayout(type, payload, n);
  // Only NET_LAYOUT_BAD makes the frame unsound. Any other result but OK drops the frame and
  // returns 0, which leaves the connection open.
  if (layout != NET_LAYOUT_OK) return layout == NET_LAYOUT_BAD ? kUnsound : 0;
  // Set only once the layout has passed, and in force until the function returns, whichever branch
  // is taken.
  ApplyingHostChange applying;
  switch (type) {
    // ---- Session and files
    case NM_HELLO: OnHostHello(payload, n); return 0;
    case NM_CLOSE_SESSION: return CloseHostSession();
    case NM_SAVE_SESSION: ShowRemoteSessionNotice(TextAt(payload, 1), W(payload, 0) != 0); return 0;
    case NM_SAVE_TEMPLATE: SetRemoteTemplatePath(TextAt(payload, 0)); return 0;
    case NM_OPEN_SESSION:
    case NM_OPEN_TEMPLATE: return 0;  // no host sends them
    case NM_CLEAR_TO_DEFAULT:
    case NM_CLEAR_LABELS: {
      const int32_t mixer = W(payload, 0);
      // Here -1 is allowed and stands for all mixers; it must be told apart below, since the
      // single-mixer calls take a real mixer number.
      if (!InRange(mixer, -1, MIXER_COUNT - 1)) return kUnsound;
      // The host's own default template is not here: the copy takes the built-in defaults.
      if (type == NM_CLEAR_TO_DEFAULT && mixer == -1) ClearAllMixersTo(0, 0);
      else if (type == NM_CLEAR_TO_DEFAULT) ClearMixer(mixer, 0);
      else if (mixer == -1) ClearAllLabels(0);
      else ClearMixerLabels(mixer, 0);
      return 0;
    }
    // ---- Scenes
    case NM_ADD_SCENE:
    case NM_DELETE_SCENE:
    case NM_CLEAR_SCENES:
    case NM_MOVE_SCENE:
    case NM_SELECT_CHANNELS:
    case NM_RENAME_SCENE: return SceneMessage(type, payload, n);
    // ---- Engine and meters
    case NM_ENGINE_STOPPED: MirrorEngineStopped(); return 0;
    case NM_ENGINE_STARTED: MirrorEngineStarted(); return 0;
    case NM_CHANNEL_METER:
    case NM_CLEAR_CHANNEL_PEAKS:
    case NM_AUX_METER:
    case NM_CLEAR_AUX_PEAKS:
    case NM_DYNAMICS_METER:
    case NM_METER_RESET: return MeterMessage(type, payload);
    // ---- Settings
    case NM_SET_METER_DECAY:
    case NM_SET_INPUT_METER_TAP:
    case NM_SET_OUTPUT_METER_TAP:
    case NM_SET_PRE_FX_ROUTING:
    case NM_SET_DYN_ROUTING:
    case NM_SET_SOLO_MODE:
    case NM_SET_SOLO_LEVEL:
    case NM_SET_OUTPUT_SOLO_TAP:
    case NM_SET_SOLO_BUS_DEVICE:
    case NM_SET_SOLO_CHASE:
    case NM_SET_LINK_TAP:
    case NM_SET_CUSTOM_COLORS:
    case NM_SET_LABEL_COLOR:
    case NM_SET_DITHER: return SettingMessage(type, payload);
    // ---- Channels, labels, groups
    case NM_SET_PARAM:
    case NM_CLEAR_SOLOS:
    case NM_SET_LABEL:
    case NM_SET_MIXER_LABELS:
    case NM_REDRAW_LABELS:
    case NM_SET_CHANNEL_ORDER:
    case NM_SET_GROUP:
    case NM_SET_LATCH: return ChannelMessage(type, payload);
    // ---- Dialogue, rights and lists
    case NM_MESSAGE_BOX: return ShowHostMessageBox(payload);
    // The length goes along because the frame does not state how many triples it holds.
    case NM_SOLO_STATE: return ApplySoloState(payload, n);
    case NM_USER_RIGHTS:
    case NM_FX_CHOICE:
    case NM_FX_CHOICES_END:
    case NM_OUTPUT_DEVICE_NAME:
    case NM_INPUT_DEVICE_NAME:
    case NM_DRIVE_SHARE:
    case NM_ENGINE_FORMAT:
    case NM_SLIPPED_BUFFERS:
    case NM_CPU_LOAD:
    case NM_REPLY_VALUE:
    case NM_END_OF_LIST: return ListMessage(type, payload, n);
    // ---- Plug-in effects
    default: return FxMessage(type, payload);
  }
}
