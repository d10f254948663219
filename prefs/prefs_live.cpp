// The preferences fields that carry the live settings of other subsystems: copied out of the
// record after reading and back into it before writing. A field whose setting has no variable
// of its own yet is its setting's home, and nothing is copied for it.
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
// Gathers the globals of the engine, meters, solo buses, sync and serial code into a PrefsRecord,
// and spreads gPrefs back over them. The two copies are not mirror images: the sample rate, for
// one, is only spread, and the serial port number is only gathered. LiveDefaultPreferences uses
// the gathering copy to build the starting record for a read. Spreading expects values within the
// ranges that CheckPreferencesDomains enforces, since the fader law is used as an array index with
// no further test. The custom taper moves as raw bytes, so its two sizes must match.
static_assert(sizeof(FaderTaper) == sizeof(PrefsRecord::customTaper));

// A byte range inside PrefsRecord, which lets one loop copy fields of different types, arrays
// included.
struct FieldSpan {
  size_t offset, size;
};
// Offset and size both come from the member itself, so a field that moves or grows in PrefsRecord
// needs no change in the list.
#define SPAN(field) FieldSpan{offsetof(PrefsRecord, field), sizeof(PrefsRecord::field)}
// Fields whose default is the current value of their live setting: a file too short to reach
// them leaves those settings as they are.
const FieldSpan kLiveDefaultFields[] = {
    SPAN(sampleRate), SPAN(bitResolution), SPAN(dither), SPAN(muteRampFrames), SPAN(levelRampFrames),
    SPAN(meterActiveFull), SPAN(meterActiveOther), SPAN(peakHoldMode), SPAN(peakHoldOn), SPAN(meterResponse),
    SPAN(meterDecayA), SPAN(meterDecayB), SPAN(faderLaw), SPAN(customTaper), SPAN(panRampFrames),
    SPAN(keptValue7244), SPAN(syncAutoFormatDetect), SPAN(syncRecordSrp), SPAN(mtcTriggerDelayFrames),
    SPAN(mtcLatencyAdjust), SPAN(mtcTriggerAdvance), SPAN(syncAutoStopDetect), SPAN(tcpPort), SPAN(keptPath7280),
    SPAN(dynFallbackValues), SPAN(keptValues7564), SPAN(smpteFormat), SPAN(commBaudRate), SPAN(commByteSize),
    SPAN(commStopBits), SPAN(commParity), SPAN(legacyChoices), SPAN(hotMarkerColor), SPAN(soloMode),
    SPAN(fohSoloOutDevice), SPAN(fohSoloLevel), SPAN(monSoloOutDevice), SPAN(linkTapPoint), SPAN(linkTapPointEngine),
    SPAN(fohSoloOffsetMixer), SPAN(fohSoloOffsetChannel), SPAN(soloTapPostFx), SPAN(microTouchXOffset),
    SPAN(microTouchYOffset), SPAN(microTouchResX), SPAN(microTouchResY), SPAN(monSoloLevel), SPAN(monSoloOffsetMixer),
    SPAN(monSoloOffsetChannel), SPAN(ioihPort), SPAN(ioihAddress),
};
#undef SPAN

// Brings any nonzero word from a file to 1, so -1 and 5 both become 1.
int32_t Flag(int32_t v) { return v ? 1 : 0; }

// The record's view links in the order of gViewLinks[1-6].
int32_t* ViewLinkFields(PrefsRecord& r, int i) {
  // Pointers rather than values, so the same table serves reading and writing. The index runs from
  // 0 to 5 and is not checked; entry 4, linkTouchToHot, pairs with gViewLinks[5].
  int32_t* fields[6] = {&r.linkFullToHot,     &r.linkZoomToHot,  &r.linkWideToHot,
                        &r.linkExplodedToHot, &r.linkTouchToHot, &r.linkMonitorFToMixer};
  return fields[i];
}

void CopyText(char* to, size_t size, const char* from) {
  // The search stops at size - 1, so the source need not be terminated within that length, but
  // size must be at least 1. With size 8, a text of 10 characters is cut to 7 plus the terminator.
  const size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}
}  // namespace

// Touches only the fields assigned below; the others keep what the caller's record held. That is
// why SavePreferences passes gPrefs itself and LiveDefaultPreferences passes a copy of it.
void CopyLiveSettingsToRecord(PrefsRecord& r) {
  r.midiControlInActive = gMidiControlInActive;
  r.midiControlOutActive = gMidiControlOutActive;
  r.ctlInFadersOff = gCtlInFadersOff;
  r.ctlInMutesOff = gCtlInMutesOff;
  r.ctlInSolosOff = gCtlInSolosOff;
  r.ctlInBankChangeOff = gCtlInBankChangeOff;
  r.ctlOutFadersOff = gCtlOutFadersOff;
  r.ctlOutMutesOff = gCtlOutMutesOff;
  r.ctlOutSolosOff = gCtlOutSolosOff;
  CopyText(r.midiControlTemplatePath, sizeof(r.midiControlTemplatePath), gMidiTemplateStartupPath);
  CopyText(r.shadesPath, sizeof(r.shadesPath), gShadesPath);
  r.meterActiveFull = gFullMeterActive;
  r.meterActiveOther = gOtherMeterActive;
  r.peakHoldMode = gPeakHoldMode;
  r.peakHoldOn = gPeakHoldFlag;
  r.meterResponse = gMeterDecaySpeed;
  r.meterDecayA = gShortMeterFallSetting;
  r.meterDecayB = gTallMeterFallSetting;
  r.fullLabelPosition = gFullMixerLabelPosition;
  r.faderLaw = gFaderLaw;
  // Taken from the custom preset and not from gFaderTaper, which a load sets to the law in use.
  // The custom curve is thus saved even while another law is selected.
  std::memcpy(r.customTaper, &gFaderLawPresets[FL_CUSTOM], sizeof(r.customTaper));
  r.controllerFollow = gFollowTarget;
  r.syncAutoFormatDetect = gSyncAutoFormatDetect;
  r.syncRecordSrp = gSyncRecordSrp;
  r.syncAutoStopDetect = gSyncAutoStopDetect;
  r.mtcTriggerAdvance = gMtcTriggerAdvance;
  r.mtcTriggerDelayFrames = gMtcTriggerDelayFrames;
  r.mtcLatencyAdjust = gMtcLatencyAdjust;
  r.smpteFormat = gTcFormat;
  r.networkMode = gNetworkMode;
  r.commPort = gCommPort;
  r.commBaudRate = gCommBaudRate;
  r.commByteSize = gCommByteSize;
  r.commStopBits = gCommStopBits;
  r.commParity = gCommParity;
  r.legacyChoices[0] = gLegacyChoice[0];
  r.legacyChoices[1] = gLegacyChoice[1];
  r.soloMode = gSoloMode;
  r.fohSoloOutDevice = gSoloBusOutDevice[0];
  r.monSoloOutDevice = gSoloBusOutDevice[1];
  r.fohSoloLevel = gSoloBusLevel[0];
  r.monSoloLevel = gSoloBusLevel[1];
  r.fohSoloOffsetMixer = gSoloChaseOutput[0][0];
  r.fohSoloOffsetChannel = gSoloChaseOutput[0][1];
  r.monSoloOffsetMixer = gSoloChaseOutput[1][0];
  r.monSoloOffsetChannel = gSoloChaseOutput[1][1];
  r.soloTapPostFx = gOutputSoloAtPostFx;
  for (int i = 0; i < 6; ++i) *ViewLinkFields(r, i) = gViewLinks[i + 1];
  // Both record fields take the play tap; gLinkRecordTap is not read when saving.
  r.linkTapPoint = r.linkTapPointEngine = gLinkPlayTap;
  r.disableSnap = gDefaultValueSnapOff;
  r.microTouchActive = gMicroTouchActive;
  r.ioihActive = gIoInterfaceControlActive;
}

// Starts from the built-in defaults, then overlays the listed fields with their current values. A
// field outside the list, such as ctlInBankChangeOff, gets its built-in default even if the live
// setting differs.
void LiveDefaultPreferences(PrefsRecord& r) {
  DefaultPreferences(r);
  // Starts as a copy of gPrefs because some listed fields, such as sampleRate and tcpPort, are not
  // filled by CopyLiveSettingsToRecord and have their current value only there.
  PrefsRecord live = gPrefs;
  CopyLiveSettingsToRecord(live);
  for (const FieldSpan& f : kLiveDefaultFields)
    std::memcpy(reinterpret_cast<uint8_t*>(&r) + f.offset, reinterpret_cast<const uint8_t*>(&live) + f.offset, f.size);
}

// Works from gPrefs alone, so the caller must have stored the new record there and stopped the
// engine first.
void CopyRecordToLiveSettings() {
  const PrefsRecord& r = gPrefs;
  gEngineRate = static_cast<uint32_t>(r.sampleRate);
  gEngineBits = r.bitResolution;
  gEngineDither = r.dither;
  // An empty folder in the record leaves the dialog folder as it is, so a record without one does
  // not wipe the folder in use.
  if (r.sessionFolder[0] != '\0') CopyText(gSessionDialogFolder, MAX_PATH, r.sessionFolder);
  if (r.templateFolder[0] != '\0') CopyText(gMixTemplateDialogFolder, MAX_PATH, r.templateFolder);
  // Unlike the folders, an empty path is copied too; ReopenPreferences then skips opening a
  // template.
  CopyText(gMidiTemplateStartupPath, MAX_PATH, r.midiControlTemplatePath);
  for (int i = 0; i < 2; ++i) SetLegacyChoiceSetting(i, r.legacyChoices[i]);
  // Without the override the screen size is left alone, and the stored width and height have no
  // effect.
  if (r.resolutionOverride) {
    gScreenWidth = r.overrideWidth;
    gScreenHeight = r.overrideHeight;
  }
  gMidiControlInActive = Flag(r.midiControlInActive);
  gMidiControlOutActive = Flag(r.midiControlOutActive);
  gCtlInFadersOff = Flag(r.ctlInFadersOff);
  gCtlInMutesOff = Flag(r.ctlInMutesOff);
  gCtlInSolosOff = Flag(r.ctlInSolosOff);
  gCtlInBankChangeOff = Flag(r.ctlInBankChangeOff);
  gCtlOutFadersOff = Flag(r.ctlOutFadersOff);
  gCtlOutMutesOff = Flag(r.ctlOutMutesOff);
  gCtlOutSolosOff = Flag(r.ctlOutSolosOff);
  // No Flag here: the domain check has already brought both meter switches to 0 or 1.
  gFullMeterActive = r.meterActiveFull;
  gOtherMeterActive = r.meterActiveOther;
  gPeakHoldMode = r.peakHoldMode;
  gPeakHoldFlag = r.peakHoldOn;
  gMeterDecaySpeed = r.meterResponse;
  gShortMeterFallSetting = r.meterDecayA;
  gTallMeterFallSetting = r.meterDecayB;
  gFullMixerLabelPosition = r.fullLabelPosition;
  std::memcpy(&gFaderLawPresets[FL_CUSTOM], r.customTaper, sizeof(r.customTaper));
  gFaderLaw = r.faderLaw;
  // Has to follow the copy into the custom preset and the new gFaderLaw. Taken earlier, a record
  // that selects FL_CUSTOM would leave the faders on the previous custom curve.
  gFaderTaper = gFaderLawPresets[gFaderLaw];
  gFollowTarget = r.controllerFollow;
  gSyncAutoFormatDetect = Flag(r.syncAutoFormatDetect);
  gSyncRecordSrp = Flag(r.syncRecordSrp);
  gSyncAutoStopDetect = Flag(r.syncAutoStopDetect);
  gMtcTriggerAdvance = r.mtcTriggerAdvance;
  gMtcTriggerDelayFrames = r.mtcTriggerDelayFrames;
  gMtcLatencyAdjust = r.mtcLatencyAdjust;
  // The port number is not copied with the other serial settings. gCommPort goes on naming the
  // current port, and ReopenPreferences compares it with the record to decide whether to open one.
  gCommBaudRate = r.commBaudRate;
  gCommByteSize = r.commByteSize;
  gCommStopBits = r.commStopBits;
  gCommParity = r.commParity;
  // The engine is stopped while the record is read: the taps are taken at once.
  gInputMeterTap = r.inputMeterTap;
  gOutputMeterTap = r.outputMeterTap;
  gSoloMode = r.soloMode;
  gOutputSoloAtPostFx = r.soloTapPostFx;
  gSoloBusOutDevice[0] = r.fohSoloOutDevice;
  gSoloBusOutDevice[1] = r.monSoloOutDevice;
  // Drops an odd level to the even one below it: 321 becomes 320, and 320 stays.
  gSoloBusLevel[0] = r.fohSoloLevel - (r.fohSoloLevel & 1);
  gSoloBusLevel[1] = r.monSoloLevel - (r.monSoloLevel & 1);
  gSoloChaseOutput[0][0] = r.fohSoloOffsetMixer;
  gSoloChaseOutput[0][1] = r.fohSoloOffsetChannel;
  gSoloChaseOutput[1][0] = r.monSoloOffsetMixer;
  gSoloChaseOutput[1][1] = r.monSoloOffsetChannel;
  for (int i = 0; i < 6; ++i) gViewLinks[i + 1] = Flag(*ViewLinkFields(gPrefs, i));
  // One stored value drives both the play tap and the record tap.
  gLinkPlayTap = gLinkRecordTap = r.linkTapPoint;
  gDefaultValueSnapOff = Flag(r.disableSnap);
  gMicroTouchActive = Flag(r.microTouchActive);
  gIoInterfaceControlActive = Flag(r.ioihActive);
  // At start-up the brushes are made after the record is read.
  if (gHotMarkerBrush != nullptr) SetHotMarkerColor(static_cast<COLORREF>(r.hotMarkerColor));
}
