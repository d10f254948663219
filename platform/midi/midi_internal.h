// Internal interface of the MIDI area: the device list, open ports, and the backends behind them
// (the virtual loopback pairs with their far-end sockets, the ALSA sequencer).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win32_midi.h"

namespace kuv::midi {

enum BackendKind { MB_SEQ = 0, MB_VIRTUAL = 1 };

struct Device {
  std::string name;  // at most 31 characters
  BackendKind backend = MB_VIRTUAL;
  int index = 0;     // virtual: the pair
  int client = -1;   // sequencer: the other client's address
  int port = -1;
};

struct InPort {
  uint32_t magic = 0;
  Device dev;
  LPMIDICALLBACK callback = nullptr;
  DWORD_PTR instance = 0;
  std::mutex m;  // bytes, buffers, quit
  std::condition_variable cv;
  std::deque<BYTE> bytes;
  std::deque<MIDIHDR*> buffers;
  bool quit = false;
  std::atomic<bool> started{false};
  std::recursive_mutex deliver;  // held while callbacks run
  MidiStreamParser parser;
  MIDIHDR* filling = nullptr;    // the buffer system exclusive bytes go into now
  std::chrono::steady_clock::time_point startTime;
  std::thread thread;
  int seqPort = -1;
  void* seqDecoder = nullptr;
};

struct OutPort {
  uint32_t magic = 0;
  Device dev;
  DWORD flags = 0;
  DWORD_PTR callback = 0;
  DWORD_PTR instance = 0;
  std::mutex m;  // one send at a time
  int seqPort = -1;
  void* seqEncoder = nullptr;
};

// Queues bytes that arrived for an open input; its delivery thread turns them into callbacks.
void PushInputBytes(InPort& in, const BYTE* bytes, size_t count);
std::string PortNameFor(bool input);  // the next open's port name (MidiSetNextPortName)

// Virtual pairs.
void VirtualInit(int pairs);
int VirtualPairCount();
void VirtualAttachInput(int pair, InPort* in);  // null detaches
void VirtualSend(int pair, const BYTE* bytes, size_t count);

// ALSA sequencer.
bool SeqAvailable(std::string* reason);
void SeqList(std::vector<Device>* inputs, std::vector<Device>* outputs);
MMRESULT SeqOpenIn(InPort& in, const std::string& portName);
void SeqCloseIn(InPort& in);
MMRESULT SeqOpenOut(OutPort& out, const std::string& portName);
void SeqCloseOut(OutPort& out);
void SeqSend(OutPort& out, const BYTE* bytes, size_t count);

}  // namespace kuv::midi
