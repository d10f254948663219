// The instances of both plug-in libraries through their real exports: creation and its limit,
// release and reuse, the editor's unknown instance, parameter store and recall, and the checks
// every export makes of its instance and its block.
#include <cstring>

#include "plugins/plugin_harness.h"

namespace {

class PluginInstances : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { lib.Load(GetParam()); }
  void TearDown() override { lib.Unload(); }
  bool IsEq() const { return std::strcmp(GetParam(), PluginHarness::EQ) == 0; }
  int32_t RowBytes() const { return IsEq() ? 156 : 56; }
  // Field k (int32) of row r of an all-instances blob.
  int32_t RowField(const std::vector<uint8_t>& blob, int32_t r, int32_t k) const {
    int32_t v;
    std::memcpy(&v, blob.data() + 32 + r * RowBytes() + 4 * k, 4);
    return v;
  }
  PluginHarness lib;
};

TEST_P(PluginInstances, NamesItselfAndExportsOnlyTheInterface) {
  EXPECT_STREQ(lib.host.pluginName, IsEq() ? "Tarnel Graphic Equalizer" : "Tarnel Echo/Delay");
  HMODULE module = GetModuleHandleA(GetParam());
  ASSERT_NE(module, nullptr);
  for (const char* hidden : {"AssignInstance", "gSlots", "gEffect", "InitPluginFramework", "ReadEqInstanceData",
                             "ReadEchoInstanceData", "_Z14AssignInstancev"})
    EXPECT_EQ(GetProcAddress(module, hidden), nullptr) << hidden;
}

TEST_P(PluginInstances, FortyEightInstancesThenRefusalAndReuse) {
  for (int32_t i = 0; i < 48; i++) ASSERT_EQ(lib.Create(i), i);
  EXPECT_EQ(lib.CountRequests(FXREQ_MESSAGE_BOX), 0);
  EXPECT_EQ(lib.Create(60), -1);
  ASSERT_EQ(lib.requests.size(), 1u);
  const PluginRequest& box = lib.requests[0];
  EXPECT_EQ(box.code, FXREQ_MESSAGE_BOX);
  EXPECT_EQ(box.text, "This Effect Has Reached Its Maximum Assignments!");
  EXPECT_EQ(box.caption, "WARNING!");
  EXPECT_EQ(box.args[1], 0x42030);
  EXPECT_EQ(box.args[2], 0);
  lib.Destroy(5);
  EXPECT_EQ(lib.Create(61), 5);
  EXPECT_EQ(lib.Create(62), -1);
  std::vector<uint8_t> blob = lib.GetState(-1);
  ASSERT_EQ(blob.size(), 60u + 48u * RowBytes());
  EXPECT_EQ(RowField(blob, 5, 0), 5);
  EXPECT_EQ(RowField(blob, 5, 2), 62);  // channel 61 + 1
}

// The framework's warnings come at the mouse cursor.
TEST_P(PluginInstances, WarningsComeAtTheCursor) {
  for (int32_t i = 0; i < 48; i++) ASSERT_EQ(lib.Create(i), i);
  SetCursorPos(400, 300);
  EXPECT_EQ(lib.Create(0), -1);
  ASSERT_EQ(lib.requests.size(), 1u);
  EXPECT_EQ(lib.requests[0].args[4], 400);
  EXPECT_EQ(lib.requests[0].args[5], 300);
}

TEST_P(PluginInstances, CreationRecordsWidthChannelAndOwner) {
  lib.host.ownerSoloPatch = 0;
  EXPECT_EQ(lib.Create(7, 3, 4), 0);
  lib.host.ownerValid = 0;
  EXPECT_EQ(lib.Create(8, 4, 9), 1);
  std::vector<uint8_t> blob = lib.GetState(-1);
  ASSERT_EQ(blob.size(), 60u + 2u * RowBytes());
  EXPECT_EQ(RowField(blob, 0, 2), 8);
  EXPECT_EQ(RowField(blob, 0, 3), 2);  // width 3 records 2
  EXPECT_EQ(RowField(blob, 1, 3), 4);
  int32_t ownerField = (RowBytes() - 8) / 4;
  EXPECT_EQ(RowField(blob, 0, ownerField), 4);
  EXPECT_EQ(RowField(blob, 1, ownerField), 0);  // no valid owner: 0
}

TEST_P(PluginInstances, StateRightAfterInitIsEmpty) {
  std::vector<uint8_t> buffer(64, 0xEE);
  lib.host.cmdArg0 = -1;
  lib.host.cmdArg1 = 77;
  lib.host.cmdArg2 = 0;
  lib.host.dataPtr = reinterpret_cast<uintptr_t>(buffer.data());
  lib.Command(FXCMD_GET_STATE);
  EXPECT_EQ(lib.host.cmdArg1, 0);
  EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xEE));
}

TEST_P(PluginInstances, StateHonoursACapacity) {
  ASSERT_EQ(lib.Create(0), 0);
  EXPECT_EQ(lib.GetState(-1, 100).size(), 0u);
  EXPECT_EQ(lib.GetState(-1, 60 + RowBytes()).size(), static_cast<size_t>(60 + RowBytes()));
  EXPECT_EQ(lib.GetState(0, 10).size(), 0u);
}

TEST_P(PluginInstances, UnknownCommandsLeaveTheRecordAlone) {
  ASSERT_EQ(lib.Create(3), 0);
  HostRecord before = lib.host;
  for (int32_t code : {4, 7, 16, 20, 12, 14, 17, 18, 19, 50, 51, 102, 105, 114, 115, 999, -1})
    lib.Command(code);
  EXPECT_EQ(std::memcmp(&before, &lib.host, sizeof before), 0);
}

TEST_P(PluginInstances, EditorOnAnUnknownInstanceRecreatesIt) {
  lib.host.cmdArg0 = 7;
  lib.host.cmdArg1 = 12;
  lib.host.ownerMixer = 2;
  lib.Command(FXCMD_OPEN_EDITOR);
  // The warning, then the editor's first placement.
  ASSERT_EQ(lib.requests.size(), 2u);
  EXPECT_EQ(lib.requests[1].code, FXREQ_PLACE_WINDOW);
  EXPECT_EQ(lib.requests[0].text, "Corrupted Data Settings For This PlugIn\nPlease Reset Parameters!");
  EXPECT_EQ(lib.requests[0].args[1], 0x42030);
  std::vector<uint8_t> blob = lib.GetState(-1);
  ASSERT_EQ(blob.size(), 60u + RowBytes());
  EXPECT_EQ(RowField(blob, 0, 0), 7);
  EXPECT_EQ(RowField(blob, 0, 2), 13);
  // The next creation skips the re-created slot.
  EXPECT_EQ(lib.Create(1), 0);
  for (int32_t i = 1; i < 7; i++) EXPECT_EQ(lib.Create(1), i);
  EXPECT_EQ(lib.Create(1), 8);
  // An index outside 0-47 opens nothing and warns of nothing.
  lib.requests.clear();
  for (int32_t bad : {48, -1, 1000}) {
    lib.host.cmdArg0 = bad;
    lib.Command(FXCMD_OPEN_EDITOR);
  }
  EXPECT_TRUE(lib.requests.empty());
}

TEST_P(PluginInstances, FreeingAFreeInstanceKeepsTheCount) {
  ASSERT_EQ(lib.Create(0), 0);
  lib.Destroy(10);
  lib.Destroy(10);
  lib.Destroy(48);
  lib.Destroy(-1);
  EXPECT_EQ(lib.GetState(-1).size(), static_cast<size_t>(60 + RowBytes()));
  lib.Destroy(0);
  EXPECT_EQ(lib.GetState(-1).size(), 0u);
}

// Store writes the current record on the instance's channel only; recall makes the stored record
// current again; apply-changed applies what differs from the record before the recall.
TEST_P(PluginInstances, StoreRecallAndApplyChanged) {
  ASSERT_EQ(lib.Create(4), 0);
  lib.Start(0);
  // A gain of 13/128 on the direct signal: EQ input gain 65, echo source volume 65.
  lib.SetParam(0, 4, 1, 65);
  auto run = [&]() {
    int32_t frames[4] = {1280, -1280, 1280, -1280};
    lib.Process(0, frames, sizeof frames);
    return frames[0];
  };
  if (!IsEq()) {
    lib.SetParam(0, 4, 6, 5);  // echo strengths at 0: only the direct signal is heard
    lib.SetParam(0, 4, 7, 5);
  }
  // 1280 x 13 / 128 in the EQ, 1280 x 60 / 128 in the echo.
  const int32_t scaled = IsEq() ? 130 : 600;
  EXPECT_EQ(run(), scaled);
  auto store = [&](int32_t channel, int32_t param, int32_t value) {
    lib.host.cmdArg0 = 0;
    lib.host.cmdArg1 = channel;
    lib.host.cmdArg2 = param;
    lib.host.cmdArg4 = value;
    lib.Command(FXCMD_PARAM_STORE);
  };
  store(5, 0, 1);  // another channel: nothing
  EXPECT_EQ(run(), scaled);
  store(4, 0, 1);  // bypass on: the block passes untouched
  EXPECT_EQ(run(), 1280);
  lib.host.cmdArg0 = 0;
  lib.host.cmdArg1 = 9;
  lib.Command(FXCMD_PARAM_RECALL);  // channel differs: nothing
  EXPECT_EQ(run(), 1280);
  lib.host.cmdArg1 = 4;
  lib.Command(FXCMD_PARAM_RECALL);  // current := stored (bypass 0), nothing applied yet
  EXPECT_EQ(run(), scaled);
  lib.host.cmdArg0 = 0;
  lib.host.cmdArg1 = 4;
  lib.Command(FXCMD_PARAM_APPLY_CHANGED);  // the stored unity gain is applied
  EXPECT_EQ(run(), 1280);  // the echo's 200 ms delay has not run out yet
}

TEST_P(PluginInstances, ExportsCheckInstanceAndBlock) {
  ASSERT_EQ(lib.Create(0), 0);
  lib.Start(0);
  lib.SetParam(0, 0, 1, 65);
  int32_t frames[6] = {1000, 1000, 1000, 1000, 1000, 1000};
  for (int32_t bad : {48, -1, 1 << 20}) lib.Process(bad, frames, sizeof frames);
  lib.Process(0, frames, 12);  // one and a half frames
  lib.Process(0, frames, 0);
  lib.host.channelsPerFrame = 1;
  lib.Process(0, frames, 8);
  lib.host.channelsPerFrame = 2;
  for (int32_t v : frames) EXPECT_EQ(v, 1000);
  lib.Process(0, frames, 8);
  EXPECT_EQ(frames[0], IsEq() ? 101 : 468);
  for (int32_t code : {FXCMD_START, FXCMD_DESTROY, FXCMD_SET_STATE, FXCMD_PEER_STATE, FXCMD_PARAM_SET_APPLY,
                       FXCMD_PEER_PARAM, FXCMD_PARAM_STORE, FXCMD_PARAM_APPLY_CHANGED, FXCMD_PARAM_RECALL}) {
    lib.host.cmdArg0 = 48;
    lib.host.cmdArg1 = 0;
    lib.host.cmdArg2 = 1;
    lib.host.dataPtr = 0;
    lib.Command(code);
  }
  EXPECT_EQ(lib.GetState(-1).size(), static_cast<size_t>(60 + RowBytes()));
}

TEST_P(PluginInstances, RemoteParameterIsStoredWithoutNotice) {
  ASSERT_EQ(lib.Create(30), 0);
  lib.host.networkMode = 1;
  lib.host.cmdArg0 = 0;
  lib.host.cmdArg1 = IsEq() ? 25 : 8;  // EQ low-pass switch / echo mode
  lib.host.cmdArg4 = 7;                // out of range: clamped to 1
  lib.Command(FXCMD_PEER_PARAM);
  EXPECT_EQ(lib.CountRequests(FXREQ_PARAM_CHANGED), 0);
  std::vector<uint8_t> blob = lib.GetState(0);
  ASSERT_EQ(blob.size(), IsEq() ? 172u : 72u);
  int32_t v;
  std::memcpy(&v, blob.data() + 36 + (IsEq() ? 4 : 0), 4);  // EQ: second file value; echo: first
  EXPECT_EQ(v, 1);
  // Parameter numbers outside the record change nothing.
  std::vector<uint8_t> before = lib.GetState(-1);
  for (int32_t p : {-1, IsEq() ? 34 : 9}) {
    lib.host.cmdArg1 = p;
    lib.Command(FXCMD_PEER_PARAM);
    lib.SetParam(0, 30, p, 1);
  }
  EXPECT_EQ(lib.GetState(-1), before);
}

INSTANTIATE_TEST_SUITE_P(BothLibraries, PluginInstances, ::testing::Values(PluginHarness::EQ, PluginHarness::ECHO),
                         [](const auto& info) { return std::string(std::strcmp(info.param, PluginHarness::EQ) == 0 ? "Eq" : "Echo"); });

}  // namespace
