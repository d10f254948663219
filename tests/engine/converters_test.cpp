// Plug-in buffer converters at their extremes: scaling, rounding ties, the out-of-range rule,
// 16-bit truncation and the mono averages.
#include <vector>

#include "engine_fixture.h"

namespace {
// Engine samples are 24-bit values in 32-bit integers, so 8388608 stands for 1.0 in the float
// formats, and 16-bit samples differ by a factor of 256. The second field selects 16-bit PCM.
constexpr DirXFormat kFloat{0, 0}, kPcm16{0, 1};
}

TEST(PluginConverters, EngineToDirectXAndBack) {
  const int32_t frame[2] = {8388607, -8388608};
  float f[2];
  // The length passed counts source bytes and the result counts bytes written: 8 engine bytes
  // become 8 as floats but 4 as 16-bit samples.
  EXPECT_EQ(ConvertToDxFormat(frame, f, 8, kFloat), 8u);
  EXPECT_EQ(f[0], 0.99999988079071044921875f);
  EXPECT_EQ(f[1], -1.0f);
  int16_t s[2];
  EXPECT_EQ(ConvertToDxFormat(frame, s, 8, kPcm16), 4u);
  EXPECT_EQ(s[0], 32767);
  EXPECT_EQ(s[1], -32768);
  const int16_t in16[2] = {-1, 1};
  int32_t out[2];
  EXPECT_EQ(ConvertFromDxFormat(in16, out, 4, kPcm16), 8u);
  EXPECT_EQ(out[0], -256);
  EXPECT_EQ(out[1], 256);
}

TEST(PluginConverters, FloatToEngineRoundsToEvenAndDoesNotClamp) {
  struct Case {
    float in;
    int32_t out;
  };
  // Inputs divided by 8388608 scale to exact ties: 0.5 goes to 0, while 1.5 and 2.5 both go to 2.
  // 1.5 passes full scale unclamped, 300 scales to 2516582400, which no int32_t holds, and gives
  // INT32_MIN, and 255.99998 is the largest float that still fits.
  const Case cases[] = {
      {1.5f, 12582912},          {-1.0f, -8388608},          {0.5f / 8388608, 0},     {1.5f / 8388608, 2},
      {-0.5f / 8388608, 0},      {-1.5f / 8388608, -2},      {2.5f / 8388608, 2},     {300.0f, INT32_MIN},
      {-300.0f, INT32_MIN},      {255.99998f, 2147483520},
  };
  for (const Case& c : cases) {
    int32_t out[2];
    ConvertFromDxFormat(&c.in, out, 4, kFloat);
    EXPECT_EQ(out[0], c.out) << c.in;
  }
  // One float longer than a plane, so the right channel's first sample exists; it is zero.
  const float planes[VST_PLANE_FLOATS + 1] = {1.5f};
  int16_t s16[2];
  ConvertVstPlanarToInt16(planes, s16, 4);
  EXPECT_EQ(s16[0], -16384);  // 49152 keeps its low 16 bits
  EXPECT_EQ(s16[1], 0);
}

TEST(PluginConverters, MonoAveragesRoundTowardsMinusInfinity) {
  const int32_t frames[4] = {3, 0, -3, 0};
  int16_t s[2];
  // Mono calls still count bytes as if both channels were there: two frames report 8, though only
  // two 16-bit samples are stored.
  EXPECT_EQ(ConvertToDxMono(frames, s, 16, kPcm16), 8u);
  float f[2];
  EXPECT_EQ(ConvertToDxMono(frames, f, 16, kFloat), 16u);
  // The pairs average to 1.5 and -1.5, which round down to 1 and -2.
  EXPECT_EQ(f[0], 1.0f / 8388608);
  EXPECT_EQ(f[1], -2.0f / 8388608);
  const int16_t st[4] = {3, 0, -3, 0};
  int16_t mono[2];
  DownmixDx16StereoToMono(st, mono, 8);
  EXPECT_EQ(mono[0], 1);
  EXPECT_EQ(mono[1], -2);
  int16_t wide[4];
  UpmixDx16MonoToStereo(mono, wide, 8);
  EXPECT_EQ(wide[1], 1);
  EXPECT_EQ(wide[2], -2);
  const float m[2] = {0.25f, -0.25f};
  int32_t out[4];
  EXPECT_EQ(ConvertFromDxMono(m, out, 16, kFloat), 16u);
  EXPECT_EQ(out[1], 2097152);
  EXPECT_EQ(out[2], -2097152);
}

TEST(PluginConverters, VstPlanesLieAFixedDistanceApart) {
  // The 9.0 filling marks untouched floats: 16 bytes are two stereo frames, so planes[2] must keep
  // it.
  std::vector<float> planes(2 * VST_PLANE_FLOATS, 9.0f);
  const int32_t frames[4] = {4194304, -8388608, 1, 0};
  ConvertToVstPlanar(frames, planes.data(), 16);
  EXPECT_EQ(planes[0], 0.5f);
  EXPECT_EQ(planes[VST_PLANE_FLOATS], -1.0f);
  EXPECT_EQ(planes[1], 1.0f / 8388608);
  EXPECT_EQ(planes[2], 9.0f);
  int32_t back[4];
  ConvertFromVstPlanar(planes.data(), back, 16);
  EXPECT_EQ(back[1], -8388608);
  EXPECT_EQ(back[2], 1);
  ConvertFromVstMono(planes.data(), back, 16);
  EXPECT_EQ(back[0], 4194304);
  EXPECT_EQ(back[1], 4194304);
  const int16_t s16[2] = {-32768, 16384};
  ConvertInt16ToVstPlanar(s16, planes.data(), 4);
  EXPECT_EQ(planes[0], -1.0f);
  EXPECT_EQ(planes[VST_PLANE_FLOATS], 0.5f);
  CopyVstLeftPlaneToRight(planes.data(), 4);
  EXPECT_EQ(planes[VST_PLANE_FLOATS], -1.0f);
  ClearVstStereoPlanes(planes.data(), 1);
  // Both planes held -1.0 before, so clearing just one would leave a sum of -1.
  EXPECT_EQ(planes[0] + planes[VST_PLANE_FLOATS], 0.0f);
}

TEST(PluginConverters, BufferPeakIgnoresTheMostNegativeValue) {
  // INT32_MIN has no positive counterpart in 32 bits, so the peak comes from -70; a buffer holding
  // nothing else reads as silent.
  const int32_t a[4] = {INT32_MIN, -70, 69, 0};
  EXPECT_EQ(MeasureBufferPeak(a, 16), 70);
  EXPECT_EQ(MeasureBufferPeak(a, 4), 0);
  EXPECT_EQ(MeasureBufferPeak(a, 0), 0);
}
