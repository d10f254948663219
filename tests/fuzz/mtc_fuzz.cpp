// The MTC quarter-frame decoder: a stream of MIDI bytes as an input delivers them (the byte
// parser turns them into messages), every message handed to the decoder; the decoder's state
// stays in its ranges whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "links/links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetMtcDecoder();
  // The first byte picks the frame rate the carries use.
  gTcFormat = size > 0 ? (data[0] % 9) : TC_FORMAT_30_NON_DROP;
  ApplyTcFormatFlags();
  MidiStreamParser parser;
  for (size_t i = 1; i < size; ++i) {
    DWORD message = 0;
    if (MidiStreamFeed(parser, data[i], &message) == MIDI_STREAM_SHORT) AssembleMtcQuarterFrame(message, 0);
    const MtcDecoder& d = gMtcDecoder;
    if (d.nextPiece < 0 || d.nextPiece > 7 || d.mtcFrames > 0x3F || d.mtcSeconds > 0x3F || d.mtcMinutes > 0x3F ||
        d.mtcHours > 0x20)
      std::abort();
  }
  return 0;
}
