// The MIDI-control template: the control-in and control-out tables, the conditions rows test,
// and the template file's open, save and clear commands.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"
#include "prefs/prefs.h"

// Holds the control-in and control-out tables and moves them to and from template files. Opening
// reads the file into memory, lets ParseMidiTemplate check it into scratch tables and only then
// replaces the live ones, so a rejected file leaves them as they were; ports that are switched on
// are then restarted. Saving writes both tables up to and including their end row, the first with
// length -1. MidiRowConditionHolds tests a row's condition against the present console state.
MidiControlRow gControlInRows[MIDI_CONTROL_ROWS] = {BlankMidiControlRow()};
MidiControlRow gControlOutRows[MIDI_CONTROL_ROWS] = {BlankMidiControlRow()};
char gMidiTemplateFileName[MAX_PATH] = "";

namespace {

// A file is this header followed by two blocks, control-in and then control-out, made of a tag and
// the rows.
constexpr size_t HEADER_BYTES = 256;
constexpr size_t TAG_BYTES = 16;
constexpr uint32_t ROW_BYTES = sizeof(MidiControlRow);
constexpr const char* kFormatMessage = "Incorrect File Format!\nPossibly A Newer Version.";
constexpr const char* kReadMessage = "Trouble Reading File!";
char gTemplateDialogFolder[MAX_PATH] = "";

// The preferences' template path (loaded at the next start).
char* TemplatePathSetting() { return gPrefs.midiControlTemplatePath; }

void Warn(const char* text) { ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// Copied rather than cast, since a pointer into file bytes need not be aligned. The word is taken
// in the machine's own byte order.
int32_t Word(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A strip is either a real channel number or one of the symbolic codes; STRIP_ANY is accepted in
// control-out rows only.
bool StripCodeValid(int32_t s, bool outSide) {
  if (s >= 0 && s < CHANNEL_COUNT) return true;
  if (outSide && s == STRIP_ANY) return true;
  return s == STRIP_HOT || s == STRIP_FIRST_RETURN || s == STRIP_FIRST_OUTPUT || s == STRIP_NEXT_SECTION ||
         s == STRIP_PREV_SECTION;
}

// Every row before the table's end must hold words the parser, actions and builders can use.
bool RowsValid(const MidiControlRow* rows, uint32_t count, bool outSide) {
  for (uint32_t i = 0; i < count; ++i) {
    const MidiControlRow& r = rows[i];
    // Rows behind the end row are not checked, so they may hold anything.
    if (r.length == -1) break;
    if (r.length < -1 || r.length > MIDI_ROW_CODES) return false;
    const int maxHandler = outSide ? 10 : 13;
    // A handler of -1 is allowed only in a row without codes; a row with codes needs a handler
    // from 0 up to its table's limit.
    if (r.handler < (r.length == 0 ? -1 : 0) || r.handler > maxHandler) return false;
    if (r.condVar < -1 || r.condVar > 12) return false;
    if (r.port < -1 || r.port > 2) return false;
    if (!StripCodeValid(r.strip, outSide)) return false;
    if (outSide && r.handler == 8 && (r.midiHigh < 0 || r.midiHigh > 12)) return false;
    if (!outSide && r.handler >= 0 && r.handler <= 3 && (r.param < 0 || r.param >= PARAM_COUNT)) return false;
  }
  return true;
}

}  // namespace

// A negative condVar makes the row unconditional. Otherwise the chosen state value must differ
// from condLow or lie within condLow to condHigh, both ends included.
bool MidiRowConditionHolds(const MidiControlRow& row, bool outSide) {
  if (row.condVar < 0) return true;
  int32_t v = 0;
  switch (row.condVar) {
    case 0: v = gEngineRunning; break;
    case 1: v = gControllerPage; break;
    case 2: v = gControllerBankMode; break;
    case 3: v = gSoloChangeActive; break;
    // Control-out rows see the hot strip relative to the bank: strip 10 with a bank offset of 8
    // tests as 2.
    case 4: v = outSide ? gHotStrip - gBankOffset : gHotStrip; break;
    case 5: v = gControllerMode1105; break;
    case 6: v = gControllerMode1104; break;
    case 7: v = gPopupMenuOpen; break;
    case 12: v = gPreviousControllerPage; break;
    default: v = 0; break;  // reserved flags
  }
  if (row.condHigh == MIDI_COND_NOT_EQUAL) return v != row.condLow;
  // The range is compared unsigned, so a negative value becomes very large: -1 turns into
  // 4294967295 and falls outside a range such as 0 to 7.
  const uint32_t u = static_cast<uint32_t>(v);
  return static_cast<uint32_t>(row.condLow) <= u && u <= static_cast<uint32_t>(row.condHigh);
}

// Returns nullptr on success, else the message to show. Rows are copied before they are checked,
// so a failure can leave the given tables partly filled; pass scratch tables, not the live ones.
const char* ParseMidiTemplate(const uint8_t* bytes, size_t count, MidiControlRow* inRows, MidiControlRow* outRows) {
  if (count < HEADER_BYTES) return kReadMessage;
  // One byte longer than the field and zeroed, so the text ends even if the file fills all 128
  // bytes.
  char magic[129] = {};
  std::memcpy(magic, bytes, 128);
  if (strcasecmp(magic, MIDI_TEMPLATE_MAGIC) != 0 || static_cast<uint32_t>(Word(bytes + 128)) > MIDI_TEMPLATE_VERSION)
    return kFormatMessage;
  uint32_t counts[2];
  for (int t = 0; t < 2; ++t) {
    // Count and row size alternate after the version: control-in at 132 and 136, control-out at
    // 140 and 144.
    counts[t] = static_cast<uint32_t>(Word(bytes + 132 + 8 * t));
    // One row is held back for the end row written behind the copied ones.
    if (counts[t] > MIDI_CONTROL_ROWS - 1) counts[t] = MIDI_CONTROL_ROWS - 1;
    if (Word(bytes + 136 + 8 * t) != static_cast<int32_t>(ROW_BYTES)) return kFormatMessage;
  }
  size_t at = HEADER_BYTES;
  MidiControlRow* tables[2] = {inRows, outRows};
  const char* tags[2] = {MIDI_TEMPLATE_IN_TAG, MIDI_TEMPLATE_OUT_TAG};
  for (int t = 0; t < 2; ++t) {
    // The subtraction cannot wrap: at moves forward only over bytes already checked to be there.
    if (count - at < TAG_BYTES) return kReadMessage;
    if (std::memcmp(bytes + at, tags[t], TAG_BYTES) != 0) return kFormatMessage;
    at += TAG_BYTES;
    const size_t rowBytes = static_cast<size_t>(counts[t]) * ROW_BYTES;
    if (count - at < rowBytes) return kReadMessage;
    std::memcpy(tables[t], bytes + at, rowBytes);
    tables[t][counts[t]] = BlankMidiControlRow();  // rows after the file's count are the end
    at += rowBytes;
    if (!RowsValid(tables[t], counts[t], t == 1)) return kFormatMessage;
  }
  // The first control-in row also carries a bank value, which must be from 1 to CHANNEL_COUNT. An
  // empty table is exempt.
  if (inRows[0].length != -1 && (inRows[0].bank < 1 || inRows[0].bank > CHANNEL_COUNT)) return kFormatMessage;
  return nullptr;
}

namespace {

// Asks for a path (1 chosen); remembers the folder and the file name.
int ChooseTemplatePath(int save, char* path) {
  const char* title = save ? "Save Midi-Control Template" : "Open Midi-Control Template";
  int chosen;
  // When a hook is set it replaces both dialogs and fills path itself.
  if (gFileDialogHook) {
    chosen = gFileDialogHook(save, title, path);
  } else {
    std::snprintf(gDialogTitle, sizeof(gDialogTitle), "%s", title);
    if (save) {
      chosen = ShowSaveFileDialog(gMidiTemplateFileName, gTemplateDialogFolder, gFileFilterList,
                                  FILEFILTER_MIDI_TEMPLATE, ".mct", 1, gMainWindow, 1, -1, -1);
      if (chosen) std::snprintf(path, MAX_PATH, "%s", gSaveDialogPath);
    } else {
      chosen = ShowOpenFileDialog(gMidiTemplateFileName, gTemplateDialogFolder, gFileFilterList,
                                  FILEFILTER_MIDI_TEMPLATE, ".mct", 0, gMainWindow, 1);
      if (chosen) std::snprintf(path, MAX_PATH, "%s", gDialogPath);
    }
  }
  if (!chosen) return 0;
  if (save) UpdateAllWindows();
  return 1;
}

// The folder keeps its slash: "/music/desk.mct" gives "/music/" and "desk.mct". A path without a
// slash gives an empty folder.
void RememberTemplatePath(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const size_t folder = slash ? static_cast<size_t>(slash - path + 1) : 0;
  std::snprintf(gTemplateDialogFolder, sizeof(gTemplateDialogFolder), "%.*s", static_cast<int>(folder), path);
  std::snprintf(gMidiTemplateFileName, sizeof(gMidiTemplateFileName), "%s", path + folder);
}

// Index of the first terminating row, plus one (the terminator is written too).
uint32_t TableCount(const MidiControlRow* rows) {
  for (uint32_t i = 0; i < MIDI_CONTROL_ROWS; ++i)
    if (rows[i].length == -1) return i + 1;
  return MIDI_CONTROL_ROWS;
}

// Scratch tables for opening. Static storage keeps them off the stack, as they are as large as the
// live tables.
MidiControlRow gParsedIn[MIDI_CONTROL_ROWS];
MidiControlRow gParsedOut[MIDI_CONTROL_ROWS];

}  // namespace

void SaveMidiControlTemplate(const char* givenPath) {
  char path[MAX_PATH] = "";
  if (givenPath) {
    std::snprintf(path, sizeof(path), "%s", givenPath);
  } else {
    if (!ChooseTemplatePath(1, path)) return;
  }
  RememberTemplatePath(path);
  std::snprintf(TemplatePathSetting(), MAX_PATH, "%s", path);
  const uint32_t inCount = TableCount(gControlInRows), outCount = TableCount(gControlOutRows);
  // Zero-filled, so the header bytes behind the magic text and the five words are written as 0.
  std::vector<uint8_t> image(HEADER_BYTES + 2 * TAG_BYTES + (inCount + outCount) * ROW_BYTES, 0);
  std::memcpy(image.data(), MIDI_TEMPLATE_MAGIC, sizeof(MIDI_TEMPLATE_MAGIC));
  const int32_t head[5] = {static_cast<int32_t>(MIDI_TEMPLATE_VERSION), static_cast<int32_t>(inCount),
                           static_cast<int32_t>(ROW_BYTES), static_cast<int32_t>(outCount),
                           static_cast<int32_t>(ROW_BYTES)};
  std::memcpy(image.data() + 128, head, sizeof(head));
  size_t at = HEADER_BYTES;
  std::memcpy(image.data() + at, MIDI_TEMPLATE_IN_TAG, TAG_BYTES);
  at += TAG_BYTES;
  std::memcpy(image.data() + at, gControlInRows, inCount * ROW_BYTES);
  at += inCount * ROW_BYTES;
  std::memcpy(image.data() + at, MIDI_TEMPLATE_OUT_TAG, TAG_BYTES);
  at += TAG_BYTES;
  std::memcpy(image.data() + at, gControlOutRows, outCount * ROW_BYTES);
  switch (WriteFileReplacing(path, image.data(), image.size())) {
    case 0: break;
    case 1:
      Warn("Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName "
           "Characters.\nMake Sure There Is Enough Disk Space For The Operation.");
      break;
    default: Warn("Trouble Writing File!"); break;
  }
}

void OpenMidiControlTemplate(const char* givenPath) {
  char path[MAX_PATH] = "";
  if (givenPath) {
    // Copied first, so givenPath may be the preferences' own buffer: the later write to that
    // setting then reads from path and not from itself.
    std::snprintf(path, sizeof(path), "%s", givenPath);
  } else {
    if (!ChooseTemplatePath(0, path)) return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Warn("Trouble Opening File!\n(File Possibly No Longer Exists)");
    return;
  }
  // A template holds at most 256 + 2 x (16 + 2399 x 112) bytes; anything past that is not read.
  constexpr size_t kMaxBytes = HEADER_BYTES + 2 * (TAG_BYTES + (MIDI_CONTROL_ROWS - 1) * ROW_BYTES);
  std::vector<uint8_t> bytes(kMaxBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the limit ends the read early, which is normal. Cutting the buffer to the
  // bytes received lets the parser's length checks find a truncated file.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (const char* failure = ParseMidiTemplate(bytes.data(), bytes.size(), gParsedIn, gParsedOut)) {
    Warn(failure);
    return;
  }
  std::memcpy(gControlInRows, gParsedIn, sizeof(gControlInRows));
  std::memcpy(gControlOutRows, gParsedOut, sizeof(gControlOutRows));
  // Loading the path already stored in the preferences leaves the dialog's folder and file name
  // alone.
  if (!givenPath || std::strcmp(path, TemplatePathSetting()) != 0) RememberTemplatePath(path);
  std::snprintf(TemplatePathSetting(), MAX_PATH, "%s", path);
  // Switching off and on reopens the ports under the new rows, and for the outputs also sends the
  // controller state again. A side that fails to reopen stays off.
  if (gMidiControlInActive) {
    ToggleMidiControlIn();
    Sleep(300);
    ToggleMidiControlIn();
  }
  if (gMidiControlOutActive) {
    ToggleMidiControlOut();
    Sleep(300);
    ToggleMidiControlOut();
  }
}

void ClearMidiControlTemplate() {
  if (ShowMessageBox(gMainWindow, "Clear Midi-Control Template!\nAre You Sure?", "WARNING!", MB_ICON_WARNING_BOX,
                     MBB_OK_CANCEL, -1, -1) != IDOK)
    return;
  // The toggles are used instead of plain flag writes, so that ports close and check marks follow.
  // They run before the tables are emptied.
  if (gMidiControlInActive) ToggleMidiControlIn();
  if (gMidiControlOutActive) ToggleMidiControlOut();
  if (gCtlInFadersOff) ToggleMidiControlFilter(0, 1);
  if (gCtlInMutesOff) ToggleMidiControlFilter(0, 2);
  if (gCtlInSolosOff) ToggleMidiControlFilter(0, 3);
  // Tested the other way round because this filter is set by default.
  if (!gCtlInBankChangeOff) ToggleMidiControlFilter(0, 4);
  if (gCtlOutFadersOff) ToggleMidiControlFilter(1, 1);
  if (gCtlOutMutesOff) ToggleMidiControlFilter(1, 2);
  if (gCtlOutSolosOff) ToggleMidiControlFilter(1, 3);
  TemplatePathSetting()[0] = '\0';
  gMidiTemplateFileName[0] = '\0';
  // An end mark in row 0 empties the table. Later rows keep their old contents, but TableCount
  // stops before them, so a save writes one row per table.
  gControlInRows[0].length = -1;
  gControlOutRows[0].length = -1;
}
