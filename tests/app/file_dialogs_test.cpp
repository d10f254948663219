// The file dialogs: the filter list, the hooks' checks (vanished file, missing folder, the
// overwrite question), the default-extension rule, one dialog at a time and the placement.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "win32_testing.h"
#include "prefs/prefs.h"

namespace fs = std::filesystem;

namespace {

// The hooks and the save dialog are driven in two ways. One test sends a file-OK notification
// straight to the open or save hook and reads both its return value and its message result. Others
// run the modal save dialog itself: RunSave arms a timer, the dialog's message loop fires it, and
// DriveDialog types a name or cancels, which lets the blocked call return. The fixture supplies a
// temporary folder holding Mix/show.mxs and restores the preferences and working directory
// afterwards.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kuv_filedlg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Resolved to its canonical form because the tests compare it with fs::current_path(), which
    // would differ if /tmp were a symbolic link.
    dir_ = fs::canonical(tmpl);
    fs::create_directory(dir_ / "Mix");
    std::ofstream(dir_ / "Mix" / "show.mxs") << "s";
    // Saved because an accepted save changes the working directory of the whole process.
    ASSERT_NE(getcwd(cwd_, sizeof(cwd_)), nullptr);
    gBoxCalls.clear();
    gShowMessageBoxHook = RecordBox;
    savedPrefs_ = gPrefs;
    gScreenWidth = 1920;
    gScreenHeight = 1080;
  }
  void TearDown() override {
    gShowMessageBoxHook = nullptr;
    gBoxAnswer = MBR_NONE;
    gPrefs = savedPrefs_;
    // The child goes first: destroying the frame would destroy it too and leave hook_ stale.
    if (hook_ != nullptr) DestroyWindow(hook_);
    if (dialog_ != nullptr) DestroyWindow(dialog_);
    // Leave the temporary folder before deleting it; a save may have made it current.
    EXPECT_EQ(chdir(cwd_), 0);
    fs::remove_all(dir_);
  }
  // A dialog frame with a hook child, as the common dialog gives the hook.
  HWND Hook() {
    // A static initialiser registers the class once per process, since registering the same name
    // again would fail.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProc;
      // Reserves the dialog's extra window bytes, where DWLP_MSGRESULT is stored.
      wc.cbWndExtra = DLGWINDOWEXTRA;
      wc.lpszClassName = "KuvTestDialogHook";
      return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    dialog_ = CreateWindowEx(0, "KuvTestDialogHook", "dialog", WS_POPUP, 100, 100, 500, 400, nullptr, nullptr, nullptr, nullptr);
    hook_ = CreateWindowEx(0, "KuvTestDialogHook", "", WS_CHILD, 0, 0, 0, 0, dialog_, nullptr, nullptr, nullptr);
    return hook_;
  }
  // Sends CDN_FILEOK with a chosen path; returns the hook's answer and its message result.
  std::pair<UINT_PTR, LONG_PTR> FileOk(LPOFNHOOKPROC proc, const fs::path& chosen) {
    // The windows are created on first use and shared by later calls in the same test.
    HWND hook = hook_ != nullptr ? hook_ : Hook();
    char path[MAX_PATH];
    std::snprintf(path, sizeof(path), "%s", chosen.c_str());
    OPENFILENAMEA ofn{};
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof(path);
    OFNOTIFYA notify{{GetParent(hook), 0, static_cast<UINT>(CDN_FILEOK)}, &ofn, path};
    // Cleared first, so a non-zero value read below comes from this call and not from an earlier
    // case.
    SetWindowLongPtr(hook, DWLP_MSGRESULT, 0);
    const UINT_PTR result = proc(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    return {result, GetWindowLongPtr(hook, DWLP_MSGRESULT)};
  }

  fs::path dir_;
  char cwd_[4096];
  HWND dialog_ = nullptr, hook_ = nullptr;
  PrefsRecord savedPrefs_;
};

TEST(FileFilterList, ThirteenPairsInTheCommonDialogFormat) {
  // The list is pairs of NUL-terminated strings, text then pattern; each + 1 steps over a
  // terminator, and one more NUL ends the whole list.
  const char* p = gFileFilterList;
  for (int i = 0; i < FILE_FILTER_COUNT; ++i) {
    EXPECT_STREQ(p, gFileFilters[i].text);
    p += std::strlen(p) + 1;
    EXPECT_STREQ(p, gFileFilters[i].pattern);
    p += std::strlen(p) + 1;
  }
  EXPECT_EQ(*p, '\0');
  // The FILEFILTER_ constants count from 1, the array from 0.
  EXPECT_STREQ(gFileFilters[FILEFILTER_SHADES - 1].text, "Shades File  *.shd");
  EXPECT_STREQ(gFileFilters[FILEFILTER_UNDO_HISTORY - 1].pattern, "*.u??");
  EXPECT_STREQ(gFileFilters[FILEFILTER_CHANNEL_TEMPLATE - 1].pattern, "*.cht");
}

TEST_F(FileDialogTest, HookChecksAtFileOk) {
  struct Case {
    const char* name;
    bool save;
    int confirmOverwrite;
    int answer;
    fs::path chosen;
    bool refused;
    const char* box;  // "" when no box
    int buttons;
  } cases[] = {
      {"open existing", false, 0, MBR_NONE, dir_ / "Mix" / "show.mxs", false, "", 0},
      {"open vanished", false, 0, MBR_NONE, dir_ / "Mix" / "gone.mxs", true,
       "Trouble Opening File!\n(File Possibly No Longer Exists)", MBB_OK},
      {"save new", true, 1, MBR_NONE, dir_ / "Mix" / "new.mxs", false, "", 0},
      {"save into a missing folder", true, 1, MBR_NONE, dir_ / "Gone" / "new.mxs", true, "Path Does Not Exist!", MBB_OK},
      {"overwrite without asking", true, 0, MBR_NONE, dir_ / "Mix" / "show.mxs", false, "", 0},
      {"overwrite answered yes", true, 1, MBR_YES, dir_ / "Mix" / "show.mxs", false,
       "File Already Exists!\nWould You Like To Overwrite The Existing File?\n\n", MBB_YES_NO},
      {"overwrite answered no", true, 1, MBR_NO, dir_ / "Mix" / "show.mxs", true,
       "File Already Exists!\nWould You Like To Overwrite The Existing File?\n\n", MBB_YES_NO},
  };
  for (const Case& c : cases) {
    gBoxCalls.clear();
    gBoxAnswer = c.answer;
    gConfirmOverwrite = c.confirmOverwrite;
    auto [result, msgResult] = FileOk(c.save ? SaveDialogHook : OpenDialogHook, c.chosen);
    // A refusal must show in both values: answering no to the overwrite question, for example,
    // makes the return value and the message result non-zero.
    EXPECT_EQ(result != 0, c.refused) << c.name;
    EXPECT_EQ(msgResult != 0, c.refused) << c.name;
    if (c.box[0] == '\0') {
      EXPECT_TRUE(gBoxCalls.empty()) << c.name;
    } else {
      ASSERT_EQ(gBoxCalls.size(), 1u) << c.name;
      EXPECT_EQ(gBoxCalls[0].text, c.box);
      EXPECT_EQ(gBoxCalls[0].caption, "WARNING!");
      EXPECT_EQ(gBoxCalls[0].buttons, c.buttons);
    }
    // The save check makes the chosen folder current.
    if (c.save && !c.refused) {
      EXPECT_EQ(fs::current_path(), dir_ / "Mix") << c.name;
    }
  }
}

void TypeKeys(const std::string& text) {
  for (char ch : text) {
    // Letters and digits share their key codes with upper-case ASCII, but the code of '.' is that
    // of VK_DELETE, so the dot needs its own key.
    const UINT vk = ch == '.' ? VK_DECIMAL : static_cast<UINT>(std::toupper(static_cast<unsigned char>(ch)));
    KuvInjectKey(vk, TRUE);
    KuvInjectKey(vk, FALSE);
  }
}
void PressKey(UINT vk) {
  KuvInjectKey(vk, TRUE);
  KuvInjectKey(vk, FALSE);
}

// What the timer saw inside the running dialog.
struct Inside {
  std::string type;  // typed into the name field, then Enter
  RECT dialogRect{};
  // Starts at -1, so a later 0 proves that the timer ran and the nested call was refused.
  int nestedResult = -1;
};
// A timer callback takes no user pointer, so RunSave passes its record here; it is set only while
// the dialog runs.
Inside* sInside = nullptr;

void CALLBACK DriveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  // Stopped first so that it fires once per dialog.
  KillTimer(nullptr, timer);
  HWND dialog = FindWindow("KuvFileDialog", nullptr);
  if (dialog != nullptr) GetWindowRect(dialog, &sInside->dialogRect);
  // A second dialog while this one is open is refused at once.
  sInside->nestedResult = ShowOpenFileDialog("", nullptr, gFileFilterList, 1, "", 0, nullptr, 0);
  if (sInside->type.empty()) {
    // With nothing to type the dialog is cancelled, and RunSave returns 0.
    PressKey(VK_ESCAPE);
  } else {
    TypeKeys(sInside->type);
    PressKey(VK_RETURN);
  }
}

int RunSave(Inside& inside, const char* name, const char* folder, const char* defaultExt, int x, int y) {
  sInside = &inside;
  // Armed before the call below, which blocks until the dialog closes.
  SetTimer(nullptr, 0, 5, DriveDialog);
  const int result = ShowSaveFileDialog(name, folder, gFileFilterList, FILEFILTER_SESSION, defaultExt, 1, nullptr, 1, x, y);
  sInside = nullptr;
  return result;
}

TEST_F(FileDialogTest, SaveDialogTakesTheDefaultExtensionUnlessItIsAPattern) {
  const std::string folder = (dir_ / "Mix").string();
  std::strcpy(gDialogTitle, "Save Mix Session File");
  struct Case {
    const char* defaultExt;
    const char* typed;
    const char* result;
  } cases[] = {{".mxs", "take", "take.mxs"}, {"*.*", "plain", "plain"}, {"*.mxs", "other", "other"}};
  // ".mxs" turns "take" into "take.mxs", while "*.*" and "*.mxs" contain a wildcard and leave the
  // typed name alone.
  for (const Case& c : cases) {
    Inside inside{c.typed};
    ASSERT_EQ(RunSave(inside, "", folder.c_str(), c.defaultExt, -1, -1), 1) << c.defaultExt;
    EXPECT_EQ(std::string(gSaveDialogPath), (dir_ / "Mix" / c.result).string());
    // nFileOffset is the index in the path where the file name begins.
    EXPECT_EQ(std::string(gSaveDialogPath + gFileDialogRecord.nFileOffset), c.result);
    EXPECT_EQ(inside.nestedResult, 0);
    EXPECT_EQ(fs::current_path(), dir_ / "Mix");
  }
  EXPECT_EQ(gFileDialogBusy, 0);
  EXPECT_EQ(gModalUiOpen, 0);
  EXPECT_EQ(gFileDialogOpen, 0);
  EXPECT_TRUE(gBoxCalls.empty());
}

TEST_F(FileDialogTest, DialogIsPlacedAtTheTargetOffTheSeamAndInsideTheScreen) {
  const std::string folder = dir_.string();
  // The first dialog teaches the size; then each case places a dialog of that size.
  Inside first{};
  ASSERT_EQ(RunSave(first, "", folder.c_str(), "", 50, 60), 0);
  const int w = first.dialogRect.right - first.dialogRect.left;
  const int h = first.dialogRect.bottom - first.dialogRect.top;
  ASSERT_GT(w, 0);
  EXPECT_EQ(first.dialogRect.left, 50);
  EXPECT_EQ(first.dialogRect.top, 60);
  // With a 500 x 400 dialog, the first case asks for x = 710, which would straddle the seam at
  // 960, so it moves to 960 - 500 - 10 = 450. The last asks for (1900, 1070) and lands at (1410,
  // 670), 10 pixels inside both edges.
  struct Case {
    int monitorConfig, x, y, left, top;
  } cases[] = {
      {1, 960 - w / 2, 100, 960 - w - 10, 100},   // dual left to right: off the middle
      {0, 960 - w / 2, 100, 960 - w / 2, 100},    // single: stays
      {2, 100, 540 - h / 2, 100, 540 - h - 10},   // dual top to bottom
      {0, 1900, 1070, 1920 - w - 10, 1080 - h - 10},  // past the right and bottom edges
  };
  for (const Case& c : cases) {
    gPrefs.monitorConfig = c.monitorConfig;
    Inside inside{};
    RunSave(inside, "", folder.c_str(), "", c.x, c.y);
    EXPECT_EQ(inside.dialogRect.left, c.left) << c.monitorConfig << " " << c.x;
    EXPECT_EQ(inside.dialogRect.top, c.top) << c.monitorConfig << " " << c.y;
  }
}

}  // namespace
