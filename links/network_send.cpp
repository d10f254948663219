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
