// The built program on a virtual X server with the test DirectX filters and their classes
// registry in its folder: a session made here holds the gain filter in input 1's pre patch with
// its property window open at a place and its gain at a quarter; the program opened with that
// session lists the filter, builds its graph, opens the window there with the filter's page,
// whose bar is as long as the gain; a drag across the page changes the gain, and the bar follows.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "fxhost/dirx_host.h"
#include "model/model.h"
#include "ui_fixture.h"
#include "win32_com_testing.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

constexpr uint32_t kPageBack = 0x147814;  // RGB(20, 120, 20), the test page's background
constexpr uint32_t kPageBar = 0xF0C800;   // RGB(240, 200, 0), its gain bar

class DirXOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    x_ = std::make_unique<XProgram>("kuv_dx_app_on_x");
    fs::create_directories(x_->Dir() / "DirectX_Filters");
    fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/DirectX_Filters/test_dx_filters.so",
                  x_->Dir() / "DirectX_Filters" / "test_dx_filters.so");
    fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/KUV64_Classes.reg", x_->Dir() / "KUV64_Classes.reg");
  }
  void TearDown() override {
    x_.reset();
    KuvSetComFolder(nullptr);
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  // The page's rectangle on the screen: the bounding box of its background colour.
  static bool FindPage(const XProgram::Shot& s, RECT* r) {
    *r = RECT{s.width, s.height, -1, -1};
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if ((s.At(x, y) & 0xFFFFFF) == kPageBack) {
          r->left = std::min<LONG>(r->left, x), r->top = std::min<LONG>(r->top, y);
          r->right = std::max<LONG>(r->right, x + 1), r->bottom = std::max<LONG>(r->bottom, y + 1);
        }
    return r->right > r->left;
  }
  static int BarLength(const XProgram::Shot& s, const RECT& page) {
    int n = 0;
    for (int x = page.left; x < page.left + 300 && x < s.width; ++x) n += (s.At(x, page.top + 60) & 0xFFFFFF) == kPageBar;
    return n;
  }
  // The session: the gain filter in input 1's pre patch, its window open at (x, y).
  void WriteSession(int x, int y) {
    InitConsoleModel();
    KuvSetComFolder(x_->Dir().c_str());
    WNDCLASSA wc{};
    wc.lpfnWndProc = DirXPropertyPageWindowProc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = DIRX_WINDOW_CLASS;
    RegisterClass(&wc);
    CreateHostRecord();
    gFxChoiceCount = 0;
    InitDirectXHost();
    ASSERT_STREQ(gFxChoiceNames[0], "Test Gain");
    const int32_t slot = AppendPreFx(0, 0, 0);
    ASSERT_EQ(slot, 0);
    const float quarter = 0.25f;
    uint8_t state[4];
    std::memcpy(state, &quarter, 4);
    LoadFilterState(gDirXInstances[slot].effectFilter, state, 4);
    OpenFxEditor(0, slot, 0, nullptr, 0);
    ASSERT_NE(gDirXInstances[slot].window, nullptr);
    RECT r;
    GetWindowRect(gDirXInstances[slot].window, &r);
    MoveWindow(gDirXInstances[slot].window, x, y, r.right - r.left, r.bottom - r.top, FALSE);
    std::vector<uint8_t> bytes;
    const std::string path = (x_->Dir() / "dx.mxs").string();
    BuildMixFile(MFK_SESSION, path.c_str(), bytes);
    ASSERT_EQ(WriteMixFile(path.c_str(), bytes), 0);
    ClearAllFxPatches();
    ReleaseDirectXHost();
    gFxChoiceCount = 0;
    FreeHostRecord();
    UnregisterClass(DIRX_WINDOW_CLASS, nullptr);
  }
  std::unique_ptr<XProgram> x_;
};

TEST_F(DirXOnXTest, TheSessionOpensTheFiltersPropertyWindowAndADragChangesItsGain) {
  ASSERT_EQ(XProgram::MissingTool(), "");
  WriteSession(300, 400);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2", "'" + (x_->Dir() / "dx.mxs").string() + "'"));

  RECT page{};
  int bar = -1;
  // A loaded machine may take many seconds.
  x_->WaitFor(
      [&] {
        const XProgram::Shot s = x_->Capture(0, 0, 1280, 1024);
        if (!s.pixels.empty() && FindPage(s, &page)) bar = BarLength(s, page);
        return bar == 75;
      },
      300);
  ASSERT_EQ(bar, 75) << "the page with a quarter gain never showed";
  EXPECT_EQ(page.right - page.left, 300);
  EXPECT_EQ(page.bottom - page.top, 120);
  const int by = GetSystemMetrics(SM_CYDLGFRAME);
  EXPECT_EQ(page.top, 400 + by + std::abs(SkinInfo(SkinSlot("Mixer_DirX_PropPage_Btn_Bar_Y")).bmHeight));
  EXPECT_GT(page.left, 300);

  const std::string y = std::to_string(page.top + 60);
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(page.left + 30) + " " + y + " mousedown 1"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(page.left + 150) + " " + y), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(x_->Run("xdotool mousemove " + std::to_string(page.left + 270) + " " + y + " mouseup 1"), 0);
  x_->WaitFor(
      [&] {
        const XProgram::Shot s = x_->Capture(0, 0, 1280, 1024);
        if (!s.pixels.empty()) bar = BarLength(s, page);
        return bar == 270;
      },
      100);
  EXPECT_EQ(bar, 270) << "the drag did not change the gain";
}

}  // namespace
