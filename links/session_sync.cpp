// The full session between consoles: the host's transfer, the remote's applying of it, the
// syncs after a load and the file transfer.
#include "links/net_remote.h"

void SyncRemotesAfterSessionLoad(int64_t) {}
void SyncRemotesAfterTemplateLoad(int64_t) {}
void SendFullSession(int64_t) {}
NetLayoutCheck CheckSessionFrameLayout(int32_t, const uint8_t*, int32_t) { return NET_LAYOUT_UNKNOWN; }
int32_t ApplySessionFrame(int32_t, const uint8_t*, int32_t) { return 0; }
void SendFileToRemotes(const char*, int64_t) {}
void BeginReceivedFile(const char*) {}
void WriteReceivedFile(const uint8_t*, int32_t) {}
void EndReceivedFile() {}
