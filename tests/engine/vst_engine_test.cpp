// Test VST plug-ins in the running engine: the gain effect in input 1's pre patch scales what
// reaches the device as its parameter says, and the instrument in input 1's pre patch plays a
// note from a virtual MIDI port into input 2 through a routed output pair.
#include <filesystem>

#include "engine_fixture.h"
#include "fxhost/vst_host.h"
#include "win32_midi_testing.h"

namespace {

// Runs real plug-in libraries inside the engine fixture. Each test process gets a temporary folder
// with copies of the two plug-ins, and the host scan fills the choice list from it.
class VstEngineTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("kuv_vst_engine_" + std::to_string(getpid()));
    // Removes leftovers of an earlier process that had the same ID.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "VST_PlugIns");
    fs::create_directories(dir_ / "midi");
    // The copies lose their "test_vst_" prefix, and the tests look them up by the short names.
    for (const char* v : {"gain", "synth"})
      fs::copy_file(std::string(KUV_TEST_VST_DIR) + "/test_vst_" + v + ".so", dir_ / "VST_PlugIns" / (std::string(v) + ".so"));
    std::snprintf(gVstPlugInFolder, sizeof(gVstPlugInFolder), "%s/VST_PlugIns/", dir_.c_str());
    gVstScanNoticeMs = 0;
    CreateHostRecord();
    // The record has to exist before the rate is written into it, and the rate is in place before
    // the scan loads any plug-in.
    gHostRecord->sampleRate = static_cast<int32_t>(gEngineRate);
    gFxChoiceCount = 0;
    InitVstHost();
    ASSERT_EQ(gFxChoiceCount, 2);
  }
  // The order matters: the engine stops first, then the patches and the host go, and the libraries
  // are freed last of these. Freeing a library earlier would unload code that an instance may
  // still run.
  void TearDown() override {
    // A failed ASSERT leaves a test early, so the engine may still be running here.
    if (gEngineRunState == ENG_RUNNING) RequestEngineStop(ENGSTOP_REQUESTED);
    ClearAllFxPatches();
    ReleaseVstHost();
    for (int c = 0; c < gFxChoiceCount; ++c) FreeFxLibrary(c);
    gFxChoiceCount = 0;
    FreeHostRecord();
    std::filesystem::remove_all(dir_);
    EngineTest::TearDown();
  }
  // Looks a plug-in up by name, since the order of the scan is not fixed. Returns -1 if the name
  // is not listed.
  static int32_t Choice(const char* name) {
    for (int32_t c = 0; c < gFxChoiceCount; ++c)
      if (std::strcmp(gFxChoiceNames[c], name) == 0) return c;
    return -1;
  }
  std::filesystem::path dir_;
};

TEST_F(VstEngineTest, TheGainEffectScalesTheInputAsItsParameterSays) {
  Set(0, 0, CP_IN_SOURCE, 1);
  Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  const int32_t slot = AppendPreFx(0, 0, Choice("gain"));
  ASSERT_GE(slot, 0);
  Start();
  auto in = Block(0x100000, -0x80000);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  // The last frame shows that the block was processed to its end. 0x100000 shifted down by 8 bits
  // is 0x1000.
  EXPECT_EQ(Output(0)[gFramesPerBlock - 1], (StereoFrame{0x1000, -0x800}));  // unity, at 16 bits
  VstEffect* e = gVstInstances[slot].effect;
  e->setParameter(e, 0, 1.0f);
  // The input is fed again before each run, so the zero at the end comes from the gain and not
  // from missing input.
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  // A parameter of 1.0 doubles the signal, twice the values of the first block.
  EXPECT_EQ(Output(0)[gFramesPerBlock - 1], (StereoFrame{0x2000, -0x1000}));
  e->setParameter(e, 0, 0.0f);
  VirtualFeedInputPair(0, in.data());
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0], (StereoFrame{0, 0}));
}

TEST_F(VstEngineTest, TheInstrumentPlaysAMidiNoteIntoARoutedInputChannel) {
  // The variables are set before the device refresh, so that it finds the virtual ports in this
  // test's own folder.
  setenv("KUV_MIDI_DIR", (dir_ / "midi").c_str(), 1);
  setenv("KUV_VIRTUAL_MIDI", "4", 1);
  setenv("KUV_MIDI_SEQ", "0", 1);
  MidiRefreshDevices();
  // Input 1 hosts the instrument but is not assigned to an output, so sound at the device must
  // have come through input 2.
  Set(0, 0, CP_IN_SOURCE, 1);
  Set(0, 1, CP_IN_SOURCE, 1);
  Set(0, 1, CP_IN_ASSIGN_OUT1, 1);
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  const int32_t synth = Choice("synth");
  const int32_t slot = AppendPreFx(0, 0, synth);
  ASSERT_GE(slot, 0);
  auto decay = reinterpret_cast<void (*)(int32_t)>(reinterpret_cast<void*>(GetProcAddress(gFxChoiceModules[synth], "TestVstSetDecay")));
  // Sets the decay before the note starts, because the test compares against a constant level.
  decay(0);
  ApplyRoutedOutputMask(slot, 1u << 2);  // outputs 3/4 to input 2
  // Routing entries count from 0: output index 2 is output 3, and channel index 1 is input 2.
  ASSERT_EQ(gVstOutputRouting[0][1].output, 2);
  OpenVstMidiPort(slot, 3);
  Start();
  VirtualRunBlock();
  EXPECT_EQ(Output(0)[0], (StereoFrame{0, 0}));  // no note yet
  HMIDIOUT out = nullptr;
  ASSERT_EQ(midiOutOpen(&out, 3, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // The low byte comes first: 0x90 is note on for channel 1, 0x3C is note 60 and 0x7F is the full
  // velocity of 127.
  midiOutShortMsg(out, 0x007F3C90);
  // The message arrives on another path, so the loop waits up to 2 seconds until the write index
  // moves past the plug-in's read position.
  for (int i = 0; i < 400 && gPluginMidiWriteIndex[3] == gVstInstances[slot].midiReadPos; ++i) Sleep(5);
  // Output 3 carries 0.5 x 3 / 8 of full scale, output 4 0.5 x 4 / 8, at 16 bits.
  const StereoFrame want{static_cast<int32_t>(0.5 * 3 / 8 * 8388608) >> 8, static_cast<int32_t>(0.5 * 4 / 8 * 8388608) >> 8};
  bool heard = false;
  // The note may take some blocks to reach the output, so up to four are tried. The expected frame
  // is 6144 and 8192 after the shift to 16 bits.
  for (int block = 0; block < 4 && !heard; ++block) {
    VirtualRunBlock();
    heard = Output(0)[gFramesPerBlock - 1] == want;
  }
  EXPECT_TRUE(heard) << Output(0)[gFramesPerBlock - 1].left << " " << Output(0)[gFramesPerBlock - 1].right;
  midiOutClose(out);
}

}  // namespace
