// The Wide modules ("Mixer_W_Module_Input", "_Rtn", "_Output" and their MON variants): the Zoom
// sections set side by side in columns 96 pixels wide, at most 628 pixels tall. The first column
// of every module holds the channel section with the fader and meter below it; the aux master of
// a return sits in its fourth column with its meter at the same place in that column.
//
//   input (9 columns, 864 wide): channel + fader | EQ bands 5-3 and filters | EQ bands 2-1 and
//     FX patches | key and gate | XY panner | compressor and gain reduction | aux sends 1-3 |
//     aux sends 4-6 | input stage and output assigns
//   return (5 columns, 480 wide): channel + fader | return stage and FX | output assigns |
//     aux master + fader | XY panner
//   output (3 columns, 288 wide): channel + fader | output stage and destination | XY bus assigns
#include "views/layouts/module_sections.h"

namespace {

constexpr int32_t kColumn = 96, kHeight = 632;
constexpr int32_t kFaderTop = 350, kFaderBottom = 626, kMeterTop = 354, kMeterBottom = 623;

LayoutFlow Column(std::vector<LayoutRow>& rows, int32_t kind, int index) {
  return LayoutFlow(rows, kind, index * kColumn, index * kColumn + kColumn - 1, 0);
}

void BuildInput(std::vector<LayoutRow>& rows) {
  LayoutFlow c0 = Column(rows, CK_INPUT, 0);
  c0.At(120);
  ChannelSection(c0, kInputParams);
  FaderSection(c0, CK_INPUT, CP_IN_FADER, EL_Z_FADER_YELLOW, -1, CP_IN_METER_PEAKS, kFaderTop, kFaderBottom,
               kMeterTop, kMeterBottom, false);
  LayoutFlow c1 = Column(rows, CK_INPUT, 1);
  c1.Title("EQUALIZER");
  for (int band = 4; band >= 2; --band) EqBand(c1, band);
  EqFilters(c1);
  LayoutFlow c2 = Column(rows, CK_INPUT, 2);
  c2.Title("EQUALIZER");
  for (int band = 1; band >= 0; --band) EqBand(c2, band);
  c2.Gap(8);
  FxSection(c2, kInputParams);
  LayoutFlow c3 = Column(rows, CK_INPUT, 3);
  KeySection(c3, "ShowParamValueMenu");
  GateSection(c3);
  LayoutFlow c4 = Column(rows, CK_INPUT, 4);
  XyPanner(c4, kInputParams);
  LayoutFlow c5 = Column(rows, CK_INPUT, 5);
  CompSection(c5);
  GainReductionWell(c5, R(486, 397, 572, 403));
  LayoutFlow c6 = Column(rows, CK_INPUT, 6);
  c6.Title("AUX SENDS");
  for (int send = 0; send < 3; ++send) AuxSend(c6, send);
  LayoutFlow c7 = Column(rows, CK_INPUT, 7);
  c7.Title("AUX SENDS");
  for (int send = 3; send < 6; ++send) AuxSend(c7, send);
  LayoutFlow c8 = Column(rows, CK_INPUT, 8);
  InputStage(c8, kInputParams, "INPUT");
  c8.Gap(4);
  OutputAssigns(c8, kInputParams);
}

void BuildReturn(std::vector<LayoutRow>& rows) {
  LayoutFlow c0 = Column(rows, CK_RETURN, 0);
  c0.At(120);
  ChannelSection(c0, kReturnParams);
  FaderSection(c0, CK_RETURN, CP_RTN_FADER, EL_Z_FADER_BLUE, -1, CP_RTN_METER_PEAKS, kFaderTop, kFaderBottom,
               kMeterTop, kMeterBottom, false);
  LayoutFlow c1 = Column(rows, CK_RETURN, 1);
  InputStage(c1, kReturnParams, "RETURN");
  c1.Gap(4);
  FxSection(c1, kReturnParams);
  LayoutFlow c2 = Column(rows, CK_RETURN, 2);
  OutputAssigns(c2, kReturnParams);
  LayoutFlow c3 = Column(rows, CK_RETURN, 3);
  AuxMaster(c3, kFaderTop, kFaderBottom, kMeterTop, kMeterBottom);
  LayoutFlow c4 = Column(rows, CK_RETURN, 4);
  XyPanner(c4, kReturnParams);
}

void BuildOutput(std::vector<LayoutRow>& rows) {
  LayoutFlow c0 = Column(rows, CK_OUTPUT, 0);
  c0.At(120);
  ChannelSection(c0, kOutputParams);
  FaderSection(c0, CK_OUTPUT, CP_OUT_FADER, EL_Z_FADER_RED, EL_Z_FADER_LTRED, CP_OUT_METER_PEAKS, kFaderTop,
               kFaderBottom, kMeterTop, kMeterBottom, false);
  LayoutFlow c1 = Column(rows, CK_OUTPUT, 1);
  OutputStage(c1);
  c1.Gap(4);
  OutputDestination(c1);
  LayoutFlow c2 = Column(rows, CK_OUTPUT, 2);
  XyBusAssigns(c2);
}

std::vector<LayoutRow> BuildWideRows() {
  std::vector<LayoutRow> rows;
  BuildInput(rows);
  BuildReturn(rows);
  BuildOutput(rows);
  return rows;
}

}  // namespace

const ModuleLayout& WideLayout() {
  static const ModuleLayout layout = {
      "Wide",
      {"Mixer_W_Module_Input", "Mixer_W_Module_Rtn", "Mixer_W_Module_Output"},
      {"Mixer_W_Module_Input_Mon", "Mixer_W_Module_Rtn_Mon", "Mixer_W_Module_Output_Mon"},
      {9 * kColumn, 5 * kColumn, 3 * kColumn},
      {kHeight, kHeight, kHeight},
      BuildWideRows(),
  };
  return layout;
}
