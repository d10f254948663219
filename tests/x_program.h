// Launch helpers of the tests that run the built program on a virtual X server: a private
// folder with the program and its graphics library, the server and the program as background
// processes, X tools run against the server, screen captures through the xshot peer, bounded
// waits. Used by tests that drive the console with X input (xdotool) and read its screen.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win32.h"

struct XImage32 {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class XProgram {
 public:
  explicit XProgram(const std::string& name, int displayOffset) {
    dir_ = std::filesystem::temp_directory_path() / ("kuv_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + displayOffset);
  }
  ~XProgram() {
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // The tools the test needs; the name of a missing one, or empty.
  static std::string Missing(std::initializer_list<const char*> tools) {
    for (const char* tool : tools)
      if (std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) != 0) return tool;
    return "";
  }
  // Starts the server and the program; false when either did not come up in time.
  bool Start(const char* programDir) {
    for (const char* name : {"KUV64", "KUV64_Graphics.dll"})
      std::filesystem::copy_file(std::filesystem::path(programDir) / name, dir_ / name);
    server_ = Spawn("Xvfb " + display_ + " -screen 0 1600x1200x24 -nolisten tcp");
    if (!WaitFor([&] { return Run("xwininfo -root") == 0; }, 100)) return false;
    program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64");
    return program_ > 0 && WaitFor([&] { return Run("xdotool search --onlyvisible --name '^KUV$'") == 0; });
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
  // A window's place and size by its exact name, false until it is mapped.
  bool Geometry(const std::string& name, RECT& r) {
    const std::string info = Output("xwininfo -name '" + name + "'");
    if (info.find("IsViewable") == std::string::npos) return false;
    auto field = [&](const char* key) {
      const size_t at = info.find(key);
      return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(key));
    };
    const int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    const int w = field("Width:"), h = field("Height:");
    if (w <= 0 || h <= 0) return false;
    r = RECT{x, y, x + w, y + h};
    return true;
  }
  XImage32 Capture(const char* xshot, const RECT& r) {
    XImage32 image{r.left, r.top, r.right - r.left, r.bottom - r.top, {}};
    const std::string file = (dir_ / "shot.raw").string();
    if (Run(std::string("'") + xshot + "' " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
            std::to_string(image.width) + " " + std::to_string(image.height) + " '" + file + "'") != 0)
      return {};
    std::ifstream in(file, std::ios::binary);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size() * 4));
    return in ? image : XImage32{};
  }
  static bool WaitFor(const std::function<bool()>& done, int tenths = 300) {
    for (int i = 0; i < tenths; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Every place (screen coordinates) where the w x h patch lies in the image.
  static std::vector<POINT> Find(const XImage32& image, const std::vector<DWORD>& patch, int w, int h) {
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

 private:
  pid_t Spawn(const std::string& command) {
    const std::string pidFile = (dir_ / "pid").string();
    const std::string line = "cd '" + dir_.string() + "' && DISPLAY=" + display_ + " " + command +
                             " > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (std::system(line.c_str()) != 0) return -1;
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    return pid;
  }
  std::filesystem::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1;
};
