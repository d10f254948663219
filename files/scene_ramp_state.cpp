// State of the scene ramps that the mix cycle reads to request a ramp step.
#include "files/files.h"

int32_t gSceneRampState = 0;
