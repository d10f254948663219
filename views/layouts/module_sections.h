// The sections of the designed Zoom and Wide modules, each a column of controls built with
// LayoutFlow. The Zoom modules stack the sections at their section lines; the Wide modules set
// the same sections side by side in columns, so both families show every control with the same
// face and the same rows.
#pragma once

#include "views/layouts/layout_flow.h"

// The parameters of one channel kind that the shared sections edit.
struct KindParams {
  int32_t kind;
  // A field is -1 where the kind has no such parameter. Outputs have no source, trim, polarity or
  // swap, so InputStage must not be given kOutputParams.
  int32_t source, trim, polarity, swap, mode, prefx, postfx;
  // OutputAssigns adds 0 to 23 to this index without testing it. With the outputs' -1 the sum
  // would soon name unrelated parameters, so only inputs and returns may go there.
  int32_t assign1;  // output assign 1; assigns 1-24 follow
  // xyNode1 is the first of eight consecutive node-cancel parameters, which XyPanner reaches by
  // adding 0 to 7.
  int32_t xyPos, xyLevel1, xyLevel2, xyNode1, xyIn;
  int32_t solo, mute, pan, label, fader, meterPeaks, soloOffset, muteThru;
  // A second colour of -1 means one knob row without an output-class condition; 0 or more adds a
  // second row for classes 2 and 3.
  int32_t faderKnob, faderKnob2, horzKnob, horzKnob2;  // second colours: sub outputs
  // One lamp image serves PHASE, SWAP and MONO, which works because lamp images carry no legend.
  int32_t swapElement;
};

// The values are matched to the fields by position, and nearly all are plain integers, so a
// swapped or missing entry would still compile. A new field needs its value at the same place in
// all three tables.
constexpr KindParams kInputParams = {
    CK_INPUT, CP_IN_SOURCE, CP_IN_TRIM, CP_IN_POLARITY, CP_IN_SWAP, CP_IN_MODE, CP_IN_PREFX, CP_IN_POSTFX,
    CP_IN_ASSIGN_OUT1, CP_IN_XY_POS, CP_IN_XY_LEVEL1, CP_IN_XY_LEVEL2, CP_IN_XY_NODE1_CANCEL, CP_IN_XY_IN,
    CP_IN_SOLO, CP_IN_MUTE, CP_IN_PAN, CP_IN_LABEL, CP_IN_FADER, CP_IN_METER_PEAKS, CP_IN_SOLO_OFFSET,
    CP_IN_MUTE_THRU, EL_Z_FADER_YELLOW, -1, EL_Z_HORZ_YELLOW, -1, EL_Z_PHS_SWAP_MONO};
constexpr KindParams kReturnParams = {
    CK_RETURN, CP_RTN_SOURCE, CP_RTN_TRIM, CP_RTN_POLARITY, CP_RTN_SWAP, CP_RTN_MODE, CP_RTN_PREFX, CP_RTN_POSTFX,
    CP_RTN_ASSIGN_OUT1, CP_RTN_XY_POS, CP_RTN_XY_LEVEL1, CP_RTN_XY_LEVEL2, CP_RTN_XY_NODE1_CANCEL, CP_RTN_XY_IN,
    CP_RTN_SOLO, CP_RTN_MUTE, CP_RTN_PAN, CP_RTN_LABEL, CP_RTN_FADER, CP_RTN_METER_PEAKS, CP_RTN_SOLO_OFFSET,
    CP_RTN_MUTE_THRU, EL_Z_FADER_BLUE, -1, EL_Z_HORZ_BLUE, -1, EL_Z_RTN_PHS_SWAP_MONO};
constexpr KindParams kOutputParams = {
    CK_OUTPUT, -1, -1, -1, -1, CP_OUT_MODE, CP_OUT_PREFX, CP_OUT_POSTFX, -1, -1, -1, -1, -1, -1,
    CP_OUT_SOLO, CP_OUT_MUTE, CP_OUT_PAN, CP_OUT_LABEL, CP_OUT_FADER, CP_OUT_METER_PEAKS, CP_OUT_SOLO_OFFSET,
    CP_OUT_MUTE_THRU, EL_Z_FADER_RED, EL_Z_FADER_LTRED, EL_Z_HORZ_RED, EL_Z_HORZ_LTRED, EL_Z_OUT_PHS_SWAP_MONO};

// Two knobs side by side, each with its value window below it.
inline void KnobPair(LayoutFlow& f, int32_t paramA, int32_t loA, int32_t hiA, int32_t defA, int32_t namesA,
                     const char* legendA, int32_t paramB, int32_t loB, int32_t hiB, int32_t defB, int32_t namesB,
                     const char* legendB) {
  // The cursor is read once, so both halves start at the same height, and it moves only after the
  // second. With l = 4 and r = 92, mid is 48 and the halves are 4..46 and 50..92.
  const int32_t l = f.Left(), r = f.Right(), mid = (l + r) / 2, y = f.Y();
  auto one = [&](int32_t x0, int32_t x1, int32_t param, int32_t lo, int32_t hi, int32_t def, int32_t names,
                 const char* legend) {
    f.Add(Art(f.Kind(), R(x0, y, x1, y + 9), LA_CAPTION, legend));
    // Centres the 28-pixel knob in its half: for 4..46 the centre is 25, so the knob covers
    // 11..38.
    const int32_t kx = (x0 + x1) / 2 - 14;
    f.Add(Control(LT_CLICK, f.Kind(), R(kx, y + 11, kx + 27, y + 38), R(kx, y + 11, kx + 27, y + 38), param, lo, hi,
                  def, "BeginKnobDrag", f.Cond(), names, LA_KNOB));
    f.ValueWindow(R(x0, y + 41, x1, y + 55), param, lo, hi, def, names, "ShowParamValueMenu");
  };
  one(l, mid - 2, paramA, loA, hiA, defA, namesA, legendA);
  one(mid + 2, r, paramB, loB, hiB, defB, namesB, legendB);
  // The windows end at y + 55, so 59 leaves three blank rows before the next control.
  f.Gap(59);
}

// Source selection: the routing menu on FOH, value menus of the monitor sources on MON mixers.
inline void SourceSelect(LayoutFlow& f, const KindParams& k) {
  const int32_t l = f.Left(), r = f.Right(), y = f.Y();
  const bool input = k.kind == CK_INPUT;
  f.Add(Art(k.kind, R(l, y, r, y + 9), LA_CAPTION, "SOURCE"));
  const LayoutRect box = R(l, y + 11, r, y + 27), text = R(l + 2, y + 12, r - 10, y + 26);
  // Three click rows share one box, and their view-mixer conditions (0, 1, 2 to 24) do not
  // overlap, so at most one applies. Only this one carries the menu-box art, which keeps the face
  // from being drawn three times.
  f.Add(Control(LT_CLICK, k.kind, box, box, k.source, 1, -1, 0, "ShowRoutingMenu", VarCond(LV_VIEW_MIXER, 0, 0),
                input ? VN_IN_PAIRS : VN_RTN_PAIRS, LA_MENU_BOX));
  // Mixer 1 gets a shorter list than mixers 2 to 24: up to 6 instead of 11 for an input, up to 2
  // instead of 4 for a return.
  f.Add(Control(LT_CLICK, k.kind, box, box, k.source, 0, input ? 6 : 2, 0, "ShowParamValueMenu",
                VarCond(LV_VIEW_MIXER, 1, 1), input ? VN_IN_MON_SOURCE : VN_RTN_MON_SOURCE));
  f.Add(Control(LT_CLICK, k.kind, box, box, k.source, 0, input ? 11 : 4, 0, "ShowParamValueMenu",
                VarCond(LV_VIEW_MIXER, 2, 24), input ? VN_IN_MON_SOURCE : VN_RTN_MON_SOURCE));
  const int32_t maxSource = input ? 24 : 60;
  const int32_t pairs = input ? VN_IN_PAIRS : VN_RTN_PAIRS, odd = input ? VN_IN_ODD : VN_RTN_ODD,
                even = input ? VN_IN_EVEN : VN_RTN_EVEN;
  // On mixer 0 the text list depends on the channel's mode: pairs for 0 to 2, odd numbers for 3,
  // even numbers for 4, pairs again for 5 and 6. A condition holds one interval, so the pairs need
  // two rows. The four intervals cover modes 0 to 6 without overlap, so two texts are not drawn
  // over each other.
  f.Add(Display(k.kind, text, text, k.source, 0, maxSource, -1, BothCond(k.mode, 0, 2, LV_VIEW_MIXER, 0, 0),
                "DrawValueText", pairs));
  f.Add(Display(k.kind, text, text, k.source, 0, maxSource, -1, BothCond(k.mode, 3, 3, LV_VIEW_MIXER, 0, 0),
                "DrawValueText", odd));
  f.Add(Display(k.kind, text, text, k.source, 0, maxSource, -1, BothCond(k.mode, 4, 4, LV_VIEW_MIXER, 0, 0),
                "DrawValueText", even));
  f.Add(Display(k.kind, text, text, k.source, 0, maxSource, -1, BothCond(k.mode, 5, 6, LV_VIEW_MIXER, 0, 0),
                "DrawValueText", pairs));
  // On the other mixers the mode is not tested. The range is the larger of the two monitor menus,
  // so one row serves mixers 1 to 24.
  f.Add(Display(k.kind, text, text, k.source, 0, input ? 11 : 4, -1, VarCond(LV_VIEW_MIXER, 1, 24), "DrawValueText",
                input ? VN_IN_MON_SOURCE : VN_RTN_MON_SOURCE));
  f.Gap(31);
}

// A wide-text value window (polarity, mode) across the column.
inline void WideWindow(LayoutFlow& f, int32_t param, int32_t lo, int32_t hi, int32_t names, int32_t linked = -1) {
  const LayoutRect w = R(f.Left(), f.Y(), f.Right(), f.Y() + 15);
  // Both rows are given an empty condition, so a condition set with SetCond does not reach this
  // window. The default link of -1 leaves the row unlinked.
  f.Add(WithLinks(Control(LT_CLICK, f.Kind(), w, w, param, lo, hi, -1, "ShowParamValueMenuWide", {}, names), linked));
  f.Add(Display(f.Kind(), w, w, param, lo, hi, -1, {}, "DrawValueText", names, LA_VALUE_BOX));
  f.Gap(20);
}

// Source, trim, polarity, swap and mode of an input or a return.
inline void InputStage(LayoutFlow& f, const KindParams& k, const char* title) {
  // Works down the column through the cursor, so the order of the calls is the order on the
  // module. It needs a kind with a source, trim, polarity and swap, which means an input or a
  // return.
  f.Title(title);
  SourceSelect(f, k);
  f.Knob(k.trim, 0, 400, 320, VN_FADER, "TRIM");
  f.SwitchPair(k.polarity, k.swapElement, "PHASE", k.swap, k.swapElement, "SWAP");
  WideWindow(f, k.polarity, 0, 3, VN_POLARITY);
  const int32_t mid = (f.Left() + f.Right()) / 2;
  const LayoutRect mono = R(f.Left(), f.Y(), mid - 2, f.Y() + 17);
  // Written out instead of calling Switch because the row must link the mode to the source, and
  // Switch has no argument for a link. The switch covers only modes 0 and 1; the wide window below
  // offers 0 to 6.
  f.Add(WithLinks(Control(LT_CLICK, k.kind, mono, mono, k.mode, 0, 1, -1, "ToggleControlSwitch", {}, VN_NONE,
                          LA_SWITCH, "MONO"),
                  k.source));
  f.Add(Display(k.kind, SwitchLamp(mono), SwitchLamp(mono), k.mode, 0, 1, k.swapElement, {}, "DrawValueBitmap"));
  // Only inputs have a disable switch. For a return the right half of the line stays empty, and
  // the line is still 22 high.
  if (k.kind == CK_INPUT) {
    const LayoutRect dis = R(mid + 2, f.Y(), f.Right(), f.Y() + 17);
    f.Add(Control(LT_CLICK, k.kind, dis, dis, CP_IN_DISABLE, 0, 1, -1, "ToggleControlSwitch",
                  VarCond(LV_VIEW_MIXER, 0, 0), VN_NONE, LA_SWITCH, "DISABLE"));
    f.Add(Display(k.kind, SwitchLamp(dis), SwitchLamp(dis), CP_IN_DISABLE, 0, 1, EL_Z_CHAN_DISABLE, VarCond(LV_VIEW_MIXER, 0, 0),
                  "DrawValueBitmap"));
  }
  f.Gap(22);
  WideWindow(f, k.mode, 0, 6, VN_MODE, k.source);
}

// One equaliser band: frequency and width knobs, the gain fader with its marker and window.
inline void EqBand(LayoutFlow& f, int band) {
  static const char* const kNames[5] = {"BAND 1 LOW", "BAND 2", "BAND 3", "BAND 4", "BAND 5 HIGH"};
  constexpr int32_t kDefaultFreq[5] = {13, 33, 103, 133, 193};
  // The band parameters run downwards, three to a band: band 0 has its width at CP_IN_EQ1_WIDTH,
  // and band 2 has it six lower, with frequency and gain one and two above that. The band must be
  // 0 to 4, as it also indexes the two tables above unchecked.
  const int32_t width = CP_IN_EQ1_WIDTH - 3 * band, freq = width + 1, gain = width + 2;
  f.Caption(kNames[band]);
  // The frequency starts at 1, which leaves out the "Off" entry at the head of the list; the key
  // filters start at 0 and can be switched off.
  KnobPair(f, freq, 1, 243, kDefaultFreq[band], VN_EQ_FREQ, "FREQ", width, 0, 29, 14, VN_EQ_WIDTH, "WIDTH");
  const int32_t l = f.Left(), y = f.Y();
  const LayoutRect slot = R(l, y, l + 27, y + 66);
  // The travel spans 60 pixels for the gain range 0 to 60, one pixel a step, so the default 30
  // falls on its middle, y + 33. The slot is three pixels longer at each end.
  f.Add(Control(LT_CLICK, CK_INPUT, slot, R(l + 12, y + 3, l + 14, y + 63), gain, 0, 60, 30, "BeginFaderDrag", {},
                VN_NONE, LA_FADER_SLOT));
  f.Add(Art(CK_INPUT, R(l + 34, y + 12, f.Right(), y + 22), LA_CAPTION, "GAIN"));
  // No element is given, so the renderer has no skin bitmap index to work from. The marker travel
  // has the same top and bottom as the click travel, and the two must change together to keep
  // marker and mouse aligned.
  f.Add(Display(CK_INPUT, slot, R(l + 2, y + 3, l + 25, y + 63), gain, 0, 60, -1, {}, "DrawEqGainMarker"));
  const LayoutRect window = R(l + 34, y + 25, f.Right(), y + 40);
  f.ValueWindow(window, gain, 0, 60, 30, VN_EQ_GAIN, "ShowParamValueMenu");
  f.Gap(70);
}

inline void EqFilters(LayoutFlow& f) {
  f.Caption("FILTERS");
  f.SwitchPair(CP_IN_EQ_HICUT_ON, EL_Z_EQ_CUT, "HI CUT", CP_IN_EQ_LOCUT_ON, EL_Z_EQ_CUT, "LO CUT");
  KnobPair(f, CP_IN_EQ_HICUT_FREQ, 1, 243, 193, VN_EQ_FREQ, "HI FREQ", CP_IN_EQ_LOCUT_FREQ, 1, 243, 13, VN_EQ_FREQ,
           "LO FREQ");
  const int32_t mid = (f.Left() + f.Right()) / 2;
  // Two Switch calls stand in for SwitchPair because RESET needs its own handler. Switch leaves
  // the cursor alone, so both land on one line and the Gap of 22 ends it, as SwitchPair would.
  f.Switch(f.Left(), mid - 2, CP_IN_EQ_IN, EL_Z_EQ_IN, "EQ IN");
  f.Switch(mid + 2, f.Right(), CP_IN_EQ_RESET, EL_Z_EQ_RESET, "RESET", 18, 0, 1, "PressEqResetSwitch");
  f.Gap(22);
}

inline void KeySection(LayoutFlow& f, const char* keyMenu) {
  f.Title("DYNAMICS");
  // The caller names the handler that opens the key-source menu, so different modules can use
  // different menus with the same rows.
  f.Menu(keyMenu, CP_IN_KEY_SOURCE, 0, 120, 0, VN_KEY_SOURCE, "KEY SOURCE");
  KnobPair(f, CP_IN_KEY_LPF_FREQ, 0, 243, 0, VN_EQ_FREQ, "KEY LPF", CP_IN_KEY_HPF_FREQ, 0, 243, 0, VN_EQ_FREQ,
           "KEY HPF");
  f.SwitchWide(CP_IN_KEY_LISTEN, EL_Z_KEY_LISTEN, "KEY LISTEN");
}

inline void GateSection(LayoutFlow& f) {
  f.Title("GATE");
  // The gate threshold defaults to the bottom of its range, 0, while the compressor's defaults to
  // the top, 320.
  f.Slider(CP_IN_GATE_THRESHOLD, 0, 320, 0, EL_Z_HORZ_BLUE, VN_DYN_LEVEL, "THRESHOLD");
  KnobPair(f, CP_IN_GATE_ATTACK, 1, 120, 1, VN_DYN_ATTACK, "ATTACK", CP_IN_GATE_RELEASE, 0, 73, 28, VN_DYN_RELEASE,
           "RELEASE");
  f.Knob(CP_IN_GATE_FLOOR, 0, 320, 0, VN_DYN_LEVEL, "FLOOR");
  f.SwitchPair(CP_IN_GATE_REVERSE, EL_Z_GATE_RVRS, "REVERSE", CP_IN_GATE_ON, EL_Z_GATE_ON, "GATE ON");
}

inline void CompSection(LayoutFlow& f) {
  f.Title("COMPRESSOR");
  f.Slider(CP_IN_COMP_THRESHOLD, 0, 320, 320, EL_Z_HORZ_BLUE, VN_DYN_LEVEL, "THRESHOLD");
  KnobPair(f, CP_IN_COMP_ATTACK, 1, 120, 1, VN_DYN_ATTACK, "ATTACK", CP_IN_COMP_RELEASE, 0, 73, 28, VN_DYN_RELEASE,
           "RELEASE");
  KnobPair(f, CP_IN_COMP_RATIO, 0, 20, 2, VN_DYN_RATIO, "RATIO", CP_IN_COMP_GAIN, 0, 400, 320, VN_FADER, "GAIN");
  f.SwitchWide(CP_IN_COMP_ON, EL_Z_COMP_ON, "COMP ON");
}

// The gain-reduction bar's well (the meter painter lights it).
inline void GainReductionWell(LayoutFlow& f, LayoutRect bar) {
  // The position comes from the caller's bar, and the cursor is neither read nor moved. The
  // caption takes the space from 13 to 3 pixels above the bar, which must be kept free: a bar
  // starting at y 50 has its caption at 37..47.
  f.Add(Art(CK_INPUT, R(bar.left, bar.top - 13, bar.right, bar.top - 3), LA_CAPTION, "GAIN REDUCTION"));
  // The well reaches one pixel beyond the bar at the left and top only.
  f.Add(Art(CK_INPUT, R(bar.left - 1, bar.top - 1, bar.right, bar.bottom), LA_GR_WELL));
}

inline void FxSection(LayoutFlow& f, const KindParams& k) {
  f.Title("FX PATCHES");
  // The switch half of each line can be clicked only while its patch parameter is 1 or 2; at 0
  // just the PATCH button answers. Those switch rows use their own parameter condition, so a
  // condition set with SetCond reaches only the button.
  f.FxSwitch(k.prefx, "PRE FX", "ShowFxPrePatches");
  f.FxSwitch(k.postfx, "POST FX", "ShowFxPostPatches");
}

// One aux send of an input: name button, on / post / post-FX switches, pan and level.
inline void AuxSend(LayoutFlow& f, int send) {
  static const char* const kNames[6] = {"AUX 1", "AUX 2", "AUX 3", "AUX 4", "AUX 5", "AUX 6"};
  // Each send owns five consecutive parameters in the order pan, level, on, post, post-FX. Send 2
  // therefore starts ten above CP_IN_AUX1_PAN, with its level at eleven above. The send must be 0
  // to 5.
  const int32_t pan = CP_IN_AUX1_PAN + 5 * send, level = pan + 1, on = pan + 2, post = pan + 3, postFx = pan + 4;
  const int32_t l = f.Left(), r = f.Right(), y = f.Y();
  // The row has no parameter of its own, so the send number travels in the maximum-value field.
  f.Add(Control(LT_CLICK, CK_INPUT, R(l, y, r, y + 15), R(l, y, r, y + 15), -1, 0, send, -1, "ShowAuxSendLabelMenu",
                {}, VN_NONE, LA_SECTION_BUTTON, kNames[send]));
  f.Gap(20);
  // The four pixels are the two gaps between three switches. With l = 4 and r = 92, w is 28 and
  // the switches cover 4..31, 34..61 and 64..92; the last one runs to r and takes up the remainder
  // of the division.
  const int32_t w = (r - l - 4) / 3;
  f.Switch(l, l + w - 1, on, EL_Z_AUX_IN, "ON");
  f.Switch(l + w + 2, l + 2 * w + 1, post, EL_Z_AUX_PST_FDR, "POST");
  f.Switch(l + 2 * w + 4, r, postFx, EL_Z_AUX_PST_FX, "PST FX");
  f.Gap(22);
  f.Slider(pan, 0, 320, 160, EL_Z_HORZ_SMALL_AQUA, VN_PAN, "PAN", true);
  // Read only now, because Slider has moved the cursor and y still holds the top of the send.
  const int32_t fy = f.Y();
  f.Fader(l, l + 27, fy, fy + 66, level, 0, 400, 320, EL_Z_VERT_AQUA, Z_VERT_KNOB_W, Z_VERT_KNOB_H);
  // The margins leave room for the buttons that StepPair sets outside the window: they cover l +
  // 32..l + 46 and r - 16..r - 2, clear of the fader, which ends at l + 27.
  const LayoutRect window = R(l + 48, fy + 25, r - 18, fy + 40);
  f.ValueWindow(window, level, 0, 400, 320, VN_FADER, "ShowParamValueMenu");
  f.Add(Art(CK_INPUT, R(l + 32, fy + 10, r, fy + 20), LA_CAPTION, "LEVEL"));
  f.StepPair(window, level, 0, 400, 320);
  // Fader, ValueWindow and StepPair do not move the cursor, so the 67-pixel fader is stepped over
  // here.
  f.Gap(70);
}

inline void OutputAssigns(LayoutFlow& f, const KindParams& k) {
  f.Title("OUTPUT ASSIGN");
  static const char* const kNumbers[24] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
                                           "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24"};
  // Twelve lines of an odd and an even output: n = 0 gives assigns 1 and 2, n = 22 gives 23 and
  // 24. At 22 pixels a line they take 264 pixels below the title.
  for (int n = 0; n < 24; n += 2)
    f.SwitchPair(k.assign1 + n, EL_Z_ASGN_ODD, kNumbers[n], k.assign1 + n + 1, EL_Z_ASGN_EVEN, kNumbers[n + 1]);
}

// XY panner of an input or a return (FOH only): position texts with steps, the pad, the eight
// node cancels, XY in and the two levels.
inline void XyPanner(LayoutFlow& f, const KindParams& k) {
  // Makes the rows added through Switch, SwitchWide and KnobPair apply on mixer 0 only. The rows
  // built directly with Control and Display do not pick this up and repeat the condition
  // themselves.
  f.SetCond(VarCond(LV_VIEW_MIXER, 0, 0));
  f.Title("XY PAN");
  const int32_t l = f.Left(), r = f.Right();
  int32_t y = f.Y();
  const LayoutRect texts = R(l + 18, y, r - 18, y + 29);
  f.Add(Display(k.kind, texts, texts, k.xyPos, 0, 20971840, -1, VarCond(LV_VIEW_MIXER, 0, 0), "DrawXYValueTexts",
                VN_XY_LEVELS, LA_VALUE_BOX));
  // The quadrant stepper's travel is the whole stepper: its centre divides x steps (left) from
  // y steps (right) and up from down.
  const LayoutRect quadrants = R(l, y, r, y + 29);
  // The default is exactly half of the upper limit, and the pad below uses the same range and
  // default, so both edit one value alike.
  f.Add(Control(LT_CLICK, k.kind, R(l, y, l + 16, y + 29), quadrants, k.xyPos, 0, 20971840, 10485920,
                "StepSplitControl", VarCond(LV_VIEW_MIXER, 0, 0), VN_NONE, LA_STEP_PAIR, "-"));
  f.Add(Control(LT_CLICK, k.kind, R(r - 16, y, r, y + 29), quadrants, k.xyPos, 0, 20971840, 10485920,
                "StepSplitControl", VarCond(LV_VIEW_MIXER, 0, 0), VN_NONE, LA_STEP_PAIR, "+"));
  y += 34;
  const LayoutRect pad = R(l, y, r, y + 87);
  // The click travel and the drawing travel below differ: this one is inset by 5 on each side,
  // while the other stops a whole pointer size short of the right and bottom edges. With r = 92 it
  // ends at 81, and an 11-pixel pointer placed there ends at 91, still inside the pad.
  const LayoutRect padTravel = R(l + 5, y + 5, r - 5, y + 82);
  f.Add(Control(LT_CLICK, k.kind, pad, padTravel, k.xyPos, 0, 20971840, 10485920, "BeginSplitDrag",
                VarCond(LV_VIEW_MIXER, 0, 0), VN_NONE, LA_XY_PAD));
  f.Add(Display(k.kind, pad, R(l + 1, y + 1, r - Z_XY_POINTER_W, y + 87 - Z_XY_POINTER_H), k.xyPos, 0, 20971840,
                EL_Z_XY_POINTER, VarCond(LV_VIEW_MIXER, 0, 0), "DrawXYPointer"));
  // The local y was advanced past the texts without the cursor, so the cursor must be set here
  // before Switch uses it. The pad ends at y + 87, which leaves four blank rows.
  f.At(y + 92);
  static const char* const kNodes[8] = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8"};
  // Four switches with three gaps of two pixels. With l = 4 and r = 92, w is 20 and the switches
  // start at 4, 26, 48 and 70; the last ends at 89, as the remainder is not shared out.
  const int32_t w = (r - l - 6) / 4;
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 4; ++i) {
      const int32_t x0 = l + i * (w + 2);
      f.Switch(x0, x0 + w - 1, k.xyNode1 + row * 4 + i, EL_Z_XY_NODE_CANCEL, kNodes[row * 4 + i], 16);
    }
    f.Gap(20);
  }
  f.SwitchWide(k.xyIn, EL_Z_XY_IN, "XY IN");
  KnobPair(f, k.xyLevel1, 0, 400, 0, VN_FADER, "LEVEL 1", k.xyLevel2, 0, 400, 0, VN_FADER, "LEVEL 2");
  // Clears the condition, or the sections added next to this column would also be limited to mixer
  // 0. It does not restore a condition the caller had set before.
  f.SetCond({});
}

// XY bus assigns of an output (FOH only).
inline void XyBusAssigns(LayoutFlow& f) {
  f.SetCond(VarCond(LV_VIEW_MIXER, 0, 0));
  f.Title("XY BUS ASSIGN");
  static const char* const kBus[6] = {"XY 1", "XY 2", "XY 3", "XY 4", "XY 5", "XY 6"};
  // Relies on the six assign parameters being consecutive; i = 4 gives XY 5 and XY 6.
  for (int i = 0; i < 6; i += 2)
    f.SwitchPair(CP_OUT_XY_ASSIGN1 + i, EL_Z_OUT_XY_ASGN, kBus[i], CP_OUT_XY_ASSIGN1 + i + 1, EL_Z_OUT_XY_ASGN,
                 kBus[i + 1]);
  f.SetCond({});
}

// Pan, solo, mute (with its mute-thru line) and the label cell.
inline void ChannelSection(LayoutFlow& f, const KindParams& k) {
  f.Title("CHANNEL");
  // Only outputs have a second knob colour. Their two knob rows test output classes 0 to 1 and 2
  // to 3, so one colour shows at a time; inputs and returns get a single row without that test.
  if (k.horzKnob2 >= 0)
    f.Slider(k.pan, 0, 320, 160, k.horzKnob, VN_PAN, "PAN", false, VarCond(LV_OUTPUT_CLASS, 0, 1), k.horzKnob2,
             VarCond(LV_OUTPUT_CLASS, 2, 3));
  else
    f.Slider(k.pan, 0, 320, 160, k.horzKnob, VN_PAN, "PAN");
  const int32_t l = f.Left(), r = f.Right(), mid = (l + r) / 2, y = f.Y();
  const LayoutRect solo = R(l, y, mid - 2, y + 19), mute = R(mid + 2, y, r, y + 19);
  f.Add(Control(LT_CLICK, k.kind, solo, solo, k.solo, 0, 1, -1, "ToggleSoloSwitch", {}, VN_NONE, LA_SWITCH, "SOLO"));
  f.Add(Control(LT_CLICK, k.kind, mute, mute, k.mute, 0, 1, -1, "ToggleControlSwitch", {}, VN_NONE, LA_SWITCH,
                "MUTE"));
  // Right clicks form a table of their own, so these rows can reuse the solo and mute rectangles
  // without competing with the left-click rows.
  f.Add(Control(LT_RIGHT_CLICK, k.kind, solo, solo, k.soloOffset, 200, 398, -1, "ShowSoloOffsetMenu"));
  f.Add(Control(LT_RIGHT_CLICK, k.kind, mute, mute, k.muteThru, 0, 1, -1, "ToggleMuteThruLatch"));
  // The bitmap is drawn over the whole face, unlike the switches made by Switch, which light only
  // a small lamp square.
  f.Add(Display(k.kind, solo, solo, k.solo, 0, 1, EL_Z_SOLO, {}, "DrawValueBitmap"));
  f.Add(Display(k.kind, mute, mute, k.mute, 0, 1, EL_Z_MUTE, {}, "DrawValueBitmap"));
  const LayoutRect thru = R(mid + 2, y + 22, r, y + 24);
  f.Add(Display(k.kind, thru, thru, k.muteThru, 0, 1, -1, {}, "DrawMuteThruLine"));
  // Set from the saved y because the rows since the slider were placed without moving the cursor.
  // It leaves three blank rows below the mute-thru line.
  f.At(y + 28);
  const LayoutRect label = R(l, f.Y(), r, f.Y() + 39);
  f.Add(Control(LT_CLICK, k.kind, label, label, k.label, 0, 0, -1, "PromptChannelLabel", {}, VN_NONE,
                LA_LABEL_AREA));
  f.Add(Display(k.kind, label, label, k.label, 0, 0, -1, {}, "DrawChannelLabel"));
  f.Gap(44);
}

// Channel (or aux-master) fader from `top` to `bottom` with the meter well beside it at
// `meterTop`..`meterBottom` (the meter painter's rectangle, bottom exclusive), the value window
// above the fader's top and the step buttons right of it.
inline void FaderSection(LayoutFlow& f, int32_t kind, int32_t param, int32_t element, int32_t element2,
                         int32_t meterPeaks, int32_t top, int32_t bottom, int32_t meterTop, int32_t meterBottom,
                         bool taperRow) {
  // Undoes the four-pixel inset that LayoutFlow adds. The offsets below are fixed and the vertical
  // positions come from the caller, so this section neither reads nor moves the cursor.
  const int32_t x0 = f.Left() - 4;  // column origin
  if (taperRow) {
    // Stands before the fader's click row, which covers nearly the same area, and so comes first
    // in the table. The travel is inset by 12, half the knob height: for 100..340 it is 112..328,
    // and the fader's is 112..329.
    f.Add(Control(LT_CLICK, kind, R(x0 + 4, top, x0 + 50, bottom), R(x0 + 4, top + 12, x0 + 50, bottom - 12),
                  CP_TAPER_EDIT, 0, 400, -1, "BeginTaperPointDrag", VarCond(LV_TAPER_EDIT, 1, 1)));
  }
  // Without a second element the knob must show for every output class, so its condition stays
  // empty. The second condition below is then passed but unused, since Fader skips the second row
  // when the element is negative.
  const LayoutCond mainClass = element2 >= 0 ? VarCond(LV_OUTPUT_CLASS, 0, 1) : LayoutCond{};
  f.Fader(x0 + 5, x0 + 49, top, bottom, param, 0, 400, 320, element, Z_FADER_KNOB_W, Z_FADER_KNOB_H, mainClass,
          element2, VarCond(LV_OUTPUT_CLASS, 2, 3));
  if (taperRow) {
    // Added after the fader's knob row, so it follows the knob in the display table.
    f.Add(Display(kind, R(x0 + 4, top, x0 + 50, bottom), R(x0 + 4, top + 12, x0 + 50, bottom - 12), CP_TAPER_EDIT, 0,
                  400, EL_Z_XY_POINTER, VarCond(LV_TAPER_EDIT, 1, 1), "DrawTaperPoints"));
  }
  // Lies above the fader, so the caller must keep the 20 pixels over top free.
  const LayoutRect window = R(x0 + 54, top - 20, x0 + 92, top - 5);
  f.ValueWindow(window, param, 0, 400, 320, VN_FADER, "ShowParamValueMenu");
  const int32_t mid = (meterTop + meterBottom) / 2;
  // Vertical steppers: the dividing line at mid, a step of 4 with Ctrl.
  f.Add(Control(LT_CLICK, kind, R(x0 + 76, meterTop, x0 + 92, mid - 2), R(0, mid, 4, mid), param, 0, 400, 320,
                "StepControlValue", {}, VN_NONE, LA_STEP_PAIR, "+"));
  f.Add(Control(LT_CLICK, kind, R(x0 + 76, mid + 2, x0 + 92, meterBottom), R(0, mid, 4, mid), param, 0, 400, 320,
                "StepControlValue", {}, VN_NONE, LA_STEP_PAIR, "-"));
  const LayoutRect meter = R(x0 + 56, meterTop, x0 + 72, meterBottom);
  f.Add(Control(LT_RIGHT_CLICK, kind, meter, meter, meterPeaks, 0, 0, 0, "ShowMeterPeakMenu"));
  // Rectangles are inclusive but meterBottom is exclusive, so the well ends one pixel earlier.
  f.Add(Art(kind, R(x0 + 58, meterTop, x0 + 70, meterBottom - 1), LA_METER_WELL));
}

// Aux master of a return: destination, pan, label and the aux-master fader with its meter.
inline void AuxMaster(LayoutFlow& f, int32_t faderTop, int32_t faderBottom, int32_t meterTop, int32_t meterBottom) {
  f.Title("AUX MASTER");
  // The null renderer stops Menu from adding its own text row, which would take the menu's range
  // of 0 to 68; the row below shows the text with 0 to 24.
  f.Menu("ShowRoutingMenu", CP_AUXM_DEST, 0, 68, 0, VN_RTN_PAIRS, "DESTINATION", nullptr);
  {
    // Finds the box again from the cursor, which Menu leaves 20 below the box top, so nothing may
    // move the cursor in between. Starting at y 100 the box top is 111 and the cursor 131, so the
    // text covers 112..126.
    const LayoutRect text = R(f.Left() + 2, f.Y() - 19, f.Right() - 10, f.Y() - 5);
    f.Add(Display(CK_RETURN, text, text, CP_AUXM_DEST, 0, 24, -1, {}, "DrawValueText", VN_RTN_PAIRS));
  }
  f.Slider(CP_AUXM_PAN, 0, 320, 160, EL_Z_HORZ_AQUA, VN_PAN, "PAN");
  const LayoutRect label = R(f.Left(), f.Y(), f.Right(), f.Y() + 39);
  f.Add(Control(LT_CLICK, CK_RETURN, label, label, CP_AUXM_LABEL, 0, 30, -1, "PromptChannelLabel", {}, VN_NONE,
                LA_LABEL_AREA));
  f.Add(Display(CK_RETURN, label, label, CP_AUXM_LABEL, 0, 30, -1, {}, "DrawChannelLabel"));
  f.Gap(44);
  FaderSection(f, CK_RETURN, CP_AUXM_FADER, EL_Z_FADER_AQUA, -1, CP_AUXM_METER_PEAKS, faderTop, faderBottom, meterTop,
               meterBottom, false);
}

// Output stage of an output: mode and its window, and the FX patches.
inline void OutputStage(LayoutFlow& f) {
  f.Title("OUTPUT");
  const int32_t mid = (f.Left() + f.Right()) / 2;
  // Shares its parameter with the window below: the switch covers modes 0 and 1, the window 0 to
  // 6. Outputs have no source parameter, so neither row is linked as in InputStage.
  f.Switch(f.Left(), mid - 2, CP_OUT_MODE, EL_Z_OUT_PHS_SWAP_MONO, "MONO");
  f.Gap(22);
  WideWindow(f, CP_OUT_MODE, 0, 6, VN_MODE);
  FxSection(f, kOutputParams);
}

// Destination of an output: the routing menu for outputs 1-8, the sub-output menu for 9-24.
inline void OutputDestination(LayoutFlow& f) {
  f.Title("DESTINATION");
  const int32_t l = f.Left(), r = f.Right(), y = f.Y();
  const LayoutRect box = R(l, y, r, y + 16), text = R(l + 2, y + 1, r - 10, y + 15);
  // As in SourceSelect, click rows with separate conditions share one box and only the first
  // brings the art. Classes 0 and 1 choose from 0 to 68, classes 2 and 3 from 0 to 8.
  f.Add(Control(LT_CLICK, CK_OUTPUT, box, box, CP_OUT_DEST, 0, 68, 0, "ShowRoutingMenu",
                VarCond(LV_OUTPUT_CLASS, 0, 1), VN_OUT_PAIRS, LA_MENU_BOX));
  f.Add(Control(LT_CLICK, CK_OUTPUT, box, box, CP_OUT_DEST, 0, 8, 0, "ShowSubOutputDestMenu",
                VarCond(LV_OUTPUT_CLASS, 2, 2)));
  f.Add(Control(LT_CLICK, CK_OUTPUT, box, box, CP_OUT_DEST, 0, 8, 0, "ShowSubOutputDestMenu",
                VarCond(LV_OUTPUT_CLASS, 3, 3)));
  f.Add(Display(CK_OUTPUT, text, text, CP_OUT_DEST, 0, 24, -1, VarCond(LV_OUTPUT_CLASS, 0, 1), "DrawValueText",
                VN_OUT_PAIRS));
  // Classes 2 and 3 have their own renderer and a wider range, up to 255, so the value is not
  // looked up in the output-pair texts.
  f.Add(Display(CK_OUTPUT, text, text, CP_OUT_DEST, 0, 255, -1, VarCond(LV_OUTPUT_CLASS, 2, 3),
                "DrawSubOutputDestText"));
  f.Gap(20);
}
