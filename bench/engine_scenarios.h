// The engine benchmark's consoles on the virtual device harness, shared with the test that
// guards the output hash: S0 idle routing, S1 a FOH show, S2 S1 with 8 MON mixers, S3 all 25
// mixers with everything on. Eight device pairs in and out; input is deterministic noise with a
// slow envelope so that gates open and close and compressors act.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace bench {

constexpr int kDevices = 8;

enum Scenario { S0 = 0, S1 = 1, S2 = 2, S3 = 3 };

inline void EqAndDynamics(int32_t* w, bool bands5, bool hiCut, bool gate) {
  w[CP_IN_EQ_IN] = 1;
  w[CP_IN_EQ1_GAIN] = 40, w[CP_IN_EQ1_FREQ] = 8;
  w[CP_IN_EQ2_GAIN] = 24, w[CP_IN_EQ2_FREQ] = 40;
  w[CP_IN_EQ3_GAIN] = 36, w[CP_IN_EQ3_FREQ] = 100;
  if (bands5) {
    w[CP_IN_EQ4_GAIN] = 20, w[CP_IN_EQ4_FREQ] = 150;
    w[CP_IN_EQ5_GAIN] = 44, w[CP_IN_EQ5_FREQ] = 220;
  }
  w[CP_IN_EQ_LOCUT_ON] = 1, w[CP_IN_EQ_LOCUT_FREQ] = 6;
  if (hiCut) w[CP_IN_EQ_HICUT_ON] = 1, w[CP_IN_EQ_HICUT_FREQ] = 200;
  if (gate) {
    w[CP_IN_GATE_ON] = 1;
    w[CP_IN_GATE_THRESHOLD] = 200;
    w[CP_IN_GATE_FLOOR] = 160;
    w[CP_IN_GATE_ATTACK] = 2;
    w[CP_IN_GATE_RELEASE] = 10;
  }
  w[CP_IN_COMP_ON] = 1;
  w[CP_IN_COMP_THRESHOLD] = 260;
  w[CP_IN_COMP_RATIO] = 3;
  w[CP_IN_COMP_ATTACK] = 5;
  w[CP_IN_COMP_RELEASE] = 20;
  w[CP_IN_COMP_GAIN] = 330;
}

inline void Sends(int32_t* w, int count) {
  for (int k = 0; k < count; ++k) {
    const int base = CP_IN_AUX1_PAN + 5 * k;
    w[base + 2] = 1;              // on
    w[base + 1] = 300 + 2 * k;    // level
    w[base + 3] = k % 2;          // pre / post
    w[base] = 100 + 20 * k;       // pan
  }
}

// A MON or FOH mixer's aux masters and outputs: mains 1-8 to the devices, subs into the mains.
inline void MasterSection(int m, int outputs) {
  for (int a = 0; a < ENGINE_AUX_MASTERS; ++a) gStoredParams[m][FIRST_RETURN + a][CP_AUXM_DEST] = 1 + a % kDevices;
  for (int o = 0; o < outputs; ++o) {
    int32_t* w = gStoredParams[m][FIRST_OUTPUT + o];
    w[CP_OUT_FADER] = 316;
    w[CP_OUT_DEST] = o < 8 ? 1 + o : 1 << (o % 8);
  }
}

inline void FohInput(int v, Scenario s) {
  int32_t* w = gStoredParams[0][v];
  w[CP_IN_SOURCE] = 1 + v % kDevices;
  if (s == S0) {
    w[CP_IN_ASSIGN_OUT1 + v % 8] = 1;
    w[CP_IN_ASSIGN_OUT1 + 8 + v % 16] = 1;
    return;
  }
  w[CP_IN_FADER] = 300 + v % 20;
  w[CP_IN_PAN] = 60 + v;
  w[CP_IN_TRIM] = 324;
  EqAndDynamics(w, true, true, true);
  Sends(w, 6);
  for (int k = 0; k < 4; ++k) w[CP_IN_ASSIGN_OUT1 + (v + 5 * k) % 24] = 1;
  if (v < 8) {
    w[CP_IN_XY_IN] = 1;
    w[CP_IN_XY_POS] = 1000 + 300 * v;
  }
}

inline void MonInput(int m, int v, bool full) {
  int32_t* w = gStoredParams[m][v];
  w[CP_IN_SOURCE] = 5;  // the FOH pre-fader tap
  w[CP_IN_FADER] = 310;
  w[CP_IN_PAN] = 160 + (v % 7) * 10;
  EqAndDynamics(w, full, full, full);
  Sends(w, full ? 6 : 4);
  w[CP_IN_ASSIGN_OUT1 + v % 8] = 1;
  w[CP_IN_ASSIGN_OUT1 + (v + 3) % (full ? 24 : 8)] = 1;
}

inline const char* Name(Scenario s) {
  static const char* const names[] = {"S0 idle routing", "S1 FOH show", "S2 FOH + 8 MON", "S3 all 25 mixers"};
  return names[s];
}

// Input chains the scenario runs per block.
inline int InputChains(Scenario s) { return s == S0 || s == S1 ? 120 : s == S2 ? 120 + 8 * 48 : 25 * 120; }

// Sets up the console and starts the engine at rate and frames.
// The locks, the console model and the engine buffers, once per benchmark program.
inline void InitEngineOnce() {
  static bool once = false;
  if (once) return;
  CreateCriticalSections();
  InitConsoleModel();
  if (AllocEngineBuffers() != 0) std::fprintf(stderr, "engine buffers: out of memory\n");
  once = true;
}

inline void SetUp(Scenario s, uint32_t rate, int32_t frames) {
  InitEngineOnce();
  ResetAllMixersToDefaults();
  SetDefaultPreferences();
  gCurrentMixer = 0;
  gPrefs.outBufferSize = gPrefs.inBufferSize = frames;
  for (int d = 0; d < DEVICE_SLOTS; ++d) gPrefs.inDeviceIds[d] = gPrefs.outDeviceIds[d] = d < kDevices ? d : -1;
  SyncDeviceBuffers();
  for (int v = 0; v < INPUT_COUNT; ++v) FohInput(v, s);
  MasterSection(0, s == S0 ? 8 : OUTPUT_COUNT);
  if (s != S0)
    for (int o = 0; o < 6; ++o) gStoredParams[0][FIRST_OUTPUT + 8 + o][CP_OUT_XY_ASSIGN1 + o] = 1;
  const int monMixers = s == S2 ? 8 : s == S3 ? 24 : 0;
  for (int m = 1; m <= monMixers; ++m) {
    const bool full = s == S3;
    for (int v = 0; v < (full ? INPUT_COUNT : 48); ++v) MonInput(m, v, full);
    MasterSection(m, full ? OUTPUT_COUNT : 8);
  }
  gPrefs.sampleRate = static_cast<int32_t>(rate);  // the start takes the format from the settings
  gPrefs.bitResolution = 24;
  gPrefs.dither = s == S0 ? 0 : 1;
  StartEngine();
}

// Deterministic input: per device pair, noise under a slow envelope (bursts and pauses).
struct InputSignal {
  std::vector<StereoFrame> block;
  uint32_t seed = 12345, t = 0;
  void Fill(int pair, uint32_t frames) {
    block.resize(frames);
    for (uint32_t i = 0; i < frames; ++i, ++t) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t phase = (t + static_cast<uint32_t>(pair) * 7001u) % 24000u;
      const int32_t envelope = phase < 12000u ? 0x300000 : phase < 16000u ? 0x8000 : 0;
      const int32_t noise = static_cast<int32_t>(seed >> 8) - 0x800000;
      block[i].left = static_cast<int32_t>((static_cast<int64_t>(noise) * envelope) >> 23);
      block[i].right = static_cast<int32_t>((static_cast<int64_t>(noise ^ 0x5A5A5A) * envelope) >> 23) / 2;
    }
  }
};

// FNV-1a over the device bytes of every served output.
struct OutputHash {
  uint64_t value = 1469598103934665603ull;
  void Add() {
    for (int d = 0; d < kDevices; ++d) {
      const uint8_t* p = VirtualLastOutputBlock(d);
      if (p == nullptr) continue;
      for (uint32_t i = 0; i < gDeviceBytesPerBlock; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
  }
};

// One device block of every input pair into the input rings.
inline void FeedInputs(InputSignal& in) {
  for (int d = 0; d < kDevices; ++d) {
    in.Fill(d, gFramesPerBlock);
    VirtualFeedInputPair(d, in.block.data());
  }
}

inline void TearDown() { RequestEngineStop(ENGSTOP_REQUESTED); }

}  // namespace bench
