// The engine side of a parameter change: level ramps, pan and XY laws, equaliser and
// dynamics fields, FX patch states; and the priming of every level state at engine start.
#include "engine/engine.h"
#include "model/model.h"

namespace {

int32_t ClampIndex(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// An index beyond either end takes the end entry, so a stray parameter value cannot read outside
// the table.
int32_t Gain(int32_t index) { return gGainTable[ClampIndex(index, 0, GAIN_INDEX_MAX)]; }

// RAMP_DEFAULT selects the length the caller gives for its kind of parameter; other requests are
// raised to at least one frame, which keeps the later divisions valid.
int RampFrames(int ramp, int defaultFrames) {
  if (ramp == RAMP_DEFAULT) return defaultFrames;
  return ramp < 1 ? 1 : ramp;
}

// Both sides get the same frame count, so a pan move changes left and right over the same time.
void PanRamps(LevelRamp& left, LevelRamp& right, int32_t pan, int ramp) {
  int32_t l, r;
  PanLaw(pan, &l, &r);
  int n = RampFrames(ramp, RAMP_PAN_FRAMES);
  SetRampTarget(&left, l, n);
  SetRampTarget(&right, r, n);
}

void GainRamp(LevelRamp& r, int32_t index, int ramp, int defaultFrames) {
  SetRampTarget(&r, Gain(index), RampFrames(ramp, defaultFrames));
}

void XyRamps(int channel, int32_t xy, int ramp) {
  int32_t gains[XY_GAIN_RAMPS];
  XyLaw(xy, gains);
  int n = RampFrames(ramp, RAMP_PAN_FRAMES);
  for (int k = 0; k < XY_GAIN_RAMPS; ++k) SetRampTarget(&gXyGainRamp[k][channel], gains[k], n);
}

// Zero means no command and leaves the patch state as it was; 1 stores 0, and 2 or more stores 1.
void FxState(int32_t* state, int32_t value) {
  if (value != 0) *state = ClampIndex(value - 1, 0, 1);
}

uint32_t LimitToMax(uint32_t hz) {
  uint32_t fmax = EqMaxFrequency();
  return hz > fmax ? fmax : hz;
}

// The words run from band 5 down to band 1, three to a band: width, frequency, gain. Offset 7, for
// example, gives band 5 - 7 / 3 = 3 and remainder 1, so it sets the frequency in bandEntry[2].
void ApplyEqBandWord(int mixer, int input, int parameter, int32_t value) {
  int offset = parameter - CP_IN_EQ5_WIDTH;
  int band = 5 - offset / 3;
  EqBandEntry& e = gEqRecords[mixer][input].bandEntry[band - 1];
  switch (offset % 3) {
    case 0: e.width = gEqWidthTable[ClampIndex(value, 0, EQ_WIDTH_ENTRIES - 1)]; break;
    case 1: e.frequency = LimitToMax(gEqFrequencyTable[ClampIndex(value, 1, EQ_FREQ_ENTRIES - 1)]); break;
    default: e.gain = gEqGainTable[ClampIndex(value, 0, EQ_GAIN_ENTRIES - 1)]; break;
  }
  // The band is recomputed after a change to one of its three fields, so the filter follows the
  // complete entry.
  ComputePeakingEqBand(band, mixer, input);
}

void ApplyInputWord(int m, int ch, int parameter, int32_t value, int ramp) {
  if (parameter >= CP_IN_EQ5_WIDTH && parameter <= CP_IN_EQ1_GAIN) {
    ApplyEqBandWord(m, ch, parameter, value);
    return;
  }
  EqRecord& eq = gEqRecords[m][ch];
  DynamicsRecord& d = gDynamicsRecords[m][ch];
  // Worked out for every parameter but used only by the frequency cases; the clamp makes it a
  // valid index whatever the value means. Entry 0 is left out because the key filters take 0 as
  // off.
  const int32_t freqIndex = ClampIndex(value, 1, EQ_FREQ_ENTRIES - 1);
  switch (parameter) {
    case CP_IN_EQ_HICUT_FREQ:
      eq.highCutHz = LimitToMax(gEqFrequencyTable[freqIndex]);
      ComputeLowPass(eq.highCutHz, m, ch);
      break;
    case CP_IN_EQ_LOCUT_FREQ:
      eq.lowCutHz = LimitToMax(gEqFrequencyTable[freqIndex]);
      ComputeHighPass(eq.lowCutHz, m, ch);
      break;
    // Only switching the equaliser out needs work here; the on/off word itself reaches the engine
    // through gEngineParams, stored by ApplyParamToEngine.
    case CP_IN_EQ_IN:
      if (value == 0) ResetEqState(m, ch);
      break;
    // INPUT_COUNT itself is allowed, so there is one more choice than there are inputs.
    case CP_IN_KEY_SOURCE: d.keySource = ClampIndex(value, 0, INPUT_COUNT); break;
    // Zero turns the key filter off and keeps its last frequency and coefficients; a nonzero value
    // both turns it on and selects the table entry.
    case CP_IN_KEY_LPF_FREQ:
      d.keyLowPassOn = value != 0;
      if (value != 0) {
        d.keyLowPassHz = static_cast<int32_t>(gEqFrequencyTable[freqIndex]);
        ComputeKeyLowPass(static_cast<uint32_t>(d.keyLowPassHz), m, ch);
      }
      break;
    case CP_IN_KEY_HPF_FREQ:
      d.keyHighPassOn = value != 0;
      if (value != 0) {
        d.keyHighPassHz = static_cast<int32_t>(gEqFrequencyTable[freqIndex]);
        ComputeKeyHighPass(static_cast<uint32_t>(d.keyHighPassHz), m, ch);
      }
      break;
    case CP_IN_KEY_LISTEN: d.keyListen = value; break;
    // In the gate cases the floor is set before the times, and a new floor reruns both attack and
    // release. Keep that order when adding a case.
    case CP_IN_GATE_ATTACK:
      d.gateAttackIndex = ClampIndex(value, 0, DYN_ATTACK_ENTRIES - 1);
      SetGateFloor(m, ch);
      SetGateAttack(m, ch);
      break;
    case CP_IN_GATE_RELEASE:
      d.gateReleaseIndex = ClampIndex(value, 0, DYN_RELEASE_ENTRIES - 1);
      SetGateFloor(m, ch);
      SetGateRelease(m, ch);
      break;
    case CP_IN_GATE_FLOOR:
      d.gateFloorIndex = ClampIndex(value, 0, 320);
      SetGateFloor(m, ch);
      SetGateAttack(m, ch);
      SetGateRelease(m, ch);
      break;
    case CP_IN_GATE_THRESHOLD:
      d.gateThresholdIndex = ClampIndex(value, 0, 320);
      SetGateThreshold(m, ch);
      break;
    // A reset is requested only while the engine runs.
    case CP_IN_GATE_REVERSE:
      d.gateReverse = value;
      if (gEngineRunning) d.resetRequest = 1;
      break;
    case CP_IN_GATE_ON:
      d.gateOn = value;
      if (gEngineRunning) d.resetRequest = 1;
      break;
    case CP_IN_COMP_ATTACK:
      d.compAttackIndex = ClampIndex(value, 0, DYN_ATTACK_ENTRIES - 1);
      SetCompressorThresholdRatio(m, ch);
      SetCompressorAttack(m, ch);
      break;
    case CP_IN_COMP_RELEASE:
      d.compReleaseIndex = ClampIndex(value, 0, DYN_RELEASE_ENTRIES - 1);
      SetCompressorThresholdRatio(m, ch);
      SetCompressorRelease(m, ch);
      break;
    // Ratio and threshold share one tail: the curve first, then both times, just as the attack and
    // release cases refresh the curve before their own time.
    case CP_IN_COMP_RATIO:
    case CP_IN_COMP_THRESHOLD:
      if (parameter == CP_IN_COMP_RATIO) {
        d.compRatioIndex = ClampIndex(value, 0, DYN_RATIO_ENTRIES - 1);
        d.compRatio = gDynRatioTable[d.compRatioIndex];
      } else {
        d.compThresholdIndex = ClampIndex(value, 0, 320);
      }
      SetCompressorThresholdRatio(m, ch);
      SetCompressorAttack(m, ch);
      SetCompressorRelease(m, ch);
      break;
    // Make-up gain uses the same table and index range as the faders, but is stored at once,
    // without a ramp.
    case CP_IN_COMP_GAIN:
      d.outGainIndex = ClampIndex(value, 0, GAIN_INDEX_MAX);
      d.outGain = gGainTable[d.outGainIndex];
      break;
    case CP_IN_COMP_ON:
      d.compOn = value;
      if (gEngineRunning) d.resetRequest = 1;
      break;
    case CP_IN_PREFX: FxState(&gPreFxState[m][ch], value); break;
    case CP_IN_POSTFX: FxState(&gPostFxState[m][ch], value); break;
    // The XY panner and the disable switch exist once, on the FOH mixer.
    case CP_IN_XY_POS:
      if (m == MIXER_FOH) XyRamps(ch, value, ramp);
      break;
    // The subtraction picks row 0 or 1 of gXyLevelRamp, so the two level parameters must stay
    // adjacent.
    case CP_IN_XY_LEVEL1:
    case CP_IN_XY_LEVEL2:
      if (m == MIXER_FOH) GainRamp(gXyLevelRamp[parameter - CP_IN_XY_LEVEL1][ch], value, ramp, RAMP_FADER_FRAMES);
      break;
    case CP_IN_MUTE: SetMuteRamp(&gMuteRamp[m][ch], value, RampFrames(ramp, RAMP_MUTE_FRAMES)); break;
    case CP_IN_PAN: PanRamps(gPanLeftRamp[m][ch], gPanRightRamp[m][ch], value, ramp); break;
    case CP_IN_FADER: GainRamp(gFaderRamp[m][ch], value, ramp, RAMP_FADER_FRAMES); break;
    case CP_IN_DISABLE:
      if (m == MIXER_FOH) gFohDisabled[ch] = value;
      break;
    default: break;
  }
}

// A return channel also carries the words of an aux master. Those ramps are indexed by aux number,
// from 0, while the return's own ramps are indexed by channel.
void ApplyReturnWord(int m, int ch, int parameter, int32_t value, int ramp) {
  const int aux = ch - FIRST_RETURN;
  switch (parameter) {
    case CP_AUXM_PAN: PanRamps(gAuxMasterPanLeftRamp[m][aux], gAuxMasterPanRightRamp[m][aux], value, ramp); break;
    case CP_AUXM_FADER: GainRamp(gAuxMasterFaderRamp[m][aux], value, ramp, RAMP_FADER_FRAMES); break;
    case CP_RTN_PREFX: FxState(&gPreFxState[m][ch], value); break;
    case CP_RTN_POSTFX: FxState(&gPostFxState[m][ch], value); break;
    case CP_RTN_XY_POS:
      if (m == MIXER_FOH) XyRamps(ch, value, ramp);
      break;
    case CP_RTN_XY_LEVEL1:
    case CP_RTN_XY_LEVEL2:
      if (m == MIXER_FOH) GainRamp(gXyLevelRamp[parameter - CP_RTN_XY_LEVEL1][ch], value, ramp, RAMP_FADER_FRAMES);
      break;
    case CP_RTN_MUTE: SetMuteRamp(&gMuteRamp[m][ch], value, RampFrames(ramp, RAMP_MUTE_FRAMES)); break;
    case CP_RTN_PAN: PanRamps(gPanLeftRamp[m][ch], gPanRightRamp[m][ch], value, ramp); break;
    case CP_RTN_FADER: GainRamp(gFaderRamp[m][ch], value, ramp, RAMP_FADER_FRAMES); break;
    default: break;
  }
}

// Words without a case, such as the solo and destination words, start no ramp; they take effect
// only through the copy in gEngineParams.
void ApplyOutputWord(int m, int ch, int parameter, int32_t value, int ramp) {
  switch (parameter) {
    case CP_OUT_PREFX: FxState(&gPreFxState[m][ch], value); break;
    case CP_OUT_POSTFX: FxState(&gPostFxState[m][ch], value); break;
    case CP_OUT_MUTE: SetMuteRamp(&gMuteRamp[m][ch], value, RampFrames(ramp, RAMP_MUTE_FRAMES)); break;
    case CP_OUT_PAN: PanRamps(gPanLeftRamp[m][ch], gPanRightRamp[m][ch], value, ramp); break;
    case CP_OUT_FADER: GainRamp(gFaderRamp[m][ch], value, ramp, RAMP_FADER_FRAMES); break;
    default: break;
  }
}

// With current equal to target there is nothing left to ramp, so the old step can stay.
void Prime(LevelRamp& r, int32_t value) { r.current = r.target = value; }

void PrimePan(LevelRamp& left, LevelRamp& right, int32_t pan) {
  int32_t l, r;
  PanLaw(pan, &l, &r);
  Prime(left, l);
  Prime(right, r);
}

// Expects the position word followed directly by the two level words, in the order of the
// parameter plane.
void PrimeXy(int ch, const int32_t* words) {
  int32_t gains[XY_GAIN_RAMPS];
  XyLaw(words[0], gains);
  for (int k = 0; k < XY_GAIN_RAMPS; ++k) Prime(gXyGainRamp[k][ch], gains[k]);
  Prime(gXyLevelRamp[0][ch], Gain(words[1]));
  Prime(gXyLevelRamp[1][ch], Gain(words[2]));
}

}  // namespace

// Sets a constant step towards the target from wherever the ramp is now. The division truncates:
// 1000 units over 300 frames gives a step of 3, which covers 900, so the frame count is
// approximate. The minimum step of 1 keeps short moves going; 5 units over 48 frames arrive early.
void SetRampTarget(LevelRamp* r, int32_t target, int frames) {
  if (frames < 1) frames = 1;
  r->target = target;
  // Subtracting as unsigned gives the distance even where a signed difference would overflow.
  uint32_t distance = target >= r->current ? static_cast<uint32_t>(target) - static_cast<uint32_t>(r->current)
                                           : static_cast<uint32_t>(r->current) - static_cast<uint32_t>(target);
  int32_t step = static_cast<int32_t>(distance / static_cast<uint32_t>(frames));
  if (step < 1) step = 1;
  r->step = target < r->current ? -step : step;
  if (frames == RAMP_IMMEDIATE) r->current = target;
}

// Unlike SetRampTarget, the step comes from the full span between silence and unity, not from the
// distance left. A mute reversed halfway therefore moves at the usual speed and arrives sooner.
void SetMuteRamp(LevelRamp* r, int32_t muted, int frames) {
  if (frames < 1) frames = 1;
  int32_t step = FIXED_UNITY / frames;
  if (step < 1) step = 1;
  r->target = muted ? 0 : FIXED_UNITY;
  r->step = muted ? -step : step;
  if (frames == RAMP_IMMEDIATE) r->current = r->target;
}

// Runs from 0 to 320 with the centre at 160. The side moved away from is taken from the balance
// table and the other stays at unity: pan 240 gives left entry 80 and right unity, pan 80 gives
// left unity and right entry 80.
void PanLaw(int32_t pan, int32_t* left, int32_t* right) {
  int32_t v = ClampIndex(pan, 0, 320);
  if (v >= 160) {
    *left = gBalanceTable[320 - v];
    *right = FIXED_UNITY;
  } else {
    *left = FIXED_UNITY;
    *right = gBalanceTable[v];
  }
}

// The high half of the word is x and the low half y, each on the pan scale. 0x00A00050 is x = 160
// and y = 80, so xLeft is entry 160, xRight unity, yHigh unity and yLow entry 80.
void XyLaw(int32_t xy, int32_t gains[8]) {
  int32_t x = ClampIndex(xy >> 16, 0, 320);
  // The cast keeps the sign of y: 0xFFFF becomes -1 and clamps to 0, where 65535 would clamp to
  // 320.
  int32_t y = ClampIndex(static_cast<int16_t>(xy & 0xFFFF), 0, 320);
  int32_t xLeft = x >= 160 ? gBalanceTable[320 - x] : FIXED_UNITY;
  int32_t xRight = x >= 160 ? FIXED_UNITY : gBalanceTable[x];
  int32_t xMin = x >= 160 ? xLeft : xRight;
  int32_t yHigh = y >= 160 ? gBalanceTable[320 - y] : FIXED_UNITY;
  int32_t yLow = y >= 160 ? FIXED_UNITY : gBalanceTable[y];
  int32_t yMin = y >= 160 ? yHigh : yLow;
  // The slots correspond by position to the rows of gXyGainRamp, so the order is fixed. xMin and
  // yMin repeat the table-derived side of their axis.
  const int32_t order[8] = {xLeft, xRight, yLow, yMin, yHigh, yLow, yHigh, xMin};
  for (int k = 0; k < 8; ++k) gains[k] = order[k];
}

// Checks the indices once for all the helpers above, which use them unchecked. A call with a bad
// index is dropped whole.
void ApplyParamToEngine(int mixer, int channel, int parameter, int32_t value, int ramp) {
  if (mixer < 0 || mixer >= MIXER_COUNT || channel < 0 || channel >= CHANNEL_COUNT ||
      parameter < 0 || parameter >= PARAM_COUNT)
    return;
  switch (gChannelKind[channel]) {
    case CK_INPUT: ApplyInputWord(mixer, channel, parameter, value, ramp); break;
    case CK_RETURN: ApplyReturnWord(mixer, channel, parameter, value, ramp); break;
    default: ApplyOutputWord(mixer, channel, parameter, value, ramp); break;
  }
  // Stores the value as received, not clamped; PrimeLevelStates clamps again when it reads the
  // plane back.
  gEngineParams[mixer][channel][parameter] = value;
}

// Rebuilds the level states from gEngineParams with current equal to target, so that the engine
// starts at its set levels instead of ramping to them. The plane has to be filled beforehand.
void PrimeLevelStates() {
  for (int m = 0; m < MIXER_COUNT; ++m) {
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      const int32_t* w = gEngineParams[m][c];
      int mute, fader, pan;
      switch (gChannelKind[c]) {
        case CK_INPUT: mute = CP_IN_MUTE, fader = CP_IN_FADER, pan = CP_IN_PAN; break;
        case CK_RETURN: mute = CP_RTN_MUTE, fader = CP_RTN_FADER, pan = CP_RTN_PAN; break;
        default: mute = CP_OUT_MUTE, fader = CP_OUT_FADER, pan = CP_OUT_PAN; break;
      }
      Prime(gMuteRamp[m][c], w[mute] ? 0 : FIXED_UNITY);
      Prime(gFaderRamp[m][c], Gain(w[fader]));
      PrimePan(gPanLeftRamp[m][c], gPanRightRamp[m][c], w[pan]);
      if (gChannelKind[c] == CK_RETURN) {
        int aux = c - FIRST_RETURN;
        Prime(gAuxMasterFaderRamp[m][aux], Gain(w[CP_AUXM_FADER]));
        PrimePan(gAuxMasterPanLeftRamp[m][aux], gAuxMasterPanRightRamp[m][aux], w[CP_AUXM_PAN]);
      }
      // Same FOH-only condition as in the Apply functions, because the XY ramps have no mixer
      // index.
      if (m == MIXER_FOH && gChannelKind[c] == CK_INPUT) PrimeXy(c, &w[CP_IN_XY_POS]);
      if (m == MIXER_FOH && gChannelKind[c] == CK_RETURN) PrimeXy(c, &w[CP_RTN_XY_POS]);
    }
  }
}
