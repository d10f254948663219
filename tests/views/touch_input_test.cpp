// Touch input, headless and without the poll thread (the tests tick the poll clock themselves):
// 3M reports read through the layer's device from a named pipe, mapped to the screen and turned
// into synthesised presses, flicks and contact messages; multitouch inputs turned into holds,
// flicks, inert contacts and hold messages; the per-contact drag states.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/touch_input.h"
#include "views/views.h"

namespace {

struct Synth {
  DWORD what;
  int32_t x, y;
  bool operator==(const Synth&) const = default;
};
std::vector<Synth> sSynth;
void RecordSynth(DWORD what, int32_t x, int32_t y) { sSynth.push_back({what, x, y}); }

constexpr DWORD kLeftDown = MOUSEEVENTF_LEFTDOWN, kLeftUp = MOUSEEVENTF_LEFTUP, kRightDown = MOUSEEVENTF_RIGHTDOWN;

// A posted touch message of the test window.
struct Posted {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

LRESULT TestWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    SetDefaultPreferences();
    gScreenWidth = 1680;
    gScreenHeight = 1050;
    WNDCLASS c{};
    c.lpfnWndProc = TestWndProc;
    c.lpszClassName = "KUV_TOUCHTEST";
    RegisterClass(&c);
    // The whole 1680 x 1050 touch area, so that client and screen positions are the same.
    window_ = CreateWindowEx(0, "KUV_TOUCHTEST", "touch", WS_POPUP | WS_VISIBLE, 0, 0, 1680, 1050, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ResetTouchContacts();
    sSynth.clear();
    gTouchSynthHook = RecordSynth;
    SetCursorPos(600, 400);
  }
  void TearDown() override {
    gTouchSynthHook = nullptr;
    CloseMicroTouchDevice();
    gMicroTouchActive = 0;
    gWin8TouchActive = 0;
    gGetTouchInputInfo = nullptr;
    gCloseTouchInputHandle = nullptr;
    ResetTouchContacts();
    DestroyWindow(window_);
    if (writer_ >= 0) close(writer_);
    if (!fifo_.empty()) std::filesystem::remove(fifo_);
    SetDefaultPreferences();
  }
  std::vector<Posted> TakePosted() {
    std::vector<Posted> out;
    MSG m;
    while (PeekMessage(&m, window_, WMU_TOUCH_DOWN, WMU_TOUCH_HOLD, PM_REMOVE)) out.push_back({m.message, m.wParam, m.lParam});
    return out;
  }
  static void Tick(int n) {
    for (int i = 0; i < n; ++i) TouchPollStep();
  }

  // ---- 3M: the device is a named pipe the test writes reports into ----
  void OpenDevice() {
    fifo_ = (std::filesystem::temp_directory_path() / ("kuv_touch_" + std::to_string(getpid()))).string();
    std::filesystem::remove(fifo_);
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    setenv("KUV_TOUCH_DEVICE", fifo_.c_str(), 1);
    gMicroTouchActive = 1;
    OpenMicroTouchDevice();
    ASSERT_NE(gMicroTouchDevice, nullptr);
    EXPECT_EQ(gMicroTouchReportsEnabled, 1);
    writer_ = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer_, 0);
  }
  struct Record {
    uint8_t status, id;
    uint16_t x, y;
  };
  // One report of id 23 (ten 6-byte records) holding the records given, written to the pipe.
  void Send(std::vector<Record> records) {
    uint8_t r[61] = {23};
    for (size_t i = 0; i < records.size() && i < 10; ++i) {
      uint8_t* p = r + 1 + i * 6;
      p[0] = records[i].status;
      p[1] = records[i].id;
      p[2] = records[i].x & 0xFF;
      p[3] = records[i].x >> 8;
      p[4] = records[i].y & 0xFF;
      p[5] = records[i].y >> 8;
    }
    ASSERT_EQ(write(writer_, r, sizeof r), 61);
    Tick(1);
  }
  // The raw 3M coordinate that lands on screen x (or y with the vertical resolution).
  static uint16_t Raw(int pixel, int resolution = 1680) {
    return static_cast<uint16_t>((pixel * 32767 + resolution - 1) / resolution);
  }

  HWND window_ = nullptr;
  std::string fifo_;
  int writer_ = -1;
};

// ---- 3M ------------------------------------------------------------------------------------------

TEST_F(TouchTest, MicroTouchMapsTheRawScaleOntoTheScreenAndTheAbsoluteScale) {
  struct Case {
    int32_t resX, resY, offX, offY;
    uint32_t rawX, rawY;
    int32_t sx, sy, ax, ay;
  };
  const Case cases[] = {
      {1680, 1050, 0, 0, 16384, 16384, 840, 525, 32767, 32767},
      {1680, 1050, 0, 0, 32767, 32767, 1680, 1050, 65535, 65535},
      {1680, 1050, 0, 0, 0, 0, 0, 0, 0, 0},
      {800, 600, 100, 50, 16384, 16384, 500, 350, 500 * 65535 / 900, 350 * 65535 / 650},
  };
  for (const Case& c : cases) {
    gPrefs.microTouchResX = c.resX;
    gPrefs.microTouchResY = c.resY;
    gPrefs.microTouchXOffset = c.offX;
    gPrefs.microTouchYOffset = c.offY;
    int32_t sx, sy, ax, ay;
    ASSERT_TRUE(MicroTouchScreenPoint(c.rawX, c.rawY, &sx, &sy, &ax, &ay));
    EXPECT_EQ((std::vector<int32_t>{sx, sy, ax, ay}), (std::vector<int32_t>{c.sx, c.sy, c.ax, c.ay})) << c.rawX;
  }
  // A resolution of 0 (a damaged preferences file) leaves no scale: nothing is divided by it.
  gPrefs.microTouchResX = 0;
  int32_t sx, sy, ax, ay;
  EXPECT_FALSE(MicroTouchScreenPoint(100, 100, &sx, &sy, &ax, &ay));
}

TEST_F(TouchTest, ATapHeldTwentyTicksPressesAndItsLiftReleases) {
  OpenDevice();
  Send({{7, 0, 16384, 16384}});
  EXPECT_EQ(gTouch.primaryContact, 0);
  EXPECT_EQ(gTouchContacts[0].clientX, 840);
  EXPECT_EQ(gTouchContacts[0].clientY, 525);
  Tick(19);
  EXPECT_TRUE(sSynth.empty()) << "no press before the hold";
  Tick(2);
  EXPECT_EQ(sSynth, (std::vector<Synth>{{TOUCH_SYNTH_CURSOR, 840, 525}, {kLeftDown, 32767, 32767}}));
  sSynth.clear();
  Send({{7, 0, 16384, Raw(500, 1050)}});
  ASSERT_EQ(sSynth.size(), 1u);
  EXPECT_EQ(sSynth[0].what, static_cast<DWORD>(MOUSEEVENTF_MOVE)) << "the pressed primary moves the pointer";
  sSynth.clear();
  Send({{4, 0, 0, 0}});
  EXPECT_EQ(sSynth, (std::vector<Synth>{{kLeftUp, 32767, 500 * 65535 / 1050}}));
  EXPECT_EQ(gTouch.contactsDown, 0);
  EXPECT_EQ(gTouch.primaryContact, -1);
  // A lift of a contact that is not down changes nothing.
  Send({{4, 3, 0, 0}});
  EXPECT_EQ(gTouch.contactsDown, 0);
}

TEST_F(TouchTest, TwoFingersTogetherGiveARightPressBelowFiftyPixelsAndTwoPressesAbove) {
  OpenDevice();
  // 40 px apart: a right press at the first finger; the second stays silent.
  Send({{7, 0, Raw(400), Raw(500, 1050)}, {7, 1, Raw(440), Raw(500, 1050)}});
  EXPECT_EQ(sSynth.size(), 2u);
  EXPECT_EQ(sSynth[0], (Synth{TOUCH_SYNTH_CURSOR, 400, 500}));
  EXPECT_EQ(sSynth[1].what, kRightDown);
  EXPECT_EQ(gTouchContacts[0].state, 2);
  EXPECT_EQ(gTouchContacts[1].state, -1);
  EXPECT_TRUE(TakePosted().empty());
  Send({{4, 0, 0, 0}, {4, 1, 0, 0}});
  EXPECT_EQ(sSynth.back().what, static_cast<DWORD>(MOUSEEVENTF_RIGHTUP));
  sSynth.clear();
  Tick(200);  // a later touch is a fresh one
  // 120 px apart: a left press at the first finger and a contact press for the second.
  Send({{7, 0, Raw(400), Raw(500, 1050)}, {7, 1, Raw(520), Raw(500, 1050)}});
  ASSERT_EQ(sSynth.size(), 2u);
  EXPECT_EQ(sSynth[1].what, kLeftDown);
  std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].msg, WMU_TOUCH_DOWN);
  EXPECT_EQ(posted[0].wParam, 1u);
  POINT p;
  ASSERT_TRUE(GetTouchContactPoint(1, &p));
  EXPECT_EQ(p.x, 520) << "the view reads the contact's position from the table";
  // The second finger moves: a contact move; it lifts: a contact release.
  Send({{7, 0, Raw(400), Raw(500, 1050)}, {7, 1, Raw(520), Raw(460, 1050)}});
  Send({{7, 0, Raw(400), Raw(500, 1050)}, {4, 1, 0, 0}});
  posted = TakePosted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].msg, WMU_TOUCH_MOVE);
  EXPECT_EQ(posted[1].msg, WMU_TOUCH_UP);
}

TEST_F(TouchTest, AFirstFingerSwipedBeforeTheHoldFlicksAndPressesNothing) {
  OpenDevice();
  for (int reverse : {0, 1}) {
    gPrefs.touchFlickReverse = reverse;
    Send({{7, 0, Raw(800), Raw(500, 1050)}});
    Send({{7, 0, Raw(795), Raw(500, 1050)}});  // 5 px: still waiting
    Send({{7, 0, Raw(760), Raw(500, 1050)}});
    Tick(40);
    std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u) << reverse;
    EXPECT_EQ(posted[0].msg, reverse ? WMU_TOUCH_FLICK_RIGHT : WMU_TOUCH_FLICK_LEFT);
    Send({{4, 0, 0, 0}});
    EXPECT_TRUE(sSynth.empty()) << "a flicked contact is inert";
  }
}

TEST_F(TouchTest, ReportsAreReadOnlyWithinTheirBytesAndIdsAboveNineAreIgnored) {
  // Ids 10 and 255, a status other than touching or lifted, an unknown report id: nothing.
  OpenDevice();
  Send({{7, 10, 1000, 1000}, {7, 255, 1000, 1000}, {5, 2, 1000, 1000}});
  EXPECT_EQ(gTouch.contactsDown, 0);
  uint8_t other[61] = {20, 7, 0, 0x10, 0x10, 0x10, 0x10};
  ProcessMicroTouchReport(other, sizeof other);
  EXPECT_EQ(gTouch.contactsDown, 0);
  // A report cut short of its record block is dropped whole.
  uint8_t cut[61] = {23, 7, 0, 0x00, 0x40, 0x00, 0x40};
  ProcessMicroTouchReport(cut, 60);
  EXPECT_EQ(gTouch.contactsDown, 0);
  ProcessMicroTouchReport(cut, 61);
  EXPECT_EQ(gTouch.contactsDown, 1);
  // Report 19: six 10-byte records, the last four bytes of each unused.
  ResetTouchContacts();
  uint8_t six[61] = {19};
  for (int i = 0; i < 6; ++i) {
    uint8_t* p = six + 1 + i * 10;
    p[0] = 7;
    p[1] = static_cast<uint8_t>(i);
    p[3] = p[5] = static_cast<uint8_t>(0x10 + i * 0x08);
    p[6] = 0xFF;
  }
  ProcessMicroTouchReport(six, sizeof six);
  EXPECT_EQ(gTouch.contactsDown, 6);
  EXPECT_EQ(gTouchContacts[5].screenX, static_cast<int32_t>(0x3800u * 1680u / 32767u));
}

// ---- Settings ------------------------------------------------------------------------------------

std::vector<std::string> sAnswers, sCaptions;
int AnswerPrompt(const char* caption, char* text, int) {
  sCaptions.push_back(caption);
  if (sAnswers.empty()) return PR_CANCELLED;
  std::snprintf(text, PROMPT_TEXT_CHARS, "%s", sAnswers.front().c_str());
  sAnswers.erase(sAnswers.begin());
  return PR_ACCEPTED;
}
std::vector<std::string> sNotices;

TEST_F(TouchTest, SettingsPromptsStoreOnlyWhatLeavesTheTouchOnTheScreen) {
  gMainMenu = CreateMenu();
  for (UINT id : {40405u, 40406u, 40407u}) AppendMenu(gMainMenu, MF_STRING, id, "x");
  gTouchPromptHook = AnswerPrompt;
  auto text = [](UINT id) {
    char t[80] = "";
    GetMenuString(gMainMenu, id, t, sizeof t, MF_BYCOMMAND);
    return std::string(t);
  };
  struct Case {
    std::vector<std::string> answers;
    int32_t resX, resY;
  };
  const Case cases[] = {
      {{"1920", "1080"}, 1920, 1080},  // both accepted: both stored
      {{"1280"}, 1920, 1080},          // the vertical prompt cancelled: nothing
      {{"0", "900"}, 1920, 1080},      // 0 refused
      {{"800", "0"}, 1920, 1080},
      {{"", "900"}, 1920, 1080},       // empty: nothing
  };
  for (const Case& c : cases) {
    sAnswers = c.answers;
    PromptMicroTouchResolution();
    EXPECT_EQ(gPrefs.microTouchResX, c.resX) << c.answers[0];
    EXPECT_EQ(gPrefs.microTouchResY, c.resY) << c.answers[0];
  }
  EXPECT_EQ(text(40405), "3M MicroTouch Resolution\t{1920 x 1080}");
  EXPECT_EQ(sCaptions[0], "Set Horizontal Resolution...");
  EXPECT_EQ(sCaptions[1], "Set Vertical Resolution...");
  // Offsets: within the 1680 x 1050 screen only.
  for (auto [answer, stored] : {std::pair{"1679", 1679}, std::pair{"1680", 1679}, std::pair{"0", 0}}) {
    sAnswers = {answer};
    PromptMicroTouchXOffset();
    EXPECT_EQ(gPrefs.microTouchXOffset, stored) << answer;
  }
  sAnswers = {"1050"};
  PromptMicroTouchYOffset();
  EXPECT_EQ(gPrefs.microTouchYOffset, 0);
  sAnswers = {"24"};
  PromptMicroTouchYOffset();
  EXPECT_EQ(text(40406), "3M MicroTouch X-Offset\t{0}");
  EXPECT_EQ(text(40407), "3M MicroTouch Y-Offset\t{24}");
  EXPECT_EQ(sCaptions.back(), "Set Y Offset...");
  gTouchPromptHook = nullptr;
  DestroyMenu(gMainMenu);
  gMainMenu = nullptr;
}

TEST_F(TouchTest, AMissingDeviceSwitchesTheProtocolOffWithANotice) {
  unsetenv("KUV_TOUCH_DEVICE");
  gShowNoticeHook = [](const NoticeCall& c) { sNotices.push_back(std::string(c.caption) + "|" + c.text); };
  gMicroTouchActive = 0;
  ToggleMicroTouch();
  EXPECT_EQ(gMicroTouchActive, 0);
  EXPECT_EQ(gMicroTouchDevice, nullptr);
  ASSERT_EQ(sNotices.size(), 1u);
  EXPECT_EQ(sNotices[0], "|3M MicroTouch Device Not Found!");
  gShowNoticeHook = nullptr;
}

// ---- Multitouch -----------------------------------------------------------------------------------

std::vector<TOUCHINPUT> sInputs;
int sClosed = 0;
BOOL FakeGetInfo(HTOUCHINPUT, UINT count, PTOUCHINPUT out, int size) {
  if (size != sizeof(TOUCHINPUT)) return FALSE;
  for (UINT i = 0; i < count && i < sInputs.size(); ++i) out[i] = sInputs[i];
  return TRUE;
}
BOOL FakeClose(HTOUCHINPUT) {
  ++sClosed;
  return TRUE;
}

class WinTouchTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    gWin8TouchActive = 1;
    gGetTouchInputInfo = FakeGetInfo;
    gCloseTouchInputHandle = FakeClose;
    sClosed = 0;
  }
  static TOUCHINPUT In(DWORD id, DWORD flags, int x, int y) {
    TOUCHINPUT t{};
    t.x = x * 100 + 37;  // hundredths of a pixel
    t.y = y * 100 + 12;
    t.dwID = id;
    t.dwFlags = flags;
    return t;
  }
  // One WM_TOUCH with these inputs; the result of OnWmTouch.
  int Touch(std::vector<TOUCHINPUT> inputs) {
    sInputs = inputs;
    return OnWmTouch(window_, MAKEWPARAM(inputs.size(), 0), 0x1234);
  }
};

TEST_F(WinTouchTest, AHeldTouchPressesAndTheCursorShowsAgainWhenTheLastContactLifts) {
  EXPECT_EQ(Touch({In(77, TOUCHEVENTF_DOWN, 840, 525)}), 1);
  EXPECT_EQ(sClosed, 1) << "the input handle is closed";
  EXPECT_EQ(gTouchContacts[0].absX, 32767);
  Tick(21);
  EXPECT_EQ(sSynth, (std::vector<Synth>{{TOUCH_SYNTH_CURSOR, 840, 525}, {kLeftDown, 32767, 32767}}))
      << "the first touch after a long pause presses";
  // The pressed primary moves: the view gets the move with its client position.
  Touch({In(77, TOUCHEVENTF_MOVE, 840, 500)});
  std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].msg, WMU_TOUCH_PRIMARY_MOVE);
  EXPECT_EQ(posted[0].wParam, static_cast<WPARAM>(-1));
  EXPECT_EQ(posted[0].lParam, MAKELPARAM(840, 500));
  sSynth.clear();
  while (ShowCursor(FALSE) >= 0) {
  }
  Touch({In(77, TOUCHEVENTF_UP, 840, 500)});
  ASSERT_EQ(sSynth.size(), 2u);
  EXPECT_EQ(sSynth[0].what, kLeftUp);
  EXPECT_EQ(sSynth[1].what, static_cast<DWORD>(MOUSEEVENTF_MOVE)) << "the pointer is made to reappear";
  EXPECT_GE(ShowCursor(FALSE), 0) << "the cursor is shown again";
  ShowCursor(TRUE);
  EXPECT_EQ(gTouch.idMap[0], 0u);
}

TEST_F(WinTouchTest, ASecondTapSoonAfterTheFirstBecomesAHoldMessage) {
  Touch({In(5, TOUCHEVENTF_DOWN, 300, 200)});
  Tick(21);
  Touch({In(5, TOUCHEVENTF_UP, 300, 200)});
  Tick(50);
  sSynth.clear();
  Touch({In(6, TOUCHEVENTF_DOWN, 310, 210)});
  Tick(21);
  EXPECT_TRUE(sSynth.empty()) << "no press for the second tap";
  std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].msg, WMU_TOUCH_HOLD);
  EXPECT_EQ(posted[0].lParam, MAKELPARAM(310, 210));
  Touch({In(6, TOUCHEVENTF_UP, 310, 210)});
  EXPECT_EQ(sSynth.front().what, kLeftUp) << "its lift still releases";
  // 120 ticks or more after the previous touch started: a press again.
  Tick(200);
  sSynth.clear();
  Touch({In(8, TOUCHEVENTF_DOWN, 310, 210)});
  Tick(21);
  ASSERT_EQ(sSynth.size(), 2u);
  EXPECT_EQ(sSynth[1].what, kLeftDown);
}

TEST_F(WinTouchTest, SlidesRestartTheHoldSwipesFlickAndStraightMovesMakeTheContactInert) {
  // A small slide starts the hold again.
  Touch({In(1, TOUCHEVENTF_DOWN, 500, 500)});
  Tick(15);
  Touch({In(1, TOUCHEVENTF_MOVE, 505, 500)});
  Tick(15);
  EXPECT_TRUE(sSynth.empty());
  Tick(6);
  EXPECT_EQ(sSynth.size(), 2u);
  Touch({In(1, TOUCHEVENTF_UP, 505, 500)});
  Tick(200);
  // A swipe right flicks right; the contact stays inert after it.
  TakePosted();
  sSynth.clear();
  Touch({In(2, TOUCHEVENTF_DOWN, 500, 500)});
  Touch({In(2, TOUCHEVENTF_MOVE, 530, 500)});
  Touch({In(2, TOUCHEVENTF_MOVE, 560, 520)});
  Tick(40);
  std::vector<Posted> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].msg, WMU_TOUCH_FLICK_RIGHT);
  Touch({In(2, TOUCHEVENTF_UP, 560, 520)});
  // A move straight down: inert without a flick.
  Touch({In(3, TOUCHEVENTF_DOWN, 500, 500)});
  Touch({In(3, TOUCHEVENTF_MOVE, 500, 530)});
  Tick(40);
  Touch({In(3, TOUCHEVENTF_UP, 500, 530)});
  EXPECT_TRUE(TakePosted().empty());
  for (const Synth& s : sSynth) EXPECT_EQ(s.what, static_cast<DWORD>(MOUSEEVENTF_MOVE)) << "nothing but the pointer's return";
}

TEST_F(WinTouchTest, TenContactsTakeTheTenSlotsAndAnEleventhIsNotHandled) {
  std::vector<TOUCHINPUT> downs;
  for (int i = 0; i < 11; ++i) downs.push_back(In(100 + i, TOUCHEVENTF_DOWN, 100 + i * 120, 400));
  EXPECT_EQ(Touch(downs), 1);
  EXPECT_EQ(gTouch.contactsDown, 10) << "at most ten inputs of a message are handled";
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gTouch.idMap[i], static_cast<DWORD>(100 + i));
  // The second finger came 120 px from the first while the hold was pending: both press.
  EXPECT_EQ(gTouchContacts[0].state, 1);
  EXPECT_EQ(gTouchContacts[1].state, 1);
  std::vector<Posted> posted = TakePosted();
  EXPECT_EQ(posted.size(), 9u) << "every further contact is delivered";
  // With every slot taken a new id is not handled.
  Touch({In(200, TOUCHEVENTF_DOWN, 50, 50)});
  EXPECT_EQ(gTouch.contactsDown, 10);
  // An unknown flag changes nothing but keeps its slot until its up.
  Touch({In(100, TOUCHEVENTF_UP, 100, 400)});
  Touch({In(300, 0x0100, 70, 70)});
  EXPECT_EQ(gTouch.idMap[0], 300u);
  EXPECT_EQ(gTouch.contactsDown, 9);
}

TEST_F(WinTouchTest, WithoutMultitouchTheMessageIsLeftToDefaultProcessing) {
  gWin8TouchActive = 0;
  EXPECT_EQ(Touch({In(1, TOUCHEVENTF_DOWN, 10, 10)}), 0);
  EXPECT_EQ(sClosed, 0);
}

// ---- Drag states ----------------------------------------------------------------------------------

TEST_F(WinTouchTest, EachContactKeepsItsOwnDragContextAndGang) {
  auto drag = [](int slot, int strip, int32_t knob, std::vector<int> gang) {
    gEditStrip = strip;
    gEditChannel = strip + 1;
    gCurrentControl = FullClickRows[10];
    gDragState.knobOffset = knob;
    gDragState.lastY = 400 - knob;
    int n = 0;
    for (int s : gang) gGangList[n++] = s;
    gGangList[n] = -1;
    gGangCount = n;
    SaveTouchDragState(slot);
  };
  drag(-1, 2, 50, {2, 3});
  drag(4, 9, 70, {9, 10, 11});
  drag(5, 20, 10, {});
  RestoreTouchDragState(-1);
  EXPECT_EQ(gEditStrip, 2);
  EXPECT_EQ(gDragState.knobOffset, 50);
  EXPECT_EQ(gGangCount, 2);
  EXPECT_EQ(gGangList[2], -1) << "the gang ends after the slot's own members";
  RestoreTouchDragState(4);
  EXPECT_EQ(gEditChannel, 10);
  EXPECT_EQ(gDragState.lastY, 330);
  EXPECT_EQ((std::vector<int32_t>{gGangList[0], gGangList[1], gGangList[2], gGangList[3]}),
            (std::vector<int32_t>{9, 10, 11, -1}));
  RestoreTouchDragState(5);
  EXPECT_EQ(gGangList[0], -1);
  // Without a touch source nothing is kept.
  gWin8TouchActive = 0;
  gEditStrip = 77;
  SaveTouchDragState(4);
  RestoreTouchDragState(-1);
  EXPECT_EQ(gEditStrip, 77);
}

}  // namespace
