// Equaliser stage: five peaking bands, the low-cut and the high-cut filter of one input, each a
// biquad run section by section over the block in double histories with an extended-precision
// sum, and the publishing of coefficients from the UI thread to the mix thread.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

struct EqCoefficients {
  double c[5];         // a1, a2, b0, b1, b2
  uint32_t loadedSeq;  // sequence word + 1 of the copy; 0 = never loaded
};

std::atomic<uint32_t> gEqSectionSeq[ENGINE_MIXERS][ENGINE_INPUTS][EQ_SECTIONS];
EqCoefficients gEqActive[ENGINE_MIXERS][ENGINE_INPUTS][EQ_SECTIONS];  // mix thread's copies

double LoadRelaxed(double& v) { return std::atomic_ref<double>(v).load(std::memory_order_relaxed); }
void StoreRelaxed(double& v, double x) { std::atomic_ref<double>(v).store(x, std::memory_order_relaxed); }

// The coefficients the mix thread filters with: a fresh copy when the record holds a complete
// new set, else the copy it used before (a write under way never stalls the mix thread).
const EqCoefficients& ActiveCoefficients(int mixer, int input, int section, BiquadSection& s) {
  EqCoefficients& c = gEqActive[mixer][input][section];
  std::atomic<uint32_t>& seq = gEqSectionSeq[mixer][input][section];
  const uint32_t before = seq.load(std::memory_order_acquire);
  if (c.loadedSeq == before + 1) return c;
  if ((before & 1) != 0 && c.loadedSeq != 0) return c;
  const double a1 = LoadRelaxed(s.a1), a2 = LoadRelaxed(s.a2), b0 = LoadRelaxed(s.b0),
               b1 = LoadRelaxed(s.b1), b2 = LoadRelaxed(s.b2);
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint32_t after = seq.load(std::memory_order_relaxed);
  if (after != before && c.loadedSeq != 0) return c;
  c = {{a1, a2, b0, b1, b2}, before + 1};
  return c;
}

// Rounds an extended-precision value to the nearest integer, ties to even, in the FPU's default
// rounding mode; a result beyond the int32 range saturates (the FPU stores INT32_MIN for it).
inline int32_t RoundToSample(long double y) {
  int32_t r;
  asm("fistpl %0" : "=m"(r) : "t"(y) : "st");
  if (r == INT32_MIN && y > 0) return INT32_MAX;
  return r;
}

// Scratch of the chained kernel, in the calling thread's context: three sample buffers, each
// with two history frames in front (the input of a section, the output of the one before), and
// the results of up to three sections as doubles, which are their y histories (EQ_CHUNK_WORDS
// each).
constexpr uint32_t kEqChunkFrames = EQ_CHUNK_FRAMES;

// One side of one frame of a section: b2*x2 + b1*x1 + b0*x0 - a2*y2 - a1*y1 in the x87 unit's
// extended precision, every product taking its operands straight from memory (which keeps the
// unit on the filter's own operations); the result is stored as a double (its y history) and
// rounded to an integer. C, IN, Y and OUT name the asm operands of the coefficients (a1, a2,
// b0, b1, b2), the input samples, the y doubles and the output samples; the others are the byte
// offsets from them ("" for none).
#define EQ_SIDE(C, IN, X2, X1, X0, Y, Y2, Y1, Y0, OUT, O0) \
  "fldl 32(%[" C "])\n\t"                                    \
  "fimull " X2 "(%[" IN "])\n\t"                             \
  "fldl 24(%[" C "])\n\t"                                    \
  "fimull " X1 "(%[" IN "])\n\t"                             \
  "faddp %%st, %%st(1)\n\t"                                  \
  "fldl 16(%[" C "])\n\t"                                    \
  "fimull " X0 "(%[" IN "])\n\t"                             \
  "faddp %%st, %%st(1)\n\t"                                  \
  "fldl 8(%[" C "])\n\t"                                     \
  "fmull " Y2 "(%[" Y "])\n\t"                               \
  "fsubrp %%st, %%st(1)\n\t"                                 \
  "fldl (%[" C "])\n\t"                                      \
  "fmull " Y1 "(%[" Y "])\n\t"                               \
  "fsubrp %%st, %%st(1)\n\t"                                 \
  "fstl " Y0 "(%[" Y "])\n\t"                                \
  "fistpl " O0 "(%[" OUT "])\n\t"
// One frame, left then right, whose input frame is the one IN points at (x2, x1 two and one
// frames before it), and one whose input frame is the one before IN. Y and OUT point at the
// frame computed.
#define EQ_FRAME_AT(C, IN, Y, OUT)                                      \
  EQ_SIDE(C, IN, "-16", "-8", "", Y, "-32", "-16", "", OUT, "") \
  EQ_SIDE(C, IN, "-12", "-4", "4", Y, "-24", "-8", "8", OUT, "4")
#define EQ_FRAME_BEHIND(C, IN, Y, OUT)                                  \
  EQ_SIDE(C, IN, "-24", "-16", "-8", Y, "-32", "-16", "", OUT, "") \
  EQ_SIDE(C, IN, "-20", "-12", "-4", Y, "-24", "-8", "8", OUT, "4")

// One section over `frames` frames (at least 1). in[-4..-1] hold x2L, x2R, x1L, x1R and y[-4..-1]
// hold y2L, y2R, y1L, y1R. The x87 unit is throughput-bound here, not latency-bound. The
// operations and their order are those of EqFilterPlain.
void EqSectionX87(const int32_t* in, int32_t* out, double* y, uint32_t frames, const double* c) {
  asm volatile(
      "1:\n\t"
      EQ_FRAME_AT("c", "in", "y", "out")
      "add $8, %[in]\n\t"
      "add $8, %[out]\n\t"
      "add $16, %[y]\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      : [in] "+r"(in), [out] "+r"(out), [y] "+r"(y), [n] "+r"(frames)
      : [c] "r"(c)
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// Two sections at once, the second one frame behind the first, so that four recurrences
// (two sections, two sides) share the x87 unit instead of two. At entry in, mid and ya point at
// frame i of the first section (in[-4..-1] and ya[-4..-1] its histories), out and yb at frame
// i - 1 of the second, whose input is mid (mid[-6..-3] its x histories, yb[-4..-1] its y
// histories). Each of the `frames` iterations runs section a on frame i from in into mid, then
// section b on frame i - 1 from mid into out; both with the operations of EqSectionX87.
void EqSectionPairX87(const int32_t* in, int32_t* mid, double* ya, int32_t* out, double* yb, uint32_t frames,
                      const double* ca, const double* cb) {
  asm volatile(
      "1:\n\t"
      EQ_FRAME_AT("ca", "in", "ya", "mid")
      EQ_FRAME_BEHIND("cb", "mid", "yb", "out")
      "add $8, %[in]\n\t"
      "add $8, %[mid]\n\t"
      "add $16, %[ya]\n\t"
      "add $8, %[out]\n\t"
      "add $16, %[yb]\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      : [in] "+r"(in), [mid] "+r"(mid), [ya] "+r"(ya), [out] "+r"(out), [yb] "+r"(yb), [n] "+r"(frames)
      : [ca] "r"(ca), [cb] "r"(cb)
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// Three sections at once, each one frame behind the one before (six recurrences): at entry in,
// mid and ya point at frame i of section a, mid2 and yb at frame i - 1 of section b (whose
// input is mid), out and yc at frame i - 2 of section c (whose input is mid2). Each iteration
// runs a on frame i, b on frame i - 1 and c on frame i - 2, with the operations of EqSectionX87.
void EqSectionTripleX87(const int32_t* in, int32_t* mid, int32_t* mid2, int32_t* out, double* ya, double* yb,
                        double* yc, uint32_t frames, const double* ca, const double* cb, const double* cc) {
  asm volatile(
      "1:\n\t"
      EQ_FRAME_AT("ca", "in", "ya", "mid")
      EQ_FRAME_BEHIND("cb", "mid", "yb", "mid2")
      EQ_FRAME_BEHIND("cc", "mid2", "yc", "out")
      "add $8, %[in]\n\t"
      "add $8, %[mid]\n\t"
      "add $8, %[mid2]\n\t"
      "add $8, %[out]\n\t"
      "add $16, %[ya]\n\t"
      "add $16, %[yb]\n\t"
      "add $16, %[yc]\n\t"
      "dec %[n]\n\t"
      "jnz 1b\n\t"
      : [in] "+r"(in), [mid] "+r"(mid), [mid2] "+r"(mid2), [out] "+r"(out), [ya] "+r"(ya), [yb] "+r"(yb),
        [yc] "+r"(yc), [n] "+r"(frames)
      : [ca] "r"(ca), [cb] "r"(cb), [cc] "r"(cc)
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// Four words in one vector register (any alignment of the address).
typedef int32_t Words4 __attribute__((vector_size(16), aligned(4)));

// Whether any word is INT32_MIN, the FPU's answer for a result beyond the int32 range.
bool AnyBeyondRange(const int32_t* __restrict s, uint32_t n) {
  Words4 hit = {0, 0, 0, 0};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    hit |= *reinterpret_cast<const Words4*>(s + i) == INT32_MIN;
    hit |= *reinterpret_cast<const Words4*>(s + i + 4) == INT32_MIN;
  }
  bool any = (hit[0] | hit[1] | hit[2] | hit[3]) != 0;
  for (; i < n; ++i) any |= s[i] == INT32_MIN;
  return any;
}

// The x87 unit's invalid-operation flag, raised by a rounding store beyond the int32 range (or
// of NaN): cleared before a kernel runs, so that only a kernel that raised it pays for a scan.
inline void ClearFpuFlags() { asm volatile("fnclex"); }
inline bool FpuInvalidRaised() {
  uint16_t status;
  asm volatile("fnstsw %0" : "=am"(status));
  return (status & 1) != 0;
}

// A positive result beyond the int32 range saturates high.
void SaturateHigh(int32_t* __restrict out, const double* __restrict y, uint32_t n) {
  if (!AnyBeyondRange(out, n)) return;
  for (uint32_t i = 0; i < n; ++i)
    if (out[i] == INT32_MIN && y[i] > 0) out[i] = INT32_MAX;
}

// 0 when every word is 0.
uint32_t OrOfWords(const int32_t* __restrict s, uint32_t n) {
  Words4 acc = {0, 0, 0, 0};
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    acc |= *reinterpret_cast<const Words4*>(s + i);
    acc |= *reinterpret_cast<const Words4*>(s + i + 4);
  }
  uint32_t any = static_cast<uint32_t>(acc[0] | acc[1] | acc[2] | acc[3]);
  for (; i < n; ++i) any |= static_cast<uint32_t>(s[i]);
  return any;
}

bool BlockIsZero(const int32_t* __restrict s, uint32_t frames) { return OrOfWords(s, 2 * frames) == 0; }

void ClearHistories(BiquadSection& h) {
  h.x1L = h.x2L = h.y1L = h.y2L = 0.0;
  h.x1R = h.x2R = h.y1R = h.y2R = 0.0;
}

}  // namespace

// One section over the block, left then right per frame; returns the OR of every output word.
// The input histories hold samples, which are integers: they are kept as int32 in the loop so
// that the products load them straight from integer words. This is the plain form of the
// filter; EqFilterChain must match it bit for bit.
uint32_t EqFilterPlain(int32_t* __restrict s, uint32_t frames, const double* coefficients, BiquadSection& h) {
  const long double a1 = coefficients[0], a2 = coefficients[1], b0 = coefficients[2], b1 = coefficients[3],
                    b2 = coefficients[4];
  int32_t x1L = static_cast<int32_t>(h.x1L), x2L = static_cast<int32_t>(h.x2L);
  int32_t x1R = static_cast<int32_t>(h.x1R), x2R = static_cast<int32_t>(h.x2R);
  double y1L = h.y1L, y2L = h.y2L, y1R = h.y1R, y2R = h.y2R;
  uint32_t any = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const int32_t xL = s[2 * i];
    const int32_t xR = s[2 * i + 1];
    long double yL = b2 * x2L;
    long double yR = b2 * x2R;
    yL += b1 * x1L;
    yR += b1 * x1R;
    yL += b0 * xL;
    yR += b0 * xR;
    yL -= a2 * y2L;
    yR -= a2 * y2R;
    yL -= a1 * y1L;
    yR -= a1 * y1R;
    x2L = x1L;
    x1L = xL;
    y2L = y1L;
    y1L = static_cast<double>(yL);
    x2R = x1R;
    x1R = xR;
    y2R = y1R;
    y1R = static_cast<double>(yR);
    const int32_t outL = RoundToSample(yL);
    const int32_t outR = RoundToSample(yR);
    s[2 * i] = outL;
    s[2 * i + 1] = outR;
    any |= static_cast<uint32_t>(outL) | static_cast<uint32_t>(outR);
  }
  h.x1L = x1L, h.x2L = x2L, h.y1L = y1L, h.y2L = y2L;
  h.x1R = x1R, h.x2R = x2R, h.y1R = y1R, h.y2R = y2R;
  return any;
}

namespace {

// A section's histories into the scratch in front of its input and of its results.
void LoadHistories(const BiquadSection& b, int32_t* in, double* y) {
  in[0] = static_cast<int32_t>(b.x2L), in[1] = static_cast<int32_t>(b.x2R);
  in[2] = static_cast<int32_t>(b.x1L), in[3] = static_cast<int32_t>(b.x1R);
  y[0] = b.y2L, y[1] = b.y2R, y[2] = b.y1L, y[3] = b.y1R;
}

// A section's histories from the last two frames of its input and of its results (the
// pointers are one frame past the chunk's last).
void StoreHistories(BiquadSection& b, const int32_t* x, const double* y) {
  b.x2L = x[-4], b.x2R = x[-3], b.x1L = x[-2], b.x1R = x[-1];
  b.y2L = y[-4], b.y2R = y[-3], b.y1L = y[-2], b.y1R = y[-1];
}

// One section over m frames from in + 4 into out, its results as doubles into y + 4.
void RunSection(const int32_t* in, int32_t* out, double* y, uint32_t m, const double* c, BiquadSection& b) {
  ClearFpuFlags();
  EqSectionX87(in + 4, out, y + 4, m, c);
  if (FpuInvalidRaised()) SaturateHigh(out, y + 4, 2 * m);
  StoreHistories(b, in + 4 + 2 * m, y + 4 + 2 * m);
}

// Sections a and b over m frames from in + 4 through mid + 4 into out: a on the first frame
// alone, then both together, then b on the last frame alone. A result of a beyond the int32
// range is known only once b has used it; b then runs again over the saturated samples.
void RunSectionPair(const int32_t* in, int32_t* mid, int32_t* out, double* y, uint32_t m, const double* ca,
                    const double* cb, BiquadSection& a, BiquadSection& b) {
  double* ya = y;
  double* yb = y + EQ_CHUNK_WORDS;
  LoadHistories(b, mid, yb);
  ClearFpuFlags();
  EqSectionX87(in + 4, mid + 4, ya + 4, 1, ca);
  if (m > 1) EqSectionPairX87(in + 6, mid + 6, ya + 6, out, yb + 4, m - 1, ca, cb);
  EqSectionX87(mid + 4 + 2 * (m - 1), out + 2 * (m - 1), yb + 4 + 2 * (m - 1), 1, cb);
  if (FpuInvalidRaised()) {
    if (AnyBeyondRange(mid + 4, 2 * m)) {
      SaturateHigh(mid + 4, ya + 4, 2 * m);
      EqSectionX87(mid + 4, out, yb + 4, m, cb);
    }
    SaturateHigh(out, yb + 4, 2 * m);
  }
  StoreHistories(a, in + 4 + 2 * m, ya + 4 + 2 * m);
  StoreHistories(b, mid + 4 + 2 * m, yb + 4 + 2 * m);
}

// Sections a, b and c over m frames from in + 4 through mid + 4 and mid2 + 4 into out, each a
// frame behind the one before: the first two frames start them one by one, the last two end
// them. A result beyond the int32 range runs b and c again over the saturated samples.
void RunSectionTriple(const int32_t* in, int32_t* mid, int32_t* mid2, int32_t* out, double* y, uint32_t m,
                      const double* ca, const double* cb, const double* cc, BiquadSection& a, BiquadSection& b,
                      BiquadSection& c) {
  double* ya = y;
  double* yb = y + EQ_CHUNK_WORDS;
  double* yc = y + 2 * EQ_CHUNK_WORDS;
  LoadHistories(b, mid, yb);
  LoadHistories(c, mid2, yc);
  ClearFpuFlags();
  if (m == 1) {
    EqSectionX87(in + 4, mid + 4, ya + 4, 1, ca);
    EqSectionX87(mid + 4, mid2 + 4, yb + 4, 1, cb);
    EqSectionX87(mid2 + 4, out, yc + 4, 1, cc);
  } else {
    const uint32_t last = 2 * (m - 1);
    EqSectionX87(in + 4, mid + 4, ya + 4, 1, ca);
    EqSectionPairX87(in + 6, mid + 6, ya + 6, mid2 + 4, yb + 4, 1, ca, cb);
    if (m > 2) EqSectionTripleX87(in + 8, mid + 8, mid2 + 6, out, ya + 8, yb + 6, yc + 4, m - 2, ca, cb, cc);
    EqSectionPairX87(mid + 4 + last, mid2 + 4 + last, yb + 4 + last, out + last - 2, yc + 2 + last, 1, cb, cc);
    EqSectionX87(mid2 + 4 + last, out + last, yc + 4 + last, 1, cc);
  }
  if (FpuInvalidRaised()) {
    SaturateHigh(mid + 4, ya + 4, 2 * m);
    EqSectionX87(mid + 4, mid2 + 4, yb + 4, m, cb);
    SaturateHigh(mid2 + 4, yb + 4, 2 * m);
    EqSectionX87(mid2 + 4, out, yc + 4, m, cc);
    SaturateHigh(out, yc + 4, 2 * m);
  }
  StoreHistories(a, in + 4 + 2 * m, ya + 4 + 2 * m);
  StoreHistories(b, mid + 4 + 2 * m, yb + 4 + 2 * m);
  StoreHistories(c, mid2 + 4 + 2 * m, yc + 4 + 2 * m);
}

}  // namespace

// The sections in order over the block, a chunk of frames at a time: the sections run in pairs,
// the last three of an odd count together (a lone one by itself), from one scratch buffer into
// the next, the last back into the block.
uint32_t EqFilterChain(int32_t* s, uint32_t frames, const double* const* coefficients, BiquadSection* const* h,
                       int sections) {
  if (sections <= 0) return OrOfWords(s, 2 * frames);
  const MixContext& context = ThisMixContext();
  int32_t* const chunk[3] = {context.eqChunk, context.eqChunk + EQ_CHUNK_WORDS, context.eqChunk + 2 * EQ_CHUNK_WORDS};
  double* const y = context.eqChunkY;
  for (uint32_t done = 0; done < frames;) {
    const uint32_t m = frames - done < kEqChunkFrames ? frames - done : kEqChunkFrames;
    int32_t* block = s + 2 * done;
    std::memcpy(chunk[0] + 4, block, size_t{m} * 8);
    int in = 0;  // scratch buffer holding the running section's input
    for (int k = 0; k < sections;) {
      const int left = sections - k;
      const int run = left == 3 ? 3 : left >= 2 ? 2 : 1;  // sections in this step
      const int next = (in + run) % 3;
      int32_t* out = run == left ? block : chunk[next] + 4;
      LoadHistories(*h[k], chunk[in], y);
      if (run == 3) {
        RunSectionTriple(chunk[in], chunk[(in + 1) % 3], chunk[(in + 2) % 3], out, y, m, coefficients[k],
                         coefficients[k + 1], coefficients[k + 2], *h[k], *h[k + 1], *h[k + 2]);
      } else if (run == 2) {
        RunSectionPair(chunk[in], chunk[(in + 1) % 3], out, y, m, coefficients[k], coefficients[k + 1], *h[k],
                       *h[k + 1]);
      } else {
        RunSection(chunk[in], out, y, m, coefficients[k], *h[k]);
      }
      k += run;
      in = next;
    }
    done += m;
  }
  return OrOfWords(s, 2 * frames);
}

BiquadSection& EqSection(EqRecord& r, int section) {
  if (section == EQ_SECTION_LOW_CUT) return r.lowCut;
  if (section == EQ_SECTION_HIGH_CUT) return r.highCut;
  return r.band[section < 0 ? 0 : section >= EQ_BANDS ? EQ_BANDS - 1 : section];
}

void PublishEqSection(int mixer, int input, int section, double a1, double a2, double b0, double b1, double b2) {
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS || section < 0 ||
      section >= EQ_SECTIONS)
    return;
  std::atomic<uint32_t>& seq = gEqSectionSeq[mixer][input][section];
  const uint32_t v = seq.load(std::memory_order_relaxed) | 1;  // odd: a write is under way
  seq.store(v, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  BiquadSection& s = EqSection(gEqRecords[mixer][input], section);
  StoreRelaxed(s.a1, a1);
  StoreRelaxed(s.a2, a2);
  StoreRelaxed(s.b0, b0);
  StoreRelaxed(s.b1, b1);
  StoreRelaxed(s.b2, b2);
  seq.store(v + 1, std::memory_order_release);
}

void ApplyChannelEq(int mixer, int input) {
  StageTimerScope timer(ST_EQ);
  if (StageIdle()) return;
  if (mixer < 0 || mixer >= ENGINE_MIXERS || input < 0 || input >= ENGINE_INPUTS) return;
  const int32_t* w = gEngineParams[mixer][input];
  if (w[CP_IN_EQ_IN] != 1) return;
  EqRecord& r = gEqRecords[mixer][input];
  int32_t* s = &gStageBuffer->left;
  const uint32_t frames = gStageFrames;
  const bool silent = r.lastBlockSilent == 1 && BlockIsZero(s, frames);
  const double* coefficients[EQ_SECTIONS];
  BiquadSection* histories[EQ_SECTIONS];
  int count = 0;
  for (int k = 0; k < EQ_SECTIONS; ++k) {
    const bool on = k < EQ_BANDS ? r.bandEntry[k].gain != 0
                                 : w[k == EQ_SECTION_LOW_CUT ? CP_IN_EQ_LOCUT_ON : CP_IN_EQ_HICUT_ON] == 1;
    if (!on) continue;
    BiquadSection& h = EqSection(r, k);
    if (silent) {
      ClearHistories(h);
      continue;
    }
    coefficients[count] = ActiveCoefficients(mixer, input, k, h).c;
    histories[count] = &h;
    ++count;
  }
  if (silent) {
    r.lastBlockSilent = 1;
    return;
  }
  r.lastBlockSilent = EqFilterChain(s, frames, coefficients, histories, count) == 0 ? 1 : 0;
}
