// The Scenes and Scene Properties windows headless, driven by injected input: the button bar
// and cell rectangles at their edges, the list's keys and clicks, the options menu, the window's
// size limits, and what Ok, Enter, Close and Esc leave in the scene file.
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/scene_fixture.h"
#include "links/links.h"
#include "model/model.h"
#include "ui_fixture.h"
#include "win32_gdi_testing.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> sBoxes;
std::deque<int> sAnswers;
std::deque<std::string> sNames;
UINT sMenuChoice = 0;
std::vector<std::pair<UINT, bool>> sMenuItems;  // id, checked

class SceneWindowsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gPrefs.touchScreenMode = 0;
    ApplyTitleBarSize();
    dir_ = fs::temp_directory_path() / ("kuv_scene_windows_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Scenes");
    std::snprintf(gSessionPath, sizeof(gSessionPath), "%s", (dir_ / "Show.mxs").string().c_str());
    FreeSceneTable();
    AllocSceneTable();
    ClearSceneTable();
    gScenePropertiesScope = {};
    gLastSceneName[0] = '\0';
    gPrefs.autoAdvance = 0;
    gPrefs.disableSpaceRecall = 0;
    sBoxes.clear();
    sAnswers.clear();
    sNames.clear();
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      sBoxes.emplace_back(text);
      if (sAnswers.empty()) return static_cast<int>(MBR_OK);
      const int a = sAnswers.front();
      sAnswers.pop_front();
      return a;
    };
    gSceneNamePromptHook = [](const char*, char* text) {
      if (sNames.empty()) return static_cast<int>(PR_CANCELLED);
      std::snprintf(text, SCENE_NAME_CHARS, "%s", sNames.front().c_str());
      sNames.pop_front();
      return static_cast<int>(PR_ACCEPTED);
    };
    gOptionPopupHook = [](HMENU menu) {
      sMenuItems.clear();
      for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1))
          sMenuItems.push_back({id, (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0});
      }
      return sMenuChoice;
    };
    WNDCLASS wc{};
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ScenesWindowProc;
    wc.lpszClassName = "KUV_SCENES";
    ASSERT_NE(RegisterClass(&wc), 0);
    ASSERT_EQ(CreateScenesWindow(), 0);
    SetWindowPos(gScenesWindow, nullptr, 900, 100, 400, 500, SWP_NOZORDER);
    ShowWindow(gScenesWindow, SW_SHOW);
    ActivateWindow(gScenesWindow);
    Pump();
  }
  void TearDown() override {
    CloseScenePropertiesWindow();
    DestroyScenesWindow();
    UnregisterClass("KUV_SCENES", nullptr);
    gShowMessageBoxHook = nullptr;
    gSceneNamePromptHook = nullptr;
    gOptionPopupHook = nullptr;
    ClearSelection();
    FreeSceneTable();
    AllocSceneTable();
    ClearSceneTable();
    gSessionPath[0] = '\0';
    SetDefaultPreferences();
    fs::remove_all(dir_);
    UiTest::TearDown();
  }
  static void ClickClient(HWND w, int x, int y, bool right = false, bool twice = false) {
    const POINT p = ClientPoint(w, x, y);
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      KuvInjectMouse(right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, p.x, p.y, 0, 0);
      KuvInjectMouse(right ? WM_RBUTTONUP : WM_LBUTTONUP, p.x, p.y, 0, 0);
    }
    Pump();
  }
  static void ClickButton(int button) {
    const RECT& r = kSceneButtonRects[button];
    ClickClient(gScenesWindow, (r.left + r.right) / 2, (r.top + r.bottom) / 2 + gTitleBarHeight);
  }
  // The modifier stays down until the key has been handled (the code reads it as it is now).
  static void Press(UINT vk, UINT modifier = 0) {
    if (modifier) KuvInjectKey(modifier, TRUE);
    Key(vk);
    Pump();
    if (modifier) KuvInjectKey(modifier, FALSE);
    Pump();
  }
  // Scenes added through the Add button, each with its properties window closed again.
  void AddScenes(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      SelectSceneRow(static_cast<int>(gSceneCount));
      sNames.push_back(n);
      ClickButton(SBN_ADD);
      CloseScenePropertiesWindow();
    }
  }
  int Selected() const { return ReadSceneListSelection(); }
  std::string ScenePath(const std::string& name) const { return (dir_ / "Scenes" / (name + ".scn")).string(); }
  std::vector<uint8_t> FileBytes(const std::string& name) const {
    std::ifstream in(ScenePath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> PartialRows() const {
    HWND combo = GetDlgItem(gScenePropertiesWindow, 1230);
    std::vector<std::string> rows;
    for (int i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i) {
      char text[64];
      SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
    return rows;
  }
  fs::path dir_;
};

TEST_F(SceneWindowsTest, ButtonsAndKeysMapAsTheTablesSay) {
  const int t = gTitleBarHeight;
  struct Hit {
    int x, y, button;
  } hits[] = {{4, 6 + t, SBN_OPTIONS},  {43, 25 + t, SBN_OPTIONS}, {44, 10 + t, -1},     {50, 5 + t, SBN_ADD},
              {98, 25 + t, SBN_ADD},    {99, 10 + t, -1},          {100, 5 + t, SBN_UPDATE}, {148, 25 + t, SBN_UPDATE},
              {150, 5 + t, SBN_DELETE}, {198, 25 + t, SBN_DELETE}, {200, 5 + t, SBN_CLEAR},  {249, 25 + t, SBN_CLEAR},
              {250, 10 + t, -1},        {295, 5 + t, SBN_RECALL},  {344, 25 + t, SBN_RECALL}, {344, 26 + t, -1},
              {60, 4 + t, -1},          {60, 5, -1}};
  for (const Hit& h : hits) EXPECT_EQ(SceneButtonAt(h.x, h.y, t), h.button) << h.x << "," << h.y;
  struct KeyCase {
    int vk;
    bool ctrl, spaceOff;
    int action;
  } keys[] = {{VK_RETURN, false, false, SKA_PROPERTIES}, {VK_SPACE, false, false, SKA_RECALL},
              {VK_SPACE, true, true, SKA_NOTHING},       {VK_UP, false, false, SKA_DEFAULT},
              {VK_UP, true, false, SKA_MOVE_UP},         {VK_DOWN, true, false, SKA_MOVE_DOWN},
              {VK_DELETE, false, false, SKA_DELETE},     {'7', false, false, SKA_MIXER_DIGIT},
              {VK_NUMPAD0, false, false, SKA_MIXER_DIGIT}, {'A', false, false, SKA_DEFAULT}};
  for (const KeyCase& k : keys) EXPECT_EQ(SceneListKeyAction(k.vk, k.ctrl, k.spaceOff), k.action) << k.vk;

  // The list keeps 2 pixels to the edges and below the bar; the window keeps its least size.
  SetWindowPos(gScenesWindow, nullptr, 0, 0, 520, 333, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT client, list;
  GetClientRect(gScenesWindow, &client);
  GetWindowRect(gScenesList, &list);
  MapWindowPoints(nullptr, gScenesWindow, reinterpret_cast<POINT*>(&list), 2);
  const int bar = ScenesButtonBarBottom();
  EXPECT_EQ(bar, gTitleBarHeight + SkinInfo(SkinSlot("Mixer_Scenes_Client_Y")).bmHeight);
  EXPECT_EQ(list.left, 2);
  EXPECT_EQ(list.top, bar + 2);
  EXPECT_EQ(client.right - list.right, 2);
  EXPECT_EQ(client.bottom - list.bottom, 2);
  MINMAXINFO info{};
  SendMessage(gScenesWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 356);
  EXPECT_EQ(info.ptMinTrackSize.y, 150);
}

TEST_F(SceneWindowsTest, TheButtonBarAndListKeysRunTheSceneOperations) {
  // Add: named, opened in Scene Properties, the Scenes window disabled meanwhile.
  sNames = {"Verse"};
  ClickButton(SBN_ADD);
  ASSERT_EQ(gSceneCount, 1u);
  ASSERT_NE(gScenePropertiesWindow, nullptr);
  EXPECT_FALSE(IsWindowEnabled(gScenesWindow));
  Press(VK_ESCAPE);
  EXPECT_EQ(gScenePropertiesWindow, nullptr);
  EXPECT_TRUE(IsWindowEnabled(gScenesWindow));
  AddScenes({"Chorus", "Bridge"});
  ASSERT_EQ(gSceneCount, 3u);

  // Keys in the list: Ctrl+Down moves, plain Down selects, Delete asks.
  SelectSceneRow(0);
  SetFocus(gScenesList);
  Pump();
  Press(VK_DOWN, VK_CONTROL);
  EXPECT_STREQ(gSceneTable[1].name, "Verse");
  EXPECT_EQ(Selected(), 1);
  Press(VK_DOWN);
  EXPECT_EQ(Selected(), 2);
  EXPECT_STREQ(gSceneTable[1].name, "Verse");
  sAnswers = {MBR_CANCEL};
  Press(VK_DELETE);
  EXPECT_EQ(gSceneCount, 3u);
  ASSERT_EQ(sBoxes.size(), 1u);
  EXPECT_EQ(sBoxes[0], "Delete Current Scene?");

  // Space recalls and, with auto-advance on, moves on; with Space disabled it does nothing.
  gPrefs.autoAdvance = 1;
  SelectSceneRow(1);
  Press(VK_SPACE);
  EXPECT_EQ(Selected(), 2);
  gPrefs.disableSpaceRecall = 1;
  Press(VK_SPACE);
  Press(VK_SPACE, VK_MENU);
  EXPECT_EQ(Selected(), 2);
  gPrefs.disableSpaceRecall = 0;
  Press(VK_SPACE, VK_MENU);  // Alt+Space from the list reaches the window
  EXPECT_EQ(Selected(), 3);
  Press(VK_SPACE);           // "[End Of List]": nothing to recall or advance
  EXPECT_EQ(Selected(), 3);
  // The Recall button and a double click recall too.
  SelectSceneRow(0);
  ClickButton(SBN_RECALL);
  EXPECT_EQ(Selected(), 1);
  const int row = static_cast<int>(SendMessage(gScenesList, LB_GETITEMHEIGHT, 0, 0));
  ClickClient(gScenesList, 20, row + row / 2, false, true);
  EXPECT_EQ(Selected(), 2);

  // Enter opens Scene Properties with the partial question; a right press in the list too.
  sBoxes.clear();
  sAnswers = {MBR_NO};
  Press(VK_RETURN);
  ASSERT_NE(gScenePropertiesWindow, nullptr);
  ASSERT_EQ(sBoxes.size(), 1u);
  EXPECT_EQ(sBoxes[0].rfind("You Are About To Update The Current Scene Properties", 0), 0u);
  CloseScenePropertiesWindow();
  sAnswers = {MBR_NO};
  ClickClient(gScenesList, 20, row / 2, true);
  EXPECT_NE(gScenePropertiesWindow, nullptr);
  EXPECT_EQ(Selected(), 2);  // the scene selected before the press
  CloseScenePropertiesWindow();

  // The options menu: the checks show the options, the items act.
  sMenuChoice = SCENE_OPTION_NO_SPACE;
  ClickButton(SBN_OPTIONS);
  EXPECT_EQ(sMenuItems, (std::vector<std::pair<UINT, bool>>{{SCENE_OPTION_AUTO_ADVANCE, true},
                                                             {SCENE_OPTION_NO_SPACE, false},
                                                             {SCENE_OPTION_RENAME, false},
                                                             {SCENE_OPTION_IMPORT, false}}));
  EXPECT_EQ(gPrefs.disableSpaceRecall, 1);
  sMenuChoice = SCENE_OPTION_RENAME;
  sNames = {"Outro"};
  ClickButton(SBN_OPTIONS);
  EXPECT_STREQ(gSceneTable[2].name, "Outro");

  // Clear asks first; Close hides the window.
  sAnswers = {MBR_OK};
  ClickButton(SBN_CLEAR);
  EXPECT_EQ(gSceneCount, 0u);
  RECT client;
  GetClientRect(gScenesWindow, &client);
  ClickClient(gScenesWindow, client.right - 3, gTitleBarHeight / 2);  // the close button
  EXPECT_FALSE(IsWindowVisible(gScenesWindow));
}

TEST_F(SceneWindowsTest, ScenePropertiesCellsGroupsAndSaving) {
  // Every cell toggles at its rectangle's corners and nowhere else.
  const SceneCell* cells = SceneCells();
  for (int i = 0; i < SCENE_PROPERTY_CELLS; ++i) {
    const RECT r = SceneCellRect(cells[i]);
    int cell = -1;
    EXPECT_EQ(ScenePropertiesHit(r.left, r.top, &cell), SPB_CELL);
    EXPECT_EQ(cell, i);
    EXPECT_EQ(ScenePropertiesHit(r.right, r.bottom, &cell), SPB_CELL);
    EXPECT_EQ(cell, i);
    EXPECT_EQ(ScenePropertiesHit(r.right + 1, r.bottom + 1, nullptr), -1) << cells[i].flag;
  }
  for (int b = 0; b < SPB_COUNT; ++b) {
    const RECT& r = kScenePropertyButtons[b];
    EXPECT_EQ(ScenePropertiesHit(r.left, r.top, nullptr), b);
    EXPECT_EQ(ScenePropertiesHit(r.right, r.bottom, nullptr), b);
  }

  gSelection[MIXER_FOH][4] = 1;
  gSelectionCount = 1;
  SetCursorPos(300, 200);
  AddScenes({"Verse"});
  SelectSceneRow(0);
  OpenScenePropertiesWindow(0, 0);
  ASSERT_NE(gScenePropertiesWindow, nullptr);
  HWND w = gScenePropertiesWindow;
  EXPECT_EQ(PartialRows(), (std::vector<std::string>{"Partial", "FOH Mixer - - - - Chan 05"}));
  // Cell 195 rebuilds the rows from the selection for every mixer.
  const RECT all = SceneCellRect(cells[SCENE_PROPERTY_CELLS - 1]);
  ClickClient(w, all.left + 3, all.top + 3);
  EXPECT_EQ(gScenePropertiesScope.flag[195], 1);
  EXPECT_EQ(PartialRows(), (std::vector<std::string>{"Partial", "All Mixers - - - - Chan 05"}));
  // A cell drawn on shows the on image.
  const RECT fader = SceneCellRect(cells[21]);  // inputs' fader, flag 145
  ASSERT_EQ(cells[21].flag, 145);
  ClickClient(w, fader.left, fader.bottom);
  EXPECT_EQ(gScenePropertiesScope.flag[145], 1);
  {
    HDC dc = GetDC(w);
    std::vector<DWORD> shown, on;
    int sw = 0, sh = 0, ow = 0, oh = 0;
    RECT r{fader.left, fader.top, fader.right + 1, fader.bottom + 1};
    ASSERT_TRUE(KuvReadDcPixels(dc, &r, shown, sw, sh));
    ReleaseDC(w, dc);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, SkinHandle(SkinSlot("Mixer_Scene_Properties_Sw")));
    RECT whole{0, 0, 24, 14};
    ASSERT_TRUE(KuvReadDcPixels(memory, &whole, on, ow, oh));
    SelectObject(memory, old);
    DeleteDC(memory);
    EXPECT_EQ(shown, on);
  }
  // Group buttons: all mixers on, inputs off.
  for (int b : {SPB_MIXERS_ON, SPB_INPUTS_OFF}) {
    const RECT& r = kScenePropertyButtons[b];
    ClickClient(w, r.right, r.bottom);
  }
  for (int m = 0; m < 25; ++m) EXPECT_EQ(gScenePropertiesScope.flag[167 + m], 1);
  EXPECT_EQ(gScenePropertiesScope.flag[145], 0);

  // Close keeps the file as it was, though the cells keep their values.
  const std::vector<uint8_t> before = FileBytes("Verse");
  ClickClient(w, kScenePropertyButtons[SPB_CLOSE].left, kScenePropertyButtons[SPB_CLOSE].top);
  EXPECT_EQ(gScenePropertiesWindow, nullptr);
  EXPECT_EQ(FileBytes("Verse"), before);
  EXPECT_EQ(gScenePropertiesScope.flag[170], 1);

  // Ok writes the cells and the typed fade (kept to an hour); Enter does too.
  OpenScenePropertiesWindow(1, 0);
  w = gScenePropertiesWindow;
  ASSERT_NE(w, nullptr);
  SetWindowText(GetDlgItem(w, 1232), "999999999999999");
  ClickClient(w, kScenePropertyButtons[SPB_OK].right, kScenePropertyButtons[SPB_OK].bottom);
  EXPECT_EQ(gScenePropertiesWindow, nullptr);
  std::vector<uint8_t> after = FileBytes("Verse");
  EXPECT_EQ(SceneFixture::Get(after, 196), 3600000);
  EXPECT_EQ(after[170], 1);
  EXPECT_EQ(after[145], 0);
  OpenScenePropertiesWindow(0, 0);
  w = gScenePropertiesWindow;
  ASSERT_NE(w, nullptr);
  char fade[16];
  GetWindowText(GetDlgItem(w, 1232), fade, sizeof fade);
  EXPECT_STREQ(fade, "3600000");
  SetWindowText(GetDlgItem(w, 1232), "10000");
  SetFocus(GetDlgItem(w, 1232));
  Press(VK_RETURN);
  EXPECT_EQ(gScenePropertiesWindow, nullptr);
  EXPECT_EQ(SceneFixture::Get(FileBytes("Verse"), 196), 10000);
  // Esc saves nothing.
  OpenScenePropertiesWindow(0, 0);
  SetWindowText(GetDlgItem(gScenePropertiesWindow, 1232), "5");
  SetFocus(gScenePropertiesWindow);
  Press(VK_ESCAPE);
  EXPECT_EQ(SceneFixture::Get(FileBytes("Verse"), 196), 10000);
}

}  // namespace
