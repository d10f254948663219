// Automatic sessions: the shut-down session saved at exit and reopened at start, and the
// background autosave, taken as a snapshot on the UI thread and written by the UI worker.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
// A timer tick on the UI thread builds the whole session file in memory and parks it in one
// pending pointer. The UI worker, or the same thread when no worker runs, takes it out and writes
// the autosave. Building and writing are split so that the disk work needs no console state except
// under the scene lock. A failed write comes back through a flag that the next tick turns into one
// message. The shutdown session and the reopening of an autosave go straight through the session
// save and open calls.
struct AutoSaveSnapshot {
  std::vector<uint8_t> bytes;
  std::string sessionPath;               // the current session when the snapshot was taken
  std::vector<std::string> sceneNames;   // its scene files, copied beside the autosave
};
// A one-place mailbox that owns its snapshot. The UI thread stores, the taker exchanges it for
// null, and while it is not null the timer makes no new one.
std::atomic<AutoSaveSnapshot*> sPendingAutoSave{nullptr};
std::atomic<int32_t> sAutoSaveFailed{0};  // set by the worker; told once on the UI thread
// Set when the message is shown and cleared by the next successful write, so a run of failures is
// told once.
std::atomic<int32_t> sAutoSaveFailureTold{0};

bool MixFilePath(const char* name, char* path) {
  // snprintf returns the length it needed, so a path that would be cut off gives false.
  return std::snprintf(path, MAX_PATH, "%sMix/%s", gProgramFolder, name) < MAX_PATH;
}

bool FileExists(const char* path) {
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int32_t AutoSaveSeconds() {
  const int32_t s = gPrefs.autosaveSeconds;
  return s < 0 ? 0 : s > AUTOSAVE_MAX_SECONDS ? AUTOSAVE_MAX_SECONDS : s;
}

// The autosave's scene files go beside it; what could not be copied is told on the UI thread.
void CopyScenesBeside(const AutoSaveSnapshot& snap, const char* target) {
  std::string notCopied;
  CopySceneFileList(snap.sessionPath.c_str(), target, snap.sceneNames, notCopied);
  QueueSceneCopyReport(notCopied);
}
}  // namespace

void SaveShutdownSession() {
  char path[MAX_PATH];
  if (MixFilePath("Shutdown.mxs", path)) SaveSession(path, 0, SAVE_KIND_AUTOMATIC, -1, -1);
}

void LoadShutdownSession() {
  char path[MAX_PATH];
  if (MixFilePath("Shutdown.mxs", path) && FileExists(path)) OpenSession(path, 1);
}

void OnAutoSaveTimer() {
  // The exchange comes first so that the flag is used up even when the message was already shown.
  if (sAutoSaveFailed.exchange(0) != 0 && !sAutoSaveFailureTold) {
    sAutoSaveFailureTold = 1;
    ShowFileMessage(FMSG_WRITE);
  }
  ShowQueuedSceneCopyReport();
  // Storing over a snapshot still pending would leak it, so this tick makes none.
  if (gSessionPath[0] == '\0' || gSaveInProgress || sPendingAutoSave.load() != nullptr) return;
  char path[MAX_PATH];
  if (!MixFilePath("AutoSave.mxs", path)) return;
  auto* snap = new AutoSaveSnapshot;
  BuildMixFile(MFK_SESSION, path, snap->bytes);
  snap->sessionPath = gSessionPath;
  for (uint32_t i = 0; gSceneTable != nullptr && i < gSceneCount && i < gSceneCapacity; ++i)
    snap->sceneNames.emplace_back(gSceneTable[i].name);
  // Publish only once the snapshot is filled: from here on the taker may free it.
  sPendingAutoSave.store(snap);
  if (gUiWorkerThreadId != 0)
    PostUiWorkerMessage(TMU_AUTOSAVE, 0, 0);
  else
    AutoSaveSession();
}

void AutoSaveSession() {
  // Ownership moves here, so each return below frees the snapshot, also when the tick is skipped.
  std::unique_ptr<AutoSaveSnapshot> snap(sPendingAutoSave.exchange(nullptr));
  if (gSaveSessionHook) {  // tests answer for the writer
    char path[MAX_PATH];
    if (gSessionPath[0] != '\0' && MixFilePath("AutoSave.mxs", path)) gSaveSessionHook(path, 0, SAVE_KIND_AUTOMATIC);
    return;
  }
  if (snap == nullptr) return;
  // A save or load that runs now holds the lock: this tick is skipped.
  const bool locked = CriticalSectionsCreated();
  if (locked && !TryEnterCriticalSection(&gSessionFileLock)) return;
  char path[MAX_PATH];
  const int message = MixFilePath("AutoSave.mxs", path) ? WriteMixFile(path, snap->bytes) : FMSG_CREATE;
  if (locked) LeaveCriticalSection(&gSessionFileLock);
  if (message != FMSG_NONE) {
    sAutoSaveFailed.store(1);
    return;
  }
  sAutoSaveFailureTold = 0;
  // The scene lock is taken only after the file lock is released, so the two are not nested here.
  if (locked) EnterCriticalSection(&gSceneLock);
  CopyScenesBeside(*snap, path);
  if (locked) LeaveCriticalSection(&gSceneLock);
}

void OpenLastAutoSave() {
  if (gExecutingRequest == 0 &&
      ShowMessageBox(gMainWindow, "Open Last AutoSave File!\nAre You Sure?", "WARNING!", MB_ICON_QUESTION_BOX,
                     MBB_OK_CANCEL, -1, -1) != MBR_OK)
    return;
  if (gNetworkMode == NET_MODE_REMOTE) {
    // A remote asks the host to open its autosave and opens nothing itself.
    SendToHost(NM_OPEN_AUTOSAVE_REQ);
    return;
  }
  char path[MAX_PATH];
  if (MixFilePath("AutoSave.mxs", path) && FileExists(path)) OpenSession(path, 1);
}

void ToggleShutdownSessionAutoRecall() {
  gPrefs.shutdownSessionRecall = gPrefs.shutdownSessionRecall ? 0 : 1;
  CheckMainMenuItem(40400, gPrefs.shutdownSessionRecall != 0);
}

void UpdateAutoSaveDelayMenuText() {
  char text[64];
  std::snprintf(text, sizeof(text), "Background AutoSave Delay Time\t{%u Secs}", static_cast<unsigned>(AutoSaveSeconds()));
  SetMainMenuItemText(40401, text);
}

void PromptAutoSaveDelay() {
  RECT rect;
  PromptRectAtCursor(360, 80, 10, 10, &rect);
  char text[8];
  std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(AutoSaveSeconds()));
  char hint[32];
  std::snprintf(hint, sizeof(hint), "(0 - %u Secs)", static_cast<unsigned>(AUTOSAVE_MAX_SECONDS));
  if (PromptModelText("Set AutoSave Delay Time...", hint, text, 3, 1, rect) != 0) return;
  // Text without a leading number gives 0, which switches the autosave off.
  int32_t seconds = std::atoi(text);
  if (seconds > AUTOSAVE_MAX_SECONDS) seconds = AUTOSAVE_MAX_SECONDS;
  if (seconds < 0) seconds = 0;
  // The old setting tells whether a timer runs, so it is tested before it is overwritten.
  if (gPrefs.autosaveSeconds != 0 && gMainWindow != nullptr) KillTimer(gMainWindow, AUTOSAVE_TIMER_ID);
  gPrefs.autosaveSeconds = seconds;
  CheckMainMenuItem(40401, seconds != 0);
  if (seconds != 0 && gMainWindow != nullptr)
    SetTimer(gMainWindow, AUTOSAVE_TIMER_ID, static_cast<UINT>(seconds) * 1000u, nullptr);
  UpdateAutoSaveDelayMenuText();
}
