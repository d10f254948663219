// Settings and test seams of the audio devices: the virtual wave devices, the virtual ASIO
// driver and the device list.
//
// Settings read from the environment when the device list is first built:
//   KUV_VIRTUAL_DEVICES  virtual wave devices per direction (default 8, at most 64)
//   KUV_VIRTUAL_INPUT    what virtual inputs play: "silence" (default), "tone[:Hz[:level]]"
//                        (level a fraction of full scale, default 1000 Hz at 0.5), or the path of
//                        a WAV file (PCM 16/24/32 bits or float, mono or stereo), played in a loop
//   KUV_VIRTUAL_CAPTURE  a file the first virtual output writes what it plays to while open:
//                        raw stereo frames of left-justified 32-bit little-endian samples,
//                        begun anew at each open and flushed after every buffer
//   KUV_ALSA_PCMS        ALSA PCM names offered beside the sound cards, comma-separated
//                        ("null" gives ALSA's discarding / silent device)
//   KUV_ALSA_CARDS       "0" hides the sound cards (only the named PCMs and virtual devices)
#pragma once

#include "win32_audio.h"

// Samples of the seams are left-justified 32-bit values, interleaved left, right.

// Clock of the virtual devices opened from now on: real time (FALSE, the default: each open
// device has its own driver thread) or stepped by the test (TRUE: no thread; VirtualWaveStep
// and VirtualAsioStep complete buffers on the calling thread).
void VirtualAudioSetStepped(BOOL stepped);

// Replaces the virtual devices (names null: "Virtual Out 01", "Virtual In 01", ...) and rebuilds
// the device list. Counts are clamped to 0-64 per direction.
void VirtualAudioSetDevices(int outputs, const char* const* outputNames, int inputs, const char* const* inputNames);
// Rebuilds the device list from the settings and the system.
void AudioRefreshDevices();
// Tests choose the system devices in place of the settings: the sound cards or none, and the
// ALSA PCMs offered (comma-separated, null for none); the list is rebuilt with the virtual
// devices of the settings.
void AudioSelectSystemDevices(BOOL cards, const char* pcms);

// Formats a virtual device accepts (default all).
constexpr uint32_t VW_ACCEPT_16 = 1, VW_ACCEPT_20 = 2, VW_ACCEPT_24 = 4, VW_ACCEPT_32 = 8,
                   VW_ACCEPT_EXTENSIBLE = 16, VW_ACCEPT_ALL = 31;
void VirtualWaveSetAccepted(BOOL input, UINT device, uint32_t acceptMask);
// Whether a virtual device answers the Pilvo messages (default TRUE).
void VirtualWaveSetPilvo(BOOL input, UINT device, BOOL speaksPilvo);
// Source of a virtual input, in the syntax of KUV_VIRTUAL_INPUT; FALSE for a bad source.
BOOL VirtualWaveInSetSource(UINT device, const char* source);
// Whether a WAV image in memory is one a virtual input can play; its stereo frame count.
BOOL VirtualWaveCheckWav(const void* bytes, size_t count, size_t* frames);
// Frames a virtual input plays before its source (a scripted signal).
void VirtualWaveInFeed(UINT device, const int32_t* frames, UINT frameCount);

// Stepped clock: completes up to count queued buffers of an open virtual device (device number
// of that direction) in order, with their callbacks; returns how many completed.
UINT VirtualWaveStep(BOOL input, UINT device, UINT count);
// Stepped Pilvo device: the driver moves frames of audio and advances its position.
void VirtualPilvoAdvance(BOOL input, UINT device, UINT frames);
// Stepped Pilvo output: the driver reports a slip.
void VirtualPilvoRaiseSlip(UINT device);

// What a virtual output played since it was last opened: the last frames (up to maxFrames) into
// frames, returning how many; total frames played.
UINT VirtualWaveOutCaptured(UINT device, int32_t* frames, UINT maxFrames);
uint64_t VirtualWaveOutFramesPlayed(UINT device);

// ---- Virtual ASIO driver ----
// Channel counts, preferred buffer size and sample type of the virtual driver for the next init.
void VirtualAsioConfigure(int inputs, int outputs, int preferredSize, ASIOSampleType type);
// Stepped clock: count buffer switches on the calling thread; returns how many ran.
UINT VirtualAsioStep(UINT count);
// The driver asks the host for a reset (asioMessage kAsioResetRequest); returns the answer.
int32_t VirtualAsioRequestReset();
// Input channel ch of the virtual driver plays these frames (mono, left-justified) first.
void VirtualAsioFeed(int channel, const int32_t* samples, UINT count);
// The last samples (up to max) an output channel played, returning how many; total played.
UINT VirtualAsioCaptured(int channel, int32_t* samples, UINT maxSamples);
uint64_t VirtualAsioFramesPlayed();
