// The wave devices of a run: the start-time copies, opening with the format tries, the
// initial buffers, starting, resuming, stopping and closing. Under ASIO every entry hands over
// to the ASIO path.
#include <atomic>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "prefs/prefs.h"

// Runs the output and input wave devices by slot, through waveOut and waveIn calls or Pilvo
// messages. SetupDeviceBuffers fixes block sizes, preload counts and ring leads; the open
// functions then rely on them to fill headers or attach a Pilvo block. StartWaveDevices queues the
// first blocks and ends in ResumeWaveDevices, which sets the devices going. gEngineRunning counts
// the started directions: while it is nonzero, starting and closing return at once, so a stop has
// to come before a close.
HWAVEOUT gWaveOut[DEVICE_SLOTS];
HWAVEIN gWaveIn[DEVICE_SLOTS];
// Set per slot once the Pilvo attach succeeds. Start, resume, stop and close branch on this mark
// and not on the preference, so a slot is handled the way it was opened.
int32_t gOutPilvoSlot[DEVICE_SLOTS], gInPilvoSlot[DEVICE_SLOTS];
// The driver keeps pointers to queued headers, so they live in static storage. A slot uses its
// preload count plus one of them.
WAVEHDR gOutWaveHeaders[DEVICE_SLOTS][WAVE_HEADERS_PER_SLOT];
WAVEHDR gInWaveHeaders[DEVICE_SLOTS][WAVE_HEADERS_PER_SLOT];
WAVEFORMATEXTENSIBLE gOutWaveFormat[DEVICE_SLOTS], gInWaveFormat[DEVICE_SLOTS];
PilvoBlock gOutPilvoBlocks[DEVICE_SLOTS], gInPilvoBlocks[DEVICE_SLOTS];
// Copied from the preferences in SetupDeviceBuffers, so a changed preference reaches these flags
// only at the next setup.
int32_t gHiPerfActive = 0, gWdm24Active = 0;
uint32_t gOutFrameCount = 0, gInFrameCount = 0;
uint32_t gPilvoOutNext = 0, gPilvoInNext = 0;
uint32_t gOutUnderrun = 0;
int32_t gStartingDevices = 0;
std::atomic<int32_t> gStoppingDevices{0};
int32_t gOutSlotOpen[DEVICE_SLOTS];
int32_t gInSlotOpen[DEVICE_SLOTS];

// Frames and device bytes per block of each direction, kept at engine start.
uint32_t gDevOutFrames = 1024, gDevOutBytes = 4096, gDevInFrames = 1024, gDevInBytes = 4096;

const char gOutOpenFailure[] =
    "Trouble Opening An Out Device!\nMake Certain Device Is Capable Of Current Parameters\nAnd Not Being Used By "
    "Another Application.\n\n(Make Certain Selected Driver Model Is Correctly Installed And Available)";
const char gInOpenFailure[] =
    "Trouble Opening An In Device!\nMake Certain Device Is Capable Of Current Parameters\nAnd Not Being Used By "
    "Another Application.\n\n(Make Certain Selected Driver Model Is Correctly Installed And Available)";

void ShowDeviceWarning(const char* text) {
  ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

namespace {

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < DEVICE_SLOTS; }

// Limits the count to 1..6: 0 gives 1 and 9 gives 6. As the header loops run to j <= preload, at
// least two headers are in use.
uint32_t ClampPreload(int32_t n) { return static_cast<uint32_t>(n < 1 ? 1 : n > 6 ? 6 : n); }

// The wave format of one open attempt: 16-bit or 32-bit containers, stereo.
void FillFormat(WAVEFORMATEXTENSIBLE& x, uint32_t rate, int32_t bits, bool extensible, WORD tryBits) {
  // The same structure is refilled for each attempt, so nothing of the previous try may remain.
  std::memset(&x, 0, sizeof(x));
  WAVEFORMATEX& f = x.Format;
  const bool small = bits <= 16;
  f.nChannels = 2;
  f.nSamplesPerSec = rate;
  // Bytes per stereo frame: two 2-byte or two 4-byte containers. 24 bits at 48000 Hz gives 8 bytes
  // a frame and 384000 bytes a second.
  f.nBlockAlign = small ? 4 : 8;
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  if (extensible) {
    f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    // Size of the fields that follow WAVEFORMATEX in the extensible structure.
    f.cbSize = 22;
    f.wBitsPerSample = small ? 16 : 32;
    x.Samples.wValidBitsPerSample = static_cast<WORD>(small ? 16 : bits);
    x.dwChannelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
    x.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
  } else {
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.cbSize = 0;
    // Only the declared depth varies between tries; above 16 bits the frame stays 8 bytes,
    // whichever depth is declared.
    f.wBitsPerSample = tryBits;
  }
}

// Opens a wave device of either direction with the format tries; true when one succeeded.
template <typename H, typename OpenFn>
bool OpenWithFormats(H* handle, UINT id, uint32_t rate, int32_t bits, WAVEFORMATEXTENSIBLE& fmt, OpenFn open) {
  const auto attempt = [&](bool ext, WORD tryBits) {
    FillFormat(fmt, rate, bits, ext, tryBits);
    return open(handle, id, &fmt.Format, reinterpret_cast<DWORD_PTR>(&WaveDeviceCallback), 0, CALLBACK_FUNCTION) ==
           MMSYSERR_NOERROR;
  };
  // The extensible form states the true depth in wValidBitsPerSample, so one attempt is enough and
  // tryBits goes unused.
  if (gWdm24Active) return attempt(true, 0);
  if (bits <= 16) return attempt(false, 16);
  for (WORD tryBits : {WORD{32}, WORD{24}, WORD{20}}) {
    if (attempt(false, tryBits)) return true;
    // Ends the tries at the requested depth: 32 bits tries 32 alone, 24 tries 32 then 24, and 20
    // tries all three.
    if (tryBits == bits) break;
  }
  return false;
}

// Every header starts at the ring's base; QueueInitialWaveBuffers later points each at its own
// block. dwUser carries the slot, which is how that function finds the ring from a header alone.
void SetupHeaders(WAVEHDR* headers, uint8_t* ring, uint32_t bytes, uint32_t preload, int32_t slot) {
  for (uint32_t j = 0; j <= preload && j < WAVE_HEADERS_PER_SLOT; ++j) {
    WAVEHDR& h = headers[j];
    std::memset(&h, 0, sizeof(h));
    h.lpData = reinterpret_cast<LPSTR>(ring);
    h.dwBufferLength = bytes;
    h.dwUser = static_cast<DWORD_PTR>(slot);
  }
}

}  // namespace

// Has to run before the devices are opened, since opening takes the block bytes and preload counts
// from here.
void SetupDeviceBuffers(uint32_t outFrames, uint32_t outDeviceBytes, uint32_t inFrames, uint32_t inDeviceBytes) {
  gWaveQueueWrite = gWaveQueueRead = 0;
  gInSlipCount = gInSlipCorrected = gOutSlipCount = gOutSlipCorrected = 0;
  gHiPerfActive = gPrefs.hiPerformanceMme ? 1 : 0;
  gWdm24Active = gPrefs.wdm24Bit ? 1 : 0;
  gOutPreload = ClampPreload(gPrefs.outPreloadCount);
  gInPreload = ClampPreload(gPrefs.inPreloadCount);
  if (gPrefs.asioProtocol) {
    gInRingLead = 0;
    gOutRingLead = outDeviceBytes * gOutPreload;
  } else {
    // With 4096-byte blocks and an input preload of 3, the input lead is 16384 bytes and the
    // output lead 8192.
    gInRingLead = inDeviceBytes * (gInPreload + 1);
    gOutRingLead = outDeviceBytes * 2;
  }
  gDevOutFrames = outFrames;
  gDevOutBytes = outDeviceBytes;
  gDevInFrames = inFrames;
  gDevInBytes = inDeviceBytes;
  gAnyPilvoOut = 0;
  gPilvoOutNext = outFrames;
  gAnyPilvoIn = 0;
  gPilvoInNext = inFrames;
  gOutUnderrun = 0;
  gOutFrameCount = gInFrameCount = gSampleTime;
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    for (auto [blocks, rings] : {std::pair{gOutPilvoBlocks, gOutDeviceRings}, std::pair{gInPilvoBlocks, gInDeviceRings}}) {
      PilvoBlock& b = blocks[s];
      std::memset(&b, 0, sizeof(b));
      b.ringBase = reinterpret_cast<uintptr_t>(rings[s].base);
      b.ringBytes = DEVICE_RING_BYTES;
    }
  }
}

// ============================================================================================
// Opening and closing
// ============================================================================================
int32_t OpenWaveOutDevice(uint32_t rate, int32_t bits, int32_t slot) {
  if (gPrefs.asioProtocol) return OpenAsioOutPair(rate, bits, slot);
  if (!ValidSlot(slot)) return 1;
  if (gPrefs.outDeviceIds[slot] == -1) {
    ShowDeviceWarning("Attempt To Open An Un-Assigned Out Device!");
    return 1;
  }
  // Releases a handle still held from an earlier open, which the new one would otherwise
  // overwrite.
  CloseWaveOutDevice(slot);
  uint8_t* ring = gOutDeviceRings[slot].base;
  if (ring == nullptr ||
      !OpenWithFormats(&gWaveOut[slot], static_cast<UINT>(gPrefs.outDeviceIds[slot]), rate, bits, gOutWaveFormat[slot],
                       waveOutOpen)) {
    // Cleared first, so the close call below finds no handle and returns without touching the
    // driver.
    gWaveOut[slot] = nullptr;
    ShowDeviceWarning(gOutOpenFailure);
    CloseWaveOutDevice(slot);
    return 1;
  }
  // An output plays as soon as a block is written. Pausing holds the blocks queued at start until
  // waveOutRestart; inputs need no such step, as they wait for waveInStart.
  waveOutPause(gWaveOut[slot]);
  gOutSlotOpen[slot] = 1;
  if (gPrefs.pilvoProtocol) {
    if (waveOutMessage(gWaveOut[slot], PILVO_OUT_ATTACH, reinterpret_cast<DWORD_PTR>(&gOutPilvoBlocks[slot]), 0) != 0) {
      ShowDeviceWarning(gOutOpenFailure);
      CloseWaveOutDevice(slot);
      return 1;
    }
    gOutPilvoSlot[slot] = 1;
    gAnyPilvoOut = 1;
    // Two blocks until the start; StartWaveDevices then replaces it with the preload count times
    // the block size.
    gOutRingLead = gDevOutBytes * 2;
    return 0;
  }
  SetupHeaders(gOutWaveHeaders[slot], ring, gDevOutBytes, gOutPreload, slot);
  return 0;
}

// Mirrors OpenWaveOutDevice, without the pause. A missing ring counts as a failed open, as it does
// there.
int32_t OpenWaveInDevice(uint32_t rate, int32_t bits, int32_t slot) {
  if (gPrefs.asioProtocol) return OpenAsioInPair(rate, bits, slot);
  if (!ValidSlot(slot)) return 1;
  if (gPrefs.inDeviceIds[slot] == -1) {
    ShowDeviceWarning("Attempt To Open An Un-Assigned In Device!");
    return 1;
  }
  CloseWaveInDevice(slot);
  uint8_t* ring = gInDeviceRings[slot].base;
  if (ring == nullptr ||
      !OpenWithFormats(&gWaveIn[slot], static_cast<UINT>(gPrefs.inDeviceIds[slot]), rate, bits, gInWaveFormat[slot],
                       waveInOpen)) {
    gWaveIn[slot] = nullptr;
    ShowDeviceWarning(gInOpenFailure);
    CloseWaveInDevice(slot);
    return 1;
  }
  gInSlotOpen[slot] = 1;
  if (gPrefs.pilvoProtocol) {
    if (waveInMessage(gWaveIn[slot], PILVO_IN_ATTACH, reinterpret_cast<DWORD_PTR>(&gInPilvoBlocks[slot]), 0) != 0) {
      ShowDeviceWarning(gInOpenFailure);
      CloseWaveInDevice(slot);
      return 1;
    }
    gInPilvoSlot[slot] = 1;
    gAnyPilvoIn = 1;
    gInRingLead = (gInPreload + 1) * gDevInBytes;
    return 0;
  }
  SetupHeaders(gInWaveHeaders[slot], ring, gDevInBytes, gInPreload, slot);
  return 0;
}

// Does nothing while any direction is running or when the slot holds no handle, so repeated calls
// are harmless. Under ASIO only the record of opened outputs is reset.
void CloseWaveOutDevice(int32_t slot) {
  if (gEngineRunning != 0 || !ValidSlot(slot)) return;
  if (gPrefs.asioProtocol) {
    gAsioOpenedOut[0] = -1;
    gAsioOpenedOutCount = 0;
    return;
  }
  HWAVEOUT h = gWaveOut[slot];
  if (h == nullptr) return;
  if (gOutPilvoSlot[slot]) {
    waveOutClose(h);
    gOutPilvoSlot[slot] = 0;
  } else {
    // The reset makes the driver hand back all pending blocks; headers still queued can't be
    // unprepared, and the close would fail.
    waveOutReset(h);
    for (uint32_t j = 0; j <= gOutPreload && j < WAVE_HEADERS_PER_SLOT; ++j)
      waveOutUnprepareHeader(h, &gOutWaveHeaders[slot][j], sizeof(WAVEHDR));
    waveOutClose(h);
  }
  gWaveOut[slot] = nullptr;
  gOutSlotOpen[slot] = 0;
}

// Follows the same order as the output side: reset, unprepare, close, then clear the handle so
// that a second call returns early.
void CloseWaveInDevice(int32_t slot) {
  if (gEngineRunning != 0 || !ValidSlot(slot)) return;
  if (gPrefs.asioProtocol) {
    gAsioOpenedIn[0] = -1;
    gAsioOpenedInCount = 0;
    return;
  }
  HWAVEIN h = gWaveIn[slot];
  if (h == nullptr) return;
  if (gInPilvoSlot[slot]) {
    waveInClose(h);
    gInPilvoSlot[slot] = 0;
  } else {
    waveInReset(h);
    for (uint32_t j = 0; j <= gInPreload && j < WAVE_HEADERS_PER_SLOT; ++j)
      waveInUnprepareHeader(h, &gInWaveHeaders[slot][j], sizeof(WAVEHDR));
    waveInClose(h);
  }
  gWaveIn[slot] = nullptr;
  gInSlotOpen[slot] = 0;
}

void CloseAllWaveDevices() {
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    CloseWaveInDevice(s);
    CloseWaveOutDevice(s);
  }
}

// ============================================================================================
// Starting, resuming, stopping
// ============================================================================================
void QueueInitialWaveBuffers(HANDLE device, UINT message, DWORD_PTR, DWORD_PTR header, DWORD_PTR) {
  WAVEHDR* h = reinterpret_cast<WAVEHDR*>(header);
  if (h == nullptr || h->dwUser >= static_cast<DWORD_PTR>(DEVICE_SLOTS)) return;
  const int slot = static_cast<int>(h->dwUser);
  if (message == MM_WIM_DATA) {
    h->lpData = reinterpret_cast<LPSTR>(gInDeviceRings[slot].base + gInRingWritePos);
    // Input blocks are zeroed before queueing; output blocks go out with whatever the ring already
    // holds.
    std::memset(h->lpData, 0, gDevInBytes);
    waveInPrepareHeader(static_cast<HWAVEIN>(device), h, sizeof(WAVEHDR));
    waveInAddBuffer(static_cast<HWAVEIN>(device), h, sizeof(WAVEHDR));
    gInRingWritePos = AdvanceRingPos(gInRingWritePos, gDevInBytes, DEVICE_RING_BYTES);
  } else if (message == MM_WOM_DONE) {
    h->lpData = reinterpret_cast<LPSTR>(gOutDeviceRings[slot].base + gOutRingReadPos);
    waveOutPrepareHeader(static_cast<HWAVEOUT>(device), h, sizeof(WAVEHDR));
    waveOutWrite(static_cast<HWAVEOUT>(device), h, sizeof(WAVEHDR));
    gOutRingReadPos = AdvanceRingPos(gOutRingReadPos, gDevOutBytes, DEVICE_RING_BYTES);
  }
}

// A slot of -1 starts every used slot that has an open handle. All blocks are queued before
// ResumeWaveDevices sets anything going.
void StartWaveDevices(int32_t slot) {
  if (gEngineRunning != 0) return;
  if (gPrefs.asioProtocol) {
    StartAsio(slot);
    return;
  }
  gStartingDevices = 1;
  const HINSTANCE module = GetModuleHandle(nullptr);
  StorePilvoOutOffsets();
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    if (slot != -1 && s != slot) continue;
    if (gInSlotUsed[s] && gWaveIn[s] != nullptr) {
      // The position is shared by all slots and restarts for each, so their blocks lie at the same
      // offsets in their own rings.
      gInRingWritePos = 0;
      if (gInPilvoSlot[s]) {
        waveInMessage(gWaveIn[s], PILVO_IN_PREPARE, reinterpret_cast<DWORD_PTR>(module), 0);
      } else {
        for (uint32_t j = 0; j <= gInPreload; ++j)
          QueueInitialWaveBuffers(gWaveIn[s], MM_WIM_DATA, 0, reinterpret_cast<DWORD_PTR>(&gInWaveHeaders[s][j]), 0);
      }
      // Counts directions, not slots: two slots with both input and output give 4.
      ++gEngineRunning;
    }
    if (gOutSlotUsed[s] && gWaveOut[s] != nullptr) {
      gOutRingReadPos = 0;
      if (gOutPilvoSlot[s]) {
        waveOutMessage(gWaveOut[s], PILVO_OUT_PREPARE, reinterpret_cast<DWORD_PTR>(module), 0);
      } else {
        for (uint32_t j = 0; j <= gOutPreload; ++j)
          QueueInitialWaveBuffers(gWaveOut[s], MM_WOM_DONE, 0, reinterpret_cast<DWORD_PTR>(&gOutWaveHeaders[s][j]), 0);
      }
      ++gEngineRunning;
    }
  }
  // Steps back two blocks. With a preload of 3 and 4096-byte blocks, four queued blocks leave
  // 16384, which becomes 8192. Pilvo slots queue none, so their position stays 0 and is left
  // alone.
  if (gOutRingReadPos > 1) gOutRingReadPos -= 2 * gDevOutBytes;
  gStartingDevices = 0;
  if (gAnyPilvoIn) gInRingLead = 0;
  if (gAnyPilvoOut) gOutRingLead = gOutPreload * gDevOutBytes;
  ResumeWaveDevices(slot);
}

void ResumeWaveDevices(int32_t slot) {
  if (slot >= 0 && slot < DEVICE_SLOTS) {
    if (gInSlotUsed[slot] && gWaveIn[slot]) {
      if (gInPilvoSlot[slot]) waveInMessage(gWaveIn[slot], PILVO_IN_GO, 0, 0);
      else waveInStart(gWaveIn[slot]);
    }
    if (gOutSlotUsed[slot] && gWaveOut[slot]) {
      if (gOutPilvoSlot[slot]) waveOutMessage(gWaveOut[slot], PILVO_OUT_GO, 0, 0);
      else waveOutRestart(gWaveOut[slot]);
    }
  } else if (gAnyPilvoOut && gFirstOutSlot >= 0 && gWaveOut[gFirstOutSlot]) {
    // One message to the first output slot stands for the whole group; its parameter is 2 when
    // Pilvo inputs take part, otherwise 1.
    waveOutMessage(gWaveOut[gFirstOutSlot], PILVO_OUT_GO, gAnyPilvoIn ? 2 : 1, 0);
  } else if (gAnyPilvoIn && gFirstInSlot >= 0 && gWaveIn[gFirstInSlot]) {
    waveInMessage(gWaveIn[gFirstInSlot], PILVO_IN_GO, 1, 0);
  } else {
    // Inputs are started in a loop of their own, ahead of all outputs.
    for (int s = 0; s < DEVICE_SLOTS; ++s)
      if (gInSlotUsed[s] && gWaveIn[s]) waveInStart(gWaveIn[s]);
    for (int s = 0; s < DEVICE_SLOTS; ++s)
      if (gOutSlotUsed[s] && gWaveOut[s]) waveOutRestart(gWaveOut[s]);
  }
  if (gSyncGenerating) LightSyncGenerateLamp();
  ResumeEngineHelperThreads();
}

// Takes -1 for all slots, like StartWaveDevices, and tests the same slot conditions, so the count
// drops by what the start added. Devices stay open afterwards.
void StopWaveDevices(int32_t slot) {
  if (gEngineRunning == 0) return;
  if (gPrefs.asioProtocol) {
    StopAsio(slot);
    return;
  }
  ParkEngineHelperThreads();
  // Buffers the resets return are not queued again.
  gStoppingDevices = 1;
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    if (slot != -1 && s != slot) continue;
    if (gOutSlotUsed[s] && gWaveOut[s]) {
      --gEngineRunning;
      if (gOutPilvoSlot[s]) waveOutMessage(gWaveOut[s], PILVO_OUT_HALT, 0, 0);
      else waveOutReset(gWaveOut[s]);
    }
    if (gInSlotUsed[s] && gWaveIn[s]) {
      --gEngineRunning;
      if (gInPilvoSlot[s]) waveInMessage(gWaveIn[s], PILVO_IN_HALT, 0, 0);
      else waveInReset(gWaveIn[s]);
    }
  }
  // Stopping an open slot that was never started also lowers the count, so it is kept from going
  // negative.
  if (gEngineRunning < 0) gEngineRunning = 0;
  gStoppingDevices = 0;
  // With single slots stopped one by one, the lamp goes out only after the last direction.
  if (gEngineRunning == 0 && gSyncGenerating) ClearSyncGenerateLamp();
}
