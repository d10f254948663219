// The native plug-in list reader: the list text as the loader reads it (at most 65535 bytes and
// a terminating zero), each usable line resolved inside a program folder.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fxhost/fxhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char text[FX_LIST_BYTES + 1];
  static FxListLine lines[FX_LIST_MAX_LINES];
  const size_t n = size < FX_LIST_BYTES ? size : FX_LIST_BYTES;
  std::memset(text, 0, sizeof(text));
  std::memcpy(text, data, n);
  const int count = ParseFxNativeList(text, sizeof(text), lines, FX_LIST_MAX_LINES);
  if (count < 0 || count > FX_LIST_MAX_LINES) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    if (std::strlen(lines[i].text) > static_cast<size_t>(FX_LIST_LINE_CHARS) || lines[i].text[0] == ';') __builtin_trap();
    char path[260];
    if (ResolveFxLibraryPath("/opt/kuv/", lines[i].text, path, sizeof(path)) == 0 &&
        std::strncmp(path, "/opt/kuv/", 9) != 0)
      __builtin_trap();
  }
  return 0;
}
