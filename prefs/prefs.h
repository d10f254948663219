// Shared names of the preferences: the fixed-layout record written whole to the .prf file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32.h"

constexpr int PREFS_DEVICE_SLOTS = 60;
constexpr int PREFS_NAME_CHARS = 32;

struct SyncDeviceEntry {
  int32_t id;                    // device id, -1 none
  char name[PREFS_NAME_CHARS];   // device name
};

constexpr uint32_t PREFS_VERSION = 11;
constexpr int PREFS_MIDI_CONTROL_PORTS = 3;

#pragma pack(push, 1)
// The record is the file image: 8276 bytes, little-endian, no padding. Fields marked "in place"
// are the live settings themselves; "copied" fields carry a live setting of another subsystem to
// and from the file; "saved only" ones are written from a live setting and never read back.
// A few fields also answer to an older name (the second member of each union).
struct PrefsRecord {
  char header[32];                                          // "KUV PREFERENCES STRUCT", not checked
  uint32_t version;                                         // PREFS_VERSION
  int32_t outDeviceIds[PREFS_DEVICE_SLOTS];                 // in place: output slot -> device id, -1 none
  char outDeviceNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  int32_t inDeviceIds[PREFS_DEVICE_SLOTS];                  // in place: input slot -> device id, -1 none
  char inDeviceNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  // [0] SMPTE output, [1] SMPTE input, [2] [3] unused, [4] MTC output, [5] MTC input
  SyncDeviceEntry syncDevices[6];
  int32_t reserved4572;
  int32_t outBufferSize;         // in place: frames of an output device buffer
  int32_t outPreloadCount;       // in place: output buffers queued ahead
  int32_t inBufferSize;          // in place: frames of an input device buffer
  int32_t inPreloadCount;        // in place: input buffers queued ahead
  int32_t hiPerformanceMme;      // in place: driver model DRV_HIPERF_MME
  int32_t pilvoProtocol;         // in place: driver model DRV_PILVO
  char reservedPaths[3][MAX_PATH];
  char sessionFolder[MAX_PATH];  // in place and copied: the session dialogs' folder
  char templateFolder[MAX_PATH]; // in place and copied: the mix-template dialogs' folder
  char undoFolder[MAX_PATH];     // in place: undo folder
  char reservedPath6160[MAX_PATH];
  int32_t legacyOptions[9];      // in place, read and written only
  int32_t midiControlInActive;   // copied: "Midi-Control In Active"
  int32_t midiControlOutActive;  // copied: "Midi-Control Out Active"
  int32_t sampleRate;            // copied: Hz
  int32_t bitResolution;         // copied: 16, 20 or 24
  int32_t dither;                // copied
  int32_t reserved6476[2];
  char shadesPath[MAX_PATH];     // saved only: shades file loaded at start-up; empty = standard graphics
  int32_t reserved6744;
  int32_t muteRampFrames;        // copied: default mute ramp in frames
  int32_t levelRampFrames;       // copied: default level ramp in frames
  int32_t sortFxChoices;         // in place: the FX Choices list is sorted
  int32_t reserved6760[2];       // written as 0
  int32_t keptValue6768;         // copied
  int32_t reserved6772;
  int32_t keptValue6776;         // copied
  char midiControlTemplatePath[MAX_PATH];  // copied: template (".mct") opened at start-up; empty none
  int32_t ctlInFadersOff;        // copied: Midi-Control In Filter
  int32_t ctlInMutesOff;
  int32_t ctlInSolosOff;
  int32_t ctlInBankChangeOff;
  int32_t reserved7056[6];       // written as 0
  int32_t ctlOutFadersOff;       // copied: Midi-Control Out Filter
  int32_t ctlOutMutesOff;
  int32_t ctlOutSolosOff;
  int32_t reserved7092[7];       // written as 0
  int32_t keptValue7120;         // copied
  int32_t meterActiveFull;       // copied: meters on in the Full view
  int32_t meterActiveOther;      // copied: meters on in the Exploded/Zoom/Wide/Touch views
  int32_t peakHoldMode;          // copied: 1 off, 2 infinite, 100 slow, 50 fast
  int32_t peakHoldOn;            // copied: 0 when peak hold is off, else 2
  int32_t meterResponse;         // copied: 1 slow, 2 med, 3 fast
  int32_t meterDecayA;           // copied: first meter fall step of the response
  int32_t meterDecayB;           // copied: second meter fall step
  int32_t forceSingleCpu;        // in place
  int32_t fullLabelPosition;     // in place: 0 top, 1 center, 2 bottom
  int32_t reserved7160;
  int32_t tempoSaved[4];         // saved only: tempo x 1000, numerator, denominator, tick resolution
  int32_t syncHookMode;          // saved only
  int32_t faderLaw;              // copied: FaderLaw
  int32_t customTaper[12];       // copied: the FaderTaper of FL_CUSTOM (6 values, 6 travel percents)
  int32_t controllerFollow;      // in place: 0 nothing, 1 hot channel, 2 Full, 3 Zoom, 4 Wide, 5 Touch
  int32_t panRampFrames;         // copied
  int32_t keptValue7244;         // copied
  int32_t syncAutoFormatDetect;  // copied: sync trigger settings
  int32_t syncRecordSrp;
  int32_t mtcTriggerDelayFrames;
  int32_t mtcLatencyAdjust;
  int32_t mtcTriggerAdvance;
  int32_t syncAutoStopDetect;
  int32_t privateInputMode;      // in place: 0 or 1
  int32_t tcpPort;               // copied: console-network TCP port, low 16 bits
  char keptPath7280[MAX_PATH];   // saved only
  int32_t reserved7540;
  int32_t dynFallbackValues[3];  // copied: dynamics values used when a channel's own are unset
  int32_t keptValues7556[2];     // copied
  int32_t keptValues7564[4];     // copied
  int32_t smpteFormat;           // saved only: timecode frame format 1-8
  int32_t keptValue7584;         // copied
  union {
    int32_t messageBoxPosition;  // copied: message and dialog box position 0-9
    int32_t dialogPosition;
  };
  union {
    int32_t monitorConfiguration;  // in place: 0 single, 1 dual left to right, 2 dual top to bottom
    int32_t monitorConfig;
  };
  int32_t reserved7596[2];
  char tcpHostName[64];          // copied: console-network host name or address
  int32_t networkMode;           // saved only: 0 off, 1 host, 2 remote
  int32_t reserved7672;
  int32_t wdm24Bit;              // in place: driver model DRV_WDM24
  int32_t reserved7680;
  union {
    int32_t commPort;            // saved only: serial port open when saved, 0 none, 1 or 2
    uint8_t serialPort;
  };
  int32_t commBaudRate;          // copied: serial settings
  int32_t commByteSize;
  int32_t commStopBits;
  int32_t commParity;
  int32_t asioProtocol;          // in place: driver model DRV_ASIO
  char asioDriverName[32];       // in place
  int32_t reserved7740;
  int32_t legacyChoices[2];      // copied: through SetLegacyChoiceSetting
  int32_t reserved7752;          // written as 0
  int32_t keptValue7756;         // copied
  int32_t reserved7760[3];
  union {
    int32_t sceneAutoAdvance;    // in place: the scene list moves on after a space-bar recall
    int32_t autoAdvance;
  };
  union {
    int32_t disableSpaceBarRecall;  // in place: the space bar recalls no scene
    int32_t disableSpaceRecall;
  };
  int32_t hotMarkerColor;        // copied: colour of the hot-channel marker
  int32_t reserved7784[5];
  int32_t soloMode;              // copied: 0 in place, 1 bus pre, 2 bus post, 3 and 4 mixed
  int32_t fohSoloOutDevice;      // copied
  int32_t fohSoloLevel;          // copied: gain-table index, 320 = 0 dB
  uint32_t priorityClass;        // in place: process priority class
  int32_t resolutionOverride;    // in place: override the usable screen size
  int32_t overrideWidth;
  int32_t overrideHeight;
  int32_t touchScreenMode;       // in place: 0 off, 1 touch screen mode, 2 with large title bars
  int32_t inputMeterTap;         // copied: 1 Src, 2 Pre-Fdr, 3 Pst-Fdr
  int32_t monSoloOutDevice;      // copied
  int32_t outputMeterTap;        // copied: 1 Src, 2 Pre-Fdr, 3 Pst-Fdr
  int32_t linkFullToHot;         // in place: views linked to the hot channel
  int32_t linkZoomToHot;
  int32_t linkWideToHot;
  int32_t linkExplodedToHot;
  int32_t linkTapPoint;          // copied: link record / play tap 0, 1 or 4
  int32_t linkTapPointEngine;    // copied: the engine's copy
  int32_t fohSoloOffsetMixer;    // copied: -1 none
  int32_t fohSoloOffsetChannel;  // copied: -1 none
  int32_t soloTapPostFx;         // copied
  union {
    int32_t touchPanelVisible;   // in place: the touch panel is shown at start-up
    int32_t touchPanelShown;
  };
  int32_t touchPanelRect[4];     // in place: x, y, width, height
  union {
    int32_t autoRecallShutdownSession;  // in place: save at close, open at start
    int32_t shutdownSessionRecall;
  };
  union {
    int32_t autoSaveDelaySeconds;  // in place: background autosave 0-300 s, 0 off
    int32_t autosaveSeconds;
  };
  int32_t microTouchXOffset;     // copied: touch calibration
  int32_t microTouchYOffset;
  int32_t microTouchResX;
  int32_t microTouchResY;
  int32_t disableSnap;           // in place: "Disable Default Value Snap-To"
  int32_t microTouchActive;      // in place
  union {
    int32_t touchPanelLrgVisible;  // in place: the large touch panel is shown at start-up
    int32_t touchPanelLrgShown;
  };
  int32_t touchPanelLrgRect[4];  // in place
  int32_t linkTouchToHot;        // in place
  int32_t win8Touch;             // in place
  int32_t monSoloLevel;          // copied
  int32_t monSoloOffsetMixer;    // copied
  int32_t monSoloOffsetChannel;  // copied
  int32_t ioihActive;            // copied: I/O interface TCP/IP control
  uint16_t ioihPort;             // copied
  char ioihAddress[66];          // copied: name or dotted address, 64 characters used
  int32_t linkMonitorFToMixer;   // in place
  int32_t midiControlOutIds[PREFS_MIDI_CONTROL_PORTS];   // in place: MIDI output device id, -1 none
  char midiControlOutNames[PREFS_MIDI_CONTROL_PORTS][PREFS_NAME_CHARS];
  int32_t midiControlInIds[PREFS_MIDI_CONTROL_PORTS];    // in place: MIDI input device id, -1 none
  char midiControlInNames[PREFS_MIDI_CONTROL_PORTS][PREFS_NAME_CHARS];
  int32_t forceCpuBlocking;      // in place
  int32_t touchFlickReverse;     // in place
};
#pragma pack(pop)
static_assert(sizeof(PrefsRecord) == 8276);
#define PREFS_AT(field, offset) static_assert(offsetof(PrefsRecord, field) == (offset), #field)
PREFS_AT(version, 32); PREFS_AT(outDeviceIds, 36); PREFS_AT(outDeviceNames, 276); PREFS_AT(inDeviceIds, 2196);
PREFS_AT(inDeviceNames, 2436); PREFS_AT(syncDevices, 4356); PREFS_AT(reserved4572, 4572);
PREFS_AT(outBufferSize, 4576); PREFS_AT(outPreloadCount, 4580); PREFS_AT(inBufferSize, 4584);
PREFS_AT(inPreloadCount, 4588); PREFS_AT(hiPerformanceMme, 4592); PREFS_AT(pilvoProtocol, 4596);
PREFS_AT(reservedPaths, 4600); PREFS_AT(sessionFolder, 5380); PREFS_AT(templateFolder, 5640);
PREFS_AT(undoFolder, 5900); PREFS_AT(reservedPath6160, 6160); PREFS_AT(legacyOptions, 6420);
PREFS_AT(midiControlInActive, 6456); PREFS_AT(midiControlOutActive, 6460); PREFS_AT(sampleRate, 6464);
PREFS_AT(bitResolution, 6468); PREFS_AT(dither, 6472); PREFS_AT(reserved6476, 6476); PREFS_AT(shadesPath, 6484);
PREFS_AT(reserved6744, 6744); PREFS_AT(muteRampFrames, 6748); PREFS_AT(levelRampFrames, 6752);
PREFS_AT(sortFxChoices, 6756); PREFS_AT(reserved6760, 6760); PREFS_AT(keptValue6768, 6768);
PREFS_AT(reserved6772, 6772); PREFS_AT(keptValue6776, 6776); PREFS_AT(midiControlTemplatePath, 6780);
PREFS_AT(ctlInFadersOff, 7040); PREFS_AT(ctlInMutesOff, 7044); PREFS_AT(ctlInSolosOff, 7048);
PREFS_AT(ctlInBankChangeOff, 7052); PREFS_AT(reserved7056, 7056); PREFS_AT(ctlOutFadersOff, 7080);
PREFS_AT(ctlOutMutesOff, 7084); PREFS_AT(ctlOutSolosOff, 7088); PREFS_AT(reserved7092, 7092);
PREFS_AT(keptValue7120, 7120); PREFS_AT(meterActiveFull, 7124); PREFS_AT(meterActiveOther, 7128);
PREFS_AT(peakHoldMode, 7132); PREFS_AT(peakHoldOn, 7136); PREFS_AT(meterResponse, 7140);
PREFS_AT(meterDecayA, 7144); PREFS_AT(meterDecayB, 7148); PREFS_AT(forceSingleCpu, 7152);
PREFS_AT(fullLabelPosition, 7156); PREFS_AT(reserved7160, 7160); PREFS_AT(tempoSaved, 7164);
PREFS_AT(syncHookMode, 7180); PREFS_AT(faderLaw, 7184); PREFS_AT(customTaper, 7188);
PREFS_AT(controllerFollow, 7236); PREFS_AT(panRampFrames, 7240); PREFS_AT(keptValue7244, 7244);
PREFS_AT(syncAutoFormatDetect, 7248); PREFS_AT(syncRecordSrp, 7252); PREFS_AT(mtcTriggerDelayFrames, 7256);
PREFS_AT(mtcLatencyAdjust, 7260); PREFS_AT(mtcTriggerAdvance, 7264); PREFS_AT(syncAutoStopDetect, 7268);
PREFS_AT(privateInputMode, 7272); PREFS_AT(tcpPort, 7276); PREFS_AT(keptPath7280, 7280);
PREFS_AT(reserved7540, 7540); PREFS_AT(dynFallbackValues, 7544); PREFS_AT(keptValues7556, 7556);
PREFS_AT(keptValues7564, 7564); PREFS_AT(smpteFormat, 7580); PREFS_AT(keptValue7584, 7584);
PREFS_AT(messageBoxPosition, 7588); PREFS_AT(monitorConfiguration, 7592); PREFS_AT(reserved7596, 7596);
PREFS_AT(tcpHostName, 7604); PREFS_AT(networkMode, 7668); PREFS_AT(reserved7672, 7672); PREFS_AT(wdm24Bit, 7676);
PREFS_AT(reserved7680, 7680); PREFS_AT(commPort, 7684); PREFS_AT(commBaudRate, 7688);
PREFS_AT(commByteSize, 7692); PREFS_AT(commStopBits, 7696); PREFS_AT(commParity, 7700);
PREFS_AT(asioProtocol, 7704); PREFS_AT(asioDriverName, 7708); PREFS_AT(reserved7740, 7740);
PREFS_AT(legacyChoices, 7744); PREFS_AT(reserved7752, 7752); PREFS_AT(keptValue7756, 7756);
PREFS_AT(reserved7760, 7760); PREFS_AT(sceneAutoAdvance, 7772); PREFS_AT(disableSpaceBarRecall, 7776);
PREFS_AT(hotMarkerColor, 7780); PREFS_AT(reserved7784, 7784); PREFS_AT(soloMode, 7804);
PREFS_AT(fohSoloOutDevice, 7808); PREFS_AT(fohSoloLevel, 7812); PREFS_AT(priorityClass, 7816);
PREFS_AT(resolutionOverride, 7820); PREFS_AT(overrideWidth, 7824); PREFS_AT(overrideHeight, 7828);
PREFS_AT(touchScreenMode, 7832); PREFS_AT(inputMeterTap, 7836); PREFS_AT(monSoloOutDevice, 7840);
PREFS_AT(outputMeterTap, 7844); PREFS_AT(linkFullToHot, 7848); PREFS_AT(linkZoomToHot, 7852);
PREFS_AT(linkWideToHot, 7856); PREFS_AT(linkExplodedToHot, 7860); PREFS_AT(linkTapPoint, 7864);
PREFS_AT(linkTapPointEngine, 7868); PREFS_AT(fohSoloOffsetMixer, 7872); PREFS_AT(fohSoloOffsetChannel, 7876);
PREFS_AT(soloTapPostFx, 7880); PREFS_AT(touchPanelVisible, 7884); PREFS_AT(touchPanelRect, 7888);
PREFS_AT(autoRecallShutdownSession, 7904); PREFS_AT(autoSaveDelaySeconds, 7908);
PREFS_AT(microTouchXOffset, 7912); PREFS_AT(microTouchYOffset, 7916); PREFS_AT(microTouchResX, 7920);
PREFS_AT(microTouchResY, 7924); PREFS_AT(disableSnap, 7928); PREFS_AT(microTouchActive, 7932);
PREFS_AT(touchPanelLrgVisible, 7936); PREFS_AT(touchPanelLrgRect, 7940); PREFS_AT(linkTouchToHot, 7956);
PREFS_AT(win8Touch, 7960); PREFS_AT(monSoloLevel, 7964); PREFS_AT(monSoloOffsetMixer, 7968);
PREFS_AT(monSoloOffsetChannel, 7972); PREFS_AT(ioihActive, 7976); PREFS_AT(ioihPort, 7980);
PREFS_AT(ioihAddress, 7982); PREFS_AT(linkMonitorFToMixer, 8048); PREFS_AT(midiControlOutIds, 8052);
PREFS_AT(midiControlOutNames, 8064); PREFS_AT(midiControlInIds, 8160); PREFS_AT(midiControlInNames, 8172);
PREFS_AT(forceCpuBlocking, 8268); PREFS_AT(touchFlickReverse, 8272);
#undef PREFS_AT

extern PrefsRecord gPrefs;

// ---- The file image ----
constexpr size_t PREFS_FILE_MAX_READ = 8308;   // the record and its in-memory trailer
constexpr size_t PREFS_VERSION_END = 36;       // a file must hold its version
constexpr uint32_t PREFS_OLDEST_VERSION = 10;  // 36 device slots per direction
// Domains of the checked fields.
constexpr int32_t PREFS_MAX_DEVICE_ID = 0xFFFF;
constexpr int32_t PREFS_MAX_PRELOAD = 6;
constexpr int32_t PREFS_SOLO_LEVEL_MIN = 200, PREFS_SOLO_LEVEL_MAX = 398;
constexpr int32_t PREFS_MIXERS = 25, PREFS_CHANNELS = 150;
constexpr int32_t PREFS_MAX_SCREEN_SIDE = 16384;
constexpr int32_t PREFS_MAX_AUTOSAVE_SECONDS = 300;
enum PrefsParseResult : int { PREFS_PARSE_OK = 0, PREFS_PARSE_SHORT, PREFS_PARSE_OUTDATED };
// Lays the file's bytes (at most PREFS_FILE_MAX_READ used) over the record: version 11 and
// later as they are, version 10 with its 36 device slots moved into place. Nothing is copied
// from a file too short to hold its version or older than version 10.
int ParsePreferencesImage(const uint8_t* data, size_t size, PrefsRecord& record);
// Ends every text inside its field and gives each value outside its domain the default
// record's value (the autosave period is held at its range's ends).
void CheckPreferencesDomains(PrefsRecord& record, const PrefsRecord& defaults);
// The fixed defaults of every field (live-valued fields at their start values).
void DefaultPreferences(PrefsRecord& record);

// The program folder + "Mix/", where sessions and templates start (empty before the program
// folder is known or when it leaves no room).
void DefaultMixFolder(char* folder);
// The built-in defaults of the fields named above (device slots unassigned, 1024-frame buffers).
void SetDefaultPreferences();

// =============================================================================================
// Preferences, F-key layouts and setup windows as the frame uses them
// =============================================================================================
// Reads the program folder + "KUV64.prf" (with 1) or a file chosen in the open dialog over the
// defaults, and copies the carried settings out. A damaged, unreadable or outdated file says so
// and changes nothing; a missing default file gives the defaults.
void LoadPreferences(int useDefaultFile);
// Closes the session and the devices, reads a chosen file and reopens what depends on it.
void ReopenPreferences();
// Writes the record, the carried settings copied in, to the default file (after a question) or
// to a file chosen in the save dialog.
void SavePreferences(int toDefaultFile);
// Deletes the default file after a question; the settings stay.
void ClearDefaultPreferences();

enum PrefsReadResult : int { PREFS_READ_OK = 0, PREFS_READ_NO_FILE, PREFS_READ_FAILED, PREFS_READ_OUTDATED };
// Reads and checks a file into record, which first takes the defaults (live-valued fields from
// their live settings). Nothing else changes.
int ReadPreferencesFile(const char* path, PrefsRecord& record);
// The fixed defaults, with the live-valued fields at their live settings' current values.
void LiveDefaultPreferences(PrefsRecord& record);
// The carried settings: into the record before writing, out of gPrefs after reading.
void CopyLiveSettingsToRecord(PrefsRecord& record);
void CopyRecordToLiveSettings();
extern char gPrefsPath[MAX_PATH];         // the file last read or written
extern char gPrefsDialogName[MAX_PATH];   // the name the preferences dialogs start with
// The system's own message box ("Preferences File Is Outdated!"); tests replace it.
extern int (*gPrefsSystemBox)(HWND owner, const char* text, const char* caption, UINT type);
// What ReopenPreferences calls around the read, in its order; tests replace them.
struct PrefsReopenOps {
  int32_t (*closeSession)(int quiet, int forgetName, int loadDefaults);
  void (*closeMidiControlPorts)();
  void (*releaseSyncDevices)();
  void (*closeAsioDriver)();
  void (*verifyDeviceAssignments)();
  int32_t (*syncDeviceBuffers)();
  void (*openMidiControlPorts)();
  void (*initSyncDevices)();
  void (*refreshMenuChecks)();
  void (*updateMainTitleStrip)(int force);
  void (*openAsioDriver)();
  void (*openMidiControlTemplate)(const char* path);
  void (*openCommPort)(int port);
  void (*setPriorityClassOption)(DWORD priorityClass, int force);
  void (*setProcessAffinity)(DWORD_PTR mask);
};
extern PrefsReopenOps gPrefsReopenOps;
extern char gMidiTemplateStartupPath[MAX_PATH];  // MIDI-control template opened at start-up

// ---- What the preferences and F-key files share ----
// A settings file kind's dialogs: titles, the remembered folder and name (MAX_PATH each), the
// filter of the dialogs' list and the default extension.
struct SettingsDialog {
  const char* openTitle;
  const char* saveTitle;
  char* folder;
  char* name;
  int filter;
  const char* extension;
};
// The open (save 0) or save dialog (overwrite confirmation, at the cursor; an empty folder
// starts as the program folder): 1 with the chosen path in path (MAX_PATH), 0 when cancelled.
// The chosen folder and name start the next dialog. Tests answer through gFileDialogHook.
int ChooseSettingsFile(int save, const SettingsDialog& dialog, char* path);
extern const char kTroubleReadingText[];  // "Trouble Reading File!"
void WarnSettings(const char* text);      // caption "WARNING!"
// An Ok / Cancel question with caption "NOTICE!": true when answered Ok.
bool AskSettingsQuestion(const char* text);
// At most capacity bytes of a file into buffer: PREFS_READ_OK, PREFS_READ_NO_FILE (it cannot
// be opened) or PREFS_READ_FAILED.
int ReadSettingsBytes(const char* path, uint8_t* buffer, size_t capacity, size_t* size);
// Writes a file whole, the old one kept on failure, which is reported (the create or the
// write message): true when written.
bool WriteSettingsFile(const char* path, const void* data, size_t bytes);

// Window kinds: the number each top-level window has in the function-key layouts (stored in
// the files). 4, 5, 10, 12-14 and 16 are reserved; 15 and above 21 are not kinds.
enum WindowKind : int32_t {
  WK_MAIN = 0,
  WK_FULL = 1,
  WK_ZOOM = 2,
  WK_EXPLODED = 3,
  WK_FX_CHOICES = 6,
  WK_FX_PRE_PATCHES = 7,
  WK_FX_POST_PATCHES = 8,
  WK_FX_SOLO_PATCHES = 9,
  WK_WIDE = 11,
  WK_SCENES = 17,
  WK_TOUCH_MIXER = 18,
  WK_TOUCH_SECTION = 19,
  WK_IOIH = 20,
  WK_MONITOR_F = 21,
};
constexpr int WK_LAST = 21;

// ---------------------------------------------------------------------------------------------
// Function-key layouts: two records (main, alternate) of 13 slots each, slot 0 the start-up
// layout and 1-12 the keys F1-F12. The record is the file's image: 1725 little-endian int32.
// ---------------------------------------------------------------------------------------------
constexpr int FKEY_SLOTS = 13;
constexpr int32_t FKEY_VERSION = 11;
constexpr int32_t FKEY_SHOWN = 5;              // shown value of a view or window block
constexpr int32_t FKEY_MAXIMIZED = 16777216;   // mainMaximized of a maximised main window
constexpr size_t FKEY_RECORD_BYTES = 6900;
constexpr size_t FKEY_READ_BYTES = 6932;       // the record and the 32-byte trailer text
extern const char kFKeyHeaderText[32];         // "BRENNOVAX F-KEY STRUCT", spaces to 31, NUL
extern const char kFKeyTrailerText[32];        // "BRENNOVAX END STRUCT", spaces to 32

struct FKeyViewBlock {
  int32_t shown[FKEY_SLOTS], x[FKEY_SLOTS], y[FKEY_SLOTS], width[FKEY_SLOTS], height[FKEY_SLOTS];
  int32_t firstChannel[FKEY_SLOTS];  // channel of the first strip shown (Monitor F: the strip)
  int32_t scrollY[FKEY_SLOTS];       // vertical scroll offset in pixels
};
struct FKeyWindowBlock {
  int32_t shown[FKEY_SLOTS], x[FKEY_SLOTS], y[FKEY_SLOTS], width[FKEY_SLOTS], height[FKEY_SLOTS];
};
// Indices of the view blocks and window blocks, in file order.
enum FKeyViewIndex { FKV_FULL, FKV_ZOOM, FKV_WIDE, FKV_EXPLODED, FKV_TOUCH, FKV_MONITOR_F, FKV_COUNT = 8 };
enum FKeyWindowIndex {
  FKW_FX_CHOICES, FKW_FX_PRE_PATCHES, FKW_FX_POST_PATCHES, FKW_SCENES, FKW_RESERVED_4, FKW_RESERVED_5,
  FKW_FX_SOLO_PATCHES, FKW_IOIH, FKW_COUNT = 12
};

struct FKeyRecord {
  char header[32];
  int32_t version;
  int32_t focusKind[FKEY_SLOTS];      // WindowKind activated after the recall
  int32_t mainMaximized[FKEY_SLOTS];  // FKEY_MAXIMIZED or 0
  int32_t mainX[FKEY_SLOTS], mainY[FKEY_SLOTS], mainWidth[FKEY_SLOTS], mainHeight[FKEY_SLOTS];
  FKeyViewBlock views[FKV_COUNT];
  FKeyWindowBlock windows[FKW_COUNT];
  int32_t hotChannel[FKEY_SLOTS];
  int32_t reserved[4][FKEY_SLOTS];
  int32_t currentMixer[FKEY_SLOTS];  // 0 FOH, 1-24 MON
  // The recall properties (F-Key Properties).
  int32_t restoreScroll[FKEY_SLOTS];
  int32_t restoreFirstChannel[FKEY_SLOTS];
  int32_t recallMixer[FKEY_SLOTS];
  int32_t recallHotChannel[FKEY_SLOTS];
};
static_assert(sizeof(FKeyRecord) == FKEY_RECORD_BYTES, "the record is the file's image");

extern FKeyRecord gFKeyRecords[2];  // [0] main, [1] alternate
extern char gFKeyDialogName[MAX_PATH];  // the name the F-key dialogs start with (gFKeyDialogFolder)

// 0 when a file was read, 1 when the dialog was cancelled, the file could not be opened or the
// read failed. A missing or unopenable file leaves the defaults; a damaged one changes nothing.
int32_t LoadFKeyFile(int useDefaultFile, int alternateSet);
// Captures the current arrangement into slot 0 and writes the record (to the set's default file
// or to a file chosen in a dialog).
void SaveFKeyFile(int toDefaultFile, int alternateSet);
// "Save Default": the main set after its question, then, only when that was answered Ok, the
// alternate set.
void SaveDefaultFKeyFiles();
void ClearDefaultFKeyFiles();
// A file image checked whole and copied into target (0); 1 when it is not a sound F-key file
// (target unchanged). A version-10 image gets the default recall properties; a mixer, channel,
// first strip, scroll offset or rectangle value outside its domain keeps target's value.
int ApplyFKeyFile(const uint8_t* data, size_t size, FKeyRecord& target);
// The 6900 bytes written for a record, header and version set.
std::vector<uint8_t> BuildFKeyFile(const FKeyRecord& record);

// Default layouts for slots 0-6 from the screen and skin sizes; slots 7-12 copies of slot 0.
void SetFKeyDefaults(int alternateSet);
void CopyFKeySlotToLater(int alternateSet);
// The same on any record (the reader fills a scratch record before it reads into it).
void FillFKeyDefaults(FKeyRecord& record);
void CopyFKeySlotToLater(FKeyRecord& record);
// Capture the current arrangement into slot 0 / slot 1-12 (the alternate record while Alt is
// held; storing opens F-Key Properties); recall slot 0-12.
void CaptureFKeyStartLayout(int alternateSet);
void StoreFKeyLayout(int slot);
void RecallFKeyLayout(int slot);
// F1-F12 from the keyboard hook, the views and the touch panels: Shift stores, else recall.
void OnFunctionKey(int vk);
extern void (*gFunctionKeyHook)(int vk);  // observation seam: sees each key that acts

// Window kinds of windows: 0 when none matches; WindowOfKind gives the main window for a kind
// that is not listed; FocusWindowKind does nothing for a reserved kind or another number.
int32_t ActiveWindowKind();
int32_t WindowKindOf(HWND window);
HWND WindowOfKind(int kind);
void FocusWindowKind(int kind);

// The start-up rectangle (slot 0 of the main record) of a view or tool window kind, in screen
// coordinates; false for a kind without a block. A view's creation writes its snapped width
// back with SetFKeyStartWidth.
bool GetFKeyWindowRect(int windowKind, RECT* out);
void SetFKeyStartWidth(int windowKind, int32_t width);
// The rectangle of a view whose width is whole strips: GetFKeyWindowRect with the width snapped
// to n strips (n = width / stripWidth, 0 becomes 1, at most maxStrips) plus the frame width, and
// that width written back into slot 0.
RECT SnapFKeyStartRect(int windowKind, int32_t stripWidth, int32_t maxStrips, int32_t frameWidth);
// The shown, x, y, width and height arrays of a kind's block (a view block or a window block);
// false for a kind without one (the main window, the touch section, reserved kinds).
struct FKeyPlaceArrays {
  int32_t *shown, *x, *y, *width, *height;
};
bool FKeyPlaceOfKind(FKeyRecord& record, int kind, FKeyPlaceArrays* out);
// A stored rectangle made safe to place a window at: width and height 1..the screen's, the top
// edge on the screen and at least 40 pixels of the window's width on it.
RECT KeepFKeyRectOnScreen(int32_t x, int32_t y, int32_t width, int32_t height);

// F-Key Properties: edits the four recall properties of one slot of one record; modal.
void OpenFKeyProperties(FKeyRecord* record, int slot);
extern HWND gFKeyPropertiesWindow;  // null while closed
// Its buttons and switches in client coordinates, edges inside, in hit-test order.
enum FKeyPropertiesHit : int {
  FKP_OK, FKP_CLOSE, FKP_RESTORE_SCROLL, FKP_RESTORE_FIRST_CHANNEL, FKP_RECALL_MIXER, FKP_RECALL_HOT_CHANNEL, FKP_COUNT
};
extern const RECT kFKeyPropertiesRects[FKP_COUNT];

// The effect group file (LoadFxGroups / SaveFxGroups): the image of the live tables, and an
// image applied to the loaded choices (0; 1 for a foreign or damaged image, which changes nothing).
std::vector<uint8_t> BuildFxGroupFile();
int ApplyFxGroupFile(const uint8_t* data, size_t size);

void OpenAudioDeviceSetup();
void OpenMidiDeviceSetup();
void OpenSyncDeviceSetup();
void OpenPathSetup();
// Color Setup (command 40403): the 16 label colours and the hot-marker colour.
void OpenColorSetup();
void CloseColorSetup();  // as its Close button: nothing applied
extern HWND gColorSetupWindow;  // null while closed

constexpr int LABEL_COLOR_MIXERS = 25;
constexpr int LABEL_COLOR_CHANNELS = 150;
extern int32_t gLabelColors[LABEL_COLOR_MIXERS][LABEL_COLOR_CHANNELS];  // -1 = no colour
// Every label colour of all mixers becomes -1 and the mixer views are redrawn.
void ClearAllLabelColors();
// A label-colour index as stored: -1 none, 0-15 a colour; anything else reads as -1.
inline int32_t CheckedLabelColor(int32_t index) { return index >= -1 && index <= 15 ? index : -1; }
// Select Label Color (channel memory menu 19572): sets the channel's colour, or the selected
// channels' when it is selected, in all mixers or (Alt) the current one.
void OpenLabelColorPicker(int channel);
extern HWND gLabelColorPickerWindow;  // null while closed
// The 16 label colours kept in "KUV64_CustomColor.dat" of the program folder: loaded at start-up
// (a missing, short or foreign file keeps the colours; the last two are reported), saved after
// Color Setup's Ok (a failed write keeps the previous file). The image functions are the file's
// 128 bytes: apply gives 0, or 1 when it is not a whole colour file (nothing changes).
void LoadCustomColors();
void SaveCustomColors();
std::vector<uint8_t> BuildCustomColorFile();
int ApplyCustomColorFile(const uint8_t* data, size_t size);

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
// Destroys the window, unregisters the class, frees the skin pieces, gives the other windows
// back, clears the modal flags and activates the window active before. Safe to call twice.
void CloseSetupFrame(SetupFrame& frame);
// The modal state of a setup window: every other console window disabled, menu commands and
// function keys held off; leaving it activates previousActive (the main window when gone).
void EnterSetupModal();
void LeaveSetupModal(HWND previousActive);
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

// =============================================================================================
// Midi Device Setup
// =============================================================================================
constexpr int MIDI_SETUP_IN_COMBO_FIRST = 1150;   // input combos 1150-1152
constexpr int MIDI_SETUP_OUT_COMBO_FIRST = 1200;  // output combos 1200-1202
constexpr int MIDI_SETUP_GROUP_SPACING = 82;      // from one port's rows to the next port's
enum MidiSetupButton : int { MSB_CLEAR = 1, MSB_CLOSE, MSB_OK };
extern const RECT kMidiSetupButtons[3];
struct MidiSetupState {
  int32_t inIds[PREFS_MIDI_CONTROL_PORTS];
  char inNames[PREFS_MIDI_CONTROL_PORTS][PREFS_NAME_CHARS];
  int32_t outIds[PREFS_MIDI_CONTROL_PORTS];
  char outNames[PREFS_MIDI_CONTROL_PORTS][PREFS_NAME_CHARS];
};
extern MidiSetupState gMidiSetup;
extern HWND gMidiSetupWindow;  // null while closed
extern HWND gMidiSetupInCombos[PREFS_MIDI_CONTROL_PORTS], gMidiSetupOutCombos[PREFS_MIDI_CONTROL_PORTS];
// The Ok action: the ports close, the working assignment goes into the preferences, the ports open.
void ApplyMidiDeviceSetup();
void CloseMidiDeviceSetup();

// =============================================================================================
// Sync Device Setup
// =============================================================================================
// Combos in row order: MTC in, MTC out, SMPTE in, SMPTE out; the buttons are the Midi Device
// Setup's (MidiSetupButton).
constexpr int SYNC_SETUP_COMBOS = 4;
constexpr int SYNC_SETUP_COMBO_IDS[SYNC_SETUP_COMBOS] = {1210, 1212, 1214, 1216};
extern const int kSyncSetupRecordEntries[SYNC_SETUP_COMBOS];  // syncDevices entries 5, 4, 1, 0
struct SyncSetupState {
  int32_t ids[SYNC_SETUP_COMBOS];
  char names[SYNC_SETUP_COMBOS][PREFS_NAME_CHARS];
};
extern SyncSetupState gSyncSetup;
extern HWND gSyncSetupWindow;  // null while closed
extern HWND gSyncSetupCombos[SYNC_SETUP_COMBOS];
// The Ok action: the sync devices released, the working choices stored, the devices initialised.
void ApplySyncDeviceSetup();
void CloseSyncDeviceSetup();

// =============================================================================================
// Default File Path Setup
// =============================================================================================
constexpr int PATH_SETUP_FIELDS = 3;
enum PathSetupField : int { PATH_FIELD_SESSION = 0, PATH_FIELD_TEMPLATE, PATH_FIELD_UNDO };
extern const int kPathSetupEditIds[PATH_SETUP_FIELDS];  // 1300, 1306, 1310
// Buttons of "Audio_PS_Btn_Bar_Y", relative to the bar.
enum PathSetupButton : int { PSB_BROWSE = 1, PSB_CURRENT, PSB_DEFAULTS, PSB_CLOSE, PSB_OK };
extern const RECT kPathSetupButtons[5];
extern HWND gPathSetupWindow;                     // null while closed
extern HWND gPathSetupEdits[PATH_SETUP_FIELDS];
// Acts as a click on the button (PathSetupButton) would.
void PressPathSetupButton(int button);
void ClosePathSetup();
