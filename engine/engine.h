// Shared names of the audio engine: run state, block values, level ramps, the equaliser and
// dynamics records, gain tables, meter records and the primitives the console model uses.
// The console model writes the engine-side state; the mix thread reads it without a lock,
// so every field it shares is one aligned 32-bit word (the equaliser doubles excepted).
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

// ---- Sizes shared with the console model -------------------------------------------------
constexpr int ENGINE_MIXERS = 25;    // mixers the engine runs (FOH and MON 1-24)
constexpr int ENGINE_CHANNELS = 150; // channel slots per mixer
constexpr int ENGINE_INPUTS = 120;   // input slots 0-119
constexpr int ENGINE_AUX_MASTERS = 6;
constexpr int ENGINE_FIRST_RETURN = 120;
constexpr int ENGINE_FIRST_OUTPUT = 126;

// ---- Run control ---------------------------------------------------------------------------
enum EngineRunState : int32_t { ENG_STOPPED = 0, ENG_RUNNING = 10 };
constexpr int32_t ENGSTOP_NONE = 0;
constexpr int32_t ENGSTOP_REQUESTED = 1;

extern int32_t gEngineRunState;  // ENG_STOPPED or ENG_RUNNING
extern int32_t gEngineRunning;   // number of started device streams; non-zero = devices run
extern int32_t gStopReason;      // ENGSTOP_NONE when no stop is pending
extern int32_t gRoutingChanged;  // set when a routing word changed: lists rebuilt next cycle

// ---- Block values (set at engine start) ------------------------------------------------------
extern uint32_t gEngineRate;      // sample rate in force since the engine started (Hz)
extern int32_t gEngineBits;       // resolution in force
extern uint32_t gFramesPerBlock;  // frames of one engine block
extern uint32_t gOutPreload;      // output buffers queued ahead of the one playing
extern uint32_t gSampleTime;      // sample time of the first frame of the current block

// ---- Gain arithmetic --------------------------------------------------------------------------
// FixedGain: Q12.20, 0x100000 = unity. GainIndex: 0 off, 320 = 0 dB, 0.25 dB steps, 400 = +20 dB.
constexpr int32_t FIXED_UNITY = 0x100000;
constexpr int GAIN_INDEX_MAX = 400;
constexpr int BALANCE_INDEX_MAX = 160;
extern const int32_t gGainTable[GAIN_INDEX_MAX + 1];
extern const int32_t gBalanceTable[BALANCE_INDEX_MAX + 1];

// A gliding gain: the engine multiplies by current, then steps current towards target.
struct LevelRamp {
  int32_t current;  // FixedGain applied to the next frame
  int32_t target;   // FixedGain the ramp stops on
  int32_t step;     // signed per-frame step
};
static_assert(sizeof(LevelRamp) == 12 && offsetof(LevelRamp, target) == 4 &&
              offsetof(LevelRamp, step) == 8);

constexpr int XY_GAIN_RAMPS = 8;
extern LevelRamp gMuteRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
extern LevelRamp gFaderRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
extern LevelRamp gPanLeftRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
extern LevelRamp gPanRightRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
extern LevelRamp gAuxMasterFaderRamp[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
extern LevelRamp gAuxMasterPanLeftRamp[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
extern LevelRamp gAuxMasterPanRightRamp[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
extern LevelRamp gXyGainRamp[XY_GAIN_RAMPS][ENGINE_CHANNELS];  // FOH only; ramps 1-8 at [0]-[7]
extern LevelRamp gXyLevelRamp[2][ENGINE_CHANNELS];             // FOH only; levels 1 and 2
extern int32_t gPreFxState[ENGINE_MIXERS][ENGINE_CHANNELS];    // 0 patch on, 1 bypassed
extern int32_t gPostFxState[ENGINE_MIXERS][ENGINE_CHANNELS];
extern int32_t gFohDisabled[ENGINE_INPUTS];                    // FOH inputs the engine skips

// ---- Equaliser record -----------------------------------------------------------------------
struct BiquadSection {
  double a1, a2, b0, b1, b2;  // coefficients, a0 normalised to 1
  double x1L, x2L, y1L, y2L;  // filter memory, left
  double x1R, x2R, y1R, y2R;  // filter memory, right
};
static_assert(sizeof(BiquadSection) == 104 && offsetof(BiquadSection, x1L) == 40);

struct EqBandEntry {
  uint32_t frequency;  // Hz
  uint32_t width;      // tenths of an octave
  int32_t gain;        // tenths of a dB; 0 = band passed by
};

constexpr int EQ_BANDS = 5;
struct EqRecord {
  BiquadSection band[EQ_BANDS];  // peaking bands 1 (lowest) to 5
  BiquadSection lowCut;          // high-pass section
  BiquadSection highCut;         // low-pass section
  int32_t lastBlockSilent;       // 1 after preparation, then set by the engine per block
  EqBandEntry bandEntry[EQ_BANDS];
  uint32_t lowCutHz;
  uint32_t highCutHz;
};
static_assert(sizeof(EqRecord) == 800);
static_assert(offsetof(EqRecord, band) == 0 && offsetof(EqRecord, lowCut) == 520 &&
              offsetof(EqRecord, highCut) == 624 && offsetof(EqRecord, lastBlockSilent) == 728 &&
              offsetof(EqRecord, bandEntry) == 732 && offsetof(EqRecord, lowCutHz) == 792 &&
              offsetof(EqRecord, highCutHz) == 796);
static_assert(sizeof(EqBandEntry) == 12);

extern EqRecord gEqRecords[ENGINE_MIXERS][ENGINE_INPUTS];

// ---- Dynamics record ------------------------------------------------------------------------
struct GrEntry {
  uint32_t time;   // sample time of the point; all bits set = end mark
  uint32_t width;  // lit segments x 8
};
constexpr int GR_RING_BYTES = 8192;
constexpr int GR_RING_ENTRIES = GR_RING_BYTES / 8;

struct DynamicsRecord {
  GrEntry* grRing;               // words 0-1: the input's gain-reduction ring
  int32_t grRingWrite;           // byte offset of the next ring entry (engine)
  int32_t grRingRead;            // read position of the gain-reduction display
  int32_t grCountdown;           // frames until the next meter point
  int32_t resetRequest;          // a dynamics switch changed while the engine runs
  int32_t outGainIndex;          // CP_IN_COMP_GAIN
  int32_t outGain;               // gGainTable[outGainIndex]
  int32_t halfWaveStartL, halfWaveStartR;
  int32_t gateAttackIndex;
  int32_t gateReleaseIndex;
  int32_t gateFloorIndex;
  int32_t gateThresholdIndex;
  int32_t gateOn;
  int32_t gateReverse;
  int32_t gateRampL, gateRampR;
  int32_t holdLength;
  int32_t holdCountL, holdCountR;
  int32_t gateThresholdLevel;
  int32_t gateFloorGain;
  int32_t reserved23;
  int32_t gateGainL, gateGainR;
  int32_t gateAttackStep;
  int32_t gateReleaseStep;
  int32_t compAttackIndex;
  int32_t compReleaseIndex;
  int32_t compRatioIndex;
  int32_t compThresholdIndex;
  int32_t compOn;
  int32_t compThresholdLevel;
  int32_t compMaxReduction;
  int32_t compRatio;             // gDynRatioTable[compRatioIndex]
  int32_t compGainL, compGainR;
  int32_t compTargetL, compTargetR;
  int32_t compAttackStep;
  int32_t compReleaseStepLive;   // release step in force
  int32_t compReleaseStep;
  int32_t grDrawnWidth;          // bar width last painted
  int32_t keyLowPassOn;
  int32_t keyLowPassHz;
  int32_t keyHighPassOn;
  int32_t keyHighPassHz;
  int32_t keyHighPass[3];        // alpha, beta, gamma x 2^27
  int32_t keyLowPass[3];         // alpha, beta, gamma x 2^27
  int32_t keyState[4][6];        // HP left, HP right, LP left, LP right: x0 x1 x2 y0 y1 y2
  int32_t keySource;             // 0 the channel itself, n = input n
  int32_t keyListen;
};
static_assert(sizeof(DynamicsRecord) == 320);
static_assert(offsetof(DynamicsRecord, grRingWrite) == 2 * 4 &&
              offsetof(DynamicsRecord, resetRequest) == 5 * 4 &&
              offsetof(DynamicsRecord, outGain) == 7 * 4 &&
              offsetof(DynamicsRecord, gateAttackIndex) == 10 * 4 &&
              offsetof(DynamicsRecord, gateReverse) == 15 * 4 &&
              offsetof(DynamicsRecord, holdLength) == 18 * 4 &&
              offsetof(DynamicsRecord, gateThresholdLevel) == 21 * 4 &&
              offsetof(DynamicsRecord, gateGainL) == 24 * 4 &&
              offsetof(DynamicsRecord, gateReleaseStep) == 27 * 4 &&
              offsetof(DynamicsRecord, compAttackIndex) == 28 * 4 &&
              offsetof(DynamicsRecord, compOn) == 32 * 4 &&
              offsetof(DynamicsRecord, compRatio) == 35 * 4 &&
              offsetof(DynamicsRecord, compTargetR) == 39 * 4 &&
              offsetof(DynamicsRecord, compReleaseStep) == 42 * 4 &&
              offsetof(DynamicsRecord, grDrawnWidth) == 43 * 4 &&
              offsetof(DynamicsRecord, keyHighPassHz) == 47 * 4 &&
              offsetof(DynamicsRecord, keyHighPass) == 48 * 4 &&
              offsetof(DynamicsRecord, keyLowPass) == 51 * 4 &&
              offsetof(DynamicsRecord, keyState) == 54 * 4 &&
              offsetof(DynamicsRecord, keySource) == 78 * 4 &&
              offsetof(DynamicsRecord, keyListen) == 79 * 4);

extern DynamicsRecord gDynamicsRecords[ENGINE_MIXERS][ENGINE_INPUTS];
extern uint32_t gGrMeterInterval;  // frames between two gain-reduction meter points
constexpr int32_t GATE_HOLD_FRAMES = 882;
constexpr int GR_POINTS_PER_SIDE = 8;
extern int32_t gGrMeterPoints[4][GR_POINTS_PER_SIDE];  // gate L, gate R, comp L, comp R

// Dynamics converters: parameter indices of a record into engine values.
void SetGateAttack(int mixer, int input);
void SetGateRelease(int mixer, int input);
void SetGateFloor(int mixer, int input);
void SetGateThreshold(int mixer, int input);
void SetCompressorAttack(int mixer, int input);
void SetCompressorRelease(int mixer, int input);
void SetCompressorThresholdRatio(int mixer, int input);

// ---- Meters ---------------------------------------------------------------------------------
constexpr int METERS_PER_MIXER = 156;  // channels 0-149, aux masters at 150-155
constexpr int AUX_METER_BASE = 150;
constexpr int METER_RING_BYTES = 8192;

struct MeterEntry {
  uint32_t time;  // sample time at which the interval is heard; all bits set = end
  uint32_t shortL, shortR, tallL, tallR, clipL, clipR, maxPeak;
};
static_assert(sizeof(MeterEntry) == 32);

struct MeterViewCache {
  int32_t drawnL, drawnR;  // height last painted per side
  int32_t holdL, holdR;    // paints left before the peak marker falls
};

struct MeterRecord {
  MeterEntry* ring;        // METER_RING_BYTES of entries
  uint32_t writeOffset;    // byte offset of the next entry
  uint32_t readOffset;     // byte offset of the next entry to show
  uint32_t idlePaints;
  uint32_t nextIdleTime;
  uint32_t peakL, peakR;
  uint32_t shortL, shortR;
  uint32_t tallL, tallR;
  uint32_t maxPeak;
  uint32_t framesCounted;
  uint32_t clipL, clipR;
  MeterViewCache fullCache, monFCache, zoomCache, explodedCache, wideCache, touchCache;
};

extern MeterRecord gMeterRecords[ENGINE_MIXERS][METERS_PER_MIXER];
extern uint32_t gMeterLatency;   // frames between the mix and the device output
extern uint32_t gMeterInterval;  // frames per meter interval
extern int32_t gPeakHoldMode;    // paints a peak marker holds before it falls

void ResetChannelMeter(int mixer, int channel);
void ResetGainReductionMeter(int mixer, int input);

// ---- Primitives -------------------------------------------------------------------------------
void FillDwords(void* dst, uint32_t value, uint32_t byteCount);
uint32_t MulDivRound(uint32_t value, uint32_t from, uint32_t to);
