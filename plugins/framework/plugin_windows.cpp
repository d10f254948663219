// The window-less side of the plug-in frame: set-up and tear-down, the library's folder and
// preferences, the editor's bookkeeping, channel following, the preset dialogs and preset files.
#include <cstdio>
#include <cstring>
#include <new>

#include "plugin_framework.h"

// Working space shared by preset saving and loading, so each use overwrites the last. It stays
// null if the allocation failed, and the preset functions then give up.
uint8_t* gTransferBuffer = nullptr;
char gModuleFolder[PLUGIN_PATH_CHARS] = "";
int32_t gScreenWidth = 0, gScreenHeight = 0;
HWND gEditorWindow = nullptr;
// The right and bottom fields hold the width and height here, not edges.
RECT gEditorRect = {0, 0, 0, 0};
char gDialogTitle[64] = "";
char gPresetFileName[PLUGIN_PATH_CHARS] = "";
char gDialogFile[PLUGIN_PATH_CHARS] = "";
uint8_t gPrefsRecord[584];

namespace {

void CopyText(char* out, int32_t size, const char* text) {
  // Copying a text onto itself is skipped because snprintf must not read from the buffer it
  // writes. Longer texts are cut and still terminated.
  if (out != text) std::snprintf(out, static_cast<size_t>(size), "%s", text);
}

void EnsureTrailingSeparator(char* folder, int32_t size) {
  size_t n = std::strlen(folder);
  if (n == 0 || folder[n - 1] != '/') {
    // Needs room for the separator and the terminator; a folder that fills the buffer stays as it
    // is.
    if (n + 1 < static_cast<size_t>(size)) {
      folder[n] = '/';
      folder[n + 1] = '\0';
    }
  }
}

// The library's own folder: its file name cut after the last separator; no name gives the root.
void FindModuleFolder() {
  char path[PLUGIN_PATH_CHARS] = "";
  HMODULE self = nullptr;
  // The function's own address identifies this library rather than the program that loaded it. The
  // reference count is left alone, so there is no handle to free.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&FindModuleFolder), &self))
    GetModuleFileNameA(self, path, sizeof path);
  char* cut = std::strrchr(path, '/');
  if (cut == nullptr) {
    CopyText(gModuleFolder, sizeof gModuleFolder, "/");
    return;
  }
  // Keeps the separator, so a file name can simply be appended: "/a/b/x.dll" becomes "/a/b/".
  cut[1] = '\0';
  CopyText(gModuleFolder, sizeof gModuleFolder, path);
}

void PrefsPath(char* out, size_t size) { std::snprintf(out, size, "%s%s", gModuleFolder, gPrefsInfo.fileName); }

}  // namespace

// Points into the preferences record, so writing through it changes the folder that the next save
// stores.
char* PresetFolder() { return reinterpret_cast<char*>(gPrefsRecord + gPrefsInfo.folderOffset); }
int32_t PresetFolderChars() { return gPrefsInfo.folderChars; }

// =============================================================================================
// Set-up and tear-down
// =============================================================================================
void InitPluginFramework() {
  gScreenWidth = gHost->screenWidth != 0 ? gHost->screenWidth : GetSystemMetrics(SM_CXSCREEN);
  gScreenHeight = gHost->screenHeight != 0 ? gHost->screenHeight : GetSystemMetrics(SM_CYSCREEN);
  gRequestMessage = RegisterWindowMessageA(FX_REQUEST_MESSAGE_NAME);
  // Allocated only if missing, so a second set-up does not leak the first buffer.
  if (gTransferBuffer == nullptr) gTransferBuffer = new (std::nothrow) uint8_t[PLUGIN_TRANSFER_BYTES];
  FindModuleFolder();
  LoadPluginPrefs();
  InitPluginUi();
  gEditorWindow = nullptr;
  gShownInstance = -1;
  StartDragThread();
}

// The drag thread, started last, stops first, and the user interface is shut down after the editor
// has closed.
void ShutdownPlugin() {
  StopDragThread();
  CloseEditorWindow();
  gEffect.shutdown();
  delete[] gTransferBuffer;
  gTransferBuffer = nullptr;
  ShutdownPluginUi();
}

// =============================================================================================
// Preferences: defaults, then as many bytes of the file as it has over the record
// =============================================================================================
int32_t PluginPrefsFileBytes() { return gPrefsInfo.recordBytes - 16; }

void SetPluginPrefsDefaults() {
  std::memset(gPrefsRecord, 0, sizeof gPrefsRecord);
  WriteTag(gPrefsRecord, gPrefsInfo.header);
  CopyText(PresetFolder(), gPrefsInfo.folderChars, gModuleFolder);
  WriteLe32(gPrefsRecord + gPrefsInfo.autoTrackingOffset, 1);
  // Fifteen characters and the terminating zero fill the trailer's 16 bytes exactly.
  std::memcpy(gPrefsRecord + PluginPrefsFileBytes(), "OBU END STRUCT ", 16);
}

// A file's bytes over the record: at most the written part, so the trailer stays; a short file
// changes only what it covers.
void ReadPluginPrefsBytes(const uint8_t* data, int32_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes > PluginPrefsFileBytes()) bytes = PluginPrefsFileBytes();
  if (bytes > 0) std::memcpy(gPrefsRecord, data, static_cast<size_t>(bytes));
  // The folder is text: keep it terminated whatever the file held.
  PresetFolder()[gPrefsInfo.folderChars - 1] = '\0';
  const uint8_t* r = gPrefsRecord + gPrefsInfo.editorRectOffset;
  gEditorRect = {ReadLe32(r), ReadLe32(r + 4), ReadLe32(r + 8), ReadLe32(r + 12)};
}

// Defaults come first, so a missing or short file leaves usable values wherever it has none.
void LoadPluginPrefs() {
  SetPluginPrefsDefaults();
  char path[PLUGIN_PATH_CHARS + 64];
  PrefsPath(path, sizeof path);
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return;
  uint8_t bytes[sizeof gPrefsRecord];
  size_t n = std::fread(bytes, 1, static_cast<size_t>(PluginPrefsFileBytes()), f);
  std::fclose(f);
  ReadPluginPrefsBytes(bytes, static_cast<int32_t>(n));
}

namespace {

void ShowPrefsNotice(const char* text) {
  RECT r = {0, 0, 0, 0};
  if (gEditorWindow != nullptr) GetWindowRect(gEditorWindow, &r);
  int32_t x = r.left + (r.right - r.left - 160) / 2, y = r.top + (r.bottom - r.top - 60) / 2;
  // Blocks for 800 ms while messages are pumped. As an unsigned value -1 is 0xFFFFFFFF, which is
  // no message number, so nothing ends the notice early.
  ShowTransientMessage(x, y, 160, 60, 800, -1, text);
}

}  // namespace

// Written whole: a failed save leaves the old file as it was.
void SavePluginPrefs() {
  char path[PLUGIN_PATH_CHARS + 64];
  PrefsPath(path, sizeof path);
  RECT r;
  if (gEditorWindow != nullptr && GetWindowRect(gEditorWindow, &r)) {
    // Edges become a size: an editor from x 100 to 740 is stored as left 100, width 640. With no
    // editor open, the position already in the record is saved again.
    gEditorRect = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    uint8_t* place = gPrefsRecord + gPrefsInfo.editorRectOffset;
    WriteLe32(place, gEditorRect.left);
    WriteLe32(place + 4, gEditorRect.top);
    WriteLe32(place + 8, gEditorRect.right);
    WriteLe32(place + 12, gEditorRect.bottom);
  }
  if (!WritePresetFile(path, gPrefsRecord, PluginPrefsFileBytes())) {
    POINT cursor = {0, 0};
    GetCursorPos(&cursor);
    RequestHostMessageBox(nullptr, "Problem Creating Preferences File!", "WARNING!", FX_FLAGS_SYSTEM_WARNING, 0,
                          cursor.x, cursor.y);
    return;
  }
  ShowPrefsNotice("Preferences Have Been Saved");
}

// Removes only the file. The settings in memory stay in force, and a later save writes them again.
void ClearPluginPrefs() {
  char path[PLUGIN_PATH_CHARS + 64];
  PrefsPath(path, sizeof path);
  DeleteFileA(path);
  ShowPrefsNotice("Preferences Have Been Cleared");
}

// =============================================================================================
// Channel following
// =============================================================================================
// The editor follows the console's selected channel on the current mixer.
void FollowHostChannel() {
  if (gEditorWindow == nullptr || ReadLe32(gPrefsRecord + gPrefsInfo.autoTrackingOffset) == 0) return;
  // Slots store the channel plus one, so a host channel of 4 is looked up as 5.
  int32_t channel = gHost->cmdArg0 + 1;
  int32_t mixer = gHost->ownerValid != 0 ? gHost->ownerMixer : 0;
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) {
    const PluginInstanceSlot& s = gSlots[i];
    if (!s.inUse || s.ownerMixer != mixer || s.channelPlusOne != channel) continue;
    // Tested before the solo patch, so an instance already shown for this channel stays even if it
    // is a solo one.
    if (i == gShownInstance) return;
    if (s.ownerSoloPatch) continue;
    gShownInstance = i;
    RepaintEditorWindow();
  }
}

// =============================================================================================
// Preset dialogs and files
// =============================================================================================
namespace {

int32_t RunPresetDialog(bool save, const char* initialFile, const char* initialFolder, const char* filters,
                        int32_t filterIndex, const char* defaultExtension, int32_t overwritePrompt) {
  // The same buffer carries the suggested name in and the chosen path out.
  CopyText(gDialogFile, sizeof gDialogFile, initialFile != nullptr ? initialFile : "");
  char extension[8] = "";
  // The dialog wants the extension without its dot: ".abc" becomes "abc". One with '*' in second
  // place, such as ".*", sets no default, and the name stays as typed.
  if (defaultExtension != nullptr && !(defaultExtension[0] != '\0' && defaultExtension[1] == '*'))
    CopyText(extension, sizeof extension, defaultExtension[0] == '.' ? defaultExtension + 1 : defaultExtension);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = gEditorWindow;
  ofn.lpstrFilter = filters;
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = gDialogFile;
  ofn.nMaxFile = sizeof gDialogFile;
  ofn.lpstrInitialDir = initialFolder;
  ofn.lpstrTitle = gDialogTitle;
  ofn.lpstrDefExt = extension[0] != '\0' ? extension : nullptr;
  if (save) {
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (overwritePrompt ? OFN_OVERWRITEPROMPT : 0);
    return GetSaveFileNameA(&ofn) ? 1 : 0;
  }
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  return GetOpenFileNameA(&ofn) ? 1 : 0;
}

}  // namespace

int32_t ShowPresetOpenDialog(const char* initialFile, const char* initialFolder, const char* filters,
                             int32_t filterIndex, const char* defaultExtension) {
  return RunPresetDialog(false, initialFile, initialFolder, filters, filterIndex, defaultExtension, 0);
}

int32_t ShowPresetSaveDialog(const char* initialFile, const char* initialFolder, const char* filters,
                             int32_t filterIndex, const char* defaultExtension, int32_t overwritePrompt) {
  return RunPresetDialog(true, initialFile, initialFolder, filters, filterIndex, defaultExtension, overwritePrompt);
}

void GetWorkingFolder(char* buffer, int32_t size) {
  if (size <= 1) return;
  char folder[PLUGIN_PATH_CHARS] = "";
  DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  // A result at least as large as the buffer means the folder did not fit. An empty text then
  // becomes "/" below.
  if (n == 0 || n >= sizeof folder) folder[0] = '\0';
  CopyText(buffer, size, folder);
  EnsureTrailingSeparator(buffer, size);
}

// The dialogs leave the process's folder alone, so the chosen file's own folder is the one kept.
void RememberPresetDialog() {
  const char* name = std::strrchr(gDialogFile, '/');
  // For "/music/a.abc" the folder becomes "/music/" and the name "a.abc". Without a separator the
  // old folder is kept, as it is when the new one is too long for its field.
  if (name != nullptr) {
    size_t n = static_cast<size_t>(name - gDialogFile) + 1;
    if (n < static_cast<size_t>(PresetFolderChars())) {
      std::memcpy(PresetFolder(), gDialogFile, n);
      PresetFolder()[n] = '\0';
    }
  }
  CopyText(gPresetFileName, sizeof gPresetFileName, name != nullptr ? name + 1 : gDialogFile);
}

// Returns the number of bytes read, at most the limit, or -1 without a buffer or file. The
// buffer's earlier content is overwritten.
int32_t ReadPresetIntoTransfer(const char* path) {
  if (gTransferBuffer == nullptr) return -1;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  size_t n = std::fread(gTransferBuffer, 1, PLUGIN_PRESET_READ_LIMIT, f);
  std::fclose(f);
  return static_cast<int32_t>(n);
}

// Writes a temporary file beside the target and renames it over the target only once all bytes are
// out, so a failure at any step leaves the earlier file intact.
bool WritePresetFile(const char* path, const uint8_t* data, int32_t bytes) {
  char temp[PLUGIN_PATH_CHARS + 16];
  std::snprintf(temp, sizeof temp, "%s.tmp", path);
  FILE* f = std::fopen(temp, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data, 1, static_cast<size_t>(bytes), f) == static_cast<size_t>(bytes);
  // The call stands before ok so that it runs even after a failed write. The same order below
  // makes sure the file gets closed before it is moved or deleted.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp);
    return false;
  }
  return true;
}
