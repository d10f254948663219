// The built program on a virtual X server as a network host: host mode is switched on from the
// Options menu, two remote consoles played by peer programs prove the network key, one moves
// FOH input 1's fader, the console applies it and tells the other, and the title strip shows the
// host's network status.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "ui_fixture.h"
#include "win32_sockets.h"

namespace {
namespace fs = std::filesystem;

class NetworkOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir_ = fs::temp_directory_path() / ("kuv_net_on_x_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Configuration");
    display_ = ":" + std::to_string(100 + (getpid() % 800) * 10 + 5);
  }
  void TearDown() override {
    for (pid_t p : peers_) kill(p, SIGKILL);
    if (program_ > 0) kill(program_, SIGKILL);
    if (server_ > 0) kill(server_, SIGTERM);
    fs::remove_all(dir_);
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  pid_t Spawn(const std::string& command) {
    const std::string pidFile = (dir_ / "pid").string();
    const std::string line = "cd '" + dir_.string() + "' && DISPLAY=" + display_ + " " + command +
                             " > /dev/null 2>&1 & echo $! > '" + pidFile + "'";
    if (std::system(line.c_str()) != 0) return -1;
    pid_t pid = -1;
    std::ifstream(pidFile) >> pid;
    return pid;
  }
  int Run(const std::string& command) {
    return std::system(("DISPLAY=" + display_ + " " + command + " > /dev/null 2>&1").c_str());
  }
  static int FreePort() {
    WSADATA d;
    WSAStartup(MAKEWORD(1, 1), &d);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at);
    int size = sizeof at;
    getsockname(s, reinterpret_cast<sockaddr*>(&at), &size);
    closesocket(s);
    WSACleanup();
    return ntohs(at.sin_port);
  }
  void WriteProgramFolder() {
    for (const char* name : {"KUV64", "KUV64_Graphics.dll"})
      fs::copy_file(fs::path(KUV_PROGRAM_DIR) / name, dir_ / name);
    SetDefaultPreferences();
    port_ = FreePort();
    gPrefs.tcpPort = port_;
    {
      std::ofstream out(dir_ / "KUV64.prf", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    }
    SetDefaultPreferences();
    UserRightsList list;
    DefaultUserRightsList(list);
    std::snprintf(list.names[1], USER_RIGHTS_NAME_BYTES, "desk-a");
    std::snprintf(list.names[2], USER_RIGHTS_NAME_BYTES, "desk-b");
    list.rights[1] = list.rights[2] = UR_FOH;
    uint8_t image[USER_RIGHTS_FILE_BYTES];
    UserRightsImage(list, image);
    std::ofstream(dir_ / "Configuration" / "ComputerUR-List.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(image), sizeof image);
  }
  int StartPeer(const std::string& script) {
    const int n = static_cast<int>(peers_.size());
    const std::string scriptFile = (dir_ / ("script-" + std::to_string(n))).string();
    std::ofstream(scriptFile) << script;
    std::ofstream(Report(n)).close();
    peers_.push_back(Spawn(std::string("'") + KUV_REMOTE_PEER + "' " + std::to_string(port_) + " '" +
                           (dir_ / "Configuration" / kNetworkKeyFile).string() + "' '" + scriptFile + "' '" + Report(n) +
                           "'"));
    return n;
  }
  std::string Report(int n) const { return (dir_ / ("report-" + std::to_string(n))).string(); }
  std::string ReportOf(int n) const {
    std::ifstream in(Report(n));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool ReportHas(int n, const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (ReportOf(n).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WindowNamed(const char* name) {
    for (int i = 0; i < 100; ++i) {
      if (Run(std::string("xdotool search --name '") + name + "'") == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The top strip of the screen, where the main window's title strip is.
  std::vector<DWORD> TitleStrip() {
    const std::string file = (dir_ / "shot.raw").string();
    if (Run(std::string("'") + KUV_XSHOT + "' 0 0 1280 40 '" + file + "'") != 0) return {};
    std::ifstream in(file, std::ios::binary);
    std::vector<DWORD> pixels(1280 * 40);
    in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 4));
    return in ? pixels : std::vector<DWORD>{};
  }

  fs::path dir_;
  std::string display_;
  int port_ = 0;
  pid_t program_ = -1, server_ = -1;
  std::vector<pid_t> peers_;
};

std::string Hex32(int32_t v) {
  char b[12];
  const uint32_t u = static_cast<uint32_t>(v);
  std::snprintf(b, sizeof b, "%02X%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF, u >> 24);
  return b;
}

TEST_F(NetworkOnXTest, HostModeFromTheMenuServesProvenRemotes) {
  WriteProgramFolder();
  server_ = Spawn("Xvfb " + display_ + " -screen 0 1280x1024x24 -nolisten tcp");
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    up = Run("xwininfo -root") == 0;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(up) << "the virtual X server did not start";
  program_ = Spawn("env KUV_DISPLAY=x11 KUV_VIRTUAL_DEVICES=2 KUV_MIDI_SEQ=0 ./KUV64");
  ASSERT_GT(program_, 0);
  ASSERT_TRUE(WindowNamed("^KUV$")) << "the program did not come up";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const std::vector<DWORD> standalone = TitleStrip();
  ASSERT_FALSE(standalone.empty());

  // Options / Activate TCP/IP Host/Master Mode: the ninth entry (the menu opens on its first).
  // Keys that a busy server lost are sent again; the key file tells that the command ran.
  const fs::path key = dir_ / "Configuration" / kNetworkKeyFile;
  bool keyMade = false;
  for (int attempt = 0; attempt < 3 && !keyMade; ++attempt) {
    if (attempt > 0) Run("xdotool key Escape Escape");
    ASSERT_EQ(Run("xdotool key alt+o"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(Run("xdotool key Down Down Down Down Down Down Down Down Return"), 0);
    for (int i = 0; i < 80 && !keyMade; ++i) {
      keyMade = fs::exists(key) && fs::file_size(key) == NET_KEY_BYTES;
      if (!keyMade) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(keyMade) << "host mode made no network key";
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string join = "connect\nhello NAME\nexpect-hello\nproof\nints 30700\nexpect 40700\nints 30302\n";
  auto named = [&](const char* name) {
    std::string s = join;
    s.replace(s.find("NAME"), 4, name);
    return s;
  };
  const int watcher = StartPeer(named("desk-b") + "expect 40400\n");
  ASSERT_TRUE(ReportHas(watcher, "got 40700 4 " + Hex32(UR_FOH))) << ReportOf(watcher);
  const int mover = StartPeer(named("desk-a") + "ints 30400 0 0 " + std::to_string(CP_IN_FADER) + " 300\ndrain 500\n");
  ASSERT_TRUE(ReportHas(mover, "done")) << ReportOf(mover);
  ASSERT_TRUE(ReportHas(watcher, "done")) << ReportOf(watcher);
  EXPECT_NE(ReportOf(watcher).find("got 40400 16 " + Hex32(0) + Hex32(0) + Hex32(CP_IN_FADER) + Hex32(300)),
            std::string::npos)
      << "the console did not apply and tell the fader move\n" << ReportOf(watcher);
  EXPECT_EQ(ReportOf(mover).find("frame 40400"), std::string::npos) << "the move came back to its sender";

  // A remote without the key is closed and changes nothing.
  const std::string wrong = (dir_ / "wrong.key").string();
  std::ofstream(wrong, std::ios::binary) << std::string(32, 'w');
  peers_.push_back(Spawn(std::string("'") + KUV_REMOTE_PEER + "' " + std::to_string(port_) + " '" + wrong + "' '" +
                         (dir_ / "script-1").string() + "' '" + Report(2) + "'"));
  ASSERT_TRUE(ReportHas(2, "done")) << ReportOf(2);
  EXPECT_NE(ReportOf(2).find("hello-bad"), std::string::npos) << ReportOf(2);
  EXPECT_EQ(ReportOf(2).find("got 40700"), std::string::npos) << ReportOf(2);

  // The title strip now shows the host's status and the lit network lamp.
  std::vector<DWORD> hosting;
  for (int i = 0; i < 50; ++i) {
    hosting = TitleStrip();
    if (!hosting.empty() && hosting != standalone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(hosting, standalone) << "the title strip shows no network status";
}

}  // namespace
