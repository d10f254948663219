// A console model with a stand-in Zoom view window as the hit view (module top 0, no scroll,
// strips 96 pixels wide), the press-hold test, the rate drag's pauses and the popup menus
// answered by the test, and modifiers held through the touch panel's latches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/files.h"
#include "model/model_fixture.h"
#include "prefs/prefs.h"
#include "views/value_controls.h"
#include "views/views.h"

struct ShownItem {
  UINT id, state;
  std::string text;
};
// The items of a tracked menu, and its sub-menus' items by position of the sub-menu.
struct ShownMenu {
  std::vector<ShownItem> items;
  std::vector<std::vector<ShownItem>> subs;
  int defaultPosition = -1;
};

inline ShownMenu gShownMenu;
inline int gMenuAnswer = 0;
inline int gHeld = 0;  // the press-hold test answers "held"
inline std::vector<int> gPauses;

inline std::vector<ShownItem> ReadItems(HMENU menu) {
  std::vector<ShownItem> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[256] = {};
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out.push_back({GetMenuItemID(menu, i), GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION), text});
  }
  return out;
}

// Columns of a menu: the item counts between column breaks.
inline std::vector<int> Columns(const std::vector<ShownItem>& items) {
  std::vector<int> columns;
  for (const ShownItem& it : items) {
    if (columns.empty() || (it.state & MF_MENUBARBREAK)) columns.push_back(0);
    ++columns.back();
  }
  return columns;
}

class ValueControlTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KuvValueTestView";
    RegisterClass(&wc);
    view = CreateWindowEx(0, "KuvValueTestView", "", WS_POPUP | WS_VISIBLE, 100, 50, 800, 900, nullptr, nullptr,
                          nullptr, nullptr);
    saved = gZoomView;
    gZoomView.window = view;
    gZoomView.moduleTop = 0;
    gZoomView.scrollY = 0;
    gZoomView.firstStrip = 0;
    gZoomView.stripWidth = 96;
    gDragState = DragState{};
    gSessionModified = 0;
    gActiveContact = -1;
    gPrefs.touchScreenMode = 0;
    gGangList[0] = -1;
    gGangCount = 0;
    gGangOutputMaster = 0;
    gHeld = 0;
    gPauses.clear();
    gPressHoldHook = [](int) { return gHeld ? 0 : 1; };
    gDragPauseHook = [](int ms) { gPauses.push_back(ms); };
    gShownMenu = ShownMenu{};
    gMenuAnswer = 0;
    gModelPopupHook = [](HMENU menu, int, int) {
      gShownMenu.items = ReadItems(menu);
      for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (HMENU sub = GetSubMenu(menu, i)) {
          gShownMenu.subs.resize(static_cast<size_t>(i) + 1);
          gShownMenu.subs[static_cast<size_t>(i)] = ReadItems(sub);
        }
      gShownMenu.defaultPosition = static_cast<int>(GetMenuDefaultItem(menu, TRUE, 0));
      return gMenuAnswer;
    };
  }
  void TearDown() override {
    ClipCursor(nullptr);
    ReleaseCapture();
    gPressHoldHook = nullptr;
    gDragPauseHook = nullptr;
    gModelPopupHook = nullptr;
    gTouchPanelShiftLatch[0] = gTouchPanelCtrlLatch[0] = 0;
    gZoomView = saved;
    DestroyWindow(view);
    gHitView = nullptr;
    ModelTest::TearDown();
  }
  // The hit context of a press on `row` of channel `channel` (its strip = its channel) of a mixer,
  // at client point (x, y).
  void Hit(int mixer, int channel, const ControlRow& row, int32_t x, int32_t y) {
    gEditMixer = mixer;
    gEditChannel = channel;
    gEditStrip = ChannelToStrip(mixer, channel);
    gEditKind = gChannelKind[channel];
    gCurrentControl = row;
    gHitView = view;
    gZoomView.firstStrip = gEditStrip;  // the strip is the first one shown: strip x offset 0
    gDragState.cursorX = x;
    gDragState.cursorY = y;
  }
  static void Gang(std::vector<int> channels, int mixer = 0) {
    int n = 0;
    for (int c : channels) gGangList[n++] = ChannelToStrip(mixer, c);
    gGangList[n] = -1;
    gGangCount = n;
  }
  static void Shift(bool held) { gTouchPanelShiftLatch[0] = held ? 1 : 0; }
  static void Ctrl(bool held) { gTouchPanelCtrlLatch[0] = held ? 1 : 0; }
  // A row of the designed Zoom layout by kind, parameter and handler.
  static ControlRow ZoomRow(int kind, int param, ControlHandler handler, int nth = 0) {
    for (int i = 0; ZoomClickRows[i].kind != -1; ++i) {
      const ControlRow& r = ZoomClickRows[i];
      if (r.kind == kind && r.param == param && r.handler == handler && nth-- == 0) return r;
    }
    ADD_FAILURE() << "no Zoom row of kind " << kind << " param " << param;
    return ControlRow{};
  }
  static ControlRow Row(int kind, int param, int32_t lo, int32_t hi, int32_t def, RECT travel, ControlHandler handler) {
    ControlRow r{};
    r.kind = kind;
    r.hitRect = travel;
    r.travelRect = travel;
    r.param = param;
    r.minValue = lo;
    r.maxValue = hi;
    r.defaultValue = def;
    r.snapRange = -1;
    r.condParam = -1;
    r.linkedParamA = r.linkedParamB = -1;
    r.handler = handler;
    return r;
  }
  static int32_t& P(int mixer, int channel, int param) { return gChannelParams[mixer][channel][param]; }

  HWND view = nullptr;
  MixerViewState saved{};
};
