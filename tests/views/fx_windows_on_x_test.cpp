// Effects patched from the menus of the built program on a virtual X server, heard through the
// first virtual output's capture file: a 1 kHz tone through input 1 to output 1 (a default mix
// template written with the console's own writer) rises by 15 dB when the equaliser's band 4
// gain slider is dragged to the top and comes back with its bypass; clicks through the echo come
// back at its delay, and after Remove the signal is dry.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kBlock = 256;  // the device buffer: the engine's block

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

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

class FxWindowsOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
    CreateCriticalSections();
    // Where the client area of a thick-framed popup lies in its window, and a list row's height.
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "FxOnXProbe";
    RegisterClassA(&wc);
    HWND probe = CreateWindowEx(0, "FxOnXProbe", "", WS_POPUP | WS_THICKFRAME, 100, 100, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    RECT frame{};
    POINT origin{0, 0};
    GetWindowRect(probe, &frame);
    ClientToScreen(probe, &origin);
    frameX_ = origin.x - frame.left;
    frameY_ = origin.y - frame.top;
    HWND list = CreateWindowEx(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, probe, nullptr, nullptr, nullptr);
    rowHeight_ = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    DestroyWindow(probe);
  }
  void TearDown() override {
    x_.reset();
    FreeSkin();
    SetDefaultPreferences();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }

  // The program folder: one virtual device each way, the delivered plug-ins with their list, and
  // a default mix template routing input 1 from device input 1 to output 1 and device output 1.
  void WriteProgramFolder() {
    const fs::path dir = x_->Dir();
    fs::create_directories(dir / "Native_PlugIns");
    for (const char* file : {"KUV_Fx_Native.ini", "Tarnel_FX_Eq64.so", "Tarnel_FX_Echo64.so"})
      fs::copy_file(fs::path(KUV_PROGRAM_DIR) / "Native_PlugIns" / file, dir / "Native_PlugIns" / file);
    SetDefaultPreferences();
    gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    gPrefs.outBufferSize = gPrefs.inBufferSize = kBlock;
    gPrefs.sampleRate = kRate;
    {
      std::ofstream out(dir / "KUV64.prf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    SetDefaultPreferences();
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", dir.c_str());
    gFxChoiceCount = 0;
    InitConsoleModel();
    ResetAllMixersToDefaults();
    for (PlaneRows plane : {gChannelParams, gStoredParams}) {
      plane[MIXER_FOH][0][CP_IN_SOURCE] = 1;
      plane[MIXER_FOH][0][CP_IN_ASSIGN_OUT1] = 1;
      plane[MIXER_FOH][0][CP_IN_FADER] = 320;
      plane[MIXER_FOH][FIRST_OUTPUT][CP_OUT_DEST] = 1;
      plane[MIXER_FOH][FIRST_OUTPUT][CP_OUT_FADER] = 320;
    }
    SaveMixTemplate((dir / "KUV64.mxt").c_str());
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", folder);
    ASSERT_TRUE(fs::exists(dir / "KUV64.mxt"));
  }

  // Starts the server and the program on the input given, loads the default template (File /
  // Close Mix Session) and starts the engine from the button bar's lamp.
  bool Launch(const std::string& input) {
    x_ = std::make_unique<XProgram>("kuv_fx_on_x");
    WriteProgramFolder();
    capture_ = x_->Dir() / "capture.raw";
    if (!x_->StartServer()) return ADD_FAILURE() << "the virtual X server did not start", false;
    if (!x_->StartProgram("KUV_VIRTUAL_DEVICES=2 KUV_VIRTUAL_INPUT='" + input + "' KUV_VIRTUAL_CAPTURE='" +
                          capture_.string() + "'"))
      return ADD_FAILURE() << "the program did not start", false;
    if (!x_->MenuItem("key alt+f", "c")) return ADD_FAILURE() << "File / Close Mix Session did not run", false;
    if (!FindBar()) return ADD_FAILURE() << "the button bar never showed", false;
    const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
    x_->Run("xdotool mousemove " + std::to_string(barX_ + (lamp.left + lamp.right) / 2) + " " +
            std::to_string(barY_ + (lamp.top + lamp.bottom) / 2) + " click 3");
    if (!x_->WaitFor([&] { return Frames() > kRate; }, 300))
      return ADD_FAILURE() << "the engine did not start or the output is not captured", false;
    return true;
  }
  bool FindBar() {
    const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
    const int barW = lamp.right + 1, barH = lamp.bottom + 1;
    const std::vector<DWORD> barPatch = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, 0, 0, barW, barH);
    return XProgram::WaitFor([&] {
      const XProgram::Shot screen = x_->Capture(0, 0, 640, 120);
      for (int y = 0; y + barH <= screen.height; ++y)
        for (int x = 0; x + barW <= screen.width; ++x)
          if (screen.Holds(barPatch, barW, barH, x, y)) {
            barX_ = x, barY_ = y;
            return true;
          }
      return false;
    });
  }

  // ---- The capture file: left-justified 32-bit stereo frames ----
  uint64_t Frames() const {
    std::error_code error;
    const uintmax_t size = fs::file_size(capture_, error);
    return error ? 0 : size / 8;
  }
  // The last n frames' left channel, as fractions of full scale.
  std::vector<double> Last(size_t n) const {
    std::ifstream in(capture_, std::ios::binary);
    const uint64_t frames = Frames();
    if (frames < n) return {};
    in.seekg(static_cast<std::streamoff>((frames - n) * 8));
    std::vector<int32_t> raw(n * 2);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 4));
    if (!in) return {};
    std::vector<double> left(n);
    for (size_t i = 0; i < n; ++i) left[i] = raw[2 * i] / 2147483648.0;
    return left;
  }
  // The output level in dB over a tenth of a second, once two readings agree within 0.05 dB.
  double SteadyLevel() {
    double previous = -1000, level = -1000;
    for (int i = 0; i < 100; ++i) {
      const std::vector<double> s = Last(kRate / 10);
      double sum = 0;
      for (double v : s) sum += v * v;
      level = s.empty() ? -1000 : 10 * std::log10(sum / static_cast<double>(s.size()) + 1e-20);
      if (std::fabs(level - previous) < 0.05) return level;
      previous = level;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    return level;
  }
  bool LevelNear(double want, double& got) {
    return XProgram::WaitFor([&] { return std::fabs((got = SteadyLevel()) - want) <= 0.3; }, 60);
  }

  // ---- The FX windows on the screen ----
  // The client origin of a shown window of that title.
  bool ClientOrigin(const std::string& title, int& x, int& y) {
    int w = 0, h = 0;
    return x_->WaitFor([&] {
      if (!x_->Geometry(x_->WindowNamed(title, true), x, y, w, h)) return false;
      x += frameX_, y += frameY_;
      return true;
    });
  }
  void Click(int x, int y, const std::string& before = "", const std::string& after = "") {
    x_->Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " " + before + " click 1 " + after);
  }
  // The menu bar reached with the mouse: a click on File opens its menu; Escape leaves the bar
  // highlighted, Right Right moves to View and Down opens it.
  std::string ViewMenu() {
    int mx = 0, my = 0;
    x_->Origin(x_->WindowNamed("KUV", true), mx, my);
    return "mousemove " + std::to_string(mx + 12) + " " + std::to_string(my + 8) + " click 1";
  }
  // View / FX Choices, then a click on the row (sorted: 0 the echo, 1 the equaliser).
  bool PickChoice(int row) {
    if (!x_->MenuCommand(ViewMenu(), "Escape Right Right Down c", [&] { return !x_->WindowNamed("FX Choices", true).empty(); }))
      return ADD_FAILURE() << "View / FX Choices did not show the window", false;
    int x = 0, y = 0;
    if (!ClientOrigin("FX Choices", x, y)) return ADD_FAILURE() << "no FX Choices window", false;
    Click(x + 60, y + gWindowWorkTop[WA_FX_CHOICES] + 2 + row * rowHeight_ + rowHeight_ / 2);
    return true;
  }
  bool ShowPrePatches(int& x, int& y) {
    if (!x_->MenuCommand(ViewMenu(), "Escape Right Right Down e", [&] { return !x_->WindowNamed("FX Pre Patches", true).empty(); }))
      return ADD_FAILURE() << "View / FX Pre Patches did not show the window", false;
    return ClientOrigin("FX Pre Patches", x, y) || (ADD_FAILURE() << "no FX Pre Patches window", false);
  }
  // A patch window's button: 0 Add, 1 Remove (bar coordinates of the skin's button bar).
  void PressPatchButton(int x, int y, int button, const std::string& modifier = "") {
    static constexpr int kCentreX[] = {25, 75};
    const std::string down = modifier.empty() ? "" : "keydown " + modifier;
    const std::string up = modifier.empty() ? "" : "keyup " + modifier;
    Click(x + kCentreX[button], y + gTitleBarHeight + 8, down, up);
  }

  std::unique_ptr<XProgram> x_;
  fs::path capture_;
  int barX_ = -1, barY_ = -1, frameX_ = 0, frameY_ = 0, rowHeight_ = 0;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(FxWindowsOnXTest, TheEqualiserPatchedFromTheMenusRaisesTheToneByItsBandGainAndBypassRestoresIt) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  if (!Launch("tone:1000:0.1")) return;
  const double dry = SteadyLevel();
  ASSERT_GT(dry, -40.0) << "the tone does not reach output 1";

  if (!PickChoice(1)) return;
  int px = 0, py = 0;
  if (!ShowPrePatches(px, py)) return;
  const std::vector<std::string> before = x_->ShownIds();
  PressPatchButton(px, py, 0);
  std::string editor;
  ASSERT_TRUE(x_->WaitFor([&] {
    for (const std::string& id : x_->ShownIds())
      if (std::find(before.begin(), before.end(), id) == before.end()) editor = id;
    return !editor.empty();
  })) << "Add did not open the equaliser's editor";
  double level = 0;
  EXPECT_TRUE(LevelNear(dry, level)) << "the flat equaliser changed the level: " << dry << " -> " << level;

  // Band 4's gain slider (178-201, 39-139), its handle at 0 dB: dragged to the top, +15 dB.
  int ex = 0, ey = 0, ew = 0, eh = 0;
  ASSERT_TRUE(x_->Geometry(editor, ex, ey, ew, eh));
  const int hx = ex + 189, hy = ey + 39 + 50;
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(hx) + " " + std::to_string(hy) +
                    " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + std::to_string(hx) + " " + std::to_string(hy - 20) +
                    " sleep 0.2 mousemove " + std::to_string(hx) + " " + std::to_string(hy - 70) +
                    " sleep 0.2 mouseup 1"),
            0);
  EXPECT_TRUE(LevelNear(dry + 15.0, level)) << "band 4 at the top: " << dry << " -> " << level;
  // The editor's bypass button: the dry level again.
  Click(ex + 475, ey + 50);
  EXPECT_TRUE(LevelNear(dry, level)) << "bypassed: " << dry << " -> " << level;
}

TEST_F(FxWindowsOnXTest, TheEchoReturnsEachClickAtItsDelayAndRemoveMakesTheSignalDry) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  // One click a second: a single sample at half scale.
  x_ = nullptr;
  const fs::path wav = fs::temp_directory_path() / ("kuv_fx_clicks_" + std::to_string(getpid()) + ".wav");
  {
    std::vector<int16_t> samples(static_cast<size_t>(kRate) * 2, 0);
    samples[2000 * 2] = samples[2000 * 2 + 1] = 16384;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(wav, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4), u32(36 + dataBytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(2), u32(kRate),
        u32(kRate * 4), u16(4), u16(16), out.write("data", 4), u32(dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
  }
  if (!Launch(wav.string())) return;
  // Each click of the last two seconds and the loudest sample between 20 ms and 900 ms after it:
  // the offset in frames and its level against the click's.
  struct Echo {
    int clicks = 0, offset = -1;
    double ratio = 0;
  };
  auto echoes = [&] {
    Echo e;
    const std::vector<double> s = Last(static_cast<size_t>(kRate) * 2);
    for (size_t i = 0; i + kRate < s.size(); ++i) {
      if (std::fabs(s[i]) < 0.2) continue;
      ++e.clicks;
      double loudest = 0;
      for (size_t k = i + kRate / 50; k < i + kRate * 9 / 10; ++k)
        if (std::fabs(s[k]) > loudest) loudest = std::fabs(s[k]), e.offset = static_cast<int>(k - i);
      e.ratio = loudest / std::fabs(s[i]);
      break;
    }
    return e;
  };
  Echo e;
  ASSERT_TRUE(x_->WaitFor([&] { return (e = echoes()).clicks > 0; }, 100)) << "no clicks at output 1";
  EXPECT_LT(e.ratio, 0.001) << "the dry signal repeats its clicks";

  // The echo added from the menus (Shift: its editor stays closed), at its delay field's 200 ms.
  if (!PickChoice(0)) return;
  int px = 0, py = 0;
  if (!ShowPrePatches(px, py)) return;
  PressPatchButton(px, py, 0, "shift");
  const int delay = kRate * 200 / 1000;
  EXPECT_TRUE(x_->WaitFor([&] {
    e = echoes();
    return e.clicks > 0 && e.ratio > 0.05 && std::abs(e.offset - delay) <= kBlock;
  }, 100)) << "the repeat came " << e.offset << " frames after the click at " << e.ratio << " of its level, not "
           << delay;

  // Remove: the first row selected, then the button; the signal is dry again.
  Click(px + 60, py + gWindowWorkTop[WA_FX_PRE] + 2 + rowHeight_ / 2);
  PressPatchButton(px, py, 1);
  EXPECT_TRUE(x_->WaitFor([&] {
    e = echoes();
    return e.clicks > 0 && e.ratio < 0.001;
  }, 100)) << "after Remove the click still repeats at " << e.ratio << " of its level";
  fs::remove(wav);
}

}  // namespace
