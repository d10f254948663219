// Scene files: the writer against the file layout byte for byte, the reader of every version
// with a converting read, the header read and rewrite of the Scene Properties window, and that
// a damaged file or a failed write leaves everything as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <thread>

#include "mix_file_fixture.h"
#include "scene_fixture.h"

namespace {

// Sets up console state in globals, writes or reads scene files through the console's own
// functions, and judges the outcome by bytes on disk, by the gScene buffers and by the message
// boxes collected in gMixBoxes. The expected bytes come from SceneFixture, which shares no code
// with the writer, so an error in the writer cannot hide itself. Damaged input is made by patching
// or cutting a good fixture image at computed offsets. The selection, both scopes and the selected
// row are globals shared by the tests, so they are reset before each test body runs. The write
// tests use forked children, because a size limit or a kill must not hit the test process itself.
constexpr size_t kMinimalSceneBytes = 2737884;

class SceneFileTest : public MixFileTest {
 protected:
  void SetUp() override {
    MixFileTest::SetUp();
    ClearSelection();
    gScenePropertiesScope = {};
    gRecallScope = {};
    SelectSceneRow(-1);
    // The scene folder is derived from the session path, so this path has to point into dir_
    // before a test asks for a scene by name or row.
    std::snprintf(gSessionPath, sizeof(gSessionPath), "%s", Path("Show.mxs").c_str());
    std::filesystem::create_directories(dir_ / "Scenes");
  }
  void TearDown() override {
    ClearSelection();
    MixFileTest::TearDown();
  }
  // The fixture that lays out the console as it stands.
  static SceneFixture FromConsole() {
    // The three lambdas read the console's globals when Build runs, not when this method returns.
    // A test can therefore keep one fixture, change parameters or labels, and build again to get
    // the new state. The flags and the fade time are copied here and stay as they were.
    SceneFixture f;
    f.param = [](int m, int fc, int p) { return gStoredParams[m][fc][p]; };
    f.label = [](int m, int fl) { return std::string(gChannelLabels[m][fl]); };
    f.order = [](int m, int i) { return gStripOrder[m][i]; };
    // Header offsets 196 to 199 hold the fade time as one 32-bit word, so those four indexes are
    // not flags and are skipped. A 1 written there would be part of a number.
    for (int b = 128; b <= 210; ++b)
      if ((b < 196 || b >= 200) && gScenePropertiesScope.flag[b]) f.flags.push_back(b);
    f.fadeMs = gScenePropertiesScope.fadeMs;
    return f;
  }
  static void AddScene(const char* name) {
    SceneRecord& r = gSceneTable[gSceneCount];
    // Fills the whole record with 0xFF first, so fields not set below hold a recognisable non-zero
    // pattern instead of leftovers from an earlier scene. The name is zeroed again before it is
    // written, which leaves no 0xFF behind its terminator. The caller must leave room in
    // gSceneTable, since the count is not checked against its size.
    std::memset(&r, 0xFF, sizeof(r));
    r.used = 1;
    std::memset(r.name, 0, sizeof(r.name));
    std::snprintf(r.name, SCENE_NAME_CHARS, "%s", name);
    ++gSceneCount;
  }
  std::string ScenePath(const char* name) const { return (dir_ / "Scenes" / (std::string(name) + ".scn")).string(); }
};

// ---- Writer --------------------------------------------------------------------------------------

TEST_F(SceneFileTest, WriterBytesEqualTheLayout) {
  // The minimal file: no selection, no plug-ins.
  gScenePropertiesScope.flag[128] = gScenePropertiesScope.flag[145] = gScenePropertiesScope.flag[167] = 1;
  gScenePropertiesScope.flag[210] = 1;
  gScenePropertiesScope.fadeMs = 2500;
  std::snprintf(gChannelLabels[0][3], LABEL_CHARS, "Snare");
  gStoredParams[4][9][CP_IN_FADER] = 222;
  std::vector<uint8_t> written;
  BuildSceneFile(written);
  // The size adds up as header 4,200, template 16 + 2,550,000, plug-in block 16 + 60,000 + 4,
  // labels 16 + 93,600, strip order 16 + 15,000 and colours 16 + 15,000, together 2,737,884. The
  // 60,000 comes from empty lists: 25 mixers, 150 channels and 2 kinds, each with two end marks of
  // 4 bytes.
  EXPECT_EQ(written.size(), kMinimalSceneBytes);
  EXPECT_TRUE(written == FromConsole().Build());
  EXPECT_EQ(SceneFixture::Get(written, 100), 0);
  // The partial set is one byte per mixer and channel, 25 * 150 = 3,750 bytes from offset 256, so
  // it ends just before 4006.
  EXPECT_TRUE(std::all_of(written.begin() + 256, written.begin() + 4006, [](uint8_t b) { return b == 0; }));

  // Three pre effects on FOH input 6 and none after: their entries, the end, their states, the
  // end, then the empty post lists. The count at 100 is the partial bytes set.
  Place(0, 0, 5, 0, 0, 11);
  Place(0, 0, 5, 1, 2, 12);
  Place(0, 0, 5, 2, 1, 13);
  gSelection[0][0] = gSelection[0][2] = gSelection[7][130] = 1;
  gSelectionCount = 1;  // a stale count is not what the header takes
  gLabelColors[3][4] = 9;
  BuildSceneFile(written);
  SceneFixture f = FromConsole();
  f.partialCount = 3;
  f.partials = {{0, 0}, {0, 2}, {7, 130}};
  f.color = -1;
  for (int k = 0; k < 3; ++k) {
    const int32_t choice = k == 0 ? 0 : k == 1 ? 2 : 1;
    // Mirrors the three Place calls above: slots 0, 1, 2 hold choices 0, 2, 1 and instances 11,
    // 12, 13. The choices are deliberately not in slot order, so a writer that mixed up the two
    // numbers would produce different bytes.
    f.fx.push_back({0, 0, 5, k, choice, 11 + k, gFxChoiceNames[choice], "state of " + std::string(gFxChoiceNames[choice])});
  }
  std::vector<uint8_t> expected = f.Build();
  // The fixture gives every channel the same colour, so the single differing one is patched in.
  // Colours are the last section, which lets the offset be counted from the end: mixer 3, channel
  // 4 is word 3 * 150 + 4 = 454 of 3,750, hence 3,296 words before the end.
  SceneFixture::At(expected, expected.size() - 4 * (25 * 150 - (3 * 150 + 4)), 9);
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);

  // An unavailable effect is left out; the slots stay packed.
  Place(1, 2, 7, 0, FX_UNAVAILABLE + 4, 20);
  Place(1, 2, 7, 1, 1, 21);
  BuildSceneFile(written);
  // The surviving effect sat in slot 1 of the console but is expected in slot 0 of the file, with
  // its choice 1 and instance 21 unchanged.
  f.fx.push_back({1, 2, 7, 0, 1, 21, gFxChoiceNames[1], "state of Tarnel_FX_Echo64"});
  expected = f.Build();
  // Build lays out all colours afresh, so the patch has to be repeated. Counting from the end
  // still finds the word although the plug-in block in front has grown.
  SceneFixture::At(expected, expected.size() - 4 * (25 * 150 - (3 * 150 + 4)), 9);
  EXPECT_TRUE(written == expected);
}

// ---- Reader ----------------------------------------------------------------------------------

TEST_F(SceneFileTest, LabelColoursOutsideTheSixteenReadAsNone) {
  // Covers both sides of each limit: -1 and 0 at the low end, 15 and 16 at the high end, plus
  // values far below. Checking the first and the last channel shows that the whole table is
  // converted.
  for (auto [stored, read] : {std::pair{-2, -1}, {16, -1}, {INT32_MIN, -1}, {-1, -1}, {0, 0}, {15, 15}}) {
    SCOPED_TRACE(stored);
    SceneFixture f;
    f.color = stored;
    ASSERT_EQ(WriteMixFile(Path("c.scn").c_str(), f.Build()), FMSG_NONE);
    ASSERT_EQ(ReadSceneFile(Path("c.scn").c_str()), 0);
    EXPECT_EQ(gSceneLabelColors[0][0], read);
    EXPECT_EQ(gSceneLabelColors[24][149], read);
  }
}

TEST_F(SceneFileTest, EveryVersionReadsWhatItHoldsAndTheLiveValuesStandInForTheRest) {
  // The live console gets values that differ from the file's and from the defaults: colour 3,
  // label "Live" and two swapped strips. When an older file lacks a section, these values show
  // that the buffer was filled from the console and not with zeros.
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) gLabelColors[m][c] = 3;
  std::snprintf(gChannelLabels[0][0], LABEL_CHARS, "Live");
  std::swap(gStripOrder[0][0], gStripOrder[0][1]);
  struct Case {
    int32_t version;
    bool labels, colors, fx, partialBytes;
  };
  for (const Case& k : {Case{15, true, true, true, true}, Case{14, true, true, true, true}, Case{13, true, false, true, true},
                        Case{12, true, false, true, false}, Case{11, false, false, true, false},
                        Case{10, false, false, false, false}}) {
    SCOPED_TRACE(k.version);
    SceneFixture f;
    f.version = k.version;
    // With 8 inputs a file has 38 channels, so its partial bytes take 25 * 38 = 950 and fit behind
    // offset 256. The other versions use the full 150 channels.
    f.inputs = k.version >= 13 && k.version < 15 ? 8 : 120;  // the 2850-byte header holds 103 channels
    f.param = [](int m, int fc, int p) { return p == CP_IN_FADER && fc == 1 ? 300 + m : 0; };
    f.label = [](int, int fl) { return "File " + std::to_string(fl); };
    // Reverses the strip order, so with 150 channels the first strip is 149, a value that neither
    // the live order nor an identity order would give.
    f.order = [&](int, int i) { return f.Channels() - 1 - i; };
    f.color = 7;
    f.flags = {132, 167, 194, 195, 203, 207};
    f.fadeMs = 1200;
    f.partialCount = 2;
    // File channel f.inputs is the first return, whatever the input count. With 8 inputs it is
    // channel 8 in the file and must land on FIRST_RETURN in the console, which shows that
    // channels are mapped by kind and not by plain index.
    f.partials = {{0, 1}, {3, f.inputs}};
    f.fx = {{0, 0, 1, 0, 2, 5, "comp", "xyz"}};
    ASSERT_EQ(WriteMixFile(Path("v.scn").c_str(), f.Build()), FMSG_NONE);
    gMixBoxes.clear();
    ASSERT_EQ(ReadSceneFile(Path("v.scn").c_str()), 0);
    EXPECT_TRUE(gMixBoxes.empty());
    EXPECT_EQ(gSceneParams[2][1][CP_IN_FADER], 302);
    EXPECT_EQ(gSceneChannelPresent[1], 1);
    // Console input 101 exists in a file of 120 inputs but not in one of 8, so the presence table
    // tells a recall which channels the file has values for.
    EXPECT_EQ(gSceneChannelPresent[100], f.inputs > 100 ? 1 : 0);
    EXPECT_EQ(gRecallScope.fadeMs, 1200);
    EXPECT_EQ(gScenePartialCount, 2);
    EXPECT_EQ(gScenePartials[0][1], 1);
    EXPECT_EQ(gScenePartials[3][FIRST_RETURN], 1) << "the file's return 1 is the console's";
    EXPECT_EQ(gRecallScope.flag[194], k.labels ? 1 : 0);
    EXPECT_EQ(gRecallScope.flag[195], k.version >= 12 ? 1 : 0);
    EXPECT_EQ(gRecallScope.flag[203], k.labels ? 1 : 0) << "a file without labels recalls none";
    // A version 10 file has no plug-in block, so the plug-in flag is expected to be cleared even
    // though the file sets it. Otherwise a recall would look for effects that were not read.
    EXPECT_EQ(gRecallScope.flag[132], k.fx ? 1 : 0);
    EXPECT_EQ(gSceneLabelsRead, k.labels ? 1 : 0);
    EXPECT_STREQ(gSceneLabels[0][0], k.labels ? "File 0" : "Live");
    if (k.labels && f.inputs == 120) {
      EXPECT_EQ(gSceneStripOrder[0][0], 149);
    } else if (!k.labels) {
      // Files before version 12 carry no order section, so the first strip is 1, the result of the
      // swap on the live console.
      EXPECT_EQ(gSceneStripOrder[0][0], 1);
    }
    EXPECT_EQ(gSceneLabelColors[0][1], k.colors ? 7 : 3);
    EXPECT_EQ(gSceneFxDataOffset != 0, k.fx);
    if (k.fx) {
      ASSERT_EQ(gSceneFxLists.size(), 1u);
      EXPECT_EQ(gSceneFxLists[0].channel, 1);
      ASSERT_EQ(gSceneFxLists[0].states.size(), 1u);
      // States are kept as offsets into gSceneFileBytes rather than as copies, so that buffer must
      // stay unchanged for as long as the lists are used.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(gSceneFileBytes.data() + gSceneFxLists[0].states[0].offset), 3),
                "xyz");
    }
  }
}

TEST_F(SceneFileTest, AConvertedFilesPlugInBlockIsWalkedWithItsOwnChannelCount) {
  SceneFixture f;
  f.inputs = 4;  // 34 channels: file channel 4 is return 1, 10 is output 1
  f.flags = {133, 151, 160, 167};
  f.fx = {{1, 0, 4, 0, 1, 8, "Tarnel_FX_Echo64", "r"}, {1, 2, 10, 3, 0, 9, "Tarnel_FX_Eq64", "o"},
          {1, 2, 10, 7, 2, 9, "Comp", "p"}};  // slots rising with a gap
  ASSERT_EQ(WriteMixFile(Path("c.scn").c_str(), f.Build()), FMSG_NONE);
  ASSERT_EQ(ReadSceneFile(Path("c.scn").c_str()), 0);
  ASSERT_EQ(gSceneFxLists.size(), 2u);
  EXPECT_EQ(gSceneFxLists[0].channel, FIRST_RETURN);
  EXPECT_EQ(gSceneFxLists[1].mixer, 2);
  EXPECT_EQ(gSceneFxLists[1].channel, FIRST_OUTPUT);
  EXPECT_EQ(gSceneFxLists[1].entries.size(), 2u);
  // The file has inputs 0 to 3, so console input 5 is absent, while the last output is present
  // because outputs are mapped from file channels 10 to 33.
  EXPECT_EQ(gSceneChannelPresent[5], 0);
  EXPECT_EQ(gSceneChannelPresent[FIRST_OUTPUT + 23], 1);
}

// The damaged-file table: each file gives its message, and neither the console nor the scene
// buffers a recall reads change.
TEST_F(SceneFileTest, DamagedFilesChangeNothing) {
  SceneFixture f;
  f.flags = {132, 133, 167, 194, 203};
  f.param = [](int m, int fc, int p) { return p == CP_IN_FADER ? (m + fc) % 300 : 0; };
  f.fx = {{0, 0, 0, 0, 0, 1, "Tarnel_FX_Eq64", "abcd"}, {0, 0, 0, 1, 1, 2, "Tarnel_FX_Echo64", "ef"}};
  const std::vector<uint8_t> good = f.Build();
  ASSERT_EQ(WriteMixFile(Path("good.scn").c_str(), good), FMSG_NONE);
  ASSERT_EQ(ReadSceneFile(Path("good.scn").c_str()), 0);
  // Joins all the buffers into one byte string, so a single comparison shows whether a failed read
  // touched any of them. The file bytes are included because the plug-in lists point into them.
  auto sceneBuffers = [] {
    std::vector<uint8_t> s(reinterpret_cast<const uint8_t*>(&gSceneParams[0][0][0]),
                           reinterpret_cast<const uint8_t*>(&gSceneParams[0][0][0]) + sizeof(ParamPlane));
    for (const auto& [p, n] : std::initializer_list<std::pair<const void*, size_t>>{
             {&gRecallScope, sizeof gRecallScope}, {gScenePartials, sizeof gScenePartials}, {gSceneLabels, sizeof gSceneLabels},
             {gSceneStripOrder, sizeof gSceneStripOrder}, {gSceneLabelColors, sizeof gSceneLabelColors},
             {&gSceneFxDataOffset, sizeof gSceneFxDataOffset}, {&gScenePartialCount, 4}})
      s.insert(s.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    s.insert(s.end(), gSceneFileBytes.begin(), gSceneFileBytes.end());
    return s;
  };
  const ConsoleSnapshot console = ConsoleSnapshot::Take();
  // Taken after a successful read, so the buffers hold real content. A reader that cleared or
  // partly filled them before finding the damage would be noticed.
  const std::vector<uint8_t> buffers = sceneBuffers();

  // The plug-in block starts right after the template, at 4,200 + 16 + 2,550,000 = 2,554,216. The
  // start of the labels depends on the size of that block and is therefore taken from header
  // offset 104.
  const size_t fx = 4200 + 16 + 2550000, labels = static_cast<size_t>(SceneFixture::Get(good, 104));
  struct Row {
    std::string what;
    std::vector<uint8_t> bytes;
    int message;
  };
  std::vector<Row> rows;
  auto cut = [&](const char* what, size_t at) {
    rows.push_back({what, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at)), FMSG_READ});
  };
  auto mutated = [&](const char* what, size_t offset, int32_t v, int message) {
    std::vector<uint8_t> b = good;
    SceneFixture::At(b, offset, v);
    rows.push_back({what, b, message});
  };
  cut("short header", 4199);
  cut("inside the template", 100000);
  cut("after the template", fx);
  cut("inside the plug-in block", fx + 100);
  cut("before the labels", labels);
  // The colour section is a 16-byte tag and 3,750 words, 15,016 bytes in all, so this cut leaves a
  // file that ends exactly where the order section ends.
  cut("before the colours", good.size() - 15016);
  cut("inside the colours", good.size() - 4);
  mutated("magic", 0, 0x58585858, FMSG_FORMAT);
  mutated("version 16", 64, 16, FMSG_FORMAT);
  mutated("mixer count", 68, 24, FMSG_FORMAT);
  mutated("label bytes", 96, 93604, FMSG_FORMAT);
  mutated("template tag", 4200, 0x5849554D, FMSG_FORMAT);
  mutated("labels past the end", 104, static_cast<int32_t>(good.size()), FMSG_READ);
  mutated("labels inside the plug-in block", 104, static_cast<int32_t>(fx + 16), FMSG_FORMAT);
  mutated("labels negative", 104, -5, FMSG_FORMAT);
  // An entry is six 32-bit words and a 128-byte name, 152 bytes. From its start, kind is at 0,
  // mixer at 4, channel at 8, slot at 12 and choice at 16, and the rows below reach the fields
  // through these offsets.
  mutated("entry of another mixer", fx + 16 + 4, 3, FMSG_FORMAT);
  mutated("entry of the post list", fx + 16, 1, FMSG_FORMAT);
  mutated("falling slot", fx + 16 + 152 + 12, 0, FMSG_FORMAT);
  mutated("choice past the table", fx + 16 + 16, 500, FMSG_FORMAT);
  // Skips the block's tag, both entries and the -1 that ends them. In the state record found here,
  // the byte length is the fourth word, at offset 12.
  const size_t state = fx + 16 + 2 * 152 + 4;
  // 0x7FFFFFF0 added to a position past 2.5 million no longer fits in a signed 32-bit number, so a
  // bounds check done in that width would wrap and accept it. The next row uses a length that does
  // not overflow but still runs past the end, and expects the other message.
  mutated("state past the end", state + 12, 0x7FFFFFF0, FMSG_FORMAT);
  mutated("state longer than the file", state + 12, static_cast<int32_t>(good.size()), FMSG_READ);
  mutated("negative state", state + 12, -2, FMSG_FORMAT);
  mutated("block end", labels - 4, 7, FMSG_FORMAT);
  mutated("order tag", labels + 16 + 93600, 0x41414141, FMSG_FORMAT);
  {
    SceneFixture many = f;
    many.fx.clear();
    for (int k = 0; k < 64; ++k) many.fx.push_back({0, 1, 2, k, 0, k, "Tarnel_FX_Eq64", ""});
    rows.push_back({"64 entries", many.Build(), FMSG_FORMAT});
    SceneFixture wide = f;
    wide.version = 13;
    // 150 channels need 3,750 partial bytes, but a version 13 header has only 2,850 - 256 = 2,594
    // behind offset 256, so such a file contradicts itself.
    rows.push_back({"version 13 with 150 channels", wide.Build(), FMSG_FORMAT});
    SceneFixture old = f;
    old.version = 12;
    old.partialCount = 1;
    old.partials = {{0, 150}};
    rows.push_back({"selected channel out of range", old.Build(), FMSG_FORMAT});
    old.partials = {{25, 1}};
    rows.push_back({"selected mixer out of range", old.Build(), FMSG_FORMAT});
    old.partials = {{0, 1}};
    // Each selected channel takes 8 bytes, so 1 << 28 of them make 2,147,483,648 bytes, one more
    // than a signed 32-bit size can hold. The count must be refused before it is used as a length.
    old.partialCount = 1 << 28;
    rows.push_back({"selection count past the end", old.Build(), FMSG_READ});
    old.partialCount = 1;
    std::vector<uint8_t> b = old.Build();
    b.resize(256 + 16 + 2550000);
    rows.push_back({"version 12 cut after the template", b, FMSG_READ});
  }
  rows.push_back({"missing", {}, FMSG_OPEN});

  for (const Row& row : rows) {
    const std::string path = Path("bad.scn");
    std::filesystem::remove(path);
    if (row.message != FMSG_OPEN) WriteBytes(path, row.bytes);
    gMixBoxes.clear();
    EXPECT_EQ(ReadSceneFile(path.c_str()), 1) << row.what;
    ASSERT_EQ(gMixBoxes.size(), 1u) << row.what;
    EXPECT_EQ(gMixBoxes[0], FileMessageText(row.message)) << row.what;
    EXPECT_TRUE(ConsoleSnapshot::Take() == console) << row.what;
    EXPECT_TRUE(sceneBuffers() == buffers) << row.what;
  }

  // A damaged plug-in block is only the recall's concern when it recalls plug-ins.
  SceneFixture plain = f;
  // Leaves out flags 132 and 133, so the recall takes no plug-ins. The same mixer damage that
  // fails above is then accepted, and an offset of 0 marks the block as not read.
  plain.flags = {167, 145};
  std::vector<uint8_t> b = plain.Build();
  SceneFixture::At(b, fx + 16 + 4, 3);
  WriteBytes(Path("plain.scn"), b);
  EXPECT_EQ(ReadSceneFile(Path("plain.scn").c_str()), 0);
  EXPECT_EQ(gSceneFxDataOffset, 0u);
}

// ---- Header of the Scene Properties window ---------------------------------------------------

TEST_F(SceneFileTest, TheHeaderGivesThePropertiesRowsAndARewriteTouchesOnlyItsBytes) {
  AddScene("Verse");
  SelectSceneRow(0);
  gSelection[0][0] = gSelection[0][2] = 1;
  gScenePropertiesScope.fadeMs = 750;
  ASSERT_EQ(WriteSceneFile(ScenePath("Verse").c_str()), 0);
  gScenePropertiesScope = {};
  ASSERT_EQ(ReadSceneHeader(0), 0);
  EXPECT_EQ(gSceneVersion, 15);
  EXPECT_EQ(gScenePropertiesScope.fadeMs, 750);
  std::vector<std::string> lines(gScenePropertyRows.line, gScenePropertyRows.line + gScenePropertyRows.count);
  EXPECT_EQ(lines, (std::vector<std::string>{"Partial", "FOH Mixer - - - - Chan 01", "FOH Mixer - - - - Chan 03"}));
  EXPECT_STREQ(gScenePropertyRows.fade, "750");

  // Flag 195 names every mixer; MON mixers, returns and outputs have their own lines.
  const std::vector<uint8_t> before = ReadBytes(ScenePath("Verse"));
  gScenePropertiesScope.flag[195] = 1;
  gScenePropertiesScope.flag[131] = 1;
  // The fade time is set through the text of the window row, not through the scope's number. The
  // 3000 found at offset 196 below shows that the rewrite parses this text.
  std::snprintf(gScenePropertyRows.fade, sizeof gScenePropertyRows.fade, "%s", "3000");
  gScenePartials[0][2] = 0;
  gScenePartials[4][FIRST_RETURN + 1] = gScenePartials[12][FIRST_OUTPUT + 9] = 1;
  gScenePartialsChanged = 1;
  WriteSceneHeader();
  EXPECT_EQ(gScenePartialsChanged, 0);
  const std::vector<uint8_t> after = ReadBytes(ScenePath("Verse"));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i]) {
      // The allowed ranges are the partial count, the flags with the fade time among them, and the
      // 3,750 partial bytes. A difference elsewhere means the rewrite disturbed scene data.
      ASSERT_TRUE((i >= 100 && i < 104) || (i >= 128 && i <= 210) || (i >= 256 && i < 4006)) << "byte " << i;
    }
  }
  EXPECT_EQ(SceneFixture::Get(after, 100), 3);
  EXPECT_EQ(SceneFixture::Get(after, 196), 3000);
  ASSERT_EQ(ReadSceneHeader(0), 0);
  lines.assign(gScenePropertyRows.line, gScenePropertyRows.line + gScenePropertyRows.count);
  // Row texts count from 1: channel index 0 is "Chan 01", and FIRST_OUTPUT + 9 is "Chan Out 10".
  // MON mixers show their index as it is, since index 0 is FOH.
  EXPECT_EQ(lines, (std::vector<std::string>{"Partial", "All Mixers - - - - Chan 01", "MON Mixer 04 - Chan Rtn 02",
                                             "MON Mixer 12 - Chan Out 10"}));

  // No selection: "All"; no selected row: nothing.
  ClearSelection();
  ASSERT_EQ(WriteSceneFile(ScenePath("Verse").c_str()), 0);
  ASSERT_EQ(ReadSceneHeader(1), 0);
  EXPECT_EQ(gScenePropertyRows.count, 1);
  EXPECT_STREQ(gScenePropertyRows.line[0], "All");
  SelectSceneRow(-1);
  gMixBoxes.clear();
  EXPECT_EQ(ReadSceneHeader(0), 1);
  EXPECT_EQ(gMixBoxes, std::vector<std::string>{"No Currently Selected Item(s)!"});

  // An old file's header: its partial set comes from its own section.
  SceneFixture old;
  old.version = 12;
  old.partialCount = 1;
  old.partials = {{2, 121}};
  WriteBytes(ScenePath("Verse"), old.Build());
  SelectSceneRow(0);
  ASSERT_EQ(ReadSceneHeader(0), 0);
  EXPECT_EQ(gSceneVersion, 12);
  lines.assign(gScenePropertyRows.line, gScenePropertyRows.line + gScenePropertyRows.count);
  EXPECT_EQ(lines, (std::vector<std::string>{"Partial", "MON Mixer 02 - Chan Rtn 02"}));
  // Its rewrite stores a changed partial set in that section; the labels behind it still read.
  old.label = [](int, int fl) { return "L" + std::to_string(fl); };
  WriteBytes(ScenePath("Verse"), old.Build());
  ASSERT_EQ(ReadSceneHeader(0), 0);
  gScenePartials[2][121] = 0;
  // The set grows from one channel to three, so the section behind the template needs 16 more
  // bytes. The blocks after it move by that much, and the label offset in the header has to
  // follow, which the full read below checks.
  gScenePartials[0][4] = gScenePartials[9][FIRST_OUTPUT] = gScenePartials[9][FIRST_OUTPUT + 1] = 1;
  gScenePartialsChanged = 1;
  WriteSceneHeader();
  ASSERT_EQ(ReadSceneFile(ScenePath("Verse").c_str()), 0);
  EXPECT_EQ(gScenePartialCount, 3);
  EXPECT_EQ(gScenePartials[2][121], 0);
  EXPECT_EQ(gScenePartials[0][4], 1);
  EXPECT_EQ(gScenePartials[9][FIRST_OUTPUT + 1], 1);
  EXPECT_STREQ(gSceneLabels[0][7], "L7");
}

// Scene files sit beside the current session, not in a folder a copy was saved into.
TEST_F(SceneFileTest, SceneFilesLiveInTheCurrentSessionsFolder) {
  // Points the session folder somewhere else than the session path, so the expected result can
  // only come from the path. An empty path has no folder to offer, and the lookup fails.
  std::snprintf(gSessionFolder, sizeof gSessionFolder, "%s/elsewhere/", dir_.c_str());
  char path[MAX_PATH];
  ASSERT_TRUE(SceneFilePath("Chorus", path));
  EXPECT_EQ(std::string(path), ScenePath("Chorus"));
  gSessionPath[0] = '\0';
  EXPECT_FALSE(SceneFilePath("Chorus", path));
}

// ---- Failed and killed writes ------------------------------------------------------------------

TEST_F(SceneFileTest, AFailedOrKilledWriteLeavesTheOldFileWhole) {
  const std::string path = ScenePath("Kept");
  std::vector<uint8_t> images[2];
  for (int v = 0; v < 2; ++v) {
    gStoredParams[0][0][CP_IN_FADER] = 100 + v;
    BuildSceneFile(images[v]);
  }
  // The loop above ended with the fader at 101, so the file now on disk equals images[1].
  ASSERT_EQ(WriteSceneFile(path.c_str()), 0);
  ASSERT_TRUE(ReadBytes(path) == images[1]);

  // A disk that fills up half way: the write is reported and the old file stays.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exceeding the file size limit raises SIGXFSZ, which would end the child. When the signal is
    // ignored, the write call fails instead and the writer's own error path runs. The limit of 1
    // MiB is below the 2.7 MB a scene needs.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    // A different fader value makes the new image differ from the old one, so a file that had been
    // replaced would be noticed by the parent.
    gStoredParams[0][0][CP_IN_FADER] = 100;
    const int32_t result = WriteSceneFile(path.c_str());
    // The parent sees none of the child's memory, so the verdict travels as the exit status. _exit
    // skips the exit handlers and the test's TearDown, which would otherwise act on the parent's
    // files.
    _exit(result == 1 && gMixBoxes.size() == 1 && gMixBoxes[0] == FileMessageText(FMSG_WRITE) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(ReadBytes(path) == images[1]);

  gMixBoxes.clear();
  EXPECT_EQ(WriteSceneFile(Path("missing/x.scn").c_str()), 1);
  EXPECT_EQ(gMixBoxes, std::vector<std::string>{FileMessageText(FMSG_CREATE)});

  std::mt19937 rng(5);
  for (int round = 0; round < 5; ++round) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Alternates between the two known images until killed, so the kill can land at any stage of
      // a write.
      for (int v = 0;; v ^= 1) {
        gStoredParams[0][0][CP_IN_FADER] = 100 + v;
        WriteSceneFile(path.c_str());
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 150));
    kill(writer, SIGKILL);
    // Waits until the writer is really gone before reading, so the file can no longer change under
    // the comparison.
    waitpid(writer, &status, 0);
    const std::vector<uint8_t> now = ReadBytes(path);
    EXPECT_TRUE(now == images[0] || now == images[1]) << "round " << round << ": " << now.size() << " bytes";
  }
}

}  // namespace
