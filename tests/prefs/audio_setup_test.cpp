// The Audio Device Setup window driven by injected mouse and key input on a known set of
// virtual devices: what its combo boxes list, what Ok stores, that closing keeps nothing, and
// that the engine then starts on the devices chosen.
#include <cstring>
#include <string>
#include <vector>

#include "app/ui_fixture.h"
#include "engine/engine.h"
#include "engine/engine_fixture.h"
#include "win32_audio_testing.h"

namespace {
std::vector<std::string> gBoxes;

class AudioSetupTest : public UiTest {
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
    gBoxes.clear();
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gBoxes.push_back(std::string(caption) + "|" + text);
      return static_cast<int>(MBR_OK);
    };
  }
  void TearDown() override {
    CloseAudioDeviceSetup();
    gShowMessageBoxHook = nullptr;
    FreeDeviceBuffers();
    SetDefaultPreferences();
    UiTest::TearDown();
  }

  static void Click(HWND window, int x, int y) {
    POINT p = ClientPoint(window, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  static void Button(int button) {
    ASSERT_NE(gAudioSetupWindow, nullptr);
    const RECT& r = kAudioSetupButtons[button - 1];
    Click(gAudioSetupWindow, (r.left + r.right) / 2, SetupBarTop() + (r.top + r.bottom) / 2);
  }
  // Chooses an entry as an operator does: the click drops the list, the keys walk it, Return
  // takes the entry.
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
      char text[64] = "";
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  static int Selected(HWND combo) { return static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0)); }
  static HWND Row(int row) { return gAudioSetupCombos[row]; }
};

using Lines = std::vector<std::string>;

TEST_F(AudioSetupTest, CombosListTheDevicesOfTheShownDirectionAndTheWorkingValues) {
  gPrefs.outDeviceIds[1] = 2;
  std::snprintf(gPrefs.outDeviceNames[1], 32, "Desk C");
  gPrefs.inDeviceIds[0] = 1;
  gPrefs.outPreloadCount = 3;
  gPrefs.outBufferSize = 256;
  gPrefs.inPreloadCount = 5;
  gPrefs.inBufferSize = 64;
  OpenAudioDeviceSetup();
  ASSERT_NE(gAudioSetupWindow, nullptr);
  EXPECT_TRUE(IsWindowVisible(gAudioSetupWindow));
  EXPECT_EQ(gModalUiOpen, 1);
  EXPECT_EQ(gFileDialogOpen, 1);  // the function keys wait
  for (int row = 0; row < AUDIO_SETUP_ROWS_PER_PAGE; ++row) {
    ASSERT_NE(Row(row), nullptr) << row;
    EXPECT_EQ(GetDlgCtrlID(Row(row)), AUDIO_SETUP_COMBO_FIRST + row);
    EXPECT_EQ(Entries(Row(row)), (Lines{"Not Assigned", "Desk A", "Desk B", "Desk C"})) << row;
  }
  EXPECT_EQ(Selected(Row(0)), 0);
  EXPECT_EQ(Selected(Row(1)), 3);
  EXPECT_EQ(Entries(gAudioSetupPreloadCombo), (Lines{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Entries(gAudioSetupBufferCombo),
            (Lines{"32 Samples", "64 Samples", "128 Samples", "256 Samples", "512 Samples", "1024 Samples"}));
  EXPECT_EQ(Selected(gAudioSetupPreloadCombo), 2);
  EXPECT_EQ(Selected(gAudioSetupBufferCombo), 3);

  Button(ASB_DIRECTION);
  EXPECT_EQ(Entries(Row(0)), (Lines{"Not Assigned", "Mic X", "Mic Y"}));
  EXPECT_EQ(Selected(Row(0)), 2);
  EXPECT_EQ(Selected(Row(1)), 0);
  EXPECT_EQ(Selected(gAudioSetupPreloadCombo), 4);
  EXPECT_EQ(Selected(gAudioSetupBufferCombo), 1);
}

TEST_F(AudioSetupTest, OkStoresTheAssignmentsNamesAndBufferValues) {
  OpenAudioDeviceSetup();
  Choose(Row(0), 2);                     // output 1: Desk B
  Button(ASB_PAGE);                      // outputs 13-24
  Choose(Row(0), 1);                     // output 13: Desk A
  Button(ASB_DIRECTION);                 // inputs 13-24
  Choose(Row(11), 2);                    // input 24: Mic Y
  Choose(gAudioSetupPreloadCombo, 1);    // 2 buffers
  Choose(gAudioSetupBufferCombo, 2);     // 128 frames
  EXPECT_EQ(gPrefs.outDeviceIds[0], -1);  // nothing reaches the preferences before Ok
  Button(ASB_OK);

  EXPECT_EQ(gAudioSetupWindow, nullptr);
  EXPECT_EQ(gModalUiOpen, 0);
  EXPECT_EQ(gFileDialogOpen, 0);
  EXPECT_EQ(gPrefs.outDeviceIds[0], 1);
  EXPECT_STREQ(gPrefs.outDeviceNames[0], "Desk B");
  EXPECT_EQ(gPrefs.outDeviceIds[12], 0);
  EXPECT_STREQ(gPrefs.outDeviceNames[12], "Desk A");
  EXPECT_EQ(gPrefs.inDeviceIds[23], 1);
  EXPECT_STREQ(gPrefs.inDeviceNames[23], "Mic Y");
  for (int s = 0; s < PREFS_DEVICE_SLOTS; ++s) {
    EXPECT_EQ(gPrefs.outDeviceIds[s], s == 0 ? 1 : s == 12 ? 0 : -1) << s;
    EXPECT_EQ(gPrefs.inDeviceIds[s], s == 23 ? 1 : -1) << s;
  }
  EXPECT_EQ(gPrefs.outPreloadCount, 2);
  EXPECT_EQ(gPrefs.inPreloadCount, 2);
  EXPECT_EQ(gPrefs.outBufferSize, 128);
  EXPECT_EQ(gPrefs.inBufferSize, 128);
  // The device buffers follow the assignment.
  EXPECT_NE(gOutDeviceRings[0].base, nullptr);
  EXPECT_NE(gOutDeviceRings[12].base, nullptr);
  EXPECT_NE(gInDeviceRings[23].base, nullptr);
  EXPECT_EQ(gOutDeviceRings[1].base, nullptr);
  EXPECT_TRUE(gBoxes.empty());
  // The class goes with the window, so the window opens again.
  OpenAudioDeviceSetup();
  ASSERT_NE(gAudioSetupWindow, nullptr);
  EXPECT_EQ(Selected(Row(0)), 2);
}

// Closed by its button, by a close request or destroyed with the program: the preferences
// stay as they were and the rest of the program is given back.
TEST_F(AudioSetupTest, ClosingKeepsNothing) {
  gPrefs.outDeviceIds[3] = 0;
  std::snprintf(gPrefs.outDeviceNames[3], 32, "Desk A");
  const PrefsRecord before = gPrefs;
  for (int way = 0; way < 3; ++way) {
    OpenAudioDeviceSetup();
    ASSERT_NE(gAudioSetupWindow, nullptr) << way;
    Choose(Row(0), 2);
    Choose(gAudioSetupBufferCombo, 0);
    Button(ASB_CLEAR);
    EXPECT_EQ(Selected(Row(3)), 0);
    EXPECT_EQ(gAudioSetup.outIds[3], -1);
    HWND window = gAudioSetupWindow;
    if (way == 0) Button(ASB_CLOSE);
    if (way == 1) SendMessage(window, WM_CLOSE, 0, 0);
    if (way == 2) DestroyWindow(window);
    EXPECT_EQ(gAudioSetupWindow, nullptr) << way;
    EXPECT_FALSE(IsWindow(window)) << way;
    EXPECT_EQ(gModalUiOpen, 0);
    EXPECT_EQ(gFileDialogOpen, 0);
    EXPECT_EQ(std::memcmp(&gPrefs, &before, sizeof(gPrefs)), 0) << way;
  }
}

TEST_F(AudioSetupTest, PagesAndDirectionsKeepTheirWorkingCopies) {
  OpenAudioDeviceSetup();
  Choose(Row(5), 3);  // output 6: Desk C
  Button(ASB_DIRECTION);
  Choose(Row(5), 1);  // input 6: Mic X
  Button(ASB_DIRECTION);
  const int starts[] = {12, 24, 36, 48, 0};
  for (int start : starts) {
    Button(ASB_PAGE);
    EXPECT_EQ(gAudioSetup.pageStart, start);
    EXPECT_EQ(Selected(Row(5)), start == 0 ? 3 : 0) << start;
  }
  Button(ASB_DIRECTION);
  EXPECT_EQ(Selected(Row(5)), 1);
  EXPECT_EQ(gAudioSetup.outIds[5], 2);
  EXPECT_STREQ(gAudioSetup.outNames[5], "Desk C");
  EXPECT_EQ(gAudioSetup.inIds[5], 0);
  EXPECT_STREQ(gAudioSetup.inNames[5], "Mic X");
}

TEST_F(AudioSetupTest, ADeviceHeldByAnotherSlotIsRefused) {
  OpenAudioDeviceSetup();
  Choose(Row(0), 2);
  Choose(Row(1), 1);
  Choose(Row(1), 2);  // Desk B again
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "WARNING!|You Can Not Select The Same Driver For Two Different Devices!");
  EXPECT_EQ(Selected(Row(1)), 1);  // back to the slot's own device
  EXPECT_EQ(gAudioSetup.outIds[1], 0);
  EXPECT_STREQ(gAudioSetup.outNames[1], "Desk A");
  // The other direction may use the same device number.
  Button(ASB_DIRECTION);
  Choose(Row(0), 2);
  EXPECT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gAudioSetup.inIds[0], 1);
  // "Not Assigned" frees the slot and its name.
  Button(ASB_DIRECTION);
  Choose(Row(0), 0);
  EXPECT_EQ(gAudioSetup.outIds[0], -1);
  EXPECT_STREQ(gAudioSetup.outNames[0], "");
}

// Stepping a closed box with the arrow keys changes its entry but assigns nothing.
TEST_F(AudioSetupTest, ArrowKeyStepsAreNotTaken) {
  OpenAudioDeviceSetup();
  RECT r;
  GetClientRect(Row(0), &r);
  Click(Row(0), r.right / 2, r.bottom / 2);
  Key(VK_ESCAPE);  // the list closes, the box keeps the keys
  Key(VK_DOWN);
  Key(VK_DOWN);
  Pump();
  EXPECT_EQ(Selected(Row(0)), 2);
  EXPECT_EQ(gAudioSetup.outIds[0], -1);
}

TEST_F(AudioSetupTest, OpeningIsRefusedWhileTheEngineRunsAndOkWaitsForItsStop) {
  gEngineRunState = ENG_RUNNING;
  OpenAudioDeviceSetup();
  EXPECT_EQ(gAudioSetupWindow, nullptr);
  EXPECT_EQ(gModalUiOpen, 0);
  EXPECT_TRUE(gBoxes.empty());
  gEngineRunState = ENG_STOPPED;
  // Started from elsewhere while the window is open: Ok takes nothing until the engine stops.
  OpenAudioDeviceSetup();
  Choose(Row(0), 2);
  gEngineRunState = ENG_RUNNING;
  Button(ASB_OK);
  EXPECT_NE(gAudioSetupWindow, nullptr);
  EXPECT_EQ(gPrefs.outDeviceIds[0], -1);
  gEngineRunState = ENG_STOPPED;
  Button(ASB_OK);
  EXPECT_EQ(gAudioSetupWindow, nullptr);
  EXPECT_EQ(gPrefs.outDeviceIds[0], 1);
}

// After Ok the engine starts on the virtual devices chosen: the chosen output is the one that
// plays, the other one stays closed.
class AudioSetupEngineTest : public AudioSetupTest {
 protected:
  void SetUp() override {
    AudioSetupTest::SetUp();
    CreateCriticalSections();
    VirtualAudioSetStepped(TRUE);
    const char* outs[] = {"Desk A", "Desk B", "Desk C"};
    const char* ins[] = {"Mic X", "Mic Y"};
    VirtualAudioSetDevices(3, outs, 2, ins);
    gNetworkMode = NET_MODE_OFF;
    gEngineRate = 44100;
    gEngineBits = 16;
    InitConsoleModel();
    ResetAllMixersToDefaults();
    EngineTest::ClearEveryRoute();
    ASSERT_EQ(AllocEngineBuffers(), 0);
    gShowNoticeHook = [](const NoticeCall&) {};
    gCloseNoticeHook = [] {};
  }
  void TearDown() override {
    if (gEngineRunState == ENG_RUNNING) StopEngine();
    gEngineRunState = ENG_STOPPED;
    CloseAllWaveDevices();
    CloseAsioDriver();
    gPrefs.asioProtocol = 0;
    gShowNoticeHook = nullptr;
    gCloseNoticeHook = nullptr;
    AudioSetupTest::TearDown();
  }
};

TEST_F(AudioSetupEngineTest, TheEngineStartsOnTheDevicesChosen) {
  StartEngine();
  ASSERT_EQ(gEngineRunState, ENG_STOPPED);  // nothing assigned yet
  ASSERT_EQ(gBoxes.size(), 1u);
  gBoxes.clear();

  OpenAudioDeviceSetup();
  Choose(Row(0), 3);                  // output 1: Desk C
  Choose(gAudioSetupBufferCombo, 0);  // 32 frames
  Button(ASB_DIRECTION);
  Choose(Row(0), 2);                  // input 1: Mic Y
  Button(ASB_OK);
  ASSERT_EQ(gAudioSetupWindow, nullptr);

  StartEngine();
  ASSERT_EQ(gEngineRunState, ENG_RUNNING);
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(gFramesPerBlock, 32u);
  EXPECT_EQ(VirtualWaveStep(TRUE, 1, 1), 1u);
  EXPECT_EQ(VirtualWaveStep(TRUE, 0, 1), 0u);
  ServiceWaveQueue();
  VirtualRunBlock();
  EXPECT_EQ(VirtualWaveStep(FALSE, 2, 1), 1u);
  EXPECT_EQ(VirtualWaveStep(FALSE, 0, 1), 0u);
  EXPECT_EQ(VirtualWaveStep(FALSE, 1, 1), 0u);
  EXPECT_GT(VirtualWaveOutFramesPlayed(2), 0u);
}

// Under ASIO the combos list the driver's channel pairs, the driver's buffer size stands in for
// the "Buffer Size" box, and Ok opens the driver again on the new pairs.
TEST_F(AudioSetupEngineTest, UnderAsioThePairsAreAssignedAndTheDriverReopened) {
  VirtualAsioConfigure(8, 8, 64, ASIOSTInt32LSB);
  gPrefs.asioProtocol = 1;
  std::snprintf(gPrefs.asioDriverName, 32, "virtual asio");
  OpenAsioDriver();
  ASSERT_EQ(gAsioOpen, 1);
  ASSERT_EQ(gAsioOutputEntries, 8);  // every pair taken at first

  OpenAudioDeviceSetup();
  ASSERT_NE(gAudioSetupWindow, nullptr);
  char title[96] = "";
  GetWindowText(gAudioSetupWindow, title, sizeof(title));
  EXPECT_STREQ(title, "Audio Device Setup - virtual asio");
  EXPECT_EQ(Entries(Row(0)), (Lines{"Not Assigned", "Asio - Virtual Out 1", "Asio - Virtual Out 3",
                                    "Asio - Virtual Out 5", "Asio - Virtual Out 7"}));
  EXPECT_EQ(Selected(Row(2)), 3);
  EXPECT_FALSE(IsWindowVisible(gAudioSetupBufferCombo));
  EXPECT_FALSE(IsWindowEnabled(gAudioSetupBufferCombo));
  Button(ASB_CLEAR);
  Choose(Row(0), 4);
  Button(ASB_OK);

  EXPECT_EQ(gPrefs.outDeviceIds[0], 3);
  EXPECT_STREQ(gPrefs.outDeviceNames[0], "Asio - Virtual Out 7");
  EXPECT_EQ(gPrefs.outDeviceIds[1], -1);
  ASSERT_EQ(gAsioOpen, 1);
  EXPECT_EQ(gAsioOutputEntries, 2);  // the one pair assigned now
  EXPECT_EQ(gPrefs.outBufferSize, 64);
  CloseAsioDriver();
  gPrefs.asioProtocol = 0;
  EXPECT_EQ(gPrefs.outBufferSize, 1024);  // the sizes of the other driver models are kept
}
}  // namespace
