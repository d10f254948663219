// Scene recall in the built program on a virtual X server: the program starts with a session
// named on its command line whose first scene fades FOH input 1 up over 10 seconds; the engine
// runs on virtual devices (a right click on the lamp); Space recalls the scene, and the session
// saved with Ctrl+S mid-fade and after it holds a fader strictly between and then the scene's
// value; Alt+Space in the Full view recalls the next scene (auto-advance moved there) at once.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/skin/skin.h"
#include "files/files.h"
#include "files/mix_fixture.h"
#include "files/scene_fixture.h"
#include "ui_fixture.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int x, int y, int w, int h) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  RECT r{x, y, x + w, y + h};
  std::vector<DWORD> pixels;
  int pw = 0, ph = 0;
  KuvReadDcPixels(memory, &r, pixels, pw, ph);
  SelectObject(memory, old);
  DeleteDC(memory);
  return pixels;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

constexpr size_t kFohInput1Fader = 512 + 16 + 127 * 4;  // in a session file

class ScenesOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
  }
  void TearDown() override {
    x_.reset();
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  // The program folder: preferences naming a virtual device each way with auto-advance on, and
  // the session with its two scenes (faders 300 and 100, each over 10 seconds).
  void WriteProgramFolder() {
    x_ = std::make_unique<XProgram>("kuv_scenes_on_x");
    SetDefaultPreferences();
    gPrefs.touchScreenMode = 0;
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    gPrefs.autoAdvance = 1;
    gPrefs.disableSpaceRecall = 0;
    {
      std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    SetDefaultPreferences();
    fs::create_directories(x_->Dir() / "Mix" / "Scenes");
    MixFixture session;
    session.session = true;
    session.sceneCount = 2;
    WriteFile(Session(), session.Build());
    for (int s = 0; s < 2; ++s) {
      SceneFixture scene;
      scene.flags = {145, RECALL_MIXER_FIRST};
      scene.fadeMs = 10000;
      scene.param = [s](int m, int fc, int p) { return m == 0 && fc == 0 && p == CP_IN_FADER ? (s == 0 ? 300 : 100) : 0; };
      char name[32];
      std::snprintf(name, sizeof name, "Scene %03d.scn", s + 1);
      WriteFile(x_->Dir() / "Mix" / "Scenes" / name, scene.Build());
    }
  }
  fs::path Session() const { return x_->Dir() / "Mix" / "Show.mxs"; }
  // The button bar's top-left corner on the screen.
  bool FindBar() {
    const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
    const int barW = lamp.right + 1, barH = lamp.bottom + 1;
    const std::vector<DWORD> barPatch = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, 0, 0, barW, barH);
    return XProgram::WaitFor([&] {
      const XProgram::Shot screen = x_->Capture(0, 0, 640, 120);
      for (int y = 0; y + barH <= screen.height; ++y)
        for (int x = 0; x + barW <= screen.width; ++x)
          if (screen.Holds(barPatch, barW, barH, x, y)) {
            barX_ = x;
            barY_ = y;
            return true;
          }
      return false;
    });
  }
  // Ctrl+S in the main window, and the fader the saved session holds (-1 when no save came).
  int32_t SavedFader() {
    const auto stamp = fs::last_write_time(Session());
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_->Run("xdotool windowfocus --sync " + main_ + " key ctrl+s");
      if (XProgram::WaitFor([&] { return fs::last_write_time(Session()) != stamp; }, 100)) break;
    }
    if (fs::last_write_time(Session()) == stamp) return -1;
    std::ifstream in(Session(), std::ios::binary);  // replaced whole by a rename
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < kFohInput1Fader + 4) return -1;
    int32_t fader;
    std::memcpy(&fader, &bytes[kFohInput1Fader], 4);
    return fader;
  }

  std::unique_ptr<XProgram> x_;
  std::string main_;
  int barX_ = -1, barY_ = -1;
};

TEST_F(ScenesOnXTest, SpaceFadesTheCurrentSceneInEngineTimeAndAltSpaceRecallsAtOnce) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  WriteProgramFolder();
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2", "'" + Session().string() + "'")) << "the program did not start";
  main_ = x_->WindowNamed("KUV");
  ASSERT_TRUE(FindBar()) << "the button bar never showed on the server";

  // View / Full Mixer from the keyboard: Alt+V opens the View menu, F its first item.
  ASSERT_TRUE(x_->MenuCommand("key alt+v", "f", [&] { return x_->Run("xwininfo -name 'F Mixer'") == 0; }))
      << "View / Full Mixer did not open the Full view";
  const std::string full = x_->WindowNamed("F Mixer");
  ASSERT_FALSE(full.empty());

  // The engine starts on the virtual devices: its lamp lights.
  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh);
  const int lampX = barX_ + lamp.left, lampY = barY_ + lamp.top;
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(lampX + lw / 2) + " " + std::to_string(lampY + lh / 2) +
                    " click 3"),
            0);
  ASSERT_TRUE(XProgram::WaitFor([&] { return x_->Capture(0, 0, 640, 120).Holds(lit, lw, lh, lampX, lampY); }, 150))
      << "the engine did not start";
  ASSERT_EQ(SavedFader(), 0) << "the session's fader before the recall";

  // Space: the first scene fades in over 10 seconds.
  ASSERT_EQ(x_->Run("xdotool windowfocus --sync " + main_ + " key space"), 0);
  const auto pressed = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const int32_t during = SavedFader();
  EXPECT_GT(during, 0) << "the fade did not start";
  EXPECT_LT(during, 300) << "the fader jumped to the scene's value";
  ASSERT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10)) << "the save came after the fade";
  std::this_thread::sleep_for(std::chrono::seconds(10) - (std::chrono::steady_clock::now() - pressed));
  int32_t after = -1;
  EXPECT_TRUE(XProgram::WaitFor([&] { return (after = SavedFader()) == 300; }, 100)) << "the fader ended at " << after;

  // Alt+Space in the Full view: the next scene at once.
  ASSERT_EQ(x_->Run("xdotool windowfocus --sync " + full + " key alt+space"), 0);
  EXPECT_EQ(SavedFader(), 100) << "Alt+Space did not recall the next scene at once";
  EXPECT_FALSE(XProgram::Ended(x_->Program())) << "the program ended";
}

}  // namespace
