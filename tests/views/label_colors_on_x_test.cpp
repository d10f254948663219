// The built program on a virtual X server, used as an engineer would: the Full view opens,
// three strips are selected by a drag along the name strip, the channel memory menu opens with
// Alt and a right click on the middle one, "Set Channel Label Color" opens the picker, a click
// on colour 8 (magenta) closes it, and the label cells of exactly the three strips show the
// colour's bars. The test fails, never skips, when the display does not come up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "x_program.h"

namespace {
class LabelColorsOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
  }
  void TearDown() override {
    x_.reset();
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  bool Shown(const char* name, RECT& r) {
    int x = 0, y = 0, w = 0, h = 0;
    if (!x_->Geometry(x_->WindowNamed(name, true), x, y, w, h)) return false;
    r = RECT{x, y, x + w, y + h};
    return true;
  }
  static std::string At(int x, int y) { return "mousemove " + std::to_string(x) + " " + std::to_string(y); }
  std::unique_ptr<XProgram> x_;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(LabelColorsOnXTest, ThePickerFromTheMemoryMenuColoursTheThreeSelectedStrips) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  x_ = std::make_unique<XProgram>("kuv_label_colors_on_x");
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram()) << "the main window never showed";
  RECT view{};
  ASSERT_TRUE(x_->MenuCommand("key alt+v", "f", [&] { return Shown("F Mixer", view); }))
      << "View / Full Mixer did not open the Full view";

  const int stripWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;
  const int frame = GetSystemMetrics(SM_CXFRAME);
  const int clientTop = view.top + GetSystemMetrics(SM_CYFRAME);
  const int nameY = clientTop + gTitleBarHeight + SkinInfo(SB_F_CLIENT).bmHeight / 2;
  const int moduleY = clientTop + gTitleBarHeight + SkinInfo(SB_F_CLIENT).bmHeight + 200;
  ASSERT_LT(moduleY, view.bottom - 10) << "the Full view is too short for the test";
  auto stripX = [&](int strip) { return view.left + frame + strip * stripWidth + stripWidth / 2; };

  // Strips 2-4 selected by a drag along the name strip.
  ASSERT_EQ(x_->Run("xdotool " + At(stripX(2), nameY) + " mousedown 1"), 0);
  for (int strip : {3, 4}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    x_->Run("xdotool " + At(stripX(strip), nameY));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  ASSERT_EQ(x_->Run("xdotool mouseup 1"), 0);

  // Alt + right click on strip 3 opens the channel memory menu; its last item opens the picker.
  bool opened = false;
  for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
    if (attempt > 0) x_->Run("xdotool key Escape Escape");
    const bool menu = x_->Opens("keydown alt " + At(stripX(3), moduleY) + " click 3");
    x_->Run("xdotool keyup alt");  // released before the choice: all mixers
    if (!menu) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x_->Run("xdotool key --delay 150 Up Return");
    opened = x_->WaitWindow("Select Label Color", true, 80);
  }
  ASSERT_TRUE(opened) << "\"Set Channel Label Color\" did not open the picker";
  RECT picker{};
  ASSERT_TRUE(x_->WaitFor([&] { return Shown("Select Label Color", picker); }, 50));
  RECT outer{0, 0, 0, 0};
  AdjustWindowRectEx(&outer, WS_POPUP | WS_CAPTION, FALSE, WS_EX_TOPMOST);
  const int colour8 = 7;  // magenta
  const int buttonX = picker.left - outer.left + 24, buttonY = picker.top - outer.top + 30 + 19 * colour8 + 6;
  ASSERT_EQ(x_->Run("xdotool " + At(buttonX, buttonY) + " click 1"), 0);
  EXPECT_TRUE(x_->WaitWindow("Select Label Color", false, 50)) << "the picker stayed open";

  // The label cells' bars: 4 pixels at both edges of the cell, in the strips' columns.
  std::map<int, std::set<int>> barColumns;  // strip -> columns within it holding magenta
  auto magenta = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFF00FF; };
  const bool shown = x_->WaitFor([&] {
    const XProgram::Shot shot = x_->Capture(view.left, view.top, view.right - view.left, view.bottom - view.top);
    if (shot.width == 0) return false;
    barColumns.clear();
    for (int col = 0; col < shot.width; ++col) {
      int count = 0;
      for (int row = 0; row < shot.height; ++row) count += magenta(shot.At(col, row)) ? 1 : 0;
      if (count >= 50) barColumns[(col - frame) / stripWidth].insert((col - frame) % stripWidth);
    }
    return barColumns.size() >= 3;
  }, 100);
  EXPECT_TRUE(shown) << "no label cell showed the colour";
  const std::set<int> bars{6, 7, 8, 9, 28, 29, 30, 31};
  EXPECT_EQ(barColumns, (std::map<int, std::set<int>>{{2, bars}, {3, bars}, {4, bars}}));
}

}  // namespace
