// Channel memory cells: a channel's settings, or one section of them, stored in one of eight
// cells and recalled onto the same channel, another of its kind or the gang; the channel's
// memory popup; clearing a channel to its defaults; the FOH signal-flow menus.
#include <cstdio>
#include <cstring>
#include <new>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Copies a channel's parameter words and effect patches into a cell and writes them back to one
// channel or a whole gang. Storing packs the effect states one after another into the cell's
// buffer, which AllocMemoryCellBuffers must have provided; without it the effects are kept but not
// their states. Recall checks the channel kind, builds the gang, sets an undo point and then
// writes word by word, so that views and control outputs follow. The popup encodes section and
// cell in its command ids, and the signal-flow menus at the end switch per-input flags.
MemoryCell gMemoryCells[MEMORY_CELLS];
// Shared buffer that receives an effect's state before its size is known to fit in the cell.
uint8_t* gCellScratch = nullptr;

namespace {
struct WordRange {
  // Both ends are included, so {13, 14} covers two words.
  int first, last;  // -1: the kind has no words for the section
};
// [section][kind]
constexpr WordRange kSectionWords[5][CHANNEL_KIND_COUNT] = {
    {{0, PARAM_COUNT - 1}, {0, PARAM_COUNT - 1}, {0, PARAM_COUNT - 1}},
    {{5, 25}, {-1, -1}, {-1, -1}},
    {{26, 42}, {-1, -1}, {-1, -1}},
    {{43, 44}, {13, 14}, {1, 2}},
    {{45, 74}, {0, 7}, {-1, -1}},
};

// These words stay as they are on the target during a recall, although storing a section that
// contains them does copy them. The kind must be known first, since a word number means something
// different for each kind.
bool NeverRecalled(int kind, int word) {
  switch (kind) {
    case CK_INPUT: return word == CP_IN_SOURCE || word == CP_IN_MODE || word == CP_IN_SOLO;
    case CK_RETURN: return word == CP_AUXM_DEST || word == CP_RTN_SOURCE || word == CP_RTN_MODE || word == CP_RTN_SOLO;
    default: return word == CP_OUT_DEST || word == CP_OUT_SOLO;
  }
}

int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

// Guards the index into kSectionWords, and relies on MS_ALL being the lowest section value and
// MS_AUX the highest.
bool ValidSection(int section) { return section >= MS_ALL && section <= MS_AUX; }

bool HasFx(int section) { return section == MS_ALL || section == MS_FX; }

void Warn(const char* text) { ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1); }

// Called for the pre patch and then the post patch with the same count, so both share one list and
// one state buffer.
void AppendPatchToCell(MemoryCell& cell, int& count, const FxPatch& patch, int isPost) {
  for (int s = 0; s < FX_PATCH_SLOTS && count < CELL_FX_ENTRIES; ++s) {
    const FxSlot& slot = patch.slot[s];
    // A choice of -1 ends the patch, while any other choice out of range is passed over and the
    // next slot is still read.
    if (slot.choice == -1) break;
    if (slot.choice < 0 || slot.choice >= FX_UNAVAILABLE) continue;
    CellFxEntry& e = cell.fx[count++];
    // The offset starts at -1, meaning no state. If a test below fails, the effect stays in the
    // cell and is recalled without a stored state.
    e = CellFxEntry{slot.choice, isPost, -1};
    if (gNetworkMode == NET_MODE_REMOTE || gCellScratch == nullptr || cell.state == nullptr) continue;
    const int32_t n = GetFxState(slot.choice, gCellScratch, slot.instance, nullptr,
                                 static_cast<int32_t>(CELL_STATE_BYTES));
    // The sign is tested before the cast, as a negative size would turn into a huge unsigned one.
    if (n <= 0 || static_cast<uint32_t>(n) > CELL_STATE_BYTES) continue;
    // Each state takes 4 bytes for its length plus its data. With stateUsed 0 and a state of 100
    // bytes, the data starts at 4 and the next entry gets offset 104. One that does not fit is
    // left out, but a smaller one after it may still go in.
    if (cell.stateUsed + 4 + static_cast<uint32_t>(n) > CELL_STATE_BYTES) continue;
    e.stateOffset = static_cast<int32_t>(cell.stateUsed);
    std::memcpy(cell.state + cell.stateUsed, &n, 4);
    std::memcpy(cell.state + cell.stateUsed + 4, gCellScratch, static_cast<size_t>(n));
    cell.stateUsed += 4 + static_cast<uint32_t>(n);
  }
}

// Tells the recall whether a written word affects routing; output channels have no such word here.
bool IsRoutingWordOf(int kind, int word) {
  if (kind == CK_INPUT) return (word >= CP_IN_ASSIGN_OUT1 && word <= CP_IN_ASSIGN_OUT24) || word == CP_IN_XY_IN || word == CP_IN_DISABLE;
  if (kind == CK_RETURN) return (word >= CP_RTN_ASSIGN_OUT1 && word <= CP_RTN_ASSIGN_OUT24) || word == CP_RTN_XY_IN;
  return false;
}

void RecallFx(const MemoryCell& cell, int target) {
  const int m = Mixer();
  // Both patches are emptied first, so the cell's effects replace the target's instead of being
  // added behind them.
  ClearPrePatch(m, target, 1);
  ClearPostPatch(m, target, 1);
  for (int i = 0; i < CELL_FX_ENTRIES && cell.fx[i].choice != -1; ++i) {
    const CellFxEntry& e = cell.fx[i];
    // Appending yields a new instance for this target, and the stored state has to go to that one,
    // not to the instance it was read from.
    const int32_t instance = e.isPost ? AppendPostFx(m, target, e.choice) : AppendPreFx(m, target, e.choice);
    if (instance < 0 || e.stateOffset < 0 || cell.state == nullptr) continue;
    int32_t n = 0;
    // Copied with memcpy because the offset depends on the sizes of earlier states and may not be
    // aligned for an int32_t.
    std::memcpy(&n, cell.state + e.stateOffset, 4);
    const uint8_t* data = cell.state + e.stateOffset + 4;
    SetFxState(e.choice, data, n, instance);
    gNetArgs.A = e.choice;
    gNetArgs.B = instance;
    gNetArgs.C = n;
    gNetArgs.S = data;
    if (gNetworkMode == NET_MODE_HOST && gNetConnected) SendToRemotes(NM_FX_STATE, 0, NET_DEST_ALL, 0);
    else if (gNetworkMode == NET_MODE_REMOTE) SendToHost(NM_FX_STATE_REQ);
  }
  // The patch lists are refreshed only when the target is the channel on the hot strip.
  if (target == gStripOrder[m][gHotStrip]) RefreshFxPatchLists(target);
}

// The channels a gang-wide operation acts on: the gang's members of a kind, or the channel.
int GangTargets(int channel, int kind, bool useGang, int* targets) {
  int count = 0;
  // An empty gang falls back to the channel itself, so callers can ask for the gang without
  // testing it first.
  if (useGang && gGangCount > 0) {
    for (int i = 0; i < gGangCount && i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
      const int strip = gGangList[i];
      if (strip < 0 || strip >= CHANNEL_COUNT) continue;
      const int c = gStripOrder[Mixer()][strip];
      // The gang holds strip positions, so each is turned back into a channel through the strip
      // order. A negative kind accepts channels of every kind.
      if (c >= 0 && c < CHANNEL_COUNT && (kind < 0 || gChannelKind[c] == kind)) targets[count++] = c;
    }
  } else {
    targets[count++] = channel;
  }
  return count;
}
}  // namespace

// Returns 0 when every buffer exists and 5 when an allocation fails. Buffers already obtained are
// kept, so a repeated call allocates just those still missing.
int32_t AllocMemoryCellBuffers() {
  for (MemoryCell& cell : gMemoryCells) {
    if (cell.state == nullptr) cell.state = new (std::nothrow) uint8_t[CELL_STATE_BYTES];
    if (cell.state == nullptr) return 5;
  }
  if (gCellScratch == nullptr) gCellScratch = new (std::nothrow) uint8_t[CELL_STATE_BYTES];
  return gCellScratch != nullptr ? 0 : 5;
}

void FreeMemoryCellBuffers() {
  for (MemoryCell& cell : gMemoryCells) {
    delete[] cell.state;
    // Nulling the pointer lets this run twice without harm and lets AllocMemoryCellBuffers
    // allocate again.
    cell.state = nullptr;
    cell.stateUsed = 0;
  }
  delete[] gCellScratch;
  gCellScratch = nullptr;
}

// Every cell becomes an input cell with the FOH input defaults and no effects; the state buffers
// stay allocated.
void ResetMemoryCells() {
  for (MemoryCell& cell : gMemoryCells) {
    CopyDwords(cell.params, gDefaultParams[DEFAULT_FOH][CK_INPUT], sizeof(ChannelRecord));
    cell.kind = CK_INPUT;
    cell.fx[0].choice = -1;
    cell.stateUsed = 0;
  }
}

void StoreToMemoryCell(int channel, int cellIndex, int section) {
  if (channel < 0 || channel >= CHANNEL_COUNT || cellIndex < 0 || cellIndex >= MEMORY_CELLS || !ValidSection(section)) return;
  const int kind = gChannelKind[channel];
  const WordRange r = kSectionWords[section][kind];
  // Leaves before the cell is touched, so a section the channel kind lacks does not alter the cell
  // or its kind.
  if (r.first < 0) return;
  MemoryCell& cell = gMemoryCells[cellIndex];
  // Just the words of the section are overwritten; the cell keeps its other words.
  for (int w = r.first; w <= r.last; ++w) cell.params[w] = gChannelParams[Mixer()][channel][w];
  cell.kind = kind;
  if (!HasFx(section)) return;
  int count = 0;
  // Rewinding the buffer drops the states of the effects stored before, whose entries are
  // rewritten from the start as well.
  cell.stateUsed = 0;
  AppendPatchToCell(cell, count, gFxPrePatches[Mixer()][channel], 0);
  AppendPatchToCell(cell, count, gFxPostPatches[Mixer()][channel], 1);
  cell.fx[count].choice = -1;
}

void RecallFromMemoryCell(int channel, int cellIndex, int section, int useGang) {
  if (channel < 0 || channel >= CHANNEL_COUNT || cellIndex < 0 || cellIndex >= MEMORY_CELLS || !ValidSection(section)) return;
  const MemoryCell& cell = gMemoryCells[cellIndex];
  // Word numbers differ in meaning between kinds, so a cell is recalled only onto a channel of its
  // own kind.
  if (cell.kind != gChannelKind[channel]) {
    static const char* const kMismatch[CHANNEL_KIND_COUNT] = {
        "Channel Type Mismatch!\nCurrent Cell Is An Input Chan", "Channel Type Mismatch!\nCurrent Cell Is A Return Chan",
        "Channel Type Mismatch!\nCurrent Cell Is An Output Chan"};
    Warn(kMismatch[cell.kind >= 0 && cell.kind < CHANNEL_KIND_COUNT ? cell.kind : 0]);
    return;
  }
  // Has to come before GangTargets, which reads the list built here. Without useGang that list is
  // ignored and the channel alone is the target.
  if (useGang) BuildGangList(channel);
  const WordRange r = kSectionWords[section][cell.kind];
  if (r.first < 0) return;
  std::snprintf(gUndoPointName, sizeof(gUndoPointName), "%s", "_Recall-From-Mem-Cell");
  // Taken before the first write, so that the undo point holds the state ahead of the recall.
  AddUndoPoint(0, 0);
  int targets[CHANNEL_COUNT];
  const int count = GangTargets(channel, cell.kind, useGang != 0, targets);
  const int m = Mixer();
  bool routing = false;
  for (int t = 0; t < count; ++t) {
    const int target = targets[t];
    const int strip = ChannelToStrip(m, target);
    // Takes every recalled word the same way: clamped for the target, stored, redrawn and sent to
    // the control output.
    auto write = [&](int w) {
      // Words from a cell (or a template file) are brought into the target's domain.
      const int32_t value = ClampParamWord(m, target, w, cell.params[w]);
      SetChannelParam(m, target, w, value, 0);
      RedrawParamInAllViews(strip, w);
      PostControlOut(m, target, w, value);
      routing = routing || IsRoutingWordOf(cell.kind, w);
    };
    // For this section the word is written ahead of the others, and the loop below skips it so
    // that it is not written twice.
    if (section == MS_DYN) write(CP_IN_GATE_REVERSE);
    for (int w = r.first; w <= r.last; ++w) {
      if (NeverRecalled(cell.kind, w) || (section == MS_DYN && w == CP_IN_GATE_REVERSE)) continue;
      write(w);
    }
    if (HasFx(section)) RecallFx(cell, target);
  }
  // Raised once after all targets, and only if at least one routing word was written.
  if (routing) gRoutingChanged = 1;
  gSessionModified = 1;
}

void ClearChannel(int channel) {
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  // Built before the question, because the wording depends on whether a gang will be cleared.
  BuildGangList(channel);
  const char* text = gGangCount > 0 ? "Clear Selected Mixer Channels!\nAre You Sure?" : "Clear Current Mixer Channel!\nAre You Sure?";
  if (ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_QUESTION_BOX, MBB_YES_NO, -1, -1) != IDYES) return;
  int targets[CHANNEL_COUNT];
  const int count = GangTargets(channel, -1, true, targets);
  const int m = Mixer();
  for (int t = 0; t < count; ++t) {
    const int c = targets[t];
    const int strip = ChannelToStrip(m, c);
    // The FOH mixer has its own set of defaults and all other mixers share the second one; within
    // a set the channel kind picks the record.
    const int32_t* def = gDefaultParams[m == MIXER_FOH ? DEFAULT_FOH : DEFAULT_MON][gChannelKind[c]];
    for (int w = 0; w < PARAM_COUNT; ++w) {
      SetChannelParam(m, c, w, def[w], 0);
      RedrawParamInAllViews(strip, w);
      PostControlOut(m, c, w, def[w]);
    }
    ClearPrePatch(m, c, 1);
    ClearPostPatch(m, c, 1);
  }
  // Unlike a recall, the loop above also overwrites the solo words, so the solo counters have to
  // be brought back in line.
  ResetSoloCounters();
  gRoutingChanged = 1;
  gSessionModified = 1;
}

// ---- The channel's memory popup -------------------------------------------------------------

namespace {
constexpr int ID_STORE = 19400;   // + 10 x section group (Eq, Dyn, Fx, Aux, All) + cell
constexpr int ID_RECALL = 19500;  // same groups
constexpr int ID_SAVE_FILE = 19550, ID_LOAD_FILE = 19560, ID_CLEAR = 19570, ID_LABEL_COLOR = 19572;
constexpr int ID_CHANNEL_TO_FILE = 19580, ID_FILE_TO_CHANNEL = 19582, ID_FILE_TO_SELECTED = 19584;
// Must keep the order of the id groups, as the tens digit of a command id is the index here.
constexpr int kGroupSection[5] = {MS_EQ, MS_DYN, MS_FX, MS_AUX, MS_ALL};

HMENU CellSubmenu(int base, bool recall) {
  static const char* const kKind[CHANNEL_KIND_COUNT] = {"{Input Chan}", "{Return Chan}", "{Output Chan}"};
  HMENU sub = CreatePopupMenu();
  char text[48];
  for (int c = 0; c < MEMORY_CELLS; ++c) {
    // The kind is limited to the table's range, and anything outside it is shown as an input.
    const int kind = gMemoryCells[c].kind >= 0 && gMemoryCells[c].kind < CHANNEL_KIND_COUNT ? gMemoryCells[c].kind : 0;
    if (recall) std::snprintf(text, sizeof(text), "Cell %02u - %s", static_cast<unsigned>(c), kKind[kind]);
    else std::snprintf(text, sizeof(text), "Cell %02u", static_cast<unsigned>(c));
    AppendMenu(sub, MF_STRING, base + c, text);
  }
  return sub;
}

void AddCells(HMENU menu, const char* text, int base, bool recall) {
  // With MF_POPUP the id argument of AppendMenu carries the submenu's handle, hence the cast.
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CellSubmenu(base, recall)), text);
}
}  // namespace

void ShowChannelMemoryMenu(HWND view) {
  const int channel = gEditChannel;
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  HMENU menu = CreatePopupMenu();
  AddCells(menu, "Store Eq To Memory", ID_STORE, false);
  AddCells(menu, "Store Dyn To Memory", ID_STORE + 10, false);
  AddCells(menu, "Store Fx To Memory", ID_STORE + 20, false);
  AddCells(menu, "Store Aux To Memory", ID_STORE + 30, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddCells(menu, "Store All To Memory", ID_STORE + 40, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddCells(menu, "Recall Eq From Memory", ID_RECALL, true);
  AddCells(menu, "Recall Dyn From Memory", ID_RECALL + 10, true);
  AddCells(menu, "Recall Fx From Memory", ID_RECALL + 20, true);
  AddCells(menu, "Recall Aux From Memory", ID_RECALL + 30, true);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddCells(menu, "Recall All From Memory", ID_RECALL + 40, true);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddCells(menu, "Save All To File From Memory", ID_SAVE_FILE, false);
  AddCells(menu, "Load All From File To Memory", ID_LOAD_FILE, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, ID_CHANNEL_TO_FILE, "Store All From Channel To File");
  AppendMenu(menu, MF_STRING, ID_FILE_TO_CHANNEL, "Recall All From File To Channel");
  AppendMenu(menu, MF_STRING, ID_FILE_TO_SELECTED, "Recall All From File And Duplicate To Selected Channels");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, ID_CLEAR, "Clear Current Channel");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, ID_LABEL_COLOR, "Set Channel Label Color");
  // Positions count separators too: 0 and 1 are storing Eq and Dyn, 7 and 8 recalling them, and
  // for outputs 3 and 10 are Aux. Inserting a menu entry above any of these means changing the
  // numbers.
  static constexpr int kReturnGrey[] = {0, 1, 7, 8};
  static constexpr int kOutputGrey[] = {0, 1, 3, 7, 8, 10};
  if (gChannelKind[channel] == CK_RETURN)
    for (int p : kReturnGrey) EnableMenuItem(menu, static_cast<UINT>(p), MF_BYPOSITION | MF_GRAYED);
  if (gChannelKind[channel] == CK_OUTPUT)
    for (int p : kOutputGrey) EnableMenuItem(menu, static_cast<UINT>(p), MF_BYPOSITION | MF_GRAYED);
  RunChannelMemoryCommand(channel, TrackModelPopup(menu, cursor.x + 30, cursor.y + 30, view));
}

// Ids split into tens for the section and units for the cell: 19423 less 19400 is 23, so cell 3
// and group 2, which is MS_FX. Units beyond the last cell match nothing.
void RunChannelMemoryCommand(int channel, int id) {
  if (id >= ID_STORE && id < ID_STORE + 50 && (id - ID_STORE) % 10 < MEMORY_CELLS) {
    StoreToMemoryCell(channel, (id - ID_STORE) % 10, kGroupSection[(id - ID_STORE) / 10]);
  } else if (id >= ID_RECALL && id < ID_RECALL + 50 && (id - ID_RECALL) % 10 < MEMORY_CELLS) {
    RecallFromMemoryCell(channel, (id - ID_RECALL) % 10, kGroupSection[(id - ID_RECALL) / 10], 1);
  } else if (id >= ID_SAVE_FILE && id < ID_SAVE_FILE + MEMORY_CELLS) {
    SaveMemoryCellFile(channel, id - ID_SAVE_FILE, 1);
  } else if (id >= ID_LOAD_FILE && id < ID_LOAD_FILE + MEMORY_CELLS) {
    LoadMemoryCellFile(channel, id - ID_LOAD_FILE, 1);
  } else if (id == ID_CLEAR) {
    ClearChannel(channel);
  } else if (id == ID_LABEL_COLOR) {
    OpenLabelColorPicker(channel);
  } else if (id == ID_CHANNEL_TO_FILE) {
    StoreChannelToFile(channel);
  } else if (id == ID_FILE_TO_CHANNEL) {
    RecallFileToChannel(channel);
  } else if (id == ID_FILE_TO_SELECTED) {
    // Goes by way of cell 0: the file is loaded there and, if that returns 0, recalled onto the
    // gang, so the cell's earlier content is not kept.
    if (LoadMemoryCellFile(channel, 0, 1) == 0) RecallFromMemoryCell(channel, 0, MS_ALL, 1);
  }
}

// ---- FOH signal-flow menus ----------------------------------------------------------------

static void RunSignalFlowMenu(int32_t* flags, const char* title, int32_t request, int32_t message) {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // The menu is rebuilt after each choice so that the check marks show the current flags, and it
  // opens at the same place until the choice is not an input.
  for (;;) {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 10000, title);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    char text[64];
    for (int n = 1; n <= SIGNAL_FLOW_INPUTS; ++n) {
      const char* label = gChannelLabels[Mixer()][n - 1];
      if (label[0] != '\0') std::snprintf(text, sizeof(text), "[Input %.02u] - %.23s", static_cast<unsigned>(n), label);
      else std::snprintf(text, sizeof(text), "[Input %.02u]", static_cast<unsigned>(n));
      UINT f = MF_STRING | (flags[n - 1] ? MF_CHECKED : 0);
      // Starts a new column after every 32 inputs, that is at input 33, 65 and so on.
      if (n > 1 && (n - 1) % 32 == 0) f |= MF_MENUBARBREAK;
      AppendMenu(menu, f, 10000 + n, text);
    }
    const int id = TrackModelPopup(menu, cursor.x, cursor.y, gMainWindow);
    // The title's own id, 10000, also ends the loop. Input ids begin at 10001, so 10005 stands for
    // input 5 at index 4.
    if (id <= 10000 || id > 10000 + SIGNAL_FLOW_INPUTS) return;
    const int input = id - 10001;
    // With Ctrl every input takes the new value of the one clicked; they are not flipped one by
    // one.
    const int32_t value = flags[input] ? 0 : 1;
    const int all = IsKeyDown(VK_CONTROL);
    gNetArgs.A = input;
    gNetArgs.B = value;
    gNetArgs.C = all;
    if (gNetworkMode == NET_MODE_REMOTE) {
      SendToHost(request);
      // A remote leaves its own flags alone here and just asks the host for the change.
      continue;
    }
    if (all)
      for (int i = 0; i < SIGNAL_FLOW_INPUTS; ++i) flags[i] = value;
    else
      flags[input] = value;
    if (gNetworkMode == NET_MODE_HOST && gNetConnected) SendToRemotes(message, 0, NET_DEST_ALL, 0);
  }
}

void ShowPreFxRoutingMenu() {
  RunSignalFlowMenu(gPreFxBeforeEqDyn, "Pre-Fx Patch Routed Before Eq / Dyn", NM_SET_PRE_FX_ROUTING_REQ, NM_SET_PRE_FX_ROUTING);
}

void ShowDynBeforeEqMenu() {
  RunSignalFlowMenu(gDynBeforeEq, "Dyn Routed Before Eq", NM_SET_DYN_ROUTING_REQ, NM_SET_DYN_ROUTING);
}
