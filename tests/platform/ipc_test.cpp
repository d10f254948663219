// Between processes: named shared-memory sections private to the user, window handles that
// name one window on the machine, and registered messages sent to another process's window,
// against a real peer process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <fstream>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "win32.h"

namespace fs = std::filesystem;

namespace {

std::string UniqueName(const char* base) {
  return std::string(base) + "-" + std::to_string(std::random_device{}());
}

// The user's private folder of the local channel, as the layer picks it.
fs::path PrivateFolder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  return runtime && runtime[0] == '/' ? fs::path(runtime) / "kuv64" : fs::path("/tmp/kuv64-" + std::to_string(getuid()));
}

// The name of a section in the private folder, by its encoded name.
fs::path NameOf(const std::string& encoded) { return PrivateFolder() / ("map-" + encoded); }

// This process's descriptor of the memory file behind a section, -1 when none is open.
int MemoryFileOf(const std::string& encoded) {
  for (auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(e.path(), ec).string();
    if (target == "/memfd:kuv-" + encoded + " (deleted)") return std::stoi(e.path().filename().string());
  }
  return -1;
}

TEST(FileMapping, NamedSectionsShareTheirMemoryAndDisappearWithTheirCreator) {
  const std::string name = UniqueName("KuvSectionTest");
  SetLastError(0);
  HANDLE a = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT | SEC_NOCACHE, 0, 8192,
                               name.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE b = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_NE(b, nullptr);
  auto* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
  auto* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(va && vb);
  strcpy(va + 8000, "shared");
  EXPECT_STREQ(vb + 8000, "shared");
  EXPECT_TRUE(fs::exists(NameOf(name)));
  EXPECT_EQ((fs::status(PrivateFolder()).permissions() & fs::perms::all), fs::perms::owner_all);
  char why[200] = "unset";
  EXPECT_TRUE(KuvLocalChannelReady(why, sizeof why));
  EXPECT_STREQ(why, "");

  // Nobody can cut the memory short under a view: a view never faults.
  const int fd = MemoryFileOf(name);
  ASSERT_GE(fd, 0);
  EXPECT_NE(ftruncate(fd, 0), 0);
  EXPECT_EQ(errno, EPERM);
  EXPECT_STREQ(vb + 8000, "shared");

  HANDLE again = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(again));

  EXPECT_TRUE(CloseHandle(a));  // the creator's handle: the name goes, the views stay
  EXPECT_STREQ(vb + 8000, "shared");
  EXPECT_FALSE(fs::exists(NameOf(name)));
  SetLastError(0);
  EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(UnmapViewOfFile(va));
  EXPECT_TRUE(UnmapViewOfFile(vb));
  EXPECT_FALSE(UnmapViewOfFile(vb));  // twice: refused
  EXPECT_TRUE(CloseHandle(b));
  EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 0), nullptr);  // closed handle
}

TEST(FileMapping, BadRequestsAndNamesAreRefused) {
  const std::string name = UniqueName("KuvSectionBad");
  struct Case {
    HANDLE file;
    DWORD protect, size;
    const char* name;
  } cases[] = {
      {nullptr, PAGE_READWRITE, 4096, name.c_str()},                     // a file, not the paging file
      {INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, name.c_str()},           // empty
      {INVALID_HANDLE_VALUE, 0x40, 4096, name.c_str()},                  // executable
      {INVALID_HANDLE_VALUE, PAGE_READWRITE, 4096, ""},                  // no name
      {INVALID_HANDLE_VALUE, PAGE_READWRITE, 4096, nullptr},
  };
  for (auto& c : cases) EXPECT_EQ(CreateFileMapping(c.file, nullptr, c.protect, 0, c.size, c.name), nullptr);
  EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, std::string(300, 'x').c_str()),
            nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE);

  // Names never become paths: separators and dots stay inside the one object's name.
  const std::string pathy = "../" + name + "/x";
  HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, pathy.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(fs::exists(NameOf("%2E%2E%2F" + name + "%2Fx")));
  // Views beyond the section or off the page grid are refused; a read-only handle maps no writes.
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(MapViewOfFile(h, FILE_MAP_READ, 0, 0, 8192), nullptr);
  HANDLE ro = OpenFileMapping(FILE_MAP_READ, FALSE, pathy.c_str());
  ASSERT_NE(ro, nullptr);
  EXPECT_EQ(MapViewOfFile(ro, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(ro);

  CloseHandle(h);
}

// Another user cannot take the channel's names: the old predictable ones (an abstract socket for
// every window prefix, a shared-memory object of a section's name) are of no use to a squatter,
// and a private folder another user made is refused, visibly.
TEST(LocalChannel, NamesAnotherUserCouldTakeDoNotDenyTheChannel) {
  std::vector<int> squats;
  for (int prefix = 1; prefix < 1024; ++prefix) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const int n = snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "kuv64-wnd-%d", prefix);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(fd, (sockaddr*)&a, (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + n)) == 0) {
      squats.push_back(fd);
    } else {
      close(fd);
    }
  }
  const std::string name = UniqueName("KuvSquatted");
  const std::string object = "/dev/shm/kuv-" + std::to_string(getuid()) + "-" + name;
  { std::ofstream(object) << "x"; }
  if (getuid() == 0) {
    EXPECT_EQ(chown(object.c_str(), 4242, 4242), 0);
  }
  chmod(object.c_str(), 0600);

  const fs::path report = fs::temp_directory_path() / (name + ".txt");
  auto channel = [&](const char* runtime) {
    std::string line = std::string("\"") + KUV_RECORDER_PEER + "\" channel \"" + report.string() + "\"";
    const char* saved = getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    if (runtime) setenv("XDG_RUNTIME_DIR", runtime, 1);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    EXPECT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    if (runtime && saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    if (runtime && !saved) unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), (DWORD)WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    std::ifstream in(report);
    std::string text;
    std::getline(in, text);
    return text;
  };
  EXPECT_EQ(channel(nullptr), "ready 1");
  HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  EXPECT_NE(h, nullptr);
  CloseHandle(h);
  for (int fd : squats) close(fd);
  fs::remove(object);

  // A runtime folder whose "kuv64" another user made first.
  const fs::path runtime = fs::temp_directory_path() / UniqueName("kuvrt");
  fs::create_directories(runtime / "kuv64");
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  if (getuid() == 0) {
    EXPECT_EQ(chown((runtime / "kuv64").c_str(), 4242, 4242), 0);
  } else {
    fs::permissions(runtime / "kuv64", fs::perms::all, fs::perm_options::replace);  // open to others
  }
  const std::string text = channel(runtime.c_str());
  EXPECT_EQ(text, "ready 0 The Folder " + (runtime / "kuv64").string() + " Belongs To Another User Or Is Open To Others.");
  fs::remove_all(runtime);
  fs::remove(report);
}

// ============================================================================================
// Messages to another process
// ============================================================================================
UINT gIpcMessage = 0;

LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == gIpcMessage) return (LRESULT)(wParam * 10 + lParam);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class PeerFixture : public ::testing::Test {
 protected:
  void Start(const char* mode) {
    name = UniqueName("KuvIpcPeer");
    section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    ASSERT_NE(section, nullptr);
    shared = static_cast<volatile uint32_t*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
    gIpcMessage = RegisterWindowMessage("KuvIpcTest");
    WNDCLASS wc = {};
    wc.lpfnWndProc = TestProc;
    wc.lpszClassName = "KuvIpcTestWindow";
    RegisterClass(&wc);
    self = CreateWindow("KuvIpcTestWindow", "test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    shared[1] = (uint32_t)(uintptr_t)self;
    std::string line = std::string("\"") + KUV_RECORDER_PEER + "\" " + mode + " " + name;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    for (int i = 0; i < 1000 && shared[0] == 0; ++i) Sleep(5);
    peer = (HWND)(uintptr_t)shared[0];
    ASSERT_NE(peer, nullptr);
  }
  void TearDown() override {
    if (pi.hProcess) {
      TerminateProcess(pi.hProcess, 0);
      WaitForSingleObject(pi.hProcess, 5000);
      CloseHandle(pi.hProcess);
    }
    if (self) DestroyWindow(self);
    if (shared) UnmapViewOfFile((void*)shared);
    if (section) CloseHandle(section);
  }
  std::string name;
  HANDLE section = nullptr;
  volatile uint32_t* shared = nullptr;
  HWND self = nullptr, peer = nullptr;
  PROCESS_INFORMATION pi = {};
};

TEST_F(PeerFixture, RegisteredMessagesReachAWindowOfAnotherProcessAndReturnItsAnswer) {
  Start("echo");
  EXPECT_STREQ((const char*)shared + 64, "written by the peer");
  // The peer's handle is not a window of this process, and not mistaken for one.
  EXPECT_FALSE(IsWindow(peer));
  EXPECT_NE(peer, self);
  EXPECT_EQ(SendMessage(peer, gIpcMessage, 1, 21), 42);
  DWORD_PTR r = 0;
  EXPECT_EQ(SendMessageTimeout(peer, gIpcMessage, 1, -8, SMTO_NORMAL, 2000, &r), 1);
  EXPECT_EQ((LRESULT)r, -16);
  // The peer answers by sending back to this thread while it waits: the wait serves it.
  EXPECT_EQ(SendMessage(peer, gIpcMessage, 2, 3), 54);
  // Only registered messages cross; a private message to a foreign handle fails.
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(peer, WM_USER + 1, 0, 0, SMTO_NORMAL, 500, &r), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
  // A stale handle of the peer's prefix fails at once.
  HWND stale = (HWND)(uintptr_t)((uintptr_t)peer ^ 0x3FFF);
  EXPECT_EQ(SendMessageTimeout(stale, gIpcMessage, 1, 1, SMTO_NORMAL, 2000, &r), 0);

  EXPECT_EQ(SendMessage(peer, gIpcMessage, 3, 0), 7);  // quits
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), (DWORD)WAIT_OBJECT_0);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeout(peer, gIpcMessage, 1, 1, SMTO_NORMAL, 3000, &r), 0);  // gone
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
}

TEST_F(PeerFixture, APeerThatNeverAnswersFailsAfterTheTimeout) {
  Start("hang");
  DWORD_PTR r = 0;
  const auto t0 = std::chrono::steady_clock::now();
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeout(peer, gIpcMessage, 1, 1, SMTO_NORMAL, 200, &r), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TIMEOUT);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(150));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

}  // namespace
