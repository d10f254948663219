// The function-key layout files: save and open through the dialogs and the default files, the
// trailer and short-file lengths, version-10 files, the damaged-file table, values outside
// their domains, cancelled dialogs and questions, clearing, and failed writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
// Tests saving, opening and clearing function-key layout files, with real files in a temporary
// folder and hooks in place of message boxes and file dialogs. A test sets the answer and the
// chosen path in these globals, calls the load or save functions, then compares the records, the
// file bytes and the boxes recorded. In those calls the first argument is 1 for the default file
// and 0 for a dialog, and the second picks the main (0) or alternate (1) set. SetUp loads both
// sets from missing files, which yields the defaults that later checks compare against.
std::vector<std::string> gSaid;    // "caption|text" of each box shown
// Returned for every box shown until a test changes it, so one value answers questions and
// warnings alike.
int gBoxAnswer = MBR_OK;
std::string gChosenPath;           // what the file dialogs choose; empty = cancel
std::vector<std::string> gTitles;  // the dialogs' titles

// Written as the box hook records it, caption and text joined by a bar, so it can be compared with
// gSaid directly.
constexpr char kNotAnFKeyFile[] =
    "WARNING!|Trouble Reading File!\nThe File Is Damaged Or Not An F-Key File.\nThe F-Key Layouts Were Not Changed.";

class FKeyFileTest : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running at once apart. The trailing
  // slash is needed because Path only appends the file name.
  void SetUp() override {
    folder_ = "/tmp/kuv_fkey_test_" + std::to_string(getpid()) + "/";
    ::mkdir(folder_.c_str(), 0700);
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", folder_.c_str());
    gSaid.clear();
    gTitles.clear();
    gBoxAnswer = MBR_OK;
    gChosenPath.clear();
    // Neither hook captures anything, which is why the answers and recordings live in globals and
    // not in the fixture.
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gSaid.push_back(std::string(caption) + "|" + text);
      return gBoxAnswer;
    };
    // The title is recorded before the cancel check, so cancelled dialogs count too. Returning 0
    // means cancelled, and the path buffer is then left untouched.
    gFileDialogHook = [](int, const char* title, char* path) {
      gTitles.push_back(title);
      if (gChosenPath.empty()) return 0;
      std::snprintf(path, MAX_PATH, "%s", gChosenPath.c_str());
      return 1;
    };
    // Both sets start from their (missing) default files, as at start-up.
    std::memset(gFKeyRecords, 0, sizeof gFKeyRecords);
    LoadFKeyFile(1, 0);
    LoadFKeyFile(1, 1);
    // Taken from the loaded record and not written out here, because the default layouts depend on
    // the screen size.
    defaults_ = gFKeyRecords[0];
  }
  // rmdir removes only an empty folder, so a file name newly used by a test has to join this list.
  // std::remove also deletes the empty folder dir.fky.
  void TearDown() override {
    for (const char* name : {"KUV64.fky", "KUV64_Alt.fky", "other.fky", "dir.fky"}) {
      std::remove((folder_ + name).c_str());
    }
    ::rmdir(folder_.c_str());
    gShowMessageBoxHook = nullptr;
    gFileDialogHook = nullptr;
    std::memset(gFKeyRecords, 0, sizeof gFKeyRecords);
    gFKeyDialogFolder[0] = gFKeyDialogName[0] = '\0';
    gProgramFolder[0] = '\0';
  }
  std::string Path(const char* name) const { return folder_ + name; }
  void WriteBytes(const std::vector<uint8_t>& bytes, const char* name) {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A missing file reads as an empty vector, so callers check the size before they look at the
  // bytes.
  std::vector<uint8_t> Read(const char* name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // A record whose slots differ from the defaults everywhere a test looks.
  static FKeyRecord Marked(int32_t mark) {
    // Starts from whatever the main record holds at the time of the call, so the marked records
    // have to be made before that record is replaced.
    FKeyRecord r = gFKeyRecords[0];
    // Slot 0 keeps its values because a save captures the current layout into it.
    for (int s = 1; s < FKEY_SLOTS; ++s) {
      r.focusKind[s] = WK_SCENES;
      // The remainder keeps the value in the range a load accepts. Mark 31 gives slot 4 hot
      // channel 35.
      r.hotChannel[s] = (mark + s) % CHANNEL_COUNT;
      r.currentMixer[s] = (mark + s) % MIXER_COUNT;
      r.restoreScroll[s] = 0;
      r.restoreFirstChannel[s] = r.recallMixer[s] = r.recallHotChannel[s] = 1;
      r.views[FKV_WIDE].shown[s] = FKEY_SHOWN;
      r.views[FKV_WIDE].x[s] = mark;
      r.views[FKV_WIDE].firstChannel[s] = 120;
      // Lets a test tell which record a value came from: mark 5 gives 305.
      r.windows[FKW_IOIH].width[s] = 300 + mark;
    }
    return r;
  }
  // Comparing bytes is exact here: 36 bytes of header and version plus 132 arrays of 13 int32
  // values make the full 6900, with no padding between.
  static bool Same(const FKeyRecord& a, const FKeyRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
  std::string folder_;
  FKeyRecord defaults_;
};

std::vector<uint8_t> Bytes(const FKeyRecord& r) {
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + sizeof r);
}

TEST_F(FKeyFileTest, BothSetsSaveAndOpenThroughTheDialogsAndTheDefaultFiles) {
  EXPECT_TRUE(gSaid.empty()) << "missing default files are silent";
  // The length is given because the text ends in a zero byte: 22 characters of name, 9 spaces and
  // the zero make 32.
  EXPECT_EQ(std::string(gFKeyRecords[0].header, 32), std::string("BRENNOVAX F-KEY STRUCT         \0", 32));
  EXPECT_EQ(gFKeyRecords[0].version, 11);

  // Both are built before either is stored, since Marked copies the main record.
  const FKeyRecord main = Marked(7), alternate = Marked(31);
  gFKeyRecords[0] = main;
  gFKeyRecords[1] = alternate;
  gChosenPath = Path("other.fky");
  SaveFKeyFile(0, 1);
  const std::vector<uint8_t> file = Read("other.fky");
  ASSERT_EQ(file.size(), 6900u);
  // Compared with the record as it stands after the save, which has changed slot 0.
  EXPECT_EQ(file, BuildFKeyFile(gFKeyRecords[1]));
  // The version follows the 32-byte header as a little-endian int32, so 11 appears as 0b 00 00 00.
  EXPECT_EQ(std::memcmp(file.data(), "BRENNOVAX F-KEY STRUCT         \0\x0b\0\0\0", 36), 0);
  EXPECT_TRUE(gSaid.empty());
  const FKeyRecord saved = gFKeyRecords[1];  // slot 0 as the save captured it

  // Opened into the main set: the main record becomes the file, the alternate stays.
  gFKeyRecords[1] = Marked(2);
  const FKeyRecord alternateKept = gFKeyRecords[1];  // Marked reads the main record, which the open changes
  EXPECT_EQ(LoadFKeyFile(0, 0), 0);
  EXPECT_TRUE(Same(gFKeyRecords[0], saved));
  EXPECT_TRUE(Same(gFKeyRecords[1], alternateKept));
  EXPECT_EQ(gTitles, (std::vector<std::string>{"Save F-Key File", "Open F-Key File"}));
  EXPECT_STREQ(gFKeyDialogName, "other.fky");
  // A search limited to position 0 tests for a prefix. The folder's trailing slash is cut off so
  // that the dialog folder may be stored with or without one.
  EXPECT_EQ(std::string(gFKeyDialogFolder).rfind(folder_.substr(0, folder_.size() - 1), 0), 0u);

  // "Save Default" asks once and writes both default files, which start-up reads back.
  gFKeyRecords[0] = main;
  gFKeyRecords[1] = alternate;
  SaveDefaultFKeyFiles();
  EXPECT_EQ(gSaid, std::vector<std::string>{"NOTICE!|Save Current F-Key Settings As The Default?"});
  // Copied after the save, again because of slot 0.
  const FKeyRecord savedMain = gFKeyRecords[0], savedAlternate = gFKeyRecords[1];
  // With both records wiped, a match below can come only from the files.
  std::memset(gFKeyRecords, 0, sizeof gFKeyRecords);
  EXPECT_EQ(LoadFKeyFile(1, 0), 0);
  EXPECT_EQ(LoadFKeyFile(1, 1), 0);
  EXPECT_TRUE(Same(gFKeyRecords[0], savedMain));
  EXPECT_TRUE(Same(gFKeyRecords[1], savedAlternate));
  // 35 belongs to the alternate record. The main one, with mark 7, would give 11, so this shows
  // the sets were not swapped.
  EXPECT_EQ(gFKeyRecords[1].hotChannel[4], (31 + 4) % CHANNEL_COUNT);
}

TEST_F(FKeyFileTest, TheTrailerIsAcceptedAndAShortFileKeepsTheDefaultsPastItsEnd) {
  FKeyRecord marked = Marked(9);
  // Slot 0 carries no mark, so this gives the cut inside this field a file value that differs from
  // the default.
  marked.mainMaximized[0] = FKEY_MAXIMIZED;
  std::vector<uint8_t> whole = BuildFKeyFile(marked);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Only whole int32 values count: a file of 6899 bytes keeps 6896, and one cut at 90 keeps 88,
    // which is 36 plus one array of 52.
    size_t kept;  // bytes of the file that count
  };
  std::vector<uint8_t> trailer = whole;
  trailer.insert(trailer.end(), kFKeyTrailerText, kFKeyTrailerText + 32);
  std::vector<uint8_t> longer = trailer;
  longer.resize(9000, 0xEE);
  std::vector<uint8_t> zeros = whole;  // the header padded with zeros instead of spaces
  // Bytes 22 to 31 are the padding after the name. The version at byte 32 is not touched.
  std::memset(&zeros[22], 0, 10);
  const std::vector<Case> cases = {
      {"with trailer", trailer, 6900},
      {"longer than the trailer", longer, 6900},
      {"header padded with zeros", zeros, 6900},
      {"header and version only", std::vector<uint8_t>(whole.begin(), whole.begin() + 36), 36},
      {"cut inside mainMaximized[0]", std::vector<uint8_t>(whole.begin(), whole.begin() + 88 + 2), 88},
      {"one byte short", std::vector<uint8_t>(whole.begin(), whole.end() - 1), 6896},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(c.bytes, "other.fky");
    gChosenPath = Path("other.fky");
    // A recognisable pattern, so bytes that the load sets from neither the file nor the defaults
    // make the comparison fail.
    std::memset(&gFKeyRecords[0], 0x55, sizeof(FKeyRecord));
    EXPECT_EQ(LoadFKeyFile(0, 0), 0);
    std::vector<uint8_t> expect = Bytes(defaults_);
    // Lays the part of the file that counts over the defaults. The first 36 bytes stay the
    // defaults' own, so even the zero-padded header must come out in the normal form. The guard
    // keeps the unsigned subtraction from wrapping.
    std::memcpy(expect.data() + 36, whole.data() + 36, c.kept > 36 ? c.kept - 36 : 0);
    EXPECT_EQ(Bytes(gFKeyRecords[0]), expect);
  }
  EXPECT_TRUE(gSaid.empty());
}

TEST_F(FKeyFileTest, AVersion10FileGetsTheDefaultRecallPropertiesInEverySlot) {
  FKeyRecord old = Marked(5);
  old.version = 10;
  // Marked leaves slot 0 alone, so it gets its own non-default values here, or the loop below
  // would prove nothing for it.
  old.hotChannel[0] = 17, old.currentMixer[0] = 4, old.restoreScroll[0] = 0, old.recallMixer[0] = 1;
  // The raw record bytes are written so that the version 10 set above reaches the file.
  std::vector<uint8_t> file = Bytes(old);
  WriteBytes(file, "KUV64_Alt.fky");
  ASSERT_EQ(LoadFKeyFile(1, 1), 0);
  const FKeyRecord& r = gFKeyRecords[1];
  for (int s = 0; s < FKEY_SLOTS; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(r.hotChannel[s], 0);
    EXPECT_EQ(r.currentMixer[s], 0);
    EXPECT_EQ(r.restoreScroll[s], 1);
    EXPECT_EQ(r.restoreFirstChannel[s] | r.recallMixer[s] | r.recallHotChannel[s], 0);
  }
  // Everything else comes from the file.
  EXPECT_EQ(r.focusKind[3], WK_SCENES);
  EXPECT_EQ(r.views[FKV_WIDE].x[3], 5);
  EXPECT_EQ(r.windows[FKW_IOIH].width[12], 305);
}

// A damaged, short or foreign file changes nothing and says so; a file that cannot be read
// says the read failed.
TEST_F(FKeyFileTest, ADamagedFileChangesNothingAndSaysSo) {
  const std::vector<uint8_t> whole = BuildFKeyFile(Marked(3));
  auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)); };
  // Each text is 31 characters long, so copying 32 bytes takes its closing zero along. A shorter
  // one would make the copy read past its end.
  auto header = [&](const char* text) {
    std::vector<uint8_t> image = whole;
    std::memcpy(image.data(), text, 32);
    return image;
  };
  const struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header cut", cut(20)},
      {"version cut", cut(34)},
      {"foreign header", header("KUV PREFERENCES STRUCT         ")},
      {"a letter changed", header("BRENNOVAX F-KEY STRUCX         ")},
      {"lower case", header("brennovax f-key struct         ")},
      {"longer name", header("BRENNOVAX F-KEY STRUCTURE      ")},
  };
  const FKeyRecord before = Marked(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Checked twice, first in memory and then through a file. The starting record is marked, so
    // falling back to the defaults would show as a change. The empty case passes size 0 with a
    // pointer that may be null.
    FKeyRecord target = before;
    EXPECT_EQ(ApplyFKeyFile(c.bytes.data(), c.bytes.size(), target), 1);
    EXPECT_TRUE(Same(target, before));
    WriteBytes(c.bytes, "KUV64.fky");
    gFKeyRecords[0] = before;
    gSaid.clear();
    EXPECT_EQ(LoadFKeyFile(1, 0), 1);
    EXPECT_TRUE(Same(gFKeyRecords[0], before));
    EXPECT_EQ(gSaid, std::vector<std::string>{kNotAnFKeyFile});
  }
  // At start-up, when the records hold nothing yet, a damaged default file leaves the defaults.
  std::memset(&gFKeyRecords[0], 0, sizeof(FKeyRecord));
  // Still returns 1 although the record now holds the defaults: the result says whether the file
  // was used, not whether the record is usable.
  EXPECT_EQ(LoadFKeyFile(1, 0), 1);
  EXPECT_TRUE(Same(gFKeyRecords[0], defaults_));

  // A chosen path that opens but cannot be read (a folder).
  ::mkdir(Path("dir.fky").c_str(), 0700);
  gChosenPath = Path("dir.fky");
  gFKeyRecords[0] = before;
  gSaid.clear();
  EXPECT_EQ(LoadFKeyFile(0, 0), 1);
  EXPECT_TRUE(Same(gFKeyRecords[0], before));
  // The shorter text means the read itself failed, so the file's contents were never judged.
  EXPECT_EQ(gSaid, std::vector<std::string>{"WARNING!|Trouble Reading File!"});
}

TEST_F(FKeyFileTest, ACancelledDialogChangesNothingAndAFileThatCannotBeOpenedGivesTheDefaults) {
  const FKeyRecord before = Marked(4);
  gFKeyRecords[0] = before;
  // Set beforehand so that a cancel which cleared or replaced the remembered name would be
  // noticed.
  std::snprintf(gFKeyDialogName, MAX_PATH, "kept.fky");
  EXPECT_EQ(LoadFKeyFile(0, 0), 1);
  EXPECT_TRUE(Same(gFKeyRecords[0], before));
  EXPECT_STREQ(gFKeyDialogName, "kept.fky");
  SaveFKeyFile(0, 0);  // a cancelled save dialog writes nothing
  EXPECT_TRUE(Same(gFKeyRecords[0], before));
  EXPECT_TRUE(gSaid.empty());

  gChosenPath = Path("gone.fky");
  // A chosen file that is gone returns 1 like a cancel, yet replaces the record with the defaults
  // and shows no box. A damaged file does the opposite: it keeps the record and warns.
  EXPECT_EQ(LoadFKeyFile(0, 0), 1);
  EXPECT_TRUE(Same(gFKeyRecords[0], defaults_));
  EXPECT_TRUE(gSaid.empty());
  // Two cancelled dialogs and one that chose the missing file.
  EXPECT_EQ(gTitles.size(), 3u);
}

TEST_F(FKeyFileTest, StoredValuesOutsideTheirDomainsTakeTheDefaults) {
  FKeyRecord r = Marked(0);
  // Each limit is tried from both sides: mixer 25 and -1 must fall back while 24 is kept, and hot
  // channel 150 must fall back while 149 is kept.
  r.currentMixer[1] = 25, r.currentMixer[2] = -1, r.currentMixer[3] = 24;
  r.hotChannel[1] = 150, r.hotChannel[2] = INT_MIN, r.hotChannel[3] = 149;
  r.views[FKV_FULL].firstChannel[1] = 150;
  r.views[FKV_FULL].firstChannel[3] = 149;
  // This view's first channel has the smaller range, 0 to 24, where the Full view accepts up to
  // 149.
  r.views[FKV_MONITOR_F].firstChannel[1] = 25;
  r.views[FKV_MONITOR_F].firstChannel[3] = 24;
  r.views[FKV_ZOOM].scrollY[1] = -4;
  r.views[FKV_ZOOM].x[2] = INT_MIN, r.views[FKV_ZOOM].width[2] = -1;
  // A negative position is legitimate and must survive, even next to a width in the same slot that
  // does not.
  r.mainWidth[4] = INT_MAX, r.mainX[4] = -20;
  r.windows[FKW_SCENES].height[5] = 1 << 30;
  const std::vector<uint8_t> file = BuildFKeyFile(r);
  FKeyRecord target = defaults_;
  // Bad values do not make the load fail; each is replaced by itself and the rest of the file is
  // kept.
  ASSERT_EQ(ApplyFKeyFile(file.data(), file.size(), target), 0);
  const FKeyRecord& d = defaults_;
  EXPECT_EQ(target.currentMixer[1], d.currentMixer[1]);
  EXPECT_EQ(target.currentMixer[2], d.currentMixer[2]);
  EXPECT_EQ(target.currentMixer[3], 24);
  EXPECT_EQ(target.hotChannel[1], d.hotChannel[1]);
  EXPECT_EQ(target.hotChannel[2], d.hotChannel[2]);
  EXPECT_EQ(target.hotChannel[3], 149);
  EXPECT_EQ(target.views[FKV_FULL].firstChannel[1], d.views[FKV_FULL].firstChannel[1]);
  EXPECT_EQ(target.views[FKV_FULL].firstChannel[3], 149);
  EXPECT_EQ(target.views[FKV_MONITOR_F].firstChannel[1], d.views[FKV_MONITOR_F].firstChannel[1]);
  EXPECT_EQ(target.views[FKV_MONITOR_F].firstChannel[3], 24);
  EXPECT_EQ(target.views[FKV_ZOOM].scrollY[1], d.views[FKV_ZOOM].scrollY[1]);
  EXPECT_EQ(target.views[FKV_ZOOM].x[2], d.views[FKV_ZOOM].x[2]);
  EXPECT_EQ(target.views[FKV_ZOOM].width[2], d.views[FKV_ZOOM].width[2]);
  EXPECT_EQ(target.mainWidth[4], d.mainWidth[4]);
  EXPECT_EQ(target.mainX[4], -20);
  EXPECT_EQ(target.windows[FKW_SCENES].height[5], d.windows[FKW_SCENES].height[5]);
}

TEST_F(FKeyFileTest, SaveDefaultWritesTheAlternateFileOnlyAfterOkAndClearDeletesBothAfterOk) {
  // Three bytes are enough, as nothing loads these files. Any write to them would show in the
  // contents.
  WriteBytes({'o', 'l', 'd'}, "KUV64.fky");
  WriteBytes({'a', 'l', 't'}, "KUV64_Alt.fky");
  gBoxAnswer = MBR_CANCEL;
  SaveDefaultFKeyFiles();
  EXPECT_EQ(Read("KUV64.fky"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Read("KUV64_Alt.fky"), (std::vector<uint8_t>{'a', 'l', 't'}));
  // Saving the alternate default file alone asks nothing.
  gSaid.clear();
  // The answer is still Cancel, so the file being written shows that no question stood in the way.
  SaveFKeyFile(1, 1);
  EXPECT_TRUE(gSaid.empty());
  EXPECT_EQ(Read("KUV64_Alt.fky").size(), 6900u);

  // Cancelled, so both files must keep their sizes of 3 and 6900 bytes.
  ClearDefaultFKeyFiles();
  EXPECT_EQ(gSaid, std::vector<std::string>{"NOTICE!|Clear The Default F-Key File?"});
  EXPECT_EQ(Read("KUV64.fky").size(), 3u);
  EXPECT_EQ(Read("KUV64_Alt.fky").size(), 6900u);
  gBoxAnswer = MBR_OK;
  ClearDefaultFKeyFiles();
  EXPECT_NE(::access(Path("KUV64.fky").c_str(), F_OK), 0);
  EXPECT_NE(::access(Path("KUV64_Alt.fky").c_str(), F_OK), 0);
  ClearDefaultFKeyFiles();  // nothing left to delete
  // Three clears since the list was emptied give three questions, and the last one found no files
  // and added no warning.
  EXPECT_EQ(gSaid.size(), 3u);
}

TEST_F(FKeyFileTest, AFailedWriteSaysSoAndKeepsTheOldFile) {
  gChosenPath = Path("other.fky");
  SaveFKeyFile(0, 0);
  const std::vector<uint8_t> old = Read("other.fky");
  ASSERT_EQ(old.size(), 6900u);
  gFKeyRecords[0] = Marked(8);
  // Armed after the first save, which has to succeed to leave an old file for comparison.
  KuvFailNextFileReplace(KUV_REPLACE_FAIL_WRITE);
  SaveFKeyFile(0, 0);
  EXPECT_EQ(gSaid, std::vector<std::string>{"WARNING!|Trouble Writing File!"});
  // Compared byte for byte, so a file that was partly written or truncated would fail here.
  EXPECT_EQ(Read("other.fky"), old);

  // A folder that does not exist: the file cannot be created.
  gSaid.clear();
  gChosenPath = Path("missing/other.fky");
  SaveFKeyFile(0, 0);
  ASSERT_EQ(gSaid.size(), 1u);
  // Only the start of the text is compared, since more follows the line break. The size check
  // before it keeps the index valid.
  EXPECT_EQ(gSaid[0].rfind("WARNING!|Trouble Creating Or Opening File For Write Operation!\n", 0), 0u) << gSaid[0];
}
}  // namespace
