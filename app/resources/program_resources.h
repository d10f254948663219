// The program's own cursors, icon and "About" picture: a resource archive image generated at
// build time by tools/skin (library kuvprogramresources), registered at start-up with
// KuvRegisterProgramResources(gProgramResourceArchive, gProgramResourceArchiveSize) so that
// LoadCursor / LoadIcon / LoadBitmap with GetModuleHandle(NULL) find them.
#pragma once

#include <cstddef>

extern const unsigned char gProgramResourceArchive[];
extern const std::size_t gProgramResourceArchiveSize;
