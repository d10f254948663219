// The built graphics library and program resources: every skin name loads through the
// platform's LoadImage / LoadBitmap at its catalogue size, and the program's cursors, icon and
// "About" picture load from the program's own resources.
#include <gtest/gtest.h>

#include <string>

#include "app/resources/program_resources.h"
#include "tools/skin/skin_catalogue.h"

namespace {

// Opens the built graphics library as plain data for each test and compares what the platform's
// loaders return with the catalogue entries. The fixture owns the module handle, so bitmaps are
// loaded and deleted within a test, before TearDown frees it. The program's own resources need no
// library and are tested without the fixture, once their archive is registered.
class SkinLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryExA(KUV_PROGRAM_DIR "/KUV64_Graphics.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(library_, nullptr) << "the build writes " KUV_PROGRAM_DIR "/KUV64_Graphics.dll";
  }
  void TearDown() override {
    if (library_) FreeLibrary(library_);
  }
  HMODULE library_ = nullptr;
};

TEST_F(SkinLibrary, EveryNameLoadsAtItsCatalogueSize) {
  for (const SkinBitmapSpec& spec : SkinCatalogue()) {
    SCOPED_TRACE(spec.name);
    // The two loaders stand for two uses: a dib entry must come back as a DIB section with
    // readable pixels, the others as ordinary bitmaps. The zero sizes ask for the picture's own
    // size, so scaling cannot hide a wrong one.
    HBITMAP bitmap = spec.dib ? static_cast<HBITMAP>(LoadImageA(library_, spec.name.c_str(), IMAGE_BITMAP, 0, 0,
                                                                LR_CREATEDIBSECTION))
                              : LoadBitmapA(library_, spec.name.c_str());
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    // GetObject returns the number of bytes it filled in, so a full BITMAP proves the handle is a
    // bitmap.
    ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, spec.width);
    EXPECT_EQ(bm.bmHeight, spec.height);
    if (spec.dib) {
      EXPECT_NE(bm.bmBits, nullptr);
      EXPECT_EQ(bm.bmBitsPixel, 24);
    }
    DeleteObject(bitmap);
  }
}

TEST_F(SkinLibrary, UnknownNamesAreNotFound) {
  EXPECT_EQ(LoadBitmapA(library_, "Mixer_No_Such_Bitmap"), nullptr);
}

TEST(ProgramResources, CursorsIconAndAboutLoadFromTheProgram) {
  // Must come before the loads below, which look in the running program's module.
  ASSERT_TRUE(KuvRegisterProgramResources(gProgramResourceArchive, gProgramResourceArchiveSize));
  HMODULE program = GetModuleHandleA(nullptr);
  for (const SkinBitmapSpec& spec : ProgramResourceCatalogue()) {
    SCOPED_TRACE(spec.name);
    if (spec.recipe == SR_CURSOR) {
      HCURSOR cursor = LoadCursorA(program, spec.name.c_str());
      ASSERT_NE(cursor, nullptr);
      KUV_CURSOR_INFO info{};
      ASSERT_TRUE(KuvGetCursorInfo(cursor, &info));
      EXPECT_EQ(info.hotX, spec.hotX);
      EXPECT_EQ(info.hotY, spec.hotY);
      EXPECT_EQ(info.width, spec.width);
      DestroyCursor(cursor);
    } else if (spec.recipe == SR_ICON) {
      HICON icon = LoadIconA(program, spec.name.c_str());
      ASSERT_NE(icon, nullptr);
      DestroyIcon(icon);
    } else {
      HBITMAP about = LoadBitmapA(program, spec.name.c_str());
      ASSERT_NE(about, nullptr);
      BITMAP bm{};
      GetObjectA(about, sizeof bm, &bm);
      EXPECT_EQ(bm.bmWidth, spec.width);
      DeleteObject(about);
    }
  }
  // The blank cursor is all transparent; the hand cursor is not.
  KUV_CURSOR_INFO info{};
  HCURSOR blank = LoadCursorA(program, "BlankCursor");
  ASSERT_TRUE(KuvGetCursorInfo(blank, &info));
  bool anyOpaque = false;
  // The top byte of a pixel is its alpha, and one pixel with a value other than zero is enough to
  // set the flag.
  for (int i = 0; i < info.width * info.height; ++i) anyOpaque |= (info.pixels[i] >> 24) != 0;
  EXPECT_FALSE(anyOpaque);
  DestroyCursor(blank);
  HCURSOR hand = LoadCursorA(program, "HandCursor");
  ASSERT_TRUE(KuvGetCursorInfo(hand, &info));
  // Cleared again because the loop below only ever sets it.
  anyOpaque = false;
  for (int i = 0; i < info.width * info.height; ++i) anyOpaque |= (info.pixels[i] >> 24) != 0;
  EXPECT_TRUE(anyOpaque);
  DestroyCursor(hand);
}

}  // namespace
