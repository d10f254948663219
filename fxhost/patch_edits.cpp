// Effect patch edits and plug-in state hand-over used by the console model's memory cells,
// and the notifications the model sends to the plug-ins in use.
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "model/model.h"

// Edits the pre and post effect patches of a mixer channel and keeps the matching switch words in
// step with them. The public calls check the indices, pick patch and word, and leave the slot work
// to Append and Clear, which take gFxPatchLock once the critical sections exist. Plug-in state and
// notifications go out through hooks, and while a hook is null its calls do nothing or return 0.
char gFxChoiceNames[FX_MAX_CHOICES][FX_NAME_CHARS];
int32_t (*gGetFxStateHook)(int32_t, void*, int32_t) = nullptr;
int32_t (*gSetFxStateHook)(int32_t, const void*, int32_t, int32_t) = nullptr;
void (*gFxNotifyHook)(const char*, int) = nullptr;

namespace {
// Shared by the pre and post patches of all mixers and advanced under the patch lock. Clearing a
// patch does not rewind it, so a new effect does not take over a removed one's number.
int32_t sNextInstance = 0;

bool Valid(int mixer, int channel) {
  return mixer >= 0 && mixer < FX_MIXERS && channel >= 0 && channel < FX_CHANNELS;
}

// Patches start empty: the end mark in slot 0.
struct EmptyPatches {
  EmptyPatches() {
    for (int m = 0; m < FX_MIXERS; ++m)
      for (int c = 0; c < FX_CHANNELS; ++c) {
        // A zeroed slot would read as choice 0, which is a real choice. Marking slot 0 is enough,
        // since Append moves the mark along as the patch grows.
        gFxPrePatches[m][c].slot[0].choice = -1;
        gFxPostPatches[m][c].slot[0].choice = -1;
      }
  }
} sEmptyPatches;

int32_t Append(FxPatch& patch, int32_t choice, int32_t& switchWord) {
  if (choice < 0 || choice >= gFxChoiceCount || choice >= FX_MAX_CHOICES) return -1;
  const bool locked = CriticalSectionsCreated();
  if (locked) EnterCriticalSection(&gFxPatchLock);
  int32_t instance = -1;
  // Stops one slot early so that s + 1 exists and the end mark always fits. With slots 4, 7, -1,
  // adding choice 2 gives 4, 7, 2, -1; a full patch returns -1.
  for (int s = 0; s < FX_PATCH_SLOTS - 1; ++s) {
    if (patch.slot[s].choice != -1) continue;
    instance = sNextInstance++;
    patch.slot[s] = FxSlot{choice, instance, -1, nullptr, 0};
    patch.slot[s + 1].choice = -1;
    break;
  }
  if (locked) LeaveCriticalSection(&gFxPatchLock);
  // Only a zero word is raised to 1; another value stays, and a failed append changes nothing.
  if (instance >= 0 && switchWord == 0) switchWord = 1;
  return instance;
}

void Clear(FxPatch& patch, int32_t* switchWords[2]) {
  const bool locked = CriticalSectionsCreated();
  if (locked) EnterCriticalSection(&gFxPatchLock);
  // Emptiness is told by choice -1 alone, as instance 0 is also the first number handed out.
  for (FxSlot& s : patch.slot) s = FxSlot{-1, 0, -1, nullptr, 0};
  patch.started = 0;
  if (locked) LeaveCriticalSection(&gFxPatchLock);
  for (int i = 0; i < 2; ++i) *switchWords[i] = 0;
}

// The table is indexed by channel kind, so its order must follow the kind values. The channel is
// not checked here; callers run Valid first. The post word is the one right after the returned
// index.
int PreSwitchWord(int channel) {
  static constexpr int kPreFx[CHANNEL_KIND_COUNT] = {CP_IN_PREFX, CP_RTN_PREFX, CP_OUT_PREFX};
  return kPreFx[gChannelKind[channel]];
}
}  // namespace

int32_t AppendPreFx(int mixer, int channel, int32_t choice) {
  if (!Valid(mixer, channel)) return -1;
  int w = PreSwitchWord(channel);
  int32_t instance = Append(gFxPrePatches[mixer][channel], choice, gChannelParams[mixer][channel][w]);
  // Runs after a failed append too, so the stored word then simply takes the current live value.
  gStoredParams[mixer][channel][w] = gChannelParams[mixer][channel][w];
  return instance;
}

int32_t AppendPostFx(int mixer, int channel, int32_t choice) {
  if (!Valid(mixer, channel)) return -1;
  int w = PreSwitchWord(channel) + 1;
  int32_t instance = Append(gFxPostPatches[mixer][channel], choice, gChannelParams[mixer][channel][w]);
  gStoredParams[mixer][channel][w] = gChannelParams[mixer][channel][w];
  return instance;
}

void ClearPrePatch(int mixer, int channel, int) {
  if (!Valid(mixer, channel)) return;
  int w = PreSwitchWord(channel);
  int32_t* words[2] = {&gChannelParams[mixer][channel][w], &gStoredParams[mixer][channel][w]};
  Clear(gFxPrePatches[mixer][channel], words);
}

void ClearPostPatch(int mixer, int channel, int) {
  if (!Valid(mixer, channel)) return;
  int w = PreSwitchWord(channel) + 1;
  int32_t* words[2] = {&gChannelParams[mixer][channel][w], &gStoredParams[mixer][channel][w]};
  Clear(gFxPostPatches[mixer][channel], words);
}

int32_t GetFxState(int32_t choice, void* buffer, int32_t instance, const char*) {
  return gGetFxStateHook ? gGetFxStateHook(choice, buffer, instance) : 0;
}

int32_t SetFxState(int32_t choice, const void* data, int32_t size, int32_t instance) {
  return gSetFxStateHook ? gSetFxStateHook(choice, data, size, instance) : 0;
}

void NotifyFxHotChannel(int channel) {
  if (gFxNotifyHook) gFxNotifyHook("hot", channel);
}
void NotifyFxSampleRate(int rate) {
  if (gFxNotifyHook) gFxNotifyHook("rate", rate);
}
void NotifyFxBitDepth(int bits) {
  if (gFxNotifyHook) gFxNotifyHook("bits", bits);
}
void RefreshFxPatchLists(int channel) {
  if (gFxNotifyHook) gFxNotifyHook("lists", channel);
}
