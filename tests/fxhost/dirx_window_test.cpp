// The DirectX property window headless on the test filters: opening through the dispatcher with
// the filter's page as a child window, layout for narrow and wide pages and at the main window's
// right edge, a drag on the page, page selection and its limits, closing, the menus, built-in
// presets in columns, and the refusals (no pages, a failed page, another choice's slot).
#include <string>
#include <vector>

#include "dirx_fixture.h"
#include "links/links.h"
#include "links/net_host.h"

namespace {

using dxtest::DirXTest;
using dxtest::messages;

// Sets up the window class, a 1920 x 1080 screen and the DirectX host before each test, so the
// tests here do not call InitDirectXHost themselves.
class DirXWindowTest : public DirXTest {
 protected:
  void SetUp() override {
    DirXTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DirXPropertyPageWindowProc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = DIRX_WINDOW_CLASS;
    // Remembers whether this fixture did the registering. If the class was there already,
    // RegisterClass fails and TearDown leaves the class alone.
    registered_ = RegisterClass(&wc) != 0;
    gScreenWidth = 1920;
    gScreenHeight = 1080;
    InitDirectXHost();
  }
  void TearDown() override {
    // Some tests put their own function in place of the menu tracker. Putting the saved one back
    // here keeps that from reaching the next test, even when an assertion ends a test early.
    gDirXTrackMenu = sSavedTrack;
    DirXTest::TearDown();
    if (registered_) UnregisterClass(DIRX_WINDOW_CLASS, nullptr);
  }
  struct Item {
    int id;
    std::string text;
    UINT state;
  };
  // Takes over the menu: it is destroyed once its items are copied, so the handle must not be used
  // afterwards. Items are read by position because separators have no id of their own to look up.
  static std::vector<Item> Items(HMENU m) {
    std::vector<Item> out;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      char text[300] = {};
      GetMenuString(m, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
      out.push_back({static_cast<int>(GetMenuItemID(m, i)), text, GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION)});
    }
    DestroyMenu(m);
    return out;
  }
  // The page's child window in the property window.
  static HWND Page(int32_t slot) { return GetWindow(gDirXInstances[slot].window, GW_CHILD); }
  // Only the top left corner is converted from screen to client coordinates; width and height are
  // carried over from the screen rectangle, as the conversion is a plain shift.
  static RECT ClientRectOf(HWND child, HWND parent) {
    RECT r;
    GetWindowRect(child, &r);
    POINT p{r.left, r.top};
    ScreenToClient(parent, &p);
    return RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
  }
  bool registered_ = false;
  // Holds the tracker that was in place before the tests began to replace it.
  static inline int (*sSavedTrack)(HMENU, int, int, HWND) = gDirXTrackMenu;
};

TEST_F(DirXWindowTest, OpensWithTheFiltersPageUnderTheStripAndADragSetsTheGain) {
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g, 4, 2);
  OpenFxEditor(g, slot, 4, nullptr, 0);
  const DirXInstance& s = gDirXInstances[slot];
  ASSERT_NE(s.window, nullptr);
  ASSERT_TRUE(IsWindowVisible(s.window));
  EXPECT_EQ(s.pageCount, 2);
  EXPECT_EQ(s.currentPage, 0);
  EXPECT_STREQ(s.pageTitle[0], "Gain");
  EXPECT_STREQ(s.pageTitle[1], "About");
  EXPECT_STREQ(s.helpFile[0], "test_dx_help.txt");
  EXPECT_EQ(s.helpContext[0], 7);
  // No skin here: the face is the strip's 440 x 40; the 300-pixel page is centred under it.
  EXPECT_EQ(s.faceOffset, 0);
  // The window is as wide as the wider of strip and page, here the strip with 440, and as high as
  // the 120-pixel page plus the 40-pixel strip. The dialog frame is added on both sides.
  const int bx = GetSystemMetrics(SM_CXDLGFRAME), by = GetSystemMetrics(SM_CYDLGFRAME);
  RECT w;
  GetWindowRect(s.window, &w);
  EXPECT_EQ(w.right - w.left, 440 + 2 * bx);
  EXPECT_EQ(w.bottom - w.top, 120 + 40 + 2 * by);
  EXPECT_EQ(w.left, 40);
  HWND page = Page(slot);
  ASSERT_NE(page, nullptr);
  const RECT pr = ClientRectOf(page, s.window);
  // The page is centred in the client area: (440 - 300) / 2 = 70. Its top is 40, directly below
  // the strip.
  EXPECT_EQ(pr.left, 70);
  EXPECT_EQ(pr.top, 40);
  EXPECT_EQ(pr.right - pr.left, 300);

  // The mouse messages go straight to the page's window with its own client coordinates. The drag
  // ends at x = 150, the middle of the 300-pixel page, and the gain becomes 0.5.
  SendMessage(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 60));
  SendMessage(page, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 60));
  SendMessage(page, WM_LBUTTONUP, 0, MAKELPARAM(150, 60));
  EXPECT_FLOAT_EQ(Gain(slot), 0.5f);

  // The wide page centres the face above it; the counter follows.
  SendMessage(s.window, WM_COMMAND, DIRX_CMD_PAGE + 1, 0);
  EXPECT_EQ(s.currentPage, 1);
  // Now the page is the wider part and the face is the one that moves: (600 - 440) / 2 = 80. The
  // page itself starts at 0, and the window's left edge stays at 40.
  EXPECT_EQ(s.faceOffset, 80);
  GetWindowRect(s.window, &w);
  EXPECT_EQ(w.right - w.left, 600 + 2 * bx);
  EXPECT_EQ(w.left, 40);
  EXPECT_EQ(ClientRectOf(Page(slot), s.window).left, 0);
  SelectDirectXPage(slot, 9);  // beyond the last: the last
  EXPECT_EQ(s.currentPage, 1);

  // Closing hides it, lets the pages go and remembers the place.
  MoveWindow(s.window, 500, 300, w.right - w.left, w.bottom - w.top, FALSE);
  // Closing only hides the window. Its handle stays valid and is used again below, while the page
  // sites are released.
  SendMessage(s.window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(s.window));
  EXPECT_EQ(s.sites[0], nullptr);
  EXPECT_EQ(s.windowX, 500);
  EXPECT_EQ(s.windowY, 300);
  OpenFxEditor(g, slot, 4, nullptr, 0);
  GetWindowRect(s.window, &w);
  EXPECT_EQ(w.left, 500);
  EXPECT_EQ(w.top, 300);
  EXPECT_EQ(s.currentPage, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirXWindowTest, AWindowPastTheRightEdgeOrTheScreenBottomIsMovedBack) {
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  // Both coordinates are inside the screen, but the window is not: 1800 + 440 and 1000 + 160
  // already pass 1920 and 1080 without the frame. It must be pushed back until its edges touch the
  // limits.
  gDirXInstances[slot].windowX = 1800;
  gDirXInstances[slot].windowY = 1000;
  OpenFxEditor(g, slot, 0, nullptr, 0);
  RECT w;
  GetWindowRect(gDirXInstances[slot].window, &w);
  EXPECT_EQ(w.right, 1920);
  EXPECT_EQ(w.bottom, 1080);
}

TEST_F(DirXWindowTest, SixteenOfTwentyPagesAndARememberedPageBeyondTheLastOpensTheFirst) {
  const int32_t p = Choice("Test Pages20");
  const int32_t slot = Create(p);
  OpenFxEditor(p, slot, 0, nullptr, 0);
  EXPECT_EQ(gDirXInstances[slot].pageCount, 16);
  const std::vector<Item> pages = Items(BuildDirectXPageMenu(slot));
  ASSERT_EQ(pages.size(), 16u);
  EXPECT_EQ(pages[15].id, DIRX_CMD_PAGE + 15);
  EXPECT_TRUE(pages[0].state & MF_CHECKED);
  CloseDirectXPropertyWindow(slot);

  const int32_t g = Choice("Test Gain");
  const int32_t two = Create(g);
  gDirXInstances[two].currentPage = 2;  // the third page of a filter with two
  OpenFxEditor(g, two, 0, nullptr, 0);
  // A remembered page that does not exist falls back to the first page, unlike SelectDirectXPage,
  // which takes a number that is too high to the last one.
  EXPECT_EQ(gDirXInstances[two].currentPage, 0);
}

TEST_F(DirXWindowTest, RefusalsLeaveNothingBehind) {
  // No property pages.
  const int32_t n = Choice("Test NoPages");
  const int32_t none = Create(n);
  OpenFxEditor(n, none, 0, nullptr, 0);
  // This holds for a hidden window and also for a null handle, so the test does not depend on
  // whether a window was made before the refusal.
  EXPECT_FALSE(IsWindowVisible(gDirXInstances[none].window));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "This Filter Contains No Property Pages!");

  // Another choice's live instance keeps its slot.
  messages.clear();
  const int32_t g = Choice("Test Gain");
  OpenFxEditor(g, none, 0, nullptr, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Corrupted Data Settings For This Filter\nPlease Reset Parameters!"});
  EXPECT_EQ(gDirXInstances[none].choice, n);
  // A free slot is taken for the choice.
  messages.clear();
  // Slot 40 was never created here, so opening the editor makes the instance itself. Together with
  // the one in slot none the count becomes 2.
  OpenFxEditor(g, 40, 6, nullptr, 0);
  EXPECT_EQ(gDirXInstances[40].choice, g);
  EXPECT_TRUE(IsWindowVisible(gDirXInstances[40].window));
  EXPECT_EQ(gDirX.instanceCount, 2);

  // The second page cannot be made: the first page's site goes too.
  messages.clear();
  std::string text = Registry();
  const std::string page = "[CLSID\\{D1A5E000-0000-4000-8000-0000000000A1}\\InprocServer32]\n@=\"test_dx_filters.so\"";
  // Removes the registration of the second page's class. The text has to match the fixture's
  // registry exactly: if it is not found, erase throws out_of_range and the test fails here.
  text.erase(text.find(page), page.size());
  WriteRegistry(text);
  const int32_t slot = Create(g);
  // Counted after Create, so the filter's own objects are in both numbers. An equal count
  // afterwards shows that the first page, already made when the second failed, was let go.
  const LONG objects = KuvComObjectCount();
  OpenFxEditor(g, slot, 0, nullptr, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Trouble Accessing PropertyPage!"});
  EXPECT_EQ(gDirXInstances[slot].pageCount, 0);
  EXPECT_EQ(gDirXInstances[slot].sites[0], nullptr);
  EXPECT_FALSE(IsWindowVisible(gDirXInstances[slot].window));
  EXPECT_EQ(KuvComObjectCount(), objects);
}

TEST_F(DirXWindowTest, PresetMenusOfferFortyFivePresetsInColumnsAndSelectOne) {
  const int32_t g = Choice("Test Gain"), t = Choice("Test Triple");
  const int32_t slot = Create(g), other = Create(t);
  std::vector<Item> menu = Items(BuildDirectXPresetMenu(slot));
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(menu[0].text, "Built-In Presets");
  EXPECT_FALSE(menu[0].state & MF_GRAYED);
  EXPECT_EQ(menu[2].id, DIRX_CMD_LOAD);
  EXPECT_EQ(menu[2].text, "Load KUV Presets");
  EXPECT_EQ(menu[3].text, "Save KUV Presets");
  EXPECT_EQ(menu[5].text, "Help");
  // A filter without built-in presets still gets the entry, but greyed, and the builder of the
  // submenu returns no menu at all.
  EXPECT_TRUE(Items(BuildDirectXPresetMenu(other))[0].state & MF_GRAYED);
  EXPECT_EQ(BuildDirectXBuiltInPresetsMenu(other), nullptr);

  const std::vector<Item> presets = Items(BuildDirectXBuiltInPresetsMenu(slot));
  ASSERT_EQ(presets.size(), 45u);
  EXPECT_EQ(presets[0].text, "Preset# 01 - Level 1");
  EXPECT_EQ(presets[44].text, "Preset# 45 - Level 45");
  // Labels count from 1 and command ids from 0, so "Preset# 45" has the id DIRX_CMD_PRESET_FIRST +
  // 44.
  EXPECT_EQ(presets[44].id, DIRX_CMD_PRESET_FIRST + 44);
  int breaks = 0;
  for (size_t i = 0; i < presets.size(); ++i)
    if (presets[i].state & MF_MENUBARBREAK) {
      ++breaks;
      EXPECT_EQ(i, 32u);  // columns of 32 and 13
    }
  EXPECT_EQ(breaks, 1);

  OpenFxEditor(g, slot, 0, nullptr, 0);
  // Stands in for the user's choice, so no menu has to be tracked. Offset 8 is the ninth preset,
  // which sets the gain to 9 / 45 = 0.2.
  gDirXTrackMenu = [](HMENU, int, int, HWND) { return DIRX_CMD_PRESET_FIRST + 8; };
  SendMessage(gDirXInstances[slot].window, WM_COMMAND, DIRX_CMD_PRESETS, 0);
  EXPECT_FLOAT_EQ(Gain(slot), 9.0f / 45.0f);
  EXPECT_NE(Page(slot), nullptr);  // shown again
  // A result of 0 is a menu closed without a choice, and the gain must stay as it was.
  gDirXTrackMenu = [](HMENU, int, int, HWND) { return 0; };
  SendMessage(gDirXInstances[slot].window, WM_COMMAND, DIRX_CMD_PRESETS, 0);
  EXPECT_FLOAT_EQ(Gain(slot), 9.0f / 45.0f);
}

TEST_F(DirXWindowTest, TheBypassButtonTogglesAllThreeFlags) {
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  OpenFxEditor(g, slot, 0, nullptr, 0);
  const DirXInstance& s = gDirXInstances[slot];
  // The page is narrower than the strip, so the face offset is 0 and positions on the strip are
  // also client positions of the window.
  SendMessage(s.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 20));
  EXPECT_EQ(s.bypassShown, 1);
  EXPECT_EQ(s.bypassStored, 1);
  EXPECT_EQ(s.bypassEngaged, 1);
  SendMessage(s.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 20));
  EXPECT_EQ(s.bypassShown + s.bypassStored + s.bypassEngaged, 0);
  SendMessage(s.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(420, 10));  // the close box
  EXPECT_FALSE(IsWindowVisible(s.window));
}

TEST_F(DirXWindowTest, AStateBlobWithAnOpenWindowOpensItAtItsPlace) {
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  OpenFxEditor(g, slot, 0, nullptr, 0);
  RECT w;
  GetWindowRect(gDirXInstances[slot].window, &w);
  MoveWindow(gDirXInstances[slot].window, 300, 200, w.right - w.left, w.bottom - w.top, FALSE);
  std::vector<uint8_t> blob(4096);
  blob.resize(static_cast<size_t>(GetFxState(g, blob.data(), -1, nullptr, 4096)));
  DestroyFxInstance(g, slot);
  // Clears the remembered place, so that 300 and 200 can only come from the blob. SetFxState then
  // has to open the window by itself, as no editor call follows.
  gDirXInstances[slot].windowX = gDirXInstances[slot].windowY = 0;
  ASSERT_EQ(SetFxState(g, blob.data(), static_cast<int32_t>(blob.size()), -1), 0);
  ASSERT_TRUE(IsWindowVisible(gDirXInstances[slot].window));
  GetWindowRect(gDirXInstances[slot].window, &w);
  EXPECT_EQ(w.left, 300);
  EXPECT_EQ(w.top, 200);
}

struct Sent {
  int32_t type, a, b, c;
};
// Kept at namespace scope so that the hook can fill it without capturing anything. The test
// empties it first, because it would otherwise keep entries from an earlier run.
std::vector<Sent> sSent;

TEST_F(DirXWindowTest, ARemoteAsksItsHostForTheStateAndSendsItsOwnWithARightClick) {
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  sSent.clear();
  gSendToHostHook = [](int32_t type, const NetMessageArgs& args) { sSent.push_back({type, args.A, args.B, args.C}); };
  // The host lists the filters as its choices too.
  gFxOwnChoiceCount = gFxChoiceCount;
  // A remote finds its own choice by the name of the host's choice. With equal lists each number
  // maps to itself, so the request can be checked against g.
  for (int c = 0; c < gFxChoiceCount; ++c) {
    gFxOwnChoiceKind[c] = gFxChoiceKind[c];
    std::memcpy(gFxOwnChoiceNames[c], gFxChoiceNames[c], FX_NAME_CHARS);
  }
  // Switched on only now, so the instance above is created locally and the two messages come from
  // opening the window and from the right click.
  gNetworkMode = NET_MODE_REMOTE;
  OpenDirectXPropertyWindow(g, slot, nullptr);
  SendMessage(gDirXInstances[slot].window, WM_RBUTTONDOWN, 0, MAKELPARAM(380, 20));  // the preset button
  // The globals are put back before the first ASSERT, which would leave the function on failure
  // and carry the remote mode into later tests.
  gNetworkMode = NET_MODE_OFF;
  gSendToHostHook = nullptr;
  gFxOwnChoiceCount = 0;
  ASSERT_EQ(sSent.size(), 2u);
  EXPECT_EQ(sSent[0].type, NM_GET_FX_STATE_REQ);
  EXPECT_EQ(sSent[0].a, g);
  EXPECT_EQ(sSent[0].b, slot);
  EXPECT_EQ(sSent[1].type, NM_FX_STATE_REQ);
  EXPECT_EQ(sSent[1].c, 240);  // the one-instance blob with the 4-byte gain
  EXPECT_EQ(dxtest::notices, std::vector<std::string>{"Host Updated Succesfully"});
}

}  // namespace
