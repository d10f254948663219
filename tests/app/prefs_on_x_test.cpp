// The built program on a virtual X server, driven from the keyboard and the mouse as an operator
// would: File > Preferences File > Save writes the settings, a changed option reaches the default
// file through Save Default, and Open brings the saved settings back; Options > File Path Setup
// takes a typed session folder into the preferences.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/popups.h"
#include "ui_fixture.h"

namespace {
namespace fs = std::filesystem;

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

class PrefsOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
    dir_ = fs::temp_directory_path() / ("kuv_prefs_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 8);
  }
  void TearDown() override {
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
    SetDefaultPreferences();
    UiTest::TearDown();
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
  // Waits until a window of that exact name is on the server (shown) or gone.
  bool WaitWindow(const std::string& name, bool shown) {
    for (int tries = 0; tries < 300; ++tries) {
      const bool there = !Output("xdotool search --onlyvisible --name '^" + name + "$'").empty();
      if (there == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Opens a menu with its Alt mnemonic and walks it with the keys given.
  bool Menu(const char* mnemonic, const std::string& keys) {
    if (Run(std::string("xdotool key alt+") + mnemonic) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return Run("xdotool key --delay 60 " + keys) == 0;
  }
  // File > Preferences File > the nth item (0 Open, 1 Save, 2 Save Default).
  bool PreferencesFileItem(int item) {
    std::string keys = "Down Down Down Down Down Down Down Down Down Down Right";
    for (int i = 0; i < item; ++i) keys += " Down";
    return Menu("f", keys + " Return");
  }
  // Types a path into the file dialog of that title and accepts it.
  bool ChooseInDialog(const std::string& title, const std::string& path) {
    if (!WaitWindow(title, true)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Run("xdotool type --delay 15 '" + path + "'");
    Run("xdotool key Return");
    return WaitWindow(title, false);
  }
  // Save Default, answered Ok; the default file's 32-bit word at the offset once written.
  int32_t SaveDefaultAndRead(size_t offset, char* text = nullptr, size_t textSize = 0) {
    const fs::path file = dir_ / "KUV64.prf";
    fs::remove(file);
    if (!PreferencesFileItem(2)) return -1;
    for (int tries = 0; tries < 300 && !fs::exists(file); ++tries) {
      if (tries % 10 == 5) Run("xdotool key Return");  // the question box's Ok
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<char> bytes(sizeof(PrefsRecord));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return -1;
    if (text != nullptr) std::snprintf(text, textSize, "%s", bytes.data() + offset);
    int32_t word;
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
    return word;
  }
  bool Launch() {
    for (const char* name : {"KUV64", "KUV64_Graphics.dll"}) fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
    server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
      up = Run("xwininfo -root") == 0;
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!up) return false;
    program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
    if (program_ <= 0 || !WaitWindow("KUV", true)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
  }
  fs::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1;
};

TEST_F(PrefsOnXTest, SaveThenOpenBringsTheSettingsBackAndPathSetupReachesThePreferences) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  ASSERT_TRUE(Launch()) << "the program did not come up on the virtual server";
  const std::string saved = (dir_ / "saved.prf").string();

  // Save the start settings, then choose 48000 Hz: Save Default shows the change.
  ASSERT_TRUE(PreferencesFileItem(1));
  ASSERT_TRUE(ChooseInDialog("Save Preferences File", saved)) << "the save dialog did not take the path";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(fs::file_size(saved), sizeof(PrefsRecord));
  ASSERT_TRUE(Menu("m", "Right Down Return"));  // Mixer > SampleRate > 48000
  EXPECT_EQ(SaveDefaultAndRead(offsetof(PrefsRecord, sampleRate)), 48000);

  // Open the saved file: the start rate is back.
  ASSERT_TRUE(PreferencesFileItem(0));
  ASSERT_TRUE(ChooseInDialog("Open Preferences File", saved)) << "the open dialog did not take the path";
  EXPECT_EQ(SaveDefaultAndRead(offsetof(PrefsRecord, sampleRate)), 44100);

  // Options > File Path Setup: a folder typed into the session field and Ok.
  ASSERT_TRUE(Menu("o", "Down Down Down Return"));
  ASSERT_TRUE(WaitWindow("Default File Path Setup", true)) << "the path setup window did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int x = -1, y = -1;
  {
    std::string id = Output("xdotool search --onlyvisible --name '^Default File Path Setup$'");
    id = id.substr(0, id.find('\n'));
    const std::string geometry = Output("xwininfo -id " + id);
    const size_t at = geometry.find("-geometry ");
    int w = 0, h = 0;
    ASSERT_TRUE(at != std::string::npos && std::sscanf(geometry.c_str() + at, "-geometry %dx%d+%d+%d", &w, &h, &x, &y) == 4)
        << geometry;
  }
  HBITMAP plate = LoadSkinPiece("OBU_BkPlate_01");
  const SIZE plateSize = plate != nullptr ? BitmapSize(plate) : SIZE{180, 26};
  if (plate != nullptr) DeleteObject(plate);
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME), frameY = GetSystemMetrics(SM_CYDLGFRAME);
  const int fieldX = x + frameX + 4 + plateSize.cx + 4 + 60;
  const int fieldY = y + frameY + SetupBarTop() + SETUP_FIRST_ROW_OFFSET + plateSize.cy / 2;
  const std::string folder = (dir_ / "Shows Here").string();
  ASSERT_EQ(Run("xdotool mousemove " + std::to_string(fieldX) + " " + std::to_string(fieldY) + " click 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Run("xdotool key End shift+Home");
  Run("xdotool type --delay 15 '" + folder + "'");
  const RECT& ok = kPathSetupButtons[PSB_OK - 1];
  Run("xdotool mousemove " + std::to_string(x + frameX + (ok.left + ok.right) / 2) + " " +
      std::to_string(y + frameY + SetupBarTop() + (ok.top + ok.bottom) / 2) + " click 1");
  ASSERT_TRUE(WaitWindow("Default File Path Setup", false)) << "Ok did not close the window";
  char stored[MAX_PATH] = "";
  SaveDefaultAndRead(offsetof(PrefsRecord, sessionFolder), stored, sizeof(stored));
  EXPECT_EQ(std::string(stored), folder + "/");
}
}  // namespace
