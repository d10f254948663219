// The MIDI byte stream: running status, real-time bytes inside messages, system exclusive.
#include "win32_midi.h"

int MidiDataBytes(BYTE status) {
  if (status < 0x80) return 0;
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0: break;
    default: return 2;
  }
  switch (status) {
    case 0xF0:
    case 0xF7: return -1;
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
  }
}

int MidiStreamFeed(MidiStreamParser& p, BYTE b, DWORD* message) {
  if (b >= 0xF8) {  // real-time: passes through without touching the message around it
    *message = b;
    return MIDI_STREAM_SHORT;
  }
  if (p.inSysex) {
    if (b == 0xF7) {
      p.inSysex = 0;
      return MIDI_STREAM_SYSEX_END;
    }
    if (b < 0x80) return MIDI_STREAM_SYSEX_BYTE;
    p.inSysex = 0;
    return MIDI_STREAM_SYSEX_CUT;
  }
  if (b == 0xF0) {
    p.inSysex = 1;
    p.status = 0;
    p.have = 0;
    return MIDI_STREAM_SYSEX_BYTE;
  }
  if (b >= 0x80) {
    p.have = 0;
    const int n = MidiDataBytes(b);
    if (n < 0) {  // a stray end of exclusive
      p.status = 0;
      return MIDI_STREAM_NONE;
    }
    if (n == 0) {  // system common without data: complete, and no running status after it
      p.status = 0;
      *message = b;
      return MIDI_STREAM_SHORT;
    }
    p.status = b;
    return MIDI_STREAM_NONE;
  }
  if (p.status == 0) return MIDI_STREAM_NONE;  // data without a status
  p.data[p.have++] = b;
  if (p.have < MidiDataBytes(p.status)) return MIDI_STREAM_NONE;
  *message = static_cast<DWORD>(p.status) | static_cast<DWORD>(p.data[0]) << 8 |
             (p.have > 1 ? static_cast<DWORD>(p.data[1]) << 16 : 0);
  p.have = 0;
  if (p.status >= 0xF0) p.status = 0;  // system common keeps no running status
  return MIDI_STREAM_SHORT;
}
