// Text fields and bounded little-endian writing of console-network payloads, shared by the builders
// and decoders of both directions.
#pragma once

#include <cstdint>
#include <cstring>

#include "links/net_frames.h"

// Bytes of a NUL-terminated text at p of at most max bytes (NUL included) inside avail; 0 if none.
inline int32_t NetTextBytes(const uint8_t* p, int32_t avail, int32_t max) {
  const int32_t limit = avail < max ? avail : max;
  if (limit <= 0) return 0;
  const void* nul = std::memchr(p, 0, static_cast<size_t>(limit));
  return nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - p) + 1 : 0;
}

// Bounded little-endian writer; ok turns false once anything did not fit.
struct NetWriter {
  uint8_t* out;
  int32_t room;
  int32_t at = 0;
  bool ok = true;
  void Bytes(const void* p, int32_t n) {
    if (!ok || n < 0 || n > room - at || (n > 0 && p == nullptr)) {
      ok = false;
      return;
    }
    if (n > 0) std::memcpy(out + at, p, static_cast<size_t>(n));
    at += n;
  }
  void I32(int32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(static_cast<uint32_t>(v) >> 24)};
    Bytes(b, 4);
  }
  void Ints(const int32_t* v, int32_t count) {
    for (int32_t i = 0; i < count && ok; ++i) I32(v != nullptr ? v[i] : 0);
  }
  // text(max): at most max - 1 characters and the NUL.
  void Text(const char* t, int32_t max) {
    int32_t n = 0;
    if (t != nullptr)
      while (n < max - 1 && t[n] != '\0') ++n;
    Bytes(t, n);
    const uint8_t nul = 0;
    Bytes(&nul, 1);
  }
  // field(size): a fixed field holding NUL-terminated text, zero-filled.
  void Field(const char* t, int32_t size) {
    if (!ok || size > room - at) {
      ok = false;
      return;
    }
    std::memset(out + at, 0, static_cast<size_t>(size));
    int32_t n = 0;
    if (t != nullptr)
      while (n < size - 1 && t[n] != '\0') ++n;
    if (n > 0) std::memcpy(out + at, t, static_cast<size_t>(n));
    at += size;
  }
  // The frame header in front of the at bytes written: type and payload count.
  static void Header(uint8_t* frame, int32_t type, int32_t payloadBytes) {
    NetWriter h{frame, 8};
    h.I32(type);
    h.I32(payloadBytes);
  }
};

// Payload parts both directions write: a mixer and its 156 labels back to back; a mixer and its
// strip order (order, else the table), or -1 and all 25 orders. false for a mixer outside.
bool WriteMixerLabels(NetWriter& w, int32_t mixer);
bool WriteStripOrders(NetWriter& w, int32_t mixer, const int32_t* order);
