// The X display selects XInput2 touch events on the program's windows: a window registered for
// touch, shown through the layer on a virtual X server, is one whose touch events the server
// will send to the layer. (The virtual server has no touch device, so no touch arrives; the
// translation of its touch events is tested from synthesised XInput2 events in touch_test.cpp.)
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "x_program.h"

namespace {

TEST(X11Touch, TheServerHoldsTheTouchSelectionOfAWindowShownThroughTheLayer) {
  ASSERT_EQ(XProgram::MissingTool(), "") << "a tool the test drives the server with is missing";
  auto x = std::make_unique<XProgram>("kuv_x11_touch");
  ASSERT_TRUE(x->StartServer()) << "the virtual X server did not start";
  const int status = x->Run(std::string("'") + KUV_XTOUCH + "'");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no touch selection on the window; 3: the X display was not used";
}

}  // namespace
