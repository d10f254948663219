// The remote's codec of the console network: request frames built from the message arguments,
// and the host's frames checked and applied to the local console.
#include "links/net_remote.h"

int32_t BuildRemoteFrame(int32_t, uint8_t*, int32_t) { return -1; }
NetLayoutCheck CheckHostMessageLayout(int32_t, const uint8_t*, int32_t) { return NET_LAYOUT_UNKNOWN; }
int32_t ExecuteHostMessage(int32_t, const uint8_t*, int32_t) { return 0; }
