// Artwork of the default skin: draws one catalogue entry with the platform's GDI into a 24-bit
// bottom-up DIB section, the same renderer the program later draws with.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/skin/skin_catalogue.h"

// A new 24-bit DIB section of the entry's size holding its picture; null when it cannot be made.
HBITMAP RenderSkinBitmap(const SkinBitmapSpec& spec);

// The bitmap as a BMP file image (file header, info header, 24-bit bottom-up rows).
std::vector<uint8_t> BitmapFileBytes(HBITMAP bitmap);

// The colour of a channel kind's controls: Yellow inputs, Blue returns, Red main outputs,
// LtRed sub outputs, Aqua aux sends and masters.
COLORREF KindColour(const char* colourName);
