// The timecode windows of the built program on a virtual X server, driven as an operator would:
// Options > Sync Device Setup chooses the MTC input and Ok stores it (entries 2 and 3 of the
// sync devices untouched); Smpte/Midi > Chase Trigger From Mtc Sync makes the sync lamp blink
// and a click on the lamp switches sync off; Smpte/Midi > Smpte / Mtc Start Offset opens the
// time entry popup, whose typed entry and Return accept it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/skin/skin.h"
#include "links/links.h"
#include "start_layouts.h"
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

class SyncOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
    dir_ = fs::temp_directory_path() / ("kuv_sync_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 9);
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
    // No view at start covers the main window's button bar on the 1280 x 1024 screen.
    start_layouts::WriteQuietLayoutFiles(dir_, 1280, 1024);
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
    program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 KUV_VIRTUAL_MIDI=2 KUV_MIDI_SEQ=0 KUV_MIDI_DIR='" +
                     (dir_ / "midi").string() + "' ./KUV64");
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
  std::string Output(const std::string& command) {
    const std::string file = (dir_ / "out.txt").string();
    if (RunInto(command, file) != 0) return "";
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool WaitWindow(const std::string& name, bool shown) {
    for (int tries = 0; tries < 300; ++tries) {
      const bool there = !Output("xdotool search --onlyvisible --name '^" + name + "$'").empty();
      if (there == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool Menu(const char* mnemonic, const std::string& keys) {
    if (Run(std::string("xdotool key alt+") + mnemonic) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return Run("xdotool key --delay 60 " + keys) == 0;
  }
  // The top-left corner and width of a named window on the server.
  bool Geometry(const std::string& name, int& x, int& y, int& w) {
    x = y = w = -1;
    std::istringstream in(Output("xdotool search --onlyvisible --name '^" + name + "$' getwindowgeometry --shell"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
      if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
      if (line.rfind("WIDTH=", 0) == 0) w = std::atoi(line.c_str() + 6);
    }
    return x >= 0 && y >= 0 && w > 0;
  }
  void ClickAt(int x, int y, int button = 1) {
    Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " + std::to_string(button));
  }
  // File > Preferences File > Save Default, answered Ok; the default file's bytes once written.
  std::vector<char> SaveDefault() {
    const fs::path file = dir_ / "KUV64.prf";
    fs::remove(file);
    if (!Menu("f", "Up Up Up Right Down Down Return")) return {};
    for (int tries = 0; tries < 300 && !fs::exists(file); ++tries) {
      if (tries % 10 == 5) Run("xdotool key Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<char> bytes(sizeof(PrefsRecord));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
    return bytes;
  }
  fs::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1, wm_ = -1;
  int barX_ = -1, barY_ = -1;
};

TEST_F(SyncOnXTest, SyncDeviceSetupTheChaseLampAndTheStartOffsetPopup) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  fs::create_directories(dir_ / "midi");
  ASSERT_TRUE(Launch());
  const int frame = gFrameExtraWidth / 2;

  // Options > Sync Device Setup: MTC Device In takes the first MIDI input; Ok.
  ASSERT_TRUE(Menu("o", "Down Down Return"));
  ASSERT_TRUE(WaitWindow("Sync Device Setup", true)) << "the Sync Device Setup did not open";
  int x, y, w;
  ASSERT_TRUE(Geometry("Sync Device Setup", x, y, w));
  const int rowY = y + frame + SetupBarTop() + SETUP_FIRST_ROW_OFFSET + SETUP_ROW_HEIGHT / 2 - 4;
  ClickAt(x + w - 60, rowY);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_EQ(Run("xdotool key --delay 80 Home Down Return"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const RECT& ok = kMidiSetupButtons[MSB_OK - 1];
  ClickAt(x + frame + (ok.left + ok.right) / 2, y + frame + SetupBarTop() + (ok.top + ok.bottom) / 2);
  ASSERT_TRUE(WaitWindow("Sync Device Setup", false)) << "Ok did not close the window";
  const std::vector<char> prefs = SaveDefault();
  ASSERT_EQ(prefs.size(), sizeof(PrefsRecord)) << "the preferences were not saved";
  SyncDeviceEntry entries[6];
  std::memcpy(entries, prefs.data() + offsetof(PrefsRecord, syncDevices), sizeof entries);
  EXPECT_EQ(entries[SYNC_DEVICE_MTC_IN].id, 0);
  EXPECT_STREQ(entries[SYNC_DEVICE_MTC_IN].name, "Virtual MIDI In 1");
  EXPECT_EQ(entries[2].id, -1);
  EXPECT_EQ(entries[3].id, -1);
  EXPECT_EQ(entries[SYNC_DEVICE_SMPTE_OUT].id, -1);

  // Smpte/Midi > Smpte / Mtc Sync > Chase Trigger From Mtc Sync: the lamp blinks.
  ASSERT_TRUE(Menu("s", "Down Right Down Down Down Down Down Down Return"));
  const RECT& lamp = gTitleStripRects[TSR_SYNC];
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const int waitSlot = SB_MAIN_SYNC_WAIT;
  const int bw = std::min<int>(lw, SkinInfo(waitSlot).bmWidth), bh = std::min<int>(lh, SkinInfo(waitSlot).bmHeight);
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(waitSlot), 0, 0, bw, bh);
  const std::vector<DWORD> unlit = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, lamp.left, lamp.top, bw, bh);
  const int lampX = barX_ + lamp.left, lampY = barY_ + lamp.top;
  EXPECT_TRUE(Shows(lit, bw, bh, lampX, lampY)) << "the sync lamp did not light";
  EXPECT_TRUE(Shows(unlit, bw, bh, lampX, lampY)) << "the sync lamp did not blink";
  EXPECT_TRUE(Shows(lit, bw, bh, lampX, lampY)) << "the sync lamp did not blink";

  // A click on the lamp switches sync off: the lamp goes dark and stays dark.
  ClickAt(lampX + lw / 2, lampY + lh / 2);
  EXPECT_TRUE(Shows(unlit, bw, bh, lampX, lampY));
  bool relit = false;
  for (int i = 0; i < 10 && !relit; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    relit = PatchAt(Capture(), lit, bw, bh, lampX, lampY);
  }
  EXPECT_FALSE(relit) << "the lamp still blinks after the click";

  // Smpte/Midi > Smpte / Mtc Start Offset: typed hours and Return accept the popup.
  ASSERT_TRUE(Menu("s", "Down Down Return"));
  ASSERT_TRUE(WaitWindow("Enter Smpte Start Offset...", true)) << "the time entry popup did not open";
  ASSERT_TRUE(Geometry("Enter Smpte Start Offset...", x, y, w));
  const RECT hours = SmpteFieldRect(4);
  ClickAt(x + frame + hours.left + 3, y + frame + hours.bottom - 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(Run("xdotool type --delay 60 02"), 0);
  ASSERT_EQ(Run("xdotool key Return"), 0);
  EXPECT_TRUE(WaitWindow("Enter Smpte Start Offset...", false)) << "the popup did not accept";
}

}  // namespace
