// The preferences record and its built-in defaults.
#include "prefs/prefs.h"

#include <cstring>

PrefsRecord gPrefs;

void SetDefaultPreferences() {
  std::memset(&gPrefs, 0, sizeof(gPrefs));
  std::memcpy(gPrefs.header, "KUV PREFERENCES STRUCT", 22);
  std::memset(gPrefs.header + 22, ' ', 31 - 22);
  gPrefs.version = 11;
  for (int i = 0; i < PREFS_DEVICE_SLOTS; ++i) gPrefs.outDeviceIds[i] = gPrefs.inDeviceIds[i] = -1;
  for (SyncDeviceEntry& s : gPrefs.syncDevices) s.id = -1;
  gPrefs.outBufferSize = gPrefs.inBufferSize = 1024;
  gPrefs.outPreloadCount = gPrefs.inPreloadCount = 4;
  gPrefs.sampleRate = 44100;
  gPrefs.bitResolution = 16;
  gPrefs.soloMode = 1;
  gPrefs.fohSoloLevel = gPrefs.monSoloLevel = 320;
  gPrefs.inputMeterTap = 1;
  gPrefs.outputMeterTap = 3;
  gPrefs.linkTapPoint = gPrefs.linkTapPointEngine = 1;
  gPrefs.fohSoloOffsetMixer = gPrefs.fohSoloOffsetChannel = -1;
  gPrefs.smpteFormat = 1;
  gPrefs.dialogPosition = 4;
  gPrefs.priorityClass = NORMAL_PRIORITY_CLASS;
}

namespace {
const int sDefaultsSet = (SetDefaultPreferences(), 0);
}
