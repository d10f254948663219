// Effect patch edits for remote requests, by explicit slot: add (or append), remove, clear and
// move in the pre, post and solo patches, each told to every remote. A patch keeps at most 63
// effects; an add that finds no room changes nothing.
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/net_codec.h"
#include "links/net_host.h"
#include "model/model.h"

namespace {

// Edits the effect patches of channels and solo buses, for two callers. ExecuteFxPatchRequest
// applies a remote's request on the host, and MirrorFxPatchChange repeats a host's edit on a
// remote, both through the same add, remove and move functions. Those check their arguments,
// change slots under gFxPatchLock, start or stop instances outside it, then send the change on and
// mark the session modified. Clears go to separate patch-clearing functions. A hostInstance of 0
// or more marks a mirrored add.
constexpr int kMaxEffects = FX_PATCH_SLOTS - 1;

int32_t I32(const uint8_t* payload, int index) { return NetWord(payload, index); }

bool ValidChannel(int32_t mixer, int32_t channel) {
  return mixer >= 0 && mixer < FX_MIXERS && channel >= 0 && channel < FX_CHANNELS;
}
// gFxChoiceCount is a variable, so the fixed FX_MAX_CHOICES is tested as well.
bool ValidChoice(int32_t choice) { return choice >= 0 && choice < gFxChoiceCount && choice < FX_MAX_CHOICES; }

// Effects are packed from slot 0 and the first choice of -1 ends them, so the count is also the
// slot an append uses. The last slot is never counted.
template <typename Patch>
int EffectCount(const Patch& p) {
  int n = 0;
  while (n < kMaxEffects && p.slot[n].choice != -1) ++n;
  return n;
}

// Called once the arguments have passed and before the slots change, so a refused edit adds no
// undo point. Moves do not call it.
void Undo(const char* name) {
  std::snprintf(gUndoPointName, UNDO_POINT_NAME_CHARS, "%s", name);
  AddUndoPoint(0, 2);
}

// The arguments travel through the shared gNetArgs, so they are filled right before the send;
// callers pass 0 for those a message does not use.
void Tell(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  gNetArgs.A = a;
  gNetArgs.B = b;
  gNetArgs.C = c;
  gNetArgs.D = d;
  gNetArgs.E = e;
  SendToRemotes(type, 0, NET_DEST_ALL, 0);
}

// gStripOrder maps a strip to its channel: if strip 4 holds channel 17, a gHotStrip of 4 matches
// channel 17 only. The range test must precede the index.
bool HotChannel(int mixer, int channel) {
  return mixer == gCurrentMixer && gHotStrip >= 0 && gHotStrip < FX_CHANNELS && gStripOrder[mixer][gHotStrip] == channel;
}

FxPatch& ChannelPatch(int post, int mixer, int channel) {
  return post ? gFxPostPatches[mixer][channel] : gFxPrePatches[mixer][channel];
}

// ---- Pre and post patches ---------------------------------------------------------------------
// A remote mirrors its host's edit: the host's instance goes into the slot, with a local
// counterpart where the choice has one.
int32_t MirrorInstance(int mixer, int32_t choice, int channel, int solo, int32_t hostInstance) {
  if (MapHostFxToLocal(choice) >= 0) {
    const int32_t local = CreateFxInstance(mixer, choice, channel, solo);
    // A local instance survives only if it got the host's number. For host instance 3, a local 3
    // is kept and a local 5 destroyed; the slot receives 3 either way.
    if (local != -1 && local != hostInstance) DestroyFxInstance(choice, local);
  }
  return hostInstance;
}

// Slot -1 appends, and any other slot must lie in 0..count so that no gap arises. True means the
// arguments were accepted, even if no instance could be created.
bool AddChannelFx(int post, int32_t mixer, int32_t channel, int32_t choice, int32_t slot, int32_t hostInstance = -1) {
  if (!ValidChannel(mixer, channel) || !ValidChoice(choice)) return false;
  FxPatch& p = ChannelPatch(post, mixer, channel);
  const int count = EffectCount(p);
  if (slot == -1) slot = count;
  if (slot < 0 || slot > count || count >= kMaxEffects) return false;
  Undo(post ? "_Add Pst FX" : "_Add Pre FX");
  const int32_t instance = hostInstance >= 0 ? MirrorInstance(mixer, choice, channel, 0, hostInstance)
                                             : CreateFxInstance(mixer, choice, channel, 0);
  if (instance == -1) return true;
  {
    FxScopedLock lock(gFxPatchLock);
    // Runs from the end down so that no slot is overwritten before it is copied. Since count is
    // below kMaxEffects, the last slot receives an empty one and the patch keeps its end mark.
    for (int s = FX_PATCH_SLOTS - 2; s >= slot; --s) p.slot[s + 1] = p.slot[s];
    p.slot[slot] = FxSlot{choice, instance, -1, nullptr, 0};
  }
  // The last argument tells the patches apart: 0 pre, 1 post, and 2 in the solo add.
  if (gEngineRunning != 0) StartFxInstance(choice, instance, mixer, channel, slot, post);
  if (HotChannel(mixer, channel)) RefreshFxPatchLists(channel);
  SetFxPatchSwitch(mixer, channel, post, 1);
  RetainFxChoice(choice);
  // Sends the resolved slot rather than -1, together with the instance, because a mirror refuses
  // negative values for both.
  Tell(post ? NM_ADD_POST_FX : NM_ADD_PRE_FX, mixer, channel, choice, slot, instance);
  gSessionModified = 1;
  return true;
}

bool RemoveChannelFx(int post, int32_t mixer, int32_t channel, int32_t slot) {
  if (!ValidChannel(mixer, channel)) return false;
  FxPatch& p = ChannelPatch(post, mixer, channel);
  const int count = EffectCount(p);
  if (slot < 0 || slot >= count) return false;
  Undo(post ? "_Rem Pst FX" : "_Rem Pre FX");
  // Copied first, since the shift overwrites the slot while the stop and destroy calls below still
  // need its values.
  const FxSlot was = p.slot[slot];
  ReleaseFxChoice(was.choice);
  {
    FxScopedLock lock(gFxPatchLock);
    // Closes the gap: removing slot 1 of 3 moves slot 2 to 1 and the empty slot 3 to 2.
    for (int s = slot; s < FX_PATCH_SLOTS - 1; ++s) p.slot[s] = p.slot[s + 1];
    p.slot[FX_PATCH_SLOTS - 1] = FxSlot{-1, -1, -1, nullptr, 0};
    if (gEngineRunning != 0 && count == 1) p.started = 0;
  }
  // Runs after the slot has left the patch, so code that takes gFxPatchLock no longer finds the
  // instance there.
  if (gEngineRunning != 0) StopFxInstance(was.choice, was.instance);
  DestroyFxInstance(was.choice, was.instance);
  // Every add turns the switch on; only removing the last effect turns it off.
  if (count == 1) SetFxPatchSwitch(mixer, channel, post, 0);
  if (HotChannel(mixer, channel)) RefreshFxPatchLists(channel);
  Tell(post ? NM_REMOVE_POST_FX : NM_REMOVE_PRE_FX, mixer, channel, slot, 0, 0);
  gSessionModified = 1;
  return true;
}

// Swaps with the neighbour, up being slot - 1. With 3 effects, slot 0 cannot go up and slot 2
// cannot go down.
bool MoveChannelFx(int post, int32_t mixer, int32_t channel, int32_t slot, int32_t up) {
  if (!ValidChannel(mixer, channel) || (up != 0 && up != 1)) return false;
  FxPatch& p = ChannelPatch(post, mixer, channel);
  const int count = EffectCount(p);
  const int other = up ? slot - 1 : slot + 1;
  if (slot < 0 || slot >= count || other < 0 || other >= count) return false;
  {
    FxScopedLock lock(gFxPatchLock);
    FxSlot& a = p.slot[slot];
    FxSlot& b = p.slot[other];
    // Only these three fields travel; the rest of each slot stays at its position.
    std::swap(a.choice, b.choice);
    std::swap(a.instance, b.instance);
    std::swap(a.sideChainSource, b.sideChainSource);
  }
  if (HotChannel(mixer, channel)) RefreshFxPatchLists(channel);
  Tell(post ? NM_MOVE_POST_FX : NM_MOVE_PRE_FX, mixer, channel, slot, up, 0);
  gSessionModified = 1;
  return true;
}

// ---- Solo patches -----------------------------------------------------------------------------
bool AddSoloFxAt(int32_t bus, int32_t choice, int32_t slot, int32_t hostInstance = -1) {
  if (bus < 0 || bus > 1 || !ValidChoice(choice)) return false;
  FxSoloPatch& p = gFxSoloPatches[bus];
  const int count = EffectCount(p);
  if (slot == -1) slot = count;
  if (slot < 0 || slot > count || count >= kMaxEffects) return false;
  Undo("_Add Solo FX");
  // Solo patches belong to no mixer, so mixer 0 is passed and the bus stands in the channel's
  // place, with the solo argument set to 1.
  const int32_t instance = hostInstance >= 0 ? MirrorInstance(0, choice, bus, 1, hostInstance)
                                             : CreateFxInstance(0, choice, bus, 1);
  if (instance == -1) return true;
  {
    FxScopedLock lock(gFxPatchLock);
    for (int s = FX_PATCH_SLOTS - 2; s >= slot; --s) p.slot[s + 1] = p.slot[s];
    p.slot[slot] = FxSoloSlot{choice, instance, 0};
  }
  if (gEngineRunning != 0) StartFxInstance(choice, instance, 0, bus, slot, 2);
  RetainFxChoice(choice);
  Tell(NM_ADD_SOLO_FX, bus, choice, slot, instance, 0);
  gSessionModified = 1;
  return true;
}

// Works as the channel removal does, but without a patch switch or list refresh.
bool RemoveSoloFxAt(int32_t bus, int32_t slot) {
  if (bus < 0 || bus > 1) return false;
  FxSoloPatch& p = gFxSoloPatches[bus];
  const int count = EffectCount(p);
  if (slot < 0 || slot >= count) return false;
  Undo("_Rem Solo FX");
  const FxSoloSlot was = p.slot[slot];
  ReleaseFxChoice(was.choice);
  {
    FxScopedLock lock(gFxPatchLock);
    for (int s = slot; s < FX_PATCH_SLOTS - 1; ++s) p.slot[s] = p.slot[s + 1];
    p.slot[FX_PATCH_SLOTS - 1] = FxSoloSlot{-1, -1, 0};
    if (gEngineRunning != 0 && count == 1) p.started = 0;
  }
  if (gEngineRunning != 0) StopFxInstance(was.choice, was.instance);
  DestroyFxInstance(was.choice, was.instance);
  Tell(NM_REMOVE_SOLO_FX, bus, slot, 0, 0, 0);
  gSessionModified = 1;
  return true;
}

bool MoveSoloFxAt(int32_t bus, int32_t slot, int32_t up) {
  if (bus < 0 || bus > 1 || (up != 0 && up != 1)) return false;
  FxSoloPatch& p = gFxSoloPatches[bus];
  const int count = EffectCount(p);
  const int other = up ? slot - 1 : slot + 1;
  if (slot < 0 || slot >= count || other < 0 || other >= count) return false;
  {
    FxScopedLock lock(gFxPatchLock);
    std::swap(p.slot[slot].choice, p.slot[other].choice);
    std::swap(p.slot[slot].instance, p.slot[other].instance);
  }
  Tell(NM_MOVE_SOLO_FX, bus, slot, up, 0, 0);
  gSessionModified = 1;
  return true;
}

}  // namespace

// No length is passed, so the payload must already have passed the layout check. An edit that is
// refused is dropped without an error reply.
void ExecuteFxPatchRequest(int64_t requester, int32_t type, const uint8_t* payload) {
  switch (type) {
    case NM_ADD_PRE_FX_REQ:
    case NM_ADD_POST_FX_REQ:
      AddChannelFx(type == NM_ADD_POST_FX_REQ, I32(payload, 0), I32(payload, 1), I32(payload, 2), I32(payload, 3));
      // The requester waits for this whether or not the add was made.
      SendToRemotes(NM_END_OF_LIST, 0, requester, 0);
      break;
    case NM_REMOVE_PRE_FX_REQ:
    case NM_REMOVE_POST_FX_REQ:
      RemoveChannelFx(type == NM_REMOVE_POST_FX_REQ, I32(payload, 0), I32(payload, 1), I32(payload, 2));
      break;
    case NM_CLEAR_PRE_FX_REQ:
    case NM_CLEAR_POST_FX_REQ:
      if (ValidChannel(I32(payload, 0), I32(payload, 1))) {
        if (type == NM_CLEAR_PRE_FX_REQ) ClearPrePatch(I32(payload, 0), I32(payload, 1), 1);
        else ClearPostPatch(I32(payload, 0), I32(payload, 1), 1);
      }
      break;
    case NM_MOVE_PRE_FX_REQ:
    case NM_MOVE_POST_FX_REQ:
      MoveChannelFx(type == NM_MOVE_POST_FX_REQ, I32(payload, 0), I32(payload, 1), I32(payload, 2), I32(payload, 3));
      break;
    case NM_ADD_SOLO_FX_REQ: AddSoloFxAt(I32(payload, 0), I32(payload, 1), I32(payload, 2)); break;
    case NM_REMOVE_SOLO_FX_REQ: RemoveSoloFxAt(I32(payload, 0), I32(payload, 1)); break;
    case NM_CLEAR_SOLO_FX_REQ:
      if (I32(payload, 0) == 0 || I32(payload, 0) == 1) ClearSoloPatch(I32(payload, 0));
      break;
    case NM_MOVE_SOLO_FX_REQ: MoveSoloFxAt(I32(payload, 0), I32(payload, 1), I32(payload, 2)); break;
    default: break;
  }
}

// The first two words are read before the type is known, so every payload needs at least 8 bytes.
int32_t MirrorFxPatchChange(int32_t type, const uint8_t* payload) {
  const int32_t a = I32(payload, 0), b = I32(payload, 1);
  bool applied = false;
  switch (type) {
    case NM_ADD_PRE_FX:
    case NM_ADD_POST_FX:
      // Refused before the call, because a negative instance would make AddChannelFx create its
      // own, and slot -1 would append.
      applied = I32(payload, 4) >= 0 && I32(payload, 3) >= 0 &&
                AddChannelFx(type == NM_ADD_POST_FX, a, b, I32(payload, 2), I32(payload, 3), I32(payload, 4));
      break;
    case NM_REMOVE_PRE_FX:
    case NM_REMOVE_POST_FX: applied = RemoveChannelFx(type == NM_REMOVE_POST_FX, a, b, I32(payload, 2)); break;
    case NM_CLEAR_PRE_FX:
    case NM_CLEAR_POST_FX:
      applied = ValidChannel(a, b);
      if (applied && type == NM_CLEAR_PRE_FX) ClearPrePatch(a, b, 1);
      else if (applied) ClearPostPatch(a, b, 1);
      break;
    case NM_MOVE_PRE_FX:
    case NM_MOVE_POST_FX: applied = MoveChannelFx(type == NM_MOVE_POST_FX, a, b, I32(payload, 2), I32(payload, 3)); break;
    case NM_ADD_SOLO_FX:
      // With a bus in place of mixer and channel, the slot is word 2 and the instance word 3, one
      // earlier than in the channel messages.
      applied = I32(payload, 3) >= 0 && I32(payload, 2) >= 0 && AddSoloFxAt(a, b, I32(payload, 2), I32(payload, 3));
      break;
    case NM_REMOVE_SOLO_FX: applied = RemoveSoloFxAt(a, b); break;
    case NM_CLEAR_SOLO_FX:
      applied = a == 0 || a == 1;
      if (applied) ClearSoloPatch(a);
      break;
    case NM_MOVE_SOLO_FX: applied = MoveSoloFxAt(a, b, I32(payload, 2)); break;
    default: break;
  }
  // A type not listed above also ends here as 1.
  return applied ? 0 : 1;
}
