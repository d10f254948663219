// The rights list, its file "ComputerUR-List.ini", the rights texts and the host's check of
// every remote request against the requester's rights.
#include "links/user_rights.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "links/net_host.h"
#include "model/model.h"

// Keeps a three-entry table of computer names and rights, entry 0 being the host itself, and
// decides from it what a remote may ask of the host. LoadUserRightsList fills gUserRightsList from
// the file or leaves the defaults. The menu functions edit that same global and write the file
// back after each accepted edit. A remote's name goes through LookupRemoteRights to a rights
// value, and RemoteRequestAllowed weighs that value against a rule table keyed by request type.
// Rights 1-24 double as the number of the one monitor mixer they open.
UserRightsList gUserRightsList = {{"Host/Master", "", ""}, {UR_FOH, UR_NO_ACCESS, UR_NO_ACCESS}};

namespace {

int32_t ReadI32(const uint8_t* p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

void RightsListPath(char* out, size_t size) {
  std::snprintf(out, size, "%s/Configuration/ComputerUR-List.ini", gProgramFolder);
}

// MON-FOH passes both this test and the wider one below, while plain MON passes only the wider
// one. A PER MON value passes neither.
bool FohAllowed(int32_t r) { return r == UR_FOH || r == UR_MON_FOH; }
bool FohOrMonAllowed(int32_t r) { return r == UR_FOH || r == UR_MON || r == UR_MON_FOH; }
// The value is also the mixer number, so PER MON-7 is stored as 7 and MixerAllowed can compare the
// two directly.
bool PerMon(int32_t r) { return r >= UR_PER_MON_1 && r <= UR_PER_MON_1 + 23; }

// Mixer 0 is the FOH mixer, 1-24 the monitor mixers; -1 all mixers, -2 all monitor mixers.
bool MixerAllowed(int32_t r, int32_t mixer) {
  // The two group values are settled before the range test, which would otherwise refuse them as
  // negative. With right 7, mixer 7 is allowed, while mixers 0 and 8 and both groups are refused.
  if (mixer == -1) return FohAllowed(r);
  if (mixer == -2) return FohAllowed(r) || r == UR_MON;
  if (mixer < 0 || mixer > 24) return false;
  if (FohAllowed(r)) return true;
  if (r == UR_MON) return mixer >= 1;
  return PerMon(r) && mixer == r;
}

enum RightsRule : uint8_t {
  RR_ANY,          // identification, views and queries
  RR_SOME,         // any right but NO ACCESS (acts on the requester's own solos or view)
  RR_FOH,          // FOH operations
  RR_FOH_OR_MON,   // FOH or MON operations: sessions, templates, scenes
  RR_MIXER,        // by the mixer at the rule's offset
  RR_ALL_MIXERS,   // touches every mixer
  RR_CLEAR,        // -1 all mixers (FOH), else that mixer
  RR_SOLO_DEVICE,  // B: 0 FOH bus (FOH), 1 MON bus (FOH or MON)
  RR_SOLO_FX,      // A: 1 FOH bus (FOH), 0 MON bus (FOH or MON)
};

// The offset counts bytes into the payload and is read only by the rules that look at a mixer or
// bus field; the others leave it 0.
struct RequestRule {
  int32_t type;
  RightsRule rule;
  int8_t offset;  // of the mixer or bus field
};

// A request type needs a row here to be carried out at all, since RemoteRequestAllowed refuses a
// type it does not find. A new remote request therefore stays blocked until its rule is added.
const RequestRule kRules[] = {
    {30100, RR_FOH_OR_MON, 0}, {30102, RR_FOH_OR_MON, 0}, {30104, RR_FOH_OR_MON, 0}, {30106, RR_FOH_OR_MON, 0},
    {30108, RR_FOH_OR_MON, 0}, {30110, RR_FOH_OR_MON, 0}, {30120, RR_FOH_OR_MON, 0}, {30122, RR_FOH_OR_MON, 0},
    {30124, RR_FOH_OR_MON, 0}, {30126, RR_FOH_OR_MON, 0}, {30128, RR_FOH_OR_MON, 0}, {30130, RR_FOH_OR_MON, 0},
    {30140, RR_CLEAR, 0},      {30142, RR_FOH, 0},        {30200, RR_FOH, 0},        {30202, RR_FOH, 0},
    {30204, RR_FOH, 0},        {30254, RR_MIXER, 0},      {30258, RR_MIXER, 0},      {30270, RR_FOH, 0},
    {30272, RR_FOH, 0},        {30274, RR_FOH, 0},        {30276, RR_FOH, 0},        {30278, RR_FOH, 0},
    {30280, RR_FOH, 0},        {30282, RR_FOH_OR_MON, 0}, {30284, RR_FOH, 0},        {30286, RR_SOLO_DEVICE, 4},
    {30288, RR_FOH, 0},        {30290, RR_FOH, 0},        {30298, RR_MIXER, 0},      {30300, RR_ANY, 0},
    {30302, RR_ANY, 0},        {30304, RR_ANY, 0},        {30310, RR_ALL_MIXERS, 0}, {30312, RR_ALL_MIXERS, 0},
    {30400, RR_MIXER, 0},      {30402, RR_SOME, 0},       {30404, RR_ANY, 0},        {30406, RR_MIXER, 0},
    {30408, RR_MIXER, 0},      {30409, RR_SOME, 0},       {30410, RR_MIXER, 0},      {30412, RR_ALL_MIXERS, 0},
    {30414, RR_ALL_MIXERS, 0}, {30416, RR_ANY, 0},        {30418, RR_ANY, 0},        {30419, RR_ANY, 0},
    {30420, RR_MIXER, 0},      {30422, RR_MIXER, 0},      {30424, RR_MIXER, 0},      {30426, RR_MIXER, 0},
    {30430, RR_MIXER, 0},      {30432, RR_MIXER, 0},      {30434, RR_MIXER, 0},      {30436, RR_MIXER, 0},
    {30440, RR_SOLO_FX, 0},    {30442, RR_SOLO_FX, 0},    {30444, RR_SOLO_FX, 0},    {30446, RR_SOLO_FX, 0},
    {30600, RR_ANY, 0},        {30700, RR_ANY, 0},        {30710, RR_ANY, 0},        {30712, RR_ANY, 0},
    {30722, RR_ANY, 0},        {30724, RR_ANY, 0},        {30726, RR_ANY, 0},        {30728, RR_ANY, 0},
    {30730, RR_ANY, 0},        {30750, RR_ANY, 0},
};

}  // namespace

// Zeroing gives entries 1 and 2 an empty name and the value 0, NO ACCESS, so no remote gets in
// until the list is edited. The host starts with FOH.
void DefaultUserRightsList(UserRightsList& list) {
  memset(&list, 0, sizeof list);
  std::snprintf(list.names[0], USER_RIGHTS_NAME_BYTES, "Host/Master");
  list.rights[0] = UR_FOH;
}

bool IsUserRightsValue(int32_t r) { return r == UR_NO_ACCESS || PerMon(r) || FohOrMonAllowed(r); }

// The image holds three 64-byte names followed by three 4-byte rights, 204 bytes in all. Entry 1,
// for example, has its name at byte 64 and its right at 192 + 4 = 196. Bytes beyond 204 are
// ignored. Everything is collected in a local list, so a bad last entry cannot leave the caller's
// list half replaced.
bool ParseUserRightsImage(const uint8_t* data, int32_t size, UserRightsList& list) {
  if (!data || size < USER_RIGHTS_FILE_BYTES) return false;
  UserRightsList parsed;
  for (int e = 0; e < USER_RIGHTS_ENTRIES; e++) {
    const uint8_t* name = data + e * USER_RIGHTS_NAME_BYTES;
    // Later code prints and compares the names as C strings, so a name filling all 64 bytes
    // without a NUL would be read past its end.
    if (!memchr(name, 0, USER_RIGHTS_NAME_BYTES)) return false;
    memcpy(parsed.names[e], name, USER_RIGHTS_NAME_BYTES);
    parsed.rights[e] = ReadI32(data + USER_RIGHTS_ENTRIES * USER_RIGHTS_NAME_BYTES + 4 * e);
    if (!IsUserRightsValue(parsed.rights[e])) return false;
  }
  // Entry 0 may not hold NO ACCESS or a PER MON value, although both are valid for a remote.
  // ChooseUserRights keeps the same rule when the host's right is edited.
  if (!FohOrMonAllowed(parsed.rights[0])) return false;
  list = parsed;
  return true;
}

// Clearing the image first makes the bytes after each name zero, so equal lists give equal files.
// The rights go out low byte first whatever the machine's byte order, matching ReadI32: 102
// becomes 66 00 00 00 in hex.
void UserRightsImage(const UserRightsList& list, uint8_t out[USER_RIGHTS_FILE_BYTES]) {
  memset(out, 0, USER_RIGHTS_FILE_BYTES);
  for (int e = 0; e < USER_RIGHTS_ENTRIES; e++) {
    // Copying at most 63 characters leaves the 64th byte at the zero set above, which is the
    // terminator ParseUserRightsImage insists on.
    strncpy((char*)out + e * USER_RIGHTS_NAME_BYTES, list.names[e], USER_RIGHTS_NAME_BYTES - 1);
    const uint32_t v = (uint32_t)list.rights[e];
    uint8_t* p = out + USER_RIGHTS_ENTRIES * USER_RIGHTS_NAME_BYTES + 4 * e;
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
  }
}

int32_t LookupRemoteRights(const UserRightsList& list, const char* computerName) {
  if (!computerName || !computerName[0]) return UR_NO_ACCESS;
  // Starting at 1 keeps a remote that uses the host's name from receiving the host's right.
  // Unnamed entries are skipped, and if both entries carry the same name, entry 1 decides.
  for (int e = 1; e < USER_RIGHTS_ENTRIES; e++)
    if (list.names[e][0] && strcasecmp(list.names[e], computerName) == 0) return list.rights[e];
  return UR_NO_ACCESS;
}

// Finds the rule for the type, then reads the field that rule depends on. Each doubt ends in
// refusal: an unknown type, a missing or too short payload, or a field value outside the rule.
bool RemoteRequestAllowed(int32_t r, int32_t type, const uint8_t* payload, int32_t n) {
  const RequestRule* rule = nullptr;
  for (const RequestRule& k : kRules)
    if (k.type == type) rule = &k;
  if (!rule) return false;
  // A field counts only if all four of its bytes lie within the payload. At offset 4, for example,
  // n must be at least 8.
  auto field = [&](int offset, int32_t* v) {
    if (!payload || offset < 0 || offset + 4 > n) return false;
    *v = ReadI32(payload + offset);
    return true;
  };
  int32_t v = 0;
  switch (rule->rule) {
    case RR_ANY: return true;
    // The second test also refuses a number that is no known right, which a bare comparison with
    // NO ACCESS would let through.
    case RR_SOME: return r != UR_NO_ACCESS && IsUserRightsValue(r);
    case RR_FOH: return FohAllowed(r);
    case RR_FOH_OR_MON: return FohOrMonAllowed(r);
    case RR_ALL_MIXERS: return FohAllowed(r);
    case RR_MIXER: return field(rule->offset, &v) && MixerAllowed(r, v);
    // The value -2 is refused here before MixerAllowed is asked, because that function would
    // accept it for MON as all monitor mixers.
    case RR_CLEAR: return field(0, &v) && (v == -1 ? FohAllowed(r) : v != -2 && MixerAllowed(r, v));
    // The two solo rules number the buses in opposite ways: 0 is the FOH bus here and 1 is the FOH
    // bus in the next case. Any other number is refused for everyone.
    case RR_SOLO_DEVICE: return field(rule->offset, &v) && (v == 0 ? FohAllowed(r) : v == 1 && FohOrMonAllowed(r));
    case RR_SOLO_FX: return field(rule->offset, &v) && (v == 1 ? FohAllowed(r) : v == 0 && FohOrMonAllowed(r));
  }
  return false;
}

// A value that is no known right leaves the buffer as it was, so a caller that may pass one has to
// fill the buffer beforehand, as ShowUserRightsMenu does.
void FormatUserRights(int32_t rights, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  if (rights == UR_NO_ACCESS)
    std::snprintf(out, size, "NO ACCESS");
  else if (PerMon(rights))
    std::snprintf(out, size, "PER MON-%d", (int)rights);
  else if (rights == UR_FOH)
    std::snprintf(out, size, "FOH");
  else if (rights == UR_MON)
    std::snprintf(out, size, "MON");
  else if (rights == UR_MON_FOH)
    std::snprintf(out, size, "MON-FOH");
}

void LoadUserRightsList() {
  // The defaults go in first because both a missing file and a rejected one leave the list
  // untouched from here on.
  DefaultUserRightsList(gUserRightsList);
  char path[MAX_PATH + 64];
  RightsListPath(path, sizeof path);
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return;  // no list yet: the defaults
  uint8_t image[USER_RIGHTS_FILE_READ_MAX];
  // The buffer is larger than the 204 bytes needed, so a longer file still loads by its leading
  // part. A short read shows up as a small count and fails in the parser.
  const size_t got = std::fread(image, 1, sizeof image, f);
  std::fclose(f);
  if (!ParseUserRightsImage(image, (int32_t)got, gUserRightsList))
    ShowMessageBox(nullptr, "The Computer User-Rights List Is Damaged.\nThe Default User-Rights Are Used.",
                   "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

void SaveUserRightsList() {
  uint8_t image[USER_RIGHTS_FILE_BYTES];
  UserRightsImage(gUserRightsList, image);
  char path[MAX_PATH + 64];
  RightsListPath(path, sizeof path);
  KuvWriteFileReplacing(path, image, sizeof image);  // a failed write is silent
}

// =============================================================================================
// The rights menu
// =============================================================================================
namespace {
// The names take ids 10001 and 10002 and the rights 10003 to 10005, so the two ranges touch
// without overlapping. A fourth entry would make them collide unless RIGHTS_VALUE_ITEM moved up as
// well.
constexpr UINT RIGHTS_COMPUTER_ITEM = 10000;  // + entry
constexpr UINT RIGHTS_VALUE_ITEM = 10003;     // + entry
// With this base NO ACCESS gets id 10000 and stays distinct from the 0 that a dismissed menu
// returns. The ids may repeat those above because the two menus are never open together.
constexpr UINT RIGHTS_CHOICE_BASE = 10000;    // + rights value

// Takes over the menu and destroys it, so callers must not touch the handle afterwards. When the
// hook is set, it supplies the choice and no menu is shown.
UINT RunRightsPopup(HMENU menu, POINT at) {
  UINT chosen = 0;
  if (gOptionPopupHook != nullptr)
    chosen = gOptionPopupHook(menu);
  else
    chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, 0,
                            gMainWindow, nullptr);
  DestroyMenu(menu);
  return chosen;
}
}  // namespace

void PromptComputerName(int entry) {
  if (entry < 1 || entry >= USER_RIGHTS_ENTRIES) return;
  RECT rect;
  PromptRectAtCursor(400, 80, 0, 0, &rect);
  // The prompt edits a copy, so cancelling leaves both the list and the file as they were.
  char name[USER_RIGHTS_NAME_BYTES];
  std::snprintf(name, sizeof name, "%s", gUserRightsList.names[entry]);
  if (PromptModelText("Enter Computer Name...", "", name, USER_RIGHTS_NAME_BYTES - 1, 0, rect) != PR_ACCEPTED) return;
  std::snprintf(gUserRightsList.names[entry], USER_RIGHTS_NAME_BYTES, "%s", name);
  SaveUserRightsList();
}

void ChooseUserRights(int entry) {
  if (entry < 0 || entry >= USER_RIGHTS_ENTRIES) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // Entry 0 sees NO ACCESS and the 24 PER MON items greyed, since the host may hold only FOH, MON
  // or MON-FOH.
  const UINT perMonFlags = entry == 0 ? MF_STRING | MF_GRAYED : MF_STRING;
  char text[USER_RIGHTS_TEXT_BYTES];
  AppendMenu(menu, perMonFlags, RIGHTS_CHOICE_BASE + UR_NO_ACCESS, "NO ACCESS");
  for (int32_t r : {UR_FOH, UR_MON, UR_MON_FOH}) {
    FormatUserRights(r, text, sizeof text);
    AppendMenu(menu, MF_STRING, RIGHTS_CHOICE_BASE + r, text);
  }
  for (int32_t r = UR_PER_MON_1; r < UR_PER_MON_1 + 24; ++r) {
    FormatUserRights(r, text, sizeof text);
    AppendMenu(menu, perMonFlags, RIGHTS_CHOICE_BASE + r, text);
  }
  POINT at{0, 0};
  GetCursorPos(&at);
  const UINT chosen = RunRightsPopup(menu, at);
  // A dismissed menu gives 0, which would turn into a huge number in the unsigned subtraction
  // below.
  if (chosen < RIGHTS_CHOICE_BASE) return;
  const int32_t rights = static_cast<int32_t>(chosen - RIGHTS_CHOICE_BASE);
  // The host's own right is FOH, MON or MON-FOH: a greyed item never reaches here, a stray id neither.
  if (!IsUserRightsValue(rights) || (entry == 0 && !FohOrMonAllowed(rights))) return;
  gUserRightsList.rights[entry] = rights;
  SaveUserRightsList();
  // The list already holds the new value at this point; TellRemoteItsRights is given just the
  // entry number. Outside host mode the edit is stored for later and no running right changes.
  if (gNetworkMode == NET_MODE_HOST) {
    if (entry == 0) gOwnRights = rights;
    else TellRemoteItsRights(entry);
  }
  if (entry == 0) {
    DrawNetworkStatus();
    // MON does not cover the FOH mixer, so a host that has just given up FOH while viewing it is
    // moved to the first monitor mixer.
    if (rights == UR_MON && gCurrentMixer == MIXER_FOH) SelectMixer(1);
  }
}

void ShowUserRightsMenu() {
  // The position is taken once, before the loop, so the menu reopens in the same place after each
  // edit rather than following the mouse.
  POINT at{0, 0};
  GetCursorPos(&at);
  // The menu is rebuilt on each round so that it shows the name or right just edited. Only a
  // dismissal, an id outside both ranges or a failed menu creation ends the loop.
  for (;;) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    char text[USER_RIGHTS_NAME_BYTES + 16];
    for (int e = 0; e < USER_RIGHTS_ENTRIES; ++e) {
      std::snprintf(text, sizeof text, "Computer: %s", gUserRightsList.names[e]);
      AppendMenu(menu, e == 0 ? MF_STRING | MF_GRAYED : MF_STRING, RIGHTS_COMPUTER_ITEM + e, text);
      if (e == 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    }
    // The break flag on the first item starts a second column. Both columns put a separator after
    // entry 0, which keeps each right level with its computer.
    for (int e = 0; e < USER_RIGHTS_ENTRIES; ++e) {
      char rights[USER_RIGHTS_TEXT_BYTES] = "";
      FormatUserRights(gUserRightsList.rights[e], rights, sizeof rights);
      AppendMenu(menu, e == 0 ? MF_STRING | MF_MENUBARBREAK : MF_STRING, RIGHTS_VALUE_ITEM + e, rights);
      if (e == 0) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    }
    const UINT chosen = RunRightsPopup(menu, at);
    if (chosen >= RIGHTS_COMPUTER_ITEM + 1 && chosen < RIGHTS_COMPUTER_ITEM + USER_RIGHTS_ENTRIES)
      PromptComputerName(static_cast<int>(chosen - RIGHTS_COMPUTER_ITEM));
    else if (chosen >= RIGHTS_VALUE_ITEM && chosen < RIGHTS_VALUE_ITEM + USER_RIGHTS_ENTRIES)
      ChooseUserRights(static_cast<int>(chosen - RIGHTS_VALUE_ITEM));
    else
      return;
  }
}
