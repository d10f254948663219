// The views' shared state the console model reads, and the observation seam that sees the view
// calls of the model.
#include "views/views.h"

int32_t gEditMixer = 0;
void (*gViewCallHook)(ViewCall, int, int, int) = nullptr;
