// The preferences file read back at start-up: a record of this program is taken whole, anything
// else leaves the defaults, and the sample format reaches the engine only in a form it runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "engine/engine.h"
#include "prefs/prefs.h"

namespace {
class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = "/tmp/kuv_prefs_test_" + std::to_string(getpid()) + "/";
    ::mkdir(folder_.c_str(), 0700);
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", folder_.c_str());
  }
  void TearDown() override {
    std::remove((folder_ + "KUV64.prf").c_str());
    ::rmdir(folder_.c_str());
    SetDefaultPreferences();
  }
  void Write(const PrefsRecord& r, size_t size = sizeof(PrefsRecord)) {
    std::FILE* f = std::fopen((folder_ + "KUV64.prf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&r, 1, size, f);
    std::fclose(f);
  }
  std::string folder_;
};

TEST_F(PrefsFileTest, SampleFormatReachesTheEngineOnlyInARunnableForm) {
  struct Case {
    int32_t rate, bits, dither;
    uint32_t wantRate;
    int32_t wantBits, wantDither;
  } cases[] = {
      {48000, 24, 1, 48000, 24, 1},
      {3000, 20, 0, 3000, 20, 0},
      {0, 17, 7, 44100, 16, 1},         // damaged: defaults, dither taken as a switch
      {400001, -1, 0, 44100, 16, 0},
  };
  for (const Case& c : cases) {
    SetDefaultPreferences();
    PrefsRecord r = gPrefs;
    r.sampleRate = c.rate, r.bitResolution = c.bits, r.dither = c.dither;
    Write(r);
    LoadPreferences(1);
    EXPECT_EQ(gEngineRate, c.wantRate) << c.rate;
    EXPECT_EQ(gPrefs.sampleRate, static_cast<int32_t>(c.wantRate)) << c.rate;
    EXPECT_EQ(gEngineBits, c.wantBits) << c.bits;
    EXPECT_EQ(gEngineDither, c.wantDither) << c.dither;
  }
}

TEST_F(PrefsFileTest, DeviceWordsThatCanBeNoIndexLeaveTheirSlotUnassigned) {
  SetDefaultPreferences();
  PrefsRecord r = gPrefs;
  r.outDeviceIds[0] = 3, r.outDeviceIds[1] = INT32_MAX, r.inDeviceIds[59] = -7, r.inDeviceIds[2] = 0;
  std::memset(r.outDeviceNames[0], 'A', sizeof r.outDeviceNames[0]);  // unterminated
  Write(r);
  LoadPreferences(1);
  EXPECT_EQ(gPrefs.outDeviceIds[0], 3);
  EXPECT_EQ(gPrefs.outDeviceIds[1], -1);
  EXPECT_EQ(gPrefs.inDeviceIds[59], -1);
  EXPECT_EQ(gPrefs.inDeviceIds[2], 0);
  EXPECT_EQ(std::strlen(gPrefs.outDeviceNames[0]), 31u);
}

TEST_F(PrefsFileTest, AFileOfAnotherSizeOrHeaderLeavesTheDefaults) {
  SetDefaultPreferences();
  PrefsRecord r = gPrefs;
  r.sampleRate = 96000;
  r.outDeviceIds[0] = 3;
  Write(r, sizeof(r) - 1);
  LoadPreferences(1);
  EXPECT_EQ(gPrefs.sampleRate, 44100);
  EXPECT_EQ(gPrefs.outDeviceIds[0], -1);
  r.header[0] = 'X';
  Write(r);
  LoadPreferences(1);
  EXPECT_EQ(gEngineRate, 44100u);
  EXPECT_EQ(gPrefs.outDeviceIds[0], -1);
}
}  // namespace
