// Shared names of the skin: the bitmap set loaded from the graphics library or a shades file,
// the load order, the title-bar size, and the program-wide colours and brushes.
//
// Sections: load order | the bitmap set | loading and shades | title-bar size | colours and brushes
#pragma once

#include <cstdint>
#include <string_view>

#include "win32.h"

// The strip elements' names, index order (the views' layouts share them).
constexpr int SKIN_ELEMENTS = 90;
extern const char* const SkinElementNames[SKIN_ELEMENTS];

// =============================================================================================
// Load order: every skin bitmap name, in the order LoadSkin reads them
// =============================================================================================
enum SkinNameFlags : uint8_t {
  SKF_FALLBACK = 1,  // a shades file may lack it: taken from the graphics library
  SKF_DIB = 2,       // loaded as a DIB section (LoadImage), else LoadBitmap
  SKF_LATE_SIZE = 4, // title-bar piece or button bar: ApplyTitleBarSize measures the active ones
};

// One row of the load order: a name, a "%u" format for count names (0 .. count - 1), or a list
// of count names.
struct SkinNameRow {
  const char* name;
  const char* const* list;
  uint16_t count;
  uint8_t flags;
};

constexpr uint8_t SKF_FB = SKF_FALLBACK;
constexpr uint8_t SKF_TITLE = SKF_FALLBACK | SKF_LATE_SIZE;
inline constexpr SkinNameRow kSkinLoadOrder[] = {
    // Strip modules, kind by kind: F, Z, W, T, Z Mon, W Mon, T Mon.
    {"Mixer_F_Module_Input", nullptr, 1, SKF_DIB},
    {"Mixer_Z_Module_Input", nullptr, 1, SKF_DIB},
    {"Mixer_W_Module_Input", nullptr, 1, SKF_DIB},
    {"Mixer_T_Module_Input", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_Z_Module_Input_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_W_Module_Input_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Module_Input_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_F_Module_Rtn", nullptr, 1, SKF_DIB},
    {"Mixer_Z_Module_Rtn", nullptr, 1, SKF_DIB},
    {"Mixer_W_Module_Rtn", nullptr, 1, SKF_DIB},
    {"Mixer_T_Module_Rtn", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_Z_Module_Rtn_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_W_Module_Rtn_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Module_Rtn_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_F_Module_Output", nullptr, 1, SKF_DIB},
    {"Mixer_Z_Module_Output", nullptr, 1, SKF_DIB},
    {"Mixer_W_Module_Output", nullptr, 1, SKF_DIB},
    {"Mixer_T_Module_Output", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_Z_Module_Output_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_W_Module_Output_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Module_Output_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    // Touch sections, each with its "_Mon" twin.
    {"Mixer_T_Section_Ia", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Ia_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Eq", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Eq_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Dyn", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Dyn_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Fx", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Fx_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Aux", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Aux_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_OutAsgn", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_OutAsgn_Mon", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Ia_Rtn", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Ia_Mon_Rtn", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Ia_Out", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Ia_Mon_Out", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Aux_Rtn", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_Aux_Mon_Rtn", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_OutAsgn_Out", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Section_OutAsgn_Mon_Out", nullptr, 1, SKF_DIB | SKF_FB},
    // The strip elements, in their index order.
    {"SkinElementNames", SkinElementNames, SKIN_ELEMENTS, SKF_DIB | SKF_FB},
    // Meters.
    {"Mixer_F_Meter", nullptr, 1, SKF_DIB},
    {"Mixer_F_Meter_Mono", nullptr, 1, SKF_DIB},
    {"Mixer_Z_Meter", nullptr, 1, SKF_DIB},
    {"Mixer_Z_Meter_Mono", nullptr, 1, SKF_DIB},
    {"Mixer_Z_Meter_Dyn_GR", nullptr, 1, SKF_DIB},
    {"Mixer_T_Meter", nullptr, 1, SKF_DIB | SKF_FB},
    {"Mixer_T_Meter_Mono", nullptr, 1, SKF_DIB | SKF_FB},
    // Name strips and the Zoom view's bars.
    {"Mixer_F_Client_Y", nullptr, 1, 0},
    {"Mixer_Z_Client_Y", nullptr, 1, 0},
    {"Mixer_Z_Client_X", nullptr, 1, SKF_FB},
    {"Mixer_Z_Btn_Bar_X", nullptr, 1, SKF_FB},
    // LED digits.
    {"LED_Green_S_%u", nullptr, 16, 0},
    {"LED_Green_M_%u", nullptr, 16, 0},
    // Backgrounds and the message-box button.
    {"OBU_Bkgrnd_01", nullptr, 1, 0},
    {"OBU_Bkgrnd_02", nullptr, 1, 0},
    {"OBU_Bkgrnd_03", nullptr, 1, 0},
    {"OBU_BkPlate_01", nullptr, 1, 0},
    {"Main_Bkgrnd", nullptr, 1, SKF_FB},
    {"OBU_Btn_01", nullptr, 1, SKF_FB},
    // Title-bar pieces, normal then large.
    {"OBU_TitleBar_Main_Beg", nullptr, 1, SKF_LATE_SIZE},
    {"OBU_TitleBar_Main_Tile", nullptr, 1, SKF_LATE_SIZE},
    {"OBU_TitleBar_Main_Sys", nullptr, 1, SKF_LATE_SIZE},
    {"OBU_TitleBar_Beg", nullptr, 1, SKF_LATE_SIZE},
    {"OBU_TitleBar_Tile", nullptr, 1, SKF_LATE_SIZE},
    {"OBU_TitleBar_Close", nullptr, 1, SKF_LATE_SIZE},
    {"OBU_TitleBar_Main_SysRemote", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Net_On", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Net_Off", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Net_Mode_View", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Mon_Beg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Mon_Tile", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Ok", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Lock", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Beg_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Tile_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Sys_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_SysRemote_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Net_On_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Net_Off_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Net_Mode_View_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Beg_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Tile_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Mon_Beg_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Mon_Tile_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Close_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Ok_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Lock_Lrg", nullptr, 1, SKF_TITLE},
    {"OBU_TitleBar_Main_Live_Input_Mode", nullptr, 1, SKF_FB},
    {"OBU_TitleBar_Main_Cur_Mixer", nullptr, 1, SKF_FB},
    // The main window.
    {"Main_Btn_Bar_Y", nullptr, 1, SKF_TITLE},
    {"Main_Btn_Bar_Y_Lrg", nullptr, 1, SKF_TITLE},
    {"Main_Client_Y", nullptr, 1, SKF_FB},
    {"Main_Sw_Live_Mode", nullptr, 1, SKF_FB},
    {"Main_Sw_Solo_Mode", nullptr, 1, SKF_FB},
    {"Main_Sw_Sync_Wait", nullptr, 1, SKF_FB},
    {"Main_Sw_Sync_Lock", nullptr, 1, SKF_FB},
    // Tool windows.
    {"Mixer_Scenes_Client_Y", nullptr, 1, SKF_FB},
    {"Mixer_Scenes_Btn_Bar_Y", nullptr, 1, SKF_FB},
    {"Mixer_Scene_Properties", nullptr, 1, SKF_FB},
    {"Mixer_Scene_Properties_Sw", nullptr, 1, SKF_FB},
    {"Mixer_FKey_Properties", nullptr, 1, SKF_FB},
    {"Mixer_FKey_Properties_Sw", nullptr, 1, SKF_FB},
    {"Mixer_Color_Setup", nullptr, 1, SKF_FB},
    {"Mixer_Select_Label_Color", nullptr, 1, SKF_FB},
    {"Mixer_FXChoices_Client_Y", nullptr, 1, SKF_FB},
    {"Mixer_FXChoices_Btn_Bar_Y", nullptr, 1, SKF_FB},
    {"Mixer_FXPrePatches_Client_Y", nullptr, 1, SKF_FB},
    {"Mixer_FXPrePatches_Btn_Bar_Y", nullptr, 1, SKF_FB},
    {"Mixer_FXPstPatches_Client_Y", nullptr, 1, SKF_FB},
    {"Mixer_FXPstPatches_Btn_Bar_Y", nullptr, 1, SKF_FB},
    {"Mixer_FXSoloPatches_Client_Y", nullptr, 1, SKF_FB},
    {"Mixer_FXSoloPatches_Btn_Bar_Y", nullptr, 1, SKF_FB},
    // Touch panels.
    {"Mixer_TouchPanel", nullptr, 1, SKF_FB},
    {"Mixer_TouchPanelLrg", nullptr, 1, SKF_FB},
    {"Mixer_TouchPanel_Mod_Lite", nullptr, 1, SKF_FB},
    // Audio setup.
    {"Audio_AS_Btn_Bar_Y", nullptr, 1, 0},
    {"Audio_MS_Btn_Bar_Y", nullptr, 1, 0},
    {"Audio_PS_Btn_Bar_Y", nullptr, 1, 0},
    {"Audio_BMS_Btn_Bar_Y", nullptr, 1, 0},
    {"Audio_BMS_BkPlate_01", nullptr, 1, 0},
    {"Audio_BMS_BkPlate_02", nullptr, 1, 0},
    // DirectX property page, SMPTE entry, popup fader and the IOIH module.
    {"Mixer_DirX_PropPage_Client_Y", nullptr, 1, SKF_FB},
    {"Mixer_DirX_PropPage_Btn_Bar_Y", nullptr, 1, SKF_FB},
    {"Mixer_DirX_PropPage_Bypass", nullptr, 1, SKF_FB},
    {"Audio_UserInput_Smpte", nullptr, 1, SKF_FB},
    {"Audio_UserInput_Smpte_Sw_DefKey", nullptr, 1, SKF_FB},
    {"Audio_UserInput_Smpte_Lock_Hrs", nullptr, 1, SKF_FB},
    {"Audio_UserInput_Smpte_Lock_Mins", nullptr, 1, SKF_FB},
    {"Audio_UserInput_Smpte_Lock_Secs", nullptr, 1, SKF_FB},
    {"Audio_UserInput_Smpte_Lock_Frames", nullptr, 1, SKF_FB},
    {"Audio_UserInput_Smpte_Lock_SFrames", nullptr, 1, SKF_FB},
    {"Audio_UserInput_CtrlTrack", nullptr, 1, SKF_FB},
    {"Audio_UserInput_ShowCtrl", nullptr, 1, SKF_FB},
    {"Mixer_Popup_Fader", nullptr, 1, SKF_FB},
    {"Mixer_Popup_Fader_Knob", nullptr, 1, SKF_FB},
    {"Mixer_IOIH_Module", nullptr, 1, SKF_DIB | SKF_FB},
};

constexpr int SkinBitmapCount() {
  int n = 0;
  for (const SkinNameRow& row : kSkinLoadOrder) n += row.count;
  return n;
}
constexpr int SKIN_BITMAP_COUNT = SkinBitmapCount();

// The slot of a row's first bitmap, by the row's name (its format or list label for the rows
// of several); a name that is not there does not compile where a constant is asked for.
constexpr int SkinSlot(std::string_view name) {
  int slot = 0;
  for (const SkinNameRow& row : kSkinLoadOrder) {
    if (name == row.name) return slot;
    slot += row.count;
  }
  throw "not a skin bitmap name";
}

// The name of a slot (formatted for the LED rows); false for a slot outside the set.
bool SkinBitmapName(int slot, char* out, int size);
// The flags of a slot's row.
uint8_t SkinBitmapFlags(int slot);

// Slots the frame and the views draw from. Modules: SB_MODULES + kind * 7 + variant (F, Z, W,
// T, Z Mon, W Mon, T Mon); touch sections: SB_TOUCH_SECTIONS + page * 2 + mon; elements:
// SB_ELEMENTS + SkinElementNames index; LEDs: SB_LED_S / SB_LED_M + glyph.
constexpr int SB_MODULES = SkinSlot("Mixer_F_Module_Input");
constexpr int SKIN_MODULE_VARIANTS = 7;
constexpr int SB_TOUCH_SECTIONS = SkinSlot("Mixer_T_Section_Ia");
constexpr int SB_ELEMENTS = SkinSlot("SkinElementNames");
constexpr int SB_F_METER = SkinSlot("Mixer_F_Meter");
constexpr int SB_LED_S = SkinSlot("LED_Green_S_%u");
constexpr int SB_LED_M = SkinSlot("LED_Green_M_%u");
constexpr int SB_MAIN_BKGRND = SkinSlot("Main_Bkgrnd");
constexpr int SB_NOTICE_BKGRND = SkinSlot("OBU_Bkgrnd_03");
constexpr int SB_MESSAGE_BUTTON = SkinSlot("OBU_Btn_01");
constexpr int SB_MAIN_CLIENT = SkinSlot("Main_Client_Y");
constexpr int SB_MAIN_LIVE_LAMP = SkinSlot("Main_Sw_Live_Mode");
constexpr int SB_MAIN_SOLO_LAMP = SkinSlot("Main_Sw_Solo_Mode");
constexpr int SB_MAIN_SYNC_WAIT = SkinSlot("Main_Sw_Sync_Wait");
constexpr int SB_MAIN_SYNC_LOCK = SkinSlot("Main_Sw_Sync_Lock");
constexpr int SB_F_CLIENT = SkinSlot("Mixer_F_Client_Y");
constexpr int SB_Z_CLIENT = SkinSlot("Mixer_Z_Client_Y");
constexpr int SB_IOIH_MODULE = SkinSlot("Mixer_IOIH_Module");
constexpr int SB_TOUCH_PANEL = SkinSlot("Mixer_TouchPanel");
constexpr int SB_TOUCH_PANEL_LRG = SkinSlot("Mixer_TouchPanelLrg");

// =============================================================================================
// The bitmap set
// =============================================================================================
struct SkinBitmap {
  HBITMAP handle;  // null while not loaded
  BITMAP info;     // read right after loading (title pieces: by ApplyTitleBarSize)
};

struct SkinBitmapSet {
  HMODULE primary;   // the shades file in use, else the graphics library
  HMODULE fallback;  // the graphics library while a shades file is the primary
  int32_t shadesInUse;  // the primary is the shades file that was asked for
  SkinBitmap bitmaps[SKIN_BITMAP_COUNT];
};
extern SkinBitmapSet gSkin;
// The library of the set in use (gSkin.primary); the meter display binds its images from it and
// binds again when it changes.
extern HMODULE gSkinLibrary;

inline HBITMAP SkinHandle(int slot) { return slot >= 0 && slot < SKIN_BITMAP_COUNT ? gSkin.bitmaps[slot].handle : nullptr; }
inline const BITMAP& SkinInfo(int slot) { return gSkin.bitmaps[slot].info; }
// A module bitmap: kind 0 input, 1 return, 2 output; variant 0-6 as above.
inline int SkinModuleSlot(int kind, int variant) { return SB_MODULES + kind * SKIN_MODULE_VARIANTS + variant; }

// =============================================================================================
// Loading and shades
// =============================================================================================
constexpr char SKIN_GRAPHICS_LIBRARY[] = "KUV64_Graphics.dll";
constexpr int SKIN_LOAD_ERROR = 4;  // STARTUP_ERR_GRAPHICS

extern char gShadesPath[MAX_PATH];        // the shades file in use; empty = the standard graphics
extern char gShadesDialogFolder[MAX_PATH]; // folder of the last shades file chosen
extern char gShadesFileName[MAX_PATH];    // name of the last shades file chosen

// Loads gSkin: path null takes the preferences' shades path. 0, or 4 at the first bitmap that
// cannot be found where the rule allows (bitmaps loaded so far stay loaded). A stored shades
// file (path null) that lacks a bitmap gives way to the standard graphics, and
// gShadesFallbackFile names it until ReportShadesFallback has said so.
int LoadSkin(const char* shadesPath);
extern char gShadesFallbackFile[MAX_PATH];
void ReportShadesFallback();
// Deletes every bitmap of gSkin and frees both libraries.
void FreeSkin();
// The same for a set of its own (OpenShades loads the new set aside).
int LoadSkinSet(SkinBitmapSet* set, const char* shadesPath);
void FreeSkinSet(SkinBitmapSet* set);
// Shades menu: reset 0 asks for a shades file, 1 returns to the standard graphics.
void OpenShades(int reset);
// Replaces the skin by the one at shadesPath (empty: the standard graphics). The new set is
// loaded aside and swapped in under the display and GDI locks only when it loaded whole; a
// failure keeps the current set and says so. 0 replaced, 1 kept.
int ReplaceSkin(const char* shadesPath);

// =============================================================================================
// Title-bar size
// =============================================================================================
// The 15 active title-bar pieces (normal or large), measured by ApplyTitleBarSize.
enum TitleBarPiece : int32_t {
  TITLE_MAIN_BEG, TITLE_MAIN_TILE, TITLE_MAIN_SYS, TITLE_MAIN_SYS_REMOTE, TITLE_MAIN_NET_ON,
  TITLE_MAIN_NET_OFF, TITLE_MAIN_NET_MODE_VIEW, TITLE_BEG, TITLE_TILE, TITLE_MON_BEG, TITLE_MON_TILE,
  TITLE_CLOSE, TITLE_OK, TITLE_LOCK, TITLE_MAIN_BTN_BAR,
  TITLE_PIECES
};
extern SkinBitmap gTitleBar[TITLE_PIECES];
// The large slot of the Touch views' MON begin piece (used whatever the size).
constexpr int SB_TITLE_MON_BEG_LRG = SkinSlot("OBU_TitleBar_Mon_Beg_Lrg");

// The 14 hit rectangles of the main window's title strip and button bar (edges inside).
// System buttons are relative to the left edge of the system bitmap; the rest to (0, gTitleBarHeight).
enum TitleStripRect : int32_t {
  TSR_MINIMISE, TSR_MAXIMISE, TSR_CLOSE, TSR_ENGINE, TSR_LOAD, TSR_SOLO, TSR_INPUT, TSR_RETURN,
  TSR_OUTPUT, TSR_SYNC, TSR_MIXER_CAPTION, TSR_ENGINE_LAMP, TSR_LOAD_IMAGE, TSR_SOLO_IMAGE,
  TITLE_STRIP_RECTS
};
extern const RECT kTitleStripRects[2][TITLE_STRIP_RECTS];  // [0 normal, 1 large]
extern RECT gTitleStripRects[TITLE_STRIP_RECTS];           // the active set

// Working-area tops of the skinned windows: title-bar height + the window's client-strip height.
enum WorkAreaWindow : int32_t {
  WA_MAIN, WA_FULL, WA_ZOOM, WA_SCENES, WA_FX_CHOICES, WA_FX_PRE, WA_FX_POST, WA_FX_SOLO,
  WORK_AREA_WINDOWS
};
extern int32_t gWindowWorkTop[WORK_AREA_WINDOWS];

// Chooses the normal or large set (touch-screen mode 2), measures it and re-derives the sizes
// that depend on gTitleBarHeight.
void ApplyTitleBarSize();
// After a touch-screen mode change: applies the size and lays the windows out for it.
void RelayoutForTitleBarSize();

// =============================================================================================
// Colours and brushes
// =============================================================================================
extern COLORREF gActiveCaptionColor;    // 255, 255, 0
extern COLORREF gInactiveCaptionColor;  // 200, 200, 200
extern COLORREF gMessageCaptionColor;   // 255, 255, 255
extern COLORREF gSmpteDigitColor, gSmpteDigitDimColor;
extern COLORREF gScenesListColor;
extern HBRUSH gScenesListBrush;
extern COLORREF gScenePropsColor[2];
extern HBRUSH gScenePropsBrush[2];
extern COLORREF gFxChoicesColor;
extern HBRUSH gFxChoicesBrush;
enum FxRowColour : int32_t { FXROW_UNAVAILABLE, FXROW_NATIVE, FXROW_DIRECTX, FXROW_VST, FXROW_COLOURS };
extern COLORREF gFxChoicesRowColors[FXROW_COLOURS];
enum FxPatchList : int32_t { FXLIST_PRE, FXLIST_POST, FXLIST_SOLO, FXLIST_COUNT };
extern COLORREF gFxPatchListColor[FXLIST_COUNT];
extern HBRUSH gFxPatchListBrush[FXLIST_COUNT];
extern HBRUSH gDarkBrush;        // 20, 20, 20: class backgrounds
extern HBRUSH gViewBrush;        // 68, 68, 76: the mixer views
extern HBRUSH gWaitBrush;        // 64, 64, 64: the time-of-day wait window
extern HBRUSH gHotMarkerBrush;   // 255, 0, 0
extern HBRUSH gMainBackgroundBrush;  // pattern of "Main_Bkgrnd"
extern HBRUSH gNoticeBrush;          // pattern of "OBU_Bkgrnd_03"
constexpr int CUSTOM_COLORS = 16;
extern COLORREF gCustomColors[CUSTOM_COLORS];
extern HBRUSH gCustomColorBrushes[CUSTOM_COLORS];
extern const COLORREF kDefaultCustomColors[CUSTOM_COLORS];
// Takes the 16 custom colours and makes their brushes anew.
void SetCustomColors(const COLORREF colours[CUSTOM_COLORS]);
// Makes the hot-marker brush anew in that colour (the preferences' hotMarkerColor).
void SetHotMarkerColor(COLORREF colour);

void InitColorsAndBrushes();
void FreeColorsAndBrushes();
// The two pattern brushes, made from the loaded skin; the main window's class takes the new one.
void CreateBackgroundBrushes();
void FreeBackgroundBrushes();
