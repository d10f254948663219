// Virtual wave devices: stereo outputs that keep what they play, inputs that play silence, a
// tone, a WAV file or frames a test feeds them. Each open device is clocked in real time by
// its driver thread, or stepped by a test. The virtual driver also answers the Pilvo protocol.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_internal.h"
#include "win32_audio_testing.h"

namespace kuv::audio {

namespace {

// Implements the virtual backend over a table of devices per direction, plus the controls a test
// uses to change those devices and read them back. A transfer waits for the stream clock when
// paced, then Play appends the buffer to the device's capture or Record fills it from the device's
// source; VirtualPilvoTick uses the same two for ring audio. gVirtualLock guards the table with
// its sources and captures, and the capture file. Code that reaches the device list must not hold
// gVirtualLock, because building that list takes it under the list's own lock.
struct VirtualDevice {
  std::string name;
  uint32_t accept = VW_ACCEPT_ALL;
  bool pilvo = true;
  SampleSource source;  // inputs
  Capture capture;      // outputs
};

std::mutex gVirtualLock;
std::vector<VirtualDevice> gVirtual[2];
std::string gDefaultSource;
// KUV_VIRTUAL_CAPTURE: the file the first virtual output writes what it plays to (raw stereo
// frames of left-justified 32-bit little-endian samples), begun anew when the output opens and
// flushed after every buffer so that another process can read it while the program runs.
std::string gCapturePath;
FILE* gCaptureFile = nullptr;

// Looked up at each use instead of being kept in the stream, because the table can be replaced
// while a stream is open. The index may then be out of range, so callers must handle null. Call
// with gVirtualLock held.
VirtualDevice* DeviceOf(Stream& s) {
  auto& v = gVirtual[s.dir];
  return s.entry.backendIndex >= 0 && static_cast<size_t>(s.entry.backendIndex) < v.size() ? &v[s.entry.backendIndex] : nullptr;
}

// Gives the bit to test against a device's accept mask. Extensible wins over sample size, so an
// extensible 24-bit format needs VW_ACCEPT_EXTENSIBLE, not VW_ACCEPT_24. A depth without a bit,
// such as 18 in three bytes, gives 0 and is refused whatever the mask.
uint32_t FormatBit(const StreamFormat& f, bool extensible) {
  if (extensible) return VW_ACCEPT_EXTENSIBLE;
  if (f.containerBytes == 2) return VW_ACCEPT_16;
  switch (f.validBits) {
    case 20: return VW_ACCEPT_20;
    case 24: return VW_ACCEPT_24;
    case 32: return VW_ACCEPT_32;
    default: return 0;
  }
}

MMRESULT Open(Stream& s) {
  std::lock_guard<std::mutex> g(gVirtualLock);
  VirtualDevice* d = DeviceOf(s);
  if (d == nullptr) return MMSYSERR_BADDEVICEID;
  const uint32_t bit = FormatBit(s.format, s.extensible);
  if ((d->accept & bit) == 0) return WAVERR_BADFORMAT;
  // An output's capture counts from here. An input restarts its phase but keeps its scripted
  // frames, so a test can feed them before the program opens the device.
  if (s.dir == DIR_OUT) d->capture.Reset();
  else d->source.phase = 0;
  if (s.dir == DIR_OUT && s.entry.backendIndex == 0 && !gCapturePath.empty()) {
    if (gCaptureFile != nullptr) std::fclose(gCaptureFile);
    gCaptureFile = std::fopen(gCapturePath.c_str(), "wb");
  }
  return MMSYSERR_NOERROR;
}

void Close(Stream& s) {
  std::lock_guard<std::mutex> g(gVirtualLock);
  if (s.dir == DIR_OUT && s.entry.backendIndex == 0 && gCaptureFile != nullptr) {
    std::fclose(gCaptureFile);
    gCaptureFile = nullptr;
  }
}
// Nothing to do here: the driver thread restarts the stream clock itself when the stream is marked
// starved.
void Start(Stream&) {}

void Play(Stream& s, const uint8_t* data, uint32_t frames) {
  // Unpacked before gVirtualLock is taken, so the lock covers just the shared capture and file.
  std::vector<int32_t> tmp(static_cast<size_t>(frames) * 2);
  UnpackFrames(data, s.format, frames, tmp.data());
  std::lock_guard<std::mutex> g(gVirtualLock);
  if (VirtualDevice* d = DeviceOf(s)) d->capture.Append(tmp.data(), frames);
  if (s.entry.backendIndex == 0 && gCaptureFile != nullptr) {
    // Room for 256 stereo frames of 8 bytes, so 600 frames are written as 256, 256 and 88.
    uint8_t bytes[4 * 2 * 256];
    for (uint32_t done = 0; done < frames;) {
      const uint32_t n = std::min<uint32_t>(frames - done, 256);
      for (uint32_t i = 0; i < 2 * n; ++i) {
        const uint32_t v = static_cast<uint32_t>(tmp[2 * done + i]);
        bytes[4 * i] = static_cast<uint8_t>(v), bytes[4 * i + 1] = static_cast<uint8_t>(v >> 8),
        bytes[4 * i + 2] = static_cast<uint8_t>(v >> 16), bytes[4 * i + 3] = static_cast<uint8_t>(v >> 24);
      }
      std::fwrite(bytes, 4 * 2, n, gCaptureFile);
      done += n;
    }
    std::fflush(gCaptureFile);
  }
}

void Record(Stream& s, uint8_t* data, uint32_t frames) {
  // Zero-initialised, so the buffer becomes silence if the device is no longer in the table.
  std::vector<int32_t> tmp(static_cast<size_t>(frames) * 2);
  {
    std::lock_guard<std::mutex> g(gVirtualLock);
    if (VirtualDevice* d = DeviceOf(s)) GenerateFrames(d->source, s.format.rate, frames, tmp.data());
  }
  PackFrames(tmp.data(), s.format, frames, data);
}

bool Transfer(Stream& s, WAVEHDR* h, bool paced) {
  // Bytes beyond the last whole frame are ignored: with 4-byte frames, 4099 bytes move 1024
  // frames.
  const uint32_t frames = h->dwBufferLength / s.format.blockAlign;
  if (paced) {
    std::unique_lock<std::mutex> lock(s.m);
    // A buffer is due when its last frame ends, so the first 480 frames at 48000 Hz move 10 ms
    // after the clock starts. Returning false leaves framesDone and the header alone, and the
    // driver thread can move the same buffer again later.
    if (!WaitForClock(s, lock, s.framesDone + frames, s.abortGen)) return false;
    s.framesDone += frames;
  }
  uint8_t* data = reinterpret_cast<uint8_t*>(h->lpData);
  if (s.dir == DIR_OUT) {
    Play(s, data, frames);
  } else {
    Record(s, data, frames);
    h->dwBytesRecorded = frames * s.format.blockAlign;
  }
  return true;
}

struct GoContext {
  Direction dir;
  bool both;
  Clock::time_point now;
};

void GoStream(Stream& s, const GoContext& c) {
  std::lock_guard<std::mutex> g(s.m);
  s.pilvoGo = true;
  // Streams started by one command share this time, so their clocks run together.
  s.clockStart = c.now;
  s.cv.notify_all();
}

DWORD Message(Stream& s, UINT message, DWORD_PTR p1, DWORD_PTR) {
  const bool out = s.dir == DIR_OUT;
  const UINT base = out ? PILVO_OUT_ATTACH : PILVO_IN_ATTACH;
  // Relies on the four messages of a direction having consecutive values, attach first.
  if (message < base || message > base + 3) return MMSYSERR_NOTSUPPORTED;
  {
    std::lock_guard<std::mutex> g(gVirtualLock);
    VirtualDevice* d = DeviceOf(s);
    if (d == nullptr || !d->pilvo) return MMSYSERR_NOTSUPPORTED;
  }
  switch (message - base) {
    case 0:  // attach
      if (p1 == 0) return MMSYSERR_INVALPARAM;
      {
        std::lock_guard<std::mutex> g(s.m);
        s.pilvo = reinterpret_cast<PilvoBlock*>(p1);
      }
      return MMSYSERR_NOERROR;
    case 1: {  // prepare
      std::lock_guard<std::mutex> g(s.m);
      // Attach must come first, since the position is published in the program's block.
      if (s.pilvo == nullptr) return MMSYSERR_ERROR;
      // Position and clock must start together: the driver thread compares the frames due since
      // clockStart with pilvoPos. A leftover 48000 at 48000 Hz would keep it from moving audio for
      // one second after go.
      s.pilvoPos = 0;
      s.pilvoGo = false;
      std::atomic_ref<uint32_t>(s.pilvo->position).store(0);
      return MMSYSERR_NOERROR;
    }
    case 2: {  // go
      GoContext c{s.dir, out && p1 == 2, Clock::now()};
      // Zero starts this stream alone. Other values start the attached virtual streams of its
      // direction, and 2 sent to an output starts both directions.
      if (p1 == 0) {
        GoStream(s, c);
      } else {
        ForEachStream(
            [](Stream& t, void* ctx) {
              const GoContext& c = *static_cast<GoContext*>(ctx);
              if (t.backend != &gVirtualBackend || t.pilvo == nullptr) return;
              if (t.dir == c.dir || c.both) GoStream(t, c);
            },
            &c);
      }
      return MMSYSERR_NOERROR;
    }
    default: {  // halt
      std::lock_guard<std::mutex> g(s.m);
      s.pilvoGo = false;
      ++s.abortGen;
      s.cv.notify_all();
      return MMSYSERR_NOERROR;
    }
  }
}

}  // namespace

const Backend gVirtualBackend = {Open, Close, Start, Transfer, Message};

// One step of a Pilvo driver: frames of audio move between the device and the program's ring,
// then the position is published.
void VirtualPilvoTick(Stream& s, uint32_t frames) {
  PilvoBlock* b = s.pilvo;
  if (b == nullptr || frames == 0) return;
  uint8_t* ring = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(b->ringBase));
  const uint32_t ringBytes = b->ringBytes;
  const uint32_t fb = s.format.blockAlign;
  // The ring must hold whole frames, or its end would split one.
  if (ring == nullptr || ringBytes == 0 || fb == 0 || ringBytes % fb != 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * fb);
  const uint32_t offset = static_cast<uint32_t>((s.pilvoPos * fb) % ringBytes);
  // Copies in runs up to the ring's end, then wraps. In a 256-byte ring at offset 192, 128 bytes
  // go as 64 at the end and 64 from the start.
  auto copyRing = [&](bool toRing) {
    uint32_t at = offset;
    for (uint32_t done = 0; done < bytes.size();) {
      const uint32_t chunk = std::min<uint32_t>(ringBytes - at, static_cast<uint32_t>(bytes.size()) - done);
      if (toRing) std::memcpy(ring + at, bytes.data() + done, chunk);
      else std::memcpy(bytes.data() + done, ring + at, chunk);
      done += chunk;
      at = (at + chunk) % ringBytes;
    }
  };
  if (s.dir == DIR_OUT) {
    const uint32_t write = std::atomic_ref<uint32_t>(b->outWriteOffset).load() % ringBytes;
    // Bytes written ahead of the read offset, counted round the ring: with 1024 bytes, offset 896
    // and write 128 this is 256. Equal offsets count as empty, so a completely full ring also
    // reads as 0.
    const uint32_t available = (write + ringBytes - offset) % ringBytes;
    // A shortfall raises the flag but does not stop the step; whatever the ring holds is played
    // and the position still advances.
    if (static_cast<uint64_t>(frames) * fb > available) std::atomic_ref<uint32_t>(b->slipFlag).store(1);
    copyRing(false);
    Play(s, bytes.data(), frames);
  } else {
    Record(s, bytes.data(), frames);
    copyRing(true);
  }
  s.pilvoPos += frames;
  // Stored last, so a program that sees the new position finds the audio already moved. The
  // published value wraps at 2^32 frames, while pilvoPos is 64 bits wide.
  std::atomic_ref<uint32_t>(b->position).store(static_cast<uint32_t>(s.pilvoPos));
}

void VirtualDevicesInit(int perDirection, const char* inputSource) {
  std::lock_guard<std::mutex> g(gVirtualLock);
  perDirection = std::clamp(perDirection, 0, 64);
  gDefaultSource = inputSource ? inputSource : "";
  const char* capture = std::getenv("KUV_VIRTUAL_CAPTURE");
  gCapturePath = capture ? capture : "";
  for (int d = 0; d < 2; ++d) {
    // Replaces the table, so accept masks, sources and captures set earlier are dropped.
    gVirtual[d].assign(perDirection, VirtualDevice{});
    for (int i = 0; i < perDirection; ++i) {
      char name[32];
      std::snprintf(name, sizeof(name), d == DIR_OUT ? "Virtual Out %02d" : "Virtual In %02d", i + 1);
      gVirtual[d][i].name = name;
      // A failed parse leaves the new device's default source in place, which is silence.
      if (d == DIR_IN && !ParseSource(gDefaultSource.c_str(), &gVirtual[d][i].source))
        std::fprintf(stderr, "KUV_VIRTUAL_INPUT: cannot use \"%s\"; inputs play silence\n", gDefaultSource.c_str());
    }
  }
}

int VirtualDeviceCount(Direction dir) {
  std::lock_guard<std::mutex> g(gVirtualLock);
  return static_cast<int>(gVirtual[dir].size());
}

std::string VirtualDeviceName(Direction dir, int index) {
  std::lock_guard<std::mutex> g(gVirtualLock);
  return index >= 0 && static_cast<size_t>(index) < gVirtual[dir].size() ? gVirtual[dir][index].name : std::string();
}

}  // namespace kuv::audio

using namespace kuv::audio;

namespace {

// The virtual device behind a device number, or null (gVirtualLock held by the caller).
VirtualDevice* VirtualAt(Direction dir, UINT device) {
  // Must run before the caller locks gVirtualLock, because the calls below lock it themselves and
  // std::mutex is not recursive. Virtual devices follow the ALSA ones in the list: with 3 ALSA and
  // 8 virtual devices, number 5 is virtual index 2.
  EnsureDeviceList();
  const int n = VirtualDeviceCount(dir);
  const UINT total = dir == DIR_OUT ? waveOutGetNumDevs() : waveInGetNumDevs();
  const UINT first = total - static_cast<UINT>(n);
  if (device < first || device >= total) return nullptr;
  return &gVirtual[dir][device - first];
}

}  // namespace

void VirtualAudioSetDevices(int outputs, const char* const* outputNames, int inputs, const char* const* inputNames) {
  // The first build of the list runs VirtualDevicesInit, which would overwrite the devices set
  // below if it came later. It also fills gDefaultSource.
  EnsureDeviceList();
  {
    std::lock_guard<std::mutex> g(gVirtualLock);
    const int counts[2] = {std::clamp(outputs, 0, 64), std::clamp(inputs, 0, 64)};
    const char* const* names[2] = {outputNames, inputNames};
    for (int d = 0; d < 2; ++d) {
      gVirtual[d].assign(counts[d], VirtualDevice{});
      for (int i = 0; i < counts[d]; ++i) {
        char name[32];
        // Names are cut to 31 characters. A null array or entry falls back to the numbered
        // default.
        if (names[d] && names[d][i]) std::snprintf(name, sizeof(name), "%s", names[d][i]);
        else std::snprintf(name, sizeof(name), d == DIR_OUT ? "Virtual Out %02d" : "Virtual In %02d", i + 1);
        gVirtual[d][i].name = name;
        if (d == DIR_IN) ParseSource(gDefaultSource.c_str(), &gVirtual[d][i].source);
      }
    }
  }
  // Needs gVirtualLock released, since the rebuild takes it again. Passing true would replace
  // these devices with those from the settings.
  RebuildDeviceList(false);
}

void VirtualWaveSetAccepted(BOOL input, UINT device, uint32_t acceptMask) {
  VirtualDevice* d = VirtualAt(input ? DIR_IN : DIR_OUT, device);
  std::lock_guard<std::mutex> g(gVirtualLock);
  // The mask is tested at open, so it does not disturb a stream that is already open.
  if (d) d->accept = acceptMask;
}

void VirtualWaveSetPilvo(BOOL input, UINT device, BOOL speaksPilvo) {
  VirtualDevice* d = VirtualAt(input ? DIR_IN : DIR_OUT, device);
  std::lock_guard<std::mutex> g(gVirtualLock);
  // Tested on each message, so this also takes effect on an open stream.
  if (d) d->pilvo = speaksPilvo != 0;
}

BOOL VirtualWaveCheckWav(const void* bytes, size_t count, size_t* frames) {
  std::vector<int32_t> decoded;
  const bool ok = kuv::audio::ParseWav(static_cast<const uint8_t*>(bytes), count, &decoded);
  if (frames) *frames = ok ? decoded.size() / 2 : 0;
  return ok ? TRUE : FALSE;
}

BOOL VirtualWaveInSetSource(UINT device, const char* source) {
  VirtualDevice* d = VirtualAt(DIR_IN, device);
  std::lock_guard<std::mutex> g(gVirtualLock);
  return d != nullptr && ParseSource(source, &d->source);
}

void VirtualWaveInFeed(UINT device, const int32_t* frames, UINT frameCount) {
  VirtualDevice* d = VirtualAt(DIR_IN, device);
  std::lock_guard<std::mutex> g(gVirtualLock);
  if (d == nullptr || frames == nullptr) return;
  // The count is in stereo frames, so twice as many values are appended.
  d->source.fed.insert(d->source.fed.end(), frames, frames + 2 * static_cast<size_t>(frameCount));
}

void VirtualPilvoAdvance(BOOL input, UINT device, UINT frames) {
  Stream* s = FindOpenStream(input ? DIR_IN : DIR_OUT, device);
  // A stream with a driver thread is left out, because that thread calls VirtualPilvoTick itself.
  if (s == nullptr || !s->stepped || s->backend != &gVirtualBackend) return;
  {
    std::lock_guard<std::mutex> g(s->m);
    if (!s->pilvoGo) return;
  }
  VirtualPilvoTick(*s, frames);
}

void VirtualPilvoRaiseSlip(UINT device) {
  Stream* s = FindOpenStream(DIR_OUT, device);
  if (s != nullptr && s->pilvo != nullptr) std::atomic_ref<uint32_t>(s->pilvo->slipFlag).store(1);
}

UINT VirtualWaveOutCaptured(UINT device, int32_t* frames, UINT maxFrames) {
  VirtualDevice* d = VirtualAt(DIR_OUT, device);
  std::lock_guard<std::mutex> g(gVirtualLock);
  return d && frames ? d->capture.Latest(frames, maxFrames) : 0;
}

uint64_t VirtualWaveOutFramesPlayed(UINT device) {
  VirtualDevice* d = VirtualAt(DIR_OUT, device);
  std::lock_guard<std::mutex> g(gVirtualLock);
  // Keeps counting past the ring's capacity, from the output's latest open.
  return d ? d->capture.total : 0;
}
