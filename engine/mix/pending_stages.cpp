// Stages the chains call whose processing comes with later engine work: the equaliser, the
// dynamics, the effect patches and VST instruments, meter accumulation and the recorder link.
// Each leaves the stage block as it is until then.
#include "engine/mix/mix.h"

void ApplyChannelEq(int, int) {}
void ApplyDynamics(int, int) {}
void RunPreFxPatch(int, int) {}
void RunPostFxPatch(int, int) {}
void RunSoloFxPatch(int) {}
void InsertVstiOutput(int) {}
void AccumulateMeter(int, int) {}
void CopyStageToLinkRecord(int) {}
void FeedLinkRecordTap(int) {}
void AdvanceLinkPositions() {}
