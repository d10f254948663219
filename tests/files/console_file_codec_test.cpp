// The block scheme's reader and writer: the writer's bytes against files built from the layout,
// round trips of random consoles with plug-in states and patches, the converting read for other
// input counts, old-version conversion, and the checks that refuse a damaged header or section.
#include <random>

#include "mix_file_fixture.h"

namespace {

// Reading has two steps: ParseMixFile checks the bytes and fills image_, and CommitMixImage then
// writes the image into the console. Tests that only parse can therefore look at image_ without
// setting up the console. The image holds the parameters of all mixers, so it is kept on the heap.
class CodecTest : public MixFileTest {
 protected:
  void SetUp() override {
    MixFileTest::SetUp();
    image_ = std::make_unique<MixImage>();
  }
  int Parse(const std::vector<uint8_t>& bytes, int kind = MFK_TEMPLATE) {
    return ParseMixFile(bytes.data(), bytes.size(), kind, *image_);
  }
  // A fixture of the console as it stands (labels, parameters, identity orders).
  static MixFixture FixtureOfConsole(bool session) {
    MixFixture f;
    f.session = session;
    f.param = [](int m, int fc, int p) { return gStoredParams[m][fc][p]; };
    f.label = [](int m, int fl) { return std::string(gChannelLabels[m][fl]); };
    return f;
  }
  std::unique_ptr<MixImage> image_;
};

TEST_F(CodecTest, WriterBytesEqualTheLayoutForTemplatesAndSessions) {
  std::vector<uint8_t> written;
  BuildMixFile(MFK_TEMPLATE, "x.mxt", written);
  // This is the size with no effects and no patches. Parameters, labels and strip orders take
  // 2550000, 93600 and 15000 bytes of it, each behind a 16-byte tag.
  EXPECT_EQ(written.size(), 2716976u);
  EXPECT_TRUE(written == FixtureOfConsole(false).Build());

  for (int scenes : {0, 3}) {
    ClearSceneTable();
    for (int s = 0; s < scenes; ++s) {
      gSceneTable[s].used = 1;
      // The whole name field is cleared first. The files are compared byte for byte, so old
      // characters behind the end of a shorter name would count as a difference.
      std::memset(gSceneTable[s].name, 0, sizeof(gSceneTable[s].name));
      std::snprintf(gSceneTable[s].name, SCENE_NAME_CHARS, "Scene %03d", s + 1);
    }
    MixFixture f = FixtureOfConsole(true);
    f.sceneCount = scenes;
    BuildMixFile(MFK_SESSION, "x.mxs", written);
    // A session adds 256 bytes of settings, a 24-byte scene head and one 176-byte record more than
    // there are scenes. No scenes give 2717432 bytes, three give 2717960.
    EXPECT_EQ(written.size(), 2716976u + 256 + 24 + 176 * (scenes + 1)) << scenes;
    EXPECT_TRUE(written == f.Build()) << scenes;
  }
}

TEST_F(CodecTest, RandomConsolesWithPatchesAndStatesComeBackWhole) {
  // A fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(1234);
  for (int round = 0; round < 3; ++round) {
    ClearAllFxPatches();
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int c = 0; c < CHANNEL_COUNT; ++c) {
        for (int p = 0; p < PARAM_COUNT; ++p) {
          // Raw values run from -10 to 989 and are clamped to the range of their parameter, since
          // the comparison needs values the console may hold. A -1 is stored as 0, so this test
          // says nothing about how -1 survives.
          const int32_t v = ClampParamWord(m, c, p, static_cast<int32_t>(rng() % 1000) - 10);
          gStoredParams[m][c][p] = v == -1 ? 0 : v;
        }
        // The range is -1 to 15: no colour or one of sixteen. Other values would be read back as
        // -1 and break the comparison.
        gLabelColors[m][c] = static_cast<int32_t>(rng() % 17) - 1;
      }
    for (auto& mixer : gChannelLabels)
      for (auto& label : mixer) std::snprintf(label, LABEL_CHARS, "L%u", static_cast<unsigned>(rng() % 100000));
    for (auto& row : gStripOrder) {
      for (int i = 0; i < CHANNEL_COUNT; ++i) row[i] = i;
      // The row stays a permutation. Duplicates would be repaired by the reader and the order
      // would not come back the same.
      std::shuffle(row, row + CHANNEL_COUNT, rng);
    }
    for (int g = 0; g < GROUP_COUNT; ++g) {
      for (int i = 0; i < GROUP_MEMBERS; ++i) {
        gGroups[g][i] = static_cast<int32_t>(rng() % 2);
        gLatches[g][i] = static_cast<int32_t>(rng() % 3);
      }
      std::snprintf(gGroupNames[g], GROUP_NAME_CHARS, "Group %d", g);
      std::snprintf(gLatchNames[g], GROUP_NAME_CHARS, "Latch %d", g);
    }
    for (int i = 0; i < SIGNAL_FLOW_INPUTS; ++i) {
      gPreFxBeforeEqDyn[i] = static_cast<int32_t>(rng() % 2);
      gDynBeforeEq[i] = static_cast<int32_t>(rng() % 2);
    }
    for (int k = 0; k < 40; ++k) {
      const int kind = static_cast<int>(rng() % 2), m = static_cast<int>(rng() % 25), c = static_cast<int>(rng() % 150);
      FxPatch& p = kind == 0 ? gFxPrePatches[m][c] : gFxPostPatches[m][c];
      int slot = 0;
      while (p.slot[slot].choice != -1) ++slot;
      // Place also writes the end mark into the next slot, and the limit keeps that inside the 64
      // slots of a patch.
      if (slot < 62) Place(kind, m, c, slot, static_cast<int32_t>(rng() % 3), k);
    }
    Place(2, 0, 1, 0, 1, 99);
    const ConsoleSnapshot before = ConsoleSnapshot::Take();
    std::vector<uint8_t> bytes;
    BuildMixFile(round == 1 ? MFK_SESSION : MFK_TEMPLATE, "show.mxt", bytes);

    // The console is wiped between writing and reading, so a match can only come from the file.
    InitConsoleModel();
    ClearAllFxPatches();
    gSetStates.clear();
    ASSERT_EQ(Parse(bytes, round == 1 ? MFK_SESSION : MFK_TEMPLATE), FMSG_NONE);
    // The commit takes the file bytes as well as the image, so the buffer must still be there
    // unchanged.
    CommitMixImage(*image_, bytes.data());
    EXPECT_TRUE(ConsoleSnapshot::Take() == before) << "round " << round;
    // A state is stored once per plug-in in use, not per patch. The text names the plug-in it was
    // taken from, so a state handed to the wrong one is noticed.
    ASSERT_EQ(gSetStates.size(), static_cast<size_t>(gFxUseListLength));
    for (const SetStateCall& s : gSetStates) {
      EXPECT_EQ(s.instance, -1);
      EXPECT_EQ(s.state, "state of " + std::string(gFxChoiceNames[s.choice]));
    }
  }
}

TEST_F(CodecTest, MissingPlugInsStayAsUnavailableSlotsWithoutGapsAndRenumberedOnesAreFoundByName) {
  MixFixture f;
  // Each entry is file index, name and state. Index 7 is found as choice 1 by name, whatever the
  // case of the letters. "Gone" matches nothing, and the state beginning with BAD is refused by
  // the fake plug-in.
  f.fx = {{7, "tarnel_fx_echo64", {'E', 'C'}}, {0, "Gone", {'G'}}, {2, "Comp", {'B', 'A', 'D'}}};
  // Slot 1 of the pre patch was an unavailable effect the writer left out.
  f.patches = {{0, 3, 10, 0, 7, 11}, {0, 3, 10, 2, 0, 12}, {0, 3, 10, 3, 7, 13}, {2, 0, 0, 0, 2, 14}};
  const std::vector<uint8_t> bytes = f.Build();
  ASSERT_EQ(Parse(bytes), FMSG_NONE);
  ClearAllFxPatches();
  CommitMixImage(*image_, bytes.data());
  EXPECT_EQ(gFileFxMap[7], 1);
  EXPECT_EQ(gFileFxMap[0], FX_UNAVAILABLE + 0);
  EXPECT_STREQ(gFileFxNames[0], "Gone");
  const FxSlot* s = gFxPrePatches[3][10].slot;
  // File slots 0, 2 and 3 move up to 0, 1 and 2. The missing effect keeps its place and its
  // instance 12, and the chain ends at slot 3.
  EXPECT_EQ(s[0].choice, 1);
  EXPECT_EQ(s[1].choice, FX_UNAVAILABLE);
  EXPECT_EQ(s[1].instance, 12);
  EXPECT_EQ(s[2].choice, 1);
  EXPECT_EQ(s[3].choice, -1);
  EXPECT_EQ(gFxSoloPatches[0].slot[0].choice, 2);
  // The echo's state went to choice 1; the missing plug-in's was skipped; a rejected one is told.
  ASSERT_EQ(gSetStates.size(), 2u);
  EXPECT_EQ(gSetStates[0].choice, 1);
  EXPECT_EQ(gSetStates[1].choice, 2);
  ASSERT_EQ(gMixBoxes.size(), 1u);
  EXPECT_EQ(gMixBoxes[0],
            "Comp Has Corrupted Data Settings!\nPlease Reset Parameters For All Instances Of This PlugIn In This EDL!");
  // Unavailable choices are not counted in use, so the writer leaves them out again.
  EXPECT_EQ(gFxUseListLength, 2u);
}

// File input counts other than 120: inputs past 120 are dropped, returns and outputs stay in
// place, missing inputs keep their values and close the strip orders.
TEST_F(CodecTest, ConvertingReadMapsChannelsByKind) {
  for (int inputs : {128, 96}) {
    SCOPED_TRACE(inputs);
    InitConsoleModel();
    ClearAllLabelColors();
    // Behind the inputs come 6 returns and 24 outputs, so the files have 158 and 126 channels
    // against the console's 150.
    const int channels = inputs + 30;
    auto fader = [inputs](int fc) {
      return fc < inputs ? CP_IN_FADER : fc < inputs + 6 ? static_cast<int>(CP_RTN_FADER) : static_cast<int>(CP_OUT_FADER);
    };
    MixFixture f;
    f.inputs = inputs;
    // The value tells which file channel and mixer it came from. With 128 inputs the first return
    // is file channel 128, so mixer 4 holds 128 * 3 + 4 = 388, and that must land on console
    // channel 120.
    f.param = [&](int m, int fc, int p) { return p == fader(fc) ? (fc * 3 + m) % 400 : 0; };
    f.label = [](int m, int fl) { return "F" + std::to_string(fl) + "M" + std::to_string(m); };
    f.order = [channels](int, int i) { return channels - 1 - i; };
    f.color = 7;
    f.flowPre = 1;
    // One patch sits on the last input, which is dropped for 128 and kept for 96, and one on the
    // third return, which has to move to channel 122 in both.
    f.patches = {{0, 2, inputs - 1, 0, 0, 5}, {1, 2, inputs + 2, 0, 0, 6}};
    f.fx = {{0, "Tarnel_FX_Eq64", {}}};
    // A file with 96 inputs has nothing for input 119, so this value must survive the commit.
    gStoredParams[4][119][CP_IN_FADER] = 321;
    const std::vector<uint8_t> bytes = f.Build();
    ASSERT_EQ(Parse(bytes), FMSG_NONE);
    ClearAllFxPatches();
    CommitMixImage(*image_, bytes.data());
    const int kept = std::min(inputs, 120);
    for (int m : {0, 4, 24}) {
      for (int c = 0; c < kept; ++c) EXPECT_EQ(gStoredParams[m][c][CP_IN_FADER], (c * 3 + m) % 400);
      for (int r = 0; r < 6; ++r) EXPECT_EQ(gStoredParams[m][120 + r][CP_RTN_FADER], ((inputs + r) * 3 + m) % 400);
      for (int o = 0; o < 24; ++o) EXPECT_EQ(gStoredParams[m][126 + o][CP_OUT_FADER], ((inputs + 6 + o) * 3 + m) % 400);
      EXPECT_STREQ(gChannelLabels[m][121], ("F" + std::to_string(inputs + 1) + "M" + std::to_string(m)).c_str());
      // There are more labels than channels. The extra ones move with the channel count too: label
      // 153 comes from file label channels + 3.
      EXPECT_STREQ(gChannelLabels[m][153], ("F" + std::to_string(channels + 3) + "M" + std::to_string(m)).c_str());
      EXPECT_EQ(gLabelColors[m][149], 7);
    }
    std::vector<int32_t> order(gStripOrder[5], gStripOrder[5] + CHANNEL_COUNT);
    std::vector<int32_t> expected;
    // The file's order is reversed, so outputs and returns come first and the inputs follow
    // downwards. With 128 inputs the entries 127 to 120 simply vanish. With 96 the inputs 96 to
    // 119 are added at the end in rising order.
    for (int c = 149; c >= 120; --c) expected.push_back(c);
    for (int c = kept - 1; c >= 0; --c) expected.push_back(c);
    for (int c = kept; c < 120; ++c) expected.push_back(c);
    EXPECT_EQ(order, expected);
    if (inputs == 128) {
      EXPECT_EQ(gFxPrePatches[2][119].slot[0].choice, -1);  // input 128 is dropped with its patch
    } else {
      EXPECT_EQ(gFxPrePatches[2][95].slot[0].choice, 0);
      EXPECT_EQ(gStoredParams[4][119][CP_IN_FADER], 321);  // the file lacks it: kept
      EXPECT_EQ(gLabelColors[0][100], -1);
      EXPECT_EQ(gPreFxBeforeEqDyn[100], 0);
    }
    EXPECT_EQ(gFxPostPatches[2][122].slot[0].choice, 0);
    EXPECT_EQ(gPreFxBeforeEqDyn[kept - 1], 1);
  }
}

TEST_F(CodecTest, OldVersionsAreConvertedAndNewerOnesRefused) {
  MixFixture f;
  // The values sit on both sides of the conversion. Below version 12, source 4 becomes 5 and
  // output destination 3 becomes 4, while source 3 stays. From version 12 on they are taken as
  // they are.
  f.param = [](int m, int fc, int p) {
    if (fc == 5 && p == CP_IN_SOURCE) return m == 0 ? 3 : 4;
    if (fc == 140 && p == CP_OUT_DEST) return 3;
    return 0;
  };
  for (int version : {11, 12, 13}) {
    f.version = version;
    const std::vector<uint8_t> bytes = f.Build();
    ASSERT_EQ(Parse(bytes), FMSG_NONE);
    EXPECT_EQ(image_->params[0][5][CP_IN_SOURCE], 3) << version;
    EXPECT_EQ(image_->params[7][5][CP_IN_SOURCE], version < 12 ? 5 : 4) << version;
    EXPECT_EQ(image_->params[9][140][CP_OUT_DEST], version < 12 ? 4 : 3) << version;
  }
  // One version above the highest accepted one must be refused, not read on a guess.
  f.version = 14;
  EXPECT_EQ(Parse(f.Build()), FMSG_FORMAT);
}

TEST_F(CodecTest, HeaderAndSectionChecks) {
  // A case can act at two points: change alters the fixture before the bytes are built, so sizes
  // and sections still agree, and damage alters the finished bytes, which makes them disagree.
  struct Case {
    const char* what;
    std::function<void(MixFixture&)> change;
    std::function<void(std::vector<uint8_t>&)> damage;
    int expected;
  };
  auto at = [](size_t offset, int32_t v) { return [=](std::vector<uint8_t>& b) { MixFixture::At(b, offset, v); }; };
  auto none = [](std::vector<uint8_t>&) {};
  auto same = [](MixFixture&) {};
  // Offset of the effect section, 2658904: the header, then parameters, labels and strip orders,
  // each with its 16-byte tag. Offsets in the table build on it, and those for the groups count on
  // the effect and patch sections being empty, 20 bytes each.
  const size_t fxTag = 256 + 16 + 2550000 + 16 + 93600 + 16 + 15000;
  // A value that can't be right gives FMSG_FORMAT, while a length that runs past the end of the
  // file gives FMSG_READ. The huge input count is chosen so that adding 30 channels would overflow
  // 32 bits. Older files may lack latches and colours, and that is accepted.
  const Case cases[] = {
      {"magic in another case", [](MixFixture& f) { f.magic = "kuv - virtual - mix template"; }, none, FMSG_NONE},
      {"session magic in a template", [](MixFixture& f) { f.magic = "KUV - VIRTUAL - MIX SESSION"; }, none, FMSG_FORMAT},
      {"magic without end", same, [](std::vector<uint8_t>& b) { std::memset(b.data() + 28, 'X', 36); }, FMSG_FORMAT},
      {"tag in another case", same, [](std::vector<uint8_t>& b) { b[256] = 'm'; }, FMSG_FORMAT},
      {"negative version", [](MixFixture& f) { f.version = -1; }, none, FMSG_FORMAT},
      {"24 mixers", same, at(68, 24), FMSG_FORMAT},
      {"7 returns", same, at(80, 7), FMSG_FORMAT},
      {"channels not the sum", same, at(72, 151), FMSG_FORMAT},
      {"block size not the product", same, at(92, 2550004), FMSG_FORMAT},
      {"huge input count", same, at(76, 0x7FFFFFF0), FMSG_FORMAT},
      {"no inputs", same, at(76, 0), FMSG_FORMAT},
      {"header only", same, [](std::vector<uint8_t>& b) { b.resize(256); }, FMSG_READ},
      {"short header", same, [](std::vector<uint8_t>& b) { b.resize(255); }, FMSG_READ},
      {"state count negative", [](MixFixture& f) { f.fx = {{1, "Comp", {1, 2}}}; }, at(fxTag + 16 + 4 + 128, -5), FMSG_FORMAT},
      {"state count past the end", [](MixFixture& f) { f.fx = {{1, "Comp", {1, 2}}}; }, at(fxTag + 16 + 4 + 128, 0x7FFFFFFF), FMSG_READ},
      {"file index 500", [](MixFixture& f) { f.fx = {{500, "Comp", {}}}; }, none, FMSG_FORMAT},
      {"patch slot 64", [](MixFixture& f) { f.patches = {{0, 0, 0, 64, 0, 0}}; }, none, FMSG_FORMAT},
      {"patch mixer 25", [](MixFixture& f) { f.patches = {{1, 25, 0, 0, 0, 0}}; }, none, FMSG_FORMAT},
      {"patch channel 150", [](MixFixture& f) { f.patches = {{0, 0, 150, 0, 0, 0}}; }, none, FMSG_FORMAT},
      {"solo bus 2", [](MixFixture& f) { f.patches = {{2, 0, 2, 0, 0, 0}}; }, none, FMSG_FORMAT},
      {"patch kind 3", [](MixFixture& f) { f.patches = {{3, 0, 0, 0, 0, 0}}; }, none, FMSG_FORMAT},
      {"33 groups", same, at(fxTag + 16 + 4 + 16 + 4 + 16, 33), FMSG_FORMAT},
      {"group size 153", same, at(fxTag + 16 + 4 + 16 + 4 + 16 + 4, 153), FMSG_FORMAT},
      {"group count negative", same, at(fxTag + 16 + 4 + 16 + 4 + 16, -1), FMSG_FORMAT},
      {"groups without end mark", same, at(fxTag + 16 + 4 + 16 + 4 + 21020 - 4, 0), FMSG_FORMAT},
      {"no latches and colours", [](MixFixture& f) { f.latches = false; }, none, FMSG_NONE},
      {"no colours", [](MixFixture& f) { f.colors = false; }, none, FMSG_NONE},
  };
  for (const Case& c : cases) {
    // Each case starts from a new fixture, so no change is carried over to the next.
    MixFixture f;
    c.change(f);
    std::vector<uint8_t> bytes = f.Build();
    c.damage(bytes);
    EXPECT_EQ(Parse(bytes), c.expected) << c.what;
  }
}

TEST_F(CodecTest, SessionHeaderValuesAndScenesAreChecked) {
  struct Case {
    const char* what;
    int index;  // settings word, or -1 for the scene section
    int32_t value;
    int expected;
  };
  // Most values lie just outside their range. The rate of 32000 shows that unusual rates pass, and
  // the next scene takes any number.
  const Case cases[] = {
      {"rate below range", 0, 2999, FMSG_FORMAT}, {"custom rate", 0, 32000, FMSG_NONE},
      {"18 bits", 1, 18, FMSG_FORMAT},            {"timecode 0", 2, 0, FMSG_FORMAT},
      {"timecode 9", 2, 9, FMSG_FORMAT},          {"sync 8", 8, 8, FMSG_FORMAT},
      {"note channel 16", 9, 16, FMSG_FORMAT},    {"next scene any", 13, 77, FMSG_NONE},
  };
  for (const Case& c : cases) {
    MixFixture f;
    f.session = true;
    f.settings[c.index] = c.value;
    EXPECT_EQ(Parse(f.Build(), MFK_SESSION), c.expected) << c.what;
  }
  MixFixture f;
  f.session = true;
  f.sceneCount = 2;
  std::vector<uint8_t> bytes = f.Build();
  // The scene section is found from the end of the file: behind it lie 21020 bytes of latches and
  // 15016 of colours, and it takes 24 + 3 * 176 = 552 bytes itself.
  const size_t sceneTag = bytes.size() - 21020 - 15016 - (24 + 3 * 176);
  // This proves the computed offset before bytes are changed there. A wrong offset would damage
  // another section and give a misleading result.
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(&bytes[sceneTag])), "SCENE DATA     ");
  ASSERT_EQ(Parse(bytes, MFK_SESSION), FMSG_NONE);
  ASSERT_EQ(image_->scenes.size(), 3u);
  EXPECT_STREQ(image_->scenes[1].name, "Scene 002");
  // Offset 16 is the record count and 20 the record size. A count of 60000 is within the allowed
  // range but needs more bytes than the file has, hence the read error. A size of 175 isn't the
  // 176 of a record.
  for (auto [offset, value, expected] : {std::tuple{16, 1000000, FMSG_FORMAT}, {16, -1, FMSG_FORMAT},
                                         {16, 60000, FMSG_READ}, {20, 175, FMSG_FORMAT}}) {
    std::vector<uint8_t> b = bytes;
    MixFixture::At(b, sceneTag + offset, value);
    EXPECT_EQ(Parse(b, MFK_SESSION), expected) << offset << " " << value;
  }
}

TEST_F(CodecTest, LabelColoursOutsideTheSixteenReadAsNone) {
  // The pairs cover both edges: -1 and 15 are the last valid values, -2 and 16 the first beyond
  // them, and these read as -1 like no colour at all.
  for (auto [stored, read] : {std::pair{-2, -1}, {16, -1}, {INT32_MIN, -1}, {-1, -1}, {0, 0}, {15, 15}}) {
    SCOPED_TRACE(stored);
    ClearAllLabelColors();
    MixFixture f;
    f.session = true;
    f.color = stored;
    const std::vector<uint8_t> bytes = f.Build();
    ASSERT_EQ(Parse(bytes, MFK_SESSION), FMSG_NONE);
    CommitMixImage(*image_, bytes.data());
    EXPECT_EQ(gLabelColors[0][0], read);
    EXPECT_EQ(gLabelColors[24][149], read);
  }
}

TEST_F(CodecTest, RepairsKeepOldFilesReadable) {
  MixFixture f;
  f.label = [](int, int fl) { return fl == 3 ? std::string(30, 'A') : std::string(); };
  // Row 1 starts 7 7 7 7 7 5 6 7 8 400. The first 7 stays and its repeats and the 400 go, so the
  // row begins 7, 5. The lost numbers 0 to 4 and 9 have to be put back somewhere.
  f.order = [](int m, int i) { return m == 1 ? (i < 5 ? 7 : i == 9 ? 400 : i) : i; };  // duplicates, out of range
  f.color = 99;
  f.groupFlag = 5;
  f.flowPre = 9;
  std::vector<uint8_t> bytes = f.Build();
  ASSERT_EQ(Parse(bytes), FMSG_NONE);
  // 30 characters are cut to 23, which leaves room for the terminating zero in the 24-byte field.
  EXPECT_EQ(std::strlen(image_->labels[0][3]), 23u);
  EXPECT_EQ(image_->colors[2][2], -1);
  // Flags above their range are brought down to the highest value: 5 becomes 1 for a group and 2
  // for a latch, and 9 becomes 1 for the signal flow.
  EXPECT_EQ(image_->groups[0][0], 1);
  EXPECT_EQ(image_->latches[0][0], 2);
  EXPECT_EQ(image_->preFxBeforeEqDyn[0], 1);
  std::vector<int32_t> row(image_->order[1], image_->order[1] + CHANNEL_COUNT);
  std::vector<int32_t> sorted = row;
  std::sort(sorted.begin(), sorted.end());
  // The sorted row must be 0, 1, 2 and so on, which proves that each channel occurs exactly once.
  for (int i = 0; i < CHANNEL_COUNT; ++i) ASSERT_EQ(sorted[i], i);
  EXPECT_EQ(row[0], 7);
  EXPECT_EQ(row[1], 5);
}

}  // namespace
