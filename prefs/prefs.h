// Shared names of the preferences: the fixed-layout record written whole to the .prf file.
// Only the fields other subsystems read so far are named; the rest of the layout is kept as
// reserved bytes at their offsets until the preferences subsystem names them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

constexpr int PREFS_DEVICE_SLOTS = 60;
constexpr int PREFS_NAME_CHARS = 32;

struct SyncDeviceEntry {
  int32_t id;                    // device id, -1 none
  char name[PREFS_NAME_CHARS];   // device name
};

#pragma pack(push, 1)
struct PrefsRecord {
  char header[32];
  uint32_t version;
  int32_t outDeviceIds[PREFS_DEVICE_SLOTS];                    // output slot -> device id, -1 none
  char outDeviceNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  int32_t inDeviceIds[PREFS_DEVICE_SLOTS];                     // input slot -> device id, -1 none
  char inDeviceNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  SyncDeviceEntry syncDevices[6];
  int32_t reserved4572;
  int32_t outBufferSize;         // frames of an output device buffer
  int32_t outPreloadCount;       // output buffers queued ahead
  int32_t inBufferSize;          // frames of an input device buffer
  int32_t inPreloadCount;        // input buffers queued ahead
  int32_t hiPerformanceMme;
  int32_t pilvoProtocol;
  uint8_t reserved4600[6464 - 4600];
  int32_t sampleRate;
  int32_t bitResolution;
  int32_t dither;
  uint8_t reserved6476[6484 - 6476];
  char shadesPath[MAX_PATH];     // shades file loaded at start-up; empty = the standard graphics
  uint8_t reserved6744[7152 - 6744];
  int32_t forceSingleCpu;
  uint8_t reserved7156[7580 - 7156];
  int32_t smpteFormat;           // timecode frame format
  int32_t reserved7584;
  int32_t dialogPosition;        // message and dialog box position 0-9
  int32_t monitorConfig;         // 0 single, 1 dual left to right, 2 dual top to bottom
  uint8_t reserved7596[7668 - 7596];
  int32_t networkMode;           // network mode started at start-up
  int32_t reserved7672;
  int32_t wdm24Bit;
  int32_t reserved7680;
  uint8_t serialPort;            // serial port opened at start-up: 0 none, 1 or 2
  uint8_t reserved7685[7704 - 7685];
  int32_t asioProtocol;
  char asioDriverName[32];
  uint8_t reserved7740[7772 - 7740];
  int32_t autoAdvance;           // the scene list moves on after a space-bar recall
  int32_t disableSpaceRecall;    // the space bar recalls no scene
  uint8_t reserved7780[7804 - 7780];
  int32_t soloMode;
  int32_t fohSoloOutDevice;
  int32_t fohSoloLevel;
  uint32_t priorityClass;        // process priority class
  int32_t resolutionOverride;
  int32_t overrideWidth;
  int32_t overrideHeight;
  int32_t touchScreenMode;       // 2 = large title bars
  int32_t inputMeterTap;
  int32_t monSoloOutDevice;
  int32_t outputMeterTap;
  uint8_t reserved7848[7864 - 7848];
  int32_t linkTapPoint;
  int32_t linkTapPointEngine;
  int32_t fohSoloOffsetMixer;
  int32_t fohSoloOffsetChannel;
  int32_t soloTapPostFx;
  int32_t touchPanelShown;       // show the touch panel at start-up
  uint8_t reserved7888[7904 - 7888];
  int32_t shutdownSessionRecall; // save at close, open at start
  int32_t autosaveSeconds;       // background autosave period, 0 off
  uint8_t reserved7912[7936 - 7912];
  int32_t touchPanelLrgShown;    // show the large touch panel at start-up
  uint8_t reserved7940[7964 - 7940];
  int32_t monSoloLevel;
  uint8_t reserved7968[8268 - 7968];
  int32_t forceCpuBlocking;
  uint8_t reserved8272[4];
};
#pragma pack(pop)
static_assert(sizeof(PrefsRecord) == 8276);
static_assert(offsetof(PrefsRecord, outDeviceIds) == 36 && offsetof(PrefsRecord, outDeviceNames) == 276 &&
              offsetof(PrefsRecord, inDeviceIds) == 2196 && offsetof(PrefsRecord, inDeviceNames) == 2436 &&
              offsetof(PrefsRecord, syncDevices) == 4356 && offsetof(PrefsRecord, outBufferSize) == 4576 &&
              offsetof(PrefsRecord, outPreloadCount) == 4580 && offsetof(PrefsRecord, inBufferSize) == 4584 &&
              offsetof(PrefsRecord, inPreloadCount) == 4588 && offsetof(PrefsRecord, pilvoProtocol) == 4596 &&
              offsetof(PrefsRecord, sampleRate) == 6464 && offsetof(PrefsRecord, dither) == 6472 &&
              offsetof(PrefsRecord, forceSingleCpu) == 7152 && offsetof(PrefsRecord, wdm24Bit) == 7676 &&
              offsetof(PrefsRecord, asioProtocol) == 7704 && offsetof(PrefsRecord, asioDriverName) == 7708 &&
              offsetof(PrefsRecord, soloMode) == 7804 && offsetof(PrefsRecord, fohSoloLevel) == 7812 &&
              offsetof(PrefsRecord, inputMeterTap) == 7836 && offsetof(PrefsRecord, monSoloOutDevice) == 7840 &&
              offsetof(PrefsRecord, outputMeterTap) == 7844 && offsetof(PrefsRecord, linkTapPoint) == 7864 &&
              offsetof(PrefsRecord, soloTapPostFx) == 7880 && offsetof(PrefsRecord, monSoloLevel) == 7964 &&
              offsetof(PrefsRecord, forceCpuBlocking) == 8268);
static_assert(offsetof(PrefsRecord, shadesPath) == 6484 && offsetof(PrefsRecord, smpteFormat) == 7580 &&
              offsetof(PrefsRecord, dialogPosition) == 7588 && offsetof(PrefsRecord, monitorConfig) == 7592 &&
              offsetof(PrefsRecord, networkMode) == 7668 && offsetof(PrefsRecord, serialPort) == 7684 &&
              offsetof(PrefsRecord, autoAdvance) == 7772 && offsetof(PrefsRecord, disableSpaceRecall) == 7776 &&
              offsetof(PrefsRecord, priorityClass) == 7816 && offsetof(PrefsRecord, touchScreenMode) == 7832 &&
              offsetof(PrefsRecord, touchPanelShown) == 7884 && offsetof(PrefsRecord, shutdownSessionRecall) == 7904 &&
              offsetof(PrefsRecord, autosaveSeconds) == 7908 && offsetof(PrefsRecord, touchPanelLrgShown) == 7936);

extern PrefsRecord gPrefs;
// The built-in defaults of the fields named above (device slots unassigned, 1024-frame buffers).
void SetDefaultPreferences();

// =============================================================================================
// Preferences, F-key layouts and setup windows as the frame uses them
// =============================================================================================
// Reads the program folder + "KUV64.prf" over the built-in defaults (with 1); a missing or
// short file leaves the defaults. Requests an engine stop first.
void LoadPreferences(int useDefaultFile);
void ReopenPreferences();
void SavePreferences(int toDefaultFile);
void ClearDefaultPreferences();
extern char gMidiTemplateStartupPath[MAX_PATH];  // MIDI-control template opened at start-up

// Window kinds of the layouts.
enum WindowKind : int32_t {
  WK_MAIN = 0, WK_FULL, WK_ZOOM, WK_EXPLODED, WK_FX_CHOICES, WK_FX_PRE_PATCHES, WK_FX_POST_PATCHES,
  WK_FX_SOLO_PATCHES, WK_WIDE, WK_SCENES, WK_TOUCH_MIXER, WK_TOUCH_SECTION, WK_IOIH, WK_MONITOR_F,
};
struct FKeyLayoutSlot {
  int32_t x, y, width, height;  // the main window's place
  int32_t focusKind;            // WindowKind to focus
};
extern FKeyLayoutSlot gFKeySlots[2][13];  // main and alternate sets, slots 0-12
// 0 when read, 1 when cancelled or unreadable.
int32_t LoadFKeyFile(int useDefaultFile, int alternateSet);
void SaveFKeyFile(int toDefaultFile, int alternateSet);
void ClearDefaultFKeyFiles();
void RecallFKeyLayout(int slot);
// F1-F12 from the keyboard hook: Shift stores the layout, otherwise it is recalled.
void OnFunctionKey(int vk);
extern void (*gFunctionKeyHook)(int vk);  // observation seam: sees each key that acts
void FocusWindowKind(int kind);

void OpenAudioDeviceSetup();
void OpenMidiDeviceSetup();
void OpenSyncDeviceSetup();
void OpenPathSetup();
void OpenColorSetup();

constexpr int LABEL_COLOR_MIXERS = 25;
constexpr int LABEL_COLOR_CHANNELS = 150;
extern int32_t gLabelColors[LABEL_COLOR_MIXERS][LABEL_COLOR_CHANNELS];  // -1 = no colour
// Every label colour of all mixers becomes -1 and the mixer views are redrawn.
void ClearAllLabelColors();
void LoadCustomColors();

// =============================================================================================
// Setup-window frame: the skinned popup shared by the device, sync and path setup windows
// =============================================================================================
// A topmost popup of a class of its own (registered while it is open), a title bar with the
// window's title, the button bar from the skin under it, then rows of a label plate and a
// control. Button rectangles are relative to the button bar's top-left corner, edges inside.
constexpr int SETUP_MAX_ROWS = 20;
constexpr int SETUP_LABEL_CHARS = 48;
constexpr int SETUP_FIRST_ROW_OFFSET = 40;  // first row below the top of the button bar
constexpr int SETUP_ROW_HEIGHT = 32;
constexpr int SETUP_EDGE = 4;               // plates start and controls end this far from the edges
constexpr int SETUP_DROP_HEIGHT = 200;      // combo boxes with their list dropped

struct SetupFrame {
  const char* className;
  HWND window;                                    // null while closed
  HDC dc;                                         // kept while open
  HBITMAP backgroundTile;                         // "OBU_Bkgrnd_03", and its pattern brush
  HBRUSH background;
  HBITMAP buttonBar;                              // the window's button-bar bitmap
  HBITMAP plate;                                  // "OBU_BkPlate_01"
  SIZE barSize, plateSize;
  int rows;
  char title[96];
  char labels[SETUP_MAX_ROWS][SETUP_LABEL_CHARS]; // empty: a row without a plate
  int32_t destroying;                             // the window is being destroyed from outside
  HWND previousActive;                            // active before the window opened
};

// Registers the class, creates the hidden window (placed like a message box, sized for the
// bar and the rows) and loads its skin pieces. False, with everything undone, on failure.
bool CreateSetupFrame(SetupFrame& frame, const char* className, WNDPROC proc, const char* barName, int rows);
// Shows the window, disables the other windows and raises the modal flags.
void ShowSetupFrame(SetupFrame& frame);
// Gives the other windows back, clears the modal flags, destroys the window, unregisters the
// class and frees the skin pieces. Safe to call twice.
void CloseSetupFrame(SetupFrame& frame);
int SetupRowTop(const SetupFrame& frame, int row);
int SetupBarTop();
// A drop-down list right of the row's plate: width 0 reaches to the right edge.
HWND CreateSetupCombo(SetupFrame& frame, int row, int id, int width);
// Left x of a row's control.
int SetupControlLeft(const SetupFrame& frame);
void PaintSetupFrame(SetupFrame& frame, HDC dc);
// Handles a left click at the last click point: the title bar starts a move (0 returned),
// above the first row the button under it is returned (1-based index into buttons), else 0.
int SetupFrameClick(SetupFrame& frame, const RECT* buttons, int buttonCount);
// A combo box's selection change counts only when neither arrow key is held, so that stepping
// through a list with the keyboard does not apply each step.
bool SetupComboChoiceTaken();

// =============================================================================================
// Audio Device Setup
// =============================================================================================
constexpr int AUDIO_SETUP_ROWS_PER_PAGE = 12;
constexpr int AUDIO_SETUP_COMBO_FIRST = 1100;   // device combos 1100-1111
constexpr int AUDIO_SETUP_PRELOAD_COMBO = 1112;
constexpr int AUDIO_SETUP_BUFFER_COMBO = 1113;
constexpr int AUDIO_SETUP_PRELOAD_MAX = 6;      // "Preload Buffers" 1-6
constexpr int AUDIO_SETUP_BUFFER_SIZES = 6;     // "Buffer Size" 32 doubled 0-5 times
// Buttons of "Audio_AS_Btn_Bar_Y", relative to the bar.
enum AudioSetupButton : int { ASB_PAGE = 1, ASB_DIRECTION, ASB_CLEAR, ASB_CLOSE, ASB_OK };
extern const RECT kAudioSetupButtons[5];

// The window's working copies, taken from the preferences when it opens.
struct AudioSetupState {
  int32_t outIds[PREFS_DEVICE_SLOTS];
  char outNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  int32_t inIds[PREFS_DEVICE_SLOTS];
  char inNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  int32_t outBufferSize, outPreloadCount, inBufferSize, inPreloadCount;
  int32_t input;      // the direction shown: 0 outputs, 1 inputs
  int32_t pageStart;  // first slot of the page shown: 0, 12, 24, 36 or 48
};
extern AudioSetupState gAudioSetup;
extern HWND gAudioSetupWindow;                                 // null while closed
extern HWND gAudioSetupCombos[AUDIO_SETUP_ROWS_PER_PAGE];      // the page's device combos
extern HWND gAudioSetupPreloadCombo, gAudioSetupBufferCombo;
// Fills the shown page's device combos: "Not Assigned", then the devices of the direction
// shown, each selecting its slot's working assignment.
void FillDeviceCombos();
// The Ok action: the working copies into the preferences and the device buffers following.
void ApplyAudioDeviceSetup();
void CloseAudioDeviceSetup();
