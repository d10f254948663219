// The wave device path on stepped virtual devices: buffers flow through the rings, late
// devices, underruns and slips, the callback ring, format tries, Pilvo positions and devices
// found again by name.
#include "engine_fixture.h"

namespace {

// Devices here move only when a test steps them: a step hands buffers back through the callback
// into the wave queue, and nothing is counted or converted until ServiceWaveQueue takes them out.
// A test can therefore look at the state between delivery and handling.
class WavePathTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    std::snprintf(gPrefs.inDeviceNames[0], 32, "Virtual In 01");
    std::snprintf(gPrefs.outDeviceNames[0], 32, "Virtual Out 01");
    std::snprintf(gPrefs.outDeviceNames[1], 32, "Virtual Out 02");
  }
  void TearDown() override {
    // The engine is stopped before the devices are closed. The state check skips this for tests
    // that never started the engine or have already stopped it.
    if (gEngineRunState == ENG_RUNNING) StopEngine();
    gEngineRunState = ENG_STOPPED;
    CloseAllWaveDevices();
    EngineTest::TearDown();
  }

  // The parameter values count from 1, so source 1 and destination 1 both mean device slot 0.
  static void RouteInput0ToSlot0() {
    Set(0, 0, CP_IN_SOURCE, 1);
    Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
    Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  }

  // One device cycle: the input delivers, the mix runs, both outputs play.
  static void Cycle() {
    // One buffer must come back from the input. On failure the assert leaves only Cycle, not the
    // calling test, so the counts checked later in the test would fail too.
    ASSERT_EQ(VirtualWaveStep(TRUE, 0, 1), 1u);
    // The delivered block has to be converted into the input ring before the mix runs, or the pass
    // would find no new input.
    ServiceWaveQueue();
    VirtualRunBlock();
    VirtualWaveStep(FALSE, 0, 1);
    VirtualWaveStep(FALSE, 1, 1);
    ServiceWaveQueue();
  }

  // The unsigned difference and the mask give the right count after the write index has wrapped,
  // provided the entry count is a power of two. With 8 entries, write 2 and read 6, (2 - 6) & 7 is
  // 4. A completely full queue would read as 0.
  static uint32_t Pending() { return (gWaveQueueWrite - gWaveQueueRead) & (WAVE_QUEUE_ENTRIES - 1); }
};

}  // namespace

// The input is fed 64 blocks of 32 frames but only 40 cycles run, so it can't run dry. The right
// channel is the negated left one, which shows swapped channels, and the ramp starts at 1, so the
// zeros of the latency can be told from the signal.
TEST_F(WavePathTest, InputBlocksReachTheOutputWithoutSlips) {
  RouteInput0ToSlot0();
  Start();
  std::vector<int32_t> ramp;
  for (int i = 0; i < 64 * 32; ++i) {
    ramp.push_back((i + 1) << 16);  // 16-bit samples, left-justified
    ramp.push_back(-(i + 1) << 16);
  }
  // The last argument counts frames, not words: 2048 frames are 4096 interleaved values.
  VirtualWaveInFeed(0, ramp.data(), 64 * 32);
  for (int block = 0; block < 40; ++block) Cycle();
  EXPECT_EQ(gInSlipCount, 0u);
  EXPECT_EQ(gOutSlipCount, 0u);
  EXPECT_EQ(gInFrameCount, 40u * 32);
  EXPECT_EQ(gOutFrameCount, 40u * 32);
  std::vector<int32_t> played(2 * 40 * 32);
  const UINT n = VirtualWaveOutCaptured(0, played.data(), 40 * 32);
  ASSERT_EQ(n, 40u * 32);
  // The ramp arrives whole and in order after the devices' latency.
  size_t first = 0;
  while (first < n && played[2 * first] == 0) ++first;
  // 1280 frames were captured and 100 are compared, so a latency of 1180 frames or more fails here
  // instead of reading past the captured part.
  ASSERT_LT(first + 100, n);
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(played[2 * (first + i)], static_cast<int32_t>((i + 1) << 16)) << i;
    EXPECT_EQ(played[2 * (first + i) + 1], -static_cast<int32_t>((i + 1) << 16)) << i;
  }
}

TEST_F(WavePathTest, FiveOutputHeadersAndTheReadOffsetTwoBlocksBack) {
  // A frame takes 4 bytes, so 1024 frames make a block of 4096 bytes and the five headers start at
  // 0, 4096, 8192, 12288 and 16384.
  gPrefs.outBufferSize = gPrefs.inBufferSize = 1024;
  Start();
  const uint8_t* ring = gOutDeviceRings[0].base;
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(reinterpret_cast<uint8_t*>(gOutWaveHeaders[0][j].lpData) - ring, j * 4096) << j;
    // The driver sets this flag when it takes a buffer for playing, so all five must have been
    // handed over by the start.
    EXPECT_TRUE(gOutWaveHeaders[0][j].dwFlags & WHDR_INQUEUE);
  }
  // Five blocks end at 20480, and two blocks of 4096 back from there is 12288.
  EXPECT_EQ(gOutRingReadPos, 12288u);
  EXPECT_EQ(gInRingWritePos, 5u * 4096);
}

// No mix pass runs until the end of the test, so the outputs can live only on what the start wrote
// ahead.
TEST_F(WavePathTest, EmptyOutputRingPlaysSilenceAndCountsOneSlipPerCycle) {
  Start();
  for (int i = 0; i < 2; ++i) {  // the two blocks written ahead of the read offset
    VirtualWaveStep(FALSE, 0, 1);
    VirtualWaveStep(FALSE, 1, 1);
    ServiceWaveQueue();
  }
  EXPECT_EQ(gOutSlipCount, 0u);
  const uint32_t readPos = gOutRingReadPos;
  for (int i = 0; i < 3; ++i) {  // both devices find the ring empty: one slip per cycle
    VirtualWaveStep(FALSE, 0, 1);
    VirtualWaveStep(FALSE, 1, 1);
    ServiceWaveQueue();
  }
  // Two devices over three cycles would give 6 if slips were counted per device, but the cycle is
  // the unit, so it is 3.
  EXPECT_EQ(gOutSlipCount, 3u);
  EXPECT_EQ(gOutRingReadPos, readPos);  // the read offset stays
  // Silent cycles count as played time too: 2 with data and 3 without make 5 * 32 = 160 frames.
  EXPECT_EQ(gOutFrameCount, 5u * 32);
  VirtualRunBlock();  // the end of the next pass puts the read offset the lead behind the writes
  // Adding the ring size first keeps the distance right when the write offset has wrapped. In a
  // ring of 1000 bytes with write 100 and read 900, (100 + 1000 - 900) % 1000 is 200.
  EXPECT_EQ((gOutRingWritePos + DEVICE_RING_BYTES - gOutRingReadPos) % DEVICE_RING_BYTES, gOutRingLead);
}

// An underrun plays silence without writing into the ring: with the read position held, the block
// a buffer last played may be the one another queued buffer (of this device or another) plays next.
TEST_F(WavePathTest, AnUnderrunLeavesEveryRingBlockAsTheEngineWroteIt) {
  // The rule must hold in both MME modes, so the whole run is repeated with a fresh start for
  // each.
  for (int hiPerf : {0, 1}) {
    gPrefs.hiPerformanceMme = hiPerf;
    Start();
    for (int i = 0; i < 2; ++i) {  // the blocks written ahead of the read offset are played
      VirtualWaveStep(FALSE, 0, 1);
      VirtualWaveStep(FALSE, 1, 1);
      ServiceWaveQueue();
    }
    // Both rings are painted with a nonzero byte after the start, so silence written into a ring
    // would show up as changed bytes. Painting before the start would prove nothing, as the engine
    // fills the rings itself.
    for (int slot : {0, 1}) std::memset(gOutDeviceRings[slot].base, 0x5A, DEVICE_RING_BYTES);
    for (int i = 0; i < 6; ++i) {  // every queued buffer comes back at least once on an empty ring
      VirtualWaveStep(FALSE, 0, 1);
      VirtualWaveStep(FALSE, 1, 1);
      ServiceWaveQueue();
    }
    EXPECT_GE(gOutSlipCount, 6u) << hiPerf;
    for (int slot : {0, 1}) {
      const uint8_t* ring = gOutDeviceRings[slot].base;
      size_t changed = 0;
      // Changed bytes are summed up so that a failure gives one message per ring and not one per
      // byte.
      for (uint32_t i = 0; i < DEVICE_RING_BYTES; ++i) changed += ring[i] != 0x5A;
      EXPECT_EQ(changed, 0u) << "slot " << slot << " hiPerf " << hiPerf;
    }
    // The next pass must open the devices anew to take up the other mode, so they are closed here
    // and not left to TearDown.
    StopEngine();
    CloseAllWaveDevices();
  }
}

TEST_F(WavePathTest, LateInputDeviceCompletesTheCycleOnce) {
  // A second input slot comes into use, so the device buffers are brought in line with the
  // preferences before the start.
  gPrefs.inDeviceIds[1] = 1;
  ASSERT_EQ(SyncDeviceBuffers(), 0);
  Start();
  const uint32_t writePos = gInRingWritePos;
  // Slot 0 coming round again ends the cycle without waiting for slot 1: the count rises by one
  // block of 32 frames and the write offset by 32 * 4 = 128 bytes.
  VirtualWaveStep(TRUE, 0, 2);  // one device delivers twice before the other once
  ServiceWaveQueue();
  EXPECT_EQ(gInFrameCount, 32u);
  EXPECT_EQ(gInRingWritePos, writePos + 128);
  EXPECT_EQ(gInRingReadPos, 128u);  // one block converted
  VirtualWaveStep(TRUE, 1, 1);
  ServiceWaveQueue();
  EXPECT_EQ(gInFrameCount, 32u);  // the late device's first block starts the next cycle
}

// Events are dropped at two places. The callback itself refuses them while devices are starting or
// when there is no header, so nothing is queued. An event for an unused slot does get queued, and
// ServiceWaveQueue takes it out (it returns 1) without counting frames.
TEST_F(WavePathTest, EventsWhileStartingOrForUnusedSlotsAreIgnored) {
  Start();
  gStartingDevices = 1;
  WaveDeviceCallback(gWaveIn[0], MM_WIM_DATA, 0, reinterpret_cast<DWORD_PTR>(&gInWaveHeaders[0][0]), 0);
  gStartingDevices = 0;
  WaveDeviceCallback(gWaveIn[0], MM_WIM_DATA, 0, 0, 0);  // no header
  EXPECT_EQ(Pending(), 0u);
  gInSlotUsed[0] = 0;
  VirtualWaveStep(TRUE, 0, 1);
  EXPECT_EQ(ServiceWaveQueue(), 1u);
  EXPECT_EQ(gInFrameCount, 0u);
  // The slot is marked used again before TearDown stops the engine.
  gInSlotUsed[0] = 1;
}

TEST_F(WavePathTest, CallbackRingHoldsEveryBufferOf120Devices) {
  VirtualAudioSetDevices(DEVICE_SLOTS, nullptr, DEVICE_SLOTS, nullptr);
  // A preload of 6 gives seven buffers per device, which is why each step below can return 7.
  gPrefs.outPreloadCount = gPrefs.inPreloadCount = 6;
  for (int s = 0; s < DEVICE_SLOTS; ++s) gPrefs.inDeviceIds[s] = gPrefs.outDeviceIds[s] = s;
  ASSERT_EQ(SyncDeviceBuffers(), 0);
  Start();
  ASSERT_EQ(gEngineRunning, 2 * DEVICE_SLOTS);
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    EXPECT_EQ(VirtualWaveStep(TRUE, s, 7), 7u);
    EXPECT_EQ(VirtualWaveStep(FALSE, s, 7), 7u);
  }
  // Nothing is serviced inside the loop, so the queue has to hold 2 * 120 * 7 = 1680 entries at
  // once without dropping one.
  EXPECT_EQ(Pending(), 2u * DEVICE_SLOTS * 7);
  EXPECT_EQ(gWaveQueueDropped, 0u);
  EXPECT_EQ(ServiceWaveQueue(), 2u * DEVICE_SLOTS * 7);
  // Frames are counted per cycle, not per device: seven cycles give 224 frames each way, although
  // the loop hands over each device's seven buffers in one run.
  EXPECT_EQ(gInFrameCount, 7u * 32);
  EXPECT_EQ(gOutFrameCount, 7u * 32);
  // The wave headers point into the device rings, so the engine is stopped before the buffers are
  // freed.
  StopEngine();
  FreeDeviceBuffers();
}

TEST_F(WavePathTest, FormatTries) {
  // Each case limits what the virtual driver accepts and names the format that must come out.
  // Plain 24 bits takes the 32-bit form when it is accepted and falls back to 24. With the WDM
  // option only the extensible format will do. In failing cases the last three fields aren't
  // looked at.
  struct Case {
    int32_t bits;
    int32_t wdm24;
    uint32_t accept;
    int ok;
    WORD tag, bitsPerSample, blockAlign;
  } cases[] = {
      {16, 0, VW_ACCEPT_ALL, 1, WAVE_FORMAT_PCM, 16, 4},
      {16, 0, VW_ACCEPT_ALL & ~VW_ACCEPT_16, 0, 0, 0, 0},  // 16 bits never tries another size
      {24, 0, VW_ACCEPT_ALL, 1, WAVE_FORMAT_PCM, 32, 8},
      {24, 0, VW_ACCEPT_24, 1, WAVE_FORMAT_PCM, 24, 8},
      {24, 0, VW_ACCEPT_16 | VW_ACCEPT_20, 0, 0, 0, 0},
      {20, 0, VW_ACCEPT_20, 1, WAVE_FORMAT_PCM, 20, 8},
      {24, 1, VW_ACCEPT_ALL, 1, WAVE_FORMAT_EXTENSIBLE, 32, 8},
      {24, 1, VW_ACCEPT_ALL & ~VW_ACCEPT_EXTENSIBLE, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Messages of the case before are removed, so the box count below belongs to this open alone.
    gUi.clear();
    gPrefs.wdm24Bit = c.wdm24;
    gEngineBits = c.bits;
    // A block of 32 frames is 128 bytes at 16 bits and 256 above that, since larger samples take 4
    // bytes per channel.
    SetupDeviceBuffers(32, 32 * (c.bits <= 16 ? 4 : 8), 32, 32 * (c.bits <= 16 ? 4 : 8));
    VirtualWaveSetAccepted(FALSE, 0, c.accept);
    // The open returns 0 for success and 1 for failure, the reverse of the table's ok.
    EXPECT_EQ(OpenWaveOutDevice(48000, c.bits, 0), c.ok ? 0 : 1) << c.bits << " " << c.accept;
    if (c.ok) {
      const WAVEFORMATEX& f = gOutWaveFormat[0].Format;
      EXPECT_EQ(f.wFormatTag, c.tag);
      EXPECT_EQ(f.wBitsPerSample, c.bitsPerSample);
      // 20 and 24 bits still give 8 bytes per stereo frame, because each sample sits in a 4-byte
      // container. The byte rate is then 48000 * 8 = 384000.
      EXPECT_EQ(f.nBlockAlign, c.blockAlign);
      EXPECT_EQ(f.nAvgBytesPerSec, 48000u * c.blockAlign);
      if (c.wdm24) {
        // The extensible format states a 32-bit container, so the real resolution of 24 bits is
        // carried in this separate field.
        EXPECT_EQ(gOutWaveFormat[0].Samples.wValidBitsPerSample, c.bits);
      }
      EXPECT_TRUE(Records("box").empty());
    } else {
      ASSERT_EQ(Records("box").size(), 1u);
      EXPECT_EQ(Records("box")[0].text.rfind("WARNING!|Trouble Opening An Out Device!", 0), 0u);
      EXPECT_EQ(gWaveOut[0], nullptr);
    }
    CloseWaveOutDevice(0);
  }
  VirtualWaveSetAccepted(FALSE, 0, VW_ACCEPT_ALL);
  gPrefs.wdm24Bit = 0;
}

TEST_F(WavePathTest, PilvoPositionJumpIsWorkedOffOneBlockPerPoll) {
  gPrefs.pilvoProtocol = 1;
  RouteInput0ToSlot0();
  Start();
  ASSERT_EQ(gAnyPilvoIn, 1);
  ASSERT_EQ(gAnyPilvoOut, 1);
  EXPECT_EQ(gInRingLead, 0u);
  EXPECT_EQ(gOutRingLead, gOutPreload * gDeviceBytesPerBlock);
  // A poll takes at most one block, so three blocks of lag give 32, 64 and 96 frames. The fourth
  // poll finds nothing left and the count stays at 96.
  VirtualPilvoAdvance(TRUE, 0, 3 * 32);  // the driver's position jumps three blocks ahead
  for (uint32_t poll = 1; poll <= 4; ++poll) {
    PollPilvoDevices();
    EXPECT_EQ(gInFrameCount, std::min(poll, 3u) * 32) << poll;
  }
  EXPECT_EQ(gInRingReadPos, 3u * 128);
  EXPECT_EQ(gInPilvoBlocks[0].inReadOffset, 3u * 128);

  VirtualRunBlock();
  // The mix pass publishes its write offset in the block shared with the driver.
  EXPECT_EQ(gOutPilvoBlocks[0].outWriteOffset, gOutRingWritePos);
  VirtualPilvoRaiseSlip(0);
  PollPilvoDevices();
  EXPECT_EQ(gOutSlipCount, 1u);
  // The poll clears the flag after counting, so one slip isn't counted again by the next poll.
  EXPECT_EQ(gOutPilvoBlocks[0].slipFlag, 0u);
}

TEST_F(WavePathTest, DeviceWithoutPilvoFailsToOpen) {
  gPrefs.pilvoProtocol = 1;
  // The second output alone loses Pilvo, yet the whole start has to fail, and the handle of the
  // first output must be null as well.
  VirtualWaveSetPilvo(FALSE, 1, FALSE);
  StartEngine();
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  ASSERT_EQ(Records("box").size(), 1u);
  EXPECT_EQ(Records("box")[0].text.rfind("WARNING!|Trouble Opening An Out Device!", 0), 0u);
  EXPECT_EQ(gWaveOut[0], nullptr);
  VirtualWaveSetPilvo(FALSE, 1, TRUE);
}

// The saved name decides and the id follows it. Desk B goes from id 1 to 2 and Desk C from 2 to 0
// after the renumbering, with one message for each moved slot.
TEST_F(WavePathTest, AssignmentsFollowTheirDevicesByName) {
  const char* outs[] = {"Desk A", "Desk B", "Desk C"};
  VirtualAudioSetDevices(3, outs, 1, nullptr);
  gPrefs.outDeviceIds[0] = 1;
  std::snprintf(gPrefs.outDeviceNames[0], 32, "Desk B");
  gPrefs.outDeviceIds[1] = 2;
  std::snprintf(gPrefs.outDeviceNames[1], 32, "Desk C");
  VerifyDeviceAssignments();
  EXPECT_TRUE(Records("box").empty());

  const char* renumbered[] = {"Desk C", "Desk X", "Desk B"};
  VirtualAudioSetDevices(3, renumbered, 1, nullptr);
  VerifyDeviceAssignments();
  EXPECT_EQ(gPrefs.outDeviceIds[0], 2);
  EXPECT_EQ(gPrefs.outDeviceIds[1], 0);
  auto boxes = Records("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "WARNING!|Changed Audio Device!\nRe-Save Preferences!");

  gUi.clear();
  // Desk B moves once more, to id 1, which gives the first message. Desk C is gone, so its id
  // becomes -1, which gives the second.
  const char* without[] = {"Desk X", "Desk B"};
  VirtualAudioSetDevices(2, without, 1, nullptr);
  VerifyDeviceAssignments();
  EXPECT_EQ(gPrefs.outDeviceIds[0], 1);
  EXPECT_EQ(gPrefs.outDeviceIds[1], -1);
  EXPECT_STREQ(gPrefs.outDeviceNames[1], "Desk C");  // the name stays
  boxes = Records("box");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "WARNING!|Missing Audio Device!\nCheck Audio Device Setup Options!");

  char lines[8][32];
  // The list holds the "Not Assigned" line and the two devices. That line shifts the devices by
  // one, so device id 1 is selection 2.
  ASSERT_EQ(BuildDeviceComboList(0, lines, 8), 3);
  EXPECT_STREQ(lines[0], "Not Assigned");
  EXPECT_STREQ(lines[2], "Desk B");
  EXPECT_EQ(DeviceComboSelection(0, 0), 2);
  AudioSelectSystemDevices(FALSE, nullptr);
}

// The driver model is worked out from three preference flags. Pilvo excludes the other options
// when one of them is chosen, while the WDM flag lives beside Standard.
TEST_F(WavePathTest, DriverModelOptions) {
  gPrefs.pilvoProtocol = 1;
  gPrefs.hiPerformanceMme = 0;
  ToggleWdm24Format();  // turns Pilvo off, keeps Standard
  EXPECT_EQ(gPrefs.wdm24Bit, 1);
  EXPECT_EQ(gPrefs.pilvoProtocol, 0);
  EXPECT_EQ(DriverMenuChecked(IDM_DRV_STANDARD_MME), 1);
  ToggleHiPerformanceMme();
  EXPECT_EQ(CurrentDriverModel(), DRV_HIPERF_MME);
  TogglePilvoProtocol();
  EXPECT_EQ(gPrefs.hiPerformanceMme, 0);
  EXPECT_EQ(CurrentDriverModel(), DRV_PILVO);
  SelectStandardMme();
  // Choosing Standard leaves the WDM flag set, so the resulting model is DRV_WDM24 and not the
  // plain one.
  EXPECT_EQ(CurrentDriverModel(), DRV_WDM24);
  EXPECT_EQ(DriverMenuEnabled(IDM_ASIO_SETUP), 0);
  gPrefs.wdm24Bit = 0;
}
