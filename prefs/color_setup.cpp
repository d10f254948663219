// Color Setup: the 16 label colours and the hot-marker colour.
#include "prefs/prefs.h"

HWND gColorSetupWindow = nullptr;

void OpenColorSetup() {}
