// The running wave path: the driver's done callbacks are recorded in the callback ring, the
// wave-callback thread turns each into a re-queued buffer and, once every device of a
// direction has delivered, into one movement of the shared ring offsets and one mix event.
// Pilvo devices move the audio themselves; the device-poll thread follows their positions.
#include <atomic>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "prefs/prefs.h"

extern uint32_t gDevOutFrames, gDevOutBytes, gDevInFrames, gDevInBytes;

WaveQueueEntry gWaveQueue[WAVE_QUEUE_ENTRIES];
uint32_t gWaveQueueWrite = 0, gWaveQueueRead = 0;
uint32_t gWaveQueueDropped = 0;

namespace {

constexpr uint32_t QUEUE_MASK = WAVE_QUEUE_ENTRIES - 1;
static_assert((WAVE_QUEUE_ENTRIES & QUEUE_MASK) == 0);

uint32_t Load(uint32_t& v) { return std::atomic_ref<uint32_t>(v).load(std::memory_order_acquire); }
void Store(uint32_t& v, uint32_t x) { std::atomic_ref<uint32_t>(v).store(x, std::memory_order_release); }

// The slot of a header the driver returned, or -1 when it is none of ours.
int SlotOfHeader(const WAVEHDR* h, WAVEHDR (*headers)[WAVE_HEADERS_PER_SLOT]) {
  if (h == nullptr || h->dwUser >= static_cast<DWORD_PTR>(DEVICE_SLOTS)) return -1;
  const int slot = static_cast<int>(h->dwUser);
  if (h < &headers[slot][0] || h >= &headers[slot][0] + WAVE_HEADERS_PER_SLOT) return -1;
  return slot;
}

void InputDone(HWAVEIN device, WAVEHDR* h, int slot) {
  uint8_t* ring = gInDeviceRings[slot].base;
  if (ring == nullptr) return;
  if (!gHiPerfActive) {
    waveInUnprepareHeader(device, h, sizeof(WAVEHDR));
    h->lpData = reinterpret_cast<LPSTR>(ring + gInRingWritePos);
    h->dwBufferLength = gDevInBytes;
    h->dwUser = static_cast<DWORD_PTR>(slot);
    waveInPrepareHeader(device, h, sizeof(WAVEHDR));
  } else {
    h->lpData = reinterpret_cast<LPSTR>(ring + gInRingWritePos);
  }
  waveInAddBuffer(device, h, sizeof(WAVEHDR));
  if (++gInsDeliveredThisCycle < gUsedInCount) return;
  gInsDeliveredThisCycle = 0;
  EnterCriticalSection(&gAudioBufferLock);
  if ((gInRingWritePos + DEVICE_RING_BYTES - gInRingReadPos) % DEVICE_RING_BYTES == gInRingLead)
    gInRingWritePos = AdvanceRingPos(gInRingWritePos, gDevInBytes, DEVICE_RING_BYTES);
  else
    ++gInSlipCount;
  LeaveCriticalSection(&gAudioBufferLock);
  gInFrameCount += gDevInFrames;
  ConvertDeviceInputs();
  SignalMixEvent();
}

// What an output buffer plays when the engine has nothing new: zeros, never written. Larger than
// any device block (1024 frames of two 32-bit samples).
const uint8_t kSilenceBlock[16384] = {};

void OutputDone(HWAVEOUT device, WAVEHDR* h, int slot) {
  uint8_t* ring = gOutDeviceRings[slot].base;
  if (ring == nullptr) return;
  if (gOutRingReadPos == gOutRingWritePos) {
    // Nothing new from the engine: this buffer plays the silence block. The ring block it last
    // played is left alone: with the read position held, another queued header may still play it.
    ++gOutUnderrun;
    if (!gHiPerfActive) {
      waveOutUnprepareHeader(device, h, sizeof(WAVEHDR));
      h->lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(kSilenceBlock));
      h->dwBufferLength = gDevOutBytes < sizeof kSilenceBlock ? gDevOutBytes : sizeof kSilenceBlock;
      h->dwUser = static_cast<DWORD_PTR>(slot);
      waveOutPrepareHeader(device, h, sizeof(WAVEHDR));
    } else {
      h->lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(kSilenceBlock));
    }
  } else if (!gHiPerfActive) {
    waveOutUnprepareHeader(device, h, sizeof(WAVEHDR));
    h->lpData = reinterpret_cast<LPSTR>(ring + gOutRingReadPos);
    h->dwBufferLength = gDevOutBytes;
    h->dwUser = static_cast<DWORD_PTR>(slot);
    waveOutPrepareHeader(device, h, sizeof(WAVEHDR));
  } else {
    h->lpData = reinterpret_cast<LPSTR>(ring + gOutRingReadPos);
  }
  waveOutWrite(device, h, sizeof(WAVEHDR));
  if (++gOutsDoneThisCycle < gUsedOutCount) return;
  gOutsDoneThisCycle = 0;
  if (gOutUnderrun) {
    gOutUnderrun = 0;
    ++gOutSlipCount;
  } else {
    EnterCriticalSection(&gAudioBufferLock);
    gOutRingReadPos = AdvanceRingPos(gOutRingReadPos, gDevOutBytes, DEVICE_RING_BYTES);
    LeaveCriticalSection(&gAudioBufferLock);
  }
  gOutFrameCount += gDevOutFrames;
}

}  // namespace

// Runs on the driver's threads: one store into the ring and a wake of the reader.
void WaveDeviceCallback(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR header, DWORD_PTR param2) {
  if (header == 0 || gStartingDevices || gStoppingDevices) return;
  EnterCriticalSection(&gWaveQueueLock);
  const uint32_t w = gWaveQueueWrite;
  const uint32_t next = (w + 1) & QUEUE_MASK;
  if (next == Load(gWaveQueueRead)) {
    ++gWaveQueueDropped;  // cannot happen with the ring's size; the newest event is dropped
  } else {
    gWaveQueue[w] = {device, message, instance, header, param2};
    Store(gWaveQueueWrite, next);
  }
  LeaveCriticalSection(&gWaveQueueLock);
  if (gWaveQueueEvent != nullptr) SetEvent(gWaveQueueEvent);
}

uint32_t ServiceWaveQueue() {
  uint32_t n = 0;
  for (uint32_t r = Load(gWaveQueueRead); r != Load(gWaveQueueWrite); r = (r + 1) & QUEUE_MASK, ++n) {
    const WaveQueueEntry e = gWaveQueue[r];
    HandleWaveBufferDone(e.device, e.message, e.instance, e.header, e.param2);
    Store(gWaveQueueRead, (r + 1) & QUEUE_MASK);
  }
  return n;
}

void HandleWaveBufferDone(HANDLE device, UINT message, DWORD_PTR, DWORD_PTR header, DWORD_PTR) {
  if (gStartingDevices || gEngineRunning == 0) return;
  WAVEHDR* h = reinterpret_cast<WAVEHDR*>(header);
  if (message == MM_WIM_DATA) {
    const int slot = SlotOfHeader(h, gInWaveHeaders);
    if (slot < 0 || !gInSlotUsed[slot] || gWaveIn[slot] != device) return;
    InputDone(static_cast<HWAVEIN>(device), h, slot);
  } else if (message == MM_WOM_DONE) {
    const int slot = SlotOfHeader(h, gOutWaveHeaders);
    if (slot < 0 || !gOutSlotUsed[slot] || gWaveOut[slot] != device) return;
    OutputDone(static_cast<HWAVEOUT>(device), h, slot);
  }
}

// ============================================================================================
// Pilvo
// ============================================================================================
void PollPilvoDevices() {
  if (gAnyPilvoOut && gFirstOutSlot >= 0) {
    PilvoBlock& b = gOutPilvoBlocks[gFirstOutSlot];
    if (Load(b.slipFlag)) {
      Store(b.slipFlag, 0);
      ++gOutSlipCount;
    }
    if (SampleTimeReached(Load(b.position), gPilvoOutNext)) {
      gOutFrameCount += gDevOutFrames;
      gPilvoOutNext = gOutFrameCount + gDevOutFrames;
    }
  }
  if (gAnyPilvoIn && gFirstInSlot >= 0) {
    PilvoBlock& b = gInPilvoBlocks[gFirstInSlot];
    if (SampleTimeReached(Load(b.position), gPilvoInNext)) {
      ConvertDeviceInputs();
      SignalMixEvent();
      gInFrameCount += gDevInFrames;
      gPilvoInNext = gInFrameCount + gDevInFrames;
    }
  }
}

void StorePilvoOutOffsets() {
  if (!gPrefs.pilvoProtocol) return;
  const uint32_t w = gOutRingWritePos;
  for (PilvoBlock& b : gOutPilvoBlocks) Store(b.outWriteOffset, w);
}
