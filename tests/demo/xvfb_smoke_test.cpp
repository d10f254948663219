// The demo under a virtual X server: its main window, clicked through the server, must show on
// the display exactly what the headless backend renders for the same scene.
#include <gtest/gtest.h>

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

TEST(XvfbSmoke, DemoWindowOnTheServerMatchesTheHeadlessRendering) {
  if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run is not installed";
  std::string dir = testing::TempDir();
  std::string headless = dir + "kuvdemo_headless.bmp", onX = dir + "kuvdemo_x11.bmp";
  std::filesystem::remove(headless);
  std::filesystem::remove(onX);
  std::string demo = std::string("'") + KUV_DEMO_PATH + "'";
  ASSERT_EQ(RunCommand("timeout 60 env KUV_DISPLAY=headless KUV_SCREEN=1280x1024 " + demo + " --smoke '" + headless + "'"), 0);
  ASSERT_EQ(RunCommand("timeout 60 env KUV_DISPLAY=x11 xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' " + demo + " --smoke '" +
                onX + "'"),
            0);
  auto a = ReadFile(headless), b = ReadFile(onX);
  ASSERT_GT(a.size(), 54u);
  ASSERT_EQ(a.size(), b.size()) << "the window sizes differ";
  // Both are 24-bit bottom-up BMP files written the same way: equal bytes, equal pixels.
  size_t first = 0;
  while (first < a.size() && a[first] == b[first]) first++;
  EXPECT_EQ(first, a.size()) << "first difference at byte " << first;
}

}  // namespace
