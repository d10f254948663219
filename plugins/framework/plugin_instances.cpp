// The 48 instances of a plug-in library: assignment, release, the editor's instance, state blobs
// through the effect's reader and writer, parameter notices, and the requests to the console.
#include <cstring>
#include <thread>

#include "plugin_framework.h"

// Keeps the slot table shared by commands, the editor and processing calls. AssignInstance picks a
// slot, lets the effect set it up and then clears its busy mark to admit processing;
// ResetInstanceSlots takes it back and leaves it busy. Results return to the host in the record
// that brought the command. Notices and message boxes use the record's request fields, which they
// share, so these are filled right before SendHostRequest and an answer is read right after it.
PluginInstanceSlot gSlots[PLUGIN_INSTANCES];
int32_t gAssignedCount = 0;
int32_t gShownInstance = -1;

// =============================================================================================
// Rebuild fence and resets
// =============================================================================================
void BeginInstanceRebuild(int32_t instance) {
  PluginInstanceSlot& s = gSlots[instance];
  // Busy is raised before processing is read, while EnterInstanceProcessing raises processing
  // before it reads busy. Whichever side comes second sees the other's mark, so a call either
  // backs out or is waited for. Calling this from within a processing call on the same instance
  // would spin forever.
  s.busy.store(1);
  while (s.processing.load() != 0) std::this_thread::yield();
}

void ResetInstanceSlots(int32_t instance, const int32_t* defaults, int32_t count) {
  int32_t first = instance, last = instance;
  if (instance == -1) {
    first = 0;
    last = PLUGIN_INSTANCES - 1;
    gAssignedCount = 0;
  } else {
    if (!IsInstanceIndex(instance)) return;
    // Only freeing an assigned instance lowers the count.
    if (gSlots[instance].inUse && gAssignedCount > 0) gAssignedCount--;
  }
  for (int32_t i = first; i <= last; i++) {
    PluginInstanceSlot& s = gSlots[i];
    // The fence is begun but not ended here: the slot stays busy until an assignment has prepared
    // it again.
    BeginInstanceRebuild(i);
    s.inUse = 0;
    s.channelPlusOne = -1;
    s.ownerMixer = 0;
    s.ownerSoloPatch = 0;
    s.sampleBytes = 4;
    // count may not exceed PLUGIN_MAX_PARAMS or the length of defaults. The previousParams
    // snapshot keeps its old values.
    for (int32_t p = 0; p < count; p++) {
      s.storedParams[p] = defaults[p];
      SetCurrentParam(i, p, defaults[p]);
    }
  }
}

void CopyStoredToCurrent(int32_t instance) {
  // Each value is stored atomically, but the set is not: a concurrent reader can see some new
  // parameters beside old ones.
  for (int32_t p = 0; p < gEffect.paramCount; p++) SetCurrentParam(instance, p, gSlots[instance].storedParams[p]);
}

int32_t ClampParam(int32_t, int32_t param, int32_t value) {
  ParamRange r = gEffect.storeRange(param);
  // With a range of 0 to 10, -3 becomes 0, 12 becomes 10 and 7 stays. The instance plays no part,
  // so the limits are the same for all 48.
  return value < r.minimum ? r.minimum : value > r.maximum ? r.maximum : value;
}

void TakeOwnerFields(int32_t instance) {
  PluginInstanceSlot& s = gSlots[instance];
  if (gHost->ownerValid != 0) {
    s.ownerMixer = gHost->ownerMixer;
    s.ownerSoloPatch = gHost->ownerSoloPatch;
  } else {
    s.ownerMixer = 0;
    s.ownerSoloPatch = 0;
  }
}

// =============================================================================================
// Commands
// =============================================================================================
void AssignInstance() {
  int32_t index = -1;
  // Takes the lowest free index: with 0 and 2 in use, the new instance is 1. A full table skips
  // the search and leaves index at -1.
  if (gAssignedCount < PLUGIN_INSTANCES)
    for (int32_t i = 0; i < PLUGIN_INSTANCES; i++)
      if (!gSlots[i].inUse) {
        index = i;
        break;
      }
  if (index < 0) {
    ShowFrameworkWarning("This Effect Has Reached Its Maximum Assignments!", FX_FLAGS_WARNING);
    gHost->newInstance = -1;
    return;
  }
  PluginInstanceSlot& s = gSlots[index];
  s.sampleBytes = gHost->cmdArg0 == 4 ? 4 : 2;
  // Channel 5 is kept as 6; ChannelMatches subtracts the 1 again.
  s.channelPlusOne = gHost->cmdArg1 + 1;
  TakeOwnerFields(index);
  // Setup runs before the slot counts as assigned, so a refusal only has to undo the channel and
  // owner fields.
  if (gEffect.setupInstance(index) != 0) {
    s.channelPlusOne = -1;
    s.ownerMixer = 0;
    s.ownerSoloPatch = 0;
    gHost->newInstance = -1;
    return;
  }
  gHost->newInstance = index;
  gAssignedCount++;
  s.inUse = 1;
  // Cleared last, so a processing call cannot enter before the slot is fully set up.
  s.busy.store(0);
}

void OpenInstanceEditor() {
  int32_t i = gHost->cmdArg0;
  if (!IsInstanceIndex(i)) return;
  gShownInstance = i;
  PluginInstanceSlot& s = gSlots[i];
  if (s.inUse) {
    TakeOwnerFields(i);
  } else {
    ShowFrameworkWarning("Corrupted Data Settings For This PlugIn\nPlease Reset Parameters!", FX_FLAGS_WARNING);
    // The requested index itself is taken over, not the first free one, so the host's number for
    // the instance stays valid.
    gAssignedCount++;
    s.inUse = 1;
    s.channelPlusOne = gHost->cmdArg1 + 1;
    TakeOwnerFields(i);
    // An instance without its effect state (the echo's memory) stays busy and gets no editor.
    if (gEffect.setupInstance(i) != 0) return;
    s.busy.store(0);
  }
  OpenEditorWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(gHost->parentWindow)));
}

void ReleaseInstance() {
  int32_t i = gHost->cmdArg0;
  if (!IsInstanceIndex(i)) return;
  gEffect.resetInstances(i);
  if (i == gShownInstance) CloseEditorWindow();
}

void HandleLoadInstanceData() {
  int32_t i = gHost->cmdArg0;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(gHost->dataPtr));
  int32_t bytes = gHost->cmdArg1;
  if ((i != -1 && !IsInstanceIndex(i)) || data == nullptr || bytes < 0) {
    gHost->cmdArg2 = 1;
    return;
  }
  // cmdArg2 carries the answer back: 0 accepted, 1 refused. An index of -1 is passed on and means
  // all instances.
  gHost->cmdArg2 = gEffect.readState(i, bytes, data);
}

// A non-zero capacity in cmdArg2 is honoured: a blob that would not fit writes nothing.
void HandleSaveInstanceData() {
  int32_t i = gHost->cmdArg0;
  uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(gHost->dataPtr));
  int32_t capacity = gHost->cmdArg2;
  if (gAssignedCount == 0 || out == nullptr || (i != -1 && !IsInstanceIndex(i))) {
    gHost->cmdArg1 = 0;
    return;
  }
  int32_t need = gEffect.stateSize(i);
  // The size is checked before writing because writeState receives no limit. A need of 300 bytes
  // against a capacity of 256 reports 0 bytes in cmdArg1.
  if (capacity > 0 && need > capacity) {
    gHost->cmdArg1 = 0;
    return;
  }
  gHost->cmdArg1 = gEffect.writeState(i, out);
}

// =============================================================================================
// Parameter notices
// =============================================================================================
void NotifyParamChange(int32_t instance, int32_t param, int32_t value, int32_t minimum, int32_t maximum) {
  // Without parameter requests the value is committed here at once. Otherwise storedParams stays
  // unchanged and the host is told of the edit.
  if (gHost->paramRequests == 0) {
    gSlots[instance].storedParams[param] = value;
    return;
  }
  gHost->reqArg0 = gChoiceIndex;
  gHost->reqArg1 = instance;
  gHost->reqArg2 = gSlots[instance].channelPlusOne - 1;
  gHost->reqArg3 = param;
  gHost->reqArg4 = value;
  gHost->reqArg5 = minimum;
  gHost->reqArg6 = maximum;
  SendHostRequest(FXREQ_PARAM_EDITED, 0);
}

void SendParamNotice(int32_t param, int32_t value) {
  if (gHost->networkMode == 0) return;
  gHost->reqArg0 = gChoiceIndex;
  gHost->reqArg1 = gShownInstance;
  gHost->reqArg2 = param;
  gHost->reqArg4 = value;
  SendHostRequest(FXREQ_PARAM_CHANGED, 0);
}

void SendInstanceDataNotice() {
  if (gHost->networkMode == 0 || gTransferBuffer == nullptr || !IsAssigned(gShownInstance)) return;
  // The blob is built in the shared transfer buffer, so its bytes last only until the next use of
  // that buffer; the host has to take them during the request.
  int32_t bytes = gEffect.writeState(gShownInstance, gTransferBuffer);
  gHost->reqArg0 = gChoiceIndex;
  gHost->reqArg1 = gShownInstance;
  gHost->reqArg2 = bytes;
  gHost->reqText = reinterpret_cast<uintptr_t>(gTransferBuffer);
  SendHostRequest(FXREQ_STATE_CHANGED, 0);
}

// =============================================================================================
// Requests
// =============================================================================================
LRESULT SendHostRequest(int32_t code, int32_t value) {
  if (gRequestWindow == nullptr || gRequestMessage == 0) return 0;
  // SendMessage returns only after the window procedure has handled the message. Callers rely on
  // this when they pass pointers in the record or read an answer from it.
  return SendMessage(gRequestWindow, gRequestMessage, static_cast<WPARAM>(code), static_cast<LPARAM>(value));
}

int32_t RequestHostMessageBox(HWND owner, const char* text, const char* caption, int32_t flags, int32_t buttons,
                              int32_t x, int32_t y) {
  // -1 passes through unchanged, while other negative positions become 10. A cursor at x = -200,
  // on a monitor left of the primary one, therefore gives 10.
  if (x < 0 && x != -1) x = 10;
  if (y < 0 && y != -1) y = 10;
  gHost->reqText = reinterpret_cast<uintptr_t>(text);
  gHost->reqCaption = reinterpret_cast<uintptr_t>(caption);
  gHost->reqOwner = reinterpret_cast<uintptr_t>(owner);
  gHost->reqArg1 = flags;
  gHost->reqArg2 = buttons;
  gHost->reqArg4 = x;
  gHost->reqArg5 = y;
  SendHostRequest(FXREQ_MESSAGE_BOX, 0);
  // The chosen button comes back in the record, not as SendMessage's result.
  return gHost->reqArg3;
}

void ShowFrameworkWarning(const char* text, int32_t flags) {
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  RequestHostMessageBox(nullptr, text, "WARNING!", flags, FX_BOX_OK, cursor.x, cursor.y);
}

// =============================================================================================
// Tags
// =============================================================================================
void WriteTag(uint8_t* out, const char* text) {
  // "AB" becomes two letters, 29 spaces and a zero; text beyond 31 characters is cut. out must
  // have room for all 32 bytes.
  std::memset(out, ' ', FX_TAG_BYTES - 1);
  size_t n = std::strlen(text);
  if (n > FX_TAG_BYTES - 1) n = FX_TAG_BYTES - 1;
  std::memcpy(out, text, n);
  out[FX_TAG_BYTES - 1] = 0;
}

bool TagIs(const uint8_t* data, const char* text) {
  uint8_t tag[FX_TAG_BYTES];
  WriteTag(tag, text);
  // The padding is compared too, so a tag that merely begins with the text does not match. data
  // must hold at least 32 readable bytes.
  return std::memcmp(tag, data, FX_TAG_BYTES) == 0;
}
