// The native loader on real shared objects: the list file's lines and their refusals, the host
// record each plug-in receives, the choices made, and unloading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "fxhost/fx_kit.h"
#include "plugin_folder.h"

namespace {

// Each test builds its own PluginFolder and calls the loader itself. The fixture only guarantees
// that libraries and the log variable do not reach the next test, even when an ASSERT leaves the
// body early.
class LoaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Several tests have already unloaded by now, so a second unload in a row must do no harm.
    UnloadFxPlugins();
    unsetenv("KUV_TEST_FX_LOG");
  }
  // Choices are told apart by their list lines, since the test plug-ins share the name "Test
  // Gain". The text comes back as written, backslashes included.
  static std::vector<std::string> Sources() {
    std::vector<std::string> out;
    for (int c = 0; c < gFxChoiceCount; ++c) out.push_back(gFxChoiceSourceLines[c]);
    return out;
  }
};

TEST_F(LoaderTest, ListLinesMakeChoicesInOrderAndRefuseWhatTheyMust) {
  struct Case {
    std::string list;
    std::vector<std::string> choices;
  };
  // 15 + 120 + 3 = 138 characters, longer than the 127 a list line may have.
  const std::string longName = "Native_PlugIns/" + std::string(120, 'x') + ".so";
  // A last line without a newline is dropped, and a refused or missing library does not stop the
  // lines after it. The explicit length 42 in the last case (20 + 1 + 20 and the closing NUL)
  // keeps the embedded NUL from ending the string early.
  const Case cases[] = {
      {"Native_PlugIns/a.so\r\n;Native_PlugIns/b.so\r\nNative_PlugIns/c.so\r\n", {"Native_PlugIns/a.so", "Native_PlugIns/c.so"}},
      {"Native_PlugIns/a.so\r\n;Native_PlugIns/b.so\r\nNative_PlugIns/c.so", {"Native_PlugIns/a.so"}},
      {"\r\n\r\nNative_PlugIns/a.so\n", {"Native_PlugIns/a.so"}},
      {"Native_PlugIns\\a.so\nNative_PlugIns/missing.so\nNative_PlugIns/c.so\n", {"Native_PlugIns\\a.so", "Native_PlugIns/c.so"}},
      {"Native_PlugIns/noinit.so\r\nNative_PlugIns/nohandler.so\r\n", {"Native_PlugIns/nohandler.so"}},
      {"/tmp/a.so\nNative_PlugIns/../Native_PlugIns/a.so\n../a.so\nC:\\a.so\nlinked/a.so\n", {}},
      {longName + "\nNative_PlugIns/c.so\n", {"Native_PlugIns/c.so"}},
      {std::string("Native_PlugIns/a.so\n\0Native_PlugIns/c.so\n", 42), {"Native_PlugIns/a.so"}},
  };
  int row = 0;
  for (const Case& c : cases) {
    PluginFolder folder;
    folder.Add("gain", "Native_PlugIns/a.so");
    folder.Add("gain", "Native_PlugIns/b.so");
    folder.Add("gain", "Native_PlugIns/c.so");
    folder.Add("noinit", "Native_PlugIns/noinit.so");
    folder.Add("nohandler", "Native_PlugIns/nohandler.so");
    folder.Add("gain", std::string(longName.substr(15)));
    // linked/a.so looks like a plain relative path without "..", yet it leads out of the program
    // folder.
    std::filesystem::create_symlink("/tmp", folder.Root() / "linked");
    folder.List(c.list);
    ASSERT_EQ(LoadFxPlugins(), 0) << row;
    EXPECT_EQ(Sources(), c.choices) << "row " << row;
    for (int k = 0; k < gFxChoiceCount; ++k) EXPECT_STREQ(gFxChoiceNames[k], "Test Gain") << row;
    UnloadFxPlugins();
    ++row;
  }
}

TEST_F(LoaderTest, NoListIsNoFailureAndAnUnreadableOneStopsTheStart) {
  PluginFolder folder;
  EXPECT_EQ(LoadFxPlugins(), 0);
  EXPECT_EQ(gFxChoiceCount, 0);
  ASSERT_NE(gHostRecord, nullptr);
  UnloadFxPlugins();
  // A directory under the list's name exists but cannot be read as a file, even by root, whom file
  // modes would not stop.
  std::filesystem::create_directory(folder.Root() / "Native_PlugIns" / "KUV_Fx_Native.ini");
  EXPECT_EQ(LoadFxPlugins(), 3);
}

TEST_F(LoaderTest, EveryPlugInGetsTheRecordWithItsCreationValues) {
  PluginFolder folder;
  folder.Add("gain", "Native_PlugIns/a.so");
  folder.Add("gain", "Native_PlugIns/c.so");
  folder.List("Native_PlugIns/a.so\r\nNative_PlugIns/c.so\r\n");
  // Set before loading, because the record takes the screen size then; it is expected at offsets
  // 600 and 604.
  gScreenWidth = 1920;
  gScreenHeight = 1080;
  ASSERT_EQ(LoadFxPlugins(), 0);
  ASSERT_EQ(gFxChoiceCount, 2);
  EXPECT_EQ(PluginLog(0), "INIT choice 0 version 10\n");
  EXPECT_EQ(PluginLog(1), "INIT choice 1 version 10\n");
  const HostRecord& h = *gHostRecord;
  // Reads by byte offset instead of by field name, so a field that moves within the record fails
  // the test.
  auto word = [&](int offset) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&h) + offset, 4);
    return v;
  };
  const std::pair<int, int32_t> expected[] = {
      {16, 10},   {216, 120},     {220, 126},     {224, 150}, {228, 151},  {232, 152},   {260, 0x800000},
      {348, 1000000}, {352, 1000000}, {372, 2},   {376, 4},    {380, 262144}, {464, 44100},
      {468, 16},  {472, 4096},    {476, 0x800000}, {504, 1},  {540, 1},    {608, 1},     {600, 1920},
      {604, 1080}, {336, 1},      {364, 0},       {596, 0},   {592, 0},    {536, 0},     {588, 0}};
  for (auto [offset, value] : expected) EXPECT_EQ(word(offset), value) << "offset " << offset;
  // Every other word is zero apart from the environment values.
  for (int offset = 20; offset < 680; offset += 4) {
    bool named = false;
    for (auto [o, v] : expected) named |= o == offset;
    // Left unchecked are 248, 252, 444 and the sixteen words from 272 to 332. A new field with a
    // nonzero starting value must be added to the expected pairs, or it fails here.
    if (named || offset == 248 || offset == 252 || offset == 444 || (offset >= 272 && offset < 336)) continue;
    EXPECT_EQ(word(offset), 0) << "offset " << offset;
  }
}

TEST_F(LoaderTest, UnloadClosesEveryPlugInAndAChoiceWithoutHandlerRefusesCommands) {
  PluginFolder folder;
  folder.Add("gain", "Native_PlugIns/a.so");
  folder.Add("nohandler", "Native_PlugIns/n.so");
  folder.List("Native_PlugIns/a.so\r\nNative_PlugIns/n.so\r\n");
  const std::string log = (folder.Root() / "calls.log").string();
  // Must precede the load, as the INIT lines are written during it.
  setenv("KUV_TEST_FX_LOG", log.c_str(), 1);
  ASSERT_EQ(LoadFxPlugins(), 0);
  ASSERT_EQ(gFxChoiceCount, 2);
  // Choice 1 loaded without a handler, so creation gives -1; choice 0 gives instance 0, which is
  // still open at the unload.
  EXPECT_EQ(CreateFxInstance(0, 1, 3, 0), -1);
  EXPECT_EQ(CreateFxInstance(0, 0, 3, 0), 0);
  UnloadFxPlugins();
  EXPECT_EQ(gHostRecord, nullptr);
  EXPECT_EQ(gFxChoiceCount, 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  // One CREATE and one CLOSE for two plug-ins: the one without a handler logs its INIT and nothing
  // later.
  EXPECT_EQ(text.str(), "INIT choice 0 version 10\nINIT choice 1 version 10\nCREATE 0 channel 3\nCLOSE\n");
}

// The masks 0x1 and 0x40000004 combine to 0x40000005, and dropping bit 30 leaves 0x5.
TEST(FxGroupTest, TheUsedGroupMaskHasTheGroupsWithMembers) {
  gFxChoiceCount = 3;
  gFxChoiceGroupMask[0] = 0x1;
  gFxChoiceGroupMask[2] = 0x40000004u;  // bit 30 is no group
  UpdateUsedFxGroupMask();
  EXPECT_EQ(gUsedFxGroupMask, 0x5);
  // No fixture resets these globals, so the test clears them itself.
  gFxChoiceGroupMask[0] = gFxChoiceGroupMask[2] = 0;
  gFxChoiceCount = 0;
  UpdateUsedFxGroupMask();
  EXPECT_EQ(gUsedFxGroupMask, 0);
}

TEST(FxListTest, ParserKeepsOnlyWholeUsableLines) {
  FxListLine lines[FX_LIST_MAX_LINES];
  const std::string many = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += "p" + std::to_string(i) + "\r\n";
    return s;
  }();
  // 600 lines go in and the parser stops at 500, keeping the first ones.
  EXPECT_EQ(ParseFxNativeList(many.data(), many.size(), lines, FX_LIST_MAX_LINES), 500);
  EXPECT_STREQ(lines[499].text, "p499");
  // Only a CR right before the newline belongs to the line end; the one inside "x\ry" stays. The
  // comment, the blank line and the unended "last" give nothing.
  const std::string mixed = ";c\r\n\r\nx\ry\nlast";
  ASSERT_EQ(ParseFxNativeList(mixed.data(), mixed.size(), lines, FX_LIST_MAX_LINES), 1);
  EXPECT_STREQ(lines[0].text, "x\ry");
  // 127 characters and a NUL fill 128 bytes. A longer line is dropped whole, not cut, since a cut
  // path would name another file.
  const std::string exact = std::string(127, 'a') + "\n" + std::string(128, 'b') + "\n";
  ASSERT_EQ(ParseFxNativeList(exact.data(), exact.size(), lines, FX_LIST_MAX_LINES), 1);
  EXPECT_EQ(std::strlen(lines[0].text), 127u);
}

TEST(FxListTest, LibraryPathsStayInsideTheProgramFolder) {
  char out[MAX_PATH];
  struct Case {
    const char* line;
    int result;
  };
  // Both slashes count as separators, and ".." is refused only as a whole path part, so "...so" is
  // an ordinary file name.
  const Case cases[] = {{"Native_PlugIns/a.so", 0}, {"Native_PlugIns\\a.so", 0}, {"a.so", 0},
                        {"/etc/a.so", 1},          {"\\etc\\a.so", 1},          {"..", 1},
                        {"x/../a.so", 1},          {"Native_PlugIns/..\\..\\a.so", 1}, {"C:\\a.so", 1},
                        {"", 1},                   {"x/...so", 0}};
  for (const Case& c : cases) EXPECT_EQ(ResolveFxLibraryPath("/opt/kuv/", c.line, out, sizeof(out)), c.result) << c.line;
  ASSERT_EQ(ResolveFxLibraryPath("/opt/kuv/", "Native_PlugIns\\a.so", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "/opt/kuv/Native_PlugIns/a.so");
  // The joined path needs 9 + 4 + 1 = 14 bytes, so a buffer of 10 is refused.
  EXPECT_EQ(ResolveFxLibraryPath("/opt/kuv/", "a.so", out, 10), 1);
}

}  // namespace
