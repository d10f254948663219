// Patch edits at the patch windows' selection: add, remove, move and open the editor of an
// effect of the hot channel's pre or post patch or of the shown solo bus's patch. Each keeps the
// slots, the window's list, the plug-in instance, the channel's FX switch, the choices in use
// and the connected consoles in step; slots change only under gFxPatchLock, plug-in calls are
// made outside it.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "links/net_host.h"
#include "model/model.h"

namespace {

// Carries out each edit through a PatchRef, which gives the three patches one interface, so that
// Add, Remove, Move and OpenEditor are written once and the public functions mainly check or clamp
// the mixer, channel and bus. On a remote an add, remove or move ends after sending a request to
// the host and changes no slot. Elsewhere the order matters: a new instance is created and put
// into its slot before it is started, and a removed one leaves its slot before it is stopped and
// destroyed. A host then announces the finished edit to its remotes.
constexpr FxSlot kEndSlot{-1, -1, -1, nullptr, 0};
constexpr FxSoloSlot kEndSoloSlot{-1, -1, 0};

void Warn(const char* text) { ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

void Undo(const char* name) {
  std::snprintf(gUndoPointName, UNDO_POINT_NAME_CHARS, "%s", name);
  AddUndoPoint(0, 2);
}

// Overwrites gNetArgs even when nothing is sent. A remote stays silent while it applies a change
// from the host, since otherwise it would send that change back.
void Send(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
  gNetArgs.A = a;
  gNetArgs.B = b;
  gNetArgs.C = c;
  gNetArgs.D = d;
  gNetArgs.E = e;
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) SendToHost(type);
  else if (gNetworkMode == NET_MODE_HOST) SendToRemotes(type, 0, NET_DEST_ALL, 0);
}

// Returns FX_CHANNELS, one past the last channel, when there is no valid mixer or hot strip, so
// callers can test for less than that.
int HotChannel() {
  if (gCurrentMixer < 0 || gCurrentMixer >= FX_MIXERS || gHotStrip < 0 || gHotStrip >= FX_CHANNELS) return FX_CHANNELS;
  return gStripOrder[gCurrentMixer][gHotStrip];
}

// What differs between the pre, post and solo patches.
struct PatchKind {
  int kind;  // 0 pre, 1 post, 2 solo
  HWND* window;
  HWND* list;
  const char* addUndo;
  const char* removeUndo;
  // A remote sends the request to the host; the host sends the message to its remotes once it has
  // made the change.
  int32_t addRequest, addMessage, removeRequest, removeMessage, moveRequest, moveMessage;
};
const PatchKind kPre{0, &gFxPrePatchesWindow, &gFxPrePatchList, "_Add Pre FX", "_Rem Pre FX", NM_ADD_PRE_FX_REQ,
                     NM_ADD_PRE_FX, NM_REMOVE_PRE_FX_REQ, NM_REMOVE_PRE_FX, NM_MOVE_PRE_FX_REQ, NM_MOVE_PRE_FX};
const PatchKind kPost{1, &gFxPostPatchesWindow, &gFxPostPatchList, "_Add Pst FX", "_Rem Pst FX", NM_ADD_POST_FX_REQ,
                      NM_ADD_POST_FX, NM_REMOVE_POST_FX_REQ, NM_REMOVE_POST_FX, NM_MOVE_POST_FX_REQ, NM_MOVE_POST_FX};
const PatchKind kSolo{2, &gFxSoloPatchesWindow, &gFxSoloPatchList, "_Add Solo FX", "_Rem Solo FX", NM_ADD_SOLO_FX_REQ,
                      NM_ADD_SOLO_FX, NM_REMOVE_SOLO_FX_REQ, NM_REMOVE_SOLO_FX, NM_MOVE_SOLO_FX_REQ, NM_MOVE_SOLO_FX};

// One patch as the edits see it: the slot table of either shape.
struct PatchRef {
  const PatchKind& k;
  int mixer, channel;  // solo: mixer 0, channel = the bus
  // One of the two tables is set and the other stays null; the methods below choose the slot type
  // by testing slots.
  FxSlot* slots = nullptr;
  FxSoloSlot* soloSlots = nullptr;
  int32_t* started = nullptr;

  // Doesn't check the indexes: callers must pass a mixer, channel or bus that is in range.
  PatchRef(const PatchKind& kind, int m, int c) : k(kind), mixer(m), channel(c) {
    if (k.kind == 2) {
      soloSlots = gFxSoloPatches[c].slot;
      started = &gFxSoloPatches[c].started;
    } else {
      FxPatch& p = k.kind == 0 ? gFxPrePatches[m][c] : gFxPostPatches[m][c];
      slots = p.slot;
      started = &p.started;
    }
  }
  int32_t Choice(int s) const { return slots ? slots[s].choice : soloSlots[s].choice; }
  int32_t Instance(int s) const { return slots ? slots[s].instance : soloSlots[s].instance; }
  // Relies on the used slots being contiguous, since the first -1 ends the count.
  int Count() const {
    int n = 0;
    while (n < FX_PATCH_SLOTS && Choice(n) != -1) ++n;
    return n;
  }
  // Whether the window's list shows this patch.
  bool Shown() const {
    if (*k.list == nullptr) return false;
    if (k.kind == 2) return channel == gSoloPatchBusShown;
    return mixer == gCurrentMixer && channel == HotChannel();
  }
  // Lock held by the caller.
  void InsertAt(int pos, int32_t choice, int32_t instance) {
    if (slots) {
      // Shifts from the end so that no slot is overwritten before it is copied. With A, B and an
      // insert at 1 the result is A, new, B. Whatever was in the last slot is lost, so the caller
      // must keep that one free.
      for (int s = FX_PATCH_SLOTS - 1; s > pos; --s) slots[s] = slots[s - 1];
      slots[pos] = FxSlot{choice, instance, -1, nullptr, 0};
    } else {
      for (int s = FX_PATCH_SLOTS - 1; s > pos; --s) soloSlots[s] = soloSlots[s - 1];
      soloSlots[pos] = FxSoloSlot{choice, instance, 0};
    }
  }
  void RemoveAt(int pos) {
    if (slots) {
      for (int s = pos; s < FX_PATCH_SLOTS - 1; ++s) slots[s] = slots[s + 1];
      // Restores the end mark, as the shift leaves the last slot doubled.
      slots[FX_PATCH_SLOTS - 1] = kEndSlot;
    } else {
      for (int s = pos; s < FX_PATCH_SLOTS - 1; ++s) soloSlots[s] = soloSlots[s + 1];
      soloSlots[FX_PATCH_SLOTS - 1] = kEndSoloSlot;
    }
  }
  void Swap(int a, int b) {
    // Whole slots change places, so the instance, the side chain and the prepared flag stay with
    // their effect.
    if (slots) std::swap(slots[a], slots[b]);
    else std::swap(soloSlots[a], soloSlots[b]);
  }
};

void SelectOnly(HWND list, int row) {
  if (list == nullptr) return;
  SendMessage(list, LB_SETSEL, FALSE, -1);
  if (row >= 0) SendMessage(list, LB_SETSEL, TRUE, row);
}

// The row text of a slot's choice: its name, or the file's name between "<<" and ">>".
void RowText(int32_t choice, char* out, size_t size) {
  if (choice >= FX_UNAVAILABLE) {
    const int32_t file = choice - FX_UNAVAILABLE;
    std::snprintf(out, size, "<<%s>>", file < FX_MAX_CHOICES ? gFileFxNames[file] : "");
  } else if (choice >= 0 && choice < FX_MAX_CHOICES) {
    std::snprintf(out, size, "%s", gFxChoiceNames[choice]);
  } else {
    out[0] = '\0';
  }
}

// A choice of -1 stands for the one GetSelectedFxChoice reports. Returns the instance, or -1 when
// nothing was added here, which includes a request sent by a remote.
int32_t Add(PatchRef p, int32_t choice, int openEditor) {
  if (choice == -1) choice = GetSelectedFxChoice();
  if (choice < 0 || choice >= gFxChoiceCount) return -1;
  const int count = p.Count();
  const bool shown = p.Shown();
  const int rows = shown ? static_cast<int>(SendMessage(*p.k.list, LB_GETCOUNT, 0, 0)) : count + 1;
  // The last slot has to stay an end mark, so a patch of N slots takes N - 1 effects.
  if (rows >= FX_PATCH_SLOTS || count >= FX_PATCH_SLOTS - 1) {
    Warn("Maximum FX Assigned To This Patch!");
    return -1;
  }
  int pos = shown ? GetSelectedPatchRow(*p.k.list, 1) : -1;
  if (pos < 0 || pos > count) pos = count;
  if (gNetworkMode == NET_MODE_REMOTE) {
    if (p.k.kind == 2) Send(p.k.addRequest, p.channel, choice, pos, -1, 0);
    else Send(p.k.addRequest, p.mixer, p.channel, choice, pos, 0);
    return -1;
  }
  Undo(p.k.addUndo);
  const int32_t instance = CreateFxInstance(p.mixer, choice, p.channel, p.k.kind == 2 ? 1 : 0);
  // Nothing has been put into the list or the slots yet, so a failed create needs no unwinding
  // there.
  if (instance == -1) return -1;
  if (shown) {
    char text[FX_NAME_CHARS + 8];
    RowText(choice, text, sizeof text);
    SendMessage(*p.k.list, LB_INSERTSTRING, pos, reinterpret_cast<LPARAM>(text));
    // Selects the row that stood at pos, so the next add lands behind this one: an add at 2 is
    // followed by one at 3.
    SelectOnly(*p.k.list, pos + 1);
  }
  {
    FxScopedLock lock(gFxPatchLock);
    p.InsertAt(pos, choice, instance);
  }
  if (gEngineRunning != 0) StartFxInstance(choice, instance, p.mixer, p.channel, pos, p.k.kind);
  if (p.k.kind != 2) SetFxPatchSwitch(p.mixer, p.channel, p.k.kind, 1);
  RetainFxChoice(choice);
  if (openEditor) {
    if (p.k.kind == 0) OpenPreFxEditor(pos, p.channel);
    else if (p.k.kind == 1) OpenPostFxEditor(pos, p.channel);
    else OpenSoloFxEditor(pos, p.channel);
  }
  if (gNetworkMode == NET_MODE_HOST) {
    if (p.k.kind == 2) Send(p.k.addMessage, p.channel, choice, pos, instance, 0);
    else Send(p.k.addMessage, p.mixer, p.channel, choice, pos, instance);
  }
  gSessionModified = 1;
  return instance;
}

void Remove(PatchRef p) {
  if (p.k.kind != 2 && (p.channel < 0 || p.channel >= FX_CHANNELS)) return;
  const int row = GetSelectedPatchRow(*p.k.list, 0);
  const int count = p.Count();
  if (row < 0 || row >= count) return;
  if (gNetworkMode == NET_MODE_REMOTE) {
    if (p.k.kind == 2) Send(p.k.removeRequest, p.channel, row, 0, 0, 0);
    else Send(p.k.removeRequest, p.mixer, p.channel, row, 0, 0);
    return;
  }
  Undo(p.k.removeUndo);
  if (p.Shown()) {
    SendMessage(*p.k.list, LB_DELETESTRING, row, 0);
    SelectOnly(*p.k.list, row);
  }
  const bool running = gEngineRunning != 0;
  // Cleared while the slot is still filled, so the patch counts as not started before its last
  // effect goes.
  if (count == 1 && running) *p.started = 0;
  // Copied first, since RemoveAt overwrites the row and the calls below still need both.
  const int32_t choice = p.Choice(row), instance = p.Instance(row);
  ReleaseFxChoice(choice);
  {
    FxScopedLock lock(gFxPatchLock);
    p.RemoveAt(row);
  }
  if (running) StopFxInstance(choice, instance);
  // The slot is gone by now, so code that walks the slots under the lock can't reach the instance.
  DestroyFxInstance(choice, instance);
  // The count dates from before the removal, so 1 means the patch is now empty.
  if (p.k.kind != 2 && count == 1) SetFxPatchSwitch(p.mixer, p.channel, p.k.kind, 0);
  if (gNetworkMode == NET_MODE_HOST) {
    if (p.k.kind == 2) Send(p.k.removeMessage, p.channel, row, 0, 0, 0);
    else Send(p.k.removeMessage, p.mixer, p.channel, row, 0, 0);
  }
  gSessionModified = 1;
}

void Move(PatchRef p, int direction) {
  if (p.k.kind != 2 && (p.channel < 0 || p.channel >= FX_CHANNELS)) return;
  const int row = GetSelectedPatchRow(*p.k.list, 0);
  const int count = p.Count();
  if (row < 0 || row >= count) return;
  // Direction 1 is up, anything else down; row 0 moved up gives -1 and is refused below.
  const int to = direction == 1 ? row - 1 : row + 1;
  if (to < 0 || to >= count) return;
  if (gNetworkMode == NET_MODE_REMOTE) {
    if (p.k.kind == 2) Send(p.k.moveRequest, p.channel, row, direction, 0, 0);
    else Send(p.k.moveRequest, p.mixer, p.channel, row, direction, 0);
    return;
  }
  if (p.Shown()) {
    char text[FX_NAME_CHARS + 8];
    RowText(p.Choice(row), text, sizeof text);
    // Deleting first makes the target index right both ways: for A, B, C with row 0 going to 1,
    // the list becomes B, C and then B, A, C.
    SendMessage(*p.k.list, LB_DELETESTRING, row, 0);
    SendMessage(*p.k.list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(text));
    SelectOnly(*p.k.list, to);
  }
  {
    FxScopedLock lock(gFxPatchLock);
    // The instances stay as they are and only their order changes, so nothing is stopped or
    // started.
    p.Swap(row, to);
  }
  if (gNetworkMode == NET_MODE_HOST) {
    if (p.k.kind == 2) Send(p.k.moveMessage, p.channel, row, direction, 0, 0);
    else Send(p.k.moveMessage, p.mixer, p.channel, row, direction, 0);
  }
  gSessionModified = 1;
}

void OpenEditor(PatchRef p, int row, int soloFlag) {
  if (row == -1) row = GetSelectedPatchRow(*p.k.list, 0);
  if (row < 0 || row >= p.Count()) return;
  const int32_t choice = p.Choice(row);
  if (choice < 0 || choice > FX_CHOICE_LIMIT) return;
  OpenFxEditor(choice, p.Instance(row), p.channel, *p.k.window, soloFlag);
}

int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < FX_MIXERS ? gCurrentMixer : 0; }
int Bus(int bus) { return bus == 1 ? 1 : 0; }
int EditorChannel(int channel) { return channel > FX_CHANNELS - 1 ? FX_CHANNELS - 1 : channel < 0 ? 0 : channel; }

}  // namespace

// Returns a row only when exactly one is selected. A quiet caller can give -1 a meaning of its
// own, as Add does for the end of the patch; the others get a warning shown.
int GetSelectedPatchRow(HWND list, int quiet) {
  const LRESULT count = list != nullptr ? SendMessage(list, LB_GETSELCOUNT, 0, 0) : 0;
  if (count == 1) {
    int row = -1;
    SendMessage(list, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&row));
    return row;
  }
  if (!quiet) Warn(count > 1 ? "Multiple Items Are Currently Selected!" : "No Currently Selected Item(s)!");
  return -1;
}

int32_t AddPreFx(int channel, int32_t choice, int openEditor) {
  if (channel < 0 || channel >= FX_CHANNELS) return Warn("HotTrack Is On An Invalid Track For FX Patch!"), -1;
  return Add(PatchRef(kPre, Mixer(), channel), choice, openEditor);
}
int32_t AddPostFx(int channel, int32_t choice, int openEditor) {
  if (channel < 0 || channel >= FX_CHANNELS) return Warn("HotTrack Is On An Invalid Track For FX Patch!"), -1;
  return Add(PatchRef(kPost, Mixer(), channel), choice, openEditor);
}
void AddSoloFx(int bus, int32_t choice, int openEditor) { Add(PatchRef(kSolo, 0, Bus(bus)), choice, openEditor); }

void RemovePreFx(int channel) {
  if (channel >= 0 && channel < FX_CHANNELS) Remove(PatchRef(kPre, Mixer(), channel));
}
void RemovePostFx(int channel) {
  if (channel >= 0 && channel < FX_CHANNELS) Remove(PatchRef(kPost, Mixer(), channel));
}
void RemoveSoloFx(int bus) { Remove(PatchRef(kSolo, 0, Bus(bus))); }

void MovePreFx(int direction) {
  const int channel = HotChannel();
  if (channel < FX_CHANNELS) Move(PatchRef(kPre, Mixer(), channel), direction);
}
void MovePostFx(int direction) {
  const int channel = HotChannel();
  if (channel < FX_CHANNELS) Move(PatchRef(kPost, Mixer(), channel), direction);
}
void MoveSoloFx(int direction) { Move(PatchRef(kSolo, 0, Bus(gSoloPatchBusShown)), direction); }

// A channel out of range is clamped to 0 or FX_CHANNELS - 1 here, whereas AddPreFx refuses it with
// a warning and RemovePreFx ignores it.
void OpenPreFxEditor(int row, int channel) { OpenEditor(PatchRef(kPre, Mixer(), EditorChannel(channel)), row, 0); }
void OpenPostFxEditor(int row, int channel) { OpenEditor(PatchRef(kPost, Mixer(), EditorChannel(channel)), row, 0); }
// The last argument ends up in ownerSoloPatch, which tells bus 1 from channel 1.
void OpenSoloFxEditor(int row, int bus) { OpenEditor(PatchRef(kSolo, 0, Bus(bus)), row, 1); }
