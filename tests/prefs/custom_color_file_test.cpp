// The custom colour file: a round trip, the header text in any case, damaged and foreign files
// that keep the colours and are reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

namespace {
// Runs the save, build, apply and load functions of the custom colours on a real file in a
// temporary program folder. The 128-byte image is a 64-byte text area followed by 16 colours of 4
// bytes. Tests change gCustomColors, build or write an image, load it and check the colours, while
// the message box hook collects into this list what the user would be told. SetUp and TearDown
// both reset the colours, which are global.
std::vector<std::string> gBoxes;

class CustomColorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder is global, so its old value is kept here for TearDown to put back.
    std::snprintf(saved_, sizeof saved_, "%s", gProgramFolder);
    std::filesystem::create_directories(folder_);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", folder_.c_str());
    InitColorsAndBrushes();
    gBoxes.clear();
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gBoxes.push_back(text);
      return static_cast<int>(MBR_OK);
    };
  }
  void TearDown() override {
    gShowMessageBoxHook = nullptr;
    std::filesystem::remove_all(folder_);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", saved_);
    InitColorsAndBrushes();
  }
  void WriteFile(const std::vector<uint8_t>& image) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test loads it.
    std::ofstream(File(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::string File() const { return folder_ + "/KUV64_CustomColor.dat"; }
  // The process id keeps test processes that run at the same time out of each other's folder.
  std::string folder_ =
      (std::filesystem::temp_directory_path() / ("kuv_colours_" + std::to_string(getpid()))).string();
  char saved_[MAX_PATH] = {};
};

TEST_F(CustomColorFileTest, SavedColoursComeBackAndTheTextMayBeInAnyCase) {
  gCustomColors[0] = 0x00123456;
  gCustomColors[15] = 0x00ABCDEF;
  SaveCustomColors();
  std::vector<uint8_t> image = BuildCustomColorFile();
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(std::filesystem::file_size(File()), 128u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data())), "BRENNOVAX - VIRTUAL - CUSTOM COLOR DATA");
  // Colours are stored low byte first: 0x00123456 begins at byte 64 with 0x56 and has 0x12 at byte
  // 66.
  EXPECT_EQ(image[64], 0x56);
  EXPECT_EQ(image[66], 0x12);
  // Back to the defaults, so the values checked next can only come from the file.
  InitColorsAndBrushes();
  LoadCustomColors();
  EXPECT_EQ(gCustomColors[0], 0x00123456u);
  EXPECT_EQ(gCustomColors[15], 0x00ABCDEFu);
  EXPECT_TRUE(gBoxes.empty());

  InitColorsAndBrushes();
  // The text is 39 characters long; its ending zero at byte 39 stays as it is.
  for (int i = 0; i < 39; ++i) image[i] = static_cast<uint8_t>(std::tolower(image[i]));
  WriteFile(image);
  LoadCustomColors();
  EXPECT_EQ(gCustomColors[15], 0x00ABCDEFu);
  EXPECT_NE(gCustomColorBrushes[15], nullptr);
}

TEST_F(CustomColorFileTest, AShortOrForeignFileKeepsTheColoursAndSaysSo) {
  gCustomColors[3] = 0x00010203;
  const std::vector<uint8_t> whole = BuildCustomColorFile();
  // The live colour now differs from the one in the image, so even a partly applied file would
  // show; colour 3 lies at bytes 76 to 79, inside the 124-byte case too.
  gCustomColors[3] = 0x00FF00;
  struct Case {
    const char* what;
    size_t size;
    int corrupt;  // byte made 'X', or -1
  } const cases[] = {{"empty", 0, -1}, {"text only", 64, -1}, {"one colour short", 124, -1},
                     {"foreign text", 128, 0}, {"text not ended", 128, 39}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.size));
    if (c.corrupt >= 0) image[static_cast<size_t>(c.corrupt)] = 'X';
    EXPECT_EQ(ApplyCustomColorFile(image.data(), image.size()), 1);
    WriteFile(image);
    gBoxes.clear();
    LoadCustomColors();
    EXPECT_EQ(gCustomColors[3], 0x00FF00u);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_NE(gBoxes[0].find("Not Changed"), std::string::npos);
  }
  std::filesystem::remove(File());
  gBoxes.clear();
  LoadCustomColors();  // a missing file is the first start: nothing to say
  EXPECT_TRUE(gBoxes.empty());
}

}  // namespace
