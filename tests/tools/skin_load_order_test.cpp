// The generator's catalogue and the program's load order name the same bitmaps, in the same
// order, with the same loading kind and fallback rule.
#include <gtest/gtest.h>

#include "app/skin/skin.h"
#include "tools/skin/skin_catalogue.h"

TEST(SkinLoadOrder, TheCatalogueAndTheLoaderAgreeNameByName) {
  const std::vector<SkinBitmapSpec>& catalogue = SkinCatalogue();
  ASSERT_EQ(static_cast<int>(catalogue.size()), SKIN_BITMAP_COUNT);
  char name[64];
  for (int slot = 0; slot < SKIN_BITMAP_COUNT; ++slot) {
    ASSERT_TRUE(SkinBitmapName(slot, name, sizeof(name))) << slot;
    const SkinBitmapSpec& spec = catalogue[slot];
    SCOPED_TRACE(spec.name);
    EXPECT_EQ(std::string(name), spec.name) << slot;
    EXPECT_EQ((SkinBitmapFlags(slot) & SKF_DIB) != 0, spec.dib);
    EXPECT_EQ((SkinBitmapFlags(slot) & SKF_FALLBACK) != 0, spec.mayFallBack);
  }
  EXPECT_FALSE(SkinBitmapName(SKIN_BITMAP_COUNT, name, sizeof(name)));
}
