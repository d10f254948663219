// Fonts as the text code sees them: a resolved face at one pixel size with its metrics and a
// cache of rendered Windows-1252 glyphs.
#pragma once

#include <memory>
#include <string>

#include "gdi/gdi_internal.h"

namespace kuv::gdi {

struct Glyph {
  int advance = 0;   // whole pixels
  int left = 0;      // bitmap offset from the pen position
  int top = 0;       // bitmap top above the baseline
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> coverage;  // width x rows, 0..255
};

struct FontFace {
  int em = 0;            // character height in pixels
  int ascent = 0;
  int descent = 0;
  int height = 0;        // ascent + descent
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = FW_NORMAL;
  bool underline = false;
  bool strikeOut = false;
  BYTE pitchAndFamily = 0;
  std::string path;
  std::shared_ptr<const void> keep;  // the archive bytes of a font held in memory
  void* ftFace = nullptr;      // FT_Face, used under the font lock only
  bool emboldened = false;     // bold made from a regular face
  std::unique_ptr<Glyph> glyphs[256];
  ~FontFace();
};

// The face of a font object, resolved on first use; null when no font file is usable.
std::shared_ptr<FontFace> FaceOf(FontObj& font);
// The glyphs of n characters (stable for the face's lifetime).
void GetGlyphs(FontFace& face, const unsigned char* text, int n, const Glyph** out);

}  // namespace kuv::gdi
