// The built program on a virtual X server of its own, driven with xdotool as an operator would
// drive it, for the tests that prove a capability on a real display. Every wait is bounded and
// tied to what the server shows, so a loaded machine slows the tests down without failing them.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "start_layouts.h"

class XProgram {
 public:
  // `name` names the working folder below the temporary folder (the process id is added).
  explicit XProgram(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~XProgram() {
    for (pid_t pid : spawned_)
      if (pid > 0) kill(pid, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  XProgram(const XProgram&) = delete;
  XProgram& operator=(const XProgram&) = delete;

  // The tools the tests drive the server with; empty when all are installed, else the first
  // one missing.
  static std::string MissingTool() {
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
      if (std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) != 0) return tool;
    return "";
  }

  const std::filesystem::path& Dir() const { return dir_; }
  const std::string& Display() const { return display_; }
  pid_t Program() const { return program_; }

  // Starts Xvfb on a display number it picks itself (no clash with other tests' servers) and
  // waits until it answers.
  bool StartServer(const std::string& screen = "1280x1024x24") {
    const std::string numberFile = (dir_ / "display.txt").string();
    const std::string line = "cd '" + dir_.string() + "' && (Xvfb -displayfd 3 -screen 0 " + screen +
                             " -nolisten tcp 3> '" + numberFile + "' > /dev/null 2>&1 & echo $! > '" +
                             (dir_ / "server.pid").string() + "')";
    if (std::system(line.c_str()) != 0) return false;
    std::ifstream(dir_ / "server.pid") >> server_;
    if (server_ <= 0) return false;
    return WaitFor(
        [&] {
          int number = -1;
          std::ifstream in(numberFile);
          if (!(in >> number) || number < 0) return false;
          display_ = ":" + std::to_string(number);
          return Run("xwininfo -root") == 0;
        },
        200);
  }

  // Keeps to one screen of the server (StartServer with "-screen 1 ..." in its screen text makes
  // more than one): the program shows there and its windows are searched there.
  void UseScreen(int screen) {
    display_ = display_.substr(0, display_.find('.')) + "." + std::to_string(screen);
    screen_ = " --screen " + std::to_string(screen) + " ";
  }
  // Runs on the server another program started, on one of its screens.
  void ShareServer(const XProgram& other, int screen) {
    display_ = other.display_;
    UseScreen(screen);
  }

#ifdef KUV_WM
  // Starts the window manager peer and waits until it says so on the root window.
  bool StartWindowManager() {
    return Spawn(std::string("'") + KUV_WM + "' run") > 0 &&
           WaitFor([&] { return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
                   100);
  }
#endif

  // The program starts with its own default function-key layouts (the files StartProgram
  // writes otherwise keep the main window a strip across the top and every view hidden).
  void UseProgramLayouts() { quietLayouts_ = false; }

  // Copies the program and its graphics library into the working folder and starts it there
  // with the environment (and command line) given; waits until its main window shows. Unless
  // the test put layout files there itself or chose the program's own, the start-up layouts
  // show no view.
  bool StartProgram(const std::string& environment = "KUV_VIRTUAL_DEVICES=2", const std::string& arguments = "") {
    for (const char* name : {"KUV64", "KUV64_Graphics.dll"}) {
      std::error_code error;
      std::filesystem::copy_file(std::filesystem::path(KUV_PROGRAM_DIR) / name, dir_ / name,
                                 std::filesystem::copy_options::overwrite_existing, error);
      if (error) return false;
    }
    if (quietLayouts_) {
      int width = 0, height = 0;
      if (!ScreenSize(width, height) || !start_layouts::WriteQuietLayoutFiles(dir_, width, height)) return false;
    }
    program_ = Spawn("env KUV_DISPLAY=x11 " + environment + " ./KUV64" + (arguments.empty() ? "" : " " + arguments));
    return program_ > 0 && WaitFor([&] { return !WindowNamed("KUV", true).empty(); });
  }

  // A command started in the background in the working folder on this display; killed with
  // the server.
  pid_t Spawn(const std::string& command) {
    const std::string pidFile = (dir_ / "pid").string();
    const std::string line = "cd '" + dir_.string() + "' && DISPLAY=" + display_ + " " + command +
                             " > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (std::system(line.c_str()) != 0) return -1;
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    spawned_.push_back(pid);
    return pid;
  }
  // True once the spawned process has ended (reaped by the shell that started it).
  static bool Ended(pid_t pid) { return pid <= 0 || kill(pid, 0) != 0; }

  // A command run to its end on this display; its exit status.
  int Run(const std::string& command) {
    return std::system(("DISPLAY=" + display_ + " " + command + " > /dev/null 2>&1").c_str());
  }
  // What the command printed, or empty when it failed.
  std::string Output(const std::string& command) {
    const std::string file = (dir_ / "out.txt").string();
    if (std::system(("DISPLAY=" + display_ + " " + command + " > '" + file + "' 2> /dev/null").c_str()) != 0) return "";
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Polls every tenth of a second until done, at most `tenths` times.
  static bool WaitFor(const std::function<bool()>& done, int tenths = 300) {
    for (int i = 0; i < tenths; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
  }

  // The id of the first window of exactly that name (only shown ones if asked), or empty.
  std::string WindowNamed(const std::string& name, bool shownOnly = false) {
    std::string out = Output(std::string("xdotool search ") + screen_ + (shownOnly ? "--onlyvisible " : "") +
                             "--name '^" + name + "$'");
    return out.substr(0, out.find('\n'));
  }
  // Waits until a window of that exact name is shown, or gone.
  bool WaitWindow(const std::string& name, bool shown, int tenths = 300) {
    return WaitFor([&] { return WindowNamed(name, true).empty() != shown; }, tenths);
  }
  // The program's windows shown on the server (a menu, a popup or a box adds one; each menu
  // opened is a new window).
  std::vector<std::string> ShownIds() {
    const std::string text = Output("xdotool search" + screen_ + " --onlyvisible --class kuv64");
    std::vector<std::string> ids;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      ids.push_back(text.substr(at, end - at));
    return ids;
  }
  int ShownWindows() { return static_cast<int>(ShownIds().size()); }
  // Whether a window shows that did not show when the last menu opened (a popup or a box that
  // a menu item opened, the menu itself gone or not).
  bool ShowsNewSinceMenu() {
    for (const std::string& id : ShownIds())
      if (std::find(menuShown_.begin(), menuShown_.end(), id) == menuShown_.end()) return true;
    return false;
  }
  // Runs xdotool with the arguments given (keys or a click) and waits until a window more
  // shows: a menu or a popup opened.
  bool Opens(const std::string& xdotool, int tenths = 50) {
    const int before = ShownWindows();
    if (Run("xdotool " + xdotool) != 0) return false;
    return WaitFor([&] { return ShownWindows() > before; }, tenths);
  }
  // Place and size of a shown window.
  bool Geometry(const std::string& id, int& x, int& y, int& w, int& h) {
    const std::string info = Output("xwininfo -id " + id);
    const size_t at = info.find("-geometry ");
    if (info.find("IsViewable") == std::string::npos || at == std::string::npos) return false;
    // The -geometry line gives the size and the frame's place; the absolute corner is the
    // client's own.
    auto field = [&](const char* label) {
      const size_t f = info.find(label);
      return f == std::string::npos ? -1 : std::atoi(info.c_str() + f + std::string(label).size());
    };
    x = field("Absolute upper-left X:");
    y = field("Absolute upper-left Y:");
    w = field("Width:");
    h = field("Height:");
    return w > 0 && h > 0;
  }
  // What xprop (the properties named) and xwininfo say about the first window of that exact
  // name; empty when none shows up.
  std::string Describe(const std::string& name, const std::string& properties) {
    std::string text;
    WaitFor([&] {
      const std::string id = WindowNamed(name);
      if (!id.empty()) text = Output("sh -c 'xprop -id " + id + " " + properties + "; xwininfo -id " + id + "'");
      return !text.empty();
    });
    return text;
  }
  // Size of the screen the program shows on.
  bool ScreenSize(int& width, int& height) {
    const std::string info = Output("xwininfo -root");
    const size_t w = info.find("Width:"), h = info.find("Height:");
    if (w == std::string::npos || h == std::string::npos) return false;
    width = std::atoi(info.c_str() + w + 6);
    height = std::atoi(info.c_str() + h + 7);
    return width > 0 && height > 0;
  }
  // Top-left corner of a window on the screen.
  bool Origin(const std::string& id, int& x, int& y) {
    const std::string text = Output("xdotool getwindowgeometry " + id);
    const size_t at = text.find("Position: ");
    return at != std::string::npos && std::sscanf(text.c_str() + at, "Position: %d,%d", &x, &y) == 2;
  }

  // A rectangle of the screen, 32-bit pixels row by row.
  struct Shot {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Whether the patch (w x h, row by row) lies in the shot at (x, y) of the shot.
    bool Holds(const std::vector<uint32_t>& patch, int w, int h, int x, int y) const {
      if (x < 0 || y < 0 || x + w > width || y + h > height) return false;
      for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
          if (At(x + col, y + row) != patch[static_cast<size_t>(row) * w + col]) return false;
      return true;
    }
  };
#ifdef KUV_XSHOT
  // What the server shows in that rectangle, read with the screen-reading peer; empty on failure.
  Shot Capture(int left, int top, int width, int height) {
    Shot shot{left, top, width, height, {}};
    const std::string file = (dir_ / "shot.raw").string();
    if (Run(std::string("'") + KUV_XSHOT + "' " + std::to_string(left) + " " + std::to_string(top) + " " +
            std::to_string(width) + " " + std::to_string(height) + " '" + file + "'") != 0)
      return {};
    std::ifstream in(file, std::ios::binary);
    shot.pixels.resize(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char*>(shot.pixels.data()), static_cast<std::streamsize>(shot.pixels.size() * 4));
    return in ? shot : Shot{};
  }
#endif

  // Opens a menu with xdotool's arguments `open` (keys, or a click on the menu bar), waits until
  // it shows and walks it with the keys given, then waits for `took`. A loaded server may lose
  // keys sent to a menu that has only just shown: the menus are then closed and the whole walk
  // tried again.
  bool MenuCommand(const std::string& open, const std::string& keys, const std::function<bool()>& took,
                   int attempts = 4) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      if (attempt > 0) {
        Run("xdotool key Escape Escape Escape");
        WaitFor([&] { return ShownWindows() <= base_; }, 30);
      }
      base_ = ShownWindows();
      if (!Opens(open)) continue;
      menuShown_ = ShownIds();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Run("xdotool key --delay 150 " + keys);
      if (WaitFor(took, 80)) return true;
    }
    return false;
  }
  // A menu command that opens no window: taken once the menu has closed.
  bool MenuItem(const std::string& open, const std::string& keys) {
    const int before = ShownWindows();
    return MenuCommand(open, keys, [&] { return ShownWindows() <= before; });
  }

 private:
  std::filesystem::path dir_;
  std::string display_;
  pid_t server_ = -1, program_ = -1;
  std::vector<pid_t> spawned_;
  int base_ = 0;
  std::vector<std::string> menuShown_;
  std::string screen_ = " ";  // xdotool's screen option on a shared server
  bool quietLayouts_ = true;
};
