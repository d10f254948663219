// The Sync Device Setup window: chooses the MTC input and output (MIDI devices) and the SMPTE
// input and output (audio devices). It edits working copies; Ok releases the sync devices,
// stores the four choices in the preferences and initialises the sync devices again.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "prefs/prefs.h"

// Working copies shared by the handlers below. OpenSyncDeviceSetup fills them from gPrefs,
// OnChosen and the clear button edit them, and only ApplySyncDeviceSetup writes them back, so
// closing without Ok leaves the preferences as they were. An id of -1 with an empty name means no
// device is chosen.
SyncSetupState gSyncSetup;
HWND gSyncSetupWindow = nullptr;
HWND gSyncSetupCombos[SYNC_SETUP_COMBOS] = {};
// Combo c uses index c in this table, in gSyncSetup, kRows, kLabels and SYNC_SETUP_COMBO_IDS
// alike, so a change of order has to be made in all of them.
const int kSyncSetupRecordEntries[SYNC_SETUP_COMBOS] = {SYNC_DEVICE_MTC_IN, SYNC_DEVICE_MTC_OUT, SYNC_DEVICE_SMPTE_IN,
                                                        SYNC_DEVICE_SMPTE_OUT};

namespace {

// Row 2 stays free between the MTC pair and the SMPTE pair. The last row, 4, appears again as a
// literal where OpenSyncDeviceSetup computes the window height.
constexpr int kRows[SYNC_SETUP_COMBOS] = {0, 1, 3, 4};
constexpr const char* kLabels[SYNC_SETUP_COMBOS] = {"MTC Device In %02u ", "MTC Device Out %02u ", "SMPTE Device In %02u ",
                                                    "SMPTE Device Out %02u "};
const RECT kButtons[3] = {{322, 1, 381, 27}, {385, 1, 452, 27}, {456, 1, 490, 27}};

SetupFrame sFrame;

void Fill() {
  FillSyncDeviceLists(gSyncSetupCombos[0], gSyncSetupCombos[1], gSyncSetupCombos[2], gSyncSetupCombos[3],
                      gSyncSetup.ids);
}

void OnChosen(int combo) {
  const int entry = static_cast<int>(SendMessage(gSyncSetupCombos[combo], CB_GETCURSEL, 0, 0));
  // Entry 0 stands for no device, and CB_GETCURSEL gives -1 when nothing is selected, so both end
  // here. Real devices start at entry 1: entry 3 is stored as id 2.
  if (entry <= 0) {
    gSyncSetup.ids[combo] = -1;
    gSyncSetup.names[combo][0] = '\0';
    return;
  }
  char text[256] = "";
  SendMessage(gSyncSetupCombos[combo], CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
  gSyncSetup.ids[combo] = entry - 1;
  std::snprintf(gSyncSetup.names[combo], PREFS_NAME_CHARS, "%.31s", text);
}

void OnButton(int button) {
  switch (button) {
    case MSB_CLEAR:
      for (int c = 0; c < SYNC_SETUP_COMBOS; ++c) {
        gSyncSetup.ids[c] = -1;
        gSyncSetup.names[c][0] = '\0';
      }
      Fill();
      break;
    case MSB_CLOSE: CloseSyncDeviceSetup(); break;
    case MSB_OK:
      ApplySyncDeviceSetup();
      CloseSyncDeviceSetup();
      break;
    default: break;
  }
}

LRESULT SyncSetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // BeginPaint and EndPaint run even when nothing is drawn, because they validate the update
      // region; without them Windows would keep sending WM_PAINT.
      if (dc != nullptr && window == sFrame.window) PaintSetupFrame(sFrame, dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      if (window != sFrame.window) break;
      // The cast restores the sign that LOWORD drops: 0xFFFF becomes -1, not 65535.
      gLastClickX = static_cast<int16_t>(LOWORD(lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(lParam));
      SetFocus(window);
      OnButton(SetupFrameClick(sFrame, kButtons, 3));
      return 0;
    case WM_COMMAND:
      if (window == sFrame.window && HIWORD(wParam) == CBN_SELCHANGE && SetupComboChoiceTaken())
        for (int c = 0; c < SYNC_SETUP_COMBOS; ++c)
          if (LOWORD(wParam) == SYNC_SETUP_COMBO_IDS[c]) OnChosen(c);
      return 0;
    case WM_CLOSE: CloseSyncDeviceSetup(); return 0;
    case WM_DESTROY:
      if (window == sFrame.window) {
        sFrame.destroying = 1;
        CloseSyncDeviceSetup();
      }
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void ApplySyncDeviceSetup() {
  ShowWaitCursor();
  // The devices are released while the preferences still hold the old entries, and initialised
  // only after all four new ones are stored.
  ReleaseSyncDevices();
  for (int c = 0; c < SYNC_SETUP_COMBOS; ++c) {
    SyncDeviceEntry& e = gPrefs.syncDevices[kSyncSetupRecordEntries[c]];
    e.id = gSyncSetup.ids[c];
    std::memcpy(e.name, gSyncSetup.names[c], PREFS_NAME_CHARS);
  }
  InitSyncDevices();
  ShowArrowCursor();
}

void CloseSyncDeviceSetup() {
  if (gSyncSetupWindow == nullptr) return;
  // Cleared before CloseSetupFrame, so that a WM_DESTROY arriving during that call finds nullptr
  // here and returns instead of closing the frame a second time.
  gSyncSetupWindow = nullptr;
  for (HWND& c : gSyncSetupCombos) c = nullptr;
  CloseSetupFrame(sFrame);
}

void OpenSyncDeviceSetup() {
  // The engine state is tested only on opening; ApplySyncDeviceSetup does not look at it again.
  if (gEngineRunState != ENG_STOPPED || gEngineRunning != 0) return;
  // Returning before the copy loop keeps choices already made in an open window.
  if (gSyncSetupWindow != nullptr) {
    ActivateWindow(gSyncSetupWindow);
    return;
  }
  for (int c = 0; c < SYNC_SETUP_COMBOS; ++c) {
    const SyncDeviceEntry& e = gPrefs.syncDevices[kSyncSetupRecordEntries[c]];
    gSyncSetup.ids[c] = e.id;
    std::memcpy(gSyncSetup.names[c], e.name, PREFS_NAME_CHARS);
    gSyncSetup.names[c][PREFS_NAME_CHARS - 1] = '\0';
  }
  std::snprintf(sFrame.title, sizeof(sFrame.title), "Sync Device Setup");
  // On failure gSyncSetupWindow is still nullptr, so the next call starts again from the
  // preferences.
  if (!CreateSetupFrame(sFrame, "KUV_SYNCSETUP", SyncSetupWndProc, "Audio_MS_Btn_Bar_Y", 5)) return;
  for (int c = 0; c < SYNC_SETUP_COMBOS; ++c) std::snprintf(sFrame.labels[kRows[c]], SETUP_LABEL_CHARS, kLabels[c], 1u);
  // The window reaches 42 pixels below the top of its last row.
  RECT r;
  GetWindowRect(sFrame.window, &r);
  SetWindowPos(sFrame.window, nullptr, 0, 0, r.right - r.left, SetupRowTop(sFrame, 4) + 42 + gFrameExtraHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  gSyncSetupWindow = sFrame.window;
  for (int c = 0; c < SYNC_SETUP_COMBOS; ++c)
    gSyncSetupCombos[c] = CreateSetupCombo(sFrame, kRows[c], SYNC_SETUP_COMBO_IDS[c], 0);
  // Fill needs the combo handles just created, and the frame is shown last, with its lists already
  // filled.
  Fill();
  ShowSetupFrame(sFrame);
}
