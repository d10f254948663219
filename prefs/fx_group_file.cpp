// The effect group file "KUV64_Fx.grp" of the program folder: each choice's name, kind and
// group bits, the 31 group names and the default group. The reader matches the entries back to
// the choices of this run (by index and name, else by name and kind). A damaged file changes
// nothing and is reported; a failed write keeps the previous file.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "fxhost/fxhost.h"
#include "prefs/prefs.h"

namespace {

constexpr char kGroupFileName[] = "KUV64_Fx.grp";
constexpr char kGroupFileText[] = "BRENNOVAX - VIRTUAL - FX CHOICES GROUP DATA";
constexpr size_t kHeaderBytes = 256;
constexpr size_t kTextBytes = 128;
constexpr char kDamagedText[] =
    "The Effect Group File Is Damaged Or Not An Effect Group File!\nThe Effect Groups Were Not Changed.";

std::filesystem::path GroupFilePath() { return std::filesystem::path(gProgramFolder) / kGroupFileName; }

void PutInt(uint8_t* at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  at[0] = static_cast<uint8_t>(u), at[1] = static_cast<uint8_t>(u >> 8), at[2] = static_cast<uint8_t>(u >> 16),
  at[3] = static_cast<uint8_t>(u >> 24);
}
int32_t GetInt(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

}  // namespace

// The file image of the live tables.
std::vector<uint8_t> BuildFxGroupFile() {
  const int32_t n = std::max(0, std::min(gFxChoiceCount, FX_MAX_CHOICES));
  std::vector<uint8_t> image(kHeaderBytes + static_cast<size_t>(n) * (FX_NAME_CHARS + 8) +
                             FX_GROUPS * FX_GROUP_NAME_BYTES, 0);
  std::memcpy(image.data(), kGroupFileText, sizeof kGroupFileText - 1);
  PutInt(&image[128], n);
  PutInt(&image[132], FX_GROUPS);
  PutInt(&image[136], gFxDefaultGroup);
  uint8_t* names = &image[kHeaderBytes];
  uint8_t* masks = names + static_cast<size_t>(n) * FX_NAME_CHARS;
  uint8_t* kinds = masks + static_cast<size_t>(n) * 4;
  uint8_t* groups = kinds + static_cast<size_t>(n) * 4;
  for (int32_t c = 0; c < n; ++c) {
    std::memcpy(names + static_cast<size_t>(c) * FX_NAME_CHARS, gFxChoiceNames[c], FX_NAME_CHARS - 1);
    PutInt(masks + c * 4, static_cast<int32_t>(gFxChoiceGroupMask[c]));
    PutInt(kinds + c * 4, gFxChoiceKind[c]);
  }
  for (int g = 0; g < FX_GROUPS; ++g)
    std::memcpy(groups + g * FX_GROUP_NAME_BYTES, gFxGroupNames[g], FX_GROUP_NAME_BYTES - 1);
  return image;
}

// Applies a file image to the loaded choices: 0, or 1 when it is not a whole, sound group file
// (then nothing changes). The whole image is checked before anything is taken.
int ApplyFxGroupFile(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kHeaderBytes) return 1;
  char text[kTextBytes + 1] = {};
  std::memcpy(text, data, kTextBytes);
  if (strcasecmp(text, kGroupFileText) != 0) return 1;
  const int64_t n = GetInt(&data[128]), groupCount = GetInt(&data[132]);
  const int32_t saved = GetInt(&data[136]);
  if (n < 0 || groupCount < 0 || saved < 0 || saved >= FX_GROUPS) return 1;
  // The layout follows the count written: with more than the choices kept, the masks and kinds
  // still sit after all N names, and only the first entries are taken.
  const int64_t groupsTaken = std::min<int64_t>(groupCount, FX_GROUPS);
  const uint64_t need = kHeaderBytes + static_cast<uint64_t>(n) * (FX_NAME_CHARS + 8) +
                        static_cast<uint64_t>(groupsTaken) * FX_GROUP_NAME_BYTES;
  if (need > size) return 1;
  const uint8_t* names = data + kHeaderBytes;
  const uint8_t* masks = names + n * FX_NAME_CHARS;
  const uint8_t* kinds = masks + n * 4;
  const uint8_t* groups = kinds + n * 4;

  // Sound: match every entry first, then commit.
  const int32_t choices = std::max(0, std::min(gFxChoiceCount, FX_MAX_CHOICES));
  std::vector<uint32_t> newMasks(gFxChoiceGroupMask, gFxChoiceGroupMask + choices);
  for (int64_t i = 0; i < std::min<int64_t>(n, FX_MAX_CHOICES); ++i) {
    char name[FX_NAME_CHARS + 1] = {};
    std::memcpy(name, names + i * FX_NAME_CHARS, FX_NAME_CHARS - 1);
    const uint32_t mask = static_cast<uint32_t>(GetInt(masks + i * 4));
    const int32_t kind = GetInt(kinds + i * 4);
    if (i < choices && strcasecmp(name, gFxChoiceNames[i]) == 0) {
      newMasks[static_cast<size_t>(i)] = mask;
      continue;
    }
    for (int32_t c = 0; c < choices; ++c)
      if (gFxChoiceKind[c] == kind && strcasecmp(name, gFxChoiceNames[c]) == 0) {
        newMasks[static_cast<size_t>(c)] = mask;
        break;
      }
  }
  std::copy(newMasks.begin(), newMasks.end(), gFxChoiceGroupMask);
  for (int g = 0; g < groupsTaken; ++g) {
    std::memcpy(gFxGroupNames[g], groups + g * FX_GROUP_NAME_BYTES, FX_GROUP_NAME_BYTES - 1);
    gFxGroupNames[g][FX_GROUP_NAME_BYTES - 1] = '\0';
  }
  gFxDefaultGroup = saved;
  UpdateUsedFxGroupMask();
  gFxCurrentGroup = gFxDefaultGroup;
  return 0;
}

void LoadFxGroups() {
  std::ifstream in(GroupFilePath(), std::ios::binary);
  if (!in) return;
  // Whole files of up to 500 choices are small; a larger count is read as far as it is used.
  constexpr size_t kMaxRead = kHeaderBytes + 4 * 1024 * 1024;
  std::vector<uint8_t> image(kMaxRead);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  image.resize(static_cast<size_t>(in.gcount()));
  if (ApplyFxGroupFile(image.data(), image.size()) != 0)
    ShowMessageBox(gMainWindow, kDamagedText, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

void SaveFxGroups() {
  const std::vector<uint8_t> image = BuildFxGroupFile();
  KuvWriteFileReplacing(GroupFilePath().c_str(), image.data(), image.size());
}
