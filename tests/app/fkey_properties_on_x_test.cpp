// F-Key Properties in the built program on a virtual X server: Shift+F3 stores a layout and
// opens the window; two switches flipped and Escape leave the slot as it was (the next Shift+F3
// shows them off), flipped and Enter write them (the next one shows them on). While the window
// is open the function keys do nothing and the main window ignores its menu commands.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/skin/skin.h"
#include "bitmap_pixels.h"
#include "ui_fixture.h"
#include "x_program.h"

namespace {
constexpr const char* kTitle = "F-Key Properties";
constexpr int kSwitches[] = {FKP_RESTORE_FIRST_CHANNEL, FKP_RECALL_MIXER};

class FKeyPropertiesOnXTest : public UiTest {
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
  // Shift+F3 in the main window, until the window shows; then the client origin of its face,
  // found by the button row at its top.
  bool OpenWithShiftF3() {
    for (int attempt = 0; attempt < 3 && x_->WindowNamed(kTitle, true).empty(); ++attempt) {
      x_->Run("xdotool windowfocus --sync " + main_ + " key shift+F3");
      x_->WaitWindow(kTitle, true, 100);
    }
    window_ = x_->WindowNamed(kTitle, true);
    int x = 0, y = 0, w = 0, h = 0;
    if (window_.empty() || !x_->Geometry(window_, x, y, w, h)) return false;
    const BITMAP& face = SkinInfo(SkinSlot("Mixer_FKey_Properties"));
    const RECT top{0, 0, face.bmWidth - 1, kFKeyPropertiesRects[FKP_RESTORE_SCROLL].top - 2};
    const std::vector<DWORD> patch = BitmapRegionPixels(SkinHandle(SkinSlot("Mixer_FKey_Properties")), top);
    const int pw = top.right + 1, ph = top.bottom + 1;
    return XProgram::WaitFor([&] {
      const XProgram::Shot shot = x_->Capture(x, y, w, h);
      for (int oy = 0; oy + ph <= shot.height; ++oy)
        for (int ox = 0; ox + pw <= shot.width; ++ox)
          if (shot.Holds(patch, pw, ph, ox, oy)) {
            faceX_ = x + ox;
            faceY_ = y + oy;
            return true;
          }
      return false;
    });
  }
  // Whether the switch shows the pressed face (on) or the plain face (off), waiting for it.
  bool Shows(int hit, bool on) {
    const RECT& r = kFKeyPropertiesRects[hit];
    const std::vector<DWORD> want =
        BitmapRegionPixels(SkinHandle(SkinSlot(on ? "Mixer_FKey_Properties_Sw" : "Mixer_FKey_Properties")), r);
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    return XProgram::WaitFor(
        [&] { return x_->Capture(faceX_ + r.left, faceY_ + r.top, w, h).Holds(want, w, h, 0, 0); }, 50);
  }
  bool Click(int hit) {
    const RECT& r = kFKeyPropertiesRects[hit];
    return x_->Run("xdotool mousemove " + std::to_string(faceX_ + (r.left + r.right) / 2) + " " +
                   std::to_string(faceY_ + (r.top + r.bottom) / 2) + " click 1") == 0;
  }
  // View > Full Mixer from the keyboard in the main window: Alt alone opens the menu bar, V the
  // View menu, F the item. (Alt with a letter would return to the window active before.)
  bool ViewFullMixer() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) x_->Run("xdotool windowfocus --sync " + main_ + " key Escape Escape");
      x_->Run("xdotool windowfocus --sync " + main_ + " key alt");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!x_->Opens("key v")) continue;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return x_->Run("xdotool key f") == 0;
    }
    return false;
  }
  bool FullShown() { return !x_->WindowNamed("F Mixer", true).empty(); }
  bool Key(const std::string& key) {
    return x_->Run("xdotool windowfocus --sync " + window_ + " key " + key) == 0;
  }

  std::unique_ptr<XProgram> x_;
  std::string main_, window_;
  int faceX_ = -1, faceY_ = -1;
};

TEST_F(FKeyPropertiesOnXTest, ShiftF3OpensItEscapeKeepsTheSlotEnterWritesIt) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  x_ = std::make_unique<XProgram>("kuv_fkey_properties_on_x");
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram()) << "the program did not come up on the virtual server";
  main_ = x_->WindowNamed("KUV", true);
  ASSERT_FALSE(main_.empty());

  ASSERT_TRUE(OpenWithShiftF3()) << "Shift+F3 did not open the window with its face";
  for (int hit : kSwitches) ASSERT_TRUE(Shows(hit, false)) << "a fresh slot has switch " << hit << " off";
  for (int hit : kSwitches) {
    ASSERT_TRUE(Click(hit));
    EXPECT_TRUE(Shows(hit, true)) << "a click did not press switch " << hit;
  }

  // Open: Shift+F5 would store and show slot 5 (switches off); the window keeps its own.
  ASSERT_TRUE(Key("shift+F5"));
  // The main window's View > Full Mixer is ignored: the Full view keeps its state.
  const bool fullShown = FullShown();
  const int shown = x_->ShownWindows();
  ASSERT_TRUE(ViewFullMixer()) << "the View menu did not open";
  ASSERT_TRUE(XProgram::WaitFor([&] { return x_->ShownWindows() <= shown || FullShown() != fullShown; }, 50))
      << "the menu stayed open";
  EXPECT_EQ(FullShown(), fullShown) << "a menu command ran under the window";
  // Served after the key: the switches still show this slot's working values.
  for (int hit : kSwitches) EXPECT_TRUE(Shows(hit, true)) << "a function key reached the layouts";
  ASSERT_FALSE(x_->WindowNamed(kTitle, true).empty());

  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(x_->WaitWindow(kTitle, false)) << "Escape did not close the window";
  ASSERT_TRUE(OpenWithShiftF3()) << "the second Shift+F3 did not open the window";
  for (int hit : kSwitches) EXPECT_TRUE(Shows(hit, false)) << "Escape wrote switch " << hit;

  for (int hit : kSwitches) ASSERT_TRUE(Click(hit));
  for (int hit : kSwitches) ASSERT_TRUE(Shows(hit, true));
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(x_->WaitWindow(kTitle, false)) << "Enter did not close the window";
  ASSERT_TRUE(OpenWithShiftF3()) << "the third Shift+F3 did not open the window";
  for (int hit : kSwitches) EXPECT_TRUE(Shows(hit, true)) << "Enter did not write switch " << hit;
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(x_->WaitWindow(kTitle, false));

  // Closed: the same menu command runs again.
  ASSERT_TRUE(ViewFullMixer()) << "the View menu did not open";
  EXPECT_TRUE(XProgram::WaitFor([&] { return FullShown() != fullShown; }, 100))
      << "View > Full Mixer did nothing once the window had closed";
  EXPECT_FALSE(XProgram::Ended(x_->Program())) << "the program ended";
}
}  // namespace
