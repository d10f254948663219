// A function-key layout file for the tests that start the program: every slot keeps the start
// the tests were written for, the main window a strip across the top of the screen, no view or
// tool window shown, and each of them placed where it opened before the layouts placed windows.
// Sizes come from the built graphics library and the platform's frames, as the program's own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "prefs/prefs.h"
#include "win32.h"

namespace start_layouts {

struct Extent {
  int32_t width = 0, height = 0;
};

inline Extent BitmapExtent(HMODULE library, const char* name) {
  Extent e;
  HBITMAP bitmap = library != nullptr ? LoadBitmap(library, name) : nullptr;
  BITMAP info{};
  if (bitmap != nullptr && GetObject(bitmap, sizeof info, &info) != 0) e = Extent{info.bmWidth, info.bmHeight};
  if (bitmap != nullptr) DeleteObject(bitmap);
  return e;
}

// The record for a screen of that size; false when the graphics library cannot be read.
inline bool QuietRecord(int32_t screenWidth, int32_t screenHeight, FKeyRecord& r) {
  const std::string path = std::string(KUV_PROGRAM_DIR) + "/KUV64_Graphics.dll";
  HMODULE library = LoadLibraryEx(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return false;
  const Extent full = BitmapExtent(library, "Mixer_F_Module_Input"), zoom = BitmapExtent(library, "Mixer_Z_Module_Input"),
               wide = BitmapExtent(library, "Mixer_W_Module_Input"), touch = BitmapExtent(library, "Mixer_T_Module_Input"),
               ioih = BitmapExtent(library, "Mixer_IOIH_Module"), zoomNames = BitmapExtent(library, "Mixer_Z_Client_Y"),
               title = BitmapExtent(library, "OBU_TitleBar_Beg");
  FreeLibrary(library);
  if (full.width <= 0 || zoom.width <= 0 || wide.width <= 0 || touch.width <= 0 || ioih.width <= 0) return false;
  const int32_t thick = 2 * GetSystemMetrics(SM_CXFRAME), dialog = 2 * GetSystemMetrics(SM_CXDLGFRAME);
  auto strips = [&](int32_t most, int32_t stripWidth) {
    return std::max<int32_t>(1, std::min<int32_t>(most, (screenWidth - thick) / stripWidth)) * stripWidth;
  };

  r = FKeyRecord{};
  std::memcpy(r.header, "BRENNOVAX F-KEY STRUCT         ", sizeof r.header);
  r.version = 11;
  struct Place {
    int32_t x, y, width, height;
  };
  // Heights reach down to the bottom of the screen: the views' tracking limits shorten them.
  const Place views[FKV_COUNT] = {
      {0, 110, 24 * full.width, screenHeight - 110},
      {0, 110, strips(12, zoom.width), screenHeight - 110},
      {0, 110, wide.width + thick, screenHeight - 110},
      {0, title.height, zoom.width + dialog, title.height + zoomNames.height + dialog + 350},
      {0, 110, strips(12, touch.width), screenHeight - 110},
      {0, 140, std::min<int32_t>(24, screenWidth / full.width) * full.width, screenHeight - 140},
      {120, 120, 400, 400},
      {130, 130, 400, 400},
  };
  const Place windows[FKW_COUNT] = {
      {250, 200, 396, 300}, {300, 250, 396, 200}, {330, 300, 396, 200}, {100, 100, 400, 500},
      {10, 10, 400, 270},   {20, 20, 400, 270},   {360, 300, 396, 100}, {0, 140, strips(10, ioih.width), ioih.height},
      {220, 220, 400, 400}, {230, 230, 400, 400}, {240, 240, 400, 400}, {250, 250, 400, 400},
  };
  for (int s = 0; s < FKEY_SLOTS; ++s) {
    r.focusKind[s] = WK_MAIN;
    r.mainX[s] = 0, r.mainY[s] = 0, r.mainWidth[s] = screenWidth, r.mainHeight[s] = 90;
    for (int v = 0; v < FKV_COUNT; ++v) {
      FKeyViewBlock& b = r.views[v];
      b.x[s] = views[v].x, b.y[s] = views[v].y, b.width[s] = views[v].width, b.height[s] = views[v].height;
    }
    for (int w = 0; w < FKW_COUNT; ++w) {
      FKeyWindowBlock& b = r.windows[w];
      b.x[s] = windows[w].x, b.y[s] = windows[w].y, b.width[s] = windows[w].width, b.height[s] = windows[w].height;
    }
  }
  return true;
}

// Writes "KUV64.fky" and "KUV64_Alt.fky" into the folder, each only where the folder has none.
inline bool WriteQuietLayoutFiles(const std::filesystem::path& folder, int32_t screenWidth, int32_t screenHeight) {
  FKeyRecord record;
  if (!QuietRecord(screenWidth, screenHeight, record)) return false;
  for (const char* name : {"KUV64.fky", "KUV64_Alt.fky"}) {
    if (std::filesystem::exists(folder / name)) continue;
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
    if (!out) return false;
  }
  return true;
}

}  // namespace start_layouts
