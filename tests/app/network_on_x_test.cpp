// The built program on a virtual X server as a network host: host mode is switched on from the
// Options menu, two remote consoles played by peer programs prove the network key, one moves
// FOH input 1's fader, the console applies it and tells the other, and the title strip shows the
// host's network status.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "free_port.h"
#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "ui_fixture.h"
#include "x_program.h"
#include "win32_sockets.h"

namespace {
namespace fs = std::filesystem;

class NetworkOnXTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    x_ = std::make_unique<XProgram>("kuv_net_on_x");
    fs::create_directories(x_->Dir() / "Configuration");
  }
  void TearDown() override {
    x_.reset();
    SetDefaultPreferences();
    UiTest::TearDown();
  }
  // Preferences naming a free port, and a rights list granting both remotes FOH.
  void WriteProgramFolder() {
    SetDefaultPreferences();
    port_ = FreeLoopbackPort();
    gPrefs.tcpPort = port_;
    {
      std::ofstream out(x_->Dir() / "KUV64.prf", std::ios::binary);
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
    std::ofstream(x_->Dir() / "Configuration" / "ComputerUR-List.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(image), sizeof image);
  }
  std::string KeyFile() const { return (x_->Dir() / "Configuration" / kNetworkKeyFile).string(); }
  // A remote played by the peer on a script, with the key file given.
  int StartPeer(const std::string& script, const std::string& key) {
    const int n = peers_++;
    const std::string scriptFile = (x_->Dir() / ("script-" + std::to_string(n))).string();
    std::ofstream(scriptFile) << script;
    std::ofstream(Report(n)).close();
    x_->Spawn(std::string("'") + KUV_REMOTE_PEER + "' " + std::to_string(port_) + " '" + key + "' '" + scriptFile + "' '" +
              Report(n) + "'");
    return n;
  }
  std::string Report(int n) const { return (x_->Dir() / ("report-" + std::to_string(n))).string(); }
  std::string ReportOf(int n) const {
    std::ifstream in(Report(n));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool ReportHas(int n, const std::string& text) {
    return XProgram::WaitFor([&] { return ReportOf(n).find(text) != std::string::npos; });
  }
  // The top strip of the screen, where the main window's title strip is.
  std::vector<uint32_t> TitleStrip() { return x_->Capture(0, 0, 1280, 40).pixels; }

  std::unique_ptr<XProgram> x_;
  int port_ = 0;
  int peers_ = 0;
};

std::string Hex32(int32_t v) {
  char b[12];
  const uint32_t u = static_cast<uint32_t>(v);
  std::snprintf(b, sizeof b, "%02X%02X%02X%02X", u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF, u >> 24);
  return b;
}

TEST_F(NetworkOnXTest, HostModeFromTheMenuServesProvenRemotes) {
  WriteProgramFolder();
  ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
  ASSERT_TRUE(x_->StartProgram("KUV_VIRTUAL_DEVICES=2 KUV_MIDI_SEQ=0")) << "the program did not come up";
  const std::vector<uint32_t> standalone = TitleStrip();
  ASSERT_FALSE(standalone.empty());

  // Options / Activate TCP/IP Host/Master Mode, the ninth entry: the key file tells it ran.
  const fs::path key = KeyFile();
  ASSERT_TRUE(x_->MenuCommand("key alt+o", "Down Down Down Down Down Down Down Down Return",
                              [&] { return fs::exists(key) && fs::file_size(key) == NET_KEY_BYTES; }))
      << "host mode made no network key";
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string join = "connect\nhello NAME\nexpect-hello\nproof\nints 30700\nexpect 40700\nints 30302\n";
  auto named = [&](const char* name) {
    std::string s = join;
    s.replace(s.find("NAME"), 4, name);
    return s;
  };
  const int watcher = StartPeer(named("desk-b") + "expect 40400\n", KeyFile());
  ASSERT_TRUE(ReportHas(watcher, "got 40700 4 " + Hex32(UR_FOH))) << ReportOf(watcher);
  const int mover =
      StartPeer(named("desk-a") + "ints 30400 0 0 " + std::to_string(CP_IN_FADER) + " 300\ndrain 500\n", KeyFile());
  ASSERT_TRUE(ReportHas(mover, "done")) << ReportOf(mover);
  ASSERT_TRUE(ReportHas(watcher, "done")) << ReportOf(watcher);
  EXPECT_NE(ReportOf(watcher).find("got 40400 16 " + Hex32(0) + Hex32(0) + Hex32(CP_IN_FADER) + Hex32(300)),
            std::string::npos)
      << "the console did not apply and tell the fader move\n" << ReportOf(watcher);
  EXPECT_EQ(ReportOf(mover).find("frame 40400"), std::string::npos) << "the move came back to its sender";

  // A remote without the key is closed and changes nothing.
  const std::string wrong = (x_->Dir() / "wrong.key").string();
  std::ofstream(wrong, std::ios::binary) << std::string(32, 'w');
  const int stranger = StartPeer(named("desk-a") + "ints 30400 0 0 " + std::to_string(CP_IN_FADER) + " 100\n", wrong);
  ASSERT_TRUE(ReportHas(stranger, "done")) << ReportOf(stranger);
  EXPECT_NE(ReportOf(stranger).find("hello-bad"), std::string::npos) << ReportOf(stranger);
  EXPECT_EQ(ReportOf(stranger).find("got 40700"), std::string::npos) << ReportOf(stranger);

  // The title strip now shows the host's status and the lit network lamp.
  EXPECT_TRUE(XProgram::WaitFor([&] {
    const std::vector<uint32_t> hosting = TitleStrip();
    return !hosting.empty() && hosting != standalone;
  })) << "the title strip shows no network status";
}

}  // namespace
