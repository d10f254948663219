// The preferences file: the default record's image, version-10 and short files, the damaged-file
// table (what stays, what is said), the carried settings' round trip, Save / Open / Clear, and
// the order of the reopen sequence.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
// Writes preference files byte by byte into a private program folder, loads them, and checks
// gPrefs, the live settings and the boxes shown; saving is checked the other way round, from
// settings to bytes. An argument of 1 to SavePreferences or LoadPreferences means the default file
// KUV64.prf, and 0 means the path chosen in a file dialog. Hooks for boxes and dialogs answer from
// the globals below, so nothing waits for a user. The reopening test swaps the table of device
// operations for recorders and compares the order of calls.
std::vector<std::string> gSaid;       // "caption|text" of each box shown
// Returned by the message box hook for every box. SetUp resets it to OK, and a test sets
// MBR_CANCEL to refuse a question.
int gBoxAnswer = MBR_OK;
std::string gChosenPath;              // what the file dialogs choose; empty = cancel
std::vector<std::string> gCalls;      // the reopen sequence's calls

class PrefsFileTest : public ::testing::Test {
 protected:
  // The program folder is set before the defaults are made, because the default session and
  // template folders are built from it ("<program folder>Mix/"). CopyRecordToLiveSettings then
  // brings the live globals in line with the record, so a test starts with both at their defaults.
  void SetUp() override {
    folder_ = "/tmp/kuv_prefs_test_" + std::to_string(getpid()) + "/";
    ::mkdir(folder_.c_str(), 0700);
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", folder_.c_str());
    SetDefaultPreferences();
    CopyRecordToLiveSettings();
    gSaid.clear();
    gBoxAnswer = MBR_OK;
    gChosenPath.clear();
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gSaid.push_back(std::string(caption) + "|" + text);
      return gBoxAnswer;
    };
    // The outdated-version message goes through this second route. The "system " prefix lets a
    // test tell which of the two was used.
    gPrefsSystemBox = [](HWND, const char* text, const char* caption, UINT) {
      gSaid.push_back(std::string("system ") + caption + "|" + text);
      return IDOK;
    };
    // Returning 0 stands for a cancelled dialog, and 1 for a choice whose path has been copied
    // out.
    gFileDialogHook = [](int, const char*, char* path) {
      if (gChosenPath.empty()) return 0;
      std::snprintf(path, MAX_PATH, "%s", gChosenPath.c_str());
      return 1;
    };
  }
  void TearDown() override {
    // "dir.prf/x" comes before "dir.prf" because a folder has to be empty before it can be
    // removed. Names that a test did not create just fail to be removed, and the results are
    // ignored.
    for (const char* name : {"KUV64.prf", "other.prf", "dir.prf/x", "dir.prf"}) {
      std::remove((folder_ + name).c_str());
    }
    ::rmdir(folder_.c_str());
    gShowMessageBoxHook = nullptr;
    gPrefsSystemBox = MessageBoxA;
    gFileDialogHook = nullptr;
    SetDefaultPreferences();
    CopyRecordToLiveSettings();
    gProgramFolder[0] = '\0';
  }
  std::string Path(const char* name = "KUV64.prf") const { return folder_ + name; }
  void WriteBytes(const std::vector<uint8_t>& bytes, const char* name = "KUV64.prf") {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A size below the full record writes only its first bytes, which is how a truncated file is
  // made. It must not exceed sizeof(PrefsRecord), as the bytes are copied straight from r.
  void Write(const PrefsRecord& r, size_t size = sizeof(PrefsRecord), const char* name = "KUV64.prf") {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    WriteBytes(std::vector<uint8_t>(p, p + size), name);
  }
  // A file that cannot be opened gives an empty vector, so tests use empty() to show that nothing
  // was written or that the file is gone.
  std::vector<uint8_t> Read(const char* name = "KUV64.prf") {
    std::ifstream in(Path(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static PrefsRecord Defaults() {
    PrefsRecord r;
    DefaultPreferences(r);
    return r;
  }
  std::string folder_;
};

// Compares the half-open byte range from..to of two records, with offsets taken from the start of
// the structure.
bool Same(const PrefsRecord& a, const PrefsRecord& b, size_t from, size_t to) {
  return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + from, reinterpret_cast<const uint8_t*>(&b) + from,
                     to - from) == 0;
}

TEST_F(PrefsFileTest, TheDefaultRecordSavesTwiceByteIdenticalWithItsHeaderAndVersion) {
  SavePreferences(1);
  const std::vector<uint8_t> first = Read();
  SavePreferences(1);
  // The record is written as a raw memory image, so its size is the file format. A field added or
  // resized changes this number and makes existing files read differently.
  ASSERT_EQ(first.size(), 8276u);
  EXPECT_EQ(Read(), first);
  // The length 32 is given explicitly because the header text ends in a zero byte that belongs to
  // the comparison: 22 characters, 9 spaces and the zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data()), 32),
            std::string("KUV PREFERENCES STRUCT         \0", 32));
  // The version follows the header at offset 32. Its low byte comes first, so the single byte is
  // 11.
  EXPECT_EQ(first[32], 11);
  PrefsRecord defaults = Defaults();
  EXPECT_EQ(std::memcmp(first.data(), &defaults, sizeof(defaults)), 0);
  // Saving as the default asks first, so two saves leave two questions.
  ASSERT_EQ(gSaid.size(), 2u);
  EXPECT_EQ(gSaid[0], "NOTICE!|Save Current Preference Settings As The Default?");
  // Cancel writes nothing.
  std::remove(Path().c_str());
  gBoxAnswer = MBR_CANCEL;
  SavePreferences(1);
  EXPECT_TRUE(Read().empty());
}

TEST_F(PrefsFileTest, AVersion10FileGives36SlotsAndTheCurrentLayoutFromTheSyncDevicesOn) {
  PrefsRecord tail = Defaults();
  tail.syncDevices[5].id = 3;
  tail.sampleRate = 48000;
  tail.autoSaveDelaySeconds = 60;
  tail.ioihPort = 1234;
  tail.midiControlInIds[2] = 7;
  tail.touchFlickReverse = 1;
  // A version-10 file has 36 device slots each way where the current record has 60. A slot takes 4
  // bytes of id and 32 of name, so the file is 24 * 36 * 2 = 1728 bytes shorter: 8276 - 1728 =
  // 6548.
  for (size_t extra : {size_t{0}, size_t{3000}}) {  // 6548 bytes, and a longer file
    std::vector<uint8_t> file(reinterpret_cast<uint8_t*>(&tail), reinterpret_cast<uint8_t*>(&tail) + 36);
    // The first 36 bytes, header and version, come from a current record, so the version's low
    // byte has to be changed from 11 to 10.
    file[32] = 10;
    // The arrays follow one another whole, not slot by slot: output ids, output names, input ids,
    // input names. Input ids start at 100 so that a mix-up with the output ids would show.
    for (int i = 0; i < 36; ++i) {
      const int32_t id = i;
      file.insert(file.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
    }
    for (int i = 0; i < 36; ++i) {
      char name[32] = {};
      std::snprintf(name, sizeof(name), "Out %d", i);
      file.insert(file.end(), name, name + 32);
    }
    for (int i = 0; i < 36; ++i) {
      const int32_t id = 100 + i;
      file.insert(file.end(), reinterpret_cast<const uint8_t*>(&id), reinterpret_cast<const uint8_t*>(&id) + 4);
    }
    for (int i = 0; i < 36; ++i) {
      char name[32] = {};
      std::snprintf(name, sizeof(name), "In %d", i);
      file.insert(file.end(), name, name + 32);
    }
    const auto* t = reinterpret_cast<const uint8_t*>(&tail);
    // From syncDevices on, the old and current layouts agree, so this part is copied as it stands.
    // It only lands at a different file offset.
    file.insert(file.end(), t + offsetof(PrefsRecord, syncDevices), t + sizeof(PrefsRecord));
    // Filler after the end of the old layout must not reach any field, which the second pass
    // checks.
    file.resize(file.size() + extra, 0xEE);
    ASSERT_EQ(file.size(), 6548u + extra);
    WriteBytes(file);
    // Without this reset the second pass could succeed on values left by the first.
    SetDefaultPreferences();
    LoadPreferences(1);
    EXPECT_EQ(gPrefs.outDeviceIds[35], 35) << extra;
    EXPECT_STREQ(gPrefs.outDeviceNames[35], "Out 35");
    EXPECT_EQ(gPrefs.inDeviceIds[0], 100);
    EXPECT_STREQ(gPrefs.inDeviceNames[35], "In 35");
    // Slots 36 to 59 are not in the old file. Both ids must be -1, unassigned, which adds up to
    // -2.
    for (int i = 36; i < 60; ++i) EXPECT_EQ(gPrefs.outDeviceIds[i] + gPrefs.inDeviceIds[i], -2) << i;
    EXPECT_TRUE(Same(gPrefs, tail, offsetof(PrefsRecord, syncDevices), sizeof(PrefsRecord))) << extra;
    EXPECT_EQ(gEngineRate, 48000u);
    EXPECT_TRUE(gSaid.empty());
  }
}

TEST_F(PrefsFileTest, VersionsAboveElevenAndLongFilesAreReadAsCurrentAndThePortTakesItsLow16Bits) {
  PrefsRecord r = Defaults();
  r.version = 0xFFFFFFFFu;
  // The low 16 bits of 0x0001000C are 0x000C, so the port is read as 12.
  r.tcpPort = 0x0001000C;
  r.outDeviceIds[59] = 4;
  std::vector<uint8_t> file(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof(r));
  // The surplus bytes do not count as damage: the record is taken from the front and no message
  // appears.
  file.resize(20000, 0x55);
  WriteBytes(file);
  LoadPreferences(1);
  EXPECT_EQ(gPrefs.tcpPort, 12);
  EXPECT_EQ(gPrefs.outDeviceIds[59], 4);
  EXPECT_TRUE(gSaid.empty());
}

TEST_F(PrefsFileTest, AShortFileLeavesInPlaceFieldsAtTheirDefaultsAndCopiedOnesAtTheirLiveValues) {
  PrefsRecord r = Defaults();
  r.outDeviceIds[0] = 2;
  // Live settings and in-place fields away from their defaults before the read.
  gSoloMode = 3;
  gFaderLaw = FL_LINEAR;
  gPrefs.linkFullToHot = 0;
  gPrefs.touchFlickReverse = 1;
  // The cut at 7200 of 8276 bytes falls after the device ids and the fader law, but before the
  // solo mode, linkFullToHot and touchFlickReverse. That gives one example of each outcome checked
  // below.
  Write(r, 7200);
  LoadPreferences(1);
  EXPECT_EQ(gPrefs.outDeviceIds[0], 2);
  EXPECT_EQ(gPrefs.linkFullToHot, 1);     // in place, past the end: fixed default
  EXPECT_EQ(gPrefs.touchFlickReverse, 0);
  EXPECT_EQ(gSoloMode, 3);                // copied, past the end: live value kept
  // The live value that was kept is also put into the record, so the two agree after the load.
  EXPECT_EQ(gPrefs.soloMode, 3);
  EXPECT_EQ(gFaderLaw, FL_STANDARD_LOG);  // copied, inside the file: the file's value
}

TEST_F(PrefsFileTest, ClearingTheDefaultFileGivesEveryDefaultAtTheNextStart) {
  PrefsRecord r = Defaults();
  r.sampleRate = 96000;
  r.outBufferSize = 256;
  r.outDeviceIds[0] = 1;
  std::snprintf(r.sessionFolder, sizeof(r.sessionFolder), "/elsewhere/");
  Write(r);
  LoadPreferences(1);
  // Shows that the file's values were really in use; otherwise the defaults found after clearing
  // would prove nothing.
  ASSERT_EQ(gPrefs.sampleRate, 96000);
  ClearDefaultPreferences();
  EXPECT_EQ(gSaid.back(), "NOTICE!|Clear The Default Preference File?");
  EXPECT_TRUE(Read().empty());
  EXPECT_EQ(gPrefs.sampleRate, 96000);  // the settings stay until the next start
  // A new start: the live settings begin at their start values.
  SetDefaultPreferences();
  CopyRecordToLiveSettings();
  // Emptied so that the check below shows the load filling it from the default session folder.
  gSessionDialogFolder[0] = '\0';
  LoadPreferences(1);
  EXPECT_EQ(gPrefs.sampleRate, 44100);
  EXPECT_EQ(gPrefs.bitResolution, 16);
  EXPECT_EQ(gPrefs.outBufferSize, 1024);
  EXPECT_EQ(gPrefs.inPreloadCount, 4);
  EXPECT_EQ(gPrefs.outDeviceIds[0], -1);
  EXPECT_EQ(std::string(gPrefs.sessionFolder), folder_ + "Mix/");
  EXPECT_EQ(std::string(gSessionDialogFolder), folder_ + "Mix/");
  EXPECT_EQ(std::string(gPrefs.templateFolder), folder_ + "Mix/");
  EXPECT_EQ(gSaid.size(), 1u);  // a missing default file is no news
  // A cancelled question keeps the file.
  Write(r);
  gBoxAnswer = MBR_CANCEL;
  ClearDefaultPreferences();
  // Refusing the question leaves the file at its full length.
  EXPECT_EQ(Read().size(), sizeof(PrefsRecord));
}

TEST_F(PrefsFileTest, ADamagedFileSaysSoAndChangesNothing) {
  // Each row is a file's content and the one message it must cause. A load that fails must leave
  // both the record and the live settings alone.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* said;
  };
  // This record is complete and differs only in its version, so it is refused for its age and not
  // its length. The 35-byte row stops one byte short of header plus version (32 + 4).
  PrefsRecord v9 = Defaults();
  v9.version = 9;
  const auto* p = reinterpret_cast<const uint8_t*>(&v9);
  const Case cases[] = {
      {"empty", {}, "WARNING!|Trouble Reading File!"},
      {"20 bytes", std::vector<uint8_t>(20, 1), "WARNING!|Trouble Reading File!"},
      {"35 bytes", std::vector<uint8_t>(p, p + 35), "WARNING!|Trouble Reading File!"},
      {"version 9", std::vector<uint8_t>(p, p + sizeof(v9)),
       "system WARNING!|Preferences File Is Outdated!\nPlease Reset Preferences and Re-Save."},
  };
  for (const Case& c : cases) {
    // Values away from the defaults, set anew for each row, so that a load which fell back to the
    // defaults would be noticed.
    gPrefs.sampleRate = 96000;
    gPrefs.outDeviceIds[3] = 2;
    gSoloMode = 4;
    gSaid.clear();
    WriteBytes(c.bytes);
    LoadPreferences(1);
    EXPECT_EQ(gPrefs.sampleRate, 96000) << c.what;
    EXPECT_EQ(gPrefs.outDeviceIds[3], 2) << c.what;
    EXPECT_EQ(gSoloMode, 4) << c.what;
    ASSERT_EQ(gSaid.size(), 1u) << c.what;
    EXPECT_EQ(gSaid[0], c.said) << c.what;
  }
  // A folder in the file's place cannot be read either.
  std::remove(Path().c_str());
  ::mkdir(Path().c_str(), 0700);
  gSaid.clear();
  LoadPreferences(1);
  ::rmdir(Path().c_str());
  EXPECT_EQ(gPrefs.sampleRate, 96000);
  // The folder gives the same message as an unreadable file, and the sample rate keeps the value
  // set in the loop.
  EXPECT_EQ(gSaid, std::vector<std::string>{"WARNING!|Trouble Reading File!"});
}

TEST_F(PrefsFileTest, ValuesOutsideTheirDomainTakeTheirDefaultsAndTextsEndInTheirFields) {
  // Each row damages a default record and states what must hold after loading. Both members are
  // plain function pointers, so the lambdas cannot capture.
  struct Case {
    const char* what;
    void (*damage)(PrefsRecord&);
    bool (*holds)(const PrefsRecord&);
  };
  // One bad value does not spoil its neighbours: MIDI port 0x10000 becomes -1, while 5 in the same
  // row is kept although no such device need exist. The autosave delay depends on the side it errs
  // on: INT32_MAX gives 300 and -5 gives 0.
  const Case cases[] = {
      {"device ids", [](PrefsRecord& r) { r.outDeviceIds[1] = INT32_MAX, r.inDeviceIds[59] = -7, r.syncDevices[4].id = -2; },
       [](const PrefsRecord& r) { return r.outDeviceIds[1] == -1 && r.inDeviceIds[59] == -1 && r.syncDevices[4].id == -1; }},
      {"midi ports", [](PrefsRecord& r) { r.midiControlOutIds[0] = 0x10000, r.midiControlInIds[2] = 5; },
       [](const PrefsRecord& r) { return r.midiControlOutIds[0] == -1 && r.midiControlInIds[2] == 5; }},
      {"preload", [](PrefsRecord& r) { r.outPreloadCount = 0, r.inPreloadCount = 7; },
       [](const PrefsRecord& r) { return r.outPreloadCount == 4 && r.inPreloadCount == 4; }},
      {"sample format", [](PrefsRecord& r) { r.sampleRate = 0, r.bitResolution = 17, r.dither = 7; },
       [](const PrefsRecord& r) { return r.sampleRate == 44100 && r.bitResolution == 16 && r.dither == 1; }},
      {"solo", [](PrefsRecord& r) { r.soloMode = 5, r.fohSoloLevel = 9999, r.monSoloOutDevice = 60, r.fohSoloOffsetMixer = 25; },
       [](const PrefsRecord& r) {
         // An offset mixer of 25 is out of range, and mixer and channel must then both be -1,
         // since one means nothing without the other.
         return r.soloMode == 1 && r.fohSoloLevel == 320 && r.monSoloOutDevice == 0 && r.fohSoloOffsetMixer == -1 &&
                r.fohSoloOffsetChannel == -1;
       }},
      {"fader law", [](PrefsRecord& r) { r.faderLaw = 5, r.customTaper[3] = 500; },
       [](const PrefsRecord& r) { return r.faderLaw == 0 && r.customTaper[3] == 320; }},
      {"meters", [](PrefsRecord& r) { r.peakHoldMode = 3, r.meterResponse = 9, r.meterDecayA = 77, r.inputMeterTap = 0; },
       [](const PrefsRecord& r) {
         // Only the mode was damaged. It returns to 100, and peakHoldOn must be 2 beside it. Zero
         // is outside the range of inputMeterTap, so it becomes 1.
         return r.peakHoldMode == 100 && r.peakHoldOn == 2 && r.meterResponse == 2 && r.meterDecayA == 4 &&
                r.inputMeterTap == 1;
       }},
      {"windows", [](PrefsRecord& r) { r.messageBoxPosition = 10, r.monitorConfiguration = -1, r.priorityClass = 0x40; },
       [](const PrefsRecord& r) {
         return r.messageBoxPosition == 4 && r.monitorConfiguration == 0 && r.priorityClass == NORMAL_PRIORITY_CLASS;
       }},
      {"override", [](PrefsRecord& r) { r.resolutionOverride = 1, r.overrideWidth = 640, r.overrideHeight = 480; },
       [](const PrefsRecord& r) { return r.resolutionOverride == 0 && r.overrideWidth == 1024; }},
      {"autosave high", [](PrefsRecord& r) { r.autoSaveDelaySeconds = INT32_MAX; },
       [](const PrefsRecord& r) { return r.autoSaveDelaySeconds == 300; }},
      {"autosave low", [](PrefsRecord& r) { r.autoSaveDelaySeconds = -5; },
       [](const PrefsRecord& r) { return r.autoSaveDelaySeconds == 0; }},
      {"network", [](PrefsRecord& r) { r.networkMode = 3, r.tcpPort = 0x10000, r.ioihPort = 0; },
       [](const PrefsRecord& r) { return r.networkMode == 0 && r.tcpPort == 12 && r.ioihPort == 27659; }},
      {"serial", [](PrefsRecord& r) { r.commPort = 3, r.commBaudRate = 1, r.commByteSize = 9, r.commStopBits = 3, r.commParity = 5; },
       [](const PrefsRecord& r) {
         // Each serial field is checked on its own: 9 data bits become 8, baud rate 1 becomes
         // 9600, and port, stop bits and parity become 0.
         return r.commPort == 0 && r.commBaudRate == 9600 && r.commByteSize == 8 && r.commStopBits == 0 &&
                r.commParity == 0;
       }},
      {"texts", [](PrefsRecord& r) {
         // The fill leaves no terminating zero in the fields. After loading, the last byte has to
         // be one, so a 32-byte name keeps 31 characters and a MAX_PATH folder 259.
         std::memset(r.outDeviceNames[0], 'A', 32), std::memset(r.sessionFolder, 'B', MAX_PATH);
         std::memset(r.ioihAddress, 'C', sizeof(r.ioihAddress)), std::memset(r.midiControlInNames[2], 'D', 32);
       },
       [](const PrefsRecord& r) {
         return std::strlen(r.outDeviceNames[0]) == 31 && std::strlen(r.sessionFolder) == 259 &&
                std::strlen(r.ioihAddress) == 64 && std::strlen(r.midiControlInNames[2]) == 31;
       }},
  };
  for (const Case& c : cases) {
    // Starting each row from the defaults keeps one row's values from passing for another's
    // repair.
    SetDefaultPreferences();
    CopyRecordToLiveSettings();
    PrefsRecord r = Defaults();
    c.damage(r);
    Write(r);
    LoadPreferences(1);
    EXPECT_TRUE(c.holds(gPrefs)) << c.what;
  }
  // Repairs are silent; no row causes a message.
  EXPECT_TRUE(gSaid.empty());
}

TEST_F(PrefsFileTest, EverySettingSurvivesSaveAndOpenThroughTheDialogs) {
  // Values away from the defaults, some set in live globals and some straight in gPrefs, because a
  // save has to gather both into one file.
  gSoloMode = 0;
  gFaderLaw = FL_CUSTOM;
  gFaderLawPresets[FL_CUSTOM].travelPercent[2] = 50;
  gViewLinks[4] = 0;
  gPeakHoldMode = 50;
  gCtlInBankChangeOff = 0;
  gLegacyChoice[1] = 3;
  gLinkPlayTap = 4;
  gSyncFrameFormat = 5;
  // The default undo folder is empty, so setting its first character makes the string "/".
  gPrefs.undoFolder[0] = '/';
  gPrefs.autoSaveDelaySeconds = 120;
  gPrefs.tcpPort = 4000;
  gChosenPath = Path("other.prf");
  SavePreferences(0);
  // A save through the dialog also remembers the chosen path and the bare file name.
  EXPECT_STREQ(gPrefsPath, Path("other.prf").c_str());
  EXPECT_STREQ(gPrefsDialogName, "other.prf");
  const std::vector<uint8_t> saved = Read("other.prf");
  ASSERT_EQ(saved.size(), sizeof(PrefsRecord));

  SetDefaultPreferences();
  CopyRecordToLiveSettings();
  // Confirms that the reset took effect, so the values found after loading can only come from the
  // file.
  ASSERT_EQ(gSoloMode, 1);
  LoadPreferences(0);
  EXPECT_EQ(gSoloMode, 0);
  EXPECT_EQ(gFaderLaw, FL_CUSTOM);
  // Loading the custom law also makes its preset the taper in use, here with 50 at point 2.
  EXPECT_EQ(gFaderTaper.travelPercent[2], 50);
  EXPECT_EQ(gViewLinks[4], 0);
  EXPECT_EQ(gPeakHoldMode, 50);
  // The flag is not set by this test; it goes with the hold mode.
  EXPECT_EQ(gPeakHoldFlag, 2);
  EXPECT_EQ(gCtlInBankChangeOff, 0);
  EXPECT_EQ(gLegacyChoice[1], 3);
  EXPECT_EQ(gLinkPlayTap, 4);
  // Set through gSyncFrameFormat before the save and found in the record after the load.
  EXPECT_EQ(gPrefs.smpteFormat, 5);
  EXPECT_EQ(gPrefs.autoSaveDelaySeconds, 120);
  EXPECT_EQ(gPrefs.tcpPort, 4000);
  // Saved again unchanged, the file is the same.
  SavePreferences(0);
  EXPECT_EQ(Read("other.prf"), saved);
  // Saving to a chosen file asks no question, unlike saving as the default.
  EXPECT_TRUE(gSaid.empty());

  // A cancelled dialog changes nothing; a chosen file that has gone says so and changes nothing.
  gChosenPath.clear();
  LoadPreferences(0);
  gChosenPath = Path("gone.prf");
  LoadPreferences(0);
  EXPECT_EQ(gSoloMode, 0);
  // Just one message for two loads: the cancelled dialog is silent and the missing file is
  // reported. A missing default file, by contrast, is not mentioned.
  EXPECT_EQ(gSaid, std::vector<std::string>{"WARNING!|Trouble Opening File!\n(File Possibly No Longer Exists)"});
}

TEST_F(PrefsFileTest, AFailedSaveSaysSoAndLeavesTheOldFile) {
  // A folder that does not exist: the file cannot be created.
  gChosenPath = Path("missing/other.prf");
  SavePreferences(0);
  ASSERT_EQ(gSaid.size(), 1u);
  EXPECT_EQ(gSaid[0].rfind("WARNING!|Trouble Creating Or Opening File For Write Operation!\n", 0), 0u) << gSaid[0];
  // A folder in the file's place is not replaced.
  ::mkdir(Path("dir.prf").c_str(), 0700);
  // With a file inside, the folder cannot be removed or replaced by a plain rename, and reading
  // the text back proves that it survived.
  std::ofstream(Path("dir.prf/x")) << "kept";
  gChosenPath = Path("dir.prf");
  gSaid.clear();
  SavePreferences(0);
  EXPECT_EQ(gSaid.size(), 1u);
  std::ifstream kept(Path("dir.prf/x"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  // The default file in a program folder that has gone.
  std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%smissing/", folder_.c_str());
  gSaid.clear();
  SavePreferences(1);
  // The question comes first and is answered OK, then the warning follows, so the warning is at
  // index 1.
  ASSERT_EQ(gSaid.size(), 2u);
  EXPECT_EQ(gSaid[1].rfind("WARNING!|Trouble Creating Or Opening File", 0), 0u);
}

TEST_F(PrefsFileTest, TheTouchPanelRectanglesFollowTheirWindowsOnlyWhileShownAsDefault) {
  HWND panel = CreateWindowEx(0, "STATIC", "panel", WS_POPUP, 10, 20, 100, 50, nullptr, nullptr, nullptr, nullptr);
  // A fatal check here leaves before gTouchPanelWindow is changed, so there is nothing to put
  // back.
  ASSERT_NE(panel, nullptr);
  const HWND saved = gTouchPanelWindow;
  gTouchPanelWindow = panel;
  const int32_t stored[4] = {1, 2, 3, 4};
  std::memcpy(gPrefs.touchPanelRect, stored, sizeof(stored));
  SavePreferences(1);
  // While the panel is marked as hidden, saving keeps the stored rectangle even though the window
  // exists.
  EXPECT_EQ(std::memcmp(gPrefs.touchPanelRect, stored, sizeof(stored)), 0);
  gPrefs.touchPanelVisible = 1;
  SavePreferences(1);
  // The record holds left, top, width and height. As right and bottom edges the last two would be
  // 110 and 70.
  const int32_t now[4] = {10, 20, 100, 50};
  EXPECT_EQ(std::memcmp(gPrefs.touchPanelRect, now, sizeof(now)), 0);
  const std::vector<uint8_t> file = Read();
  ASSERT_EQ(file.size(), sizeof(PrefsRecord));
  EXPECT_EQ(std::memcmp(file.data() + offsetof(PrefsRecord, touchPanelRect), now, sizeof(now)), 0);
  // The global is put back before the window is destroyed, so it never holds a dead handle.
  gTouchPanelWindow = saved;
  DestroyWindow(panel);
}

// ---- Reopening ----------------------------------------------------------------------------
int32_t gCloseAnswer = 0;
// Builds a table in which each operation only notes its name and arguments in gCalls. The entries
// are matched to the members of PrefsReopenOps by position, so their order has to follow that
// structure.
PrefsReopenOps Recorders() {
  return PrefsReopenOps{
      [](int q, int f, int d) {
        // The three arguments are run together, so "011" stands for q = 0, f = 1 and d = 1. A
        // nonzero gCloseAnswer means that the session refused to close.
        gCalls.push_back("CloseSession " + std::to_string(q) + std::to_string(f) + std::to_string(d));
        return gCloseAnswer;
      },
      [] { gCalls.push_back("CloseMidiControlPorts"); },
      [] { gCalls.push_back("ReleaseSyncDevices"); },
      [] { gCalls.push_back("CloseAsioDriver"); },
      [] { gCalls.push_back("VerifyDeviceAssignments"); },
      [] {
        gCalls.push_back("SyncDeviceBuffers");
        return int32_t{0};
      },
      [] { gCalls.push_back("OpenMidiControlPorts"); },
      [] { gCalls.push_back("InitSyncDevices"); },
      [] { gCalls.push_back("RefreshMenuChecks"); },
      [](int force) { gCalls.push_back("UpdateMainTitleStrip " + std::to_string(force)); },
      [] { gCalls.push_back("OpenAsioDriver"); },
      [](const char* path) { gCalls.push_back(std::string("OpenMidiControlTemplate ") + path); },
      [](int port) { gCalls.push_back("OpenCommPort " + std::to_string(port)); },
      [](DWORD c, int force) { gCalls.push_back("SetPriorityClassOption " + std::to_string(c) + " " + std::to_string(force)); },
      [](DWORD_PTR mask) { gCalls.push_back("SetProcessAffinity " + std::to_string(mask)); },
  };
}

TEST_F(PrefsFileTest, ReopeningClosesThenReadsThenReopensInOrderAndARefusedCloseStopsIt) {
  // The real table is put back at the end. The checks in between are EXPECTs, which do not leave
  // the test early, so that line is reached.
  const PrefsReopenOps real = gPrefsReopenOps;
  gPrefsReopenOps = Recorders();
  PrefsRecord r = Defaults();
  // These values are picked to show up in the recorded calls: port 2, affinity mask 1 for a single
  // CPU, and HIGH_PRIORITY_CLASS, which is 128.
  r.commPort = 2;
  r.forceSingleCpu = 1;
  r.priorityClass = HIGH_PRIORITY_CLASS;
  r.midiControlInActive = 1;
  std::snprintf(r.midiControlTemplatePath, MAX_PATH, "/t/desk.mct");
  Write(r, sizeof(r), "other.prf");
  gChosenPath = Path("other.prf");
  gCalls.clear();
  gCloseAnswer = 0;
  // On before the reopen but off in the file, so the 0 found afterwards shows that the old state
  // was not kept.
  gMidiControlOutActive = 1;
  ReopenPreferences();
  const std::vector<std::string> want = {
      "CloseSession 011", "CloseMidiControlPorts", "ReleaseSyncDevices", "CloseAsioDriver",
      "VerifyDeviceAssignments", "SyncDeviceBuffers", "OpenMidiControlPorts", "InitSyncDevices",
      "RefreshMenuChecks", "UpdateMainTitleStrip 1", "OpenAsioDriver", "OpenMidiControlTemplate /t/desk.mct",
      "OpenCommPort 2", "SetPriorityClassOption 128 1", "SetProcessAffinity 1"};
  // Closing comes first because the devices have to be released under the old settings, and
  // everything after CloseAsioDriver works from the newly read record.
  EXPECT_EQ(gCalls, want);
  EXPECT_EQ(gMidiControlInActive, 1);  // from the file
  EXPECT_EQ(gMidiControlOutActive, 0);

  // Cancelled dialog: the devices still come back, both MIDI-control switches stay off.
  gChosenPath.clear();
  gCalls.clear();
  ReopenPreferences();
  // A cancelled dialog comes after the devices were closed, so the same fifteen calls are needed
  // to bring them back.
  EXPECT_EQ(gCalls.size(), want.size());
  EXPECT_EQ(gMidiControlInActive, 0);

  gCloseAnswer = 1;
  gCalls.clear();
  ReopenPreferences();
  // A refused close ends the sequence at its first call: no device is touched and no file is read.
  EXPECT_EQ(gCalls, std::vector<std::string>{"CloseSession 011"});
  gPrefsReopenOps = real;
}
}  // namespace
