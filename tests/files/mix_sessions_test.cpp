// Sessions, templates, the clears, the automatic sessions and the recent list as the console
// runs them: what a save writes and replaces, what an open brings back, and that a damaged
// file leaves the console exactly as it was.
#include <atomic>
#include <random>
#include <thread>
#include <sys/stat.h>

#include "mix_file_fixture.h"

namespace {

// Codes passed to the control-out hook, in call order. The hook captures nothing, so it needs a
// variable at namespace scope to write to.
std::vector<int> gControlEvents;

// Replaces dialogs and control output with hooks, so a test scripts the answers and then reads
// what the console did. The recent list is global and outlives a test, so SetUp empties it.
class SessionTest : public MixFileTest {
 protected:
  void SetUp() override {
    MixFileTest::SetUp();
    for (auto& entry : gRecentSessions) std::memset(entry, 0, RECENT_ENTRY_BYTES);
    gControlEvents.clear();
    gMidiControlOutActive = 1;
    gControlOutSuppress = 0;
    gControlOutHook = [](int, int, int code, int) { gControlEvents.push_back(code); };
    // An empty dialogAnswer_ returns 0 and leaves path alone; otherwise the answer is copied and 1
    // returned. Tests that pass nullptr as the path to SaveSession or OpenSession get their file
    // name from here.
    gFileDialogHook = [](int, const char*, char* path) {
      if (dialogAnswer_.empty()) return 0;
      std::snprintf(path, MAX_PATH, "%s", dialogAnswer_.c_str());
      return 1;
    };
    dialogAnswer_.clear();
  }
  // The popup and prompt hooks are installed inside single tests but cleared here for all of them,
  // so a test that stops at a failed ASSERT does not leave its hook to the next one.
  void TearDown() override {
    gControlOutHook = nullptr;
    gFileDialogHook = nullptr;
    gOptionPopupHook = nullptr;
    gModelPromptHook = nullptr;
    MixFileTest::TearDown();
  }
  // A console that differs from the defaults in every section.
  static void Dress(int seed) {
    // The same seed gives the same console, and another seed gives other fader values and colours.
    // Stored and live parameters receive the same value from 0 to 400, on the fader index that
    // fits the channel's kind.
    std::mt19937 rng(static_cast<unsigned>(seed));
    for (int m = 0; m < MIXER_COUNT; m += 3)
      for (int c = 0; c < CHANNEL_COUNT; c += 7) {
        const int p = c < FIRST_RETURN ? CP_IN_FADER : c < FIRST_OUTPUT ? static_cast<int>(CP_RTN_FADER) : CP_OUT_FADER;
        gStoredParams[m][c][p] = gChannelParams[m][c][p] = static_cast<int32_t>(rng() % 401);
        gLabelColors[m][c] = static_cast<int32_t>(rng() % 16);
      }
    std::snprintf(gChannelLabels[2][5], LABEL_CHARS, "Kick %d", seed);
    // A swap keeps the order a permutation. A second Dress in the same test swaps the two strips
    // back, so a test that calls it twice ends with the strip order it began with.
    std::swap(gStripOrder[1][0], gStripOrder[1][9]);
    gGroups[3][4] = gLatches[5][6] = 1;
    gPreFxBeforeEqDyn[7] = gDynBeforeEq[8] = 1;
    // The arguments begin with kind, mixer, channel, slot and choice, as in FixturePatch:
    // ClearMixerResetsOnlyThatMixer finds this one as choice 1 in gFxPrePatches[2][5].slot[0].
    Place(0, 2, 5, 0, 1, 40 + seed);
    Place(2, 0, 0, 0, 0, 41);
  }
  // Fills records 0 to n - 1 and sets the count, but writes no end record after them. The 0xFF
  // fill leaves -1 in the fields not set here, and the name is zeroed before printing so that no
  // 0xFF bytes follow its text.
  static void AddScenes(int n) {
    for (int s = 0; s < n; ++s) {
      SceneRecord& r = gSceneTable[s];
      std::memset(&r, 0xFF, sizeof(r));
      r.used = 1;
      std::memset(r.name, 0, sizeof(r.name));
      std::snprintf(r.name, SCENE_NAME_CHARS, "Verse %d", s + 1);
    }
    gSceneCount = static_cast<uint32_t>(n);
  }
  static inline std::string dialogAnswer_;
};

// ---- Save ---------------------------------------------------------------------------------------

TEST_F(SessionTest, SaveWritesTheFinalNameThenMakesItCurrentAndTellsTheSave) {
  struct Case {
    const char* chosen;
    const char* written;
  };
  // A dot in the name is not taken for an extension: "Gig 12.05" gets .mxs appended rather than
  // ".05" replaced, which the check for "Gig 12.mxs" after the loop confirms. An extension that
  // differs only in letter case is kept as typed.
  const Case cases[] = {{"Gig 12.05", "Gig 12.05.mxs"}, {"show.MXS", "show.MXS"}, {"plain.mxs", "plain.mxs"}};
  for (const Case& c : cases) {
    // Set again for each case, so that the 0 expected below proves this save cleared the mark and
    // not an earlier one.
    gSessionModified = 1;
    gControlEvents.clear();
    dialogAnswer_ = Path(c.chosen);
    ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0) << c.chosen;
    EXPECT_TRUE(std::filesystem::exists(Path(c.written))) << c.chosen;
    EXPECT_EQ(std::string(gSessionPath), Path(c.written));
    EXPECT_EQ(std::string(gRecentSessions[0]), Path(c.written));
    EXPECT_EQ(gSessionModified, 0);
    EXPECT_EQ(gControlEvents, (std::vector<int>{CTL_SESSION_SAVING, CTL_SESSION_SAVED}));
  }
  EXPECT_FALSE(std::filesystem::exists(Path("Gig 12.mxs")));
  // A copy keeps the current session and its name.
  dialogAnswer_ = Path("copy.mxs");
  ASSERT_EQ(SaveSession(nullptr, 0, SAVE_KIND_USER, -1, -1), 0);
  EXPECT_EQ(std::string(gSessionPath), Path("plain.mxs"));
  EXPECT_TRUE(std::filesystem::exists(Path("copy.mxs")));
}

TEST_F(SessionTest, AFailedSaveKeepsTheOldFileTheNameAndTheModifiedMark) {
  dialogAnswer_ = Path("show.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  const std::vector<uint8_t> old = ReadBytes(Path("show.mxs"));
  gSessionModified = 1;
  gMixBoxes.clear();
  // The folder "missing" does not exist, so the new file cannot be created. The test then looks at
  // each thing a successful save would have changed: path, recent list, modified mark and the
  // in-progress flag, which must be back at 0 or later saves would be refused.
  dialogAnswer_ = Path("missing/other.mxs");
  EXPECT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 1);
  ASSERT_EQ(gMixBoxes.size(), 1u);
  EXPECT_EQ(gMixBoxes[0], FileMessageText(FMSG_CREATE));
  EXPECT_EQ(std::string(gSessionPath), Path("show.mxs"));
  EXPECT_EQ(std::string(gRecentSessions[0]), Path("show.mxs"));
  EXPECT_EQ(gSessionModified, 1);
  EXPECT_EQ(gSaveInProgress, 0);
  EXPECT_TRUE(ReadBytes(Path("show.mxs")) == old);
  // A save while another runs is turned away.
  gSaveInProgress = 1;
  EXPECT_EQ(SaveSession(gSessionPath, 0, SAVE_KIND_USER, -1, -1), 1);
  gSaveInProgress = 0;
}

// ---- Open and close ------------------------------------------------------------------------------

TEST_F(SessionTest, ASavedSessionOpensBackWithItsSettingsAndScenes) {
  Dress(1);
  AddScenes(3);
  // Values unlike each other, so that a load which puts one setting in another's place fails on at
  // least one of the checks below.
  gPrefs.sampleRate = 96000;
  gSyncFrameFormat = 5;
  gNoteFilterChannel = 3;
  gNoteFilterOn = 1;
  gSessionSpare1 = 17;
  gNextSceneNumber = 9;
  gSyncStartOffset[4] = 2;
  dialogAnswer_ = Path("night.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  const ConsoleSnapshot saved = ConsoleSnapshot::Take();

  // With 1 as the first argument an unmodified session closes without a confirmation; the empty
  // gMixBoxes at the end of the test depends on it.
  ASSERT_EQ(CloseSession(1, 1, 1), 0);
  EXPECT_EQ(gSessionPath[0], '\0');
  EXPECT_EQ(gSceneCount, 0u);
  gPrefs.sampleRate = 44100;
  gNoteFilterOn = 0;
  // Guards the comparison after the open: had the close left the console as it was saved, the
  // later match would prove nothing about loading.
  ASSERT_FALSE(ConsoleSnapshot::Take() == saved);

  dialogAnswer_ = Path("night.mxs");
  ASSERT_EQ(OpenSession(nullptr, 1), 0);
  ConsoleSnapshot loaded = ConsoleSnapshot::Take();
  EXPECT_TRUE(loaded == saved);
  EXPECT_EQ(gSceneCount, 3u);
  EXPECT_STREQ(gSceneTable[2].name, "Verse 3");
  // AddScenes wrote no end record at index 3, so this one comes from the save and load: three used
  // records and then the end.
  EXPECT_EQ(gSceneTable[3].used, SCENE_END_RECORD);
  EXPECT_EQ(gPrefs.sampleRate, 96000);
  EXPECT_EQ(gSyncFrameFormat, 5);
  EXPECT_EQ(gNoteFilterChannel, 3);
  EXPECT_EQ(gNoteFilterOn, 1);
  EXPECT_EQ(gSessionSpare1, 17);
  EXPECT_EQ(gSyncStartOffset[4], 2);
  EXPECT_EQ(gNextSceneNumber, 9u);
  EXPECT_EQ(gSessionModified, 0);
  EXPECT_EQ(std::string(gSessionFolder), dir_.string() + "/");
  EXPECT_EQ(std::string(gRecentSessions[0]), Path("night.mxs"));
  EXPECT_TRUE(gMixBoxes.empty());
}

TEST_F(SessionTest, CloseQuestionsRefuseOrSave) {
  dialogAnswer_ = Path("a.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  Dress(2);
  gSessionModified = 1;
  const ConsoleSnapshot before = ConsoleSnapshot::Take();
  // The answer stays in force until changed, so it refuses both the direct close and the close
  // that OpenSession asks for before loading.
  boxAnswer_ = MBR_CANCEL;
  EXPECT_EQ(CloseSession(0, 1, 1), 1);
  EXPECT_TRUE(ConsoleSnapshot::Take() == before);
  EXPECT_EQ(gSessionModified, 1);
  // An open refused by the close question leaves the old session open.
  dialogAnswer_ = Path("a.mxs");
  EXPECT_EQ(OpenSession(nullptr, 1), 1);
  EXPECT_TRUE(ConsoleSnapshot::Take() == before);
  // Yes saves the changes first.
  boxAnswer_ = MBR_YES;
  // The open that follows reads a.mxs back from disk and finds the Dress(2) parameters, which were
  // not in the file when it was first saved. That is the proof that Yes wrote them before closing.
  EXPECT_EQ(CloseSession(0, 1, 1), 0);
  EXPECT_EQ(gSessionPath[0], '\0');
  ASSERT_EQ(OpenSession(Path("a.mxs").c_str(), 1), 0);
  EXPECT_TRUE(ConsoleSnapshot::Take().params == before.params);
  // Not modified: the close confirmation, No keeps the session.
  gMixBoxes.clear();
  boxAnswer_ = MBR_NO;
  EXPECT_EQ(CloseSession(0, 1, 1), 1);
  ASSERT_EQ(gMixBoxes.size(), 1u);
  EXPECT_EQ(gMixBoxes[0], "Close The Current Session!\nAre You Sure?");
  EXPECT_EQ(std::string(gSessionPath), Path("a.mxs"));
}

TEST_F(SessionTest, ASessionWithoutLatchesAndColoursOpensWithTheDefaults) {
  MixFixture f;
  f.session = true;
  f.latches = false;
  // Read when Build runs, so the file carries the console's present parameters. With the default
  // 120 inputs the file's channel positions are used directly as console channels.
  f.param = [](int m, int fc, int p) { return gStoredParams[m][fc][p]; };
  WriteBytes(Path("old.mxs"), f.Build());
  // Set away from the defaults beforehand, because a session lacking these sections must reset
  // them. A template lacking them leaves them alone, as ATemplateWithoutLatchesAndColoursKeepsThem
  // checks.
  gLatches[1][1] = 2;
  gLabelColors[1][1] = 4;
  ASSERT_EQ(OpenSession(Path("old.mxs").c_str(), 1), 0);
  EXPECT_EQ(gLatches[1][1], 0);
  EXPECT_EQ(gLabelColors[1][1], -1);
}

// Every damaged file: the part's message, and the console, the session, its modified mark and
// the recent list exactly as before.
TEST_F(SessionTest, DamagedSessionsChangeNothing) {
  Dress(3);
  AddScenes(2);
  dialogAnswer_ = Path("good.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  const std::vector<uint8_t> good = ReadBytes(Path("good.mxs"));
  // After the good file is written the console is changed again, marked modified, and given
  // another top entry in the recent list. Any part of a bad file that reached the console, or its
  // path reaching the list, would then show as a difference.
  Dress(4);
  gSessionModified = 1;
  AddRecentSession(Path("other.mxs").c_str());
  const ConsoleSnapshot before = ConsoleSnapshot::Take();
  const std::vector<char> recent(&gRecentSessions[0][0], &gRecentSessions[0][0] + sizeof(gRecentSessions));

  struct Row {
    std::string what;
    std::vector<uint8_t> bytes;
    int message;
  };
  std::vector<Row> rows;
  // Section boundaries of this file: each tag, in the file's order.
  std::vector<size_t> bounds;
  for (const char* tag : {"MIXER TEMPLATE ", "MIXER LABELS   ", "MIXER CHN ORDER", "FX PARAM DATA  ", "FX PATCH DATA  ",
                          "MIXER GROUPS   ", "MIX SIGNAL FLOW", "SCENE DATA     ", "MIXER LATCHES  ", "MIXER LBLCOLORS"}) {
    // The search begins at the end of the 512-byte session header and then just behind the
    // previous tag, so the sections are found in file order. Each tag is compared over 16 bytes,
    // its terminating zero included.
    const size_t from = bounds.empty() ? 512 : bounds.back() + 16;
    const auto at = std::search(good.begin() + static_cast<std::ptrdiff_t>(from), good.end(), tag, tag + 16);
    ASSERT_NE(at, good.end()) << tag;
    bounds.push_back(static_cast<size_t>(at - good.begin()));
  }
  ASSERT_EQ(bounds[0], 512u);
  // The colour section runs to the end of the file: a 16-byte tag and 25 * 150 four-byte colours,
  // 16 + 15000 = 15016.
  ASSERT_EQ(bounds.back() + 15016, good.size());
  const size_t fx = bounds[3], patches = bounds[4], groups = bounds[5];
  // Cuts fall inside the tag before, at and after each boundary: +15 splits a tag, +16 keeps the
  // tag but none of its body, and -16 at the first boundary shortens the header to 496 bytes. Ten
  // boundaries and eleven offsets, less the two skipped, give 108 files.
  for (size_t b : bounds)
    for (int d : {-16, -15, -4, -3, -1, 0, 1, 3, 4, 15, 16}) {
      const size_t cut = b + d;
      // A file that ends exactly before the latches or before the colours is a complete session,
      // so it must not be expected to fail. One byte more or less is damage again.
      if (cut == bounds[8] || cut == bounds[9]) continue;  // the optional sections may be absent
      rows.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut), FMSG_READ});
    }
  std::mt19937 rng(7);
  for (int i = 0; i < 8; ++i) {
    // The remainder stays below bounds[8], so the cut always loses part of a required section and
    // can never make a valid shorter file. A cut of 0 would be an empty file.
    const size_t cut = rng() % (bounds[8] - 1);
    rows.push_back({"random cut " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut), FMSG_READ});
  }
  // Changes one four-byte value in a copy of the good file, so each row has a single fault and its
  // expected message can be tied to it.
  auto mutated = [&](const char* what, size_t offset, int32_t v, int message) {
    std::vector<uint8_t> b = good;
    MixFixture::At(b, offset, v);
    rows.push_back({what, b, message});
  };
  mutated("version 14", 64, 14, FMSG_FORMAT);
  mutated("magic", 0, 0x58585858, FMSG_FORMAT);
  // Offset 80 is the third dimension in the session header, 72 + 2 * 4. The two settings after it
  // are the first and the ninth of the block at 104: 104 + 8 * 4 = 136.
  mutated("input count", 80, 119, FMSG_FORMAT);
  mutated("sample rate", 104, 1000, FMSG_FORMAT);
  mutated("sync mode", 136, 99, FMSG_FORMAT);
  // Past the 16-byte tag, the 4-byte index and the 128-byte name lies the state size of the first
  // effect. A huge size is positive and fails as a short read; a negative one is refused as bad
  // format.
  mutated("huge state", fx + 16 + 4 + 128, 0x7FFFFFFF, FMSG_READ);
  mutated("negative state", fx + 16 + 4 + 128, -2, FMSG_FORMAT);
  mutated("patch channel", patches + 16 + 8, 4000, FMSG_FORMAT);
  mutated("group count", groups + 16, 1 << 30, FMSG_FORMAT);
  // Behind the scene tag come the record count at +16 and the record size at +20, where 177 is one
  // more than the 176 bytes a record takes.
  mutated("scene count", bounds[7] + 16, 1 << 30, FMSG_FORMAT);
  mutated("negative scenes", bounds[7] + 16, -3, FMSG_FORMAT);
  mutated("scene size", bounds[7] + 20, 177, FMSG_FORMAT);
  mutated("tag", bounds[6], 0x5849554D, FMSG_FORMAT);
  rows.push_back({"missing", {}, FMSG_OPEN});

  for (const Row& row : rows) {
    const std::string path = Path("bad.mxs");
    // Removed first, so that the "missing" row, which writes nothing, does not open the file left
    // by the row before it.
    std::filesystem::remove(path);
    if (row.message != FMSG_OPEN) WriteBytes(path, row.bytes);
    gMixBoxes.clear();
    EXPECT_EQ(OpenSession(path.c_str(), 1), 1) << row.what;
    // Exactly one box although the session is modified: the file is refused before any question
    // about closing the current session is asked.
    ASSERT_EQ(gMixBoxes.size(), 1u) << row.what;
    EXPECT_EQ(gMixBoxes[0], FileMessageText(row.message)) << row.what;
    EXPECT_TRUE(ConsoleSnapshot::Take() == before) << row.what;
    EXPECT_EQ(gSessionModified, 1) << row.what;
    EXPECT_TRUE(std::memcmp(recent.data(), gRecentSessions, recent.size()) == 0) << row.what;
  }
}

// ---- Templates and clears ------------------------------------------------------------------------

TEST_F(SessionTest, TemplatesLoadAndTheDefaultTemplateServesTheClears) {
  Dress(5);
  SaveMixTemplate(Path("t.mxt").c_str());
  EXPECT_EQ(std::string(gTemplatePath), Path("t.mxt"));
  const ConsoleSnapshot dressed = ConsoleSnapshot::Take();
  ClearAllMixersToDefault(0);
  // With no default template on disk the clear falls back to the built-in values, and no template
  // is current any more.
  EXPECT_EQ(gTemplatePath[0], '\0');
  OpenMixTemplate(Path("t.mxt").c_str());
  EXPECT_TRUE(ConsoleSnapshot::Take() == dressed);
  EXPECT_EQ(gSessionModified, 1);  // a template changes the session
  gSessionModified = 0;

  // Saved as the default: every close loads it, until it is cleared.
  boxAnswer_ = MBR_OK;
  SaveDefaultMixTemplate();
  const std::string defaultPath = dir_.string() + "/KUV64.mxt";
  ASSERT_TRUE(std::filesystem::exists(defaultPath));
  ASSERT_EQ(CloseSession(1, 1, 1), 0);
  EXPECT_EQ(std::string(gTemplatePath), defaultPath);
  // The snapshot holds the parameters as one flat array of mixer, channel and parameter. Mixer 2,
  // channel 5 begins at (2 * 150 + 5) * 170 = 51850.
  EXPECT_EQ(gStoredParams[2][5][CP_IN_FADER], dressed.params[(2 * 150 + 5) * 170 + CP_IN_FADER]);
  DeleteDefaultMixTemplate();
  EXPECT_FALSE(std::filesystem::exists(defaultPath));
  ASSERT_EQ(CloseSession(1, 1, 1), 0);
  EXPECT_EQ(gTemplatePath[0], '\0');
  // Taken after the default template is deleted and the session closed, so it holds the built-in
  // values that the damaged template must fall back to below.
  const ConsoleSnapshot defaults = ConsoleSnapshot::Take();

  // A damaged default template says so, and the built-in defaults apply.
  std::vector<uint8_t> bytes = ReadBytes(Path("t.mxt"));
  // Half the file keeps a valid header but ends inside a section, which gives the read message and
  // not the format one.
  bytes.resize(bytes.size() / 2);
  WriteBytes(defaultPath, bytes);
  Dress(6);
  gMixBoxes.clear();
  ClearAllMixersToDefault(0);
  ASSERT_EQ(gMixBoxes.size(), 1u);
  EXPECT_EQ(gMixBoxes[0], FileMessageText(FMSG_READ));
  EXPECT_TRUE(ConsoleSnapshot::Take().params == defaults.params);
  EXPECT_EQ(gTemplatePath[0], '\0');
}

// A default template written for one input lays its channels over the built-in defaults.
TEST_F(SessionTest, ADefaultTemplateForOtherChannelCountsLaysOverTheDefaults) {
  MixFixture f;
  // The file then has 31 channels, 1 input and 30 others, against the console's 150. Console input
  // 1 has no counterpart in it and must show the built-in value, not a 0 from the file.
  f.inputs = 1;
  f.param = [](int, int fc, int p) { return p == CP_IN_FADER && fc == 0 ? 77 : 0; };
  WriteBytes(dir_.string() + "/KUV64.mxt", f.Build());
  Dress(10);
  // A leftover value on an input the file does not cover; it must be gone after the clear, which
  // shows that the defaults are laid down first and the template over them.
  gStoredParams[0][1][CP_IN_EQ5_FREQ] = 99;
  ClearAllMixersToDefault(0);
  EXPECT_TRUE(gMixBoxes.empty());
  EXPECT_EQ(std::string(gTemplatePath), dir_.string() + "/KUV64.mxt");
  EXPECT_EQ(gStoredParams[0][0][CP_IN_FADER], 77);
  // Mixer 0 is compared with the front-of-house defaults and mixer 5 with the monitor ones. A -1
  // in the default table ends the comparison for that mixer.
  for (int m : {0, 5})
    for (int p = 0; p < PARAM_COUNT && gDefaultParams[m ? DEFAULT_MON : DEFAULT_FOH][CK_INPUT][p] != -1; ++p)
      EXPECT_EQ(gStoredParams[m][1][p], gDefaultParams[m ? DEFAULT_MON : DEFAULT_FOH][CK_INPUT][p]) << m << " " << p;
}

TEST_F(SessionTest, ATemplateWithoutLatchesAndColoursKeepsThem) {
  MixFixture f;
  f.latches = false;
  // The group flag goes from 0 to 1, which proves that the file was applied and that the latches
  // and colours were not kept merely because the load did nothing.
  f.groupFlag = 1;
  WriteBytes(Path("short.mxt"), f.Build());
  gLatches[2][2] = 2;
  gLabelColors[3][3] = 5;
  gGroups[0][0] = 0;
  OpenMixTemplate(Path("short.mxt").c_str());
  EXPECT_TRUE(gMixBoxes.empty());
  EXPECT_EQ(gLatches[2][2], 2);
  EXPECT_EQ(gLabelColors[3][3], 5);
  EXPECT_EQ(gGroups[0][0], 1);
}

TEST_F(SessionTest, ClearMixerResetsOnlyThatMixer) {
  Dress(7);
  Place(0, 3, 9, 0, 2, 77);
  std::snprintf(gChannelLabels[3][FIRST_OUTPUT], LABEL_CHARS, "Drums");
  std::snprintf(gChannelLabels[4][FIRST_OUTPUT], LABEL_CHARS, "Keys");
  // The two writes exchange strips 0 and 5, so the order remains a permutation until the clear
  // restores it.
  gStripOrder[3][0] = 5;
  gStripOrder[3][5] = 0;
  const ConsoleSnapshot before = ConsoleSnapshot::Take();
  ClearMixer(3, 0);
  EXPECT_EQ(gFxPrePatches[3][9].slot[0].choice, -1);
  EXPECT_EQ(gFxPrePatches[2][5].slot[0].choice, 1);
  EXPECT_EQ(gChannelLabels[3][FIRST_OUTPUT][0], '\0');
  EXPECT_STREQ(gChannelLabels[4][FIRST_OUTPUT], "Keys");
  EXPECT_EQ(gStripOrder[3][0], 0);
  // These flags are indexed by input alone, not by mixer. Clearing mixer 3 must leave them, and
  // only the clear of MIXER_FOH at the end resets them.
  EXPECT_EQ(gPreFxBeforeEqDyn[7], 1);
  EXPECT_EQ(gStoredParams[3][0][CP_IN_FADER], gDefaultParams[DEFAULT_MON][CK_INPUT][CP_IN_FADER]);
  const int32_t* p = &gStoredParams[0][0][0];
  for (int m : {0, 4}) {
    // Start of the mixer's block in the flat parameter array, for mixer 4 at 4 * 150 * 170 =
    // 102000. Mixer 0 was dressed and mixer 4 was not, and both must match the snapshot.
    const size_t from = static_cast<size_t>(m) * CHANNEL_COUNT * PARAM_COUNT;
    EXPECT_TRUE(std::equal(p + from, p + from + CHANNEL_COUNT * PARAM_COUNT, before.params.begin() + from)) << m;
  }
  ClearMixer(MIXER_FOH, 0);
  EXPECT_EQ(gPreFxBeforeEqDyn[7], 0);
}

// ---- Automatic sessions --------------------------------------------------------------------------

TEST_F(SessionTest, AutosaveWritesOnlyWithASessionAndChangesNothingVisible) {
  const std::string autosave = dir_.string() + "/Mix/AutoSave.mxs";
  OnAutoSaveTimer();
  EXPECT_FALSE(std::filesystem::exists(autosave));
  dialogAnswer_ = Path("live.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  Dress(8);
  gSessionModified = 1;
  {
    // A save or load running on another thread holds the lock: the tick is skipped.
    std::atomic<int> state{0};
    // The lock has to be held by another thread, since a critical section lets its owner enter
    // again and the tick would not be skipped. state goes to 1 once the lock is held and to 2 when
    // it may be released, so the tick surely falls between.
    std::thread holder([&] {
      EnterCriticalSection(&gSessionFileLock);
      state = 1;
      while (state != 2) std::this_thread::yield();
      LeaveCriticalSection(&gSessionFileLock);
    });
    while (state != 1) std::this_thread::yield();
    OnAutoSaveTimer();
    state = 2;
    holder.join();
    EXPECT_FALSE(std::filesystem::exists(autosave));
    EXPECT_TRUE(gMixBoxes.empty());
  }
  OnAutoSaveTimer();
  ASSERT_TRUE(std::filesystem::exists(autosave));
  EXPECT_EQ(std::string(gSessionPath), Path("live.mxs"));
  EXPECT_EQ(std::string(gRecentSessions[0]), Path("live.mxs"));
  EXPECT_EQ(gSessionModified, 1);
  const ConsoleSnapshot dressed = ConsoleSnapshot::Take();
  boxAnswer_ = MBR_NO;
  ASSERT_EQ(CloseSession(1, 1, 1), 0);
  boxAnswer_ = MBR_OK;
  OpenLastAutoSave();
  EXPECT_TRUE(ConsoleSnapshot::Take().params == dressed.params);
  EXPECT_EQ(std::string(gSessionPath), autosave);

  // A write that fails is told once.
  std::filesystem::remove(autosave);
  std::filesystem::create_directory(autosave);  // a folder in its place cannot be replaced
  gMixBoxes.clear();
  // Four failing ticks in all, and the list must still hold a single message. The current session
  // is the opened autosave, so each tick does have a session to write.
  for (int i = 0; i < 3; ++i) OnAutoSaveTimer();
  OnAutoSaveTimer();
  EXPECT_EQ(gMixBoxes, std::vector<std::string>{FileMessageText(FMSG_WRITE)});
}

TEST_F(SessionTest, TheShutdownSessionIsWrittenWithoutASessionAndReopensAsCurrent) {
  Dress(9);
  SaveShutdownSession();
  const std::string path = dir_.string() + "/Mix/Shutdown.mxs";
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(gSessionPath[0], '\0');
  // The snapshot is taken before the close resets the console, and the reload must bring back its
  // parameters. Unlike the autosave, this file is written with no session open.
  const ConsoleSnapshot saved = ConsoleSnapshot::Take();
  gSessionModified = 0;
  ASSERT_EQ(CloseSession(1, 1, 1), 0);
  LoadShutdownSession();
  EXPECT_EQ(std::string(gSessionPath), path);
  EXPECT_TRUE(ConsoleSnapshot::Take().params == saved.params);
}

TEST_F(SessionTest, AutosaveDelayPrompt) {
  struct Case {
    const char* typed;
    int32_t seconds;
  };
  // Seconds above the limit are cut to it, 999 to 300, while 45 is taken as typed and 0 is kept as
  // 0.
  for (const Case& c : {Case{"999", 300}, Case{"45", 45}, Case{"0", 0}}) {
    // Static, so the hook can read it without a capture. The copy is limited to 4 bytes, three
    // digits and the terminator.
    static const char* typed;
    typed = c.typed;
    gModelPromptHook = [](const char*, char* text, int) {
      std::snprintf(text, 4, "%s", typed);
      return 0;
    };
    PromptAutoSaveDelay();
    EXPECT_EQ(gPrefs.autosaveSeconds, c.seconds) << c.typed;
  }
}

// ---- Recent list ---------------------------------------------------------------------------------

TEST_F(SessionTest, RecentListMovesPathsToTheTopAndStoresTheWholeArray) {
  const std::string file = dir_.string() + "/Configuration/RecentSessionList.ini";
  // Thirty-two paths go into thirty places, each new one at the top, so entry k ends up holding
  // s(31 - k). Entry 29 is s2, and s0 and s1 have dropped out.
  for (int i = 0; i < 32; ++i) AddRecentSession(("/show/s" + std::to_string(i) + ".mxs").c_str());
  EXPECT_STREQ(gRecentSessions[0], "/show/s31.mxs");
  EXPECT_STREQ(gRecentSessions[29], "/show/s2.mxs");  // a full list drops its last entry
  std::vector<uint8_t> bytes = ReadBytes(file);
  // The file is the array as it stands in memory: 30 entries of 260 bytes.
  ASSERT_EQ(bytes.size(), 7800u);
  EXPECT_EQ(std::memcmp(bytes.data(), gRecentSessions, 7800), 0);

  // The path moves from entry 7 to 0 and the seven entries above it shift down by one, so s25
  // lands on 7. Entries below the old place do not move, which leaves s23 on 8.
  AddRecentSession("/show/s24.mxs");  // entry 7
  EXPECT_STREQ(gRecentSessions[0], "/show/s24.mxs");
  EXPECT_STREQ(gRecentSessions[1], "/show/s31.mxs");
  EXPECT_STREQ(gRecentSessions[7], "/show/s25.mxs");
  EXPECT_STREQ(gRecentSessions[8], "/show/s23.mxs");
  // Already first: nothing is rewritten.
  std::filesystem::remove(file);
  AddRecentSession("/show/s24.mxs");
  EXPECT_FALSE(std::filesystem::exists(file));
  // Letter case counts on this system; too long a path is refused.
  AddRecentSession("/show/S24.mxs");
  EXPECT_STREQ(gRecentSessions[0], "/show/S24.mxs");
  AddRecentSession(std::string(300, 'x').c_str());
  EXPECT_STREQ(gRecentSessions[0], "/show/S24.mxs");
  // Removing a path that is not listed rewrites the list unchanged.
  std::filesystem::remove(file);
  RemoveRecentEntry("/nowhere.mxs");
  EXPECT_EQ(std::memcmp(ReadBytes(file).data(), gRecentSessions, 7800), 0);

  // A short file fills the leading entries only.
  std::vector<uint8_t> shortFile(520, 0);
  std::memcpy(shortFile.data(), "/a.mxs", 6);
  std::memcpy(shortFile.data() + 260, "/b.mxs", 6);
  WriteBytes(file, shortFile);
  LoadRecentFileLists();
  EXPECT_STREQ(gRecentSessions[0], "/a.mxs");
  EXPECT_STREQ(gRecentSessions[1], "/b.mxs");
  EXPECT_EQ(gRecentSessions[2][0], '\0');
}

TEST_F(SessionTest, RecentPopupOpensRemovesAndIgnoresEmptySlots) {
  dialogAnswer_ = Path("one.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  dialogAnswer_ = Path("two.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  // The list is now gone, two, one from the top. gone.mxs was never written, but the test removes
  // that entry instead of opening it.
  AddRecentSession(Path("gone.mxs").c_str());
  // Static for the hook, which captures nothing. They would keep their contents if the test ran
  // again, so shown is cleared and answers is assigned.
  static std::vector<std::vector<std::string>> shown;
  static std::vector<UINT> answers;
  shown.clear();
  // Records the text of every item each time the popup is shown, then hands out the next scripted
  // answer. When the answers run out it returns 0.
  gOptionPopupHook = [](HMENU menu) {
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[400] = {};
      GetMenuString(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
      items.push_back(text);
    }
    shown.push_back(items);
    const UINT a = answers.empty() ? 0 : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  };
  // Shift+choose entry 1 removes it and shows the popup again; then entry 2 opens "one.mxs".
  answers = {RECENT_MENU_FIRST_ID + 1, RECENT_MENU_FIRST_ID + 2};
  gShiftLatch = 1;
  ShowRecentSessionMenu();
  ASSERT_EQ(shown.size(), 2u);
  // Two leading items and thirty slots. Slot n stands at position n + 1 and has the id
  // RECENT_MENU_FIRST_ID + n, with its number printed in two digits even when the slot is empty.
  EXPECT_EQ(shown[0].size(), 32u);
  EXPECT_EQ(shown[0][0], "Recent Session FileList");
  EXPECT_EQ(shown[0][2], "[Session 01] - " + Path("gone.mxs"));
  EXPECT_EQ(shown[0][31], "[Session 30]");
  EXPECT_EQ(shown[1][2], "[Session 01] - " + Path("two.mxs"));
  // After the removal the list is two, one, so the second answer names one.mxs. That it opened and
  // was not removed shows that the shift latch no longer held for the second choice.
  EXPECT_EQ(std::string(gSessionPath), Path("one.mxs"));
  EXPECT_EQ(std::string(gRecentSessions[0]), Path("one.mxs"));
  // An empty slot does nothing.
  answers = {RECENT_MENU_FIRST_ID + 30};
  ShowRecentSessionMenu();
  EXPECT_EQ(std::string(gSessionPath), Path("one.mxs"));
}

}  // namespace

namespace {
// Message type and its S2 text, or an empty string when S2 is null. Messages to the host keep
// their type; messages to remotes are stored negated, so one list shows both direction and order.
std::vector<std::pair<int32_t, std::string>> gNetSends;

// A remote asks the host and writes or reads nothing itself; a host tells its remotes.
TEST_F(SessionTest, RemotesForwardAndHostsTell) {
  gNetSends.clear();
  gSendToHostHook = [](int32_t type, const NetMessageArgs& a) {
    gNetSends.push_back({type, a.S2 != nullptr ? std::string(a.S2) : std::string()});
  };
  gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs& a) {
    gNetSends.push_back({-type, a.S2 != nullptr ? std::string(a.S2) : std::string()});
  };
  gNetworkMode = NET_MODE_REMOTE;
  gExecutingRequest = 0;
  const std::string p = Path("r.mxs"), t = Path("r.mxt");
  // A remote returns 0 once the request is sent, without waiting for a file. The checks below find
  // neither path on disk.
  EXPECT_EQ(SaveSession(p.c_str(), 1, SAVE_KIND_USER, -1, -1), 0);
  EXPECT_EQ(OpenSession(p.c_str(), 1), 0);
  SaveMixTemplate(t.c_str());
  OpenMixTemplate(t.c_str());
  boxAnswer_ = MBR_OK;
  OpenLastAutoSave();
  EXPECT_FALSE(std::filesystem::exists(p));
  EXPECT_FALSE(std::filesystem::exists(t));
  const std::vector<std::pair<int32_t, std::string>> asked = {{NM_SAVE_SESSION_REQ, p},
                                                              {NM_OPEN_SESSION_REQ, p},
                                                              {NM_SAVE_TEMPLATE_REQ, t},
                                                              {NM_OPEN_TEMPLATE_REQ, t},
                                                              {NM_OPEN_AUTOSAVE_REQ, t}};
  ASSERT_EQ(gNetSends.size(), asked.size());
  // Stops before the last entry, where only the message type is compared afterwards; the path
  // listed there is not checked.
  for (size_t i = 0; i + 1 < asked.size(); ++i) EXPECT_EQ(gNetSends[i], asked[i]) << i;
  EXPECT_EQ(gNetSends.back().first, NM_OPEN_AUTOSAVE_REQ);

  gNetSends.clear();
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  EXPECT_EQ(SaveSession(p.c_str(), 1, SAVE_KIND_USER, -1, -1), 0);
  SaveMixTemplate(t.c_str());
  EXPECT_EQ(CloseSession(1, 1, 1), 0);
  // The mode, the connection flag and the two send hooks are set back here because the fixture's
  // TearDown does not touch them, and later tests in this process would otherwise run as a host.
  gNetworkMode = NET_MODE_OFF;
  gNetConnected = 0;
  gSendToHostHook = nullptr;
  gSendToRemotesHook = nullptr;
  // The close also clears solos on the remotes; the file messages come in order.
  std::vector<std::pair<int32_t, std::string>> told;
  for (const auto& m : gNetSends)
    if (m.first == -NM_SAVE_SESSION || m.first == -NM_SAVE_TEMPLATE || m.first == -NM_CLOSE_SESSION) told.push_back(m);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], std::make_pair(-NM_SAVE_SESSION, p));
  EXPECT_EQ(told[1], std::make_pair(-NM_SAVE_TEMPLATE, t));
  EXPECT_EQ(told[2].first, -NM_CLOSE_SESSION);
}
}  // namespace

#include <signal.h>
#include <sys/wait.h>

namespace {
// A saving process killed at any moment leaves the whole old or the whole new session.
TEST_F(SessionTest, ASaveKilledAtAnyMomentLeavesAWholeFile) {
  const std::string path = Path("killed.mxs");
  // The two complete files a save can produce, with the fader at 100 and at 101, built in memory
  // under the same path so that they can be compared byte for byte.
  std::vector<uint8_t> images[2];
  for (int v = 0; v < 2; ++v) {
    gStoredParams[0][0][CP_IN_FADER] = 100 + v;
    BuildMixFile(MFK_SESSION, path.c_str(), images[v]);
  }
  // Leaves images[1] on disk, the loop having ended with the fader at 101. A child killed before
  // its first save completes therefore still leaves a file that matches.
  ASSERT_EQ(SaveSession(path.c_str(), 0, SAVE_KIND_AUTOMATIC, -1, -1), 0);
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Never ends by itself: a child that left this loop would go on running the tests as a
      // second process. Its writes to the parameters stay in its own memory and do not reach the
      // parent.
      for (int v = 0;; v ^= 1) {
        gStoredParams[0][0][CP_IN_FADER] = 100 + v;
        SaveSession(path.c_str(), 0, SAVE_KIND_AUTOMATIC, -1, -1);
      }
    }
    // Between 20 and 169 milliseconds, so that the kill falls at varying points of a save. The
    // parent then waits for the child to be gone before it reads the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 150));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::vector<uint8_t> now = ReadBytes(path);
    EXPECT_TRUE(now == images[0] || now == images[1]) << "round " << round << ": " << now.size() << " bytes";
  }
}
}  // namespace

namespace {
// Writes that fail: the template says so and keeps its old name; the recent list goes on in
// memory without a word.
TEST_F(SessionTest, FailedTemplateAndRecentListWrites) {
  SaveMixTemplate(Path("kept.mxt").c_str());
  gMixBoxes.clear();
  SaveMixTemplate(Path("missing/t.mxt").c_str());
  EXPECT_EQ(gMixBoxes, std::vector<std::string>{FileMessageText(FMSG_CREATE)});
  EXPECT_EQ(std::string(gTemplatePath), Path("kept.mxt"));

  // With the whole folder gone the list has nowhere to be written. The folder must not be created
  // again either, as the last check shows.
  std::filesystem::remove_all(dir_ / "Configuration");
  gMixBoxes.clear();
  AddRecentSession("/show/a.mxs");
  EXPECT_STREQ(gRecentSessions[0], "/show/a.mxs");
  EXPECT_TRUE(gMixBoxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Configuration"));
}
}  // namespace

namespace {
// A copy saved into another folder takes the session's scene files along.
TEST_F(SessionTest, ACopyInAnotherFolderTakesTheSceneFiles) {
  dialogAnswer_ = Path("home.mxs");
  ASSERT_EQ(SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1), 0);
  AddScenes(2);
  std::filesystem::create_directories(dir_ / "Scenes");
  // Scene files lie in a Scenes folder beside the session and are named after the scene records,
  // so these names have to match the ones AddScenes gives. Their contents do not matter here; only
  // their presence in the new folder is checked.
  for (const char* name : {"Verse 1", "Verse 2"}) WriteBytes(Path(std::string("Scenes/") + name + ".scn"), {1, 2, 3});
  std::filesystem::create_directories(dir_ / "away");
  dialogAnswer_ = Path("away/copy.mxs");
  ASSERT_EQ(SaveSession(nullptr, 0, SAVE_KIND_USER, -1, -1), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "away/Scenes/Verse 1.scn"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "away/Scenes/Verse 2.scn"));
  EXPECT_EQ(std::string(gSessionPath), Path("home.mxs"));
}
}  // namespace
