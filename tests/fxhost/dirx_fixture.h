// A program folder of its own for a test, with the test DirectX filters and their classes
// registry, the DirectX host started on it, and the messages the host showed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/dirx_host.h"
#include "win32_com_testing.h"

namespace dxtest {

// Gives each DirectX host test its own temporary folder and a fresh host record, and gathers the
// texts of message boxes and notices in two shared lists that SetUp clears. SetUp does not start
// the host: a test calls InitDirectXHost itself, after any change to the registry or the choice
// count. The helpers then fill the host record and call the same entry points for create, start
// and process. TearDown releases the host and checks that the number of COM objects is back where
// it began.
inline std::vector<std::string> messages;
inline std::vector<std::string> notices;
// Answers as if OK had been pressed, so no test waits for a user.
inline int RecordMessage(const char* text, const char*, uint32_t, int) {
  messages.emplace_back(text);
  return IDOK;
}
inline void RecordNotice(const NoticeCall& call) { notices.emplace_back(call.text); }
inline void IgnoreClose() {}

class DirXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name together keep test processes running side by side out of
    // each other's folders.
    root_ = fs::temp_directory_path() /
            ("kuv_dx_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "DirectX_Filters");
    fs::create_directories(root_ / "DirectX_Presets");
    fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/DirectX_Filters/test_dx_filters.so",
                  root_ / "DirectX_Filters" / "test_dx_filters.so");
    fs::copy_file(std::string(KUV_TEST_DX_DIR) + "/KUV64_Classes.reg", root_ / "KUV64_Classes.reg");
    KuvSetComFolder(root_.c_str());
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", root_.c_str());
    std::snprintf(gDirectXPresetFolder, sizeof(gDirectXPresetFolder), "%s/DirectX_Presets/", root_.c_str());
    messages.clear();
    notices.clear();
    gShowMessageBoxHook = RecordMessage;
    gShowNoticeHook = RecordNotice;
    gCloseNoticeHook = IgnoreClose;
    // The record must exist before the format fields below are written into it.
    CreateHostRecord();
    gHostRecord->sampleRate = 48000;
    gHostRecord->maxBufferBytes = FX_MAX_BUFFER_BYTES;
    gHostRecord->channelsPerFrame = 2;
    gHostRecord->bytesPerSample = 4;
    gFxChoiceCount = 0;
    // Taken before the test makes anything; TearDown compares against it.
    objectsBefore_ = KuvComObjectCount();
  }
  void TearDown() override {
    // Must come before the object count is compared, since the host's own objects would still be
    // in it.
    ReleaseDirectXHost();
    // A test may set the count itself, so the second bound keeps the index inside the name table.
    for (int c = 0; c < gFxChoiceCount && c < FX_MAX_CHOICES; ++c) gFxChoiceNames[c][0] = '\0';
    gFxChoiceCount = 0;
    FreeHostRecord();
    gShowMessageBoxHook = nullptr;
    gShowNoticeHook = nullptr;
    gCloseNoticeHook = nullptr;
    EXPECT_EQ(KuvComObjectCount(), objectsBefore_) << "objects left alive";
    KuvSetComFolder(nullptr);
    // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void WriteRegistry(const std::string& text) {
    std::ofstream(root_ / "KUV64_Classes.reg", std::ios::binary) << text;
    // Hands the folder over again after the rewrite, in the same order as SetUp: file first, then
    // folder.
    KuvSetComFolder(root_.c_str());
  }
  std::string Registry() {
    std::ifstream in(root_ / "KUV64_Classes.reg", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the first choice of that name, or -1 when the listing did not take the filter.
  static int32_t Choice(const std::string& name) {
    for (int32_t c = 0; c < gFxChoiceCount; ++c)
      if (name == gFxChoiceNames[c]) return c;
    return -1;
  }
  // The order differs from CreateFxInstance: here the channel comes before the mixer.
  static int32_t Create(int32_t choice, int channel = 0, int mixer = 0) {
    return CreateFxInstance(mixer, choice, channel, 0);
  }
  static void Start(int32_t choice, int32_t slot) {
    gHostRecord->cmdArg0 = slot;
    gHostRecord->cmdArg1 = 4;
    SendFxStart(choice);
  }
  // An export of the test filters' module.
  template <typename T>
  T Export(const char* name) {
    HMODULE m = LoadLibrary((root_ / "DirectX_Filters" / "test_dx_filters.so").c_str());
    // The module stays loaded (as the host's classes keep it).
    return m != nullptr ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
  }
  std::string Log() {
    auto f = Export<const char* (*)()>("TestDxLog");
    return f ? f() : "<none>";
  }
  // The gain of a test filter through its state blob's 4 bytes.
  static float Gain(int32_t slot) {
    uint8_t state[DIRX_STATE_LIMIT];
    // A blob of another size is no gain; -1 cannot be mistaken for the 0.5 or 1 the tests set.
    if (SaveFilterState(gDirXInstances[slot].effectFilter, state) != 4) return -1.0f;
    float g;
    std::memcpy(&g, state, 4);
    return g;
  }
  static void SetGain(int32_t slot, float g) {
    uint8_t state[4];
    std::memcpy(state, &g, 4);
    LoadFilterState(gDirXInstances[slot].effectFilter, state, 4);
  }
  // Runs one block of frames through the instance in a buffer of the engine's block size, as
  // the engine's are; the block takes the first bytes back. The new bufferBytes.
  static int32_t Process(int32_t choice, int32_t slot, std::vector<int32_t>& block) {
    // Larger than the block on purpose: an instance may hand back more than went in, as the burst
    // test does with 262144 bytes for 8192. Only the block's own length is copied out.
    static std::vector<int32_t> engine(FX_MAX_BUFFER_BYTES / 4);
    std::copy(block.begin(), block.end(), engine.begin());
    // The count is in bytes: 1024 stereo frames are 2048 values, so 8192.
    gHostRecord->bufferBytes = static_cast<int32_t>(block.size() * 4);
    ProcessFxBuffer(choice, slot, engine.data());
    std::copy(engine.begin(), engine.begin() + static_cast<long>(block.size()), block.begin());
    return gHostRecord->bufferBytes;
  }
  static std::vector<int32_t> Tone(size_t frames) {
    std::vector<int32_t> b(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      // Left runs from -4000000 to 3999999 and right is minus a third of it, so swapped or mixed
      // channels show. Frame 1 gives -3992081 and 1330693.
      b[2 * i] = static_cast<int32_t>((static_cast<int64_t>(i) * 7919 % 8000000) - 4000000);
      b[2 * i + 1] = -b[2 * i] / 3;
    }
    return b;
  }
  std::filesystem::path root_;
  LONG objectsBefore_ = 0;
};

}  // namespace dxtest
