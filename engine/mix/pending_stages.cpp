// Stages the chains call whose processing comes with later engine work: the recorder link.
// Each leaves the stage block as it is until then.
#include "engine/mix/mix.h"

void CopyStageToLinkRecord(int) {}
void FeedLinkRecordTap(int) {}
void AdvanceLinkPositions() {}
