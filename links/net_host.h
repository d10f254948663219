// The console network's runtime: the table of connections, the send path with its batches and
// per-connection queues, the host's request decoder, the network key and the proof exchange that
// admits a remote, and the host-to-remote frame layouts.
#pragma once

#include <cstdint>

#include "links/links.h"
#include "links/net_frames.h"

// ---- Connections -----------------------------------------------------------------------------
constexpr int NET_SLOTS = 28;              // slot 0 listening (host) or the host (remote); 1-27 remotes
constexpr int NET_NAME_BYTES = 64;
constexpr int32_t NET_PROTOCOL_VERSION = 10;
constexpr int32_t NET_BATCH_LIMIT = 131072;             // a batch is sent once this much is pending
constexpr int32_t NET_QUEUE_BYTES = 4 * 1024 * 1024;    // unsent bytes a connection may hold
constexpr int32_t NET_RECEIVE_RING = 12;

// How far a connection is in the proof exchange.
enum NetAuthState : int32_t {
  NAS_NONE = 0,      // nothing but NM_HELLO_REQ is taken
  NAS_HELLO = 1,     // NM_HELLO sent with the host's challenge: only the proof is taken
  NAS_PROVEN = 2,    // the remote proved the key: its requests are executed
};

struct RemoteSlot {
  uint64_t socket;          // 0 = slot free
  int32_t declaredMode;     // 0 until identified, then the declared mode (2)
  int32_t updatesEnabled;   // takes part in NET_DEST_ALL / NET_DEST_ALL_NO_RETRY
  int32_t userRights;       // UR_ value of the remote
  int32_t viewedMixer;      // -1 none, 0-24, 25 all
  uint32_t fxWindowCount;   // plug-in editor windows open on the remote
  char computerName[NET_NAME_BYTES];
  int32_t authState;                      // NetAuthState
  uint8_t hostNonce[32], remoteNonce[32];  // the two challenges of the proof exchange
  int32_t closing;          // a send found it broken: closed on the main thread soon
  uint8_t* queue;           // unsent bytes (NET_QUEUE_BYTES, made on first use)
  int32_t queued;           // bytes in queue
};
extern RemoteSlot gRemoteSlots[NET_SLOTS];
extern int32_t gConnectionCount;     // sockets in use on a host, the listening one included
extern int64_t gEchoExcludeSocket;   // the broadcast destinations skip it
extern int32_t gBatchPending;        // bytes of the current batch
extern int32_t gBatchHold;           // a batching thread holds gNetSendLock across its calls
extern char gOwnComputerName[NET_NAME_BYTES];
extern char gOwnAddress[64];

constexpr int32_t NET_DEST_ALL_NO_RETRY = -2;
constexpr int32_t NET_DEST_RIGHTS = -3;

// The slot of a socket among first..27, or -1.
int FindSlotOfSocket(uint64_t socket, int first);
// Frees a slot's fields (socket 0, updates off, NO ACCESS, viewing nothing, no name).
void FreeRemoteSlot(RemoteSlot& slot);
// Closes one connection from any thread: the slot stops taking frames now and is closed on the
// main thread.
void ScheduleSlotClose(int slot);
// Sends what a connection's queue holds (FD_WRITE).
void FlushSlotQueue(int slot);
// Receives of a connection on the host, cut into frames and executed.
void OnRemoteRequests(const uint8_t* chunk, int32_t length, uint64_t socket);

// ---- Network key and proof exchange ------------------------------------------------------------
constexpr int NET_KEY_BYTES = 32;
constexpr int NET_NONCE_BYTES = 32;
constexpr int NET_PROOF_BYTES = 32;
constexpr int32_t NM_HELLO = 40300;            // A slot, B version; then host nonce, host proof
constexpr int32_t NM_HELLO_REQ = 30300;        // A mode, text(260) name; then remote nonce
constexpr int32_t NM_HELLO_PROOF_REQ = 30306;  // the remote's proof (32 bytes)
extern const char kNetworkKeyFile[];  // in the Configuration folder
// Loads the network key (made and saved owner-only when there is none); 0 on success.
int32_t LoadNetworkKey(int create);
// Both proofs over the two challenges and the remote's name.
void ComputeHostProof(const uint8_t remoteNonce[32], const uint8_t hostNonce[32], const char* name,
                      uint8_t out[32]);
void ComputeRemoteProof(const uint8_t hostNonce[32], const uint8_t remoteNonce[32], const char* name,
                        uint8_t out[32]);
// Tests: the key in use.
void SetNetworkKeyForTesting(const uint8_t key[NET_KEY_BYTES]);

// ---- Host-to-remote frames ---------------------------------------------------------------------
// Every argument record the senders fill.
struct NetSessionArgs {
  int32_t P1, P2, P3, P4, P5, P6;
};
extern NetSessionArgs gNetSessionArgs;
// Builds the frame of type (header included) from the message arguments into out; the bytes
// built, 0 for NM_FLUSH, or -1 when the type has no layout or the frame does not fit in room.
// socket is the destination (NM_SOLO_STATE depends on its rights; NM_HELLO on its slot).
int32_t BuildHostFrame(int32_t type, uint8_t* out, int32_t room, uint64_t socket);
// Whether a host-to-remote type has a layout.
bool HostTypeHasLayout(int32_t type);

// Every host-to-remote type and remote-to-host request named by the layouts.
constexpr int32_t NM_SAVE_SESSION_HOST = 40102;
constexpr int32_t NM_OPEN_SESSION = 40104, NM_OPEN_TEMPLATE = 40108;
constexpr int32_t NM_ADD_SCENE = 40122, NM_DELETE_SCENE = 40124, NM_CLEAR_SCENES = 40126, NM_MOVE_SCENE = 40128;
constexpr int32_t NM_RENAME_SCENE = 40132;  // NM_SELECT_CHANNELS and the label messages: links.h
constexpr int32_t NM_CPU_LOAD = 40250;
constexpr int32_t NM_SET_LINK_TAP = 40290, NM_SET_CUSTOM_COLORS = 40296;
constexpr int32_t NM_SET_MIXER_LABELS = 40408;
constexpr int32_t NM_FX_STATE_REPLY = 40415;
constexpr int32_t NM_REMOVE_PRE_FX = 40422, NM_MOVE_PRE_FX = 40426;
constexpr int32_t NM_REMOVE_POST_FX = 40432, NM_MOVE_POST_FX = 40436;
constexpr int32_t NM_ADD_SOLO_FX = 40440, NM_REMOVE_SOLO_FX = 40442, NM_MOVE_SOLO_FX = 40446;
constexpr int32_t NM_REPLY_VALUE = 40602;
constexpr int32_t NM_USER_RIGHTS = 40700;
constexpr int32_t NM_FX_CHOICE = 40710, NM_FX_CHOICES_END = 40712;
constexpr int32_t NM_OUTPUT_DEVICE_NAME = 40714, NM_INPUT_DEVICE_NAME = 40716;
constexpr int32_t NM_DRIVE_SHARE = 40722, NM_ENGINE_FORMAT = 40724, NM_SLIPPED_BUFFERS = 40726;
constexpr int32_t NM_SOLO_STATE = 40730;
constexpr int32_t NM_FILE_BEGIN = 40740, NM_FILE_DATA = 40741, NM_FILE_END = 40742;
constexpr int32_t NM_SESSION_FORMAT = 40750, NM_SESSION_PARAMS = 40751, NM_SESSION_LABELS = 40752;
constexpr int32_t NM_SESSION_ORDER = 40753, NM_SESSION_FX_STATE = 40754, NM_SESSION_FX_PATCH = 40755;
constexpr int32_t NM_SESSION_GROUPS = 40756, NM_SESSION_SIGNAL_FLOW = 40757, NM_SESSION_SCENES = 40758;
constexpr int32_t NM_SESSION_LATCHES = 40759, NM_SESSION_END = 40769;

constexpr int32_t NM_ADD_SCENE_REQ = 30122, NM_DELETE_SCENE_REQ = 30124;
constexpr int32_t NM_CLEAR_SCENES_REQ = 30126, NM_MOVE_SCENE_REQ = 30128, NM_RENAME_SCENE_REQ = 30130;
constexpr int32_t NM_HALT_ENGINE_REQ = 30204;
constexpr int32_t NM_CLEAR_CHANNEL_PEAKS_REQ = 30254, NM_CLEAR_AUX_PEAKS_REQ = 30258;
constexpr int32_t NM_SET_LINK_TAP_REQ = 30290;
constexpr int32_t NM_RESUME_UPDATES_REQ = 30302, NM_PAUSE_UPDATES_REQ = 30304;
constexpr int32_t NM_SET_MIXER_LABELS_REQ = 30408;
constexpr int32_t NM_GET_FX_STATE_REQ = 30418, NM_GET_FX_STATE_LIST_REQ = 30419;
constexpr int32_t NM_REMOVE_PRE_FX_REQ = 30422, NM_MOVE_PRE_FX_REQ = 30426;
constexpr int32_t NM_REMOVE_POST_FX_REQ = 30432, NM_MOVE_POST_FX_REQ = 30436;
constexpr int32_t NM_ADD_SOLO_FX_REQ = 30440, NM_REMOVE_SOLO_FX_REQ = 30442, NM_MOVE_SOLO_FX_REQ = 30446;
constexpr int32_t NM_USER_RIGHTS_REQ = 30700, NM_FX_CHOICES_REQ = 30710, NM_DEVICE_NAMES_REQ = 30712;
constexpr int32_t NM_DRIVE_SHARES_REQ = 30722, NM_ENGINE_FORMAT_REQ = 30724, NM_SLIPPED_BUFFERS_REQ = 30726;
constexpr int32_t NM_SETTINGS_REQ = 30728, NM_SOLO_STATE_REQ = 30730, NM_FULL_SESSION_REQ = 30750;

// ---- Host operations for remotes -------------------------------------------------------------
// Executes one request frame of a proven remote (the layout already checked).
void ExecuteRemoteRequest(int slot, int32_t type, const uint8_t* payload, int32_t n);
void ApplyRemoteSwitchChange(int64_t requesterSocket, int32_t mixer, int32_t channel, int32_t parameter,
                             int32_t value);
void ApplySwitchToMixers(int32_t mixer, int32_t channel, int32_t parameter, int32_t value, int32_t remainder,
                         int32_t rightsFilter);
void ClearRemoteSolos(int64_t requesterSocket);
void SendFxChoiceList();
void SendDeviceNames();
void SendDriveShares();
void SendSettingsToRemote();
// The rights of a remote changed (rights menu): tells it when it is connected.
void TellRemoteItsRights(int entry);
// Counts a remote's solo switch (step +1 on, -1 off) in the group of its rights.
void RegisterSoloForRights(int mixer, int strip, int32_t rights, int step);
void SetSignalFlowForRemote(int64_t requester, bool dynamics, int32_t input, int32_t value, int32_t all);
void SetSoloBusDeviceForRemote(int64_t requester, int32_t pair, int32_t bus);
void SetSoloChaseForRemote(int64_t requester, int32_t fohMixer, int32_t fohChannel, int32_t monMixer,
                           int32_t monChannel);
// The effect patch edits of a request by explicit slot (pre, post and solo patches).
void ExecuteFxPatchRequest(int64_t requester, int32_t type, const uint8_t* payload);
// A remote's mirror of its host's patch edit message (the host's instance kept in the slot):
// 0 applied, 1 the edit does not fit the patch as mirrored here.
int32_t MirrorFxPatchChange(int32_t type, const uint8_t* payload);
void RedrawLabelsEverywhere();
// Changes from the other console, each checked whole before it is stored (false: refused, nothing
// changed): a label with its colour (FOH input labels go to every mixer), a mixer's 156 packed
// labels, the strip order of one mixer or of all 25 (-1) from its i32 words, a group or latch
// frame (index, 150 members, name).
bool StorePeerLabel(int32_t mixer, int32_t channel, int32_t offset, const char* text, int32_t colour);
bool StorePeerMixerLabels(int32_t mixer, const char* texts);
bool StorePeerOrders(int32_t mixer, const uint8_t* words);
bool StorePeerGroup(bool latch, const uint8_t* payload);
extern int64_t gAwaitedReplySocket;  // the remote whose reply a wait takes (0: any)

// Tests: counters and state that must hold after every scenario.
struct NetInvariants {
  int32_t connections;     // slots with a socket (listening one included)
  int32_t identified;      // slots with a declared mode
};
NetInvariants CountNetSlots();
