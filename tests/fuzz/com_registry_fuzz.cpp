// The classes registry text over any bytes: read from a file of a folder of its own, every key
// opens, enumerates and answers its values within the tree, and a class lookup on it never
// loads anything from outside the module folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "win32_com_testing.h"
#include "win32_dshow.h"

namespace {

void Walk(HKEY key, int depth) {
  if (depth > 40) __builtin_trap();
  for (DWORD i = 0; i < 64; ++i) {
    char name[300];
    DWORD chars = sizeof(name);
    const LONG r = RegEnumKeyEx(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;
    HKEY sub = nullptr;
    if (RegOpenKeyEx(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) __builtin_trap();
    BYTE data[64];
    DWORD type = 0, bytes = sizeof(data);
    RegQueryValueEx(sub, nullptr, nullptr, &type, data, &bytes);
    bytes = sizeof(data);
    RegQueryValueEx(sub, "Merit", nullptr, &type, data, &bytes);
    Walk(sub, depth + 1);
    RegCloseKey(sub);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x40000) return 0;
  static const std::string folder = "/tmp/kuv_com_registry_fuzz_" + std::to_string(getpid()) + "/";
  static const bool made = [] { return std::system(("mkdir -p '" + folder + "'").c_str()) == 0; }();
  if (!made) return 0;
  std::ofstream(folder + KUV_COM_REGISTRY_FILE, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  KuvSetComFolder(folder.c_str());
  Walk(HKEY_CLASSES_ROOT, 0);
  IBaseFilter* f = nullptr;
  const CLSID clsid{0xD1A5E000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
  // No module folder exists here: any registration yields no object.
  if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&f))))
    __builtin_trap();
  return 0;
}
