// Sync settings of the "&Smpte/Midi" menu: the frame format, the sync mode with its flags and
// menu checks, the start offset and the three trigger settings with their prompts, the two
// detect toggles, and the sync devices resolved from the preferences. Generation, trigger and
// chase of SMPTE set their flags only: nothing transmits or reads timecode beyond the MTC input.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

// Turns menu choices into the sync state that timecode, MTC and effects work from. The format and
// mode setters check a value, store it in globals, bring the menu checks in line and notify the
// effects. SetSyncMode relies on gSmpteOutSlot, which starts at -1 and is resolved from the
// preferences by InitSyncDevices, so that call has to come before a mode that generates SMPTE can
// be accepted. The three trigger settings share one prompt driven by a table, whose row number
// also picks the menu line to rewrite.
int32_t gSyncMode = SYNC_OFF;
int32_t gSyncGenerateSmpte = 0, gSyncTriggerSmpte = 0, gSyncChaseSmpte = 0;
int32_t gSyncGenerateMtc = 0, gSyncTriggerMtc = 0, gSyncChaseMtc = 0;
int32_t gSyncGenerating = 0, gSyncTriggering = 0, gSyncChasing = 0;
int32_t gMtcTriggerAdvance = 3;
int32_t gMtcTriggerDelayFrames = 10;
int32_t gMtcLatencyAdjust = 20;
int32_t gSyncAutoFormatDetect = 1;
int32_t gSyncAutoStopDetect = 1;
int32_t gSyncRecordSrp = 0;
int32_t gSmpteOutSlot = -1, gSmpteInSlot = -1;
int32_t gNoteFilterChannel = 0;
int32_t gNoteFilterOn = 0;
int32_t gSessionSpare1 = -1, gSessionSpare2 = -1;
int (*gSmpteInputHook)(HWND owner, int x, int y) = nullptr;

namespace {

struct FormatRow {
  int32_t format;
  UINT item;
};
// A format without a row here has no menu item, and SetSyncFrameFormat takes that as the sign of
// an invalid value.
constexpr FormatRow kFormatItems[] = {
    {TC_FORMAT_30_NON_DROP, 40116}, {TC_FORMAT_30_DROP, 40117}, {TC_FORMAT_2997_NON_DROP, 40118},
    {TC_FORMAT_2997_DROP, 40119},   {TC_FORMAT_25, 40120},      {TC_FORMAT_24, 40121},
    {TC_FORMAT_23976_NON_DROP, 40325},
};

// Flags each mode sets: generate SMPTE, trigger SMPTE, chase SMPTE, generate MTC, trigger MTC,
// chase MTC.
constexpr int8_t kModeFlags[8][6] = {
    {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0},
    {0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 1},
};

// The order must match the columns of kModeFlags, because SetSyncMode pairs the two by index.
int32_t* const kModeFlagSettings[6] = {&gSyncGenerateSmpte, &gSyncTriggerSmpte, &gSyncChaseSmpte,
                                       &gSyncGenerateMtc,   &gSyncTriggerMtc,   &gSyncChaseMtc};

void Warn(const char* text) { ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// Clears the six mode flags and the three summaries made from them; gSyncMode and gSmpteOutDevice
// are left for the caller to set.
void ClearModeFlags() {
  for (int32_t* f : kModeFlagSettings) *f = 0;
  gSyncGenerating = gSyncTriggering = gSyncChasing = 0;
}

// The first assigned slot of a direction whose device name is the name given, -1 none.
int32_t SlotNamed(bool input, const char* name) {
  // Without this test an empty name would match an assigned slot whose own name is empty.
  if (name == nullptr || name[0] == '\0') return -1;
  for (int s = 0; s < PREFS_DEVICE_SLOTS; ++s) {
    const int32_t id = input ? gPrefs.inDeviceIds[s] : gPrefs.outDeviceIds[s];
    const char* slotName = input ? gPrefs.inDeviceNames[s] : gPrefs.outDeviceNames[s];
    // The id is tested too, so a name left in an unassigned slot does not match.
    if (id >= 0 && std::strncmp(slotName, name, PREFS_NAME_CHARS) == 0) return s;
  }
  return -1;
}

// One row per setting: digits is passed to the prompt, limit is the highest value stored, and
// setting points at the live global.
struct TriggerPrompt {
  const char* title;
  const char* hint;
  int digits;
  uint32_t limit;
  int32_t* setting;
};
// The row order is also the numbering of UpdateSyncMenuText, so a row moved here must move there
// as well.
const TriggerPrompt kTriggerPrompts[3] = {
    {"Set Sync Trigger Advance Seconds...", "(1 - 10 secs)", 2, 10, &gMtcTriggerAdvance},
    {"Set Sync Delay Frame Count...", "(0 - 100 Frames)", 3, 100, &gMtcTriggerDelayFrames},
    {"Set Sync Latency Adjust SubFrames...", "(0 - 400 SubFrames)", 3, 400, &gMtcLatencyAdjust},
};

void PromptTriggerSetting(int which) {
  const TriggerPrompt& p = kTriggerPrompts[which];
  POINT at{0, 0};
  GetCursorPos(&at);
  // The box is 360 by 80, placed 10 pixels right of and below the cursor, then pushed back onto
  // the screen. With a width of 1024 and the cursor at x 900 it spans 910 to 1270 and moves left
  // by 246, to 664 to 1024.
  RECT r{at.x + 10, at.y + 10, at.x + 370, at.y + 90};
  if (r.right > gScreenWidth) OffsetRect(&r, gScreenWidth - r.right, 0);
  if (r.bottom > gScreenHeight) OffsetRect(&r, 0, gScreenHeight - r.bottom);
  // Left and top are corrected last, so on a screen smaller than the box its upper left corner
  // stays visible.
  if (r.left < 0) OffsetRect(&r, -r.left, 0);
  if (r.top < 0) OffsetRect(&r, 0, -r.top);
  SetNoticeText(p.title, p.hint);
  std::snprintf(gPromptText, sizeof(gPromptText), "%u", static_cast<unsigned>(*p.setting));
  if (PromptForText(&r, gMainWindow, p.digits, 1) == PR_CANCELLED) return;
  unsigned long v = std::strtoul(gPromptText, nullptr, 10);
  // A value above the limit is lowered, not refused: 250 typed for the delay count is stored as
  // 100. This also keeps the cast below in range.
  if (v > p.limit) v = p.limit;
  *p.setting = static_cast<int32_t>(v);
  UpdateSyncMenuText(which);
}

// The start offset with drop frame must sit on a ten-minute boundary.
bool DropFrameOffsetOk(const SmpteEditRecord& e) {
  // SamplesToTimecode drops labels first and adds the offset afterwards, so the offset must keep
  // each minute's place within its ten. With an offset of 5 minutes, the drop at elapsed minute 5
  // would show at minute 10, where no labels are dropped. An offset of 01:20:00:00 passes and
  // 01:25:00:00 fails; subframes are not tested.
  return e.editFrames == 0 && e.editSeconds == 0 && e.editMinutes % 10 == 0;
}

}  // namespace

UINT SyncFormatMenuItem(int32_t format) {
  for (const FormatRow& r : kFormatItems)
    if (r.format == format) return r.item;
  return 0;
}

void SetSyncFrameFormat(int format) {
  const UINT item = SyncFormatMenuItem(format);
  if (item == 0 || format == gTcFormat) return;
  const UINT old = SyncFormatMenuItem(gTcFormat);
  if (old != 0) CheckMainMenuItem(old, false);
  gTcFormat = format;
  // Reads gTcFormat, so it must follow the assignment, and it comes before the notification so
  // that the derived values are current by then.
  ApplyTcFormatFlags();
  CheckMainMenuItem(item, true);
  NotifyFxSyncSettings();
}

void SetSyncMode(int mode) {
  // Choosing the current mode again does nothing; it does not switch sync off.
  if (mode < SYNC_OFF || mode > SYNC_CHASE_MTC || mode == gSyncMode) return;
  // The old mode's trigger and chase are stopped while its flags still stand.
  StopMtcTrigger();
  StopMtcChase();
  gSyncMode = mode;
  for (int m = 1; m <= 7; ++m) CheckMainMenuItem(SYNC_MODE_MENU_FIRST + static_cast<UINT>(m), false);
  ClearModeFlags();
  // Mode 3, for example, has the row 1, 0, 0, 1, 0, 0 and so sets gSyncGenerateSmpte and
  // gSyncGenerateMtc.
  for (int i = 0; i < 6; ++i) *kModeFlagSettings[i] = kModeFlags[mode][i];
  const char* missing = nullptr;
  // Only the generating modes are checked for a device. When mode 3 lacks both, the SMPTE warning
  // alone is shown.
  if (gSyncGenerateSmpte && gSmpteOutSlot == -1)
    missing = "Sync Smpte Device Out Is Un-Assigned!";
  else if (gSyncGenerateMtc && gPrefs.syncDevices[SYNC_DEVICE_MTC_OUT].id == -1)
    missing = "Sync MTC Device Out Is Un-Assigned!";
  // A missing device ends in SYNC_OFF, not in the previous mode. The check marks were already
  // cleared above, and since gSyncMode is off again the same mode can be retried once a device is
  // assigned.
  if (missing != nullptr) {
    Warn(missing);
    ClearModeFlags();
    gSyncMode = SYNC_OFF;
    gSmpteOutDevice = -1;
    NotifyFxSyncSettings();
    return;
  }
  if (mode != SYNC_OFF) CheckMainMenuItem(SYNC_MODE_MENU_FIRST + static_cast<UINT>(mode), true);
  // The flags are 0 or 1, so the bitwise or gives 0 or 1 as well.
  gSyncGenerating = gSyncGenerateSmpte | gSyncGenerateMtc;
  gSyncTriggering = gSyncTriggerSmpte | gSyncTriggerMtc;
  gSyncChasing = gSyncChaseSmpte | gSyncChaseMtc;
  NotifyFxSyncSettings();
  gSmpteOutDevice = gSyncGenerateSmpte ? gSmpteOutSlot : -1;
  if (gSyncGenerateSmpte) RouteTimecodeOutput(gSmpteOutSlot);
  // Called for each mode that gets this far, SYNC_OFF included, and only after the flags and
  // summaries are final.
  StartMtcChase();
}

void PromptSmpteStartOffset() {
  // The edit starts with 0 subframes, not with the stored ones.
  SmpteEditRecord edit{0, gTcStartOffset[1], gTcStartOffset[2], gTcStartOffset[3], gTcStartOffset[4]};
  for (;;) {
    // Refilled on each round, so after a refused offset the popup is given the values just
    // entered, not the stored ones.
    gSmpteEdit = edit;
    std::snprintf(gSmpteInputTitle, sizeof(gSmpteInputTitle), "Enter Smpte Start Offset...");
    POINT at{0, 0};
    GetCursorPos(&at);
    const int result = gSmpteInputHook ? gSmpteInputHook(gMainWindow, at.x, at.y) : InputSmpteTime(gMainWindow, at.x, at.y);
    // Cancelling leaves here before gTcStartOffset is written, even after a refused attempt.
    if (result != 0) return;
    edit = gSmpteEdit;
    if (gTcDropFrame && !DropFrameOffsetOk(edit)) {
      Warn("For Proper Operation,\nSmpte/Mtc Start Offset Must Be Set On An Even\n10 Min Boundary When Using Drop Frame!");
      continue;
    }
    break;
  }
  // Stored from subframes up to hours, the index order in which the timecode conversions read the
  // offset.
  gTcStartOffset[0] = edit.editSubframes;
  gTcStartOffset[1] = edit.editFrames;
  gTcStartOffset[2] = edit.editSeconds;
  gTcStartOffset[3] = edit.editMinutes;
  gTcStartOffset[4] = edit.editHours;
  NotifyFxSyncSettings();
}

void PromptSyncTriggerAdvance() { PromptTriggerSetting(0); }
void PromptSyncDelayFrames() { PromptTriggerSetting(1); }
void PromptSyncLatencyAdjust() { PromptTriggerSetting(2); }

// Rewrites the menu line from the stored setting and changes no setting itself. The tab puts the
// value in the menu's right-hand column.
void UpdateSyncMenuText(int which) {
  char text[96];
  switch (which) {
    case 0:
      std::snprintf(text, sizeof(text), "Mtc Trigger Sync Advance \t%u secs", static_cast<unsigned>(gMtcTriggerAdvance));
      SetMainMenuItemText(SYNC_ADVANCE_MENU, text);
      break;
    case 1:
      std::snprintf(text, sizeof(text), "Mtc Trigger Sync Delay Frame Count \t%u Frames",
                    static_cast<unsigned>(gMtcTriggerDelayFrames));
      SetMainMenuItemText(SYNC_DELAY_MENU, text);
      break;
    case 2:
      std::snprintf(text, sizeof(text), "Mtc Trigger Sync Latency Adjust \t%u SubFrames",
                    static_cast<unsigned>(gMtcLatencyAdjust));
      SetMainMenuItemText(SYNC_LATENCY_MENU, text);
      break;
    default: break;
  }
}

void ToggleSyncAutoFormatDetect() {
  gSyncAutoFormatDetect = !gSyncAutoFormatDetect;
  CheckMainMenuItem(SYNC_AUTO_FORMAT_MENU, gSyncAutoFormatDetect != 0);
}

void ToggleSyncAutoStopDetect() {
  gSyncAutoStopDetect = !gSyncAutoStopDetect;
  CheckMainMenuItem(SYNC_AUTO_STOP_MENU, gSyncAutoStopDetect != 0);
}

// Slots are found by the device names in gPrefs, so the preferences must be filled in first. The
// output device is updated only while SMPTE is being generated.
void InitSyncDevices() {
  gSmpteOutSlot = SlotNamed(false, gPrefs.syncDevices[SYNC_DEVICE_SMPTE_OUT].name);
  gSmpteInSlot = SlotNamed(true, gPrefs.syncDevices[SYNC_DEVICE_SMPTE_IN].name);
  if (gSyncGenerateSmpte) gSmpteOutDevice = gSmpteOutSlot;
  StartMtcChase();
}

void ReleaseSyncDevices() { StopMtcChase(); }

void FillSyncDeviceLists(HWND mtcIn, HWND mtcOut, HWND smpteIn, HWND smpteOut, const int32_t ids[4]) {
  auto fill = [](HWND combo, int count, auto nameOf, int32_t id) {
    if (combo == nullptr) return;
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (int n = 0; n < count; ++n) {
      char name[32];
      nameOf(n, name);
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // Entry 0 stands for no device, so device id 2 is entry 3. With three devices the count is 4:
    // id 3 would be entry 4, past the end, and -1 leaves the box without a selection.
    const int entry = id < 0 ? 0 : id + 1;
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(entry < count ? entry : -1), 0);
  };
  auto midiName = [](bool input) {
    return [input](int n, char* out) {
      if (n == 0) {
        std::snprintf(out, 32, "Not Assigned");
        return;
      }
      // A failed query still adds a blank line, so the entries after it keep their place at id +
      // 1.
      out[0] = '\0';
      if (input) {
        MIDIINCAPSA caps;
        if (midiInGetDevCaps(static_cast<UINT>(n - 1), &caps, sizeof caps) == MMSYSERR_NOERROR)
          std::snprintf(out, 32, "%s", caps.szPname);
      } else {
        MIDIOUTCAPSA caps;
        if (midiOutGetDevCaps(static_cast<UINT>(n - 1), &caps, sizeof caps) == MMSYSERR_NOERROR)
          std::snprintf(out, 32, "%s", caps.szPname);
      }
    };
  };
  // One more than the device count, for the "Not Assigned" entry at 0.
  fill(mtcIn, static_cast<int>(midiInGetNumDevs()) + 1, midiName(true), ids[0]);
  fill(mtcOut, static_cast<int>(midiOutGetNumDevs()) + 1, midiName(false), ids[1]);
  // The SMPTE devices are the driver model's: wave devices, or the ASIO channel pairs.
  static char lines[PREFS_DEVICE_SLOTS * 4][32];
  // Both passes reuse lines, so each box is filled before the next list is built. The lambda can
  // read lines without a capture because the array is static.
  for (int input = 1; input >= 0; --input) {
    const int count = BuildDeviceComboList(input, lines, PREFS_DEVICE_SLOTS * 4);
    fill(input ? smpteIn : smpteOut, count, [](int n, char* out) { std::snprintf(out, 32, "%.31s", lines[n]); },
         ids[input ? 2 : 3]);
  }
}
