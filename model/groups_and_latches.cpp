// Groups and latches: 32 named channel sets of each, shared by all mixers, stored from the
// current selection and recalled as a selection; latches also gang their members.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "links/links.h"
#include "model/model.h"

// Stores the current mixer's selection into numbered groups and latches, and turns a stored set
// back into a selection. A menu choice goes through RunGroupLatchCommand to ClickGroup or
// ClickLatch, where the modifier keys decide between storing and recalling. Storing fills the
// members first, then asks for a name, then passes the set on over the network. Members are
// channel numbers without a mixer, so a set stored in one mixer can be recalled in another.
int32_t gGroups[GROUP_COUNT][GROUP_MEMBERS];
char gGroupNames[GROUP_COUNT][GROUP_NAME_CHARS];
// A member is 0 when absent, 1 when stored with Shift and 2 when stored with Alt. BuildGangList
// picks a latch by that value.
int32_t gLatches[GROUP_COUNT][GROUP_MEMBERS];
char gLatchNames[GROUP_COUNT][GROUP_NAME_CHARS];

namespace {
constexpr int ID_GROUP = 10000;
constexpr int ID_LATCH = 10100;
constexpr int ID_SELECT_ALL = 13600;  // 13602 inputs, 13604 returns, 13606 outputs
constexpr int ID_CLEAR_GROUPS = 13608;
constexpr int ID_CLEAR_LATCHES = 13610;
constexpr char kAltMark[] = " - [RVS]";

int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

void StoreMembers(int32_t* member, int32_t value) {
  const int m = Mixer();
  // The channel test comes first so that gSelection is not read past its end; members beyond the
  // channels become 0.
  for (int c = 0; c < GROUP_MEMBERS; ++c) member[c] = c < CHANNEL_COUNT && gSelection[m][c] ? value : 0;
}

// Asks for the name; true when accepted, with the answer in name.
bool AskName(const char* caption, char* name) {
  // The prompt edits a copy, so a cancelled prompt leaves the stored name as it was.
  char text[GROUP_NAME_CHARS];
  std::snprintf(text, sizeof(text), "%s", name);
  RECT rect;
  PromptRectAtCursor(400, 80, 0, 0, &rect);
  if (PromptModelText(caption, "", text, GROUP_NAME_CHARS - 1, 0, rect) != 0) return false;
  UpdateAllWindows();
  std::snprintf(name, GROUP_NAME_CHARS, "%s", text);
  return true;
}

// A remote sends its request to the host and a host sends to all remotes; in other modes nothing
// goes out. The arguments must be in gNetArgs before either call.
void SendSet(int index, const int32_t* member, const char* name, int32_t request, int32_t message) {
  gNetArgs.A = index;
  gNetArgs.S = member;
  gNetArgs.S2 = name;
  if (gNetworkMode == NET_MODE_REMOTE) SendToHost(request);
  else if (gNetworkMode == NET_MODE_HOST) SendToRemotes(message, 0, NET_DEST_ALL, 0);
}

// Recall as a selection: every member not yet selected in the current mixer is selected.
void SelectMembers(const int32_t* member) {
  // Ctrl adds the members to the present selection; without it the selection of every mixer is
  // cleared first.
  if (!IsKeyDown(VK_CONTROL)) ClearSelection();
  const int m = Mixer();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    // Skipping selected channels matters with Ctrl held: a second pass would count them twice and
    // invert their highlight away.
    if (member[c] == 0 || gSelection[m][c]) continue;
    gSelection[m][c] = 1;
    ++gSelectionCount;
    InvertStripHighlight(ChannelToStrip(m, c));
  }
  RecomputeMultiMixerSelection();
}

bool Confirm(const char* text) {
  return ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_QUESTION_BOX, MBB_OK_CANCEL, -1, -1) == IDOK;
}
}  // namespace

void ShowGroupLatchMenu(HWND window) {
  // Read before the menu opens, because the key may be up again by the time an entry is chosen.
  const int shiftAtOpen = IsKeyDown(VK_SHIFT);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  HMENU menu = CreatePopupMenu();
  char text[96];
  for (int n = 1; n <= GROUP_COUNT; ++n) {
    std::snprintf(text, sizeof(text), "Group %02u: %.47s", static_cast<unsigned>(n), gGroupNames[n - 1]);
    AppendMenu(menu, MF_STRING, ID_GROUP + n - 1, text);
  }
  for (int n = 1; n <= GROUP_COUNT; ++n) {
    std::snprintf(text, sizeof(text), "Latch %02u: %.47s", static_cast<unsigned>(n), gLatchNames[n - 1]);
    // MF_MENUBARBREAK on the first latch starts a new column, so groups and latches stand side by
    // side.
    AppendMenu(menu, MF_STRING | (n == 1 ? MF_MENUBARBREAK : 0), ID_LATCH + n - 1, text);
  }
  AppendMenu(menu, MF_STRING | MF_MENUBARBREAK, ID_SELECT_ALL, "Select All");
  AppendMenu(menu, MF_STRING, ID_SELECT_ALL + 2, "Select All Inputs");
  AppendMenu(menu, MF_STRING, ID_SELECT_ALL + 4, "Select All Returns");
  AppendMenu(menu, MF_STRING, ID_SELECT_ALL + 6, "Select All Outputs");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, ID_CLEAR_GROUPS, "Clear All Groups");
  AppendMenu(menu, MF_STRING, ID_CLEAR_LATCHES, "Clear All Latches");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  const int chosen = TrackModelPopup(menu, cursor.x + 30, cursor.y + 20, window);
  RunGroupLatchCommand(chosen, shiftAtOpen);
}

// The select ids are two apart: 13604 gives 4 / 2 = 2, the returns, while an odd id such as 13603
// is rejected. An id outside all ranges does nothing.
void RunGroupLatchCommand(int id, int shiftAtOpen) {
  if (id >= ID_SELECT_ALL && id <= ID_SELECT_ALL + 6 && (id - ID_SELECT_ALL) % 2 == 0) {
    SelectAllOfKind((id - ID_SELECT_ALL) / 2);
  } else if (id == ID_CLEAR_GROUPS) {
    ClearAllGroups(1);
  } else if (id == ID_CLEAR_LATCHES) {
    ClearAllLatches(1);
  } else if (id >= ID_GROUP && id < ID_GROUP + GROUP_COUNT) {
    // Shift held when the menu opened still stores, even if released before the click.
    if (shiftAtOpen) gShiftLatch = 1;
    ClickGroup(id - ID_GROUP);
  } else if (id >= ID_LATCH && id < ID_LATCH + GROUP_COUNT) {
    ClickLatch(id - ID_LATCH);
  }
}

void ClickGroup(int group) {
  if (group < 0 || group >= GROUP_COUNT) return;
  if (IsKeyDown(VK_SHIFT)) {
    StoreMembers(gGroups[group], 1);
    if (!AskName("Enter Group Name...", gGroupNames[group])) return;
    SendSet(group, gGroups[group], gGroupNames[group], NM_SET_GROUP_REQ, NM_SET_GROUP);
    return;
  }
  SelectMembers(gGroups[group]);
}

void ClickLatch(int latch) {
  if (latch < 0 || latch >= GROUP_COUNT) return;
  // Shift is tested before Alt, so with both held the latch is stored with 1.
  if (IsKeyDown(VK_SHIFT)) {
    StoreMembers(gLatches[latch], 1);
    if (!AskName("Enter Latch Name...", gLatchNames[latch])) return;
    SendSet(latch, gLatches[latch], gLatchNames[latch], NM_SET_LATCH_REQ, NM_SET_LATCH);
    return;
  }
  if (IsKeyDown(VK_MENU)) {
    gAltTapped = 0;
    StoreMembers(gLatches[latch], 2);
    if (!AskName("Enter Latch Name...", gLatchNames[latch])) return;
    char* name = gLatchNames[latch];
    // The limit is the room left before the terminator, so a long name gets a shortened mark
    // instead of overflowing: with 3 characters free, 3 of the mark's 8 are added. This comes
    // before SendSet so that the sent name carries the mark.
    std::strncat(name, kAltMark, GROUP_NAME_CHARS - 1 - std::strlen(name));
    SendSet(latch, gLatches[latch], gLatchNames[latch], NM_SET_LATCH_REQ, NM_SET_LATCH);
    return;
  }
  SelectMembers(gLatches[latch]);
}

// The question appears only when confirm is exactly 1; ClearGroupsAndLatches passes 0 to clear
// without asking.
void ClearAllGroups(int confirm) {
  if (confirm == 1 && !Confirm("Clear All Mixer Groups?\nAre You Sure?")) return;
  std::memset(gGroups, 0, sizeof(gGroups));
  std::memset(gGroupNames, 0, sizeof(gGroupNames));
}

void ClearAllLatches(int confirm) {
  if (confirm == 1 && !Confirm("Clear All Mixer Latches?\nAre You Sure?")) return;
  std::memset(gLatches, 0, sizeof(gLatches));
  std::memset(gLatchNames, 0, sizeof(gLatchNames));
}

void ClearGroupsAndLatches() {
  ClearAllGroups(0);
  ClearAllLatches(0);
}
