// The engine's fixed buffers, rings and device rings: allocated once, never resized.
#include <cstdlib>

#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "prefs/prefs.h"

// Defines the engine's sample memory as globals and creates and releases it in two groups.
// AllocEngineBuffers and FreeEngineBuffers handle the mixing buffers, including the rings inside
// the meter and dynamics records, while the device rings follow the device ids in gPrefs. Both
// groups allocate through Alloc, which skips a pointer that is already set, so a repeated call
// only fills gaps. A failed allocation returns 5 and undoes nothing; what was obtained stays until
// the matching free function runs.
StereoFrame* gWorkBuffer = nullptr;
StereoFrame* gSoloFxScratch = nullptr;
MixBus gSoloBuses[2];
StereoFrame* gDynKeyBuf = nullptr;
int16_t* gDitherTable = nullptr;
MixBus gOutputBuses[ENGINE_MIXERS][ENGINE_OUTPUTS];
MixBus gDeviceBuses[DEVICE_SLOTS];
InputRing gInputRings[ENGINE_INPUTS];
ReturnFeed gReturnFeeds[ENGINE_MIXERS][ENGINE_RETURNS];
MixBus gAuxBuses[ENGINE_MIXERS][ENGINE_AUX_MASTERS];
StereoFrame* gTapBuffers[TAP_POINTS * ENGINE_INPUTS];
StereoFrame* gReturnTapBuffers[RETURN_TAPS * ENGINE_RETURNS];

DeviceRing gOutDeviceRings[DEVICE_SLOTS];
DeviceRing gInDeviceRings[DEVICE_SLOTS];
uint32_t gOutRingWritePos = 0, gOutRingReadPos = 0;
// The input read offset is in bytes and shared by all input slots, so ConvertDeviceInputs advances
// it once per block, after every source has been converted.
uint32_t gInRingWritePos = 0, gInRingReadPos = 0;

namespace {

// Zeroed memory: pages that are never touched cost nothing.
template <typename T>
bool Alloc(T*& p, uint32_t bytes) {
  // An existing block is kept with its contents and is not checked against bytes, so a given
  // pointer must be requested with the same size each time.
  if (p == nullptr) p = static_cast<T*>(std::calloc(1, bytes));
  return p != nullptr;
}

template <typename Ring>
bool AllocRing(Ring& r, uint32_t bytes) {
  if (!Alloc(r.base, bytes)) return false;
  // The size is in bytes but base points to frames, hence the cast: with 8-byte frames, a
  // 4096-byte ring ends at base + 512 frames, not base + 4096.
  r.end = reinterpret_cast<StereoFrame*>(reinterpret_cast<uint8_t*>(r.base) + bytes);
  return true;
}

template <typename Ring>
void FreeRing(Ring& r) {
  std::free(r.base);
  // Resetting the whole ring clears its positions along with base and end, so a second free is
  // harmless and a later AllocRing starts afresh.
  r = Ring{};
}

template <typename T>
void Free(T*& p) {
  std::free(p);
  p = nullptr;
}

bool AllocDeviceRing(DeviceRing& r) {
  if (!Alloc(r.base, DEVICE_RING_BYTES)) return false;
  // Here base is already a byte pointer, so the byte count can be added without a cast.
  r.end = r.base + DEVICE_RING_BYTES;
  return true;
}

void FreeDeviceRing(DeviceRing& r) {
  std::free(r.base);
  r = DeviceRing{};
}

bool AllocAll() {
  if (!Alloc(gWorkBuffer, WORK_BUFFER_BYTES) || !Alloc(gSoloFxScratch, WORK_BUFFER_BYTES)) return false;
  for (MixBus& b : gSoloBuses)
    if (!AllocRing(b, SOLO_BUS_BYTES)) return false;
  if (!Alloc(gDynKeyBuf, DYN_KEY_BUFFER_BYTES) || !Alloc(gDitherTable, DITHER_TABLE_BYTES)) return false;
  for (auto& row : gMeterRecords)
    for (MeterRecord& r : row)
      if (!Alloc(r.ring, METER_RING_BYTES)) return false;
  for (auto& row : gDynamicsRecords)
    for (DynamicsRecord& d : row)
      if (!Alloc(d.grRing, GR_RING_BYTES)) return false;
  for (auto& row : gOutputBuses)
    for (MixBus& b : row)
      if (!AllocRing(b, OUTPUT_BUS_BYTES)) return false;
  for (MixBus& b : gDeviceBuses)
    if (!AllocRing(b, DEVICE_BUS_BYTES)) return false;
  for (InputRing& r : gInputRings)
    if (!AllocRing(r, INPUT_RING_BYTES)) return false;
  for (auto& row : gReturnFeeds)
    for (ReturnFeed& r : row)
      if (!AllocRing(r, RETURN_FEED_BYTES)) return false;
  for (auto& row : gAuxBuses)
    for (MixBus& b : row)
      if (!AllocRing(b, AUX_BUS_BYTES)) return false;
  for (StereoFrame*& t : gTapBuffers)
    if (!Alloc(t, TAP_BUFFER_BYTES)) return false;
  for (StereoFrame*& t : gReturnTapBuffers)
    if (!Alloc(t, TAP_BUFFER_BYTES)) return false;
  return true;
}

}  // namespace

int32_t AllocEngineBuffers() { return AllocAll() ? 0 : 5; }

void FreeEngineBuffers() {
  FreeMixContexts();
  Free(gWorkBuffer);
  Free(gSoloFxScratch);
  for (MixBus& b : gSoloBuses) FreeRing(b);
  Free(gDynKeyBuf);
  Free(gDitherTable);
  // The end pointer and the remembered type and bit depth describe the freed table, so they are
  // reset with it.
  gDitherTableEnd = nullptr;
  gDitherLoadedType = gDitherLoadedBits = -1;
  for (auto& row : gMeterRecords)
    for (MeterRecord& r : row) Free(r.ring);
  for (auto& row : gDynamicsRecords)
    for (DynamicsRecord& d : row) Free(d.grRing);
  for (auto& row : gOutputBuses)
    for (MixBus& b : row) FreeRing(b);
  for (MixBus& b : gDeviceBuses) FreeRing(b);
  for (InputRing& r : gInputRings) FreeRing(r);
  for (auto& row : gReturnFeeds)
    for (ReturnFeed& r : row) FreeRing(r);
  for (auto& row : gAuxBuses)
    for (MixBus& b : row) FreeRing(b);
  for (StereoFrame*& t : gTapBuffers) Free(t);
  for (StereoFrame*& t : gReturnTapBuffers) Free(t);
}

int32_t AllocDeviceBuffers() {
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    if (gPrefs.outDeviceIds[s] != -1 && !AllocDeviceRing(gOutDeviceRings[s])) return 5;
    if (gPrefs.inDeviceIds[s] != -1 && !AllocDeviceRing(gInDeviceRings[s])) return 5;
  }
  return 0;
}

// Matches the rings to the current gPrefs: a slot set to -1 loses its ring, while a slot that
// stays in use keeps its ring and contents. Unlike AllocDeviceBuffers, this also frees.
int32_t SyncDeviceBuffers() {
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    if (gPrefs.outDeviceIds[s] == -1) FreeDeviceRing(gOutDeviceRings[s]);
    else if (!AllocDeviceRing(gOutDeviceRings[s])) return 5;
    if (gPrefs.inDeviceIds[s] == -1) FreeDeviceRing(gInDeviceRings[s]);
    else if (!AllocDeviceRing(gInDeviceRings[s])) return 5;
  }
  return 0;
}

void FreeDeviceBuffers() {
  // Frees without consulting gPrefs, so a slot deselected since allocation still gives back its
  // ring.
  for (DeviceRing& r : gOutDeviceRings) FreeDeviceRing(r);
  for (DeviceRing& r : gInDeviceRings) FreeDeviceRing(r);
}
