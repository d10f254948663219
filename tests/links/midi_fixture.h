// A fresh console model with MIDI control: empty templates, input active, control-out events
// recorded, message boxes answered and recorded, and the control-out bytes of output port 0
// read back through the far end of a virtual pair.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_midi_testing.h"

// Resets the console's global state before each test and lets the test drive it on its own thread:
// rows go into the two control tables, bytes go through the ring to the parser, and hooks write
// what happened into plain vectors. MidiBytesTest adds an open output handle and its far end, for
// tests that compare sent bytes rather than events. A derived SetUp calls the base one first, and
// a derived TearDown calls it last.
struct OutEvent {
  int mixer, channel, code, value;
  bool operator==(const OutEvent&) const = default;
};
// The hook lambdas capture nothing, so their results have to land in globals; inline gives the
// files that include this header one shared definition.
inline std::vector<OutEvent> gOutEvents;
inline std::vector<std::string> gBoxes;
inline int gBoxAnswer = IDOK;

class MidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    InitConsoleModel();
    gEngineRunning = 0;
    gNetworkMode = NET_MODE_OFF;
    gStartupComplete = 1;
    gCurrentMixer = MIXER_FOH;
    gHotStrip = 0;
    gBankOffset = 0;
    gControllerPage = gPreviousControllerPage = gControllerBankMode = 0;
    gControllerLatch1 = gControllerLatch2 = gControllerLatch3 = 0;
    gControllerMode1104 = gControllerMode1105 = 0;
    gShiftLatch = gCtrlLatch = gAltLatch = 0;
    gSoloFollow = 0;
    gCtlInFadersOff = gCtlInMutesOff = gCtlInSolosOff = 0;
    // At 1 a controller 98 message reaches the rows; at 0 the parser takes it out before they see
    // it.
    gCtlInBankChangeOff = 1;
    gCtlOutFadersOff = gCtlOutMutesOff = gCtlOutSolosOff = 0;
    gMidiControlInActive = 1;
    gMidiControlOutActive = 0;
    gControlOutSuppress = 0;
    gControlOutImmediate = 0;
    for (auto& row : gSelection)
      for (int32_t& s : row) s = 0;
    for (auto& l : gLatches)
      for (int32_t& v : l) v = 0;
    gGangCount = 0;
    gControlInRows[0] = BlankMidiControlRow();
    gControlOutRows[0] = BlankMidiControlRow();
    // Equal indices mean an empty ring, so bytes left by an earlier test cannot run into the next
    // message.
    for (auto& p : gMidiInPorts) p.readIndex = p.writeIndex = 0;
    gOutEvents.clear();
    gBoxes.clear();
    gBoxAnswer = IDOK;
    gControlOutHook = [](int m, int c, int code, int v) { gOutEvents.push_back({m, c, code, v}); };
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gBoxes.push_back(text);
      return gBoxAnswer;
    };
    gMidiKeyPressHook = [](int vk, int) { gKeys.push_back(vk); };
    gKeys.clear();
  }
  void TearDown() override {
    gControlOutHook = nullptr;
    gShowMessageBoxHook = nullptr;
    gMidiKeyPressHook = nullptr;
    gMidiControlInActive = 0;
    gMidiControlOutActive = 0;
    gControlInRows[0] = BlankMidiControlRow();
    gControlOutRows[0] = BlankMidiControlRow();
  }

  // A control-in row: pattern codes then condition codes, ended by -1.
  static MidiControlRow Row(std::vector<int32_t> codes, int length, int handler, int kind, int param, int strip = 0,
                            int32_t valueLow = 0, int32_t valueHigh = 127, int32_t midiLow = 0, int32_t midiHigh = 127) {
    MidiControlRow r = BlankMidiControlRow();
    // Codes past the twelfth are dropped; slots that are not given keep the blank row's value.
    for (size_t i = 0; i < codes.size() && i < 12; ++i) r.codes[i] = codes[i];
    r.length = length;
    r.handler = handler;
    r.kind = kind;
    r.param = param;
    r.strip = strip;
    // With -1 the row is tied to no single port, so it matches what Feed puts into port 0.
    r.port = -1;
    r.valueLow = valueLow;
    r.valueHigh = valueHigh;
    r.midiLow = midiLow;
    r.midiHigh = midiHigh;
    r.chain = 0;
    return r;
  }
  static void SetInRows(std::vector<MidiControlRow> rows) {
    for (size_t i = 0; i < rows.size(); ++i) gControlInRows[i] = rows[i];
    // The blank row, with length -1, ends the table, and older rows behind it stay in memory. An
    // empty vector puts it at index 0, which empties the table.
    gControlInRows[rows.size()] = BlankMidiControlRow();
  }
  static void SetOutRows(std::vector<MidiControlRow> rows) {
    for (size_t i = 0; i < rows.size(); ++i) gControlOutRows[i] = rows[i];
    gControlOutRows[rows.size()] = BlankMidiControlRow();
  }
  // Stores a message into input port 0 as the callback does and runs the parser.
  static void Feed(std::vector<uint8_t> bytes, int port = 0) {
    StoreMidiRingBytes(port, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The parser runs on the calling thread, so results can be checked at once; bytes of an
    // unfinished message stay in the ring for the next call.
    ParseMidiControlInput(port);
  }
  static int32_t Param(int mixer, int channel, int p) { return gChannelParams[mixer][channel][p]; }

  static inline std::vector<int> gKeys;
};

// Output port 0 on a virtual pair whose far end this test holds: the bytes the builders send.
class MidiBytesTest : public MidiTest {
 protected:
  void SetUp() override {
    MidiTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("kuv-midi-links-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // The environment has to be set before the device refresh and the open that follow.
    setenv("KUV_MIDI_DIR", dir.c_str(), 1);
    setenv("KUV_VIRTUAL_MIDI", "4", 1);
    setenv("KUV_MIDI_SEQ", "0", 1);
    MidiRefreshDevices();
    ASSERT_EQ(midiOutOpen(&hMidiOut[0], 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);  // "Virtual MIDI Out 1"
    far = MidiFarEndConnect(0, 2000);
    ASSERT_NE(far, nullptr);
    // The pair takes the far end when the console side accepts it: a clock byte shows when.
    bool through = false;
    for (int i = 0; i < 100 && !through; ++i) {
      midiOutShortMsg(hMidiOut[0], 0xF8);
      uint8_t b[64];
      through = MidiFarEndRead(far, b, sizeof b, 20) > 0;
    }
    ASSERT_TRUE(through);
    // Several clock bytes may have been sent before one came through; the late ones are read away
    // here so that they do not head the first real result.
    Received(30);
    gMidiControlOutActive = 1;
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, and PortsTest closes this handle itself,
    // so it may be null here.
    if (hMidiOut[0]) midiOutClose(hMidiOut[0]);
    hMidiOut[0] = nullptr;
    MidiFarEndClose(far);
    std::filesystem::remove_all(dir);
    MidiTest::TearDown();
  }
  // Everything that arrives within ms.
  std::vector<uint8_t> Received(int ms = 150) {
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    const DWORD start = GetTickCount();
    // Waits the full time even when bytes come early, because a later message could still follow.
    // The unsigned difference stays right when the tick count wraps.
    while (GetTickCount() - start < static_cast<DWORD>(ms)) {
      const int n = MidiFarEndRead(far, buf, sizeof buf, 10);
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  // Packs two 16-bit halves into each argument: mixer 1, channel 5 gives 0x00010005. The mask
  // keeps a negative channel, such as -1, from overwriting the mixer half.
  static void Event(int mixer, int channel, int code, int value) {
    RunControlOut(static_cast<uint32_t>(mixer) << 16 | (static_cast<uint32_t>(channel) & 0xFFFF),
                  static_cast<uint32_t>(code) << 16 | (static_cast<uint32_t>(value) & 0xFFFF));
  }
  std::filesystem::path dir;
  HANDLE far = nullptr;
};
