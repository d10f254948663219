// The full session between consoles, host side: the whole session to one remote or to all, the
// syncs after a load, and the file transfer in both directions (sent by the host, written by
// the remote into its Mix folder).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
// A single destination that left (or is being closed) takes nothing more.
bool DestinationGone(int64_t destination) {
  // Zero or less stands for no single remote, so only the end of hosting or of the connection
  // counts as gone.
  if (destination <= 0) return gNetworkMode != NET_MODE_HOST || !gNetConnected;
  const int slot = FindSlotOfSocket(static_cast<uint64_t>(destination), 1);
  return slot < 0 || gRemoteSlots[slot].closing != 0;
}

// The frame's content does not pass through here: callers set gNetArgs and gNetSessionArgs before
// each call.
void Send(int32_t type, int64_t destination) { SendToRemotes(type, 0, destination, 0); }

void SendPatch(int64_t destination, int32_t kind, int mixer, int channel, int slot, int32_t choice,
               int32_t instance) {
  const int32_t record[6] = {kind, mixer, channel, slot, choice, instance};
  // 0 marks a real record; the end entry of the patch list is sent with -1 here.
  gNetSessionArgs.P1 = 0;
  // record lives on this stack frame, so the pointer is cleared again before returning.
  gNetArgs.S = record;
  Send(NM_SESSION_FX_PATCH, destination);
  gNetArgs.S = nullptr;
}

void SendChannelPatch(int64_t destination, int32_t kind, int mixer, int channel, const FxSlot* slots) {
  // The chain ends at the first negative choice. One at or above FX_UNAVAILABLE is left out but
  // still counts as a slot: if the middle one of three is unavailable, slots 0 and 2 are sent.
  for (int s = 0; s < FX_PATCH_SLOTS && slots[s].choice >= 0; ++s)
    if (slots[s].choice < FX_UNAVAILABLE) SendPatch(destination, kind, mixer, channel, s, slots[s].choice, slots[s].instance);
}

// The state of every choice in use, in use-list order, then the end entry.
void SendFxStates(int64_t destination) {
  // Static, so the large buffer is kept from one sync to the next.
  static std::vector<uint8_t> state;
  state.resize(static_cast<size_t>(gMaxFxStateBytes));
  const int32_t limit = gFxChoiceCount < FX_MAX_CHOICES ? gFxChoiceCount : FX_MAX_CHOICES;
  for (int32_t i = 0; i < limit && !DestinationGone(destination); ++i) {
    const int32_t choice = gFxUseList[i];
    if (choice < 0 || choice >= FX_MAX_CHOICES) break;
    // The plug-in gets the whole room a state may take; a state too large for a frame goes with
    // length 0 (the frame builder decides).
    int32_t n = gFileGetFxState ? gFileGetFxState(choice, state.data(), -1, gSessionPath)
                                : GetFxState(choice, state.data(), -1, gSessionPath, gMaxFxStateBytes);
    // A failed or oversized result becomes an empty state, so the choice itself is still sent.
    if (n < 0 || n > gMaxFxStateBytes) n = 0;
    gNetSessionArgs.P1 = choice;
    gNetArgs.C = n;
    gNetArgs.S = state.data();
    Send(NM_SESSION_FX_STATE, destination);
  }
  gNetArgs.S = nullptr;
  gNetArgs.C = 0;
  // The remote stays in its state phase until this entry comes, and would refuse the patches that
  // follow.
  gNetSessionArgs.P1 = -1;
  Send(NM_SESSION_FX_STATE, destination);
}

void SendScenes(int64_t destination) {
  uint32_t used = 0;
  while (gSceneTable != nullptr && used < gSceneCapacity && gSceneTable[used].used != SCENE_END_RECORD) ++used;
  // The end record goes with them; a full table has none to send.
  int32_t n = static_cast<int32_t>(gSceneTable != nullptr && used < gSceneCapacity ? used + 1 : used);
  int32_t p = 0;
  // A full frame is sent while at least NET_SCENES_PER_FRAME records are left. The remote takes a
  // shorter frame as the last, so exactly 50 records go as a frame of 50 and then one of 0,
  // starting at 50.
  while (n > NET_SCENES_PER_FRAME - 1 && !DestinationGone(destination)) {
    gNetSessionArgs.P1 = NET_SCENES_PER_FRAME;
    gNetSessionArgs.P2 = p;
    gNetArgs.S = gSceneTable + p;
    Send(NM_SESSION_SCENES, destination);
    p += NET_SCENES_PER_FRAME;
    n -= NET_SCENES_PER_FRAME;
  }
  // This frame goes out even with no records left, since it is what closes the list.
  gNetSessionArgs.P1 = n;
  gNetSessionArgs.P2 = p;
  gNetArgs.S = n > 0 ? gSceneTable + p : nullptr;
  Send(NM_SESSION_SCENES, destination);
  gNetArgs.S = nullptr;
}
}  // namespace

// =============================================================================================
// Full session
// =============================================================================================
namespace {
void SendSessionFrames(int64_t destination) {
  SessionSettings settings{};
  CurrentSessionSettings(settings);
  gNetArgs.S = &settings;
  // From here on the order of the sends must match the phases in ApplySessionFrame; a frame moved
  // out of place makes the remote drop the transfer.
  Send(NM_SESSION_FORMAT, destination);
  gNetArgs.S = nullptr;

  for (int m = 0; m < MIXER_COUNT; ++m) {
    // Tested once per mixer rather than for each channel's frame.
    if (DestinationGone(destination)) return;  // a remote that left costs nothing more
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      gNetSessionArgs.P1 = m;
      gNetSessionArgs.P2 = c;
      Send(NM_SESSION_PARAMS, destination);
    }
  }
  Send(NM_SESSION_LABELS, destination);
  Send(NM_SESSION_ORDER, destination);
  SendFxStates(destination);

  for (int m = 0; m < MIXER_COUNT; ++m) {
    if (DestinationGone(destination)) return;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      SendChannelPatch(destination, 0, m, c, gFxPrePatches[m][c].slot);
      SendChannelPatch(destination, 1, m, c, gFxPostPatches[m][c].slot);
    }
  }
  for (int bus = 0; bus < 2; ++bus) {
    const FxSoloSlot* slots = gFxSoloPatches[bus].slot;
    // The rules of SendChannelPatch, repeated because solo slots are a type of their own. The bus
    // takes the place of the channel and the mixer is 0.
    for (int s = 0; s < FX_PATCH_SLOTS && slots[s].choice >= 0; ++s)
      if (slots[s].choice < FX_UNAVAILABLE) SendPatch(destination, 2, 0, bus, s, slots[s].choice, slots[s].instance);
  }
  // Ends the patch list and lets the remote go on to the groups, so it is needed even when no
  // patch was sent.
  gNetSessionArgs.P1 = -1;
  Send(NM_SESSION_FX_PATCH, destination);

  Send(NM_SESSION_GROUPS, destination);
  Send(NM_SESSION_SIGNAL_FLOW, destination);
  SendScenes(destination);
  Send(NM_SESSION_LATCHES, destination);
  char path[MAX_PATH];
  // The conversion works in place, so it gets a copy and gSessionPath keeps its local form.
  std::snprintf(path, sizeof path, "%s", gSessionPath);
  DrivePathToNetworkPath(path);
  // The remote reads this as the first word of the end frame and starts its own mirror if the
  // host's engine is running.
  gNetArgs.A = gEngineRunState.load();
  gNetArgs.S2 = path;
  Send(NM_SESSION_END, destination);
  gNetArgs.S2 = nullptr;
}
}  // namespace

// Does nothing unless this console is a connected host and destination is not 0; a positive
// destination is one remote's socket. The caller's gNetArgs are put back at the end because the
// frames overwrite them, while gNetSessionArgs are left cleared.
void SendFullSession(int64_t destination) {
  if (gNetworkMode != NET_MODE_HOST || !gNetConnected || destination == 0) return;
  const NetMessageArgs savedArgs = gNetArgs;
  gNetArgs = NetMessageArgs{};
  gNetSessionArgs = NetSessionArgs{};
  SendSessionFrames(destination);
  gNetSessionArgs = NetSessionArgs{};
  gNetArgs = savedArgs;
}

namespace {
void SyncRemotes(int64_t destination) {
  if (!gNetConnected) return;
  // The windows are updated even if no session is sent afterwards.
  UpdateAllWindows();
  if (destination > 0) {
    const int slot = FindSlotOfSocket(static_cast<uint64_t>(destination), 1);
    // A single destination gets the session only if it still has a slot and has declared itself a
    // remote.
    if (slot < 0 || gRemoteSlots[slot].declaredMode != NET_MODE_REMOTE) return;
  }
  if (gIdentifiedRemotes > 0) SendFullSession(destination);
}
}  // namespace

void SyncRemotesAfterSessionLoad(int64_t destination) { SyncRemotes(destination); }
void SyncRemotesAfterTemplateLoad(int64_t destination) { SyncRemotes(destination); }

// =============================================================================================
// File transfer: the host's send
// =============================================================================================
void SendFileToRemotes(const char* path, int64_t destination) {
  if (gNetworkMode != NET_MODE_HOST || path == nullptr) return;
  // Opened at its end, so that tellg gives the size before the read position returns to the start.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    ShowMessageBox(gMainWindow, "Trouble Opening File!\n(File Possibly No Longer Exists)", "WARNING!",
                   MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return;
  }
  const std::streamoff size = in.tellg();
  in.seekg(0);
  // This is settled before NM_FILE_BEGIN, so a file that cannot be read does not reach the remotes
  // at all.
  if (size < 0 || !in) {
    ShowMessageBox(gMainWindow, "Trouble Reading File!", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return;
  }
  const NetMessageArgs savedArgs = gNetArgs;
  gNetArgs.S2 = path;
  Send(NM_FILE_BEGIN, destination);
  gNetArgs.S2 = nullptr;
  uint8_t block[NET_FILE_BLOCK_BYTES];
  std::streamoff sent = 0;
  bool failed = false;
  // The size found at opening sets the amount: a file of two and a half blocks goes as two full
  // frames and one of half a block.
  while (sent < size) {
    in.read(reinterpret_cast<char*>(block), NET_FILE_BLOCK_BYTES);
    const std::streamsize got = in.gcount();
    if (got <= 0) {
      // Reading nothing counts as a failure only if the stream is bad. A file that has become
      // shorter just ends the loop, and NM_FILE_END still follows.
      failed = in.bad();
      break;
    }
    gNetArgs.A = static_cast<int32_t>(got);
    gNetArgs.S = block;
    Send(NM_FILE_DATA, destination);
    sent += got;
    if (in.bad()) {
      failed = true;
      break;
    }
  }
  gNetArgs = savedArgs;
  // Without NM_FILE_END the remote does not write what it has collected, so its old file stays as
  // it was.
  if (failed) {
    ShowMessageBox(gMainWindow, "Trouble Reading File!", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return;
  }
  Send(NM_FILE_END, destination);
}

// =============================================================================================
// File transfer: the remote's received file
// =============================================================================================
namespace {
// The received bytes are kept until the end and then written whole in place of the old file.
constexpr size_t kReceivedFileMaxBytes = 256u << 20;
// There is one such record, so one file is received at a time and a new begin discards an
// unfinished one.
struct ReceivedFile {
  bool open = false;
  char path[MAX_PATH] = "";
  std::vector<uint8_t> bytes;
};
ReceivedFile sReceived;

void CloseReceived() {
  sReceived.open = false;
  sReceived.path[0] = '\0';
  // Swapping with an empty vector gives the memory back, which clear would not have to do.
  std::vector<uint8_t>().swap(sReceived.bytes);
}

void WriteTrouble() {
  ShowMessageBox(gMainWindow, "Trouble Writing File!", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
  // Closing makes the data and end frames that follow do nothing, so the message appears once per
  // file.
  CloseReceived();
}
}  // namespace

bool ReceivedFileTarget(const char* name, char* out) {
  if (name == nullptr) return false;
  // Only the last part of the sent name counts, whichever separator it uses.
  const char* part = name;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') part = p + 1;
  // A name that ends in a separator leaves an empty part and is refused here, as are the two
  // directory names.
  if (part[0] == '\0' || std::strcmp(part, ".") == 0 || std::strcmp(part, "..") == 0) return false;
  const size_t n = std::strlen(gProgramFolder);
  // A folder "/opt/k" and a name "a.mix" give "/opt/k/Mix/a.mix"; an empty program folder gives
  // "Mix/a.mix".
  const char* separator = n > 0 && gProgramFolder[n - 1] != '/' ? "/" : "";
  const int written = std::snprintf(out, MAX_PATH, "%s%sMix/%s", gProgramFolder, separator, part);
  // out must hold MAX_PATH characters; a path that had to be cut is reported as a failure.
  return written > 0 && written < MAX_PATH;
}

void BeginReceivedFile(const char* name) {
  if (gNetworkMode != NET_MODE_REMOTE) return;
  // Done before the name is checked, so that after a refused name the data frames find nothing
  // open and are ignored.
  CloseReceived();
  char path[MAX_PATH];
  if (!ReceivedFileTarget(name, path)) {
    ShowMessageBox(gMainWindow,
                   "Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName "
                   "Characters.\nMake Sure There Is Enough Disk Space For The Operation.",
                   "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return;
  }
  std::snprintf(sReceived.path, sizeof sReceived.path, "%s", path);
  sReceived.open = true;
}

void WriteReceivedFile(const uint8_t* data, int32_t count) {
  if (gNetworkMode != NET_MODE_REMOTE || !sReceived.open) return;
  if (count <= 0 || data == nullptr) return;
  // The total is tested before the bytes are added, so the buffer does not grow past 256 MiB.
  if (sReceived.bytes.size() + static_cast<size_t>(count) > kReceivedFileMaxBytes) {
    WriteTrouble();
    return;
  }
  sReceived.bytes.insert(sReceived.bytes.end(), data, data + count);
}

void EndReceivedFile() {
  if (gNetworkMode != NET_MODE_REMOTE || !sReceived.open) return;
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%s", sReceived.path);
  // ReceivedFileTarget puts "Mix/" before the name, so the cut leaves the Mix folder, which is
  // created if it is missing.
  if (char* slash = std::strrchr(folder, '/')) *slash = '\0';
  if (GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES) CreateDirectory(folder, nullptr);
  // With no data frame between begin and end, this writes an empty file.
  if (!KuvWriteFileReplacing(sReceived.path, sReceived.bytes.data(), sReceived.bytes.size())) {
    WriteTrouble();
    return;
  }
  CloseReceived();
}
