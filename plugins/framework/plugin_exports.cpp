// The four exports of a plug-in library and the command dispatch of FxMainHandler.
#include <cstring>

#include "plugin_framework.h"

// Turns the host's calls into work on the instances. FxInit stores the host record and resets the
// instances; until then gHost is null and FxMainHandler returns at once. Afterwards the host puts
// arguments into the record's cmdArg fields and passes a command number, which Dispatch routes to
// a helper here or to a framework function. Helpers that take an instance index check it before
// they index gSlots.
#define FX_EXPORT extern "C" __attribute__((visibility("default")))

HostRecord* gHost = nullptr;
int32_t gChoiceIndex = 0;
HWND gRequestWindow = nullptr;
HFONT gHostUiFont = nullptr;
int32_t gFirstReturnChannel = 120;
int32_t gFirstOutputChannel = 126;
UINT gRequestMessage = 0;
int32_t gStartCount = 0;
int32_t gRunState = 0;

namespace {

void StartInstance() {
  int32_t i = gHost->cmdArg0;
  if (!IsInstanceIndex(i)) return;
  // Counts start commands, not distinct instances: starting instance 3 twice takes two stops
  // before gRunState returns to 0.
  gStartCount++;
  gRunState = gHost->runMode;
  gEffect.start();
  // An instance in use may be inside a processing call, so its rebuild is fenced.
  // ResetInstanceSlots leaves a freed slot busy, so the other branch must not end a fence:
  // clearing the mark would admit processing to a free slot.
  if (gSlots[i].inUse) {
    BeginInstanceRebuild(i);
    gEffect.applyInstance(i);
    EndInstanceRebuild(i);
  } else {
    gEffect.applyInstance(i);
  }
}

void StopInstance() {
  if (gStartCount > 0) gStartCount--;
  if (gStartCount == 0) gRunState = 0;
}

// FXCMD_PARAM_RECALL: previous := current, current := stored, for one instance on its channel or
// for every assigned instance.
void RecallParams() {
  int32_t i = gHost->cmdArg0;
  auto recall = [](int32_t k) {
    // The snapshot has to come before the copy. With current 5 and stored 9 this leaves previous 5
    // and current 9, the difference ApplyChangedParams looks for; the other order would hide it.
    for (int32_t p = 0; p < gEffect.paramCount; p++) gSlots[k].previousParams[p] = CurrentParam(k, p);
    CopyStoredToCurrent(k);
  };
  if (i == -1) {
    for (int32_t k = 0; k < PLUGIN_INSTANCES; k++)
      if (gSlots[k].inUse) recall(k);
  } else if (IsAssigned(i) && ChannelMatches(i, gHost->cmdArg1)) {
    recall(i);
  }
}

void StoreParam() {
  int32_t i = gHost->cmdArg0, p = gHost->cmdArg2;
  if (!IsAssigned(i) || !ChannelMatches(i, gHost->cmdArg1) || p < 0 || p >= gEffect.paramCount) return;
  // Changes the live value only: neither storedParams nor the DSP state is touched, so the change
  // waits for a later apply. A value out of range is clamped, while a bad index drops the command.
  SetCurrentParam(i, p, ClampParam(i, p, gHost->cmdArg4));
}

// FXCMD_PARAM_APPLY_CHANGED: every parameter that differs from the previous record, applied in
// the effect's order.
void ApplyChangedParams() {
  int32_t i = gHost->cmdArg0;
  if (!IsAssigned(i) || !ChannelMatches(i, gHost->cmdArg1)) return;
  for (int32_t k = 0; k < gEffect.paramCount; k++) {
    // k is a position in the order and p the parameter found there, so applyOrder must hold
    // paramCount valid indices.
    int32_t p = gEffect.applyOrder[k];
    if (CurrentParam(i, p) == gSlots[i].previousParams[p]) continue;
    gEffect.applyParam(i, p);
    if (gEditorWindow != nullptr && i == gShownInstance) RedrawEffectControl(p, CurrentParam(i, p));
  }
}

void SetParamFromHost() {
  int32_t i = gHost->cmdArg0, p = gHost->cmdArg2;
  if (!IsAssigned(i) || !ChannelMatches(i, gHost->cmdArg1) || p < 0 || p >= gEffect.paramCount) return;
  // Stored before applying, because applyParam receives only the indices and not the value.
  SetCurrentParam(i, p, ClampParam(i, p, gHost->cmdArg4));
  gEffect.applyParam(i, p);
}

void SetParamFromRemote() {
  // The parameter arrives in cmdArg1 here, not in cmdArg2, so this command carries no channel to
  // compare.
  int32_t i = gHost->cmdArg0, p = gHost->cmdArg1;
  if (!IsAssigned(i) || p < 0 || p >= gEffect.paramCount) return;
  int32_t v = ClampParam(i, p, gHost->cmdArg4);
  SetCurrentParam(i, p, v);
  // The range reported with the change comes from paramRange and may differ from the storeRange
  // limits that clamped v.
  ParamRange r = gEffect.paramRange(i, p);
  NotifyParamChange(i, p, v, r.minimum, r.maximum);
  gEffect.applyParam(i, p);
  if (gEditorWindow != nullptr && i == gShownInstance) RedrawEffectControl(p, v);
}

void SampleRateCommand() { gEffect.sampleRateChange(gHost->cmdArg0); }

void Dispatch(int32_t command) {
  switch (command) {
    case FXCMD_CLOSE: ShutdownPlugin(); break;
    case FXCMD_START:
      // A start at another rate than the library's rebuilds first, as a rate change does.
      if (IsInstanceIndex(gHost->cmdArg0)) gEffect.sampleRateChange(gHost->sampleRate);
      StartInstance();
      break;
    case FXCMD_STOP: StopInstance(); break;
    case FXCMD_OPEN_EDITOR: OpenInstanceEditor(); break;
    case FXCMD_CREATE: AssignInstance(); break;
    case FXCMD_DESTROY: ReleaseInstance(); break;
    case FXCMD_SET_STATE:
    case FXCMD_PEER_STATE: HandleLoadInstanceData(); break;
    case FXCMD_GET_STATE: HandleSaveInstanceData(); break;
    case FXCMD_SAMPLE_RATE: SampleRateCommand(); break;
    case FXCMD_HOT_CHANNEL: FollowHostChannel(); break;
    case FXCMD_PARAM_RECALL: RecallParams(); break;
    case FXCMD_PARAM_STORE: StoreParam(); break;
    case FXCMD_PARAM_REDRAW_CHANGED: RedrawChangedControls(); break;
    case FXCMD_PARAM_APPLY_CHANGED: ApplyChangedParams(); break;
    case FXCMD_PARAM_REDRAW: RedrawParamControl(); break;
    case FXCMD_PARAM_SET_APPLY: SetParamFromHost(); break;
    case FXCMD_PEER_PARAM: SetParamFromRemote(); break;
    default: break;
  }
}

}  // namespace

FX_EXPORT int32_t FxInit(HostRecord* record) noexcept {
  if (record == nullptr) return 1;
  try {
    gHost = record;
    gChoiceIndex = record->choiceIndex;
    gRequestWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(record->requestWindow));
    gHostUiFont = reinterpret_cast<HFONT>(static_cast<uintptr_t>(record->uiFont));
    gFirstReturnChannel = record->firstReturnChannel;
    gFirstOutputChannel = record->firstOutputChannel;
    InitPluginFramework();
    gEffect.init();
    // strncpy adds no zero when the name fills the space, so the last character is set separately.
    std::strncpy(record->pluginName, gEffect.displayName, FX_PLUGIN_NAME_CHARS - 1);
    record->pluginName[FX_PLUGIN_NAME_CHARS - 1] = '\0';
    gEffect.resetInstances(-1);
    gShownInstance = -1;
    gStartCount = 0;
    gRunState = 0;
  } catch (...) {
    return 1;
  }
  return 0;
}

FX_EXPORT void FxMainHandler(int32_t command) noexcept {
  if (gHost == nullptr) return;
  // An exception leaving a noexcept function would terminate the process; here it only ends the
  // command, which may be partly carried out.
  try {
    Dispatch(command);
  } catch (...) {
  }
}

FX_EXPORT void FxChangePosition() noexcept {}
