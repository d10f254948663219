// The element renderers on small DIBs: knobs, pointers and markers land on the exact pixel rows
// their values give, lamps follow the value, texts are the ones the value names (and none for a
// value outside its list), label bars follow the label colour, and presenting is cut at the
// scroll offset or deferred.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "model/model_fixture.h"
#include "prefs/prefs.h"
#include "views/layouts/layout_types.h"
#include "views/views.h"
#include "win32_gdi_testing.h"

namespace {

// The buffer holds two 40-pixel strips side by side, so paint that strays out of one column shows
// up in the other. Colours are 0xRRGGBB, as Dib::Get returns them, not COLORREF order.
constexpr int kStrip = 40, kHeight = 140;
constexpr DWORD kGrey = 0x404040, kRed = 0xFF0000, kBlack = 0;

// A bottom-up 24-bit DIB section filled with one colour.
struct Dib {
  HBITMAP handle = nullptr;
  BITMAP info{};
  void Make(int w, int h, DWORD rgb) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    handle = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    GetObject(handle, sizeof info, &info);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Set(x, y, rgb);
  }
  // y counts from the top, but a positive biHeight stores the bottom row first: in the 4-row knob,
  // y 0 is stored row 3. Rows are padded to 4 bytes, so its 5 pixels take 16 bytes, not 15, and
  // the step must be bmWidthBytes.
  uint8_t* At(int x, int y) const {
    return static_cast<uint8_t*>(info.bmBits) + static_cast<size_t>(info.bmHeight - 1 - y) * info.bmWidthBytes + x * 3;
  }
  void Set(int x, int y, DWORD rgb) {
    uint8_t* p = At(x, y);
    p[0] = rgb & 0xFF;
    p[1] = (rgb >> 8) & 0xFF;
    p[2] = (rgb >> 16) & 0xFF;
  }
  DWORD Get(int x, int y) const {
    const uint8_t* p = At(x, y);
    return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
  }
};

// Points gFullView and the skin slots at small DIBs, so the renderers run on their usual globals
// and the tests read the pixels back. Row builds a display row, Draw stores a value and calls the
// row's renderer, and the result is in buffer_, or in the window once presenting is no longer
// deferred. TearDown puts the saved view and skin back.
class RendererTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    saved_ = gFullView;
    std::memcpy(savedSkin_, gSkin.bitmaps, sizeof savedSkin_);
    buffer_.Make(2 * kStrip, kHeight, kGrey);
    module_.Make(kStrip, kHeight, kGrey);
    knob_.Make(5, 4, kRed);
    window_ = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 2 * kStrip, 200, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(window_, nullptr);
    gFullView = MixerViewState{};
    gFullView.window = window_;
    gFullView.windowDc = GetDC(window_);
    gFullView.bufferDc = CreateCompatibleDC(nullptr);
    SelectObject(gFullView.bufferDc, buffer_.handle);
    SetBkMode(gFullView.bufferDc, TRANSPARENT);
    gFullView.backBuffer = buffer_.handle;
    gFullView.backBufferInfo = buffer_.info;
    gFullView.stripWidth = kStrip;
    gFullView.moduleTop = 5;
    // Strip 10 is leftmost, so gDrawStrip 11 starts at (11 - 10) * 40 = 40; hence the kStrip added
    // to x in the tests.
    gFullView.firstStrip = 10;
    gFullView.visibleStrips = 2;
    for (int kind = 0; kind < 3; ++kind) gSkin.bitmaps[SkinModuleSlot(kind, 0)] = {module_.handle, module_.info};
    gSkin.bitmaps[SB_ELEMENTS + 0] = {knob_.handle, knob_.info};
    RECT all{0, 0, 2 * kStrip, 200};
    FillRect(gFullView.windowDc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    gDrawView = window_;
    gDrawStrip = 11;  // the second column: stripX 40
    gDrawChannel = 0;
    gDrawKind = CK_INPUT;
    gDrawMixer = 0;
    gSkipBackground = 0;
    gDeferPresent = 1;
  }
  void TearDown() override {
    gDeferPresent = 0;
    // A bitmap cannot be deleted while it is selected into a device context, so the context goes
    // before buffer_ does.
    DeleteDC(gFullView.bufferDc);
    ReleaseDC(window_, gFullView.windowDc);
    DestroyWindow(window_);
    std::memcpy(gSkin.bitmaps, savedSkin_, sizeof savedSkin_);
    gFullView = saved_;
    for (Dib* d : {&buffer_, &module_, &knob_}) DeleteObject(d->handle);
    gDrawView = nullptr;
    ModelTest::TearDown();
  }
  // The kind is read from gDrawKind during the call, so a test for another kind sets that first.
  // Fields not passed, such as valueNames, keep their defaults.
  DisplayRow Row(RECT draw, RECT travel, int param, int lo, int hi, int element, ElementRenderer r) {
    DisplayRow d{};
    d.kind = gDrawKind;
    d.drawRect = draw;
    d.travelRect = travel;
    d.param = param;
    d.minValue = lo;
    d.maxValue = hi;
    d.element = element;
    d.renderer = r;
    return d;
  }
  // Renderers take no arguments. The value is stored under the current mixer and channel, so
  // gDrawMixer and gDrawChannel must be set before the call.
  void Draw(const DisplayRow& row, int32_t value) {
    gChannelParams[gDrawMixer][gDrawChannel][row.param] = value;
    gCurrentDisplay = row;
    row.renderer();
  }
  // The topmost red row in buffer column x, or -1.
  int TopRed(int x) const {
    for (int y = 0; y < kHeight; ++y)
      if (buffer_.Get(x, y) == kRed) return y;
    return -1;
  }
  std::vector<DWORD> WindowRow(int y) {
    RECT r{0, y, 2 * kStrip, y + 1};
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    KuvReadDcPixels(gFullView.windowDc, &r, pixels, w, h);
    return pixels;
  }
  MixerViewState saved_;
  SkinBitmap savedSkin_[SKIN_BITMAP_COUNT];
  Dib buffer_, module_, knob_;
  HWND window_ = nullptr;
};

// Going from 400 down to 0 also tests the erasing: a knob left behind at row 20 would be found
// before the one at 119. The draw rectangle ends below the travel because the knob's four rows
// hang down from its position. 999 is above the maximum and clamps to the top.
TEST_F(RendererTest, FaderKnobFollowsTheTaper) {
  // A 99-pixel travel: 320 (0 dB) is 78 pixels up, 1 still at the bottom.
  const DisplayRow row = Row(RECT{6, 20, 24, 124}, RECT{6, 20, 24, 119}, CP_IN_FADER, 0, 400, 0, DrawFaderKnob);
  struct Case {
    int32_t value, top;
  };
  for (Case c : {Case{400, 20}, Case{0, 119}, Case{320, 119 - 78}, Case{1, 119}, Case{999, 20}}) {
    Draw(row, c.value);
    EXPECT_EQ(TopRed(kStrip + 6), c.top) << c.value;
    EXPECT_EQ(TopRed(6), -1) << "the other column stays untouched";
  }
}

// The value packs two positions of 0 to 320 into its high and low 16 bits; 0 is the bottom left,
// the maximum the top right. The middle value lands 9 pixels along each 20-pixel travel, not 10: x
// 4 + 9 = 13, y 30 - 9 = 21. Red here but not to the left or above pins the pointer's top left
// corner.
TEST_F(RendererTest, XyPointerAtCentreAndCorners) {
  knob_.Make(3, 3, kRed);
  // The slot keeps its own copy of the handle and BITMAP, so a remade DIB has to be entered again.
  gSkin.bitmaps[SB_ELEMENTS + 0] = {knob_.handle, knob_.info};
  const int32_t max = 320 << 16 | 320;
  ASSERT_EQ(max, 20971840);
  const DisplayRow row = Row(RECT{4, 10, 30, 36}, RECT{4, 10, 24, 30}, CP_IN_XY_POS, 0, max, 0, DrawXYPointer);
  struct Case {
    int32_t value, x, y;
  };
  for (Case c : {Case{160 << 16 | 160, 13, 21}, Case{0, 4, 30}, Case{max, 24, 10}}) {
    Draw(row, c.value);
    EXPECT_EQ(buffer_.Get(kStrip + c.x, c.y), kRed) << c.value;
    EXPECT_NE(buffer_.Get(kStrip + c.x - 1, c.y), kRed) << c.value;
    EXPECT_NE(buffer_.Get(kStrip + c.x, c.y - 1), kRed) << c.value;
  }
}

// 30 of 60 is half of the 90-pixel travel, so the marker starts at 100 - 45 = 55. It is three rows
// high, 55 to 57, and the rows next to it stay grey.
TEST_F(RendererTest, EqMarkerOfZeroDecibelsSitsHalfWay) {
  const DisplayRow row = Row(RECT{2, 8, 20, 104}, RECT{2, 10, 20, 100}, CP_IN_EQ1_GAIN, 0, 60, -1, DrawEqGainMarker);
  Draw(row, 30);
  EXPECT_EQ(buffer_.Get(kStrip + 2, 55), 0x141414u);
  EXPECT_EQ(buffer_.Get(kStrip + 20, 57), 0x141414u);
  EXPECT_EQ(buffer_.Get(kStrip + 2, 54), kGrey);
  EXPECT_EQ(buffer_.Get(kStrip + 2, 58), kGrey);
}

TEST_F(RendererTest, LampsShowForAnyValueButTheMinimumAndErasingRowsDrawNothing) {
  const DisplayRow lamp = Row(RECT{2, 2, 9, 9}, RECT{2, 2, 9, 9}, CP_IN_MUTE, 0, 1, 0, DrawValueBitmap);
  Draw(lamp, 2);
  EXPECT_EQ(buffer_.Get(kStrip + 2, 2), kRed);
  Draw(lamp, 0);
  EXPECT_EQ(buffer_.Get(kStrip + 2, 2), kGrey) << "the module background comes back";
  // The minimum of -1 makes this an erasing row: the value 1 differs from it, yet nothing is
  // painted.
  const DisplayRow eraser = Row(RECT{2, 2, 9, 9}, RECT{2, 2, 9, 9}, CP_IN_SOURCE, -1, 1, 0, DrawValueBitmap);
  Draw(eraser, 1);
  EXPECT_EQ(buffer_.Get(kStrip + 2, 2), kGrey);
}

TEST_F(RendererTest, AnElementWiderThanItsPlaceStaysInItsColumn) {
  knob_.Make(60, 4, kRed);
  gSkin.bitmaps[SB_ELEMENTS + 0] = {knob_.handle, knob_.info};
  // From x 6 the 60-pixel bitmap would reach x 65, past the column's last pixel at 39.
  gDrawStrip = 10;  // first column
  const DisplayRow row = Row(RECT{6, 20, 24, 124}, RECT{6, 20, 24, 119}, CP_IN_FADER, 0, 400, 0, DrawFaderKnob);
  Draw(row, 400);
  EXPECT_EQ(buffer_.Get(kStrip - 1, 20), kRed);
  EXPECT_EQ(buffer_.Get(kStrip, 20), kGrey) << "the next strip's column is not painted";
}

TEST_F(RendererTest, TextsAreTheValuesOwnAndNoneOutsideTheList) {
  // The expected text drawn by hand on a copy of the background, for comparison.
  auto expectText = [&](const DisplayRow& row, int32_t value, const char* text) {
    Draw(row, value);
    std::vector<DWORD> drawn;
    for (int y = row.drawRect.top; y <= row.drawRect.bottom; ++y)
      for (int x = row.drawRect.left; x <= row.drawRect.right; ++x) drawn.push_back(buffer_.Get(kStrip + x, y));
    for (int y = row.drawRect.top; y <= row.drawRect.bottom; ++y)
      for (int x = row.drawRect.left; x <= row.drawRect.right; ++x) buffer_.Set(kStrip + x, y, kGrey);
    // Row rectangles include their last pixel and a RECT does not, so 0 to 39 becomes 40 to 80 in
    // the second column.
    RECT rc{kStrip + row.drawRect.left, row.drawRect.top, kStrip + row.drawRect.right + 1, row.drawRect.bottom + 1};
    if (text != nullptr) DrawText(gFullView.bufferDc, text, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    std::vector<DWORD> wanted;
    for (int y = row.drawRect.top; y <= row.drawRect.bottom; ++y)
      for (int x = row.drawRect.left; x <= row.drawRect.right; ++x) wanted.push_back(buffer_.Get(kStrip + x, y));
    EXPECT_EQ(drawn, wanted) << value << " as " << (text ? text : "(nothing)");
    // Without this, two cells left grey would pass as equal.
    if (text != nullptr) {
      EXPECT_NE(drawn, std::vector<DWORD>(drawn.size(), kGrey)) << text;
    }
  };
  SetTextColor(gFullView.bufferDc, RGB(255, 255, 255));
  DisplayRow source = Row(RECT{0, 40, 39, 60}, RECT{0, 40, 39, 60}, CP_IN_SOURCE, -1, 0x3000, -1, DrawValueText);
  source.valueNames = ValueNames(VN_IN_PAIRS);
  // 4096 is 0x1000 with index 0 and 8193 is 0x2000 with index 1. Plain device channels count from
  // 0, so 2 is the pair 03-04.
  expectText(source, 0x3000, "FX Src");
  expectText(source, 4096, "Rec I - 00");
  expectText(source, 8193, "Rec O - 01");
  expectText(source, -1, "Off");
  expectText(source, 2, "03-04");
  expectText(source, 61, nullptr);  // beyond the device pairs: no text
  gDrawMixer = 1;
  expectText(source, 6, "Pst Fdr");
  expectText(source, 7, nullptr);  // MON 1 has seven source taps
  gDrawMixer = 2;
  expectText(source, 11, "Pst Fdr M");
  gDrawMixer = 0;
  gDrawChannel = 140;
  gDrawKind = CK_OUTPUT;
  DisplayRow dest = Row(RECT{0, 40, 39, 60}, RECT{0, 40, 39, 60}, CP_OUT_DEST, 0, 255, -1, DrawSubOutputDestText);
  // Each bit has its place in the text, bit 0 leftmost: 0x81 sets bits 0 and 7 and shows 1 and 8,
  // 0x05 sets bits 0 and 2 and shows 1 and 3.
  expectText(dest, 0x81, "1______8");
  expectText(dest, 0x05, "1_3_____");
  expectText(dest, 0, "Grp Latch");
  DisplayRow fader = Row(RECT{0, 40, 39, 60}, RECT{0, 40, 39, 60}, CP_OUT_FADER, 0, 400, -1, DrawValueText);
  fader.valueNames = ValueNames(VN_FADER);
  expectText(fader, 320, "0.00");
  expectText(fader, 401, nullptr);
  expectText(fader, -7, nullptr);
}

// The cell spans x 6 to 31 with a four-pixel bar at each side, 6 to 9 and 28 to 31. Green 200 and
// blue 100 read back as 0x00C864.
TEST_F(RendererTest, LabelBarsFollowTheLabelColour) {
  const COLORREF colour = RGB(0, 200, 100);
  HBRUSH savedBrush = gCustomColorBrushes[3];
  gCustomColorBrushes[3] = CreateSolidBrush(colour);
  const DisplayRow row = Row(RECT{6, 40, 31, 120}, RECT{6, 40, 31, 120}, CP_IN_LABEL, 0, 0, -1, DrawVerticalLabel);
  gLabelColors[0][0] = -1;
  Draw(row, 0);
  EXPECT_EQ(buffer_.Get(kStrip + 6, 80), kGrey);
  gLabelColors[0][0] = 3;
  Draw(row, 0);
  for (int x : {6, 9, 28, 31}) EXPECT_EQ(buffer_.Get(kStrip + x, 80), 0x00C864u) << x;
  EXPECT_EQ(buffer_.Get(kStrip + 10, 80), kGrey);
  EXPECT_EQ(buffer_.Get(kStrip + 27, 80), kGrey);
  for (const int32_t outside : {16, -2, INT32_MAX}) {
    gLabelColors[0][0] = outside;
    Draw(row, 0);
    EXPECT_EQ(buffer_.Get(kStrip + 6, 80), kGrey) << "an index outside the 16 colours draws no bars: " << outside;
  }
  gLabelColors[0][0] = -1;
  DeleteObject(gCustomColorBrushes[3]);
  gCustomColorBrushes[3] = savedBrush;
}

// Buffer row y belongs at window row moduleTop + y - scrollY. At offset 30 the lamp would start at
// 5 + 20 - 30 = -5, so what lies above moduleTop is cut and buffer rows 30 to 39 land on 5 to 14.
// At 50 even its last row would be at -6.
TEST_F(RendererTest, PresentingIsCutAtTheScrollOffsetAndWaitsForADeferredBatch) {
  knob_.Make(10, 20, kRed);
  gSkin.bitmaps[SB_ELEMENTS + 0] = {knob_.handle, knob_.info};
  const DisplayRow lamp = Row(RECT{0, 20, 9, 39}, RECT{0, 20, 9, 39}, CP_IN_MUTE, 0, 1, 0, DrawValueBitmap);
  Draw(lamp, 1);  // deferred: the window keeps its black
  EXPECT_EQ(WindowRow(5 + 20)[kStrip], kBlack);
  gDeferPresent = 0;
  gFullView.scrollY = 30;  // the element's top ten rows lie above the visible modules
  Draw(lamp, 1);
  EXPECT_EQ(WindowRow(5)[kStrip], kRed);
  EXPECT_EQ(WindowRow(14)[kStrip], kRed);
  EXPECT_EQ(WindowRow(15)[kStrip], kBlack);
  EXPECT_EQ(WindowRow(4)[kStrip], kBlack);
  RECT all{0, 0, 2 * kStrip, 200};
  // Removes the red already presented, which the loop below would otherwise find.
  FillRect(gFullView.windowDc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  gFullView.scrollY = 50;  // wholly above: nothing reaches the window
  Draw(lamp, 1);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(WindowRow(y)[kStrip], kBlack) << y;
}

}  // namespace

namespace {
// The Full view's label cell: "Bottom" moves a short label down, but a label whose vertical text
// is taller than the cell stays at the top.
TEST_F(RendererTest, ABottomLabelTallerThanItsCellStaysAtTheTop) {
  SetTextColor(gFullView.bufferDc, RGB(255, 255, 255));
  const DisplayRow row = Row(RECT{6, 4, 31, 130}, RECT{6, 4, 31, 130}, CP_IN_LABEL, 0, 0, -1, DrawVerticalLabel);
  auto cell = [&] {
    std::vector<DWORD> px;
    for (int y = 4; y <= 130; ++y)
      for (int x = 6; x <= 31; ++x) px.push_back(buffer_.Get(kStrip + x, y));
    return px;
  };
  const int saved = gFullMixerLabelPosition;
  // The 23 letters need more than the cell's 127 rows, so positions 0 (top) and 2 (bottom) must
  // give identical pixels. The short label proves that the setting has an effect at all.
  for (auto [label, moves] : {std::pair{"ABCDEFGHIJKLMNOPQRSTUVW", false}, std::pair{"AB", true}}) {
    std::snprintf(gChannelLabels[0][0], LABEL_CHARS, "%s", label);
    gFullMixerLabelPosition = 0;
    Draw(row, 0);
    const std::vector<DWORD> top = cell();
    gFullMixerLabelPosition = 2;
    Draw(row, 0);
    EXPECT_EQ(cell() != top, moves) << label;
  }
  gFullMixerLabelPosition = saved;
  gChannelLabels[0][0][0] = 0;
}
}  // namespace
