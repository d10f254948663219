// The X display with and without a window manager: top-level windows carry their text as their
// name and follow SetWindowText; without a manager every window is override-redirect, under one
// the application windows are managed (no decorations, the program's own position, the close
// request as WM_CLOSE) while popups stay override-redirect.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {
namespace fs = std::filesystem;

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

class X11WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kuv_x11_wm_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 8);
  }
  void TearDown() override {
    for (pid_t p : {windows_, wm_}) if (p > 0) kill(p, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
  }
  pid_t Spawn(const std::string& command) {
    const std::string pidFile = (dir_ / "pid").string();
    const std::string line = "DISPLAY=" + display_ + " " + command + " > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (std::system(line.c_str()) != 0) return -1;
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    return pid;
  }
  // A command's standard output, empty when it failed.
  std::string Output(const std::string& command) {
    const std::string file = (dir_ / "out.txt").string();
    if (std::system(("DISPLAY=" + display_ + " " + command + " > '" + file + "' 2> /dev/null").c_str()) != 0) return "";
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What xprop and xwininfo say about the window of that name; empty when none shows up.
  std::string Describe(const std::string& name) {
    for (int tries = 0; tries < 300; ++tries) {
      std::string id = Output("xdotool search --name '^" + name + "$'");
      if (!id.empty()) {
        id = id.substr(0, id.find('\n'));
        return Output("sh -c 'xprop -id " + id + " _NET_WM_NAME WM_NAME WM_PROTOCOLS _MOTIF_WM_HINTS WM_NORMAL_HINTS; xwininfo -id " +
                      id + "'");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  bool Ended(pid_t pid) {
    for (int tries = 0; tries < 300; ++tries) {
      if (kill(pid, 0) != 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  fs::path dir_;
  std::string display_;
  pid_t server_ = -1, wm_ = -1, windows_ = -1;
};

TEST_F(X11WindowManagerTest, NamesFollowTheTextAndOnlyApplicationWindowsAreManaged) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "with a window manager" : "without a window manager");
    server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
      up = !Output("xwininfo -root").empty();
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(up) << "the virtual X server did not start";
    if (managed) {
      wm_ = Spawn(std::string("'") + KUV_WM + "' run");
      ASSERT_GT(wm_, 0);
      for (int i = 0; i < 100 && Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string trigger = (dir_ / "rename").string();
    fs::remove(trigger);
    windows_ = Spawn(std::string("'") + KUV_XWINDOWS + "' First Second '" + trigger + "'");
    ASSERT_GT(windows_, 0);

    std::string first = Describe("First");
    ASSERT_FALSE(first.empty()) << "no window named First";
    EXPECT_NE(first.find("_NET_WM_NAME(UTF8_STRING) = \"First\""), std::string::npos) << first;
    EXPECT_NE(first.find(managed ? "Override Redirect State: no" : "Override Redirect State: yes"), std::string::npos)
        << first;
    if (managed) {
      EXPECT_NE(first.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << first;
      EXPECT_NE(first.find("WM_DELETE_WINDOW"), std::string::npos) << first;
      EXPECT_NE(first.find("program specified location: 40, 60"), std::string::npos) << first;
      EXPECT_NE(first.find("Absolute upper-left X:  40"), std::string::npos) << first;
    }
    const std::string popup = Describe("Popup");
    ASSERT_FALSE(popup.empty()) << "no window named Popup";
    EXPECT_NE(popup.find("Override Redirect State: yes"), std::string::npos) << popup;

    std::ofstream(trigger) << "now";
    const std::string second = Describe("Second");
    ASSERT_FALSE(second.empty()) << "the name did not follow the window text";
    EXPECT_NE(second.find("WM_NAME(STRING) = \"Second\""), std::string::npos) << second;

    if (managed) {
      // The manager's close request reaches the window as WM_CLOSE; the program then ends with 0.
      EXPECT_FALSE(Output(std::string("'") + KUV_WM + "' close Second; echo $?").empty());
      EXPECT_TRUE(Ended(windows_)) << "the close request did not reach the window";
    }
    for (pid_t* p : {&windows_, &wm_}) {
      if (*p > 0) kill(*p, SIGKILL);
      *p = -1;
    }
    kill(server_, SIGTERM);
    server_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
}
}  // namespace
