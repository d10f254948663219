// Both editors on a virtual X server, hosted by a small program as the console hosts them and
// driven with xdotool: a drag on an equaliser band's gain slider changes the band's gain and the
// processed sound, and a hold-drag on the echo's delay field changes the delay.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "x_program.h"

namespace {

struct HostState {
  int x = 0, y = 0, w = 0, h = 0;
  std::map<int, int> params;
  double level = 0;
};

HostState ReadState(const std::filesystem::path& file) {
  HostState s;
  std::ifstream in(file);
  std::string word;
  while (in >> word) {
    if (word == "editor") {
      in >> s.x >> s.y >> s.w >> s.h;
    } else if (word == "param") {
      int p = 0, v = 0;
      in >> p >> v;
      s.params[p] = v;
    } else if (word == "level") {
      in >> s.level;
    }
  }
  return s;
}

// The library copied beside the host's working folder (its preferences file lies next to it),
// started with its editor open at (100, 100).
bool StartHost(XProgram& x, const char* library) {
  std::error_code error;
  std::filesystem::copy_file(std::filesystem::path(KUV_PROGRAM_DIR) / "Native_PlugIns" / library, x.Dir() / library,
                             std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  if (x.Spawn(std::string("env KUV_DISPLAY=x11 '") + KUV_FXEDITOR_HOST + "' ./" + library + " state.txt") <= 0)
    return false;
  return XProgram::WaitFor([&] {
    HostState s = ReadState(x.Dir() / "state.txt");
    return s.w > 0 && s.level > 0;
  });
}

TEST(EditorsOnX, ABandGainDragChangesTheGainAndTheProcessedSound) {
  ASSERT_EQ(XProgram::MissingTool(), "");
  XProgram x("kuv_fx_editors_on_x_eq");
  ASSERT_TRUE(x.StartServer());
  ASSERT_TRUE(StartHost(x, "Tarnel_FX_Eq64.so"));
  HostState before = ReadState(x.Dir() / "state.txt");
  EXPECT_EQ(before.x, 100);
  EXPECT_EQ(before.y, 100);
  EXPECT_EQ(before.w, 518);
  EXPECT_EQ(before.h, 205);
  // Band 7's slider (331, 39, 354, 139) with its handle at 50 (0 dB): drag it to the top (+15 dB).
  const int handleX = before.x + 342, handleY = before.y + 39 + 50;
  ASSERT_EQ(x.Run("xdotool mousemove " + std::to_string(handleX) + " " + std::to_string(handleY) +
                  " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(handleX) + " " +
                  std::to_string(handleY - 20) + " sleep 0.2 mousemove " + std::to_string(handleX) + " " +
                  std::to_string(handleY - 60) + " sleep 0.2 mouseup 1"),
            0);
  HostState after;
  EXPECT_TRUE(XProgram::WaitFor([&] {
    after = ReadState(x.Dir() / "state.txt");
    return after.params.count(8) && after.params[8] == 6 && after.level > before.level * 1.5;
  })) << "gain " << (after.params.count(8) ? after.params[8] : -1) << " level " << before.level << " -> "
      << after.level;
}

TEST(EditorsOnX, AHoldDragOnTheEchoDelayFieldChangesTheDelay) {
  ASSERT_EQ(XProgram::MissingTool(), "");
  XProgram x("kuv_fx_editors_on_x_echo");
  ASSERT_TRUE(x.StartServer());
  ASSERT_TRUE(StartHost(x, "Tarnel_FX_Echo64.so"));
  HostState before = ReadState(x.Dir() / "state.txt");
  EXPECT_EQ(before.w, 404);
  EXPECT_EQ(before.h, 199);
  // The left delay field (29, 30, 116, 51): held in its right half, then the cursor 8 pixels
  // above the middle raises the delay at every poll of the worker thread.
  const int fieldX = before.x + 100, middle = before.y + 30 + 10, right = before.x + 116;
  ASSERT_EQ(x.Run("xdotool mousemove " + std::to_string(fieldX) + " " + std::to_string(middle) +
                  " sleep 0.2 mousedown 1 sleep 0.6 mousemove " + std::to_string(right) + " " +
                  std::to_string(middle - 8) + " sleep 1.0 mouseup 1"),
            0);
  HostState after;
  EXPECT_TRUE(XProgram::WaitFor([&] {
    after = ReadState(x.Dir() / "state.txt");
    return after.params.count(2) && after.params[2] >= 200 + 16;
  })) << "delay " << (after.params.count(2) ? after.params[2] : -1);
}

}  // namespace
