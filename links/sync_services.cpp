// Timecode, the sync lamp and the serial port as the frame uses them. The SMPTE and MTC
// devices come with the timecode work; the format and mode keep their state and check marks.
#include "app/app.h"
#include "links/links.h"

// Keeps the sync choices in plain globals and mirrors format, mode and detect switches as check
// marks in the main menu. The format and mode setters refuse a bad value before touching any
// state. They then rewrite the check marks of their whole group, so the old mark goes without
// being looked up.
int32_t gSyncFrameFormat = 1;
int32_t gSyncMode = 0;
int32_t gSyncStartOffset[5] = {};
int32_t gNoteFilterChannel = 0;
int32_t gNoteFilterOn = 0;
int32_t gSessionSpare1 = -1, gSessionSpare2 = -1;
int32_t gSmpteGeneratingMtc = 0;
int32_t gCommPort = 0;
int32_t gSyncAutoFormatDetect = 0;
int32_t gSyncAutoStopDetect = 0;
int32_t gSyncRecordSrp = 0;

void InitSyncDevices() {}
void ReleaseSyncDevices() {}

void SetSyncFrameFormat(int format) {
  // Indexed by format; a 0 entry means no menu item, so 7 is refused although it lies within 1 to
  // 8.
  static constexpr UINT kItems[9] = {0, 40116, 40117, 40118, 40119, 40120, 40121, 0, 40325};
  if (format < 1 || format > 8 || kItems[format] == 0) return;
  gSyncFrameFormat = format;
  for (int f = 1; f <= 8; ++f)
    if (kItems[f]) CheckMainMenuItem(kItems[f], f == format);
}

void SetSyncMode(int mode) {
  if (mode < 0 || mode > 7 || mode == gSyncMode) return;
  gSyncMode = mode;
  gSmpteGeneratingMtc = (mode == 2 || mode == 3);
  for (int m = 1; m <= 7; ++m) CheckMainMenuItem(40166 + m, m == mode);
}

void PromptSmpteStartOffset() {}
void PromptSyncTriggerAdvance() {}
void PromptSyncDelayFrames() {}
void PromptSyncLatencyAdjust() {}
void ToggleSyncAutoFormatDetect() {
  gSyncAutoFormatDetect = !gSyncAutoFormatDetect;
  CheckMainMenuItem(40206, gSyncAutoFormatDetect != 0);
}
void ToggleSyncAutoStopDetect() {
  gSyncAutoStopDetect = !gSyncAutoStopDetect;
  CheckMainMenuItem(40214, gSyncAutoStopDetect != 0);
}
void UpdateSyncLamp() {}
void BlinkSyncLamp(int) {}
void ResetEngineTimeStamps() {}

LRESULT SmpteInputWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}
void DestroySmpteInputWindow() {}
void PollSmpteInputDrag() {}

void OpenCommPort(int port) {
  if (port != 1 && port != 2) return;
  // Choosing the port already selected deselects it: with gCommPort at 2, port 2 gives 0 and port
  // 1 gives 1.
  gCommPort = gCommPort == port ? 0 : port;
}
void CloseCommPort() { gCommPort = 0; }
