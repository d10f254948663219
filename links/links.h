// Shared names of the control links: console network mode and sends, MIDI control output,
// and the I/O interface client.
#pragma once

#include <cstdint>

#include "win32.h"
#include "links/midi_control.h"
#include "links/timecode.h"

// ---- Console network ---------------------------------------------------------------------------
enum NetworkMode : int32_t { NET_MODE_OFF = 0, NET_MODE_HOST = 1, NET_MODE_REMOTE = 2 };
constexpr int32_t NET_DEST_ALL = -1;
constexpr int32_t NET_DEST_VIEWERS = -4;
constexpr int32_t NM_FLUSH = -1;
constexpr int32_t NM_SET_PARAM = 40400;      // host to remote: A mixer, B channel, C parameter, V value
constexpr int32_t NM_SET_PARAM_REQ = 30400;  // remote to host, same fields

extern int32_t gNetworkMode;
extern int32_t gNetConnected;        // at least one peer connection exists
extern int32_t gApplyingHostChange;  // remote: a change received from the host is being applied

// The general message arguments a sender fills before SendToRemotes / SendToHost. Each thread
// has its own, so the meter painters' frames never take a main-thread sender's arguments.
struct NetMessageArgs {
  int32_t A, B, C, D, E, V;
  const void* S;
  const char* S2;
};
extern thread_local NetMessageArgs gNetArgs;

void SendToRemotes(int32_t type, int32_t batch, int64_t destination, int32_t filter);
void SendToHost(int32_t type);

// Request context of the host: set while a remote's request executes.
extern int32_t gExecutingRequest;  // 1 while a remote's request executes, 2 while a remote session is left
extern int64_t gRequesterSocket;   // the socket of that remote
extern int32_t gRelayedAnswer;     // answer of a box relayed to the remote (NM_MESSAGE_BOX_REPLY)
extern int32_t gAwaitedReply;      // reply type SendToRemoteAndWait waits for; 0 once it arrived
extern int32_t gNetReplyWaitPolls; // 1 ms polls of that wait (5000)
extern int32_t gRemoteSyncing;     // a remote session is being entered: popups show the wait cursor
constexpr int32_t NM_MESSAGE_BOX = 40600;        // A flags, B buttons, S text, S2 caption
constexpr int32_t NM_MESSAGE_BOX_REPLY = 30600;  // A: the box's answer
// Sends to one remote and pumps the socket notifications until awaitedType was decoded:
// 0 answered, 1 not a connected host, socket error or no answer in time.
int32_t SendToRemoteAndWait(int32_t type, int32_t awaitedType, int64_t destination, int32_t filter);

// ---- MIDI control output -------------------------------------------------------------------------
extern int32_t gMidiControlOutActive;  // MIDI-control output switched on
extern int32_t gControlOutSuppress;    // while set, events are dropped
void PostControlOut(int mixer, int channel, int code, int value);

// ---- I/O interface -----------------------------------------------------------------------------
constexpr uint32_t IOIH_PARAM_0 = 50000;  // .. IOIH_PARAM_4 = 50004: channel words 156-160
constexpr uint32_t IOIH_PARAM_4 = 50004;
constexpr uint32_t IOIH_DUMP_BEGIN = 50005;  // 8-byte markers around a dump
constexpr uint32_t IOIH_DUMP_END = 50006;
constexpr int32_t IOIH_QUEUE_BYTES = 65536;          // unsent bytes before the unit is dropped
constexpr int32_t IOIH_RECEIVE_BYTES = 262144;       // one receive of the unit's (discarded) answers
constexpr int32_t IOIH_CONNECT_TIMEOUT_MS = 4000;
extern int32_t gIoihConnected;
extern int32_t gIoihConnectTimeoutMs;  // how long a connect may take (tests shorten it)
void SendIoInterfaceParam(int channel, int parameter, int32_t value);
// The frame of type into out (16 bytes for a word, 8 for a marker); 0 for a type or channel
// that never goes out.
int32_t BuildIoInterfaceFrame(uint32_t type, int channel, int32_t value, uint8_t out[16]);
// Queues one frame for the unit (nothing while not connected); any thread.
void SendIoInterfaceMessage(uint32_t type, int channel, int32_t value);
// IOIH_DUMP_BEGIN, the words of every input whose pair has a device, IOIH_DUMP_END.
void SendIoInterfaceDump();
void ParseIoInterfaceInput(const uint8_t* data, int32_t count);
void UpdateIoInterfaceHostMenuText();
void UpdateIoInterfacePortMenuText();
void UpdateIoInterfaceMenuText();

// ---- Observation seams -------------------------------------------------------------------------
// Each is called where the link would put its message on the wire or the worker queue; the
// transports come with the control-link work. Tests install recorders here.
extern void (*gSendToRemotesHook)(int32_t type, int64_t destination, int32_t filter,
                                  const NetMessageArgs& args);
extern void (*gSendToHostHook)(int32_t type, const NetMessageArgs& args);
extern void (*gControlOutHook)(int mixer, int channel, int code, int value);
extern void (*gIoInterfaceHook)(uint32_t type, int channel, int32_t value);

// ---- Engine state messages -----------------------------------------------------------------
constexpr int32_t NM_ENGINE_STOPPED = 40200;    // host to remotes, no payload
constexpr int32_t NM_ENGINE_STARTED = 40202;    // host to remotes: A = engine run state
constexpr int32_t NM_STOP_ENGINE_REQ = 30200;   // remote to host
constexpr int32_t NM_START_ENGINE_REQ = 30202;  // remote to host
constexpr int CTL_LINK_PLAYING = 1005;          // transport lamps of the recorder link
constexpr int CTL_LINK_RECORDING = 1006;
constexpr int CTL_LINK_STOPPED = 1008;          // control-out events of the engine
constexpr int CTL_ENGINE_RUNNING = 1031;

// =============================================================================================
// Console network, user rights, MIDI control, timecode, serial port and I/O interface as the
// frame uses them
// =============================================================================================
constexpr int32_t NM_CLOSE_SESSION_REQ = 30100;
constexpr int32_t NM_CLOSE_SESSION = 40100;         // A: always 0
constexpr int32_t NM_SAVE_SESSION = 40102;          // A: make current; S2: path
constexpr int32_t NM_SAVE_TEMPLATE = 40106;         // S2: path
constexpr int32_t NM_SAVE_SESSION_REQ = 30102;      // A: make current; S2: path
constexpr int32_t NM_OPEN_SESSION_REQ = 30104;      // S2: path
constexpr int32_t NM_SAVE_TEMPLATE_REQ = 30106;     // S2: path
constexpr int32_t NM_OPEN_TEMPLATE_REQ = 30108;     // S2: path
constexpr int32_t NM_OPEN_AUTOSAVE_REQ = 30110;
constexpr int CTL_SESSION_SAVED = 1026;             // control-out events of a session save
constexpr int CTL_SESSION_SAVING = 1028;
// The whole session (or a template's state) to all remotes (-1) or to the requester.
void SyncRemotesAfterSessionLoad(int64_t requester);
void SyncRemotesAfterTemplateLoad(int64_t requester);
constexpr int32_t NM_CLEAR_TO_DEFAULT = 40140;      // A: -1 all mixers, else the mixer
constexpr int32_t NM_CLEAR_TO_DEFAULT_REQ = 30140;
constexpr int32_t NM_CLEAR_LABELS = 40142;          // A: -1 all, else the mixer
constexpr int32_t NM_CLEAR_LABELS_REQ = 30142;
constexpr int32_t NM_VIEW_MIXER_REQ = 30404;        // A: -1 none, 0-24, 25 all

// User rights.
constexpr int32_t UR_NO_ACCESS = 0;
constexpr int32_t UR_PER_MON_1 = 1;   // .. 24: one monitor mixer
constexpr int32_t UR_FOH = 100;
constexpr int32_t UR_MON = 101;
constexpr int32_t UR_MON_FOH = 102;
extern int32_t gOwnRights;  // host: its own entry; remote: granted; standalone: UR_FOH
// 0 when allowed; otherwise shows the rights message and returns 1.
int32_t CheckUserRights(int foh, int mon, int perMon);

void CloseNetworkSocket(int64_t socket);  // -1: every socket
int32_t StartHostListening(int mode);     // 0 listening, 1 failure
int32_t ConnectToHost(int mode);          // 0 connected, 1 failure
// Dispatches every message waiting for this thread's windows (a connect waits with this).
void PumpPendingMessages();
void ToggleHostMode(int mode);
void OnAcceptRemote(LPARAM event);
void OnNetworkSocketEvent(WPARAM socket, LPARAM event);
void DrawNetworkStatus();
// The title strip's network indicator and menus.
extern int32_t gRemoteSlot;        // remote: the slot the host gave this computer, 0 none yet
extern int32_t gRemoteWaitCursor;  // remote: waiting for the host's session (the button bar is idle)
extern char gLocalAddress[64];     // this computer's address as shown
void FormatUserRights(int32_t rights, char* out, int size);
void ShowConnectedRemotesMenu();
void ShowRemoteSessionMenu();
void PromptHostName();
void PromptNetworkPort();
void UpdateHostNameMenuText();    // menu 40212 with the host name
void UpdateNetworkPortMenuText();  // menu 40213 with the port
void ShowUserRightsMenu();
void LoadUserRightsList();
void SaveUserRightsList();

// MIDI control.
void OpenMidiControlPorts();
void CloseMidiControlPorts();
void ParseMidiControlInput(int port);
void RunControlOut(uint32_t mixerChannel, uint32_t parameterValue);
void OpenMidiControlTemplate(const char* path);
void SaveMidiControlTemplate(const char* path);
void ClearMidiControlTemplate();
void ToggleMidiControlIn();
void ToggleMidiControlOut();
void ToggleMidiControlFilter(int direction, int filter);
void ExecuteMidiCommand(WPARAM code, LPARAM value);
extern int32_t gSnapshotKeyActive;  // the keyboard's snapshot key adds the undo point now

// Timecode and serial port (links/timecode.h); the former names of two settings.
inline int32_t& gSyncFrameFormat = gTcFormat;
inline int32_t (&gSyncStartOffset)[5] = gTcStartOffset;
inline int32_t& gSmpteGeneratingMtc = gSyncGenerateMtc;  // MTC is generated (the spare tick thread runs)
extern int32_t gNoteFilterChannel;    // MIDI channel 0-15 whose notes the control input drops
extern int32_t gNoteFilterOn;
extern int32_t gSessionSpare1, gSessionSpare2;  // two session values only saved and sent on
void ResetEngineTimeStamps();

// I/O interface.
int32_t ConnectIoInterface();  // 1 when it did nothing
void DisconnectIoInterface();
void OnIoInterfaceDrop(uint32_t connection);  // the drop a queue overflow posted, for its connection
void ToggleIoInterfaceControl();
void PromptIoInterfaceHost();
void PromptIoInterfacePort();
void OnIoInterfaceSocketEvent(WPARAM socket, LPARAM event);

// =============================================================================================
// Link settings shown in the main menu, the solo-bus messages and the host's device list
// =============================================================================================
extern int32_t gMidiControlInActive;       // MIDI-control input switched on
extern int32_t gSyncAutoFormatDetect;      // sync trigger: auto format detect
extern int32_t gSyncAutoStopDetect;        // sync trigger: auto stop detect
extern int32_t gSyncRecordSrp;             // sync trigger: record = SRP
extern int32_t gIoInterfaceControlActive;  // I/O interface control switched on

constexpr int32_t NM_SET_SOLO_MODE = 40280;            // A: solo mode 0-4
constexpr int32_t NM_SET_SOLO_LEVEL = 40282;           // A: FOH level, B: MON level
constexpr int32_t NM_SET_OUTPUT_SOLO_TAP = 40284;      // A: 0/1
constexpr int32_t NM_SET_SOLO_BUS_DEVICE = 40286;      // A: output pair 0-59, B: bus
constexpr int32_t NM_SET_SOLO_CHASE = 40288;           // A, B: FOH mixer, channel; C, D: MON
constexpr int32_t NM_SET_SOLO_MODE_REQ = 30280;
constexpr int32_t NM_SET_SOLO_LEVEL_REQ = 30282;
constexpr int32_t NM_SET_OUTPUT_SOLO_TAP_REQ = 30284;
constexpr int32_t NM_SET_SOLO_BUS_DEVICE_REQ = 30286;
constexpr int32_t NM_SET_SOLO_CHASE_REQ = 30288;

// The host's device slots as a remote received them; a remote's device menus list these.
constexpr int HOST_DEVICE_SLOTS = 60;
struct HostDeviceSlot {
  int32_t id;     // -1 unassigned
  char name[32];
};
extern HostDeviceSlot gHostOutputDevices[HOST_DEVICE_SLOTS];
extern HostDeviceSlot gHostInputDevices[HOST_DEVICE_SLOTS];

// =============================================================================================
// Controller strips, solo events and the console-model messages of the network
// =============================================================================================
constexpr int CTL_SOLO_ACTIVE = 1020;
extern int32_t gControllerBankOffset;  // strip position of the controller's first strip
extern int32_t gControllerStripCount;  // strips of the controller's bank
// Resends the controller's strips first..end (-1: the bank window), with meter resets when asked.
void RefreshControllerStrips(int first, int end, int withMeters);
extern void (*gRefreshControllerHook)(int first, int end, int withMeters);

constexpr int32_t NM_SET_METER_DECAY = 40270, NM_SET_METER_DECAY_REQ = 30270;
constexpr int32_t NM_SET_INPUT_METER_TAP = 40272, NM_SET_INPUT_METER_TAP_REQ = 30272;
constexpr int32_t NM_SET_OUTPUT_METER_TAP = 40274, NM_SET_OUTPUT_METER_TAP_REQ = 30274;
constexpr int32_t NM_SET_PRE_FX_ROUTING = 40276, NM_SET_PRE_FX_ROUTING_REQ = 30276;
constexpr int32_t NM_SET_DYN_ROUTING = 40278, NM_SET_DYN_ROUTING_REQ = 30278;
constexpr int32_t NM_SET_DITHER = 40728;
constexpr int32_t NM_CLEAR_SOLOS = 40402, NM_CLEAR_SOLOS_REQ = 30402;
constexpr int32_t NM_SET_CHANNEL_ORDER = 40410, NM_SET_CHANNEL_ORDER_REQ = 30410;
constexpr int32_t NM_SET_GROUP = 40310, NM_SET_GROUP_REQ = 30310;
constexpr int32_t NM_SET_LATCH = 40312, NM_SET_LATCH_REQ = 30312;
constexpr int32_t NM_FX_STATE = 40414, NM_FX_STATE_REQ = 30414;
// Scene recall: labels, their colours and redraw, the partial selection, a remote's request.
constexpr int32_t NM_SET_LABEL = 40406, NM_SET_LABEL_REQ = 30406;  // A mixer, B channel, C slot offset, S label, V colour
constexpr int32_t NM_SET_LABEL_COLOR = 40298, NM_SET_LABEL_COLOR_REQ = 30298;  // A mixer, B channel, C colour
constexpr int32_t NM_REDRAW_LABELS = 40409, NM_REDRAW_LABELS_REQ = 30409;
constexpr int32_t NM_SELECT_CHANNELS = 40130;   // the selection of every mixer, to one remote
constexpr int32_t NM_RECALL_SCENE_REQ = 30120;  // A position, B immediate, C select partials, S2 name

// ---- Meter messages, host to remotes ---------------------------------------------------------
// Payload int32 words: gNetArgs.S points to them, gNetArgs.A holds their count.
constexpr int32_t NM_CHANNEL_METER = 40252;        // mixer, channel, shortL, shortR, tallL, tallR, clipL, clipR, maxPeak
constexpr int32_t NM_CLEAR_CHANNEL_PEAKS = 40254;  // mixer, channel
constexpr int32_t NM_AUX_METER = 40256;            // mixer, meter index 150-155, then as NM_CHANNEL_METER
constexpr int32_t NM_CLEAR_AUX_PEAKS = 40258;      // mixer, meter index
constexpr int32_t NM_DYNAMICS_METER = 40260;       // mixer, channel, width
constexpr int32_t NM_METER_RESET = 40262;          // mixer, channel

// =============================================================================================
// Timecode arithmetic and the tempo settings that effects are told
// =============================================================================================
// Tempo settings and tempo map: nothing in this console edits them; effects are told as they are.
struct TempoSettings {
  int32_t tempoMilliBpm, timeSigNumerator, timeSigDenominator, tickResolution;
};
extern TempoSettings gTempoSettings;
constexpr int TEMPO_MAP_ROWS = 500;
constexpr int TEMPO_MAP_COLUMNS = 9;
extern int32_t gTempoMap[TEMPO_MAP_ROWS][TEMPO_MAP_COLUMNS];  // ended by a row starting with -1

// =============================================================================================
// Effect messages of the console network
// =============================================================================================
constexpr int32_t NET_DEST_FX_WINDOWS = -5;     // remotes with a plug-in window open
extern int32_t gIdentifiedRemotes;              // remotes that completed the hello exchange
constexpr int32_t NM_FX_FUNCTION = 40412, NM_FX_FUNCTION_REQ = 30412;  // A choice, B instance, C parameter, V/D value
constexpr int32_t NM_FX_DISPLAY_DATA = 40416;   // A choice, B instance, C byte count, S data
constexpr int32_t NM_FX_WINDOW_REQ = 30416;     // A choice, B instance, C open
constexpr int32_t NM_ADD_PRE_FX = 40420, NM_ADD_PRE_FX_REQ = 30420;      // A mixer, B channel, C choice, D slot, E instance
constexpr int32_t NM_CLEAR_PRE_FX = 40424, NM_CLEAR_PRE_FX_REQ = 30424;  // A mixer, B channel
constexpr int32_t NM_ADD_POST_FX = 40430, NM_ADD_POST_FX_REQ = 30430;
constexpr int32_t NM_CLEAR_POST_FX = 40434, NM_CLEAR_POST_FX_REQ = 30434;
constexpr int32_t NM_CLEAR_SOLO_FX = 40444, NM_CLEAR_SOLO_FX_REQ = 30444;  // A solo bus
constexpr int32_t NM_END_OF_LIST = 40604;
// The remote's request with an awaited answer: 0 answered, 1 not (no host transport yet).
int32_t SendToHostAndWait(int32_t type, int32_t awaitedType);
// A remote's mapping between the host's choices (the live table) and its own saved list, by
// name: the own or host choice, or -1.
int32_t MapHostFxToLocal(int32_t hostChoice);
int32_t MapLocalFxToHost(int32_t ownChoice);
