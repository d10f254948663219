// ALSA PCM devices as wave devices: each PCM device of a sound card (through the plug layer,
// which converts what the card lacks) and each PCM named in the settings is one stereo device.
// Buffers are moved in period mode with non-blocking transfers, so a reset or close is never
// held up by the device; a device that takes data faster than real time (the null PCM) is held
// to the clock.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdio>

#include "audio/audio_internal.h"

namespace kuv::audio {
namespace {

// Turns wave buffers into ALSA reads and writes behind the function table gAlsaBackend.
// AlsaListDevices stores one device list per direction; Open picks a PCM from it by index,
// configures it and hangs an AlsaState on the stream. Transfer then moves one buffer per call and
// adds its frames to framesDone, from which the next clock wait is worked out. Start only raises a
// flag that the next Transfer acts on, and Close frees the state. abortGen and quit are read under
// the stream's mutex.
constexpr snd_pcm_uframes_t PERIOD_FRAMES = 256;
constexpr unsigned PERIODS = 4;
constexpr int WAIT_MS = 20;

std::mutex gAlsaListLock;
std::vector<AlsaDevice> gAlsaDevices[2];

// Owned by the stream through backendState, from a successful Open until Close. restart is atomic
// so that Start can set it without a lock while Transfer tests and clears it.
struct AlsaState {
  snd_pcm_t* pcm = nullptr;
  // The size ALSA granted, which can differ from the 1024 frames (4 periods of 256) that Open asks
  // for.
  snd_pcm_uframes_t bufferFrames = 0;
  std::atomic<bool> restart{false};
};

// ALSA's default handler prints to stderr; this one drops the message. The handler is global to
// the library, not tied to one PCM.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_format_t PcmFormat(const StreamFormat& f) {
  if (f.containerBytes == 2) return SND_PCM_FORMAT_S16_LE;
  // Packed samples of three bytes, not 24 bits in a four-byte container. Sizes other than 2 and 3
  // fall through to 32 bits.
  if (f.containerBytes == 3) return SND_PCM_FORMAT_S24_3LE;
  return SND_PCM_FORMAT_S32_LE;
}

MMRESULT Open(Stream& s) {
  std::string pcmName;
  {
    // The name is copied out so that the lock is not held during snd_pcm_open. The index is
    // checked under the same lock because AlsaListDevices can replace the list with a shorter one.
    std::lock_guard<std::mutex> g(gAlsaListLock);
    const auto& list = gAlsaDevices[s.dir];
    if (s.entry.backendIndex < 0 || static_cast<size_t>(s.entry.backendIndex) >= list.size()) return MMSYSERR_BADDEVICEID;
    pcmName = list[s.entry.backendIndex].pcm;
  }
  snd_pcm_t* pcm = nullptr;
  const int e = snd_pcm_open(&pcm, pcmName.c_str(), s.dir == DIR_OUT ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                             SND_PCM_NONBLOCK);
  // With SND_PCM_NONBLOCK a PCM in use fails at once with -EBUSY instead of waiting for its owner.
  if (e < 0) return e == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_NODRIVER;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = s.format.rate;
  snd_pcm_uframes_t period = PERIOD_FRAMES;
  snd_pcm_uframes_t buffer = PERIOD_FRAMES * PERIODS;
  int dir = 0;
  // Format, channels and rate must match exactly, as Transfer does no conversion. Period and
  // buffer size are only wishes: the _near calls write the granted values back into period and
  // buffer.
  const bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                  snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                  snd_pcm_hw_params_set_format(pcm, hw, PcmFormat(s.format)) >= 0 &&
                  snd_pcm_hw_params_set_channels(pcm, hw, s.format.channels) >= 0 &&
                  snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) >= 0 &&
                  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir) >= 0 &&
                  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 && snd_pcm_hw_params(pcm, hw) >= 0;
  if (!ok) {
    snd_pcm_close(pcm);
    return WAVERR_BADFORMAT;
  }
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(pcm, sw) >= 0) {
    // Playback starts by itself once one period is queued, and capture starts with the first read,
    // so no explicit snd_pcm_start is needed.
    snd_pcm_sw_params_set_start_threshold(pcm, sw, s.dir == DIR_OUT ? period : 1);
    // snd_pcm_wait in Transfer then wakes when a whole period can be moved, not for each single
    // frame.
    snd_pcm_sw_params_set_avail_min(pcm, sw, period);
    snd_pcm_sw_params(pcm, sw);
  }
  snd_pcm_prepare(pcm);
  auto* st = new AlsaState;
  st->pcm = pcm;
  st->bufferFrames = buffer;
  s.backendState = st;
  return MMSYSERR_NOERROR;
}

void Close(Stream& s) {
  auto* st = static_cast<AlsaState*>(s.backendState);
  if (st == nullptr) return;
  snd_pcm_drop(st->pcm);
  snd_pcm_close(st->pcm);
  delete st;
  s.backendState = nullptr;
}

void Start(Stream& s) {
  if (auto* st = static_cast<AlsaState*>(s.backendState)) st->restart = true;
}

bool Aborted(Stream& s, uint32_t generation) {
  std::lock_guard<std::mutex> g(s.m);
  return s.abortGen != generation || s.quit;
}

bool Transfer(Stream& s, WAVEHDR* h, bool) {
  auto* st = static_cast<AlsaState*>(s.backendState);
  uint32_t generation;
  {
    std::lock_guard<std::mutex> g(s.m);
    generation = s.abortGen;
  }
  // The drop and prepare requested by Start happen here, so they cannot cut into a running read or
  // write. exchange clears the flag, giving one restart however often Start was called.
  if (st->restart.exchange(false)) {
    snd_pcm_drop(st->pcm);
    snd_pcm_prepare(st->pcm);
  }
  // Bytes beyond the last whole frame are left out: 1026 bytes at blockAlign 4 give 256 frames.
  // With bufferFrames 1024, framesDone 2048 and 512 frames, playback below holds until frame 1536
  // and capture until frame 2560.
  const uint32_t frames = h->dwBufferLength / s.format.blockAlign;
  // Capture waits for its buffer's time first; playback may run ahead by the device's buffer.
  const uint64_t hold = s.dir == DIR_OUT ? (frames + s.framesDone > st->bufferFrames ? frames + s.framesDone - st->bufferFrames : 0)
                                         : s.framesDone + frames;
  if (s.dir == DIR_IN) {
    std::unique_lock<std::mutex> lock(s.m);
    if (!WaitForClock(s, lock, hold, generation)) return false;
  }
  uint8_t* p = reinterpret_cast<uint8_t*>(h->lpData);
  uint32_t left = frames;
  // Counts failures in a row, as progress sets it back to 0. An error that cannot be recovered
  // ends the loop at once; otherwise the 51st failure does.
  int failures = 0;
  while (left > 0) {
    if (Aborted(s, generation)) return false;
    const snd_pcm_sframes_t r = s.dir == DIR_OUT ? snd_pcm_writei(st->pcm, p, left) : snd_pcm_readi(st->pcm, p, left);
    if (r > 0) {
      p += static_cast<size_t>(r) * s.format.blockAlign;
      left -= static_cast<uint32_t>(r);
      failures = 0;
    } else if (r == -EAGAIN || r == 0) {
      // Waiting at most WAIT_MS keeps the abort check at the top of the loop coming round even if
      // the device never becomes ready.
      snd_pcm_wait(st->pcm, WAIT_MS);
    } else if (snd_pcm_recover(st->pcm, static_cast<int>(r), 1) < 0 || ++failures > 50) {
      // A device that keeps failing is given up for this buffer: silence, on the clock.
      std::fill(p, p + static_cast<size_t>(left) * s.format.blockAlign, uint8_t{0});
      break;
    }
  }
  if (s.dir == DIR_OUT) {
    std::unique_lock<std::mutex> lock(s.m);
    if (!WaitForClock(s, lock, hold, generation)) return false;
  } else {
    h->dwBytesRecorded = frames * s.format.blockAlign;
  }
  std::lock_guard<std::mutex> g(s.m);
  // Reached only by a completed buffer; the aborted paths return false earlier and leave the count
  // alone.
  s.framesDone += frames;
  return true;
}

DWORD Message(Stream&, UINT, DWORD_PTR, DWORD_PTR) { return MMSYSERR_NOTSUPPORTED; }

}  // namespace

const Backend gAlsaBackend = {Open, Close, Start, Transfer, Message};

std::vector<AlsaDevice> AlsaListDevices(Direction dir, bool cards, const std::vector<std::string>& extraPcms) {
  snd_lib_error_set_handler(QuietErrors);
  std::vector<AlsaDevice> out;
  const snd_pcm_stream_t stream = dir == DIR_OUT ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
  int card = -1;
  // With cards false the loop is skipped and only the extra PCMs are listed. snd_card_next sets
  // card to -1 after the last card.
  while (cards && snd_card_next(&card) >= 0 && card >= 0) {
    char hw[32];
    std::snprintf(hw, sizeof(hw), "hw:%d", card);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, hw, 0) < 0) continue;
    snd_ctl_card_info_t* info;
    snd_ctl_card_info_alloca(&info);
    const char* cardId = snd_ctl_card_info(ctl, info) >= 0 ? snd_ctl_card_info_get_id(info) : "Card";
    std::string id = cardId;
    int device = -1;
    while (snd_ctl_pcm_next_device(ctl, &device) >= 0 && device >= 0) {
      snd_pcm_info_t* pi;
      snd_pcm_info_alloca(&pi);
      snd_pcm_info_set_device(pi, device);
      snd_pcm_info_set_subdevice(pi, 0);
      snd_pcm_info_set_stream(pi, stream);
      // Fails for a device that lacks the wanted direction, so a playback-only device stays out of
      // the capture list.
      if (snd_ctl_pcm_info(ctl, pi) < 0) continue;
      char name[64];
      std::snprintf(name, sizeof(name), "%s %d: %s", id.c_str(), device, snd_pcm_info_get_name(pi));
      char pcm[32];
      std::snprintf(pcm, sizeof(pcm), "plughw:%d,%d", card, device);
      // Card 0, device 3 becomes "plughw:0,3". The shown name is cut to 31 characters, which with
      // a terminator fills the 32-character name field of the wave API.
      out.push_back({std::string(name).substr(0, 31), pcm});
    }
    snd_ctl_close(ctl);
  }
  for (const std::string& p : extraPcms) out.push_back({("ALSA " + p).substr(0, 31), p});
  std::lock_guard<std::mutex> g(gAlsaListLock);
  // Open indexes this copy, so its order must stay the same as that of the returned list.
  gAlsaDevices[dir] = out;
  return out;
}

}  // namespace kuv::audio
