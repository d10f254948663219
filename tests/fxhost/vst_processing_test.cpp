// VST block processing on real shared objects: the block through the planes, the initial delay
// taken out and put back, blocks larger than a plane, MIDI from a virtual port, an instrument's
// routed outputs and routes, and the tail an instrument renders when it stops.
#include <vector>

#include "links/midi_control.h"
#include "vst_fixture.h"
#include "win32_midi_testing.h"

namespace {

using vsttest::VstTest;

// Helpers for interleaved stereo blocks and for bringing one plug-in from its file to the started
// state. The byte count in the host record is both input and result of a processing call, so a
// test builds a fresh block before a call whose length it checks.
class VstBlockTest : public VstTest {
 protected:
  // A block of frames holding one value per channel, at the engine's 24-bit scale.
  std::vector<int32_t> Block(uint32_t frames, int32_t left, int32_t right, uint32_t room = 0) {
    // The room is extra space behind the block for silence that processing may put in front of it.
    // It isn't part of the byte count.
    std::vector<int32_t> b(size_t{frames + room} * 2, 0);
    for (uint32_t i = 0; i < frames; ++i) b[2 * i] = left, b[2 * i + 1] = right;
    // A frame is two 4-byte samples, so 256 frames are 2048 bytes. Setting the count here also
    // undoes the change a previous call made to it.
    gHostRecord->bufferBytes = static_cast<int32_t>(frames * 8);
    return b;
  }
  int32_t Ready(const char* variant, int channel = 0) {
    // The library has to be in the folder before the host starts, because the scan at that point
    // builds the choice table.
    Add(variant, std::string(variant) + ".so");
    InitVstHost();
    const int32_t c = Choice(variant);
    const int32_t slot = Create(c, channel);
    Start(c, slot);
    return slot;
  }
};

TEST_F(VstBlockTest, EffectsProcessTheBlockInPlace) {
  // The plug-in multiplies by twice its parameter, so 0.5 leaves the input as it is and 1.0 turns
  // 1000 into 2000. The mono case gives 2000 on both sides, which is the left input doubled.
  struct Case {
    const char* variant;
    float gain;
    int32_t left, right;  // expected output for input 1000 / -2000
  } cases[] = {
      {"gain", 0.5f, 1000, -2000},   // unity
      {"gain", 1.0f, 2000, -4000},
      {"mono", 1.0f, 2000, 2000},    // one output: its plane into both channels
      {"accum", 0.5f, 1000, -2000},  // accumulating: the planes start silent each block
  };
  for (const Case& c : cases) {
    // The fixture is restarted by hand so that each case gets an empty folder and instance table.
    TearDown();
    SetUp();
    const int32_t slot = Ready(c.variant);
    VstEffect* e = gVstInstances[slot].effect;
    e->setParameter(e, 0, c.gain);
    // The second round catches planes that keep old samples: an accumulating plug-in would then
    // return 2000 where 1000 is expected.
    for (int round = 0; round < 2; ++round) {
      std::vector<int32_t> b = Block(256, 1000, -2000);
      ProcessFxBuffer(Choice(c.variant), slot, b.data());
      EXPECT_EQ(gHostRecord->bufferBytes, 2048) << c.variant;
      EXPECT_EQ(b[0], c.left) << c.variant;
      // Index 511 is the right sample of frame 255, the last one in the block.
      EXPECT_EQ(b[511], c.right) << c.variant;
    }
  }
}

// A plug-in's delay is removed by dropping its first frames, which shortens the blocks until the
// whole delay is gone. Bypass puts the same number of frames back as silence, so the stream keeps
// its total length.
TEST_F(VstBlockTest, InitialDelayIsTakenOutAndPutBackOnBypass) {
  Add("gain", "gain.so");
  InitVstHost();
  const int32_t c = Choice("gain");
  const int32_t slot = Create(c);
  Export<void (*)(int32_t)>(c, "TestVstSetDelay")(100);
  Start(c, slot);
  std::vector<int32_t> b = Block(256, 1, 1);
  ProcessVstBlock(slot, b.data());
  // 256 - 100 = 156 frames remain, at 8 bytes each. The next block is full again because the delay
  // is taken out once per start.
  EXPECT_EQ(gHostRecord->bufferBytes, 1248);  // 156 frames
  EXPECT_EQ(gVstInstances[slot].droppedFrames, 100u);
  b = Block(256, 1, 1);
  ProcessVstBlock(slot, b.data());
  EXPECT_EQ(gHostRecord->bufferBytes, 2048);

  Export<void (*)(int32_t)>(c, "TestVstSetDelay")(600);
  Start(c, slot);
  // A delay of 600 frames swallows two blocks of 256 and 88 frames of the third, which leaves 168.
  // The fourth passes whole.
  const int32_t expect[] = {0, 0, 168 * 8, 2048};
  for (int32_t bytes : expect) {
    b = Block(256, 1, 1);
    ProcessVstBlock(slot, b.data());
    EXPECT_EQ(gHostRecord->bufferBytes, bytes);
  }
  // Bypassed, the 600 frames come back once as silence ahead of the block.
  gVstInstances[slot].bypassEngaged = 1;
  // The buffer needs room for 600 more frames, because the silence is inserted in the same memory
  // and the block moves up behind it.
  b = Block(256, 7, 7, 600);
  ProcessVstBlock(slot, b.data());
  EXPECT_EQ(gHostRecord->bufferBytes, (256 + 600) * 8);
  EXPECT_EQ(b[0], 0);
  // This is the right sample of the last silent frame, and the next check reads the first frame of
  // the moved block.
  EXPECT_EQ(b[2 * 599 + 1], 0);
  EXPECT_EQ(b[2 * 600], 7);
  // The delay is owed again, so it will be dropped once more when bypass ends.
  EXPECT_EQ(gVstInstances[slot].pendingDelay, 600u);
  b = Block(256, 7, 7);
  ProcessVstBlock(slot, b.data());
  EXPECT_EQ(gHostRecord->bufferBytes, 2048);

  // Never beyond the engine's buffer.
  gVstInstances[slot].bypassEngaged = 0;
  // The limit leaves space for 80 bytes, or 10 frames, beyond a block of 256.
  gHostRecord->maxBufferBytes = 2048 + 80;
  // Three blocks hold 768 frames, enough to drop the 600 again before bypass is switched back on.
  for (int i = 0; i < 3; ++i) {
    b = Block(256, 1, 1);
    ProcessVstBlock(slot, b.data());
  }
  gVstInstances[slot].bypassEngaged = 1;
  b = Block(256, 7, 7, 10);
  // Although 600 frames are owed, only the 10 that fit are inserted.
  ProcessVstBlock(slot, b.data());
  EXPECT_EQ(gHostRecord->bufferBytes, 2048 + 80);
}

TEST_F(VstBlockTest, BlocksLargerThanAPlaneRunInPieces) {
  const int32_t slot = Ready("gain");
  VstEffect* e = gVstInstances[slot].effect;
  e->setParameter(e, 0, 1.0f);
  // The engine's limit is raised to hold the whole block of 160000 bytes.
  gHostRecord->maxBufferBytes = 20000 * 8;
  std::vector<int32_t> b = Block(20000, 300, -300);
  ProcessVstBlock(slot, b.data());
  EXPECT_EQ(gHostRecord->bufferBytes, 20000 * 8);
  // Frames 16383 and 16384 lie on both sides of the border between two pieces, so a lost or
  // repeated frame position there would show, as would a short last piece at frame 19999.
  EXPECT_EQ(b[2 * 16383], 600);
  EXPECT_EQ(b[2 * 16384], 600);
  EXPECT_EQ(b[2 * 19999 + 1], -600);
}

TEST_F(VstBlockTest, MidiFromAPortReachesTheInstrumentInOrder) {
  // Virtual MIDI ports of this test's own: output 3 plays into input 3.
  const std::filesystem::path dir = root_ / "midi";
  std::filesystem::create_directories(dir);
  // The environment is set before the device list is refreshed, so that the refresh finds the
  // virtual ports.
  setenv("KUV_MIDI_DIR", dir.c_str(), 1);
  setenv("KUV_VIRTUAL_MIDI", "4", 1);
  setenv("KUV_MIDI_SEQ", "0", 1);
  MidiRefreshDevices();
  const int32_t slot = Ready("synth");
  const int32_t c = Choice("synth");
  OpenVstMidiPort(slot, 3);
  ASSERT_EQ(gVstInstances[slot].midiPort, 3);
  HMIDIOUT out = nullptr;
  ASSERT_EQ(midiOutOpen(&out, 3, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // The message is packed from the low byte up: status 0x90, the note, then velocity 0x40. The
  // shift binds before the OR, so i = 130 gives note 2 and 0x00400290.
  for (int i = 0; i < 200; ++i) midiOutShortMsg(out, static_cast<DWORD>(0x00400090 | (i % 128) << 8));
  // Delivery runs on its own time, so the loop waits up to 2 seconds for 200 unread records.
  // Adding the ring size before the remainder keeps the distance right after the write index has
  // wrapped.
  for (int i = 0; i < 400 && (gPluginMidiWriteIndex[3] + PLUGIN_MIDI_RING_RECORDS - gVstInstances[slot].midiReadPos) % PLUGIN_MIDI_RING_RECORDS < 200; ++i)
    Sleep(5);
  std::vector<int32_t> b = Block(256, 0, 0);
  ProcessVstBlock(slot, b.data());
  auto count = Export<int32_t (*)()>(c, "TestVstEventCount");
  auto event = Export<uint32_t (*)(int32_t)>(c, "TestVstEvent");
  ASSERT_EQ(count(), 200);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(event(i), static_cast<uint32_t>(0x00400090 | (i % 128) << 8)) << i;
  EXPECT_GT(b[0], 0);  // the note sounds on the main output
  b = Block(256, 0, 0);
  ProcessVstBlock(slot, b.data());
  // The first block emptied the ring for this instance, so the second one brings no new events.
  EXPECT_EQ(count(), 200);
  midiOutClose(out);
  DestroyFxInstance(c, slot);
}

TEST_F(VstBlockTest, AnInstrumentCopiesItsRoutedOutputsAndRoutesTheirChannels) {
  const int32_t slot = Ready("synth", 10);
  gVstInstances[slot].ownerMixer = 0;
  // Bit 2 selects output 2, and its partner 3 follows because they form a pair. With the main
  // outputs 0 and 1 the mask becomes 0x0F. The pair is routed to the channel after the
  // instrument's own, 10 + 1 = 11, in the row of its mixer.
  ApplyRoutedOutputMask(slot, 1u << 2);
  EXPECT_EQ(VstRoutedMask(slot), 0x0Fu);
  EXPECT_EQ(gVstOutputRouting[0][11].output, 2);
  EXPECT_EQ(gVstOutputRouting[0][11].stereo, 1);
  EXPECT_EQ(gVstOutputRouting[0][12].output, 0);
  // A note starts the level; output k carries level x (k + 1) / 8.
  VstMidiEvent on{VST_EVENT_MIDI, 24, 0, 0, 0, 0, {0x90, 60, 127, 0}, 0, 0, {0, 0}};
  VstEventList list{};
  list.count = 1;
  list.events[0] = &on;
  gVstInstances[slot].effect->dispatcher(gVstInstances[slot].effect, VST_EFF_PROCESS_EVENTS, 0, 0, &list, 0.0f);
  // A value no rendered level would give marks each plane, so an output that isn't copied can be
  // told from one that is.
  for (float* p : gVstMultiOutPlanes) p[0] = -1.0f;
  std::vector<int32_t> b = Block(256, 0, 0);
  ProcessVstBlock(slot, b.data());
  // Output 2 carries 0.5 x 3 / 8 = 0.1875 and output 3 carries 0.5 x 4 / 8 = 0.25.
  EXPECT_FLOAT_EQ(gVstMultiOutPlanes[2][0], 0.5f * 3 / 8);
  EXPECT_FLOAT_EQ(gVstMultiOutPlanes[3][255], 0.5f * 4 / 8);
  EXPECT_EQ(gVstMultiOutPlanes[4][0], -1.0f);
  EXPECT_EQ(gVstOutputPending[2], 0);
  EXPECT_EQ(gVstOutputPending[3], 0);
  // Bypassed, the engine stops taking them.
  gVstInstances[slot].bypassEngaged = 1;
  ProcessVstBlock(slot, b.data());
  EXPECT_EQ(gVstOutputPending[2], 1);
  // Destroying the instrument clears what its routing wrote.
  gRoutingChanged = 0;
  DestroyFxInstance(Choice("synth"), slot);
  EXPECT_EQ(gVstOutputRouting[0][11].output, 0);
  EXPECT_EQ(gRoutingChanged, 1);
}

TEST_F(VstBlockTest, RoutesStayInsideTheInputChannelsAndTheOwnerRow) {
  // From channel 117 the two input channels left, 118 and 119, take the groups that start at
  // outputs 2 and 4. The next group would need channel 120.
  const int32_t slot = Ready("synth", 117);
  gVstInstances[slot].ownerMixer = 4;
  ApplyRoutedOutputMask(slot, 0xFFFFFFFFu);
  EXPECT_EQ(gVstOutputRouting[4][118].output, 2);
  EXPECT_EQ(gVstOutputRouting[4][119].output, 4);
  EXPECT_EQ(gVstOutputRouting[0][118].output, 0);
  // The fourth group would land on a return channel: not routed.
  EXPECT_EQ(VstRoutedMask(slot), 0x3Fu);
  // The command asks for the fourth group, which still has no input channel to go to, so the mask
  // stays as it was.
  ApplyVstMultiOutCommand(slot, 10000 + 4);
  EXPECT_EQ(VstRoutedMask(slot), 0x3Fu);
  ApplyVstMultiOutCommand(slot, 10000 + 2);  // toggles group 2 off
  // 0x33 lacks bits 2 and 3, so a toggle removes both outputs of a pair. Channel 118 is left empty
  // and isn't given to the group behind it.
  EXPECT_EQ(VstRoutedMask(slot), 0x33u);
  EXPECT_EQ(gVstOutputRouting[4][118].output, 0);
  // The bare command number drops every extra group and leaves the main pair, and the routes
  // written for the others are cleared.
  ApplyVstMultiOutCommand(slot, 10000);
  EXPECT_EQ(VstRoutedMask(slot), 0x03u);
  EXPECT_EQ(gVstOutputRouting[4][119].output, 0);
}

TEST_F(VstBlockTest, StoppingAnInstrumentRendersItsTail) {
  // The first pass uses a note that doesn't fade and the second one that does. Stopping keeps
  // rendering until the sound is gone, and a limit ends it when that doesn't happen.
  for (int decays = 0; decays < 2; ++decays) {
    TearDown();
    SetUp();
    const int32_t slot = Ready("synth");
    const int32_t c = Choice("synth");
    Export<void (*)(int32_t)>(c, "TestVstSetDecay")(decays);
    VstMidiEvent on{VST_EVENT_MIDI, 24, 0, 0, 0, 0, {0x90, 60, 127, 0}, 0, 0, {0, 0}};
    VstEventList list{};
    list.count = 1;
    list.events[0] = &on;
    gVstInstances[slot].effect->dispatcher(gVstInstances[slot].effect, VST_EFF_PROCESS_EVENTS, 0, 0, &list, 0.0f);
    // The count is taken after the note is sent, so the difference holds only the blocks rendered
    // by the stop.
    const int32_t before = Export<int32_t (*)()>(c, "TestVstProcessCalls")();
    StopFxInstance(c, slot);
    const int32_t blocks = Export<int32_t (*)()>(c, "TestVstProcessCalls")() - before;
    if (decays) {
      EXPECT_GT(blocks, 2);
      EXPECT_LT(blocks, 100);
    } else {
      // Without decay the rendering ends at its limit of 301 blocks, and the plug-in is suspended
      // all the same.
      EXPECT_EQ(blocks, 301);
    }
    EXPECT_EQ(Export<int32_t (*)(int32_t)>(c, "TestVstSuspended")(0), 1);
  }
}

}  // namespace
