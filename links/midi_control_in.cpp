// MIDI-control input: the input callbacks store each message into their port's ring and wake
// the input thread, which takes out what the pre-scan filters, matches the unread bytes against
// the control-in rows, resolves the strips a row targets and runs the row's action.
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "links/midi_control.h"
#include "model/model.h"

// One ring per port: the callback's store moves only writeIndex and the parser moves only
// readIndex, so neither side needs a lock.
MidiInPort gMidiInPorts[MIDI_CONTROL_PORTS];
HMIDIIN hMidiIn[MIDI_CONTROL_PORTS] = {};
int32_t gMidiInSuppress = 0;
MidiControlRow gMatchedRow = BlankMidiControlRow();
// Set afresh for each matching row before its action runs; -1 in gDataA or gDataB means the
// pattern held no such data code.
int32_t gDataA = -1, gDataB = -1, gReleaseLatches = 0, gNoCommand = 0, gMatchConsumed = 0;

namespace {

// The acquire load pairs with the release store below: whoever sees a new index also sees the ring
// bytes written before it.
uint32_t LoadIndex(const uint32_t& i) { return __atomic_load_n(&i, __ATOMIC_ACQUIRE); }
void StoreIndex(uint32_t& i, uint32_t v) { __atomic_store_n(&i, v, __ATOMIC_RELEASE); }

// Bytes past the read index that a sysex still being skipped covers (set when an unmatched
// exclusive was dropped before its end had arrived).
int32_t gSkippingSysex[MIDI_CONTROL_PORTS] = {};

// Callers may pass an index beyond the ring's end; the modulo wraps it.
uint8_t RingByte(const MidiInPort& p, uint32_t index) { return p.ring[index % MIDI_RING_SIZE]; }

void Advance(int port, uint32_t count) {
  MidiInPort& p = gMidiInPorts[port];
  // Wraps at the ring size: from 3070, an advance of 3 gives 1.
  StoreIndex(p.readIndex, (LoadIndex(p.readIndex) + count) % MIDI_RING_SIZE);
}

void Wake() {
  if (gMidiControlInThread) ResumeThread(gMidiControlInThread);
}

void InProc(int port, HANDLE device, UINT message, DWORD_PTR p1, DWORD_PTR p2) {
  // Leaves before any work, so a long buffer that comes back while this is set is not queued
  // again.
  if (__atomic_load_n(&gMidiInSuppress, __ATOMIC_ACQUIRE)) return;
  if (message == MIM_DATA) {
    const uint8_t status = static_cast<uint8_t>(p1 & 0xFF);
    // Active sensing repeats constantly and carries no control data, so it never takes up ring
    // space.
    if (status == 0xFE) return;
    if (status == 0xF1) {
      // Quarter frames stay out of the ring; they are passed on only when this port's device is
      // also the open timecode input.
      if (gMtcIn != nullptr && reinterpret_cast<HANDLE>(gMtcIn) == device) AssembleMtcQuarterFrame(p1, p2);
      return;
    }
    // Three bytes are stored even for a two-byte message, so the reader can step over any stored
    // short message by 3. A p1 of 0x007F07B0 becomes B0 07 7F.
    const uint8_t bytes[3] = {status, static_cast<uint8_t>((p1 >> 8) & 0xFF), static_cast<uint8_t>((p1 >> 16) & 0xFF)};
    StoreMidiRingBytes(port, bytes, 3);
    Wake();
  } else if (message == MIM_LONGDATA) {
    auto* h = reinterpret_cast<MIDIHDR*>(p1);
    if (h == nullptr) return;
    const uint32_t n = h->dwBytesRecorded <= h->dwBufferLength ? h->dwBytesRecorded : h->dwBufferLength;
    if (n > 0) {
      StoreMidiRingBytes(port, reinterpret_cast<const uint8_t*>(h->lpData), n);
      Wake();
    }
    // Requeued only after the bytes are copied, since the driver may refill the buffer at once. An
    // empty buffer is requeued too.
    if (hMidiIn[port]) midiInAddBuffer(hMidiIn[port], h, sizeof(MIDIHDR));
  }
}

// The MIDI length of the unmatched message at the read index: 3 for a stored short message,
// up to and including F7 for an exclusive (0 when its end has not arrived), 1 for a stray byte.
uint32_t UnmatchedLength(int port, uint32_t available) {
  const MidiInPort& p = gMidiInPorts[port];
  const uint32_t r = LoadIndex(p.readIndex);
  const uint8_t status = RingByte(p, r);
  if (status == 0xF0) {
    for (uint32_t i = 1; i < available; ++i) {
      const uint8_t b = RingByte(p, r + i);
      if (b == 0xF7) return i + 1;
      // Bytes from F8 up are real-time messages, which may stand inside an exclusive and do not
      // end it. Returning i leaves the new status unread as the start of the next message.
      if (b >= 0x80 && b < 0xF8) return i;  // cut short by another status
    }
    return 0;
  }
  if (status < 0x80 || status == 0xF7) return 1;
  return available < 3 ? available : 3;
}

// Skips the rest of an exclusive dropped before its end; true while bytes remain to skip.
void SkipDroppedSysex(int port) {
  MidiInPort& p = gMidiInPorts[port];
  while (gSkippingSysex[port] && MidiRingAvailable(port) > 0) {
    const uint8_t b = RingByte(p, LoadIndex(p.readIndex));
    if (b >= 0x80 && b != 0xF7 && b < 0xF8) {  // a new message: the exclusive ended unseen
      gSkippingSysex[port] = 0;
      break;
    }
    // The closing F7 is consumed along with the rest, while a new status byte above is left in
    // place for matching.
    Advance(port, 1);
    if (b == 0xF7) gSkippingSysex[port] = 0;
  }
}

}  // namespace

void StoreMidiRingBytes(int port, const uint8_t* bytes, uint32_t count) {
  if (port < 0 || port >= MIDI_CONTROL_PORTS) return;
  MidiInPort& p = gMidiInPorts[port];
  const uint32_t w = LoadIndex(p.writeIndex);
  const uint32_t r = LoadIndex(p.readIndex);
  const uint32_t used = (w + MIDI_RING_SIZE - r) % MIDI_RING_SIZE;
  // One byte always stays free, because equal indexes mean an empty ring: at most 3071 bytes can
  // wait.
  if (count > MIDI_RING_SIZE - 1 - used) return;  // full: the newest message is dropped whole
  for (uint32_t i = 0; i < count; ++i) p.ring[(w + i) % MIDI_RING_SIZE] = bytes[i];
  // Published last, so the reader never sees an index that covers unwritten bytes.
  StoreIndex(p.writeIndex, (w + count) % MIDI_RING_SIZE);
}

uint32_t MidiRingAvailable(int port) {
  const MidiInPort& p = gMidiInPorts[port];
  const uint32_t w = LoadIndex(p.writeIndex), r = LoadIndex(p.readIndex);
  // With the write index wrapped to 2 and the read index at 3070, this gives 3072 - 3070 + 2 = 4.
  return w >= r ? w - r : MIDI_RING_SIZE - r + w;
}

// The port number is fixed by which callback a device was opened with; the instance value is
// ignored.
void CALLBACK MidiControlInProc(HANDLE d, UINT m, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2) { InProc(0, d, m, p1, p2); }
void CALLBACK MidiControlInProc2(HANDLE d, UINT m, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2) { InProc(1, d, m, p1, p2); }
void CALLBACK MidiControlInProc3(HANDLE d, UINT m, DWORD_PTR, DWORD_PTR p1, DWORD_PTR p2) { InProc(2, d, m, p1, p2); }

// Works only from the head of the ring and stops at the first message it does not take, so a
// filtered message behind another is removed on a later pass.
void ScanMidiControlRing(int port) {
  MidiInPort& p = gMidiInPorts[port];
  while (MidiRingAvailable(port) >= 3) {
    const uint32_t r = LoadIndex(p.readIndex);
    const uint8_t status = RingByte(p, r);
    const uint8_t type = status & 0xF0;
    bool consume = false;
    if (status >= 0xF0) {
      consume = false;
    } else if (type == 0xB0) {
      consume = RingByte(p, r + 1) == 98 && !gCtlInBankChangeOff;
    } else if (type == 0x90 || type == 0x80) {
      const int ch = status & 0x0F;
      consume = gNoteFilterOn && (ch == gNoteFilterChannel || ch == 0);
    }
    if (!consume) return;
    Advance(port, 3);
  }
}

int ResolveMidiStrip(const MidiControlRow& row) {
  int strip = row.strip;
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  // The hot strip is already absolute, so it returns before the bank offset could shift it.
  if (strip == STRIP_HOT) return gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gHotStrip : 0;
  if (strip == STRIP_FIRST_RETURN) strip = ChannelToStrip(m, gFirstReturn);
  else if (strip == STRIP_FIRST_OUTPUT) strip = ChannelToStrip(m, gFirstOutput);
  // Any negative code still left, STRIP_ANY included, falls to strip 0.
  if (strip < 0) strip = 0;
  // Strip 5 with a bank offset of 16 targets 21; a sum past the last strip is held at the last
  // one.
  if (row.bank != 0) strip += gBankOffset;
  return strip > CHANNEL_COUNT - 1 ? CHANNEL_COUNT - 1 : strip;
}

void ResolveMidiTargetChannels() {
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  BuildGangList(gStripOrder[m][ResolveMidiStrip(gMatchedRow)]);
}

// Extends the list ResolveMidiTargetChannels has just built, so it must run after it.
void ExpandMidiTargetGroups() {
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  ExtendGangForOutputMaster(gStripOrder[m][ResolveMidiStrip(gMatchedRow)], gMatchedRow.param);
}

// Handles one message per pass until the ring is empty or the bytes left may be the start of a
// longer pattern. Rows are tried in table order, so an earlier row has the first claim on a
// message.
void ParseMidiControlInput(int port) {
  if (port < 0 || port >= MIDI_CONTROL_PORTS || !gMidiControlInActive) return;
  MidiInPort& p = gMidiInPorts[port];
  for (;;) {
    // Must come before the scan and the matching, or the tail of a dropped exclusive would be read
    // as messages.
    SkipDroppedSysex(port);
    ScanMidiControlRing(port);
    const uint32_t available = MidiRingAvailable(port);
    if (available == 0 || gSkippingSysex[port]) return;
    const uint32_t r = LoadIndex(p.readIndex);
    bool waiting = false;
    bool advanced = false;
    for (int i = 0; i < MIDI_CONTROL_ROWS; ++i) {
      const MidiControlRow& row = gControlInRows[i];
      if (row.length == -1) break;
      if (row.length <= 0 || row.length > MIDI_ROW_CODES) continue;
      if (static_cast<uint32_t>(row.length) > available) {
        // Too few bytes to decide this row; if no other row takes them, they stay in the ring
        // until more arrive.
        waiting = true;
        continue;
      }
      if ((row.port == -1 ? 0 : row.port) != port) continue;
      if (!MidiRowConditionHolds(row, false)) continue;
      int32_t a = -1, b = -1;
      bool ok = true;
      for (int k = 0; k < row.length && ok; ++k) {
        const uint8_t byte = RingByte(p, r + static_cast<uint32_t>(k));
        switch (row.codes[k]) {
          case MIDIPAT_END: break;
          case MIDIPAT_DATA_A: a = byte; break;
          case MIDIPAT_DATA_B: b = byte; break;
          // Turns a two's-complement step into a value centred on 64: 1 gives 65, 127 gives 63.
          case MIDIPAT_RELATIVE: a = (byte + 64) % 128; break;
          default: ok = row.codes[k] == byte; break;
        }
      }
      if (!ok) continue;
      bool release = false, noCommand = false, continuing = false;
      // Codes after the pattern are conditions and flags, read up to the first MIDIPAT_END; a
      // pattern filling all the codes has none.
      for (int k = row.length; k < MIDI_ROW_CODES && ok; ++k) {
        const int32_t c = row.codes[k];
        if (c == MIDIPAT_END) break;
        switch (c) {
          case MIDIPAT_NEED_LATCH_1: ok = gControllerLatch1 != 0; break;
          case MIDIPAT_NEED_LATCH_2: ok = gControllerLatch2 != 0; break;
          case MIDIPAT_NEED_LATCH_3: ok = gControllerLatch3 != 0; break;
          case MIDIPAT_NEED_CLEAR_1: ok = gControllerLatch1 == 0; break;
          case MIDIPAT_NEED_CLEAR_2: ok = gControllerLatch2 == 0; break;
          case MIDIPAT_NEED_CLEAR_3: ok = gControllerLatch3 == 0; break;
          case MIDIPAT_NEED_MESSAGE_BOX: ok = gMessageBoxOpen != 0; break;
          case MIDIPAT_NEED_RESERVED: ok = false; break;
          case MIDIPAT_RELEASE_LATCHES: release = true; break;
          case MIDIPAT_NO_COMMAND: noCommand = true; break;
          // Takes effect at once: a later code in the same row sees the latch set, and it stays
          // set even if that code then fails the row.
          case MIDIPAT_SET_LATCH_1: gControllerLatch1 = 1; break;
          case MIDIPAT_SET_LATCH_2: gControllerLatch2 = 1; break;
          case MIDIPAT_SET_LATCH_3: gControllerLatch3 = 1; break;
          case MIDIPAT_CONTINUE: continuing = true; break;
          default: break;
        }
      }
      if (!ok) continue;
      gDataA = a;
      gDataB = b;
      gReleaseLatches = release ? 1 : 0;
      gNoCommand = noCommand ? 1 : 0;
      // Cleared before the action, so the row counts as taking the message only if this becomes
      // nonzero while it runs. In remote mode no action runs and it stays 0.
      gMatchConsumed = 0;
      gMatchedRow = row;
      if (gNetworkMode != NET_MODE_REMOTE) {
        ResolveMidiTargetChannels();
        ExpandMidiTargetGroups();
        RunMidiAction(row.handler);
        // Emptied after each action so that its targets do not carry over to the next.
        gGangCount = 0;
        gGangList[0] = -1;
        gGangOutputMaster = 0;
      }
      // The read index has not moved, so the following rows are matched against the same bytes.
      if (continuing || !gMatchConsumed) continue;
      // Steps by the pattern's length, not the message's: a two-byte row matching C0 05 00 leaves
      // the 00 for the next pass.
      Advance(port, static_cast<uint32_t>(row.length));
      advanced = true;
      break;
    }
    if (advanced) continue;
    if (waiting) return;
    // No row takes the message: it is dropped by its own length.
    uint32_t drop = UnmatchedLength(port, available);
    if (drop == 0) {  // an exclusive whose end has not arrived: skip it as it comes
      // A 40-byte exclusive comes in 16-byte buffers; if only the first has arrived, its 16 bytes
      // go now and SkipDroppedSysex removes the other 24 up to F7.
      drop = available;
      gSkippingSysex[port] = 1;
    }
    Advance(port, drop);
  }
}
