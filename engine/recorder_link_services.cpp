// The recorder link as the main window and shut-down use it. The shared memory and the link
// commands come with the recorder-link work; until then the link never connects.
#include "engine/engine.h"
#include "prefs/prefs.h"

void SwitchToLinkedProgram() {}
LRESULT HandleLinkCommand(WPARAM, LPARAM) { return 0; }

void SetLinkTapPoint(int tap) {
  if (tap != 0 && tap != 1 && tap != 4) return;
  gPrefs.linkTapPoint = tap;
}

void CloseRecorderLink() { gLinkActive = 0; }
