// The preferences record: its built-in defaults, the file image parsed over a record, and the
// domain check every value read from a file passes before the record takes it.
#include "prefs/prefs.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"

// Builds the default record, lays a file's bytes over it and brings each out-of-range value it
// checks back into its domain. PrefsRecord doubles as the file layout, so parsing is a bounded
// byte copy at member offsets, and moving a member changes the format. The steps depend on their
// order: defaults first, then ParsePreferencesImage, which leaves fields beyond the file's end
// alone, then CheckPreferencesDomains with a copy of those defaults. gPrefs itself is given the
// built-in defaults during static initialisation, before main runs.
PrefsRecord gPrefs;

namespace {
// snprintf cuts a text that is too long and still terminates it.
void SetText(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }

// Copies what the file holds of [at, at + count) to the record's offset; returns the bytes
// taken so a version-10 walk can move on.
size_t CopySpan(const uint8_t* data, size_t size, size_t at, size_t count, PrefsRecord& record, size_t offset) {
  // Starting at or past the end takes nothing. This test also keeps the two subtractions below
  // from wrapping, as both sizes are unsigned.
  if (at >= size || offset >= sizeof(PrefsRecord)) return 0;
  // Limited by the file first and by the record next: with 100 bytes in the file, a start at 90
  // and a count of 144, 10 bytes are copied and 10 is returned.
  size_t n = size - at < count ? size - at : count;
  if (n > sizeof(PrefsRecord) - offset) n = sizeof(PrefsRecord) - offset;
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, data + at, n);
  return n;
}

// Taking the array by reference gives N the field's real size, and a plain pointer will not
// compile. The last byte is overwritten whatever it held, so a text that fills its field loses one
// character.
template <size_t N>
void EndText(char (&text)[N]) {
  text[N - 1] = '\0';
}

// Compared in 64 bits so that signed and unsigned 32-bit fields both keep their value: an unsigned
// 0xFFFFFFFF is tested as 4294967295 and not as -1.
bool In(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Fixes an int32 field outside [lo, hi] to the default record's value.
#define PREFS_RANGE(field, lo, hi)                            \
  do {                                                        \
    if (!In(r.field, lo, hi)) r.field = defaults.field;       \
  } while (0)
}  // namespace

// The caller's buffer must hold MAX_PATH characters. It comes back empty when the program folder
// is unknown or too long to take the suffix.
void DefaultMixFolder(char* folder) {
  folder[0] = '\0';
  // The 4 is the length of "Mix/". With a MAX_PATH of 260, a folder of 255 characters still fits:
  // 255 + 4 + the terminator is exactly 260.
  if (gProgramFolder[0] == '\0' || std::strlen(gProgramFolder) + 4 >= MAX_PATH) return;
  std::snprintf(folder, MAX_PATH, "%.*sMix/", MAX_PATH - 5, gProgramFolder);
}

void DefaultPreferences(PrefsRecord& r) {
  // Clears padding as well as fields, so a member not named below defaults to 0 or an empty text.
  std::memset(&r, 0, sizeof(r));
  std::memcpy(r.header, "KUV PREFERENCES STRUCT", 22);
  // The text takes the first 22 bytes, and spaces fill offsets 22 to 30.
  std::memset(r.header + 22, ' ', 31 - 22);
  r.version = PREFS_VERSION;
  // -1 marks a slot with no device; 0 would be a valid index into the device list.
  for (int i = 0; i < PREFS_DEVICE_SLOTS; ++i) r.outDeviceIds[i] = r.inDeviceIds[i] = -1;
  for (SyncDeviceEntry& s : r.syncDevices) s.id = -1;
  r.outBufferSize = r.inBufferSize = 1024;
  r.outPreloadCount = r.inPreloadCount = 4;
  DefaultMixFolder(r.sessionFolder);
  DefaultMixFolder(r.templateFolder);
  const int32_t legacyOptions[9] = {1, 1, 1, 8, 1, 1, 0, 1, 1};
  std::memcpy(r.legacyOptions, legacyOptions, sizeof(legacyOptions));
  r.sampleRate = 44100;
  r.bitResolution = 16;
  r.reserved6476[0] = r.reserved6476[1] = 1;
  r.muteRampFrames = 200;
  r.levelRampFrames = 1000;
  r.sortFxChoices = 1;
  r.reserved6772 = 1;
  r.keptValue6776 = 10;
  r.ctlInBankChangeOff = 1;
  r.keptValue7120 = 1;
  r.meterActiveFull = r.meterActiveOther = 1;
  r.peakHoldMode = 100;
  r.peakHoldOn = 2;
  // The meter values agree with the rule in CheckPreferencesDomains: response 2 gives falls of 2 *
  // 2 = 4 and 4 * 2 = 8. Change them together.
  r.meterResponse = 2;
  r.meterDecayA = 4;
  r.meterDecayB = 8;
  r.reserved7160 = 1;
  const int32_t tempo[4] = {120000, 4, 4, 4800};
  std::memcpy(r.tempoSaved, tempo, sizeof(tempo));
  // Six levels from 0 to 400, then six travel points from 0 to 100. This curve has to pass the
  // taper test in CheckPreferencesDomains, since it is what a bad one is replaced with.
  const int32_t taper[12] = {0, 176, 272, 320, 344, 400, 0, 40, 58, 80, 92, 100};
  std::memcpy(r.customTaper, taper, sizeof(taper));
  r.panRampFrames = 1324;
  r.syncAutoFormatDetect = 1;
  r.mtcTriggerDelayFrames = 10;
  r.mtcLatencyAdjust = 20;
  r.mtcTriggerAdvance = 3;
  r.syncAutoStopDetect = 1;
  r.tcpPort = 12;
  const int32_t dyn[3] = {5, 64, 240};
  std::memcpy(r.dynFallbackValues, dyn, sizeof(dyn));
  const int32_t kept[4] = {1000, 1000, 1, 2400};
  std::memcpy(r.keptValues7564, kept, sizeof(kept));
  r.smpteFormat = 1;
  r.messageBoxPosition = 4;
  r.reserved7596[0] = r.reserved7596[1] = 1;
  r.reserved7680 = 1;
  r.commBaudRate = 9600;
  r.commByteSize = 8;
  r.hotMarkerColor = 255;
  r.soloMode = 1;
  r.fohSoloLevel = r.monSoloLevel = 320;
  r.priorityClass = NORMAL_PRIORITY_CLASS;
  r.overrideWidth = 1024;
  r.overrideHeight = 768;
  r.inputMeterTap = 1;
  r.outputMeterTap = 3;
  r.linkFullToHot = r.linkZoomToHot = r.linkWideToHot = r.linkExplodedToHot = 1;
  r.linkTapPoint = r.linkTapPointEngine = 1;
  // The mixer and channel of a solo offset are either both -1 or both set.
  r.fohSoloOffsetMixer = r.fohSoloOffsetChannel = -1;
  r.microTouchResX = 1680;
  r.microTouchResY = 1050;
  r.linkTouchToHot = 1;
  r.monSoloOffsetMixer = r.monSoloOffsetChannel = -1;
  r.ioihPort = 27659;
  SetText(r.ioihAddress, sizeof(r.ioihAddress), "192.168.1.64");
  for (int i = 0; i < PREFS_MIDI_CONTROL_PORTS; ++i) r.midiControlOutIds[i] = r.midiControlInIds[i] = -1;
}

void SetDefaultPreferences() { DefaultPreferences(gPrefs); }

// The record must already hold its defaults, because only the bytes present in the image are
// replaced. Values are taken as they are; the caller has to run CheckPreferencesDomains before
// using them.
int ParsePreferencesImage(const uint8_t* data, size_t size, PrefsRecord& record) {
  // Below this size the version field is not wholly there, so the layout cannot be told.
  if (data == nullptr || size < PREFS_VERSION_END) return PREFS_PARSE_SHORT;
  if (size > PREFS_FILE_MAX_READ) size = PREFS_FILE_MAX_READ;
  uint32_t version;
  // Copied out with memcpy because a byte buffer need not be aligned for a 32-bit read.
  std::memcpy(&version, data + offsetof(PrefsRecord, version), sizeof(version));
  if (version < PREFS_OLDEST_VERSION) return PREFS_PARSE_OUTDATED;
  // Every later version is read in the current layout, including numbers above PREFS_VERSION. A
  // file shorter than the record just fills fewer fields.
  if (version > PREFS_OLDEST_VERSION) {
    // The bytes past the record (the in-memory trailer) carry nothing.
    CopySpan(data, size, 0, sizeof(PrefsRecord), record, 0);
    return PREFS_PARSE_OK;
  }
  // Version 10: 36 device slots per direction, then the current layout from syncDevices on.
  constexpr size_t OLD_SLOTS = 36;
  size_t at = 0;
  // Each call adds what it really took, so at follows the file while the target offsets follow the
  // record. The id part is 36 * 4 = 144 bytes. If the file ends midway, at equals size and the
  // later calls copy nothing.
  at += CopySpan(data, size, at, offsetof(PrefsRecord, outDeviceIds) + OLD_SLOTS * 4, record, 0);
  // The target is the start of the current name array, not the next byte of the record, so slots
  // beyond the old 36 keep their defaults.
  at += CopySpan(data, size, at, OLD_SLOTS * PREFS_NAME_CHARS, record, offsetof(PrefsRecord, outDeviceNames));
  at += CopySpan(data, size, at, OLD_SLOTS * 4, record, offsetof(PrefsRecord, inDeviceIds));
  at += CopySpan(data, size, at, OLD_SLOTS * PREFS_NAME_CHARS, record, offsetof(PrefsRecord, inDeviceNames));
  // The count is only an upper bound; CopySpan stops at the end of the file or of the record,
  // whichever comes first.
  CopySpan(data, size, at, sizeof(PrefsRecord), record, offsetof(PrefsRecord, syncDevices));
  return PREFS_PARSE_OK;
}

// Repairs the record in place and never rejects it. Depending on the field, a bad value goes back
// to the default, to a neutral value or to the nearest limit. In a file read the defaults include
// live settings, so a bad sample rate falls back to the current one.
void CheckPreferencesDomains(PrefsRecord& r, const PrefsRecord& defaults) {
  // Texts end inside their fields.
  for (int i = 0; i < PREFS_DEVICE_SLOTS; ++i) {
    EndText(r.outDeviceNames[i]);
    EndText(r.inDeviceNames[i]);
  }
  for (SyncDeviceEntry& s : r.syncDevices) EndText(s.name);
  for (auto& path : r.reservedPaths) EndText(path);
  EndText(r.sessionFolder);
  EndText(r.templateFolder);
  EndText(r.undoFolder);
  EndText(r.reservedPath6160);
  EndText(r.shadesPath);
  EndText(r.midiControlTemplatePath);
  EndText(r.keptPath7280);
  EndText(r.tcpHostName);
  EndText(r.asioDriverName);
  // Ends the address at index 64, so at most 64 characters of it count.
  r.ioihAddress[64] = r.ioihAddress[65] = '\0';
  for (int i = 0; i < PREFS_MIDI_CONTROL_PORTS; ++i) {
    EndText(r.midiControlOutNames[i]);
    EndText(r.midiControlInNames[i]);
  }

  // Device ids index the system's device lists; a word that can be no index leaves its slot
  // unassigned (the stored name finds the device again).
  auto deviceId = [](int32_t& id) {
    if (!In(id, -1, PREFS_MAX_DEVICE_ID)) id = -1;
  };
  for (int i = 0; i < PREFS_DEVICE_SLOTS; ++i) {
    deviceId(r.outDeviceIds[i]);
    deviceId(r.inDeviceIds[i]);
  }
  for (SyncDeviceEntry& s : r.syncDevices) deviceId(s.id);
  for (int i = 0; i < PREFS_MIDI_CONTROL_PORTS; ++i) {
    deviceId(r.midiControlOutIds[i]);
    deviceId(r.midiControlInIds[i]);
  }
  PREFS_RANGE(outPreloadCount, 1, PREFS_MAX_PRELOAD);
  PREFS_RANGE(inPreloadCount, 1, PREFS_MAX_PRELOAD);

  // The sample format as its setters take it; dither is a switch.
  PREFS_RANGE(sampleRate, 3000, 400000);
  // Only these three depths pass; a value between them, such as 18, is replaced and not rounded.
  if (r.bitResolution != 16 && r.bitResolution != 20 && r.bitResolution != 24) r.bitResolution = defaults.bitResolution;
  r.dither = r.dither ? 1 : 0;

  // Solo buses.
  PREFS_RANGE(soloMode, 0, 4);
  PREFS_RANGE(fohSoloOutDevice, 0, PREFS_DEVICE_SLOTS - 1);
  PREFS_RANGE(monSoloOutDevice, 0, PREFS_DEVICE_SLOTS - 1);
  PREFS_RANGE(fohSoloLevel, PREFS_SOLO_LEVEL_MIN, PREFS_SOLO_LEVEL_MAX);
  PREFS_RANGE(monSoloLevel, PREFS_SOLO_LEVEL_MIN, PREFS_SOLO_LEVEL_MAX);
  // Checks the two halves as a pair. A mixer of 2 with a channel of -1 is in range on both sides
  // but half set, so both become -1.
  auto offset = [](int32_t& mixer, int32_t& channel) {
    if (!In(mixer, -1, PREFS_MIXERS - 1) || !In(channel, -1, PREFS_CHANNELS - 1) || (mixer < 0) != (channel < 0))
      mixer = channel = -1;
  };
  offset(r.fohSoloOffsetMixer, r.fohSoloOffsetChannel);
  offset(r.monSoloOffsetMixer, r.monSoloOffsetChannel);
  r.soloTapPostFx = r.soloTapPostFx ? 1 : 0;

  // Fader law and the custom taper: levels and travel rise from 0 to their ends.
  PREFS_RANGE(faderLaw, 0, 4);
  // The four end points must match exactly; the points between are tested for order only.
  bool taperOk = r.customTaper[0] == 0 && r.customTaper[5] == 400 && r.customTaper[6] == 0 && r.customTaper[11] == 100;
  // Equal neighbours are allowed. Levels of 0, 176, 150 fail at i = 2, because 150 is less than
  // 176.
  for (int i = 1; i < 6 && taperOk; ++i)
    taperOk = r.customTaper[i] >= r.customTaper[i - 1] && r.customTaper[6 + i] >= r.customTaper[6 + i - 1];
  // The curve is replaced as a whole, since mixing stored and default points could break the
  // rising order again.
  if (!taperOk) std::memcpy(r.customTaper, defaults.customTaper, sizeof(r.customTaper));

  // Meters: the response fixes both fall steps, the hold mode its flag.
  r.meterActiveFull = r.meterActiveFull ? 1 : 0;
  r.meterActiveOther = r.meterActiveOther ? 1 : 0;
  if (r.peakHoldMode != 1 && r.peakHoldMode != 2 && r.peakHoldMode != 100 && r.peakHoldMode != 50)
    r.peakHoldMode = defaults.peakHoldMode;
  // Derived from the hold mode, so the stored flag is ignored: mode 1 gives 0, the other three
  // give 2.
  r.peakHoldOn = r.peakHoldMode == 1 ? 0 : 2;
  PREFS_RANGE(meterResponse, 1, 3);
  // Computed after the response has been brought into 1 to 3, whatever the file held for the
  // falls. Response 3 gives 6 and 12.
  r.meterDecayA = 2 * r.meterResponse;
  r.meterDecayB = 4 * r.meterResponse;
  PREFS_RANGE(inputMeterTap, 1, 3);
  PREFS_RANGE(outputMeterTap, 1, 3);

  // Windows and the process.
  PREFS_RANGE(messageBoxPosition, 0, 9);
  PREFS_RANGE(monitorConfiguration, 0, 2);
  PREFS_RANGE(fullLabelPosition, 0, 2);
  PREFS_RANGE(controllerFollow, 0, 5);
  PREFS_RANGE(touchScreenMode, 0, 2);
  // These are Windows class constants and not a running range, so each is compared by itself.
  if (r.priorityClass != NORMAL_PRIORITY_CLASS && r.priorityClass != HIGH_PRIORITY_CLASS &&
      r.priorityClass != REALTIME_PRIORITY_CLASS)
    r.priorityClass = defaults.priorityClass;
  // Width and height stand or fall together: one bad side resets both and turns the override off,
  // so no mixed size is applied.
  if (!In(r.overrideWidth, MIN_SCREEN_WIDTH, PREFS_MAX_SCREEN_SIDE) ||
      !In(r.overrideHeight, MIN_SCREEN_HEIGHT, PREFS_MAX_SCREEN_SIDE)) {
    r.overrideWidth = defaults.overrideWidth;
    r.overrideHeight = defaults.overrideHeight;
    r.resolutionOverride = 0;
  }
  r.resolutionOverride = r.resolutionOverride ? 1 : 0;
  // A period beyond the autosave range is held at its end.
  if (r.autoSaveDelaySeconds < 0) r.autoSaveDelaySeconds = 0;
  if (r.autoSaveDelaySeconds > PREFS_MAX_AUTOSAVE_SECONDS) r.autoSaveDelaySeconds = PREFS_MAX_AUTOSAVE_SECONDS;

  // Links, sync and serial.
  PREFS_RANGE(networkMode, 0, 2);
  // Only the low 16 bits count, so 65548 becomes 12. A value such as 65536 turns into 0, which the
  // next line replaces with the default.
  r.tcpPort &= 0xFFFF;
  if (r.tcpPort == 0) r.tcpPort = defaults.tcpPort;
  if (r.ioihPort == 0) r.ioihPort = defaults.ioihPort;
  PREFS_RANGE(commPort, 0, 2);
  static constexpr int32_t kBauds[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
  bool baudOk = false;
  // The rate must be one of the listed ones exactly; a near miss such as 9601 is replaced.
  for (int32_t b : kBauds) baudOk = baudOk || r.commBaudRate == b;
  if (!baudOk) r.commBaudRate = defaults.commBaudRate;
  PREFS_RANGE(commByteSize, 5, 8);
  PREFS_RANGE(commStopBits, 0, 2);
  PREFS_RANGE(commParity, 0, 4);
  PREFS_RANGE(mtcTriggerAdvance, 0, 10);
  PREFS_RANGE(mtcTriggerDelayFrames, 0, 100);
  PREFS_RANGE(mtcLatencyAdjust, 0, 400);
  PREFS_RANGE(smpteFormat, 1, 8);
  for (int i = 0; i < 2; ++i)
    if (!In(r.legacyChoices[i], 0, 4)) r.legacyChoices[i] = defaults.legacyChoices[i];
  if (r.linkTapPoint != 0 && r.linkTapPoint != 1 && r.linkTapPoint != 4) r.linkTapPoint = defaults.linkTapPoint;
  // The second field always follows the first, so the stored copy cannot disagree with it.
  r.linkTapPointEngine = r.linkTapPoint;
  // A colour uses the low 24 bits, so a value with any higher bit set is out of range.
  PREFS_RANGE(hotMarkerColor, 0, 0xFFFFFF);
}
#undef PREFS_RANGE

namespace {
// The record holds its defaults from the start: the first read takes its live-valued fields
// from it.
const int sDefaultsSet = (SetDefaultPreferences(), 0);
}  // namespace
