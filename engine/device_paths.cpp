// Device-path entry points that engine start and stop call. The system wave devices come with
// the device-path work; until then a device slot opens when it is assigned, and the streams are
// driven block by block by the virtual device harness.
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "prefs/prefs.h"

int32_t gOutSlotOpen[DEVICE_SLOTS];
int32_t gInSlotOpen[DEVICE_SLOTS];

void SetupDeviceBuffers(uint32_t outFrames, uint32_t outDeviceBytes, uint32_t inFrames, uint32_t inDeviceBytes) {
  (void)outFrames;
  (void)inFrames;
  gInSlipCount = gInSlipCorrected = gOutSlipCount = gOutSlipCorrected = 0;
  gOutPreload = static_cast<uint32_t>(gPrefs.outPreloadCount < 1 ? 1 : gPrefs.outPreloadCount > 6 ? 6 : gPrefs.outPreloadCount);
  gInPreload = static_cast<uint32_t>(gPrefs.inPreloadCount < 1 ? 1 : gPrefs.inPreloadCount > 6 ? 6 : gPrefs.inPreloadCount);
  gInRingLead = inDeviceBytes * (gInPreload + 1);
  gOutRingLead = outDeviceBytes * 2;
  gAnyPilvoIn = gAnyPilvoOut = 0;
}

static int32_t OpenSlot(int32_t slot, const int32_t* ids, int32_t* open, const char* unassigned) {
  if (slot < 0 || slot >= DEVICE_SLOTS) return 1;
  if (ids[slot] == -1) {
    ShowMessageBox(nullptr, unassigned, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return 1;
  }
  open[slot] = 1;
  return 0;
}

int32_t OpenWaveOutDevice(uint32_t, int32_t, int32_t slot) {
  return OpenSlot(slot, gPrefs.outDeviceIds, gOutSlotOpen, "Attempt To Open An Un-Assigned Out Device!");
}

int32_t OpenWaveInDevice(uint32_t, int32_t, int32_t slot) {
  return OpenSlot(slot, gPrefs.inDeviceIds, gInSlotOpen, "Attempt To Open An Un-Assigned In Device!");
}

void CloseWaveOutDevice(int32_t slot) {
  if (gEngineRunning == 0 && slot >= 0 && slot < DEVICE_SLOTS) gOutSlotOpen[slot] = 0;
}

void CloseWaveInDevice(int32_t slot) {
  if (gEngineRunning == 0 && slot >= 0 && slot < DEVICE_SLOTS) gInSlotOpen[slot] = 0;
}

void StartWaveDevices(int32_t) {
  if (gEngineRunning != 0) return;
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    if (gInSlotOpen[s]) {
      gInRingWritePos = 0;
      ++gEngineRunning;
    }
    if (gOutSlotOpen[s]) {
      gOutRingReadPos = 0;
      ++gEngineRunning;
    }
  }
}

void StopWaveDevices(int32_t) { gEngineRunning = 0; }
