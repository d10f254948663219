// Console file block scheme: the reader that parses and checks a whole mix template or session
// into a MixImage, the commit of an image to the console, and the writer of the same sections.
//
// Sections: messages | reading helpers | parse | commit | writer | whole-file read and write
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "files/file_reading.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

// A session or template passes through one byte layout in both directions. Reading loads the
// bytes, parses them into a MixImage that is checked section by section, and only then commits the
// image to the console globals, so a file refused halfway has not been half applied. Writing
// appends the same sections in the same order to a byte vector, which is then put on disk. The
// parser and the builder share tags, offsets and counts, so a change to one needs the same change
// in the other. The byte buffer must outlive the commit, because plug-in states stay in it and the
// image holds only their offsets.
static_assert(std::endian::native == std::endian::little, "file fields are copied as they lie");

// Used in both directions: it is the room given to a plug-in when saving, and the commit skips any
// state in a file that is larger.
int32_t gMaxFxStateBytes = 3145728;
// When set, these two hooks replace GetFxState and SetFxState in the writer and the commit.
int32_t (*gFileGetFxState)(int32_t, void*, int32_t, const char*) = nullptr;
int32_t (*gFileSetFxState)(int32_t, const void*, int32_t, int32_t) = nullptr;

namespace {

constexpr int GROUPS = 32;
constexpr int GROUP_SIZE = 152;
constexpr int GROUP_NAME = 48;
constexpr int FX_RECORD_NAME = 128;
constexpr int MAX_PATCH_EFFECTS = FX_PATCH_SLOTS - 1;  // the end mark keeps the last slot
constexpr int32_t MAX_SCENE_RECORDS = 65536;
constexpr int32_t MAX_FILE_INPUTS = 155;               // a template block still fits a file buffer
}  // namespace

// =============================================================================================
// Messages
// =============================================================================================
const char* FileMessageText(int message) {
  switch (message) {
    case FMSG_OPEN: return "Trouble Opening File!\n(File Possibly No Longer Exists)";
    case FMSG_READ: return "Trouble Reading File!";
    case FMSG_FORMAT: return "Incorrect File Format!\nPossibly A Newer Version.";
    case FMSG_CREATE:
      return "Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName "
             "Characters.\nMake Sure There Is Enough Disk Space For The Operation.";
    case FMSG_WRITE: return "Trouble Writing File!";
    case FMSG_MEMORY: return "Trouble Allocating Mix Buffers!";
    default: return "";
  }
}

void ShowFileMessage(int message) {
  // A result can be passed on unchecked, since success shows nothing.
  if (message == FMSG_NONE) return;
  ShowMessageBox(gMainWindow, FileMessageText(message), "WARNING!", MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
}

// =============================================================================================
// Reading helpers
// =============================================================================================
int ExpectFileTag(FileCursor& cur, const char (&tag)[TAG_BYTES]) {
  // The cursor moves only on a match. Too few bytes is a read error, other bytes a format error.
  // Callers return any nonzero result, which relies on FMSG_NONE being 0.
  if (!cur.Has(TAG_BYTES)) return FMSG_READ;
  if (std::memcmp(cur.data + cur.pos, tag, TAG_BYTES) != 0) return FMSG_FORMAT;
  cur.pos += TAG_BYTES;
  return FMSG_NONE;
}

// A file channel's console channel, or -1 when the console has no such channel.
int MapFileChannel(int fileChannel, int inputs) {
  if (fileChannel < 0) return -1;
  // The file's own input count decides where its returns begin. With 100 inputs in the file,
  // channel 103 is return 3 and maps to FIRST_RETURN + 3, whatever the console's input count is.
  // File inputs beyond the console's are dropped.
  if (fileChannel < inputs) return fileChannel < INPUT_COUNT ? fileChannel : -1;
  fileChannel -= inputs;
  if (fileChannel < RETURN_COUNT) return FIRST_RETURN + fileChannel;
  fileChannel -= RETURN_COUNT;
  if (fileChannel < OUTPUT_COUNT) return FIRST_OUTPUT + fileChannel;
  return -1;
}

namespace {



int32_t ClampTo(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// Old files: MON input sources counted from 0, sub-output destinations as one output number.
void ConvertOldMonInputs(MixImage& im) {
  // Mixer 0 is left alone, and so is a source of 0. A source of 1 becomes 2. Running this twice
  // would shift the sources again, so it depends on the version test in the caller.
  for (int m = 1; m < MIXER_COUNT; ++m)
    for (int c = 0; c < INPUT_COUNT; ++c)
      if (im.channelPresent[c] && im.params[m][c][CP_IN_SOURCE] != 0) ++im.params[m][c][CP_IN_SOURCE];
}

void ConvertOldOutputs(MixImage& im) {
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = FIRST_SUB_OUTPUT; c < CHANNEL_COUNT; ++c) {
      int32_t& v = im.params[m][c][CP_OUT_DEST];
      if (!im.channelPresent[c] || v == 0) continue;
      // An output number becomes a mask: 5 gives bit 4 and so 16, and 33 wraps to bit 0 and so 1.
      // The 64-bit subtraction cannot overflow, and the added 32 keeps the remainder from going
      // negative.
      const int64_t bit = ((static_cast<int64_t>(v) - 1) % 32 + 32) % 32;
      v = static_cast<int32_t>(static_cast<uint32_t>(1u) << bit);
    }
}


// Reads both the groups, with flags up to 1, and the latches, with flags up to 2. The target
// arrays must be zeroed beforehand, because a file with fewer groups or shorter rows fills only
// part of them.
int ParseGroups(FileCursor& cur, const char (&tag)[TAG_BYTES], bool converting, int32_t maxFlag,
                int32_t (&flags)[GROUPS][GROUP_SIZE], char (&names)[GROUPS][GROUP_NAME]) {
  if (int r = ExpectFileTag(cur, tag)) return r;
  int32_t count, size;
  if (!cur.I32(count) || !cur.I32(size)) return FMSG_READ;
  if (count < 0 || count > GROUPS || size < 0 || size > GROUP_SIZE) return FMSG_FORMAT;
  // One check covers flags, names and end mark, which is why the reads below ignore their results.
  // A full section of 32 groups of 152 takes 19456 + 1536 + 4 = 20996 bytes.
  const uint64_t body = static_cast<uint64_t>(count) * size * 4 + static_cast<uint64_t>(count) * GROUP_NAME + 4;
  if (!cur.Has(body)) return FMSG_READ;
  const int kept = converting ? std::min<int>(size, CHANNEL_COUNT) : size;
  for (int g = 0; g < count; ++g)
    for (int i = 0; i < size; ++i) {
      int32_t v = 0;
      cur.I32(v);
      // Words past the kept range are still read, so that the cursor arrives at the names.
      if (i < kept) flags[g][i] = ClampTo(v, 0, maxFlag);
    }
  for (int g = 0; g < count; ++g) {
    cur.Take(names[g], GROUP_NAME);
    names[g][GROUP_NAME - 1] = '\0';
  }
  // A wrong end mark means the counts did not fit the data, and the whole file is refused.
  int32_t end = 0;
  cur.I32(end);
  return end == SECTION_END ? FMSG_NONE : FMSG_FORMAT;
}


// The slot is left out on purpose of the comparison: records that differ only in slot belong to
// one chain.
bool SamePatch(const MixPatchRecord& a, const MixPatchRecord& b) {
  return a.kind == b.kind && a.mixer == b.mixer && a.channel == b.channel;
}

// Patch records sorted by patch and slot; a slot named twice keeps its last record, and the
// slots of each patch are packed from 0 so that a slot left out by the writer leaves no gap.
void PackPatches(std::vector<MixPatchRecord>& records) {
  // The sort must be stable. Records with equal patch and slot stay in file order, and the loop
  // below relies on that to let the last one win.
  std::stable_sort(records.begin(), records.end(), [](const MixPatchRecord& a, const MixPatchRecord& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.mixer != b.mixer) return a.mixer < b.mixer;
    if (a.channel != b.channel) return a.channel < b.channel;
    return a.slot < b.slot;
  });
  std::vector<MixPatchRecord> packed;
  packed.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + 1 < records.size() && SamePatch(records[i], records[i + 1]) && records[i].slot == records[i + 1].slot)
      continue;
    // Slots are numbered on from the last record kept for the same patch. Slots 0, 2, 2, 5 become
    // 0, 1, 2, with the second of the two records for slot 2 kept.
    const int next = !packed.empty() && SamePatch(packed.back(), records[i]) ? packed.back().slot + 1 : 0;
    // The highest slot given out is FX_PATCH_SLOTS - 2, which leaves room for the end mark that
    // PlacePatchRecord writes at slot + 1. Effects beyond that are dropped.
    if (next >= MAX_PATCH_EFFECTS) continue;
    packed.push_back(records[i]);
    packed.back().slot = next;
  }
  records.swap(packed);
}

// Settings outside their range make the file fail; unlike the channel parameters they are not
// clamped.
int CheckSettings(const SessionSettings& s) {
  if (s.sampleRate < MIN_CUSTOM_RATE || s.sampleRate > MAX_CUSTOM_RATE) return FMSG_FORMAT;
  if (s.bitDepth != 16 && s.bitDepth != 20 && s.bitDepth != 24) return FMSG_FORMAT;
  if (s.timecodeFormat < 1 || s.timecodeFormat > 8 || s.syncMode < 0 || s.syncMode > 7) return FMSG_FORMAT;
  if (s.noteFilterChannel < 0 || s.noteFilterChannel > 15) return FMSG_FORMAT;
  return FMSG_NONE;
}
}  // namespace

// Undefined words become 0, old files are converted, then every word is held to its domain.
void SettleMixParams(MixImage& im) {
  // This has to come before the conversion. A -1 left in an output destination would be taken for
  // an output number and turned into bit 30.
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (im.channelPresent[c])
        for (int32_t& w : im.params[m][c])
          if (w == -1) w = 0;
  // The conversion works on the old encoding and the clamp below on the current one, so their
  // order cannot be swapped.
  if (im.version < 12) {
    ConvertOldMonInputs(im);
    ConvertOldOutputs(im);
  }
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (im.channelPresent[c])
        for (int p = 0; p < PARAM_COUNT; ++p) im.params[m][c][p] = ClampParamWord(m, c, p, im.params[m][c][p]);
}

// Strip order from file entries: mapped channels in file order, each once, then every console
// channel the entries left out in ascending order, so that the row is always a permutation.
void BuildFileStripOrder(const FileCursor& cur, int entries, int inputs, bool fileIndices, int32_t* row) {
  // The cursor is not moved, and the caller must have checked that all entries are present.
  // Entries 4, 2, 2, -1 give a row that starts 4, 2 and goes on with 0, 1, 3, 5.
  bool used[CHANNEL_COUNT] = {};
  int n = 0;
  for (int i = 0; i < entries; ++i) {
    const int32_t e = cur.At(static_cast<uint64_t>(i) * 4);
    // In a converted file the entries are file channels and go through the map; otherwise they are
    // console channels already.
    const int c = fileIndices ? (e >= 0 && e < entries ? MapFileChannel(e, inputs) : -1)
                              : (e >= 0 && e < CHANNEL_COUNT ? e : -1);
    if (c < 0 || used[c]) continue;
    used[c] = true;
    row[n++] = c;
  }
  for (int c = 0; c < CHANNEL_COUNT; ++c)
    if (!used[c]) row[n++] = c;
}

// =============================================================================================
// Parse
// =============================================================================================
int ParseLabelsAndOrder(FileCursor& cur, int channels, int inputs, MixImage& im) {
  // ---- "MIXER LABELS   " ----
  if (int r = ExpectFileTag(cur, kTagLabels)) return r;
  const DimensionBlock& d = im.dims;
  if (!cur.Has(static_cast<uint64_t>(d.labelBytes))) return FMSG_READ;
  // After one label per channel each mixer has RETURN_COUNT more, which go to the slots from
  // CHANNEL_COUNT on. The caller has already matched labelBytes to this count, so the copies below
  // stay inside the section.
  const int fileLabels = channels + RETURN_COUNT;
  for (int fl = 0; fl < fileLabels; ++fl) {
    const int slot = fl < channels ? MapFileChannel(fl, inputs) : CHANNEL_COUNT + (fl - channels);
    if (slot < 0) continue;
    im.labelPresent[slot] = 1;
    for (int m = 0; m < MIXER_COUNT; ++m) {
      // A label that fills its field loses its last character to the terminator.
      char* label = im.labels[m][slot];
      std::memcpy(label, cur.data + cur.pos + (static_cast<size_t>(m) * fileLabels + fl) * LABEL_CHARS, LABEL_CHARS);
      label[LABEL_CHARS - 1] = '\0';
    }
  }
  cur.pos += static_cast<size_t>(d.labelBytes);

  // ---- "MIXER CHN ORDER" ----
  if (int r = ExpectFileTag(cur, kTagOrder)) return r;
  if (!cur.Has(uint64_t{MIXER_COUNT} * channels * 4)) return FMSG_READ;
  for (int m = 0; m < MIXER_COUNT; ++m) {
    // The row is always filled completely, so im.order needs no clearing before the parse.
    BuildFileStripOrder(cur, channels, inputs, im.converting != 0, im.order[m]);
    cur.pos += static_cast<size_t>(channels) * 4;
  }
  return FMSG_NONE;
}

// Fills only the image and returns the first error met, at which point the image is partly filled
// and must not be committed. Arrays that a section may fill only in part are cleared first, so an
// image can be used again for another file.
int ParseMixFile(const uint8_t* data, size_t size, int kind, MixImage& im) {
  const bool session = kind == MFK_SESSION;
  const uint32_t headerBytes = session ? MIX_SESSION_HEADER_BYTES : MIX_TEMPLATE_HEADER_BYTES;
  im.kind = kind;
  im.states.clear();
  im.patches.clear();
  im.scenes.clear();
  std::memset(im.labels, 0, sizeof(im.labels));
  std::memset(im.channelPresent, 0, sizeof(im.channelPresent));
  std::memset(im.labelPresent, 0, sizeof(im.labelPresent));
  std::memset(im.groups, 0, sizeof(im.groups));
  std::memset(im.groupNames, 0, sizeof(im.groupNames));
  std::memset(im.latches, 0, sizeof(im.latches));
  std::memset(im.latchNames, 0, sizeof(im.latchNames));
  std::memset(im.preFxBeforeEqDyn, 0, sizeof(im.preFxBeforeEqDyn));
  std::memset(im.dynBeforeEq, 0, sizeof(im.dynBeforeEq));
  std::memset(&im.settings, 0, sizeof(im.settings));
  for (auto& row : im.colors) std::fill(std::begin(row), std::end(row), -1);
  im.flowCount = 0;
  im.hasLatches = 0;
  im.hasColors = 0;

  // ---- Header ----
  if (data == nullptr || size < headerBytes) return FMSG_READ;
  char magic[MIX_MAGIC_BYTES + 1] = {};
  std::memcpy(magic, data, MIX_MAGIC_BYTES);
  // The field must hold a terminator of its own. The compare then ignores case, and the extra byte
  // in magic ends the string in any case.
  if (std::memchr(data, 0, MIX_MAGIC_BYTES) == nullptr ||
      strcasecmp(magic, session ? MIX_SESSION_MAGIC : MIX_TEMPLATE_MAGIC) != 0)
    return FMSG_FORMAT;
  std::memcpy(&im.version, data + 64, 4);
  if (im.version < 0 || im.version > (session ? MIX_SESSION_VERSION : MIX_TEMPLATE_VERSION)) return FMSG_FORMAT;
  DimensionBlock& d = im.dims;
  // BuildMixFile writes the block at the same two offsets.
  std::memcpy(&d, data + (session ? 72 : 68), sizeof(d));
  // These counts must equal the console's. Only the number of inputs may differ, and the channel
  // count with it.
  if (d.mixerCount != MIXER_COUNT || d.returnCount != RETURN_COUNT || d.outputCount != OUTPUT_COUNT ||
      d.paramCount != PARAM_COUNT)
    return FMSG_FORMAT;
  const int inputs = d.inputCount;
  const int channels = d.channelCount;
  // The remaining sizes must follow exactly from the input count. They are multiplied in 64 bits,
  // so a crafted or damaged count cannot wrap round to a matching value.
  if (inputs < 1 || inputs > MAX_FILE_INPUTS || channels != inputs + RETURN_COUNT + OUTPUT_COUNT ||
      static_cast<int64_t>(d.templateBytes) != int64_t{MIXER_COUNT} * channels * PARAM_COUNT * 4 ||
      static_cast<int64_t>(d.labelBytes) != int64_t{MIXER_COUNT} * (channels + RETURN_COUNT) * LABEL_CHARS)
    return FMSG_FORMAT;
  // Set when file and console channels differ. It makes the strip order go through the channel map
  // and the commit copy channel by channel.
  im.converting = channels != CHANNEL_COUNT || inputs != INPUT_COUNT;
  if (session) {
    std::memcpy(&im.settings, data + 104, sizeof(im.settings));
    if (int r = CheckSettings(im.settings)) return r;
    im.settings.noteFilterOn = im.settings.noteFilterOn != 0 ? 1 : 0;
  }
  FileCursor cur{data, size, headerBytes};

  // ---- "MIXER TEMPLATE " ----
  if (int r = ExpectFileTag(cur, kTagTemplate)) return r;
  if (!cur.Has(static_cast<uint64_t>(d.templateBytes))) return FMSG_READ;
  for (int fc = 0; fc < channels; ++fc) {
    const int c = MapFileChannel(fc, inputs);
    if (c < 0) continue;
    im.channelPresent[c] = 1;
    // The file holds all channels of mixer 0, then all of mixer 1, so record (m, fc) is at m *
    // channels + fc, counted with the file's channel count.
    for (int m = 0; m < MIXER_COUNT; ++m)
      std::memcpy(im.params[m][c], cur.data + cur.pos + (static_cast<size_t>(m) * channels + fc) * sizeof(ChannelRecord),
                  sizeof(ChannelRecord));
  }
  cur.pos += static_cast<size_t>(d.templateBytes);
  // The parameters are not cleared at the start, so channels the file lacks are zeroed here and do
  // not keep words from an earlier parse.
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (!im.channelPresent[c]) std::memset(im.params[m][c], 0, sizeof(ChannelRecord));
  SettleMixParams(im);

  if (int r = ParseLabelsAndOrder(cur, channels, inputs, im)) return r;

  // ---- "FX PARAM DATA  " ----
  if (int r = ExpectFileTag(cur, kTagFxParams)) return r;
  for (;;) {
    int32_t index;
    if (!cur.I32(index)) return FMSG_READ;
    if (index == SECTION_END) break;
    if (index < 0 || index >= FX_MAX_CHOICES) return FMSG_FORMAT;
    MixFxStateRecord s{};
    s.fileIndex = index;
    if (!cur.Take(s.name, FX_RECORD_NAME) || !cur.I32(s.bytes)) return FMSG_READ;
    s.name[FX_RECORD_NAME - 1] = '\0';
    if (s.bytes < 0) return FMSG_FORMAT;
    // The size is tested before the cursor moves over the state. A state larger than
    // gMaxFxStateBytes still parses; it is the commit that passes over it.
    if (!cur.Has(static_cast<uint64_t>(s.bytes))) return FMSG_READ;
    s.offset = cur.pos;
    cur.pos += static_cast<size_t>(s.bytes);
    im.states.push_back(s);
  }

  // ---- "FX PATCH DATA  " ----
  if (int r = ExpectFileTag(cur, kTagFxPatches)) return r;
  for (;;) {
    int32_t kindField;
    if (!cur.I32(kindField)) return FMSG_READ;
    if (kindField == SECTION_END) break;
    MixPatchRecord p{};
    p.kind = kindField;
    if (!cur.I32(p.mixer) || !cur.I32(p.channel) || !cur.I32(p.slot) || !cur.I32(p.choice) || !cur.I32(p.instance))
      return FMSG_READ;
    if (p.kind < 0 || p.kind > 2 || p.slot < 0 || p.slot >= FX_PATCH_SLOTS || p.choice < 0 ||
        p.choice >= FX_MAX_CHOICES || p.mixer < 0 || p.mixer >= MIXER_COUNT)
      return FMSG_FORMAT;
    if (p.kind == 2) {
      if (p.channel < 0 || p.channel > 1) return FMSG_FORMAT;
      // A solo patch has no mixer of its own. With one fixed value, all records of a bus compare
      // as the same patch when they are packed.
      p.mixer = 0;
    } else {
      // The channel is checked against the file's own count first. One that is valid there but has
      // no place on the console drops its record without failing the file.
      if (p.channel < 0 || p.channel >= channels) return FMSG_FORMAT;
      p.channel = MapFileChannel(p.channel, inputs);
      if (p.channel < 0) continue;
    }
    im.patches.push_back(p);
  }
  // Packing needs the mapped channels, so it waits until the whole list is read.
  PackPatches(im.patches);

  // ---- "MIXER GROUPS   " ----
  if (int r = ParseGroups(cur, kTagGroups, im.converting != 0, 1, im.groups, im.groupNames)) return r;

  // ---- "MIX SIGNAL FLOW" ----
  if (int r = ExpectFileTag(cur, kTagFlow)) return r;
  if (!cur.Has(static_cast<uint64_t>(inputs) * 8)) return FMSG_READ;
  for (int i = 0; i < inputs; ++i) {
    int32_t pre = 0, dyn = 0;
    cur.I32(pre);
    cur.I32(dyn);
    // The pair has been read already, so skipping it here keeps the cursor in step.
    if (i >= SIGNAL_FLOW_INPUTS) continue;
    im.preFxBeforeEqDyn[i] = ClampTo(pre, 0, 1);
    im.dynBeforeEq[i] = ClampTo(dyn, 0, 1);
  }
  im.flowCount = std::min(inputs, SIGNAL_FLOW_INPUTS);

  // ---- "SCENE DATA     " ----
  if (session) {
    if (int r = ExpectFileTag(cur, kTagScenes)) return r;
    int32_t n, recordBytes;
    if (!cur.I32(n) || !cur.I32(recordBytes)) return FMSG_READ;
    // Records are copied straight into the struct, so a file with another record size cannot be
    // read.
    if (recordBytes != static_cast<int32_t>(SCENE_RECORD_BYTES) || n < 0 || n > MAX_SCENE_RECORDS) return FMSG_FORMAT;
    if (!cur.Has(static_cast<uint64_t>(n) * SCENE_RECORD_BYTES)) return FMSG_READ;
    im.scenes.resize(static_cast<size_t>(n));
    for (SceneRecord& s : im.scenes) {
      cur.Take(&s, SCENE_RECORD_BYTES);
      if (s.used != SCENE_END_RECORD) s.name[SCENE_NAME_CHARS - 1] = '\0';  // end records stay 0xFF
    }
  }

  // ---- Optional trailing sections: read when their tag starts inside the file ----
  if (cur.pos < cur.size) {
    // Without this section hasLatches stays 0 and the commit leaves the console's latches as they
    // are. The same holds for the colors below, which can only follow the latches.
    if (int r = ParseGroups(cur, kTagLatches, im.converting != 0, 2, im.latches, im.latchNames)) return r;
    im.hasLatches = 1;
  }
  if (cur.pos < cur.size) {
    if (int r = ExpectFileTag(cur, kTagColors)) return r;
    if (!cur.Has(uint64_t{MIXER_COUNT} * channels * 4)) return FMSG_READ;
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int fc = 0; fc < channels; ++fc) {
        int32_t v = -1;
        cur.I32(v);
        const int c = MapFileChannel(fc, inputs);
        if (c >= 0) im.colors[m][c] = CheckedLabelColor(v);
      }
    im.hasColors = 1;
  }
  return FMSG_NONE;
}

// =============================================================================================
// Commit
// =============================================================================================
namespace {
// The file's own index is tried first, so a plug-in that has not moved keeps its place even if its
// name occurs twice. Otherwise the name decides. If index 7 now belongs to another plug-in, a
// match at 3 gives 3, and no match gives 7 + FX_UNAVAILABLE, which still tells which file entry
// was meant.
int32_t ResolveFileChoice(int32_t fileIndex, const char* name) {
  const int count = std::min(gFxChoiceCount, FX_MAX_CHOICES);
  if (fileIndex < count && strcasecmp(gFxChoiceNames[fileIndex], name) == 0) return fileIndex;
  for (int c = 0; c < count; ++c)
    if (strcasecmp(gFxChoiceNames[c], name) == 0) return c;
  return fileIndex + FX_UNAVAILABLE;
}

void PlacePatchRecord(const MixPatchRecord& p) {
  int32_t choice = gFileFxMap[p.choice];
  // A mapped choice that is neither installed nor marked unavailable is marked here, so no slot
  // gets an index past the choice list.
  if (choice < FX_UNAVAILABLE && (choice < 0 || choice >= gFxChoiceCount)) choice = FX_UNAVAILABLE + p.choice;
  const bool locked = CriticalSectionsCreated();
  if (locked) EnterCriticalSection(&gFxPatchLock);
  if (p.kind == 2) {
    FxSoloPatch& patch = gFxSoloPatches[p.channel];
    patch.slot[p.slot] = FxSoloSlot{choice, p.instance, 0};
    // The end mark moves along with each record. Records must come in slot order from 0, as
    // PackPatches leaves them, or a mark would cut off a later slot. Both writes are made under
    // the lock, so a thread holding it sees a chain that ends.
    patch.slot[p.slot + 1].choice = -1;
  } else {
    FxPatch& patch = p.kind == 0 ? gFxPrePatches[p.mixer][p.channel] : gFxPostPatches[p.mixer][p.channel];
    patch.slot[p.slot] = FxSlot{choice, p.instance, -1, nullptr, 0};
    patch.slot[p.slot + 1].choice = -1;
  }
  if (locked) LeaveCriticalSection(&gFxPatchLock);
  RetainFxChoice(choice);
}
}  // namespace

// Expects an image that parsed without error, and the same bytes it was parsed from.
void CommitMixImage(const MixImage& im, const uint8_t* data) {
  if (!im.converting) {
    std::memcpy(gStoredParams, im.params, sizeof(ParamPlane));
    std::memcpy(gChannelLabels, im.labels, sizeof(gChannelLabels));
  } else {
    for (int m = 0; m < MIXER_COUNT; ++m) {
      for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (im.channelPresent[c]) std::memcpy(gStoredParams[m][c], im.params[m][c], sizeof(ChannelRecord));
      for (int s = 0; s < LABEL_SLOTS; ++s)
        if (im.labelPresent[s]) std::memcpy(gChannelLabels[m][s], im.labels[m][s], LABEL_CHARS);
    }
  }
  ZeroUndefinedStoredParams();
  std::memcpy(gStripOrder, im.order, sizeof(gStripOrder));

  for (const MixFxStateRecord& s : im.states) {
    std::snprintf(gFileFxNames[s.fileIndex], FX_NAME_CHARS, "%s", s.name);
    const int32_t choice = ResolveFileChoice(s.fileIndex, s.name);
    // The map is set before any skip below, because the patch records, placed after this loop,
    // look up their choice in it even when no state is loaded.
    gFileFxMap[s.fileIndex] = choice;
    if (s.bytes > gMaxFxStateBytes || s.bytes == 0 || choice >= FX_UNAVAILABLE) continue;
    const int32_t refused = gFileSetFxState ? gFileSetFxState(choice, data + s.offset, s.bytes, -1)
                                            : SetFxState(choice, data + s.offset, s.bytes, -1);
    // A refused state is only reported. The other states and the patches are still committed.
    if (refused != 0) {
      char text[FX_NAME_CHARS + 160];
      std::snprintf(text, sizeof(text),
                    "%s Has Corrupted Data Settings!\nPlease Reset Parameters For All Instances Of This PlugIn In This EDL!",
                    s.name);
      ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
    }
  }
  for (const MixPatchRecord& p : im.patches) PlacePatchRecord(p);

  std::memcpy(gGroups, im.groups, sizeof(gGroups));
  std::memcpy(gGroupNames, im.groupNames, sizeof(gGroupNames));
  // Inputs beyond those in the file keep their present signal flow.
  for (int i = 0; i < im.flowCount; ++i) {
    gPreFxBeforeEqDyn[i] = im.preFxBeforeEqDyn[i];
    gDynBeforeEq[i] = im.dynBeforeEq[i];
  }
  if (im.hasLatches) {
    std::memcpy(gLatches, im.latches, sizeof(gLatches));
    std::memcpy(gLatchNames, im.latchNames, sizeof(gLatchNames));
  }
  if (im.hasColors)
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (im.channelPresent[c]) gLabelColors[m][c] = im.colors[m][c];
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
void PutTag(std::vector<uint8_t>& out, const char (&tag)[TAG_BYTES]) { Put(out, tag, TAG_BYTES); }
// Takes an offset and not a pointer, since the vector may move its bytes when it grows. The four
// bytes must exist already.
void PutAt(std::vector<uint8_t>& out, size_t offset, int32_t v) { std::memcpy(out.data() + offset, &v, 4); }

// Writes the full arrays whatever is in use, in the order ParseGroups reads them.
void PutGroups(std::vector<uint8_t>& out, const char (&tag)[TAG_BYTES], const int32_t (&flags)[GROUPS][GROUP_SIZE],
               const char (&names)[GROUPS][GROUP_NAME]) {
  PutTag(out, tag);
  Put32(out, GROUPS);
  Put32(out, GROUP_SIZE);
  Put(out, flags, sizeof(flags));
  Put(out, names, sizeof(names));
  Put32(out, SECTION_END);
}

void PutPatch(std::vector<uint8_t>& out, int kind, int mixer, int channel, const FxSlot* slots) {
  for (int s = 0; s < FX_PATCH_SLOTS && slots[s].choice >= 0; ++s) {
    // The skipped effect leaves a gap in the slot numbers: with slot 1 unavailable, records 0 and
    // 2 are written, and reading them back packs them to 0 and 1.
    if (slots[s].choice >= FX_UNAVAILABLE) continue;
    const int32_t record[6] = {kind, mixer, channel, s, slots[s].choice, slots[s].instance};
    Put(out, record, sizeof(record));
  }
}
}  // namespace

void CurrentSessionSettings(SessionSettings& s) {
  s.sampleRate = gPrefs.sampleRate;
  s.bitDepth = gPrefs.bitResolution;
  s.timecodeFormat = gSyncFrameFormat;
  std::memcpy(s.startOffset, gSyncStartOffset, sizeof(s.startOffset));
  s.syncMode = gSyncMode;
  s.noteFilterChannel = gNoteFilterChannel;
  s.spare1 = gSessionSpare1;
  s.spare2 = gSessionSpare2;
  s.noteFilterOn = gNoteFilterOn;
  s.nextSceneNumber = static_cast<int32_t>(gNextSceneNumber);
}

// Reads the live console state and builds the file in memory only. statePath is merely handed to
// the plug-in state call.
void BuildMixFile(int kind, const char* statePath, std::vector<uint8_t>& out) {
  const bool session = kind == MFK_SESSION;
  out.clear();
  out.reserve(2800000);
  // The zero fill also ends the magic, which is copied below without its terminator and which the
  // parser insists on.
  out.resize(session ? MIX_SESSION_HEADER_BYTES : MIX_TEMPLATE_HEADER_BYTES, 0);
  std::memcpy(out.data(), session ? MIX_SESSION_MAGIC : MIX_TEMPLATE_MAGIC,
              std::strlen(session ? MIX_SESSION_MAGIC : MIX_TEMPLATE_MAGIC));
  PutAt(out, 64, session ? MIX_SESSION_VERSION : MIX_TEMPLATE_VERSION);
  const DimensionBlock dims{MIXER_COUNT, CHANNEL_COUNT, INPUT_COUNT, RETURN_COUNT, OUTPUT_COUNT, PARAM_COUNT,
                            static_cast<int32_t>(sizeof(ParamPlane)), static_cast<int32_t>(sizeof(gChannelLabels))};
  std::memcpy(out.data() + (session ? 72 : 68), &dims, sizeof(dims));
  if (session) {
    SessionSettings s{};
    CurrentSessionSettings(s);
    std::memcpy(out.data() + 104, &s, sizeof(s));
  }
  PutTag(out, kTagTemplate);
  Put(out, gStoredParams, sizeof(ParamPlane));
  PutTag(out, kTagLabels);
  Put(out, gChannelLabels, sizeof(gChannelLabels));
  PutTag(out, kTagOrder);
  Put(out, gStripOrder, sizeof(gStripOrder));

  PutTag(out, kTagFxParams);
  for (uint32_t i = 0; i <= FX_MAX_CHOICES && gFxUseList[i] != -1; ++i) {
    const int32_t choice = gFxUseList[i];
    // The parser would refuse the whole file for such an index, so the list ends here instead.
    if (choice < 0 || choice >= FX_MAX_CHOICES) break;
    Put32(out, choice);
    char name[FX_RECORD_NAME] = {};
    std::snprintf(name, sizeof(name), "%s", gFxChoiceNames[choice]);
    Put(out, name, sizeof(name));
    // The length is known only after the plug-in has answered, so a 0 is put in now and
    // overwritten below.
    const size_t countAt = out.size();
    Put32(out, 0);
    // The plug-in gets the whole room a state may take; what it reports beyond is not kept.
    out.resize(countAt + 4 + static_cast<size_t>(gMaxFxStateBytes));
    int32_t n = gFileGetFxState ? gFileGetFxState(choice, out.data() + countAt + 4, -1, statePath)
                                : GetFxState(choice, out.data() + countAt + 4, -1, statePath, gMaxFxStateBytes);
    // A failed or oversized answer is stored as a state of 0 bytes. The record itself stays, so
    // the name can still be matched on load.
    if (n < 0 || n > gMaxFxStateBytes) n = 0;
    out.resize(countAt + 4 + static_cast<size_t>(n));
    PutAt(out, countAt, n);
  }
  Put32(out, SECTION_END);

  PutTag(out, kTagFxPatches);
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      PutPatch(out, 0, m, c, gFxPrePatches[m][c].slot);
      PutPatch(out, 1, m, c, gFxPostPatches[m][c].slot);
    }
  for (int bus = 0; bus < 2; ++bus) {
    const FxSoloSlot* slots = gFxSoloPatches[bus].slot;
    for (int s = 0; s < FX_PATCH_SLOTS && slots[s].choice >= 0; ++s) {
      if (slots[s].choice >= FX_UNAVAILABLE) continue;
      // Solo slots are another type, so PutPatch cannot take them. The record has the same six
      // words, with kind 2 and mixer 0.
      const int32_t record[6] = {2, 0, bus, s, slots[s].choice, slots[s].instance};
      Put(out, record, sizeof(record));
    }
  }
  Put32(out, SECTION_END);

  PutGroups(out, kTagGroups, gGroups, gGroupNames);
  PutTag(out, kTagFlow);
  // The parser expects one pair for each input given in the header, so SIGNAL_FLOW_INPUTS must
  // equal INPUT_COUNT.
  for (int i = 0; i < SIGNAL_FLOW_INPUTS; ++i) {
    Put32(out, gPreFxBeforeEqDyn[i]);
    Put32(out, gDynBeforeEq[i]);
  }
  if (session) {
    PutTag(out, kTagScenes);
    uint32_t used = 0;
    while (gSceneTable != nullptr && used < gSceneCapacity && gSceneTable[used].used != SCENE_END_RECORD) ++used;
    // The end record is saved too: three scenes and their end record give 4. A table that is full
    // has no end record, and just its scenes are written.
    const uint32_t n = gSceneTable != nullptr && used < gSceneCapacity ? used + 1 : used;
    if (n == 0) {
      Put32(out, 1);
      Put32(out, SCENE_RECORD_BYTES);
      // With no table a single end record is written, all bytes 0xFF.
      out.resize(out.size() + SCENE_RECORD_BYTES, 0xFF);
    } else {
      Put32(out, static_cast<int32_t>(n));
      Put32(out, SCENE_RECORD_BYTES);
      Put(out, gSceneTable, static_cast<size_t>(n) * SCENE_RECORD_BYTES);
    }
  }
  PutGroups(out, kTagLatches, gLatches, gLatchNames);
  PutTag(out, kTagColors);
  Put(out, gLabelColors, sizeof(gLabelColors));
}

// =============================================================================================
// Whole-file read and write
// =============================================================================================
int ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (path == nullptr || path[0] == '\0') return FMSG_OPEN;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return FMSG_OPEN;
  // The stream was opened at its end, so this position is the file size. It is checked before
  // memory is taken for it.
  const std::streamoff end = in.tellg();
  if (end < 0 || static_cast<uint64_t>(end) > MIX_FILE_MAX_BYTES) return FMSG_READ;
  bytes.resize(static_cast<size_t>(end));
  in.seekg(0);
  // An empty file succeeds here with no bytes, and ParseMixFile then refuses it as too short for a
  // header.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return FMSG_READ;
  return FMSG_NONE;
}

int WriteMixFile(const char* path, const std::vector<uint8_t>& bytes) {
  if (path == nullptr || path[0] == '\0' || std::strlen(path) >= MAX_PATH) return FMSG_CREATE;
  if (KuvWriteFileReplacing(path, bytes.data(), bytes.size())) return FMSG_NONE;
  // Read at once, before another call can replace the error code.
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED
             ? FMSG_CREATE
             : FMSG_WRITE;
}
