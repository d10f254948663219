// The custom label colours file "KUV64_CustomColor.dat": a 64-byte text block, then the 16
// colours as little-endian 32-bit values.
#include <strings.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

namespace {

// Saving turns gCustomColors into a file image in memory and writes it in one call. Loading reads
// an image back and hands it to ApplyCustomColorFile, which checks it before changing any colour
// and renews the brushes along with the colours.
constexpr char kColorFileName[] = "KUV64_CustomColor.dat";
constexpr char kColorFileText[] = "BRENNOVAX - VIRTUAL - CUSTOM COLOR DATA";
constexpr size_t kTextBytes = 64;
// 64 + 16 * 4 = 128 bytes.
constexpr size_t kFileBytes = kTextBytes + CUSTOM_COLORS * 4;
constexpr char kDamagedText[] = "The Custom Color File Is Damaged Or Not A Custom Color File!\nThe Colors Were Not Changed.";

// No separator is added, so gProgramFolder must end with one.
std::string ColorFilePath() { return std::string(gProgramFolder) + kColorFileName; }

}  // namespace

std::vector<uint8_t> BuildCustomColorFile() {
  std::vector<uint8_t> image(kFileBytes, 0);
  std::memcpy(image.data(), kColorFileText, sizeof kColorFileText - 1);
  for (int i = 0; i < CUSTOM_COLORS; ++i) {
    const uint32_t v = gCustomColors[i];
    // Lowest byte first: 0x00FF8000 is stored as 00 80 FF 00.
    for (int b = 0; b < 4; ++b) image[kTextBytes + i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  return image;
}

int ApplyCustomColorFile(const uint8_t* data, size_t size) {
  if (data == nullptr || size < kFileBytes) return 1;
  // The extra zero byte ends the string even if all 64 bytes are filled.
  char text[kTextBytes + 1] = {};
  std::memcpy(text, data, kTextBytes);
  if (strcasecmp(text, kColorFileText) != 0) return 1;
  for (int i = 0; i < CUSTOM_COLORS; ++i) {
    const uint8_t* at = data + kTextBytes + i * 4;
    // The top byte is widened first, since shifting 128 or more left by 24 would overflow an int.
    gCustomColors[i] = static_cast<COLORREF>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
    if (gCustomColorBrushes[i] != nullptr) DeleteObject(gCustomColorBrushes[i]);
    gCustomColorBrushes[i] = CreateSolidBrush(gCustomColors[i]);
  }
  return 0;
}

void LoadCustomColors() {
  std::ifstream in(ColorFilePath(), std::ios::binary);
  if (!in) return;
  std::vector<uint8_t> image(kFileBytes);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // A short file keeps its true length, so the size check refuses it.
  image.resize(static_cast<size_t>(in.gcount()));
  if (ApplyCustomColorFile(image.data(), image.size()) != 0)
    ShowMessageBox(gMainWindow, kDamagedText, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

void SaveCustomColors() {
  const std::vector<uint8_t> image = BuildCustomColorFile();
  KuvWriteFileReplacing(ColorFilePath().c_str(), image.data(), image.size());
}
