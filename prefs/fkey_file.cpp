// Function-key layout records and their ".fky" files.
#include <cstring>

#include "app/app.h"
#include "prefs/prefs.h"

FKeyRecord gFKeyRecords[2];
const char kFKeyHeaderText[32] = "BRENNOVAX F-KEY STRUCT         ";
const char kFKeyTrailerText[32] = {'B', 'R', 'E', 'N', 'N', 'O', 'V', 'A', 'X', ' ', 'E', 'N', 'D', ' ', 'S', 'T',
                                   'R', 'U', 'C', 'T', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

int32_t LoadFKeyFile(int useDefaultFile, int alternateSet) {
  if (alternateSet < 0 || alternateSet > 1) return 1;
  FKeyRecord& r = gFKeyRecords[alternateSet];
  std::memcpy(r.header, kFKeyHeaderText, sizeof r.header);
  r.version = FKEY_VERSION;
  SetFKeyDefaults(alternateSet);
  CopyFKeySlotToLater(alternateSet);
  return useDefaultFile ? 0 : 1;
}

void SaveFKeyFile(int, int) {}
void SaveDefaultFKeyFiles() {}
void ClearDefaultFKeyFiles() {}
int ApplyFKeyFile(const uint8_t*, size_t, FKeyRecord&) { return 1; }
std::vector<uint8_t> BuildFKeyFile(const FKeyRecord& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(bytes, bytes + sizeof record);
}
