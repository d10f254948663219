// Device-path entry points that start-up, shut-down, the threads and the Options menu call,
// in their simplest form: no device is opened. They are weak, so the wave, Pilvo and ASIO
// paths replace them where they are built; this file goes once those paths are all there.
#include "engine/engine.h"

#define KUV_STANDIN __attribute__((weak))

KUV_STANDIN void VerifyDeviceAssignments() {}
KUV_STANDIN void CloseAllWaveDevices() {}
KUV_STANDIN void OpenAsioDriver() {}
KUV_STANDIN void CloseAsioDriver() {}
KUV_STANDIN uint32_t ServiceWaveQueue() { return 0; }
KUV_STANDIN void PollPilvoDevices() {}
KUV_STANDIN void SelectStandardMme() {}
KUV_STANDIN void ToggleHiPerformanceMme() {}
KUV_STANDIN void ToggleWdm24Format() {}
KUV_STANDIN void TogglePilvoProtocol() {}
KUV_STANDIN void ShowAsioDriverMenu() {}
KUV_STANDIN void OpenAsioControlPanel() {}
