// Notifications to the choices in use: once per choice, nothing without effects or a record,
// the tempo only when it changed if asked so, and the tempo map's row count.
#include <gtest/gtest.h>

#include "fxhost/fx_kit.h"
#include "links/links.h"

namespace {

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override { fxkit::Install(3); }
  void TearDown() override {
    std::memset(gTempoMap, 0, sizeof(gTempoMap));
    gTempoSettings = TempoSettings{};
    fxkit::Remove();
  }
};

TEST_F(NotifyTest, EachChoiceInUseIsToldOnce) {
  NotifyFxSampleRate(48000);
  NotifyFxHotChannel(4);
  EXPECT_TRUE(fxkit::calls.empty());
  for (int i = 0; i < 3; ++i) RetainFxChoice(1);  // one choice in three patches
  RetainFxChoice(2);
  NotifyFxSampleRate(48000);
  NotifyFxBitDepth(24);
  NotifyFxUiDisabled();
  NotifyFxUiEnabled();
  EXPECT_EQ(fxkit::Codes(1), (std::vector<int32_t>{FXCMD_SAMPLE_RATE, FXCMD_BIT_DEPTH, FXCMD_UI_DISABLE, FXCMD_UI_ENABLE}));
  EXPECT_EQ(fxkit::Codes(2), fxkit::Codes(1));
  EXPECT_EQ(fxkit::calls[0].record.cmdArg0, 48000);
  EXPECT_TRUE(fxkit::Codes(0).empty());
}

TEST_F(NotifyTest, SyncAndTempoRefreshTheRecordFirstAndTempoOnlyWhenChangedIfAsked) {
  RetainFxChoice(0);
  gTcStartOffset[3] = 12;
  NotifyFxSyncSettings();
  EXPECT_EQ(fxkit::calls.back().record.startOffsetMinutes, 12);
  gTcStartOffset[3] = 0;
  NotifyFxTempo(1);  // equal to the record: nothing
  EXPECT_EQ(fxkit::Codes(), (std::vector<int32_t>{FXCMD_SYNC}));
  gTempoSettings = TempoSettings{120000, 3, 4, 960};
  NotifyFxTempo(1);
  ASSERT_EQ(fxkit::Codes().back(), FXCMD_TEMPO);
  EXPECT_EQ(fxkit::calls.back().record.tempoMilliBpm, 120000);
  EXPECT_EQ(fxkit::calls.back().record.tickResolution, 960);
  NotifyFxTempo(0);
  EXPECT_EQ(fxkit::Codes().size(), 3u);
  FreeHostRecord();  // before the plug-ins are loaded nothing is told
  NotifyFxSyncSettings();
  NotifyFxTempo(0);
  PublishFxTempoMap();
  EXPECT_EQ(fxkit::Codes().size(), 3u);
}

TEST_F(NotifyTest, TheTempoMapIsPublishedUpToItsEndRowOrFiveHundredRows) {
  RetainFxChoice(0);
  gTempoMap[0][0] = -1;
  PublishFxTempoMap();
  ASSERT_EQ(fxkit::Codes(), (std::vector<int32_t>{FXCMD_TEMPO_MAP}));
  EXPECT_EQ(fxkit::calls[0].record.cmdArg0, 1);
  for (int r = 0; r < TEMPO_MAP_ROWS; ++r)
    for (int c = 0; c < TEMPO_MAP_COLUMNS; ++c) gTempoMap[r][c] = r * 10 + c;
  int32_t seenRows = 0, lastCell = 0;
  fxkit::action[0] = [&](int32_t, HostRecord& h) {
    seenRows = h.cmdArg0;
    lastCell = FxPointer<const int32_t>(h.dataPtr)[seenRows * TEMPO_MAP_COLUMNS - 1];
  };
  PublishFxTempoMap();
  EXPECT_EQ(seenRows, 500);
  EXPECT_EQ(lastCell, 499 * 10 + 8);
}

}  // namespace
