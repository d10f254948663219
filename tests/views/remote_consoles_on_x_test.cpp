// Two built programs on one virtual X server, one screen each, from two program folders that
// hold one network key: the host starts in host mode and the remote, saved in remote mode,
// joins it at start-up. A fader dragged in the host's Full view moves on the remote's, one
// dragged on the remote moves on the host's, and when the host goes away the remote shows
// "TCP/IP Connection Removed" and its session is left. The test fails, never skips, when a tool
// is missing or a program, a view or the connection does not come up in time.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "free_port.h"
#include "full_view_faders_x.h"
#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_gdi_testing.h"
#include "x_program.h"

namespace {
namespace fs = std::filesystem;

// Whether /proc/net/tcp lists a socket of that local port in that state (0A listening, 01
// connected).
bool TcpSocket(int localPort, const char* state) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string slot, local, remote, st;
    words >> slot >> local >> remote >> st;
    const size_t colon = local.find(':');
    if (colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == localPort && st == state)
      return true;
  }
  return false;
}

class RemoteConsolesOnXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(savedFolder_, sizeof savedFolder_, "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    SetDefaultPreferences();
    ApplyTitleBarSize();
  }
  void TearDown() override {
    remote_.reset();
    host_.reset();
    FreeSkin();
    SetDefaultPreferences();
    std::snprintf(gProgramFolder, sizeof gProgramFolder, "%s", savedFolder_);
  }

  // A program folder with the preferences of a network mode and the shared key.
  void WriteFolder(XProgram& x, int32_t mode, const std::string& key) {
    fs::create_directories(x.Dir() / "Configuration");
    SetDefaultPreferences();
    gPrefs.touchScreenMode = 0;
    gPrefs.networkMode = mode;
    gPrefs.tcpPort = port_;
    std::snprintf(gPrefs.tcpHostName, sizeof gPrefs.tcpHostName, "127.0.0.1");
    std::ofstream(x.Dir() / "KUV64.prf", std::ios::binary).write(reinterpret_cast<const char*>(&gPrefs), sizeof gPrefs);
    SetDefaultPreferences();
    const fs::path keyFile = x.Dir() / "Configuration" / kNetworkKeyFile;
    std::ofstream(keyFile, std::ios::binary) << key;
    chmod(keyFile.c_str(), 0600);
  }
  // The host's rights list: this computer, where the remote runs, has FOH rights.
  void GrantThisComputer(XProgram& x) {
    UserRightsList list;
    DefaultUserRightsList(list);
    WSADATA d;  // the name the console reads is the socket library's
    WSAStartup(MAKEWORD(1, 1), &d);
    gethostname(list.names[1], USER_RIGHTS_NAME_BYTES - 1);
    WSACleanup();
    EXPECT_NE(list.names[1][0], '\0') << "this computer has no name";
    list.rights[1] = UR_FOH;
    uint8_t image[USER_RIGHTS_FILE_BYTES];
    UserRightsImage(list, image);
    std::ofstream(x.Dir() / "Configuration" / "ComputerUR-List.ini", std::ios::binary)
        .write(reinterpret_cast<const char*>(image), sizeof image);
  }
  // View / Full Mixer on one program (its main window given the keyboard first); the view's
  // place on its screen.
  bool OpenFullView(XProgram& x, RECT& view) {
    const std::string main = x.WindowNamed("KUV", true);
    auto shown = [&] {
      int left = 0, top = 0, w = 0, h = 0;
      if (!x.Geometry(x.WindowNamed("F Mixer", true), left, top, w, h)) return false;
      view = RECT{left, top, left + w, top + h};
      return true;
    };
    return !main.empty() && x.MenuCommand("windowfocus --sync " + main + " key alt+v", "f", shown);
  }
  // Waits until the knob of a strip shows at screen y.
  bool KnobShowsAt(XProgram& x, const RECT& view, int strip, int y) {
    return x.WaitFor([&] { return faders_->OfStrip(faders_->In(x, view), view, strip, stripWidth_).y == y; }, 200);
  }

  std::unique_ptr<XProgram> host_, remote_;
  std::unique_ptr<FullViewFaderKnobs> faders_;
  int port_ = 0;
  int32_t stripWidth_ = 0;
  char savedFolder_[MAX_PATH] = "";
};

TEST_F(RemoteConsolesOnXTest, FadersMoveOnBothConsolesAndTheRemoteSessionEndsWithTheHost) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  host_ = std::make_unique<XProgram>("kuv_remote_x_host");
  remote_ = std::make_unique<XProgram>("kuv_remote_x_remote");
  port_ = FreeLoopbackPort();
  std::string key(NET_KEY_BYTES, '\0');
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(0x5A ^ (i * 37));
  WriteFolder(*host_, NET_MODE_HOST, key);
  GrantThisComputer(*host_);
  WriteFolder(*remote_, NET_MODE_REMOTE, key);

  ASSERT_TRUE(host_->StartServer("1280x1024x24 -screen 1 1280x1024x24")) << "the virtual X server did not start";
  host_->UseScreen(0);
  remote_->ShareServer(*host_, 1);
  ASSERT_TRUE(host_->StartProgram()) << "the host's main window never showed";
  ASSERT_TRUE(XProgram::WaitFor([&] { return TcpSocket(port_, "0A"); })) << "the host never listened";
  ASSERT_TRUE(remote_->StartProgram()) << "the remote's main window never showed";
  ASSERT_TRUE(XProgram::WaitFor([&] { return TcpSocket(port_, "01"); })) << "the remote never connected";

  RECT hostView{}, remoteView{};
  ASSERT_TRUE(OpenFullView(*host_, hostView)) << "the host's Full view did not open";
  ASSERT_TRUE(OpenFullView(*remote_, remoteView)) << "the remote's Full view did not open";
  faders_ = std::make_unique<FullViewFaderKnobs>();
  stripWidth_ = SkinInfo(SkinModuleSlot(CK_INPUT, 0)).bmWidth;

  // Both show the host's start values: FOH input faders at the console's default.
  const int32_t v0 = StaticDefaultRecord(0, CK_INPUT)[CP_IN_FADER];
  POINT hostKnob{-1, -1}, remoteKnob{-1, -1};
  ASSERT_TRUE(XProgram::WaitFor([&] {
    hostKnob = faders_->OfStrip(faders_->In(*host_, hostView), hostView, 2, stripWidth_);
    return hostKnob.x >= 0;
  }, 200)) << "no fader knob in the host's Full view";
  ASSERT_TRUE(XProgram::WaitFor([&] {
    remoteKnob = faders_->OfStrip(faders_->In(*remote_, remoteView), remoteView, 2, stripWidth_);
    return remoteKnob.x >= 0;
  }, 200)) << "no fader knob in the remote's Full view";
  ASSERT_EQ(remoteKnob.y - remoteView.top, hostKnob.y - hostView.top) << "the remote does not show the host's fader";

  // The host's third fader, dragged up, moves on the remote too.
  const int up = 40;
  ASSERT_TRUE(FullViewFaderKnobs::Drag(*host_, faders_->Grab(hostKnob, v0), up, "--screen 0"));
  const int32_t v1 = faders_->Dragged(v0, up);
  ASSERT_TRUE(KnobShowsAt(*host_, hostView, 2, faders_->KnobY(hostKnob, v0, v1))) << "the host's knob did not move";
  EXPECT_TRUE(KnobShowsAt(*remote_, remoteView, 2, faders_->KnobY(remoteKnob, v0, v1)))
      << "the host's fader move did not reach the remote's Full view";

  // The remote's fourth fader, dragged up, moves on the host.
  const POINT remoteFourth = faders_->OfStrip(faders_->In(*remote_, remoteView), remoteView, 3, stripWidth_);
  const POINT hostFourth = faders_->OfStrip(faders_->In(*host_, hostView), hostView, 3, stripWidth_);
  ASSERT_GE(remoteFourth.x, 0);
  ASSERT_GE(hostFourth.x, 0);
  const int up2 = 60;
  ASSERT_TRUE(FullViewFaderKnobs::Drag(*remote_, faders_->Grab(remoteFourth, v0), up2, "--screen 1"));
  const int32_t v2 = faders_->Dragged(v0, up2);
  EXPECT_TRUE(KnobShowsAt(*host_, hostView, 3, faders_->KnobY(hostFourth, v0, v2)))
      << "the remote's fader move did not reach the host's Full view";
  EXPECT_TRUE(KnobShowsAt(*remote_, remoteView, 3, faders_->KnobY(remoteFourth, v0, v2)))
      << "the remote's own Full view does not show its move";

  // The host goes away: the remote shows its notice ("TCP/IP Connection Removed", whose text the
  // in-process remote tests read) and leaves the host's session, its faders falling back to the
  // empty session's values.
  const std::vector<std::string> before = remote_->ShownIds();
  ASSERT_EQ(kill(host_->Program(), SIGTERM), 0);
  EXPECT_TRUE(XProgram::WaitFor([&] {
    for (const std::string& id : remote_->ShownIds()) {
      int x = 0, y = 0, w = 0, h = 0;
      if (std::find(before.begin(), before.end(), id) == before.end() && remote_->Geometry(id, x, y, w, h) && w == 200)
        return true;
    }
    return false;
  }, 100)) << "the remote showed no notice when the host went away";
  EXPECT_TRUE(KnobShowsAt(*remote_, remoteView, 2, remoteKnob.y)) << "the remote still shows the host's session";
  EXPECT_TRUE(KnobShowsAt(*remote_, remoteView, 3, remoteFourth.y)) << "the remote still shows the host's session";
}

}  // namespace
