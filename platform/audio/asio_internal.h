// Internal interface of the ASIO layer: the driver model shared by the virtual and JACK
// drivers, with the buffer halves and channel descriptions they have in common.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32_asio.h"

namespace kuv::audio {

// Bytes of one sample of an ASIO sample type the drivers produce.
uint32_t AsioSampleBytes(ASIOSampleType type);
// Left-justified 32-bit sample to and from one sample of the type (other types: 0 / nothing).
void AsioStoreSample(ASIOSampleType type, void* buffer, uint32_t index, int32_t value);
int32_t AsioLoadSample(ASIOSampleType type, const void* buffer, uint32_t index);

class AsioDriver {
 public:
  virtual ~AsioDriver() = default;
  virtual ASIOError Init(ASIODriverInfo* info) = 0;
  virtual ASIOError Exit() = 0;
  virtual ASIOError Start() = 0;
  virtual ASIOError Stop() = 0;
  virtual ASIOError GetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity) = 0;
  virtual ASIOError CanSampleRate(ASIOSampleRate rate) = 0;
  virtual ASIOError GetSampleRate(ASIOSampleRate* rate) = 0;
  virtual ASIOError SetSampleRate(ASIOSampleRate rate) = 0;
  virtual ASIOError GetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) = 0;
  virtual ASIOError ControlPanel() { return ASE_OK; }
  virtual ASIOError OutputReady() { return ASE_NotPresent; }
  // Called by CreateBuffers once the halves exist; DisposeBuffers calls UnregisterBuffers.
  virtual ASIOError RegisterBuffers() { return ASE_OK; }
  virtual void UnregisterBuffers() {}

  ASIOError GetChannels(int32_t* inputs, int32_t* outputs);
  ASIOError GetLatencies(int32_t* inputLatency, int32_t* outputLatency);
  ASIOError GetChannelInfo(ASIOChannelInfo* info);
  ASIOError CreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize, ASIOCallbacks* callbacks);
  ASIOError DisposeBuffers();

 protected:
  struct Entry {
    bool input;
    int channel;
    std::vector<uint8_t> halves[2];
  };
  bool initialized_ = false;
  int inputs_ = 0, outputs_ = 0;
  ASIOSampleType type_ = ASIOSTInt32LSB;
  std::vector<std::string> inNames_, outNames_;
  std::vector<Entry> entries_;
  int32_t bufferSize_ = 0;
  ASIOCallbacks callbacks_{};
  bool buffersCreated_ = false;
};

AsioDriver* CreateVirtualAsioDriver();
AsioDriver* CreateJackAsioDriver();
AsioDriver* CurrentAsioDriver();

}  // namespace kuv::audio
