// Resource archives (the graphics library, shades files) opened as data, with every entry loaded
// as what its type says: bitmaps, cursors, icons and strings.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "win32.h"

namespace {

BOOL CALLBACK LoadEntry(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR) {
  // The predefined types are small integers cast to pointers, so comparing with == is enough. An
  // entry whose type is a name of its own matches no branch and is only enumerated.
  if (type == RT_BITMAP) {
    DeleteObject(LoadBitmap(module, name));
    DeleteObject(LoadImage(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  } else if (type == RT_CURSOR) {
    DestroyCursor(LoadCursor(module, name));
  } else if (type == RT_ICON) {
    DestroyIcon(LoadIcon(module, name));
  } else if (type == RT_STRING && IS_INTRESOURCE(name)) {
    char text[300];
    LoadString(module, (UINT)(uintptr_t)name, text, sizeof text);
  }
  // TRUE keeps the enumeration going to the next entry; FALSE would end it early.
  return TRUE;
}

BOOL CALLBACK LoadType(HMODULE module, LPSTR type, LONG_PTR) {
  EnumResourceNames(module, type, LoadEntry, 0);
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps harnesses running side by side from overwriting each other's archive. The
  // path is built once and the file rewritten for each input.
  static const std::string path = "/tmp/kuv_fuzz_archive_" + std::to_string(getpid()) + ".dll";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  // Opened as a data file, the module gives its resources without any of its code being run.
  if (HMODULE module = LoadLibraryEx(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
    EnumResourceTypes(module, LoadType, 0);
    FreeLibrary(module);
  }
  unlink(path.c_str());
  return 0;
}
