// The F-Key Properties window driven by injected clicks and keys: which ways out write the four
// recall properties into the slot, clicks beside the rectangles, the alternate record, the
// switches' pictures, the modal state while it is open and a second open while it is open.
#include <cstring>
#include <string>
#include <vector>

#include "app/bitmap_pixels.h"
#include "app/ui_fixture.h"
#include "win32_gdi_testing.h"

namespace {
constexpr int SLOT = 3;

class FKeyPropertiesTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::memset(gFKeyRecords, 0, sizeof(gFKeyRecords));
    for (FKeyRecord& r : gFKeyRecords)
      for (int s = 0; s < FKEY_SLOTS; ++s) {
        r.restoreScroll[s] = 1;
        r.recallHotChannel[s] = 1;
      }
    SetCursorPos(300, 200);
    ActivateWindow(gFullView.window);
    Pump();
  }
  void TearDown() override {
    if (gFKeyPropertiesWindow != nullptr) SendMessage(gFKeyPropertiesWindow, WM_CLOSE, 0, 0);
    UiTest::TearDown();
  }
  static void Click(int x, int y) {
    ASSERT_NE(gFKeyPropertiesWindow, nullptr);
    const POINT p = ClientPoint(gFKeyPropertiesWindow, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  static void ClickOn(int hit) {
    const RECT& r = kFKeyPropertiesRects[hit];
    Click(r.right, r.bottom);  // the far corner belongs to the rectangle
  }
  static void Press(UINT vk) {
    Key(vk);
    Pump();
  }
  // restoreScroll, restoreFirstChannel, recallMixer, recallHotChannel of a slot.
  static std::vector<int32_t> Properties(const FKeyRecord& r, int slot) {
    return {r.restoreScroll[slot], r.restoreFirstChannel[slot], r.recallMixer[slot], r.recallHotChannel[slot]};
  }
  // The client pixels of a rectangle as shown, and the same rectangle of a skin bitmap.
  static std::vector<DWORD> Shown(const RECT& r) {
    HDC dc = GetDC(gFKeyPropertiesWindow);
    RECT area{r.left, r.top, r.right + 1, r.bottom + 1};
    std::vector<DWORD> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(KuvReadDcPixels(dc, &area, pixels, w, h));
    ReleaseDC(gFKeyPropertiesWindow, dc);
    return pixels;
  }
  static std::vector<DWORD> Face(const char* name, const RECT& r) {
    return BitmapRegionPixels(SkinHandle(SkinSlot(name)), r);
  }
};

// Ok and Enter write the flipped switches into the slot; Close, Escape and the frame's close
// leave it as it was. Either way the window goes, the modal state ends and the window that was
// active comes back.
TEST_F(FKeyPropertiesTest, OnlyOkAndEnterWriteTheSwitchesIntoTheSlot) {
  struct Way {
    const char* name;
    void (*leave)();
    bool applies;
  };
  const Way ways[] = {
      {"Ok", [] { ClickOn(FKP_OK); }, true},
      {"Enter", [] { Press(VK_RETURN); }, true},
      {"Close", [] { ClickOn(FKP_CLOSE); }, false},
      {"Escape", [] { Press(VK_ESCAPE); }, false},
      {"frame", [] { SendMessage(gFKeyPropertiesWindow, WM_CLOSE, 0, 0); }, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const FKeyRecord before = gFKeyRecords[0];
    OpenFKeyProperties(&gFKeyRecords[0], SLOT);
    ASSERT_NE(gFKeyPropertiesWindow, nullptr);
    EXPECT_EQ(gActiveWindow, gFKeyPropertiesWindow);
    EXPECT_EQ(gModalUiOpen, 1);
    EXPECT_EQ(gFileDialogOpen, 1);
    EXPECT_FALSE(IsWindowEnabled(gFullView.window));
    ClickOn(FKP_RESTORE_SCROLL);
    ClickOn(FKP_RECALL_MIXER);
    way.leave();
    EXPECT_EQ(gFKeyPropertiesWindow, nullptr);
    EXPECT_EQ(gModalUiOpen, 0);
    EXPECT_EQ(gFileDialogOpen, 0);
    EXPECT_TRUE(IsWindowEnabled(gFullView.window));
    EXPECT_EQ(gActiveWindow, gFullView.window);
    const std::vector<int32_t> written{0, 0, 1, 1}, kept{1, 0, 0, 1};
    EXPECT_EQ(Properties(gFKeyRecords[0], SLOT), way.applies ? written : kept);
    // Nothing else of either record moves.
    FKeyRecord expected = before;
    if (way.applies) {
      expected.restoreScroll[SLOT] = 0;
      expected.recallMixer[SLOT] = 1;
    }
    EXPECT_EQ(std::memcmp(&gFKeyRecords[0], &expected, sizeof(FKeyRecord)), 0);
    gFKeyRecords[0] = before;
  }
}

// Clicks just beside every rectangle and on the bare face flip nothing: Enter then writes the
// slot's own values back.
TEST_F(FKeyPropertiesTest, AClickBesideEveryRectangleChangesNothing) {
  gFKeyRecords[0].recallMixer[SLOT] = 5;  // a set value from a file stays as it was
  const FKeyRecord before = gFKeyRecords[0];
  OpenFKeyProperties(&gFKeyRecords[0], SLOT);
  ASSERT_NE(gFKeyPropertiesWindow, nullptr);
  RECT client;
  GetClientRect(gFKeyPropertiesWindow, &client);
  const RECT all{0, 0, client.right - 1, client.bottom - 1};
  const std::vector<DWORD> face = Shown(all);
  for (const RECT& r : kFKeyPropertiesRects) {
    Click(r.left - 1, r.top);
    Click(r.right + 1, r.bottom);
    Click(r.left, r.top - 1);
    Click(r.right, r.bottom + 1);
  }
  Click(100, 60);
  Click(5, 140);
  ASSERT_NE(gFKeyPropertiesWindow, nullptr);
  EXPECT_EQ(Shown(all), face);
  Press(VK_RETURN);
  EXPECT_EQ(gFKeyPropertiesWindow, nullptr);
  EXPECT_EQ(std::memcmp(&gFKeyRecords[0], &before, sizeof(FKeyRecord)), 0);
}

// Storing into the alternate record edits the alternate slot; the main one keeps its values.
TEST_F(FKeyPropertiesTest, TheAlternateRecordsSlotIsEditedNotTheMainOnes) {
  OpenFKeyProperties(&gFKeyRecords[1], SLOT);
  ClickOn(FKP_RESTORE_FIRST_CHANNEL);
  ClickOn(FKP_RECALL_HOT_CHANNEL);
  Press(VK_RETURN);
  EXPECT_EQ(Properties(gFKeyRecords[1], SLOT), (std::vector<int32_t>{1, 1, 0, 0}));
  EXPECT_EQ(Properties(gFKeyRecords[0], SLOT), (std::vector<int32_t>{1, 0, 0, 1}));
}

// The client area is the face, 12 pixels right of and below the cursor; a set switch shows
// its rectangle of the pressed face, a clear one the plain face, and a click redraws it.
TEST_F(FKeyPropertiesTest, SwitchesShowThePressedFaceWhenSet) {
  OpenFKeyProperties(&gFKeyRecords[0], SLOT);
  ASSERT_NE(gFKeyPropertiesWindow, nullptr);
  RECT client, frame;
  GetClientRect(gFKeyPropertiesWindow, &client);
  GetWindowRect(gFKeyPropertiesWindow, &frame);
  const BITMAP& face = SkinInfo(SkinSlot("Mixer_FKey_Properties"));
  EXPECT_EQ(client.right, face.bmWidth);
  EXPECT_EQ(client.bottom, face.bmHeight);
  EXPECT_EQ(frame.left, 312);
  EXPECT_EQ(frame.top, 212);
  Pump();
  const std::vector<bool> set = {true, false, false, true};
  for (int i = 0; i < 4; ++i) {
    const RECT& r = kFKeyPropertiesRects[FKP_RESTORE_SCROLL + i];
    EXPECT_EQ(Shown(r), Face(set[i] ? "Mixer_FKey_Properties_Sw" : "Mixer_FKey_Properties", r)) << i;
  }
  EXPECT_NE(Face("Mixer_FKey_Properties_Sw", kFKeyPropertiesRects[FKP_RECALL_MIXER]),
            Face("Mixer_FKey_Properties", kFKeyPropertiesRects[FKP_RECALL_MIXER]));
  ClickOn(FKP_RESTORE_SCROLL);
  ClickOn(FKP_RECALL_MIXER);
  EXPECT_EQ(Shown(kFKeyPropertiesRects[FKP_RESTORE_SCROLL]),
            Face("Mixer_FKey_Properties", kFKeyPropertiesRects[FKP_RESTORE_SCROLL]));
  EXPECT_EQ(Shown(kFKeyPropertiesRects[FKP_RECALL_MIXER]),
            Face("Mixer_FKey_Properties_Sw", kFKeyPropertiesRects[FKP_RECALL_MIXER]));
  // A full repaint shows the same.
  InvalidateRect(gFKeyPropertiesWindow, nullptr, FALSE);
  UpdateWindow(gFKeyPropertiesWindow);
  EXPECT_EQ(Shown(kFKeyPropertiesRects[FKP_RECALL_MIXER]),
            Face("Mixer_FKey_Properties_Sw", kFKeyPropertiesRects[FKP_RECALL_MIXER]));
}

// A second open while the window is open edits the new slot in the same window; one close then
// gives every window back, as does a destroy from outside. A null record or a slot outside 1-12
// opens nothing.
TEST_F(FKeyPropertiesTest, OpeningAgainEditsTheNewSlotAndOneCloseEndsTheModalState) {
  gFKeyRecords[0].recallMixer[7] = 1;
  OpenFKeyProperties(&gFKeyRecords[0], SLOT);
  HWND first = gFKeyPropertiesWindow;
  ASSERT_NE(first, nullptr);
  ClickOn(FKP_RESTORE_SCROLL);
  OpenFKeyProperties(&gFKeyRecords[0], 7);
  EXPECT_EQ(gFKeyPropertiesWindow, first);
  EXPECT_EQ(Shown(kFKeyPropertiesRects[FKP_RECALL_MIXER]),
            Face("Mixer_FKey_Properties_Sw", kFKeyPropertiesRects[FKP_RECALL_MIXER]));
  ClickOn(FKP_RECALL_HOT_CHANNEL);
  Press(VK_RETURN);
  EXPECT_EQ(Properties(gFKeyRecords[0], 7), (std::vector<int32_t>{1, 0, 1, 0}));
  EXPECT_EQ(Properties(gFKeyRecords[0], SLOT), (std::vector<int32_t>{1, 0, 0, 1}));
  EXPECT_EQ(gModalUiOpen, 0);
  EXPECT_TRUE(IsWindowEnabled(gFullView.window));
  EXPECT_EQ(gActiveWindow, gFullView.window);

  // Destroyed from outside (the program closing), it ends the modal state too and opens again.
  OpenFKeyProperties(&gFKeyRecords[0], SLOT);
  ASSERT_NE(gFKeyPropertiesWindow, nullptr);
  DestroyWindow(gFKeyPropertiesWindow);
  EXPECT_EQ(gFKeyPropertiesWindow, nullptr);
  EXPECT_EQ(gModalUiOpen, 0);
  EXPECT_TRUE(IsWindowEnabled(gFullView.window));
  OpenFKeyProperties(&gFKeyRecords[0], SLOT);
  ASSERT_NE(gFKeyPropertiesWindow, nullptr);
  Press(VK_ESCAPE);
  EXPECT_EQ(gFKeyPropertiesWindow, nullptr);

  for (int slot : {0, 13, -1}) {
    OpenFKeyProperties(&gFKeyRecords[0], slot);
    EXPECT_EQ(gFKeyPropertiesWindow, nullptr) << slot;
  }
  OpenFKeyProperties(nullptr, SLOT);
  EXPECT_EQ(gFKeyPropertiesWindow, nullptr);
  EXPECT_EQ(gModalUiOpen, 0);
}
}  // namespace
