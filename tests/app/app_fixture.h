// Shared set-up of the application-frame tests: a private program folder holding the built
// graphics library and quiet layout files, and recorders for the frame's observation seams.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "start_layouts.h"

struct BoxCall {
  std::string text, caption;
  int buttons;
};

inline std::vector<BoxCall> gBoxCalls;
inline int gBoxAnswer = MBR_NONE;
inline int RecordBox(const char* text, const char* caption, uint32_t, int buttons) {
  gBoxCalls.push_back({text ? text : "", caption ? caption : "", buttons});
  return gBoxAnswer;
}
inline std::vector<std::string> gNotices;
inline void RecordNotice(const NoticeCall& call) { gNotices.push_back(call.text); }

// A program folder of its own per test, with the graphics library the build drew.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::string& name) {
    // One folder per test process: ctest runs the tests of a fixture in parallel processes.
    dir_ = std::filesystem::temp_directory_path() / ("kuv_app_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(std::filesystem::path(KUV_PROGRAM_DIR) / "KUV64_Graphics.dll", dir_ / "KUV64_Graphics.dll");
    // The start-up layouts show no view: the tests show what they need.
    start_layouts::WriteQuietLayoutFiles(dir_, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  ~ProgramFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string ProgramFile() const { return (dir_ / "KUV64").string(); }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};
