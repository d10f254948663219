// The operations on the scene table: add, import, update, delete, rename, clear, move and insert,
// the name rules, the lookup by name, the copies of scene files into another session folder,
// and the network variants. Every name, from a prompt, a file or a peer, passes the same checks.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "files/mix_file_paths.h"
#include "links/links.h"
#include "links/net_host.h"
#include "model/model.h"

// Keeps the scene table, the list in the Scenes window and the scene files in step. An operation
// that asks the user something does so before taking gSceneLock, then tests the row or the name
// again, because the table can change while a box is open. Add, import and rename do their file
// work first, so a failed write or copy leaves the table as it was. After a change the list is
// refilled, a row selected and the peers told through SendSceneChange. Copying to another session
// folder works from a plain list of names and gathers the failures into one report.
char gLastSceneName[SCENE_NAME_CHARS] = "";
// Raised by SilentSelectedRow just around its read of the list selection, and lowered again
// straight after.
int32_t gSuppressRelayedBox = 0;
// When set, it stands in for the prompt window. `text` goes in as the proposal and comes back as
// the answer, in a buffer of SCENE_NAME_CHARS, and the return value is compared with PR_ACCEPTED.
int (*gSceneNamePromptHook)(const char* caption, char* text) = nullptr;

namespace {
// Folder and name of the last chosen import file. While the folder is empty, the chooser starts in
// gSessionFolder.
char sImportFolder[MAX_PATH] = "";
char sImportName[256] = "";

const char kDuplicateName[] = "Duplicate Scene Name!\nPlease Enter A New Name.";
const char kIllegalName[] =
    "Illegal Scene Name!\nScene Names Must Also Be Legal Filenames.\nLegal Characters Include Spaces And All Letters "
    "And Numbers\nLegal Punctuation Includes _ - # $ % [ ] = ' ~";
const char kNameTooLong[] = "Illegal Scene Name!\nScene Names Hold 1 To 127 Characters.";
const char kFileExists[] =
    "This Scene File Already Exists And May Be Used By Other Session Spinoffs!\nWould You Like To Adjust The Name!\n\n";

// Scoped hold on gSceneLock. If the critical sections do not exist when it is built, it does
// nothing.
class SceneLock {
 public:
  SceneLock() : held_(CriticalSectionsCreated()) {
    if (held_) EnterCriticalSection(&gSceneLock);
  }
  ~SceneLock() { Leave(); }
  // Clears held_ so that the destructor does not release a second time. Callers use it to let go
  // before a message box or a network send.
  void Leave() {
    if (held_) LeaveCriticalSection(&gSceneLock);
    held_ = false;
  }

 private:
  bool held_;
};

// Falls back to the main window as owner while the Scenes window is closed, and returns the button
// pressed, so it also serves for questions.
int Warn(const char* text, int buttons = MBB_OK) {
  return ShowMessageBox(gScenesWindow != nullptr ? gScenesWindow : gMainWindow, text, "WARNING!",
                        MB_ICON_EXCLAMATION_BOX, buttons, -1, -1);
}

// A NOTICE! question at a client point of the Scenes window.
int AskAtScenesPoint(const char* text, int buttons) {
  POINT p{214, 41};
  if (gScenesWindow != nullptr) ClientToScreen(gScenesWindow, &p);
  return ShowMessageBox(gScenesWindow != nullptr ? gScenesWindow : gMainWindow, text, "NOTICE!", MB_ICON_QUESTION_BOX,
                        buttons, gScenesWindow != nullptr ? p.x : -1, gScenesWindow != nullptr ? p.y : -1);
}

// True for rows that hold a scene. The end row, equal to gSceneCount, fails here although
// AddTarget accepts it as a place to insert.
bool IsScene(int32_t row) { return row >= 0 && static_cast<uint32_t>(row) < gSceneCount && gSceneTable != nullptr; }

// A directory of that name does not count as an existing file.
bool FileExists(const char* path) {
  const DWORD a = GetFileAttributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The Scenes folder of the session: found by a status query, created when missing.
bool EnsureScenesFolder(const char* sessionPath) {
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof(folder), "%s", sessionPath);
  TruncateToFolder(folder);
  const size_t n = std::strlen(folder);
  // "Scenes" is written straight behind the folder text, which must therefore still end in its
  // slash. A result that does not fit is refused rather than used cut short.
  if (std::snprintf(folder + n, sizeof(folder) - n, "Scenes") >= static_cast<int>(sizeof(folder) - n)) return false;
  const DWORD a = GetFileAttributes(folder);
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return true;
  return CreateDirectory(folder, nullptr) != FALSE;
}

// The name prompt over 400 x 80 at the Scenes window's client point (70, title bar + 45), moved
// back onto the screen. 0 accepted with the text in `text`.
int PromptSceneName(const char* caption, char* text) {
  int result;
  if (gSceneNamePromptHook) {
    // The hook gets the same buffer as the window path, and the terminator set at the end covers
    // both.
    result = gSceneNamePromptHook(caption, text);
  } else {
    POINT p{70, gTitleBarHeight + 45};
    if (gScenesWindow != nullptr) ClientToScreen(gScenesWindow, &p);
    RECT r{p.x, p.y, p.x + 400, p.y + 80};
    // Shifts the box by the overhang: with a screen 1920 wide and a right edge at 2000, it moves
    // 80 to the left.
    if (gScreenWidth > 0 && r.right > gScreenWidth) OffsetRect(&r, gScreenWidth - r.right, 0);
    if (gScreenHeight > 0 && r.bottom > gScreenHeight) OffsetRect(&r, 0, gScreenHeight - r.bottom);
    SetNoticeText(caption, "");
    // The proposal and the answer both travel through the shared gPromptText, so it must be loaded
    // before the prompt and copied out right after it.
    std::snprintf(gPromptText, sizeof(gPromptText), "%s", text);
    result = PromptForText(&r, gScenesWindow, SCENE_NAME_CHARS - 1, 0);
    std::snprintf(text, SCENE_NAME_CHARS, "%.127s", gPromptText);
    UpdateAllWindows();
  }
  text[SCENE_NAME_CHARS - 1] = '\0';
  return result;
}

// Zero-padded to three digits: with gNextSceneNumber at 7 the name is "Scene 007".
void DefaultSceneName(char* out) {
  std::snprintf(out, SCENE_NAME_CHARS, "Scene %03u", static_cast<unsigned>(gNextSceneNumber));
}

// Selection of the Add and Import checks: the row, room for one more and a session.
int32_t AddTarget() {
  const int32_t row = GetSelectedSceneIndex();
  // A row equal to gSceneCount is allowed: it is the end row, and inserting there appends.
  if (row < 0 || static_cast<uint32_t>(row) > gSceneCount) return -1;
  if (EnsureSceneCapacity(1, gSceneCount + 1, 0) != 0) {
    Warn("Max Scene Limit Reached!");
    return -1;
  }
  if (gSessionPath[0] == '\0') {
    Warn("No Active Mix Session!\n\nCreate And Save A Mix Session Before Using This Function.");
    return -1;
  }
  return row;
}

// The row the selection stands on, read without any warning.
int32_t SilentSelectedRow() {
  gSuppressRelayedBox = 1;
  const int32_t row = ReadSceneListSelection();
  gSuppressRelayedBox = 0;
  return row;
}

// The previously selected row r after a row changed at `at` (+1 insert, -1 delete).
int32_t FollowRow(int32_t r, int32_t at, int delta) {
  // Keeps the selection on the same scene. With row 4 selected, an insert at 2 gives 5 and a
  // delete at 2 gives 3, while a change at row 6 leaves it at 4. An insert at the selected row
  // itself also pushes it up by one.
  if (r < 0) return -1;
  if (r < at) return r;
  return r + delta;
}

bool Networked() { return gNetworkMode == NET_MODE_HOST || gNetworkMode == NET_MODE_REMOTE; }
// The change came from the other console: a remote's request on a host, the host's message on a
// remote.
bool FromPeer() { return gExecutingRequest != 0 || gApplyingHostChange != 0; }

// A table operation goes to the peers: a remote's own request to the host, a host's change to
// every remote (the decoder leaves the requester out).
void SendSceneChange(int32_t hostType, int32_t requestType) {
  if (gNetworkMode == NET_MODE_HOST) SendToRemotes(hostType, 0, NET_DEST_ALL, 0);
  else if (gNetworkMode == NET_MODE_REMOTE && !FromPeer()) SendToHost(requestType);
}
}  // namespace

// =============================================================================================
// Names
// =============================================================================================
int32_t IsIllegalSceneName(const char* name) {
  // Dots and slashes are outside the set, so a name that passes is one plain path component. An
  // empty name also passes here; CheckSceneName catches it by its length.
  for (const char* p = name; *p != '\0'; ++p) {
    const char c = *p;
    // strchr would also match the terminator, but the loop condition has already ruled out a zero
    // `c`.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::strchr(" #$%'-=[]_~", c) != nullptr;
    if (!ok) return 1;
  }
  return 0;
}

// Case is ignored, so "Intro" and "INTRO" are the same name. No row is left out of the search: a
// scene's own name, even in another case, counts as used when it is renamed.
int32_t IsSceneNameUsed(const char* name) {
  for (uint32_t i = 0; gSceneTable != nullptr && i < gSceneCount && i < gSceneCapacity; ++i)
    if (gSceneTable[i].used == 1 && strncasecmp(gSceneTable[i].name, name, SCENE_NAME_CHARS) == 0) return 1;
  return 0;
}

// Returns the first fault found, in the order length, duplicate, illegal character. The length
// test comes first because it also establishes that the text ends within SCENE_NAME_CHARS. `quiet`
// leaves out the warning box, which names from peers need.
int32_t CheckSceneName(const char* name, int quiet) {
  const size_t n = strnlen(name, SCENE_NAME_CHARS);
  int32_t fault = SNC_OK;
  if (n == 0 || n >= SCENE_NAME_CHARS) fault = SNC_LENGTH;
  else if (IsSceneNameUsed(name)) fault = SNC_DUPLICATE;
  else if (IsIllegalSceneName(name)) fault = SNC_ILLEGAL;
  if (fault != SNC_OK && !quiet)
    Warn(fault == SNC_LENGTH ? kNameTooLong : fault == SNC_DUPLICATE ? kDuplicateName : kIllegalName);
  return fault;
}

// Tries the hinted row first and searches the table only if that row does not hold the name. A
// stale or negative hint is harmless. Returns -1 when nothing matches.
int32_t FindScene(const char* name, int32_t hint) {
  if (name == nullptr || gSceneTable == nullptr) return -1;
  if (IsScene(hint) && gSceneTable[hint].used == 1 && strncasecmp(gSceneTable[hint].name, name, SCENE_NAME_CHARS) == 0)
    return hint;
  for (uint32_t i = 0; i < gSceneCount && i < gSceneCapacity; ++i)
    if (gSceneTable[i].used == 1 && strncasecmp(gSceneTable[i].name, name, SCENE_NAME_CHARS) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

// =============================================================================================
// Insert
// =============================================================================================
int32_t InsertSceneRecord(const SceneInsertRequest& request) {
  if (gSceneTable == nullptr || request.position < 0 || static_cast<uint32_t>(request.position) > gSceneCount)
    return 1;
  if (EnsureSceneCapacity(1, gSceneCount + 1, 0) != 0) return 1;
  // Read before the records move and the list is refilled, since FollowRow needs the row as it was
  // before the insert.
  const int32_t previous = SilentSelectedRow();
  const uint32_t at = static_cast<uint32_t>(request.position);
  // The records from the row through the end record move one place up.
  std::memmove(&gSceneTable[at + 1], &gSceneTable[at], static_cast<size_t>(gSceneCount - at + 1) * sizeof(SceneRecord));
  // The move above takes the end record along. With 3 scenes and an insert at 1, records 1 to 3 go
  // to 2 to 4, which is gSceneCount - at + 1 = 3 records.
  SceneRecord& r = gSceneTable[at];
  r.used = request.used;
  std::memcpy(r.name, request.name, SCENE_NAME_CHARS);
  r.name[SCENE_NAME_CHARS - 1] = '\0';
  for (int32_t& word : r.reserved) word = -1;
  ++gSceneCount;
  ++gNextSceneNumber;
  RefillSceneList();
  DrawScenesTitle(1);
  const bool executing = FromPeer() && Networked();
  // A local insert selects the new scene; one made for a peer leaves the user on the scene they
  // had.
  SelectSceneRow(executing ? FollowRow(previous, request.position, 1) : request.position);
  if (gNetworkMode == NET_MODE_HOST || (gNetworkMode == NET_MODE_REMOTE && !executing)) {
    gNetArgs.S = &request;
    SendSceneChange(NM_ADD_SCENE, NM_ADD_SCENE_REQ);
    // The pointer refers to the caller's request, which does not outlive the call, so it must not
    // stay in gNetArgs.
    gNetArgs.S = nullptr;
  }
  return 0;
}

// =============================================================================================
// Add and import
// =============================================================================================
int32_t AddScene() {
  int32_t row = AddTarget();
  if (row < 0) return 1;
  EnsureScenesFolder(gSessionPath);
  char name[SCENE_NAME_CHARS];
  char path[MAX_PATH];
  for (;;) {
    char proposal[SCENE_NAME_CHARS];
    // The last typed name is proposed again, and the numbered default only when there is none.
    if (gLastSceneName[0] != '\0') std::snprintf(proposal, sizeof(proposal), "%s", gLastSceneName);
    else DefaultSceneName(proposal);
    std::snprintf(name, sizeof(name), "%s", proposal);
    if (PromptSceneName("Enter Scene Name...", name) != PR_ACCEPTED) return 1;
    // An accepted proposal is not remembered; only different text is. Clearing the field therefore
    // empties gLastSceneName as well, and the next proposal is the numbered default again.
    if (strcasecmp(name, proposal) != 0) std::snprintf(gLastSceneName, sizeof(gLastSceneName), "%s", name);
    if (name[0] == '\0') DefaultSceneName(name);
    if (CheckSceneName(name, 0) != SNC_OK) continue;
    if (!SceneFilePath(name, path)) {
      Warn(kNameTooLong);
      continue;
    }
    if (FileExists(path)) {
      // OK returns to the prompt for another name, anything else gives up. Add does not write over
      // a file it finds here.
      if (Warn(kFileExists, MBB_OK_CANCEL) == MBR_OK) continue;
      return 1;
    }
    break;
  }
  // The table may have changed while the prompt ran.
  row = AddTarget();
  if (row < 0 || IsSceneNameUsed(name)) return 1;
  SceneLock lock;
  // The file is written before the row exists, so a failed write leaves no scene without its file.
  if (WriteSceneFile(path) != 0) return 1;
  SceneInsertRequest request{row, 1, {}};
  std::memcpy(request.name, name, sizeof(name));
  InsertSceneRecord(request);
  OpenScenePropertiesWindow(1, 0);
  gSessionModified = 1;
  return 0;
}

int32_t ImportScene() {
  if (AddTarget() < 0) return 1;
  char chosen[MAX_PATH];
  const char* start = sImportFolder[0] != '\0' ? sImportFolder : gSessionFolder;
  if (!ChooseMixFilePath(0, "Import Scene File", start, sImportName, FILEFILTER_SCENE, ".scn", -1, -1, chosen))
    return 1;
  RememberMixFilePath(chosen, sImportFolder, sImportName);
  // Only a scene file whose header reads is taken in.
  {
    // The block frees the file bytes and the parsed image before any name prompt opens. The image
    // is allocated with nothrow so that lack of memory becomes an ordinary file message.
    std::vector<uint8_t> bytes;
    int message = ReadWholeFile(chosen, bytes);
    std::unique_ptr<SceneImage> image(new (std::nothrow) SceneImage);
    if (message == FMSG_NONE && image == nullptr) message = FMSG_MEMORY;
    if (message == FMSG_NONE) message = ParseSceneFile(bytes.data(), bytes.size(), *image, 1);
    if (message != FMSG_NONE) {
      ShowFileMessage(message);
      return 1;
    }
  }
  char name[SCENE_NAME_CHARS] = "";
  {
    char file[256];
    GetFileNamePart(chosen, file);
    // Only the last extension goes: "Act.1.scn" becomes "Act.1", whose dot then fails the name
    // check and brings up the prompt.
    char* dot = std::strrchr(file, '.');
    if (dot != nullptr) *dot = '\0';
    std::snprintf(name, sizeof(name), "%.127s", file);
  }
  EnsureScenesFolder(gSessionPath);
  char path[MAX_PATH];
  bool keepExisting = false;
  // `ask` means that the name failed its check and was already warned about, so the loop skips the
  // file tests and goes straight to the prompt.
  bool ask = CheckSceneName(name, 0) != SNC_OK;
  for (;;) {
    if (!ask) {
      if (!SceneFilePath(name, path)) {
        Warn(kNameTooLong);
      } else if (!FileExists(path)) {
        break;
      } else {
        // Yes asks for another name. No keeps the name and the file already in the Scenes folder,
        // so nothing is copied, which also allows importing a file that lies there already. Cancel
        // ends the import.
        const int answer = Warn(kFileExists, MBB_YES_NO_CANCEL);
        if (answer == MBR_NO) {
          keepExisting = true;
          break;
        }
        if (answer != MBR_YES) return 1;
      }
    }
    if (PromptSceneName("Enter New Scene Name...", name) != PR_ACCEPTED || name[0] == '\0') return 1;
    ask = CheckSceneName(name, 0) != SNC_OK;
  }
  const int32_t row = AddTarget();
  if (row < 0 || IsSceneNameUsed(name)) return 1;
  SceneLock lock;
  // TRUE makes the copy fail if the target exists, which covers a file that appeared after the
  // FileExists test.
  if (!keepExisting && !CopyFile(chosen, path, TRUE)) {
    lock.Leave();
    Warn(GetLastError() == ERROR_FILE_EXISTS ? kFileExists : "Trouble Writing File!");
    return 1;
  }
  SceneInsertRequest request{row, 1, {}};
  std::memcpy(request.name, name, sizeof(name));
  InsertSceneRecord(request);
  OpenScenePropertiesWindow(0, 0);
  gSessionModified = 1;
  return 0;
}

// =============================================================================================
// Update, delete, rename, clear, move
// =============================================================================================
int32_t UpdateScene() {
  const int32_t row = GetSelectedSceneIndex();
  if (!IsScene(row)) return 1;
  // The question comes before the lock: a recall or an autosave is not held up by it.
  const int answer = ShowMessageBox(
      gScenesWindow != nullptr ? gScenesWindow : gMainWindow,
      "You Are About To Update The Current Scene\nWould You Like To Also Update The Channel Partial Data To The "
      "Current Selections?",
      "NOTICE!", MB_ICON_QUESTION_BOX, MBB_YES_NO_CANCEL, -1, -1);
  if (answer != MBR_YES && answer != MBR_NO) return 1;
  SceneLock lock;
  // The user may have selected another row, or the table may have shrunk, while the question was
  // open.
  if (SilentSelectedRow() != row || !IsScene(row)) return 1;
  char path[MAX_PATH];
  if (!SceneFilePath(gSceneTable[row].name, path)) return 1;
  if (ReadSceneHeader(0) != 0) return 1;
  // No means that the channel partial data should not follow the current selections, so this must
  // run before the file is written.
  if (answer == MBR_NO) SelectScenePartialChannels();
  if (WriteSceneFile(path) != 0) return 1;
  OpenScenePropertiesWindow(0, 0);
  gSessionModified = 1;
  return 0;
}

// -1 deletes the selected scene after a question; an explicit index is deleted without one. Only
// the table row goes: the scene file stays on disk.
int32_t DeleteScene(int32_t index) {
  const int32_t selected = SilentSelectedRow();
  const int32_t d = index == -1 ? selected : index;
  if (!IsScene(d)) return 1;
  if (index == -1 && AskAtScenesPoint("Delete Current Scene?", MBB_OK_CANCEL) != MBR_OK) return 1;
  SceneLock lock;
  if (!IsScene(d)) return 1;
  // The name is saved before its row is overwritten, because the peers are sent the name along
  // with the row.
  char name[SCENE_NAME_CHARS];
  std::memcpy(name, gSceneTable[d].name, SCENE_NAME_CHARS);
  name[SCENE_NAME_CHARS - 1] = '\0';
  // The records behind it, through the one after the end record, move one place down.
  std::memmove(&gSceneTable[d], &gSceneTable[d + 1], static_cast<size_t>(gSceneCount - d + 1) * sizeof(SceneRecord));
  --gSceneCount;
  RefillSceneList();
  DrawScenesTitle(1);
  gSessionModified = 1;
  const bool executing = FromPeer() && Networked();
  // Locally the same row stays selected, which now shows the following scene, or the end row if
  // the last scene was deleted.
  SelectSceneRow(executing ? FollowRow(selected, d, -1) : d);
  gNetArgs.A = d;
  gNetArgs.S2 = name;
  SendSceneChange(NM_DELETE_SCENE, NM_DELETE_SCENE_REQ);
  return 0;
}

// Gives the row a new name and copies its file under that name, unless the user chooses a file
// that already exists there. The old file stays, so other sessions that refer to it still find it.
int32_t RenameScene(int32_t index) {
  const int32_t a = index == -1 ? SilentSelectedRow() : index;
  if (!IsScene(a)) return 1;
  char old[SCENE_NAME_CHARS], name[SCENE_NAME_CHARS], oldPath[MAX_PATH], path[MAX_PATH];
  std::snprintf(old, sizeof(old), "%.127s", gSceneTable[a].name);
  std::snprintf(name, sizeof(name), "%s", old);
  bool useExisting = false;
  for (;;) {
    if (PromptSceneName("Enter New Scene Name...", name) != PR_ACCEPTED || name[0] == '\0') return 1;
    // The typed name also becomes the next proposal of AddScene.
    if (std::strcmp(name, old) != 0) std::snprintf(gLastSceneName, sizeof(gLastSceneName), "%s", name);
    if (CheckSceneName(name, 0) != SNC_OK) continue;
    if (!SceneFilePath(name, path)) {
      Warn(kNameTooLong);
      continue;
    }
    if (FileExists(path)) {
      const int answer = Warn(
          "This Scene File Already Exists!\nWould You Like To Keep The Name And Use This Existing Scene File!\n\n",
          MBB_YES_NO_CANCEL);
      if (answer == MBR_NO) continue;
      if (answer != MBR_YES) return 1;
      // Set only on the way out of the loop, so an earlier rejected name cannot leave it on.
      useExisting = true;
    }
    break;
  }
  SceneLock lock;
  // The prompt ran without the lock: the row must still hold the scene, the name still be free.
  if (!IsScene(a) || std::strcmp(gSceneTable[a].name, old) != 0 || IsSceneNameUsed(name)) return 1;
  if (!useExisting && (!SceneFilePath(old, oldPath) || !CopyFile(oldPath, path, TRUE))) {
    lock.Leave();
    Warn("Trouble Writing File!");
    return 1;
  }
  // Clears the whole field first, so no tail of a longer old name remains in the record.
  std::memset(gSceneTable[a].name, 0, SCENE_NAME_CHARS);
  std::snprintf(gSceneTable[a].name, SCENE_NAME_CHARS, "%s", name);
  RefillSceneList();
  SelectSceneRow(a);
  gSessionModified = 1;
  lock.Leave();
  gNetArgs.A = a;
  gNetArgs.S2 = name;
  SendSceneChange(NM_RENAME_SCENE, NM_RENAME_SCENE_REQ);
  return 0;
}

// Returns 1 for an empty table, before any question. `confirm` at 0 skips the question.
int32_t ClearAllScenes(int confirm) {
  if (gSceneCount == 0) return 1;
  if (confirm && AskAtScenesPoint("Clear All Scenes?", MBB_OK_CANCEL) != MBR_OK) return 1;
  SceneLock lock;
  ClearSceneTable();
  gSceneCount = 0;
  // Default names start again at "Scene 001".
  gNextSceneNumber = 1;
  RefillSceneList();
  SelectSceneRow(0);
  DrawScenesTitle(1);
  gSessionModified = 1;
  SendSceneChange(NM_CLEAR_SCENES, NM_CLEAR_SCENES_REQ);
  return 0;
}

// Swaps the scene with its neighbour. There is no prompt, so the lock can be held from the first
// test to the end.
int32_t MoveScene(int32_t index, int up) {
  SceneLock lock;
  if (gSceneCount == 0) return 1;
  const int32_t s = SilentSelectedRow();
  const int32_t a = index == -1 ? s : index;
  // The first scene cannot go up nor the last one down: with 3 scenes, row 2 down gives 2 + 1 >= 3
  // and is refused.
  if (!IsScene(a) || (up ? a == 0 : static_cast<uint32_t>(a) + 1 >= gSceneCount)) return 1;
  const int32_t n = up ? a - 1 : a + 1;
  SceneRecord held = gSceneTable[a];
  gSceneTable[a] = gSceneTable[n];
  gSceneTable[n] = held;
  RefillSceneList();
  DrawScenesTitle(1);
  gSessionModified = 1;
  const bool executing = FromPeer() && Networked();
  // A local move selects the row where the scene landed. A peer's move shifts the selection only
  // if it stood on n: moving row 3 up while row 2 is selected gives 3, following the scene that
  // was pushed down.
  SelectSceneRow(!executing ? n : s < 0 ? -1 : s != n ? s : up ? s + 1 : s - 1);
  // The peers move the scene that moved here, whatever they have selected.
  char name[SCENE_NAME_CHARS];
  std::snprintf(name, sizeof(name), "%.127s", gSceneTable[n].name);
  // A is the row before the move, while the name is read from n, where the scene now stands.
  gNetArgs.A = a;
  gNetArgs.B = up ? 1 : 0;
  gNetArgs.S2 = name;
  SendSceneChange(NM_MOVE_SCENE, NM_MOVE_SCENE_REQ);
  return 0;
}

// =============================================================================================
// Requests and changes from the network
// =============================================================================================
int32_t InsertSceneFromPeer(const uint8_t* payload, int32_t bytes) {
  if (payload == nullptr || bytes != static_cast<int32_t>(sizeof(SceneInsertRequest))) return 1;
  SceneInsertRequest request;
  std::memcpy(&request, payload, sizeof(request));
  // The name must end inside its field before any string function reads it.
  if (memchr(request.name, 0, SCENE_NAME_CHARS) == nullptr) return 1;
  if (request.position < 0 || static_cast<uint32_t>(request.position) > gSceneCount) return 1;
  if (CheckSceneName(request.name, 1) != SNC_OK) return 1;
  // Set here whatever the peer sent, since the name searches see only rows whose `used` is 1.
  request.used = 1;
  SceneLock lock;
  return InsertSceneRecord(request);
}

// Changes only the table and the list: it copies no scene file and, unlike InsertSceneFromPeer,
// sends nothing on to the peers.
int32_t RenameSceneFromPeer(int32_t index, const char* name) {
  if (name == nullptr || !IsScene(index) || strnlen(name, SCENE_NAME_CHARS) >= SCENE_NAME_CHARS) return 1;
  if (CheckSceneName(name, 1) != SNC_OK) return 1;
  SceneLock lock;
  std::memset(gSceneTable[index].name, 0, SCENE_NAME_CHARS);
  std::snprintf(gSceneTable[index].name, SCENE_NAME_CHARS, "%s", name);
  RefillSceneList();
  const int32_t keep = SilentSelectedRow();
  SelectSceneRow(keep < 0 ? index : keep);
  gSessionModified = 1;
  return 0;
}

// =============================================================================================
// Scene files of a session saved into another folder
// =============================================================================================
namespace {
// A file that cannot be read counts as different.
bool SameContent(const char* a, const char* b) {
  std::vector<uint8_t> x, y;
  return ReadWholeFile(a, x) == FMSG_NONE && ReadWholeFile(b, y) == FMSG_NONE && x == y;
}

std::string CanonicalFolder(const char* path) {
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof(folder), "%s", path);
  TruncateToFolder(folder);
  // Closing slashes are dropped so that "/a/b/" and "/a/b" compare equal; n > 1 keeps the root "/"
  // itself.
  for (size_t n = std::strlen(folder); n > 1 && folder[n - 1] == '/'; --n) folder[n - 1] = '\0';
  std::error_code e;
  // weakly_canonical also accepts a path whose last parts do not exist yet. On an error the plain
  // text is used, and the comparison is then only textual.
  const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(folder), e);
  return e ? std::string(folder) : p.string();
}

// Guards sPendingReport, which the saving thread fills and ShowQueuedSceneCopyReport empties.
std::mutex sReportLock;
std::string sPendingReport;       // written by an automatic save off the UI thread
std::string sLastAutomaticReport; // an automatic save tells one list once
}  // namespace

// Uses neither the scene table nor a window, only the names passed in. Returns the number of
// failures and puts the failed names in `notCopied`, each after a line break. The same folder on
// both sides is no failure and returns 0.
int32_t CopySceneFileList(const char* oldSessionPath, const char* newSessionPath,
                          const std::vector<std::string>& names, std::string& notCopied) {
  notCopied.clear();
  if (names.empty() || oldSessionPath == nullptr || newSessionPath == nullptr || oldSessionPath[0] == '\0') return 0;
  const std::string from = CanonicalFolder(oldSessionPath), to = CanonicalFolder(newSessionPath);
  if (from == to) return 0;
  EnsureScenesFolder(newSessionPath);
  int32_t failed = 0;
  for (const std::string& name : names) {
    const std::string source = from + "/Scenes/" + name + ".scn", target = to + "/Scenes/" + name + ".scn";
    bool ok = source.size() < MAX_PATH && target.size() < MAX_PATH;
    // Existing targets are not overwritten. One with the same bytes counts as copied, so saving to
    // the same folder again reports nothing. GetLastError is tested first because the file reads
    // in SameContent could change it.
    if (ok && !CopyFile(source.c_str(), target.c_str(), TRUE))
      ok = GetLastError() == ERROR_FILE_EXISTS && SameContent(source.c_str(), target.c_str());
    if (!ok) {
      ++failed;
      // Limits the text for the message box. Names stop being added once it reaches 1500
      // characters, but `failed` still counts them.
      if (notCopied.size() < 1500) notCopied += "\n" + name;
    }
  }
  return failed;
}

void ReportSceneCopyFailures(const std::string& names, int automatic) {
  if (names.empty()) return;
  if (automatic) {
    // An autosave that keeps failing on the same scenes warns once; a different list warns again.
    // Reports that are not automatic skip this test and leave the remembered list alone.
    if (names == sLastAutomaticReport) return;
    sLastAutomaticReport = names;
  }
  const std::string text =
      "Trouble Copying Scene Files!\nThese Scenes Were Not Copied, Or A Different File Of The Same Name Is In The "
      "New Session's Scenes Folder:" +
      names;
  Warn(text.c_str());
}

void QueueSceneCopyReport(const std::string& names) {
  std::lock_guard lk(sReportLock);
  // A newer list replaces one not yet shown, while an empty list leaves the waiting one in place.
  if (!names.empty()) sPendingReport = names;
}

void ShowQueuedSceneCopyReport() {
  std::string names;
  {
    std::lock_guard lk(sReportLock);
    // Takes the text and empties the queue in one step. The box opens after the lock is released,
    // so a saving thread does not wait for the user.
    names.swap(sPendingReport);
  }
  ReportSceneCopyFailures(names, 1);
}

void CopySceneFiles(const char* oldSessionPath, const char* newSessionPath, int silent) {
  if (gSceneTable == nullptr || gSceneCount == 0 || oldSessionPath == nullptr || newSessionPath == nullptr) return;
  // Tested here as well as in CopySceneFileList so that the saving notice does not appear when
  // there is nothing to copy.
  if (CanonicalFolder(oldSessionPath) == CanonicalFolder(newSessionPath)) return;
  std::vector<std::string> names;
  // Copies the names out of the table, with strnlen limiting each to 127 characters even if its
  // field had no terminator.
  for (uint32_t i = 0; i < gSceneCount && i < gSceneCapacity; ++i) names.emplace_back(gSceneTable[i].name, strnlen(gSceneTable[i].name, SCENE_NAME_CHARS - 1));
  if (!silent) {
    SetNoticeText("", "Saving Scene Files...");
    ShowNotice(-1, -1, 200, 82, -1, -1);
  }
  std::string notCopied;
  CopySceneFileList(oldSessionPath, newSessionPath, names, notCopied);
  // The notice goes away before a failure report can open.
  if (!silent) CloseNotice();
  ReportSceneCopyFailures(notCopied, silent);
}
