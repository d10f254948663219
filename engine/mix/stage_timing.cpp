// Stage timing state for the engine benchmark; off in the program.
#include "engine/mix/mix.h"

int32_t gStageTimingOn = 0;
uint64_t gStageTicks[ST_COUNT];
int32_t gStageTimerCurrent = -1;
uint64_t gStageTimerStart = 0;
