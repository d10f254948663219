// The recorder link: commands, the shared header, export and import, and the audio the engine
// records into and plays from the mapping, with a header that a hostile recorder has written.
// The test plays the recorder by opening the mapping itself; a peer process stands in for a
// recorder that never answers.
#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "engine_fixture.h"

namespace {

class LinkTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    gLinkRecordTap = gLinkPlayTap = 1;
    sName = "KuvLinkTest-" + std::to_string(std::random_device{}());
    gLinkMappingName = sName.c_str();
  }
  void TearDown() override {
    HandleLinkCommand(LINK_CLOSE, 0);
    gLinkMappingName = LINK_MAPPING_NAME;
    EngineTest::TearDown();
  }
  // The recorder's view of the mapping.
  static char* Open() {
    HANDLE h = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, gLinkMappingName);
    EXPECT_NE(h, nullptr);
    void* v = h ? MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (h) CloseHandle(h);
    return static_cast<char*>(v);
  }
  static LinkHeader* H() { return gLinkHeader.load(); }
  static inline std::string sName;  // the mapping's name: test processes run side by side
  // One block as the device side runs it: the input conversion (link play copies), then the mix.
  static void Cycle() {
    ConvertDeviceInputs();
    VirtualRunBlock();
  }
  static StereoFrame* Area(uint32_t offset) { return reinterpret_cast<StereoFrame*>(reinterpret_cast<char*>(H()) + offset); }
};

TEST_F(LinkTest, CreateAnswersBySupportedChannelCountAndLaysOutTheAreas) {
  EXPECT_EQ(HandleLinkCommand(LINK_IS_ACTIVE, 0), 0);
  EXPECT_EQ(HandleLinkCommand(LINK_GET_VERSION, 0), 0);  // inactive: nothing
  EXPECT_EQ(HandleLinkCommand(LINK_CREATE, 60), -1);
  EXPECT_EQ(gLinkActive.load(), 0);
  struct {
    int32_t n;
    uint32_t areas, linkIn, linkOut;
  } cases[] = {{24, 72, 36, 12}, {40, 100, 48, 12}, {48, 144, 72, 24}, {80, 224, 120, 24}, {120, 264, 120, 24}};
  for (auto& c : cases) {
    ASSERT_EQ(HandleLinkCommand(LINK_CREATE, c.n), 0) << c.n;
    EXPECT_EQ(gLinkMappingBytes, 4096 + c.areas * 0x30000u);
    EXPECT_EQ(HandleLinkCommand(LINK_IS_ACTIVE, 0), 1);
    EXPECT_EQ(HandleLinkCommand(LINK_GET_VERSION, 0), 10);
    EXPECT_EQ(H()->recordMap[127], -1);
    EXPECT_EQ(H()->linkOutputMap[0], -1);
    EXPECT_EQ(H()->recordAreaOffset[0], 4096u);
    EXPECT_EQ(H()->linkInputAreaOffset[0], 4096u + (uint32_t)c.n * 0x30000);
    EXPECT_EQ(H()->linkOutputAreaOffset[c.linkOut - 1], 4096u + (c.areas - 1) * 0x30000);
    EXPECT_EQ(H()->recordRingSize, 0x30000u);
    EXPECT_EQ(H()->playPos, 0u);
  }
  HandleLinkCommand(LINK_CLOSE, 0);
  EXPECT_EQ(gLinkActive.load(), 0);
  EXPECT_EQ(gLinkHeader.load(), nullptr);
  EXPECT_EQ(HandleLinkCommand(LINK_EXPORT_MIXER, 0), 0);  // inactive: ignored
}

TEST_F(LinkTest, QueriesAnswerInTheHeaderAndRefuseArgumentsOutsideTheTables) {
  ASSERT_EQ(HandleLinkCommand(LINK_CREATE, 24), 0);
  std::strcpy(gChannelLabels[0][155], "Aux Six");
  EXPECT_EQ(HandleLinkCommand(LINK_GET_CHANNEL_LABEL, 155), 0);
  EXPECT_STREQ(H()->text, "Aux Six");
  gChannelParams[0][3][CP_IN_SOURCE] = 7;
  EXPECT_EQ(HandleLinkCommand(LINK_GET_CHANNEL_SOURCE, 3), 0);
  EXPECT_EQ(H()->result1, 7);
  HandleLinkCommand(LINK_GET_SAMPLE_RATE, 0);
  EXPECT_EQ(H()->result0, gPrefs.sampleRate);
  HandleLinkCommand(LINK_GET_INPUT_COUNT, 0);
  EXPECT_EQ(H()->result0, 120);
  H()->result0 = 99;
  for (auto [cmd, arg] : {std::pair{LINK_GET_CHANNEL_LABEL, 156}, {LINK_GET_CHANNEL_LABEL, -1},
                          {LINK_GET_CHANNEL_SOURCE, 150}, {LINK_GET_CHANNEL_SOURCE, -7}}) {
    EXPECT_EQ(HandleLinkCommand(cmd, arg), -1) << cmd << " " << arg;
  }
  EXPECT_EQ(H()->result0, 99);
  // A scene name must end inside the text field; a found name is recalled.
  static std::string sFound;
  gLinkFindSceneHook = [](const char* name) -> int32_t {
    sFound = name;
    return -1;
  };
  std::memset(H()->text, 'A', sizeof H()->text);
  EXPECT_EQ(HandleLinkCommand(LINK_RECALL_SCENE, 0), -1);
  EXPECT_TRUE(sFound.empty());
  std::strcpy(H()->text, "Act Two");
  EXPECT_EQ(HandleLinkCommand(LINK_RECALL_SCENE, 0), 0);
  EXPECT_EQ(sFound, "Act Two");
  gLinkFindSceneHook = nullptr;
}

TEST_F(LinkTest, ExportListsSourcesAndImportMapsParametersLabelsAndOrder) {
  ASSERT_EQ(HandleLinkCommand(LINK_CREATE, 24), 0);
  gStoredParams[0][2][CP_IN_SOURCE] = 1;
  gStoredParams[0][5][CP_IN_SOURCE] = 2;
  ASSERT_EQ(HandleLinkCommand(LINK_EXPORT_MIXER, 0), 0);
  EXPECT_EQ(H()->result0, 102000);
  EXPECT_EQ(H()->labelCount, 156);
  const auto* pairs = reinterpret_cast<const int32_t*>(Area(H()->linkOutputAreaOffset[0]));
  EXPECT_EQ(std::vector<int32_t>(pairs, pairs + 6), (std::vector<int32_t>{2, 1, 5, 2, -1, -1}));

  // Import: recorder slots 2 and 5 flagged; a bad slot and pairs past the end are ignored.
  auto* list = reinterpret_cast<int32_t*>(Area(H()->linkOutputAreaOffset[0]));
  int32_t flags[] = {0, 2, 0, 300, 0, -9, 0, 5, -1, -1};
  std::memcpy(list, flags, sizeof flags);
  auto* rows = reinterpret_cast<int32_t*>(Area(H()->recordAreaOffset[0]));
  rows[2 * 120 + 0] = 77;   // any source becomes the recorder's own input channel
  rows[5 * 120 + 42] = 0;   // pre FX switch 0 becomes 1 when the switch differs
  gChannelParams[0][5][43] = 2;
  auto* labels = reinterpret_cast<char*>(Area(H()->recordAreaOffset[2]));
  std::memset(labels + 5 * 24, 'L', 24);  // unterminated: cut to 23 characters
  auto* order = reinterpret_cast<int32_t*>(Area(H()->recordAreaOffset[4]));
  for (int i = 0; i < 150; ++i) order[i] = 149 - i;
  order[0] = order[1] = 5;  // repeats are kept
  order[2] = 1000;          // not a slot: position unchanged
  ASSERT_EQ(HandleLinkCommand(LINK_IMPORT_MIXER, 0), 0);
  EXPECT_EQ(gChannelParams[0][2][CP_IN_SOURCE], 0x1003);
  EXPECT_EQ(gChannelParams[0][5][CP_IN_SOURCE], 0x1006);
  EXPECT_EQ(gChannelParams[0][5][43], 1);
  EXPECT_EQ(std::string(gChannelLabels[0][5]), std::string(23, 'L'));
  EXPECT_EQ(std::string(gChannelLabels[7][5]), std::string(23, 'L'));
  EXPECT_EQ(gStripOrder[0][0], 5);
  EXPECT_EQ(gStripOrder[24][1], 5);
  EXPECT_EQ(gRoutingChanged, 1);
  EXPECT_EQ(gSessionModified, 1);

  // As host the remotes learn the imported order of every mixer.
  static std::vector<std::pair<int32_t, int32_t>> sent;
  sent.clear();
  gNetworkMode = NET_MODE_HOST;
  gNetConnected = 1;
  gSendToRemotesHook = [](int32_t type, int64_t, int32_t, const NetMessageArgs& a) { sent.push_back({type, a.A}); };
  std::memcpy(list, flags, sizeof flags);
  ASSERT_EQ(HandleLinkCommand(LINK_IMPORT_MIXER, 0), 0);
  gNetworkMode = NET_MODE_OFF;
  gNetConnected = 0;
  gSendToRemotesHook = nullptr;
  EXPECT_NE(std::find(sent.begin(), sent.end(), std::pair<int32_t, int32_t>{NM_SET_CHANNEL_ORDER, -1}), sent.end());

  // Counts beyond the console's are refused whole.
  for (auto [in, rt, out] : {std::tuple{121, 6, 24}, {120, 7, 24}, {120, 6, 25}, {-1, 6, 24}}) {
    H()->result1 = in, H()->returnCount = rt, H()->outputCount = out;
    EXPECT_EQ(HandleLinkCommand(LINK_IMPORT_MIXER, 0), -1) << in << " " << rt << " " << out;
  }
}

// The recorder is told the console's new priority class in the header's first result word.
TEST_F(LinkTest, APriorityChangeIsToldToTheRecorder) {
  ASSERT_EQ(HandleLinkCommand(LINK_CREATE, 24), 0);
  static std::vector<std::pair<WPARAM, int32_t>> told;
  told.clear();
  WNDCLASS wc = {};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    static const UINT link = RegisterWindowMessage("KuvExecuteFunction");
    if (m != link) return DefWindowProc(w, m, wp, lp);
    told.push_back({wp, gLinkHeader.load()->result0});
    return 0;
  };
  wc.lpszClassName = "KuvLinkPriorityTest";
  RegisterClass(&wc);
  HWND recorder = CreateWindow("KuvLinkPriorityTest", "recorder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(recorder, nullptr);
  H()->linkedWindow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(recorder));
  SetPriorityClassOption(HIGH_PRIORITY_CLASS, 1);
  SetPriorityClassOption(HIGH_PRIORITY_CLASS, 0);  // chosen again: back to normal
  const std::vector<std::pair<WPARAM, int32_t>> expected = {
      {LINK_NOTIFY_PRIORITY, static_cast<int32_t>(HIGH_PRIORITY_CLASS)},
      {LINK_NOTIFY_PRIORITY, static_cast<int32_t>(NORMAL_PRIORITY_CLASS)}};
  EXPECT_EQ(told, expected);
  DestroyWindow(recorder);
  UnregisterClass("KuvLinkPriorityTest", nullptr);
}

// Input 0 plays recorder input 1 at the post-trim tap and is recorded at the same tap; output 1
// carries it to device slot 0.
TEST_F(LinkTest, RecordAndPlayATestToneThroughTheEngine) {
  Set(0, 0, CP_IN_SOURCE, 0x1001);
  Set(0, 0, CP_IN_ASSIGN_OUT1, 1);
  Set(0, FIRST_OUTPUT, CP_OUT_DEST, 1);
  gEngineBits = 24;
  ASSERT_EQ(HandleLinkCommand(LINK_CREATE, 24), 0);
  char* recorder = Open();
  ASSERT_NE(recorder, nullptr);
  auto* rh = reinterpret_cast<LinkHeader*>(recorder);
  Start();
  const uint32_t block = gBytesPerBlock;
  rh->linkInputMap[0] = 3;
  rh->recordMap[0] = 1;
  auto* play = reinterpret_cast<StereoFrame*>(recorder + rh->linkInputAreaOffset[3]);
  for (uint32_t i = 0; i < 3 * gFramesPerBlock; ++i) play[i] = StereoFrame{(int32_t)(i * 1000), -(int32_t)i};
  rh->playFillPos = 2 * block;
  rh->playing = rh->recording = 1;
  for (int b = 0; b < 3; ++b) Cycle();
  EXPECT_EQ(rh->playPos, 2 * block);    // stops where the recorder's fill ends
  EXPECT_EQ(rh->recordPos, 3 * block);
  auto* rec = reinterpret_cast<StereoFrame*>(recorder + rh->recordAreaOffset[1]);
  for (uint32_t i = 0; i < 2 * gFramesPerBlock; ++i)
    ASSERT_EQ(rec[i], (StereoFrame{(int32_t)(i * 1000), -(int32_t)i})) << i;
  EXPECT_EQ(rec[2 * gFramesPerBlock], (StereoFrame{0, 0}));  // nothing left to play: silence
  rh->recordPos = 0x30000 - block;
  Cycle();
  EXPECT_EQ(rh->recordPos, 0u);  // wraps at the ring's end
  UnmapViewOfFile(recorder);
}

// Whatever the recorder writes into the header, the engine keeps running and writes nothing
// outside the areas that the checked words name.
TEST_F(LinkTest, HostileHeaderWordsAreCheckedBeforeUse) {
  Set(0, 0, CP_IN_SOURCE, 0x1001);
  Set(0, 1, CP_IN_SOURCE, 0x2080);   // recorder output 128: the last map entry
  Set(0, 2, CP_IN_SOURCE, 0x1001);
  ASSERT_EQ(HandleLinkCommand(LINK_CREATE, 24), 0);
  Start();
  const uint32_t block = gBytesPerBlock;
  struct Case {
    const char* what;
    void (*spoil)(LinkHeader*, uint32_t);
  } cases[] = {
      {"record area outside its group", [](LinkHeader* h, uint32_t) { h->recordMap[0] = 24; }},
      {"negative record area", [](LinkHeader* h, uint32_t) { h->recordMap[0] = -2; }},
      {"record position off the grid", [](LinkHeader* h, uint32_t) { h->recordPos = 12; }},
      {"record position past the area", [](LinkHeader* h, uint32_t) { h->recordPos = 0x30000; }},
      {"huge record position", [](LinkHeader* h, uint32_t) { h->recordPos = 0xFFFFFFF8u; }},
      {"link input area outside its group", [](LinkHeader* h, uint32_t) { h->linkInputMap[0] = 36; }},
      {"link output area outside its group", [](LinkHeader* h, uint32_t) { h->linkOutputMap[127] = 12; }},
      {"play position off the grid", [](LinkHeader* h, uint32_t) { h->playPos = 4; }},
      {"play position past the area", [](LinkHeader* h, uint32_t b) { h->playPos = 0x30000 + b; }},
      {"area offsets rewritten", [](LinkHeader* h, uint32_t) {
         for (auto& o : h->recordAreaOffset) o = 0x7FFFFFF0;
         for (auto& o : h->linkInputAreaOffset) o = 0x7FFFFFF0;
       }},
  };
  for (const Case& c : cases) {
    LinkHeader* h = H();
    h->recordMap[0] = 0;
    h->linkInputMap[0] = 0;
    h->linkOutputMap[127] = 0;
    h->recordPos = h->playPos = 0;
    h->playFillPos = 4 * block;
    h->recording = h->playing = 1;
    c.spoil(h, block);
    for (int b = 0; b < 3; ++b) Cycle();
    EXPECT_EQ(gEngineRunState, ENG_RUNNING) << c.what;
    EXPECT_EQ(gStopReason, ENGSTOP_NONE) << c.what;
    EXPECT_LT(h->recordPos, 0x30000u) << c.what;
    EXPECT_EQ(h->recordPos % block, 0u) << c.what;
    EXPECT_LT(h->playPos, 0x30000u) << c.what;
  }
}

TEST_F(LinkTest, ARecorderThatNeverAnswersLosesTheLinkAndTheConsoleGoesOn) {
  ASSERT_EQ(HandleLinkCommand(LINK_CREATE, 24), 0);
  EXPECT_EQ(SendLinkCommand(LINK_NOP, 0), -1);  // no window written yet
  EXPECT_EQ(gLinkActive.load(), 1);
  // A window handle nobody owns: the link is lost at once.
  H()->linkedWindow = 0xFFC01234u;
  EXPECT_EQ(SendLinkCommand(LINK_QUERY_INPUT_CHANNELS, 0), -1);
  EXPECT_EQ(gLinkActive.load(), 0);

  // A recorder that hangs: the send gives up after the link's timeout.
  ASSERT_EQ(HandleLinkCommand(LINK_CREATE, 24), 0);
  HANDLE section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "KuvLinkHangPeer");
  auto* shared = static_cast<volatile uint32_t*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  std::string line = std::string("\"") + KUV_RECORDER_PEER + "\" hang KuvLinkHangPeer";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  for (int i = 0; i < 1000 && shared[0] == 0; ++i) Sleep(5);
  ASSERT_NE(shared[0], 0u);
  H()->linkedWindow = shared[0];
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(SendLinkCommand(LINK_NOTIFY_STOP, 0), -1);
  const auto took = std::chrono::steady_clock::now() - t0;
  // It waited for the answer rather than giving up at once (the exact moment the peer's side
  // gives up varies with the machine's load).
  EXPECT_GE(took, std::chrono::milliseconds(LINK_SEND_TIMEOUT_MS / 2));
  EXPECT_LT(took, std::chrono::milliseconds(LINK_SEND_TIMEOUT_MS + 2000));
  EXPECT_EQ(gLinkActive.load(), 0);
  EXPECT_EQ(HandleLinkCommand(LINK_IS_ACTIVE, 0), 0);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  UnmapViewOfFile((void*)shared);
  CloseHandle(section);
}

}  // namespace
