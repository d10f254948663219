// The Select Label Color popup driven by injected input: which channels and mixers a choice
// reaches (selected or not, with Alt or without), the colour a channel already has, the cells
// and the redraw a host sends and the requests a remote sends, the popup's face, place, pressed
// button and hold, and every way of closing it; clearing all label colours.
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "app/ui_fixture.h"
#include "links/links.h"
#include "model/model.h"
#include "win32_gdi_testing.h"

namespace {
// These tests open the picker through the channel memory menu, click it with injected mouse input
// and compare the label colour table with what the hooks recorded. The hooks are plain function
// pointers, so they cannot capture the fixture and write to the globals below, which SetUp empties
// before each test. Both network hooks reduce a message to its type and three arguments, which can
// then be compared whole or, when order is not at issue, as a multiset. Alt counts as it stands
// when the popup opens, so tests inject it before or after opening to tell the two apart.
struct Sent {
  int32_t type, a, b, c;
  bool operator<(const Sent& o) const { return std::tie(type, a, b, c) < std::tie(o.type, o.a, o.b, o.c); }
  bool operator==(const Sent&) const = default;
};
// Host broadcasts and remote requests land in the same list, in sending order; the message type
// tells them apart.
std::vector<Sent> gSent;
std::vector<int> gLabelRedraws;  // views whose label cells were redrawn
std::vector<DWORD> gPauses;
std::vector<DWORD> gPressedPixels;  // the picker's pixels of the pressed button, read during the hold
// Client rectangle of the picker that the pause hook copies. A test sets it before the click,
// because the hook runs inside that click.
RECT gPressedArea{};

class LabelColorPickerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    InitColorsAndBrushes();
    // A mixer other than 0 lets a test tell a write to the current mixer from one to mixer 0.
    gCurrentMixer = 2;
    for (auto& row : gLabelColors) std::fill(std::begin(row), std::end(row), -1);
    for (auto& row : gSelection) std::fill(std::begin(row), std::end(row), 0);
    gSelectionCount = 0;
    gSessionModified = 0;
    // The default is a connected host; tests of the other modes change the mode before opening the
    // picker.
    gNetworkMode = NET_MODE_HOST;
    gNetConnected = 1;
    gSent.clear();
    gLabelRedraws.clear();
    gPauses.clear();
    gPressedPixels.clear();
    // The two middle parameters are dropped, so the records say what was sent but not with which
    // values of those.
    gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs& a) {
      gSent.push_back({type, a.A, a.B, a.C});
    };
    gSendToHostHook = [](int32_t type, const NetMessageArgs& a) { gSent.push_back({type, a.A, a.B, a.C}); };
    gViewCallHook = [](ViewCall call, int view, int, int) {
      if (call == VIEW_REDRAW_LABELS) gLabelRedraws.push_back(view);
    };
    savedPause_ = gPressFeedbackPause;
    // Replaces the real wait: it notes the requested length, copies the pixels while the picker
    // still exists and returns at once.
    gPressFeedbackPause = [](DWORD ms) {
      gPauses.push_back(ms);
      int w = 0, h = 0;
      if (gLabelColorPickerWindow != nullptr) KuvReadDcPixels(GetDC(gLabelColorPickerWindow), &gPressedArea, gPressedPixels, w, h);
    };
  }
  // The picker is closed first, while the hooks are still set, so whatever its closing calls does
  // not reach the restored pause.
  void TearDown() override {
    if (gLabelColorPickerWindow != nullptr) SendMessage(gLabelColorPickerWindow, WM_CLOSE, 0, 0);
    gPressFeedbackPause = savedPause_;
    gSendToRemotesHook = nullptr;
    gSendToHostHook = nullptr;
    gViewCallHook = nullptr;
    gModelPopupHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    for (auto& row : gSelection) std::fill(std::begin(row), std::end(row), 0);
    gSelectionCount = 0;
    gCurrentMixer = 0;
    UiTest::TearDown();
  }
  // Only adds marks and sets the count to the length of the list, so it expects an otherwise clear
  // selection in the current mixer and no channel given twice.
  static void Select(std::initializer_list<int> channels) {
    for (int c : channels) gSelection[gCurrentMixer][c] = 1;
    gSelectionCount = static_cast<int32_t>(channels.size());
  }
  // Opens the picker through the channel memory menu's "Set Channel Label Color".
  // The view the right click came from is the active window.
  static void OpenFromMemoryMenu(int channel) {
    ActivateWindow(gFullView.window);
    gEditChannel = channel;
    // Answers the menu in the user's place with the command's id. It is set only around the call,
    // so no later popup gets this answer.
    gModelPopupHook = [](HMENU, int, int) { return 19572; };
    ShowChannelMemoryMenu(gFullView.window);
    gModelPopupHook = nullptr;
    Pump();
  }
  static void ClickScreen(POINT p) {
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  // A click on the button of index -1 (none) to 15.
  static void ClickButton(int index) {
    // A failed assertion leaves only this helper, not the calling test.
    ASSERT_NE(gLabelColorPickerWindow, nullptr);
    // Buttons are 19 pixels apart and the click lands 6 below the top edge: index 5 has its top at
    // 30 + 95 = 125 and is clicked at y 131, while none is clicked at y 17.
    const int top = index < 0 ? 11 : 30 + 19 * index;
    ClickScreen(ClientPoint(gLabelColorPickerWindow, 24, top + 6));
  }
  // Gives the (mixer, channel) pairs holding the colour, so a comparison catches missing cells as
  // well as extra ones.
  static std::set<std::pair<int, int>> ColouredCells(int32_t colour) {
    std::set<std::pair<int, int>> cells;
    for (int m = 0; m < LABEL_COLOR_MIXERS; ++m)
      for (int c = 0; c < LABEL_COLOR_CHANNELS; ++c)
        if (gLabelColors[m][c] == colour) cells.insert({m, c});
    return cells;
  }
  void (*savedPause_)(DWORD) = nullptr;
};

TEST_F(LabelColorPickerTest, AChoiceReachesTheSelectedOrTheOneChannelInAllMixersOrWithAltTheCurrentOne) {
  const struct Case {
    const char* what;
    std::vector<int> selected;
    int channel;
    bool alt;
    std::vector<int> written;
  } cases[] = {
      {"three selected, opened on one of them", {3, 4, 5}, 4, false, {3, 4, 5}},
      {"opened on a channel that is not selected", {3, 4, 5}, 130, false, {130}},
      {"three selected, Alt held", {3, 4, 5}, 4, true, {3, 4, 5}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from a clean table, since the one before it left cells with colour 5.
    for (auto& row : gLabelColors) std::fill(std::begin(row), std::end(row), -1);
    for (auto& row : gSelection) std::fill(std::begin(row), std::end(row), 0);
    for (int c : k.selected) gSelection[gCurrentMixer][c] = 1;
    gSelectionCount = static_cast<int32_t>(k.selected.size());
    gSessionModified = 0;
    gSent.clear();
    gLabelRedraws.clear();
    if (k.alt) {
      KuvInjectKey(VK_MENU, TRUE);
      Pump();
    }
    OpenFromMemoryMenu(k.channel);
    ASSERT_NE(gLabelColorPickerWindow, nullptr);
    HWND picker = gLabelColorPickerWindow;
    if (k.alt) {
      // Alt is up again before the button is clicked, yet the case still expects only the current
      // mixer to change: the state at opening decides.
      KuvInjectKey(VK_MENU, FALSE);
      Pump();
      EXPECT_EQ(gActiveWindow, picker) << "the release of the Alt it was opened with activated another window";
    }
    ClickButton(5);
    EXPECT_EQ(gLabelColorPickerWindow, nullptr);

    std::set<std::pair<int, int>> want;
    // A multiset ignores the order of the cell messages but still fails if a cell is sent twice.
    // Three channels with Alt give 3 entries; without Alt they give 3 times the number of mixers.
    std::multiset<Sent> wantSent;
    for (int c : k.written)
      for (int m = 0; m < LABEL_COLOR_MIXERS; ++m)
        if (!k.alt || m == gCurrentMixer) {
          want.insert({m, c});
          wantSent.insert({NM_SET_LABEL_COLOR, m, c, 5});
        }
    EXPECT_EQ(ColouredCells(5), want);
    // Every cell outside the wanted set must still be -1, so a stray write of any other colour is
    // caught too.
    EXPECT_EQ(ColouredCells(-1).size(), size_t{LABEL_COLOR_MIXERS * LABEL_COLOR_CHANNELS} - want.size());
    EXPECT_EQ(gSessionModified, 1);
    // Guards the back() and end() - 1 below, which need at least one record.
    ASSERT_FALSE(gSent.empty());
    EXPECT_EQ(gSent.back().type, NM_REDRAW_LABELS) << "the redraw follows the cells";
    EXPECT_EQ(std::multiset<Sent>(gSent.begin(), gSent.end() - 1), wantSent) << "one message per written cell";
    std::vector<int> views{VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH};
    // VN_MONF joins the redrawn views only when a single channel was written, as in the case
    // opened on channel 130.
    if (k.written.size() == 1) views.push_back(VN_MONF);
    // Sorting both lists leaves the redraw order open, while a view redrawn twice still fails.
    std::sort(gLabelRedraws.begin(), gLabelRedraws.end());
    std::sort(views.begin(), views.end());
    EXPECT_EQ(gLabelRedraws, views);
    EXPECT_EQ(gActiveWindow, gFullView.window) << "the window active before the popup is active again";
  }
}

TEST_F(LabelColorPickerTest, TheColourTheChannelAlreadyHasChangesAndSendsNothing) {
  for (const int32_t colour : {-1, 9}) {
    SCOPED_TRACE(colour);
    // All other cells hold 2, so copying the chosen colour to channel 6 or to another mixer would
    // show. The comparison concerns only the channel the popup was opened on, in the current
    // mixer.
    for (auto& row : gLabelColors) std::fill(std::begin(row), std::end(row), 2);
    gLabelColors[gCurrentMixer][7] = colour;
    Select({6, 7});
    OpenFromMemoryMenu(7);
    ClickButton(colour);
    EXPECT_EQ(gLabelColorPickerWindow, nullptr);
    EXPECT_EQ(gLabelColors[gCurrentMixer][7], colour);
    EXPECT_EQ(gLabelColors[0][7], 2) << "the other mixers are not made equal";
    EXPECT_EQ(gLabelColors[gCurrentMixer][6], 2);
    EXPECT_EQ(gSessionModified, 0);
    EXPECT_TRUE(gSent.empty());
    EXPECT_TRUE(gLabelRedraws.empty());
  }
}

TEST_F(LabelColorPickerTest, ARemoteAsksItsHostForEachCellAndTheRedraw) {
  gNetworkMode = NET_MODE_REMOTE;
  OpenFromMemoryMenu(140);
  KuvInjectKey(VK_MENU, TRUE);  // pressed after opening: all mixers still
  ClickButton(0);
  // Let go so that Alt is not still held when the picker is opened again below.
  KuvInjectKey(VK_MENU, FALSE);
  ASSERT_EQ(gSent.size(), size_t{LABEL_COLOR_MIXERS + 1});
  // Here the order counts: requests go out by rising mixer number, then one redraw request.
  for (int m = 0; m < LABEL_COLOR_MIXERS; ++m) EXPECT_EQ(gSent[m], (Sent{NM_SET_LABEL_COLOR_REQ, m, 140, 0}));
  EXPECT_EQ(gSent.back().type, NM_REDRAW_LABELS_REQ);
  // The remote also writes its own table, without waiting for an answer from the host.
  EXPECT_EQ(gLabelColors[24][140], 0);

  // A standalone console sends nothing.
  gNetworkMode = NET_MODE_OFF;
  // Drops the remote's requests, so that the empty check below speaks for the standalone console
  // alone.
  gSent.clear();
  OpenFromMemoryMenu(140);
  ClickButton(3);
  EXPECT_EQ(gLabelColors[0][140], 3);
  EXPECT_TRUE(gSent.empty());
}

TEST_F(LabelColorPickerTest, ThePopupShowsTheFaceAtTheCursorAndHoldsThePressedButton) {
  SetCursorPos(500, 400);
  gLabelColors[gCurrentMixer][7] = 3;
  OpenFromMemoryMenu(7);
  HWND picker = gLabelColorPickerWindow;
  ASSERT_NE(picker, nullptr);
  char text[64] = "";
  GetClassName(picker, text, sizeof text);
  EXPECT_STREQ(text, "KUV_SELECTLABELCOLOR");
  GetWindowText(picker, text, sizeof text);
  EXPECT_STREQ(text, "Select Label Color");
  const int face = SkinSlot("Mixer_Select_Label_Color"), pressed = SkinSlot("Mixer_FKey_Properties_Sw");
  RECT client{}, outer{};
  GetClientRect(picker, &client);
  GetWindowRect(picker, &outer);
  EXPECT_EQ(client.right, SkinInfo(face).bmWidth);
  EXPECT_EQ(client.bottom, SkinInfo(face).bmHeight);
  // The popup's corner sits 12 pixels right of and below the cursor: 500 + 12 and 400 + 12.
  EXPECT_EQ(outer.left, 512);
  EXPECT_EQ(outer.top, 412);
  // With the mouse captured, a click outside the popup still reaches it and can close it.
  EXPECT_EQ(GetCapture(), picker);
  EXPECT_EQ(gActiveWindow, picker);

  // The pressed look of a button is a switch of the F-Key Properties face, pressed.
  auto switchPixels = [&] {
    // Reads the skin bitmap through a memory DC. The old object is selected back before the DC
    // goes, because a bitmap can be selected into only one DC at a time.
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, SkinHandle(pressed));
    // 24 by 14 pixels, the same size as the picker's button rectangles below, so the pixel lists
    // can be compared directly.
    RECT r{19, 50, 43, 64};
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    KuvReadDcPixels(memory, &r, pixels, w, h);
    SelectObject(memory, old);
    DeleteDC(memory);
    return pixels;
  };
  auto pickerPixels = [&](const RECT& r) {
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    KuvReadDcPixels(GetDC(picker), &r, pixels, w, h);
    return pixels;
  };
  // The top of colour 3 follows from the button spacing: 30 + 19 * 3 = 87.
  const RECT colour3{13, 87, 37, 101}, none{13, 11, 37, 25};
  EXPECT_EQ(pickerPixels(colour3), switchPixels()) << "the channel's colour is drawn pressed";
  EXPECT_NE(pickerPixels(none), switchPixels());
  std::vector<DWORD> swatch;
  int w = 0, h = 0;
  const RECT swatch3{148, 89, 188, 98};
  KuvReadDcPixels(GetDC(picker), &swatch3, swatch, w, h);
  // The mask drops the top byte, which carries no colour. Index 3 is the fourth colour, as indexes
  // start at 0.
  EXPECT_TRUE(std::all_of(swatch.begin(), swatch.end(), [](DWORD p) { return (p & 0xFFFFFF) == 0x00FF00; }))
      << "colour 4 (green) fills its swatch";

  gPressedArea = none;
  ClickButton(-1);
  EXPECT_EQ(gPauses, std::vector<DWORD>{300});
  // These pixels were copied by the pause hook; by now the window is gone and could not be read.
  EXPECT_EQ(gPressedPixels, switchPixels()) << "the chosen button shows pressed during the hold";
  EXPECT_EQ(gLabelColorPickerWindow, nullptr);
  EXPECT_FALSE(IsWindow(picker));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(gLabelColors[0][7], -1);
}

TEST_F(LabelColorPickerTest, EveryOtherWayOfClosingKeepsTheColours) {
  const struct {
    const char* what;
    void (*close)();
  } ways[] = {
      {"a click outside", [] { ClickScreen(POINT{1500, 900}); }},
      {"a click on the face between buttons", [] { ClickScreen(ClientPoint(gLabelColorPickerWindow, 100, 200)); }},
      {"Escape", [] { Key(VK_ESCAPE); Pump(); }},
      {"Enter", [] { Key(VK_RETURN); Pump(); }},
      {"the frame's close", [] { SendMessage(gLabelColorPickerWindow, WM_CLOSE, 0, 0); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    gLabelColors[gCurrentMixer][20] = 4;
    // Puts the popup's corner at 212, 312, well away from the outside click at 1500, 900.
    SetCursorPos(200, 300);
    OpenFromMemoryMenu(20);
    ASSERT_NE(gLabelColorPickerWindow, nullptr);
    way.close();
    EXPECT_EQ(gLabelColorPickerWindow, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(gLabelColors[gCurrentMixer][20], 4);
    EXPECT_EQ(gSessionModified, 0);
    EXPECT_TRUE(gSent.empty());
    // No pause means no button was taken as pressed, since the hold belongs to a choice.
    EXPECT_TRUE(gPauses.empty());
    EXPECT_EQ(gActiveWindow, gFullView.window);
  }
}

// Called directly, without the picker. The views redrawn are the five that a choice for several
// channels redraws, without VN_MONF.
TEST_F(LabelColorPickerTest, ClearingSetsEveryCellToNoneAndRedrawsTheLabelCells) {
  for (auto& row : gLabelColors) std::fill(std::begin(row), std::end(row), 6);
  ClearAllLabelColors();
  EXPECT_EQ(ColouredCells(-1).size(), size_t{LABEL_COLOR_MIXERS * LABEL_COLOR_CHANNELS});
  std::sort(gLabelRedraws.begin(), gLabelRedraws.end());
  EXPECT_EQ(gLabelRedraws, (std::vector<int>{VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH}));
}

}  // namespace
