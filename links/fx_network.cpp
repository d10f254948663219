// The console network as effect hosting uses it: identified remotes, the remote's awaited
// requests and the mapping between a remote's own plug-in list and the host's.
#include <strings.h>

#include "fxhost/fxhost.h"
#include "links/links.h"

int32_t gIdentifiedRemotes = 0;

int32_t SendToHostAndWait(int32_t type, int32_t) {
  // The request goes out through the remote's send; no host transport answers it yet.
  SendToHost(type);
  return 1;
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
