// Path helpers of the file code: the program folder, trailing separators, file-name parts and
// the conversion between drive paths and network paths that lets networked consoles name the
// same file. Paths use '/'; a "drive path" is X:/rest, a network path //computer/share/rest.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/app.h"

char gDriveShares[26][DRIVE_SHARE_CHARS] = {};
char gComputerName[64] = "";

namespace {
bool SameTextIgnoringCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

void GetProgramFolder(char* out) {
  if (GetModuleFileName(nullptr, out, MAX_PATH) == 0) out[0] = '\0';
  out[MAX_PATH - 1] = '\0';
  TruncateToFolder(out);
}

void AppendBackslash(char* path) {
  size_t n = std::strlen(path);
  if (n == 0 || path[n - 1] == '/' || n + 1 >= MAX_PATH) return;
  path[n] = '/';
  path[n + 1] = '\0';
}

void TruncateToFolder(char* path) {
  if (path[0] == '\0') {
    std::strcpy(path, "/");
    return;
  }
  const char* last = std::strrchr(path + 1, '/');
  if (last != nullptr) path[last - path + 1] = '\0';
  AppendBackslash(path);
}

void GetFileNamePart(const char* path, char* out) {
  if (path[0] == '\0') {
    out[0] = '\0';
    return;
  }
  const char* name = path;
  for (const char* p = path + 1; *p; ++p)
    if (*p == '/' || *p == ':') name = p + 1;
  std::memmove(out, name, std::strlen(name) + 1);
}

void DrivePathToNetworkPath(char* path) {
  if (path[0] == '\0' || path[0] == '/') return;
  // Only X:/ paths whose letter names one of the 26 drives, in either case, and whose drive
  // has a share name; anything else stays as it is.
  const int letter = std::toupper(static_cast<unsigned char>(path[0]));
  if (letter < 'A' || letter > 'Z' || path[1] != ':' || path[2] != '/') return;
  const char* share = gDriveShares[letter - 'A'];
  if (share[0] == '\0') return;
  char converted[MAX_PATH];
  int n = std::snprintf(converted, sizeof(converted), "//%s/%s/%s", gComputerName, share, path + 3);
  if (n < 0 || n >= MAX_PATH) return;
  std::strcpy(path, converted);
}

void NetworkPathToDrivePath(char* path) {
  if (path[0] != '/' || path[1] != '/') return;
  const char* computer = path + 2;
  const char* computerEnd = std::strchr(computer, '/');
  if (computerEnd == nullptr) return;
  const char* share = computerEnd + 1;
  const char* shareEnd = std::strchr(share, '/');
  if (shareEnd == nullptr) return;
  const size_t computerLength = static_cast<size_t>(computerEnd - computer);
  if (computerLength != std::strlen(gComputerName) || !SameTextIgnoringCase(computer, gComputerName, computerLength))
    return;
  const size_t shareLength = static_cast<size_t>(shareEnd - share);
  for (int drive = 0; drive < 26; ++drive) {
    const char* name = gDriveShares[drive];
    if (name[0] == '\0' || std::strlen(name) != shareLength || !SameTextIgnoringCase(name, share, shareLength)) continue;
    char converted[MAX_PATH];
    std::snprintf(converted, sizeof(converted), "%c:/%s", 'A' + drive, shareEnd + 1);
    std::strcpy(path, converted);
    return;
  }
}
