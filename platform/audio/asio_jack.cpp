// The JACK driver of the ASIO layer: one JACK client whose ports stand for the driver's
// channels (as many as the server has system ports, at least two), connected to the system
// ports when started. Each JACK process cycle becomes one buffer switch; JACK's float samples
// are converted here to and from ASIOSTInt32LSB. The driver never starts a server: without
// one, ASIOInit fails at once.
#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/asio_internal.h"

namespace {

using namespace kuv::audio;

// Bridges JACK's process callback to the ASIO double buffer. Init opens the client and turns the
// physical ports into channel lists, the base class's CreateBuffers calls RegisterBuffers to make
// one port per entry, and Start activates the client and wires the ports. From then on JACK's own
// thread runs Process, which fills the input halves, calls the host and sends out the output
// halves of the same index. Stop, DisposeBuffers and Exit undo these steps in reverse order.
int32_t FloatToInt32(float x) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, is caught
  // together with values at or below -1.
  if (!(x > -1.0f)) return x != x ? 0 : INT32_MIN;  // NaN gives silence
  // 1.0 would scale to 2147483648, one more than an int32_t holds.
  if (x >= 1.0f) return INT32_MAX;
  // 0.5 becomes 1073741824. The largest float below 1 becomes 2147483520, so the result fits.
  return static_cast<int32_t>(std::lrint(static_cast<double>(x) * 2147483648.0));
}

class JackAsio : public AsioDriver {
 public:
  // Exit must run here and not in the base destructor, where virtual calls would no longer reach
  // this class's overrides.
  ~JackAsio() override { Exit(); }

  ASIOError Init(ASIODriverInfo* info) override {
    // A repeated Init keeps the open client and leaves info untouched.
    if (initialized_) return ASE_OK;
    jack_status_t status;
    client_ = jack_client_open("KUV64", JackNoStartServer, &status);
    if (client_ == nullptr) {
      if (info) std::snprintf(info->errorMessage, sizeof(info->errorMessage), "No JACK server is running");
      return ASE_NotPresent;
    }
    // Process treats the halves as int32_t arrays, so the type must stay a four-byte integer.
    type_ = ASIOSTInt32LSB;
    // JACK names directions from the port's own side: a system port that outputs is a capture
    // source and becomes an input channel here, and the reverse for playback.
    ReadSystemPorts(JackPortIsOutput, &capture_, &inNames_);
    ReadSystemPorts(JackPortIsInput, &playback_, &outNames_);
    inputs_ = static_cast<int>(inNames_.size());
    outputs_ = static_cast<int>(outNames_.size());
    // Callbacks have to be set before jack_activate, which Start calls later.
    jack_on_shutdown(client_, OnShutdown, this);
    jack_set_buffer_size_callback(client_, OnBufferSize, this);
    if (info) {
      info->driverVersion = 1;
      std::snprintf(info->name, sizeof(info->name), "JACK");
    }
    initialized_ = true;
    return ASE_OK;
  }

  ASIOError Exit() override {
    if (!initialized_) return ASE_OK;
    Stop();
    // Unregistering the ports needs a live client, so the buffers go before jack_client_close.
    if (buffersCreated_) DisposeBuffers();
    jack_client_close(client_);
    client_ = nullptr;
    initialized_ = false;
    return ASE_OK;
  }

  ASIOError Start() override {
    if (!buffersCreated_ || client_ == nullptr) return ASE_InvalidMode;
    if (active_) return ASE_OK;
    // Half, position and running_ are set before activation because JACK may call Process before
    // jack_activate returns.
    index_ = 0;
    position_ = 0;
    running_ = true;
    if (jack_activate(client_) != 0) {
      running_ = false;
      return ASE_HWMalfunction;
    }
    active_ = true;
    // JACK connects only ports of an active client, so the wiring follows activation.
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      const std::vector<std::string>& sys = e.input ? capture_ : playback_;
      // Padding channels have an empty system name and stay unconnected.
      if (static_cast<size_t>(e.channel) >= sys.size() || sys[e.channel].empty()) continue;
      const char* mine = jack_port_name(ports_[i]);
      if (e.input) jack_connect(client_, sys[e.channel].c_str(), mine);
      else jack_connect(client_, mine, sys[e.channel].c_str());
    }
    return ASE_OK;
  }

  ASIOError Stop() override {
    // Cleared first, so a cycle that begins before deactivation takes effect returns without
    // calling the host.
    running_ = false;
    if (!active_ || client_ == nullptr) return ASE_OK;
    jack_deactivate(client_);
    active_ = false;
    return ASE_OK;
  }

  ASIOError GetBufferSize(int32_t* minSize, int32_t* maxSize, int32_t* preferred, int32_t* granularity) override {
    if (!initialized_) return ASE_NotPresent;
    // The server sets the block size, so minimum, maximum and preferred are equal and the
    // granularity is 0.
    const int32_t n = static_cast<int32_t>(jack_get_buffer_size(client_));
    if (minSize) *minSize = n;
    if (maxSize) *maxSize = n;
    if (preferred) *preferred = n;
    if (granularity) *granularity = 0;
    return ASE_OK;
  }
  ASIOError CanSampleRate(ASIOSampleRate rate) override {
    if (!initialized_) return ASE_NotPresent;
    // Only the server's current rate is accepted. The fraction is cut off first, so 44100.7 counts
    // as 44100.
    return static_cast<uint32_t>(rate) == jack_get_sample_rate(client_) ? ASE_OK : ASE_NoClock;
  }
  ASIOError GetSampleRate(ASIOSampleRate* rate) override {
    if (!initialized_) return ASE_NotPresent;
    *rate = jack_get_sample_rate(client_);
    return ASE_OK;
  }
  // Changes nothing: it succeeds only if the server already runs at that rate.
  ASIOError SetSampleRate(ASIOSampleRate rate) override { return CanSampleRate(rate); }
  ASIOError GetSamplePosition(ASIOSamples* position, ASIOTimeStamp* stamp) override {
    const uint64_t p = position_;
    // ASIO splits 64-bit values into a high and a low word: 4294967297 becomes 1 and 1.
    if (position) *position = {static_cast<uint32_t>(p >> 32), static_cast<uint32_t>(p)};
    const uint64_t us = client_ ? jack_get_time() : 0;
    const uint64_t ns = us * 1000;
    if (stamp) *stamp = {static_cast<uint32_t>(ns >> 32), static_cast<uint32_t>(ns)};
    return ASE_OK;
  }

  ASIOError RegisterBuffers() override {
    // ports_ runs parallel to entries_. Starting from null lets UnregisterBuffers clean up after a
    // failure halfway through.
    ports_.assign(entries_.size(), nullptr);
    int in = 0, out = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      char name[32];
      // Numbers follow the order of the request, not the channel number: inputs 4 and 5 alone
      // become in_1 and in_2.
      std::snprintf(name, sizeof(name), entries_[i].input ? "in_%d" : "out_%d", entries_[i].input ? ++in : ++out);
      ports_[i] = jack_port_register(client_, name, JACK_DEFAULT_AUDIO_TYPE,
                                     entries_[i].input ? JackPortIsInput : JackPortIsOutput, 0);
      if (ports_[i] == nullptr) {
        UnregisterBuffers();
        return ASE_NoMemory;
      }
    }
    if (jack_set_process_callback(client_, OnProcess, this) != 0) {
      UnregisterBuffers();
      return ASE_HWMalfunction;
    }
    return ASE_OK;
  }

  void UnregisterBuffers() override {
    for (jack_port_t* p : ports_)
      if (p) jack_port_unregister(client_, p);
    ports_.clear();
  }

 private:
  void ReadSystemPorts(unsigned long flags, std::vector<std::string>* full, std::vector<std::string>* names) {
    full->clear();
    names->clear();
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | flags);
    for (int i = 0; ports && ports[i]; ++i) {
      // The full name is kept for jack_connect and the part after the colon for display:
      // "system:capture_1" is shown as "capture_1". Both lists grow in step because a channel
      // number indexes either one.
      full->push_back(ports[i]);
      const char* colon = std::strchr(ports[i], ':');
      names->push_back(colon ? colon + 1 : ports[i]);
    }
    if (ports) jack_free(ports);
    // The console pairs channels: at least one pair, and whole pairs.
    while (names->size() < 2 || names->size() % 2 != 0) {
      // No ports at all give unconnected_1 and unconnected_2; three ports gain unconnected_4. The
      // empty full name tells Start to skip the channel.
      full->push_back("");
      names->push_back("unconnected_" + std::to_string(names->size() + 1));
    }
  }

  static int OnProcess(jack_nframes_t frames, void* arg) { return static_cast<JackAsio*>(arg)->Process(frames); }

  int Process(jack_nframes_t frames) {
    if (!running_) return 0;
    // If JACK's cycle differs from the size the host was given, the host is not called and both
    // directions carry silence, while position and half still advance.
    const bool fits = static_cast<int32_t>(frames) == bufferSize_;
    const int idx = index_;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].input) continue;
      const float* in = static_cast<const float*>(jack_port_get_buffer(ports_[i], frames));
      int32_t* half = reinterpret_cast<int32_t*>(entries_[i].halves[idx].data());
      // Runs over bufferSize_, the length of the half, and reads JACK's buffer only if the lengths
      // agree. The output loop runs over frames instead, as JACK's buffer is the one being filled
      // there.
      for (int32_t f = 0; f < bufferSize_; ++f) half[f] = fits ? FloatToInt32(in[f]) : 0;
    }
    // The outputs of this same half are read right after the call returns, so the host has to fill
    // them within it.
    if (fits && callbacks_.bufferSwitch) callbacks_.bufferSwitch(idx, ASIOTrue);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].input) continue;
      float* out = static_cast<float*>(jack_port_get_buffer(ports_[i], frames));
      const int32_t* half = reinterpret_cast<const int32_t*>(entries_[i].halves[idx].data());
      for (jack_nframes_t f = 0; f < frames; ++f)
        out[f] = fits ? static_cast<float>(static_cast<double>(half[f]) / 2147483648.0) : 0.0f;
    }
    // Advanced after the switch, so a position asked for during the callback is that of the
    // block's first frame.
    position_ += frames;
    index_ = idx ^ 1;
    return 0;
  }

  // The server went away or changed its buffer size: the host is asked to reset the driver.
  static void OnShutdown(void* arg) {
    auto* self = static_cast<JackAsio*>(arg);
    self->running_ = false;
    if (self->callbacks_.asioMessage) self->callbacks_.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
  }
  static int OnBufferSize(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackAsio*>(arg);
    // A request is needed only if the host holds buffers of another size; before CreateBuffers it
    // simply reads the new size from GetBufferSize.
    if (self->buffersCreated_ && static_cast<int32_t>(frames) != self->bufferSize_ && self->callbacks_.asioMessage)
      self->callbacks_.asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::vector<std::string> capture_, playback_;
  std::vector<jack_port_t*> ports_;
  std::atomic<bool> running_{false};
  // Kept apart from running_, which OnShutdown clears by itself: Stop still has to deactivate the
  // client then.
  bool active_ = false;
  int index_ = 0;
  std::atomic<uint64_t> position_{0};
};

}  // namespace

namespace kuv::audio {
AsioDriver* CreateJackAsioDriver() { return new JackAsio; }
}  // namespace kuv::audio
