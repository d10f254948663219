// MIDI devices: virtual loopback pairs carry short, running-status, real-time and system
// exclusive traffic byte-exact into the input callback; reset returns the queued buffers; a far
// end in another process takes the pair's place; the sequencer connects two ports where the
// machine has one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32.h"
#include "win32_midi_testing.h"

namespace {

// Four fixture tests and one sequencer test push MIDI bytes out of one device and check what comes
// back at an input. Data runs from midiOutShortMsg or SendLong through the device pair to
// Callback, which turns each data message into an Event and appends it to the Recorder whose
// address was given to midiInOpen. The test thread polls with WaitFor, then compares a copy
// obtained from Take. The mutex in Recorder guards the event list between the two sides. Long
// messages need prepared, queued buffers before the input starts, and the input must be reset
// before they are unprepared and it is closed.
struct Event {
  UINT message;
  DWORD data;                // MIM_DATA: the message
  std::vector<BYTE> bytes;   // MIM_LONGDATA: the buffer's recorded bytes
  MIDIHDR* header;
};

// Shared between the callback and the test thread. Its address is the callback's instance value,
// so it must outlive the open input. Take returns a copy, so later events cannot change what a
// test is comparing.
struct Recorder {
  std::mutex m;
  std::vector<Event> events;
  bool requeue = false;
  HMIDIIN in = nullptr;
  std::vector<Event> Take() {
    std::lock_guard<std::mutex> g(m);
    return events;
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(m);
    return events.size();
  }
};

void CALLBACK Callback(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  auto* r = reinterpret_cast<Recorder*>(instance);
  // Other notifications, such as the open and close messages, would upset the exact event counts,
  // so they are dropped.
  if (message != MIM_DATA && message != MIM_LONGDATA) return;
  Event e{message, 0, {}, nullptr};
  if (message == MIM_DATA) e.data = static_cast<DWORD>(p1);
  else {
    e.header = reinterpret_cast<MIDIHDR*>(p1);
    // Copied before the header can be queued again. Once it is, new input may overwrite the
    // buffer, and only this copy still shows what was delivered.
    e.bytes.assign(e.header->lpData, e.header->lpData + e.header->dwBytesRecorded);
  }
  std::lock_guard<std::mutex> g(r->m);
  r->events.push_back(e);
  // Requeueing happens after the event is stored and puts the same header at the input's disposal
  // again, so a few buffers can serve a long stream. It needs r->in, which SetUp fills before
  // midiInStart.
  if (message == MIM_LONGDATA && r->requeue) midiInAddBuffer(r->in, e.header, sizeof(MIDIHDR));
}

// Polls every 5 ms, so the default of 3000 ms allows 600 sleeps. True means at least count events.
// More may have arrived, so tests that need an exact number check the size afterwards.
bool WaitFor(Recorder& r, size_t count, int ms = 3000) {
  for (int i = 0; i < ms / 5 && r.Count() < count; ++i) Sleep(5);
  return r.Count() >= count;
}

// Compares whole names and returns the first matching index, or -1 when no device has the name.
// Index 0 is a valid result, which is why SetUp checks for >= 0.
int FindDevice(bool input, const char* name) {
  const UINT n = input ? midiInGetNumDevs() : midiOutGetNumDevs();
  for (UINT i = 0; i < n; ++i) {
    char got[32] = {};
    if (input) {
      MIDIINCAPSA caps;
      midiInGetDevCaps(i, &caps, sizeof caps);
      std::strcpy(got, caps.szPname);
    } else {
      MIDIOUTCAPSA caps;
      midiOutGetDevCaps(i, &caps, sizeof caps);
      std::strcpy(got, caps.szPname);
    }
    if (std::strcmp(got, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

class MidiLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kuv-midi-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    // Both variables are set before MidiRefreshDevices, and device indexes are looked up only
    // after it, because a refresh may change the list.
    setenv("KUV_MIDI_DIR", dir.c_str(), 1);
    setenv("KUV_VIRTUAL_MIDI", "3", 1);
    MidiRefreshDevices();
    const int inId = FindDevice(true, "Virtual MIDI In 2");
    const int outId = FindDevice(false, "Virtual MIDI Out 2");
    ASSERT_GE(inId, 0);
    ASSERT_GE(outId, 0);
    ASSERT_EQ(midiInOpen(&in, inId, reinterpret_cast<DWORD_PTR>(Callback), reinterpret_cast<DWORD_PTR>(&rec),
                         CALLBACK_FUNCTION), MMSYSERR_NOERROR);
    rec.in = in;
    ASSERT_EQ(midiOutOpen(&out, outId, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // Four buffers of 16 bytes each are queued before the start. The small size lets a 32-byte
    // message span two of them.
    for (int i = 0; i < 4; ++i) {
      hdr[i] = MIDIHDR{};
      hdr[i].lpData = data[i];
      hdr[i].dwBufferLength = 16;
      ASSERT_EQ(midiInPrepareHeader(in, &hdr[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
      ASSERT_EQ(midiInAddBuffer(in, &hdr[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
  }
  // Also runs when an assertion in SetUp failed, hence the null checks on both handles.
  void TearDown() override {
    if (in) {
      // Reset hands queued buffers back through the callback. With requeue still set, the callback
      // would add them again, and unprepare and close refuse buffers that are in the queue.
      rec.requeue = false;
      midiInReset(in);
      for (auto& h : hdr) midiInUnprepareHeader(in, &h, sizeof(MIDIHDR));
      EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    }
    if (out) midiOutClose(out);
    std::filesystem::remove_all(dir);
  }
  // The header and bytes live on this stack frame, so the send must be finished on return; the
  // MHDR_DONE check holds midiOutLongMsg to that. A failed ASSERT leaves only this helper, not the
  // calling test.
  void SendLong(std::vector<BYTE> bytes) {
    MIDIHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(bytes.data());
    h.dwBufferLength = static_cast<DWORD>(bytes.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(out, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_TRUE(h.dwFlags & MHDR_DONE);
    midiOutUnprepareHeader(out, &h, sizeof h);
  }
  std::filesystem::path dir;
  Recorder rec;
  HMIDIIN in = nullptr;
  HMIDIOUT out = nullptr;
  MIDIHDR hdr[4];
  char data[4][16];
};

TEST_F(MidiLoopback, ShortRunningStatusAndRealTimeMessagesArriveExpanded) {
  // Short messages are packed with the status in the low byte: 0x00403C90 is sent as 90 3C 40.
  ASSERT_EQ(midiOutShortMsg(out, 0x00403C90), MMSYSERR_NOERROR);
  ASSERT_EQ(midiOutShortMsg(out, 0x000005C0), MMSYSERR_NOERROR);  // two bytes go out
  EXPECT_EQ(midiOutShortMsg(out, 0x00000040), MMSYSERR_INVALPARAM);  // no status
  // Running status, a clock byte inside a message, a data byte without status, a channel
  // pressure, song position and a tune request.
  SendLong({0xB0, 0x07, 0x64, 0x0A, 0xF8, 0x40, 0xD3, 0x22, 0xF2, 0x01, 0x02, 0x11, 0xF6});
  ASSERT_TRUE(WaitFor(rec, 8));
  // Two short messages plus six from the long buffer. F8 is delivered before the message it
  // interrupts, and 0A 40 regains status B0 to become 0x00400AB0. The lone 0x11 yields nothing,
  // because F2 ended the running status.
  const std::vector<DWORD> want = {0x00403C90, 0x000005C0, 0x006407B0, 0xF8, 0x00400AB0, 0x000022D3, 0x000201F2, 0xF6};
  auto events = rec.Take();
  ASSERT_EQ(events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(events[i].message, static_cast<UINT>(MIM_DATA));
    EXPECT_EQ(events[i].data, want[i]) << i;
  }
}

TEST_F(MidiLoopback, SystemExclusiveFillsTheQueuedBuffersInOrder) {
  rec.requeue = true;
  std::vector<BYTE> sysex = {0xF0};
  for (int i = 0; i < 30; ++i) sysex.push_back(static_cast<BYTE>(i));
  sysex.push_back(0xF7);
  SendLong(sysex);                           // 32 bytes: two full buffers
  SendLong({0xF0, 0x01, 0x02, 0x90, 0x3C, 0x00});  // cut short by a note: a partial buffer, then the note
  ASSERT_TRUE(WaitFor(rec, 4));
  auto e = rec.Take();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].bytes, std::vector<BYTE>(sysex.begin(), sysex.begin() + 16));
  EXPECT_EQ(e[1].bytes, std::vector<BYTE>(sysex.begin() + 16, sysex.end()));
  // The status byte 0x90 ends the exclusive message without an F7. The buffer comes back with 3 of
  // its 16 bytes used, and 0x90 begins the next event instead.
  EXPECT_EQ(e[2].bytes, (std::vector<BYTE>{0xF0, 0x01, 0x02}));
  EXPECT_EQ(e[3].message, static_cast<UINT>(MIM_DATA));
  EXPECT_EQ(e[3].data, 0x00003C90u);
}

TEST_F(MidiLoopback, ResetReturnsEveryQueuedBufferAndStopsDelivery) {
  ASSERT_EQ(midiInReset(in), MMSYSERR_NOERROR);
  // Read without waiting: reset must have made all four callbacks by the time it returns, in the
  // order the buffers were queued.
  auto e = rec.Take();
  ASSERT_EQ(e.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].message, static_cast<UINT>(MIM_LONGDATA));
    EXPECT_EQ(e[i].header, &hdr[i]);
    EXPECT_TRUE(hdr[i].dwFlags & MHDR_DONE);
    EXPECT_FALSE(hdr[i].dwFlags & MHDR_INQUEUE);
  }
  midiOutShortMsg(out, 0x00403C90);
  Sleep(50);
  EXPECT_EQ(rec.Count(), 4u);  // not started: nothing arrives
  // The address of a live object that is no MIDI input must be rejected as a handle.
  EXPECT_EQ(midiInClose(reinterpret_cast<HMIDIIN>(&rec)), MMSYSERR_INVALHANDLE);
}

TEST_F(MidiLoopback, AFarEndInAnotherProcessTakesThePairsPlace) {
  const std::string report = (dir / "report.txt").string();
  // The command line is a mutable string because CreateProcess takes a writable buffer. The quotes
  // keep paths with spaces as single arguments.
  std::string line = std::string("\"") + KUV_MIDI_SURFACE + "\" 1 \"" + report + "\" 10 echo";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // Clock bytes until the peer reports one: then the pair plays to it.
  bool through = false;
  // Up to 500 rounds of 10 ms, about 5 seconds. A report that does not exist yet reads as empty
  // text, so the loop simply goes on.
  for (int i = 0; i < 500 && !through; ++i) {
    midiOutShortMsg(out, 0xF8);
    Sleep(10);
    std::ifstream f(report);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    through = text.find("F8") != std::string::npos;
  }
  ASSERT_TRUE(through);
  Sleep(50);
  {
    // The pause lets echoes of the clock bytes arrive, and the clear then removes them so that the
    // next events are the ones under test. The lock is needed because the callback may still be
    // appending.
    std::lock_guard<std::mutex> g(rec.m);
    rec.events.clear();
  }
  midiOutShortMsg(out, 0x00207FB1);
  SendLong({0xF0, 0x7E, 0x01, 0xF7});
  ASSERT_TRUE(WaitFor(rec, 2, 5000));
  auto e = rec.Take();
  while (!e.empty() && e[0].data == 0xF8) e.erase(e.begin());  // echoes of the last clock bytes
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0].data, 0x00207FB1u);
  EXPECT_EQ(e[1].bytes, (std::vector<BYTE>{0xF0, 0x7E, 0x01, 0xF7}));
  TerminateProcess(pi.hProcess, 0);
  // Waits for the peer to end before TearDown deletes the folder holding its report.
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

TEST(MidiSequencer, ConnectsAPortPairThroughTheSequencer) {
  char reason[128];
  if (!MidiSequencerAvailable(reason, sizeof reason)) GTEST_SKIP() << reason;
  // The kernel's through port plays back what it is sent.
  int inId = -1, outId = -1;
  for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
    MIDIINCAPSA c;
    midiInGetDevCaps(i, &c, sizeof c);
    // The inId < 0 test keeps the first matching port when several names contain the text.
    if (std::strstr(c.szPname, "Midi Through") && inId < 0) inId = static_cast<int>(i);
  }
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPSA c;
    midiOutGetDevCaps(i, &c, sizeof c);
    if (std::strstr(c.szPname, "Midi Through") && outId < 0) outId = static_cast<int>(i);
  }
  if (inId < 0 || outId < 0) GTEST_SKIP() << "the sequencer has no through port";
  Recorder r;
  HMIDIIN in = nullptr;
  HMIDIOUT out = nullptr;
  // Called right before each open, so the input and the output get different port names.
  MidiSetNextPortName("Midi-Ctrl In 1");
  ASSERT_EQ(midiInOpen(&in, inId, reinterpret_cast<DWORD_PTR>(Callback), reinterpret_cast<DWORD_PTR>(&r), CALLBACK_FUNCTION), 0u);
  MidiSetNextPortName("Midi-Ctrl Out 1");
  ASSERT_EQ(midiOutOpen(&out, outId, 0, 0, CALLBACK_NULL), 0u);
  midiInStart(in);
  midiOutShortMsg(out, 0x00403C90);
  EXPECT_TRUE(WaitFor(r, 1));
  // WaitFor is only an EXPECT, so a timeout gets here with an empty list. The check avoids
  // indexing it and lets the handles be closed before r goes out of scope.
  if (r.Count() > 0) {
    EXPECT_EQ(r.Take()[0].data, 0x00403C90u);
  }
  midiInReset(in);
  midiInClose(in);
  midiOutClose(out);
}

}  // namespace
