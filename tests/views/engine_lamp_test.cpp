// The engine lamp's blink: started once however often it is asked, and stopped once.
#include <gtest/gtest.h>

#include "model/model_fixture.h"
#include "views/views.h"

class EngineLampTest : public ModelTest {};

TEST_F(EngineLampTest, BlinkCountsOneUserWhileItBlinks) {
  gBlinkCount = 0;
  StartEngineLampBlink();
  StartEngineLampBlink();
  EXPECT_EQ(gEngineLampBlinking, 1);
  EXPECT_EQ(gBlinkCount, 1);
  StopEngineLampBlink();
  StopEngineLampBlink();
  EXPECT_EQ(gEngineLampBlinking, 0);
  EXPECT_EQ(gBlinkCount, 0);
  StartEngineLampBlink();
  gBlinkCount = 0;  // another user's count reset meanwhile: the stop never goes below 0
  StopEngineLampBlink();
  EXPECT_EQ(gBlinkCount, 0);
}
