// The remote side of the console network: the connection to the host, the request frames a
// remote sends, the decoder of the host's frames, the full-session copy and its entry and exit,
// and the file transfer. The host's half of the full session is here too.
#pragma once

#include <cstdint>

#include "links/links.h"
#include "links/net_frames.h"

// ---- Connection, entry and exit (the remote's transport) ----------------------------------------
extern int32_t gHostProtocolVersion;  // version of the last NM_HELLO received; 0 before one
extern int32_t gJoiningHost;          // the local session is being cleared to join a host
extern COLORREF gOwnCustomColors[16]; // this console's own custom colours while a remote
extern uint8_t gLocalFxAvailable[500];  // host choice has a local counterpart (FX Choices colour)
// Received bytes of the host's connection (slot 0), cut into frames and decoded.
void OnHostMessages(const uint8_t* chunk, int32_t length);
void ResetHostMessageStream();  // a new connection to a host starts with no bytes kept
constexpr int32_t NET_CONNECT_TIMEOUT_MS = 4000;
extern int32_t gNetConnectTimeoutMs;  // how long connecting to a host may take (tests shorten it)
int32_t EnterRemoteSession();  // 0 ready, 1 failed (the caller drops the connection)
void LeaveRemoteSession();
// NM_HELLO: the slot the host gave, its version, its challenge and proof (payload as received).
void OnHostHello(const uint8_t* payload, int32_t n);
// NM_SESSION_END arrived: the copy is whole; windows enabled, broadcasts resumed.
void FinishRemoteSync();
void ShowRemoteSessionMenu();
void MirrorEngineStarted();
void MirrorEngineStopped();
void ShowRemoteSessionNotice(const char* path, int takePath);
void SetRemoteTemplatePath(const char* path);

// ---- Request frames and the decoder of host messages ---------------------------------------------
// Builds the remote-to-host frame of type (header included) from gNetArgs into out; the bytes
// built, or -1 when the type has no layout or does not fit in room.
int32_t BuildRemoteFrame(int32_t type, uint8_t* out, int32_t room);
// Checks a host-to-remote payload against its type's layout (sizes, counts, NUL inside text
// fields).
NetLayoutCheck CheckHostMessageLayout(int32_t type, const uint8_t* payload, int32_t n);
// Applies one checked host frame to the local console without sending it back: 0 done, 1 the
// frame's values are unsound and the connection must be closed.
int32_t ExecuteHostMessage(int32_t type, const uint8_t* payload, int32_t n);

// ---- Full session and file transfer -------------------------------------------------------------
constexpr int32_t NET_SCENES_PER_FRAME = 50;    // scene records of one NM_SESSION_SCENES at most
constexpr int32_t NET_FILE_BLOCK_BYTES = 4096;  // bytes of one NM_FILE_DATA at most
// Host: the whole session to one socket or NET_DEST_ALL, unbatched, in the fixed order.
void SendFullSession(int64_t destination);
// Remote: the layout check and the applying of NM_SESSION_* frames and the file messages.
NetLayoutCheck CheckSessionFrameLayout(int32_t type, const uint8_t* payload, int32_t n);
int32_t ApplySessionFrame(int32_t type, const uint8_t* payload, int32_t n);  // 0 applied, 1 unsound
// A session copy being received is dropped (the remote session ended or was refused).
void DropSessionFrames();
void SendFileToRemotes(const char* path, int64_t destination);
// The path a received file's name is written to, inside the Mix folder: only the name's last
// part after '/' or '\\' counts; false for "", "." and ".." or a path that does not fit.
bool ReceivedFileTarget(const char* name, char* out);
void BeginReceivedFile(const char* name);
void WriteReceivedFile(const uint8_t* data, int32_t count);
void EndReceivedFile();
