// Shared names of the audio engine: run state, block values, level ramps, the equaliser and
// dynamics records, gain tables, meter records and the primitives the console model uses.
// The console model writes the engine-side state; the mix thread reads it without a lock,
// so every field it shares is one aligned 32-bit word (the equaliser doubles excepted).
#pragma once

#include <array>
#include <atomic>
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

// Run state words read across the UI, mix, display and driver threads: atomics.
extern std::atomic<int32_t> gEngineRunState;  // ENG_STOPPED or ENG_RUNNING
extern std::atomic<int32_t> gEngineRunning;   // number of started device streams; non-zero = devices run
extern std::atomic<int32_t> gStopReason;      // ENGSTOP_NONE when no stop is pending
extern int32_t gRoutingChanged;  // set when a routing word changed: lists rebuilt next cycle

// ---- Block values (set at engine start) ------------------------------------------------------
extern uint32_t gEngineRate;      // sample rate in force since the engine started (Hz)
extern int32_t gEngineBits;       // resolution in force
extern uint32_t gFramesPerBlock;  // frames of one engine block
extern uint32_t gOutPreload;      // output buffers queued ahead of the one playing
extern std::atomic<uint32_t> gSampleTime;      // sample time of the first frame of the current block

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

// =============================================================================================
// Engine buffers, rings and processing lists
// =============================================================================================
// A stereo sample frame: 24-bit values in int32, left then right.
struct StereoFrame {
  int32_t left;
  int32_t right;
};
static_assert(sizeof(StereoFrame) == 8 && offsetof(StereoFrame, right) == 4);

constexpr int ENGINE_RETURNS = 6;
constexpr int ENGINE_OUTPUTS = 24;
constexpr int ENGINE_MAIN_OUTPUTS = 8;
constexpr int DEVICE_SLOTS = 60;          // logical device pairs per direction
constexpr int SERVED_OUT_DEVICES = 24;    // output devices the mix serves (first 24 of the list)
constexpr int TAP_POINTS = 11;
constexpr int RETURN_TAPS = 4;
constexpr int SOLO_BUS_FOH = 0;
constexpr int SOLO_BUS_MON = 1;

constexpr uint32_t WORK_BUFFER_BYTES = 262144;
constexpr uint32_t SOLO_BUS_BYTES = 65536;
constexpr uint32_t DYN_KEY_BUFFER_BYTES = 196608;
constexpr uint32_t DITHER_TABLE_BYTES = 131072;
constexpr uint32_t OUTPUT_BUS_BYTES = 65536;
constexpr uint32_t DEVICE_BUS_BYTES = 32768;
constexpr uint32_t INPUT_RING_BYTES = 65536;
constexpr uint32_t RETURN_FEED_BYTES = 32768;
constexpr uint32_t AUX_BUS_BYTES = 32768;
constexpr uint32_t TAP_BUFFER_BYTES = 8192;
constexpr uint32_t DEVICE_RING_BYTES = 1572864;  // 3 x 2^19
constexpr uint32_t MIN_BLOCK_FRAMES = 32;
constexpr uint32_t MAX_BLOCK_FRAMES = 1024;

// Tap points of an input channel (FOH chain 0-5, MON mixer 1 chain 6-10).
enum TapPoint : int32_t {
  TAP_FOH_SOURCE = 0,
  TAP_FOH_POST_TRIM = 1,
  TAP_FOH_POST_EQ = 2,
  TAP_FOH_POST_DYN = 3,
  TAP_FOH_PRE_FADER = 4,
  TAP_FOH_POST_FADER = 5,
  TAP_MON1_PRE_EQ = 6,
  TAP_MON1_POST_EQ = 7,
  TAP_MON1_POST_DYN = 8,
  TAP_MON1_PRE_FADER = 9,
  TAP_MON1_POST_FADER = 10,
};

// Ring of frames written by one side and read by the other (input rings, return feeds).
struct InputRing {
  StereoFrame* base;  // first frame
  StereoFrame* end;   // base + ring bytes
  uint32_t writePos;  // byte offset of the next block written
  uint32_t readPos;   // byte offset of the next block read; = writePos: empty
};
using ReturnFeed = InputRing;

// Summing bus: the first contributor of a cycle zeroes the region, later ones add.
struct MixBus {
  StereoFrame* base;    // first frame
  StereoFrame* end;     // base + ring bytes
  uint32_t writePos;    // where this cycle's contributions are added
  uint32_t clearedPos;  // up to where this cycle's region was zeroed
  uint32_t readPos;     // where the reader takes its block
};

// Device ring: int16 pairs (16-bit engine) or left-justified int32 pairs.
struct DeviceRing {
  uint8_t* base;  // null while the slot is unassigned
  uint8_t* end;   // base + DEVICE_RING_BYTES
};

inline uint32_t RingBytes(const StereoFrame* base, const StereoFrame* end) {
  return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(end) -
                               reinterpret_cast<const uint8_t*>(base));
}
// Advance a ring offset by one block; blocks never straddle the wrap.
inline uint32_t AdvanceRingPos(uint32_t pos, uint32_t bytes, uint32_t ringBytes) {
  pos += bytes;
  return pos >= ringBytes ? 0 : pos;
}

// Fixed buffers (AllocEngineBuffers).
extern StereoFrame* gWorkBuffer;
extern StereoFrame* gSoloFxScratch;
extern MixBus gSoloBuses[2];  // FOH, MON
extern StereoFrame* gDynKeyBuf;
extern int16_t* gDitherTable;
extern MixBus gOutputBuses[ENGINE_MIXERS][ENGINE_OUTPUTS];
extern MixBus gDeviceBuses[DEVICE_SLOTS];
extern InputRing gInputRings[ENGINE_INPUTS];
extern ReturnFeed gReturnFeeds[ENGINE_MIXERS][ENGINE_RETURNS];
extern MixBus gAuxBuses[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
extern StereoFrame* gTapBuffers[TAP_POINTS * ENGINE_INPUTS];        // tap x 120 + input
extern StereoFrame* gReturnTapBuffers[RETURN_TAPS * ENGINE_RETURNS];  // tap x 6 + return

// Device rings and their shared offsets (one pair per direction).
extern DeviceRing gOutDeviceRings[DEVICE_SLOTS];
extern DeviceRing gInDeviceRings[DEVICE_SLOTS];
extern uint32_t gOutRingWritePos, gOutRingReadPos;
extern uint32_t gInRingWritePos, gInRingReadPos;

// Block values beside gFramesPerBlock (set at engine start).
extern uint32_t gBytesPerBlock;        // gFramesPerBlock x 8
extern uint32_t gDeviceBytesPerBlock;  // x 4 at 16 bits or less, else x 8
extern uint32_t gInFramesPerBlock, gInBytesPerBlock, gInDeviceBytesPerBlock;
extern int32_t gEngineDither;          // dither switch in force

// Stage context: the block the current stage works on in place. Each thread of the mix pass
// (the mix thread and its workers) has its own.
#define MIX_THREAD_LOCAL __thread __attribute__((tls_model("initial-exec")))
extern MIX_THREAD_LOCAL uint32_t gStageFrames;
extern MIX_THREAD_LOCAL uint32_t gStageBytes;
extern MIX_THREAD_LOCAL StereoFrame* gStageBuffer;

// Processing lists, each row ended by -1.
extern int32_t gInputList[ENGINE_MIXERS][ENGINE_INPUTS + 1];
extern int32_t gInputSourceList[ENGINE_MIXERS][ENGINE_INPUTS + 1];
extern int32_t gReturnList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
extern int32_t gReturnSourceList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
extern int32_t gDeviceReturnList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
extern int32_t gDeviceReturnSourceList[ENGINE_MIXERS][ENGINE_RETURNS + 1];
extern int32_t gAuxList[ENGINE_MIXERS][ENGINE_AUX_MASTERS + 1];
extern int32_t gOutputList[ENGINE_MIXERS][ENGINE_OUTPUTS + 1];
extern int32_t gOutDeviceList[DEVICE_SLOTS + 1];
// 1 where a MON input of the lists copies tap t of input v: the taps the FOH and MON 1 chains
// must write (built with the lists, on the thread that runs the mix passes).
extern int32_t gTapRead[TAP_POINTS][ENGINE_INPUTS];
extern int32_t gChannelEnabled[ENGINE_MIXERS][ENGINE_INPUTS];

int32_t AllocEngineBuffers();   // 0, or 5 when an allocation failed
void FreeEngineBuffers();
int32_t AllocDeviceBuffers();   // rings of the assigned slots; 0 or 5
int32_t SyncDeviceBuffers();    // follow a changed assignment; 0 or 5
void FreeDeviceBuffers();
void BuildProcessingLists();
void ResyncMixBuses();          // aux, output and device buses drop what they held

// =============================================================================================
// Run control and the mix cycle
// =============================================================================================
constexpr int32_t ENGSTOP_PLAY_OVERRUN = 2;
constexpr int32_t ENGSTOP_SOURCE_UNDERRUN = 4;
constexpr int32_t ENGSTOP_THREAD_WARMUP = 5;
constexpr int32_t ENGSTOP_DISK_WRITE = 6;
constexpr int32_t ENGSTOP_RECORD_OVERRUN = 7;
constexpr int32_t ENGSTOP_FX_RES_CHANGE = 10;
constexpr int32_t ENGSTOP_RATE_RANGE = 11;
constexpr int32_t ENGSTOP_ASIO_BUFFER_MISMATCH = 12;
constexpr int32_t ENGSTOP_ASIO_RESET = 13;
constexpr int32_t ENGSTOP_FORCED = 20;
constexpr int32_t RESTART_REQUESTED = 10;

extern int32_t gEngineStarted;    // engine button state
extern std::atomic<int32_t> gStopReported;     // the mix thread reported the pending stop
extern int32_t gRestartRequest;   // RESTART_REQUESTED: start again when the stop completes
extern int32_t gRestartAsio;
extern int32_t gPollThreadActive; // the device-poll thread ran since it was last parked
extern uint32_t gInPreload;       // input buffers queued ahead

// CPU load of the mix passes, percent 0-99.
extern uint32_t gCpuLoad;
extern uint32_t gCpuLoadShown;
extern uint32_t gCpuLoadTicks;      // counter ticks of the passes since the last figure
extern uint32_t gCpuLoadCountdown;  // passes left before the next figure
extern uint32_t gCpuLoadSpanMs;     // 4 blocks of audio in whole milliseconds
extern uint64_t (*gReadCpuCounter)();  // the performance counter; tests substitute their own
extern uint64_t gCpuCounterFrequency;  // ticks per second of gReadCpuCounter
uint32_t ComputeCpuLoad(uint32_t ticks, uint64_t frequency, uint32_t framesPerBlock, uint32_t rate);

// Slip correction.
extern uint32_t gInSlipCount, gInSlipCorrected, gOutSlipCount, gOutSlipCorrected;
extern uint32_t gInRingLead, gOutRingLead;
extern int32_t gSlipCorrectRequest;
extern int32_t gAnyPilvoIn, gAnyPilvoOut;

// Meter taps and their pending requests (0 none), taken at the end of a pass.
extern int32_t gInputMeterTap;   // METER_TAP_SRC 1, METER_TAP_PRE_FADER 2, METER_TAP_POST_FADER 3
extern int32_t gOutputMeterTap;
extern int32_t gInputMeterTapRequest, gOutputMeterTapRequest;
constexpr int32_t METER_TAP_SRC = 1;
constexpr int32_t METER_TAP_PRE_FADER = 2;
constexpr int32_t METER_TAP_POST_FADER = 3;

// Device slots used by the current run.
extern int32_t gOutSlotUsed[DEVICE_SLOTS], gInSlotUsed[DEVICE_SLOTS];
extern int32_t gFirstOutSlot, gFirstInSlot;
extern int32_t gUsedOutCount, gUsedInCount, gOutsDoneThisCycle, gInsDeliveredThisCycle;

void ToggleEngine();
void StartEngine();
void RestartEngine();
void RequestEngineStop(int32_t reason);
void HandleEngineStop();
void StopEngine();
void RunEngineCycle();
void RunMixPass();
void PreloadEngineCycle();
void EndMixCycle();
void ResetEngineRunState(uint32_t outFrames, uint32_t inFrames);
int32_t MarkUsedOutputDevices();
int32_t MarkUsedInputDevices();
void ClearAllMeters();
void DrawCpuLoadReadout();
void ResetCpuLoadReadout();
// The block size the engine runs at: a power of two from 32 to 1024 frames.
uint32_t ValidBlockFrames(int32_t frames);
// Wrap-aware comparison of 32-bit sample times: a is at or after b.
inline bool SampleTimeReached(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }

// =============================================================================================
// Dither table
// =============================================================================================
constexpr int DITHER_DIRECTORY_ENTRIES = 64;
constexpr uint32_t DITHER_DIRECTORY_BYTES = 512;
extern const int16_t* gDitherTableEnd;
extern uint32_t gDitherPos[DEVICE_SLOTS];  // byte offset of each device's next value
extern int32_t gDitherDisabled;
extern int32_t gDitherLoadedType, gDitherLoadedBits;  // -1 = none
void LoadDitherTable();
const char* DitherFilePath();  // program folder + "Configuration/KUV64Data.dat"

// =============================================================================================
// Settings the engine reads (preferences and option menus)
// =============================================================================================
enum SoloMode : int32_t {
  SOLO_IN_PLACE = 0,
  SOLO_BUS_PRE = 1,
  SOLO_BUS_POST = 2,
  SOLO_BUS_PRE_IN_POST_OUT = 3,
  SOLO_BUS_POST_IN_PRE_OUT = 4,
};
extern int32_t gSoloMode;
extern int32_t gOutputSoloAtPostFx;
extern int32_t gSoloBusOutDevice[2];   // output device pair 0-59 of the FOH and MON solo bus
extern int32_t gSoloBusLevel[2];       // GainIndex, 320 = 0 dB
extern int32_t gSoloChaseOutput[2][2]; // [bus] = {mixer (-1 none), output channel}
extern int32_t gFohSoloBusOn, gMonSoloBusOn;
extern int32_t gSoloFollow;
extern int32_t gSmpteOutDevice;        // -1 none
extern int32_t gLinkPlayTap, gLinkRecordTap;
// The recorder link is live; with gLinkHeader and the link's busy count it is sequentially
// consistent, so that a close and an engine copy never both pass (see recorder_link.cpp).
extern std::atomic<int32_t> gLinkActive;
extern uint32_t gSoloFxHold[2];        // blocks the solo FX patch still runs on silence
extern uint32_t gSoloFxHoldReload;
// Solo class totals per rights group (FOH, MON, per-MON) and class (inputs, returns, outputs).
// In solo-in-place mode the FOH inputs total counts every registered solo.
constexpr int SOLO_CLASS_INPUTS = 0, SOLO_CLASS_RETURNS = 1, SOLO_CLASS_OUTPUTS = 2;
constexpr int SOLO_GROUP_FOH = 0, SOLO_GROUP_MON = 1, SOLO_GROUP_PER_MON = 2;
extern int32_t gSoloTotals[3][3];

// =============================================================================================
// Device-path entry points used by engine start and stop
// =============================================================================================
extern int32_t gOutSlotOpen[DEVICE_SLOTS];
extern int32_t gInSlotOpen[DEVICE_SLOTS];

// The device paths' warnings: "WARNING!" boxes with the open failures' texts.
extern const char gOutOpenFailure[];
extern const char gInOpenFailure[];
void ShowDeviceWarning(const char* text);
void SetupDeviceBuffers(uint32_t outFrames, uint32_t outDeviceBytes, uint32_t inFrames, uint32_t inDeviceBytes);
int32_t OpenWaveOutDevice(uint32_t rate, int32_t bits, int32_t slot);  // 0 ok, 1 failed
int32_t OpenWaveInDevice(uint32_t rate, int32_t bits, int32_t slot);
void CloseWaveOutDevice(int32_t slot);
void CloseWaveInDevice(int32_t slot);
void StartWaveDevices(int32_t slot);  // -1 = all
void StopWaveDevices(int32_t slot);

// =============================================================================================
// Virtual device harness (tests and benchmarks): no device, no clock
// =============================================================================================
// Feeds one block (gFramesPerBlock frames) to every FOH input and return fed by device pair slot.
void VirtualFeedInputPair(int slot, const StereoFrame* frames);
// Feeds one block straight into the input ring of one FOH input.
void VirtualFeedInputChannel(int input, const StereoFrame* frames);
// One wake of the mix thread for one device block.
void VirtualRunBlock();
// The device bytes of output slot's block written by the last pass (null when unassigned).
const uint8_t* VirtualLastOutputBlock(int slot);
// The same block as device sample values per side (int16 values, or 24-bit values of the int32 words).
void VirtualLastOutputFrames(int slot, StereoFrame* out);

// =============================================================================================
// Equaliser coefficient publishing
// =============================================================================================
// The UI thread writes a section's five coefficients in the record while the mix thread may be
// filtering with them. Each section has a sequence word: odd while a write is under way, bumped
// to the next even value when it is complete. The mix thread filters with its own copy of the
// coefficients and takes a new copy only when it read an even, unchanged sequence around it, so
// it never filters with a half-written set.
constexpr int EQ_SECTIONS = 7;  // bands 1-5, low-cut, high-cut
constexpr int EQ_SECTION_LOW_CUT = 5;
constexpr int EQ_SECTION_HIGH_CUT = 6;
// Writes one section's coefficients of (mixer, input) into its record and publishes them.
void PublishEqSection(int mixer, int input, int section, double a1, double a2, double b0, double b1, double b2);
// The record section of an index 0-6.
BiquadSection& EqSection(EqRecord& r, int section);

// =============================================================================================
// Input liveness for keys and side chains
// =============================================================================================
// A dynamics key or an effect side chain taken from another input reads that input's source ring
// only while its flag is set (the input is listed with a source in this pass); otherwise it is
// silence. The block read is the one that input uses in the same pass: gInputBlockPos holds its
// ring's read position, taken before the pass's first chain (INPUT_BLOCK_NONE: it runs on
// silence), so every thread of the pass reads the same block whenever it runs.
extern int32_t gInputLive[ENGINE_INPUTS];
constexpr uint32_t INPUT_BLOCK_NONE = 0xFFFFFFFFu;
extern uint32_t gInputBlockPos[ENGINE_INPUTS];

// =============================================================================================
// Dynamics stage
// =============================================================================================
// Gain-reduction bar thresholds: gGainTable at 0, -1, -2, -3, -4, -5, -6, -9, -12, -18, -24, -30 dB.
constexpr int GR_METER_STEPS = 12;
extern const int32_t gGrMeterTable[GR_METER_STEPS];
// Meter points of one ApplyDynamics call per side: one per frame at most (interval >= 1),
// for every block the key buffer can hold.
constexpr uint32_t DYN_MAX_FRAMES = DYN_KEY_BUFFER_BYTES / 8;

// =============================================================================================
// Meter accumulation
// =============================================================================================
constexpr int SHORT_METER_ENTRIES = 104;
constexpr int TALL_METER_ENTRIES = 257;
constexpr uint32_t METER_FULL_SCALE = 8388607;
extern const int32_t gShortMeterScale[SHORT_METER_ENTRIES];
extern const std::array<int32_t, TALL_METER_ENTRIES> gTallMeterScale;  // last row 0, never reached
extern uint32_t gShortMeterFall;   // height a short meter may fall per interval
extern uint32_t gTallMeterFall;    // height a tall meter may fall per interval
extern int32_t gFullMeterActive;   // meters on in the Full and Monitor F views
extern int32_t gOtherMeterActive;  // meters on in the Exploded, Zoom, Wide and Touch views
// Who can see a meter besides the current mixer: the channel the open Monitor F view shows
// (-1 closed), and the mixers viewed by identified remote consoles (bit per mixer).
extern int32_t gMonFChannel;  // the Monitor F view's channel: its meters are measured in every mixer
extern uint32_t gRemoteMeterMixers;
uint32_t ShortMeterHeight(uint32_t peak);
uint32_t TallMeterHeight(uint32_t peak);
void DecayMeter(int mixer, int meterIndex);
void ClearMeterClip(int mixer, int meterIndex);

// =============================================================================================
// Primitives
// =============================================================================================
const char* FindCharOrEnd(const char* text, char ch);
const char* FindLastCharOrEnd(const char* text, char ch);
void FillBytes(void* dst, uint8_t value, uint32_t count);
void CopyBytes(void* dst, const void* src, uint32_t count);
void CopyDwords(void* dst, const void* src, uint32_t byteCount);
void MoveBytesBackward(void* dst, const void* src, uint32_t count);
void MoveBytesForward(void* dst, const void* src, uint32_t count);
extern int32_t gUsedFxGroupMask;  // bit n - 1 set when FX group n has members
int32_t IsFxGroupUsed(int32_t n);
// CPU-load readout: one step per display pass; the shown value moves by one every eighth pass,
// except that after a reset the first upward move jumps to the measured value.
extern uint32_t gCpuLoadReadoutCountdown;
extern int32_t gCpuLoadReadoutSnap;
// One step; returns true when the shown value should be drawn.
bool StepCpuLoadReadout();
void UpdateCpuLoadDisplay();
[[noreturn]] void SpinCpuBlocker1();
[[noreturn]] void SpinCpuBlocker2();
[[noreturn]] void SpinCpuBlocker3();

// =============================================================================================
// Plug-in buffer converters
// =============================================================================================
// Byte counts, not frame counts; see each converter for the unit. No converter saturates:
// float products beyond the int32 range give INT32_MIN, 16-bit outputs keep the low 16 bits.
struct DirXFormat {
  int32_t mono;   // the filter takes one channel
  int32_t pcm16;  // the filter takes 16-bit PCM; otherwise float32
};
uint32_t ConvertToDxFormat(const int32_t* src, void* dst, uint32_t n, const DirXFormat& format);
uint32_t ConvertFromDxFormat(const void* src, int32_t* dst, uint32_t n, const DirXFormat& format);
uint32_t ConvertToDxMono(const int32_t* src, void* dst, uint32_t n, const DirXFormat& format);
uint32_t ConvertFromDxMono(const void* src, int32_t* dst, uint32_t n, const DirXFormat& format);
void CopyDxBuffer(const void* src, void* dst, uint32_t n);
void DownmixDx16StereoToMono(const int16_t* src, int16_t* dst, uint32_t n);
void UpmixDx16MonoToStereo(const int16_t* src, int16_t* dst, uint32_t n);
constexpr uint32_t VST_PLANE_FLOATS = 16384;  // the right plane starts this many floats after the left
void ConvertToVstPlanar(const int32_t* src, float* planes, uint32_t n);
void ConvertFromVstPlanar(const float* planes, int32_t* dst, uint32_t n);
void ConvertFromVstMono(const float* plane, int32_t* dst, uint32_t n);
void ConvertInt16ToVstPlanar(const int16_t* src, float* planes, uint32_t n);
void ConvertVstPlanarToInt16(const float* planes, int16_t* dst, uint32_t n);
void ClearVstStereoPlanes(float* planes, uint32_t count);
void ClearVstPlane(float* plane, uint32_t count);
void CopyVstLeftPlaneToRight(float* planes, uint32_t n);
void CopyDwordCount(const void* src, void* dst, uint32_t count);
int32_t MeasureBufferPeak(const int32_t* buffer, uint32_t n);
// Float samples at full scale 1.0 into engine frames, rounded to nearest (ties to even).
void ConvertFloatsToFrames(const float* left, const float* right, StereoFrame* dst, uint32_t frames);
int32_t FloatToEngineSample(float x);

// =============================================================================================
// Driver models and wave devices
// =============================================================================================
enum DriverModel : int32_t { DRV_STANDARD_MME = 0, DRV_HIPERF_MME = 1, DRV_WDM24 = 2, DRV_PILVO = 3, DRV_ASIO = 4 };
// Menu items of the driver models.
constexpr uint32_t IDM_DRV_STANDARD_MME = 40219;
constexpr uint32_t IDM_DRV_HIPERF_MME = 40048;
constexpr uint32_t IDM_DRV_WDM24 = 40270;
constexpr uint32_t IDM_DRV_PILVO = 40049;
constexpr uint32_t IDM_DRV_ASIO = 40266;
constexpr uint32_t IDM_ASIO_SETUP = 40277;

constexpr int WAVE_HEADERS_PER_SLOT = 20;
// The callback ring holds every buffer that can be out at once: 60 + 60 devices with up to 20
// headers each, so it never overflows.
constexpr uint32_t WAVE_QUEUE_ENTRIES = 4096;
static_assert(WAVE_QUEUE_ENTRIES > 2 * DEVICE_SLOTS * WAVE_HEADERS_PER_SLOT);

struct WaveQueueEntry {
  HANDLE device;
  UINT message;
  DWORD_PTR instance;
  DWORD_PTR header;
  DWORD_PTR param2;
};
extern WaveQueueEntry gWaveQueue[WAVE_QUEUE_ENTRIES];
extern uint32_t gWaveQueueWrite, gWaveQueueRead;  // wrap at WAVE_QUEUE_ENTRIES
extern uint32_t gWaveQueueDropped;                // events lost to a full ring (never expected)
extern int32_t gStartingDevices;                  // the callback drops events while set
extern std::atomic<int32_t> gStoppingDevices;     // and while the devices are being reset

extern HWAVEOUT gWaveOut[DEVICE_SLOTS];
extern HWAVEIN gWaveIn[DEVICE_SLOTS];
extern int32_t gOutPilvoSlot[DEVICE_SLOTS], gInPilvoSlot[DEVICE_SLOTS];
extern WAVEHDR gOutWaveHeaders[DEVICE_SLOTS][WAVE_HEADERS_PER_SLOT];
extern WAVEHDR gInWaveHeaders[DEVICE_SLOTS][WAVE_HEADERS_PER_SLOT];
extern WAVEFORMATEXTENSIBLE gOutWaveFormat[DEVICE_SLOTS], gInWaveFormat[DEVICE_SLOTS];
extern PilvoBlock gOutPilvoBlocks[DEVICE_SLOTS], gInPilvoBlocks[DEVICE_SLOTS];
extern int32_t gHiPerfActive, gWdm24Active;
extern uint32_t gOutFrameCount, gInFrameCount;   // one block per completed device cycle
extern uint32_t gPilvoOutNext, gPilvoInNext;     // driver positions at which the next block is due
extern uint32_t gOutUnderrun;                    // an output got silence this cycle

DriverModel CurrentDriverModel();
void SelectStandardMme();
void ToggleHiPerformanceMme();
void ToggleWdm24Format();
void TogglePilvoProtocol();
// The choice of the n-th installed ASIO driver (0-based) in the driver popup.
void SelectAsioDriver(int driverIndex);
// Popup lines of the ASIO driver menu, items 10000-10011: "%02u: name" or "%02u: - - -".
struct AsioMenuLine {
  char text[48];
  int32_t checked, greyed;
};
void BuildAsioDriverMenu(AsioMenuLine lines[12]);
// Check state of a driver-model menu item as the preferences say (1 checked).
int32_t DriverMenuChecked(uint32_t item);
int32_t DriverMenuEnabled(uint32_t item);
void ClearDeviceAssignments();
void VerifyDeviceAssignments();
// Lines of one page's device combo boxes: "Not Assigned", then each device of the direction.
// Returns the line count; selected = the working assignment of slot + 1 (0 unassigned).
int BuildDeviceComboList(int input, char lines[][32], int maxLines);
int DeviceComboSelection(int input, int slot);
void CloseAllWaveDevices();
void ResumeWaveDevices(int32_t slot);
void WaveDeviceCallback(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR param2);
void HandleWaveBufferDone(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR param2);
void QueueInitialWaveBuffers(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR param2);
// Hands every pending ring entry to HandleWaveBufferDone in order; returns how many.
uint32_t ServiceWaveQueue();
void PollPilvoDevices();
// The engine's output write offset into the PilvoBlocks (after every device output stage).
void StorePilvoOutOffsets();

// =============================================================================================
// Device input conversion
// =============================================================================================
void ConvertDeviceInputs();

// =============================================================================================
// ASIO device path
// =============================================================================================
constexpr int ASIO_MAX_ENTRIES = 240;
extern int32_t gAsioOpen;
extern int32_t gAsioInputChannels, gAsioOutputChannels;
extern int32_t gAsioBufferSize;
extern int32_t gAsioOutputReady;
extern double gAsioSampleRate;
extern int32_t gAsioInputEntries, gAsioOutputEntries;
extern ASIOBufferInfo gAsioBuffers[ASIO_MAX_ENTRIES];
extern ASIOChannelInfo gAsioChannels[ASIO_MAX_ENTRIES];
extern int32_t gAsioOpenedIn[DEVICE_SLOTS + 1], gAsioOpenedOut[DEVICE_SLOTS + 1];  // ended by -1
extern int32_t gAsioOpenedInCount, gAsioOpenedOutCount;
extern char gAsioMenuText[64];

void OpenAsioDriver();
void CloseAsioDriver();
void UpdateAsioMenuText();
void OpenAsioControlPanel();
int BuildAsioDeviceComboList(int input, char lines[][32], int maxLines);
int32_t OpenAsioOutPair(uint32_t rate, int32_t bits, int32_t slot);
int32_t OpenAsioInPair(uint32_t rate, int32_t bits, int32_t slot);
void StartAsio(int32_t slot);
void ResumeAsio(int32_t slot);
void StopAsio(int32_t slot);
void PrimeAsioBuffers();
void OnAsioBufferSwitch(int32_t index, ASIOBool directProcess);
ASIOTime* OnAsioBufferSwitchTimeInfo(ASIOTime* time, int32_t index, ASIOBool directProcess);
int32_t OnAsioMessage(int32_t selector, int32_t value, void* message, double* opt);
// The main window's handler of WMU_ASIO_RESET: a stop for a reset while devices run, else the
// driver is closed and opened again at once.
void HandleAsioResetMessage();
uint32_t ConvertAsioToDeviceRing(ASIOSampleType type, uint32_t frames, const void* left, const void* right, int slot);
uint32_t ConvertDeviceRingToAsio(ASIOSampleType type, uint32_t frames, int slot, void* left, void* right);
void ClearAsioBuffer(ASIOSampleType type, uint32_t frames, void* left, void* right);

// =============================================================================================
// Driver menu, meter display and recorder link as the frame uses them
// =============================================================================================
// The "Asio Protocol" item: the popup of installed ASIO drivers, then SelectAsioDriver.
void ShowAsioDriverMenu();
void UpdateMeterDisplays();
// Recorder link.
void SwitchToLinkedProgram();
LRESULT HandleLinkCommand(WPARAM command, LPARAM value);
void SetLinkTapPoint(int tap);
// Shut-down: tells the recorder program that the link closes, then unmaps and closes it.
void CloseRecorderLink();

// =============================================================================================
// Meter display and painters, LED digits and the DIB rectangle copy
// =============================================================================================
// The display thread's device contexts, in the order it takes them: the seven views, then the
// main window. A null DC means the window does not exist; the memory DC is the one the meter
// painters and resets select skin bitmaps into.
enum MeterView : int32_t {
  MV_FULL = 0, MV_ZOOM, MV_EPLD, MV_WIDE, MV_TOUCH, MV_TOUCH_SECTION, MV_MONF, MV_MAIN, MV_COUNT
};
extern HDC gDisplayDcs[MV_COUNT];
extern HDC gDisplayMemoryDc;

// Where a view draws its modules, as the meter display reads it; the views keep it current when
// they lay out (under gDisplayLock). Which strips a view shows, its scroll offset and its open
// and redraw state come from the views' own records (gViewStrips, MixerViewState).
struct MeterViewPlace {
  int32_t viewMixer;     // the Exploded view's own mixer
  int32_t sectionPage;   // the Touch section's page (SECTION_PAGE_DYNAMICS shows the bar)
  int32_t stripWidth;    // pixels from one strip to the next
  int32_t leftMargin;    // x of the first visible strip's module
  int32_t moduleTop;     // y of the modules below the title
  int32_t clientHeight;  // height of the client area
};
constexpr int32_t SECTION_PAGE_DYNAMICS = 2;
extern MeterViewPlace gMeterViewPlaces[MV_COUNT];

// Skin bitmaps the meters draw from. Families: 0 Full (and Monitor F), 1 Zoom (and Exploded),
// 2 Wide, 3 Touch; lit images: 0 Full, 1 Zoom (also Wide), 2 Touch.
constexpr int METER_FAMILIES = 4;
constexpr int METER_LIT_SETS = 3;
constexpr int LED_GLYPHS = 16;
struct MeterSkin {
  HMODULE boundLibrary;                       // the library the handles came from
  int32_t owned;                              // the handles were loaded here and are deleted here
  HBITMAP module[METER_FAMILIES][3];          // strip module bitmaps by ChannelKind
  HBITMAP column[METER_LIT_SETS];             // lit column image (one side), clip lamp on top
  HBITMAP pair[METER_LIT_SETS];               // lit pair image (both sides and the gap)
  int32_t columnHeight[METER_LIT_SETS], pairHeight[METER_LIT_SETS];
  HBITMAP grBar;                              // "Mixer_Z_Meter_Dyn_GR"
  int32_t grBarWidth;
  HBITMAP touchDynPage;                       // "Mixer_T_Section_Dyn"
  HBITMAP led[2][LED_GLYPHS];                 // "LED_Green_S_%u", "LED_Green_M_%u"
  int32_t ledWidth[2][LED_GLYPHS], ledHeight[2][LED_GLYPHS];
};
extern MeterSkin gMeterSkin;
// Takes the meter bitmaps from the loaded skin library when it changed since the last call.
void BindMeterSkin();
void ReleaseMeterSkin();

// Peak hold: the menu values; 100 and 50 are hold times in paints.
constexpr int32_t PEAK_HOLD_OFF = 1;
constexpr int32_t PEAK_HOLD_INFINITE = 2;
constexpr int32_t PEAK_HOLD_SLOW = 100;
constexpr int32_t PEAK_HOLD_FAST = 50;
constexpr uint32_t IDLE_PAINT_LIMIT = 300;
constexpr uint32_t METER_ENTRY_END = 0xFFFFFFFFu;  // time of the entry after the last valid one
// The time a ring entry is stamped with: a time that would equal the end mark is stamped one
// sample earlier, so that no entry ever reads as the end of its ring (once per 2^32 frames).
constexpr uint32_t RingEntryTime(uint32_t time) { return time == METER_ENTRY_END ? time - 1 : time; }
constexpr int32_t GR_BAR_MAX_WIDTH = 88;
// While set, the meter resets send nothing to remote consoles (the engine-start reset).
extern int32_t gQuietMeterReset;

void DrawChannelMeter(int mixer, int channel, uint32_t now);
void DrawAuxMasterMeter(int mixer, int meterIndex, uint32_t now);
void DrawGainReductionMeter(int mixer, int input, uint32_t now);
void ResetAuxMasterMeter(int mixer, int meterIndex);
// A remote paints the meter values its host sent: NM_CHANNEL_METER and NM_AUX_METER take the
// seven meter words, NM_DYNAMICS_METER the bar width.
void ShowHostMeter(int32_t type, int mixer, int index, const int32_t* values);
void ResetAllMeterDisplays();

// LED digits: '0'-'9', ':', '.', '<', '>', '-', '+'; other characters are skipped in place.
constexpr int LED_CACHE_SIZE = 16;
constexpr int LED_SMALL = 0, LED_MEDIUM = 1;
// Draws text (at most LED_CACHE_SIZE characters; the rest is cut) from (x, y); a null cache
// uses the default one.
void DrawLedText(HDC dc, const char* text, int x, int y, int forceRedraw, int32_t* cache);
// Top left of the load readout image in the main window (normal or large title strips).
void LoadReadoutOrigin(int& x, int& y);

// Copies a pixel rectangle between two bottom-up DIB sections described by their BITMAP
// records, under gDibBlitLock. The rectangle is clipped to both bitmaps.
void CopyDibRect(const BITMAP* dst, int dstX, int dstY, int width, int height, const BITMAP* src, int srcX,
                 int srcY);

// =============================================================================================
// Recorder link: the shared layout, the commands and the engine's audio copies
// =============================================================================================
constexpr uint32_t LINK_AREA_BYTES = 0x30000;   // one ring of StereoFrames per area
constexpr uint32_t LINK_HEADER_BYTES = 4096;
constexpr int LINK_MAP_ENTRIES = 128;
constexpr int32_t LINK_VERSION = 10;
constexpr DWORD LINK_SEND_TIMEOUT_MS = 2000;    // a recorder silent this long has lost the link
extern const char* const LINK_MAPPING_NAME;     // "KuvSharedMemMapName"
// The name the link's mapping is created under: LINK_MAPPING_NAME; test processes that run side
// by side each take a name of their own, as the name is shared by all of the user's processes.
extern const char* gLinkMappingName;

// Commands of the registered message "KuvExecuteFunction" (wParam; lParam the argument).
enum LinkCommand : int32_t {
  LINK_CREATE = 100, LINK_CLOSE = 102, LINK_NOP = 104, LINK_SHOW_WINDOW = 106, LINK_IS_ACTIVE = 108,
  LINK_GET_INPUT_COUNT = 110, LINK_GET_CHANNEL_LABEL = 112, LINK_GET_CHANNEL_SOURCE = 114,
  LINK_GET_ENGINE_STATE = 116, LINK_GET_SAMPLE_RATE = 118, LINK_GET_RESOLUTION = 120,
  LINK_GET_PRIORITY_CLASS = 122, LINK_GET_LATENCY = 124, LINK_GET_BUFFER_SETUP = 126,
  LINK_GET_VERSION = 128, LINK_IMPORT_MIXER = 130, LINK_EXPORT_MIXER = 140,
  LINK_RECALL_NEXT_SCENE = 150, LINK_RECALL_SCENE = 152,
  LINK_QUERY_INPUT_CHANNELS = 200, LINK_QUERY_OUTPUT_CHANNELS = 202, LINK_QUERY_INPUT_NAME = 204,
  LINK_QUERY_OUTPUT_NAME = 206, LINK_NOTIFY_STOP = 210, LINK_NOTIFY_PRIORITY = 212,
  LINK_SWITCH_DONE = 220, LINK_SWITCH_BEGIN = 222, LINK_CONTROL_230 = 230, LINK_CONTROL_232 = 232,
  LINK_PLAY_STARTED = 236, LINK_PLAY_STOPPED = 238, LINK_RECORD_STARTED = 240, LINK_RECORD_STOPPED = 242,
};

// The first 4096 bytes of the mapping, little-endian. Both programs write it concurrently: the
// console reads every word the recorder writes once, checks it, and uses only the checked copy.
struct LinkHeader {
  int32_t result0;                                   // answer of a query; import/export block size
  int32_t result1;                                   // second answer; import/export input count
  int32_t returnCount;                               // import/export return count
  int32_t outputCount;                               // import/export output count
  int32_t labelCount;                                // import/export label count
  int32_t labelLength;                               // import/export bytes per label
  uint8_t unused24[8];
  char text[256];                                    // label, channel name or scene name
  uint64_t linkedWindow;                             // the recorder's window, written by it
  int32_t recordMap[LINK_MAP_ENTRIES];               // record area per record slot, -1 none
  int32_t linkInputMap[LINK_MAP_ENTRIES];            // link input area per recorder input - 1
  int32_t linkOutputMap[LINK_MAP_ENTRIES];           // link output area per recorder output - 1
  uint32_t recordAreaOffset[LINK_MAP_ENTRIES];       // byte offset of record area i
  uint32_t linkInputAreaOffset[LINK_MAP_ENTRIES];    // byte offset of link input area i
  uint32_t linkOutputAreaOffset[LINK_MAP_ENTRIES];   // byte offset of link output area i
  uint32_t recording;                                // non-zero while the recorder records
  uint32_t playing;                                  // non-zero while the recorder plays
  uint32_t recordPos;                                // where the console writes the next block
  uint32_t unused3380;
  uint32_t playFillPos;                              // the recorder has filled up to here
  uint32_t playPos;                                  // where the console reads the next block
  uint32_t recordRingSize;                           // 0x30000
  uint32_t playRingSize;                             // 0x30000
  uint8_t unused3400[4096 - 3400];
};
static_assert(sizeof(LinkHeader) == 4096);
static_assert(offsetof(LinkHeader, result0) == 0 && offsetof(LinkHeader, result1) == 4 &&
              offsetof(LinkHeader, returnCount) == 8 && offsetof(LinkHeader, outputCount) == 12 &&
              offsetof(LinkHeader, labelCount) == 16 && offsetof(LinkHeader, labelLength) == 20 &&
              offsetof(LinkHeader, text) == 32 && offsetof(LinkHeader, linkedWindow) == 288 &&
              offsetof(LinkHeader, recordMap) == 296 && offsetof(LinkHeader, linkInputMap) == 808 &&
              offsetof(LinkHeader, linkOutputMap) == 1320 && offsetof(LinkHeader, recordAreaOffset) == 1832 &&
              offsetof(LinkHeader, linkInputAreaOffset) == 2344 &&
              offsetof(LinkHeader, linkOutputAreaOffset) == 2856 && offsetof(LinkHeader, recording) == 3368 &&
              offsetof(LinkHeader, playing) == 3372 && offsetof(LinkHeader, recordPos) == 3376 &&
              offsetof(LinkHeader, unused3380) == 3380 && offsetof(LinkHeader, playFillPos) == 3384 &&
              offsetof(LinkHeader, playPos) == 3388 && offsetof(LinkHeader, recordRingSize) == 3392 &&
              offsetof(LinkHeader, playRingSize) == 3396);

extern HANDLE gLinkMapping;
extern std::atomic<LinkHeader*> gLinkHeader;  // the console's view, null while inactive
extern uint32_t gLinkMappingBytes;
extern std::atomic<int32_t> gLinkAreaCounts[3];  // record, link input and link output areas
// Mapping size for a channel count (0 for a count the link does not take).
uint32_t LinkMappingBytes(int32_t channels);
// Sends a command to the recorder: its answer, -1 while inactive. A recorder that does not
// answer within LINK_SEND_TIMEOUT_MS has lost the link, which is closed.
int32_t SendLinkCommand(int32_t command, int32_t argument);
// The device input conversion plays the link: BeginLinkPlayBlock reads once whether a block is
// ready (its position, UINT32_MAX when none), CopyLinkPlayBlock copies it for link source s
// (stored source less 1, 0x1000 and above) into an input ring, EndLinkPlayBlock moves past it.
uint32_t BeginLinkPlayBlock();
void CopyLinkPlayBlock(int32_t s, InputRing& ring, uint32_t pos);
void EndLinkPlayBlock(uint32_t pos);
// Observation seam: while set, the link looks scene names up here instead of with FindScene.
extern int32_t (*gLinkFindSceneHook)(const char* name);

