// Shared names of timecode and sync: the timecode settings and conversions, the sync mode with
// its devices, the MTC input and its quarter-frame decoder, the sync lamp, the SMPTE time entry
// popup, the serial port and the time-of-day wait.
#pragma once

#include <cstdint>

#include "win32.h"

// =============================================================================================
// Timecode settings and conversions
// =============================================================================================
// Frame formats (gTcFormat): there is no format 7.
constexpr int32_t TC_FORMAT_30_NON_DROP = 1, TC_FORMAT_30_DROP = 2, TC_FORMAT_2997_NON_DROP = 3,
                  TC_FORMAT_2997_DROP = 4, TC_FORMAT_25 = 5, TC_FORMAT_24 = 6, TC_FORMAT_23976_NON_DROP = 8;
constexpr uint32_t SUBFRAMES_PER_FRAME = 80;

extern int32_t gTcFormat;          // TC_FORMAT_ value
extern int32_t gTcNominalFps;      // 30, 25 or 24 (derived from gTcFormat by SetSyncFrameFormat)
extern int32_t gTcDropFrame;       // 1 for the two drop-frame formats
extern int32_t gTcPullDown2997;    // 1 for 29.97 non-drop and drop
extern int32_t gTcPullDown23976;   // 1 for 23.976 non-drop
extern int32_t gTcStartOffset[5];  // the timecode at sample 0: subframes, frames, seconds, minutes, hours

struct SmpteTime {
  uint32_t totalFrames;  // frames since sample 0, before any offset, never drop-adjusted
  uint32_t subframes;    // 0-79
  uint32_t frames, seconds, minutes, hours;
};

// The conversions follow gTcFormat as it stands (a caller may set it directly). Sample positions
// are 64-bit so that a day of labels fits at every rate; results that count frames or subframes
// are 32-bit.
uint32_t TcNominalFps();
bool TcDropFrame();
uint32_t SamplesToFrames(uint64_t samples, uint32_t rate);
uint32_t SamplesToSubframes(uint64_t samples, uint32_t rate);
void SamplesToTimecode(uint64_t samples, uint32_t rate, SmpteTime* t, int noOffset);
// The smallest sample count whose frame (subframe) is the one given.
uint64_t FramesToSamples(uint64_t frames, uint32_t rate);
uint64_t SubframesToSamples(uint64_t subframes, uint32_t rate);
// The sample position of a label: offset taken off, drop-frame labels removed, subframes added.
uint64_t TimecodeToSamples(const SmpteTime& t, uint32_t rate);
// Sets the derived values (fps, drop frame, pull-down) from gTcFormat.
void ApplyTcFormatFlags();

// =============================================================================================
// Sync settings and devices
// =============================================================================================
enum SyncMode : int32_t {
  SYNC_OFF = 0, SYNC_GENERATE_SMPTE = 1, SYNC_GENERATE_MTC = 2, SYNC_GENERATE_BOTH = 3, SYNC_TRIGGER_SMPTE = 4,
  SYNC_TRIGGER_MTC = 5, SYNC_CHASE_SMPTE = 6, SYNC_CHASE_MTC = 7,
};
extern int32_t gSyncMode;
extern int32_t gSyncGenerateSmpte, gSyncTriggerSmpte, gSyncChaseSmpte;
extern int32_t gSyncGenerateMtc, gSyncTriggerMtc, gSyncChaseMtc;
extern int32_t gSyncGenerating, gSyncTriggering, gSyncChasing;
extern int32_t gMtcTriggerAdvance;      // seconds 1-10
extern int32_t gMtcTriggerDelayFrames;  // frames 0-100
extern int32_t gMtcLatencyAdjust;       // subframes 0-400
extern int32_t gMtcDelayFramesArmed;    // the delay count armed by the last chase start
extern int32_t gSmpteOutSlot, gSmpteInSlot;  // device slots of the SMPTE devices, -1 none

constexpr int SYNC_DEVICE_SMPTE_OUT = 0, SYNC_DEVICE_SMPTE_IN = 1, SYNC_DEVICE_MTC_OUT = 4, SYNC_DEVICE_MTC_IN = 5;
constexpr UINT SYNC_MODE_MENU_FIRST = 40166;  // + mode 1-7
constexpr UINT SYNC_ADVANCE_MENU = 40204, SYNC_DELAY_MENU = 40205, SYNC_LATENCY_MENU = 40203;
constexpr UINT SYNC_AUTO_FORMAT_MENU = 40206, SYNC_AUTO_STOP_MENU = 40214;
// The menu item of a frame format, 0 for a value that is none.
UINT SyncFormatMenuItem(int32_t format);

void InitSyncDevices();
void ReleaseSyncDevices();
void SetSyncFrameFormat(int format);
void SetSyncMode(int mode);
void PromptSmpteStartOffset();
void PromptSyncTriggerAdvance();
void PromptSyncDelayFrames();
void PromptSyncLatencyAdjust();
void UpdateSyncMenuText(int which);  // 0 advance, 1 delay, 2 latency
void ToggleSyncAutoFormatDetect();
void ToggleSyncAutoStopDetect();
// Combo boxes of the Sync Device Setup window: MTC in, MTC out, SMPTE in, SMPTE out, each
// selecting entry id + 1 of the ids given (in the order of the four boxes).
// Answers the start-offset popup in place of InputSmpteTime when set (tests).
extern int (*gSmpteInputHook)(HWND owner, int x, int y);
void FillSyncDeviceLists(HWND mtcIn, HWND mtcOut, HWND smpteIn, HWND smpteOut, const int32_t ids[4]);

// =============================================================================================
// MTC input, chase and lamps
// =============================================================================================
extern HMIDIIN gMtcIn;          // the input whose quarter frames are decoded, null none
extern int32_t gMtcInIsOwn;     // gMtcIn was opened here (not a shared MIDI-control input)
struct MtcDecoder {
  uint8_t quarterFrame[8];      // the last data byte of each piece
  int32_t nextPiece;            // 0-7
  int32_t fullFrameSeen;
  int32_t lastRateCode;
  int32_t detectedFormat;       // TC_FORMAT_ value, 7 for an unknown rate code
  int32_t mtcHours, mtcMinutes, mtcSeconds, mtcFrames;
};
extern MtcDecoder gMtcDecoder;
extern uint32_t gMtcPosition;   // hours << 24 | minutes << 16 | seconds << 8 | frames
extern int32_t gSyncActive;     // a chase or trigger runs
extern int32_t gSyncLampLit;
constexpr int MTC_TRANSPORT_FRAMES = 2;
extern int64_t gChaseStartMarker;  // the engine's sample where a chase started, -1 none yet

void ResetMtcDecoder();
int32_t OpenMtcInput();  // 0 open, 1 failure (warned)
void CloseMtcInput();
int32_t StartMtcChase();
void StopMtcChase();
void StopMtcTrigger();
void AssembleMtcQuarterFrame(DWORD_PTR message, DWORD_PTR time);
void UpdateSyncLamp();
void BlinkSyncLamp(int phase);
void ToggleSyncFromLamp(int which);
void LightSyncGenerateLamp();
void ClearSyncGenerateLamp();

// =============================================================================================
// SMPTE time entry popup
// =============================================================================================
struct SmpteEditRecord {
  int32_t editSubframes, editFrames, editSeconds, editMinutes, editHours;
};
struct SmpteLocks {
  int32_t lockSubframes, lockFrames, lockSeconds, lockMinutes, lockHours;
};
extern SmpteEditRecord gSmpteEdit;   // filled before InputSmpteTime, read after it accepted
extern SmpteLocks gSmpteLocks;
extern int32_t gSubframeLockFixed;   // the caller forbids unlocking the subframes
extern int32_t gSmpteAutoAdvance;    // the "DefKey" switch
extern char gSmpteInputTitle[41];
extern HWND gSmpteInputWindow;       // null while closed
// 0 accepted, 1 cancelled (or another popup is open).
int InputSmpteTime(HWND owner, int x, int y);
LRESULT SmpteInputWndProc(HWND, UINT, WPARAM, LPARAM);
void DestroySmpteInputWindow();
void PollSmpteInputDrag();
// Client rectangles of the popup's elements (field 0 subframes .. 4 hours).
RECT SmpteFieldRect(int field);
RECT SmpteLockRect(int field);
extern const RECT kSmpteOkRect, kSmpteZeroRect, kSmpteDefKeyRect;

// =============================================================================================
// Serial port and time-of-day wait
// =============================================================================================
extern int32_t gCommPort;      // 0 none, 1 COM1, 2 COM2
extern int32_t gCommBaudRate;  // bits per second
extern int32_t gCommByteSize;  // 7 or 8
extern int32_t gCommStopBits;  // 0 one, 1 one and a half, 2 two
extern int32_t gCommParity;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
extern HANDLE gCommHandle;     // null while closed
void OpenCommPort(int port);
void CloseCommPort();
// 0 taken, 1 refused by the device (warned; the port keeps its line settings).
int ApplyCommPortSettings();
void UpdateCommPortMenuText();
void FormatCommPortMenuText(char* out, int size);

// Holds the console in a notice until the wall clock shows t (0x00HHMMSS) or Escape.
void WaitForTimeOfDay(uint32_t t);
// The local time of day in seconds since midnight; tests replace it.
extern uint32_t (*gTimeOfDayClock)();
// The poll period of the wait; tests shorten it.
extern DWORD gTimeOfDayPollMs;
// 1 when the clock moving from `last` to `now` (seconds of the day) reached or passed target.
int TimeOfDayReached(uint32_t last, uint32_t now, uint32_t target);
