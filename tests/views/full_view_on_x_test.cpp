// The built program on a virtual X server: View / Full Mixer opens the Full view, a fader
// dragged with X input (xdotool) shows its knob where the fader taper puts the new value, and a
// drag on the view's right border leaves a width of whole strips. The test fails, never skips,
// when a tool is missing or the server, the program or the view does not come up in time.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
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

namespace {
namespace fs = std::filesystem;

struct Image {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class FullViewOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
    dir_ = fs::temp_directory_path() / ("kuv_full_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 3);
  }
  void TearDown() override {
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  pid_t Spawn(const std::string& command) {
    const std::string pidFile = (dir_ / "pid").string();
    const std::string line = "cd '" + dir_.string() + "' && DISPLAY=" + display_ + " " + command +
                             " > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (std::system(line.c_str()) != 0) return -1;
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    return pid;
  }
  int Run(const std::string& command) {
    return std::system(("DISPLAY=" + display_ + " " + command + " > /dev/null 2>&1").c_str());
  }
  std::string Output(const std::string& command) {
    const std::string file = (dir_ / "out.txt").string();
    if (std::system(("DISPLAY=" + display_ + " " + command + " > '" + file + "' 2> /dev/null").c_str()) != 0) return "";
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Image Capture(int left, int top, int width, int height) {
    Image image{left, top, width, height, {}};
    const std::string file = (dir_ / "shot.raw").string();
    if (Run(std::string("'") + KUV_XSHOT + "' " + std::to_string(left) + " " + std::to_string(top) + " " +
            std::to_string(width) + " " + std::to_string(height) + " '" + file + "'") != 0)
      return {};
    std::ifstream in(file, std::ios::binary);
    image.pixels.resize(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 4));
    return in ? image : Image{};
  }
  // The Full view's window on the server: its place and size, false until it is mapped.
  bool ViewGeometry(RECT& r) {
    const std::string info = Output("xwininfo -name 'F Mixer'");
    if (info.find("IsViewable") == std::string::npos) return false;
    auto field = [&](const char* name) {
      const size_t at = info.find(name);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
    };
    const int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    const int w = field("Width:"), h = field("Height:");
    if (w <= 0 || h <= 0) return false;
    r = RECT{x, y, x + w, y + h};
    return true;
  }
  bool WaitFor(const std::function<bool()>& done, int tenths = 300) {
    for (int i = 0; i < tenths; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Where the patch (w x h) lies in the image, scanning rows from the top and within a row from
  // the left; every hit is returned.
  static std::vector<POINT> Find(const Image& image, const std::vector<DWORD>& patch, int w, int h) {
    std::vector<POINT> hits;
    for (int y = 0; y + h <= image.height; ++y)
      for (int x = 0; x + w <= image.width; ++x) {
        bool same = true;
        for (int row = 0; row < h && same; ++row)
          for (int col = 0; col < w && same; ++col)
            same = image.At(x + col, y + row) == patch[static_cast<size_t>(row) * w + col];
        if (same) hits.push_back(POINT{image.left + x, image.top + y});
      }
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
  fs::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(FullViewOnXTest, AFaderDraggedWithXInputShowsItsKnobWhereTheTaperPutsTheValue) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    ASSERT_EQ(std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()), 0) << tool << " is missing";
  for (const char* name : {"KUV64", "KUV64_Graphics.dll"}) fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
  server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
  ASSERT_TRUE(WaitFor([&] { return Run("xwininfo -root") == 0; }, 100)) << "the virtual X server did not start";
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
  ASSERT_GT(program_, 0);
  ASSERT_TRUE(WaitFor([&] { return Run("xdotool search --onlyvisible --name '^KUV$'") == 0; }))
      << "the main window never showed";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // View / Full Mixer from the keyboard: Alt+V opens the View menu, F its first item.
  RECT view{};
  ASSERT_TRUE(WaitFor([&] {
    if (ViewGeometry(view)) return true;
    Run("xdotool key alt+v");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Run("xdotool key f");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return ViewGeometry(view);
  }, 40)) << "View / Full Mixer did not open the Full view";

  const int32_t stripWidth = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;
  const DisplayRow& knobRow = FullDisplayRows[24];
  const int knobSlot = SB_ELEMENTS + knobRow.element;
  const int kw = SkinInfo(knobSlot).bmWidth, kh = SkinInfo(knobSlot).bmHeight;
  const std::vector<DWORD> knob = BitmapPixels(SkinHandle(knobSlot), kw, kh);
  auto knobsNow = [&] {
    const Image shot = Capture(view.left, view.top, view.right - view.left, view.bottom - view.top);
    return shot.pixels.empty() ? std::vector<POINT>{} : Find(shot, knob, kw, kh);
  };
  // The third strip's knob: the knobs of one row lie one strip apart.
  std::vector<POINT> knobs;
  ASSERT_TRUE(WaitFor([&] {
    knobs = knobsNow();
    return knobs.size() >= 3;
  }, 100)) << "no fader knobs on the screen";
  POINT start{-1, -1};
  for (const POINT& k : knobs)
    if (k.x >= view.left + 2 * stripWidth && k.x < view.left + 3 * stripWidth) start = k;
  ASSERT_GE(start.x, 0) << "the third strip's knob was not found";

  // The console's start value of an FOH input fader, and where the press grabs its knob.
  const int32_t v0 = StaticDefaultRecord(0, CK_INPUT)[CP_IN_FADER];
  gCurrentControl = FullClickRows[10];
  gCurrentDisplay = knobRow;
  const int32_t offset0 = ControlValueToPixel(v0);
  auto drawnTop = [&](int32_t v) {
    if (v >= knobRow.maxValue) return knobRow.travelRect.top;
    if (v <= knobRow.minValue) return knobRow.travelRect.bottom;
    return knobRow.travelRect.bottom - DisplayValueToPixel(v);
  };
  const int grabX = start.x - knobRow.travelRect.left + (FullClickRows[10].travelRect.left + FullClickRows[10].travelRect.right) / 2;
  const int grabY = start.y - drawnTop(v0) + FullClickRows[10].travelRect.bottom - offset0;
  const int up = 40;
  ASSERT_EQ(Run("xdotool mousemove " + std::to_string(grabX) + " " + std::to_string(grabY) + " mousedown 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int step = 1; step <= 4; ++step) {
    Run("xdotool mousemove " + std::to_string(grabX) + " " + std::to_string(grabY - step * up / 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(Run("xdotool mouseup 1"), 0);
  const int32_t v1 = std::min<int32_t>(ControlPixelToValue(offset0 + up), 400);
  const int expectedY = start.y - drawnTop(v0) + drawnTop(v1);
  ASSERT_NE(expectedY, start.y);
  EXPECT_TRUE(WaitFor([&] {
    for (const POINT& k : knobsNow())
      if (k.x == start.x && k.y == expectedY) return true;
    return false;
  }, 100)) << "the knob did not show at screen y " << expectedY << " (value " << v1 << ")";

  // A drag on the right border, half a strip and a little to the left: the width snaps.
  const int width0 = view.right - view.left;
  const int frame = width0 - 24 * stripWidth;  // the view opens 24 strips wide
  ASSERT_GT(frame, 0);
  const int edgeX = view.right - 2, edgeY = (view.top + view.bottom) / 2;
  ASSERT_EQ(Run("xdotool mousemove " + std::to_string(edgeX) + " " + std::to_string(edgeY) + " mousedown 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int dx : {10, 20, 3 * stripWidth / 2}) {
    Run("xdotool mousemove " + std::to_string(edgeX - dx) + " " + std::to_string(edgeY));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(Run("xdotool mouseup 1"), 0);
  RECT after{};
  EXPECT_TRUE(WaitFor([&] { return ViewGeometry(after) && after.right - after.left != width0; }, 50))
      << "the border drag did not size the view";
  const int width1 = after.right - after.left;
  EXPECT_EQ((width1 - frame) % stripWidth, 0) << width1;
  EXPECT_EQ(width1, width0 - 2 * stripWidth) << "one and a half strips less leaves 22 whole strips";
  EXPECT_EQ(after.left, view.left);
}

}  // namespace
