// Shared names of the mix files and scenes that the console model calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "win32.h"

constexpr int SIGNAL_FLOW_INPUTS = 120;
extern int32_t gPreFxBeforeEqDyn[SIGNAL_FLOW_INPUTS];  // per FOH input: pre FX before EQ / dynamics
extern int32_t gDynBeforeEq[SIGNAL_FLOW_INPUTS];       // per FOH input: dynamics before EQ

void ClearAllMixersToDefault(int confirm);

// ---- Scene ramps -------------------------------------------------------------------------------
// Parameters moved to a scene's values in steps clocked by the engine, and switches flipped once
// a scene's fade time has passed. The UI thread schedules and steps; the mouse, MIDI and network
// threads cancel; the engine only reads the state to ask for a step once per cycle.
constexpr int SCENE_RAMP_SLOTS = 8192;          // slots of gSceneRamps; at most 8191 in use
constexpr int32_t SCENE_FADE_MAX_MS = 3600000;  // longest fade a scene may carry (one hour)
constexpr int SCENE_RAMP_CONTROL_OUT_EVERY = 8; // control-out on every 8th step and the last

struct SceneRamp {
  int32_t mixer;                    // 0-24, or MIXER_ALL / MIXER_ALL_MON for a widened mute
  int32_t channel;                  // channel slot 0-149
  int32_t param;                    // parameter index 0-169
  std::atomic<uint32_t> key;        // mixer, channel and param packed: what other threads match on
  std::atomic<int32_t> stepsLeft;   // steps still to do; 0 = free slot (a cancel stores 0)
  int32_t step;                     // signed change per step (0 for a switch or an XY position)
  int32_t target;                   // final value
  uint32_t samplesPerStep;          // engine samples between two steps
  uint32_t nextTime;                // engine sample time at which the next step is due
  uint32_t controlOutCount;         // steps since the last control-out message, 0-7
  int32_t origin;                   // XY positions: the value the ramp started from
  int32_t stepsTotal;               // XY positions: steps of the whole ramp; 0 for other parameters
};
extern SceneRamp gSceneRamps[SCENE_RAMP_SLOTS];
extern std::atomic<uint32_t> gSceneRampCount;       // slots in use or used since the table emptied
extern std::atomic<int32_t> gSceneRampState;        // 0 no ramp runs, 1 ramps active, 2 inside a run
extern std::atomic<int32_t> gSceneRampStepPending;  // a step message is posted and not yet run

// Adds or replaces the ramp of one parameter, or sets the value at once (too short a change,
// no fade room, a full table). Reads the fade time and flag 192 of gRecallScope.
void ScheduleSceneRamp(int mixer, int channel, int param, int32_t current, int32_t target, int isSwitch);
// Drops that parameter's running ramp: its slot, or -1 when none ran. Safe from any thread.
int CancelSceneRamp(int mixer, int channel, int param);
// The set-parameter dispatch calls this under its lock for every write: the ramps the write
// overrides stop (a widened write also stops the ramps of the mixers it covers). The ramp
// table's own steps pass untouched.
void CancelSceneRampsOfWrite(int mixer, int channel, int param);
// Does the steps that are due (WMU_SCENE_RAMP_STEP on the UI thread).
void RunSceneRamps();
// Sets every pending target at once and empties the table (engine start and stop).
void EmptySceneRamps();
// Stops every ramp where it stands (a whole mix loaded over the planes).
void CancelAllSceneRamps();
// A fade time read from a file or a peer, as the ramps use it: 0 to SCENE_FADE_MAX_MS.
int32_t ClampFadeTime(int64_t ms);

// The recall scope of the scene being recalled: what RecallScene and the ramps read.
constexpr int RECALL_SCOPE_CELLS = 211;     // one cell per header byte 0-210; 128-195, 200-210 used
constexpr int RECALL_SWITCHES_JUMP = 192;   // switch parameters jump at once during a fade
struct RecallScopeFlags {
  int32_t flag[RECALL_SCOPE_CELLS];  // by header byte: 0 off, 1 on
  int32_t fadeMs;                    // fade time in ms (header bytes 196-199)
};
extern RecallScopeFlags gRecallScope;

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

// Raised while a scene, memory-cell or channel recall runs (and by plug-in requests 12 / 13);
// nothing acts on it.
extern int32_t gRecallBusy;
