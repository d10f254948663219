// The remote's decoder of host frames behind the framing: the first byte chooses the solo mode
// and own rights the frames meet, the rest arrives as received bytes from the host. Frames are
// checked and applied until one is unsound. Whatever arrives, the console's tables stay within
// their bounds, nothing is left marked as a host change, and only the remote's own
// news (a box's answer, the mixer it shows) goes back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
bool gUnsound = false;
int gForbiddenSends = 0;

bool Ready() {
  CreateCriticalSections();
  InitConsoleModel();
  gShowMessageBoxHook = [](const char*, const char*, uint32_t, int) { return MBR_OK; };
  gShowNoticeHook = [](const NoticeCall&) {};
  gSendToHostHook = [](int32_t type, const NetMessageArgs&) {
    // A box's answer and the mixer a closed session shows are the remote's own news.
    if (type != NM_MESSAGE_BOX_REPLY && type != NM_VIEW_MIXER_REQ) ++gForbiddenSends;
  };
  AllocSceneTable();
  return true;
}

void Handle(void*, int32_t type, const uint8_t* payload, int32_t n) {
  if (!gUnsound && ExecuteHostMessage(type, payload, n) != 0) gUnsound = true;
}

NetLayoutCheck Check(int32_t type, const uint8_t* payload, int32_t n) {
  return gUnsound ? NET_LAYOUT_BAD : CheckHostMessageLayout(type, payload, n);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Ready();
  (void)ready;
  if (size < 1 || size > NET_REASSEMBLY_BYTES) return 0;
  gNetworkMode = NET_MODE_OFF;
  ClearSceneTable();
  gSceneCount = 0;
  for (const char* name : {"Intro", "Verse"}) {
    SceneInsertRequest r{static_cast<int32_t>(gSceneCount), 1, {}};
    std::memcpy(r.name, name, std::strlen(name) + 1);
    InsertSceneRecord(r);
  }
  gNetworkMode = NET_MODE_REMOTE;
  gNetConnected = 1;
  gFxChoiceCount = 0;
  static const int32_t kRights[] = {UR_FOH, UR_MON, 3, UR_NO_ACCESS};
  gSoloMode = data[0] % 5;
  gOwnRights = kRights[data[0] / 5 % 4];
  gUnsound = false;
  static NetStream stream;
  ResetNetStream(stream);
  FeedNetStream(stream, data + 1, static_cast<int32_t>(size - 1), NET_HOST_TYPE_FIRST, NET_HOST_TYPE_LAST, Check,
                Handle, nullptr);
  if (gApplyingHostChange != 0 || gForbiddenSends != 0) __builtin_trap();
  if (gFxChoiceCount < 0 || gFxChoiceCount > FX_MAX_CHOICES) __builtin_trap();
  if (gSceneCount + 2 > gSceneCapacity || gSceneTable[gSceneCount].used != -1) __builtin_trap();
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (gStripOrder[m][c] < 0 || gStripOrder[m][c] >= CHANNEL_COUNT || gLabelColors[m][c] < -1 ||
          gLabelColors[m][c] >= 16)
        __builtin_trap();
  return 0;
}
