// MIDI control as the frame uses it. Ports and templates come with the MIDI-control work; the
// switches keep their state and check marks.
#include "app/app.h"
#include "links/links.h"

namespace {
int32_t sMidiControlInActive = 0;
int32_t sInFilters[5] = {};
int32_t sOutFilters[4] = {};
}  // namespace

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
  sMidiControlInActive = !sMidiControlInActive;
  CheckMainMenuItem(40088, sMidiControlInActive != 0);
}

void ToggleMidiControlOut() {
  gMidiControlOutActive = !gMidiControlOutActive;
  CheckMainMenuItem(40089, gMidiControlOutActive != 0);
}

void ToggleMidiControlFilter(int direction, int filter) {
  static constexpr UINT kInItems[5] = {0, 40137, 40138, 40139, 40411};
  static constexpr UINT kOutItems[4] = {0, 40134, 40135, 40136};
  if (direction == 0 && filter >= 1 && filter <= 4) {
    sInFilters[filter] = !sInFilters[filter];
    CheckMainMenuItem(kInItems[filter], sInFilters[filter] != 0);
  } else if (direction == 1 && filter >= 1 && filter <= 3) {
    sOutFilters[filter] = !sOutFilters[filter];
    CheckMainMenuItem(kOutItems[filter], sOutFilters[filter] != 0);
  }
}

void ExecuteMidiCommand(WPARAM, LPARAM) {}
