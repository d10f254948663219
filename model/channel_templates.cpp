// Channel template files (.cht): a memory cell written to and read from a file. The reader
// checks every field and count, parses into a temporary cell and commits only when the whole
// file was read: a damaged file changes nothing.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "fxhost/fxhost.h"
#include "model/model.h"

// Moves channel settings between the mixer and .cht files, using memory cell 0 as the stop in
// between. Storing copies a channel into the cell, builds the whole file image in memory and
// writes it in one go; recalling parses a file, fills the cell and applies it to the channel. When
// the given channel is part of the current mixer's selection, the whole selection is handled with
// a single dialog, and the remaining files are named after their channels. The remembered folder
// and suggested name are shared by both directions.
char gChannelTemplateSuggestion[MAX_PATH] = "";
int (*gFileDialogHook)(int, const char*, char*) = nullptr;
extern uint8_t* gCellScratch;

namespace {
constexpr char kMagic[] = "KUV - VIRTUAL - CHAN TEMPLATE";
constexpr char kChanTag[16] = "CHAN DATA      ";
constexpr char kFxTag[16] = "FX DATA        ";
constexpr int MAGIC_BYTES = 128;
// The record follows the 16-byte channel tag at 256, so 256 + 16 = 272. It must end by 952, where
// the effects tag starts, and the first effect entry comes 16 bytes later at 968.
constexpr int RECORD_OFFSET = 272;
constexpr int FX_TAG_OFFSET = 952;
constexpr int FX_ENTRIES_OFFSET = 968;
// The four parts are the effect number, the post flag, the name and the byte count of the state
// that follows the head.
constexpr int FX_ENTRY_HEAD = 4 + 4 + FX_NAME_CHARS + 4;
constexpr int32_t END_MARK = -1;

constexpr char kCreateFailed[] =
    "Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName Characters.\n"
    "Make Sure There Is Enough Disk Space For The Operation.";
constexpr char kWriteFailed[] = "Trouble Writing File!";
constexpr char kOpenFailed[] = "Trouble Opening File!\n(File Possibly No Longer Exists)";
constexpr char kReadFailed[] = "Trouble Reading File!";
constexpr char kBadFormat[] = "Incorrect File Format!\nPossibly A Newer Version.";

void Warn(const char* text) { ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// Bytes are copied in memory order, which is also how ParseTemplate copies them back out.
void Put32(std::vector<uint8_t>& out, int32_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + 4);
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}

// The folder last chosen in a dialog wins over the Mix folder of the program. The buffer must hold
// MAX_PATH characters, and a default too long for it becomes empty instead of being cut to some
// other folder.
void TemplateFolder(char* folder) {
  if (gChannelTemplateDialogFolder[0] != '\0') {
    std::snprintf(folder, MAX_PATH, "%s", gChannelTemplateDialogFolder);
  } else {
    if (std::snprintf(folder, MAX_PATH, "%sMix", gProgramFolder) >= MAX_PATH) folder[0] = '\0';
  }
  AppendBackslash(folder);
}

// The label in the current mixer comes first. Without one, the name is built from the channel's
// kind and its number within that kind, counted from 1, so the third return becomes "Return 03".
void SuggestedName(int channel, char* name) {
  // A current mixer outside the array range falls back to mixer 0, which keeps the label lookup
  // within bounds.
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  char raw[64];
  if (gChannelLabels[m][channel][0] != '\0') {
    std::snprintf(raw, sizeof(raw), "%.23s", gChannelLabels[m][channel]);
  } else if (gChannelKind[channel] == CK_INPUT) {
    std::snprintf(raw, sizeof(raw), "Input %02u", static_cast<unsigned>(channel + 1));
  } else if (gChannelKind[channel] == CK_RETURN) {
    std::snprintf(raw, sizeof(raw), "Return %02u", static_cast<unsigned>(channel - FIRST_RETURN + 1));
  } else {
    std::snprintf(raw, sizeof(raw), "Output %02u", static_cast<unsigned>(channel - FIRST_OUTPUT + 1));
  }
  MakeSafeFileName(raw, name, 64);
}

// Asks for a path with the dialog (1 chosen, 0 cancelled); remembers the folder and the name.
int ChoosePath(int save, const char* title, char* path) {
  int chosen;
  // The hook takes the place of both dialogs and must write its choice into path itself. The real
  // dialogs leave theirs in globals, which are copied below.
  if (gFileDialogHook) {
    chosen = gFileDialogHook(save, title, path);
  } else {
    char folder[MAX_PATH];
    TemplateFolder(folder);
    // The dialogs count filters from 1, hence i + 1; the first filter is used if the list has no
    // *.cht pattern.
    int filter = 1;
    for (int i = 0; i < FILE_FILTER_COUNT; ++i)
      if (std::strcmp(gFileFilters[i].pattern, "*.cht") == 0) filter = i + 1;
    std::snprintf(gDialogTitle, sizeof(gDialogTitle), "%s", title);
    if (save) {
      chosen = ShowSaveFileDialog(path, folder, gFileFilterList, filter, ".cht", 1, gMainWindow, 1, -1, -1);
      if (chosen) std::snprintf(path, MAX_PATH, "%s", gSaveDialogPath);
    } else {
      chosen = ShowOpenFileDialog(path, folder, gFileFilterList, filter, ".cht", 0, gMainWindow, 1);
      if (chosen) std::snprintf(path, MAX_PATH, "%s", gDialogPath);
    }
  }
  if (!chosen) return 0;
  // Only an accepted choice gets this far, so a cancelled dialog leaves the remembered folder and
  // name alone. DefaultPath later relies on this folder for the files saved or loaded without a
  // dialog.
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof(folder), "%s", path);
  TruncateToFolder(folder);
  std::snprintf(gChannelTemplateDialogFolder, sizeof(gChannelTemplateDialogFolder), "%s", folder);
  GetFileNamePart(path, gChannelTemplateSuggestion);
  return 1;
}

void DefaultPath(int channel, char* path) {
  char folder[MAX_PATH];
  char name[64];
  TemplateFolder(folder);
  SuggestedName(channel, name);
  // A path that does not fit becomes empty, because a shortened one could name a different file.
  if (std::snprintf(path, MAX_PATH, "%s%s.cht", folder, name) >= MAX_PATH) path[0] = '\0';
}

// The parse of a template, before it is committed to a cell.
struct ParsedTemplate {
  ChannelRecord params;
  int32_t kind;
  // The extra slot leaves room for the closing -1 even when all CELL_FX_ENTRIES effects are
  // present.
  CellFxEntry fx[CELL_FX_ENTRIES + 1];
  uint32_t stateUsed;
};

// The stored number is just a hint, since the effect list may be ordered differently where the
// file is read. If a file says 5 but that name now stands at 8, the result is 8. The name decides,
// ignoring case, and -1 means no such effect.
int32_t ResolveChoice(int32_t hint, const char* name) {
  if (hint >= 0 && hint < gFxChoiceCount && hint < FX_MAX_CHOICES && strcasecmp(name, gFxChoiceNames[hint]) == 0)
    return hint;
  for (int c = 0; c < gFxChoiceCount && c < FX_MAX_CHOICES; ++c)
    if (gFxChoiceNames[c][0] != '\0' && strcasecmp(name, gFxChoiceNames[c]) == 0) return c;
  return -1;
}

// Reads a template; nullptr on success, else the message of the failure. State blobs go into
// `state` (CELL_STATE_BYTES).
const char* ParseTemplate(std::ifstream& in, uint64_t fileBytes, ParsedTemplate& t, uint8_t* state) {
  uint8_t head[FX_ENTRIES_OFFSET];
  if (fileBytes < sizeof(head) || !in.read(reinterpret_cast<char*>(head), sizeof(head))) return kReadFailed;
  // One byte more than the field, zeroed, so the comparison below ends even if the file fills all
  // 128 bytes.
  char magic[MAGIC_BYTES + 1] = {};
  std::memcpy(magic, head, MAGIC_BYTES);
  int32_t version, words, recordBytes, kind;
  std::memcpy(&version, head + 128, 4);
  std::memcpy(&words, head + 132, 4);
  std::memcpy(&recordBytes, head + 136, 4);
  std::memcpy(&kind, head + 140, 4);
  // Older versions are accepted down to 0 and newer ones refused. The word count must match
  // exactly, because the record is copied as one block into a ChannelRecord of fixed size.
  if (strcasecmp(magic, kMagic) != 0 || version < 0 || version > CHT_VERSION || words != PARAM_COUNT ||
      recordBytes != 4 * words || kind < CK_INPUT || kind > CK_OUTPUT)
    return kBadFormat;
  if (std::memcmp(head + 256, kChanTag, 16) != 0 || std::memcmp(head + FX_TAG_OFFSET, kFxTag, 16) != 0) return kBadFormat;
  t.kind = kind;
  std::memcpy(t.params, head + RECORD_OFFSET, sizeof(ChannelRecord));
  t.stateUsed = 0;
  int count = 0;
  uint64_t pos = FX_ENTRIES_OFFSET;
  for (;;) {
    int32_t choice;
    // The number is read on its own because the end mark stands alone, with no flag, name or state
    // after it. A file that stops without the mark counts as a read failure.
    if (pos + 4 > fileBytes || !in.read(reinterpret_cast<char*>(&choice), 4)) return kReadFailed;
    pos += 4;
    if (choice == END_MARK) break;
    uint8_t entry[FX_ENTRY_HEAD - 4];
    if (pos + sizeof(entry) > fileBytes || !in.read(reinterpret_cast<char*>(entry), sizeof(entry))) return kReadFailed;
    pos += sizeof(entry);
    int32_t isPost, n;
    char name[FX_NAME_CHARS];
    std::memcpy(&isPost, entry, 4);
    std::memcpy(name, entry + 4, FX_NAME_CHARS);
    std::memcpy(&n, entry + 4 + FX_NAME_CHARS, 4);
    if ((isPost != 0 && isPost != 1) || std::memchr(name, '\0', FX_NAME_CHARS) == nullptr) return kBadFormat;
    // The size is compared with the file's length before use, since seeking past the end of a file
    // need not fail and a false size could otherwise go unnoticed. A negative size would also
    // become huge in the cast.
    if (n < 0 || pos + static_cast<uint64_t>(n) > fileBytes) return kReadFailed;
    // Once the cell's entries are full, the rest are treated like unknown effects: still read
    // through and checked, but not kept.
    const int32_t resolved = count < CELL_FX_ENTRIES ? ResolveChoice(choice, name) : -1;
    // The 4 is for the size stored in front of each state block. A block that does not fit is left
    // out while its effect stays, with an offset of -1.
    const bool keepState = resolved >= 0 && n > 0 && state != nullptr && t.stateUsed + 4 + static_cast<uint64_t>(n) <= CELL_STATE_BYTES;
    if (keepState) {
      // Blocks are packed one after another, each as size and then bytes. Two states of 100 and 40
      // bytes get offsets 0 and 104 and bring stateUsed to 148.
      std::memcpy(state + t.stateUsed, &n, 4);
      if (!in.read(reinterpret_cast<char*>(state + t.stateUsed + 4), n)) return kReadFailed;
    } else if (n > 0 && !in.seekg(n, std::ios::cur)) {
      return kReadFailed;
    }
    // The position moves on for skipped state too, so the next entry is read from the right place
    // even after a dropped effect.
    pos += static_cast<uint64_t>(n);
    if (resolved < 0) continue;  // no such effect here: the entry is dropped
    t.fx[count++] = CellFxEntry{resolved, isPost, keepState ? static_cast<int32_t>(t.stateUsed) : -1};
    // Raised only after the entry has taken its offset, which must point at the size in front of
    // the block.
    if (keepState) t.stateUsed += 4 + static_cast<uint32_t>(n);
  }
  t.fx[count].choice = -1;
  return nullptr;
}
}  // namespace

// Turns free text into a file name of at most size - 1 bytes. For example, " .Kick/Snare" becomes
// "Kick_Snare": the leading blank and dot are dropped and the slash is replaced. Bytes above 127
// pass through unchanged.
void MakeSafeFileName(const char* text, char* out, int size) {
  if (size <= 0) return;
  int n = 0;
  for (const char* p = text; *p != '\0' && n < size - 1; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (n == 0 && (c == '.' || c == ' ')) continue;  // no hidden names, no leading blanks
    if (c < 32 || c == 127 || std::strchr("/\\:*?\"<>|", c) != nullptr) {
      out[n++] = '_';
      continue;
    }
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  // Text that is empty or made only of dots and blanks leaves nothing, and a fixed name stands in
  // so the file never consists of an extension alone.
  if (n == 0) std::snprintf(out, static_cast<size_t>(size), "%s", "Channel");
}

// Returns 0 when written, 2 when the error points to the writing itself or a full disk, and 1 for
// other failures. The error code is fetched straight after the failed call, before another system
// call can replace it.
int WriteFileReplacing(const char* path, const void* data, size_t bytes) {
  if (KuvWriteFileReplacing(path, data, bytes)) return 0;
  const DWORD error = GetLastError();
  return error == ERROR_WRITE_FAULT || error == ERROR_DISK_FULL ? 2 : 1;
}

// Returns 0 when saved, 1 when the dialog was cancelled and 2 on failure. StoreChannelToFile
// depends on the difference, since only a cancel stops its run through the selection.
int SaveMemoryCellFile(int channel, int cellIndex, int withDialog) {
  if (channel < 0 || channel >= CHANNEL_COUNT || cellIndex < 0 || cellIndex >= MEMORY_CELLS) return 2;
  char path[MAX_PATH];
  DefaultPath(channel, path);
  if (withDialog) {
    char name[64];
    SuggestedName(channel, name);
    // With a dialog, path goes in as a bare name to suggest and comes back as the full path
    // chosen.
    std::snprintf(path, sizeof(path), "%s", gChannelTemplateSuggestion[0] != '\0' ? gChannelTemplateSuggestion : name);
    if (!ChoosePath(1, "Save Chan Template File", path)) return 1;
  }
  const MemoryCell& cell = gMemoryCells[cellIndex];
  // Sized up to the effects tag and zero-filled, so the gaps between header fields are zero. The
  // tag and entries are then appended, which puts the first entry at 968.
  std::vector<uint8_t> image(FX_TAG_OFFSET, 0);
  std::memcpy(image.data(), kMagic, sizeof(kMagic));
  const int32_t header[4] = {CHT_VERSION, PARAM_COUNT, 4 * PARAM_COUNT, cell.kind};
  std::memcpy(image.data() + 128, header, sizeof(header));
  std::memcpy(image.data() + 256, kChanTag, 16);
  std::memcpy(image.data() + RECORD_OFFSET, cell.params, sizeof(ChannelRecord));
  PutBytes(image, kFxTag, 16);
  for (int i = 0; i < CELL_FX_ENTRIES && cell.fx[i].choice != -1; ++i) {
    const CellFxEntry& e = cell.fx[i];
    char name[FX_NAME_CHARS] = {};
    // The name is what lets another effect list find this effect again. A number outside the name
    // table is written with an empty name.
    if (e.choice >= 0 && e.choice < FX_MAX_CHOICES) std::snprintf(name, sizeof(name), "%s", gFxChoiceNames[e.choice]);
    Put32(image, e.choice);
    Put32(image, e.isPost);
    PutBytes(image, name, sizeof(name));
    int32_t n = 0;
    // The offset points at the block's size, and the bytes start 4 further on. An effect without
    // saved state writes a size of 0 and no bytes.
    if (e.stateOffset >= 0 && cell.state != nullptr) std::memcpy(&n, cell.state + e.stateOffset, 4);
    Put32(image, n);
    if (n > 0) PutBytes(image, cell.state + e.stateOffset + 4, static_cast<size_t>(n));
  }
  Put32(image, END_MARK);
  const int result = WriteFileReplacing(path, image.data(), image.size());
  if (result == 1) Warn(kCreateFailed);
  if (result == 2) Warn(kWriteFailed);
  return result == 0 ? 0 : 2;
}

// Uses the same 0, 1 and 2 results as SaveMemoryCellFile. On 1 or 2 the cell keeps its contents,
// because it is written only after the parse has succeeded.
int LoadMemoryCellFile(int channel, int cellIndex, int withDialog) {
  if (channel < 0 || channel >= CHANNEL_COUNT || cellIndex < 0 || cellIndex >= MEMORY_CELLS) return 2;
  char path[MAX_PATH];
  DefaultPath(channel, path);
  if (withDialog) {
    std::snprintf(path, sizeof(path), "%s", gChannelTemplateSuggestion);
    if (!ChoosePath(0, "Load Chan Template File", path)) return 1;
  }
  // Opening at the end makes the first position read equal to the file's length, which
  // ParseTemplate needs for its bounds checks.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    // Without a dialog a missing file passes in silence, since a selected channel may simply have
    // no template in the folder. Damaged files are reported in either case.
    if (withDialog) Warn(kOpenFailed);
    return 2;
  }
  const uint64_t fileBytes = static_cast<uint64_t>(in.tellg());
  in.seekg(0);
  // Static storage is reused by later calls, so entries beyond the closing -1 may be left over
  // from an earlier load and must not be read.
  static ParsedTemplate parsed;
  std::vector<uint8_t> state(CELL_STATE_BYTES);
  if (const char* failure = ParseTemplate(in, fileBytes, parsed, state.data())) {
    Warn(failure);
    return 2;
  }
  MemoryCell& cell = gMemoryCells[cellIndex];
  std::memcpy(cell.params, parsed.params, sizeof(ChannelRecord));
  cell.kind = parsed.kind;
  std::memcpy(cell.fx, parsed.fx, sizeof(cell.fx));
  if (cell.state != nullptr) {
    std::memcpy(cell.state, state.data(), parsed.stateUsed);
    cell.stateUsed = parsed.stateUsed;
  } else {
    // A cell without a state buffer keeps its effects but loses their saved state, so the offsets
    // are cleared to avoid pointing into nothing.
    for (CellFxEntry& e : cell.fx) e.stateOffset = -1;
    cell.stateUsed = 0;
  }
  return 0;
}

void StoreChannelToFile(int channel) {
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  // A channel outside the selection is stored alone, even when others are selected.
  if (!gSelection[m][channel]) {
    StoreToMemoryCell(channel, 0, MS_ALL);
    SaveMemoryCellFile(channel, 0, 1);
    return;
  }
  bool first = true;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (!gSelection[m][c]) continue;
    // Cell 0 is overwritten for each channel, so it must be filled immediately before its save.
    StoreToMemoryCell(c, 0, MS_ALL);
    // The first dialog chooses the folder; each file takes its channel's own name.
    if (SaveMemoryCellFile(c, 0, first ? 1 : 0) == 1) return;
    // Clears the name the dialog remembered, so the next dialog proposes a channel's own name
    // instead of this one.
    gChannelTemplateSuggestion[0] = '\0';
    first = false;
  }
}

void RecallFileToChannel(int channel) {
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  std::snprintf(gUndoPointName, sizeof(gUndoPointName), "%s", "_Recall-File-To-Chan");
  // Taken once, before the first channel changes, so a recall to many channels has a single undo
  // point.
  AddUndoPoint(0, 0);
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  if (!gSelection[m][channel]) {
    if (LoadMemoryCellFile(channel, 0, 1) == 0) RecallFromMemoryCell(channel, 0, MS_ALL, 0);
    return;
  }
  bool first = true;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (!gSelection[m][c]) continue;
    // The first file comes from the dialog. The others are looked for under their channels' own
    // names in the folder chosen there.
    const int result = LoadMemoryCellFile(c, 0, first ? 1 : 0);
    first = false;
    if (result == 1) return;
    // A file that could not be read skips its channel and the rest go on; only a cancelled dialog
    // ends the run.
    if (result == 0) RecallFromMemoryCell(c, 0, MS_ALL, 0);
  }
}
