// The main menu's command table: every item reaches its operation, rights-checked items refuse
// without rights in network modes, and the network follow-ups of the clearing commands.
#include <set>

#include "app/resources/program_resources.h"
#include "app_fixture.h"
#include "win32_testing.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
// Ids in the order their operations were reached. The hook only observes: the operation still
// runs, which is why dispatching can open dialogs and windows or change gSyncMode.
std::vector<int> sRan;
void RecordOperation(const MenuCommand& command) { sRan.push_back(command.id); }

struct NetSend {
  int32_t type, a;
};
// Both recorders add to this one list, so a test sees the order of all sends; the message type
// tells a request to the host from an announcement to the remotes.
std::vector<NetSend> sSent;
void RecordRemotes(int32_t type, int64_t, int32_t, const NetMessageArgs& args) { sSent.push_back({type, args.A}); }
void RecordHost(int32_t type, const NetMessageArgs& args) { sSent.push_back({type, args.A}); }

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sRan.clear();
    sSent.clear();
    gBoxCalls.clear();
    gMenuOperationHook = RecordOperation;
    gShowMessageBoxHook = RecordBox;
    gSendToRemotesHook = RecordRemotes;
    gSendToHostHook = RecordHost;
  }
  void TearDown() override {
    gMenuOperationHook = nullptr;
    gShowMessageBoxHook = nullptr;
    gSendToRemotesHook = nullptr;
    gSendToHostHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gOwnRights = UR_FOH;
  }
};

// Options that change the process itself (priority class, processors) are left out of the
// run-everything pass; their rows are checked by name.
bool ChangesTheTestProcess(int id) { return id == 40344 || id == 40345 || id == 40163; }

// A command that opens a file dialog gets it cancelled from inside the dialog's loop.
void CALLBACK CancelFileDialog(HWND, UINT, UINT_PTR, DWORD) {
  // The timer keeps firing every 5 ms, so ticks before the dialog exists, or for commands that
  // open none, end here. The first tick that finds the dialog sends it Escape, pressed and
  // released.
  if (FindWindow("KuvFileDialog", nullptr) == nullptr) return;
  KuvInjectKey(VK_ESCAPE, TRUE);
  KuvInjectKey(VK_ESCAPE, FALSE);
}

TEST_F(DispatchTest, TheMenuResourceAndTheTableNameTheSame190Commands) {
  HMENU menu = KuvLoadMenuTemplate(gMainMenuTemplate, gMainMenuTemplateSize);
  ASSERT_NE(menu, nullptr);
  std::set<int> ids;
  for (int i = 0; i < gMenuCommandCount; ++i) {
    const int id = gMenuCommands[i].id;
    EXPECT_TRUE(ids.insert(id).second) << "duplicate " << id;
    EXPECT_GE(id, 40001);
    EXPECT_LE(id, 40436);
    // GetMenuState returns -1 for an id the menu lacks. Only 40125 and 40126, undo and redo, may
    // be missing, which makes 192 table rows but 190 items.
    const bool hasItem = GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1);
    EXPECT_EQ(hasItem, id != 40125 && id != 40126) << id;
  }
  EXPECT_EQ(ids.size(), 192u);  // 190 items and the undo and redo commands without one
  DestroyMenu(menu);
}

TEST_F(DispatchTest, EachCommandReachesItsOperationAndUnknownIdsDoNothing) {
  for (int i = 0; i < gMenuCommandCount; ++i) {
    const int id = gMenuCommands[i].id;
    if (ChangesTheTestProcess(id)) continue;
    sRan.clear();
    // Set before the dispatch, because DispatchMenuCommand does not return while a file dialog is
    // open, and killed after it so that no tick carries over to the next command.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, CancelFileDialog);
    DispatchMenuCommand(id);
    KillTimer(nullptr, timer);
    ASSERT_EQ(sRan.size(), 1u) << id;
    EXPECT_EQ(sRan[0], id);
  }
  EXPECT_STREQ(FindMenuCommand(40344)->name, "SetPriorityClassOption");
  EXPECT_STREQ(FindMenuCommand(40163)->name, "ToggleForceSingleCpu");
  sRan.clear();
  // 40000 and 40437 lie just outside the range of ids, 40014 is a gap inside it, and 65535 is the
  // largest 16-bit id.
  for (int id : {40000, 40014, 40437, 0, 65535}) DispatchMenuCommand(id);
  EXPECT_TRUE(sRan.empty());
  // The setup windows the commands left open.
  CloseAudioDeviceSetup();
  ClosePathSetup();
  CloseColorSetup();
}

TEST_F(DispatchTest, AViewShownWithAFullRenderPendingIsRenderedWholeFirst) {
  // Static so that the hook's lambda can use it without a capture; it therefore keeps its contents
  // between passes and is cleared in each.
  static std::vector<std::pair<int, int>> refreshes;  // view, redrawAll
  gViewCallHook = [](ViewCall call, int view, int a, int) {
    if (call == VIEW_REFRESH) refreshes.push_back({view, a});
  };
  HWND window = CreateWindowEx(0, "STATIC", "full", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  const HWND saved = gFullView.window;
  gFullView.window = window;
  // With a render pending, the command must refresh view 0 once with redrawAll 1; with none
  // pending it must not refresh at all. The flag ends at 0 both times.
  for (int pending : {1, 0}) {
    refreshes.clear();
    gFullView.fullRenderPending = pending;
    DispatchMenuCommand(40004);
    EXPECT_EQ(gFullView.fullRenderPending, 0);
    const std::vector<std::pair<int, int>> expected =
        pending ? std::vector<std::pair<int, int>>{{0, 1}} : std::vector<std::pair<int, int>>{};
    EXPECT_EQ(refreshes, expected);
  }
  // The saved handle goes back before the window is destroyed, so gFullView is not left with a
  // dead handle.
  gFullView.window = saved;
  gFullView.visible = 0;
  gViewCallHook = nullptr;
  DestroyWindow(window);
}

TEST_F(DispatchTest, RightsCheckedCommandsRefuseWithoutRightsInNetworkModes) {
  // The two flags say whether commands marked FOH, and the other rights-checked ones, may run with
  // this mode and these rights. A remote with UR_MON, for example, is refused the FOH commands
  // only.
  struct Case {
    int32_t mode, rights;
    bool fohAllowed, monAllowed;
  } cases[] = {
      {NET_MODE_HOST, UR_NO_ACCESS, false, false}, {NET_MODE_REMOTE, UR_PER_MON_1 + 3, false, false},
      {NET_MODE_REMOTE, UR_MON, false, true},      {NET_MODE_REMOTE, UR_MON_FOH, true, true},
      {NET_MODE_OFF, UR_NO_ACCESS, true, true},
  };
  for (const Case& c : cases) {
    gNetworkMode = c.mode;
    gOwnRights = c.rights;
    for (int i = 0; i < gMenuCommandCount; ++i) {
      const MenuCommand& command = gMenuCommands[i];
      if (command.rights == MENU_RIGHTS_NONE) continue;
      // Only the check is wanted here: the operations of network modes talk to peers.
      sRan.clear();
      gBoxCalls.clear();
      gMenuOperationHook = [](const MenuCommand& cmd) { sRan.push_back(cmd.id); };
      const bool allowed = command.rights == MENU_RIGHTS_FOH ? c.fohAllowed : c.monAllowed;
      // Allowed commands are skipped, so only those that must be refused are dispatched: each has
      // to show one box and never reach its operation. With the network off, none is left to
      // refuse.
      if (allowed) continue;
      DispatchMenuCommand(command.id);
      EXPECT_TRUE(sRan.empty()) << command.id << " rights " << c.rights;
      ASSERT_EQ(gBoxCalls.size(), 1u) << command.id;
      EXPECT_EQ(gBoxCalls[0].text, "You Currently Do Not Have User Rights Permission To Allow This Operation!");
    }
  }
}

TEST_F(DispatchTest, ClearingCommandsTellTheRemotesAsHostAndOnlyAskTheHostAsRemote) {
  BuildDefaultTables();
  // A value other than 0 makes the current mixer recognisable in the messages: 40397 sends 3,
  // while 40039 sends -1 instead of a mixer number.
  gCurrentMixer = 3;
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  DispatchMenuCommand(40039);
  DispatchMenuCommand(40397);
  ASSERT_EQ(sSent.size(), 2u);
  EXPECT_EQ(sSent[0].type, NM_CLEAR_LABELS);
  EXPECT_EQ(sSent[0].a, -1);
  EXPECT_EQ(sSent[1].type, NM_CLEAR_LABELS);
  EXPECT_EQ(sSent[1].a, 3);

  sSent.clear();
  gNetworkMode = NET_MODE_REMOTE;
  // Full rights let both commands pass the rights check, so what is seen is the remote's own path:
  // a request goes out and the local label stays.
  gOwnRights = UR_MON_FOH;
  std::strcpy(gChannelLabels[3][0], "Kick");
  DispatchMenuCommand(40397);
  DispatchMenuCommand(40023);
  ASSERT_EQ(sSent.size(), 2u);
  EXPECT_EQ(sSent[0].type, NM_CLEAR_LABELS_REQ);
  EXPECT_EQ(sSent[0].a, 3);
  EXPECT_EQ(sSent[1].type, NM_CLOSE_SESSION_REQ);
  EXPECT_STREQ(gChannelLabels[3][0], "Kick");  // the host does it and sends the change back
  gCurrentMixer = 0;
}

TEST_F(DispatchTest, ChoosingTheActiveSyncModeAgainTurnsSyncOff) {
  DispatchMenuCommand(40171);
  EXPECT_EQ(gSyncMode, 5);
  // The same id works as a toggle: the first dispatch sets mode 5, the second finds it active and
  // goes back to 0.
  DispatchMenuCommand(40171);
  EXPECT_EQ(gSyncMode, 0);
}
}  // namespace
