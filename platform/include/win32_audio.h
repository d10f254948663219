// Wave devices (waveOut* / waveIn*), the private Pilvo driver protocol and the ASIO host
// interface.
//
// Devices of a direction are numbered 0 .. count - 1: the system's sound devices first (ALSA
// PCM devices, one wave device per stereo device), then the virtual devices, so a machine
// without a sound card still has devices. A device's name is stable across runs; its number
// may change when devices come and go, so assignments are kept by name as well.
//
// Done callbacks (CALLBACK_FUNCTION) arrive on the device's driver thread, one per returned
// buffer, in queue order. The callback may not call back into the wave functions of the same
// device; it may only record the event.
#pragma once

#include "win32_base.h"
#include "win32_asio.h"

KUV_DECLARE_HANDLE(HWAVEOUT);
KUV_DECLARE_HANDLE(HWAVEIN);
typedef HWAVEOUT* LPHWAVEOUT;
typedef HWAVEIN* LPHWAVEIN;
typedef UINT MMRESULT;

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
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE
#define WAVE_FORMAT_QUERY 0x0001

#define CALLBACK_NULL 0x00000000
#define CALLBACK_FUNCTION 0x00030000

#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD
#define MM_WIM_OPEN 0x3BE
#define MM_WIM_CLOSE 0x3BF
#define MM_WIM_DATA 0x3C0

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

#define SPEAKER_FRONT_LEFT 0x1
#define SPEAKER_FRONT_RIGHT 0x2

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // bytes of format data after this record
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

#pragma pack(push, 1)
struct WAVEFORMATEXTENSIBLE {
  WAVEFORMATEX Format;  // wFormatTag WAVE_FORMAT_EXTENSIBLE, cbSize 22
  union {
    WORD wValidBitsPerSample;
    WORD wSamplesPerBlock;
    WORD wReserved;
  } Samples;
  DWORD dwChannelMask;
  GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

// {00000001-0000-0010-8000-00aa00389b71}
extern const GUID KSDATAFORMAT_SUBTYPE_PCM;

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;     // used by the driver
  DWORD_PTR reserved;  // used by the driver
};
typedef WAVEHDR* LPWAVEHDR;
static_assert(sizeof(WAVEHDR) == 48);

struct WAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  CHAR szPname[32];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};
struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  UINT vDriverVersion;
  CHAR szPname[32];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};
typedef WAVEOUTCAPSA WAVEOUTCAPS;
typedef WAVEINCAPSA WAVEINCAPS;

// hwo / hwi, message, instance, parameter 1 (the header for DONE / DATA), parameter 2.
typedef void (*LPWAVECALLBACK)(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPSA* caps, UINT capsSize);
// Opens device with the format (PCM 16 bits, 32 bits, 24 or 20 bits in 32-bit containers, or
// the extensible form). Refused formats give WAVERR_BADFORMAT; a device that cannot be
// reached gives MMSYSERR_NODRIVER or MMSYSERR_ALLOCATED. callback is a LPWAVECALLBACK with
// CALLBACK_FUNCTION.
MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutClose(HWAVEOUT out);  // WAVERR_STILLPLAYING while buffers are queued
MMRESULT waveOutPrepareHeader(HWAVEOUT out, LPWAVEHDR header, UINT headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT out, LPWAVEHDR header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT out, LPWAVEHDR header, UINT headerSize);
MMRESULT waveOutPause(HWAVEOUT out);
MMRESULT waveOutRestart(HWAVEOUT out);
// Stops playing and returns every queued buffer (done callbacks) before it returns.
MMRESULT waveOutReset(HWAVEOUT out);
DWORD waveOutMessage(HWAVEOUT out, UINT message, DWORD_PTR param1, DWORD_PTR param2);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCaps(UINT_PTR device, WAVEINCAPSA* caps, UINT capsSize);
MMRESULT waveInOpen(LPHWAVEIN in, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInClose(HWAVEIN in);
MMRESULT waveInPrepareHeader(HWAVEIN in, LPWAVEHDR header, UINT headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN in, LPWAVEHDR header, UINT headerSize);
MMRESULT waveInAddBuffer(HWAVEIN in, LPWAVEHDR header, UINT headerSize);
MMRESULT waveInStart(HWAVEIN in);
MMRESULT waveInStop(HWAVEIN in);
MMRESULT waveInReset(HWAVEIN in);  // returns every queued buffer (done callbacks)
DWORD waveInMessage(HWAVEIN in, UINT message, DWORD_PTR param1, DWORD_PTR param2);

// ---- The Pilvo protocol ----------------------------------------------------------------------
// A Pilvo driver moves the audio itself between its device and the program's device ring: it
// plays the output ring and fills the input ring at (position x frame bytes) modulo the ring
// size, publishes its position in frames, and raises the slip flag when the program's write
// offset had nothing new for it to play.
struct PilvoBlock {
  uint64_t ringBase;       // address of the slot's device ring
  uint32_t ringBytes;      // ring size in bytes
  uint32_t outWriteOffset; // outputs: the program's write offset in the ring
  uint32_t inReadOffset;   // inputs: the program's read offset in the ring
  uint32_t zero20;
  uint32_t zero24;
  uint32_t position;       // driver: frames since the device started
  uint32_t slipFlag;       // driver sets, program clears
  uint32_t unused;
};
static_assert(sizeof(PilvoBlock) == 40);

constexpr UINT PILVO_OUT_ATTACH = 20000;   // param1: PilvoBlock*
constexpr UINT PILVO_OUT_PREPARE = 20001;  // param1: module instance
constexpr UINT PILVO_OUT_GO = 20002;       // param1: 0 this device, 1 all outputs, 2 all devices
constexpr UINT PILVO_OUT_HALT = 20003;
constexpr UINT PILVO_IN_ATTACH = 20100;
constexpr UINT PILVO_IN_PREPARE = 20101;
constexpr UINT PILVO_IN_GO = 20102;        // param1: 0 this device, 1 all inputs
constexpr UINT PILVO_IN_HALT = 20103;
