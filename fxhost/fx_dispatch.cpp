// The effect dispatcher: one sender per command. Each sender drops absent choices, maps a host's
// choice to the own list on a remote, fills the command area of the host record and hands the
// command to the native library, the DirectX host or the VST host by the choice's kind.
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"

// Turns each effect command into a call on whichever host serves the choice, with arguments and
// answers passed through the shared host record. Route decides first: it rejects choices it can't
// serve and yields the index for the handler tables; the sender then fills its fields and calls
// on. SendFxStart and the sync and tempo senders fill nothing, so their callers must have done so.
// There is a single command area, so commands must not overlap, while ProcessFxBuffer passes its
// arguments directly and leaves the record alone.
int32_t gFxChoiceCount = 0;
int32_t gFxChoiceKind[FX_MAX_CHOICES];
uint32_t gFxChoiceGroupMask[FX_MAX_CHOICES];
char gFxChoiceNames[FX_MAX_CHOICES][FX_NAME_CHARS];
char gFxChoiceSourceLines[FX_MAX_CHOICES][FX_NAME_CHARS];
HMODULE gFxChoiceModules[FX_MAX_CHOICES];
FxInitProc gFxChoiceInit[FX_MAX_CHOICES];
FxMainHandlerProc gFxChoiceMainHandler[FX_MAX_CHOICES];
FxProcessBufferFn gFxChoiceProcessBuffer[FX_MAX_CHOICES];
FxChangePositionProc gFxChoiceChangePosition[FX_MAX_CHOICES];
// On a remote the count and kind tables above are indexed by the host's choice, while these and
// the handler table are indexed by the local one that Route finds.
int32_t gFxOwnChoiceCount = 0;
int32_t gFxOwnChoiceKind[FX_MAX_CHOICES];
char gFxOwnChoiceNames[FX_MAX_CHOICES][FX_NAME_CHARS];

namespace {

// ROUTE_REMOTE_MISS is a choice of the host's that this remote can't map to its own list; callers
// may answer it differently from ROUTE_ABSENT, for example 0 against -1 in CreateFxInstance.
enum RouteResult { ROUTE_ABSENT, ROUTE_REMOTE_MISS, ROUTE_NATIVE, ROUTE_DIRECTX, ROUTE_VST };

// Where a command for a choice goes; local is the index of the own table that serves it.
RouteResult Route(int32_t choice, int32_t* local) {
  // The null check here is what lets the senders use gHostRecord without one of their own once the
  // command has a route.
  if (choice < 0 || choice > FX_CHOICE_LIMIT || gHostRecord == nullptr) return ROUTE_ABSENT;
  if (choice >= gFxChoiceCount || choice >= FX_MAX_CHOICES) return ROUTE_ABSENT;
  int32_t kind = gFxChoiceKind[choice];
  if (gNetworkMode == NET_MODE_REMOTE) {
    choice = MapHostFxToLocal(choice);
    if (choice < 0) return ROUTE_REMOTE_MISS;
    // The kind must come from the own table: if host choice 5 maps to local 2, the handler called
    // is that of entry 2, whatever kind the host's entry 5 has.
    kind = gFxOwnChoiceKind[choice];
  }
  *local = choice;
  switch (kind) {
    case FX_KIND_NATIVE: return gFxChoiceMainHandler[choice] != nullptr ? ROUTE_NATIVE : ROUTE_ABSENT;
    case FX_KIND_DIRECTX: return ROUTE_DIRECTX;
    case FX_KIND_VST: return ROUTE_VST;
    default: return ROUTE_ABSENT;
  }
}

void Native(int32_t local, int32_t code) { gFxChoiceMainHandler[local](code); }

// Commands that the DirectX and VST hosts accept without an effect.
void Simple(int32_t choice, int32_t code) {
  int32_t local = 0;
  if (Route(choice, &local) == ROUTE_NATIVE) Native(local, code);
}

bool OnUiThread() {
  // Without a helper window there is nobody to send a request to, so the calling thread does the
  // work itself.
  if (gHelperWindow == nullptr || !IsWindow(gHelperWindow)) return true;
  return GetWindowThreadProcessId(gHelperWindow, nullptr) == GetCurrentThreadId();
}

struct GetStateRequest {
  int32_t choice;
  void* buffer;
  int32_t instance;
  const char* filePath;
  int32_t capacity;
  int32_t result;
};

int32_t GetStateHere(int32_t choice, void* buffer, int32_t instance, const char* filePath, int32_t capacity) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_ABSENT || r == ROUTE_REMOTE_MISS || buffer == nullptr || capacity <= 0) return 0;
  HostRecord& h = *gHostRecord;
  h.cmdArg0 = instance;
  // Doubles as the answer, the size of the state; with 0 set beforehand, a plug-in that doesn't
  // reply counts as having no state.
  h.cmdArg1 = 0;
  h.cmdArg2 = capacity;
  h.dataPtr = FxWord(buffer);
  h.filePath = FxWord(filePath);
  if (r == ROUTE_NATIVE) Native(local, FXCMD_GET_STATE);
  else if (r == ROUTE_DIRECTX) GetDirectXState(local, instance, buffer);
  else GetVstState(local, instance, buffer);
  const int32_t n = h.cmdArg1;
  // With a capacity of 4096 an answer of 4096 is accepted, while 4097 or a negative size shows the
  // warning and yields 0.
  if (n >= 0 && n <= capacity) return n;
  ShowMessageBox(nullptr, "PlugIn State Too Large To Store!\n(Its Settings Were Not Saved)", "WARNING!",
                 MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
  return 0;
}

}  // namespace

void CloseFxPlugin(int32_t choice) { Simple(choice, FXCMD_CLOSE); }

// Fills no arguments: the instance, the slot and the other command fields must be set by the
// caller, as StartAllFx and StartFxInstance do.
void SendFxStart(int32_t choice) {
  int32_t local = 0;
  switch (Route(choice, &local)) {
    case ROUTE_NATIVE: Native(local, FXCMD_START); break;
    case ROUTE_DIRECTX: StartDirectXInstance(local); break;
    case ROUTE_VST: StartVstInstance(local); break;
    default: break;
  }
}

void StopFxInstance(int32_t choice, int32_t instance) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_ABSENT || r == ROUTE_REMOTE_MISS) return;
  gHostRecord->cmdArg0 = instance;
  if (r == ROUTE_NATIVE) Native(local, FXCMD_STOP);
  else if (r == ROUTE_DIRECTX) StopDirectXInstance(instance);
  else StopVstInstance(instance);
}

void OpenFxEditor(int32_t choice, int32_t instance, int channel, HWND parent, int soloPatch) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_REMOTE_MISS)
    ShowMessageBox(nullptr, "Local Plugin Not Available!", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
  if (r == ROUTE_ABSENT || r == ROUTE_REMOTE_MISS) return;
  HostRecord& h = *gHostRecord;
  h.cmdArg0 = instance;
  h.cmdArg1 = channel;
  h.cmdArg3 = 4;
  h.parentWindow = FxWord(parent);
  h.ownerMixer = gCurrentMixer;
  h.ownerSoloPatch = soloPatch;
  if (r == ROUTE_NATIVE) Native(local, FXCMD_OPEN_EDITOR);
  else if (r == ROUTE_DIRECTX) OpenDirectXPropertyWindow(local, instance, parent);
  else OpenVstEditorWindow(local, instance, parent);
}

// Returns the new instance, -1 when the choice is absent or the plug-in gives no answer, and 0 on
// a remote miss. The DirectX and VST hosts are passed only the index, so they too answer through
// newInstance.
int32_t CreateFxInstance(int mixer, int32_t choice, int channel, int soloPatch) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_ABSENT) return -1;
  if (r == ROUTE_REMOTE_MISS) return 0;
  HostRecord& h = *gHostRecord;
  h.cmdArg0 = 4;
  h.cmdArg1 = channel;
  h.ownerMixer = mixer;
  h.ownerSoloPatch = soloPatch;
  // A plug-in that answers nothing must not leave an older instance behind as its answer.
  h.newInstance = -1;
  if (r == ROUTE_NATIVE) Native(local, FXCMD_CREATE);
  else if (r == ROUTE_DIRECTX) CreateDirectXInstance(local);
  else CreateVstInstance(local);
  return h.newInstance;
}

void DestroyFxInstance(int32_t choice, int32_t instance) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_ABSENT || r == ROUTE_REMOTE_MISS) return;
  gHostRecord->cmdArg0 = instance;
  gHostRecord->cmdArg1 = 0;
  if (r == ROUTE_NATIVE) Native(local, FXCMD_DESTROY);
  else if (r == ROUTE_DIRECTX) DestroyDirectXInstance(instance);
  else DestroyVstInstance(instance);
}

namespace {
// Shared by a local load and one from a peer, which differ only in the code a native plug-in
// receives and in cmdArg3; the DirectX and VST calls don't say which it is. The result is 1 for an
// absent choice and 0 for a remote miss.
int32_t HandState(int32_t choice, int32_t code, const void* data, int32_t size, int32_t instance) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_ABSENT) return 1;
  if (r == ROUTE_REMOTE_MISS) return 0;
  HostRecord& h = *gHostRecord;
  h.cmdArg0 = instance;
  h.cmdArg1 = size;
  // The result if the plug-in leaves the field alone; otherwise its own value is returned.
  h.cmdArg2 = 1;
  if (code == FXCMD_SET_STATE) h.cmdArg3 = 0;
  h.dataPtr = FxWord(data);
  if (r == ROUTE_NATIVE) Native(local, code);
  else if (r == ROUTE_DIRECTX) SetDirectXState(local, instance, size, data);
  else SetVstState(local, instance, size, data);
  return h.cmdArg2;
}
}  // namespace

int32_t SetFxState(int32_t choice, const void* data, int32_t size, int32_t instance) {
  return HandState(choice, FXCMD_SET_STATE, data, size, instance);
}

int32_t LoadFxStateFromPeer(int32_t choice, int32_t instance, const void* data, int32_t size) {
  return HandState(choice, FXCMD_PEER_STATE, data, size, instance);
}

int32_t GetFxState(int32_t choice, void* buffer, int32_t instance, const char* filePath, int32_t capacity) {
  if (choice < 0 || choice > FX_CHOICE_LIMIT) return 0;
  if (OnUiThread()) return GetStateHere(choice, buffer, instance, filePath, capacity);
  // The command area and the plug-ins see one thread: the UI thread carries the command out
  // (once the close sequence began it no longer serves requests).
  if (gShuttingDown) return 0;
  GetStateRequest request{choice, buffer, instance, filePath, capacity, 0};
  // Blocks until the UI thread has handled it, which is why the request can live on this stack. A
  // caller must not hold a lock that the UI thread may be waiting for. If the message isn't
  // handled, result stays 0.
  SendMessage(gHelperWindow, WMU_FX_GET_STATE, 0, reinterpret_cast<LPARAM>(&request));
  return request.result;
}

// Runs on the thread that owns the helper window. The size goes back in the request, as the
// message result is fixed at 0.
LRESULT RunFxGetStateRequest(LPARAM lParam) {
  auto* r = reinterpret_cast<GetStateRequest*>(lParam);
  if (r != nullptr) r->result = GetStateHere(r->choice, r->buffer, r->instance, r->filePath, r->capacity);
  return 0;
}

void SendFxSampleRate(int32_t choice, int32_t rate) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_ABSENT || r == ROUTE_REMOTE_MISS) return;
  gHostRecord->cmdArg0 = rate;
  if (r == ROUTE_NATIVE) Native(local, FXCMD_SAMPLE_RATE);
  else if (r == ROUTE_DIRECTX) OnDirectXSampleRate(local, rate);
  else OnVstSampleRate(local, rate);
}

// A VST choice gets no call for this, only the changed field in the record.
void SendFxBitDepth(int32_t choice, int32_t bits) {
  int32_t local = 0;
  const RouteResult r = Route(choice, &local);
  if (r == ROUTE_ABSENT || r == ROUTE_REMOTE_MISS) return;
  gHostRecord->cmdArg0 = bits;
  if (r == ROUTE_NATIVE) Native(local, FXCMD_BIT_DEPTH);
  else if (r == ROUTE_DIRECTX) OnDirectXBitDepth(local, bits);
}

// Reaches native plug-ins only. The mixer travels beside the channel, since the same channel
// number exists in each mixer.
void SendFxHotChannel(int32_t choice, int channel) {
  int32_t local = 0;
  if (Route(choice, &local) != ROUTE_NATIVE) return;
  gHostRecord->cmdArg0 = channel;
  gHostRecord->ownerMixer = gCurrentMixer;
  gHostRecord->ownerSoloPatch = 0;
  Native(local, FXCMD_HOT_CHANNEL);
}

void SendFxSync(int32_t choice) { Simple(choice, FXCMD_SYNC); }
void SendFxTempo(int32_t choice) { Simple(choice, FXCMD_TEMPO); }
// Needs the row count in cmdArg0 and the rows in dataPtr, set again before each call as
// PublishFxTempoMap does.
void SendFxTempoMap(int32_t choice) { Simple(choice, FXCMD_TEMPO_MAP); }

void SendFxUiDisable(int32_t choice) {
  int32_t local = 0;
  switch (Route(choice, &local)) {
    case ROUTE_NATIVE: Native(local, FXCMD_UI_DISABLE); break;
    case ROUTE_DIRECTX: SetDirectXWindowsEnabled(local, 0); break;
    case ROUTE_VST: SetVstWindowsEnabled(local, 0); break;
    default: break;
  }
}

void SendFxUiEnable(int32_t choice) {
  int32_t local = 0;
  switch (Route(choice, &local)) {
    case ROUTE_NATIVE: Native(local, FXCMD_UI_ENABLE); break;
    case ROUTE_DIRECTX: SetDirectXWindowsEnabled(local, 1); break;
    case ROUTE_VST: SetVstWindowsEnabled(local, 1); break;
    default: break;
  }
}

void SetFxParamFromPeer(int32_t choice, int32_t instance, int32_t parameter, int32_t value) {
  int32_t local = 0;
  if (Route(choice, &local) != ROUTE_NATIVE) return;
  gHostRecord->cmdArg0 = instance;
  gHostRecord->cmdArg1 = parameter;
  gHostRecord->cmdArg4 = value;
  Native(local, FXCMD_PEER_PARAM);
}

void SetFxRemoteWindowState(int32_t choice, int32_t instance, int32_t open) {
  int32_t local = 0;
  if (Route(choice, &local) != ROUTE_NATIVE) return;
  gHostRecord->cmdArg0 = instance;
  gHostRecord->cmdArg1 = open;
  Native(local, FXCMD_PEER_WINDOW);
}

void FreeFxLibrary(int32_t choice) {
  if (choice < 0 || choice >= FX_MAX_CHOICES) return;
  // A DirectX entry's module isn't released here, only forgotten; clearing the handle makes a
  // second call do nothing.
  if (gFxChoiceModules[choice] != nullptr && gFxChoiceKind[choice] != FX_KIND_DIRECTX) FreeLibrary(gFxChoiceModules[choice]);
  gFxChoiceModules[choice] = nullptr;
}

void ProcessFxBuffer(int32_t choice, int32_t instance, void* block) {
  // On a remote the block is left as it is, so no mapping to the own list is needed and choice can
  // index the tables directly.
  if (choice < 0 || choice > FX_CHOICE_LIMIT || gNetworkMode == NET_MODE_REMOTE) return;
  if (choice >= gFxChoiceCount || choice >= FX_MAX_CHOICES) return;
  switch (gFxChoiceKind[choice]) {
    case FX_KIND_NATIVE:
      if (gFxChoiceProcessBuffer[choice] != nullptr) gFxChoiceProcessBuffer[choice](instance, block);
      break;
    case FX_KIND_DIRECTX: ProcessDirectXBlock(instance, block); break;
    case FX_KIND_VST: ProcessVstBlock(instance, block); break;
    default: break;
  }
}
