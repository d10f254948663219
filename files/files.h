// Shared names of the mix files and scenes that the console model calls.
#pragma once

#include <cstdint>

#include "win32.h"

constexpr int SIGNAL_FLOW_INPUTS = 120;
extern int32_t gPreFxBeforeEqDyn[SIGNAL_FLOW_INPUTS];  // per FOH input: pre FX before EQ / dynamics
extern int32_t gDynBeforeEq[SIGNAL_FLOW_INPUTS];       // per FOH input: dynamics before EQ

void ClearAllMixersToDefault(int confirm);

// ---- Scene ramps -------------------------------------------------------------------------------
extern int32_t gSceneRampState;  // 0 no ramp runs, 1 ramps active, 2 inside a ramp step

// =============================================================================================
// Sessions, templates and scenes as the frame uses them
// =============================================================================================
extern char gCurrentSessionPath[MAX_PATH];  // empty when no session is open

// Session files. OpenSession and the save operations ask with the file dialog for a null path.
void OpenSession(const char* path, int makeCurrent);
// Writes the session; 0 when it was written, 1 when the dialog was cancelled or the write failed
// (the old file is then intact and the session stays modified).
int32_t SaveSession(const char* path, int makeCurrent, int kind, int x, int y);
constexpr int SAVE_KIND_USER = 0;
constexpr int SAVE_KIND_AUTOMATIC = 1;
// 1 when the operator refused (Cancel in the save question), else 0 after the session closed.
int32_t CloseSession(int quiet, int forgetName, int loadDefaults);
void LoadShutdownSession();
void SaveShutdownSession();
void AutoSaveSession();
void OpenLastAutoSave();
void ToggleShutdownSessionAutoRecall();
void PromptAutoSaveDelay();
void LoadRecentFileLists();
void ShowRecentSessionMenu();
extern int32_t gSaveInProgress;       // a SaveSession runs
extern int32_t gSilentSelectionRead;  // scene operations read the list's selection: relayed boxes answer 0
// Observation seam: a session save goes here while set (tests answer for the writer).
extern int32_t (*gSaveSessionHook)(const char* path, int makeCurrent, int kind);

// Mix templates and clearing.
void OpenMixTemplate(const char* path);
void SaveMixTemplate(const char* path);
void SaveDefaultMixTemplate();
void DeleteDefaultMixTemplate();
void ClearMixer(int mixer, int confirm);

// Scenes.
int32_t AllocSceneTable();  // 0, or 5 when the allocation fails
void ClearSceneTable();
void FreeSceneTable();
extern HWND gScenesWindow;
int32_t CreateScenesWindow();  // 0, or 2 when the window cannot be created
void DestroyScenesWindow();
LRESULT ScenesWindowProc(HWND, UINT, WPARAM, LPARAM);
void RecallScene(int index, int immediate, int selectPartials);
void SelectNextScene();
void RunSceneRamps();
