// Payload bytes written out by hand in network tests: i32 runs, texts, fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Writes each value low byte first whatever the machine's own order: 40400 becomes D0 9D 00 00.
// The unsigned cast lets negative values shift cleanly, so -1 gives four FF bytes.
inline Bytes I(std::initializer_list<int32_t> values) {
  Bytes b;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  return b;
}
inline Bytes T(const std::string& t) {
  Bytes b(t.begin(), t.end());
  b.push_back(0);
  return b;
}
// A fixed field padded with zeros. The text must not be longer than size, as the copy does not
// check.
inline Bytes F(const std::string& t, size_t size) {
  Bytes b(size, 0);
  std::memcpy(b.data(), t.data(), t.size());
  return b;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
inline Bytes Words(const int32_t* v, int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) {
    const Bytes w = I({v[i]});
    b.insert(b.end(), w.begin(), w.end());
  }
  return b;
}
