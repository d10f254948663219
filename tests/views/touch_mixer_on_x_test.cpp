// The built program on a virtual X server: View / Touch Mixer opens the "T Mixer" window whole
// Touch strips wide, its strips show the Touch module's artwork on the screen, and a click on a
// strip's mute switch lights it on the screen and a second click puts it out. Fails, never skips,
// when a tool or a window is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {

constexpr int kTouchVariant = 3;

std::vector<uint32_t> BitmapRect(HBITMAP bitmap, const RECT& r) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  RECT copy = r;
  KuvReadDcPixels(memory, &copy, pixels, w, h);
  SelectObject(memory, old);
  DeleteDC(memory);
  return std::vector<uint32_t>(pixels.begin(), pixels.end());
}

class TouchMixerOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
  }
  void TearDown() override {
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  bool Geometry(const std::string& name, RECT& r) {
    const std::string id = x_.WindowNamed(name, true);
    int x = 0, y = 0, w = 0, h = 0;
    if (id.empty() || !x_.Geometry(id, x, y, w, h)) return false;
    r = RECT{x, y, x + w, y + h};
    return true;
  }
  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  XProgram x_{"kuv_touch_mixer_on_x"};
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(TouchMixerOnXTest, TheMenuOpensTouchStripsAndAMuteClickLightsOnTheScreen) {
  const std::string missing = XProgram::MissingTool();
  ASSERT_TRUE(missing.empty()) << missing << " is missing";
  ASSERT_TRUE(x_.StartServer("1280x1024x24")) << "the virtual X server did not start";
  ASSERT_TRUE(x_.StartProgram()) << "the main window never showed";
  Pause(500);

  RECT touch{};
  ASSERT_TRUE(x_.MenuCommand("key alt+v", "t", [&] { return Geometry("T Mixer", touch); }))
      << "View / Touch Mixer did not open the Touch mixer";
  const int slot = SkinModuleSlot(CK_INPUT, kTouchVariant);
  const int stripWidth = SkinInfo(slot).bmWidth;
  ASSERT_GT(stripWidth, 0);
  const int frame = ((touch.right - touch.left) % stripWidth) / 2;
  EXPECT_EQ((touch.right - touch.left - 2 * frame) % stripWidth, 0) << "whole Touch strips";
  const int32_t moduleTop = gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight;
  const int left = touch.left + frame, top = touch.top + frame + moduleTop;

  // Plain artwork of the second strip (beside the fader's steppers) is the Touch input module's.
  const RECT art{108, 470, 140, 510};
  const std::vector<uint32_t> artwork = BitmapRect(SkinHandle(slot), art);
  const int aw = art.right - art.left, ah = art.bottom - art.top;
  EXPECT_TRUE(XProgram::WaitFor([&] {
    const XProgram::Shot shot = x_.Capture(left + stripWidth + art.left, top + art.top, aw, ah);
    return !shot.pixels.empty() && shot.Holds(artwork, aw, ah, 0, 0);
  }, 50)) << "the second strip does not show the Touch input module";

  // The mute switch of the first strip lights on a click and goes out on the next.
  const RECT mute{110, 180, 190, 220};
  const int mw = mute.right - mute.left, mh = mute.bottom - mute.top;
  const XProgram::Shot unlit = x_.Capture(left + mute.left, top + mute.top, mw, mh);
  ASSERT_FALSE(unlit.pixels.empty());
  const std::string click = "xdotool mousemove " + std::to_string(left + (mute.left + mute.right) / 2) + " " +
                            std::to_string(top + (mute.top + mute.bottom) / 2) + " click 1";
  x_.Run(click);
  EXPECT_TRUE(XProgram::WaitFor([&] {
    const XProgram::Shot now = x_.Capture(left + mute.left, top + mute.top, mw, mh);
    return !now.pixels.empty() && now.pixels != unlit.pixels;
  }, 50)) << "the mute switch did not light";
  Pause(300);  // apart from the first click: not a double click
  x_.Run(click);
  EXPECT_TRUE(XProgram::WaitFor([&] {
    const XProgram::Shot now = x_.Capture(left + mute.left, top + mute.top, mw, mh);
    return now.pixels == unlit.pixels;
  }, 50)) << "the mute switch did not go out";
}

}  // namespace
