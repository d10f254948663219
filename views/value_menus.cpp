// Value menus: a popup listing every value of the clicked parameter (in columns, the current
// value ticked, the default bold), the key source menu with channel labels, the aux bus name
// list and the sub outputs' destination mask. A chosen value is set on the channel and copied
// to every ganged channel as the same absolute value.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "engine/engine.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "views/layouts/layout_types.h"
#include "views/value_controls.h"
#include "views/views.h"

namespace {
// Builds a popup menu for the clicked control, tracks it at the click point and turns the returned
// command id back into a parameter value. The control comes from gCurrentControl, gEditMixer and
// gEditChannel, so these must be set before a menu is opened. Ids are kFirstId plus an offset: the
// row position in the value and key source menus, the bit itself in the destination menu. A
// dismissed menu returns 0, which falls below kFirstId and so changes nothing. The value, key
// source and destination menus store their result through ApplyAbsolute.
constexpr UINT kFirstId = 12000;

bool InSixViews() {
  HitStrip s;
  return LocateHitStrip(s) && s.viewNumber != VN_MONF;
}

bool InFiveViews() {
  HitStrip s;
  if (!LocateHitStrip(s)) return false;
  return s.viewNumber == VN_FULL || s.viewNumber == VN_ZOOM || s.viewNumber == VN_EPLD || s.viewNumber == VN_WIDE ||
         s.viewNumber == VN_TOUCH;
}

// The click point on the screen.
POINT ClickPoint() {
  // The drag state holds client coordinates of gHitView; with no hit view they are used as they
  // stand.
  POINT p{gDragState.cursorX, gDragState.cursorY};
  if (gHitView != nullptr) ClientToScreen(gHitView, &p);
  return p;
}

int Track(HMENU menu) {
  const POINT p = ClickPoint();
  return TrackModelPopup(menu, p.x, p.y, gHitView);
}

// Sets the channel and every gang member to value (remainder 0), with redraws and control-out.
void ApplyAbsolute(int32_t value) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  // The ramp is cancelled before the write, and the redraw and control-out follow it, so that both
  // go out with the new value already stored.
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, value, 0);
  RedrawControlRow(gEditStrip, row.param);
  PostControlOut(mixer, channel, row.param, value);
  gSessionModified = 1;
  SetGangValue(value, -1, 0);
}

void ShowValueMenu(bool eqGainColumns) {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  // An inverted range would give an empty menu, so it is refused together with an invalid
  // parameter.
  if (!ValidParam(mixer, channel, row.param) || row.maxValue < row.minValue) return;
  const int32_t current = WorkingValue(mixer, channel, row.param);
  gDragState.value = current;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // v is the value and i its row, counted from 0. With minValue -10, value -10 gets id 12000 and
  // value 0 gets id 12010.
  for (int32_t v = row.minValue, i = 0; v <= row.maxValue; ++v, ++i) {
    char fallback[16];
    // The list is indexed by the value, not by the row, so a negative value or one past the list's
    // end has no text and is shown as a number.
    const char* text = ValueNameAt(row.valueNames, v);
    if (text == nullptr) {
      std::snprintf(fallback, sizeof fallback, "%d", v);
      text = fallback;
    }
    UINT flags = MF_STRING | (v == current ? MF_CHECKED : 0u);
    // The EQ layout gives row 30 a column to itself, between rows 0-29 and rows 31 onwards.
    // Otherwise a new column starts at rows 32, 64 and so on.
    if (eqGainColumns ? (i == 30 || i == 31) : (i > 0 && i % 32 == 0)) flags |= MF_MENUBARBREAK;
    AppendMenu(menu, flags, kFirstId + static_cast<UINT>(i), text);
  }
  // A defaultValue of -1 means no default, even where -1 lies in the range. The default is set by
  // position, which works because this menu has no separators: position and value differ by
  // minValue alone.
  if (row.defaultValue != -1 && row.defaultValue >= row.minValue && row.defaultValue <= row.maxValue)
    SetMenuDefaultItem(menu, static_cast<UINT>(row.defaultValue - row.minValue), TRUE);
  const int chosen = Track(menu);
  if (chosen < static_cast<int>(kFirstId) || chosen > static_cast<int>(kFirstId) + (row.maxValue - row.minValue)) return;
  // The reverse of the id given in the loop: with minValue -10, id 12004 is row 4 and so value -6.
  const int32_t value = chosen - static_cast<int>(kFirstId) + row.minValue;
  if (value != current) ApplyAbsolute(value);
}
}  // namespace

void ShowParamValueMenu() {
  const ControlRow row = gCurrentControl;
  // Comparing pointers is enough, since ValueNames returns the same list object for an id each
  // time. The null test keeps a row without names from matching an EQ list that is itself null.
  ShowValueMenu(row.valueNames != nullptr && row.valueNames == ValueNames(VN_EQ_GAIN));
  // The MON source taps change what the engine routes, chosen or not.
  if ((row.kind == CK_INPUT && row.param == CP_IN_SOURCE) || (row.kind == CK_RETURN && row.param == CP_RTN_SOURCE))
    gRoutingChanged = 1;
}

// An EQ gain row also gets the plain 32-row columns here, and gRoutingChanged is left alone.
void ShowParamValueMenuWide() {
  if (InSixViews()) ShowValueMenu(false);
}

void ShowKeySourceMenu() {
  if (!InFiveViews()) return;
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  // The upper limit keeps the channel loop, which stops at maxValue - 1, within the channel
  // labels.
  if (!ValidParam(mixer, channel, row.param) || row.maxValue < row.minValue || row.maxValue > CHANNEL_COUNT) return;
  const int32_t current = WorkingValue(mixer, channel, row.param);
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  int position = 0;
  // The position doubles as the value's offset from minValue, so items must be added in value
  // order and without separators.
  auto add = [&](const char* text) {
    UINT flags = MF_STRING | (position == current - row.minValue ? MF_CHECKED : 0u);
    if (position > 0 && position % 30 == 0) flags |= MF_MENUBARBREAK;
    AppendMenu(menu, flags, kFirstId + static_cast<UINT>(position), text);
    ++position;
  };
  // The leading items: as many value names as the first name's length in 12-character entries.
  const char* first = ValueNameAt(row.valueNames, 0);
  // A first text of "Self" has 4 characters, giving 4 / 12 + 1 = 1 leading item; 12 to 23
  // characters would give 2. The length is bounded by the list's entry width.
  const int leading = first != nullptr ? static_cast<int>(strnlen(first, row.valueNames->width)) / 12 + 1 : 0;
  for (int i = 0; i < leading; ++i)
    if (const char* text = ValueNameAt(row.valueNames, i)) add(text);
  // k is a channel index. With minValue 0 and one leading item, index 4 reads "[Chn 05]", stands
  // at position 5 and yields value 5, so a value is the channel index plus one and 0 is the
  // leading item.
  for (int k = row.minValue; k < row.maxValue; ++k) {
    char text[80];
    if (k < gFirstReturn) std::snprintf(text, sizeof text, "[Chn %.02u]", k + 1u);
    else if (k < gFirstOutput) std::snprintf(text, sizeof text, "[Rtn %.02u]", static_cast<unsigned>(k - gFirstReturn + 1));
    else std::snprintf(text, sizeof text, "[Out %.02u]", static_cast<unsigned>(k - gFirstOutput + 1));
    const char* label = k >= 0 && k < CHANNEL_COUNT ? gChannelLabels[mixer][k] : "";
    if (label[0] != '\0') {
      const size_t used = std::strlen(text);
      // The label is cut at LABEL_CHARS and the write is held to what the prefix left of the
      // buffer.
      std::snprintf(text + used, sizeof text - used, " - %.*s", LABEL_CHARS, label);
    }
    add(text);
  }
  if (row.defaultValue != -1 && row.defaultValue >= row.minValue && row.defaultValue - row.minValue < position)
    SetMenuDefaultItem(menu, static_cast<UINT>(row.defaultValue - row.minValue), TRUE);
  const int chosen = Track(menu);
  if (chosen < static_cast<int>(kFirstId) || chosen >= static_cast<int>(kFirstId) + position) return;
  const int32_t value = chosen - static_cast<int>(kFirstId) + row.minValue;
  // More than one leading item pushes the last positions beyond maxValue; choosing one of those is
  // ignored.
  if (value >= row.minValue && value <= row.maxValue && value != current) ApplyAbsolute(value);
}

void ShowAuxSendLabelMenu() {
  if (!InSixViews()) return;
  const int mixer = gEditMixer;
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  for (int n = 1; n <= RETURN_COUNT; ++n) {
    // The bus labels follow the channel labels in the same array, so bus 1 is at index
    // CHANNEL_COUNT.
    const char* label = gChannelLabels[mixer][CHANNEL_COUNT + n - 1];
    char text[80];
    std::snprintf(text, sizeof text, "[Aux Send %u] - %.*s", static_cast<unsigned>(n), LABEL_CHARS,
                  label[0] != '\0' ? label : "No Label");
    AppendMenu(menu, MF_STRING, kFirstId + static_cast<UINT>(n - 1), text);
  }
  Track(menu);  // shows which bus is which; a choice changes nothing
}

void ShowSubOutputDestMenu() {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!ValidParam(mixer, channel, row.param)) return;
  const int32_t current = WorkingValue(mixer, channel, row.param);
  // At most eight masters, so the mask stays within bits 0 to 7 and the highest id offset is 128.
  const int masters = row.maxValue < 0 ? 0 : row.maxValue > 8 ? 8 : row.maxValue;
  HMENU menu = CreatePopupMenu();
  if (menu != nullptr) {
    const char* latch = ValueNameAt(row.valueNames, 0);
    AppendMenu(menu, MF_STRING | (current == 0 ? MF_CHECKED : 0u), kFirstId, latch != nullptr ? latch : "Grp Latch");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    for (int i = 1; i <= masters; ++i) {
      // The id carries the bit while the text is looked up by number: master 3 has bit 4 and id
      // 12004.
      const int32_t bit = 1 << (i - 1);
      char fallback[16];
      const char* text = ValueNameAt(row.valueNames, i);
      if (text == nullptr) {
        std::snprintf(fallback, sizeof fallback, "Mstr %02d", i);
        text = fallback;
      }
      AppendMenu(menu, MF_STRING | ((current & bit) != 0 ? MF_CHECKED : 0u), kFirstId + static_cast<UINT>(bit), text);
    }
    if (row.defaultValue >= 0 && row.defaultValue <= masters + 1)
      SetMenuDefaultItem(menu, static_cast<UINT>(row.defaultValue), TRUE);
    const int chosen = Track(menu);
    int32_t value = -1;
    if (chosen == static_cast<int>(kFirstId)) value = 0;
    else if (chosen > static_cast<int>(kFirstId) && chosen < static_cast<int>(kFirstId) + (1 << masters))
      value = current ^ (chosen - static_cast<int>(kFirstId));
    if (value >= 0) ApplyAbsolute(value);
  }
  // Raised even when the menu was dismissed or could not be created; only an invalid parameter
  // returns before it.
  gRoutingChanged = 1;
}
