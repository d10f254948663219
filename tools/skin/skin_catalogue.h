// The default skin: every bitmap of the skin graphics library in the order the skin loader reads
// them, with its size and how it is drawn, and the program's own resources (cursors, icon,
// "About" bitmap). Sizes follow the layouts (views/layouts) and the fixed rectangles of the
// windows that draw from each bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views/layouts/layout_flow.h"
#include "win32.h"

enum SkinRecipe : int32_t {
  SR_MODULE,          // strip module: arg = family (SF_*), arg2 = kind; mon = MON variant
  SR_TOUCH_SECTION,   // Touch section page: arg = page
  SR_ELEMENT,         // strip element: arg = SkinElementNames index
  SR_METER,           // lit meter image: arg = 0 column, 1 pair; arg2 = clip-lamp rows
  SR_GR_METER,        // lit gain-reduction bar
  SR_TILE,            // plain strip tile (name strips, client strips)
  SR_BAR,             // button bar or face with labelled buttons
  SR_LED,             // LED glyph: arg = glyph index (0-15)
  SR_PATTERN,         // background pattern tile: arg = variant
  SR_PLATE,           // label plate: arg = variant
  SR_BUTTON,          // plain button face (message box)
  SR_TITLE,           // title-bar piece: arg = TB_* piece, arg2 = 1 for the MON colouring
  SR_LAMP,            // lit lamp image: colour
  SR_PANEL,           // window face with buttons (labels) and cells
  SR_POPUP_FADER,     // popup fader background
  SR_POPUP_KNOB,      // popup fader knob
  SR_CURSOR,          // cursor image: arg = CU_* shape
  SR_ICON,            // program icon
  SR_ABOUT,           // "About" picture
};

enum SkinFamily : int32_t { SF_FULL, SF_ZOOM, SF_WIDE, SF_TOUCH, SF_IOIH };

enum TitlePiece : int32_t {
  TB_BEGIN, TB_TILE, TB_SYS, TB_SYS_REMOTE, TB_NET_ON, TB_NET_OFF, TB_NET_BOX, TB_CLOSE, TB_OK, TB_LOCK,
  TB_MAIN_BEGIN, TB_MAIN_TILE, TB_CAPTION_BOX,
};

// A labelled area printed on a bar, panel or face (rectangles inclusive).
struct SkinLabel {
  LayoutRect rect;
  std::string text;
  int32_t style;  // SL_*
};
enum SkinLabelStyle : int32_t { SL_BUTTON, SL_CELL, SL_TEXT, SL_WELL, SL_LAMP };

struct SkinBitmapSpec {
  std::string name;
  int32_t width = 0, height = 0;
  int32_t recipe = SR_TILE;
  int32_t arg = 0, arg2 = 0;
  bool mon = false;          // MON variant (modules, touch pages, title pieces)
  bool dib = false;          // the loader reads it as a DIB section (LoadImage), else LoadBitmap
  bool mayFallBack = false;  // a shades file may lack it
  COLORREF colour = 0;       // lamp colour, tint
  int32_t hotX = 0, hotY = 0;  // cursors
  std::vector<SkinLabel> labels;
};

// Every bitmap of "KUV64_Graphics.dll", in load order.
const std::vector<SkinBitmapSpec>& SkinCatalogue();
// The program's own resources: the 13 cursors, "MainIcon" and "About".
const std::vector<SkinBitmapSpec>& ProgramResourceCatalogue();
// The module layout of a family.
const ModuleLayout& FamilyLayout(int32_t family);
