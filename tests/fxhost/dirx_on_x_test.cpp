// The DirectX property window on a virtual X server: a host of the console's DirectX code opens
// the test gain filter's window through the dispatcher; the filter's page shows on the screen as
// its child with the gain bar at unity, and a drag across the page with the pointer halves the
// gain, the bar and the processed tone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "x_program.h"

namespace {
namespace fs = std::filesystem;

constexpr uint32_t kPageBack = 0x147814;  // RGB(20, 120, 20), the test page's background
constexpr uint32_t kPageBar = 0xF0C800;   // RGB(240, 200, 0), its gain bar

struct HostState {
  int wx = 0, wy = 0, ww = 0, wh = 0;
  int px = 0, py = 0, pw = 0, ph = 0;
  double gain = -1, level = 0;
  std::string messages;
};

HostState ReadState(const fs::path& file) {
  HostState s;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "window") words >> s.wx >> s.wy >> s.ww >> s.wh;
    else if (word == "page") words >> s.px >> s.py >> s.pw >> s.ph;
    else if (word == "gain") words >> s.gain;
    else if (word == "level") words >> s.level;
    else if (word == "message") s.messages += line + "\n";
  }
  return s;
}

// Pixels of the bar's colour along the page's row at y + 60.
int BarLength(XProgram& x, const HostState& s) {
  const XProgram::Shot shot = x.Capture(s.px, s.py + 60, s.pw, 1);
  if (shot.pixels.empty()) return -1;
  int n = 0;
  for (int i = 0; i < shot.width; ++i) n += (shot.At(i, 0) & 0xFFFFFF) == kPageBar;
  return n;
}

TEST(DirXOnX, ThePropertyWindowShowsTheFiltersPageAndADragChangesTheGain) {
  ASSERT_EQ(XProgram::MissingTool(), "");
  XProgram x("kuv_dx_on_x");
  fs::create_directories(x.Dir() / "DirectX_Filters");
  fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/DirectX_Filters/test_dx_filters.so",
                x.Dir() / "DirectX_Filters" / "test_dx_filters.so");
  fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/KUV64_Classes.reg", x.Dir() / "KUV64_Classes.reg");
  ASSERT_TRUE(x.StartServer()) << "the virtual X server did not start";
  ASSERT_GT(x.Spawn("env KUV_DISPLAY=x11 '" + std::string(KUV_DXWINDOW_HOST) + "' '" + x.Dir().string() + "' state.txt"), 0);

  HostState before;
  int bar = -1;
  // A loaded machine may take many seconds.
  ASSERT_TRUE(XProgram::WaitFor(
      [&] {
        before = ReadState(x.Dir() / "state.txt");
        if (before.pw <= 0 || before.level <= 0) return false;
        bar = BarLength(x, before);
        return bar == 300;
      },
      600))
      << "the page with the gain at unity never showed: bar " << bar << " " << before.messages;
  EXPECT_EQ(before.pw, 300);
  EXPECT_EQ(before.ph, 120);
  EXPECT_DOUBLE_EQ(before.gain, 1.0);
  EXPECT_TRUE(before.messages.empty()) << before.messages;
  // The page lies in the window, under the strip, centred under the 440-pixel face.
  EXPECT_GT(before.py, before.wy + 39);
  EXPECT_EQ(before.px - before.wx, (before.ww - 440) / 2 + 70);
  const XProgram::Shot page = x.Capture(before.px, before.py, before.pw, before.ph);
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_EQ(page.At(299, 10) & 0xFFFFFF, kPageBack);

  const std::string y = std::to_string(before.py + 60);
  ASSERT_EQ(x.Run("xdotool mousemove " + std::to_string(before.px + 30) + " " + y + " sleep 0.2 mousedown 1 sleep 0.2 " +
                  "mousemove " + std::to_string(before.px + 90) + " " + y + " sleep 0.2 mousemove " +
                  std::to_string(before.px + 150) + " " + y + " sleep 0.2 mouseup 1"),
            0);
  HostState after;
  EXPECT_TRUE(XProgram::WaitFor(
      [&] {
        after = ReadState(x.Dir() / "state.txt");
        return std::abs(after.gain - 0.5) < 1e-3 && std::abs(after.level - before.level / 2) < before.level * 0.01;
      },
      300))
      << "gain " << after.gain << " level " << before.level << " -> " << after.level;
  EXPECT_TRUE(XProgram::WaitFor([&] { return BarLength(x, after) == 150; }, 100)) << "bar " << BarLength(x, after);
}

}  // namespace
