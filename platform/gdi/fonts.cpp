// Fonts with FreeType: the font registry (the system's DejaVu faces and faces added with
// AddFontResource), face resolution from LOGFONT, metrics and the glyph cache.
//
// Glyphs are rendered with FreeType's default hinting in grayscale and advance by whole
// pixels, so every measurement is an integer and layouts repeat exactly.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "gdi/font_internal.h"
#include "resource/resource_internal.h"

namespace kuv::gdi {

namespace {

// FreeType objects are touched under this lock only; it is the innermost lock of the layer.
std::mutex gFontLock;
// Created on first need by Library() and shared by every face; it stays null after a failed start,
// so the next call tries again.
FT_Library gLibrary = nullptr;

// One face in the registry. The registering functions fill in where the data lies, then
// RegisterFont copies the record for each face and adds family, bold and index.
struct FontFile {
  std::string family;
  bool bold = false;
  std::string path;
  int index = 0;
  std::string addedFrom;  // the path given to AddFontResource (empty for system fonts)
  std::shared_ptr<const std::vector<uint8_t>> archive;  // fonts held in a resource archive
  uint32_t offset = 0, length = 0;
};

// A memory face reads straight from the archive bytes and FreeType makes no copy, so those bytes
// must outlive the face. Open stores them in the face's keep member for that reason.
FT_Error OpenFace(const FontFile& file, long index, FT_Face* f) {
  if (file.archive)
    return FT_New_Memory_Face(gLibrary, file.archive->data() + file.offset, file.length, index, f);
  return FT_New_Face(gLibrary, file.path.c_str(), index, f);
}
// Order matters: later entries win in Choose. Pointers into this vector last until the next
// registration or removal, so they are used only while the font lock is held.
std::vector<FontFile> gFonts;
bool gScanned = false;

const char* const kDefaultFamily = "DejaVu Sans";

bool Library() {
  if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0) gLibrary = nullptr;
  return gLibrary != nullptr;
}

// Registers every face of a font file (or of a font entry of an archive); returns how many.
int RegisterFont(FontFile file) {
  if (!Library()) return 0;
  FT_Face f;
  // Face 0 is opened first because its num_faces tells how many faces the file holds.
  if (OpenFace(file, 0, &f) != 0) return 0;
  // The count is bounded to 1..64: a collection of 4 gives 4, while a reported 200 is cut to 64.
  long count = std::clamp<long>(f->num_faces, 1, 64);
  int added = 0;
  for (long i = 0; i < count; i++) {
    // Face 0 is still open from the probe and is used as it is. A later face that fails to open is
    // skipped, with nothing to close.
    if (i > 0 && OpenFace(file, i, &f) != 0) continue;
    // Choose searches by family name and Open sets arbitrary pixel sizes, so nameless and
    // bitmap-only faces are left out.
    if (f->family_name && FT_IS_SCALABLE(f)) {
      FontFile face = file;
      face.family = f->family_name;
      face.bold = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
      face.index = (int)i;
      gFonts.push_back(face);
      added++;
    }
    FT_Done_Face(f);
  }
  return added;
}

// The archive pointer stays null, which makes OpenFace read from the path.
int RegisterFile(const std::string& path, const std::string& addedFrom) {
  FontFile file;
  file.path = path;
  file.addedFrom = addedFrom;
  return RegisterFont(file);
}

// A font library that is a resource archive: every font entry it holds.
int RegisterArchive(const std::string& path) {
  // The result has three cases: -1 when the file is no readable archive, which lets the caller try
  // it as a plain font file; 0 for an archive without usable fonts; otherwise the number of faces.
  auto blob = std::make_shared<std::vector<uint8_t>>();
  std::vector<kuv::res::Entry> entries;
  if (!kuv::res::ReadWholeFile(path.c_str(), *blob) || !kuv::res::IsArchive(blob->data(), blob->size()) ||
      !kuv::res::ParseArchive(blob, entries))
    return -1;
  int added = 0;
  for (const kuv::res::Entry& e : entries) {
    if (e.type != (uint32_t)(uintptr_t)RT_FONT) continue;
    FontFile file;
    file.path = path;
    file.addedFrom = path;
    // All entries of the archive share this one buffer and differ in offset and length; it lives
    // as long as some entry or open face refers to it.
    file.archive = blob;
    file.offset = e.offset;
    file.length = e.length;
    added += RegisterFont(file);
  }
  return added;
}

void ScanSystemFonts() {
  if (gScanned) return;
  // Set before the search, so a system without these fonts is not searched again on every lookup.
  gScanned = true;
  static const char* const dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                                     "/usr/share/fonts/TTF"};
  static const char* const files[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                      "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};
  for (const char* d : dirs) {
    for (const char* f : files) {
      std::string p = std::string(d) + "/" + f;
      struct stat st;
      // The empty source path marks a system font, which RemoveFontResourceExA never removes. A
      // file found in several directories is registered each time, and the last one wins.
      if (stat(p.c_str(), &st) == 0) RegisterFile(p, "");
    }
  }
}

// Picks a face by family, then by weight. The pointer is valid while the font lock is held, and
// null means that no font is registered at all. The caller must preset synthBold, since that case
// leaves it untouched.
const FontFile* Choose(const char* face, bool bold, bool& synthBold) {
  ScanSystemFonts();
  auto pick = [&](const char* family) -> const FontFile* {
    const FontFile* regular = nullptr;
    // Faces added later win over earlier ones of the same family.
    for (auto it = gFonts.rbegin(); it != gFonts.rend(); ++it) {
      if (strcasecmp(it->family.c_str(), family) != 0) continue;
      // An exact weight match ends the search. Otherwise the newest regular face is remembered as
      // the base for made-up bold.
      if (it->bold == bold) {
        synthBold = false;
        return &*it;
      }
      if (!it->bold && !regular) regular = &*it;
    }
    // Reached with matches only when a regular weight is wanted and the family has nothing but
    // bold faces; the bold face is then used as it is.
    if (!regular) {
      for (auto it = gFonts.rbegin(); it != gFonts.rend(); ++it)
        if (strcasecmp(it->family.c_str(), family) == 0) return synthBold = false, &*it;
      return nullptr;
    }
    // A family with just a regular face, asked for at weight 700, returns that face with synthBold
    // true.
    synthBold = bold;
    return regular;
  };
  const FontFile* f = (face && face[0]) ? pick(face) : nullptr;
  if (!f) f = pick(kDefaultFamily);
  // Last resort when the default family is missing too: the first registered font, thickened only
  // if bold is wanted and it is not bold already.
  if (!f && !gFonts.empty()) f = &gFonts.front(), synthBold = bold && !gFonts.front().bold;
  return f;
}

// Windows-1252 to Unicode for 0x80..0x9F (0 where the code page has no character).
const uint16_t kCp1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                  0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

uint32_t ToUnicode(unsigned char c) {
  // Outside this range the code page agrees with Unicode, so the byte is its own code point. Byte
  // 0x80 becomes 0x20AC, and the unassigned 0x81 becomes 0.
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
  return c;
}

// Renders one character into the face's cache. The font lock must be held and the pixel size
// already set.
Glyph* Render(FontFace& face, unsigned char c) {
  auto g = std::make_unique<Glyph>();
  FT_Face f = (FT_Face)face.ftFace;
  uint32_t u = ToUnicode(c);
  // Control characters, unassigned bytes and faces without a font file give an empty glyph with no
  // advance. It is cached too, so failures are not retried.
  if (u >= 0x20 && f) {
    FT_UInt index = FT_Get_Char_Index(f, u);
    if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
      // Emboldening changes both the outline and the advance, so it comes before the advance is
      // read and the outline rendered.
      if (face.emboldened) FT_GlyphSlot_Embolden(f->glyph);
      // Advances are in 1/64 pixel, and adding 32 rounds to the nearest pixel: 480 (7.5 pixels)
      // becomes 8, and 474 becomes 7.
      g->advance = (int)((f->glyph->advance.x + 32) >> 6);
      if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = f->glyph->bitmap;
        g->left = f->glyph->bitmap_left;
        g->top = f->glyph->bitmap_top;
        g->width = (int)b.width;
        g->rows = (int)b.rows;
        g->coverage.resize((size_t)g->width * g->rows);
        // FreeType's rows may be padded, so they are copied one at a time to leave exactly width
        // bytes per row.
        for (int y = 0; y < g->rows; y++)
          memcpy(&g->coverage[(size_t)y * g->width], b.buffer + (ptrdiff_t)y * b.pitch, g->width);
      }
    }
  }
  // Filling a slot twice would free a glyph whose pointer was already handed out; callers render a
  // character just once per face.
  face.glyphs[c] = std::move(g);
  return face.glyphs[c].get();
}

std::shared_ptr<FontFace> Open(const LOGFONTA& lf) {
  bool bold = lf.lfWeight >= FW_SEMIBOLD, synth = false;
  // One byte longer than the field, so the name ends in a zero even if the field is full.
  char name[LF_FACESIZE + 1] = {};
  memcpy(name, lf.lfFaceName, LF_FACESIZE);
  const FontFile* file = Choose(name, bold, synth);
  auto face = std::make_shared<FontFace>();
  face->weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  face->underline = lf.lfUnderline != 0;
  face->strikeOut = lf.lfStrikeOut != 0;
  face->pitchAndFamily = lf.lfPitchAndFamily;
  FT_Face f = nullptr;
  if (file && Library() && OpenFace(*file, file->index, &f) != 0) f = nullptr;
  // Keeps the bytes alive after the registry entry is removed, for as long as this face is open.
  if (f && file->archive) face->keep = file->archive;
  int upem = 2048, asc = 1901, desc = 483;  // DejaVu Sans proportions when no file is usable
  if (f) {
    face->path = file->path;
    face->emboldened = synth;
    upem = f->units_per_EM ? f->units_per_EM : 2048;
    TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(f, FT_SFNT_OS2);
    // The Windows ascent and descent are preferred; the general values serve when the table is
    // absent or both are zero. FreeType's descender is negative below the baseline, hence the sign
    // change.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      desc = os2->usWinDescent;
    } else {
      asc = f->ascender;
      desc = -f->descender;
    }
  }
  // Negative heights give the character height, positive ones the cell height.
  int em;
  if (lf.lfHeight < 0) em = -lf.lfHeight;
  else if (lf.lfHeight > 0) em = (int)(((int64_t)lf.lfHeight * upem + (asc + desc) / 2) / (asc + desc));
  else em = 13;
  em = std::clamp(em, 1, 1000);
  face->em = em;
  // Each part is rounded on its own and the height is their sum, so the three always agree.
  face->ascent = (int)(((int64_t)asc * em + upem / 2) / upem);
  face->descent = (int)(((int64_t)desc * em + upem / 2) / upem);
  face->height = face->ascent + face->descent;
  face->ftFace = f;
  if (f) {
    // The size and ftFace must both be in place before Render, which draws with whatever they
    // hold.
    FT_Set_Pixel_Sizes(f, 0, (FT_UInt)em);
    // Average width from the lower-case letters, maximum over the printable characters.
    int sum = 0, count = 0, mx = 0;
    for (int c = 0x20; c < 0x100; c++) {
      // Measuring also fills the cache for 0x20..0xFF, so later text calls mostly find their
      // glyphs ready.
      Glyph* g = Render(*face, (unsigned char)c);
      mx = std::max(mx, g->advance);
      if (c >= 'a' && c <= 'z') sum += g->advance, count++;
    }
    // Rounded to nearest: 26 letters totalling 200 pixels give (200 + 13) / 26 = 8.
    face->aveCharWidth = count ? (sum + count / 2) / count : em / 2;
    face->maxCharWidth = mx;
  } else {
    face->aveCharWidth = em / 2;
    face->maxCharWidth = em;
  }
  return face;
}

}  // namespace

FontFace::~FontFace() {
  // The face is closed in the destructor's body, before the keep member lets go of the bytes it
  // reads. As the lock is taken here, the last reference must not be dropped by code that already
  // holds it.
  std::lock_guard<std::mutex> g(gFontLock);
  if (ftFace) FT_Done_Face((FT_Face)ftFace);
}

std::shared_ptr<FontFace> FaceOf(FontObj& font) {
  std::lock_guard<std::mutex> g(gFontLock);
  // Checking and creating under one lock lets threads that share a font, such as a stock font, end
  // up with the same face.
  if (!font.face) font.face = Open(font.lf);
  return font.face;
}

void GetGlyphs(FontFace& face, const unsigned char* text, int n, const Glyph** out) {
  std::lock_guard<std::mutex> g(gFontLock);
  for (int i = 0; i < n; i++) {
    unsigned char c = text[i];
    // The pointers stay valid because each glyph has its own allocation and a filled slot is never
    // replaced while the face lives.
    out[i] = face.glyphs[c] ? face.glyphs[c].get() : Render(face, c);
  }
}

}  // namespace kuv::gdi

using namespace kuv::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<FontObj>();
  f->kind = K_FONT;
  // Only the description is stored. The face is looked up at first use, so a font file added in
  // between is still found.
  f->lf = *lf;
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)AddObject(f);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  // Starts zeroed, so copying at most LF_FACESIZE - 1 characters leaves a terminator; a null name
  // stays empty and leads to the default family.
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = (BYTE)italic;
  lf.lfUnderline = (BYTE)underline;
  lf.lfStrikeOut = (BYTE)strikeOut;
  lf.lfCharSet = (BYTE)charSet;
  lf.lfOutPrecision = (BYTE)outPrecision;
  lf.lfClipPrecision = (BYTE)clipPrecision;
  lf.lfQuality = (BYTE)quality;
  lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
  if (face) strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

int AddFontResourceExA(LPCSTR path, DWORD, void*) {
  if (!path || !path[0]) return 0;
  std::lock_guard<std::mutex> g(gFontLock);
  // System fonts go in first, so that the added ones come later in the list and win over them.
  ScanSystemFonts();
  int fromArchive = RegisterArchive(path);
  return fromArchive >= 0 ? fromArchive : RegisterFile(path, path);
}

int AddFontResourceA(LPCSTR path) { return AddFontResourceExA(path, 0, nullptr); }

// Fonts already created from the file keep their face; new fonts no longer find it.
BOOL RemoveFontResourceExA(LPCSTR path, DWORD, void*) {
  if (!path) return FALSE;
  std::lock_guard<std::mutex> g(gFontLock);
  // The path is compared as text, so it must be spelled as it was when added. One call drops every
  // face from that path, even if it was added twice.
  auto end = std::remove_if(gFonts.begin(), gFonts.end(),
                            [&](const FontFile& f) { return !f.addedFrom.empty() && f.addedFrom == path; });
  // Must be read before the erase, which invalidates the iterator.
  bool removed = end != gFonts.end();
  gFonts.erase(end, gFonts.end());
  return removed ? TRUE : FALSE;
}

BOOL RemoveFontResourceA(LPCSTR path) { return RemoveFontResourceExA(path, 0, nullptr); }
