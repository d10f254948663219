// The built program on a virtual X server: given a device by its preferences file, a right click
// on the button bar's engine lamp starts the engine (the lamp lights on the server's screen) and
// a second one stops it (the bar's own image again); the current-mixer caption and the solo
// lamp show what they stand for at once; the main window carries its name on the server, and
// under a window manager it is a managed window that the manager can close.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/skin/skin.h"
#include "ui_fixture.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {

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

class EngineOnXTest : public UiTest {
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
  // What the server shows in the screen's top-left corner.
  XProgram::Shot Capture() { return x_->Capture(0, 0, 640, 120); }
  // The program folder: a preferences file naming one device each way (the program and its
  // graphics are copied when it starts).
  void WriteProgramFolder(int touchScreenMode = 0) {
    x_ = std::make_unique<XProgram>("kuv_engine_on_x");
    SetDefaultPreferences();
    gPrefs.touchScreenMode = touchScreenMode;
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    {
      std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    SetDefaultPreferences();
  }
  // Where the button bar lies: its top left corner up to the engine lamp (the load readout is
  // drawn over the bar to the right of it), found on the screen.
  bool FindBar(bool wholeHeight = false) {
    const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
    const int barW = lamp.right + 1, barH = wholeHeight ? gTitleBar[TITLE_MAIN_BTN_BAR].info.bmHeight : lamp.bottom + 1;
    const std::vector<DWORD> barPatch = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, 0, 0, barW, barH);
    // A loaded machine may take many seconds.
    return XProgram::WaitFor([&] {
      const XProgram::Shot screen = Capture();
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
  // The program started on its own virtual server and its button bar found; false, with the
  // failure added, when the test cannot go on.
  bool Launch(int touchScreenMode = 0) {
    WriteProgramFolder(touchScreenMode);
    if (!x_->StartServer()) {
      ADD_FAILURE() << "the virtual X server did not start";
      return false;
    }
    if (!x_->StartProgram()) {
      ADD_FAILURE() << "the program did not start";
      return false;
    }
    if (!FindBar(touchScreenMode == 2)) {
      ADD_FAILURE() << "the button bar never showed on the server";
      return false;
    }
    return true;
  }
  // Whether the patch shows at (x, y) within a few seconds.
  bool Shows(const std::vector<DWORD>& patch, int w, int h, int x, int y) {
    return XProgram::WaitFor([&] { return Capture().Holds(patch, w, h, x, y); }, 100);
  }
  std::unique_ptr<XProgram> x_;
  int barX_ = -1, barY_ = -1;
};

TEST_F(EngineOnXTest, TheEngineLampStartsAndStopsTheEngineOnTheServersScreen) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  if (!Launch()) return;

  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh);
  const std::vector<DWORD> unlit = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, lamp.left, lamp.top, lw, lh);
  const int lampX = barX_ + lamp.left, lampY = barY_ + lamp.top;
  const std::string click = "xdotool mousemove " + std::to_string(lampX + lw / 2) + " " +
                            std::to_string(lampY + lh / 2) + " click 3";
  EXPECT_TRUE(Shows(unlit, lw, lh, lampX, lampY));
  ASSERT_EQ(x_->Run(click), 0);
  EXPECT_TRUE(Shows(lit, lw, lh, lampX, lampY)) << "the engine did not start";
  ASSERT_EQ(x_->Run(click), 0);
  EXPECT_TRUE(Shows(unlit, lw, lh, lampX, lampY)) << "the engine did not stop";
}

// A new user's walk: the caption's own menu chooses "Monitor 05" and the caption says so at
// once (the menu opens clear of it, so no repaint of the caption's area can hide a missing
// redraw); FOH again brings back the first caption; the solo lamp lights when the default
// output solo engages and goes dark when it is cleared.
TEST_F(EngineOnXTest, TheMixerCaptionAndTheSoloLampShowTheConsolesStateAtOnce) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  if (!Launch()) return;

  const RECT& caption = gTitleStripRects[TSR_MIXER_CAPTION];
  const int cw = caption.right - caption.left + 1, ch = caption.bottom - caption.top + 1;
  const int cx = barX_ + caption.left, cy = barY_ + caption.top;
  auto captionNow = [&] {
    const XProgram::Shot screen = Capture();
    std::vector<DWORD> patch;
    if (screen.pixels.empty()) return patch;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) patch.push_back(screen.At(cx + x, cy + y));
    return patch;
  };
  const std::vector<DWORD> foh = captionNow();
  ASSERT_FALSE(foh.empty());
  // The caption's right end, top row: the menu opens 10 pixels right of and below the cursor.
  // Keys lost on a menu just shown are sent again in a new menu.
  const std::string openMenu = "mousemove " + std::to_string(cx + cw - 2) + " " + std::to_string(cy + 1) + " click 1";
  EXPECT_TRUE(x_->MenuCommand(openMenu, "Down Down Down Down Down Down Return", [&] {  // FOH, MON 1 ... MON 5
    const std::vector<DWORD> now = captionNow();
    return !now.empty() && now != foh;
  })) << "the mixer menu did not open or the caption still names the FOH mixer";
  EXPECT_TRUE(x_->MenuCommand(openMenu, "Down Return", [&] { return Capture().Holds(foh, cw, ch, cx, cy); }))
      << "the mixer menu did not open again or the caption did not return to the FOH mixer";

  const RECT& solo = gTitleStripRects[TSR_SOLO_IMAGE];
  const RECT& soloButton = gTitleStripRects[TSR_SOLO];
  const int sw = solo.right - solo.left + 1, sh = solo.bottom - solo.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, sw, sh);
  const std::vector<DWORD> unlit = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, solo.left, solo.top, sw, sh);
  const std::string click = "xdotool mousemove " + std::to_string(barX_ + (soloButton.left + soloButton.right) / 2) +
                            " " + std::to_string(barY_ + (soloButton.top + soloButton.bottom) / 2) + " click 1";
  EXPECT_TRUE(Shows(unlit, sw, sh, barX_ + solo.left, barY_ + solo.top));
  ASSERT_EQ(x_->Run(click), 0);
  EXPECT_TRUE(Shows(lit, sw, sh, barX_ + solo.left, barY_ + solo.top)) << "the solo lamp did not light";
  ASSERT_EQ(x_->Run(click), 0);
  EXPECT_TRUE(Shows(unlit, sw, sh, barX_ + solo.left, barY_ + solo.top)) << "the solo lamp stayed lit";
}

// Window lists and screen readers find the main window by its name; without a window manager
// it stays override-redirect (the screen tests' windows do not move), under one it is a managed
// window without decorations whose close request ends the program as the close button does.
TEST_F(EngineOnXTest, TheMainWindowIsNamedAndUnderAWindowManagerManagedAndClosedByIt) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  if (std::system("command -v xprop > /dev/null 2>&1") != 0) GTEST_SKIP() << "xprop is not installed";
  WriteProgramFolder();
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  // The main window by its name: its properties and state; empty when not found.
  auto describe = [&] { return x_->Describe("KUV", "WM_NAME _NET_WM_NAME WM_PROTOCOLS _MOTIF_WM_HINTS"); };
  ASSERT_TRUE(x_->StartProgram()) << "no window named KUV on the server";
  std::string text = describe();
  ASSERT_FALSE(text.empty()) << "no window named KUV on the server";
  EXPECT_NE(text.find("_NET_WM_NAME(UTF8_STRING) = \"KUV\""), std::string::npos) << text;
  EXPECT_NE(text.find("Override Redirect State: yes"), std::string::npos) << text;
  kill(x_->Program(), SIGKILL);
  ASSERT_TRUE(x_->WaitFor([&] { return x_->WindowNamed("KUV").empty(); })) << "the killed program's window stayed";

  ASSERT_TRUE(x_->StartWindowManager()) << "the window manager did not start";
  ASSERT_TRUE(x_->StartProgram()) << "no window named KUV under the window manager";
  text = describe();
  ASSERT_FALSE(text.empty()) << "no window named KUV under the window manager";
  EXPECT_NE(text.find("Override Redirect State: no"), std::string::npos) << text;
  EXPECT_NE(text.find("WM_DELETE_WINDOW"), std::string::npos) << text;
  EXPECT_NE(text.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << text;
  // The manager's close request: the close sequence runs and the program ends.
  EXPECT_EQ(x_->Run(std::string("'") + KUV_WM + "' close KUV"), 0);
  EXPECT_TRUE(x_->WaitFor([&] { return XProgram::Ended(x_->Program()); }))
      << "the program did not close at the window manager's request";
}
// Large title bars stored in the preferences: the main window, placed by its 90-pixel layout,
// still shows the whole large button bar.
TEST_F(EngineOnXTest, WithLargeTitleBarsTheMainWindowHoldsTheWholeButtonBar) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  gPrefs.touchScreenMode = 2;
  ApplyTitleBarSize();
  const bool shown = Launch(2);
  gPrefs.touchScreenMode = 0;
  ApplyTitleBarSize();
  EXPECT_TRUE(shown) << "the large button bar was cut";
}
}  // namespace
