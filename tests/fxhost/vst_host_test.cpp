// The VST host on real shared objects: the folder scan and its pointer files, loading by entry
// name, refusals and when a library is kept or freed, the instance fields, the host callback's
// answers and the time information.
#include <cstring>

#include "links/links.h"
#include "vst_fixture.h"

namespace {

using vsttest::messages;
using vsttest::notices;
using vsttest::VstTest;

// The scan takes two kinds of entry, shared objects and ".ini" pointer files, and each name is the
// file name without its last extension, so "Two.Dots.so" keeps its first dot. Of the nine entries
// placed here three qualify: the two libraries and the one pointer file whose line is an absolute
// path to an existing library and ends in a carriage return.
TEST_F(VstTest, ScanListsLibrariesAndPointerFilesUnderTheirNames) {
  Add("gain", "Two.Dots.so");
  Add("gain", "plain.so");
  // A folder with a library's extension must not be listed, so the scan can't go by the name
  // alone.
  std::filesystem::create_directory(root_ / "VST_PlugIns" / "folder.so");
  Write("VST_PlugIns/readme.txt", "x");
  const std::string target = Built("mono");
  Write("VST_PlugIns/Pointed.ini", target + "\r\n");
  Write("VST_PlugIns/nocr.ini", target + "\n");
  Write("VST_PlugIns/relative.ini", "lib/x.so\r\n");
  Write("VST_PlugIns/missing.ini", "/nonexistent/x.so\r\n");
  // The carriage return stands at byte 300, past the part of the file that is searched for it.
  Write("VST_PlugIns/late.ini", std::string(300, ' ') + "\r\n");
  InitVstHost();
  ASSERT_EQ(gFxChoiceCount, 3);
  const int32_t dots = Choice("Two.Dots"), plain = Choice("plain"), pointed = Choice("Pointed");
  ASSERT_GE(dots, 0);
  ASSERT_GE(plain, 0);
  ASSERT_GE(pointed, 0);
  // A library's source line is the folder text joined directly with the file name, while a pointer
  // file's source line is the path it holds, with the line end cut off.
  EXPECT_EQ(std::string(gFxChoiceSourceLines[dots]), std::string(gVstPlugInFolder) + "Two.Dots.so");
  EXPECT_EQ(std::string(gFxChoiceSourceLines[pointed]), target);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(gFxChoiceKind[c], FX_KIND_VST);
    EXPECT_EQ(gFxChoiceGroupMask[c], 0u);
    EXPECT_EQ(gFxChoiceModules[c], nullptr);  // nothing loads during the scan
  }
  EXPECT_EQ(notices, std::vector<std::string>{"Initializing VST Plug-Ins"});
}

TEST_F(VstTest, PointerFileRules) {
  // A real library is needed, because the parser also checks that the path leads to an existing
  // file.
  const std::string lib = Built("gain");
  struct Case {
    std::string bytes;
    int result;
  } cases[] = {
      {lib + "\r\n", 0},
      {lib + "\r", 0},
      {lib + "\n", 1},                                     // no carriage return
      {"relative.so\r\n", 1},                              // not absolute
      {std::string(KUV_TEST_VST_DIR) + "\r\n", 1},         // a folder
      {"/nonexistent/a.so\r\n", 1},
      {std::string(259, '/') + "\r\n", 1},                 // CR beyond 260 bytes
      {std::string("\r\n"), 1},
      {lib + "\r\n" + lib + "\r\n", 1},                    // two lines: up to the last CR
  };
  // The last case shows how the end is found: the path runs to the last carriage return, so two
  // lines become one long path with a line break inside, and no such file exists. The output is
  // compared only for accepted files.
  for (const Case& c : cases) {
    char out[128] = {};
    EXPECT_EQ(ParseVstPointerFile(c.bytes.data(), c.bytes.size(), out, sizeof(out)), c.result) << c.bytes.substr(0, 40);
    if (c.result == 0) {
      EXPECT_EQ(std::string(out), lib);
    }
  }
}

TEST_F(VstTest, TheChoiceTableStopsAt500) {
  for (int i = 0; i < 5; ++i) Add("gain", "p" + std::to_string(i) + ".so");
  // The count is raised before the scan, which appends behind existing entries: of five libraries
  // two fit, at 498 and 499, and the other three are left out.
  gFxChoiceCount = 498;
  // The filler entries get the native kind, so a VST kind at index 499 can only come from the
  // scan.
  for (int c = 0; c < 498; ++c) gFxChoiceKind[c] = FX_KIND_NATIVE;
  InitVstHost();
  EXPECT_EQ(gFxChoiceCount, 500);
  EXPECT_EQ(gFxChoiceKind[499], FX_KIND_VST);
  ReleaseVstHost();
  // Most of these entries were invented here, so the global count is set back by hand.
  gFxChoiceCount = 0;
}

// Three entry names are accepted, and the two failures are told apart by their message: a library
// that loads but has no entry, and a file that can't be loaded at all. In both failures the choice
// keeps no module.
TEST_F(VstTest, EntryLookupAndLoadFailures) {
  Add("gain", "plugmain.so");
  Add("cmain", "cmain.so");
  Add("upper", "upper.so");
  Add("noentry", "noentry.so");
  Write("VST_PlugIns/broken.so", "not a library");
  InitVstHost();
  struct Case {
    const char* name;
    bool loads;
    const char* message;
  } cases[] = {
      {"plugmain", true, nullptr},
      {"cmain", true, nullptr},
      {"upper", true, nullptr},
      {"noentry", false, "Trouble Accessing PlugIn!"},
      {"broken", false, "Trouble Loading PlugIn!"},
  };
  for (const Case& c : cases) {
    // Messages collect across calls, so they are cleared to compare each case with its own message
    // alone.
    messages.clear();
    const int32_t choice = Choice(c.name);
    ASSERT_GE(choice, 0) << c.name;
    const int32_t slot = Create(choice);
    EXPECT_EQ(slot >= 0, c.loads) << c.name;
    EXPECT_EQ(gFxChoiceModules[choice] != nullptr, c.loads) << c.name;
    if (c.message) EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
    else EXPECT_TRUE(messages.empty()) << c.name;
  }
  // Nothing is destroyed in the loop, so the three successful cases still hold their slots and the
  // two failures left none behind.
  EXPECT_EQ(gVstInstanceCount, 3);
}

TEST_F(VstTest, APlugInWithoutEditorIsRefusedAndItsLibraryFreedEachTime) {
  Add("noeditor", "noeditor.so");
  InitVstHost();
  const int32_t c = Choice("noeditor");
  // The second attempt shows that a refusal leaves no state behind: the library is loaded again,
  // refused with the same message and freed again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    messages.clear();
    EXPECT_EQ(Create(c), -1);
    EXPECT_EQ(messages, std::vector<std::string>{"Trouble Accessing PlugIn!"});
    EXPECT_EQ(gFxChoiceModules[c], nullptr);
  }
  EXPECT_EQ(gVstInstanceCount, 0);
}

// Both instances share one module stored with the choice. Destroying the first only marks its slot
// free with choice -1, and the module goes with the last instance of that choice.
TEST_F(VstTest, TheLibraryStaysWhileAnInstanceHoldsIt) {
  Add("gain", "gain.so");
  InitVstHost();
  const int32_t c = Choice("gain");
  const int32_t a = Create(c), b = Create(c);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  DestroyFxInstance(c, b);
  EXPECT_NE(gFxChoiceModules[c], nullptr);
  EXPECT_EQ(gVstInstances[b].choice, -1);
  DestroyFxInstance(c, a);
  EXPECT_EQ(gFxChoiceModules[c], nullptr);
  EXPECT_EQ(gVstInstanceCount, 0);
  // A slot is taken again from the first free one.
  EXPECT_EQ(Create(c), 0);
}

TEST_F(VstTest, CreateOpensTheObjectAndReadsItsOutputs) {
  Add("gain", "gain.so");
  Add("synthmono", "synthmono.so");
  Add("synth", "synth.so");
  Add("mono", "mono.so");
  Add("midifx", "midifx.so");
  InitVstHost();
  const int32_t g = Choice("gain");
  const int32_t slot = Create(g, 7, 3);
  ASSERT_GE(slot, 0);
  // The log lists the opcodes in the order the plug-in received them, so an extra, lost or moved
  // call fails here. The block size comes with opcode 11, after the open call, and 34 appears
  // twice for a plug-in with two outputs.
  EXPECT_EQ(Log(g), "0;2;10;11;block=256;34;34;35;51;");
  const VstInstance& s = gVstInstances[slot];
  EXPECT_EQ(s.channel, 7);
  EXPECT_EQ(s.ownerMixer, 3);
  // Four bytes per sample is the value before a start, which replaces it with the width it is
  // given.
  EXPECT_EQ(s.bytesPerSample, 4);
  EXPECT_EQ(s.blockSizeSent, 256);
  EXPECT_EQ(s.numInputs, 2);
  EXPECT_EQ(s.numOutputs, 2);
  // The flag at an output says that it forms a pair with the next one. Only the main group is
  // routed at creation, so the sum over three outputs is 2 here and the mono plug-in below gets 1.
  EXPECT_EQ(s.stereoPair[0], 1);
  EXPECT_EQ(s.routed[0] + s.routed[1] + s.routed[2], 2);
  EXPECT_EQ(s.synth, 0);
  EXPECT_EQ(s.wantsMidi, 0);
  EXPECT_EQ(s.midiPort, -1);
  EXPECT_EQ(Export<float (*)()>(g, "TestVstLastRate")(), 48000.0f);

  const VstInstance& mono = gVstInstances[Create(Choice("mono"))];
  EXPECT_EQ(mono.stereoPair[0], 0);
  EXPECT_EQ(mono.routed[0] + mono.routed[1], 1);
  EXPECT_EQ(gVstInstances[Create(Choice("midifx"))].wantsMidi, 1);

  const VstInstance& synth = gVstInstances[Create(Choice("synthmono"))];
  EXPECT_EQ(synth.synth, 1);
  EXPECT_EQ(synth.wantsMidi, 1);
  // Output 0 stands alone, 1 and 2, 3 and 4, 5 and 6 are pairs, and 7 stands alone. Both members
  // of a pair carry the flag, so a group can't be read from one flag without walking from output
  // 0.
  const int32_t pairs[8] = {0, 1, 1, 1, 1, 1, 1, 0};  // the last output has no partner
  for (int i = 0; i < 8; ++i) EXPECT_EQ(synth.stereoPair[i], pairs[i]) << i;
  int32_t first[32];
  // The slot number is recovered from the reference's position in the instance table. The call
  // returns the number of groups and writes the first output of each.
  const int groups = VstOutputGroups(static_cast<int32_t>(&synth - gVstInstances), first, 32);
  EXPECT_EQ(std::vector<int32_t>(first, first + groups), (std::vector<int32_t>{0, 1, 3, 5, 7}));
  const VstInstance& pairsOnly = gVstInstances[Create(Choice("synth"))];
  EXPECT_EQ(pairsOnly.routed[0] + pairsOnly.routed[1] + pairsOnly.routed[2], 2);
}

// Unlike a failed load, a full table gives -1 without a message. The loop also shows that slots
// are handed out in ascending order.
TEST_F(VstTest, AFullTableRefusesSilently) {
  Add("cmain", "cmain.so");
  InitVstHost();
  const int32_t c = Choice("cmain");
  for (int i = 0; i < VST_MAX_INSTANCES; ++i) ASSERT_EQ(Create(c), i);
  messages.clear();
  EXPECT_EQ(Create(c), -1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(gVstInstanceCount, VST_MAX_INSTANCES);
}

TEST_F(VstTest, StartResumesAndResendsWhatChanged) {
  Add("gain", "gain.so");
  Add("accum", "accum.so");
  InitVstHost();
  const int32_t g = Choice("gain"), a = Choice("accum");
  const int32_t slot = Create(g), accum = Create(a);
  // The log still holds the calls made at creation, so it is emptied to show the start alone.
  Export<void (*)()>(g, "TestVstClearLog")();
  // Creation sent a block size of 256, so 512 in the log below proves that the start reads the
  // current value.
  gFramesPerBlock = 512;
  // The start command takes its arguments from the shared host record: the slot first, then the
  // bytes per sample, which end up in the instance.
  gHostRecord->cmdArg0 = slot;
  gHostRecord->cmdArg1 = 2;
  SendFxStart(g);
  // Rate and block size go out before the plug-in is switched on.
  EXPECT_EQ(Log(g), "10;11;block=512;12;mains=1;");
  EXPECT_EQ(gVstInstances[slot].canReplacing, 1);
  EXPECT_EQ(gVstInstances[slot].bytesPerSample, 2);
  Start(a, accum);
  EXPECT_EQ(gVstInstances[accum].canReplacing, 0);
  // A start naming another choice's slot does nothing.
  Export<void (*)()>(g, "TestVstClearLog")();
  // The slot belongs to the gain plug-in while the choice is the other one, so the pair doesn't
  // match and no call reaches the plug-in.
  Start(a, slot);
  EXPECT_EQ(Log(g), "");
  StopFxInstance(g, slot);
  EXPECT_EQ(Log(g), "12;mains=0;");
}

TEST_F(VstTest, HostCallbackAnswers) {
  Add("gain", "gain.so");
  InitVstHost();
  const int32_t g = Choice("gain");
  ASSERT_GE(Create(g), 0);
  // The exported function calls the host callback from inside the loaded library, so the answers
  // cross the same boundary as a plug-in's own calls.
  auto call = Export<intptr_t (*)(int32_t, int32_t, intptr_t, void*)>(g, "TestVstHostCall");
  char text[64];
  // Opcode 37 compares the whole text with case: one more letter at the end or a capital at the
  // start gives 0, and so does a null pointer.
  struct Case {
    int32_t opcode, index;
    const char* pointer;
    intptr_t answer;
  } cases[] = {
      {1, 0, nullptr, 2400},  {2, 0, nullptr, 0x565354},
      {4, 0, nullptr, 0},     {4, 1, nullptr, 0},
      {4, 2, nullptr, 1},     {30, 0, nullptr, 1},
      {34, 0, nullptr, 1},    {99, 0, nullptr, 0},
      {37, 0, "sendVstMidiEvent", 1},   {37, 0, "sendVstTimeInfo", 1},
      {37, 0, "sendVstMidiEventX", 0},  {37, 0, "SendVstMidiEvent", 0},
      {37, 0, "receiveVstMidiEvent", 0}, {37, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    char* p = nullptr;
    if (c.pointer) {
      // The callback takes a writable pointer, so the constant text is copied into a local buffer
      // first.
      std::snprintf(text, sizeof(text), "%s", c.pointer);
      p = text;
    }
    EXPECT_EQ(call(c.opcode, c.index, 0, p), c.answer) << c.opcode << " " << (c.pointer ? c.pointer : "");
  }
  // Filling the buffer with a letter makes the string comparison depend on the terminator that the
  // host writes.
  std::memset(text, 'x', sizeof(text));
  EXPECT_EQ(call(32, 0, 0, text), 1);
  EXPECT_STREQ(text, "NUV Labs");
  EXPECT_EQ(call(33, 0, 0, text), 1);
  EXPECT_STREQ(text, "KUV");
  Export<void (*)()>(g, "TestVstClearLog")();
  gFramesPerBlock = 128;
  // The answer is 0, yet the call has an effect: the host sends the current block size back to the
  // plug-in before returning.
  EXPECT_EQ(call(17, 0, 0, nullptr), 0);
  EXPECT_EQ(Log(g), "11;block=128;");
}

TEST_F(VstTest, TimeInformationFillsWhatIsAsked) {
  InitVstHost();
  EXPECT_EQ(gVstTimeInfo.tempo, 120.0);
  EXPECT_EQ(gVstTimeInfo.smpteFrameRate, 3);
  // The tempo is held in thousandths of a beat per minute, so 90000 is reported as 90.0.
  gTempoSettings = {90000, 3, 8, 480};
  gEngineRate = 48000;
  gSampleTime = 96000;
  // The mask combines 0x2000, 0x400 and 0x200, and the returned flags name the fields that were
  // filled. The position follows from 96000 / 48000 = 2 seconds and 90 / 60 = 1.5 beats per
  // second, which gives 3 beats.
  VstTimeInfo* t = FillVstTimeInfo(0x2600);
  EXPECT_EQ(t->flags, 0x2600);
  EXPECT_EQ(t->tempo, 90.0);
  EXPECT_EQ(t->timeSigNumerator, 3);
  EXPECT_EQ(t->timeSigDenominator, 8);
  EXPECT_DOUBLE_EQ(t->ppqPos, 3.0);  // two seconds at 90 beats per minute
  EXPECT_EQ(t->samplePos, 96000.0);
  EXPECT_EQ(t->sampleRate, 48000.0);
  // A leftover value is planted because the structure is reused between calls. The request for
  // 0x100 isn't granted: its flag stays out and the field is set to zero.
  t->nanoSeconds = 5.0;
  t = FillVstTimeInfo(0x100 | 0x400);
  EXPECT_EQ(t->flags, 0x400);
  EXPECT_EQ(t->nanoSeconds, 0.0);
  // Of these four bits only 0x2 comes back, so a caller has to read the returned flags and not
  // rely on its own mask.
  EXPECT_EQ(FillVstTimeInfo(0x1000 | 0x8000 | 0x2 | 0x1)->flags, 0x2);
  // The frame formats don't map one to one: 24 and 23.976 frames share code 0.
  struct Rate {
    int32_t format, code;
  } rates[] = {{TC_FORMAT_30_DROP, 5}, {TC_FORMAT_2997_NON_DROP, 2}, {TC_FORMAT_2997_DROP, 4},  {TC_FORMAT_25, 1},
               {TC_FORMAT_24, 0},      {TC_FORMAT_23976_NON_DROP, 0}, {TC_FORMAT_30_NON_DROP, 3}};
  const int32_t keep = gSyncFrameFormat;
  for (const Rate& r : rates) {
    gSyncFrameFormat = r.format;
    EXPECT_EQ(FillVstTimeInfo(0x4000)->smpteFrameRate, r.code) << r.format;
  }
  gSyncFrameFormat = keep;
  // These globals outlive the test, so they get ordinary values again for whatever runs next.
  gSampleTime = 0;
  gEngineRate = 44100;
  gTempoSettings = {120000, 4, 4, 480};
}

}  // namespace
