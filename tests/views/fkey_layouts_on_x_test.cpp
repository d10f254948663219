// The built program on a virtual X server, driven as an operator drives it: the Full and Zoom
// views shown from the View menu and dragged by their title bars, Shift+F2 stores the
// arrangement and opens F-Key Properties, which Enter closes, the views are dragged
// elsewhere, and F2 puts them back where they were. Fails, never skips, when a tool or a
// window is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"
#include "x_program.h"

namespace {

class FKeyLayoutsOnXTest : public ::testing::Test {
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
  bool OpenView(char key, const char* name) {
    RECT r{};
    // The menu bar reached with the mouse (Alt with a letter would return to the view active
    // before): a click on File, Escape leaves the bar lit, Right Right Down opens View.
    int mx = 0, my = 0;
    x_.Origin(x_.WindowNamed("KUV", true), mx, my);
    const std::string file = "mousemove " + std::to_string(mx + 12) + " " + std::to_string(my + 8) + " click 1";
    return x_.MenuCommand(file, std::string("Escape Right Right Down ") + key, [&] { return Geometry(name, r); });
  }
  // Drags a view by its title bar, well left of its buttons; true once it shows moved by
  // (dx, dy).
  bool Drag(const char* name, int dx, int dy) {
    RECT r{};
    if (!Geometry(name, r)) return false;
    // The X window holds the sizing frame around whole strips (the Full and Zoom modules).
    const int strip = SkinInfo(SkinModuleSlot(0, std::string(name) == "F Mixer" ? 0 : 1)).bmWidth;
    const int frame = ((r.right - r.left) % strip) / 2;
    const int x = r.left + frame + 24, y = r.top + frame + gTitleBarHeight / 2;
    auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    x_.Run("xdotool mousemove " + at(x, y) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " +
           at(x + dx / 2, y + dy / 2) + " sleep 0.2 mousemove " + at(x + dx, y + dy) + " sleep 0.3 mouseup 1");
    RECT after{};
    return XProgram::WaitFor(
        [&] { return Geometry(name, after) && after.left == r.left + dx && after.top == r.top + dy; }, 50);
  }
  XProgram x_{"kuv_fkey_layouts_on_x"};
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(FKeyLayoutsOnXTest, ShiftF2StoresTheViewsAndF2PutsThemBack) {
  const std::string missing = XProgram::MissingTool();
  ASSERT_TRUE(missing.empty()) << missing << " is missing";
  ASSERT_TRUE(x_.StartServer("1280x1024x24")) << "the virtual X server did not start";
  ASSERT_TRUE(x_.StartProgram()) << "the main window never showed";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  ASSERT_TRUE(OpenView('f', "F Mixer")) << "View / Full Mixer did not open the Full view";
  ASSERT_TRUE(Drag("F Mixer", 40, 60)) << "the Full view did not follow its title bar";
  ASSERT_TRUE(OpenView('z', "Z Mixer")) << "View / Zoom Mixer did not open the Zoom view";
  RECT zoomNow{};
  ASSERT_TRUE(Geometry("Z Mixer", zoomNow));
  ASSERT_TRUE(Drag("Z Mixer", 640 - zoomNow.left, 20)) << "the Zoom view did not follow its title bar";
  RECT full{}, zoom{};
  ASSERT_TRUE(Geometry("F Mixer", full));
  ASSERT_TRUE(Geometry("Z Mixer", zoom));

  // Shift+F2 stores; F-Key Properties asks which parts a recall restores, Enter keeps them.
  x_.Run("xdotool key shift+F2");
  ASSERT_TRUE(x_.WaitWindow("F-Key Properties", true)) << "Shift+F2 did not open F-Key Properties";
  x_.Run("xdotool key Return");
  ASSERT_TRUE(x_.WaitWindow("F-Key Properties", false)) << "Enter did not close F-Key Properties";

  ASSERT_TRUE(Drag("Z Mixer", 100, 30)) << "the Zoom view did not move the second time";
  ASSERT_TRUE(Drag("F Mixer", 60, 40)) << "the Full view did not move the second time";

  x_.Run("xdotool key F2");
  RECT fullBack{}, zoomBack{};
  EXPECT_TRUE(XProgram::WaitFor([&] {
    return Geometry("F Mixer", fullBack) && Geometry("Z Mixer", zoomBack) && fullBack.left == full.left &&
           fullBack.top == full.top && zoomBack.left == zoom.left && zoomBack.top == zoom.top;
  }, 100)) << "F2 left the Full view at " << fullBack.left << "," << fullBack.top << " (stored " << full.left << ","
           << full.top << ") and the Zoom view at " << zoomBack.left << "," << zoomBack.top << " (stored "
           << zoom.left << "," << zoom.top << ")";
  EXPECT_EQ(fullBack.right - fullBack.left, full.right - full.left);
  EXPECT_EQ(zoomBack.bottom - zoomBack.top, zoom.bottom - zoom.top);
}
}  // namespace
