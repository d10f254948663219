// The echo's conversions, defaults, delay memory sizes, sample-rate change, and the parts of its
// state and presets that only its own code shows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "echo.h"
#include "win32_testing.h"

// Checks the echo's arithmetic and state by calling its functions and exports directly.
// EchoLibrary starts the library on a zeroed host record, sends commands by filling the record's
// argument fields and calling FxMainHandler, then reads gSlots and gEchoDsp. The record must stay
// in place while the library runs, since FxMainHandler gets only a command code. An allocation
// limit stands in for memory running out.
extern "C" int32_t FxInit(HostRecord*) noexcept;
extern "C" void FxMainHandler(int32_t) noexcept;

namespace {

TEST(EchoConversions, EdgeValues) {
  EXPECT_EQ(EchoLevelGain(5), 0);
  // Strength runs from 5 to 105, so 55 is half of unity: (55 - 5) * 2^20 / 100 = 524288.
  EXPECT_EQ(EchoLevelGain(55), 524288);
  EXPECT_EQ(EchoLevelGain(105), 1 << 20);
  EXPECT_EQ(EchoFeedbackGain(0), 0);
  EXPECT_EQ(EchoFeedbackGain(100), 1 << 20);
  EXPECT_EQ(EchoFeedbackGain(33), (33 << 20) / 100);
  // Four volumes share a table entry, (v - 4) / 4, so 5 and 7 both use entry 0. Entry 11 (51) is
  // 84 and entry 12 (52) is 78, where the step grows from 4 to 6.
  struct {
    int32_t v, gain;
  } sources[] = {{5, 128}, {7, 128}, {9, 124}, {51, 84}, {52, 78}, {104, 0}, {105, 0}};
  for (auto s : sources) EXPECT_EQ(EchoSourceGain(s.v), s.gain) << s.v;
}

class EchoLibrary : public ::testing::Test {
 protected:
  void SetUp() override { Init(48000); }
  void TearDown() override {
    KuvSetGlobalAllocLimit(0);
    FxMainHandler(FXCMD_CLOSE);
  }
  void Init(int32_t rate) {
    std::memset(&record, 0, sizeof record);
    record.sampleRate = rate;
    record.channelsPerFrame = 2;
    record.bytesPerSample = 4;
    FxInit(&record);
  }
  int32_t Create(int32_t channel, int32_t width = 4) {
    record.cmdArg0 = width;
    record.cmdArg1 = channel;
    FxMainHandler(FXCMD_CREATE);
    return record.newInstance;
  }
  HostRecord record;
};

TEST_F(EchoLibrary, FreshInstancesHoldTheDefaults) {
  ASSERT_EQ(Create(0), 0);
  const int32_t defaults[9] = {0, 5, 200, 200, 0, 0, 55, 55, 0};
  for (int32_t p = 0; p < 9; p++) {
    EXPECT_EQ(gSlots[0].storedParams[p], defaults[p]);
    EXPECT_EQ(CurrentParam(0, p), defaults[p]);
  }
  EXPECT_EQ(gSlots[1].busy.load(), 1);
  EXPECT_EQ(gEchoDsp[1].ringBase, nullptr);
}

TEST_F(EchoLibrary, RingSizesAndTheirFallback) {
  ASSERT_EQ(Create(0), 0);
  // 3000 ms at 48 kHz and 8 bytes a frame is 1152000 bytes, plus 65536. The limit below refuses
  // that, and a ring 65536 bytes smaller is used with a 2000 ms maximum. At 44.1 kHz with 2-byte
  // samples the full size is 529200 + 65536 = 594736.
  EXPECT_EQ(gEchoDsp[0].ringSize, 1217536u);
  EXPECT_EQ(gEchoDsp[0].maxDelayMs, 3000u);
  KuvSetGlobalAllocLimit(1217536 + 127);
  ASSERT_EQ(Create(1), 1);
  EXPECT_EQ(gEchoDsp[1].ringSize, 1152000u);
  EXPECT_EQ(gEchoDsp[1].maxDelayMs, 2000u);
  KuvSetGlobalAllocLimit(0);
  FxMainHandler(FXCMD_CLOSE);
  Init(44100);
  ASSERT_EQ(Create(0, 2), 0);
  EXPECT_EQ(gEchoDsp[0].ringSize, 594736u);
  EXPECT_EQ(gEchoDsp[0].maxDelayMs, 3000u);
}

TEST_F(EchoLibrary, RateChangeReallocatesAndLowersCurrentDelays) {
  ASSERT_EQ(Create(0), 0);
  SetCurrentParam(0, ECHOP_DELAY_LEFT, 2900);
  gSlots[0].storedParams[ECHOP_DELAY_LEFT] = 2900;
  const uint8_t* ring = gEchoDsp[0].ringBase;
  record.cmdArg0 = 48000;
  FxMainHandler(FXCMD_SAMPLE_RATE);  // the rate in force: nothing changes
  EXPECT_EQ(gEchoDsp[0].ringBase, ring);
  // 96 kHz with a ring sized at 48 kHz: the maximum becomes 1000 ms.
  record.cmdArg0 = 96000;
  FxMainHandler(FXCMD_SAMPLE_RATE);
  EXPECT_EQ(gEchoDsp[0].maxDelayMs, 1000u);
  // Current delays above the new maximum are lowered, the 200 stays as it is, and the stored 2900
  // is left alone.
  EXPECT_EQ(CurrentParam(0, ECHOP_DELAY_LEFT), 1000);
  EXPECT_EQ(CurrentParam(0, ECHOP_DELAY_RIGHT), 200);
  EXPECT_EQ(gSlots[0].storedParams[ECHOP_DELAY_LEFT], 2900);
  EXPECT_EQ(gSlots[0].busy.load(), 0);
  // Refused memory: the instance stays assigned, busy and without a ring.
  KuvSetGlobalAllocLimit(1000);
  // The rate must differ from the one in force, or nothing would be reallocated.
  record.cmdArg0 = 44100;
  FxMainHandler(FXCMD_SAMPLE_RATE);
  EXPECT_EQ(gEchoDsp[0].ringBase, nullptr);
  EXPECT_EQ(gSlots[0].busy.load(), 1);
  EXPECT_EQ(gSlots[0].inUse, 1);
}

TEST_F(EchoLibrary, WindowBlockOpensTheEditorOnlyOffRemotes) {
  ASSERT_EQ(Create(3), 0);
  uint8_t blob[4096];
  int32_t bytes = WriteEchoInstanceData(-1, blob);
  ASSERT_EQ(bytes, 116);
  WriteLe32(blob + bytes - 24, 1);
  WriteLe32(blob + bytes - 4, 0);
  // Both reads use the same data, so networkMode alone decides whether the editor opens; -1 in
  // gShownInstance means that none is shown.
  record.networkMode = 2;
  EXPECT_EQ(ReadEchoInstanceData(-1, bytes, blob), 0);
  EXPECT_EQ(gShownInstance, -1);
  record.networkMode = 1;
  EXPECT_EQ(ReadEchoInstanceData(-1, bytes, blob), 0);
  EXPECT_EQ(gShownInstance, 0);
}

TEST_F(EchoLibrary, PresetFilesKeepTheStoredBypass) {
  ASSERT_EQ(Create(0), 0);
  ASSERT_EQ(Create(1), 1);
  SetCurrentParam(0, ECHOP_FEEDBACK_RIGHT, 44);
  SetCurrentParam(0, ECHOP_BYPASS, 1);
  // Saving and loading act on the shown instance, so this picks the source and later the target.
  gShownInstance = 0;
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "kuv_echo_presets";
  std::filesystem::create_directories(dir);
  std::string path = (dir / "a.eko").string();
  ASSERT_TRUE(SaveEchoPresetTo(path.c_str()));
  EXPECT_EQ(std::filesystem::file_size(path), 64u);
  gShownInstance = 1;
  LoadEchoPresetFrom(path.c_str());
  EXPECT_EQ(gSlots[1].storedParams[ECHOP_FEEDBACK_RIGHT], 44);
  EXPECT_EQ(CurrentParam(1, ECHOP_BYPASS), 0);
  EXPECT_EQ(gSlots[1].busy.load(), 0);
  std::vector<uint8_t> bytes(64);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), 64);
  int32_t params[ECHOP_COUNT];
  EXPECT_FALSE(ParseEchoPreset(bytes.data(), 63, params));
  // A 003 tag on the same 64 bytes still parses, while the other tag is refused even at the right
  // size.
  WriteTag(bytes.data(), "ECHO PRESET 003");
  EXPECT_TRUE(ParseEchoPreset(bytes.data(), 64, params));
  EXPECT_EQ(params[ECHOP_FEEDBACK_RIGHT], 44);
  WriteTag(bytes.data(), "ECHO-DELAY PRESET 004");
  EXPECT_FALSE(ParseEchoPreset(bytes.data(), 64, params));
  std::filesystem::remove_all(dir);
}

}  // namespace
