// Shared names of effect hosting: the host record shared with native plug-ins, the choice table,
// the effect patches and the dispatcher that hands a block to an effect.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/framework/fx_interface.h"
#include "win32.h"

// =============================================================================================
// Host record: one block shared with every native plug-in (its layout is the plug-in interface)
// =============================================================================================
extern HostRecord* gHostRecord;  // null until the plug-ins are loaded
// Allocates the host record and fills it with its creation values; 0, or 5 when it cannot be
// allocated.
int32_t CreateHostRecord();
void FreeHostRecord();
// Holds a lock for its scope, when the program's locks exist (tests may run without them).
struct FxScopedLock {
  explicit FxScopedLock(CRITICAL_SECTION& lock);
  ~FxScopedLock();
  FxScopedLock(const FxScopedLock&) = delete;
  FxScopedLock& operator=(const FxScopedLock&) = delete;
  CRITICAL_SECTION* held;
};
// The time code start offset, frame format and sync mode into the record.
void CopySyncSettings(HostRecord& h);
// Pointer and handle fields of the record are 64-bit words.
inline uint64_t FxWord(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
template <typename T>
inline T* FxPointer(uint64_t word) { return reinterpret_cast<T*>(static_cast<uintptr_t>(word)); }

// =============================================================================================
// Effect choices: native plug-ins of the list file, then DirectX filters, then VST plug-ins
// =============================================================================================
constexpr int FX_MAX_CHOICES = 500;
constexpr int32_t FX_UNAVAILABLE = 0x80000;  // a choice at or above: the effect is not available
constexpr int32_t FX_CHOICE_LIMIT = 0x7FFFF; // a choice above does nothing
constexpr int FX_NAME_CHARS = 128;
enum FxKind : int32_t { FX_KIND_NATIVE = 0, FX_KIND_DIRECTX = 1, FX_KIND_VST = 2 };

extern int32_t gFxChoiceCount;
extern int32_t gFxChoiceKind[FX_MAX_CHOICES];
extern uint32_t gFxChoiceGroupMask[FX_MAX_CHOICES];                // bit g-1: member of group g
extern char gFxChoiceNames[FX_MAX_CHOICES][FX_NAME_CHARS];         // display names
extern char gFxChoiceSourceLines[FX_MAX_CHOICES][FX_NAME_CHARS];   // list line, or VST library path
extern HMODULE gFxChoiceModules[FX_MAX_CHOICES];                   // native or VST library, or null
extern FxInitProc gFxChoiceInit[FX_MAX_CHOICES];                   // the four native exports,
extern FxMainHandlerProc gFxChoiceMainHandler[FX_MAX_CHOICES];     // each null when missing
extern FxProcessBufferFn gFxChoiceProcessBuffer[FX_MAX_CHOICES];
extern FxChangePositionProc gFxChoiceChangePosition[FX_MAX_CHOICES];

// A remote console's table holds the host's choices; its own (names and kinds, the entry
// points stay in the table above) is kept here while the remote session lasts.
extern int32_t gFxOwnChoiceCount;
extern int32_t gFxOwnChoiceKind[FX_MAX_CHOICES];
extern char gFxOwnChoiceNames[FX_MAX_CHOICES][FX_NAME_CHARS];

// ---- The native list file --------------------------------------------------------------------
constexpr uint32_t FX_LIST_BYTES = 65535;     // read at most; the buffer holds one more zero
constexpr int FX_LIST_MAX_LINES = 500;
constexpr int FX_LIST_LINE_CHARS = 127;       // longer lines are skipped
struct FxListLine {
  char text[FX_LIST_LINE_CHARS + 1];
};
// The usable lines of the list text (length bytes; a zero byte also ends it): each line ends
// with CR LF or LF; comment (';'), empty, over-long lines and an unterminated last line are
// dropped. Returns the number of lines written to out (at most maxLines).
int ParseFxNativeList(const char* text, size_t length, FxListLine* out, int maxLines);
// The library path of a list line inside the program folder (either separator); 0 and the path
// in out, or 1 when the line is absolute, holds "..", or leaves the folder.
int ResolveFxLibraryPath(const char* programFolder, const char* line, char* out, size_t outSize);

// ---- Effect dispatcher (one sender per command; absent and remote results as documented) -----
constexpr int32_t FX_STATE_CAPACITY = 3145728;  // the work-buffer size: GetFxState's default
void CloseFxPlugin(int32_t choice);
void SendFxStart(int32_t choice);  // the caller fills the command area
void StopFxInstance(int32_t choice, int32_t instance);
void OpenFxEditor(int32_t choice, int32_t instance, int channel, HWND parent, int soloPatch);
int32_t CreateFxInstance(int mixer, int32_t choice, int channel, int soloPatch);
void DestroyFxInstance(int32_t choice, int32_t instance);
// Hands a state blob to an instance (-1 all instances); 0 when accepted.
int32_t SetFxState(int32_t choice, const void* data, int32_t size, int32_t instance);
// The instance's (-1: every instance's) state blob into buffer, which holds capacity bytes;
// the byte count, 0 = no state or a state that would not fit (then the buffer is untouched and
// the user is warned). Off the UI thread the command is carried out on the UI thread.
int32_t GetFxState(int32_t choice, void* buffer, int32_t instance, const char* filePath,
                   int32_t capacity = FX_STATE_CAPACITY);
void SendFxSampleRate(int32_t choice, int32_t rate);
void SendFxBitDepth(int32_t choice, int32_t bits);
void SendFxHotChannel(int32_t choice, int channel);
void SendFxSync(int32_t choice);
void SendFxTempo(int32_t choice);
void SendFxTempoMap(int32_t choice);  // the caller fills the command area
void SendFxUiDisable(int32_t choice);
void SendFxUiEnable(int32_t choice);
void SetFxParamFromPeer(int32_t choice, int32_t instance, int32_t parameter, int32_t value);
int32_t LoadFxStateFromPeer(int32_t choice, int32_t instance, const void* data, int32_t size);
void SetFxRemoteWindowState(int32_t choice, int32_t instance, int32_t open);
void FreeFxLibrary(int32_t choice);
// Hands one block of interleaved stereo int32 frames to the effect of a choice, in place.
void ProcessFxBuffer(int32_t choice, int32_t instance, void* block);
// The UI thread's side of an off-thread GetFxState (the helper window's WMU_FX_GET_STATE).
LRESULT RunFxGetStateRequest(LPARAM request);
constexpr uint32_t WMU_FX_GET_STATE = 1140;

// ---- DirectX and VST hosts as the dispatcher calls them (no-ops until those hosts exist) -----
void InitDirectXHost();
void ReleaseDirectXHost();
void InitVstHost();
void ReleaseVstHost();
void LoadFxGroups();
void RefillFxChoicesList();
// Recomputes the used-group mask the engine reads: bit n-1 set when group n has a member.
void UpdateUsedFxGroupMask();
void StartDirectXInstance(int32_t choice);
void StartVstInstance(int32_t choice);
void StopDirectXInstance(int32_t instance);
void StopVstInstance(int32_t instance);
void OpenDirectXPropertyWindow(int32_t choice, int32_t instance, HWND parent);
void OpenVstEditorWindow(int32_t choice, int32_t instance, HWND parent);
void CreateDirectXInstance(int32_t choice);
void CreateVstInstance(int32_t choice);
void DestroyDirectXInstance(int32_t instance);
void DestroyVstInstance(int32_t instance);
void SetDirectXState(int32_t choice, int32_t instance, int32_t size, const void* data);
void SetVstState(int32_t choice, int32_t instance, int32_t size, const void* data);
void GetDirectXState(int32_t choice, int32_t instance, void* buffer);
void GetVstState(int32_t choice, int32_t instance, void* buffer);
void OnDirectXSampleRate(int32_t choice, int32_t rate);
void OnVstSampleRate(int32_t choice, int32_t rate);
void OnDirectXBitDepth(int32_t choice, int32_t bits);
void SetDirectXWindowsEnabled(int32_t choice, int on);
void SetVstWindowsEnabled(int32_t choice, int on);
void ProcessDirectXBlock(int32_t instance, void* block);
void ProcessVstBlock(int32_t instance, void* block);
int32_t IsVstInstrument(int32_t choice, int32_t instance);
// An editor frame whose "Always OnTop" status was cancelled: the topmost band leaves it out.
bool VstEditorLeftOutOfTopmost(HWND window);
// Every open VST editor frame paints again (the skin or the title size changed).
void InvalidateVstEditorWindows();
void InvalidateDirectXPropertyWindows();

// =============================================================================================
// Effect patches
// =============================================================================================
constexpr int FX_PATCH_SLOTS = 64;  // at most 63 effects; the end mark lies within
constexpr int FX_MIXERS = 25;
constexpr int FX_CHANNELS = 150;

struct FxSlot {
  int32_t choice;            // -1 ends the patch; FX_UNAVAILABLE or above: skipped
  int32_t instance;
  int32_t sideChainSource;   // -1 none, else a channel
  void* sideChainBuffer;     // the plug-in's buffer for its side-chain input: it must hold
                             // maxBufferBytes (no block the engine copies into it is larger)
  int32_t prepared;          // 1 once the effect was sent its start command
};

// A channel's pre or post patch; its bypass flag is the channel's FX state (gPreFxState / gPostFxState).
struct FxPatch {
  FxSlot slot[FX_PATCH_SLOTS];
  int32_t started;           // at least one effect was started
};

struct FxSoloSlot {
  int32_t choice;
  int32_t instance;
  int32_t prepared;
};

struct FxSoloPatch {
  FxSoloSlot slot[FX_PATCH_SLOTS];
  int32_t started;
};

extern FxPatch gFxPrePatches[FX_MIXERS][FX_CHANNELS];
extern FxPatch gFxPostPatches[FX_MIXERS][FX_CHANNELS];
extern FxSoloPatch gFxSoloPatches[2];  // solo bus 0 FOH, 1 MON

// The names of the plug-ins the last loaded file named, by the file's choice index, and the map
// from that index to a choice; an unavailable slot holds FX_UNAVAILABLE + the file index.
extern char gFileFxNames[FX_MAX_CHOICES][FX_NAME_CHARS];
extern int32_t gFileFxMap[FX_MAX_CHOICES];

// Appends an instance of the choice to the channel's pre / post patch (no user interface): the
// instance, or -1 (channel outside 0-149, a full patch, or the effect refused).
int32_t AppendPreFx(int mixer, int channel, int32_t choice);
int32_t AppendPostFx(int mixer, int channel, int32_t choice);
// Removes every effect of the channel's patch and turns its switch off; with onlyThisChannel 0
// every channel of the mixer while Ctrl is held, or every selected one when the channel is.
void ClearPrePatch(int mixer, int channel, int onlyThisChannel);
void ClearPostPatch(int mixer, int channel, int onlyThisChannel);
void ClearSoloPatch(int bus);
// Every effect of every patch removed, every switch off, the file names forgotten.
void ClearAllFxPatches();
// Every effect of one mixer's pre and post patches removed.
void ClearMixerFxPatches(int mixer);
// Turns the channel's pre (patch 0) or post (1) FX switch on or off; a bypass (2) stays.
void SetFxPatchSwitch(int mixer, int channel, int patch, int on);
// Sets every slot of every patch to choice -1, instance -1 (the plug-ins were reloaded).
void EmptyAllFxPatches();

// ---- Choices in use: what the notifications and the position broadcast walk ------------------
extern int32_t gFxUseCount[FX_MAX_CHOICES];
extern int32_t gFxUseList[FX_MAX_CHOICES + 1];  // choices with a count, ended by -1
extern uint32_t gFxUseListLength;
void ResetFxUseList();
void RetainFxChoice(int32_t choice);
void ReleaseFxChoice(int32_t choice);

// =============================================================================================
// VST instrument outputs
// =============================================================================================
constexpr int VST_OUTPUT_BUFFERS = 32;
constexpr uint32_t VST_BUFFER_FLOATS = 16384;  // one block; the right plane follows the left
constexpr uint32_t VST_PLANE_BYTES = 0x10000;
extern float* gVstOutputBuffers[VST_OUTPUT_BUFFERS];    // buffer 2k + 1 directly follows 2k
extern int32_t gVstOutputPending[VST_OUTPUT_BUFFERS];   // set until this block's output is written
struct VstOutputRoute {
  int32_t output;  // 1-31, 0 none
  int32_t stereo;  // the output and the next one form a pair
};
constexpr int FX_INPUTS = 120;
extern VstOutputRoute gVstOutputRouting[FX_MIXERS][FX_INPUTS];  // the engine reads the FOH row

// =============================================================================================
// Plug-in loading and the FX windows as start-up, shut-down and the main window use them
// =============================================================================================
// Loads the native plug-ins of "KUV_Fx_Native.ini": 0; 5 when the host record cannot be
// allocated; 3 when the list exists but cannot be read (a missing list is no failure).
int32_t LoadFxPlugins();
void UnloadFxPlugins();
// The plug-in request handler of the registered message "ZefFxExecuteFunction".
LRESULT HandleFxHostRequest(WPARAM code, LPARAM value);


// ---- Effects on the audio path ----------------------------------------------------------------
constexpr uint32_t FX_POSITION_ORIGIN = 0xF0000000u;
// Starts every effect of every patch (once until StopAllFx): the host record's run values, the
// patches' started and bypass flags, side chains the effects announce.
void StartAllFx(int32_t runMode, uint32_t samplePosition, uint32_t origin);
// Starts one effect added while the engine runs (patchKind 0 pre, 1 post, 2 solo; the channel
// is then the solo bus).
void StartFxInstance(int32_t choice, int32_t instance, int mixer, int channel, int slot, int patchKind);
void StopAllFx();
// The position fields of the record and FxChangePosition of every native choice in use.
void BroadcastFxPosition(uint32_t sampleTime);

// ---- Notifications to every choice in use ----------------------------------------------------
void NotifyFxHotChannel(int channel);
void NotifyFxSampleRate(int rate);
void NotifyFxBitDepth(int bits);
void NotifyFxSyncSettings();
void NotifyFxTempo(int onlyIfChanged);
void PublishFxTempoMap();
void NotifyFxUiDisabled();
void NotifyFxUiEnabled();
void RefreshFxPatchLists(int channel);

// The FX windows: 0, or 2 when the window cannot be created.
extern HWND gFxChoicesWindow, gFxPrePatchesWindow, gFxPostPatchesWindow, gFxSoloPatchesWindow;
int32_t CreateFxChoicesWindow();
int32_t CreateFxPrePatchesWindow();
int32_t CreateFxPostPatchesWindow();
int32_t CreateFxSoloPatchesWindow();
void DestroyFxChoicesWindow();
void DestroyFxPrePatchesWindow();
void DestroyFxPostPatchesWindow();
void DestroyFxSoloPatchesWindow();

// Shown and hidden by their menu items (40109, 40110, 40111, 40387), which carry the mark.
void ShowFxChoicesWindow();
void HideFxChoicesWindow();
void ShowFxPrePatchesWindow();
void HideFxPrePatchesWindow();
void ShowFxPostPatchesWindow();
void HideFxPostPatchesWindow();
void ShowFxSoloPatchesWindow();
void HideFxSoloPatchesWindow();
// Title bars (repaintBar 1: the skinned bar too) and the pre and post windows' channel caption.
void DrawFxChoicesTitle(int repaintBar);
void DrawFxPrePatchesTitle(int repaintBar);
void DrawFxPostPatchesTitle(int repaintBar);
void DrawFxSoloPatchesTitle(int repaintBar);
void DrawFxPrePatchesChannelCaption(HDC dc);
void DrawFxPostPatchesChannelCaption(HDC dc);
// Close and drag rectangles after a move, a size or a skin or title-size change; the lists
// laid out again.
void UpdateFxChoicesTitleRects();
void UpdateFxPrePatchesTitleRects();
void UpdateFxPostPatchesTitleRects();
void UpdateFxSoloPatchesTitleRects();
void LayoutFxChoicesWindow();
void LayoutFxPrePatchesWindow();
void LayoutFxPostPatchesWindow();
void LayoutFxSoloPatchesWindow();

// ---- FX Choices list and the groups ----------------------------------------------------------
constexpr int FX_GROUPS = 31;  // 0 "All PlugIns", 1-30 the user's
constexpr int FX_GROUP_NAME_BYTES = 48;
constexpr int FX_SELECTION_LIMIT = 5000;  // rows the group commands take from a selection
constexpr int FXCHOICES_LIST_ID = 1002, FXPRE_LIST_ID = 1004, FXPOST_LIST_ID = 1006, FXSOLO_LIST_ID = 1008;
extern char gFxGroupNames[FX_GROUPS][FX_GROUP_NAME_BYTES];  // empty: unnamed ("Group %02u")
extern int32_t gFxCurrentGroup;                             // the group the list shows, 0-30
extern int32_t gFxDefaultGroup;                             // the group the group file starts with
extern int32_t gFxChoicesRowMap[FX_MAX_CHOICES];            // the choice of each list row
extern HWND gFxChoicesList, gFxPrePatchList, gFxPostPatchList, gFxSoloPatchList;
// The group file "KUV64_Fx.grp" of the program folder: read after the choices are listed,
// written after every change of a membership, a name or the default group. Failures are silent.
void SaveFxGroups();
// The single selected choice of the FX Choices list, or -1 after "No Currently Selected Item(s)!"
// or "Multiple Items Are Currently Selected!".
int32_t GetSelectedFxChoice();
// The selected choices (at most FX_SELECTION_LIMIT, after a warning when there are more) into
// out; their count, 0 after "No Currently Selected Item(s)!".
int GetSelectedFxChoices(int32_t* out);
// Runs a command of the group menu (18100-18630).
void RunFxGroupCommand(UINT id);
// Opens the group menu at the cursor and runs the command chosen.
void ShowFxGroupMenu();
// Tests answer the rename prompt here: 0 accepted (text holds the name), else cancelled.
extern int (*gFxGroupPromptHook)(char* text, int maxLength);

// ---- FX patch windows --------------------------------------------------------------------------
extern int32_t gSoloPatchBusShown;  // the solo bus the FX Solo Patches window shows: 0 FOH, 1 MON
void RefillFxPrePatchList(int channel);
void RefillFxPostPatchList(int channel);
void RefillFxSoloPatchList(int bus);
// The single selected row of a patch list, or -1 (with the selection messages unless quiet).
int GetSelectedPatchRow(HWND list, int quiet);

// ---- Patch edits at the windows' selection ---------------------------------------------------
// Adds the choice (-1: the one selected in FX Choices) at the patch window's selected row (else
// at the end) of the hot channel's pre / post patch; the instance, or -1.
int32_t AddPreFx(int channel, int32_t choice, int openEditor);
int32_t AddPostFx(int channel, int32_t choice, int openEditor);
void AddSoloFx(int bus, int32_t choice, int openEditor);
void RemovePreFx(int channel);
void RemovePostFx(int channel);
void RemoveSoloFx(int bus);
// direction 1 up, 0 down: the selected effect of the shown patch.
void MovePreFx(int direction);
void MovePostFx(int direction);
void MoveSoloFx(int direction);
// row -1: the selected row.
void OpenPreFxEditor(int row, int channel);
void OpenPostFxEditor(int row, int channel);
void OpenSoloFxEditor(int row, int bus);

LRESULT FxChoicesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT FxPrePatchesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT FxPostPatchesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT FxSoloPatchesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DirXPropertyPageWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT VstPropertyPageWindowProc(HWND, UINT, WPARAM, LPARAM);
