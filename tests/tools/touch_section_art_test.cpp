// The Touch section's page bitmaps are drawn from the page layouts: the catalogue holds the FOH
// and MON bitmap of every page at a size that holds every row, and each drawn page shows a
// control face under every control rectangle it offers and none where it offers no control.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/skin/skin_art.h"
#include "tools/skin/skin_catalogue.h"

namespace {

const SkinBitmapSpec* Find(const std::string& name) {
  for (const SkinBitmapSpec& s : SkinCatalogue())
    if (s.name == name) return &s;
  return nullptr;
}

struct Pixels {
  explicit Pixels(HBITMAP b) : bitmap(b) {
    if (bitmap) GetObjectA(bitmap, sizeof bm, &bm);
  }
  ~Pixels() {
    if (bitmap) DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const {
    const uint8_t* p = static_cast<const uint8_t*>(bm.bmBits) + static_cast<size_t>(bm.bmHeight - 1 - y) * bm.bmWidthBytes + x * 3;
    return RGB(p[2], p[1], p[0]);
  }
  HBITMAP bitmap;
  BITMAP bm{};
};

// Whether a row appears on the FOH or on the MON page (rows conditioned on the mixer).
bool OnVariant(const LayoutRow& r, bool mon) {
  if (r.condVar != LV_CURRENT_MIXER) return true;
  return mon ? r.condVarMax >= 1 : r.condVarMin <= 0;
}

bool Intersects(const LayoutRect& a, const LayoutRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool CoveredByShownControl(const ModuleLayout& layout, int32_t kind, const LayoutRect& rect, bool mon) {
  for (const LayoutRow& r : layout.rows)
    if (r.table == LT_CLICK && r.kind == kind && OnVariant(r, mon) && Intersects(r.rect, rect)) return true;
  return false;
}

TEST(TouchSectionArt, EveryPageHasItsFohAndMonBitmapHoldingItsRows) {
  for (int page = 0; page < TOUCH_SECTION_PAGES; ++page) {
    const TouchPageLayout p = TouchSectionPageLayout(page);
    ASSERT_NE(p.layout, nullptr);
    for (const char* name : {p.layout->modules[p.kind], p.layout->monModules[p.kind]}) {
      SCOPED_TRACE(name);
      const SkinBitmapSpec* spec = Find(name);
      ASSERT_NE(spec, nullptr);
      EXPECT_EQ(spec->recipe, SR_TOUCH_SECTION);
      EXPECT_TRUE(spec->dib);
      for (const LayoutRow& r : p.layout->rows) {
        if (r.kind != p.kind) continue;
        EXPECT_LT(r.rect.right, spec->width) << r.rect.left << "," << r.rect.top;
        EXPECT_LT(r.rect.bottom, spec->height) << r.rect.left << "," << r.rect.top;
      }
    }
  }
}

// Each page is compared with the same page drawn without its control faces: inside every
// control rectangle of the variant a good part of the pixels must come from its face, and
// the controls the variant does not offer (the FOH-only rows on a MON page) leave no face.
TEST(TouchSectionArt, DrawnPagesShowAFaceUnderEveryControl) {
  for (int page = 0; page < TOUCH_SECTION_PAGES; ++page) {
    const TouchPageLayout p = TouchSectionPageLayout(page);
    ASSERT_NE(p.layout, nullptr);
    ModuleLayout bare = *p.layout;
    for (LayoutRow& r : bare.rows)
      if (r.table == LT_CLICK) r.art = LA_NONE;
    for (bool mon : {false, true}) {
      const SkinBitmapSpec* spec = Find(mon ? p.layout->monModules[p.kind] : p.layout->modules[p.kind]);
      ASSERT_NE(spec, nullptr);
      SCOPED_TRACE(spec->name);
      const Pixels drawn(RenderSkinBitmap(*spec));
      const Pixels without(RenderLayoutPicture(bare, p.kind, mon, spec->width, spec->height));
      ASSERT_NE(drawn.bitmap, nullptr);
      ASSERT_NE(without.bitmap, nullptr);
      auto differing = [&](const LayoutRect& r) {
        int n = 0;
        for (int y = r.top; y <= r.bottom; ++y)
          for (int x = r.left; x <= r.right; ++x) n += drawn.At(x, y) != without.At(x, y);
        return n;
      };
      int controls = 0;
      for (const LayoutRow& r : p.layout->rows) {
        if (r.table != LT_CLICK || r.kind != p.kind) continue;
        const int area = (r.rect.right - r.rect.left + 1) * (r.rect.bottom - r.rect.top + 1);
        const std::string where = std::string(r.action) + " at " + std::to_string(r.rect.left) + "," +
                                  std::to_string(r.rect.top);
        if (OnVariant(r, mon)) {
          ++controls;
          // A tenth of the rectangle; the long fader and slider slots are thin, 300 pixels do.
          EXPECT_GE(differing(r.rect), std::min(area / 10, 300)) << where << ": too few pixels from its face";
        } else if (!CoveredByShownControl(*p.layout, p.kind, r.rect, mon)) {
          EXPECT_EQ(differing(r.rect), 0) << where << ": a face of a control this variant does not offer";
        }
      }
      EXPECT_GT(controls, 0);
    }
  }
}

}  // namespace
