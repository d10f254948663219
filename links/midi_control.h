// Shared names of MIDI control: the template's row format and tables, the input rings and the
// parser's match state, the controller state of the actions, control-out with its event codes and
// builders, the ports, filters and plug-in MIDI inputs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

// ---- Template rows -----------------------------------------------------------------------------
constexpr int MIDI_CONTROL_ROWS = 2400;
constexpr int MIDI_ROW_CODES = 12;

struct MidiControlRow {
  int32_t length;                  // bytes of the pattern / template; 0 empty; -1 ends the table
  int32_t codes[MIDI_ROW_CODES];   // pattern then condition codes / template codes
  int32_t highNibble;              // builder 9: bits 4-7 of the combined byte
  int32_t port;                    // MIDI-control input / output 0-2, -1 = 0
  int32_t strip;                   // strip code
  int32_t bank;                    // strip relative to the bank offset; bank width; row 0: strip count
  int32_t kind;                    // channel kind, -1 any; 100-106 window conditions of commands
  int32_t param;                   // CP_ index, command code or CTL_ event code
  int32_t valueLow, valueHigh;     // parameter range (switch off / on values)
  int32_t midiLow, midiHigh;       // MIDI range; field width and text table of the builders
  int32_t chain;                   // control-in: echo flag; control-out: CONT_ code
  int32_t condVar;                 // condition variable 0-12, -1 none
  int32_t condLow, condHigh;       // condition range; condHigh MIDI_COND_NOT_EQUAL: differs from condLow
  int32_t handler;                 // action 0-13 / builder 0-10
};
static_assert(sizeof(MidiControlRow) == 112);
static_assert(offsetof(MidiControlRow, highNibble) == 52 && offsetof(MidiControlRow, port) == 56 &&
              offsetof(MidiControlRow, param) == 72 && offsetof(MidiControlRow, chain) == 92 &&
              offsetof(MidiControlRow, handler) == 108);
using ControlOutRule = MidiControlRow;

extern MidiControlRow gControlInRows[MIDI_CONTROL_ROWS];
extern MidiControlRow gControlOutRows[MIDI_CONTROL_ROWS];
// The blank row: ends a table.
constexpr MidiControlRow BlankMidiControlRow() {
  return MidiControlRow{-1, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, -1, 0, 0, -1, -1, 0, 0, 0, 0, 0, -1, -1, -1, -1};
}

constexpr int32_t STRIP_ANY = -1;
constexpr int32_t STRIP_HOT = -0x10000;
constexpr int32_t STRIP_FIRST_RETURN = -0x50000;
constexpr int32_t STRIP_FIRST_OUTPUT = -0x60000;
constexpr int32_t STRIP_NEXT_SECTION = -0x70000;
constexpr int32_t STRIP_PREV_SECTION = -0x80000;
constexpr int32_t MIDI_VALUE_120 = -0x30000;  // valueHigh / midiHigh codes
constexpr int32_t MIDI_VALUE_240 = -0x40000;
constexpr int32_t MIDI_PAGE_PREVIOUS = -0x90000;
constexpr int32_t MIDI_COND_NOT_EQUAL = -9;

enum MidiPatternCode : int32_t {
  MIDIPAT_END = -1, MIDIPAT_DATA_A = -2, MIDIPAT_DATA_B = -3, MIDIPAT_RELATIVE = -4,
  MIDIPAT_NEED_LATCH_1 = -5, MIDIPAT_NEED_LATCH_2 = -6, MIDIPAT_NEED_LATCH_3 = -7,
  MIDIPAT_RELEASE_LATCHES = -8, MIDIPAT_NO_COMMAND = -10,
  MIDIPAT_SET_LATCH_1 = -11, MIDIPAT_SET_LATCH_2 = -12, MIDIPAT_SET_LATCH_3 = -13,
  MIDIPAT_NEED_MESSAGE_BOX = -14,
  MIDIPAT_NEED_CLEAR_1 = -15, MIDIPAT_NEED_CLEAR_2 = -16, MIDIPAT_NEED_CLEAR_3 = -17,
  MIDIPAT_NEED_RESERVED = -18, MIDIPAT_CONTINUE = -19,
};

// Condition of a row: variable condVar (4: the hot strip, less the bank offset when
// outSide) against condLow..condHigh as unsigned numbers. True when condVar is -1.
bool MidiRowConditionHolds(const MidiControlRow& row, bool outSide);

// ---- Template file -----------------------------------------------------------------------------
constexpr char MIDI_TEMPLATE_MAGIC[] = "KUV - VIRTUAL - MIDI_CONTROL TEMPLATE";
constexpr uint32_t MIDI_TEMPLATE_VERSION = 11;
constexpr char MIDI_TEMPLATE_IN_TAG[] = "CTRL IN DATA   ";
constexpr char MIDI_TEMPLATE_OUT_TAG[] = "CTRL OUT DATA  ";
// Parses a whole template image into the two tables given (each MIDI_CONTROL_ROWS rows, a
// terminator after the rows read). 0 when it checks out, else the message to show.
const char* ParseMidiTemplate(const uint8_t* bytes, size_t count, MidiControlRow* inRows, MidiControlRow* outRows);
extern char gMidiTemplateFileName[MAX_PATH];  // file name shown in the Midi Device Setup title

// ---- Input -------------------------------------------------------------------------------------
constexpr int MIDI_CONTROL_PORTS = 3;
constexpr uint32_t MIDI_RING_SIZE = 3072;
constexpr int MIDI_IN_BUFFERS = 4;
constexpr int MIDI_IN_BUFFER_BYTES = 16;
struct MidiInPort {
  uint8_t ring[MIDI_RING_SIZE];
  uint32_t writeIndex;  // published by the callback after the bytes
  uint32_t readIndex;   // published by the parser after consuming
  MIDIHDR headers[MIDI_IN_BUFFERS];
  char data[MIDI_IN_BUFFERS][MIDI_IN_BUFFER_BYTES];
};
extern MidiInPort gMidiInPorts[MIDI_CONTROL_PORTS];  // live for the run
extern HMIDIIN hMidiIn[MIDI_CONTROL_PORTS];
extern int32_t gMidiInSuppress;
extern MidiControlRow gMatchedRow;
extern int32_t gDataA, gDataB, gReleaseLatches, gNoCommand, gMatchConsumed;
void CALLBACK MidiControlInProc(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
void CALLBACK MidiControlInProc2(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
void CALLBACK MidiControlInProc3(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
void ScanMidiControlRing(int port);
void ResolveMidiTargetChannels();
void ExpandMidiTargetGroups();
// Stores bytes into a port's ring as the callbacks do: a message that does not fit whole is
// dropped.
void StoreMidiRingBytes(int port, const uint8_t* bytes, uint32_t count);
// Bytes not yet read in a port's ring.
uint32_t MidiRingAvailable(int port);

// ---- Controller state and actions --------------------------------------------------------------
extern int32_t& gBankOffset;  // the controller's first strip, 0-149 (gControllerBankOffset)
extern int32_t gControllerPage, gPreviousControllerPage, gControllerBankMode;
extern int32_t gControllerMode1104, gControllerMode1105;
extern int32_t gControllerLatch1, gControllerLatch2, gControllerLatch3;
extern int32_t gHotChannelStepActive;
extern int32_t gSoloChangeActive;  // a solo switch change is being applied
extern int32_t gEditKind;          // channel kind of the strip last edited (the views' own)
// Runs the action of gMatchedRow (handler 0-13).
void RunMidiAction(int handler);
// The strip a control-in row's strip code targets in the current mixer, 0-149.
int ResolveMidiStrip(const MidiControlRow& row);
void ReleaseMidiLatches();
// A posted system command carries the posting row's strip code in the high 32 bits of wParam.
constexpr WPARAM MidiCommandWParam(int command, int32_t stripCode) {
  return static_cast<WPARAM>(static_cast<uint32_t>(stripCode)) << 32 | static_cast<uint32_t>(command);
}
constexpr uint32_t WMU_STORE_WPARAM = 1025;
// Neighbours the commands reach; each stands in until its own part links the real one.
void ScrollZoomMixerDown(int pixels);
void ScrollZoomMixerUp(int pixels);
void StoreFKeyLayout(int slot);
// The FX Pre (0), Post (1) and Solo (2) Patches windows: the window (null when not created),
// shown near the cursor when hidden, and hidden.
HWND FxPatchWindow(int which);
void ShowFxPatchWindow(int which);
void HideFxPatchWindow(int which);
// Observation seam of the key presses of the command actions (tests record them).
extern void (*gMidiKeyPressHook)(int vk, int modifierVk);

// ---- Control-out -------------------------------------------------------------------------------
constexpr uint32_t CONTROL_OUT_BUFFER_SIZE = 2048;
enum ControlOutContinuation : int32_t { CONT_NEXT_SEND = 1, CONT_RESUME_SEND = 2, CONT_NEXT_KEEP = 3, CONT_RESUME_KEEP = 4 };
enum ControlOutEvent : int32_t {
  CTL_STRIPS_BEGIN = 1003, CTL_REFRESH_BEGIN = 1009, CTL_STRIP_END = 1017, CTL_RESET = 1018,
  CTL_METER = 1019, CTL_CONTROLLER_OFF = 1027,
  CTL_STRIP_STATE = 1030, CTL_MIXER = 1034, CTL_BANK = 1037, CTL_MODE_1104 = 1104, CTL_MODE_1105 = 1105,
  CTL_LATCH_1 = 1115, CTL_LATCH_2 = 1116, CTL_LATCH_3 = 1117,
};
struct MidiOutPort {
  MIDIHDR header;
  uint8_t buffer[CONTROL_OUT_BUFFER_SIZE];
  uint32_t pending;  // bytes placed in the buffer and not yet sent
};
extern MidiOutPort gMidiOutPorts[MIDI_CONTROL_PORTS];  // live for the run
extern HMIDIOUT hMidiOut[MIDI_CONTROL_PORTS];
extern int32_t gControlOutImmediate;  // PostControlOut runs the matching at once
extern int32_t gControlOutDirect;     // the same, as the views' gang moves set it
extern int32_t gControlOutUsesMeter;
extern int32_t gEventMixer, gEventChannel, gEventCode, gEventValue;
extern MidiControlRow gActiveRule;
extern char gControllerText[256];  // the display text builder 4 reads (never filled here)
void SendControllerState();
void DetectControlOutMeterEvent();

// ---- Ports, filters, plug-in inputs ------------------------------------------------------------
extern int32_t gCtlInFadersOff, gCtlInMutesOff, gCtlInSolosOff, gCtlInBankChangeOff;
extern int32_t gCtlOutFadersOff, gCtlOutMutesOff, gCtlOutSolosOff;
int OpenMidiControlInputs();
void CloseMidiControlInputs();
int OpenMidiControlOutputs();
void CloseMidiControlOutputs();
// Fills the three input and three output combos with "Not Assigned" and the devices, selecting
// the working ids + 1.
void FillMidiDeviceLists(HWND const* inCombos, HWND const* outCombos, const int32_t* inIds, const int32_t* outIds);
// The device id that a stored (id, name) names now: the id itself when its name still matches,
// else the device listed under that name, else -1.
int ResolveMidiDevice(int input, int32_t id, const char* name);

constexpr int PLUGIN_MIDI_DEVICES = 16;
constexpr int PLUGIN_MIDI_SLOTS = 64;
struct PluginMidiRecord {
  int32_t time;  // the engine's sample position when the message arrived
  uint8_t status, data1, data2, zero;
};
static_assert(sizeof(PluginMidiRecord) == 8);
constexpr uint32_t PLUGIN_MIDI_RING_BYTES = 3072;
constexpr uint32_t PLUGIN_MIDI_RING_RECORDS = PLUGIN_MIDI_RING_BYTES / sizeof(PluginMidiRecord);
extern PluginMidiRecord gPluginMidiRings[PLUGIN_MIDI_DEVICES][PLUGIN_MIDI_RING_RECORDS];
extern uint32_t gPluginMidiWriteIndex[PLUGIN_MIDI_DEVICES];  // records
extern uint32_t gPluginMidiReadIndex[PLUGIN_MIDI_SLOTS];     // per VST slot
int OpenPluginMidiInput(int id, int slot);
void ClosePluginMidiInput(int id, int slot);
void CALLBACK PluginMidiInProc(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
