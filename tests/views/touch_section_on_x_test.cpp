// The built program on a virtual X server: in the Touch mixer a click on a strip's EQ cell
// brings up the "T Section" window beside the pointer on the Equalizer page; a drag on band 1's
// gain fader moves its marker and changes its value text on the screen; a quick right click on
// the page closes the window, and the Zoom view then shows the input's band 1 gain apart from
// the next input's. The test fails, never skips, when a tool is missing or the server,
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
  // Tall enough for the Zoom view to show band 1 of the EQ without scrolling.
  ASSERT_TRUE(x_->StartServer("1280x1400x24")) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram()) << "the main window never showed";
  const std::string main = x_->WindowNamed("KUV", true);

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

  // The Zoom view follows: input 1's band 1 gain text differs from input 2's at rest.
  ASSERT_TRUE(x_->MenuCommand("windowfocus --sync " + main + " key alt+v", "z",
                              [&] { return !x_->WindowNamed("Z Mixer", true).empty(); }))
      << "View / Zoom Mixer did not open the Zoom view";
  int zoomX = 0, zoomY = 0, zoomW = 0, zoomH = 0;
  ASSERT_TRUE(x_->Geometry(x_->WindowNamed("Z Mixer", true), zoomX, zoomY, zoomW, zoomH));
  const int zoomModule = SkinModuleSlot(CK_INPUT, 1);
  const int zoomStripW = SkinInfo(zoomModule).bmWidth;
  const std::vector<uint32_t> zoomPlate = BitmapPixels(SkinHandle(zoomModule), 2, 0, zoomStripW - 4, 17);
  int zoomOriginX = -1, zoomOriginY = -1;
  ASSERT_TRUE(x_->WaitFor([&] {
    for (const POINT& p : Find(zoomPlate, zoomStripW - 4, 17, zoomX, zoomY, zoomW, zoomH)) {
      zoomOriginX = p.x - 2 - ((p.x - 2 - zoomX) / zoomStripW) * zoomStripW;
      zoomOriginY = p.y;
      return true;
    }
    return false;
  }, 300)) << "no Zoom input module on the screen";
  const DisplayRow* zoomGain = nullptr;
  for (int i = 0; ZoomDisplayRows[i].kind != -1; ++i)
    if (ZoomDisplayRows[i].kind == CK_INPUT && ZoomDisplayRows[i].param == CP_IN_EQ1_GAIN &&
        ZoomDisplayRows[i].renderer == DrawValueText)
      zoomGain = &ZoomDisplayRows[i];
  ASSERT_NE(zoomGain, nullptr);
  const RECT& g = zoomGain->drawRect;
  ASSERT_LT(zoomOriginY + g.bottom, zoomY + zoomH) << "the Zoom view does not show band 1's gain unscrolled";
  EXPECT_TRUE(x_->WaitFor([&] {
    const std::vector<uint32_t> first = Pixels(zoomOriginX + g.left, zoomOriginY + g.top, g.right - g.left + 1,
                                               g.bottom - g.top + 1);
    const std::vector<uint32_t> second = Pixels(zoomOriginX + zoomStripW + g.left, zoomOriginY + g.top,
                                                g.right - g.left + 1, g.bottom - g.top + 1);
    return !first.empty() && !second.empty() && first != second;
  }, 300)) << "the Zoom view does not show input 1's new band 1 gain";
}

}  // namespace
