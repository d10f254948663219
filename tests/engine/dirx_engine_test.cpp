// A test DirectX filter in the running engine: the gain filter in input 1's pre patch changes
// what reaches the virtual device output as its gain says.
#include <cstring>
#include <filesystem>

#include "engine_fixture.h"
#include "fxhost/dirx_host.h"
#include "win32_com_testing.h"

namespace {

// Each test gets its own folder with the filter library and its class registration, which the COM
// layer is pointed at before the DirectX host starts and lists the filters. Folder and host record
// must be ready before InitDirectXHost, and teardown goes backwards: engine, patches, host, then
// the folder.
class DirXEngineTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    // The process number keeps test processes running side by side out of each other's folders.
    dir_ = fs::temp_directory_path() / ("kuv_dx_engine_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "DirectX_Filters");
    fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/DirectX_Filters/test_dx_filters.so",
                  dir_ / "DirectX_Filters" / "test_dx_filters.so");
    fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/KUV64_Classes.reg", dir_ / "KUV64_Classes.reg");
    KuvSetComFolder(dir_.c_str());
    CreateHostRecord();
    gHostRecord->sampleRate = static_cast<int32_t>(gEngineRate);
    gFxChoiceCount = 0;
    InitDirectXHost();
    // Without a listed filter the test would have nothing to append, so setup fails here instead.
    ASSERT_GT(gFxChoiceCount, 0);
  }
  void TearDown() override {
    if (gEngineRunState == ENG_RUNNING) RequestEngineStop(ENGSTOP_REQUESTED);
    ClearAllFxPatches();
    ReleaseDirectXHost();
    gFxChoiceCount = 0;
    FreeHostRecord();
    KuvSetComFolder(nullptr);
    std::filesystem::remove_all(dir_);
    EngineTest::TearDown();
  }
  // The filter's state is just the four raw bytes of the gain. Loading it changes the running
  // filter, and the next block already uses it.
  static void SetGain(int32_t slot, float g) {
    uint8_t state[4];
    std::memcpy(state, &g, 4);
    LoadFilterState(gDirXInstances[slot].effectFilter, state, 4);
  }
  std::filesystem::path dir_;
};

TEST_F(DirXEngineTest, TheGainFilterScalesTheInputAsItsGainSays) {
  Set(0, 0, CP_IN_SOURCE, 1);
  Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  const int32_t slot = AppendPreFx(0, 0, 0);  // "Test Gain", the first filter listed
  ASSERT_GE(slot, 0);
  ASSERT_STREQ(gFxChoiceNames[0], "Test Gain");
  Start();
  // The 16-bit output drops the low eight bits: 0x100000 leaves as 0x1000 and -0x80000 as -0x800.
  // A gain of 2 doubles both.
  auto in = Block(0x100000, -0x80000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[gFramesPerBlock - 1], (StereoFrame{0x1000, -0x800}));  // unity, at 16 bits
  SetGain(slot, 2.0f);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[gFramesPerBlock - 1], (StereoFrame{0x2000, -0x1000}));
  SetGain(slot, 0.0f);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0], (StereoFrame{0, 0}));
}

}  // namespace
