// The VST editor frame headless on real shared objects: the frame's layout around the plug-in's
// own editor, a drag in that editor, closing and the remembered place, the menus and their
// greying, the program list's columns, the multi-out list and a slot held by another choice.
#include <string>
#include <vector>

#include "links/links.h"
#include "vst_fixture.h"

namespace {

using vsttest::messages;
using vsttest::VstTest;

class VstEditorTest : public VstTest {
 protected:
  void SetUp() override {
    VstTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = VstPropertyPageWindowProc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = "Tarnel_VstPropertyPage";
    // Registering fails if the class already exists. The result is kept so that TearDown removes
    // only what this fixture registered.
    registered_ = RegisterClass(&wc) != 0;
    gScreenWidth = 1920;
    gScreenHeight = 1080;
  }
  void TearDown() override {
    // The base goes first because it releases the host and its windows; a class cannot be
    // unregistered while a window of it exists.
    VstTest::TearDown();
    if (registered_) UnregisterClass("Tarnel_VstPropertyPage", nullptr);
  }
  struct Item {
    int id;
    std::string text;
    UINT state;
  };
  // Takes over the menu and destroys it, so a freshly built menu can be passed straight in, but
  // the handle is dead afterwards. Items are read by position because separators have no id of
  // their own to look up.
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
  static UINT StateOf(const std::vector<Item>& items, int id) {
    for (const Item& i : items)
      if (i.id == id) return i.state;
    // All bits set, the same value GetMenuState gives for an item that does not exist.
    return static_cast<UINT>(-1);
  }
  bool registered_ = false;
};

TEST_F(VstEditorTest, TheFrameCentresTheEditorUnderTheStripAndADragChangesTheParameter) {
  Add("gain", "gain.so");
  InitVstHost();
  const int32_t g = Choice("gain");
  const int32_t slot = Create(g, 5, 1);
  OpenFxEditor(g, slot, 5, nullptr, 0);
  // A reference into the live table, not a copy, so the checks after closing and reopening see the
  // current window handles and position.
  const VstInstance& s = gVstInstances[slot];
  ASSERT_NE(s.frame, nullptr);
  ASSERT_TRUE(IsWindowVisible(s.frame));
  EXPECT_EQ(s.editorWidth, 300);
  EXPECT_EQ(s.editorHeight, 200);
  // No skin here: the face is the strip's 440 x 40.
  EXPECT_EQ(s.faceOffset, 0);
  RECT frame, child;
  GetWindowRect(s.frame, &frame);
  GetWindowRect(s.child, &child);
  // The frame size includes its borders, so they are taken off before the inner layout is
  // compared. The 300 wide editor in the 440 wide face leaves (440 - 300) / 2 = 70 on each side,
  // and it starts below the 40 high strip.
  const int bx = GetSystemMetrics(SM_CXDLGFRAME), by = GetSystemMetrics(SM_CYDLGFRAME);
  EXPECT_EQ(frame.right - frame.left, 440 + 2 * bx);
  EXPECT_EQ(frame.bottom - frame.top, 200 + 40 + 2 * by);
  EXPECT_EQ(child.left - frame.left - bx, 70);
  EXPECT_EQ(child.top - frame.top - by, 40);
  EXPECT_EQ(child.right - child.left, 300);
  // Asks the plug-in itself for the window it created, so the parent check proves it was given the
  // child and not the frame.
  HWND editor = Export<HWND (*)(int32_t)>(g, "TestVstEditorWindow")(0);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetParent(editor), s.child);
  // The editor is 300 wide, so releasing at x = 240 gives 240 / 300 = 0.8. The value is then read
  // from the plug-in's own parameter, not from anything the host keeps.
  SendMessage(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 100));
  SendMessage(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(240, 100));
  SendMessage(editor, WM_LBUTTONUP, 0, MAKELPARAM(240, 100));
  VstEffect* e = s.effect;
  EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.8f);
  // The timer keeps the editor idle; the close box closes both windows and keeps the place.
  MoveWindow(s.frame, 333, 222, frame.right - frame.left, frame.bottom - frame.top, FALSE);
  // x = 420 lies near the right end of the 440 wide strip, on the close box.
  SendMessage(s.frame, WM_LBUTTONDOWN, 0, MAKELPARAM(420, 10));
  EXPECT_EQ(s.frame, nullptr);
  EXPECT_EQ(Export<HWND (*)(int32_t)>(g, "TestVstEditorWindow")(0), nullptr);
  EXPECT_EQ(s.windowX, 333);
  EXPECT_EQ(s.windowY, 222);
  // A second opening must use the stored place, not a default one.
  OpenFxEditor(g, slot, 5, nullptr, 0);
  GetWindowRect(s.frame, &frame);
  EXPECT_EQ(frame.left, 333);
  // A click on the bypass button toggles all three bypass fields.
  SendMessage(s.frame, WM_LBUTTONDOWN, 0, MAKELPARAM(15, 20));
  EXPECT_EQ(s.bypassShown + s.bypassStored + s.bypassEngaged, 3);
  // The state blob tells the window is open, and where.
  std::vector<uint8_t> blob(4096);
  const int32_t n = GetFxState(g, blob.data(), -1, nullptr, 4096);
  // Makes sure the two reads below are inside the filled part: the later one ends at byte 32 + 20
  // + 4 = 56.
  ASSERT_GT(n, 60);
  int32_t visible, x;
  // Copied out bytewise, so the blob's fields need no particular alignment.
  std::memcpy(&visible, blob.data() + 32 + 16, 4);
  std::memcpy(&x, blob.data() + 32 + 20, 4);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(x, 333);
}

TEST_F(VstEditorTest, ASlotHeldByAnotherChoiceIsNotTakenOver) {
  Add("gain", "gain.so");
  Add("cmain", "cmain.so");
  InitVstHost();
  const int32_t g = Choice("gain"), c = Choice("cmain");
  const int32_t slot = Create(g);
  // The slot belongs to the other plug-in. The opening has to end with the message and leave
  // choice and window as they were.
  OpenFxEditor(c, slot, 0, nullptr, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Corrupted Data Settings For This PlugIn\nPlease Reset Parameters!"});
  EXPECT_EQ(gVstInstances[slot].choice, g);
  EXPECT_EQ(gVstInstances[slot].frame, nullptr);
  // A free slot is taken for the choice.
  messages.clear();
  OpenFxEditor(c, 7, 0, nullptr, 0);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(gVstInstances[7].choice, c);
  // The slot created at the start and slot 7, which the opening itself filled.
  EXPECT_EQ(gVstInstanceCount, 2);
}

TEST_F(VstEditorTest, EditorMenuGreysWhatDoesNotApply) {
  Add("gain", "gain.so");
  Add("midifx", "midifx.so");
  Add("synth", "synth.so");
  InitVstHost();
  struct Case {
    const char* variant;
    bool midi, synth;
  } cases[] = {{"gain", false, false}, {"midifx", true, false}, {"synth", true, true}};
  for (const Case& c : cases) {
    const int32_t slot = Create(Choice(c.variant));
    // Set by hand so that the "not on top" item has to show its check mark.
    gVstInstances[slot].notTopmost = 1;
    const auto items = Items(BuildVstEditorMenu(slot));
    EXPECT_EQ((StateOf(items, 17600) & MF_GRAYED) == 0, c.midi) << c.variant;
    EXPECT_EQ((StateOf(items, 17602) & MF_GRAYED) == 0, c.synth) << c.variant;
    EXPECT_EQ((StateOf(items, 17612) & MF_GRAYED) == 0, c.synth) << c.variant;
    EXPECT_NE(StateOf(items, 17610) & MF_CHECKED, 0u);
    EXPECT_NE(StateOf(items, 17614) & MF_GRAYED, 0u);
  }
  const int32_t g = Choice("gain");
  // The delay changes after the instance was created, so the menu must fetch the figure each time
  // it is built.
  Export<void (*)(int32_t)>(g, "TestVstSetDelay")(600);
  bool found = false;
  for (const Item& i : Items(BuildVstEditorMenu(0)))
    if (i.id == 17614) found = i.text == "Initial Plugin Latency \t(Reported: 600 Samples)";
  EXPECT_TRUE(found);
}

TEST_F(VstEditorTest, ProgramsListAtMost270InColumnsOf32) {
  Add("programs300", "p300.so");
  Add("gain", "gain.so");
  InitVstHost();
  const int32_t slot = Create(Choice("p300"));
  // Program 40 is made current so that exactly that entry can be tested for its check mark.
  VstDispatch(slot, VST_EFF_SET_PROGRAM, 0, 40, nullptr, 0.0f);
  const auto items = Items(BuildVstProgramsMenu(slot));
  ASSERT_EQ(items.size(), 270u);
  // Starts at 1 because the first column has no break before it. With 32 entries per column, 270
  // entries need 9 columns: 8 full ones and a last one with 14.
  int columns = 1;
  for (const Item& i : items)
    if (i.state & MF_MENUBARBREAK) ++columns;
  EXPECT_EQ(columns, 9);
  EXPECT_EQ(items[0].text, "Preset# 01 - Unity");
  EXPECT_EQ(items[269].text, "Preset# 270 - Program 270");
  EXPECT_EQ(items[0].id, 17720);
  EXPECT_NE(items[40].state & MF_CHECKED, 0u);
  // A choice selects the program.
  const int32_t gain = Create(Choice("gain"));
  // Stands in for the user's pick. Ids start at 17720 and count up by program, so 17723 means
  // program 3.
  gVstTrackMenu = [](HMENU, int, int, HWND) { return 17720 + 3; };
  ShowVstPrograms(gain);
  EXPECT_EQ(VstDispatch(gain, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f), 3);
  gVstTrackMenu = [](HMENU, int, int, HWND) { return 0; };
}

TEST_F(VstEditorTest, MultiOutMenuListsGroupsWithTheirChannels) {
  Add("synthmono", "synthmono.so");
  InitVstHost();
  const int32_t slot = Create(Choice("synthmono"), 20);
  // The indices count from 0 and the menu texts from 1, so outputs 3 and 4 are the group "Out
  // 4/5", the entry at position 4 that is checked below.
  gVstInstances[slot].routed[3] = gVstInstances[slot].routed[4] = 1;
  const auto items = Items(BuildVstMultiOutMenu(slot));
  std::vector<std::string> texts;
  for (const Item& i : items) texts.push_back(i.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"None", "", "Out 1: \tTo Chan 21", "Out 2/3: \tTo Chan 22", "Out 4/5: \tTo Chan 23",
                                             "Out 6/7: \tTo Chan 24", "Out 8: \tTo Chan 25"}));
  // The first output is always routed to the plug-in's own channel, so its entry is checked but
  // cannot be picked.
  EXPECT_EQ(items[2].state & (MF_CHECKED | MF_GRAYED), static_cast<UINT>(MF_CHECKED | MF_GRAYED));
  EXPECT_EQ(items[3].state & MF_CHECKED, 0u);
  EXPECT_NE(items[4].state & MF_CHECKED, 0u);
  // The menu comes back after every change until "None".
  static std::vector<int> picks;
  // Three answers, one for each time the menu opens. The last one is "None", which ends the loop
  // and drops the extra outputs, leaving mask 0x1 with only the first one routed.
  picks = {10002, 10005, 10000};
  gVstTrackMenu = [](HMENU, int, int, HWND) {
    const int p = picks.front();
    picks.erase(picks.begin());
    return p;
  };
  AssignVstMultiOuts(slot);
  gVstTrackMenu = [](HMENU, int, int, HWND) { return 0; };
  EXPECT_TRUE(picks.empty());
  EXPECT_EQ(VstRoutedMask(slot), 0x1u);
  EXPECT_EQ(gVstOutputRouting[0][21].output, 0);
  // Near the last input channel, groups that would land on returns are not offered.
  const int32_t late = Create(Choice("synthmono"), 117);
  EXPECT_EQ(Items(BuildVstMultiOutMenu(late)).size(), 2u + 3);
}

}  // namespace

namespace {

using vsttest::VstTest;

std::vector<std::pair<int32_t, int32_t>> sHostRequests;

// Adds nothing of its own but a suite name, and reuses the window class and screen size set up by
// the base.
class VstEditorBandTest : public VstEditorTest {};

TEST_F(VstEditorBandTest, CancellingAlwaysOnTopKeepsTheFrameOutOfTheBand) {
  Add("gain", "gain.so");
  InitVstHost();
  const int32_t g = Choice("gain");
  const int32_t slot = Create(g);
  OpenFxEditor(g, slot, 0, nullptr, 0);
  HWND frame = gVstInstances[slot].frame;
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(GetWindowLong(frame, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // The same id is answered at every opening, so the first call switches the option on and the
  // second switches it off again.
  gVstTrackMenu = [](HMENU, int, int, HWND) { return 17610; };
  ShowVstEditorMenu(slot, 380, 20);
  EXPECT_EQ(gVstInstances[slot].notTopmost, 1);
  EXPECT_EQ(GetWindowLong(frame, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // Dropping and restoring handles the popups together. The restore must not lift a frame whose
  // user has cancelled staying on top.
  DropPopupsTopmost();
  RestorePopupsTopmost();
  EXPECT_EQ(GetWindowLong(frame, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ShowVstEditorMenu(slot, 380, 20);
  EXPECT_EQ(gVstInstances[slot].notTopmost, 0);
  EXPECT_NE(GetWindowLong(frame, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // The fake answers with this id even though the real menu greys it for an effect without synth,
  // so only the command itself is tested here.
  gVstTrackMenu = [](HMENU, int, int, HWND) { return 17612; };
  ShowVstEditorMenu(slot, 380, 20);
  EXPECT_EQ(gVstInstances[slot].synthDisabled, 1);
  gVstTrackMenu = [](HMENU, int, int, HWND) { return 0; };
}

TEST_F(VstEditorBandTest, ARemoteAsksItsHostForTheStateWhenTheEditorOpens) {
  Add("gain", "gain.so");
  InitVstHost();
  const int32_t g = Choice("gain");
  const int32_t slot = Create(g);
  sHostRequests.clear();
  gSendToHostHook = [](int32_t type, const NetMessageArgs& args) {
    // Opening may send other requests as well; only this type is kept, as a pair of choice and
    // slot.
    if (type == 30418) sHostRequests.push_back({args.A, args.B});
  };
  // The host lists the plug-in as its choice 0 too.
  gFxOwnChoiceCount = gFxChoiceCount;
  for (int c = 0; c < gFxChoiceCount; ++c) {
    gFxOwnChoiceKind[c] = gFxChoiceKind[c];
    std::memcpy(gFxOwnChoiceNames[c], gFxChoiceNames[c], FX_NAME_CHARS);
  }
  // Switched only for the opening, so the instance was created locally beforehand and the clean-up
  // does not run as a remote.
  gNetworkMode = NET_MODE_REMOTE;
  OpenVstEditorWindow(g, slot, nullptr);
  gNetworkMode = NET_MODE_OFF;
  gSendToHostHook = nullptr;
  gFxOwnChoiceCount = 0;
  EXPECT_EQ(sHostRequests, (std::vector<std::pair<int32_t, int32_t>>{{g, slot}}));
}

}  // namespace
