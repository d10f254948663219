// The DirectX host on the test filters as real modules: the listing rules, creation with the
// format fallback and its refusals, block processing (pass-through, gain, nothing passed on,
// pieces, three samples, time stamps, the burst rule and the sink's growth) and the bypass
// commands.
#include <cmath>
#include <string>
#include <vector>

#include "dirx_fixture.h"

namespace {

using dxtest::DirXTest;
using dxtest::messages;

// Drives the host from listing to block processing and compares what it leaves in its tables, in
// the audio block and in the filters' log. InitDirectXHost has to run first, since Choice finds a
// filter by its listed name. An instance is then created, which yields its slot number, and
// started before blocks go through it. Many checks read gDirXInstances directly, because the
// returned byte count alone does not tell a dry block from a processed one.
TEST_F(DirXTest, TheListingTakesAudioFiltersUpToTheMeritLimitInRegistryOrder) {
  InitDirectXHost();
  ASSERT_TRUE(gDirX.enabled);
  const std::vector<std::string> expected = {"Test Gain",    "Test Mono16",  "Test Refuse",   "Test Swallow",
                                             "Test Burst",   "Test Triple",  "Test BigState", "Test Pages20",
                                             "Test NoPages", "Test NoPersist", "Test Merit Limit"};
  ASSERT_EQ(gFxChoiceCount, static_cast<int32_t>(expected.size()));
  for (size_t c = 0; c < expected.size(); ++c) {
    EXPECT_EQ(gFxChoiceNames[c], expected[c]);
    EXPECT_EQ(gFxChoiceKind[c], FX_KIND_DIRECTX);
    EXPECT_EQ(gFxChoiceGroupMask[c], 0u);
  }
  // The class ids share the choice index with the names, so entry 0 belongs to Test Gain and entry
  // 10 to Test Merit Limit.
  EXPECT_STREQ(gDirXClsidText[0], "{D1A5E000-0000-4000-8000-000000000001}");
  EXPECT_STREQ(gDirXClsidText[10], "{D1A5E000-0000-4000-8000-000000000020}");  // pins under "In" and "Output"
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirXTest, AFullChoiceListTakesNoFilterAndALongRegistryStopsAt500) {
  gFxChoiceCount = FX_MAX_CHOICES;
  InitDirectXHost();
  EXPECT_EQ(gFxChoiceCount, FX_MAX_CHOICES);
  // The host is released so that the second listing in this test starts afresh from the new
  // registry.
  ReleaseDirectXHost();

  std::string text;
  char key[64];
  // 520 classes are more than the list can hold even when empty, so the limit is what ends the
  // listing.
  for (int i = 0; i < 520; ++i) {
    std::snprintf(key, sizeof(key), "{D1A5E000-0000-4000-8000-%012X}", 0x1000 + i);
    text += std::string("[Filter\\") + key + "]\n@=\"F" + std::to_string(i) + "\"\n";
    text += std::string("[CLSID\\") + key + "\\Pins\\In\\Types\\{73647561-0000-0010-8000-00AA00389B71}]\n";
    text += std::string("[CLSID\\") + key + "\\Pins\\Out\\Types\\{73647561-0000-0010-8000-00AA00389B71}]\n";
  }
  WriteRegistry(text);
  // Three places count as taken, so F0 lands at 3 and 497 filters fit: F0 to F496, the last at
  // index 499.
  gFxChoiceCount = 3;
  InitDirectXHost();
  EXPECT_EQ(gFxChoiceCount, FX_MAX_CHOICES);
  EXPECT_STREQ(gFxChoiceNames[3], "F0");
  EXPECT_STREQ(gFxChoiceNames[499], "F496");
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirXTest, CreationFallsBackThroughTheFormatsAndRefusesCleanly) {
  InitDirectXHost();
  struct Case {
    const char* filter;
    int32_t mono, pcm16, channels, bits, align;
  } cases[] = {{"Test Gain", 0, 0, 2, 32, 8}, {"Test Mono16", 1, 1, 1, 16, 2}};
  for (const Case& c : cases) {
    const int32_t slot = Create(Choice(c.filter), 3, 2);
    ASSERT_GE(slot, 0) << c.filter;
    const DirXInstance& s = gDirXInstances[slot];
    EXPECT_EQ(s.connected, 1);
    EXPECT_EQ(s.monoFallback, c.mono) << c.filter;
    EXPECT_EQ(s.pcm16Fallback, c.pcm16) << c.filter;
    EXPECT_EQ(s.waveFormat.nChannels, c.channels);
    EXPECT_EQ(s.waveFormat.wBitsPerSample, c.bits);
    EXPECT_EQ(s.waveFormat.nBlockAlign, c.align);
    // Bytes per second follow from the block size: 48000 * 8 = 384000 for float stereo and 48000 *
    // 2 = 96000 for 16-bit mono.
    EXPECT_EQ(s.waveFormat.nAvgBytesPerSec, 48000u * c.align);
    EXPECT_EQ(s.channel, 3);
    EXPECT_EQ(s.ownerMixer, 2);
  }
  EXPECT_TRUE(messages.empty());
  // Both instances stay alive, so slot 2 is the one a further create would take; the refusal below
  // is checked there.
  EXPECT_EQ(gDirX.instanceCount, 2);

  // Every format refused: the message, no instance, nothing left behind.
  const LONG objects = KuvComObjectCount();
  EXPECT_EQ(Create(Choice("Test Refuse")), -1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Trouble Connecting Filter Pins!");
  EXPECT_EQ(gDirXInstances[2].choice, -1);
  EXPECT_EQ(gDirXInstances[2].graph, nullptr);
  EXPECT_EQ(gDirXInstances[2].accumBuffer, nullptr);
  // The count was taken with two live instances, so this shows that the failed attempt released
  // everything it had made for itself.
  EXPECT_EQ(KuvComObjectCount(), objects);
  EXPECT_EQ(gDirX.instanceCount, 2);

  // A class whose module is missing.
  messages.clear();
  // The section is appended, so it is the last word on this class, and it names a module that is
  // not in the folder.
  WriteRegistry(Registry() + "\n[CLSID\\{D1A5E000-0000-4000-8000-000000000001}\\InprocServer32]\n@=\"gone.so\"\n");
  EXPECT_EQ(Create(Choice("Test Gain")), -1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Trouble Accessing Filter!");
}

TEST_F(DirXTest, The129thCreateIsRefusedWithoutAMessage) {
  InitDirectXHost();
  const int32_t g = Choice("Test Swallow");
  // Slots are handed out in rising order from 0 until the table is full.
  for (int i = 0; i < DIRX_MAX_INSTANCES; ++i) ASSERT_EQ(Create(g), i);
  EXPECT_EQ(Create(g), -1);
  EXPECT_TRUE(messages.empty());
  DestroyFxInstance(g, 17);
  // With the rest of the table taken, the slot just freed is the only one left, and it is used
  // again.
  EXPECT_EQ(Create(g), 17);
}

TEST_F(DirXTest, BlocksPassThroughWithTheGainOrComeBackAsTheFilterSays) {
  InitDirectXHost();
  const std::vector<int32_t> dry = Tone(1024);
  struct Case {
    const char* filter;
    float gain;
    int32_t bytes;  // bufferBytes after the block
    bool wet;       // the block holds the filter's output
  } cases[] = {{"Test Gain", 1.0f, 8192, true}, {"Test Gain", 0.5f, 8192, true}, {"Test Triple", 1.0f, 8192, true},
               {"Test Swallow", 1.0f, 0, false}, {"Test Mono16", 1.0f, 8192, true}};
  for (const Case& c : cases) {
    const int32_t choice = Choice(c.filter);
    const int32_t slot = Create(choice);
    ASSERT_GE(slot, 0);
    if (c.gain != 1.0f) SetGain(slot, c.gain);
    Start(choice, slot);
    std::vector<int32_t> block = dry;
    EXPECT_EQ(Process(choice, slot, block), c.bytes) << c.filter;
    // The step is odd, so the samples looked at alternate between left and right.
    for (size_t i = 0; i < dry.size(); i += 97) {
      int32_t want = dry[i];
      if (c.wet && std::string(c.filter) == "Test Mono16") {
        // Rounds down to the left sample of the frame, since both channels get the same mono
        // value.
        const size_t f = i / 2 * 2;
        // The mean of both channels loses its low 8 bits on the way through 16-bit samples. Frame
        // 0 holds -4000000 and 1333333: the sum -2666667 halves to -1333334, shifts down to -5209
        // and returns as -1333504. The right shifts round towards minus infinity.
        want = ((dry[f] + dry[f + 1]) >> 1 >> 8) * 256;
      } else if (c.wet) {
        want = static_cast<int32_t>(std::lround(dry[i] * c.gain));
      }
      // One unit of slack covers the rounding between integer and float samples.
      ASSERT_NEAR(block[i], want, 1) << c.filter << " at " << i;
    }
    DestroyFxInstance(choice, slot);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirXTest, SamplesCarryContiguousTimesAndLargeBlocksGoInPieces) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  Start(g, slot);
  for (int i = 0; i < 3; ++i) {
    std::vector<int32_t> block = Tone(1024);
    Process(g, slot, block);
  }
  // Times are in units of 100 ns. 1024 frames at 48000 Hz last 213333.3 units, cut to 213333, and
  // each start is the end before it, so the third sample ends at 639999 and not at 640000.
  EXPECT_EQ(Log(), "receive 8192 0 213333\nreceive 8192 213333 426666\nreceive 8192 426666 639999\n");
  Export<void (*)()>("TestDxClearLog")();
  // A start begins at 0 again; a block of 262144 bytes goes as two samples of one sample's size.
  Start(g, slot);
  // 32768 frames of 8 bytes make 262144 bytes. Each half holds 16384 frames, which last 3413333
  // units.
  std::vector<int32_t> big = Tone(32768);
  const std::vector<int32_t> dry = big;
  EXPECT_EQ(Process(g, slot, big), 262144);
  EXPECT_EQ(Log(), "receive 131072 0 3413333\nreceive 131072 3413333 6826666\n");
  EXPECT_EQ(big, dry);
}

TEST_F(DirXTest, ABurstPlaysOutOverBlocksAndOutputDuringItDisablesTheInstance) {
  InitDirectXHost();
  const int32_t b = Choice("Test Burst");
  const int32_t slot = Create(b);
  Start(b, slot);
  const DirXInstance& s = gDirXInstances[slot];
  std::vector<int32_t> block = Tone(1024);
  // 300000 bytes in one block: 262144 come back now, the rest next block.
  EXPECT_EQ(Process(b, slot, block), 262144);
  EXPECT_EQ(s.burstTotal, 300000u);
  EXPECT_EQ(s.burstRead, 262144u);
  // The sink grew to its fill count + the sample + 65536 when the fourth sample came.
  EXPECT_EQ(s.accumSize, 196608 + 65536 + 65536);
  block = Tone(1024);
  // The remaining 37856 bytes come from the stored burst, and the returned count is theirs, not
  // that of the block sent in.
  EXPECT_EQ(Process(b, slot, block), 300000 - 262144);
  // Both counters go back to 0 once the burst is used up, which ends the playing out.
  EXPECT_EQ(s.burstTotal, 0u);
  EXPECT_EQ(s.burstRead, 0u);
  EXPECT_EQ(s.disabled, 0);

  // Output while a burst plays out: the instance gives up and keeps the dry audio until a start.
  Export<void (*)(int)>("TestDxSetBurstFollows")(1);
  Start(b, slot);
  block = Tone(1024);
  EXPECT_EQ(Process(b, slot, block), 262144);
  const std::vector<int32_t> dry = Tone(1024);
  block = dry;
  // The stored remainder is dropped: the count stays at the block's own 8192 and the audio is
  // untouched.
  EXPECT_EQ(Process(b, slot, block), 8192);
  EXPECT_EQ(s.disabled, 1);
  EXPECT_EQ(block, dry);
  block = dry;
  // Still dry one block later, so the disabled state lasts until the start below clears it.
  EXPECT_EQ(Process(b, slot, block), 8192);
  Start(b, slot);
  EXPECT_EQ(s.disabled, 0);
}

TEST_F(DirXTest, BypassedMonoBusAndUnconnectedBlocksStayDry) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  // At half gain a processed block would differ from the dry one; at unity the comparisons below
  // would prove nothing.
  SetGain(slot, 0.5f);
  Start(g, slot);
  const std::vector<int32_t> dry = Tone(256);
  std::vector<int32_t> block = dry;
  gDirXInstances[slot].bypassEngaged = 1;
  EXPECT_EQ(Process(g, slot, block), 2048);
  EXPECT_EQ(block, dry);
  gDirXInstances[slot].bypassEngaged = 0;
  gHostRecord->channelsPerFrame = 1;
  EXPECT_EQ(Process(g, slot, block), 2048);
  EXPECT_EQ(block, dry);
  gHostRecord->channelsPerFrame = 2;
  // Called without the Process helper, so the host works on the block itself and any write would
  // show.
  ProcessFxBuffer(g, 99, block.data());  // a free slot
  EXPECT_EQ(block, dry);
}

TEST_F(DirXTest, TheBitDepthAndAStartRenegotiateTheByteWidth) {
  InitDirectXHost();
  const int32_t g = Choice("Test Mono16");
  const int32_t slot = Create(g);
  SendFxBitDepth(g, 16);
  EXPECT_EQ(gDirXInstances[slot].bytesPerSample, 2);
  EXPECT_EQ(gDirXInstances[slot].connected, 1);
  // The filter still takes only mono, so that fallback stays while the 16-bit one is no longer
  // needed.
  EXPECT_EQ(gDirXInstances[slot].monoFallback, 1);
  EXPECT_EQ(gDirXInstances[slot].pcm16Fallback, 0);  // 16-bit by its byte width
  // The start brings the width back to 4 bytes, and with it the need for the 16-bit fallback.
  Start(g, slot);
  EXPECT_EQ(gDirXInstances[slot].bytesPerSample, 4);
  EXPECT_EQ(gDirXInstances[slot].pcm16Fallback, 1);
  EXPECT_EQ(gDirXInstances[slot].connected, 1);
}

TEST_F(DirXTest, BypassCommandsFollowTheTable) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain");
  const int32_t a = Create(g, 4), b = Create(g, 5);
  // The record carries a command's arguments, so they are all set before the handler is called.
  // cmdArg3 is left as it was.
  auto command = [&](int32_t code, int32_t instance, int32_t channel, int32_t parameter, int32_t value) {
    gHostRecord->cmdArg0 = instance;
    gHostRecord->cmdArg1 = channel;
    gHostRecord->cmdArg2 = parameter;
    gHostRecord->cmdArg4 = value;
    HandleDirectXBypassCommand(g, code);
  };
  DirXInstance& sa = gDirXInstances[a];
  DirXInstance& sb = gDirXInstances[b];
  // Stored and shown now differ, so the recall has something to bring over.
  sa.bypassStored = sb.bypassStored = 1;
  command(FXCMD_PARAM_RECALL, -1, 0, 0, 0);  // every instance of the choice
  EXPECT_EQ(sa.bypassShown, 1);
  EXPECT_EQ(sb.bypassShown, 1);
  EXPECT_EQ(sa.bypassPrevious, 0);
  // Applying takes the shown state over into the engaged one; the recall before it had changed
  // only what is shown.
  command(FXCMD_PARAM_APPLY_CHANGED, a, 4, 0, 0);
  EXPECT_EQ(sa.bypassEngaged, 1);
  command(FXCMD_PARAM_APPLY_CHANGED, b, 9, 0, 0);  // not its channel
  EXPECT_EQ(sb.bypassEngaged, 0);
  // The value sent is 0, so a shown state still at 1 proves that the command was ignored.
  command(FXCMD_PARAM_STORE, a, 4, 1, 0);  // another parameter
  EXPECT_EQ(sa.bypassShown, 1);
  command(FXCMD_PARAM_STORE, a, 4, 0, 0);
  EXPECT_EQ(sa.bypassShown, 0);
  // A store changes what is shown but not what the audio does; that would take an apply.
  EXPECT_EQ(sa.bypassEngaged, 1);
  command(FXCMD_PARAM_SET_APPLY, -1, 5, 0, 1);  // -1 is for 100 and 102 only
  EXPECT_EQ(sb.bypassEngaged, 0);
  // Sets and applies in one command, so shown and engaged change together.
  command(FXCMD_PARAM_SET_APPLY, b, 5, 0, 1);
  EXPECT_EQ(sb.bypassShown, 1);
  EXPECT_EQ(sb.bypassEngaged, 1);
  command(FXCMD_PARAM_REDRAW, b, 5, 0, 0);  // no window: nothing to draw, nothing changes
  EXPECT_EQ(sb.bypassShown, 1);
}

}  // namespace
