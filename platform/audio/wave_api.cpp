// The wave device calls: the device list, open streams and their handles, the queue of
// buffers, and the driver thread that plays or records them in order and reports each one
// done through the callback.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/audio_internal.h"
#include "win32_audio_testing.h"

namespace kuv::audio {
namespace {

// Serves the wave calls by checking each handle against gStreams and passing buffers through the
// stream's queue to a driver thread, which has the backend move them one at a time and hands them
// back through the callback. Virtual streams opened in stepped mode have no thread;
// VirtualWaveStep does that work on the caller's thread. gListLock guards the device list and the
// live streams, and Stream::m a stream's queue and run state. Callbacks run with neither held, so
// they can queue the next buffer. A header must be prepared before it is queued, and a stream
// closes only when its queue is empty.
constexpr uint32_t STREAM_MAGIC = 0x57415645;  // "WAVE"

std::mutex gListLock;  // device list and the live streams
bool gListBuilt = false;
std::vector<DeviceEntry> gDevices[2];
std::vector<Stream*> gStreams;
bool gStepped = false;

// Empty parts are dropped, so "a,,b" gives a and b, and null gives an empty list.
std::vector<std::string> SplitCommas(const char* text) {
  std::vector<std::string> out;
  if (text == nullptr) return out;
  std::string cur;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == 0) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      if (*p == 0) break;
    } else {
      cur += *p;
    }
  }
  return out;
}

bool gSystemOverride = false;  // tests chose the system devices
bool gOverrideCards = false;
std::string gOverridePcms;

// Call with gListLock held; the virtual device calls inside take gVirtualLock, so the order is
// list lock first. ALSA devices must come before virtual ones, because VirtualAt finds a virtual
// device by counting back from the end of the list.
void BuildListLocked() {
  const char* cards = std::getenv("KUV_ALSA_CARDS");
  // Sound cards are listed unless the variable is exactly "0"; an unset variable means yes.
  const bool useCards = gSystemOverride ? gOverrideCards : cards == nullptr || std::strcmp(cards, "0") != 0;
  const std::vector<std::string> pcms =
      SplitCommas(gSystemOverride ? gOverridePcms.c_str() : std::getenv("KUV_ALSA_PCMS"));
  for (int d = 0; d < 2; ++d) {
    gDevices[d].clear();
    const std::vector<AlsaDevice> alsa = AlsaListDevices(static_cast<Direction>(d), useCards, pcms);
    for (size_t i = 0; i < alsa.size(); ++i)
      gDevices[d].push_back({alsa[i].name.substr(0, 31), BACKEND_ALSA, static_cast<int>(i)});
    const int n = VirtualDeviceCount(static_cast<Direction>(d));
    for (int i = 0; i < n; ++i)
      gDevices[d].push_back({VirtualDeviceName(static_cast<Direction>(d), i).substr(0, 31), BACKEND_VIRTUAL, i});
  }
  gListBuilt = true;
}

void EnsureList() {
  std::lock_guard<std::mutex> g(gListLock);
  if (gListBuilt) return;
  const char* count = std::getenv("KUV_VIRTUAL_DEVICES");
  // Eight devices per direction when the variable is unset. Text that is not a number gives 0,
  // hence no virtual devices.
  VirtualDevicesInit(count ? std::atoi(count) : 8, std::getenv("KUV_VIRTUAL_INPUT"));
  BuildListLocked();
}

Stream* Lookup(HANDLE h) {
  std::lock_guard<std::mutex> g(gListLock);
  // The handle is compared with live pointers before magic is read, so a stale or invented handle
  // is rejected without being dereferenced.
  for (Stream* s : gStreams)
    if (s == h && s->magic == STREAM_MAGIC) return s;
  return nullptr;
}

const Backend* BackendOf(BackendKind k) { return k == BACKEND_ALSA ? &gAlsaBackend : &gVirtualBackend; }

// Lets ResetStream recognise a call made from inside a callback. A stepped stream has no thread,
// so the answer there is false.
bool OnDriverThread(const Stream& s) { return s.thread.joinable() && std::this_thread::get_id() == s.threadId; }

// Marks a header returned and reports it (s.m not held).
void ReturnHeader(Stream& s, WAVEHDR* h) {
  // The flags change before the callback runs, so the callback finds the header done and can queue
  // it again at once.
  h->dwFlags = (h->dwFlags & ~static_cast<DWORD>(WHDR_INQUEUE)) | WHDR_DONE;
  if (s.callback)
    s.callback(static_cast<HANDLE>(&s), s.dir == DIR_OUT ? MM_WOM_DONE : MM_WIM_DATA, s.instance,
               reinterpret_cast<DWORD_PTR>(h), 0);
}

void DriverThread(Stream* sp) {
  Stream& s = *sp;
  std::unique_lock<std::mutex> lock(s.m);
  while (!s.quit) {
    // While Pilvo runs, the buffer queue is not served. The loop looks at the clock about every
    // 500 microseconds, or 24 frames at 48000 Hz, and moves what has come due, at most 65536
    // frames per step.
    if (s.pilvoGo) {
      const uint64_t due = static_cast<uint64_t>(
          std::chrono::duration<double>(Clock::now() - s.clockStart).count() * s.format.rate);
      if (due > s.pilvoPos) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - s.pilvoPos, 1u << 16));
        // Released because the step copies audio and takes gVirtualLock; other calls can use the
        // stream meanwhile.
        lock.unlock();
        VirtualPilvoTick(s, n);
        lock.lock();
      }
      s.cv.wait_for(lock, std::chrono::microseconds(500));
      continue;
    }
    if (!s.running || s.queue.empty()) {
      // After an empty queue the clock starts afresh with the next buffer. Otherwise the idle time
      // would count as elapsed, and new buffers would rush through to catch up.
      if (s.queue.empty()) s.starved = true;
      s.cv.wait(lock);
      continue;
    }
    if (s.starved) {
      s.starved = false;
      s.clockStart = Clock::now();
      s.framesDone = 0;
    }
    WAVEHDR* h = s.queue.front();
    // The header stays at the front of the queue during the transfer, so a close is still refused.
    // busy tells ResetStream to wait until the backend has let go of the buffer.
    s.busy = true;
    lock.unlock();
    const bool complete = s.backend->transfer(s, h, true);
    lock.lock();
    s.busy = false;
    // An interrupted buffer stays queued and is moved from its beginning when the stream runs
    // again. The notification wakes a reset that is waiting for busy to clear.
    if (!complete || s.queue.empty() || s.queue.front() != h) {
      s.cv.notify_all();
      continue;
    }
    s.queue.pop_front();
    // The header has left the queue by now, so inCallback is what shows a reset from another
    // thread that a buffer is still being returned.
    s.inCallback = true;
    lock.unlock();
    ReturnHeader(s, h);
    lock.lock();
    s.inCallback = false;
    s.cv.notify_all();
  }
}

template <typename H>
MMRESULT OpenStream(Direction dir, H* out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  EnsureList();
  if (format == nullptr) return MMSYSERR_INVALPARAM;
  DeviceEntry entry;
  {
    std::lock_guard<std::mutex> g(gListLock);
    // Also refuses WAVE_MAPPER, whose value lies beyond the end of the list; there is no default
    // device.
    if (device >= gDevices[dir].size()) return MMSYSERR_BADDEVICEID;
    entry = gDevices[dir][device];
  }
  const DWORD kind = flags & 0x00070000;
  // Only a function callback or none is supported; window, thread and event callbacks are refused.
  if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  Stream* s = new Stream;
  s->dir = dir;
  s->device = device;
  s->entry = entry;
  s->backend = BackendOf(entry.backend);
  bool extensible = false;
  // Must precede the backend's open, which reads the described format from the stream.
  if (!DescribeFormat(format, &s->format, &extensible)) {
    delete s;
    return WAVERR_BADFORMAT;
  }
  s->extensible = extensible;
  const MMRESULT r = s->backend->open(*s);
  // A query goes through a real backend open and then closes it, so it gets the same answer as an
  // open would. It needs no place for a handle, which is why out is checked later.
  if (r != MMSYSERR_NOERROR || (flags & WAVE_FORMAT_QUERY)) {
    if (r == MMSYSERR_NOERROR) s->backend->close(*s);
    delete s;
    return r;
  }
  if (out == nullptr) {
    s->backend->close(*s);
    delete s;
    return MMSYSERR_INVALPARAM;
  }
  s->callback = kind == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVECALLBACK>(callback) : nullptr;
  s->instance = instance;
  // Fixed at open: switching stepped mode later does not change streams that already exist.
  s->stepped = entry.backend == BACKEND_VIRTUAL && gStepped;
  s->running = dir == DIR_OUT;  // outputs play as soon as buffers arrive; inputs wait for start
  s->magic = STREAM_MAGIC;
  {
    std::lock_guard<std::mutex> g(gListLock);
    gStreams.push_back(s);
  }
  if (!s->stepped) {
    // Started last, when the stream's settings are complete, because the thread reads them at
    // once.
    s->thread = std::thread(DriverThread, s);
    s->threadId = s->thread.get_id();
  }
  *out = reinterpret_cast<H>(s);
  return MMSYSERR_NOERROR;
}

// Stops the stream and returns every queued buffer.
MMRESULT ResetStream(Stream& s) {
  std::deque<WAVEHDR*> returned;
  {
    std::unique_lock<std::mutex> lock(s.m);
    // Order matters here: stop the stream and bump abortGen so that a clock wait ends, let the
    // driver thread finish with its buffer, and only then take the queue.
    s.running = false;
    s.pilvoGo = false;
    ++s.abortGen;
    s.cv.notify_all();
    // Called from a callback, this would wait for that same callback to end, so the driver thread
    // skips the wait.
    if (!OnDriverThread(s)) s.cv.wait(lock, [&] { return !s.busy && !s.inCallback; });
    returned.swap(s.queue);
    s.starved = true;
  }
  // Returned in queue order after the lock is released, because the callback may call back into
  // the stream.
  for (WAVEHDR* h : returned) ReturnHeader(s, h);
  return MMSYSERR_NOERROR;
}

MMRESULT CloseStream(HANDLE h) {
  Stream* s = Lookup(h);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> g(s->m);
    // Refused before anything changes, so the program can reset the stream and close it again.
    if (!s->queue.empty()) return WAVERR_STILLPLAYING;
    s->quit = true;
    s->running = false;
    s->pilvoGo = false;
    ++s->abortGen;
    s->cv.notify_all();
  }
  {
    std::lock_guard<std::mutex> g(gListLock);
    // Removed from the list before the join and the delete, so new lookups of the handle fail
    // while the stream is being taken down.
    gStreams.erase(std::remove(gStreams.begin(), gStreams.end(), s), gStreams.end());
    s->magic = 0;
  }
  // Joined with no lock held: the thread needs s.m to leave its loop, and a callback still running
  // may need gListLock. After this no transfer is under way, so the backend can be closed.
  if (s->thread.joinable()) s->thread.join();
  s->backend->close(*s);
  delete s;
  return MMSYSERR_NOERROR;
}

MMRESULT Prepare(HANDLE h, LPWAVEHDR header, UINT size, bool prepare) {
  Stream* s = Lookup(h);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(s->m);
  if (prepare) {
    if (header->lpData == nullptr) return MMSYSERR_INVALPARAM;
    header->dwFlags |= WHDR_PREPARED;
  } else {
    // A queued header still belongs to the stream. One that is not queued can be unprepared
    // repeatedly without error.
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT Queue(HANDLE h, LPWAVEHDR header, UINT size) {
  Stream* s = Lookup(h);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(s->m);
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return MMSYSERR_INVALPARAM;
  // At least one whole frame is required: with 4-byte frames, a length of 3 is refused.
  if (header->dwBufferLength < s->format.blockAlign) return MMSYSERR_INVALPARAM;
  header->dwFlags = (header->dwFlags & ~static_cast<DWORD>(WHDR_DONE)) | WHDR_INQUEUE;
  // An input buffer returned by a reset before it was filled therefore reports zero bytes.
  header->dwBytesRecorded = 0;
  s->queue.push_back(header);
  s->cv.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT SetRunning(HANDLE h, bool run) {
  Stream* s = Lookup(h);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> g(s->m);
    // Repeating the current state must not reach the lines below, as marking the stream starved
    // would restart its clock in the middle of playing.
    if (s->running == run) return MMSYSERR_NOERROR;
    s->running = run;
    // Ends the clock wait of the buffer being moved; that buffer remains first in the queue.
    if (!run) ++s->abortGen;
    // The time spent stopped must not count as played, so the next buffer starts a new clock.
    s->starved = true;
    s->cv.notify_all();
  }
  if (run) s->backend->start(*s);
  return MMSYSERR_NOERROR;
}

MMRESULT Caps(Direction dir, UINT_PTR device, char* name, DWORD* formats, WORD* channels) {
  EnsureList();
  std::lock_guard<std::mutex> g(gListLock);
  if (device >= gDevices[dir].size()) return MMSYSERR_BADDEVICEID;
  std::snprintf(name, 32, "%s", gDevices[dir][device].name.c_str());
  *formats = 0;
  *channels = 2;
  return MMSYSERR_NOERROR;
}

}  // namespace

bool WaitForClock(Stream& s, std::unique_lock<std::mutex>& lock, uint64_t framesDue, uint32_t generation) {
  // Measured from the clock's start and not from the previous buffer, so timing errors do not add
  // up: frame 96000 at 48000 Hz is due 2 seconds after the start.
  const auto due = s.clockStart + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(static_cast<double>(framesDue) / s.format.rate));
  while (s.abortGen == generation && !s.quit) {
    // Each queued buffer also wakes this wait, so anything but a timeout goes round again. The
    // abort is checked once more after a timeout, since it may have come while the lock was being
    // regained.
    if (s.cv.wait_until(lock, due) == std::cv_status::timeout) return s.abortGen == generation && !s.quit;
  }
  return false;
}

void ForEachStream(void (*fn)(Stream& s, void* context), void* context) {
  std::vector<Stream*> all;
  {
    std::lock_guard<std::mutex> g(gListLock);
    // Works on a copy so that fn runs without gListLock and can take the streams' own locks.
    all = gStreams;
  }
  for (Stream* s : all) fn(*s, context);
}

// The stepping seams reach streams by device number.
Stream* FindOpenStream(Direction dir, UINT device) {
  std::lock_guard<std::mutex> g(gListLock);
  // If a device is open more than once, the stream opened first is found.
  for (Stream* s : gStreams)
    if (s->dir == dir && s->device == device) return s;
  return nullptr;
}

void RebuildDeviceList(bool fromSettings) {
  std::lock_guard<std::mutex> g(gListLock);
  if (fromSettings) {
    const char* count = std::getenv("KUV_VIRTUAL_DEVICES");
    VirtualDevicesInit(count ? std::atoi(count) : 8, std::getenv("KUV_VIRTUAL_INPUT"));
  }
  // Open streams hold their own copy of the device entry, so a rebuild does not rename or move
  // them.
  BuildListLocked();
}

void EnsureDeviceList() { EnsureList(); }

bool VirtualAudioStepped() { return gStepped; }

}  // namespace kuv::audio

using namespace kuv::audio;

const GUID KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

UINT waveOutGetNumDevs() {
  EnsureList();
  std::lock_guard<std::mutex> g(gListLock);
  return static_cast<UINT>(gDevices[DIR_OUT].size());
}
UINT waveInGetNumDevs() {
  EnsureList();
  std::lock_guard<std::mutex> g(gListLock);
  return static_cast<UINT>(gDevices[DIR_IN].size());
}

MMRESULT waveOutGetDevCaps(UINT_PTR device, WAVEOUTCAPSA* caps, UINT capsSize) {
  if (caps == nullptr || capsSize < sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
  // Cleared before the device number is checked, so a bad number still leaves the caller with
  // zeros.
  std::memset(caps, 0, sizeof(*caps));
  caps->dwSupport = 0;
  return Caps(DIR_OUT, device, caps->szPname, &caps->dwFormats, &caps->wChannels);
}
MMRESULT waveInGetDevCaps(UINT_PTR device, WAVEINCAPSA* caps, UINT capsSize) {
  if (caps == nullptr || capsSize < sizeof(WAVEINCAPSA)) return MMSYSERR_INVALPARAM;
  std::memset(caps, 0, sizeof(*caps));
  return Caps(DIR_IN, device, caps->szPname, &caps->dwFormats, &caps->wChannels);
}

MMRESULT waveOutOpen(LPHWAVEOUT out, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  return OpenStream(DIR_OUT, out, device, format, callback, instance, flags);
}
MMRESULT waveInOpen(LPHWAVEIN in, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  return OpenStream(DIR_IN, in, device, format, callback, instance, flags);
}
MMRESULT waveOutClose(HWAVEOUT out) { return CloseStream(out); }
MMRESULT waveInClose(HWAVEIN in) { return CloseStream(in); }
MMRESULT waveOutPrepareHeader(HWAVEOUT out, LPWAVEHDR h, UINT size) { return Prepare(out, h, size, true); }
MMRESULT waveOutUnprepareHeader(HWAVEOUT out, LPWAVEHDR h, UINT size) { return Prepare(out, h, size, false); }
MMRESULT waveInPrepareHeader(HWAVEIN in, LPWAVEHDR h, UINT size) { return Prepare(in, h, size, true); }
MMRESULT waveInUnprepareHeader(HWAVEIN in, LPWAVEHDR h, UINT size) { return Prepare(in, h, size, false); }
MMRESULT waveOutWrite(HWAVEOUT out, LPWAVEHDR h, UINT size) { return Queue(out, h, size); }
MMRESULT waveInAddBuffer(HWAVEIN in, LPWAVEHDR h, UINT size) { return Queue(in, h, size); }
MMRESULT waveOutPause(HWAVEOUT out) { return SetRunning(out, false); }
MMRESULT waveOutRestart(HWAVEOUT out) { return SetRunning(out, true); }
MMRESULT waveInStart(HWAVEIN in) { return SetRunning(in, true); }
MMRESULT waveInStop(HWAVEIN in) { return SetRunning(in, false); }

MMRESULT waveOutReset(HWAVEOUT out) {
  Stream* s = Lookup(out);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  bool wasRunning;
  {
    std::lock_guard<std::mutex> g(s->m);
    // ResetStream clears running, so the state has to be read beforehand.
    wasRunning = s->running;
  }
  ResetStream(*s);
  // A reset keeps the pause state: buffers written next play unless the output is paused.
  std::lock_guard<std::mutex> g(s->m);
  s->running = wasRunning;
  return MMSYSERR_NOERROR;
}
MMRESULT waveInReset(HWAVEIN in) {
  Stream* s = Lookup(in);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  // Unlike an output, an input stays stopped after a reset and records again only after
  // waveInStart.
  return ResetStream(*s);
}

DWORD waveOutMessage(HWAVEOUT out, UINT message, DWORD_PTR p1, DWORD_PTR p2) {
  Stream* s = Lookup(out);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  return s->backend->message(*s, message, p1, p2);
}
DWORD waveInMessage(HWAVEIN in, UINT message, DWORD_PTR p1, DWORD_PTR p2) {
  Stream* s = Lookup(in);
  if (s == nullptr) return MMSYSERR_INVALHANDLE;
  return s->backend->message(*s, message, p1, p2);
}

// ---- Seams ----
void VirtualAudioSetStepped(BOOL stepped) { gStepped = stepped != 0; }

void AudioRefreshDevices() { RebuildDeviceList(true); }

void AudioSelectSystemDevices(BOOL cards, const char* pcms) {
  {
    // Released before the rebuild, which takes the same lock. The override then replaces the
    // environment settings in each later rebuild.
    std::lock_guard<std::mutex> g(gListLock);
    gSystemOverride = true;
    gOverrideCards = cards != 0;
    gOverridePcms = pcms ? pcms : "";
  }
  RebuildDeviceList(true);
}

UINT VirtualWaveStep(BOOL input, UINT device, UINT count) {
  Stream* s = FindOpenStream(input ? DIR_IN : DIR_OUT, device);
  // Streams with a driver thread are refused, because two callers would then compete for one
  // queue.
  if (s == nullptr || !s->stepped) return 0;
  UINT done = 0;
  while (done < count) {
    WAVEHDR* h = nullptr;
    {
      std::lock_guard<std::mutex> g(s->m);
      // Checked before each buffer, so a callback that pauses the stream ends the stepping early,
      // and one that queues its buffer again keeps it going until count is reached.
      if (!s->running || s->queue.empty()) break;
      h = s->queue.front();
      s->queue.pop_front();
    }
    // Not paced, so the buffer moves at once and the stream clock is not used.
    s->backend->transfer(*s, h, false);
    ReturnHeader(*s, h);
    ++done;
  }
  return done;
}
