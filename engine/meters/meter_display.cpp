// The display thread's meter pass, where each view shows each meter, the repaints at rest with
// the resets of the display state, and the meter messages to remote consoles.
//
// Sections: element rectangles | placement | bitmap copies | skin binding | remote messages |
//           resets | the display pass
#include <cstdio>
#include <initializer_list>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/meters/meter_views.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

// Decides where meter elements lie in each mixer view and runs the display thread's pass over
// them. UpdateMeterDisplays binds the skin, then walks each mixer's processing lists and calls the
// painters, which ask PlaceMeterElement for an offset and copy pixels through MeterBlitter. The
// reset functions use the same placement to put back the unlit module image, clear the per-view
// caches the painters draw against and tell remote consoles. The pass and the resets hold
// gDisplayLock around this shared state, and a reset may enter it again while its caller holds it.
HDC gDisplayDcs[MV_COUNT] = {};
HDC gDisplayMemoryDc = nullptr;
MeterViewPlace gMeterViewPlaces[MV_COUNT] = {};
MeterSkin gMeterSkin = {};
// Nonzero keeps the reset functions from sending messages to remotes; the local repaint still
// happens.
int32_t gQuietMeterReset = 0;

// ============================================================================================
// Element rectangles
// ============================================================================================
namespace {
// An absent element: -1 - 0 + 1 is 0 wide as a meter pair and -1 - 0 is -1 wide as a bar, sizes
// Copy refuses.
constexpr MeterRect kNone{0, 0, -1, 0};
enum MeterFamily : int { MF_FULL, MF_ZOOM, MF_WIDE, MF_TOUCH };
// Rows follow MeterFamily. Coordinates are those of the module bitmap, to which a placement adds
// its offset. Right edges count as inclusive for a meter pair but exclusive for the gain-reduction
// bar: the Zoom pair from 58 to 70 is 13 wide, the bar from 6 to 92 is 86.
const MeterFamilyRects kFamilyRects[METER_FAMILIES] = {
    {{28, 475, 29, 592}, {31, 475, 32, 592}, 10, kNone, kNone, kNone},
    {{58, 4001, 63, 4270}, {65, 4001, 70, 4270}, 10, {58, 2413, 63, 2682}, {65, 2413, 70, 2682}, {6, 1783, 92, 1789}},
    {{58, 354, 63, 623}, {65, 354, 70, 623}, 10, {346, 354, 351, 623}, {353, 354, 358, 623}, {486, 397, 572, 403}},
    {{147, 468, 159, 738}, {161, 468, 173, 738}, 11, kNone, kNone, kNone},
};
// View -> family; the Touch section has the Touch family's modules but only its own bar.
constexpr int kViewFamily[MV_COUNT] = {MF_FULL, MF_ZOOM, MF_ZOOM, MF_WIDE, MF_TOUCH, MF_TOUCH, MF_FULL, MF_FULL};
// View -> lit image set: Full 0, Zoom 1 (Exploded and Wide too), Touch 2.
constexpr int kViewLitSet[MV_COUNT] = {0, 1, 1, 1, 2, 2, 0, 0};

// The views' own numbering (gViewStrips) of each meter view.
constexpr int kViewNumber[MV_COUNT] = {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_MONF, -1};

// Null means the view has no strip state. PlaceMeterElement gives up on null before it indexes
// gViewStrips, so the -1 in kViewNumber is not used as an index.
MixerViewState* ViewStateOf(int view) {
  switch (view) {
    case MV_FULL: return &gFullView;
    case MV_ZOOM: return &gZoomView;
    case MV_EPLD: return &gEpldView;
    case MV_WIDE: return &gWideView;
    case MV_TOUCH: return &gTouchView;
    case MV_TOUCH_SECTION: return &gTouchSectionView;
    case MV_MONF: return &gMonFView;
    default: return nullptr;
  }
}

// Accepts both ends: first 4 with count 8 takes 4 to 12, one strip more than count.
bool InRange(int32_t value, int32_t first, int32_t count) { return value >= first && value <= first + count; }

// The Touch section shows the gain-reduction bar of its strip on the Dynamics page only.
bool PlaceTouchSectionBar(int mixer, int strip, int32_t top, MeterPlacement& out) {
  const TouchSectionState& s = gTouchSection;
  if (s.window == nullptr || !s.visible || gDisplayDcs[MV_TOUCH_SECTION] == nullptr) return false;
  if (mixer != gCurrentMixer || s.page != TSP_DYNAMICS || strip != s.shownStrip) return false;
  const int32_t moduleTop = s.moduleRect.top;
  // The unsigned casts fold two tests into one: with top 507 and scrollY 600 the difference -93
  // becomes a huge number and fails like a bar below the client area.
  if (static_cast<uint32_t>(top - s.scrollY) > static_cast<uint32_t>(s.clientRect.bottom - moduleTop)) return false;
  out.dx = 0;
  out.dy = moduleTop - s.scrollY;
  return true;
}
}  // namespace

const MeterRect kTouchSectionGrBar{462, 507, 548, 513};

int MeterViewFamily(int view) { return view >= 0 && view < MV_COUNT ? kViewFamily[view] : MF_FULL; }
int MeterViewLitSet(int view) { return view >= 0 && view < MV_COUNT ? kViewLitSet[view] : 0; }
bool MeterViewShortScale(int view) { return view == MV_FULL || view == MV_MONF; }
const MeterFamilyRects& MeterRectsOf(int view) { return kFamilyRects[MeterViewFamily(view)]; }

// ============================================================================================
// Placement
// ============================================================================================
bool PlaceMeterElement(int view, MeterElement element, int mixer, int channel, int strip, int32_t top,
                       MeterPlacement& out) {
  // An accepted element gets the offset that turns module-bitmap coordinates into view
  // coordinates; on refusal out is left untouched. The Touch section has a rule of its own because
  // it shows just one bar.
  if (view == MV_TOUCH_SECTION) return element == ME_GR && PlaceTouchSectionBar(mixer, strip, top, out);
  const MixerViewState* state = ViewStateOf(view);
  if (state == nullptr || state->window == nullptr || !state->visible || gDisplayDcs[view] == nullptr) return false;
  const MeterViewPlace& v = gMeterViewPlaces[view];
  const ViewStripState& shown = gViewStrips[kViewNumber[view]];
  const bool current = mixer == gCurrentMixer;
  int32_t x = 0;
  switch (view) {
    case MV_FULL:
    case MV_ZOOM:
    case MV_TOUCH:
      if (!current || !InRange(strip, shown.firstStrip, shown.visibleCount)) return false;
      // With first strip 4, strip 6, a width of 40 and a margin of 10, x becomes 2 * 40 + 10 = 90.
      x = (strip - shown.firstStrip) * v.stripWidth + v.leftMargin;
      break;
    case MV_MONF:
      // The strips of this view are mixers.
      if (channel != gMonFChannel || !InRange(mixer, shown.firstStrip, shown.visibleCount)) return false;
      x = (mixer - shown.firstStrip) * v.stripWidth + v.leftMargin;
      break;
    case MV_EPLD:
      // This view can show the channel meter of a mixer of its own, while its aux meters and
      // gain-reduction bar follow the current mixer.
      if (strip != shown.currentStrip || mixer != (element == ME_CHANNEL ? v.viewMixer : gCurrentMixer)) return false;
      x = v.leftMargin;
      break;
    case MV_WIDE:
      if (!current || strip != shown.currentStrip) return false;
      x = v.leftMargin;
      break;
    default: return false;
  }
  // Only the element's top must lie in the client area below the modules' top.
  if (static_cast<uint32_t>(top - shown.scrollY) > static_cast<uint32_t>(v.clientHeight - v.moduleTop)) return false;
  out.dx = x;
  // With moduleTop 30 and scrollY 200 dy is -170, which puts an element with top 354 at 184 in the
  // view.
  out.dy = v.moduleTop - shown.scrollY;
  return true;
}

// The stereo meter painters skip a view that still waits for a redraw. The resets and the
// gain-reduction painter do not ask.
bool MeterViewPaintable(int view) {
  const MixerViewState* state = ViewStateOf(view);
  if (state == nullptr || state->pendingRedraws != 0) return false;
  return (view == MV_FULL || view == MV_MONF) ? gFullMeterActive != 0 : gOtherMeterActive != 0;
}

// Each view needs a cache of its own, since views can be hidden or skipped separately and then
// differ in what is on screen. Other view numbers, MV_FULL among them, get fullCache.
MeterViewCache& MeterCacheOf(MeterRecord& r, int view) {
  switch (view) {
    case MV_ZOOM: return r.zoomCache;
    case MV_EPLD: return r.explodedCache;
    case MV_WIDE: return r.wideCache;
    case MV_TOUCH: return r.touchCache;
    case MV_MONF: return r.monFCache;
    default: return r.fullCache;
  }
}

// The result is a valid column of the module table for any input: a slot out of range counts as a
// return, an unknown kind as an input.
int32_t MeterChannelKind(int channel) {
  if (channel < 0 || channel >= CHANNEL_COUNT) return CK_RETURN;
  const int32_t kind = gChannelKind[channel];
  return kind >= CK_INPUT && kind <= CK_OUTPUT ? kind : CK_INPUT;
}

HBITMAP MeterModuleBitmap(int view, int kind) {
  if (view == MV_TOUCH_SECTION) return gMeterSkin.touchDynPage[gCurrentMixer != 0 ? 1 : 0];
  if (kind < CK_INPUT || kind > CK_OUTPUT) kind = CK_INPUT;
  return gMeterSkin.module[MeterViewFamily(view)][kind];
}

// ============================================================================================
// Bitmap copies
// ============================================================================================
MeterBlitter::MeterBlitter() = default;

// Takes the last source bitmap back out of the DC; GDI does not delete a bitmap that is still
// selected into one, nor select it into a second DC.
MeterBlitter::~MeterBlitter() {
  if (any_ && gDisplayMemoryDc != nullptr) SelectObject(gDisplayMemoryDc, saved_);
}

void MeterBlitter::Copy(HDC dst, int x, int y, int width, int height, HBITMAP source, int srcX, int srcY) {
  // Callers count on this check and pass zero or negative sizes and absent bitmaps without testing
  // first.
  if (dst == nullptr || source == nullptr || gDisplayMemoryDc == nullptr || width <= 0 || height <= 0) return;
  // Runs of copies from one bitmap skip the reselect. This assumes nothing else selects into the
  // DC during the blitter's life.
  if (source != selected_) {
    HGDIOBJ old = SelectObject(gDisplayMemoryDc, source);
    // Just the first SelectObject returns the DC's original bitmap; later calls return one of the
    // source bitmaps, which must not be restored.
    if (!any_) {
      saved_ = old;
      any_ = true;
    }
    selected_ = source;
  }
  GuardedBitBlt(dst, x, y, width, height, gDisplayMemoryDc, srcX, srcY, SRCCOPY);
}

// ============================================================================================
// Skin binding
// ============================================================================================
namespace {
// Returns 0 and leaves width alone when there is no bitmap, so a missing image ends up with size 0
// in the freshly cleared gMeterSkin.
int32_t BitmapHeight(HBITMAP bitmap, int32_t* width = nullptr) {
  BITMAP b{};
  if (bitmap == nullptr || GetObject(bitmap, sizeof(b), &b) == 0) return 0;
  if (width != nullptr) *width = b.bmWidth;
  return b.bmHeight;
}
}  // namespace

void ReleaseMeterSkin() {
  // Without the owned flag the handles belong to the skin set and are just forgotten.
  if (gMeterSkin.owned) {
    for (auto& family : gMeterSkin.module)
      for (HBITMAP b : family) DeleteObject(b);
    for (int i = 0; i < METER_LIT_SETS; ++i) {
      DeleteObject(gMeterSkin.column[i]);
      DeleteObject(gMeterSkin.pair[i]);
    }
    DeleteObject(gMeterSkin.grBar);
    for (HBITMAP page : gMeterSkin.touchDynPage) DeleteObject(page);
    for (auto& size : gMeterSkin.led)
      for (HBITMAP b : size) DeleteObject(b);
  }
  gMeterSkin = {};
}

// The meters draw from the loaded skin set itself. A new set is swapped in under gDisplayLock,
// which every caller holds, so the handles taken here stay valid until the next swap is seen.
void BindMeterSkin() {
  if (gSkinLibrary == gMeterSkin.boundLibrary) return;
  ReleaseMeterSkin();
  // Recorded before the null test so that an absent library counts as bound too and later calls
  // return early.
  gMeterSkin.boundLibrary = gSkinLibrary;
  if (gSkinLibrary == nullptr) return;
  for (int f = 0; f < METER_FAMILIES; ++f)  // F, Z, W, T
    for (int k = 0; k < 3; ++k) gMeterSkin.module[f][k] = SkinHandle(SkinModuleSlot(k, f));
  static constexpr int kColumn[METER_LIT_SETS] = {SkinSlot("Mixer_F_Meter"), SkinSlot("Mixer_Z_Meter"),
                                                  SkinSlot("Mixer_T_Meter")};
  static constexpr int kPair[METER_LIT_SETS] = {SkinSlot("Mixer_F_Meter_Mono"), SkinSlot("Mixer_Z_Meter_Mono"),
                                                SkinSlot("Mixer_T_Meter_Mono")};
  for (int i = 0; i < METER_LIT_SETS; ++i) {
    gMeterSkin.column[i] = SkinHandle(kColumn[i]);
    // DrawSide clamps levels to this height, so a missing image with height 0 draws no lit rows.
    gMeterSkin.columnHeight[i] = BitmapHeight(gMeterSkin.column[i]);
    gMeterSkin.pair[i] = SkinHandle(kPair[i]);
    gMeterSkin.pairHeight[i] = BitmapHeight(gMeterSkin.pair[i]);
  }
  gMeterSkin.grBar = SkinHandle(SkinSlot("Mixer_Z_Meter_Dyn_GR"));
  BitmapHeight(gMeterSkin.grBar, &gMeterSkin.grBarWidth);
  gMeterSkin.touchDynPage[0] = SkinHandle(SkinSlot("Mixer_T_Section_Dyn"));
  gMeterSkin.touchDynPage[1] = SkinHandle(SkinSlot("Mixer_T_Section_Dyn_Mon"));
  for (int size = 0; size < 2; ++size)
    for (int g = 0; g < LED_GLYPHS; ++g) {
      gMeterSkin.led[size][g] = SkinHandle((size == LED_SMALL ? SB_LED_S : SB_LED_M) + g);
      gMeterSkin.ledHeight[size][g] = BitmapHeight(gMeterSkin.led[size][g], &gMeterSkin.ledWidth[size][g]);
    }
}

// ============================================================================================
// Remote messages
// ============================================================================================
bool RemotesIdentified() { return gNetworkMode == NET_MODE_HOST && gNetConnected != 0; }

// Arguments travel in the shared gNetArgs, so calls must not overlap; gDisplayLock sees to that. S
// is cleared afterwards so it does not keep pointing at an old payload. The painters pass batch 1
// and the resets 0.
void SendMeterMessage(int32_t type, const int32_t* payload, int count, int32_t batch, int mixer) {
  gNetArgs.A = count;
  gNetArgs.S = payload;
  SendToRemotes(type, batch, NET_DEST_VIEWERS, mixer);
  gNetArgs.S = nullptr;
}

// ============================================================================================
// Resets
// ============================================================================================
namespace {
// Zero drawn height matches the at-rest image. The hold counters start from the mode value itself,
// which DrawSide counts down.
void ResetCache(MeterViewCache& c) {
  c.drawnL = c.drawnR = 0;
  c.holdL = c.holdR = gPeakHoldMode;
}

// Copies the at-rest image of a meter (both columns, bottom exclusive) from the module bitmap.
void RepaintAtRest(MeterBlitter& blit, int view, const MeterPlacement& at, const MeterRect& l, const MeterRect& r,
                   HBITMAP module) {
  // One copy spans both columns and the gap: 32 - 28 + 1 = 5 pixels in the Full view.
  blit.Copy(gDisplayDcs[view], l.left + at.dx, l.top + at.dy, r.right - l.left + 1, l.Height(), module, l.left, l.top);
}

bool QuietReset() { return gQuietMeterReset != 0 || !RemotesIdentified(); }
}  // namespace

void ResetChannelMeter(int mixer, int channel) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || channel < 0 || channel >= METERS_PER_MIXER) return;
  EnterCriticalSection(&gDisplayLock);
  MeterRecord& rec = gMeterRecords[mixer][channel];
  // Caches are cleared for hidden views as well, as those would otherwise wipe and mark from a
  // stale level.
  for (int view : {MV_FULL, MV_ZOOM, MV_EPLD, MV_WIDE, MV_TOUCH, MV_MONF}) ResetCache(MeterCacheOf(rec, view));
  // Meter indices 150-155 are aux masters: no view shows a channel meter there.
  if (channel < CHANNEL_COUNT) {
    const int strip = ChannelToStrip(mixer, channel);
    const int kind = MeterChannelKind(channel);
    MeterBlitter blit;
    for (int view : {MV_FULL, MV_ZOOM, MV_EPLD, MV_WIDE, MV_TOUCH, MV_MONF}) {
      const MeterFamilyRects& rects = MeterRectsOf(view);
      MeterPlacement at{};
      if (PlaceMeterElement(view, ME_CHANNEL, mixer, channel, strip, rects.meterL.top, at))
        RepaintAtRest(blit, view, at, rects.meterL, rects.meterR, MeterModuleBitmap(view, kind));
    }
  }
  if (!QuietReset()) {
    static int32_t payload[2];
    payload[0] = mixer;
    payload[1] = channel;
    SendMeterMessage(NM_CLEAR_CHANNEL_PEAKS, payload, 2, 0, mixer);
  }
  LeaveCriticalSection(&gDisplayLock);
}

void ResetAuxMasterMeter(int mixer, int meterIndex) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || meterIndex < AUX_METER_BASE || meterIndex >= METERS_PER_MIXER) return;
  EnterCriticalSection(&gDisplayLock);
  MeterRecord& rec = gMeterRecords[mixer][meterIndex];
  for (int view : {MV_FULL, MV_ZOOM, MV_EPLD, MV_WIDE}) ResetCache(MeterCacheOf(rec, view));
  if (mixer == gCurrentMixer) {
    // Maps the aux master's meter index to its return slot, 150 to 120.
    const int strip = ChannelToStrip(mixer, meterIndex - 30);
    MeterBlitter blit;
    for (int view : {MV_ZOOM, MV_EPLD, MV_WIDE}) {
      const MeterFamilyRects& rects = MeterRectsOf(view);
      MeterPlacement at{};
      if (PlaceMeterElement(view, ME_AUX, mixer, meterIndex - 30, strip, rects.auxL.top, at))
        RepaintAtRest(blit, view, at, rects.auxL, rects.auxR, MeterModuleBitmap(view, CK_RETURN));
    }
  }
  if (!QuietReset()) {
    static int32_t payload[2];
    payload[0] = mixer;
    payload[1] = meterIndex;
    SendMeterMessage(NM_CLEAR_AUX_PEAKS, payload, 2, 0, mixer);
  }
  LeaveCriticalSection(&gDisplayLock);
}

void ResetGainReductionMeter(int mixer, int input) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS) return;
  EnterCriticalSection(&gDisplayLock);
  gDynamicsRecords[mixer][input].grDrawnWidth = 0;
  for (auto& side : gGrMeterPoints)
    for (int32_t& g : side) g = FIXED_UNITY;
  if (mixer == gCurrentMixer) {
    const int strip = ChannelToStrip(mixer, input);
    MeterBlitter blit;
    for (int view : {MV_ZOOM, MV_EPLD, MV_WIDE, MV_TOUCH_SECTION}) {
      const MeterRect& bar = view == MV_TOUCH_SECTION ? kTouchSectionGrBar : MeterRectsOf(view).grBar;
      MeterPlacement at{};
      if (PlaceMeterElement(view, ME_GR, mixer, input, strip, bar.top, at))
        blit.Copy(gDisplayDcs[view], bar.left + at.dx, bar.top + at.dy, bar.right - bar.left, bar.Height(),
                  MeterModuleBitmap(view, CK_INPUT), bar.left, bar.top);
    }
  }
  if (!QuietReset()) {
    static int32_t payload[2];
    payload[0] = mixer;
    payload[1] = input;
    SendMeterMessage(NM_METER_RESET, payload, 2, 0, mixer);
  }
  LeaveCriticalSection(&gDisplayLock);
}

// ============================================================================================
// The display pass
// ============================================================================================
namespace {
// Calls f for each entry of a processing-list row, which ends at -1 (or at its capacity).
template <int N, typename F>
void ForEachListed(const int32_t (&row)[N], F f) {
  // The bound is tested before the element, so a full row with no -1 is not read past its end.
  for (int i = 0; i < N && row[i] >= 0; ++i) f(row[i]);
}
}  // namespace

void ResetAllMeterDisplays() {
  EnterCriticalSection(&gDisplayLock);
  // The resets below copy from the module bitmaps and do not bind the skin themselves.
  BindMeterSkin();
  for (int m = 0; m < ENGINE_MIXERS; ++m) {
    ForEachListed(gInputList[m], [m](int ch) {
      ResetChannelMeter(m, ch);
      ResetGainReductionMeter(m, ch);
    });
    ForEachListed(gReturnList[m], [m](int ch) { ResetChannelMeter(m, ch); });
    // Outputs have their own range in the channel numbering: output 0 is channel 126.
    ForEachListed(gOutputList[m], [m](int out) { ResetChannelMeter(m, 126 + out); });
    ForEachListed(gDeviceReturnList[m], [m](int ch) { ResetChannelMeter(m, ch); });
    ForEachListed(gAuxList[m], [m](int aux) { ResetAuxMasterMeter(m, AUX_METER_BASE + aux); });
  }
  LeaveCriticalSection(&gDisplayLock);
}

void UpdateMeterDisplays() {
  EnterCriticalSection(&gDisplayLock);
  // Read once, so all meters in this pass are judged against the same moment.
  const uint32_t now = gSampleTime.load();
  // A nonzero stop reason skips both the drawing and the flush, leaving the rings unread.
  if (gStopReason == 0) {
    BindMeterSkin();
    for (int m = 0; m < ENGINE_MIXERS; ++m) {
      ForEachListed(gInputList[m], [m, now](int ch) {
        DrawChannelMeter(m, ch, now);
        DrawGainReductionMeter(m, ch, now);
      });
      ForEachListed(gReturnList[m], [m, now](int ch) { DrawChannelMeter(m, ch, now); });
      ForEachListed(gOutputList[m], [m, now](int out) { DrawChannelMeter(m, 126 + out, now); });
      ForEachListed(gAuxList[m], [m, now](int aux) { DrawAuxMasterMeter(m, AUX_METER_BASE + aux, now); });
      ForEachListed(gDeviceReturnList[m], [m, now](int ch) { DrawChannelMeter(m, ch, now); });
      // Always: the flush also gives up a batch hold when the remotes left during the pass.
      SendToRemotes(NM_FLUSH, 0, NET_DEST_VIEWERS, m);
    }
  }
  LeaveCriticalSection(&gDisplayLock);
}
