// The routing menu on the designed Zoom rows: mono and stereo choices with the channel mode and
// the gang, in-use marks and ticks (only real pair and record-bus words count), a return's
// "Virtual" and greyed recorder channels, a dismissed menu changing nothing, the destination
// menu's marks across mixers and solo buses, a remote's host device names, and the recorder
// program's channels asked from a real recorder process.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/engine.h"
#include "views/value_controls_fixture.h"

namespace {

// These index both the items and the submenus of the shown menu. Position 2 is the separator
// between the device menus and the recorder's.
constexpr int kStereo = 0, kMono = 1, kRec = 3;  // positions in the source menu

// A test sets the answer the menu will give, runs the real handler, then reads the parameters it
// wrote and the menu it showed.
class RoutingMenuTest : public ValueControlTest {
 protected:
  void SetUp() override {
    ValueControlTest::SetUp();
    // All 60 device slots are emptied so that the menu texts do not depend on the preferences of
    // an earlier test.
    for (int d = 0; d < 60; ++d) {
      gPrefs.inDeviceIds[d] = gPrefs.outDeviceIds[d] = -1;
      std::memset(gPrefs.inDeviceNames[d], 0, sizeof gPrefs.inDeviceNames[d]);
      std::memset(gPrefs.outDeviceNames[d], 0, sizeof gPrefs.outDeviceNames[d]);
    }
    // Slot 2 counts from zero, so the menus show it as Dev 03, channels 5 and 6. The id 7 does not
    // appear in their texts.
    gPrefs.inDeviceIds[2] = 7;
    std::strcpy(gPrefs.inDeviceNames[2], "Stage Box");
    gSoloBusOutDevice[0] = gSoloBusOutDevice[1] = 0;
    gRoutingChanged = 0;
  }
  // The remote test changes the network mode; it is put back even when an assertion ends that test
  // early.
  void TearDown() override {
    gNetworkMode = NET_MODE_OFF;
    ValueControlTest::TearDown();
  }
  // The casts give both branches one type, as the two parameters may come from different enums.
  static ControlRow Source(int kind) {
    return ZoomRow(kind, kind == CK_INPUT ? static_cast<int>(CP_IN_SOURCE) : static_cast<int>(CP_RTN_SOURCE), ShowRoutingMenu);
  }
  // The hit and the answer must be in place before the handler runs, since it takes no arguments.
  // An answer of 0 stands for a dismissed menu, which still leaves its items in gShownMenu to
  // read.
  void Choose(int mixer, int channel, const ControlRow& row, int answer) {
    Hit(mixer, channel, row, 10, row.hitRect.top + 2);
    gMenuAnswer = answer;
    ShowRoutingMenu();
  }
};

TEST_F(RoutingMenuTest, MonoChannelSixIsPairThreeRightAndStereoResetsTheMode) {
  const ControlRow source = Source(CK_INPUT);
  ASSERT_EQ(source.minValue, 1);
  P(0, 0, CP_IN_SOURCE) = 0;
  P(0, 9, CP_IN_SOURCE) = 0;
  Gang({0, 9});
  // Channel n belongs to pair (n + 1) / 2, so 6 gives pair 3. An even channel is the right side,
  // stored as mode 4; an odd one is the left, mode 3.
  Choose(0, 0, source, 12300 + 6);  // mono item 6: channel 6, the right of pair 3
  EXPECT_EQ(P(0, 0, CP_IN_SOURCE), 3);
  EXPECT_EQ(P(0, 0, CP_IN_MODE), 4);
  EXPECT_EQ(P(0, 9, CP_IN_SOURCE), 3) << "the gang takes the source";
  EXPECT_EQ(P(0, 9, CP_IN_MODE), 4) << "and the mode";
  EXPECT_EQ(gRoutingChanged, 1);
  EXPECT_EQ(gSessionModified, 1);
  // The source word is 3 before and after, so only the mode's return to 0 shows that the stereo
  // choice took effect.
  Choose(0, 0, source, 12150 + 3);  // stereo pair 3 (channels 5-6)
  EXPECT_EQ(P(0, 0, CP_IN_SOURCE), 3);
  EXPECT_EQ(P(0, 0, CP_IN_MODE), 0);
  EXPECT_EQ(P(0, 9, CP_IN_MODE), 0);
  Choose(0, 0, source, 12600);
  EXPECT_EQ(P(0, 0, CP_IN_SOURCE), 0x3000);
  Choose(0, 0, source, 12602);
  EXPECT_EQ(P(0, 0, CP_IN_SOURCE), 0);
}

TEST_F(RoutingMenuTest, MarksAndTicksFollowTheSourcesAndTheirModes) {
  const ControlRow source = Source(CK_INPUT);
  // Every source of the mixer is cleared first, so that only the words set below can mark a pair.
  for (int c = 0; c < FIRST_RETURN; ++c) P(0, c, CP_IN_SOURCE) = 0;
  for (int c = FIRST_RETURN; c < FIRST_OUTPUT; ++c) P(0, c, CP_RTN_SOURCE) = 0;
  // Pair 3 with mode 3 is its left side, channel 5 alone.
  P(0, 0, CP_IN_SOURCE) = 3;
  P(0, 0, CP_IN_MODE) = 3;
  P(0, 1, CP_IN_SOURCE) = 0x1002;   // a recorder channel marks no pair
  P(0, 2, CP_IN_SOURCE) = 99;       // nor does a word outside every table
  // A return in stereo on pair 5; the input's menu must mark it too, as channels 9 and 10.
  P(0, FIRST_RETURN, CP_RTN_SOURCE) = 5;
  P(0, FIRST_RETURN, CP_RTN_MODE) = 0;
  Choose(0, 0, source, 0);
  ASSERT_GE(gShownMenu.subs.size(), 2u);
  const auto& stereo = gShownMenu.subs[kStereo];
  const auto& mono = gShownMenu.subs[kMono];
  // Off plus 60 pairs, and below Off plus 120 single channels, so an item's position equals its
  // pair or channel number.
  ASSERT_EQ(stereo.size(), 61u);
  ASSERT_EQ(mono.size(), 121u);
  EXPECT_EQ(stereo[0].text, "[- - -]\tOff");
  EXPECT_EQ(stereo[3].text, "[05-06]*\t(Dev 03) - Stage Box");
  EXPECT_FALSE(stereo[3].state & MF_CHECKED) << "mono use ticks no stereo pair";
  EXPECT_EQ(stereo[5].text, "[09-10]*\t(Dev 05) - - - -");
  // A free pair has a space where a used one has the asterisk, which keeps the texts equally long.
  EXPECT_EQ(stereo[4].text, "[07-08] \t(Dev 04) - - - -");
  EXPECT_EQ(mono[5].text, "[05]*\t(Dev 03L) - Stage Box");
  EXPECT_TRUE(mono[5].state & MF_CHECKED);
  EXPECT_EQ(mono[6].text, "[06] \t(Dev 03R) - Stage Box");
  EXPECT_FALSE(mono[6].state & MF_CHECKED);
  // The column sizes add up to the item counts: 31 + 30 = 61 and 31 + 30 + 30 + 30 = 121. The
  // first column is one longer because it also holds Off.
  EXPECT_EQ(Columns(stereo), (std::vector<int>{31, 30}));
  EXPECT_EQ(Columns(mono), (std::vector<int>{31, 30, 30, 30}));
  EXPECT_TRUE(gShownMenu.items[kRec].state & MF_GRAYED) << "no recorder linked";
  EXPECT_EQ(gShownMenu.items.back().text, "Off");
  // Dismissed: nothing changes, no flag is raised.
  EXPECT_EQ(P(0, 0, CP_IN_SOURCE), 3);
  EXPECT_EQ(gRoutingChanged, 0);
  EXPECT_EQ(gSessionModified, 0);
}

TEST_F(RoutingMenuTest, AReturnOffersVirtualAndNoFxSource) {
  const ControlRow source = Source(CK_RETURN);
  P(0, FIRST_RETURN + 1, CP_RTN_SOURCE) = 0;
  Choose(0, FIRST_RETURN + 1, source, 0);
  std::vector<std::string> texts;
  for (const ShownItem& it : gShownMenu.items) texts.push_back(it.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Stereo Devices", "Mono Devices", "", "Rec Mixer Channels", "", "Virtual"}));
  EXPECT_TRUE(gShownMenu.items[kRec].state & MF_GRAYED);
  // Source 0 is what a return calls Virtual, so that item carries the tick.
  EXPECT_TRUE(gShownMenu.items.back().state & MF_CHECKED);
  EXPECT_EQ(gShownMenu.subs[kStereo][0].text, "[- - -]\tVirtual");
  Choose(0, FIRST_RETURN + 1, source, 12300 + 1);  // mono item 1: channel 1, left
  EXPECT_EQ(P(0, FIRST_RETURN + 1, CP_RTN_SOURCE), 1);
  EXPECT_EQ(P(0, FIRST_RETURN + 1, CP_RTN_MODE), 3);
}

TEST_F(RoutingMenuTest, TheDestinationMenuMarksPairsOfEveryMixerAndGreysBusyRecordBuses) {
  ControlRow dest{};
  // The table ends at a row of kind -1. The loop runs to that end, so the last matching output row
  // is the one used.
  for (int i = 0; ZoomClickRows[i].kind != -1; ++i)
    if (ZoomClickRows[i].kind == CK_OUTPUT && ZoomClickRows[i].handler == ShowRoutingMenu) dest = ZoomClickRows[i];
  ASSERT_EQ(dest.minValue, 0);
  // Destinations are cleared in all mixers, not just the one the menu opens for, because any of
  // them can mark a pair or occupy a record bus.
  for (int m = 0; m < MIXER_COUNT; ++m) {
    for (int c = FIRST_RETURN; c < FIRST_OUTPUT; ++c) P(m, c, CP_AUXM_DEST) = 0;
    for (int c = FIRST_OUTPUT; c < CHANNEL_COUNT; ++c) P(m, c, CP_OUT_DEST) = 0;
  }
  P(7, FIRST_OUTPUT + 2, CP_OUT_DEST) = 4;    // a MON mixer's main output
  // Values 1 to 60 are device pairs and 61 to 68 the record buses, so 62 is bus 2.
  P(3, FIRST_RETURN, CP_AUXM_DEST) = 62;      // record bus 2
  P(0, FIRST_SUB_OUTPUT, CP_OUT_DEST) = 9;    // a sub output's mask is no pair
  // The solo bus device counts from zero, unlike the destination words: 10 here marks item 11.
  gSoloBusOutDevice[1] = 10;                  // the MON solo bus on pair 11
  Choose(0, FIRST_OUTPUT, dest, 0);
  const auto& items = gShownMenu.items;
  // Off, 60 pairs, a separator and 8 record buses. The separator takes position 61, so bus value
  // 61 stands at position 62.
  ASSERT_EQ(items.size(), 1u + 60u + 1u + 8u);
  EXPECT_EQ(items[0].text, "[- - -]\tOff");
  EXPECT_EQ(gShownMenu.defaultPosition, 0);
  EXPECT_EQ(items[4].text, "[07-08]*\t(Dev 04) - - - -");
  EXPECT_EQ(items[9].text, "[17-18] \t(Dev 09) - - - -");
  EXPECT_EQ(items[11].text, "[21-22]*\t(Dev 11) - - - -");
  EXPECT_EQ(items[62].text, "[KuvLink]\t[RecordBus 1]");
  EXPECT_FALSE(items[62].state & MF_GRAYED);
  EXPECT_TRUE(items[63].state & MF_GRAYED);
  EXPECT_EQ(Columns(items), (std::vector<int>{25, 24, 21}));
  Choose(0, FIRST_OUTPUT, dest, 12000 + 61);
  EXPECT_EQ(P(0, FIRST_OUTPUT, CP_OUT_DEST), 61);
  // Bus 2 is held by mixer 3, so the handler must refuse the answer even though the menu returned
  // it; the earlier 61 stays.
  Choose(0, FIRST_OUTPUT, dest, 12000 + 62);  // busy: refused
  EXPECT_EQ(P(0, FIRST_OUTPUT, CP_OUT_DEST), 61);
}

TEST_F(RoutingMenuTest, ARemoteListsItsHostsDevices) {
  gNetworkMode = NET_MODE_REMOTE;
  // Only the host's first slot is filled. The local "Stage Box" in slot 2 must not show through,
  // which the dashes at Dev 03 prove.
  for (int d = 0; d < 60; ++d) gHostInputDevices[d].id = -1;
  gHostInputDevices[0].id = 3;
  std::strcpy(gHostInputDevices[0].name, "Host Card");
  Choose(0, 0, Source(CK_INPUT), 0);
  // The first 8 characters are the channel pair and its in-use mark, such as "[01-02] "; skipping
  // them keeps the check independent of what is in use.
  EXPECT_EQ(gShownMenu.subs[kStereo][1].text.substr(8), "\t(Dev 01) - Host Card");
  EXPECT_EQ(gShownMenu.subs[kStereo][3].text.substr(8), "\t(Dev 03) - - - -");
}

// ---- With a real recorder process -----------------------------------------------------------
UINT sExecute = 0;
LRESULT CALLBACK ConsoleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Until the message is registered sExecute is 0, which is also a valid message number, so the
  // second test keeps such messages away from the link.
  if (msg == sExecute && sExecute != 0) return HandleLinkCommand(wParam, lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(RoutingMenuTest, TheRecordersChannelsComeFromTheLinkedProgram) {
  // A random mapping name keeps this link apart from a running console and from other runs of the
  // test.
  const std::string mapping = "KuvRoutingLinkTest-" + std::to_string(std::random_device{}());
  gLinkMappingName = mapping.c_str();
  sExecute = RegisterWindowMessage("KuvExecuteFunction");
  WNDCLASS wc = {};
  wc.lpfnWndProc = ConsoleProc;
  wc.lpszClassName = "KuvRoutingConsole";
  RegisterClass(&wc);
  HWND console = CreateWindow("KuvRoutingConsole", "console", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const auto report = std::filesystem::temp_directory_path() /
                      ("kuv-routing-recorder-" + std::to_string(std::random_device{}()) + ".txt");
  // The recorder gets the console's window handle as a decimal number, with the report path and
  // the mapping name after it.
  const std::string line = std::string("\"") + KUV_RECORDER_PEER + "\" answer " +
                           std::to_string(reinterpret_cast<uintptr_t>(console)) + " \"" + report.string() + "\" " +
                           mapping;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcess(nullptr, const_cast<char*>(line.c_str()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi));
  // Serve the recorder until it has linked and written its window.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The recorder talks to the console through window messages, so this thread has to keep
  // dispatching them while it waits, for 20 seconds at most.
  while (std::chrono::steady_clock::now() < deadline) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    LinkHeader* h = gLinkHeader.load();
    // The other process writes linkedWindow in shared memory, hence the atomic read. An active
    // link alone is not enough; the window must be there as well.
    if (gLinkActive && h != nullptr && __atomic_load_n(&h->linkedWindow, __ATOMIC_ACQUIRE) != 0) break;
    Sleep(1);
  }
  ASSERT_TRUE(gLinkActive.load()) << "the recorder did not link";

  const ControlRow source = Source(CK_INPUT);
  // The second recorder output is the source before the choice, so that the tick can be told from
  // the new value.
  P(0, 0, CP_IN_SOURCE) = 0x2002;
  Choose(0, 0, source, 12450);  // the first recorder channel
  EXPECT_EQ(P(0, 0, CP_IN_SOURCE), 0x1001);
  ASSERT_GT(gShownMenu.subs.size(), static_cast<size_t>(kRec));
  const auto& rec = gShownMenu.subs[kRec];
  ASSERT_EQ(rec.size(), 12u);  // the recorder has 8 inputs and 4 outputs
  EXPECT_EQ(rec[0].text, "[Rec-Input Chan 01] - Rec In 1");
  EXPECT_EQ(rec[8].text, "[Rec-Output Chan 01] - Rec Out 1");
  EXPECT_TRUE(rec[8].state & MF_MENUBARBREAK) << "the outputs start a column";
  // The menu is built before the answer is stored, so it ticks the old source: 8 inputs come
  // first, which puts output 2 at position 9.
  EXPECT_TRUE(rec[9].state & MF_CHECKED) << "0x2002 was the current source";
  EXPECT_FALSE(gShownMenu.items[kRec].state & MF_GRAYED);

  // Closing the link lets the recorder end by itself. Its exit is awaited before the report is
  // read, so the text is complete.
  CloseRecorderLink();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  // Starts at a value other than 0, so an exit code that could not be fetched fails the check.
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  std::ifstream in(report);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "linked\nqueries 14\nclosed 1\n");
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  DestroyWindow(console);
  std::error_code ignored;
  std::filesystem::remove(report, ignored);
  // The name pointed into this test's local string, so it must be put back before that string is
  // destroyed.
  gLinkMappingName = LINK_MAPPING_NAME;
}

}  // namespace
