// User rights: the rights list of the host, its file, and the check of each remote request
// against the rights of the slot it came from.
#pragma once

#include <cstdint>

constexpr int USER_RIGHTS_ENTRIES = 3;
constexpr int USER_RIGHTS_NAME_BYTES = 64;
constexpr int USER_RIGHTS_FILE_BYTES = 204;
constexpr int USER_RIGHTS_FILE_READ_MAX = 460;
constexpr int USER_RIGHTS_TEXT_BYTES = 24;

struct UserRightsList {
  char names[USER_RIGHTS_ENTRIES][USER_RIGHTS_NAME_BYTES];
  int32_t rights[USER_RIGHTS_ENTRIES];
};
extern UserRightsList gUserRightsList;

void DefaultUserRightsList(UserRightsList& list);
// A rights value of the table (0, 1-24, 100-102).
bool IsUserRightsValue(int32_t rights);
// Lays a file image over list only when all of it is sound: at least 204 bytes, names
// NUL-terminated, rights known, the host's own right one of FOH, MON, MON-FOH. False leaves list.
bool ParseUserRightsImage(const uint8_t* data, int32_t size, UserRightsList& list);
void UserRightsImage(const UserRightsList& list, uint8_t out[USER_RIGHTS_FILE_BYTES]);
// The rights of a remote computer: the first of entries 1-2 whose name equals it ignoring case;
// UR_NO_ACCESS when none does or the name is empty. Entry 0 is this console and never matches.
int32_t LookupRemoteRights(const UserRightsList& list, const char* computerName);

// Whether a remote holding rights may have the host carry out a request of this type with this
// payload (already checked against its layout). Refused requests change nothing.
bool RemoteRequestAllowed(int32_t rights, int32_t type, const uint8_t* payload, int32_t n);

// The rights menu's two edits of entry 1-2's name and of any entry's right.
void PromptComputerName(int entry);
void ChooseUserRights(int entry);
