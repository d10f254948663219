// Check marks of the main menu and the option operations of the Options and Mixer menus that
// the frame owns: CPU options, priority class, resolution override, touch-screen mode, solo
// mode. The marks are the picture of the preferences and the live settings.
#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "prefs/prefs.h"

void CheckMainMenuItem(UINT id, bool checked) {
  if (gMainMenu != nullptr) CheckMenuItem(gMainMenu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void InitMenuChecks() {
  CheckMainMenuItem(40163, gPrefs.forceSingleCpu != 0);
  CheckMainMenuItem(40418, gPrefs.forceCpuBlocking != 0);
  CheckMainMenuItem(40344, gPrefs.priorityClass == HIGH_PRIORITY_CLASS);
  CheckMainMenuItem(40345, gPrefs.priorityClass == REALTIME_PRIORITY_CLASS);
  CheckMainMenuItem(40346, gPrefs.resolutionOverride != 0);
  CheckMainMenuItem(40396, gPrefs.touchScreenMode == 1);
  CheckMainMenuItem(40417, gPrefs.touchScreenMode == 2);
  CheckMainMenuItem(40399, gPrefs.touchPanelShown != 0);
  CheckMainMenuItem(40413, gPrefs.touchPanelLrgShown != 0);
  CheckMainMenuItem(40400, gPrefs.shutdownSessionRecall != 0);
  CheckMainMenuItem(40408, gPrefs.dither != 0);
  CheckMainMenuItem(40394, gOutputSoloAtPostFx != 0);
  for (int i = 0; i <= 9; ++i) CheckMainMenuItem(40243 + i, i == gPrefs.dialogPosition);
  for (int i = 0; i <= 2; ++i) CheckMainMenuItem(40258 + i, i == gPrefs.monitorConfig);
  SetSoloMode(gPrefs.soloMode);
}

void SetPriorityClassOption(DWORD priorityClass, int fromStartup) {
  // Choosing the class in force again returns to the normal class.
  if (!fromStartup && gPrefs.priorityClass == priorityClass) priorityClass = NORMAL_PRIORITY_CLASS;
  SetPriorityClass(GetCurrentProcess(), priorityClass);
  gPrefs.priorityClass = priorityClass;
  CheckMainMenuItem(40344, priorityClass == HIGH_PRIORITY_CLASS);
  CheckMainMenuItem(40345, priorityClass == REALTIME_PRIORITY_CLASS);
}

void ToggleForceSingleCpu() {
  gPrefs.forceSingleCpu = gPrefs.forceSingleCpu ? 0 : 1;
  if (gPrefs.forceSingleCpu) SuspendCpuBlockThreads();
  SetProcessAffinity(gPrefs.forceSingleCpu ? 1 : gProcessAffinityMask);
  SetThreadAffinities();
  CheckMainMenuItem(40163, gPrefs.forceSingleCpu != 0);
}

void ToggleForceCpuBlocking() {
  gPrefs.forceCpuBlocking = gPrefs.forceCpuBlocking ? 0 : 1;
  CheckMainMenuItem(40418, gPrefs.forceCpuBlocking != 0);
}

void ToggleResolutionOverride() {
  gPrefs.resolutionOverride = gPrefs.resolutionOverride ? 0 : 1;
  CheckMainMenuItem(40346, gPrefs.resolutionOverride != 0);
}

void SetTouchScreenMode(int large) {
  const int32_t mode = large ? 2 : 1;
  gPrefs.touchScreenMode = gPrefs.touchScreenMode == mode ? 0 : mode;
  CheckMainMenuItem(40396, gPrefs.touchScreenMode == 1);
  CheckMainMenuItem(40417, gPrefs.touchScreenMode == 2);
}

void SetSoloMode(int mode) {
  if (mode < SOLO_IN_PLACE || mode > SOLO_BUS_POST_IN_PRE_OUT) return;
  gSoloMode = gPrefs.soloMode = mode;
  static constexpr UINT kItems[5] = {40334, 40335, 40336, 40388, 40392};
  for (int i = 0; i < 5; ++i) CheckMainMenuItem(kItems[i], i == mode);
}

void SetSoloTapPostFx(int value) {
  gOutputSoloAtPostFx = value < 0 ? !gOutputSoloAtPostFx : (value != 0);
  gPrefs.soloTapPostFx = gOutputSoloAtPostFx;
  CheckMainMenuItem(40394, gOutputSoloAtPostFx != 0);
}

void ChooseSoloBusOutDevice(int) {}
void ChooseSoloBusLevel(int) {}

void ClearSoloMasterOffset(int bus) {
  if (bus == 0) gPrefs.fohSoloOffsetMixer = gPrefs.fohSoloOffsetChannel = -1;
}
