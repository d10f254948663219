// Loading of the dither table from the program's dither data file.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"

// Loads the 16-bit dither table for the current dither type and scales it to the engine's bit
// depth. LoadDitherTable remembers the loaded type and depth, so a repeat call with both unchanged
// only resets the slot positions. A failed read disables dither.
const int16_t* gDitherTableEnd = nullptr;
uint32_t gDitherPos[DEVICE_SLOTS];
int32_t gDitherDisabled = 0;
int32_t gDitherLoadedType = -1;
int32_t gDitherLoadedBits = -1;

namespace {

struct DitherDirectoryEntry {
  int32_t offset;   // byte offset of the table in the file, -1 none
  uint32_t length;  // bytes of the table
};
static_assert(sizeof(DitherDirectoryEntry) == 8);

// Keeps the text alive behind the pointer DitherFilePath returns; the next call replaces it.
std::string sDitherPath;

// Reads the table of the given type into gDitherTable; returns its length in bytes, 0 on failure.
uint32_t ReadDitherTable(int32_t type) {
  if (type < 1 || type > DITHER_DIRECTORY_ENTRIES || gDitherTable == nullptr) return 0;
  std::FILE* f = std::fopen(DitherFilePath(), "rb");
  if (f == nullptr) return 0;
  DitherDirectoryEntry dir[DITHER_DIRECTORY_ENTRIES];
  uint32_t length = 0;
  if (std::fread(dir, 1, DITHER_DIRECTORY_BYTES, f) == DITHER_DIRECTORY_BYTES) {
    const DitherDirectoryEntry e = dir[type - 1];
    // Offsets inside the directory, including -1, are refused, as are odd lengths and tables
    // larger than the buffer.
    const bool usable = e.offset >= static_cast<int32_t>(DITHER_DIRECTORY_BYTES) && e.length >= 2 &&
                        e.length % 2 == 0 && e.length <= DITHER_TABLE_BYTES;
    if (usable && std::fseek(f, e.offset, SEEK_SET) == 0 &&
        std::fread(gDitherTable, 1, e.length, f) == e.length)
      length = e.length;
  }
  std::fclose(f);
  return length;
}

}  // namespace

const char* DitherFilePath() {
  sDitherPath = std::string(gProgramFolder) + "Configuration/KUV64Data.dat";
  return sDitherPath.c_str();
}

void LoadDitherTable() {
  if (gEngineDither == 0) return;
  // A new depth also rereads the file, because the shift below alters the table in place.
  if (gDitherLoadedType != gEngineDither || gDitherLoadedBits != gEngineBits) {
    gDitherDisabled = 0;
    const uint32_t length = ReadDitherTable(gEngineDither);
    if (length == 0) {
      ShowMessageBox(nullptr, "Trouble Initializing Dither Data... Dither Is Disabled!", "WARNING!",
                     MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
      // Forgetting the loaded pair makes the next call try the file again.
      gDitherLoadedType = gDitherLoadedBits = -1;
      gDitherDisabled = 1;
      return;
    }
    // A stored 3 becomes 768 at 16 bits, 48 at 20, and stays 3 otherwise.
    const int shift = gEngineBits == 16 ? 8 : gEngineBits == 20 ? 4 : 0;
    for (uint32_t i = 0; i < length / 2; ++i)
      gDitherTable[i] = static_cast<int16_t>(static_cast<uint16_t>(gDitherTable[i]) << shift);
    gDitherTableEnd = gDitherTable + length / 2;
    gDitherLoadedType = gEngineDither;
    gDitherLoadedBits = gEngineBits;
  }
  for (uint32_t& pos : gDitherPos) pos = 0;
}
