// The scene ramp table: how a change is cut into steps, how the engine's cycles clock them on
// stepped virtual devices, and how user moves, a second schedule and an engine stop end them.
#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/engine_fixture.h"
#include "views/views.h"

namespace {

// Drives scene ramps from schedule to landing and checks what reaches the parameter planes.
// ScheduleSceneRamp either writes the target at once or takes a slot in gSceneRamps.
// VirtualRunBlock then advances the engine's sample clock and may post WMU_SCENE_RAMP_STEP, and
// the test answers as the UI thread by calling RunSceneRamps. Results are read from the live,
// engine and stored planes, and control-outs are collected in gControlOuts through a hook. Table,
// scope, clock and hooks are globals, so the fixture resets them around each test. The rate, block
// size and fade time must be set before a ramp is scheduled, because its steps are worked out
// then.
struct ControlOut {
  int mixer, channel, code, value;
};
std::vector<ControlOut> gControlOuts;

class SceneRampTest : public EngineTest {
 public:
  // Ramps and recall scope start empty, so a fade time or flag left by an earlier test cannot
  // change how this one cuts its steps. gCurrentMixer is 0 unless a test sets it. The hook's
  // lambda captures nothing, which is why it records into a namespace-scope vector.
  void SetUp() override {
    EngineTest::SetUp();
    EmptySceneRamps();
    gRecallScope = {};
    gCurrentMixer = 0;
    gControlOuts.clear();
    gStartupComplete = 1;
    gMidiControlOutActive = 1;
    gControlOutSuppress = 0;
    gControlOutHook = [](int m, int c, int code, int v) { gControlOuts.push_back({m, c, code, v}); };
  }
  // The hook is removed after the base teardown, so control-outs sent during that teardown still
  // land in gControlOuts. Leaving the hook or the flags set would carry them into the next test.
  void TearDown() override {
    EngineTest::TearDown();
    EmptySceneRamps();
    gControlOutHook = nullptr;
    gMidiControlOutActive = 0;
    gStartupComplete = 0;
  }

  // The engine at 48,000 Hz on stepped virtual devices with blocks of the given size.
  static void StartAt48k(int32_t blockFrames) {
    // Rate and buffer sizes go in before Start(), so the engine comes up with them. At 48 samples
    // per millisecond, a 32-frame block makes 1,500 cycles a second.
    gEngineRate = 48000;
    gPrefs.outBufferSize = gPrefs.inBufferSize = blockFrames;
    Start();
  }

  // One engine cycle; the UI thread's part follows when the cycle asked for a ramp step.
  // Returns whether it asked.
  static bool Cycle() {
    // Clearing the records first makes StepPosts count this block alone. Without it, an old post
    // would make a silent cycle look as if it had asked for a step.
    gUi.clear();
    VirtualRunBlock();
    const bool asked = StepPosts() != 0;
    if (asked) RunSceneRamps();
    return asked;
  }

  static int StepPosts() {
    int n = 0;
    for (const UiRecord& r : Records("post")) n += r.a == static_cast<int>(WMU_SCENE_RAMP_STEP);
    return n;
  }

  // gSceneRampCount is not the number of running ramps: a cancelled ramp leaves its slot below the
  // count with stepsLeft at 0. Counting the slots with steps left gives the true number.
  static int ActiveSlots() {
    int n = 0;
    for (uint32_t i = 0; i < gSceneRampCount; ++i) n += gSceneRamps[i].stepsLeft > 0;
    return n;
  }

  static int32_t Live(int m, int c, int p) { return gChannelParams[m][c][p]; }
};

// ----------------------------------------------------------------------------------------------
// How a change is cut into steps
// ----------------------------------------------------------------------------------------------
TEST_F(SceneRampTest, WorkedExamplesCutTheChangeIntoStepsOfAtLeastOneCycle) {
  // The fade in samples is divided over the distance, and the step grows until it spans at least
  // one block. 2 s is 96,000 samples; over 320 units that is 300 samples a unit, shorter than 512
  // frames, so steps of 2 give 160 steps of 600 samples. With 1,024 frames, steps of 4 give 80 of
  // 1,200. 5 ms is 240 samples, less than one block, so the value is set at once. A switch has a
  // single step of 0 and waits out the fade as its delay; one hour is 172,800,000 samples.
  const struct {
    const char* what;
    uint32_t block;
    int64_t fadeMs;
    int32_t from, to;
    int isSwitch, jump;
    int32_t steps, step;
    uint32_t samplesPerStep, delay;  // steps 0: set at once
  } cases[] = {
      {"fader 320->0, 2 s, 512 frames", 512, 2000, 320, 0, 0, 0, 160, -2, 600, 0},
      {"fader 320->0, 2 s, 1024 frames", 1024, 2000, 320, 0, 0, 0, 80, -4, 1200, 0},
      {"fader 0->1, 5 ms: set at once", 512, 5, 0, 1, 0, 0, 0, 0, 0, 0},
      {"fader 0->400, 10 s, 32 frames", 32, 10000, 0, 400, 0, 0, 400, 1, 1200, 0},
      {"mute, 3 s: flips 144,000 samples on", 512, 3000, 0, 1, 1, 0, 1, 0, 0, 144000},
      {"mute, 3 s, switches jump: next cycle", 512, 3000, 0, 1, 1, 1, 1, 0, 0, 0},
      {"negative fade counts as 0", 512, -5000, 320, 0, 0, 0, 0, 0, 0, 0},
      {"huge fade counts as one hour", 512, 0x7FFFFFFF, 0, 1, 1, 0, 1, 0, 0, 172800000},
      {"huge fade, fader", 512, 0x7FFFFFFF, 0, 400, 0, 0, 400, 1, 432000, 0},
  };
  for (const auto& c : cases) {
    EmptySceneRamps();
    gEngineRate = 48000;
    gFramesPerBlock = c.block;
    // A start time other than 0 shows that nextTime is counted from the current sample clock: a 3
    // s mute is due at 1000 + 144,000.
    gSampleTime = 1000;
    gRecallScope.fadeMs = ClampFadeTime(c.fadeMs);
    gRecallScope.flag[RECALL_SWITCHES_JUMP] = c.jump;
    // The start value must be written before the ramp is scheduled, since a write to a parameter
    // stops the ramp that covers it.
    SetChannelParam(0, 0, CP_IN_FADER, c.from, 0);
    ScheduleSceneRamp(0, 0, CP_IN_FADER, c.from, c.to, c.isSwitch);
    if (c.steps == 0) {
      EXPECT_EQ(gSceneRampState, 0) << c.what;
      EXPECT_EQ(Live(0, 0, CP_IN_FADER), c.to) << c.what;
      continue;
    }
    // This has to be an ASSERT: the lines below read slot 0, which holds this case's ramp only if
    // one was stored.
    ASSERT_EQ(gSceneRampCount, 1u) << c.what;
    const SceneRamp& r = gSceneRamps[0];
    EXPECT_EQ(r.stepsLeft, c.steps) << c.what;
    EXPECT_EQ(r.step, c.step) << c.what;
    EXPECT_EQ(r.samplesPerStep, c.samplesPerStep) << c.what;
    EXPECT_EQ(r.nextTime, 1000u + c.delay) << c.what;
    EXPECT_EQ(r.target, c.to) << c.what;
    EXPECT_EQ(gSceneRampState, 1) << c.what;
    EXPECT_EQ(Live(0, 0, CP_IN_FADER), c.from) << c.what << ": nothing moves before the first run";
  }
}

TEST_F(SceneRampTest, CancelMatchesTheExactMixerAndAWidenedWriteStopsWhatItCovers) {
  gEngineRate = 48000;
  gFramesPerBlock = 512;
  gRecallScope.fadeMs = 3000;
  EXPECT_EQ(CancelSceneRamp(0, 0, CP_IN_MUTE), -1) << "no ramp runs";
  // Slots fill in the order of these calls: 0 for all mixers on channel 5, 1 for mixer 3 and 2 for
  // mixer 0 on channel 6, 3 for the MON mixers on channel 7. The checks below index the table by
  // these numbers. No run happens in this test, so a ramp can end here only by a cancel or a
  // write.
  ScheduleSceneRamp(MIXER_ALL, 5, CP_IN_MUTE, 0, 1, 1);
  ScheduleSceneRamp(3, 6, CP_IN_MUTE, 0, 1, 1);
  ScheduleSceneRamp(0, 6, CP_IN_MUTE, 0, 1, 1);
  ScheduleSceneRamp(MIXER_ALL_MON, 7, CP_IN_MUTE, 0, 1, 1);
  ASSERT_EQ(ActiveSlots(), 4);

  // One mixer's cancel or write leaves a widened ramp running.
  EXPECT_EQ(CancelSceneRamp(0, 5, CP_IN_MUTE), -1);
  SetChannelParam(0, 5, CP_IN_MUTE, 0, 0);
  SetChannelParam(2, 7, CP_IN_MUTE, 0, 0);
  EXPECT_EQ(ActiveSlots(), 4);
  EXPECT_EQ(CancelSceneRamp(MIXER_ALL, 5, CP_IN_MUTE), 0);
  EXPECT_EQ(CancelSceneRamp(MIXER_ALL, 5, CP_IN_MUTE), -1) << "cancelled once";

  // A write to the MON mixers stops MON 3's ramp and leaves the FOH one.
  SetChannelParam(MIXER_ALL_MON, 6, CP_IN_MUTE, 0, 0);
  EXPECT_EQ(gSceneRamps[1].stepsLeft, 0);
  EXPECT_EQ(gSceneRamps[2].stepsLeft, 1);
  SetChannelParam(MIXER_ALL, 6, CP_IN_MUTE, 0, 0);
  EXPECT_EQ(gSceneRamps[2].stepsLeft, 0);
  SetChannelParam(MIXER_ALL_MON, 7, CP_IN_MUTE, 0, 0);
  EXPECT_EQ(ActiveSlots(), 0);

  // Freed slots are taken again before the table grows.
  ScheduleSceneRamp(4, 9, CP_IN_MUTE, 0, 1, 1);
  // The count is still 4 with no ramp active, because a cancel or write frees a slot without
  // shrinking the table. The new ramp takes slot 0, the first free one.
  EXPECT_EQ(gSceneRampCount, 4u);
  EXPECT_EQ(gSceneRamps[0].channel, 9);
}

// A widened mute is drawn and reported for the current mixer when the widening covers it.
TEST_F(SceneRampTest, AWidenedRampIsDrawnAndReportedForTheCurrentMixerItCovers) {
  // Static storage lets the captureless lambda reach the vector; it is cleared for each case.
  static std::vector<int> drawnStrips;
  gViewCallHook = [](ViewCall call, int view, int a, int) {
    if (call == VIEW_DRAW_PARAM && view == 0) drawnStrips.push_back(a);
  };
  gEngineRate = 48000;
  gFramesPerBlock = 512;
  // With this flag a mute is due at the current sample time, so one direct RunSceneRamps applies
  // it without an engine cycle.
  gRecallScope.flag[RECALL_SWITCHES_JUMP] = 1;
  // The strip position now differs from the channel number. A draw that passed the channel would
  // record 8 where strip 0 is expected.
  std::swap(gStripOrder[3][0], gStripOrder[3][8]);  // channel 8 on strip 0 of MON 3
  // A widened ramp is reported under the current mixer if it covers that mixer, and otherwise not
  // at all. A ramp on one mixer is reported under its own number even when another mixer is shown,
  // as in {2, 3}, but is not drawn then.
  const struct {
    int mixer, current;
    bool drawn;
    int reported;  // mixer of the control-out, -1 none
  } cases[] = {{MIXER_ALL_MON, 0, false, -1}, {MIXER_ALL_MON, 3, true, 3}, {MIXER_ALL, 3, true, 3},
               {2, 3, false, 2}, {3, 3, true, 3}};
  for (const auto& c : cases) {
    EmptySceneRamps();
    gCurrentMixer = c.current;
    drawnStrips.clear();
    gControlOuts.clear();
    ScheduleSceneRamp(c.mixer, 8, CP_IN_MUTE, 0, 1, 1);
    RunSceneRamps();
    // The widened mixer codes are negative and cannot index the plane. Mixer 3 stands in for them,
    // as both widenings cover it.
    EXPECT_EQ(gChannelParams[c.mixer < 0 ? 3 : c.mixer][8][CP_IN_MUTE], 1) << c.mixer;
    EXPECT_EQ(drawnStrips, c.drawn ? std::vector<int>{0} : std::vector<int>{}) << c.mixer << " " << c.current;
    ASSERT_EQ(gControlOuts.size(), c.reported < 0 ? 0u : 1u) << c.mixer << " " << c.current;
    if (c.reported >= 0) {
      EXPECT_EQ(gControlOuts[0].mixer, c.reported);
    }
    // Unmutes the channel everywhere so the next case again starts from 0. Any control-out this
    // write causes is cleared before that case schedules its ramp.
    SetChannelParam(MIXER_ALL, 8, CP_IN_MUTE, 0, 0);
  }
  gViewCallHook = nullptr;
  ResetAllStripOrders();
}

TEST_F(SceneRampTest, AFullTableSetsFurtherParametersAtOnce) {
  gEngineRate = 48000;
  gFramesPerBlock = 512;
  gRecallScope.fadeMs = 3000;
  int n = 0;
  // Mixer, channel and parameter differ for each call, so no call replaces an earlier ramp and n
  // equals the slots taken. The fill stops at SCENE_RAMP_SLOTS - 1, which is as far as the table
  // grows.
  for (int m = 0; m < MIXER_COUNT && n < SCENE_RAMP_SLOTS - 1; ++m)
    for (int c = 0; c < FIRST_RETURN && n < SCENE_RAMP_SLOTS - 1; ++c)
      for (int p = CP_IN_AUX1_ON; p <= CP_IN_AUX6_ON && n < SCENE_RAMP_SLOTS - 1; p += 5, ++n)
        ScheduleSceneRamp(m, c, p, 0, 1, 1);
  ASSERT_EQ(ActiveSlots(), SCENE_RAMP_SLOTS - 1);
  ScheduleSceneRamp(24, 119, CP_IN_MUTE, 0, 1, 1);
  EXPECT_EQ(gSceneRampCount, static_cast<uint32_t>(SCENE_RAMP_SLOTS - 1));
  EXPECT_EQ(Live(24, 119, CP_IN_MUTE), 1) << "no room: set at once";
}

// ----------------------------------------------------------------------------------------------
// Clocked by the engine
// ----------------------------------------------------------------------------------------------
// 300 steps of one at 48,000 Hz over 200 ms: 32 samples a step, one 32-frame cycle each.
TEST_F(SceneRampTest, OneStepPerEngineCycleLastExactlyOnTargetThenTheTableEmpties) {
  Set(0, 4, CP_IN_FADER, 300);
  StartAt48k(32);
  gRecallScope.fadeMs = 200;
  ScheduleSceneRamp(0, 4, CP_IN_FADER, 300, 0, 0);
  ASSERT_EQ(gSceneRamps[0].samplesPerStep, 32u);
  gControlOuts.clear();
  for (int32_t expected = 299; expected >= 0; --expected) {
    ASSERT_TRUE(Cycle()) << expected;
    ASSERT_EQ(gEngineParams[0][4][CP_IN_FADER], expected);
    ASSERT_EQ(Live(0, 4, CP_IN_FADER), expected);
  }
  // Control-out on every 8th step and on the last one.
  ASSERT_EQ(gControlOuts.size(), 300u / 8 + 1);
  EXPECT_EQ(gControlOuts[0].value, 292);
  EXPECT_EQ(gControlOuts.back().value, 0);
  // The run that takes the last step leaves the table as it is. The following run finds nothing
  // active, resets state and count, and so ends the engine's requests.
  EXPECT_TRUE(Cycle()) << "one more run finds no active slot";
  EXPECT_EQ(gSceneRampState, 0);
  EXPECT_EQ(gSceneRampCount, 0u);
  EXPECT_FALSE(Cycle()) << "the engine stops asking";
}

// A run the UI thread missed is not lost: the next run takes the steps that fell due.
TEST_F(SceneRampTest, StepMessagesCoalesceAndALateRunCatchesUp) {
  Set(0, 4, CP_IN_FADER, 300);
  StartAt48k(32);
  gRecallScope.fadeMs = 200;
  ScheduleSceneRamp(0, 4, CP_IN_FADER, 300, 0, 0);
  gUi.clear();
  // The blocks run without Cycle(), so no ramp step is taken between them and the clock gets ten
  // steps ahead of the UI thread.
  for (int i = 0; i < 10; ++i) VirtualRunBlock();
  EXPECT_EQ(StepPosts(), 1) << "one message waits for the UI thread, not ten";
  RunSceneRamps();
  EXPECT_EQ(Live(0, 4, CP_IN_FADER), 290) << "the ten cycles' steps";
  // After catching up, the ramp is back to one step a cycle: 290 - 289 = 1. A schedule restarted
  // from the late run would drift away from this.
  for (int i = 0; i < 289; ++i) Cycle();
  EXPECT_EQ(Live(0, 4, CP_IN_FADER), 1);
  Cycle();
  EXPECT_EQ(Live(0, 4, CP_IN_FADER), 0);
}

TEST_F(SceneRampTest, TheClockWrapsPastTwoToTheThirtySecond) {
  Set(0, 4, CP_IN_FADER, 320);
  StartAt48k(32);
  // Four blocks before the wrap. The mute falls due at -128 + 480, which is 352 after wrapping. A
  // plain "now >= due" would see a huge clock value against 352 and flip the mute in the first
  // cycle instead of the 15th.
  gSampleTime = 0u - 4 * 32;
  gRecallScope.fadeMs = 10;  // a switch due 480 samples on, past the wrap
  ScheduleSceneRamp(0, 4, CP_IN_MUTE, 0, 1, 1);
  // The fade time is read when a ramp is scheduled, so changing it here leaves the mute's due time
  // alone.
  gRecallScope.fadeMs = 200;
  ScheduleSceneRamp(0, 4, CP_IN_FADER, 320, 20, 0);
  int cycles = 0;
  while (Live(0, 4, CP_IN_MUTE) == 0 && cycles < 100) {
    ASSERT_TRUE(Cycle());
    ++cycles;
  }
  EXPECT_EQ(cycles, 15) << "due at the first cycle at or after 480 samples";
  EXPECT_EQ(Live(0, 4, CP_IN_FADER), 320 - 15);
  while (gSceneRampState != 0 && cycles < 1000) {
    Cycle();
    ++cycles;
  }
  EXPECT_EQ(Live(0, 4, CP_IN_FADER), 20);
  // The count runs on from the first loop: 300 fader steps, one per cycle, plus the run that finds
  // no active slot and empties the table.
  EXPECT_EQ(cycles, 301);
}

TEST_F(SceneRampTest, XyPositionHalvesMoveApartAndStayInRange) {
  // X is in the upper 16 bits and Y in the lower 16. Here X rises from 0 to 320 while Y falls from
  // 320 to 40. Stepping the word as one number would carry between the halves and throw Y out of
  // its range.
  const int32_t from = (0 << 16) | 320, to = (320 << 16) | 40;
  Set(0, 2, CP_IN_XY_POS, from);
  StartAt48k(32);
  gRecallScope.fadeMs = 1000;
  ScheduleSceneRamp(0, 2, CP_IN_XY_POS, from, to, 0);
  int32_t lastX = 0, lastY = 320;
  int cycles = 0;
  // One second is 1,500 blocks of 32 frames, so the limit of 2,000 is reached only if the ramp
  // fails to end.
  while (gSceneRampState != 0 && cycles++ < 2000) {
    Cycle();
    const int32_t v = Live(0, 2, CP_IN_XY_POS);
    const int32_t x = v >> 16, y = v & 0xFFFF;
    ASSERT_TRUE(x >= lastX && x <= 320) << std::hex << v;
    ASSERT_TRUE(y <= lastY && y >= 40) << std::hex << v;
    lastX = x;
    lastY = y;
  }
  EXPECT_EQ(Live(0, 2, CP_IN_XY_POS), to);
  EXPECT_EQ(gEngineParams[0][2][CP_IN_XY_POS], to);
}

TEST_F(SceneRampTest, AnEngineStopMidFadeLandsEveryRampOnItsTarget) {
  Set(0, 4, CP_IN_FADER, 300);
  StartAt48k(32);
  gRecallScope.fadeMs = 200;
  ScheduleSceneRamp(0, 4, CP_IN_FADER, 300, 0, 0);
  // 5 s is 7,500 cycles, so after the 50 run below the mute has not flipped yet. Its target can
  // reach the stored plane only through the stop.
  gRecallScope.fadeMs = 5000;
  ScheduleSceneRamp(MIXER_ALL, 9, CP_IN_MUTE, 0, 1, 1);
  for (int i = 0; i < 50; ++i) Cycle();
  ASSERT_EQ(Live(0, 4, CP_IN_FADER), 250);
  StopEngine();
  EXPECT_EQ(gSceneRampState, 0);
  EXPECT_EQ(gSceneRampCount, 0u);
  EXPECT_EQ(gStoredParams[0][4][CP_IN_FADER], 0);
  for (int m = 0; m < MIXER_COUNT; ++m) EXPECT_EQ(gStoredParams[m][9][CP_IN_MUTE], 1) << m;

  // Ramps left while stopped land at the next start, before the engine takes the planes.
  gFramesPerBlock = 32;
  // Starts from 0, where the stop landed the fader. With the 5 s fade still set, 200 units get
  // 1,200 samples each, well over one block, so a slot is taken rather than the value set at once.
  ScheduleSceneRamp(0, 4, CP_IN_FADER, 0, 200, 0);
  ASSERT_EQ(gSceneRampState, 1);
  Start();
  EXPECT_EQ(gSceneRampState, 0);
  EXPECT_EQ(gEngineParams[0][4][CP_IN_FADER], 200);
}

TEST_F(SceneRampTest, AMixLoadedOverRunningRampsStopsThem) {
  Set(0, 4, CP_IN_FADER, 300);
  StartAt48k(32);
  gRecallScope.fadeMs = 200;
  ScheduleSceneRamp(0, 4, CP_IN_FADER, 300, 0, 0);
  for (int i = 0; i < 10; ++i) Cycle();
  gStoredParams[0][4][CP_IN_FADER] = 123;
  ApplyLoadedParams(0);
  // A ramp that survived the load would move the fader off 123 in these cycles. They also give the
  // table the run it needs to empty.
  for (int i = 0; i < 10; ++i) Cycle();
  EXPECT_EQ(Live(0, 4, CP_IN_FADER), 123);
  EXPECT_EQ(gSceneRampState, 0);
}

TEST_F(SceneRampTest, ASecondScheduleReplacesTheFirstInItsSlot) {
  Set(0, 4, CP_IN_FADER, 300);
  StartAt48k(32);
  gRecallScope.fadeMs = 200;
  // Channel 5 goes first so that channel 4 sits in slot 1. The replacement then has to find its
  // own slot, not merely reuse the first.
  ScheduleSceneRamp(0, 5, CP_IN_FADER, 320, 0, 0);
  ScheduleSceneRamp(0, 4, CP_IN_FADER, 300, 0, 0);
  for (int i = 0; i < 100; ++i) Cycle();
  ASSERT_EQ(Live(0, 4, CP_IN_FADER), 200);
  gRecallScope.fadeMs = 100;
  // Starting from the value reached, 200, avoids a jump. The new ramp covers 60 units in 4,800
  // samples, 80 samples a step, and turns the fader upwards.
  ScheduleSceneRamp(0, 4, CP_IN_FADER, gEngineParams[0][4][CP_IN_FADER], 260, 0);
  EXPECT_EQ(gSceneRampCount, 2u);
  EXPECT_EQ(gSceneRamps[1].target, 260);
  int cycles = 0;
  while (gSceneRampState != 0 && cycles++ < 1000) Cycle();
  EXPECT_EQ(Live(0, 4, CP_IN_FADER), 260);
  EXPECT_EQ(Live(0, 5, CP_IN_FADER), 0) << "the other ramp ran on";
}

// Faders moved by another thread (the MIDI or mouse thread) while the UI thread steps: a
// cancelled ramp never writes again, whether the mover cancels first or only writes.
TEST_F(SceneRampTest, MovesFromAnotherThreadStopTheirRampsWhileTheRestRunOn) {
  constexpr int kChannels = 64;
  for (int c = 0; c < kChannels; ++c) Set(0, c, CP_IN_FADER, 320);
  StartAt48k(32);
  gRecallScope.fadeMs = 2000;
  for (int c = 0; c < kChannels; ++c) ScheduleSceneRamp(0, c, CP_IN_FADER, 320, 0, 0);
  // Holds the mover back until ten cycles have run, so its writes meet ramps already in progress.
  // These fades last about 3,000 cycles.
  std::atomic<int> go{0};
  std::thread mover([&] {
    while (go.load() == 0) std::this_thread::yield();
    for (int round = 0; round < 20; ++round)
      for (int c = 1; c < kChannels; c += 2) {
        // Channels 1, 5, 9 and so on cancel before writing; 3, 7, 11 and so on rely on the write
        // alone to stop the ramp. Even channels are left to fade.
        if (c % 4 == 1) CancelSceneRamp(0, c, CP_IN_FADER);
        SetChannelParam(0, c, CP_IN_FADER, 77, 0);
      }
  });
  for (int i = 0; i < 10; ++i) Cycle();
  go.store(1);
  int cycles = 0;
  while (gSceneRampState != 0 && cycles++ < 20000) Cycle();
  // The ramps may have ended while the mover is still writing, so its thread is joined before the
  // planes are read. A step landing after a cancel would leave an odd channel at something other
  // than 77.
  mover.join();
  for (int c = 0; c < kChannels; ++c) {
    EXPECT_EQ(Live(0, c, CP_IN_FADER), c % 2 ? 77 : 0) << c;
    EXPECT_EQ(gEngineParams[0][c][CP_IN_FADER], c % 2 ? 77 : 0) << c;
  }
}

}  // namespace
