// Kernels of the mixing engine over plain frame buffers.
#include <algorithm>
#include <cstring>

#include "engine/mix/mix.h"

void ScaleFrames(StereoFrame* __restrict p, uint32_t frames, int32_t gain) {
  int32_t* __restrict s = &p->left;
  const uint32_t n = frames * 2;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s[i] = MulGain(s[i], gain);
    s[i + 1] = MulGain(s[i + 1], gain);
    s[i + 2] = MulGain(s[i + 2], gain);
    s[i + 3] = MulGain(s[i + 3], gain);
  }
  for (; i < n; ++i) s[i] = MulGain(s[i], gain);
}

void ScaleSide(int32_t* __restrict samples, uint32_t frames, int32_t gain) {
  uint32_t i = 0;
  for (; i + 2 <= frames; i += 2) {
    samples[2 * i] = MulGain(samples[2 * i], gain);
    samples[2 * i + 2] = MulGain(samples[2 * i + 2], gain);
  }
  for (; i < frames; ++i) samples[2 * i] = MulGain(samples[2 * i], gain);
}

void RampFrames(StereoFrame* __restrict p, uint32_t frames, LevelRamp* __restrict ramp) {
  LevelRamp r = *ramp;
  for (uint32_t i = 0; i < frames; ++i) {
    p[i].left = MulGain(p[i].left, r.current);
    p[i].right = MulGain(p[i].right, r.current);
    StepRamp(r);
  }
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

void AddFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames) {
  uint32_t* __restrict d = reinterpret_cast<uint32_t*>(&dst->left);
  const uint32_t* __restrict s = reinterpret_cast<const uint32_t*>(&src->left);
  const uint32_t n = frames * 2;
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    d[i] += s[i];
    d[i + 1] += s[i + 1];
    d[i + 2] += s[i + 2];
    d[i + 3] += s[i + 3];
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
  for (uint32_t i = 0; i < frames; ++i) {
    dst[i].left = WrapAdd(dst[i].left, Scaled(Scaled(src[i].left, level), leftPan));
    dst[i].right = WrapAdd(dst[i].right, Scaled(Scaled(src[i].right, level), rightPan));
  }
}

void ZeroFrames(StereoFrame* p, uint32_t frames) { std::memset(p, 0, size_t{frames} * sizeof(StereoFrame)); }

void CopyFrames(StereoFrame* __restrict dst, const StereoFrame* __restrict src, uint32_t frames) {
  std::memcpy(dst, src, size_t{frames} * sizeof(StereoFrame));
}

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
