// Console-network sends: SendToRemotes with its batches and destinations, the wait for a reply,
// and the per-connection queues that keep a slow reader's stream whole without ever sleeping.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "links/links.h"
#include "engine/engine.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "win32_sockets.h"

int32_t gNetworkMode = NET_MODE_OFF;
int32_t gNetConnected = 0;
int32_t gApplyingHostChange = 0;
thread_local NetMessageArgs gNetArgs;
NetSessionArgs gNetSessionArgs;
HostDeviceSlot gHostOutputDevices[HOST_DEVICE_SLOTS] = {};
HostDeviceSlot gHostInputDevices[HOST_DEVICE_SLOTS] = {};
int32_t gBatchPending = 0;
int32_t gBatchHold = 0;

namespace {
// Until a host has sent its lists, every slot is unassigned.
const int sHostDevicesCleared = [] {
  for (int i = 0; i < HOST_DEVICE_SLOTS; ++i) gHostOutputDevices[i].id = gHostInputDevices[i].id = -1;
  return 0;
}();

uint8_t sSendBuffer[NET_SEND_BUFFER_BYTES];
std::atomic<DWORD> sBatchHoldThread{0};

bool Retrying(int64_t destination) {
  return destination == NET_DEST_ALL || destination == NET_DEST_RIGHTS || destination > 0;
}

// Sends what the queue holds until it is empty or the socket would block (FD_WRITE follows).
void DrainQueue(RemoteSlot& s, int slot) {
  int32_t sent = 0;
  while (sent < s.queued) {
    const int n = send(static_cast<SOCKET>(s.socket), reinterpret_cast<const char*>(s.queue + sent), s.queued - sent, 0);
    if (n > 0) {
      sent += n;
      continue;
    }
    const int error = n < 0 ? WSAGetLastError() : 0;
    if (n < 0 && error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) {
      ScheduleSlotClose(slot);  // the stream cannot be kept whole
      s.queued = 0;
      return;
    }
    break;
  }
  if (sent > 0) {
    std::memmove(s.queue, s.queue + sent, static_cast<size_t>(s.queued - sent));
    s.queued -= sent;
  }
}

bool Enqueue(RemoteSlot& s, int slot, const uint8_t* bytes, int32_t length) {
  if (s.queue == nullptr) s.queue = static_cast<uint8_t*>(std::malloc(NET_QUEUE_BYTES));
  if (s.queue == nullptr || length > NET_QUEUE_BYTES - s.queued) {
    ScheduleSlotClose(slot);  // a remote that stopped reading
    return false;
  }
  std::memcpy(s.queue + s.queued, bytes, static_cast<size_t>(length));
  s.queued += length;
  return true;
}

// One connection's share of a send: whole frames go out or, when the socket is backed up, into
// the queue (retrying destinations) or nowhere (skipping destinations).
void SendToSlot(int slot, const uint8_t* bytes, int32_t length, bool retry) {
  RemoteSlot& s = gRemoteSlots[slot];
  if (s.socket == 0 || s.closing) return;
  if (s.queued > 0) {
    if (retry) Enqueue(s, slot, bytes, length);
    return;
  }
  int32_t sent = 0;
  while (sent < length) {
    const int n = send(static_cast<SOCKET>(s.socket), reinterpret_cast<const char*>(bytes + sent), length - sent, 0);
    if (n > 0) {
      sent += n;
      continue;
    }
    const int error = n < 0 ? WSAGetLastError() : 0;
    if (n < 0 && error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) {
      s.updatesEnabled = 0;
      if (sent > 0) ScheduleSlotClose(slot);  // part of a frame is out: the stream is broken
      return;
    }
    break;
  }
  if (sent == length) return;
  // Blocked: a frame already begun must be finished; a whole frame may be dropped when skipping.
  if (sent == 0 && !retry) return;
  Enqueue(s, slot, bytes + sent, length - sent);
}

bool Receives(const RemoteSlot& s, int64_t destination, int32_t filter) {
  if (s.socket == 0 || s.closing || s.authState != NAS_PROVEN) return false;
  if (!s.updatesEnabled || static_cast<int64_t>(s.socket) == gEchoExcludeSocket) return false;
  switch (destination) {
    case NET_DEST_ALL:
    case NET_DEST_ALL_NO_RETRY: return true;
    case NET_DEST_RIGHTS: return s.userRights == filter;
    case NET_DEST_VIEWERS: return s.viewedMixer == filter || s.viewedMixer == 25;
    case NET_DEST_FX_WINDOWS: return s.fxWindowCount > 0;
    default: return false;
  }
}

void SendBytes(int64_t destination, int32_t filter, const uint8_t* bytes, int32_t length) {
  if (destination > 0) {
    const int slot = FindSlotOfSocket(static_cast<uint64_t>(destination), 0);
    if (slot >= 0) SendToSlot(slot, bytes, length, true);
    return;
  }
  if ((destination == NET_DEST_RIGHTS || destination == NET_DEST_VIEWERS || destination == NET_DEST_FX_WINDOWS) &&
      gIdentifiedRemotes <= 0)
    return;
  for (int i = 1; i < NET_SLOTS; ++i)
    if (Receives(gRemoteSlots[i], destination, filter)) SendToSlot(i, bytes, length, Retrying(destination));
}

void ReleaseBatchHoldOfThisThread(bool dropBatch) {
  if (gBatchHold && sBatchHoldThread.load() == GetCurrentThreadId()) {
    if (dropBatch) gBatchPending = 0;  // its receivers are gone
    gBatchHold = 0;
    sBatchHoldThread.store(0);
    LeaveCriticalSection(&gNetSendLock);
  }
}
}  // namespace

void (*gSendToRemotesHook)(int32_t, int64_t, int32_t, const NetMessageArgs&) = nullptr;
void (*gSendToHostHook)(int32_t, const NetMessageArgs&) = nullptr;

void SendToRemotes(int32_t type, int32_t batch, int64_t destination, int32_t filter) {
  if (gNetworkMode != NET_MODE_HOST || !gNetConnected) {
    // A batching thread whose remotes left meanwhile still gives its hold up with its flush.
    if (batch != 1 && CriticalSectionsCreated()) ReleaseBatchHoldOfThisThread(true);
    return;
  }
  EnterCriticalSection(&gNetSendLock);
  if (batch == 1 && !gBatchHold) {
    EnterCriticalSection(&gNetSendLock);
    gBatchHold = 1;
    sBatchHoldThread.store(GetCurrentThreadId());
  } else if (batch != 1) {
    ReleaseBatchHoldOfThisThread(false);
  }
  if (type != NM_FLUSH && gSendToRemotesHook) gSendToRemotesHook(type, destination, filter, gNetArgs);
  // A solo switch in a solo bus mode reaches only the remotes of the rights group whose solo it is.
  if (type == NM_SET_PARAM && destination == NET_DEST_ALL && gSoloMode != 0 && gNetArgs.B >= 0 &&
      gNetArgs.B < CHANNEL_COUNT && gNetArgs.C == SoloParamOf(gNetArgs.B)) {
    destination = NET_DEST_RIGHTS;
    if (filter == -1) filter = gUserRightsList.rights[0];
  }
  const uint64_t socket = destination > 0 ? static_cast<uint64_t>(destination) : 0;
  int32_t built = 0;
  if (type != NM_FLUSH) {
    if (!HostTypeHasLayout(type)) {
      LeaveCriticalSection(&gNetSendLock);
      return;
    }
    built = BuildHostFrame(type, sSendBuffer + gBatchPending, NET_SEND_BUFFER_BYTES - gBatchPending, socket);
    if (built < 0 && gBatchPending > 0) {
      // No room behind the batch: the batch goes first.
      SendBytes(destination, filter, sSendBuffer, gBatchPending);
      gBatchPending = 0;
      built = BuildHostFrame(type, sSendBuffer, NET_SEND_BUFFER_BYTES, socket);
    }
    if (built < 0) {
      LeaveCriticalSection(&gNetSendLock);
      return;
    }
  }
  if (batch == 1 && gBatchPending < NET_BATCH_LIMIT) {
    gBatchPending += built;
    LeaveCriticalSection(&gNetSendLock);
    return;
  }
  const int32_t total = gBatchPending + built;
  if (total > 0) SendBytes(destination, filter, sSendBuffer, total);
  gBatchPending = 0;
  LeaveCriticalSection(&gNetSendLock);
}

void FlushSlotQueue(int slot) {
  if (slot < 0 || slot >= NET_SLOTS) return;
  EnterCriticalSection(&gNetSendLock);
  RemoteSlot& s = gRemoteSlots[slot];
  if (s.socket != 0 && !s.closing && s.queued > 0) DrainQueue(s, slot);
  LeaveCriticalSection(&gNetSendLock);
}

void SendToHost(int32_t type) {
  // Nothing of a remote session being left reaches the host.
  if (gExecutingRequest == 2) return;
  if (gSendToHostHook) gSendToHostHook(type, gNetArgs);
  if (gNetworkMode != NET_MODE_REMOTE || !gNetConnected || !CriticalSectionsCreated()) return;
  EnterCriticalSection(&gNetSendLock);
  // A remote never batches: the frame is built alone and goes whole to the host's connection.
  const int32_t built = gRemoteSlots[0].socket != 0 ? BuildRemoteFrame(type, sSendBuffer, NET_SEND_BUFFER_BYTES) : -1;
  if (built > 0) SendToSlot(0, sSendBuffer, built, true);
  LeaveCriticalSection(&gNetSendLock);
}

int32_t gExecutingRequest = 0;
int64_t gRequesterSocket = 0;
int32_t gRelayedAnswer = 0;
int32_t gAwaitedReply = 0;
int32_t gNetReplyWaitPolls = 5000;
int32_t gRemoteSyncing = 0;
int64_t gAwaitedReplySocket = 0;

int32_t SendToRemoteAndWait(int32_t type, int32_t awaitedType, int64_t destination, int32_t filter) {
  if (gNetworkMode != NET_MODE_HOST || !gNetConnected) return 1;
  const int32_t outerAwaited = gAwaitedReply;
  const int64_t outerSocket = gAwaitedReplySocket;
  gAwaitedReply = awaitedType;
  gAwaitedReplySocket = destination > 0 ? destination : 0;
  SendToRemotes(type, 0, destination, filter);
  const DWORD start = GetTickCount();
  const DWORD limit = static_cast<DWORD>(gNetReplyWaitPolls);
  int32_t answered = 0;
  while (gAwaitedReply != 0 && GetTickCount() - start < limit) {
    // Only the socket notifications are served while waiting; the decoder clears gAwaitedReply.
    MSG m;
    if (gMainWindow != nullptr && PeekMessage(&m, gMainWindow, WMU_NET_SOCKET, WMU_NET_SOCKET, PM_REMOVE))
      OnNetworkSocketEvent(m.wParam, m.lParam);
    else
      Sleep(1);
    if (destination > 0 && FindSlotOfSocket(static_cast<uint64_t>(destination), 0) < 0) break;  // it left
  }
  answered = gAwaitedReply == 0;
  gAwaitedReply = outerAwaited;
  gAwaitedReplySocket = outerSocket;
  return answered ? 0 : 1;
}
