// Session files (.mxs) and the session commands: save (through a temporary file that replaces
// the old one only when complete), open (the new file is read and checked whole before the
// current session is closed) and close (back to the defaults).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <strings.h>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "files/mix_file_paths.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "links/net_remote.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Carries a session between disk and console. SaveSession settles a path, builds the file image in
// memory and writes it; OpenSession parses a file, has CloseSession put the console back to
// defaults, then hands the image to TakeSessionImage. On a network remote, saves go to the host as
// requests, and so do opens unless a request is already being carried out; a host tells its
// remotes what it did. These steps share the session path, folder and file name, the modified flag
// and a lock on file work. The int32_t functions here return 0 for done and 1 for refused,
// cancelled or failed.
char gSessionPath[MAX_PATH] = "";
char gSessionFolder[MAX_PATH] = "";
char gSessionFileName[256] = "";
// Set from the start of a save, dialog included, until it returns; a second save that starts
// meanwhile gets 1 at once. Each exit after it is set has to clear it, or no later save would run.
int32_t gSaveInProgress = 0;
// When set, it replaces the whole save: SaveSession returns its result before touching the busy
// flag, the dialog or the disk.
int32_t (*gSaveSessionHook)(const char* path, int makeCurrent, int kind) = nullptr;

namespace {
// Scoped hold on gSessionFileLock, released on whichever return leaves the scope. The constructor
// notes whether the critical sections existed, so the destructor leaves only what was entered.
class SessionFileLock {
 public:
  SessionFileLock() : held_(CriticalSectionsCreated()) {
    if (held_) EnterCriticalSection(&gSessionFileLock);
  }
  ~SessionFileLock() {
    if (held_) LeaveCriticalSection(&gSessionFileLock);
  }

 private:
  bool held_;
};

// The saved file's name: the chosen path, with ".mxs" added when it does not end so (any case).
bool FinalSessionPath(const char* chosen, char* out) {
  // "gig" becomes "gig.mxs", while "GIG.MXS" stays as it is. An empty choice fails, and so does a
  // result that does not fit, since snprintf returns the length it wanted, not the length it
  // wrote.
  const size_t n = std::strlen(chosen);
  const bool hasExtension = n >= 4 && strcasecmp(chosen + n - 4, ".mxs") == 0;
  const int written = std::snprintf(out, MAX_PATH, "%s%s", chosen, hasExtension ? "" : ".mxs");
  return n > 0 && written > 0 && written < MAX_PATH;
}

// A null source gives an empty string, and a source that is too long is cut but still terminated.
// Callers that must not lose characters check the length first.
void CopyPath(char* to, size_t size, const char* from) { std::snprintf(to, size, "%s", from != nullptr ? from : ""); }

// The channel under the hot strip of the current mixer. A mixer index out of range counts as mixer
// 0, and a hot strip out of range gives channel 0, so the result can be used without a check.
int HotChannel() {
  const int mixer = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  return gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gStripOrder[mixer][gHotStrip] : 0;
}

void ActivateFullView() {
  if (gFullView.window != nullptr && IsWindow(gFullView.window)) ActivateWindow(gFullView.window);
}
}  // namespace

// =============================================================================================
// Dialog paths
// =============================================================================================
bool ChooseMixFilePath(int save, const char* title, const char* folder, const char* name, int filter,
                       const char* extension, int x, int y, char* out) {
  CopyPath(out, MAX_PATH, name);
  if (gFileDialogHook) return gFileDialogHook(save, title, out) != 0;
  char start[MAX_PATH];
  // Without a remembered folder the dialog starts in Mix under the program folder. No separator is
  // added, so gProgramFolder has to end with one. A path that does not fit gives an empty start
  // folder, not a cut one.
  if (folder != nullptr && folder[0] != '\0')
    CopyPath(start, sizeof(start), folder);
  else if (std::snprintf(start, sizeof(start), "%sMix", gProgramFolder) >= MAX_PATH)
    start[0] = '\0';
  CopyPath(gDialogTitle, sizeof(gDialogTitle), title);
  if (save) {
    if (!ShowSaveFileDialog(name, start, gFileFilterList, filter, extension, 1, gMainWindow, 1, x, y)) return false;
    CopyPath(out, MAX_PATH, gSaveDialogPath);
  } else {
    if (!ShowOpenFileDialog(name, start, gFileFilterList, filter, extension, 0, gMainWindow, 1)) return false;
    CopyPath(out, MAX_PATH, gDialogPath);
  }
  return out[0] != '\0';
}

// Works on a copy, so path may be the same buffer as folder. A null name leaves the remembered
// file name alone.
void RememberMixFilePath(const char* path, char* folder, char* name) {
  char text[MAX_PATH];
  CopyPath(text, sizeof(text), path);
  if (name != nullptr) GetFileNamePart(text, name);
  TruncateToFolder(text);
  CopyPath(folder, MAX_PATH, text);
}

// =============================================================================================
// Save
// =============================================================================================
int32_t SaveSession(const char* path, int makeCurrent, int kind, int x, int y) {
  if (gSaveSessionHook) return gSaveSessionHook(path, makeCurrent, kind);
  if (gSaveInProgress) return 1;
  gSaveInProgress = 1;
  char oldSession[MAX_PATH];
  // Kept because a save that becomes current overwrites gSessionPath before CopySceneFiles needs
  // the old name.
  CopyPath(oldSession, sizeof(oldSession), gSessionPath);
  bool copyScenes = false;
  char chosen[MAX_PATH];
  if (path != nullptr) {
    CopyPath(chosen, sizeof(chosen), path);
    // With a given path the scene files follow only on an automatic save of a named session; after
    // the dialog they follow whenever the session already had a name.
    if (gNetworkMode != NET_MODE_REMOTE && kind == SAVE_KIND_AUTOMATIC && gSessionPath[0] != '\0') copyScenes = true;
    if (gNetworkMode == NET_MODE_REMOTE) RememberMixFilePath(chosen, gSessionFolder, nullptr);
  } else {
    const char* title = makeCurrent ? "Save Session File As..." : "Save Session File Copy As...";
    if (!ChooseMixFilePath(1, title, gSessionFolder, gSessionFileName, FILEFILTER_SESSION, ".mxs", x, y, chosen)) {
      gSaveInProgress = 0;
      return 1;
    }
    UpdateAllWindows();
    copyScenes = gSessionPath[0] != '\0';
    RememberMixFilePath(chosen, gSessionFolder, gSessionFileName);
  }
  // A remote writes nothing itself. The 0 returned here means the request was passed on, not that
  // the host has written the file.
  if (gNetworkMode == NET_MODE_REMOTE) {
    gNetArgs.A = makeCurrent;
    gNetArgs.S2 = chosen;
    SendToHost(NM_SAVE_SESSION_REQ);
    gSaveInProgress = 0;
    return 0;
  }
  // The dialog came first: the lock is held only while the file is built and replaced.
  SessionFileLock lock;
  char final[MAX_PATH];
  std::vector<uint8_t> bytes;
  // An unusable name becomes FMSG_CREATE before anything is built, so it takes the same exit as a
  // failed write and the session keeps its old path.
  int message = FinalSessionPath(chosen, final) ? FMSG_NONE : FMSG_CREATE;
  if (message == FMSG_NONE) {
    BuildMixFile(MFK_SESSION, final, bytes);
    message = WriteMixFile(final, bytes);
  }
  if (message != FMSG_NONE) {
    ShowFileMessage(message);
    gSaveInProgress = 0;
    return 1;
  }
  // Replaced: the session now names the new file.
  if (makeCurrent) {
    CopyPath(gSessionPath, sizeof(gSessionPath), final);
    RememberMixFilePath(final, gSessionFolder, gSessionFileName);
    AddRecentSession(final);
  }
  UpdateMainTitleStrip(1);
  if (copyScenes) CopySceneFiles(oldSession, final, kind);
  // An automatic save stops short of this block: it shows no notice, sends nothing to the remotes
  // and leaves gSessionModified set, so closing still asks about the changes.
  if (kind == SAVE_KIND_USER) {
    PostControlOut(gCurrentMixer, 0, CTL_SESSION_SAVING, 0);
    SetNoticeText("", "Session Saved Succesfully");
    ShowNotice(-1, -1, 200, 82, 800, -1);
    PostControlOut(gCurrentMixer, 0, CTL_SESSION_SAVED, 0);
    gSessionModified = 0;
    if (gNetworkMode == NET_MODE_HOST) {
      gNetArgs.A = makeCurrent;
      gNetArgs.S2 = final;
      SendToRemotes(NM_SAVE_SESSION, 0, NET_DEST_ALL, 0);
    }
  }
  gSaveInProgress = 0;
  return 0;
}

// =============================================================================================
// Open
// =============================================================================================
int32_t TakeSessionImage(const MixImage& image, const uint8_t* data) {
  const uint32_t records = static_cast<uint32_t>(image.scenes.size());
  if (EnsureSceneCapacity(1, records, 0) != 0) {
    ShowFileMessage(FMSG_MEMORY);
    return 1;
  }

  const SessionSettings& s = image.settings;
  SetSampleRate(s.sampleRate);
  SetBitDepth(s.bitDepth);
  SetSyncFrameFormat(s.timecodeFormat);
  std::memcpy(gSyncStartOffset, s.startOffset, sizeof(gSyncStartOffset));
  SetSyncMode(s.syncMode);
  gNoteFilterChannel = s.noteFilterChannel;
  gSessionSpare1 = s.spare1;
  gSessionSpare2 = s.spare2;
  gNoteFilterOn = s.noteFilterOn;
  gNextSceneNumber = static_cast<uint32_t>(s.nextSceneNumber);

  ClearAllFxPatches();  // the session holds every patch: none of the default template's stays
  CommitMixImage(image, data);
  if (records > 0) std::memcpy(gSceneTable, image.scenes.data(), records * sizeof(SceneRecord));
  // The count comes from the table, not from records: it stops at the first end record or at the
  // capacity. Three scenes followed by an end record give 3.
  gSceneCount = 0;
  while (gSceneCount < gSceneCapacity && gSceneTable[gSceneCount].used != SCENE_END_RECORD) ++gSceneCount;
  RefillSceneList();
  SelectSceneRow(0);
  DrawScenesTitle(1);

  ApplyLoadedParams(1);
  RefreshViewsAfterOrderChange();
  // Looked up after the image is committed, so it goes by the strip order as it stands then.
  const int hot = HotChannel();
  RefreshFxPatchLists(hot);
  NotifyFxHotChannel(hot);
  ResetSoloCounters();
  NotifyFxBitDepth(gPrefs.bitResolution);
  NotifyFxSampleRate(gPrefs.sampleRate);
  RefreshControllerStrips(-1, -1, 1);
  return 0;
}

// A null path asks the user. A remote passes the path to the host, except while it executes a
// request: then it loads the file itself.
int32_t OpenSession(const char* path, int) {
  char chosen[MAX_PATH];
  const bool forward = gNetworkMode == NET_MODE_REMOTE && gExecutingRequest == 0;
  if (path == nullptr) {
    if (!ChooseMixFilePath(0, "Open Session File", gSessionFolder, gSessionFileName, FILEFILTER_SESSION, ".mxs", -1, -1,
                           chosen)) {
      ActivateFullView();
      return 1;
    }
    UpdateAllWindows();
    path = chosen;
    if (forward) RememberMixFilePath(path, gSessionFolder, gSessionFileName);
  } else if (forward) {
    RememberMixFilePath(path, gSessionFolder, nullptr);
  }
  if (forward) {
    gNetArgs.S2 = path;
    SendToHost(NM_OPEN_SESSION_REQ);
    return 0;
  }
  if (path[0] == '\0') return 1;
  // Checked before the copy below, which would cut a longer path silently and open another name.
  if (std::strlen(path) >= MAX_PATH) {
    ShowFileMessage(FMSG_OPEN);
    return 1;
  }
  // A copy of its own, because the save that CloseSession may offer can rewrite gSessionPath, and
  // the caller's pointer might lead there.
  char target[MAX_PATH];
  CopyPath(target, sizeof(target), path);

  // The new file is read and checked whole before anything of the open session changes.
  std::vector<uint8_t> bytes;
  int message = ReadWholeFile(target, bytes);
  std::unique_ptr<MixImage> image(new (std::nothrow) MixImage);
  if (message == FMSG_NONE && image == nullptr) message = FMSG_MEMORY;
  if (message == FMSG_NONE) message = ParseMixFile(bytes.data(), bytes.size(), MFK_SESSION, *image);
  if (message != FMSG_NONE) {
    ShowFileMessage(message);
    return 1;
  }
  // Quiet, keeping the name, with defaults loaded. If the user cancels or the save fails, the
  // current session stays open and the parsed image is dropped.
  if (CloseSession(1, 0, 1) != 0) return 1;
  // The questions are answered: the lock is held while the console takes the file.
  SessionFileLock lock;
  ActivateFullView();
  ShowWaitCursor();
  if (gEngineRunning && gExecutingRequest == 0) RequestEngineStop(ENGSTOP_FORCED);
  if (TakeSessionImage(*image, bytes.data()) != 0) {
    ShowArrowCursor();
    return 1;
  }
  // The name changes only once the image is in place, and before StartUndoHistory, which is given
  // gSessionPath.
  CopyPath(gSessionPath, sizeof(gSessionPath), target);
  RememberMixFilePath(target, gSessionFolder, gSessionFileName);
  AddRecentSession(target);
  UpdateMainTitleStrip(1);
  StartUndoHistory(gSessionPath);
  gSessionModified = 0;
  if (gNetworkMode == NET_MODE_HOST) SyncRemotesAfterSessionLoad(-1);
  SendIoInterfaceDump();
  ShowArrowCursor();
  return 0;
}

// =============================================================================================
// Close
// =============================================================================================
int32_t CloseSession(int quiet, int forgetName, int loadDefaults) {
  if (gSessionModified) {
    const int answer = ShowMessageBox(gMainWindow, "Save Current Session File Before Closing?", "NOTICE!",
                                      MB_ICON_QUESTION_BOX, MBB_YES_NO_CANCEL, -1, -1);
    // Cancel, or any answer other than Yes and No, keeps the session open.
    if (answer != MBR_YES && answer != MBR_NO) return 1;
    if (answer == MBR_YES) {
      // A named session is saved to its own path; an unnamed one goes through the dialog and takes
      // the chosen name. Cancelling that dialog also stops the close.
      const int32_t failed = gSessionPath[0] != '\0' ? SaveSession(gSessionPath, 0, SAVE_KIND_USER, -1, -1)
                                                     : SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1);
      if (failed) return 1;
    }
  } else if (!quiet) {
    // Unmodified and unnamed means there is nothing to reset here, but a host still sends its
    // remotes the close.
    if (gSessionPath[0] == '\0') {
      if (gNetworkMode == NET_MODE_HOST) {
        gNetArgs.A = 0;
        SendToRemotes(NM_CLOSE_SESSION, 0, NET_DEST_ALL, 0);
      }
      return 0;
    }
    if (ShowMessageBox(gMainWindow, "Close The Current Session!\nAre You Sure?", "WARNING!", MB_ICON_EXCLAMATION_BOX,
                       MBB_YES_NO, -1, -1) != MBR_YES)
      return 1;
  }
  UpdateAllWindows();
  ShowWaitCursor();
  if (gEngineRunning) RequestEngineStop(ENGSTOP_FORCED);
  ClearAllSolos(0);
  // The folder is kept, so the next file dialog starts where the last one ended.
  if (forgetName) {
    gSessionPath[0] = '\0';
    gSessionFileName[0] = '\0';
  }
  FreeSceneTable();
  // The table is allocated anew, then cleared before the scene list is filled from it. If there is
  // no memory, the close ends with 1 before the mixers are reset.
  if (AllocSceneTable() != 0) {
    ShowFileMessage(FMSG_MEMORY);
    ShowArrowCursor();
    return 1;
  }
  ClearSceneTable();
  RefillSceneList();
  SelectSceneRow(0);
  ClearUndoHistory();
  ClearAllMixersTo(0, loadDefaults && !gJoiningHost);  // a remote takes the host's mix instead
  ClearSelection();
  ClearAllLabelColors();
  gWideView.lastKind = -1;  // the Wide view takes its width anew when it shows next
  SelectHotChannel(0, 1, VIEW_NONE);
  SelectMixer(0);
  SetSyncMode(0);
  DrawScenesTitle(1);
  UpdateMainTitleStrip(1);
  StopEngineLampBlink();
  gNextSceneNumber = 1;
  // Cleared after the resets above, so anything they marked as a change does not raise the save
  // question next time.
  gSessionModified = 0;
  if (gNetworkMode == NET_MODE_HOST) {
    gNetArgs.A = 0;
    SendToRemotes(NM_CLOSE_SESSION, 0, NET_DEST_ALL, 0);
  }
  ShowArrowCursor();
  return 0;
}
