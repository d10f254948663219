// The built program on a virtual X server with a tone on its virtual inputs: the engine lamp
// starts the engine, the Zoom view's routing menu, walked with X input, sets input 1's source to
// pair 01-02 and the input's meter moves; a click on the trim knob above its centre changes the
// value text beside it, and a held press opens the popup fader, whose drag changes it again. The test fails, never skips, when a tool is missing or the server, the
// program or a view does not come up in time.
#include <chrono>
#include <cstdio>
#include <thread>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/layouts/layout_types.h"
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

const ControlRow& ZoomRow(int kind, int param, ControlHandler handler) {
  for (int i = 0; ZoomClickRows[i].kind != -1; ++i) {
    const ControlRow& r = ZoomClickRows[i];
    if (r.kind == kind && r.param == param && r.handler == handler) return r;
  }
  static ControlRow none{};
  ADD_FAILURE() << "no Zoom row for parameter " << param;
  return none;
}

class ZoomControlsOnXTest : public ::testing::Test {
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
  // The program folder: a preferences file giving device pair 1 each way.
  void WritePreferences() {
    SetDefaultPreferences();
    gPrefs.touchScreenMode = 0;
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    out.close();
    SetDefaultPreferences();
  }
  XProgram::Shot Screen() { return x_->Capture(0, 0, 1280, 1024); }
  // Where a patch shows on the screen now (every hit, top to bottom, left to right).
  std::vector<POINT> Find(const std::vector<uint32_t>& patch, int w, int h) {
    const XProgram::Shot s = Screen();
    std::vector<POINT> hits;
    for (int y = 0; y + h <= s.height; ++y)
      for (int x = 0; x + w <= s.width; ++x)
        if (s.Holds(patch, w, h, x, y)) hits.push_back(POINT{x, y});
    return hits;
  }
  // The pixels of a screen rectangle (empty when the screen could not be read).
  std::vector<uint32_t> Pixels(int x, int y, int w, int h) { return x_->Capture(x, y, w, h).pixels; }
  bool Click(int button, int x, int y) {
    return x_->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
                   std::to_string(button)) == 0;
  }
  std::unique_ptr<XProgram> x_;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(ZoomControlsOnXTest, TheRoutingMenuFeedsInputOneAndAKnobClickStepsItsValue) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  x_ = std::make_unique<XProgram>("kuv_zoom_controls_on_x");
  WritePreferences();
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2 KUV_VIRTUAL_INPUT=tone")) << "the main window never showed";

  // The engine lamp of the button bar: a right click starts the engine, and the lamp lights.
  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int barW = lamp.right + 1, barH = lamp.bottom + 1;
  const std::vector<uint32_t> bar = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, 0, 0, barW, barH);
  std::vector<POINT> bars;
  ASSERT_TRUE(x_->WaitFor([&] { return !(bars = Find(bar, barW, barH)).empty(); })) << "no button bar";
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const std::vector<uint32_t> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh);
  const int lampX = bars[0].x + lamp.left, lampY = bars[0].y + lamp.top;
  ASSERT_TRUE(Click(3, lampX + lw / 2, lampY + lh / 2));
  ASSERT_TRUE(x_->WaitFor([&] { return x_->Capture(lampX, lampY, lw, lh).Holds(lit, lw, lh, 0, 0); }, 300))
      << "the engine did not start";

  // View / Zoom Mixer; the first module's title plate finds where the strips begin.
  ASSERT_TRUE(x_->MenuCommand("key alt+v", "z", [&] { return !x_->WindowNamed("Z Mixer", true).empty(); }))
      << "View / Zoom Mixer did not open the Zoom view";
  int winX = 0, winY = 0, winW = 0, winH = 0;
  ASSERT_TRUE(x_->Geometry(x_->WindowNamed("Z Mixer", true), winX, winY, winW, winH));
  const int module = SkinModuleSlot(CK_INPUT, 1);
  const int stripW = SkinInfo(module).bmWidth;
  const std::vector<uint32_t> plate = BitmapPixels(SkinHandle(module), 0, 0, stripW, 17);
  // Strip 0 lies less than a strip from the window's left edge (its own plate may carry the hot
  // marker: any strip's plate tells where the modules are).
  int originX = -1, originY = -1;
  auto locate = [&] {
    for (const POINT& p : Find(plate, stripW, 17))
      if (p.x >= winX && p.x < winX + winW && p.y >= winY && p.y < winY + winH) {
        originX = p.x - ((p.x - winX) / stripW) * stripW;
        originY = p.y;
        return true;
      }
    return false;
  };
  ASSERT_TRUE(x_->WaitFor(locate, 300)) << "no Zoom input module on the screen";

  // The input's meter lies in the fader section: the letter F brings it into the view, where
  // its column is read while input 1 is silent; the letter I brings back the input section.
  const int wellX = originX + 56, wellW = 16;
  auto column = [&] { return Pixels(wellX, winY, wellW, winH); };
  auto settled = [&](std::vector<uint32_t>& out) {
    return x_->WaitFor([&] {
      const std::vector<uint32_t> a = column();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      out = column();
      return !a.empty() && a == out;
    }, 300);
  };
  // A click beside the controls focuses the view; a key lost on a loaded server is sent again.
  auto toFaders = [&] {
    if (!Click(1, originX + 1, originY + 22)) return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_->Run("xdotool key f");
      if (x_->WaitFor([&] { return Find(plate, stripW, 17).empty(); }, 100)) return true;
    }
    return false;
  };
  ASSERT_TRUE(toFaders()) << "F did not scroll the view";
  std::vector<uint32_t> silent;
  ASSERT_TRUE(settled(silent));
  ASSERT_EQ(x_->Run("xdotool key i"), 0);
  const int topY = originY;
  ASSERT_TRUE(x_->WaitFor([&] { return locate() && originY == topY; }, 300)) << "I did not bring back the input section";

  // The source cell's text before, the routing menu walked to Stereo Devices / 01-02.
  const ControlRow& source = ZoomRow(CK_INPUT, CP_IN_SOURCE, HandlerByName("ShowRoutingMenu"));
  const RECT& box = source.hitRect;
  const int textX = originX + box.left + 2, textY = originY + box.top + 1, textW = box.right - box.left - 12,
            textH = box.bottom - box.top - 2;
  const std::vector<uint32_t> off = Pixels(textX, textY, textW, textH);
  ASSERT_FALSE(off.empty());
  const std::string openRouting = "mousemove " + std::to_string(originX + (box.left + box.right) / 2) + " " +
                                  std::to_string(originY + (box.top + box.bottom) / 2) + " click 1";
  EXPECT_TRUE(x_->MenuCommand(openRouting, "Down Right Down Return", [&] {
    const std::vector<uint32_t> now = Pixels(textX, textY, textW, textH);
    return !now.empty() && now != off;
  })) << "the routing menu did not set the source";

  // A click on the trim knob above its centre: its value text changes (0.00 to +0.25).
  const ControlRow& knob = ZoomRow(CK_INPUT, CP_IN_TRIM, HandlerByName("BeginKnobDrag"));
  const ControlRow& window = ZoomRow(CK_INPUT, CP_IN_TRIM, HandlerByName("ShowParamValueMenu"));
  const RECT& w = window.hitRect;
  const std::vector<uint32_t> before = Pixels(originX + w.left, originY + w.top, w.right - w.left, w.bottom - w.top);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(Click(1, originX + (knob.travelRect.left + knob.travelRect.right) / 2, originY + knob.travelRect.top + 3));
  EXPECT_TRUE(x_->WaitFor([&] {
    const std::vector<uint32_t> now = Pixels(originX + w.left, originY + w.top, w.right - w.left, w.bottom - w.top);
    return !now.empty() && now != before;
  }, 300)) << "the knob click did not change the trim's value text";

  // Back at the fader section the meter's column is no longer the silent one.
  ASSERT_TRUE(toFaders()) << "F did not scroll the view again";
  EXPECT_TRUE(x_->WaitFor([&] {
    const std::vector<uint32_t> now = column();
    return !now.empty() && now != silent;
  }, 300)) << "input 1's meter did not move";

  // The input section again: held, the trim knob opens the popup fader.
  for (int attempt = 0; attempt < 3 && !(x_->WaitFor([&] { return locate() && originY == topY; }, 1)); ++attempt) {
    x_->Run("xdotool key i");
    x_->WaitFor([&] { return locate() && originY == topY; }, 100);
  }
  ASSERT_TRUE(locate() && originY == topY) << "I did not bring back the input section";
  // Held, the knob opens the popup fader beside it; a drag up on it and the release set the
  // trim higher again and close it.
  const std::vector<uint32_t> stepped = Pixels(originX + w.left, originY + w.top, w.right - w.left, w.bottom - w.top);
  const int knobX = originX + (knob.travelRect.left + knob.travelRect.right) / 2, knobY = originY + knob.travelRect.top + 3;
  const int shown = x_->ShownWindows();
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(knobX) + " " + std::to_string(knobY) + " mousedown 1"), 0);
  EXPECT_TRUE(x_->WaitFor([&] { return x_->ShownWindows() > shown; }, 300)) << "the popup fader did not open";
  // Many small moves: the server may merge some, and the popup ignores its first two.
  int cx = 0, cy = 0;
  const std::string at = x_->Output("xdotool getmouselocation");
  std::sscanf(at.c_str(), "x:%d y:%d", &cx, &cy);
  for (int step = 1; step <= 8; ++step) {
    x_->Run("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy - 3 * step));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_EQ(x_->Run("xdotool mouseup 1"), 0);
  EXPECT_TRUE(x_->WaitFor([&] { return x_->ShownWindows() == shown; }, 300)) << "the popup fader did not close";
  EXPECT_TRUE(x_->WaitFor([&] {
    const std::vector<uint32_t> now = Pixels(originX + w.left, originY + w.top, w.right - w.left, w.bottom - w.top);
    return !now.empty() && now != stepped && now != before;
  }, 300)) << "the popup fader's drag did not change the trim's value text";

}

}  // namespace
