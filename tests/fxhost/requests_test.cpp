// Plug-in requests handled directly: each code with its answer and its edges, what a plug-in
// hands over checked and copied bounded, and the forwards to networked consoles.
#include <gtest/gtest.h>

#include "app/ui/ui.h"
#include "files/files.h"
#include "fxhost/fx_kit.h"
#include "model/model_fixture.h"
#include "views/views.h"

namespace {

// Caption and text are joined with a bar, so one comparison checks both.
std::vector<std::string> gBoxTexts;

// The destination is kept as well, because messages to remotes can go to all of them or only to
// those with effect windows. The host hook receives none and records 0.
struct Sent {
  bool toHost;
  int32_t type, a, b, c, d;
  int64_t destination;
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> gSent;

class RequestTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    fxkit::Install(2);
    gSent.clear();
    gBoxTexts.clear();
    gRecallBusy = 0;
    gViewRedrawHold = 0;
    // The frame conversions below depend on this rate.
    gEngineRate = 48000;
    gSendToRemotesHook = [](int32_t type, int64_t destination, int32_t, const NetMessageArgs& a) {
      gSent.push_back({false, type, a.A, a.B, a.C, a.D, destination});
    };
    gSendToHostHook = [](int32_t type, const NetMessageArgs& a) { gSent.push_back({true, type, a.A, a.B, a.C, a.D, 0}); };
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gBoxTexts.push_back(std::string(caption) + "|" + text);
      // The fake user's answer; the message box request has to hand it back in reqArg3.
      return 6;
    };
  }
  void TearDown() override {
    gShowMessageBoxHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gIdentifiedRemotes = 0;
    gFxOwnChoiceCount = 0;
    gModalUiOpen = gFileDialogOpen = 0;
    gViewRedrawHold = 0;
    fxkit::Remove();
    ModelTest::TearDown();
  }
  static HostRecord& H() { return *gHostRecord; }
  // The value is 64 bits wide and keeps its sign on the way into the message parameter, so
  // negative arguments can be tried too.
  static void Request(int32_t code, int64_t value = 0) { HandleFxHostRequest(static_cast<WPARAM>(code), static_cast<LPARAM>(value)); }
};

// An end without a begin leaves the counter at 0. Two begins and one end afterwards must give 1,
// which would fail if the stray end had been remembered as -1.
TEST_F(RequestTest, CountersAndFlagsNeverGoBelowZero) {
  Request(FXREQ_BUSY_END);
  Request(FXREQ_REDRAW_UNLOCK);
  EXPECT_EQ(gRecallBusy, 0);
  EXPECT_EQ(gViewRedrawHold, 0);
  Request(FXREQ_BUSY_BEGIN);
  Request(FXREQ_BUSY_BEGIN);
  Request(FXREQ_BUSY_END);
  Request(FXREQ_REDRAW_LOCK);
  EXPECT_EQ(gRecallBusy, 1);
  EXPECT_EQ(gViewRedrawHold, 1);
  Request(FXREQ_SESSION_MODIFIED);
  EXPECT_EQ(gSessionModified, 1);
  Request(FXREQ_MODAL, 1);
  EXPECT_EQ(gModalUiOpen, 1);
  EXPECT_EQ(gFileDialogOpen, 1);
  Request(FXREQ_MODAL, 0);
  EXPECT_EQ(gModalUiOpen, 0);
  gAltTapped = 1;
  Request(FXREQ_FORGET_ALT);
  EXPECT_EQ(gAltTapped, 0);
}

// The limit is 0xF0000000 = 4026531840 samples. Divided by 1600 that is 2516582.4, cut to 2516582
// frames. Back again, 2516582 frames give 4026531200 samples, still within the limit, while one
// frame more gives 4026532800 and so -1.
TEST_F(RequestTest, ConversionsAnswerMinusOneBeyondTheSampleLimit) {
  struct Case {
    int32_t code;
    uint32_t value;
    int32_t answer;
  };
  // 48000 Hz at 30 frames per second: 1600 samples per frame.
  const Case cases[] = {{FXREQ_SAMPLES_TO_FRAMES, 0xF0000001u, -1},
                        {FXREQ_SAMPLES_TO_FRAMES, 0xF0000000u, 2516582},
                        {FXREQ_SAMPLES_TO_FRAMES, 48000, 30},
                        {FXREQ_FRAMES_TO_SAMPLES, 30, 48000},
                        {FXREQ_FRAMES_TO_SAMPLES, 2516582, static_cast<int32_t>(4026531200u)},
                        {FXREQ_FRAMES_TO_SAMPLES, 2516583, -1},
                        {FXREQ_FRAMES_TO_SAMPLES, 0xFFFFFFFFu, -1}};
  for (const Case& c : cases) {
    // A value no case expects, so a request that leaves the field alone is noticed.
    H().reqArg0 = 12345;
    // Values above 0x7FFFFFFF arrive sign-extended as negative numbers, so the handler has to
    // treat the low 32 bits as unsigned.
    Request(c.code, static_cast<int32_t>(c.value));
    EXPECT_EQ(H().reqArg0, c.answer) << c.code << " " << c.value;
  }
}

TEST_F(RequestTest, TextsArePlugInMemoryCopiedBoundedAndTerminated) {
  // Value 0 takes the built-in name, so no text has to be set yet. Value 2 further down takes the
  // plug-in's text.
  Request(FXREQ_UNDO_POINT, 0);
  EXPECT_STREQ(gUndoPointName, "_FX_Function");
  const std::string longName(300, 'u');
  H().reqText = FxWord(longName.c_str());
  Request(FXREQ_UNDO_POINT, 2);
  // One character less than the buffer holds, because the last place belongs to the terminating
  // zero.
  EXPECT_EQ(std::string(gUndoPointName), longName.substr(0, UNDO_POINT_NAME_CHARS - 1));
  const std::string longText(5000, 't');
  H().reqText = FxWord(longText.c_str());
  H().reqCaption = FxWord("Caption");
  H().reqArg2 = 4;
  Request(FXREQ_MESSAGE_BOX);
  ASSERT_EQ(gBoxTexts.size(), 1u);
  // Of 5000 characters 1023 survive, which with the zero makes 1024.
  EXPECT_EQ(gBoxTexts[0], "Caption|" + longText.substr(0, 1023));
  EXPECT_EQ(H().reqArg3, 6);
  H().reqText = 0;  // no text at all: an empty box, no crash
  Request(FXREQ_MESSAGE_BOX);
  EXPECT_EQ(gBoxTexts[1], "Caption|");
}

TEST_F(RequestTest, RefreshGivesSyncSettingsSessionPathAndLabelsOfValidChannels) {
  gTcStartOffset[4] = 2;
  gSyncFrameFormat = TC_FORMAT_25;
  Request(FXREQ_REFRESH, 2);
  EXPECT_EQ(H().startOffsetHours, 2);
  EXPECT_EQ(H().timecodeFormat, TC_FORMAT_25);
  gTcStartOffset[4] = 0;
  gSyncFrameFormat = TC_FORMAT_30_NON_DROP;
  Request(FXREQ_REFRESH, 6);
  EXPECT_EQ(H().reqText, FxWord(gCurrentSessionPath));
  char label[24];
  // The filler shows what was written: a missing zero would leave z characters behind the label,
  // and an untouched buffer still starts with z.
  std::memset(label, 'z', sizeof(label));
  std::memset(gChannelLabels[0][9], 'L', LABEL_CHARS);  // a full label without its zero
  H().reqText = FxWord(label);
  H().reqArg0 = 9;
  Request(FXREQ_REFRESH, 7);
  // The source has no zero to stop at, so the copy must end by count: 23 characters and a zero
  // fill the 24 bytes of the plug-in's buffer.
  EXPECT_EQ(std::string(label), std::string(23, 'L'));
  std::memset(label, 'z', sizeof(label));
  for (int32_t bad : {150, -1}) {
    H().reqArg0 = bad;
    Request(FXREQ_REFRESH, 7);
    // For a channel that does not exist the plug-in's buffer is left as it was, not even emptied.
    EXPECT_EQ(label[0], 'z');
  }
  std::memset(gChannelLabels[0][9], 0, LABEL_CHARS);
}

TEST_F(RequestTest, SoloActsOnAChannelOfTheCurrentMixerOnly) {
  gCurrentMixer = 3;
  H().soloChannel = 121;
  Request(FXREQ_SOLO, 1);
  EXPECT_EQ(gChannelParams[3][121][CP_RTN_SOLO], 1);
  Request(FXREQ_SOLO, 0);
  EXPECT_EQ(gChannelParams[3][121][CP_RTN_SOLO], 0);
  for (int32_t bad : {150, -1, 100000}) {
    H().soloChannel = bad;
    Request(FXREQ_SOLO, 1);
  }
  // Put back here because this class's TearDown does not reset the current mixer.
  gCurrentMixer = MIXER_FOH;
}

TEST_F(RequestTest, SideChainGoesToTheFirstMatchingSlotOfAnExistingChannel) {
  // Static because the slots store this very pointer rather than a copy, and it must stay valid
  // for as long as they hold it.
  static int32_t buffer[16];
  // The same choice and instance stand in both the pre and the post patch, so one request has to
  // reach both. The -1 slot behind each ends the search.
  gFxPrePatches[2][4].slot[0] = FxSlot{1, 3, -1, nullptr, 1};
  gFxPrePatches[2][4].slot[1] = FxSlot{-1, -1, -1, nullptr, 0};
  gFxPostPatches[2][4].slot[0] = FxSlot{1, 3, -1, nullptr, 1};
  gFxPostPatches[2][4].slot[1] = FxSlot{-1, -1, -1, nullptr, 0};
  auto ask = [](int32_t mixer, int32_t channel, int32_t choice, int32_t instance, int32_t source) {
    H().reqArg0 = mixer, H().reqArg1 = channel, H().reqArg2 = choice, H().reqArg3 = instance, H().reqArg4 = source;
    H().reqText = FxWord(buffer);
    Request(FXREQ_SIDECHAIN);
  };
  ask(2, 4, 0, 3, 7);    // an effect in neither patch: nothing
  ask(2, 150, 1, 3, 7);  // no such channel
  ask(25, 4, 1, 3, 7);   // no such mixer
  ask(2, 4, 1, 3, 150);  // no such source
  EXPECT_EQ(gFxPrePatches[2][4].slot[0].sideChainSource, -1);
  ask(2, 4, 1, 3, 7);
  EXPECT_EQ(gFxPrePatches[2][4].slot[0].sideChainSource, 7);
  EXPECT_EQ(gFxPrePatches[2][4].slot[0].sideChainBuffer, buffer);
  EXPECT_EQ(gFxPostPatches[2][4].slot[0].sideChainSource, 7);
  // On a remote the request leaves the local slots alone: the source stays 7 although 9 was asked
  // for.
  gNetworkMode = NET_MODE_REMOTE;
  ask(2, 4, 1, 3, 9);
  EXPECT_EQ(gFxPrePatches[2][4].slot[0].sideChainSource, 7);
  EmptyAllFxPatches();
}

TEST_F(RequestTest, ChangesReachNetworkedConsolesOnlyWhereSomeoneListens) {
  static const uint8_t blob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto fill = [] {
    // The third argument is the byte count of the blob, so the 8 must match its size.
    H().reqArg0 = 1, H().reqArg1 = 5, H().reqArg2 = 8, H().reqArg4 = 77;
    H().reqText = FxWord(blob);
  };
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  fill();
  Request(FXREQ_PARAM_CHANGED);
  EXPECT_TRUE(gSent.empty());  // no identified remote yet
  gIdentifiedRemotes = 1;
  Request(FXREQ_PARAM_CHANGED);
  Request(FXREQ_STATE_CHANGED);
  H().reqArg2 = -4;
  Request(FXREQ_STATE_CHANGED);  // a negative byte count goes nowhere
  // Display data has its own fields for choice, instance and length. Only the last recorded
  // number, 77, still comes from reqArg4.
  H().displayChoice = 1, H().displayInstance = 2, H().displayLength = 8, H().displayData = FxWord(blob);
  Request(FXREQ_DISPLAY_DATA);
  Request(FXREQ_WINDOW_STATE);  // a host does not send this
  EXPECT_EQ(gSent, (std::vector<Sent>{{false, NM_FX_FUNCTION, 1, 5, 8, 77, NET_DEST_ALL},
                                      {false, NM_FX_STATE, 1, 5, 8, 77, NET_DEST_ALL},
                                      {false, NM_FX_DISPLAY_DATA, 1, 2, 8, 77, NET_DEST_FX_WINDOWS}}));
  // A remote names the host's choice: own choice 1 "Fake 1" is the host's choice 0.
  gSent.clear();
  gNetworkMode = NET_MODE_REMOTE;
  gFxOwnChoiceCount = 2;
  std::strcpy(gFxOwnChoiceNames[0], "Fake 0");
  std::strcpy(gFxOwnChoiceNames[1], "Fake 1");
  // Names are matched without regard to case, so "Fake 1" finds "fake 1" at index 0, and the
  // request carries 0 instead of the local 1.
  std::strcpy(gFxChoiceNames[0], "fake 1");
  std::strcpy(gFxChoiceNames[1], "Host Only");
  // Filled again because reqArg2 still holds the -4 from above, which would stop a message.
  fill();
  Request(FXREQ_PARAM_CHANGED);
  // Without a counterpart on the host nothing is sent, since a local number would mean a different
  // effect there.
  H().reqArg0 = 0;  // "Fake 0": the host does not have it
  Request(FXREQ_PARAM_CHANGED);
  H().reqArg0 = 1, H().reqArg2 = 1;
  Request(FXREQ_WINDOW_STATE);
  EXPECT_EQ(gSent, (std::vector<Sent>{{true, NM_FX_FUNCTION_REQ, 0, 5, 8, 77, 0}, {true, NM_FX_WINDOW_REQ, 0, 5, 1, 77, 0}}));
}

TEST_F(RequestTest, UnknownCodesChangeNothing) {
  // The whole record is compared byte by byte, so an answer written to any field by mistake shows
  // up.
  const HostRecord before = H();
  for (int32_t code : {0, 19, 22, 25, 44, 100, 999, -7}) Request(code, 5);
  EXPECT_EQ(std::memcmp(&before, gHostRecord, sizeof(HostRecord)), 0);
}

}  // namespace
