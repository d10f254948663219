// The built program on a virtual X server: in the Touch mixer a click on a strip's EQ cell
// brings up the "T Section" window beside the pointer on the Equalizer page; a drag on band 1's
// gain fader moves its marker and changes its value text on the screen; a quick right click on
// the page closes the window. The test fails, never skips, when a tool is missing or the server,
// the program or a view does not come up in time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {

std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int x, int y, int w, int h) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT r{x, y, x + w, y + h};
  std::vector<DWORD> pixels;
  int pw = 0, ph = 0;
  KuvReadDcPixels(memory, &r, pixels, pw, ph);
  SelectObject(memory, old);
  DeleteDC(memory);
  return std::vector<uint32_t>(pixels.begin(), pixels.end());
}

class TouchSectionOnXTest : public ::testing::Test {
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
    SetDefaultPreferences();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  void WritePreferences() {
    SetDefaultPreferences();
    gPrefs.touchScreenMode = 0;
    std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    out.close();
    SetDefaultPreferences();
  }
  // Every place a patch shows inside a screen rectangle.
  std::vector<POINT> Find(const std::vector<uint32_t>& patch, int w, int h, int left, int top, int width, int height) {
    const XProgram::Shot s = x_->Capture(left, top, width, height);
    std::vector<POINT> hits;
    for (int y = 0; y + h <= s.height; ++y)
      for (int x = 0; x + w <= s.width; ++x)
        if (s.Holds(patch, w, h, x, y)) hits.push_back(POINT{left + x, top + y});
    return hits;
  }
  std::vector<uint32_t> Pixels(int x, int y, int w, int h) { return x_->Capture(x, y, w, h).pixels; }
  bool Changes(int x, int y, int w, int h, const std::vector<uint32_t>& before) {
    return x_->WaitFor([&] {
      const std::vector<uint32_t> now = Pixels(x, y, w, h);
      return !now.empty() && now != before;
    }, 300);
  }
  std::unique_ptr<XProgram> x_;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(TouchSectionOnXTest, AnEqCellOpensThePageAtThePointerWhereABandGainDragsAndARightClickCloses) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  x_ = std::make_unique<XProgram>("kuv_touch_section_on_x");
  WritePreferences();
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram()) << "the main window never showed";

  // View / Touch Mixer, and its first strip found by the top of an input module (the two edge
  // columns left out: the hot strip carries its marker there).
  ASSERT_TRUE(x_->MenuCommand("key alt+v", "t", [&] { return !x_->WindowNamed("T Mixer", true).empty(); }))
      << "View / Touch Mixer did not open the Touch mixer";
  int winX = 0, winY = 0, winW = 0, winH = 0;
  ASSERT_TRUE(x_->Geometry(x_->WindowNamed("T Mixer", true), winX, winY, winW, winH));
  const int module = SkinModuleSlot(CK_INPUT, 3);
  const int stripW = SkinInfo(module).bmWidth;
  const std::vector<uint32_t> plate = BitmapPixels(SkinHandle(module), 2, 0, stripW - 4, 7);
  int originX = -1, originY = -1;
  ASSERT_TRUE(x_->WaitFor([&] {
    for (const POINT& p : Find(plate, stripW - 4, 7, winX, winY, winW, winH)) {
      originX = p.x - 2 - ((p.x - 2 - winX) / stripW) * stripW;
      originY = p.y;
      return true;
    }
    return false;
  }, 300)) << "no Touch input module on the screen";

  // The EQ cell of the first strip opens the Equalizer page beside the pointer.
  const int cellX = originX + 147, cellY = originY + 33;
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(cellX) + " " + std::to_string(cellY) + " click 1"), 0);
  ASSERT_TRUE(x_->WaitWindow("T Section", true)) << "no T Section window came up";
  int secX = 0, secY = 0, secW = 0, secH = 0;
  ASSERT_TRUE(x_->Geometry(x_->WindowNamed("T Section", true), secX, secY, secW, secH));
  EXPECT_LE(std::abs(secX - (cellX + 10)), 16) << "the window opens 10 pixels right of the pointer";
  EXPECT_LE(std::abs(secY - (cellY + 10)), 48) << "the window opens 10 pixels below the pointer";
  const int eqPage = TouchSectionPageSlot(TSP_EQUALIZER, 0);
  EXPECT_GE(secW, SkinInfo(eqPage).bmWidth);

  // The page's band 1 column, found by its top rows.
  const std::vector<uint32_t> pageTop = BitmapPixels(SkinHandle(eqPage), 0, 0, 200, 16);
  int pageX = -1, pageY = -1;
  ASSERT_TRUE(x_->WaitFor([&] {
    for (const POINT& p : Find(pageTop, 200, 16, secX, secY, secW, secH)) {
      pageX = p.x;
      pageY = p.y;
      return true;
    }
    return false;
  }, 300)) << "the Equalizer page did not show";

  // A drag up on band 1's gain fader: its marker moves and its value text changes.
  const RECT gainText{72, 148, 123, 169}, marker{71, 204, 136, 396};
  auto text = [&] {
    return Pixels(pageX + gainText.left, pageY + gainText.top, gainText.right - gainText.left + 1,
                  gainText.bottom - gainText.top + 1);
  };
  auto fader = [&] {
    return Pixels(pageX + marker.left, pageY + marker.top, marker.right - marker.left + 1,
                  marker.bottom - marker.top + 1);
  };
  const std::vector<uint32_t> textBefore = text(), faderBefore = fader();
  ASSERT_FALSE(textBefore.empty());
  const int grabX = pageX + 103, grabY = pageY + 300;
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(grabX) + " " + std::to_string(grabY) + " mousedown 1"), 0);
  for (int step = 1; step <= 10; ++step) {
    x_->Run("xdotool mousemove " + std::to_string(grabX) + " " + std::to_string(grabY - 6 * step));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ASSERT_EQ(x_->Run("xdotool mouseup 1"), 0);
  EXPECT_TRUE(Changes(pageX + gainText.left, pageY + gainText.top, gainText.right - gainText.left + 1,
                      gainText.bottom - gainText.top + 1, textBefore))
      << "the drag did not change band 1's gain text";
  EXPECT_TRUE(Changes(pageX + marker.left, pageY + marker.top, marker.right - marker.left + 1,
                      marker.bottom - marker.top + 1, faderBefore))
      << "the drag did not move band 1's gain marker";

  // A quick right click on the page closes the window.
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(pageX + 600) + " " + std::to_string(pageY + 600) +
                    " click 3"),
            0);
  EXPECT_TRUE(x_->WaitWindow("T Section", false)) << "the quick right click did not close the window";
}

}  // namespace
