// The Scenes and Scene Properties windows in the built program on a virtual X server, used as a
// new user would: a session opens, View / "&1 - Scenes" shows the list, Add stores "Verse",
// Scene Properties switches inputs and mixers on and takes a fade of 10000 ms, Ok saves it;
// Clear Current Mixer moves the fader away, the engine starts, Recall fades it back: a session
// saved mid-fade holds a value in between, one saved after the fade the scene's value, and the
// title reads "Scenes - 1". The test fails, never skips, when the display does not come up.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "files/mix_fixture.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

constexpr size_t kFohInput1Fader = 512 + 16 + 127 * 4;  // in a session file
constexpr DWORD kScenesStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME;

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

// The Scenes title bar as the program paints it for that text and colour, `width` wide.
std::vector<DWORD> TitlePicture(const char* text, COLORREF colour, int width, int dragRight) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, gTitleBarHeight);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HDC piece = CreateCompatibleDC(nullptr);
  const SkinBitmap& begin = gTitleBar[TITLE_BEG];
  const SkinBitmap& tile = gTitleBar[TITLE_TILE];
  HGDIOBJ old = SelectObject(piece, begin.handle);
  BitBlt(dc, 0, 0, begin.info.bmWidth, begin.info.bmHeight, piece, 0, 0, SRCCOPY);
  SelectObject(piece, tile.handle);
  for (int x = begin.info.bmWidth; x < width; x += tile.info.bmWidth)
    BitBlt(dc, x, 0, tile.info.bmWidth, tile.info.bmHeight, piece, 0, 0, SRCCOPY);
  SelectObject(piece, old);
  DeleteDC(piece);
  HFONT font = CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT r{10, 0, dragRight - 2, gTitleBarHeight};
  DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  std::vector<DWORD> pixels;
  int w = 0, h = 0;
  RECT all{0, 0, width, gTitleBarHeight};
  KuvReadDcPixels(dc, &all, pixels, w, h);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

class ScenesWindowOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
  }
  void TearDown() override {
    x_.reset();
    SetDefaultPreferences();
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }
  // Preferences naming a virtual device each way; a session whose FOH input 1 fader is `fader`.
  void WriteProgramFolder(int32_t fader) {
    x_ = std::make_unique<XProgram>("kuv_scenes_window_on_x");
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    {
      std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    fs::create_directories(x_->Dir() / "Mix");
    MixFixture session;
    session.session = true;
    session.param = [fader](int m, int fc, int p) { return m == 0 && fc == 0 && p == CP_IN_FADER ? fader : 0; };
    const std::vector<uint8_t> bytes = session.Build();
    std::ofstream out(Session(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  fs::path Session() const { return x_->Dir() / "Mix" / "Show.mxs"; }
  // A shown window's client area on the screen: the server's window holds the frame the
  // program draws round it (the window's style and extended style).
  bool Client(const std::string& name, DWORD style, DWORD exStyle, int& x, int& y, int& w, int& h) {
    if (!XProgram::WaitFor([&] {
          const std::string id = x_->WindowNamed(name, true);
          return !id.empty() && x_->Geometry(id, x, y, w, h);
        }, 100))
      return false;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    x -= frame.left;
    y -= frame.top;
    w -= frame.right - frame.left;
    h -= frame.bottom - frame.top;
    return true;
  }
  int Click(int x, int y, int button = 1) {
    return x_->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
                   std::to_string(button));
  }
  // Ctrl+S in the main window, and the fader the saved session holds (-1 when no save came).
  int32_t SavedFader() {
    const auto stamp = fs::last_write_time(Session());
    for (int attempt = 0; attempt < 3; ++attempt) {
      x_->Run("xdotool windowfocus --sync " + main_ + " key ctrl+s");
      if (XProgram::WaitFor([&] { return fs::last_write_time(Session()) != stamp; }, 100)) break;
    }
    if (fs::last_write_time(Session()) == stamp) return -1;
    std::ifstream in(Session(), std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() < kFohInput1Fader + 4) return -1;
    int32_t fader;
    std::memcpy(&fader, &bytes[kFohInput1Fader], 4);
    return fader;
  }

  std::unique_ptr<XProgram> x_;
  std::string main_;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(ScenesWindowOnXTest, AStoredSceneFadesBackOverItsFadeTime) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  const int32_t cleared = StaticDefaultRecord(0, CK_INPUT)[CP_IN_FADER];
  const int32_t stored = cleared > 200 ? 40 : 360;
  WriteProgramFolder(stored);
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2", "'" + Session().string() + "'")) << "the program did not start";
  main_ = x_->WindowNamed("KUV");

  // View / "&1 - Scenes".
  ASSERT_TRUE(x_->MenuCommand("windowfocus --sync " + main_ + " key alt+v", "1",
                              [&] { return !x_->WindowNamed("Scenes", true).empty(); }))
      << "View / 1 - Scenes did not show the Scenes window";
  ASSERT_EQ(SavedFader(), stored) << "the session did not open";
  int sx = 0, sy = 0, sw = 0, sh = 0;
  ASSERT_TRUE(Client("Scenes", kScenesStyle, WS_EX_TOOLWINDOW, sx, sy, sw, sh));
  const int t = gTitleBarHeight;
  auto button = [&](int b) {
    const RECT& r = kSceneButtonRects[b];
    return Click(sx + (r.left + r.right) / 2, sy + t + (r.top + r.bottom) / 2);
  };

  // Add: the name prompt takes "Verse", Scene Properties opens for it.
  ASSERT_TRUE(x_->Opens("mousemove " + std::to_string(sx + 74) + " " + std::to_string(sy + t + 15) + " click 1"))
      << "Add did not prompt for a name";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(x_->Run("xdotool type --delay 60 Verse"), 0);
  ASSERT_EQ(x_->Run("xdotool key Return"), 0);
  int px = 0, py = 0, pw = 0, ph = 0;
  ASSERT_TRUE(Client("Scene Properties", WS_POPUP | WS_CAPTION, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, px, py, pw, ph))
      << "Scene Properties did not open";
  EXPECT_TRUE(fs::exists(x_->Dir() / "Mix" / "Scenes" / "Verse.scn"));

  // Inputs on, mixers on, a fade of 10000 ms, Ok.
  for (int b : {SPB_INPUTS_ON, SPB_MIXERS_ON}) {
    const RECT& r = kScenePropertyButtons[b];
    ASSERT_EQ(Click(px + (r.left + r.right) / 2, py + (r.top + r.bottom) / 2), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(Click(px + 342 + 30, py + 12 + 12), 0);
  ASSERT_EQ(x_->Run("xdotool key --delay 50 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace "
                    "BackSpace"),
            0);
  ASSERT_EQ(x_->Run("xdotool type --delay 60 10000"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const RECT& ok = kScenePropertyButtons[SPB_OK];
  ASSERT_EQ(Click(px + (ok.left + ok.right) / 2, py + (ok.top + ok.bottom) / 2), 0);
  ASSERT_TRUE(x_->WaitWindow("Scene Properties", false)) << "Ok did not close Scene Properties";
  {
    std::ifstream in(x_->Dir() / "Mix" / "Scenes" / "Verse.scn", std::ios::binary);
    std::vector<char> header(256);
    in.read(header.data(), 256);
    int32_t fade = 0;
    std::memcpy(&fade, &header[196], 4);
    EXPECT_EQ(fade, 10000);
    EXPECT_EQ(header[145], 1) << "the inputs' fader cell";
    EXPECT_EQ(header[167], 1) << "the FOH mixer cell";
  }

  // Mixer / Clear Current Mixer (the menu opened with a click on the menu bar, its fourth
  // item), confirmed: the fader leaves the scene's value.
  int mx = 0, my = 0, mw = 0, mh = 0;
  ASSERT_TRUE(x_->Geometry(main_, mx, my, mw, mh));
  const std::string mixerMenu = "mousemove " + std::to_string(mx + 72) + " " + std::to_string(my + 13) + " click 1";
  ASSERT_TRUE(x_->MenuCommand(mixerMenu, "Down Down Down Down Return", [&] { return x_->ShowsNewSinceMenu(); }))
      << "Mixer / Clear Current Mixer did not ask";
  ASSERT_EQ(x_->Run("xdotool key Return"), 0);
  int32_t now = -1;
  ASSERT_TRUE(XProgram::WaitFor([&] { return (now = SavedFader()) == cleared; }, 50)) << "the fader is " << now;

  // The engine starts on the virtual devices: a right click on its lamp lights it.
  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int barW = lamp.right + 1, barH = lamp.bottom + 1;
  const std::vector<DWORD> barPatch = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, 0, 0, barW, barH);
  int barX = -1, barY = -1;
  ASSERT_TRUE(XProgram::WaitFor([&] {
    const XProgram::Shot screen = x_->Capture(0, 0, 640, 120);
    for (int y = 0; y + barH <= screen.height; ++y)
      for (int x = 0; x + barW <= screen.width; ++x)
        if (screen.Holds(barPatch, barW, barH, x, y)) {
          barX = x;
          barY = y;
          return true;
        }
    return false;
  })) << "the main button bar never showed";
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  const std::vector<DWORD> lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh);
  const int lampX = barX + lamp.left, lampY = barY + lamp.top;
  ASSERT_EQ(Click(lampX + lw / 2, lampY + lh / 2, 3), 0);
  ASSERT_TRUE(XProgram::WaitFor([&] { return x_->Capture(0, 0, 640, 120).Holds(lit, lw, lh, lampX, lampY); }, 150))
      << "the engine did not start";

  // Recall: the fader glides back over 10 seconds.
  ASSERT_TRUE(Client("Scenes", kScenesStyle, WS_EX_TOOLWINDOW, sx, sy, sw, sh));
  ASSERT_EQ(button(SBN_RECALL), 0);
  const auto pressed = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const int32_t during = SavedFader();
  const int32_t low = std::min(cleared, stored), high = std::max(cleared, stored);
  EXPECT_GT(during, low) << "the fade did not start";
  EXPECT_LT(during, high) << "the fader jumped to the scene's value";
  ASSERT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10)) << "the save came after the fade";
  std::this_thread::sleep_for(std::chrono::seconds(10) - (std::chrono::steady_clock::now() - pressed));
  int32_t after = -1;
  EXPECT_TRUE(XProgram::WaitFor([&] { return (after = SavedFader()) == stored; }, 100)) << "the fader ended at " << after;

  // The title counts the scene.
  const int closeW = gTitleBar[TITLE_CLOSE].info.bmWidth;
  const int width = 150;
  const std::vector<DWORD> active = TitlePicture("Scenes - 1", gActiveCaptionColor, width, sw - closeW);
  const std::vector<DWORD> inactive = TitlePicture("Scenes - 1", gInactiveCaptionColor, width, sw - closeW);
  EXPECT_TRUE(XProgram::WaitFor([&] {
    const XProgram::Shot title = x_->Capture(sx, sy, width, t);
    return title.Holds(active, width, t, 0, 0) || title.Holds(inactive, width, t, 0, 0);
  }, 50)) << "the title does not read \"Scenes - 1\"";
  EXPECT_FALSE(XProgram::Ended(x_->Program())) << "the program ended";
}

}  // namespace
