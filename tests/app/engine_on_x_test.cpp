// The built program on a virtual X server: given a device by its preferences file, a right click
// on the button bar's engine lamp starts the engine (the lamp lights on the server's screen) and
// a second one stops it (the bar's own image again).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/skin/skin.h"
#include "ui_fixture.h"
#include "win32_gdi_testing.h"

namespace {
namespace fs = std::filesystem;

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int x, int y, int w, int h) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT r{x, y, x + w, y + h};
  std::vector<DWORD> pixels;
  int pw = 0, ph = 0;
  KuvReadDcPixels(memory, &r, pixels, pw, ph);
  SelectObject(memory, old);
  DeleteDC(memory);
  return pixels;
}

// A rectangle of pixels with its size.
struct Image {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Whether the patch (w x h, row by row) lies in the image at (x, y).
bool PatchAt(const Image& image, const std::vector<DWORD>& patch, int w, int h, int x, int y) {
  if (x < 0 || y < 0 || x + w > image.width || y + h > image.height) return false;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if (image.At(x + col, y + row) != patch[static_cast<size_t>(row) * w + col]) return false;
  return true;
}

class EngineOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
    dir_ = fs::temp_directory_path() / ("kuv_engine_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 7);
  }
  void TearDown() override {
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  // Starts a command in the background with the test's display; its process id.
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
  // What the server shows in the screen's top-left corner.
  Image Capture() {
    Image image{400, 120, {}};
    const std::string file = (dir_ / "shot.raw").string();
    if (Run(std::string("'") + KUV_XSHOT + "' 0 0 400 120 '" + file + "'") != 0) return {};
    std::ifstream in(file, std::ios::binary);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 4));
    return in ? image : Image{};
  }
  fs::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1;
};

TEST_F(EngineOnXTest, TheEngineLampStartsAndStopsTheEngineOnTheServersScreen) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  // The program folder: the program, its graphics and a preferences file naming one device
  // each way.
  for (const char* name : {"KUV64", "KUV64_Graphics.dll"})
    fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
  SetDefaultPreferences();
  gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
  std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
  std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
  gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
  {
    std::ofstream out(dir_ / "KUV64.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
  }
  SetDefaultPreferences();

  server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    up = Run("xwininfo -root") == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!up) GTEST_SKIP() << "the virtual X server did not start";
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
  ASSERT_GT(program_, 0);

  // Where the button bar lies: its first pixels, found on the screen.
  const SkinBitmap& bar = gTitleBar[TITLE_MAIN_BTN_BAR];
  // Its top left corner up to the lamp: the load readout is drawn over the bar to the right.
  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int barW = lamp.right + 1, barH = lamp.bottom + 1;
  const std::vector<DWORD> barPatch = BitmapPixels(bar.handle, 0, 0, barW, barH);
  int barX = -1, barY = -1;
  for (int tries = 0; tries < 100 && barX < 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Image screen = Capture();
    for (int y = 0; y + barH <= screen.height && barX < 0; ++y)
      for (int x = 0; x + barW <= screen.width && barX < 0; ++x)
        if (PatchAt(screen, barPatch, barW, barH, x, y)) barX = x, barY = y;
  }
  ASSERT_GE(barX, 0) << "the button bar never showed on the server";

  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh);
  const std::vector<DWORD> unlit = BitmapPixels(bar.handle, lamp.left, lamp.top, lw, lh);
  const int lampX = barX + lamp.left, lampY = barY + lamp.top;
  auto lampShows = [&](const std::vector<DWORD>& want) {
    for (int tries = 0; tries < 50; ++tries) {
      if (PatchAt(Capture(), want, lw, lh, lampX, lampY)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  const std::string click = "xdotool mousemove " + std::to_string(lampX + lw / 2) + " " +
                            std::to_string(lampY + lh / 2) + " click 3";
  EXPECT_TRUE(lampShows(unlit));
  ASSERT_EQ(Run(click), 0);
  EXPECT_TRUE(lampShows(lit)) << "the engine did not start";
  ASSERT_EQ(Run(click), 0);
  EXPECT_TRUE(lampShows(unlit)) << "the engine did not stop";
}
}  // namespace
