// The session commands in the built program on a virtual X server: the File menu opens a mix
// template and saves the console as a session, which is closed, opened again and saved as a
// copy, each file through the program's own dialog typed into; the copy holds the same bytes,
// and the recent popup reopens a session for Ctrl+S.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "prefs/prefs.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class SessionsOnXTest : public ::testing::Test {
 protected:
  void TearDown() override { x_.reset(); }
  // The click on the menu bar's File title.
  std::string FileTitleClick() {
    return "mousemove " + std::to_string(mainX_ + 12) + " " + std::to_string(mainY_ + 8) + " click 1";
  }
  // Runs a File menu command that opens a file dialog, types the path into it and accepts it;
  // returns once the dialog and the menu are gone.
  void FileDialogCommand(const std::string& keys, const fs::path& path) {
    const int before = x_->ShownWindows();
    ASSERT_TRUE(x_->MenuCommand(FileTitleClick(), keys, [&] { return !DialogWindow().empty(); })) << "no file dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(x_->Run("xdotool key --delay 30 ctrl+a BackSpace"), 0);
    ASSERT_EQ(x_->Run("xdotool type --delay 20 '" + path.string() + "'"), 0);
    ASSERT_EQ(x_->Run("xdotool key Return"), 0);
    ASSERT_TRUE(x_->WaitFor([&] { return DialogWindow().empty(); })) << "the file dialog stayed open";
    ASSERT_TRUE(x_->WaitFor([&] { return x_->ShownWindows() <= before; })) << "a window stayed open";
  }
  std::string DialogWindow() {
    for (const char* title :
         {"Save Session File As...", "Save Session File Copy As...", "Open Session File", "Open Mix Template File"}) {
      std::string id = x_->WindowNamed(title);
      if (!id.empty()) return id;
    }
    return "";
  }

  std::unique_ptr<XProgram> x_;
  int mainX_ = 0, mainY_ = 0;
};

TEST_F(SessionsOnXTest, FileMenuSavesClosesOpensAndCopiesSessions) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  x_ = std::make_unique<XProgram>("kuv_sessions_on_x");
  const fs::path dir = x_->Dir();
  fs::create_directories(dir / "Mix");
  fs::create_directories(dir / "Configuration");
  {
    SetDefaultPreferences();
    std::ofstream out(dir / "KUV64.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
  }
  // A template written by a console with one input: every word of it 1.
  const fs::path fixture = dir / "Mix" / "fixture.mxt";
  fs::copy_file(fs::path(KUV_SOURCE_DIR) / "tests/fuzz/seeds/mixtemplate/one_input.mxt", fixture);

  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram()) << "no main window";
  ASSERT_TRUE(x_->Origin(x_->WindowNamed("KUV", true), mainX_, mainY_));

  const fs::path show = dir / "Mix" / "Show.mxs", copy = dir / "Copy.mxs";
  FileDialogCommand("Down Down Down Down Down Down Down Down Right Return", fixture);  // Mix Template File > Open
  FileDialogCommand("a", dir / "Mix" / "Show");  // Save Mix Session As...
  ASSERT_TRUE(x_->WaitFor([&] { return fs::exists(show); })) << "the session was not saved";
  const std::vector<char> saved = Bytes(show);
  EXPECT_EQ(std::string(&saved[0]), "KUV - VIRTUAL - MIX SESSION");
  int32_t fader = 0;
  std::memcpy(&fader, &saved[528 + 127 * 4], 4);
  EXPECT_EQ(fader, 1) << "the template's input 1 fader is not in the session";
  EXPECT_EQ(std::string(&saved[512 + 16 + 2550000 + 16]), "L0") << "the template's label is not in the session";


  FileDialogCommand("o", show);  // Open Mix Session (saved: no question)
  FileDialogCommand("Down Down Down Down Down Down Down Return", copy);  // Save Mix Session Copy As...
  ASSERT_TRUE(x_->WaitFor([&] { return fs::exists(copy); })) << "the copy was not saved";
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
  std::vector<char> recent = Bytes(dir / "Configuration" / "RecentSessionList.ini");
  ASSERT_EQ(recent.size(), 7800u);
  EXPECT_EQ(std::string(&recent[0]), show.string());
  FileDialogCommand("o", copy);  // another session is current: Copy, then Show in the list
  fs::remove(show);
  fs::copy_file(copy, show);
  const auto stamp = fs::last_write_time(show);
  // File > Recent opens a popup of its own; its entry closes it. Keys lost by a loaded server
  // leave the popup open: it is closed and the walk tried again.
  const int base = x_->ShownWindows();
  bool chosen = false;
  for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
    if (attempt > 0) {
      x_->Run("xdotool key Escape Escape Escape");
      x_->WaitFor([&] { return x_->ShownWindows() <= base; }, 30);
    }
    if (!x_->MenuCommand(FileTitleClick(), "r", [&] { return x_->ShowsNewSinceMenu(); })) continue;
    ASSERT_EQ(x_->Run("xdotool key --delay 250 Down Down Down Return"), 0);  // the heading, entries 1 and 2
    chosen = x_->WaitFor([&] { return x_->ShownWindows() <= base; }, 80);
  }
  ASSERT_TRUE(chosen) << "the recent popup did not open or did not take its entry";
  // Ctrl+S saves the reopened session over its file.
  ASSERT_EQ(x_->Run("xdotool key ctrl+s"), 0);
  EXPECT_TRUE(x_->WaitFor([&] { return fs::exists(show) && fs::last_write_time(show) != stamp; }))
      << "the recent entry did not reopen the session for Ctrl+S";
  EXPECT_EQ(kill(x_->Program(), 0), 0) << "the program ended";
}

}  // namespace
