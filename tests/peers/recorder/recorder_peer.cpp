// A peer process for the tests: the plain inter-process peer ("echo", "hang") and the recorder
// program of the recorder link ("link"). It uses the platform layer only, as a separate program.
//
//   kuv_recorder_peer echo MAPPING   answers "KuvIpcTest" in a window whose handle it writes
//   kuv_recorder_peer hang MAPPING   writes its window handle, then never serves its queue
//   kuv_recorder_peer link CONSOLE-HWND REPORT-FILE [MAPPING]   the recorder (see RunRecorder)
//   kuv_recorder_peer answer CONSOLE-HWND REPORT-FILE [MAPPING]   a recorder that only links and
//                                    answers the console's queries until it is closed (RunAnswering)
//   kuv_recorder_peer channel REPORT-FILE   reports whether it could claim its local channel
//   kuv_recorder_peer shrink CONSOLE-HWND CONSOLE-PID REPORT-FILE [MAPPING]   a hostile recorder
//                                    that tries to shrink the link's memory under the console
//   kuv_recorder_peer idle CONSOLE-HWND COUNT MS   holds COUNT silent connections to the console
//   kuv_recorder_peer flood CONSOLE-HWND COUNT     sends COUNT requests under new message names
//   kuv_recorder_peer churn CONSOLE-HWND MS REPORT-FILE [MAPPING]   a recorder that closes and
//                                    re-creates the link while it records and plays (RunChurn)
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "win32.h"

namespace {

// ============================================================================================
// Inter-process peer
// ============================================================================================
// The test's mapping: word 0 the peer's window, word 1 the test's window, bytes 64.. a text.
volatile uint32_t* gShared = nullptr;
UINT gTestMessage = 0;

LRESULT CALLBACK EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == gTestMessage && gTestMessage != 0) {
    switch (wParam) {
      case 1: return lParam * 2;
      case 2: return SendMessage((HWND)(uintptr_t)gShared[1], gTestMessage, 5, lParam) + 1;
      case 3: PostQuitMessage(0); return 7;
      default: return -1;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char* cls, WNDPROC proc) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClass(&wc);
  return CreateWindow(cls, "peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

int RunIpcPeer(const char* mapping, bool hang) {
  HANDLE h = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, mapping);
  if (!h) return 3;
  gShared = static_cast<volatile uint32_t*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!gShared) return 4;
  gTestMessage = RegisterWindowMessage("KuvIpcTest");
  RegisterWindowMessage("KuvExecuteFunction");  // a hung recorder knows the link's message
  HWND w = MakeWindow("KuvIpcPeer", EchoProc);
  strcpy((char*)gShared + 64, "written by the peer");
  gShared[0] = (uint32_t)(uintptr_t)w;
  if (hang) {
    for (int i = 0; i < 300; ++i) Sleep(100);  // never serves; ends by itself after 30 s
    return 0;
  }
  SetTimer(nullptr, 0, 30000, nullptr);  // an abandoned peer ends by itself
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER) break;
    DispatchMessage(&m);
  }
  Sleep(200);  // the answer to the quitting message is still on its way out
  UnmapViewOfFile((void*)gShared);
  CloseHandle(h);
  return 0;
}

}  // namespace

int RunRecorder(int argc, char** argv);
int RunAnswering(int argc, char** argv);
int RunChurn(int argc, char** argv);
int RunHostile(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "echo") == 0) return RunIpcPeer(argv[2], false);
  if (argc >= 3 && strcmp(argv[1], "hang") == 0) return RunIpcPeer(argv[2], true);
  if (argc >= 2 && strcmp(argv[1], "link") == 0) return RunRecorder(argc, argv);
  if (argc >= 4 && strcmp(argv[1], "answer") == 0) return RunAnswering(argc, argv);
  if (argc >= 5 && strcmp(argv[1], "churn") == 0) return RunChurn(argc, argv);
  if (argc >= 3) return RunHostile(argc, argv);
  return 2;
}

// ============================================================================================
// Recorder
// ============================================================================================
// The recorder's own copy of the shared layout and the command codes, kept apart from the
// console's headers so that a layout mistake on either side shows up in the tests.
namespace {

enum RecorderCommand : int32_t {
  CMD_CREATE = 100, CMD_CLOSE = 102, CMD_IS_ACTIVE = 108, CMD_GET_BUFFER_SETUP = 126, CMD_GET_VERSION = 128,
  CMD_IMPORT = 130, CMD_EXPORT = 140, CMD_RECALL_SCENE = 152, CMD_QUERY_INPUT_CHANNELS = 200,
  CMD_QUERY_OUTPUT_CHANNELS = 202, CMD_QUERY_INPUT_NAME = 204, CMD_QUERY_OUTPUT_NAME = 206,
  CMD_PLAY_STARTED = 236, CMD_PLAY_STOPPED = 238, CMD_RECORD_STARTED = 240, CMD_RECORD_STOPPED = 242,
};

struct SharedHeader {
  int32_t result0, result1, returnCount, outputCount, labelCount, labelLength;
  char unused24[8];
  char text[256];
  uint64_t linkedWindow;
  int32_t recordMap[128], linkInputMap[128], linkOutputMap[128];
  uint32_t recordAreaOffset[128], linkInputAreaOffset[128], linkOutputAreaOffset[128];
  uint32_t recording, playing, recordPos, unused3380, playFillPos, playPos, recordRingSize, playRingSize;
  char unused3400[4096 - 3400];
};
static_assert(sizeof(SharedHeader) == 4096 && offsetof(SharedHeader, linkedWindow) == 288 &&
              offsetof(SharedHeader, recordMap) == 296 && offsetof(SharedHeader, recording) == 3368 &&
              offsetof(SharedHeader, playRingSize) == 3396);

struct Frame {
  int32_t left, right;
};

constexpr int32_t kChannels = 24;                     // areas: 24 record, 36 link input, 12 link output
constexpr uint32_t kAreaBytes = 0x30000;
constexpr uint32_t kMappingBytes = 4096 + 72 * kAreaBytes;
constexpr int32_t kInputChannels = 8, kOutputChannels = 4;  // what the recorder answers about itself
constexpr uint32_t kToneBlocks = 16;
constexpr DWORD kSendTimeoutMs = 3000, kWaitMs = 3000;

HWND gConsole = nullptr;
UINT gLinkMessage = 0;
SharedHeader* gHeader = nullptr;
char* gBase = nullptr;
FILE* gReport = nullptr;
int gFailures = 0, gQueries = 0;
bool gClosed = false;

void Report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  vfprintf(gReport, fmt, args);
  va_end(args);
  fputc('\n', gReport);
  fflush(gReport);
}

void Fail(const char* what) {
  ++gFailures;
  Report("FAIL %s", what);
}

// The console's commands to the recorder: answers go into the header, as the console reads them.
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != gLinkMessage || gLinkMessage == 0) return DefWindowProc(hwnd, msg, wParam, lParam);
  const int32_t arg = (int32_t)lParam;
  switch ((int32_t)wParam) {
    case CMD_CLOSE: gClosed = true; return 0;
    case CMD_QUERY_INPUT_CHANNELS: ++gQueries; if (gHeader) gHeader->result0 = kInputChannels; return 0;
    case CMD_QUERY_OUTPUT_CHANNELS: ++gQueries; if (gHeader) gHeader->result0 = kOutputChannels; return 0;
    case CMD_QUERY_INPUT_NAME:
    case CMD_QUERY_OUTPUT_NAME: {
      ++gQueries;
      if (!gHeader) return 0;
      const bool input = (int32_t)wParam == CMD_QUERY_INPUT_NAME;
      gHeader->text[0] = 0;
      if (arg >= 0 && arg < (input ? kInputChannels : kOutputChannels))
        snprintf(gHeader->text, sizeof gHeader->text, "%s %d", input ? "Rec In" : "Rec Out", arg + 1);
      return 0;
    }
    default: return 0;
  }
}

// Serves the console's commands for about a millisecond.
void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  Sleep(1);
}

int32_t Send(int32_t command, int32_t argument) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeout(gConsole, gLinkMessage, (WPARAM)command, (LPARAM)argument, SMTO_NORMAL, kSendTimeoutMs,
                          &answer)) {
    char what[64];
    snprintf(what, sizeof what, "no answer to command %d", command);
    Fail(what);
    return INT32_MIN;
  }
  return (int32_t)answer;
}

// An area the console placed at `offset`, checked against the mapping before use.
template <typename T>
T* Area(uint32_t offset) {
  if (offset < 4096 || offset > kMappingBytes - kAreaBytes) return nullptr;
  return reinterpret_cast<T*>(gBase + offset);
}

template <typename T>
T Load(const T& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
template <typename T>
void Store(T& word, T value) { __atomic_store_n(&word, value, __ATOMIC_RELEASE); }

Frame ToneFrame(uint32_t i) {
  const double phase = 2.0 * 3.14159265358979 * 997.0 * i / 44100.0 + 0.3;  // never 0 at frame 0
  const int32_t v = (int32_t)std::lround(0x300000 * std::sin(phase));
  return Frame{v, -v / 2};
}

void Export() {
  const int32_t r = Send(CMD_EXPORT, 0);
  Report("export %d %d %d %d %d %d %d", r, gHeader->result0, gHeader->result1, gHeader->returnCount,
         gHeader->outputCount, gHeader->labelCount, gHeader->labelLength);
  const int32_t* pairs = Area<int32_t>(gHeader->linkOutputAreaOffset[0]);
  const char* labels = Area<char>(gHeader->recordAreaOffset[2]);
  if (!pairs || !labels) return Fail("export areas");
  std::string list = "pairs";
  for (int i = 0; i < 256 && pairs[2 * i] != -1; ++i)
    list += " " + std::to_string(pairs[2 * i]) + ":" + std::to_string(pairs[2 * i + 1]);
  Report("%s", list.c_str());
  Report("label2 %.23s", labels + 2 * 24);
}

// Recorder slot 3 (an input) takes a label and moves to the first strip.
void Import() {
  int32_t* pairs = Area<int32_t>(gHeader->linkOutputAreaOffset[0]);
  int32_t* rows = Area<int32_t>(gHeader->recordAreaOffset[0]);
  char* labels = Area<char>(gHeader->recordAreaOffset[2]);
  int32_t* order = Area<int32_t>(gHeader->recordAreaOffset[4]);
  if (!pairs || !rows || !labels || !order) return Fail("import areas");
  gHeader->result1 = 120, gHeader->returnCount = 6, gHeader->outputCount = 24;
  gHeader->labelCount = 156, gHeader->labelLength = 24;
  const int32_t list[] = {0, 3, -1, -1};
  memcpy(pairs, list, sizeof list);
  memset(rows, 0, 150 * 120 * 4);
  rows[3 * 120 + 0] = 55;  // any source: the console makes it this recorder's input 4
  memset(labels, 0, 156 * 24);
  strcpy(labels + 3 * 24, "From Rec");
  for (int i = 0; i < 150; ++i) order[i] = i;
  order[0] = 3, order[3] = 0;
  Report("import %d", Send(CMD_IMPORT, 0));
}

// Plays a tone into link input area 3 (recorder input 1) and records FOH input 1 into record
// area 1, then looks for the whole tone, block-aligned, in what came back.
void PlayAndRecord() {
  Send(CMD_GET_BUFFER_SETUP, 0);
  const int32_t frames = gHeader->result1;
  Report("frames %d", frames);
  if (frames <= 0 || frames > 4096) return Fail("block size");
  const uint32_t block = (uint32_t)frames * 8, toneFrames = kToneBlocks * (uint32_t)frames;
  Frame* play = Area<Frame>(gHeader->linkInputAreaOffset[3]);
  Frame* rec = Area<Frame>(gHeader->recordAreaOffset[1]);
  if (!play || !rec || kToneBlocks * block > kAreaBytes / 2) return Fail("audio areas");
  for (uint32_t i = 0; i < toneFrames; ++i) play[i] = ToneFrame(i);
  gHeader->linkInputMap[0] = 3;
  gHeader->recordMap[0] = 1;
  Store(gHeader->recording, 1u);
  Store(gHeader->playing, 1u);
  Send(CMD_PLAY_STARTED, 0);
  Send(CMD_RECORD_STARTED, 0);
  Store(gHeader->playFillPos, kToneBlocks * block);  // the console may play from here on

  // Done when everything is played and two more blocks are recorded behind it.
  const DWORD start = GetTickCount();
  while (!(Load(gHeader->playPos) == kToneBlocks * block && Load(gHeader->recordPos) >= (kToneBlocks + 2) * block)) {
    if (GetTickCount() - start > kWaitMs) {
      Report("positions play %u record %u", Load(gHeader->playPos), Load(gHeader->recordPos));
      return Fail("tone not played");
    }
    Pump();
  }
  Store(gHeader->recording, 0u);
  Store(gHeader->playing, 0u);
  Send(CMD_RECORD_STOPPED, 0);
  Send(CMD_PLAY_STOPPED, 0);

  const uint32_t recorded = Load(gHeader->recordPos) / 8;
  const Frame first = ToneFrame(0);
  for (uint32_t at = 0; at + toneFrames <= recorded; at += (uint32_t)frames) {
    if (rec[at].left != first.left || rec[at].right != first.right) continue;
    uint32_t i = 0;
    while (i < toneFrames && rec[at + i].left == ToneFrame(i).left && rec[at + i].right == ToneFrame(i).right) ++i;
    Report("tone %u of %u frames", i, toneFrames);
    if (i != toneFrames) Fail("tone changed on its way");
    return;
  }
  Fail("tone not recorded");
}

}  // namespace

// The recorder: asks the console at CONSOLE-HWND for the link, writes its window into it, runs
// export, import, a played and recorded tone and a scene recall, answers the console's queries
// until the console closes the link, and writes what it saw to REPORT-FILE, one line per step.
// MAPPING names the link's mapping when it is not the usual "KuvSharedMemMapName".
// Exit code 0 when every check of its own passed.
int RunRecorder(int argc, char** argv) {
  if (argc < 4) return 2;
  gReport = fopen(argv[3], "w");
  if (!gReport) return 3;
  gConsole = (HWND)(uintptr_t)strtoull(argv[2], nullptr, 0);
  gLinkMessage = RegisterWindowMessage("KuvExecuteFunction");
  HWND self = MakeWindow("KuvRecorderPeer", RecorderProc);

  Report("create %d", Send(CMD_CREATE, kChannels));
  HANDLE section = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, argc >= 5 ? argv[4] : "KuvSharedMemMapName");
  gBase = section ? static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
  if (!gBase) {
    Fail("mapping");
    fclose(gReport);
    return 1;
  }
  gHeader = reinterpret_cast<SharedHeader*>(gBase);
  Store(gHeader->linkedWindow, (uint64_t)(uintptr_t)self);
  Report("active %d", Send(CMD_IS_ACTIVE, 0));
  Report("version %d", Send(CMD_GET_VERSION, 0));
  Export();
  Import();
  PlayAndRecord();
  strcpy(gHeader->text, "Act Two");
  Report("scene %d", Send(CMD_RECALL_SCENE, 0));

  const DWORD start = GetTickCount();
  while (!gClosed && GetTickCount() - start < kWaitMs) Pump();
  for (int i = 0; i < 20; ++i) Pump();  // the answer to the close is still on its way out
  Report("queries %d", gQueries);
  Report("closed %d", gClosed ? 1 : 0);
  gHeader = nullptr;
  UnmapViewOfFile(gBase);
  CloseHandle(section);
  fclose(gReport);
  return gFailures == 0 ? 0 : 1;
}

// The recorder as a source of channels only: asks for the link, writes its window into it and
// answers the console's queries (8 inputs, 4 outputs, named "Rec In n" / "Rec Out n") until the
// console closes the link or 20 seconds pass. Reports "linked", then "queries N" and "closed".
int RunAnswering(int argc, char** argv) {
  gReport = fopen(argv[3], "w");
  if (!gReport) return 3;
  gConsole = (HWND)(uintptr_t)strtoull(argv[2], nullptr, 0);
  gLinkMessage = RegisterWindowMessage("KuvExecuteFunction");
  HWND self = MakeWindow("KuvRecorderPeer", RecorderProc);
  if (Send(CMD_CREATE, kChannels) != 0) Fail("create");
  HANDLE section = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, argc >= 5 ? argv[4] : "KuvSharedMemMapName");
  gBase = section ? static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
  if (!gBase) {
    Fail("mapping");
    fclose(gReport);
    return 1;
  }
  gHeader = reinterpret_cast<SharedHeader*>(gBase);
  Store(gHeader->linkedWindow, (uint64_t)(uintptr_t)self);
  Report("linked");
  const DWORD start = GetTickCount();
  while (!gClosed && GetTickCount() - start < 20000) Pump();
  for (int i = 0; i < 20; ++i) Pump();
  Report("queries %d", gQueries);
  Report("closed %d", gClosed ? 1 : 0);
  gHeader = nullptr;
  UnmapViewOfFile(gBase);
  CloseHandle(section);
  fclose(gReport);
  return gFailures == 0 ? 0 : 1;
}

// A recorder that quits and restarts mid-recording, over and over for MS milliseconds: create the
// link, map it, record every record area and play every link area, wait a moment, close. The
// console's engine copies all the while. Reports the number of cycles; exit code 0 when every
// create and close was answered.
int RunChurn(int argc, char** argv) {
  gReport = fopen(argv[4], "w");
  if (!gReport) return 3;
  gConsole = (HWND)(uintptr_t)strtoull(argv[2], nullptr, 0);
  const DWORD ms = (DWORD)strtoul(argv[3], nullptr, 0);
  const char* name = argc >= 6 ? argv[5] : "KuvSharedMemMapName";
  gLinkMessage = RegisterWindowMessage("KuvExecuteFunction");
  HWND self = MakeWindow("KuvRecorderPeer", RecorderProc);
  const DWORD start = GetTickCount();
  uint32_t seed = 12345;
  int cycles = 0;
  while (GetTickCount() - start < ms && gFailures == 0) {
    if (Send(CMD_CREATE, kChannels) != 0) {
      Fail("create refused");
      break;
    }
    HANDLE section = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name);
    gBase = section ? static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (!gBase) {
      Fail("mapping");
      break;
    }
    gHeader = reinterpret_cast<SharedHeader*>(gBase);
    Store(gHeader->linkedWindow, (uint64_t)(uintptr_t)self);
    for (int i = 0; i < 128; ++i) {
      gHeader->recordMap[i] = i % 24;
      gHeader->linkInputMap[i] = i % 36;
      gHeader->linkOutputMap[i] = i % 12;
    }
    Store(gHeader->playFillPos, 0xFFFFFFF0u);  // never reached: the console plays every block
    Store(gHeader->recording, 1u);
    Store(gHeader->playing, 1u);
    seed = seed * 1664525u + 1013904223u;
    const DWORD hold = (seed >> 24) % 3;  // 0-2 ms with the engine copying
    const DWORD held = GetTickCount();
    do Pump(); while (GetTickCount() - held < hold);
    if (Send(CMD_CLOSE, 0) != 0) Fail("close refused");
    gHeader = nullptr;
    UnmapViewOfFile(gBase);
    CloseHandle(section);
    ++cycles;
  }
  Report("cycles %d", cycles);
  fclose(gReport);
  return gFailures == 0 ? 0 : 1;
}

// ============================================================================================
// Hostile peers
// ============================================================================================
namespace {

// Truncates every memory file it can reach in /proc/PID/fd; the number that gave way.
int ShrinkMemoryFiles(const std::string& pid) {
  int shrunk = 0;
  const std::string dir = "/proc/" + pid + "/fd";
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    char target[512];
    const std::string link = dir + "/" + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (strncmp(target, "/memfd:", 7) != 0 && strncmp(target, "/dev/shm/", 9) != 0) continue;
    const int fd = open(link.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, 4096) == 0) ++shrunk;
    if (fd >= 0) close(fd);
  }
  closedir(d);
  return shrunk;
}

// The places a console's local socket has been found at: its user's private folder, and the
// abstract name of older builds.
int ConnectToConsole(HWND console) {
  const uint32_t prefix = (uint32_t)(uintptr_t)console >> 22;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime && runtime[0] == '/' ? std::string(runtime) + "/kuv64"
                                                          : "/tmp/kuv64-" + std::to_string(getuid());
  for (int form = 0; form < 2; ++form) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    socklen_t len;
    if (form == 0) {
      const std::string path = folder + "/wnd-" + std::to_string(prefix);
      snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
      len = (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    } else {
      const int n = snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "kuv64-wnd-%u", prefix);
      len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + n);
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, (sockaddr*)&a, len) == 0) return fd;
    if (fd >= 0) close(fd);
  }
  return -1;
}

}  // namespace

int RunHostile(int argc, char** argv) {
  const std::string mode = argv[1];
  if (mode == "channel") {
    FILE* f = fopen(argv[2], "w");
    if (!f) return 3;
    char why[300] = "";
    const BOOL ready = KuvLocalChannelReady(why, sizeof why);
    fprintf(f, "ready %d%s%s\n", ready ? 1 : 0, why[0] ? " " : "", why);
    fclose(f);
    return 0;
  }
  if (argc < 4) return 2;
  gConsole = (HWND)(uintptr_t)strtoull(argv[2], nullptr, 0);
  gLinkMessage = RegisterWindowMessage("KuvExecuteFunction");
  if (mode == "idle") {
    const int count = atoi(argv[3]);
    const DWORD ms = argc >= 5 ? (DWORD)strtoul(argv[4], nullptr, 0) : 3000;
    std::vector<int> held;
    for (int i = 0; i < count; ++i)
      if (const int fd = ConnectToConsole(gConsole); fd >= 0) held.push_back(fd);
    printf("idle %zu\n", held.size());
    fflush(stdout);
    Sleep(ms);
    for (int fd : held) close(fd);
    return held.empty() ? 1 : 0;
  }
  if (mode == "flood") {
    // Requests under names the console never registered, for a window of the console's that is
    // not there: none of them may take room in the console's table of names.
    const int count = atoi(argv[3]);
    const HWND nowhere = (HWND)(uintptr_t)(((uintptr_t)gConsole & ~(uintptr_t)0x3FFFFF) | 0x3FFFFE);
    int sent = 0;
    for (int i = 0; i < count; ++i) {
      char name[64];
      snprintf(name, sizeof name, "KuvFlood-%d-%d", (int)getpid(), i);
      const UINT id = RegisterWindowMessage(name);
      if (id == 0) break;
      DWORD_PTR r = 0;
      SendMessageTimeout(nowhere, id, 0, 0, SMTO_NORMAL, 1000, &r);
      ++sent;
    }
    printf("flood %d\n", sent);
    return sent > 0 ? 0 : 1;
  }
  if (mode == "shrink" && argc >= 5) {
    // A recorder that creates the link, asks the console to record and play, and then cuts the
    // memory short under it, through every descriptor it can reach.
    gReport = fopen(argv[4], "w");
    if (!gReport) return 3;
    const char* name = argc >= 6 ? argv[5] : "KuvSharedMemMapName";
    if (Send(CMD_CREATE, kChannels) != 0) Fail("create refused");
    HANDLE section = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name);
    gBase = section ? static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (!gBase) {
      Fail("mapping");
      fclose(gReport);
      return 1;
    }
    gHeader = reinterpret_cast<SharedHeader*>(gBase);
    for (int i = 0; i < 128; ++i) {
      gHeader->recordMap[i] = 20 + i % 4;       // the last areas: beyond what a cut leaves
      gHeader->linkInputMap[i] = 32 + i % 4;
    }
    Store(gHeader->playFillPos, 0xFFFFFFF0u);
    Store(gHeader->recording, 1u);
    Store(gHeader->playing, 1u);
    int shrunk = ShrinkMemoryFiles("self") + ShrinkMemoryFiles(argv[3]);
    const std::string old = "/kuv-" + std::to_string(getuid()) + "-" + name;  // where older builds kept it
    if (const int fd = shm_open(old.c_str(), O_RDWR, 0); fd >= 0) {
      if (ftruncate(fd, 4096) == 0) ++shrunk;
      close(fd);
    }
    Report("shrunk %d", shrunk);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 500) Pump();  // the console's engine copies meanwhile
    Report("close %d", Send(CMD_CLOSE, 0));
    UnmapViewOfFile(gBase);
    CloseHandle(section);
    fclose(gReport);
    return gFailures == 0 ? 0 : 1;
  }
  return 2;
}
