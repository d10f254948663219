// The dispatcher's senders on fake native choices: what each command puts into the host record,
// what it reads back, absent and remote results, and fields a command leaves alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ui/ui.h"
#include "fxhost/fx_kit.h"
#include "links/links.h"
#include "model/model.h"

namespace {

// Message boxes shown during a test, as "caption|text".
std::vector<std::string> gBoxes;

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs choices 0 and 1, which makes 2 the first number past the table.
    fxkit::Install(2);
    gNetworkMode = NET_MODE_OFF;
    // A value other than zero, so that a sender which fills ownerMixer from the current mixer can
    // be told from one that leaves it empty.
    gCurrentMixer = 6;
    gBoxes.clear();
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gBoxes.push_back(std::string(caption) + "|" + text);
      return 1;
    };
  }
  void TearDown() override {
    gShowMessageBoxHook = nullptr;
    // The mode goes back to off before Remove empties the patches, so that this last step does not
    // run as a remote.
    gNetworkMode = NET_MODE_OFF;
    gFxOwnChoiceCount = 0;
    gCurrentMixer = 0;
    fxkit::Remove();
  }
};

struct Row {
  const char* name;
  int32_t code;
  std::function<int32_t(int32_t choice)> send;         // the sender; its result or 0
  std::function<void(const HostRecord&)> expectIn;     // the fields the plug-in found
  int32_t result;                                      // with the reply below
  int32_t absent;                                      // result for choice 0x80000
};

uint8_t gBlob[32];
char gPath[] = "/tmp/session.mxs";
// Not a real window. Only its value is followed into the record, and nothing here may use it as a
// handle.
const HWND kParent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));

TEST_F(DispatcherTest, EachSenderFillsItsFieldsAndReadsItsAnswer) {
  // The fake plug-in answers every command the same way: instance 21, state accepted (0), 12 bytes.
  fxkit::action[1] = [](int32_t, HostRecord& h) {
    // All three reply fields are filled for every command, and each sender must pick its own:
    // create returns 21 from newInstance, get state returns 12 from cmdArg1, and the two state
    // loaders return 0 from cmdArg2.
    h.newInstance = 21;
    h.cmdArg2 = 0;
    h.cmdArg1 = 12;
  };
  const Row rows[] = {
      {"close", FXCMD_CLOSE, [](int32_t c) { CloseFxPlugin(c); return 0; }, [](const HostRecord&) {}, 0, 0},
      {"start", FXCMD_START, [](int32_t c) { SendFxStart(c); return 0; }, [](const HostRecord&) {}, 0, 0},
      {"stop", FXCMD_STOP, [](int32_t c) { StopFxInstance(c, 7); return 0; },
       [](const HostRecord& h) { EXPECT_EQ(h.cmdArg0, 7); }, 0, 0},
      {"editor", FXCMD_OPEN_EDITOR, [](int32_t c) { OpenFxEditor(c, 5, 12, kParent, 1); return 0; },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, 5);
         EXPECT_EQ(h.cmdArg1, 12);
         EXPECT_EQ(h.cmdArg3, 4);
         EXPECT_EQ(h.parentWindow, 0x1234u);
         EXPECT_EQ(h.ownerMixer, 6);
         EXPECT_EQ(h.ownerSoloPatch, 1);
       }, 0, 0},
      {"create", FXCMD_CREATE, [](int32_t c) { return CreateFxInstance(3, c, 14, 0); },
       [](const HostRecord& h) {
         // The mixer is sent twice: as it is in ownerMixer, and one higher in cmdArg0, so 3
         // arrives as 4.
         EXPECT_EQ(h.cmdArg0, 4);
         EXPECT_EQ(h.cmdArg1, 14);
         EXPECT_EQ(h.ownerMixer, 3);
         EXPECT_EQ(h.ownerSoloPatch, 0);
         // The loop below puts 99 here before each send. The sender must replace it with -1, or a
         // plug-in that does not answer would seem to have returned an old instance.
         EXPECT_EQ(h.newInstance, -1);
       }, 21, -1},
      {"destroy", FXCMD_DESTROY, [](int32_t c) { DestroyFxInstance(c, 9); return 0; },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, 9);
         EXPECT_EQ(h.cmdArg1, 0);
       }, 0, 0},
      {"set state", FXCMD_SET_STATE, [](int32_t c) { return SetFxState(c, gBlob, 20, 2); },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, 2);
         EXPECT_EQ(h.cmdArg1, 20);
         // cmdArg2 goes out as 1, refused, and the plug-in has to set it to 0 to accept. A plug-in
         // that ignores the command therefore counts as a refusal.
         EXPECT_EQ(h.cmdArg2, 1);
         EXPECT_EQ(h.cmdArg3, 0);
         EXPECT_EQ(h.dataPtr, FxWord(gBlob));
       }, 0, 1},
      {"get state", FXCMD_GET_STATE, [](int32_t c) { return GetFxState(c, gBlob, -1, gPath, 32); },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, -1);
         // The byte count starts at 0, so a plug-in that writes nothing reports an empty state.
         // The capacity travels separately in cmdArg2.
         EXPECT_EQ(h.cmdArg1, 0);
         EXPECT_EQ(h.cmdArg2, 32);
         EXPECT_EQ(h.dataPtr, FxWord(gBlob));
         EXPECT_EQ(h.filePath, FxWord(gPath));
       }, 12, 0},
      {"rate", FXCMD_SAMPLE_RATE, [](int32_t c) { SendFxSampleRate(c, 48000); return 0; },
       [](const HostRecord& h) { EXPECT_EQ(h.cmdArg0, 48000); }, 0, 0},
      {"bits", FXCMD_BIT_DEPTH, [](int32_t c) { SendFxBitDepth(c, 24); return 0; },
       [](const HostRecord& h) { EXPECT_EQ(h.cmdArg0, 24); }, 0, 0},
      {"hot", FXCMD_HOT_CHANNEL, [](int32_t c) { SendFxHotChannel(c, 33); return 0; },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, 33);
         // The call names no mixer, so the owner is the current one, 6, set in SetUp.
         EXPECT_EQ(h.ownerMixer, 6);
         EXPECT_EQ(h.ownerSoloPatch, 0);
       }, 0, 0},
      {"sync", FXCMD_SYNC, [](int32_t c) { SendFxSync(c); return 0; }, [](const HostRecord&) {}, 0, 0},
      {"tempo", FXCMD_TEMPO, [](int32_t c) { SendFxTempo(c); return 0; }, [](const HostRecord&) {}, 0, 0},
      {"tempo map", FXCMD_TEMPO_MAP, [](int32_t c) { SendFxTempoMap(c); return 0; }, [](const HostRecord&) {}, 0, 0},
      {"ui off", FXCMD_UI_DISABLE, [](int32_t c) { SendFxUiDisable(c); return 0; }, [](const HostRecord&) {}, 0, 0},
      {"ui on", FXCMD_UI_ENABLE, [](int32_t c) { SendFxUiEnable(c); return 0; }, [](const HostRecord&) {}, 0, 0},
      {"peer param", FXCMD_PEER_PARAM, [](int32_t c) { SetFxParamFromPeer(c, 2, 5, 77); return 0; },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, 2);
         EXPECT_EQ(h.cmdArg1, 5);
         EXPECT_EQ(h.cmdArg4, 77);
       }, 0, 0},
      {"peer state", FXCMD_PEER_STATE, [](int32_t c) { return LoadFxStateFromPeer(c, 1, gBlob, 20); },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, 1);
         EXPECT_EQ(h.cmdArg1, 20);
         // The same preset refusal as for the ordinary set state command.
         EXPECT_EQ(h.cmdArg2, 1);
         EXPECT_EQ(h.dataPtr, FxWord(gBlob));
       }, 0, 1},
      {"peer window", FXCMD_PEER_WINDOW, [](int32_t c) { SetFxRemoteWindowState(c, 4, 1); return 0; },
       [](const HostRecord& h) {
         EXPECT_EQ(h.cmdArg0, 4);
         EXPECT_EQ(h.cmdArg1, 1);
       }, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    gHostRecord->newInstance = 99;
    fxkit::calls.clear();
    EXPECT_EQ(r.send(1), r.result);
    // Compares the whole list, so one call must lead to exactly one command.
    ASSERT_EQ(fxkit::Codes(), std::vector<int32_t>{r.code});
    EXPECT_EQ(fxkit::calls[0].choice, 1);
    // The kit copies the record before it runs the action, so these checks see what the sender
    // filled in and not the reply.
    r.expectIn(fxkit::calls[0].record);
    // Absent choices, and choices past the table, send nothing and give the absent result.
    fxkit::calls.clear();
    // Covers both ends: the mark for an unavailable choice and a value above it, a negative
    // number, and 2, the first number past the two installed choices.
    for (int32_t absent : {FX_UNAVAILABLE, FX_UNAVAILABLE + 3, -1, 2}) EXPECT_EQ(r.send(absent), r.absent) << absent;
    EXPECT_TRUE(fxkit::calls.empty());
  }
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(DispatcherTest, ARemoteMapsTheHostsChoiceByNameOrSendsNothing) {
  gNetworkMode = NET_MODE_REMOTE;
  gFxOwnChoiceCount = 2;
  std::strcpy(gFxOwnChoiceNames[0], "Fake 0");
  std::strcpy(gFxOwnChoiceNames[1], "Fake 1");
  gFxOwnChoiceKind[0] = gFxOwnChoiceKind[1] = FX_KIND_NATIVE;
  // The live table is the host's: its choice 0 is unknown here, its choice 1 is the own choice 1.
  std::strcpy(gFxChoiceNames[0], "Host Only Effect");
  // Differs from the own name "Fake 1" only in case, and the match must still succeed.
  std::strcpy(gFxChoiceNames[1], "FAKE 1");
  fxkit::action[1] = [](int32_t code, HostRecord& h) {
    if (code == FXCMD_CREATE) h.newInstance = 4;
  };
  EXPECT_EQ(CreateFxInstance(0, 1, 2, 0), 4);
  EXPECT_EQ(fxkit::Codes(1), std::vector<int32_t>{FXCMD_CREATE});
  fxkit::calls.clear();
  // On a remote a missing plug-in is no failure: create gives 0 and not -1, and loading a state
  // gives 0 and not 1, unlike the absent results in the table above. Only opening the editor tells
  // the user.
  EXPECT_EQ(CreateFxInstance(0, 0, 2, 0), 0);
  EXPECT_EQ(SetFxState(0, gBlob, 4, 0), 0);
  EXPECT_EQ(GetFxState(0, gBlob, 0, nullptr), 0);
  EXPECT_EQ(LoadFxStateFromPeer(0, 0, gBlob, 4), 0);
  EXPECT_TRUE(fxkit::calls.empty());
  OpenFxEditor(0, 0, 3, nullptr, 0);
  EXPECT_EQ(gBoxes, std::vector<std::string>{"WARNING!|Local Plugin Not Available!"});
  // Blocks are never processed on a remote.
  int processed = 0;
  // The lambda refers to a local variable. That is sound because Remove clears the process
  // functions in TearDown and no block is processed in between.
  fxkit::process[1] = [&](int32_t, void*) { ++processed; };
  ProcessFxBuffer(1, 0, gBlob);
  EXPECT_EQ(processed, 0);
}

TEST_F(DispatcherTest, FieldsACommandDoesNotNameKeepTheirValues) {
  gHostRecord->cmdArg4 = 9;
  gHostRecord->cmdArg2 = 31;
  // Stop writes only cmdArg0, so the other arguments still hold what an earlier command left
  // there. A plug-in may read only the fields that belong to the command it received.
  StopFxInstance(0, 3);
  EXPECT_EQ(gHostRecord->cmdArg4, 9);
  EXPECT_EQ(gHostRecord->cmdArg2, 31);
  EXPECT_EQ(gHostRecord->cmdArg0, 3);
}

TEST_F(DispatcherTest, AStateThatWouldNotFitIsRefusedWithAWarning) {
  uint8_t buffer[16] = {};
  // A plug-in that ignores the capacity and reports more than fits is not believed.
  fxkit::action[0] = [](int32_t code, HostRecord& h) {
    // cmdArg2 still holds the capacity, so the fake reports 17 bytes for a buffer of 16, the
    // smallest excess there is.
    if (code == FXCMD_GET_STATE) h.cmdArg1 = h.cmdArg2 + 1;
  };
  EXPECT_EQ(GetFxState(0, buffer, 0, nullptr, sizeof(buffer)), 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  // With a start position of 0, rfind tests for a prefix, which leaves the wording of the warning
  // open.
  EXPECT_EQ(gBoxes[0].rfind("WARNING!|", 0), 0u);
  fxkit::action[0] = [](int32_t code, HostRecord& h) {
    if (code == FXCMD_GET_STATE) h.cmdArg1 = -5;
  };
  // A negative count is turned into 0, so callers can use the result as a size without checking
  // its sign. A null buffer gives 0 as well.
  EXPECT_EQ(GetFxState(0, buffer, 0, nullptr, sizeof(buffer)), 0);
  EXPECT_EQ(GetFxState(0, nullptr, 0, nullptr, sizeof(buffer)), 0);
}

TEST_F(DispatcherTest, AChoiceWithoutHandlerRefusesAndKindsOutsideTheThreeSendNothing) {
  // The choice number is still inside the table, but without a main handler it must give the same
  // results as an absent choice.
  gFxChoiceMainHandler[0] = nullptr;
  EXPECT_EQ(CreateFxInstance(0, 0, 1, 0), -1);
  EXPECT_EQ(SetFxState(0, gBlob, 4, 0), 1);
  // Choice 1 keeps its handler, so the empty call list below shows that the kind alone stopped the
  // command. Install sets the kinds again for the next test.
  gFxChoiceKind[1] = 7;
  EXPECT_EQ(CreateFxInstance(0, 1, 1, 0), -1);
  EXPECT_TRUE(fxkit::calls.empty());
}

}  // namespace
