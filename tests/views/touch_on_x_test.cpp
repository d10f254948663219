// The built program on a virtual X server of 1680 x 1050 with a named pipe as its 3M MicroTouch
// device: Options / Touch Device Setup / Activate 3M MicroTouch Protocol opens the pipe, and two
// fingers written to it as 3M reports, more than 50 pixels apart, drag two Full-view faders at
// once: both knobs show where the fader taper puts their new values. No real touch screen is
// involved. The test fails, never skips, when a tool is missing or something does not come up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {
class TouchOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
    x_.reset();
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  bool ViewGeometry(RECT& r) {
    int x = 0, y = 0, w = 0, h = 0;
    if (!x_->Geometry(x_->WindowNamed("F Mixer", true), x, y, w, h)) return false;
    r = RECT{x, y, x + w, y + h};
    return true;
  }
  static std::vector<POINT> Find(const XProgram::Shot& image, const std::vector<DWORD>& patch, int w, int h) {
    std::vector<POINT> hits;
    for (int y = 0; y + h <= image.height; ++y)
      for (int x = 0; x + w <= image.width; ++x)
        if (image.Holds(patch, w, h, x, y)) hits.push_back(POINT{image.left + x, image.top + y});
    return hits;
  }
  static std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int w, int h) {
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT r{0, 0, w, h};
    std::vector<DWORD> pixels;
    int pw = 0, ph = 0;
    KuvReadDcPixels(memory, &r, pixels, pw, ph);
    SelectObject(memory, old);
    DeleteDC(memory);
    return pixels;
  }
  // The raw 3M coordinate that lands on a screen pixel at the default resolution 1680 x 1050.
  static uint16_t Raw(int pixel, int resolution) {
    return static_cast<uint16_t>((pixel * 32767 + resolution - 1) / resolution);
  }
  struct Finger {
    uint8_t status, id;
    int x, y;
  };
  // One 3M report (id 23, ten records of 6 bytes) written to the pipe.
  bool Report(std::vector<Finger> fingers) {
    uint8_t r[61] = {23};
    for (size_t i = 0; i < fingers.size(); ++i) {
      uint8_t* p = r + 1 + i * 6;
      const uint16_t x = Raw(fingers[i].x, 1680), y = Raw(fingers[i].y, 1050);
      p[0] = fingers[i].status;
      p[1] = fingers[i].id;
      p[2] = x & 0xFF;
      p[3] = x >> 8;
      p[4] = y & 0xFF;
      p[5] = y >> 8;
    }
    return write(writer_, r, sizeof r) == 61;
  }
  std::unique_ptr<XProgram> x_;
  int writer_ = -1;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(TouchOnXTest, TwoFingersOnTheMicroTouchDeviceDragTwoFullViewFadersAtOnce) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  x_ = std::make_unique<XProgram>("kuv_touch_on_x");
  ASSERT_TRUE(x_->StartServer("1680x1050x24")) << "the virtual X server did not start";
  const std::string pipe = (x_->Dir() / "touch.pipe").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2 KUV_TOUCH_DEVICE='" + pipe + "'")) << "the main window never showed";

  // Options / Touch Device Setup / Activate 3M MicroTouch Protocol: the program opens the pipe
  // for reading, after which a writer may open it.
  ASSERT_TRUE(x_->MenuCommand("key alt+o", "Down Down Down Down Down Down Right Return", [&] {
    writer_ = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    return writer_ >= 0;
  })) << "the 3M protocol did not open the device";

  RECT view{};
  ASSERT_TRUE(x_->MenuCommand("key alt+v", "f", [&] { return ViewGeometry(view); }))
      << "View / Full Mixer did not open the Full view";

  const int32_t stripWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;
  const DisplayRow& knobRow = FullDisplayRows[24];
  const int knobSlot = SB_ELEMENTS + knobRow.element;
  const int kw = SkinInfo(knobSlot).bmWidth, kh = SkinInfo(knobSlot).bmHeight;
  const std::vector<DWORD> knob = BitmapPixels(SkinHandle(knobSlot), kw, kh);
  auto knobsNow = [&] {
    const XProgram::Shot shot = x_->Capture(view.left, view.top, view.right - view.left, view.bottom - view.top);
    return shot.pixels.empty() ? std::vector<POINT>{} : Find(shot, knob, kw, kh);
  };
  // The knobs of the third and the seventh strip, four strips (well over 50 pixels) apart.
  std::vector<POINT> knobs;
  ASSERT_TRUE(x_->WaitFor([&] {
    knobs = knobsNow();
    return knobs.size() >= 7;
  }, 100)) << "no fader knobs on the screen";
  auto knobOfStrip = [&](int strip) {
    POINT found{-1, -1};
    for (const POINT& k : knobs)
      if (k.x >= view.left + strip * stripWidth && k.x < view.left + (strip + 1) * stripWidth) found = k;
    return found;
  };
  const POINT knobA = knobOfStrip(2), knobB = knobOfStrip(6);
  ASSERT_GE(knobA.x, 0);
  ASSERT_GE(knobB.x, 0);
  ASSERT_GT(knobB.x - knobA.x, 50);

  const int32_t v0 = StaticDefaultRecord(0, CK_INPUT)[CP_IN_FADER];
  gCurrentControl = FullClickRows[10];
  gCurrentDisplay = knobRow;
  const int32_t offset0 = ControlValueToPixel(v0);
  auto drawnTop = [&](int32_t v) {
    if (v >= knobRow.maxValue) return knobRow.travelRect.top;
    if (v <= knobRow.minValue) return knobRow.travelRect.bottom;
    return knobRow.travelRect.bottom - DisplayValueToPixel(v);
  };
  const int centre = (FullClickRows[10].travelRect.left + FullClickRows[10].travelRect.right) / 2;
  auto grabOf = [&](POINT k) {
    return POINT{k.x - knobRow.travelRect.left + centre,
                 k.y - drawnTop(v0) + FullClickRows[10].travelRect.bottom - offset0};
  };
  const POINT a = grabOf(knobA), b = grabOf(knobB);

  // Both fingers land in one report while the first waits for its hold: the first presses the
  // mouse, the second is delivered as a touch contact.
  ASSERT_TRUE(Report({{7, 0, a.x, a.y}, {7, 1, b.x, b.y}}));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // They slide up, 40 and 24 pixels, in steps.
  const int upA = 40, upB = 24;
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(Report({{7, 0, a.x, a.y - step * upA / 4}, {7, 1, b.x, b.y - step * upB / 4}}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const int32_t vA = std::min<int32_t>(ControlPixelToValue(offset0 + upA), 400);
  const int32_t vB = std::min<int32_t>(ControlPixelToValue(offset0 + upB), 400);
  const int expectA = knobA.y - drawnTop(v0) + drawnTop(vA), expectB = knobB.y - drawnTop(v0) + drawnTop(vB);
  ASSERT_NE(expectA, knobA.y);
  ASSERT_NE(expectB, knobB.y);
  auto shows = [&](const std::vector<POINT>& now, int x, int y) {
    return std::any_of(now.begin(), now.end(), [&](const POINT& k) { return k.x == x && k.y == y; });
  };
  // A pointer position the server reports late may land after a step: the last step is given
  // again (from a pixel beside it) until both knobs show where they belong.
  int round = 0;
  const bool both = x_->WaitFor([&] {
    const std::vector<POINT> now = knobsNow();
    if (shows(now, knobA.x, expectA) && shows(now, knobB.x, expectB)) return true;
    if (++round % 10 == 0) {
      Report({{7, 0, a.x, a.y - upA + 1}, {7, 1, b.x, b.y - upB + 1}});
      Report({{7, 0, a.x, a.y - upA}, {7, 1, b.x, b.y - upB}});
    }
    return false;
  }, 150);
  EXPECT_TRUE(both) << "the knobs did not show at y " << expectA << " and " << expectB;
  ASSERT_TRUE(Report({{4, 0, 0, 0}, {4, 1, 0, 0}}));
  // The lifted fingers leave both knobs where they are.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(x_->WaitFor([&] {
    const std::vector<POINT> now = knobsNow();
    return shows(now, knobA.x, expectA) && shows(now, knobB.x, expectB);
  }, 50));
}

}  // namespace
