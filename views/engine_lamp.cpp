// The engine lamp of the main window's button bar as the click on it reaches the views. The
// lamp's blinking comes with the views' work; nothing blinks yet.
#include "views/views.h"

void StopEngineLampBlink() {}
