// A program folder of its own for a test: Native_PlugIns/ with copies of the built test
// plug-ins and a list file; the loaded libraries' test exports are reached through their choice.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "fxhost/fxhost.h"

class PluginFolder {
 public:
  PluginFolder() {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("kuv_fx_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "Native_PlugIns");
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", root_.c_str());
    std::snprintf(gNativePlugInFolder, sizeof(gNativePlugInFolder), "%s/Native_PlugIns/", root_.c_str());
  }
  ~PluginFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Copies the built test plug-in variant ("gain", "noinit", "nohandler") under a name.
  void Add(const std::string& variant, const std::string& relative) {
    std::filesystem::path to = root_ / relative;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(std::string(KUV_TEST_FX_DIR) + "/test_fx_" + variant + ".so", to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void List(const std::string& text) {
    std::ofstream(root_ / "Native_PlugIns" / "KUV_Fx_Native.ini", std::ios::binary) << text;
  }
  std::filesystem::path Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A test export of the library behind a choice.
template <typename T>
T PluginExport(int choice, const char* name) {
  if (choice < 0 || choice >= FX_MAX_CHOICES || gFxChoiceModules[choice] == nullptr) return nullptr;
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(gFxChoiceModules[choice], name)));
}
inline std::string PluginLog(int choice) {
  auto log = PluginExport<const char* (*)()>(choice, "TestFxLog");
  return log ? std::string(log()) : std::string("<no library>");
}
