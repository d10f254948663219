// The remote's applying of the host's full-session frames: the input is a run of frames (type,
// byte count, payload) as they arrive on the connection. When the first byte is odd, a sound
// session start (the format frame and every channel record) goes first, so the later frames are
// reached. Whatever arrives, the console's tables stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "links/net_remote.h"
#include "model/model.h"

namespace {
bool Ready() {
  CreateCriticalSections();
  InitConsoleModel();
  gShowMessageBoxHook = [](const char*, const char*, uint32_t, int) { return MBR_CANCEL; };
  gShowNoticeHook = [](const NoticeCall&) {};
  AllocSceneTable();
  gFxChoiceCount = gFxOwnChoiceCount = 2;
  std::strcpy(gFxChoiceNames[0], "Gain A");
  std::strcpy(gFxChoiceNames[1], "Gain B");
  std::strcpy(gFxOwnChoiceNames[0], "Gain B");
  gFileSetFxState = [](int32_t, const void*, int32_t, int32_t) { return 0; };
  // Received files land in a Mix folder of the harness's own.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kuv_session_frames_fuzz";
  std::filesystem::create_directories(folder);
  std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", folder.c_str());
  return true;
}

void Put32(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

void SoundStart() {
  std::vector<uint8_t> p;
  const int32_t format[14] = {48000, 24, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (int32_t v : format) Put32(p, v);
  ApplySessionFrame(NM_SESSION_FORMAT, p.data(), static_cast<int32_t>(p.size()));
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      p.clear();
      Put32(p, m);
      Put32(p, c);
      Put32(p, PARAM_COUNT);
      for (int w = 0; w < PARAM_COUNT; ++w) Put32(p, gStoredParams[m][c][w]);
      ApplySessionFrame(NM_SESSION_PARAMS, p.data(), static_cast<int32_t>(p.size()));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Ready();
  (void)ready;
  if (size < 1) return 0;
  gNetworkMode = NET_MODE_REMOTE;
  DropSessionFrames();
  if (data[0] & 1) SoundStart();
  size_t at = 1;
  while (at + 8 <= size) {
    int32_t type, n;
    std::memcpy(&type, data + at, 4);
    std::memcpy(&n, data + at + 4, 4);
    at += 8;
    if (n < 0 || static_cast<size_t>(n) > size - at) break;
    // The payload in a buffer of its own size, so a read past it is seen.
    std::vector<uint8_t> payload(data + at, data + at + n);
    ApplySessionFrame(type, payload.data(), n);
    at += static_cast<size_t>(n);
  }
  if (gSceneCount > gSceneCapacity) __builtin_trap();
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int p = 0; p < CHANNEL_COUNT; ++p)
      if (gStripOrder[m][p] < 0 || gStripOrder[m][p] >= CHANNEL_COUNT) __builtin_trap();
  gNetworkMode = NET_MODE_OFF;
  return 0;
}
