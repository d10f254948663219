// Shared names of the mix files and scenes that the console model calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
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
extern char gSessionPath[MAX_PATH];       // the current session, empty when none
inline constexpr auto& gCurrentSessionPath = gSessionPath;  // an older name of the same path
extern char gSessionFolder[MAX_PATH];     // folder of the session chosen last (dialogs start here)
extern char gSessionFileName[256];        // file part of the session chosen last
extern char gTemplatePath[MAX_PATH];      // template saved or opened last; emptied by the clears
extern char gTemplateFolder[MAX_PATH];    // folder of the template dialogs
extern char gTemplateFileName[256];

// Session files. OpenSession and the save operations ask with the file dialog for a null path.
// 0 opened (or forwarded to the host), 1 refused, cancelled or failed.
int32_t OpenSession(const char* path, int makeCurrent);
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
// The main window's autosave timer tick (UI thread): a snapshot of the session for the worker.
void OnAutoSaveTimer();
void UpdateAutoSaveDelayMenuText();
constexpr int AUTOSAVE_MAX_SECONDS = 300;
extern int32_t gSaveInProgress;       // a SaveSession runs
extern int32_t gSuppressRelayedBox;  // scene operations read the list's selection: relayed boxes answer 0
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
void SelectNextScene();
int32_t EnsureSceneCapacity(int mode, uint32_t index, int reserved);  // 0, or 5 when it cannot grow
void RefillSceneList();
void DrawScenesTitle(int force);
// Copies the listed scene files into the new session's "Scenes" folder when the folders differ.
void CopySceneFiles(const char* oldSessionPath, const char* newSessionPath, int silent);

// =============================================================================================
// Scene table storage
// =============================================================================================
constexpr int SCENE_NAME_CHARS = 128;
constexpr uint32_t SCENE_RECORD_BYTES = 176;
constexpr uint32_t SCENE_TABLE_START = 100;  // records allocated at start; growth adds 100
constexpr int32_t SCENE_END_RECORD = -1;
struct SceneRecord {
  int32_t used;                   // 1 a scene; -1 the end of the list
  char name[SCENE_NAME_CHARS];    // also the base name of the scene file
  int32_t reserved[11];           // written as -1
};
static_assert(sizeof(SceneRecord) == SCENE_RECORD_BYTES);
extern SceneRecord* gSceneTable;
extern uint32_t gSceneCapacity;
extern uint32_t gSceneCount;
extern uint32_t gNextSceneNumber;

// =============================================================================================
// Console file block scheme: the header, the section tags and the nine console sections that
// mix templates and sessions share. Readers parse and check a whole file into a MixImage before
// anything of the console changes; the image is then committed in the sections' order.
// =============================================================================================
constexpr int32_t SECTION_END = -1;
constexpr int TAG_BYTES = 16;
// The section tags of template, session and scene files (and of the session image on the network).
inline constexpr char kTagTemplate[TAG_BYTES] = "MIXER TEMPLATE ";
inline constexpr char kTagLabels[TAG_BYTES] = "MIXER LABELS   ";
inline constexpr char kTagOrder[TAG_BYTES] = "MIXER CHN ORDER";
inline constexpr char kTagFxParams[TAG_BYTES] = "FX PARAM DATA  ";
inline constexpr char kTagFxPatches[TAG_BYTES] = "FX PATCH DATA  ";
inline constexpr char kTagGroups[TAG_BYTES] = "MIXER GROUPS   ";
inline constexpr char kTagFlow[TAG_BYTES] = "MIX SIGNAL FLOW";
inline constexpr char kTagScenes[TAG_BYTES] = "SCENE DATA     ";
inline constexpr char kTagLatches[TAG_BYTES] = "MIXER LATCHES  ";
inline constexpr char kTagColors[TAG_BYTES] = "MIXER LBLCOLORS";
constexpr int MIX_MAGIC_BYTES = 64;
constexpr uint32_t FILE_BUFFER_BYTES = 3145728;
extern int32_t gMaxFxStateBytes;             // largest plug-in state read or written (3,145,728)
// Observation seams: the plug-in state hand-over of the readers and writers goes here while set.
extern int32_t (*gFileGetFxState)(int32_t choice, void* buffer, int32_t instance, const char* path);
extern int32_t (*gFileSetFxState)(int32_t choice, const void* data, int32_t size, int32_t instance);
constexpr int32_t MIX_TEMPLATE_VERSION = 13;
constexpr int32_t MIX_SESSION_VERSION = 13;
constexpr uint32_t MIX_TEMPLATE_HEADER_BYTES = 256;
constexpr uint32_t MIX_SESSION_HEADER_BYTES = 512;
constexpr const char* MIX_TEMPLATE_MAGIC = "KUV - VIRTUAL - MIX TEMPLATE";
constexpr const char* MIX_SESSION_MAGIC = "KUV - VIRTUAL - MIX SESSION";
constexpr uint64_t MIX_FILE_MAX_BYTES = 1ull << 30;  // larger files are not read
enum MixFileKind : int32_t { MFK_TEMPLATE = 0, MFK_SESSION = 1 };

// File messages: each names one of the block scheme's texts (none for 0).
enum FileMessage : int32_t { FMSG_NONE = 0, FMSG_OPEN, FMSG_READ, FMSG_FORMAT, FMSG_CREATE, FMSG_WRITE, FMSG_MEMORY };
const char* FileMessageText(int message);
// Shows the message with "WARNING!" (nothing for FMSG_NONE).
void ShowFileMessage(int message);

struct DimensionBlock {
  int32_t mixerCount;     // 25
  int32_t channelCount;   // 150
  int32_t inputCount;     // 120
  int32_t returnCount;    // 6
  int32_t outputCount;    // 24
  int32_t paramCount;     // 170
  int32_t templateBytes;  // 2,550,000
  int32_t labelBytes;     // 93,600
};

// The session header's settings (offsets 104-159).
struct SessionSettings {
  int32_t sampleRate;
  int32_t bitDepth;
  int32_t timecodeFormat;     // 1-8
  int32_t startOffset[5];     // subframes, frames, seconds, minutes, hours
  int32_t syncMode;           // 0-7
  int32_t noteFilterChannel;  // 0-15
  int32_t spare1, spare2;
  int32_t noteFilterOn;
  int32_t nextSceneNumber;
};

struct MixFxStateRecord {
  int32_t fileIndex;          // the writer's choice index, 0-499
  char name[128];             // plug-in display name, terminated
  uint64_t offset;            // of the state bytes in the file image
  int32_t bytes;              // state length; skipped when above gMaxFxStateBytes
};

struct MixPatchRecord {
  int32_t kind;      // 0 pre, 1 post, 2 solo
  int32_t mixer;     // solo: 0
  int32_t channel;   // console channel; solo: the bus
  int32_t slot;      // packed: consecutive from 0 within each patch
  int32_t choice;    // file index 0-499
  int32_t instance;
};

// A parsed and checked file, in the console's shape.
struct MixImage {
  int32_t kind;                                      // MixFileKind
  int32_t version;
  int32_t converting;                                // written for other channel counts
  DimensionBlock dims;
  SessionSettings settings;                          // sessions only
  ParamPlane params;                                 // words of the present channels
  char labels[MIXER_COUNT][LABEL_SLOTS][LABEL_CHARS];
  uint8_t channelPresent[CHANNEL_COUNT];             // the file holds this channel
  uint8_t labelPresent[LABEL_SLOTS];
  int32_t order[MIXER_COUNT][CHANNEL_COUNT];         // always a permutation
  std::vector<MixFxStateRecord> states;
  std::vector<MixPatchRecord> patches;               // sorted by patch, slots packed
  int32_t groups[32][152];
  char groupNames[32][48];
  int32_t flowCount;                                 // signal-flow pairs held (inputs 0..count-1)
  int32_t preFxBeforeEqDyn[SIGNAL_FLOW_INPUTS];
  int32_t dynBeforeEq[SIGNAL_FLOW_INPUTS];
  std::vector<SceneRecord> scenes;                   // sessions only: the n records
  int32_t hasLatches;
  int32_t latches[32][152];
  char latchNames[32][48];
  int32_t hasColors;
  int32_t colors[MIXER_COUNT][CHANNEL_COUNT];
};

// Parses and checks a whole file (parse stage: no console state is read or written except the
// parameter domains). FMSG_NONE when the image is complete.
int ParseMixFile(const uint8_t* data, size_t size, int kind, MixImage& image);
// Reads a whole file into bytes: FMSG_NONE, FMSG_OPEN or FMSG_READ.
int ReadWholeFile(const char* path, std::vector<uint8_t>& bytes);
// Commits the sections of a parsed image to the console in the file's order (the session's
// scene records and header settings are the session reader's).
void CommitMixImage(const MixImage& image, const uint8_t* data);
// Takes a parsed session into the console (header settings, sections, scene table) and refreshes
// the views and effects: 0, or 1 when the scene table cannot grow (message shown).
int32_t TakeSessionImage(const MixImage& image, const uint8_t* data);
// The session header's settings as the console holds them.
void CurrentSessionSettings(SessionSettings& s);
// Builds a whole file from the console; statePath is handed to the plug-ins with their state.
void BuildMixFile(int kind, const char* statePath, std::vector<uint8_t>& out);
// Writes bytes over a path through a temporary file: FMSG_NONE, FMSG_CREATE or FMSG_WRITE.
int WriteMixFile(const char* path, const std::vector<uint8_t>& bytes);

// =============================================================================================
// Scene files: a 4200-byte header with the recall scope and the partial channels, the console's
// parameter plane, the plug-in block, labels, strip orders and label colours
// =============================================================================================
constexpr int32_t SCENE_FILE_VERSION = 15;
constexpr uint32_t SCENE_HEADER_BYTES = 4200;
constexpr const char* SCENE_MAGIC = "KUV - VIRTUAL - MIX SCENE";
constexpr uint32_t SCENE_PARTIALS_AT = 256;      // [25][channelCount] bytes, versions 13 and above
constexpr uint32_t SCENE_FX_ENTRY_BYTES = 152;
constexpr int SCENE_FX_MAX_ENTRIES = 63;         // entries of one list (a patch's effects)
constexpr int SCENE_FX_MAX_STATES = 64;          // state records of one list
// Scope bytes: flags by header byte.
constexpr int RECALL_MIXER_FIRST = 167;          // 167 + mixer: the mixer takes part
constexpr int RECALL_SELECT_PARTIALS = 193;      // select the partial channels after the recall
constexpr int RECALL_STRIP_ORDER = 194;          // recall the strip order
constexpr int RECALL_FOH_PARTIALS_ALL = 195;     // the FOH mixer's partial set applies to every mixer

struct SceneFxEntry {
  int32_t kind;       // 0 pre, 1 post
  int32_t mixer;
  int32_t channel;    // file channel
  int32_t slot;
  int32_t choice;     // the writer's choice index
  int32_t instance;
  char name[128];     // plug-in display name, terminated
};
static_assert(sizeof(SceneFxEntry) == SCENE_FX_ENTRY_BYTES);
struct SceneFxState {
  uint64_t offset;    // of the state bytes in the file image
  int32_t bytes;
};
// One pre or post half of one channel as the plug-in block holds it.
struct SceneFxList {
  int32_t mixer, channel, kind;  // console channel; kind 0 pre, 1 post
  std::vector<SceneFxEntry> entries;
  std::vector<SceneFxState> states;
};

// A parsed and checked scene file.
struct SceneImage {
  MixImage mix;                                   // version, sizes, parameters, labels, order, colours
  RecallScopeFlags scope;
  int32_t partialCount;                           // header offset 100
  int32_t partials[MIXER_COUNT][CHANNEL_COUNT];
  int32_t labelsOffset;                           // header offset 104
  int32_t hasLabels;                              // labels and strip order were read
  uint64_t fxOffset;                              // of the "MIXER FX DATA  " tag; 0 none
  int32_t fxRead;                                 // the plug-in block was read whole
  std::vector<SceneFxList> fx;                    // lists that hold entries or states
};
// Parses and checks a whole scene file (headerOnly: up to the partial channels) without
// touching the console: FMSG_NONE when the image is complete.
int ParseSceneFile(const uint8_t* data, size_t size, SceneImage& image, int headerOnly);
// Builds a whole scene file from the console and gScenePropertiesScope.
void BuildSceneFile(std::vector<uint8_t>& out);

// What ReadSceneFile loads for RecallScene.
extern int32_t gScenePartialCount;
extern int32_t gScenePartials[MIXER_COUNT][CHANNEL_COUNT];
extern char gSceneLabels[MIXER_COUNT][LABEL_SLOTS][LABEL_CHARS];
extern int32_t gSceneStripOrder[MIXER_COUNT][CHANNEL_COUNT];
extern int32_t gSceneLabelColors[MIXER_COUNT][CHANNEL_COUNT];
extern uint64_t gSceneFxDataOffset;                 // 0 = no plug-in block
extern uint8_t gSceneChannelPresent[CHANNEL_COUNT];  // the scene file holds this channel
extern int32_t gSceneLabelsRead;                     // the file had labels and strip order
extern std::vector<SceneFxList> gSceneFxLists;      // the plug-in block, read whole
extern std::vector<uint8_t> gSceneFileBytes;        // the scene file last read (state bytes)
// The Scene Properties window's flags and the header last read for it.
extern RecallScopeFlags gScenePropertiesScope;
extern int32_t gSceneVersion;
extern int32_t gScenePartialsChanged;
// The Scene Properties window's partial list and fade field as ReadSceneHeader fills them.
constexpr int SCENE_PROPERTY_LINES = 1 + MIXER_COUNT * CHANNEL_COUNT;
constexpr int SCENE_PROPERTY_LINE_CHARS = 48;
struct ScenePropertyRows {
  int32_t count;
  char line[SCENE_PROPERTY_LINES][SCENE_PROPERTY_LINE_CHARS];
  char fade[16];
};
extern ScenePropertyRows gScenePropertyRows;
// Rebuilds the rows from gScenePartials (partialCount 0: "All") and the fade text.
void FillScenePropertyRows(int32_t partialCount, int32_t version);
// The open Scene Properties window takes the rows into its partial list and fade box, and gives
// the fade box's text back (nothing while it is closed).
void ShowScenePropertyRows(int withFade);
void ReadSceneFadeBox();

// 0 written, 1 failed (message shown). Callers hold gSceneLock.
int32_t WriteSceneFile(const char* path);
// 0 read, 1 failed (message shown): the whole file is read and checked before any scene
// buffer changes.
int32_t ReadSceneFile(const char* path);
// The selected scene's header into the Scene Properties flags (unless keepScope), partials and
// rows: 0, or 1 when there is no selected scene or the file is unreadable.
int32_t ReadSceneHeader(int keepScope);
// Rewrites the selected scene's header from the Scene Properties flags (the file replaced whole).
void WriteSceneHeader();
// The scene file of a scene name in the current session's folder: false when it does not fit.
bool SceneFilePath(const char* name, char* out);

// The current scene: the selected row of the Scenes window's list.
extern HWND gScenesList;             // the list box (null until the Scenes window exists)
int32_t GetSelectedSceneIndex();     // the row; -1 after the warning when none is selected
int32_t ReadSceneListSelection();    // the row or -1, without any warning
void SelectSceneRow(int row);        // -1: none

// ---- Scene table operations ------------------------------------------------------------------
struct SceneInsertRequest {
  int32_t position;                // list row to insert before
  int32_t used;                    // 1
  char name[SCENE_NAME_CHARS];
};
static_assert(sizeof(SceneInsertRequest) == 136);
extern char gLastSceneName[SCENE_NAME_CHARS];
// Tests answer the scene-name prompts here: the caption, the proposal in and the answer out
// (128 bytes); returns a PromptResult.
extern int (*gSceneNamePromptHook)(const char* caption, char* text);
enum SceneNameCheck : int32_t { SNC_OK = 0, SNC_LENGTH, SNC_DUPLICATE, SNC_ILLEGAL };
// A name's fault, in the order length 1-127, duplicate, illegal character; shown unless quiet.
int32_t CheckSceneName(const char* name, int quiet);
int32_t IsIllegalSceneName(const char* name);
int32_t IsSceneNameUsed(const char* name);
int32_t FindScene(const char* name, int32_t hint);
// 0 inserted; 1 refused (a row outside 0..count, no room). Callers hold gSceneLock.
int32_t InsertSceneRecord(const SceneInsertRequest& request);
int32_t AddScene();
int32_t ImportScene();
int32_t UpdateScene();
int32_t DeleteScene(int32_t index);   // -1: the current scene, with confirmation
int32_t RenameScene(int32_t index);
int32_t ClearAllScenes(int confirm);
int32_t MoveScene(int32_t index, int up);
// A peer's insert (the 136 request bytes) and rename, checked as typed names are: 0 done.
int32_t InsertSceneFromPeer(const uint8_t* payload, int32_t bytes);
int32_t RenameSceneFromPeer(int32_t index, const char* name);
// Copies the named scene files between the sessions' Scenes folders, never over a file; a
// same-named file of the same bytes counts as copied. The names not copied, one a line.
int32_t CopySceneFileList(const char* oldSessionPath, const char* newSessionPath,
                          const std::vector<std::string>& names, std::string& notCopied);
// One box naming the scenes not copied; an automatic save tells the same list once.
void ReportSceneCopyFailures(const std::string& names, int automatic);
// An automatic save off the UI thread leaves its report for the UI thread to show.
void QueueSceneCopyReport(const std::string& names);
void ShowQueuedSceneCopyReport();

// ---- Scenes and Scene Properties windows ------------------------------------------------------
constexpr int SCENES_LIST_ID = 1022;
constexpr int SCENES_MIN_WIDTH = 356, SCENES_MIN_HEIGHT = 150;
// The button bar's buttons, in bar coordinates (edges inside; the title-bar height adds to y).
enum SceneButton : int32_t { SBN_OPTIONS = 0, SBN_ADD, SBN_UPDATE, SBN_DELETE, SBN_CLEAR, SBN_RECALL, SCENE_BUTTONS };
extern const RECT kSceneButtonRects[SCENE_BUTTONS];
int SceneButtonAt(int x, int y, int titleBarHeight);  // client point; -1 none
// What a key pressed in the scene list does.
enum SceneKeyAction : int32_t {
  SKA_DEFAULT = 0, SKA_PROPERTIES, SKA_RECALL, SKA_MOVE_UP, SKA_MOVE_DOWN, SKA_DELETE, SKA_MIXER_DIGIT, SKA_NOTHING
};
int SceneListKeyAction(int vk, bool ctrl, bool spaceDisabled);
RECT ScenesListRect(const RECT& client, int barBottom);  // 2 pixels inside, below the bar
constexpr UINT SCENE_OPTION_AUTO_ADVANCE = 10000, SCENE_OPTION_NO_SPACE = 10001, SCENE_OPTION_RENAME = 10002,
               SCENE_OPTION_IMPORT = 10003;
void UpdateScenesTitleRects();
void LayoutScenesWindow();
int32_t ScenesButtonBarBottom();
void DrawScenesButtonBar(HDC dc);
int OnScenesTitleStripClick();
void ShowScenesOptionsMenu();
void HideScenesWindow();
// Scene Properties: one cell per recall-scope byte (inclusive rectangle (x, y)-(x + 23, y + 13)),
// in the order inputs, returns, outputs, mixers, options.
struct SceneCell {
  int16_t flag, x, y;
};
constexpr int SCENE_PROPERTY_CELLS = 79;
const SceneCell* SceneCells();
RECT SceneCellRect(const SceneCell& cell);
enum ScenePropertyButton : int32_t {
  SPB_OK = 0, SPB_CLOSE, SPB_PARTIALS, SPB_INPUTS_ON, SPB_INPUTS_OFF, SPB_RETURNS_ON, SPB_RETURNS_OFF, SPB_OUTPUTS_ON,
  SPB_OUTPUTS_OFF, SPB_MIXERS_ON, SPB_MIXERS_OFF, SPB_COUNT, SPB_CELL = SPB_COUNT
};
extern const RECT kScenePropertyButtons[SPB_COUNT];
// What a client point hits: a ScenePropertyButton, SPB_CELL with the cell's index, or -1.
int ScenePropertiesHit(int x, int y, int* cell);
void SetScenePropertyGroup(int group, int on);  // 0 inputs, 1 returns, 2 outputs, 3 mixers
void DrawScenePropertiesCells();
void OnScenePropertiesClick();
LRESULT ScenePropertiesWndProc(HWND, UINT, WPARAM, LPARAM);
void OpenScenePropertiesWindow(int headerMode, int askPartial);
void CloseScenePropertiesWindow();
extern HWND gScenePropertiesWindow;
void UpdatePartialsFromSelection();

// Scene recall: what each parameter of each channel kind does, as data.
enum RecallClass : uint8_t { RCL_NEVER = 0, RCL_AT_ONCE, RCL_FADE, RCL_SWITCH, RCL_LABEL };
enum RecallEffect : uint8_t {
  RFX_ROUTING = 1,      // the engine rebuilds its lists
  RFX_SOLO = 2,         // solo registration; skipped while solo-follow is on
  RFX_WIDEN_MUTE = 4,   // widened by the channel's mute-thru latch
  RFX_FX_PRE = 8,       // only with a non-empty live pre patch; 0 recalled as 1
  RFX_FX_POST = 16,     // the same for the post patch
  RFX_DISABLE = 32,     // name strips redrawn
  RFX_IOIH = 64,        // redrawn through the I/O interface view
  RFX_AUX_LABEL = 128,  // the aux master's label (slot 150 + return)
};
struct RecallRule {
  int16_t first, last;  // parameters
  int16_t flag;         // scope byte; -1 none
  int16_t altFlag;      // a second byte that also enables it; -1 none
  RecallClass cls;
  uint8_t effects;      // RecallEffect bits
  int16_t alsoRedraw;   // a further parameter redrawn; -1 none
};
// The rule of a parameter of a channel kind (RCL_NEVER for parameters no byte names).
const RecallRule& SceneRecallRule(int kind, int param);
// 0 recalled (or forwarded to the host), 1 nothing (no scene, busy, or an unreadable file).
int32_t RecallScene(int index, int immediate, int selectPartials);
// The channel selection becomes gScenePartials.
void SelectScenePartialChannels();

// =============================================================================================
// Recent session list: 30 paths of 260 bytes, stored raw in "RecentSessionList.ini"
// =============================================================================================
constexpr int RECENT_LIST_ENTRIES = 30;
constexpr int RECENT_ENTRY_BYTES = 260;
constexpr UINT RECENT_MENU_FIRST_ID = 10000;  // the heading; entries 10001-10030
extern char gRecentSessions[RECENT_LIST_ENTRIES][RECENT_ENTRY_BYTES];
// Copies up to the list's size over the start of the list and terminates every entry.
void ParseRecentSessionList(const uint8_t* data, size_t size, char (&list)[RECENT_LIST_ENTRIES][RECENT_ENTRY_BYTES]);
void LoadRecentSessionList();
// Puts a path at the top (a path that does not fit an entry is refused) and rewrites the file.
void AddRecentSession(const char* path);
void RemoveRecentEntry(const char* path);

// Raised while a scene, memory-cell or channel recall runs (and by plug-in requests 12 / 13);
// nothing acts on it.
extern int32_t gRecallBusy;
