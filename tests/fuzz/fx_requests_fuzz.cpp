// Plug-in requests: what a plug-in writes into the request area of the host record before it
// sends a request is outside input. The fuzzer picks the code, the value, every request field
// and, for each pointer field, none, a console-sized buffer of fuzzed bytes, or a text without
// its terminating zero. Prompts are left out: they wait for the user.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  template <typename T>
  T Take() {
    T v{};
    const size_t n = size - at < sizeof(T) ? size - at : sizeof(T);
    std::memcpy(&v, data + at, n);
    at += n;
    return v;
  }
};

alignas(8) uint8_t sBuffers[5][4096];

uint64_t Pointer(Input& in, int which) {
  switch (in.Take<uint8_t>() % 3) {
    case 0: return 0;
    case 1: {
      // A zero-terminated buffer of MAX_PATH bytes at least, as the request fields promise.
      const size_t n = in.Take<uint16_t>() % (sizeof(sBuffers[which]) - 1);
      std::memset(sBuffers[which], 0, sizeof(sBuffers[which]));
      for (size_t k = 0; k < n && in.at < in.size; ++k) sBuffers[which][k] = in.Take<uint8_t>();
      return FxWord(sBuffers[which]);
    }
    default:
      // Text that runs to the end of its buffer without a zero (the buffer is followed by the next).
      std::memset(sBuffers[which], 'x', sizeof(sBuffers[which]));
      sBuffers[4][sizeof(sBuffers[4]) - 1] = 0;
      return FxWord(sBuffers[which]);
  }
}

int Setup() {
  CreateCriticalSections();
  InitConsoleModel();
  CreateHostRecord();
  gShowMessageBoxHook = [](const char*, const char*, uint32_t, int) { return 1; };
  gFxChoiceCount = 1;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int once = Setup();
  (void)once;
  Input in{data, size};
  HostRecord& h = *gHostRecord;
  const int32_t code = in.Take<int32_t>() % 500;
  const int32_t value = in.Take<int32_t>();
  if (code == FXREQ_PROMPT_TEXT) return 0;
  int32_t* args[] = {&h.reqArg0, &h.reqArg1, &h.reqArg2, &h.reqArg3, &h.reqArg4, &h.reqArg5, &h.reqArg6,
                     &h.reqArg7, &h.soloChannel, &h.displayChoice, &h.displayInstance, &h.displayLength};
  for (int32_t* a : args) *a = in.Take<int32_t>();
  h.reqText = Pointer(in, 0);
  h.reqCaption = Pointer(in, 1);
  h.reqHint = Pointer(in, 2);
  h.reqEditText = 0;
  h.reqOwner = 0;
  h.displayData = Pointer(in, 3);
  if (h.displayData != 0 && (h.displayLength < 0 || h.displayLength > 4096)) h.displayLength = 0;
  gNetworkMode = in.Take<uint8_t>() % 3;
  gCurrentMixer = in.Take<uint8_t>() % 25;
  HandleFxHostRequest(static_cast<WPARAM>(code), static_cast<LPARAM>(value));
  gNetworkMode = NET_MODE_OFF;
  // A side chain the fuzzer set must not outlive its buffer.
  EmptyAllFxPatches();
  return 0;
}
