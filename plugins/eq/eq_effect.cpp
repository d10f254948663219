// The equaliser as the framework sees it: its name, records, hooks and preferences file.
#include "eq.h"

namespace {

int32_t SetupEqInstance(int32_t instance) {
  ComputeEqCoefficients(instance);
  ClampBandFrequencies(instance);
  return 0;
}

void StartEq() {}
void InitEq() {
  if (gHost->sampleRate > 0) gEqSampleRate = gHost->sampleRate;
}
void ShutdownEq() {}

ParamRange EqStoreRange(int32_t param) { return kEqRanges[param]; }
ParamRange EqReportRange(int32_t, int32_t param) { return kEqRanges[param]; }

// Gains, input gain, band frequencies, widths, band switches, low-pass and high-pass switches,
// low-pass and high-pass frequencies, bypass.
const int32_t kEqApplyOrder[EQP_COUNT] = {2,  3,  4,  5,  6,  7,  8,  1,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                          18, 19, 20, 21, 22, 27, 28, 29, 30, 31, 32, 33, 25, 26, 23, 24, 0};

}  // namespace

const PluginEffect gEffect = {
    "Tarnel Graphic Equalizer",
    EQP_COUNT,
    ResetEqInstances,
    SetupEqInstance,
    ApplyEqInstance,
    StartEq,
    HandleEqSampleRateChange,
    ReadEqInstanceData,
    EqStateSize,
    WriteEqInstanceData,
    ApplyEqParam,
    kEqApplyOrder,
    EqReportRange,
    EqStoreRange,
    InitEq,
    ShutdownEq,
};

const PluginPrefsInfo gPrefsInfo = {"Tarnel_FX_Eq64.prf", "TARNEL EQ PREF STRUCT", 584, 32, 260, 544, 564, -1};
