// The engine in real time on its own threads: virtual devices clocked by their drivers, ALSA's
// null PCM, and a JACK server with its dummy backend started by the test.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "engine_fixture.h"

namespace {

std::atomic<int> gStopReports{0};

void CountStopReports(uint32_t message, WPARAM, LPARAM) {
  if (message == WMU_ENGINE_STOP_REPORT) ++gStopReports;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms; ++i) {
    if (done()) return true;
    Sleep(1);
  }
  return done();
}

class RealtimeTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    VirtualAudioSetStepped(FALSE);
    gStopReports = 0;
    ASSERT_EQ(CreateThreadsAndLocks(), 0);
    StartEngineThreadsFirstPass();  // its stop report is answered below, as the main window would
    WaitFor([] { return gStopReported == 1; }, 1000);
    gPostMainWindowHook = CountStopReports;
    gStopReported = 0;
    gPrefs.outBufferSize = gPrefs.inBufferSize = 256;
    Set(0, 0, CP_IN_SOURCE, 1);
    Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
    Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  }
  void TearDown() override {
    Stop();
    StopThreadsAndLocks();
    VirtualAudioSetStepped(TRUE);
    AudioSelectSystemDevices(FALSE, nullptr);
    EngineTest::TearDown();
  }

  // The stop handshake as the main window completes it.
  void Stop() {
    if (gEngineRunState != ENG_RUNNING) return;
    RequestEngineStop(ENGSTOP_REQUESTED);
    WaitFor([] { return gStopReports.load() > 0; }, 2000);
    HandleEngineStop();
    EXPECT_EQ(gEngineRunning, 0);
  }
};

// Frequency and level of a stretch of left-channel samples (left-justified 32-bit).
void Measure(const std::vector<int32_t>& frames, size_t count, uint32_t rate, double* hz, double* peak) {
  int crossings = 0;
  double maxAbs = 0;
  for (size_t i = 1; i < count; ++i) {
    const double a = frames[2 * (i - 1)], b = frames[2 * i];
    if ((a < 0) != (b < 0)) ++crossings;
    maxAbs = std::max(maxAbs, std::fabs(b) / 2147483648.0);
  }
  *hz = crossings / 2.0 * rate / static_cast<double>(count);
  *peak = maxAbs;
}

}  // namespace

TEST_F(RealtimeTest, ToneAtTheVirtualInputIsHeardAtTheOutput) {
  ASSERT_TRUE(VirtualWaveInSetSource(0, "tone:1000:0.5"));
  Start();
  const auto start = std::chrono::steady_clock::now();
  Sleep(1000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Stop();
  const uint64_t played = VirtualWaveOutFramesPlayed(0);
  EXPECT_GT(played, static_cast<uint64_t>(0.8 * seconds * gEngineRate));
  EXPECT_LT(played, static_cast<uint64_t>(1.2 * seconds * gEngineRate) + 6 * 256);
  // The tone must be heard; a block lost to a loaded machine (an underrun played as silence)
  // may spoil one stretch, so most stretches of the capture must carry it.
  constexpr size_t kStretch = 1024, kStretches = 8;
  std::vector<int32_t> out(2 * kStretch * kStretches);
  ASSERT_EQ(VirtualWaveOutCaptured(0, out.data(), kStretch * kStretches), kStretch * kStretches);
  size_t heard = 0;
  for (size_t k = 0; k < kStretches; ++k) {
    std::vector<int32_t> stretch(out.begin() + 2 * k * kStretch, out.begin() + 2 * (k + 1) * kStretch);
    double hz, peak;
    Measure(stretch, kStretch, gEngineRate, &hz, &peak);
    if (std::fabs(hz - 1000.0) <= 45.0 && std::fabs(peak - 0.5) <= 0.02) ++heard;
  }
  EXPECT_GE(heard, kStretches - 2);
  EXPECT_EQ(gWaveQueueDropped, 0u);
  std::vector<int32_t> silent(2 * 1024);
  VirtualWaveOutCaptured(1, silent.data(), 1024);
  for (int32_t v : silent) EXPECT_EQ(v, 0);  // nothing is routed to the second output
}

TEST_F(RealtimeTest, AlsaNullDeviceRunsTheEngine) {
  AudioSelectSystemDevices(FALSE, "null");
  char lines[4][32];
  ASSERT_GE(BuildDeviceComboList(0, lines, 4), 2);
  ASSERT_STREQ(lines[1], "ALSA null");
  std::snprintf(gPrefs.inDeviceNames[0], 32, "ALSA null");
  std::snprintf(gPrefs.outDeviceNames[0], 32, "ALSA null");
  std::snprintf(gPrefs.outDeviceNames[1], 32, "Virtual Out 01");
  gPrefs.outDeviceIds[1] = 7;  // numbering changed: found again by name
  VerifyDeviceAssignments();
  EXPECT_EQ(gPrefs.inDeviceIds[0], 0);
  EXPECT_EQ(gPrefs.outDeviceIds[1], 1);
  gUi.clear();
  Start();
  EXPECT_TRUE(Records("box").empty());
  EXPECT_TRUE(WaitFor([] { return gInFrameCount >= 48 * 256; }, 3000)) << gInFrameCount;
  Stop();
  EXPECT_GT(VirtualWaveOutFramesPlayed(1), 0u);  // the virtual output ran beside it
}

TEST_F(RealtimeTest, MissingAlsaDeviceGivesTheOpenFailure) {
  AudioSelectSystemDevices(FALSE, "kuv_no_such_pcm");
  gPrefs.inDeviceIds[0] = 0;
  StartEngine();
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  ASSERT_EQ(Records("box").size(), 1u);
  EXPECT_EQ(Records("box")[0].text.rfind("WARNING!|Trouble Opening An In Device!", 0), 0u);
}

namespace {

// A JACK server with the dummy backend under a name of its own, ended with the test.
class JackServer {
 public:
  JackServer() {
    name_ = "kuvtest" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    pidFile_ = "/tmp/" + name_ + ".pid";
    const std::string cmd = "command -v jackd >/dev/null 2>&1 && (JACK_NO_AUDIO_RESERVATION=1 timeout 60 jackd "
                            "--no-realtime -n " + name_ + " -d dummy -r 48000 -p 64 >/dev/null 2>&1 & echo $! > " +
                            pidFile_ + ")";
    if (std::system(cmd.c_str()) != 0) return;
    // Wait (bounded) until the server answers.
    const std::string wait = "JACK_DEFAULT_SERVER=" + name_ + " timeout 5 jack_wait -w -t 4 >/dev/null 2>&1";
    started_ = std::system(wait.c_str()) == 0;
  }
  ~JackServer() {
    std::ifstream pid(pidFile_);
    std::string p;
    if (pid >> p) std::system(("kill " + p + " 2>/dev/null; sleep 0.2; kill -9 " + p + " 2>/dev/null").c_str());
    std::remove(pidFile_.c_str());
  }
  bool started() const { return started_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_, pidFile_;
  bool started_ = false;
};

}  // namespace

TEST_F(RealtimeTest, JackDummyServerClocksTheAsioPath) {
  JackServer server;
  if (!server.started()) GTEST_SKIP() << "jackd with the dummy backend could not be started";
  setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
  ClearDeviceAssignments();
  gPrefs.asioProtocol = 1;
  std::snprintf(gPrefs.asioDriverName, 32, "JACK");
  gEngineRate = 48000;
  OpenAsioDriver();
  ASSERT_EQ(gAsioOpen, 1);
  EXPECT_EQ(gAsioBufferSize, 64);
  EXPECT_EQ(gPrefs.inDeviceIds[0], 0);
  EXPECT_STREQ(gAsioMenuText, "Asio Protocol\t{32 Bit Integer LSB Format}");
  Start();
  ASSERT_EQ(gFramesPerBlock, 64u);
  EXPECT_TRUE(WaitFor([] { return gSampleTime >= 48000 / 4; }, 3000)) << gSampleTime;
  Stop();
  CloseAsioDriver();
  gPrefs.asioProtocol = 0;
  unsetenv("JACK_DEFAULT_SERVER");
}

TEST_F(RealtimeTest, JackWithoutServerFailsAtOnce) {
  setenv("JACK_DEFAULT_SERVER", "kuv_no_server_here", 1);
  ClearDeviceAssignments();
  gPrefs.inDeviceIds[0] = gPrefs.outDeviceIds[0] = 0;
  SyncDeviceBuffers();
  gPrefs.asioProtocol = 1;
  std::snprintf(gPrefs.asioDriverName, 32, "JACK");
  const auto start = std::chrono::steady_clock::now();
  OpenAsioDriver();
  EXPECT_EQ(gAsioOpen, 0);
  StartEngine();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(gEngineRunState, ENG_STOPPED);
  ASSERT_EQ(Records("box").size(), 1u);
  EXPECT_EQ(Records("box")[0].text.rfind("WARNING!|Trouble Opening An In Device!", 0), 0u);
  gPrefs.asioProtocol = 0;
  unsetenv("JACK_DEFAULT_SERVER");
}
