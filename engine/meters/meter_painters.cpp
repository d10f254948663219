// The meter painters of the display pass: the stereo meter of a channel slot, the aux-master
// meter and the gain-reduction bar, drawn incrementally from the lit meter images over the strip
// module bitmaps, with peak-hold markers, latched clip lamps and the meter messages to remotes.
#include <atomic>

#include "app/app.h"
#include "engine/meters/meter_views.h"
#include "links/links.h"
#include "model/model.h"

namespace {
// Turns meter readings into pixels, both for the local display pass and for values handed in
// through ShowHostMeter. The Draw functions drain what is due from a meter's ring and give it to a
// Paint function; ShowHostMeter goes to the same Paint functions directly. Painting works view by
// view and compares the new level with a cache of what was drawn before, so cache and screen have
// to change together. The Draw functions rely on the pass holding gDisplayLock; readings from a
// ring, unlike idle repaints, are also sent to remotes.
constexpr int32_t PEAK_MARKER_ROWS = 2;

// Acquire and release pair with the writer's accesses: a time or offset seen here brings the entry
// contents stored before it.
uint32_t LoadShared(uint32_t& v) { return std::atomic_ref<uint32_t>(v).load(std::memory_order_acquire); }
void StoreShared(uint32_t& v, uint32_t x) { std::atomic_ref<uint32_t>(v).store(x, std::memory_order_release); }
int32_t LoadShared(int32_t& v) { return std::atomic_ref<int32_t>(v).load(std::memory_order_acquire); }
void StoreShared(int32_t& v, int32_t x) { std::atomic_ref<int32_t>(v).store(x, std::memory_order_release); }

// The working values of one paint, in message order.
struct MeterValues {
  // SendMeterValues and ShowHostMeter list the fields in this same order, so a change here must be
  // made there too.
  uint32_t shortL, shortR, tallL, tallR, clipL, clipR, maxPeak;
};

uint32_t Max(uint32_t a, uint32_t b) { return a > b ? a : b; }

// Takes every due entry of the meter's ring, or makes an idle repaint of a meter with nothing
// queued. False when nothing is to be drawn this pass.
bool TakeMeterEntries(int mixer, int meterIndex, uint32_t now, MeterValues& v, bool& newData) {
  MeterRecord& r = gMeterRecords[mixer][meterIndex];
  v = {};
  newData = false;
  constexpr uint32_t kEntry = sizeof(MeterEntry);
  uint32_t read = r.readOffset % METER_RING_BYTES & ~(kEntry - 1);
  const uint32_t write = LoadShared(r.writeOffset) % METER_RING_BYTES;
  if (r.ring != nullptr && read != write && LoadShared(r.ring[read / kEntry].time) != METER_ENTRY_END) {
    // An entry that is queued but not yet due also ends the idle state, so the meter does not
    // decay while sound is on its way.
    r.idlePaints = 0;
    // Not yet heard: its audio is still on its way to the outputs.
    if (!SampleTimeReached(now, LoadShared(r.ring[read / kEntry].time))) return false;
    r.nextIdleTime = now;
    newData = true;
    for (;;) {
      const MeterEntry& e = r.ring[read / kEntry];
      // Merges all due entries: levels by maximum, so that with 120 followed by 90 the short peak
      // of 120 is still shown, and clip flags from the newest entry, so a cleared clip is not
      // brought back by an older one.
      v.shortL = Max(v.shortL, e.shortL);
      v.shortR = Max(v.shortR, e.shortR);
      v.tallL = Max(v.tallL, e.tallL);
      v.tallR = Max(v.tallR, e.tallR);
      v.maxPeak = Max(v.maxPeak, e.maxPeak);
      v.clipL = e.clipL;
      v.clipR = e.clipR;
      read = (read + kEntry) % METER_RING_BYTES;
      // Gives the slot back to the writer, so the entry's values must have been taken before this.
      StoreShared(r.readOffset, read);
      if (read == write) break;
      const uint32_t t = LoadShared(r.ring[read / kEntry].time);
      if (t == METER_ENTRY_END || !SampleTimeReached(now, t)) break;
    }
    return true;
  }
  // Repaints stop after IDLE_PAINT_LIMIT + 1 rounds, since the count is tested before it is
  // raised, and resume once an entry has been queued.
  if (r.idlePaints > IDLE_PAINT_LIMIT || !SampleTimeReached(now, r.nextIdleTime)) return false;
  ++r.idlePaints;
  // Keeps idle repaints to one per meter interval at most, the pace at which Fall is applied to
  // live audio.
  r.nextIdleTime = now + gMeterInterval;
  DecayMeter(mixer, meterIndex);
  v.shortL = r.shortL;
  v.shortR = r.shortR;
  v.tallL = r.tallL;
  v.tallR = r.tallR;
  v.maxPeak = r.maxPeak;
  return true;
}

// One side of a meter (or both sides with the pair image) in one view. x, bottom: view
// coordinates of the side's left edge and the meter's bottom; skinLeft, skinBottom: the same in
// the module bitmap. twinD / twinH: the other half of the cache in mono, else null.
struct SideDraw {
  MeterBlitter& blit;
  HDC dc;
  HBITMAP lit, module;
  int32_t litHeight;
  int32_t x, width, bottom, skinLeft, skinBottom;
};

// Draws the lit column, clears the rows above it and moves the peak marker. d is the height
// remembered from earlier paints, hold the paints left before the marker sinks. With skinBottom
// 623, d 100, h 60, a positive hold and two marker rows, e is 525 and n is 38: rows 525 to 562 are
// wiped and the marker's rows 523 and 524 stay.
void DrawSide(const SideDraw& s, int32_t h, int32_t& d, int32_t& hold, int32_t* twinD, int32_t* twinHold) {
  if (h > s.litHeight) h = s.litHeight;
  // Taken from the lower end of the image, so a given row looks the same at any level: with 269
  // rows and h 60 the source starts at row 209.
  if (h > 0) s.blit.Copy(s.dc, s.x, s.bottom - h, s.width, h, s.lit, 0, s.litHeight - h);
  // Wipe what was lit above the new level; a held marker keeps its rows.
  const int32_t markerHeight = gPeakHoldMode == PEAK_HOLD_OFF ? 0 : PEAK_MARKER_ROWS;
  int32_t e = s.skinBottom - d + markerHeight;
  // With the hold run out the marker's rows are wiped too, because the marker is about to move
  // down one row.
  if (hold <= 0) e -= markerHeight;
  const int32_t n = s.skinBottom - e - h;
  const int32_t dy = s.bottom - s.skinBottom;
  if (n > 0) s.blit.Copy(s.dc, s.x, e + dy, s.width, n, s.module, s.skinLeft, e);

  // In mono both cache halves must change alike, or the next paint could not use the pair image.
  auto setBoth = [&](int32_t newD, int32_t newHold) {
    d = newD;
    hold = newHold;
    if (twinD != nullptr) *twinD = newD;
    if (twinHold != nullptr) *twinHold = newHold;
  };
  bool marker = false;
  if (h >= d) {
    setBoth(h, gPeakHoldMode);
  } else if (gPeakHoldMode == PEAK_HOLD_OFF) {
  } else if (gPeakHoldMode == PEAK_HOLD_INFINITE) {
    marker = true;
  } else if (hold > 0) {
    setBoth(d, hold - 1);
    marker = true;
  } else if (d != 0) {
    // The marker sinks one row per paint, 100 to 99 for instance, until the level catches it or it
    // reaches 0.
    setBoth(d - 1, hold);
    marker = true;
  }
  if (marker) s.blit.Copy(s.dc, s.x, s.bottom - d, s.width, PEAK_MARKER_ROWS, s.lit, 0, s.litHeight - d);
}

// A stereo meter (channel or aux master) in one view.
void DrawStereoMeter(MeterBlitter& blit, int view, const MeterPlacement& at, const MeterRect& l, const MeterRect& r,
                     int32_t clipRows, HBITMAP module, MeterViewCache& c, const MeterValues& v) {
  const bool shortScale = MeterViewShortScale(view);
  const int32_t hL = static_cast<int32_t>(shortScale ? v.shortL : v.tallL);
  const int32_t hR = static_cast<int32_t>(shortScale ? v.shortR : v.tallR);
  const int lit = MeterViewLitSet(view);
  HDC dc = gDisplayDcs[view];
  // Equal levels are not enough: with different drawn heights one wipe and one marker could not
  // serve both sides.
  if (hL == hR && c.drawnL == c.drawnR) {
    const SideDraw pair{blit, dc, gMeterSkin.pair[lit], module, gMeterSkin.pairHeight[lit],
                        l.left + at.dx, r.right - l.left + 1, l.bottom + at.dy, l.left, l.bottom};
    DrawSide(pair, hL, c.drawnL, c.holdL, &c.drawnR, &c.holdR);
  } else {
    const SideDraw left{blit, dc, gMeterSkin.column[lit], module, gMeterSkin.columnHeight[lit],
                        l.left + at.dx, l.Width(), l.bottom + at.dy, l.left, l.bottom};
    DrawSide(left, hL, c.drawnL, c.holdL, nullptr, nullptr);
    const SideDraw right{blit, dc, gMeterSkin.column[lit], module, gMeterSkin.columnHeight[lit],
                         r.left + at.dx, r.Width(), r.bottom + at.dy, r.left, r.bottom};
    DrawSide(right, hR, c.drawnR, c.holdR, nullptr, nullptr);
  }
  // A lamp that is off is not drawn: once lit it stays lit until the meter is reset.
  if (v.clipL != 0) blit.Copy(dc, l.left + at.dx, l.top + at.dy, l.Width(), clipRows, gMeterSkin.column[lit], 0, 0);
  // The lamp is the top of the column image, hence source row 0. It comes after both sides so that
  // their wipes do not cover it.
  if (v.clipR != 0) blit.Copy(dc, r.left + at.dx, r.top + at.dy, r.Width(), clipRows, gMeterSkin.column[lit], 0, 0);
}

void SendMeterValues(int32_t type, int mixer, int index, const MeterValues& v) {
  // Static storage is shared between calls, so callers must hold gDisplayLock.
  static int32_t payload[9];
  payload[0] = mixer;
  payload[1] = index;
  const uint32_t words[7] = {v.shortL, v.shortR, v.tallL, v.tallR, v.clipL, v.clipR, v.maxPeak};
  for (int i = 0; i < 7; ++i) payload[2 + i] = static_cast<int32_t>(words[i]);
  SendMeterMessage(type, payload, 9, 1, mixer);
}
}  // namespace

namespace {
void PaintChannelMeter(int mixer, int channel, const MeterValues& v) {
  const int strip = ChannelToStrip(mixer, channel);
  const int kind = MeterChannelKind(channel);
  MeterRecord& rec = gMeterRecords[mixer][channel];
  MeterBlitter blit;
  for (int view : {MV_FULL, MV_ZOOM, MV_EPLD, MV_WIDE, MV_TOUCH, MV_MONF}) {
    if (!MeterViewPaintable(view)) continue;
    const MeterFamilyRects& rects = MeterRectsOf(view);
    MeterPlacement at{};
    if (!PlaceMeterElement(view, ME_CHANNEL, mixer, channel, strip, rects.meterL.top, at)) continue;
    DrawStereoMeter(blit, view, at, rects.meterL, rects.meterR, rects.clipRows, MeterModuleBitmap(view, kind),
                    MeterCacheOf(rec, view), v);
  }
}

void PaintAuxMasterMeter(int mixer, int meterIndex, const MeterValues& v) {
  if (mixer == gCurrentMixer) {
    const int returnSlot = meterIndex - 30;
    const int strip = ChannelToStrip(mixer, returnSlot);
    MeterRecord& rec = gMeterRecords[mixer][meterIndex];
    MeterBlitter blit;
    for (int view : {MV_ZOOM, MV_EPLD, MV_WIDE}) {
      if (!MeterViewPaintable(view)) continue;
      const MeterFamilyRects& rects = MeterRectsOf(view);
      MeterPlacement at{};
      if (!PlaceMeterElement(view, ME_AUX, mixer, returnSlot, strip, rects.auxL.top, at)) continue;
      DrawStereoMeter(blit, view, at, rects.auxL, rects.auxR, rects.clipRows, MeterModuleBitmap(view, CK_RETURN),
                      MeterCacheOf(rec, view), v);
    }
  }
}

void PaintGainReductionBar(int mixer, int input, uint32_t width) {
  DynamicsRecord& d = gDynamicsRecords[mixer][input];
  if (width > static_cast<uint32_t>(GR_BAR_MAX_WIDTH)) width = GR_BAR_MAX_WIDTH;
  if (mixer == gCurrentMixer) {
    const int strip = ChannelToStrip(mixer, input);
    // All views share one drawn width, so it is read before the loop and replaced after it: going
    // from 50 to 30, each view showing the bar gets 30 lit columns and has the next 20 wiped.
    const int32_t w = static_cast<int32_t>(width), drawn = d.grDrawnWidth;
    MeterBlitter blit;
    for (int view : {MV_ZOOM, MV_EPLD, MV_WIDE, MV_TOUCH_SECTION}) {
      const MeterRect& bar = view == MV_TOUCH_SECTION ? kTouchSectionGrBar : MeterRectsOf(view).grBar;
      MeterPlacement at{};
      if (!PlaceMeterElement(view, ME_GR, mixer, input, strip, bar.top, at)) continue;
      HDC dc = gDisplayDcs[view];
      blit.Copy(dc, bar.left + at.dx, bar.top + at.dy, w, bar.Height(), gMeterSkin.grBar, 0, 0);
      // Wipe the part of the bar that is no longer lit.
      if (w <= drawn)
        blit.Copy(dc, bar.left + w + at.dx, bar.top + at.dy, drawn - w, bar.Height(), MeterModuleBitmap(view, CK_INPUT),
                  bar.left + w, bar.top);
    }
    d.grDrawnWidth = w;
  }
}
}  // namespace

void DrawChannelMeter(int mixer, int channel, uint32_t now) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || channel < 0 || channel >= CHANNEL_COUNT) return;
  MeterValues v;
  bool newData = false;
  if (!TakeMeterEntries(mixer, channel, now, v, newData)) return;
  PaintChannelMeter(mixer, channel, v);
  if (newData && RemotesIdentified()) SendMeterValues(NM_CHANNEL_METER, mixer, channel, v);
}

void DrawAuxMasterMeter(int mixer, int meterIndex, uint32_t now) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || meterIndex < AUX_METER_BASE || meterIndex >= METERS_PER_MIXER) return;
  MeterValues v;
  bool newData = false;
  // The ring is drained whatever the mixer; only the current one is drawn.
  if (!TakeMeterEntries(mixer, meterIndex, now, v, newData)) return;
  PaintAuxMasterMeter(mixer, meterIndex, v);
  if (newData && RemotesIdentified()) SendMeterValues(NM_AUX_METER, mixer, meterIndex, v);
}

void DrawGainReductionMeter(int mixer, int input, uint32_t now) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS) return;
  DynamicsRecord& d = gDynamicsRecords[mixer][input];
  // The request is cleared first and the queued entries are discarded, so readings from before the
  // reset do not light the bar again.
  if (LoadShared(d.resetRequest) != 0) {
    StoreShared(d.resetRequest, 0);
    StoreShared(d.grRingRead, LoadShared(d.grRingWrite));
    ResetGainReductionMeter(mixer, input);
    return;
  }
  constexpr uint32_t kEntry = sizeof(GrEntry);
  uint32_t read = static_cast<uint32_t>(d.grRingRead) % GR_RING_BYTES & ~(kEntry - 1);
  const uint32_t write = static_cast<uint32_t>(LoadShared(d.grRingWrite)) % GR_RING_BYTES;
  if (d.grRing == nullptr || read == write) return;  // the bar has no idle repaint
  uint32_t width = 0;
  bool newData = false;
  const uint32_t first = LoadShared(d.grRing[read / kEntry].time);
  // An end mark here leaves width 0 and newData false: the bar is wiped locally and remotes are
  // told nothing.
  if (first != METER_ENTRY_END) {
    if (!SampleTimeReached(now, first)) return;
    for (;;) {
      width = d.grRing[read / kEntry].width;  // the last due entry wins
      newData = true;
      read = (read + kEntry) % GR_RING_BYTES;
      StoreShared(d.grRingRead, static_cast<int32_t>(read));
      if (read == write) break;
      const uint32_t t = LoadShared(d.grRing[read / kEntry].time);
      if (t == METER_ENTRY_END || !SampleTimeReached(now, t)) break;
    }
  }
  // PaintGainReductionBar limits just its own copy; this one goes into the message.
  if (width > static_cast<uint32_t>(GR_BAR_MAX_WIDTH)) width = GR_BAR_MAX_WIDTH;
  PaintGainReductionBar(mixer, input, width);
  if (newData && RemotesIdentified()) {
    static int32_t payload[3];
    payload[0] = mixer;
    payload[1] = input;
    payload[2] = static_cast<int32_t>(width);
    SendMeterMessage(NM_DYNAMICS_METER, payload, 3, 1, mixer);
  }
}

// Unlike the sent payload, values holds no mixer or index: seven words are read for a channel or
// aux meter and one for the gain-reduction bar.
void ShowHostMeter(int32_t type, int mixer, int index, const int32_t* values) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || index < 0 || index >= METERS_PER_MIXER || values == nullptr) return;
  EnterCriticalSection(&gDisplayLock);
  if (type == NM_CHANNEL_METER || type == NM_AUX_METER) {
    const MeterValues v{static_cast<uint32_t>(values[0]), static_cast<uint32_t>(values[1]),
                        static_cast<uint32_t>(values[2]), static_cast<uint32_t>(values[3]),
                        static_cast<uint32_t>(values[4]), static_cast<uint32_t>(values[5]),
                        static_cast<uint32_t>(values[6])};
    if (type == NM_AUX_METER && index >= AUX_METER_BASE) PaintAuxMasterMeter(mixer, index, v);
    else if (type == NM_CHANNEL_METER && index < CHANNEL_COUNT) PaintChannelMeter(mixer, index, v);
  } else if (type == NM_DYNAMICS_METER && index < ENGINE_INPUTS && values[0] >= 0) {
    // The sign was tested before this cast, which would turn -1 into a huge width and so a full
    // bar.
    PaintGainReductionBar(mixer, index, static_cast<uint32_t>(values[0]));
  }
  LeaveCriticalSection(&gDisplayLock);
}
