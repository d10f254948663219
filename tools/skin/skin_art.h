// Artwork of the default skin: draws one catalogue entry with the platform's GDI into a 24-bit
// bottom-up DIB section, the same renderer the program later draws with.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/skin/skin_catalogue.h"

// A new 24-bit DIB section of the entry's size holding its picture; null when it cannot be made.
HBITMAP RenderSkinBitmap(const SkinBitmapSpec& spec);

// A picture drawn from a layout's rows of one kind, FOH or MON, as the Touch section pages are
// drawn (lit images not in switch faces); null when it cannot be made.
HBITMAP RenderLayoutPicture(const ModuleLayout& layout, int32_t kind, bool mon, int32_t width, int32_t height);

// The bitmap as a BMP file image (file header, info header, 24-bit bottom-up rows).
std::vector<uint8_t> BitmapFileBytes(HBITMAP bitmap);

// The bitmap as a .cur (cursor) or .ico (icon) file image: one 24-bit image with its 1-bit
// mask, pixels of `transparent` colour masked out; a cursor carries its hot spot.
std::vector<uint8_t> CursorFileBytes(HBITMAP bitmap, bool icon, int hotX, int hotY, COLORREF transparent);

// The magenta the cursor pictures use for their transparent pixels.
constexpr COLORREF kCursorKeyColour = RGB(255, 0, 255);

// The colour of a channel kind's controls: Yellow inputs, Blue returns, Red main outputs,
// LtRed sub outputs, Aqua aux sends and masters.
COLORREF KindColour(const char* colourName);
