// MIDI control-out: events posted from anywhere, matched on the UI worker thread against the
// control-out rules, whose builders turn each event into bytes on one of the three outputs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"

// PostControlOut packs an event into two words and either queues them for the worker thread or, in
// immediate mode, calls RunControlOut on the caller's own thread. RunControlOut takes
// gControlOutLock, walks gControlOutRows from the top and hands each matching row to RunBuilder,
// which copies it into gActiveRule. Builders take no arguments: they read gActiveRule and the
// gEvent variables, append bytes to the port the rule names, and call Finish to send or keep them.
// That shared state is why the builders must run under the lock.
int32_t gMidiControlOutActive = 0;
int32_t gControlOutSuppress = 0;
int32_t gControlOutImmediate = 0;
// The views' gang moves set this name of the same flag; defined here until they link theirs.
[[gnu::weak]] int32_t gControlOutDirect = 0;
// Set by DetectControlOutMeterEvent; while it is 0, RefreshControllerStrips posts no meter events.
int32_t gControlOutUsesMeter = 0;
// The event being handled, written by RunControlOut before the first builder of a chain runs.
int32_t gEventMixer = 0, gEventChannel = 0, gEventCode = 0, gEventValue = 0;
MidiControlRow gActiveRule = BlankMidiControlRow();
// Source text for BuildTextFromBuffer, read up to its terminating zero.
char gControllerText[256] = "";
MidiOutPort gMidiOutPorts[MIDI_CONTROL_PORTS];
// A null handle means the output is not open; Finish then discards the bytes built for it.
HMIDIOUT hMidiOut[MIDI_CONTROL_PORTS] = {};
void (*gControlOutHook)(int, int, int, int) = nullptr;

// Events are dropped before startup completes, while suppressed, or with control-out inactive, and
// the hook does not see those. The hook runs on the posting thread with the unpacked arguments,
// before any rule is matched.
void PostControlOut(int mixer, int channel, int code, int value) {
  if (!gStartupComplete || gControlOutSuppress || !gMidiControlOutActive) return;
  if (mixer < 0 || mixer > 25) return;
  if (gControlOutHook) gControlOutHook(mixer, channel, code, value);
  // Channel and value keep only their low 16 bits, and RunControlOut sign-extends them again.
  // Mixer 1 with channel -1 packs to 0x0001FFFF and comes back as -1, so values must fit -32768 to
  // 32767.
  const uint32_t w1 = static_cast<uint32_t>(mixer) << 16 | (static_cast<uint32_t>(channel) & 0xFFFF);
  const uint32_t w2 = static_cast<uint32_t>(code) << 16 | (static_cast<uint32_t>(value) & 0xFFFF);
  if (gControlOutImmediate || gControlOutDirect) RunControlOut(w1, w2);
  else PostThreadMessage(gUiWorkerThreadId, TMU_CONTROL_OUT, w1, w2);
}

namespace {

// midiHigh can hold a marker instead of a plain number; the two markers become 120 and 240 here,
// and other values pass unchanged. Clamp against this result, not against the raw field.
int32_t Limit(int32_t v) { return v == MIDI_VALUE_120 ? 120 : v == MIDI_VALUE_240 ? 240 : v; }
// A port number outside the array falls back to port 0, so the result can be used as an index
// directly.
int PortOf(const MidiControlRow& r) { return r.port >= 0 && r.port < MIDI_CONTROL_PORTS ? r.port : 0; }

// ---- Value-name tables of the text builders ----------------------------------------------------
// Text of `value` from table `table` (builder 8); empty for a value the table does not hold.
void ValueName(int table, int32_t value, char* out, size_t size) {
  out[0] = '\0';
  if (value < 0) return;
  static const char* const kModes[7] = {"Off", "L+R -6", "L+R", "L Only", "R Only", "L-R -6", "L-R"};
  static const char* const kPolarity[4] = {"Off", "Both", "L Only", "R Only"};
  switch (table) {
    case 0:
    case 1:
      if (value < GAIN_TEXT_COUNT) std::snprintf(out, size, "%.11s", gGainText[value]);
      break;
    // Cases 2 and 3 print three decimals without the whole part: 7 gives ".007" in case 2, while 0
    // gives ".020" and 5 gives ".070" in case 3.
    case 2: std::snprintf(out, size, ".%03d", value % 1000); break;
    case 3: std::snprintf(out, size, ".%03d", (value + 2) * 10 % 1000); break;
    case 4:
      if (value == 0) std::snprintf(out, size, "1.5");
      else std::snprintf(out, size, "%d", value + 1);
      break;
    case 5:
      if (value == 0) std::snprintf(out, size, "Self");
      else std::snprintf(out, size, "Ch%02d", value);
      break;
    case 6:
      if (value == 0) std::snprintf(out, size, "Off");
      else std::snprintf(out, size, "%d", 35 + 5 * value);
      // The steps are 5 apart starting from 40: value 1 gives "40" and value 3 gives "50".
      break;
    // Tenths are formed with integer arithmetic and start at one: 0 gives "0.1", 9 gives "1.0".
    case 7: std::snprintf(out, size, "%d.%d", (value + 1) / 10, (value + 1) % 10); break;
    // Half-unit steps up from -15.0, so 30 gives "0.0".
    case 8: std::snprintf(out, size, "%.1f", -15.0 + 0.5 * value); break;
    case 9:
      if (value < 7) std::snprintf(out, size, "%s", kModes[value]);
      break;
    case 10: std::snprintf(out, size, "%c", static_cast<char>('1' + value)); break;
    case 11:
      if (value < 4) std::snprintf(out, size, "%s", kPolarity[value]);
      break;
    case 12: std::snprintf(out, size, "%02d", value); break;
    default: break;
  }
}

// The pan name of 0-320: "0/-inf" at 0, "0/0" at 160, "-inf/0" at 320, the attenuated side in
// quarter decibels between.
void PanName(int32_t value, char* out, size_t size) {
  if (value <= 0) std::snprintf(out, size, "0/-inf");
  else if (value >= 320) std::snprintf(out, size, "-inf/0");
  else if (value == 160) std::snprintf(out, size, "0/0");
  else if (value < 160) std::snprintf(out, size, "0/-%.2f", (160 - value) * 0.25);
  else std::snprintf(out, size, "-%.2f/0", (value - 160) * 0.25);
}

// ---- Builder frame -----------------------------------------------------------------------------
void Append(MidiOutPort& p, int32_t byte) {
  if (p.pending < CONTROL_OUT_BUFFER_SIZE) p.buffer[p.pending++] = static_cast<uint8_t>(byte & 0xFF);
}

// Sends the port's pending bytes unless the rule keeps them for the next one.
void Finish() {
  const int port = PortOf(gActiveRule);
  MidiOutPort& p = gMidiOutPorts[port];
  // The bytes stay pending, so the next builder that writes to the same port extends the same
  // message.
  if (gActiveRule.chain == CONT_NEXT_KEEP || gActiveRule.chain == CONT_RESUME_KEEP) return;
  if (p.pending > 0 && hMidiOut[port] != nullptr) {
    p.header.lpData = reinterpret_cast<LPSTR>(p.buffer);
    p.header.dwBufferLength = p.pending;
    p.header.dwBytesRecorded = 0;
    p.header.dwUser = 0;
    p.header.dwFlags = 0;
    midiOutPrepareHeader(hMidiOut[port], &p.header, sizeof(MIDIHDR));
    midiOutLongMsg(hMidiOut[port], &p.header, sizeof(MIDIHDR));
  }
  // Cleared even when nothing was sent, otherwise bytes built for a closed output would lead the
  // next message.
  p.pending = 0;
}

MidiOutPort& Port() { return gMidiOutPorts[PortOf(gActiveRule)]; }

// Converts through the rule's taper, then clamps to midiLow and the resolved midiHigh. The upper
// clamp comes last, so it wins if the two limits cross.
int32_t ScaledValue(int32_t value) {
  const MidiControlRow& r = gActiveRule;
  const MidiTaperRule rule{r.kind, r.param, r.valueLow, r.valueHigh, r.midiLow, r.midiHigh};
  int32_t v = ParamToMidiValue(rule, value);
  const int32_t hi = Limit(r.midiHigh);
  if (v < r.midiLow) v = r.midiLow;
  if (v > hi) v = hi;
  return v;
}

bool FaderRule(const MidiControlRow& r) {
  return (r.kind == CK_INPUT && r.param == CP_IN_FADER) || (r.kind == CK_RETURN && r.param == CP_RTN_FADER) ||
         (r.kind == CK_OUTPUT && r.param == CP_OUT_FADER);
}

void BuildScaledValue() {
  if (gCtlOutFadersOff && FaderRule(gActiveRule)) return;
  const int32_t v = ScaledValue(gEventValue);
  for (int i = 0; i < gActiveRule.length; ++i) {
    // Code -2 is the low 7 bits and -3 the next 7, which keeps each data byte below 128. A value
    // of 1000 gives 104 for -2 and 7 for -3.
    const int32_t c = gActiveRule.codes[i];
    Append(Port(), c == -2 ? (v & 127) : c == -3 ? ((v >> 7) & 127) : c);
  }
  Finish();
}

void BuildSwitchByte() {
  const MidiControlRow& r = gActiveRule;
  const bool mute = (r.kind == CK_INPUT && r.param == CP_IN_MUTE) || (r.kind == CK_RETURN && r.param == CP_RTN_MUTE);
  const bool solo = (r.kind == CK_INPUT && r.param == CP_IN_SOLO) || (r.kind == CK_RETURN && r.param == CP_RTN_SOLO);
  if ((gCtlOutMutesOff && mute) || (gCtlOutSolosOff && solo)) return;
  for (int i = 0; i < r.length; ++i) {
    const int32_t c = r.codes[i];
    int32_t b = c;
    // Only the exact valueLow counts as off and sends midiLow; every other value sends midiHigh.
    if (c == -2) b = gEventValue == r.valueLow ? r.midiLow : r.midiHigh;
    else if (c == -0xE00) b = gHotStrip - gBankOffset == r.valueLow ? r.midiHigh : r.midiLow;
    else if (c == -0xF00 || c == -0x1000 || c == -0x2000) b = r.midiLow;
    Append(Port(), b);
  }
  Finish();
}

void BuildLiteral() {
  for (int i = 0; i < gActiveRule.length; ++i) Append(Port(), gActiveRule.codes[i]);
  Finish();
}

// Works out two candidates, a position p and a two-state value s, and lets the row's codes choose
// between them and add fixed offsets. The position is the converted value plus one, clamped to the
// rule's limits before any offset is added.
void BuildLedRing() {
  const MidiControlRow& r = gActiveRule;
  if (gCtlOutFadersOff && FaderRule(r)) return;
  const MidiTaperRule rule{r.kind, r.param, r.valueLow, r.valueHigh, r.midiLow, r.midiHigh};
  int32_t p = ParamToMidiValue(rule, gEventValue) + 1;
  const int32_t hi = Limit(r.midiHigh);
  if (p < r.midiLow) p = r.midiLow;
  if (p > hi) p = hi;
  const int32_t s = gEventValue == r.valueLow ? r.midiLow : r.midiHigh;
  int32_t d = 0;
  // The bounds are checked first because kind and param index gDefaultParams, and a rule may carry
  // kind -1 or a CTL code as its param. The extra 64 applies only when the value equals the
  // default for this mixer class.
  if (r.param >= 0 && r.param < PARAM_COUNT && r.kind >= CK_INPUT && r.kind <= CK_OUTPUT) {
    const int cls = gEventMixer == MIXER_FOH ? 0 : 1;
    if (gEventValue == gDefaultParams[cls][r.kind][r.param]) d = 64;
  }
  for (int i = 0; i < r.length; ++i) {
    const int32_t c = r.codes[i];
    int32_t b = c;
    switch (c) {
      case -2:
      case -0x500: b = p; break;
      // These cases store the sum back in p, so a later position code in the same row starts from
      // the raised value. With p at 5 and the parameter at its default, -0x200 sends 5 + 64 + 16 =
      // 85, and a following -0x500 sends 85 too. The s cases leave s unchanged.
      case -0x100: b = p = p + d; break;
      case -0x200: b = p = p + d + 16; break;
      case -0x300: b = p = p + d + 32; break;
      case -0x400: b = p = p + d + 48; break;
      case -0x600: b = p = p + 16; break;
      case -0x700: b = p = p + 32; break;
      case -0x800: b = p = p + 48; break;
      case -0x900: b = s; break;
      case -0xA00: b = s + 16; break;
      case -0xB00: b = s + 32; break;
      case -0xC00: b = s + 48; break;
      default: break;
    }
    Append(Port(), b);
  }
  Finish();
}

// The rule's bank field is the start index in gControllerText here, not a bank switch as in
// StripMatches. An index out of range starts at the last byte of the buffer.
void BuildTextFromBuffer() {
  const MidiControlRow& r = gActiveRule;
  size_t at = r.bank >= 0 && r.bank < static_cast<int32_t>(sizeof(gControllerText)) ? static_cast<size_t>(r.bank)
                                                                                      : sizeof(gControllerText) - 1;
  for (int i = 0; i < r.length; ++i) {
    const int32_t c = r.codes[i];
    if (c != -2 && c != -0xD00) {
      Append(Port(), c);
      continue;
    }
    char ch = at < sizeof(gControllerText) ? gControllerText[at] : '\0';
    // With midiHigh set, only digits are sent: "A12" from index 0 yields '1' and then '2'. The
    // index is tested before each read, so the scan stops at the buffer's end even without a
    // terminator.
    if (r.midiHigh != 0)
      while (ch != '\0' && (ch < '0' || ch > '9')) ch = ++at < sizeof(gControllerText) ? gControllerText[at] : '\0';
    // The end of the text ends the row, so codes after this point are not appended; what was built
    // so far still goes to Finish.
    if (ch == '\0') break;
    ++at;
    Append(Port(), c == -0xD00 ? ch + 64 : ch);
  }
  Finish();
}

// Sends a text centred in a field of midiLow characters through the rule's -2 codes.
void SendField(const char* text, bool underscores) {
  const MidiControlRow& r = gActiveRule;
  // A width outside 1 to 64 becomes 0, which keeps writes inside field; the rule then sends just
  // its literal codes.
  const int width = r.midiLow > 0 && r.midiLow <= 64 ? r.midiLow : 0;
  char field[65];
  const int len = static_cast<int>(std::strlen(text));
  // An odd remainder goes to the right: "Off" in width 6 gets one space before and two after. Text
  // longer than the width loses its end.
  const int pad = len < width ? (width - len) / 2 : 0;
  int n = 0;
  for (int i = 0; i < pad && n < width; ++i) field[n++] = ' ';
  for (int i = 0; i < len && n < width; ++i) field[n++] = text[i];
  while (n < width) field[n++] = ' ';
  int next = 0;
  for (int i = 0; i < r.length; ++i) {
    const int32_t c = r.codes[i];
    if (c != -2) {
      Append(Port(), c);
      continue;
    }
    // Surplus -2 codes send nothing, while literal codes after them are still appended.
    if (next >= width) continue;
    const char ch = field[next++];
    Append(Port(), underscores && ch == ' ' ? '_' : ch);
  }
  Finish();
}

// The strip comes from the rule, not from the event's channel, and is mapped through gStripOrder
// to find the label. The hot strip is already an absolute position; the other forms are shifted by
// gBankOffset.
void BuildChannelName() {
  const MidiControlRow& r = gActiveRule;
  const int m = gEventMixer >= 0 && gEventMixer < MIXER_COUNT ? gEventMixer : 0;
  int strip;
  if (r.strip == STRIP_HOT) strip = gHotStrip;
  else if (r.strip == STRIP_FIRST_RETURN) strip = gBankOffset + ChannelToStrip(m, gFirstReturn);
  else if (r.strip == STRIP_FIRST_OUTPUT) strip = gBankOffset + ChannelToStrip(m, gFirstOutput);
  else strip = gBankOffset + r.strip;
  if (strip < 0 || strip >= CHANNEL_COUNT) return;
  const int channel = gStripOrder[m][strip];
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  char text[LABEL_CHARS + 1] = "";
  const int slot = channel;
  if (slot < LABEL_SLOTS) std::snprintf(text, sizeof(text), "%.*s", LABEL_CHARS, gChannelLabels[m][slot]);
  // Falls back to a number when the label is empty, or always when midiHigh is set. Channel index
  // 4 becomes "05" if it is below gFirstReturn; the first return becomes "r01" and the first
  // output "o01", unless midiHigh asks for the plain number.
  if (text[0] == '\0' || r.midiHigh != 0) {
    if (channel < gFirstReturn) std::snprintf(text, sizeof(text), "%02u", static_cast<unsigned>(channel + 1));
    else if (r.midiHigh != 0) std::snprintf(text, sizeof(text), "%02u", static_cast<unsigned>(channel + 1));
    else if (channel < gFirstOutput) std::snprintf(text, sizeof(text), "r%02u", static_cast<unsigned>(channel - gFirstReturn + 1));
    else std::snprintf(text, sizeof(text), "o%02u", static_cast<unsigned>(channel - gFirstOutput + 1));
  }
  SendField(text, true);
}

void BuildPanText() {
  char name[32];
  if (gEventValue == 160) {
    SendField("0/0", false);
    return;
  }
  PanName(gEventValue, name, sizeof(name));
  if (gEventValue < 160) {
    // Skips the leading 0 to save a column, so "0/-20.00" is sent as "/-20.00".
    SendField(name + 1, false);
    return;
  }
  const int w = gActiveRule.midiLow;
  const int len = static_cast<int>(std::strlen(name));
  // Keeps the slash visible when the text is too wide. For "-20.00/0", width 6 puts a slash at
  // index 5 and SendField cuts the rest, giving "-20.0/"; at width 8 the slash is already second
  // to last, so the final 0 is dropped.
  if (w >= 2 && w - 1 < len + 1) {
    if (w - 2 < len && name[w - 2] == '/') name[w - 1 < len ? w - 1 : len] = '\0';
    else if (w - 1 < len) name[w - 1] = '/';
  }
  SendField(name, false);
}

void BuildOnOffText() { SendField(gEventValue == gActiveRule.valueLow ? "Off" : "On", true); }

// midiHigh selects the table and midiLow gives the width. A value without a name leaves the text
// empty, and SendField then sends blanks.
void BuildValueName() {
  char text[64];
  ValueName(gActiveRule.midiHigh, gEventValue, text, sizeof(text));
  SendField(text, false);
}

void BuildNibbleValue() {
  const int32_t v = ScaledValue(gEventValue);
  for (int i = 0; i < gActiveRule.length; ++i) {
    const int32_t c = gActiveRule.codes[i];
    // Puts highNibble above the value: nibble 3 with value 5 gives 0x35. The value is not masked,
    // so the rule's midiHigh has to keep it at 15 or less for the nibbles to stay separate.
    Append(Port(), c == -0x3000 ? (v | (gActiveRule.highNibble << 4)) : c);
  }
  Finish();
}

// Builds no bytes itself but posts a refresh of the bank window. Queued events run after the
// current one; in immediate mode they re-enter RunControlOut on this thread, which a critical
// section permits its owner to do.
void BuildRefresh() { RefreshControllerStrips(-1, -1, 0); }

using Builder = void (*)();
// Indexed by the rule's handler number, so the order here is part of the rule format.
constexpr Builder kBuilders[11] = {BuildScaledValue, BuildSwitchByte, BuildLiteral,  BuildLedRing,
                                   BuildTextFromBuffer, BuildChannelName, BuildPanText, BuildOnOffText,
                                   BuildValueName, BuildNibbleValue, BuildRefresh};

void RunBuilder(int i) {
  gActiveRule = gControlOutRows[i];
  // Bounds length by the size of the codes array, which the builders index without a check of
  // their own.
  if (gActiveRule.length <= 0 || gActiveRule.length > MIDI_ROW_CODES) return;
  if (gActiveRule.handler >= 0 && gActiveRule.handler <= 10) kBuilders[gActiveRule.handler]();
}

// A nonzero bank makes the rule follow the bank window: strip 2 with gBankOffset 8 matches event
// strip 10. For the hot strip the shift is subtracted and then added back, so the comparison is
// with gHotStrip itself.
bool StripMatches(const MidiControlRow& r, int mixer, int eventStrip) {
  if (r.strip == STRIP_ANY) return true;
  const int shift = r.bank != 0 ? gBankOffset : 0;
  int strip = r.strip;
  if (strip == STRIP_FIRST_RETURN) strip = ChannelToStrip(mixer, gFirstReturn);
  else if (strip == STRIP_FIRST_OUTPUT) strip = ChannelToStrip(mixer, gFirstOutput);
  else if (strip == STRIP_HOT) strip = gHotStrip - shift;
  return shift + strip == eventStrip;
}

}  // namespace

void RunControlOut(uint32_t mixerChannel, uint32_t parameterValue) {
  EnterCriticalSection(&gControlOutLock);
  const int mixer = static_cast<int>(mixerChannel >> 16);
  int channel = static_cast<int16_t>(mixerChannel & 0xFFFF);
  const int code = static_cast<int>(parameterValue >> 16);
  const int32_t value = static_cast<int16_t>(parameterValue & 0xFFFF);
  // Only the current mixer's events produce output, so an event queued before a mixer change is
  // dropped here.
  if (mixer != gCurrentMixer || mixer < 0 || mixer >= MIXER_COUNT) {
    LeaveCriticalSection(&gControlOutLock);
    return;
  }
  // Channel -1 means the channel on the hot strip, looked up when the event runs rather than when
  // it was posted; channel 0 stands in if the hot strip is out of range.
  if (channel == -1) channel = gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gStripOrder[mixer][gHotStrip] : 0;
  const bool channelOk = channel >= 0 && channel < CHANNEL_COUNT;
  const int kind = channelOk ? gChannelKind[channel] : -1;
  const int eventStrip = channelOk ? ChannelToStrip(mixer, channel) : -1;
  int i = 0;
  // A row of length -1 ends the table early.
  while (i < MIDI_CONTROL_ROWS && gControlOutRows[i].length != -1) {
    const MidiControlRow& r = gControlOutRows[i];
    if ((r.kind != -1 && r.kind != kind) || r.param != code || !MidiRowConditionHolds(r, true) ||
        !StripMatches(r, mixer, eventStrip)) {
      ++i;
      continue;
    }
    gEventMixer = mixer;
    gEventChannel = channel;
    gEventCode = code;
    gEventValue = value;
    bool resume = false;
    // Rows reached through a NEXT chain run without being matched. If row 4 has CONT_NEXT_KEEP and
    // row 5 has CONT_RESUME_SEND, both run for one event and matching starts again at row 6.
    for (;;) {
      RunBuilder(i);
      // Read from the table because a nested run started by BuildRefresh can replace gActiveRule.
      const int32_t chain = gControlOutRows[i].chain;
      ++i;
      if (i >= MIDI_CONTROL_ROWS || gControlOutRows[i].length == -1) break;
      if (chain == CONT_NEXT_SEND || chain == CONT_NEXT_KEEP) continue;
      resume = chain == CONT_RESUME_SEND || chain == CONT_RESUME_KEEP;
      break;
    }
    // Without a RESUME chain the first match ends the search, so row order decides which rule
    // wins.
    if (!resume) break;
  }
  LeaveCriticalSection(&gControlOutLock);
}

// Reads both rule tables, so its results hold only until either table changes. The strip count
// comes from the first control-in row's bank field, or is 0 if that table is empty, and the first
// meter rule's condLow seeds gPreviousControllerPage.
void DetectControlOutMeterEvent() {
  gControllerStripCount = gControlInRows[0].length != -1 ? gControlInRows[0].bank : 0;
  gControlOutUsesMeter = 0;
  for (int i = 0; i < MIDI_CONTROL_ROWS && gControlOutRows[i].length != -1; ++i) {
    if (gControlOutRows[i].param != CTL_METER) continue;
    if (!gControlOutUsesMeter) gPreviousControllerPage = gControlOutRows[i].condLow;
    gControlOutUsesMeter = 1;
    break;
  }
}
