// The built program on a virtual X server, driven with X input: in the Zoom view the letter E
// scrolls the equaliser's lowest band caption to where line 1168 puts it at the bottom edge, and
// F then the fader section; the Wide window's width changes from an input's module to a
// return's with Tab; a double click on the EQ cell of a Full strip pops the Exploded view up
// centred on that strip. Fails, never skips, when a tool or a window is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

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

// The art rectangle of the input module's caption with that legend.
RECT CaptionRect(const char* legend) {
  for (const LayoutRow& r : ZoomLayout().rows)
    if (r.table == LT_ART && r.kind == CK_INPUT && r.legend != nullptr && std::strcmp(r.legend, legend) == 0)
      return RECT{r.rect.left, r.rect.top, r.rect.right + 1, r.rect.bottom + 1};
  ADD_FAILURE() << "no caption " << legend;
  return RECT{};
}

class ZoomViewsOnXTest : public ::testing::Test {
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
  bool OpenView(char key, const char* name, RECT& r) {
    return x_.MenuCommand("key alt+v", std::string(1, key), [&] { return Geometry(name, r); });
  }
  // The screen y of the patch within the column [left, left + width) of the rectangle, or -1.
  int FindY(const RECT& area, int left, const std::vector<uint32_t>& patch, int w, int h) {
    const XProgram::Shot shot = x_.Capture(area.left, area.top, area.right - area.left, area.bottom - area.top);
    if (shot.pixels.empty()) return -1;
    for (int y = 0; y + h <= shot.height; ++y)
      if (shot.Holds(patch, w, h, left - area.left, y)) return shot.top + y;
    return -1;
  }
  // Hides a view with its close button: the main window, with the menu, is active again after.
  void CloseView(const RECT& r, int frame) {
    const int x = r.right - frame - gTitleBar[TITLE_CLOSE].info.bmWidth / 2, y = r.top + frame + gTitleBarHeight / 2;
    x_.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    Pause(500);
  }
  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  XProgram x_{"kuv_zoom_views_on_x"};
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(ZoomViewsOnXTest, SectionLettersWideWidthsAndTheExplodedPopUp) {
  const std::string missing = XProgram::MissingTool();
  ASSERT_TRUE(missing.empty()) << missing << " is missing";
  ASSERT_TRUE(x_.StartServer("1280x1024x24")) << "the virtual X server did not start";
  ASSERT_TRUE(x_.StartProgram()) << "the main window never showed";
  Pause(500);

  // Zoom view: E brings line 1168 to the bottom edge of the modules.
  RECT zoom{};
  ASSERT_TRUE(OpenView('z', "Z Mixer", zoom)) << "View / Zoom Mixer did not open the Zoom view";
  const int zoomSlot = SkinModuleSlot(CK_INPUT, 1);
  const int32_t moduleTop = gTitleBarHeight + SkinInfo(SB_Z_CLIENT).bmHeight;
  const int32_t moduleHeight = SkinInfo(zoomSlot).bmHeight;
  const RECT band = CaptionRect("BAND 1 LOW");
  const int bw = band.right - band.left, bh = band.bottom - band.top;
  const std::vector<uint32_t> caption = BitmapRect(SkinHandle(zoomSlot), band);
  // The window is whole Zoom strips wide inside its frame.
  const int frame = ((zoom.right - zoom.left) % SkinInfo(zoomSlot).bmWidth) / 2;
  const int32_t clientHeight = zoom.bottom - zoom.top - 2 * frame;
  const int32_t scrollE = PlaceSectionLine(ZOOM_LINE_EQ, clientHeight, moduleTop, moduleHeight, 1);
  ASSERT_GT(scrollE, 0) << "the screen shows the whole equaliser anyway";
  const int expectedY = zoom.top + frame + moduleTop + band.top - scrollE;
  const int columnLeft = zoom.left + frame + band.left;
  int shownY = -1;
  x_.Run("xdotool key e");
  EXPECT_TRUE(XProgram::WaitFor([&] {
    shownY = FindY(zoom, columnLeft, caption, bw, bh);
    return shownY == expectedY;
  }, 100)) << "E did not scroll the equaliser to the bottom edge; caption at " << shownY << ", expected " << expectedY;

  // F: the fader section; the EQ caption leaves the window.
  x_.Run("xdotool key f");
  EXPECT_TRUE(XProgram::WaitFor([&] { return FindY(zoom, columnLeft, caption, bw, bh) == -1; }, 50))
      << "F left the equaliser on the screen";

  // Wide view: an input's module width, then a return's after Tab.
  RECT wide{};
  CloseView(zoom, frame);
  ASSERT_TRUE(OpenView('w', "W Mixer", wide)) << "View / Wide Mixer did not open the Wide view";
  const int inputWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 2)).bmWidth;
  const int returnWidth = SkinInfo(SkinModuleSlot(CK_RETURN, 2)).bmWidth;
  ASSERT_NE(inputWidth, returnWidth);
  EXPECT_EQ(wide.right - wide.left, inputWidth + 2 * frame) << "the Wide window holds the input module";
  RECT after{};
  EXPECT_TRUE(XProgram::WaitFor([&] {
    x_.Run("xdotool key Tab");
    return XProgram::WaitFor([&] { return Geometry("W Mixer", after) && after.right - after.left == returnWidth + 2 * frame; }, 20);
  }, 3)) << "Tab did not give the Wide window a return's width; it is " << after.right - after.left;
  EXPECT_EQ(after.left, wide.left);
  EXPECT_EQ(after.bottom - after.top, wide.bottom - wide.top);

  CloseView(after, frame);
  // Full view: a double click on the EQ cell of the sixth strip opens the Exploded view there.
  RECT full{};
  ASSERT_TRUE(OpenView('f', "F Mixer", full)) << "View / Full Mixer did not open the Full view";
  const int32_t stripWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;
  const int32_t fullTop = gTitleBarHeight + SkinInfo(SB_F_CLIENT).bmHeight;
  const int clickX = full.left + frame + 5 * stripWidth + 18, clickY = full.top + frame + fullTop + 41;
  // The Wide view's Tab made return 1 hot and the Full view followed it: Home shows input 1 first.
  x_.Run("xdotool key Home");
  Pause(300);
  RECT epld{};
  EXPECT_TRUE(XProgram::WaitFor([&] {
    x_.Run("xdotool mousemove " + std::to_string(clickX) + " " + std::to_string(clickY));
    Pause(100);
    x_.Run("xdotool click --repeat 2 --delay 60 1");
    return XProgram::WaitFor([&] { return Geometry("E Mixer", epld); }, 30);
  }, 3)) << "the double click did not open the Exploded view";
  const int centre = (epld.left + epld.right) / 2;
  EXPECT_LE(std::abs(centre - clickX), 8) << "the Exploded view opens centred on the pressed point";
  const int epldFrame = epld.right - epld.left - SkinInfo(zoomSlot).bmWidth;
  EXPECT_TRUE(epldFrame >= 0 && epldFrame <= 16) << "one Zoom module wide";
}

}  // namespace
