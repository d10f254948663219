// Function-key layout records and their ".fky" files: the main and the alternate set, each in
// its default file of the program folder or in a file chosen in a dialog. A file is read into a
// scratch record laid over the default layouts and taken only when it is a sound F-key file.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

static_assert(std::endian::native == std::endian::little, "the record is the little-endian file image");

FKeyRecord gFKeyRecords[2];
char gFKeyDialogName[MAX_PATH] = "";
const char kFKeyHeaderText[32] = "BRENNOVAX F-KEY STRUCT         ";
const char kFKeyTrailerText[32] = {'B', 'R', 'E', 'N', 'N', 'O', 'V', 'A', 'X', ' ', 'E', 'N', 'D', ' ', 'S', 'T',
                                   'R', 'U', 'C', 'T', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

namespace {
constexpr const char* kDefaultNames[2] = {"KUV64.fky", "KUV64_Alt.fky"};
constexpr size_t kHeaderLetters = 22;  // "BRENNOVAX F-KEY STRUCT"; spaces or zeros follow
constexpr size_t kVersionEnd = 36;     // a file must hold its header and version
constexpr int32_t kOlderVersion = 10;  // written before the recall properties existed
constexpr int32_t kMaxCoordinate = PREFS_MAX_SCREEN_SIDE;
constexpr char kNotAnFKeyFile[] =
    "Trouble Reading File!\nThe File Is Damaged Or Not An F-Key File.\nThe F-Key Layouts Were Not Changed.";

const SettingsDialog kFKeyDialog = {"Open F-Key File", "Save F-Key File", gFKeyDialogFolder, gFKeyDialogName,
                                    FILEFILTER_FKEY, ".fky"};

// The set's default file; empty when the program folder leaves no room for it.
void DefaultFKeyPath(int alternateSet, char* path) {
  const int n = std::snprintf(path, MAX_PATH, "%s%s", gProgramFolder, kDefaultNames[alternateSet]);
  if (n <= 0 || n >= MAX_PATH) path[0] = '\0';
}

// The header text and the current version, as every record is written.
void StampFKeyRecord(FKeyRecord& record) {
  std::memcpy(record.header, kFKeyHeaderText, sizeof record.header);
  record.version = FKEY_VERSION;
}

// Header, version and the default layouts (reserved arrays zero), as every read starts.
void StartFKeyRecord(FKeyRecord& record) {
  std::memset(&record, 0, sizeof record);
  StampFKeyRecord(record);
  FillFKeyDefaults(record);
  CopyFKeySlotToLater(record);
}

bool HoldsLayouts(const FKeyRecord& record) {
  return std::memcmp(record.header, kFKeyHeaderText, kHeaderLetters) == 0;
}

bool IsFKeyHeader(const uint8_t* text) {
  if (std::memcmp(text, kFKeyHeaderText, kHeaderLetters) != 0) return false;
  return std::all_of(text + kHeaderLetters, text + sizeof kFKeyHeaderText,
                     [](uint8_t c) { return c == ' ' || c == '\0'; });
}

void KeepInRange(int32_t& value, int32_t low, int32_t high, int32_t fallback) {
  if (value < low || value > high) value = fallback;
}

// Values that select a mixer, a channel or place a window: one outside its domain takes the
// default layout's value.
void CheckFKeyDomains(FKeyRecord& r, const FKeyRecord& defaults) {
  auto rectangle = [](int32_t* x, int32_t* y, int32_t* w, int32_t* h, const int32_t* dx, const int32_t* dy,
                      const int32_t* dw, const int32_t* dh, int s) {
    KeepInRange(x[s], -kMaxCoordinate, kMaxCoordinate, dx[s]);
    KeepInRange(y[s], -kMaxCoordinate, kMaxCoordinate, dy[s]);
    KeepInRange(w[s], 0, kMaxCoordinate, dw[s]);
    KeepInRange(h[s], 0, kMaxCoordinate, dh[s]);
  };
  for (int s = 0; s < FKEY_SLOTS; ++s) {
    KeepInRange(r.currentMixer[s], 0, PREFS_MIXERS - 1, defaults.currentMixer[s]);
    KeepInRange(r.hotChannel[s], 0, PREFS_CHANNELS - 1, defaults.hotChannel[s]);
    rectangle(r.mainX, r.mainY, r.mainWidth, r.mainHeight, defaults.mainX, defaults.mainY, defaults.mainWidth,
              defaults.mainHeight, s);
    for (int v = 0; v < FKV_COUNT; ++v) {
      FKeyViewBlock& b = r.views[v];
      const FKeyViewBlock& d = defaults.views[v];
      const int32_t lastFirst = v == FKV_MONITOR_F ? PREFS_MIXERS - 1 : PREFS_CHANNELS - 1;
      KeepInRange(b.firstChannel[s], 0, lastFirst, d.firstChannel[s]);
      KeepInRange(b.scrollY[s], 0, INT32_MAX, d.scrollY[s]);
      rectangle(b.x, b.y, b.width, b.height, d.x, d.y, d.width, d.height, s);
    }
    for (int w = 0; w < FKW_COUNT; ++w) {
      FKeyWindowBlock& b = r.windows[w];
      const FKeyWindowBlock& d = defaults.windows[w];
      rectangle(b.x, b.y, b.width, b.height, d.x, d.y, d.width, d.height, s);
    }
  }
}

// Writes the set's record (slot 0 captured first) to path; false when nothing was asked of the
// file, the question having been answered Cancel or the dialog cancelled.
bool SaveFKeySet(int toDefaultFile, int alternateSet) {
  char path[MAX_PATH];
  if (toDefaultFile) {
    if (alternateSet == 0 && !AskSettingsQuestion("Save Current F-Key Settings As The Default?")) return false;
    DefaultFKeyPath(alternateSet, path);
  } else if (!ChooseSettingsFile(1, kFKeyDialog, path)) {
    return false;
  }
  CaptureFKeyStartLayout(alternateSet);
  FKeyRecord& record = gFKeyRecords[alternateSet];
  StampFKeyRecord(record);
  WriteSettingsFile(path, &record, sizeof record);
  return true;
}
}  // namespace

int ApplyFKeyFile(const uint8_t* data, size_t size, FKeyRecord& target) {
  if (data == nullptr || size < kVersionEnd || !IsFKeyHeader(data)) return 1;
  FKeyRecord record = target;
  // Whole integers only: a file cut inside a value leaves that value at its default. The
  // trailer text that may follow the record is not needed.
  const size_t taken = std::min(size, FKEY_RECORD_BYTES) & ~size_t{3};
  std::memcpy(&record, data, taken);
  std::memcpy(record.header, kFKeyHeaderText, sizeof record.header);
  if (record.version == kOlderVersion) {
    for (int s = 0; s < FKEY_SLOTS; ++s) {
      record.hotChannel[s] = 0;
      record.currentMixer[s] = 0;
      record.restoreScroll[s] = 1;
      record.restoreFirstChannel[s] = record.recallMixer[s] = record.recallHotChannel[s] = 0;
    }
  }
  CheckFKeyDomains(record, target);
  target = record;
  return 0;
}

std::vector<uint8_t> BuildFKeyFile(const FKeyRecord& record) {
  FKeyRecord image = record;
  StampFKeyRecord(image);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&image);
  return std::vector<uint8_t>(bytes, bytes + sizeof image);
}

int32_t LoadFKeyFile(int useDefaultFile, int alternateSet) {
  if (alternateSet < 0 || alternateSet > 1) return 1;
  char path[MAX_PATH];
  if (useDefaultFile)
    DefaultFKeyPath(alternateSet, path);
  else if (!ChooseSettingsFile(0, kFKeyDialog, path))
    return 1;
  FKeyRecord& live = gFKeyRecords[alternateSet];
  FKeyRecord scratch;
  StartFKeyRecord(scratch);
  static uint8_t image[FKEY_READ_BYTES];
  size_t size = 0;
  switch (path[0] != '\0' ? ReadSettingsBytes(path, image, sizeof image, &size) : int{PREFS_READ_NO_FILE}) {
    case PREFS_READ_NO_FILE:
      // A missing or unopenable file gives the default layouts, without a word.
      live = scratch;
      return 1;
    case PREFS_READ_OK:
      if (ApplyFKeyFile(image, size, scratch) == 0) {
        live = scratch;
        return 0;
      }
      WarnSettings(kNotAnFKeyFile);
      break;
    default:
      WarnSettings(kTroubleReadingText);
      break;
  }
  // The layouts stay as they were; a record that never held any (start-up) takes the defaults.
  if (!HoldsLayouts(live)) live = scratch;
  return 1;
}

void SaveFKeyFile(int toDefaultFile, int alternateSet) {
  if (alternateSet == 0 || alternateSet == 1) SaveFKeySet(toDefaultFile, alternateSet);
}

void SaveDefaultFKeyFiles() {
  // The alternate default file is written only when the question for the main one was answered Ok.
  if (SaveFKeySet(1, 0)) SaveFKeySet(1, 1);
}

void ClearDefaultFKeyFiles() {
  if (!AskSettingsQuestion("Clear The Default F-Key File?")) return;
  char path[MAX_PATH];
  for (int set = 0; set < 2; ++set) {
    DefaultFKeyPath(set, path);
    if (path[0] != '\0') DeleteFile(path);
  }
}
