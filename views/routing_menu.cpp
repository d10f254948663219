// The routing menu: the source of an FOH input or return (stereo device pairs, mono device
// channels, the recorder program's channels, the FX source, off) and the destination of an aux
// master or a main output (device pairs, the recorder's record buses, off), with the pairs in
// use marked. The device lists are the preferences' (a remote shows its host's).
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/value_controls.h"
#include "views/views.h"

namespace {
// Source and destination words are 1-based for pairs: 1 to 60 name a pair and 0 means off. For
// destinations, 61 to 68 name the record buses.
constexpr int kPairs = 60, kRecordBuses = 8;
// Each menu gets its own identifier range, so the chosen number alone tells which list it came
// from. Destinations use 12000 to 12068, stereo items at most 12150 to 12210, mono items at most
// 12300 to 12420; raising kPairs must keep these ranges apart.
constexpr UINT kDestFirst = 12000, kStereoFirst = 12150, kMonoFirst = 12300, kLinkFirst = 12450;
constexpr UINT kFxSource = 12600, kOff = 12602;
// These source codes lie far above kPairs, so a link channel or the FX source can't be mistaken
// for a device pair. The first recorder input is 0x1001 and the first recorder output 0x2001.
constexpr int32_t kLinkInputBase = 0x1000, kLinkOutputBase = 0x2000, kFxSourceCode = 0x3000;
constexpr int kLinkItemsMax = LINK_MAP_ENTRIES;  // per direction

struct DeviceSlot {
  bool assigned;
  char name[PREFS_NAME_CHARS + 1];
};

// An id of -1 means that no device is assigned. Such a pair still comes back with a printable
// name, so the menus can list every pair and keep their numbering.
DeviceSlot Device(bool input, int pair) {
  DeviceSlot d{};
  int32_t id;
  const char* name;
  if (gNetworkMode == NET_MODE_REMOTE) {
    const HostDeviceSlot& h = input ? gHostInputDevices[pair] : gHostOutputDevices[pair];
    id = h.id;
    name = h.name;
  } else {
    id = input ? gPrefs.inDeviceIds[pair] : gPrefs.outDeviceIds[pair];
    name = input ? gPrefs.inDeviceNames[pair] : gPrefs.outDeviceNames[pair];
  }
  d.assigned = id != -1;
  std::snprintf(d.name, sizeof d.name, "%.*s", PREFS_NAME_CHARS, d.assigned ? name : "- - -");
  return d;
}

// In-use marks of the input side: pairs, and left (0) / right (1) channels of each pair.
struct InputMarks {
  bool pair[kPairs];
  bool channel[kPairs][2];
};

// Mode 3 takes only the left channel, mode 4 only the right, and any other mode both. Source 5
// with mode 3 marks pair[4] and channel[4][0], but not channel[4][1].
void MarkSource(InputMarks& m, int32_t source, int32_t mode) {
  if (source < 1 || source > kPairs) return;  // link channels, FX source and strange words mark nothing
  m.pair[source - 1] = true;
  if (mode != 4) m.channel[source - 1][0] = true;
  if (mode != 3) m.channel[source - 1][1] = true;
}

// Only mixer 0 is read here, whereas OutputsInUse goes through every mixer. Inputs and returns
// keep their source and mode in different parameters, hence the two loops.
InputMarks InputsInUse() {
  InputMarks m{};
  for (int c = 0; c < FIRST_RETURN; ++c) MarkSource(m, gChannelParams[0][c][CP_IN_SOURCE], gChannelParams[0][c][CP_IN_MODE]);
  for (int c = FIRST_RETURN; c < FIRST_OUTPUT; ++c)
    MarkSource(m, gChannelParams[0][c][CP_RTN_SOURCE], gChannelParams[0][c][CP_RTN_MODE]);
  return m;
}

struct OutputMarks {
  bool pair[kPairs];
  bool bus[kRecordBuses];
};

OutputMarks OutputsInUse() {
  OutputMarks m{};
  // Turns a destination word into a mark: 60 marks pair[59], 61 marks bus[0] and 68 marks bus[7].
  // Zero and anything beyond 68 mark nothing, which also keeps the indices inside the arrays.
  auto mark = [&m](int32_t dest) {
    if (dest >= 1 && dest <= kPairs) m.pair[dest - 1] = true;
    else if (dest >= kPairs + 1 && dest <= kPairs + kRecordBuses) m.bus[dest - kPairs - 1] = true;
  };
  for (int mixer = 0; mixer < MIXER_COUNT; ++mixer) {
    for (int c = FIRST_RETURN; c < FIRST_OUTPUT; ++c) mark(gChannelParams[mixer][c][CP_AUXM_DEST]);
    for (int c = FIRST_OUTPUT; c < FIRST_SUB_OUTPUT; ++c) mark(gChannelParams[mixer][c][CP_OUT_DEST]);
  }
  // The solo buses' output pairs (a setting of 0 marks nothing).
  for (int bus = 0; bus < 2; ++bus)
    if (gSoloBusOutDevice[bus] >= 1 && gSoloBusOutDevice[bus] < kPairs) m.pair[gSoloBusOutDevice[bus]] = true;
  return m;
}

// The drag state holds the cursor in the hit view's client coordinates, but a popup is placed in
// screen coordinates. Without a hit view the point is returned unconverted.
POINT ClickPoint() {
  POINT p{gDragState.cursorX, gDragState.cursorY};
  if (gHitView != nullptr) ClientToScreen(gHitView, &p);
  return p;
}

// "[- - -]\t" and the row's first value name, ticked at 0 and bold; false when the row has none.
bool AddOffItem(HMENU menu, UINT id, int32_t current) {
  // The result matters to callers that number items by position: when the row has no name for 0,
  // nothing is appended and the following items move up by one.
  const char* first = ValueNameAt(gCurrentControl.valueNames, 0);
  if (first == nullptr) return false;
  char text[64];
  std::snprintf(text, sizeof text, "[- - -]\t%.24s", first);
  AppendMenu(menu, MF_STRING | (current == 0 ? MF_CHECKED : 0u), id, text);
  // The default item is set by position, not by identifier, so this must be the first item
  // appended to the menu.
  SetMenuDefaultItem(menu, 0, TRUE);
  return true;
}

// A link answer: the count in result0, or the name in the header's text.
int32_t LinkCount(int32_t query) {
  // A failed command and a missing header both count as no channels. The clamp to kLinkItemsMax
  // per direction is what keeps the caller's array of 2 * kLinkItemsMax values from overflowing.
  if (SendLinkCommand(query, 0) != 0) return 0;
  LinkHeader* h = gLinkHeader.load();
  if (h == nullptr) return 0;
  const int32_t n = h->result0;
  return n < 0 ? 0 : n > kLinkItemsMax ? kLinkItemsMax : n;
}

// Leaves an empty string when the command fails or there is no header, and the caller then shows
// the channel number alone.
void LinkName(int32_t query, int32_t channel, char* out, size_t size) {
  out[0] = '\0';
  if (SendLinkCommand(query, channel) != 0) return;
  LinkHeader* h = gLinkHeader.load();
  if (h == nullptr) return;
  char copy[sizeof h->text];
  std::memcpy(copy, h->text, sizeof copy);  // the recorder may write it meanwhile: one copy, ended
  copy[sizeof copy - 1] = '\0';
  std::snprintf(out, size, "%s", copy);
}

// Writes the chosen source or destination (and mode) to the channel and its gang.
void WriteRouting(int32_t value, int modeParam, bool writeMode, int32_t mode) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  // The mode goes in before the source or destination. A running scene ramp is cancelled before
  // each write, so that it doesn't go on changing the parameter just set.
  if (writeMode) {
    CancelSceneRamp(mixer, channel, modeParam);
    SetChannelParam(mixer, channel, modeParam, mode, 0);
  }
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, value, 0);
  RedrawParamInAllViews(gEditStrip, row.param);
  if (writeMode) RedrawParamInAllViews(gEditStrip, modeParam);
  // A linked parameter of -1 means the row has none; otherwise its display depends on this row and
  // is redrawn too.
  if (row.linkedParamA != -1) RedrawParamInAllViews(gEditStrip, row.linkedParamA);
  if (row.linkedParamB != -1) RedrawParamInAllViews(gEditStrip, row.linkedParamB);
  PostControlOut(mixer, channel, row.param, value);
  // The gang gets the mode only when the edited channel's mode was written; -1 tells it there is
  // no mode parameter to set.
  SetGangValue(value, writeMode ? modeParam : -1, mode);
  gSessionModified = 1;
  // Raised last, when the channel and its gang already hold the new values.
  gRoutingChanged = 1;
}

void ShowSourceMenu() {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  const bool input = row.kind == CK_INPUT;
  const int modeParam = input ? static_cast<int>(CP_IN_MODE) : static_cast<int>(CP_RTN_MODE);
  const int32_t current = gChannelParams[mixer][channel][row.param];
  const int32_t mode = gChannelParams[mixer][channel][modeParam];
  const InputMarks marks = InputsInUse();

  HMENU stereo = CreatePopupMenu(), mono = CreatePopupMenu(), link = CreatePopupMenu(), menu = CreatePopupMenu();
  if (stereo == nullptr || mono == nullptr || link == nullptr || menu == nullptr) {
    // Until the sub-menus are attached to the main menu, nothing else owns them, so each one that
    // was created has to be destroyed here.
    for (HMENU m : {stereo, mono, link, menu})
      if (m != nullptr) DestroyMenu(m);
    return;
  }
  // Stereo pairs.
  const bool stereoOff = AddOffItem(stereo, kStereoFirst, current);
  for (int d = 0; d < kPairs; ++d) {
    const DeviceSlot dev = Device(true, d);
    char text[96];
    std::snprintf(text, sizeof text, "[%02u-%02u]%s\t(Dev %02u) - %s", 2u * d + 1, 2u * d + 2, marks.pair[d] ? "*" : " ",
                  d + 1u, dev.name);
    // A pair is ticked here only in mode 0. With mode 3 or 4 the tick appears in the mono list
    // instead, so the same source is never ticked in both.
    UINT flags = MF_STRING | (current == d + 1 && mode == 0 ? MF_CHECKED : 0u);
    if (d > 0 && d % 30 == 0) flags |= MF_MENUBARBREAK;
    // Pair d sits one identifier later when the off item took the first one. The decoding after
    // the popup undoes exactly this shift, so the two must change together.
    AppendMenu(stereo, flags, kStereoFirst + (stereoOff ? 1u : 0u) + static_cast<UINT>(d), text);
  }
  // Mono channels.
  const bool monoOff = AddOffItem(mono, kMonoFirst, current);
  // The item counter runs on across the pairs, two per pair, and a new column starts every 30
  // items: 120 channels make four columns.
  for (int d = 0, item = 0; d < kPairs; ++d) {
    const DeviceSlot dev = Device(true, d);
    for (int side = 0; side < 2; ++side, ++item) {
      char text[96];
      std::snprintf(text, sizeof text, "[%02u]%s\t(Dev %02u%c) - %s", 2u * d + 1 + side,
                    marks.channel[d][side] ? "*" : " ", d + 1u, side == 0 ? 'L' : 'R', dev.name);
      UINT flags = MF_STRING | (current == d + 1 && mode == (side == 0 ? 3 : 4) ? MF_CHECKED : 0u);
      if (item > 0 && item % 30 == 0) flags |= MF_MENUBARBREAK;
      AppendMenu(mono, flags, kMonoFirst + (monoOff ? 1u : 0u) + static_cast<UINT>(item), text);
    }
  }
  // The recorder program's channels, asked for only while the link is active.
  int32_t linkValues[2 * kLinkItemsMax];
  int linkItems = 0;
  // Returns never get link channels, even while the link is active; their sub-menu stays empty and
  // its entry is grayed.
  const bool linked = gLinkActive.load() != 0 && input;
  if (linked) {
    const int32_t inputs = LinkCount(LINK_QUERY_INPUT_CHANNELS);
    const int32_t outputs = LinkCount(LINK_QUERY_OUTPUT_CHANNELS);
    for (int dir = 0; dir < 2; ++dir) {
      const int32_t count = dir == 0 ? inputs : outputs;
      for (int32_t c = 0; c < count; ++c) {
        char name[256], text[320];
        LinkName(dir == 0 ? LINK_QUERY_INPUT_NAME : LINK_QUERY_OUTPUT_NAME, c, name, sizeof name);
        const int used = std::snprintf(text, sizeof text, dir == 0 ? "[Rec-Input Chan %02u]" : "[Rec-Output Chan %02u]",
                                       static_cast<unsigned>(c + 1));
        if (name[0] != '\0') std::snprintf(text + used, sizeof text - used, " - %s", name);
        const int32_t value = (dir == 0 ? kLinkInputBase : kLinkOutputBase) + c + 1;
        UINT flags = MF_STRING | (value == current ? MF_CHECKED : 0u);
        // The outputs start in a column of their own if any inputs came before them; apart from
        // that, a column breaks after every 32 items.
        if ((dir == 1 && c == 0 && linkItems > 0) || (linkItems > 0 && linkItems % 32 == 0)) flags |= MF_MENUBARBREAK;
        AppendMenu(link, flags, kLinkFirst + static_cast<UINT>(linkItems), text);
        // The identifier offset is the index into linkValues, so the chosen item is turned back
        // into its source code by a plain lookup.
        linkValues[linkItems++] = value;
      }
    }
  }
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(stereo), "Stereo Devices");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(mono), "Mono Devices");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_POPUP | (linked ? 0u : MF_GRAYED), reinterpret_cast<UINT_PTR>(link), "Rec Mixer Channels");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  if (input) {
    AppendMenu(menu, MF_STRING | (current == kFxSourceCode ? MF_CHECKED : 0u), kFxSource, "FX Source");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  }
  AppendMenu(menu, MF_STRING | (current == 0 ? MF_CHECKED : 0u), kOff, input ? "Off" : "Virtual");

  const POINT p = ClickPoint();
  const int chosen = TrackModelPopup(menu, p.x, p.y, gHitView);  // destroys the sub-menus too
  if (chosen <= 0) return;  // dismissed: nothing changes

  // A value of -1 stands for an identifier that matched nothing. The mode stays 0 unless a mono
  // channel is chosen, so picking off, a link channel or the FX source also resets an earlier 3 or
  // 4.
  int32_t value = -1, newMode = 0;
  const UINT id = static_cast<UINT>(chosen);
  if (id == kOff) value = 0;
  else if (id == kFxSource && input) value = kFxSourceCode;
  else if (id >= kLinkFirst && id < kLinkFirst + static_cast<UINT>(linkItems)) value = linkValues[id - kLinkFirst];
  else if (id >= kStereoFirst && id <= kStereoFirst + kPairs) {
    // Brings both numberings to one position, where 0 is off and 1 to 60 are pairs. Pair 3 has
    // identifier 12153 with the off item and 12152 without it; both give 3.
    const int position = static_cast<int>(id - kStereoFirst) + (stereoOff ? 0 : 1);
    if (position <= kPairs) value = position;  // 0: the "[- - -]" item
  } else if (id >= kMonoFirst && id <= kMonoFirst + 2 * kPairs) {
    const int position = static_cast<int>(id - kMonoFirst) + (monoOff ? 0 : 1);
    if (position == 0) value = 0;
    else if (position <= 2 * kPairs) {
      // Odd positions are left channels and even ones right. Position 5 gives pair 3 with mode 3,
      // and position 6 gives pair 3 with mode 4.
      value = (position + 1) / 2;
      newMode = position % 2 == 1 ? 3 : 4;
    }
  }
  if (value < 0) return;
  WriteRouting(value, modeParam, newMode != mode, newMode);
}

void ShowDestinationMenu() {
  const ControlRow row = gCurrentControl;
  const int32_t current = gChannelParams[gEditMixer][gEditChannel][row.param];
  const OutputMarks marks = OutputsInUse();
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // Identifiers are 12000 + the value they choose.
  AddOffItem(menu, kDestFirst, current);
  // Counts the rows in the current column, the separator included. The pairs break at 24 and 48,
  // leaving 12 in the last column; the separator makes 13, so the eight buses still fit under the
  // limit of 32.
  int inColumn = 0;
  for (int d = 0; d < kPairs; ++d) {
    const DeviceSlot dev = Device(false, d);
    char text[96];
    std::snprintf(text, sizeof text, "[%02u-%02u]%s\t(Dev %02u) - %s", 2u * d + 1, 2u * d + 2, marks.pair[d] ? "*" : " ",
                  d + 1u, dev.name);
    UINT flags = MF_STRING | (current == d + 1 ? MF_CHECKED : 0u);
    if (d > 0 && d % 24 == 0) {
      flags |= MF_MENUBARBREAK;
      inColumn = 0;
    }
    ++inColumn;
    AppendMenu(menu, flags, kDestFirst + static_cast<UINT>(d + 1), text);
  }
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  ++inColumn;
  for (int b = 0; b < kRecordBuses; ++b) {
    char text[48];
    std::snprintf(text, sizeof text, "[KuvLink]\t[RecordBus %u]", b + 1u);
    const int32_t value = kPairs + 1 + b;
    // Device pairs in use only get a star and can be shared, while a record bus in use is grayed.
    UINT flags = MF_STRING | (current == value ? MF_CHECKED : 0u) | (marks.bus[b] ? MF_GRAYED : 0u);
    if (inColumn >= 32) {
      flags |= MF_MENUBARBREAK;
      inColumn = 0;
    }
    ++inColumn;
    AppendMenu(menu, flags, kDestFirst + static_cast<UINT>(value), text);
  }
  const POINT p = ClickPoint();
  const int chosen = TrackModelPopup(menu, p.x, p.y, gHitView);
  // The range check also catches the result of a dismissed menu, which lies below kDestFirst.
  if (chosen < static_cast<int>(kDestFirst) || chosen > static_cast<int>(kDestFirst) + kPairs + kRecordBuses) return;
  const int32_t value = chosen - static_cast<int>(kDestFirst);
  if (value > kPairs && marks.bus[value - kPairs - 1]) return;  // a record bus in use cannot be taken
  WriteRouting(value, -1, false, 0);
}
}  // namespace

// The row's minimum tells the two menus apart: 1 stands for a source and anything else for a
// destination. The parameter is validated first because both menus index gChannelParams with it.
void ShowRoutingMenu() {
  const ControlRow row = gCurrentControl;
  if (!ValidParam(gEditMixer, gEditChannel, row.param)) return;
  if (row.minValue == 1) {
    if (row.kind != CK_INPUT && row.kind != CK_RETURN) return;
    ShowSourceMenu();
  } else {
    ShowDestinationMenu();
  }
}
