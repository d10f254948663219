// The strip layer: the views' control and display tables, built from the module layouts with
// their handler and renderer names bound to routines, the hit and draw contexts, and the walks
// over the tables (control dispatch, strip drawing, changed-strip drawing, one parameter).
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "model/model.h"
#include "views/layouts/layout_types.h"
#include "views/views.h"

// Hit context (gEditStrip, gEditChannel and gEditMixer live with the frame's services).
int32_t gEditKind = 0;
// Point tested by ControlMatches against hitRect, so it has to be in the same module coordinates
// as the layout rectangles.
int32_t gModuleX = 0, gModuleY = 0;
// Result of OutputClassOf for the strip being hit or drawn. Rows reach it through a condVar
// pointer, so both kinds of walk refresh it before they test their first row.
int32_t gOutputClass = -1;
HWND gHitView = nullptr;
// Copy of the row that was hit. Handlers take no arguments and read their parameter, range and
// linked parameters from here.
ControlRow gCurrentControl = {};
// A handler sets this to 1 to hand the click back; the single-click walks clear it before the call
// and turn it into their return value.
int32_t gClickNotConsumed = 0;
// Draw context.
HWND gDrawView = nullptr;
// Filled by SetDrawContext and read by the argument-less renderers, so the values are valid for
// one display walk at a time.
int32_t gDrawStrip = 0, gDrawChannel = 0, gDrawKind = 0, gDrawMixer = 0;
// The row being rendered, copied in by Render just before the renderer is called.
DisplayRow gCurrentDisplay = {};
int32_t gDeferPresent = 0;
int32_t gSkipBackground = 0;
// Held for the whole of a display walk, because the draw context is global and a second thread's
// walk would replace it between two rows. A critical section may be entered again by the thread
// that already owns it.
CRITICAL_SECTION gStripContextLock;

namespace {
// The constructor of the static instance initializes the lock during static initialization, before
// main can start a walk that enters it.
struct LockInit {
  LockInit() { InitializeCriticalSection(&gStripContextLock); }
} sLockInit;
}  // namespace

// Gives -1 for a channel outside the outputs. Otherwise mixer 0 gives 0 for an output below
// FIRST_SUB_OUTPUT and 2 from there on, and any other mixer adds 1: a sub output of mixer 3 is 2 +
// 1 = 3.
int32_t OutputClassOf(int channel, int mixer) {
  if (channel < FIRST_OUTPUT || channel >= CHANNEL_COUNT) return -1;
  return (channel >= FIRST_SUB_OUTPUT ? 2 : 0) + (mixer != 0 ? 1 : 0);
}

// ============================================================================================
// Stand-ins of the handlers that later work builds: each hands the click back to the view.
// ============================================================================================
#define KUV_STAND_IN_HANDLER(name) \
  void name() { gClickNotConsumed = 1; }
KUV_STAND_IN_HANDLER(ShowFxPostPatchesButton)
KUV_STAND_IN_HANDLER(ShowFxPrePatchesButton)
#undef KUV_STAND_IN_HANDLER

namespace {
// Pairs the action string of a layout row with the routine it stands for, so that layouts can stay
// plain data.
struct HandlerName {
  const char* name;
  ControlHandler handler;
};
// The string is the key and has to equal the layout's action exactly; it need not equal the
// routine's own name, as the two Fx patches entries show. The entries are constants, so the array
// is ready before the static table builder searches it.
const HandlerName kHandlers[] = {
    {"BeginFaderDrag", BeginFaderDrag},
    {"BeginHorzDrag", BeginHorzDrag},
    {"BeginKnobDrag", BeginKnobDrag},
    {"BeginSplitDrag", BeginSplitDrag},
    {"BeginTaperPointDrag", BeginTaperPointDrag},
    {"OnTouchSectionFxPostButton", OnTouchSectionFxPostButton},
    {"OnTouchSectionFxPreButton", OnTouchSectionFxPreButton},
    {"OnTouchSectionFxSoloButton", OnTouchSectionFxSoloButton},
    {"OpenTouchSectionCell", OpenTouchSectionCell},
    {"PressEqResetSwitch", PressEqResetSwitch},
    {"PromptChannelLabel", PromptChannelLabel},
    {"PromptMixerLabel", PromptMixerLabel},
    {"ScrollViewsToSection", ScrollViewsToSection},
    {"ShowAuxSendLabelMenu", ShowAuxSendLabelMenu},
    {"ShowExplodedAtSection", ShowExplodedAtSection},
    {"ShowFxPostPatches", ShowFxPostPatchesButton},
    {"ShowFxPrePatches", ShowFxPrePatchesButton},
    {"ShowIoihValueMenu", ShowIoihValueMenu},
    {"ShowKeySourceMenu", ShowKeySourceMenu},
    {"ShowMeterPeakMenu", ShowMeterPeakMenu},
    {"ShowParamValueMenu", ShowParamValueMenu},
    {"ShowParamValueMenuWide", ShowParamValueMenuWide},
    {"ShowRoutingMenu", ShowRoutingMenu},
    {"ShowSoloOffsetMenu", ShowSoloOffsetMenu},
    {"ShowSubOutputDestMenu", ShowSubOutputDestMenu},
    {"ShowZoomAtSection", ShowZoomAtSection},
    {"StepControlValue", StepControlValue},
    {"StepIoihValue", StepIoihValue},
    {"StepSplitControl", StepSplitControl},
    {"StepSplitControlDirect", StepSplitControlDirect},
    {"ToggleControlSwitch", ToggleControlSwitch},
    {"ToggleIoihSwitch", ToggleIoihSwitch},
    {"ToggleMuteThruLatch", ToggleMuteThruLatch},
    {"ToggleSoloSwitch", ToggleSoloSwitch},
};
// Display counterpart of HandlerName: resolved once, when a display table is filled.
struct RendererName {
  const char* name;
  ElementRenderer renderer;
};
// Searched from the front by RendererByName. A renderer that a layout names but this list lacks
// leaves its row with a null routine, which Render skips.
const RendererName kRenderers[] = {
    {"DrawValueBitmap", DrawValueBitmap},     {"DrawFaderKnob", DrawFaderKnob},
    {"DrawHorzKnob", DrawHorzKnob},           {"DrawXYPointer", DrawXYPointer},
    {"DrawTaperPoints", DrawTaperPoints},     {"DrawValueText", DrawValueText},
    {"DrawXYValueTexts", DrawXYValueTexts},   {"DrawSubOutputDestText", DrawSubOutputDestText},
    {"DrawChannelLabel", DrawChannelLabel},   {"DrawVerticalLabel", DrawVerticalLabel},
    {"DrawMonFLabel", DrawMonFLabel},         {"DrawEqGainMarker", DrawEqGainMarker},
    {"DrawMuteThruLine", DrawMuteThruLine},   {"DrawIoihValueText", DrawIoihValueText},
    {"DrawIoihSwitch", DrawIoihSwitch},
};

// Returns an address rather than a value, so a condition sees the variable as it stands at each
// walk, not as it was when the tables were built. The view mixer differs by use: display rows
// follow gDrawMixer, control rows gEditMixer. An unlisted code gives null, which VarHolds takes as
// no condition.
const int32_t* CondVarOf(int32_t var, bool display) {
  switch (var) {
    case LV_CURRENT_MIXER: return &gCurrentMixer;
    case LV_VIEW_MIXER: return display ? &gDrawMixer : &gEditMixer;
    case LV_OUTPUT_CLASS: return &gOutputClass;
    case LV_TAPER_EDIT: return &gTaperEditOpen;
    default: return nullptr;
  }
}

RECT ToRect(const LayoutRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// The kind of -1 is what ends a walk; the zeroed fields behind it are not looked at.
ControlRow EndControl() {
  ControlRow row{};
  row.kind = -1;
  return row;
}
DisplayRow EndDisplay() {
  DisplayRow row{};
  row.kind = -1;
  return row;
}

// Fills rows[0..capacity-1] from one table of a layout, ended by the end row. A table longer
// than its capacity is cut (the module layout tests keep every table within its bound).
void FillControls(ControlRow* rows, int capacity, const ModuleLayout& layout, int32_t table,
                  const char* replaceFrom = nullptr, const char* replaceTo = nullptr) {
  int n = 0;
  for (const LayoutRow& r : LayoutTableRows(layout, table)) {
    // Stops one short of the capacity to leave room for the end row: an array of 51 takes at most
    // 50 layout rows.
    if (n >= capacity - 1) break;
    const char* name = r.action;
    // The replacement touches input rows alone, so a return or output row with the same action
    // keeps its handler.
    if (replaceFrom != nullptr && name != nullptr && std::strcmp(name, replaceFrom) == 0 && r.kind == CK_INPUT)
      name = replaceTo;
    // The initializer is positional: its order has to follow the fields of ControlRow, and a field
    // added there must be added here at the same place.
    rows[n++] = ControlRow{r.kind, ToRect(r.rect), ToRect(r.travel), r.param, r.minValue, r.maxValue,
                           r.defaultValue, r.snapRange, r.condParam, r.condMin, r.condMax,
                           CondVarOf(r.condVar, false), r.condVarMin, r.condVarMax, r.linkedParamA,
                           r.linkedParamB, ValueNames(r.valueNames), HandlerByName(name)};
  }
  // Written even when the layout has no row for this table, which leaves an empty but properly
  // ended table.
  rows[n] = EndControl();
}

// Works as FillControls does, but on the LT_DISPLAY rows, with conditions bound to the draw
// context and with the name replacement applied to rows of any kind.
void FillDisplays(DisplayRow* rows, int capacity, const ModuleLayout& layout, const char* replaceFrom = nullptr,
                  const char* replaceTo = nullptr) {
  int n = 0;
  for (const LayoutRow& r : LayoutTableRows(layout, LT_DISPLAY)) {
    if (n >= capacity - 1) break;
    const char* name = r.action;
    if (replaceFrom != nullptr && name != nullptr && std::strcmp(name, replaceFrom) == 0) name = replaceTo;
    // Positional as well; unlike a control row it carries the element and has no default, snap
    // range or linked parameters.
    rows[n++] = DisplayRow{r.kind, ToRect(r.rect), ToRect(r.travel), r.param, r.minValue, r.maxValue, r.element,
                           r.condParam, r.condMin, r.condMax, CondVarOf(r.condVar, true), r.condVarMin,
                           r.condVarMax, ValueNames(r.valueNames), RendererByName(name)};
  }
  rows[n] = EndDisplay();
}
}  // namespace

// Null for a null or unknown name. Such a control row can still be hit: it takes the click and
// runs nothing.
ControlHandler HandlerByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const HandlerName& h : kHandlers)
    if (std::strcmp(h.name, name) == 0) return h.handler;
  return nullptr;
}

// Null for a null or unknown name, in which case the display row stays in its table but draws
// nothing.
ElementRenderer RendererByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (const RendererName& r : kRenderers)
    if (std::strcmp(r.name, name) == 0) return r.renderer;
  return nullptr;
}

// Checks the layouts against the two name lists. It returns the length in characters of the list
// of unbound names, not their number, so 0 means that each checked row has a routine. The list
// goes to out when there is a buffer; a short buffer cuts the text while the return value still
// gives the full length.
int UnboundLayoutNames(char* out, int size) {
  std::string missing;
  for (const ModuleLayout* layout :
       {&FullLayout(), &ZoomLayout(), &WideLayout(), &TouchLayout(), &IoihLayout(), &TouchSectionInputLayout(),
        &TouchSectionEqLayout(), &TouchSectionDynamicsLayout(), &TouchSectionFxLayout(), &TouchSectionAuxLayout(),
        &TouchSectionOutAssignLayout()})
    for (const LayoutRow& r : layout->rows) {
      // Art rows are not resolved to a routine, so their action is not checked.
      if (r.table == LT_ART) continue;
      // The table decides which list applies: display rows need a renderer, the remaining ones a
      // handler. A row without an action counts as unbound and is listed as "(none)".
      const bool bound = r.table == LT_DISPLAY ? RendererByName(r.action) != nullptr : HandlerByName(r.action) != nullptr;
      if (!bound) missing += std::string(layout->view) + ":" + (r.action ? r.action : "(none)") + " ";
    }
  if (out != nullptr && size > 0) std::snprintf(out, size, "%s", missing.c_str());
  return static_cast<int>(missing.size());
}

// Each array is one longer than the bound given in its StripTables entry, the extra element being
// for the end row. The size is repeated in TableBuilder, so the three places have to change
// together.
ControlRow FullClickRows[51], FullDoubleClickRows[51], FullRightClickRows[51];
DisplayRow FullDisplayRows[51];
ControlRow MonFClickRows[51], MonFDoubleClickRows[51], MonFRightClickRows[51];
DisplayRow MonFDisplayRows[51];
ControlRow ZoomClickRows[321], ZoomRightClickRows[321];
DisplayRow ZoomDisplayRows[271];
ControlRow WideClickRows[321], WideRightClickRows[321];
DisplayRow WideDisplayRows[271];
ControlRow TouchClickRows[101], TouchRightClickRows[101];
DisplayRow TouchDisplayRows[101];
ControlRow IoihClickRows[101];
DisplayRow IoihDisplayRows[101];
ControlRow TouchSectionInputClickRows[51], TouchSectionEqClickRows[61], TouchSectionDynamicsClickRows[51],
    TouchSectionFxClickRows[51], TouchSectionAuxClickRows[51], TouchSectionOutAssignClickRows[91];
DisplayRow TouchSectionInputDisplayRows[41], TouchSectionEqDisplayRows[41], TouchSectionDynamicsDisplayRows[41],
    TouchSectionFxDisplayRows[41], TouchSectionAuxDisplayRows[41], TouchSectionOutAssignDisplayRows[91];

namespace {
// An empty table for views without a double-click or right-click table: its single row is the end
// row, so a walk stops at once and no null check is needed.
ControlRow kNoControls[1] = {EndControl()};
DisplayRow kNoDisplays[1] = {EndDisplay()};

// Fills the tables once, in its constructor, during static initialization. The capacity passed
// with each array has to be that array's declared size, since the fill routines cannot check it.
struct TableBuilder {
  TableBuilder() {
    FillControls(FullClickRows, 51, FullLayout(), LT_CLICK);
    FillControls(FullDoubleClickRows, 51, FullLayout(), LT_DOUBLE_CLICK);
    FillControls(FullRightClickRows, 51, FullLayout(), LT_RIGHT_CLICK);
    FillDisplays(FullDisplayRows, 51, FullLayout());
    // Monitor F: the Full tables with the mixer label prompt, without the return's row at
    // y 12-122 of the right-click table, and with its own label renderer.
    FillControls(MonFClickRows, 51, FullLayout(), LT_CLICK, "PromptChannelLabel", "PromptMixerLabel");
    FillControls(MonFDoubleClickRows, 51, FullLayout(), LT_DOUBLE_CLICK);
    FillControls(MonFRightClickRows, 51, FullLayout(), LT_RIGHT_CLICK);
    // Compacts the table in place. The write index j does not pass the read index i, so no unread
    // row is overwritten: if row 4 is dropped, row 5 moves to 4, row 6 to 5, and so on. The end
    // row is moved down too, before its kind ends the loop.
    for (int i = 0, j = 0;; ++i) {
      const ControlRow& r = MonFRightClickRows[i];
      if (!(r.kind == CK_RETURN && r.hitRect.top == 12 && r.hitRect.bottom == 122)) MonFRightClickRows[j++] = r;
      if (r.kind == -1) break;
    }
    // Here the replacement applies to rows of any kind, so each display row that names the
    // vertical label gets the Monitor F renderer.
    FillDisplays(MonFDisplayRows, 51, FullLayout(), "DrawVerticalLabel", "DrawMonFLabel");
    FillControls(ZoomClickRows, 321, ZoomLayout(), LT_CLICK);
    FillControls(ZoomRightClickRows, 321, ZoomLayout(), LT_RIGHT_CLICK);
    FillDisplays(ZoomDisplayRows, 271, ZoomLayout());
    FillControls(WideClickRows, 321, WideLayout(), LT_CLICK);
    FillControls(WideRightClickRows, 321, WideLayout(), LT_RIGHT_CLICK);
    FillDisplays(WideDisplayRows, 271, WideLayout());
    FillControls(TouchClickRows, 101, TouchLayout(), LT_CLICK);
    FillControls(TouchRightClickRows, 101, TouchLayout(), LT_RIGHT_CLICK);
    FillDisplays(TouchDisplayRows, 101, TouchLayout());
    FillControls(IoihClickRows, 101, IoihLayout(), LT_CLICK);
    FillDisplays(IoihDisplayRows, 101, IoihLayout());
    FillControls(TouchSectionInputClickRows, 51, TouchSectionInputLayout(), LT_CLICK);
    FillDisplays(TouchSectionInputDisplayRows, 41, TouchSectionInputLayout());
    FillControls(TouchSectionEqClickRows, 61, TouchSectionEqLayout(), LT_CLICK);
    FillDisplays(TouchSectionEqDisplayRows, 41, TouchSectionEqLayout());
    FillControls(TouchSectionDynamicsClickRows, 51, TouchSectionDynamicsLayout(), LT_CLICK);
    FillDisplays(TouchSectionDynamicsDisplayRows, 41, TouchSectionDynamicsLayout());
    FillControls(TouchSectionFxClickRows, 51, TouchSectionFxLayout(), LT_CLICK);
    FillDisplays(TouchSectionFxDisplayRows, 41, TouchSectionFxLayout());
    FillControls(TouchSectionAuxClickRows, 51, TouchSectionAuxLayout(), LT_CLICK);
    FillDisplays(TouchSectionAuxDisplayRows, 41, TouchSectionAuxLayout());
    FillControls(TouchSectionOutAssignClickRows, 91, TouchSectionOutAssignLayout(), LT_CLICK);
    FillDisplays(TouchSectionOutAssignDisplayRows, 91, TouchSectionOutAssignLayout());
  }
};
// The layouts and value lists are function-local statics, so the tables can be built here.
const TableBuilder sTables;
}  // namespace

// The bounds count usable rows without the end row's place. Walks stop at the bound or at the end
// row, whichever comes first.
const StripTables kFullTables{FullClickRows, 50, FullDoubleClickRows, 50, FullRightClickRows, 50, FullDisplayRows, 50};
const StripTables kMonFTables{MonFClickRows, 50, MonFDoubleClickRows, 50, MonFRightClickRows, 50, MonFDisplayRows, 50};
// No double-click table of its own; the shared empty one stands in its place with a bound of 1.
const StripTables kZoomTables{ZoomClickRows, 320, kNoControls, 1, ZoomRightClickRows, 320, ZoomDisplayRows, 270};
const StripTables kWideTables{WideClickRows, 320, kNoControls, 1, WideRightClickRows, 320, WideDisplayRows, 270};
const StripTables kTouchTables{TouchClickRows, 100, kNoControls, 1, TouchRightClickRows, 100, TouchDisplayRows, 100};
const StripTables kIoihTables{IoihClickRows, 100, kNoControls, 1, kNoControls, 1, IoihDisplayRows, 100};

// ============================================================================================
// Walks
// ============================================================================================
namespace {
// Reads as 0 when an index is out of range, so a row condition whose range includes 0 holds in
// that case. This lets rows with a param of -1 pass through the walks without indexing the array.
int32_t ParamOf(int mixer, int channel, int param) {
  if (mixer < 0 || mixer >= MIXER_COUNT || channel < 0 || channel >= CHANNEL_COUNT || param < 0 ||
      param >= PARAM_COUNT)
    return 0;
  return gChannelParams[mixer][channel][param];
}

// A null variable means the row has no such condition, and counts as holding.
bool VarHolds(const int32_t* var, int32_t lo, int32_t hi) { return var == nullptr || (*var >= lo && *var <= hi); }

// All four edges of hitRect belong to it: with left 10 and right 20, x from 10 to 20 hits. Where
// two rows share an edge both match there, and table order decides. A row with a condParam is
// decided by that parameter alone; condVar is consulted when there is none.
bool ControlMatches(const ControlRow& r, int mixer) {
  if (r.kind != gEditKind) return false;
  if (gModuleX < r.hitRect.left || gModuleX > r.hitRect.right) return false;
  if (gModuleY < r.hitRect.top || gModuleY > r.hitRect.bottom) return false;
  if (r.condParam != -1) {
    const int32_t v = ParamOf(mixer, gEditChannel, r.condParam);
    return v >= r.condMin && v <= r.condMax;
  }
  return VarHolds(r.condVar, r.condVarMin, r.condVarMax);
}

// A parameter condition and a variable condition must both hold here, whereas ControlMatches stops
// at the parameter.
bool DisplayHolds(const DisplayRow& r) {
  if (r.kind != gDrawKind) return false;
  if (r.condParam != -1) {
    const int32_t v = ParamOf(gDrawMixer, gDrawChannel, r.condParam);
    if (v < r.condMin || v > r.condMax) return false;
  }
  return VarHolds(r.condVar, r.condVarMin, r.condVarMax);
}

// Has to run under gStripContextLock, before the first row is tested. A channel out of range gets
// kind -1, which no row ahead of the end row has, so nothing is drawn for it.
void SetDrawContext(HWND view, int strip, int channel, int mixer) {
  gDrawView = view;
  gDrawStrip = strip;
  gDrawChannel = channel;
  gDrawKind = channel >= 0 && channel < CHANNEL_COUNT ? gChannelKind[channel] : -1;
  gDrawMixer = mixer;
  gOutputClass = OutputClassOf(channel, mixer);
}

// The copy comes first, as the renderer finds its rectangle, range and value names in
// gCurrentDisplay.
void Render(const DisplayRow& r) {
  gCurrentDisplay = r;
  if (r.renderer != nullptr) r.renderer();
}
}  // namespace

namespace {
// The first row under the located point whose condition holds; copied as the hit control.
bool TakeControlRow(const ControlRow* rows, int32_t bound, HWND view, int mixer) {
  // Set before the loop, because rows conditioned on LV_OUTPUT_CLASS read it while they are
  // matched.
  gOutputClass = OutputClassOf(gEditChannel, mixer);
  for (int i = 0; i < bound && rows[i].kind != -1; ++i)
    if (ControlMatches(rows[i], mixer)) {
      // The copy and the hit view are set on a match alone; a miss leaves those of the previous
      // hit in place.
      gCurrentControl = rows[i];
      gHitView = view;
      return true;
    }
  return false;
}
}  // namespace

// Returns 1 when the click was used, and 0 when no row matched or the handler handed it back. The
// edit strip, channel, kind and module point must be set beforehand.
int WalkControlRows(const ControlRow* rows, int32_t bound, int walk, HWND view, int mixer) {
  if (!TakeControlRow(rows, bound, view, mixer)) return 0;
  // A double-click runs on the gang list as it stands and counts as used whatever the handler does
  // to gClickNotConsumed.
  if (walk == WALK_DOUBLE) {
    if (gCurrentControl.handler != nullptr) gCurrentControl.handler();
    return 1;
  }
  gClickNotConsumed = 0;
  // Gang list first, handler second: handlers apply their change to the strips in gGangList.
  // WALK_KEEP_GANG leaves an existing list untouched.
  if (walk != WALK_KEEP_GANG) BuildGangList(gEditChannel);
  if (walk == WALK_CLICK) ExtendGangForOutputMaster(gEditChannel, gCurrentControl.param);
  if (gCurrentControl.handler != nullptr) gCurrentControl.handler();
  // A matching row without a handler ends up here with the flag still 0, so it swallows the click.
  return gClickNotConsumed ? 0 : 1;
}

// The IOIH variant always matches against mixer 0 and builds the separate IOIH gang list for its
// handlers.
int WalkIoihControlRows(const ControlRow* rows, int32_t bound, HWND view) {
  if (!TakeControlRow(rows, bound, view, 0)) return 0;
  gClickNotConsumed = 0;
  BuildIoihGangList(gEditChannel);
  if (gCurrentControl.handler != nullptr) gCurrentControl.handler();
  return gClickNotConsumed ? 0 : 1;
}

// Rows are rendered in table order, so where rectangles overlap the later row lands on top.
void WalkDisplayRows(const DisplayRow* rows, int32_t bound, HWND view, int strip, int channel, int mixer) {
  EnterCriticalSection(&gStripContextLock);
  SetDrawContext(view, strip, channel, mixer);
  for (int i = 0; i < bound && rows[i].kind != -1; ++i)
    if (DisplayHolds(rows[i])) Render(rows[i]);
  LeaveCriticalSection(&gStripContextLock);
}

// For a strip that now shows another channel: draws the rows whose value differs between
// previousChannel and channel, plus a fixed set that is drawn regardless.
void WalkDisplayRowsChanged(const DisplayRow* rows, int32_t bound, HWND view, int strip, int channel, int mixer,
                            int previousChannel) {
  EnterCriticalSection(&gStripContextLock);
  SetDrawContext(view, strip, channel, mixer);
  for (int i = 0; i < bound && rows[i].kind != -1; ++i) {
    const DisplayRow& r = rows[i];
    if (!DisplayHolds(r)) continue;
    // These rows skip the comparison: for labels, the input source, and the output pan and fader,
    // equal parameter values are not taken as proof of an equal picture.
    const bool always = r.renderer == DrawVerticalLabel || r.renderer == DrawChannelLabel ||
                        r.renderer == DrawMonFLabel || (r.kind == CK_INPUT && r.param == CP_IN_SOURCE) ||
                        (r.kind == CK_OUTPUT && (r.param == CP_OUT_PAN || r.param == CP_OUT_FADER));
    const int32_t now = ParamOf(mixer, channel, r.param);
    // Without a previous channel the old value is taken as -1, so a parameter now at 0 still
    // counts as changed.
    const int32_t before = previousChannel >= 0 ? ParamOf(mixer, previousChannel, r.param) : -1;
    if (always || now != before) Render(r);
  }
  LeaveCriticalSection(&gStripContextLock);
}

// Relies on the rows of one parameter lying together within a kind: after the first one is drawn,
// a row of the same kind with another parameter ends the walk. A second group further down the
// table would not be reached.
void WalkDisplayParam(const DisplayRow* rows, int32_t bound, HWND view, int strip, int channel, int mixer, int param) {
  EnterCriticalSection(&gStripContextLock);
  SetDrawContext(view, strip, channel, mixer);
  bool drawn = false;
  for (int i = 0; i < bound && rows[i].kind != -1; ++i) {
    const DisplayRow& r = rows[i];
    // Rows of other kinds are passed over before the parameter test, so they do not end a group
    // they happen to interrupt.
    if (r.kind != gDrawKind) continue;
    if (r.param != param) {
      if (drawn) break;
      continue;
    }
    // A row whose condition fails does not set drawn, so the search goes on to the alternatives
    // that follow it.
    if (!DisplayHolds(r)) continue;
    Render(r);
    drawn = true;
  }
  LeaveCriticalSection(&gStripContextLock);
}
