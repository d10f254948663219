// The message box (console answer without a display, window driven by keys) and the open and
// save dialogs driven by injected input through their hook: accepting, refusing, overwrite
// prompts, default extensions and the folder chooser built on the open dialog.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "window_test_util.h"

namespace fs = std::filesystem;

namespace {

// Letters and digits have virtual key codes equal to their upper-case ASCII codes, so 's' is sent
// as 'S'. The dot needs its own case, because its ASCII code 0x2E is the code of the Delete key.
void Keys(const std::string& text) {
  for (char c : text) {
    UINT vk = (UINT)toupper((unsigned char)c);
    if (c == '.') vk = VK_DECIMAL;
    KuvInjectKey(vk, TRUE);
    KuvInjectKey(vk, FALSE);
  }
}
void Key(UINT vk) {
  KuvInjectKey(vk, TRUE);
  KuvInjectKey(vk, FALSE);
}

TEST(MessageBoxTest, WithoutADisplayWritesToStandardErrorAndAnswersTheDefault) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_OK | MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL, IDOK},
               {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
               {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY}};  // no fourth button: the first
  // Standard error is captured afresh for each case, so the text of an earlier box cannot satisfy
  // a later check.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "Graphic Initialization Error... Application Can Not Run!", "WARNING!", c.type), c.answer);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WARNING!"), std::string::npos);
    EXPECT_NE(err.find("Graphic Initialization Error"), std::string::npos);
  }
}

TEST(MessageBoxTest, TheWindowAnswersTheKeyPressed) {
  KuvSetMessageBoxMode(KUV_MSGBOX_WINDOW);
  struct Case {
    UINT type;
    std::vector<UINT> keys;
    int answer;
  } cases[] = {{MB_YESNO, {'N'}, IDNO}, {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL}, {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
               {MB_OKCANCEL, {VK_RIGHT, VK_RETURN}, IDCANCEL}};
  // Static because the timer callback below is a plain function pointer, and a lambda that
  // captures locals cannot become one.
  static std::vector<UINT> pending;
  for (const Case& c : cases) {
    pending = c.keys;
    // MessageBox blocks until it is answered, so the timer is set first and presses the keys while
    // the box is handling messages. Without a window, SetTimer chooses the id itself, and
    // KillTimer needs that returned value.
    UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
      for (UINT k : pending) Key(k);
      // The timer goes on firing every 10 ms. Emptying the list keeps later ticks from pressing
      // the keys again.
      pending.clear();
    });
    EXPECT_EQ(MessageBox(nullptr, "File Already Exists!", "WARNING!", c.type), c.answer);
    KillTimer(nullptr, timer);
  }
  // The mode is not tied to one call, so it is set to automatic here to keep window mode from
  // reaching later tests.
  KuvSetMessageBoxMode(KUV_MSGBOX_AUTO);
}

// A folder with files for the dialogs, made the starting folder.
struct FileDialogFixture : ::testing::Test {
  fs::path dir;
  char path[MAX_PATH] = {};
  OPENFILENAME ofn = {};
  // The dialog takes a plain function pointer that carries no test object, so the fixed Hook
  // function forwards to whatever lambda the running test stores here.
  static inline std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)> hook;
  // Notification codes and the final WM_NCDESTROY in order of arrival, recorded before the test's
  // own lambda runs.
  static inline std::vector<UINT> notes;

  static UINT_PTR CALLBACK Hook(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) notes.push_back(((OFNOTIFYA*)lParam)->hdr.code);
    if (msg == WM_NCDESTROY) notes.push_back(WM_NCDESTROY);
    return hook ? hook(h, msg, wParam, lParam) : 0;
  }
  void SetUp() override {
    char tmpl[] = "/tmp/kuv_dlg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // The tests compare complete paths, so symbolic links in the temporary path are resolved
    // first.
    dir = fs::canonical(tmpl);
    fs::create_directory(dir / "Mix");
    std::ofstream(dir / "show.mxs") << "s";
    std::ofstream(dir / "Mix" / "old.mxs") << "o";
    ofn.lStructSize = sizeof ofn;
    // Pairs of description and pattern, each ended by a null character. The literal's own
    // terminator follows the last one and forms the empty string that closes the list.
    ofn.lpstrFilter = "All Files  *.*\0*.*\0Mix Session File  *.mxs\0*.mxs\0";
    // Filters are numbered from 1, so 2 chooses the *.mxs pair.
    ofn.nFilterIndex = 2;
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = nullptr;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    ofn.lpfnHook = Hook;
    notes.clear();
  }
  void TearDown() override {
    // The lambdas capture locals of the test body by reference, and those are gone by now.
    hook = nullptr;
    fs::remove_all(dir);
  }
  // The message is tested first, because only with WM_NOTIFY does lParam point to an OFNOTIFYA.
  static bool IsInit(UINT msg, LPARAM lParam) {
    return msg == WM_NOTIFY && ((OFNOTIFYA*)lParam)->hdr.code == CDN_INITDONE;
  }
  static bool IsFileOk(UINT msg, LPARAM lParam) {
    return msg == WM_NOTIFY && ((OFNOTIFYA*)lParam)->hdr.code == CDN_FILEOK;
  }
};

TEST_F(FileDialogFixture, OpenAcceptsAfterTheHookRefusedOnce) {
  std::string init = dir.string();
  ofn.lpstrInitialDir = init.c_str();
  ofn.Flags |= OFN_FILEMUSTEXIST;
  int fileOks = 0;
  std::string seen;
  // Typing starts at CDN_INITDONE, when the dialog's controls exist. The first Enter leads to a
  // CDN_FILEOK that is refused, and the Enter injected during that refusal leads to the second,
  // which is let through. That is why fileOks ends at 2.
  hook = [&](HWND h, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (IsInit(msg, lParam)) {
      Keys("show.mxs");
      Key(VK_RETURN);
    }
    if (IsFileOk(msg, lParam)) {
      seen = ((OFNOTIFYA*)lParam)->lpOFN->lpstrFile;
      if (++fileOks == 1) {
        // A dialog procedure hands back its result in DWLP_MSGRESULT, and returning 1 says that
        // the result was set.
        SetWindowLongPtr(h, DWLP_MSGRESULT, 1);  // refuse: the dialog stays
        Key(VK_RETURN);
        return 1;
      }
    }
    return 0;
  };
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(fileOks, 2);
  EXPECT_EQ(std::string(path), (dir / "show.mxs").string());
  EXPECT_EQ(seen, std::string(path));
  // Both offsets index into the returned path: one to the start of the name, the other to just
  // after its dot.
  EXPECT_EQ(std::string(path + ofn.nFileOffset), "show.mxs");
  EXPECT_EQ(std::string(path + ofn.nFileExtension), "mxs");
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_EQ(notes.front(), (UINT)CDN_INITDONE);
  EXPECT_EQ(notes.back(), (UINT)WM_NCDESTROY);  // the hook sees the dialog go
}

TEST_F(FileDialogFixture, OpenRefusesAMissingFileAndCancelsWithEscape) {
  std::string init = dir.string();
  ofn.lpstrInitialDir = init.c_str();
  ofn.Flags |= OFN_FILEMUSTEXIST;
  bool fileOk = false;
  hook = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (IsInit(msg, lParam)) {
      Keys("gone.mxs");
      Key(VK_RETURN);
      // Queued together with the Enter: the missing file leaves the dialog open, and Escape then
      // closes it so that the call returns.
      Key(VK_ESCAPE);
    }
    // Collected with |= so that later messages cannot wipe out an earlier CDN_FILEOK.
    fileOk |= IsFileOk(msg, lParam);
    return 0;
  };
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetOpenFileName(&ofn));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("not found"), std::string::npos);
  EXPECT_FALSE(fileOk);
  // Zero separates a cancelled dialog from one that failed with an error.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogFixture, SaveAsksBeforeOverwritingAndAddsTheDefaultExtension) {
  snprintf(path, sizeof path, "%s/show", dir.c_str());  // folder and name from the path
  ofn.lpstrDefExt = "mxs";
  ofn.Flags |= OFN_OVERWRITEPROMPT;
  bool fileOk = false;
  hook = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (IsInit(msg, lParam)) {
      Key(VK_RETURN);  // show.mxs exists: the prompt answers No without a display
      Key(VK_ESCAPE);
    }
    fileOk |= IsFileOk(msg, lParam);
    return 0;
  };
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GetSaveFileName(&ofn));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("already exists"), std::string::npos);
  EXPECT_FALSE(fileOk);

  // A new name is taken with the extension added, and its folder becomes current.
  char cwd[PATH_MAX];
  // A successful save moves the process into the chosen folder, so the present one is remembered.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  snprintf(path, sizeof path, "%s/Mix/new", dir.c_str());
  hook = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (IsInit(msg, lParam)) Key(VK_RETURN);
    return 0;
  };
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(std::string(path), (dir / "Mix" / "new.mxs").string());
  EXPECT_EQ(fs::current_path(), dir / "Mix");
  // Goes back before TearDown deletes the folder tree that the process is standing in.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(FileDialogFixture, FolderChooserPicksTheFolderEnteredWithTheKeyboard) {
  strcpy(path, "Browse");
  std::string init = dir.string();
  ofn.lpstrInitialDir = init.c_str();
  ofn.lpstrFilter = "All Folders  *..\0*..\0";
  ofn.nFilterIndex = 0;
  // Replaces the fixture's flags. OFN_FILEMUSTEXIST is absent, because "Browse" is a placeholder
  // name and no such file exists in the folder.
  ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_NOVALIDATE | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
  HWND okButton = nullptr;
  hook = [&](HWND h, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (IsInit(msg, lParam)) {
      HWND dlg = GetParent(h);
      EnableWindow(GetDlgItem(dlg, edt1), FALSE);
      EnableWindow(GetDlgItem(dlg, cmb1), FALSE);
      okButton = GetDlgItem(dlg, IDOK);
      SetWindowText(okButton, "Ok");
      HWND list = GetDlgItem(dlg, lst1);
      EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);  // "..", "Mix": no files under "*.."
      SetFocus(list);
      // "Mix" is the second of the two entries, so two Down presses reach it.
      Key(VK_DOWN);
      Key(VK_DOWN);
      Key(VK_RETURN);  // into Mix
    }
    // Posted rather than sent, so the click on OK is handled after the folder change notification
    // has returned.
    if (msg == WM_NOTIFY && ((OFNOTIFYA*)lParam)->hdr.code == CDN_FOLDERCHANGE) PostMessage(okButton, BM_CLICK, 0, 0);
    return 0;
  };
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(path), (dir / "Mix" / "Browse").string());
  // Cutting the path where the file name starts drops the placeholder and leaves the folder with
  // its trailing slash.
  path[ofn.nFileOffset] = 0;
  EXPECT_EQ(std::string(path), (dir / "Mix").string() + "/");
}

TEST_F(FileDialogFixture, ASmallBufferAndADialogAlreadyOpenFail) {
  std::string init = dir.string();
  ofn.lpstrInitialDir = init.c_str();
  // Seven characters and a terminator cannot hold the full path of show.mxs.
  char tiny[8] = "x";
  ofn.lpstrFile = tiny;
  ofn.nMaxFile = sizeof tiny;
  // Starts as TRUE, so the check below also fails if the hook never ran.
  BOOL nested = TRUE;
  hook = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
    if (IsInit(msg, lParam)) {
      // Works on a copy, so the nested call does not write to the structure the outer dialog is
      // using.
      OPENFILENAME other = ofn;
      nested = GetOpenFileName(&other);  // one dialog at a time
      Keys("show.mxs");
      Key(VK_RETURN);
    }
    return 0;
  };
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_FALSE(nested);
  EXPECT_EQ(CommDlgExtendedError(), (DWORD)FNERR_BUFFERTOOSMALL);
}

}  // namespace
