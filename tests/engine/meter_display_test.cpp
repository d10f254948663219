// Meter display and painters against offscreen surfaces: a level rising and falling with its
// peak-hold marker, mono pair images, clip lamps, due and early entries, the gain-reduction bar,
// the display pass and its resets, the meter messages to remotes; LED digits and the load
// readout; the DIB rectangle copy with padded rows.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

namespace {

const COLORREF kUnlit = RGB(10, 10, 10);
const COLORREF kLit = RGB(0, 200, 0);
const COLORREF kPair = RGB(0, 0, 200);
const COLORREF kClip = RGB(250, 0, 0);
const COLORREF kBar = RGB(200, 200, 0);
const COLORREF kBackground = RGB(1, 2, 3);

HBITMAP MakeBitmap(int w, int h, COLORREF fill, int bits = 32) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all{0, 0, w, h};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

void FillPart(HBITMAP b, RECT r, COLORREF colour) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
}

// A view surface: a memory DC over a DIB section standing in for a view's window DC.
struct Surface {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Surface(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = MakeBitmap(w, h, kBackground);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Fill(RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // Rows y0..y1-1 of column x, top first: L lit, P pair, C clip, G bar, . unlit, b untouched.
  std::string Column(int x, int y0, int y1) const {
    std::string s;
    for (int y = y0; y < y1; ++y) s += Code(GetPixel(dc, x, y));
    return s;
  }
  std::string Row(int y, int x0, int x1) const {
    std::string s;
    for (int x = x0; x < x1; ++x) s += Code(GetPixel(dc, x, y));
    return s;
  }
  static char Code(COLORREF c) {
    if (c == kLit) return 'L';
    if (c == kPair) return 'P';
    if (c == kClip) return 'C';
    if (c == kBar) return 'G';
    if (c == kUnlit) return '.';
    if (c == kBackground) return 'b';
    return '?';
  }
};

// Expected column of a meter (top first): `height` rows, lit from the bottom up to h, a 2-row
// marker at d when d > h, and `clip` rows of lamp at the top.
std::string MeterColumn(int height, int h, int d, char lit, int clip = 0) {
  std::string s(static_cast<size_t>(height), '.');
  for (int i = 0; i < h; ++i) s[static_cast<size_t>(height - 1 - i)] = lit;
  if (d > h)
    for (int i = 0; i < 2 && height - d + i < height; ++i) s[static_cast<size_t>(height - d + i)] = lit;
  for (int i = 0; i < clip; ++i) s[static_cast<size_t>(i)] = 'C';
  return s;
}

// Wide view rectangles (left meter 58-63, right 65-70, rows 354-622; bar 486-571 at 397-402).
constexpr int kTop = 354, kBottom = 623, kHeight = kBottom - kTop;
constexpr int kMixer = 0;
constexpr int kChannel = 3;

struct Sent {
  int32_t type;
  int32_t filter;
  std::vector<int32_t> payload;
};
std::vector<Sent> gSent;

class MeterDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    InitConsoleModel();
    ResetAllStripOrders();
    gCurrentMixer = kMixer;
    gStopReason = 0;
    gPeakHoldMode = PEAK_HOLD_SLOW;
    gFullMeterActive = gOtherMeterActive = 1;
    gMonFChannel = -1;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gQuietMeterReset = 0;
    gSent.clear();
    gSendToRemotesHook = [](int32_t type, int64_t, int32_t filter, const NetMessageArgs& a) {
      const int32_t* p = static_cast<const int32_t*>(a.S);
      gSent.push_back({type, filter, p ? std::vector<int32_t>(p, p + a.A) : std::vector<int32_t>{}});
    };

    // Skin: Zoom lit images (Wide uses them), Wide and Full modules, the bar.
    gMeterSkin = {};
    column_ = MakeBitmap(6, 269, kLit);
    FillPart(column_, {0, 0, 6, 10}, kClip);
    pair_ = MakeBitmap(13, 269, kPair);
    fullColumn_ = MakeBitmap(2, 117, kLit);
    fullPair_ = MakeBitmap(5, 117, kPair);
    wideModule_ = MakeBitmap(600, 640, kUnlit);
    fullModule_ = MakeBitmap(40, 600, kUnlit);
    bar_ = MakeBitmap(88, 6, kBar);
    gMeterSkin.column[1] = column_;
    gMeterSkin.pair[1] = pair_;
    gMeterSkin.columnHeight[1] = gMeterSkin.pairHeight[1] = 269;
    gMeterSkin.column[0] = fullColumn_;
    gMeterSkin.pair[0] = fullPair_;
    gMeterSkin.columnHeight[0] = gMeterSkin.pairHeight[0] = 117;
    for (int k = 0; k < 3; ++k) {
      gMeterSkin.module[2][k] = wideModule_;
      gMeterSkin.module[0][k] = fullModule_;
    }
    gMeterSkin.grBar = bar_;
    gMeterSkin.grBarWidth = 88;
    gMeterSkin.boundLibrary = gSkinLibrary;

    gDisplayMemoryDc = CreateCompatibleDC(nullptr);
    wide_ = new Surface(600, 640);
    full_ = new Surface(200, 600);
    OpenView(gWideView, MV_WIDE, wide_);
    std::memcpy(savedStrips_, gViewStrips, sizeof savedStrips_);
    gViewStrips[VN_WIDE] = {};
    gViewStrips[VN_WIDE].currentStrip = ChannelToStrip(kMixer, kChannel);
    gMeterViewPlaces[MV_WIDE].clientHeight = 640;

    std::memset(ring_, 0, sizeof ring_);
    ring_[0].time = METER_ENTRY_END;
    MeterRecord& r = Record();
    savedRing_ = r.ring;
    r.ring = ring_;
    r.readOffset = r.writeOffset = r.idlePaints = 0;
    r.nextIdleTime = 0;
    ResetChannelMeter(kMixer, kChannel);
    gSent.clear();
  }

  void TearDown() override {
    Record().ring = savedRing_;
    for (MixerViewState* v : {&gWideView, &gFullView}) *v = {};
    for (HDC& dc : gDisplayDcs) dc = nullptr;
    for (MeterViewPlace& p : gMeterViewPlaces) p = {};
    std::memcpy(gViewStrips, savedStrips_, sizeof savedStrips_);
    DeleteDC(gDisplayMemoryDc);
    gDisplayMemoryDc = nullptr;
    delete wide_;
    delete full_;
    for (HBITMAP b : {column_, pair_, fullColumn_, fullPair_, wideModule_, fullModule_, bar_}) DeleteObject(b);
    gMeterSkin = {};
    gSendToRemotesHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gPeakHoldMode = PEAK_HOLD_SLOW;
    DeleteCriticalSections();
  }

  static void OpenView(MixerViewState& state, int view, Surface* s) {
    state.window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + view));
    state.visible = 1;
    state.pendingRedraws = 0;
    gDisplayDcs[view] = s->dc;
  }

  MeterRecord& Record() { return gMeterRecords[kMixer][kChannel]; }

  // Queues one entry heard at time t.
  void Queue(uint32_t t, uint32_t tallL, uint32_t tallR, uint32_t clipL = 0, uint32_t clipR = 0, uint32_t shortL = 0,
             uint32_t shortR = 0) {
    MeterRecord& r = Record();
    MeterEntry& e = ring_[r.writeOffset / 32];
    e = {t, shortL, shortR, tallL, tallR, clipL, clipR, tallL > tallR ? tallL : tallR};
    r.writeOffset = (r.writeOffset + 32) % METER_RING_BYTES;
    ring_[r.writeOffset / 32].time = METER_ENTRY_END;
  }
  // One paint with one due entry.
  void Paint(uint32_t tallL, uint32_t tallR, uint32_t clipL = 0, uint32_t clipR = 0) {
    now_ += 1024;
    Queue(now_, tallL, tallR, clipL, clipR);
    DrawChannelMeter(kMixer, kChannel, now_);
  }
  std::string Left() const { return wide_->Column(60, kTop, kBottom); }
  std::string Right() const { return wide_->Column(67, kTop, kBottom); }

  MeterEntry ring_[METER_RING_BYTES / 32];
  MeterEntry* savedRing_ = nullptr;
  ViewStripState savedStrips_[VN_COUNT];
  HBITMAP column_, pair_, fullColumn_, fullPair_, wideModule_, fullModule_, bar_;
  Surface* wide_ = nullptr;
  Surface* full_ = nullptr;
  uint32_t now_ = 5000;
};

TEST_F(MeterDisplay, ResetRepaintsAtRestAndTheLevelRisesAndFallsWithItsMarker) {
  EXPECT_EQ(Left(), std::string(kHeight, '.'));
  EXPECT_EQ(wide_->Row(kTop, 56, 73), "bb.............bb");  // both columns and the gap, nothing beside

  // Unequal sides draw column by column.
  Paint(100, 60);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 100, 0, 'L'));
  EXPECT_EQ(Right(), MeterColumn(kHeight, 60, 0, 'L'));
  EXPECT_EQ(Record().wideCache.drawnL, 100);
  EXPECT_EQ(Record().wideCache.holdL, PEAK_HOLD_SLOW);

  // Falling: the marker stays at the peak while the hold lasts.
  Paint(30, 20);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 30, 100, 'L'));
  EXPECT_EQ(Right(), MeterColumn(kHeight, 20, 60, 'L'));
  EXPECT_EQ(Record().wideCache.holdL, PEAK_HOLD_SLOW - 1);

  // Rising above the marker takes it along.
  Paint(150, 150);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 150, 0, 'L'));
  EXPECT_EQ(Record().wideCache.drawnR, 150);
}

TEST_F(MeterDisplay, PeakHoldTimesThenFallsOnePixelPerPaint) {
  struct Case {
    int32_t mode;
    int paints;       // paints at level 10 after a peak of 80
    int markerAt;     // 0: no marker
  };
  const Case cases[] = {
      {PEAK_HOLD_FAST, 50, 80},   // held for 50 paints
      {PEAK_HOLD_FAST, 53, 77},   // then one pixel per paint
      {PEAK_HOLD_SLOW, 100, 80},
      {PEAK_HOLD_INFINITE, 200, 80},
      {PEAK_HOLD_OFF, 1, 0},      // nothing above the level stays lit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " after " << c.paints);
    gPeakHoldMode = c.mode;
    ResetChannelMeter(kMixer, kChannel);
    Paint(80, 40);
    for (int i = 0; i < c.paints; ++i) Paint(10, 10);
    EXPECT_EQ(Left(), MeterColumn(kHeight, 10, c.markerAt, 'L'));
  }
}

TEST_F(MeterDisplay, MonoSignalsUseThePairImageOnceBothSidesAgree) {
  Paint(90, 90);  // after a reset both halves are 0: the first mono paint uses the pair
  EXPECT_EQ(Left(), MeterColumn(kHeight, 90, 0, 'P'));
  EXPECT_EQ(wide_->Column(64, kTop, kBottom), MeterColumn(kHeight, 90, 0, 'P'));  // the gap too
  Paint(40, 40);
  EXPECT_EQ(Right(), MeterColumn(kHeight, 40, 90, 'P'));
  EXPECT_EQ(Record().wideCache.holdL, Record().wideCache.holdR);
  // Sides that disagree go back to the columns.
  Paint(40, 30);
  EXPECT_EQ(Right(), MeterColumn(kHeight, 30, 90, 'L'));
}

TEST_F(MeterDisplay, ClipLampLatchesUntilTheReset) {
  Paint(50, 50, 1, 0);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 50, 0, 'P', 10));
  EXPECT_EQ(Right(), MeterColumn(kHeight, 50, 0, 'P'));
  Paint(50, 50, 0, 0);  // a lamp that is off is not drawn
  EXPECT_EQ(Left().substr(0, 10), std::string(10, 'C'));
  ResetChannelMeter(kMixer, kChannel);
  EXPECT_EQ(Left(), std::string(kHeight, '.'));
  EXPECT_EQ(Record().wideCache.drawnL, 0);
}

TEST_F(MeterDisplay, DueEntriesMergeByMaximumAndAnEarlyEntryStopsTheTake) {
  Queue(now_ + 10, 70, 20, 1, 0);
  Queue(now_ + 20, 30, 90, 0, 1);  // clips follow the last entry
  Queue(now_ + 5000, 250, 250);    // not heard yet
  DrawChannelMeter(kMixer, kChannel, now_ + 20);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 70, 0, 'L'));
  EXPECT_EQ(Right(), MeterColumn(kHeight, 90, 0, 'L', 10));
  EXPECT_EQ(Record().readOffset, 64u);
  // The early entry is next: nothing is drawn until it is due.
  DrawChannelMeter(kMixer, kChannel, now_ + 100);
  EXPECT_EQ(Record().readOffset, 64u);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 70, 0, 'L'));
  // Sample times wrap: an entry stamped just past the wrap is due after it.
  Record().readOffset = Record().writeOffset;
  Queue(5, 20, 20);
  DrawChannelMeter(kMixer, kChannel, 0xFFFFFFF0u);
  EXPECT_NE(Record().readOffset, Record().writeOffset);
  DrawChannelMeter(kMixer, kChannel, 10);
  EXPECT_EQ(Record().readOffset, Record().writeOffset);
}

TEST_F(MeterDisplay, IdleMeterFallsThenStopsRepaintingAfterTheLimit) {
  Record().tallL = Record().tallR = 200;
  uint32_t t = now_;
  int paints = 0;
  for (int i = 0; i < 400; ++i, t += gMeterInterval) {
    const uint32_t before = Record().idlePaints;
    DrawChannelMeter(kMixer, kChannel, t);
    if (Record().idlePaints != before) ++paints;
  }
  EXPECT_EQ(paints, static_cast<int>(IDLE_PAINT_LIMIT) + 1);
  EXPECT_EQ(Record().tallL, 0u);
  // At most one idle repaint per meter interval.
  Record().idlePaints = 0;
  Record().nextIdleTime = t + 10;
  DrawChannelMeter(kMixer, kChannel, t);
  EXPECT_EQ(Record().idlePaints, 0u);
}

TEST_F(MeterDisplay, ViewsShowOnlyWhatTheyShowAndTheFullViewUsesTheShortScale) {
  OpenView(gFullView, MV_FULL, full_);
  MeterViewPlace& f = gMeterViewPlaces[MV_FULL];
  gViewStrips[VN_FULL] = {};
  gViewStrips[VN_FULL].visibleCount = 10;
  f.stripWidth = 40;
  f.leftMargin = 0;
  f.clientHeight = 600;
  ResetChannelMeter(kMixer, kChannel);
  const int x = ChannelToStrip(kMixer, kChannel) * 40;
  now_ += 1024;
  Queue(now_, 200, 0, 0, 0, 50, 0);
  DrawChannelMeter(kMixer, kChannel, now_);
  EXPECT_EQ(full_->Column(x + 28, 475, 592), MeterColumn(117, 50, 0, 'L'));
  EXPECT_EQ(Left(), MeterColumn(kHeight, 200, 0, 'L'));

  // Meter switch off for Full; a redraw under way in Wide: neither paints.
  gFullMeterActive = 0;
  gWideView.pendingRedraws = 1;
  Paint(5, 5);
  EXPECT_EQ(full_->Column(x + 28, 475, 592), MeterColumn(117, 50, 0, 'L'));
  EXPECT_EQ(Left(), MeterColumn(kHeight, 200, 0, 'L'));
  gWideView.pendingRedraws = 0;

  // A mixer that is not current consumes its entries but is not drawn here.
  gCurrentMixer = 1;
  Paint(5, 5);
  EXPECT_EQ(Record().readOffset, Record().writeOffset);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 200, 0, 'L'));
  gCurrentMixer = kMixer;

  // A meter whose top is scrolled out of the client area is not drawn.
  gViewStrips[VN_WIDE].scrollY = kTop + 1;
  Paint(5, 5);
  EXPECT_EQ(Left(), MeterColumn(kHeight, 200, 0, 'L'));
}

TEST_F(MeterDisplay, GainReductionBarGrowsFromTheLeftAndIsWipedBack) {
  DynamicsRecord& d = gDynamicsRecords[kMixer][kChannel];
  GrEntry ring[GR_RING_ENTRIES] = {};
  GrEntry* saved = d.grRing;
  d.grRing = ring;
  d.grRingRead = d.grRingWrite = 0;
  d.grDrawnWidth = 0;
  auto queue = [&](uint32_t t, uint32_t width) {
    ring[d.grRingWrite / 8] = {t, width};
    d.grRingWrite = (d.grRingWrite + 8) % GR_RING_BYTES;
    ring[d.grRingWrite / 8].time = METER_ENTRY_END;
  };
  const std::string blank(86, '.');
  ResetGainReductionMeter(kMixer, kChannel);
  EXPECT_EQ(wide_->Row(399, 486, 572), blank);

  queue(now_, 16);
  queue(now_ + 1, 48);  // the last due entry wins
  DrawGainReductionMeter(kMixer, kChannel, now_ + 1);
  EXPECT_EQ(wide_->Row(399, 486, 572), std::string(48, 'G') + std::string(38, '.'));
  EXPECT_EQ(d.grDrawnWidth, 48);

  queue(now_ + 2, 8);
  DrawGainReductionMeter(kMixer, kChannel, now_ + 2);
  EXPECT_EQ(wide_->Row(399, 486, 572), std::string(8, 'G') + std::string(78, '.'));

  // An empty ring is not redrawn; a reset request drops what is pending and shows the bar at rest.
  DrawGainReductionMeter(kMixer, kChannel, now_ + 3);
  EXPECT_EQ(d.grDrawnWidth, 8);
  queue(now_ + 4, 80);
  d.resetRequest = 1;
  DrawGainReductionMeter(kMixer, kChannel, now_ + 4);
  EXPECT_EQ(d.resetRequest, 0);
  EXPECT_EQ(d.grRingRead, d.grRingWrite);
  EXPECT_EQ(wide_->Row(399, 486, 572), blank);
  EXPECT_EQ(d.grDrawnWidth, 0);
  d.grRing = saved;
}

// The Touch section shows the bar of its strip at page rectangle 462..547 x 507..512 below its
// module top, on the Dynamics page only, and wipes it back from the page of the current mixer.
TEST_F(MeterDisplay, TheTouchSectionPaintsTheGainReductionBarOnItsDynamicsPageOnly) {
  DynamicsRecord& d = gDynamicsRecords[kMixer][kChannel];
  GrEntry ring[GR_RING_ENTRIES] = {};
  GrEntry* saved = d.grRing;
  d.grRing = ring;
  d.grRingRead = d.grRingWrite = 0;
  d.grDrawnWidth = 0;
  uint32_t t = now_;
  auto draw = [&](uint32_t width) {
    ring[d.grRingWrite / 8] = {++t, width};
    d.grRingWrite = (d.grRingWrite + 8) % GR_RING_BYTES;
    ring[d.grRingWrite / 8].time = METER_ENTRY_END;
    DrawGainReductionMeter(kMixer, kChannel, t);
  };
  Surface section(700, 700);
  HBITMAP page = MakeBitmap(610, 525, kUnlit), monPage = MakeBitmap(610, 525, kPair);
  gMeterSkin.touchDynPage[0] = page;
  gMeterSkin.touchDynPage[1] = monPage;
  const TouchSectionState savedSection = gTouchSection;
  TouchSectionState& s = gTouchSection;
  s = TouchSectionState{};
  s.window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + MV_TOUCH_SECTION));
  s.visible = 1;
  s.page = TSP_DYNAMICS;
  s.shownStrip = ChannelToStrip(kMixer, kChannel);
  s.moduleRect = RECT{0, 40, 610, 565};
  s.clientRect = RECT{0, 0, 610, 565};
  gDisplayDcs[MV_TOUCH_SECTION] = section.dc;
  const int y = 40 + 507;
  auto bar = [&] { return section.Row(y, 460, 550); };

  draw(30);
  EXPECT_EQ(bar(), "bb" + std::string(30, 'G') + std::string(58, 'b'));
  draw(10);
  EXPECT_EQ(bar(), "bb" + std::string(10, 'G') + std::string(20, '.') + std::string(58, 'b'));
  // Another page, another strip, or a hidden view: nothing is drawn there.
  for (auto change : std::initializer_list<void (*)(TouchSectionState&)>{
           [](TouchSectionState& v) { v.page = TSP_EQUALIZER; }, [](TouchSectionState& v) { v.shownStrip += 1; },
           [](TouchSectionState& v) { v.visible = 0; }}) {
    const TouchSectionState before = s;
    change(s);
    section.Fill(RECT{0, 0, 700, 700}, kBackground);
    draw(60);
    EXPECT_EQ(bar(), std::string(90, 'b'));
    s = before;
  }
  EXPECT_EQ(gTouchSection.moduleRect.top, 40);
  d.grRing = saved;
  gTouchSection = savedSection;
  gMeterSkin.touchDynPage[0] = gMeterSkin.touchDynPage[1] = nullptr;
  DeleteObject(page);
  DeleteObject(monPage);
}

TEST_F(MeterDisplay, TheDisplayPassPaintsListedChannelsUnlessAStopIsPendingAndTheResetsClear) {
  int32_t savedInputs[ENGINE_INPUTS + 1];
  std::memcpy(savedInputs, gInputList[kMixer], sizeof savedInputs);
  gInputList[kMixer][0] = kChannel;
  gInputList[kMixer][1] = -1;
  const uint32_t savedTime = gSampleTime;

  Queue(now_, 120, 120, 1, 1);
  gSampleTime = now_;
  gStopReason = ENGSTOP_FORCED;
  UpdateMeterDisplays();
  EXPECT_EQ(Left(), std::string(kHeight, '.'));
  gStopReason = 0;
  UpdateMeterDisplays();
  EXPECT_EQ(Left(), MeterColumn(kHeight, 120, 0, 'P', 10));

  ResetAllMeterDisplays();
  EXPECT_EQ(Left(), std::string(kHeight, '.'));
  EXPECT_EQ(Right(), std::string(kHeight, '.'));
  EXPECT_EQ(Record().wideCache.drawnL, 0);
  EXPECT_EQ(Record().fullCache.holdR, PEAK_HOLD_SLOW);

  gSampleTime = savedTime;
  std::memcpy(gInputList[kMixer], savedInputs, sizeof savedInputs);
}

TEST_F(MeterDisplay, MeterMessagesGoToRemotesOnlyWhenIdentifiedAndNotQuiet) {
  Paint(10, 10);
  ResetChannelMeter(kMixer, kChannel);
  EXPECT_TRUE(gSent.empty());

  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  now_ += 1024;
  Queue(now_, 33, 44, 1, 0, 11, 22);
  DrawChannelMeter(kMixer, kChannel, now_);
  ASSERT_EQ(gSent.size(), 1u);
  EXPECT_EQ(gSent[0].type, NM_CHANNEL_METER);
  EXPECT_EQ(gSent[0].filter, kMixer);
  EXPECT_EQ(gSent[0].payload, (std::vector<int32_t>{kMixer, kChannel, 11, 22, 33, 44, 1, 0, 44}));

  // An idle repaint carries no new data: nothing is sent.
  gSent.clear();
  DrawChannelMeter(kMixer, kChannel, now_ + 10 * gMeterInterval);
  EXPECT_TRUE(gSent.empty());

  ResetChannelMeter(kMixer, kChannel);
  ResetAuxMasterMeter(kMixer, 151);
  ResetGainReductionMeter(kMixer, kChannel);
  ASSERT_EQ(gSent.size(), 3u);
  EXPECT_EQ(gSent[0].type, NM_CLEAR_CHANNEL_PEAKS);
  EXPECT_EQ(gSent[1].type, NM_CLEAR_AUX_PEAKS);
  EXPECT_EQ(gSent[1].payload, (std::vector<int32_t>{kMixer, 151}));
  EXPECT_EQ(gSent[2].type, NM_METER_RESET);

  gSent.clear();
  gQuietMeterReset = 1;
  ResetChannelMeter(kMixer, kChannel);
  gQuietMeterReset = 0;
  EXPECT_TRUE(gSent.empty());
}

// A rebuild of the processing lists under a running engine: latches and peaks go, the shown
// meter is at rest, and the remotes clear the aux masters as aux meters.
TEST_F(MeterDisplay, ClearingAllMetersAfterARebuildClearsLatchesAndTellsAuxMastersApart) {
  Paint(120, 120, 1, 1);
  ASSERT_NE(Left(), std::string(kHeight, '.'));
  MeterRecord& aux = gMeterRecords[kMixer][AUX_METER_BASE + 2];
  aux.clipL = aux.clipR = 1;
  aux.maxPeak = 77;
  gEngineRunning = 1;
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  ClearAllMeters();
  gEngineRunning = 0;
  EXPECT_EQ(Record().clipL, 0u);
  EXPECT_EQ(Record().clipR, 0u);
  EXPECT_EQ(Record().maxPeak, 0u);
  EXPECT_EQ(aux.clipL, 0u);
  EXPECT_EQ(aux.maxPeak, 0u);
  EXPECT_EQ(Left(), std::string(kHeight, '.'));
  int auxClears = 0;
  for (const Sent& m : gSent) {
    if (m.type == NM_CLEAR_AUX_PEAKS) {
      ++auxClears;
      EXPECT_GE(m.payload[1], AUX_METER_BASE);
    }
    if (m.type == NM_CLEAR_CHANNEL_PEAKS) {
      EXPECT_LT(m.payload[1], AUX_METER_BASE);
    }
  }
  EXPECT_EQ(auxClears, ENGINE_MIXERS * (METERS_PER_MIXER - AUX_METER_BASE));
}

// ---- LED digits and the load readout -----------------------------------------------------------
class LedDigits : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    gMeterSkin = {};
    for (int g = 0; g < LED_GLYPHS; ++g) {
      const int w = g == 10 ? 6 : 14;
      gMeterSkin.led[LED_SMALL][g] = MakeBitmap(w, 20, Glyph(g));
      gMeterSkin.ledWidth[LED_SMALL][g] = w;
      gMeterSkin.ledHeight[LED_SMALL][g] = 20;
    }
    gMeterSkin.boundLibrary = gSkinLibrary;
  }
  void TearDown() override {
    for (HBITMAP b : gMeterSkin.led[LED_SMALL]) DeleteObject(b);
    gMeterSkin = {};
    DeleteCriticalSections();
  }
  static COLORREF Glyph(int g) { return RGB(10 + g * 10, 100, 0); }
  // The glyph each pixel of row y shows from x0, '-' for none.
  static std::string Glyphs(const Surface& s, int y, int x0, int x1) {
    std::string out;
    for (int x = x0; x < x1; ++x) {
      const COLORREF c = GetPixel(s.dc, x, y);
      char ch = '-';
      for (int g = 0; g < LED_GLYPHS; ++g)
        if (c == Glyph(g)) ch = "0123456789:.<>-+"[g];
      out += ch;
    }
    return out;
  }
};

TEST_F(LedDigits, GlyphsAdvanceByTheirWidthsAndUnknownCharactersAreSkippedInPlace) {
  struct Case {
    const char* text;
    std::string row;
  };
  const Case cases[] = {
      {"1:2", std::string(14, '1') + std::string(6, ':') + std::string(14, '2') + std::string(6, '-')},
      {"A7", std::string(14, '7') + std::string(26, '-')},
      {"-.+", std::string(14, '-') + std::string(14, '.') + std::string(12, '+')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Surface s(40, 20);
    DrawLedText(s.dc, c.text, 0, 0, 1, nullptr);
    EXPECT_EQ(Glyphs(s, 10, 0, 40), c.row);
    EXPECT_EQ(Glyphs(s, 19, 0, 40), c.row);
  }
}

TEST_F(LedDigits, TheCacheSkipsUnchangedGlyphsUnlessForcedAndLongTextsAreCut) {
  int32_t cache[LED_CACHE_SIZE];
  Surface s(14 * 20, 20);
  DrawLedText(s.dc, "12", 0, 0, 1, cache);
  s.Fill({0, 0, 28, 20}, kBackground);
  DrawLedText(s.dc, "13", 0, 0, 0, cache);  // only the changed position is drawn
  EXPECT_EQ(Glyphs(s, 5, 0, 28), std::string(14, '-') + std::string(14, '3'));
  DrawLedText(s.dc, "13", 0, 0, 1, cache);
  EXPECT_EQ(Glyphs(s, 5, 0, 28), std::string(14, '1') + std::string(14, '3'));

  DrawLedText(s.dc, "88888888888888888888", 0, 0, 1, cache);  // 20 characters: 16 drawn
  EXPECT_EQ(Glyphs(s, 5, 14 * 15, 14 * 17), std::string(14, '8') + std::string(14, '-'));
}

TEST_F(LedDigits, TheLoadReadoutStepsOnTheMainWindowEveryEighthPass) {
  Surface main(200, 80);
  HWND savedMain = gMainWindow;
  gMainWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x2000));
  gDisplayDcs[MV_MAIN] = main.dc;
  const uint32_t savedStop = gStopReason;
  gStopReason = 0;
  gCpuLoadShown = 40;
  gCpuLoad = 45;
  gCpuLoadReadoutCountdown = 8;
  gCpuLoadReadoutSnap = 0;
  int x = 0, y = 0;
  LoadReadoutOrigin(x, y);
  EXPECT_EQ(y, gTitleBarHeight + 11);
  for (int pass = 1; pass <= 7; ++pass) UpdateCpuLoadDisplay();
  EXPECT_EQ(Glyphs(main, y + 5, x, x + 28), std::string(28, '-'));
  UpdateCpuLoadDisplay();
  EXPECT_EQ(Glyphs(main, y + 5, x, x + 28), std::string(14, '4') + std::string(14, '1'));
  for (int pass = 9; pass <= 40; ++pass) UpdateCpuLoadDisplay();
  EXPECT_EQ(gCpuLoadShown, 45u);
  EXPECT_EQ(Glyphs(main, y + 5, x, x + 28), std::string(14, '4') + std::string(14, '5'));
  gDisplayDcs[MV_MAIN] = nullptr;
  gMainWindow = savedMain;
  gStopReason = savedStop;
}

// ---- DIB rectangle copy --------------------------------------------------------------------------
struct Dib {
  HBITMAP bitmap;
  BITMAP info{};
  Dib(int w, int h, int bits) {
    bitmap = MakeBitmap(w, h, RGB(0, 0, 0), bits);
    GetObject(bitmap, sizeof info, &info);
  }
  ~Dib() { DeleteObject(bitmap); }
  uint8_t* Pixel(int x, int y) const {  // top-down coordinates
    const int stride = (info.bmWidthBytes + 3) & ~3;
    return static_cast<uint8_t*>(info.bmBits) + (info.bmHeight - 1 - y) * stride + x * (info.bmBitsPixel / 8);
  }
};

TEST(DibCopy, CopiesRectanglesBetweenPaddedBottomUpRows) {
  struct Case {
    int bits, srcW, srcH, dstW, dstH;
    int dstX, dstY, width, height, srcX, srcY;
    int copiedW, copiedH;  // after clipping; 0: nothing
  };
  const Case cases[] = {
      {24, 5, 3, 7, 4, 1, 1, 3, 2, 2, 1, 3, 2},     // odd widths: rows padded to 16 and 24 bytes
      {24, 3, 3, 3, 3, 0, 0, 3, 3, 0, 0, 3, 3},     // whole bitmap, 9-byte rows in 12
      {24, 5, 3, 7, 4, 5, 2, 9, 9, 1, 0, 2, 2},     // clipped to both bitmaps
      {32, 4, 4, 6, 5, 2, 1, 2, 3, 1, 1, 2, 3},
      {24, 5, 3, 7, 4, 7, 0, 2, 2, 0, 0, 0, 0},     // dstX at the destination width: nothing
      {24, 5, 3, 7, 4, 0, 4, 2, 2, 0, 0, 0, 0},     // dstY at the destination height: nothing
      {24, 5, 3, 7, 4, -1, 0, 2, 2, 0, 0, 0, 0},    // negative origins are outside too
  };
  CreateCriticalSections();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << "-bit " << c.dstX << "," << c.dstY);
    Dib src(c.srcW, c.srcH, c.bits), dst(c.dstW, c.dstH, c.bits);
    const int bpp = c.bits / 8;
    for (int y = 0; y < c.srcH; ++y)
      for (int x = 0; x < c.srcW; ++x)
        for (int b = 0; b < bpp; ++b) src.Pixel(x, y)[b] = static_cast<uint8_t>(1 + x * 16 + y * 4 + b);
    // Fill the padding of every destination row with a marker that must survive.
    const int dstStride = (dst.info.bmWidthBytes + 3) & ~3;
    std::memset(dst.info.bmBits, 0xEE, static_cast<size_t>(dstStride) * c.dstH);
    CopyDibRect(&dst.info, c.dstX, c.dstY, c.width, c.height, &src.info, c.srcX, c.srcY);
    for (int y = 0; y < c.dstH; ++y)
      for (int x = 0; x < c.dstW; ++x) {
        const bool inside = x >= c.dstX && x < c.dstX + c.copiedW && y >= c.dstY && y < c.dstY + c.copiedH;
        for (int b = 0; b < bpp; ++b) {
          const uint8_t want = inside ? src.Pixel(c.srcX + x - c.dstX, c.srcY + y - c.dstY)[b] : 0xEE;
          ASSERT_EQ(dst.Pixel(x, y)[b], want) << "pixel " << x << "," << y << " byte " << b;
        }
      }
    for (int y = 0; y < c.dstH; ++y)
      for (int p = c.dstW * bpp; p < dstStride; ++p)
        ASSERT_EQ(static_cast<uint8_t*>(dst.info.bmBits)[y * dstStride + p], 0xEE) << "padding of row " << y;
  }
  DeleteCriticalSections();
}

}  // namespace
