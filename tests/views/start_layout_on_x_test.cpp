// The built program on a virtual X server with no layout files of its own: it starts with its
// default start-up layout, the main window over the screen, the Zoom view at the left edge, the
// Full view right of it down to the bottom, and the Scenes window above the Full view. Fails,
// never skips, when a tool or a window is missing.
#include <gtest/gtest.h>

#include <string>

#include "x_program.h"

namespace {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

TEST(StartLayoutOnXTest, TheDefaultStartShowsTheFullZoomAndScenesWindowsSideBySide) {
  const std::string missing = XProgram::MissingTool();
  ASSERT_TRUE(missing.empty()) << missing << " is missing";
  XProgram x("kuv_start_layout_on_x");
  ASSERT_TRUE(x.StartServer("1280x1024x24")) << "the virtual X server did not start";
  x.UseProgramLayouts();
  ASSERT_TRUE(x.StartProgram()) << "the main window never showed";
  EXPECT_FALSE(std::filesystem::exists(x.Dir() / "KUV64.fky")) << "the program starts from its own defaults";

  auto shown = [&](const char* name, Box& b) {
    return XProgram::WaitFor([&] {
      const std::string id = x.WindowNamed(name, true);
      return !id.empty() && x.Geometry(id, b.x, b.y, b.w, b.h);
    });
  };
  Box main, full, zoom, scenes;
  ASSERT_TRUE(shown("KUV", main));
  ASSERT_TRUE(shown("F Mixer", full)) << "the Full view is not shown at start-up";
  ASSERT_TRUE(shown("Z Mixer", zoom)) << "the Zoom view is not shown at start-up";
  ASSERT_TRUE(shown("Scenes", scenes)) << "the Scenes window is not shown at start-up";

  EXPECT_GE(main.w, 1280 - 16) << "the main window spans the screen";
  EXPECT_GE(main.h, 1024 - 60);
  EXPECT_LT(zoom.x, 16) << "the Zoom view stands at the left edge";
  EXPECT_LE(zoom.x + zoom.w, full.x) << "the Full view lies right of the Zoom view";
  EXPECT_LE(full.x + full.w, 1280);
  EXPECT_LE(full.y + full.h, 1024);
  EXPECT_GT(full.h, 200);
  EXPECT_LE(scenes.y + scenes.h, full.y) << "the Scenes window lies above the Full view";
  EXPECT_GE(scenes.x, full.x - 16);
}

}  // namespace
