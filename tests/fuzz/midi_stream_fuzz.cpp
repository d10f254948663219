// The MIDI byte stream parser behind every MIDI input: each message it completes has a status
// byte and data bytes below 0x80 in the places its status gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "win32_midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MidiStreamParser p;
  for (size_t i = 0; i < size; ++i) {
    DWORD msg = 0;
    int r = MidiStreamFeed(p, data[i], &msg);
    if (r == MIDI_STREAM_SYSEX_CUT) r = MidiStreamFeed(p, data[i], &msg);
    if (r == MIDI_STREAM_SYSEX_CUT) std::abort();  // a status byte is never cut twice
    if (r != MIDI_STREAM_SHORT) continue;
    const BYTE status = msg & 0xFF;
    const int n = MidiDataBytes(status);
    if (status < 0x80 || n < 0) std::abort();
    if (((msg >> 8) & 0xFF) >= 0x80 || ((msg >> 16) & 0xFF) >= 0x80) std::abort();
    if (n < 2 && (msg >> 16) != 0) std::abort();
    if (n < 1 && (msg >> 8) != 0) std::abort();
  }
  return 0;
}
