// The recent-session list: the last 30 sessions opened or saved as the current one, kept in
// memory, stored whole after each change and offered in a popup from the main menu.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "files/files.h"

// Keeps session paths newest first in one fixed array whose raw bytes are also the content of the
// list file. Adding or removing an entry shifts the array and stores it whole, so the list must be
// loaded before the first change or the stored one is overwritten. The popup maps its item numbers
// back to array places, and an empty string marks a free slot.
char gRecentSessions[RECENT_LIST_ENTRIES][RECENT_ENTRY_BYTES];

namespace {
constexpr size_t LIST_BYTES = sizeof(gRecentSessions);

bool ListPath(char* path) {
  char folder[MAX_PATH];
  const int n = std::snprintf(folder, sizeof(folder), "%sConfiguration", gProgramFolder);
  if (n < 0 || n >= MAX_PATH - 1) return false;  // no room for the folder and its separator
  AppendBackslash(folder);
  return std::snprintf(path, MAX_PATH, "%sRecentSessionList.ini", folder) < MAX_PATH;
}

// A list that cannot be written is skipped silently; the list in memory stays current.
void WriteList() {
  char path[MAX_PATH];
  if (ListPath(path)) KuvWriteFileReplacing(path, gRecentSessions, LIST_BYTES);
}

void RemoveAt(int i) {
  // With 30 entries, removing entry 27 moves 30 - 1 - 27 = 2 entries up; removing the last moves
  // none. The last slot is then emptied, as it would otherwise repeat its neighbour.
  std::memmove(gRecentSessions[i], gRecentSessions[i + 1], static_cast<size_t>(RECENT_LIST_ENTRIES - 1 - i) * RECENT_ENTRY_BYTES);
  gRecentSessions[RECENT_LIST_ENTRIES - 1][0] = '\0';
}

// The match is exact, including case; -1 means not found.
int Find(const char* path, int first) {
  for (int i = first; i < RECENT_LIST_ENTRIES; ++i)
    if (std::strcmp(gRecentSessions[i], path) == 0) return i;
  return -1;
}

HMENU BuildRecentMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  AppendMenu(menu, MF_STRING, RECENT_MENU_FIRST_ID, "Recent Session FileList");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < RECENT_LIST_ENTRIES; ++i) {
    // A prefix such as "[Session 30] - " takes 15 characters, so the extra 32 bytes hold it beside
    // the longest entry.
    char text[RECENT_ENTRY_BYTES + 32];
    if (gRecentSessions[i][0] != '\0')
      std::snprintf(text, sizeof(text), "[Session %02u] - %.*s", static_cast<unsigned>(i + 1),
                    static_cast<int>(RECENT_ENTRY_BYTES - 1), gRecentSessions[i]);
    else
      std::snprintf(text, sizeof(text), "[Session %02u]", static_cast<unsigned>(i + 1));
    AppendMenu(menu, MF_STRING, RECENT_MENU_FIRST_ID + 1 + i, text);
  }
  return menu;
}
}  // namespace

// A short file leaves the later entries empty, and bytes beyond the list are ignored.
void ParseRecentSessionList(const uint8_t* data, size_t size, char (&list)[RECENT_LIST_ENTRIES][RECENT_ENTRY_BYTES]) {
  for (auto& entry : list) entry[0] = '\0';
  if (data != nullptr) std::memcpy(list, data, size < LIST_BYTES ? size : LIST_BYTES);
  // The file may lack terminators; this keeps string calls inside their entry.
  for (auto& entry : list) entry[RECENT_ENTRY_BYTES - 1] = '\0';
}

void LoadRecentSessionList() {
  char path[MAX_PATH];
  std::vector<uint8_t> bytes;
  if (!ListPath(path) || ReadWholeFile(path, bytes) != FMSG_NONE) {
    for (auto& entry : gRecentSessions) entry[0] = '\0';
    return;
  }
  ParseRecentSessionList(bytes.data(), bytes.size(), gRecentSessions);
}

void LoadRecentFileLists() { LoadRecentSessionList(); }

void AddRecentSession(const char* path) {
  if (path == nullptr || std::strlen(path) >= RECENT_ENTRY_BYTES) return;
  // Already on top: neither the list nor the file needs a change.
  if (std::strcmp(gRecentSessions[0], path) == 0) return;
  const int i = Find(path, 1);
  // Removing the older copy first frees the last slot, so the shift below drops no other session.
  // For a new path the shift drops the last entry.
  if (i > 0) RemoveAt(i);
  std::memmove(gRecentSessions[1], gRecentSessions[0], static_cast<size_t>(RECENT_LIST_ENTRIES - 1) * RECENT_ENTRY_BYTES);
  std::memcpy(gRecentSessions[0], path, std::strlen(path) + 1);
  WriteList();
}

void RemoveRecentEntry(const char* path) {
  const int i = path != nullptr ? Find(path, 0) : -1;
  if (i >= 0) RemoveAt(i);
  WriteList();
}

void ShowRecentSessionMenu() {
  for (;;) {
    const UINT chosen = RunOptionPopup(BuildRecentMenu());
    // The heading owns RECENT_MENU_FIRST_ID itself, so choosing it or nothing returns here; the
    // next number stands for entry 0.
    if (chosen <= RECENT_MENU_FIRST_ID || chosen > RECENT_MENU_FIRST_ID + RECENT_LIST_ENTRIES) return;
    char path[RECENT_ENTRY_BYTES];
    // Copied because removing an entry shifts the array it lies in.
    std::memcpy(path, gRecentSessions[chosen - RECENT_MENU_FIRST_ID - 1], sizeof(path));
    if (IsKeyDown(VK_SHIFT)) {
      RemoveRecentEntry(path);
      continue;  // several entries can be removed in a row
    }
    if (path[0] != '\0') OpenSession(path, 1);  // an empty slot does nothing
    return;
  }
}
