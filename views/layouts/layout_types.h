// Declarative strip-module layouts, shared by the skin generator (tools/skin), which draws the
// module bitmaps from them, and by the views, which build their control and display tables from
// them, so that the artwork and the hit areas cannot drift apart.
//
// A layout is a flat list of LayoutRow. Each row belongs to one table of its view (left click,
// double click, right click, display) or is an artwork-only row (LT_ART: plates, captions, meter
// wells) that the generator draws and the views ignore. Within one table the rows keep the
// order of the view's table, so a view builds its table by taking the rows of that table in
// order. Rectangles are module coordinates, inclusive on all four edges.
//
// For control rows `action` names the ControlHandler, for display rows the ElementRenderer; the
// views map those names to their functions. `condVar` names the global a row tests (LV_*), and
// `valueNames` names a value-text list (VN_*) that the views own. `art` and `legend` tell the
// generator what face to draw under the rectangle and which text to print on it.
#pragma once

#include <cstdint>
#include <vector>

#include "model/model.h"

enum LayoutTable : int32_t {
  LT_CLICK = 0,
  LT_DOUBLE_CLICK = 1,
  LT_RIGHT_CLICK = 2,
  LT_DISPLAY = 3,
  LT_ART = 4,  // artwork only
};

// The globals a row's condition may test.
enum LayoutCondVar : int32_t {
  LV_NONE = 0,
  LV_CURRENT_MIXER = 1,   // gCurrentMixer
  LV_VIEW_MIXER = 2,      // gEditMixer for control rows, gDrawMixer for display rows
  LV_OUTPUT_CLASS = 3,    // gOutputClass
  LV_TAPER_EDIT = 4,      // gTaperEditOpen
};

// Value-text lists (12-character slots unless marked wide); the texts belong to the views.
enum LayoutValueNames : int32_t {
  VN_NONE = -1,
  VN_FADER = 0,        // "-inf", "-79.75" ...
  VN_PAN,              // "0/-inf" ... "0/0" ... "-inf/0"
  VN_EQ_WIDTH,         // "0.1" .. "3.0"
  VN_EQ_FREQ,          // "Off", "40", "45" ...
  VN_EQ_GAIN,          // "-15.0" ..
  VN_DYN_ATTACK,       // ".000", ".001" ...
  VN_DYN_RELEASE,      // ".020", ".030" ...
  VN_DYN_RATIO,        // "1.5", "2", "3" ...
  VN_DYN_LEVEL,        // thresholds, floor, output gain
  VN_KEY_SOURCE,       // "Self", "Chn 1" ...
  VN_POLARITY,         // wide: "Off", "Both", "L Only", "R Only"
  VN_MODE,             // wide: "Off", "L Plus R (-6db)" ...
  VN_IN_PAIRS,         // "Off", "01-02", "03-04" ...
  VN_IN_ODD,           // "Off", "01", "03" ...
  VN_IN_EVEN,          // "Off", "02", "04" ...
  VN_IN_MON_SOURCE,    // "Off", "Src PreA" ... "Pst Fdr M"
  VN_RTN_PAIRS,        // "Virtual", "01-02" ...
  VN_RTN_ODD,
  VN_RTN_EVEN,
  VN_RTN_MON_SOURCE,   // "Virtual", "Pre Fdr", "Pst Fdr", "Pre Fdr M", "Pst Fdr M"
  VN_OUT_PAIRS,        // "Off", "01-02" ... (main output destinations)
  VN_IOIH_GAINS,             // I/O-interface gain texts
  VN_XY_LEVELS,        // the 321 level pairs of an XY pad
  VN_LIST_COUNT
};

// What the generator draws under a row's rectangle.
enum LayoutArt : int32_t {
  LA_NONE = 0,
  LA_PLATE,          // raised plate with an optional caption at its top
  LA_SECTION_BUTTON, // section jump button with its name
  LA_CAPTION,        // printed text only
  LA_SWITCH,         // switch face with its legend (the lit state is the element bitmap)
  LA_LAMP,           // lamp hole
  LA_VALUE_BOX,      // dark value window
  LA_KNOB,           // rotary knob
  LA_FADER_SLOT,     // vertical fader slot with scale ticks
  LA_HORZ_SLOT,      // horizontal slider slot
  LA_STEP_PAIR,      // "-" and "+" step buttons at both ends of the rectangle
  LA_METER_WELL,     // unlit meter columns
  LA_GR_WELL,        // unlit gain-reduction bar
  LA_LABEL_AREA,     // label cell
  LA_XY_PAD,         // XY panner field with its nodes
  LA_MENU_BOX,       // value window that opens a menu (with a small arrow)
  LA_QUAD_STEPS,     // four step buttons, one per quadrant of the travel (x left, y right)
};

struct LayoutRect {
  int32_t left, top, right, bottom;
};

struct LayoutRow {
  int32_t table;          // LayoutTable
  int32_t kind;           // ChannelKind (CK_INPUT, CK_RETURN, CK_OUTPUT)
  LayoutRect rect;        // hit rectangle (control rows) or draw rectangle (display rows)
  LayoutRect travel;      // travel rectangle; equal to rect where the control does not travel
  int32_t param;          // CP_ index of the row's kind, -1 none
  int32_t minValue;
  int32_t maxValue;       // section rows: the section line they jump to
  int32_t defaultValue;   // snap-to-default value, -1 none (control rows)
  int32_t snapRange;      // -1 any distance (control rows)
  int32_t condParam;      // -1 none
  int32_t condMin, condMax;
  int32_t condVar;        // LayoutCondVar
  int32_t condVarMin, condVarMax;
  int32_t linkedParamA, linkedParamB;
  int32_t valueNames;     // LayoutValueNames
  int32_t element;        // SkinElementNames index, -1 none (display rows)
  const char* action;     // handler or renderer name
  int32_t art;            // LayoutArt
  const char* legend;     // text printed on the face, null none
};

// A row condition, either on a parameter of the channel or on a global (display rows may carry
// both; control rows carry at most one).
struct LayoutCond {
  int32_t param = -1, min = 0, max = 0;
  int32_t var = LV_NONE, varMin = 0, varMax = 0;
};

constexpr LayoutRect R(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
constexpr LayoutCond NoCond() { return {}; }
constexpr LayoutCond ParamCond(int32_t p, int32_t lo, int32_t hi) { return {p, lo, hi, LV_NONE, 0, 0}; }
constexpr LayoutCond VarCond(int32_t v, int32_t lo, int32_t hi) { return {-1, 0, 0, v, lo, hi}; }
constexpr LayoutCond BothCond(int32_t p, int32_t lo, int32_t hi, int32_t v, int32_t vlo, int32_t vhi) {
  return {p, lo, hi, v, vlo, vhi};
}

// A control row of the form the views' tables give: no snap range, no linked parameters, no
// value names unless set afterwards.
constexpr LayoutRow Control(int32_t table, int32_t kind, LayoutRect hit, LayoutRect travel, int32_t param,
                            int32_t minValue, int32_t maxValue, int32_t defaultValue, const char* handler,
                            LayoutCond cond = {}, int32_t names = VN_NONE, int32_t art = LA_NONE,
                            const char* legend = nullptr) {
  return {table, kind, hit, travel, param, minValue, maxValue, defaultValue, -1,
          cond.param, cond.min, cond.max, cond.var, cond.varMin, cond.varMax, -1, -1,
          names, -1, handler, art, legend};
}

constexpr LayoutRow Display(int32_t kind, LayoutRect draw, LayoutRect travel, int32_t param, int32_t minValue,
                            int32_t maxValue, int32_t element, LayoutCond cond, const char* renderer,
                            int32_t names = VN_NONE, int32_t art = LA_NONE, const char* legend = nullptr) {
  return {LT_DISPLAY, kind, draw, travel, param, minValue, maxValue, -1, -1,
          cond.param, cond.min, cond.max, cond.var, cond.varMin, cond.varMax, -1, -1,
          names, element, renderer, art, legend};
}

constexpr LayoutRow Art(int32_t kind, LayoutRect rect, int32_t art, const char* legend = nullptr) {
  return {LT_ART, kind, rect, rect, -1, 0, 0, -1, -1, -1, 0, 0, LV_NONE, 0, 0, -1, -1,
          VN_NONE, -1, nullptr, art, legend};
}

constexpr LayoutRow WithArt(LayoutRow row, int32_t art, const char* legend = nullptr) {
  row.art = art;
  row.legend = legend;
  return row;
}

constexpr LayoutRow WithLinks(LayoutRow row, int32_t a, int32_t b = -1) {
  row.linkedParamA = a;
  row.linkedParamB = b;
  return row;
}

constexpr LayoutRow WithSnap(LayoutRow row, int32_t snapRange) {
  row.snapRange = snapRange;
  return row;
}

// One module family of a view: the module bitmaps it draws on (by kind; MON variants where the
// view has them) and its rows.
struct ModuleLayout {
  const char* view;                 // "Full", "Zoom", ...
  const char* modules[3];           // FOH module bitmap by kind
  const char* monModules[3];        // MON variants, null where the view has none
  int32_t width[3], height[3];      // module bitmap sizes by kind
  std::vector<LayoutRow> rows;
};

// The 90 strip elements, in the index order of the display rows' `element` field.
constexpr int SKIN_ELEMENT_COUNT = 90;
extern const char* const SkinElementNames[SKIN_ELEMENT_COUNT];

// Every module family (Full, Zoom, Wide, Touch, IOIH) and the ten Touch section pages.
const ModuleLayout& FullLayout();
const ModuleLayout& ZoomLayout();
const ModuleLayout& WideLayout();
const ModuleLayout& TouchLayout();
const ModuleLayout& IoihLayout();
// The Touch section's page layouts, one per table pair.
const ModuleLayout& TouchSectionInputLayout();      // pages 0, 6, 7
const ModuleLayout& TouchSectionEqLayout();         // page 1
const ModuleLayout& TouchSectionDynamicsLayout();   // page 2
const ModuleLayout& TouchSectionFxLayout();         // page 3
const ModuleLayout& TouchSectionAuxLayout();        // pages 4, 8
const ModuleLayout& TouchSectionOutAssignLayout();  // pages 5, 9
// A Touch section page: the layout whose tables it walks and the channel kind whose bitmap
// (modules[kind], monModules[kind]) it shows; no layout for a page outside 0-9.
struct TouchPageLayout {
  const ModuleLayout* layout;
  int32_t kind;
};
constexpr int32_t TOUCH_SECTION_PAGES = 10;
TouchPageLayout TouchSectionPageLayout(int32_t page);

// Rows of one table of a layout in table order (what a view turns into its ControlRow or
// DisplayRow array).
std::vector<LayoutRow> LayoutTableRows(const ModuleLayout& layout, int32_t table);
