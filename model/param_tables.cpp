// The parameter words of each channel kind: value domain and FOH / MON default of every word,
// typed once as rows; the default records and the domain map are built from them.
#include <array>

#include "model/model.h"

namespace {

constexpr int32_t XY_CENTRE = (160 << 16) | 160;  // 10485920

// Words first..last (every step-th) share a domain and defaults.
struct ParamRow {
  int16_t first, last, step;
  ParamDomain domain;
  int32_t fohDefault, monDefault;
};

constexpr ParamRow kInputRows[] = {
    {0, 0, 1, D_IN_SOURCE, 0, 0},
    {1, 1, 1, D_GAIN, 320, 320},          // trim
    {2, 2, 1, D_POLARITY, 0, 0},
    {3, 3, 1, D_SWITCH, 0, 0},            // swap
    {4, 4, 1, D_MODE, 0, 0},
    {5, 17, 3, D_EQ_WIDTH, 14, 14},       // bands 5..1 width
    {6, 6, 1, D_EQ_FREQ, 193, 193},       // band 5: 10 kHz
    {9, 9, 1, D_EQ_FREQ, 133, 133},       // band 4: 4 kHz
    {12, 12, 1, D_EQ_FREQ, 103, 103},     // band 3: 1 kHz
    {15, 15, 1, D_EQ_FREQ, 33, 33},       // band 2: 300 Hz
    {18, 18, 1, D_EQ_FREQ, 13, 13},       // band 1: 100 Hz
    {7, 19, 3, D_EQ_GAIN, 30, 30},        // bands 5..1 gain: 0 dB
    {20, 20, 1, D_EQ_FREQ, 193, 193},     // high cut
    {21, 21, 1, D_EQ_FREQ, 13, 13},       // low cut
    {22, 25, 1, D_SWITCH, 0, 0},          // cut switches, EQ reset, EQ in
    {26, 26, 1, D_KEY_SOURCE, 0, 0},
    {27, 28, 1, D_KEY_FREQ, 0, 0},
    {29, 29, 1, D_SWITCH, 0, 0},          // key listen
    {30, 30, 1, D_ATTACK, 1, 1},
    {31, 31, 1, D_RELEASE, 28, 28},
    {32, 33, 1, D_GAIN_320, 0, 0},        // gate floor, threshold
    {34, 35, 1, D_SWITCH, 0, 0},          // gate reverse, on
    {36, 36, 1, D_ATTACK, 1, 1},
    {37, 37, 1, D_RELEASE, 28, 28},
    {38, 38, 1, D_RATIO, 2, 2},           // 3:1
    {39, 39, 1, D_GAIN_320, 320, 320},    // compressor threshold
    {40, 40, 1, D_GAIN, 320, 320},        // make-up gain
    {41, 41, 1, D_ZERO, 0, 0},
    {42, 42, 1, D_SWITCH, 0, 0},          // compressor on
    {43, 44, 1, D_FX_PATCH, 0, 0},
    {45, 70, 5, D_PAN, 160, 160},         // aux send k pan
    {46, 71, 5, D_GAIN, 0, 0},            // aux send k level
    {47, 72, 5, D_SWITCH, 0, 0},          // aux send k on
    {48, 73, 5, D_SWITCH, 0, 0},          // aux send k post
    {49, 74, 5, D_SWITCH, 1, 1},          // aux send k fifth word
    {75, 75, 1, D_SWITCH, 1, 1},          // assigned to output 1
    {76, 110, 1, D_SWITCH, 0, 0},         // outputs 2-24 and the reserved assign words
    {111, 111, 1, D_XY_POS, XY_CENTRE, XY_CENTRE},
    {112, 113, 1, D_GAIN, 0, 0},          // XY levels
    {114, 124, 1, D_SWITCH, 0, 0},        // XY node cancels, XY in, solo, mute
    {125, 125, 1, D_PAN, 160, 160},
    {126, 126, 1, D_ZERO, 0, 0},          // label pseudo index
    {127, 127, 1, D_GAIN, 0, 0},          // fader
    {128, 129, 1, D_ZERO, 0, 0},
    {130, 130, 1, D_SWITCH, 0, 0},        // disable
    {131, 131, 1, D_SOLO_OFFSET, 320, 320},
    {132, 132, 1, D_SWITCH, 0, 0},        // mute-thru
    {133, 155, 1, D_ZERO, 0, 0},
    {156, 156, 1, D_IOIH_GAIN, 30, 0},
    {157, 157, 1, D_IOIH_GAIN2, 0, 0},
    {158, 160, 1, D_SWITCH, 0, 0},        // mic / line, 48 V, pad
    {161, 163, 1, D_ZERO, 0, 0},
    {164, 164, 1, D_TERM, -1, -1},
    {165, 169, 1, D_TERM, 0, 0},
};

constexpr ParamRow kReturnRows[] = {
    {0, 0, 1, D_DEST, 0, 0},              // aux master destination
    {1, 2, 1, D_ZERO, 0, 0},
    {3, 3, 1, D_PAN, 160, 160},           // aux master pan
    {4, 4, 1, D_ZERO, 0, 0},
    {5, 5, 1, D_GAIN, 320, 320},          // aux master fader
    {6, 7, 1, D_ZERO, 0, 0},
    {8, 8, 1, D_RTN_SOURCE, 0, 0},
    {9, 9, 1, D_GAIN, 320, 320},          // trim
    {10, 10, 1, D_POLARITY, 0, 0},
    {11, 11, 1, D_SWITCH, 0, 0},
    {12, 12, 1, D_MODE, 0, 0},
    {13, 14, 1, D_FX_PATCH, 0, 0},
    {15, 50, 1, D_SWITCH, 0, 0},          // assigns and reserved assign words
    {51, 51, 1, D_XY_POS, XY_CENTRE, XY_CENTRE},
    {52, 53, 1, D_GAIN, 0, 0},
    {54, 64, 1, D_SWITCH, 0, 0},          // XY node cancels, XY in, solo, mute
    {65, 65, 1, D_PAN, 160, 160},
    {66, 66, 1, D_ZERO, 0, 0},
    {67, 67, 1, D_GAIN, 0, 0},            // fader
    {68, 69, 1, D_ZERO, 0, 0},
    {70, 70, 1, D_SOLO_OFFSET, 320, 320},
    {71, 71, 1, D_SWITCH, 0, 0},
    {72, 102, 1, D_ZERO, 0, 0},
    {103, 103, 1, D_TERM, -1, -1},
    {104, 169, 1, D_TERM, 0, 0},
};

constexpr ParamRow kOutputRows[] = {
    {0, 0, 1, D_MODE, 0, 0},
    {1, 2, 1, D_FX_PATCH, 0, 0},
    {3, 3, 1, D_ZERO, 0, 0},
    {4, 4, 1, D_OUT_DEST, 0, 0},
    {5, 47, 1, D_SWITCH, 0, 0},           // routing words, XY assigns, solo, mute
    {48, 48, 1, D_PAN, 160, 160},
    {49, 49, 1, D_ZERO, 0, 0},
    {50, 50, 1, D_GAIN, 0, 0},            // fader
    {51, 52, 1, D_ZERO, 0, 0},
    {53, 53, 1, D_SOLO_OFFSET, 320, 320},
    {54, 54, 1, D_SWITCH, 0, 0},
    {55, 85, 1, D_ZERO, 0, 0},
    {86, 86, 1, D_TERM, -1, -1},
    {87, 169, 1, D_TERM, 0, 0},
};

struct KindTables {
  std::array<ParamDomain, PARAM_COUNT> domain;
  std::array<int32_t, PARAM_COUNT> defaults[2];
  int covered;  // PARAM_COUNT when every word is named exactly once
};

template <size_t N>
constexpr KindTables BuildKind(const ParamRow (&rows)[N]) {
  KindTables t{};
  std::array<int, PARAM_COUNT> hits{};
  for (const ParamRow& r : rows)
    for (int w = r.first; w <= r.last; w += r.step) {
      t.domain[w] = r.domain;
      t.defaults[DEFAULT_FOH][w] = r.fohDefault;
      t.defaults[DEFAULT_MON][w] = r.monDefault;
      ++hits[w];
    }
  for (int h : hits) t.covered += (h == 1);
  return t;
}

constexpr KindTables kKinds[CHANNEL_KIND_COUNT] = {BuildKind(kInputRows), BuildKind(kReturnRows),
                                                   BuildKind(kOutputRows)};
static_assert(kKinds[CK_INPUT].covered == PARAM_COUNT, "input rows must name every word once");
static_assert(kKinds[CK_RETURN].covered == PARAM_COUNT, "return rows must name every word once");
static_assert(kKinds[CK_OUTPUT].covered == PARAM_COUNT, "output rows must name every word once");
static_assert(kKinds[CK_INPUT].defaults[DEFAULT_FOH][164] == -1 &&
              kKinds[CK_RETURN].defaults[DEFAULT_FOH][103] == -1 &&
              kKinds[CK_OUTPUT].defaults[DEFAULT_FOH][86] == -1);

int KindOf(int channel) { return channel < FIRST_RETURN ? CK_INPUT : channel < FIRST_OUTPUT ? CK_RETURN : CK_OUTPUT; }

constexpr int32_t SOURCE_DEVICE_PAIRS = 60;
constexpr int32_t SOURCE_LINK_INPUT = 0x1000;
constexpr int32_t SOURCE_LINK_OUTPUT = 0x2000;
constexpr int32_t SOURCE_LINK_CHANNELS = 128;
constexpr int32_t SOURCE_FX = 0x3000;

int IsSourceCode(int32_t v) {
  return (v >= 0 && v <= SOURCE_DEVICE_PAIRS) ||
         (v > SOURCE_LINK_INPUT && v <= SOURCE_LINK_INPUT + SOURCE_LINK_CHANNELS) ||
         (v > SOURCE_LINK_OUTPUT && v <= SOURCE_LINK_OUTPUT + SOURCE_LINK_CHANNELS) ||
         v == SOURCE_FX;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

const char MixerNames[MIXER_COUNT][MIXER_NAME_CHARS] = {
    "Mixer - FOH - Main", "Mixer - Monitor 01", "Mixer - Monitor 02", "Mixer - Monitor 03",
    "Mixer - Monitor 04", "Mixer - Monitor 05", "Mixer - Monitor 06", "Mixer - Monitor 07",
    "Mixer - Monitor 08", "Mixer - Monitor 09", "Mixer - Monitor 10", "Mixer - Monitor 11",
    "Mixer - Monitor 12", "Mixer - Monitor 13", "Mixer - Monitor 14", "Mixer - Monitor 15",
    "Mixer - Monitor 16", "Mixer - Monitor 17", "Mixer - Monitor 18", "Mixer - Monitor 19",
    "Mixer - Monitor 20", "Mixer - Monitor 21", "Mixer - Monitor 22", "Mixer - Monitor 23",
    "Mixer - Monitor 24",
};

const char MixerShortNames[MIXER_COUNT][MIXER_NAME_CHARS] = {
    "FOH - Main", "Mon 01", "Mon 02", "Mon 03", "Mon 04", "Mon 05", "Mon 06", "Mon 07", "Mon 08",
    "Mon 09",     "Mon 10", "Mon 11", "Mon 12", "Mon 13", "Mon 14", "Mon 15", "Mon 16", "Mon 17",
    "Mon 18",     "Mon 19", "Mon 20", "Mon 21", "Mon 22", "Mon 23", "Mon 24",
};

const ParamRange gParamRanges[D_DOMAIN_COUNT] = {
    {0, 0},      // D_ZERO
    {-1, 0},     // D_TERM
    {0, 1},      // D_SWITCH
    {0, 400},    // D_GAIN
    {0, 320},    // D_GAIN_320
    {0, 320},    // D_PAN
    {0, 3},      // D_POLARITY
    {0, 6},      // D_MODE
    {0, 2},      // D_FX_PATCH
    {0, 29},     // D_EQ_WIDTH
    {1, 243},    // D_EQ_FREQ
    {0, 60},     // D_EQ_GAIN
    {0, 243},    // D_KEY_FREQ
    {0, 120},    // D_KEY_SOURCE
    {0, 120},    // D_ATTACK
    {0, 73},     // D_RELEASE
    {0, 20},     // D_RATIO
    {200, 398},  // D_SOLO_OFFSET (0 also accepted)
    {0, 320},    // D_XY_POS: each half
    {0, 0x3000}, // D_IN_SOURCE: FOH SourceCode
    {0, 0x3000}, // D_RTN_SOURCE: FOH SourceCode
    {0, 68},     // D_DEST
    {0, 68},     // D_OUT_DEST: main outputs
    {10, 65},    // D_IOIH_GAIN: FOH
    {0, 20},     // D_IOIH_GAIN2
};

const int32_t* StaticDefaultRecord(int monitor, int kind) {
  return kKinds[kind].defaults[monitor ? DEFAULT_MON : DEFAULT_FOH].data();
}

ParamDomain ParamDomainOf(int channel, int parameter) {
  if (channel < 0 || channel >= CHANNEL_COUNT || parameter < 0 || parameter >= PARAM_COUNT)
    return D_ZERO;
  return kKinds[KindOf(channel)].domain[parameter];
}

int32_t ClampParamWord(int mixer, int channel, int parameter, int32_t value) {
  if (channel < 0 || channel >= CHANNEL_COUNT || parameter < 0 || parameter >= PARAM_COUNT)
    return 0;
  if (mixer == MIXER_ALL) mixer = MIXER_FOH;
  if (mixer == MIXER_ALL_MON) mixer = 1;
  ParamDomain d = kKinds[KindOf(channel)].domain[parameter];
  switch (d) {
    case D_SOLO_OFFSET:
      return value == 0 ? 0 : Clamp(value, 200, 398);
    case D_XY_POS: {
      int32_t x = Clamp(value >> 16, 0, 320);
      int32_t y = Clamp(static_cast<int16_t>(value & 0xFFFF), 0, 320);
      return (x << 16) | y;
    }
    case D_IN_SOURCE:
      if (mixer == MIXER_FOH) return IsSourceCode(value) ? value : 0;
      return Clamp(value, 0, mixer == 1 ? 6 : 11);
    case D_RTN_SOURCE:
      if (mixer == MIXER_FOH) return IsSourceCode(value) ? value : 0;
      return Clamp(value, 0, mixer == 1 ? 2 : 4);
    case D_OUT_DEST:
      return Clamp(value, 0, channel < FIRST_SUB_OUTPUT ? 68 : 255);
    case D_IOIH_GAIN:
      return Clamp(value, mixer == MIXER_FOH ? 10 : 0, 65);
    default:
      return Clamp(value, gParamRanges[d].low, gParamRanges[d].high);
  }
}

int CheckParamWord(int mixer, int channel, int parameter, int32_t value) {
  if (mixer < MIXER_ALL_MON || mixer >= MIXER_COUNT || channel < 0 || channel >= CHANNEL_COUNT ||
      parameter < 0 || parameter >= PARAM_COUNT)
    return 1;
  return ClampParamWord(mixer, channel, parameter, value) != value;
}

int IsRoutingWord(int channel, int parameter) {
  switch (KindOf(channel)) {
    case CK_INPUT:
      return parameter == CP_IN_SOURCE || (parameter >= CP_IN_ASSIGN_OUT1 && parameter <= CP_IN_ASSIGN_OUT24) ||
             parameter == CP_IN_XY_IN || parameter == CP_IN_DISABLE;
    case CK_RETURN:
      return parameter == CP_AUXM_DEST || parameter == CP_RTN_SOURCE ||
             (parameter >= CP_RTN_ASSIGN_OUT1 && parameter <= CP_RTN_ASSIGN_OUT24) || parameter == CP_RTN_XY_IN;
    default:
      return parameter >= CP_OUT_DEST && parameter <= CP_OUT_XY_ASSIGN6;
  }
}
