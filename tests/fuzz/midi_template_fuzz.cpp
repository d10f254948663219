// The MIDI-control template reader: any image is refused with a message or gives tables whose
// rows the parser, the actions and the builders can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "links/midi_control.h"

namespace {
MidiControlRow gIn[MIDI_CONTROL_ROWS];
MidiControlRow gOut[MIDI_CONTROL_ROWS];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ParseMidiTemplate(data, size, gIn, gOut) != nullptr) return 0;
  for (const MidiControlRow* t : {gIn, gOut}) {
    bool ended = false;
    for (int i = 0; i < MIDI_CONTROL_ROWS && !ended; ++i) {
      ended = t[i].length == -1;
      if (!ended && (t[i].length < 0 || t[i].length > MIDI_ROW_CODES || t[i].port < -1 || t[i].port > 2)) std::abort();
    }
    if (!ended) std::abort();  // every table has its end
  }
  return 0;
}
