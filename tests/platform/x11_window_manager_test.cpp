// The X display with and without a window manager: top-level windows carry their text as their
// name and follow SetWindowText; without a manager every window is override-redirect, under one
// the application windows are managed (no decorations, the program's own position, the close
// request as WM_CLOSE) while popups stay override-redirect.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "x_program.h"

namespace {

class X11WindowManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { x_.reset(); }
  // What xprop and xwininfo say about the window of that name; empty when none shows up.
  std::string Describe(const std::string& name) {
    return x_->Describe(name, "_NET_WM_NAME WM_NAME WM_PROTOCOLS _MOTIF_WM_HINTS WM_NORMAL_HINTS");
  }
  std::unique_ptr<XProgram> x_;
};

TEST_F(X11WindowManagerTest, NamesFollowTheTextAndOnlyApplicationWindowsAreManaged) {
  if (const std::string tool = XProgram::MissingTool(); !tool.empty()) GTEST_SKIP() << tool << " is not installed";
  if (std::system("command -v xprop > /dev/null 2>&1") != 0) GTEST_SKIP() << "xprop is not installed";
  for (bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "with a window manager" : "without a window manager");
    x_ = std::make_unique<XProgram>("kuv_x11_wm");  // a server of its own each time
    ASSERT_TRUE(x_->StartServer()) << "the virtual X server did not start";
    if (managed) {
      ASSERT_TRUE(x_->StartWindowManager()) << "the window manager did not start";
    }
    const std::string trigger = (x_->Dir() / "rename").string();
    const pid_t windows = x_->Spawn(std::string("'") + KUV_XWINDOWS + "' First Second '" + trigger + "'");
    ASSERT_GT(windows, 0);

    std::string first = Describe("First");
    ASSERT_FALSE(first.empty()) << "no window named First";
    EXPECT_NE(first.find("_NET_WM_NAME(UTF8_STRING) = \"First\""), std::string::npos) << first;
    EXPECT_NE(first.find(managed ? "Override Redirect State: no" : "Override Redirect State: yes"), std::string::npos)
        << first;
    if (managed) {
      EXPECT_NE(first.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << first;
      EXPECT_NE(first.find("WM_DELETE_WINDOW"), std::string::npos) << first;
      EXPECT_NE(first.find("program specified location: 40, 60"), std::string::npos) << first;
      EXPECT_NE(first.find("Absolute upper-left X:  40"), std::string::npos) << first;
    }
    const std::string popup = Describe("Popup");
    ASSERT_FALSE(popup.empty()) << "no window named Popup";
    EXPECT_NE(popup.find("Override Redirect State: yes"), std::string::npos) << popup;

    std::ofstream(trigger) << "now";
    const std::string second = Describe("Second");
    ASSERT_FALSE(second.empty()) << "the name did not follow the window text";
    EXPECT_NE(second.find("WM_NAME(STRING) = \"Second\""), std::string::npos) << second;

    if (managed) {
      // The manager's close request reaches the window as WM_CLOSE; the program then ends with 0.
      EXPECT_FALSE(x_->Output(std::string("'") + KUV_WM + "' close Second; echo $?").empty());
      EXPECT_TRUE(x_->WaitFor([&] { return XProgram::Ended(windows); })) << "the close request did not reach the window";
    }
    x_.reset();
  }
}
}  // namespace
