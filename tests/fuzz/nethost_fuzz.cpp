// The host's decoder of remote requests behind the framing: the first byte chooses the remote's
// standing (not yet admitted, or proven with one of the rights NO ACCESS, PER MON-3, MON), the
// rest arrives as received bytes on its connection. Whatever arrives, the console's tables (the
// scene table with two scenes among them) stay within their bounds and no request context is
// left behind.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"

namespace {
bool Ready() {
  CreateCriticalSections();
  InitConsoleModel();
  gShowMessageBoxHook = [](const char*, const char*, uint32_t, int) { return MBR_CANCEL; };
  gShowNoticeHook = [](const NoticeCall&) {};
  AllocSceneTable();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Ready();
  (void)ready;
  if (size < 1) return 0;
  static uint64_t socket = 0x1000;
  if (gRemoteSlots[1].socket != 0) CloseNetworkSocket(static_cast<int64_t>(gRemoteSlots[1].socket));
  gNetworkMode = NET_MODE_OFF;
  ClearSceneTable();
  gSceneCount = 0;
  for (const char* name : {"Intro", "Verse"}) {
    SceneInsertRequest r{static_cast<int32_t>(gSceneCount), 1, {}};
    std::memcpy(r.name, name, std::strlen(name) + 1);
    InsertSceneRecord(r);
  }
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  gConnectionCount = 2;
  RemoteSlot& s = gRemoteSlots[1];
  FreeRemoteSlot(s);
  s.socket = ++socket;
  static const int32_t kRights[] = {UR_NO_ACCESS, 3, UR_MON};
  const int standing = data[0] % 4;
  if (standing > 0) {
    s.authState = NAS_PROVEN;
    s.declaredMode = NET_MODE_REMOTE;
    gIdentifiedRemotes = 1;
    s.updatesEnabled = 1;
    s.userRights = kRights[standing - 1];
    std::memcpy(s.computerName, "fuzz", 5);
  }
  OnRemoteRequests(data + 1, static_cast<int32_t>(size - 1), s.socket);
  if (gSceneCount + 2 > gSceneCapacity || gSceneTable[gSceneCount].used != -1) __builtin_trap();
  for (uint32_t i = 0; i < gSceneCount; ++i)
    if (gSceneTable[i].used != 1 || memchr(gSceneTable[i].name, 0, SCENE_NAME_CHARS) == nullptr) __builtin_trap();
  if (gExecutingRequest != 0 || gRequesterSocket != 0 || gEchoExcludeSocket != 0 || gBatchPending != 0 || gBatchHold)
    __builtin_trap();
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int p = 0; p < CHANNEL_COUNT; ++p)
      if (gStripOrder[m][p] < 0 || gStripOrder[m][p] >= CHANNEL_COUNT) __builtin_trap();
  if (s.viewedMixer < -1 || s.viewedMixer > 25) __builtin_trap();
  return 0;
}
