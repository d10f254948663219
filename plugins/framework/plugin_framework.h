// The plug-in framework compiled into both delivered plug-in libraries: the library's copy of the
// host record's values, the table of 48 instances with their parameter records, the requests to
// the console, and the hooks through which the framework calls the library's own effect.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fx_interface.h"
#include "win32.h"

// =============================================================================================
// Library globals taken from the host record at FxInit
// =============================================================================================
extern HostRecord* gHost;
extern int32_t gChoiceIndex;
extern HWND gRequestWindow;
extern HFONT gHostUiFont;
extern int32_t gFirstReturnChannel;
extern int32_t gFirstOutputChannel;
extern UINT gRequestMessage;

// =============================================================================================
// Instances
// =============================================================================================
constexpr int32_t PLUGIN_INSTANCES = FX_MAX_INSTANCES;
constexpr int32_t PLUGIN_MAX_PARAMS = 34;  // the larger of the two effects' records

struct PluginInstanceSlot {
  int32_t inUse;                               // 1 while assigned to a console FX slot
  std::atomic<int32_t> busy;                   // non-zero: the processing call leaves it alone
  std::atomic<int32_t> processing;             // 1 while a processing call works on it
  int32_t channelPlusOne;                      // console channel (solo patch: bus) + 1; -1 free
  int32_t ownerMixer;                          // mixer 0-24 of the patch holding it
  int32_t ownerSoloPatch;                      // 1 in a solo patch
  int32_t sampleBytes;                         // 4, or 2 for any other creation request
  int32_t previousParams[PLUGIN_MAX_PARAMS];   // snapshot taken by FXCMD_PARAM_RECALL
  int32_t storedParams[PLUGIN_MAX_PARAMS];     // committed values: what state blobs save
  std::atomic<int32_t> currentParams[PLUGIN_MAX_PARAMS];  // live values the DSP is built from
};

extern PluginInstanceSlot gSlots[PLUGIN_INSTANCES];
extern int32_t gAssignedCount;   // assigned instances, 0-48
extern int32_t gShownInstance;   // instance shown in the editor, -1 when closed
extern int32_t gStartCount;      // started instances
extern int32_t gRunState;        // run mode of the last start, 0 when none is started

inline bool IsInstanceIndex(int32_t i) { return i >= 0 && i < PLUGIN_INSTANCES; }
inline bool IsAssigned(int32_t i) { return IsInstanceIndex(i) && gSlots[i].inUse != 0; }
inline bool ChannelMatches(int32_t i, int32_t channel) { return gSlots[i].channelPlusOne - 1 == channel; }
inline int32_t CurrentParam(int32_t i, int32_t p) {
  return gSlots[i].currentParams[p].load(std::memory_order_relaxed);
}
inline void SetCurrentParam(int32_t i, int32_t p, int32_t v) {
  gSlots[i].currentParams[p].store(v, std::memory_order_relaxed);
}

// Rebuild fence: marks the instance busy and waits for a processing call that started before to
// finish, so the rebuild never changes state under a running call.
void BeginInstanceRebuild(int32_t instance);
inline void EndInstanceRebuild(int32_t instance) { gSlots[instance].busy.store(0); }

// The processing call's side of the fence: true when the instance may be processed; a true
// result must be paired with LeaveInstanceProcessing.
inline bool EnterInstanceProcessing(int32_t instance) {
  PluginInstanceSlot& s = gSlots[instance];
  s.processing.store(1);
  if (s.busy.load() != 0) {
    s.processing.store(0);
    return false;
  }
  return true;
}
inline void LeaveInstanceProcessing(int32_t instance) { gSlots[instance].processing.store(0); }

// Framework fields of a reset (one instance, or all with -1) and the copy of the defaults.
void ResetInstanceSlots(int32_t instance, const int32_t* defaults, int32_t count);
void CopyStoredToCurrent(int32_t instance);

// =============================================================================================
// The effect: what each library supplies to the framework
// =============================================================================================
struct ParamRange {
  int32_t minimum;
  int32_t maximum;
};

struct PluginEffect {
  const char* displayName;   // written into pluginName at FxInit
  int32_t paramCount;        // parameters of the effect record
  void (*resetInstances)(int32_t instance);               // one, or all with -1
  int32_t (*setupInstance)(int32_t instance);             // at assignment: 0, or 1 refused
  void (*applyInstance)(int32_t instance);                // FXCMD_START: DSP state from currentParams
  void (*start)();                                        // FXCMD_START, before applyInstance
  void (*sampleRateChange)(int32_t rate);                 // FXCMD_SAMPLE_RATE
  int32_t (*readState)(int32_t instance, int32_t bytes, const uint8_t* data);  // 0 accepted, 1 not
  int32_t (*stateSize)(int32_t instance);                 // bytes writeState would write
  int32_t (*writeState)(int32_t instance, uint8_t* out);  // byte count
  void (*applyParam)(int32_t instance, int32_t param);    // one parameter's effect on the DSP state
  const int32_t* applyOrder;                              // order of FXCMD_PARAM_APPLY_CHANGED
  ParamRange (*paramRange)(int32_t instance, int32_t param);  // reported with a change
  ParamRange (*storeRange)(int32_t param);                   // kept by every writer
  void (*init)();                                         // FxInit, before the reset
  void (*shutdown)();                                     // FXCMD_CLOSE
};
extern const PluginEffect gEffect;

// Clamps a parameter into the range every writer keeps (commands, blobs and presets).
int32_t ClampParam(int32_t instance, int32_t param, int32_t value);

// =============================================================================================
// Commands handled by the framework
// =============================================================================================
void AssignInstance();
void OpenInstanceEditor();
void ReleaseInstance();
void HandleLoadInstanceData();
void HandleSaveInstanceData();
void NotifyParamChange(int32_t instance, int32_t param, int32_t value, int32_t minimum, int32_t maximum);
void SendParamNotice(int32_t param, int32_t value);
void SendInstanceDataNotice();
// Owner fields of a slot from the host record.
void TakeOwnerFields(int32_t instance);

// =============================================================================================
// Requests to the console
// =============================================================================================
LRESULT SendHostRequest(int32_t code, int32_t value);
// Message box through the console; the answer (1 OK, 2 Cancel, 6 Yes, 7 No).
int32_t RequestHostMessageBox(HWND owner, const char* text, const char* caption, int32_t flags,
                              int32_t buttons, int32_t x, int32_t y);
// A framework warning at the mouse cursor.
void ShowFrameworkWarning(const char* text, int32_t flags);

constexpr int32_t FX_FLAGS_WARNING = 0x42030;      // exclamation, task-modal, topmost
constexpr int32_t FX_FLAGS_SYSTEM_WARNING = 0x1030; // exclamation, system-modal
constexpr int32_t FX_FLAGS_SYSTEM_INFO = 0x1040;    // information, system-modal

// =============================================================================================
// Windows, dialogs and preferences (the window-less parts; the editors add the rest)
// =============================================================================================
constexpr int32_t PLUGIN_TRANSFER_BYTES = 65536;
constexpr int32_t PLUGIN_PRESET_READ_LIMIT = 65280;
constexpr int32_t PLUGIN_PATH_CHARS = 260;
extern uint8_t* gTransferBuffer;           // 65536 bytes, from InitPluginFramework
extern char gModuleFolder[PLUGIN_PATH_CHARS];  // the library's folder, with a trailing separator
extern int32_t gScreenWidth, gScreenHeight;
extern HWND gEditorWindow;                 // null: the editor is closed
extern RECT gEditorRect;                   // left, top, width, height; width 0 = never placed
extern char gDialogTitle[64];
extern char gPresetFileName[PLUGIN_PATH_CHARS];  // initial name of the next preset dialog
extern char gDialogFile[PLUGIN_PATH_CHARS];      // the path a dialog chose

struct PluginPrefsInfo {
  const char* fileName;      // "Tarnel_FX_Eq64.prf" / "Tarnel_FX_Echo.prf"
  const char* header;        // header text
  int32_t recordBytes;       // size in memory
  int32_t folderOffset;      // offset of presetFolder
  int32_t folderChars;       // its size
  int32_t editorRectOffset;  // offset of the editor left, top, width, height
  int32_t autoTrackingOffset;
  int32_t distanceOffset;    // the echo's distance reference; -1 in the EQ
};
extern const PluginPrefsInfo gPrefsInfo;
extern uint8_t gPrefsRecord[584];
char* PresetFolder();
int32_t PresetFolderChars();

// What each library supplies for its windows.
struct PluginEditorInfo {
  const char* editorClass;     // "FXEQ" / "FXECHO"
  const char* messageClass;    // "FXEQMSG" / "FXECHOMSG"
  const char* faceBitmap;      // the editor background; its size is the editor size
  const char* latchBitmap;     // pressed-button images
  const char* tapLightBitmap;  // or null
  WNDPROC editorProc;          // null: the face only
  WNDPROC messageProc;         // null: the framework's MessageWindowProc
  const char* aboutTitle;      // first line of the About window
  RECT channelLabelRect;       // the channel label on the face
  int32_t fullValueStep;       // a hold-drag step is the whole offset (echo), else half of it
  int32_t clipPauseMs;         // pause before confining the cursor (echo 20)
  void (*drawMarkers)();       // delay marks while a delay is edited, or null
  void (*eraseMarkers)();
  int32_t requestUpdateOnClose;  // FXREQ_UPDATE_WINDOWS after the editor closed (echo)
};
extern const PluginEditorInfo gEditorInfo;

constexpr COLORREF PLUGIN_LABEL_COLOUR = 0x89F6FF;
struct PluginUiResources {
  HBITMAP face, latch, tapLight;
  int32_t faceWidth, faceHeight;
  HBRUSH blackBrush, greyBrush;
  HPEN handlePens[2], whitePen;
};
extern PluginUiResources gUi;
extern HMODULE gPluginModule;  // the library's own module, whose resources hold the pictures

void InitPluginUi();
void ShutdownPluginUi();
// Copies the rect (right and bottom edges included) of a bitmap to the same place in the DC.
void BlitBitmapRect(const RECT& rect, HBITMAP bitmap, HDC dc);
void PaintEditorFace(HDC dc);
HDC EditorDc();  // the editor's own DC while it is open

// =============================================================================================
// Menus, notices, the channel list, latch buttons (plugin_menus.cpp)
// =============================================================================================
enum PluginMenuId : int32_t {
  PLUGIN_MENU_SAVE_PREFS = 5000,
  PLUGIN_MENU_CLEAR_PREFS = 5001,
  PLUGIN_MENU_LOAD_PRESETS = 5002,
  PLUGIN_MENU_SAVE_PRESETS = 5004,
  PLUGIN_MENU_ABOUT = 5006,   // the EQ's About
  PLUGIN_MENU_METERS = 5006,  // the echo's distances in meters
  PLUGIN_MENU_FEET = 5008,
  PLUGIN_MENU_ECHO_ABOUT = 5010,
};
LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
int32_t PumpUntilMessage(HWND window, int32_t milliseconds, UINT message);
void FlushMouseMessages();
void FillGradientRect(HDC dc, const RECT& rect, int32_t bottomLimit, int32_t red, int32_t green, int32_t blue);
void ShowTransientMessage(int32_t x, int32_t y, int32_t width, int32_t height, int32_t durationMs, int32_t stopMessage,
                          const char* text);
void ShowAboutWindow();
void ShowEditorMenu();
void RunEditorMenuCommand(int32_t id);
HWND NoticeWindow();
HWND AboutWindow();
bool FormatChannelLabel(int32_t instance, bool editorLabel, char* out, size_t size);
void DrawEditorChannelLabel(HDC dc);
void ShowChannelListWindow();
void CloseChannelListWindow();
HWND ChannelListWindow();
int32_t ChannelListInstance(int32_t position);
void SelectChannelListEntry(int32_t position);
void DrawLatchButton(const RECT& rect, HBITMAP face, HBITMAP latch, HDC dc, HWND window, int32_t noCapture,
                     int32_t latchX, int32_t latchY);
void ReleaseLatchButton();
void DragEditorByCaption(HWND window);
void CloseFrameWindows();
int32_t AutoTracking();
void SetAutoTracking(int32_t on);
int32_t DistanceReference();  // 0 feet, 1 meters

// =============================================================================================
// The worker thread and value drags (plugin_drags.cpp)
// =============================================================================================
struct ValueFieldEdit {
  int32_t parameter;               // parameter of the field, 0 when none
  int32_t minimum, maximum, defaultValue;
  int32_t value;                   // current value while editing
  RECT fieldRect;                  // the field in editor client coordinates
  const char (*labels)[8];         // label cells indexed by value (the EQ's value menu)
  int32_t referenceY;              // the field's middle, where a hold-drag put the cursor
  int32_t active;                  // 1 while a hold-drag runs
  int32_t step;                    // the echo's menu step
  const char (*nameList)[8];       // the echo's mode names, or null
  int32_t linkBoth;                // the echo: left and right twins together
};
extern ValueFieldEdit gValueEdit;

struct SliderDrag {
  int32_t param;                   // parameter of the slider, -1 when none
  int32_t active;                  // 1 while the handle is held
  RECT rect;                       // the slider
  int32_t position;                // handle offset from the top (or left) edge: the value
  int32_t handleX, handleY;        // client position of the handle line
  HWND window;
  HBITMAP faceBitmap;
  HPEN pen;
  RECT twinRect;                   // the echo's linked twin fader
  int32_t linked;
  int32_t resetValue;
};
extern SliderDrag gSliderDrag;
extern std::atomic<int32_t> gMouseX, gMouseY;  // last mouse position, editor client coordinates
extern HCURSOR gPlusMinusCursor;
extern HMENU gTrackedValueMenu;  // the value menu while it is tracked

struct ValueMenuItem {
  int32_t value;
  char text[40];
};
constexpr int32_t VALUE_MENU_FIRST_ID = 5300;
constexpr int32_t VALUE_MENU_COLUMN = 30;

void StartDragThread();
void StopDragThread();
bool DragThreadRunning();
void PollDragCursor();
void HaltValueDragSteps();
void BeginValueDrag();
void DragValueCallback(int32_t y);
void EndValueDrag();
void CancelValueDrag();
void ShowValueMenu();
// The chosen value, or INT_MIN when the menu closed without a choice.
int32_t TrackValueMenu(const ValueMenuItem* items, int32_t count, int32_t checkedValue, int32_t defaultValue,
                       int32_t minimum);
void DrawVerticalSliderHandle(HDC dc, const RECT& rect, int32_t position, int32_t restore);
void DrawHorizontalSliderHandle(HDC dc, const RECT& rect, int32_t position, int32_t restore);
void BeginVerticalSliderDrag(SliderDrag& drag);
void BeginHorizontalSliderDrag(SliderDrag& drag);
void TrackVerticalSliderDrag(SliderDrag& drag, HDC dc);
void TrackHorizontalSliderDrag(SliderDrag& drag, HDC dc);
bool IsCursorInRect(const RECT& rect);
bool IsKeyHeld(int32_t vk);
void TrackMouseLeave(HWND window);

// The effect's apply routine of a value field: parameter and value from gValueEdit. May run on
// the worker thread during a hold-drag.
void ApplyValueFieldChange();
// Commands 102 and 105: the effect redraws its controls.
void RedrawChangedControls();
void RedrawParamControl();
// The effect redraws the control of one parameter of the shown instance with a value.
void RedrawEffectControl(int32_t param, int32_t value);
// Command 105's redraw of one parameter with the command's value (clamped into its range).
void RedrawCommandControl(int32_t param, int32_t value);
// A device context for drawing into the editor from this thread, and its release.
HDC AcquireEditorDc();
void ReleaseEditorDc(HDC dc);

void InitPluginFramework();
void ShutdownPlugin();
void OpenEditorWindow(HWND parent);
void CloseEditorWindow();
void RepaintEditorWindow();
void FollowHostChannel();
void LoadPluginPrefs();
void SavePluginPrefs();
void ClearPluginPrefs();
// The pieces of LoadPluginPrefs: the defaults, and a file's bytes read over them.
void SetPluginPrefsDefaults();
void ReadPluginPrefsBytes(const uint8_t* data, int32_t bytes);
int32_t PluginPrefsFileBytes();  // 568 / 184: what a save writes and a load reads at most
int32_t ShowPresetOpenDialog(const char* initialFile, const char* initialFolder, const char* filters,
                             int32_t filterIndex, const char* defaultExtension);
int32_t ShowPresetSaveDialog(const char* initialFile, const char* initialFolder, const char* filters,
                             int32_t filterIndex, const char* defaultExtension, int32_t overwritePrompt);
void GetWorkingFolder(char* buffer, int32_t size);
// After a preset dialog: the working folder becomes the preset folder and the chosen file's name
// the next dialog's initial name.
void RememberPresetDialog();
// Reads up to PLUGIN_PRESET_READ_LIMIT bytes of a file into the transfer buffer; the count, or
// -1 when it cannot be opened.
int32_t ReadPresetIntoTransfer(const char* path);
// Writes bytes as a new file (replacing an old one whole); false on failure.
bool WritePresetFile(const char* path, const uint8_t* data, int32_t bytes);

// =============================================================================================
// Little-endian fields and tags of blobs and files
// =============================================================================================
constexpr int32_t FX_TAG_BYTES = 32;
inline int32_t ReadLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteLe32(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}
// A tag: the text padded with spaces to 31 characters and a zero.
void WriteTag(uint8_t* out, const char* text);
bool TagIs(const uint8_t* data, const char* text);

// =============================================================================================
// State blobs and preset files (plugin_state.cpp), in the effect's layout: the bypass is
// parameter 0 and fileParams parameters follow in fileOrder
// =============================================================================================
struct PluginStateFormat {
  const char* const* allTags;     // versions 0 to 2 of the all-instances blob
  const char* const* oneTags;     // versions 0 to 2 of the one-instance blob
  const char* const* presetTags;  // versions 0 to 2 of the preset file
  const int32_t* fileOrder;       // the parameter of each file field
  int32_t fileParams;
  int32_t (*reserveInstance)(int32_t instance);  // null, or the memory of a loaded row: 0 or failed
  bool presetKeepsBusy;  // a preset load leaves the busy mark as it found it
  const char* filters;   // of the preset dialogs
  const char* extension;
  const char* saveTitle;
  const char* loadTitle;
};
extern const PluginStateFormat gStateFormat;

int32_t InstanceStateSize(int32_t instance);
int32_t WriteInstanceState(int32_t instance, uint8_t* out);
int32_t ReadInstanceState(int32_t instance, int32_t bytes, const uint8_t* data);  // 0 accepted, 1 not
bool ParsePreset(const uint8_t* data, int32_t bytes, int32_t* params);
int32_t BuildPreset(int32_t instance, uint8_t* out);
bool SavePresetTo(const char* path);
void LoadPresetFrom(const char* path);
void SavePresetFile();
void LoadPresetFile();
