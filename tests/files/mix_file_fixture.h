// A console with three fake plug-ins whose states and messages are recorded, for the mix-file
// tests, and a snapshot of everything a mix file carries.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "mix_fixture.h"
#include "model/model.h"
#include "prefs/prefs.h"

// One call of the set-state hook, with the bytes copied into a string because the caller's buffer
// may not outlive the call.
struct SetStateCall {
  int32_t choice, instance;
  std::string state;
};
// Both lists are filled by the hooks set in SetUp and keep growing until cleared. A test that
// counts entries after a second load has to clear them first.
inline std::vector<std::string> gMixBoxes;
inline std::vector<SetStateCall> gSetStates;

// Everything a mix file carries, copied out of the console.
struct ConsoleSnapshot {
  std::vector<int32_t> params;
  std::vector<char> labels;
  std::vector<int32_t> order, groups, latches, colors, flow;
  std::vector<char> groupNames, latchNames;
  std::vector<int32_t> patches;  // choice, instance of every slot
  std::string session;
  std::vector<uint8_t> scenes;

  static ConsoleSnapshot Take() {
    ConsoleSnapshot s;
    // The parameters are copied as one run of gPlaneWords words, which relies on the planes lying
    // next to each other in memory.
    const int32_t* p = &gStoredParams[0][0][0];
    s.params.assign(p, p + gPlaneWords);
    s.labels.assign(&gChannelLabels[0][0][0], &gChannelLabels[0][0][0] + sizeof(gChannelLabels));
    s.order.assign(&gStripOrder[0][0], &gStripOrder[0][0] + MIXER_COUNT * CHANNEL_COUNT);
    s.groups.assign(&gGroups[0][0], &gGroups[0][0] + GROUP_COUNT * GROUP_MEMBERS);
    s.latches.assign(&gLatches[0][0], &gLatches[0][0] + GROUP_COUNT * GROUP_MEMBERS);
    s.groupNames.assign(&gGroupNames[0][0], &gGroupNames[0][0] + sizeof(gGroupNames));
    s.latchNames.assign(&gLatchNames[0][0], &gLatchNames[0][0] + sizeof(gLatchNames));
    s.colors.assign(&gLabelColors[0][0], &gLabelColors[0][0] + MIXER_COUNT * CHANNEL_COUNT);
    s.flow.assign(gPreFxBeforeEqDyn, gPreFxBeforeEqDyn + SIGNAL_FLOW_INPUTS);
    s.flow.insert(s.flow.end(), gDynBeforeEq, gDynBeforeEq + SIGNAL_FLOW_INPUTS);
    for (int m = 0; m < FX_MIXERS; ++m)
      for (int c = 0; c < FX_CHANNELS; ++c)
        for (const FxPatch* patch : {&gFxPrePatches[m][c], &gFxPostPatches[m][c]})
          for (int k = 0; k < FX_PATCH_SLOTS && patch->slot[k].choice != -1; ++k) {
            // Mixer and channel go into one number, so the same chain on another channel doesn't
            // compare equal: mixer 3, channel 10 gives 3010.
            s.patches.push_back(m * 1000 + c);
            s.patches.push_back(patch->slot[k].choice);
            s.patches.push_back(patch->slot[k].instance);
          }
    for (const FxSoloPatch& patch : gFxSoloPatches)
      for (int k = 0; k < FX_PATCH_SLOTS && patch.slot[k].choice != -1; ++k) {
        s.patches.push_back(patch.slot[k].choice);
        s.patches.push_back(patch.slot[k].instance);
      }
    s.session = gSessionPath;
    // Without a scene table the list stays empty instead of reading through a null pointer.
    if (gSceneTable != nullptr)
      s.scenes.assign(reinterpret_cast<const uint8_t*>(gSceneTable),
                      reinterpret_cast<const uint8_t*>(gSceneTable) + gSceneCount * sizeof(SceneRecord));
    return s;
  }
  // The comparison covers all fields, so a new field is compared without further work, but a
  // mismatch doesn't tell which field differs.
  bool operator==(const ConsoleSnapshot&) const = default;
};

class MixFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateCriticalSections();
    // Process id and test name go into the folder name, so tests running side by side don't share
    // files.
    dir_ = std::filesystem::temp_directory_path() /
           ("kuv_mix_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "Mix");
    std::filesystem::create_directories(dir_ / "Configuration");
    // The folder is stored with its closing slash.
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", dir_.c_str());
    gEngineRunning = 0;
    gNetworkMode = NET_MODE_OFF;
    gStartupComplete = 1;
    gCurrentMixer = MIXER_FOH;
    gFxChoiceCount = 3;
    std::snprintf(gFxChoiceNames[0], FX_NAME_CHARS, "Tarnel_FX_Eq64");
    std::snprintf(gFxChoiceNames[1], FX_NAME_CHARS, "Tarnel_FX_Echo64");
    std::snprintf(gFxChoiceNames[2], FX_NAME_CHARS, "Comp");
    gMixBoxes.clear();
    gSetStates.clear();
    // The hook captures nothing, and it can still read boxAnswer_ because that member is static. A
    // test sets the member to choose the answer.
    gShowMessageBoxHook = [](const char* text, const char*, uint32_t, int) {
      gMixBoxes.push_back(text);
      return boxAnswer_;
    };
    gShowNoticeHook = [](const NoticeCall&) {};
    gFileGetFxState = [](int32_t choice, void* buffer, int32_t, const char*) {
      const std::string s = "state of " + std::string(gFxChoiceNames[choice]);
      std::memcpy(buffer, s.data(), s.size());
      return static_cast<int32_t>(s.size());
    };
    // The call is recorded before it is judged, so refused states appear in gSetStates too. A
    // state beginning with BAD returns 1, which the loader takes as a refusal.
    gFileSetFxState = [](int32_t choice, const void* data, int32_t size, int32_t instance) {
      const std::string s(static_cast<const char*>(data), static_cast<size_t>(size));
      gSetStates.push_back({choice, instance, s});
      return s.rfind("BAD", 0) == 0 ? 1 : 0;
    };
    gSessionPath[0] = gSessionFolder[0] = gTemplatePath[0] = '\0';
    FreeSceneTable();
    AllocSceneTable();
    ClearSceneTable();
    gPrefs.sampleRate = 48000;
    gPrefs.bitResolution = 24;
    gSyncFrameFormat = 1;
    gSyncMode = 0;
    std::memset(gSyncStartOffset, 0, sizeof(gSyncStartOffset));
    gNoteFilterChannel = gNoteFilterOn = 0;
    gSessionSpare1 = gSessionSpare2 = -1;
    // The answer is static and would otherwise carry over from the test before.
    boxAnswer_ = MBR_OK;
    InitConsoleModel();
    ClearAllFxPatches();
    for (auto& row : gLabelColors)
      for (int32_t& c : row) c = -1;
    gSessionModified = 0;
    // Cleared a second time, so messages raised by the calls above don't count towards the test.
    gMixBoxes.clear();
  }
  void TearDown() override {
    // The hooks are global and would stay in force for tests of other fixtures, so they are taken
    // out here.
    gShowMessageBoxHook = nullptr;
    gShowNoticeHook = nullptr;
    gFileGetFxState = nullptr;
    gFileSetFxState = nullptr;
    gFxChoiceCount = 0;
    gSessionPath[0] = '\0';
    gProgramFolder[0] = '\0';
    std::filesystem::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    ReadWholeFile(path.c_str(), bytes);
    return bytes;
  }
  // Places an effect in a slot as a loaded file would, counting it in use.
  static void Place(int kind, int mixer, int channel, int slot, int32_t choice, int32_t instance) {
    if (kind == 2) {
      gFxSoloPatches[channel].slot[slot] = FxSoloSlot{choice, instance, 0};
      gFxSoloPatches[channel].slot[slot + 1].choice = -1;
    } else {
      FxPatch& p = kind == 0 ? gFxPrePatches[mixer][channel] : gFxPostPatches[mixer][channel];
      p.slot[slot] = FxSlot{choice, instance, -1, nullptr, 0};
      p.slot[slot + 1].choice = -1;
    }
    RetainFxChoice(choice);
  }

  std::filesystem::path dir_;
  static inline int boxAnswer_ = MBR_OK;
};
