// The ASIO device path: one driver chosen by name, its channel pairs as logical devices, and
// the buffer switch that converts the input pairs into the device rings, fills the output
// pairs from them and wakes the mix thread.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "prefs/prefs.h"

// Set to 1 only once the whole opening sequence has succeeded; CloseAsioDriver does nothing while
// it is 0.
int32_t gAsioOpen = 0;
int32_t gAsioInputChannels = 0, gAsioOutputChannels = 0;
int32_t gAsioBufferSize = 0;
int32_t gAsioOutputReady = 0;
double gAsioSampleRate = 0;
// Both directions share gAsioBuffers and gAsioChannels: the input entries come first, and output
// entry e sits at gAsioInputEntries + e.
int32_t gAsioInputEntries = 0, gAsioOutputEntries = 0;
ASIOBufferInfo gAsioBuffers[ASIO_MAX_ENTRIES];
ASIOChannelInfo gAsioChannels[ASIO_MAX_ENTRIES];
// Slots opened for the next start, ended by -1; the extra element leaves room for that end mark
// when every slot is open.
int32_t gAsioOpenedIn[DEVICE_SLOTS + 1] = {-1}, gAsioOpenedOut[DEVICE_SLOTS + 1] = {-1};
int32_t gAsioOpenedInCount = 0, gAsioOpenedOutCount = 0;
char gAsioMenuText[64] = "Asio Protocol";

namespace {

int32_t gAsioMinSize, gAsioMaxSize, gAsioGranularity;
int32_t gAsioInLatency, gAsioOutLatency;
// The preferences' own block sizes, kept here while an open driver's size stands in their place.
int32_t gSavedBufferSizes[2];  // output, input
ASIOTime gAsioTime;
ASIODriverInfo gAsioDriverInfo;
ASIOCallbacks gAsioCallbacks;

void EmptyOpenedLists() {
  gAsioOpenedIn[0] = gAsioOpenedOut[0] = -1;
  gAsioOpenedInCount = gAsioOpenedOutCount = 0;
}

void SampleRateChanged(ASIOSampleRate) {}

// Bytes of one stereo frame in the device rings: two 16-bit samples, or two 32-bit samples for any
// engine depth above 16.
uint32_t RingFrameBytes() { return gEngineBits <= 16 ? 4 : 8; }

// The two buffers (left, right) of a slot's pair in one direction, or false when it has none.
bool PairBuffers(bool input, int slot, int index, void** left, void** right, ASIOSampleType* type) {
  const int count = input ? gAsioInputEntries : gAsioOutputEntries;
  // With 4 input entries, output slot 1 is found at entries 6 and 7. The check below wants both
  // halves of the pair to exist.
  const int base = input ? 0 : gAsioInputEntries;
  if (slot < 0 || 2 * slot + 1 >= count || index < 0 || index > 1) return false;
  *left = gAsioBuffers[base + 2 * slot].buffers[index];
  *right = gAsioBuffers[base + 2 * slot + 1].buffers[index];
  *type = gAsioChannels[base + 2 * slot].type;
  return *left != nullptr && *right != nullptr;
}

// "Asio - " and the channel's name, cut to 30 characters.
void PairName(const char* channelName, char* out) {
  // The prefix takes 7 characters and the name at most 23, so the zeroed 32 bytes always keep a
  // terminator. The caller's buffer must hold 32.
  std::memset(out, 0, 32);
  std::memcpy(out, "Asio - ", 7);
  for (int i = 0; i < 23 && channelName[i] != 0; ++i) out[7 + i] = channelName[i];
}

// A power of two shares no bit with the number below it: 256 & 255 is 0, while 384 & 383 is 256
// and is refused.
bool ValidAsioBlock(int32_t frames) { return frames >= 32 && frames <= 1024 && (frames & (frames - 1)) == 0; }

// Checks the slot, block size and rate, then only notes the slot in the opened list; no audio
// moves until StartAsio. Returns 0 on success and 1 on failure.
int32_t OpenPair(bool input, uint32_t rate, int32_t slot) {
  const char* failure = input ? gInOpenFailure : gOutOpenFailure;
  const int entries = input ? gAsioInputEntries : gAsioOutputEntries;
  if (!gAsioOpen || slot < 0 || slot >= DEVICE_SLOTS || 2 * slot + 1 >= entries) {
    ShowDeviceWarning(failure);
    return 1;
  }
  if (!ValidAsioBlock(gAsioBufferSize)) {
    ShowDeviceWarning("Asio Buffer Size Mismatch... Use The Asio Driver Setup To Adjust Buffer Size!");
    return 1;
  }
  // All pairs share the driver's one rate, so it is set only when it differs, and a second pair at
  // the same rate skips the call.
  if (static_cast<double>(rate) != gAsioSampleRate) {
    if (ASIOSetSampleRate(rate) != ASE_OK) {
      ShowDeviceWarning(failure);
      return 1;
    }
    gAsioSampleRate = rate;
  }
  int32_t* list = input ? gAsioOpenedIn : gAsioOpenedOut;
  int32_t& count = input ? gAsioOpenedInCount : gAsioOpenedOutCount;
  if (count >= DEVICE_SLOTS) return 1;
  list[count++] = slot;
  list[count] = -1;
  return 0;
}

}  // namespace

// ============================================================================================
// Opening and closing the driver
// ============================================================================================
void OpenAsioDriver() {
  if (!gPrefs.asioProtocol) return;
  // Emptied before anything can fail, so a failed opening leaves no slots listed from an earlier
  // one.
  EmptyOpenedLists();
  if (!AsioLoadDriver(gPrefs.asioDriverName)) {
    AsioRemoveCurrentDriver();
    return;
  }
  std::memset(&gAsioDriverInfo, 0, sizeof(gAsioDriverInfo));
  std::memset(gAsioBuffers, 0, sizeof(gAsioBuffers));
  std::memset(gAsioChannels, 0, sizeof(gAsioChannels));
  std::memset(&gAsioTime, 0, sizeof(gAsioTime));
  gAsioDriverInfo.asioVersion = 2;
  if (ASIOInit(&gAsioDriverInfo) != ASE_OK) {
    AsioRemoveCurrentDriver();
    return;
  }
  // ASIOInit has succeeded by now, so the failure paths from here on leave through ASIOExit.
  if (ASIOGetChannels(&gAsioInputChannels, &gAsioOutputChannels) != ASE_OK ||
      ASIOGetBufferSize(&gAsioMinSize, &gAsioMaxSize, &gAsioBufferSize, &gAsioGranularity) != ASE_OK ||
      ASIOGetSampleRate(&gAsioSampleRate) != ASE_OK) {
    ASIOExit();
    return;
  }
  // This first call asks whether the driver supports the notification; the buffer switch repeats
  // it only if the answer was ASE_OK.
  gAsioOutputReady = ASIOOutputReady() == ASE_OK ? 1 : 0;
  gAsioCallbacks = {OnAsioBufferSwitch, SampleRateChanged, OnAsioMessage, OnAsioBufferSwitchTimeInfo};

  // Entries: every channel when the assignment is empty (and build it), else the pairs of the
  // assigned slots up to the first unassigned one.
  int n = 0;
  // Both answers are taken now because the automatic assignment below overwrites the ids they are
  // read from.
  const bool autoIn = gPrefs.inDeviceIds[0] == -1;
  const bool autoOut = gPrefs.outDeviceIds[0] == -1;
  // Appends at the shared index n, so the input call has to come before the output call. Assigned
  // ids 0, 2, -1 add channels 0, 1, 4 and 5 and return 4.
  auto addEntries = [&](bool input, bool automatic, const int32_t* ids, int32_t channels) {
    int added = 0;
    if (automatic) {
      for (int32_t c = 0; c < channels && added < 2 * DEVICE_SLOTS; ++c, ++added)
        gAsioBuffers[n++] = {input ? ASIOTrue : ASIOFalse, c, {nullptr, nullptr}};
    } else {
      for (int s = 0; s < DEVICE_SLOTS && ids[s] != -1; ++s, added += 2) {
        gAsioBuffers[n++] = {input ? ASIOTrue : ASIOFalse, 2 * ids[s], {nullptr, nullptr}};
        gAsioBuffers[n++] = {input ? ASIOTrue : ASIOFalse, 2 * ids[s] + 1, {nullptr, nullptr}};
      }
    }
    return added;
  };
  gAsioInputEntries = addEntries(true, autoIn, gPrefs.inDeviceIds, gAsioInputChannels);
  gAsioOutputEntries = addEntries(false, autoOut, gPrefs.outDeviceIds, gAsioOutputChannels);

  // The first failure skips the remaining calls, and no entries at all counts as a failure. The
  // preferences are not touched until every call has succeeded.
  bool ok = n > 0 && ASIOCreateBuffers(gAsioBuffers, n, gAsioBufferSize, &gAsioCallbacks) == ASE_OK;
  for (int i = 0; ok && i < n; ++i) {
    gAsioChannels[i].channel = gAsioBuffers[i].channelNum;
    gAsioChannels[i].isInput = gAsioBuffers[i].isInput;
    ok = ASIOGetChannelInfo(&gAsioChannels[i]) == ASE_OK;
  }
  ok = ok && ASIOGetLatencies(&gAsioInLatency, &gAsioOutLatency) == ASE_OK;
  if (!ok) {
    ASIODisposeBuffers();
    ASIOExit();
    return;
  }
  std::memset(&gAsioTime, 0, sizeof(gAsioTime));
  gSavedBufferSizes[0] = gPrefs.outBufferSize;
  gSavedBufferSizes[1] = gPrefs.inBufferSize;
  gPrefs.outBufferSize = gPrefs.inBufferSize = gAsioBufferSize;

  // Automatic assignment: each pair of entries becomes the next slot.
  auto assign = [&](bool input, int first, int count, int32_t* ids, char (*names)[PREFS_NAME_CHARS]) {
    int slot = 0;
    // An odd last channel has no partner and gets no slot.
    for (int e = 0; e + 1 < count && slot < DEVICE_SLOTS; e += 2, ++slot) {
      // The id is a pair number, the reverse of the 2 * id used for the entries: channel 4 becomes
      // id 2.
      ids[slot] = gAsioBuffers[first + e].channelNum / 2;
      PairName(gAsioChannels[first + e].name, names[slot]);
    }
    (void)input;
  };
  if (autoIn) assign(true, 0, gAsioInputEntries, gPrefs.inDeviceIds, gPrefs.inDeviceNames);
  if (autoOut) assign(false, gAsioInputEntries, gAsioOutputEntries, gPrefs.outDeviceIds, gPrefs.outDeviceNames);
  // Needed only when the assignment in the preferences has just been rewritten.
  if (autoIn || autoOut) SyncDeviceBuffers();
  gAsioOpen = 1;
  UpdateAsioMenuText();
}

void CloseAsioDriver() {
  if (!gAsioOpen) return;
  // Streaming ends before the buffers it uses are released, and the driver goes last.
  ASIOStop();
  ASIODisposeBuffers();
  ASIOExit();
  gAsioOpen = 0;
  gPrefs.outBufferSize = gSavedBufferSizes[0];
  gPrefs.inBufferSize = gSavedBufferSizes[1];
  UpdateAsioMenuText();
}

void UpdateAsioMenuText() {
  const char* text = "Asio Protocol";
  if (gPrefs.asioProtocol) {
    // The format shown is that of entry 0: the first input, or the first output when there are no
    // input entries.
    switch (gAsioChannels[0].type) {
      case ASIOSTInt32LSB: text = "Asio Protocol\t{32 Bit Integer LSB Format}"; break;
      case ASIOSTInt24LSB: text = "Asio Protocol\t{24 Bit Integer LSB Format}"; break;
      case ASIOSTInt16LSB: text = "Asio Protocol\t{16 Bit Integer LSB Format}"; break;
      default: text = "Asio Protocol\t{Unrecognized Data Format}"; break;
    }
  }
  std::snprintf(gAsioMenuText, sizeof(gAsioMenuText), "%s", text);
}

void OpenAsioControlPanel() {
  if (!gAsioOpen) return;
  ASIOControlPanel();
  gRestartAsio = 1;
}

int BuildAsioDeviceComboList(int input, char lines[][32], int maxLines) {
  int n = 0;
  if (maxLines <= 0) return 0;
  std::snprintf(lines[n++], 32, "Not Assigned");
  if (!gAsioOpen) return n;
  ASIOGetChannels(&gAsioInputChannels, &gAsioOutputChannels);
  ASIOGetBufferSize(&gAsioMinSize, &gAsioMaxSize, &gAsioBufferSize, &gAsioGranularity);
  const int32_t channels = input ? gAsioInputChannels : gAsioOutputChannels;
  for (int32_t c = 0; c + 1 < channels && n < maxLines; c += 2) {
    ASIOChannelInfo info{};
    info.channel = c;
    info.isInput = input ? ASIOTrue : ASIOFalse;
    // Stopping at the first failure, not skipping it, keeps line numbers and pair numbers in step.
    if (ASIOGetChannelInfo(&info) != ASE_OK) break;
    PairName(info.name, lines[n++]);
  }
  return n;
}

// ============================================================================================
// Pairs, start and stop
// ============================================================================================
int32_t OpenAsioOutPair(uint32_t rate, int32_t, int32_t slot) { return OpenPair(false, rate, slot); }
int32_t OpenAsioInPair(uint32_t rate, int32_t, int32_t slot) { return OpenPair(true, rate, slot); }

void StartAsio(int32_t slot) {
  if (gEngineRunning != 0) return;
  // The buffers are filled before the driver starts, and the running count is raised before it
  // too, since the buffer switch returns at once while that count is 0.
  PrimeAsioBuffers();
  gEngineRunning += 1;
  ResumeAsio(slot);
}

void ResumeAsio(int32_t) {
  ResumeEngineHelperThreads();
  ASIOStart();
  if (gSyncGenerating) LightSyncGenerateLamp();
}

void StopAsio(int32_t) {
  if (gEngineRunning == 0) return;
  // The driver is stopped before the helper threads are parked. It stays loaded with its buffers,
  // but the opened lists are emptied, so pairs must be opened again before the next start.
  ASIOStop();
  ParkEngineHelperThreads();
  gEngineRunning = 0;
  if (gSyncGenerating) ClearSyncGenerateLamp();
  EmptyOpenedLists();
}

void PrimeAsioBuffers() {
  const uint32_t frames = static_cast<uint32_t>(gAsioBufferSize);
  // Both halves of every entry are silenced, including pairs that are not opened and that the loop
  // below does not fill.
  for (int e = 0; e + 1 < gAsioInputEntries + gAsioOutputEntries; e += 2)
    for (int h = 0; h < 2; ++h)
      ClearAsioBuffer(gAsioChannels[e].type, frames, gAsioBuffers[e].buffers[h], gAsioBuffers[e + 1].buffers[h]);
  uint32_t used = 0;
  for (int i = 0; i < gAsioOpenedOutCount; ++i) {
    const int slot = gAsioOpenedOut[i];
    // Both halves are filled from the same read position, which moves only after the loops, and
    // then by a single block.
    for (int h = 0; h < 2; ++h) {
      void *left, *right;
      ASIOSampleType type;
      if (PairBuffers(false, slot, h, &left, &right, &type)) used = ConvertDeviceRingToAsio(type, frames, slot, left, right);
    }
  }
  // With 256 frames of 8 bytes this moves on by 2048; with no output pair opened, used is 0 and
  // the position stays.
  gOutRingReadPos = (gOutRingReadPos + used) % DEVICE_RING_BYTES;
}

// ============================================================================================
// Buffer switch and messages (driver's thread)
// ============================================================================================
void OnAsioBufferSwitch(int32_t index, ASIOBool directProcess) {
  ASIOSamples position;
  ASIOTimeStamp stamp;
  // When the driver gives no position, gAsioTime keeps its earlier contents. The handler called
  // below does the actual work and does not read the time.
  if (ASIOGetSamplePosition(&position, &stamp) == ASE_OK) {
    gAsioTime.timeInfo.samplePosition = position;
    gAsioTime.timeInfo.systemTime = stamp;
    gAsioTime.timeInfo.flags = 3;
  }
  OnAsioBufferSwitchTimeInfo(&gAsioTime, index, directProcess);
}

ASIOTime* OnAsioBufferSwitchTimeInfo(ASIOTime*, int32_t index, ASIOBool) {
  if (gEngineRunning == 0) return nullptr;
  const uint32_t frames = static_cast<uint32_t>(gAsioBufferSize);
  // Held until the mix event is signalled, so the ring contents, positions and counters of one
  // switch change together.
  EnterCriticalSection(&gAudioBufferLock);
  // The default lets the write position advance even when no input pair is opened.
  uint32_t n = gInDeviceBytesPerBlock;
  for (int i = 0; i < gAsioOpenedInCount; ++i) {
    void *left, *right;
    ASIOSampleType type;
    if (PairBuffers(true, gAsioOpenedIn[i], index, &left, &right, &type))
      n = ConvertAsioToDeviceRing(type, frames, left, right, gAsioOpenedIn[i]);
  }
  // Bytes the writer is ahead of the reader; adding the ring size keeps the difference from going
  // below zero. Writer 0 and reader 2048 bytes before the ring's end give 2048. At any distance
  // but gInRingLead the position stays, so the next switch writes over this block, and a slip is
  // counted.
  if ((gInRingWritePos + DEVICE_RING_BYTES - gInRingReadPos) % DEVICE_RING_BYTES == gInRingLead)
    gInRingWritePos = (gInRingWritePos + n) % DEVICE_RING_BYTES;
  else
    ++gInSlipCount;
  uint32_t m = gDeviceBytesPerBlock;
  for (int i = 0; i < gAsioOpenedOutCount; ++i) {
    void *left, *right;
    ASIOSampleType type;
    if (!PairBuffers(false, gAsioOpenedOut[i], index, &left, &right, &type)) continue;
    // Equal positions mean the mixer has left nothing to play, so the pair gets silence instead of
    // old ring data.
    if (gOutRingWritePos == gOutRingReadPos) {
      ClearAsioBuffer(type, frames, left, right);
      ++gOutUnderrun;
    } else {
      m = ConvertDeviceRingToAsio(type, frames, gAsioOpenedOut[i], left, right);
    }
  }
  // Several pairs may have counted the same underrun; it becomes one slip, and the read position
  // stays for the next switch.
  if (gOutUnderrun) {
    gOutUnderrun = 0;
    ++gOutSlipCount;
  } else {
    gOutRingReadPos = (gOutRingReadPos + m) % DEVICE_RING_BYTES;
  }
  // Tells the driver the outputs are ready, so it must follow the output loop.
  if (gAsioOutputReady) ASIOOutputReady();
  // Frames are counted on slips and underruns as well.
  gOutFrameCount += frames;
  gInFrameCount += frames;
  // Done before the signal, so the mix thread wakes after this step and not ahead of it.
  ConvertDeviceInputs();
  SignalMixEvent();
  LeaveCriticalSection(&gAudioBufferLock);
  return nullptr;
}

int32_t OnAsioMessage(int32_t selector, int32_t value, void*, double*) {
  switch (selector) {
    case kAsioSelectorSupported:
      // The selectors admitted here have to agree with the cases below that answer them.
      return value == kAsioEngineVersion || value == kAsioResetRequest || value == kAsioResyncRequest ||
                     value == kAsioLatenciesChanged || value == kAsioSupportsTimeInfo
                 ? 1
                 : 0;
    case kAsioEngineVersion: return 2;
    case kAsioResetRequest:
      // Only posted, because this runs inside the driver's callback, where the driver cannot be
      // closed under itself.
      PostMainWindowMessage(WMU_ASIO_RESET, 0, 0);
      return 1;
    case kAsioResyncRequest:
    case kAsioLatenciesChanged:
    case kAsioSupportsTimeInfo: return 1;
    default: return 0;
  }
}

void HandleAsioResetMessage() {
  if (gEngineRunning != 0) {
    gStopReason = ENGSTOP_ASIO_RESET;
    SignalMixEvent();  // the driver may have stopped switching: the mix thread reports the stop
  } else {
    // With the engine stopped the driver can be reopened directly, which reads its channels, block
    // size and rate afresh.
    CloseAsioDriver();
    OpenAsioDriver();
  }
}

// ============================================================================================
// Conversions
// ============================================================================================
uint32_t ConvertAsioToDeviceRing(ASIOSampleType type, uint32_t frames, const void* left, const void* right, int slot) {
  // An unknown format writes nothing but still returns a block's bytes, so the caller's position
  // keeps moving.
  if (type != ASIOSTInt32LSB && type != ASIOSTInt24LSB && type != ASIOSTInt16LSB) return gInDeviceBytesPerBlock;
  uint8_t* ring = slot >= 0 && slot < DEVICE_SLOTS ? gInDeviceRings[slot].base : nullptr;
  const uint32_t fb = RingFrameBytes();
  if (ring == nullptr) return frames * fb;
  const uint8_t* src[2] = {static_cast<const uint8_t*>(left), static_cast<const uint8_t*>(right)};
  // A local copy: every pair of a switch starts at the same position, and the caller moves the
  // shared one once after the last pair.
  uint32_t pos = gInRingWritePos;
  for (uint32_t i = 0; i < frames; ++i) {
    for (int side = 0; side < 2; ++side) {
      int32_t v;  // the sample left-justified in 32 bits
      if (type == ASIOSTInt32LSB) {
        std::memcpy(&v, src[side] + 4 * i, 4);
      } else if (type == ASIOSTInt24LSB) {
        const uint8_t* p = src[side] + 3 * i;
        // Low byte first: the bytes 56 34 12 (hex) become 0x12345600.
        v = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
      } else {
        int16_t s;
        std::memcpy(&s, src[side] + 2 * i, 2);
        // The shift is done unsigned because shifting a negative signed value left is undefined
        // before C++20; -1 becomes 0xFFFF0000.
        v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(s)) << 16);
      }
      if (fb == 4) {
        // The 16-bit ring keeps the upper half without rounding: 0x12345600 is stored as 0x1234.
        const int16_t s = static_cast<int16_t>(v >> 16);
        std::memcpy(ring + pos + 2 * side, &s, 2);
      } else {
        std::memcpy(ring + pos + 4 * side, &v, 4);
      }
    }
    pos += fb;
    // Wrapping to exactly 0 relies on the ring holding a whole number of frames.
    if (pos >= DEVICE_RING_BYTES) pos = 0;
  }
  return frames * fb;
}

uint32_t ConvertDeviceRingToAsio(ASIOSampleType type, uint32_t frames, int slot, void* left, void* right) {
  // An unknown format leaves the driver's buffers as they are and still returns the block's bytes
  // for the read position.
  if (type != ASIOSTInt32LSB && type != ASIOSTInt24LSB && type != ASIOSTInt16LSB) return gDeviceBytesPerBlock;
  const uint8_t* ring = slot >= 0 && slot < DEVICE_SLOTS ? gOutDeviceRings[slot].base : nullptr;
  const uint32_t fb = RingFrameBytes();
  if (ring == nullptr) return frames * fb;
  uint8_t* dst[2] = {static_cast<uint8_t*>(left), static_cast<uint8_t*>(right)};
  // The shared read position is left alone here too, so all output pairs play the same stretch of
  // their rings.
  uint32_t pos = gOutRingReadPos;
  for (uint32_t i = 0; i < frames; ++i) {
    for (int side = 0; side < 2; ++side) {
      int32_t v;
      if (fb == 4) {
        int16_t s;
        std::memcpy(&s, ring + pos + 2 * side, 2);
        v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(s)) << 16);
      } else {
        std::memcpy(&v, ring + pos + 4 * side, 4);
      }
      if (type == ASIOSTInt32LSB) {
        std::memcpy(dst[side] + 4 * i, &v, 4);
      } else if (type == ASIOSTInt24LSB) {
        uint8_t* p = dst[side] + 3 * i;
        const uint32_t u = static_cast<uint32_t>(v);
        // The lowest of the four bytes is dropped: 0x12345678 is sent as 56 34 12.
        p[0] = static_cast<uint8_t>(u >> 8);
        p[1] = static_cast<uint8_t>(u >> 16);
        p[2] = static_cast<uint8_t>(u >> 24);
      } else {
        const int16_t s = static_cast<int16_t>(v >> 16);
        std::memcpy(dst[side] + 2 * i, &s, 2);
      }
    }
    pos += fb;
    if (pos >= DEVICE_RING_BYTES) pos = 0;
  }
  return frames * fb;
}

void ClearAsioBuffer(ASIOSampleType type, uint32_t frames, void* left, void* right) {
  const uint32_t bytes = type == ASIOSTInt32LSB ? 4 : type == ASIOSTInt24LSB ? 3 : type == ASIOSTInt16LSB ? 2 : 0;
  // The sample size of an unknown format is not known, so such a buffer is left untouched. For 256
  // frames of 24 bits, 768 bytes are cleared on each side.
  if (bytes == 0) return;
  if (left) std::memset(left, 0, frames * bytes);
  if (right) std::memset(right, 0, frames * bytes);
}
