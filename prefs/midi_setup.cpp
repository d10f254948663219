// The Midi Device Setup window: assigns a system MIDI device to each of the three MIDI-control
// inputs and outputs. It edits working copies; Ok closes the ports, stores the assignment in the
// preferences and opens the ports again.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/popups.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "prefs/prefs.h"

// Runs a modal window whose edits live in gMidiSetup until Ok. Opening copies the assignments out
// of gPrefs, builds the frame and creates an input and an output combo for each port. The window
// procedure turns combo messages and button clicks into changes of the working copy, and only
// ApplyMidiDeviceSetup carries them back to gPrefs. Closing clears the global handles before it
// tears down the frame, so that a nested close does nothing.
MidiSetupState gMidiSetup;
HWND gMidiSetupWindow = nullptr;
HWND gMidiSetupInCombos[PREFS_MIDI_CONTROL_PORTS] = {};
HWND gMidiSetupOutCombos[PREFS_MIDI_CONTROL_PORTS] = {};

// Same order as MidiSetupButton, whose values start at 1: the rectangle at index 0 is MSB_CLEAR.
const RECT kMidiSetupButtons[3] = {{322, 1, 381, 27}, {385, 1, 452, 27}, {456, 1, 490, 27}};

namespace {

// The six rows in use end 228 pixels below the first row's top (82 * 2 + 32 * 2), inside these
// 256.
constexpr int ROWS = 8;  // the frame's height: the first row's top + 256

SetupFrame sFrame;

// Port 2 has its input row 164 pixels and its output row 196 pixels below the first row's top.
int InTop(int port) { return SetupRowTop(sFrame, 0) + port * MIDI_SETUP_GROUP_SPACING; }
int OutTop(int port) { return InTop(port) + SETUP_ROW_HEIGHT; }

void Fill() { FillMidiDeviceLists(gMidiSetupInCombos, gMidiSetupOutCombos, gMidiSetup.inIds, gMidiSetup.outIds); }

// The port groups are 82 pixels apart and so do not fall on the frame's 32-pixel rows. Each combo
// is therefore created in row 0 and then moved to its own top.
HWND ComboAt(int top, int id) {
  HWND combo = CreateSetupCombo(sFrame, 0, id, 0);
  if (combo == nullptr) return nullptr;
  // Moved only: the closed box keeps its one-line height, the list its drop height.
  SetWindowPos(combo, nullptr, SetupControlLeft(sFrame), top + 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return combo;
}

void PaintPlate(HDC dc, int top, const char* label) {
  RECT plate{SETUP_EDGE, top, SETUP_EDGE + sFrame.plateSize.cx, top + sFrame.plateSize.cy};
  if (sFrame.plate != nullptr) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, sFrame.plate);
    GuardedBitBlt(dc, plate.left, plate.top, sFrame.plateSize.cx, sFrame.plateSize.cy, memory, 0, 0, SRCCOPY);
    // The plate must leave the memory DC before the DC goes: the frame keeps the bitmap for later
    // paints, and a bitmap still selected into a DC cannot be deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
  } else {
    FillRect(dc, &plate, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  }
  SetTextColor(dc, RGB(0, 0, 0));
  DrawText(dc, label, -1, &plate, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

void Paint(HDC dc) {
  PaintSetupFrame(sFrame, dc);
  char label[SETUP_LABEL_CHARS];
  for (int p = 0; p < PREFS_MIDI_CONTROL_PORTS; ++p) {
    std::snprintf(label, sizeof(label), "Midi-Ctrl Device In %02u", static_cast<unsigned>(p + 1));
    PaintPlate(dc, InTop(p), label);
    std::snprintf(label, sizeof(label), "Midi-Ctrl Device Out %02u", static_cast<unsigned>(p + 1));
    PaintPlate(dc, OutTop(p), label);
  }
}

// Entry k > 0 assigns device k - 1 with the entry's text as its name; entry 0 unassigns.
void OnChosen(HWND combo, int32_t* id, char* name) {
  const int entry = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL returns -1 when nothing is selected, which also counts as unassigned. Entry 3
  // stores device id 2.
  if (entry <= 0) {
    *id = -1;
    name[0] = '\0';
    return;
  }
  char text[256] = "";
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
  *id = entry - 1;
  // 31 characters and the terminator fill the record's 32-byte name field; longer device names are
  // cut.
  std::snprintf(name, PREFS_NAME_CHARS, "%.31s", text);
}

void OnCommand(WPARAM wParam) {
  if (HIWORD(wParam) != CBN_SELCHANGE || !SetupComboChoiceTaken()) return;
  const int id = LOWORD(wParam);
  // The id ranges 1150-1152 and 1200-1202 do not overlap, so a message changes at most one
  // assignment.
  for (int p = 0; p < PREFS_MIDI_CONTROL_PORTS; ++p) {
    if (id == MIDI_SETUP_IN_COMBO_FIRST + p) OnChosen(gMidiSetupInCombos[p], &gMidiSetup.inIds[p], gMidiSetup.inNames[p]);
    if (id == MIDI_SETUP_OUT_COMBO_FIRST + p)
      OnChosen(gMidiSetupOutCombos[p], &gMidiSetup.outIds[p], gMidiSetup.outNames[p]);
  }
}

// Takes the 1-based result of SetupFrameClick; 0, a click on no button, falls to the default case.
void OnButton(int button) {
  switch (button) {
    case MSB_CLEAR:
      for (int p = 0; p < PREFS_MIDI_CONTROL_PORTS; ++p) {
        gMidiSetup.inIds[p] = gMidiSetup.outIds[p] = -1;
        gMidiSetup.inNames[p][0] = gMidiSetup.outNames[p][0] = '\0';
      }
      // The combos do not follow the working copy by themselves, so they are filled again to show
      // the cleared ids.
      Fill();
      break;
    case MSB_CLOSE: CloseMidiDeviceSetup(); break;
    case MSB_OK:
      ApplyMidiDeviceSetup();
      CloseMidiDeviceSetup();
      break;
    default: break;
  }
}

LRESULT MidiSetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc != nullptr && window == sFrame.window) Paint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    // Reports the background as erased, which leaves the drawing to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      if (window != sFrame.window) break;
      // The signed cast keeps coordinates left of or above the client area negative: 0xFFFF
      // becomes -1. The point must be stored before SetupFrameClick, which works from the last
      // click.
      gLastClickX = static_cast<int16_t>(LOWORD(lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(lParam));
      SetFocus(window);
      OnButton(SetupFrameClick(sFrame, kMidiSetupButtons, 3));
      return 0;
    case WM_COMMAND:
      if (window == sFrame.window) OnCommand(wParam);
      return 0;
    case WM_CLOSE: CloseMidiDeviceSetup(); return 0;
    case WM_DESTROY:
      if (window == sFrame.window) {
        // Set before the close so that CloseSetupFrame can tell that the window is already being
        // destroyed.
        sFrame.destroying = 1;
        CloseMidiDeviceSetup();
      }
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void ApplyMidiDeviceSetup() {
  ShowWaitCursor();
  // The ports close while gPrefs still holds the old assignment, and reopen only after all four
  // arrays are replaced. This changes the record in memory; the preferences file is not written
  // here.
  CloseMidiControlPorts();
  std::memcpy(gPrefs.midiControlInIds, gMidiSetup.inIds, sizeof(gPrefs.midiControlInIds));
  std::memcpy(gPrefs.midiControlInNames, gMidiSetup.inNames, sizeof(gPrefs.midiControlInNames));
  std::memcpy(gPrefs.midiControlOutIds, gMidiSetup.outIds, sizeof(gPrefs.midiControlOutIds));
  std::memcpy(gPrefs.midiControlOutNames, gMidiSetup.outNames, sizeof(gPrefs.midiControlOutNames));
  OpenMidiControlPorts();
  // A controller on the new outputs gets the whole state, as when the output is switched on.
  if (gMidiControlOutActive) {
    DetectControlOutMeterEvent();
    SendControllerState();
  }
  ShowArrowCursor();
}

void CloseMidiDeviceSetup() {
  if (gMidiSetupWindow == nullptr) return;
  // Cleared first because destroying the window sends WM_DESTROY synchronously, and the close
  // called from there must return at the check above.
  gMidiSetupWindow = nullptr;
  for (HWND& c : gMidiSetupInCombos) c = nullptr;
  for (HWND& c : gMidiSetupOutCombos) c = nullptr;
  CloseSetupFrame(sFrame);
}

void OpenMidiDeviceSetup() {
  // The setup opens only while the engine is fully stopped.
  if (gEngineRunState != ENG_STOPPED || gEngineRunning != 0) return;
  if (gMidiSetupWindow != nullptr) {
    ActivateWindow(gMidiSetupWindow);
    return;
  }
  // Taken afresh at each opening, so edits abandoned with Close do not come back. An already open
  // window returned above and keeps its edits.
  std::memcpy(gMidiSetup.inIds, gPrefs.midiControlInIds, sizeof(gMidiSetup.inIds));
  std::memcpy(gMidiSetup.inNames, gPrefs.midiControlInNames, sizeof(gMidiSetup.inNames));
  std::memcpy(gMidiSetup.outIds, gPrefs.midiControlOutIds, sizeof(gMidiSetup.outIds));
  std::memcpy(gMidiSetup.outNames, gPrefs.midiControlOutNames, sizeof(gMidiSetup.outNames));
  // The file name is cut at 60 characters, which makes the longest title 83 characters, within the
  // 96-byte field.
  if (gMidiTemplateFileName[0] != '\0')
    std::snprintf(sFrame.title, sizeof(sFrame.title), "Midi Device Setup  [ %.60s ]", gMidiTemplateFileName);
  else
    std::snprintf(sFrame.title, sizeof(sFrame.title), "Midi Device Setup");
  // On failure gMidiSetupWindow stays null, so a later call can try again.
  if (!CreateSetupFrame(sFrame, "KUV_MIDISETUP", MidiSetupWndProc, "Audio_MS_Btn_Bar_Y", ROWS)) return;
  gMidiSetupWindow = sFrame.window;
  for (int p = 0; p < PREFS_MIDI_CONTROL_PORTS; ++p) {
    gMidiSetupInCombos[p] = ComboAt(InTop(p), MIDI_SETUP_IN_COMBO_FIRST + p);
    gMidiSetupOutCombos[p] = ComboAt(OutTop(p), MIDI_SETUP_OUT_COMBO_FIRST + p);
  }
  // The lists are filled while the window is still hidden; ShowSetupFrame comes last.
  Fill();
  ShowSetupFrame(sFrame);
}
