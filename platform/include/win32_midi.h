// MIDI devices (midiIn* / midiOut*).
//
// Devices of a direction are numbered 0 .. count - 1: the ALSA sequencer's ports of the other
// clients first (when the machine has a sequencer), then the virtual loopback pairs. Names are
// at most 31 characters and stable across runs; numbers may change, so callers keep names too.
//
// Input: short messages reach the callback as MIM_DATA (parameter 1 = status | data1 << 8 |
// data2 << 16, running status expanded, two-byte messages with a zero third byte; parameter 2 =
// milliseconds since midiInStart); system exclusive bytes fill the queued buffers in order, each
// returned as MIM_LONGDATA when full or when the message ends. Callbacks arrive on the input's
// own delivery thread, one at a time; midiInReset returns the queued buffers (MIM_LONGDATA) on the
// calling thread before it returns. A callback may call midiInAddBuffer.
//
// Output: midiOutShortMsg sends one message; midiOutLongMsg sends a prepared buffer's bytes as
// they stand and reports it done (MM_MOM_DONE to a CALLBACK_WINDOW, MOM_DONE to a function).
#pragma once

#include "win32_base.h"

KUV_DECLARE_HANDLE(HMIDIIN);
KUV_DECLARE_HANDLE(HMIDIOUT);
typedef HMIDIIN* LPHMIDIIN;
typedef HMIDIOUT* LPHMIDIOUT;
typedef UINT MMRESULT;

#ifndef MMSYSERR_NOERROR
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#endif
#define MIDIERR_UNPREPARED 64
#define MIDIERR_STILLPLAYING 65

#ifndef CALLBACK_NULL
#define CALLBACK_NULL 0x00000000
#define CALLBACK_FUNCTION 0x00030000
#endif
#define CALLBACK_WINDOW 0x00010000

#define MM_MIM_OPEN 0x3C1
#define MM_MIM_CLOSE 0x3C2
#define MM_MIM_DATA 0x3C3
#define MM_MIM_LONGDATA 0x3C4
#define MM_MIM_ERROR 0x3C5
#define MM_MIM_LONGERROR 0x3C6
#define MM_MOM_OPEN 0x3C7
#define MM_MOM_CLOSE 0x3C8
#define MM_MOM_DONE 0x3C9
#define MIM_OPEN MM_MIM_OPEN
#define MIM_CLOSE MM_MIM_CLOSE
#define MIM_DATA MM_MIM_DATA
#define MIM_LONGDATA MM_MIM_LONGDATA
#define MIM_ERROR MM_MIM_ERROR
#define MIM_LONGERROR MM_MIM_LONGERROR
#define MOM_OPEN MM_MOM_OPEN
#define MOM_CLOSE MM_MOM_CLOSE
#define MOM_DONE MM_MOM_DONE

#define MHDR_DONE 0x00000001
#define MHDR_PREPARED 0x00000002
#define MHDR_INQUEUE 0x00000004

struct MIDIHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  MIDIHDR* lpNext;     // used by the driver
  DWORD_PTR reserved;  // used by the driver
  DWORD dwOffset;
  DWORD_PTR dwReserved[8];
};
typedef MIDIHDR* LPMIDIHDR;

struct MIDIINCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  CHAR szPname[32];
  DWORD dwSupport;
};
struct MIDIOUTCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  CHAR szPname[32];
  WORD wTechnology;
  WORD wVoices;
  WORD wNotes;
  WORD wChannelMask;
  DWORD dwSupport;
};
typedef MIDIINCAPSA MIDIINCAPS;
typedef MIDIOUTCAPSA MIDIOUTCAPS;
#define MOD_MIDIPORT 1

// handle, message, instance, parameter 1, parameter 2.
typedef void (*LPMIDICALLBACK)(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2);

UINT midiInGetNumDevs();
MMRESULT midiInGetDevCaps(UINT_PTR device, MIDIINCAPSA* caps, UINT capsSize);
MMRESULT midiInOpen(LPHMIDIIN in, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiInClose(HMIDIIN in);  // MIDIERR_STILLPLAYING while buffers are queued
MMRESULT midiInPrepareHeader(HMIDIIN in, LPMIDIHDR header, UINT headerSize);
MMRESULT midiInUnprepareHeader(HMIDIIN in, LPMIDIHDR header, UINT headerSize);
MMRESULT midiInAddBuffer(HMIDIIN in, LPMIDIHDR header, UINT headerSize);
MMRESULT midiInStart(HMIDIIN in);
MMRESULT midiInStop(HMIDIIN in);
MMRESULT midiInReset(HMIDIIN in);

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(UINT_PTR device, MIDIOUTCAPSA* caps, UINT capsSize);
// callback: a window handle with CALLBACK_WINDOW, a LPMIDICALLBACK with CALLBACK_FUNCTION.
MMRESULT midiOutOpen(LPHMIDIOUT out, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiOutClose(HMIDIOUT out);
MMRESULT midiOutPrepareHeader(HMIDIOUT out, LPMIDIHDR header, UINT headerSize);
MMRESULT midiOutUnprepareHeader(HMIDIOUT out, LPMIDIHDR header, UINT headerSize);
MMRESULT midiOutShortMsg(HMIDIOUT out, DWORD message);
MMRESULT midiOutLongMsg(HMIDIOUT out, LPMIDIHDR header, UINT headerSize);
MMRESULT midiOutReset(HMIDIOUT out);

// The name the next midiInOpen / midiOutOpen of this thread gives its port where the backend
// names ports (the sequencer: "Midi-Ctrl In 1" ...); null or empty: a name of the layer's own.
void MidiSetNextPortName(const char* name);

// ---- The MIDI byte stream -------------------------------------------------------------------
// Turns a stream of MIDI bytes into messages: running status expanded, real-time bytes (F8-FF)
// passed through at once without breaking the message around them, data bytes without a status
// dropped, system exclusive passed byte by byte (F0 .. F7; another status ends it early).
struct MidiStreamParser {
  BYTE status = 0;     // running status, 0 none
  BYTE data[2] = {};
  int have = 0;        // data bytes collected
  int inSysex = 0;
};
enum MidiStreamEvent : int {
  MIDI_STREAM_NONE = 0,
  MIDI_STREAM_SHORT = 1,       // *message holds a complete short message
  MIDI_STREAM_SYSEX_BYTE = 2,  // the byte belongs to a system exclusive message
  MIDI_STREAM_SYSEX_END = 3,   // the byte is the F7 that ends it
  MIDI_STREAM_SYSEX_CUT = 4,   // a status byte ended the message early; feed the byte again
};
int MidiStreamFeed(MidiStreamParser& parser, BYTE byte, DWORD* message);
// Data bytes that follow a status byte (0-2); -1 for F0 and F7.
int MidiDataBytes(BYTE status);
