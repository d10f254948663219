// Effect patches: the pre and post patch of every channel and the two solo patches, and the
// operations without user interface that change them (append, clear, the bulk clears), each
// keeping the slots, the plug-in instances, the channel's FX switch, the choices in use and the
// connected consoles in step. Slots change only under gFxPatchLock; plug-in calls are made
// outside it.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"

// Keeps each patch as a packed run of slots closed by a choice of -1. Append creates the plug-in
// instance, enters it in a slot under gFxPatchLock, then starts it, turns the channel's switch on
// and counts the choice; emptying takes the slot away first and only then stops and destroys the
// instance. On a network, user changes on a remote go to the host as requests, and the host tells
// the remotes what it did. ClearAllFxPatches and ClearMixerFxPatches send no messages of their
// own.
FxPatch gFxPrePatches[FX_MIXERS][FX_CHANNELS];
FxPatch gFxPostPatches[FX_MIXERS][FX_CHANNELS];
// Index 0 is the FOH solo bus and index 1 the MON solo bus.
FxSoloPatch gFxSoloPatches[2];
char gFileFxNames[FX_MAX_CHOICES][FX_NAME_CHARS];
// Starts as the identity, entry 5 holding 5, and ClearAllFxPatches puts it back to that.
int32_t gFileFxMap[FX_MAX_CHOICES];

namespace {

// The -1 in the first field ends every scan of a patch, so this value must follow the last effect.
constexpr FxSlot kEndSlot{-1, -1, -1, nullptr, 0};
constexpr FxSoloSlot kEndSoloSlot{-1, -1, 0};

// Patches start empty, before any plug-in is loaded.
struct EmptyAtStart {
  EmptyAtStart() {
    // Static storage starts as zeros, and choice 0 is a valid choice, so untouched patches would
    // look full of effects. The object stands below the arrays because objects in one source file
    // are initialised in order of definition.
    EmptyAllFxPatches();
    for (int i = 0; i < FX_MAX_CHOICES; ++i) gFileFxMap[i] = i;
  }
} sEmptyAtStart;

bool ValidChannel(int mixer, int channel) {
  return mixer >= 0 && mixer < FX_MIXERS && channel >= 0 && channel < FX_CHANNELS;
}

// The FX switch is a different parameter for inputs, returns and outputs. An unknown kind is
// treated as an input, which keeps the table index in range.
int SwitchWord(int channel, int patch) {
  static constexpr int kPre[CHANNEL_KIND_COUNT] = {CP_IN_PREFX, CP_RTN_PREFX, CP_OUT_PREFX};
  static constexpr int kPost[CHANNEL_KIND_COUNT] = {CP_IN_POSTFX, CP_RTN_POSTFX, CP_OUT_POSTFX};
  int kind = gChannelKind[channel];
  if (kind < 0 || kind >= CHANNEL_KIND_COUNT) kind = CK_INPUT;
  return patch == 0 ? kPre[kind] : kPost[kind];
}

FxPatch& PatchOf(int patch, int mixer, int channel) {
  return patch == 0 ? gFxPrePatches[mixer][channel] : gFxPostPatches[mixer][channel];
}

// The result is also the index of the first free slot, which is how Append uses it.
int EffectCount(const FxPatch& p) {
  int n = 0;
  while (n < FX_PATCH_SLOTS && p.slot[n].choice != -1) ++n;
  return n;
}

// AddUndoPoint takes no name, so the name has to be in gUndoPointName before the call.
void Undo(const char* name) {
  std::snprintf(gUndoPointName, UNDO_POINT_NAME_CHARS, "%s", name);
  AddUndoPoint(0, 2);
}

// gHotStrip is a position on the mixer, not a channel, so it is translated through gStripOrder
// before comparing.
bool IsHotChannel(int mixer, int channel) {
  if (mixer != gCurrentMixer || gHotStrip < 0 || gHotStrip >= FX_CHANNELS) return false;
  return gStripOrder[mixer][gHotStrip] == channel;
}

// The network mode picks the direction. A remote that is applying a change from its host sends
// nothing, which stops the change from bouncing back; outside a network session only gNetArgs is
// filled.
void SendPatchMessage(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  gNetArgs.A = a;
  gNetArgs.B = b;
  gNetArgs.C = c;
  gNetArgs.D = d;
  gNetArgs.E = e;
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) SendToHost(type);
  else if (gNetworkMode == NET_MODE_HOST) SendToRemotes(type, 0, NET_DEST_ALL, 0);
}

// Returns the new instance, or -1 when nothing was added. The steps up to the slot entry can fail,
// and each returns before the patch, the switch or the choice count is touched.
int32_t Append(int patch, int mixer, int channel, int32_t choice) {
  if (!ValidChannel(mixer, channel)) return -1;
  FxPatch& p = PatchOf(patch, mixer, channel);
  if (gNetworkMode == NET_MODE_REMOTE) {
    // The host carries the request out and echoes the addition; the patch shows what it did.
    const int before = EffectCount(p);
    gNetArgs.A = mixer, gNetArgs.B = channel, gNetArgs.C = choice, gNetArgs.D = -1, gNetArgs.E = 0;
    SendToHostAndWait(patch == 0 ? NM_ADD_PRE_FX_REQ : NM_ADD_POST_FX_REQ, NM_END_OF_LIST);
    const int after = EffectCount(p);
    // Success is read from the patch itself: if it grew from 2 effects to 3 during the wait, slot
    // 2 holds the new instance; an unchanged count means the addition did not happen.
    return after > before && after > 0 ? p.slot[after - 1].instance : -1;
  }
  // A full patch refuses before an instance exists that would find no slot.
  const int slot = EffectCount(p);
  // One slot must stay free for the end mark written to slot + 1, so a patch holds at most
  // FX_PATCH_SLOTS - 1 effects.
  if (slot >= FX_PATCH_SLOTS - 1) return -1;
  const int32_t instance = CreateFxInstance(mixer, choice, channel, 0);
  if (instance == -1) return -1;
  {
    // Effect and end mark are written under one lock, so no holder of the lock finds a new effect
    // without its end.
    FxScopedLock lock(gFxPatchLock);
    p.slot[slot] = FxSlot{choice, instance, -1, nullptr, 0};
    p.slot[slot + 1] = kEndSlot;
  }
  if (gEngineRunning != 0) StartFxInstance(choice, instance, mixer, channel, slot, patch);
  SetFxPatchSwitch(mixer, channel, patch, 1);
  RetainFxChoice(choice);
  if (gNetworkMode == NET_MODE_HOST)
    SendPatchMessage(patch == 0 ? NM_ADD_PRE_FX : NM_ADD_POST_FX, mixer, channel, choice, slot, instance);
  gSessionModified = 1;
  return instance;
}

// Empties a channel patch slot by slot: released, emptied under the lock, stopped, destroyed.
void EmptyChannelPatch(FxPatch& p, bool release) {
  const bool running = gEngineRunning != 0;
  if (running) p.started = 0;
  for (int s = 0; s < FX_PATCH_SLOTS; ++s) {
    // The copy is needed because stopping and destroying still use choice and instance after the
    // slot has been wiped.
    const FxSlot was = p.slot[s];
    if (was.choice == -1) break;
    if (release) ReleaseFxChoice(was.choice);
    {
      FxScopedLock lock(gFxPatchLock);
      // Clearing slot 0 first already makes the patch look empty to any scan that stops at -1, so
      // the later effects drop out together with it.
      p.slot[s].choice = -1;
      p.slot[s].instance = -1;
      p.slot[s].prepared = 0;
    }
    // By now the slot no longer names this instance, and the lock is free again while the plug-in
    // does its work.
    if (running) StopFxInstance(was.choice, was.instance);
    DestroyFxInstance(was.choice, was.instance);
  }
  FxScopedLock lock(gFxPatchLock);
  // This pass also resets the side-chain fields, which the loop above leaves alone.
  for (FxSlot& s : p.slot) s = kEndSlot;
  if (running) p.started = 0;
}

void EmptySoloPatch(FxSoloPatch& p, bool release) {
  const bool running = gEngineRunning != 0;
  if (running) p.started = 0;
  for (int s = 0; s < FX_PATCH_SLOTS; ++s) {
    const FxSoloSlot was = p.slot[s];
    if (was.choice == -1) break;
    if (release) ReleaseFxChoice(was.choice);
    {
      FxScopedLock lock(gFxPatchLock);
      // A solo slot has no side-chain fields, so the end value replaces it whole.
      p.slot[s] = kEndSoloSlot;
    }
    if (running) StopFxInstance(was.choice, was.instance);
    DestroyFxInstance(was.choice, was.instance);
  }
  FxScopedLock lock(gFxPatchLock);
  for (FxSoloSlot& s : p.slot) s = kEndSoloSlot;
}

void ClearOne(int patch, int mixer, int channel) {
  // A remote asks its host, unless this is the host's own clear arriving.
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) {
    SendPatchMessage(patch == 0 ? NM_CLEAR_PRE_FX_REQ : NM_CLEAR_POST_FX_REQ, mixer, channel, 0, 0, 0);
    return;
  }
  EmptyChannelPatch(PatchOf(patch, mixer, channel), true);
  SetFxPatchSwitch(mixer, channel, patch, 0);
  if (gNetworkMode == NET_MODE_HOST)
    SendPatchMessage(patch == 0 ? NM_CLEAR_PRE_FX : NM_CLEAR_POST_FX, mixer, channel, 0, 0, 0);
}

// One undo point covers the whole clear. onlyThisChannel = 1 overrides everything, then Ctrl
// clears every channel of the mixer, then the selection counts, but only if the given channel
// belongs to it. With 2, 3 and 5 selected, clearing 3 clears all three, while clearing 7 clears
// only 7.
void ClearPatch(int patch, int mixer, int channel, int onlyThisChannel) {
  if (!ValidChannel(mixer, channel)) return;
  Undo(patch == 0 ? "_Clr Pre FX" : "_Clr Pst FX");
  const bool hot = IsHotChannel(mixer, channel);
  if (onlyThisChannel == 1) {
    ClearOne(patch, mixer, channel);
  } else if (IsKeyDown(VK_CONTROL)) {
    for (int c = 0; c < FX_CHANNELS; ++c) ClearOne(patch, mixer, c);
  } else if (gSelection[mixer][channel] != 0) {
    for (int c = 0; c < FX_CHANNELS; ++c)
      if (gSelection[mixer][c] != 0) ClearOne(patch, mixer, c);
  } else {
    ClearOne(patch, mixer, channel);
  }
  if (hot) RefreshFxPatchLists(channel);
  gSessionModified = 1;
}

void RefreshCurrentLists() {
  if (gHotStrip >= 0 && gHotStrip < FX_CHANNELS && gCurrentMixer >= 0 && gCurrentMixer < FX_MIXERS)
    RefreshFxPatchLists(gStripOrder[gCurrentMixer][gHotStrip]);
}

}  // namespace

int32_t AppendPreFx(int mixer, int channel, int32_t choice) { return Append(0, mixer, channel, choice); }
int32_t AppendPostFx(int mixer, int channel, int32_t choice) { return Append(1, mixer, channel, choice); }
void ClearPrePatch(int mixer, int channel, int onlyThisChannel) { ClearPatch(0, mixer, channel, onlyThisChannel); }
void ClearPostPatch(int mixer, int channel, int onlyThisChannel) { ClearPatch(1, mixer, channel, onlyThisChannel); }

void ClearSoloPatch(int bus) {
  if (bus < 0 || bus > 1) return;
  Undo("_Clr Solo FX");
  // A remote stops here with its own patch untouched; when gApplyingHostChange is set it carries
  // on and empties the patch locally.
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) {
    SendPatchMessage(NM_CLEAR_SOLO_FX_REQ, bus, 0, 0, 0, 0);
    return;
  }
  EmptySoloPatch(gFxSoloPatches[bus], true);
  if (gNetworkMode == NET_MODE_HOST) SendPatchMessage(NM_CLEAR_SOLO_FX, bus, 0, 0, 0, 0);
  gSessionModified = 1;
}

void ClearAllFxPatches() {
  for (int m = 0; m < FX_MIXERS; ++m)
    for (int c = 0; c < FX_CHANNELS; ++c)
      for (int patch = 0; patch < 2; ++patch) {
        // Choices are not released one by one here because ResetFxUseList below drops all uses at
        // once.
        EmptyChannelPatch(PatchOf(patch, m, c), false);
        SetFxPatchSwitch(m, c, patch, 0);
      }
  for (FxSoloPatch& p : gFxSoloPatches) EmptySoloPatch(p, false);
  for (int i = 0; i < FX_MAX_CHOICES; ++i) {
    gFileFxNames[i][0] = '\0';
    gFileFxMap[i] = i;
  }
  ResetFxUseList();
  RefreshCurrentLists();
  gSessionModified = 1;
}

void ClearMixerFxPatches(int mixer) {
  if (mixer < 0 || mixer >= FX_MIXERS) return;
  for (int c = 0; c < FX_CHANNELS; ++c)
    for (int patch = 0; patch < 2; ++patch) {
      // Unlike the full clear, each use is released singly, since other mixers may still use the
      // same choices.
      EmptyChannelPatch(PatchOf(patch, mixer, c), true);
      SetFxPatchSwitch(mixer, c, patch, 0);
    }
  if (mixer == gCurrentMixer) RefreshCurrentLists();
  gSessionModified = 1;
}

// Only a change between zero and non-zero counts: switching on a value that is already 2 leaves it
// at 2 and returns without a redraw.
void SetFxPatchSwitch(int mixer, int channel, int patch, int on) {
  if (!ValidChannel(mixer, channel)) return;
  const int word = SwitchWord(channel, patch);
  int32_t& value = gChannelParams[mixer][channel][word];
  int32_t next = value;
  if (on != 0 && value == 0) next = 1;
  else if (on == 0 && value != 0) next = 0;
  if (next == value) return;
  value = next;
  // The stored copy follows the live value, so the two agree on the switch. Redrawing is needed
  // only for the current mixer and only when the channel has a strip.
  gStoredParams[mixer][channel][word] = next;
  if (mixer != gCurrentMixer) return;
  const int strip = ChannelToStrip(mixer, channel);
  if (strip >= 0) RedrawParamInAllViews(strip, word);
}

// Only marks slots empty; no instance is stopped or destroyed and no choice released. With
// plug-ins loaded, ClearAllFxPatches is the one that also ends the instances.
void EmptyAllFxPatches() {
  FxScopedLock lock(gFxPatchLock);
  for (int m = 0; m < FX_MIXERS; ++m)
    for (int c = 0; c < FX_CHANNELS; ++c) {
      for (FxSlot& s : gFxPrePatches[m][c].slot) s = kEndSlot;
      for (FxSlot& s : gFxPostPatches[m][c].slot) s = kEndSlot;
      gFxPrePatches[m][c].started = gFxPostPatches[m][c].started = 0;
    }
  for (FxSoloPatch& p : gFxSoloPatches) {
    for (FxSoloSlot& s : p.slot) s = kEndSoloSlot;
    p.started = 0;
  }
}
