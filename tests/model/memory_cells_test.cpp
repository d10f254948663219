/*
 * Exercises the memory cells that hold a channel's settings and effects: storing and recalling by
 * section, template files on disk and the menu that offers them. Settings travel from a channel
 * into a cell, from there to a file and back into another cell, and at last to another channel.
 * Two fake effects supply known state bytes and note what is handed back to them. Message boxes
 * are not shown but collected in gBoxTexts, and the tests compare their texts. Template files live
 * in a temporary folder of their own, which is removed after the test.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fxhost/fx_kit.h"
#include "ops_fixture.h"

namespace {
namespace fs = std::filesystem;

// Sets up cells, the two effects and the template folder on top of the base fixture, and takes
// them down in reverse, with the base fixture last. The patches are emptied while the fake effects
// are still installed.
class MemoryCellTest : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    ASSERT_EQ(AllocMemoryCellBuffers(), 0);
    ResetMemoryCells();
    // The test name is part of the folder name, so tests running at the same time in separate
    // processes do not touch each other's files.
    dir_ = fs::temp_directory_path() / ("kuv_cht_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::snprintf(gChannelTemplateDialogFolder, sizeof(gChannelTemplateDialogFolder), "%s", dir_.c_str());
    fxkit::Install(2);
    // Templates find their effects by these names again, which the test with the missing effect
    // relies on.
    std::strcpy(gFxChoiceNames[0], "Echo");
    std::strcpy(gFxChoiceNames[1], "Eq Six");
    // Each effect's state is 10 + choice bytes of 0x40 + choice; states handed back are noted.
    for (int c = 0; c < 2; ++c)
      fxkit::action[c] = [c](int32_t code, HostRecord& h) {
        // Instances are numbered separately for each effect.
        if (code == FXCMD_CREATE) h.newInstance = fxkit::nextInstance[c]++;
        if (code == FXCMD_GET_STATE) {
          // Size and content both depend on the choice: effect 0 gives 10 bytes of 0x40 and effect
          // 1 gives 11 bytes of 0x41. A state handed to the wrong effect, or with the wrong
          // length, can therefore be told apart.
          std::memset(FxPointer<void>(h.dataPtr), 0x40 + c, 10 + c);
          h.cmdArg1 = 10 + c;
        }
        if (code == FXCMD_SET_STATE) {
          gHandedState.push_back({c, h.cmdArg1, FxPointer<const uint8_t>(h.dataPtr)[0]});
          h.cmdArg2 = 0;
        }
      };
    gHandedState.clear();
    gBoxAnswers.clear();
  }
  void TearDown() override {
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      ClearPrePatch(0, c, 1);
      ClearPostPatch(0, c, 1);
    }
    fxkit::Remove();
    fs::remove_all(dir_);
    gChannelTemplateDialogFolder[0] = '\0';
    OpsTest::TearDown();
  }
  struct Handed {
    int32_t choice, size;
    uint8_t first;
  };
  // Static, because the effect callbacks capture the choice alone and have no fixture object to
  // write to. It therefore outlasts a test and is cleared in SetUp.
  static inline std::vector<Handed> gHandedState;
  fs::path dir_;
};

TEST_F(MemoryCellTest, SectionsTheKindLacksDoNothing) {
  const MemoryCell before = gMemoryCells[1];
  // Channel 121 is a return and has no EQ section, so the cell must stay the same byte for byte,
  // its kind included.
  StoreToMemoryCell(121, 1, MS_EQ);
  EXPECT_EQ(std::memcmp(&before, &gMemoryCells[1], sizeof(MemoryCell)), 0);
  // A full store does work and turns the cell into one of the return kind, which input channel 3
  // then has to refuse. The single box below also shows that the first store was silent.
  StoreToMemoryCell(121, 1, MS_ALL);
  RecallFromMemoryCell(3, 1, MS_ALL, 0);
  ASSERT_EQ(gBoxTexts.size(), 1u);
  EXPECT_EQ(gBoxTexts[0], "Channel Type Mismatch!\nCurrent Cell Is A Return Chan");
}

TEST_F(MemoryCellTest, StoreAndRecallPerSection) {
  struct Case {
    int section, word;
    bool recalled;
  } cases[] = {
      {MS_EQ, CP_IN_EQ3_GAIN, true},  {MS_EQ, CP_IN_GATE_ON, false}, {MS_DYN, CP_IN_COMP_RATIO, true},
      {MS_AUX, CP_IN_AUX3_LEVEL, true}, {MS_AUX, CP_IN_FADER, false}, {MS_ALL, CP_IN_FADER, true},
      {MS_ALL, CP_IN_SOURCE, false},  {MS_ALL, CP_IN_SOLO, false},   {MS_ALL, CP_IN_MODE, false},
  };
  for (const Case& c : cases) {
    // Puts channel 9 back to its defaults, so a word recalled in an earlier case cannot pass for
    // one recalled now.
    ResetAllMixersToDefaults();
    gChannelParams[0][2][c.word] = 5;  // within every domain used here
    StoreToMemoryCell(2, 3, c.section);
    // Read after the store and before the recall, so it is the value channel 9 must keep where the
    // section leaves the word out. The check does not tell whether store or recall dropped it.
    const int32_t before = gChannelParams[0][9][c.word];
    RecallFromMemoryCell(9, 3, c.section, 0);
    EXPECT_EQ(gChannelParams[0][9][c.word], c.recalled ? 5 : before) << c.section << " word " << c.word;
  }
  gChannelParams[0][2][CP_IN_ASSIGN_OUT1 + 3] = 1;
  StoreToMemoryCell(2, 0, MS_ALL);
  // Cleared after the store, so that the flag seen below comes from the recall, which brings in a
  // changed output assignment.
  gRoutingChanged = 0;
  RecallFromMemoryCell(9, 0, MS_ALL, 0);
  EXPECT_EQ(gChannelParams[0][9][CP_IN_ASSIGN_OUT1 + 3], 1);
  EXPECT_EQ(gRoutingChanged, 1);
}

TEST_F(MemoryCellTest, RecalledWordsAreBroughtIntoTheirDomain) {
  // The kind has to match the channel, or the recall would be refused before it looks at any word.
  // The words are written straight into the cell, past the checks of the normal setters.
  gMemoryCells[4].kind = CK_INPUT;
  gMemoryCells[4].params[CP_IN_FADER] = 9999;
  gMemoryCells[4].params[CP_IN_PAN] = -7;
  RecallFromMemoryCell(1, 4, MS_ALL, 0);
  EXPECT_EQ(gChannelParams[0][1][CP_IN_FADER], 400);
  EXPECT_EQ(gChannelParams[0][1][CP_IN_PAN], 0);
}

TEST_F(MemoryCellTest, RecallGoesToTheGangMembersOfTheCellsKind) {
  Select(0, {4, 5, 130});
  gChannelParams[0][2][CP_IN_TRIM] = 7;
  StoreToMemoryCell(2, 0, MS_ALL);
  // The last argument extends the recall to the gang: channel 5 gets the value although channel 4
  // alone is named. The other tests pass 0.
  RecallFromMemoryCell(4, 0, MS_ALL, 1);
  EXPECT_EQ(gChannelParams[0][4][CP_IN_TRIM], 7);
  EXPECT_EQ(gChannelParams[0][5][CP_IN_TRIM], 7);
}

TEST_F(MemoryCellTest, ClearingAChannelWritesTheDefaultRecordWithItsTerminator) {
  gChannelParams[0][3][CP_IN_FADER] = 100;
  // Answers the question that ClearChannel asks before it changes anything.
  gBoxAnswers = {IDYES};
  ClearChannel(3);
  EXPECT_EQ(gBoxTexts[0], "Clear Current Mixer Channel!\nAre You Sure?");
  EXPECT_EQ(gChannelParams[0][3][CP_IN_FADER], gDefaultParams[DEFAULT_FOH][CK_INPUT][CP_IN_FADER]);
  // The default record ends with -1 at word 164, and clearing must write that terminator along
  // with the values.
  EXPECT_EQ(gChannelParams[0][3][164], -1);
  EXPECT_EQ(gRoutingChanged, 1);
}

TEST_F(MemoryCellTest, TemplateRoundTripKeepsRecordFxListAndStates) {
  gChannelParams[0][6][CP_IN_EQ2_GAIN] = 44;
  // Effect 1 goes before the channel and effect 0 behind it, so mixing up the two lists would show
  // in the entries and slots below.
  ASSERT_GE(AppendPreFx(0, 6, 1), 0);
  ASSERT_GE(AppendPostFx(0, 6, 0), 0);
  StoreToMemoryCell(6, 2, MS_ALL);
  ASSERT_EQ(SaveMemoryCellFile(6, 2, 0), 0);
  // The file is named after the channel, counted from 1: channel 6 becomes Input 07.
  EXPECT_TRUE(fs::exists(dir_ / "Input 07.cht"));

  // Wipes the cells, so what is found in cell 5 can only have come from the file.
  ResetMemoryCells();
  ASSERT_EQ(LoadMemoryCellFile(6, 5, 0), 0);
  EXPECT_EQ(gMemoryCells[5].params[CP_IN_EQ2_GAIN], 44);
  EXPECT_EQ(gMemoryCells[5].kind, CK_INPUT);
  ASSERT_EQ(gMemoryCells[5].fx[0].choice, 1);
  EXPECT_EQ(gMemoryCells[5].fx[0].isPost, 0);
  EXPECT_EQ(gMemoryCells[5].fx[1].choice, 0);
  EXPECT_EQ(gMemoryCells[5].fx[1].isPost, 1);
  // A choice of -1 ends the effect list.
  EXPECT_EQ(gMemoryCells[5].fx[2].choice, -1);

  RecallFromMemoryCell(8, 5, MS_FX, 0);
  ASSERT_EQ(gHandedState.size(), 2u);
  EXPECT_EQ(gHandedState[0].choice, 1);
  // 10 + 1 bytes, as effect 1 delivered when its state was stored.
  EXPECT_EQ(gHandedState[0].size, 11);
  EXPECT_EQ(gHandedState[0].first, 0x41);
  EXPECT_EQ(gFxPrePatches[0][8].slot[0].choice, 1);
  EXPECT_EQ(gFxPostPatches[0][8].slot[0].choice, 0);
}

TEST_F(MemoryCellTest, TemplateOfAMissingEffectLoadsWithoutIt) {
  ASSERT_GE(AppendPreFx(0, 6, 1), 0);
  StoreToMemoryCell(6, 2, MS_ALL);
  ASSERT_EQ(SaveMemoryCellFile(6, 2, 0), 0);
  // The file still asks for the old name. Loading succeeds all the same, and the entry is dropped.
  std::strcpy(gFxChoiceNames[1], "Something Else");
  ASSERT_EQ(LoadMemoryCellFile(6, 3, 0), 0);
  EXPECT_EQ(gMemoryCells[3].fx[0].choice, -1);
}

TEST_F(MemoryCellTest, LabelsBecomeSafeFileNamesInTheChosenFolder) {
  std::strcpy(gChannelLabels[0][6], "../../etc/x");
  StoreToMemoryCell(6, 0, MS_ALL);
  ASSERT_EQ(SaveMemoryCellFile(6, 0, 0), 0);
  // Slashes become underscores and the leading dots go, so the name cannot lead out of the folder.
  // Dots further in are harmless and stay.
  EXPECT_TRUE(fs::exists(dir_ / "_.._etc_x.cht"));
  char name[64];
  // Nothing remains of a name made of dots, so a fixed one takes its place.
  MakeSafeFileName("..", name, sizeof(name));
  EXPECT_STREQ(name, "Channel");
}

TEST_F(MemoryCellTest, DamagedTemplatesChangeNothingAndSaySo) {
  ASSERT_GE(AppendPreFx(0, 6, 0), 0);
  StoreToMemoryCell(6, 0, MS_ALL);
  ASSERT_EQ(SaveMemoryCellFile(6, 0, 0), 0);
  std::ifstream in(dir_ / "Input 07.cht", std::ios::binary);
  const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), {});
  // The header takes 968 bytes, and the first effect entry has 140 bytes in front of its state.
  // The offsets poked below count on an entry being there.
  ASSERT_GT(good.size(), 968u + 140u);

  // Takes the file by value and returns the changed copy, so each case starts from the good file.
  auto poke = [](std::vector<uint8_t> f, size_t at, int32_t v) {
    std::memcpy(f.data() + at, &v, 4);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    // Data that ends too soon or claims an impossible state size is reported as a read error, and
    // header or entry fields with wrong values as a format error. The state size stands at offset
    // 136 of the entry; with 0x7FFFFFF0 it reaches far beyond the end of the file, and -5 is no
    // size at all.
    const char* message;
  } cases[] = {
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 600), "Trouble Reading File!"},
      {"truncated entry", std::vector<uint8_t>(good.begin(), good.end() - 8), "Trouble Reading File!"},
      {"no end mark", std::vector<uint8_t>(good.begin(), good.end() - 4), "Trouble Reading File!"},
      {"wrong magic", poke(good, 0, 0x21212121), "Incorrect File Format!\nPossibly A Newer Version."},
      {"newer version", poke(good, 128, 11), "Incorrect File Format!\nPossibly A Newer Version."},
      {"word count", poke(good, 132, 171), "Incorrect File Format!\nPossibly A Newer Version."},
      {"record bytes", poke(good, 136, 600), "Incorrect File Format!\nPossibly A Newer Version."},
      {"bad kind", poke(good, 140, 7), "Incorrect File Format!\nPossibly A Newer Version."},
      {"bad patch", poke(good, 972, 5), "Incorrect File Format!\nPossibly A Newer Version."},
      {"huge state", poke(good, 968 + 136, 0x7FFFFFF0), "Trouble Reading File!"},
      {"negative state", poke(good, 968 + 136, -5), "Trouble Reading File!"},
  };
  // Marks cell 1 with known content, which has to outlast all the failed loads.
  gMemoryCells[1].params[CP_IN_FADER] = 123;
  gMemoryCells[1].kind = CK_INPUT;
  gMemoryCells[1].fx[0].choice = -1;
  for (const Case& c : cases) {
    {
      // The inner block closes the stream, so the whole file is on disk before it is loaded.
      std::ofstream out(dir_ / "Input 07.cht", std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
    }
    gBoxTexts.clear();
    EXPECT_EQ(LoadMemoryCellFile(6, 1, 0), 2) << c.what;
    ASSERT_EQ(gBoxTexts.size(), 1u) << c.what;
    EXPECT_EQ(gBoxTexts[0], c.message) << c.what;
    EXPECT_EQ(gMemoryCells[1].params[CP_IN_FADER], 123) << c.what;
    EXPECT_EQ(gMemoryCells[1].fx[0].choice, -1) << c.what;
  }
  // Version 0 is still read.
  {
    auto old = poke(good, 128, 0);
    std::ofstream out(dir_ / "Input 07.cht", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
  }
  EXPECT_EQ(LoadMemoryCellFile(6, 1, 0), 0);
}

TEST_F(MemoryCellTest, AFailedSaveKeepsTheOldTemplateAndSaysWhy) {
  StoreToMemoryCell(6, 0, MS_ALL);
  ASSERT_EQ(SaveMemoryCellFile(6, 0, 0), 0);
  const fs::path file = dir_ / "Input 07.cht";
  const auto size = fs::file_size(file);
  // The cell now differs from the saved template, so it can be seen later which of the two the
  // file holds.
  gMemoryCells[0].params[CP_IN_FADER] = 77;
  for (int stage : {KUV_REPLACE_FAIL_WRITE, KUV_REPLACE_FAIL_SYNC, KUV_REPLACE_FAIL_CLOSE, KUV_REPLACE_FAIL_RENAME}) {
    gBoxTexts.clear();
    // Makes the next file replacement fail at one stage: writing, syncing, closing or renaming. In
    // all four the old file must remain.
    KuvFailNextFileReplace(stage);
    EXPECT_EQ(SaveMemoryCellFile(6, 0, 0), 2) << stage;
    ASSERT_EQ(gBoxTexts.size(), 1u) << stage;
    EXPECT_EQ(gBoxTexts[0], "Trouble Writing File!") << stage;
    EXPECT_EQ(fs::file_size(file), size) << stage;
    // Clears cell 0 as well, which is why its fader and kind are set again at the end of the round
    // for the next save.
    ResetMemoryCells();
    ASSERT_EQ(LoadMemoryCellFile(6, 1, 0), 0) << stage;
    EXPECT_NE(gMemoryCells[1].params[CP_IN_FADER], 77) << stage;  // the old template, whole
    gMemoryCells[0].params[CP_IN_FADER] = 77;
    gMemoryCells[0].kind = CK_INPUT;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary left
  // A folder the file cannot be created in.
  std::snprintf(gChannelTemplateDialogFolder, sizeof(gChannelTemplateDialogFolder), "%s", (dir_ / "gone").c_str());
  gBoxTexts.clear();
  EXPECT_EQ(SaveMemoryCellFile(6, 0, 0), 2);
  ASSERT_EQ(gBoxTexts.size(), 1u);
  // rfind with start 0 matches at the beginning of the text only, so whatever follows the fixed
  // words is left open.
  EXPECT_EQ(gBoxTexts[0].rfind("Trouble Creating Or Opening File", 0), 0u) << gBoxTexts[0];
}

TEST_F(MemoryCellTest, MissingFileWithoutDialogFailsQuietly) {
  // There is no file for channel 40. The result is 2, as with a damaged file, but no box appears.
  EXPECT_EQ(LoadMemoryCellFile(40, 1, 0), 2);
  EXPECT_TRUE(gBoxTexts.empty());
}

TEST_F(MemoryCellTest, MemoryMenuGreysWhatAnOutputLacks) {
  gEditChannel = 130;
  // Stands in for the user: it runs while the menu is open, looks at the items and returns the
  // command that was picked.
  gModelPopupHook = [](HMENU menu, int, int) {
    // The positions of the items that an output channel cannot use. Position 2 is checked as one
    // that must stay available.
    for (int p : {0, 1, 3, 7, 8, 10}) EXPECT_NE(GetMenuState(menu, p, MF_BYPOSITION) & MF_GRAYED, 0u) << p;
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
    char text[64];
    // The command numbers carry the cell: 19543 is the entry for cell 3, and 19440 + 6 below
    // stores into cell 6.
    GetMenuString(GetSubMenu(menu, 12), 19543, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Cell 03 - {Input Chan}");
    return 19440 + 6;  // Store All To Memory, cell 6
  };
  ShowChannelMemoryMenu(nullptr);
  // The cell takes its kind from gEditChannel, so the picked command did store output channel 130.
  EXPECT_EQ(gMemoryCells[6].kind, CK_OUTPUT);
}
}  // namespace
