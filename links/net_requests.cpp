// The host's decoder of remote requests: the hello exchange that admits a remote, the check of
// every request against the remote's rights, and each request's operation with its answer or
// echo. Every index, count and value is checked before it is used; a refused or out-of-range
// request changes nothing and sends nothing.
//
// Sections: reading / admission / answers / the decoder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_codec.h"
#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_crypto.h"

namespace {

// =============================================================================================
// Reading
// =============================================================================================
int32_t I32(const uint8_t* payload, int index) { return NetWord(payload, index); }

// The text after `ints` words (the layout check found its NUL inside the frame).
const char* TextAt(const uint8_t* payload, int ints) { return reinterpret_cast<const char*>(payload + 4 * ints); }

// Both ends are included. Called with gFxChoiceCount - 1 as high, an empty table gives the range 0
// to -1, so each index is refused without a separate test.
bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// A requested file path: a name inside one of the allowed folders, or a path that resolves inside
// one of them. Anything else is refused.
bool ResolveRequestPath(const char* requested, const char* folderA, const char* folderB, char* out) {
  namespace fs = std::filesystem;
  // A local copy is needed because NetworkPathToDrivePath works on the buffer in place. Text
  // longer than MAX_PATH - 1 is cut here, and the folder test below then judges the cut path.
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s", requested);
  NetworkPathToDrivePath(path);
  if (path[0] == '\0') return false;
  // folderA is tried first and the first folder that contains the result wins, whether or not the
  // file exists. A plain name such as "show1" therefore lands in folderA; folderB gets its turn
  // when folderA is unset or does not resolve, or when the path lies outside folderA.
  for (const char* folder : {folderA, folderB}) {
    if (folder == nullptr || folder[0] == '\0') continue;
    std::error_code e;
    // weakly_canonical resolves links and ".." in the part that exists and normalises the rest, so
    // a file about to be saved need not exist yet. The error_code form reports failure without
    // throwing, and that folder is then skipped.
    const fs::path base = fs::weakly_canonical(fs::path(folder), e);
    if (e || base.empty()) continue;
    // An absolute path is taken as it is and a relative one is joined to the folder. Both are
    // resolved before the comparison, so "../x" is judged by where it ends up and not by its
    // spelling.
    const fs::path candidate = fs::weakly_canonical(fs::path(path).is_absolute() ? fs::path(path) : base / path, e);
    if (e) continue;
    // The added slash makes the prefix end at a folder boundary: with base "/mix/shows",
    // "/mix/shows/a" passes but "/mix/shows2/a" does not. The size test also refuses the folder
    // itself, and the MAX_PATH test ensures that the result is copied to out whole.
    const std::string b = base.string() + "/";
    const std::string c = candidate.string();
    if (c.size() > b.size() && c.compare(0, b.size(), b) == 0 && c.size() < MAX_PATH) {
      std::snprintf(out, MAX_PATH, "%s", c.c_str());
      return true;
    }
  }
  // Here out has not been written, so callers may use it only after a true result.
  return false;
}

// The folder from the preferences comes before gSessionFolder, so a bare name goes to the user's
// choice when one is set. TemplatePath keeps the same order.
bool SessionPath(const char* requested, char* out) {
  return ResolveRequestPath(requested, gPrefs.sessionFolder, gSessionFolder, out);
}
bool TemplatePath(const char* requested, char* out) {
  return ResolveRequestPath(requested, gPrefs.templateFolder, gTemplateFolder, out);
}

// The frame's values come from gNetArgs, so the caller has to fill the fields that the type uses
// before this call.
void Reply(int64_t socket, int32_t type) { SendToRemotes(type, 0, socket, 0); }
// Overwrites A, B and C on each call, with zero for those not given, so no value of an earlier
// frame stays in them. D, S and S2 are left alone; a type that needs them must have them set
// beforehand.
void ReplyA(int64_t socket, int32_t type, int32_t a, int32_t b = 0, int32_t c = 0) {
  gNetArgs.A = a;
  gNetArgs.B = b;
  gNetArgs.C = c;
  Reply(socket, type);
}

// An operation's broadcast that must not return to the remote that asked for it.
struct EchoExcluded {
  // The former value is kept rather than assuming none, so these scopes can nest and the outer
  // exclusion returns when the inner one ends.
  int64_t saved;
  explicit EchoExcluded(int64_t requester) : saved(gEchoExcludeSocket) { gEchoExcludeSocket = requester; }
  // Restoring in the destructor covers each way out of a scope, including a break inside a switch
  // case. Left set, the exclusion would also keep later, unrelated broadcasts from this remote.
  ~EchoExcluded() { gEchoExcludeSocket = saved; }
};
// For changes whose frame is built here. Operations that broadcast by themselves are wrapped in an
// EchoExcluded scope instead.
void Echo(int64_t requester, int32_t type) {
  EchoExcluded ex(requester);
  SendToRemotes(type, 0, NET_DEST_ALL, 0);
}

// =============================================================================================
// Admission
// =============================================================================================
bool NameTaken(const char* name, int except) {
  // Counting starts at 1 because slot 0 is the connection to a host, not a remote. Slots that have
  // not yet passed a hello are skipped, and case is ignored, so "FOH" and "foh" count as the same
  // name.
  for (int i = 1; i < NET_SLOTS; ++i)
    if (i != except && gRemoteSlots[i].socket != 0 && gRemoteSlots[i].authState != NAS_NONE &&
        strcasecmp(gRemoteSlots[i].computerName, name) == 0)
      return true;
  return false;
}

// NM_HELLO_REQ: the declared mode, the name and the remote's challenge. Answered with the slot,
// the host's challenge and the host's proof; the remote is admitted once its own proof is right.
void OnHello(int slot, const uint8_t* payload, int32_t n) {
  RemoteSlot& s = gRemoteSlots[slot];
  const char* name = TextAt(payload, 1);
  // Offset of the challenge: one word, the name and its NUL. The name "FOH" gives 4 + 3 + 1 = 8,
  // so the challenge starts at byte 8 and the frame must be exactly 8 + NET_NONCE_BYTES long.
  const int32_t defined = 4 + static_cast<int32_t>(std::strlen(name)) + 1;
  // The order matters: the exact length is checked before the challenge is copied, and the host's
  // challenge is drawn last, once the name has been accepted. If no random bytes can be had, the
  // hello is refused rather than answered with a stale challenge.
  if (I32(payload, 0) != NET_MODE_REMOTE || n != defined + NET_NONCE_BYTES || name[0] == '\0' ||
      std::strlen(name) > NET_NAME_BYTES - 1 || strcasecmp(name, gUserRightsList.names[0]) == 0 ||
      NameTaken(name, slot) || !KuvRandomBytes(s.hostNonce, NET_NONCE_BYTES)) {
    ScheduleSlotClose(slot);
    return;
  }
  // The name is kept because OnProof computes the expected proof over it and the rights are later
  // looked up by it.
  std::snprintf(s.computerName, sizeof s.computerName, "%s", name);
  std::memcpy(s.remoteNonce, payload + defined, NET_NONCE_BYTES);
  // From here NameTaken counts this slot, so the name is reserved while the proof is still
  // awaited.
  s.authState = NAS_HELLO;
  ReplyA(static_cast<int64_t>(s.socket), NM_HELLO, slot, NET_PROTOCOL_VERSION);
}

void OnProof(int slot, const uint8_t* payload, int32_t n) {
  RemoteSlot& s = gRemoteSlots[slot];
  uint8_t expected[NET_PROOF_BYTES];
  // The expected proof covers both challenges and the stored name, so a proof made for another
  // exchange or another name does not match.
  ComputeRemoteProof(s.hostNonce, s.remoteNonce, s.computerName, expected);
  // The length is tested first, so the comparison does not read beyond a short payload.
  if (n != NET_PROOF_BYTES || !KuvEqualSecret(expected, payload, NET_PROOF_BYTES)) {
    ScheduleSlotClose(slot);
    return;
  }
  // This state opens the rest of the decoder. A second proof closes the slot before it can reach
  // this function, so gIdentifiedRemotes rises once per admission.
  s.authState = NAS_PROVEN;
  s.declaredMode = NET_MODE_REMOTE;
  ++gIdentifiedRemotes;
  DrawNetworkStatus();
}

// =============================================================================================
// Answers
// =============================================================================================
// The request types whose senders wait for NM_END_OF_LIST: a refusal still ends their wait.
bool WaitsForEndOfList(int32_t type) {
  // A new request type whose sender waits for NM_END_OF_LIST must be added here, or a remote
  // without the right would wait on. NM_GET_FX_STATE_REQ is absent because its answer is a single
  // frame.
  return type == NM_GET_FX_STATE_LIST_REQ || type == NM_ADD_PRE_FX_REQ || type == NM_ADD_POST_FX_REQ ||
         type == NM_DEVICE_NAMES_REQ || type == NM_DRIVE_SHARES_REQ;
}

void LabelRequest(int64_t requester, const uint8_t* payload) {
  const int32_t mixer = I32(payload, 0), channel = I32(payload, 1), offset = I32(payload, 2);
  const char* text = TextAt(payload, 3);
  // The colour follows the text's NUL, so its place depends on the text: "Kick" puts it at byte 12
  // + 4 + 1 = 17.
  const int32_t colour = I32(payload + 12 + std::strlen(text) + 1, 0);
  // StorePeerLabel must accept the values before mixer and channel + offset index gChannelLabels
  // below.
  if (!StorePeerLabel(mixer, channel, offset, text, colour)) return;
  gNetArgs.A = mixer;
  gNetArgs.B = channel;
  gNetArgs.C = offset;
  // The echo is taken from the stored label, not from the payload, so the other remotes receive
  // what the host now holds.
  gNetArgs.S = gChannelLabels[mixer][channel + offset];
  Echo(requester, NM_SET_LABEL);
  // gNetArgs is shared by all frames; the pointer is cleared so that a later one cannot pick up
  // this label.
  gNetArgs.S = nullptr;
  gSessionModified = 1;
}

void MixerLabelsRequest(int64_t requester, const uint8_t* payload) {
  const int32_t mixer = I32(payload, 0);
  // The mixer number is echoed only after the labels are stored; a refusal leaves gSessionModified
  // as it was.
  if (!StorePeerMixerLabels(mixer, TextAt(payload, 1))) return;
  gNetArgs.A = mixer;
  Echo(requester, NM_SET_MIXER_LABELS);
  gSessionModified = 1;
}

void OrderRequest(int64_t requester, const uint8_t* payload) {
  const int32_t mixer = I32(payload, 0);
  if (!StorePeerOrders(mixer, payload + 4)) return;
  gNetArgs.A = mixer;
  // Mixer -1 is a valid request that names no single row, so it sends no pointer; indexing
  // gStripOrder with it would read before the table.
  gNetArgs.S = mixer == -1 ? nullptr : gStripOrder[mixer];
  Echo(requester, NM_SET_CHANNEL_ORDER);
  gNetArgs.S = nullptr;
}

void GroupRequest(int64_t requester, const uint8_t* payload, bool latch) {
  // Groups and latches share one payload form, and latch picks the tables and the echo type. The
  // index is used below only because StorePeerGroup has accepted it.
  if (!StorePeerGroup(latch, payload)) return;
  const int32_t index = I32(payload, 0);
  gNetArgs.A = index;
  gNetArgs.S = latch ? gLatches[index] : gGroups[index];
  gNetArgs.S2 = latch ? gLatchNames[index] : gGroupNames[index];
  Echo(requester, latch ? NM_SET_LATCH : NM_SET_GROUP);
  gNetArgs.S = nullptr;
  gNetArgs.S2 = nullptr;
  gSessionModified = 1;
}

void FxStateRequest(int64_t requester, const uint8_t* payload, int32_t n) {
  const int32_t choice = I32(payload, 0), instance = I32(payload, 1), bytes = I32(payload, 2);
  // The stated size must fill the frame exactly after its three words: a frame of 112 bytes must
  // state 100. This keeps LoadFxStateFromPeer inside the payload.
  if (!InRange(choice, 0, gFxChoiceCount - 1) || instance < 0 || bytes != n - 12) return;
  // Non-zero means the state was not taken, so the other remotes are not told of it.
  if (LoadFxStateFromPeer(choice, instance, payload + 12, bytes) != 0) return;
  gNetArgs.A = choice;
  gNetArgs.B = instance;
  gNetArgs.C = bytes;
  // Points into the received frame, which is why it is cleared straight after the echo.
  gNetArgs.S = payload + 12;
  Echo(requester, NM_FX_STATE);
  gNetArgs.S = nullptr;
}

void GetFxStateRequest(int64_t requester, const uint8_t* payload, bool list) {
  const int32_t choice = I32(payload, 0), instance = I32(payload, 1);
  // Static, so that a buffer of a whole payload does not sit on the stack. The next call
  // overwrites it, so the reply has to be sent before returning.
  static uint8_t state[NET_MAX_PAYLOAD_BYTES];
  int32_t bytes = 0;
  if (InRange(choice, 0, gFxChoiceCount - 1) && instance >= 0) {
    bytes = GetFxState(choice, state, instance, nullptr, static_cast<int32_t>(sizeof state));
    // The three words before the state take 12 bytes of the payload. A failed read or a state too
    // large for the rest becomes size 0, and a bad choice or instance also leaves 0, so the remote
    // still gets an answer.
    if (bytes < 0 || bytes > NET_MAX_PAYLOAD_BYTES - 12) bytes = 0;
  }
  gNetArgs.A = choice;
  gNetArgs.B = instance;
  gNetArgs.C = bytes;
  gNetArgs.S = state;
  Reply(requester, list ? NM_FX_STATE_REPLY : NM_FX_STATE);
  gNetArgs.S = nullptr;
  // The list form closes with the end mark even when the state was empty, because its sender waits
  // for it.
  if (list) Reply(requester, NM_END_OF_LIST);
}

}  // namespace

// =============================================================================================
// List answers
// =============================================================================================
void SendFxChoiceList() {
  if (!gNetConnected) return;
  // The destination comes from gRequesterSocket, not from a parameter, so it must name the asking
  // remote before the call. It is read once, so the whole list goes to the same socket.
  const int64_t to = gRequesterSocket;
  for (int c = 0; c < gFxChoiceCount && c < FX_MAX_CHOICES; ++c) {
    gNetArgs.A = gFxChoiceKind[c];
    gNetArgs.S2 = gFxChoiceNames[c];
    SendToRemotes(NM_FX_CHOICE, 1, to, 0);
  }
  gNetArgs.S2 = nullptr;
  // Sent after an empty list too, so the receiver can tell that nothing more follows.
  SendToRemotes(NM_FX_CHOICES_END, 0, to, 0);
}

void SendDeviceNames() {
  if (!gNetConnected) return;
  const int64_t to = gRequesterSocket;
  // Bounded by both tables' sizes, so a change to either constant cannot read past the
  // preferences. Each slot sends its output name and then its input name under the same number.
  for (int slot = 0; slot < HOST_DEVICE_SLOTS && slot < PREFS_DEVICE_SLOTS; ++slot) {
    gNetArgs.A = slot;
    gNetArgs.S2 = gPrefs.outDeviceNames[slot];
    SendToRemotes(NM_OUTPUT_DEVICE_NAME, 1, to, 0);
    gNetArgs.S2 = gPrefs.inDeviceNames[slot];
    SendToRemotes(NM_INPUT_DEVICE_NAME, 1, to, 0);
  }
  gNetArgs.S2 = nullptr;
  SendToRemotes(NM_END_OF_LIST, 0, to, 0);
}

void SendDriveShares() {
  if (!gNetConnected) return;
  const int64_t to = gRequesterSocket;
  for (int drive = 0; drive < 26; ++drive) {
    // Drives without a share are skipped, so the number in A is needed to place each name: shares
    // on 3 and 7 give two frames, A = 3 and A = 7, then the end mark.
    if (gDriveShares[drive][0] == '\0') continue;
    gNetArgs.A = drive;
    gNetArgs.S2 = gDriveShares[drive];
    SendToRemotes(NM_DRIVE_SHARE, 1, to, 0);
  }
  gNetArgs.S2 = nullptr;
  SendToRemotes(NM_END_OF_LIST, 0, to, 0);
}

void SendSettingsToRemote() {
  const int64_t to = gRequesterSocket;
  ReplyA(to, NM_SET_METER_DECAY, gMeterDecaySpeed);
  ReplyA(to, NM_SET_INPUT_METER_TAP, gInputMeterTap);
  ReplyA(to, NM_SET_OUTPUT_METER_TAP, gOutputMeterTap);
  ReplyA(to, NM_SET_SOLO_MODE, gSoloMode);
  ReplyA(to, NM_SET_SOLO_LEVEL, gSoloBusLevel[0], gSoloBusLevel[1]);
  ReplyA(to, NM_SET_OUTPUT_SOLO_TAP, gOutputSoloAtPostFx);
  // The second value is the bus number, so the two frames differ in B: 0 for the first bus, 1 for
  // the second.
  ReplyA(to, NM_SET_SOLO_BUS_DEVICE, gSoloBusOutDevice[0], 0);
  ReplyA(to, NM_SET_SOLO_BUS_DEVICE, gSoloBusOutDevice[1], 1);
  // D is set before the call because ReplyA fills only A, B and C. The frame then carries the 2 by
  // 2 table row by row: [0][0], [0][1], [1][0], [1][1].
  gNetArgs.D = gSoloChaseOutput[1][1];
  ReplyA(to, NM_SET_SOLO_CHASE, gSoloChaseOutput[0][0], gSoloChaseOutput[0][1], gSoloChaseOutput[1][0]);
  Reply(to, NM_SET_CUSTOM_COLORS);
  ReplyA(to, NM_SET_DITHER, gPrefs.dither);
}

// =============================================================================================
// The decoder
// =============================================================================================
void ExecuteRemoteRequest(int slot, int32_t type, const uint8_t* payload, int32_t n) {
  // Slot 0 holds a connection to a host, so it cannot make requests.
  if (slot < 1 || slot >= NET_SLOTS) return;
  RemoteSlot& s = gRemoteSlots[slot];
  // Serves both as the address for answers and as the socket to leave out of echoes.
  const int64_t requester = static_cast<int64_t>(s.socket);
  // Admission first: before the proof nothing else is taken, and it is taken once.
  if (s.authState == NAS_NONE) {
    if (type == NM_HELLO_REQ)
      OnHello(slot, payload, n);
    else
      ScheduleSlotClose(slot);
    // Returns even after a good hello: this frame is used up, and the proof has to come in a later
    // one.
    return;
  }
  if (s.authState == NAS_HELLO) {
    if (type == NM_HELLO_PROOF_REQ)
      OnProof(slot, payload, n);
    else
      ScheduleSlotClose(slot);
    return;
  }
  // A repeated hello would replace the name and challenges of a remote already admitted and
  // counted, so it ends the connection.
  if (type == NM_HELLO_REQ || type == NM_HELLO_PROOF_REQ) {
    ScheduleSlotClose(slot);
    return;
  }
  // Runs before any payload value is acted on. A refusal is silent and keeps the connection open,
  // apart from the end mark for senders that wait for one.
  if (!RemoteRequestAllowed(s.userRights, type, payload, n)) {
    if (WaitsForEndOfList(type)) Reply(requester, NM_END_OF_LIST);
    return;
  }
  char path[MAX_PATH];
  switch (type) {
    // ---- Connection and dialogue
    case NM_RESUME_UPDATES_REQ: s.updatesEnabled = 1; break;
    case NM_PAUSE_UPDATES_REQ: s.updatesEnabled = 0; break;
    case NM_VIEW_MIXER_REQ:
      // -1 is accepted besides the mixer numbers; a value out of range leaves the previous view in
      // place.
      if (InRange(I32(payload, 0), -1, 25)) s.viewedMixer = I32(payload, 0);
      break;
    case NM_FX_WINDOW_REQ: {
      // Values other than 0 and 1 change neither the count nor the window state, and a close at
      // count 0 leaves it at 0.
      const int32_t open = I32(payload, 2);
      if (open == 1) ++s.fxWindowCount;
      else if (open == 0 && s.fxWindowCount > 0) --s.fxWindowCount;
      if ((open == 0 || open == 1) && InRange(I32(payload, 0), 0, gFxChoiceCount - 1) && I32(payload, 1) >= 0)
        SetFxRemoteWindowState(I32(payload, 0), I32(payload, 1), open);
      break;
    }
    case NM_MESSAGE_BOX_REPLY:
      // Only the answer of the remote whose box the host waits for counts.
      if (gAwaitedReply == NM_MESSAGE_BOX_REPLY && gAwaitedReplySocket == requester) gRelayedAnswer = I32(payload, 0);
      break;
    case NM_USER_RIGHTS_REQ:
      // The result is stored in the slot, where the check above reads it for each later request.
      // Asking again takes up the rights list as it stands now.
      s.userRights = LookupRemoteRights(gUserRightsList, s.computerName);
      ReplyA(requester, NM_USER_RIGHTS, s.userRights);
      break;
    case NM_FX_CHOICES_REQ: SendFxChoiceList(); break;
    case NM_DEVICE_NAMES_REQ: SendDeviceNames(); break;
    case NM_DRIVE_SHARES_REQ: SendDriveShares(); break;
    case NM_ENGINE_FORMAT_REQ:
      ReplyA(requester, NM_ENGINE_FORMAT, static_cast<int32_t>(gEngineRate), gEngineBits, gPrefs.outBufferSize);
      break;
    case NM_SLIPPED_BUFFERS_REQ:
      ReplyA(requester, NM_SLIPPED_BUFFERS, static_cast<int32_t>(gInSlipCount), static_cast<int32_t>(gOutSlipCount));
      break;
    case NM_SETTINGS_REQ: SendSettingsToRemote(); break;
    case NM_SOLO_STATE_REQ: Reply(requester, NM_SOLO_STATE); break;
    case NM_FULL_SESSION_REQ: SyncRemotesAfterSessionLoad(requester); break;
    // ---- Session and files
    case NM_CLOSE_SESSION_REQ: CloseSession(I32(payload, 0), 1, 1); break;
    case NM_SAVE_SESSION_REQ:
      // path is filled only when SessionPath returns true, so the test must come before its use.
      // The text starts after one word here, but at the start of the payload for opening.
      if (SessionPath(TextAt(payload, 1), path)) SaveSession(path, I32(payload, 0) != 0, SAVE_KIND_USER, -1, -1);
      break;
    case NM_OPEN_SESSION_REQ:
      if (SessionPath(TextAt(payload, 0), path)) OpenSession(path, 1);
      break;
    case NM_SAVE_TEMPLATE_REQ:
      if (TemplatePath(TextAt(payload, 0), path)) SaveMixTemplate(path);
      break;
    case NM_OPEN_TEMPLATE_REQ:
      if (TemplatePath(TextAt(payload, 0), path)) OpenMixTemplate(path);
      break;
    case NM_OPEN_AUTOSAVE_REQ: OpenLastAutoSave(); break;
    case NM_CLEAR_TO_DEFAULT_REQ: {
      const int32_t mixer = I32(payload, 0);
      // -1 means all mixers and is echoed as it came, so one frame tells the other remotes to
      // clear everything.
      if (!InRange(mixer, -1, MIXER_COUNT - 1)) break;
      if (mixer == -1) ClearAllMixersToDefault(0);
      else ClearMixer(mixer, 0);
      gNetArgs.A = mixer;
      Echo(requester, NM_CLEAR_TO_DEFAULT);
      break;
    }
    case NM_CLEAR_LABELS_REQ: {
      const int32_t mixer = I32(payload, 0);
      if (!InRange(mixer, -1, MIXER_COUNT - 1)) break;
      if (mixer == -1) ClearAllLabels(0);
      else ClearMixerLabels(mixer, 0);
      gNetArgs.A = mixer;
      Echo(requester, NM_CLEAR_LABELS);
      break;
    }
    // ---- Engine and meters
    case NM_STOP_ENGINE_REQ: RequestEngineStop(ENGSTOP_REQUESTED); break;
    case NM_START_ENGINE_REQ: StartEngine(); break;
    case NM_HALT_ENGINE_REQ: RestartEngine(); break;
    case NM_CLEAR_CHANNEL_PEAKS_REQ:
      if (InRange(I32(payload, 0), 0, MIXER_COUNT - 1) && InRange(I32(payload, 1), 0, CHANNEL_COUNT - 1)) {
        ClearMeterClip(I32(payload, 0), I32(payload, 1));
        ResetChannelMeter(I32(payload, 0), I32(payload, 1));
      }
      break;
    case NM_CLEAR_AUX_PEAKS_REQ:
      if (InRange(I32(payload, 0), 0, MIXER_COUNT - 1) && InRange(I32(payload, 1), 150, 155)) {
        ClearMeterClip(I32(payload, 0), I32(payload, 1));
        ResetAuxMasterMeter(I32(payload, 0), I32(payload, 1));
      }
      break;
    // ---- Settings
    case NM_SET_METER_DECAY_REQ:
      if (InRange(I32(payload, 0), 1, 3)) SetMeterDecay(I32(payload, 0));
      break;
    case NM_SET_INPUT_METER_TAP_REQ:
      if (InRange(I32(payload, 0), 1, 3)) SetInputMeterTap(I32(payload, 0));
      break;
    case NM_SET_OUTPUT_METER_TAP_REQ:
      if (InRange(I32(payload, 0), 1, 3)) SetOutputMeterTap(I32(payload, 0));
      break;
    case NM_SET_PRE_FX_ROUTING_REQ:
    case NM_SET_DYN_ROUTING_REQ:
      // One call serves both request types; the flag is true for the dynamics form.
      SetSignalFlowForRemote(requester, type == NM_SET_DYN_ROUTING_REQ, I32(payload, 0), I32(payload, 1),
                             I32(payload, 2));
      break;
    case NM_SET_SOLO_MODE_REQ:
      if (InRange(I32(payload, 0), 0, 4)) SetSoloMode(I32(payload, 0));
      break;
    case NM_SET_SOLO_LEVEL_REQ: SetSoloBusLevels(I32(payload, 0), I32(payload, 1)); break;
    case NM_SET_OUTPUT_SOLO_TAP_REQ:
      if (InRange(I32(payload, 0), 0, 1)) {
        // SetSoloTapPostFx does its own sending, so the exclusion is set around it rather than
        // using Echo.
        EchoExcluded ex(requester);
        SetSoloTapPostFx(I32(payload, 0));
      }
      break;
    case NM_SET_SOLO_BUS_DEVICE_REQ:
      SetSoloBusDeviceForRemote(requester, I32(payload, 0), I32(payload, 1));
      break;
    case NM_SET_SOLO_CHASE_REQ:
      SetSoloChaseForRemote(requester, I32(payload, 0), I32(payload, 1), I32(payload, 2), I32(payload, 3));
      break;
    case NM_SET_LINK_TAP_REQ: {
      const int32_t tap = I32(payload, 0);
      // The accepted values have a gap, 2 and 3 being refused, so a plain range test would not do.
      if (tap == 0 || tap == 1 || tap == 4) SetLinkTapPoint(tap);
      break;
    }
    case NM_SET_LABEL_COLOR_REQ: {
      const int32_t mixer = I32(payload, 0), channel = I32(payload, 1), colour = I32(payload, 2);
      // A colour passes only if CheckedLabelColor returns it unchanged; one that it would alter is
      // refused, not stored in altered form.
      if (!InRange(mixer, 0, LABEL_COLOR_MIXERS - 1) || !InRange(channel, 0, LABEL_COLOR_CHANNELS - 1) ||
          CheckedLabelColor(colour) != colour)
        break;
      gLabelColors[mixer][channel] = colour;
      gNetArgs.A = mixer;
      gNetArgs.B = channel;
      gNetArgs.C = colour;
      Echo(requester, NM_SET_LABEL_COLOR);
      break;
    }
    // ---- Channels, labels, groups
    case NM_SET_PARAM_REQ:
      ApplyRemoteSwitchChange(requester, I32(payload, 0), I32(payload, 1), I32(payload, 2), I32(payload, 3));
      break;
    case NM_CLEAR_SOLOS_REQ: ClearRemoteSolos(requester); break;
    case NM_SET_LABEL_REQ: LabelRequest(requester, payload); break;
    case NM_SET_MIXER_LABELS_REQ: MixerLabelsRequest(requester, payload); break;
    case NM_REDRAW_LABELS_REQ:
      RedrawLabelsEverywhere();
      Echo(requester, NM_REDRAW_LABELS);
      gSessionModified = 1;
      break;
    case NM_SET_CHANNEL_ORDER_REQ: OrderRequest(requester, payload); break;
    case NM_SET_GROUP_REQ: GroupRequest(requester, payload, false); break;
    case NM_SET_LATCH_REQ: GroupRequest(requester, payload, true); break;
    // ---- Plug-in effects
    case NM_FX_FUNCTION_REQ: {
      const int32_t choice = I32(payload, 0), instance = I32(payload, 1);
      if (!InRange(choice, 0, gFxChoiceCount - 1) || instance < 0) break;
      // Covers whatever SetFxParamFromPeer broadcasts while it runs; the choice and instance are
      // checked first because they select the plug-in.
      EchoExcluded ex(requester);
      SetFxParamFromPeer(choice, instance, I32(payload, 2), I32(payload, 3));
      break;
    }
    case NM_FX_STATE_REQ: FxStateRequest(requester, payload, n); break;
    case NM_GET_FX_STATE_REQ: GetFxStateRequest(requester, payload, false); break;
    case NM_GET_FX_STATE_LIST_REQ: GetFxStateRequest(requester, payload, true); break;
    case NM_ADD_PRE_FX_REQ:
    case NM_ADD_POST_FX_REQ:
    case NM_REMOVE_PRE_FX_REQ:
    case NM_REMOVE_POST_FX_REQ:
    case NM_CLEAR_PRE_FX_REQ:
    case NM_CLEAR_POST_FX_REQ:
    case NM_MOVE_PRE_FX_REQ:
    case NM_MOVE_POST_FX_REQ:
    case NM_ADD_SOLO_FX_REQ:
    case NM_REMOVE_SOLO_FX_REQ:
    case NM_CLEAR_SOLO_FX_REQ:
    case NM_MOVE_SOLO_FX_REQ: ExecuteFxPatchRequest(requester, type, payload); break;
    // ---- Scenes: found by name with the sent row as the hint, so a table that moved meanwhile
    // acts on the scene the remote meant; the operations send their own changes on.
    case NM_RECALL_SCENE_REQ: {
      // A negative index means that no scene matched, and nothing is recalled. No EchoExcluded is
      // set here, unlike in the scene edits below, so broadcasts made by the recall are not kept
      // from the asking remote.
      const int32_t index = FindScene(TextAt(payload, 3), I32(payload, 0));
      if (index >= 0) RecallScene(index, I32(payload, 1) != 0, I32(payload, 2) != 0);
      break;
    }
    case NM_ADD_SCENE_REQ: {
      EchoExcluded ex(requester);
      InsertSceneFromPeer(payload, n);
      break;
    }
    case NM_DELETE_SCENE_REQ: {
      const int32_t index = FindScene(TextAt(payload, 1), I32(payload, 0));
      // The exclusion must exist before DeleteScene runs, as the broadcast happens inside it. When
      // no scene matches, it is simply undone at the end of the case.
      EchoExcluded ex(requester);
      if (index >= 0) DeleteScene(index);
      break;
    }
    case NM_CLEAR_SCENES_REQ: {
      EchoExcluded ex(requester);
      ClearAllScenes(0);
      break;
    }
    case NM_MOVE_SCENE_REQ: {
      const int32_t index = FindScene(TextAt(payload, 2), I32(payload, 0));
      EchoExcluded ex(requester);
      // The second word is the direction and has just two values, 0 and 1; others leave the table
      // as it is.
      if (index >= 0 && InRange(I32(payload, 1), 0, 1)) MoveScene(index, I32(payload, 1));
      break;
    }
    case NM_RENAME_SCENE_REQ:
      // Zero means success here, unlike the StorePeer functions, which return true. Only a rename
      // that was carried out is echoed, under the row and name the remote sent.
      if (RenameSceneFromPeer(I32(payload, 0), TextAt(payload, 1)) == 0) {
        gNetArgs.A = I32(payload, 0);
        gNetArgs.S2 = TextAt(payload, 1);
        Echo(requester, NM_RENAME_SCENE);
      }
      break;
    // A type not listed is ignored and the connection stays open, whereas before the proof an
    // unexpected type closes it.
    default: break;
  }
}
