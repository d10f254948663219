// Timecode arithmetic: sample counts to SMPTE frames, subframes and labels at the console's
// frame format, with pull-down, drop-frame labels and the start offset, and labels back to
// samples; and the tempo settings that effects are told.
#include "links/links.h"

int32_t gTcFormat = TC_FORMAT_30_NON_DROP;
int32_t gTcNominalFps = 30;
int32_t gTcDropFrame = 0;
int32_t gTcPullDown2997 = 0;
int32_t gTcPullDown23976 = 0;
int32_t gTcStartOffset[5] = {0, 0, 0, 0, 0};
TempoSettings gTempoSettings = {0, 0, 0, 0};
int32_t gTempoMap[TEMPO_MAP_ROWS][TEMPO_MAP_COLUMNS] = {};

namespace {

struct TcFormatInfo {
  uint32_t fps;
  bool drop, pull2997, pull23976;
};
// Indexed by TC_FORMAT_ value; 0 and 7 are no format and read as 30 non-drop.
constexpr TcFormatInfo kTcFormats[9] = {
    {30, false, false, false}, {30, false, false, false}, {30, true, false, false},
    {30, false, true, false},  {30, true, true, false},   {25, false, false, false},
    {24, false, false, false}, {30, false, false, false}, {24, false, false, true},
};

const TcFormatInfo& Info() {
  const int32_t f = gTcFormat;
  return kTcFormats[f >= 0 && f <= 8 ? f : 0];
}
bool PullDown() { return Info().pull2997 || Info().pull23976; }
uint64_t Pulled(uint64_t samples) { return PullDown() ? samples * 999 / 1000 : samples; }

// Drop-frame constants: the labels of an hour, ten minutes and a minute, and the frames that
// remain of them.
constexpr uint64_t DF_LABELS_PER_HOUR = 108000, DF_LABELS_PER_TEN = 18000, DF_LABELS_PER_MINUTE = 1800;
constexpr uint64_t DF_FRAMES_PER_HOUR = 107892, DF_FRAMES_PER_TEN = 17982, DF_FRAMES_PER_MINUTE = 1798;

uint64_t FrameToLabel(uint64_t f) {
  const uint64_t m = (f % DF_FRAMES_PER_HOUR) % DF_FRAMES_PER_TEN;
  return f + 108 * (f / DF_FRAMES_PER_HOUR) + 18 * ((f % DF_FRAMES_PER_HOUR) / DF_FRAMES_PER_TEN) +
         (m < DF_LABELS_PER_MINUTE ? 0 : 2 * ((m - DF_LABELS_PER_MINUTE) / DF_FRAMES_PER_MINUTE) + 2);
}

// The exact inverse of FrameToLabel: every ten minutes hold 18 dropped labels, two at the start
// of each minute but the first.
uint64_t LabelToFrame(uint64_t l) {
  return l - 18 * (l / DF_LABELS_PER_TEN) - 2 * ((l % DF_LABELS_PER_TEN) / DF_LABELS_PER_MINUTE);
}

// The smallest sample count whose count (frames or subframes, `perSecond` of them a second)
// reaches target. The estimate is the exact inverse rounded down, so the search takes a step or
// two; it is bounded all the same.
template <typename Count>
uint64_t SearchUp(uint64_t target, uint64_t perSecond, uint32_t rate, Count count) {
  const uint64_t pulled = (target * rate + perSecond - 1) / perSecond;
  uint64_t d = PullDown() ? pulled * 1000 / 999 : pulled;
  d = d > 0 ? d - 1 : 0;
  for (int step = 0; step < 4096 && count(d) < target; ++step) ++d;
  return d;
}

}  // namespace

uint32_t TcNominalFps() { return Info().fps; }
bool TcDropFrame() { return Info().drop; }

void ApplyTcFormatFlags() {
  const TcFormatInfo& f = Info();
  gTcNominalFps = static_cast<int32_t>(f.fps);
  gTcDropFrame = f.drop;
  gTcPullDown2997 = f.pull2997;
  gTcPullDown23976 = f.pull23976;
}

uint32_t SamplesToFrames(uint64_t samples, uint32_t rate) {
  if (rate == 0) return 0;
  return static_cast<uint32_t>(Pulled(samples) * TcNominalFps() / rate);
}

uint32_t SamplesToSubframes(uint64_t samples, uint32_t rate) {
  if (rate == 0) return 0;
  const uint64_t scaled = Pulled(samples) * TcNominalFps();
  return static_cast<uint32_t>(SUBFRAMES_PER_FRAME * (scaled / rate) + (scaled % rate) * SUBFRAMES_PER_FRAME / rate);
}

void SamplesToTimecode(uint64_t samples, uint32_t rate, SmpteTime* t, int noOffset) {
  *t = SmpteTime{};
  if (rate == 0) return;
  const uint32_t fps = TcNominalFps();
  const uint64_t scaled = Pulled(samples) * fps;
  const uint64_t f = scaled / rate;
  t->totalFrames = static_cast<uint32_t>(f);
  t->subframes = static_cast<uint32_t>((scaled % rate) * SUBFRAMES_PER_FRAME / rate);
  if (TcDropFrame()) {
    const uint64_t l = FrameToLabel(f);
    t->hours = static_cast<uint32_t>(l / DF_LABELS_PER_HOUR);
    t->minutes = static_cast<uint32_t>((l % DF_LABELS_PER_HOUR) / DF_LABELS_PER_MINUTE);
    t->seconds = static_cast<uint32_t>(((l % DF_LABELS_PER_HOUR) % DF_LABELS_PER_MINUTE) / 30);
    t->frames = static_cast<uint32_t>(((l % DF_LABELS_PER_HOUR) % DF_LABELS_PER_MINUTE) % 30);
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
  if (rate == 0) return 0;
  return SearchUp(frames, TcNominalFps(), rate,
                  [rate](uint64_t s) { return static_cast<uint64_t>(Pulled(s) * TcNominalFps() / rate); });
}

uint64_t SubframesToSamples(uint64_t subframes, uint32_t rate) {
  if (rate == 0) return 0;
  return SearchUp(subframes, TcNominalFps() * SUBFRAMES_PER_FRAME, rate,
                  [rate](uint64_t s) { return Pulled(s) * TcNominalFps() * SUBFRAMES_PER_FRAME / rate; });
}

uint64_t TimecodeToSamples(const SmpteTime& t, uint32_t rate) {
  const int64_t fps = TcNominalFps();
  int64_t borrow = 0;
  int64_t f = static_cast<int64_t>(t.frames) - gTcStartOffset[1];
  if (f < 0) f += fps, borrow = 1;
  int64_t s = static_cast<int64_t>(t.seconds) - gTcStartOffset[2] - borrow;
  borrow = 0;
  if (s < 0) s += 60, borrow = 1;
  int64_t m = static_cast<int64_t>(t.minutes) - gTcStartOffset[3] - borrow;
  borrow = 0;
  if (m < 0) m += 60, borrow = 1;
  int64_t h = static_cast<int64_t>(t.hours) - gTcStartOffset[4] - borrow;
  if (h < 0) h += 24;
  // Fields beyond their ranges (a typed 75) still give a position; one that lands before 0 is
  // taken from the day before, and nothing can reach past the 32-bit frame count.
  int64_t total = (h * 3600 + m * 60 + s) * fps + f;
  if (total < 0) total += 24 * 3600 * fps;
  const uint64_t labels = static_cast<uint64_t>(total < 0 ? 0 : total > 0xFFFFFFFFll ? 0xFFFFFFFFll : total);
  const uint64_t frames = TcDropFrame() ? LabelToFrame(labels) : labels;
  return FramesToSamples(frames, rate) + SubframesToSamples(t.subframes, rate);
}
