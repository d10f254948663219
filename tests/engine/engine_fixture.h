// A console model with the engine's buffers, two assigned device pairs and every outward call
// (notices, message boxes, posts to the main window) recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_audio_testing.h"

struct UiRecord {
  std::string kind;  // "notice", "box", "post", "close"
  std::string text;
  int a = 0, b = 0, c = 0;  // notice: width, height, timeout; post: message
};
inline std::vector<UiRecord> gUi;

inline std::vector<UiRecord> Records(const std::string& kind) {
  std::vector<UiRecord> out;
  for (const UiRecord& r : gUi)
    if (r.kind == kind) out.push_back(r);
  return out;
}

class EngineTest : public ::testing::Test {
 public:
  void SetUp() override {
    CreateCriticalSections();
    // Virtual devices only, stepped by the test: the harness drives the engine block by block.
    AudioSelectSystemDevices(FALSE, nullptr);
    VirtualAudioSetStepped(TRUE);
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", KUV_PROGRAM_DIR);
    gNetworkMode = NET_MODE_OFF;
    gEngineRunning = 0;
    gEngineRunState = ENG_STOPPED;
    gEngineStarted = 0;
    gStopReason = ENGSTOP_NONE;
    gStopReported = 0;
    gRestartRequest = 0;
    gPollThreadActive = 0;
    gEngineRate = 44100;
    gEngineBits = 16;
    gEngineDither = 0;
    gSoloMode = SOLO_BUS_PRE;
    gSoloFollow = 0;
    gOutputSoloAtPostFx = 0;
    gSoloBusOutDevice[0] = gSoloBusOutDevice[1] = 59;
    gSoloBusLevel[0] = gSoloBusLevel[1] = 320;
    gSoloChaseOutput[0][0] = gSoloChaseOutput[1][0] = -1;
    gSmpteOutDevice = -1;
    gInputMeterTap = METER_TAP_SRC;
    gOutputMeterTap = METER_TAP_POST_FADER;
    gSceneRampState = 0;
    std::memset(gSoloTotals, 0, sizeof(gSoloTotals));
    for (auto& fx : gPreFxBeforeEqDyn) fx = 0;
    for (auto& d : gDynBeforeEq) d = 0;
    InitConsoleModel();
    ResetAllMixersToDefaults();
    ClearEveryRoute();
    SetDefaultPreferences();
    gPrefs.outBufferSize = gPrefs.inBufferSize = 32;
    gPrefs.inDeviceIds[0] = 0;
    gPrefs.outDeviceIds[0] = 0;
    gPrefs.outDeviceIds[1] = 1;
    ASSERT_EQ(AllocEngineBuffers(), 0);
    ASSERT_EQ(SyncDeviceBuffers(), 0);
    gUi.clear();
    gShowNoticeHook = [](const NoticeCall& c) { gUi.push_back({"notice", c.text, c.width, c.height, c.timeoutMs}); };
    gCloseNoticeHook = [] { gUi.push_back({"close", "", 0, 0, 0}); };
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gUi.push_back({"box", std::string(caption) + "|" + text, 0, 0, 0});
      return 0;
    };
    gPostMainWindowHook = [](uint32_t msg, WPARAM, LPARAM) { gUi.push_back({"post", "", static_cast<int>(msg), 0, 0}); };
  }

  void TearDown() override {
    gShowNoticeHook = nullptr;
    gCloseNoticeHook = nullptr;
    gShowMessageBoxHook = nullptr;
    gPostMainWindowHook = nullptr;
    // Devices a test left open would carry their queued buffers into the next test.
    if (gEngineRunState == ENG_RUNNING) StopEngine();
    CloseAllWaveDevices();
    gEngineRunning = 0;
    gEngineRunState = ENG_STOPPED;
    gStopReason = ENGSTOP_NONE;
  }

  // Every channel at unity with nothing routed: each test routes what it needs.
  static void ClearEveryRoute() {
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int c = 0; c < CHANNEL_COUNT; ++c) {
        int32_t* w = gStoredParams[m][c];
        if (c < FIRST_RETURN) {
          w[CP_IN_SOURCE] = 0;
          w[CP_IN_FADER] = 320;
          for (int k = CP_IN_ASSIGN_OUT1; k <= CP_IN_ASSIGN_OUT24; ++k) w[k] = 0;
        } else if (c < FIRST_OUTPUT) {
          w[CP_AUXM_DEST] = 0;
          w[CP_AUXM_FADER] = 320;
          w[CP_AUXM_PAN] = 160;
          w[CP_RTN_SOURCE] = 0;
          w[CP_RTN_FADER] = 320;
          for (int k = CP_RTN_ASSIGN_OUT1; k <= CP_RTN_ASSIGN_OUT24; ++k) w[k] = 0;
        } else {
          w[CP_OUT_DEST] = 0;
          w[CP_OUT_FADER] = 320;
        }
      }
  }

  static void Set(int m, int c, int p, int32_t v) { gStoredParams[m][c][p] = v; }

  // Engine started with the stored plane; the harness plays the devices.
  // The tests name the format by the engine's values: the start takes them from the settings.
  static void Start() {
    gPrefs.sampleRate = static_cast<int32_t>(gEngineRate);
    gPrefs.bitResolution = gEngineBits;
    gPrefs.dither = gEngineDither;
    StartEngine();
    ASSERT_EQ(gEngineRunState, ENG_RUNNING);
  }

  static std::vector<StereoFrame> Block(int32_t left, int32_t right) {
    return std::vector<StereoFrame>(gFramesPerBlock, StereoFrame{left, right});
  }

  static std::vector<StereoFrame> Output(int slot) {
    std::vector<StereoFrame> out(gFramesPerBlock);
    VirtualLastOutputFrames(slot, out.data());
    return out;
  }

  // Points the stage block at frames for a direct stage call.
  static void Stage(std::vector<StereoFrame>& frames) {
    gStageBuffer = frames.data();
    gStageFrames = static_cast<uint32_t>(frames.size());
    gStageBytes = gStageFrames * 8;
  }
};

inline bool operator==(const StereoFrame& a, const StereoFrame& b) { return a.left == b.left && a.right == b.right; }
inline void PrintTo(const StereoFrame& f, std::ostream* os) { *os << "{" << f.left << ", " << f.right << "}"; }
