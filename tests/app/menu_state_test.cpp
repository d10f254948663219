// The main menu as the picture of the settings: the check and grey tables, the option texts,
// the priority, touch-screen and solo options, and the solo-bus popups.
#include <cstdio>
#include <set>
#include <string>

#include "app/resources/program_resources.h"
#include "app_fixture.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
// One captured network message, cut down to its type and first four arguments. The defaulted
// comparison works member by member, so a test can compare the whole of sSent with an expected
// list and catch a missing, extra or reordered message in one check.
struct Sent {
  int32_t type, a, b, c, d;
  bool operator==(const Sent&) const = default;
};
std::vector<Sent> sSent;
// Both recorders append to the same list, so order is kept across the two directions but the
// direction itself is not; the tests tell them apart by the message type. The two unnamed
// parameters are dropped and therefore go unchecked.
void RecordRemotes(int32_t type, int64_t, int32_t, const NetMessageArgs& n) { sSent.push_back({type, n.A, n.B, n.C, n.D}); }
void RecordHost(int32_t type, const NetMessageArgs& n) { sSent.push_back({type, n.A, n.B, n.C, n.D}); }

// Runs the menu code against the program's real menu template without starting the program. A test
// sets globals or gPrefs, calls the code that paints the menu, and reads the result back from
// gMainMenu by item id. As those globals are shared by the whole process, SetUp gives known values
// and TearDown puts back what later tests could trip over.
class MenuStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CriticalSectionsCreated()) CreateCriticalSections();
    // The copy has to be taken before SetDefaultPreferences overwrites gPrefs below.
    savedPrefs_ = gPrefs;
    savedMask_ = gProcessAffinityMask;
    gMainMenu = KuvLoadMenuTemplate(gMainMenuTemplate, gMainMenuTemplateSize);
    ASSERT_NE(gMainMenu, nullptr);
    SetDefaultPreferences();
    gSoloMode = SOLO_BUS_PRE;
    gSoloBusOutDevice[0] = gSoloBusOutDevice[1] = 0;
    gSoloBusLevel[0] = gSoloBusLevel[1] = 320;
    // A pair of -1 stands for no chosen output channel, which the menu text shows as three dashes.
    gSoloChaseOutput[0][0] = gSoloChaseOutput[0][1] = gSoloChaseOutput[1][0] = gSoloChaseOutput[1][1] = -1;
    // The size is fixed because it appears in the text of item 40346 and because a refused
    // resolution override must leave it as it was.
    gScreenWidth = 1920;
    gScreenHeight = 1080;
    sSent.clear();
    gSendToRemotesHook = RecordRemotes;
    gSendToHostHook = RecordHost;
  }
  void TearDown() override {
    DestroyMenu(gMainMenu);
    gMainMenu = nullptr;
    gPrefs = savedPrefs_;
    gProcessAffinityMask = savedMask_;
    // The hooks point at functions and lambdas of these tests, so they are cleared to keep a later
    // test from being answered or recorded by them.
    gOptionPopupHook = nullptr;
    gSendToRemotesHook = nullptr;
    gSendToHostHook = nullptr;
    gNetworkMode = NET_MODE_OFF;
    gNetConnected = 0;
    gOwnRights = UR_FOH;
    gLinkActive = 0;
    gRoutingChanged = 0;
  }
  // GetMenuState returns all bits set for an id that is not in the menu, so a wrong id reads as
  // checked here, and as greyed in the next helper.
  static bool Checked(UINT id) { return (GetMenuState(gMainMenu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
  static bool Greyed(UINT id) { return (GetMenuState(gMainMenu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  static std::string Text(UINT id) {
    // The buffer starts zeroed, so an item that yields no text gives an empty string.
    char text[256] = {};
    GetMenuString(gMainMenu, id, text, sizeof(text), MF_BYCOMMAND);
    return text;
  }
  // The checked items among ids.
  static std::set<UINT> CheckedOf(std::initializer_list<UINT> ids) {
    std::set<UINT> on;
    for (UINT id : ids)
      if (Checked(id)) on.insert(id);
    return on;
  }

 private:
  PrefsRecord savedPrefs_;
  DWORD_PTR savedMask_;
};

TEST(GainText, EdgesOfTheTable) {
  struct Case {
    int index;
    const char* text;
  } cases[] = {{0, "-inf"}, {1, "-79.75"}, {200, "-30.00"}, {319, "-00.25"}, {320, " 00.00"}, {321, "+00.25"},
               {398, "+19.50"}, {400, "+20.00"}};
  for (const Case& c : cases) EXPECT_STREQ(gGainText[c.index], c.text) << c.index;
}

// Bit i of a row's checked() value belongs to items[i]. The test recomputes that value after the
// refresh and compares it with the menu bit by bit, so it holds for whatever the settings are.
TEST_F(MenuStateTest, EveryRowNamesItemsOfTheMenuAndRefreshPaintsExactlyItsBits) {
  RefreshMenuChecks();
  for (int r = 0; r < gMenuCheckRowCount; ++r) {
    const MenuCheckRow& row = gMenuCheckRows[r];
    ASSERT_LE(row.count, 8);
    for (int i = 0; i < row.count; ++i) {
      // The item's existence is asserted first, since the state of an absent item has all bits set
      // and would pass for a checked one.
      ASSERT_NE(GetMenuState(gMainMenu, row.items[i], MF_BYCOMMAND), static_cast<UINT>(-1)) << row.setting;
      // A row without a rule is passed over here; EveryRowOfTheTableHasItsRule is the test that
      // rejects it.
      if (row.checked) {
        EXPECT_EQ(Checked(row.items[i]), ((row.checked() >> i) & 1u) != 0) << row.setting << " " << i;
      }
    }
  }
}

TEST_F(MenuStateTest, RefreshMovesEachGroupsCheckToTheNewSetting) {
  InitMenuChecks();
  // Item 40366 is checked beside the item of the rate itself, so this group has two checks both
  // before and after the change.
  EXPECT_EQ(CheckedOf({40360, 40359, 40361, 40362, 40366}), (std::set<UINT>{40360, 40366}));
  EXPECT_EQ(CheckedOf({40334, 40335, 40336, 40388, 40392}), std::set<UINT>{40335});
  // A reloaded preferences record: only the new item of each group carries the check.
  gPrefs.sampleRate = 96000;
  gPrefs.bitResolution = 24;
  gPrefs.soloMode = 4;
  gPrefs.dialogPosition = 9;
  gPrefs.touchScreenMode = 2;
  // The fields were written straight into gPrefs, as a reload would, so the refresh alone has to
  // find and clear the old checks.
  RefreshMenuChecks();
  EXPECT_EQ(CheckedOf({40360, 40359, 40361, 40362, 40366}), (std::set<UINT>{40362, 40366}));
  EXPECT_EQ(Text(40366), "Custom = 96000");
  EXPECT_EQ(CheckedOf({40363, 40364, 40365}), std::set<UINT>{40365});
  EXPECT_EQ(CheckedOf({40334, 40335, 40336, 40388, 40392}), std::set<UINT>{40392});
  // The refresh also carries the solo mode from gPrefs into the running setting, not just into the
  // menu.
  EXPECT_EQ(gSoloMode, 4);
  // The position counts from zero: 9 is the tenth item, 40243 + 9 = 40252.
  EXPECT_EQ(CheckedOf({40243, 40244, 40245, 40246, 40247, 40248, 40249, 40250, 40251, 40252}), std::set<UINT>{40252});
  EXPECT_EQ(CheckedOf({40396, 40417}), std::set<UINT>{40417});
}

TEST_F(MenuStateTest, EveryRowOfTheTableHasItsRule) {
  for (int r = 0; r < gMenuCheckRowCount; ++r) EXPECT_NE(gMenuCheckRows[r].checked, nullptr) << gMenuCheckRows[r].setting;
}

TEST_F(MenuStateTest, MeterResponseFaderLawAndLinksAreCheckedAtStartAndAfterAReload) {
  // These settings live outside gPrefs, so the fixture does not restore them and the test keeps
  // its own copies. It uses EXPECT throughout, which does not leave the function, so the restoring
  // lines at the end are reached even after a failure.
  const int32_t savedLinks[7] = {gViewLinks[0], gViewLinks[1], gViewLinks[2], gViewLinks[3],
                                 gViewLinks[4], gViewLinks[5], gViewLinks[6]};
  const int32_t savedDecay = gMeterDecaySpeed, savedLaw = gFaderLaw, savedFollow = gFollowTarget;
  const std::initializer_list<UINT> links = {40102, 40187, 40382, 40383, 40415, 40435};
  const std::initializer_list<UINT> laws = {40192, 40195, 40196, 40193, 40194};
  // Five links on as by default (Monitor F off), medium response, standard law.
  const int32_t defaults[7] = {0, 1, 1, 1, 1, 1, 0};
  for (int i = 0; i < 7; ++i) gViewLinks[i] = defaults[i];
  gMeterDecaySpeed = 2;
  gFaderLaw = FL_STANDARD_LOG;
  gFollowTarget = CF_NONE;
  InitMenuChecks();
  EXPECT_EQ(CheckedOf(links), (std::set<UINT>{40102, 40187, 40382, 40383, 40415}));
  EXPECT_EQ(CheckedOf({40056, 40057, 40058}), std::set<UINT>{40057});
  EXPECT_EQ(CheckedOf(laws), std::set<UINT>{40192});
  // Choosing a checked link turns it off and takes the check away.
  ToggleViewLinkMenu(1);
  EXPECT_EQ(gViewLinks[1], 0);
  EXPECT_FALSE(Checked(40102));
  // A reload: the new settings carry the checks, the old ones lose them.
  gViewLinks[2] = 0;
  gViewLinks[6] = 1;
  gMeterDecaySpeed = 3;
  gFaderLaw = FL_LINEAR;
  RefreshMenuChecks();
  // Link 1 is still off from the toggle above and link 2 was just cleared, so 40102 and 40187 are
  // gone while 40435, for link 6, has joined.
  EXPECT_EQ(CheckedOf(links), (std::set<UINT>{40382, 40383, 40415, 40435}));
  EXPECT_EQ(CheckedOf({40056, 40057, 40058}), std::set<UINT>{40058});
  EXPECT_EQ(CheckedOf(laws), std::set<UINT>{40193});
  for (int i = 0; i < 7; ++i) gViewLinks[i] = savedLinks[i];
  gMeterDecaySpeed = savedDecay;
  gFaderLaw = savedLaw;
  gFollowTarget = savedFollow;
}

// The tap values are 0, 1 and 4, not consecutive, and stand for items 40389, 40390 and 40391 in
// that order.
TEST_F(MenuStateTest, TheLinkTapPointMovesItsCheck) {
  gLinkRecordTap = gLinkPlayTap = gPrefs.linkTapPoint = 1;
  InitMenuChecks();
  EXPECT_EQ(CheckedOf({40389, 40390, 40391}), std::set<UINT>{40390});
  SetLinkTapPoint(4);
  EXPECT_EQ(CheckedOf({40389, 40390, 40391}), std::set<UINT>{40391});
  EXPECT_EQ(gLinkPlayTap, 4);
  SetLinkTapPoint(4);  // the tap in force: nothing changes
  EXPECT_EQ(CheckedOf({40389, 40390, 40391}), std::set<UINT>{40391});
  SetLinkTapPoint(0);
  EXPECT_EQ(CheckedOf({40389, 40390, 40391}), std::set<UINT>{40389});
  // The fixture restores gPrefs but not these two, so they go back to the value the test began
  // with.
  gLinkRecordTap = gLinkPlayTap = 1;
}

TEST_F(MenuStateTest, AResolutionOverrideBelowTheMinimumIsRefusedWithAMessage) {
  // Static because the hook is a lambda without captures, which can reach only objects of static
  // lifetime.
  static std::vector<std::string> answers;
  gOptionPromptHook = [](const RECT&, const char*, char* text, int) -> int {
    std::snprintf(text, 16, "%s", answers.front().c_str());
    answers.erase(answers.begin());
    return 0;
  };
  gShowMessageBoxHook = RecordBox;
  // The last two pairs each fall one short of 1024 x 768 in a single direction, so width and
  // height are shown to be tested separately.
  for (auto [w, h] : {std::pair{"300", "200"}, {"1023", "768"}, {"1024", "767"}}) {
    SCOPED_TRACE(std::string(w) + " x " + h);
    answers = {w, h};
    gBoxCalls.clear();
    // Cleared each round so that the toggle is a request to switch the override on, the path that
    // asks for a size.
    gPrefs.resolutionOverride = 0;
    ToggleResolutionOverride();
    EXPECT_EQ(gPrefs.resolutionOverride, 0);
    EXPECT_FALSE(Checked(40346));
    EXPECT_EQ(gScreenWidth, 1920);
    ASSERT_EQ(gBoxCalls.size(), 1u);
    EXPECT_NE(gBoxCalls[0].text.find("Too Small"), std::string::npos);
  }
  gShowMessageBoxHook = nullptr;
}

// Item 40219 is the fallback, checked while the high-performance, pilvo and ASIO flags are all
// off. The 24-bit item 40270 joins whichever others are checked, and in the last row ASIO set
// together with pilvo leaves 40266 alone.
TEST_F(MenuStateTest, DriverModelChecks) {
  struct Case {
    int hiPerf, wdm24, pilvo, asio;
    std::set<UINT> checked;
  } cases[] = {
      {0, 0, 0, 0, {40219}},
      {1, 0, 0, 0, {40048}},
      {0, 1, 0, 0, {40219, 40270}},
      {0, 0, 1, 0, {40049}},
      {0, 0, 0, 1, {40266}},
      {1, 1, 1, 0, {40048, 40270, 40049}},
      {0, 0, 1, 1, {40266}},
  };
  for (const Case& c : cases) {
    gPrefs.hiPerformanceMme = c.hiPerf;
    gPrefs.wdm24Bit = c.wdm24;
    gPrefs.pilvoProtocol = c.pilvo;
    gPrefs.asioProtocol = c.asio;
    RefreshMenuChecks();
    EXPECT_EQ(CheckedOf({40219, 40048, 40270, 40049, 40266}), c.checked) << c.hiPerf << c.wdm24 << c.pilvo << c.asio;
    EXPECT_EQ(Greyed(40277), c.asio == 0);
  }
}

TEST_F(MenuStateTest, GreyingRules) {
  gLinkActive = 0;
  // A mask of 1 allows a single processor; the 3 set further down allows two.
  gProcessAffinityMask = 1;
  InitMenuChecks();
  for (UINT id : {40375u, 40163u, 40277u}) EXPECT_TRUE(Greyed(id)) << id;
  // Remote mode and its host name are always offered.
  for (UINT id : {40269u, 40212u}) EXPECT_FALSE(Greyed(id)) << id;
  for (UINT id : {40040u, 40041u, 40042u, 40043u}) EXPECT_FALSE(Greyed(id)) << id;
  // Once their conditions no longer hold, a refresh enables the link and ASIO items again.
  gLinkActive = 1;
  gPrefs.asioProtocol = 1;
  gProcessAffinityMask = 3;
  RefreshMenuChecks();
  for (UINT id : {40375u, 40163u, 40277u}) EXPECT_FALSE(Greyed(id)) << id;
  for (UINT id : {40269u, 40212u}) EXPECT_FALSE(Greyed(id)) << id;

  const UINT engineItems[] = {40360, 40359, 40361, 40362, 40366, 40363, 40364, 40365, 40408,
                              40011, 40035, 40219, 40048, 40270, 40049, 40266, 40277};
  // ASIO is still selected at this point, which is why the list may include 40277 and why
  // EnableEngineMenus is expected to bring it back.
  GreyEngineMenus();
  for (UINT id : engineItems) EXPECT_TRUE(Greyed(id)) << id;
  // Opening a preferences file waits for the engine to stop; saving one does not.
  EXPECT_TRUE(Greyed(40040));
  EXPECT_FALSE(Greyed(40041));
  EnableEngineMenus();
  for (UINT id : engineItems) EXPECT_FALSE(Greyed(id)) << id;
  EXPECT_FALSE(Greyed(40040));
  // Without ASIO as the driver model its control panel stays greyed after the engine stops.
  gPrefs.asioProtocol = 0;
  GreyEngineMenus();
  EnableEngineMenus();
  EXPECT_TRUE(Greyed(40277));
  EXPECT_FALSE(Greyed(40035));
}

// A device index d prints as outputs 2d+1 and 2d+2 and as device d+1: 5 becomes [11-12] and Dev
// 06, while 59 becomes [119-120] and Dev 60. Output channels are counted from index 126, so 126
// prints as 01.
TEST_F(MenuStateTest, OptionTextsForSampleValues) {
  gPrefs.outDeviceIds[5] = 3;
  std::strcpy(gPrefs.outDeviceNames[5], "Card A 5-6");
  gPrefs.fohSoloOutDevice = 5;
  gPrefs.monSoloOutDevice = 59;
  gPrefs.fohSoloLevel = 200;
  gPrefs.monSoloLevel = 321;  // odd: not a level the popup offers, taken to the one below
  gPrefs.fohSoloOffsetMixer = 0;
  gPrefs.fohSoloOffsetChannel = 126;
  std::strcpy(gPrefs.shadesPath, "/opt/kuv/Shades/Dark Night.shd");
  // Besides painting the menu, this takes the stored solo settings into the running ones: SetUp
  // left the chase pairs at -1, yet the FOH text below shows the pair from gPrefs.
  InitMenuChecks();
  EXPECT_EQ(Text(40337), "FOH Solo Bus Out Device\t{ [11-12] - (Dev 06) - Card A 5-6 }");
  EXPECT_EQ(Text(40371), "MON Solo Bus Out Device\t{ [119-120] - (Dev 60) - - - - }");
  EXPECT_EQ(Text(40338), "FOH Solo Bus Level\t{-30.00 db}");
  EXPECT_EQ(Text(40420), "MON Solo Bus Level\t{ 00.00 db}");
  EXPECT_EQ(Text(40393), "Clear FOH Solo Bus Master Offset Chan\t{ FOH Mixer - Out Chan 01 }");
  EXPECT_EQ(Text(40421), "Clear MON Solo Bus Master Offset Chan\t{ - - - }");
  EXPECT_EQ(Text(40346), "Max Screen Resolution Override\t{1920 x 1080}");
  EXPECT_EQ(Text(40157), "Open\t{Dark Night.shd}");

  // The first two rows are valid: 149 - 126 + 1 = 24 and 130 - 126 + 1 = 05. The last two lie one
  // step outside, a channel just below the first output and a mixer just above 24, and must read
  // as no choice.
  struct Chase {
    int mixer, channel;
    const char* text;
  } chases[] = {{3, 149, "Clear MON Solo Bus Master Offset Chan\t{ MON Mixer 3 - Out Chan 24 }"},
                {24, 130, "Clear MON Solo Bus Master Offset Chan\t{ MON Mixer 24 - Out Chan 05 }"},
                {0, 125, "Clear MON Solo Bus Master Offset Chan\t{ - - - }"},
                {25, 126, "Clear MON Solo Bus Master Offset Chan\t{ - - - }"}};
  for (const Chase& c : chases) {
    gSoloChaseOutput[1][0] = c.mixer;
    gSoloChaseOutput[1][1] = c.channel;
    UpdateSoloMasterOffsetMenus();
    EXPECT_EQ(Text(40421), c.text);
  }

  // A remote names the host's devices; a rewritten text keeps the item's check.
  gNetworkMode = NET_MODE_REMOTE;
  gHostOutputDevices[5] = {7, "Host Card"};
  // The item is checked by hand so that a rewrite of its text that dropped the state would be
  // noticed.
  CheckMainMenuItem(40337, true);
  UpdateSoloBusOutMenus();
  EXPECT_EQ(Text(40337), "FOH Solo Bus Out Device\t{ [11-12] - (Dev 06) - Host Card }");
  EXPECT_TRUE(Checked(40337));
  gHostOutputDevices[5] = {-1, ""};
}

// With a second argument of 0 the call toggles: asking for the class already in force returns to
// normal. With 1 it applies the class as given, which start-up needs because the stored preference
// already equals the request and would otherwise be switched off.
TEST_F(MenuStateTest, ChoosingHighPriorityTwiceReturnsToNormal) {
  SetPriorityClassOption(HIGH_PRIORITY_CLASS, 0);
  EXPECT_EQ(gPrefs.priorityClass, static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(CheckedOf({40344, 40345}), std::set<UINT>{40344});
  SetPriorityClassOption(HIGH_PRIORITY_CLASS, 0);
  EXPECT_EQ(gPrefs.priorityClass, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_TRUE(CheckedOf({40344, 40345}).empty());
  // At start-up a stored class is applied with force and checked.
  gPrefs.priorityClass = HIGH_PRIORITY_CLASS;
  SetPriorityClassOption(HIGH_PRIORITY_CLASS, 1);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  EXPECT_EQ(CheckedOf({40344, 40345}), std::set<UINT>{40344});
  // The calls act on the real priority of the test process, so the last one brings it back to
  // normal for the tests that follow.
  SetPriorityClassOption(NORMAL_PRIORITY_CLASS, 1);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
}

// Choice 0 aims at mode 1 and choice 1 at mode 2. Choosing the mode already set gives 0, and
// choosing the other one replaces it directly without passing through off.
TEST_F(MenuStateTest, TouchScreenModeTransitions) {
  struct Step {
    int which;
    int mode;  // after the step; 40396 checked at 1, 40417 at 2
  };
  const std::vector<std::pair<int, std::vector<Step>>> runs = {
      {0, {{0, 1}, {0, 0}}},          // pressed twice from off: back to off
      {1, {{1, 2}, {1, 0}}},          // Lrg TitleBars from mode 1 goes to 2, again to 0
      {2, {{0, 1}, {1, 2}, {0, 1}}},  // the plain mode replaces the large one
  };
  for (const auto& [start, steps] : runs) {
    gPrefs.touchScreenMode = start;
    for (const Step& s : steps) {
      SetTouchScreenMode(s.which);
      EXPECT_EQ(gPrefs.touchScreenMode, s.mode) << "from " << start;
      EXPECT_EQ(Checked(40396), s.mode == 1);
      EXPECT_EQ(Checked(40417), s.mode == 2);
    }
  }
}

TEST_F(MenuStateTest, SoloModeAsRemoteOnlyAsksAndAsHostTellsTheRemotes) {
  InitMenuChecks();
  gNetworkMode = NET_MODE_REMOTE;
  SetSoloMode(SOLO_IN_PLACE);
  EXPECT_EQ(gSoloMode, SOLO_BUS_PRE);
  EXPECT_TRUE(Checked(40335));
  // The remote keeps its own mode and check, and the request carries the wanted mode, 0 for solo
  // in place.
  EXPECT_EQ(sSent, (std::vector<Sent>{{NM_SET_SOLO_MODE_REQ, 0, 0, 0, 0}}));
  sSent.clear();
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  SetSoloMode(SOLO_IN_PLACE);
  EXPECT_EQ(gSoloMode, SOLO_IN_PLACE);
  EXPECT_EQ(CheckedOf({40334, 40335, 40336, 40388, 40392}), std::set<UINT>{40334});
  SetSoloMode(SOLO_IN_PLACE);  // already set: nothing
  SetSoloTapPostFx(-1);
  EXPECT_TRUE(Checked(40394));
  // Two calls with the same mode leave one message, so the repeat was not sent. The -1 passed for
  // the tap does not go out as such: the message carries the resulting value, 1.
  EXPECT_EQ(sSent, (std::vector<Sent>{{NM_SET_SOLO_MODE, 0, 0, 0, 0}, {NM_SET_OUTPUT_SOLO_TAP, 1, 0, 0, 0}}));
}

// An asterisk marks each pair already in use, here by a mixer destination or by either solo bus,
// while the check mark shows just the device of the bus being edited. Destinations count from one,
// so a stored 3 marks pair 2 and 60 marks pair 59.
TEST_F(MenuStateTest, SoloBusOutPopupListsSixtyPairsInColumnsOf24WithMarks) {
  ChannelRecord& aux = gChannelParams[4][FIRST_RETURN + 2];
  ChannelRecord& out = gChannelParams[17][FIRST_OUTPUT + 7];
  const int32_t savedAux = aux[CP_AUXM_DEST], savedOut = out[CP_OUT_DEST];
  aux[CP_AUXM_DEST] = 3;   // pair 2
  out[CP_OUT_DEST] = 60;   // pair 59
  gSoloBusOutDevice[0] = 10;
  gSoloBusOutDevice[1] = 33;
  gPrefs.outDeviceIds[2] = 1;
  std::strcpy(gPrefs.outDeviceNames[2], "USB Card");
  HMENU menu = BuildSoloBusOutMenu(1);
  // The menu holds its finished texts by now, so the shared channel records are restored at once,
  // before an ASSERT below could leave the test with them changed.
  aux[CP_AUXM_DEST] = savedAux;
  out[CP_OUT_DEST] = savedOut;
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 60);
  const std::set<int> marked{2, 10, 33, 59};
  for (int d = 0; d < 60; ++d) {
    const UINT state = GetMenuState(menu, d, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemID(menu, d), 10000u + d);
    EXPECT_EQ((state & MF_MENUBARBREAK) != 0, d == 24 || d == 48) << d;
    EXPECT_EQ((state & MF_CHECKED) != 0, d == 33) << d;
    char text[128];
    GetMenuString(menu, d, text, sizeof(text), MF_BYPOSITION);
    // The character right after the bracket is the mark, an asterisk or a blank, so the texts line
    // up either way.
    EXPECT_EQ(std::strchr(text, ']')[1] == '*', marked.count(d) == 1) << text;
  }
  char text[128];
  GetMenuString(menu, 2, text, sizeof(text), MF_BYPOSITION);
  EXPECT_STREQ(text, "[05-06]*\t(Dev 03) - USB Card");
  GetMenuString(menu, 0, text, sizeof(text), MF_BYPOSITION);
  EXPECT_STREQ(text, "[01-02] \t(Dev 01) - - - -");
  DestroyMenu(menu);
}

// Entry i stands for level 200 + 2i, a half-decibel step from -30.00 to +19.50, and its id is
// 10000 plus the level. The current level 250 is therefore entry 25, and the default id 10320 is
// entry 60, zero decibels.
TEST_F(MenuStateTest, SoloBusLevelPopupHas100LevelsIn20sWithCheckAndDefault) {
  gSoloBusLevel[0] = 250;
  HMENU menu = BuildSoloBusLevelMenu(0);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 100);
  for (int i = 0; i < 100; ++i) {
    const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemID(menu, i), 10000u + 200 + 2 * i);
    EXPECT_EQ((state & MF_MENUBARBREAK) != 0, i > 0 && i % 20 == 0) << i;
    EXPECT_EQ((state & MF_CHECKED) != 0, 200 + 2 * i == 250) << i;
  }
  EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 10320u);
  char text[64];
  GetMenuString(menu, 60, text, sizeof(text), MF_BYPOSITION);
  EXPECT_STREQ(text, " 00.00 db");
  DestroyMenu(menu);
}

TEST_F(MenuStateTest, ChoosingFromTheSoloPopups) {
  InitMenuChecks();
  // The popup hook has no captures, so the answer is static and can be changed between calls. An
  // answer of 0 stands for a closed popup; real ids start at 10000, which keeps device 0 distinct
  // from no choice.
  static UINT answer;
  gOptionPopupHook = [](HMENU) { return answer; };
  // Closed without a choice: nothing changes and nothing is sent.
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  answer = 0;
  ChooseSoloBusOutDevice(1);
  ChooseSoloBusLevel(-1);
  EXPECT_EQ(gSoloBusOutDevice[1], 0);
  EXPECT_EQ(gSoloBusLevel[0], 320);
  EXPECT_EQ(gRoutingChanged, 0);
  EXPECT_TRUE(sSent.empty());

  answer = 10007;
  ChooseSoloBusOutDevice(1);
  EXPECT_EQ(gSoloBusOutDevice[1], 7);
  EXPECT_EQ(gPrefs.monSoloOutDevice, 7);
  EXPECT_EQ(gRoutingChanged, 1);
  EXPECT_EQ(Text(40371), "MON Solo Bus Out Device\t{ [15-16] - (Dev 08) - - - - }");
  EXPECT_EQ(sSent.back(), (Sent{NM_SET_SOLO_BUS_DEVICE, 7, 1, 0, 0}));

  // The edited bus follows the rights: the host's own FOH entry, a MON user, a per-MON user.
  struct Case {
    int32_t rights;
    UINT answer;
    int fohLevel, monLevel;
  } cases[] = {{UR_FOH, 10300, 300, 320}, {UR_MON, 10398, 300, 398}, {UR_MON_FOH, 10200, 300, 200},
               {UR_PER_MON_1, 10250, 300, 200}};
  for (const Case& c : cases) {
    sSent.clear();
    gOwnRights = c.rights;
    answer = c.answer;
    ChooseSoloBusLevel(-1);
    EXPECT_EQ(gSoloBusLevel[0], c.fohLevel) << c.rights;
    EXPECT_EQ(gSoloBusLevel[1], c.monLevel) << c.rights;
    if (c.rights != UR_PER_MON_1) {
      EXPECT_EQ(sSent, (std::vector<Sent>{{NM_SET_SOLO_LEVEL, c.fohLevel, c.monLevel, 0, 0}}));
    } else {
      EXPECT_TRUE(sSent.empty());
    }
  }
  // Level 300 is 20 quarter steps below 320, hence -05.00.
  EXPECT_EQ(Text(40338), "FOH Solo Bus Level\t{-05.00 db}");

  // A remote changes its picture and asks the host; clearing a chase sends all four values.
  sSent.clear();
  gNetworkMode = NET_MODE_REMOTE;
  gSoloChaseOutput[0][0] = 2;
  gSoloChaseOutput[0][1] = 127;
  gSoloChaseOutput[1][0] = 5;
  gSoloChaseOutput[1][1] = 140;
  ClearSoloMasterOffset(1);
  // The FOH pair goes out unchanged beside the cleared MON pair, since the one message carries
  // both buses.
  EXPECT_EQ(sSent, (std::vector<Sent>{{NM_SET_SOLO_CHASE_REQ, 2, 127, -1, -1}}));
  EXPECT_EQ(Text(40421), "Clear MON Solo Bus Master Offset Chan\t{ - - - }");
}

}  // namespace
