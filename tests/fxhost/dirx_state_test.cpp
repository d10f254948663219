// DirectX state blobs and ".dxp" files on the test filters: sizes and layout, a round trip
// through both forms, the tag variants, damaged blobs, the caller's capacity, and preset files
// of this and of another filter.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dirx_fixture.h"

namespace {

using dxtest::DirXTest;
using dxtest::messages;

// Copies four bytes with memcpy, so the offset need not be aligned for an int32_t. There is no
// bounds check: at + 4 must not exceed the size, which is why the tests assert a blob's size
// before they read words from it.
int32_t Word(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void PutWord(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The vector is cut to the count that GetFxState returned, so its size is that result and an empty
// vector means that nothing was written.
std::vector<uint8_t> StateOf(int32_t choice, int32_t instance, int32_t capacity = FX_STATE_CAPACITY) {
  std::vector<uint8_t> b(static_cast<size_t>(std::min(capacity, 1 << 20)));
  const int32_t n = GetFxState(choice, b.data(), instance, nullptr, capacity);
  b.resize(static_cast<size_t>(n));
  return b;
}

TEST_F(DirXTest, BlobsHaveTheirSizesAndLayout) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain"), t = Choice("Test Triple"), big = Choice("Test BigState"),
                none = Choice("Test NoPersist");
  // No instance at all: nothing written.
  EXPECT_TRUE(StateOf(g, -1).empty());
  // The 7 and the 3 given here turn up again in the all-instances record below, the 7 unchanged
  // and the 3 one higher, as 4.
  const int32_t slot = Create(g, 7, 3);
  SetGain(slot, 0.25f);
  gDirXInstances[slot].bypassStored = 1;
  gDirXInstances[slot].currentPage = 1;
  // A choice without instances while others exist: the tag and the end mark.
  std::vector<uint8_t> b = StateOf(t, -1);
  // 36 bytes are the 32-byte tag plus one 4-byte end mark, with no record between them.
  ASSERT_EQ(b.size(), 36u);
  // The string is built up to the first zero byte, so the trailing blanks are part of the
  // comparison and the tag has to be terminated.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data())), "DIRECTX PRESETS 001            ");
  EXPECT_EQ(Word(b, 32), -1);

  b = StateOf(g, slot);
  // A one-instance blob has 232 bytes before the state, then the state, then the 4-byte end mark.
  // With the single float of this filter that is 232 + 4 + 4 = 240.
  ASSERT_EQ(b.size(), 236u + 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data())), "DIRECTX PRESET 001             ");
  EXPECT_EQ(Word(b, 32), 1);
  EXPECT_EQ(Word(b, 36), 1);
  // The 31 words run from offset 40 to 40 + 4 * 31 = 164, exactly where the class id text begins.
  for (int i = 0; i < 31; ++i) EXPECT_EQ(Word(b, 40 + 4 * i), -1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data() + 164)), "{D1A5E000-0000-4000-8000-000000000001}");
  EXPECT_EQ(Word(b, 228), 4);
  float gain;
  std::memcpy(&gain, b.data() + 232, 4);
  EXPECT_EQ(gain, 0.25f);
  // The end mark has no fixed place. It follows the state, so its offset is 232 plus the count at
  // 228, here 236.
  EXPECT_EQ(Word(b, 236), -1);
  // Not an instance of the choice: nothing.
  EXPECT_TRUE(StateOf(t, slot).empty());

  b = StateOf(g, -1);
  // In this form the record starts right after the tag and has its own 224-byte header: the byte
  // count is at record offset 220, the state at 224. With 4 state bytes the end mark lands at 32 +
  // 228, and the whole blob is 264 bytes.
  ASSERT_EQ(b.size(), 32u + 224 + 4 + 4);
  const std::vector<int32_t> fields = {slot, 1, 7, 4, 0, 0, 0, 1};
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(Word(b, 32 + 4 * i), fields[i]) << i;
  EXPECT_EQ(Word(b, 32 + 220), 4);
  EXPECT_EQ(Word(b, 32 + 228), -1);

  // A state over 0x80000 bytes, and a filter without persistence: no state.
  for (int32_t c : {big, none}) {
    const int32_t s = Create(c);
    b = StateOf(c, s);
    // The header and the end mark are written even when there is no state, so the blob is 232 + 0
    // + 4 bytes with a count of zero, and no message is shown.
    ASSERT_EQ(b.size(), 236u) << gFxChoiceNames[c];
    EXPECT_EQ(Word(b, 228), 0);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirXTest, TheCallersCapacityIsHonoured) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  // The 0xAB filling shows any write past the capacity. 239 is one byte less than the 240 this
  // instance needs, so the call must return 0 and leave the bytes from 239 on as they were.
  std::vector<uint8_t> b(300, 0xAB);
  EXPECT_EQ(GetFxState(g, b.data(), slot, nullptr, 239), 0);
  for (size_t i = 239; i < b.size(); ++i) ASSERT_EQ(b[i], 0xAB);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "PlugIn State Too Large To Store!\n(Its Settings Were Not Saved)");
  // The limit is inclusive: a capacity of exactly 240 is enough.
  EXPECT_EQ(GetFxState(g, b.data(), slot, nullptr, 240), 240);
}

TEST_F(DirXTest, StatesRoundTripThroughBothForms) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain");
  const int32_t a = Create(g, 2), b = Create(g, 9);
  SetGain(a, 0.25f);
  SetGain(b, 0.75f);
  gDirXInstances[b].bypassStored = gDirXInstances[b].bypassShown = 1;
  const std::vector<uint8_t> all = StateOf(g, -1);
  const std::vector<uint8_t> one = StateOf(g, a);
  // Both slots are freed so that the all-instances blob has to create the instances again. It must
  // put them into the same slots, since the checks below still use the old numbers a and b.
  DestroyFxInstance(g, a);
  DestroyFxInstance(g, b);
  ASSERT_EQ(gDirX.instanceCount, 0);

  EXPECT_EQ(SetFxState(g, all.data(), static_cast<int32_t>(all.size()), -1), 0);
  EXPECT_EQ(gDirX.instanceCount, 2);
  EXPECT_EQ(Gain(a), 0.25f);
  EXPECT_EQ(Gain(b), 0.75f);
  EXPECT_EQ(gDirXInstances[b].channel, 9);
  EXPECT_EQ(gDirXInstances[b].bypassEngaged, 1);
  EXPECT_EQ(gDirXInstances[a].connected, 1);

  // The one-instance form into the other instance.
  EXPECT_EQ(SetFxState(g, one.data(), static_cast<int32_t>(one.size()), b), 0);
  EXPECT_EQ(Gain(b), 0.25f);
  EXPECT_EQ(gDirXInstances[b].bypassShown, 0);
  // A free slot, or a slot of another choice, takes no one-instance record.
  EXPECT_EQ(SetFxState(g, one.data(), static_cast<int32_t>(one.size()), 50), 1);
  EXPECT_EQ(SetFxState(Choice("Test Triple"), one.data(), static_cast<int32_t>(one.size()), b), 1);
  // An all-instances record for a slot in use leaves that instance alone.
  SetGain(a, 0.5f);
  // Skipping a slot in use is not an error: the call still returns 0, and a keeps 0.5 instead of
  // the 0.25 in the blob.
  EXPECT_EQ(SetFxState(g, all.data(), static_cast<int32_t>(all.size()), -1), 0);
  EXPECT_EQ(Gain(a), 0.5f);
  EXPECT_EQ(gDirX.instanceCount, 2);
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirXTest, TagVariantsAndDamagedBlobsAreRefusedWithoutAChange) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain");
  const int32_t slot = Create(g);
  SetGain(slot, 0.25f);
  const std::vector<uint8_t> all = StateOf(g, -1);
  const std::vector<uint8_t> one = StateOf(g, slot);
  // The all-instances cases need an empty host, because an instance count of zero afterwards is
  // their proof that nothing was created.
  DestroyFxInstance(g, slot);
  struct Case {
    const char* what;
    bool allForm;
    void (*damage)(std::vector<uint8_t>&);
  } cases[] = {
      {"another number", true, [](std::vector<uint8_t>& b) { b[18] = '2'; }},
      {"a lower-case letter", true, [](std::vector<uint8_t>& b) { b[0] = 'd'; }},
      {"no trailing blanks", true, [](std::vector<uint8_t>& b) { b[19] = '\0'; }},
      {"a damaged one-instance tag", false, [](std::vector<uint8_t>& b) { b[17] = 'X'; }},
      {"a record cut short", true, [](std::vector<uint8_t>& b) { b.resize(32 + 100); }},
      {"a count beyond the blob", true, [](std::vector<uint8_t>& b) { PutWord(b, 32 + 220, 5000); }},
      {"a count above 0x80000", true, [](std::vector<uint8_t>& b) { PutWord(b, 32 + 220, 0x80001); }},
      {"a negative count", true, [](std::vector<uint8_t>& b) { PutWord(b, 32 + 220, -4); }},
      {"slot 128", true, [](std::vector<uint8_t>& b) { PutWord(b, 32, 128); }},
      {"slot -2", true, [](std::vector<uint8_t>& b) { PutWord(b, 32, -2); }},
      {"one slot twice", true,
       [](std::vector<uint8_t>& b) {
         // The record is copied out first, because a vector may not insert a range of its own
         // elements. The copy goes in before the end mark, so the blob stays well formed, 32 + 2 *
         // 228 + 4 = 492 bytes, and only the repeated slot is wrong.
         std::vector<uint8_t> record(b.begin() + 32, b.end() - 4);
         b.insert(b.end() - 4, record.begin(), record.end());
       }},
      {"one form cut short", false, [](std::vector<uint8_t>& b) { b.resize(200); }},
      {"one form count beyond", false, [](std::vector<uint8_t>& b) { PutWord(b, 228, 9); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so the damage does not add up from one case to the next.
    std::vector<uint8_t> blob = c.allForm ? all : one;
    c.damage(blob);
    const int32_t target = c.allForm ? -1 : 0;
    if (!c.allForm) {
      // The one-instance form needs a live target. With no other instance left, the new one must
      // get slot 0, the number passed as the target.
      ASSERT_EQ(Create(g), 0);
    }
    EXPECT_EQ(SetFxState(g, blob.data(), static_cast<int32_t>(blob.size()), target), 1) << c.what;
    EXPECT_EQ(gDirX.instanceCount, c.allForm ? 0 : 1) << c.what;
    if (!c.allForm) {
      // A new instance has gain 1.0 while the blob carries 0.25, so even a partly applied state
      // would show here.
      EXPECT_EQ(Gain(0), 1.0f) << c.what;
      DestroyFxInstance(g, 0);
    }
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirXTest, PresetFilesKeepTheStateAndRefuseAnotherFiltersFile) {
  InitDirectXHost();
  const int32_t g = Choice("Test Gain"), t = Choice("Test Triple");
  const int32_t a = Create(g), b = Create(g), other = Create(t);
  SetGain(a, 0.25f);
  const std::string path = (root_ / "DirectX_Presets" / "quarter.dxp").string();
  ASSERT_EQ(SaveDirXPresetToPath(a, path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  // The file is a 512-byte header followed by the state: the count at 0, the tag at 16, the
  // filter's name at 48, and zeros from 176 to the end of the header.
  ASSERT_EQ(file.size(), 516u);
  EXPECT_EQ(Word(file, 0), 4);
  for (int i = 4; i < 16; ++i) EXPECT_EQ(file[i], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data() + 16)), "DIRECTX PRESET                ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data() + 48)), "Test Gain");
  for (int i = 176; i < 512; ++i) ASSERT_EQ(file[i], 0) << i;

  EXPECT_EQ(LoadDirXPresetFromPath(b, path.c_str()), 0);
  EXPECT_EQ(Gain(b), 0.25f);
  EXPECT_EQ(LoadDirXPresetFromPath(other, path.c_str()), 1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Incorrect Preset Format For This Filter!");

  // A count beyond the file, a short file, a missing file.
  messages.clear();
  // The file holds 4 state bytes, so a count of 5 asks for one byte more than there is.
  PutWord(file, 0, 5);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  EXPECT_EQ(LoadDirXPresetFromPath(b, path.c_str()), 1);
  // Opening an ofstream empties the old file, so it is now really 300 bytes long, less than the
  // header. The temporary stream closes at the end of the statement, which puts the data on disk
  // before the next load.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(file.data()), 300);
  EXPECT_EQ(LoadDirXPresetFromPath(b, path.c_str()), 1);
  EXPECT_EQ(LoadDirXPresetFromPath(b, (path + ".gone").c_str()), 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Trouble Reading File!", "Trouble Reading File!",
                                                "Trouble Opening File!\n(File Possibly No Longer Exists)"}));
  EXPECT_EQ(Gain(b), 0.25f);
}

}  // namespace
