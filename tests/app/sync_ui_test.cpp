// The timecode popups and prompts with injected input: the SMPTE time entry's field rules, the
// start offset's drop-frame check, the trigger prompts' limits, the rights check of every sync
// command, and the time-of-day wait with an injected clock.
#include <cstring>

#include "links/links.h"
#include "ui_fixture.h"

namespace {

class SyncUiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
    WNDCLASS smpte{};
    smpte.style = CS_OWNDC;
    smpte.lpfnWndProc = SmpteInputWndProc;
    smpte.lpszClassName = "KUV_USERINPUTSMPTE";
    ASSERT_NE(RegisterClass(&smpte), 0);
    gSmpteEdit = SmpteEditRecord{};
    gSmpteLocks = SmpteLocks{};
    gSubframeLockFixed = 0;
    gSmpteAutoAdvance = 0;
    SetFormat(TC_FORMAT_30_NON_DROP);
    gBoxes.clear();
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gBoxes.push_back(text);
      return IDOK;
    };
  }
  void TearDown() override {
    DestroySmpteInputWindow();
    Pump();
    UnregisterClass("KUV_USERINPUTSMPTE", nullptr);
    gShowMessageBoxHook = nullptr;
    gSmpteInputHook = nullptr;
    SetFormat(TC_FORMAT_30_NON_DROP);
    for (int32_t& v : gTcStartOffset) v = 0;
    gNetworkMode = NET_MODE_OFF;
    gOwnRights = UR_FOH;
    UiTest::TearDown();
  }
  static void SetFormat(int32_t format) {
    gTcFormat = format;
    ApplyTcFormatFlags();
  }
  // A click at a point of the popup's client area (left button down and up).
  static void ClickAt(int x, int y) {
    const POINT p = ClientPoint(gSmpteInputWindow, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
  }
  enum Zone { UPPER_RIGHT, LOWER_RIGHT, LOWER_LEFT };
  static void ClickField(int field, Zone zone) {
    const RECT r = SmpteFieldRect(field);
    const int x = zone == LOWER_LEFT ? r.left + 2 : r.right - 3;
    const int y = zone == UPPER_RIGHT ? r.top + 2 : r.bottom - 3;
    ClickAt(x, y);
  }
  static void Type(const char* text) {
    for (const char* c = text; *c; ++c) Key(static_cast<UINT>(LOBYTE(VkKeyScan(*c))));
  }
  static int Open() {
    std::snprintf(gSmpteInputTitle, sizeof(gSmpteInputTitle), "Enter Smpte Start Offset...");
    return InputSmpteTime(gMainWindow, 200, 200);
  }
  static std::vector<int32_t> Edit() {
    return {gSmpteEdit.editHours, gSmpteEdit.editMinutes, gSmpteEdit.editSeconds, gSmpteEdit.editFrames,
            gSmpteEdit.editSubframes};
  }
  static inline std::vector<std::string> gBoxes;
};

constexpr int SUB = 0, FRM = 1, SEC = 2, MIN = 3, HRS = 4;

TEST_F(SyncUiTest, StepsWrapAtTheFieldsLimits) {
  const struct {
    int32_t format;
    int field;
    Zone zone;
    int32_t from, to;
  } cases[] = {
      {TC_FORMAT_30_NON_DROP, HRS, UPPER_RIGHT, 23, 0}, {TC_FORMAT_30_NON_DROP, HRS, LOWER_RIGHT, 0, 23},
      {TC_FORMAT_25, FRM, LOWER_RIGHT, 0, 24},          {TC_FORMAT_25, FRM, UPPER_RIGHT, 24, 0},
      {TC_FORMAT_30_NON_DROP, FRM, UPPER_RIGHT, 29, 0}, {TC_FORMAT_30_NON_DROP, SUB, LOWER_RIGHT, 0, 79},
      {TC_FORMAT_30_NON_DROP, SEC, UPPER_RIGHT, 7, 8},  {TC_FORMAT_30_NON_DROP, MIN, LOWER_RIGHT, 0, 59},
  };
  for (const auto& c : cases) {
    SetFormat(c.format);
    gSmpteEdit = SmpteEditRecord{};
    std::vector<int32_t> expected = Edit();
    *(&gSmpteEdit.editSubframes + c.field) = c.from;
    expected[4 - c.field] = c.to;
    Steps({[&] { ClickField(c.field, c.zone); }, [] { Key(VK_RETURN); }});
    EXPECT_EQ(Open(), 0) << c.field;
    EXPECT_EQ(Edit(), expected) << "field " << c.field << " from " << c.from;
    EXPECT_EQ(gSmpteInputWindow, nullptr);
  }
}

TEST_F(SyncUiTest, TypedEntryIsKeptAsTypedAndTabSkipsLockedFields) {
  // Typed "75" in the minutes is stored unclamped; Ok of the field accepts the popup.
  Steps({[] { ClickField(MIN, LOWER_LEFT); }, [] { Type("75"); }, [] { Key(VK_RETURN); }});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(gSmpteEdit.editMinutes, 75);

  // Tab from the hours with the minutes locked moves on to the seconds; past the subframes the
  // popup is accepted.
  gSmpteEdit = SmpteEditRecord{0, 0, 0, 12, 0};
  gSmpteLocks.lockMinutes = 1;
  Steps({[] { ClickField(HRS, LOWER_LEFT); }, [] { Type("05"); }, [] { Key(VK_TAB); }, [] {}, [] { Type("30"); },
         [] { Key(VK_TAB); }, [] {}, [] { Type("11"); }, [] { Key(VK_TAB); }, [] {}, [] { Type("40"); }, [] { Key(VK_TAB); }});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(Edit(), (std::vector<int32_t>{5, 12, 30, 11, 40}));

  // A locked field ignores clicks; Escape cancels.
  Steps({[] { ClickField(MIN, UPPER_RIGHT); }, [] { Key(VK_ESCAPE); }});
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(gSmpteEdit.editMinutes, 12);
}

TEST_F(SyncUiTest, DropFrameMovesTheFramesOffDroppedLabels) {
  SetFormat(TC_FORMAT_30_DROP);
  Steps({[] { ClickField(MIN, UPPER_RIGHT); }, [] { Key(VK_RETURN); }});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(Edit(), (std::vector<int32_t>{0, 1, 0, 2, 0}));
  // Stepping the frames down from 02 lands on the last frame of the second before.
  Steps({[] { ClickField(FRM, LOWER_RIGHT); }, [] { Key(VK_RETURN); }});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(Edit(), (std::vector<int32_t>{0, 1, 0, 29, 0}));
}

TEST_F(SyncUiTest, ZeroLocksAndASecondOpen) {
  gSmpteEdit = SmpteEditRecord{10, 11, 12, 13, 14};
  int second = -1;
  gSubframeLockFixed = 1;
  Steps({[&] { second = InputSmpteTime(gMainWindow, 10, 10); },
         [] { ClickAt(kSmpteZeroRect.left + 5, kSmpteZeroRect.top + gTitleBarHeight + 5); },
         [] {
           const RECT lock = SmpteLockRect(HRS);
           ClickAt(lock.left + 3, lock.top + 3);
         },
         [] {
           const RECT lock = SmpteLockRect(SUB);
           ClickAt(lock.left + 3, lock.top + 3);
         },
         [] { ClickAt(kSmpteOkRect.left + 5, kSmpteOkRect.top + gTitleBarHeight + 5); }});
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(Edit(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(gSmpteLocks.lockHours, 1);
  EXPECT_EQ(gSmpteLocks.lockSubframes, 0);  // fixed by the caller
}

TEST_F(SyncUiTest, TheStartOffsetWithDropFrameSitsOnTenMinutes) {
  static std::vector<SmpteEditRecord> answers;
  gSmpteInputHook = [](HWND, int, int) {
    if (answers.empty()) return 1;
    gSmpteEdit = answers.front();
    answers.erase(answers.begin());
    return 0;
  };
  SetFormat(TC_FORMAT_2997_DROP);
  answers = {{0, 0, 0, 5, 0}, {0, 0, 0, 10, 0}};
  PromptSmpteStartOffset();
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "For Proper Operation,\nSmpte/Mtc Start Offset Must Be Set On An Even\n10 Min Boundary When Using Drop Frame!");
  EXPECT_EQ(gTcStartOffset[3], 10);
  // Without drop frame any offset is taken, its subframes too; a cancel changes nothing.
  SetFormat(TC_FORMAT_25);
  answers = {{7, 3, 2, 5, 1}};
  PromptSmpteStartOffset();
  EXPECT_EQ(std::vector<int32_t>(gTcStartOffset, gTcStartOffset + 5), (std::vector<int32_t>{7, 3, 2, 5, 1}));
  PromptSmpteStartOffset();
  EXPECT_EQ(gTcStartOffset[3], 5);
  EXPECT_EQ(gBoxes.size(), 1u);
}

TEST_F(SyncUiTest, TriggerPromptsClampToTheirLimits) {
  const struct {
    void (*prompt)();
    const char* typed;
    UINT endKey;
    int32_t* setting;
    int32_t expected;
  } cases[] = {
      {PromptSyncLatencyAdjust, "999", VK_RETURN, &gMtcLatencyAdjust, 400},
      {PromptSyncLatencyAdjust, "35", VK_RETURN, &gMtcLatencyAdjust, 35},
      {PromptSyncDelayFrames, "250", VK_RETURN, &gMtcTriggerDelayFrames, 100},
      {PromptSyncTriggerAdvance, "12", VK_RETURN, &gMtcTriggerAdvance, 10},
      {PromptSyncTriggerAdvance, "4", VK_ESCAPE, &gMtcTriggerAdvance, 10},
  };
  for (const auto& c : cases) {
    Steps({[&] { Type(c.typed); }, [&] { Key(c.endKey); }});
    c.prompt();
    EXPECT_EQ(*c.setting, c.expected) << c.typed;
  }
  gMtcLatencyAdjust = 20, gMtcTriggerDelayFrames = 10, gMtcTriggerAdvance = 3;
}

TEST_F(SyncUiTest, EverySyncCommandIsRefusedForAMonRight) {
  gNetworkMode = NET_MODE_REMOTE;
  gOwnRights = UR_MON;
  static int ran = 0;
  ran = 0;
  gMenuOperationHook = [](const MenuCommand&) { ++ran; };
  const int commands[] = {40116, 40117, 40118, 40119, 40120, 40121, 40325, 40167, 40168, 40169, 40170, 40171,
                          40172, 40173, 40180, 40203, 40204, 40205, 40206, 40214, 40037};
  for (int id : commands) DispatchMenuCommand(id);
  gMenuOperationHook = nullptr;
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(gBoxes.size(), std::size(commands));
  EXPECT_EQ(gTcFormat, TC_FORMAT_30_NON_DROP);
  EXPECT_EQ(gSyncMode, SYNC_OFF);
}

// The wall clock as a script of seconds of the day; Escape is pressed once it runs out, so that
// a wait that misses its time fails instead of hanging.
std::vector<uint32_t> gClockScript;
size_t gClockReads = 0;
uint32_t ScriptedClock() {
  const size_t i = gClockReads++;
  if (i == gClockScript.size()) {
    KuvInjectKey(VK_ESCAPE, TRUE);
    KuvInjectKey(VK_ESCAPE, FALSE);
  }
  return gClockScript[i < gClockScript.size() ? i : gClockScript.size() - 1];
}

TEST_F(SyncUiTest, TheTimeOfDayWaitEndsAtTheTimeOrPastItOrOnEscape) {
  const uint32_t t = 17 * 3600 + 30 * 60;  // 17:30:00
  const struct {
    std::vector<uint32_t> clock;
    size_t reads;  // clock reads when the wait ended
  } cases[] = {
      {{t - 2, t - 2, t - 1, t, t + 1}, 4},          // the exact second
      {{t - 2, t - 1, t + 1, t + 2}, 3},             // a second skipped between two polls
      {{t - 3, t - 3, t + 300}, 3},                  // a stalled poll
      {{t + 5, t + 5, t + 6, t + 7}, 5},             // already past at the start: Escape ends it
      {{86399, 86399, 0, 1}, 5},                     // midnight passes, 17:30 does not
  };
  uint32_t (*const savedClock)() = gTimeOfDayClock;
  gTimeOfDayPollMs = 1;
  gTimeOfDayClock = ScriptedClock;
  for (const auto& c : cases) {
    gClockScript = c.clock;
    gClockReads = 0;
    WaitForTimeOfDay(0x00111E00);
    EXPECT_EQ(gClockReads, c.reads) << c.clock[0];
    EXPECT_EQ(gNoticeWindow, nullptr);
  }
  gTimeOfDayClock = savedClock;
  gTimeOfDayPollMs = 10;
  EXPECT_TRUE(TimeOfDayReached(86399, 1, 0));   // over midnight
  EXPECT_FALSE(TimeOfDayReached(3600, 0, 1800));  // the clock set back an hour passes nothing
}

}  // namespace
