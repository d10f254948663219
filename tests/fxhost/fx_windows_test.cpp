// The FX windows in the started console (headless): the FX Choices list with its row map, the
// group commands and the group file, the patch windows' lists, captions, buttons and keys, the
// windows' sizes and pixels, and a real equaliser's state carried by a memory cell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/skin/skin.h"
#include "engine/engine.h"
#include "fxhost/fx_windows_internal.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "win32_gdi_testing.h"
#include "win32_testing.h"

namespace {

StartupSystemFacts sFacts;
void InjectFacts(StartupSystemFacts* facts) {
  facts->screenWidth = 1920;
  facts->bitsPerPixel = 32;
  facts->physicalMemory = 8ull << 30;
  std::strcpy(facts->programFile, sFacts.programFile);
}

int sPromptAnswer = 1;
std::string sPromptText;
int AnswerPrompt(char* text, int) {
  if (sPromptAnswer == 0) std::snprintf(text, PROMPT_TEXT_CHARS, "%s", sPromptText.c_str());
  return sPromptAnswer;
}

std::vector<std::string> Rows(HWND list) {
  std::vector<std::string> rows;
  const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = "";
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back(text);
  }
  return rows;
}

void SelectRows(HWND list, std::initializer_list<int> rows) {
  SendMessage(list, LB_SETSEL, FALSE, -1);
  for (int r : rows) SendMessage(list, LB_SETSEL, TRUE, r);
}

// The console started with the delivered equaliser as its one native choice; fake names and
// kinds are laid over the choice table where a test needs more choices.
class FxWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.Dir() / "Native_PlugIns");
    std::filesystem::copy_file(std::filesystem::path(KUV_PROGRAM_DIR) / "Native_PlugIns" / "Tarnel_FX_Eq64.so",
                               folder_.Dir() / "Native_PlugIns" / "Tarnel_FX_Eq64.so");
    std::ofstream(folder_.Dir() / "Native_PlugIns" / "KUV_Fx_Native.ini", std::ios::binary)
        << "Native_PlugIns/Tarnel_FX_Eq64.so\r\n";
    std::strcpy(sFacts.programFile, folder_.ProgramFile().c_str());
    gStartupFactsHook = InjectFacts;
    gBoxCalls.clear();
    gShowMessageBoxHook = RecordBox;
    gFxGroupPromptHook = AnswerPrompt;
    ASSERT_EQ(StartUp(), STARTUP_OK);
    ASSERT_EQ(gFxChoiceCount, 1);
    ASSERT_NE(gFxChoicesList, nullptr);
  }
  void TearDown() override {
    if (gMainWindow != nullptr) ShutDown();
    gStartupFactsHook = nullptr;
    gShowMessageBoxHook = nullptr;
    gFxGroupPromptHook = nullptr;
    gPrefs.sortFxChoices = 1;
    // The groups live for the process; each test starts from none.
    gFxCurrentGroup = gFxDefaultGroup = 0;
    for (int g = 1; g < FX_GROUPS; ++g) gFxGroupNames[g][0] = '\0';
    for (uint32_t& mask : gFxChoiceGroupMask) mask = 0;
    gSoloPatchBusShown = 0;
  }
  // Choices 1.. with these names and kinds beside the equaliser (choice 0); no library behind
  // them, so they are listed but never created.
  static void AddListedChoices(const std::vector<std::pair<const char*, int>>& more) {
    for (size_t i = 0; i < more.size(); ++i) {
      std::snprintf(gFxChoiceNames[i + 1], FX_NAME_CHARS, "%s", more[i].first);
      gFxChoiceKind[i + 1] = more[i].second;
      gFxChoiceGroupMask[i + 1] = 0;
    }
    gFxChoiceCount = 1 + static_cast<int32_t>(more.size());
  }
  std::filesystem::path GroupFile() const { return folder_.Dir() / "KUV64_Fx.grp"; }
  int HotChannel() const { return gStripOrder[gCurrentMixer][gHotStrip]; }
  void MakeHot(int channel) {
    gHotStrip = ChannelToStrip(gCurrentMixer, channel);
    ASSERT_GE(gHotStrip, 0);
  }
  std::string Caption() const {
    char text[64];
    FormatFxPatchCaption(text, sizeof text);
    return text;
  }
  ProgramFolder folder_{"fxwindows"};
};

TEST_F(FxWindowsTest, TheChoicesListKeepsItsRowMapSortedOrNotAndFollowsTheGroup) {
  AddListedChoices({{"Zeta Verb", FX_KIND_VST}, {"Alpha Gate", FX_KIND_NATIVE}, {"Mid Delay", FX_KIND_DIRECTX}});
  gFxChoiceGroupMask[1] = gFxChoiceGroupMask[3] = 1u << 1;  // group 2
  RefillFxChoicesList();
  const std::vector<std::string> sorted = Rows(gFxChoicesList);
  ASSERT_EQ(sorted.size(), 4u);
  for (size_t r = 0; r < sorted.size(); ++r) {
    const int32_t c = gFxChoicesRowMap[r];
    const char* prefix = gFxChoiceKind[c] == FX_KIND_NATIVE ? "{KUV}\t" : gFxChoiceKind[c] == FX_KIND_VST ? "{VST}\t" : "{DX}\t";
    EXPECT_EQ(sorted[r], std::string(prefix) + gFxChoiceNames[c]) << "row " << r;
  }
  EXPECT_EQ(sorted[0], "{DX}\tMid Delay");  // sorted by the whole text, prefix first
  EXPECT_EQ(SendMessage(gFxChoicesList, LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessage(gFxChoicesList, LB_GETSEL, 0, 0), 1);

  RunFxGroupCommand(18102);
  EXPECT_EQ(gFxCurrentGroup, 2);
  EXPECT_EQ(Rows(gFxChoicesList), (std::vector<std::string>{"{DX}\tMid Delay", "{VST}\tZeta Verb"}));
  EXPECT_EQ(gFxChoicesRowMap[0], 3);
  EXPECT_EQ(gFxChoicesRowMap[1], 1);
  EXPECT_EQ(GetSelectedFxChoice(), 3);

  // Unsorted (the preference read when the window is made): index order.
  gPrefs.sortFxChoices = 0;
  DestroyFxChoicesWindow();
  ASSERT_EQ(CreateFxChoicesWindow(), 0);
  RunFxGroupCommand(18100);
  RefillFxChoicesList();
  EXPECT_EQ(Rows(gFxChoicesList), (std::vector<std::string>{"{KUV}\tTarnel Graphic Equalizer", "{VST}\tZeta Verb",
                                                            "{KUV}\tAlpha Gate", "{DX}\tMid Delay"}));
  for (int r = 0; r < 4; ++r) EXPECT_EQ(gFxChoicesRowMap[r], r);
}

TEST_F(FxWindowsTest, GroupCommandsChangeMembersNamesAndTheFileAndWarnAboutTheSelection) {
  AddListedChoices({{"One", FX_KIND_NATIVE}, {"Two", FX_KIND_NATIVE}});
  gPrefs.sortFxChoices = 0;
  DestroyFxChoicesWindow();
  ASSERT_EQ(CreateFxChoicesWindow(), 0);
  RefillFxChoicesList();
  std::filesystem::remove(GroupFile());

  SelectRows(gFxChoicesList, {1, 2});
  RunFxGroupCommand(18205);
  EXPECT_EQ(gFxChoiceGroupMask[1], 1u << 4);
  EXPECT_EQ(gFxChoiceGroupMask[2], 1u << 4);
  EXPECT_EQ(gUsedFxGroupMask, 1 << 4);
  ASSERT_TRUE(std::filesystem::exists(GroupFile())) << "the groups were not saved";

  RunFxGroupCommand(18105);
  EXPECT_EQ(Rows(gFxChoicesList).size(), 2u);
  SelectRows(gFxChoicesList, {0});
  RunFxGroupCommand(18305);  // "One" leaves the group it is shown in: the list follows
  EXPECT_EQ(gFxChoiceGroupMask[1], 0u);
  EXPECT_EQ(Rows(gFxChoicesList), (std::vector<std::string>{"{KUV}\tTwo"}));

  RunFxGroupCommand(18400);  // all groups: back to group 0
  EXPECT_EQ(gFxCurrentGroup, 0);
  EXPECT_EQ(gUsedFxGroupMask, 0);
  EXPECT_EQ(Rows(gFxChoicesList).size(), 3u);

  // Rename: cancelled saves nothing; a long name is kept terminated within its 48 bytes.
  std::filesystem::remove(GroupFile());
  sPromptAnswer = 1;
  RunFxGroupCommand(18507);
  EXPECT_STREQ(gFxGroupNames[7], "");
  EXPECT_FALSE(std::filesystem::exists(GroupFile()));
  sPromptAnswer = 0;
  sPromptText = std::string(60, 'x');
  RunFxGroupCommand(18507);
  EXPECT_EQ(std::string(gFxGroupNames[7]), std::string(47, 'x'));
  EXPECT_TRUE(std::filesystem::exists(GroupFile()));

  RunFxGroupCommand(18107);
  RunFxGroupCommand(18600);
  EXPECT_EQ(gFxDefaultGroup, 7);

  // Nothing selected, then 6000 rows selected: the first 5000 are used after the warning.
  gBoxCalls.clear();
  SendMessage(gFxChoicesList, LB_SETSEL, FALSE, -1);
  RunFxGroupCommand(18201);
  ASSERT_EQ(gBoxCalls.size(), 1u);
  EXPECT_EQ(gBoxCalls[0].text, "No Currently Selected Item(s)!");
  RunFxGroupCommand(18100);
  for (int i = 3; i < 6000; ++i) SendMessage(gFxChoicesList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("extra"));
  SendMessage(gFxChoicesList, LB_SETSEL, TRUE, -1);
  gBoxCalls.clear();
  int32_t choices[FX_SELECTION_LIMIT];
  EXPECT_EQ(GetSelectedFxChoices(choices), 3);  // rows past the three choices hold none
  ASSERT_EQ(gBoxCalls.size(), 1u);
  EXPECT_EQ(gBoxCalls[0].text, "Maximum Selection Limit Exceeded!\nOnly The First 5000 Items Will Be Used.");
}

TEST_F(FxWindowsTest, TheGroupFileBringsMasksBackByIndexOrByNameAndKind) {
  AddListedChoices({{"Twin", FX_KIND_NATIVE}, {"Twin", FX_KIND_VST}});
  gFxChoiceGroupMask[0] = 1, gFxChoiceGroupMask[1] = 2, gFxChoiceGroupMask[2] = 4;
  std::snprintf(gFxGroupNames[3], FX_GROUP_NAME_BYTES, "Vocals");
  gFxDefaultGroup = 3;
  std::vector<uint8_t> image = BuildFxGroupFile();
  ASSERT_EQ(image.size(), 256u + 3 * 136 + 31 * 48);

  // A choice inserted at the front: the entries are found by name and kind.
  std::snprintf(gFxChoiceNames[3], FX_NAME_CHARS, "%s", gFxChoiceNames[0]);
  gFxChoiceKind[3] = FX_KIND_NATIVE;
  std::snprintf(gFxChoiceNames[0], FX_NAME_CHARS, "New One");
  std::snprintf(gFxChoiceNames[1], FX_NAME_CHARS, "Twin");
  gFxChoiceKind[1] = FX_KIND_VST;
  std::snprintf(gFxChoiceNames[2], FX_NAME_CHARS, "Twin");
  gFxChoiceKind[2] = FX_KIND_NATIVE;
  gFxChoiceCount = 4;
  for (int c = 0; c < 4; ++c) gFxChoiceGroupMask[c] = 0;
  gFxGroupNames[3][0] = '\0';
  // The header text in lower case is accepted.
  for (int i = 0; i < 44; ++i) image[i] = static_cast<uint8_t>(std::tolower(image[i]));
  ASSERT_EQ(ApplyFxGroupFile(image.data(), image.size()), 0);
  EXPECT_EQ(gFxChoiceGroupMask[3], 1u);  // by name and kind
  EXPECT_EQ(gFxChoiceGroupMask[1], 2u);  // same index, same name: the kind is not compared
  EXPECT_EQ(gFxChoiceGroupMask[2], 4u);  // same index and name
  EXPECT_EQ(gFxChoiceGroupMask[0], 0u);
  EXPECT_STREQ(gFxGroupNames[3], "Vocals");
  EXPECT_EQ(gFxCurrentGroup, 3);

}

// Damaged or foreign files: nothing changes (masks, group names, default group) and the load
// says so; an absent file is silent.
TEST_F(FxWindowsTest, ADamagedGroupFileChangesNothingAndIsReported) {
  AddListedChoices({{"Two", FX_KIND_VST}});
  gFxChoiceGroupMask[0] = 1, gFxChoiceGroupMask[1] = 2;
  std::snprintf(gFxGroupNames[5], FX_GROUP_NAME_BYTES, "Drums");
  gFxDefaultGroup = 5;
  const std::vector<uint8_t> whole = BuildFxGroupFile();
  auto setInt = [](std::vector<uint8_t>& image, size_t at, int32_t v) { std::memcpy(&image[at], &v, 4); };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"empty", [](std::vector<uint8_t>& im) { im.clear(); }},
      {"header cut", [](std::vector<uint8_t>& im) { im.resize(200); }},
      {"group names cut", [](std::vector<uint8_t>& im) { im.pop_back(); }},
      {"foreign text", [](std::vector<uint8_t>& im) { im[0] = 'X'; }},
      {"negative count", [&](std::vector<uint8_t>& im) { setInt(im, 128, -1); }},
      {"count past the file", [&](std::vector<uint8_t>& im) { setInt(im, 128, 0x7fffffff); }},
      {"negative group count", [&](std::vector<uint8_t>& im) { setInt(im, 132, -5); }},
      {"saved group 31", [&](std::vector<uint8_t>& im) { setInt(im, 136, 31); }},
      {"saved group -1", [&](std::vector<uint8_t>& im) { setInt(im, 136, -1); }},
  };
  gFxChoiceGroupMask[0] = 0x40, gFxChoiceGroupMask[1] = 0x80;
  gFxDefaultGroup = gFxCurrentGroup = 2;
  gFxGroupNames[5][0] = '\0';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = whole;
    c.damage(image);
    EXPECT_EQ(ApplyFxGroupFile(image.data(), image.size()), 1);
    std::ofstream(GroupFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    gBoxCalls.clear();
    LoadFxGroups();
    ASSERT_EQ(gBoxCalls.size(), 1u);
    EXPECT_NE(gBoxCalls[0].text.find("Not Changed"), std::string::npos);
    EXPECT_EQ(gFxChoiceGroupMask[0], 0x40u);
    EXPECT_EQ(gFxChoiceGroupMask[1], 0x80u);
    EXPECT_EQ(gFxDefaultGroup, 2);
    EXPECT_EQ(gFxCurrentGroup, 2);
    EXPECT_STREQ(gFxGroupNames[5], "");
  }
  std::filesystem::remove(GroupFile());
  gBoxCalls.clear();
  LoadFxGroups();
  EXPECT_TRUE(gBoxCalls.empty());

  // More than 500 entries: the masks and kinds sit after all the names; names are cut to end
  // in NUL within their 128 bytes.
  const int32_t big = FX_MAX_CHOICES + 20;
  std::vector<uint8_t> image(256 + static_cast<size_t>(big) * 136 + 31 * 48, 0);
  std::memcpy(image.data(), whole.data(), 256);
  setInt(image, 128, big);
  std::memset(&image[256], 'y', 128);  // entry 0: an unterminated name
  std::memcpy(&image[256 + 128], "TWO", 3);
  setInt(image, 256 + 128 * big + 4, 0x300);
  setInt(image, 256 + 132 * big + 4, FX_KIND_VST);
  std::memcpy(&image[256 + 136 * big + 5 * 48], "Keys", 4);
  ASSERT_EQ(ApplyFxGroupFile(image.data(), image.size()), 0);
  EXPECT_EQ(gFxChoiceGroupMask[1], 0x300u);
  EXPECT_EQ(gFxChoiceGroupMask[0], 0x40u);
  EXPECT_STREQ(gFxGroupNames[5], "Keys");
  EXPECT_EQ(gFxDefaultGroup, 5);
}

// An unchanged list gets every entry back by index; a save that fails keeps the file before it
// and says nothing, and a folder where no file can be made is left without one.
TEST_F(FxWindowsTest, AnUnchangedListGetsEveryMaskBackAndAFailedSaveKeepsTheOldFile) {
  AddListedChoices({{"Twin", FX_KIND_NATIVE}, {"Twin", FX_KIND_VST}, {"Delay", FX_KIND_DIRECTX}});
  const uint32_t masks[4] = {1u, 1u << 29, 6u, 0u};
  for (int c = 0; c < 4; ++c) gFxChoiceGroupMask[c] = masks[c];
  std::snprintf(gFxGroupNames[1], FX_GROUP_NAME_BYTES, "Vocals");
  std::snprintf(gFxGroupNames[30], FX_GROUP_NAME_BYTES, "Last");
  gFxDefaultGroup = 30;
  SaveFxGroups();
  auto contents = [&] {
    std::ifstream in(GroupFile(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<char> saved = contents();
  ASSERT_EQ(saved.size(), 256u + 4 * 136 + 31 * 48);
  for (uint32_t& mask : gFxChoiceGroupMask) mask = 0;
  gFxGroupNames[1][0] = gFxGroupNames[30][0] = '\0';
  gFxDefaultGroup = gFxCurrentGroup = 0;
  LoadFxGroups();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(gFxChoiceGroupMask[c], masks[c]) << c;
  EXPECT_STREQ(gFxGroupNames[1], "Vocals");
  EXPECT_STREQ(gFxGroupNames[30], "Last");
  EXPECT_EQ(gFxCurrentGroup, 30);
  EXPECT_EQ(gUsedFxGroupMask, static_cast<int32_t>(1u | 1u << 29 | 6u));

  gFxChoiceGroupMask[0] = 8;
  KuvFailNextFileReplace(KUV_REPLACE_FAIL_RENAME);
  SaveFxGroups();
  EXPECT_EQ(contents(), saved);
  EXPECT_TRUE(gBoxCalls.empty());

  // A program folder where nothing can be created: a read-only folder, or for a user whom
  // modes do not stop, a folder of the process file system.
  char kept[MAX_PATH];
  std::snprintf(kept, sizeof kept, "%s", gProgramFolder);
  const std::filesystem::path readOnly = geteuid() == 0 ? std::filesystem::path("/proc/self") : folder_.Dir() / "ro";
  if (geteuid() != 0) {
    std::filesystem::create_directories(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", readOnly.c_str());
  SaveFxGroups();
  std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", kept);
  EXPECT_FALSE(std::filesystem::exists(readOnly / "KUV64_Fx.grp"));
  EXPECT_TRUE(gBoxCalls.empty());
  if (geteuid() != 0) std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST_F(FxWindowsTest, PatchWindowsListCaptionAddRemoveAndMove) {
  MakeHot(126);
  EXPECT_EQ(Caption(), "Out Chan 1");
  MakeHot(120);
  gChannelLabels[gCurrentMixer][120][0] = '\0';
  EXPECT_EQ(Caption(), "Rtn Chan 1");
  MakeHot(4);
  std::snprintf(gChannelLabels[gCurrentMixer][4], LABEL_CHARS, "Vox");
  EXPECT_EQ(Caption(), "Input Chan 5 - Vox");
  RefreshFxPatchLists(4);
  EXPECT_EQ(Rows(gFxPrePatchList), (std::vector<std::string>{"[End Of List]"}));

  // An unavailable plug-in of a loaded file is listed by its file name and can be removed.
  std::snprintf(gFileFxNames[2], FX_NAME_CHARS, "Lost Verb");
  gFxPrePatches[gCurrentMixer][4].slot[0] = FxSlot{FX_UNAVAILABLE + 2, 0, -1, nullptr, 0};
  RefreshFxPatchLists(4);
  EXPECT_EQ(Rows(gFxPrePatchList), (std::vector<std::string>{"<<Lost Verb>>", "[End Of List]"}));
  SelectRows(gFxPrePatchList, {0});
  RemovePreFx(4);
  EXPECT_EQ(Rows(gFxPrePatchList), (std::vector<std::string>{"[End Of List]"}));
  EXPECT_EQ(gFxPrePatches[gCurrentMixer][4].slot[0].choice, -1);

  // Add takes the FX Choices selection: at the end, then before the selected row.
  RefillFxChoicesList();
  SelectRows(gFxChoicesList, {0});
  SendMessage(gFxPrePatchList, LB_SETSEL, FALSE, -1);
  const int32_t first = AddPreFx(4, -1, 0);
  ASSERT_GE(first, 0);
  SelectRows(gFxPrePatchList, {0});
  const int32_t second = AddPreFx(4, -1, 0);
  ASSERT_GE(second, 0);
  const FxPatch& p = gFxPrePatches[gCurrentMixer][4];
  EXPECT_EQ(p.slot[0].instance, second);
  EXPECT_EQ(p.slot[1].instance, first);
  EXPECT_EQ(p.slot[2].choice, -1);
  EXPECT_EQ(Rows(gFxPrePatchList).size(), 3u);
  EXPECT_EQ(gChannelParams[gCurrentMixer][4][CP_IN_PREFX], 1);

  // Keys in the list: Ctrl+Up on the first effect does nothing, on the second it moves it up;
  // Up alone moves the selection only; a digit goes to the mixer number keys.
  SetFocus(gFxPrePatchList);
  auto key = [](UINT vk, bool ctrl) {
    if (ctrl) KuvInjectKey(VK_CONTROL, TRUE);
    SendMessage(gFxPrePatchList, WM_KEYDOWN, vk, 0);
    if (ctrl) KuvInjectKey(VK_CONTROL, FALSE);
  };
  SelectRows(gFxPrePatchList, {0});
  key(VK_UP, true);
  EXPECT_EQ(p.slot[0].instance, second);
  SelectRows(gFxPrePatchList, {1});
  key(VK_UP, true);
  EXPECT_EQ(p.slot[0].instance, first);
  EXPECT_EQ(p.slot[1].instance, second);
  EXPECT_EQ(GetSelectedPatchRow(gFxPrePatchList, 1), 0);
  key(VK_DOWN, false);
  EXPECT_EQ(GetSelectedPatchRow(gFxPrePatchList, 1), 1);
  EXPECT_EQ(p.slot[0].instance, first);

  // Remove with two rows selected: the message, nothing removed.
  gBoxCalls.clear();
  SelectRows(gFxPrePatchList, {0, 1});
  RemovePreFx(4);
  ASSERT_EQ(gBoxCalls.size(), 1u);
  EXPECT_EQ(gBoxCalls[0].text, "Multiple Items Are Currently Selected!");
  EXPECT_EQ(p.slot[1].instance, second);
  ClearPrePatch(gCurrentMixer, 4, 1);
  EXPECT_EQ(Rows(gFxPrePatchList), (std::vector<std::string>{"[End Of List]"}));
}

TEST_F(FxWindowsTest, ButtonsSizesAndPixelsOfTheFourWindows) {
  // The Bus button flips the solo window between the buses without touching a patch.
  ShowFxSoloPatchesWindow();
  const int barY = gTitleBarHeight + 14;
  const int32_t before = gFxSoloPatches[0].slot[0].choice;
  SendMessage(gFxSoloPatchesWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(245, barY));
  EXPECT_EQ(gSoloPatchBusShown, 1);
  SendMessage(gFxSoloPatchesWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(245, barY));
  EXPECT_EQ(gSoloPatchBusShown, 0);
  EXPECT_EQ(gFxSoloPatches[0].slot[0].choice, before);
  // The FX Choices button of a patch window shows FX Choices.
  HideFxChoicesWindow();
  SendMessage(gFxSoloPatchesWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(180, barY));
  EXPECT_TRUE(IsWindowVisible(gFxChoicesWindow));
  // The close button hides.
  RECT client;
  GetClientRect(gFxSoloPatchesWindow, &client);
  SendMessage(gFxSoloPatchesWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 4, 4));
  EXPECT_FALSE(IsWindowVisible(gFxSoloPatchesWindow));

  const struct {
    HWND window;
    int barSlot, minW, minH;
  } windows[] = {{gFxChoicesWindow, SkinSlot("Mixer_FXChoices_Btn_Bar_Y"), 300, 130},
                 {gFxPrePatchesWindow, SkinSlot("Mixer_FXPrePatches_Btn_Bar_Y"), 224, 120},
                 {gFxPostPatchesWindow, SkinSlot("Mixer_FXPstPatches_Btn_Bar_Y"), 224, 120},
                 {gFxSoloPatchesWindow, SkinSlot("Mixer_FXSoloPatches_Btn_Bar_Y"), 320, 120}};
  for (const auto& w : windows) {
    MINMAXINFO info{};
    SendMessage(w.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, w.minW);
    EXPECT_EQ(info.ptMinTrackSize.y, w.minH);
    // The skinned button bar lies under the title bar, pixel for pixel.
    ShowWindow(w.window, SW_SHOW);
    InvalidateRect(w.window, nullptr, TRUE);
    UpdateWindow(w.window);
    const BITMAP& bar = SkinInfo(w.barSlot);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, SkinHandle(w.barSlot));
    RECT inBar{0, 0, 40, bar.bmHeight};
    std::vector<DWORD> want, got;
    int pw = 0, ph = 0;
    ASSERT_TRUE(KuvReadDcPixels(memory, &inBar, want, pw, ph));
    SelectObject(memory, old);
    DeleteDC(memory);
    HDC dc = GetDC(w.window);
    RECT onScreen{0, gTitleBarHeight, 40, gTitleBarHeight + bar.bmHeight};
    ASSERT_TRUE(KuvReadDcPixels(dc, &onScreen, got, pw, ph));
    ReleaseDC(w.window, dc);
    EXPECT_EQ(got, want);
  }
  // The native choice's row is drawn in its kind's colour on the list colour.
  RefillFxChoicesList();
  SendMessage(gFxChoicesList, LB_SETSEL, FALSE, -1);
  UpdateWindow(gFxChoicesList);
  HDC dc = GetDC(gFxChoicesList);
  const int h = static_cast<int>(SendMessage(gFxChoicesList, LB_GETITEMHEIGHT, 0, 0));
  RECT row{0, 0, 200, h};
  std::vector<DWORD> px;
  int pw = 0, ph = 0;
  ASSERT_TRUE(KuvReadDcPixels(dc, &row, px, pw, ph));
  ReleaseDC(gFxChoicesList, dc);
  auto rgb = [](COLORREF c) { return static_cast<DWORD>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  EXPECT_NE(std::count(px.begin(), px.end(), rgb(gFxChoicesRowColors[FXROW_NATIVE])), 0);
  EXPECT_NE(std::count(px.begin(), px.end(), rgb(gFxChoicesColor)), 0);
}

TEST_F(FxWindowsTest, AMemoryCellCarriesARealEqualisersStateToAnotherChannel) {
  MakeHot(2);
  RefillFxChoicesList();
  SelectRows(gFxChoicesList, {0});
  const int32_t instance = AddPreFx(2, -1, 0);
  ASSERT_GE(instance, 0);
  // Band 4's gain up: the state differs from a new instance's.
  std::vector<uint8_t> fresh(FX_STATE_CAPACITY), stored(FX_STATE_CAPACITY), recalled(FX_STATE_CAPACITY);
  const int32_t freshBytes = GetFxState(0, fresh.data(), instance, nullptr);
  ASSERT_GT(freshBytes, 0);
  SetFxParamFromPeer(0, instance, 5, 6);  // band 4 gain to +15 dB
  const int32_t storedBytes = GetFxState(0, stored.data(), instance, nullptr);
  ASSERT_EQ(storedBytes, freshBytes);
  ASSERT_NE(std::vector<uint8_t>(stored.begin(), stored.begin() + storedBytes),
            std::vector<uint8_t>(fresh.begin(), fresh.begin() + freshBytes));

  StoreToMemoryCell(2, 0, MS_ALL);
  RecallFromMemoryCell(9, 0, MS_ALL, 0);
  const FxSlot& slot = gFxPrePatches[gCurrentMixer][9].slot[0];
  ASSERT_EQ(slot.choice, 0);
  ASSERT_NE(slot.instance, instance);
  const int32_t recalledBytes = GetFxState(0, recalled.data(), slot.instance, nullptr);
  ASSERT_EQ(recalledBytes, storedBytes);
  EXPECT_EQ(std::vector<uint8_t>(recalled.begin(), recalled.begin() + recalledBytes),
            std::vector<uint8_t>(stored.begin(), stored.begin() + storedBytes));
}

}  // namespace
