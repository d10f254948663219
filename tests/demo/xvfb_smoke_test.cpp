// The demo under a virtual X server: its main window, clicked through the server, must show on
// the display exactly what the headless backend renders for the same scene; so must the screen
// around its menus, its dropped combo box and its open dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / program)) return true;
  }
  return false;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The command's wait status: 0 when it exited with status 0 (the exit status is status / 256).
int RunCommand(const std::string& command) { return std::system(command.c_str()); }

// Byte for byte: both are 24-bit bottom-up BMP files written the same way, so equal bytes are
// equal pixels.
void ExpectSameImage(const std::string& headless, const std::string& onX) {
  auto a = ReadFile(headless), b = ReadFile(onX);
  ASSERT_GT(a.size(), 54u) << headless;
  ASSERT_EQ(a.size(), b.size()) << onX << ": the captured sizes differ";
  size_t first = 0;
  while (first < a.size() && a[first] == b[first]) first++;
  EXPECT_EQ(first, a.size()) << onX << ": first difference at byte " << first;
}

// A virtual X server with a black desktop (the headless side composes windows over black).
// Each test process looks for a free display number from its own start, so servers started at
// once by parallel tests never race for the same number.
const std::string kXvfb = "xvfb-run -a -n " + std::to_string(100 + (getpid() % 800) * 10) +
                          " -s '-screen 0 1280x1024x24 -nolisten tcp -br' ";

TEST(XvfbSmoke, DemoWindowOnTheServerMatchesTheHeadlessRendering) {
  if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = testing::TempDir();
  std::string headless = dir + "kuvdemo_headless.bmp", onX = dir + "kuvdemo_x11.bmp";
  std::filesystem::remove(headless);
  std::filesystem::remove(onX);
  std::string demo = std::string("'") + KUV_DEMO_PATH + "'";
  ASSERT_EQ(RunCommand("timeout 60 env KUV_DISPLAY=headless KUV_SCREEN=1280x1024 " + demo + " --smoke '" + headless + "'"), 0);
  ASSERT_EQ(RunCommand("timeout 60 env KUV_DISPLAY=x11 " + kXvfb + demo + " --smoke '" + onX + "'"), 0);
  ExpectSameImage(headless, onX);
}

// The menu bar's File menu, the open dialog on a folder of known files, the edit field typed
// into, the combo box dropped and the two-column popup menu: each scene captured from the
// screen (the popups are windows of their own) while it is open.
TEST(XvfbSmoke, MenusControlsAndOpenDialogOnTheServerMatchTheHeadlessRendering) {
  if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run is not installed";
  namespace fs = std::filesystem;
  std::string dir = testing::TempDir();
  fs::path folder = fs::path(dir) / "kuvdemo_files";
  fs::remove_all(folder);
  fs::create_directories(folder / "sets");
  for (const char* name : {"alpha.kmx", "beta.kmx", "gamma.kmx", "notes.txt"}) std::ofstream(folder / name) << name;
  const char* scenes[] = {"menu", "dialog", "combo", "popup", "main"};
  std::string headless = dir + "kuvdemo_controls_headless", onX = dir + "kuvdemo_controls_x11";
  for (const char* scene : scenes) {
    fs::remove(headless + "-" + scene + ".bmp");
    fs::remove(onX + "-" + scene + ".bmp");
  }
  std::string demo = std::string("'") + KUV_DEMO_PATH + "' --smoke-controls '" + folder.string() + "' ";
  ASSERT_EQ(RunCommand("timeout 30 env KUV_DISPLAY=headless KUV_SCREEN=1280x1024 " + demo + "'" + headless + "'"), 0);
  ASSERT_EQ(RunCommand("timeout 30 env KUV_DISPLAY=x11 " + kXvfb + demo + "'" + onX + "'"), 0);
  for (const char* scene : scenes) ExpectSameImage(headless + "-" + scene + ".bmp", onX + "-" + scene + ".bmp");
  fs::remove_all(folder);
}

}  // namespace
