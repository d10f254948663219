// A native test plug-in: a gain effect with a state blob, a side-chain announcement and a start
// error on request, that records every call it gets (in memory, and in the file named by
// KUV_TEST_FX_LOG when set) and sends requests to the console when a test asks it to.
//
// State blob (20 bytes, little-endian int32): 'TGN1', gain in percent, start error, side-chain
// source (-1 none), change the byte count while processing (1).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/framework/fx_interface.h"
#include "win32.h"

namespace {

// Stored little-endian, the low byte 0x54 comes first, so the blob's bytes read T, G, N, 1.
// SetState refuses a blob whose first word differs.
constexpr int32_t kTag = 0x314E4754;  // "TGN1"
constexpr int kSideChains = 4;        // instances 0-3 may ask for a side chain

// One slot of the instance table. assigned marks it taken, channel is -1 while it is free, a
// gainPercent of 100 leaves samples unchanged, and startError and changeBytes are flags.
struct Instance {
  int32_t assigned, channel, gainPercent, startError, sideChain, changeBytes;
};

// The host's record, kept from FxInit and not owned here. While it is null, commands, processing
// and requests return without doing anything.
HostRecord* sRecord = nullptr;
Instance sInstances[FX_MAX_INSTANCES];
// Start hands the address of a row to the host, so the buffers have static storage. Each row holds
// a largest block counted in 32-bit samples.
int32_t sSideChain[kSideChains][FX_MAX_BUFFER_BYTES / 4];
char sLog[65536];
size_t sLogUsed = 0;
// Blocks processed per slot. Defaults does not touch it, so the count runs on when a slot is
// destroyed and taken again.
int32_t sProcessed[FX_MAX_INSTANCES];
int32_t sPositions = 0;
int32_t sLastSideChainSample[FX_MAX_INSTANCES];
// Commands must come from one thread, one at a time.
[[maybe_unused]] DWORD sCommandThread = 0;
[[maybe_unused]] int32_t sInsideHandler = 0;
int32_t sOverlaps = 0;
int32_t sForeignThreadCommands = 0;

void Log(const char* format, int a = 0, int b = 0) {
  char line[128];
  const int n = std::snprintf(line, sizeof(line), format, a, b);
  if (n <= 0) return;
  // The 2 spare bytes are for the newline and the terminating zero. A line that no longer fits is
  // dropped from memory but still goes to the file.
  if (sLogUsed + static_cast<size_t>(n) + 2 < sizeof(sLog)) {
    std::memcpy(sLog + sLogUsed, line, static_cast<size_t>(n));
    sLogUsed += static_cast<size_t>(n);
    sLog[sLogUsed++] = '\n';
    sLog[sLogUsed] = '\0';
  }
  if (const char* path = std::getenv("KUV_TEST_FX_LOG")) {
    if (std::FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\n", line);
      std::fclose(f);
    }
  }
}

// Also frees the slot, since assigned becomes 0. The gain starts at 50 percent.
void Defaults(Instance& i) { i = Instance{0, -1, 50, 0, -1, 0}; }

// The range is tested before the table is read, so any number from the host may be passed.
bool Known(int32_t instance) { return instance >= 0 && instance < FX_MAX_INSTANCES && sInstances[instance].assigned; }

[[maybe_unused]] void Create(HostRecord& h) {
  // This answer stands when every slot is taken. Otherwise the lowest free slot is used.
  h.newInstance = -1;
  for (int32_t i = 0; i < FX_MAX_INSTANCES; ++i)
    if (!sInstances[i].assigned) {
      Defaults(sInstances[i]);
      sInstances[i].assigned = 1;
      sInstances[i].channel = h.cmdArg1;
      h.newInstance = i;
      Log("CREATE %d channel %d", i, h.cmdArg1);
      return;
    }
}

[[maybe_unused]] void Start(HostRecord& h) {
  const int32_t i = h.cmdArg0;
  Log("START %d run %d", i, h.runMode);
  if (!Known(i)) return;
  if (sInstances[i].startError) h.startError = 1;
  // Only slots 0-3 have a buffer to offer, so a source set on a later slot is not announced.
  if (sInstances[i].sideChain >= 0 && i < kSideChains) {
    h.sideChainRequest = 1;
    h.cmdArg4 = sInstances[i].sideChain;
    h.dataPtr = reinterpret_cast<uintptr_t>(sSideChain[i]);
  }
}

[[maybe_unused]] void SetState(HostRecord& h) {
  const auto* blob = reinterpret_cast<const int32_t*>(static_cast<uintptr_t>(h.dataPtr));
  // Failure is the answer until the blob has passed its checks; cmdArg1 is its size in bytes. A
  // cmdArg0 of -1 applies it to every assigned instance.
  h.cmdArg2 = 1;
  if (blob == nullptr || h.cmdArg1 < 20 || blob[0] != kTag) return;
  for (int32_t i = 0; i < FX_MAX_INSTANCES; ++i) {
    if (!sInstances[i].assigned || (h.cmdArg0 != -1 && h.cmdArg0 != i)) continue;
    sInstances[i].gainPercent = blob[1];
    sInstances[i].startError = blob[2];
    sInstances[i].sideChain = blob[3];
    sInstances[i].changeBytes = blob[4];
  }
  h.cmdArg2 = 0;
  Log("SET_STATE %d", h.cmdArg0);
}

[[maybe_unused]] void GetState(HostRecord& h) {
  const int32_t i = h.cmdArg0;
  // A length of 0 tells the host that nothing was written. A capacity of 0 in cmdArg2 skips the
  // size check.
  h.cmdArg1 = 0;
  Log("GET_STATE %d capacity %d", i, h.cmdArg2);
  if (!Known(i) || (h.cmdArg2 != 0 && h.cmdArg2 < 20)) return;
  auto* blob = reinterpret_cast<int32_t*>(static_cast<uintptr_t>(h.dataPtr));
  const Instance& s = sInstances[i];
  // The order must match the indexes SetState reads, blob[0] to blob[4].
  const int32_t words[5] = {kTag, s.gainPercent, s.startError, s.sideChain, s.changeBytes};
  std::memcpy(blob, words, sizeof(words));
  h.cmdArg1 = 20;
}

}  // namespace

extern "C" {

#ifndef TEST_FX_NO_INIT
__attribute__((visibility("default"))) int32_t FxInit(HostRecord* record) noexcept {
  sRecord = record;
  for (Instance& i : sInstances) Defaults(i);
  const char* name = std::getenv("KUV_TEST_FX_NAME");
  std::snprintf(record->pluginName, sizeof(record->pluginName), "%s", name ? name : "Test Gain");
  Log("INIT choice %d version %d", record->choiceIndex, record->interfaceVersion);
  return 0;
}
#endif

#ifndef TEST_FX_NO_HANDLER
__attribute__((visibility("default"))) void FxMainHandler(int32_t command) noexcept {
  if (sRecord == nullptr) return;
  HostRecord& h = *sRecord;
  // The add returns the previous value, so anything but 0 means another command has not returned
  // yet, be it on another thread or nested in this one.
  if (__atomic_fetch_add(&sInsideHandler, 1, __ATOMIC_SEQ_CST) != 0) __atomic_fetch_add(&sOverlaps, 1, __ATOMIC_SEQ_CST);
  if (sCommandThread == 0) sCommandThread = GetCurrentThreadId();
  if (GetCurrentThreadId() != sCommandThread) __atomic_fetch_add(&sForeignThreadCommands, 1, __ATOMIC_SEQ_CST);
  switch (command) {
    case FXCMD_CLOSE: Log("CLOSE"); break;
    case FXCMD_START: Start(h); break;
    case FXCMD_STOP: Log("STOP %d", h.cmdArg0); break;
    case FXCMD_CREATE: Create(h); break;
    case FXCMD_DESTROY:
      Log("DESTROY %d", h.cmdArg0);
      if (Known(h.cmdArg0)) Defaults(sInstances[h.cmdArg0]);
      break;
    case FXCMD_SET_STATE: SetState(h); break;
    case FXCMD_GET_STATE: GetState(h); break;
    default: Log("COMMAND %d", command); break;
  }
  // Each case ends in break, not return, so that this line is reached. A skipped decrement would
  // make all later commands count as overlaps.
  __atomic_fetch_sub(&sInsideHandler, 1, __ATOMIC_SEQ_CST);
}
#endif

__attribute__((visibility("default"))) void FxProcessBuffer(int32_t instance, void* buffer) noexcept {
  if (sRecord == nullptr || !Known(instance) || buffer == nullptr) return;
  HostRecord& h = *sRecord;
  // A stereo frame is 2 x 4 = 8 bytes, so only whole frames are accepted.
  if (h.channelsPerFrame != 2 || h.bytesPerSample != 4 || h.bufferBytes <= 0 || h.bufferBytes % 8 != 0) return;
  auto* s = static_cast<int32_t*>(buffer);
  const int32_t n = h.bufferBytes / 4;
  const int64_t gain = sInstances[instance].gainPercent;
  // The product is 64-bit: 8000000 at 300 percent passes through 2400000000, too large for
  // int32_t, before the division gives 24000000. Division drops the fraction toward zero, so -3 at
  // 50 percent becomes -1.
  for (int32_t k = 0; k < n; ++k) s[k] = static_cast<int32_t>(s[k] * gain / 100);
  if (instance < kSideChains && sInstances[instance].sideChain >= 0) sLastSideChainSample[instance] = sSideChain[instance][0];
  ++sProcessed[instance];
  // Shrinks the count in the shared record to one frame, after the whole block was processed.
  if (sInstances[instance].changeBytes) h.bufferBytes = 8;
}

__attribute__((visibility("default"))) void FxChangePosition() noexcept { ++sPositions; }

// ---- What the tests read and drive ------------------------------------------------------------
__attribute__((visibility("default"))) const char* TestFxLog() noexcept { return sLog; }
// Empties the log in memory only; the file keeps its lines.
__attribute__((visibility("default"))) void TestFxClearLog() noexcept {
  sLogUsed = 0;
  sLog[0] = '\0';
}
__attribute__((visibility("default"))) int32_t TestFxProcessed(int32_t instance) noexcept {
  // -1 marks a number outside the table, while 0 is a slot that has processed nothing.
  return instance >= 0 && instance < FX_MAX_INSTANCES ? sProcessed[instance] : -1;
}
__attribute__((visibility("default"))) int32_t TestFxLastSideChainSample(int32_t instance) noexcept {
  return instance >= 0 && instance < FX_MAX_INSTANCES ? sLastSideChainSample[instance] : 0;
}
__attribute__((visibility("default"))) int32_t TestFxPositions() noexcept { return sPositions; }
// Commands that overlapped another, and commands from a thread other than the first one's.
__attribute__((visibility("default"))) int32_t TestFxOverlaps() noexcept { return sOverlaps; }
__attribute__((visibility("default"))) int32_t TestFxForeignThreadCommands() noexcept { return sForeignThreadCommands; }
// Sends a request as a plug-in does: the request fields are already in the record.
__attribute__((visibility("default"))) int64_t TestFxRequest(int32_t code, int64_t value) noexcept {
  if (sRecord == nullptr) return -1;
  static UINT message = RegisterWindowMessage(FX_REQUEST_MESSAGE_NAME);
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(sRecord->requestWindow));
  // SendMessage returns after the window has handled the request, so answers it put in the record
  // can be read then.
  return SendMessage(window, message, static_cast<WPARAM>(code), static_cast<LPARAM>(value));
}

}  // extern "C"
