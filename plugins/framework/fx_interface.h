// The native effect plug-in interface: the host record the console shares with every native
// plug-in, the command codes the console sends through FxMainHandler, the request codes a plug-in
// sends back with SendMessage, and the four exports. Both sides build against this header; it
// needs nothing but the language's standard library.
#pragma once

#include <cstddef>
#include <cstdint>

// =============================================================================================
// Host record: one block of 680 bytes shared by the console and every native plug-in. The byte
// offsets are the interface. qword fields hold 64-bit pointers or window / font handles.
// =============================================================================================
struct HostRecord {
  uint64_t requestWindow;          // +0   window that receives plug-in requests
  uint64_t uiFont;                 // +8   the console's UI font
  int32_t interfaceVersion;        // +16  FX_INTERFACE_VERSION
  int32_t reserved20;              // +20  0
  int32_t cmdArg0;                 // +24  command argument 0 (mostly the instance index)
  int32_t cmdArg1;                 // +28  command argument 1; byte count out of FXCMD_GET_STATE
  int32_t cmdArg2;                 // +32  command argument 2; result of FXCMD_SET_STATE / PEER_STATE
  int32_t cmdArg3;                 // +36  command argument 3
  int32_t cmdArg4;                 // +40  command argument 4; side-chain source out of FXCMD_START
  int32_t reserved44[3];           // +44  0
  uint64_t dataPtr;                // +56  state blob in or out, tempo-map rows, side-chain buffer
  uint64_t filePath;               // +64  FXCMD_GET_STATE: path of the file being written, or 0
  uint64_t reserved72[4];          // +72  0
  uint64_t parentWindow;           // +104 FXCMD_OPEN_EDITOR: the window that asked for the editor
  uint64_t reserved112;            // +112 0
  int32_t reqArg0;                 // +120 request argument 0; answer of FRAMES/SAMPLES conversions
  int32_t reqArg1;                 // +124 request argument 1
  int32_t reqArg2;                 // +128 request argument 2
  int32_t reqArg3;                 // +132 request argument 3; answer of PROMPT_TEXT / MESSAGE_BOX
  int32_t reqArg4;                 // +136 request argument 4
  int32_t reqArg5;                 // +140 request argument 5
  int32_t reqArg6;                 // +144 request argument 6
  int32_t reqArg7;                 // +148 request argument 7
  uint64_t reqText;                // +152 request pointer 0: text, buffer or data of a request
  uint64_t reqCaption;             // +160 request pointer 1: caption of a prompt or message box
  uint64_t reqHint;                // +168 request pointer 2: hint line of a text prompt
  uint64_t reqEditText;            // +176 request pointer 3: 1024-byte prompt text, in and out
  uint64_t reqOwner;               // +184 request pointer 4: owner window of a prompt or box
  uint64_t reserved192[3];         // +192 0
  int32_t firstReturnChannel;      // +216 120: channels 0-119 are inputs
  int32_t firstOutputChannel;      // +220 126: 120-125 returns, 126-149 outputs
  int32_t channelCount;            // +224 150 channel slots per mixer
  int32_t channelCountPlus1;       // +228 151
  int32_t channelCountPlus2;       // +232 152
  int32_t reserved236;             // +236 0
  uint64_t markerBWindow;          // +240 window of marker view B; 0
  int32_t sampleRate;              // +248 sample rate in Hz
  int32_t bitDepth;                // +252 resolution in bits: 16, 20 or 24
  int32_t markerBSamplesPerPixel;  // +256 samples per pixel of view B; 0
  int32_t reserved260;             // +260 0x800000
  int32_t reserved264[2];          // +264 0
  char pluginName[64];             // +272 display name written by the plug-in in FxInit
  int32_t choiceIndex;             // +336 FX choice of the plug-in whose FxInit is called
  int32_t newInstance;             // +340 FXCMD_CREATE result: instance index, -1 refused
  int32_t soloChannel;             // +344 FXREQ_SOLO: channel of the current mixer
  int32_t reserved348;             // +348 1000000
  int32_t reserved352;             // +352 1000000
  int32_t sideChainRequest;        // +356 a plug-in sets 1 at FXCMD_START for a side-chain input
  int32_t startError;              // +360 non-zero from a plug-in that failed to start
  int32_t runMode;                 // +364 start mode while started (1), 0 when stopped
  int32_t bufferBytes;             // +368 byte count of the block being processed
  int32_t channelsPerFrame;        // +372 2: interleaved stereo
  int32_t bytesPerSample;          // +376 4: int32 holding a 24-bit value; else 16-bit samples
  int32_t maxBufferBytes;          // +380 262144: no processing block is larger
  int32_t blockStartSample;        // +384 engine sample time of the block being processed
  int32_t positionSample;          // +388 current position in samples
  int32_t startSample;             // +392 position when the effects were started
  int32_t engineOrigin;            // +396 time origin given at engine start
  int32_t posHours;                // +400 current position as timecode: hours
  int32_t posMinutes;              // +404 minutes
  int32_t posSeconds;              // +408 seconds
  int32_t posFrames;               // +412 frames
  int32_t posSubframes;            // +416 subframes, 0-79
  int32_t startOffsetHours;        // +420 timecode start offset: hours
  int32_t startOffsetMinutes;      // +424 minutes
  int32_t startOffsetSeconds;      // +428 seconds
  int32_t startOffsetFrames;       // +432 frames
  int32_t startOffsetSubframes;    // +436 subframes
  int32_t posTotalFrames;          // +440 current position as a total frame count
  int32_t timecodeFormat;          // +444 the console's timecode format
  int32_t syncMode;                // +448 the console's sync mode
  int32_t reserved452;             // +452 0
  uint64_t markerAWindow;          // +456 window of marker view A; 0
  int32_t markerARate;             // +464 44100
  int32_t markerABits;             // +468 16
  int32_t markerASamplesPerPixel;  // +472 4096
  int32_t reserved476;             // +476 0x800000
  int32_t reserved480;             // +480 0
  int32_t markerAPixelsPerSample;  // +484 0
  int32_t reserved488[2];          // +488 0
  int32_t markerACursor;           // +496 0
  int32_t markerAViewStart;        // +500 0
  int32_t reserved504;             // +504 1
  int32_t markerALeftLane;         // +508 0
  int32_t markerARightLane;        // +512 0
  int32_t reserved516;             // +516 0
  int32_t markerATop;              // +520 0
  int32_t markerABottom;           // +524 0
  int32_t markerALeft;             // +528 0
  int32_t markerARight;            // +532 0
  int32_t markerAEnabled;          // +536 0: never draw into view A
  int32_t reserved540;             // +540 1
  int32_t markerBLeftLane;         // +544 0
  int32_t markerBRightLane;        // +548 0
  int32_t reserved552;             // +552 0
  int32_t markerBTop;              // +556 0
  int32_t markerBBottom;           // +560 0
  int32_t markerBLeft;             // +564 0
  int32_t markerBRight;            // +568 0
  int32_t reserved572[2];          // +572 0
  int32_t markerBCursor;           // +580 0
  int32_t markerBViewStart;        // +584 0
  int32_t markerBEnabled;          // +588 0: never draw into view B
  int32_t paramRequests;           // +592 0: plug-ins store editor changes themselves
  int32_t networkMode;             // +596 0 off, 1 network host, 2 remote
  int32_t screenWidth;             // +600 usable screen width; 0: measure the screen
  int32_t screenHeight;            // +604 usable screen height
  int32_t ownerValid;              // +608 1: ownerMixer and ownerSoloPatch are valid
  int32_t ownerMixer;              // +612 mixer 0-24 of the instance's patch, or the current mixer
  int32_t ownerSoloPatch;          // +616 1: a solo patch; cmdArg1 is then the solo bus
  int32_t reserved620[5];          // +620 0
  int32_t tempoMilliBpm;           // +640 tempo in beats per minute x 1000
  int32_t timeSigNumerator;        // +644 time signature numerator
  int32_t timeSigDenominator;      // +648 time signature denominator
  int32_t tickResolution;          // +652 tick resolution of the tempo settings
  int32_t displayChoice;           // +656 FXREQ_DISPLAY_DATA: FX choice index
  int32_t displayInstance;         // +660 FXREQ_DISPLAY_DATA: instance
  int32_t displayLength;           // +664 FXREQ_DISPLAY_DATA: byte count
  int32_t reserved668;             // +668 0
  uint64_t displayData;            // +672 FXREQ_DISPLAY_DATA: pointer to the data
};
static_assert(sizeof(HostRecord) == 680);
static_assert(offsetof(HostRecord, requestWindow) == 0 && offsetof(HostRecord, uiFont) == 8 &&
              offsetof(HostRecord, interfaceVersion) == 16 && offsetof(HostRecord, cmdArg0) == 24 &&
              offsetof(HostRecord, cmdArg1) == 28 && offsetof(HostRecord, cmdArg2) == 32 &&
              offsetof(HostRecord, cmdArg3) == 36 && offsetof(HostRecord, cmdArg4) == 40 &&
              offsetof(HostRecord, dataPtr) == 56 && offsetof(HostRecord, filePath) == 64 &&
              offsetof(HostRecord, parentWindow) == 104);
static_assert(offsetof(HostRecord, reqArg0) == 120 && offsetof(HostRecord, reqArg1) == 124 &&
              offsetof(HostRecord, reqArg2) == 128 && offsetof(HostRecord, reqArg3) == 132 &&
              offsetof(HostRecord, reqArg4) == 136 && offsetof(HostRecord, reqArg5) == 140 &&
              offsetof(HostRecord, reqArg6) == 144 && offsetof(HostRecord, reqArg7) == 148 &&
              offsetof(HostRecord, reqText) == 152 && offsetof(HostRecord, reqCaption) == 160 &&
              offsetof(HostRecord, reqHint) == 168 && offsetof(HostRecord, reqEditText) == 176 &&
              offsetof(HostRecord, reqOwner) == 184);
static_assert(offsetof(HostRecord, firstReturnChannel) == 216 && offsetof(HostRecord, firstOutputChannel) == 220 &&
              offsetof(HostRecord, channelCount) == 224 && offsetof(HostRecord, channelCountPlus1) == 228 &&
              offsetof(HostRecord, channelCountPlus2) == 232 && offsetof(HostRecord, markerBWindow) == 240 &&
              offsetof(HostRecord, sampleRate) == 248 && offsetof(HostRecord, bitDepth) == 252 &&
              offsetof(HostRecord, markerBSamplesPerPixel) == 256 && offsetof(HostRecord, reserved260) == 260 &&
              offsetof(HostRecord, pluginName) == 272 && offsetof(HostRecord, choiceIndex) == 336 &&
              offsetof(HostRecord, newInstance) == 340 && offsetof(HostRecord, soloChannel) == 344 &&
              offsetof(HostRecord, reserved348) == 348 && offsetof(HostRecord, reserved352) == 352);
static_assert(offsetof(HostRecord, sideChainRequest) == 356 && offsetof(HostRecord, startError) == 360 &&
              offsetof(HostRecord, runMode) == 364 && offsetof(HostRecord, bufferBytes) == 368 &&
              offsetof(HostRecord, channelsPerFrame) == 372 && offsetof(HostRecord, bytesPerSample) == 376 &&
              offsetof(HostRecord, maxBufferBytes) == 380 && offsetof(HostRecord, blockStartSample) == 384 &&
              offsetof(HostRecord, positionSample) == 388 && offsetof(HostRecord, startSample) == 392 &&
              offsetof(HostRecord, engineOrigin) == 396 && offsetof(HostRecord, posHours) == 400 &&
              offsetof(HostRecord, posSubframes) == 416 && offsetof(HostRecord, startOffsetHours) == 420 &&
              offsetof(HostRecord, startOffsetSubframes) == 436 && offsetof(HostRecord, posTotalFrames) == 440 &&
              offsetof(HostRecord, timecodeFormat) == 444 && offsetof(HostRecord, syncMode) == 448);
static_assert(offsetof(HostRecord, markerAWindow) == 456 && offsetof(HostRecord, markerARate) == 464 &&
              offsetof(HostRecord, markerABits) == 468 && offsetof(HostRecord, markerASamplesPerPixel) == 472 &&
              offsetof(HostRecord, reserved476) == 476 && offsetof(HostRecord, markerAPixelsPerSample) == 484 &&
              offsetof(HostRecord, markerACursor) == 496 && offsetof(HostRecord, markerAViewStart) == 500 &&
              offsetof(HostRecord, reserved504) == 504 && offsetof(HostRecord, markerALeftLane) == 508 &&
              offsetof(HostRecord, markerARightLane) == 512 && offsetof(HostRecord, markerATop) == 520 &&
              offsetof(HostRecord, markerARight) == 532 && offsetof(HostRecord, markerAEnabled) == 536 &&
              offsetof(HostRecord, reserved540) == 540 && offsetof(HostRecord, markerBLeftLane) == 544 &&
              offsetof(HostRecord, markerBRightLane) == 548 && offsetof(HostRecord, markerBTop) == 556 &&
              offsetof(HostRecord, markerBRight) == 568 && offsetof(HostRecord, markerBCursor) == 580 &&
              offsetof(HostRecord, markerBViewStart) == 584 && offsetof(HostRecord, markerBEnabled) == 588);
static_assert(offsetof(HostRecord, paramRequests) == 592 && offsetof(HostRecord, networkMode) == 596 &&
              offsetof(HostRecord, screenWidth) == 600 && offsetof(HostRecord, screenHeight) == 604 &&
              offsetof(HostRecord, ownerValid) == 608 && offsetof(HostRecord, ownerMixer) == 612 &&
              offsetof(HostRecord, ownerSoloPatch) == 616 && offsetof(HostRecord, tempoMilliBpm) == 640 &&
              offsetof(HostRecord, timeSigNumerator) == 644 && offsetof(HostRecord, timeSigDenominator) == 648 &&
              offsetof(HostRecord, tickResolution) == 652 && offsetof(HostRecord, displayChoice) == 656 &&
              offsetof(HostRecord, displayInstance) == 660 && offsetof(HostRecord, displayLength) == 664 &&
              offsetof(HostRecord, displayData) == 672);

// =============================================================================================
// Fixed values of the interface
// =============================================================================================
constexpr int32_t FX_INTERFACE_VERSION = 10;
constexpr int32_t FX_MAX_INSTANCES = 48;          // instance indices 0-47 in each library
constexpr int32_t FX_PLUGIN_NAME_CHARS = 64;      // pluginName: 63 characters and a zero
constexpr int32_t FX_MAX_BUFFER_BYTES = 262144;   // no processing block is larger
constexpr int32_t FX_REQ_EDIT_TEXT_BYTES = 1024;  // reqEditText of FXREQ_PROMPT_TEXT
#define FX_REQUEST_MESSAGE_NAME "ZefFxExecuteFunction"  // registered message of every request
#define FX_NATIVE_LIST_FILE "KUV_Fx_Native.ini"        // list of the native plug-ins to load

// =============================================================================================
// The four exports, by name and ordinal
// =============================================================================================
#define FX_EXPORT_INIT "FxInit"
#define FX_EXPORT_MAIN_HANDLER "FxMainHandler"
#define FX_EXPORT_PROCESS_BUFFER "FxProcessBuffer"
#define FX_EXPORT_CHANGE_POSITION "FxChangePosition"
constexpr int32_t FX_ORDINAL_INIT = 10;
constexpr int32_t FX_ORDINAL_MAIN_HANDLER = 20;
constexpr int32_t FX_ORDINAL_PROCESS_BUFFER = 30;
constexpr int32_t FX_ORDINAL_CHANGE_POSITION = 40;

extern "C" {
// FxInit: keeps the record, sets the library up, names itself; the result is ignored.
typedef int32_t (*FxInitProc)(HostRecord* record);
// FxMainHandler: one command; arguments and results travel in the host record.
typedef void (*FxMainHandlerProc)(int32_t command);
// FxProcessBuffer: one block of interleaved stereo integer samples of an instance, in place.
typedef void (*FxProcessBufferFn)(int32_t instance, void* buffer);
// FxChangePosition: the position fields of the host record were refreshed.
typedef void (*FxChangePositionProc)();
}

// =============================================================================================
// Commands (FxMainHandler). Every other code is ignored by a plug-in.
// =============================================================================================
enum FxCommand : int32_t {
  FXCMD_CLOSE = 1,                  // shut down: threads stopped, editor closed, memory freed
  FXCMD_START = 2,                  // cmdArg0 instance, runMode, sampleRate
  FXCMD_STOP = 3,                   // cmdArg0 instance
  FXCMD_OPEN_EDITOR = 6,            // cmdArg0 instance, cmdArg1 channel, parentWindow, owner fields
  FXCMD_CREATE = 8,                 // cmdArg0 sample width, cmdArg1 channel or solo bus -> newInstance
  FXCMD_DESTROY = 9,                // cmdArg0 instance
  FXCMD_SET_STATE = 10,             // cmdArg0 instance or -1, cmdArg1 bytes, dataPtr -> cmdArg2 0/1
  FXCMD_GET_STATE = 11,             // cmdArg0 instance or -1, dataPtr buffer -> cmdArg1 bytes
  FXCMD_RESET = 12,                 // ignored
  FXCMD_SAMPLE_RATE = 13,           // cmdArg0 new rate
  FXCMD_BIT_DEPTH = 14,             // ignored
  FXCMD_HOT_CHANNEL = 15,           // cmdArg0 the console's selected channel
  FXCMD_SYNC = 17,                  // ignored
  FXCMD_TEMPO = 18,                 // ignored
  FXCMD_TEMPO_MAP = 19,             // ignored
  FXCMD_UI_DISABLE = 50,            // ignored
  FXCMD_UI_ENABLE = 51,             // ignored
  FXCMD_PARAM_RECALL = 100,         // cmdArg0 instance or -1, cmdArg1 channel
  FXCMD_PARAM_STORE = 101,          // cmdArg0, cmdArg1 channel, cmdArg2 parameter, cmdArg4 value
  FXCMD_PARAM_REDRAW_CHANGED = 102, // cmdArg0 instance or -1, cmdArg1 channel
  FXCMD_PARAM_APPLY_CHANGED = 103,  // cmdArg0 instance, cmdArg1 channel
  FXCMD_PARAM_SET_APPLY = 104,      // cmdArg0, cmdArg1 channel, cmdArg2 parameter, cmdArg4 value
  FXCMD_PARAM_REDRAW = 105,         // cmdArg0, cmdArg1 channel, cmdArg2 parameter, cmdArg4 value
  FXCMD_PEER_PARAM = 110,           // cmdArg0 instance, cmdArg1 parameter, cmdArg4 value
  FXCMD_PEER_STATE = 111,           // cmdArg0 instance, cmdArg1 bytes, dataPtr -> cmdArg2 0/1
  FXCMD_PEER_DATA = 114,            // ignored
  FXCMD_PEER_WINDOW = 115,          // ignored
};

// =============================================================================================
// Requests (SendMessage to requestWindow with the registered message: wParam the code, lParam
// the value; further arguments in the request fields, answers read back after the call)
// =============================================================================================
enum FxRequest : int32_t {
  FXREQ_BUSY_BEGIN = 12,            // console busy counter + 1
  FXREQ_BUSY_END = 13,              // counter - 1, not below 0
  FXREQ_UNDO_POINT = 14,            // value non-zero: reqText the undo name
  FXREQ_UNDO = 15,                  // one undo step
  FXREQ_REFRESH = 16,               // value: 2 sync settings, 6 session path, 7 channel label
  FXREQ_EDITOR_MENU_STOPPED = 19,   // right click on a free editor area, run state not 1
  FXREQ_EDITOR_MENU_RUNNING = 22,   // the same while the run state is 1
  FXREQ_SESSION_MODIFIED = 23,      // end of every user change in an editor
  FXREQ_MENU_OPENING = 25,          // before a value popup menu opens
  FXREQ_MENU_CLOSED = 26,           // after a value popup menu closed
  FXREQ_UPDATE_WINDOWS = 27,        // every console window updated
  FXREQ_REDRAW_LOCK = 28,           // redraw-hold counter + 1
  FXREQ_REDRAW_UNLOCK = 29,         // counter - 1, not below 0
  FXREQ_FRAMES_TO_SAMPLES = 30,     // value frames -> reqArg0 samples, -1 beyond 0xF0000000
  FXREQ_SAMPLES_TO_FRAMES = 31,     // value samples -> reqArg0 frames, -1 beyond 0xF0000000
  FXREQ_PROMPT_TEXT = 40,           // text prompt -> reqArg3 0 accepted, 1 cancelled, 2 Tab
  FXREQ_MESSAGE_BOX = 41,           // message box -> reqArg3 1 OK, 2 Cancel, 6 Yes, 7 No
  FXREQ_PATH_TO_NETWORK = 42,       // reqText path turned into its network form in place
  FXREQ_PATH_FROM_NETWORK = 43,     // reqText path turned back into a drive path in place
  FXREQ_PLACE_WINDOW = 44,          // reqCaption / reqHint point to the proposed x / y
  FXREQ_SOLO = 50,                  // value 1 on, else off; soloChannel
  FXREQ_MODAL = 51,                 // 1 disables every console window, 0 re-enables them
  FXREQ_PARAM_EDITED = 100,         // only while paramRequests is non-zero
  FXREQ_SIDECHAIN = 101,            // side-chain source of a slot
  FXREQ_PARAM_CHANGED = 110,        // only while networkMode is non-zero
  FXREQ_STATE_CHANGED = 111,        // only while networkMode is non-zero
  FXREQ_DISPLAY_DATA = 114,         // display data for remotes with an open FX window
  FXREQ_WINDOW_STATE = 115,         // remote console: FX window opened / closed
  FXREQ_FORGET_ALT = 403,           // forget a pending Alt tap
};

// Buttons of FXREQ_MESSAGE_BOX (reqArg2) and its position sentinel (reqArg4 / reqArg5).
enum FxMessageBoxButtons : int32_t {
  FX_BOX_OK = 0,
  FX_BOX_OK_CANCEL = 1,
  FX_BOX_YES_NO_CANCEL = 3,
  FX_BOX_YES_NO = 4,
};
constexpr int32_t FX_BOX_DEFAULT_PLACE = -1;  // the console's configured placement
