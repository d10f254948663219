// Scene recall in the built program on a virtual X server: the program starts with a session
// named on its command line whose first scene fades FOH input 1 up over 10 seconds; the engine
// runs on virtual devices (a right click on the lamp); Space recalls the scene, and sessions
// saved with Ctrl+S mid-fade and after it hold a fader strictly between and then the scene's
// value; Alt+Space in the Full view recalls the next scene at once.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/skin/skin.h"
#include "files/mix_fixture.h"
#include "files/scene_fixture.h"
#include "ui_fixture.h"
#include "win32_gdi_testing.h"

namespace {
namespace fs = std::filesystem;

// The shell's "command -v" exits with 0 when it finds the program, so only the exit status
// matters. The name goes into the command line unquoted and must be one plain word.
bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

// Reads a w by h block of a skin bitmap through a memory DC, in the row order PatchAt compares.
// The old bitmap is selected back before the DC is deleted, so the skin's handle is left
// unselected for later use.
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

// Pixels lie row by row, and At does no bounds check. The default 0 by 0 image stands for a failed
// capture.
struct Image {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Exact match of all w * h pixels with the patch's corner at x, y. The bounds test comes first, so
// a patch that would overhang, or an empty image from a failed capture, gives false before At is
// reached.
bool PatchAt(const Image& image, const std::vector<DWORD>& patch, int w, int h, int x, int y) {
  if (x < 0 || y < 0 || x + w > image.width || y + h > image.height) return false;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if (image.At(x + col, y + row) != patch[static_cast<size_t>(row) * w + col]) return false;
  return true;
}

// Byte 1036. 127 is the parameter index that WriteProgramFolder gives a value in the scenes, at 4
// bytes a parameter.
constexpr size_t kFohInput1Fader = 512 + 16 + 127 * 4;  // in a session file

class ScenesOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
    dir_ = fs::temp_directory_path() / ("kuv_scenes_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Mix" / "Scenes");
    fs::create_directories(dir_ / "Configuration");
    // The number depends on the process id, so that test processes running side by side seldom
    // share a display: pid 1234 gives 434 * 10 + 109, display :4449. The range is 109 to 8099.
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 9);
  }
  void TearDown() override {
    // The test for > 0 matters: kill with pid -1 would signal every process the user may signal,
    // and -1 is what these fields hold until a start succeeds.
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  // Starts a command in the background from dir_, which is why the program can be named ./KUV64.
  // The status checked is that of the shell line, not of the command: a program that fails to
  // start can still yield a pid, so callers wait for a visible sign of life.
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
  // Returns what the command printed, or an empty string when it exits with an error, as xdotool
  // search does when no window matches.
  std::string Output(const std::string& command) {
    const std::string file = (dir_ / "out.txt").string();
    if (std::system(("DISPLAY=" + display_ + " " + command + " > '" + file + "' 2> /dev/null").c_str()) != 0) return "";
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Tries at most the given number of times with 100 ms after each, so 300 means at least 30
  // seconds; the time done() itself takes comes on top.
  bool WaitFor(const std::function<bool()>& done, int tenths = 300) {
    for (int i = 0; i < tenths; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // xdotool takes the name as a regular expression; the anchors keep "KUV" from matching longer
  // titles. Of several matches the first line is used, and no match gives an empty string.
  std::string WindowNamed(const std::string& name) {
    std::string out = Output("xdotool search --name '^" + name + "$'");
    return out.substr(0, out.find('\n'));
  }
  // Takes the top-left 640 by 120 pixels of the screen, 4 bytes each, so the file must hold 307200
  // bytes. A shorter one fails the read and gives the empty image.
  Image Capture() {
    Image image{640, 120, {}};
    const std::string file = (dir_ / "shot.raw").string();
    if (Run(std::string("'") + KUV_XSHOT + "' 0 0 640 120 '" + file + "'") != 0) return {};
    std::ifstream in(file, std::ios::binary);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 4));
    return in ? image : Image{};
  }
  bool Shows(const std::vector<DWORD>& patch, int w, int h, int x, int y) {
    for (int tries = 0; tries < 150; ++tries) {
      if (PatchAt(Capture(), patch, w, h, x, y)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The button bar's top-left corner on the screen.
  bool FindBar() {
    const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
    // The skin's rectangles include their right and bottom edges, hence the + 1. The patch runs
    // from the bar's corner to the end of the lamp and holds the lamp as the bar's bitmap has it,
    // so the search belongs before the engine is started.
    const int barW = lamp.right + 1, barH = lamp.bottom + 1;
    const std::vector<DWORD> barPatch = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, 0, 0, barW, barH);
    for (int tries = 0; tries < 300; ++tries) {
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
  // The program folder: the program, its graphics, preferences naming a virtual device each way
  // with auto-advance on, and the session with its two scenes.
  void WriteProgramFolder() {
    for (const char* name : {"KUV64", "KUV64_Graphics.dll"}) fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
    SetDefaultPreferences();
    gPrefs.touchScreenMode = 0;
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    gPrefs.autoAdvance = 1;
    gPrefs.disableSpaceRecall = 0;
    {
      std::ofstream out(dir_ / "KUV64.prf", std::ios::binary);
      // The preferences are written as the raw struct, so the test and the program must be built
      // with the same layout of gPrefs.
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    SetDefaultPreferences();
    MixFixture session;
    session.session = true;
    session.sceneCount = 2;
    // Every parameter starts at 0, so any other fader value in a saved session comes from a
    // recall.
    session.param = [](int, int, int) { return 0; };
    WriteFile(dir_ / "Mix" / "Show.mxs", session.Build());
    for (int s = 0; s < 2; ++s) {
      SceneFixture scene;
      // Flag 145 is the inputs' fader and 167 the first of the mixer flags, which together put FOH
      // input 1 in the scene's scope.
      scene.flags = {145, 167};
      scene.fadeMs = 10000;
      // Scene 1 takes the fader to 300 and scene 2 to 100. Both differ from the session's 0 and
      // from each other, so a saved value tells which recall has finished.
      scene.param = [s](int m, int fc, int p) { return m == 0 && fc == 0 && p == 127 ? (s == 0 ? 300 : 100) : 0; };
      char name[32];
      std::snprintf(name, sizeof name, "Scene %03d.scn", s + 1);
      WriteFile(dir_ / "Mix" / "Scenes" / name, scene.Build());
    }
  }
  static void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Ctrl+S in the main window, and the fader the saved session holds (-1 when no save came).
  int32_t SavedFader() {
    const fs::path show = dir_ / "Mix" / "Show.mxs";
    // The stamp is taken once, before the first key, so a save that arrives late from an earlier
    // attempt still counts. Each of the three attempts waits at least 10 seconds.
    const auto stamp = fs::last_write_time(show);
    for (int attempt = 0; attempt < 3; ++attempt) {
      // This moves the focus to the main window; a test that wants to send keys to another window
      // must focus it again afterwards.
      Run("xdotool windowfocus --sync " + main_ + " key ctrl+s");
      if (WaitFor([&] { return fs::last_write_time(show) != stamp; }, 100)) break;
    }
    if (fs::last_write_time(show) == stamp) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // replaced whole by a rename
    std::ifstream in(show, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < kFohInput1Fader + 4) return -1;
    int32_t fader;
    std::memcpy(&fader, &bytes[kFohInput1Fader], 4);
    return fader;
  }

  fs::path dir_;
  std::string display_, main_;
  pid_t program_ = -1, server_ = -1;
  int barX_ = -1, barY_ = -1;
};

TEST_F(ScenesOnXTest, SpaceFadesTheCurrentSceneInEngineTimeAndAltSpaceRecallsAtOnce) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  WriteProgramFolder();
  server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
  ASSERT_TRUE(WaitFor([&] { return Run("xwininfo -root") == 0; }, 100)) << "the virtual X server did not start";
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64 '" + (dir_ / "Mix" / "Show.mxs").string() + "'");
  ASSERT_GT(program_, 0);
  // The predicate also stores the window id in main_, which SavedFader needs.
  ASSERT_TRUE(WaitFor([&] { return !(main_ = WindowNamed("KUV")).empty(); })) << "no main window";
  ASSERT_TRUE(FindBar()) << "the button bar never showed on the server";

  // View / Full Mixer from the keyboard: Alt+V opens the View menu, F its first item.
  ASSERT_TRUE(WaitFor([&] {
    // Looking before sending keys lets a view that opened after the last round's check end the
    // wait, without the menu being opened again.
    if (Run("xwininfo -name 'F Mixer'") == 0) return true;
    Run("xdotool key alt+v");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Run("xdotool key f");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return Run("xwininfo -name 'F Mixer'") == 0;
  }, 40)) << "View / Full Mixer did not open the Full view";
  // The engine starts on the virtual devices: its lamp lights.
  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh);
  const int lampX = barX_ + lamp.left, lampY = barY_ + lamp.top;
  // Screen position of the lamp's middle: the bar's corner found by FindBar plus the lamp's place
  // in the bar. Button 3 is the right one.
  ASSERT_EQ(Run("xdotool mousemove " + std::to_string(lampX + lw / 2) + " " + std::to_string(lampY + lh / 2) + " click 3"), 0);
  ASSERT_TRUE(Shows(lit, lw, lh, lampX, lampY)) << "the engine did not start";
  ASSERT_EQ(SavedFader(), 0) << "the session's fader before the recall";

  // Space: the first scene fades in over 10 seconds.
  ASSERT_EQ(Run("xdotool windowfocus --sync " + main_ + " key space"), 0);
  const auto pressed = std::chrono::steady_clock::now();
  // A quarter of the fade, which leaves about 7.5 seconds for the save to land while the fader is
  // still moving.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const int32_t during = SavedFader();
  EXPECT_GT(during, 0) << "the fade did not start";
  EXPECT_LT(during, 300) << "the fader jumped to the scene's value";
  // SavedFader may retry for longer than the fade lasts, and its value would then say nothing
  // about the middle of it.
  ASSERT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10)) << "the save came after the fade";
  // Sleeps only for what is left of the 10 seconds: if the save was done at 3.1 s, 6.9 s remain.
  std::this_thread::sleep_for(std::chrono::seconds(10) - (std::chrono::steady_clock::now() - pressed));
  int32_t after = -1;
  // Each try is a complete save and read, and the last value stays in after for the message.
  EXPECT_TRUE(WaitFor([&] { return (after = SavedFader()) == 300; }, 100)) << "the fader ended at " << after;

  // Alt+Space in the Full view: the next scene (auto-advance moved there) at once.
  const std::string full = WindowNamed("F Mixer");
  ASSERT_FALSE(full.empty()) << "no Full view";
  ASSERT_EQ(Run("xdotool windowfocus --sync " + full + " key alt+space"), 0);
  // Scene 2 has a 10 second fade as well, so a fader still on its way from 300 down to 100 would
  // show that the fade had been run.
  EXPECT_EQ(SavedFader(), 100) << "Alt+Space did not recall the next scene at once";
  // Signal 0 delivers nothing and only asks whether the process exists.
  EXPECT_EQ(kill(program_, 0), 0) << "the program ended";
}

}  // namespace
