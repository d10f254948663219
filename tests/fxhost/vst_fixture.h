// A VST_PlugIns folder of its own for a test, with copies of the built test VST plug-ins, the
// host started on it, and the messages the host showed.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/vst_host.h"

namespace vsttest {

// Inline, so all test sources that include this header share one list in the same program.
inline std::vector<std::string> messages;
inline std::vector<std::string> notices;
inline int RecordMessage(const char* text, const char*, uint32_t, int) {
  messages.emplace_back(text);
  // Answers at once as if OK had been pressed, so no test waits for a user.
  return IDOK;
}
inline void RecordNotice(const NoticeCall& call) { notices.emplace_back(call.text); }
inline void IgnoreClose() {}

class VstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // Process id, suite and test name together keep tests that run at the same time out of each
    // other's folders.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("kuv_vst_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    // A run that was broken off may have left files here, and the host would find them as extra
    // plug-ins.
    fs::remove_all(root_);
    fs::create_directories(root_ / "VST_PlugIns");
    fs::create_directories(root_ / "VST_Presets");
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", root_.c_str());
    std::snprintf(gVstPlugInFolder, sizeof(gVstPlugInFolder), "%s/VST_PlugIns/", root_.c_str());
    std::snprintf(gVstPresetFolder, sizeof(gVstPresetFolder), "%s/VST_Presets/", root_.c_str());
    messages.clear();
    notices.clear();
    gShowMessageBoxHook = RecordMessage;
    gShowNoticeHook = RecordNotice;
    gCloseNoticeHook = IgnoreClose;
    gVstScanNoticeMs = 0;
    // Has to come before the fields below, which are written through the pointer it sets up.
    CreateHostRecord();
    gHostRecord->sampleRate = 48000;
    gHostRecord->maxBufferBytes = FX_MAX_BUFFER_BYTES;
    gHostRecord->channelsPerFrame = 2;
    gHostRecord->bytesPerSample = 4;
    gFxChoiceCount = 0;
    gFramesPerBlock = 256;
    std::memset(gVstOutputRouting, 0, sizeof(gVstOutputRouting));
  }
  void TearDown() override {
    // The order matters: instances are closed while their plug-in code is still loaded, then the
    // libraries are freed, then the record goes, and the files are deleted last.
    ReleaseVstHost();
    for (int c = 0; c < gFxChoiceCount && c < FX_MAX_CHOICES; ++c) {
      FreeFxLibrary(c);
      // Emptied so that no stale name from this test is left in the table for the next one.
      gFxChoiceNames[c][0] = '\0';
      gFxChoiceSourceLines[c][0] = '\0';
    }
    gFxChoiceCount = 0;
    FreeHostRecord();
    gShowMessageBoxHook = nullptr;
    gShowNoticeHook = nullptr;
    gCloseNoticeHook = nullptr;
    gFramesPerBlock = 1024;
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // Copies the built variant into the folder under a file name.
  void Add(const std::string& variant, const std::string& name) {
    // One variant can be added several times under different names, each copy being a library file
    // of its own. Tests add their files before they start the host.
    std::filesystem::copy_file(Built(variant), root_ / "VST_PlugIns" / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  static std::string Built(const std::string& variant) {
    return std::string(KUV_TEST_VST_DIR) + "/test_vst_" + variant + ".so";
  }
  void Write(const std::string& relative, const std::string& bytes) {
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  // The name must match exactly. A missing plug-in gives -1, which Export turns into a null
  // pointer instead of reading outside the table.
  static int32_t Choice(const std::string& name) {
    for (int32_t c = 0; c < gFxChoiceCount; ++c)
      if (name == gFxChoiceNames[c]) return c;
    return -1;
  }
  // A new instance of the choice on a channel of a mixer, through the dispatcher.
  static int32_t Create(int32_t choice, int channel = 0, int mixer = 0) {
    return CreateFxInstance(mixer, choice, channel, 0);
  }
  static void Start(int32_t choice, int32_t slot) {
    // The start command takes its arguments from the shared record, so they must be in place
    // before it is sent.
    gHostRecord->cmdArg0 = slot;
    gHostRecord->cmdArg1 = 4;
    SendFxStart(choice);
  }
  template <typename T>
  static T Export(int32_t choice, const char* name) {
    if (choice < 0 || gFxChoiceModules[choice] == nullptr) return nullptr;
    // The step through void* lets one template return any function type. The caller must name the
    // right one, since nothing checks it.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(gFxChoiceModules[choice], name)));
  }
  static std::string Log(int32_t choice) {
    auto f = Export<const char* (*)()>(choice, "TestVstLog");
    // The text instead of a null pointer lets a comparison fail readably when the library or its
    // export is not there.
    return f ? f() : "<none>";
  }
  std::filesystem::path root_;
};

}  // namespace vsttest
