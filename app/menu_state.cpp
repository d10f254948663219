// The main menu as the picture of the settings: the check table, the greying rules and the
// option texts, written at start-up (InitMenuChecks) and after a preferences reload
// (RefreshMenuChecks). The settings are the truth; nothing reads the marks back.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Turns settings into the state of the main menu: check marks, greyed items and the texts that
// show a current value. Each row of gMenuCheckRows pairs menu items with a function that returns a
// bit mask, and ApplyMenuChecks walks the table to set the marks. Both InitMenuChecks and
// RefreshMenuChecks first copy the solo settings into the live variables, because marks and texts
// are built from those copies. Engine items are greyed and freed separately by GreyEngineMenus and
// EnableEngineMenus. Menu writes pass through three small functions that do nothing while there is
// no menu.
char gGainText[GAIN_TEXT_COUNT][GAIN_TEXT_CHARS];

namespace {
// Sign, two integer digits, a point and two decimals of (i - 320) / 4 dB.
const int sGainTextReady = [] {
  // The lambda runs once during static initialisation, so the texts are ready before main. Index 0
  // stands apart as minus infinity; index 320 is 0 dB and each step is a quarter dB.
  std::snprintf(gGainText[0], GAIN_TEXT_CHARS, "-inf");
  for (int i = 1; i < GAIN_TEXT_COUNT; ++i) {
    const int quarters = i - 320;
    // The sign is printed apart from the magnitude because -1 / 4 is 0 in integers and would lose
    // it. Index 319 gives \"-00.25\", index 200 gives -120 quarters and so \"-30.00\".
    const int magnitude = quarters < 0 ? -quarters : quarters;
    const char sign = quarters < 0 ? '-' : quarters > 0 ? '+' : ' ';
    std::snprintf(gGainText[i], GAIN_TEXT_CHARS, "%c%02d.%02d", sign, magnitude / 4, (magnitude % 4) * 25);
  }
  return 0;
}();

// Bit of the item whose value in values[] equals the setting, 0 when none does.
template <int N>
uint32_t OneOf(int32_t setting, const int32_t (&values)[N]) {
  // For the sample rates, 88200 is at index 2 and gives 4. A rate that is not listed gives 0, so a
  // refresh clears the whole group.
  for (int i = 0; i < N; ++i)
    if (values[i] == setting) return 1u << i;
  return 0;
}
// Reduces any nonzero value to exactly 1 so that callers can shift it into place. An autosave of
// 300 seconds becomes 1 and then bit 1; shifting 300 itself would mark the wrong items.
uint32_t Flag(int32_t setting) { return setting != 0 ? 1u : 0u; }

// Driver models: 40219, 40048, 40270, 40049, 40266 in that order. Standard is checked first;
// Hi Performance and Pilvo replace it, ASIO replaces it and Pilvo; the 24-bit format adds on.
uint32_t DriverModelChecks() {
  // The order of the tests decides the result, as a later one clears marks set earlier. With
  // 24-bit and ASIO on, the mask goes from 1 to 5 and then to 20, which marks 40270 and 40266. The
  // Hi Performance mark is not cleared by the later tests.
  uint32_t bits = 1u << 0;
  if (gPrefs.hiPerformanceMme) bits = (bits | 1u << 1) & ~(1u << 0 | 1u << 4);
  if (gPrefs.wdm24Bit) bits |= 1u << 2;
  if (gPrefs.pilvoProtocol) bits = (bits | 1u << 3) & ~(1u << 0 | 1u << 4);
  if (gPrefs.asioProtocol) bits = (bits | 1u << 4) & ~(1u << 3 | 1u << 0);
  return bits;
}

bool AsioIsDriverModel() { return gPrefs.asioProtocol != 0; }

void WriteCustomSampleRateText() {
  char text[64];
  std::snprintf(text, sizeof(text), "Custom = %u", static_cast<unsigned>(gPrefs.sampleRate));
  SetMainMenuItemText(40366, text);
}

// The preferences carry the solo-bus settings; the engine reads the live copies.
void LoadSoloSettings() {
  // A mode outside the known range falls back to SOLO_BUS_PRE, so the engine and the solo mode row
  // get a valid value.
  auto mode = gPrefs.soloMode;
  gSoloMode = (mode >= SOLO_IN_PLACE && mode <= SOLO_BUS_POST_IN_PRE_OUT) ? mode : SOLO_BUS_PRE;
  gOutputSoloAtPostFx = gPrefs.soloTapPostFx != 0;
  // A slot outside the device table becomes slot 0, the first output pair.
  auto pair = [](int32_t d) { return d >= 0 && d < DEVICE_SLOTS ? d : 0; };
  gSoloBusOutDevice[0] = pair(gPrefs.fohSoloOutDevice);
  gSoloBusOutDevice[1] = pair(gPrefs.monSoloOutDevice);
  // Accepts 200 to 398, which is -30 to +19.5 dB, and clears the low bit to keep half-dB steps:
  // 321 becomes 320. Anything outside, such as 199, becomes 320, which is 0 dB.
  auto level = [](int32_t l) { return l >= 200 && l <= 398 ? l - (l & 1) : 320; };
  gSoloBusLevel[0] = level(gPrefs.fohSoloLevel);
  gSoloBusLevel[1] = level(gPrefs.monSoloLevel);
  gSoloChaseOutput[0][0] = gPrefs.fohSoloOffsetMixer;
  gSoloChaseOutput[0][1] = gPrefs.fohSoloOffsetChannel;
}

void ApplyMenuChecks(bool explicitUnchecks) {
  for (int r = 0; r < gMenuCheckRowCount; ++r) {
    const MenuCheckRow& row = gMenuCheckRows[r];
    // A row without a function has no marks to set and is left alone.
    if (row.checked == nullptr) continue;
    const uint32_t bits = row.checked();
    for (int i = 0; i < row.count; ++i) {
      const bool on = (bits >> i) & 1u;
      // Bit i belongs to items[i]: a mask of 5 marks the first and third item. Without
      // explicitUnchecks the items that are off are not touched, which suits a menu that has no
      // stale marks; a refresh must clear the old ones.
      if (on || explicitUnchecks) CheckMainMenuItem(row.items[i], on);
    }
  }
}

void ApplyGreying(bool reenable) {
  auto rule = [reenable](UINT id, bool grey) {
    // Without reenable a rule can only grey an item. With it, an item greyed under the earlier
    // settings becomes usable again.
    if (grey || reenable) EnableMainMenuItem(id, !grey);
  };
  rule(40375, gLinkActive == 0);
  // A mask of 0 or 1 offers no second processor, so the single-CPU choice has nothing to decide.
  rule(40163, gProcessAffinityMask < 2);
  rule(40277, !AsioIsDriverModel());
}

void WriteOptionTexts() {
  // These texts read the live solo values as well as the preferences, so LoadSoloSettings has to
  // run before them.
  WriteCustomSampleRateText();
  UpdateAsioMenuText();
  UpdateSoloBusOutMenus();
  UpdateSoloBusLevelMenus();
  UpdateSoloMasterOffsetMenus();
  UpdateResolutionOverrideMenu();
  UpdateShadesMenu();
  UpdateMicroTouchResolutionText();
  UpdateMicroTouchXOffsetText();
  UpdateMicroTouchYOffsetText();
}

// Items that change the audio format or the device set: greyed while the engine runs.
constexpr UINT kEngineItems[] = {40360, 40359, 40361, 40362, 40366, 40363, 40364, 40365, 40408,
                                 40011, 40035, 40219, 40048, 40270, 40049, 40266, 40277};
}  // namespace

// A row holds a name, the item ids, their count and a function that is called anew on every pass.
// The ids must stand in the same order as the function's bits, and the count must match them. Peak
// hold shows why order matters: the values are 1, 2, 100, 50, so mode 50 sets bit 3 and marks
// 40055.
const MenuCheckRow gMenuCheckRows[] = {
    {"sample rate", {40360, 40359, 40361, 40362}, 4,
     [] { return OneOf(gPrefs.sampleRate, {44100, 48000, 88200, 96000}); }},
    {"custom sample rate", {40366}, 1, [] { return 1u; }},
    {"bit depth", {40363, 40364, 40365}, 3, [] { return OneOf(gPrefs.bitResolution, {16, 20, 24}); }},
    {"dither", {40408}, 1, [] { return Flag(gPrefs.dither); }},
    {"meters active", {40060, 40061}, 2, [] { return Flag(gFullMeterActive) | Flag(gOtherMeterActive) << 1; }},
    {"peak hold", {40052, 40053, 40054, 40055}, 4, [] { return OneOf(gPeakHoldMode, {1, 2, 100, 50}); }},
    {"meter decay", {40056, 40057, 40058}, 3, [] { return OneOf(gMeterDecaySpeed, {1, 2, 3}); }},
    {"input meter tap", {40368, 40369, 40370}, 3, [] { return OneOf(gPrefs.inputMeterTap, {1, 2, 3}); }},
    {"output meter tap", {40379, 40380, 40381}, 3, [] { return OneOf(gPrefs.outputMeterTap, {1, 2, 3}); }},
    {"view links", {40102, 40187, 40382, 40383, 40415, 40435}, 6,
     [] {
       uint32_t bits = 0;
       // View links are numbered from 1, so link 3 lands in bit 2 and marks 40382.
       for (int i = 0; i < 6; ++i) bits |= Flag(gViewLinks[i + 1]) << i;
       return bits;
     }},
    {"controller follow", {40197, 40384, 40385, 40386, 40416}, 5, [] { return OneOf(gFollowTarget, {1, 2, 3, 4, 5}); }},
    {"fader law", {40192, 40195, 40196, 40193, 40194}, 5, [] { return OneOf(gFaderLaw, {0, 1, 2, 3, 4}); }},
    {"full mixer label position", {40181, 40182, 40183}, 3,
     [] { return OneOf(gFullMixerLabelPosition, {0, 1, 2}); }},
    {"default value snap disabled", {40409}, 1, [] { return Flag(gDefaultValueSnapOff); }},
    {"link tap point", {40389, 40390, 40391}, 3, [] { return OneOf(gPrefs.linkTapPoint, {0, 1, 4}); }},
    {"solo mode", {40334, 40335, 40336, 40388, 40392}, 5, [] { return OneOf(gSoloMode, {0, 1, 2, 3, 4}); }},
    {"output solo tap post fx", {40394}, 1, [] { return Flag(gOutputSoloAtPostFx); }},
    {"touch screen mode", {40396, 40417}, 2, [] { return OneOf(gPrefs.touchScreenMode, {1, 2}); }},
    {"driver model", {40219, 40048, 40270, 40049, 40266}, 5, DriverModelChecks},
    {"touch panels shown", {40399, 40413}, 2,
     [] { return Flag(gPrefs.touchPanelShown) | Flag(gPrefs.touchPanelLrgShown) << 1; }},
    {"midi control in", {40088, 40137, 40138, 40139, 40411}, 5,
     [] {
       // The first item is marked when control is active; the other four are marked when their
       // function is switched off.
       return Flag(gMidiControlInActive) | Flag(gCtlInFadersOff) << 1 | Flag(gCtlInMutesOff) << 2 |
              Flag(gCtlInSolosOff) << 3 | Flag(gCtlInBankChangeOff) << 4;
     }},
    {"midi control out", {40089, 40134, 40135, 40136}, 4,
     [] {
       return Flag(gMidiControlOutActive) | Flag(gCtlOutFadersOff) << 1 | Flag(gCtlOutMutesOff) << 2 |
              Flag(gCtlOutSolosOff) << 3;
     }},
    {"timecode format", {40116, 40117, 40118, 40119, 40120, 40121, 40325}, 7,
     [] { return OneOf(gTcFormat, {1, 2, 3, 4, 5, 6, 8}); }},
    {"sync trigger", {40206, 40214, 40207}, 3,
     [] { return Flag(gSyncAutoFormatDetect) | Flag(gSyncAutoStopDetect) << 1 | Flag(gSyncRecordSrp) << 2; }},
    {"cpu options", {40163, 40418}, 2, [] { return Flag(gPrefs.forceSingleCpu) | Flag(gPrefs.forceCpuBlocking) << 1; }},
    {"priority class", {40344, 40345}, 2,
     [] { return OneOf(static_cast<int32_t>(gPrefs.priorityClass), {HIGH_PRIORITY_CLASS, REALTIME_PRIORITY_CLASS}); }},
    {"network mode", {40211, 40269}, 2, [] { return OneOf(gNetworkMode, {NET_MODE_HOST, NET_MODE_REMOTE}); }},
    {"session recall and autosave", {40400, 40401}, 2,
     [] { return Flag(gPrefs.shutdownSessionRecall) | Flag(gPrefs.autosaveSeconds) << 1; }},
    {"dialog position", {40243, 40244, 40245, 40246, 40247, 40248, 40249, 40250}, 8,
     [] { return OneOf(gPrefs.dialogPosition, {0, 1, 2, 3, 4, 5, 6, 7}); }},
    {"dialog position 8-9", {40251, 40252}, 2, [] { return OneOf(gPrefs.dialogPosition, {8, 9}); }},
    {"monitor configuration", {40258, 40259, 40260}, 3, [] { return OneOf(gPrefs.monitorConfig, {0, 1, 2}); }},
    {"resolution override", {40346}, 1, [] { return Flag(gPrefs.resolutionOverride); }},
    {"touch devices", {40410, 40419, 40436}, 3,
     [] { return Flag(gMicroTouchActive) | Flag(gPrefs.win8Touch) << 1 | Flag(gPrefs.touchFlickReverse) << 2; }},
    {"io interface control", {40423}, 1, [] { return Flag(gIoInterfaceControlActive); }},
};
// Taken from the array's size, so a new row is picked up without a second edit.
const int gMenuCheckRowCount = static_cast<int>(sizeof(gMenuCheckRows) / sizeof(gMenuCheckRows[0]));

void CheckMainMenuItem(UINT id, bool checked) {
  // Without a menu the call does nothing, so settings can be applied before the menu exists.
  if (gMainMenu != nullptr) CheckMenuItem(gMainMenu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void EnableMainMenuItem(UINT id, bool enabled) {
  if (gMainMenu != nullptr) EnableMenuItem(gMainMenu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void SetMainMenuItemText(UINT id, const char* text) {
  if (gMainMenu == nullptr) return;
  // ModifyMenu replaces the item's state along with its text. The current check and grey flags are
  // read first and passed back in, or every text update would wipe them.
  const UINT state = GetMenuState(gMainMenu, id, MF_BYCOMMAND);
  // GetMenuState returns -1 for an id the menu lacks. As flags that would have every bit set, so
  // the function stops here.
  if (state == static_cast<UINT>(-1)) return;
  ModifyMenu(gMainMenu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)), id, text);
}

void InitMenuChecks() {
  // The live solo values come first because the solo rows and texts read them.
  LoadSoloSettings();
  ApplyMenuChecks(false);
  ApplyGreying(false);
  WriteOptionTexts();
}

void RefreshMenuChecks() {
  LoadSoloSettings();
  // The menu already carries marks and greying from the earlier settings, so both passes also undo
  // what no longer holds.
  ApplyMenuChecks(true);
  ApplyGreying(true);
  WriteOptionTexts();
}

void GreyEngineMenus() {
  for (UINT id : kEngineItems) EnableMainMenuItem(id, false);
  // Item 40040 is greyed and freed with the engine items but stands outside their list, so both
  // functions name it.
  EnableMainMenuItem(40040, false);
}

// The ASIO control panel stays greyed unless ASIO is the driver model.
void EnableEngineMenus() {
  for (UINT id : kEngineItems) EnableMainMenuItem(id, id != 40277 || AsioIsDriverModel());
  EnableMainMenuItem(40040, true);
}

// ---- Option texts -----------------------------------------------------------------------------
const char* OutputPairName(int pair) {
  if (pair < 0 || pair >= DEVICE_SLOTS) return "- - -";
  // A remote shows the host's devices, not those in its own preferences.
  if (gNetworkMode == NET_MODE_REMOTE) {
    const HostDeviceSlot& slot = gHostOutputDevices[pair];
    return slot.id >= 0 && slot.name[0] != '\0' ? slot.name : "- - -";
  }
  if (gPrefs.outDeviceIds[pair] < 0) return "- - -";
  // The result points into one static buffer that the next local lookup overwrites, so a caller
  // must use or copy it at once.
  static char name[PREFS_NAME_CHARS + 1];
  // The stored name may fill its whole field with no terminator, so the copy has one extra byte
  // for it.
  std::memcpy(name, gPrefs.outDeviceNames[pair], PREFS_NAME_CHARS);
  name[PREFS_NAME_CHARS] = '\0';
  return name[0] != '\0' ? name : "- - -";
}

void UpdateSoloBusOutMenus() {
  static constexpr UINT kItems[2] = {40337, 40371};
  static constexpr const char* kNames[2] = {"FOH", "MON"};
  for (int bus = 0; bus < 2; ++bus) {
    int d = gSoloBusOutDevice[bus];
    if (d < 0 || d >= DEVICE_SLOTS) d = 0;
    char text[160];
    // The tab puts the value in the menu's right-hand column. Slots count from 0 and outputs from
    // 1: slot 3 shows as [7-8] and Dev 04.
    std::snprintf(text, sizeof(text), "%s Solo Bus Out Device\t{ [%u-%u] - (Dev %02u) - %s }", kNames[bus],
                  2u * d + 1, 2u * d + 2, d + 1u, OutputPairName(d));
    SetMainMenuItemText(kItems[bus], text);
  }
}

void UpdateSoloBusLevelMenus() {
  static constexpr UINT kItems[2] = {40338, 40420};
  static constexpr const char* kNames[2] = {"FOH", "MON"};
  for (int bus = 0; bus < 2; ++bus) {
    int level = gSoloBusLevel[bus];
    // Keeps the index inside gGainText; a value outside it shows as 0 dB. Index 0 is allowed and
    // reads \"-inf\".
    if (level < 0 || level >= GAIN_TEXT_COUNT) level = 320;
    char text[96];
    std::snprintf(text, sizeof(text), "%s Solo Bus Level\t{%s db}", kNames[bus], gGainText[level]);
    SetMainMenuItemText(kItems[bus], text);
  }
}

void UpdateSoloMasterOffsetMenus() {
  static constexpr UINT kItems[2] = {40393, 40421};
  static constexpr const char* kNames[2] = {"FOH", "MON"};
  for (int bus = 0; bus < 2; ++bus) {
    const int mixer = gSoloChaseOutput[bus][0];
    const int channel = gSoloChaseOutput[bus][1];
    char text[128];
    // The return value is the length of the fixed part, so the tail is written right after it and
    // room is what the buffer has left. Mixer 2 with channel 130 gives \"{ MON Mixer 2 - Out Chan
    // 05 }\".
    const int n = std::snprintf(text, sizeof(text), "Clear %s Solo Bus Master Offset Chan\t", kNames[bus]);
    char* tail = text + n;
    const size_t room = sizeof(text) - n;
    // Slot 126 is output 1; anything outside the 24 outputs of the 25 mixers shows as none.
    if (mixer < 0 || mixer > 24 || channel < 126 || channel > 149)
      std::snprintf(tail, room, "{ - - - }");
    else if (mixer == 0)
      std::snprintf(tail, room, "{ FOH Mixer - Out Chan %02u }", channel - 125u);
    else
      std::snprintf(tail, room, "{ MON Mixer %u - Out Chan %02u }", static_cast<unsigned>(mixer), channel - 125u);
    SetMainMenuItemText(kItems[bus], text);
  }
}

void UpdateResolutionOverrideMenu() {
  char text[96];
  std::snprintf(text, sizeof(text), "Max Screen Resolution Override\t{%u x %u}", static_cast<unsigned>(gScreenWidth),
                static_cast<unsigned>(gScreenHeight));
  SetMainMenuItemText(40346, text);
}

void UpdateShadesMenu() {
  char name[MAX_PATH];
  // With no shades file chosen, the name of the standard graphics library is shown instead.
  GetFileNamePart(gPrefs.shadesPath[0] != '\0' ? gPrefs.shadesPath : SKIN_GRAPHICS_LIBRARY, name);
  // The 16 extra characters hold the fixed text around the name, so even the longest name is not
  // cut.
  char text[MAX_PATH + 16];
  std::snprintf(text, sizeof(text), "Open\t{%s}", name);
  SetMainMenuItemText(40157, text);
}
