// Scene recall: the scene's values brought back as far as its recall scope allows, at once or
// handed to the ramp table for an engine-clocked fade, its plug-in patches and states, labels
// and strip orders; and the selection of a scene's partial channels.
//
// Sections: rule tables | parameters | plug-in block | recall | partial selection
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// =============================================================================================
// Rule tables: what each parameter of each channel kind does in a recall
// =============================================================================================
namespace {
// Applies a scene file to the live console, steered by a rule for each parameter of each channel
// kind. RecallScene passes the gate, reads the file and walks the mixers, channels and parameters
// in scope; RecallParam looks up the rule and either schedules a ramp or writes at once. Plug-in
// patches follow the parameters, because the FX switches are judged by the patches that were live
// before. RecallRun gathers what was touched, so that redraws for labels, strip order and disabled
// channels happen once at the end.
constexpr int16_t NO_FLAG = -1;
// Narrows plain ints to the rule's fields. By default a row has no effects, no second parameter to
// redraw and no alternative flag.
constexpr RecallRule R(int first, int last, int flag, RecallClass cls, uint8_t effects = 0, int alsoRedraw = -1,
                       int altFlag = NO_FLAG) {
  return RecallRule{static_cast<int16_t>(first), static_cast<int16_t>(last), static_cast<int16_t>(flag),
                    static_cast<int16_t>(altFlag), cls, effects, static_cast<int16_t>(alsoRedraw)};
}
// Aux k of an input (k = 1-6): pan and level fade, the three switches flip; flag 139 for aux 1
// down to 134 for aux 6.
constexpr RecallRule AuxLevels(int k) { return R(45 + 5 * (k - 1), 46 + 5 * (k - 1), 140 - k, RCL_FADE); }
// Each aux takes five parameters in a row. For k = 2 the levels are 50 and 51, the switches 52 to
// 54, and both hang on flag 138.
constexpr RecallRule AuxSwitches(int k) { return R(47 + 5 * (k - 1), 49 + 5 * (k - 1), 140 - k, RCL_SWITCH); }

// Parameters not listed are never recalled (among them the solo offsets and mute-thru latches).
constexpr RecallRule kInputRules[] = {
    R(0, 0, 128, RCL_AT_ONCE, RFX_ROUTING),
    R(1, 3, 128, RCL_FADE),
    R(4, 4, 128, RCL_AT_ONCE, 0, CP_IN_SOURCE),
    R(5, 21, 129, RCL_FADE),
    R(22, 25, 129, RCL_SWITCH),
    R(26, 26, 130, RCL_AT_ONCE, 0, -1, 131),
    R(27, 28, 130, RCL_FADE, 0, -1, 131),
    R(29, 29, 130, RCL_AT_ONCE, 0, -1, 131),
    R(30, 33, 130, RCL_FADE),
    R(34, 35, 130, RCL_SWITCH),
    R(36, 40, 131, RCL_FADE),
    R(42, 42, 131, RCL_SWITCH),
    R(43, 43, 201, RCL_SWITCH, RFX_FX_PRE),
    R(44, 44, 202, RCL_SWITCH, RFX_FX_POST),
    AuxLevels(1), AuxSwitches(1), AuxLevels(2), AuxSwitches(2), AuxLevels(3), AuxSwitches(3),
    AuxLevels(4), AuxSwitches(4), AuxLevels(5), AuxSwitches(5), AuxLevels(6), AuxSwitches(6),
    R(75, 110, 140, RCL_AT_ONCE, RFX_ROUTING),
    R(111, 113, 141, RCL_FADE),
    R(114, 121, 141, RCL_SWITCH),
    R(122, 122, 141, RCL_AT_ONCE, RFX_ROUTING),
    R(123, 123, 142, RCL_AT_ONCE, RFX_SOLO),
    R(124, 124, 143, RCL_SWITCH, RFX_WIDEN_MUTE),
    R(125, 125, 144, RCL_FADE),
    R(126, 126, 203, RCL_LABEL),
    R(127, 127, 145, RCL_FADE),
    R(130, 130, 200, RCL_AT_ONCE, RFX_ROUTING | RFX_DISABLE),
    R(156, 157, 128, RCL_FADE, RFX_IOIH),
    R(158, 160, 128, RCL_SWITCH, RFX_IOIH),
};

// Parameters 0-7 belong to the aux master of the same number.
constexpr RecallRule kReturnRules[] = {
    R(0, 0, 146, RCL_AT_ONCE, RFX_ROUTING),
    R(3, 3, 147, RCL_FADE),
    R(4, 4, 204, RCL_LABEL, RFX_AUX_LABEL),
    R(5, 5, 148, RCL_FADE),
    R(8, 8, 149, RCL_AT_ONCE, RFX_ROUTING),
    R(9, 9, 149, RCL_FADE),
    R(10, 11, 149, RCL_SWITCH),
    R(12, 12, 149, RCL_AT_ONCE, 0, CP_RTN_SOURCE),
    R(13, 13, 205, RCL_SWITCH, RFX_FX_PRE),
    R(14, 14, 206, RCL_SWITCH, RFX_FX_POST),
    R(15, 50, 152, RCL_AT_ONCE, RFX_ROUTING),
    R(51, 53, 153, RCL_FADE),
    R(54, 61, 153, RCL_SWITCH),
    R(62, 62, 153, RCL_AT_ONCE, RFX_ROUTING),
    R(63, 63, 154, RCL_AT_ONCE, RFX_SOLO),
    R(64, 64, 155, RCL_SWITCH, RFX_WIDEN_MUTE),
    R(65, 65, 156, RCL_FADE),
    R(66, 66, 207, RCL_LABEL),
    R(67, 67, 157, RCL_FADE),
};

// Flags 208 and 209 guard the FX switches here, while the plug-ins themselves hang on 159 and 160
// in the state flag tables below.
constexpr RecallRule kOutputRules[] = {
    R(0, 0, 158, RCL_SWITCH),
    R(1, 1, 208, RCL_SWITCH, RFX_FX_PRE),
    R(2, 2, 209, RCL_SWITCH, RFX_FX_POST),
    R(4, 39, 161, RCL_AT_ONCE, RFX_ROUTING),
    R(40, 45, 162, RCL_AT_ONCE, RFX_ROUTING),
    R(46, 46, 163, RCL_AT_ONCE, RFX_SOLO),
    R(47, 47, 164, RCL_SWITCH, RFX_WIDEN_MUTE),
    R(48, 48, 165, RCL_FADE),
    R(49, 49, 210, RCL_LABEL),
    R(50, 50, 166, RCL_FADE),
};

// The tables spread out by parameter, built once.
struct RuleIndex {
  // Indexed by channel kind and parameter, so a recall finds each rule directly instead of
  // searching the rows.
  RecallRule rule[CHANNEL_KIND_COUNT][PARAM_COUNT];
};
// Every entry is first set to never. Zeroed entries would not do, because flag 0 is a valid index
// into the scope.
RuleIndex BuildRuleIndex() {
  RuleIndex index{};
  for (auto& kind : index.rule)
    for (RecallRule& r : kind) r = R(0, 0, NO_FLAG, RCL_NEVER);
  // Both ends of a row are included, and where rows overlap the later one would win.
  auto spread = [&](int kind, const auto& rows) {
    for (const RecallRule& r : rows)
      for (int p = r.first; p <= r.last; ++p) index.rule[kind][p] = r;
  };
  spread(CK_INPUT, kInputRules);
  spread(CK_RETURN, kReturnRules);
  spread(CK_OUTPUT, kOutputRules);
  return index;
}
// Built on the first call and kept; C++ makes the initialization of a local static happen once,
// even with several threads.
const RuleIndex& Rules() {
  static const RuleIndex index = BuildRuleIndex();
  return index;
}

// Any kind other than input or return is taken as an output.
int MuteThruOf(int kind) {
  if (kind == CK_INPUT) return CP_IN_MUTE_THRU;
  return kind == CK_RETURN ? static_cast<int>(CP_RTN_MUTE_THRU) : static_cast<int>(CP_OUT_MUTE_THRU);
}

bool HostWithRemotes() { return gNetworkMode == NET_MODE_HOST && gNetConnected != 0; }

// What one recall did, for its finishing steps.
struct RecallRun {
  bool running;          // the engine runs: live values from the engine, fades possible
  bool labels;           // a label was recalled
  bool routing;          // a routing word was set
  bool disable;          // a channel-disable word was set
  bool orderChanged;     // the current mixer's strip order was recalled
};
}  // namespace

// Out of range arguments get a static rule of class RCL_NEVER, so the returned reference is valid
// for every input.
const RecallRule& SceneRecallRule(int kind, int param) {
  static const RecallRule never = R(0, 0, NO_FLAG, RCL_NEVER);
  if (kind < 0 || kind >= CHANNEL_KIND_COUNT || param < 0 || param >= PARAM_COUNT) return never;
  return Rules().rule[kind][param];
}

// =============================================================================================
// Parameters
// =============================================================================================
namespace {
// Either flag is enough: input parameters 26 to 29 come back with 130 or 131. Negative flags are
// tested first, so they never index the scope.
bool RuleEnabled(const RecallRule& r) {
  return (r.flag >= 0 && gRecallScope.flag[r.flag]) || (r.altFlag >= 0 && gRecallScope.flag[r.altFlag]);
}

// Copies one label with its color, and passes both on when this console is a host with remotes
// connected.
void RecallLabel(int m, int c, bool auxMaster, RecallRun& run) {
  // An aux master's label lies at 150 + its return: the return channel + 30.
  const int slot = auxMaster ? c + (CHANNEL_COUNT - FIRST_RETURN) : c;
  std::memcpy(gChannelLabels[m][slot], gSceneLabels[m][slot], LABEL_CHARS);
  // The copy takes all LABEL_CHARS bytes, so the end is forced here in case the scene's label
  // fills them.
  gChannelLabels[m][slot][LABEL_CHARS - 1] = '\0';
  // The color is stored under the channel itself, also when the text goes to the aux master's
  // slot.
  gLabelColors[m][c] = CheckedLabelColor(gSceneLabelColors[m][c]);
  run.labels = true;
  if (!HostWithRemotes()) return;
  gNetArgs.A = m;
  gNetArgs.B = c;
  // Carries the distance from channel to label slot: 0 for a channel's own label, CHANNEL_COUNT -
  // FIRST_RETURN for an aux master.
  gNetArgs.C = auxMaster ? slot - c : 0;
  gNetArgs.S = gChannelLabels[m][slot];
  gNetArgs.V = gLabelColors[m][c];
  SendToRemotes(NM_SET_LABEL, 0, NET_DEST_ALL, 0);
  // Outputs get no separate color message; their color travels only in V above.
  if (gChannelKind[c] == CK_OUTPUT) return;
  gNetArgs.A = m;
  gNetArgs.B = c;
  gNetArgs.C = gLabelColors[m][c];
  SendToRemotes(NM_SET_LABEL_COLOR, 0, NET_DEST_ALL, 0);
}

// Brings one parameter back if its rule and the scope allow it. The early returns come first, then
// the choice between ramp and immediate write, then the redraws and reports of the immediate
// write.
void RecallParam(int m, int c, int kind, int p, RecallRun& run) {
  const RecallRule& r = SceneRecallRule(kind, p);
  if (r.cls == RCL_NEVER || !RuleEnabled(r)) return;
  if (r.cls == RCL_LABEL) {
    RecallLabel(m, c, (r.effects & RFX_AUX_LABEL) != 0, run);
    return;
  }
  int32_t t = gSceneParams[m][c][p];
  if (r.effects & (RFX_FX_PRE | RFX_FX_POST)) {
    // An FX switch follows a patch that has effects; the plug-in block decides an empty one.
    const FxPatch& patch = (r.effects & RFX_FX_PRE) ? gFxPrePatches[m][c] : gFxPostPatches[m][c];
    // The live patch is tested, as RecallPlugIns has not run yet. With effects in it, a stored 0
    // is raised to 1, so the switch comes back on.
    if (patch.slot[0].choice == -1) return;
    if (t == 0) t = 1;
  }
  // While the engine runs, its own value counts as the current one, and it also becomes the
  // starting point of a fade.
  const int32_t v = run.running ? gEngineParams[m][c][p] : gChannelParams[m][c][p];
  if (v == t) return;
  // With gSoloFollow set, solo words are left as they are.
  if ((r.effects & RFX_SOLO) && gSoloFollow) return;
  int target = m;
  // With mute-thru on, a mute in FOH goes to all mixers and one in mixer 1 to the MON mixers.
  // Other mixers only ever mute themselves.
  if ((r.effects & RFX_WIDEN_MUTE) && gChannelParams[m][c][MuteThruOf(kind)] != 0) {
    if (m == MIXER_FOH) target = MIXER_ALL;
    else if (m == 1) target = MIXER_ALL_MON;
  }
  // Ramps are timed by the engine's sample clock, so without a running engine, or with a fade time
  // of 0, the value is written at once.
  if ((r.cls == RCL_FADE || r.cls == RCL_SWITCH) && gRecallScope.fadeMs != 0 && run.running) {
    // The last argument marks a switch, which waits and then flips instead of passing through
    // values in between.
    ScheduleSceneRamp(target, c, p, v, t, r.cls == RCL_SWITCH);
    return;
  }
  // At once.
  if (r.effects & RFX_SOLO) {
    // The solo register is updated along with the parameter, so the two agree. It works on strips,
    // hence the conversion from channel.
    if (t == 1) RegisterSolo(m, ChannelToStrip(m, c));
    else UnregisterSolo(m, ChannelToStrip(m, c));
  }
  // Stops a ramp left from an earlier recall, which would otherwise go on stepping over the value
  // written next.
  CancelSceneRamp(target, c, p);
  SetChannelParam(target, c, p, t, 0);
  if (target < 0) DrawMonFMixerParam(-2, p);
  if (r.effects & RFX_IOIH) {
    RedrawIoihParam(c, p);
  } else if (m == gCurrentMixer || target == MIXER_ALL || (target == MIXER_ALL_MON && gCurrentMixer >= 1)) {
    // The strip is looked up in the current mixer, not in m, because a widened write can show in a
    // mixer other than the one being recalled.
    const int strip = ChannelToStrip(gCurrentMixer, c);
    RedrawParamInAllViews(strip, p);
    if (r.alsoRedraw >= 0) RedrawParamInAllViews(strip, r.alsoRedraw);
  }
  PostControlOut(m, c, p, t);
  // The rows with routing, disable or solo effects are all of class RCL_AT_ONCE, so the ramp's
  // early return cannot skip these marks.
  if (r.effects & RFX_ROUTING) run.routing = true;
  if (r.effects & RFX_DISABLE) run.disable = true;
}

// A scene without partials covers every channel. With RECALL_FOH_PARTIALS_ALL set, a channel
// marked in FOH counts in each mixer.
bool InRecallSet(int m, int c) {
  if (gScenePartialCount == 0) return true;
  return gScenePartials[m][c] != 0 || (gRecallScope.flag[RECALL_FOH_PARTIALS_ALL] && gScenePartials[MIXER_FOH][c] != 0);
}

// =============================================================================================
// Plug-in block
// =============================================================================================
constexpr int kPreStateFlag[CHANNEL_KIND_COUNT] = {132, 150, 159};
// Indexed by channel kind, like the table above. These flags carry the post patches and their
// states, while 202, 206 and 209 carry only the post FX switches.
constexpr int kPostStateFlag[CHANNEL_KIND_COUNT] = {133, 151, 160};

// A loaded choice of the name, tried first at the writer's index; else an unavailable mark.
int32_t ResolveSceneChoice(int32_t stored, const char* name) {
  const int count = gFxChoiceCount < FX_MAX_CHOICES ? gFxChoiceCount : FX_MAX_CHOICES;
  // The stored index belongs to the console that wrote the scene, so it is trusted only if the
  // name there matches, ignoring case.
  if (stored >= 0 && stored < count && strcasecmp(gFxChoiceNames[stored], name) == 0) return stored;
  for (int c = 0; c < count; ++c)
    if (strcasecmp(gFxChoiceNames[c], name) == 0) return c;
  // Adding the offset keeps the writer's index, which SlotName subtracts again to find the name.
  return FX_UNAVAILABLE + stored;
}

// The display name behind a live slot, also for a plug-in the console does not have.
const char* SlotName(int32_t choice) {
  // Loaded choices take their name from the console's list, unavailable ones from the list read
  // from file; anything else gives an empty string.
  if (choice >= 0 && choice < FX_MAX_CHOICES && choice < gFxChoiceCount) return gFxChoiceNames[choice];
  if (choice >= FX_UNAVAILABLE && choice - FX_UNAVAILABLE < FX_MAX_CHOICES) return gFileFxNames[choice - FX_UNAVAILABLE];
  return "";
}

// Equal when every slot holds the same plug-in (an unavailable one by its name) and the live
// patch ends where the list does.
bool SamePatch(const FxPatch& live, const SceneFxEntry* entries, const int32_t* choices, int n) {
  // A loaded plug-in is compared by index. An unavailable one is compared by name, because its
  // index depends on the console that wrote it.
  for (int k = 0; k < n; ++k) {
    const int32_t have = live.slot[k].choice;
    if (have == -1) return false;
    if (choices[k] < FX_UNAVAILABLE ? have != choices[k]
                                    : have < FX_UNAVAILABLE || strcasecmp(SlotName(have), entries[k].name) != 0)
      return false;
  }
  // Reads the slot after the last entry, so n must be smaller than the patch's slot count. With n
  // = 0 only an empty live patch matches.
  return live.slot[n].choice == -1;
}

// Here kind is the half, 0 for pre and 1 for post, not the channel kind. A null list means the
// scene has no plug-ins there, and the live patch is cleared.
void ApplyFxHalf(int m, int c, int kind, const SceneFxList* list) {
  static const SceneFxList empty{};
  if (list == nullptr) list = &empty;
  const int n = static_cast<int>(list->entries.size());
  int32_t choices[FX_PATCH_SLOTS], instances[FX_PATCH_SLOTS];
  for (int k = 0; k < n; ++k) {
    choices[k] = ResolveSceneChoice(list->entries[k].choice, list->entries[k].name);
    instances[k] = -1;
  }
  const FxPatch& live = kind == 0 ? gFxPrePatches[m][c] : gFxPostPatches[m][c];
  // An unchanged patch keeps its running instances and just receives the stored states; only a
  // different one is cleared and built again.
  if (SamePatch(live, list->entries.data(), choices, n)) {
    for (int k = 0; k < n; ++k) instances[k] = live.slot[k].instance;
  } else {
    if (kind == 0) ClearPrePatch(m, c, 1);
    else ClearPostPatch(m, c, 1);
    // Appending in list order keeps the processing order. Unavailable plug-ins are not loaded and
    // keep instance -1.
    for (int k = 0; k < n; ++k)
      if (choices[k] < FX_UNAVAILABLE) instances[k] = kind == 0 ? AppendPreFx(m, c, choices[k]) : AppendPostFx(m, c, choices[k]);
    // The patch lists are refreshed only when the hot strip of the current mixer shows this
    // channel.
    if (m == gCurrentMixer && gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT && gStripOrder[m][gHotStrip] == c)
      RefreshFxPatchLists(c);
  }
  // The k-th state record belongs to the k-th entry.
  const int states = static_cast<int>(list->states.size());
  for (int k = 0; k < states && k < n; ++k) {
    // Without a live instance there is nothing to give the state to: the plug-in is unavailable or
    // could not be appended.
    if (choices[k] >= FX_UNAVAILABLE || instances[k] < 0) continue;
    const SceneFxState& s = list->states[k];
    // Points into the scene file's bytes, so that buffer must stay unchanged until the state has
    // been set and sent.
    const uint8_t* data = gSceneFileBytes.data() + s.offset;
    // If the hook is set it replaces SetFxState and gets the same arguments.
    if (gFileSetFxState) gFileSetFxState(choices[k], data, s.bytes, instances[k]);
    else SetFxState(choices[k], data, s.bytes, instances[k]);
    if (!HostWithRemotes()) continue;
    gNetArgs.A = choices[k];
    gNetArgs.B = instances[k];
    gNetArgs.C = s.bytes;
    gNetArgs.S = data;
    SendToRemotes(NM_FX_STATE, 0, NET_DEST_ALL, 0);
  }
}

void RecallPlugIns() {
  bool any = false;
  for (int k = 0; k < CHANNEL_KIND_COUNT; ++k) any = any || gRecallScope.flag[kPreStateFlag[k]] || gRecallScope.flag[kPostStateFlag[k]];
  // Leaving here matters: a scene without plug-in data would otherwise hand null lists to
  // ApplyFxHalf and clear the live patches.
  if (gSceneFxDataOffset == 0 || !any) return;
  static int32_t index[MIXER_COUNT][CHANNEL_COUNT][2];
  // Filling with 0xFF bytes makes every int32_t -1, the mark for no list. If two lists name the
  // same place, the later one is used.
  std::memset(index, 0xFF, sizeof(index));
  for (size_t i = 0; i < gSceneFxLists.size(); ++i) {
    const SceneFxList& l = gSceneFxLists[i];
    index[l.mixer][l.channel][l.kind] = static_cast<int32_t>(i);
  }
  for (int m = 0; m < MIXER_COUNT; ++m) {
    if (!gRecallScope.flag[RECALL_MIXER_FIRST + m]) continue;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (!gSceneChannelPresent[c] || (gScenePartialCount != 0 && !gScenePartials[m][c])) continue;
      const int kind = gChannelKind[c];
      for (int half = 0; half < 2; ++half) {
        if (!gRecallScope.flag[half == 0 ? kPreStateFlag[kind] : kPostStateFlag[kind]]) continue;
        const int32_t i = index[m][c][half];
        // A half in scope without a list is passed on as null, which empties it.
        ApplyFxHalf(m, c, half, i >= 0 ? &gSceneFxLists[static_cast<size_t>(i)] : nullptr);
      }
    }
  }
}

// One recall at a time: a recall asked for while one runs (a box of the first pumps messages)
// is turned away, never waited for.
class RecallGate {
 public:
  // A gate that stays closed has changed nothing. The wait has a timeout of 0, so it only looks at
  // the event and returns.
  RecallGate() {
    if (sRunning) return;
    if (gSceneRecallEvent != nullptr && WaitForSingleObject(gSceneRecallEvent, 0) != WAIT_OBJECT_0) return;
    sRunning = true;
    open_ = true;
    // Remembered in locked_, so the destructor leaves the critical section only if it was entered
    // here.
    locked_ = CriticalSectionsCreated();
    if (locked_) EnterCriticalSection(&gSceneLock);
    ++gRecallBusy;
  }
  // Undoes the constructor's steps in reverse order. A closed gate returns first, or it would end
  // the recall that is still running.
  ~RecallGate() {
    if (!open_) return;
    if (gRecallBusy > 0) --gRecallBusy;
    if (locked_) LeaveCriticalSection(&gSceneLock);
    if (gSceneRecallEvent != nullptr) SetEvent(gSceneRecallEvent);
    sRunning = false;
  }
  bool Open() const { return open_; }

 private:
  // Shared by all gates. The scene lock alone would not stop a nested recall, since a thread may
  // enter its own critical section again.
  static inline bool sRunning = false;
  bool open_ = false, locked_ = false;
};
}  // namespace

// =============================================================================================
// Recall
// =============================================================================================
int32_t RecallScene(int index, int immediate, int selectPartials) {
  // Lives until the function returns, so every exit below releases the gate.
  RecallGate gate;
  if (!gate.Open()) return 1;
  // An index of -1 stands for the selected scene. An index out of range or an unused table entry
  // gives 1, like a refused gate.
  const int32_t s = index == -1 ? GetSelectedSceneIndex() : index;
  if (s < 0 || gSceneTable == nullptr || static_cast<uint32_t>(s) >= gSceneCount || gSceneTable[s].used != 1) return 1;
  // A remote recalls nothing itself: it sends the request with the scene's name to the host, and 0
  // means only that it was passed on.
  if (gNetworkMode == NET_MODE_REMOTE) {
    gNetArgs.A = s;
    gNetArgs.B = immediate;
    gNetArgs.C = selectPartials;
    gNetArgs.S2 = gSceneTable[s].name;
    SendToHost(NM_RECALL_SCENE_REQ);
    return 0;
  }
  // The undo point is taken before the first value changes.
  std::snprintf(gUndoPointName, sizeof(gUndoPointName), "_Recall-Scene");
  AddUndoPoint(0, 0);
  char path[MAX_PATH];
  if (!SceneFilePath(gSceneTable[s].name, path)) {
    ShowFileMessage(FMSG_OPEN);
    return 1;
  }
  if (ReadSceneFile(path) != 0) return 1;
  // The caller's wishes are laid over the scope after the file has been read. A fade time of 0
  // makes RecallParam write everything at once.
  if (immediate) gRecallScope.fadeMs = 0;
  if (selectPartials) gRecallScope.flag[RECALL_SELECT_PARTIALS] = 1;

  // The engine's state is read once, so all parameters of this recall are treated alike even if it
  // changes meanwhile.
  RecallRun run{gEngineRunning.load() != 0, false, false, false, false};
  for (int m = 0; m < MIXER_COUNT; ++m) {
    if (!gRecallScope.flag[RECALL_MIXER_FIRST + m]) continue;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (!gSceneChannelPresent[c] || !InRecallSet(m, c)) continue;
      const int kind = gChannelKind[c];
      for (int p = 0; p < PARAM_COUNT; ++p) RecallParam(m, c, kind, p, run);
    }
    // Copied after this mixer's parameters, whose redraws look up strips in the order still on
    // screen. It needs the label data to have been read.
    if (gRecallScope.flag[RECALL_STRIP_ORDER] && gSceneLabelsRead) {
      std::memcpy(gStripOrder[m], gSceneStripOrder[m], sizeof(gStripOrder[m]));
      if (gNetworkMode == NET_MODE_HOST) {
        gNetArgs.A = m;
        SendToRemotes(NM_SET_CHANNEL_ORDER, 0, NET_DEST_ALL, 0);
      }
      if (m == gCurrentMixer) run.orderChanged = true;
    }
  }
  RecallPlugIns();

  // One refresh after all mixers are done, and only if the order on screen changed.
  if (gRecallScope.flag[RECALL_STRIP_ORDER] && run.orderChanged) {
    RefreshViewsAfterOrderChange();
    RefreshControllerStrips(-1, -1, 1);
  }
  if (run.labels) {
    RedrawAllViews();
    RefreshControllerStrips(-1, -1, 0);
    if (HostWithRemotes()) SendToRemotes(NM_REDRAW_LABELS, 0, NET_DEST_ALL, 0);
  }
  if (run.routing) gRoutingChanged = 1;
  // Either the scene's partial channels become the selection, or an existing selection is dropped.
  if (gRecallScope.flag[RECALL_SELECT_PARTIALS]) SelectScenePartialChannels();
  else if (gSelectionCount > 0) ClearSelection();
  // Name strips are drawn again only in the views that are visible.
  if (run.disable)
    for (int v : {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_MONF})
      if (ViewState(v).visible) DrawViewNameStrip(v);
  gSessionModified = 1;
  return 0;
}

// =============================================================================================
// Partial selection
// =============================================================================================
void SelectScenePartialChannels() {
  // The old selection goes first, as the loop counts up gSelectionCount and inverts highlights,
  // which would switch off one that was already lit.
  if (gSelectionCount > 0) ClearSelection();
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (!gScenePartials[m][c]) continue;
      gSelection[m][c] = 1;
      ++gSelectionCount;
      if (m == gCurrentMixer) InvertStripHighlight(ChannelToStrip(m, c));
    }
  // When a host carries out a remote's request, the new selection is sent to that requester alone;
  // otherwise the multi-mixer state is worked out here.
  if (gExecutingRequest && gNetworkMode == NET_MODE_HOST) SendToRemotes(NM_SELECT_CHANNELS, 0, gRequesterSocket, 0);
  else RecomputeMultiMixerSelection();
}
