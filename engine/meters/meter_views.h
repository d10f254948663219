// What the meter display and the painters share: the element rectangles of each view, where a
// meter lands in a view, and the bitmap copies through the display thread's memory DC.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// A rectangle in skin (strip module) coordinates: left..right inclusive, top..bottom exclusive
// (the gain-reduction bar: left..right exclusive).
struct MeterRect {
  int32_t left, top, right, bottom;
  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top; }
};

// Element rectangles of one view family.
struct MeterFamilyRects {
  MeterRect meterL, meterR;  // channel meter columns
  int32_t clipRows;          // clip lamp: the top rows of each column
  MeterRect auxL, auxR;      // aux-master meter columns (empty where not shown)
  MeterRect grBar;           // gain-reduction bar (empty where not shown)
};

enum MeterElement : int32_t { ME_CHANNEL, ME_AUX, ME_GR };

// Offsets from skin to view coordinates of one element in one view.
struct MeterPlacement {
  int32_t dx, dy;
};

// The family (rectangles and module bitmaps), the lit image set and the scale of each view.
int MeterViewFamily(int view);
int MeterViewLitSet(int view);
bool MeterViewShortScale(int view);
const MeterFamilyRects& MeterRectsOf(int view);
extern const MeterRect kTouchSectionGrBar;

// Where element of (mixer, channel) at strip position strip lands in view, with the element's
// top in skin coordinates; false when the view is not open or does not show it there.
bool PlaceMeterElement(int view, MeterElement element, int mixer, int channel, int strip, int32_t top,
                       MeterPlacement& out);
// The meter switch of a view is on and no redraw of it is under way.
bool MeterViewPaintable(int view);
MeterViewCache& MeterCacheOf(MeterRecord& r, int view);
// The strip module bitmap of a channel kind in a view (the page bitmap in the Touch section).
HBITMAP MeterModuleBitmap(int view, int kind);
int32_t MeterChannelKind(int channel);

// Copies through the display thread's memory DC, whose selected bitmap it restores on exit.
class MeterBlitter {
 public:
  MeterBlitter();
  ~MeterBlitter();
  MeterBlitter(const MeterBlitter&) = delete;
  MeterBlitter& operator=(const MeterBlitter&) = delete;
  void Copy(HDC dst, int x, int y, int width, int height, HBITMAP source, int srcX, int srcY);

 private:
  HGDIOBJ saved_ = nullptr;
  HBITMAP selected_ = nullptr;
  bool any_ = false;
};

// At least one remote console listens to the meters.
bool RemotesIdentified();
// Meter messages to remotes: the payload words in order, sent batched (or, for the resets, to
// the viewers of the mixer at once).
void SendMeterMessage(int32_t type, const int32_t* payload, int count, int32_t batch, int mixer);
