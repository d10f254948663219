// Internal interface of the audio area: the device list, open wave streams with their driver
// threads, the backends behind them, and the sample helpers they share.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32_audio.h"

namespace kuv::audio {

using Clock = std::chrono::steady_clock;

enum Direction { DIR_OUT = 0, DIR_IN = 1 };
enum BackendKind { BACKEND_VIRTUAL = 0, BACKEND_ALSA = 1 };

// The sample layout of an open stream (interleaved, little-endian integers).
struct StreamFormat {
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint32_t containerBytes = 0;  // 2, 3 or 4 per sample
  uint32_t validBits = 0;
  uint32_t blockAlign = 0;      // bytes per frame
};

// Checks a wave format and describes it; false for anything the layer cannot carry.
bool DescribeFormat(const WAVEFORMATEX* format, StreamFormat* out, bool* extensible);

// One frame of the buffer as left-justified 32-bit samples, and back.
void UnpackFrames(const uint8_t* src, const StreamFormat& f, uint32_t frames, int32_t* dst);
void PackFrames(const int32_t* src, const StreamFormat& f, uint32_t frames, uint8_t* dst);

// What a virtual input plays: scripted frames first, then silence, a tone or a looped file.
struct SampleSource {
  enum Kind { SILENCE, TONE, FILE } kind = SILENCE;
  double hz = 1000.0, level = 0.5;
  std::vector<int32_t> file;  // stereo left-justified frames of the file
  std::deque<int32_t> fed;    // scripted stereo frames
  uint64_t phase = 0;         // frames generated since the stream opened
  size_t filePos = 0;
};
bool ParseSource(const char* text, SampleSource* source);
// A RIFF WAVE image (PCM 16/24/32 bits or float, 1-8 channels) as stereo frames; false when the
// image is damaged or of another format.
bool ParseWav(const uint8_t* bytes, size_t count, std::vector<int32_t>* out);
// Stereo frames of the source at rate into dst (2 x frames values).
void GenerateFrames(SampleSource& source, uint32_t rate, uint32_t frames, int32_t* dst);

// Frames an output kept: the newest CAPTURE_FRAMES stereo frames and the running total.
struct Capture {
  static constexpr size_t CAPTURE_FRAMES = 1 << 18;
  std::vector<int32_t> ring;  // 2 x CAPTURE_FRAMES once used
  uint64_t total = 0;
  void Reset() { total = 0; }
  void Append(const int32_t* frames, uint32_t count);
  uint32_t Latest(int32_t* dst, uint32_t maxFrames) const;
};

struct Stream;

struct Backend {
  MMRESULT (*open)(Stream& s);
  void (*close)(Stream& s);
  void (*start)(Stream& s);  // the stream begins to run (restart / start)
  // Moves one buffer (plays it, or fills it and sets dwBytesRecorded). paced: hold to the
  // device's clock. Returns false when aborted by a reset, pause or close.
  bool (*transfer)(Stream& s, WAVEHDR* header, bool paced);
  DWORD (*message)(Stream& s, UINT message, DWORD_PTR p1, DWORD_PTR p2);
};

struct DeviceEntry {
  std::string name;  // at most 31 characters
  BackendKind backend;
  int backendIndex;  // index within its backend
};

struct Stream {
  uint32_t magic = 0;
  Direction dir = DIR_OUT;
  UINT device = 0;
  DeviceEntry entry;
  const Backend* backend = nullptr;
  StreamFormat format;
  bool extensible = false;  // opened with WAVE_FORMAT_EXTENSIBLE
  LPWAVECALLBACK callback = nullptr;
  DWORD_PTR instance = 0;
  bool stepped = false;

  std::mutex m;
  std::condition_variable cv;
  std::deque<WAVEHDR*> queue;
  bool running = false;    // output not paused / input started
  bool quit = false;       // the driver thread leaves
  bool busy = false;       // a transfer is under way
  bool inCallback = false;
  bool starved = true;     // the clock restarts with the next buffer
  uint32_t abortGen = 0;   // bumped by reset, pause, stop and close
  Clock::time_point clockStart;
  uint64_t framesDone = 0;
  std::thread thread;
  std::thread::id threadId;

  // Pilvo protocol (virtual devices)
  PilvoBlock* pilvo = nullptr;
  bool pilvoGo = false;
  uint64_t pilvoPos = 0;

  void* backendState = nullptr;
};

// Waits on s.cv (s.m held by lock) until frames more than framesDone are due by the clock, or an
// abort; true when due.
bool WaitForClock(Stream& s, std::unique_lock<std::mutex>& lock, uint64_t framesDue, uint32_t generation);

// The streams open now (for the Pilvo "all devices" commands); s.m is not held.
void ForEachStream(void (*fn)(Stream& s, void* context), void* context);

// Backends.
extern const Backend gVirtualBackend;
extern const Backend gAlsaBackend;
// Virtual devices per direction, their settings and captures.
void VirtualDevicesInit(int perDirection, const char* inputSource);
int VirtualDeviceCount(Direction dir);
std::string VirtualDeviceName(Direction dir, int index);
// ALSA devices: names and PCM names per direction.
struct AlsaDevice {
  std::string name;
  std::string pcm;
};
std::vector<AlsaDevice> AlsaListDevices(Direction dir, bool cards, const std::vector<std::string>& extraPcms);
void VirtualPilvoTick(Stream& s, uint32_t frames);
// The open stream of a device number (stepping seams), null when none.
Stream* FindOpenStream(Direction dir, UINT device);
// Rebuilds the device list (fromSettings: virtual devices from the settings again).
void RebuildDeviceList(bool fromSettings);
void EnsureDeviceList();

}  // namespace kuv::audio
