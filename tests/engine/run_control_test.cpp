// Engine start and the stop handshake, the load figure, the dither table loader and the lists.
#include <cstdio>
#include <fstream>

#include "engine_fixture.h"
#include "tools/dither_table/dither_values.h"

namespace {
// Gives mixer 0 a complete route: channel 0 gets a source and an assignment to output 1, and the
// first output gets a destination. The routes are set before Start() in the tests that use it.
void RouteInput() {
  EngineTest::Set(0, 0, CP_IN_SOURCE, 1);
  EngineTest::Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  EngineTest::Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
}
}  // namespace

// Walks the stop handshake once per table row: the request records a reason, the mix thread posts
// one report, and HandleEngineStop() finishes the stop and shows the notice. A null text means
// that the code stops without a notice.
TEST_F(EngineTest, EveryStopCodeIsReportedOnceAndShowsItsMessage) {
  struct Case {
    int32_t code;
    const char* text;
    int width, height, timeout;
  } cases[] = {
      {ENGSTOP_REQUESTED, nullptr, 0, 0, 0},
      {ENGSTOP_PLAY_OVERRUN, "Play Buffer OverRun... Data Not Processed Fast Enough!\n\n{Left-Click To Continue}", 300, 120, 5000},
      {ENGSTOP_SOURCE_UNDERRUN, "Source Buffer UnderRun... Source Data Not Retrieved Fast Enough!\n\n{Left-Click To Continue}", 300, 120, 5000},
      {ENGSTOP_THREAD_WARMUP, nullptr, 0, 0, 0},
      {ENGSTOP_DISK_WRITE, "Trouble Writing Disk File... Check Available Disk Space!\n\n{Left-Click To Continue}", 300, 120, 5000},
      {ENGSTOP_RECORD_OVERRUN, "Record Buffer OverRun... Data Not Processed Fast Enough!\n\n{Left-Click To Continue}", 300, 120, 5000},
      {ENGSTOP_FX_RES_CHANGE, "FX Final Res Buffer Size Changes On Output Track 1 Are Not Allowed!", 300, 100, 5000},
      {ENGSTOP_RATE_RANGE, "VariSpeed/Rate Conversion Is Out Of Range!", 300, 100, 5000},
      {ENGSTOP_ASIO_BUFFER_MISMATCH, "Asio Buffer Size Mismatch... Use The Asio Driver Setup To Adjust Buffer Size!\n\n{Left-Click To Continue}", 300, 120, 5000},
  };  // ENGSTOP_ASIO_RESET restarts the engine: see the ASIO path tests
  RouteInput();
  for (const Case& c : cases) {
    Start();
    // With the poll thread marked active the request leaves the run state alone, so the steps
    // between request and completion can be checked one by one.
    gPollThreadActive = 1;
    // Drops what the start recorded, so the counts below belong to this stop.
    gUi.clear();
    RequestEngineStop(c.code);
    EXPECT_EQ(gStopReason, c.code);
    EXPECT_EQ(gEngineRunState, ENG_RUNNING);  // completed only on the UI thread
    const uint32_t time = gSampleTime;
    RunMixThreadRound();
    RunMixThreadRound();  // a second wake posts nothing more
    EXPECT_EQ(gSampleTime, time);  // the pass is skipped while a stop is pending
    // This is an ASSERT because the next line indexes the first record, which would be out of
    // range on an empty list.
    ASSERT_EQ(Records("post").size(), 1u) << c.code;
    EXPECT_EQ(Records("post")[0].a, static_cast<int>(WMU_ENGINE_STOP_REPORT));
    HandleEngineStop();
    if (c.code == ENGSTOP_ASIO_RESET) {  // the engine runs again after a driver reset
      EXPECT_EQ(gEngineRunState, ENG_RUNNING);
      RequestEngineStop(ENGSTOP_REQUESTED);
      RunMixThreadRound();
      HandleEngineStop();
    }
    EXPECT_EQ(gEngineRunState, ENG_STOPPED);
    EXPECT_EQ(gEngineRunning, 0);
    // Reason and report flag must both be back at rest here, or the next row could not post its
    // own report.
    EXPECT_EQ(gStopReason, ENGSTOP_NONE);
    EXPECT_EQ(gStopReported, 0);
    const auto notices = Records("notice");
    if (c.text == nullptr) {
      EXPECT_TRUE(notices.empty()) << c.code;
    } else {
      ASSERT_EQ(notices.size(), 1u) << c.code;
      EXPECT_EQ(notices[0].text, c.text);
      EXPECT_EQ(notices[0].a, c.width);
      EXPECT_EQ(notices[0].b, c.height);
      EXPECT_EQ(notices[0].c, c.timeout);
    }
  }
}

TEST_F(EngineTest, StopWhileStoppedOnlyClearsTheReport) {
  // The reason is written directly because RequestEngineStop() ignores a request while no stream
  // runs, as the end of this test shows.
  gStopReason = ENGSTOP_THREAD_WARMUP;
  RunMixThreadRound();
  RunMixThreadRound();
  EXPECT_EQ(Records("post").size(), 1u);
  // With the reason already cleared there is no stop left to complete, yet HandleEngineStop() must
  // still reset the report flag, or a later stop would stay unreported.
  gStopReason = ENGSTOP_NONE;
  HandleEngineStop();
  EXPECT_EQ(gStopReported, 0);
  RequestEngineStop(ENGSTOP_REQUESTED);  // no stream runs: nothing
  EXPECT_EQ(gStopReason, ENGSTOP_NONE);
}

// The forced code skips the handshake: the engine is stopped when RequestEngineStop() returns,
// with no mix thread round and no HandleEngineStop() call, even though the poll thread is marked
// active.
TEST_F(EngineTest, ForcedStopCompletesAtOnceWithItsNotice) {
  RouteInput();
  Start();
  gPollThreadActive = 1;
  RequestEngineStop(ENGSTOP_FORCED);
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  ASSERT_FALSE(Records("notice").empty());
  EXPECT_EQ(Records("notice")[0].text, "Forcing Engine Shutdown...");
  EXPECT_EQ(Records("notice")[0].a, 240);
  EXPECT_EQ(Records("notice")[0].b, 82);
  EXPECT_EQ(Records("notice")[0].c, 1000);
}

// A restart uses the same handshake as a stop. The mix thread round reports it, then
// HandleEngineStop() completes the stop and starts the engine again within the same call.
TEST_F(EngineTest, RestartStopsAndStartsOnce) {
  RestartEngine();  // stopped: nothing
  EXPECT_EQ(gEngineStarted, 0);
  RouteInput();
  Start();
  gPollThreadActive = 1;
  RestartEngine();
  RunMixThreadRound();
  HandleEngineStop();
  EXPECT_EQ(gEngineRunState, ENG_RUNNING);
  // The request must be used up by the restart, otherwise the next ordinary stop would start the
  // engine again.
  EXPECT_EQ(gRestartRequest, 0);
  EXPECT_EQ(gSampleTime, 0u);
}

TEST_F(EngineTest, StartWithoutAssignedDevicesIsUndoneAndSaysWhichSideIsMissing) {
  // The ID is kept because the second half of the test overwrites the input IDs with -1, the value
  // for an unassigned device.
  const int32_t inputs = gPrefs.inDeviceIds[0];
  for (int32_t& id : gPrefs.outDeviceIds) id = -1;
  StartEngine();
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  EXPECT_EQ(gEngineStarted, 0);
  // One record is expected for the failed start, so an undone start adds no further message.
  ASSERT_EQ(gUi.size(), 1u);
  EXPECT_EQ(gUi[0].text, "WARNING!|No Audio Out Device Assigned!\nCheck Audio Device Setup Options!");
  gUi.clear();
  // Now both sides are unassigned, but the single message names the input side, so the input check
  // comes first and ends the start.
  for (int32_t& id : gPrefs.inDeviceIds) id = -1;
  StartEngine();
  EXPECT_EQ(gEngineStarted, 0);
  ASSERT_EQ(gUi.size(), 1u);
  EXPECT_EQ(gUi[0].text, "WARNING!|No Audio In Device Assigned!\nCheck Audio Device Setup Options!");
  gPrefs.inDeviceIds[0] = inputs;
}

TEST_F(EngineTest, BlockSizesArePowersOfTwoFrom32To1024) {
  // Stored sizes are rounded down to a power of two and then held within the limits: 100 gives 64
  // and 1023 gives 512, while 0, 31 and -5 are raised to 32 and 4096 is lowered to 1024.
  const std::pair<int32_t, uint32_t> sizes[] = {{0, 32}, {31, 32}, {100, 64}, {256, 256}, {1023, 512}, {4096, 1024}, {-5, 32}};
  RouteInput();
  for (auto [stored, want] : sizes) {
    gPrefs.outBufferSize = stored;
    Start();
    EXPECT_EQ(gFramesPerBlock, want) << stored;
    // An engine frame is two 32-bit samples, 8 bytes. The device frame here takes 4 bytes, so 64
    // frames are 512 bytes in the engine and 256 at the device.
    EXPECT_EQ(gBytesPerBlock, want * 8);
    EXPECT_EQ(gDeviceBytesPerBlock, want * 4);
    EXPECT_EQ(gOutRingWritePos, (gOutPreload + 1) * want * 4);  // the preload blocks
    // The engine has to be stopped before the next row, since the block size is taken over at the
    // start.
    RequestEngineStop(ENGSTOP_REQUESTED);
  }
}

TEST(CpuLoad, PercentOfFourBlocksWithoutDivisionByZero) {
  const uint64_t f = 1000000;  // ticks per second
  // Four blocks of 1024 frames last about 92.9 ms, so the exact ratio is about 49.5 percent.
  // Cutting off the fraction would give 49, not the expected 50.
  EXPECT_EQ(ComputeCpuLoad(46000, f, 1024, 44100), 50u);   // 46 ms of 92 ms
  // 200 ms of work for 92.9 ms of audio is more than 200 percent, and the figure is capped at 99.
  EXPECT_EQ(ComputeCpuLoad(200000, f, 1024, 44100), 99u);  // longer than the audio
  // Four blocks of 32 frames are shorter than one millisecond, so a duration kept in whole
  // milliseconds would be 0 and could not be divided by.
  EXPECT_EQ(ComputeCpuLoad(333, f, 32, 192000), 50u);      // 4 blocks are 0.67 ms
  // A counter frequency of 0 gives a load of 0 instead of a division by zero.
  EXPECT_EQ(ComputeCpuLoad(100, 0, 32, 192000), 0u);
}

TEST_F(EngineTest, LoadFigureEveryFourPasses) {
  static uint64_t ticks = 0;
  // The counter is static so that the lambda can use it without a capture. Two successive reads
  // differ by 1000 ticks, which is 1 ms at the frequency set below.
  gReadCpuCounter = [] { return ticks += 1000; };  // every pass takes 1000 ticks
  gCpuCounterFrequency = 1000000;
  gPrefs.outBufferSize = 1024;
  RouteInput();
  Start();
  for (int i = 0; i < 3; ++i) VirtualRunBlock();
  // The figure stays at its old value until the fourth pass completes a group. The 4 ms are then
  // about 4.3 percent of 92.9 ms, shown as 4.
  EXPECT_EQ(gCpuLoad, 0u);
  VirtualRunBlock();
  EXPECT_EQ(gCpuLoad, 4u);  // 4 ms of 92 ms
  gReadCpuCounter = nullptr;
}

TEST(SampleTime, ComparisonsWrap) {
  // The difference is taken modulo 2^32 and read as signed: 5 - 0xFFFFFFF0 is 21, so the time is
  // reached. The other way round it is -21, not yet reached. Equal times count as reached.
  EXPECT_TRUE(SampleTimeReached(5, 0xFFFFFFF0u));
  EXPECT_FALSE(SampleTimeReached(0xFFFFFFF0u, 5));
  EXPECT_TRUE(SampleTimeReached(7, 7));
}

// ---- Dither table file --------------------------------------------------------------------------
// Each test has a program folder of its own: CTest runs the tests of this file in parallel.
class DitherFileTest : public EngineTest {
 public:
  // The result is a path prefix and ends in an underscore, not a slash: "Configuration" is
  // appended directly, which gives a directory name of its own for each test. It needs a running
  // test, because the test name is part of it.
  static std::string Folder() {
    return std::string(KUV_BINARY_DIR) + "/dither_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
  }
  void SetUp() override {
    EngineTest::SetUp();
    // The program folder is set before DitherFilePath() is used, so that the removal below hits
    // this test's file and not another one.
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", Folder().c_str());
    std::remove(DitherFilePath());
    // -1 stands for no table loaded. Without it a table left in memory with the same type and bits
    // would be reused and the file would not be read.
    gDitherLoadedType = gDitherLoadedBits = -1;
  }
  void TearDown() override {
    std::remove(DitherFilePath());
    gDitherLoadedType = gDitherLoadedBits = -1;
    gEngineDither = 0;
    EngineTest::TearDown();
  }
  // Writes a directory of 64 entries of 8 bytes, 512 bytes in all, followed by the values. Hence
  // 512 is the first valid data offset. The length goes in as given, independent of the number of
  // values, so that a test can write an entry that does not match its data.
  static void Write(int32_t offset, uint32_t length, const std::vector<int16_t>& values) {
    std::string dir = Folder() + "Configuration";
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ofstream f(DitherFilePath(), std::ios::binary);
    for (int e = 0; e < 64; ++e) {
      // Entry 0 belongs to dither type 1, the type these tests select. The other entries are
      // marked empty with offset -1 and length 0.
      const int32_t o = e == 0 ? offset : -1;
      const uint32_t l = e == 0 ? length : 0;
      f.write(reinterpret_cast<const char*>(&o), 4).write(reinterpret_cast<const char*>(&l), 4);
    }
    f.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 2));
  }
};

TEST_F(DitherFileTest, LoadScalesToTheResolutionAndReusesTheTable) {
  Write(512, 6, {3, -2, 1});
  gEngineDither = 1;
  gEngineBits = 16;
  // A position left from earlier playback, which the load must set back to the start of the table.
  gDitherPos[7] = 10;
  LoadDitherTable();
  EXPECT_EQ(gDitherDisabled, 0);
  // File values are in steps of the output resolution and are scaled to 24 bits: at 16 bits the
  // factor is 2^8, so 3 becomes 768 and -2 becomes -512.
  EXPECT_EQ(gDitherTable[0], 768);
  EXPECT_EQ(gDitherTable[1], -512);
  // The end pointer lies one past the last value: 6 bytes hold three 16-bit values.
  EXPECT_EQ(gDitherTableEnd, gDitherTable + 3);
  EXPECT_EQ(gDitherPos[7], 0u);
  // With the file gone a second read would fail and disable dither, so success below proves that
  // the table in memory was reused.
  std::remove(DitherFilePath());
  gDitherPos[7] = 10;
  LoadDitherTable();  // same type and bits: not read again, positions reset
  EXPECT_EQ(gDitherDisabled, 0);
  EXPECT_EQ(gDitherPos[7], 0u);
  EXPECT_TRUE(Records("box").empty());
}

TEST_F(DitherFileTest, BadFilesDisableDitherWithTheWarning) {
  // The bad entries in order: no offset, an odd byte count, no data, one value more than the
  // 131072 bytes of a full table, a length beyond the three values in the file, and an offset
  // inside the 512-byte directory.
  struct Case {
    int32_t offset;
    uint32_t length;
  } cases[] = {{-1, 6}, {512, 5}, {512, 0}, {512, 131074}, {512, 64}, {100, 6}};
  for (const Case& c : cases) {
    Write(c.offset, c.length, {1, 2, 3});
    gEngineDither = 1;
    gEngineBits = 20;
    gUi.clear();
    LoadDitherTable();
    EXPECT_EQ(gDitherDisabled, 1) << c.offset << " " << c.length;
    // A failed load leaves no table marked as loaded, which is what makes the later retry
    // possible.
    EXPECT_EQ(gDitherLoadedType, -1);
    ASSERT_EQ(Records("box").size(), 1u);
    EXPECT_EQ(Records("box")[0].text, "WARNING!|Trouble Initializing Dither Data... Dither Is Disabled!");
  }
  Write(512, 6, {1, 2, 3});  // the next load tries the file again
  LoadDitherTable();
  EXPECT_EQ(gDitherDisabled, 0);
  // At 20 bits the factor is 2^4, so the value 3 becomes 48. The bits are still those set in the
  // loop.
  EXPECT_EQ(gDitherTable[2], 48);
}

TEST(DitherDataFile, BuiltFileHoldsTheDocumentedTable) {
  std::ifstream f(std::string(KUV_PROGRAM_DIR) + "/Configuration/KUV64Data.dat", std::ios::binary);
  ASSERT_TRUE(f.good());
  int32_t offset;
  uint32_t length;
  f.read(reinterpret_cast<char*>(&offset), 4).read(reinterpret_cast<char*>(&length), 4);
  EXPECT_EQ(offset, 512);
  EXPECT_EQ(length, 131072u);
  // The expected values come from the generator itself, so a change to Generate() without
  // rebuilding the data file shows up here.
  std::vector<int16_t> want(dither_table::kValues), got(dither_table::kValues);
  dither_table::Generate(want.data());
  f.seekg(512);
  f.read(reinterpret_cast<char*>(got.data()), 131072);
  EXPECT_EQ(got, want);
  long sum = 0, zeros = 0;
  for (int16_t v : got) {
    ASSERT_GE(v, -1);
    ASSERT_LE(v, 1);
    sum += v;
    zeros += v == 0;
  }
  // The values are -1, 0 and 1 with shares of about 1/4, 1/2 and 1/4. Over 65536 values such a sum
  // has a standard deviation of about 181, so 1000 leaves ample room.
  EXPECT_LT(std::labs(sum), 1000);                    // mean near 0
  EXPECT_NEAR(zeros / 65536.0, 0.5, 0.02);            // triangular: half the values are 0
}

// ---- Processing lists -----------------------------------------------------------------------------
TEST_F(EngineTest, ProcessingListsFollowSourcesAndAssignments) {
  Set(0, 5, CP_IN_SOURCE, 6);        // device pair 6: slot 5 unassigned
  Set(0, 6, CP_IN_SOURCE, 0x3000);   // the FX source
  Set(0, 7, CP_IN_SOURCE, 1);
  Set(1, 7, CP_IN_SOURCE, 3);        // MON 1: FOH post-EQ tap
  // A tap needs its source channel to run. MON 1 input 8 has nothing to tap, so MON 2 ends up with
  // an empty list.
  Set(2, 8, CP_IN_SOURCE, 8);        // MON 2: a MON 1 tap, MON 1 input 8 has no source
  Set(0, 8, CP_IN_SOURCE, 1);
  Set(0, FIRST_RETURN + 0, CP_RTN_ASSIGN_OUT1, 1);  // virtual return, aux dest virtual
  Set(0, FIRST_RETURN + 1, CP_RTN_ASSIGN_OUT1, 1);
  // The aux master setting lives in the row of the return with the same index. Aux 1 itself stays
  // in the aux list, as it still has a destination to feed.
  Set(0, FIRST_RETURN + 1, CP_AUXM_DEST, 5);        // aux sends elsewhere: return not run
  Set(0, FIRST_RETURN + 2, CP_RTN_ASSIGN_OUT1, 1);
  Set(0, FIRST_RETURN + 2, CP_RTN_SOURCE, 1);       // fed from device pair 1
  Set(0, FIRST_OUTPUT + 4, CP_OUT_DEST, 3);         // output 5: destination only
  for (int v = 0; v < INPUT_COUNT; ++v) gFohDisabled[v] = 0;
  BuildProcessingLists();
  EXPECT_EQ(gInputList[0][0], 6);
  // The source list runs parallel to the input list. A -1 here means that no device pair feeds the
  // channel, as with the FX source; the end of the list is marked by -1 in gInputList.
  EXPECT_EQ(gInputSourceList[0][0], -1);
  EXPECT_EQ(gInputList[0][1], 7);
  EXPECT_EQ(gInputList[0][2], 8);
  EXPECT_EQ(gInputList[0][3], -1);
  EXPECT_EQ(gInputList[1][0], 7);
  EXPECT_EQ(gInputSourceList[1][0], TAP_FOH_POST_EQ);
  EXPECT_EQ(gInputList[2][0], -1);
  const int32_t returns[] = {FIRST_RETURN + 0, FIRST_RETURN + 2, -1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gReturnList[0][i], returns[i]);
  EXPECT_EQ(gDeviceReturnList[0][0], FIRST_RETURN + 2);
  // Sources count from 1 and the list holds pair indexes from 0, so source 1 becomes 0.
  EXPECT_EQ(gDeviceReturnSourceList[0][0], 0);
  // Aux 0 feeds the virtual return and aux 1 its own destination. Aux 2 is left out because its
  // return is fed from a device.
  const int32_t auxes[] = {0, 1, -1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gAuxList[0][i], auxes[i]);
  // Output index 4 is listed for its destination alone, without any assignment to it.
  const int32_t outputs[] = {0, 4, -1};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gOutputList[0][i], outputs[i]);
}
