// Touch in the started program, headless: with multitouch on, two touches injected through the
// layer over the Full view drag two faders in different strips at once, the first finger as the
// mouse and the second as a touch contact, each fader moving its own gang and no other.
#include <algorithm>
#include <cstring>

#include "app_fixture.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/touch_input.h"
#include "views/views.h"
#include "win32_testing.h"

namespace {
StartupSystemFacts sFacts;
void Facts(StartupSystemFacts* facts) {
  facts->screenWidth = sFacts.screenWidth;
  facts->bitsPerPixel = sFacts.bitsPerPixel;
  facts->physicalMemory = sFacts.physicalMemory;
  std::strcpy(facts->programFile, sFacts.programFile);
}

class TouchDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    sFacts.screenWidth = 1920;
    sFacts.bitsPerPixel = 32;
    sFacts.physicalMemory = 8ull << 30;
    gStartupFactsHook = Facts;
    gShowMessageBoxHook = RecordBox;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    DispatchMenuCommand(40004);  // View / Full Mixer
    DispatchMenuCommand(40419);  // Activate Win 8 MultiTouch Protocol
    Pump();
    ASSERT_EQ(gWin8TouchActive, 1) << "the touch entry points were bound from User32.dll";
  }
  void TearDown() override {
    ShutDown();
    SetDefaultPreferences();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
  }
  static void Pump() {
    MSG m;
    for (int i = 0; i < 3; ++i) {
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      Sleep(5);
    }
  }
  // The screen point of a strip's fader knob (its centre) in the Full view.
  static POINT Knob(int strip) {
    const MixerViewState& v = gFullView;
    const ControlRow& fader = FullClickRows[10];
    gCurrentControl = fader;
    const int32_t offset = ControlValueToPixel(gChannelParams[0][gStripOrder[0][strip]][CP_IN_FADER]);
    POINT p{strip * v.stripWidth + (fader.travelRect.left + fader.travelRect.right) / 2,
            v.moduleTop + fader.travelRect.bottom - offset - v.scrollY};
    ClientToScreen(v.window, &p);
    return p;
  }
  static int32_t Fader(int strip) { return gChannelParams[0][gStripOrder[0][strip]][CP_IN_FADER]; }
  ProgramFolder folder_{"touch_drag"};
};

TEST_F(TouchDragTest, TwoTouchesDragTwoFadersEachWithItsOwnGang) {
  // Strips 2 and 3 latched together, and strips 6 and 7; strips 4 and 5 in neither.
  for (int strip : {2, 3}) gLatches[0][gStripOrder[0][strip]] = 1;
  for (int strip : {6, 7}) gLatches[1][gStripOrder[0][strip]] = 1;
  int32_t before[8];
  for (int s = 0; s < 8; ++s) before[s] = Fader(s);
  gCurrentControl = FullClickRows[10];
  const int32_t offset = ControlValueToPixel(before[2]);
  ASSERT_EQ(ControlValueToPixel(before[6]), offset);
  const POINT a = Knob(2), b = Knob(6);
  ASSERT_GT(b.x - a.x, 50);

  // Both fingers down, the second while the first waits for its hold: the first presses the
  // mouse, the second becomes contact 1.
  ASSERT_TRUE(KuvInjectTouch(KUV_TOUCH_DOWN, 501, a.x, a.y));
  Pump();
  ASSERT_TRUE(KuvInjectTouch(KUV_TOUCH_DOWN, 502, b.x, b.y));
  Pump();
  EXPECT_EQ(gDragState.mode, 1) << "the first finger grabbed its knob as the mouse";
  EXPECT_EQ(gContactDragMode[1], 1) << "the second finger grabbed its knob as a contact";
  // They slide up by different amounts, their moves interleaved.
  for (int step = 1; step <= 4; ++step) {
    KuvInjectTouch(KUV_TOUCH_MOVE, 501, a.x, a.y - 10 * step);
    KuvInjectTouch(KUV_TOUCH_MOVE, 502, b.x, b.y - 5 * step);
    Pump();
  }
  KuvInjectTouch(KUV_TOUCH_UP, 502, b.x, b.y - 20);
  KuvInjectTouch(KUV_TOUCH_UP, 501, a.x, a.y - 40);
  Pump();
  EXPECT_EQ(gDragState.mode, 0);
  EXPECT_EQ(gContactDragMode[1], 0);
  gCurrentControl = FullClickRows[10];
  const int32_t upA = std::min<int32_t>(ControlPixelToValue(offset + 40), 400);
  const int32_t upB = std::min<int32_t>(ControlPixelToValue(offset + 20), 400);
  ASSERT_NE(upA, upB);
  EXPECT_EQ(Fader(2), upA);
  EXPECT_EQ(Fader(3), before[3] + upA - before[2]) << "the first finger's gang followed it";
  EXPECT_EQ(Fader(6), upB);
  EXPECT_EQ(Fader(7), before[7] + upB - before[6]) << "the second finger's gang followed it";
  for (int s : {0, 1, 4, 5}) EXPECT_EQ(Fader(s), before[s]) << "strip " << s << " is in neither gang";
  EXPECT_EQ(gTouch.contactsDown, 0);
}

}  // namespace
