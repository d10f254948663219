// The echo as the framework sees it: its name, records, hooks and preferences file.
#include "echo.h"

namespace {

// The library follows the console's rate: a creation at another rate than the library's first
// rebuilds the instances in use, as a rate change does.
int32_t SetupEchoInstance(int32_t instance) {
  if (gHost->sampleRate > 0 && gHost->sampleRate != gEchoSampleRate) HandleEchoSampleRateChange(gHost->sampleRate);
  return AllocateDelayMemory(instance);
}

void StartEcho() {
  if (gHost->sampleRate > 0) gEchoSampleRate = gHost->sampleRate;
}
void InitEcho() {
  if (gHost->sampleRate > 0) gEchoSampleRate = gHost->sampleRate;
}
void ShutdownEcho() {
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) {
    BeginInstanceRebuild(i);
    FreeDelayMemory(i);
  }
}

const ParamRange kStoreRanges[ECHOP_COUNT] = {{0, 1},   {5, 105}, {0, ECHO_DELAY_STORE_MAX}, {0, ECHO_DELAY_STORE_MAX},
                                              {0, 100}, {0, 100}, {5, 105},                  {5, 105},
                                              {0, 1}};

ParamRange EchoStoreRange(int32_t param) { return kStoreRanges[param]; }
ParamRange EchoReportRange(int32_t instance, int32_t param) {
  if (param == ECHOP_DELAY_LEFT || param == ECHOP_DELAY_RIGHT)
    return {0, static_cast<int32_t>(gEchoDsp[instance].maxDelayMs)};
  return kStoreRanges[param];
}

// Source volume, strengths, delays, feedbacks, mode, bypass.
const int32_t kEchoApplyOrder[ECHOP_COUNT] = {1, 6, 7, 2, 3, 4, 5, 8, 0};

}  // namespace

const PluginEffect gEffect = {
    "Tarnel Echo/Delay",
    ECHOP_COUNT,
    ResetEchoInstances,
    SetupEchoInstance,
    ApplyEchoInstance,
    StartEcho,
    HandleEchoSampleRateChange,
    ReadEchoInstanceData,
    EchoStateSize,
    WriteEchoInstanceData,
    ApplyEchoParam,
    kEchoApplyOrder,
    EchoReportRange,
    EchoStoreRange,
    InitEcho,
    ShutdownEcho,
};

const PluginPrefsInfo gPrefsInfo = {"Tarnel_FX_Echo.prf", "TARNEL ECHO PREF STRUCT", 200, 32, 128, 160, 180, 176};
