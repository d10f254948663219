// The Zoom modules ("Mixer_Z_Module_Input", "_Rtn", "_Output" and their MON variants), shared by
// the Zoom and Exploded views. Each module is one column, 96 pixels wide, with its sections
// stacked so that each ends above its section line (the lines the section keys and the Full
// view's section cells jump to):
//
//   input:  240 input stage | 1168 equaliser | 1898 dynamics | 2026 FX patches | 3090 aux sends
//           | 3433 output assigns | 3945 XY panner and channel (pan, solo, mute, label) | 4293 fader
//   return: 2700 aux master (from 2133) | 3096 return stage | 3433 output assigns | 3945 | 4293
//   output: 3090 output stage (from 2900) | 3433 destination | 3945 XY bus assigns and channel
//           | 4293 fader
//
// The meters, the aux-master meter and the gain-reduction bar sit where the meter painter draws
// them. Rows that only exist on FOH (XY panners, channel disable) carry a condition on the view's
// mixer, so the MON module bitmaps leave their place empty.
#include "views/layouts/module_sections.h"

namespace {

constexpr int32_t kWidth = 96, kHeight = 4296;

void BuildInput(std::vector<LayoutRow>& rows) {
  LayoutFlow f(rows, CK_INPUT, 0, kWidth - 1, 0);
  InputStage(f, kInputParams, "INPUT");
  f.At(244);
  f.Title("EQUALIZER");
  for (int band = 4; band >= 0; --band) EqBand(f, band);
  EqFilters(f);
  f.At(1172);
  KeySection(f, "ShowKeySourceMenu");
  GateSection(f);
  CompSection(f);
  GainReductionWell(f, R(6, 1783, 92, 1789));
  f.At(1902);
  FxSection(f, kInputParams);
  f.At(2030);
  f.Title("AUX SENDS");
  for (int send = 0; send < 6; ++send) AuxSend(f, send);
  f.At(3094);
  OutputAssigns(f, kInputParams);
  f.At(3437);
  XyPanner(f, kInputParams);
  f.At(3712);
  ChannelSection(f, kInputParams);
  FaderSection(f, CK_INPUT, CP_IN_FADER, EL_Z_FADER_YELLOW, -1, CP_IN_METER_PEAKS, 3968, 4273, 4001, 4270, true);
}

void BuildReturn(std::vector<LayoutRow>& rows) {
  LayoutFlow f(rows, CK_RETURN, 0, kWidth - 1, 2133);
  AuxMaster(f, 2312, 2690, 2413, 2682);
  f.At(2704);
  InputStage(f, kReturnParams, "RETURN");
  FxSection(f, kReturnParams);
  f.At(3100);
  OutputAssigns(f, kReturnParams);
  f.At(3437);
  XyPanner(f, kReturnParams);
  f.At(3712);
  ChannelSection(f, kReturnParams);
  FaderSection(f, CK_RETURN, CP_RTN_FADER, EL_Z_FADER_BLUE, -1, CP_RTN_METER_PEAKS, 3968, 4273, 4001, 4270, false);
}

void BuildOutput(std::vector<LayoutRow>& rows) {
  LayoutFlow f(rows, CK_OUTPUT, 0, kWidth - 1, 2900);
  OutputStage(f);
  f.At(3094);
  OutputDestination(f);
  f.At(3437);
  XyBusAssigns(f);
  f.At(3712);
  ChannelSection(f, kOutputParams);
  FaderSection(f, CK_OUTPUT, CP_OUT_FADER, EL_Z_FADER_RED, EL_Z_FADER_LTRED, CP_OUT_METER_PEAKS, 3968, 4273, 4001,
               4270, false);
}

std::vector<LayoutRow> BuildZoomRows() {
  std::vector<LayoutRow> rows;
  BuildInput(rows);
  BuildReturn(rows);
  BuildOutput(rows);
  return rows;
}

}  // namespace

const ModuleLayout& ZoomLayout() {
  static const ModuleLayout layout = {
      "Zoom",
      {"Mixer_Z_Module_Input", "Mixer_Z_Module_Rtn", "Mixer_Z_Module_Output"},
      {"Mixer_Z_Module_Input_Mon", "Mixer_Z_Module_Rtn_Mon", "Mixer_Z_Module_Output_Mon"},
      {kWidth, kWidth, kWidth},
      {kHeight, kHeight, kHeight},
      BuildZoomRows(),
  };
  return layout;
}
