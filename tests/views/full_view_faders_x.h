// The input fader knobs of a Full view shown on a virtual X server: where the skin's knob shows
// on the screen, where a press grabs it, where it shows for a value, and a drag with X input.
// The skin must be loaded (LoadSkin) and the title bar sized (ApplyTitleBarSize) first.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/skin/skin.h"
#include "model/model.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

class FullViewFaderKnobs {
 public:
  FullViewFaderKnobs() : row_(FullDisplayRows[24]), slot_(SB_ELEMENTS + row_.element) {
    w_ = SkinInfo(slot_).bmWidth;
    h_ = SkinInfo(slot_).bmHeight;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, SkinHandle(slot_));
    RECT r{0, 0, w_, h_};
    int pw = 0, ph = 0;
    KuvReadDcPixels(memory, &r, patch_, pw, ph);
    SelectObject(memory, old);
    DeleteDC(memory);
  }

  // Every knob shown inside the rectangle of the screen, rows from the top, left to right.
  std::vector<POINT> In(XProgram& x, const RECT& area) const {
    const XProgram::Shot shot = x.Capture(area.left, area.top, area.right - area.left, area.bottom - area.top);
    std::vector<POINT> hits;
    for (int y = 0; y + h_ <= shot.height; ++y)
      for (int col = 0; col + w_ <= shot.width; ++col)
        if (shot.Holds(patch_, w_, h_, col, y)) hits.push_back(POINT{shot.left + col, shot.top + y});
    return hits;
  }
  // The knob of the strip at index `strip` (strips of stripWidth from the view's left edge).
  POINT OfStrip(const std::vector<POINT>& knobs, const RECT& view, int strip, int stripWidth) const {
    for (const POINT& k : knobs)
      if (k.x >= view.left + strip * stripWidth && k.x < view.left + (strip + 1) * stripWidth) return k;
    return POINT{-1, -1};
  }

  // Top of the knob in its travel for a value.
  int DrawnTop(int32_t v) const {
    if (v >= row_.maxValue) return row_.travelRect.top;
    if (v <= row_.minValue) return row_.travelRect.bottom;
    Use();
    return row_.travelRect.bottom - DisplayValueToPixel(v);
  }
  // Where a press grabs the knob shown at `knob` for value v.
  POINT Grab(POINT knob, int32_t v) const {
    const ControlRow& click = FullClickRows[10];
    const int top = DrawnTop(v);
    Use();
    return POINT{knob.x - row_.travelRect.left + (click.travelRect.left + click.travelRect.right) / 2,
                 knob.y - top + click.travelRect.bottom - ControlValueToPixel(v)};
  }
  // The value a drag of `up` pixels from the grab of value v gives (at most 400).
  int32_t Dragged(int32_t v, int up) const {
    Use();
    const int32_t to = ControlPixelToValue(ControlValueToPixel(v) + up);
    return to < 400 ? to : 400;
  }
  // Screen top of the knob shown at `knob` for v0 once it shows v1.
  int KnobY(POINT knob, int32_t v0, int32_t v1) const { return knob.y - DrawnTop(v0) + DrawnTop(v1); }

  // A press at `from`, a move `up` pixels up in four steps and the release (screenOption: the
  // xdotool option naming the screen, or empty).
  static bool Drag(XProgram& x, POINT from, int up, const std::string& screenOption = "") {
    auto at = [&](int dy) {
      return "xdotool mousemove " + screenOption + " " + std::to_string(from.x) + " " + std::to_string(from.y - dy);
    };
    if (x.Run(at(0) + " mousedown 1") != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int step = 1; step <= 4; ++step) {
      x.Run(at(step * up / 4));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return x.Run("xdotool mouseup 1") == 0;
  }

 private:
  // The knob row and the fader's click row, which the value-to-pixel conversions read.
  void Use() const {
    gCurrentControl = FullClickRows[10];
    gCurrentDisplay = row_;
  }
  const DisplayRow& row_;
  int slot_;
  int w_ = 0, h_ = 0;
  std::vector<DWORD> patch_;
};
