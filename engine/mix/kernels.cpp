// Kernels of the mixing engine over plain frame buffers.
#include <algorithm>
#include <cstring>

#include "engine/mix/mix.h"

namespace {

// Eight samples in one vector register (any alignment of the address); the wide forms run only
// where the processor has AVX2 (gWideGains).
typedef int32_t Words8 __attribute__((vector_size(32), aligned(4)));
// Unsigned lanes for the bus sums, which have to wrap just as WrapAdd does.
typedef uint32_t UWords8 __attribute__((vector_size(32), aligned(4)));
typedef int64_t Longs4 __attribute__((vector_size(32)));
typedef uint64_t ULongs4 __attribute__((vector_size(32)));
typedef uint32_t UWords4 __attribute__((vector_size(16), aligned(4)));

bool HasWideGains() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
// Set once during static initialisation and only read afterwards. Until then it is false, so an
// earlier call takes the scalar path.
const bool gWideGains = HasWideGains();

// MulGain of eight samples by eight gains: the signed 64-bit products of the even and of the
// odd words; each result is bits 20-51 of its product, which the even products bring down to
// their low word (a logical shift right by 20) and the odd ones up to their high word (a shift
// left by 12), and one blend takes the words in place.
__attribute__((target("avx2"))) inline Words8 MulGain8(Words8 s, Words8 g) {
  const ULongs4 even = reinterpret_cast<ULongs4>(__builtin_ia32_pmuldq256(s, g)) >> 20;
  // The multiply reads only the low word of each 64-bit lane, as a signed number, so the odd words
  // are moved down first; what the shift leaves above them does not matter.
  const Words8 sOdd = reinterpret_cast<Words8>(reinterpret_cast<ULongs4>(s) >> 32);
  const Words8 gOdd = reinterpret_cast<Words8>(reinterpret_cast<ULongs4>(g) >> 32);
  const ULongs4 odd = reinterpret_cast<ULongs4>(__builtin_ia32_pmuldq256(sOdd, gOdd)) << 12;
  // Mask 0xAA takes words 1, 3, 5 and 7 from odd and the others from even.
  return __builtin_ia32_pblendd256(reinterpret_cast<Words8>(even), reinterpret_cast<Words8>(odd), 0xAA);
}

__attribute__((target("avx2"))) void ScaleWordsWide(int32_t* __restrict s, uint32_t n, int32_t gain) {
  const Words8 g = {gain, gain, gain, gain, gain, gain, gain, gain};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) *reinterpret_cast<Words8*>(s + i) = MulGain8(*reinterpret_cast<const Words8*>(s + i), g);
  // Up to seven words remain; MulGain gives them the same result as the vector form, so the block
  // length never changes a sample.
  for (; i < n; ++i) s[i] = MulGain(s[i], gain);
}

// dst += (src x level) x pan, the pans per side; each product exactly as MulGain (a product with
// unity gives its input back, so multiplying at unity changes nothing).
__attribute__((target("avx2"))) void AddScaledWide(int32_t* __restrict d, const int32_t* __restrict s, uint32_t frames,
                                                   int32_t level, int32_t leftPan, int32_t rightPan) {
  const Words8 g = {level, level, level, level, level, level, level, level};
  // Holds because i starts on a left sample and moves by eight words, or four whole frames.
  const Words8 p = {leftPan, rightPan, leftPan, rightPan, leftPan, rightPan, leftPan, rightPan};
  // Both tests stand outside the loop because the gains are fixed for the block.
  const bool scaleLevel = level != FIXED_UNITY;
  const bool scalePan = leftPan != FIXED_UNITY || rightPan != FIXED_UNITY;
  const uint32_t n = 2 * frames;
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    Words8 v = *reinterpret_cast<const Words8*>(s + i);
    if (scaleLevel) v = MulGain8(v, g);
    if (scalePan) v = MulGain8(v, p);
    *reinterpret_cast<UWords8*>(d + i) += reinterpret_cast<UWords8>(v);
  }
  // n is even and i has moved by whole frames, so i + 1 stays inside the block.
  for (; i < n; i += 2) {
    d[i] = WrapAdd(d[i], MulGain(MulGain(s[i], level), leftPan));
    d[i + 1] = WrapAdd(d[i + 1], MulGain(MulGain(s[i + 1], level), rightPan));
  }
}

__attribute__((target("avx2"))) void AddWordsWide(uint32_t* __restrict d, const uint32_t* __restrict s, uint32_t n) {
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    *reinterpret_cast<UWords8*>(d + i) += *reinterpret_cast<const UWords8*>(s + i);
    *reinterpret_cast<UWords8*>(d + i + 8) += *reinterpret_cast<const UWords8*>(s + i + 8);
  }
  for (; i < n; ++i) d[i] += s[i];
}

}  // namespace

// Scales both sides in place by a Q12.20 gain: 1000 at 2097152 becomes 2000. Results beyond 32
// bits wrap instead of saturating. The vector and scalar paths give identical samples.
void ScaleFrames(StereoFrame* __restrict p, uint32_t frames, int32_t gain) {
  int32_t* __restrict s = &p->left;
  const uint32_t n = frames * 2;
  if (gWideGains) {
    ScaleWordsWide(s, n, gain);
    return;
  }
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s[i] = MulGain(s[i], gain);
    s[i + 1] = MulGain(s[i + 1], gain);
    s[i + 2] = MulGain(s[i + 2], gain);
    s[i + 3] = MulGain(s[i + 3], gain);
  }
  for (; i < n; ++i) s[i] = MulGain(s[i], gain);
}

// samples points at the left or the right sample of the first frame, and frames counts frames, not
// words. The other side is not touched.
void ScaleSide(int32_t* __restrict samples, uint32_t frames, int32_t gain) {
  uint32_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    samples[2 * i] = MulGain(samples[2 * i], gain);
    samples[2 * i + 2] = MulGain(samples[2 * i + 2], gain);
  }
  for (; i < frames; ++i) samples[2 * i] = MulGain(samples[2 * i], gain);
}

// Each frame is multiplied before the ramp steps, so the block starts on the gain where the last
// one ended. With current 0, target 1048576 and step 524288, four frames get 0, one half, unity
// and unity.
void RampFrames(StereoFrame* __restrict p, uint32_t frames, LevelRamp* __restrict ramp) {
  LevelRamp r = *ramp;
  for (uint32_t i = 0; i < frames; ++i) {
    p[i].left = MulGain(p[i].left, r.current);
    p[i].right = MulGain(p[i].right, r.current);
    StepRamp(r);
  }
  // Only the reached gain goes back; target and step are not changed here. With zero frames the
  // ramp stays where it was.
  ramp->current = r.current;
}

void RampSide(int32_t* __restrict samples, uint32_t frames, LevelRamp* __restrict ramp) {
  LevelRamp r = *ramp;
  for (uint32_t i = 0; i < frames; ++i) {
    samples[2 * i] = MulGain(samples[2 * i], r.current);
    StepRamp(r);
  }
  ramp->current = r.current;
}

// An arithmetic shift, which rounds towards minus infinity: with bits 2, 5 becomes 1 and -5
// becomes -2. A negative sample never reaches 0 this way. bits must be from 0 to 31.
void ShiftFramesRight(StereoFrame* __restrict p, uint32_t frames, int bits) {
  int32_t* __restrict s = &p->left;
  const uint32_t n = frames * 2;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s[i] >>= bits;
    s[i + 1] >>= bits;
    s[i + 2] >>= bits;
    s[i + 3] >>= bits;
  }
  for (; i < n; ++i) s[i] >>= bits;
}

// Adds as unsigned words, so an overflow wraps and a later contribution of opposite sign can bring
// the sum back. The two blocks must not overlap.
void AddFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames) {
  uint32_t* __restrict d = reinterpret_cast<uint32_t*>(&dst->left);
  const uint32_t* __restrict s = reinterpret_cast<const uint32_t*>(&src->left);
  const uint32_t n = frames * 2;
  if (gWideGains) {
    AddWordsWide(d, s, n);
    return;
  }
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    *reinterpret_cast<UWords4*>(d + i) += *reinterpret_cast<const UWords4*>(s + i);
    *reinterpret_cast<UWords4*>(d + i + 4) += *reinterpret_cast<const UWords4*>(s + i + 4);
  }
  for (; i < n; ++i) d[i] += s[i];
}

namespace {
inline int32_t Scaled(int32_t s, int32_t g) { return g == FIXED_UNITY ? s : MulGain(s, g); }
}  // namespace

void AddScaledFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames,
                     int32_t level, int32_t leftPan, int32_t rightPan) {
  if (level == FIXED_UNITY && leftPan == FIXED_UNITY && rightPan == FIXED_UNITY) {
    AddFrames(dst, src, frames);
    return;
  }
  if (gWideGains) {
    AddScaledWide(&dst->left, &src->left, frames, level, leftPan, rightPan);
    return;
  }
  for (uint32_t i = 0; i < frames; ++i) {
    // Level and pan stay two multiplies because each one drops its fraction. Sample 1 at level 1.5
    // and pan 0.75 gives 1 and then 0, while a single gain of 1.125 would give 1 and differ from
    // the vector path.
    dst[i].left = WrapAdd(dst[i].left, Scaled(Scaled(src[i].left, level), leftPan));
    dst[i].right = WrapAdd(dst[i].right, Scaled(Scaled(src[i].right, level), rightPan));
  }
}

void ZeroFrames(StereoFrame* p, uint32_t frames) { std::memset(p, 0, size_t{frames} * sizeof(StereoFrame)); }

// Source and destination must not overlap, as memcpy requires.
void CopyFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames) {
  std::memcpy(dst, src, size_t{frames} * sizeof(StereoFrame));
}

// Drops the low 8 bits, then limits to plus or minus 32767: 8388607 gives 32767, and -8388608
// gives -32768, which is limited to -32767. Louder samples saturate here, whereas the bus sums
// wrap.
void ConvertToDevice16(int16_t* __restrict dst, const StereoFrame* __restrict src, uint32_t frames) {
  const int32_t* __restrict s = &src->left;
  const uint32_t n = frames * 2;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] = static_cast<int16_t>(std::clamp(s[i] >> 8, -32767, 32767));
    dst[i + 1] = static_cast<int16_t>(std::clamp(s[i + 1] >> 8, -32767, 32767));
    dst[i + 2] = static_cast<int16_t>(std::clamp(s[i + 2] >> 8, -32767, 32767));
    dst[i + 3] = static_cast<int16_t>(std::clamp(s[i + 3] >> 8, -32767, 32767));
  }
  for (; i < n; ++i) dst[i] = static_cast<int16_t>(std::clamp(s[i] >> 8, -32767, 32767));
}

// Puts a 24-bit sample in the upper three bytes of the word and leaves the low byte 0. The limit
// has to come before the multiply: 8388607 times 256 is 2147483392, which still fits in 32 bits.
void ConvertToDevice24(int32_t* __restrict dst, const StereoFrame* __restrict src, uint32_t frames) {
  const int32_t* __restrict s = &src->left;
  const uint32_t n = frames * 2;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] = std::clamp(s[i], -8388607, 8388607) * 256;
    dst[i + 1] = std::clamp(s[i + 1], -8388607, 8388607) * 256;
    dst[i + 2] = std::clamp(s[i + 2], -8388607, 8388607) * 256;
    dst[i + 3] = std::clamp(s[i + 3], -8388607, 8388607) * 256;
  }
  for (; i < n; ++i) dst[i] = std::clamp(s[i], -8388607, 8388607) * 256;
}
