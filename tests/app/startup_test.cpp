// Start-up checks with injected machine facts, shut-down after a failure at every step, and
// the program folders start-up makes.
#include <cstring>
#include <filesystem>

#include "app/skin/skin.h"
#include "app_fixture.h"
#include "prefs/prefs.h"
#include "win32_gdi_testing.h"

namespace {
// The facts StartUp gets through InjectFacts instead of the real machine's. SetUp refills them
// before each test, so a test may change one value and leave the rest acceptable.
StartupSystemFacts sWanted;
void InjectFacts(StartupSystemFacts* facts) {
  facts->screenWidth = sWanted.screenWidth;
  facts->bitsPerPixel = sWanted.bitsPerPixel;
  facts->physicalMemory = sWanted.physicalMemory;
  std::strcpy(facts->programFile, sWanted.programFile);
}

// Shared between the test's loop and the hook: FailAt lets steps with other numbers pass by
// returning 0. With 3 here, steps 1 and 2 run and step 3 reports the memory error.
int sFailAtStep = 0;
int FailAt(int step) { return step == sFailAtStep ? STARTUP_ERR_MEMORY : 0; }

class StartUpTest : public ::testing::Test {
 protected:
  // The hooks must be in place before a test calls StartUp. The program file lies in this test's
  // own folder, so the folders and preferences are looked for there, and RecordBox collects
  // message boxes in gBoxCalls.
  void SetUp() override {
    std::strcpy(sWanted.programFile, folder_.ProgramFile().c_str());
    sWanted.screenWidth = 1920;
    sWanted.bitsPerPixel = 32;
    sWanted.physicalMemory = 8ull << 30;
    gStartupFactsHook = InjectFacts;
    gShowMessageBoxHook = RecordBox;
  }
  // Only the hooks are cleared here. Each test calls ShutDown itself, also after a StartUp that
  // failed, because the program's state is global and would reach the next test.
  void TearDown() override {
    gStartupFactsHook = nullptr;
    gStartupStepHook = nullptr;
    gShowMessageBoxHook = nullptr;
  }
  // Everything start-up made is gone again.
  static void ExpectCleanShutDown() {
    EXPECT_EQ(gMainWindow, nullptr);
    EXPECT_EQ(gHelperWindow, nullptr);
    EXPECT_EQ(gMixThread, nullptr);
    EXPECT_EQ(gUiWorkerThread, nullptr);
    EXPECT_EQ(gDisplayThread, nullptr);
    EXPECT_EQ(gMixEvent, nullptr);
    EXPECT_FALSE(CriticalSectionsCreated());
    EXPECT_EQ(gFileBuffer, nullptr);
    EXPECT_EQ(gUiFont, nullptr);
    EXPECT_EQ(gWinsockStarted, 0);
  }
  ProgramFolder folder_{"startup"};
};

struct FactCase {
  int width, bits;
  // 64 bits wide because 8ull << 30 (8,589,934,592) does not fit in 32.
  uint64_t memory;
  int expected;
};

TEST_F(StartUpTest, MachineChecksRefuseBelowTheLimitsAndStartAtThem) {
  // Each pair moves one fact across its limit while the other two stay ample: width 1023 fails and
  // 1024 passes, 127999999 bytes fail and 128000000 pass. A wrong result therefore points to one
  // check.
  const FactCase cases[] = {
      {1023, 32, 8ull << 30, STARTUP_ERR_RESOLUTION}, {1024, 32, 8ull << 30, STARTUP_OK},
      {1920, 15, 8ull << 30, STARTUP_ERR_COLORS},     {1920, 16, 8ull << 30, STARTUP_OK},
      {1920, 32, 127999999, STARTUP_ERR_RAM},         {1920, 32, 128000000, STARTUP_OK},
  };
  for (const FactCase& c : cases) {
    sWanted.screenWidth = c.width;
    sWanted.bitsPerPixel = c.bits;
    sWanted.physicalMemory = c.memory;
    EXPECT_EQ(StartUp(), c.expected) << c.width << " px, " << c.bits << " bits, " << c.memory << " bytes";
    if (c.expected == STARTUP_OK) {
      EXPECT_NE(gMainWindow, nullptr);
      EXPECT_NE(gMainMenu, nullptr);
      EXPECT_EQ(gStartupComplete, 1);
    } else {
      char text[256];
      LoadStartupErrorText(c.expected, text, sizeof(text));
      EXPECT_NE(std::strstr(text, "This Program Needs A Min Of"), nullptr) << text;
    }
    ShutDown();
    ExpectCleanShutDown();
  }
}

TEST_F(StartUpTest, ShutDownIsCleanAfterAFailureAtEveryStep) {
  gStartupStepHook = FailAt;
  // The hook's own variable is the loop counter, so each round stops one step later and leaves
  // ShutDown a different half-built state to undo. Steps count from 1.
  for (sFailAtStep = 1; sFailAtStep <= STARTUP_STEPS; ++sFailAtStep) {
    EXPECT_EQ(StartUp(), STARTUP_ERR_MEMORY) << "step " << sFailAtStep;
    EXPECT_EQ(gStartupStep, sFailAtStep);
    ShutDown();
    ExpectCleanShutDown();
  }
}

TEST_F(StartUpTest, MakesTheProgramFoldersAndShowsTheMainMenu) {
  ASSERT_EQ(StartUp(), STARTUP_OK);
  for (const char* name : {"Mix", "Configuration", "Native_PlugIns", "DirectX_Presets", "VST_PlugIns",
                           "VST_Presets", "Shades"})
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Dir() / name)) << name;
  // The trailing slash in the expected path matters: the stored folder must end with a separator.
  EXPECT_EQ(std::string(gNativePlugInFolder), (folder_.Dir() / "Native_PlugIns/").string());
  // The preferences' session folder (the program's "Mix" by default) starts the session dialogs.
  EXPECT_EQ(std::string(gSessionDialogFolder), (folder_.Dir() / "Mix/").string());
  char text[64];
  // MF_BYCOMMAND makes 40001 a command identifier, not a position. The result is the length of the
  // text, so 0 means there is no such item.
  EXPECT_GT(GetMenuString(gMainMenu, 40001, text, sizeof(text), MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "E&xit");
  EXPECT_TRUE(IsWindowVisible(gMainWindow));
  ShutDown();
  ExpectCleanShutDown();
}

TEST_F(StartUpTest, AShadesFileThatNoLongerLoadsFallsBackToTheStandardGraphics) {
  // The path goes into gPrefs only to be copied into the record written below. Gone.shd itself is
  // never created.
  std::strcpy(gPrefs.shadesPath, (folder_.Dir() / "Shades/Gone.shd").string().c_str());
  // The preferences file names the missing shades file.
  PrefsRecord saved = gPrefs;
  {
    FILE* f = std::fopen((folder_.Dir() / "KUV64.prf").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&saved, sizeof(saved), 1, f);
    std::fclose(f);
  }
  EXPECT_EQ(StartUp(), STARTUP_OK);
  EXPECT_EQ(gPrefs.shadesPath[0], '\0');
  ShutDown();
  SetDefaultPreferences();
}

TEST_F(StartUpTest, AStoredShadesFileThatLacksABitmapGivesWayToTheStandardGraphicsSaidOnce) {
  // A library with one bitmap only: every name a shades file must hold is missing.
  const std::string damaged = (folder_.Dir() / "Shades/Damaged.shd").string();
  // The archive is written before StartUp runs, so the folder StartUp would make has to be made
  // here.
  std::filesystem::create_directories(folder_.Dir() / "Shades");
  std::vector<DWORD> pixels(4 * 4, 0x0000FF);
  std::vector<BYTE> bmp;
  ASSERT_TRUE(KuvEncodeBmp(pixels.data(), 4, 4, bmp));
  // The item only points into bmp, which must stay alive and unchanged until the archive is
  // written.
  const KUV_ARCHIVE_ITEM item{RT_BITMAP, "Mixer_T_Meter", bmp.data(), static_cast<DWORD>(bmp.size())};
  ASSERT_TRUE(KuvWriteResourceArchive(damaged.c_str(), &item, 1));
  SetDefaultPreferences();
  std::strcpy(gPrefs.shadesPath, damaged.c_str());
  PrefsRecord saved = gPrefs;
  {
    FILE* f = std::fopen((folder_.Dir() / "KUV64.prf").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&saved, sizeof(saved), 1, f);
    std::fclose(f);
  }
  // gBoxCalls outlives a test, so boxes recorded earlier would spoil the count of exactly one.
  gBoxCalls.clear();
  EXPECT_EQ(StartUp(), STARTUP_OK);
  EXPECT_FALSE(gSkin.shadesInUse);
  EXPECT_EQ(gPrefs.shadesPath[0], '\0');
  ASSERT_EQ(gBoxCalls.size(), 1u);
  EXPECT_EQ(gBoxCalls[0].caption, "WARNING!");
  EXPECT_NE(gBoxCalls[0].text.find("Damaged.shd"), std::string::npos);
  ShutDown();
  // gPrefs is global too; the defaults are put back so that later tests do not inherit this one's
  // values.
  SetDefaultPreferences();
}

TEST_F(StartUpTest, WithoutTheGraphicsLibraryStartUpFailsWithTheGraphicsError) {
  std::filesystem::remove(folder_.Dir() / "KUV64_Graphics.dll");
  EXPECT_EQ(StartUp(), STARTUP_ERR_GRAPHICS);
  ShutDown();
  ExpectCleanShutDown();
}

TEST_F(StartUpTest, AnUnreadablePlugInListRefusesToStart) {
  // A folder takes the list's name, so the path exists but cannot be read as a file.
  std::filesystem::create_directories(folder_.Dir() / "Native_PlugIns" / "KUV_Fx_Native.ini");
  EXPECT_EQ(StartUp(), STARTUP_ERR_INSTALL);
  ShutDown();
  ExpectCleanShutDown();
}
}  // namespace
