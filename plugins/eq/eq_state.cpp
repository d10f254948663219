// The equaliser's instance defaults, its state blobs (all instances or one) and its ".eq"
// preset files. Readers check every count and index and the whole blob before they change an
// instance; values are clamped to their ranges.
#include <cstring>

#include "eq.h"

namespace {

// The position of a tag here is the version number that TagVersion returns, and it also selects
// the row size in kRowBytes, so the arrays must stay in step.
const char* const kAllTags[3] = {"EQ PRESETS 002", "EQ PRESETS 003", "EQ PRESETS 004"};
// A row is 16 bytes of header plus 33 parameters of 4 bytes, which makes 148; the next version
// appends the owner mixer (152) and the last one the solo patch flag (156).
const int32_t kRowBytes[3] = {148, 152, 156};
const char* const kOneTags[3] = {"EQ PRESET 002", "EQ PRESET 003", "EQ PRESET 004"};
// Label and pattern alternate, each closed by a zero, and the literal's own final zero ends the
// list. The .eq pair is the fifth, the number both dialog calls pass.
const char kFilters[] =
    "All Files  *.*\0*.*\0Wave File  *.wav\0*.wav\0ZEF Sound File  *.snd\0*.snd\0"
    "ZEF EditList File  *.edl\0*.edl\0ZEF Eq File  *.eq\0*.eq\0";

// Returns 0 to 2 for a known tag and -1 for an unknown one or for data too short to hold a tag, so
// callers need no length check before it.
int32_t TagVersion(const uint8_t* data, int32_t bytes, const char* const tags[3]) {
  if (bytes < FX_TAG_BYTES) return -1;
  for (int32_t v = 0; v < 3; v++)
    if (TagIs(data, tags[v])) return v;
  return -1;
}

void WriteFileParams(uint8_t* out, const int32_t* params) {
  for (int32_t k = 0; k < EQ_FILE_PARAMS; k++) WriteLe32(out + 4 * k, params[EqFileOrder[k]]);
}

// Fills everything except bypass, which EqFileOrder does not contain; the caller must set
// params[EQP_BYPASS] itself or not use it. The instance passed for clamping is 0 because the
// ranges are the same for all instances.
void ReadFileParams(const uint8_t* in, int32_t* params) {
  for (int32_t k = 0; k < EQ_FILE_PARAMS; k++) {
    int32_t p = EqFileOrder[k];
    params[p] = ClampParam(0, p, ReadLe32(in + 4 * k));
  }
}

// The six words are a shown flag, left, top, width, height and the shown instance. Without an
// editor window they stay zero, and the zero flag tells the reader not to open one.
void WriteWindowBlock(uint8_t* out) {
  int32_t block[6] = {0, 0, 0, 0, 0, 0};
  RECT r;
  if (gEditorWindow != nullptr && GetWindowRect(gEditorWindow, &r))
    block[0] = 1, block[1] = r.left, block[2] = r.top, block[3] = r.right - r.left, block[4] = r.bottom - r.top,
    block[5] = gShownInstance;
  for (int32_t k = 0; k < 6; k++) WriteLe32(out + 4 * k, block[k]);
}

// The loaded parameters of an instance become its current ones and its DSP state.
void LoadInstanceParams(int32_t i, const int32_t* params, bool withBypass) {
  // Bypass is parameter 0, so starting at 1 keeps the instance's own bypass. Preset loading
  // depends on this, because its params[0] is never filled.
  for (int32_t p = withBypass ? 0 : 1; p < EQP_COUNT; p++) gSlots[i].storedParams[p] = params[p];
  CopyStoredToCurrent(i);
  ApplyEqInstance(i);
}

}  // namespace

// =============================================================================================
// Reset
// =============================================================================================
void ResetEqInstances(int32_t instance) {
  // An instance of -1 means all of them. The DSP values set below match the defaults: input gain 5
  // gives table entry 0, which is 128, and band gain 50 gives entry 15, which is 0 dB.
  ResetInstanceSlots(instance, kEqDefaults, EQP_COUNT);
  int32_t first = instance == -1 ? 0 : instance, last = instance == -1 ? PLUGIN_INSTANCES - 1 : instance;
  // Must come before the loop, which indexes the DSP arrays directly.
  if (instance != -1 && !IsInstanceIndex(instance)) return;
  for (int32_t i = first; i <= last; i++) {
    gEqDsp.highPassOn[i].store(0);
    gEqDsp.lowPassOn[i].store(0);
    gEqDsp.inputGain[i].store(128);
    gEqDsp.silent[i] = 1;
    for (int32_t k = 0; k < EQ_BANDS; k++) gEqDsp.bandGainDb[i][k].store(0);
  }
}

// =============================================================================================
// State blobs
// =============================================================================================
int32_t EqStateSize(int32_t instance) {
  // Has to agree with WriteEqInstanceData, which is given no buffer size and writes this many
  // bytes.
  if (instance != -1) return IsAssigned(instance) ? EQ_ONE_BYTES : 0;
  int32_t n = 0;
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) n += gSlots[i].inUse ? 1 : 0;
  // The fixed 60 bytes are the 32-byte tag, the 4-byte end mark and the 24-byte window block; two
  // instances in use give 60 + 2 * 156 = 372.
  return 60 + EQ_ROW_BYTES * n;
}

// Saves the stored parameters, not the current ones that BuildEqPreset takes. Returns the bytes
// written, or 0 for an unassigned instance, in which case the buffer is untouched.
int32_t WriteEqInstanceData(int32_t instance, uint8_t* out) {
  if (instance != -1) {
    if (!IsAssigned(instance)) return 0;
    const int32_t* params = gSlots[instance].storedParams;
    WriteTag(out, "EQ PRESET 004");
    WriteLe32(out + 32, params[EQP_BYPASS]);
    WriteFileParams(out + 36, params);
    WriteLe32(out + 168, -1);
    return EQ_ONE_BYTES;
  }
  WriteTag(out, "EQ PRESETS 004");
  uint8_t* p = out + FX_TAG_BYTES;
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) {
    const PluginInstanceSlot& s = gSlots[i];
    if (!s.inUse) continue;
    WriteLe32(p, i);
    WriteLe32(p + 4, s.storedParams[EQP_BYPASS]);
    WriteLe32(p + 8, s.channelPlusOne);
    WriteLe32(p + 12, s.sampleBytes);
    WriteFileParams(p + 16, s.storedParams);
    WriteLe32(p + 148, s.ownerMixer);
    WriteLe32(p + 152, s.ownerSoloPatch);
    p += EQ_ROW_BYTES;
  }
  // Ends the rows. A row starts with its instance index, which is never negative, so -1 cannot be
  // mistaken for one.
  WriteLe32(p, -1);
  WriteWindowBlock(p + 4);
  return static_cast<int32_t>(p + 28 - out);
}

// Returns 0 when the state was taken over and 1 when it was refused. The single-instance branch
// replaces parameters only and does not mark the instance as in use.
int32_t ReadEqInstanceData(int32_t instance, int32_t bytes, const uint8_t* data) {
  if (data == nullptr || bytes < 0) return 1;
  if (instance != -1) {
    // The minimum is 36 + 132 = 168 bytes, so the end mark that the writer puts at offset 168 is
    // not required.
    if (!IsInstanceIndex(instance) || TagVersion(data, bytes, kOneTags) < 0 || bytes < 36 + 4 * EQ_FILE_PARAMS)
      return 1;
    int32_t params[EQP_COUNT];
    params[EQP_BYPASS] = ClampParam(instance, EQP_BYPASS, ReadLe32(data + 32));
    ReadFileParams(data + 36, params);
    // Read before the rebuild starts, so that the earlier value can be put back afterwards.
    int32_t wasBusy = gSlots[instance].busy.load();
    BeginInstanceRebuild(instance);
    LoadInstanceParams(instance, params, true);
    RepaintEditorWindow();
    gSlots[instance].busy.store(wasBusy);  // a free instance stays busy
    return 0;
  }
  int32_t version = TagVersion(data, bytes, kAllTags);
  if (version < 0) return 1;
  int32_t rowBytes = kRowBytes[version];

  // Check the whole blob first: rows, the end mark and the window block.
  int32_t offset = FX_TAG_BYTES, rows = 0;
  bool seen[PLUGIN_INSTANCES] = {};
  for (;;) {
    if (bytes - offset < 4) return 1;
    int32_t index = ReadLe32(data + offset);
    if (index == -1) break;
    // The index is range-checked before it is used on seen. A repeated instance refuses the whole
    // blob, and comparing the remaining bytes avoids adding to an offset that might overflow.
    if (rows == PLUGIN_INSTANCES || !IsInstanceIndex(index) || seen[index] || bytes - offset < rowBytes) return 1;
    seen[index] = true;
    rows++;
    offset += rowBytes;
  }
  int32_t windowOffset = offset + 4;
  if (bytes - windowOffset < 24) return 1;

  // Nothing has been changed up to here, so a refused blob leaves every instance as it was.
  // Instances without a row keep the reset state.
  ResetEqInstances(-1);
  for (int32_t r = 0; r < rows; r++) {
    // The rows are read again without checks, relying on the pass above having accepted this same
    // data.
    const uint8_t* row = data + FX_TAG_BYTES + r * rowBytes;
    int32_t i = ReadLe32(row);
    PluginInstanceSlot& s = gSlots[i];
    BeginInstanceRebuild(i);
    int32_t params[EQP_COUNT];
    params[EQP_BYPASS] = ClampParam(i, EQP_BYPASS, ReadLe32(row + 4));
    s.channelPlusOne = ReadLe32(row + 8);
    // Any width other than 2 is taken as 4, so no other value reaches the slot.
    s.sampleBytes = ReadLe32(row + 12) == 2 ? 2 : 4;
    ReadFileParams(row + 16, params);
    // Older rows end before these fields, and reading them there would pick up the next row or the
    // end mark; 0 is used instead.
    s.ownerMixer = version >= 1 ? ReadLe32(row + 148) : 0;
    s.ownerSoloPatch = version >= 2 ? ReadLe32(row + 152) : 0;
    LoadInstanceParams(i, params, true);
    gAssignedCount++;
    s.inUse = 1;
    EndInstanceRebuild(i);
  }
  const uint8_t* w = data + windowOffset;
  int32_t shown = ReadLe32(w + 20);
  // The window is restored only if it was open when saved, the console is not a remote, and the
  // saved instance index is valid. Position and instance are set before the window opens.
  if (ReadLe32(w) != 0 && gHost->networkMode != 2 && IsInstanceIndex(shown)) {
    gEditorRect = {ReadLe32(w + 4), ReadLe32(w + 8), ReadLe32(w + 12), ReadLe32(w + 16)};
    gShownInstance = shown;
    OpenEditorWindow(nullptr);
  }
  return 0;
}

// =============================================================================================
// Preset files
// =============================================================================================
bool ParseEqPreset(const uint8_t* data, int32_t bytes, int32_t params[EQP_COUNT]) {
  // A preset has its parameters directly after the tag, while a single-instance state has the
  // bypass word in between. Both carry the same tags, so the caller has to know which layout it
  // holds.
  if (data == nullptr || bytes < EQ_PRESET_BYTES || TagVersion(data, bytes, kOneTags) < 0) return false;
  ReadFileParams(data + FX_TAG_BYTES, params);
  return true;
}

int32_t BuildEqPreset(int32_t instance, uint8_t* out) {
  int32_t params[EQP_COUNT];
  for (int32_t p = 0; p < EQP_COUNT; p++) params[p] = CurrentParam(instance, p);
  WriteTag(out, "EQ PRESET 004");
  WriteFileParams(out + FX_TAG_BYTES, params);
  return EQ_PRESET_BYTES;
}

bool SaveEqPresetTo(const char* path) {
  if (!IsAssigned(gShownInstance) || gTransferBuffer == nullptr) return false;
  int32_t bytes = BuildEqPreset(gShownInstance, gTransferBuffer);
  return WritePresetFile(path, gTransferBuffer, bytes);
}

void LoadEqPresetFrom(const char* path) {
  int32_t bytes = ReadPresetIntoTransfer(path);
  if (bytes < 0 || !IsAssigned(gShownInstance)) return;
  int32_t params[EQP_COUNT];
  // Parsing goes into a local array before the rebuild begins, so a malformed file leaves the
  // instance unchanged and only brings up the warning.
  if (!ParseEqPreset(gTransferBuffer, bytes, params)) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    RequestHostMessageBox(nullptr, "Improper Preset Format!", "WARNING!", FX_FLAGS_SYSTEM_WARNING, FX_BOX_OK,
                          cursor.x, cursor.y);
    return;
  }
  int32_t i = gShownInstance;
  BeginInstanceRebuild(i);
  LoadInstanceParams(i, params, false);
  RepaintEditorWindow();
  SendInstanceDataNotice();
  EndInstanceRebuild(i);
}

void SaveEqPresetFile() {
  std::strcpy(gDialogTitle, "Save Equalizer Presets");
  int32_t chosen = ShowPresetSaveDialog(gPresetFileName, PresetFolder(), kFilters, 5, ".eq", 1);
  // The dialog state is remembered after a cancel too; only the file access depends on the choice.
  RememberPresetDialog();
  if (chosen) SaveEqPresetTo(gDialogFile);
}

void LoadEqPresetFile() {
  std::strcpy(gDialogTitle, "Load Equalizer Presets");
  int32_t chosen = ShowPresetOpenDialog(gPresetFileName, PresetFolder(), kFilters, 5, ".eq");
  RememberPresetDialog();
  if (chosen) LoadEqPresetFrom(gDialogFile);
}
