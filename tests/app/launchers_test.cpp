// The launchers: the help page and the release notes go to xdg-open as one argument each, the
// on-screen keyboard runs the command its setting names, and a missing helper does nothing.
// A recorder program stands in for each helper, found through PATH.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_fixture.h"

namespace fs = std::filesystem;

namespace {

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kuv_launchers_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // A program folder whose name needs quoting: blanks, a quote and a backslash.
    program_ = dir_ / "Console \"Main\" a\\b";
    fs::create_directories(program_);
    fs::create_directories(dir_ / "bin");
    for (const char* name : {"xdg-open", "my-osk", "onboard"}) fs::create_symlink(KUV_ARGV_RECORDER, dir_ / "bin" / name);
    out_ = dir_ / "argv.txt";
    setenv("KUV_ARGV_OUT", out_.c_str(), 1);
    oldPath_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
    std::memcpy(savedFolder_, gProgramFolder, sizeof(savedFolder_));
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", program_.c_str());
  }
  void TearDown() override {
    std::memcpy(gProgramFolder, savedFolder_, sizeof(savedFolder_));
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("KUV_OSK_COMMAND");
    unsetenv("KUV_ARGV_OUT");
    fs::remove_all(dir_);
  }
  // The recorded program name and arguments, once the recorder has written them.
  std::vector<std::string> Recorded() {
    for (int i = 0; i < 500 && !fs::exists(out_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> lines;
    std::ifstream f(out_);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    fs::remove(out_);
    return lines;
  }

  fs::path dir_, program_, out_;
  std::string oldPath_;
  char savedFolder_[MAX_PATH];
};

TEST_F(LauncherTest, DocumentsOpenThroughXdgOpenAsOneArgument) {
  OpenHelp();
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"xdg-open", (program_ / "KUV64_Help.html").string()}));
  ShowReleaseNotes();
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"xdg-open", (program_ / "KUV64_Info.txt").string()}));
  // The opener has ended: help opens again.
  for (int i = 0; i < 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  OpenHelp();
  EXPECT_EQ(Recorded().size(), 2u);
}

TEST_F(LauncherTest, OnScreenKeyboardRunsTheCommandOfItsSetting) {
  struct Case {
    const char* setting;  // null: not set
    std::vector<std::string> argv;
  } cases[] = {
      {nullptr, {"onboard"}},
      {"", {"onboard"}},
      {"my-osk --layout \"Full Keyboard\" $HOME;x", {"my-osk", "--layout", "Full Keyboard", "$HOME;x"}},
  };
  for (const Case& c : cases) {
    if (c.setting) setenv("KUV_OSK_COMMAND", c.setting, 1);
    else unsetenv("KUV_OSK_COMMAND");
    OpenOnScreenKeyboard();
    EXPECT_EQ(Recorded(), c.argv) << (c.setting ? c.setting : "(unset)");
  }
}

TEST_F(LauncherTest, AMissingHelperDoesNothing) {
  setenv("PATH", "/nonexistent-kuv", 1);
  setenv("KUV_OSK_COMMAND", "no-such-keyboard-kuv", 1);
  OpenHelp();
  ShowReleaseNotes();
  OpenOnScreenKeyboard();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(out_));
  // Nothing is remembered from the failed start: with the helper back, help opens.
  setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  OpenHelp();
  EXPECT_EQ(Recorded().size(), 2u);
}

TEST(ProgramDocuments, TheBuildPutsHelpAndReleaseNotesInTheProgramFolder) {
  for (const char* name : {HELP_FILE_NAME, RELEASE_NOTES_FILE_NAME}) {
    const fs::path doc = fs::path(KUV_PROGRAM_DIR) / name;
    EXPECT_TRUE(fs::is_regular_file(doc)) << doc;
    EXPECT_GT(fs::file_size(doc), 100u) << doc;
  }
}

}  // namespace
