// Meter accumulation on the mix thread: absolute peaks over fixed meter intervals, the short and
// tall meter scales with their falling ballistics, clip latches and the meter rings the display
// thread reads.
#include <array>
#include <atomic>
#include <cstdint>

#include "engine/mix/mix.h"
#include "model/model.h"

// Folds the stage's audio into per-meter peaks and queues finished readings for the display.
// AccumulateMeter adds frames to a MeterRecord until an interval is full, turns the peaks into
// heights on two scales with Height, lets them drop gradually with Fall and hands the result to
// WriteEntry. Each record's ring has this code as writer and the display pass as reader, with
// offsets and entry times exchanged through acquire and release accesses. DecayMeter and
// ClearMeterClip change the same records from outside that loop.
uint32_t gShortMeterFall = 4;
uint32_t gTallMeterFall = 8;
int32_t gFullMeterActive = 1;
int32_t gOtherMeterActive = 1;
// A value of 0 or more keeps that meter index accumulating in all mixers, not just the current
// one; -1 turns this off.
int32_t gMonFChannel = -1;
uint32_t gRemoteMeterMixers = 0;

// Must ascend, because Height stops at the first row that is not below the peak.
const int32_t gShortMeterScale[SHORT_METER_ENTRIES] = {
    0,       8747,    10194,   11642,   13090,   14538,   15986,   17434,   20321,   23206,   26091,
    28976,   31861,   34746,   40499,   46249,   51999,   57749,   63499,   69249,   80708,   92169,
    103630,  115091,  126552,  138013,  159475,  180936,  202397,  223858,  245319,  266780,  310932,
    355084,  399236,  443388,  487540,  531692,  619688,  707683,  795678,  883673,  971668,  1059663,
    1098594, 1137521, 1176448, 1215375, 1254302, 1293229, 1332156, 1384147, 1436130, 1488113, 1540096,
    1592079, 1644062, 1696045, 1748028, 1800011, 1851994, 1903977, 1955960, 2007943, 2059926, 2111909,
    2193939, 2275963, 2357987, 2440011, 2522035, 2604059, 2686083, 2768107, 2850131, 2932155, 3014179,
    3096203, 3178227, 3260251, 3342275, 3486735, 3631195, 3775655, 3920115, 4064575, 4209035, 4454895,
    4700752, 4946609, 5192466, 5438323, 5684180, 5930037, 6175894, 6421751, 6667608, 6913465, 7159322,
    7405179, 7651036, 7896893, 8142750, 8388607,
};

namespace {

struct ScaleRow {
  int index;
  int32_t threshold;
};

// The anchors of the tall scale (index, threshold), about whole decibels below full scale.
constexpr ScaleRow kTallAnchors[] = {
    {0, 0},         {1, 8747},      {16, 17434},    {32, 34746},    {48, 69249},    {64, 138013},
    {80, 266780},   {96, 531692},   {112, 1059663}, {128, 1332156}, {144, 1492780}, {152, 1677085},
    {160, 2111909}, {168, 2367050}, {176, 2658354}, {184, 2979627}, {192, 3342275}, {200, 3752771},
    {208, 4209035}, {215, 4722175}, {224, 5298850}, {232, 5947106}, {240, 6671850}, {247, 7485503},
    {255, 8388607},
};
// Rows of the tall scale that hold a value of their own between the anchors.
constexpr ScaleRow kTallPinned[] = {
    {2, 9328}, {3, 9907}, {33, 36909}, {129, 1342195}, {254, 8275719}, {256, 0},
};

// Evenly spaced between anchors, to the nearest integer; then the pinned rows.
constexpr std::array<int32_t, TALL_METER_ENTRIES> BuildTallScale() {
  std::array<int32_t, TALL_METER_ENTRIES> t{};
  for (size_t a = 0; a + 1 < std::size(kTallAnchors); ++a) {
    const ScaleRow lo = kTallAnchors[a], hi = kTallAnchors[a + 1];
    const int64_t span = hi.index - lo.index, rise = int64_t{hi.threshold} - lo.threshold;
    // The added span rounds to nearest: between rows 1 and 16 span is 15 and rise 8687, so row 4
    // gets 8747 + (2 * 8687 * 3 + 15) / 30 = 10484. Neighbouring segments both write their shared
    // anchor, with the same value.
    for (int i = lo.index; i <= hi.index; ++i)
      t[static_cast<size_t>(i)] = static_cast<int32_t>(lo.threshold + (2 * rise * (i - lo.index) + span) / (2 * span));
  }
  // Has to follow the interpolation, which would overwrite rows such as 2 and 254. Row 256 lies
  // past the last anchor and breaks the ascending order; Height gets to it just for peaks above
  // 8388607.
  for (const ScaleRow& p : kTallPinned) t[static_cast<size_t>(p.index)] = p.threshold;
  return t;
}

}  // namespace

constexpr std::array<int32_t, TALL_METER_ENTRIES> gTallMeterScale = BuildTallScale();
static_assert(gTallMeterScale[16] == 17434 && gTallMeterScale[128] == 1332156 && gTallMeterScale[255] == 8388607);

namespace {

// Gives the last row whose threshold is strictly below the peak. A peak of 9000 passes 0 and 8747,
// stops at row 2 and yields 1, while 8747 itself still yields 0. Silence stops at row 0 and yields
// 0 as well.
uint32_t Height(const int32_t* scale, int entries, uint32_t peak) {
  int i = 0;
  while (i < entries && static_cast<uint32_t>(scale[i]) < peak) ++i;
  return i == 0 ? 0 : static_cast<uint32_t>(i - 1);
}

// Rises at once but drops by no more than fall per call: stored 50 with fresh 20 and fall 4 gives
// 46, with fresh 48 it gives 48. A stored 3 goes to 0 rather than wrapping.
uint32_t Fall(uint32_t stored, uint32_t fresh, uint32_t fall) {
  if (static_cast<int32_t>(fresh) >= static_cast<int32_t>(stored)) return fresh;
  const uint32_t floor = static_cast<int32_t>(stored) < static_cast<int32_t>(fall) ? 0 : stored - fall;
  return static_cast<int32_t>(fresh) > static_cast<int32_t>(floor) ? fresh : floor;
}

bool MeterVisible(int mixer, int meterIndex) {
  if (mixer == gCurrentMixer) return true;
  if (gMonFChannel >= 0 && meterIndex == gMonFChannel) return true;
  return (gRemoteMeterMixers >> mixer & 1u) != 0;
}

// Four words in one vector register (any alignment of the address): left, right, left, right.
typedef int32_t Words4 __attribute__((vector_size(16), aligned(4)));
typedef uint32_t UWords4 __attribute__((vector_size(16), aligned(4)));

// Absolute value with wrap-around: the most negative word stays negative.
inline int32_t WrapAbs(int32_t v) {
  // For -5 the shift gives all ones, the exclusive or gives 4 and subtracting -1 gives 5.
  return static_cast<int32_t>((static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 31)) - static_cast<uint32_t>(v >> 31));
}

// Largest absolute value per side, compared as signed values (the most negative word does not count).
void PeakScan(const int32_t* __restrict s, uint32_t frames, int32_t& peakL, int32_t& peakR) {
  int32_t l = peakL, r = peakR;
  const uint32_t n = 2 * frames;
  uint32_t i = 0;
  // Eight words are four frames, and leftover frames, three at most, go to the loop below: 11
  // frames make 22 words, 16 done here and 6 there.
  if (n >= 8) {
    Words4 m0 = {l, r, l, r}, m1 = m0;
    for (; i + 8 <= n; i += 8) {
      const Words4 a = *reinterpret_cast<const Words4*>(s + i);
      const Words4 b = *reinterpret_cast<const Words4*>(s + i + 4);
      const Words4 aa = reinterpret_cast<Words4>((reinterpret_cast<UWords4>(a) ^ reinterpret_cast<UWords4>(a >> 31)) -
                                                 reinterpret_cast<UWords4>(a >> 31));
      const Words4 ab = reinterpret_cast<Words4>((reinterpret_cast<UWords4>(b) ^ reinterpret_cast<UWords4>(b >> 31)) -
                                                 reinterpret_cast<UWords4>(b >> 31));
      m0 = aa > m0 ? aa : m0;
      m1 = ab > m1 ? ab : m1;
    }
    // Even lanes hold left and odd lanes right, so the two halves merge lane by lane before the
    // sides are reduced.
    const Words4 m = m0 > m1 ? m0 : m1;
    l = m[0] > m[2] ? m[0] : m[2];
    r = m[1] > m[3] ? m[1] : m[3];
  }
  for (; i < n; i += 2) {
    const int32_t al = WrapAbs(s[i]), ar = WrapAbs(s[i + 1]);
    l = al > l ? al : l;
    r = ar > r ? ar : r;
  }
  peakL = l;
  peakR = r;
}

uint32_t LoadShared(uint32_t& v) { return std::atomic_ref<uint32_t>(v).load(std::memory_order_acquire); }
void StoreShared(uint32_t& v, uint32_t x) { std::atomic_ref<uint32_t>(v).store(x, std::memory_order_release); }

void WriteEntry(MeterRecord& r) {
  if (r.ring == nullptr) return;
  // Rounds down to a 32-byte boundary, 70 to 64 for instance; the mask must keep matching
  // sizeof(MeterEntry), the step between entries.
  const uint32_t at = r.writeOffset % METER_RING_BYTES & ~31u;
  MeterEntry& e = r.ring[at / sizeof(MeterEntry)];
  e.shortL = r.shortL;
  e.shortR = r.shortR;
  e.tallL = r.tallL;
  e.tallR = r.tallR;
  e.clipL = r.clipL;
  e.clipR = r.clipR;
  e.maxPeak = r.maxPeak;
  // Stored after the values with release order, so a reader that sees this time also sees the
  // values above.
  StoreShared(e.time, RingEntryTime(gSampleTime + gMeterLatency));
  const uint32_t next = (at + sizeof(MeterEntry)) % METER_RING_BYTES;
  // When the next slot is the one the reader stands on, the offset stays put and the end mark
  // below replaces this entry's time, so the reading is dropped. Equal offsets therefore mean
  // empty, not full.
  const uint32_t write = next != LoadShared(r.readOffset) ? next : at;
  StoreShared(r.writeOffset, write);
  StoreShared(r.ring[write / sizeof(MeterEntry)].time, 0xFFFFFFFFu);
}

}  // namespace


uint32_t ShortMeterHeight(uint32_t peak) { return Height(gShortMeterScale, SHORT_METER_ENTRIES, peak); }
uint32_t TallMeterHeight(uint32_t peak) { return Height(gTallMeterScale.data(), TALL_METER_ENTRIES, peak); }

// Example with an interval of 100 and 80 frames counted: of 64 new frames 20 close the interval
// and queue an entry, and 44 start the next.
void AccumulateMeter(int mixer, int meterIndex) {
  StageTimerScope timer(ST_METERS);
  if (mixer < 0 || mixer >= ENGINE_MIXERS || meterIndex < 0 || meterIndex >= METERS_PER_MIXER) return;
  if (!MeterVisible(mixer, meterIndex)) return;
  if (gStageFrames == 0 || (gFullMeterActive == 0 && gOtherMeterActive == 0)) return;
  MeterRecord& r = gMeterRecords[mixer][meterIndex];
  // With an interval of 0, room would stay 0 and the loop would never consume a frame.
  const uint32_t interval = gMeterInterval ? gMeterInterval : 1;
  const int32_t* src = &gStageBuffer->left;
  uint32_t remaining = gStageFrames;
  while (remaining > 0) {
    // Is 0 if the interval has shrunk below the count; the interval then closes at once with the
    // peaks gathered so far.
    const uint32_t room = r.framesCounted < interval ? interval - r.framesCounted : 0;
    const uint32_t n = room <= remaining ? room : remaining;
    remaining -= n;
    r.framesCounted += n;
    int32_t peakL = static_cast<int32_t>(r.peakL), peakR = static_cast<int32_t>(r.peakR);
    PeakScan(src, n, peakL, peakR);
    src += 2 * n;
    r.peakL = static_cast<uint32_t>(peakL);
    r.peakR = static_cast<uint32_t>(peakR);
    // The clip flag latches here; the end of an interval does not clear it, ClearMeterClip does.
    if (r.peakL > METER_FULL_SCALE) {
      r.peakL = METER_FULL_SCALE;
      r.clipL = 1;
    }
    if (r.peakR > METER_FULL_SCALE) {
      r.peakR = METER_FULL_SCALE;
      r.clipR = 1;
    }
    if (r.framesCounted < interval) break;
    if (r.peakL > r.maxPeak) r.maxPeak = r.peakL;
    if (r.peakR > r.maxPeak) r.maxPeak = r.peakR;
    r.shortL = Fall(r.shortL, ShortMeterHeight(r.peakL), gShortMeterFall);
    r.shortR = Fall(r.shortR, ShortMeterHeight(r.peakR), gShortMeterFall);
    r.tallL = Fall(r.tallL, TallMeterHeight(r.peakL), gTallMeterFall);
    r.tallR = Fall(r.tallR, TallMeterHeight(r.peakR), gTallMeterFall);
    r.framesCounted = r.peakL = r.peakR = 0;
    WriteEntry(r);
  }
}

// Applies the fall of one silent interval without queuing an entry; the painters use it for idle
// repaints.
void DecayMeter(int mixer, int meterIndex) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || meterIndex < 0 || meterIndex >= METERS_PER_MIXER) return;
  MeterRecord& r = gMeterRecords[mixer][meterIndex];
  r.shortL = Fall(r.shortL, 0, gShortMeterFall);
  r.shortR = Fall(r.shortR, 0, gShortMeterFall);
  r.tallL = Fall(r.tallL, 0, gTallMeterFall);
  r.tallR = Fall(r.tallR, 0, gTallMeterFall);
}

void ClearMeterClip(int mixer, int meterIndex) {
  if (!gEngineRunning) return;
  if (mixer < 0 || mixer >= ENGINE_MIXERS || meterIndex < 0 || meterIndex >= METERS_PER_MIXER) return;
  MeterRecord& r = gMeterRecords[mixer][meterIndex];
  r.clipL = r.clipR = r.maxPeak = 0;
  if (r.ring == nullptr) return;
  const uint32_t write = LoadShared(r.writeOffset) % METER_RING_BYTES & ~31u;
  uint32_t at = LoadShared(r.readOffset) % METER_RING_BYTES & ~31u;
  // Entries already queued carry copies of the flags and would light the lamps again if left
  // alone. The step limit ends the walk after one lap.
  for (uint32_t steps = 0; at != write && steps < METER_RING_BYTES / sizeof(MeterEntry); ++steps) {
    MeterEntry& e = r.ring[at / sizeof(MeterEntry)];
    if (LoadShared(e.time) == 0xFFFFFFFFu) break;
    e.clipL = e.clipR = e.maxPeak = 0;
    at = (at + sizeof(MeterEntry)) % METER_RING_BYTES;
  }
}
