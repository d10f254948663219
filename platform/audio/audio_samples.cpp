// Formats, sample packing, the sources virtual inputs play and the capture of virtual outputs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "audio/audio_internal.h"

namespace kuv::audio {

// Converts between wave buffers and one internal form, interleaved stereo with each sample
// left-justified in 32 bits, so that the code on either side need not care about sample width.
// DescribeFormat accepts only stereo layouts and fills the StreamFormat that UnpackFrames and
// PackFrames rely on. ParseSource sets up a SampleSource, reading a file through ParseWav where
// needed, and GenerateFrames then draws frames from it. Capture keeps the newest frames of an
// output in a ring. Nothing here locks, so callers must guard a source or capture that threads
// share.
bool DescribeFormat(const WAVEFORMATEX* format, StreamFormat* out, bool* extensible) {
  const WAVEFORMATEX& f = *format;
  *extensible = false;
  if (f.nChannels != 2 || f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 192000) return false;
  if (f.nBlockAlign == 0 || f.nBlockAlign % f.nChannels != 0) return false;
  // The container width comes from the block size, so plain PCM may carry fewer valid bits than it
  // stores: 20 bits with a block of 6 gives a 3-byte container.
  const uint32_t container = f.nBlockAlign / f.nChannels;
  if (container < 2 || container > 4) return false;
  uint32_t valid = f.wBitsPerSample;
  if (f.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    if (f.cbSize < 22) return false;
    const auto& x = *reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    if (std::memcmp(&x.SubFormat, &KSDATAFORMAT_SUBTYPE_PCM, sizeof(GUID)) != 0) return false;
    // In the extensible form wBitsPerSample is the container size, and the valid bits have a field
    // of their own.
    if (f.wBitsPerSample != container * 8) return false;
    valid = x.Samples.wValidBitsPerSample;
    *extensible = true;
  } else if (f.wFormatTag != WAVE_FORMAT_PCM) {
    return false;
  }
  if (valid < 8 || valid > container * 8) return false;
  out->rate = f.nSamplesPerSec;
  out->channels = f.nChannels;
  out->containerBytes = container;
  out->validBits = valid;
  out->blockAlign = f.nBlockAlign;
  return true;
}

void UnpackFrames(const uint8_t* src, const StreamFormat& f, uint32_t frames, int32_t* dst) {
  const uint32_t n = frames * 2;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = src + i * f.containerBytes;
    uint32_t v = 0;
    // The sample's top byte lands in bits 24 to 31 whatever the width, so 16-bit 0x1234 becomes
    // 0x12340000 with zeros below.
    if (f.containerBytes == 2) v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 24);
    else if (f.containerBytes == 3) v = (uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24);
    else v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    dst[i] = static_cast<int32_t>(v);
  }
}

void PackFrames(const int32_t* src, const StreamFormat& f, uint32_t frames, uint8_t* dst) {
  const uint32_t n = frames * 2;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(src[i]);
    uint8_t* p = dst + i * f.containerBytes;
    // Narrower containers keep the high bytes and drop the rest without rounding: 0x12345678 is
    // stored as 0x1234 in two bytes.
    if (f.containerBytes == 2) {
      p[0] = static_cast<uint8_t>(v >> 16);
      p[1] = static_cast<uint8_t>(v >> 24);
    } else if (f.containerBytes == 3) {
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v >> 16);
      p[2] = static_cast<uint8_t>(v >> 24);
    } else {
      for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
}

// ---- Sources ----------------------------------------------------------------------------------
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t FromFloat(double x) {
  // Full scale is 2^31, so 0.5 becomes 1073741824. The ends are clamped first because 1.0 would
  // come out one above INT32_MAX.
  if (x >= 1.0) return INT32_MAX;
  if (x <= -1.0) return INT32_MIN;
  return static_cast<int32_t>(std::lround(x * 2147483648.0));
}

constexpr size_t MAX_WAV_BYTES = 64u << 20;

}  // namespace

// A RIFF WAVE image as stereo left-justified frames (mono files play on both sides).
bool ParseWav(const uint8_t* d, size_t count, std::vector<int32_t>* out) {
  if (d == nullptr || count < 12 || count > MAX_WAV_BYTES) return false;
  if (std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return false;
  uint16_t tag = 0, channels = 0, bits = 0, align = 0;
  const uint8_t* data = nullptr;
  size_t dataBytes = 0;
  size_t pos = 12;
  while (pos + 8 <= count) {
    const uint32_t size = Le32(&d[pos + 4]);
    const size_t body = pos + 8;
    // Compared with the bytes left after the chunk header, which the loop condition keeps from
    // going negative. A chunk that runs past the end rejects the whole image.
    if (size > count - body) return false;
    if (std::memcmp(&d[pos], "fmt ", 4) == 0 && size >= 16) {
      tag = Le16(&d[body]);
      channels = Le16(&d[body + 2]);
      align = Le16(&d[body + 12]);
      bits = Le16(&d[body + 14]);
      // An extensible header names the real format in the first two bytes of its subformat, 24
      // bytes into the chunk.
      if (tag == WAVE_FORMAT_EXTENSIBLE && size >= 26) tag = Le16(&d[body + 24]);
    } else if (std::memcmp(&d[pos], "data", 4) == 0) {
      data = &d[body];
      dataBytes = size;
    }
    // Chunks are padded to an even length, so a 5-byte body advances pos by 6 beyond its header.
    pos = body + size + (size & 1);
  }
  const bool isFloat = tag == 3 && bits == 32;
  if (data == nullptr || (tag != WAVE_FORMAT_PCM && !isFloat) || channels < 1 || channels > 8) return false;
  if (bits != 16 && bits != 24 && bits != 32) return false;
  const uint32_t bytes = bits / 8;
  // Also ensures that align is not zero before the division below, since channels and bytes are at
  // least 1 and 2 here.
  if (align != channels * bytes) return false;
  const size_t frames = dataBytes / align;
  if (frames == 0) return false;
  out->assign(frames * 2, 0);
  for (size_t i = 0; i < frames; ++i) {
    for (int side = 0; side < 2; ++side) {
      // Files with more than two channels contribute just their first two.
      const int ch = channels == 1 ? 0 : side;
      const uint8_t* p = data + i * align + ch * bytes;
      int32_t v;
      if (isFloat) {
        float x;
        std::memcpy(&x, p, 4);
        v = FromFloat(x);
      } else if (bytes == 2) {
        v = static_cast<int32_t>(static_cast<uint32_t>(Le16(p)) << 16);
      } else if (bytes == 3) {
        v = static_cast<int32_t>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24));
      } else {
        v = static_cast<int32_t>(Le32(p));
      }
      (*out)[i * 2 + side] = v;
    }
  }
  return true;
}

namespace {

bool LoadWav(const char* path, std::vector<int32_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ParseWav(d.data(), d.size(), out);
}

}  // namespace

bool ParseSource(const char* text, SampleSource* source) {
  SampleSource s;
  if (text == nullptr || *text == 0 || std::strcmp(text, "silence") == 0) {
    s.kind = SampleSource::SILENCE;
  } else if (std::strncmp(text, "tone", 4) == 0 && (text[4] == 0 || text[4] == ':')) {
    s.kind = SampleSource::TONE;
    if (text[4] == ':') {
      char* end = nullptr;
      s.hz = std::strtod(text + 5, &end);
      if (end && *end == ':') s.level = std::strtod(end + 1, nullptr);
    }
    // Written as negated ranges so that a NaN is refused too. "tone:" with nothing after it parses
    // as 0 Hz and fails here.
    if (!(s.hz > 0 && s.hz < 96000) || !(s.level >= 0 && s.level <= 1)) return false;
  } else {
    s.kind = SampleSource::FILE;
    if (!LoadWav(text, &s.file)) return false;
  }
  // Scripted frames not yet played survive a change of source. A failed parse has already
  // returned, leaving the old source untouched.
  s.fed.swap(source->fed);
  *source = std::move(s);
  return true;
}

void GenerateFrames(SampleSource& s, uint32_t rate, uint32_t frames, int32_t* dst) {
  // phase also advances over scripted frames, so a tone resumes where it would have been had it
  // played all along.
  for (uint32_t i = 0; i < frames; ++i, ++s.phase) {
    if (s.fed.size() >= 2) {
      dst[2 * i] = s.fed.front();
      s.fed.pop_front();
      dst[2 * i + 1] = s.fed.front();
      s.fed.pop_front();
      continue;
    }
    int32_t l = 0, r = 0;
    if (s.kind == SampleSource::TONE) {
      // Reducing phase keeps the sine's argument small in long runs. The wrap comes after 1000
      // seconds, a whole number of cycles for frequencies of up to three decimals, so it makes no
      // jump.
      const double x = s.level * std::sin(2.0 * M_PI * s.hz * static_cast<double>(s.phase % (uint64_t{rate} * 1000)) / rate);
      l = r = FromFloat(x);
    } else if (s.kind == SampleSource::FILE && !s.file.empty()) {
      if (s.filePos * 2 >= s.file.size()) s.filePos = 0;
      l = s.file[s.filePos * 2];
      r = s.file[s.filePos * 2 + 1];
      ++s.filePos;
    }
    dst[2 * i] = l;
    dst[2 * i + 1] = r;
  }
}

// ---- Capture ------------------------------------------------------------------------------------
void Capture::Append(const int32_t* frames, uint32_t count) {
  if (ring.empty()) ring.assign(CAPTURE_FRAMES * 2, 0);
  for (uint32_t i = 0; i < count; ++i) {
    // total fixes the write slot as well as the count: counting from 0, frame 262145 goes to slot
    // 1 and replaces frame 1.
    const size_t at = static_cast<size_t>((total + i) % CAPTURE_FRAMES) * 2;
    ring[at] = frames[2 * i];
    ring[at + 1] = frames[2 * i + 1];
  }
  total += count;
}

uint32_t Capture::Latest(int32_t* dst, uint32_t maxFrames) const {
  const uint64_t kept = total < CAPTURE_FRAMES ? total : CAPTURE_FRAMES;
  const uint32_t n = static_cast<uint32_t>(kept < maxFrames ? kept : maxFrames);
  // Starts n frames before the end, so the result runs from oldest to newest. Before the first
  // Append n is 0 and the empty ring is not read.
  const uint64_t first = total - n;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>((first + i) % CAPTURE_FRAMES) * 2;
    dst[2 * i] = ring[at];
    dst[2 * i + 1] = ring[at + 1];
  }
  return n;
}

}  // namespace kuv::audio
