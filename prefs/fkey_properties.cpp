// F-Key Properties: the recall properties of one stored layout slot.
#include "prefs/prefs.h"

HWND gFKeyPropertiesWindow = nullptr;

void OpenFKeyProperties(FKeyRecord*, int) {}
