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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/popups.h"
#include "ui_fixture.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

class PrefsOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
  }
  void TearDown() override {
    x_.reset();
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  // File > Preferences File > the nth item (0 Open, 1 Save, 2 Save Default), tried until the
  // window it opens shows.
  bool PreferencesFileItem(int item, const std::string& opens) {
    // Counted from the menu's foot (Exit, Shades): items above it grey and light up with the
    // session's state, which would move a count from the top.
    std::string keys = "Up Up Up Right";
    for (int i = 0; i < item; ++i) keys += " Down";
    return x_->MenuCommand("key alt+f", keys + " Return", [&] { return !x_->WindowNamed(opens, true).empty(); });
  }
  // Types a path into the file dialog of that title and accepts it.
  bool ChooseInDialog(const std::string& title, const std::string& path) {
    if (!x_->WaitWindow(title, true)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x_->Run("xdotool key --delay 30 ctrl+a BackSpace");
    x_->Run("xdotool type --delay 15 '" + path + "'");
    x_->Run("xdotool key Return");
    return x_->WaitWindow(title, false);
  }
  // Save Default, answered Ok; the default file's 32-bit word at the offset once written.
  int32_t SaveDefaultAndRead(size_t offset, char* text = nullptr, size_t textSize = 0) {
    const fs::path file = x_->Dir() / "KUV64.prf";
    fs::remove(file);
    const int before = x_->ShownWindows();
    // The question box asks first; its Ok writes the file.
    if (!x_->MenuCommand("key alt+f", "Up Up Up Right Down Down Return", [&] { return x_->ShownWindows() > before; }))
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int tries = 0; tries < 300 && !fs::exists(file); ++tries) {
      if (tries % 20 == 0) x_->Run("xdotool key Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    x_->WaitFor([&] { return fs::exists(file) && fs::file_size(file) >= sizeof(PrefsRecord); }, 50);
    std::vector<char> bytes(sizeof(PrefsRecord));
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return -1;
    if (text != nullptr) std::snprintf(text, textSize, "%s", bytes.data() + offset);
    int32_t word;
    std::memcpy(&word, bytes.data() + offset, sizeof(word));
    return word;
  }
  std::unique_ptr<XProgram> x_;
};

TEST_F(PrefsOnXTest, SaveThenOpenBringsTheSettingsBackAndPathSetupReachesThePreferences) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  x_ = std::make_unique<XProgram>("kuv_prefs_on_x");
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram()) << "the program did not come up on the virtual server";
  const std::string saved = (x_->Dir() / "saved.prf").string();

  // Save the start settings; later changes are undone by opening them again.
  ASSERT_TRUE(PreferencesFileItem(1, "Save Preferences File"));
  ASSERT_TRUE(ChooseInDialog("Save Preferences File", saved)) << "the save dialog did not take the path";
  // The program writes the file after its dialog has gone: wait for it.
  ASSERT_TRUE(x_->WaitFor([&] { return fs::exists(saved) && fs::file_size(saved) >= sizeof(PrefsRecord); }, 100))
      << "the saved file was not written";
  EXPECT_EQ(fs::file_size(saved), sizeof(PrefsRecord));

  // Options > File Path Setup: a folder typed into the session field and Ok.
  ASSERT_TRUE(x_->MenuCommand("key alt+o", "Down Down Down Return",
                              [&] { return !x_->WindowNamed("Default File Path Setup", true).empty(); }))
      << "the path setup window did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int x = -1, y = -1;
  ASSERT_TRUE(x_->Origin(x_->WindowNamed("Default File Path Setup", true), x, y));
  HBITMAP plate = LoadSkinPiece("OBU_BkPlate_01");
  const SIZE plateSize = plate != nullptr ? BitmapSize(plate) : SIZE{180, 26};
  if (plate != nullptr) DeleteObject(plate);
  const int frameX = GetSystemMetrics(SM_CXDLGFRAME), frameY = GetSystemMetrics(SM_CYDLGFRAME);
  const int fieldX = x + frameX + 4 + plateSize.cx + 4 + 60;
  const int fieldY = y + frameY + SetupBarTop() + SETUP_FIRST_ROW_OFFSET + plateSize.cy / 2;
  const std::string folder = (x_->Dir() / "Shows Here").string();
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(fieldX) + " " + std::to_string(fieldY) + " click 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  x_->Run("xdotool key End shift+Home");
  x_->Run("xdotool type --delay 15 '" + folder + "'");
  const RECT& ok = kPathSetupButtons[PSB_OK - 1];
  x_->Run("xdotool mousemove " + std::to_string(x + frameX + (ok.left + ok.right) / 2) + " " +
      std::to_string(y + frameY + SetupBarTop() + (ok.top + ok.bottom) / 2) + " click 1");
  ASSERT_TRUE(x_->WaitWindow("Default File Path Setup", false)) << "Ok did not close the window";
  char stored[MAX_PATH] = "";
  SaveDefaultAndRead(offsetof(PrefsRecord, sessionFolder), stored, sizeof(stored));
  EXPECT_EQ(std::string(stored), folder + "/");

  // Open the saved file: the start folder is back. (Opening first closes the session, so it
  // comes before anything that marks the session changed.)
  ASSERT_TRUE(PreferencesFileItem(0, "Open Preferences File"));
  ASSERT_TRUE(ChooseInDialog("Open Preferences File", saved)) << "the open dialog did not take the path";
  SaveDefaultAndRead(offsetof(PrefsRecord, sessionFolder), stored, sizeof(stored));
  EXPECT_NE(std::string(stored), folder + "/");

  // Mixer > SampleRate > 48000: Save Default shows the change.
  // The menu command opens no window: its effect is read through Save Default, and the walk is
  // tried again when a loaded server lost its keys.
  int32_t rate = 0;
  for (int attempt = 0; attempt < 3 && rate != 48000; ++attempt) {
    ASSERT_TRUE(x_->MenuItem("key alt+m", "Right Down Return"));
    rate = SaveDefaultAndRead(offsetof(PrefsRecord, sampleRate));
  }
  EXPECT_EQ(rate, 48000);
}
}  // namespace
