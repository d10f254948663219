// Text: TextOut, DrawText with its formats, extents and metrics. Text is Windows-1252; every
// measure is in whole pixels from the glyph advances, so layouts repeat exactly.
#include <algorithm>
#include <cstring>
#include <string>

#include "gdi/font_internal.h"

using namespace kuv::gdi;

namespace {

// A line of display text with a flag per character for the '&' prefix underline.
struct Line {
  std::string text;
  // Holds one flag for each byte of text. Code that builds or shortens a line changes both
  // together, because DrawRun uses the same index for text, underline and pen positions.
  std::vector<uint8_t> underline;
  Line Sub(size_t from, size_t to) const {
    Line l;
    l.text = text.substr(from, to - from);
    l.underline.assign(underline.begin() + (ptrdiff_t)from, underline.begin() + (ptrdiff_t)to);
    return l;
  }
};

// Pen positions of each character and the total width; tabs jump to multiples of eight
// average character widths when expanded, and take no room otherwise.
int Layout(FontFace& f, const std::string& s, bool expandTabs, std::vector<int>* xs = nullptr) {
  std::vector<const Glyph*> g(s.size());
  if (!s.empty()) GetGlyphs(f, (const unsigned char*)s.data(), (int)s.size(), g.data());
  // The minimum of 1 keeps the tab division below valid for a font that reports a zero average
  // width.
  int tab = std::max(1, 8 * f.aveCharWidth), x = 0;
  if (xs) xs->resize(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    if (xs) (*xs)[i] = x;
    if (s[i] == '\t') {
      // Moves to the next stop strictly beyond the pen. With 56-pixel stops, x = 60 goes to 112,
      // and x = 56 also goes to 112, so an expanded tab always takes some room.
      if (expandTabs) x = (x / tab + 1) * tab;
    } else {
      x += g[i]->advance;
    }
  }
  return x;
}

// Draws characters with their top-left cell corner at surface (x, y), clipped to clip.
void DrawRun(Surface& s, const RECT& clip, int x, int y, FontFace& f, const Line& line,
             const std::vector<int>& xs, uint32_t color) {
  size_t n = line.text.size();
  std::vector<const Glyph*> g(n);
  if (n) GetGlyphs(f, (const unsigned char*)line.text.data(), (int)n, g.data());
  int baseline = y + f.ascent;
  for (size_t i = 0; i < n; i++) {
    const Glyph& gl = *g[i];
    // The bitmap is placed from the pen position and the baseline: left shifts it sideways, and
    // top is how far its first row lies above the baseline.
    int gx = x + xs[i] + gl.left, gy = baseline - gl.top;
    for (int r = 0; r < gl.rows; r++) {
      int yy = gy + r;
      if (yy < clip.top || yy >= clip.bottom) continue;
      int x0 = std::max(gx, (int)clip.left), x1 = std::min(gx + gl.width, (int)clip.right);
      // The coverage pointer skips the columns cut off on the left. With gx = 10 and clip.left =
      // 13, drawing starts at 13 and reads from the fourth coverage value of the row.
      if (x0 < x1) BlendSpan(s, x0, yy, x1 - x0, &gl.coverage[(size_t)r * gl.width + (x0 - gx)], color);
    }
  }
  // Underlines (font underline or '&' prefix) and strike-out, one pixel thick per 14 of em.
  int thick = std::max(1, f.em / 14);
  auto bar = [&](int bx0, int bx1, int by) {
    RECT r{bx0, by, bx1, by + thick};
    if (!ClipRect(r, clip)) return;
    std::vector<uint32_t> row((size_t)(r.right - r.left), color);
    for (int yy = r.top; yy < r.bottom; yy++) StoreRow(s, r.left, yy, r.right - r.left, row.data());
  };
  int width = n ? xs[n - 1] + g[n - 1]->advance : 0;
  if (f.underline) bar(x, x + width, baseline + 1);
  if (f.strikeOut) bar(x, x + width, baseline - f.ascent / 3);
  for (size_t i = 0; i < n; i++)
    if (line.underline[i]) bar(x + xs[i], x + xs[i] + g[i]->advance, baseline + 1);
}

// The DC locked with its font resolved; the surface is locked separately when drawing.
struct TextDc {
  std::shared_ptr<DcObj> dc;
  // Held for the whole life of the TextDc, so its users read and change DC fields without locking
  // again. It is declared after dc because members are destroyed in reverse order: the mutex must
  // be unlocked before the reference that keeps it alive is dropped.
  std::unique_lock<std::mutex> lock;
  std::shared_ptr<FontFace> face;
  explicit TextDc(HDC hdc) : dc(FindDc(hdc)) {
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return;
    }
    lock = std::unique_lock<std::mutex>(dc->lock);
    if (dc->font) face = FaceOf(*dc->font);
  }
  bool ok() const { return dc && face; }
};

// Draws one line at logical (x, y) (top-left of the cell) with the DC's colours and mode.
void DrawLineAt(TextDc& t, int x, int y, const Line& line, const RECT* clipLogical, bool expandTabs) {
  // Expects the caller to hold the DC's lock through t. The surface's own lock is taken further
  // down, after the DC's, and covers both background and glyphs.
  Target tg;
  if (!ResolveTarget(*t.dc, tg)) return;
  std::vector<int> xs;
  int width = Layout(*t.face, line.text, expandTabs, &xs);
  RECT clip = tg.clip;
  if (clipLogical) {
    // The caller's rectangle is logical, so it is moved by the target's origin before it is
    // intersected with the surface clip.
    RECT c{clipLogical->left + tg.ox, clipLogical->top + tg.oy, clipLogical->right + tg.ox,
           clipLogical->bottom + tg.oy};
    if (!ClipRect(clip, c)) return;
  }
  int sx = x + tg.ox, sy = y + tg.oy;
  std::lock_guard<std::mutex> g(tg.surface->lock);
  Surface& s = *tg.surface;
  uint32_t color = ColorToPixel(t.dc->textColor);
  // On a one-bit surface the text colour becomes pure white or black by the sum of its channels:
  // (200, 100, 100) gives 400 and turns white, (128, 128, 127) gives 383 and turns black.
  if (s.bpp == 1) color = (GetRValue(t.dc->textColor) + GetGValue(t.dc->textColor) + GetBValue(t.dc->textColor)) >= 384 ? 0xFFFFFF : 0;
  RECT cell{sx, sy, sx + width, sy + t.face->height};
  if (t.dc->bkMode == OPAQUE) {
    // Clipping narrows its first argument, so the background works on a copy and the full cell
    // stays available for the dirty rectangle.
    RECT r = cell;
    if (ClipRect(r, clip)) {
      std::vector<uint32_t> row((size_t)(r.right - r.left), ColorToPixel(t.dc->bkColor));
      for (int yy = r.top; yy < r.bottom; yy++) StoreRow(s, r.left, yy, r.right - r.left, row.data());
    }
  }
  DrawRun(s, clip, sx, sy, *t.face, line, xs, color);
  if (ClipRect(cell, clip)) s.MarkDirty(cell);
}

Line Plain(const char* text, int n) {
  Line l;
  l.text.assign(text, (size_t)n);
  l.underline.assign((size_t)n, 0);
  return l;
}

// A negative length means the text is zero-terminated and is measured here; otherwise the count is
// taken as given.
int Length(LPCSTR text, int length) { return length < 0 ? (int)strlen(text) : length; }

// '&' marks the next character as the prefix (underlined); "&&" is a literal '&'.
Line StripPrefixes(const char* text, int n) {
  Line l;
  for (int i = 0; i < n; i++) {
    bool ul = false;
    // "&File && Edit" becomes "File & Edit" with only the F flagged. A lone '&' at the very end
    // has nothing to mark and is dropped.
    if (text[i] == '&' && i + 1 < n) {
      i++;
      ul = text[i] != '&';
    } else if (text[i] == '&') {
      continue;
    }
    l.text += text[i];
    l.underline.push_back(ul);
  }
  return l;
}

std::vector<Line> SplitHard(const Line& all) {
  std::vector<Line> out;
  size_t start = 0;
  // The loop runs one step past the last character so that the final piece is stored too. Empty
  // text therefore gives one empty line, and "a\n" gives "a" and an empty line. "\r\n" counts as a
  // single break.
  for (size_t i = 0; i <= all.text.size(); i++) {
    if (i == all.text.size() || all.text[i] == '\n' || all.text[i] == '\r') {
      out.push_back(all.Sub(start, i));
      if (i < all.text.size() && all.text[i] == '\r' && i + 1 < all.text.size() && all.text[i + 1] == '\n') i++;
      start = i + 1;
    }
  }
  return out;
}

// Greedy breaking at spaces. A word wider than the line overflows it, or with DT_EDITCONTROL
// is broken between characters. Spaces at a break are dropped.
void WrapParagraph(FontFace& f, const Line& p, int width, bool breakWords, bool tabs, std::vector<Line>& out) {
  std::vector<int> xs;
  int total = Layout(f, p.text, tabs, &xs);
  size_t n = p.text.size(), pos = 0;
  // Advances come from differences between pen positions, so a tab keeps the width it had in the
  // unbroken paragraph.
  auto adv = [&](size_t i) { return (i + 1 < n ? xs[i + 1] : total) - xs[i]; };
  if (n == 0) {
    out.push_back(p);
    return;
  }
  while (pos < n) {
    size_t start = pos, i = pos;
    long lastSpace = -1;
    int x = 0;
    while (i < n) {
      int w = adv(i);
      // A space never triggers a break, even past the edge, since it is trimmed later. The i >
      // start test accepts at least one character per line, which keeps the outer loop moving when
      // the width is tiny or negative.
      if (p.text[i] == ' ') lastSpace = (long)i;
      else if (x + w > width && i > start) break;
      x += w;
      i++;
    }
    size_t end, next;
    if (i == n) {
      end = n;
      next = n;
    } else if (lastSpace > (long)start) {
      // With 10-pixel characters and a width of 50, "one two three" stops at the 'w', goes back to
      // the space at index 3 and emits "one"; the next line starts at "two".
      end = (size_t)lastSpace;
      next = end;
    } else if (breakWords) {
      end = i;
      next = i;
    } else {
      // No usable space was found and words may not be split, so the line runs on to the end of
      // the word and overflows.
      end = i;
      while (end < n && p.text[end] != ' ') end++;
      next = end;
    }
    size_t e = end;
    while (e > start && p.text[e - 1] == ' ') e--;
    out.push_back(p.Sub(start, e));
    while (next < n && p.text[next] == ' ') next++;
    pos = next;
  }
}

// Drops characters from the end until the rest and the dots fit. With 10-pixel glyphs and a width
// of 50, "abcdefg" becomes "ab...". If nothing fits, the result is the bare dots, which may be
// wider than the width.
Line EndEllipsis(FontFace& f, const Line& l, int width, bool tabs) {
  if (Layout(f, l.text, tabs) <= width) return l;
  int dots = Layout(f, "...", false);
  size_t k = l.text.size();
  while (k > 0 && Layout(f, l.text.substr(0, k), tabs) + dots > width) k--;
  Line r = l.Sub(0, k);
  r.text += "...";
  r.underline.insert(r.underline.end(), 3, 0);
  return r;
}

// Keeps the part from the last path separator ('/' or '\') and as much of the start as fits,
// with "..." between them; without a separator the end is cut instead.
Line PathEllipsis(FontFace& f, const Line& l, int width, bool tabs) {
  if (Layout(f, l.text, tabs) <= width) return l;
  size_t sep = l.text.find_last_of("/\\");
  if (sep == std::string::npos) return EndEllipsis(f, l, width, tabs);
  Line tail = l.Sub(sep, l.text.size());
  // Tries the longest start first, always leaving out at least one character before the separator:
  // "C:\dir\file.txt" is first tried as "C:\di...\file.txt" and last as "...\file.txt".
  for (size_t k = sep; k-- > 0;) {
    Line r = l.Sub(0, k);
    r.text += "...";
    r.underline.insert(r.underline.end(), 3, 0);
    r.text += tail.text;
    r.underline.insert(r.underline.end(), tail.underline.begin(), tail.underline.end());
    if (Layout(f, r.text, tabs) <= width) return r;
  }
  Line dots = Plain("...", 3);
  // Even the dots and the whole tail are too wide, so the tail is cut at its end within the room
  // left after the leading dots.
  Line r = EndEllipsis(f, tail, std::max(0, width - Layout(f, "...", false)), tabs);
  dots.text += r.text;
  dots.underline.insert(dots.underline.end(), r.underline.begin(), r.underline.end());
  return dots;
}

}  // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  TextDc t(hdc);
  if (!t.ok() || !text || length < 0) return FALSE;
  Line line = Plain(text, length);
  int width = Layout(*t.face, line.text, false);
  UINT align = t.dc->textAlign;
  if (align & TA_UPDATECP) x = t.dc->pos.x, y = t.dc->pos.y;
  // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit, so the full
  // masks must be compared before the single bits are tested.
  if ((align & TA_CENTER) == TA_CENTER) x -= width / 2;
  else if (align & TA_RIGHT) x -= width;
  if ((align & TA_BASELINE) == TA_BASELINE) y -= t.face->ascent;
  else if (align & TA_BOTTOM) y -= t.face->height;
  if (align & TA_UPDATECP) {
    // For a 40-pixel text at position 100, left alignment moves the current position to 140 and
    // right alignment to 60; centred text leaves it. The drawing x was taken beforehand and is not
    // affected.
    if ((align & TA_CENTER) != TA_CENTER) t.dc->pos.x += (align & TA_RIGHT) ? -width : width;
  }
  DrawLineAt(t, x, y, line, nullptr, false);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
  TextDc t(hdc);
  if (!t.ok() || !size || (!text && length > 0) || length < 0) return FALSE;
  // Null text is accepted with a zero length, so no string may be built from it in that case. The
  // height is still reported.
  size->cx = length ? Layout(*t.face, std::string(text, (size_t)length), false) : 0;
  size->cy = t.face->height;
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRIC tm) {
  TextDc t(hdc);
  if (!t.ok() || !tm) return FALSE;
  const FontFace& f = *t.face;
  *tm = {};
  tm->tmHeight = f.height;
  tm->tmAscent = f.ascent;
  tm->tmDescent = f.descent;
  tm->tmInternalLeading = std::max(0, f.height - f.em);
  tm->tmAveCharWidth = f.aveCharWidth;
  tm->tmMaxCharWidth = f.maxCharWidth;
  tm->tmWeight = f.weight;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmUnderlined = f.underline;
  tm->tmStruckOut = f.strikeOut;
  tm->tmPitchAndFamily = (BYTE)((f.pitchAndFamily & 0xF0) | 0x06);  // variable pitch, TrueType
  tm->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
  TextDc t(hdc);
  if (!t.ok() || !text || !rect) return 0;
  int n = Length(text, length);
  FontFace& f = *t.face;
  bool tabs = format & DT_EXPANDTABS;
  // Prefixes are removed before splitting and measuring, so a '&' marker takes up no width in
  // wrapping or alignment.
  Line all = (format & DT_NOPREFIX) ? Plain(text, n) : StripPrefixes(text, n);
  int width = rect->right - rect->left;

  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    Line one;
    for (size_t i = 0; i < all.text.size(); i++)
      if (all.text[i] != '\r' && all.text[i] != '\n') one.text += all.text[i], one.underline.push_back(all.underline[i]);
    lines.push_back(one);
  } else {
    for (const Line& p : SplitHard(all)) {
      if (format & DT_WORDBREAK) WrapParagraph(f, p, width, format & DT_EDITCONTROL, tabs, lines);
      else lines.push_back(p);
    }
  }
  int lineHeight = f.height, total = (int)lines.size() * lineHeight;

  // Measuring only: the rectangle keeps its left and top, and the function returns before any
  // ellipsis, alignment or drawing. With DT_WORDBREAK the incoming width still decides the line
  // breaks.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Layout(f, l.text, tabs));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }

  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
  for (Line& l : lines) {
    if (format & DT_PATH_ELLIPSIS) l = PathEllipsis(f, l, width, tabs);
    else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) l = EndEllipsis(f, l, width, tabs);
    int w = Layout(f, l.text, tabs);
    int x = rect->left;
    // A line wider than the rectangle gets a negative offset: width 100 and text 120 start 10
    // pixels left of it, and both ends are clipped unless DT_NOCLIP is set.
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    DrawLineAt(t, x, y, l, clip, tabs);
    y += lineHeight;
  }
  // y has already moved past the single line, so this is the distance from the rectangle's top to
  // the line's bottom. In a 40-pixel rectangle with a 16-pixel line, DT_VCENTER returns 12 + 16 =
  // 28 and DT_BOTTOM returns 40.
  if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return y - rect->top;
  return total;
}
