// The preferences file as start-up and the File menu use it.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Loads, saves and clears the preferences file, and holds the dialog, message and byte-level
// helpers behind that work. A load goes from path to bytes to a scratch record to the domain
// check, and only then to gPrefs and the live settings. A save runs the other way: the live
// settings are gathered into gPrefs, which is written as one block of bytes. ReopenPreferences
// wraps a load for a program already at work, closing the session, ports and drivers before it and
// opening ports and drivers again after. Load and save warn the user themselves and return nothing
// to their callers.
char gMidiTemplateStartupPath[MAX_PATH] = "";
char gPrefsPath[MAX_PATH] = "";
char gPrefsDialogName[MAX_PATH] = "";
int (*gPrefsSystemBox)(HWND owner, const char* text, const char* caption, UINT type) = MessageBoxA;

namespace {
constexpr char kTroubleOpening[] = "Trouble Opening File!\n(File Possibly No Longer Exists)";
constexpr char kOutdated[] = "Preferences File Is Outdated!\nPlease Reset Preferences and Re-Save.";
constexpr char kTroubleCreating[] =
    "Trouble Creating Or Opening File For Write Operation!\nCheck Track Label For Illegal FileName Characters.\n"
    "Make Sure There Is Enough Disk Space For The Operation.";
constexpr char kTroubleWriting[] = "Trouble Writing File!";

bool DefaultPrefsPath(char* path) {
  // snprintf returns the length it wanted to write, so n < MAX_PATH means nothing was cut off.
  // With a MAX_PATH of 260 and a file name of 9 characters, the folder may have up to 250. It must
  // end in its own separator, as none is added here.
  int n = std::snprintf(path, MAX_PATH, "%sKUV64.prf", gProgramFolder);
  return n > 0 && n < MAX_PATH;
}

// The struct is const, but its folder and name members point at writable buffers.
// ChooseSettingsFile updates them after each choice, so the next dialog starts from the last one.
const SettingsDialog kPrefsDialog = {"Open Preferences File", "Save Preferences File", gPrefsDialogFolder,
                                     gPrefsDialogName, FILEFILTER_PREFS, ".prf"};

int ChoosePrefsFile(int save, char* path) {
  if (!ChooseSettingsFile(save, kPrefsDialog, path)) return 0;
  // gPrefsPath takes the choice at once, before the file is read or written.
  std::snprintf(gPrefsPath, MAX_PATH, "%s", path);
  return 1;
}

// Replaces the record with a checked one: a running engine stops first, since its threads
// read the device fields.
void CommitRecord(const PrefsRecord& record) {
  if (gEngineRunning) RequestEngineStop(ENGSTOP_FORCED);
  // CopyRecordToLiveSettings reads gPrefs itself, so the new record has to be in place before that
  // call.
  gPrefs = record;
  CopyRecordToLiveSettings();
}
}  // namespace

// The record gets its defaults first, so it is already usable when PREFS_READ_NO_FILE comes back,
// and a short file leaves the fields it does not reach at those values. Pass a scratch record and
// not gPrefs: LiveDefaultPreferences wipes its argument before it reads gPrefs.
int ReadPreferencesFile(const char* path, PrefsRecord& record) {
  LiveDefaultPreferences(record);
  // One static buffer serves all calls, which keeps it off the stack but means two reads must not
  // overlap.
  static uint8_t image[PREFS_FILE_MAX_READ];
  size_t size = 0;
  if (const int read = ReadSettingsBytes(path, image, sizeof(image), &size); read != PREFS_READ_OK) return read;
  // Copied before parsing, because the parse overwrites the record and the domain check needs
  // untouched values to fall back on.
  const PrefsRecord defaults = record;
  switch (ParsePreferencesImage(image, size, record)) {
    case PREFS_PARSE_SHORT: return PREFS_READ_FAILED;
    case PREFS_PARSE_OUTDATED: return PREFS_READ_OUTDATED;
    default: break;
  }
  CheckPreferencesDomains(record, defaults);
  return PREFS_READ_OK;
}

void LoadPreferences(int useDefaultFile) {
  char path[MAX_PATH];
  if (useDefaultFile) {
    if (!DefaultPrefsPath(path)) return;
  } else if (!ChoosePrefsFile(0, path)) {
    return;
  }
  // The whole file is read and checked into a scratch record; the live one changes only when
  // it is sound.
  static PrefsRecord scratch;
  switch (ReadPreferencesFile(path, scratch)) {
    case PREFS_READ_OK: break;
    case PREFS_READ_NO_FILE:
      // A missing default file gives the defaults; a chosen one that has gone changes nothing.
      if (!useDefaultFile) {
        WarnSettings(kTroubleOpening);
        return;
      }
      // The scratch record still holds the defaults here, since the read gave up before parsing.
      break;
    case PREFS_READ_OUTDATED:
      // The box has no owner window, so MB_TASKMODAL is what blocks the thread's other top-level
      // windows while it is up.
      gPrefsSystemBox(nullptr, kOutdated, "WARNING!", MB_TOPMOST | MB_TASKMODAL | MB_ICONWARNING);
      return;
    default:
      WarnSettings(kTroubleReadingText);
      return;
  }
  CommitRecord(scratch);
}

void SavePreferences(int toDefaultFile) {
  char path[MAX_PATH];
  if (toDefaultFile) {
    if (!AskSettingsQuestion("Save Current Preference Settings As The Default?")) return;
    if (!DefaultPrefsPath(path)) {
      WarnSettings(kTroubleCreating);
      return;
    }
  } else if (!ChoosePrefsFile(1, path)) {
    return;
  }
  // The live settings go into gPrefs before the write, so they stay there even if the write fails.
  CopyLiveSettingsToRecord(gPrefs);
  gPrefs.reserved6760[0] = gPrefs.reserved6760[1] = 0;
  gPrefs.reserved7752 = 0;
  std::memset(gPrefs.reserved7056, 0, sizeof(gPrefs.reserved7056));
  std::memset(gPrefs.reserved7092, 0, sizeof(gPrefs.reserved7092));
  RECT r;
  if (gPrefs.touchPanelVisible && gTouchPanelWindow != nullptr && GetWindowRect(gTouchPanelWindow, &r)) {
    // Stored as left, top, width and height: a window from (100, 50) to (500, 350) gives 100, 50,
    // 400, 300. A hidden or absent panel keeps the rectangle already in the record.
    const int32_t rect[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    std::memcpy(gPrefs.touchPanelRect, rect, sizeof(rect));
  }
  if (gPrefs.touchPanelLrgVisible && gTouchPanelLrgWindow != nullptr && GetWindowRect(gTouchPanelLrgWindow, &r)) {
    const int32_t rect[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    std::memcpy(gPrefs.touchPanelLrgRect, rect, sizeof(rect));
  }
  PrefsRecord header;
  DefaultPreferences(header);
  // A loaded record carries the header and version of its file, so both are set anew. Left at the
  // oldest version, a record in the current layout would be walked as the 36-slot one at the next
  // read.
  std::memcpy(gPrefs.header, header.header, sizeof(gPrefs.header));
  gPrefs.version = PREFS_VERSION;
  if (!WriteSettingsFile(path, &gPrefs, sizeof(gPrefs))) return;
  std::snprintf(gPrefsPath, MAX_PATH, "%s", path);
}

void ClearDefaultPreferences() {
  if (!AskSettingsQuestion("Clear The Default Preference File?")) return;
  char path[MAX_PATH];
  // Only the file goes; gPrefs and the live settings stay. The next default load finds no file and
  // commits the defaults.
  if (DefaultPrefsPath(path)) DeleteFile(path);
}

// Filled by position, so the entries must follow the order in which PrefsReopenOps declares its
// members.
PrefsReopenOps gPrefsReopenOps = {
    CloseSession,        CloseMidiControlPorts, ReleaseSyncDevices,        CloseAsioDriver,
    VerifyDeviceAssignments, SyncDeviceBuffers, OpenMidiControlPorts,      InitSyncDevices,
    RefreshMenuChecks,   UpdateMainTitleStrip,  OpenAsioDriver,            OpenMidiControlTemplate,
    OpenCommPort,        SetPriorityClassOption, SetProcessAffinity,
};

void ReopenPreferences() {
  const PrefsReopenOps& op = gPrefsReopenOps;
  // A nonzero result ends the reopen before the ports, drivers or preferences are touched.
  if (op.closeSession(0, 1, 1) != 0) return;
  gMidiControlInActive = 0;
  gMidiControlOutActive = 0;
  op.closeMidiControlPorts();
  op.releaseSyncDevices();
  op.closeAsioDriver();
  LoadPreferences(0);
  // LoadPreferences reports nothing back, so these steps also run after a cancelled or failed load
  // and work from whatever gPrefs then holds.
  op.verifyDeviceAssignments();
  op.syncDeviceBuffers();
  op.openMidiControlPorts();
  op.initSyncDevices();
  op.refreshMenuChecks();
  op.updateMainTitleStrip(1);
  op.openAsioDriver();
  if (gMidiTemplateStartupPath[0] != '\0') op.openMidiControlTemplate(gMidiTemplateStartupPath);
  // Opening a port that is open already would close it.
  if (gPrefs.commPort != 0 && gCommPort != gPrefs.commPort) op.openCommPort(gPrefs.commPort);
  op.setPriorityClassOption(gPrefs.priorityClass, 1);
  if (gPrefs.forceSingleCpu) op.setProcessAffinity(1);
}

// ---- What the preferences and F-key files share ----
const char kTroubleReadingText[] = "Trouble Reading File!";

void WarnSettings(const char* text) {
  ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

bool AskSettingsQuestion(const char* text) {
  // Any answer other than MBR_CANCEL counts as consent.
  return ShowMessageBox(gMainWindow, text, "NOTICE!", MB_ICON_QUESTION_BOX, MBB_OK_CANCEL, -1, -1) != MBR_CANCEL;
}

int ChooseSettingsFile(int save, const SettingsDialog& dialog, char* path) {
  const char* title = save ? dialog.saveTitle : dialog.openTitle;
  int chosen;
  if (gFileDialogHook) {
    std::snprintf(path, MAX_PATH, "%s", dialog.name);
    chosen = gFileDialogHook(save, title, path);
  } else {
    std::snprintf(gDialogTitle, sizeof(gDialogTitle), "%s", title);
    if (save) {
      if (dialog.folder[0] == '\0') std::snprintf(dialog.folder, MAX_PATH, "%s", gProgramFolder);
      chosen = ShowSaveFileDialog(dialog.name, dialog.folder, gFileFilterList, dialog.filter, dialog.extension, 1,
                                  gMainWindow, 1, -1, -1);
      if (chosen) std::snprintf(path, MAX_PATH, "%s", gSaveDialogPath);
    } else {
      chosen = ShowOpenFileDialog(dialog.name, dialog.folder, gFileFilterList, dialog.filter, dialog.extension, 0,
                                  gMainWindow, 1);
      if (chosen) std::snprintf(path, MAX_PATH, "%s", gDialogPath);
    }
  }
  // The result is tested before the path: after a cancelled dialog nothing has been written to
  // path, and the callers here pass it uninitialised.
  if (!chosen || path[0] == '\0') return 0;
  std::snprintf(dialog.folder, MAX_PATH, "%s", path);
  TruncateToFolder(dialog.folder);
  GetFileNamePart(path, dialog.name);
  return 1;
}

int ReadSettingsBytes(const char* path, uint8_t* buffer, size_t capacity, size_t* size) {
  *size = 0;
  std::FILE* f = std::fopen(path, "rb");
  // Every failed open is reported as a missing file, whatever its cause.
  if (f == nullptr) return PREFS_READ_NO_FILE;
  *size = std::fread(buffer, 1, capacity, f);
  // Asked before fclose, after which the stream may not be used. A short count alone is no
  // failure: an empty file gives size 0 and PREFS_READ_OK, and the parser then finds it too short.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? PREFS_READ_FAILED : PREFS_READ_OK;
}

bool WriteSettingsFile(const char* path, const void* data, size_t bytes) {
  if (path[0] != '\0' && KuvWriteFileReplacing(path, data, bytes)) return true;
  // A folder or file that cannot be made (or named) is a create failure; anything after it a
  // write one.
  const DWORD error = path[0] == '\0' ? ERROR_PATH_NOT_FOUND : GetLastError();
  // With an empty path the writer never ran, so the last error would belong to some earlier call;
  // ERROR_PATH_NOT_FOUND is used instead. A full disk (ERROR_DISK_FULL) is none of these three
  // codes and gets the write message.
  const bool create = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED;
  WarnSettings(create ? kTroubleCreating : kTroubleWriting);
  return false;
}
