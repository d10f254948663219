// The ASIO host interface: the list of installed drivers, the current driver, and the calls
// that reach it. Buffer halves and channel descriptions are kept here for every driver.
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>

#include "audio/asio_internal.h"

namespace kuv::audio {
namespace {

// Routes the ASIO host functions to one current driver and implements the channel and buffer
// bookkeeping the drivers inherit. A host loads a driver by name, which creates an object from the
// table, and then calls the ASIO functions, which forward to it under gAsioLock. CreateBuffers
// allocates two halves per requested channel, hands their addresses to the host and lets the
// driver register them; DisposeBuffers undoes this after stopping. The two functions meant for the
// buffer switch, ASIOGetSamplePosition and ASIOOutputReady, go without the lock.
struct DriverSlot {
  const char* name;
  AsioDriver* (*create)();
};
// The position in this table is the index AsioGetDriverName takes.
constexpr DriverSlot kDrivers[] = {
    {"JACK", CreateJackAsioDriver},
    {"Virtual ASIO", CreateVirtualAsioDriver},
};

// Recursive, so that an ASIO call made from inside another one on the same thread does not block
// on itself.
std::recursive_mutex gAsioLock;
std::unique_ptr<AsioDriver> gCurrent;

}  // namespace

// Lends the pointer without taking the lock. It is null when no driver is loaded and dangles once
// the driver is replaced or removed.
AsioDriver* CurrentAsioDriver() { return gCurrent.get(); }

uint32_t AsioSampleBytes(ASIOSampleType type) {
  switch (type) {
    case ASIOSTInt16LSB: return 2;
    case ASIOSTInt24LSB: return 3;
    case ASIOSTInt32LSB: return 4;
    case ASIOSTFloat32LSB: return 4;
    default: return 4;
  }
}

// Keeps the top bits and cuts the rest without rounding: 0x12345678 is stored as 0x1234 in 16 bits
// and as 0x123456 in 24 bits, low byte first.
void AsioStoreSample(ASIOSampleType type, void* buffer, uint32_t index, int32_t value) {
  uint8_t* p = static_cast<uint8_t*>(buffer) + index * AsioSampleBytes(type);
  const uint32_t v = static_cast<uint32_t>(value);
  switch (type) {
    case ASIOSTInt16LSB:
      p[0] = static_cast<uint8_t>(v >> 16);
      p[1] = static_cast<uint8_t>(v >> 24);
      break;
    case ASIOSTInt24LSB:
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v >> 16);
      p[2] = static_cast<uint8_t>(v >> 24);
      break;
    case ASIOSTInt32LSB:
      std::memcpy(p, &value, 4);
      break;
    default:
      // Float32 also lands here, so its samples are written as zero.
      std::memset(p, 0, AsioSampleBytes(type));
      break;
  }
}

int32_t AsioLoadSample(ASIOSampleType type, const void* buffer, uint32_t index) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer) + index * AsioSampleBytes(type);
  switch (type) {
    // Puts the bytes back at the top of the word, with the low bits zero: a stored 0x1234 loads as
    // 0x12340000. The shifts are done unsigned so that the sign bit is not shifted into a signed
    // value.
    case ASIOSTInt16LSB: return static_cast<int32_t>((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 24));
    case ASIOSTInt24LSB: return static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
    case ASIOSTInt32LSB: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: return 0;
  }
}

ASIOError AsioDriver::GetChannels(int32_t* inputs, int32_t* outputs) {
  if (!initialized_) return ASE_NotPresent;
  if (inputs) *inputs = inputs_;
  if (outputs) *outputs = outputs_;
  return ASE_OK;
}

ASIOError AsioDriver::GetLatencies(int32_t* inputLatency, int32_t* outputLatency) {
  if (!initialized_) return ASE_NotPresent;
  // bufferSize_ is 0 until CreateBuffers has set it.
  if (inputLatency) *inputLatency = bufferSize_;
  if (outputLatency) *outputLatency = bufferSize_;
  return ASE_OK;
}

ASIOError AsioDriver::GetChannelInfo(ASIOChannelInfo* info) {
  if (!initialized_) return ASE_NotPresent;
  if (info == nullptr) return ASE_InvalidParameter;
  const int count = info->isInput ? inputs_ : outputs_;
  // The caller fills in channel and isInput; the other fields are answers. The check also guards
  // the index into the name lists below.
  if (info->channel < 0 || info->channel >= count) return ASE_InvalidParameter;
  info->isActive = ASIOFalse;
  for (const Entry& e : entries_)
    if (e.input == (info->isInput != 0) && e.channel == info->channel) info->isActive = ASIOTrue;
  info->channelGroup = 0;
  info->type = type_;
  const std::string& name = info->isInput ? inNames_[info->channel] : outNames_[info->channel];
  std::memset(info->name, 0, sizeof(info->name));
  // The field was zeroed and one byte is held back, so a longer name is cut but still terminated.
  std::strncpy(info->name, name.c_str(), sizeof(info->name) - 1);
  return ASE_OK;
}

// The host keeps raw pointers into entries_ afterwards, so the halves must not be resized or freed
// before DisposeBuffers. A second call without a dispose in between is refused for that reason.
ASIOError AsioDriver::CreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize, ASIOCallbacks* callbacks) {
  if (!initialized_) return ASE_NotPresent;
  if (buffersCreated_) return ASE_InvalidMode;
  if (infos == nullptr || callbacks == nullptr || count <= 0 || count > inputs_ + outputs_ || bufferSize <= 0 ||
      bufferSize > 8192)
    return ASE_InvalidParameter;
  entries_.clear();
  for (int32_t i = 0; i < count; ++i) {
    const bool input = infos[i].isInput != 0;
    if (infos[i].channelNum < 0 || infos[i].channelNum >= (input ? inputs_ : outputs_)) {
      entries_.clear();
      return ASE_InvalidParameter;
    }
    Entry e{input, infos[i].channelNum, {}};
    // Each half starts as silence. 256 frames of 24-bit samples take 768 bytes.
    for (auto& h : e.halves) h.assign(static_cast<size_t>(bufferSize) * AsioSampleBytes(type_), 0);
    entries_.push_back(std::move(e));
  }
  // Addresses are given out only after all channels have passed the check, so a bad channel number
  // leaves infos unchanged.
  for (int32_t i = 0; i < count; ++i)
    for (int h = 0; h < 2; ++h) infos[i].buffers[h] = entries_[i].halves[h].data();
  // Size and callbacks are stored before RegisterBuffers, which may hook the driver up to a thread
  // that reads them.
  bufferSize_ = bufferSize;
  callbacks_ = *callbacks;
  const ASIOError r = RegisterBuffers();
  if (r != ASE_OK) {
    entries_.clear();
    return r;
  }
  buffersCreated_ = true;
  return ASE_OK;
}

ASIOError AsioDriver::DisposeBuffers() {
  if (!buffersCreated_) return ASE_InvalidMode;
  // The order matters: switches must end before the driver lets go of its ports, and the halves
  // are freed last because a running switch reads and writes them.
  Stop();
  UnregisterBuffers();
  entries_.clear();
  buffersCreated_ = false;
  return ASE_OK;
}

}  // namespace kuv::audio

using namespace kuv::audio;

int AsioGetDriverCount() { return static_cast<int>(std::size(kDrivers)); }

BOOL AsioGetDriverName(int index, char* name, int nameSize) {
  if (index < 0 || index >= AsioGetDriverCount() || name == nullptr || nameSize <= 0) return FALSE;
  // A name too long for the buffer is cut and still terminated.
  std::snprintf(name, static_cast<size_t>(nameSize), "%s", kDrivers[index].name);
  return TRUE;
}

BOOL AsioLoadDriver(const char* name) {
  std::lock_guard<std::recursive_mutex> g(gAsioLock);
  if (name == nullptr) return FALSE;
  for (const DriverSlot& d : kDrivers) {
    if (strcasecmp(d.name, name) != 0) continue;
    // The old driver is destroyed, and so shut down, before the new one is created; the two never
    // exist together. Loading the same name again also gives a fresh, uninitialised driver.
    gCurrent.reset();
    gCurrent.reset(d.create());
    return TRUE;
  }
  return FALSE;
}

void AsioRemoveCurrentDriver() {
  std::lock_guard<std::recursive_mutex> g(gAsioLock);
  if (gCurrent) gCurrent->Exit();
  gCurrent.reset();
}

// Forms a whole function body: it declares the guard and returns, so it can stand only once per
// function with nothing after it. The lock is held until the driver's method has returned.
#define KUV_ASIO_CALL(expr)                            \
  std::lock_guard<std::recursive_mutex> g(gAsioLock); \
  if (!gCurrent) return ASE_NotPresent;               \
  return gCurrent->expr

ASIOError ASIOInit(ASIODriverInfo* info) { KUV_ASIO_CALL(Init(info)); }
// The driver object stays loaded after this, so ASIOInit can be called again without loading it
// anew.
ASIOError ASIOExit() { KUV_ASIO_CALL(Exit()); }
ASIOError ASIOStart() { KUV_ASIO_CALL(Start()); }
ASIOError ASIOStop() { KUV_ASIO_CALL(Stop()); }
ASIOError ASIOGetChannels(int32_t* inputs, int32_t* outputs) { KUV_ASIO_CALL(GetChannels(inputs, outputs)); }
ASIOError ASIOGetLatencies(int32_t* in, int32_t* out) { KUV_ASIO_CALL(GetLatencies(in, out)); }
ASIOError ASIOGetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity) {
  KUV_ASIO_CALL(GetBufferSize(minSize, maxSize, preferred, granularity));
}
ASIOError ASIOCanSampleRate(ASIOSampleRate rate) { KUV_ASIO_CALL(CanSampleRate(rate)); }
ASIOError ASIOGetSampleRate(ASIOSampleRate* rate) { KUV_ASIO_CALL(GetSampleRate(rate)); }
ASIOError ASIOSetSampleRate(ASIOSampleRate rate) { KUV_ASIO_CALL(SetSampleRate(rate)); }
ASIOError ASIOGetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) {
  // Called from the buffer switch on the driver's thread: no host lock, the driver is running.
  AsioDriver* d = gCurrent.get();
  return d ? d->GetSamplePosition(position, stamp) : ASE_NotPresent;
}
ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info) { KUV_ASIO_CALL(GetChannelInfo(info)); }
ASIOError ASIOCreateBuffers(ASIOBufferInfo* infos, int32_t count, int32_t size, ASIOCallbacks* callbacks) {
  KUV_ASIO_CALL(CreateBuffers(infos, count, size, callbacks));
}
ASIOError ASIODisposeBuffers() { KUV_ASIO_CALL(DisposeBuffers()); }
ASIOError ASIOControlPanel() { KUV_ASIO_CALL(ControlPanel()); }
// Taking gAsioLock here could deadlock: ASIOStop holds it while the virtual driver joins the very
// thread that runs the buffer switch.
ASIOError ASIOOutputReady() {
  AsioDriver* d = gCurrent.get();
  return d ? d->OutputReady() : ASE_NotPresent;
}
