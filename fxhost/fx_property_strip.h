// The skinned title strip that the DirectX property window and the VST editor frame share: the
// face's hot rectangles, the frame's layout around a page or editor, the patch label, the preset
// folder names and the 512-byte preset file header.
#pragma once

#include <cstdint>

#include "win32.h"

// Rectangles on the strip face (left, top, right, bottom), shifted right by the face offset.
extern const RECT kFxStripBypass, kFxStripClose, kFxStripMenu, kFxStripName, kFxStripCount, kFxStripLabel;

struct FxStripLayout {
  int32_t faceOffset;            // x of the face in the frame's client area
  int32_t frameX, frameY;        // the frame's screen position
  int32_t frameWidth, frameHeight;
  int32_t pageX, pageY;          // the page / editor inside the client area
};
// The frame around a page of pageWidth x pageHeight under a face of faceWidth x faceHeight: at
// (rememberedX, rememberedY) when either is non-zero, else at the parent's corner + 40, kept
// inside the main window's right edge (mainRight) and the usable screen height.
FxStripLayout LayoutFxStrip(int32_t pageWidth, int32_t pageHeight, int32_t faceWidth, int32_t faceHeight,
                            int32_t rememberedX, int32_t rememberedY, POINT parentCorner, int32_t borderX,
                            int32_t borderY, int32_t mainRight, int32_t screenHeight);

// "M:%02u - I:%02u" and the other patch labels of a channel.
void FormatFxPatchLabel(char* out, size_t size, int32_t mixer, int32_t channel, int32_t soloPatch);

// Every character other than A-Z, a-z, 0-9, blank and backslash becomes '_'.
void SanitizePresetFolderName(const char* name, char* out, size_t size);

// "<base><sanitised choice name>/" in out, the folder made when missing; false when the path does
// not fit or the folder cannot be made.
bool MakePresetFolder(const char* base, const char* choiceName, char* out, size_t size);

// The 512-byte header of a preset file, little-endian.
struct FxPresetHeader {
  uint32_t stateBytes;       // +0 n, the bytes after the header
  uint8_t zero4[12];         // +4
  char tag[32];              // +16 "VST PRESET" / "DIRECTX PRESET", blank-padded to 30, NUL
  char name[128];            // +48 display name of the FX choice
  uint32_t maskTag;          // +176 "KSMO" (VST)
  uint32_t routedMask;       // +180
  uint32_t programTag;       // +184 "GRPC" (VST)
  int32_t program;           // +188
  uint8_t zero192[320];      // +192
};
static_assert(sizeof(FxPresetHeader) == 512, "preset header");
static_assert(offsetof(FxPresetHeader, tag) == 16 && offsetof(FxPresetHeader, name) == 48 &&
                  offsetof(FxPresetHeader, maskTag) == 176 && offsetof(FxPresetHeader, program) == 188,
              "preset header offsets");
