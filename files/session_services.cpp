// Session files as the frame opens, saves and closes them. The session reader and writer come
// with the mix-file work: until then nothing is read, and a save writes nothing and says so,
// so that no caller takes an unwritten session for a saved one.
#include <cstring>

#include "app/app.h"
#include "files/files.h"
#include "model/model.h"
#include "prefs/prefs.h"

char gSessionPath[MAX_PATH] = "";
char gSessionFolder[MAX_PATH] = "";
char gSessionFileName[256] = "";
char gTemplatePath[MAX_PATH] = "";
char gTemplateFolder[MAX_PATH] = "";
char gTemplateFileName[256] = "";
int32_t gSaveInProgress = 0;
int32_t gSilentSelectionRead = 0;
int32_t (*gSaveSessionHook)(const char* path, int makeCurrent, int kind) = nullptr;

int32_t OpenSession(const char*, int) { return 1; }

int32_t SaveSession(const char* path, int makeCurrent, int kind, int, int) {
  if (gSaveSessionHook) return gSaveSessionHook(path, makeCurrent, kind);
  return 1;
}

int32_t CloseSession(int, int forgetName, int) {
  if (forgetName) gSessionPath[0] = '\0';
  return 0;
}

void LoadShutdownSession() {}
void SaveShutdownSession() { SaveSession(nullptr, 0, SAVE_KIND_AUTOMATIC, -1, -1); }
void AutoSaveSession() {
  if (gSessionPath[0] == '\0') return;
  EnterCriticalSection(&gSceneLock);
  SaveSession(nullptr, 0, SAVE_KIND_AUTOMATIC, -1, -1);
  LeaveCriticalSection(&gSceneLock);
}
void OpenLastAutoSave() {}

void ToggleShutdownSessionAutoRecall() {
  gPrefs.shutdownSessionRecall = gPrefs.shutdownSessionRecall ? 0 : 1;
  CheckMainMenuItem(40400, gPrefs.shutdownSessionRecall != 0);
}

void PromptAutoSaveDelay() {}
void LoadRecentFileLists() {}
void ShowRecentSessionMenu() {}

void OpenMixTemplate(const char*) {}
void SaveMixTemplate(const char*) {}
void SaveDefaultMixTemplate() {}
void DeleteDefaultMixTemplate() {}

void ClearMixer(int mixer, int confirm) {
  (void)confirm;
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  if (mixer == 0) {
    std::memset(gPreFxBeforeEqDyn, 0, sizeof(gPreFxBeforeEqDyn));
    std::memset(gDynBeforeEq, 0, sizeof(gDynBeforeEq));
  }
  ResetMixerToDefaults(mixer);
  ApplyLoadedParams(1);
  RedrawChangedInAllViews(1);
}
