// The console network and user rights as the frame uses them. Sockets come with the network
// work: host and remote mode cannot be entered yet, so the console stays standalone.
#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"

int32_t gOwnRights = UR_FOH;

int32_t CheckUserRights(int foh, int mon, int perMon) {
  if (gNetworkMode == NET_MODE_OFF) return 0;
  const int32_t r = gOwnRights;
  if (foh && (r == UR_FOH || r == UR_MON_FOH)) return 0;
  if (mon && (r == UR_MON || r == UR_MON_FOH)) return 0;
  if (perMon && r >= UR_PER_MON_1 && r <= UR_PER_MON_1 + 23) return 0;
  ShowMessageBox(nullptr, "You Currently Do Not Have User Rights Permission To Allow This Operation!", "WARNING!",
                 MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
  return 1;
}

void CloseNetworkSocket(int64_t) {
  if (CriticalSectionsCreated()) EnterCriticalSection(&gNetSendLock);
  gNetConnected = 0;
  gNetworkMode = NET_MODE_OFF;
  if (CriticalSectionsCreated()) LeaveCriticalSection(&gNetSendLock);
  CheckMainMenuItem(40211, false);
  CheckMainMenuItem(40269, false);
}

int32_t StartHostListening(int) { return 1; }
int32_t ConnectToHost(int) { return 1; }

void ToggleHostMode(int mode) {
  if (mode != 1) return;
  CloseNetworkSocket(-1);
  if (gNetworkMode != NET_MODE_HOST && StartHostListening(1) == 0) CheckMainMenuItem(40211, true);
  DrawNetworkStatus();
}

void OnAcceptRemote(LPARAM) {}
void OnNetworkSocketEvent(WPARAM, LPARAM) {}
void DrawNetworkStatus() {}
void PromptHostName() {}
void PromptNetworkPort() {}
void ShowUserRightsMenu() {}
// The session sync to remotes comes with the host's session transfer.
void SyncRemotesAfterSessionLoad(int64_t) {}
void SyncRemotesAfterTemplateLoad(int64_t) {}
