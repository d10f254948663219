// Converters between the engine's int32 frames (24-bit values) and the formats of DirectX
// filters (interleaved float32 or int16, stereo or mono) and VST plug-ins (float32 planes).
#include <cstring>

#include "engine/engine.h"

namespace {

using Double2 = double __attribute__((vector_size(16)));

// Full scale for engine samples: 4194304 corresponds to 0.5f. Nothing here clips, so engine values
// beyond this give floats beyond 1.0.
constexpr double kEngineScale = 8388608.0;  // 2^23
constexpr double kInt16Scale = 32768.0;     // 2^15

// Nearest, ties to even, in the default rounding mode; beyond the int32 range: INT32_MIN.
inline int32_t RoundToInt32(double x) { return __builtin_ia32_cvtsd2si(Double2{x, 0.0}); }
inline float ToFloat(int32_t x, double scale) { return static_cast<float>(x / scale); }
// Keeps the low 16 bits without saturating, so callers shift or scale to the 16-bit range first.
inline int16_t Low16(int32_t x) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x))); }
// The addition is unsigned because signed overflow would be undefined. The shift then halves
// downwards: 3 and -4 sum to -1 and give -1, not 0.
inline int32_t Mid(int32_t l, int32_t r) {
  return static_cast<int32_t>(static_cast<uint32_t>(l) + static_cast<uint32_t>(r)) >> 1;
}
// Frames a plane pair can hold.
inline uint32_t PlaneFrames(uint32_t frames) { return frames < VST_PLANE_FLOATS ? frames : VST_PLANE_FLOATS; }

}  // namespace

// Scaling a float by a power of two is exact in double, so rounding happens only once. 1.0f gives
// 8388608, without a clip to the largest 24-bit value.
int32_t FloatToEngineSample(float x) { return RoundToInt32(static_cast<double>(x) * kEngineScale); }

// Counts frames, not bytes, and does not limit them to the VST plane size; both inputs must hold
// that many floats.
void ConvertFloatsToFrames(const float* left, const float* right, StereoFrame* dst, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) dst[i] = {FloatToEngineSample(left[i]), FloatToEngineSample(right[i])};
}

// ============================================================================================
// DirectX, engine format path
// ============================================================================================
uint32_t ConvertToDxFormat(const int32_t* src, void* dst, uint32_t n, const DirXFormat& format) {
  // n is the byte size of the stereo engine block, and the result is the byte size in the filter's
  // format. For n = 64 (8 frames), float returns 64 and 16-bit returns 32.
  if (!format.pcm16) {
    auto* d = static_cast<float*>(dst);
    for (uint32_t i = 0; i < n / 4; ++i) d[i] = ToFloat(src[i], kEngineScale);
    return n;
  }
  auto* d = static_cast<int16_t*>(dst);
  // n / 8 * 2 keeps to whole frames. The shift drops the low 8 of 24 bits: 0x123456 becomes
  // 0x1234.
  for (uint32_t i = 0; i < n / 8 * 2; ++i) d[i] = Low16(src[i] >> 8);
  return n / 2;
}

uint32_t ConvertFromDxFormat(const void* src, int32_t* dst, uint32_t n, const DirXFormat& format) {
  // Here n counts bytes in the filter's format and the result counts engine bytes, so 32 bytes of
  // 16-bit stereo give 64.
  if (!format.pcm16) {
    const auto* s = static_cast<const float*>(src);
    for (uint32_t i = 0; i < n / 4; ++i) dst[i] = FloatToEngineSample(s[i]);
    return n;
  }
  const auto* s = static_cast<const int16_t*>(src);
  // Widening runs forwards, so dst must not overlap src, or unread samples would be overwritten.
  // The shift is done unsigned because samples can be negative.
  for (uint32_t i = 0; i < n / 4 * 2; ++i) dst[i] = static_cast<int32_t>(static_cast<uint32_t>(int32_t{s[i]}) << 8);
  return n * 2;
}

// The returned size is that of a stereo block, not of the mono data written. For n = 64, float
// writes 8 samples (32 bytes) but returns 64; 16-bit writes 16 bytes but returns 32.
// ConvertFromDxMono expects its n in the same stereo terms.
uint32_t ConvertToDxMono(const int32_t* src, void* dst, uint32_t n, const DirXFormat& format) {
  const uint32_t frames = n / 8;
  if (!format.pcm16) {
    auto* d = static_cast<float*>(dst);
    for (uint32_t i = 0; i < frames; ++i) d[i] = ToFloat(Mid(src[2 * i], src[2 * i + 1]), kEngineScale);
    return n;
  }
  auto* d = static_cast<int16_t*>(dst);
  for (uint32_t i = 0; i < frames; ++i) d[i] = Low16(Mid(src[2 * i], src[2 * i + 1]) >> 8);
  return n / 2;
}

uint32_t ConvertFromDxMono(const void* src, int32_t* dst, uint32_t n, const DirXFormat& format) {
  if (!format.pcm16) {
    const auto* s = static_cast<const float*>(src);
    for (uint32_t i = 0; i < n / 8; ++i) dst[2 * i] = dst[2 * i + 1] = FloatToEngineSample(s[i]);
    return n;
  }
  const auto* s = static_cast<const int16_t*>(src);
  // For n = 32 this reads 8 mono samples and writes 8 frames, 64 engine bytes.
  for (uint32_t i = 0; i < n / 4; ++i)
    dst[2 * i] = dst[2 * i + 1] = static_cast<int32_t>(static_cast<uint32_t>(int32_t{s[i]}) << 8);
  return n * 2;
}

// ============================================================================================
// DirectX, 16-bit engine path
// ============================================================================================
void CopyDxBuffer(const void* src, void* dst, uint32_t n) { std::memmove(dst, src, n / 4 * 4); }

// n is the stereo size in bytes, four per frame. The sum is made in 32 bits, so two full-scale
// samples cannot overflow.
void DownmixDx16StereoToMono(const int16_t* src, int16_t* dst, uint32_t n) {
  for (uint32_t i = 0; i < n / 4; ++i) dst[i] = static_cast<int16_t>((int32_t{src[2 * i]} + src[2 * i + 1]) >> 1);
}

// n is the size of the stereo result: for n = 16, four mono samples are read and eight written.
void UpmixDx16MonoToStereo(const int16_t* src, int16_t* dst, uint32_t n) {
  // Backwards, so that a buffer widened in place keeps its unread samples.
  for (uint32_t i = n / 4; i-- > 0;) dst[2 * i] = dst[2 * i + 1] = src[i];
}

// ============================================================================================
// VST planes
// ============================================================================================
void ConvertToVstPlanar(const int32_t* src, float* planes, uint32_t n) {
  // The right plane starts at a fixed distance whatever the block length. PlaneFrames caps the
  // loop because a longer left channel would run into the right plane.
  float* right = planes + VST_PLANE_FLOATS;
  for (uint32_t i = 0; i < PlaneFrames(n / 8); ++i) {
    planes[i] = ToFloat(src[2 * i], kEngineScale);
    right[i] = ToFloat(src[2 * i + 1], kEngineScale);
  }
}

void ConvertFromVstPlanar(const float* planes, int32_t* dst, uint32_t n) {
  const float* right = planes + VST_PLANE_FLOATS;
  // Frames beyond the plane size are left as they were in dst.
  for (uint32_t i = 0; i < PlaneFrames(n / 8); ++i) {
    dst[2 * i] = FloatToEngineSample(planes[i]);
    dst[2 * i + 1] = FloatToEngineSample(right[i]);
  }
}

void ConvertFromVstMono(const float* plane, int32_t* dst, uint32_t n) {
  for (uint32_t i = 0; i < PlaneFrames(n / 8); ++i) dst[2 * i] = dst[2 * i + 1] = FloatToEngineSample(plane[i]);
}

void ConvertInt16ToVstPlanar(const int16_t* src, float* planes, uint32_t n) {
  float* right = planes + VST_PLANE_FLOATS;
  // 16-bit stereo takes 4 bytes a frame, not 8, and its own full scale: 16384 becomes 0.5f.
  for (uint32_t i = 0; i < PlaneFrames(n / 4); ++i) {
    planes[i] = ToFloat(src[2 * i], kInt16Scale);
    right[i] = ToFloat(src[2 * i + 1], kInt16Scale);
  }
}

void ConvertVstPlanarToInt16(const float* planes, int16_t* dst, uint32_t n) {
  const float* right = planes + VST_PLANE_FLOATS;
  for (uint32_t i = 0; i < PlaneFrames(n / 4); ++i) {
    // Rounds to the nearest 16-bit step, whereas the DirectX engine path truncates with a shift.
    dst[2 * i] = Low16(RoundToInt32(static_cast<double>(planes[i]) * kInt16Scale));
    dst[2 * i + 1] = Low16(RoundToInt32(static_cast<double>(right[i]) * kInt16Scale));
  }
}

// count is in frames; floats after it in each plane keep their old values.
void ClearVstStereoPlanes(float* planes, uint32_t count) {
  count = PlaneFrames(count);
  std::memset(planes, 0, count * sizeof(float));
  std::memset(planes + VST_PLANE_FLOATS, 0, count * sizeof(float));
}

// Unlike the stereo form, count is not capped, so the caller must keep it within the plane.
void ClearVstPlane(float* plane, uint32_t count) { std::memset(plane, 0, count * sizeof(float)); }

void CopyVstLeftPlaneToRight(float* planes, uint32_t n) {
  // n counts 16-bit stereo bytes. The cap also keeps source and destination apart, as memcpy
  // requires.
  std::memcpy(planes + VST_PLANE_FLOATS, planes, PlaneFrames(n / 4) * sizeof(float));
}

void CopyDwordCount(const void* src, void* dst, uint32_t count) { std::memmove(dst, src, size_t{count} * 4); }

// n is in bytes. Left and right samples share one peak, and an empty buffer gives 0.
int32_t MeasureBufferPeak(const int32_t* buffer, uint32_t n) {
  int32_t peak = 0;
  for (uint32_t i = 0; i < n / 4; ++i) {
    const int32_t a = buffer[i] < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(buffer[i])) : buffer[i];
    if (a > peak) peak = a;
  }
  return peak;
}
