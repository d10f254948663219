// Loading the skin bitmap set: choosing the primary and fallback libraries, reading every name
// of the load order, and freeing the set again.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "prefs/prefs.h"
#include "views/layouts/layout_types.h"

static_assert(SKIN_ELEMENT_COUNT == SKIN_ELEMENTS);

SkinBitmapSet gSkin{};
HMODULE gSkinLibrary = nullptr;
char gShadesPath[MAX_PATH] = "";
char gShadesDialogFolder[MAX_PATH] = "";
char gShadesFileName[MAX_PATH] = "";
char gShadesFallbackFile[MAX_PATH] = "";

bool SkinBitmapName(int slot, char* out, int size) {
  if (slot < 0 || out == nullptr || size <= 0) return false;
  for (const SkinNameRow& row : kSkinLoadOrder) {
    if (slot >= row.count) {
      slot -= row.count;
      continue;
    }
    int n = row.list != nullptr ? std::snprintf(out, size, "%s", row.list[slot])
            : row.count > 1     ? std::snprintf(out, size, row.name, static_cast<unsigned>(slot))
                                : std::snprintf(out, size, "%s", row.name);
    return n > 0 && n < size;
  }
  return false;
}

uint8_t SkinBitmapFlags(int slot) {
  if (slot < 0) return 0;
  for (const SkinNameRow& row : kSkinLoadOrder) {
    if (slot < row.count) return row.flags;
    slot -= row.count;
  }
  return 0;
}

namespace {
HMODULE OpenLibrary(const char* path) {
  return path[0] != '\0' ? LoadLibraryEx(path, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
}

bool GraphicsLibraryPath(char* path) {
  int n = std::snprintf(path, MAX_PATH, "%s%s", gProgramFolder, SKIN_GRAPHICS_LIBRARY);
  return n > 0 && n < MAX_PATH;
}

HMODULE OpenGraphicsLibrary() {
  char path[MAX_PATH];
  return GraphicsLibraryPath(path) ? OpenLibrary(path) : nullptr;
}

HBITMAP LoadOne(HMODULE library, const char* name, bool dib) {
  if (library == nullptr) return nullptr;
  return dib ? static_cast<HBITMAP>(LoadImage(library, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
             : LoadBitmap(library, name);
}
}  // namespace

int LoadSkinSet(SkinBitmapSet* set, const char* shadesPath) {
  if (set == nullptr) return SKIN_LOAD_ERROR;
  const char* path = shadesPath != nullptr ? shadesPath : "";
  if (path[0] != '\0') {
    // A shades file that does not open as a library is passed over for the standard graphics.
    if (set->primary == nullptr) {
      set->primary = OpenLibrary(path);
      set->shadesInUse = set->primary != nullptr;
      if (set->primary == nullptr) set->primary = OpenGraphicsLibrary();
      if (set->primary == nullptr) return SKIN_LOAD_ERROR;
    }
    if (set->shadesInUse && set->fallback == nullptr) {
      set->fallback = OpenGraphicsLibrary();
      if (set->fallback == nullptr) return SKIN_LOAD_ERROR;
    }
  } else if (set->primary == nullptr) {
    set->primary = OpenGraphicsLibrary();
    set->shadesInUse = 0;
    if (set->primary == nullptr) return SKIN_LOAD_ERROR;
  }

  char name[64];
  for (int slot = 0; slot < SKIN_BITMAP_COUNT; ++slot) {
    if (!SkinBitmapName(slot, name, sizeof(name))) return SKIN_LOAD_ERROR;
    const uint8_t flags = SkinBitmapFlags(slot);
    SkinBitmap& bitmap = set->bitmaps[slot];
    if (bitmap.handle != nullptr) DeleteObject(bitmap.handle);
    bitmap = {};
    bitmap.handle = LoadOne(set->primary, name, flags & SKF_DIB);
    if (bitmap.handle == nullptr && (flags & SKF_FALLBACK)) bitmap.handle = LoadOne(set->fallback, name, flags & SKF_DIB);
    if (bitmap.handle == nullptr) return SKIN_LOAD_ERROR;
  }
  for (SkinBitmap& bitmap : set->bitmaps)
    if (!(SkinBitmapFlags(static_cast<int>(&bitmap - set->bitmaps)) & SKF_LATE_SIZE))
      GetObject(bitmap.handle, sizeof(bitmap.info), &bitmap.info);
  return 0;
}

void FreeSkinSet(SkinBitmapSet* set) {
  if (set == nullptr) return;
  for (SkinBitmap& bitmap : set->bitmaps) {
    if (bitmap.handle != nullptr) DeleteObject(bitmap.handle);
    bitmap = {};
  }
  for (HMODULE* library : {&set->primary, &set->fallback}) {
    if (*library != nullptr) FreeLibrary(*library);
    *library = nullptr;
  }
  set->shadesInUse = 0;
}

int LoadSkin(const char* shadesPath) {
  const bool fromPrefs = shadesPath == nullptr;
  if (fromPrefs) {
    std::snprintf(gShadesPath, sizeof(gShadesPath), "%s", gPrefs.shadesPath);
    shadesPath = gShadesPath;
  }
  int result = LoadSkinSet(&gSkin, shadesPath);
  // The stored shades file lacks a bitmap it must hold: the standard graphics are loaded in
  // its place, and the start-up says so once the windows exist.
  if (fromPrefs && result != 0 && gSkin.shadesInUse) {
    std::snprintf(gShadesFallbackFile, sizeof(gShadesFallbackFile), "%s", gShadesPath);
    FreeSkinSet(&gSkin);
    gShadesPath[0] = '\0';
    gPrefs.shadesPath[0] = '\0';
    result = LoadSkinSet(&gSkin, gShadesPath);
  }
  gSkinLibrary = gSkin.primary;
  // A shades file that no longer loads is forgotten, so that the menu and the next saved
  // preferences name the graphics in use.
  if (fromPrefs && gSkin.primary != nullptr && !gSkin.shadesInUse && gShadesPath[0] != '\0') {
    gShadesPath[0] = '\0';
    gPrefs.shadesPath[0] = '\0';
  }
  if (result != 0) return result;
  ApplyTitleBarSize();
  return 0;
}

void ReportShadesFallback() {
  if (gShadesFallbackFile[0] == '\0') return;
  char text[MAX_PATH + 160];
  std::snprintf(text, sizeof(text), "The Shades File Could Not Be Loaded:\n\n%s\n\nThe Standard Graphics Are Used.",
                gShadesFallbackFile);
  gShadesFallbackFile[0] = '\0';
  ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

void FreeSkin() {
  // The meters hold handles of this set: they let go of them first.
  const bool locks = CriticalSectionsCreated();
  if (locks) EnterCriticalSection(&gDisplayLock);
  ReleaseMeterSkin();
  FreeSkinSet(&gSkin);
  gSkinLibrary = nullptr;
  if (locks) LeaveCriticalSection(&gDisplayLock);
}
