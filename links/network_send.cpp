// Console-network sends used by the console model.
#include "app/app.h"
#include "links/links.h"

int32_t gNetworkMode = NET_MODE_OFF;
int32_t gNetConnected = 0;
int32_t gApplyingHostChange = 0;
NetMessageArgs gNetArgs;
HostDeviceSlot gHostOutputDevices[HOST_DEVICE_SLOTS] = {};
HostDeviceSlot gHostInputDevices[HOST_DEVICE_SLOTS] = {};

namespace {
// Until a host has sent its lists, every slot is unassigned.
const int sHostDevicesCleared = [] {
  for (int i = 0; i < HOST_DEVICE_SLOTS; ++i) gHostOutputDevices[i].id = gHostInputDevices[i].id = -1;
  return 0;
}();
}  // namespace

void (*gSendToRemotesHook)(int32_t, int64_t, int32_t, const NetMessageArgs&) = nullptr;
void (*gSendToHostHook)(int32_t, const NetMessageArgs&) = nullptr;

void SendToRemotes(int32_t type, int32_t batch, int64_t destination, int32_t filter) {
  (void)batch;
  if (gNetworkMode != NET_MODE_HOST || !gNetConnected) return;
  EnterCriticalSection(&gNetSendLock);
  if (type != NM_FLUSH && gSendToRemotesHook) gSendToRemotesHook(type, destination, filter, gNetArgs);
  LeaveCriticalSection(&gNetSendLock);
}

void SendToHost(int32_t type) {
  if (gSendToHostHook) gSendToHostHook(type, gNetArgs);
}

int32_t gExecutingRequest = 0;
int64_t gRequesterSocket = 0;
int32_t gRelayedAnswer = 0;
int32_t gAwaitedReply = 0;
int32_t gNetReplyWaitPolls = 5000;
int32_t gRemoteSyncing = 0;

int32_t SendToRemoteAndWait(int32_t type, int32_t awaitedType, int64_t destination, int32_t filter) {
  if (gNetworkMode != NET_MODE_HOST || !gNetConnected) return 1;
  gAwaitedReply = awaitedType;
  SendToRemotes(type, 0, destination, filter);
  for (int32_t i = 0; i < gNetReplyWaitPolls && gAwaitedReply != 0; ++i) {
    Sleep(1);
    // Only the socket notifications are served while waiting; the decoder clears gAwaitedReply.
    MSG m;
    if (gMainWindow != nullptr && PeekMessage(&m, gMainWindow, WMU_NET_SOCKET, WMU_NET_SOCKET, PM_REMOVE))
      OnNetworkSocketEvent(m.wParam, m.lParam);
  }
  if (gAwaitedReply == 0) return 0;
  gAwaitedReply = 0;
  return 1;
}
