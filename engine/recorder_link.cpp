// The recorder link: one shared mapping for audio and settings, one registered message for
// commands, with the companion recorder program.
//
// Sections: STATE - MAPPING - CHECKED READS - COMMANDS TO THE RECORDER - EXPORT - IMPORT -
// COMMANDS FROM THE RECORDER - AUDIO - MENU ACTIONS
//
// The recorder writes the header while the console reads it, and may write anything. Every word
// it writes is read once and checked before use: area indices against their group, positions
// against the block grid and the area, counts against the console's, texts for their NUL. Area
// offsets are computed here and never read back from the header.
#include <atomic>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "engine/mix/mix.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

// ============================================================================================
// STATE
// ============================================================================================
const char* const LINK_MAPPING_NAME = "KuvSharedMemMapName";
const char* gLinkMappingName = "KuvSharedMemMapName";
HANDLE gLinkMapping = nullptr;
std::atomic<LinkHeader*> gLinkHeader{nullptr};
uint32_t gLinkMappingBytes = 0;
std::atomic<int32_t> gLinkAreaCounts[3] = {0, 0, 0};
int32_t (*gLinkFindSceneHook)(const char* name) = nullptr;

namespace {

// Engine threads inside a link copy; the UI thread waits for them before unmapping. The flag, the
// header pointer and this count are sequentially consistent: an engine use raises the count and
// then reads the pointer, a close clears the pointer and then reads the count, so either the close
// sees the use and waits, or the use sees no link.
std::atomic<int32_t> sLinkBusy{0};

// Views a close could not wait out stay mapped until a later close finds the engine outside.
constexpr int LINK_RETIRED_VIEWS = 8;
constexpr int LINK_DRAIN_WAIT_MS = 2000;
struct RetiredView {
  void* base;
};
RetiredView sRetired[LINK_RETIRED_VIEWS] = {};

struct LinkAreaGroups {
  int32_t channels, record, linkIn, linkOut;
};
constexpr LinkAreaGroups kLinkGroups[] = {
    {24, 24, 36, 12}, {40, 40, 48, 12}, {48, 48, 72, 24}, {80, 80, 120, 24}, {120, 120, 120, 24},
};

constexpr int LINK_INPUTS = 120, LINK_RETURNS = 6, LINK_OUTPUTS = 24, LINK_PARAMS = 120;
constexpr int LINK_FIRST_RETURN = 120, LINK_FIRST_OUTPUT = 126;
constexpr int LINK_FLAGS = 256;
constexpr int32_t LINK_EXPORT_BYTES = CHANNEL_COUNT * PARAM_COUNT * 4;

// Import parameter maps: recorder parameters first..last go to console parameters from the
// input, return and output columns (-1: not imported).
struct ImportRange {
  int first, last, input, ret, output;
};
constexpr ImportRange kImportRanges[] = {
    {0, 2, 0, 0, 0},       {3, 3, 3, 3, -1},       {4, 27, 4, 4, 4},        {28, 33, 28, 28, 40},
    {34, 38, 35, 34, 48},  {39, 40, 40, 51, 46},   {41, 41, 42, 53, -1},    {42, 49, 43, 62, -1},
    {50, 57, 51, 54, -1},  {58, 97, 59, -1, -1},   {98, 100, 111, -1, -1},  {101, 108, 122, -1, -1},
    {109, 109, 34, -1, -1}, {110, 117, 114, -1, -1}, {118, 119, -1, -1, -1},
};

// kind 0 input, 1 return, 2 output
int32_t ImportedParam(int kind, int l) {
  for (const ImportRange& r : kImportRanges) {
    if (l < r.first || l > r.last) continue;
    const int base = kind == 0 ? r.input : kind == 1 ? r.ret : r.output;
    return base < 0 ? -1 : base + (l - r.first);
  }
  return -1;
}

// ============================================================================================
// CHECKED READS
// ============================================================================================
template <typename T>
T Peer(const T& word) {
  return __atomic_load_n(&word, __ATOMIC_RELAXED);
}

// One use of the link by a thread: the view and its area counts, read once.
struct LinkSnapshot {
  LinkHeader* header = nullptr;
  int32_t counts[3] = {0, 0, 0};
  char* Base() const { return reinterpret_cast<char*>(header); }
  uint32_t AreaOffset(int group, int32_t index) const {
    uint32_t first = 0;
    for (int g = 0; g < group; ++g) first += (uint32_t)counts[g];
    return LINK_HEADER_BYTES + (first + (uint32_t)index) * LINK_AREA_BYTES;
  }
  // An area index from a map entry, -1 unless it names an area of its group.
  int32_t CheckedArea(int group, int32_t index) const {
    return index >= 0 && index < counts[group] ? index : -1;
  }
};

// The UI thread's view (only the UI thread unmaps, so it may use it without the count).
LinkSnapshot UiLink() {
  LinkSnapshot s;
  s.header = gLinkHeader.load();
  for (int g = 0; g < 3; ++g) s.counts[g] = gLinkAreaCounts[g].load();
  return s;
}

// A ring position for a block of `bytes`, or UINT32_MAX when off the grid or past the area.
uint32_t CheckedPos(uint32_t pos, uint32_t bytes) {
  if (bytes == 0 || pos % bytes != 0 || pos > LINK_AREA_BYTES - bytes) return UINT32_MAX;
  return pos;
}

// Holds off the unmapping while an engine thread copies. The counts are read after the pointer and
// kept only when the pointer is still the same, so they belong to that view.
struct LinkUse : LinkSnapshot {
  bool ok = false;
  LinkUse() {
    sLinkBusy.fetch_add(1);
    header = gLinkHeader.load();
    if (!header || !gLinkActive.load()) return;
    for (int g = 0; g < 3; ++g) counts[g] = gLinkAreaCounts[g].load();
    ok = gLinkHeader.load() == header;
  }
  ~LinkUse() { sLinkBusy.fetch_sub(1); }
  LinkUse(const LinkUse&) = delete;
  LinkUse& operator=(const LinkUse&) = delete;
};

// ============================================================================================
// MAPPING
// ============================================================================================
void SetLinkMenuItem(bool active) {
  if (!gMainWindow) return;
  if (HMENU menu = GetMenu(gMainWindow)) {
    EnableMenuItem(menu, 40375, MF_BYCOMMAND | (active ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar(gMainWindow);
  }
}

bool WaitForLinkUsers(int ms) {
  for (int i = 0; sLinkBusy.load() != 0; ++i) {
    if (i >= ms) return false;
    Sleep(1);
  }
  return true;
}

void UnmapRetiredViews() {
  for (RetiredView& r : sRetired)
    if (r.base) UnmapViewOfFile(r.base), r.base = nullptr;
}

void CloseLinkSide() {
  if (!gLinkActive.load() && !gLinkMapping) return;
  gLinkActive.store(0);
  LinkHeader* view = gLinkHeader.exchange(nullptr);
  if (WaitForLinkUsers(LINK_DRAIN_WAIT_MS)) {
    UnmapRetiredViews();
    if (view) UnmapViewOfFile(view);
  } else if (view) {
    // An engine thread is still inside a copy: the view stays mapped rather than pulled from under
    // it (kept for a later close, or for the process's life when the table is full).
    for (RetiredView& r : sRetired)
      if (!r.base) {
        r.base = view;
        break;
      }
  }
  if (gLinkMapping) CloseHandle(gLinkMapping);
  gLinkMapping = nullptr;
  gLinkMappingBytes = 0;
  SetLinkMenuItem(false);
}

int32_t CreateLink(int32_t channels) {
  CloseLinkSide();
  const uint32_t bytes = LinkMappingBytes(channels);
  if (bytes == 0) return -1;
  HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, SEC_COMMIT | SEC_NOCACHE | PAGE_READWRITE, 0, bytes,
                               gLinkMappingName);
  if (!h) return -1;
  auto* view = static_cast<LinkHeader*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, bytes));
  if (!view) {  // a section that cannot be mapped is not used
    CloseHandle(h);
    return -1;
  }
  for (const LinkAreaGroups& g : kLinkGroups) {
    if (g.channels != channels) continue;
    gLinkAreaCounts[0].store(g.record);
    gLinkAreaCounts[1].store(g.linkIn);
    gLinkAreaCounts[2].store(g.linkOut);
  }
  gLinkMapping = h;
  gLinkMappingBytes = bytes;
  LinkSnapshot link = UiLink();
  link.header = view;
  for (int i = 0; i < LINK_MAP_ENTRIES; ++i) {
    view->recordMap[i] = view->linkInputMap[i] = view->linkOutputMap[i] = -1;
    view->recordAreaOffset[i] = i < link.counts[0] ? link.AreaOffset(0, i) : 0;
    view->linkInputAreaOffset[i] = i < link.counts[1] ? link.AreaOffset(1, i) : 0;
    view->linkOutputAreaOffset[i] = i < link.counts[2] ? link.AreaOffset(2, i) : 0;
  }
  view->recording = view->playing = view->recordPos = view->unused3380 = 0;
  view->playFillPos = view->playPos = 0;
  view->recordRingSize = view->playRingSize = LINK_AREA_BYTES;
  gLinkHeader.store(view);
  gLinkActive.store(1);
  SetLinkMenuItem(true);
  return 0;
}

// ============================================================================================
// EXPORT
// ============================================================================================
int32_t ExportLinkMixer() {
  const LinkSnapshot link = UiLink();
  LinkHeader* h = link.header;
  char* base = link.Base();
  memcpy(base + link.AreaOffset(0, 0), gStoredParams[0], LINK_EXPORT_BYTES);
  memcpy(base + link.AreaOffset(0, 2), gChannelLabels[0], sizeof gChannelLabels[0]);
  memcpy(base + link.AreaOffset(0, 4), gStripOrder[0], sizeof gStripOrder[0]);
  auto* pairs = reinterpret_cast<int32_t*>(base + link.AreaOffset(2, 0));
  int n = 0;
  for (int ch = 0; ch < LINK_INPUTS; ++ch) {
    if (gStoredParams[0][ch][CP_IN_DISABLE] != 0 || gStoredParams[0][ch][CP_IN_SOURCE] == 0) continue;
    if (gSelectionCount > 0 && !gSelection[0][ch]) continue;
    pairs[n++] = ch;
    pairs[n++] = gStoredParams[0][ch][CP_IN_SOURCE];
  }
  pairs[n++] = -1;
  pairs[n++] = -1;
  h->result0 = LINK_EXPORT_BYTES;
  h->result1 = LINK_INPUTS;
  h->returnCount = LINK_RETURNS;
  h->outputCount = LINK_OUTPUTS;
  h->labelCount = LABEL_SLOTS;
  h->labelLength = LABEL_CHARS;
  return 0;
}

// ============================================================================================
// IMPORT
// ============================================================================================
void ImportParameter(int ch, int kind, int slotIndex, int p, int32_t value, bool* routing) {
  const int32_t current =
      gEngineRunState == ENG_RUNNING ? gEngineParams[0][ch][p] : gChannelParams[0][ch][p];
  if (kind == 0) {
    if (p == CP_IN_SOURCE) {
      value = 0x1001 + slotIndex;
      *routing = true;
    } else {
      if (value == current) return;
      if ((p == 43 || p == 44) && value == 0) value = 1;
      if ((p >= 75 && p <= 98) || p == 122) *routing = true;
      if (p == 123) return;
    }
  } else if (kind == 1) {
    if (value == current) return;
    if (p == 0 || p == 8 || (p >= 15 && p <= 38) || p == 62) *routing = true;
    if ((p == 13 || p == 14) && value == 0) value = 1;
    if (p == 63) return;
  } else {
    if (value == current) return;
    if ((p == 1 || p == 2) && value == 0) value = 1;
    if (p >= 4 && p <= 46) return;
  }
  value = ClampParamWord(0, ch, p, value);  // words from outside stay inside their domain
  SetChannelParam(0, ch, p, value, 0);
  if (gCurrentMixer == 0) RedrawParamInAllViews(ChannelToStrip(0, ch), p);
  PostControlOut(0, ch, p, value);
}

void CopyLabel(int mixer, int slot, const char* from) {
  char* to = gChannelLabels[mixer][slot];
  memcpy(to, from, 23);
  to[23] = 0;
}

int32_t ImportLinkMixer() {
  const LinkSnapshot link = UiLink();
  LinkHeader* h = link.header;
  const char* base = link.Base();
  const int32_t nIn = Peer(h->result1), nRt = Peer(h->returnCount), nOut = Peer(h->outputCount);
  if (nIn < 0 || nIn > LINK_INPUTS || nRt < 0 || nRt > LINK_RETURNS || nOut < 0 || nOut > LINK_OUTPUTS) return -1;
  const int32_t nAll = nIn + nRt + nOut;

  // 1. Flags by recorder slot from the pair list.
  bool flag[LINK_FLAGS] = {};
  const auto* pairs = reinterpret_cast<const int32_t*>(base + link.AreaOffset(2, 0));
  for (int i = 0; i < LINK_FLAGS; ++i) {
    const int32_t first = Peer(pairs[2 * i]), slot = Peer(pairs[2 * i + 1]);
    if (first == -1) break;
    if (slot >= 0 && slot < LINK_FLAGS) flag[slot] = true;
  }

  // 2. Parameters: one row of 120 words per recorder slot.
  bool routing = false;
  const auto* rows = reinterpret_cast<const int32_t*>(base + link.AreaOffset(0, 0));
  for (int s = 0; s < nAll; ++s) {
    if (!flag[s]) continue;
    int kind, ch;
    if (s < nIn) kind = 0, ch = s;
    else if (s < nIn + nRt) kind = 1, ch = LINK_FIRST_RETURN + (s - nIn);
    else kind = 2, ch = LINK_FIRST_OUTPUT + (s - nIn - nRt);
    for (int l = 0; l < LINK_PARAMS; ++l) {
      const int32_t p = ImportedParam(kind, l);
      if (p >= 0) ImportParameter(ch, kind, s, p, Peer(rows[s * LINK_PARAMS + l]), &routing);
    }
  }
  if (routing) gRoutingChanged = 1;

  // 3. Labels, when they have the console's length.
  if (Peer(h->labelLength) == LABEL_CHARS) {
    int32_t count = Peer(h->labelCount);
    if (count > nIn + 2 * nRt + nOut) count = nIn + 2 * nRt + nOut;
    const char* labels = base + link.AreaOffset(0, 2);
    for (int j = 0; j < count; ++j) {
      int slot = -1;
      bool monToo = true;
      if (j < nIn) slot = j < LINK_INPUTS && flag[j] ? j : -1;
      else if (j < nIn + nRt) slot = flag[LINK_FIRST_RETURN + j - nIn] ? LINK_FIRST_RETURN + j - nIn : -1;
      else if (j < nIn + nRt + nOut) {
        const int o = j - nIn - nRt;
        slot = flag[LINK_FIRST_OUTPUT + o] ? LINK_FIRST_OUTPUT + o : -1;
        monToo = false;
      } else {
        const int r = j - nIn - nRt - nOut;
        slot = flag[LINK_FIRST_RETURN + r] ? 150 + r : -1;
      }
      if (slot < 0) continue;
      char label[LABEL_CHARS];
      memcpy(label, labels + j * LABEL_CHARS, LABEL_CHARS);
      CopyLabel(0, slot, label);
      if (monToo)
        for (int m = 1; m < MIXER_COUNT; ++m) CopyLabel(m, slot, label);
    }
    RedrawChangedInAllViews(1);
  }

  // 4. Strip order in every mixer, then the channels the recorder does not have.
  const auto* order = reinterpret_cast<const int32_t*>(base + link.AreaOffset(0, 4));
  int pos = 0;
  for (int i = 0; i < nAll && pos < CHANNEL_COUNT; ++i, ++pos) {
    const int32_t slot = Peer(order[i]);
    int ch = -1;
    if (slot >= 0 && slot < nIn) ch = slot;
    else if (slot >= nIn && slot < nIn + nRt) ch = LINK_FIRST_RETURN + slot - nIn;
    else if (slot >= nIn + nRt && slot < nAll) ch = LINK_FIRST_OUTPUT + slot - nIn - nRt;
    if (ch >= 0)
      for (int m = 0; m < MIXER_COUNT; ++m) gStripOrder[m][pos] = ch;
  }
  auto fill = [&](int from, int to) {
    for (int ch = from; ch < to && pos < CHANNEL_COUNT; ++ch, ++pos)
      for (int m = 0; m < MIXER_COUNT; ++m) gStripOrder[m][pos] = ch;
  };
  fill(nIn, LINK_INPUTS);
  fill(LINK_FIRST_RETURN + nRt, LINK_FIRST_OUTPUT);
  fill(LINK_FIRST_OUTPUT + nOut, CHANNEL_COUNT);
  RedrawChangedInAllViews(1);
  RefreshViewsAfterOrderChange();
  RefreshControllerStrips(-1, -1, 1);
  if (gNetworkMode == NET_MODE_HOST) {
    gNetArgs.A = -1;  // every mixer: they all carry the imported order
    gNetArgs.S = gStripOrder[0];
    SendToRemotes(NM_SET_CHANNEL_ORDER, 0, NET_DEST_ALL, 0);
  }
  gSessionModified = 1;
  return 0;
}

// ============================================================================================
// COMMANDS FROM THE RECORDER
// ============================================================================================
void LinkLamps(int code, int value) { PostControlOut(gCurrentMixer, 0, code, value); }

}  // namespace

uint32_t LinkMappingBytes(int32_t channels) {
  for (const LinkAreaGroups& g : kLinkGroups)
    if (g.channels == channels) return LINK_HEADER_BYTES + (uint32_t)(g.record + g.linkIn + g.linkOut) * LINK_AREA_BYTES;
  return 0;
}

LRESULT HandleLinkCommand(WPARAM command, LPARAM value) {
  const int32_t arg = (int32_t)value;
  switch ((int32_t)command) {
    case LINK_CREATE: return CreateLink(arg);
    case LINK_CLOSE: CloseLinkSide(); return 0;
    case LINK_NOP: return 0;
    case LINK_SHOW_WINDOW:
      if (gMainWindow) PostMessage(gMainWindow, WMU_ACTIVATE_WINDOW, reinterpret_cast<WPARAM>(gActiveWindow), 0);
      return 0;
    case LINK_IS_ACTIVE: return gLinkActive.load();
  }
  LinkHeader* h = gLinkHeader.load();
  if (!gLinkActive.load() || !h) return 0;
  switch ((int32_t)command) {
    case LINK_GET_INPUT_COUNT: h->result0 = LINK_INPUTS; return 0;
    case LINK_GET_CHANNEL_LABEL: {
      if (arg < 0 || arg >= LABEL_SLOTS) return -1;
      memset(h->text, 0, sizeof h->text);
      memcpy(h->text, gChannelLabels[0][arg], LABEL_CHARS);
      h->text[LABEL_CHARS - 1] = 0;
      return 0;
    }
    case LINK_GET_CHANNEL_SOURCE:
      if (arg < 0 || arg >= CHANNEL_COUNT) return -1;
      h->result0 = gChannelParams[0][arg][CP_IN_MODE];
      h->result1 = gChannelParams[0][arg][CP_IN_SOURCE];
      return 0;
    case LINK_GET_ENGINE_STATE: h->result0 = gEngineRunState; return 0;
    case LINK_GET_SAMPLE_RATE: h->result0 = gPrefs.sampleRate; return 0;
    case LINK_GET_RESOLUTION: h->result0 = gPrefs.bitResolution; return 0;
    case LINK_GET_PRIORITY_CLASS: h->result0 = (int32_t)gPrefs.priorityClass; return 0;
    case LINK_GET_LATENCY: h->result0 = (int32_t)gMeterLatency; return 0;
    case LINK_GET_BUFFER_SETUP:
      h->result0 = gFramesPerBlock ? (int32_t)(gMeterLatency / gFramesPerBlock) : 0;
      h->result1 = (int32_t)gFramesPerBlock;
      return 0;
    case LINK_GET_VERSION: return LINK_VERSION;
    case LINK_IMPORT_MIXER: return ImportLinkMixer();
    case LINK_EXPORT_MIXER: return ExportLinkMixer();
    case LINK_RECALL_NEXT_SCENE:
      RecallScene(-1, 0, 0);
      if (gPrefs.autoAdvance) SelectNextScene();
      return 0;
    case LINK_RECALL_SCENE: {
      char name[sizeof h->text];
      memcpy(name, h->text, sizeof name);
      if (memchr(name, 0, sizeof name) == nullptr) return -1;  // unterminated: refused
      const int32_t index = gLinkFindSceneHook ? gLinkFindSceneHook(name) : FindScene(name, 0);
      if (index >= 0) RecallScene(index, 0, 0);
      return 0;
    }
    case LINK_PLAY_STARTED: LinkLamps(CTL_LINK_PLAYING, 1); LinkLamps(CTL_LINK_STOPPED, 0); return 0;
    case LINK_PLAY_STOPPED: LinkLamps(CTL_LINK_PLAYING, 0); LinkLamps(CTL_LINK_STOPPED, 1); return 0;
    case LINK_RECORD_STARTED:
      LinkLamps(CTL_LINK_RECORDING, 1);
      if (!Peer(h->playing)) LinkLamps(CTL_LINK_STOPPED, 0);
      return 0;
    case LINK_RECORD_STOPPED:
      LinkLamps(CTL_LINK_RECORDING, 0);
      if (!Peer(h->playing)) LinkLamps(CTL_LINK_STOPPED, 1);
      return 0;
  }
  return 0;
}

// ============================================================================================
// COMMANDS TO THE RECORDER
// ============================================================================================
int32_t SendLinkCommand(int32_t command, int32_t argument) {
  LinkHeader* h = gLinkHeader.load();
  if (!gLinkActive.load() || !h) return -1;
  const uint64_t window = Peer(h->linkedWindow);
  if (window == 0 || window > 0xFFFFFFFFu) return -1;
  static const UINT message = RegisterWindowMessage("KuvExecuteFunction");
  DWORD_PTR answer = 0;
  if (!SendMessageTimeout((HWND)(uintptr_t)window, message, (WPARAM)command, (LPARAM)argument, SMTO_NORMAL,
                          LINK_SEND_TIMEOUT_MS, &answer)) {
    CloseLinkSide();  // the recorder is gone or hung: the link is lost
    return -1;
  }
  return (int32_t)answer;
}

void CloseRecorderLink() {
  if (!gLinkActive) return;
  SendLinkCommand(LINK_CLOSE, 0);
  CloseLinkSide();
}

// ============================================================================================
// AUDIO
// ============================================================================================
void CopyStageToLinkRecord(int mapIndex) {
  LinkUse use;
  if (!use.ok || StageIdle() || mapIndex < 0 || mapIndex >= LINK_MAP_ENTRIES) return;
  LinkHeader* h = use.header;
  if (!Peer(h->recording)) return;
  const int32_t area = use.CheckedArea(0, Peer(h->recordMap[mapIndex]));
  const uint32_t pos = CheckedPos(Peer(h->recordPos), gBytesPerBlock);
  if (area < 0 || pos == UINT32_MAX || gStageBytes > gBytesPerBlock) return;
  memcpy(use.Base() + use.AreaOffset(0, area) + pos, gStageBuffer, gStageBytes);
}

void FeedLinkRecordTap(int input) { CopyStageToLinkRecord(input); }

void AdvanceLinkPositions() {
  LinkUse use;
  if (!use.ok) return;
  LinkHeader* h = use.header;
  if (Peer(h->recording)) {
    uint32_t pos = CheckedPos(Peer(h->recordPos), gBytesPerBlock);
    pos = pos == UINT32_MAX ? 0 : AdvanceRingPos(pos, gBytesPerBlock, LINK_AREA_BYTES);
    __atomic_store_n(&h->recordPos, pos, __ATOMIC_RELAXED);
  }
}

// The recorder moves playFillPos while the engine runs: whether a block is played is decided once
// per input conversion, so that the copies and the advance agree on the same position.
uint32_t BeginLinkPlayBlock() {
  LinkUse use;
  if (!use.ok) return UINT32_MAX;
  LinkHeader* h = use.header;
  if (!Peer(h->playing)) return UINT32_MAX;
  const uint32_t raw = Peer(h->playPos);
  if (raw == Peer(h->playFillPos)) return UINT32_MAX;
  return raw;
}

void EndLinkPlayBlock(uint32_t raw) {
  LinkUse use;
  if (!use.ok || raw == UINT32_MAX) return;
  uint32_t pos = CheckedPos(raw, gInBytesPerBlock);
  pos = pos == UINT32_MAX ? 0 : AdvanceRingPos(pos, gInBytesPerBlock, LINK_AREA_BYTES);
  __atomic_store_n(&use.header->playPos, pos, __ATOMIC_RELAXED);
}

void CopyLinkPlayBlock(int32_t s, InputRing& ring, uint32_t raw) {
  LinkUse use;
  if (!use.ok || s < 0x1000 || raw == UINT32_MAX) return;
  LinkHeader* h = use.header;
  const bool output = s >= 0x2000;
  const int32_t k = s - (output ? 0x2000 : 0x1000);
  if (k < 0 || k >= LINK_MAP_ENTRIES) return;
  const int group = output ? 2 : 1;
  const int32_t area = use.CheckedArea(group, Peer(output ? h->linkOutputMap[k] : h->linkInputMap[k]));
  if (area < 0) return;
  const uint32_t pos = CheckedPos(raw, gInBytesPerBlock);
  const uint32_t ringBytes = RingBytes(ring.base, ring.end);
  if (pos == UINT32_MAX || ringBytes == 0 || ring.writePos > ringBytes - gInBytesPerBlock) return;
  memcpy(FrameAt(ring.base, ring.writePos), use.Base() + use.AreaOffset(group, area) + pos, gInBytesPerBlock);
  std::atomic_ref<uint32_t>(ring.writePos).store(AdvanceRingPos(ring.writePos, gInBytesPerBlock, ringBytes), std::memory_order_release);
}

// ============================================================================================
// MENU ACTIONS
// ============================================================================================
void SwitchToLinkedProgram() {
  if (!gLinkActive.load() || !gLinkHeader.load()) return;
  SendLinkCommand(LINK_SWITCH_BEGIN, 0);
  LinkHeader* h = gLinkHeader.load();
  if (!gLinkActive.load() || !h) return;
  const HWND recorder = (HWND)(uintptr_t)(uint32_t)Peer(h->linkedWindow);
  ShowWindow(recorder, SW_RESTORE);  // a window of another process: refused harmlessly
  SetForegroundWindow(recorder);
  if (gMainWindow) ShowWindow(gMainWindow, SW_SHOWMINNOACTIVE);
  SendLinkCommand(LINK_SWITCH_DONE, 0);
}

void SetLinkTapPoint(int tap) {
  if (tap != 0 && tap != 1 && tap != 4) return;
  if (tap == gLinkRecordTap && tap == gLinkPlayTap) return;
  auto item = [](int t) -> UINT { return t == 0 ? 40389 : t == 1 ? 40390 : 40391; };
  if (gLinkRecordTap == 0 || gLinkRecordTap == 1 || gLinkRecordTap == 4) CheckMainMenuItem(item(gLinkRecordTap), false);
  gPrefs.linkTapPoint = tap;
  gLinkRecordTap = gLinkPlayTap = tap;
  CheckMainMenuItem(item(tap), true);
}
