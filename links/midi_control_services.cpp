// MIDI control as the frame uses it. Ports and templates come with the MIDI-control work; the
// switches keep their state and check marks.
#include "app/app.h"
#include "links/links.h"

// Flips the MIDI-control switches and filters and mirrors the new state in a main-menu check mark.
// A toggle changes its flag first and then hands the result to the menu, so mark and flag agree.
// Toggling here opens and closes no device.
int32_t gMidiControlInActive = 0;
int32_t gMidiControlInFilters[5] = {};
int32_t gMidiControlOutFilters[4] = {};

void OpenMidiControlPorts() {}
void CloseMidiControlPorts() {}
void ParseMidiControlInput(int) {}

void RunControlOut(uint32_t mixerChannel, uint32_t parameterValue) {
  EnterCriticalSection(&gControlOutLock);
  (void)mixerChannel;
  (void)parameterValue;
  LeaveCriticalSection(&gControlOutLock);
}

void OpenMidiControlTemplate(const char*) {}
void SaveMidiControlTemplate(const char*) {}
void ClearMidiControlTemplate() {}

void ToggleMidiControlIn() {
  gMidiControlInActive = !gMidiControlInActive;
  CheckMainMenuItem(40088, gMidiControlInActive != 0);
}

void ToggleMidiControlOut() {
  gMidiControlOutActive = !gMidiControlOutActive;
  CheckMainMenuItem(40089, gMidiControlOutActive != 0);
}

// Filters count from 1, so slot 0 of both item tables is a placeholder that the range checks keep
// out. Direction 0 with filter 4 reaches item 40411; direction 1 with filter 4 matches neither
// branch and changes nothing.
void ToggleMidiControlFilter(int direction, int filter) {
  static constexpr UINT kInItems[5] = {0, 40137, 40138, 40139, 40411};
  static constexpr UINT kOutItems[4] = {0, 40134, 40135, 40136};
  if (direction == 0 && filter >= 1 && filter <= 4) {
    gMidiControlInFilters[filter] = !gMidiControlInFilters[filter];
    CheckMainMenuItem(kInItems[filter], gMidiControlInFilters[filter] != 0);
  } else if (direction == 1 && filter >= 1 && filter <= 3) {
    gMidiControlOutFilters[filter] = !gMidiControlOutFilters[filter];
    CheckMainMenuItem(kOutItems[filter], gMidiControlOutFilters[filter] != 0);
  }
}

int32_t gSnapshotKeyActive = 0;
void ExecuteMidiCommand(WPARAM, LPARAM) {}
