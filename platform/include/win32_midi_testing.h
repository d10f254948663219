// Settings and seams of the MIDI devices, and the far end of a virtual pair for peer programs.
//
// Settings read from the environment when the device list is first built:
//   KUV_VIRTUAL_MIDI   virtual loopback pairs (default 2, at most 16): "Virtual MIDI Out k" plays
//                      into "Virtual MIDI In k"
//   KUV_MIDI_DIR       folder of the pairs' local sockets (default $XDG_RUNTIME_DIR/kuv64-midi,
//                      else /tmp/kuv64-midi-UID); created for the current user only
//   KUV_MIDI_SEQ       "0" hides the ALSA sequencer's ports
//
// While another process of the same user holds a pair's far end, output k plays to that process
// and what it sends arrives at input k; without one, output k loops into input k.
#pragma once

#include "win32_midi.h"

// Rebuilds the device list from the settings and the system.
void MidiRefreshDevices();
// TRUE when the ALSA sequencer can be opened; otherwise FALSE with the reason in reason.
BOOL MidiSequencerAvailable(char* reason, int reasonSize);

// The far end of virtual pair `pair` (0-based) in another process: waits up to timeoutMs for the
// pair's socket. Null when it cannot be reached.
HANDLE MidiFarEndConnect(UINT pair, DWORD timeoutMs);
BOOL MidiFarEndWrite(HANDLE farEnd, const BYTE* bytes, DWORD count);
// Bytes that arrived, waiting up to timeoutMs for the first; 0 after the time, -1 when closed.
int MidiFarEndRead(HANDLE farEnd, BYTE* bytes, DWORD maxCount, DWORD timeoutMs);
void MidiFarEndClose(HANDLE farEnd);
