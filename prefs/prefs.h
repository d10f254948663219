// Shared names of the preferences: the fixed-layout record written whole to the .prf file.
// Only the fields other subsystems read so far are named; the rest of the layout is kept as
// reserved bytes at their offsets until the preferences subsystem names them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32.h"

constexpr int PREFS_DEVICE_SLOTS = 60;
constexpr int PREFS_NAME_CHARS = 32;

struct SyncDeviceEntry {
  int32_t id;                    // device id, -1 none
  char name[PREFS_NAME_CHARS];   // device name
};

#pragma pack(push, 1)
struct PrefsRecord {
  char header[32];
  uint32_t version;
  int32_t outDeviceIds[PREFS_DEVICE_SLOTS];                    // output slot -> device id, -1 none
  char outDeviceNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  int32_t inDeviceIds[PREFS_DEVICE_SLOTS];                     // input slot -> device id, -1 none
  char inDeviceNames[PREFS_DEVICE_SLOTS][PREFS_NAME_CHARS];
  SyncDeviceEntry syncDevices[6];
  int32_t reserved4572;
  int32_t outBufferSize;         // frames of an output device buffer
  int32_t outPreloadCount;       // output buffers queued ahead
  int32_t inBufferSize;          // frames of an input device buffer
  int32_t inPreloadCount;        // input buffers queued ahead
  int32_t hiPerformanceMme;
  int32_t pilvoProtocol;
  uint8_t reserved4600[6464 - 4600];
  int32_t sampleRate;
  int32_t bitResolution;
  int32_t dither;
  uint8_t reserved6476[7152 - 6476];
  int32_t forceSingleCpu;
  uint8_t reserved7156[7676 - 7156];
  int32_t wdm24Bit;
  uint8_t reserved7680[7704 - 7680];
  int32_t asioProtocol;
  char asioDriverName[32];
  uint8_t reserved7740[7804 - 7740];
  int32_t soloMode;
  int32_t fohSoloOutDevice;
  int32_t fohSoloLevel;
  uint8_t reserved7816[7836 - 7816];
  int32_t inputMeterTap;
  int32_t monSoloOutDevice;
  int32_t outputMeterTap;
  uint8_t reserved7848[7864 - 7848];
  int32_t linkTapPoint;
  int32_t linkTapPointEngine;
  int32_t fohSoloOffsetMixer;
  int32_t fohSoloOffsetChannel;
  int32_t soloTapPostFx;
  uint8_t reserved7884[7964 - 7884];
  int32_t monSoloLevel;
  uint8_t reserved7968[8268 - 7968];
  int32_t forceCpuBlocking;
  uint8_t reserved8272[4];
};
#pragma pack(pop)
static_assert(sizeof(PrefsRecord) == 8276);
static_assert(offsetof(PrefsRecord, outDeviceIds) == 36 && offsetof(PrefsRecord, outDeviceNames) == 276 &&
              offsetof(PrefsRecord, inDeviceIds) == 2196 && offsetof(PrefsRecord, inDeviceNames) == 2436 &&
              offsetof(PrefsRecord, syncDevices) == 4356 && offsetof(PrefsRecord, outBufferSize) == 4576 &&
              offsetof(PrefsRecord, outPreloadCount) == 4580 && offsetof(PrefsRecord, inBufferSize) == 4584 &&
              offsetof(PrefsRecord, inPreloadCount) == 4588 && offsetof(PrefsRecord, pilvoProtocol) == 4596 &&
              offsetof(PrefsRecord, sampleRate) == 6464 && offsetof(PrefsRecord, dither) == 6472 &&
              offsetof(PrefsRecord, forceSingleCpu) == 7152 && offsetof(PrefsRecord, wdm24Bit) == 7676 &&
              offsetof(PrefsRecord, asioProtocol) == 7704 && offsetof(PrefsRecord, asioDriverName) == 7708 &&
              offsetof(PrefsRecord, soloMode) == 7804 && offsetof(PrefsRecord, fohSoloLevel) == 7812 &&
              offsetof(PrefsRecord, inputMeterTap) == 7836 && offsetof(PrefsRecord, monSoloOutDevice) == 7840 &&
              offsetof(PrefsRecord, outputMeterTap) == 7844 && offsetof(PrefsRecord, linkTapPoint) == 7864 &&
              offsetof(PrefsRecord, soloTapPostFx) == 7880 && offsetof(PrefsRecord, monSoloLevel) == 7964 &&
              offsetof(PrefsRecord, forceCpuBlocking) == 8268);

extern PrefsRecord gPrefs;
// The built-in defaults of the fields named above (device slots unassigned, 1024-frame buffers).
void SetDefaultPreferences();
