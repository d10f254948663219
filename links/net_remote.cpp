// The remote console's side of the network: the host's frames cut and decoded, the hello
// exchange with its key proofs, entry into and exit from the remote session, and the mirror of
// the host's engine.
//
// Sections: receiving / hello / entry and exit / session menu and notices / engine mirror.
#include "links/net_remote.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "model/model.h"
#include "win32_crypto.h"

int32_t gHostProtocolVersion = 0;
int32_t gJoiningHost = 0;
COLORREF gOwnCustomColors[16] = {};
uint8_t gLocalFxAvailable[500] = {};

namespace {
static_assert(CUSTOM_COLORS == 16, "the own colours are kept in 16 entries");
static_assert(FX_MAX_CHOICES == 500, "one availability mark per choice");

// The host's connection: frames are cut and applied in stream order.
NetStream sHostStream;

// Hello exchange: the challenge this console sent and how the host's answer turned out.
enum HelloState : int32_t {
  HELLO_NONE = 0,      // no hello asked: an NM_HELLO is unasked for
  HELLO_AWAITED = 1,   // NM_HELLO_REQ sent
  HELLO_PROVEN = 2,    // the host proved the key and this console answered with its own proof
  HELLO_BAD_KEY = 3,   // the host's proof was wrong
  HELLO_OTHER_VERSION = 4,
};
int32_t sHelloState = HELLO_NONE;
uint8_t sRemoteNonce[NET_NONCE_BYTES];

// What the entry set aside and changed, so that leaving puts back only what was taken.
int32_t sSessionEntered = 0;
int32_t sWindowsDisabled = 0;
int32_t sMirroredEngine = 0;  // the host's engine is shown running

int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void Notice(const char* text, int timeoutMs) {
  SetNoticeText("", text);
  ShowNotice(-1, -1, 200, 100, timeoutMs, -1);
}

bool HostConnectionOpen() {
  return gNetworkMode == NET_MODE_REMOTE && gRemoteSlots[0].socket != 0 && !gRemoteSlots[0].closing;
}

void HostFrame(void*, int32_t type, const uint8_t* payload, int32_t n) {
  // A connection found broken takes nothing more, even frames already received.
  if (!HostConnectionOpen()) return;
  const int32_t applying = gApplyingHostChange;
  gApplyingHostChange = 1;
  const int32_t unsound = ExecuteHostMessage(type, payload, n);
  gApplyingHostChange = applying;
  if (unsound) {
    sHostStream.broken = 1;
    ScheduleSlotClose(0);
    return;
  }
  if (gAwaitedReply == type) gAwaitedReply = 0;
}

void EndSyncDisplay() {
  if (gRemoteSyncing) CloseNotice();
  gRemoteSyncing = 0;
  gRemoteWaitCursor = 0;
  ShowArrowCursor();
}

// The own FX choice list out of the visible table while the host's choices are shown, and back.
// The entry points stay where they are: the own list's indices still name them.
void SetOwnFxChoicesAside() {
  const bool locks = CriticalSectionsCreated();
  if (locks) EnterCriticalSection(&gFxPatchLock), EnterCriticalSection(&gFxInstanceLock);
  const int32_t count = gFxChoiceCount < 0 ? 0 : gFxChoiceCount > FX_MAX_CHOICES ? FX_MAX_CHOICES : gFxChoiceCount;
  for (int32_t c = 0; c < FX_MAX_CHOICES; ++c) {
    std::memcpy(gFxOwnChoiceNames[c], gFxChoiceNames[c], FX_NAME_CHARS);
    gFxOwnChoiceKind[c] = gFxChoiceKind[c];
    gFxChoiceNames[c][0] = '\0';
    gFxChoiceKind[c] = 0;
  }
  gFxOwnChoiceCount = count;
  gFxChoiceCount = 0;
  if (locks) LeaveCriticalSection(&gFxInstanceLock), LeaveCriticalSection(&gFxPatchLock);
  std::memset(gLocalFxAvailable, 0, sizeof gLocalFxAvailable);
}

void PutOwnFxChoicesBack() {
  const bool locks = CriticalSectionsCreated();
  if (locks) EnterCriticalSection(&gFxPatchLock), EnterCriticalSection(&gFxInstanceLock);
  for (int32_t c = 0; c < FX_MAX_CHOICES; ++c) {
    std::memcpy(gFxChoiceNames[c], gFxOwnChoiceNames[c], FX_NAME_CHARS);
    gFxChoiceKind[c] = gFxOwnChoiceKind[c];
  }
  gFxChoiceCount = gFxOwnChoiceCount;
  gFxOwnChoiceCount = 0;
  if (locks) LeaveCriticalSection(&gFxInstanceLock), LeaveCriticalSection(&gFxPatchLock);
  // Every own choice is available: the list draws each in its kind's colour.
  std::memset(gLocalFxAvailable, 1, sizeof gLocalFxAvailable);
  RefillFxChoicesList();
  DrawFxChoicesTitle(1);
  std::memset(gLocalFxAvailable, 0, sizeof gLocalFxAvailable);
}
}  // namespace

// =============================================================================================
// Receiving
// =============================================================================================
void ResetHostMessageStream() {
  if (sHostStream.depth > 0)
    sHostStream.broken = 1;  // a pass is still running: it stops at its next frame
  else
    ResetNetStream(sHostStream);
}

void OnHostMessages(const uint8_t* chunk, int32_t length) {
  if (!HostConnectionOpen()) return;
  if (FeedNetStream(sHostStream, chunk, length, NET_HOST_TYPE_FIRST, NET_HOST_TYPE_LAST, CheckHostMessageLayout,
                    HostFrame, nullptr) == NET_FEED_CLOSE)
    ScheduleSlotClose(0);
}

// =============================================================================================
// Hello
// =============================================================================================
void OnHostHello(const uint8_t* payload, int32_t n) {
  if (sHelloState != HELLO_AWAITED || n < 8) {
    // Only the one hello this console asked for is taken.
    ScheduleSlotClose(0);
    return;
  }
  const int32_t slot = I32(payload);
  gHostProtocolVersion = I32(payload + 4);
  if (gHostProtocolVersion != NET_PROTOCOL_VERSION) {
    sHelloState = HELLO_OTHER_VERSION;
    return;
  }
  uint8_t expected[NET_PROOF_BYTES];
  ComputeHostProof(sRemoteNonce, payload + 8, gOwnComputerName, expected);
  if (slot < 1 || slot >= NET_SLOTS || n != 8 + NET_NONCE_BYTES + NET_PROOF_BYTES ||
      !KuvEqualSecret(expected, payload + 8 + NET_NONCE_BYTES, NET_PROOF_BYTES)) {
    sHelloState = HELLO_BAD_KEY;
    return;
  }
  gRemoteSlot = slot;
  uint8_t proof[NET_PROOF_BYTES];
  ComputeRemoteProof(payload + 8, sRemoteNonce, gOwnComputerName, proof);
  sHelloState = HELLO_PROVEN;
  gNetArgs.S = proof;
  SendToHost(NM_HELLO_PROOF_REQ);
  gNetArgs.S = nullptr;
  DrawNetworkStatus();
}

// =============================================================================================
// Entry and exit
// =============================================================================================
int32_t EnterRemoteSession() {
  if (!HostConnectionOpen() || sSessionEntered) return 1;
  // 1. The local session goes without a word to the host and without the default template.
  gJoiningHost = 1;
  gNetworkMode = NET_MODE_OFF;
  const int32_t refused = CloseSession(1, 1, 1);
  gNetworkMode = NET_MODE_REMOTE;
  if (refused != 0 || !HostConnectionOpen()) {
    // The operator kept the session (or the host went meanwhile): nothing was given up.
    gJoiningHost = 0;
    return 1;
  }
  sSessionEntered = 1;
  // 2. The host's lists arrive anew.
  for (int i = 0; i < HOST_DEVICE_SLOTS; ++i) {
    gHostOutputDevices[i].id = gHostInputDevices[i].id = -1;
    gHostOutputDevices[i].name[0] = gHostInputDevices[i].name[0] = '\0';
  }
  std::memset(gDriveShares, 0, sizeof gDriveShares);
  // 3. The own FX list and colours are set aside; the host's arrive with the session.
  SetOwnFxChoicesAside();
  std::memcpy(gOwnCustomColors, gCustomColors, sizeof gOwnCustomColors);
  gOwnRights = UR_NO_ACCESS;  // until the host says
  // 4.
  gethostname(gOwnComputerName, sizeof gOwnComputerName);
  gOwnComputerName[sizeof gOwnComputerName - 1] = '\0';
  // 5. Hello with this console's challenge; the host must prove the network key in its answer.
  gHostProtocolVersion = 0;
  gRemoteSlot = 0;
  if (!KuvRandomBytes(sRemoteNonce, sizeof sRemoteNonce)) return 1;
  sHelloState = HELLO_AWAITED;
  gNetArgs.A = NET_MODE_REMOTE;
  gNetArgs.S2 = gOwnComputerName;
  gNetArgs.S = sRemoteNonce;
  SendToHostAndWait(NM_HELLO_REQ, NM_HELLO);
  gNetArgs.S = nullptr;
  const int32_t hello = sHelloState;
  sHelloState = HELLO_NONE;
  if (!HostConnectionOpen()) return 1;  // the host closed: its notice says so
  if (gHostProtocolVersion != NET_PROTOCOL_VERSION) {
    Notice("Host / Remote Version Mis-Match!", 2000);
    return 1;
  }
  if (hello != HELLO_PROVEN) {
    Notice("TCP/IP Network Key Mis-Match!", 2000);
    return 1;
  }
  // 6.
  gRemoteSyncing = 1;
  gRemoteWaitCursor = 1;
  ShowWaitCursor();
  DisableAllWindows();
  sWindowsDisabled = 1;
  SetNoticeText("", "Synchronizing Session Data...");
  ShowNotice(-1, -1, 200, 100, -1, -1);
  // 7. The host answers each before it reads the next, so the answers arrive in this order.
  static constexpr int32_t kRequests[] = {NM_USER_RIGHTS_REQ, NM_VIEW_MIXER_REQ,  NM_DEVICE_NAMES_REQ,
                                          NM_FX_CHOICES_REQ,  NM_DRIVE_SHARES_REQ, NM_ENGINE_FORMAT_REQ,
                                          NM_SETTINGS_REQ,    NM_FULL_SESSION_REQ};
  for (int32_t type : kRequests) {
    gNetArgs.A = gCurrentMixer;
    SendToHost(type);
  }
  return 0;
}

void LeaveRemoteSession() {
  if (gShuttingDown || !sSessionEntered) return;
  // 1.
  gSessionModified = 0;
  gExecutingRequest = 2;
  if (sMirroredEngine) MirrorEngineStopped();
  EndSyncDisplay();
  // 2. A session half received goes too: no later connection completes it.
  gJoiningHost = 0;
  DropSessionFrames();
  CloseSession(1, 1, 1);
  // 3. Windows locked by the sync or by the rights open again.
  const bool locked = sWindowsDisabled || gOwnRights == UR_NO_ACCESS;
  gOwnRights = -1;
  if (locked) EnableAllWindows();
  sWindowsDisabled = 0;
  gOwnRights = 0;
  // 4. - 5.
  PutOwnFxChoicesBack();
  SetCustomColors(gOwnCustomColors);
  // 6.
  RedrawAllViews();
  SetDither(0);
  gRemoteSlot = 0;
  sSessionEntered = 0;
  gExecutingRequest = 0;
}

void FinishRemoteSync() {
  if (!HostConnectionOpen() || !sSessionEntered) return;
  const bool syncing = gRemoteSyncing != 0;
  EndSyncDisplay();
  if (syncing && sWindowsDisabled) {
    sWindowsDisabled = 0;
    EnableAllWindows();
  }
  SendToHost(NM_RESUME_UPDATES_REQ);
}

// =============================================================================================
// Session menu and notices
// =============================================================================================
void ShowRemoteSessionMenu() {
  if (gNetworkMode != NET_MODE_REMOTE) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  constexpr UINT kRefresh = 1;
  AppendMenu(menu, MF_STRING, kRefresh, "Refresh Session");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  UINT chosen = 0;
  if (gOptionPopupHook != nullptr) {
    chosen = gOptionPopupHook(menu);
  } else {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, cursor.x + 4,
                            cursor.y + 4, 0, gMainWindow, nullptr);
  }
  DestroyMenu(menu);
  if (chosen != kRefresh || !HostConnectionOpen()) return;
  gSessionModified = 0;
  if (sMirroredEngine) MirrorEngineStopped();
  SendToHost(NM_PAUSE_UPDATES_REQ);
  SendToHost(NM_FULL_SESSION_REQ);
}

void ShowRemoteSessionNotice(const char* path, int takePath) {
  if (takePath && path != nullptr && path[0] != '\0') {
    std::snprintf(gSessionPath, sizeof gSessionPath, "%s", path);
    AddRecentSession(gSessionPath);
    UpdateMainTitleStrip(1);
  }
  SetNoticeText("", "Session Saved Succesfully");
  ShowNotice(-1, -1, 200, 100, 800, -1);
  gSessionModified = 0;
}

void SetRemoteTemplatePath(const char* path) {
  std::snprintf(gTemplatePath, sizeof gTemplatePath, "%s", path != nullptr ? path : "");
  gSessionModified = 1;
}

// =============================================================================================
// Engine mirror
// =============================================================================================
void MirrorEngineStarted() {
  if (sMirroredEngine) return;
  gCpuLoad = gCpuLoadShown = 0;
  gCpuLoadTicks = 0;
  gCpuLoadCountdown = 4;
  gEngineStarted = 1;
  DrawEngineLamp(1);
  // The plug-in editors behave as on a running engine; no device is opened.
  StartAllFx(1, 0, FX_POSITION_ORIGIN);
  gEngineRunState = ENG_RUNNING;
  gEngineRunning = 1;
  sMirroredEngine = 1;
}

void MirrorEngineStopped() {
  if (!sMirroredEngine) return;
  sMirroredEngine = 0;
  gEngineRunning = 0;
  gEngineRunState = ENG_STOPPED;
  ResetCpuLoadReadout();
  StopAllFx();
  gEngineStarted = 0;
  DrawEngineLamp(0);
  ShowArrowCursor();
}
