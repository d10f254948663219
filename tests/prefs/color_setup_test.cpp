// Color Setup driven by injected input: the working colours painted on the face, Defaults and
// Ok applying (brushes, marker, views, the colour file, the sends of a host), a colour picked in
// the chooser staying a working colour until Ok, Close, Escape and the frame's close keeping the
// live colours and the file, and a remote console's label swatches opening no chooser.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/ui_fixture.h"
#include "links/links.h"
#include "links/net_host.h"

namespace {
namespace fs = std::filesystem;

std::vector<int32_t> gSent;
std::vector<std::pair<int, int>> gViewCalls;  // ViewCall, view
bool gChooserSeen = false;

class ColorSetupTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetDefaultPreferences();
    InitColorsAndBrushes();
    // The skin is loaded: the colour file goes to a folder of the test's own.
    fs::create_directories(folder_);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", folder_.c_str());
    gSent.clear();
    gViewCalls.clear();
    gChooserSeen = false;
    gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs&) { gSent.push_back(type); };
    gViewCallHook = [](ViewCall call, int view, int, int) {
      if (call == VIEW_REDRAW_LABELS || call == VIEW_DRAW_HOT_MARKER) gViewCalls.push_back({call, view});
    };
  }
  void TearDown() override {
    CloseColorSetup();
    gSendToRemotesHook = nullptr;
    gViewCallHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    fs::remove_all(folder_);
    InitColorsAndBrushes();
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  static void Click(int x, int y) {
    const POINT p = ClientPoint(gColorSetupWindow, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  static COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(gColorSetupWindow);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(gColorSetupWindow, dc);
    return c;
  }
  // A step that waits for the colour chooser, then types Red, Green and Blue and takes them.
  static std::vector<std::function<void()>> ChooseInChooser(const char* red, const char* green, const char* blue) {
    auto type = [](const char* digits) {
      for (const char* c = digits; *c; ++c) Key(static_cast<UINT>(*c));
    };
    return {[=] {
              if (FindWindow("KuvColorDialog", nullptr) == nullptr) {
                --gNextStep;  // not open yet: this step again on the next tick
                return;
              }
              gChooserSeen = true;
              type(red);
            },
            // Keys go where the focus is when they come: one step each.
            [] { Key(VK_TAB); }, [=] { type(green); }, [] { Key(VK_TAB); }, [=] { type(blue); },
            [] { Key(VK_RETURN); }};
  }
  std::string ColorFile() const { return folder_ + "/KUV64_CustomColor.dat"; }
  const std::string folder_ = (fs::temp_directory_path() / ("kuv_color_setup_" + std::to_string(getpid()))).string();
};

// Swatch centres: colours 1-8 on the left, 9-16 on the right, the marker below.
POINT SwatchCentre(int swatch) {
  if (swatch == CUSTOM_COLORS) return POINT{175, 371};
  return POINT{swatch < 8 ? 175 : 404, 70 + 36 * (swatch % 8)};
}

TEST_F(ColorSetupTest, DefaultsAndOkApplyRedrawSaveAndReachTheRemotes) {
  // The face holds the three buttons the window answers to (Close ends at x 431).
  EXPECT_GE(SkinInfo(SkinSlot("Mixer_Color_Setup")).bmWidth, 432);
  COLORREF mine[CUSTOM_COLORS];
  for (int i = 0; i < CUSTOM_COLORS; ++i) mine[i] = RGB(10 * i, 200 - 5 * i, 33);
  SetCustomColors(mine);
  gPrefs.hotMarkerColor = RGB(1, 2, 3);
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;

  OpenColorSetup();
  ASSERT_NE(gColorSetupWindow, nullptr);
  char text[32] = "";
  GetWindowText(gColorSetupWindow, text, sizeof text);
  EXPECT_STREQ(text, "Color Setup");
  GetClassName(gColorSetupWindow, text, sizeof text);
  EXPECT_STREQ(text, "KUV_COLORSETUP");
  for (int swatch : {0, 7, 8, 15}) {
    const POINT p = SwatchCentre(swatch);
    EXPECT_EQ(Pixel(p.x, p.y), mine[swatch]) << swatch;
  }
  EXPECT_EQ(Pixel(175, 371), RGB(1, 2, 3));
  const HWND first = gColorSetupWindow;
  OpenColorSetup();  // already open: only shown again
  EXPECT_EQ(gColorSetupWindow, first);

  Click(242, 20);  // Defaults: the working copies only
  EXPECT_EQ(Pixel(175, 70), kDefaultCustomColors[0]);
  EXPECT_EQ(Pixel(404, 322), kDefaultCustomColors[15]);
  EXPECT_EQ(Pixel(175, 371), 0x0000FFu);
  EXPECT_EQ(gCustomColors[0], mine[0]);
  EXPECT_FALSE(fs::exists(ColorFile()));
  gViewCalls.clear();

  Click(304, 10);  // Ok, on its top-left corner
  EXPECT_EQ(gColorSetupWindow, nullptr);
  for (int i = 0; i < CUSTOM_COLORS; ++i) EXPECT_EQ(gCustomColors[i], kDefaultCustomColors[i]) << i;
  EXPECT_EQ(gPrefs.hotMarkerColor, 0x0000FF);
  std::ifstream in(ColorFile(), std::ios::binary);
  const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(saved, BuildCustomColorFile());
  EXPECT_EQ(gSent, (std::vector<int32_t>{NM_SET_CUSTOM_COLORS, NM_REDRAW_LABELS}));
  std::vector<int> labels, markers;
  for (const auto& [call, view] : gViewCalls) (call == VIEW_REDRAW_LABELS ? labels : markers).push_back(view);
  EXPECT_EQ(labels, (std::vector<int>{VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH}));
  EXPECT_FALSE(markers.empty());
}

TEST_F(ColorSetupTest, AChosenColourStaysWorkingUntilOkAndCloseKeepsEverything) {
  const struct {
    const char* how;
    std::function<void()> end;
    bool applied;
  } cases[] = {{"Close", [] { Click(431, 31); }, false},
               {"Escape", [] { Key(VK_ESCAPE); Pump(); }, false},
               {"the frame's close", [] { SendMessage(gColorSetupWindow, WM_CLOSE, 0, 0); }, false},
               {"Enter", [] { Key(VK_RETURN); Pump(); }, true}};
  for (const auto& c : cases) {
    InitColorsAndBrushes();
    gChooserSeen = false;
    OpenColorSetup();
    ASSERT_NE(gColorSetupWindow, nullptr) << c.how;
    Steps(ChooseInChooser("12", "200", "77"));
    Click(189, 116);  // colour 2, on its bottom-right corner
    EXPECT_TRUE(gChooserSeen) << c.how;
    EXPECT_EQ(FindWindow("KuvColorDialog", nullptr), nullptr) << c.how;
    EXPECT_EQ(Pixel(175, 106), RGB(12, 200, 77)) << c.how;
    EXPECT_EQ(gCustomColors[1], kDefaultCustomColors[1]) << c.how;
    EXPECT_EQ(GetActiveWindow(), gColorSetupWindow) << c.how;
    c.end();
    EXPECT_EQ(gColorSetupWindow, nullptr) << c.how;
    EXPECT_EQ(gCustomColors[1], c.applied ? RGB(12, 200, 77) : kDefaultCustomColors[1]) << c.how;
    EXPECT_EQ(fs::exists(ColorFile()), c.applied) << c.how;
  }
}

TEST_F(ColorSetupTest, ARemoteConsolePicksOnlyItsMarkerColour) {
  gNetworkMode = NET_MODE_REMOTE;
  OpenColorSetup();
  ASSERT_NE(gColorSetupWindow, nullptr);
  Steps(ChooseInChooser("0", "0", "9"));
  Click(175, 70);  // colour 1: the host's colours are not edited here
  EXPECT_FALSE(gChooserSeen);
  Click(175, 371);  // the marker is this console's own
  EXPECT_TRUE(gChooserSeen);
  EXPECT_EQ(Pixel(175, 371), RGB(0, 0, 9));
  Click(330, 20);  // Ok
  EXPECT_EQ(gPrefs.hotMarkerColor, static_cast<int32_t>(RGB(0, 0, 9)));
  LOGBRUSH marker{};
  ASSERT_EQ(GetObject(gHotMarkerBrush, sizeof marker, &marker), static_cast<int>(sizeof marker));
  EXPECT_EQ(marker.lbColor, RGB(0, 0, 9));  // the views' marker brush
  for (int i = 0; i < CUSTOM_COLORS; ++i) EXPECT_EQ(gCustomColors[i], kDefaultCustomColors[i]) << i;
  EXPECT_TRUE(gSent.empty());
  EXPECT_FALSE(fs::exists(ColorFile()));  // the host's colours are not this console's own
}

}  // namespace
