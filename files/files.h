// Shared names of the mix files and scenes that the console model calls.
#pragma once

#include <cstdint>

#include "win32.h"

constexpr int SIGNAL_FLOW_INPUTS = 120;
extern int32_t gPreFxBeforeEqDyn[SIGNAL_FLOW_INPUTS];  // per FOH input: pre FX before EQ / dynamics
extern int32_t gDynBeforeEq[SIGNAL_FLOW_INPUTS];       // per FOH input: dynamics before EQ

void ClearAllMixersToDefault(int confirm);

// ---- Scene ramps -------------------------------------------------------------------------------
extern int32_t gSceneRampState;  // 0 no ramp runs, 1 ramps active, 2 inside a ramp step
