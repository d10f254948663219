// Reading helpers the console file readers share: a bounds-checked cursor over a whole file
// image, section tags, the channel map of a converting read, parameter repairs and strip orders.
#pragma once

#include <cstdint>
#include <cstring>

#include "files/files.h"

struct FileCursor {
  const uint8_t* data;
  size_t size;
  size_t pos;
  bool Has(uint64_t n) const { return n <= size - pos; }
  bool I32(int32_t& v) {
    if (!Has(4)) return false;
    std::memcpy(&v, data + pos, 4);
    pos += 4;
    return true;
  }
  bool Take(void* out, size_t n) {
    if (!Has(n)) return false;
    std::memcpy(out, data + pos, n);
    pos += n;
    return true;
  }
  int32_t At(uint64_t offset) const {
    int32_t v;
    std::memcpy(&v, data + pos + offset, 4);
    return v;
  }
};

// The tag at the cursor, then past it: FMSG_NONE, FMSG_READ (too short) or FMSG_FORMAT.
int ExpectFileTag(FileCursor& cur, const char (&tag)[TAG_BYTES]);
// A file channel's console channel, or -1 when the console has no such channel.
int MapFileChannel(int fileChannel, int inputs);
// Undefined words become 0, files below version 12 are converted, every word is held to its
// domain (the present channels of the image).
void SettleMixParams(MixImage& im);
// Strip order from the entries at the cursor, always a permutation of the console's channels.
void BuildFileStripOrder(const FileCursor& cur, int entries, int inputs, bool fileIndices, int32_t* row);
// The "MIXER LABELS   " and "MIXER CHN ORDER" sections at the cursor into the image (labels of the
// channels the console has, orders as permutations); the cursor ends past them.
int ParseLabelsAndOrder(FileCursor& cur, int channels, int inputs, MixImage& im);
