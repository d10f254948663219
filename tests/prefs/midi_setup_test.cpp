// The Midi Device Setup window driven by injected input on the virtual MIDI pairs: its lists,
// Ok storing the assignment and reopening the ports, and closing without a change.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui_fixture.h"
#include "engine/engine.h"
#include "links/links.h"
#include "win32_midi_testing.h"

namespace {

// Opens the setup window, works it with injected clicks and keys, and compares its combo boxes,
// gPrefs and the port handles with what is expected. SetUp points the virtual MIDI layer at a
// fresh folder and refreshes the device list before the window opens, so two inputs and two
// outputs are on offer. Choices stay inside the window until Ok writes them to gPrefs and opens
// the ports from there. TearDown closes window and ports and restores the defaults, since all of
// this is global state.
class MidiSetupTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetDefaultPreferences();
    gEngineRunState = ENG_STOPPED;
    gEngineRunning = 0;
    dir = std::filesystem::temp_directory_path() /
          ("kuv-midi-setup-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The variables must be set before MidiRefreshDevices, so that the refreshed list holds the
    // two virtual pairs.
    setenv("KUV_MIDI_DIR", dir.c_str(), 1);
    setenv("KUV_VIRTUAL_MIDI", "2", 1);
    setenv("KUV_MIDI_SEQ", "0", 1);
    MidiRefreshDevices();
    gMidiControlInActive = 1;
    gMidiControlOutActive = 1;
    gMidiTemplateFileName[0] = '\0';
  }
  void TearDown() override {
    CloseMidiDeviceSetup();
    gMidiControlOutActive = 0;
    CloseMidiControlPorts();
    gMidiControlInActive = 0;
    SetDefaultPreferences();
    std::filesystem::remove_all(dir);
    UiTest::TearDown();
  }
  static void Click(HWND window, int x, int y) {
    POINT p = ClientPoint(window, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  static void Button(int button) {
    ASSERT_NE(gMidiSetupWindow, nullptr);
    // Button constants count from 1 and the table from 0. Its rectangles are relative to the
    // button bar, so SetupBarTop is added to reach window coordinates.
    const RECT& r = kMidiSetupButtons[button - 1];
    Click(gMidiSetupWindow, (r.left + r.right) / 2, SetupBarTop() + (r.top + r.bottom) / 2);
  }
  static void Choose(HWND combo, int entry) {
    ASSERT_NE(combo, nullptr);
    RECT r;
    GetClientRect(combo, &r);
    Click(combo, r.right / 2, r.bottom / 2);
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    // Home goes to the first entry, so the number of Down presses is the list index whatever was
    // selected before. Entry 2 of an input list is therefore "Virtual MIDI In 2".
    Key(VK_HOME);
    for (int i = 0; i < entry; ++i) Key(VK_DOWN);
    Key(VK_RETURN);
    Pump();
  }
  static std::vector<std::string> Entries(HWND combo) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = "";
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  static int Selected(HWND combo) { return static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0)); }
  std::filesystem::path dir;
};

TEST_F(MidiSetupTest, ListsTheDevicesAndShowsTheTemplateInItsTitle) {
  gPrefs.midiControlInIds[1] = 1;
  std::snprintf(gMidiTemplateFileName, MAX_PATH, "%s", "surface.mct");
  OpenMidiDeviceSetup();
  ASSERT_NE(gMidiSetupWindow, nullptr);
  char title[128];
  GetWindowText(gMidiSetupWindow, title, sizeof title);
  EXPECT_STREQ(title, "Midi Device Setup  [ surface.mct ]");
  EXPECT_EQ(Entries(gMidiSetupInCombos[0]), (std::vector<std::string>{"Not Assigned", "Virtual MIDI In 1", "Virtual MIDI In 2"}));
  EXPECT_EQ(Entries(gMidiSetupOutCombos[2]),
            (std::vector<std::string>{"Not Assigned", "Virtual MIDI Out 1", "Virtual MIDI Out 2"}));
  EXPECT_EQ(Selected(gMidiSetupInCombos[0]), 0);
  // Entry 0 is "Not Assigned", so device id 1 is shown at index 2.
  EXPECT_EQ(Selected(gMidiSetupInCombos[1]), 2);
  EXPECT_EQ(GetDlgCtrlID(gMidiSetupOutCombos[1]), 1201);
  // The groups lie 82 pixels apart, the output 32 below its input.
  RECT a, b, c;
  GetWindowRect(gMidiSetupInCombos[0], &a);
  GetWindowRect(gMidiSetupOutCombos[0], &b);
  GetWindowRect(gMidiSetupInCombos[1], &c);
  EXPECT_EQ(b.top - a.top, 32);
  EXPECT_EQ(c.top - a.top, 82);
}

TEST_F(MidiSetupTest, OkStoresTheAssignmentAndReopensThePorts) {
  OpenMidiDeviceSetup();
  Choose(gMidiSetupInCombos[0], 2);
  Choose(gMidiSetupOutCombos[2], 1);
  EXPECT_EQ(gPrefs.midiControlInIds[0], -1);  // nothing before Ok
  Button(MSB_OK);
  EXPECT_EQ(gMidiSetupWindow, nullptr);
  EXPECT_EQ(gModalUiOpen, 0);
  // The window stores the list index less one: entry 2 gives id 1, and entry 1 of the output list
  // gives id 0.
  EXPECT_EQ(gPrefs.midiControlInIds[0], 1);
  EXPECT_STREQ(gPrefs.midiControlInNames[0], "Virtual MIDI In 2");
  EXPECT_EQ(gPrefs.midiControlOutIds[2], 0);
  EXPECT_STREQ(gPrefs.midiControlOutNames[2], "Virtual MIDI Out 1");
  EXPECT_NE(hMidiIn[0], nullptr);
  EXPECT_NE(hMidiOut[2], nullptr);
  // This output was left at "Not Assigned", so reopening gives it no port.
  EXPECT_EQ(hMidiOut[0], nullptr);
  // Ok without a change closes and opens the ports again.
  OpenMidiDeviceSetup();
  Button(MSB_OK);
  EXPECT_NE(hMidiIn[0], nullptr);
  EXPECT_NE(hMidiOut[2], nullptr);
}

TEST_F(MidiSetupTest, ClosingAfterChangesKeepsThePortsAndTheRecord) {
  gPrefs.midiControlOutIds[0] = 1;
  std::snprintf(gPrefs.midiControlOutNames[0], 32, "Virtual MIDI Out 2");
  OpenMidiControlPorts();
  HMIDIOUT open = hMidiOut[0];
  ASSERT_NE(open, nullptr);
  // A copy of the whole record lets the byte comparison below catch a change in any field, not
  // just the MIDI ones.
  const PrefsRecord before = gPrefs;
  OpenMidiDeviceSetup();
  Choose(gMidiSetupOutCombos[0], 0);
  Button(MSB_CLEAR);
  EXPECT_EQ(Selected(gMidiSetupOutCombos[0]), 0);
  Button(MSB_CLOSE);
  EXPECT_EQ(gMidiSetupWindow, nullptr);
  EXPECT_EQ(std::memcmp(&gPrefs, &before, sizeof gPrefs), 0);
  // Closing leaves the handle as it was before the window opened, because only Ok reopens ports.
  EXPECT_EQ(hMidiOut[0], open);
}

}  // namespace
