// The full session on a remote: each session frame is checked and laid into a session file image
// in memory, in the frames' fixed order; the last frame has the image parsed and checked whole
// by the session reader and only then taken into the console. A frame out of order or with
// unsound values drops the image and leaves the local session as it was.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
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
// ApplySessionFrame is the way in: CheckSessionFrameLayout tests a payload's size and shape, then
// a Take function tests its values and appends them to the image in sIncoming. The phase kept
// there tells which frame may come next. The Take functions read at fixed offsets without testing
// n, so they depend on the layout check having passed. File transfer frames use the same entry but
// go on to the received file and leave the image alone. The result is 0 for a frame that was taken
// or is of no known type, and 1 for a refusal.
constexpr int32_t kSessionFormatBytes = 14 * 4;
// Three words come before the values: mixer, channel and PARAM_COUNT.
constexpr int32_t kParamsBytes = 12 + PARAM_COUNT * 4;
constexpr int32_t kColorBytes = MIXER_COUNT * CHANNEL_COUNT * 4;
constexpr int32_t kOrderBytes = MIXER_COUNT * CHANNEL_COUNT * 4;
constexpr int32_t kFxNameBytes = 128;
// The choice word, the name and the length word make 136 bytes, so a state of 1000 bytes comes in
// a payload of 1136.
constexpr int32_t kFxStateHead = 4 + kFxNameBytes + 4;
constexpr int32_t kPatchBytes = 6 * 4;
// The 8 bytes in front are the group count and the channel count, which GroupsLayout compares with
// the local ones.
constexpr int32_t kGroupBytes = 8 + GROUP_COUNT * CHANNEL_COUNT * 4 + GROUP_COUNT * GROUP_NAME_CHARS;
constexpr int32_t kFlowBytes = SIGNAL_FLOW_INPUTS * 8;
constexpr int32_t kMaxSceneRecords = 65536;  // as many as a session file may hold
constexpr int32_t kPathText = 260;
constexpr int32_t kFxStateLimit = 261889;    // states this long go with length 0


bool HasNul(const uint8_t* p, int32_t size) { return std::memchr(p, 0, static_cast<size_t>(size)) != nullptr; }
// A text(max) that takes exactly the rest of the payload from offset at.
bool WholeText(const uint8_t* payload, int32_t n, int32_t at, int32_t max) {
  const int32_t rest = n - at;
  if (rest < 1 || rest > max) return false;
  // The first zero must be the payload's last byte, which refuses both a text without an end and
  // bytes after the end.
  const void* nul = std::memchr(payload + at, 0, static_cast<size_t>(rest));
  return nul == payload + n - 1;
}

// ---- Layouts ---------------------------------------------------------------------------------
bool LabelsLayout(const uint8_t* payload, int32_t n) {
  int32_t at = 0;
  for (int i = 0; i < MIXER_COUNT * LABEL_SLOTS; ++i) {
    // Labels are packed with their zero and vary in length, so the walk is the only way to find
    // the colours. The search stops at LABEL_CHARS or at the payload's end, whichever is nearer.
    const int32_t room = n - at < LABEL_CHARS ? n - at : LABEL_CHARS;
    if (room <= 0) return false;
    const void* nul = std::memchr(payload + at, 0, static_cast<size_t>(room));
    if (nul == nullptr) return false;
    at = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - payload) + 1;
  }
  // What remains after the last label must be exactly the colour table.
  return n - at == kColorBytes;
}

bool GroupsLayout(const uint8_t* payload, int32_t n) {
  if (n != kGroupBytes || NetWord(payload, 0) != GROUP_COUNT || NetWord(payload, 1) != CHANNEL_COUNT) return false;
  const uint8_t* names = payload + 8 + GROUP_COUNT * CHANNEL_COUNT * 4;
  for (int g = 0; g < GROUP_COUNT; ++g)
    if (!HasNul(names + g * GROUP_NAME_CHARS, GROUP_NAME_CHARS)) return false;
  return true;
}

// Accepts 0 to NET_SCENES_PER_FRAME records, each either an end record or one marked 1 whose name
// has its zero. The count is bounded before it is multiplied, so the size cannot overflow. The
// second word, the index of the first record, is left to TakeScenes.
bool ScenesLayout(const uint8_t* payload, int32_t n) {
  if (n < 8) return false;
  const int32_t count = NetWord(payload, 0);
  if (count < 0 || count > NET_SCENES_PER_FRAME || n != 8 + count * static_cast<int32_t>(SCENE_RECORD_BYTES)) return false;
  for (int32_t r = 0; r < count; ++r) {
    const uint8_t* record = payload + 8 + r * SCENE_RECORD_BYTES;
    const int32_t used = NetWord(record, 0);
    if (used == SCENE_END_RECORD) continue;
    if (used != 1 || !HasNul(record + 4, SCENE_NAME_CHARS)) return false;
  }
  return true;
}

// ---- The image being received ----------------------------------------------------------------
enum Phase : int32_t {
  // The values follow the order in which the frames must arrive. FX states, FX patches and scenes
  // may take several frames, and their Take functions move the phase on at the closing one.
  PH_NONE = 0, PH_PARAMS, PH_LABELS, PH_ORDER, PH_FX_STATES, PH_FX_PATCHES, PH_GROUPS, PH_FLOW, PH_SCENES,
  PH_LATCHES, PH_END
};

// Everything a transfer needs between two frames. Labels and colours arrive in one frame but lie
// apart in the file, so the colours wait here until TakeSession.
struct Incoming {
  Phase phase = PH_NONE;
  int32_t paramsTaken = 0;               // channel records received, mixer-major
  int32_t scenesTaken = 0;               // scene records received
  size_t sceneCountAt = 0;               // offset of the scene section's record count
  bool fxSeen[FX_MAX_CHOICES] = {};      // each choice's state comes once
  std::vector<uint8_t> file;             // the session file as far as received
  std::vector<uint8_t> colors;           // the label colours, the file's last section
};
// Null means that no transfer is running. StartImage makes it; a refusal, DropSessionFrames or the
// last frame empties it.
std::unique_ptr<Incoming> sIncoming;

// data must not point into out, since the insertion may move the vector's storage.
void Put(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}
void Put32(std::vector<uint8_t>& out, int32_t v) { Put(out, &v, 4); }
void PutTag(std::vector<uint8_t>& out, const char (&tag)[TAG_BYTES]) { Put(out, tag, TAG_BYTES); }

// The file header of the session the host described.
void StartImage(const uint8_t* payload) {
  // A transfer still under way is replaced here. If memory is short the pointer stays null, which
  // ApplySessionFrame reports as 1.
  sIncoming.reset(new (std::nothrow) Incoming);
  if (!sIncoming) return;
  std::vector<uint8_t>& f = sIncoming->file;
  f.reserve(2800000);
  // The zero fill covers the header bytes that the copies below do not set, including the one
  // after the magic, which is copied without its terminator.
  f.resize(MIX_SESSION_HEADER_BYTES, 0);
  std::memcpy(f.data(), MIX_SESSION_MAGIC, std::strlen(MIX_SESSION_MAGIC));
  const int32_t version = MIX_SESSION_VERSION;
  std::memcpy(f.data() + 64, &version, 4);
  const DimensionBlock dims{MIXER_COUNT, CHANNEL_COUNT, INPUT_COUNT, RETURN_COUNT, OUTPUT_COUNT, PARAM_COUNT,
                            static_cast<int32_t>(sizeof(ParamPlane)), MIXER_COUNT * LABEL_SLOTS * LABEL_CHARS};
  std::memcpy(f.data() + 72, &dims, sizeof dims);
  // The format block takes 56 bytes from offset 104, so the header must be at least 160 bytes
  // long.
  std::memcpy(f.data() + 104, payload, kSessionFormatBytes);
  PutTag(f, kTagTemplate);
  sIncoming->phase = PH_PARAMS;
}

// Turns the packed labels into the file's cells of fixed width: "Kick" takes 5 bytes in the frame
// and LABEL_CHARS in the file. The buffer is static and the texts are copied without their zero,
// so the memset both ends each text and clears what an earlier transfer left. LabelsLayout has
// already made sure that each text fits its cell.
bool TakeLabels(Incoming& in, const uint8_t* payload, int32_t n) {
  static char labels[MIXER_COUNT][LABEL_SLOTS][LABEL_CHARS];
  std::memset(labels, 0, sizeof labels);
  int32_t at = 0;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int l = 0; l < LABEL_SLOTS; ++l) {
      const size_t length = std::strlen(reinterpret_cast<const char*>(payload + at));
      std::memcpy(labels[m][l], payload + at, length);
      at += static_cast<int32_t>(length) + 1;
    }
  for (int32_t i = 0; i < MIXER_COUNT * CHANNEL_COUNT; ++i) {
    const int32_t colour = NetWord(payload + at + 4 * i, 0);
    // A colour counts as valid when CheckedLabelColor returns it unchanged. The test runs before
    // anything is appended to the file.
    if (CheckedLabelColor(colour) != colour) return false;
  }
  PutTag(in.file, kTagLabels);
  Put(in.file, labels, sizeof labels);
  in.colors.assign(payload + at, payload + n);
  return true;
}

bool TakeOrder(Incoming& in, const uint8_t* payload) {
  for (int m = 0; m < MIXER_COUNT; ++m) {
    bool seen[CHANNEL_COUNT] = {};
    for (int p = 0; p < CHANNEL_COUNT; ++p) {
      // The orders lie mixer after mixer: with 150 channels, position 5 of mixer 2 is word 305.
      const int32_t c = NetWord(payload, m * CHANNEL_COUNT + p);
      if (c < 0 || c >= CHANNEL_COUNT || seen[c]) return false;
      seen[c] = true;
    }
  }
  PutTag(in.file, kTagOrder);
  Put(in.file, payload, kOrderBytes);
  return true;
}

bool TakeFxState(Incoming& in, const uint8_t* payload, int32_t n) {
  const int32_t choice = NetWord(payload, 0);
  if (choice == -1) {
    // The entry -1 closes the list of states. The tag of the patch section is written at once,
    // because patch frames add only bare records.
    Put32(in.file, SECTION_END);
    PutTag(in.file, kTagFxPatches);
    in.phase = PH_FX_PATCHES;
    return true;
  }
  // The range test must come before fxSeen is indexed; a second state for the same choice is
  // refused.
  if (choice < 0 || choice >= FX_MAX_CHOICES || in.fxSeen[choice]) return false;
  in.fxSeen[choice] = true;
  // A choice without a local counterpart (or unknown here) keeps its place but not its state.
  const bool local = MapHostFxToLocal(choice) >= 0;
  Put(in.file, payload, 4 + kFxNameBytes);
  // The length is written anew instead of copied, as it must be 0 when the state bytes are left
  // out.
  Put32(in.file, local ? n - kFxStateHead : 0);
  if (local) Put(in.file, payload + kFxStateHead, static_cast<size_t>(n - kFxStateHead));
  return true;
}

bool TakeFxPatch(Incoming& in, const uint8_t* payload) {
  const int32_t kind = NetWord(payload, 0);
  if (kind == -1) {
    Put32(in.file, SECTION_END);
    // No tag is written here, since TakeGroups puts the one for its section in front of the flags.
    in.phase = PH_GROUPS;
    return true;
  }
  const int32_t mixer = NetWord(payload, 1), channel = NetWord(payload, 2);
  const int32_t slot = NetWord(payload, 3), choice = NetWord(payload, 4);
  // Kinds 0 and 1 are a channel's pre and post patches. Kind 2 is a solo patch: its mixer must be
  // 0 and its channel word holds the bus, 0 or 1.
  const bool solo = kind == 2;
  if (kind < 0 || kind > 2 || slot < 0 || slot >= FX_PATCH_SLOTS - 1 || choice < 0 || choice >= FX_MAX_CHOICES)
    return false;
  if (solo ? (mixer != 0 || channel < 0 || channel > 1)
           : (mixer < 0 || mixer >= MIXER_COUNT || channel < 0 || channel >= CHANNEL_COUNT))
    return false;
  Put(in.file, payload, kPatchBytes);
  return true;
}

// Serves groups and latches, which share a layout and differ in tag and highest flag, 1 or 2. The
// flags start at word 2, behind the two counts, and the counts go into the file with them. The
// caller moves the phase on.
bool TakeGroups(Incoming& in, const uint8_t* payload, const char (&tag)[TAG_BYTES], int32_t maxFlag) {
  for (int i = 0; i < GROUP_COUNT * CHANNEL_COUNT; ++i) {
    const int32_t flag = NetWord(payload, 2 + i);
    if (flag < 0 || flag > maxFlag) return false;
  }
  PutTag(in.file, tag);
  Put(in.file, payload, kGroupBytes);
  Put32(in.file, SECTION_END);
  return true;
}

bool TakeFlow(Incoming& in, const uint8_t* payload) {
  for (int i = 0; i < SIGNAL_FLOW_INPUTS * 2; ++i)
    if (NetWord(payload, i) != 0 && NetWord(payload, i) != 1) return false;
  PutTag(in.file, kTagFlow);
  Put(in.file, payload, kFlowBytes);
  PutTag(in.file, kTagScenes);
  // The number of scenes is known only after the last scene frame, so a 0 holds its place. An
  // offset is kept because a pointer would not survive the vector growing.
  in.sceneCountAt = in.file.size();
  Put32(in.file, 0);
  Put32(in.file, static_cast<int32_t>(SCENE_RECORD_BYTES));
  in.phase = PH_SCENES;
  return true;
}

bool TakeScenes(Incoming& in, const uint8_t* payload) {
  const int32_t count = NetWord(payload, 0), first = NetWord(payload, 1);
  // first must continue where the last frame stopped, so a lost or repeated frame is refused. With
  // 50 per frame, 120 records come as 50, 50 and 20, with first at 0, 50 and 100.
  if (first != in.scenesTaken || in.scenesTaken + count > kMaxSceneRecords) return false;
  Put(in.file, payload + 8, static_cast<size_t>(count) * SCENE_RECORD_BYTES);
  in.scenesTaken += count;
  // A frame of fewer than 50 records is the last one. The list ends with an end record even when
  // the host's table had no room for one, so no scene of the local table outlives the transfer.
  if (count < NET_SCENES_PER_FRAME) {
    in.phase = PH_LATCHES;
    const size_t last = in.file.size() - SCENE_RECORD_BYTES;
    // Without this test for 0, a transfer that brought no records would have the bytes before the
    // scene section read as one.
    if (in.scenesTaken == 0 || NetWord(in.file.data() + last, 0) != SCENE_END_RECORD) {
      in.file.resize(in.file.size() + SCENE_RECORD_BYTES, 0xFF);
      ++in.scenesTaken;
    }
  }
  const int32_t total = in.scenesTaken;
  // The count is stored again after every frame and includes an end record added above. memcpy is
  // used because the offset need not be aligned.
  std::memcpy(in.file.data() + in.sceneCountAt, &total, 4);
  return true;
}

// The whole image parsed as a session file, then taken into the console.
bool TakeSession(Incoming& in, const uint8_t* payload) {
  PutTag(in.file, kTagColors);
  Put(in.file, in.colors.data(), in.colors.size());
  std::unique_ptr<MixImage> image(new (std::nothrow) MixImage);
  // A parse that fails returns here, before any of the console's state is touched.
  if (!image || ParseMixFile(in.file.data(), in.file.size(), MFK_SESSION, *image) != FMSG_NONE) return false;
  // The old value is put back below rather than 0, so a host change already being applied stays
  // marked.
  const int32_t applying = gApplyingHostChange;
  gApplyingHostChange = 1;
  gSessionModified = 0;
  const int32_t taken = TakeSessionImage(*image, in.file.data());
  // The path follows the engine state word and replaces the local one only if the session was
  // taken.
  if (taken == 0) std::snprintf(gSessionPath, sizeof gSessionPath, "%s", reinterpret_cast<const char*>(payload + 4));
  UpdateMainTitleStrip(1);
  // Cleared a second time so that nothing set while the image was taken leaves the session marked
  // as modified.
  gSessionModified = 0;
  gApplyingHostChange = applying;
  if (taken != 0) return false;
  // Only a start is followed here: a host that is not running does not stop a local engine.
  if (NetWord(payload, 0) == ENG_RUNNING && !gEngineRunning) MirrorEngineStarted();
  return true;
}

// Once the image is gone, each later session frame is refused as well until NM_SESSION_FORMAT
// starts a new one.
int32_t Refuse() {
  sIncoming.reset();
  return 1;
}
}  // namespace

// =============================================================================================
// Layout check
// =============================================================================================
NetLayoutCheck CheckSessionFrameLayout(int32_t type, const uint8_t* payload, int32_t n) {
  // A null payload is accepted only with length 0.
  if (n < 0 || (n > 0 && payload == nullptr)) return NET_LAYOUT_BAD;
  bool ok = false;
  switch (type) {
    case NM_SESSION_FORMAT: ok = n == kSessionFormatBytes; break;
    // Here only the parameter count is compared; ApplySessionFrame checks that mixer and channel
    // are the ones due next.
    case NM_SESSION_PARAMS: ok = n == kParamsBytes && NetWord(payload, 2) == PARAM_COUNT; break;
    case NM_SESSION_LABELS: ok = LabelsLayout(payload, n); break;
    case NM_SESSION_ORDER: ok = n == kOrderBytes; break;
    case NM_SESSION_FX_STATE:
      if (n >= 4 && NetWord(payload, 0) == -1) {
        ok = n == 4;
      } else if (n >= kFxStateHead) {
        // The length word stands behind the choice and the 128-byte name, at word 33, and must
        // match the bytes that follow it.
        const int32_t length = NetWord(payload, 1 + kFxNameBytes / 4);
        ok = HasNul(payload + 4, kFxNameBytes) && length >= 0 && length < kFxStateLimit && n - kFxStateHead == length;
      }
      break;
    case NM_SESSION_FX_PATCH: ok = n >= 4 && (NetWord(payload, 0) == -1 ? n == 4 : n == kPatchBytes); break;
    case NM_SESSION_GROUPS:
    case NM_SESSION_LATCHES: ok = GroupsLayout(payload, n); break;
    case NM_SESSION_SIGNAL_FLOW: ok = n == kFlowBytes; break;
    case NM_SESSION_SCENES: ok = ScenesLayout(payload, n); break;
    // Five bytes are the least: the engine state word and an empty text's zero.
    case NM_SESSION_END: ok = n >= 5 && WholeText(payload, n, 4, kPathText); break;
    case NM_FILE_BEGIN: ok = WholeText(payload, n, 0, kPathText); break;
    case NM_FILE_DATA: ok = n >= 4 && NetWord(payload, 0) >= 0 && NetWord(payload, 0) <= NET_FILE_BLOCK_BYTES && n == 4 + NetWord(payload, 0); break;
    case NM_FILE_END: ok = n == 0; break;
    default: return NET_LAYOUT_UNKNOWN;
  }
  return ok ? NET_LAYOUT_OK : NET_LAYOUT_BAD;
}

// =============================================================================================
// Applying
// =============================================================================================
void DropSessionFrames() { sIncoming.reset(); }

int32_t ApplySessionFrame(int32_t type, const uint8_t* payload, int32_t n) {
  const NetLayoutCheck layout = CheckSessionFrameLayout(type, payload, n);
  if (layout == NET_LAYOUT_UNKNOWN) return 0;
  // This holds for file frames too: one with a bad layout also ends a session transfer that is
  // under way.
  if (layout != NET_LAYOUT_OK) return Refuse();
  switch (type) {
    // File frames are dealt with before sIncoming is looked at, so they may come with no session
    // transfer running.
    case NM_FILE_BEGIN: BeginReceivedFile(reinterpret_cast<const char*>(payload)); return 0;
    case NM_FILE_DATA: WriteReceivedFile(payload + 4, n - 4); return 0;
    case NM_FILE_END: EndReceivedFile(); return 0;
    case NM_SESSION_FORMAT:
      // A new transfer starts over, whatever came before.
      StartImage(payload);
      return sIncoming ? 0 : 1;
    default: break;
  }
  if (!sIncoming) return Refuse();
  Incoming& in = *sIncoming;
  bool ok = false;
  switch (type) {
    case NM_SESSION_PARAMS:
      // Records come channel by channel within each mixer. After 151 of them, with 150 channels,
      // the next must be mixer 1, channel 1.
      ok = in.phase == PH_PARAMS && NetWord(payload, 0) == in.paramsTaken / CHANNEL_COUNT &&
           NetWord(payload, 1) == in.paramsTaken % CHANNEL_COUNT;
      if (!ok) break;
      // ChannelRecord must not be larger than PARAM_COUNT * 4 bytes, or the copy would run past
      // the payload.
      Put(in.file, payload + 12, sizeof(ChannelRecord));
      if (++in.paramsTaken == MIXER_COUNT * CHANNEL_COUNT) in.phase = PH_LABELS;
      break;
    case NM_SESSION_LABELS:
      ok = in.phase == PH_LABELS && TakeLabels(in, payload, n);
      // The phase moves even when the frame failed; that has no effect, as Refuse then drops the
      // whole image.
      in.phase = PH_ORDER;
      break;
    case NM_SESSION_ORDER:
      ok = in.phase == PH_ORDER && TakeOrder(in, payload);
      // The tag is written here, ahead of the first state frame, because TakeFxState runs once per
      // choice and would repeat it.
      if (ok) PutTag(in.file, kTagFxParams);
      in.phase = PH_FX_STATES;
      break;
    case NM_SESSION_FX_STATE: ok = in.phase == PH_FX_STATES && TakeFxState(in, payload, n); break;
    case NM_SESSION_FX_PATCH: ok = in.phase == PH_FX_PATCHES && TakeFxPatch(in, payload); break;
    case NM_SESSION_GROUPS:
      ok = in.phase == PH_GROUPS && TakeGroups(in, payload, kTagGroups, 1);
      in.phase = PH_FLOW;
      break;
    case NM_SESSION_SIGNAL_FLOW: ok = in.phase == PH_FLOW && TakeFlow(in, payload); break;
    case NM_SESSION_SCENES: ok = in.phase == PH_SCENES && TakeScenes(in, payload); break;
    case NM_SESSION_LATCHES:
      ok = in.phase == PH_LATCHES && TakeGroups(in, payload, kTagLatches, 2);
      in.phase = PH_END;
      break;
    case NM_SESSION_END: {
      ok = in.phase == PH_END;
      if (!ok) break;
      // Taken out of sIncoming first, so the transfer is over whatever the result, and a drop
      // during TakeSession cannot free the image in use.
      std::unique_ptr<Incoming> whole = std::move(sIncoming);
      if (!TakeSession(*whole, payload)) return 1;
      FinishRemoteSync();
      return 0;
    }
    default: break;
  }
  return ok ? 0 : Refuse();
}
