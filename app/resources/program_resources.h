// The program's own cursors, icon and "About" picture: a resource archive image generated at
// build time by tools/skin (library kuvprogramresources), registered at start-up with
// KuvRegisterProgramResources(gProgramResourceArchive, gProgramResourceArchiveSize) so that
// LoadCursor / LoadIcon / LoadBitmap with GetModuleHandle(NULL) find them.
#pragma once

#include <cstddef>

extern const unsigned char gProgramResourceArchive[];
extern const std::size_t gProgramResourceArchiveSize;

// The program's menu "MainMenu" and its string table (ids 1-9), kept as tables in the program
// and added to its resources at start-up.
#include "win32.h"
extern const char* const gMainMenuTemplate;
extern const size_t gMainMenuTemplateSize;
BOOL RegisterProgramMenuAndStrings();
