// The session commands in the built program on a virtual X server: the File menu opens a mix
// template and saves the console as a session, which is closed, opened again and saved as a
// copy, each file through the program's own dialog typed into; the copy holds the same bytes,
// and the recent popup reopens a session for Ctrl+S.
#include <gtest/gtest.h>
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

#include "files/files.h"
#include "prefs/prefs.h"

namespace {
namespace fs = std::filesystem;

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class SessionsOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kuv_sessions_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Mix");
    fs::create_directories(dir_ / "Configuration");
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 8);
  }
  void TearDown() override {
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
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
  bool WaitFor(const std::function<bool()>& done, int tenths = 300) {
    for (int i = 0; i < tenths; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The window id of the first window with that name, or empty.
  std::string WindowNamed(const std::string& name) {
    std::string out = Output("xdotool search --name '^" + name + "$'");
    return out.substr(0, out.find('\n'));
  }
  // Top-left corner of a window on the screen.
  bool Origin(const std::string& id, int& x, int& y) {
    const std::string text = Output("xdotool getwindowgeometry " + id);
    const size_t at = text.find("Position: ");
    return at != std::string::npos && std::sscanf(text.c_str() + at, "Position: %d,%d", &x, &y) == 2;
  }
  // The program's windows shown on the server (a menu, a popup or a box adds one).
  int ShownWindows() {
    const std::string text = Output("xdotool search --onlyvisible --class kuv64");
    int count = 0;
    for (char c : text) count += c == '\n';
    return count;
  }
  // Opens the File menu from the menu bar, waits until it shows and runs the keys in it.
  void FileMenu(const std::string& keys) {
    const int before = ShownWindows();
    ASSERT_EQ(Run("xdotool mousemove " + std::to_string(mainX_ + 12) + " " + std::to_string(mainY_ + 8) + " click 1"), 0);
    if (!WaitFor([&] { return ShownWindows() > before; }, 100)) return;  // tried again by the caller
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Run("xdotool key --delay 250 " + keys);
  }
  // Runs a File menu command that opens a file dialog, types the path into it and accepts it.
  // A loaded server may lose the keys of a menu that has just shown: the menu is closed and
  // the command tried again.
  void FileDialogCommand(const std::string& keys, const fs::path& path) {
    bool shown = false;
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
      if (attempt > 0) Run("xdotool key Escape Escape");
      FileMenu(keys);
      shown = WaitFor([&] { return !DialogWindow().empty(); }, 80);
    }
    ASSERT_TRUE(shown) << "no file dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(Run("xdotool key --delay 30 ctrl+a BackSpace"), 0);
    ASSERT_EQ(Run("xdotool type --delay 20 '" + path.string() + "'"), 0);
    ASSERT_EQ(Run("xdotool key Return"), 0);
    ASSERT_TRUE(WaitFor([&] { return DialogWindow().empty(); })) << "the file dialog stayed open";
  }
  std::string DialogWindow() {
    for (const char* title :
         {"Save Session File As...", "Save Session File Copy As...", "Open Session File", "Open Mix Template File"}) {
      std::string id = WindowNamed(title);
      if (!id.empty()) return id;
    }
    return "";
  }

  fs::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1;
  int mainX_ = 0, mainY_ = 0;
};

TEST_F(SessionsOnXTest, FileMenuSavesClosesOpensAndCopiesSessions) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  for (const char* name : {"KUV64", "KUV64_Graphics.dll"}) fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
  {
    SetDefaultPreferences();
    std::ofstream out(dir_ / "KUV64.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
  }
  // A template written by a console with one input: every word of it 1.
  const fs::path fixture = dir_ / "Mix" / "fixture.mxt";
  fs::copy_file(fs::path(KUV_SOURCE_DIR) / "tests/fuzz/seeds/mixtemplate/one_input.mxt", fixture);

  server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
  ASSERT_TRUE(WaitFor([&] { return Run("xwininfo -root") == 0; }, 100)) << "the virtual X server did not start";
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
  ASSERT_GT(program_, 0);
  std::string main;
  ASSERT_TRUE(WaitFor([&] { return !(main = WindowNamed("KUV")).empty(); })) << "no main window";
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(Origin(main, mainX_, mainY_));

  const fs::path show = dir_ / "Mix" / "Show.mxs", copy = dir_ / "Copy.mxs";
  FileDialogCommand("Down Down Down Down Down Down Down Down Right Return", fixture);  // Mix Template File > Open
  std::this_thread::sleep_for(std::chrono::seconds(1));
  FileDialogCommand("a", dir_ / "Mix" / "Show");  // Save Mix Session As...
  ASSERT_TRUE(WaitFor([&] { return fs::exists(show); })) << "the session was not saved";
  const std::vector<char> saved = Bytes(show);
  EXPECT_EQ(std::string(&saved[0]), "KUV - VIRTUAL - MIX SESSION");
  int32_t fader = 0;
  std::memcpy(&fader, &saved[528 + 127 * 4], 4);
  EXPECT_EQ(fader, 1) << "the template's input 1 fader is not in the session";
  EXPECT_EQ(std::string(&saved[512 + 16 + 2550000 + 16]), "L0") << "the template's label is not in the session";


  FileDialogCommand("o", show);  // Open Mix Session (saved: no question)
  std::this_thread::sleep_for(std::chrono::seconds(1));
  FileDialogCommand("Down Down Down Down Down Down Down Return", copy);  // Save Mix Session Copy As...
  ASSERT_TRUE(WaitFor([&] { return fs::exists(copy); })) << "the copy was not saved";
  const std::vector<char> copied = Bytes(copy);
  size_t first = 0;
  while (first < saved.size() && first < copied.size() && saved[first] == copied[first]) ++first;
  int32_t was = 0, now = 0;
  if (first + 4 <= saved.size() && first + 4 <= copied.size()) {
    std::memcpy(&was, &saved[first & ~size_t{3}], 4);
    std::memcpy(&now, &copied[first & ~size_t{3}], 4);
  }
  EXPECT_EQ(first, saved.size()) << "the copy differs from the session it was opened from at byte " << first << ": "
                                 << was << " became " << now;
  EXPECT_EQ(copied.size(), saved.size());

  // The recent list names the session first; its popup reopens it.
  std::vector<char> recent = Bytes(dir_ / "Configuration" / "RecentSessionList.ini");
  ASSERT_EQ(recent.size(), 7800u);
  EXPECT_EQ(std::string(&recent[0]), show.string());
  FileDialogCommand("o", copy);  // another session is current: Copy, then Show in the list
  std::this_thread::sleep_for(std::chrono::seconds(1));
  fs::remove(show);
  fs::copy_file(copy, show);
  const auto stamp = fs::last_write_time(show);
  {
    const int before = ShownWindows();
    FileMenu("r");
    ASSERT_TRUE(WaitFor([&] { return ShownWindows() > before; })) << "the recent popup did not open";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_EQ(Run("xdotool key --delay 250 Down Down Down Return"), 0);  // the heading, entries 1 and 2
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Ctrl+S saves the reopened session over its file.
  ASSERT_EQ(Run("xdotool key ctrl+s"), 0);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(show) && fs::last_write_time(show) != stamp; }))
      << "the recent entry did not reopen the session for Ctrl+S";
  EXPECT_EQ(kill(program_, 0), 0) << "the program ended";
}

}  // namespace
