// The recall busy counter.
#include "files/files.h"

int32_t gRecallBusy = 0;
