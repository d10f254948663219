// The built program on a virtual X server with a test VST plug-in in its VST_PlugIns folder: a
// session made here holds the plug-in in input 1's pre patch with its editor open at a place and
// its gain at a quarter; the program opened with that session lists the plug-in, loads it, opens
// its editor frame there and shows the plug-in's own editor, whose bar is as long as the gain;
// a drag across that editor on the server changes the gain, and the bar follows.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "fxhost/vst_host.h"
#include "model/model.h"
#include "ui_fixture.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

constexpr DWORD kEditorBack = 0x141478;  // RGB(20, 20, 120), the test editor's background
constexpr DWORD kEditorBar = 0xF0C800;   // RGB(240, 200, 0), its gain bar

struct Screen {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
};

class VstOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    x_ = std::make_unique<XProgram>("kuv_vst_on_x");
    fs::create_directories(x_->Dir() / "VST_PlugIns");
  }
  void TearDown() override {
    x_.reset();
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  Screen Capture() {
    Screen s{1280, 1024, {}};
    const std::string file = (x_->Dir() / "shot.raw").string();
    if (x_->Run(std::string("'") + KUV_XSHOT + "' 0 0 1280 1024 '" + file + "'") != 0) return {};
    std::ifstream in(file, std::ios::binary);
    s.pixels.resize(static_cast<size_t>(s.width) * s.height);
    in.read(reinterpret_cast<char*>(s.pixels.data()), static_cast<std::streamsize>(s.pixels.size() * 4));
    return in ? s : Screen{};
  }
  // The editor's rectangle on the screen: the bounding box of its background colour.
  static bool FindEditor(const Screen& s, RECT* r) {
    *r = RECT{s.width, s.height, -1, -1};
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (s.At(x, y) == kEditorBack) {
          r->left = std::min<LONG>(r->left, x), r->top = std::min<LONG>(r->top, y);
          r->right = std::max<LONG>(r->right, x + 1), r->bottom = std::max<LONG>(r->bottom, y + 1);
        }
    return r->right > r->left;
  }
  static int BarLength(const Screen& s, const RECT& editor) {
    int n = 0;
    for (int x = editor.left; x < editor.right; ++x) n += s.At(x, editor.top + 100) == kEditorBar;
    return n;
  }
  // The session: the gain plug-in in input 1's pre patch, its editor open at (frameX, frameY).
  void WriteSession(int frameX, int frameY) {
    InitConsoleModel();
    std::snprintf(gVstPlugInFolder, sizeof(gVstPlugInFolder), "%s/VST_PlugIns/", x_->Dir().c_str());
    WNDCLASSA wc{};
    wc.lpfnWndProc = VstPropertyPageWindowProc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = "Tarnel_VstPropertyPage";
    RegisterClass(&wc);
    CreateHostRecord();
    gFxChoiceCount = 0;
    gVstScanNoticeMs = 0;
    InitVstHost();
    ASSERT_EQ(gFxChoiceCount, 1);
    ASSERT_STREQ(gFxChoiceNames[0], "Test Gain");
    const int32_t slot = AppendPreFx(0, 0, 0);
    ASSERT_EQ(slot, 0);
    VstEffect* e = gVstInstances[slot].effect;
    e->setParameter(e, 0, 0.25f);
    OpenFxEditor(0, slot, 0, nullptr, 0);
    ASSERT_NE(gVstInstances[slot].frame, nullptr);
    RECT r;
    GetWindowRect(gVstInstances[slot].frame, &r);
    MoveWindow(gVstInstances[slot].frame, frameX, frameY, r.right - r.left, r.bottom - r.top, FALSE);
    std::vector<uint8_t> bytes;
    const std::string path = (x_->Dir() / "vst.mxs").string();
    BuildMixFile(MFK_SESSION, path.c_str(), bytes);
    ASSERT_EQ(WriteMixFile(path.c_str(), bytes), 0);
    ClearAllFxPatches();
    ReleaseVstHost();
    FreeFxLibrary(0);
    gFxChoiceCount = 0;
    FreeHostRecord();
    UnregisterClass("Tarnel_VstPropertyPage", nullptr);
  }
  std::unique_ptr<XProgram> x_;
};

TEST_F(VstOnXTest, TheSessionOpensThePlugInsEditorAndADragChangesItsGain) {
  const std::string missing = XProgram::MissingTool();
  if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
  for (const char* name : {"KUV64", "KUV64_Graphics.dll"}) fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, x_->Dir() / name);
  fs::copy_file(std::string(KUV_TEST_VST_DIR) + "/test_vst_gain.so", x_->Dir() / "VST_PlugIns" / "Test Gain.so");
  WriteSession(300, 400);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_GT(x_->Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 ./KUV64 '" + (x_->Dir() / "vst.mxs").string() + "'"), 0);

  RECT editor{};
  int bar = -1;
  // A loaded machine may take many seconds.
  x_->WaitFor(
      [&] {
        const Screen s = Capture();
        if (!s.pixels.empty() && FindEditor(s, &editor)) bar = BarLength(s, editor);
        return bar == 75;
      },
      300);
  ASSERT_EQ(bar, 75) << "the editor with a quarter gain never showed";
  EXPECT_EQ(editor.right - editor.left, 300);
  EXPECT_EQ(editor.bottom - editor.top, 200);
  const int bx = GetSystemMetrics(SM_CXDLGFRAME), by = GetSystemMetrics(SM_CYDLGFRAME);
  EXPECT_EQ(editor.top, 400 + by + std::abs(SkinInfo(SkinSlot("Mixer_DirX_PropPage_Btn_Bar_Y")).bmHeight));
  EXPECT_GE(editor.left, 300 + bx);

  const std::string y = std::to_string(editor.top + 100);
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(editor.left + 30) + " " + y + " mousedown 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(editor.left + 150) + " " + y), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(editor.left + 270) + " " + y + " mouseup 1"), 0);
  x_->WaitFor(
      [&] {
        const Screen s = Capture();
        if (!s.pixels.empty()) bar = BarLength(s, editor);
        return bar == 270;
      },
      100);
  EXPECT_EQ(bar, 270) << "the drag did not change the gain";
}

}  // namespace
