// The preferences file reader: the image laid over the defaults and every field checked.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PrefsRecord defaults;
  static const bool ready = (DefaultPreferences(defaults), true);
  (void)ready;
  PrefsRecord record = defaults;
  if (ParsePreferencesImage(data, size, record) != PREFS_PARSE_OK) {
    // Nothing is taken from a refused file.
    if (std::memcmp(&record, &defaults, sizeof(record)) != 0) __builtin_trap();
    return 0;
  }
  CheckPreferencesDomains(record, defaults);
  // What the checked record promises its users.
  if (strnlen(record.sessionFolder, MAX_PATH) == MAX_PATH || strnlen(record.asioDriverName, 32) == 32 ||
      strnlen(record.ioihAddress, sizeof(record.ioihAddress)) > 64)
    __builtin_trap();
  for (int i = 0; i < PREFS_DEVICE_SLOTS; ++i)
    if (record.outDeviceIds[i] < -1 || record.outDeviceIds[i] > PREFS_MAX_DEVICE_ID ||
        strnlen(record.inDeviceNames[i], PREFS_NAME_CHARS) == PREFS_NAME_CHARS)
      __builtin_trap();
  if (record.autoSaveDelaySeconds < 0 || record.autoSaveDelaySeconds > PREFS_MAX_AUTOSAVE_SECONDS ||
      record.tcpPort < 1 || record.tcpPort > 0xFFFF || record.soloMode < 0 || record.soloMode > 4 ||
      record.messageBoxPosition < 0 || record.messageBoxPosition > 9)
    __builtin_trap();
  return 0;
}
