// The built program on a virtual X server, connected to an I/O interface unit played by the
// peer: in the IOIH control view, opened from the View menu, a click on the gain step raises
// channel 1's gain to +31 (the value text changes and the unit receives the word), the 48 V and
// mic/line switches toggle, and the gain's value menu sets another gain. Fails, never skips,
// when a tool, the peer or a window is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {

const ControlRow& RowOf(int param, ControlHandler handler) {
  for (int i = 0; IoihClickRows[i].kind != -1; ++i)
    if (IoihClickRows[i].param == param && IoihClickRows[i].handler == handler) return IoihClickRows[i];
  static ControlRow none{};
  ADD_FAILURE() << "no IOIH row for parameter " << param;
  return none;
}

class IoihViewOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
  }
  void TearDown() override {
    x_.reset();
    FreeSkin();
    SetDefaultPreferences();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  // Preferences with device pair 1 and the interface unit at the peer's port.
  void WritePreferences(int port) {
    SetDefaultPreferences();
    gPrefs.touchScreenMode = 0;
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.ioihActive = 1;
    gPrefs.ioihPort = static_cast<uint16_t>(port);
    std::snprintf(gPrefs.ioihAddress, sizeof gPrefs.ioihAddress, "127.0.0.1");
    std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    out.close();
    SetDefaultPreferences();
  }
  // The report of the unit: one line per frame it received.
  std::string Report() {
    std::ifstream in(x_->Dir() / "unit.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int Frames(const std::string& line) {
    const std::string text = Report();
    int n = 0;
    for (size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1))
      if (at == 0 || text[at - 1] == '\n') ++n;
    return n;
  }
  std::vector<uint32_t> Pixels(int x, int y, int w, int h) { return x_->Capture(x, y, w, h).pixels; }
  bool Click(int x, int y) {
    return x_->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1") == 0;
  }
  std::unique_ptr<XProgram> x_;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(IoihViewOnXTest, TheViewStepsTogglesAndMenusTheInterfaceSettings) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  x_ = std::make_unique<XProgram>("kuv_ioih_view_on_x");
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  x_->Spawn(std::string("'") + KUV_IOIH_PEER + "' read port.txt unit.txt");
  int port = 0;
  ASSERT_TRUE(x_->WaitFor([&] { return (std::ifstream(x_->Dir() / "port.txt") >> port) && port > 0; }))
      << "the interface unit did not listen";
  WritePreferences(port);
  ASSERT_TRUE(x_->StartProgram()) << "the main window never showed";
  ASSERT_TRUE(x_->WaitFor([&] { return Frames("frame 50006 0") == 1; }, 300))
      << "the console did not connect and send its dump: " << Report();
  ASSERT_EQ(Frames("frame 50000 8 0 30"), 1) << "channel 1's gain in the dump";

  ASSERT_TRUE(x_->MenuCommand("key alt+v", "i", [&] { return !x_->WindowNamed("IOIH Control", true).empty(); }))
      << "View / IOIH Control did not open the view";
  int winX = 0, winY = 0, winW = 0, winH = 0;
  ASSERT_TRUE(x_->Geometry(x_->WindowNamed("IOIH Control", true), winX, winY, winW, winH));

  // The module's gain caption band, clear of the hot marker's bars, finds strip 1.
  const int stripW = SkinInfo(SB_IOIH_MODULE).bmWidth;
  const int bandTop = 18, bandH = 14, bandW = stripW - 4;
  std::vector<uint32_t> band;
  {
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, SkinHandle(SB_IOIH_MODULE));
    RECT r{2, bandTop, 2 + bandW, bandTop + bandH};
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    KuvReadDcPixels(memory, &r, pixels, w, h);
    SelectObject(memory, old);
    DeleteDC(memory);
    band.assign(pixels.begin(), pixels.end());
  }
  int originX = -1, originY = -1;
  ASSERT_TRUE(x_->WaitFor([&] {
    const XProgram::Shot s = x_->Capture(winX, winY, winW, winH);
    for (int y = 0; y + bandH <= s.height; ++y)
      for (int x = 0; x + bandW <= s.width; ++x)
        if (s.Holds(band, bandW, bandH, x, y)) {
          originX = winX + x - 2;
          originY = winY + y - bandTop;
          return true;
        }
    return false;
  })) << "no IOIH module on the screen";

  // The gain step's upper half: +31 in the value text and on the unit.
  const RECT text = IoihDisplayRows[0].drawRect;
  auto gainText = [&] {
    return Pixels(originX + text.left, originY + text.top, text.right - text.left + 1, text.bottom - text.top + 1);
  };
  const std::vector<uint32_t> at30 = gainText();
  ASSERT_FALSE(at30.empty());
  const ControlRow& step = RowOf(CP_IN_IOIH_GAIN, StepIoihValue);
  // A click the loaded server delivers with its release 200 ms late counts as held (it opens
  // the popup fader, which the release closes again): the click is then made again.
  bool stepped = false;
  for (int attempt = 0; attempt < 3 && !stepped; ++attempt) {
    ASSERT_TRUE(Click(originX + (step.hitRect.left + step.hitRect.right) / 2, originY + step.hitRect.top + 3));
    stepped = x_->WaitFor([&] { return Frames("frame 50000 8 0 31") == 1; }, 100);
  }
  EXPECT_TRUE(stepped) << Report();
  std::vector<uint32_t> at31;
  EXPECT_TRUE(x_->WaitFor([&] {
    at31 = gainText();
    return !at31.empty() && at31 != at30;
  }, 300)) << "the gain text did not change";

  // The 48 V and mic/line switches.
  for (int param : {static_cast<int>(CP_IN_IOIH_48V), static_cast<int>(CP_IN_IOIH_MIC_LINE)}) {
    const ControlRow& sw = RowOf(param, ToggleIoihSwitch);
    const std::string frame = "frame " + std::to_string(50000 + param - CP_IN_IOIH_GAIN) + " 8 0 1";
    ASSERT_TRUE(Click(originX + (sw.hitRect.left + sw.hitRect.right) / 2, originY + (sw.hitRect.top + sw.hitRect.bottom) / 2));
    EXPECT_TRUE(x_->WaitFor([&] { return Frames(frame) == 1; }, 300)) << "parameter " << param << ": " << Report();
  }

  // The gain's value menu: its first item, +10.
  const ControlRow& menu = RowOf(CP_IN_IOIH_GAIN, ShowIoihValueMenu);
  const std::string open = "mousemove " + std::to_string(originX + (menu.hitRect.left + menu.hitRect.right) / 2) + " " +
                           std::to_string(originY + (menu.hitRect.top + menu.hitRect.bottom) / 2) + " click 1";
  EXPECT_TRUE(x_->MenuCommand(open, "Down Return", [&] { return Frames("frame 50000 8 0 10") == 1; })) << Report();
  EXPECT_TRUE(x_->WaitFor([&] {
    const std::vector<uint32_t> now = gainText();
    return !now.empty() && now != at31 && now != at30;
  }, 300)) << "the gain text did not follow the menu";
}

}  // namespace
