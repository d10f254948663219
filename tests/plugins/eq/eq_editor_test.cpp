// The equaliser's editor with injected mouse input: value clicks and hold-drags on the worker
// thread, slider drags, the value menu, right clicks, the parameter commands' redraws, and the
// library's preferences file.
#include <climits>
#include <fstream>
#include <thread>

#include "eq.h"
#include "plugins/editor_fixture.h"

namespace {

constexpr RECT BAND1_FREQ = {13, 147, 60, 167};
constexpr RECT BAND1_WIDTH = {13, 172, 60, 192};
constexpr RECT LOWPASS = {372, 41, 420, 61};
constexpr RECT HIGHPASS = {372, 94, 420, 114};
constexpr int32_t FIELD_MIDDLE = 147 + 10;

class EqEditor : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    instance = Create(4);
    ASSERT_GE(instance, 0);
    OpenEditor(instance, 4);
  }
  int32_t Param(int32_t p) const { return CurrentParam(instance, p); }
  int32_t instance = -1;
};

// A value click steps by one: up above the field's middle, down below it, never past the limits,
// and the value is applied even when it stays at a limit.
TEST_F(EqEditor, ValueClicksStepByOneWithinTheLimits) {
  struct Case {
    int32_t start, y, want;
  } cases[] = {
      {100, FIELD_MIDDLE - 3, 101}, {100, FIELD_MIDDLE + 3, 99}, {243, FIELD_MIDDLE - 3, 243}, {1, FIELD_MIDDLE + 3, 1},
  };
  host.paramRequests = 1;  // every apply is offered to the console, so each one is seen
  for (const Case& c : cases) {
    SetCurrentParam(instance, EQP_BAND1_FREQ, c.start);
    requests.clear();
    Click(50, c.y);
    EXPECT_EQ(Param(EQP_BAND1_FREQ), c.want) << c.start << " at y " << c.y;
    EXPECT_EQ(EditedValues(EQP_BAND1_FREQ), std::vector<int32_t>{c.want});
    EXPECT_EQ(gValueEdit.parameter, 0);
  }
}

// Held 7 pixels below the middle the value falls by 3 at every poll, with Shift by 6; 2 pixels
// off changes it by 1; the steps run on the worker thread and their requests reach this thread.
TEST_F(EqEditor, HoldDragStepsAtTheRateOfTheOffset) {
  struct Case {
    int32_t offset;
    bool shift;
    int32_t step;
  } cases[] = {{7, false, -3}, {7, true, -6}, {-2, false, 1}, {-9, false, 4}};
  host.paramRequests = 1;
  for (const Case& c : cases) {
    SetCurrentParam(instance, EQP_BAND1_FREQ, 120);
    requests.clear();
    KuvInjectKey(VK_SHIFT, c.shift);
    Hold(55, FIELD_MIDDLE);
    ASSERT_EQ(gValueEdit.active, 1);
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, origin.x + BAND1_FREQ.right);  // put on the field's right edge
    Mouse(WM_MOUSEMOVE, BAND1_FREQ.right, FIELD_MIDDLE + c.offset);
    ASSERT_TRUE(PumpUntil([&] { return EditedValues(EQP_BAND1_FREQ).size() >= 3; })) << c.offset;
    Mouse(WM_LBUTTONUP, BAND1_FREQ.right, FIELD_MIDDLE + c.offset);
    ASSERT_TRUE(PumpUntil([] { return gValueEdit.active == 0; }));
    KuvInjectKey(VK_SHIFT, FALSE);
    std::vector<int32_t> seen = EditedValues(EQP_BAND1_FREQ);
    int32_t previous = 120;
    for (int32_t v : seen) {
      EXPECT_EQ(v - previous, c.step) << "offset " << c.offset << " shift " << c.shift;
      previous = v;
    }
    for (const EditorRequest& r : requests) {
      if (r.code == FXREQ_PARAM_EDITED) EXPECT_EQ(r.thread, GetCurrentThreadId());
    }
    EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 1);
    // The drag's end waits for a step in flight: nothing changes after it.
    int32_t after = Param(EQP_BAND1_FREQ);
    Pump(200);
    EXPECT_EQ(Param(EQP_BAND1_FREQ), after);
  }
}

TEST_F(EqEditor, RightClickDuringAHoldDragRestoresTheDefaultNotTheStartValue) {
  SetCurrentParam(instance, EQP_BAND1_WIDTH, 20);
  Hold(55, BAND1_WIDTH.top + 10);
  Mouse(WM_MOUSEMOVE, BAND1_WIDTH.right, BAND1_WIDTH.top + 2);
  ASSERT_TRUE(PumpUntil([&] { return Param(EQP_BAND1_WIDTH) > 20; }));
  Mouse(WM_RBUTTONDOWN, BAND1_WIDTH.right, BAND1_WIDTH.top + 2);
  ASSERT_TRUE(PumpUntil([] { return gValueEdit.active == 0; }));
  Pump(200);
  EXPECT_EQ(Param(EQP_BAND1_WIDTH), 9);
  EXPECT_EQ(gSlots[instance].storedParams[EQP_BAND1_WIDTH], 9);
  EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 0);
  Mouse(WM_RBUTTONUP, BAND1_WIDTH.right, BAND1_WIDTH.top + 2);
  Mouse(WM_LBUTTONUP, BAND1_WIDTH.right, BAND1_WIDTH.top + 2);
}

// A slider click starts a drag only within 10 pixels of the handle; the handle stays 6 pixels
// from either end; the sound follows while the console reports an owner.
TEST_F(EqEditor, SliderDragsStartNearTheHandleAndStayInside) {
  host.ownerValid = 1;
  SetCurrentParam(instance, EQP_BAND1_GAIN + 1, 50);
  Mouse(WM_MOUSEMOVE, 88, 39 + 50 + 11);
  Mouse(WM_LBUTTONDOWN, 88, 39 + 50 + 11);
  Pump(30);
  EXPECT_EQ(gSliderDrag.active, 0);
  Mouse(WM_LBUTTONUP, 88, 39 + 50 + 11);
  Pump(20);
  struct Case {
    int32_t to, want;
  } cases[] = {{-30, 6}, {400, 94}, {30, 30}};
  for (const Case& c : cases) {
    requests.clear();
    int32_t start = Param(EQP_BAND1_GAIN + 1), y = 39 + start + (start > 50 ? -10 : 10);
    Mouse(WM_MOUSEMOVE, 88, y);
    Mouse(WM_LBUTTONDOWN, 88, y);
    ASSERT_TRUE(PumpUntil([] { return gSliderDrag.active != 0; }));
    Mouse(WM_MOUSEMOVE, 88, 39 + c.to);
    Pump(30);
    Mouse(WM_LBUTTONUP, 88, 39 + c.to);
    ASSERT_TRUE(PumpUntil([] { return gSliderDrag.active == 0; }));
    EXPECT_EQ(Param(EQP_BAND1_GAIN + 1), c.want) << c.to;
    EXPECT_EQ(gEqDsp.bandGainDb[instance][1].load(), EqGainDb(c.want));
    EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 1);
    // The handle line is drawn at its value.
    EXPECT_EQ(Pixel(88, 39 + c.want), PLUGIN_LABEL_COLOUR);
  }
}

TEST_F(EqEditor, RightClickDuringABandGainDragPutsItAtZeroDecibelsAndEndsTheDrag) {
  SetCurrentParam(instance, EQP_BAND1_GAIN + 1, 30);
  Mouse(WM_MOUSEMOVE, 88, 39 + 30);
  Mouse(WM_LBUTTONDOWN, 88, 39 + 30);
  ASSERT_TRUE(PumpUntil([] { return gSliderDrag.active != 0; }));
  Mouse(WM_RBUTTONDOWN, 88, 39 + 30);
  ASSERT_TRUE(PumpUntil([] { return gSliderDrag.active == 0; }));
  EXPECT_EQ(Param(EQP_BAND1_GAIN + 1), 50);
  EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 1);
  Mouse(WM_RBUTTONUP, 88, 39 + 30);
  Mouse(WM_LBUTTONUP, 88, 39 + 30);
  Pump(30);
  EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 1);
}

TEST_F(EqEditor, RightClicksSwitchFieldsOrAskForTheConsoleMenu) {
  Click(30, 150, WM_RBUTTONDOWN);  // band 1 frequency field
  EXPECT_EQ(Param(EQP_BAND1_ON), 0);
  EXPECT_EQ(Param(EQP_BAND1_FREQ), 13);
  EXPECT_EQ(gEqDsp.bandOn[instance][0].load(), 0);
  Click(380, 100, WM_RBUTTONDOWN);  // high-pass field
  EXPECT_EQ(Param(EQP_HIGHPASS_ON), 1 - kEqDefaults[EQP_HIGHPASS_ON]);
  Click(5, 100, WM_RBUTTONDOWN);
  gRunState = 1;
  Click(5, 100, WM_RBUTTONDOWN);
  gRunState = 0;
  EXPECT_EQ(Count(FXREQ_EDITOR_MENU_STOPPED), 1);
  EXPECT_EQ(Count(FXREQ_EDITOR_MENU_RUNNING), 1);
}

TEST_F(EqEditor, FlatKeepsFrequenciesAndSwitchesOffTheFiltersInTheStoredRecord) {
  host.paramRequests = 1;
  SetCurrentParam(instance, EQP_BAND1_GAIN + 2, 20);
  SetCurrentParam(instance, EQP_LOWPASS_ON, 1);
  SetCurrentParam(instance, EQP_BAND1_FREQ + 3, 77);
  gSlots[instance].storedParams[EQP_LOWPASS_ON] = 1;
  Click(470, 100);
  for (int32_t p = EQP_BAND1_GAIN; p <= EQP_BAND7_GAIN; p++) EXPECT_EQ(Param(p), 50);
  EXPECT_EQ(gSlots[instance].storedParams[EQP_LOWPASS_ON], 0);
  EXPECT_EQ(Param(EQP_BAND1_FREQ + 3), 77);
  EXPECT_EQ(Count(FXREQ_PARAM_EDITED), 9);
  EXPECT_EQ(Count(FXREQ_SESSION_MODIFIED), 1);
  // Bypass on and off again: the lit image, then the face.
  COLORREF face = Pixel(470, 45);
  Click(470, 45);
  EXPECT_EQ(Param(EQP_BYPASS), 1);
  EXPECT_NE(Pixel(470, 45), face);
  Click(470, 45);
  EXPECT_EQ(Param(EQP_BYPASS), 0);
  EXPECT_EQ(Pixel(470, 45), face);
}

// The value menu: 244 values in columns of 30, the current value checked, the default item the
// field's default, and a choice applied.
TEST_F(EqEditor, ValueMenuListsEveryValueInColumnsAndAppliesTheChoice) {
  static HMENU seen = nullptr;
  static int32_t breaks = 0, items = 0, checked = -1, byDefault = -1;
  SetCurrentParam(instance, EQP_LOWPASS_FREQ, 100);
  SetCurrentParam(instance, EQP_LOWPASS_ON, 1);
  // The menu is tracked modally: a timer on this thread reads it, then picks an item by keys.
  SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    seen = gTrackedValueMenu;
    if (seen != nullptr) {
      items = GetMenuItemCount(seen);
      for (int32_t k = 0; k < items; k++) {
        UINT s = GetMenuState(seen, static_cast<UINT>(k), MF_BYPOSITION);
        breaks += (s & MF_MENUBARBREAK) != 0;
        if (s & MF_CHECKED) checked = k;
      }
      byDefault = static_cast<int32_t>(GetMenuDefaultItem(seen, TRUE, 0));
    }
    for (UINT k : {VK_DOWN, VK_RETURN}) KuvInjectKey(k, TRUE), KuvInjectKey(k, FALSE);
  });
  Click(380, 50);
  ASSERT_NE(seen, nullptr) << "no menu";
  // The first item, "Off", switches the low-pass off and keeps its frequency.
  EXPECT_EQ(Param(EQP_LOWPASS_ON), 0);
  EXPECT_EQ(Param(EQP_LOWPASS_FREQ), 100);
  EXPECT_EQ(items, 244);
  EXPECT_EQ(breaks, 8);  // 9 columns: 8 of 30, the last of 4
  EXPECT_EQ(checked, 100);
  EXPECT_EQ(byDefault, 193);
  EXPECT_EQ(Count(FXREQ_MENU_OPENING), 1);
  EXPECT_EQ(Count(FXREQ_MENU_CLOSED), 1);
}

// Commands 102-105 and 110.
TEST_F(EqEditor, ParameterCommandsApplyAndRedrawAsAsked) {
  const int32_t band3 = EQP_BAND1_GAIN + 2, slider3x = 138;
  // 105 draws the command's value for a gain, whatever the record holds.
  Command(FXCMD_PARAM_REDRAW, instance, 4, band3, 20);
  EXPECT_EQ(Pixel(slider3x, 39 + 20), PLUGIN_LABEL_COLOUR);
  EXPECT_EQ(Param(band3), 50);
  // Out-of-range values are drawn at the limit.
  Command(FXCMD_PARAM_REDRAW, instance, 4, band3, 5000);
  EXPECT_EQ(Pixel(slider3x, 39 + 95), PLUGIN_LABEL_COLOUR);
  // 104 and 110 with parameters outside the record change nothing.
  for (int32_t p : {34, -1}) {
    Command(FXCMD_PARAM_SET_APPLY, instance, 4, p, 7);
    Command(FXCMD_PEER_PARAM, instance, p, 0, 7);
  }
  for (int32_t p = 0; p < EQP_COUNT; p++) EXPECT_EQ(Param(p), kEqDefaults[p]) << p;
  // 110 applies whatever the channel, stores and redraws, and sends nothing back.
  host.networkMode = 1;
  Command(FXCMD_PEER_PARAM, instance, band3, 0, 80);
  EXPECT_EQ(Param(band3), 80);
  EXPECT_EQ(gSlots[instance].storedParams[band3], 80);
  EXPECT_EQ(Pixel(slider3x, 39 + 80), PLUGIN_LABEL_COLOUR);
  EXPECT_EQ(Count(FXREQ_PARAM_CHANGED), 0);
  // 103 for an instance the editor does not show applies and draws nothing there.
  int32_t other = Create(9);
  FxMainHandler(FXCMD_PARAM_RECALL);
  SetCurrentParam(other, band3, 30);
  COLORREF before = Pixel(slider3x, 39 + 30);
  Command(FXCMD_PARAM_APPLY_CHANGED, other, 9);
  EXPECT_EQ(gEqDsp.bandGainDb[other][2].load(), EqGainDb(30));
  EXPECT_EQ(Pixel(slider3x, 39 + 30), before);
  // 102 with -1 redraws the shown instance's changed controls whatever its channel.
  gSlots[instance].previousParams[band3] = 50;
  SetCurrentParam(instance, band3, 60);
  Command(FXCMD_PARAM_REDRAW_CHANGED, -1, 77);
  EXPECT_EQ(Pixel(slider3x, 39 + 60), PLUGIN_LABEL_COLOUR);
}

// ---- Preferences ----
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(EqEditor, SavedPreferencesAre568BytesWithThePlacementAndClearDeletesThem) {
  SetWindowPos(gEditorWindow, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetAutoTracking(0);
  RunEditorMenuCommand(PLUGIN_MENU_SAVE_PREFS);
  std::vector<uint8_t> f = ReadFile(folder / "Tarnel_FX_Eq64.prf");
  ASSERT_EQ(f.size(), 568u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data())), "TARNEL EQ PREF STRUCT          ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.data() + 32)), folder.string() + "/");
  EXPECT_EQ(ReadLe32(f.data() + 544), 300);
  EXPECT_EQ(ReadLe32(f.data() + 548), 200);
  EXPECT_EQ(ReadLe32(f.data() + 552), 518);
  EXPECT_EQ(ReadLe32(f.data() + 556), 205);
  EXPECT_EQ(ReadLe32(f.data() + 564), 0);
  // Clear deletes the file; a save after it writes what memory still holds.
  RunEditorMenuCommand(PLUGIN_MENU_CLEAR_PREFS);
  EXPECT_FALSE(std::filesystem::exists(folder / "Tarnel_FX_Eq64.prf"));
  RunEditorMenuCommand(PLUGIN_MENU_SAVE_PREFS);
  EXPECT_EQ(ReadFile(folder / "Tarnel_FX_Eq64.prf"), f);
  // A fresh load takes the placement; the trailer in memory is never overwritten.
  gEditorRect = {0, 0, 0, 0};
  LoadPluginPrefs();
  EXPECT_EQ(gEditorRect.left, 300);
  EXPECT_EQ(gEditorRect.right, 518);
  EXPECT_EQ(AutoTracking(), 0);
  EXPECT_EQ(std::memcmp(gPrefsRecord + 568, "OBU END STRUCT ", 16), 0);
}

TEST_F(EqEditor, AShortPreferencesFileChangesOnlyWhatItCovers) {
  std::vector<uint8_t> bytes(100, 'Q');
  std::ofstream(folder / "Tarnel_FX_Eq64.prf", std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), 100);
  gEditorRect = {0, 0, 0, 0};
  LoadPluginPrefs();
  EXPECT_EQ(gPrefsRecord[0], 'Q');
  EXPECT_EQ(std::string(PresetFolder()), std::string(68, 'Q'));
  EXPECT_EQ(gEditorRect.right, 0);
  EXPECT_EQ(AutoTracking(), 1);
}

TEST_F(EqEditor, AFolderThatCannotTakeTheFileGivesTheWarning) {
  std::snprintf(gModuleFolder, sizeof gModuleFolder, "%s/missing/", folder.c_str());
  RunEditorMenuCommand(PLUGIN_MENU_SAVE_PREFS);
  ASSERT_EQ(Count(FXREQ_MESSAGE_BOX), 1);
  EXPECT_EQ(requests.back().args[1], 0x1030);
}

// The channel labels of the list and the editor.
TEST(EqChannelLabels, ListAndEditorForms) {
  HostRecord host = {};
  host.firstReturnChannel = 120;
  host.firstOutputChannel = 126;
  host.sampleRate = 48000;
  ASSERT_EQ(FxInit(&host), 0);
  struct Case {
    int32_t plusOne, mixer, solo, ownerValid;
    const char* list;
    const char* editor;
  } cases[] = {
      {7, 3, 0, 0, "Input 07", "In 07"},
      {5, 3, 0, 1, "Mixer 03 - Input 05", "M:03 - I:05"},
      {127, 3, 0, 1, "Mixer 03 - Output 01", "M:03 - O:01"},
      {121, 3, 0, 0, "Return 01", "Rtn 01"},
      {121, 2, 0, 1, "Mixer 02 - Return 01", "M:02 - R:01"},
      {130, 0, 0, 0, "Output 04", "Out 04"},
      {1, 0, 1, 1, "Solo - FOH", "Solo - FOH"},
      {2, 0, 1, 1, "Solo - MON", "Solo - MON"},
      {2, 0, 1, 0, "Input 02", "In 02"},
  };
  for (const Case& c : cases) {
    gSlots[0].inUse = 1;
    gSlots[0].channelPlusOne = c.plusOne;
    gSlots[0].ownerMixer = c.mixer;
    gSlots[0].ownerSoloPatch = c.solo;
    host.ownerValid = c.ownerValid;
    char list[40], editor[40];
    EXPECT_TRUE(FormatChannelLabel(0, false, list, sizeof list));
    FormatChannelLabel(0, true, editor, sizeof editor);
    EXPECT_STREQ(list, c.list);
    EXPECT_STREQ(editor, c.editor);
  }
  gSlots[0].channelPlusOne = -1;
  char none[40];
  EXPECT_FALSE(FormatChannelLabel(0, true, none, sizeof none));
  EXPECT_STREQ(none, "- - -");
  gSlots[0].inUse = 0;
  FxMainHandler(FXCMD_CLOSE);
}

}  // namespace
