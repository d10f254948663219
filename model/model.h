// Shared names of the console model: mixers, channel kinds, the parameter words of each kind,
// the six parameter planes, labels, default records and value domains; the set-parameter
// dispatch, the engine-side apply and the equaliser and dynamics coefficient preparation.
#pragma once

#include <array>
#include <cstdint>

#include "win32.h"

// ---- Mixers and channel slots ----------------------------------------------------------------
constexpr int MIXER_COUNT = 25;
constexpr int MIXER_FOH = 0;
constexpr int MIXER_ALL = -1;      // SetChannelParam: all 25 mixers
constexpr int MIXER_ALL_MON = -2;  // SetChannelParam: MON mixers 1-24
constexpr int CHANNEL_COUNT = 150;
constexpr int PARAM_COUNT = 170;
constexpr int INPUT_COUNT = 120;
constexpr int RETURN_COUNT = 6;
constexpr int OUTPUT_COUNT = 24;
constexpr int FIRST_RETURN = 120;
constexpr int FIRST_OUTPUT = 126;
constexpr int FIRST_SUB_OUTPUT = 134;  // outputs 9-24 sum into the main outputs 1-8
constexpr int MIXER_NAME_CHARS = 48;

enum ChannelKind : int32_t { CK_INPUT = 0, CK_RETURN = 1, CK_OUTPUT = 2 };
constexpr int CHANNEL_KIND_COUNT = 3;

extern const char MixerNames[MIXER_COUNT][MIXER_NAME_CHARS];
extern const char MixerShortNames[MIXER_COUNT][MIXER_NAME_CHARS];  // "FOH - Main", "Mon 01" ..
extern int32_t gChannelKind[CHANNEL_COUNT];
extern int32_t gFirstReturn;  // 120
extern int32_t gFirstOutput;  // 126
extern int32_t gChannelEnd;   // 150
extern int32_t gCurrentMixer;

// Input words (CK_INPUT).
enum InputParam : int32_t {
  CP_IN_SOURCE = 0,
  CP_IN_TRIM = 1,
  CP_IN_POLARITY = 2,
  CP_IN_SWAP = 3,
  CP_IN_MODE = 4,
  CP_IN_EQ5_WIDTH = 5, CP_IN_EQ5_FREQ = 6, CP_IN_EQ5_GAIN = 7,
  CP_IN_EQ4_WIDTH = 8, CP_IN_EQ4_FREQ = 9, CP_IN_EQ4_GAIN = 10,
  CP_IN_EQ3_WIDTH = 11, CP_IN_EQ3_FREQ = 12, CP_IN_EQ3_GAIN = 13,
  CP_IN_EQ2_WIDTH = 14, CP_IN_EQ2_FREQ = 15, CP_IN_EQ2_GAIN = 16,
  CP_IN_EQ1_WIDTH = 17, CP_IN_EQ1_FREQ = 18, CP_IN_EQ1_GAIN = 19,
  CP_IN_EQ_HICUT_FREQ = 20,
  CP_IN_EQ_LOCUT_FREQ = 21,
  CP_IN_EQ_HICUT_ON = 22,
  CP_IN_EQ_LOCUT_ON = 23,
  CP_IN_EQ_RESET = 24,
  CP_IN_EQ_IN = 25,
  CP_IN_KEY_SOURCE = 26,
  CP_IN_KEY_LPF_FREQ = 27,
  CP_IN_KEY_HPF_FREQ = 28,
  CP_IN_KEY_LISTEN = 29,
  CP_IN_GATE_ATTACK = 30,
  CP_IN_GATE_RELEASE = 31,
  CP_IN_GATE_FLOOR = 32,
  CP_IN_GATE_THRESHOLD = 33,
  CP_IN_GATE_REVERSE = 34,
  CP_IN_GATE_ON = 35,
  CP_IN_COMP_ATTACK = 36,
  CP_IN_COMP_RELEASE = 37,
  CP_IN_COMP_RATIO = 38,
  CP_IN_COMP_THRESHOLD = 39,
  CP_IN_COMP_GAIN = 40,
  CP_IN_COMP_ON = 42,
  CP_IN_PREFX = 43,
  CP_IN_POSTFX = 44,
  CP_IN_AUX1_PAN = 45, CP_IN_AUX1_LEVEL = 46, CP_IN_AUX1_ON = 47, CP_IN_AUX1_POST = 48, CP_IN_AUX1_POST_FX = 49,
  CP_IN_AUX2_PAN = 50, CP_IN_AUX2_LEVEL = 51, CP_IN_AUX2_ON = 52, CP_IN_AUX2_POST = 53, CP_IN_AUX2_POST_FX = 54,
  CP_IN_AUX3_PAN = 55, CP_IN_AUX3_LEVEL = 56, CP_IN_AUX3_ON = 57, CP_IN_AUX3_POST = 58, CP_IN_AUX3_POST_FX = 59,
  CP_IN_AUX4_PAN = 60, CP_IN_AUX4_LEVEL = 61, CP_IN_AUX4_ON = 62, CP_IN_AUX4_POST = 63, CP_IN_AUX4_POST_FX = 64,
  CP_IN_AUX5_PAN = 65, CP_IN_AUX5_LEVEL = 66, CP_IN_AUX5_ON = 67, CP_IN_AUX5_POST = 68, CP_IN_AUX5_POST_FX = 69,
  CP_IN_AUX6_PAN = 70, CP_IN_AUX6_LEVEL = 71, CP_IN_AUX6_ON = 72, CP_IN_AUX6_POST = 73, CP_IN_AUX6_POST_FX = 74,
  CP_IN_ASSIGN_OUT1 = 75, CP_IN_ASSIGN_OUT2 = 76, CP_IN_ASSIGN_OUT3 = 77, CP_IN_ASSIGN_OUT4 = 78, CP_IN_ASSIGN_OUT5 = 79, CP_IN_ASSIGN_OUT6 = 80,
  CP_IN_ASSIGN_OUT7 = 81, CP_IN_ASSIGN_OUT8 = 82, CP_IN_ASSIGN_OUT9 = 83, CP_IN_ASSIGN_OUT10 = 84, CP_IN_ASSIGN_OUT11 = 85, CP_IN_ASSIGN_OUT12 = 86,
  CP_IN_ASSIGN_OUT13 = 87, CP_IN_ASSIGN_OUT14 = 88, CP_IN_ASSIGN_OUT15 = 89, CP_IN_ASSIGN_OUT16 = 90, CP_IN_ASSIGN_OUT17 = 91, CP_IN_ASSIGN_OUT18 = 92,
  CP_IN_ASSIGN_OUT19 = 93, CP_IN_ASSIGN_OUT20 = 94, CP_IN_ASSIGN_OUT21 = 95, CP_IN_ASSIGN_OUT22 = 96, CP_IN_ASSIGN_OUT23 = 97, CP_IN_ASSIGN_OUT24 = 98,
  CP_IN_ASSIGN_OUT25 = 99, CP_IN_ASSIGN_OUT26 = 100, CP_IN_ASSIGN_OUT27 = 101, CP_IN_ASSIGN_OUT28 = 102, CP_IN_ASSIGN_OUT29 = 103, CP_IN_ASSIGN_OUT30 = 104,
  CP_IN_ASSIGN_OUT31 = 105, CP_IN_ASSIGN_OUT32 = 106, CP_IN_ASSIGN_OUT33 = 107, CP_IN_ASSIGN_OUT34 = 108, CP_IN_ASSIGN_OUT35 = 109, CP_IN_ASSIGN_OUT36 = 110,
  CP_IN_XY_POS = 111,
  CP_IN_XY_LEVEL1 = 112,
  CP_IN_XY_LEVEL2 = 113,
  CP_IN_XY_NODE1_CANCEL = 114, CP_IN_XY_NODE2_CANCEL = 115, CP_IN_XY_NODE3_CANCEL = 116, CP_IN_XY_NODE4_CANCEL = 117,
  CP_IN_XY_NODE5_CANCEL = 118, CP_IN_XY_NODE6_CANCEL = 119, CP_IN_XY_NODE7_CANCEL = 120, CP_IN_XY_NODE8_CANCEL = 121,
  CP_IN_XY_IN = 122,
  CP_IN_SOLO = 123,
  CP_IN_MUTE = 124,
  CP_IN_PAN = 125,
  CP_IN_LABEL = 126,
  CP_IN_FADER = 127,
  CP_IN_METER_PEAKS = 128,
  CP_IN_DISABLE = 130,
  CP_IN_SOLO_OFFSET = 131,
  CP_IN_MUTE_THRU = 132,
  CP_IN_IOIH_GAIN = 156,
  CP_IN_IOIH_GAIN2 = 157,
  CP_IN_IOIH_MIC_LINE = 158,
  CP_IN_IOIH_48V = 159,
  CP_IN_IOIH_PAD = 160,
};

// Return words (CK_RETURN); words 0-7 belong to aux master n of return n.
enum ReturnParam : int32_t {
  CP_AUXM_DEST = 0,
  CP_AUXM_PAN = 3,
  CP_AUXM_LABEL = 4,
  CP_AUXM_FADER = 5,
  CP_AUXM_METER_PEAKS = 6,
  CP_RTN_SOURCE = 8,
  CP_RTN_TRIM = 9,
  CP_RTN_POLARITY = 10,
  CP_RTN_SWAP = 11,
  CP_RTN_MODE = 12,
  CP_RTN_PREFX = 13,
  CP_RTN_POSTFX = 14,
  CP_RTN_ASSIGN_OUT1 = 15, CP_RTN_ASSIGN_OUT2 = 16, CP_RTN_ASSIGN_OUT3 = 17, CP_RTN_ASSIGN_OUT4 = 18, CP_RTN_ASSIGN_OUT5 = 19, CP_RTN_ASSIGN_OUT6 = 20,
  CP_RTN_ASSIGN_OUT7 = 21, CP_RTN_ASSIGN_OUT8 = 22, CP_RTN_ASSIGN_OUT9 = 23, CP_RTN_ASSIGN_OUT10 = 24, CP_RTN_ASSIGN_OUT11 = 25, CP_RTN_ASSIGN_OUT12 = 26,
  CP_RTN_ASSIGN_OUT13 = 27, CP_RTN_ASSIGN_OUT14 = 28, CP_RTN_ASSIGN_OUT15 = 29, CP_RTN_ASSIGN_OUT16 = 30, CP_RTN_ASSIGN_OUT17 = 31, CP_RTN_ASSIGN_OUT18 = 32,
  CP_RTN_ASSIGN_OUT19 = 33, CP_RTN_ASSIGN_OUT20 = 34, CP_RTN_ASSIGN_OUT21 = 35, CP_RTN_ASSIGN_OUT22 = 36, CP_RTN_ASSIGN_OUT23 = 37, CP_RTN_ASSIGN_OUT24 = 38,
  CP_RTN_XY_POS = 51,
  CP_RTN_XY_LEVEL1 = 52,
  CP_RTN_XY_LEVEL2 = 53,
  CP_RTN_XY_NODE1_CANCEL = 54, CP_RTN_XY_NODE2_CANCEL = 55, CP_RTN_XY_NODE3_CANCEL = 56, CP_RTN_XY_NODE4_CANCEL = 57,
  CP_RTN_XY_NODE5_CANCEL = 58, CP_RTN_XY_NODE6_CANCEL = 59, CP_RTN_XY_NODE7_CANCEL = 60, CP_RTN_XY_NODE8_CANCEL = 61,
  CP_RTN_XY_IN = 62,
  CP_RTN_SOLO = 63,
  CP_RTN_MUTE = 64,
  CP_RTN_PAN = 65,
  CP_RTN_LABEL = 66,
  CP_RTN_FADER = 67,
  CP_RTN_METER_PEAKS = 68,
  CP_RTN_SOLO_OFFSET = 70,
  CP_RTN_MUTE_THRU = 71,
};

// Output words (CK_OUTPUT).
enum OutputParam : int32_t {
  CP_OUT_MODE = 0,
  CP_OUT_PREFX = 1,
  CP_OUT_POSTFX = 2,
  CP_OUT_DEST = 4,
  CP_OUT_ROUTE5 = 5, CP_OUT_ROUTE6 = 6, CP_OUT_ROUTE7 = 7, CP_OUT_ROUTE8 = 8, CP_OUT_ROUTE9 = 9, CP_OUT_ROUTE10 = 10, CP_OUT_ROUTE11 = 11,
  CP_OUT_ROUTE12 = 12, CP_OUT_ROUTE13 = 13, CP_OUT_ROUTE14 = 14, CP_OUT_ROUTE15 = 15, CP_OUT_ROUTE16 = 16, CP_OUT_ROUTE17 = 17, CP_OUT_ROUTE18 = 18,
  CP_OUT_ROUTE19 = 19, CP_OUT_ROUTE20 = 20, CP_OUT_ROUTE21 = 21, CP_OUT_ROUTE22 = 22, CP_OUT_ROUTE23 = 23, CP_OUT_ROUTE24 = 24, CP_OUT_ROUTE25 = 25,
  CP_OUT_ROUTE26 = 26, CP_OUT_ROUTE27 = 27, CP_OUT_ROUTE28 = 28, CP_OUT_ROUTE29 = 29, CP_OUT_ROUTE30 = 30, CP_OUT_ROUTE31 = 31, CP_OUT_ROUTE32 = 32,
  CP_OUT_ROUTE33 = 33, CP_OUT_ROUTE34 = 34, CP_OUT_ROUTE35 = 35, CP_OUT_ROUTE36 = 36, CP_OUT_ROUTE37 = 37, CP_OUT_ROUTE38 = 38, CP_OUT_ROUTE39 = 39,
  CP_OUT_XY_ASSIGN1 = 40, CP_OUT_XY_ASSIGN2 = 41, CP_OUT_XY_ASSIGN3 = 42, CP_OUT_XY_ASSIGN4 = 43, CP_OUT_XY_ASSIGN5 = 44, CP_OUT_XY_ASSIGN6 = 45,
  CP_OUT_SOLO = 46,
  CP_OUT_MUTE = 47,
  CP_OUT_PAN = 48,
  CP_OUT_LABEL = 49,
  CP_OUT_FADER = 50,
  CP_OUT_METER_PEAKS = 51,
  CP_OUT_SOLO_OFFSET = 53,
  CP_OUT_MUTE_THRU = 54,
};

// Words whose change makes the engine rebuild its processing lists.
int IsRoutingWord(int channel, int parameter);

// ---- Parameter planes ------------------------------------------------------------------------
// ChannelRecord: the 170 words of one channel. ParamPlane: [mixer][channel] records, contiguous;
// the word of (m, c, p) lies at m x 25,500 + c x 170 + p.
using ChannelRecord = int32_t[PARAM_COUNT];
using ParamPlane = ChannelRecord[MIXER_COUNT][CHANNEL_COUNT];
using PlaneRows = ChannelRecord (*)[CHANNEL_COUNT];
static_assert(sizeof(ChannelRecord) == 680);
static_assert(sizeof(ParamPlane) == 2550000);

extern PlaneRows gChannelParams;   // working: what the views show and the handlers edit
extern PlaneRows gStoredParams;    // stored: what files save and load and the engine starts from
extern PlaneRows gGangRemainder;   // what a ganged member could not take at its range limit
extern PlaneRows gEngineParams;    // the engine's view, written only by ApplyParamToEngine
extern PlaneRows gNotifiedParams;  // the value last drawn and sent to the controllers
extern PlaneRows gSceneParams;     // the scene being recalled
extern uint32_t gPlaneWords;       // 637,500
extern uint32_t gPlaneBytes;       // 2,550,000
extern uint32_t gLabelBytes;       // 93,600

// ---- Labels ----------------------------------------------------------------------------------
constexpr int LABEL_SLOTS = 156;   // channel labels 0-149, aux masters 150-155
constexpr int LABEL_CHARS = 24;
extern char gChannelLabels[MIXER_COUNT][LABEL_SLOTS][LABEL_CHARS];
void ClearAllLabels(int confirm);

// ---- Default records -------------------------------------------------------------------------
constexpr int DEFAULT_FOH = 0;
constexpr int DEFAULT_MON = 1;
extern ChannelRecord gDefaultParams[2][CHANNEL_KIND_COUNT];  // [FOH/MON][kind]
const int32_t* StaticDefaultRecord(int monitor, int kind);   // the program's own tables

// ---- Value domains ---------------------------------------------------------------------------
// Every word of every kind has a domain; words from outside are checked or clamped against it.
enum ParamDomain : uint8_t {
  D_ZERO,         // reserved or pseudo index: holds 0
  D_TERM,         // default-record terminator and the words after it: -1 or 0
  D_SWITCH,       // 0 / 1
  D_GAIN,         // GainIndex 0-400
  D_GAIN_320,     // GainIndex 0-320 (thresholds, floor)
  D_PAN,          // 0-320, 160 centre
  D_POLARITY,     // 0-3
  D_MODE,         // 0-6
  D_FX_PATCH,     // 0 off, 1 on, 2 bypass
  D_EQ_WIDTH,     // 0-29
  D_EQ_FREQ,      // 1-243
  D_EQ_GAIN,      // 0-60
  D_KEY_FREQ,     // 0 off, 1-243
  D_KEY_SOURCE,   // 0 self, 1-120
  D_ATTACK,       // 0-120
  D_RELEASE,      // 0-73
  D_RATIO,        // 0-20
  D_SOLO_OFFSET,  // 200-398, or 0 read as 320
  D_XY_POS,       // x << 16 | y, each 0-320
  D_IN_SOURCE,    // FOH SourceCode; MON 1 tap 0-6; MON 2-24 0-11
  D_RTN_SOURCE,   // FOH SourceCode; MON 1 0-2; MON 2-24 0-4
  D_DEST,         // DestCode 0-68
  D_OUT_DEST,     // main outputs DestCode 0-68; sub outputs mask of main outputs 0-255
  D_IOIH_GAIN,    // FOH 10-65; MON mixers 0-65
  D_IOIH_GAIN2,   // 0-20
  D_DOMAIN_COUNT
};
struct ParamRange {
  int32_t low, high;
};
extern const ParamRange gParamRanges[D_DOMAIN_COUNT];  // plain ranges (FOH where they differ)
ParamDomain ParamDomainOf(int channel, int parameter);
// The nearest value of the word's domain (mixer -1 checks as FOH, -2 as MON 1).
int32_t ClampParamWord(int mixer, int channel, int parameter, int32_t value);
// 0 when value lies in the word's domain, 1 when it does not (or the address is outside).
int CheckParamWord(int mixer, int channel, int parameter, int32_t value);

// ---- Start-up and resets ---------------------------------------------------------------------
void InitConsoleModel();
void ResetSoloState();
void BuildDefaultTables();
void ResetAllMixersToDefaults();
void ResetMixerToDefaults(int mixer);
void ZeroUndefinedStoredParams();

// ---- Solo counters (reset here; counted by the solo accounting) ------------------------------
constexpr int SOLO_GROUPS = 3;  // FOH, MON, per-MON
extern int32_t gSoloCounters[SOLO_GROUPS][MIXER_COUNT][CHANNEL_COUNT];
extern int32_t gPerMonSoloTotal[MIXER_COUNT];
extern int32_t gDefaultSoloOutputs[MIXER_COUNT][8];  // main outputs 1-8 of each mixer's default solo set

// ---- Set-parameter dispatch -------------------------------------------------------------------
void SetChannelParam(int mixer, int channel, int parameter, int32_t value, int32_t remainder);
void ApplyLoadedParams(int redrawAll);
void RefreshFromStoredParams(int ignored, int redrawAll);
void NudgeFader(int mixer, int strip, int down, int step);
extern int32_t gSessionModified;

// ---- Strip order and redraw requests ----------------------------------------------------------
extern int32_t gStripOrder[MIXER_COUNT][CHANNEL_COUNT];  // channel shown at each strip position
int ChannelToStrip(int mixer, int channel);
void ResetAllStripOrders();
void RedrawParamInAllViews(int strip, int parameter);
void RedrawChangedInAllViews(int all);

// ---- Selection and gang list ------------------------------------------------------------------
extern int32_t gSelection[MIXER_COUNT][CHANNEL_COUNT];
extern int32_t gSelectionCount;
extern int32_t gGangList[CHANNEL_COUNT + 1];  // strip positions, ended by -1
extern int32_t gGangCount;
extern int32_t gGangOutputMaster;
void BuildGangList(int channel);
void ExtendGangForOutputMaster(int channel, int parameter);

struct LevelRamp;  // engine/engine.h

// ---- Engine-side apply and ramps --------------------------------------------------------------
constexpr int RAMP_MUTE_FRAMES = 200;
constexpr int RAMP_FADER_FRAMES = 1000;  // faders, aux-master fader, XY levels
constexpr int RAMP_PAN_FRAMES = 1324;    // pans, aux-master pan, XY gains
constexpr int RAMP_IMMEDIATE = 1;
constexpr int RAMP_DEFAULT = -1;
void ApplyParamToEngine(int mixer, int channel, int parameter, int32_t value, int ramp);
void PrimeLevelStates();
void PanLaw(int32_t pan, int32_t* left, int32_t* right);
void XyLaw(int32_t xy, int32_t gains[8]);
void SetRampTarget(LevelRamp* ramp, int32_t target, int frames);
void SetMuteRamp(LevelRamp* ramp, int32_t muted, int frames);

// ---- Equaliser and dynamics coefficients ------------------------------------------------------
constexpr int EQ_FREQ_ENTRIES = 244;
constexpr int EQ_WIDTH_ENTRIES = 30;
constexpr int EQ_GAIN_ENTRIES = 61;
constexpr int DYN_ATTACK_ENTRIES = 121;
constexpr int DYN_RELEASE_ENTRIES = 74;
constexpr int DYN_RATIO_ENTRIES = 21;
extern const std::array<uint32_t, EQ_FREQ_ENTRIES> gEqFrequencyTable;  // Hz; [0] = off
extern const std::array<uint32_t, EQ_WIDTH_ENTRIES> gEqWidthTable;     // tenths of an octave
extern const std::array<int32_t, EQ_GAIN_ENTRIES> gEqGainTable;        // tenths of a dB
extern const std::array<uint32_t, DYN_ATTACK_ENTRIES> gDynAttackMs;
extern const std::array<uint32_t, DYN_RELEASE_ENTRIES> gDynReleaseMs;
extern const std::array<int32_t, DYN_RATIO_ENTRIES> gDynRatioTable;   // 1024 (1 - 1/R)

uint32_t EqMaxFrequency();  // gEngineRate / 2 - 1000
void PrepareAllEqCoefficients();
void PrepareEqCoefficients(int mixer, int input);
void ComputePeakingEqBand(int band, int mixer, int input);
void ComputeHighPass(uint32_t frequency, int mixer, int input);
void ComputeLowPass(uint32_t frequency, int mixer, int input);
void ClampEqFrequencies(int mixer, int input);
void ResetEqState(int mixer, int input);
void PrepareAllDynamics();
void PrepareDynamics(int mixer, int input);
void ComputeKeyHighPass(uint32_t frequency, int mixer, int input);
void ComputeKeyLowPass(uint32_t frequency, int mixer, int input);
void ClampKeyFrequencies(int mixer, int input);
void ResetMeterAndDynamicsState(uint32_t startTime);
// Engine start, after the stored plane was copied into the engine plane.
void PrepareEngineStart(uint32_t startTime);

// =============================================================================================
// Mixer menu operations and memory-cell buffers as the frame uses them
// =============================================================================================
void SelectMixer(int mixer);
constexpr int MIN_CUSTOM_RATE = 3000;    // the sample rates the console runs at
constexpr int MAX_CUSTOM_RATE = 400000;
void SetSampleRate(int rate);
void PromptCustomSampleRate();
void SetBitDepth(int bits);
void SetDither(int on);
void ClearMixerLabels(int mixer, int confirm);
void ToggleMeterActive(int which);       // 0 Full and Monitor F views, 1 the others
void SetPeakHoldMode(int mode);          // 1 off, 2 infinite, 100 slow, 50 fast
void SetMeterDecay(int speed);           // 1 slow, 2 med, 3 fast
void SetInputMeterTap(int tap);          // 1-3
void SetOutputMeterTap(int tap);         // 1-3
void SetFaderLaw(int law, int apply);    // 0-4
void OpenCustomTaperEditor();
void ToggleViewLinkMenu(int link);       // 1-6 views, 10-14 the MIDI controller
void ToggleDefaultValueSnap();
void ShowPreFxRoutingMenu();
void ShowDynBeforeEqMenu();
void DrawSoloIndicator(int phase);
int32_t AllocMemoryCellBuffers();        // 0, or 5 when an allocation failed
void FreeMemoryCellBuffers();

// =============================================================================================
// Popup menus of the console model
// =============================================================================================
// Tracks a popup built by the model at a screen point and returns the chosen command (0 none):
// with gPopupMenuOpen set, then destroys the menu, updates all windows and flushes mouse input.
int TrackModelPopup(HMENU menu, int x, int y, HWND owner);
// Observation seam: when set, it answers in place of the tracking (the menu is still built).
extern int (*gModelPopupHook)(HMENU menu, int x, int y);

// =============================================================================================
// Strip order, hot channel and redraw requests
// =============================================================================================
enum ControllerFollow : int32_t { CF_NONE = 0, CF_HOTCHAN = 1, CF_FULL = 2, CF_ZOOM = 3, CF_WIDE = 4, CF_TOUCH = 5 };
constexpr int VIEW_NONE = -1;  // SelectHotChannel: no view asked
extern int32_t gHotStrip;        // strip position of the hot channel in the current mixer
// View links, [1] Full, [2] Zoom, [3] Wide, [4] Exploded, [5] Touch to the hot channel,
// [6] Monitor F to the current mixer.
extern int32_t gViewLinks[7];
extern int32_t gFollowTarget;    // ControllerFollow
extern int32_t gControlOutSent;
extern int32_t gReorderActive, gReorderView, gReorderStart, gReorderChannel;
void ResetStripOrder(int mixer);
void RefreshViewsAfterOrderChange();
// view: VN_ number of the view (Full, Zoom and Touch mixer take part; others are ignored).
void BeginStripReorderDrag(int view);
void EndStripReorderDrag();
void MoveSelectedStripsTo(int position);
void SelectHotChannel(int channel, int scrollToFirst, int sourceView);
void RedrawIoihParam(int ioihChannel, int parameter);
void RedrawAllViews();
void ClearOutputRoutingParams(int strip);
// Shifts one row so that `from` moves to `to`; the row stays a permutation.
void MoveStripInRow(int32_t* row, int from, int to);
void NotifyChannelOrderChange();

// =============================================================================================
// Solo accounting and the default output solo
// =============================================================================================
extern int32_t gSoloIndicatorLit;
extern int32_t gSoloFollowStrip, gSoloFollowMixer, gSoloFollowUnsolo;
extern int32_t gDefaultSoloCount;   // 0 off, 1 engaged and idle, n > 1 suspended by n - 1 solos
extern int32_t gDefaultSoloBusy;    // the default solo itself solos or un-solos
int SoloParamOf(int channel);
int LocalSoloGroup();               // SOLO_GROUP_ of the local rights
void RegisterSolo(int mixer, int strip);
void UnregisterSolo(int mixer, int strip);
void ResetSoloCounters();
void ClearAllSolos(int redraw);
extern int32_t gClearingForNetwork;  // ClearAllSolos runs for a network request: no echo
void EnableSoloFollow();
void SoloFollowHotChannel(int strip);
void UpdateSoloIndicator();
void EngageDefaultOutputSolo(int mixer);
void SuspendDefaultOutputSolo(int channel);
void ResumeDefaultOutputSolo(int channel);
// Observation seam: the indicator drawn lit (1) or unlit (0).
extern void (*gSoloIndicatorHook)(int lit);
// Draws the main window's solo indicator lit or unlit under the blink lock (so a blink phase
// cannot paint over a later state) and tells gSoloIndicatorHook.
void PaintSoloIndicator(int lit);

// =============================================================================================
// Selection and gang lists
// =============================================================================================
constexpr int IOIH_CHANNELS = 120;
extern int32_t gSelectionMultiMixer;
extern int32_t gSelectLast, gSelectAnchor, gSelectRangeActive;
extern int32_t gMouseView;       // VN_ number of the view holding the mouse (-1 none)
extern int32_t gMouseEdgeZone;   // cursor within 10 pixels of the strip area: -1 left, 1 right, 0 neither
int HasSelectedChannels();
void ClickSelectStrip(int autoScroll);
void InvertStripHighlight(int strip);
void ClearSelection();
void InvertSelectedStrips(int view);
void SelectAllOfKind(int kind);
void RecomputeMultiMixerSelection();
extern int32_t gIoihSelection[IOIH_CHANNELS];
extern int32_t gIoihSelectionCount;
extern int32_t gIoihSelectLast, gIoihSelectAnchor, gIoihSelectRangeActive;
extern int32_t gIoihGangList[IOIH_CHANNELS + 1];
extern int32_t gIoihGangCount;
void ClickSelectIoihStrip(int autoScroll);
void InvertIoihStripHighlight(int ioihChannel);
void ClearIoihSelection();
void InvertIoihSelection(int view);
void BuildIoihGangList(int ioihChannel);

// =============================================================================================
// Groups and latches
// =============================================================================================
constexpr int GROUP_COUNT = 32;
constexpr int GROUP_MEMBERS = 152;
constexpr int GROUP_NAME_CHARS = 48;
extern int32_t gGroups[GROUP_COUNT][GROUP_MEMBERS];   // 1 member
extern char gGroupNames[GROUP_COUNT][GROUP_NAME_CHARS];
extern int32_t gLatches[GROUP_COUNT][GROUP_MEMBERS];  // 1 latched, 2 latched for Alt
extern char gLatchNames[GROUP_COUNT][GROUP_NAME_CHARS];
void ShowGroupLatchMenu(HWND window);
void RunGroupLatchCommand(int id, int shiftAtOpen);
void ClickGroup(int group);
void ClickLatch(int latch);
void ClearAllGroups(int confirm);
void ClearAllLatches(int confirm);
void ClearGroupsAndLatches();

// =============================================================================================
// Memory cells, channel templates and clearing
// =============================================================================================
enum MemorySection : int32_t { MS_ALL = 0, MS_EQ = 1, MS_DYN = 2, MS_FX = 3, MS_AUX = 4 };
constexpr int MEMORY_CELLS = 8;
constexpr int CELL_FX_ENTRIES = 64;
constexpr uint32_t CELL_STATE_BYTES = 2097152;
struct CellFxEntry {
  int32_t choice;       // -1 ends the list
  int32_t isPost;       // 0 pre patch, 1 post patch
  int32_t stateOffset;  // byte offset of its blob (count word, then bytes) in the cell's buffer; -1 none
};
struct MemoryCell {
  ChannelRecord params;
  int32_t kind;                          // ChannelKind it was filled from
  CellFxEntry fx[CELL_FX_ENTRIES + 1];   // ended by a choice of -1
  uint8_t* state;                        // CELL_STATE_BYTES, allocated at start-up
  uint32_t stateUsed;                    // bytes of blobs in the buffer
};
extern MemoryCell gMemoryCells[MEMORY_CELLS];
void ResetMemoryCells();
void ShowChannelMemoryMenu(HWND view);
void RunChannelMemoryCommand(int channel, int id);
void StoreToMemoryCell(int channel, int cell, int section);
void RecallFromMemoryCell(int channel, int cell, int section, int useGang);
int SaveMemoryCellFile(int channel, int cell, int withDialog);   // 0 written, 1 cancelled, 2 failed
int LoadMemoryCellFile(int channel, int cell, int withDialog);   // 0 loaded, 1 cancelled, 2 failed
void StoreChannelToFile(int channel);
void RecallFileToChannel(int channel);
void ClearChannel(int channel);
// Channel template file: folder of the last dialog and the suggested name.
constexpr int CHT_HEADER_BYTES = 256;
constexpr int32_t CHT_VERSION = 10;
extern char gChannelTemplateSuggestion[MAX_PATH];
// Parses a whole channel template held in memory without loading it: 0 when it reads.
int CheckChannelTemplateBytes(const uint8_t* data, size_t size);
// Reduces a label to a safe file name: no separators, no leading dots, no control characters.
void MakeSafeFileName(const char* text, char* out, int size);
// Writes a file whole (KuvWriteFileReplacing): 0 written, 1 the file could not be created, 2 it
// could not be written; the old file stays intact on failure.
int WriteFileReplacing(const char* path, const void* data, size_t bytes);
extern int (*gFileDialogHook)(int save, const char* title, char* path);  // 1 chosen, 0 cancelled

// =============================================================================================
// Labels, meter options, fader law and fader taper
// =============================================================================================
enum FaderLaw : int32_t { FL_STANDARD_LOG = 0, FL_EXPANDED_LOG = 1, FL_CONDENSED_LOG = 2, FL_LINEAR = 3, FL_CUSTOM = 4 };
struct FaderTaper {
  int32_t value[6];          // level breakpoints (GainIndex)
  int32_t travelPercent[6];  // position of each breakpoint, percent of the travel
};
extern FaderTaper gFaderTaper;
extern FaderTaper gFaderLawPresets[5];
extern int32_t gFaderLaw;
extern int32_t gTaperEditOpen;
extern int32_t gDefaultValueSnapOff;
extern int32_t gPeakHoldFlag;     // 0 peak hold off, 2 otherwise
extern int32_t gMeterDecaySpeed;
extern int32_t gShortMeterFallSetting, gTallMeterFallSetting;
extern int32_t gLegacyChoice[2];
// A control row or display row as the conversions read it.
struct TaperRow {
  int32_t kind;         // ChannelKind
  int32_t parameter;
  int32_t travelStart;  // pixels
  int32_t travelEnd;
  int32_t valueMin;
  int32_t valueMax;
};
struct MidiTaperRule {
  int32_t kind;
  int32_t parameter;
  int32_t paramMin, paramMax;
  int32_t midiMin, midiMax;
};
int IsTaperedParam(int kind, int parameter);
// The current rows of the views (gCurrentControl, gCurrentDisplay) over their vertical travel.
int32_t ControlValueToPixel(int32_t value);
int32_t ControlPixelToValue(int32_t offset);
int32_t DisplayValueToPixel(int32_t value);
int32_t TaperValueToPosition(const TaperRow& row, int32_t value);
int32_t TaperPositionToValue(const TaperRow& row, int32_t position);
int32_t MidiToParamValue(const MidiTaperRule& rule, int32_t midiValue);
int32_t ParamToMidiValue(const MidiTaperRule& rule, int32_t value);
void RouteTimecodeOutput(int index);
void SetLegacyChoiceSetting(int which, int choice);

// =============================================================================================
// Mixer selection, mixer copy and duplicate, sample format
// =============================================================================================
extern int32_t gKindHotChannel[CHANNEL_KIND_COUNT];
extern int32_t gKindZoomScroll[CHANNEL_KIND_COUNT];
extern int32_t gKindEpldScroll[CHANNEL_KIND_COUNT];
extern int32_t gMixerKeyTens;  // number-key selection: -1 idle, 10 after 'M', else the tens digit
int MixerAllowed(int mixer);
void FormatMixerName(int mixer, char* out, int size);
void ShowMixerSelectMenu();
void OnMixerNumberKey(int character);
void JumpToChannelKind(int kind);
void ShowMixerCopyMenu();
void RunMixerCopyCommand(int id);
void CopyFadersPansFrom(int source, int target);
void CopySourcesFrom(int source, int target);
void CopyEqFrom(int source, int target);
void CopyDynamicsFrom(int source, int target);
void CopyStripOrderFrom(int source, int target);
void CopyFadersPansTo(int source, int targetCode);
void CopySourcesTo(int source, int targetCode);
void CopyEqTo(int source, int targetCode);
void CopyDynamicsTo(int source, int targetCode);
void CopyStripOrderTo(int source, int targetCode);
void UpdateCustomSampleRateMenuText();

// =============================================================================================
// Prompts of the console model
// =============================================================================================
// A width x height rectangle at the cursor plus (dx, dy), kept within the usable screen.
void PromptRectAtCursor(int width, int height, int dx, int dy, RECT* rect);
// Asks for a text (text holds maxLength + 1 characters, preset with the current value);
// PromptResult: 0 accepted (text holds the answer), 1 cancelled, 2 left with Tab.
int PromptModelText(const char* caption, const char* hint, char* text, int maxLength, int numbersOnly,
                    const RECT& rect);
// Observation seam: when set, it answers the prompt (text holds maxLength + 1 characters).
extern int (*gModelPromptHook)(const char* caption, char* text, int maxLength);
