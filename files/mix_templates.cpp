// Mix templates (.mxt), the default template "KUV64.mxt" and the two clears that reset the
// console to it or to the built-in defaults.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "files/mix_file_paths.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Loads, saves and clears mix templates. A load parses the whole file into a MixImage and touches
// the console only after that succeeded; a save builds the bytes, writes them and then records the
// path in gTemplatePath. On a remote, a save goes to the host with its path in gNetArgs.S2, and so
// does an open unless a request is being executed. The clears reset the model, push it out with
// ApplyLoadedParams and end with a redraw; they empty gTemplatePath unless the default template
// was loaded.
int32_t gPreFxBeforeEqDyn[SIGNAL_FLOW_INPUTS];
int32_t gDynBeforeEq[SIGNAL_FLOW_INPUTS];
char gTemplatePath[MAX_PATH] = "";
char gTemplateFolder[MAX_PATH] = "";
char gTemplateFileName[256] = "";

namespace {
// The name is appended without a separator, so gProgramFolder must end in one. snprintf returns
// the length it needed, so false means the path was cut and must not be used.
bool DefaultTemplatePath(char* path) {
  return std::snprintf(path, MAX_PATH, "%sKUV64.mxt", gProgramFolder) < MAX_PATH;
}

// Asks for a template path; remembers its folder and name. false when cancelled.
bool ChooseTemplatePath(int save, char* path) {
  if (!ChooseMixFilePath(save, save ? "Save Mix Template File" : "Open Mix Template File", gTemplateFolder,
                         gTemplateFileName, FILEFILTER_TEMPLATE, ".mxt", -1, -1, path))
    return false;
  UpdateAllWindows();
  RememberMixFilePath(path, gTemplateFolder, gTemplateFileName);
  return true;
}

// A remote forwards the operation to the host: true when it did.
bool ForwardToHost(int32_t request, const char* path) {
  // While a request is being executed, a remote does the work itself instead of sending it to the
  // host again.
  if (gNetworkMode != NET_MODE_REMOTE || gExecutingRequest != 0) return false;
  gNetArgs.S2 = path;
  SendToHost(request);
  return true;
}

// Reads a template into the console: 0 loaded, 1 not (its message shown, nothing changed).
int LoadTemplateFile(const char* path) {
  std::vector<uint8_t> bytes;
  int message = ReadWholeFile(path, bytes);
  std::unique_ptr<MixImage> image(new (std::nothrow) MixImage);
  // A read error wins over a failed allocation, which is reported only when the read went well.
  if (message == FMSG_NONE && image == nullptr) message = FMSG_MEMORY;
  if (message == FMSG_NONE) message = ParseMixFile(bytes.data(), bytes.size(), MFK_TEMPLATE, *image);
  if (message != FMSG_NONE) {
    ShowFileMessage(message);
    return 1;
  }
  std::snprintf(gTemplatePath, sizeof(gTemplatePath), "%s", path);
  // The engine is asked to stop only once the file has parsed, so a bad template does not
  // interrupt it.
  if (gEngineRunning) RequestEngineStop(ENGSTOP_FORCED);
  ClearAllFxPatches();
  // The commit gets the raw file beside the image, so bytes must live until it returns.
  CommitMixImage(*image, bytes.data());
  ApplyLoadedParams(1);
  RefreshViewsAfterOrderChange();
  const int mixer = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  // gHotStrip is a position on the console, not a channel. Position 5 becomes the channel in
  // gStripOrder[mixer][5], looked up only after the commit.
  const int hot = gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gStripOrder[mixer][gHotStrip] : 0;
  RefreshFxPatchLists(hot);
  NotifyFxHotChannel(hot);
  ResetSoloCounters();
  NotifyFxBitDepth(gPrefs.bitResolution);
  NotifyFxSampleRate(gPrefs.sampleRate);
  RefreshControllerStrips(-1, -1, 1);
  if (gNetworkMode == NET_MODE_HOST) SyncRemotesAfterTemplateLoad(-1);
  SendIoInterfaceDump();
  return 0;
}

void ClearSignalFlow() {
  std::memset(gPreFxBeforeEqDyn, 0, sizeof(gPreFxBeforeEqDyn));
  std::memset(gDynBeforeEq, 0, sizeof(gDynBeforeEq));
}

bool Confirm(const char* text, const char* caption) {
  return ShowMessageBox(gMainWindow, text, caption, MB_ICON_QUESTION_BOX, MBB_OK_CANCEL, -1, -1) == MBR_OK;
}

// Holds gSessionFileLock for the length of a scope, or does nothing when the critical sections do
// not exist yet. held_ keeps the answer from construction, so the destructor leaves only what was
// entered.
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
}  // namespace

// A null path asks the user. A given path on a remote updates only the remembered folder and
// leaves the remembered file name alone.
void OpenMixTemplate(const char* path) {
  char chosen[MAX_PATH];
  if (path == nullptr) {
    if (!ChooseTemplatePath(0, chosen)) return;
    path = chosen;
  } else if (gNetworkMode == NET_MODE_REMOTE && gExecutingRequest == 0) {
    RememberMixFilePath(path, gTemplateFolder, nullptr);
  }
  if (ForwardToHost(NM_OPEN_TEMPLATE_REQ, path)) return;
  // Taken after the dialog, so the lock is not held while the user chooses.
  SessionFileLock lock;
  LoadTemplateFile(path);
}

void SaveMixTemplate(const char* path) {
  char chosen[MAX_PATH];
  if (path == nullptr) {
    if (!ChooseTemplatePath(1, chosen)) return;
    path = chosen;
  } else if (gNetworkMode == NET_MODE_REMOTE) {
    RememberMixFilePath(path, gTemplateFolder, nullptr);
  }
  if (gNetworkMode == NET_MODE_REMOTE) {
    gNetArgs.S2 = path;
    SendToHost(NM_SAVE_TEMPLATE_REQ);
    return;
  }
  SessionFileLock lock;
  std::vector<uint8_t> bytes;
  BuildMixFile(MFK_TEMPLATE, path, bytes);
  // A failed write leaves gTemplatePath on the previous template and tells the remotes nothing.
  if (const int message = WriteMixFile(path, bytes)) {
    ShowFileMessage(message);
    return;
  }
  std::snprintf(gTemplatePath, sizeof(gTemplatePath), "%s", path);
  if (gNetworkMode == NET_MODE_HOST) {
    gNetArgs.S2 = gTemplatePath;
    SendToRemotes(NM_SAVE_TEMPLATE, 0, NET_DEST_ALL, 0);
  }
}

void ClearAllMixersTo(int confirm, int useDefaultTemplate) {
  if (confirm && !Confirm("Clear All Mixers To Default!\nAre You Sure?", "WARNING!")) return;
  ClearSignalFlow();
  ClearAllGroups(0);
  ClearAllLatches(0);
  char path[MAX_PATH];
  if (useDefaultTemplate && DefaultTemplatePath(path) && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
    // The template lays over the built-in defaults, so that channels a template written for
    // other channel counts lacks are defaults too; a damaged one has said so and the defaults stay.
    SessionFileLock lock;
    ResetAllMixersToDefaults();
    // A successful load has already applied, redrawn and recorded the template, so nothing below
    // is needed. A failed one falls through to the full built-in reset.
    if (LoadTemplateFile(path) == 0) return;
  }
  ClearAllFxPatches();
  ResetAllMixersToDefaults();
  ApplyLoadedParams(1);
  ResetAllStripOrders();
  ResetSoloState();
  ResetSoloCounters();
  gTemplatePath[0] = '\0';
  RedrawChangedInAllViews(1);
}

void ClearAllMixersToDefault(int confirm) { ClearAllMixersTo(confirm, 1); }

void ClearMixer(int mixer, int confirm) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  if (confirm && !Confirm("Clear Current Mixer!\nAre You Sure?", "WARNING!")) return;
  // The signal flow arrays have no mixer index, so clearing a MON mixer must leave them alone.
  if (mixer == MIXER_FOH) ClearSignalFlow();
  ClearMixerFxPatches(mixer);
  ResetMixerToDefaults(mixer);
  ApplyLoadedParams(1);
  ResetStripOrder(mixer);
  if (mixer != MIXER_FOH) {
    gChannelLabels[mixer][FIRST_OUTPUT][0] = '\0';  // the MON mixer's name
    RedrawCurrentMixerCaption();
  }
  ResetSoloCounters();
  gTemplatePath[0] = '\0';
  RedrawChangedInAllViews(1);
  gRoutingChanged = 1;
}

void SaveDefaultMixTemplate() {
  if (!Confirm("Save Current Mixer Settings As The Default?", "NOTICE!")) return;
  char path[MAX_PATH];
  // Passing a path skips the file dialog; a successful local save makes this file the current
  // gTemplatePath.
  if (DefaultTemplatePath(path)) SaveMixTemplate(path);
}

// The console keeps its settings; the next ClearAllMixersToDefault finds no file and uses the
// built-in defaults.
void DeleteDefaultMixTemplate() {
  if (!Confirm("Clear The Default Mix Template?", "NOTICE!")) return;
  char path[MAX_PATH];
  if (DefaultTemplatePath(path)) DeleteFile(path);  // a missing file is no error
}
