// Sync settings and MTC input: the quarter-frame decoder fed directly, through a virtual MIDI
// port on its own input (from a peer process) and on a shared MIDI-control input; the modes with
// their device checks; the chase with the lamp's state; the SMPTE devices found by name.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "midi_fixture.h"

namespace {

uint32_t Position(int h, int m, int s, int f) {
  return static_cast<uint32_t>(h) << 24 | static_cast<uint32_t>(m) << 16 | static_cast<uint32_t>(s) << 8 |
         static_cast<uint32_t>(f);
}

// The eight data bytes of a time: piece n carries a nibble, piece 7 the rate code and hour bit 4.
std::vector<uint8_t> Pieces(int h, int m, int s, int f, int rateCode) {
  const int nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4 & 1) | rateCode >> 4};
  std::vector<uint8_t> out;
  for (int n = 0; n < 8; ++n) out.push_back(static_cast<uint8_t>(n << 4 | (nibbles[n] & 15)));
  return out;
}

void FeedMtc(const std::vector<uint8_t>& data) {
  for (uint8_t d : data) AssembleMtcQuarterFrame(0xF1 | static_cast<DWORD_PTR>(d) << 8, 0);
}

uint32_t LoadPosition() { return __atomic_load_n(&gMtcPosition, __ATOMIC_ACQUIRE); }

bool WaitPosition(uint32_t want) {
  for (int i = 0; i < 1000; ++i) {
    if (LoadPosition() == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class SyncTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    gTcFormat = TC_FORMAT_30_NON_DROP;
    ApplyTcFormatFlags();
    for (SyncDeviceEntry& e : gPrefs.syncDevices) e = SyncDeviceEntry{-1, ""};
    gSyncMode = SYNC_OFF;
    gSmpteOutSlot = gSmpteInSlot = -1;
    ResetMtcDecoder();
    gPostMainWindowHook = [](uint32_t message, WPARAM, LPARAM) {
      if (message == WMU_SYNC_STATE) ++gSyncStatePosts;
    };
    gSyncStatePosts = 0;
  }
  void TearDown() override {
    SetSyncMode(SYNC_OFF);
    CloseMtcInput();
    CloseMidiControlInputs();
    gPostMainWindowHook = nullptr;
    for (SyncDeviceEntry& e : gPrefs.syncDevices) e = SyncDeviceEntry{-1, ""};
    for (int p = 0; p < 3; ++p) gPrefs.midiControlInIds[p] = -1;
    MidiTest::TearDown();
  }
  static inline int gSyncStatePosts = 0;
};

TEST_F(SyncTest, QuarterFramesDecodeWithTheTransportFramesAndTheHalfWayFrame) {
  FeedMtc(Pieces(1, 2, 3, 4, 0x60));
  EXPECT_EQ(LoadPosition(), Position(1, 2, 3, 6));
  EXPECT_EQ(gMtcDecoder.detectedFormat, TC_FORMAT_30_NON_DROP);
  const std::vector<uint8_t> next = Pieces(1, 2, 3, 6, 0x60);
  FeedMtc({next.begin(), next.begin() + 4});
  EXPECT_EQ(LoadPosition(), Position(1, 2, 3, 7));

  // A drop-frame source: 00:00:59;28 plus two frames is 00:01:00;00, a dropped label.
  ResetMtcDecoder();
  FeedMtc(Pieces(0, 0, 59, 28, 0x40));
  EXPECT_EQ(LoadPosition(), Position(0, 1, 0, 2));
  EXPECT_EQ(gMtcDecoder.detectedFormat, TC_FORMAT_30_DROP);

  // Carries reach the hours, which are not wrapped; rate codes name the formats.
  const struct {
    int rateCode, format;
  } rates[] = {{0x20, TC_FORMAT_25}, {0x00, TC_FORMAT_24}, {0xA0, TC_FORMAT_2997_NON_DROP},
               {0x80, TC_FORMAT_2997_DROP}, {0x90, TC_FORMAT_23976_NON_DROP}, {0xE0, 7}};
  for (const auto& r : rates) {
    ResetMtcDecoder();
    FeedMtc(Pieces(0, 59, 59, 29, r.rateCode));
    EXPECT_EQ(gMtcDecoder.detectedFormat, r.format) << r.rateCode;
  }
  ResetMtcDecoder();
  FeedMtc(Pieces(23, 59, 59, 28, 0x60));
  EXPECT_EQ(LoadPosition(), Position(24, 0, 0, 0));
}

TEST_F(SyncTest, PiecesOutOfOrderAreIgnoredUntilTheExpectedOneArrives) {
  const std::vector<uint8_t> p = Pieces(10, 20, 30, 12, 0x60);
  FeedMtc({p[0], p[1], p[3], p[4], p[7]});  // 3 while 2 is due: it and what follows are dropped
  EXPECT_EQ(gMtcDecoder.nextPiece, 2);
  EXPECT_EQ(LoadPosition(), 0u);
  FeedMtc({p[2], p[3], p[4], p[5], p[6], p[7]});
  EXPECT_EQ(LoadPosition(), Position(10, 20, 30, 14));
  // Other status bytes and bytes beyond seven bits decode nothing more.
  AssembleMtcQuarterFrame(0xF2 | 0x0100, 0);
  AssembleMtcQuarterFrame(0xF1 | 0xFF00, 0);
  EXPECT_EQ(gMtcDecoder.nextPiece, 0);
}

TEST_F(SyncTest, ModesNeedTheirDevicesAndWarnOnceWithoutThem) {
  gPrefs.outDeviceIds[5] = 3;
  std::snprintf(gPrefs.outDeviceNames[5], 32, "Virtual Out 4");
  const struct {
    int mode;
    bool smpteOut, mtcOut;
    int expectMode;
    const char* box;  // null: none
  } cases[] = {
      {SYNC_GENERATE_SMPTE, false, true, SYNC_OFF, "Sync Smpte Device Out Is Un-Assigned!"},
      {SYNC_GENERATE_BOTH, false, false, SYNC_OFF, "Sync Smpte Device Out Is Un-Assigned!"},
      {SYNC_GENERATE_BOTH, true, false, SYNC_OFF, "Sync MTC Device Out Is Un-Assigned!"},
      {SYNC_GENERATE_MTC, false, true, SYNC_GENERATE_MTC, nullptr},
      {SYNC_GENERATE_BOTH, true, true, SYNC_GENERATE_BOTH, nullptr},
      {SYNC_TRIGGER_MTC, false, false, SYNC_TRIGGER_MTC, nullptr},
      {SYNC_CHASE_SMPTE, false, false, SYNC_CHASE_SMPTE, nullptr},
      {SYNC_CHASE_MTC, false, false, SYNC_CHASE_MTC, "Attempt To Open An Un-Assigned Midi In Device!"},
  };
  for (const auto& c : cases) {
    SetSyncMode(SYNC_OFF);
    gBoxes.clear();
    gPrefs.syncDevices[SYNC_DEVICE_SMPTE_OUT] = c.smpteOut ? SyncDeviceEntry{3, "Virtual Out 4"} : SyncDeviceEntry{-1, ""};
    gPrefs.syncDevices[SYNC_DEVICE_MTC_OUT].id = c.mtcOut ? 0 : -1;
    InitSyncDevices();
    EXPECT_EQ(gSmpteOutSlot, c.smpteOut ? 5 : -1);
    SetSyncMode(c.mode);
    EXPECT_EQ(gSyncMode, c.expectMode) << c.mode;
    ASSERT_EQ(gBoxes.size(), c.box ? 1u : 0u) << c.mode;
    if (c.box) {
      EXPECT_EQ(gBoxes[0], c.box) << c.mode;
    }
    EXPECT_EQ(gSyncGenerating, c.expectMode >= 1 && c.expectMode <= 3) << c.mode;
    EXPECT_EQ(gSyncChasing, c.expectMode == SYNC_CHASE_SMPTE || c.expectMode == SYNC_CHASE_MTC) << c.mode;
    EXPECT_EQ(gSmpteOutDevice, gSyncGenerateSmpte ? 5 : -1) << c.mode;
    EXPECT_EQ(gSyncActive, 0) << c.mode;  // no chase without its input
  }
  gPrefs.outDeviceIds[5] = -1;
  gPrefs.outDeviceNames[5][0] = '\0';
}

// A peer program holds the far end of virtual pair 1 and sends quarter frames: the chase opens
// its own input on "Virtual MIDI In 1" and the decoded time follows; stopping closes it.
TEST_F(SyncTest, AChaseFollowsQuarterFramesFromAPeerOnItsOwnInput) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kuv-mtc-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("KUV_MIDI_DIR", (dir / "midi").c_str(), 1);
  setenv("KUV_VIRTUAL_MIDI", "2", 1);
  setenv("KUV_MIDI_SEQ", "0", 1);
  MidiRefreshDevices();
  gPrefs.syncDevices[SYNC_DEVICE_MTC_IN] = SyncDeviceEntry{0, "Virtual MIDI In 1"};
  SetSyncMode(SYNC_CHASE_MTC);
  ASSERT_NE(gMtcIn, nullptr) << (gBoxes.empty() ? "" : gBoxes[0]);
  EXPECT_EQ(gMtcInIsOwn, 1);
  EXPECT_EQ(gSyncActive, 1);
  EXPECT_GT(gSyncStatePosts, 0);

  const std::string report = (dir / "report.txt").string(), send = (dir / "send.txt").string();
  std::ofstream(send).close();
  const pid_t peer = fork();
  if (peer == 0) {
    execl(KUV_MIDI_SURFACE, KUV_MIDI_SURFACE, "0", report.c_str(), "30", send.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(peer, 0);
  bool connected = false;
  for (int i = 0; i < 500 && !connected; ++i) {
    std::ifstream in(report);
    std::string line;
    connected = std::getline(in, line) && line == "connected";
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(connected);
  {
    std::ofstream out(send, std::ios::app);
    for (uint8_t d : Pieces(2, 30, 15, 10, 0x20)) out << "F1 " << std::hex << int{d} << "\n";
  }
  EXPECT_TRUE(WaitPosition(Position(2, 30, 15, 12))) << std::hex << LoadPosition();

  SetSyncMode(SYNC_OFF);
  EXPECT_EQ(gMtcIn, nullptr);
  EXPECT_EQ(gSyncActive, 0);
  kill(peer, SIGKILL);
  waitpid(peer, nullptr, 0);
  std::filesystem::remove_all(dir);
}

// The MTC device is also MIDI-control input 1: its callback hands the quarter frames over, and
// the input stays open when the chase stops.
TEST_F(SyncTest, ASharedControlInputHandsItsQuarterFramesOver) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kuv-mtc-shared-" + std::to_string(getpid()));
  setenv("KUV_MIDI_DIR", dir.c_str(), 1);
  setenv("KUV_VIRTUAL_MIDI", "2", 1);
  setenv("KUV_MIDI_SEQ", "0", 1);
  MidiRefreshDevices();
  gPrefs.midiControlInIds[0] = 1;
  std::snprintf(gPrefs.midiControlInNames[0], 32, "Virtual MIDI In 2");
  ASSERT_EQ(OpenMidiControlInputs(), 0);
  ASSERT_NE(hMidiIn[0], nullptr);
  gPrefs.syncDevices[SYNC_DEVICE_MTC_IN] = SyncDeviceEntry{1, "Virtual MIDI In 2"};
  SetSyncMode(SYNC_CHASE_MTC);
  EXPECT_EQ(gMtcIn, hMidiIn[0]);
  EXPECT_EQ(gMtcInIsOwn, 0);

  HANDLE far = MidiFarEndConnect(1, 2000);
  ASSERT_NE(far, nullptr);
  std::vector<uint8_t> bytes;
  for (uint8_t d : Pieces(0, 9, 59, 27, 0x80)) bytes.insert(bytes.end(), {0xF1, d});
  // The far end is taken over once the input accepts it: repeat until the time arrives.
  bool arrived = false;
  for (int i = 0; i < 100 && !arrived; ++i) {
    ASSERT_TRUE(MidiFarEndWrite(far, bytes.data(), static_cast<DWORD>(bytes.size())));
    for (int j = 0; j < 10 && !arrived; ++j) {
      arrived = LoadPosition() == Position(0, 9, 59, 29);
      if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_TRUE(arrived) << std::hex << LoadPosition();
  EXPECT_EQ(MidiRingAvailable(0), 0u);  // quarter frames never reach the control parser

  SetSyncMode(SYNC_OFF);
  EXPECT_EQ(gMtcIn, nullptr);
  EXPECT_NE(hMidiIn[0], nullptr);  // the control input stays open
  MidiFarEndClose(far);
  std::filesystem::remove_all(dir);
}

}  // namespace
