// The built program on a virtual X server: given a device by its preferences file, a right click
// on the button bar's engine lamp starts the engine (the lamp lights on the server's screen) and
// a second one stops it (the bar's own image again); the current-mixer caption and the solo
// lamp show what they stand for at once; the main window carries its name on the server, and
// under a window manager it is a managed window that the manager can close.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    if (wm_ > 0) kill(wm_, SIGKILL);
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
  // A command's standard output into a file.
  int RunInto(const std::string& command, const std::string& file) {
    return std::system(("DISPLAY=" + display_ + " " + command + " > '" + file + "' 2> /dev/null").c_str());
  }
  // What the server shows in the screen's top-left corner.
  Image Capture() {
    Image image{640, 120, {}};
    const std::string file = (dir_ / "shot.raw").string();
    if (Run(std::string("'") + KUV_XSHOT + "' 0 0 640 120 '" + file + "'") != 0) return {};
    std::ifstream in(file, std::ios::binary);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 4));
    return in ? image : Image{};
  }
  // The program folder: the program, its graphics and a preferences file naming one device
  // each way.
  void WriteProgramFolder(int touchScreenMode = 0) {
    for (const char* name : {"KUV64", "KUV64_Graphics.dll"})
      fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
    SetDefaultPreferences();
    gPrefs.touchScreenMode = touchScreenMode;
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    {
      std::ofstream out(dir_ / "KUV64.prf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    SetDefaultPreferences();
  }
  bool StartServer() {
    server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
    for (int i = 0; i < 100; ++i) {
      if (Run("xwininfo -root") == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Where the button bar lies: its top left corner up to the engine lamp (the load readout is
  // drawn over the bar to the right of it), found on the screen.
  bool FindBar(bool wholeHeight = false) {
    const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
    const int barW = lamp.right + 1, barH = wholeHeight ? gTitleBar[TITLE_MAIN_BTN_BAR].info.bmHeight : lamp.bottom + 1;
    const std::vector<DWORD> barPatch = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, 0, 0, barW, barH);
    for (int tries = 0; tries < 300; ++tries) {  // a loaded machine may take many seconds
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const Image screen = Capture();
      for (int y = 0; y + barH <= screen.height; ++y)
        for (int x = 0; x + barW <= screen.width; ++x)
          if (PatchAt(screen, barPatch, barW, barH, x, y)) {
            barX_ = x;
            barY_ = y;
            return true;
          }
    }
    return false;
  }
  // The program started on its own virtual server and its button bar found; false, with the
  // failure added, when the test cannot go on.
  bool Launch(int touchScreenMode = 0) {
    WriteProgramFolder(touchScreenMode);
    if (!StartServer()) {
      ADD_FAILURE() << "the virtual X server did not start";
      return false;
    }
    program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
    if (program_ <= 0) {
      ADD_FAILURE() << "the program did not start";
      return false;
    }
    if (!FindBar(touchScreenMode == 2)) {
      ADD_FAILURE() << "the button bar never showed on the server";
      return false;
    }
    return true;
  }
  // The program's windows that have no name on the server (its popup menus among them).
  int UnnamedWindows() {
    const std::string file = (dir_ / "tree.txt").string();
    if (RunInto("xwininfo -root -tree", file) != 0) return -1;
    std::ifstream in(file);
    int count = 0;
    for (std::string line; std::getline(in, line);)
      count += line.find("(has no name): (\"kuv64\"") != std::string::npos;
    return count;
  }
  // Runs the command that opens a popup menu and waits until it is on the server.
  bool OpenPopup(const std::string& command) {
    const int before = UnnamedWindows();
    if (Run(command) != 0) return false;
    for (int tries = 0; tries < 100; ++tries) {
      if (UnnamedWindows() > before) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Whether the patch shows at (x, y) within a few seconds.
  bool Shows(const std::vector<DWORD>& patch, int w, int h, int x, int y) {
    for (int tries = 0; tries < 100; ++tries) {
      if (PatchAt(Capture(), patch, w, h, x, y)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  fs::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1, wm_ = -1;
  int barX_ = -1, barY_ = -1;
};

TEST_F(EngineOnXTest, TheEngineLampStartsAndStopsTheEngineOnTheServersScreen) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!Launch()) return;

  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh);
  const std::vector<DWORD> unlit = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, lamp.left, lamp.top, lw, lh);
  const int lampX = barX_ + lamp.left, lampY = barY_ + lamp.top;
  const std::string click = "xdotool mousemove " + std::to_string(lampX + lw / 2) + " " +
                            std::to_string(lampY + lh / 2) + " click 3";
  EXPECT_TRUE(Shows(unlit, lw, lh, lampX, lampY));
  ASSERT_EQ(Run(click), 0);
  EXPECT_TRUE(Shows(lit, lw, lh, lampX, lampY)) << "the engine did not start";
  ASSERT_EQ(Run(click), 0);
  EXPECT_TRUE(Shows(unlit, lw, lh, lampX, lampY)) << "the engine did not stop";
}

// A new user's walk: the caption's own menu chooses "Monitor 05" and the caption says so at
// once (the menu opens clear of it, so no repaint of the caption's area can hide a missing
// redraw); FOH again brings back the first caption; the solo lamp lights when the default
// output solo engages and goes dark when it is cleared.
TEST_F(EngineOnXTest, TheMixerCaptionAndTheSoloLampShowTheConsolesStateAtOnce) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!Launch()) return;

  const RECT& caption = gTitleStripRects[TSR_MIXER_CAPTION];
  const int cw = caption.right - caption.left + 1, ch = caption.bottom - caption.top + 1;
  const int cx = barX_ + caption.left, cy = barY_ + caption.top;
  auto captionNow = [&] {
    const Image screen = Capture();
    std::vector<DWORD> patch;
    if (screen.pixels.empty()) return patch;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) patch.push_back(screen.At(cx + x, cy + y));
    return patch;
  };
  const std::vector<DWORD> foh = captionNow();
  ASSERT_FALSE(foh.empty());
  // The caption's right end, top row: the menu opens 10 pixels right of and below the cursor.
  const std::string openMenu = "xdotool mousemove " + std::to_string(cx + cw - 2) + " " + std::to_string(cy + 1) + " click 1";
  ASSERT_TRUE(OpenPopup(openMenu)) << "the mixer menu did not open";
  ASSERT_EQ(Run("xdotool key Down Down Down Down Down Down Return"), 0);  // FOH, MON 1 ... MON 5
  bool changed = false;
  for (int tries = 0; tries < 100 && !changed; ++tries) {
    const std::vector<DWORD> now = captionNow();
    changed = !now.empty() && now != foh;
    if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(changed) << "the caption still names the FOH mixer";
  ASSERT_TRUE(OpenPopup(openMenu)) << "the mixer menu did not open again";
  ASSERT_EQ(Run("xdotool key Down Return"), 0);
  EXPECT_TRUE(Shows(foh, cw, ch, cx, cy)) << "the caption did not return to the FOH mixer";

  const RECT& solo = gTitleStripRects[TSR_SOLO_IMAGE];
  const RECT& soloButton = gTitleStripRects[TSR_SOLO];
  const int sw = solo.right - solo.left + 1, sh = solo.bottom - solo.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, sw, sh);
  const std::vector<DWORD> unlit = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, solo.left, solo.top, sw, sh);
  const std::string click = "xdotool mousemove " + std::to_string(barX_ + (soloButton.left + soloButton.right) / 2) +
                            " " + std::to_string(barY_ + (soloButton.top + soloButton.bottom) / 2) + " click 1";
  EXPECT_TRUE(Shows(unlit, sw, sh, barX_ + solo.left, barY_ + solo.top));
  ASSERT_EQ(Run(click), 0);
  EXPECT_TRUE(Shows(lit, sw, sh, barX_ + solo.left, barY_ + solo.top)) << "the solo lamp did not light";
  ASSERT_EQ(Run(click), 0);
  EXPECT_TRUE(Shows(unlit, sw, sh, barX_ + solo.left, barY_ + solo.top)) << "the solo lamp stayed lit";
}

// Window lists and screen readers find the main window by its name; without a window manager
// it stays override-redirect (the screen tests' windows do not move), under one it is a managed
// window without decorations whose close request ends the program as the close button does.
TEST_F(EngineOnXTest, TheMainWindowIsNamedAndUnderAWindowManagerManagedAndClosedByIt) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xprop"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  WriteProgramFolder();
  ASSERT_TRUE(StartServer()) << "the virtual X server did not start";
  const std::string info = (dir_ / "info.txt").string();
  // The main window by its name: its properties and state into the file; false when not found.
  auto describe = [&] {
    for (int tries = 0; tries < 300; ++tries) {
      if (RunInto("xdotool search --name '^KUV$'", info + ".id") == 0) {
        std::string id;
        std::ifstream(info + ".id") >> id;
        RunInto("sh -c 'xprop -id " + id + " WM_NAME _NET_WM_NAME WM_PROTOCOLS _MOTIF_WM_HINTS; xwininfo -id " + id + "'",
                info);
        std::ifstream in(info);
        return std::string(std::istreambuf_iterator<char>(in), {});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
  };
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
  ASSERT_GT(program_, 0);
  std::string text = describe();
  ASSERT_FALSE(text.empty()) << "no window named KUV on the server";
  EXPECT_NE(text.find("_NET_WM_NAME(UTF8_STRING) = \"KUV\""), std::string::npos) << text;
  EXPECT_NE(text.find("Override Redirect State: yes"), std::string::npos) << text;
  kill(program_, SIGKILL);
  program_ = -1;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  wm_ = Spawn(std::string("'") + KUV_WM + "' run");
  ASSERT_GT(wm_, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
  ASSERT_GT(program_, 0);
  text = describe();
  ASSERT_FALSE(text.empty()) << "no window named KUV under the window manager";
  EXPECT_NE(text.find("Override Redirect State: no"), std::string::npos) << text;
  EXPECT_NE(text.find("WM_DELETE_WINDOW"), std::string::npos) << text;
  EXPECT_NE(text.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << text;
  // The manager's close request: the close sequence runs and the program ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Run(std::string("'") + KUV_WM + "' close KUV"), 0);
  bool ended = false;
  for (int tries = 0; tries < 300 && !ended; ++tries) {
    ended = kill(program_, 0) != 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(ended) << "the program did not close at the window manager's request";
  if (ended) program_ = -1;
}
// Large title bars stored in the preferences: the main window, placed by its 90-pixel layout,
// still shows the whole large button bar.
TEST_F(EngineOnXTest, WithLargeTitleBarsTheMainWindowHoldsTheWholeButtonBar) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  gPrefs.touchScreenMode = 2;
  ApplyTitleBarSize();
  const bool shown = Launch(2);
  gPrefs.touchScreenMode = 0;
  ApplyTitleBarSize();
  EXPECT_TRUE(shown) << "the large button bar was cut";
}
}  // namespace
