// The state blobs of both plug-ins through FXCMD_GET_STATE / FXCMD_SET_STATE: round trips for
// 0, 1 and 48 instances, blobs of the older versions, one-instance blobs, and damaged blobs that
// must be refused without changing anything.
#include <cstring>
#include <functional>
#include <random>

#include "plugins/plugin_harness.h"
#include "win32_testing.h"

namespace {

// Each PluginState test runs once per library: SetUp loads the one named by the parameter, and
// IsEq, Row and AllTag supply the row size and tag that differ. An all-instances blob is a 32-byte
// tag, one row per assigned instance, an end mark of -1 and 24 more bytes, so 60 bytes plus the
// rows. The tests fill instances through host commands, save them with GetState, edit the bytes,
// load them with SetState (0 is taken, 1 is refused) and compare a new save byte for byte.
class PluginState : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { lib.Load(GetParam()); }
  void TearDown() override {
    KuvSetGlobalAllocLimit(0);
    lib.Unload();
  }
  bool IsEq() const { return std::strcmp(GetParam(), PluginHarness::EQ) == 0; }
  int32_t Row() const { return IsEq() ? 156 : 56; }
  // Takes versions 2 to 4 only, as the version less 2 is the array index; a one-instance blob does
  // not accept these tags.
  const char* AllTag(int version) const {
    static const char* eq[] = {"EQ PRESETS 002", "EQ PRESETS 003", "EQ PRESETS 004"};
    static const char* echo[] = {"ECHO-DELAY PRESETS 002", "ECHO-DELAY PRESETS 003", "ECHO-DELAY PRESETS 004"};
    return (IsEq() ? eq : echo)[version - 2];
  }
  static void Tag(std::vector<uint8_t>& blob, const char* text) {
    // Spaces fill bytes 0 to 30 before the text goes over them, and byte 31 ends the string, so
    // the blob needs at least 32 bytes and the text at most 31.
    std::memset(blob.data(), ' ', 31);
    std::memcpy(blob.data(), text, std::strlen(text));
    blob[31] = 0;
  }
  static int32_t Word(const std::vector<uint8_t>& blob, size_t at) {
    int32_t v;
    std::memcpy(&v, blob.data() + at, 4);
    return v;
  }
  static void SetWord(std::vector<uint8_t>& blob, size_t at, int32_t v) { std::memcpy(blob.data() + at, &v, 4); }
  // A parameter within its range, from a networked console (so it is stored).
  void RandomStored(int32_t instance, std::mt19937& rng) {
    int32_t count = IsEq() ? 34 : 9;
    for (int32_t p = 0; p < count; p++) {
      lib.host.cmdArg0 = instance;
      lib.host.cmdArg1 = p;
      lib.host.cmdArg4 = static_cast<int32_t>(rng() % 250);  // clamped into each range
      lib.Command(FXCMD_PEER_PARAM);
    }
  }
  // An all-instances blob of the given version made from a 004 blob.
  std::vector<uint8_t> Downgrade(const std::vector<uint8_t>& blob, int version) const {
    // Older rows lack their last words: 8 bytes in version 2, 4 in version 3. The 60 bytes taken
    // off are the tag and the 28-byte tail, so an EQ blob of 684 bytes gives (684 - 60) / 156 = 4
    // rows.
    int32_t cut = version == 2 ? 8 : 4, n = (static_cast<int32_t>(blob.size()) - 60) / Row();
    std::vector<uint8_t> out(blob.begin(), blob.begin() + 32);
    for (int32_t r = 0; r < n; r++)
      out.insert(out.end(), blob.begin() + 32 + r * Row(), blob.begin() + 32 + (r + 1) * Row() - cut);
    out.insert(out.end(), blob.end() - 28, blob.end());
    Tag(out, AllTag(version));
    return out;
  }
  PluginHarness lib;
};

TEST_P(PluginState, RoundTripsOfNoneOneAndAllInstances) {
  EXPECT_TRUE(lib.GetState(-1).empty());
  std::vector<uint8_t> empty(60, 0);
  Tag(empty, AllTag(4));
  // The end mark follows the tag at once, so this blob holds no rows; loading it frees every
  // instance.
  SetWord(empty, 32, -1);
  std::mt19937 rng(11);
  ASSERT_EQ(lib.Create(9, 4, 3), 0);
  RandomStored(0, rng);
  std::vector<uint8_t> one = lib.GetState(-1);
  // One row makes 32 + 156 + 28 = 216 bytes for the EQ and 32 + 56 + 28 = 116 for the echo.
  ASSERT_EQ(one.size(), IsEq() ? 216u : 116u);
  EXPECT_EQ(lib.SetState(-1, empty), 0);
  EXPECT_TRUE(lib.GetState(-1).empty());
  EXPECT_EQ(lib.SetState(-1, one), 0);
  EXPECT_EQ(lib.GetState(-1), one);
  for (int32_t i = 1; i < 48; i++) {
    // Instance 0 is back from the blob by now, so the new ones are numbered from 1.
    ASSERT_EQ(lib.Create(i, i % 2 ? 4 : 2, i % 25), i);
    RandomStored(i, rng);
  }
  std::vector<uint8_t> all = lib.GetState(-1);
  ASSERT_EQ(all.size(), IsEq() ? 7548u : 2748u);
  EXPECT_EQ(lib.SetState(-1, empty), 0);
  EXPECT_EQ(lib.SetState(-1, all), 0);
  EXPECT_EQ(lib.GetState(-1), all);
  EXPECT_EQ(lib.Create(0), -1);  // all 48 are assigned again
}

TEST_P(PluginState, OlderVersionsReadWithoutTheirMissingFields) {
  for (int32_t i = 0; i < 3; i++) ASSERT_EQ(lib.Create(10 + i, 4, 7), i);
  lib.host.ownerSoloPatch = 1;
  lib.host.ownerMixer = 5;
  lib.host.cmdArg0 = 4;
  lib.host.cmdArg1 = 1;
  lib.Command(FXCMD_CREATE);
  std::vector<uint8_t> current = lib.GetState(-1);
  for (int version : {2, 3}) {
    EXPECT_EQ(lib.SetState(-1, Downgrade(current, version)), 0);
    std::vector<uint8_t> back = lib.GetState(-1);
    ASSERT_EQ(back.size(), current.size());
    std::vector<uint8_t> expected = current;
    for (int32_t r = 0; r < 4; r++) {
      // Fields that an older row cannot carry come back as 0: the last word for both versions, the
      // one before it for version 2 only.
      if (version == 2) SetWord(expected, 32 + r * Row() + Row() - 8, 0);
      SetWord(expected, 32 + r * Row() + Row() - 4, 0);
    }
    EXPECT_EQ(back, expected) << "version " << version;
  }
}

TEST_P(PluginState, OneInstanceBlobs) {
  ASSERT_EQ(lib.Create(2), 0);
  ASSERT_EQ(lib.Create(3), 1);
  std::mt19937 rng(3);
  RandomStored(0, rng);
  std::vector<uint8_t> one = lib.GetState(0);
  ASSERT_EQ(one.size(), IsEq() ? 172u : 72u);
  EXPECT_EQ(Word(one, one.size() - 4), -1);
  // Saved from instance 0 and loaded into 1, the blob reads back unchanged, so nothing in it
  // depends on the instance it came from.
  EXPECT_EQ(lib.SetState(1, one), 0);
  EXPECT_EQ(lib.GetState(1), one);
  EXPECT_TRUE(lib.GetState(48).empty());
  EXPECT_TRUE(lib.GetState(5).empty());  // not assigned
  std::vector<uint8_t> before = lib.GetState(-1);
  // -1 stands for all instances, so 48 and -2 are the nearest numbers outside the valid ones.
  EXPECT_EQ(lib.SetState(48, one), 1);
  EXPECT_EQ(lib.SetState(-2, one), 1);
  EXPECT_EQ(lib.SetState(1, std::vector<uint8_t>(one.begin(), one.end() - 8)), 1);
  std::vector<uint8_t> wrongTag = one;
  // The size and the values stay right here, so the tag alone must cause the refusal.
  Tag(wrongTag, AllTag(4));
  EXPECT_EQ(lib.SetState(1, wrongTag), 1);
  EXPECT_EQ(lib.GetState(-1), before);
}

TEST_P(PluginState, DamagedBlobsChangeNothing) {
  for (int32_t i = 0; i < 3; i++) ASSERT_EQ(lib.Create(i), i);
  std::mt19937 rng(8);
  RandomStored(1, rng);
  std::vector<uint8_t> good = lib.GetState(-1);
  // Offset of the end mark behind three rows, 32 + 3 * 156 = 500 for the EQ; a cut at end + 2
  // leaves half of the mark.
  const size_t end = 32 + 3 * Row();
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
  } damages[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"tag only", [](std::vector<uint8_t>& b) { b.resize(32); }},
      {"unknown tag", [&](std::vector<uint8_t>& b) { b[4] ^= 1; }},
      {"tag without padding", [&](std::vector<uint8_t>& b) { std::memset(b.data() + 20, 0, 12); }},
      {"cut inside a row", [&](std::vector<uint8_t>& b) { b.resize(32 + Row() + 10); }},
      {"cut before the end mark", [&](std::vector<uint8_t>& b) { b.resize(end + 2); }},
      {"no window block", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
      {"duplicate index", [&](std::vector<uint8_t>& b) { SetWord(b, 32 + Row(), 0); }},
      {"index 48", [&](std::vector<uint8_t>& b) { SetWord(b, 32 + 2 * Row(), 48); }},
      {"index -2", [&](std::vector<uint8_t>& b) { SetWord(b, 32, -2); }},
      {"49 rows", [&](std::vector<uint8_t>& b) {
         std::vector<uint8_t> out(b.begin(), b.begin() + 32);
         for (int32_t r = 0; r < 49; r++) {
           std::vector<uint8_t> row(b.begin() + 32, b.begin() + 32 + Row());
           // The index wraps from 48 to 0, so each row is in range by itself; the last one is a
           // row too many and repeats instance 0.
           SetWord(row, 0, r % 48);
           out.insert(out.end(), row.begin(), row.end());
         }
         out.insert(out.end(), b.end() - 28, b.end());
         b = out;
       }},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> blob = good;
    d.apply(blob);
    EXPECT_EQ(lib.SetState(-1, blob), 1) << d.what;
    // Some cases are damaged only behind valid rows, so this also fails if rows are applied before
    // the whole blob has been checked.
    EXPECT_EQ(lib.GetState(-1), good) << d.what;
  }
  // A null data pointer is refused as well.
  lib.host.cmdArg0 = -1;
  lib.host.cmdArg1 = 100;
  lib.host.dataPtr = 0;
  lib.Command(FXCMD_SET_STATE);
  EXPECT_EQ(lib.host.cmdArg2, 1);
  EXPECT_EQ(lib.GetState(-1), good);
}

// The echo gives every loaded instance fresh delay memory; a row whose memory is refused leaves
// its instance free and the load goes on.
INSTANTIATE_TEST_SUITE_P(BothLibraries, PluginState, ::testing::Values(PluginHarness::EQ, PluginHarness::ECHO),
                         [](const auto& info) { return std::string(std::strcmp(info.param, PluginHarness::EQ) == 0 ? "Eq" : "Echo"); });

TEST(EchoState, LoadWithoutMemoryLeavesInstancesFree) {
  PluginHarness lib;
  lib.Load(PluginHarness::ECHO);
  for (int32_t i = 0; i < 2; i++) ASSERT_EQ(lib.Create(i), i);
  std::vector<uint8_t> blob = lib.GetState(-1);
  KuvSetGlobalAllocLimit(131072 + 128);
  EXPECT_EQ(lib.SetState(-1, blob), 0);
  KuvSetGlobalAllocLimit(0);
  // One box for each of the two rows refused memory, although the load itself returned 0.
  EXPECT_EQ(lib.CountRequests(FXREQ_MESSAGE_BOX), 2);
  EXPECT_TRUE(lib.GetState(-1).empty());
  // With the limit lifted the same blob loads in full, so the failed attempt blocks no instance.
  EXPECT_EQ(lib.SetState(-1, blob), 0);
  EXPECT_EQ(lib.GetState(-1), blob);
  lib.Unload();
}

}  // namespace
