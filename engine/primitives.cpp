// Small arithmetic and memory primitives shared by the engine and the console model.
#include "engine/engine.h"

#include <cstring>

void FillDwords(void* dst, uint32_t value, uint32_t byteCount) {
  auto* p = static_cast<uint32_t*>(dst);
  for (uint32_t i = 0; i < byteCount / 4; ++i) p[i] = value;
}

uint32_t MulDivRound(uint32_t value, uint32_t from, uint32_t to) {
  if (from == 0 || from == to) return value;
  uint64_t product = static_cast<uint64_t>(value) * to;
  uint64_t quotient = product / from;
  if (product % from >= (from >> 1)) ++quotient;
  return static_cast<uint32_t>(quotient);
}
