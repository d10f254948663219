// The title strip shared by the effect property windows: rectangles, layout, patch label and
// preset folder names.
#include "fxhost/fx_property_strip.h"

#include "fxhost/fxhost.h"

#include <algorithm>
#include <cstdio>

// Supplies fixed rectangles and small calculations with which a property window is placed,
// labelled and given a preset folder. The functions keep no state and work from their arguments;
// only MakePresetFolder touches the disk, after passing the choice name through
// SanitizePresetFolderName.
const RECT kFxStripBypass{7, 7, 24, 35};
const RECT kFxStripClose{411, 4, 434, 16};
const RECT kFxStripMenu{366, 8, 417, 34};
const RECT kFxStripName{31, 12, 236, 30};
const RECT kFxStripCount{241, 11, 285, 30};
const RECT kFxStripLabel{297, 11, 357, 30};

FxStripLayout LayoutFxStrip(int32_t pageWidth, int32_t pageHeight, int32_t faceWidth, int32_t faceHeight,
                            int32_t rememberedX, int32_t rememberedY, POINT parentCorner, int32_t borderX,
                            int32_t borderY, int32_t mainRight, int32_t screenHeight) {
  FxStripLayout l{};
  // The wider of page and face sets the width and the other is centred. Page 300 with face 440
  // gives pageX 70 and faceOffset 0; page 600 gives pageX 0 and faceOffset 80.
  const int32_t w = std::max(pageWidth, faceWidth);
  l.faceOffset = (w - faceWidth) / 2;
  l.frameWidth = w + 2 * borderX;
  l.frameHeight = pageHeight + faceHeight + 2 * borderY;
  if (rememberedX != 0 || rememberedY != 0) {
    l.frameX = rememberedX;
    l.frameY = rememberedY;
  } else {
    l.frameX = parentCorner.x + 40;
    l.frameY = parentCorner.y + 40;
  }
  // With mainRight 1000, a frame 440 wide remembered at x = 700 moves to 560.
  if (l.frameX + l.frameWidth > mainRight) l.frameX = mainRight - l.frameWidth;
  if (l.frameY + l.frameHeight > screenHeight) l.frameY = screenHeight - l.frameHeight;
  l.pageX = pageWidth < faceWidth ? (faceWidth - pageWidth) / 2 : 0;
  l.pageY = faceHeight;
  return l;
}

void FormatFxPatchLabel(char* out, size_t size, int32_t mixer, int32_t channel, int32_t soloPatch) {
  if (size == 0) return;
  if (channel < 120) {
    // For a solo patch, channel holds the bus number, 0 or 1. Otherwise numbers start at 1 per
    // kind: channel 120 is R:01 and 126 is O:01.
    if (soloPatch) std::snprintf(out, size, "%s", channel == 1 ? "Solo - MON" : "Solo - FOH");
    else std::snprintf(out, size, "M:%02u - I:%02u", static_cast<unsigned>(mixer), static_cast<unsigned>(channel + 1));
  } else if (channel < 126) {
    std::snprintf(out, size, "M:%02u - R:%02u", static_cast<unsigned>(mixer), static_cast<unsigned>(channel - 119));
  } else {
    std::snprintf(out, size, "M:%02u - O:%02u", static_cast<unsigned>(mixer), static_cast<unsigned>(channel - 125));
  }
}

void SanitizePresetFolderName(const char* name, char* out, size_t size) {
  if (size == 0) return;
  size_t i = 0;
  // i + 1 < size keeps room for the terminator. "EQ-3 (L)" becomes "EQ_3 _L_".
  for (; name[i] != '\0' && i + 1 < size; ++i) {
    const char c = name[i];
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '\\';
    out[i] = keep ? c : '_';
  }
  out[i] = '\0';
}

bool MakePresetFolder(const char* base, const char* choiceName, char* out, size_t size) {
  char name[FX_NAME_CHARS];
  SanitizePresetFolderName(choiceName, name, sizeof(name));
  const int n = std::snprintf(out, size, "%.*s%s/", MAX_PATH - 1, base, name);
  // snprintf returns the length it needed, so n >= size means a cut path, and no folder is made
  // from it.
  return n > 0 && static_cast<size_t>(n) < size &&
         (GetFileAttributes(out) == FILE_ATTRIBUTE_DIRECTORY || CreateDirectory(out, nullptr));
}
