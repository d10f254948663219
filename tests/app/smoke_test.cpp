// Start and quit: the built program starts on an X display (Xvfb), shows its main window and
// exits with 0 when the window is closed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_fixture.h"

namespace {
TEST(Smoke, TheProgramStartsOnAnXDisplayAndQuitsCleanlyWhenItsWindowCloses) {
  for (const char* tool : {"/usr/bin/xvfb-run", "/usr/bin/xdotool", "/usr/bin/xwininfo"})
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string program = std::string(KUV_PROGRAM_DIR) + "/KUV64";
  ASSERT_TRUE(std::filesystem::exists(program));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kuv_app_smoke_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string script = (dir / "run.sh").string(), result = (dir / "status").string();
  std::filesystem::remove(result);
  {
    // Status 77: the main window never reached the X server within a minute (a loaded machine
    // may take seconds to start the program; the display is there, so that is a failure).
    std::ofstream out(script);
    out << "unset KUV_DISPLAY\n"
        << "\"" << program << "\" & pid=$!\n"
        << "found=\n"
        << "for i in $(seq 1 600); do\n"
        << "  if xwininfo -root -tree | grep -q '\"kuv64\" \"KUV64\"'; then found=1; break; fi\n"
        << "  sleep 0.1\n"
        << "done\n"
        << "if [ -z \"$found\" ]; then kill $pid; wait $pid; echo 77 > \"" << result << "\"; exit 0; fi\n"
        // The window can reach the server before the program has given it the input focus:
        // a key sent in between is lost, so the key is sent again until the program ends.
        << "for i in $(seq 1 20); do\n"
        << "  xdotool mousemove 300 40 key alt+F4\n"
        << "  sleep 0.5\n"
        << "  xwininfo -root -tree | grep -q '\"kuv64\" \"KUV64\"' || break\n"
        << "done\n"
        << "wait $pid\n"
        << "echo $? > \"" << result << "\"\n";
  }
  const std::string command =
      "timeout 180 xvfb-run -a -n " + std::to_string(100 + (getpid() % 800) * 10 + 5) +
      " -s '-screen 0 1920x1080x24' sh '" + script + "' > /dev/null 2>&1";
  (void)std::system(command.c_str());
  int status = -1;
  std::ifstream(result) >> status;
  std::filesystem::remove_all(dir);
  ASSERT_NE(status, 77) << "the program showed no X window within a minute";
  EXPECT_EQ(status, 0);
}
}  // namespace
