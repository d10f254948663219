// Effect patches on fake choices: append and clear with their instances, switches, choices in
// use and network messages (recorded through the send seams), and the bulk clears.
#include <gtest/gtest.h>

#include "fxhost/fx_kit.h"
#include "model/model_fixture.h"

namespace {

// The defaulted comparison lets a whole list of messages be checked in one expectation, so a
// missing, extra or reordered message fails just like a wrong argument.
struct Sent {
  bool toHost;
  int32_t type, a, b, c, d, e;
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> gSent;
// Called from inside the send hook, so whatever it changes is already in place when the send
// returns to the caller. Null stands for a host that does not answer.
std::function<void(int32_t type)> gHostEcho;  // what "the host" does with a remote's request

// gtest finds this by argument-dependent lookup and prints readable messages in a failed
// comparison instead of raw bytes.
void PrintTo(const Sent& s, std::ostream* os) {
  *os << (s.toHost ? "host " : "remotes ") << s.type << " " << s.a << "," << s.b << "," << s.c << "," << s.d << "," << s.e;
}

class PatchTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    fxkit::Install(3);
    gSent.clear();
    gHostEcho = nullptr;
    gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs& a) {
      gSent.push_back({false, type, a.A, a.B, a.C, a.D, a.E});
    };
    gSendToHostHook = [](int32_t type, const NetMessageArgs& a) {
      // Recorded before the echo runs, so the request stays in the list ahead of anything the echo
      // might cause to be sent.
      gSent.push_back({true, type, a.A, a.B, a.C, a.D, a.E});
      if (gHostEcho) gHostEcho(type);
    };
  }
  void TearDown() override {
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gCtrlLatch = 0;
    fxkit::Remove();
    ModelTest::TearDown();
  }
  // Stops at the first slot with choice -1, which ends a patch. A choice behind a gap would
  // therefore be missing from the result.
  static std::vector<int32_t> Choices(const FxPatch& p) {
    std::vector<int32_t> out;
    for (const FxSlot& s : p.slot) {
      if (s.choice == -1) break;
      out.push_back(s.choice);
    }
    return out;
  }
  static std::vector<int32_t> UseList() {
    std::vector<int32_t> out;
    // The bound is <= on purpose: the entry just past the length is read too, so each expected
    // list ends with its -1 and an empty list reads as {-1}.
    for (uint32_t i = 0; i <= gFxUseListLength; ++i) out.push_back(gFxUseList[i]);
    return out;
  }
};

TEST_F(PatchTest, AppendFillsTheFirstFreeSlotAndKeepsEverythingInStep) {
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  gChannelParams[2][125][CP_RTN_POSTFX] = 2;  // bypass stays bypass
  EXPECT_EQ(AppendPreFx(2, 7, 1), 0);
  EXPECT_EQ(AppendPreFx(2, 7, 2), 0);
  // Instances are numbered per choice: choice 1 already has instance 0 in slot 0, so this one gets
  // 1, while choice 2 in between started at 0 again.
  EXPECT_EQ(AppendPreFx(2, 7, 1), 1);
  EXPECT_EQ(AppendPostFx(2, 125, 0), 0);
  const FxPatch& p = gFxPrePatches[2][7];
  EXPECT_EQ(Choices(p), (std::vector<int32_t>{1, 2, 1}));
  EXPECT_EQ(p.slot[2].instance, 1);
  EXPECT_EQ(p.slot[2].sideChainSource, -1);
  EXPECT_EQ(p.slot[3].instance, -1);
  // The input switch goes from 0 to 1 with the first effect, in the stored parameters as well. The
  // return switch was preset to 2 and must not be lowered to 1.
  EXPECT_EQ(gChannelParams[2][7][CP_IN_PREFX], 1);
  EXPECT_EQ(gStoredParams[2][7][CP_IN_PREFX], 1);
  EXPECT_EQ(gChannelParams[2][125][CP_RTN_POSTFX], 2);
  // Choices stand in order of first use. The second append of choice 1 raises its count to 2 but
  // adds no second entry.
  EXPECT_EQ(UseList(), (std::vector<int32_t>{1, 2, 0, -1}));
  EXPECT_EQ(gFxUseCount[1], 2);
  EXPECT_EQ(gSessionModified, 1);
  // Created for the right mixer and channel; not started while the engine is stopped.
  EXPECT_EQ(fxkit::Codes(), (std::vector<int32_t>{FXCMD_CREATE, FXCMD_CREATE, FXCMD_CREATE, FXCMD_CREATE}));
  EXPECT_EQ(fxkit::calls[0].record.ownerMixer, 2);
  EXPECT_EQ(fxkit::calls[0].record.cmdArg1, 7);
  // The arguments are mixer, channel, choice, slot and instance. The third message, 2,7,1,2,1,
  // puts instance 1 of choice 1 in slot 2.
  EXPECT_EQ(gSent, (std::vector<Sent>{{false, NM_ADD_PRE_FX, 2, 7, 1, 0, 0},
                                      {false, NM_ADD_PRE_FX, 2, 7, 2, 1, 0},
                                      {false, NM_ADD_PRE_FX, 2, 7, 1, 2, 1},
                                      {false, NM_ADD_POST_FX, 2, 125, 0, 0, 0}}));
}

TEST_F(PatchTest, AppendRefusals) {
  struct Case {
    const char* what;
    int mixer, channel;
    int32_t choice;
  };
  // Slots 0 to 62 are filled and slot 63 stays -1 as the end mark. This already counts as full, so
  // a patch takes 63 effects.
  for (int s = 0; s < 63; ++s) gFxPrePatches[0][9].slot[s] = FxSlot{0, s, -1, nullptr, 0};
  gFxPrePatches[0][9].slot[63] = FxSlot{-1, -1, -1, nullptr, 0};
  // The fake answers the create command with instance -1, which is how a plug-in refuses.
  fxkit::action[2] = [](int32_t, HostRecord& h) { h.newInstance = -1; };
  const Case cases[] = {{"channel 150", 0, 150, 0}, {"mixer 25", 25, 0, 0},    {"full patch", 0, 9, 1},
                        {"unavailable", 0, 4, FX_UNAVAILABLE + 2}, {"plug-in refuses", 0, 4, 2}};
  for (const Case& c : cases) {
    fxkit::calls.clear();
    EXPECT_EQ(AppendPreFx(c.mixer, c.channel, c.choice), -1) << c.what;
    // The refusing plug-in has to be asked first. The other cases must be turned down before a
    // command goes out.
    if (c.choice != 2) {
      EXPECT_TRUE(fxkit::calls.empty()) << c.what;
    }
  }
  // A refusal leaves nothing half done: no slot, switch, use count or message. The slots of
  // channel 9 were written directly, so they do not show in the use list either.
  EXPECT_EQ(gFxPrePatches[0][4].slot[0].choice, -1);
  EXPECT_EQ(gChannelParams[0][4][CP_IN_PREFX], 0);
  EXPECT_EQ(gFxUseListLength, 0u);
  EXPECT_TRUE(gSent.empty());
}

TEST_F(PatchTest, ARemoteAsksTheHostAndAnswersWhatThePatchShows) {
  gNetworkMode = NET_MODE_REMOTE;
  EXPECT_EQ(AppendPostFx(1, 3, 2), -1);  // no answer: the patch did not grow
  EXPECT_EQ(gSent, (std::vector<Sent>{{true, NM_ADD_POST_FX_REQ, 1, 3, 2, -1, 0}}));
  // The echo uses instance 14, a number the request never contained, so the answer 14 can only
  // have been read from the patch after sending.
  gHostEcho = [](int32_t) { gFxPostPatches[1][3].slot[0] = FxSlot{2, 14, -1, nullptr, 0}; };
  EXPECT_EQ(AppendPostFx(1, 3, 2), 14);
  EXPECT_TRUE(fxkit::calls.empty());
  // On a remote the clear is only a request. The slot keeps choice 2 until the host changes it.
  ClearPostPatch(1, 3, 1);
  EXPECT_EQ(gSent.back(), (Sent{true, NM_CLEAR_POST_FX_REQ, 1, 3, 0, 0, 0}));
  EXPECT_EQ(gFxPostPatches[1][3].slot[0].choice, 2);
}

TEST_F(PatchTest, AppendWhileTheEngineRunsStartsTheEffect) {
  gEngineRunning = 1;
  gHostRecord->runMode = 1;
  EXPECT_EQ(AppendPreFx(0, 5, 1), 0);
  // With the engine running, the create is followed at once by a start, and both the patch and the
  // slot are marked accordingly.
  ASSERT_EQ(fxkit::Codes(), (std::vector<int32_t>{FXCMD_CREATE, FXCMD_START}));
  EXPECT_EQ(fxkit::calls[1].record.cmdArg0, 0);
  EXPECT_EQ(fxkit::calls[1].record.cmdArg4, 0);
  EXPECT_EQ(gFxPrePatches[0][5].started, 1);
  EXPECT_EQ(gFxPrePatches[0][5].slot[0].prepared, 1);
}

TEST_F(PatchTest, ClearStopsAndDestroysInSlotOrderAndTurnsTheSwitchOff) {
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  AppendPreFx(0, 5, 1);
  AppendPreFx(0, 5, 2);
  // An unavailable effect has a slot but no instance. It must be emptied without any command, so
  // three filled slots give only two stop and destroy pairs.
  gFxPrePatches[0][5].slot[2] = FxSlot{FX_UNAVAILABLE + 4, -1, -1, nullptr, 0};
  gEngineRunning = 1;
  // The effects were appended while the engine stood still, so the patch is marked as started by
  // hand; the clear then has something to stop.
  gFxPrePatches[0][5].started = 1;
  fxkit::calls.clear();
  gSent.clear();
  ClearPrePatch(0, 5, 1);
  EXPECT_EQ(fxkit::Codes(), (std::vector<int32_t>{FXCMD_STOP, FXCMD_DESTROY, FXCMD_STOP, FXCMD_DESTROY}));
  EXPECT_EQ(fxkit::calls[0].choice, 1);
  EXPECT_EQ(fxkit::calls[2].choice, 2);
  EXPECT_EQ(gFxPrePatches[0][5].slot[0].choice, -1);
  EXPECT_EQ(gFxPrePatches[0][5].slot[2].choice, -1);
  EXPECT_EQ(gFxPrePatches[0][5].started, 0);
  EXPECT_EQ(gChannelParams[0][5][CP_IN_PREFX], 0);
  EXPECT_EQ(gFxUseListLength, 0u);
  // One message covers the whole patch, however many slots it held.
  EXPECT_EQ(gSent, (std::vector<Sent>{{false, NM_CLEAR_PRE_FX, 0, 5, 0, 0, 0}}));
}

TEST_F(PatchTest, ClearReachesTheSelectionOrWithCtrlTheWholeMixer) {
  for (int c : {3, 4, 8}) AppendPostFx(0, c, 0);
  gSelection[0][3] = gSelection[0][4] = 1;
  // Channel 3 is part of the selection, so channel 4 is emptied with it, while the unselected
  // channel 8 keeps its effect.
  ClearPostPatch(0, 3, 0);
  EXPECT_EQ(gFxPostPatches[0][3].slot[0].choice, -1);
  EXPECT_EQ(gFxPostPatches[0][4].slot[0].choice, -1);
  EXPECT_EQ(gFxPostPatches[0][8].slot[0].choice, 0);
  AppendPostFx(0, 3, 0);
  gCtrlLatch = 1;
  ClearPostPatch(0, 100, 0);  // Ctrl: every channel, selected or not
  EXPECT_EQ(gFxPostPatches[0][3].slot[0].choice, -1);
  EXPECT_EQ(gFxPostPatches[0][8].slot[0].choice, -1);
  EXPECT_EQ(gFxUseListLength, 0u);
}

TEST_F(PatchTest, BulkClearsEmptyEverythingOrOneMixer) {
  AppendPreFx(0, 1, 0);
  AppendPostFx(4, 130, 1);
  // Written straight into the solo patch, without a create. It still accounts for one of the two
  // destroy commands expected at the end; the other belongs to channel 1.
  gFxSoloPatches[1].slot[0] = FxSoloSlot{2, 6, 1};
  std::strcpy(gFileFxNames[3], "Gone");
  // Entry 3 points to an unavailable effect. Clearing everything must empty its name and map the
  // index to itself again.
  gFileFxMap[3] = FX_UNAVAILABLE + 3;
  ClearMixerFxPatches(4);
  EXPECT_EQ(gFxPostPatches[4][130].slot[0].choice, -1);
  EXPECT_EQ(gChannelParams[4][130][CP_OUT_POSTFX], 0);
  EXPECT_EQ(gFxPrePatches[0][1].slot[0].choice, 0);
  EXPECT_EQ(UseList(), (std::vector<int32_t>{0, -1}));
  fxkit::calls.clear();
  ClearAllFxPatches();
  EXPECT_EQ(gFxPrePatches[0][1].slot[0].choice, -1);
  EXPECT_EQ(gFxSoloPatches[1].slot[0].choice, -1);
  EXPECT_EQ(gChannelParams[0][1][CP_IN_PREFX], 0);
  EXPECT_EQ(gFileFxNames[3][0], '\0');
  EXPECT_EQ(gFileFxMap[3], 3);
  EXPECT_EQ(gFxUseListLength, 0u);
  EXPECT_EQ(fxkit::Codes(), (std::vector<int32_t>{FXCMD_DESTROY, FXCMD_DESTROY}));
}

TEST_F(PatchTest, UseListCountsSlotsAndRebuildsInIndexOrder) {
  RetainFxChoice(3);
  RetainFxChoice(1);
  RetainFxChoice(3);
  // The count of choice 3 goes 1, 2, 1, so it stays listed, ahead of choice 1 because it was
  // retained first.
  ReleaseFxChoice(3);
  EXPECT_EQ(UseList(), (std::vector<int32_t>{3, 1, -1}));
  RetainFxChoice(2);
  ReleaseFxChoice(3);
  EXPECT_EQ(UseList(), (std::vector<int32_t>{1, 2, -1}));
  ReleaseFxChoice(3);  // already 0: stays 0
  EXPECT_EQ(gFxUseCount[3], 0);
  // A placeholder for an unavailable effect is not a real choice and must not enter the list.
  RetainFxChoice(FX_UNAVAILABLE);
  EXPECT_EQ(UseList(), (std::vector<int32_t>{1, 2, -1}));
  // Choices 1 and 2 are already listed, so 500 retains give a length of 500, not 502. The end mark
  // then sits at index 500, which needs a 501st array entry.
  for (int c = 499; c >= 0; --c) RetainFxChoice(c);
  EXPECT_EQ(gFxUseListLength, 500u);
  EXPECT_EQ(gFxUseList[500], -1);
}

}  // namespace
