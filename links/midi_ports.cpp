// MIDI-control ports: opening and closing the three inputs and three outputs, the In / Out
// Active switches and the seven filters of the "&Smpte/Midi" menu, the device lists of the
// Midi Device Setup window, and the MIDI inputs the VST plug-ins listen to.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"
#include "prefs/prefs.h"

// Opens, closes and switches the MIDI devices: the control inputs and outputs assigned in the
// preferences, and separate inputs for plug-ins. Stored assignments go through ResolveMidiDevice
// first, because device ids can shift. The control open functions close their own side, then stop
// at the first device that fails; ports opened before it stay open, so the toggles close the side
// again and drop its flag. Plug-in inputs share one callback, which fills a ring per device, while
// read positions are kept per slot.
int32_t gMidiControlInActive = 0;
// The bank-change filter is the one that starts set. ClearMidiControlTemplate goes back to these
// same defaults, so the two must be changed together.
int32_t gCtlInFadersOff = 0, gCtlInMutesOff = 0, gCtlInSolosOff = 0, gCtlInBankChangeOff = 1;
int32_t gCtlOutFadersOff = 0, gCtlOutMutesOff = 0, gCtlOutSolosOff = 0;
int32_t gSnapshotKeyActive = 0;

PluginMidiRecord gPluginMidiRings[PLUGIN_MIDI_DEVICES][PLUGIN_MIDI_RING_RECORDS];
// The write index belongs to a device and the read index to a slot, so slots opened on the same
// device keep separate positions in its ring.
uint32_t gPluginMidiWriteIndex[PLUGIN_MIDI_DEVICES];
uint32_t gPluginMidiReadIndex[PLUGIN_MIDI_SLOTS];

namespace {

HMIDIIN gPluginMidiIn[PLUGIN_MIDI_DEVICES];
constexpr LPMIDICALLBACK kInProcs[MIDI_CONTROL_PORTS] = {MidiControlInProc, MidiControlInProc2, MidiControlInProc3};

void Warn(const char* text) { ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// Raises gControlOutImmediate around the closing messages and then restores the earlier value, so
// a caller that had it set keeps it. Both callers run this while the outputs are still open and
// the switch is still on.
void ImmediateClosingState() {
  const int32_t was = gControlOutImmediate;
  gControlOutImmediate = 1;
  SendControllerState();
  PostControlOut(gCurrentMixer, 0, CTL_CONTROLLER_OFF, 0);
  gControlOutImmediate = was;
}

// Discards unread input by moving the read index up to the write index, which itself stays put.
// With read at 5 and write at 9, read becomes 9 and four entries are skipped.
void EmptyRing(int port) {
  MidiInPort& p = gMidiInPorts[port];
  __atomic_store_n(&p.readIndex, __atomic_load_n(&p.writeIndex, __ATOMIC_ACQUIRE), __ATOMIC_RELEASE);
}

// The device an assignment names: its stored id when the name still matches, else the device
// now listed under that name.
int DeviceOf(int input, int32_t id, const char* name) { return ResolveMidiDevice(input, id, name); }

}  // namespace

// A negative id means unassigned and gives -1 whatever the name. The stored id is tried before the
// search, which settles duplicate names: with the same name at 1 and 3, a stored 3 stays 3, while
// a stored 2 whose name no longer fits becomes 1, the lowest match.
int ResolveMidiDevice(int input, int32_t id, const char* name) {
  if (id < 0) return -1;
  const UINT count = input ? midiInGetNumDevs() : midiOutGetNumDevs();
  auto nameOf = [&](UINT i, char* out) {
    // Emptied first, so a device whose query fails compares as an empty name and cannot match a
    // stored one.
    out[0] = '\0';
    if (input) {
      MIDIINCAPSA caps;
      if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR) std::snprintf(out, 32, "%s", caps.szPname);
    } else {
      MIDIOUTCAPSA caps;
      if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR) std::snprintf(out, 32, "%s", caps.szPname);
    }
  };
  char got[32];
  // Without a name there is nothing to compare, so the id counts as long as it is in range.
  if (name == nullptr || name[0] == '\0') return static_cast<UINT>(id) < count ? id : -1;
  if (static_cast<UINT>(id) < count) {
    nameOf(static_cast<UINT>(id), got);
    if (std::strncmp(got, name, 31) == 0) return id;
  }
  for (UINT i = 0; i < count; ++i) {
    nameOf(i, got);
    if (std::strncmp(got, name, 31) == 0) return static_cast<int>(i);
  }
  return -1;
}

void CloseMidiControlOutputs() {
  for (int p = 0; p < MIDI_CONTROL_PORTS; ++p) {
    if (!hMidiOut[p]) continue;
    // The reset silences sounding notes and returns buffers still being sent; a header cannot be
    // unprepared while the driver holds it.
    midiOutReset(hMidiOut[p]);
    midiOutUnprepareHeader(hMidiOut[p], &gMidiOutPorts[p].header, sizeof(MIDIHDR));
    midiOutClose(hMidiOut[p]);
    hMidiOut[p] = nullptr;
    gMidiOutPorts[p].pending = 0;
  }
}

// Returns 0 when the switch is off, so a caller turning it on must set the flag first. An
// unassigned port is skipped, but an assigned device that is gone counts as a failure and returns
// 1.
int OpenMidiControlOutputs() {
  if (!gMidiControlOutActive) return 0;
  CloseMidiControlOutputs();
  for (int p = 0; p < MIDI_CONTROL_PORTS; ++p) {
    if (gPrefs.midiControlOutIds[p] < 0) continue;
    const int device = DeviceOf(0, gPrefs.midiControlOutIds[p], gPrefs.midiControlOutNames[p]);
    char portName[32];
    std::snprintf(portName, sizeof(portName), "Midi-Ctrl Out %d", p + 1);
    MidiSetNextPortName(portName);
    // The device test comes first because -1 cast to UINT is MIDI_MAPPER, which would ask for the
    // default output instead of failing.
    if (device < 0 || midiOutOpen(&hMidiOut[p], static_cast<UINT>(device), reinterpret_cast<DWORD_PTR>(gMainWindow), 0,
                                  CALLBACK_WINDOW) != MMSYSERR_NOERROR) {
      hMidiOut[p] = nullptr;
      Warn("MIDI Device Out Driver Is Currently Not Available!");
      return 1;
    }
    midiOutReset(hMidiOut[p]);
  }
  return 0;
}

void CloseMidiControlInputs() {
  for (int p = 0; p < MIDI_CONTROL_PORTS; ++p) {
    if (!hMidiIn[p]) continue;
    // midiInReset hands the queued buffers back through the callback. The flag is up for just that
    // call, so those returns can be told from real input.
    __atomic_store_n(&gMidiInSuppress, 1, __ATOMIC_RELEASE);
    midiInReset(hMidiIn[p]);
    __atomic_store_n(&gMidiInSuppress, 0, __ATOMIC_RELEASE);
    // Buffers can be unprepared only once the reset has released them, and this must happen before
    // the handle is closed.
    for (MIDIHDR& h : gMidiInPorts[p].headers) midiInUnprepareHeader(hMidiIn[p], &h, sizeof(MIDIHDR));
    midiInClose(hMidiIn[p]);
    hMidiIn[p] = nullptr;
    // Emptied after the close, when this handle's callback can add nothing more.
    EmptyRing(p);
  }
}

int OpenMidiControlInputs() {
  if (!gMidiControlInActive) return 0;
  CloseMidiControlInputs();
  for (int p = 0; p < MIDI_CONTROL_PORTS; ++p) {
    if (gPrefs.midiControlInIds[p] < 0) continue;
    const int device = DeviceOf(1, gPrefs.midiControlInIds[p], gPrefs.midiControlInNames[p]);
    char portName[32];
    std::snprintf(portName, sizeof(portName), "Midi-Ctrl In %d", p + 1);
    MidiSetNextPortName(portName);
    HMIDIIN h = nullptr;
    if (device < 0 || midiInOpen(&h, static_cast<UINT>(device), reinterpret_cast<DWORD_PTR>(kInProcs[p]), 0,
                                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      Warn("MIDI Device In Driver Is Currently Not Available!");
      return 1;
    }
    __atomic_store_n(&gMidiInSuppress, 1, __ATOMIC_RELEASE);
    midiInReset(h);
    __atomic_store_n(&gMidiInSuppress, 0, __ATOMIC_RELEASE);
    EmptyRing(p);
    // The handle stays local until the open has succeeded, so a failed port keeps its null entry
    // and the close loop skips it.
    hMidiIn[p] = h;
    MidiInPort& port = gMidiInPorts[p];
    for (int i = 0; i < MIDI_IN_BUFFERS; ++i) {
      MIDIHDR& hdr = port.headers[i];
      // Cleared on each opening, since a header must not carry flags from an earlier use into
      // midiInPrepareHeader.
      hdr = MIDIHDR{};
      hdr.lpData = port.data[i];
      hdr.dwBufferLength = MIDI_IN_BUFFER_BYTES;
      midiInPrepareHeader(h, &hdr, sizeof(MIDIHDR));
      midiInAddBuffer(h, &hdr, sizeof(MIDIHDR));
    }
    // Started last, so that long messages find buffers already queued.
    midiInStart(h);
  }
  return 0;
}

void OpenMidiControlPorts() {
  // The buffers live for the run; opening empties the rings and forgets the plug-in inputs'
  // handles only after they were closed, so no callback writes where nothing listens.
  for (int id = 0; id < PLUGIN_MIDI_DEVICES; ++id)
    if (gPluginMidiIn[id]) ClosePluginMidiInput(id, -1);
  for (int p = 0; p < MIDI_CONTROL_PORTS; ++p) {
    hMidiIn[p] = nullptr;
    hMidiOut[p] = nullptr;
    gMidiInPorts[p].readIndex = gMidiInPorts[p].writeIndex = 0;
    gMidiOutPorts[p].pending = 0;
  }
  // Both calls return at once when their switch is off, so the switches need no test here.
  OpenMidiControlInputs();
  OpenMidiControlOutputs();
}

void CloseMidiControlPorts() {
  if (gMidiControlOutActive) {
    ImmediateClosingState();
    // Closing resets the outputs, so the messages just posted get 300 ms to leave first. The
    // switches themselves stay set, and a later OpenMidiControlPorts opens the same sides again.
    Sleep(300);
  }
  CloseMidiControlInputs();
  CloseMidiControlOutputs();
  for (int id = 0; id < PLUGIN_MIDI_DEVICES; ++id)
    if (gPluginMidiIn[id]) ClosePluginMidiInput(id, -1);
}

void ToggleMidiControlIn() {
  if (gMidiControlInActive) {
    CloseMidiControlInputs();
    gMidiControlInActive = 0;
  } else {
    // Set before the call, because OpenMidiControlInputs does nothing and reports success while
    // the flag is 0.
    gMidiControlInActive = 1;
    if (OpenMidiControlInputs() != 0) {
      // If the second port fails, the first is already running; closing here keeps the rule that a
      // switched-off side has no open ports.
      CloseMidiControlInputs();
      gMidiControlInActive = 0;
    }
  }
  CheckMainMenuItem(40088, gMidiControlInActive != 0);
}

void ToggleMidiControlOut() {
  if (gMidiControlOutActive) {
    // Sent before the flag drops and the handles close, while there is still an output to carry
    // it.
    ImmediateClosingState();
    gMidiControlOutActive = 0;
    CloseMidiControlOutputs();
    CheckMainMenuItem(40089, false);
    gControlOutUsesMeter = 0;
    return;
  }
  gMidiControlOutActive = 1;
  if (OpenMidiControlOutputs() != 0) {
    CloseMidiControlOutputs();
    gMidiControlOutActive = 0;
    CheckMainMenuItem(40089, false);
    gControlOutUsesMeter = 0;
    return;
  }
  CheckMainMenuItem(40089, true);
  DetectControlOutMeterEvent();
  SendControllerState();
}

void ToggleMidiControlFilter(int direction, int filter) {
  struct Filter {
    int32_t* flag;
    UINT item;
  };
  static const Filter kIn[5] = {{nullptr, 0}, {&gCtlInFadersOff, 40137}, {&gCtlInMutesOff, 40138},
                                {&gCtlInSolosOff, 40139}, {&gCtlInBankChangeOff, 40411}};
  static const Filter kOut[4] = {{nullptr, 0}, {&gCtlOutFadersOff, 40134}, {&gCtlOutMutesOff, 40135},
                                 {&gCtlOutSolosOff, 40136}};
  const Filter* f = nullptr;
  if (direction == 0 && filter >= 1 && filter <= 4) f = &kIn[filter];
  if (direction == 1 && filter >= 1 && filter <= 3) f = &kOut[filter];
  // An unknown direction or filter number leaves flags and menu untouched.
  if (!f) return;
  *f->flag = !*f->flag;
  CheckMainMenuItem(f->item, *f->flag != 0);
}

// Entry 0 is "Not Assigned", so device i sits at entry i + 1. With three devices, id 2 selects
// entry 3, while id -1 and an id of 3 or more select entry 0. The selection goes by id alone;
// names are not compared.
void FillMidiDeviceLists(HWND const* inCombos, HWND const* outCombos, const int32_t* inIds, const int32_t* outIds) {
  for (int p = 0; p < MIDI_CONTROL_PORTS; ++p) {
    for (int dir = 0; dir < 2; ++dir) {
      HWND combo = dir == 0 ? inCombos[p] : outCombos[p];
      if (!combo) continue;
      SendMessage(combo, CB_RESETCONTENT, 0, 0);
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not Assigned"));
      const UINT count = dir == 0 ? midiInGetNumDevs() : midiOutGetNumDevs();
      for (UINT i = 0; i < count; ++i) {
        // A failed query still adds an empty entry, which keeps the later devices at their i + 1
        // places.
        char name[32] = "";
        if (dir == 0) {
          MIDIINCAPSA caps;
          if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR) std::snprintf(name, sizeof(name), "%s", caps.szPname);
        } else {
          MIDIOUTCAPSA caps;
          if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR) std::snprintf(name, sizeof(name), "%s", caps.szPname);
        }
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      }
      const int32_t id = dir == 0 ? inIds[p] : outIds[p];
      SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(id + 1 >= 0 && static_cast<UINT>(id + 1) <= count ? id + 1 : 0), 0);
    }
  }
}

// ---- Plug-in MIDI inputs -----------------------------------------------------------------------
void CALLBACK PluginMidiInProc(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  // The instance value is the device id that OpenPluginMidiInput passed to midiInOpen, and it
  // picks the ring. Long messages and open or close notices are dropped.
  if (message != MIM_DATA || instance >= PLUGIN_MIDI_DEVICES) return;
  const uint8_t status = static_cast<uint8_t>(p1 & 0xFF);
  // Active sensing and MTC quarter frames arrive continually and would crowd the ring.
  if (status == 0xFE || status == 0xF1) return;
  const uint32_t w = __atomic_load_n(&gPluginMidiWriteIndex[instance], __ATOMIC_ACQUIRE);
  PluginMidiRecord& r = gPluginMidiRings[instance][w % PLUGIN_MIDI_RING_RECORDS];
  r.time = static_cast<int32_t>(gSampleTime);
  r.status = status;
  // A short message is packed from the low byte up: 0x7F3C90 gives status 0x90, data1 0x3C and
  // data2 0x7F.
  r.data1 = static_cast<uint8_t>((p1 >> 8) & 0xFF);
  r.data2 = static_cast<uint8_t>((p1 >> 16) & 0xFF);
  r.zero = 0;
  // Published after the record is filled, so a reader that acquires the new index sees complete
  // data.
  __atomic_store_n(&gPluginMidiWriteIndex[instance], (w + 1) % PLUGIN_MIDI_RING_RECORDS, __ATOMIC_RELEASE);
}

int OpenPluginMidiInput(int id, int slot) {
  if (id < 0 || id >= PLUGIN_MIDI_DEVICES) return 1;  // no input, or one the rings do not cover
  const bool slotOk = slot >= 0 && slot < PLUGIN_MIDI_SLOTS;
  if (gPluginMidiIn[id]) {
    // The device is already open and is shared. The slot starts at the present write position and
    // so gets only what arrives from now on.
    if (slotOk) gPluginMidiReadIndex[slot] = gPluginMidiWriteIndex[id];
    return 0;
  }
  HMIDIIN h = nullptr;
  if (midiInOpen(&h, static_cast<UINT>(id), reinterpret_cast<DWORD_PTR>(PluginMidiInProc), static_cast<DWORD_PTR>(id),
                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    Warn("MIDI Device In Driver Is Currently Not Available!");
    return 1;
  }
  midiInReset(h);
  gPluginMidiIn[id] = h;
  if (slotOk) gPluginMidiReadIndex[slot] = gPluginMidiWriteIndex[id];
  midiInStart(h);
  return 0;
}

// Passing -1 as the slot closes the device without moving a read index, as the loops that close
// the plug-in inputs do.
void ClosePluginMidiInput(int id, int slot) {
  if (id < 0 || id >= PLUGIN_MIDI_DEVICES || !gPluginMidiIn[id]) return;
  midiInReset(gPluginMidiIn[id]);
  midiInClose(gPluginMidiIn[id]);
  gPluginMidiIn[id] = nullptr;
  if (slot >= 0 && slot < PLUGIN_MIDI_SLOTS) gPluginMidiReadIndex[slot] = gPluginMidiWriteIndex[id];
}
