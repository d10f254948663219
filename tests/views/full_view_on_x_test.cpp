// The built program on a virtual X server: View / Full Mixer opens the Full view, a fader
// dragged with X input (xdotool) shows its knob where the fader taper puts the new value, and a
// drag on the view's right border leaves a width of whole strips. The test fails, never skips,
// when a tool is missing or the server, the program or the view does not come up in time.
#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "full_view_faders_x.h"
#include "x_program.h"

namespace {
class FullViewOnXTest : public ::testing::Test {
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
  // The Full view's window on the server: its place and size, false until it is mapped.
  bool ViewGeometry(RECT& r) {
    int x = 0, y = 0, w = 0, h = 0;
    if (!x_->Geometry(x_->WindowNamed("F Mixer", true), x, y, w, h)) return false;
    r = RECT{x, y, x + w, y + h};
    return true;
  }
  std::unique_ptr<XProgram> x_;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(FullViewOnXTest, AFaderDraggedWithXInputShowsItsKnobWhereTheTaperPutsTheValue) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  x_ = std::make_unique<XProgram>("kuv_full_on_x");
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram()) << "the main window never showed";
  // View / Full Mixer from the keyboard: Alt+V opens the View menu, F its first item.
  RECT view{};
  ASSERT_TRUE(x_->MenuCommand("key alt+v", "f", [&] { return ViewGeometry(view); }))
      << "View / Full Mixer did not open the Full view";

  const int32_t stripWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;
  const FullViewFaderKnobs faders;
  // The third strip's knob: the knobs of one row lie one strip apart.
  std::vector<POINT> knobs;
  ASSERT_TRUE(x_->WaitFor([&] {
    knobs = faders.In(*x_, view);
    return knobs.size() >= 3;
  }, 100)) << "no fader knobs on the screen";
  const POINT start = faders.OfStrip(knobs, view, 2, stripWidth);
  ASSERT_GE(start.x, 0) << "the third strip's knob was not found";

  // The console's start value of an FOH input fader, and where the press grabs its knob.
  const int32_t v0 = StaticDefaultRecord(0, CK_INPUT)[CP_IN_FADER];
  const int up = 40;
  ASSERT_TRUE(FullViewFaderKnobs::Drag(*x_, faders.Grab(start, v0), up));
  const int32_t v1 = faders.Dragged(v0, up);
  const int expectedY = faders.KnobY(start, v0, v1);
  ASSERT_NE(expectedY, start.y);
  EXPECT_TRUE(x_->WaitFor([&] {
    for (const POINT& k : faders.In(*x_, view))
      if (k.x == start.x && k.y == expectedY) return true;
    return false;
  }, 100)) << "the knob did not show at screen y " << expectedY << " (value " << v1 << ")";

  // A drag on the right border, half a strip and a little to the left: the width snaps.
  const int width0 = view.right - view.left;
  const int frame = width0 - 24 * stripWidth;  // the view opens 24 strips wide
  ASSERT_GT(frame, 0);
  const int edgeX = view.right - 2, edgeY = (view.top + view.bottom) / 2;
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(edgeX) + " " + std::to_string(edgeY) + " mousedown 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int dx : {10, 20, 3 * stripWidth / 2}) {
    x_->Run("xdotool mousemove " + std::to_string(edgeX - dx) + " " + std::to_string(edgeY));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(x_->Run("xdotool mouseup 1"), 0);
  RECT after{};
  EXPECT_TRUE(x_->WaitFor([&] { return ViewGeometry(after) && after.right - after.left != width0; }, 50))
      << "the border drag did not size the view";
  const int width1 = after.right - after.left;
  EXPECT_EQ((width1 - frame) % stripWidth, 0) << width1;
  EXPECT_EQ(width1, width0 - 2 * stripWidth) << "one and a half strips less leaves 22 whole strips";
  EXPECT_EQ(after.left, view.left);
}

}  // namespace
