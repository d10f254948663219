// The ASIO device path on the stepped virtual ASIO driver: opening and auto-assignment, the
// sample types, the buffer switch with its conversions and underruns, and the reset request.
#include "engine_fixture.h"
#include "links/links.h"

namespace {

// Each test starts with an 8-in, 8-out virtual driver of 64-frame buffers and 32-bit samples, ASIO
// selected and no device assigned, but the driver still closed. Tests call OpenAsioDriver
// themselves, so they can first change the sample type, buffer size or driver name.
class AsioPathTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    VirtualAsioConfigure(8, 8, 64, ASIOSTInt32LSB);
    ClearDeviceAssignments();
    gPrefs.asioProtocol = 1;
    // Lower case here and "Virtual ASIO" in the last test both open the driver, so the name is
    // matched without regard to case.
    std::snprintf(gPrefs.asioDriverName, 32, "virtual asio");
  }
  void TearDown() override {
    // The engine stops before its driver closes. The run state is then forced, so a test that
    // failed halfway cannot leave its state to the next one.
    if (gEngineRunState == ENG_RUNNING) StopEngine();
    gEngineRunState = ENG_STOPPED;
    CloseAsioDriver();
    gPrefs.asioProtocol = 0;
    // Runs after the protocol flag is cleared, so the menu text is rebuilt for the state without
    // ASIO.
    UpdateAsioMenuText();
    EngineTest::TearDown();
  }
};

}  // namespace

TEST_F(AsioPathTest, OpeningWithoutAssignmentTakesEveryChannelPair) {
  gPrefs.outBufferSize = gPrefs.inBufferSize = 1024;
  OpenAsioDriver();
  ASSERT_EQ(gAsioOpen, 1);
  EXPECT_EQ(gAsioInputEntries + gAsioOutputEntries, 16);
  // Eight channels each way make four stereo pairs, so slots 0 to 3 are filled and slot 4 keeps
  // -1. A pair is named after its first channel, counted from 1: pair 1 is channels 3 and 4, hence
  // "Virtual In 3".
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(gPrefs.inDeviceIds[s], s);
    EXPECT_EQ(gPrefs.outDeviceIds[s], s);
  }
  EXPECT_EQ(gPrefs.inDeviceIds[4], -1);
  EXPECT_STREQ(gPrefs.inDeviceNames[1], "Asio - Virtual In 3");
  EXPECT_STREQ(gPrefs.outDeviceNames[0], "Asio - Virtual Out 1");
  EXPECT_STREQ(gAsioMenuText, "Asio Protocol\t{32 Bit Integer LSB Format}");
  EXPECT_EQ(gPrefs.outBufferSize, 64);  // the engine block is the driver's buffer
  char lines[8][32];
  // Four input pairs give five lines, with the last pair at index 4 rather than 3.
  EXPECT_EQ(BuildDeviceComboList(1, lines, 8), 5);
  EXPECT_STREQ(lines[4], "Asio - Virtual In 7");
  CloseAsioDriver();
  EXPECT_EQ(gPrefs.outBufferSize, 1024);  // closing restores the preferences' sizes
}

// Sync ran on the devices of the driver model that is left: it is turned off.
TEST_F(AsioPathTest, ChoosingOrLeavingAsioTurnsSyncOff) {
  gPrefs.syncDevices[SYNC_DEVICE_MTC_OUT].id = 0;  // generating MTC needs its device
  SetSyncMode(2);
  EXPECT_EQ(gSyncMode, 2);
  SelectAsioDriver(0);
  EXPECT_EQ(gSyncMode, 0);
  EXPECT_EQ(gPrefs.asioProtocol, 1);
  // Sync goes on again because selecting the driver cleared it; without this the next zero would
  // prove nothing about SelectStandardMme.
  SetSyncMode(2);
  SelectStandardMme();
  EXPECT_EQ(gSyncMode, 0);
  EXPECT_EQ(gPrefs.asioProtocol, 0);
  SetSyncMode(2);
  SelectStandardMme();  // not on ASIO: sync stays
  EXPECT_EQ(gSyncMode, 2);
  SetSyncMode(0);
  gPrefs.syncDevices[SYNC_DEVICE_MTC_OUT].id = -1;
}

TEST_F(AsioPathTest, MenuTextNamesTheSampleType) {
  const struct {
    ASIOSampleType type;
    const char* text;
  } cases[] = {
      {ASIOSTInt24LSB, "Asio Protocol\t{24 Bit Integer LSB Format}"},
      {ASIOSTInt16LSB, "Asio Protocol\t{16 Bit Integer LSB Format}"},
      {ASIOSTFloat32LSB, "Asio Protocol\t{Unrecognized Data Format}"},
  };
  for (const auto& c : cases) {
    // The text follows the type the driver has when it is opened, so each round configures first,
    // and closes at the end to let the next round open afresh.
    VirtualAsioConfigure(8, 8, 64, c.type);
    OpenAsioDriver();
    EXPECT_STREQ(gAsioMenuText, c.text);
    CloseAsioDriver();
  }
}

TEST_F(AsioPathTest, RingSampleLeavesInEachType) {
  gEngineBits = 24;
  gPrefs.outDeviceIds[0] = 0;
  ASSERT_EQ(SyncDeviceBuffers(), 0);
  // The ring keeps a 24-bit sample in the upper three bytes of a 32-bit word, so these are the
  // largest and smallest values it can carry.
  const int32_t sample[2] = {0x7FFFFF00, static_cast<int32_t>(0x80000000)};
  std::memcpy(gOutDeviceRings[0].base, sample, 8);
  gOutRingReadPos = 0;
  uint8_t left[4] = {}, right[4] = {};
  EXPECT_EQ(ConvertDeviceRingToAsio(ASIOSTInt32LSB, 1, 0, left, right), 8u);
  EXPECT_EQ(std::memcmp(left, sample, 4), 0);
  // The low byte is dropped: 0x7FFFFF00 leaves as 0x7FFFFF, stored low byte first as FF FF 7F. The
  // 16-bit case below keeps only 0x7FFF and 0x8000.
  ConvertDeviceRingToAsio(ASIOSTInt24LSB, 1, 0, left, right);
  EXPECT_EQ(left[0], 0xFF);
  EXPECT_EQ(left[1], 0xFF);
  EXPECT_EQ(left[2], 0x7F);
  ConvertDeviceRingToAsio(ASIOSTInt16LSB, 1, 0, left, right);
  EXPECT_EQ(left[0], 0xFF);
  EXPECT_EQ(left[1], 0x7F);
  EXPECT_EQ(right[1], 0x80);

  // And back: a 24-bit LSB sample into a 24-in-32 ring and a 16-bit ring.
  gPrefs.inDeviceIds[0] = 0;
  // The input device was assigned after the first call, so the buffers are synchronised again
  // before its ring is used.
  ASSERT_EQ(SyncDeviceBuffers(), 0);
  gInRingWritePos = 0;
  // Low byte first this is 0x923456, a negative sample. It moves up one byte to 0x92345600 in the
  // 32-bit ring, and is cut, not rounded, to 0x9234 in the 16-bit one.
  const uint8_t in24[3] = {0x56, 0x34, 0x92};
  ConvertAsioToDeviceRing(ASIOSTInt24LSB, 1, in24, in24, 0);
  int32_t ring32;
  std::memcpy(&ring32, gInDeviceRings[0].base, 4);
  EXPECT_EQ(static_cast<uint32_t>(ring32), 0x92345600u);
  gEngineBits = 16;
  // The result counts ring bytes, not driver bytes: one stereo frame is 4 bytes at 16 bits and 8
  // at 24. The ring made for the wider frames still has room.
  EXPECT_EQ(ConvertAsioToDeviceRing(ASIOSTInt24LSB, 1, in24, in24, 0), 4u);
  int16_t ring16;
  std::memcpy(&ring16, gInDeviceRings[0].base, 2);
  EXPECT_EQ(static_cast<uint16_t>(ring16), 0x9234u);
}

TEST_F(AsioPathTest, BufferSwitchesCarryAudioAndCountUnderruns) {
  OpenAsioDriver();
  ASSERT_EQ(gAsioOpen, 1);
  Set(0, 0, CP_IN_SOURCE, 1);
  Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  Start();
  ASSERT_EQ(gFramesPerBlock, 64u);
  EXPECT_EQ(gAsioOpenedInCount, 4);
  std::vector<int32_t> in(64 * 20);
  // Every block is the ramp 1 to 64 in the upper 16 bits. The empty low bits let it survive a
  // 16-bit path unchanged, and as no value is zero, the first nonzero output frame must be the
  // ramp's start.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int32_t>((i % 64 + 1) << 16);
  VirtualAsioFeed(0, in.data(), static_cast<UINT>(in.size()));
  for (int b = 0; b < 20; ++b) {
    // One driver switch for each mix pass keeps both rings level; 20 rounds of 64 frames give the
    // 1280 input frames expected below.
    ASSERT_EQ(VirtualAsioStep(1), 1u);
    VirtualRunBlock();
  }
  EXPECT_EQ(gInSlipCount, 0u);
  EXPECT_EQ(gOutSlipCount, 0u);
  EXPECT_EQ(gInFrameCount, 20u * 64);
  std::vector<int32_t> out(64 * 20);
  ASSERT_EQ(VirtualAsioCaptured(0, out.data(), static_cast<UINT>(out.size())), out.size());
  size_t first = 0;
  while (first < out.size() && out[first] == 0) ++first;
  // The delay through the rings is not fixed here, but a whole block must follow it. This also
  // fails on pure silence and keeps the next loop inside the array.
  ASSERT_LT(first + 64, out.size());
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(out[first + i], static_cast<int32_t>((i + 1) << 16)) << i;

  // Switches without mix passes drain the output ring: silence and one slip per switch.
  const uint32_t slips = gOutSlipCount;
  for (int b = 0; b < 8; ++b) VirtualAsioStep(1);
  EXPECT_GT(gOutSlipCount, slips);
  std::vector<int32_t> last(64);
  VirtualAsioCaptured(0, last.data(), 64);
  for (int32_t v : last) EXPECT_EQ(v, 0);
}

TEST_F(AsioPathTest, ResetRequestWhileRunningRestartsTheEngine) {
  OpenAsioDriver();
  Start();
  gPollThreadActive = 1;  // the devices run: the stop goes through the mix thread
  // The driver's request only posts a message; the engine is not touched until that message is
  // handled.
  EXPECT_EQ(VirtualAsioRequestReset(), 1);
  ASSERT_EQ(Records("post").size(), 1u);
  EXPECT_EQ(Records("post")[0].a, static_cast<int>(WMU_ASIO_RESET));
  // The steps run by hand in their needed order: the message asks for the stop, the mix thread's
  // round carries it out, and HandleEngineStop then gives the notice, reopens the driver and
  // restarts.
  HandleAsioResetMessage();
  EXPECT_EQ(gStopReason, ENGSTOP_ASIO_RESET);
  RunMixThreadRound();
  HandleEngineStop();
  const auto notices = Records("notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Asio Driver Reset In Progress... ");
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);  // the driver was reopened and the engine restarted
  EXPECT_EQ(gAsioOpen, 1);
  EXPECT_EQ(gEngineRunning, 1);
  EXPECT_EQ(OnAsioMessage(kAsioSelectorSupported, kAsioResetRequest, nullptr, nullptr), 1);
  EXPECT_EQ(OnAsioMessage(kAsioSelectorSupported, kAsioBufferSizeChange, nullptr, nullptr), 0);
  EXPECT_EQ(OnAsioMessage(kAsioEngineVersion, 0, nullptr, nullptr), 2);
  // TearDown stops the restarted engine; with the flag still set that stop would go through a mix
  // thread that this test runs only by hand.
  gPollThreadActive = 0;
}

TEST_F(AsioPathTest, MissingDriverOrOddBufferSizeRefusesTheStart) {
  // Assigned by hand because a driver that fails to open assigns nothing, and the start must have
  // a device to fail on.
  gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
  ASSERT_EQ(SyncDeviceBuffers(), 0);
  std::snprintf(gPrefs.asioDriverName, 32, "No Such Driver");
  OpenAsioDriver();
  EXPECT_EQ(gAsioOpen, 0);
  StartEngine();
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  ASSERT_EQ(Records("box").size(), 1u);
  EXPECT_EQ(Records("box")[0].text.rfind("WARNING!|Trouble Opening An In Device!", 0), 0u);

  // Forgets the first warning, so the count of one below belongs to the second start.
  gUi.clear();
  std::snprintf(gPrefs.asioDriverName, 32, "Virtual ASIO");
  // A 100-frame buffer does not stop the driver from opening; only the engine start refuses it.
  VirtualAsioConfigure(8, 8, 100, ASIOSTInt32LSB);
  OpenAsioDriver();
  ASSERT_EQ(gAsioOpen, 1);
  StartEngine();
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  ASSERT_EQ(Records("box").size(), 1u);
  EXPECT_EQ(Records("box")[0].text, "WARNING!|Asio Buffer Size Mismatch... Use The Asio Driver Setup To Adjust Buffer Size!");
}
