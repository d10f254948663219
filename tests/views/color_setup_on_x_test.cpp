// The built program on a virtual X server: a session whose channels carry label colour 1 is
// opened from the command line; Options > Color Setup, a click on the first swatch, a colour
// typed into the colour chooser's Red, Green and Blue fields, OK and Ok: the Full view's label
// cells show the new colour and the colour file holds it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/skin/skin.h"
#include "prefs/prefs.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

uint32_t OnScreen(COLORREF c) {
  return static_cast<uint32_t>(GetRValue(c)) << 16 | static_cast<uint32_t>(GetGValue(c)) << 8 | GetBValue(c);
}

// Whether the shot holds a bar of one colour, 4 pixels wide and 20 high (a label cell's edge).
bool HoldsBar(const XProgram::Shot& s, uint32_t colour) {
  for (int y = 0; y + 20 <= s.height; y += 10)
    for (int x = 0; x + 4 <= s.width; ++x) {
      bool all = true;
      for (int dy = 0; dy < 20 && all; ++dy)
        for (int dx = 0; dx < 4 && all; ++dx) all = (s.At(x + dx, y + dy) & 0xFFFFFF) == colour;
      if (all) return true;
    }
  return false;
}

class ColorSetupOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
  }
  void TearDown() override {
    x_.reset();
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  // The session fixture of one input, every label colour of it made index 0 (colour 1).
  static void WriteLabelledSession(const fs::path& path) {
    std::ifstream in(fs::path(KUV_SOURCE_DIR) / "tests/fuzz/seeds/mixsession/one_input.mxs", std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string tag = "MIXER LBLCOLORS";
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(at, bytes.end());
    std::fill(at + 15, bytes.end(), 0);  // 25 mixers x 31 channels of int32 0
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  XProgram::Shot FullView() {
    int x = 0, y = 0, w = 0, h = 0;
    if (!x_->Geometry(x_->WindowNamed("F Mixer", true), x, y, w, h)) return {};
    return x_->Capture(x, y, w, h);
  }
  void Click(int x, int y) {
    ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
  }

  std::unique_ptr<XProgram> x_;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(ColorSetupOnXTest, ANewFirstColourShowsInTheLabelCellsAndTheColourFile) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  x_ = std::make_unique<XProgram>("kuv_color_setup_on_x");
  const fs::path session = x_->Dir() / "labelled.mxs";
  WriteLabelledSession(session);
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2", "'" + session.string() + "'")) << "no main window";
  if (x_->WindowNamed("F Mixer", true).empty()) {
    ASSERT_TRUE(x_->MenuCommand("key alt+v", "f", [&] { return !x_->WindowNamed("F Mixer", true).empty(); }))
        << "View / Full Mixer did not open the Full view";
  }
  ASSERT_TRUE(x_->WaitFor([&] { return HoldsBar(FullView(), OnScreen(kDefaultCustomColors[0])); }, 200))
      << "no label cell of the session shows colour 1";

  // Options > Color Setup (the fifth item: the menu opens on the first). The Full view has the
  // keys: a lone Alt gives them back to the main window first.
  ASSERT_TRUE(x_->MenuCommand("key alt sleep 0.5 key alt+o", "Down Down Down Down Return",
                              [&] { return !x_->WindowNamed("Color Setup", true).empty(); }))
      << "Color Setup did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(x_->Geometry(x_->WindowNamed("Color Setup", true), x, y, w, h));
  // The client area is the face; the frame is as wide at the sides as at the bottom.
  const int faceW = SkinInfo(SkinSlot("Mixer_Color_Setup")).bmWidth, faceH = SkinInfo(SkinSlot("Mixer_Color_Setup")).bmHeight;
  const int border = (w - faceW) / 2, left = x + border, top = y + h - border - faceH;

  const COLORREF chosen = RGB(23, 201, 187);
  bool typed = false;
  for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
    Click(left + 175, top + 70);  // colour 1
    if (!x_->WaitWindow("Color", true, 100)) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The Red field has the focus with its text selected; Tab steps to Green and Blue.
    x_->Run("xdotool type --delay 60 23");
    x_->Run("xdotool key Tab");
    x_->Run("xdotool type --delay 60 201");
    x_->Run("xdotool key Tab");
    x_->Run("xdotool type --delay 60 187");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x_->Run("xdotool key Return");
    typed = x_->WaitWindow("Color", false, 100);
  }
  ASSERT_TRUE(typed) << "the colour chooser did not take the typed colour";
  // The swatch shows the working colour before Ok.
  ASSERT_TRUE(x_->WaitFor([&] {
    const XProgram::Shot s = x_->Capture(left + 170, top + 65, 8, 8);
    return !s.pixels.empty() && (s.At(4, 4) & 0xFFFFFF) == OnScreen(chosen);
  }, 100)) << "the first swatch does not show the chosen colour";
  Click(left + 332, top + 20);  // Ok
  ASSERT_TRUE(x_->WaitWindow("Color Setup", false)) << "Ok did not close Color Setup";

  EXPECT_TRUE(x_->WaitFor([&] { return HoldsBar(FullView(), OnScreen(chosen)); }, 200))
      << "the label cells do not show the new colour 1";
  const fs::path file = x_->Dir() / "KUV64_CustomColor.dat";
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(x_->WaitFor([&] {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return bytes.size() == 128;
  }, 100)) << "the colour file was not written";
  if (bytes.size() == 128) {
    uint32_t first = 0;
    std::memcpy(&first, bytes.data() + 64, 4);
    EXPECT_EQ(first, chosen);
  }
}

}  // namespace
