// The colour chooser driven by injected input: the typed Red, Green and Blue values taken on OK,
// the colour kept on Cancel, Escape and the close box, "Add to Custom Colors" writing the
// caller's array, the hue/saturation field and the luminance bar of the opened custom part.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "window_test_util.h"

namespace {

void Key(UINT vk) {
  KuvInjectKey(vk, TRUE);
  KuvInjectKey(vk, FALSE);
}
// The virtual-key codes of letters and digits equal their upper-case ASCII codes, so this suits
// only such text.
void Keys(const std::string& text) {
  for (char c : text) Key((UINT)toupper((unsigned char)c));
}

// Steps run one per tick of a 10 ms thread timer while the dialog's loop waits; a dialog still
// open long after the last step is closed so that a fault fails the test instead of hanging it.
struct ColorDialogTest : ::testing::Test {
  // Static because Tick is a plain timer callback that receives no fixture pointer. They therefore
  // outlast a test, and SetUp and TearDown have to reset them.
  static inline std::vector<std::function<void(HWND)>> steps;
  static inline size_t next = 0;
  static inline int idle = 0;
  static inline bool leftOpen = false;
  COLORREF custom[16] = {};
  CHOOSECOLOR cc = {};
  UINT_PTR timer = 0;

  static HWND Dialog() { return FindWindow("KuvColorDialog", nullptr); }
  static void Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = Dialog();
    // Ticks that come before the dialog exists, or after it has closed, use up no step.
    if (!dialog) return;
    if (next < steps.size()) {
      idle = 0;
      // The index moves on before the step runs, so a tick that arrived from inside a step would
      // not repeat it.
      steps[next++](dialog);
    } else if (++idle == 300) {
      leftOpen = true;
      PostMessage(dialog, WM_CLOSE, 0, 0);
    }
  }
  void SetUp() override {
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    next = 0;
    idle = 0;
    leftOpen = false;
  }
  void TearDown() override {
    if (timer) KillTimer(nullptr, timer);
    steps.clear();
  }
  // ChooseColor returns only when the dialog has closed, so the steps must be in place and the
  // timer running before the call. The message loop inside it delivers the ticks. The checks
  // afterwards catch a dialog that closed too early or had to be closed by Tick.
  BOOL Run(std::vector<std::function<void(HWND)>> s) {
    steps = std::move(s);
    next = 0;
    // Without a window the system picks the timer's id, so the returned value is the one to pass
    // to KillTimer.
    timer = SetTimer(nullptr, 0, 10, Tick);
    BOOL r = ChooseColor(&cc);
    KillTimer(nullptr, timer);
    timer = 0;
    EXPECT_EQ(next, steps.size()) << "the dialog closed before its last step";
    EXPECT_FALSE(leftOpen) << "the dialog was still open after its steps";
    return r;
  }

  // Injected mouse input takes screen coordinates, while callers think in the window's own.
  static void ClickAt(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
  }
  // Centre of a cell of the basic (8 x 6) or custom (8 x 2) colours.
  static void ClickCell(HWND dialog, int id, int index) {
    HWND grid = GetDlgItem(dialog, id);
    // A failed ASSERT leaves only this helper; the step that called it goes on.
    ASSERT_NE(grid, nullptr);
    RECT r;
    GetClientRect(grid, &r);
    const int rows = id == COLOR_BOX1 ? CC_BASIC_ROWS : CC_CUSTOM_ROWS;
    // Cells count from left to right, then down: index 47 is column 7 of row 5, and index 14 is
    // column 6 of row 1.
    const int cw = r.right / 8, ch = r.bottom / rows;
    ClickAt(grid, (index % 8) * cw + cw / 2, (index / 8) * ch + ch / 2);
  }
  static void ClickButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr);
    RECT r;
    GetClientRect(button, &r);
    ClickAt(button, r.right / 2, r.bottom / 2);
  }
  // Reads the three edit fields as shown, for example "51,34,17", so it also reveals text that was
  // typed but not yet accepted with OK.
  static std::string Rgb(HWND dialog) {
    std::string out;
    for (int id : {COLOR_RED, COLOR_GREEN, COLOR_BLUE}) {
      char text[16] = "";
      GetDlgItemText(dialog, id, text, sizeof text);
      out += (out.empty() ? "" : ",") + std::string(text);
    }
    return out;
  }
};

TEST_F(ColorDialogTest, TypedRedGreenBlueAreTheChoiceOnOkAndTheOwnerWaits) {
  RecordingClass owners("KuvColorOwner");
  HWND owner = CreateWindowEx(0, owners.name(), "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  cc.hwndOwner = owner;
  // A COLORREF holds red in its lowest byte, so this is red 0x33, green 0x22 and blue 0x11, shown
  // as 51, 34 and 17.
  cc.rgbResult = 0x00112233;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT | CC_ANYCOLOR;
  std::string shown, clamped;
  bool ownerEnabled = true;
  ASSERT_TRUE(Run({[&](HWND d) {
                     shown = Rgb(d);
                     // Must be read while the dialog is open, because the owner is enabled again
                     // by the time Run returns.
                     ownerEnabled = IsWindowEnabled(owner);
                     Keys("300");  // the Red field has the focus with its text selected
                   },
                   [&](HWND d) {
                     // Read one step after the typing, so that the keys have been handled: 300 has
                     // become 255 before the focus leaves the field.
                     clamped = Rgb(d);
                     Key(VK_TAB);  // keys go where the focus is when they come: one step each
                   },
                   [](HWND) { Keys("10"); },
                   [](HWND) { Key(VK_TAB); },
                   [](HWND) { Keys("5"); },
                   [&](HWND) { Key(VK_RETURN); }}));
  EXPECT_EQ(shown, "51,34,17");
  EXPECT_EQ(clamped, "255,34,17");
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(cc.rgbResult, RGB(255, 10, 5));
  EXPECT_EQ(Dialog(), nullptr);
  DestroyWindow(owner);
}

TEST_F(ColorDialogTest, CancelEscapeAndTheCloseBoxKeepTheColour) {
  const struct {
    const char* how;
    std::function<void(HWND)> close;
  } cases[] = {{"Escape", [](HWND) { Key(VK_ESCAPE); }},
               {"Cancel", [](HWND d) { ClickButton(d, IDCANCEL); }},
               {"Enter on Cancel", [](HWND d) {
                  // With the focus on Cancel, Enter must press that button and not act as OK.
                  SetFocus(GetDlgItem(d, IDCANCEL));
                  Key(VK_RETURN);
                }},
               {"close box", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); }}};
  for (const auto& c : cases) {
    cc.rgbResult = 0x00ABCDEF;
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    // The typed 9 changes the red value first; otherwise a dialog that wrote its colour back on
    // closing would go unnoticed.
    EXPECT_FALSE(Run({[](HWND) { Keys("9"); }, c.close})) << c.how;
    EXPECT_EQ(cc.rgbResult, 0x00ABCDEFu) << c.how;
    EXPECT_EQ(Dialog(), nullptr) << c.how;
  }
}

TEST_F(ColorDialogTest, AddToCustomColorsWritesTheChosenSlotsOfTheCallersArray) {
  custom[2] = RGB(1, 2, 3);
  cc.Flags = CC_FULLOPEN;
  std::string fromCustom, fromBasic;
  EXPECT_FALSE(Run({[](HWND d) { ClickCell(d, COLOR_CUSTOM1, 2); },
                    [&](HWND d) {
                      // Each click is checked in the following step, once the dialog has handled
                      // it.
                      fromCustom = Rgb(d);
                      ClickCell(d, COLOR_BOX1, 47);  // the last grey: white
                    },
                    [&](HWND d) {
                      fromBasic = Rgb(d);
                      // Makes slot 14 the place where adding starts. The slot is still black, so
                      // the colour becomes 0,0,0 and the typed 77 yields 77,0,0.
                      ClickCell(d, COLOR_CUSTOM1, 14);
                    },
                    [](HWND d) {
                      SetFocus(GetDlgItem(d, COLOR_RED));
                      // Selects the whole text so that the typing replaces it instead of adding
                      // digits to it.
                      SendDlgItemMessage(d, COLOR_RED, EM_SETSEL, 0, -1);
                      Keys("77");
                    },
                    [](HWND d) { ClickButton(d, COLOR_ADD); },
                    [](HWND d) { ClickButton(d, COLOR_ADD); },  // the next slot, then round to the first
                    [](HWND d) { ClickButton(d, COLOR_ADD); },
                    [](HWND) { Key(VK_ESCAPE); }}));
  EXPECT_EQ(fromCustom, "1,2,3");
  EXPECT_EQ(fromBasic, "255,255,255");
  // Three additions fill slots 14, 15 and, past the end of the 16, slot 0. The array changes
  // although Escape ended the dialog, so adding doesn't wait for OK. Slots 2 and 13 show that
  // nothing else was written.
  EXPECT_EQ(custom[14], RGB(77, 0, 0));
  EXPECT_EQ(custom[15], RGB(77, 0, 0));
  EXPECT_EQ(custom[0], RGB(77, 0, 0));
  EXPECT_EQ(custom[2], RGB(1, 2, 3));
  EXPECT_EQ(custom[13], 0u);
}

TEST_F(ColorDialogTest, TheCustomPartOpensAndItsFieldAndBarPickTheColour) {
  cc.Flags = 0;  // black, the custom part closed
  // Both start with the value that would fail, so a step that never ran can't pass.
  bool fieldShown = true, fieldShownAfter = false;
  std::vector<std::string> seen;
  auto field = [](HWND d, int hue, int row) {
    HWND f = GetDlgItem(d, COLOR_RAINBOW);
    RECT r;
    GetClientRect(f, &r);
    // Turns a hue on a scale of 240 into a pixel column, rounding up so that the column doesn't
    // fall into the hue before: with a width of 200, hue 80 gives column 67. Row 0 is full
    // saturation.
    ClickAt(f, (hue * r.right + 239) / 240, row);
  };
  auto bar = [](HWND d, int y) { ClickAt(GetDlgItem(d, COLOR_LUMSCROLL), 4, y); };
  auto barHeight = [](HWND d) {
    RECT r;
    GetClientRect(GetDlgItem(d, COLOR_LUMSCROLL), &r);
    return r.bottom;
  };
  ASSERT_TRUE(Run({[&](HWND d) {
                     fieldShown = IsWindowVisible(GetDlgItem(d, COLOR_RAINBOW));
                     ClickButton(d, COLOR_MIX);
                   },
                   [&](HWND d) {
                     fieldShownAfter = IsWindowVisible(GetDlgItem(d, COLOR_RAINBOW));
                     field(d, 0, 0);  // red at full saturation; black's luminance becomes the middle
                   },
                   [&](HWND d) {
                     seen.push_back(Rgb(d));
                     field(d, 80, 0);  // a third of the way round: green
                   },
                   [&](HWND d) {
                     seen.push_back(Rgb(d));
                     // The top of the bar is full luminance, which gives white whatever the hue;
                     // the bottom gives black.
                     bar(d, 0);
                   },
                   [&](HWND d) {
                     seen.push_back(Rgb(d));
                     bar(d, barHeight(d) - 1);
                   },
                   [&](HWND d) {
                     seen.push_back(Rgb(d));
                     // Back to half luminance. Green returns only if the dialog kept hue and
                     // saturation while the colour was white and black, since neither can be
                     // worked out from those colours.
                     bar(d, (barHeight(d) - 1) / 2);
                   },
                   [&](HWND d) {
                     seen.push_back(Rgb(d));
                     Key(VK_RETURN);
                   }}));
  EXPECT_FALSE(fieldShown);
  EXPECT_TRUE(fieldShownAfter);
  EXPECT_EQ(seen, (std::vector<std::string>{"255,0,0", "0,255,0", "255,255,255", "0,0,0", "0,255,0"}));
  EXPECT_EQ(cc.rgbResult, RGB(0, 255, 0));
}

// No timer runs here, so both calls have to return by themselves, without opening a window.
TEST_F(ColorDialogTest, AWrongRecordIsRefused) {
  cc.lStructSize = 12;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_STRUCTSIZE);
  // Restored so that the second call gets past the size check and fails on the missing custom
  // colours alone.
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)CDERR_INITIALIZATION);
  EXPECT_EQ(Dialog(), nullptr);
}

}  // namespace
