// MIDI-control input and actions over the real console model: matching, waiting, continuing and
// unconsumed rows, the pre-scan, message drops by their own length, the full ring, and the
// actions' values, gangs, scopes, bank moves, latches and commands.
#include "midi_fixture.h"

namespace {

// Each test writes rows, feeds raw bytes and reads the model back. In a pattern, -2 takes a data
// byte and -3 the upper seven bits of a 14-bit value; the row then maps its MIDI range onto its
// value range.
class InputTest : public MidiTest {};

TEST_F(InputTest, AVelocityZeroNoteSelectsTheLowValue) {
  SetInRows({Row({0x90, 60, -2}, 3, 1, CK_INPUT, CP_IN_MUTE, 2, 0, 1, 0, 127)});
  const int ch = gStripOrder[0][2];
  // Starts at 1 so that the change to 0 is visible. With MIDI range 0 to 127 and values 0 to 1,
  // velocity 0 gives 0 and velocity 100 gives 1.
  gChannelParams[0][ch][CP_IN_MUTE] = 1;
  Feed({0x90, 60, 0});
  EXPECT_EQ(Param(0, ch, CP_IN_MUTE), 0);
  Feed({0x90, 60, 100});
  EXPECT_EQ(Param(0, ch, CP_IN_MUTE), 1);
  EXPECT_EQ(MidiRingAvailable(0), 0u);
}

TEST_F(InputTest, ARowWaitsForItsLastByte) {
  SetInRows({Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127)});
  Feed({0xB0, 7});
  // Two of three pattern bytes match, so the parser keeps both and does nothing; dropping them
  // here would leave the later 100 without its status byte.
  EXPECT_EQ(MidiRingAvailable(0), 2u);
  EXPECT_EQ(Param(0, 0, CP_IN_PAN), gDefaultParams[0][CK_INPUT][CP_IN_PAN]);
  Feed({100});
  EXPECT_EQ(MidiRingAvailable(0), 0u);
  EXPECT_EQ(Param(0, 0, CP_IN_PAN), 100);
}

TEST_F(InputTest, OnlyTheFirstMatchActsUnlessItContinuesOrLeavesTheMessage) {
  auto first = Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127);
  auto second = Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 1, 0, 127);
  SetInRows({first, second});
  Feed({0xB0, 7, 50});
  EXPECT_EQ(Param(0, gStripOrder[0][0], CP_IN_PAN), 50);
  EXPECT_NE(Param(0, gStripOrder[0][1], CP_IN_PAN), 50);
  // Slot 3 is the first one after the three pattern codes, where the condition codes begin. With
  // the continue code there, the value 60 reaches strip 1 as well.
  first.codes[3] = MIDIPAT_CONTINUE;
  SetInRows({first, second});
  Feed({0xB0, 7, 60});
  EXPECT_EQ(Param(0, gStripOrder[0][1], CP_IN_PAN), 60);
  // A filtered fader row leaves the message to the next row.
  gCtlInFadersOff = 1;
  // The fader filter makes the first row decline, so its fader stays put and 70 goes to the pan of
  // strip 1, though this row has no continue code.
  SetInRows({Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_FADER, 0, 0, 400), second});
  const int32_t fader = Param(0, gStripOrder[0][0], CP_IN_FADER);
  Feed({0xB0, 7, 70});
  EXPECT_EQ(Param(0, gStripOrder[0][0], CP_IN_FADER), fader);
  EXPECT_EQ(Param(0, gStripOrder[0][1], CP_IN_PAN), 70);
}

TEST_F(InputTest, ControlChange98IsTakenOutUnlessBankChangeOffIsOn) {
  SetInRows({Row({0xB0, 98, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127)});
  // The row and the bytes are the same in both halves; only this switch decides whether the
  // message gets as far as the table.
  gCtlInBankChangeOff = 0;
  Feed({0xB0, 98, 33});
  EXPECT_NE(Param(0, 0, CP_IN_PAN), 33);
  gCtlInBankChangeOff = 1;
  Feed({0xB0, 98, 33});
  EXPECT_EQ(Param(0, 0, CP_IN_PAN), 33);
}

TEST_F(InputTest, UnmatchedMessagesAreDroppedByTheirOwnLength) {
  SetInRows({Row({0x90, 60, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127)});
  // An exclusive of five bytes, then the note: three-byte steps would lose the note.
  Feed({0xF0, 0x01, 0x02, 0x03, 0xF7, 0x90, 60, 99});
  EXPECT_EQ(Param(0, 0, CP_IN_PAN), 99);
  // An exclusive whose end arrives later, in pieces, then the note.
  Feed({0xF0, 0x01, 0x02, 0x03});
  Feed({0x04, 0x05});
  // The parser has to remember across calls that it is inside an exclusive, since 04 and 05 carry
  // no status of their own. The note now brings 98, so the 99 from above cannot satisfy the check.
  Feed({0x06, 0xF7, 0x90, 60, 98});
  EXPECT_EQ(Param(0, 0, CP_IN_PAN), 98);
  EXPECT_EQ(MidiRingAvailable(0), 0u);
}

TEST_F(InputTest, AFullRingDropsTheNewestMessageWhole) {
  gMidiControlInActive = 0;  // nothing reads
  std::vector<uint8_t> note = {0x90, 1, 2};
  // 1023 notes of three bytes make 3069. One more would make 3072, and it is refused as a whole,
  // so no partial message is left for the parser.
  for (int i = 0; i < 1023; ++i) StoreMidiRingBytes(0, note.data(), 3);
  EXPECT_EQ(MidiRingAvailable(0), 3069u);
  const uint8_t last[3] = {0x80, 5, 6};
  StoreMidiRingBytes(0, last, 3);
  EXPECT_EQ(MidiRingAvailable(0), 3069u);
  // SetUp put the indices at 0, so the first note begins at ring[0]; an overwrite by the last
  // message would show 0x80 here.
  EXPECT_EQ(gMidiInPorts[0].ring[0], 0x90);  // the oldest bytes are still there
}

TEST_F(InputTest, FaderValuesTakeFourteenBitsAndAreClamped) {
  SetInRows({Row({0xE0, -2, -3}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 16383, 0, 16383),
             Row({0xE1, -2, -3}, 3, 0, CK_INPUT, CP_IN_PAN, 1, 0, 100, 0, 127)});
  // Low byte first: 5 + 1 * 128 = 133. The second message gives 127 + 127 * 128 = 16383, far above
  // its row's MIDI limit of 127, and ends at the value limit of 100.
  Feed({0xE0, 5, 1});
  EXPECT_EQ(Param(0, gStripOrder[0][0], CP_IN_PAN), 133);
  Feed({0xE1, 127, 127});
  EXPECT_EQ(Param(0, gStripOrder[0][1], CP_IN_PAN), 100);
}

TEST_F(InputTest, GangMembersKeepWhatTheLimitCutsOffAndSpendItFirst) {
  for (int c : {0, 1, 2}) gSelection[0][c] = 1;
  gChannelParams[0][0][CP_IN_PAN] = 50;
  gChannelParams[0][1][CP_IN_PAN] = 50;
  gChannelParams[0][2][CP_IN_PAN] = 127;  // already at the top
  SetInRows({Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127)});
  // Channel 0 goes from 50 to 60, so the gang moves by +10. Channel 2 cannot rise above 127 and
  // stores the 10 as its remainder.
  Feed({0xB0, 7, 60});
  EXPECT_EQ(Param(0, 1, CP_IN_PAN), 60);
  EXPECT_EQ(Param(0, 2, CP_IN_PAN), 127);
  EXPECT_EQ(gGangRemainder[0][2][CP_IN_PAN], 10);
  // The move is now -5. Channel 2 takes it from the remainder, 10 - 5 = 5, and stays at 127, which
  // keeps its distance to the others.
  Feed({0xB0, 7, 55});
  EXPECT_EQ(Param(0, 1, CP_IN_PAN), 55);
  EXPECT_EQ(Param(0, 2, CP_IN_PAN), 127);  // the remainder goes first
  EXPECT_EQ(gGangRemainder[0][2][CP_IN_PAN], 5);
  EXPECT_EQ(gGangCount, 0);
}

TEST_F(InputTest, AltMovesTheMembersOfTheAltLatch) {
  // Row 5 of gLatches holds the Alt group, channels 0 and 3; row 2 holds the plain group, channels
  // 0 and 4. Channel 0 is in both, so gAltLatch alone picks who follows it.
  gLatches[5][0] = 2;
  gLatches[5][3] = 2;
  gLatches[2][0] = 1;
  gLatches[2][4] = 1;
  for (int c : {0, 3, 4}) gChannelParams[0][c][CP_IN_PAN] = 64;
  SetInRows({Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127)});
  gAltLatch = 1;  // Alt held
  // The move is +6, so channel 3 goes from 64 to 70. It also uses up gAltLatch: the test does not
  // clear it, yet the next message moves channel 4 by -10, from 64 to 54.
  Feed({0xB0, 7, 70});
  EXPECT_EQ(Param(0, 3, CP_IN_PAN), 70);
  EXPECT_EQ(Param(0, 4, CP_IN_PAN), 64);
  // Without Alt the plain latch moves.
  Feed({0xB0, 7, 60});
  EXPECT_EQ(Param(0, 4, CP_IN_PAN), 54);
  EXPECT_EQ(Param(0, 3, CP_IN_PAN), 70);
}

TEST_F(InputTest, MuteScopes) {
  SetInRows({Row({0x90, 1, -2}, 3, 1, CK_INPUT, CP_IN_MUTE, 0, 0, 1, 0, 127), Row({0x91, 1}, 2, 1, CK_INPUT, CP_IN_MUTE, 0, 0, 1)});
  gCurrentMixer = 3;
  gCtrlLatch = 1;  // Ctrl held
  // Ctrl spreads the mute to every mixer, on the channel that strip 0 shows in mixer 3. The latch
  // serves one message, so the toggle below stays in mixer 3.
  Feed({0x90, 1, 127});
  for (int m = 0; m < MIXER_COUNT; ++m) EXPECT_EQ(Param(m, gStripOrder[3][0], CP_IN_MUTE), 1) << m;
  // A row without a data byte toggles, in the current mixer only.
  Feed({0x91, 1, 0});
  EXPECT_EQ(Param(3, gStripOrder[3][0], CP_IN_MUTE), 0);
  EXPECT_EQ(Param(4, gStripOrder[3][0], CP_IN_MUTE), 1);
  // "Mutes Off" leaves the mute.
  gCtlInMutesOff = 1;
  Feed({0x90, 1, 127});
  EXPECT_EQ(Param(3, gStripOrder[3][0], CP_IN_MUTE), 0);
}

TEST_F(InputTest, BankMovesStopAtTheirLimits) {
  MidiControlRow up = Row({0x90, 2}, 2, 6, CK_INPUT, 0);
  up.bank = 8;
  MidiControlRow down = Row({0x90, 3}, 2, 5, CK_INPUT, 0);
  down.bank = 8;
  SetInRows({up, down});
  gControllerBankMode = 1;
  // 140 + 8 would be 148, but the move stops at 142, and a repeat stays there. Downward, 5 - 8
  // stops at 0.
  gBankOffset = 140;
  Feed({0x90, 2, 0});
  EXPECT_EQ(gBankOffset, 142);
  Feed({0x90, 2, 0});
  EXPECT_EQ(gBankOffset, 142);
  gBankOffset = 5;
  Feed({0x90, 3, 0});
  EXPECT_EQ(gBankOffset, 0);
  // With the bank mode at 0 the same row moves by one strip and ignores its bank of 8.
  gControllerBankMode = 0;
  Feed({0x90, 2, 0});
  EXPECT_EQ(gBankOffset, 1);
}

TEST_F(InputTest, CommandsRunOnThePressAndEchoOnTheRelease) {
  gMidiControlOutActive = 1;
  MidiControlRow latch = Row({0x90, 10, -2}, 3, 13, 0, 1115, 0, 0, 1, 0, 127);
  latch.chain = 1;
  SetInRows({latch});
  // Velocity 127 maps to 1 and flips the latch; the release maps to 0 and must not flip it back,
  // but still sends its event.
  Feed({0x90, 10, 127});
  EXPECT_EQ(gControllerLatch1, 1);
  Feed({0x90, 10, 0});
  EXPECT_EQ(gControllerLatch1, 1);
  ASSERT_GE(gOutEvents.size(), 2u);
  EXPECT_EQ(gOutEvents[0], (OutEvent{0, 0, 1115, 1}));
  EXPECT_EQ(gOutEvents[1], (OutEvent{0, 0, 1115, 0}));
  // A latch-armed arrow key arms the one-shot Shift.
  SetInRows({Row({0x90, 11}, 2, 13, 0, 1150, 0, 0, 1)});
  Feed({0x90, 11, 0});
  EXPECT_EQ(gKeys, std::vector<int>{VK_LEFT});
  EXPECT_EQ(gShiftLatch, 1);
}

TEST_F(InputTest, StepCommandsKeepTheStripWithinTheMixer) {
  gHotStrip = 0;
  // The hot strip is already 0, so this step has nowhere to go and must leave both the bank and
  // the step flag alone.
  ExecuteMidiCommand(1110, 0);
  EXPECT_EQ(gBankOffset, 0);
  EXPECT_EQ(gHotChannelStepActive, 0);
  // The goto-strip command carries its row's strip code with it.
  ExecuteMidiCommand(MidiCommandWParam(1148, STRIP_FIRST_OUTPUT), 127);
  EXPECT_EQ(gBankOffset, ChannelToStrip(0, gFirstOutput));
  // A plain number is used as the strip itself, while STRIP_FIRST_OUTPUT above is a code that is
  // first turned into a strip.
  ExecuteMidiCommand(MidiCommandWParam(1148, 37), 127);
  EXPECT_EQ(gBankOffset, 37);
}

TEST_F(InputTest, ARemoteConsoleMatchesButDoesNotAct) {
  gNetworkMode = NET_MODE_REMOTE;
  SetInRows({Row({0xB0, 7, -2}, 3, 0, CK_INPUT, CP_IN_PAN, 0, 0, 127)});
  const int32_t before = Param(0, 0, CP_IN_PAN);
  Feed({0xB0, 7, 90});
  EXPECT_EQ(Param(0, 0, CP_IN_PAN), before);
  // The fixture's TearDown does not put the network mode back.
  gNetworkMode = NET_MODE_OFF;
}

}  // namespace
