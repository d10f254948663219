// The Sync Device Setup window driven by injected input on known virtual devices: its lists,
// Ok storing the four devices (entries 2 and 3 untouched) and re-initialising the sync devices,
// Close keeping everything; and the Audio Device Setup's Ok finding the SMPTE output again.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/ui_fixture.h"
#include "engine/engine.h"
#include "links/links.h"
#include "win32_audio_testing.h"
#include "win32_midi_testing.h"

namespace {
// Plays a user at the two device setup windows and checks what reaches gPrefs and the sync
// globals. The fixture first puts the engine state, preferences and device lists into a known
// condition; a test then opens a window, picks entries with Choose, presses a bar button with
// Button and reads the globals. A hook answers message boxes with OK and keeps their text in
// gBoxes, so a test can show that none appeared. TearDown undoes the shared state, since it would
// otherwise reach the next test.
std::vector<std::string> gBoxes;

class SyncSetupTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetDefaultPreferences();
    gEngineRunState = ENG_STOPPED;
    gEngineRunning = 0;
    AudioSelectSystemDevices(FALSE, nullptr);
    const char* outs[] = {"Desk A", "Desk B", "Desk C"};
    const char* ins[] = {"Mic X", "Mic Y"};
    VirtualAudioSetDevices(3, outs, 2, ins);
    setenv("KUV_VIRTUAL_MIDI", "2", 1);
    setenv("KUV_MIDI_SEQ", "0", 1);
    MidiRefreshDevices();
    gBoxes.clear();
    // The lambda captures nothing and reaches gBoxes only because that vector has namespace scope.
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gBoxes.push_back(text);
      return static_cast<int>(MBR_OK);
    };
  }
  // The windows close and sync stops while the hook is still set, so a box raised by either is
  // still caught. Defaults come back before InitSyncDevices, which then starts from them.
  void TearDown() override {
    CloseSyncDeviceSetup();
    CloseAudioDeviceSetup();
    SetSyncMode(SYNC_OFF);
    gShowMessageBoxHook = nullptr;
    FreeDeviceBuffers();
    SetDefaultPreferences();
    InitSyncDevices();
    UiTest::TearDown();
  }
  static void Click(HWND window, int x, int y) {
    POINT p = ClientPoint(window, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  // The rectangles count from the top of the button bar, so {10, 4, 50, 24} is clicked at x 30, y
  // SetupBarTop() + 14.
  static void Button(HWND window, const RECT& r) { Click(window, (r.left + r.right) / 2, SetupBarTop() + (r.top + r.bottom) / 2); }
  // Home first makes the result independent of the old selection; entry is zero-based, so 2 means
  // two steps down. A failed assertion leaves only this helper, and the calling test goes on.
  static void Choose(HWND combo, int entry) {
    ASSERT_NE(combo, nullptr);
    RECT r;
    GetClientRect(combo, &r);
    Click(combo, r.right / 2, r.bottom / 2);
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_HOME);
    for (int i = 0; i < entry; ++i) Key(VK_DOWN);
    Key(VK_RETURN);
    Pump();
  }
  static std::vector<std::string> Entries(HWND combo) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // CB_GETLBTEXT is given no buffer size, so an entry must fit 64 bytes with its terminator.
      char text[64] = "";
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  static int Selected(HWND combo) { return static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0)); }
};

using Lines = std::vector<std::string>;

TEST_F(SyncSetupTest, OkStoresTheFourDevicesAndFindsTheSmpteDevicesAgain) {
  gPrefs.syncDevices[2] = SyncDeviceEntry{7, "kept two"};
  gPrefs.syncDevices[3] = SyncDeviceEntry{8, "kept three"};
  // Id 1 shows as selection 2 below, because "Not Assigned" takes list position 0.
  gPrefs.syncDevices[SYNC_DEVICE_MTC_IN] = SyncDeviceEntry{1, "Virtual MIDI In 2"};
  gPrefs.outDeviceIds[4] = 1;
  std::strcpy(gPrefs.outDeviceNames[4], "Desk B");
  OpenSyncDeviceSetup();
  ASSERT_NE(gSyncSetupWindow, nullptr);
  char title[64] = "";
  GetWindowText(gSyncSetupWindow, title, sizeof title);
  EXPECT_STREQ(title, "Sync Device Setup");
  EXPECT_EQ(Entries(gSyncSetupCombos[0]), (Lines{"Not Assigned", "Virtual MIDI In 1", "Virtual MIDI In 2"}));
  EXPECT_EQ(Entries(gSyncSetupCombos[1]), (Lines{"Not Assigned", "Virtual MIDI Out 1", "Virtual MIDI Out 2"}));
  EXPECT_EQ(Entries(gSyncSetupCombos[2]), (Lines{"Not Assigned", "Mic X", "Mic Y"}));
  EXPECT_EQ(Entries(gSyncSetupCombos[3]), (Lines{"Not Assigned", "Desk A", "Desk B", "Desk C"}));
  EXPECT_EQ(Selected(gSyncSetupCombos[0]), 2);
  EXPECT_EQ(Selected(gSyncSetupCombos[3]), 0);

  Choose(gSyncSetupCombos[0], 1);
  Choose(gSyncSetupCombos[1], 2);
  Choose(gSyncSetupCombos[2], 2);
  Choose(gSyncSetupCombos[3], 2);
  // The button ids count from 1 and the rectangle array from 0.
  Button(gSyncSetupWindow, kMidiSetupButtons[MSB_OK - 1]);
  EXPECT_EQ(gSyncSetupWindow, nullptr);
  // The combos do not follow the record's order: combo 0 fills entry 5, combo 1 entry 4, combo 2
  // entry 1 and combo 3 entry 0. A stored id is the list position less one.
  const struct {
    int entry, id;
    const char* name;
  } want[] = {{5, 0, "Virtual MIDI In 1"}, {4, 1, "Virtual MIDI Out 2"}, {1, 1, "Mic Y"}, {0, 1, "Desk B"},
              {2, 7, "kept two"},          {3, 8, "kept three"}};
  for (const auto& w : want) {
    EXPECT_EQ(gPrefs.syncDevices[w.entry].id, w.id) << w.entry;
    EXPECT_STREQ(gPrefs.syncDevices[w.entry].name, w.name) << w.entry;
  }
  EXPECT_EQ(gSmpteOutSlot, 4);  // the slot that holds "Desk B"
  EXPECT_EQ(gSmpteInSlot, -1);
  EXPECT_TRUE(gBoxes.empty());

  // Audio Device Setup moves "Desk B" to slot 1: its Ok finds the SMPTE output there.
  OpenAudioDeviceSetup();
  ASSERT_NE(gAudioSetupWindow, nullptr);
  // Slot index 4 gives up "Desk B" before index 0 takes it, so one slot holds it at a time.
  Choose(gAudioSetupCombos[4], 0);
  Choose(gAudioSetupCombos[0], 2);
  Button(gAudioSetupWindow, kAudioSetupButtons[ASB_OK - 1]);
  EXPECT_EQ(gAudioSetupWindow, nullptr);
  EXPECT_EQ(gSmpteOutSlot, 0);
}

TEST_F(SyncSetupTest, CloseAndClearKeepTheRecordAndTheRunningChase) {
  gPrefs.syncDevices[SYNC_DEVICE_MTC_IN] = SyncDeviceEntry{0, "Virtual MIDI In 1"};
  SetSyncMode(SYNC_CHASE_MTC);
  ASSERT_EQ(gSyncActive, 1);
  // Copied after SetSyncMode, so only changes made through the window can show up in the
  // comparison.
  const PrefsRecord before = gPrefs;
  OpenSyncDeviceSetup();
  ASSERT_NE(gSyncSetupWindow, nullptr);
  Choose(gSyncSetupCombos[0], 2);
  Button(gSyncSetupWindow, kMidiSetupButtons[MSB_CLEAR - 1]);
  EXPECT_EQ(Selected(gSyncSetupCombos[0]), 0);
  EXPECT_EQ(Selected(gSyncSetupCombos[3]), 0);
  Button(gSyncSetupWindow, kMidiSetupButtons[MSB_CLOSE - 1]);
  EXPECT_EQ(gSyncSetupWindow, nullptr);
  EXPECT_EQ(std::memcmp(&before, &gPrefs, sizeof gPrefs), 0);
  EXPECT_EQ(gSyncActive, 1);
  EXPECT_NE(gMtcIn, nullptr);
  // Refused while the engine runs.
  gEngineRunning = 1;
  OpenSyncDeviceSetup();
  EXPECT_EQ(gSyncSetupWindow, nullptr);
  gEngineRunning = 0;
}

}  // namespace
