// Engine run state, block values and the engine-side records the console model prepares.
#include "engine/engine.h"

// Holds the run state, block format, level ramps and per-input records that the rest of the engine
// shares, with no logic of its own. The run flags and the sample time are atomic.
std::atomic<int32_t> gEngineRunState{ENG_STOPPED};
std::atomic<int32_t> gEngineRunning{0};
// Any nonzero reason makes ConvertDeviceInputs return early, before the input read offset moves.
std::atomic<int32_t> gStopReason{ENGSTOP_NONE};
int32_t gRoutingChanged = 0;

uint32_t gEngineRate = 44100;
// Selects the device sample layout in ConvertBlockInto: up to 16, int16 samples are shifted left
// by 8, so 1000 becomes 256000; above 16, int32 samples are shifted right by 8.
int32_t gEngineBits = 16;
uint32_t gFramesPerBlock = 1024;
uint32_t gOutPreload = 4;
std::atomic<uint32_t> gSampleTime{0};

LevelRamp gMuteRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
LevelRamp gFaderRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
LevelRamp gPanLeftRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
LevelRamp gPanRightRamp[ENGINE_MIXERS][ENGINE_CHANNELS];
LevelRamp gAuxMasterFaderRamp[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
LevelRamp gAuxMasterPanLeftRamp[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
LevelRamp gAuxMasterPanRightRamp[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
LevelRamp gXyGainRamp[XY_GAIN_RAMPS][ENGINE_CHANNELS];
LevelRamp gXyLevelRamp[2][ENGINE_CHANNELS];
int32_t gPreFxState[ENGINE_MIXERS][ENGINE_CHANNELS];
int32_t gPostFxState[ENGINE_MIXERS][ENGINE_CHANNELS];
int32_t gFohDisabled[ENGINE_INPUTS];

EqRecord gEqRecords[ENGINE_MIXERS][ENGINE_INPUTS];
DynamicsRecord gDynamicsRecords[ENGINE_MIXERS][ENGINE_INPUTS];
uint32_t gGrMeterInterval = 1024;
int32_t gGrMeterPoints[4][GR_POINTS_PER_SIDE];
