// Shared names of effect hosting: the host record shared with native plug-ins, the choice table,
// the effect patches and the dispatcher that hands a block to an effect.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

// =============================================================================================
// Host record: one block shared with every native plug-in; its byte offsets are the interface.
// =============================================================================================
struct HostRecord {
  uint64_t requestWindow;        // +0   window that receives plug-in requests
  uint64_t uiFont;               // +8   the console's UI font
  int32_t interfaceVersion;      // +16  10
  uint8_t reserved20[196];       // +20  command and request arguments (effect hosting)
  int32_t firstReturnChannel;    // +216 120
  int32_t firstOutputChannel;    // +220 126
  int32_t channelCount;          // +224 150
  int32_t channelCountPlus1;     // +228 151
  int32_t channelCountPlus2;     // +232 152
  uint8_t reserved236[12];       // +236
  int32_t sampleRate;            // +248 Hz
  int32_t bitDepth;              // +252 16, 20 or 24
  uint8_t reserved256[112];      // +256
  int32_t bufferBytes;           // +368 byte count of the block being processed
  int32_t channelsPerFrame;      // +372 2: interleaved stereo
  int32_t bytesPerSample;        // +376 4: int32 holding a 24-bit value
  int32_t maxBufferBytes;        // +380 262144
  int32_t blockStartSample;      // +384 engine sample time of the block's first frame
  uint8_t reserved388[292];      // +388 positions, timecode and marker views (effect hosting)
};
static_assert(sizeof(HostRecord) == 680);
static_assert(offsetof(HostRecord, requestWindow) == 0 && offsetof(HostRecord, uiFont) == 8 &&
              offsetof(HostRecord, interfaceVersion) == 16 && offsetof(HostRecord, firstReturnChannel) == 216 &&
              offsetof(HostRecord, firstOutputChannel) == 220 && offsetof(HostRecord, channelCount) == 224 &&
              offsetof(HostRecord, channelCountPlus1) == 228 && offsetof(HostRecord, channelCountPlus2) == 232 &&
              offsetof(HostRecord, sampleRate) == 248 && offsetof(HostRecord, bitDepth) == 252 &&
              offsetof(HostRecord, bufferBytes) == 368 && offsetof(HostRecord, channelsPerFrame) == 372 &&
              offsetof(HostRecord, bytesPerSample) == 376 && offsetof(HostRecord, maxBufferBytes) == 380 &&
              offsetof(HostRecord, blockStartSample) == 384);

extern HostRecord* gHostRecord;  // null until the plug-ins are loaded
// Allocates and fills the host record with its creation values; 0, or 5 when it cannot be allocated.
int32_t CreateHostRecord();
void FreeHostRecord();

// =============================================================================================
// Effect choices
// =============================================================================================
constexpr int FX_MAX_CHOICES = 500;
constexpr int32_t FX_UNAVAILABLE = 0x80000;  // a choice at or above: the effect is not available
constexpr int32_t FX_CHOICE_LIMIT = 0x7FFFF; // a choice above does nothing
enum FxKind : int32_t { FX_KIND_NATIVE = 0, FX_KIND_DIRECTX = 1, FX_KIND_VST = 2 };
using FxProcessBufferProc = void (*)(int32_t instance, void* block);

extern int32_t gFxChoiceCount;
extern int32_t gFxChoiceKind[FX_MAX_CHOICES];
extern FxProcessBufferProc gFxChoiceProcessBuffer[FX_MAX_CHOICES];  // native FxProcessBuffer, or null

// Hands one block of interleaved stereo int32 frames to the effect of a choice, in place.
void ProcessFxBuffer(int32_t choice, int32_t instance, void* block);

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
  void* sideChainBuffer;     // one block of frames, supplied by the effect when started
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
void BroadcastFxPosition(uint32_t sampleTime);
// Engine start and stop as the effects see them: the host record's run values, every patch's
// started flag cleared and set again for each patch that holds an available effect.
constexpr uint32_t FX_POSITION_ORIGIN = 0xF0000000u;
void StartAllFx(int32_t runMode, uint32_t samplePosition, uint32_t origin);
void StopAllFx();
void NotifyFxUiDisabled();
void NotifyFxUiEnabled();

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

LRESULT FxChoicesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT FxPrePatchesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT FxPostPatchesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT FxSoloPatchesWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DirXPropertyPageWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT VstPropertyPageWindowProc(HWND, UINT, WPARAM, LPARAM);

// =============================================================================================
// Patch edits, plug-in state and notifications as the console model uses them
// =============================================================================================
constexpr int FX_NAME_CHARS = 128;
extern char gFxChoiceNames[FX_MAX_CHOICES][FX_NAME_CHARS];  // display names of the choices
// Appends an instance of the choice to the channel's pre / post patch; the instance or -1.
int32_t AppendPreFx(int mixer, int channel, int32_t choice);
int32_t AppendPostFx(int mixer, int channel, int32_t choice);
// Removes every effect of the channel's patch and turns its patch switch off.
void ClearPrePatch(int mixer, int channel, int onlyThisChannel);
void ClearPostPatch(int mixer, int channel, int onlyThisChannel);
// The instance's state blob into buffer (at most maxBytes); the byte count, 0 = no state.
int32_t GetFxState(int32_t choice, void* buffer, int32_t instance, const char* sessionPath);
// Hands a state blob to an instance; 0 when accepted.
int32_t SetFxState(int32_t choice, const void* data, int32_t size, int32_t instance);
void NotifyFxHotChannel(int channel);
void NotifyFxSampleRate(int rate);
void NotifyFxBitDepth(int bits);
void RefreshFxPatchLists(int channel);
// Observation seams: plug-in state and notifications go here until effect hosting lands.
extern int32_t (*gGetFxStateHook)(int32_t choice, void* buffer, int32_t instance);
extern int32_t (*gSetFxStateHook)(int32_t choice, const void* data, int32_t size, int32_t instance);
extern void (*gFxNotifyHook)(const char* what, int value);

// =============================================================================================
// Choices in use and the names of the last file read, as the mix files use them
// =============================================================================================
extern int32_t gFxUseCount[FX_MAX_CHOICES];     // slots holding each choice
extern int32_t gFxUseList[FX_MAX_CHOICES + 1];  // choices in use in order of first use, ended by -1
extern uint32_t gFxUseListLength;
extern int32_t gFileFxMap[FX_MAX_CHOICES];                // file index -> choice (or FX_UNAVAILABLE + index)
extern char gFileFxNames[FX_MAX_CHOICES][FX_NAME_CHARS];  // names the last file read gave
void ResetFxUseList();
void RetainFxChoice(int32_t choice);
// Empties every pre, post and solo patch, turns the patch switches off, resets the file map to
// the identity and its names to empty, empties the in-use list; marks the session modified.
void ClearAllFxPatches();
// The same for the pre and post patches of one mixer.
void ClearMixerFxPatches(int mixer);
