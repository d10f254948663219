// The console network as effect hosting uses it: identified remotes, the remote's awaited
// requests and the mapping between a remote's own plug-in list and the host's.
#include <strings.h>

#include "app/app.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "links/net_host.h"

int32_t gIdentifiedRemotes = 0;

namespace {
bool HostConnectionOpen() {
  return gNetworkMode == NET_MODE_REMOTE && gNetConnected && gRemoteSlots[0].socket != 0 && !gRemoteSlots[0].closing;
}
}  // namespace

int32_t SendToHostAndWait(int32_t type, int32_t awaitedType) {
  if (!HostConnectionOpen()) {
    SendToHost(type);
    return 1;
  }
  const int32_t outerAwaited = gAwaitedReply;
  gAwaitedReply = awaitedType;
  SendToHost(type);
  const DWORD start = GetTickCount();
  const DWORD limit = static_cast<DWORD>(gNetReplyWaitPolls);
  // Only the host's socket notifications are served while waiting; its decoder clears
  // gAwaitedReply. A connection found broken ends the wait before its close is handled.
  while (gAwaitedReply != 0 && HostConnectionOpen() && GetTickCount() - start < limit) {
    MSG m;
    if (gMainWindow != nullptr && PeekMessage(&m, gMainWindow, WMU_NET_SOCKET, WMU_NET_SOCKET, PM_REMOVE))
      OnNetworkSocketEvent(m.wParam, m.lParam);
    else
      Sleep(1);
  }
  const bool answered = gAwaitedReply == 0 && HostConnectionOpen();
  gAwaitedReply = outerAwaited;
  return answered ? 0 : 1;
}

int32_t MapHostFxToLocal(int32_t hostChoice) {
  if (hostChoice < 0 || hostChoice >= gFxChoiceCount || hostChoice >= FX_MAX_CHOICES) return -1;
  const char* name = gFxChoiceNames[hostChoice];
  for (int32_t c = 0; c < gFxOwnChoiceCount && c < FX_MAX_CHOICES; ++c)
    if (strcasecmp(gFxOwnChoiceNames[c], name) == 0) return c;
  return -1;
}

int32_t MapLocalFxToHost(int32_t ownChoice) {
  if (ownChoice < 0 || ownChoice >= gFxOwnChoiceCount || ownChoice >= FX_MAX_CHOICES) return -1;
  const char* name = gFxOwnChoiceNames[ownChoice];
  for (int32_t c = 0; c < gFxChoiceCount && c < FX_MAX_CHOICES; ++c)
    if (strcasecmp(gFxChoiceNames[c], name) == 0) return c;
  return -1;
}
