// The skin set: libraries chosen and names taken from the shades file or the graphics library
// by the loading rule, the first missing name ending the load, the normal and large title-bar
// sets, and shades replaced at run time only when the new set loads whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "app_fixture.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "win32_testing.h"

namespace {

const COLORREF kGraphicsInk = RGB(200, 0, 0), kShadesInk = RGB(0, 0, 200);
constexpr int kTitleHeight = 10, kLargeTitleHeight = 30, kClientStripHeight = 16;

std::string NameOf(int slot) {
  char name[64];
  EXPECT_TRUE(SkinBitmapName(slot, name, sizeof(name)));
  return name;
}

// Fixture sizes: title pieces 10 pixels high (30 for the large ones), the main client strip 16;
// the rest 3 + slot % 5 wide so that each record tells its bitmap.
void FixtureSize(const std::string& name, int slot, int& w, int& h) {
  w = 3 + slot % 5;
  h = 4;
  if (name.rfind("OBU_TitleBar_", 0) == 0 || name.rfind("Main_Btn_Bar_Y", 0) == 0)
    h = name.size() > 4 && name.compare(name.size() - 4, 4, "_Lrg") == 0 ? kLargeTitleHeight : kTitleHeight;
  if (name == "Main_Client_Y") h = kClientStripHeight;
}

// A resource archive with every skin name except those left out, each a BMP of one colour.
void WriteArchive(const std::filesystem::path& path, COLORREF ink, const std::vector<std::string>& leftOut = {}) {
  std::vector<std::string> names;
  std::vector<std::vector<BYTE>> data;
  for (int slot = 0; slot < SKIN_BITMAP_COUNT; ++slot) {
    const std::string name = NameOf(slot);
    if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end()) continue;
    int w, h;
    FixtureSize(name, slot, w, h);
    std::vector<DWORD> pixels(w * h, (GetRValue(ink) << 16) | (GetGValue(ink) << 8) | GetBValue(ink));
    std::vector<BYTE> file;
    ASSERT_TRUE(KuvEncodeBmp(pixels.data(), w, h, file));
    names.push_back(name);
    data.push_back(std::move(file));
  }
  std::vector<KUV_ARCHIVE_ITEM> items;
  for (size_t i = 0; i < names.size(); ++i)
    items.push_back({RT_BITMAP, names[i].c_str(), data[i].data(), static_cast<DWORD>(data[i].size())});
  ASSERT_TRUE(KuvWriteResourceArchive(path.string().c_str(), items.data(), static_cast<int>(items.size())));
}

COLORREF InkOf(HBITMAP bitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF p = GetPixel(dc, 0, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  return p;
}

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test and build tree: tests of several trees may run at once.
    dir_ = std::filesystem::temp_directory_path() /
           ("kuv_skin_" + std::to_string(std::hash<std::string>{}(KUV_BINARY_DIR)) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Shades");
    std::snprintf(savedFolder_, sizeof(savedFolder_), "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", dir_.string().c_str());
    SetDefaultPreferences();
    gShadesPath[0] = '\0';
    gBoxCalls.clear();
    gShowMessageBoxHook = RecordBox;
    if (!CriticalSectionsCreated()) {
      CreateCriticalSections();
      ownLocks_ = true;
    }
  }
  void TearDown() override {
    FreeColorsAndBrushes();
    FreeSkin();
    gShowMessageBoxHook = nullptr;
    gPrefs.touchScreenMode = 0;
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", savedFolder_);
    SetDefaultPreferences();
    gShadesPath[0] = '\0';
    if (ownLocks_) DeleteCriticalSections();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string Graphics() const { return (dir_ / "KUV64_Graphics.dll").string(); }
  std::string Shades(const char* name) const { return (dir_ / "Shades" / name).string(); }
  std::vector<HBITMAP> Handles() const {
    std::vector<HBITMAP> out;
    for (const SkinBitmap& b : gSkin.bitmaps) out.push_back(b.handle);
    return out;
  }

  std::filesystem::path dir_;
  char savedFolder_[MAX_PATH] = "";
  bool ownLocks_ = false;
};

TEST_F(SkinTest, TheStandardGraphicsLoadEveryNameWithItsSizeAndTheNormalTitleBars) {
  WriteArchive(Graphics(), kGraphicsInk);
  ASSERT_EQ(LoadSkin(nullptr), 0);
  EXPECT_EQ(gSkin.fallback, nullptr);
  for (int slot = 0; slot < SKIN_BITMAP_COUNT; ++slot) {
    const std::string name = NameOf(slot);
    SCOPED_TRACE(name);
    ASSERT_NE(SkinHandle(slot), nullptr);
    int w, h;
    FixtureSize(name, slot, w, h);
    // Title pieces and the button bars are measured by the title-bar size, the rest here.
    EXPECT_EQ(SkinInfo(slot).bmWidth, (SkinBitmapFlags(slot) & SKF_LATE_SIZE) ? 0 : w);
  }
  EXPECT_NE(SkinInfo(SB_ELEMENTS).bmBits, nullptr);    // a DIB section
  EXPECT_EQ(SkinInfo(SB_MAIN_BKGRND).bmBits, nullptr);  // a device-dependent bitmap
  EXPECT_EQ(gTitleBarHeight, kTitleHeight);
  EXPECT_EQ(gMainStripBottom, kTitleHeight + kClientStripHeight);
  EXPECT_EQ(gTitleBar[TITLE_BEG].handle, SkinHandle(SkinSlot("OBU_TitleBar_Beg")));
  EXPECT_EQ(gTitleBar[TITLE_MAIN_BTN_BAR].handle, SkinHandle(SkinSlot("Main_Btn_Bar_Y")));
  EXPECT_EQ(gTitleStripRects[TSR_CLOSE].left, 163);
  EXPECT_EQ(gTitleStripRects[TSR_MIXER_CAPTION].right, 609);
}

TEST_F(SkinTest, AShadesFileMayLackOnlyTheNamesThatFallBack) {
  WriteArchive(Graphics(), kGraphicsInk);
  struct Case {
    const char* missing;
    int result;
  } cases[] = {{"Mixer_T_Meter", 0},       {"OBU_TitleBar_Ok_Lrg", 0}, {"Mixer_IOIH_Module", 0},
               {"Mixer_F_Meter", 4},       {"LED_Green_M_15", 4},      {"Mixer_W_Module_Rtn", 4},
               {"OBU_TitleBar_Beg", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    WriteArchive(Shades("Part.shd"), kShadesInk, {c.missing});
    EXPECT_EQ(LoadSkin(Shades("Part.shd").c_str()), c.result);
    EXPECT_TRUE(gSkin.shadesInUse);
    EXPECT_NE(gSkin.fallback, nullptr);
    if (c.result == 0) {
      EXPECT_EQ(InkOf(SkinHandle(SkinSlot(c.missing))), kGraphicsInk);
      EXPECT_EQ(InkOf(SkinHandle(SB_F_METER)), kShadesInk);
    }
    FreeSkin();
    // The same file stored in the preferences: start-up loads what it can, and a file that
    // lacks a bitmap it must hold gives way to the standard graphics, said once.
    std::snprintf(gPrefs.shadesPath, sizeof(gPrefs.shadesPath), "%s", Shades("Part.shd").c_str());
    EXPECT_EQ(LoadSkin(nullptr), 0);
    EXPECT_EQ(gSkin.shadesInUse != 0, c.result == 0);
    EXPECT_EQ(InkOf(SkinHandle(SB_F_METER)), c.result == 0 ? kShadesInk : kGraphicsInk);
    EXPECT_STREQ(gShadesPath, c.result == 0 ? Shades("Part.shd").c_str() : "");
    EXPECT_STREQ(gPrefs.shadesPath, gShadesPath);
    gBoxCalls.clear();
    ReportShadesFallback();
    ReportShadesFallback();
    EXPECT_EQ(gBoxCalls.size(), c.result == 0 ? 0u : 1u);
    FreeSkin();
  }
}

TEST_F(SkinTest, TheFirstMissingNameEndsTheLoadAndKeepsWhatLoadedBeforeIt) {
  WriteArchive(Graphics(), kGraphicsInk, {"Main_Client_Y"});
  EXPECT_EQ(LoadSkin(""), 4);
  const int stop = SkinSlot("Main_Client_Y");
  for (int slot = 0; slot < SKIN_BITMAP_COUNT; ++slot) ASSERT_EQ(SkinHandle(slot) != nullptr, slot < stop) << slot;
  FreeSkin();
  for (int slot = 0; slot < SKIN_BITMAP_COUNT; ++slot) ASSERT_EQ(SkinHandle(slot), nullptr);
  EXPECT_EQ(gSkin.primary, nullptr);
}

TEST_F(SkinTest, AShadesFileThatIsNoLibraryIsPassedOverAndWithoutTheGraphicsLibraryNothingLoads) {
  std::snprintf(gPrefs.shadesPath, sizeof(gPrefs.shadesPath), "%s", Shades("Gone.shd").c_str());
  EXPECT_EQ(LoadSkin(nullptr), 4);  // neither library is there
  FreeSkin();
  WriteArchive(Graphics(), kGraphicsInk);
  std::snprintf(gPrefs.shadesPath, sizeof(gPrefs.shadesPath), "%s", Shades("Gone.shd").c_str());
  EXPECT_EQ(LoadSkin(nullptr), 0);
  EXPECT_FALSE(gSkin.shadesInUse);
  EXPECT_EQ(gSkin.fallback, nullptr);
  EXPECT_STREQ(gShadesPath, "");  // the menu and the next saved preferences say what is in use
  EXPECT_STREQ(gPrefs.shadesPath, "");
}

TEST_F(SkinTest, TouchScreenMode2MakesTheLargeSetActiveAndSmallerTitlesNeverShrinkAView) {
  WriteArchive(Graphics(), kGraphicsInk);
  gPrefs.touchScreenMode = 2;
  ASSERT_EQ(LoadSkin(nullptr), 0);
  EXPECT_EQ(gTitleBarHeight, kLargeTitleHeight);
  EXPECT_EQ(gMainStripBottom, kLargeTitleHeight + kClientStripHeight);
  EXPECT_EQ(gTitleBar[TITLE_BEG].handle, SkinHandle(SkinSlot("OBU_TitleBar_Beg_Lrg")));
  EXPECT_EQ(gTitleBar[TITLE_MAIN_BTN_BAR].handle, SkinHandle(SkinSlot("Main_Btn_Bar_Y_Lrg")));
  EXPECT_EQ(gTitleBar[TITLE_LOCK].info.bmHeight, kLargeTitleHeight);
  for (int i = 0; i < TITLE_STRIP_RECTS; ++i) EXPECT_TRUE(EqualRect(&gTitleStripRects[i], &kTitleStripRects[1][i])) << i;
  EXPECT_EQ(gWindowWorkTop[WA_FULL], kLargeTitleHeight + SkinInfo(SB_F_CLIENT).bmHeight);

  // A view window follows the change: taller title bars grow it, smaller ones leave it.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "KuvSkinTestView";
  RegisterClassA(&wc);
  gZoomView.window = CreateWindowA("KuvSkinTestView", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(gZoomView.window, nullptr);
  gPrefs.touchScreenMode = 0;
  RelayoutForTitleBarSize();
  EXPECT_EQ(gTitleBarHeight, kTitleHeight);
  RECT r;
  GetWindowRect(gZoomView.window, &r);
  const int full = SkinInfo(SkinModuleSlot(0, 1)).bmHeight + gWindowWorkTop[WA_ZOOM] + gThickFrameExtraHeight;
  EXPECT_EQ(r.bottom - r.top, std::min(100, full));
  const int before = r.bottom - r.top;
  gPrefs.touchScreenMode = 2;
  RelayoutForTitleBarSize();
  GetWindowRect(gZoomView.window, &r);
  EXPECT_EQ(r.bottom - r.top, std::min(before, full) + kLargeTitleHeight - kTitleHeight);
  EXPECT_EQ(r.right - r.left, 300);
  DestroyWindow(gZoomView.window);
  gZoomView.window = nullptr;
  UnregisterClassA("KuvSkinTestView", nullptr);
}

TEST_F(SkinTest, ReplacingTheSkinKeepsTheSetInUseWhenTheNewOneDoesNotLoadWhole) {
  WriteArchive(Graphics(), kGraphicsInk);
  WriteArchive(Shades("NoMeter.shd"), kShadesInk, {"Mixer_F_Meter"});
  WriteArchive(Shades("Good.shd"), kShadesInk, {"Mixer_T_Meter"});
  ASSERT_EQ(LoadSkin(nullptr), 0);
  InitColorsAndBrushes();
  const std::vector<HBITMAP> before = Handles();
  const HMODULE library = gSkin.primary;
  // The meters draw from the set in use, and follow it when it is replaced.
  BindMeterSkin();
  EXPECT_EQ(gMeterSkin.column[0], SkinHandle(SB_F_METER));
  EXPECT_EQ(gMeterSkin.led[LED_SMALL][7], SkinHandle(SB_LED_S + 7));
  EXPECT_EQ(gMeterSkin.module[1][2], SkinHandle(SkinModuleSlot(2, 1)));

  for (const std::string& bad : {Shades("NoMeter.shd"), Shades("Gone.shd")}) {
    SCOPED_TRACE(bad);
    gBoxCalls.clear();
    EXPECT_EQ(ReplaceSkin(bad.c_str()), 1);
    EXPECT_EQ(Handles(), before);
    EXPECT_EQ(gSkin.primary, library);
    EXPECT_STREQ(gShadesPath, "");
    ASSERT_EQ(gBoxCalls.size(), 1u);
    EXPECT_EQ(gBoxCalls[0].text, "The Shades File Could Not Be Loaded:\n\n" + bad + "\n\nThe Current Graphics Are Kept.");
    EXPECT_EQ(gBoxCalls[0].caption, "WARNING!");
  }
  // Every old handle still works: nothing of the kept set was freed.
  BITMAP bm;
  for (HBITMAP h : before) ASSERT_EQ(GetObject(h, sizeof bm, &bm), static_cast<int>(sizeof bm));

  EXPECT_EQ(ReplaceSkin(Shades("Good.shd").c_str()), 0);
  EXPECT_STREQ(gShadesPath, Shades("Good.shd").c_str());
  EXPECT_STREQ(gPrefs.shadesPath, Shades("Good.shd").c_str());
  EXPECT_EQ(InkOf(SkinHandle(SB_F_METER)), kShadesInk);
  EXPECT_EQ(InkOf(SkinHandle(SkinSlot("Mixer_T_Meter"))), kGraphicsInk);
  EXPECT_EQ(GetObject(before[SB_F_METER], sizeof bm, &bm), 0);  // the replaced set is gone
  BindMeterSkin();
  EXPECT_EQ(InkOf(gMeterSkin.column[0]), kShadesInk);
  EXPECT_GT(gMeterSkin.columnHeight[0], 0);
  // The same file again: the same library, a new set; the meters follow it.
  ASSERT_EQ(ReplaceSkin(Shades("Good.shd").c_str()), 0);
  BindMeterSkin();
  EXPECT_EQ(gMeterSkin.column[0], SkinHandle(SB_F_METER));
  EXPECT_EQ(GetObject(gMeterSkin.column[0], sizeof bm, &bm), static_cast<int>(sizeof bm));
  ReleaseMeterSkin();
  EXPECT_NE(gMainBackgroundBrush, nullptr);
  EXPECT_NE(gNoticeBrush, nullptr);

  // Reset To Original Vintage: the standard graphics again, no shades path saved.
  OpenShades(1);
  EXPECT_STREQ(gShadesPath, "");
  EXPECT_STREQ(gPrefs.shadesPath, "");
  EXPECT_FALSE(gSkin.shadesInUse);
  EXPECT_EQ(InkOf(SkinHandle(SB_F_METER)), kGraphicsInk);
}

// Answers the next file dialog from inside its loop: types a name and Enter, or Escape; a
// dialog still open at the next tick is cancelled, so a refused name cannot hang the test.
std::string sAnswer, sOffered;
int sTicks = 0;
void CALLBACK AnswerFileDialog(HWND, UINT, UINT_PTR, DWORD) {
  if (FindWindow("KuvFileDialog", nullptr) == nullptr) return;
  auto press = [](UINT vk) {
    KuvInjectKey(vk, TRUE);
    KuvInjectKey(vk, FALSE);
  };
  if (sTicks++ > 0 || sAnswer.empty()) {
    if (sTicks == 1) sOffered = gDialogPath;
    press(VK_ESCAPE);
    return;
  }
  sOffered = gDialogPath;
  for (char ch : sAnswer) press(ch == '.' ? VK_DECIMAL : static_cast<UINT>(std::toupper(static_cast<unsigned char>(ch))));
  press(VK_RETURN);
}

void RunOpenShades(const std::string& answer) {
  sAnswer = answer;
  sTicks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 5, AnswerFileDialog);
  OpenShades(0);
  KillTimer(nullptr, timer);
}

TEST_F(SkinTest, OpenShadesTakesTheChosenFileAndACancelChangesNothing) {
  WriteArchive(Graphics(), kGraphicsInk);
  WriteArchive(Shades("blue.shd"), kShadesInk);
  ASSERT_EQ(LoadSkin(nullptr), 0);
  char savedShadesFolder[MAX_PATH];
  std::snprintf(savedShadesFolder, sizeof(savedShadesFolder), "%s", gShadesFolder);
  std::snprintf(gShadesFolder, sizeof(gShadesFolder), "%s/", (dir_ / "Shades").string().c_str());
  gShadesDialogFolder[0] = gShadesFileName[0] = '\0';

  const std::vector<HBITMAP> before = Handles();
  RunOpenShades("");
  EXPECT_EQ(Handles(), before);
  EXPECT_STREQ(gDialogTitle, "Open Shades File");

  RunOpenShades("blue.shd");  // the dialog opens in the program's Shades folder
  EXPECT_STREQ(gShadesPath, Shades("blue.shd").c_str());
  EXPECT_EQ(InkOf(SkinHandle(SB_MAIN_BKGRND)), kShadesInk);
  EXPECT_STREQ(gShadesFileName, "blue.shd");
  EXPECT_EQ(std::string(gShadesDialogFolder), (dir_ / "Shades").string() + "/");
  RunOpenShades("");
  EXPECT_EQ(sOffered, "blue.shd");  // the dialog offers the last file again
  EXPECT_STREQ(gShadesPath, Shades("blue.shd").c_str());
  std::snprintf(gShadesFolder, sizeof(gShadesFolder), "%s", savedShadesFolder);
  gShadesDialogFolder[0] = gShadesFileName[0] = '\0';
}

TEST_F(SkinTest, TheSwapWaitsForTheDisplayPassToEnd) {
  WriteArchive(Graphics(), kGraphicsInk);
  WriteArchive(Shades("Blue.shd"), kShadesInk);
  ASSERT_EQ(LoadSkin(nullptr), 0);
  const HMODULE library = gSkin.primary;
  EnterCriticalSection(&gDisplayLock);
  std::atomic<bool> done{false};
  std::thread ui([&] {
    ReplaceSkin(Shades("Blue.shd").c_str());
    done = true;
  });
  Sleep(50);
  EXPECT_FALSE(done);
  EXPECT_EQ(gSkin.primary, library);  // still the set the display pass draws from
  LeaveCriticalSection(&gDisplayLock);
  ui.join();
  EXPECT_NE(gSkin.primary, library);
  EXPECT_TRUE(gSkin.shadesInUse);
}

}  // namespace
