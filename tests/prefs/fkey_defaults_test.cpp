// The default function-key layouts on screens of several sizes: which windows each slot shows,
// and that the windows it shows fit the work area side by side, below the main window's strips,
// in whole strips.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
// Checks the default function-key layouts by filling a record for one simulated screen after
// another and testing the rectangles it stores. The fixture pins the frame and menu sizes, Use
// sets the screen and work-area globals, and Defaults then builds the record from them, so Use has
// to run first. Slots 0-6 are compared with a table of window lists and checked for fit and
// overlap, and slots 7-12 must repeat slot 0. The remaining tests cover a record that held other
// data beforehand and the places kept for hidden windows.
constexpr int32_t FRAME = 4;      // side and top frame of a sizable popup
constexpr int32_t MENU_BAR = 20;  // the main window's menu bar

struct Screen {
  int32_t width, height;
  // The right edge is left + width - taskBarWidth, so a 64-pixel bar on the left of a 1280 screen
  // gives a work area from 64 to 1280, 1216 wide.
  int32_t left, top;                    // work-area origin
  int32_t taskBarWidth, taskBarHeight;  // what the task bar takes from the screen
};

struct Named {
  std::string name;
  RECT rect;
};

const char* const kViewNames[FKV_COUNT] = {"Full", "Zoom", "Wide", "Exploded", "Touch", "MonF", "", ""};
const char* const kWindowNames[FKW_COUNT] = {"Choices", "Pre", "Post",  "Scenes", "", "", "Solo",
                                             "IOIH",    "",    "",      "",       ""};

// The record keeps position and size in separate arrays indexed by slot, and this turns them into
// edges: x 250 with width 396 gives right 646. Right and bottom lie one past the last pixel, so
// two windows that touch share an edge value without overlapping.
RECT ViewRect(const FKeyRecord& r, int v, int s) {
  const FKeyViewBlock& b = r.views[v];
  return RECT{b.x[s], b.y[s], b.x[s] + b.width[s], b.y[s] + b.height[s]};
}
RECT WindowRect(const FKeyRecord& r, int w, int s) {
  const FKeyWindowBlock& b = r.windows[w];
  return RECT{b.x[s], b.y[s], b.x[s] + b.width[s], b.y[s] + b.height[s]};
}

// The shown windows of a slot in file order.
std::vector<Named> ShownWindows(const FKeyRecord& r, int s) {
  // Views come before tool windows, each in index order, and the expected name lists have to be
  // written in that same order.
  std::vector<Named> shown;
  for (int v = 0; v < FKV_COUNT; ++v)
    if (r.views[v].shown[s] == FKEY_SHOWN) shown.push_back({kViewNames[v], ViewRect(r, v, s)});
  for (int w = 0; w < FKW_COUNT; ++w)
    if (r.windows[w].shown[s] == FKEY_SHOWN) shown.push_back({kWindowNames[w], WindowRect(r, w, s)});
  return shown;
}

std::string Names(const std::vector<Named>& windows) {
  std::string text;
  for (const Named& w : windows) text += (text.empty() ? "" : " ") + w.name;
  return text;
}

// Outer height of a view that shows its strips uncut: the client part down to the module's end,
// plus the top and bottom frame.
int32_t WholeHeight(const ViewSkinSizes& s) { return s.moduleTop + s.moduleHeight + 2 * FRAME; }

class FKeyDefaultsTest : public ::testing::Test {
 protected:
  // Fixed frame and menu sizes keep the expected pixels independent of the machine. The program
  // folder is saved first because the next call overwrites it.
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof(savedFolder_), "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", KUV_PROGRAM_DIR);
    gPrefs.touchScreenMode = 0;
    ASSERT_EQ(LoadSkin(""), 0);
    gThickFrameX = gThickFrameY = FRAME;
    gMenuBarHeight = MENU_BAR;
    // Has to stay twice FRAME, since the tests work out a view's width as strips times strip width
    // plus 2 * FRAME.
    gThickFrameExtraWidth = gThickFrameExtraHeight = 2 * FRAME;
    gFrameExtraWidth = gFrameExtraHeight = 6;
  }
  // Screen size and frame sizes stay as the last test left them, so a new test has to call Use
  // itself before it fills a record.
  void TearDown() override {
    FreeSkin();
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", savedFolder_);
    gWorkAreaLeft = gWorkAreaTop = gTaskBarWidth = gTaskBarHeight = 0;
  }
  static void Use(const Screen& s) {
    gScreenWidth = s.width;
    gScreenHeight = s.height;
    gWorkAreaLeft = s.left;
    gWorkAreaTop = s.top;
    gTaskBarWidth = s.taskBarWidth;
    gTaskBarHeight = s.taskBarHeight;
  }
  // The order matters: the copy spreads slot 0 to slots 7-12, so slot 0 has to be filled first.
  static FKeyRecord Defaults() {
    FKeyRecord r{};
    FillFKeyDefaults(r);
    CopyFKeySlotToLater(r);
    return r;
  }
  char savedFolder_[MAX_PATH] = "";
};

struct ScreenCase {
  Screen screen;
  const char* shown[7];  // slots 0-6
};

const char* const kAll = "Full Zoom Choices Pre Post Scenes Solo";
// Rows one pixel apart pin the limits: 1152x899 loses Scenes where 1152x900 shows it, 1151x900
// loses it in slot 5 only, and 1280x1023 loses it in slot 2. The 1280x1024 row with a 64-pixel bar
// expects the same lists as the one without, although its work area is only 1216 wide.
const ScreenCase kScreens[] = {
    {{1024, 768, 0, 0, 0, 0},
     {"Full Zoom", "Full Zoom", "Full Wide", "Full Zoom", "Full Zoom", "Full Zoom", kAll}},
    {{1152, 900, 0, 0, 0, 0},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Full Wide", "Full Zoom Scenes", "Full Zoom Scenes",
      "Full Zoom Scenes", kAll}},
    {{1152, 899, 0, 0, 0, 0}, {"Full Zoom", "Full Zoom", "Full Wide", "Full Zoom", "Full Zoom", "Full Zoom", kAll}},
    {{1151, 900, 0, 0, 0, 0},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Full Wide", "Full Zoom Scenes", "Full Zoom Scenes", "Full Zoom", kAll}},
    // Exactly 1280 wide: F2 has no Full view but has room for the FX windows.
    {{1280, 1024, 0, 0, 0, 0},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Wide Choices Pre Post Scenes", "Full Zoom Scenes", "Full Zoom Scenes",
      "Full Zoom Scenes", kAll}},
    {{1280, 1024, 64, 0, 64, 0},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Wide Choices Pre Post Scenes", "Full Zoom Scenes", "Full Zoom Scenes",
      "Full Zoom Scenes", kAll}},
    {{1280, 1023, 0, 0, 0, 0},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Wide Choices Pre Post", "Full Zoom Scenes", "Full Zoom Scenes",
      "Full Zoom Scenes", kAll}},
    {{1920, 1080, 0, 0, 0, 0},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Full Wide Choices Pre Post Scenes", "Full Zoom Scenes",
      "Full Zoom Scenes", "Full Zoom Scenes", kAll}},
    {{1920, 1080, 0, 40, 0, 40},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Full Wide Choices Pre Post Scenes", "Full Zoom Scenes",
      "Full Zoom Scenes", "Full Zoom Scenes", kAll}},
    {{2560, 1440, 0, 0, 0, 0},
     {"Full Zoom Scenes", "Full Zoom Scenes", "Full Wide Choices Pre Post Scenes", "Full Zoom Scenes",
      "Full Zoom Scenes", "Full Zoom Scenes", kAll}},
};

TEST_F(FKeyDefaultsTest, EachSlotShowsItsWindowsSideBySideOnTheWorkArea) {
  const ViewSkinSizes full = FullMixerSkinSizes(), zoom = ZoomMixerSkinSizes(), wide = WideMixerSkinSizes();
  // A strip width of 0 would make the remainder test below divide by zero, so the test stops here
  // instead.
  ASSERT_GT(full.stripWidth, 0);
  ASSERT_GT(zoom.stripWidth, 0);
  // Zoom strips expected in each slot. The 0 for slot 2 is not read, because that slot takes the
  // Wide branch.
  const int32_t zoomStrips[7] = {1, 1, 0, 2, 4, 8, 1};
  for (const ScreenCase& c : kScreens) {
    Use(c.screen);
    const FKeyRecord r = Defaults();
    const RECT work{c.screen.left, c.screen.top, c.screen.left + c.screen.width - c.screen.taskBarWidth,
                    c.screen.top + c.screen.height - c.screen.taskBarHeight};
    // Highest row a view may use: below the main window's top frame, menu bar and strips. With the
    // work area starting at 40 this is 40 + 4 + 20 = 64 plus gMainStripBottom.
    const int32_t viewTop = work.top + FRAME + MENU_BAR + gMainStripBottom;
    for (int s = 0; s < 7; ++s) {
      SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << " at " << c.screen.left << ","
                                      << c.screen.top << " slot " << s);
      const std::vector<Named> shown = ShownWindows(r, s);
      EXPECT_EQ(Names(shown), c.shown[s]);
      // Main window: the work area less a pixel each way, slot 0 at its origin.
      EXPECT_EQ(r.mainX[s], s == 0 ? work.left : 0);
      EXPECT_EQ(r.mainY[s], s == 0 ? work.top : 0);
      EXPECT_EQ(r.mainWidth[s], work.right - work.left - 1);
      EXPECT_EQ(r.mainHeight[s], work.bottom - work.top - 1);
      for (size_t i = 0; i < shown.size(); ++i) {
        const RECT& a = shown[i].rect;
        EXPECT_TRUE(a.left >= work.left && a.right <= work.right && a.top >= viewTop && a.bottom <= work.bottom &&
                    a.right > a.left && a.bottom > a.top)
            << shown[i].name << " " << a.left << "," << a.top << "," << a.right << "," << a.bottom;
        for (size_t j = i + 1; j < shown.size(); ++j) {
          const RECT& b = shown[j].rect;
          // Two windows are apart when one ends before the other begins on either axis. Equal
          // edges pass, because right and bottom are exclusive.
          EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
              << shown[i].name << " overlaps " << shown[j].name;
        }
      }
      // The Full view: whole strips on the bottom edge, the part that does not fit scrolled away.
      const RECT f = ViewRect(r, FKV_FULL, s);
      // Read even where slot 2 does not show the Full view, as at 1280 wide: its stored place must
      // still be whole strips on the bottom edge.
      EXPECT_EQ((f.right - f.left - 2 * FRAME) % full.stripWidth, 0);
      EXPECT_EQ(f.bottom, work.bottom);
      // A view 300 pixels shorter than a whole strip stores a scroll of 300, which brings the
      // strip's lower end to the view's bottom. The next check means the view is never taller than
      // the strip.
      EXPECT_EQ(r.views[FKV_FULL].scrollY[s], WholeHeight(full) - (f.bottom - f.top));
      EXPECT_GE(r.views[FKV_FULL].scrollY[s], 0);
      if (s == 2) {
        const RECT w = ViewRect(r, FKV_WIDE, s);
        EXPECT_EQ(w.right - w.left, wide.stripWidth + 2 * FRAME);
        EXPECT_EQ(w.left, work.left);
        EXPECT_EQ(w.bottom, work.bottom);
        // Above 1280 wide this slot also shows Choices, Pre, Post and Scenes, and at least 400
        // pixels must separate Wide from Full; otherwise 2 are enough.
        EXPECT_GE(f.left, w.right + (c.screen.width > 1280 ? 400 : 2));
      } else {
        const RECT z = ViewRect(r, FKV_ZOOM, s);
        EXPECT_EQ(z.right - z.left, zoomStrips[s] * zoom.stripWidth + 2 * FRAME);
        EXPECT_EQ(z.left, work.left);
        EXPECT_EQ(z.top, viewTop);
        EXPECT_GE(f.left, z.right);
        // Nothing is left over at the right edge that would hold another Full strip.
        EXPECT_LT(work.right - f.right, full.stripWidth);
      }
    }
  }
}

TEST_F(FKeyDefaultsTest, SlotsKeepTheRecallPropertiesAndF7ToF12CopyTheStartUpLayout) {
  Use({1920, 1080, 0, 0, 0, 0});
  const FKeyRecord r = Defaults();
  for (int s = 0; s < FKEY_SLOTS; ++s) {
    EXPECT_EQ(r.focusKind[s], WK_FULL);
    EXPECT_EQ(r.mainMaximized[s], 0);
    EXPECT_EQ(r.hotChannel[s], 0);
    EXPECT_EQ(r.currentMixer[s], 0);
    EXPECT_EQ(r.restoreScroll[s], 1);
    // The OR is 0 only when all three switches are 0.
    EXPECT_EQ(r.restoreFirstChannel[s] | r.recallMixer[s] | r.recallHotChannel[s], 0);
  }
  // Every one of the 132 arrays: slots 7-12 hold slot 0's value.
  const auto* arrays = reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(&r) + 36);
  // Treats the record after its 36 bytes of header and version as one run of int32 values,
  // FKEY_SLOTS per array: slot 7 of array 1 is element 20, compared with element 13. A new array
  // in the record changes the count of 132.
  for (int k = 0; k < 132; ++k)
    for (int s = 7; s < FKEY_SLOTS; ++s) ASSERT_EQ(arrays[k * FKEY_SLOTS + s], arrays[k * FKEY_SLOTS]) << k << " " << s;
}

TEST_F(FKeyDefaultsTest, FillingOverwritesWhatTheRecordHeld) {
  Use({1280, 1024, 0, 0, 0, 0});
  FKeyRecord clean{}, used;
  // Every int becomes 0x5A5A5A5A, so a slot value the fill forgets shows up as a difference from
  // the record that began as zeros.
  std::memset(&used, 0x5A, sizeof(used));
  FillFKeyDefaults(clean);
  FillFKeyDefaults(used);
  // Both records need the copy, or any later slot the fill leaves alone would still hold the
  // pattern in one and zero in the other.
  CopyFKeySlotToLater(clean);
  CopyFKeySlotToLater(used);
  // Header and version are the reader's; every slot array is the defaults'.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&clean) + 36, reinterpret_cast<const char*>(&used) + 36,
                        sizeof(FKeyRecord) - 36),
            0);
}

TEST_F(FKeyDefaultsTest, HiddenWindowsKeepPlacesToOpenAt) {
  Use({1024, 768, 0, 0, 0, 0});
  const FKeyRecord r = Defaults();
  // Slot 0 shows none of these; F6 shows the FX windows elsewhere.
  const struct {
    int window;
    RECT rect;
  } kFx[] = {{FKW_FX_CHOICES, {250, 200, 646, 500}},
             {FKW_FX_PRE_PATCHES, {300, 250, 696, 450}},
             {FKW_FX_POST_PATCHES, {330, 300, 726, 500}},
             {FKW_FX_SOLO_PATCHES, {360, 300, 756, 400}}};
  for (const auto& fx : kFx) {
    const RECT got = WindowRect(r, fx.window, 0);
    EXPECT_TRUE(EqualRect(&got, &fx.rect)) << fx.window;
  }
  EXPECT_EQ(r.views[FKV_ZOOM].scrollY[0], 4293);
  EXPECT_EQ(r.views[FKV_TOUCH].scrollY[0], 2000);
  // The views not shown are whole strips and on the screen.
  const struct {
    int view;
    ViewSkinSizes sizes;
    // Strips the hidden view's stored width must hold, frames not counted.
    int32_t strips;
  } kViews[] = {{FKV_TOUCH, TouchMixerSkinSizes(), 4}, {FKV_MONITOR_F, MonFMixerSkinSizes(), 24}};
  for (const auto& v : kViews) {
    const RECT got = ViewRect(r, v.view, 0);
    EXPECT_EQ(got.right - got.left, v.strips * v.sizes.stripWidth + 2 * FRAME) << v.view;
    // The literals are the screen chosen at the top of this test, which has no task bar, and have
    // to change with it.
    EXPECT_TRUE(got.left >= 0 && got.right <= 1024 && got.top >= 0 && got.bottom <= 768) << v.view;
  }
  const RECT ioih = WindowRect(r, FKW_IOIH, 0);
  EXPECT_EQ(ioih.left, 110);
  EXPECT_EQ(ioih.top, 110);
  // Stored at full strip height, unlike the Full view, which may be cut and scrolled. The check
  // after it leaves the number of strips open and asks only that none is cut.
  EXPECT_EQ(ioih.bottom - ioih.top, WholeHeight(IoihMixerSkinSizes()));
  EXPECT_EQ((ioih.right - ioih.left - 2 * FRAME) % IoihMixerSkinSizes().stripWidth, 0);
}
}  // namespace
