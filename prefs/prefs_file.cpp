// The preferences file and the F-key layouts as start-up and the File menu use them.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "app/app.h"
#include "engine/engine.h"
#include "model/model.h"
#include "prefs/prefs.h"

char gMidiTemplateStartupPath[MAX_PATH] = "";
FKeyLayoutSlot gFKeySlots[2][13];
int32_t gLabelColors[LABEL_COLOR_MIXERS][LABEL_COLOR_CHANNELS];

namespace {
bool PrefsFilePath(char* path) {
  int n = std::snprintf(path, MAX_PATH, "%sKUV64.prf", gProgramFolder);
  return n > 0 && n < MAX_PATH;
}
constexpr int32_t MAX_DEVICE_ID = 0xFFFF;

// The engine starts with the sample format the settings hold.
void TakeSampleFormatSettings() {
  gEngineRate = static_cast<uint32_t>(gPrefs.sampleRate);
  gEngineBits = gPrefs.bitResolution;
  gEngineDither = gPrefs.dither;
}
}  // namespace

void LoadPreferences(int useDefaultFile) {
  RequestEngineStop(ENGSTOP_FORCED);
  SetDefaultPreferences();
  TakeSampleFormatSettings();
  if (!useDefaultFile) return;
  char path[MAX_PATH];
  if (!PrefsFilePath(path)) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  PrefsRecord record;
  in.read(reinterpret_cast<char*>(&record), sizeof(record));
  // A file of another size or header is not a preferences file of this program.
  if (in.gcount() != static_cast<std::streamsize>(sizeof(record)) ||
      std::memcmp(record.header, gPrefs.header, sizeof(record.header)) != 0)
    return;
  record.shadesPath[MAX_PATH - 1] = '\0';
  record.asioDriverName[sizeof(record.asioDriverName) - 1] = '\0';
  // The sample format is read as its setters would take it: a rate outside the custom range or
  // a resolution the engine does not have falls back to the default.
  if (record.sampleRate < 3000 || record.sampleRate > 400000) record.sampleRate = gPrefs.sampleRate;
  if (record.bitResolution != 16 && record.bitResolution != 20 && record.bitResolution != 24)
    record.bitResolution = gPrefs.bitResolution;
  record.dither = record.dither ? 1 : 0;
  // Device ids index the system's device list; VerifyDeviceAssignments finds the stored names
  // again. A word that can be no index leaves its slot unassigned.
  for (int i = 0; i < PREFS_DEVICE_SLOTS; ++i) {
    for (int32_t* id : {&record.outDeviceIds[i], &record.inDeviceIds[i]})
      if (*id < -1 || *id > MAX_DEVICE_ID) *id = -1;
    record.outDeviceNames[i][PREFS_NAME_CHARS - 1] = record.inDeviceNames[i][PREFS_NAME_CHARS - 1] = '\0';
  }
  gPrefs = record;
  TakeSampleFormatSettings();
}

void ReopenPreferences() {}

void SavePreferences(int toDefaultFile) {
  if (!toDefaultFile) return;
  char path[MAX_PATH];
  if (!PrefsFilePath(path)) return;
  KuvWriteFileReplacing(path, &gPrefs, sizeof(gPrefs));
}

void ClearDefaultPreferences() {}

int32_t LoadFKeyFile(int useDefaultFile, int alternateSet) {
  // The layouts' files come with the F-key work; the start-up slot places the main window as
  // a strip across the top of the screen.
  if (alternateSet < 0 || alternateSet > 1) return 1;
  for (FKeyLayoutSlot& slot : gFKeySlots[alternateSet]) slot = {0, 0, gScreenWidth, 90, WK_MAIN};
  return useDefaultFile ? 0 : 1;
}

void SaveFKeyFile(int, int) {}
void ClearDefaultFKeyFiles() {}

void RecallFKeyLayout(int slot) {
  if (slot < 0 || slot > 12 || gMainWindow == nullptr) return;
  const FKeyLayoutSlot& s = gFKeySlots[0][slot];
  MoveWindow(gMainWindow, s.x, s.y, s.width, s.height, TRUE);
}

void (*gFunctionKeyHook)(int vk) = nullptr;

void OnFunctionKey(int vk) {
  if (vk < VK_F1 || vk > VK_F12 || gFileDialogOpen || IsKeyDown(VK_CONTROL)) return;
  if (gFunctionKeyHook) gFunctionKeyHook(vk);
  int slot = vk - VK_F1 + 1;
  if (IsKeyDown(VK_SHIFT)) {
    // Store the main window's place into the slot; the other windows come with the layouts work.
    RECT r;
    if (gMainWindow != nullptr && GetWindowRect(gMainWindow, &r))
      gFKeySlots[0][slot] = {r.left, r.top, r.right - r.left, r.bottom - r.top, WK_MAIN};
    return;
  }
  RecallFKeyLayout(slot);
}

void FocusWindowKind(int kind) {
  if (kind == WK_MAIN) ActivateWindow(gMainWindow);
}

void OpenMidiDeviceSetup() {}
void OpenSyncDeviceSetup() {}
void OpenPathSetup() {}
void OpenColorSetup() {}
void LoadCustomColors() {}

void ClearAllLabelColors() {
  for (auto& mixer : gLabelColors)
    for (int32_t& colour : mixer) colour = -1;
  RedrawChangedInAllViews(1);
}
