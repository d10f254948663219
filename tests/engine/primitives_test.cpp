// Memory and string primitives, the rounding multiply-divide, the used-FX-group test and the
// CPU-load readout step.
#include "engine_fixture.h"

TEST(Primitives, StringScans) {
  const char* t = "a\\b\\c";
  EXPECT_EQ(FindLastCharOrEnd(t, '\\'), t + 3);
  EXPECT_EQ(FindCharOrEnd(t, '\\'), t + 1);
  // With no match, both scans return the address of the terminating zero, here u + 3, not null.
  const char* u = "abc";
  EXPECT_EQ(FindLastCharOrEnd(u, '\\'), u + 3);
  EXPECT_EQ(FindCharOrEnd(u, '\\'), u + 3);
  const char* e = "";
  EXPECT_EQ(FindLastCharOrEnd(e, '\\'), e);
}

TEST(Primitives, OverlappingMovesInTheirDirection) {
  char up[] = "abcdef";
  // The destination overlaps the source from above, so the copy must run from the last byte down;
  // running upwards would reread moved bytes and give "ababab".
  MoveBytesBackward(up + 2, up, 4);
  EXPECT_STREQ(up, "ababcd");
  char down[] = "abcdef";
  MoveBytesForward(down, down + 2, 4);
  EXPECT_STREQ(down, "cdefef");
  uint32_t d[3] = {0, 0, 0};
  // The last argument counts bytes: 11 hold two whole dwords, and the remaining three bytes leave
  // d[2] untouched.
  FillDwords(d, 7, 11);
  EXPECT_EQ(d[1], 7u);
  EXPECT_EQ(d[2], 0u);
  uint8_t b[3] = {1, 1, 1};
  FillBytes(b, 9, 0);
  EXPECT_EQ(b[0], 1);
}

TEST(Primitives, MulDivRoundAndFxGroups) {
  // The second argument is the divisor: 1024 * 48000 / 44100 = 1114.56, rounded to 1115.
  EXPECT_EQ(MulDivRound(1024, 44100, 48000), 1115u);
  EXPECT_EQ(MulDivRound(1024, 44100, 96000), 2229u);
  EXPECT_EQ(MulDivRound(1024, 44100, 44100), 1024u);
  // A zero divisor returns the first argument unchanged.
  EXPECT_EQ(MulDivRound(1024, 0, 48000), 1024u);
  // Groups count from 1, so 0x5 marks groups 1 and 3; group 35 shifts by 34, which wraps to bit 2.
  gUsedFxGroupMask = 0x5;
  EXPECT_EQ(IsFxGroupUsed(1), 1);
  EXPECT_EQ(IsFxGroupUsed(2), 0);
  EXPECT_EQ(IsFxGroupUsed(35), 1);  // shift taken modulo 32
  gUsedFxGroupMask = 0;
}

TEST(Primitives, CpuLoadReadoutMovesOneStepEveryEighthPass) {
  gStopReason = ENGSTOP_NONE;
  gCpuLoadShown = 40;
  gCpuLoad = 45;
  gCpuLoadReadoutCountdown = 8;
  gCpuLoadReadoutSnap = 0;
  int draws = 0, passes = 0;
  while (gCpuLoadShown != 45 && passes < 100) {
    draws += StepCpuLoadReadout() ? 1 : 0;
    ++passes;
  }
  // Five steps from 40 to 45, at eight passes each.
  EXPECT_EQ(passes, 40);
  EXPECT_EQ(draws, 5);
  gCpuLoad = 43;
  for (int i = 0; i < 8; ++i) StepCpuLoadReadout();
  EXPECT_EQ(gCpuLoadShown, 44u);
  gCpuLoad = 60;
  // With snap set, the readout jumps from 44 to 60 in one step.
  gCpuLoadReadoutSnap = 1;
  for (int i = 0; i < 8; ++i) StepCpuLoadReadout();
  EXPECT_EQ(gCpuLoadShown, 60u);
  gStopReason = ENGSTOP_REQUESTED;
  gCpuLoad = 10;
  // Sixteen passes span two countdowns, yet a pending stop reason keeps any redraw from being
  // reported.
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(StepCpuLoadReadout());
  gStopReason = ENGSTOP_NONE;
  gCpuLoad = gCpuLoadShown = 0;
}
