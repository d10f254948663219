// The ASIO host interface: one driver at a time, chosen by name from the installed drivers.
//
// Drivers offered: "JACK" (the JACK server's system ports; JACK's float samples reach the host
// as ASIOSTInt32LSB) and "Virtual ASIO" (channels clocked in real time by their own thread, or
// stepped by tests). The records keep their published layout (4-byte packing, 32-bit longs).
// Callbacks arrive on the driver's thread.
#pragma once

#include "win32_base.h"

typedef int32_t ASIOError;
typedef int32_t ASIOBool;
typedef int32_t ASIOSampleType;
typedef double ASIOSampleRate;

#define ASE_OK 0
#define ASE_SUCCESS 0x3f4847a0
#define ASE_NotPresent (-1000)
#define ASE_HWMalfunction (-999)
#define ASE_InvalidParameter (-998)
#define ASE_InvalidMode (-997)
#define ASE_SPNotAdvancing (-996)
#define ASE_NoClock (-995)
#define ASE_NoMemory (-994)

#define ASIOFalse 0
#define ASIOTrue 1

constexpr ASIOSampleType ASIOSTInt16MSB = 0;
constexpr ASIOSampleType ASIOSTInt24MSB = 1;
constexpr ASIOSampleType ASIOSTInt32MSB = 2;
constexpr ASIOSampleType ASIOSTFloat32MSB = 3;
constexpr ASIOSampleType ASIOSTFloat64MSB = 4;
constexpr ASIOSampleType ASIOSTInt16LSB = 16;
constexpr ASIOSampleType ASIOSTInt24LSB = 17;
constexpr ASIOSampleType ASIOSTInt32LSB = 18;
constexpr ASIOSampleType ASIOSTFloat32LSB = 19;
constexpr ASIOSampleType ASIOSTFloat64LSB = 20;

// asioMessage selectors.
constexpr int32_t kAsioSelectorSupported = 1;
constexpr int32_t kAsioEngineVersion = 2;
constexpr int32_t kAsioResetRequest = 3;
constexpr int32_t kAsioBufferSizeChange = 4;
constexpr int32_t kAsioResyncRequest = 5;
constexpr int32_t kAsioLatenciesChanged = 6;
constexpr int32_t kAsioSupportsTimeInfo = 7;

#pragma pack(push, 4)
struct ASIOSamples {
  uint32_t hi, lo;
};
struct ASIOTimeStamp {
  uint32_t hi, lo;
};

struct ASIODriverInfo {
  int32_t asioVersion;    // host's version in; driver's out
  int32_t driverVersion;
  char name[32];
  char errorMessage[124];
  void* sysRef;           // not used
};

struct ASIOBufferInfo {
  ASIOBool isInput;
  int32_t channelNum;
  void* buffers[2];  // the two halves, set by ASIOCreateBuffers
};

struct ASIOChannelInfo {
  int32_t channel;  // in
  ASIOBool isInput; // in
  ASIOBool isActive;
  int32_t channelGroup;
  ASIOSampleType type;
  char name[32];
};

struct AsioTimeInfo {
  double speed;
  ASIOTimeStamp systemTime;
  ASIOSamples samplePosition;
  ASIOSampleRate sampleRate;
  uint32_t flags;
  char reserved[12];
};

struct ASIOTimeCode {
  double speed;
  ASIOSamples timeCodeSamples;
  uint32_t flags;
  char future[64];
};

struct ASIOTime {
  int32_t reserved[4];
  AsioTimeInfo timeInfo;
  ASIOTimeCode timeCode;
};

struct ASIOCallbacks {
  void (*bufferSwitch)(int32_t doubleBufferIndex, ASIOBool directProcess);
  void (*sampleRateDidChange)(ASIOSampleRate rate);
  int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
  ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, int32_t doubleBufferIndex, ASIOBool directProcess);
};
#pragma pack(pop)
static_assert(sizeof(ASIOTime) == 148);
static_assert(sizeof(ASIOChannelInfo) == 52);

// ---- Driver list ----
int AsioGetDriverCount();
// Name of the index-th installed driver (32 characters with the terminator); FALSE past the end.
BOOL AsioGetDriverName(int index, char* name, int nameSize);
// Loads the driver of that name (compared without case) as the current driver.
BOOL AsioLoadDriver(const char* name);
void AsioRemoveCurrentDriver();

// ---- Calls on the current driver (ASE_NotPresent without one) ----
ASIOError ASIOInit(ASIODriverInfo* info);
ASIOError ASIOExit();
ASIOError ASIOStart();
ASIOError ASIOStop();
ASIOError ASIOGetChannels(int32_t* inputs, int32_t* outputs);
ASIOError ASIOGetLatencies(int32_t* inputLatency, int32_t* outputLatency);
ASIOError ASIOGetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferredSize, int32_t* granularity);
ASIOError ASIOCanSampleRate(ASIOSampleRate rate);
ASIOError ASIOGetSampleRate(ASIOSampleRate* rate);
ASIOError ASIOSetSampleRate(ASIOSampleRate rate);
ASIOError ASIOGetSamplePosition(ASIOSamples* position, ASIOTimeStamp* timeStamp);
ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info);
ASIOError ASIOCreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize, ASIOCallbacks* callbacks);
ASIOError ASIODisposeBuffers();
ASIOError ASIOControlPanel();
ASIOError ASIOOutputReady();
