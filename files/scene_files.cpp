// Scene files (.scn): the parse of a whole file into a SceneImage, the commit of an image to
// the scene buffers a recall reads, the writer, and the header read and rewrite of the Scene
// Properties window.
//
// Sections: buffers | parse | plug-in block | writer | read and write | header
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/file_reading.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

// =============================================================================================
// Buffers
// =============================================================================================
int32_t gScenePartialCount = 0;
// Indexed by console channel. The parse and the header rewrite translate from and to file channels
// with MapFileChannel.
int32_t gScenePartials[MIXER_COUNT][CHANNEL_COUNT];
char gSceneLabels[MIXER_COUNT][LABEL_SLOTS][LABEL_CHARS];
int32_t gSceneStripOrder[MIXER_COUNT][CHANNEL_COUNT];
int32_t gSceneLabelColors[MIXER_COUNT][CHANNEL_COUNT];
// Where the plug-in block's tag starts in gSceneFileBytes, or 0 when no block was read.
uint64_t gSceneFxDataOffset = 0;
// 1 for console channels the scene file holds. The others have zeros in gSceneParams that must not
// be taken for stored settings.
uint8_t gSceneChannelPresent[CHANNEL_COUNT];
int32_t gSceneLabelsRead = 0;
// The states in these lists are only positions and lengths inside gSceneFileBytes, so both must be
// replaced together.
std::vector<SceneFxList> gSceneFxLists;
std::vector<uint8_t> gSceneFileBytes;
// The scope the Scene Properties window works on and BuildSceneFile writes. It is separate from
// gRecallScope, which ReadSceneFile fills.
RecallScopeFlags gScenePropertiesScope = {};
int32_t gSceneVersion = 0;
// Nonzero makes WriteSceneHeader rewrite the partial set too; otherwise only the scope bytes
// change.
int32_t gScenePartialsChanged = 0;
ScenePropertyRows gScenePropertyRows = {};

namespace {
constexpr char kTagSelection[TAG_BYTES] = "MIXER SEL CHAN ";
constexpr char kTagFx[TAG_BYTES] = "MIXER FX DATA  ";
constexpr int MAX_FILE_INPUTS = 155;
// In versions 13 and 14 this is both the start of the body and the end of the partial bytes.
constexpr uint32_t SCENE_V13_BODY = 2850;
constexpr uint32_t SCENE_OLD_BODY = 256;
constexpr uint32_t SCENE_V15_PARTIALS_END = 4006;
// Scope bytes in the header: 128-195 and 200-210 are flags, 196-199 the fade time.
constexpr int SCOPE_FIRST = 128, SCOPE_FADE = 196, SCOPE_LATE_FIRST = 200, SCOPE_LAST = 210;
// Cleared when a file has no plug-in block. If one of them is set, a damaged block refuses the
// whole file.
constexpr int kFxStateFlags[] = {132, 133, 150, 151, 159, 160};
constexpr int kLabelFlags[] = {203, 204, 207, 210};

bool IsScopeByte(int b) { return (b >= SCOPE_FIRST && b < SCOPE_FADE) || (b >= SCOPE_LATE_FIRST && b <= SCOPE_LAST); }

// The header byte's number is also the flag's index. Any nonzero byte becomes 1, and cells outside
// the flag ranges stay 0.
void ReadScope(const uint8_t* header, RecallScopeFlags& scope) {
  std::memset(&scope, 0, sizeof(scope));
  for (int b = 0; b < RECALL_SCOPE_CELLS; ++b)
    if (IsScopeByte(b)) scope.flag[b] = header[b] != 0 ? 1 : 0;
  int32_t fade;
  std::memcpy(&fade, header + SCOPE_FADE, 4);
  scope.fadeMs = ClampFadeTime(fade);
}

// Touches only the flag bytes and the fade time, so it can run over the header of an existing file
// without disturbing the rest.
void WriteScope(uint8_t* header, const RecallScopeFlags& scope) {
  for (int b = 0; b < RECALL_SCOPE_CELLS; ++b)
    if (IsScopeByte(b)) header[b] = scope.flag[b] != 0 ? 1 : 0;
  const int32_t fade = ClampFadeTime(scope.fadeMs);
  std::memcpy(header + SCOPE_FADE, &fade, 4);
}

bool AnyFxStateFlag(const RecallScopeFlags& scope) {
  for (int b : kFxStateFlags)
    if (scope.flag[b]) return true;
  return false;
}

// Version 12 gives 256, version 14 gives 2850, and version 15 starts right after the full header.
uint32_t BodyOffset(int32_t version) {
  return version >= 15 ? SCENE_HEADER_BYTES : version >= 13 ? SCENE_V13_BODY : SCENE_OLD_BODY;
}
uint32_t PartialsEnd(int32_t version) { return version >= 15 ? SCENE_V15_PARTIALS_END : SCENE_V13_BODY; }

// The params plane is left as it is: a full parse copies or zeroes it for each console channel,
// and a header read does not fill it. Colours start at -1, since 0 could be taken for a stored
// value.
void ResetImage(SceneImage& im) {
  MixImage& mx = im.mix;
  mx.kind = MFK_TEMPLATE;
  mx.states.clear();
  mx.patches.clear();
  mx.scenes.clear();
  std::memset(mx.labels, 0, sizeof(mx.labels));
  std::memset(mx.channelPresent, 0, sizeof(mx.channelPresent));
  std::memset(mx.labelPresent, 0, sizeof(mx.labelPresent));
  for (auto& row : mx.colors) std::fill(std::begin(row), std::end(row), -1);
  mx.hasColors = 0;
  std::memset(&im.scope, 0, sizeof(im.scope));
  std::memset(im.partials, 0, sizeof(im.partials));
  im.partialCount = 0;
  im.labelsOffset = 0;
  im.hasLabels = 0;
  im.fxOffset = 0;
  im.fxRead = 0;
  im.fx.clear();
}

// =============================================================================================
// Plug-in block
// =============================================================================================
// Reads one entry list: entries of this list's kind, mixer and file channel with rising slots.
int ParseFxEntries(FileCursor& cur, int kind, int mixer, int fileChannel, std::vector<SceneFxEntry>& out) {
  out.clear();
  // Starting at -1 lets slot 0 come first. Slots 0, 2, 3 pass; 0, 2, 2 are refused.
  int32_t lastSlot = -1;
  for (;;) {
    int32_t first;
    if (!cur.I32(first)) return FMSG_READ;
    if (first == SECTION_END) return FMSG_NONE;
    if (static_cast<int>(out.size()) >= SCENE_FX_MAX_ENTRIES) return FMSG_FORMAT;
    SceneFxEntry e;
    e.kind = first;
    // The first four bytes were already read to test for the end mark and are the entry's kind, so
    // the rest lands behind them. This needs kind to stay the first member of SceneFxEntry.
    if (!cur.Take(reinterpret_cast<uint8_t*>(&e) + 4, SCENE_FX_ENTRY_BYTES - 4)) return FMSG_READ;
    e.name[sizeof(e.name) - 1] = '\0';
    // Slots rise; gaps are where the writer left out a plug-in it did not have.
    if (e.kind != kind || e.mixer != mixer || e.channel != fileChannel || e.slot <= lastSlot ||
        e.slot >= FX_PATCH_SLOTS - 1 || e.choice < 0 || e.choice >= FX_MAX_CHOICES)
      return FMSG_FORMAT;
    lastSlot = e.slot;
    out.push_back(e);
  }
}

// A record is slot, choice, instance, length and then the state bytes. Only the position and
// length are kept; the bytes stay in the file buffer.
int ParseFxStates(FileCursor& cur, std::vector<SceneFxState>& out) {
  out.clear();
  for (;;) {
    int32_t slot;
    if (!cur.I32(slot)) return FMSG_READ;
    if (slot == SECTION_END) return FMSG_NONE;
    if (static_cast<int>(out.size()) >= SCENE_FX_MAX_STATES) return FMSG_FORMAT;
    int32_t choice, instance, n;
    if (!cur.I32(choice) || !cur.I32(instance) || !cur.I32(n)) return FMSG_READ;
    if (n < 0 || n > gMaxFxStateBytes) return FMSG_FORMAT;
    // Checked before the cursor jumps, so a length running past the end cannot carry it outside
    // the data.
    if (!cur.Has(static_cast<uint64_t>(n))) return FMSG_READ;
    out.push_back(SceneFxState{cur.pos, n});
    cur.pos += static_cast<size_t>(n);
  }
}

// The whole block from the cursor, walked with the file's own channel count; the lists of
// channels the console has are kept by console channel.
int ParseFxBlock(FileCursor& cur, int channels, int inputs, std::vector<SceneFxList>& out) {
  out.clear();
  if (int r = ExpectFileTag(cur, kTagFx)) return r;
  SceneFxList list;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int fc = 0; fc < channels; ++fc) {
      // Negative for a file channel the console lacks. Its lists are still parsed, because they
      // have no total length by which they could be skipped.
      const int c = MapFileChannel(fc, inputs);
      for (int kind = 0; kind < 2; ++kind) {
        if (int r = ParseFxEntries(cur, kind, m, fc, list.entries)) return r;
        if (int r = ParseFxStates(cur, list.states)) return r;
        // Channels without plug-ins produce no list, so a reader of the lists must treat a missing
        // one as empty.
        if (c < 0 || (list.entries.empty() && list.states.empty())) continue;
        list.mixer = m;
        list.channel = c;
        list.kind = kind;
        out.push_back(list);
      }
    }
  int32_t end;
  if (!cur.I32(end)) return FMSG_READ;
  return end == SECTION_END ? FMSG_NONE : FMSG_FORMAT;
}
}  // namespace

// =============================================================================================
// Parse
// =============================================================================================
int ParseSceneFile(const uint8_t* data, size_t size, SceneImage& im, int headerOnly) {
  // The parse fills only im, so a caller can drop it on failure with the scene buffers untouched.
  // Sections are taken in file order: template, selection below version 13, plug-in block from 11,
  // labels from 12 and colours from 14.
  ResetImage(im);
  MixImage& mx = im.mix;
  // A header read names a foreign or newer file as unreadable.
  const int foreign = headerOnly ? FMSG_READ : FMSG_FORMAT;

  // ---- Header ----
  if (data == nullptr || size < SCENE_HEADER_BYTES) return FMSG_READ;
  char magic[MIX_MAGIC_BYTES + 1] = {};
  std::memcpy(magic, data, MIX_MAGIC_BYTES);
  // The name field must hold a terminator, so a longer text that merely begins like the magic is
  // refused. Case is ignored.
  if (std::memchr(data, 0, MIX_MAGIC_BYTES) == nullptr || strcasecmp(magic, SCENE_MAGIC) != 0) return foreign;
  std::memcpy(&mx.version, data + 64, 4);
  if (mx.version < 0 || mx.version > SCENE_FILE_VERSION) return foreign;
  DimensionBlock& d = mx.dims;
  std::memcpy(&d, data + 68, sizeof(d));
  // These counts must equal the console's; only the number of inputs may differ, and
  // MapFileChannel bridges that.
  if (d.mixerCount != MIXER_COUNT || d.returnCount != RETURN_COUNT || d.outputCount != OUTPUT_COUNT ||
      d.paramCount != PARAM_COUNT)
    return FMSG_FORMAT;
  const int inputs = d.inputCount;
  const int channels = d.channelCount;
  // The input count is bounded before it enters a product, and the products are taken in 64 bits,
  // so a damaged header cannot pass through an overflow. Everything below relies on these sizes
  // agreeing.
  if (inputs < 1 || inputs > MAX_FILE_INPUTS || channels != inputs + RETURN_COUNT + OUTPUT_COUNT ||
      static_cast<int64_t>(d.templateBytes) != int64_t{MIXER_COUNT} * channels * PARAM_COUNT * 4 ||
      static_cast<int64_t>(d.labelBytes) != int64_t{MIXER_COUNT} * (channels + RETURN_COUNT) * LABEL_CHARS)
    return FMSG_FORMAT;
  mx.converting = channels != CHANNEL_COUNT || inputs != INPUT_COUNT;
  const int32_t version = mx.version;
  std::memcpy(&im.partialCount, data + 100, 4);
  std::memcpy(&im.labelsOffset, data + 104, 4);
  ReadScope(data, im.scope);
  if (version >= 13) {
    // The partial bytes lie inside the header: a file with more channels than fit is refused.
    if (SCENE_PARTIALS_AT + static_cast<uint64_t>(MIXER_COUNT) * channels > PartialsEnd(version)) return FMSG_FORMAT;
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int fc = 0; fc < channels; ++fc) {
        const int c = MapFileChannel(fc, inputs);
        // Rows are as wide as the file's channel count, not the console's. In a file with 100
        // channels, mixer 2 and file channel 5 lie at SCENE_PARTIALS_AT + 205.
        if (c >= 0) im.partials[m][c] = data[SCENE_PARTIALS_AT + m * channels + fc] != 0 ? 1 : 0;
      }
  }
  if (version < 12) {
    im.scope.flag[RECALL_STRIP_ORDER] = 0;
    im.scope.flag[RECALL_FOH_PARTIALS_ALL] = 0;
    for (int b : kLabelFlags) im.scope.flag[b] = 0;  // the file holds no labels
  }
  if (version < 11)
    for (int b : kFxStateFlags) im.scope.flag[b] = 0;  // nor a plug-in block
  // From version 13 the header alone holds the partial set, so the body is not checked here. Older
  // files must be walked as far as their selection section.
  if (headerOnly && version >= 13) return FMSG_NONE;

  // ---- "MIXER TEMPLATE " ----
  FileCursor cur{data, size, BodyOffset(version)};
  if (cur.pos > size) return FMSG_READ;
  if (int r = ExpectFileTag(cur, kTagTemplate)) return r;
  if (!cur.Has(static_cast<uint64_t>(d.templateBytes))) return FMSG_READ;
  if (!headerOnly) {
    for (int fc = 0; fc < channels; ++fc) {
      const int c = MapFileChannel(fc, inputs);
      if (c < 0) continue;
      mx.channelPresent[c] = 1;
      for (int m = 0; m < MIXER_COUNT; ++m)
        std::memcpy(mx.params[m][c], cur.data + cur.pos + (static_cast<size_t>(m) * channels + fc) * sizeof(ChannelRecord),
                    sizeof(ChannelRecord));
    }
    // Channels absent from the file are zeroed, so no leftover of the image's memory reaches the
    // scene buffers.
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (!mx.channelPresent[c]) std::memset(mx.params[m][c], 0, sizeof(ChannelRecord));
    SettleMixParams(mx);
  }
  cur.pos += static_cast<size_t>(d.templateBytes);
  if (cur.pos == size) {
    // Files from version 12 on carry their labels: one cut here is damaged.
    if (version >= 12) return FMSG_READ;
    // A version 11 file may end here with plug-in flags still set; there is no block behind them.
    for (int b : kFxStateFlags) im.scope.flag[b] = 0;
    return FMSG_NONE;
  }

  // ---- "MIXER SEL CHAN " ----
  if (version < 13) {
    if (int r = ExpectFileTag(cur, kTagSelection)) return r;
    const int32_t count = im.partialCount;
    // Each pair takes 8 bytes and 8 more close the section, so a count of 3 needs 32 bytes. With
    // this checked, the reads in the loop cannot run short.
    if (count < 0 || !cur.Has(static_cast<uint64_t>(count) * 8 + 8)) return count < 0 ? FMSG_FORMAT : FMSG_READ;
    for (int32_t i = 0; i < count; ++i) {
      int32_t m = -1, fc = -1;
      cur.I32(m);
      cur.I32(fc);
      if (m < 0 || m >= MIXER_COUNT || fc < 0 || fc >= channels) return FMSG_FORMAT;
      const int c = MapFileChannel(fc, inputs);
      // A channel the console lacks is passed over, but partialCount keeps the file's number, so
      // such a scene still counts as partial.
      if (c >= 0) im.partials[m][c] = 1;
    }
    cur.pos += 8;
  }
  if (headerOnly) return FMSG_NONE;

  // ---- "MIXER FX DATA  " ----
  uint64_t fxEnd = 0;
  if (version >= 11) {
    im.fxOffset = cur.pos;
    // A copy of the cursor walks the block, so a failure in the middle leaves cur on the tag.
    FileCursor fx = cur;
    const int r = ParseFxBlock(fx, channels, inputs, im.fx);
    if (r == FMSG_NONE) {
      im.fxRead = 1;
      fxEnd = fx.pos;
    } else if (AnyFxStateFlag(im.scope)) {
      return r;  // the recall needs the block: a damaged one refuses the file
    } else {
      // The lists may be half filled when the parse fails. The block's real end is then unknown,
      // so the labels are only required to start after its tag.
      im.fx.clear();
      fxEnd = im.fxOffset + TAG_BYTES;
    }
  }
  if (version < 12) {
    if (!im.fxRead) im.fxOffset = 0;
    return FMSG_NONE;
  }

  // ---- "MIXER LABELS   " at the header's offset, past the plug-in block ----
  if (im.labelsOffset < 0 || static_cast<uint64_t>(im.labelsOffset) < fxEnd ||
      static_cast<uint64_t>(im.labelsOffset) > size)
    return FMSG_FORMAT;
  // The plug-in block's length varies, so the labels are found through the header. The offset is
  // now known to lie inside the file and past what was read.
  cur.pos = static_cast<size_t>(im.labelsOffset);
  // The cursor must come out of this call at the colours tag, which is read next without an offset
  // of its own.
  if (int r = ParseLabelsAndOrder(cur, channels, inputs, mx)) return r;
  im.hasLabels = 1;
  if (version < 14) return FMSG_NONE;

  // ---- "MIXER LBLCOLORS" ----
  if (int r = ExpectFileTag(cur, kTagColors)) return r;
  // One check for the whole table, so the reads below cannot fail.
  if (!cur.Has(uint64_t{MIXER_COUNT} * channels * 4)) return FMSG_READ;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int fc = 0; fc < channels; ++fc) {
      int32_t v = -1;
      // Read even when the console lacks the channel, or the following colours would shift onto
      // wrong channels.
      cur.I32(v);
      const int c = MapFileChannel(fc, inputs);
      if (c >= 0) mx.colors[m][c] = CheckedLabelColor(v);
    }
  mx.hasColors = 1;
  return FMSG_NONE;
}

// =============================================================================================
// Writer
// =============================================================================================
namespace {
void Put(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}
void Put32(std::vector<uint8_t>& out, int32_t v) { Put(out, &v, 4); }
// Overwrites four bytes that must already exist in out; it does not grow the vector.
void PutAt(std::vector<uint8_t>& out, size_t offset, int32_t v) { std::memcpy(out.data() + offset, &v, 4); }

// One half of one channel: its entries with packed slots (a reader that wants slot = place
// accepts them), then a state record for each.
void PutFxHalf(std::vector<uint8_t>& out, int kind, int mixer, int channel, const FxPatch& patch) {
  int32_t choices[FX_PATCH_SLOTS], instances[FX_PATCH_SLOTS];
  int n = 0;
  // The first slot with choice -1 ends the patch; slots behind it are not written.
  for (int s = 0; s < FX_PATCH_SLOTS && patch.slot[s].choice != -1; ++s) {
    const int32_t choice = patch.slot[s].choice;
    // An unusable choice is skipped without using up a number. Choice 4, an unavailable one and
    // choice 7 are stored as slot 0 with 4 and slot 1 with 7, and n ends at 2.
    if (choice < 0 || choice >= FX_UNAVAILABLE || choice >= FX_MAX_CHOICES || n >= SCENE_FX_MAX_ENTRIES) continue;
    choices[n] = choice;
    instances[n] = patch.slot[s].instance;
    // The struct goes out as raw bytes, so zeroing it keeps stray memory out of the unused tail of
    // the name.
    SceneFxEntry e = {};
    e.kind = kind;
    e.mixer = mixer;
    e.channel = channel;
    e.slot = n;
    e.choice = choice;
    e.instance = instances[n];
    std::snprintf(e.name, sizeof(e.name), "%s", gFxChoiceNames[choice]);
    Put(out, &e, sizeof(e));
    ++n;
  }
  Put32(out, SECTION_END);
  for (int k = 0; k < n; ++k) {
    const int32_t head[3] = {k, choices[k], instances[k]};
    Put(out, head, sizeof(head));
    const size_t countAt = out.size();
    Put32(out, 0);
    // Room for the largest state is made first, so the state is written straight into out. The
    // pointer is taken after the resize, which may move the buffer.
    out.resize(countAt + 4 + static_cast<size_t>(gMaxFxStateBytes));
    int32_t bytes = gFileGetFxState ? gFileGetFxState(choices[k], out.data() + countAt + 4, instances[k], nullptr)
                                    : GetFxState(choices[k], out.data() + countAt + 4, instances[k], nullptr, gMaxFxStateBytes);
    // A failed or impossible answer becomes an empty state, so each entry still has its record.
    if (bytes < 0 || bytes > gMaxFxStateBytes) bytes = 0;
    // Cuts the room back to what was used. With countAt 1000 and a state of 200 bytes, out ends at
    // 1204 and 200 is stored at 1000.
    out.resize(countAt + 4 + static_cast<size_t>(bytes));
    PutAt(out, countAt, bytes);
  }
  Put32(out, SECTION_END);
}
}  // namespace

// Lays out the header as zeros, appends the sections in the order the parse expects and fills in
// header fields as their values become known.
void BuildSceneFile(std::vector<uint8_t>& out) {
  out.clear();
  // Spares repeated growth; a larger scene still fits, as the vector grows past it.
  out.reserve(2800000);
  out.resize(SCENE_HEADER_BYTES, 0);
  std::memcpy(out.data(), SCENE_MAGIC, std::strlen(SCENE_MAGIC));
  PutAt(out, 64, SCENE_FILE_VERSION);
  const DimensionBlock dims{MIXER_COUNT, CHANNEL_COUNT, INPUT_COUNT, RETURN_COUNT, OUTPUT_COUNT, PARAM_COUNT,
                            static_cast<int32_t>(sizeof(ParamPlane)), static_cast<int32_t>(sizeof(gChannelLabels))};
  std::memcpy(out.data() + 68, &dims, sizeof(dims));
  int32_t partials = 0;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (gSelection[m][c] != 0) {
        // The live selection becomes the scene's partial set. With nothing selected the count is
        // 0, which the properties window shows as "All".
        out[SCENE_PARTIALS_AT + m * CHANNEL_COUNT + c] = 1;
        ++partials;
      }
  PutAt(out, 100, partials);
  WriteScope(out.data(), gScenePropertiesScope);

  Put(out, kTagTemplate, TAG_BYTES);
  Put(out, gStoredParams, sizeof(ParamPlane));
  Put(out, kTagFx, TAG_BYTES);
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      // Kind 0 is the pre half and kind 1 the post half. The parse expects both for each channel
      // in this order, even when they are empty.
      PutFxHalf(out, 0, m, c, gFxPrePatches[m][c]);
      PutFxHalf(out, 1, m, c, gFxPostPatches[m][c]);
    }
  Put32(out, SECTION_END);
  // The labels' position is known only after the plug-in block, whose length depends on the
  // states.
  PutAt(out, 104, static_cast<int32_t>(out.size()));
  // Labels, order and colours follow one another directly, so a change of their order here must be
  // matched in the parse.
  Put(out, kTagLabels, TAG_BYTES);
  Put(out, gChannelLabels, sizeof(gChannelLabels));
  Put(out, kTagOrder, TAG_BYTES);
  Put(out, gStripOrder, sizeof(gStripOrder));
  Put(out, kTagColors, TAG_BYTES);
  Put(out, gLabelColors, sizeof(gLabelColors));
}

// =============================================================================================
// Read and write
// =============================================================================================
bool SceneFilePath(const char* name, char* out) {
  // Scenes live in a folder beside the session file, so without a session path there is no place
  // for them.
  if (name == nullptr || name[0] == '\0' || gSessionPath[0] == '\0') return false;
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof(folder), "%s", gSessionPath);
  // The folder must keep its closing separator, as the format below adds none. A session
  // "/shows/tour" and the name "intro" then give "/shows/Scenes/intro.scn".
  TruncateToFolder(folder);
  const int n = std::snprintf(out, MAX_PATH, "%sScenes/%s.scn", folder, name);
  return n > 0 && n < MAX_PATH;
}

int32_t WriteSceneFile(const char* path) {
  std::vector<uint8_t> bytes;
  BuildSceneFile(bytes);
  const int message = WriteMixFile(path, bytes);
  if (message != FMSG_NONE) {
    ShowFileMessage(message);
    return 1;
  }
  return 0;
}

// Returns 0 when the scene buffers hold the file, or 1 after showing a message, with those buffers
// unchanged.
int32_t ReadSceneFile(const char* path) {
  std::vector<uint8_t> bytes;
  int message = ReadWholeFile(path, bytes);
  std::unique_ptr<SceneImage> image(new (std::nothrow) SceneImage);
  if (message == FMSG_NONE && image == nullptr) message = FMSG_MEMORY;
  if (message == FMSG_NONE) message = ParseSceneFile(bytes.data(), bytes.size(), *image, 0);
  if (message != FMSG_NONE) {
    ShowFileMessage(message);
    return 1;
  }
  // Checked whole: the scene buffers take the file. What it lacks takes the live values, so a
  // recall of it leaves those alone.
  const MixImage& mx = image->mix;
  std::memcpy(gSceneParams, mx.params, sizeof(ParamPlane));
  std::memcpy(gSceneChannelPresent, mx.channelPresent, sizeof(gSceneChannelPresent));
  gRecallScope = image->scope;
  gScenePartialCount = image->partialCount;
  std::memcpy(gScenePartials, image->partials, sizeof(gScenePartials));
  std::memcpy(gSceneLabels, gChannelLabels, sizeof(gSceneLabels));
  std::memcpy(gSceneStripOrder, gStripOrder, sizeof(gSceneStripOrder));
  std::memcpy(gSceneLabelColors, gLabelColors, sizeof(gSceneLabelColors));
  gSceneLabelsRead = image->hasLabels;
  if (image->hasLabels) {
    // Only label slots the file holds replace the live ones copied above, while the strip order is
    // taken whole.
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int s = 0; s < LABEL_SLOTS; ++s)
        if (mx.labelPresent[s]) std::memcpy(gSceneLabels[m][s], mx.labels[m][s], LABEL_CHARS);
    std::memcpy(gSceneStripOrder, mx.order, sizeof(gSceneStripOrder));
  }
  if (mx.hasColors)
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (mx.channelPresent[c]) gSceneLabelColors[m][c] = mx.colors[m][c];
  // The offset is passed on only for a block that parsed; one that was skipped as damaged counts
  // as missing.
  gSceneFxDataOffset = image->fxRead ? image->fxOffset : 0;
  gSceneFxLists = std::move(image->fx);
  // The lists just moved hold positions, not pointers, so they stay valid when the bytes change
  // owner. Nothing may read bytes after this.
  gSceneFileBytes = std::move(bytes);
  return 0;
}

// =============================================================================================
// Header of the Scene Properties window
// =============================================================================================
namespace {
bool SelectedScenePath(char* path) {
  const int32_t row = GetSelectedSceneIndex();
  // The selected row can lie beyond the table, so it is checked against the scene count before
  // use.
  if (row < 0 || gSceneTable == nullptr || static_cast<uint32_t>(row) >= gSceneCount) return false;
  return SceneFilePath(gSceneTable[row].name, path);
}

void AddPropertyLine(const char* text) {
  ScenePropertyRows& rows = gScenePropertyRows;
  // Lines beyond the window's fixed number are dropped, so a large partial set is shown only in
  // part.
  if (rows.count >= SCENE_PROPERTY_LINES) return;
  std::snprintf(rows.line[rows.count++], SCENE_PROPERTY_LINE_CHARS, "%.47s", text);
}

}  // namespace

// The count only chooses between "All" and "Partial"; the lines come from gScenePartials, which
// must be filled before this call.
void FillScenePropertyRows(int32_t partialCount, int32_t version) {
  ScenePropertyRows& rows = gScenePropertyRows;
  rows.count = 0;
  std::snprintf(rows.fade, sizeof(rows.fade), "%u", static_cast<unsigned>(gScenePropertiesScope.fadeMs));
  if (partialCount == 0) {
    AddPropertyLine("All");
    return;
  }
  AddPropertyLine("Partial");
  // The flag widens the FOH partials to all mixers only from version 13 on, so older scenes are
  // listed as "FOH Mixer".
  const bool allMixers = version >= 13 && gScenePropertiesScope.flag[RECALL_FOH_PARTIALS_ALL] != 0;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (!gScenePartials[m][c]) continue;
      char mixer[24];
      if (m != MIXER_FOH) std::snprintf(mixer, sizeof(mixer), "MON Mixer %02u -", static_cast<unsigned>(m));
      else std::snprintf(mixer, sizeof(mixer), "%s", allMixers ? "All Mixers - - - -" : "FOH Mixer - - - -");
      // Channels count from 1 within their group: index 0 on MON mixer 2 reads "MON Mixer 02 -
      // Chan 01", and the first return reads "Chan Rtn 01".
      char text[64];
      if (c < FIRST_RETURN) std::snprintf(text, sizeof(text), "%s Chan %02u", mixer, static_cast<unsigned>(c + 1));
      else if (c < FIRST_OUTPUT)
        std::snprintf(text, sizeof(text), "%s Chan Rtn %02u", mixer, static_cast<unsigned>(c - FIRST_RETURN + 1));
      else std::snprintf(text, sizeof(text), "%s Chan Out %02u", mixer, static_cast<unsigned>(c - FIRST_OUTPUT + 1));
      AddPropertyLine(text);
    }
}

namespace {
// Files below version 13 keep their partial set in the "MIXER SEL CHAN " section after the
// template: the section is rebuilt from gScenePartials, its count goes to offset 100, and the
// labels' offset follows what moved.
void RewriteSelectionSection(std::vector<uint8_t>& bytes, const DimensionBlock& d) {
  // Where the template ends and the selection tag begins.
  const size_t at = SCENE_OLD_BODY + TAG_BYTES + static_cast<size_t>(d.templateBytes);
  int32_t oldCount = 0;
  std::memcpy(&oldCount, bytes.data() + 100, 4);
  // The parse checked the section (a file below version 12 may end before it).
  const size_t oldEnd = bytes.size() > at ? at + TAG_BYTES + static_cast<size_t>(oldCount) * 8 + 8 : at;
  std::vector<uint8_t> section(kTagSelection, kTagSelection + TAG_BYTES);
  int32_t count = 0;
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int fc = 0; fc < d.channelCount; ++fc) {
      // The pairs hold file channels, so partials of console channels the file lacks cannot be
      // stored and are not counted.
      const int c = MapFileChannel(fc, d.inputCount);
      if (c < 0 || !gScenePartials[m][c]) continue;
      const int32_t pair[2] = {m, fc};
      Put(section, pair, sizeof(pair));
      ++count;
    }
  // The closing 8 bytes, which the parse requires and skips.
  section.resize(section.size() + 8, 0);
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), section.begin(), section.end());
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(oldEnd), bytes.end());
  PutAt(out, 100, count);
  int32_t version = 0, labels = 0;
  std::memcpy(&version, out.data() + 64, 4);
  std::memcpy(&labels, out.data() + 104, 4);
  // Going from 3 pairs to 5 gives +16, so labels that began at 50000 now begin at 50016. Fewer
  // pairs give a negative value.
  const int64_t moved = static_cast<int64_t>(section.size()) - static_cast<int64_t>(oldEnd - at);
  if (version >= 12 && static_cast<uint64_t>(labels) >= oldEnd) PutAt(out, 104, static_cast<int32_t>(labels + moved));
  bytes.swap(out);
}
}  // namespace

// With keepScope the scope already in gScenePropertiesScope survives, while the version, the
// partial set and the rows are taken from the file. Returns 0 on success and 1 otherwise.
int32_t ReadSceneHeader(int keepScope) {
  char path[MAX_PATH];
  if (!SelectedScenePath(path)) return 1;
  std::vector<uint8_t> bytes;
  int message = ReadWholeFile(path, bytes);
  if (message == FMSG_OPEN) {
    ShowMessageBox(gMainWindow,
                   gNetworkMode == NET_MODE_REMOTE ? "Trouble Opening File!\n(Possibly Improper Sharing Rights)"
                                                   : "Trouble Opening File!\n(File Possibly No Longer Exists)",
                   "WARNING!", MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
    return 1;
  }
  std::unique_ptr<SceneImage> image(new (std::nothrow) SceneImage);
  if (message == FMSG_NONE && image == nullptr) message = FMSG_MEMORY;
  if (message == FMSG_NONE) message = ParseSceneFile(bytes.data(), bytes.size(), *image, 1);
  if (message != FMSG_NONE) {
    ShowFileMessage(message);
    return 1;
  }
  gSceneVersion = image->mix.version;
  if (!keepScope) gScenePropertiesScope = image->scope;
  // The set below comes fresh from the file, so there is nothing to write back yet.
  gScenePartialsChanged = 0;
  std::memcpy(gScenePartials, image->partials, sizeof(gScenePartials));
  // Runs after the copy into gScenePartials and the choice of scope, as it reads both.
  FillScenePropertyRows(image->partialCount, image->mix.version);
  ShowScenePropertyRows(1);
  return 0;
}

// Reads the whole scene file, changes the scope and, if needed, the partial set in memory and
// writes the file back; the stored mix itself is not touched.
void WriteSceneHeader() {
  char path[MAX_PATH];
  if (!SelectedScenePath(path)) return;
  char fade[16];
  ReadSceneFadeBox();
  std::snprintf(fade, sizeof(fade), "%.15s", gScenePropertyRows.fade);
  // Text that is no number gives 0 and an oversized number gives the largest long long; the clamp
  // then brings either into range.
  gScenePropertiesScope.fadeMs = ClampFadeTime(std::strtoll(fade, nullptr, 10));
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(path, bytes) != FMSG_NONE) return;
  std::unique_ptr<SceneImage> image(new (std::nothrow) SceneImage);
  if (image == nullptr) return;
  const int message = ParseSceneFile(bytes.data(), bytes.size(), *image, 1);
  // Only a format error is shown. Other parse failures end quietly, and in both cases the file
  // stays as it was.
  if (message == FMSG_FORMAT) ShowFileMessage(message);
  if (message != FMSG_NONE) return;
  const int32_t version = image->mix.version;
  const int inputs = image->mix.dims.inputCount, channels = image->mix.dims.channelCount;
  // The successful parse proved that the buffer holds a full header, so these fixed offsets exist.
  WriteScope(bytes.data(), gScenePropertiesScope);
  if (gScenePartialsChanged && version < 13) RewriteSelectionSection(bytes, image->mix.dims);
  if (gScenePartialsChanged && version >= 13) {
    int32_t count = 0;
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int fc = 0; fc < channels; ++fc) {
        const int c = MapFileChannel(fc, inputs);
        // File channels the console lacks are written as 0, and the count is taken from the bytes
        // written, so the number at offset 100 matches them.
        const uint8_t set = c >= 0 && gScenePartials[m][c] != 0 ? 1 : 0;
        bytes[SCENE_PARTIALS_AT + m * channels + fc] = set;
        count += set;
      }
    std::memcpy(bytes.data() + 100, &count, 4);
  }
  gScenePartialsChanged = 0;
  if (WriteMixFile(path, bytes) != FMSG_NONE) ShowFileMessage(FMSG_WRITE);
}
