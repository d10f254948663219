// The MIDI-control template file: save of the empty tables, the header's limits, the damaged
// files that must leave everything as it was, and Clear's filter defaults.
#include <cstring>
#include <fstream>

#include "midi_fixture.h"

namespace {

// Describes a template file whose defaults are valid, so a case changes only the field it is
// about. The counts can be set apart from the rows actually written, which lets a header lie about
// its file. The first two fields are filled by position in the tests.
struct ImageSpec {
  std::vector<MidiControlRow> in, out;
  int32_t version = 11;
  int32_t inCount = -1, outCount = -1;  // -1: the rows' count
  int32_t inRowSize = 112, outRowSize = 112;
  const char* magic = "KUV - VIRTUAL - MIDI_CONTROL TEMPLATE";
  const char* inTag = "CTRL IN DATA   ";
  size_t cut = 0;  // bytes cut from the end
};

std::vector<uint8_t> Image(const ImageSpec& s) {
  // The layout is a 256-byte header with the magic at 0 and five 32-bit numbers at 128, then for
  // each table a 16-byte tag and its rows.
  std::vector<uint8_t> b(256, 0);
  std::memcpy(b.data(), s.magic, std::strlen(s.magic));
  // File order is version, in count, in row size, out count, out row size.
  const int32_t head[5] = {s.version, s.inCount < 0 ? static_cast<int32_t>(s.in.size()) : s.inCount, s.inRowSize,
                           s.outCount < 0 ? static_cast<int32_t>(s.out.size()) : s.outCount, s.outRowSize};
  std::memcpy(b.data() + 128, head, sizeof head);
  auto add = [&](const char* tag, const std::vector<MidiControlRow>& rows) {
    size_t at = b.size();
    b.resize(at + 16 + rows.size() * sizeof(MidiControlRow));
    // Copies 15 characters and the ending zero, so a tag of another length would not fit this
    // field.
    std::memcpy(b.data() + at, tag, 16);
    at += 16;
    for (const auto& r : rows) {
      std::memcpy(b.data() + at, &r, sizeof r);
      at += sizeof r;
    }
  };
  add(s.inTag, s.in);
  add("CTRL OUT DATA  ", s.out);
  // The cut comes last, so the header still promises the full size.
  b.resize(b.size() - s.cut);
  return b;
}

class TemplateTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    gMidiControlInActive = 0;
    path = (std::filesystem::temp_directory_path() /
            ("kuv-mct-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".mct"))
               .string();
    gPrefs.midiControlTemplatePath[0] = '\0';
  }
  void TearDown() override {
    // Removing a file that is not there is no error, so tests that wrote nothing, or removed it
    // themselves, end here without trouble.
    std::filesystem::remove(path);
    MidiTest::TearDown();
  }
  void Write(const std::vector<uint8_t>& bytes) {
    // Binary mode keeps the bytes as they are, and the stream closes at the end of Write, so the
    // file is complete before a test opens it.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static MidiControlRow Fader(int strip) {
    // The strip doubles as the controller number, so codes[1] or strip shows which row was loaded.
    MidiControlRow r = Row({0xB0, strip, -2}, 3, 0, CK_INPUT, CP_IN_FADER, strip, 0, 400);
    // A fader row with a strip count of 0 is refused on loading, so the accepted cases need a real
    // count.
    r.bank = 8;
    return r;
  }
  std::string path;
};

TEST_F(TemplateTest, SavingTheEmptyTablesWritesOneBlankRowInEachSection) {
  SaveMidiControlTemplate(path.c_str());
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // 256 for the header plus twice 16 + 112 makes 512: an empty table still writes the blank row
  // that ends it.
  ASSERT_EQ(got.size(), 512u);
  EXPECT_EQ(got, Image({{BlankMidiControlRow()}, {BlankMidiControlRow()}}));
  EXPECT_STREQ(gPrefs.midiControlTemplatePath, path.c_str());
}

TEST_F(TemplateTest, ARoundTripKeepsTheRowsAndTheirEnd) {
  SetInRows({Fader(0), Fader(1)});
  MidiControlRow out = Row({0xB0, 0, -2}, 3, 0, CK_INPUT, CP_IN_FADER);
  SetOutRows({out});
  SaveMidiControlTemplate(path.c_str());
  // Emptying both tables first means that the rows checked below can only have come from the file.
  SetInRows({});
  SetOutRows({});
  OpenMidiControlTemplate(path.c_str());
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(gControlInRows[1].codes[1], 1);
  // The file carries the end of each table too, so two rows are followed by a blank one at index
  // 2.
  EXPECT_EQ(gControlInRows[2].length, -1);
  EXPECT_EQ(gControlOutRows[0].param, CP_IN_FADER);
  EXPECT_EQ(gControlOutRows[1].length, -1);
}

TEST_F(TemplateTest, HeaderLimits) {
  struct Case {
    const char* what;
    ImageSpec spec;
    const char* message;  // null: accepted
  };
  ImageSpec base{{Fader(0)}, {BlankMidiControlRow()}};
  // Works on a copy of base, so the changes of one case do not reach the next.
  auto with = [&](auto change) {
    ImageSpec s = base;
    change(s);
    return s;
  };
  const char* kFormat = "Incorrect File Format!\nPossibly A Newer Version.";
  // The magic is compared without regard to case but must be complete, while a section tag must
  // match exactly. "Header only" cuts 256 of the 512 bytes, so the header reads well and the first
  // section is missing.
  const Case cases[] = {
      {"version 11", base, nullptr},
      {"version 0", with([](ImageSpec& s) { s.version = 0; }), nullptr},
      {"version 12", with([](ImageSpec& s) { s.version = 12; }), kFormat},
      {"negative version", with([](ImageSpec& s) { s.version = -1; }), kFormat},
      {"in row size 104", with([](ImageSpec& s) { s.inRowSize = 104; }), kFormat},
      {"out row size 104", with([](ImageSpec& s) { s.outRowSize = 104; }), kFormat},
      {"magic in lower case", with([](ImageSpec& s) { s.magic = "kuv - virtual - midi_control template"; }), nullptr},
      {"other magic", with([](ImageSpec& s) { s.magic = "KUV - VIRTUAL - MIDI_CONTROL TEMPLAT"; }), kFormat},
      {"tag in lower case", with([](ImageSpec& s) { s.inTag = "ctrl in data   "; }), kFormat},
      {"file shorter than its counts", with([](ImageSpec& s) { s.cut = 10; }), "Trouble Reading File!"},
      {"header only", with([](ImageSpec& s) { s.cut = 16 + 112 + 16 + 112; }), "Trouble Reading File!"},
  };
  for (const Case& c : cases) {
    // With the table emptied, length -1 afterwards means nothing was loaded and 3 means the file's
    // fader row was.
    SetInRows({});
    gBoxes.clear();
    Write(Image(c.spec));
    OpenMidiControlTemplate(path.c_str());
    if (c.message) {
      ASSERT_EQ(gBoxes.size(), 1u) << c.what;
      EXPECT_EQ(gBoxes[0], c.message) << c.what;
      EXPECT_EQ(gControlInRows[0].length, -1) << c.what;
    } else {
      EXPECT_TRUE(gBoxes.empty()) << c.what;
      EXPECT_EQ(gControlInRows[0].length, 3) << c.what;
    }
  }
}

TEST_F(TemplateTest, AnInCountOf5000IsRead2399RowsLong) {
  ImageSpec s;
  s.in.assign(2399, Fader(0));
  // Marks the last row, so the check below shows that the reader got that far.
  s.in[2398].codes[1] = 77;
  // The reader limits the count to 2399 and must use the limited count to find the out section as
  // well; the out row checked below sits directly after row 2398. Index 2399 is left for the blank
  // end row.
  s.inCount = 5000;
  MidiControlRow out = Row({0xB0, 0, -2}, 3, 0, CK_INPUT, CP_IN_FADER);
  s.out = {out};
  Write(Image(s));
  OpenMidiControlTemplate(path.c_str());
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(gControlInRows[2398].codes[1], 77);
  EXPECT_EQ(gControlInRows[2399].length, -1);
  EXPECT_EQ(gControlOutRows[0].param, CP_IN_FADER);
}

TEST_F(TemplateTest, ADamagedFileChangesNothing) {
  // Strip 5 and the old path stand for the user's current state; the file's rows use strip 0, so a
  // partial load would show.
  SetInRows({Fader(5)});
  std::snprintf(gPrefs.midiControlTemplatePath, MAX_PATH, "%s", "/kept/before.mct");
  // Each case breaks one field of a good row, so a refusal can only come from that field. Length
  // -1 marks the end of a table, which is why -2 is the negative value tried.
  auto bad = [](auto change) {
    MidiControlRow r = Fader(0);
    change(r);
    return r;
  };
  struct Case {
    const char* what;
    MidiControlRow row;
  };
  const Case cases[] = {
      {"length 13", bad([](MidiControlRow& r) { r.length = 13; })},
      {"length -2", bad([](MidiControlRow& r) { r.length = -2; })},
      {"handler 14", bad([](MidiControlRow& r) { r.handler = 14; })},
      {"condVar 13", bad([](MidiControlRow& r) { r.condVar = 13; })},
      {"port 3", bad([](MidiControlRow& r) { r.port = 3; })},
      {"strip 150", bad([](MidiControlRow& r) { r.strip = 150; })},
      {"parameter 170 of a fader action", bad([](MidiControlRow& r) { r.param = 170; })},
      {"strip count 0", bad([](MidiControlRow& r) { r.bank = 0; })},
      {"strip count 151", bad([](MidiControlRow& r) { r.bank = 151; })},
  };
  for (const Case& c : cases) {
    gBoxes.clear();
    Write(Image({{c.row}, {BlankMidiControlRow()}}));
    OpenMidiControlTemplate(path.c_str());
    ASSERT_EQ(gBoxes.size(), 1u) << c.what;
    EXPECT_EQ(gControlInRows[0].strip, 5) << c.what;
    EXPECT_EQ(gControlInRows[1].length, -1) << c.what;
    EXPECT_STREQ(gPrefs.midiControlTemplatePath, "/kept/before.mct") << c.what;
  }
  // Builder 8 with a table that does not exist, and builder 11.
  MidiControlRow names = Row({-2, -2}, 2, 8, CK_INPUT, 0);
  names.midiHigh = 13;
  MidiControlRow eleven = Row({0}, 1, 11, CK_INPUT, 0);
  for (const MidiControlRow& out : {names, eleven}) {
    gBoxes.clear();
    // Here the in table is good and only the out table is bad, so both have to be checked before
    // either is copied into the live tables.
    Write(Image({{Fader(0)}, {out}}));
    OpenMidiControlTemplate(path.c_str());
    EXPECT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gControlInRows[0].strip, 5);
  }
  // With the file gone, the open itself fails, which has its own message.
  std::filesystem::remove(path);
  gBoxes.clear();
  OpenMidiControlTemplate(path.c_str());
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "Trouble Opening File!\n(File Possibly No Longer Exists)");
}

TEST_F(TemplateTest, ClearPutsTheFiltersBackAndEmptiesBothTables) {
  SetInRows({Fader(0)});
  SetOutRows({Row({0xB0, 0, -2}, 3, 0, CK_INPUT, CP_IN_FADER)});
  std::snprintf(gPrefs.midiControlTemplatePath, MAX_PATH, "%s", "/a.mct");
  gCtlInFadersOff = 1;
  gCtlInBankChangeOff = 1;
  gCtlOutSolosOff = 1;
  // On Cancel nothing may change; the first row with its length of 3 stands for the rest.
  gBoxAnswer = IDCANCEL;
  ClearMidiControlTemplate();
  EXPECT_EQ(gControlInRows[0].length, 3);
  gBoxAnswer = IDOK;
  ClearMidiControlTemplate();
  EXPECT_EQ(gBoxes.back(), "Clear Midi-Control Template!\nAre You Sure?");
  EXPECT_EQ(gControlInRows[0].length, -1);
  EXPECT_EQ(gControlOutRows[0].length, -1);
  EXPECT_EQ(gCtlInFadersOff, 0);
  EXPECT_EQ(gCtlInBankChangeOff, 1);
  EXPECT_EQ(gCtlOutSolosOff, 0);
  EXPECT_STREQ(gPrefs.midiControlTemplatePath, "");
  // The bank-change filter goes back to 1, not 0 like the others. It was already 1 before the
  // first clear, so only a start from 0 shows that Clear sets it.
  gCtlInBankChangeOff = 0;
  ClearMidiControlTemplate();
  EXPECT_EQ(gCtlInBankChangeOff, 1);
}

}  // namespace
