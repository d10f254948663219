// The built program on a virtual X server driving and following a MIDI surface: a peer program
// holds the far end of virtual MIDI pair 1; the template is opened and MIDI control switched on
// from the menus; a fader message from the surface moves FOH input 1's fader and the surface gets
// the echo, and switching the output on sends it the controller's state.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "links/midi_control.h"
#include "prefs/prefs.h"
#include "model/model.h"
#include "ui_fixture.h"
#include "x_program.h"

namespace {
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
    x_ = std::make_unique<XProgram>("kuv_midi_on_x");
    std::filesystem::create_directories(x_->Dir() / "midi");
  }
  void TearDown() override {
    x_.reset();
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  // Where the console and the surface find the virtual MIDI pairs.
  std::string MidiDir() { return "KUV_MIDI_DIR='" + (x_->Dir() / "midi").string() + "'"; }
  void WriteProgramFolder() {
    SetDefaultPreferences();
    gPrefs.midiControlInIds[0] = 0;
    gPrefs.midiControlOutIds[0] = 0;
    std::snprintf(gPrefs.midiControlInNames[0], 32, "Virtual MIDI In 1");
    std::snprintf(gPrefs.midiControlOutNames[0], 32, "Virtual MIDI Out 1");
    {
      std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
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
    std::ofstream(x_->Dir() / "surface.mct", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  std::string Report() {
    std::ifstream in(x_->Dir() / "report.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits until the report holds text (after `from`); with no tenths, whether it holds it now.
  bool ReportHas(const std::string& text, size_t from = 0, int tenths = 150) {
    return XProgram::WaitFor([&] {
      const std::string r = Report();
      return r.size() > from && r.find(text, from) != std::string::npos;
    }, tenths);
  }
  std::unique_ptr<XProgram> x_;
};

TEST_F(MidiOnXTest, ASurfaceDrivesTheFaderAndFollowsTheConsole) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  WriteProgramFolder();
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2 KUV_VIRTUAL_MIDI=2 KUV_MIDI_SEQ=0 " + MidiDir()))
      << "the program did not come up";
  const std::string send = (x_->Dir() / "send.txt").string();
  std::ofstream(send).close();
  // The surface waits for the console's pair to appear.
  ASSERT_GT(x_->Spawn("env " + MidiDir() + " '" + KUV_MIDI_SURFACE + "' 0 '" + (x_->Dir() / "report.txt").string() +
                      "' 120 '" + send + "'"),
            0);
  ASSERT_TRUE(ReportHas("connected")) << "the surface did not reach the console's MIDI pair";

  // File / Midi-Control Template File / Open, the template's path typed into the dialog.
  ASSERT_TRUE(x_->MenuCommand("key alt+f", "Down Down Down Down Down Down Down Down Right Return",  // from "&Open Mix Session"
                              [&] { return !x_->WindowNamed("Open Midi-Control Template").empty(); }))
      << "the template dialog did not open";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(x_->Run("xdotool type --delay 5 '" + (x_->Dir() / "surface.mct").string() + "'"), 0);
  ASSERT_EQ(x_->Run("xdotool key Return"), 0);
  ASSERT_TRUE(x_->WaitFor([&] { return x_->WindowNamed("Open Midi-Control Template").empty(); }))
      << "the template dialog stayed open";

  // &Smpte/Midi / Midi-Control Out Active, then In Active: switching the output on sends the
  // controller its state, the strips' faders among it.
  ASSERT_TRUE(x_->MenuItem("key alt+s", "Down Down Down Down Return"));  // the menu opens on its first item
  EXPECT_TRUE(ReportHas("B0 07 ")) << "no controller state after switching the output on\n" << Report();
  ASSERT_TRUE(x_->MenuItem("key alt+s", "Down Down Down Return"));

  // The surface's fader at 100: the console moves input 1's fader and echoes its position.
  const size_t mark = Report().size();
  // Sent again every few seconds: the input may switch on a moment after its menu closed.
  int waited = 0;
  EXPECT_TRUE(XProgram::WaitFor([&] {
    if (waited++ % 30 == 0) std::ofstream(send, std::ios::app) << "B0 07 64\n";
    return ReportHas("B0 07 6", mark, 0) || ReportHas("B0 07 5", mark, 0);
  }, 150))
      << "the surface got no echo of its fader\n" << Report().substr(mark);

  // Options / Midi Device Setup, named after the template; Ok reopens the ports and the
  // surface gets the controller's state again.
  const std::string setup = "Midi Device Setup  \\[ surface.mct \\]";
  ASSERT_TRUE(x_->MenuCommand("key alt+o", "Down Return", [&] { return !x_->WindowNamed(setup, true).empty(); }))
      << "the Midi Device Setup did not open";
  int x = -1, y = -1;
  ASSERT_TRUE(x_->Origin(x_->WindowNamed(setup, true), x, y));
  ASSERT_GE(x, 0);
  const RECT& ok = kMidiSetupButtons[MSB_OK - 1];
  const int frame = 3;  // the dialog frame around the client area
  const size_t before = Report().size();
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(x + frame + (ok.left + ok.right) / 2) + " " +
                std::to_string(y + frame + gTitleBarHeight + (ok.top + ok.bottom) / 2) + " click 1"),
            0);
  // The closing state names the eight strips' faders, the state after the reopen names them again.
  auto faders = [&] {
    const std::string r = Report();
    int n = 0;
    for (size_t at = r.find("B0 07 ", before); at != std::string::npos; at = r.find("B0 07 ", at + 1)) ++n;
    return n;
  };
  x_->WaitFor([&] { return faders() >= 16; }, 150);
  EXPECT_GE(faders(), 16) << "no controller state after the reopen\n" << Report().substr(before);
  const bool closed = x_->WaitFor([&] { return x_->WindowNamed("Midi Device Setup.*").empty(); }, 50);
  EXPECT_TRUE(closed) << "the Midi Device Setup stayed open";
}

}  // namespace
