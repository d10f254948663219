// Timecode arithmetic: sample counts to SMPTE frames, subframes and labels at the console's
// frame format, with pull-down, drop-frame labels and the start offset; and the tempo settings.
#include "links/links.h"

int32_t gTcStartOffset[5] = {0, 0, 0, 0, 0};
TempoSettings gTempoSettings = {0, 0, 0, 0};
int32_t gTempoMap[TEMPO_MAP_ROWS][TEMPO_MAP_COLUMNS] = {};

namespace {
int32_t Format() { return gSyncFrameFormat; }
bool DropFrame() { return Format() == TC_FORMAT_30_DROP || Format() == TC_FORMAT_2997_DROP; }
bool PullDown2997() { return Format() == TC_FORMAT_2997_NON_DROP || Format() == TC_FORMAT_2997_DROP; }
bool PullDown23976() { return Format() == TC_FORMAT_23976_NON_DROP; }
uint64_t Pulled(uint64_t samples) {
  return PullDown2997() || PullDown23976() ? samples * 999 / 1000 : samples;
}
uint64_t FramesOf(uint64_t samples, uint32_t rate) { return Pulled(samples) * TcNominalFps() / rate; }
}  // namespace

uint32_t TcNominalFps() {
  switch (Format()) {
    case TC_FORMAT_25: return 25;
    case TC_FORMAT_24:
    case TC_FORMAT_23976_NON_DROP: return 24;
    default: return 30;
  }
}

uint32_t SamplesToFrames(uint32_t samples, uint32_t rate) {
  if (rate == 0) return 0;
  return static_cast<uint32_t>(FramesOf(samples, rate));
}

uint32_t SamplesToSubframes(uint32_t samples, uint32_t rate) {
  if (rate == 0) return 0;
  const uint64_t scaled = Pulled(samples) * TcNominalFps();
  return static_cast<uint32_t>(SUBFRAMES_PER_FRAME * (scaled / rate) + (scaled % rate) * SUBFRAMES_PER_FRAME / rate);
}

void SamplesToTimecode(uint32_t samples, uint32_t rate, SmpteTime* t, int noOffset) {
  *t = SmpteTime{};
  if (rate == 0) return;
  const uint32_t fps = TcNominalFps();
  const uint64_t scaled = Pulled(samples) * fps;
  const uint64_t f = scaled / rate;
  t->totalFrames = static_cast<uint32_t>(f);
  t->subframes = static_cast<uint32_t>((scaled % rate) * SUBFRAMES_PER_FRAME / rate);
  if (DropFrame()) {
    const uint64_t m = (f % 107892) % 17982;
    const uint64_t l = f + 108 * (f / 107892) + 18 * ((f % 107892) / 17982) + (m < 1800 ? 0 : 2 * ((m - 1800) / 1798) + 2);
    t->hours = static_cast<uint32_t>(l / 108000);
    t->minutes = static_cast<uint32_t>((l % 108000) / 1800);
    t->seconds = static_cast<uint32_t>(((l % 108000) % 1800) / 30);
    t->frames = static_cast<uint32_t>(((l % 108000) % 1800) % 30);
  } else {
    t->hours = static_cast<uint32_t>(f / (fps * 3600));
    t->minutes = static_cast<uint32_t>((f % (fps * 3600)) / (fps * 60));
    t->seconds = static_cast<uint32_t>((f % (fps * 60)) / fps);
    t->frames = static_cast<uint32_t>(f % fps);
  }
  if (noOffset) return;
  uint32_t carry = 0;
  t->frames += static_cast<uint32_t>(gTcStartOffset[1]);
  if (t->frames >= fps) t->frames -= fps, carry = 1;
  t->seconds += static_cast<uint32_t>(gTcStartOffset[2]) + carry;
  carry = 0;
  if (t->seconds >= 60) t->seconds -= 60, carry = 1;
  t->minutes += static_cast<uint32_t>(gTcStartOffset[3]) + carry;
  carry = 0;
  if (t->minutes >= 60) t->minutes -= 60, carry = 1;
  t->hours += static_cast<uint32_t>(gTcStartOffset[4]) + carry;
  if (t->hours >= 24) t->hours -= 24;
}

uint64_t FramesToSamples(uint64_t frames, uint32_t rate) {
  const uint32_t fps = TcNominalFps();
  uint64_t d = frames * rate / fps;
  if (PullDown2997() || PullDown23976()) d = d * 1001 / 1000;
  // The estimate never lies past the answer; a few steps up find it.
  for (int step = 0; step < 1000000 && FramesOf(d, rate) < frames; ++step) ++d;
  return d;
}
