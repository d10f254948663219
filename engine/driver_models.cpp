// Driver models and the device assignment: the model options, clearing and verifying the
// assigned devices by name, and the device lists of the setup window.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "prefs/prefs.h"

namespace {

// The selection functions below call this after setting their own flags. Assignments are dropped
// only when ASIO was in force, so a change between wave models keeps them; the close and the menu
// text update run either way.
void LeaveAsio() {
  if (gPrefs.asioProtocol) {
    ClearDeviceAssignments();
    gPrefs.asioDriverName[0] = 0;
    SetSyncMode(0);  // the sync devices were the driver's
  }
  gPrefs.asioProtocol = 0;
  CloseAsioDriver();
  UpdateAsioMenuText();
}

// The name of wave device id of a direction, empty when there is none.
void DeviceName(bool input, int32_t id, char* name) {
  name[0] = 0;
  // A negative id would become a huge unsigned device number in the casts below.
  if (id < 0) return;
  if (input) {
    WAVEINCAPSA caps;
    if (waveInGetDevCaps(static_cast<UINT_PTR>(id), &caps, sizeof(caps)) == MMSYSERR_NOERROR)
      std::snprintf(name, PREFS_NAME_CHARS, "%s", caps.szPname);
  } else {
    WAVEOUTCAPSA caps;
    if (waveOutGetDevCaps(static_cast<UINT_PTR>(id), &caps, sizeof(caps)) == MMSYSERR_NOERROR)
      std::snprintf(name, PREFS_NAME_CHARS, "%s", caps.szPname);
  }
}

// The saved name identifies a device; the id is only where it was last found. If slot 3 holds id 2
// and "Line B" but "Line B" is now device 1, ids[3] becomes 1. A device not found loses its id but
// keeps its name, and later calls skip that slot.
void VerifyDirection(bool input, int32_t* ids, char (*names)[PREFS_NAME_CHARS]) {
  const UINT count = input ? waveInGetNumDevs() : waveOutGetNumDevs();
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    if (ids[s] == -1) continue;
    char current[PREFS_NAME_CHARS];
    DeviceName(input, ids[s], current);
    // An empty current name means the id no longer answers, so it must not count as a match with
    // an empty saved name.
    if (std::strncmp(current, names[s], PREFS_NAME_CHARS) == 0 && current[0] != 0) continue;
    int32_t found = -1;
    for (UINT d = 0; d < count && found < 0; ++d) {
      char other[PREFS_NAME_CHARS];
      DeviceName(input, static_cast<int32_t>(d), other);
      if (std::strncmp(other, names[s], PREFS_NAME_CHARS) == 0) found = static_cast<int32_t>(d);
    }
    if (found >= 0) {
      ids[s] = found;
      ShowMessageBox(nullptr, "Changed Audio Device!\nRe-Save Preferences!", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    } else {
      ShowMessageBox(nullptr, "Missing Audio Device!\nCheck Audio Device Setup Options!", "WARNING!", MB_ICON_WARNING_BOX,
                     MBB_OK, -1, -1);
      ids[s] = -1;
    }
  }
}

}  // namespace

// The order decides when several flags are set: with hiPerformanceMme and wdm24Bit both 1 the
// result is DRV_HIPERF_MME.
DriverModel CurrentDriverModel() {
  if (gPrefs.asioProtocol) return DRV_ASIO;
  if (gPrefs.pilvoProtocol) return DRV_PILVO;
  if (gPrefs.hiPerformanceMme) return DRV_HIPERF_MME;
  if (gPrefs.wdm24Bit) return DRV_WDM24;
  return DRV_STANDARD_MME;
}

// Standard MME has no flag of its own, and wdm24Bit is left as it was.
void SelectStandardMme() {
  gPrefs.hiPerformanceMme = 0;
  gPrefs.pilvoProtocol = 0;
  LeaveAsio();
}

// Switching off needs no LeaveAsio, because SelectAsioDriver clears this flag.
void ToggleHiPerformanceMme() {
  if (gPrefs.hiPerformanceMme) {
    gPrefs.hiPerformanceMme = 0;
    return;
  }
  gPrefs.hiPerformanceMme = 1;
  gPrefs.pilvoProtocol = 0;
  LeaveAsio();
}

// This flag can stand beside hiPerformanceMme, and SelectAsioDriver leaves it set, so switching it
// off may happen with ASIO still in force.
void ToggleWdm24Format() {
  if (gPrefs.wdm24Bit) {
    gPrefs.wdm24Bit = 0;
    return;
  }
  gPrefs.wdm24Bit = 1;
  gPrefs.pilvoProtocol = 0;
  LeaveAsio();
}

void TogglePilvoProtocol() {
  if (gPrefs.pilvoProtocol) {
    gPrefs.pilvoProtocol = 0;
    return;
  }
  gPrefs.pilvoProtocol = 1;
  gPrefs.hiPerformanceMme = 0;
  LeaveAsio();
}

void BuildAsioDriverMenu(AsioMenuLine lines[12]) {
  for (int n = 0; n < 12; ++n) {
    char name[32];
    AsioMenuLine& l = lines[n];
    if (AsioGetDriverName(n, name, sizeof(name))) {
      std::snprintf(l.text, sizeof(l.text), "%02u: %s", n + 1, name);
      // LeaveAsio empties the saved name, so no named driver stays checked after a move to a wave
      // model.
      l.checked = strcasecmp(name, gPrefs.asioDriverName) == 0 ? 1 : 0;
      l.greyed = 0;
    } else {
      std::snprintf(l.text, sizeof(l.text), "%02u: - - -", n + 1);
      l.checked = 0;
      l.greyed = 1;
    }
  }
}

// The name is fetched before anything changes, so a bad index leaves the present driver and
// assignments alone. OpenAsioDriver takes no argument, hence the name and protocol flag are stored
// first. Choosing the same driver again also clears the assignments.
void SelectAsioDriver(int driverIndex) {
  char name[32];
  if (driverIndex < 0 || driverIndex >= 12 || !AsioGetDriverName(driverIndex, name, sizeof(name))) return;
  CloseAsioDriver();
  std::snprintf(gPrefs.asioDriverName, sizeof(gPrefs.asioDriverName), "%s", name);
  ClearDeviceAssignments();
  gPrefs.asioProtocol = 1;
  OpenAsioDriver();
  gPrefs.hiPerformanceMme = 0;
  gPrefs.pilvoProtocol = 0;
  SetSyncMode(0);
}

// The 24-bit item is judged by its own flag alone, so it can be checked together with another
// model.
int32_t DriverMenuChecked(uint32_t item) {
  switch (item) {
    case IDM_DRV_STANDARD_MME: return !gPrefs.hiPerformanceMme && !gPrefs.pilvoProtocol && !gPrefs.asioProtocol;
    case IDM_DRV_HIPERF_MME: return gPrefs.hiPerformanceMme != 0;
    case IDM_DRV_WDM24: return gPrefs.wdm24Bit != 0;
    case IDM_DRV_PILVO: return gPrefs.pilvoProtocol != 0;
    case IDM_DRV_ASIO: return gPrefs.asioProtocol != 0;
    default: return 0;
  }
}

// The selection functions do not test the run state themselves, although they close drivers and
// drop assignments; this is where their items are disabled during a run.
int32_t DriverMenuEnabled(uint32_t item) {
  if (gEngineRunState == ENG_RUNNING) return 0;
  if (item == IDM_ASIO_SETUP) return gPrefs.asioProtocol != 0;
  return 1;
}

void ClearDeviceAssignments() {
  for (int s = 0; s < DEVICE_SLOTS; ++s) {
    gPrefs.outDeviceIds[s] = gPrefs.inDeviceIds[s] = -1;
    gPrefs.outDeviceNames[s][0] = gPrefs.inDeviceNames[s][0] = 0;
  }
  // Runs after the loop so that the buffers follow the emptied slots.
  SyncDeviceBuffers();
  for (int k = 0; k < 2; ++k) {  // SMPTE out, SMPTE in
    gPrefs.syncDevices[k].id = -1;
    gPrefs.syncDevices[k].name[0] = 0;
  }
}

void VerifyDeviceAssignments() {
  // ASIO assignments do not number wave devices, so comparing them with wave names would unassign
  // them.
  if (gPrefs.asioProtocol) return;
  VerifyDirection(false, gPrefs.outDeviceIds, gPrefs.outDeviceNames);
  VerifyDirection(true, gPrefs.inDeviceIds, gPrefs.inDeviceNames);
}

// Wave device d stands on line d + 1, the position DeviceComboSelection returns. A device whose
// name query fails still takes an empty line, which keeps later ones in place. Three devices with
// maxLines 2 give two lines.
int BuildDeviceComboList(int input, char lines[][32], int maxLines) {
  if (gPrefs.asioProtocol) return BuildAsioDeviceComboList(input, lines, maxLines);
  int n = 0;
  if (maxLines <= 0) return 0;
  std::snprintf(lines[n++], 32, "Not Assigned");
  const UINT count = input ? waveInGetNumDevs() : waveOutGetNumDevs();
  for (UINT d = 0; d < count && n < maxLines; ++d) DeviceName(input != 0, static_cast<int32_t>(d), lines[n++]);
  return n;
}

int DeviceComboSelection(int input, int slot) {
  if (slot < 0 || slot >= DEVICE_SLOTS) return 0;
  const int32_t id = input ? gPrefs.inDeviceIds[slot] : gPrefs.outDeviceIds[slot];
  return id < 0 ? 0 : id + 1;
}
