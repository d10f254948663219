// The virtual ASIO driver: input channels play what a test feeds them (silence after it),
// output channels keep what they play, and the buffer switches come from its own thread in
// real time or from a test, one at a time.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "audio/asio_internal.h"
#include "audio/audio_internal.h"
#include "win32_audio_testing.h"

namespace kuv::audio {
// Simulates an ASIO device whose inputs and outputs are plain sample queues in memory. Init takes
// over the configured settings and empties the feeds and captures, and Start either launches a
// thread that calls Switch on the clock or leaves that to VirtualAsioStep. Switch moves one block
// from the feeds to the host and from the host to the captures. gVaLock guards the shared
// settings, feeds and captures, while the driver's own mutex guards its running state; neither is
// held while the host's callback runs.
bool VirtualAudioStepped();
}

namespace {

using namespace kuv::audio;

// Read only by Init, so a new configuration does not touch a driver that is already initialised.
struct VirtualAsioSettings {
  int inputs = 8, outputs = 8, preferred = 256;
  ASIOSampleType type = ASIOSTInt32LSB;
};

std::mutex gVaLock;  // settings, feeds, captures
VirtualAsioSettings gSettings;
std::vector<std::deque<int32_t>> gFeeds;
// total counts all samples ever written and total % CAPTURE_SAMPLES is the next slot, so the ring
// holds the newest min(total, CAPTURE_SAMPLES) samples.
struct ChannelCapture {
  std::vector<int32_t> ring;
  uint64_t total = 0;
};
std::vector<ChannelCapture> gCaptures;
uint64_t gFramesPlayed = 0;
// 262144 samples per channel, or 1 MiB.
constexpr size_t CAPTURE_SAMPLES = 1 << 18;

class VirtualAsio;
// Borrowed pointer, set by Init and cleared by Exit, through which the test functions reach the
// driver.
VirtualAsio* gActive = nullptr;

class VirtualAsio : public AsioDriver {
 public:
  ~VirtualAsio() override { Exit(); }

  ASIOError Init(ASIODriverInfo* info) override {
    std::lock_guard<std::mutex> g(gVaLock);
    inputs_ = gSettings.inputs;
    outputs_ = gSettings.outputs;
    preferred_ = gSettings.preferred;
    type_ = gSettings.type;
    inNames_.clear();
    outNames_.clear();
    for (int i = 0; i < inputs_; ++i) inNames_.push_back("Virtual In " + std::to_string(i + 1));
    for (int i = 0; i < outputs_; ++i) outNames_.push_back("Virtual Out " + std::to_string(i + 1));
    // Anything fed before Init is lost here. The captures are not cleared by Exit, so they can
    // still be read until the next Init.
    gFeeds.assign(inputs_, {});
    gCaptures.assign(outputs_, {});
    gFramesPlayed = 0;
    if (info) {
      info->driverVersion = 1;
      std::snprintf(info->name, sizeof(info->name), "Virtual ASIO");
      info->errorMessage[0] = 0;
    }
    initialized_ = true;
    gActive = this;
    return ASE_OK;
  }

  ASIOError Exit() override {
    if (!initialized_) return ASE_OK;
    // Stop comes first so that the thread is out of Switch before the halves are freed.
    Stop();
    if (buffersCreated_) DisposeBuffers();
    initialized_ = false;
    if (gActive == this) gActive = nullptr;
    return ASE_OK;
  }

  ASIOError Start() override {
    if (!buffersCreated_) return ASE_InvalidMode;
    std::lock_guard<std::mutex> g(m_);
    if (running_) return ASE_OK;
    running_ = true;
    index_ = 0;
    position_ = 0;
    // Fixed for the whole run: changing the mode takes effect at the next Start.
    stepped_ = VirtualAudioStepped();
    if (!stepped_) thread_ = std::thread([this] { Run(); });
    return ASE_OK;
  }

  ASIOError Stop() override {
    {
      std::lock_guard<std::mutex> g(m_);
      if (!running_) return ASE_OK;
      running_ = false;
      cv_.notify_all();
    }
    // The lock is already released, because Run needs it to see running_ and leave. If the host
    // calls Stop from inside its buffer switch, the thread would be joining itself, so it is
    // detached instead.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    else if (thread_.joinable()) thread_.detach();
    return ASE_OK;
  }

  ASIOError GetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity) override {
    if (!initialized_) return ASE_NotPresent;
    if (minSize) *minSize = 32;
    if (maxSize) *maxSize = 2048;
    if (preferred) *preferred = preferred_;
    // In ASIO a granularity of -1 means that sizes go in powers of two.
    if (granularity) *granularity = -1;
    return ASE_OK;
  }
  // Both ends are included.
  ASIOError CanSampleRate(ASIOSampleRate rate) override { return rate >= 8000 && rate <= 192000 ? ASE_OK : ASE_NoClock; }
  ASIOError GetSampleRate(ASIOSampleRate* rate) override {
    if (!initialized_) return ASE_NotPresent;
    *rate = rate_;
    return ASE_OK;
  }
  ASIOError SetSampleRate(ASIOSampleRate rate) override {
    if (CanSampleRate(rate) != ASE_OK) return ASE_NoClock;
    rate_ = rate;
    return ASE_OK;
  }
  ASIOError GetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) override {
    const uint64_t p = position_;
    if (position) *position = {static_cast<uint32_t>(p >> 32), static_cast<uint32_t>(p)};
    const uint64_t ns = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (stamp) *stamp = {static_cast<uint32_t>(ns >> 32), static_cast<uint32_t>(ns)};
    return ASE_OK;
  }
  ASIOError OutputReady() override { return ASE_OK; }

  // One buffer switch: inputs into the current half, the host's switch, outputs kept.
  void Switch() {
    const int idx = index_;
    {
      std::lock_guard<std::mutex> g(gVaLock);
      for (Entry& e : entries_) {
        if (!e.input) continue;
        auto& feed = gFeeds[e.channel];
        for (int32_t i = 0; i < bufferSize_; ++i) {
          // A feed that runs dry gives zeros: 100 samples fed to a block of 256 leave 156 of
          // silence.
          int32_t v = 0;
          if (!feed.empty()) {
            v = feed.front();
            feed.pop_front();
          }
          AsioStoreSample(type_, e.halves[idx].data(), static_cast<uint32_t>(i), v);
        }
      }
    }
    // Called without gVaLock, which is not recursive, so the host may feed or read captures from
    // inside its callback.
    if (callbacks_.bufferSwitch) callbacks_.bufferSwitch(idx, ASIOTrue);
    {
      std::lock_guard<std::mutex> g(gVaLock);
      for (Entry& e : entries_) {
        if (e.input) continue;
        ChannelCapture& c = gCaptures[e.channel];
        // Allocated at the first switch, so channels that are never opened cost no ring memory.
        if (c.ring.empty()) c.ring.assign(CAPTURE_SAMPLES, 0);
        for (int32_t i = 0; i < bufferSize_; ++i)
          c.ring[(c.total++) % CAPTURE_SAMPLES] = AsioLoadSample(type_, e.halves[idx].data(), static_cast<uint32_t>(i));
      }
      // Counted since Init, unlike position_, which each Start that begins a run sets back to 0.
      gFramesPlayed += static_cast<uint64_t>(bufferSize_);
    }
    position_ += static_cast<uint64_t>(bufferSize_);
    // The next switch uses the other half.
    index_ = idx ^ 1;
  }

  // False while the driver's own thread makes the switches, which keeps VirtualAsioStep from
  // running Switch beside it.
  bool Stepped() {
    std::lock_guard<std::mutex> g(m_);
    return running_ && stepped_;
  }

  ASIOError ResetRequest(int32_t* answer) {
    if (!callbacks_.asioMessage) return ASE_NotPresent;
    *answer = callbacks_.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    return ASE_OK;
  }

 private:
  void Run() {
    const auto start = std::chrono::steady_clock::now();
    uint64_t blocks = 0;
    std::unique_lock<std::mutex> lock(m_);
    while (running_) {
      // Each due time is worked out from the start and the block count, so delays do not add up.
      // At 44100 Hz and 256 frames the first switch is due after about 5.8 ms and the hundredth
      // after about 580.5 ms; a late one is followed without waiting until the schedule is met.
      const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>((blocks + 1) * bufferSize_) / rate_));
      if (cv_.wait_until(lock, due, [this] { return !running_; })) break;
      // Switch calls the host, which may call Stop; that takes m_ and would block if it were still
      // held here.
      lock.unlock();
      Switch();
      ++blocks;
      lock.lock();
    }
  }

  int32_t preferred_ = 256;
  double rate_ = 44100;
  std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
  bool running_ = false;
  bool stepped_ = false;
  int index_ = 0;
  uint64_t position_ = 0;
};

}  // namespace

namespace kuv::audio {
AsioDriver* CreateVirtualAsioDriver() { return new VirtualAsio; }
}  // namespace kuv::audio

void VirtualAsioConfigure(int inputs, int outputs, int preferredSize, ASIOSampleType type) {
  std::lock_guard<std::mutex> g(gVaLock);
  gSettings.inputs = std::clamp(inputs, 0, 128);
  gSettings.outputs = std::clamp(outputs, 0, 128);
  gSettings.preferred = std::clamp(preferredSize, 16, 4096);
  gSettings.type = type;
}

UINT VirtualAsioStep(UINT count) {
  UINT done = 0;
  // Checked before every block because the host may stop or unload the driver during a switch. The
  // result is then smaller than count.
  while (done < count && gActive != nullptr && gActive->Stepped()) {
    gActive->Switch();
    ++done;
  }
  return done;
}

int32_t VirtualAsioRequestReset() {
  // Stays 0 without an active driver or without a message callback, so those cases look the same
  // as a host that answers 0.
  int32_t answer = 0;
  if (gActive) gActive->ResetRequest(&answer);
  return answer;
}

void VirtualAsioFeed(int channel, const int32_t* samples, UINT count) {
  std::lock_guard<std::mutex> g(gVaLock);
  // gFeeds has its channels only after Init, so earlier calls are ignored.
  if (channel < 0 || static_cast<size_t>(channel) >= gFeeds.size() || samples == nullptr) return;
  gFeeds[channel].insert(gFeeds[channel].end(), samples, samples + count);
}

UINT VirtualAsioCaptured(int channel, int32_t* samples, UINT maxSamples) {
  std::lock_guard<std::mutex> g(gVaLock);
  if (channel < 0 || static_cast<size_t>(channel) >= gCaptures.size() || samples == nullptr) return 0;
  const ChannelCapture& c = gCaptures[channel];
  const uint64_t kept = std::min<uint64_t>(c.total, CAPTURE_SAMPLES);
  const UINT n = static_cast<UINT>(std::min<uint64_t>(kept, maxSamples));
  // Copies the newest n samples, oldest first, and removes nothing. With total 262154 and n 4 it
  // starts at 262150, which is slot 6, and reads slots 6 to 9. A channel that has played nothing
  // has n 0, so its empty ring is not touched.
  for (UINT i = 0; i < n; ++i) samples[i] = c.ring[(c.total - n + i) % CAPTURE_SAMPLES];
  return n;
}

uint64_t VirtualAsioFramesPlayed() {
  std::lock_guard<std::mutex> g(gVaLock);
  return gFramesPlayed;
}
