// Control-out: every builder byte-exact on a real output (read back at the far end of a virtual
// pair), the matching of mixers, strips and chains, and the controller's strip window.
#include <cstring>

#include "midi_fixture.h"

namespace {

// Rules are made without a chain, so a rule stands for one complete message unless a test links it
// to the next.
class ControlOutTest : public MidiBytesTest {
 protected:
  static MidiControlRow Rule(std::vector<int32_t> codes, int builder, int kind, int param, int strip = -1) {
    MidiControlRow r = Row(codes, static_cast<int>(codes.size()), builder, kind, param, strip);
    r.chain = 0;
    return r;
  }
};

// The terminator is left out, because text goes into a message as bare characters.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

TEST_F(ControlOutTest, EveryBuilderByteExact) {
  // Channels count from 0, so the third return is the first one plus 2, and its text reads "r03".
  const int rtn3 = gFirstReturn + 2;
  const int in0 = gStripOrder[0][0];
  struct Case {
    const char* what;
    MidiControlRow rule;
    int channel, code, value;
    std::vector<uint8_t> bytes;
  };
  // Each case starts from the same rule and changes only the ranges or widths it needs.
  auto rule = [](std::vector<int32_t> codes, int builder, int kind, int param, auto change) {
    MidiControlRow r = Rule(codes, builder, kind, param);
    change(r);
    return r;
  };
  auto none = [](MidiControlRow&) {};
  // The LED ring case depends on the default value, so the expected byte is worked out from the
  // table and not written as a number.
  const int32_t def = gDefaultParams[0][CK_INPUT][CP_IN_PAN];
  // Negative codes are places for computed bytes. In the first case -2 takes the low 7 bits and -3
  // the next 7, so 16383 = 127 x 128 + 127 gives 127 and 127. Text is fitted into its width with
  // underscores on both sides, as in "_On__" for width 5. The nibble case puts 3 into the upper
  // half and the value 5 into the lower, which makes 0x35.
  const Case cases[] = {
      {"14-bit value", rule({0xE0, -2, -3}, 0, CK_INPUT, CP_IN_PAN, [](MidiControlRow& r) { r.valueHigh = 16383; r.midiHigh = 16383; }),
       in0, CP_IN_PAN, 16383, {0xE0, 127, 127}},
      {"scaled low byte", rule({0xB0, 7, -2}, 0, CK_INPUT, CP_IN_PAN, none), in0, CP_IN_PAN, 100, {0xB0, 7, 100}},
      {"switch off", rule({0x90, 0x10, -2}, 1, CK_INPUT, CP_IN_MUTE, [](MidiControlRow& r) { r.valueLow = 0; r.midiLow = 0; r.midiHigh = 127; }),
       in0, CP_IN_MUTE, 0, {0x90, 0x10, 0}},
      {"switch on", rule({0x90, 0x10, -2}, 1, CK_INPUT, CP_IN_MUTE, [](MidiControlRow& r) { r.valueLow = 0; r.midiLow = 0; r.midiHigh = 127; }),
       in0, CP_IN_MUTE, 1, {0x90, 0x10, 127}},
      {"hot strip lamp", rule({0x90, -0xE00}, 1, CK_INPUT, CP_IN_MUTE, [](MidiControlRow& r) { r.valueLow = 0; r.midiLow = 1; r.midiHigh = 2; }),
       in0, CP_IN_MUTE, 0, {0x90, 2}},
      {"literal", rule({0xF0, 0x01, 0x02, 0xF7}, 2, -1, 1018, none), 0, 1018, 0, {0xF0, 1, 2, 0xF7}},
      {"LED ring at the default", rule({0xB0, 0x30, -0x100, -0x900}, 3, CK_INPUT, CP_IN_PAN,
                                        [](MidiControlRow& r) { r.valueHigh = 320; r.midiLow = 0; r.midiHigh = 11; r.valueLow = 0; }),
       in0, CP_IN_PAN, def, {0xB0, 0x30, static_cast<uint8_t>(ParamToMidiValue({CK_INPUT, CP_IN_PAN, 0, 320, 0, 11}, def) + 1 + 64), 11}},
      {"empty text buffer", rule({0xF0, -2, 0xF7}, 4, -1, 1018, none), 0, 1018, 0, {0xF0}},
      {"return 3 without a label", rule({0xF0, -2, -2, -2, -2, -2, 0xF7}, 5, -1, 1017,
                                        [&](MidiControlRow& r) { r.strip = ChannelToStrip(0, rtn3); r.midiLow = 5; r.midiHigh = 0; }),
       rtn3, 1017, 0, {0xF0, '_', 'r', '0', '3', '_', 0xF7}},
      {"pan centre", rule({-2, -2, -2}, 6, CK_INPUT, CP_IN_PAN, [](MidiControlRow& r) { r.midiLow = 3; }), in0, CP_IN_PAN, 160,
       Text("0/0")},
      {"on in width 5", rule({0xF0, -2, -2, -2, -2, -2, 0xF7}, 7, CK_INPUT, CP_IN_MUTE, [](MidiControlRow& r) { r.midiLow = 5; r.valueLow = 0; }),
       in0, CP_IN_MUTE, 1, {0xF0, '_', 'O', 'n', '_', '_', 0xF7}},
      {"key source self", rule({-2, -2, -2, -2}, 8, CK_INPUT, CP_IN_PAN, [](MidiControlRow& r) { r.midiLow = 4; r.midiHigh = 5; }),
       in0, CP_IN_PAN, 0, Text("Self")},
      {"gain name", rule({-2, -2, -2, -2, -2, -2}, 8, CK_INPUT, CP_IN_PAN, [](MidiControlRow& r) { r.midiLow = 6; r.midiHigh = 0; }),
       in0, CP_IN_PAN, 1, Text("-79.75")},
      {"nibble", rule({0xB0, 0x20, -0x3000}, 9, CK_INPUT, CP_IN_PAN, [](MidiControlRow& r) { r.highNibble = 3; r.midiHigh = 15; r.valueHigh = 15; }),
       in0, CP_IN_PAN, 5, {0xB0, 0x20, 0x35}},
  };
  for (const Case& c : cases) {
    // The table is replaced for each case, so no earlier rule can answer the event.
    SetOutRows({c.rule});
    Event(0, c.channel, c.code, c.value);
    EXPECT_EQ(Received(), c.bytes) << c.what;
  }
}

// Both events have a rule that matches, so the silence can only come from the two switches.
TEST_F(ControlOutTest, FiltersSilenceFaderMuteAndSoloRules) {
  MidiControlRow fader = Rule({0xE0, -2, -3}, 0, CK_INPUT, CP_IN_FADER);
  MidiControlRow mute = Rule({0x90, 1, -2}, 1, CK_INPUT, CP_IN_MUTE);
  SetOutRows({fader, mute});
  gCtlOutFadersOff = 1;
  gCtlOutMutesOff = 1;
  Event(0, gStripOrder[0][0], CP_IN_FADER, 100);
  Event(0, gStripOrder[0][0], CP_IN_MUTE, 1);
  EXPECT_TRUE(Received().empty());
}

TEST_F(ControlOutTest, MatchingOfMixersStripsAndChains) {
  MidiControlRow banked = Rule({0xB0, 2, -2}, 0, CK_INPUT, CP_IN_PAN, 2);
  // A banked rule adds the bank offset to its strip: 2 + 10 = 12. Of the three events only the
  // last has both the right mixer and the right strip, and its value 7 is the one that arrives.
  banked.bank = 1;
  SetOutRows({banked});
  gBankOffset = 10;
  Event(3, gStripOrder[0][12], CP_IN_PAN, 5);  // another mixer
  Event(0, gStripOrder[0][2], CP_IN_PAN, 6);   // strip 2 without the bank
  Event(0, gStripOrder[0][12], CP_IN_PAN, 7);  // the bank offset + 2
  EXPECT_EQ(Received(), (std::vector<uint8_t>{0xB0, 2, 7}));
  // Kept bytes travel with the next rule's in one message.
  MidiControlRow a = Rule({0xF0, 0x11}, 2, -1, 1018);
  a.chain = CONT_NEXT_KEEP;
  // This rule is for code 999, which the event doesn't carry. Its bytes are still sent, because
  // the rule before it hands on its own bytes without a new match.
  MidiControlRow b = Rule({0x22, 0xF7}, 2, -1, 999);
  SetOutRows({a, b});
  Event(0, 0, 1018, 0);
  EXPECT_EQ(Received(), (std::vector<uint8_t>{0xF0, 0x11, 0x22, 0xF7}));
  // The length of the last buffer shows that the four bytes left as one message and not as two of
  // two bytes.
  EXPECT_EQ(gMidiOutPorts[0].header.dwBufferLength, 4u);
  // Resume: the next matching rule answers as well; a plain rule stops the matching.
  MidiControlRow r1 = Rule({0x01}, 2, -1, 1018);
  r1.chain = CONT_RESUME_SEND;
  MidiControlRow r2 = Rule({0x02}, 2, -1, 1019);
  MidiControlRow r3 = Rule({0x03}, 2, -1, 1018);
  MidiControlRow r4 = Rule({0x04}, 2, -1, 1018);
  SetOutRows({r1, r2, r3, r4});
  Event(0, 0, 1018, 0);
  EXPECT_EQ(Received(), (std::vector<uint8_t>{0x01, 0x03}));
}

TEST_F(ControlOutTest, AKeepChainNeverRunsPastTheSendBuffer) {
  std::vector<MidiControlRow> rows;
  // 200 rules of 12 bytes and the closing one ask for 2401 bytes in a single message.
  for (int i = 0; i < 200; ++i) {
    MidiControlRow r = Rule({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 2, -1, 1018);
    r.chain = CONT_NEXT_KEEP;
    rows.push_back(r);
  }
  rows.push_back(Rule({0x7F}, 2, -1, 1));
  SetOutRows(rows);
  Event(0, 0, 1018, 0);
  const std::vector<uint8_t> got = Received(300);
  ASSERT_EQ(got.size(), CONTROL_OUT_BUFFER_SIZE);  // 2401 bytes asked for, the buffer's worth sent
  // The last byte is the eighth of a rule, so the message is cut at the buffer's end in the middle
  // of a rule and not at a rule's border.
  EXPECT_EQ(got.back(), 8);
  // No bytes may stay behind, or they would lead the next message.
  EXPECT_EQ(gMidiOutPorts[0].pending, 0u);
}

TEST_F(ControlOutTest, TheStripWindowFitsTheMixer) {
  // The input rule's bank of 8 sets how many strips the controller shows at once.
  SetInRows({[] {
    MidiControlRow r = Row({0xB0, 0, -2}, 3, 0, CK_INPUT, CP_IN_PAN);
    r.bank = 8;
    return r;
  }()});
  gBankOffset = 145;
  RefreshControllerStrips(-1, -1, 1);
  // The window has to end within the mixer's 150 strips, so an offset of 145 is pulled back to 150
  // - 8 = 142.
  EXPECT_EQ(gBankOffset, 142);
  int stripEnds = 0;
  // One end mark per strip shows that exactly the 8 visible strips were sent.
  for (const OutEvent& e : gOutEvents) stripEnds += e.code == CTL_STRIP_END;
  EXPECT_EQ(stripEnds, 8);
  // The fader of the first output closes the refresh with its current value, although it lies
  // outside the strips counted above.
  EXPECT_EQ(gOutEvents.back(), (OutEvent{0, gFirstOutput, CP_OUT_FADER, gChannelParams[0][gFirstOutput][CP_OUT_FADER]}));
}

TEST_F(ControlOutTest, ControllerStateResetsAndPostsTheGlobalEventsInOrder) {
  // Offset and latch get values other than zero, so that the reset at the end can be seen.
  gBankOffset = 20;
  gControllerLatch2 = 1;
  SendControllerState();
  // The check stops the test before the loop reads past the end of a shorter list.
  ASSERT_GE(gOutEvents.size(), 10u);
  // The reset comes first and the bank last, and only the order of these first ten events is fixed
  // here.
  const std::vector<int> codes = {CTL_RESET, CTL_MODE_1105, CTL_MODE_1104, CTL_LATCH_1, CTL_LATCH_2, CTL_LATCH_3,
                                  CTL_LINK_STOPPED, CTL_LINK_PLAYING, CTL_LINK_RECORDING, CTL_BANK};
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(gOutEvents[i].code, codes[i]) << i;
  EXPECT_EQ(gOutEvents[6].value, 1);  // stopped without the recorder link
  EXPECT_EQ(gBankOffset, 0);
  EXPECT_EQ(gControllerLatch2, 0);
}

}  // namespace
