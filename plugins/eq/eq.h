// The equaliser plug-in: its 34 parameters and value tables, the coefficient design of its nine
// stages, the filter chain, and its state blobs and preset files.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin_framework.h"

// =============================================================================================
// Parameters and tables
// =============================================================================================
enum EqParam : int32_t {
  EQP_BYPASS = 0,
  EQP_INPUT_GAIN = 1,
  EQP_BAND1_GAIN = 2,  // .. EQP_BAND7_GAIN = 8
  EQP_BAND7_GAIN = 8,
  EQP_BAND1_FREQ = 9,  // .. 15
  EQP_BAND7_FREQ = 15,
  EQP_BAND1_WIDTH = 16,  // .. 22
  EQP_BAND7_WIDTH = 22,
  EQP_LOWPASS_FREQ = 23,
  EQP_HIGHPASS_FREQ = 24,
  EQP_LOWPASS_ON = 25,
  EQP_HIGHPASS_ON = 26,
  EQP_BAND1_ON = 27,  // .. 33
  EQP_BAND7_ON = 33,
  EQP_COUNT = 34,
};
using EqParamRecord = int32_t[EQP_COUNT];

constexpr int32_t EQ_BANDS = 7;
constexpr int32_t EQ_STAGES = 9;           // bands 1-7, high-pass, low-pass
constexpr int32_t EQ_STAGE_HIGHPASS = 7;
constexpr int32_t EQ_STAGE_LOWPASS = 8;
constexpr int32_t EQ_FREQUENCIES = 244;
constexpr int32_t EQ_FILE_PARAMS = 33;

extern const int32_t kEqDefaults[EQP_COUNT];
extern const ParamRange kEqRanges[EQP_COUNT];
extern const int32_t EqGainDbTable[31];
extern const int32_t EqInputGainTable[26];
extern const uint32_t EqFrequencyTable[EQ_FREQUENCIES];
extern const uint32_t EqBandwidthTable[30];
extern const char (&EqFrequencyLabels)[EQ_FREQUENCIES][8];
extern const char (&EqBandwidthLabels)[30][8];
extern const int32_t EqFileOrder[EQ_FILE_PARAMS];

int32_t EqGainDb(int32_t gainParam);       // EqGainDbTable[(v - 4) / 3]
int32_t EqInputGain(int32_t inputParam);   // EqInputGainTable[(v - 4) / 4]
void EqGainLabel(int32_t gainParam, char out[8]);

// =============================================================================================
// DSP state
// =============================================================================================
struct EqBiquad {
  double b0, b1, b2, a1, a2;  // divided by a0: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2
};

struct EqStageHistory {
  double xL1, xL2, yL1, yL2, xR1, xR2, yR1, yR2;
};

// A stage's five coefficients, published as a unit: the writer makes the sequence odd, writes,
// and makes it even; the processing call copies them and retries while the sequence moved.
struct EqStageCoeffs {
  std::atomic<uint32_t> sequence;
  std::atomic<double> b0, b1, b2, a1, a2;
};

struct EqDspState {
  std::atomic<int32_t> inputGain[PLUGIN_INSTANCES];
  int32_t silent[PLUGIN_INSTANCES];
  std::atomic<int32_t> bandOn[PLUGIN_INSTANCES][EQ_BANDS];
  std::atomic<int32_t> highPassOn[PLUGIN_INSTANCES];
  std::atomic<int32_t> lowPassOn[PLUGIN_INSTANCES];
  std::atomic<int32_t> bandGainDb[PLUGIN_INSTANCES][EQ_BANDS];
  EqStageCoeffs stageCoeffs[PLUGIN_INSTANCES][EQ_STAGES];
  EqStageHistory stageHistory[PLUGIN_INSTANCES][EQ_STAGES];
};
extern EqDspState gEqDsp;
extern int32_t gEqSampleRate;
extern int32_t gFrequencyLimitHz;
constexpr double EQ_PI = 3.14159265358979;

void PublishStage(int32_t instance, int32_t stage, const EqBiquad& c);
EqBiquad ReadStage(int32_t instance, int32_t stage);

EqBiquad DesignPeakingBand(double frequency, double bandwidthTenths, double gainDb, double rate);
EqBiquad DesignHighPass(double frequency, double rate);
EqBiquad DesignLowPass(double frequency, double rate);
void ComputePeakingBand(int32_t frequencyParam, int32_t instance);
void ComputePluginHighPass(int32_t frequencyIndex, int32_t instance);
void ComputePluginLowPass(int32_t frequencyIndex, int32_t instance);
void ComputeEqCoefficients(int32_t instance);
void ClampBandFrequencies(int32_t instance);
void ApplyEqInstance(int32_t instance);
void ApplyEqParam(int32_t instance, int32_t param);
void HandleEqSampleRateChange(int32_t rate);

// The chain on a block, for the instance's state (the processing call's body).
void RunEqFilterChain16(int32_t instance, int16_t* samples, int32_t count);
void RunEqFilterChain32(int32_t instance, int32_t* samples, int32_t count);

// =============================================================================================
// State blobs and presets
// =============================================================================================
constexpr int32_t EQ_ROW_BYTES = 156;
constexpr int32_t EQ_ONE_BYTES = 172;
constexpr int32_t EQ_PRESET_BYTES = 164;
void ResetEqInstances(int32_t instance);
int32_t EqStateSize(int32_t instance);
int32_t WriteEqInstanceData(int32_t instance, uint8_t* out);
int32_t ReadEqInstanceData(int32_t instance, int32_t bytes, const uint8_t* data);
// A preset file's bytes: the 33 parameters in record order, clamped; false when the bytes are
// not an equaliser preset.
bool ParseEqPreset(const uint8_t* data, int32_t bytes, int32_t params[EQP_COUNT]);
int32_t BuildEqPreset(int32_t instance, uint8_t* out);
void SaveEqPresetFile();
void LoadEqPresetFile();
// The preset commands after their dialogs.
bool SaveEqPresetTo(const char* path);
void LoadEqPresetFrom(const char* path);

// =============================================================================================
// The editor
// =============================================================================================
void PaintEqEditor(HDC dc);
void FlattenEq();
void ApplyEqSliderDrag();
void DrawBandGainValue(HDC dc, int32_t param, int32_t value, int32_t restore);
