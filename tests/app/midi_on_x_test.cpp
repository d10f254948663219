// The built program on a virtual X server driving and following a MIDI surface: a peer program
// holds the far end of virtual MIDI pair 1; the template is opened and MIDI control switched on
// from the menus; a fader message from the surface moves FOH input 1's fader and the surface gets
// the echo, and switching the output on sends it the controller's state.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "links/midi_control.h"
#include "prefs/prefs.h"
#include "model/model.h"
#include "ui_fixture.h"

namespace {
namespace fs = std::filesystem;

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

MidiControlRow FaderRow(bool out) {
  MidiControlRow r = BlankMidiControlRow();
  r.length = 3;
  r.codes[0] = 0xB0;
  r.codes[1] = 0x07;
  r.codes[2] = -2;
  r.port = -1;
  r.strip = out ? STRIP_ANY : 0;
  r.bank = out ? 0 : 8;
  r.kind = CK_INPUT;
  r.param = CP_IN_FADER;
  r.valueLow = 0;
  r.valueHigh = 400;
  r.midiLow = 0;
  r.midiHigh = 127;
  r.chain = out ? 0 : 1;  // control-in: echo the new value
  r.handler = 0;
  return r;
}

class MidiOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir_ = fs::temp_directory_path() / ("kuv_midi_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "midi");
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 3);
  }
  void TearDown() override {
    if (peer_ > 0) kill(peer_, SIGKILL);
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  pid_t Spawn(const std::string& command) {
    const std::string pidFile = (dir_ / "pid").string();
    const std::string line = "cd '" + dir_.string() + "' && DISPLAY=" + display_ + " KUV_MIDI_DIR='" +
                             (dir_ / "midi").string() + "' " + command + " > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (std::system(line.c_str()) != 0) return -1;
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    return pid;
  }
  int Run(const std::string& command) {
    return std::system(("DISPLAY=" + display_ + " " + command + " > /dev/null 2>&1").c_str());
  }
  void WriteProgramFolder() {
    for (const char* name : {"KUV64", "KUV64_Graphics.dll"})
      fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
    SetDefaultPreferences();
    gPrefs.midiControlInIds[0] = 0;
    gPrefs.midiControlOutIds[0] = 0;
    std::snprintf(gPrefs.midiControlInNames[0], 32, "Virtual MIDI In 1");
    std::snprintf(gPrefs.midiControlOutNames[0], 32, "Virtual MIDI Out 1");
    {
      std::ofstream out(dir_ / "KUV64.prf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    SetDefaultPreferences();
    // The template: one fader row each way.
    std::vector<uint8_t> image(256, 0);
    std::memcpy(image.data(), MIDI_TEMPLATE_MAGIC, sizeof(MIDI_TEMPLATE_MAGIC));
    const int32_t head[5] = {11, 2, 112, 2, 112};
    std::memcpy(image.data() + 128, head, sizeof head);
    auto add = [&](const char* tag, const MidiControlRow& row) {
      const MidiControlRow end = BlankMidiControlRow();
      image.insert(image.end(), tag, tag + 16);
      image.insert(image.end(), reinterpret_cast<const uint8_t*>(&row), reinterpret_cast<const uint8_t*>(&row) + 112);
      image.insert(image.end(), reinterpret_cast<const uint8_t*>(&end), reinterpret_cast<const uint8_t*>(&end) + 112);
    };
    add(MIDI_TEMPLATE_IN_TAG, FaderRow(false));
    add(MIDI_TEMPLATE_OUT_TAG, FaderRow(true));
    std::ofstream(dir_ / "surface.mct", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::string Report() {
    std::ifstream in(dir_ / "report.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits until the report holds text (after `from`).
  bool ReportHas(const std::string& text, size_t from = 0, int tenths = 150) {
    for (int i = 0; i < tenths; ++i) {
      const std::string r = Report();
      if (r.size() > from && r.find(text, from) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  bool WindowNamed(const char* name) {
    for (int i = 0; i < 100; ++i) {
      if (Run(std::string("xdotool search --name '") + name + "'") == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  fs::path dir_;
  std::string display_;
  pid_t program_ = -1, server_ = -1, peer_ = -1;
};

TEST_F(MidiOnXTest, ASurfaceDrivesTheFaderAndFollowsTheConsole) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  WriteProgramFolder();
  server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    up = Run("xwininfo -root") == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(up) << "the virtual X server did not start";
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 KUV_VIRTUAL_MIDI=2 KUV_MIDI_SEQ=0 ./KUV64");
  ASSERT_GT(program_, 0);
  ASSERT_TRUE(WindowNamed("^KUV$")) << "the program did not come up";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::string send = (dir_ / "send.txt").string();
  std::ofstream(send).close();
  peer_ = Spawn(std::string("'") + KUV_MIDI_SURFACE + "' 0 '" + (dir_ / "report.txt").string() + "' 120 '" + send + "'");
  ASSERT_GT(peer_, 0);
  ASSERT_TRUE(ReportHas("connected")) << "the surface did not reach the console's MIDI pair";

  // File / Midi-Control Template File / Open, the template's path typed into the dialog.
  ASSERT_EQ(Run("xdotool key alt+f"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Run("xdotool key Down Down Down Down Down Down Down Down Right Return"), 0);  // from "&Open Mix Session"
  ASSERT_TRUE(WindowNamed("Open Midi-Control Template")) << "the template dialog did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Run("xdotool type --delay 5 '" + (dir_ / "surface.mct").string() + "'"), 0);
  ASSERT_EQ(Run("xdotool key Return"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // &Smpte/Midi / Midi-Control Out Active, then In Active: switching the output on sends the
  // controller its state, the strips' faders among it.
  ASSERT_EQ(Run("xdotool key alt+s"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Run("xdotool key Down Down Down Down Return"), 0);  // the menu opens on its first item
  EXPECT_TRUE(ReportHas("B0 07 ")) << "no controller state after switching the output on\n" << Report();
  ASSERT_EQ(Run("xdotool key alt+s"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Run("xdotool key Down Down Down Return"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // The surface's fader at 100: the console moves input 1's fader and echoes its position.
  const size_t mark = Report().size();
  std::ofstream(send, std::ios::app) << "B0 07 64\n";
  EXPECT_TRUE(ReportHas("B0 07 6", mark) || ReportHas("B0 07 5", mark))
      << "the surface got no echo of its fader\n" << Report().substr(mark);

  // Options / Midi Device Setup, named after the template; Ok reopens the ports and the
  // surface gets the controller's state again.
  ASSERT_EQ(Run("xdotool key alt+o"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(Run("xdotool key Down Return"), 0);
  ASSERT_TRUE(WindowNamed("Midi Device Setup  \\[ surface.mct \\]")) << "the Midi Device Setup did not open";
  const std::string geometry = (dir_ / "geometry.txt").string();
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool search --name 'Midi Device Setup' getwindowgeometry --shell > '" +
                         geometry + "' 2> /dev/null").c_str()), 0);
  int x = -1, y = -1;
  std::ifstream in(geometry);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("X=", 0) == 0) x = std::atoi(line.c_str() + 2);
    if (line.rfind("Y=", 0) == 0) y = std::atoi(line.c_str() + 2);
  }
  ASSERT_GE(x, 0);
  const RECT& ok = kMidiSetupButtons[MSB_OK - 1];
  const int frame = 3;  // the dialog frame around the client area
  const size_t before = Report().size();
  ASSERT_EQ(Run("xdotool mousemove " + std::to_string(x + frame + (ok.left + ok.right) / 2) + " " +
                std::to_string(y + frame + gTitleBarHeight + (ok.top + ok.bottom) / 2) + " click 1"),
            0);
  // The closing state names the eight strips' faders, the state after the reopen names them again.
  auto faders = [&] {
    const std::string r = Report();
    int n = 0;
    for (size_t at = r.find("B0 07 ", before); at != std::string::npos; at = r.find("B0 07 ", at + 1)) ++n;
    return n;
  };
  for (int i = 0; i < 150 && faders() < 16; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GE(faders(), 16) << "no controller state after the reopen\n" << Report().substr(before);
  bool closed = false;
  for (int i = 0; i < 50 && !closed; ++i) {
    closed = Run("xdotool search --name 'Midi Device Setup'") != 0;
    if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(closed) << "the Midi Device Setup stayed open";
}

}  // namespace
