// Building blocks of the designed module layouts (Zoom and Wide): a column of controls laid out
// top to bottom. Each block appends the rows of one control to the layout (click rows, display
// rows and its artwork) at fixed offsets inside the column, so that a layout reads as a list of
// controls per section and every control has the same face wherever it appears.
#pragma once

#include "views/layouts/layout_types.h"

// Element indexes (SkinElementNames) used by the designed layouts.
enum LayoutElement : int32_t {
  EL_Z_FADER_YELLOW = 15, EL_Z_FADER_BLUE = 16, EL_Z_FADER_AQUA = 17, EL_Z_FADER_RED = 18, EL_Z_FADER_LTRED = 19,
  EL_Z_HORZ_YELLOW = 20, EL_Z_HORZ_BLUE = 21, EL_Z_HORZ_RED = 22, EL_Z_HORZ_LTRED = 23, EL_Z_HORZ_AQUA = 24,
  EL_Z_HORZ_SMALL_AQUA = 25, EL_Z_VERT_AQUA = 26, EL_Z_XY_POINTER = 27, EL_Z_XY_NODE_CANCEL = 28,
  EL_Z_PHS_SWAP_MONO = 29, EL_Z_EQ_CUT = 30, EL_Z_EQ_RESET = 31, EL_Z_EQ_IN = 32, EL_Z_KEY_LISTEN = 33,
  EL_Z_GATE_RVRS = 34, EL_Z_GATE_ON = 35, EL_Z_COMP_ON = 36, EL_Z_AUX_IN = 37, EL_Z_AUX_PST_FDR = 38,
  EL_Z_AUX_PST_FX = 39, EL_Z_ASGN_ODD = 40, EL_Z_ASGN_EVEN = 41, EL_Z_XY_IN = 42, EL_Z_SOLO = 43, EL_Z_MUTE = 44,
  EL_Z_RTN_PHS_SWAP_MONO = 45, EL_Z_OUT_PHS_SWAP_MONO = 46, EL_Z_OUT_XY_ASGN = 47, EL_Z_FX_ON = 48,
  EL_Z_FX_BYPASS = 49, EL_Z_CHAN_DISABLE = 50,
};

// Knob and pointer sizes of the Z elements; the generator draws the elements at these sizes.
constexpr int32_t Z_FADER_KNOB_W = 40, Z_FADER_KNOB_H = 24;
constexpr int32_t Z_VERT_KNOB_W = 24, Z_VERT_KNOB_H = 16;
constexpr int32_t Z_HORZ_KNOB_W = 15, Z_HORZ_KNOB_H = 21;
constexpr int32_t Z_HORZ_SMALL_W = 11, Z_HORZ_SMALL_H = 15;
constexpr int32_t Z_XY_POINTER_W = 11, Z_XY_POINTER_H = 11;

// The pseudo parameter of the taper-point row.
constexpr int32_t CP_TAPER_EDIT = 398;

// The lamp of a switch: a square at the left of the switch face, beside its legend. The lamp
// images are shared by switches with different legends, so they carry no text.
constexpr LayoutRect SwitchLamp(LayoutRect sw) { return R(sw.left + 3, sw.top + 4, sw.left + 12, sw.top + 13); }

class LayoutFlow {
 public:
  LayoutFlow(std::vector<LayoutRow>& rows, int32_t kind, int32_t left, int32_t right, int32_t top)
      : rows_(rows), kind_(kind), l_(left + 4), r_(right - 4), colLeft_(left), colRight_(right), y_(top) {}

  int32_t Y() const { return y_; }
  int32_t Left() const { return l_; }
  int32_t Right() const { return r_; }
  void At(int32_t y) { y_ = y; }
  void Gap(int32_t dy) { y_ += dy; }
  // Rows added from here on carry this condition (on the mixer, usually).
  void SetCond(LayoutCond cond) { cond_ = cond; }

  // A section title plate across the column.
  void Title(const char* text) {
    rows_.push_back(Art(kind_, R(colLeft_ + 1, y_, colRight_ - 1, y_ + 14), LA_PLATE, text));
    y_ += 18;
  }
  void Caption(const char* text) {
    rows_.push_back(Art(kind_, R(l_, y_, r_, y_ + 10), LA_CAPTION, text));
    y_ += 13;
  }

  // Rotary knob (popup fader) with the value window beside it that opens the value menu.
  void Knob(int32_t param, int32_t lo, int32_t hi, int32_t def, int32_t names, const char* legend) {
    rows_.push_back(Art(kind_, R(l_, y_, r_, y_ + 9), LA_CAPTION, legend));
    Add(Control(LT_CLICK, kind_, R(l_, y_ + 11, l_ + 27, y_ + 38), R(l_, y_ + 11, l_ + 27, y_ + 38), param, lo, hi,
                def, "BeginKnobDrag", cond_, names, LA_KNOB));
    ValueWindow(R(l_ + 31, y_ + 17, r_, y_ + 32), param, lo, hi, def, names, "ShowParamValueMenu");
    y_ += 43;
  }

  // Value window with step buttons at both ends; the window itself opens the value menu.
  void Steps(int32_t param, int32_t lo, int32_t hi, int32_t def, int32_t names, const char* legend,
             const char* menu = "ShowParamValueMenu") {
    rows_.push_back(Art(kind_, R(l_, y_, r_, y_ + 9), LA_CAPTION, legend));
    const LayoutRect window = R(l_ + 18, y_ + 12, r_ - 18, y_ + 27);
    ValueWindow(window, param, lo, hi, def, names, menu);
    StepPair(window, param, lo, hi, def);
    y_ += 32;
  }

  // A value window that opens a menu (routing, key source, sub-output destinations ...), drawn
  // by `renderer`.
  void Menu(const char* handler, int32_t param, int32_t lo, int32_t hi, int32_t def, int32_t names,
            const char* legend, const char* renderer = "DrawValueText") {
    if (legend) rows_.push_back(Art(kind_, R(l_, y_, r_, y_ + 9), LA_CAPTION, legend));
    const int32_t top = legend ? y_ + 11 : y_;
    Add(Control(LT_CLICK, kind_, R(l_, top, r_, top + 16), R(l_, top, r_, top + 16), param, lo, hi, def, handler,
                cond_, names, LA_MENU_BOX));
    if (renderer)
      Add(Display(kind_, R(l_ + 2, top + 1, r_ - 10, top + 15), R(l_ + 2, top + 1, r_ - 10, top + 15), param, lo,
                  hi, -1, cond_, renderer, names));
    y_ = top + 20;
  }

  // One switch with its lamp image; `x0`..`x1` inside the column, at the current y.
  void Switch(int32_t x0, int32_t x1, int32_t param, int32_t element, const char* legend, int32_t height = 18,
              int32_t lo = 0, int32_t hi = 1, const char* handler = "ToggleControlSwitch") {
    const LayoutRect r = R(x0, y_, x1, y_ + height - 1);
    Add(Control(LT_CLICK, kind_, r, r, param, lo, hi, -1, handler, cond_, VN_NONE, LA_SWITCH, legend));
    Add(Display(kind_, SwitchLamp(r), SwitchLamp(r), param, lo, hi, element, cond_, "DrawValueBitmap"));
  }
  // Two switches side by side across the column, then the next line.
  void SwitchPair(int32_t paramA, int32_t elementA, const char* legendA, int32_t paramB, int32_t elementB,
                  const char* legendB) {
    const int32_t mid = (l_ + r_) / 2;
    Switch(l_, mid - 2, paramA, elementA, legendA);
    if (paramB >= 0) Switch(mid + 2, r_, paramB, elementB, legendB);
    y_ += 22;
  }
  void SwitchWide(int32_t param, int32_t element, const char* legend, int32_t lo = 0, int32_t hi = 1,
                  const char* handler = "ToggleControlSwitch") {
    Switch(l_, r_, param, element, legend, 18, lo, hi, handler);
    y_ += 22;
  }

  // An effect-patch switch (on or bypassed while the patch holds effects) and the button that
  // opens the patch window.
  void FxSwitch(int32_t param, const char* legend, const char* openHandler) {
    const int32_t mid = (l_ + r_) / 2;
    const LayoutRect sw = R(l_, y_, mid - 2, y_ + 17);
    Add(Control(LT_CLICK, kind_, sw, sw, param, 1, 2, -1, "ToggleControlSwitch", ParamCond(param, 1, 2), VN_NONE,
                LA_SWITCH, legend));
    const LayoutRect lamp = SwitchLamp(sw);
    Add(Display(kind_, lamp, lamp, param, 0, 1, EL_Z_FX_ON, ParamCond(param, 0, 1), "DrawValueBitmap"));
    Add(Display(kind_, lamp, lamp, param, 0, 2, EL_Z_FX_BYPASS, ParamCond(param, 2, 2), "DrawValueBitmap"));
    const LayoutRect button = R(mid + 2, y_, r_, y_ + 17);
    Add(Control(LT_CLICK, kind_, button, button, -1, 0, 0, -1, openHandler, cond_, VN_NONE, LA_SECTION_BUTTON,
                "PATCH"));
    y_ += 22;
  }

  // Horizontal slider with its value window and step buttons below it.
  void Slider(int32_t param, int32_t lo, int32_t hi, int32_t def, int32_t element, int32_t names, const char* legend,
              bool small = false, LayoutCond displayCond = {}, int32_t element2 = -1, LayoutCond displayCond2 = {}) {
    rows_.push_back(Art(kind_, R(l_, y_, r_, y_ + 9), LA_CAPTION, legend));
    const int32_t kw = small ? Z_HORZ_SMALL_W : Z_HORZ_KNOB_W, kh = small ? Z_HORZ_SMALL_H : Z_HORZ_KNOB_H;
    const LayoutRect slot = R(l_, y_ + 11, r_, y_ + 11 + kh - 1);
    const int32_t cy = slot.top + kh / 2;
    Add(Control(LT_CLICK, kind_, slot, R(l_ + kw / 2, cy - 1, r_ - kw / 2, cy + 1), param, lo, hi, def,
                "BeginHorzDrag", cond_, VN_NONE, LA_HORZ_SLOT));
    const LayoutRect knobTravel = R(l_, slot.top, r_ - kw + 1, slot.bottom);
    Add(Display(kind_, slot, knobTravel, param, lo, hi, element, Merge(displayCond), "DrawHorzKnob"));
    if (element2 >= 0) Add(Display(kind_, slot, knobTravel, param, lo, hi, element2, Merge(displayCond2), "DrawHorzKnob"));
    y_ = slot.bottom + 3;
    const LayoutRect window = R(l_ + 18, y_ + 1, r_ - 18, y_ + 15);
    ValueWindow(window, param, lo, hi, def, names, "ShowParamValueMenu");
    StepPair(window, param, lo, hi, def);
    y_ += 20;
  }

  // Vertical fader in x0..x1, y0..y1 with its knob element(s); `element2` with `displayCond2`
  // serves the sub outputs' second colour.
  void Fader(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t param, int32_t lo, int32_t hi, int32_t def,
             int32_t element, int32_t kw, int32_t kh, LayoutCond displayCond = {}, int32_t element2 = -1,
             LayoutCond displayCond2 = {}) {
    const int32_t cx = (x0 + x1) / 2;
    const int32_t kx = cx - kw / 2;
    Add(Control(LT_CLICK, kind_, R(x0, y0, x1, y1), R(cx - 1, y0 + kh / 2, cx + 1, y1 - kh + 1 + kh / 2), param, lo,
                hi, def, "BeginFaderDrag", cond_, VN_NONE, LA_FADER_SLOT));
    const LayoutRect draw = R(kx, y0, kx + kw - 1, y1);
    const LayoutRect travel = R(kx, y0, kx + kw - 1, y1 - kh + 1);
    Add(Display(kind_, draw, travel, param, lo, hi, element, Merge(displayCond), "DrawFaderKnob"));
    if (element2 >= 0) Add(Display(kind_, draw, travel, param, lo, hi, element2, Merge(displayCond2), "DrawFaderKnob"));
  }

  // Value window (menu + text) at an explicit place.
  void ValueWindow(LayoutRect r, int32_t param, int32_t lo, int32_t hi, int32_t def, int32_t names, const char* menu) {
    Add(Control(LT_CLICK, kind_, r, r, param, lo, hi, def, menu, cond_, names));
    Add(Display(kind_, r, r, param, lo, hi, -1, cond_, "DrawValueText", names, LA_VALUE_BOX));
  }
  // Step buttons left ("-") and right ("+") of a value window: two rows whose travel is the
  // same dividing line, the window's centre, so each steps one way.
  void StepPair(LayoutRect window, int32_t param, int32_t lo, int32_t hi, int32_t def) {
    const int32_t c = (window.left + window.right) / 2;
    Add(Control(LT_CLICK, kind_, R(window.left - 16, window.top, window.left - 2, window.bottom), R(c, 0, c, 0), param,
                lo, hi, def, "StepControlValue", cond_, VN_NONE, LA_STEP_PAIR, "-"));
    Add(Control(LT_CLICK, kind_, R(window.right + 2, window.top, window.right + 16, window.bottom), R(c, 0, c, 0),
                param, lo, hi, def, "StepControlValue", cond_, VN_NONE, LA_STEP_PAIR, "+"));
  }

  void Add(LayoutRow row) { rows_.push_back(row); }
  LayoutCond Merge(LayoutCond extra) const {
    LayoutCond c = cond_;
    if (extra.param >= 0) { c.param = extra.param; c.min = extra.min; c.max = extra.max; }
    if (extra.var != LV_NONE) { c.var = extra.var; c.varMin = extra.varMin; c.varMax = extra.varMax; }
    return c;
  }
  int32_t Kind() const { return kind_; }
  LayoutCond Cond() const { return cond_; }

 private:
  std::vector<LayoutRow>& rows_;
  int32_t kind_;
  int32_t l_, r_, colLeft_, colRight_;
  int32_t y_;
  LayoutCond cond_{};
};
