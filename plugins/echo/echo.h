// The echo/delay plug-in: its nine parameters and their fixed-point conversions, the delay memory
// of each instance, the processing call, and its state blobs and preset files.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin_framework.h"

// =============================================================================================
// Parameters
// =============================================================================================
enum EchoParam : int32_t {
  ECHOP_BYPASS = 0,
  ECHOP_SOURCE_VOLUME = 1,
  ECHOP_DELAY_LEFT = 2,
  ECHOP_DELAY_RIGHT = 3,
  ECHOP_FEEDBACK_LEFT = 4,
  ECHOP_FEEDBACK_RIGHT = 5,
  ECHOP_LEVEL_LEFT = 6,
  ECHOP_LEVEL_RIGHT = 7,
  ECHOP_MODE = 8,
  ECHOP_COUNT = 9,
};
using EchoParamRecord = int32_t[ECHOP_COUNT];

constexpr int32_t ECHO_FILE_PARAMS = 8;
constexpr uint32_t ECHO_RING_MARGIN = 65536;  // room for one block beyond three seconds
constexpr uint32_t ECHO_RING_SLACK = 128;     // allocated beyond the ring's end
constexpr uint32_t ECHO_RING_SMALLEST = 131072;
constexpr int32_t ECHO_DELAY_STORE_MAX = 0x7FFFFFFF;

extern const int32_t kEchoDefaults[ECHOP_COUNT];
extern const int32_t EchoSourceVolumeTable[26];
extern const int32_t EchoFileOrder[ECHO_FILE_PARAMS];

int32_t EchoSourceGain(int32_t v);    // EchoSourceVolumeTable[(v - 4) / 4]
int32_t EchoLevelGain(int32_t v);     // ((v - 5) * 2^20) / 100
int32_t EchoFeedbackGain(int32_t v);  // (v * 2^20) / 100

// =============================================================================================
// DSP state (ring positions are byte offsets from ringBase)
// =============================================================================================
enum EchoSide : int32_t { ECHO_LEFT = 0, ECHO_RIGHT = 1 };

struct EchoDspState {
  std::atomic<int32_t> sourceGain;
  std::atomic<int32_t> levelGain[2];
  std::atomic<int32_t> feedbackGain[2];
  std::atomic<int32_t> mode;
  uint32_t outputCountdown[2];           // engine thread (and rebuilds)
  int32_t feedbackCountdown[2];          // engine thread (and rebuilds)
  std::atomic<int32_t> delayChanged[2];  // set last by a delay change
  std::atomic<uint32_t> pendingDelayBytes[2];  // the new delay of a change, in bytes
  uint8_t* ringBase;
  uint32_t ringSize;                     // ringEnd - ringBase
  uint32_t writePos;
  uint32_t readPos[2];
  uint32_t maxDelayMs;
};
extern EchoDspState gEchoDsp[PLUGIN_INSTANCES];
extern int32_t gEchoSampleRate;

uint32_t EchoDelayBytes(int32_t instance, int32_t delayMs);
void ApplyEchoInstance(int32_t instance);
int32_t AllocateDelayMemory(int32_t instance);
void FreeDelayMemory(int32_t instance);
void ResetEchoInstances(int32_t instance);
void HandleEchoSampleRateChange(int32_t rate);
void ApplyEchoParam(int32_t instance, int32_t param);
// A side's delay changed: it falls silent for the new delay, then runs that far behind.
void ChangeEchoDelay(int32_t instance, int32_t side);

void ApplyPendingDelayChange(int32_t instance);
void ProcessEcho16(int32_t instance, int16_t* buffer, uint32_t bytes);
void ProcessEcho32(int32_t instance, int32_t* buffer, uint32_t bytes);

// =============================================================================================
// State blobs and presets
// =============================================================================================
constexpr int32_t ECHO_ROW_BYTES = 56;
constexpr int32_t ECHO_ONE_BYTES = 72;
constexpr int32_t ECHO_PRESET_BYTES = 64;
int32_t EchoStateSize(int32_t instance);
int32_t WriteEchoInstanceData(int32_t instance, uint8_t* out);
int32_t ReadEchoInstanceData(int32_t instance, int32_t bytes, const uint8_t* data);
bool ParseEchoPreset(const uint8_t* data, int32_t bytes, int32_t params[ECHOP_COUNT]);
int32_t BuildEchoPreset(int32_t instance, uint8_t* out);
void SaveEchoPresetFile();
void LoadEchoPresetFile();
bool SaveEchoPresetTo(const char* path);
void LoadEchoPresetFrom(const char* path);

// =============================================================================================
// The editor
// =============================================================================================
extern int32_t gTapState;      // 0 none, 1 left, 2 right, 3 both tap lights lit
extern DWORD gFirstTapTime;    // first tap of a measurement, 0 when none
extern SliderDrag gSourceDrag; // the source volume slider's drag
void HandleTapTempo();
void DrawDelayMarkers();
void EraseDelayMarkers();
void DrawDelayValue(HDC dc, int32_t side, int32_t value, int32_t erase);
void DrawPercentValue(HDC dc, int32_t side, int32_t value, int32_t erase);
void DrawModeValue(HDC dc, int32_t mode, int32_t erase);
void PaintEchoEditor(HDC dc);
