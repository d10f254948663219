// Trim, polarity, left/right swap and channel mode: the stages at the head of a channel chain.
#include "engine/mix/mix.h"
#include "model/model.h"

namespace {

// Reads the word afresh on each call, so a changed parameter takes effect at the next block. The
// three indexes are not checked here.
int32_t Word(int mixer, int channel, int parameter) { return gEngineParams[mixer][channel][parameter]; }

// s is the left or the right sample of the first frame, and the stride of two leaves the other
// side alone. Negating as unsigned avoids signed overflow: the lowest 32-bit value stays as it is.
void NegateSide(int32_t* __restrict s, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) s[2 * i] = static_cast<int32_t>(0u - static_cast<uint32_t>(s[2 * i]));
}

void SwapSides(StereoFrame* __restrict p, uint32_t frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    int32_t l = p[i].left;
    p[i].left = p[i].right;
    p[i].right = l;
  }
}

// Shift 1 gives the average and shift 0 the full sum: 1000 and 500 become 750 or 1500 on both
// sides. The sum wraps at 32 bits before the shift.
void MonoSum(StereoFrame* __restrict p, uint32_t frames, int shift) {
  for (uint32_t i = 0; i < frames; ++i) {
    int32_t v = WrapAdd(p[i].left, p[i].right) >> shift;
    p[i].left = p[i].right = v;
  }
}

// Left minus right, so material equal on both sides cancels to 0.
void MonoDifference(StereoFrame* __restrict p, uint32_t frames, int shift) {
  for (uint32_t i = 0; i < frames; ++i) {
    int32_t v = WrapAdd(p[i].left, static_cast<int32_t>(0u - static_cast<uint32_t>(p[i].right))) >> shift;
    p[i].left = p[i].right = v;
  }
}

void CopySide(StereoFrame* __restrict p, uint32_t frames, bool leftToRight) {
  for (uint32_t i = 0; i < frames; ++i) {
    if (leftToRight) p[i].right = p[i].left;
    else p[i].left = p[i].right;
  }
}

}  // namespace

void ApplyTrim(int mixer, int channel, int parameter) {
  if (StageIdle()) return;
  int32_t v = Word(mixer, channel, parameter);
  if (v == 320) return;  // unity: the product would equal the input
  // Keeps the index inside the gain table whatever the parameter word holds.
  if (v < 0) v = 0;
  if (v > GAIN_INDEX_MAX) v = GAIN_INDEX_MAX;
  ScaleFrames(gStageBuffer, gStageFrames, gGainTable[v]);
}

// 1 inverts both sides, 2 the left only and 3 the right only; other values leave the block alone.
void ApplyPolarity(int mixer, int channel, int parameter) {
  if (StageIdle()) return;
  int32_t v = Word(mixer, channel, parameter);
  if (v == 1 || v == 2) NegateSide(&gStageBuffer->left, gStageFrames);
  if (v == 1 || v == 3) NegateSide(&gStageBuffer->right, gStageFrames);
}

void ApplySwap(int mixer, int channel, int parameter) {
  if (StageIdle()) return;
  if (Word(mixer, channel, parameter) == 1) SwapSides(gStageBuffer, gStageFrames);
}

void ApplyChannelMode(int mixer, int channel, int parameter) {
  if (StageIdle()) return;
  switch (Word(mixer, channel, parameter)) {
    case 1: MonoSum(gStageBuffer, gStageFrames, 1); break;
    case 2: MonoSum(gStageBuffer, gStageFrames, 0); break;
    case 3: CopySide(gStageBuffer, gStageFrames, true); break;
    case 4: CopySide(gStageBuffer, gStageFrames, false); break;
    case 5: MonoDifference(gStageBuffer, gStageFrames, 1); break;
    case 6: MonoDifference(gStageBuffer, gStageFrames, 0); break;
    default: break;
  }
}
