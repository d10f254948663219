// The engine-and-mixer step of start-up and its counterpart at shut-down: processing lists,
// engine and device buffers, the scene table, the tool windows, touch panels, popup fader,
// native plug-ins and the ASIO driver.
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "views/views.h"

namespace {
template <typename T, size_t R, size_t C>
void FillLists(T (&lists)[R][C]) {
  for (auto& row : lists)
    for (T& entry : row) entry = -1;
}
}  // namespace

int InitEngineAndMixers() {
  FillLists(gInputList);
  FillLists(gInputSourceList);
  FillLists(gReturnList);
  FillLists(gReturnSourceList);
  FillLists(gDeviceReturnList);
  FillLists(gDeviceReturnSourceList);
  FillLists(gAuxList);
  FillLists(gOutputList);
  for (int32_t& entry : gOutDeviceList) entry = -1;
  VerifyDeviceAssignments();
  using Step = int32_t (*)();
  const Step steps[] = {
      [] { int32_t e = AllocSceneTable(); if (e == 0) ClearSceneTable(); return e; },
      AllocEngineBuffers,
      AllocDeviceBuffers,
      CreateScenesWindow,
      CreateFxChoicesWindow,
      CreateFxPrePatchesWindow,
      CreateFxPostPatchesWindow,
      CreateFxSoloPatchesWindow,
      // A touch panel that cannot be created greys its menu item; the console runs without it.
      [] { CreateTouchPanelWindow(); return int32_t{0}; },
      [] { CreateTouchPanelLrgWindow(); return int32_t{0}; },
      CreatePopupFaderWindow,
      LoadFxPlugins,
  };
  for (Step step : steps)
    if (int32_t error = step()) return error;
  OpenAsioDriver();
  return 0;
}

void FreeEngineAndMixers() {
  UnloadFxPlugins();
  CloseAllWaveDevices();
  CloseAsioDriver();
  FreeSceneTable();
  FreeEngineBuffers();
  FreeDeviceBuffers();
}
