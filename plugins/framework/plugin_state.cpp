// The state blobs (all instances or one) and preset files every effect shares, in the layout of
// the effect's PluginStateFormat. Readers check every count and index and the whole blob before
// they change an instance; values are clamped to their ranges.
#include <cstring>

#include "plugin_framework.h"

namespace {

// The version (0 to 2) whose tag starts the data, or -1.
int32_t TagVersion(const uint8_t* data, int32_t bytes, const char* const tags[3]) {
  if (bytes < FX_TAG_BYTES) return -1;
  for (int32_t v = 0; v < 3; v++)
    if (TagIs(data, tags[v])) return v;
  return -1;
}

// fileOrder gives the parameter behind each file position: if fileOrder[0] is 3, the first four
// bytes hold params[3].
void WriteFileParams(uint8_t* out, const int32_t* params) {
  for (int32_t k = 0; k < gStateFormat.fileParams; k++) WriteLe32(out + 4 * k, params[gStateFormat.fileOrder[k]]);
}

// Fills only the parameters named in fileOrder. Callers pass an uninitialised array that
// StoreParams then copies, so fileOrder has to name each parameter from 1 up.
void ReadFileParams(const uint8_t* in, int32_t* params) {
  for (int32_t k = 0; k < gStateFormat.fileParams; k++) {
    int32_t p = gStateFormat.fileOrder[k];
    params[p] = ClampParam(0, p, ReadLe32(in + 4 * k));
  }
}

// Row of an instance: index, bypass, channel + 1, sample bytes, the file parameters, then (from
// version 1) the owning mixer and (from version 2) the solo patch.
int32_t RowBytes(int32_t version) { return 16 + 4 * gStateFormat.fileParams + 4 * version; }
// 32 bytes before the bypass value, 4 for the bypass and 4 for the closing -1, besides the file
// parameters.
int32_t OneBytes() { return 40 + 4 * gStateFormat.fileParams; }

// Six values: an open flag, left, top, width, height and the shown instance. Without an editor all
// are zero, and reading them back opens no window.
void WriteWindowBlock(uint8_t* out) {
  int32_t block[6] = {0, 0, 0, 0, 0, 0};
  RECT r;
  if (gEditorWindow != nullptr && GetWindowRect(gEditorWindow, &r))
    block[0] = 1, block[1] = r.left, block[2] = r.top, block[3] = r.right - r.left, block[4] = r.bottom - r.top,
    block[5] = gShownInstance;
  for (int32_t k = 0; k < 6; k++) WriteLe32(out + 4 * k, block[k]);
}

// Without the bypass, params[0] is not read at all, so a preset loader need not set it.
void StoreParams(int32_t i, const int32_t* params, bool withBypass) {
  for (int32_t p = withBypass ? 0 : 1; p < gEffect.paramCount; p++) gSlots[i].storedParams[p] = params[p];
}

}  // namespace

// =============================================================================================
// State blobs
// =============================================================================================
int32_t InstanceStateSize(int32_t instance) {
  if (instance != -1) return IsAssigned(instance) ? OneBytes() : 0;
  int32_t n = 0;
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) n += gSlots[i].inUse ? 1 : 0;
  return 60 + RowBytes(2) * n;
}

// Writes the newest version and returns the bytes written, without checking the room in out. The
// caller provides what InstanceStateSize gives, and no instance may come into use between the two
// calls.
int32_t WriteInstanceState(int32_t instance, uint8_t* out) {
  const int32_t ownerOffset = 16 + 4 * gStateFormat.fileParams;
  if (instance != -1) {
    if (!IsAssigned(instance)) return 0;
    const int32_t* params = gSlots[instance].storedParams;
    WriteTag(out, gStateFormat.oneTags[2]);
    WriteLe32(out + 32, params[0]);
    WriteFileParams(out + 36, params);
    // Closes the blob, though ReadInstanceState accepts one that ends just before this mark.
    WriteLe32(out + 36 + 4 * gStateFormat.fileParams, -1);
    return OneBytes();
  }
  WriteTag(out, gStateFormat.allTags[2]);
  uint8_t* p = out + FX_TAG_BYTES;
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) {
    const PluginInstanceSlot& s = gSlots[i];
    if (!s.inUse) continue;
    // Each row carries its index, so free slots in between need no placeholder.
    WriteLe32(p, i);
    WriteLe32(p + 4, s.storedParams[0]);
    WriteLe32(p + 8, s.channelPlusOne);
    WriteLe32(p + 12, s.sampleBytes);
    WriteFileParams(p + 16, s.storedParams);
    WriteLe32(p + ownerOffset, s.ownerMixer);
    WriteLe32(p + ownerOffset + 4, s.ownerSoloPatch);
    p += RowBytes(2);
  }
  WriteLe32(p, -1);
  WriteWindowBlock(p + 4);
  // The 28 bytes are the end mark and the 24-byte window block.
  return static_cast<int32_t>(p + 28 - out);
}

// Returns 0 when the state was taken over and 1 when it was refused, in which case no instance has
// been changed.
int32_t ReadInstanceState(int32_t instance, int32_t bytes, const uint8_t* data) {
  const int32_t ownerOffset = 16 + 4 * gStateFormat.fileParams;
  if (data == nullptr || bytes < 0) return 1;
  if (instance != -1) {
    if (!IsInstanceIndex(instance) || TagVersion(data, bytes, gStateFormat.oneTags) < 0 ||
        bytes < 36 + 4 * gStateFormat.fileParams)
      return 1;
    int32_t params[PLUGIN_MAX_PARAMS];
    params[0] = ClampParam(instance, 0, ReadLe32(data + 32));
    ReadFileParams(data + 36, params);
    // Read before the rebuild starts, so the value put back at the end is the earlier one.
    int32_t wasBusy = gSlots[instance].busy.load();
    BeginInstanceRebuild(instance);
    StoreParams(instance, params, true);
    // Stored values become the current ones before the effect is told to apply them.
    CopyStoredToCurrent(instance);
    gEffect.applyInstance(instance);
    RepaintEditorWindow();
    gSlots[instance].busy.store(wasBusy);  // a free instance stays busy
    return 0;
  }
  int32_t version = TagVersion(data, bytes, gStateFormat.allTags);
  if (version < 0) return 1;
  int32_t rowBytes = RowBytes(version);

  // Check the whole blob first: rows, the end mark and the window block.
  int32_t offset = FX_TAG_BYTES, rows = 0;
  bool seen[PLUGIN_INSTANCES] = {};
  for (;;) {
    // Comparing what is left with what is needed keeps a huge length from overflowing the sum. The
    // offset never passes bytes, as a row is skipped only after it was found to fit.
    if (bytes - offset < 4) return 1;
    int32_t index = ReadLe32(data + offset);
    if (index == -1) break;
    // Refuses more rows than instances, an index out of range, a row cut short and an index seen
    // before. A repeated index would count one instance twice in gAssignedCount.
    if (rows == PLUGIN_INSTANCES || !IsInstanceIndex(index) || seen[index] || bytes - offset < rowBytes) return 1;
    seen[index] = true;
    rows++;
    offset += rowBytes;
  }
  int32_t windowOffset = offset + 4;
  if (bytes - windowOffset < 24) return 1;

  // The first change to any instance. Past this point the function no longer refuses the blob.
  gEffect.resetInstances(-1);
  for (int32_t r = 0; r < rows; r++) {
    const uint8_t* row = data + FX_TAG_BYTES + r * rowBytes;
    int32_t i = ReadLe32(row);
    PluginInstanceSlot& s = gSlots[i];
    BeginInstanceRebuild(i);
    int32_t params[PLUGIN_MAX_PARAMS];
    params[0] = ClampParam(i, 0, ReadLe32(row + 4));
    ReadFileParams(row + 16, params);
    StoreParams(i, params, true);
    s.channelPlusOne = ReadLe32(row + 8);
    // Only 2 and 4 are kept as sample sizes; any other value becomes 4.
    s.sampleBytes = ReadLe32(row + 12) == 2 ? 2 : 4;
    // Older rows end before these fields, so they get zero instead of bytes from the next row.
    s.ownerMixer = version >= 1 ? ReadLe32(row + ownerOffset) : 0;
    s.ownerSoloPatch = version >= 2 ? ReadLe32(row + ownerOffset + 4) : 0;
    if (gStateFormat.reserveInstance != nullptr && gStateFormat.reserveInstance(i) != 0) {
      // No memory: the instance stays free (its stored values keep the row's).
      s.channelPlusOne = -1;
      s.ownerMixer = 0;
      s.ownerSoloPatch = 0;
      continue;
    }
    CopyStoredToCurrent(i);
    gEffect.applyInstance(i);
    gAssignedCount++;
    // Set only after memory has been reserved and the parameters applied.
    s.inUse = 1;
    EndInstanceRebuild(i);
  }
  const uint8_t* w = data + windowOffset;
  int32_t shown = ReadLe32(w + 20);
  // The editor reopens only if it was open when the blob was written, the shown index is valid and
  // networkMode is not 2.
  if (ReadLe32(w) != 0 && gHost->networkMode != 2 && IsInstanceIndex(shown)) {
    gEditorRect = {ReadLe32(w + 4), ReadLe32(w + 8), ReadLe32(w + 12), ReadLe32(w + 16)};
    gShownInstance = shown;
    OpenEditorWindow(nullptr);
  }
  return 0;
}

// =============================================================================================
// Preset files: the tag and the file parameters
// =============================================================================================
bool ParsePreset(const uint8_t* data, int32_t bytes, int32_t* params) {
  if (data == nullptr || bytes < FX_TAG_BYTES + 4 * gStateFormat.fileParams ||
      TagVersion(data, bytes, gStateFormat.presetTags) < 0)
    return false;
  ReadFileParams(data + FX_TAG_BYTES, params);
  return true;
}

// Takes the current values, whereas the state blobs take the stored ones. The buffer needs room
// for the tag and all file parameters.
int32_t BuildPreset(int32_t instance, uint8_t* out) {
  int32_t params[PLUGIN_MAX_PARAMS];
  for (int32_t p = 0; p < gEffect.paramCount; p++) params[p] = CurrentParam(instance, p);
  WriteTag(out, gStateFormat.presetTags[2]);
  WriteFileParams(out + FX_TAG_BYTES, params);
  return FX_TAG_BYTES + 4 * gStateFormat.fileParams;
}

bool SavePresetTo(const char* path) {
  if (!IsAssigned(gShownInstance) || gTransferBuffer == nullptr) return false;
  int32_t bytes = BuildPreset(gShownInstance, gTransferBuffer);
  return WritePresetFile(path, gTransferBuffer, bytes);
}

void LoadPresetFrom(const char* path) {
  // A missing transfer buffer also gives -1, so ParsePreset below always has a buffer to read.
  int32_t bytes = ReadPresetIntoTransfer(path);
  if (bytes < 0 || !IsAssigned(gShownInstance)) return;
  int32_t params[PLUGIN_MAX_PARAMS];
  if (!ParsePreset(gTransferBuffer, bytes, params)) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    RequestHostMessageBox(nullptr, "Improper Preset Format!", "WARNING!", FX_FLAGS_SYSTEM_WARNING, FX_BOX_OK,
                          cursor.x, cursor.y);
    return;
  }
  int32_t i = gShownInstance;
  int32_t wasBusy = gSlots[i].busy.load();
  BeginInstanceRebuild(i);
  // Leaves out the bypass: loading a preset changes the sound settings but does not switch the
  // effect on or off.
  StoreParams(i, params, false);
  CopyStoredToCurrent(i);
  gEffect.applyInstance(i);
  RepaintEditorWindow();
  SendInstanceDataNotice();
  if (gStateFormat.presetKeepsBusy)
    gSlots[i].busy.store(wasBusy);  // an instance without memory stays busy
  else
    EndInstanceRebuild(i);
}

void SavePresetFile() {
  // The dialog takes its title from this global rather than as an argument, so it is set before
  // the call.
  std::strcpy(gDialogTitle, gStateFormat.saveTitle);
  int32_t chosen = ShowPresetSaveDialog(gPresetFileName, PresetFolder(), gStateFormat.filters, 5,
                                        gStateFormat.extension, 1);
  // Runs after a cancelled dialog too, on whatever gDialogFile then holds.
  RememberPresetDialog();
  if (chosen) SavePresetTo(gDialogFile);
}

void LoadPresetFile() {
  std::strcpy(gDialogTitle, gStateFormat.loadTitle);
  int32_t chosen =
      ShowPresetOpenDialog(gPresetFileName, PresetFolder(), gStateFormat.filters, 5, gStateFormat.extension);
  RememberPresetDialog();
  if (chosen) LoadPresetFrom(gDialogFile);
}
