// Shared names of the skin: the graphics library, the shades files and the UI colours.
#pragma once

#include <cstdint>

#include "win32.h"

extern HMODULE gSkinLibrary;        // the graphics library or shades file in use
extern char gSkinLibraryPath[MAX_PATH];
extern HBITMAP gMainBackgroundBitmap;  // "Main_Bkgrnd"
extern HBRUSH gDarkBrush;           // RGB(20, 20, 20)
extern HBRUSH gViewBrush;           // RGB(68, 68, 76)
extern HBRUSH gMainBackgroundBrush; // pattern brush of "Main_Bkgrnd"

// Loads the skin bitmaps: the shades file at path (null: the one the preferences name), falling
// back to the standard graphics library "KUV64_Graphics.dll" when that file no longer loads.
// 0, or 4 (STARTUP_ERR_GRAPHICS) when not even the standard graphics load.
int LoadSkin(const char* path);
void FreeSkin();
void InitColorsAndBrushes();
void FreeColorsAndBrushes();
// Shades menu: 0 asks for a shades file, 1 returns to the standard graphics.
void OpenShades(int original);
