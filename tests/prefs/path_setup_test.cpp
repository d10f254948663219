// The Default File Path Setup window driven by injected clicks and keys: Ok takes the typed
// folders (case kept, separator added, empty undo folder left empty), Defaults, the
// current-folder button and Browse act on the field that has the focus, and the folder chooser
// is a folder picker that opens once.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui_fixture.h"
#include "engine/engine.h"

namespace {
// Types into the three folder fields and presses the window's buttons by injected input, then
// checks the fields, gPrefs, the dialog folders and the message boxes shown. SetUp replaces the
// message box with a hook that records "caption|text" here and answers OK at once, so a warning
// cannot block a test. The window is already open when a test body starts. Type also gives its
// field the focus, which decides where the current-folder and Browse buttons act, so it has to
// come before them.
std::vector<std::string> gBoxes;

class PathSetupTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetDefaultPreferences();
    gEngineRunState = ENG_STOPPED;
    gEngineRunning = 0;
    gBoxes.clear();
    // The hook is a plain function pointer, so the lambda can capture nothing and has to record
    // into a global.
    gShowMessageBoxHook = [](const char* text, const char* caption, uint32_t, int) {
      gBoxes.push_back(std::string(caption) + "|" + text);
      return static_cast<int>(MBR_OK);
    };
    // The process id keeps parallel runs apart. The path ends in a separator, which several checks
    // below rely on.
    folder_ = std::filesystem::temp_directory_path().string() + "/kuv_paths_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder_ + "Lower Case");
    OpenPathSetup();
    ASSERT_NE(gPathSetupWindow, nullptr);
  }
  void TearDown() override {
    ClosePathSetup();
    gShowMessageBoxHook = nullptr;
    std::filesystem::remove_all(folder_);
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  static void Click(HWND window, int x, int y) {
    POINT p = ClientPoint(window, x, y);
    KuvInjectMouse(WM_LBUTTONDOWN, p.x, p.y, 0, 0);
    KuvInjectMouse(WM_LBUTTONUP, p.x, p.y, 0, 0);
    Pump();
  }
  static void Button(int button) {
    ASSERT_NE(gPathSetupWindow, nullptr);
    // Button constants start at 1, the table at 0, and the rectangles are measured from the top of
    // the button bar.
    const RECT& r = kPathSetupButtons[button - 1];
    Click(gPathSetupWindow, (r.left + r.right) / 2, SetupBarTop() + (r.top + r.bottom) / 2);
  }
  // Focuses a field with a click and types into it.
  static void Type(int field, const std::string& text) {
    HWND edit = gPathSetupEdits[field];
    RECT r;
    GetClientRect(edit, &r);
    Click(edit, r.right / 2, r.bottom / 2);
    SetWindowText(edit, "");
    // Characters go in as WM_CHAR so the edit control handles them as typed. The cast through
    // unsigned char stops bytes above 127 from being sign-extended.
    for (char c : text) SendMessage(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
    Pump();
  }
  static std::string Field(int field) {
    char text[MAX_PATH] = "";
    GetWindowText(gPathSetupEdits[field], text, sizeof(text));
    return text;
  }
  std::string folder_;
};

TEST_F(PathSetupTest, OkTakesTheTypedFoldersWithTheirCaseAndASeparatorAndLeavesAnEmptyUndoFolderEmpty) {
  EXPECT_EQ(Field(PATH_FIELD_SESSION), std::string(gPrefs.sessionFolder));
  Type(PATH_FIELD_SESSION, folder_ + "Lower Case");
  // This path already ends in a separator, so Ok must store it unchanged, while the session folder
  // above gains one.
  Type(PATH_FIELD_TEMPLATE, folder_);
  Type(PATH_FIELD_UNDO, "");
  Button(PSB_OK);
  EXPECT_EQ(gPathSetupWindow, nullptr);
  EXPECT_EQ(std::string(gPrefs.sessionFolder), folder_ + "Lower Case/");
  EXPECT_EQ(std::string(gPrefs.templateFolder), folder_);
  EXPECT_STREQ(gPrefs.undoFolder, "");
  // Ok also moves the folders where the file dialogs start, not only the stored preferences.
  EXPECT_EQ(std::string(gSessionDialogFolder), folder_ + "Lower Case/");
  EXPECT_EQ(std::string(gMixTemplateDialogFolder), folder_);
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(PathSetupTest, AFolderWithNoRoomForItsSeparatorIsRefusedAndNothingChanges) {
  const std::string before = gPrefs.sessionFolder;
  // The path has 1 + 258 = 259 characters, which just fits MAX_PATH (260) with its terminator. A
  // separator would make 260 and leave no room for the terminator.
  Type(PATH_FIELD_SESSION, "/" + std::string(258, 'a'));
  Button(PSB_OK);
  ASSERT_EQ(gBoxes.size(), 1u);
  // rfind with position 0 tests for a prefix, so the rest of the message is left open.
  EXPECT_EQ(gBoxes[0].rfind("WARNING!|Folder Path Is Too Long!", 0), 0u);
  EXPECT_NE(gPathSetupWindow, nullptr);
  EXPECT_EQ(std::string(gPrefs.sessionFolder), before);
  // Close keeps nothing either.
  Button(PSB_CLOSE);
  EXPECT_EQ(gPathSetupWindow, nullptr);
  EXPECT_EQ(std::string(gPrefs.sessionFolder), before);
}

TEST_F(PathSetupTest, DefaultsAndTheCurrentFolderActOnTheFocusedField) {
  Type(PATH_FIELD_UNDO, "/u");
  Button(PSB_DEFAULTS);
  EXPECT_EQ(Field(PATH_FIELD_SESSION), std::string(gProgramFolder) + "Mix/");
  EXPECT_EQ(Field(PATH_FIELD_TEMPLATE), std::string(gProgramFolder) + "Mix/");
  EXPECT_EQ(Field(PATH_FIELD_UNDO), "");
  // The focus went back to the window: no field to act on.
  Button(PSB_CURRENT);
  Button(PSB_BROWSE);
  // One warning for each of the two presses, as neither found a focused field.
  EXPECT_EQ(gBoxes, std::vector<std::string>(2, "WARNING!|Please Select One Of The Path Choices First!"));

  // Set without a trailing separator, to show that the button adds one when it replaces the "x".
  std::snprintf(gMixTemplateDialogFolder, MAX_PATH, "%s", (folder_ + "Lower Case").c_str());
  Type(PATH_FIELD_TEMPLATE, "x");
  Button(PSB_CURRENT);
  EXPECT_EQ(Field(PATH_FIELD_TEMPLATE), folder_ + "Lower Case/");
  Type(PATH_FIELD_UNDO, "/kept");
  Button(PSB_CURRENT);
  // The undo field has no current folder to take, so its text stays.
  EXPECT_EQ(Field(PATH_FIELD_UNDO), "/kept");
  EXPECT_EQ(GetFocus(), gPathSetupWindow);
}

TEST_F(PathSetupTest, BrowseOnTheUndoFieldOpensOneFolderPickerAndFillsThatField) {
  Type(PATH_FIELD_UNDO, folder_);
  bool nameDisabled = false, typesDisabled = false, secondReturned = false;
  std::string okText;
  // The steps are set up before the press because they have to run while the chooser is open,
  // before Button returns. They write to locals by reference, and those outlive the press.
  Steps({[&] {
    HWND chooser = GetActiveWindow();
    nameDisabled = !IsWindowEnabled(GetDlgItem(chooser, edt1));
    typesDisabled = !IsWindowEnabled(GetDlgItem(chooser, cmb1));
    char text[32] = "";
    GetWindowText(GetDlgItem(chooser, IDOK), text, sizeof(text));
    okText = text;
    // A second press while the chooser is open opens nothing.
    PressPathSetupButton(PSB_BROWSE);
    secondReturned = true;
    Key(VK_RETURN);
  }});
  Button(PSB_BROWSE);
  EXPECT_TRUE(secondReturned);
  EXPECT_TRUE(nameDisabled);
  EXPECT_TRUE(typesDisabled);
  EXPECT_EQ(okText, "Ok");
  EXPECT_STREQ(gDialogTitle, "Browse For Folder");
  std::string chosen = Field(PATH_FIELD_UNDO);
  // Both sides are made canonical, so a different spelling of the same folder still matches. The
  // final separator is checked on its own.
  EXPECT_EQ(std::filesystem::canonical(chosen), std::filesystem::canonical(folder_)) << chosen;
  EXPECT_EQ(chosen.back(), '/');
  // Only the field that had the focus when Browse was pressed is filled.
  EXPECT_EQ(Field(PATH_FIELD_SESSION), std::string(gPrefs.sessionFolder));
  EXPECT_TRUE(gBoxes.empty());
}
}  // namespace
