// Loading the skin bitmaps from the graphics library or a shades file, and the UI brushes.
// The skin bitmap set with every named picture comes with the skin work; start-up needs the
// library open and its main background.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "prefs/prefs.h"

HMODULE gSkinLibrary = nullptr;
char gSkinLibraryPath[MAX_PATH] = "";
HBITMAP gMainBackgroundBitmap = nullptr;
HBRUSH gDarkBrush = nullptr;
HBRUSH gViewBrush = nullptr;
HBRUSH gMainBackgroundBrush = nullptr;

namespace {
// Opens one library as data and takes its main background; false when either fails.
bool TryLoad(const char* path) {
  HMODULE library = LoadLibraryEx(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return false;
  HBITMAP background = LoadBitmap(library, "Main_Bkgrnd");
  if (background == nullptr) {
    FreeLibrary(library);
    return false;
  }
  FreeSkin();
  gSkinLibrary = library;
  gMainBackgroundBitmap = background;
  std::snprintf(gSkinLibraryPath, sizeof(gSkinLibraryPath), "%s", path);
  return true;
}
}  // namespace

int LoadSkin(const char* path) {
  const char* shades = path != nullptr ? path : gPrefs.shadesPath;
  if (shades[0] != '\0' && TryLoad(shades)) return 0;
  // A shades file that was moved or damaged since it was chosen must not stop the console:
  // the standard graphics stand in, and the preferences forget the file.
  if (path == nullptr) gPrefs.shadesPath[0] = '\0';
  char standard[MAX_PATH];
  int n = std::snprintf(standard, sizeof(standard), "%sKUV64_Graphics.dll", gProgramFolder);
  return n > 0 && n < MAX_PATH && TryLoad(standard) ? 0 : 4;
}

void FreeSkin() {
  if (gMainBackgroundBitmap != nullptr) DeleteObject(gMainBackgroundBitmap);
  gMainBackgroundBitmap = nullptr;
  if (gSkinLibrary != nullptr) FreeLibrary(gSkinLibrary);
  gSkinLibrary = nullptr;
  gSkinLibraryPath[0] = '\0';
}

void InitColorsAndBrushes() {
  FreeColorsAndBrushes();
  gDarkBrush = CreateSolidBrush(RGB(20, 20, 20));
  gViewBrush = CreateSolidBrush(RGB(68, 68, 76));
  if (gMainBackgroundBitmap != nullptr) gMainBackgroundBrush = CreatePatternBrush(gMainBackgroundBitmap);
}

void FreeColorsAndBrushes() {
  for (HBRUSH* brush : {&gDarkBrush, &gViewBrush, &gMainBackgroundBrush}) {
    if (*brush != nullptr) DeleteObject(*brush);
    *brush = nullptr;
  }
}

void OpenShades(int original) {
  if (original) {
    gPrefs.shadesPath[0] = '\0';
    if (LoadSkin(nullptr) == 0) InitColorsAndBrushes();
  }
}
