// The preferences record and its built-in defaults.
#include "prefs/prefs.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"

PrefsRecord gPrefs;

namespace {
void SetText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }
}  // namespace

void DefaultMixFolder(char* folder) {
  folder[0] = '\0';
  if (gProgramFolder[0] == '\0' || std::strlen(gProgramFolder) + 4 >= MAX_PATH) return;
  std::snprintf(folder, MAX_PATH, "%.*sMix/", MAX_PATH - 5, gProgramFolder);
}

void SetDefaultPreferences() {
  std::memset(&gPrefs, 0, sizeof(gPrefs));
  std::memcpy(gPrefs.header, "KUV PREFERENCES STRUCT", 22);
  std::memset(gPrefs.header + 22, ' ', 31 - 22);
  gPrefs.version = PREFS_VERSION;
  for (int i = 0; i < PREFS_DEVICE_SLOTS; ++i) gPrefs.outDeviceIds[i] = gPrefs.inDeviceIds[i] = -1;
  for (SyncDeviceEntry& s : gPrefs.syncDevices) s.id = -1;
  gPrefs.outBufferSize = gPrefs.inBufferSize = 1024;
  gPrefs.outPreloadCount = gPrefs.inPreloadCount = 4;
  DefaultMixFolder(gPrefs.sessionFolder);
  DefaultMixFolder(gPrefs.templateFolder);
  const int32_t legacyOptions[9] = {1, 1, 1, 8, 1, 1, 0, 1, 1};
  std::memcpy(gPrefs.legacyOptions, legacyOptions, sizeof(legacyOptions));
  gPrefs.sampleRate = 44100;
  gPrefs.bitResolution = 16;
  gPrefs.reserved6476[0] = gPrefs.reserved6476[1] = 1;
  gPrefs.muteRampFrames = 200;
  gPrefs.levelRampFrames = 1000;
  gPrefs.sortFxChoices = 1;
  gPrefs.reserved6772 = 1;
  gPrefs.keptValue6776 = 10;
  gPrefs.ctlInBankChangeOff = 1;
  gPrefs.keptValue7120 = 1;
  gPrefs.meterActiveFull = gPrefs.meterActiveOther = 1;
  gPrefs.peakHoldMode = 100;
  gPrefs.peakHoldOn = 2;
  gPrefs.meterResponse = 2;
  gPrefs.meterDecayA = 4;
  gPrefs.meterDecayB = 8;
  gPrefs.reserved7160 = 1;
  const int32_t tempo[4] = {120000, 4, 4, 4800};
  std::memcpy(gPrefs.tempoSaved, tempo, sizeof(tempo));
  const int32_t taper[12] = {0, 176, 272, 320, 344, 400, 0, 40, 58, 80, 92, 100};
  std::memcpy(gPrefs.customTaper, taper, sizeof(taper));
  gPrefs.panRampFrames = 1324;
  gPrefs.syncAutoFormatDetect = 1;
  gPrefs.mtcTriggerDelayFrames = 10;
  gPrefs.mtcLatencyAdjust = 20;
  gPrefs.mtcTriggerAdvance = 3;
  gPrefs.syncAutoStopDetect = 1;
  gPrefs.tcpPort = 12;
  const int32_t dyn[3] = {5, 64, 240};
  std::memcpy(gPrefs.dynFallbackValues, dyn, sizeof(dyn));
  const int32_t kept[4] = {1000, 1000, 1, 2400};
  std::memcpy(gPrefs.keptValues7564, kept, sizeof(kept));
  gPrefs.smpteFormat = 1;
  gPrefs.messageBoxPosition = 4;
  gPrefs.reserved7596[0] = gPrefs.reserved7596[1] = 1;
  gPrefs.reserved7680 = 1;
  gPrefs.commBaudRate = 9600;
  gPrefs.commByteSize = 8;
  gPrefs.hotMarkerColor = 255;
  gPrefs.soloMode = 1;
  gPrefs.fohSoloLevel = gPrefs.monSoloLevel = 320;
  gPrefs.priorityClass = NORMAL_PRIORITY_CLASS;
  gPrefs.overrideWidth = 1024;
  gPrefs.overrideHeight = 768;
  gPrefs.inputMeterTap = 1;
  gPrefs.outputMeterTap = 3;
  gPrefs.linkFullToHot = gPrefs.linkZoomToHot = gPrefs.linkWideToHot = gPrefs.linkExplodedToHot = 1;
  gPrefs.linkTapPoint = gPrefs.linkTapPointEngine = 1;
  gPrefs.fohSoloOffsetMixer = gPrefs.fohSoloOffsetChannel = -1;
  gPrefs.microTouchResX = 1680;
  gPrefs.microTouchResY = 1050;
  gPrefs.linkTouchToHot = 1;
  gPrefs.monSoloOffsetMixer = gPrefs.monSoloOffsetChannel = -1;
  gPrefs.ioihPort = 27659;
  SetText(gPrefs.ioihAddress, sizeof(gPrefs.ioihAddress), "192.168.1.64");
  for (int i = 0; i < PREFS_MIDI_CONTROL_PORTS; ++i) gPrefs.midiControlOutIds[i] = gPrefs.midiControlInIds[i] = -1;
}

namespace {
const int sDefaultsSet = (SetDefaultPreferences(), 0);
}
