// The ALSA sequencer backend: the program is one client "KUV64"; each open device is a port of
// it, named after its use and connected to the chosen port of another client, so that other
// programs can connect to it as well.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "midi/midi_internal.h"

namespace kuv::midi {
namespace {

// Carries MIDI bytes between the open ports and the ALSA sequencer through one client handle,
// opened on first use and shared by the whole process. A detached thread, Reader, turns incoming
// events back into bytes and routes them by destination port to PushInputBytes, while SeqSend
// encodes outgoing bytes into events and sends them at once. One lock covers the handle, the
// routing map and the coders, so closing a port cannot pull a decoder from under the reader.
std::mutex gSeqLock;  // the client handle, its ports and sends
snd_seq_t* gSeq = nullptr;
// The open is tried once per process; after a failure later calls return false and the first
// reason stays in gSeqReason.
bool gSeqTried = false;
std::string gSeqReason;
// An entry must go before its decoder is freed, since Reader uses whatever it finds here.
std::map<int, InPort*> gSeqInputs;  // own port -> open input

// Swallows the library's own error output while the sequencer is opened; the failure is reported
// through gSeqReason instead.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

void Reader() {
  std::vector<pollfd> fds(static_cast<size_t>(snd_seq_poll_descriptors_count(gSeq, POLLIN)));
  snd_seq_poll_descriptors(gSeq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
  BYTE buf[1024];
  for (;;) {
    // Waits without the lock, so opens, closes and sends can go on while no input arrives.
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    std::lock_guard<std::mutex> g(gSeqLock);
    snd_seq_event_t* ev = nullptr;
    // The handle is non-blocking, so this ends with a negative result once the input is drained. A
    // blocking read here would hold gSeqLock and stall the other calls.
    while (snd_seq_event_input(gSeq, &ev) >= 0 && ev) {
      auto it = gSeqInputs.find(ev->dest.port);
      if (it == gSeqInputs.end()) continue;
      InPort& in = *it->second;
      auto* dec = static_cast<snd_midi_event_t*>(in.seqDecoder);
      const long n = snd_midi_event_decode(dec, buf, sizeof(buf), ev);
      // An event without a MIDI byte form decodes to a negative count and is skipped.
      if (n > 0) PushInputBytes(in, buf, static_cast<size_t>(n));
    }
  }
}

bool EnsureSeqLocked() {
  if (gSeq) return true;
  if (gSeqTried) return false;
  gSeqTried = true;
  if (const char* off = std::getenv("KUV_MIDI_SEQ"); off && std::strcmp(off, "0") == 0) {
    gSeqReason = "the sequencer is switched off (KUV_MIDI_SEQ=0)";
    return false;
  }
  snd_lib_error_set_handler(Quiet);
  const int err = snd_seq_open(&gSeq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  // Null restores the library's default handler.
  snd_lib_error_set_handler(nullptr);
  if (err < 0) {
    gSeq = nullptr;
    gSeqReason = std::string("no ALSA sequencer: ") + snd_strerror(err);
    return false;
  }
  snd_seq_set_client_name(gSeq, "KUV64");
  // Started once the handle is open and runs for the rest of the process, so the handle must stay
  // open as well.
  std::thread(Reader).detach();
  return true;
}

}  // namespace

bool SeqAvailable(std::string* reason) {
  std::lock_guard<std::mutex> g(gSeqLock);
  const bool ok = EnsureSeqLocked();
  if (reason) *reason = ok ? std::string() : gSeqReason;
  return ok;
}

void SeqList(std::vector<Device>* inputs, std::vector<Device>* outputs) {
  std::lock_guard<std::mutex> g(gSeqLock);
  if (!EnsureSeqLocked()) return;
  const int self = snd_seq_client_id(gSeq);
  snd_seq_client_info_t* ci;
  snd_seq_port_info_t* pi;
  snd_seq_client_info_alloca(&ci);
  snd_seq_port_info_alloca(&pi);
  // The query returns the next client above the given number, so -1 starts at the first; ports are
  // walked the same way.
  snd_seq_client_info_set_client(ci, -1);
  while (snd_seq_query_next_client(gSeq, ci) >= 0) {
    const int client = snd_seq_client_info_get_client(ci);
    // Skipping the own client keeps the program's open ports out of its own device list.
    if (client == self || client == SND_SEQ_CLIENT_SYSTEM) continue;
    snd_seq_port_info_set_client(pi, client);
    snd_seq_port_info_set_port(pi, -1);
    while (snd_seq_query_next_port(gSeq, pi) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(pi);
      if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
      Device d;
      d.backend = MB_SEQ;
      d.client = client;
      d.port = snd_seq_port_info_get_port(pi);
      // The caller cuts this to 31 characters: "Midi Through:Midi Through Port-0" has 32 and loses
      // its last digit.
      d.name = std::string(snd_seq_client_info_get_name(ci)) + ":" + snd_seq_port_info_get_name(pi);
      // Capabilities are seen from the other port: one that can be read from is an input here. A
      // port with both directions enters both lists.
      if ((caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ)) inputs->push_back(d);
      if ((caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE)) outputs->push_back(d);
    }
  }
}

MMRESULT SeqOpenIn(InPort& in, const std::string& portName) {
  std::lock_guard<std::mutex> g(gSeqLock);
  if (!EnsureSeqLocked()) return MMSYSERR_NODRIVER;
  // The own port is writable because the other client writes into it.
  const int port = snd_seq_create_simple_port(gSeq, portName.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) return MMSYSERR_NOMEM;
  snd_midi_event_t* dec = nullptr;
  if (snd_midi_event_new(4096, &dec) < 0) {
    snd_seq_delete_simple_port(gSeq, port);
    return MMSYSERR_NOMEM;
  }
  // Without this, two notes could decode as 90 3C 64 40 64, the second relying on the first one's
  // status byte.
  snd_midi_event_no_status(dec, 1);  // every message with its status byte
  // Each failure undoes the earlier steps, so the port enters the map only when it is complete.
  if (snd_seq_connect_from(gSeq, port, in.dev.client, in.dev.port) < 0) {
    snd_midi_event_free(dec);
    snd_seq_delete_simple_port(gSeq, port);
    return MMSYSERR_ALLOCATED;
  }
  in.seqPort = port;
  in.seqDecoder = dec;
  gSeqInputs[port] = &in;
  return MMSYSERR_NOERROR;
}

void SeqCloseIn(InPort& in) {
  std::lock_guard<std::mutex> g(gSeqLock);
  // Closing twice does nothing, since the first close sets seqPort to -1.
  if (!gSeq || in.seqPort < 0) return;
  gSeqInputs.erase(in.seqPort);
  snd_seq_delete_simple_port(gSeq, in.seqPort);
  snd_midi_event_free(static_cast<snd_midi_event_t*>(in.seqDecoder));
  in.seqPort = -1;
  in.seqDecoder = nullptr;
}

MMRESULT SeqOpenOut(OutPort& out, const std::string& portName) {
  std::lock_guard<std::mutex> g(gSeqLock);
  if (!EnsureSeqLocked()) return MMSYSERR_NODRIVER;
  const int port = snd_seq_create_simple_port(gSeq, portName.c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) return MMSYSERR_NOMEM;
  snd_midi_event_t* enc = nullptr;
  // The encoder belongs to the port and lives between sends, so a message may be split over
  // several SeqSend calls without mixing with another port's bytes.
  if (snd_midi_event_new(4096, &enc) < 0) {
    snd_seq_delete_simple_port(gSeq, port);
    return MMSYSERR_NOMEM;
  }
  if (snd_seq_connect_to(gSeq, port, out.dev.client, out.dev.port) < 0) {
    snd_midi_event_free(enc);
    snd_seq_delete_simple_port(gSeq, port);
    return MMSYSERR_ALLOCATED;
  }
  out.seqPort = port;
  out.seqEncoder = enc;
  return MMSYSERR_NOERROR;
}

void SeqCloseOut(OutPort& out) {
  std::lock_guard<std::mutex> g(gSeqLock);
  if (!gSeq || out.seqPort < 0) return;
  snd_seq_delete_simple_port(gSeq, out.seqPort);
  snd_midi_event_free(static_cast<snd_midi_event_t*>(out.seqEncoder));
  out.seqPort = -1;
  out.seqEncoder = nullptr;
}

void SeqSend(OutPort& out, const BYTE* bytes, size_t count) {
  std::lock_guard<std::mutex> g(gSeqLock);
  if (!gSeq || out.seqPort < 0) return;
  auto* enc = static_cast<snd_midi_event_t*>(out.seqEncoder);
  for (size_t i = 0; i < count; ++i) {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // Gives 1 only when a byte completes an event: for 90 3C 64 the first two bytes give 0 and the
    // third sends one note.
    if (snd_midi_event_encode_byte(enc, bytes[i], &ev) != 1) continue;
    snd_seq_ev_set_source(&ev, out.seqPort);
    // Addressed to the port's subscribers: the device chosen at open and any other program
    // connected since.
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    // Bypasses queue and output buffer, so no drain is needed. A system exclusive event points
    // into the encoder's memory and must go out before the next byte is encoded.
    snd_seq_event_output_direct(gSeq, &ev);
  }
}

}  // namespace kuv::midi
