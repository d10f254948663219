// The scene table's operations: add, import, update, delete, rename, clear, move and insert
// against the table, the list rows, the scene files and the network, with the prompts and boxes
// answered from scripts; the copies of scene files into another session folder.
#include <deque>
#include <fstream>

#include "links/net_host.h"
#include "mix_file_fixture.h"
#include "scene_fixture.h"

namespace {
namespace fs = std::filesystem;

std::deque<std::string> sPromptAnswers;   // "\x1b" cancels
std::vector<std::string> sPromptProposals;
std::deque<int> sBoxAnswers;              // empty: the fixture's answer
struct Sent {
  int32_t type;
  int64_t destination;  // -2: to the host
  int32_t a, b;
  std::string text;
  int32_t position;
};
std::vector<Sent> sSent;

class SceneTableTest : public MixFileTest {
 protected:
  void SetUp() override {
    MixFileTest::SetUp();
    std::snprintf(gSessionPath, sizeof(gSessionPath), "%s", Path("Show.mxs").c_str());
    gScenePropertiesScope = {};
    gLastSceneName[0] = '\0';
    sPromptAnswers.clear();
    sPromptProposals.clear();
    sBoxAnswers.clear();
    sSent.clear();
    gSceneNamePromptHook = [](const char*, char* text) {
      sPromptProposals.emplace_back(text);
      if (sPromptAnswers.empty() || sPromptAnswers.front() == "\x1b") {
        if (!sPromptAnswers.empty()) sPromptAnswers.pop_front();
        return static_cast<int>(PR_CANCELLED);
      }
      std::snprintf(text, SCENE_NAME_CHARS, "%s", sPromptAnswers.front().c_str());
      sPromptAnswers.pop_front();
      return static_cast<int>(PR_ACCEPTED);
    };
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gMixBoxes.push_back(text);
      if (sBoxAnswers.empty()) return boxAnswer_;
      const int a = sBoxAnswers.front();
      sBoxAnswers.pop_front();
      return a;
    };
    gSendToRemotesHook = [](int32_t type, int64_t destination, int32_t, const NetMessageArgs& a) {
      Sent s{type, destination, a.A, a.B, a.S2 ? a.S2 : "", -1};
      if (type == NM_ADD_SCENE && a.S) {
        s.position = static_cast<const SceneInsertRequest*>(a.S)->position;
        s.text = static_cast<const SceneInsertRequest*>(a.S)->name;
      }
      sSent.push_back(s);
    };
    gSendToHostHook = [](int32_t type, const NetMessageArgs& a) {
      Sent s{type, -2, a.A, a.B, a.S2 ? a.S2 : "", -1};
      if (type == NM_ADD_SCENE_REQ && a.S) {
        s.position = static_cast<const SceneInsertRequest*>(a.S)->position;
        s.text = static_cast<const SceneInsertRequest*>(a.S)->name;
      }
      sSent.push_back(s);
    };
    list_ = CreateWindowEx(0, "LISTBOX", "", WS_POPUP | LBS_NOTIFY, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
    gScenesList = list_;
    RefillSceneList();
    SelectSceneRow(0);
  }
  void TearDown() override {
    CloseScenePropertiesWindow();
    gScenesList = nullptr;
    DestroyWindow(list_);
    gSceneNamePromptHook = nullptr;
    gSendToRemotesHook = nullptr;
    gSendToHostHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gExecutingRequest = 0;
    ClearSelection();
    MixFileTest::TearDown();
  }
  // A scene record and its file, as a loaded session would have them.
  void Put(const char* name) {
    SceneRecord& r = gSceneTable[gSceneCount];
    std::memset(&r, 0xFF, sizeof(r));
    r.used = 1;
    std::memset(r.name, 0, sizeof(r.name));
    std::snprintf(r.name, SCENE_NAME_CHARS, "%s", name);
    ++gSceneCount;
    fs::create_directories(dir_ / "Scenes");
    WriteBytes(ScenePath(name), {'s', 'c', 'n'});  // its bytes only matter to copies
  }
  void PutAll(std::initializer_list<const char*> names) {
    for (const char* n : names) Put(n);
    RefillSceneList();
  }
  std::string ScenePath(const std::string& name) const { return (dir_ / "Scenes" / (name + ".scn")).string(); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    const int n = static_cast<int>(SendMessage(list_, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[200];
      SendMessage(list_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
    return rows;
  }
  std::vector<std::string> TableNames() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < gSceneCount; ++i) names.emplace_back(gSceneTable[i].name);
    return names;
  }
  int Selected() const { return static_cast<int>(SendMessage(list_, LB_GETCURSEL, 0, 0)); }
  HWND list_ = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(SceneTableTest, AddInsertsAtTheSelectedRowAndChecksEveryName) {
  // "[End Of List]" selected: the default name, appended.
  sPromptAnswers = {""};
  ASSERT_EQ(AddScene(), 0);
  EXPECT_EQ(sPromptProposals, Strings{"Scene 001"});
  EXPECT_EQ(TableNames(), Strings{"Scene 001"});
  EXPECT_TRUE(fs::exists(ScenePath("Scene 001")));
  EXPECT_EQ(gScenePropertiesWindow != nullptr, true);  // opened for the new scene
  CloseScenePropertiesWindow();
  // Scene 0 selected: the new scene takes row 0 and is selected; the typed name is proposed next.
  SelectSceneRow(0);
  sPromptAnswers = {"Kick"};
  ASSERT_EQ(AddScene(), 0);
  EXPECT_EQ(Rows(), (Strings{"Kick", "Scene 001", "[End Of List]"}));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(gNextSceneNumber, 3u);
  EXPECT_STREQ(gLastSceneName, "Kick");
  CloseScenePropertiesWindow();

  // Names refused in turn, each with its message, until one passes or the prompt is cancelled.
  struct Case {
    std::vector<std::string> answers;
    int result;
    Strings boxes;
  } cases[] = {
      {{"KICK", "\x1b"}, 1, {"Duplicate Scene Name!\nPlease Enter A New Name."}},
      {{"Verse 2 (alt)", "Verse_2 [alt] #1 = 50% ~'"}, 0, {"Illegal Scene Name!"}},
      {{std::string(127, 'x')}, 0, {}},
  };
  for (const Case& c : cases) {
    gMixBoxes.clear();
    sPromptAnswers.assign(c.answers.begin(), c.answers.end());
    SelectSceneRow(static_cast<int>(gSceneCount));
    EXPECT_EQ(AddScene(), c.result) << c.answers[0];
    ASSERT_EQ(gMixBoxes.size(), c.boxes.size()) << c.answers[0];
    for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(gMixBoxes[i].rfind(c.boxes[i], 0), 0u) << gMixBoxes[i];
    CloseScenePropertiesWindow();
  }
  EXPECT_EQ(TableNames(), (Strings{"Kick", "Scene 001", "Verse_2 [alt] #1 = 50% ~'", std::string(127, 'x')}));

  // A file of that name left by a deleted scene: Ok adjusts the name, Cancel stops.
  Put("Old");
  --gSceneCount;
  gSceneTable[gSceneCount].used = -1;
  sPromptAnswers = {"Old"};
  sBoxAnswers = {MBR_CANCEL};
  gMixBoxes.clear();
  EXPECT_EQ(AddScene(), 1);
  ASSERT_EQ(gMixBoxes.size(), 1u);
  EXPECT_EQ(gMixBoxes[0].rfind("This Scene File Already Exists", 0), 0u);
  EXPECT_EQ(gSceneCount, 4u);

  // No session: nothing asked.
  gSessionPath[0] = '\0';
  gMixBoxes.clear();
  sPromptProposals.clear();
  EXPECT_EQ(AddScene(), 1);
  EXPECT_TRUE(sPromptProposals.empty());
  EXPECT_EQ(gMixBoxes.size(), 1u);
}

TEST_F(SceneTableTest, TheNinetyNinthSceneGrowsTheTableWithEndRecords) {
  for (int i = 0; i < 98; ++i) Put(("S" + std::to_string(i)).c_str());
  RefillSceneList();
  SelectSceneRow(98);
  EXPECT_EQ(gSceneCapacity, 100u);
  sPromptAnswers = {"Last"};
  ASSERT_EQ(AddScene(), 0);
  EXPECT_EQ(gSceneCapacity, 199u);
  EXPECT_EQ(gSceneCount, 99u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&gSceneTable[99]);
  EXPECT_TRUE(std::all_of(bytes, bytes + 100 * sizeof(SceneRecord), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(Rows().size(), 100u);
  EXPECT_EQ(Rows()[98], "Last");
}

TEST_F(SceneTableTest, DeleteClearRenameAndMoveKeepFilesAndTheSelection) {
  PutAll({"Intro", "Verse", "Chorus"});
  // Delete asks; Cancel keeps it, Ok removes the record and leaves its file.
  SelectSceneRow(1);
  sBoxAnswers = {MBR_CANCEL, MBR_OK};
  EXPECT_EQ(DeleteScene(-1), 1);
  EXPECT_EQ(DeleteScene(-1), 0);
  EXPECT_EQ(Rows(), (Strings{"Intro", "Chorus", "[End Of List]"}));
  EXPECT_EQ(Selected(), 1);
  EXPECT_TRUE(fs::exists(ScenePath("Verse")));
  EXPECT_EQ(gSceneTable[2].used, -1);

  // Moves: not past either end.
  SelectSceneRow(0);
  EXPECT_EQ(MoveScene(-1, 1), 1);
  SelectSceneRow(1);
  EXPECT_EQ(MoveScene(-1, 0), 1);
  EXPECT_EQ(MoveScene(-1, 1), 0);
  EXPECT_EQ(TableNames(), (Strings{"Chorus", "Intro"}));
  EXPECT_EQ(Selected(), 0);

  // Rename: Kick/KICK are one name, the old file stays, the new one is a copy.
  SelectSceneRow(0);
  sPromptAnswers = {"CHORUS", "Hook"};
  gMixBoxes.clear();
  EXPECT_EQ(RenameScene(-1), 0);
  EXPECT_EQ(gMixBoxes, Strings{"Duplicate Scene Name!\nPlease Enter A New Name."});
  EXPECT_EQ(TableNames(), (Strings{"Hook", "Intro"}));
  EXPECT_TRUE(fs::exists(ScenePath("Chorus")));
  EXPECT_EQ(ReadBytes(ScenePath("Hook")), ReadBytes(ScenePath("Chorus")));
  // Renaming onto an existing file: Yes keeps that file as it is.
  WriteBytes(ScenePath("Bridge"), {1, 2, 3});
  sPromptAnswers = {"Bridge"};
  sBoxAnswers = {MBR_YES};
  EXPECT_EQ(RenameScene(0), 0);
  EXPECT_EQ(ReadBytes(ScenePath("Bridge")), (std::vector<uint8_t>{1, 2, 3}));

  // Clear: files stay, numbering starts again.
  gNextSceneNumber = 9;
  sBoxAnswers = {MBR_OK};
  EXPECT_EQ(ClearAllScenes(1), 0);
  EXPECT_EQ(Rows(), Strings{"[End Of List]"});
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(gNextSceneNumber, 1u);
  EXPECT_TRUE(fs::exists(ScenePath("Intro")));
  EXPECT_EQ(ClearAllScenes(1), 1);  // empty: nothing asked
}

TEST_F(SceneTableTest, FindSceneTriesTheHintFirst) {
  for (int i = 0; i < 7; ++i) Put(("S" + std::to_string(i)).c_str());
  Put("Chorus");
  Put("chorus2");
  EXPECT_EQ(FindScene("chorus", 7), 7);
  std::snprintf(gSceneTable[3].name, SCENE_NAME_CHARS, "CHORUS");  // a duplicate only a file could bring
  EXPECT_EQ(FindScene("chorus", 7), 7);
  EXPECT_EQ(FindScene("chorus", 50), 3);  // past the end: searched from row 0
  EXPECT_EQ(FindScene("chorus", -1), 3);
  EXPECT_EQ(FindScene("none", 0), -1);
}

TEST_F(SceneTableTest, SelectionAndMessagesFollowTheNetworkRole) {
  // Insert at row 1 while row 2 is selected, in every role.
  struct Case {
    int mode, executing;
    int selected;            // after the insert
    int32_t sentType;        // 0: none
    int64_t destination;
  } cases[] = {
      {NET_MODE_OFF, 0, 1, 0, 0},
      {NET_MODE_HOST, 0, 1, NM_ADD_SCENE, NET_DEST_ALL},
      {NET_MODE_HOST, 1, 3, NM_ADD_SCENE, NET_DEST_ALL},
      {NET_MODE_REMOTE, 0, 1, NM_ADD_SCENE_REQ, -2},
      {NET_MODE_REMOTE, 1, 3, 0, 0},
  };
  for (const Case& c : cases) {
    ClearSceneTable();
    gSceneCount = 0;
    PutAll({"A", "B", "C"});
    SelectSceneRow(2);
    gNetworkMode = c.mode;
    gNetConnected = 1;
    gExecutingRequest = c.executing;
    sSent.clear();
    SceneInsertRequest request{1, 1, "New"};
    ASSERT_EQ(InsertSceneRecord(request), 0);
    EXPECT_EQ(TableNames(), (Strings{"A", "New", "B", "C"}));
    EXPECT_EQ(Selected(), c.selected) << c.mode << c.executing;
    if (c.sentType == 0) {
      EXPECT_TRUE(sSent.empty()) << c.mode << c.executing;
    } else {
      ASSERT_EQ(sSent.size(), 1u) << c.mode << c.executing;
      EXPECT_EQ(sSent[0].type, c.sentType);
      EXPECT_EQ(sSent[0].destination, c.destination);
      EXPECT_EQ(sSent[0].position, 1);
      EXPECT_EQ(sSent[0].text, "New");
    }
    // A delete of row 0 while executing: the selected scene keeps its place in the list.
    sSent.clear();
    EXPECT_EQ(DeleteScene(0), 0);
    EXPECT_EQ(Selected(), c.executing ? c.selected - 1 : 0) << c.mode << c.executing;
    const int32_t deleteType = c.mode == NET_MODE_HOST ? NM_DELETE_SCENE : c.executing ? 0 : NM_DELETE_SCENE_REQ;
    if (c.mode == NET_MODE_OFF || deleteType == 0) {
      EXPECT_TRUE(sSent.empty());
    } else {
      ASSERT_EQ(sSent.size(), 1u);
      EXPECT_EQ(sSent[0].type, deleteType);
      EXPECT_EQ(sSent[0].a, 0);
      EXPECT_EQ(sSent[0].text, "A");
    }
  }
  // A host moving a scene for a remote names the scene that moved, not its own selection.
  gNetworkMode = NET_MODE_HOST;
  gExecutingRequest = 1;
  SelectSceneRow(0);
  sSent.clear();
  EXPECT_EQ(MoveScene(2, 1), 0);
  ASSERT_EQ(sSent.size(), 1u);
  EXPECT_EQ(sSent[0].type, NM_MOVE_SCENE);
  EXPECT_EQ(sSent[0].a, 2);
  EXPECT_EQ(Selected(), 0);
}

TEST_F(SceneTableTest, PeerInsertsAndRenamesPassTheNameRules) {
  PutAll({"A", "B"});
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  gExecutingRequest = 1;
  auto insert = [](int32_t position, const char* name, bool terminated = true) {
    SceneInsertRequest r{position, 1, {}};
    std::memset(r.name, terminated ? 0 : 'x', sizeof(r.name));
    if (terminated) std::snprintf(r.name, sizeof(r.name), "%s", name);
    return InsertSceneFromPeer(reinterpret_cast<const uint8_t*>(&r), sizeof(r));
  };
  EXPECT_EQ(insert(3, "C"), 1);           // past the end row
  EXPECT_EQ(insert(-1, "C"), 1);
  EXPECT_EQ(insert(0, "", false), 1);     // no terminator
  EXPECT_EQ(insert(0, "b"), 1);           // duplicate
  EXPECT_EQ(insert(0, "a/b"), 1);         // illegal
  EXPECT_EQ(insert(0, ""), 1);            // empty
  EXPECT_EQ(insert(2, "C"), 0);           // the end row appends
  EXPECT_EQ(TableNames(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(RenameSceneFromPeer(0, "c"), 1);
  EXPECT_EQ(RenameSceneFromPeer(5, "D"), 1);
  EXPECT_EQ(RenameSceneFromPeer(0, "D"), 0);
  EXPECT_EQ(Rows(), (Strings{"D", "B", "C", "[End Of List]"}));
  EXPECT_TRUE(gMixBoxes.empty());  // a peer's request shows nothing here
}

TEST_F(SceneTableTest, ImportTakesOnlyASceneFileAndNeverOverwrites) {
  PutAll({"A"});
  fs::create_directories(dir_ / "elsewhere");
  const std::string good = (dir_ / "elsewhere" / "Verse.scn").string();
  SceneFixture f;
  f.fadeMs = 1234;
  WriteBytes(good, f.Build());
  std::vector<uint8_t> damaged = f.Build();
  damaged.resize(3000);
  WriteBytes((dir_ / "elsewhere" / "Broken.scn").string(), damaged);
  WriteBytes((dir_ / "elsewhere" / "Foreign.scn").string(), std::vector<uint8_t>(5000, 'k'));
  static std::string chosen;
  gFileDialogHook = [](int, const char*, char* path) {
    std::snprintf(path, MAX_PATH, "%s", chosen.c_str());
    return 1;
  };
  for (const char* bad : {"Broken.scn", "Foreign.scn"}) {
    chosen = (dir_ / "elsewhere" / bad).string();
    gMixBoxes.clear();
    SelectSceneRow(1);
    EXPECT_EQ(ImportScene(), 1) << bad;
    EXPECT_EQ(gSceneCount, 1u) << bad;
    EXPECT_EQ(gMixBoxes.size(), 1u) << bad;
  }
  chosen = good;
  SelectSceneRow(0);
  ASSERT_EQ(ImportScene(), 0);
  EXPECT_EQ(TableNames(), (Strings{"Verse", "A"}));
  EXPECT_EQ(ReadBytes(ScenePath("Verse")), ReadBytes(good));
  EXPECT_EQ(gScenePropertiesScope.fadeMs, 1234);  // the window loaded its header
  CloseScenePropertiesWindow();
  // The same name again is a duplicate: the re-prompt gives a new name; "No" at an existing
  // file keeps that file.
  WriteBytes(ScenePath("Other"), {9});
  sPromptAnswers = {"Other"};
  sBoxAnswers = {MBR_OK, MBR_NO};
  ASSERT_EQ(ImportScene(), 0);
  EXPECT_EQ(TableNames(), (Strings{"Other", "Verse", "A"}));
  EXPECT_EQ(ReadBytes(ScenePath("Other")), std::vector<uint8_t>{9});
  gFileDialogHook = nullptr;
}

TEST_F(SceneTableTest, SessionCopiesNeverOverwriteAndReportWhatDidNotCopy) {
  PutAll({"A", "B", "C"});
  const std::string other = (dir_ / "Other" / "Show.mxs").string();
  fs::create_directories(dir_ / "Other" / "Scenes");
  // Saved into its own folder (named another way): nothing copied.
  CopySceneFiles(gSessionPath, (dir_ / "." / "Show2.mxs").string().c_str(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "Other" / "Scenes" / "A.scn"));
  // Another folder: the missing files are copied; one there with the same bytes counts as copied,
  // one with other bytes is kept and named in one box.
  fs::copy_file(ScenePath("B"), dir_ / "Other" / "Scenes" / "B.scn");
  WriteBytes((dir_ / "Other" / "Scenes" / "C.scn").string(), {7, 7});
  gMixBoxes.clear();
  CopySceneFiles(gSessionPath, other.c_str(), 0);
  EXPECT_EQ(ReadBytes((dir_ / "Other" / "Scenes" / "A.scn").string()), ReadBytes(ScenePath("A")));
  EXPECT_EQ(ReadBytes((dir_ / "Other" / "Scenes" / "C.scn").string()), (std::vector<uint8_t>{7, 7}));
  ASSERT_EQ(gMixBoxes.size(), 1u);
  EXPECT_NE(gMixBoxes[0].find("\nC"), std::string::npos);
  EXPECT_EQ(gMixBoxes[0].find("\nB"), std::string::npos);
  // An injected failure is reported the same way; an automatic save tells one list once.
  fs::remove(dir_ / "Other" / "Scenes" / "A.scn");
  gMixBoxes.clear();
  KuvFailNextFileReplace(KUV_REPLACE_FAIL_WRITE);
  CopySceneFiles(gSessionPath, other.c_str(), 1);
  ASSERT_EQ(gMixBoxes.size(), 1u);
  EXPECT_NE(gMixBoxes[0].find("\nA"), std::string::npos);
  fs::remove(dir_ / "Other" / "Scenes" / "A.scn");
  KuvFailNextFileReplace(KUV_REPLACE_FAIL_WRITE);
  CopySceneFiles(gSessionPath, other.c_str(), 1);
  EXPECT_EQ(gMixBoxes.size(), 1u);
  // A worker's report waits for the UI thread.
  std::string notCopied;
  EXPECT_EQ(CopySceneFileList(gSessionPath, other.c_str(), {"C", "Missing"}, notCopied), 2);
  QueueSceneCopyReport(notCopied);
  EXPECT_EQ(gMixBoxes.size(), 1u);
  ShowQueuedSceneCopyReport();
  ASSERT_EQ(gMixBoxes.size(), 2u);
  EXPECT_NE(gMixBoxes[1].find("\nMissing"), std::string::npos);
}

}  // namespace
