// The close sequence's answers, the UI worker after shut-down began, and the stop report.
#include "app_fixture.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"

namespace {
// What AnswerSave returns in place of a real save: 0 counts as saved, anything else as failed or
// cancelled. SetUp resets the call count but not this value, so a test that expects a save sets it
// itself.
int32_t sSaveResult = 0;
int sSaves = 0;
int32_t AnswerSave(const char*, int, int) {
  ++sSaves;
  return sSaveResult;
}

// Hooks take the place of the message box, the notice and the save, so a close runs without
// dialogs or files. The state is global, so TearDown puts back whatever a test may have changed,
// including the wait of 1000 ms that SetUp cuts to 0.
class CloseSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gShowMessageBoxHook = RecordBox;
    gShowNoticeHook = RecordNotice;
    gSaveSessionHook = AnswerSave;
    gCloseHelpWaitMs = 0;
    gBoxCalls.clear();
    gNotices.clear();
    sSaves = 0;
    gShuttingDown = 0;
  }
  void TearDown() override {
    gShowMessageBoxHook = nullptr;
    gShowNoticeHook = nullptr;
    gSaveSessionHook = nullptr;
    gCloseHelpWaitMs = 1000;
    gShuttingDown = 0;
    gSessionModified = 0;
    gEngineRunning = 0;
    gNetworkMode = NET_MODE_OFF;
    gSessionPath[0] = '\0';
  }
  // A window that is not the main window closes, so no quit message is posted here.
  static void Close() { RunCloseSequence(reinterpret_cast<HWND>(static_cast<intptr_t>(1))); }
};

TEST_F(CloseSequenceTest, SaveAnswersDecideWhetherTheProgramCloses) {
  struct Case {
    int answer;
    int32_t saveFails;
    bool closes;
    int saves;
  } cases[] = {
      {MBR_CANCEL, 0, false, 0},  // stays open, still modified
      {MBR_NO, 0, true, 0},
      {MBR_YES, 0, true, 1},
      {MBR_YES, 1, false, 1},     // a failed or cancelled save keeps the session
  };
  for (const Case& c : cases) {
    // A closing case leaves gShuttingDown at 1 and gSessionModified at 0, so both are set afresh
    // for each case. The No answer also clears the modified flag, though nothing was saved.
    gShuttingDown = 0;
    gSessionModified = 1;
    gBoxAnswer = c.answer;
    sSaveResult = c.saveFails;
    sSaves = 0;
    gBoxCalls.clear();
    Close();
    ASSERT_EQ(gBoxCalls.size(), 1u);
    EXPECT_EQ(gBoxCalls[0].text, "Update Current Mix File Before Exiting?");
    EXPECT_EQ(gBoxCalls[0].buttons, MBB_YES_NO_CANCEL);
    EXPECT_EQ(gShuttingDown, c.closes ? 1 : 0) << "answer " << c.answer;
    EXPECT_EQ(gSessionModified, c.closes ? 0 : 1) << "answer " << c.answer;
    EXPECT_EQ(sSaves, c.saves);
  }
}

TEST_F(CloseSequenceTest, AnUnmodifiedSessionClosesWithoutAsking) {
  Close();
  EXPECT_TRUE(gBoxCalls.empty());
  EXPECT_EQ(gShuttingDown, 1);
  ASSERT_FALSE(gNotices.empty());
  EXPECT_EQ(gNotices.back(), "Shutdown In Progress");
}

TEST_F(CloseSequenceTest, ALiveEngineKeepsTheProgramOpenExceptAsARemote) {
  gEngineRunning = 1;
  Close();
  EXPECT_EQ(gShuttingDown, 0);
  ASSERT_EQ(gNotices.size(), 1u);
  EXPECT_EQ(gNotices[0], "Engine Is Still Live");
  // gEngineRunning is still 1 from the first half, so this close succeeds only because of the
  // remote mode.
  gNetworkMode = NET_MODE_REMOTE;
  gSessionModified = 1;
  Close();
  EXPECT_EQ(gShuttingDown, 1);
  EXPECT_TRUE(gBoxCalls.empty());  // a remote's session is the host's
}

TEST(UiWorker, WorkIsDroppedOnceShutDownBeganAndQuitStillEndsIt) {
  int saves = 0;
  // A lambda without captures cannot reach the local counter, but it can use a static pointer to
  // it.
  static int* counter;
  counter = &saves;
  gSaveSessionHook = [](const char*, int, int) {
    ++*counter;
    return 0;
  };
  std::strcpy(gSessionPath, "/tmp/show.mxs");
  CreateCriticalSections();
  gShuttingDown = 0;
  EXPECT_TRUE(HandleUiWorkerMessage(TMU_AUTOSAVE, 0, 0));
  EXPECT_EQ(saves, 1);
  gShuttingDown = 1;
  // Dropped work still returns true, which keeps the worker going, while the save count stays at
  // 1. Only TMU_QUIT returns false.
  EXPECT_TRUE(HandleUiWorkerMessage(TMU_AUTOSAVE, 0, 0));
  EXPECT_TRUE(HandleUiWorkerMessage(TMU_REDRAW_FULL, 1, 1));
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(HandleUiWorkerMessage(TMU_QUIT, 0, 0));
  gShuttingDown = 0;
  gSaveSessionHook = nullptr;
  gSessionPath[0] = '\0';
  DeleteCriticalSections();
}

std::vector<uint32_t> sPosts;
void RecordPost(uint32_t message, WPARAM, LPARAM) { sPosts.push_back(message); }

TEST(MixThreadRound, AStopReasonIsReportedOnceUntilTheHandlerClearsIt) {
  gPostMainWindowHook = RecordPost;
  sPosts.clear();
  gEngineRunState = ENG_STOPPED;
  gStopReported = 0;
  gStopReason = ENGSTOP_REQUESTED;
  RunMixThreadRound();
  // The second round finds the report flag set by the first and posts nothing. The stop reason
  // itself stays set, so once HandleEngineStop has cleared the flag, the third round posts again
  // and makes two.
  RunMixThreadRound();
  EXPECT_EQ(sPosts, std::vector<uint32_t>{WMU_ENGINE_STOP_REPORT});
  HandleEngineStop();  // engine stopped: only clears the report flag
  EXPECT_EQ(gStopReported, 0);
  RunMixThreadRound();
  EXPECT_EQ(sPosts.size(), 2u);
  gStopReason = ENGSTOP_NONE;
  gStopReported = 0;
  gPostMainWindowHook = nullptr;
}
}  // namespace
