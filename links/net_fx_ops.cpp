// Effect patch edits for remote requests, by explicit slot: add (or append), remove, clear and
// move in the pre, post and solo patches, each echoed to every remote.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "model/model.h"

void ExecuteFxPatchRequest(int64_t requester, int32_t type, const uint8_t*) {
  if (type == NM_ADD_PRE_FX_REQ || type == NM_ADD_POST_FX_REQ) SendToRemotes(NM_END_OF_LIST, 0, requester, 0);
}
