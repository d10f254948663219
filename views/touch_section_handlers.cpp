// The Touch section's effect-patch buttons. Until the section view opens the patch windows
// itself, each hands the press back to the view.
#include "views/views.h"

void OnTouchSectionFxPreButton() { gClickNotConsumed = 1; }
void OnTouchSectionFxPostButton() { gClickNotConsumed = 1; }
void OnTouchSectionFxSoloButton() { gClickNotConsumed = 1; }
