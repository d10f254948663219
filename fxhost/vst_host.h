// The VST host's own names: the instance table, the plane blocks, the time information, the
// state and preset formats, and the editor frame. The dispatcher reaches the host through the
// entry points in fxhost.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fxhost/fxhost.h"
#include "vst_plugin.h"

// =============================================================================================
// Instances
// =============================================================================================
constexpr int VST_MAX_INSTANCES = 128;
constexpr int VST_MAX_OUTPUTS = 32;        // outputs beyond are ignored everywhere
constexpr uint32_t VST_PLANES = 32;
// The plane tables a plug-in receives: 32 planes, then spare entries on one discard plane each.
constexpr int VST_MAX_PLANE_POINTERS = 128;
constexpr uint32_t VST_PLANE_SAMPLES = 16384;  // one block holds at most this many frames
constexpr int VST_FIRST_RETURN = 120;      // only input channels 0-119 take an instrument route

struct VstInstance {
  int32_t choice;            // FX choice; -1 free
  VstEffect* effect;         // the plug-in object
  int32_t channel;           // console channel of the patch (solo patch: the solo bus); -1 free
  int32_t ownerMixer;        // mixer 0-24 of the patch
  int32_t ownerSoloPatch;    // 1: a solo patch
  int32_t bytesPerSample;
  int32_t synth;             // the plug-in's category is instrument
  int32_t wantsMidi;         // it answered 1 to "receiveVstMidiEvent"
  int32_t midiPort;          // MIDI input device 0-15, -1 none
  uint32_t midiReadPos;      // read record in the device's ring
  int32_t synthDisabled;     // start, stop and processing skip the instance
  int32_t notTopmost;        // the editor frame is not kept topmost
  int32_t blockSizeSent;     // last block size given with opcode 11
  int32_t canReplacing;      // flags bit 4 at the last start
  int32_t numInputs, numOutputs;
  int32_t stereoPair[VST_MAX_OUTPUTS];  // the output starts a stereo pair
  int32_t routed[VST_MAX_OUTPUTS];      // the output is used
  uint32_t pendingDelay;     // frames of initial delay still to take out
  uint32_t droppedFrames;    // frames taken out since the last start
  int32_t bypassEngaged, bypassShown, bypassStored, bypassPrevious;
  HWND frame;                // editor frame, null while closed
  HWND child;                // the window handed to the plug-in's editor
  HDC dc;                    // the frame's DC
  int32_t faceOffset;        // x of the title strip face
  int32_t windowX, windowY;  // remembered screen position; 0, 0 none
  int32_t editorWidth, editorHeight;
};

extern VstInstance gVstInstances[VST_MAX_INSTANCES];
extern int32_t gVstInstanceCount;
extern int32_t gVstHostEnabled;
extern VstEntry gVstChoiceEntry[FX_MAX_CHOICES];

// Plane blocks: inputs, outputs and instrument multi-outs; 32 planes of 16384 floats each.
extern float* gVstInputPlanes[VST_PLANES];
extern float* gVstOutputPlanes[VST_PLANES];
extern float* gVstMultiOutPlanes[VST_PLANES];
extern float* gVstInputTable[VST_MAX_PLANE_POINTERS];   // what process calls receive
extern float* gVstOutputTable[VST_MAX_PLANE_POINTERS];
extern int32_t gVstScanNoticeMs;  // the scan notice's wait

extern VstTimeInfo gVstTimeInfo;

// ---- Host -------------------------------------------------------------------------------------
void ScanVstFolder();
// The library path of a pointer .ini's bytes: the text up to its last CR, which must come within
// the first 260 bytes, hold an absolute path and name a regular file. 0 and the path, or 1.
int ParseVstPointerFile(const char* bytes, size_t length, char* out, size_t outSize);
// Loads the choice's library when needed and opens a plug-in into the slot: 0, or 1 after its
// message.
int32_t LoadVstPlugin(int32_t choice, int32_t slot);
void ResetVstProcessing(int32_t slot);
intptr_t VstHostCallback(VstEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
VstTimeInfo* FillVstTimeInfo(int32_t mask);
intptr_t VstDispatch(int32_t slot, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
bool VstSlotUsed(int32_t slot);
// The bypass commands FXCMD_PARAM_RECALL .. FXCMD_PARAM_REDRAW on the VST tables.
void HandleVstBypassCommand(int32_t choice, int32_t code);

// ---- Processing and instrument outputs --------------------------------------------------------
// The engine's route rows a slot writes: its owner mixer's.
void WriteVstRoute(int32_t slot, int channel, int32_t plane, int32_t stereo);
void ClearVstRoutes(int32_t slot);
void ApplyRoutedOutputMask(int32_t slot, uint32_t mask);
uint32_t VstRoutedMask(int32_t slot);
// Output groups over the first min(numOutputs, 32) outputs: first output of each group.
int VstOutputGroups(int32_t slot, int32_t* firstOutput, int maxGroups);
void OpenVstMidiPort(int32_t slot, int32_t port);
void CloseVstMidiPort(int32_t slot);

// =============================================================================================
// State and presets
// =============================================================================================
constexpr int32_t VST_CHUNK_LIMIT = 0x7FFFF;       // larger chunks give an empty state
constexpr int32_t VST_STATE_LIMIT = 0x80000;       // a stored plug-in state is at most this long
constexpr uint32_t VST_TAG_KSMO = 0x4F4D534B;
constexpr uint32_t VST_TAG_GRPC = 0x43505247;
constexpr int VST_PARAM_STATE_HEADER = 264;        // name 256, program 4, count 4
extern const char kVstBlobAllTag[32];
extern const char kVstBlobOneTag[32];
extern const char kVstPresetTag[32];

// The plug-in's state into out (capacity bytes): its byte count, 0 when empty or too large.
int32_t GetVstPluginState(int32_t slot, uint8_t* out, int32_t capacity);
int32_t SetVstPluginState(int32_t slot, const uint8_t* data, int32_t n, int parameterFormOnly);
// The slot's (or, with instance -1, the choice's) state blob into buffer of capacity bytes; the
// byte count, or 0 when it does not fit (the buffer may then hold a part).
int32_t WriteVstStateBlob(int32_t choice, int32_t instance, uint8_t* buffer, int32_t capacity);

// A checked state blob: records ready to apply. ParseVstStateBlob reads all of it first.
struct VstBlobRecord {
  int32_t slot, bypass, channel, bytesPerSample, windowVisible, windowX, windowY, midiPort;
  int32_t hasMask, mask, notTopmost, synthDisabled, ownerMixer, program, ownerSoloPatch;
  const uint8_t* state;
  int32_t stateBytes;
};
struct VstParsedBlob {
  int32_t allForm;  // 1: all instances; 0: one instance
  int32_t count;
  VstBlobRecord records[VST_MAX_INSTANCES];
};
// 0 and the records, or 1 for a damaged blob (nothing to apply).
int ParseVstStateBlob(const uint8_t* data, int32_t size, int32_t instance, VstParsedBlob* out);
// A parameter-form state checked against its own bytes: 0, or 1 when damaged.
int CheckVstParameterState(const uint8_t* data, int32_t n);

// .vsp preset: header fields after the checks (the state follows at 512).
struct VstPresetInfo {
  int32_t stateBytes;
  int32_t hasMask;
  uint32_t mask;
  int32_t program;   // -1 none
};
// 0 when the 512-byte header names the choice's display name and n fits the file; 1 wrong
// plug-in; 2 damaged.
int ParseVstPresetHeader(const uint8_t* header, int64_t fileBytes, const char* displayName, VstPresetInfo* out);
void BuildVstPresetHeader(uint8_t* header, int32_t stateBytes, const char* displayName, uint32_t mask, int32_t program);
int32_t SaveVstPresetToPath(int32_t slot, const char* path);   // 0, or 1 when it cannot be written
int32_t LoadVstPresetFromPath(int32_t slot, const char* path); // 0, or 1 after its message

// =============================================================================================
// Editor frame
// =============================================================================================
void CloseVstEditorWindow(int32_t slot);
void DestroyVstEditorWindow(int32_t slot);
void ShowVstEditorMenu(int32_t slot, int x, int y);
void ChooseVstMidiPort(int32_t slot);
void AssignVstMultiOuts(int32_t slot);
void ShowVstPrograms(int32_t slot);
void SaveVstPresetFile(int32_t slot);
void LoadVstPresetFile(int32_t slot);
void ToggleVstBypass(int32_t slot);
void SendVstStateToHost(int32_t slot);
void DrawVstBypassButton(int32_t slot, int lit);
// The editor menu of a slot as built (tests read it), before it is tracked.
HMENU BuildVstEditorMenu(int32_t slot);
HMENU BuildVstProgramsMenu(int32_t slot);
HMENU BuildVstMultiOutMenu(int32_t slot);
// Acts on one multi-out menu command (10000 "None", 10000 + group).
void ApplyVstMultiOutCommand(int32_t slot, int32_t command);
// A popup's tracked choice (tests replace it): 0 when cancelled.
extern int (*gVstTrackMenu)(HMENU menu, int x, int y, HWND owner);
