// The MIDI device calls: the device list, open inputs with their delivery threads and queued
// system exclusive buffers, and open outputs.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "midi/midi_internal.h"
#include "win32_midi_testing.h"
#include "win32_window.h"

namespace kuv::midi {
namespace {

// Implements the winmm-style MIDI calls over two backends chosen by each device's backend field.
// An arriving byte goes through PushInputBytes into the port's queue, the port's InputThread takes
// the queue in chunks, and Deliver runs the parser, which leads to MIM_DATA callbacks or fills
// queued buffers that ReturnBuffer hands back. Output runs on the caller's thread through
// SendBytes straight into the backend. Handles are port pointers, checked against the live port
// lists before use. Locks are taken in the order deliver, then the port's m, and the device list
// must exist before a device number means anything.
constexpr uint32_t IN_MAGIC = 0x4D494449;   // "MIDI"
constexpr uint32_t OUT_MAGIC = 0x4D49444F;  // "MIDO"

// Not recursive, so EnsureList must be called before a function takes it. While the list is built
// it is held across SeqList, which takes the sequencer's lock; code holding that lock must not ask
// for this one.
std::mutex gListLock;  // the device list and the live ports
bool gListBuilt = false;
std::vector<Device> gInputs, gOutputs;
std::vector<InPort*> gInPorts;
std::vector<OutPort*> gOutPorts;
// Per thread, so a name set on one thread cannot be picked up by an open on another.
thread_local std::string tNextPortName;

// Sequencer devices come first and virtual ones after them, so device numbers depend on what is
// connected: with 3 sequencer inputs and 2 pairs, the virtual inputs are devices 3 and 4. An open
// port keeps its own copy of its Device and is not renumbered by a rebuild.
void BuildListLocked() {
  gInputs.clear();
  gOutputs.clear();
  SeqList(&gInputs, &gOutputs);
  const int pairs = VirtualPairCount();
  for (int k = 0; k < pairs; ++k) {
    Device d;
    d.backend = MB_VIRTUAL;
    d.index = k;
    d.name = "Virtual MIDI In " + std::to_string(k + 1);
    gInputs.push_back(d);
    d.name = "Virtual MIDI Out " + std::to_string(k + 1);
    gOutputs.push_back(d);
  }
  // Cut to 31 characters so that a name and its terminator fit the caps structures.
  for (Device& d : gInputs) d.name = d.name.substr(0, 31);
  for (Device& d : gOutputs) d.name = d.name.substr(0, 31);
  gListBuilt = true;
}

int PairsFromSettings() {
  const char* v = std::getenv("KUV_VIRTUAL_MIDI");
  // Unset gives 2 pairs, "40" gives 16, "-3" gives 0, and text that is no number also gives 0.
  return std::clamp(v ? std::atoi(v) : 2, 0, 16);
}

// Builds the list on first use only. Later changes among the sequencer's clients stay unseen until
// MidiRefreshDevices.
void EnsureList() {
  std::lock_guard<std::mutex> g(gListLock);
  if (gListBuilt) return;
  VirtualInit(PairsFromSettings());
  BuildListLocked();
}

// Compares the handle with the live ports first and reads magic only on a match, so a closed or
// made-up handle is rejected without being dereferenced.
InPort* LookupIn(HMIDIIN h) {
  std::lock_guard<std::mutex> g(gListLock);
  for (InPort* p : gInPorts)
    if (p == reinterpret_cast<InPort*>(h) && p->magic == IN_MAGIC) return p;
  return nullptr;
}

OutPort* LookupOut(HMIDIOUT h) {
  std::lock_guard<std::mutex> g(gListLock);
  for (OutPort* p : gOutPorts)
    if (p == reinterpret_cast<OutPort*>(h) && p->magic == OUT_MAGIC) return p;
  return nullptr;
}

// Milliseconds since startTime, which midiInStart sets anew. The cast to 32 bits wraps after about
// 49.7 days.
DWORD Elapsed(const InPort& in) {
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - in.startTime).count());
}

// Marks a buffer returned and reports it; in.deliver is held.
void ReturnBuffer(InPort& in, MIDIHDR* h) {
  // The flags change before the callback, since the callback may unprepare or requeue this same
  // header, and both calls refuse one still marked MHDR_INQUEUE.
  h->dwFlags = (h->dwFlags & ~static_cast<DWORD>(MHDR_INQUEUE)) | MHDR_DONE;
  if (in.callback)
    in.callback(reinterpret_cast<HANDLE>(&in), MIM_LONGDATA, in.instance, reinterpret_cast<DWORD_PTR>(h), Elapsed(in));
}

// Appends one byte and returns the buffer when the message ends or the buffer is full. With 4-byte
// buffers a 6-byte message returns one buffer holding 4 bytes and a second holding 2. The caller
// holds in.deliver, which guards filling; in.m is needed just for the queue.
void SysexByte(InPort& in, BYTE b, bool last) {
  if (in.filling == nullptr) {
    std::lock_guard<std::mutex> g(in.m);
    if (in.buffers.empty()) return;  // no buffer queued: the byte is lost, as on a driver
    in.filling = in.buffers.front();
    in.buffers.pop_front();
    in.filling->dwBytesRecorded = 0;
  }
  MIDIHDR* h = in.filling;
  h->lpData[h->dwBytesRecorded++] = static_cast<char>(b);
  if (last || h->dwBytesRecorded >= h->dwBufferLength) {
    // Cleared before the callback, which may call midiInReset or midiInStop on this thread; either
    // would otherwise return the same buffer a second time.
    in.filling = nullptr;
    ReturnBuffer(in, h);
  }
}

// Turns bytes into callbacks; in.deliver is held.
void Deliver(InPort& in, const std::vector<BYTE>& chunk) {
  for (size_t i = 0; i < chunk.size(); ++i) {
    // Checked for each byte because a callback may stop the port in the middle of a chunk; the
    // rest of the chunk is then discarded.
    if (!in.started.load()) return;
    DWORD msg = 0;
    switch (MidiStreamFeed(in.parser, chunk[i], &msg)) {
      case MIDI_STREAM_SHORT:
        if (in.callback) in.callback(reinterpret_cast<HANDLE>(&in), MIM_DATA, in.instance, msg, Elapsed(in));
        break;
      case MIDI_STREAM_SYSEX_BYTE: SysexByte(in, chunk[i], false); break;
      case MIDI_STREAM_SYSEX_END: SysexByte(in, chunk[i], true); break;
      // Another status byte interrupted the message: the partly filled buffer goes back with what
      // it has.
      case MIDI_STREAM_SYSEX_CUT:
        if (in.filling) {
          MIDIHDR* h = in.filling;
          in.filling = nullptr;
          ReturnBuffer(in, h);
        }
        // At i = 0 this wraps around and the loop's ++i brings it back to 0, which is well defined
        // for size_t. The same byte is fed again, now outside the cut message.
        --i;  // the status byte starts the next message
        break;
      default: break;
    }
  }
}

void InputThread(InPort* in) {
  std::vector<BYTE> chunk;
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(in->m);
      in->cv.wait(lk, [&] { return in->quit || !in->bytes.empty(); });
      // Quit wins over waiting bytes, so whatever is still queued at close is dropped.
      if (in->quit) return;
      chunk.assign(in->bytes.begin(), in->bytes.end());
      in->bytes.clear();
    }
    // Taken after in->m has been released: a slow callback then does not block PushInputBytes, and
    // the order deliver before m is kept.
    std::lock_guard<std::recursive_mutex> d(in->deliver);
    Deliver(*in, chunk);
  }
}

}  // namespace

void PushInputBytes(InPort& in, const BYTE* bytes, size_t count) {
  if (!in.started.load() || count == 0) return;
  {
    std::lock_guard<std::mutex> g(in.m);
    // The limit is 1,048,576 waiting bytes, and a block is dropped whole: with 1,048,570 waiting,
    // a block of 6 still fits while one of 10 loses all its bytes.
    if (in.bytes.size() + count > (1u << 20)) return;  // a stalled reader: drop rather than grow
    in.bytes.insert(in.bytes.end(), bytes, bytes + count);
  }
  in.cv.notify_one();
}

// Uses up the name, so it serves one open, input or output, and the next falls back to the
// default. An open that then fails in the sequencer has used it up too.
std::string PortNameFor(bool input) {
  std::string name = tNextPortName;
  tNextPortName.clear();
  if (name.empty()) name = input ? "KUV64 In" : "KUV64 Out";
  return name;
}

}  // namespace kuv::midi

using namespace kuv::midi;

// Null brings back the default name.
void MidiSetNextPortName(const char* name) { tNextPortName = name ? name : ""; }

// Rebuilds the list even if it exists. Device numbers obtained earlier may then mean other
// devices.
void MidiRefreshDevices() {
  std::lock_guard<std::mutex> g(gListLock);
  VirtualInit(PairsFromSettings());
  BuildListLocked();
}

BOOL MidiSequencerAvailable(char* reason, int reasonSize) {
  std::string why;
  const bool ok = SeqAvailable(&why);
  if (reason && reasonSize > 0) {
    // Leaves room for the terminator written next; a size of 1 gives an empty string.
    std::strncpy(reason, why.c_str(), reasonSize - 1);
    reason[reasonSize - 1] = 0;
  }
  return ok ? TRUE : FALSE;
}

// ---- Inputs ------------------------------------------------------------------------------------
UINT midiInGetNumDevs() {
  EnsureList();
  std::lock_guard<std::mutex> g(gListLock);
  return static_cast<UINT>(gInputs.size());
}

MMRESULT midiInGetDevCaps(UINT_PTR device, MIDIINCAPSA* caps, UINT capsSize) {
  EnsureList();
  if (caps == nullptr || capsSize < sizeof(MIDIINCAPSA)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(gListLock);
  if (device >= gInputs.size()) return MMSYSERR_BADDEVICEID;
  // The zeroed structure supplies the terminator that strncpy leaves out for a name of the full 31
  // characters.
  std::memset(caps, 0, sizeof(*caps));
  std::strncpy(caps->szPname, gInputs[device].name.c_str(), 31);
  return MMSYSERR_NOERROR;
}

// The port starts out stopped, and PushInputBytes drops what arrives until midiInStart. On failure
// *out stays null.
MMRESULT midiInOpen(LPHMIDIIN out, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (out == nullptr) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  const DWORD type = flags & 0x70000;
  if (type != CALLBACK_NULL && type != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  EnsureList();
  Device dev;
  {
    std::lock_guard<std::mutex> g(gListLock);
    if (device >= gInputs.size()) return MMSYSERR_BADDEVICEID;
    dev = gInputs[device];
  }
  // Asked for after the device number has been checked, so a bad number does not use up the name.
  const std::string portName = PortNameFor(true);
  auto* in = new InPort;
  in->dev = dev;
  in->callback = type == CALLBACK_FUNCTION ? reinterpret_cast<LPMIDICALLBACK>(callback) : nullptr;
  in->instance = instance;
  in->startTime = std::chrono::steady_clock::now();
  // Opened before the delivery thread starts, so on failure the port can simply be deleted, with
  // no thread to end.
  if (dev.backend == MB_SEQ) {
    const MMRESULT r = SeqOpenIn(*in, portName);
    if (r != MMSYSERR_NOERROR) {
      delete in;
      return r;
    }
  }
  in->magic = IN_MAGIC;
  in->thread = std::thread(InputThread, in);
  {
    std::lock_guard<std::mutex> g(gListLock);
    gInPorts.push_back(in);
  }
  // Attached last, once the thread that drains the queue is running.
  if (dev.backend == MB_VIRTUAL) VirtualAttachInput(dev.index, in);
  *out = reinterpret_cast<HMIDIIN>(in);
  if (in->callback) in->callback(reinterpret_cast<HANDLE>(in), MIM_OPEN, instance, 0, 0);
  return MMSYSERR_NOERROR;
}

// Refuses while buffers are queued or being filled; midiInReset returns them first. The teardown
// order matters: cut off the source, end the thread, leave the list, report, delete.
MMRESULT midiInClose(HMIDIIN h) {
  InPort* in = LookupIn(h);
  if (!in) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> g(in->m);
    if (!in->buffers.empty()) return MIDIERR_STILLPLAYING;
  }
  if (in->filling) return MIDIERR_STILLPLAYING;
  in->started = false;
  // Detached before the port is destroyed, so that the backend no longer has a pointer to push
  // bytes through.
  if (in->dev.backend == MB_VIRTUAL) VirtualAttachInput(in->dev.index, nullptr);
  else SeqCloseIn(*in);
  {
    std::lock_guard<std::mutex> g(in->m);
    // Set under the mutex, or the thread could test the condition, miss the notification and sleep
    // on, leaving the join waiting.
    in->quit = true;
  }
  in->cv.notify_all();
  if (in->thread.joinable()) in->thread.join();
  {
    std::lock_guard<std::mutex> g(gListLock);
    gInPorts.erase(std::remove(gInPorts.begin(), gInPorts.end(), in), gInPorts.end());
  }
  // Comes after the join, so no delivery from the thread can follow MIM_CLOSE.
  if (in->callback) in->callback(reinterpret_cast<HANDLE>(in), MIM_CLOSE, in->instance, 0, 0);
  in->magic = 0;
  delete in;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN h, LPMIDIHDR header, UINT headerSize) {
  if (!LookupIn(h)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(MIDIHDR) || header->lpData == nullptr || header->dwBufferLength == 0)
    return MMSYSERR_INVALPARAM;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInUnprepareHeader(HMIDIIN h, LPMIDIHDR header, UINT headerSize) {
  if (!LookupIn(h)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~static_cast<DWORD>(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

// Stores the pointer, not a copy: header and data must stay valid until the buffer comes back.
// Buffers are filled in the order they were added.
MMRESULT midiInAddBuffer(HMIDIIN h, LPMIDIHDR header, UINT headerSize) {
  InPort* in = LookupIn(h);
  if (!in) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  std::lock_guard<std::mutex> g(in->m);
  header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~static_cast<DWORD>(MHDR_DONE);
  header->dwBytesRecorded = 0;
  in->buffers.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN h) {
  InPort* in = LookupIn(h);
  if (!in) return MMSYSERR_INVALHANDLE;
  // Waits for a running delivery, so the parser is not replaced under it. Starting a started port
  // changes nothing, its clock included.
  std::lock_guard<std::recursive_mutex> d(in->deliver);
  if (!in->started) {
    in->startTime = std::chrono::steady_clock::now();
    in->parser = MidiStreamParser{};
    in->started = true;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN h) {
  InPort* in = LookupIn(h);
  if (!in) return MMSYSERR_INVALHANDLE;
  // Recursive, so a callback may stop its own port. Called from another thread, it waits until the
  // running delivery has ended.
  std::lock_guard<std::recursive_mutex> d(in->deliver);
  in->started = false;
  if (in->filling) {  // the buffer being filled returns; empty ones stay queued
    MIDIHDR* f = in->filling;
    in->filling = nullptr;
    ReturnBuffer(*in, f);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN h) {
  InPort* in = LookupIn(h);
  if (!in) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::recursive_mutex> d(in->deliver);
  in->started = false;
  std::deque<MIDIHDR*> queued;
  {
    std::lock_guard<std::mutex> g(in->m);
    // Swapped out so that the callbacks below run without in->m; a callback that calls
    // midiInAddBuffer takes that mutex.
    queued.swap(in->buffers);
    in->bytes.clear();
  }
  // The partly filled buffer is the oldest, so it is returned first.
  if (in->filling) queued.push_front(in->filling);
  in->filling = nullptr;
  in->parser = MidiStreamParser{};
  for (MIDIHDR* q : queued) ReturnBuffer(*in, q);
  return MMSYSERR_NOERROR;
}

// ---- Outputs -----------------------------------------------------------------------------------
UINT midiOutGetNumDevs() {
  EnsureList();
  std::lock_guard<std::mutex> g(gListLock);
  return static_cast<UINT>(gOutputs.size());
}

MMRESULT midiOutGetDevCaps(UINT_PTR device, MIDIOUTCAPSA* caps, UINT capsSize) {
  EnsureList();
  if (caps == nullptr || capsSize < sizeof(MIDIOUTCAPSA)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> g(gListLock);
  if (device >= gOutputs.size()) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof(*caps));
  std::strncpy(caps->szPname, gOutputs[device].name.c_str(), 31);
  caps->wTechnology = MOD_MIDIPORT;
  caps->wChannelMask = 0xFFFF;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(LPHMIDIOUT out, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (out == nullptr) return MMSYSERR_INVALPARAM;
  *out = nullptr;
  const DWORD type = flags & 0x70000;
  if (type != CALLBACK_NULL && type != CALLBACK_FUNCTION && type != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  EnsureList();
  Device dev;
  {
    std::lock_guard<std::mutex> g(gListLock);
    if (device >= gOutputs.size()) return MMSYSERR_BADDEVICEID;
    dev = gOutputs[device];
  }
  const std::string portName = PortNameFor(false);
  auto* o = new OutPort;
  o->dev = dev;
  // Keeps just the callback type, which midiOutLongMsg compares for equality.
  o->flags = type;
  o->callback = callback;
  o->instance = instance;
  if (dev.backend == MB_SEQ) {
    const MMRESULT r = SeqOpenOut(*o, portName);
    if (r != MMSYSERR_NOERROR) {
      delete o;
      return r;
    }
  }
  o->magic = OUT_MAGIC;
  {
    std::lock_guard<std::mutex> g(gListLock);
    gOutPorts.push_back(o);
  }
  *out = reinterpret_cast<HMIDIOUT>(o);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT h) {
  OutPort* o = LookupOut(h);
  if (!o) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> g(gListLock);
    // Unlisted first, so new calls fail in LookupOut. Taking o->m next waits for a send in
    // progress, and the inner block releases it before delete destroys it.
    gOutPorts.erase(std::remove(gOutPorts.begin(), gOutPorts.end(), o), gOutPorts.end());
  }
  {
    std::lock_guard<std::mutex> g(o->m);
    if (o->dev.backend == MB_SEQ) SeqCloseOut(*o);
    o->magic = 0;
  }
  delete o;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT h, LPMIDIHDR header, UINT headerSize) {
  if (!LookupOut(h)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(MIDIHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT h, LPMIDIHDR header, UINT headerSize) {
  if (!LookupOut(h)) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  header->dwFlags &= ~static_cast<DWORD>(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

namespace {
void SendBytes(OutPort& o, const BYTE* bytes, size_t count) {
  // Held for the whole block, so a short message from another thread cannot land inside a long
  // one.
  std::lock_guard<std::mutex> g(o.m);
  if (o.dev.backend == MB_SEQ) SeqSend(o, bytes, count);
  else VirtualSend(o.dev.index, bytes, count);
}
}  // namespace

MMRESULT midiOutShortMsg(HMIDIOUT h, DWORD message) {
  OutPort* o = LookupOut(h);
  if (!o) return MMSYSERR_INVALHANDLE;
  const BYTE status = static_cast<BYTE>(message & 0xFF);
  const int n = MidiDataBytes(status);
  if (status < 0x80 || n < 0) return MMSYSERR_INVALPARAM;
  // The status is the lowest byte: 0x00643C90 gives 90 3C 64, and one data byte would send only 90
  // 3C. The masks keep data below 0x80, where it cannot pass for a status byte.
  const BYTE bytes[3] = {status, static_cast<BYTE>((message >> 8) & 0x7F), static_cast<BYTE>((message >> 16) & 0x7F)};
  SendBytes(*o, bytes, 1 + static_cast<size_t>(n));
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutLongMsg(HMIDIOUT h, LPMIDIHDR header, UINT headerSize) {
  OutPort* o = LookupOut(h);
  if (!o) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  header->dwFlags &= ~static_cast<DWORD>(MHDR_DONE);
  // Sends dwBufferLength bytes; dwBytesRecorded is not consulted.
  SendBytes(*o, reinterpret_cast<const BYTE*>(header->lpData), header->dwBufferLength);
  // Marked done before the notification, so the receiver finds the header finished.
  header->dwFlags |= MHDR_DONE;
  if (o->flags == CALLBACK_WINDOW && o->callback != 0)
    PostMessage(reinterpret_cast<HWND>(o->callback), MM_MOM_DONE, reinterpret_cast<WPARAM>(o),
                reinterpret_cast<LPARAM>(header));
  else if (o->flags == CALLBACK_FUNCTION && o->callback != 0)
    reinterpret_cast<LPMIDICALLBACK>(o->callback)(reinterpret_cast<HANDLE>(o), MOM_DONE, o->instance,
                                                   reinterpret_cast<DWORD_PTR>(header), 0);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT h) {
  // Sends are synchronous, so no buffer is ever pending here.
  return LookupOut(h) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}
