// The main window's title strip and button bar drawn from the built skin, the indicators, the
// current-mixer caption, the click routes in both sizes, and the title bar of other windows.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/skin/skin.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "canvas.h"
#include "ui_fixture.h"
#include "win32_gdi_testing.h"

namespace {

// Reads painted pixels back from a DC and compares them exactly with skin bitmaps or with a
// caption drawn by hand. Pixels and BitmapPixels do the reading; PieceAt and CaptionShowing build
// the comparisons on them. The fixture fixes the window size and puts shared globals back, while
// notices go through a hook into two vectors. Rectangles of the button bar are relative to the
// bar, so checks in window coordinates add gTitleBarHeight; the bar's own bitmap is read without
// it.
std::vector<DWORD> Pixels(HDC dc, int x, int y, int w, int h) {
  RECT r{x, y, x + w, y + h};
  std::vector<DWORD> pixels;
  int pw = 0, ph = 0;
  KuvReadDcPixels(dc, &r, pixels, pw, ph);
  return pixels;
}
// A bitmap is read through a DC it is selected into, so a temporary memory DC is made for it. The
// old object goes back in before DeleteDC, leaving the bitmap free for the next selection; its
// ownership stays with the caller.
std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int x, int y, int w, int h) {
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  std::vector<DWORD> out = Pixels(memory, x, y, w, h);
  SelectObject(memory, old);
  DeleteDC(memory);
  return out;
}
// The piece is on the DC at (x, y) whole.
bool PieceAt(HDC dc, const SkinBitmap& piece, int x, int y) {
  const int w = piece.info.bmWidth, h = piece.info.bmHeight;
  // A piece without width fails here, since comparing two reads of nothing could otherwise count
  // as a match.
  return w > 0 && Pixels(dc, x, y, w, h) == BitmapPixels(piece.handle, 0, 0, w, h);
}

// The caption area with the text drawn by hand over the bar's own caption area.
std::vector<DWORD> CaptionShowing(const std::string& text) {
  const RECT caption = gTitleStripRects[TSR_MIXER_CAPTION];
  Canvas expected(900, 120);
  // The bar goes down first because the text is drawn with a transparent background: the pixels
  // between the letters must be the bar's own.
  BlitBitmapRegion(&caption, gTitleBar[TITLE_MAIN_BTN_BAR].handle, expected.dc, 0, gTitleBarHeight);
  RECT r = caption;
  OffsetRect(&r, 0, gTitleBarHeight);
  SetBkMode(expected.dc, TRANSPARENT);
  SetTextColor(expected.dc, gActiveCaptionColor);
  DrawText(expected.dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The skin rectangles name their last pixel, hence the + 1: left 10 and right 19 make 10
  // columns. The other size calculations from gTitleStripRects do the same.
  return Pixels(expected.dc, caption.left, caption.top + gTitleBarHeight, caption.right - caption.left + 1,
                caption.bottom - caption.top + 1);
}

// Filled in step by RecordNoticeText, so one index means one notice in both vectors. SetUp empties
// only sNotices; a test that compares sNoticeEnds clears it first.
std::vector<std::string> sNotices;
std::vector<int> sNoticeEnds;
void RecordNoticeText(const NoticeCall& call) {
  sNotices.push_back(call.text);
  sNoticeEnds.push_back(call.endMessageId);
}

class TitleStripTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The locks may exist already. ownLocks_ remembers whether this fixture made them, so that
    // TearDown deletes only its own.
    if (!CriticalSectionsCreated()) {
      CreateCriticalSections();
      ownLocks_ = true;
    }
    gPrefs.touchScreenMode = 0;
    // Must follow the change of touchScreenMode: the bar height and the click rectangles are
    // derived from the mode.
    ApplyTitleBarSize();
    // The tests work out right-aligned positions from this width of 900, and CaptionShowing uses a
    // canvas of the same size.
    SetWindowPos(gMainWindow, nullptr, 0, 0, 900, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    gShowNoticeHook = RecordNoticeText;
    sNotices.clear();
    gSessionPath[0] = '\0';
  }
  void TearDown() override {
    gShowNoticeHook = nullptr;
    gEngineRunning = gEngineStarted = gSoloFollow = 0;
    gNetworkMode = NET_MODE_OFF;
    gCurrentMixer = MIXER_FOH;
    gPrefs.touchScreenMode = 0;
    for (int32_t& c : gKindRightClicks) c = 0;
    gViewStrips[VN_FULL].lock = 0;
    // Runs after the mode is back at 0, so the next test does not inherit the large rectangles.
    ApplyTitleBarSize();
    if (ownLocks_) DeleteCriticalSections();
    UiTest::TearDown();
  }
  // Sends no message: it only stores the point, and the test then calls the click handler itself.
  static void ClickAt(int x, int y) {
    gLastClickX = x;
    gLastClickY = y;
  }
  bool ownLocks_ = false;
};

TEST_F(TitleStripTest, TheHeadIsDrawnFromTheSkinWithTheLampsOfTheStateItShows) {
  // Set before the paint, because the full paint takes the lamp's state from the engine flags and
  // the test expects it lit.
  gEngineStarted = 1;
  PaintMainWindow(gMainDC);
  const int width = 900, sysWidth = gTitleBar[TITLE_MAIN_SYS].info.bmWidth;
  EXPECT_TRUE(PieceAt(gMainDC, gTitleBar[TITLE_MAIN_BEG], 0, 0));
  EXPECT_TRUE(PieceAt(gMainDC, gTitleBar[TITLE_MAIN_TILE], gTitleBar[TITLE_MAIN_BEG].info.bmWidth, 0));
  EXPECT_TRUE(PieceAt(gMainDC, gTitleBar[TITLE_MAIN_SYS], width - sysWidth, 0));
  // The drag area ends where the system buttons begin, so a press on them does not count as a
  // drag.
  EXPECT_EQ(gMainDragRect.right, width - sysWidth);
  // The button bar under the title strip, except where the lamps and the caption go.
  const SkinBitmap& bar = gTitleBar[TITLE_MAIN_BTN_BAR];
  EXPECT_EQ(Pixels(gMainDC, 0, gTitleBarHeight, 120, 5), BitmapPixels(bar.handle, 0, 0, 120, 5));
  const SkinBitmap client{SkinHandle(SB_MAIN_CLIENT), SkinInfo(SB_MAIN_CLIENT)};
  EXPECT_TRUE(PieceAt(gMainDC, client, bar.info.bmWidth, gTitleBarHeight));
  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  EXPECT_EQ(Pixels(gMainDC, lamp.left, lamp.top + gTitleBarHeight, lw, lh),
            BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh));
  // Without solo-follow the solo indicator shows the bar itself.
  const RECT& solo = gTitleStripRects[TSR_SOLO_IMAGE];
  EXPECT_EQ(Pixels(gMainDC, solo.left, solo.top + gTitleBarHeight, 4, 4), BitmapPixels(bar.handle, solo.left, solo.top, 4, 4));
  gSoloFollow = 1;
  // Only the indicators are repainted here; the solo lamp has to appear without another full
  // paint.
  PaintMainIndicators();
  EXPECT_EQ(Pixels(gMainDC, solo.left, solo.top + gTitleBarHeight, 4, 4), BitmapPixels(SkinHandle(SB_MAIN_SOLO_LAMP), 0, 0, 4, 4));
}

TEST_F(TitleStripTest, TheEngineLampLightsAtTheStartAndShowsTheBarAgainAtTheStop) {
  PaintMainWindow(gMainDC);
  const RECT& lamp = gTitleStripRects[TSR_ENGINE_LAMP];
  const int lw = lamp.right - lamp.left + 1, lh = lamp.bottom - lamp.top + 1;
  // Reads the DC anew at each call, so the same expression gives the state after each
  // DrawEngineLamp.
  const auto shown = [&] { return Pixels(gMainDC, lamp.left, lamp.top + gTitleBarHeight, lw, lh); };
  // Unlit means the bar's own pixels at the lamp's place, whereas the lit lamp is a separate
  // bitmap read from its origin.
  const auto unlit = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, lamp.left, lamp.top, lw, lh);
  EXPECT_EQ(shown(), unlit);
  DrawEngineLamp(1);
  EXPECT_EQ(shown(), BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, lw, lh));
  DrawEngineLamp(0);
  EXPECT_EQ(shown(), unlit);
}

TEST_F(TitleStripTest, TheCurrentMixerCaptionNamesTheMixerAndAMonMixersLabel) {
  // Mixer 0 has a label but shows its plain name, mixer 3 gets its label in braces, and mixer 4
  // with an empty label gets no braces. Going from 3 to 4 also shows that the longer old text is
  // wiped.
  struct Case { int mixer; const char* label; std::string text; } cases[] = {
      {0, "Main", MixerNames[0]},
      {3, "Drums", std::string(MixerNames[3]) + " {Drums}"},
      {4, "", MixerNames[4]},
  };
  const RECT caption = gTitleStripRects[TSR_MIXER_CAPTION];
  const int w = caption.right - caption.left + 1, h = caption.bottom - caption.top + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gCurrentMixer = c.mixer;
    std::snprintf(gChannelLabels[c.mixer][FIRST_OUTPUT], LABEL_CHARS, "%s", c.label);
    DrawCurrentMixerCaption(gMainDC);
    EXPECT_EQ(Pixels(gMainDC, caption.left, caption.top + gTitleBarHeight, w, h), CaptionShowing(c.text));
    // The label table is shared and TearDown does not clear it, so each case removes its own
    // label.
    gChannelLabels[c.mixer][FIRST_OUTPUT][0] = '\0';
  }
}

TEST_F(TitleStripTest, TheCaptionFollowsAMixerChangeAndALabelClearAtOnce) {
  PaintMainWindow(gMainDC);
  const RECT caption = gTitleStripRects[TSR_MIXER_CAPTION];
  const int w = caption.right - caption.left + 1, h = caption.bottom - caption.top + 1;
  const auto shown = [&] { return Pixels(gMainDC, caption.left, caption.top + gTitleBarHeight, w, h); };
  std::snprintf(gChannelLabels[5][FIRST_OUTPUT], LABEL_CHARS, "%s", "Wedges");
  // No paint call stands between this and the read: SelectMixer has to redraw the caption itself.
  // The same holds for the label clears below.
  SelectMixer(5);
  EXPECT_EQ(shown(), CaptionShowing(std::string(MixerNames[5]) + " {Wedges}"));
  ClearAllLabels(0);
  EXPECT_EQ(shown(), CaptionShowing(MixerNames[5]));
  std::snprintf(gChannelLabels[5][FIRST_OUTPUT], LABEL_CHARS, "%s", "Drums");
  SelectMixer(MIXER_FOH);
  EXPECT_EQ(shown(), CaptionShowing(MixerNames[0]));
  SelectMixer(5);
  ClearMixerLabels(5, 0);
  EXPECT_EQ(shown(), CaptionShowing(MixerNames[5]));
}

TEST_F(TitleStripTest, TheSoloIndicatorLightsBlinksAndGoesDarkWithTheSolos) {
  // SetUp leaves the solo state alone, so the test clears it before the first paint and again at
  // its end.
  ResetSoloState();
  gSoloMode = SOLO_BUS_PRE;
  PaintMainWindow(gMainDC);
  const RECT& solo = gTitleStripRects[TSR_SOLO_IMAGE];
  const int sw = solo.right - solo.left + 1, sh = solo.bottom - solo.top + 1;
  const auto shown = [&] { return Pixels(gMainDC, solo.left, solo.top + gTitleBarHeight, sw, sh); };
  const auto unlit = BitmapPixels(gTitleBar[TITLE_MAIN_BTN_BAR].handle, solo.left, solo.top, sw, sh);
  const auto lit = BitmapPixels(SkinHandle(SB_MAIN_LIVE_LAMP), 0, 0, sw, sh);
  // If both images were equal, the checks below could not tell a lit lamp from a dark one, so the
  // test stops here.
  ASSERT_NE(lit, unlit);
  EXPECT_EQ(shown(), unlit);
  RegisterSolo(MIXER_FOH, 3);
  EXPECT_EQ(gSoloIndicatorLit, 1);
  EXPECT_EQ(shown(), lit);
  // The blink thread's two phases.
  DrawSoloIndicator(0);
  EXPECT_EQ(shown(), unlit);
  DrawSoloIndicator(1);
  EXPECT_EQ(shown(), lit);
  // The last solo released: dark, and a late blink phase does not light it again.
  UnregisterSolo(MIXER_FOH, 3);
  EXPECT_EQ(shown(), unlit);
  // Stands for a blink phase that was already under way when the solo was released; the draw must
  // heed the solo state and not just its argument.
  DrawSoloIndicator(1);
  EXPECT_EQ(shown(), unlit);
  ResetSoloState();
}

TEST_F(TitleStripTest, TheSessionPathIsRememberedOnlyWhenThereIsOne) {
  UpdateMainTitleStrip(1);
  EXPECT_STREQ(gLastSessionCaption, "");
  std::snprintf(gSessionPath, sizeof(gSessionPath), "/home/show/Mix/Sunday.mxs");
  UpdateMainTitleStrip(0);
  EXPECT_STREQ(gLastSessionCaption, gSessionPath);
  // The path in the active caption colour inside the caption rectangle.
  bool yellow = false;
  // One pixel of exactly this colour is enough; blended edges of the letters do not count.
  for (DWORD p : Pixels(gMainDC, gSessionCaptionRect.left, 0, 300, gTitleBarHeight)) yellow |= p == 0xFFFF00;
  EXPECT_TRUE(yellow);
  gSessionPath[0] = '\0';
}

TEST_F(TitleStripTest, CloseIsRefusedAtOnceWhileTheEngineRunsAndNeedsTheReleaseOtherwise) {
  const int sysLeft = 900 - gTitleBar[TITLE_MAIN_SYS].info.bmWidth;
  const RECT& close = gTitleStripRects[TSR_CLOSE];
  // Replaces the pause that shows a button pressed, so the test does not wait; the last line puts
  // the real sleep back.
  gPressFeedbackPause = [](DWORD) {};
  gEngineRunning = 1;
  // The close rectangle is relative to the system buttons' piece, which sits at the right end of
  // the strip, hence sysLeft.
  ClickAt(sysLeft + close.left + 2, close.top + 2);
  sNoticeEnds.clear();
  // No button release has been posted at this point, so returning at all shows that the refusal
  // does not wait for one.
  OnTitleStripLeftClick();
  EXPECT_EQ(sNotices, std::vector<std::string>{"Engine Is Still Live"});
  EXPECT_EQ(sNoticeEnds, std::vector<int>{-1});  // no message ends it early (the menus post WM_NULL)

  gEngineRunning = 0;
  // Posted beforehand because the handler waits for the release on this same thread; nothing else
  // would supply it.
  PostMessage(gMainWindow, WM_LBUTTONUP, 0, 0);
  OnTitleStripLeftClick();
  MSG m;
  // PM_REMOVE takes the close request off the queue, so it cannot reach the main window in a later
  // message loop.
  EXPECT_TRUE(PeekMessage(&m, gMainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, gMainWindow, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE));  // the release was taken
  gPressFeedbackPause = [](DWORD ms) { Sleep(ms); };
}

TEST_F(TitleStripTest, ButtonBarClicksTakeTheirRoutesInBothSizes) {
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    gPrefs.touchScreenMode = mode;
    ApplyTitleBarSize();
    EXPECT_EQ(gTitleBarHeight, mode == 2 ? 40 : 20);
    EXPECT_EQ(gTitleStripRects[TSR_OUTPUT].left, mode == 2 ? 360 : 231);
    // Looks the rectangle up at each call, so the click lands in the middle of the button in the
    // size just applied.
    auto at = [](int which) {
      const RECT& r = gTitleStripRects[which];
      ClickAt((r.left + r.right) / 2, gTitleBarHeight + (r.top + r.bottom) / 2);
    };
    gPressFeedbackPause = [](DWORD) {};
    // Right clicks on a kind: the first latches Alt, the next ones Shift; another kind starts over.
    at(TSR_INPUT);
    OnSecondStripRightClick();
    EXPECT_EQ(gKindRightClicks[CK_INPUT], 1);
    OnSecondStripRightClick();
    // The count stays at 1 on the second click; only a click on another kind sets it back to 0.
    EXPECT_EQ(gKindRightClicks[CK_INPUT], 1);
    at(TSR_OUTPUT);
    OnSecondStripRightClick();
    EXPECT_EQ(gKindRightClicks[CK_OUTPUT], 1);
    EXPECT_EQ(gKindRightClicks[CK_INPUT], 0);
    gPressFeedbackPause = [](DWORD ms) { Sleep(ms); };
    // The load readout shows the slipped-buffer counts.
    sNotices.clear();
    sNoticeEnds.clear();
    // Two different counts, so that input and output swapped in the text would be noticed.
    gInSlipCount = 3;
    gOutSlipCount = 4;
    at(TSR_LOAD);
    OnSecondStripLeftClick();
    ASSERT_EQ(sNotices.size(), 1u);
    EXPECT_EQ(sNotices[0], "3 Slipped Input Buffers Have Occurred And Been Corrected!\n\n4 Slipped Output Buffers Have "
                           "Occurred And Been Corrected!");
    EXPECT_EQ(sNoticeEnds, std::vector<int>{-1});
    gInSlipCount = gOutSlipCount = 0;
    // Clears the latches so that the pass with large bars starts from the same state as the first.
    for (int32_t& c : gKindRightClicks) c = 0;
  }
}

TEST_F(TitleStripTest, TheMainWindowGrowsForLargeTitleBarsAndGoesBackAfterwards) {
  SetWindowPos(gMainWindow, nullptr, 0, 0, 900, gMainStripBottom + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Kept as a number now, because gMainStripBottom is read again after the mode change and may
  // differ by then.
  const int normal = gMainStripBottom + 2;
  // Gives the frame's height and the client area's; their difference is what the borders take.
  auto heights = [] {
    RECT frame, client;
    GetWindowRect(gMainWindow, &frame);
    GetClientRect(gMainWindow, &client);
    return std::pair<int, int>{frame.bottom - frame.top, client.bottom};
  };
  // The same argument switches both ways: the mode goes from 0 to 2 here and from 2 back to 0 at
  // the second call.
  SetTouchScreenMode(1);  // "Lrg TitleBars"
  ASSERT_EQ(gPrefs.touchScreenMode, 2);
  EXPECT_GE(heights().second, gMainStripBottom);  // the whole button bar shows
  EXPECT_GT(heights().first, normal);
  SetTouchScreenMode(1);  // back to normal title bars
  EXPECT_EQ(gPrefs.touchScreenMode, 0);
  EXPECT_EQ(heights().first, normal);
  // The main window's least height: one pixel, or the whole head with large title bars.
  for (int mode : {0, 2}) {
    gPrefs.touchScreenMode = mode;
    ApplyTitleBarSize();
    MINMAXINFO limits{};
    MainWndProc(gMainWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    // The limit counts the whole frame, so the border height is added to the strip's bottom: with
    // 6 pixels of border, a bottom of 100 gives 106.
    EXPECT_EQ(limits.ptMinTrackSize.y, mode == 2 ? gMainStripBottom + heights().first - heights().second : 1);
  }
}

TEST_F(TitleStripTest, OtherWindowsGetTheirBarWithOkLeftOfCloseAndTheLockOfALockedView) {
  Canvas dc(800, 60);
  PaintTitleBar(gFullView.window, dc.dc, 1, 1);  // a view, unlocked, FOH mixer
  const SkinBitmap& close = gTitleBar[TITLE_CLOSE];
  EXPECT_TRUE(PieceAt(dc.dc, gTitleBar[TITLE_BEG], 0, 0));
  EXPECT_TRUE(PieceAt(dc.dc, close, 800 - close.info.bmWidth, 0));
  EXPECT_TRUE(PieceAt(dc.dc, gTitleBar[TITLE_OK], 800 - close.info.bmWidth - gTitleBar[TITLE_OK].info.bmWidth, 0));

  // A mixer other than FOH changes the left piece to the MON one. With the last argument 0 the
  // lock takes the right edge, where close stood before.
  gCurrentMixer = 2;
  gViewStrips[VN_FULL].lock = 1;
  PaintTitleBar(gFullView.window, dc.dc, 1, 0);
  EXPECT_TRUE(PieceAt(dc.dc, gTitleBar[TITLE_MON_BEG], 0, 0));
  EXPECT_TRUE(PieceAt(dc.dc, gTitleBar[TITLE_LOCK], 800 - gTitleBar[TITLE_LOCK].info.bmWidth, 0));

  // Without a skin nothing is drawn.
  Canvas blank(100, 30, RGB(1, 2, 3));
  const int32_t height = gTitleBarHeight;
  // A bar height of 0 stands for the missing skin. It is put back before the check, so a failure
  // does not leave it at 0.
  gTitleBarHeight = 0;
  PaintTitleBar(gMainWindow, blank.dc, 1, 1);
  gTitleBarHeight = height;
  // The canvas still has its fill colour, chosen so that a drawn bar would hardly match it by
  // chance.
  EXPECT_EQ(blank.At(50, 5), RGB(1, 2, 3));
}

}  // namespace
