// The console model with its operations' seams recorded: view calls, controller refreshes,
// message boxes (answered from a queue), popups and the solo indicator.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/ui/ui.h"
#include "fxhost/fxhost.h"
#include "model_fixture.h"

struct ViewEvent {
  ViewCall call;
  int view, a, b;
  bool operator==(const ViewEvent&) const = default;
};

inline std::vector<ViewEvent> gViewEvents;
inline std::vector<std::string> gBoxTexts;
inline std::deque<int> gBoxAnswers;
inline int gControllerRefreshes = 0;
inline std::vector<int> gIndicatorDraws;

class OpsTest : public ModelTest {
 protected:
  // The base part runs first: it rebuilds the model and installs the service hooks, and the values
  // below then replace what it left.
  void SetUp() override {
    ModelTest::SetUp();
    gSoloMode = SOLO_BUS_PRE;
    gOwnRights = UR_FOH;
    gHotStrip = 0;
    gFollowTarget = CF_NONE;
    gControllerBankOffset = 0;
    // Links 1 to 5 are set and link 6 is cleared; index 0 is left alone.
    for (int i = 1; i < 7; ++i) gViewLinks[i] = i == 6 ? 0 : 1;
    for (int v = 0; v < VN_COUNT; ++v) {
      gViewStrips[v].firstStrip = 0;
      gViewStrips[v].currentStrip = 0;
      gViewStrips[v].lock = 0;
      ViewState(v).visible = 0;
    }
    gViewStrips[VN_FULL].visibleCount = 24;
    gViewStrips[VN_ZOOM].visibleCount = 12;
    gViewStrips[VN_TOUCH].visibleCount = 16;
    gViewRedrawHold = 0;
    gViewBusy = 0;
    gMouseView = VN_FULL;
    gMouseEdgeZone = 0;
    gSelectLast = gSelectAnchor = -1;
    gSelectRangeActive = 0;
    gSelectionCount = 0;
    gShiftLatch = gCtrlLatch = gAltLatch = 0;
    gReorderActive = 0;
    gMixerKeyTens = -1;
    gViewEvents.clear();
    gBoxTexts.clear();
    gBoxAnswers.clear();
    gControllerRefreshes = 0;
    gIndicatorDraws.clear();
    gViewCallHook = [](ViewCall call, int view, int a, int b) { gViewEvents.push_back({call, view, a, b}); };
    gRefreshControllerHook = [](int, int, int) { ++gControllerRefreshes; };
    // Answers are taken from the front, one per box. An empty queue yields 0, which is neither
    // IDOK nor IDCANCEL, and the text is recorded either way.
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gBoxTexts.push_back(text);
      if (gBoxAnswers.empty()) return 0;
      int a = gBoxAnswers.front();
      gBoxAnswers.pop_front();
      return a;
    };
    gSoloIndicatorHook = [](int lit) { gIndicatorDraws.push_back(lit); };
    gModelPromptHook = [](const char*, char*, int) { return 1; };  // cancelled unless a test answers
  }
  void TearDown() override {
    gViewCallHook = nullptr;
    gRefreshControllerHook = nullptr;
    gShowMessageBoxHook = nullptr;
    gSoloIndicatorHook = nullptr;
    // SetUp installs no popup hook; a test that opens a menu sets its own, and it is removed here
    // so it cannot reach the next test.
    gModelPopupHook = nullptr;
    gModelPromptHook = nullptr;
    ModelTest::TearDown();
  }
  static int Count(ViewCall call) {
    int n = 0;
    for (const ViewEvent& e : gViewEvents) n += e.call == call;
    return n;
  }
  // Counts each channel without looking at its old flag, so pass channels that are not selected
  // yet; a repeated one would raise gSelectionCount twice for one selected channel.
  static void Select(int mixer, std::initializer_list<int> channels) {
    for (int c : channels) {
      gSelection[mixer][c] = 1;
      ++gSelectionCount;
    }
  }
  // Copies just the gGangCount entries, leaving out the -1 that closes the list.
  static std::vector<int> Gang() { return std::vector<int>(gGangList, gGangList + gGangCount); }
};
