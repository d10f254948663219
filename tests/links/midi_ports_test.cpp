// MIDI-control ports: which ports open, the closing state before the outputs close, a device
// that cannot be opened, devices found again by name, and the shared plug-in inputs.
#include <cstring>

#include "midi_fixture.h"

namespace {

// Lets the console code open and close the ports itself, from device ids and names in gPrefs,
// while the inherited far end listens on virtual output 0.
class PortsTest : public MidiBytesTest {
 protected:
  void SetUp() override {
    MidiBytesTest::SetUp();
    // The base SetUp needed this handle to connect the far end. Nulling it makes a later non-null
    // value proof that the ports code opened it, and keeps the base TearDown from closing it
    // twice.
    midiOutClose(hMidiOut[0]);  // the ports open their own
    hMidiOut[0] = nullptr;
    gMidiControlOutActive = 0;
    gMidiControlInActive = 0;
    for (int p = 0; p < 3; ++p) {
      // Id -1 means unassigned, so a test opens only the ports it names.
      gPrefs.midiControlInIds[p] = gPrefs.midiControlOutIds[p] = -1;
      gPrefs.midiControlInNames[p][0] = gPrefs.midiControlOutNames[p][0] = '\0';
    }
  }
  void TearDown() override {
    gMidiControlOutActive = 0;
    // The ports close before the base TearDown closes the far end and removes the directory.
    CloseMidiControlPorts();
    MidiBytesTest::TearDown();
  }
  static void Assign(bool input, int port, int id, const char* name) {
    (input ? gPrefs.midiControlInIds : gPrefs.midiControlOutIds)[port] = id;
    // The limit of 32 counts the ending zero, so 31 characters of a longer name are kept.
    std::snprintf((input ? gPrefs.midiControlInNames : gPrefs.midiControlOutNames)[port], 32, "%s", name);
  }
};

TEST_F(PortsTest, AssignedOutputsOpenAndUnassignedOnesStayClosed) {
  Assign(false, 0, 0, "Virtual MIDI Out 1");
  // Ports 0 and 2 share one device, and the unassigned port 1 between them must not end the
  // opening loop.
  Assign(false, 2, 0, "Virtual MIDI Out 1");
  gMidiControlOutActive = 1;
  OpenMidiControlPorts();
  EXPECT_NE(hMidiOut[0], nullptr);
  EXPECT_EQ(hMidiOut[1], nullptr);
  EXPECT_NE(hMidiOut[2], nullptr);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(PortsTest, SwitchingOutputOffSendsTheResetStateAndTheOffEventFirst) {
  Assign(false, 0, 0, "Virtual MIDI Out 1");
  MidiControlRow reset = Row({0xB0, 0x79, 0}, 3, 2, -1, CTL_RESET, -1);
  MidiControlRow off = Row({0xF0, 0x00, 0xF7}, 3, 2, -1, CTL_CONTROLLER_OFF, -1);
  SetOutRows({reset, off});
  gControlOutImmediate = 1;  // no UI worker here: the state is sent on this thread
  ToggleMidiControlOut();
  // Off again before the second toggle, so switching off has to send its bytes without this flag,
  // before it closes the output.
  gControlOutImmediate = 0;
  ASSERT_EQ(gMidiControlOutActive, 1);
  EXPECT_EQ(Received(), (std::vector<uint8_t>{0xB0, 0x79, 0}));  // switching on sends the whole state
  ToggleMidiControlOut();
  EXPECT_EQ(gMidiControlOutActive, 0);
  EXPECT_EQ(hMidiOut[0], nullptr);
  // The order matters to the device: first the reset state, then the off event, and both while the
  // handle is still open.
  EXPECT_EQ(Received(), (std::vector<uint8_t>{0xB0, 0x79, 0, 0xF0, 0x00, 0xF7}));
}

TEST_F(PortsTest, AnUnavailableInputIsReportedAndTheSwitchStaysOff) {
  // Neither the id nor the name belongs to a device here, so there is nothing to fall back on.
  Assign(true, 0, 9, "Gone Away");
  ToggleMidiControlIn();
  EXPECT_EQ(gMidiControlInActive, 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0], "MIDI Device In Driver Is Currently Not Available!");
  EXPECT_EQ(hMidiIn[0], nullptr);
}

TEST_F(PortsTest, AStoredDeviceIsFoundByItsName) {
  // The name wins over the stored id: 3 is out of date and becomes 1. An unknown name gives -1
  // even though id 0 exists, so no other device is opened in its place.
  EXPECT_EQ(ResolveMidiDevice(1, 3, "Virtual MIDI In 2"), 1);
  EXPECT_EQ(ResolveMidiDevice(1, 1, "Virtual MIDI In 2"), 1);
  EXPECT_EQ(ResolveMidiDevice(0, 0, "Not Here"), -1);
  EXPECT_EQ(ResolveMidiDevice(0, -1, ""), -1);
  // An input opened under its moved id hears its pair.
  Assign(true, 0, 3, "Virtual MIDI In 2");
  SetInRows({Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127)});
  ToggleMidiControlIn();
  ASSERT_EQ(gMidiControlInActive, 1);
  HMIDIOUT out = nullptr;
  ASSERT_EQ(midiOutOpen(&out, 1, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // The bytes are packed from the low end: B0, 07, 2A, which is controller 7 with value 42.
  midiOutShortMsg(out, 0x002A07B0);
  // Delivery does not happen on this thread, so the test polls for the three bytes, for about a
  // second at most, before it parses.
  for (int i = 0; i < 200 && MidiRingAvailable(0) < 3; ++i) Sleep(5);
  ParseMidiControlInput(0);
  EXPECT_EQ(Param(0, gStripOrder[0][0], CP_IN_PAN), 42);
  midiOutClose(out);
}

TEST_F(PortsTest, PluginSlotsShareOneInputAndClosingOneClosesIt) {
  // Device numbers -1 and 16 are refused with 1; success is 0.
  EXPECT_EQ(OpenPluginMidiInput(-1, 0), 1);
  EXPECT_EQ(OpenPluginMidiInput(16, 0), 1);
  ASSERT_EQ(OpenPluginMidiInput(3, 0), 0);
  ASSERT_EQ(OpenPluginMidiInput(3, 1), 0);
  HMIDIOUT out = nullptr;
  ASSERT_EQ(midiOutOpen(&out, 3, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  midiOutShortMsg(out, 0x00403C90);
  midiOutShortMsg(out, 0x000000FE);  // active sensing stays out
  for (int i = 0; i < 200 && gPluginMidiWriteIndex[3] == gPluginMidiReadIndex[0]; ++i) Sleep(5);
  // Leaves time for the active-sensing byte to show up, so that a count of 1 means it was filtered
  // and not merely late.
  Sleep(20);
  // Adding the ring size before the modulo keeps the unsigned count right after a wrap: write
  // index 0 and read index size - 1 still give 1.
  EXPECT_EQ((gPluginMidiWriteIndex[3] + PLUGIN_MIDI_RING_RECORDS - gPluginMidiReadIndex[0]) % PLUGIN_MIDI_RING_RECORDS, 1u);
  const PluginMidiRecord& r = gPluginMidiRings[3][gPluginMidiReadIndex[0]];
  EXPECT_EQ(r.status, 0x90);
  EXPECT_EQ(r.data1, 0x3C);
  EXPECT_EQ(r.data2, 0x40);
  // Slots 0 and 1 both opened device 3, but they are not counted: the first close shuts the input
  // for both.
  ClosePluginMidiInput(3, 0);
  const uint32_t w = gPluginMidiWriteIndex[3];
  midiOutShortMsg(out, 0x00403C90);
  Sleep(50);
  EXPECT_EQ(gPluginMidiWriteIndex[3], w);  // closed for slot 1 too
  midiOutClose(out);
}

}  // namespace
