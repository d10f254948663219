// Stage timing state for the engine benchmark; off in the program.
#include "engine/mix/mix.h"

int32_t gStageTimingOn = 0;
MIX_THREAD_LOCAL int32_t gStageTimerCurrent = -1;
MIX_THREAD_LOCAL uint64_t gStageTimerStart = 0;

uint64_t StageTicks(int timer) {
  uint64_t sum = 0;
  if (timer < 0 || timer >= ST_COUNT) return 0;
  for (const MixContext& c : gMixContexts) sum += c.stageTicks[timer];
  return sum;
}

void ClearStageTicks() {
  for (MixContext& c : gMixContexts)
    for (uint64_t& t : c.stageTicks) t = 0;
}
