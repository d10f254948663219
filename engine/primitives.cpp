// Small arithmetic, memory and string primitives shared by the engine and the console model,
// the used-FX-group test, the CPU-load readout step and the CPU-blocking busy loops.
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"

// ============================================================================================
// Memory and strings
// ============================================================================================
const char* FindCharOrEnd(const char* text, char ch) {
  while (*text != '\0' && *text != ch) ++text;
  return text;
}

const char* FindLastCharOrEnd(const char* text, char ch) {
  const char* found = nullptr;
  for (; *text != '\0'; ++text)
    if (*text == ch) found = text;
  return found ? found : text;
}

void FillBytes(void* dst, uint8_t value, uint32_t count) {
  auto* p = static_cast<uint8_t*>(dst);
  for (uint32_t i = 0; i < count; ++i) p[i] = value;
}

// The dword forms take any alignment (DIB rows and caller buffers need not be aligned), one
// dword at a time in address order.
void FillDwords(void* dst, uint32_t value, uint32_t byteCount) {
  auto* p = static_cast<uint8_t*>(dst);
  for (uint32_t i = 0; i < byteCount / 4; ++i) std::memcpy(p + 4 * i, &value, 4);
}

void CopyBytes(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (uint32_t i = 0; i < count; ++i) d[i] = s[i];
}

void CopyDwords(void* dst, const void* src, uint32_t byteCount) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (uint32_t i = 0; i < byteCount / 4; ++i) {
    uint32_t v;
    std::memcpy(&v, s + 4 * i, 4);
    std::memcpy(d + 4 * i, &v, 4);
  }
}

void MoveBytesBackward(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (uint32_t i = count; i-- > 0;) d[i] = s[i];
}

void MoveBytesForward(void* dst, const void* src, uint32_t count) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (uint32_t i = 0; i < count; ++i) d[i] = s[i];
}

// ============================================================================================
// Arithmetic
// ============================================================================================
uint32_t MulDivRound(uint32_t value, uint32_t from, uint32_t to) {
  if (from == 0 || from == to) return value;
  uint64_t product = static_cast<uint64_t>(value) * to;
  uint64_t quotient = product / from;
  if (product % from >= (from >> 1)) ++quotient;
  return static_cast<uint32_t>(quotient);
}

int32_t gUsedFxGroupMask = 0;

int32_t IsFxGroupUsed(int32_t n) {
  return (static_cast<uint32_t>(gUsedFxGroupMask) >> (static_cast<uint32_t>(n - 1) & 31u) & 1u) ? 1 : 0;
}

// ============================================================================================
// CPU-load readout
// ============================================================================================
uint32_t gCpuLoadReadoutCountdown = 8;
int32_t gCpuLoadReadoutSnap = 1;

bool StepCpuLoadReadout() {
  if (gStopReason != 0) return false;
  if (gCpuLoadReadoutCountdown > 1) {
    --gCpuLoadReadoutCountdown;
    return false;
  }
  gCpuLoadReadoutCountdown = 8;
  if (gCpuLoadShown == gCpuLoad) return false;
  if (gCpuLoad < gCpuLoadShown) {
    --gCpuLoadShown;
  } else if (gCpuLoadReadoutSnap) {
    gCpuLoadShown = gCpuLoad;
    gCpuLoadReadoutSnap = 0;
  } else {
    ++gCpuLoadShown;
  }
  return true;
}


// ============================================================================================
// CPU blockers: busy threads that keep cores from sleeping
// ============================================================================================
namespace {
// Each turn passes through SwitchToThread, where the thread honours a suspension asked by the
// mix thread at the end of its cycle.
[[noreturn]] void Spin() {
  volatile uint32_t counter = 0;
  for (;;) {
    counter = counter + 1;
    SwitchToThread();
  }
}
}  // namespace

void SpinCpuBlocker1() { Spin(); }
void SpinCpuBlocker2() { Spin(); }
void SpinCpuBlocker3() { Spin(); }
