// The default skin's catalogue: every bitmap name the skin loader asks for, each at least as
// large as every rectangle the windows and tables place on it, and pictures that the meter
// painter and the LED text can use as they copy them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "tools/skin/skin_art.h"
#include "tools/skin/skin_catalogue.h"

namespace {

// Holds the skin's bitmap table against fixed expectations and against what the drawing code
// produces from it. The SkinCatalogue tests compare names and sizes with the lists here and with
// the layout rows of the four module families; the SkinArtwork tests mostly render single specs
// and read back pixels or file bytes. Find joins the two sides: it scans the catalogue for a name
// and returns a pointer into it, or null when the name is absent, so callers assert before they
// use it. That pointer requires SkinCatalogue() to hand out storage that outlives the call.
const SkinBitmapSpec* Find(const std::string& name) {
  for (const SkinBitmapSpec& s : SkinCatalogue())
    if (s.name == name) return &s;
  return nullptr;
}

// Every name the skin loader reads (the LED rows are added in the test).
const char* const kSkinNames[] = {
    "Mixer_F_Module_Input", "Mixer_F_Module_Rtn", "Mixer_F_Module_Output", "Mixer_Z_Module_Input",
    "Mixer_Z_Module_Rtn", "Mixer_Z_Module_Output", "Mixer_W_Module_Input", "Mixer_W_Module_Rtn",
    "Mixer_W_Module_Output", "Mixer_F_Meter", "Mixer_F_Meter_Mono", "Mixer_Z_Meter", "Mixer_Z_Meter_Mono",
    "Mixer_Z_Meter_Dyn_GR", "Mixer_F_Client_Y", "Mixer_Z_Client_Y", "OBU_Bkgrnd_01", "OBU_Bkgrnd_02",
    "OBU_Bkgrnd_03", "OBU_BkPlate_01", "OBU_TitleBar_Main_Beg", "OBU_TitleBar_Main_Tile",
    "OBU_TitleBar_Main_Sys", "OBU_TitleBar_Beg", "OBU_TitleBar_Tile", "OBU_TitleBar_Close",
    "Audio_AS_Btn_Bar_Y", "Audio_MS_Btn_Bar_Y", "Audio_PS_Btn_Bar_Y", "Audio_BMS_Btn_Bar_Y",
    "Audio_BMS_BkPlate_01", "Audio_BMS_BkPlate_02", "Mixer_T_Module_Input", "Mixer_T_Module_Rtn",
    "Mixer_T_Module_Output", "Mixer_Z_Module_Input_Mon", "Mixer_Z_Module_Rtn_Mon", "Mixer_Z_Module_Output_Mon",
    "Mixer_W_Module_Input_Mon", "Mixer_W_Module_Rtn_Mon", "Mixer_W_Module_Output_Mon",
    "Mixer_T_Module_Input_Mon", "Mixer_T_Module_Rtn_Mon", "Mixer_T_Module_Output_Mon", "Mixer_T_Section_Ia",
    "Mixer_T_Section_Eq", "Mixer_T_Section_Dyn", "Mixer_T_Section_Fx", "Mixer_T_Section_Aux",
    "Mixer_T_Section_OutAsgn", "Mixer_T_Section_Ia_Rtn", "Mixer_T_Section_Ia_Out", "Mixer_T_Section_Aux_Rtn",
    "Mixer_T_Section_OutAsgn_Out", "Mixer_T_Section_Ia_Mon", "Mixer_T_Section_Ia_Mon_Rtn",
    "Mixer_T_Section_Ia_Mon_Out", "Mixer_T_Section_Aux_Mon_Rtn", "Mixer_T_Section_OutAsgn_Mon_Out",
    "Mixer_F_Chan_Fader_Knob_Yellow", "Mixer_F_Chan_Fader_Knob_Blue", "Mixer_F_Chan_Fader_Knob_Aqua",
    "Mixer_F_Chan_Fader_Knob_Red", "Mixer_F_Chan_Fader_Knob_LtRed", "Mixer_F_Sw_Eq", "Mixer_F_Sw_Dyn_Gate",
    "Mixer_F_Sw_Dyn_Comp", "Mixer_F_Sw_Fx_Pre_On", "Mixer_F_Sw_Fx_Pre_Bypass", "Mixer_F_Sw_Fx_Post_On",
    "Mixer_F_Sw_Fx_Post_Bypass", "Mixer_F_Sw_Aux_On", "Mixer_F_Sw_Solo", "Mixer_F_Sw_Mute",
    "Mixer_Z_Chan_Fader_Knob_Yellow", "Mixer_Z_Chan_Fader_Knob_Blue", "Mixer_Z_Chan_Fader_Knob_Aqua",
    "Mixer_Z_Chan_Fader_Knob_Red", "Mixer_Z_Chan_Fader_Knob_LtRed", "Mixer_Z_Horz_Knob_Yellow",
    "Mixer_Z_Horz_Knob_Blue", "Mixer_Z_Horz_Knob_Red", "Mixer_Z_Horz_Knob_LtRed", "Mixer_Z_Horz_Knob_Aqua",
    "Mixer_Z_Horz_KnobSmall_Aqua", "Mixer_Z_Vert_Knob_Aqua", "Mixer_Z_XYPan_Pointer",
    "Mixer_Z_XYPan_Node_Cancel", "Mixer_Z_Sw_Phs_Swap_Mono", "Mixer_Z_Sw_Eq_Cut", "Mixer_Z_Sw_Eq_Reset",
    "Mixer_Z_Sw_Eq_In", "Mixer_Z_Sw_Dyn_KeyListen_On", "Mixer_Z_Sw_Dyn_Gate_Rvrs", "Mixer_Z_Sw_Dyn_Gate_On",
    "Mixer_Z_Sw_Dyn_Comp_On", "Mixer_Z_Sw_Aux_In", "Mixer_Z_Sw_Aux_Pst_Fdr", "Mixer_Z_Sw_Aux_Pst_Fx",
    "Mixer_Z_Sw_Out_Asgn_Odd", "Mixer_Z_Sw_Out_Asgn_Even", "Mixer_Z_Sw_XYPan_In", "Mixer_Z_Sw_Solo",
    "Mixer_Z_Sw_Mute", "Mixer_Z_Sw_Rtn_Phs_Swap_Mono", "Mixer_Z_Sw_Out_Phs_Swap_Mono",
    "Mixer_Z_Sw_Out_XYPan_Asgn", "Mixer_Z_Sw_Fx_On", "Mixer_Z_Sw_Fx_Bypass", "Mixer_Z_Sw_Chan_Disable",
    "Mixer_Z_Sw_Mic_Line", "Mixer_Z_Sw_48v_Pad", "Mixer_T_Chan_Fader_Knob_Yellow",
    "Mixer_T_Chan_Fader_Knob_Blue", "Mixer_T_Chan_Fader_Knob_Aqua", "Mixer_T_Chan_Fader_Knob_Red",
    "Mixer_T_Chan_Fader_Knob_LtRed", "Mixer_T_Horz_Knob_Yellow", "Mixer_T_Horz_Knob_Blue",
    "Mixer_T_Horz_Knob_Red", "Mixer_T_Horz_Knob_LtRed", "Mixer_T_Horz_Knob_Aqua", "Mixer_T_Sw_Solo",
    "Mixer_T_Sw_Mute", "Mixer_T_Sw_Eq_LoCut", "Mixer_T_Sw_Eq_HiCut", "Mixer_T_Sw_Eq_Reset", "Mixer_T_Sw_Eq_In",
    "Mixer_T_Sw_Aux_In", "Mixer_T_Sw_Aux_Pst", "Mixer_T_Sw_Dyn_Gate_Rvs", "Mixer_T_Sw_Dyn_Gate_On",
    "Mixer_T_Sw_Dyn_Comp_On", "Mixer_T_Sw_Dyn_KeyListen", "Mixer_T_Sw_Phs", "Mixer_T_Sw_Phs_Blue",
    "Mixer_T_Sw_Swap_Mono", "Mixer_T_Sw_Swap_Mono_Blue", "Mixer_T_Sw_Swap_Mono_Red", "Mixer_T_Sw_Fx_Bypass",
    "Mixer_T_Sw_OutAsgn_Odd", "Mixer_T_Sw_OutAsgn_Even", "Mixer_T_Sw_OutAsgn_XYPan", "Mixer_T_Sw_XYPan_In",
    "Mixer_T_Sw_XYPan_Pointer", "Mixer_T_Sw_XYPan_Node_Cancel", "Mixer_T_Sw_Mic_Line", "Mixer_T_Sw_48v",
    "Mixer_T_Sw_Pad", "Mixer_T_Meter", "Mixer_T_Meter_Mono", "Mixer_Z_Client_X", "Mixer_Z_Btn_Bar_X",
    "Main_Bkgrnd", "OBU_Btn_01", "OBU_TitleBar_Main_SysRemote", "OBU_TitleBar_Main_Net_On",
    "OBU_TitleBar_Main_Net_Off", "OBU_TitleBar_Main_Net_Mode_View", "OBU_TitleBar_Mon_Beg",
    "OBU_TitleBar_Mon_Tile", "OBU_TitleBar_Ok", "OBU_TitleBar_Lock", "OBU_TitleBar_Main_Beg_Lrg",
    "OBU_TitleBar_Main_Tile_Lrg", "OBU_TitleBar_Main_Sys_Lrg", "OBU_TitleBar_Main_SysRemote_Lrg",
    "OBU_TitleBar_Main_Net_On_Lrg", "OBU_TitleBar_Main_Net_Off_Lrg", "OBU_TitleBar_Main_Net_Mode_View_Lrg",
    "OBU_TitleBar_Beg_Lrg", "OBU_TitleBar_Tile_Lrg", "OBU_TitleBar_Mon_Beg_Lrg", "OBU_TitleBar_Mon_Tile_Lrg",
    "OBU_TitleBar_Close_Lrg", "OBU_TitleBar_Ok_Lrg", "OBU_TitleBar_Lock_Lrg",
    "OBU_TitleBar_Main_Live_Input_Mode", "OBU_TitleBar_Main_Cur_Mixer", "Main_Btn_Bar_Y", "Main_Btn_Bar_Y_Lrg",
    "Main_Client_Y", "Main_Sw_Live_Mode", "Main_Sw_Solo_Mode", "Main_Sw_Sync_Wait", "Main_Sw_Sync_Lock",
    "Mixer_Scenes_Client_Y", "Mixer_Scenes_Btn_Bar_Y", "Mixer_Scene_Properties", "Mixer_Scene_Properties_Sw",
    "Mixer_FKey_Properties", "Mixer_FKey_Properties_Sw", "Mixer_Color_Setup", "Mixer_Select_Label_Color",
    "Mixer_FXChoices_Client_Y", "Mixer_FXChoices_Btn_Bar_Y", "Mixer_FXPrePatches_Client_Y",
    "Mixer_FXPrePatches_Btn_Bar_Y", "Mixer_FXPstPatches_Client_Y", "Mixer_FXPstPatches_Btn_Bar_Y",
    "Mixer_FXSoloPatches_Client_Y", "Mixer_FXSoloPatches_Btn_Bar_Y", "Mixer_TouchPanel", "Mixer_TouchPanelLrg",
    "Mixer_TouchPanel_Mod_Lite", "Mixer_DirX_PropPage_Client_Y", "Mixer_DirX_PropPage_Btn_Bar_Y",
    "Mixer_DirX_PropPage_Bypass", "Audio_UserInput_Smpte", "Audio_UserInput_Smpte_Sw_DefKey",
    "Audio_UserInput_Smpte_Lock_Hrs", "Audio_UserInput_Smpte_Lock_Mins", "Audio_UserInput_Smpte_Lock_Secs",
    "Audio_UserInput_Smpte_Lock_Frames", "Audio_UserInput_Smpte_Lock_SFrames", "Audio_UserInput_CtrlTrack",
    "Audio_UserInput_ShowCtrl", "Mixer_Popup_Fader", "Mixer_Popup_Fader_Knob", "Mixer_IOIH_Module",
    "Mixer_T_Section_Eq_Mon", "Mixer_T_Section_Dyn_Mon", "Mixer_T_Section_Fx_Mon", "Mixer_T_Section_Aux_Mon",
    "Mixer_T_Section_OutAsgn_Mon",
};

// Compares two sets in both directions, so a repeated, an unexpected and a missing name each fail
// with their own message. A new skin bitmap therefore needs its name in kSkinNames as well as in
// the catalogue.
TEST(SkinCatalogue, HoldsEveryNameOnce) {
  std::set<std::string> expected(std::begin(kSkinNames), std::end(kSkinNames));
  // Adds the two LED rows, "LED_Green_S_0" to "LED_Green_S_15" and the same for M, which makes 32
  // names.
  for (int g = 0; g < 16; ++g) {
    expected.insert("LED_Green_S_" + std::to_string(g));
    expected.insert("LED_Green_M_" + std::to_string(g));
  }
  std::set<std::string> actual;
  for (const SkinBitmapSpec& s : SkinCatalogue()) {
    // insert() reports false in second when the name is already there, which is how a duplicate in
    // the catalogue shows up; the set alone would hide it.
    EXPECT_TRUE(actual.insert(s.name).second) << "twice: " << s.name;
    EXPECT_TRUE(expected.count(s.name)) << "unexpected: " << s.name;
  }
  for (const std::string& name : expected) EXPECT_TRUE(actual.count(name)) << "missing: " << name;
}

// Sizes the windows and the layout tables need: the largest right and bottom edge (plus one)
// of every rectangle placed on the bitmap.
struct Extent {
  const char* name;
  int32_t width, height;
};
// These are lower limits for a selection of the bitmaps, so a picture may be larger than its row
// here. Edges are inclusive: a rectangle whose right is 36 and bottom 599 needs 37 by 600. When a
// rectangle moves outward on one of these bitmaps, its row has to grow with it.
const Extent kExtents[] = {
    {"Mixer_F_Module_Input", 37, 600},        {"Mixer_F_Module_Rtn", 37, 600},
    {"Mixer_F_Module_Output", 37, 600},       {"Mixer_Z_Module_Input", 95, 4293},
    {"Mixer_Z_Module_Rtn", 95, 4293},         {"Mixer_Z_Module_Output", 95, 4293},
    {"Mixer_Z_Module_Input_Mon", 95, 4293},   {"Mixer_W_Module_Input", 861, 629},
    {"Mixer_W_Module_Rtn", 359, 629},         {"Mixer_W_Module_Output", 71, 629},
    {"Mixer_W_Module_Output_Mon", 71, 629},   {"Mixer_T_Module_Input", 198, 743},
    {"Mixer_T_Module_Rtn", 198, 743},         {"Mixer_T_Module_Output_Mon", 198, 743},
    {"Mixer_IOIH_Module", 92, 221},           {"Mixer_T_Section_Ia", 471, 313},
    {"Mixer_T_Section_Ia_Mon", 471, 313},     {"Mixer_T_Section_Ia_Rtn", 471, 313},
    {"Mixer_T_Section_Ia_Out", 441, 76},      {"Mixer_T_Section_Eq", 997, 626},
    {"Mixer_T_Section_Dyn", 601, 518},        {"Mixer_T_Section_Dyn_Mon", 601, 518},
    {"Mixer_T_Section_Fx", 485, 351},         {"Mixer_T_Section_Aux", 1195, 606},
    {"Mixer_T_Section_OutAsgn", 509, 531},    {"Mixer_T_Section_Aux_Rtn", 377, 519},
    {"Mixer_T_Section_OutAsgn_Mon_Out", 453, 339},
    {"Mixer_F_Meter", 2, 102},                {"Mixer_F_Meter_Mono", 5, 102},
    {"Mixer_Z_Meter", 6, 254},                {"Mixer_Z_Meter_Mono", 13, 254},
    {"Mixer_T_Meter", 13, 254},               {"Mixer_T_Meter_Mono", 27, 254},
    {"Mixer_Z_Meter_Dyn_GR", 88, 6},          {"Mixer_F_Sw_Aux_On", 5, 21},
    {"Mixer_F_Sw_Solo", 32, 24},              {"Mixer_F_Sw_Mute", 32, 23},
    {"Mixer_F_Sw_Fx_Pre_Bypass", 7, 22},      {"Mixer_T_Sw_Solo", 96, 54},
    {"Mixer_T_Sw_Mute", 95, 54},              {"Mixer_T_Sw_Eq_In", 73, 50},
    {"Mixer_T_Sw_OutAsgn_Even", 55, 33},      {"Mixer_T_Sw_Phs_Blue", 55, 33},
    {"Mixer_Z_Sw_Mic_Line", 50, 23},          {"Mixer_Z_Sw_48v_Pad", 30, 24},
    {"Mixer_Z_Sw_Chan_Disable", 24, 18},      {"Mixer_Z_Sw_Fx_Bypass", 18, 29},
    {"OBU_TitleBar_Main_Sys", 194, 18},       {"OBU_TitleBar_Main_Sys_Lrg", 389, 38},
    {"OBU_TitleBar_Main_SysRemote", 194, 18}, {"Main_Btn_Bar_Y", 610, 38},
    {"Main_Btn_Bar_Y_Lrg", 794, 38},          {"Main_Sw_Live_Mode", 24, 18},
    {"Main_Sw_Sync_Lock", 24, 18},            {"Mixer_Scenes_Btn_Bar_Y", 345, 26},
    {"Mixer_Scene_Properties", 751, 551},     {"Mixer_Scene_Properties_Sw", 24, 14},
    {"Mixer_FKey_Properties", 143, 136},      {"Mixer_FKey_Properties_Sw", 143, 136},
    {"Mixer_Color_Setup", 419, 382},          {"Mixer_Select_Label_Color", 188, 329},
    {"Mixer_TouchPanel", 77, 439},            {"Mixer_TouchPanelLrg", 201, 720},
    {"Mixer_TouchPanel_Mod_Lite", 24, 18},    {"Audio_AS_Btn_Bar_Y", 491, 28},
    {"Audio_MS_Btn_Bar_Y", 491, 28},          {"Audio_PS_Btn_Bar_Y", 691, 28},
    {"Mixer_DirX_PropPage_Btn_Bar_Y", 435, 36}, {"Mixer_DirX_PropPage_Bypass", 18, 29},
    {"Audio_UserInput_Smpte", 298, 165},      {"Audio_UserInput_Smpte_Sw_DefKey", 29, 23},
    {"Audio_UserInput_Smpte_Lock_Frames", 26, 26},
};

TEST(SkinCatalogue, BitmapsCoverTheRectanglesPlacedOnThem) {
  for (const Extent& e : kExtents) {
    const SkinBitmapSpec* s = Find(e.name);
    // A missing name ends the test here, since s is read next; a size that is too small is only
    // recorded, so one run lists them all.
    ASSERT_NE(s, nullptr) << e.name;
    EXPECT_GE(s->width, e.width) << e.name;
    EXPECT_GE(s->height, e.height) << e.name;
  }
}

// Every layout row fits its module bitmap; a lamp or switch image covers the rectangle it
// lights; a knob image stays inside its row's rectangle at both ends of its travel.
TEST(SkinCatalogue, ModulesAndElementsFitTheLayoutRows) {
  // The letter is the part of the bitmap name that tells the families apart; the number selects
  // the layout table.
  const std::pair<int32_t, const char*> families[] = {{SF_FULL, "F"}, {SF_ZOOM, "Z"}, {SF_WIDE, "W"}, {SF_TOUCH, "T"}};
  // The order matters, because the index is compared with LayoutRow::kind below: 0 is Input, 1 is
  // Rtn and 2 is Output.
  static const char* const kKind[3] = {"Input", "Rtn", "Output"};
  for (const auto& [family, letter] : families) {
    const ModuleLayout& layout = FamilyLayout(family);
    for (int kind = 0; kind < 3; ++kind) {
      for (const char* mon : {"", "_Mon"}) {
        // Builds names such as "Mixer_Z_Module_Rtn_Mon" from the letter Z, kind 1 and the suffix
        // "_Mon".
        const SkinBitmapSpec* module = Find(std::string("Mixer_") + letter + "_Module_" + kKind[kind] + mon);
        // The F family has no "_Mon" pictures, so Find gives null for them. This skip has to stay
        // ahead of the assertion, which would otherwise end the whole test at the first family.
        if (family == SF_FULL && mon[0]) continue;
        ASSERT_NE(module, nullptr);
        for (const LayoutRow& r : layout.rows) {
          if (r.kind != kind) continue;
          // The row's right and bottom are the last pixels it covers, hence strictly less: right
          // 36 fits a width of 37, while right 37 does not.
          EXPECT_LT(r.rect.right, module->width) << module->name;
          EXPECT_LT(r.rect.bottom, module->height) << module->name;
        }
      }
    }
    // The element checks do not depend on the module kind, so they walk the family's rows once,
    // outside the kind loop.
    for (const LayoutRow& r : layout.rows) {
      // A negative element means the row has no picture. It must be dropped here, before the value
      // is used as an index into SkinElementNames.
      if (r.table != LT_DISPLAY || r.element < 0) continue;
      const SkinBitmapSpec* element = Find(SkinElementNames[r.element]);
      ASSERT_NE(element, nullptr);
      // The action text names the painter, and the painter decides what travel means and so which
      // check applies. Rows with another painter get no size check beyond the module one above.
      const std::string renderer = r.action;
      const std::string where = element->name + " in " + layout.view + " at " + std::to_string(r.rect.left) + "," +
                                std::to_string(r.rect.top);
      // Here travel is the area that gets lit, with both edges included. From left 10 to right 33
      // is 24 columns, so the image must be at least 24 wide; a smaller one would leave part of
      // the area unlit.
      if (renderer == "DrawValueBitmap") {
        EXPECT_GE(element->width, r.travel.right - r.travel.left + 1) << where;
        EXPECT_GE(element->height, r.travel.bottom - r.travel.top + 1) << where;
      } else if (renderer == "DrawFaderKnob") {
        // The knob keeps its left edge and moves up and down, with travel giving the place of its
        // top left corner. At travel.bottom 200 a knob 40 high ends at row 239, and rect.bottom
        // must be no less than that.
        EXPECT_LE(r.travel.left + element->width - 1, r.rect.right) << where;
        EXPECT_LE(r.travel.bottom + element->height - 1, r.rect.bottom) << where;
      } else if (renderer == "DrawHorzKnob") {
        // The same check turned sideways: travel.right is the farthest left edge of the knob. With
        // 60 there and a width of 12, the last column is 71, which must not pass rect.right.
        EXPECT_LE(r.travel.right + element->width - 1, r.rect.right) << where;
        EXPECT_LE(r.travel.top + element->height - 1, r.rect.bottom) << where;
      }
    }
  }
}

// Reads one pixel with y counted from the top. The rows are stored bottom-up, so in a picture 102
// high y 0 is stored row 101 and y 101 is stored row 0. bmWidthBytes steps over the padding at the
// end of a row, and each pixel is three bytes in the order blue, green, red. The bitmap must be a
// 24-bit DIB section, since bmBits is read directly, and x and y must lie inside it because
// nothing checks them.
COLORREF PixelAt(HBITMAP bitmap, int x, int y) {
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  const uint8_t* p = static_cast<const uint8_t*>(bm.bmBits) + static_cast<size_t>(bm.bmHeight - 1 - y) * bm.bmWidthBytes + x * 3;
  return RGB(p[2], p[1], p[0]);
}

// The limit on red keeps yellow out: RGB(0, 200, 0) passes and RGB(255, 255, 0) does not.
bool Greenish(COLORREF c) { return GetGValue(c) > 150 && GetRValue(c) < 120; }
// Green must be under 80 here and over 150 in Greenish, so no colour can count as both. Orange
// such as RGB(255, 140, 0) fails both tests.
bool Reddish(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 80; }

// The painters copy lit rows from the bottom of the meter image and the clip lamp from its top
// rows: the bottom must be green, the top rows the red lamp, and both halves of a pair alike.
TEST(SkinArtwork, MetersLightGreenFromTheBottomWithTheClipLampOnTop) {
  for (const char* name : {"Mixer_F_Meter", "Mixer_Z_Meter", "Mixer_T_Meter", "Mixer_Z_Meter_Mono", "Mixer_T_Meter_Mono"}) {
    const SkinBitmapSpec* spec = Find(name);
    ASSERT_NE(spec, nullptr);
    HBITMAP bitmap = RenderSkinBitmap(*spec);
    ASSERT_NE(bitmap, nullptr) << name;
    // The two bottom corners belong to the two halves of a pair, so a picture with only one half
    // drawn fails on one of these lines.
    EXPECT_TRUE(Greenish(PixelAt(bitmap, 0, spec->height - 1))) << name;
    EXPECT_TRUE(Greenish(PixelAt(bitmap, spec->width - 1, spec->height - 1))) << name;
    EXPECT_TRUE(Reddish(PixelAt(bitmap, 0, 0))) << name;
    // Three rows are tried, so a dark line or two between the lamp and the scale does not fail the
    // test. With arg2 equal to 6 they are rows 7, 8 and 9.
    const int below = spec->arg2 + 1;  // the lit scale just under the clip lamp is red
    EXPECT_TRUE(Reddish(PixelAt(bitmap, 0, below)) || Reddish(PixelAt(bitmap, 0, below + 1)) ||
                Reddish(PixelAt(bitmap, 0, below + 2)))
        << name << ": top of the scale";
    // RenderSkinBitmap hands over a bitmap that the caller has to delete. No assertion that could
    // leave the loop stands between the null check and this line.
    DeleteObject(bitmap);
  }
}

// Every glyph is drawn at the height of glyph 0; ':' advances by its own width, the others by
// the width of glyph 0.
TEST(SkinArtwork, LedGlyphsShareTheHeightOfGlyphZero) {
  // The two prefixes are measured apart, each against its own glyph 0, so the S and M sets may
  // differ in size.
  for (const char* prefix : {"LED_Green_S_", "LED_Green_M_"}) {
    const SkinBitmapSpec* zero = Find(std::string(prefix) + "0");
    ASSERT_NE(zero, nullptr);
    for (int g = 0; g < 16; ++g) {
      const SkinBitmapSpec* glyph = Find(prefix + std::to_string(g));
      ASSERT_NE(glyph, nullptr);
      EXPECT_EQ(glyph->height, zero->height);
      // Glyph 10 is the ':' and has to be narrower than a digit. The others share one width, so a
      // changing digit does not shift the text after it.
      if (g == 10) EXPECT_LT(glyph->width, zero->width);
      else EXPECT_EQ(glyph->width, zero->width);
    }
  }
}

// A module picture is drawn from its layout: the meter well at the painter's place is dark
// and a fader slot is drawn where the fader row lies.
TEST(SkinArtwork, ModulesShowTheMeterWellWhereThePainterDraws) {
  const SkinBitmapSpec* spec = Find("Mixer_Z_Module_Input");
  ASSERT_NE(spec, nullptr);
  HBITMAP bitmap = RenderSkinBitmap(*spec);
  ASSERT_NE(bitmap, nullptr);
  // The point is fixed and has to stay inside the meter well if the layout of this module changes.
  const COLORREF well = PixelAt(bitmap, 60, 4100);
  // The limit is on the sum of the three channels: RGB(30, 30, 30) gives 90 and passes, RGB(50,
  // 50, 50) gives 150 and fails.
  EXPECT_LT(GetRValue(well) + GetGValue(well) + GetBValue(well), 120);
  DeleteObject(bitmap);
}

// BMP images and cursor files carry the picture bottom-up with the right headers.
TEST(SkinArtwork, FileImagesCarryTheirHeaders) {
  const SkinBitmapSpec* spec = Find("OBU_Btn_01");
  ASSERT_NE(spec, nullptr);
  HBITMAP bitmap = RenderSkinBitmap(*spec);
  const std::vector<uint8_t> bmp = BitmapFileBytes(bitmap);
  // 54 bytes are the 14-byte file header and the 40-byte info header. The assertion guards the
  // fixed offsets read below.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  // Width and height are little-endian fields at bytes 18 and 22. Only their low two bytes are put
  // together, which is enough for sizes under 65536; the shift binds tighter than the or.
  EXPECT_EQ(bmp[18] | bmp[19] << 8, spec->width);
  EXPECT_EQ(bmp[22] | bmp[23] << 8, spec->height);
  // Byte 28 is the low byte of the bits per pixel.
  EXPECT_EQ(bmp[28], 24);
  // Each row is padded to a multiple of four bytes: a width of 25 makes 75 bytes and is stored as
  // 76, while a width of 24 makes 72 and needs no padding.
  EXPECT_EQ(bmp.size(), 54u + ((spec->width * 3 + 3) & ~3) * spec->height);
  DeleteObject(bitmap);

  // Takes the first program resource as the sample, so that entry has to be a cursor with its hot
  // spot set.
  const SkinBitmapSpec& cursor = ProgramResourceCatalogue().front();
  HBITMAP picture = RenderSkinBitmap(cursor);
  const std::vector<uint8_t> cur = CursorFileBytes(picture, false, cursor.hotX, cursor.hotY, kCursorKeyColour);
  // 62 bytes are the 6-byte directory header, one 16-byte directory entry and the 40-byte info
  // header of the image.
  ASSERT_GE(cur.size(), 62u);
  EXPECT_EQ(cur[2], 2);                                // cursor
  // In a cursor file, the entry's fields at bytes 10 and 12 hold the hot spot; an icon file keeps
  // planes and bit count there.
  EXPECT_EQ(cur[10] | cur[11] << 8, cursor.hotX);
  EXPECT_EQ(cur[12] | cur[13] << 8, cursor.hotY);
  // The image starts at byte 22 and its height field lies 8 bytes further in. Only the low byte is
  // read, so the doubled height must stay under 256: a cursor 32 high gives 64.
  EXPECT_EQ(cur[22 + 8], 2 * cursor.height);           // colour rows and mask rows
  DeleteObject(picture);
}

TEST(SkinCatalogue, ProgramResourcesHoldTheCursorsIconAndAbout) {
  std::set<std::string> names;
  for (const SkinBitmapSpec& s : ProgramResourceCatalogue()) names.insert(s.name);
  for (const char* name : {"HVScrollCursor", "VScrollCursor", "HScrollCursor", "HandCursor", "PlusMinusCursor",
                           "SelectCursor", "ExtendCursor", "DragDropCursor", "SampleEditCursor", "SelectedTrkCursor",
                           "SelectedChanCursor", "SelectedChanPlusCursor", "BlankCursor", "MainIcon", "About"})
    EXPECT_TRUE(names.count(name)) << name;
  // Together with the 15 names looked up above, the count shows that no other name is present. A
  // name entered twice would still count once, since names is a set.
  EXPECT_EQ(names.size(), 15u);
}

}  // namespace
