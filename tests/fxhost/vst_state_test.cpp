// VST state on real shared objects: blobs of all instances and of one in both plug-in state
// forms, damaged blobs that change nothing, the caller's capacity, and ".vsp" preset files.
#include <fstream>
#include <vector>

#include "fxhost/fx_property_strip.h"
#include "vst_fixture.h"

namespace {

using vsttest::messages;
using vsttest::VstTest;

// The three plug-ins cover the two ways of storing state: one as a list of parameters, one as a
// block of bytes that the plug-in makes itself, and a third that serves as a bystander. Values are
// read and set through the plug-in's own functions, so a restored value has really reached it.
class VstStateTest : public VstTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because it prepares the folder, and the host starts last
    // because its scan must find all three libraries.
    VstTest::SetUp();
    Add("gain", "gain.so");
    Add("chunk", "chunk.so");
    Add("cmain", "cmain.so");
    InitVstHost();
    gain = Choice("gain");
    chunk = Choice("chunk");
  }
  static float Param(int32_t slot, int i) {
    VstEffect* e = gVstInstances[slot].effect;
    return e->getParameter(e, i);
  }
  static void SetParam(int32_t slot, int i, float v) {
    VstEffect* e = gVstInstances[slot].effect;
    e->setParameter(e, i, v);
  }
  static intptr_t Program(int32_t slot) { return VstDispatch(slot, VST_EFF_GET_PROGRAM, 0, 0, nullptr, 0.0f); }
  std::vector<uint8_t> State(int32_t choice, int32_t instance, int32_t capacity = FX_STATE_CAPACITY) {
    // The buffer is 16 bytes longer than the capacity given to the call, and those bytes must keep
    // their 0xEE. The result is then cut to the returned length, so a refusal with 0 appears as an
    // empty vector. An instance of -1 asks for all instances of the choice.
    std::vector<uint8_t> b(static_cast<size_t>(capacity) + 16, 0xEE);
    const int32_t n = GetFxState(choice, b.data(), instance, nullptr, capacity);
    for (size_t i = static_cast<size_t>(capacity); i < b.size(); ++i) EXPECT_EQ(b[i], 0xEE) << "overrun";
    b.resize(static_cast<size_t>(n));
    return b;
  }
  int32_t gain = -1, chunk = -1;
};

TEST_F(VstStateTest, AllInstancesRoundTripInBothForms) {
  // An instance of another choice sits between the two that are saved, so restoring has to use the
  // stored slot numbers and leave that one alone.
  const int32_t a = Create(gain, 4, 2), other = Create(Choice("cmain")), b = Create(gain, 9, 0), c = Create(chunk, 1);
  SetParam(a, 0, 0.9f);
  SetParam(b, 2, 0.1f);
  VstDispatch(b, VST_EFF_SET_PROGRAM, 0, 3, nullptr, 0.0f);
  gVstInstances[a].bypassStored = 1;
  gVstInstances[b].notTopmost = 1;
  SetParam(c, 1, 0.6f);
  const std::vector<uint8_t> blob = State(gain, -1);
  // The records start at byte 32 and 4 bytes close the blob, which makes 36. Each instance adds a
  // record of 160 bytes, a parameter head of 264 and three 4-byte values, in total 36 + 2 x 436 =
  // 908.
  ASSERT_EQ(blob.size(), 36u + 2 * (160 + 264 + 12));
  const std::vector<uint8_t> chunkBlob = State(chunk, -1);
  ASSERT_EQ(chunkBlob.size(), 36u + 160 + 64);
  // The instances are destroyed first, so the load has to create them again in the slots, channels
  // and mixers it reads from the blob.
  DestroyFxInstance(gain, a);
  DestroyFxInstance(gain, b);
  DestroyFxInstance(chunk, c);
  ASSERT_EQ(SetFxState(gain, blob.data(), static_cast<int32_t>(blob.size()), -1), 0);
  ASSERT_EQ(SetFxState(chunk, chunkBlob.data(), static_cast<int32_t>(chunkBlob.size()), -1), 0);
  EXPECT_EQ(gVstInstanceCount, 4);
  EXPECT_EQ(gVstInstances[a].choice, gain);
  EXPECT_EQ(gVstInstances[a].channel, 4);
  EXPECT_EQ(gVstInstances[a].ownerMixer, 2);
  // The stored bypass flag was set before saving, and loading turns it into an engaged bypass.
  EXPECT_EQ(gVstInstances[a].bypassEngaged, 1);
  EXPECT_FLOAT_EQ(Param(a, 0), 0.9f);
  EXPECT_FLOAT_EQ(Param(b, 2), 0.1f);
  EXPECT_EQ(Program(b), 3);
  EXPECT_EQ(gVstInstances[b].notTopmost, 1);
  EXPECT_FLOAT_EQ(Param(c, 1), 0.6f);
  // The plug-in received the same 64 bytes it had handed out, without the record in front of them.
  EXPECT_EQ(Export<int32_t (*)()>(chunk, "TestVstLastChunkSet")(), 64);
  EXPECT_EQ(gVstInstances[other].choice, Choice("cmain"));
  // A choice without instances while others exist: the tag and the end mark.
  DestroyFxInstance(chunk, c);
  EXPECT_EQ(State(chunk, -1).size(), 36u);
}

TEST_F(VstStateTest, OneInstanceRoundTripAndStateLimits) {
  const int32_t a = Create(gain);
  SetParam(a, 1, 0.4f);
  VstDispatch(a, VST_EFF_SET_PROGRAM, 0, 2, nullptr, 0.0f);
  const std::vector<uint8_t> blob = State(gain, a);
  // The blob of one instance has 172 bytes before the state, against 160 for a record in the blob
  // of all instances, so the two layouts can't be exchanged.
  ASSERT_EQ(blob.size(), 172u + 264 + 12);
  // Parameter and program are moved away from the saved values, otherwise a load that does nothing
  // would pass.
  SetParam(a, 1, 0.0f);
  VstDispatch(a, VST_EFF_SET_PROGRAM, 0, 0, nullptr, 0.0f);
  ASSERT_EQ(SetFxState(gain, blob.data(), static_cast<int32_t>(blob.size()), a), 0);
  EXPECT_FLOAT_EQ(Param(a, 1), 0.4f);
  EXPECT_EQ(Program(a), 2);
  // A free slot or another choice's slot is not touched.
  EXPECT_EQ(SetFxState(gain, blob.data(), static_cast<int32_t>(blob.size()), 5), 1);
  EXPECT_EQ(SetFxState(chunk, blob.data(), static_cast<int32_t>(blob.size()), a), 1);

  const int32_t c = Create(chunk);
  auto setChunk = Export<void (*)(int32_t)>(chunk, "TestVstSetChunkBytes");
  // The limit is exclusive: 0x80000 bytes are refused and one byte less is stored in full. The
  // refused state still gives a valid head.
  setChunk(0x80000);
  EXPECT_EQ(State(chunk, c).size(), 172u);  // too large: an empty state
  setChunk(0x7FFFF);
  EXPECT_EQ(State(chunk, c).size(), 172u + 0x7FFFF);
  // The caller's capacity holds: nothing beyond it is written and the user is told.
  messages.clear();
  // A capacity of 4096 can't hold the state, and the call returns nothing at all instead of a
  // shortened blob.
  EXPECT_TRUE(State(chunk, c, 4096).empty());
  EXPECT_EQ(messages.size(), 1u);
}

// This differs from a choice without instances while other choices have some, which gives 36
// bytes.
TEST_F(VstStateTest, NoInstanceAtAllWritesNothing) { EXPECT_TRUE(State(gain, -1).empty()); }

TEST_F(VstStateTest, DamagedBlobsChangeNothing) {
  const int32_t keep = Create(gain);
  // A valid blob is the base for all the damage below. Its instance is then destroyed, so the
  // count stays at 0 only if a refused load creates nothing.
  std::vector<uint8_t> good = State(gain, -1);
  DestroyFxInstance(gain, keep);
  ASSERT_EQ(gVstInstanceCount, 0);
  // The blob is passed by value, so each case changes one number in its own copy.
  auto put = [](std::vector<uint8_t> b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  // Byte 32 holds the slot of the first record, and byte 32 + 156 the length n of the state that
  // follows it. Both have to be checked before an instance is created.
  const std::vector<std::vector<uint8_t>> cases = {
      std::vector<uint8_t>(good.begin(), good.begin() + 100),                  // cut inside the record
      put(good, 32 + 156, 0x7FFFFFFF),                                        // n beyond the bytes
      put(good, 32 + 156, -5),                                                // negative n
      put(good, 32, 200),                                                     // slot beyond the table
      put(good, 0, 0x21545356),                                               // another tag
      std::vector<uint8_t>(good.begin(), good.begin() + 20),
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(SetFxState(gain, cases[i].data(), static_cast<int32_t>(cases[i].size()), -1), 1) << i;
    EXPECT_EQ(gVstInstanceCount, 0) << i;
  }
  // A parameter state claiming more parameters than its bytes, or an unterminated name.
  std::vector<uint8_t> one = put(good, 32 + 160 + 260, 1000);
  messages.clear();
  EXPECT_EQ(SetFxState(gain, one.data(), static_cast<int32_t>(one.size()), -1), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Incorrect Preset Data Format!"});
  EXPECT_FLOAT_EQ(Param(0, 0), 0.5f);
  DestroyFxInstance(gain, 0);
  std::vector<uint8_t> unterminated = good;
  // The name field takes 256 bytes, and filling all of them leaves no terminator inside it.
  std::memset(unterminated.data() + 32 + 160, 'A', 256);
  messages.clear();
  SetFxState(gain, unterminated.data(), static_cast<int32_t>(unterminated.size()), -1);
  EXPECT_EQ(messages, std::vector<std::string>{"Incorrect Preset Data Format!"});
  // More stored parameters than the plug-in has: refused after the program is selected.
  std::vector<uint8_t> wide = good;
  const int32_t four = 4;
  std::memcpy(wide.data() + 32 + 160 + 260, &four, 4);
  // A fourth value is inserted before the end mark and n grows to 264 + 16 = 280. The sizes agree
  // again, so the only thing left to refuse is the number of parameters.
  wide.insert(wide.begin() + 32 + 160 + 264 + 12, 4, 0);
  const int32_t n = 264 + 16;
  std::memcpy(wide.data() + 32 + 156, &n, 4);
  // The previous load created an instance in slot 0 although its state was refused, so the slot is
  // freed first.
  DestroyFxInstance(gain, 0);
  messages.clear();
  EXPECT_EQ(SetFxState(gain, wide.data(), static_cast<int32_t>(wide.size()), -1), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Incorrect Preset Data Format!"});
}

TEST_F(VstStateTest, PresetFilesRoundTripAndRefuseOthers) {
  const int32_t a = Create(gain), c = Create(chunk);
  SetParam(a, 0, 0.8f);
  VstDispatch(a, VST_EFF_SET_PROGRAM, 0, 4, nullptr, 0.0f);
  const std::string path = (root_ / "VST_Presets" / "a.vsp").string();
  ASSERT_EQ(SaveVstPresetToPath(a, path.c_str()), 0);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  // The file is a head of 512 bytes followed by the state, 264 + 3 x 4 = 276 bytes for three
  // parameters.
  ASSERT_EQ(file.size(), 512u + 276);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data()) + 16), "VST PRESET                    ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.data()) + 48), "gain");
  SetParam(a, 0, 0.1f);
  VstDispatch(a, VST_EFF_SET_PROGRAM, 0, 0, nullptr, 0.0f);
  ASSERT_EQ(LoadVstPresetFromPath(a, path.c_str()), 0);
  EXPECT_FLOAT_EQ(Param(a, 0), 0.8f);
  EXPECT_EQ(Program(a), 4);

  messages.clear();
  // The head names the plug-in at byte 48, and a file from another one is refused before its state
  // is used.
  EXPECT_EQ(LoadVstPresetFromPath(c, path.c_str()), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"Incorrect Preset Format For This PlugIn!"});

  // Without "KSMO" the state loads in parameter form, even into a chunk plug-in.
  std::vector<uint8_t> old = file;
  // The name is changed to the loading plug-in's, so that the file passes the name check and gets
  // as far as its state.
  std::snprintf(reinterpret_cast<char*>(old.data()) + 48, 128, "chunk");
  std::memset(old.data() + 176, 0, 16);
  const std::string oldPath = (root_ / "old.vsp").string();
  std::ofstream(oldPath, std::ios::binary).write(reinterpret_cast<char*>(old.data()), static_cast<std::streamsize>(old.size()));
  ASSERT_EQ(LoadVstPresetFromPath(c, oldPath.c_str()), 0);
  EXPECT_FLOAT_EQ(Param(c, 0), 0.8f);
  // The value -1 shows that no byte block was handed to the plug-in, so the parameters were set
  // one by one.
  EXPECT_EQ(Export<int32_t (*)()>(chunk, "TestVstLastChunkSet")(), -1);

  // A count beyond the file.
  std::vector<uint8_t> cut(file.begin(), file.end() - 1);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
  messages.clear();
  SetParam(a, 0, 0.3f);
  EXPECT_EQ(LoadVstPresetFromPath(a, path.c_str()), 1);
  EXPECT_EQ(messages, std::vector<std::string>{"Trouble Reading File!"});
  EXPECT_FLOAT_EQ(Param(a, 0), 0.3f);
}

TEST(VstStrip, FolderNamesAndPatchLabels) {
  char out[64];
  // Slash, colon and dot become underscores, while the space and the backslash stay.
  SanitizePresetFolderName("a/b:c d\\e.f", out, sizeof(out));
  EXPECT_STREQ(out, "a_b_c d\\e_f");
  // Numbers in a label count from 1 within their group: channel 120 is the first return and 149 is
  // output 24. With solo set the label ignores this numbering, and the channel only chooses
  // between the two names.
  struct Case {
    int mixer, channel, solo;
    const char* label;
  } cases[] = {{3, 0, 0, "M:03 - I:01"}, {0, 1, 1, "Solo - MON"}, {0, 0, 1, "Solo - FOH"},
               {1, 120, 0, "M:01 - R:01"}, {2, 149, 0, "M:02 - O:24"}};
  for (const Case& c : cases) {
    FormatFxPatchLabel(out, sizeof(out), c.mixer, c.channel, c.solo);
    EXPECT_STREQ(out, c.label);
  }
}

}  // namespace
