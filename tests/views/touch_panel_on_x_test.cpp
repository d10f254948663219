// The built program on a virtual X server: View / Touch Panel shows the touch panel over the
// Full view, and a click on the panel's Right button (given with X input, as a tap would come
// from a touch screen's pointer) moves the Full view's hot marker one strip to the right; the
// view stays the active window. Fails, never skips, when a tool or a window is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "x_program.h"

namespace {

class TouchPanelOnXTest : public ::testing::Test {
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
  // Screen x of the leftmost column of the view (left of `rightLimit`) that is the hot
  // marker's red from the module area's upper third to the bottom, or -1.
  int HotMarkerX(const RECT& view, int rightLimit) {
    const int top = view.top + (view.bottom - view.top) / 3;
    const int bottom = std::min<int>(view.bottom, 1024) - 4;
    const int width = std::min<int>(view.right, rightLimit) - view.left;
    if (width <= 0 || bottom <= top) return -1;
    const XProgram::Shot shot = x_.Capture(view.left, top, width, bottom - top);
    if (shot.pixels.empty()) return -1;
    for (int x = 0; x < shot.width; ++x) {
      bool red = true;
      for (int y = 0; y < shot.height && red; y += 7) red = (shot.At(x, y) & 0xFFFFFF) == 0xFF0000;
      if (red) return view.left + x;
    }
    return -1;
  }
  XProgram x_{"kuv_touch_panel_on_x"};
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(TouchPanelOnXTest, TheRightButtonOfTheShownPanelMovesTheFullViewsHotMarkerOneStrip) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  ASSERT_TRUE(x_.StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_.StartProgram()) << "the main window never showed";
  RECT full{}, panel{};
  // The panel first: the main menu's keys reach the main window, not a view.
  ASSERT_TRUE(x_.MenuCommand("key alt+v", "p", [&] { return Geometry("TouchPanel", panel); }))
      << "View / Touch Panel did not show the touch panel";
  ASSERT_TRUE(x_.MenuCommand("key alt+v", "f", [&] { return Geometry("F Mixer", full); }))
      << "View / Full Mixer did not open the Full view";
  const int stripWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;
  // The window is the bitmap under a title bar inside an even dialog frame.
  const int frameWidth = panel.right - panel.left - SkinInfo(SB_TOUCH_PANEL).bmWidth;
  ASSERT_GE(frameWidth, 0);
  EXPECT_EQ(panel.bottom - panel.top - gTitleBarHeight - SkinInfo(SB_TOUCH_PANEL).bmHeight, frameWidth);
  const int frame = frameWidth / 2;
  ASSERT_GT(panel.left, full.left + 2 * stripWidth) << "the panel leaves the first two strips in sight";

  int before = -1;
  ASSERT_TRUE(XProgram::WaitFor([&] { return (before = HotMarkerX(full, panel.left)) >= 0; }, 100))
      << "no hot marker in the Full view";
  const RECT& right = gTouchPanelButtons[TPB_RIGHT].rect[0];
  const int x = panel.left + frame + (right.left + right.right) / 2;
  const int y = panel.top + frame + gTitleBarHeight + (right.top + right.bottom) / 2;
  ASSERT_EQ(x_.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
  int after = -1;
  EXPECT_TRUE(XProgram::WaitFor([&] { return (after = HotMarkerX(full, panel.left)) == before + stripWidth; }, 100))
      << "the hot marker stood at screen x " << before << " and then at " << after;

  // The panel did not keep the activation: the view still takes the keys.
  ASSERT_EQ(x_.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
  EXPECT_TRUE(XProgram::WaitFor([&] { return HotMarkerX(full, panel.left) == before + 2 * stripWidth; }, 100))
      << "a second press did not step again";
}

}  // namespace
