// Shared names of the mixer views that the console model calls.
#pragma once

#include <cstdint>

#include "win32.h"

extern int32_t gEditMixer;  // mixer of the strip last located under the cursor

// View windows, created by the console model's start-up step.
void CreateFullMixerWindow();
void CreateZoomMixerWindow();
void CreateEpldMixerWindow();
void CreateWideMixerWindow();
void CreateTouchMixerWindow();
void CreateTouchSectionWindow();
void CreateIoihMixerWindow();
void CreateMonFMixerWindow();
// Every mixer view window above, in that order.
void CreateAllMixerWindows();

// Redraw one parameter of one strip of the current mixer (nothing when the view does not show it).
void DrawFullMixerParam(int strip, int parameter);
void DrawZoomMixerParam(int strip, int parameter);
void DrawEpldMixerParam(int strip, int parameter);
void DrawWideMixerParam(int strip, int parameter);
void DrawTouchMixerParam(int strip, int parameter);
void DrawTouchSectionParam(int strip, int parameter);
void DrawMonFMixerParam(int mixer, int parameter);

// Redraw every element (all 1) or those whose working value differs from the notified one.
void RedrawFullMixerChanges(int all);
void RedrawZoomMixerChanges(int all);
void RedrawEpldMixerChanges(int all);
void RedrawWideMixerChanges(int all);
void RedrawTouchMixerChanges(int all);
void RedrawMonFMixerChanges(int all);

// Observation seam: called by each view entry above with the view's number in the order
// Full 0, Zoom 1, Exploded 2, Wide 3, Touch 4, Touch section 5, IOIH 6, Monitor F 7.
enum ViewCall {
  VIEW_CREATE,
  VIEW_DRAW_PARAM,
  VIEW_REDRAW_CHANGES,
  VIEW_SET_FIRST_STRIP,   // a = strip position
  VIEW_DRAW_HOT_MARKER,   // a = strip position
  VIEW_ERASE_HOT_MARKER,
  VIEW_SET_CHANNEL,       // a = channel (Wide, Exploded)
  VIEW_REFRESH,           // a = redrawAll, b = invalidate
  VIEW_HIDE,
  VIEW_INVERT_HIGHLIGHT,  // a = strip position
  VIEW_DRAW_NAME_STRIP,   // background, channel names and labels
  VIEW_REDRAW_LABELS,
  VIEW_SCROLL_STRIP,      // a = +1 right, -1 left
};
extern void (*gViewCallHook)(ViewCall call, int view, int a, int b);

// =============================================================================================
// View windows, touch panels, popup fader and touch devices as the frame uses them
// =============================================================================================
// The state of one view that the frame and the engine read.
struct MixerViewState {
  HWND window;                 // null while the view does not exist
  int32_t visible;             // window open and shown
  int32_t pendingRedraws;      // redraws queued to the UI worker (under gDisplayLock)
  int32_t fullRenderPending;   // the next show re-renders it first
  int32_t stripSweep;          // a strip sweep runs (cleared by the main window)
  // The frame's own state (views built on the common frame).
  HDC windowDc, bufferDc, bitmapDc;
  HBITMAP backBuffer;
  void* backBufferBits;
  BITMAP backBufferInfo;
  int32_t stripWidth, moduleTop, moduleHeight;
  int32_t firstStrip, paintedFirstStrip, visibleStrips, maxColumns;
  int32_t scrollY;
  int32_t locked;
  int32_t layoutChanged;
  RECT clientRect, moduleRect, titleRect, buttonRect;
  int32_t minTrackWidth, minTrackHeight, maxTrackHeight;
  int32_t shownChannel[25][150];
  int32_t shownKind[25][150];
  int32_t hotColumn;
  RECT hotMarkerRect;
  int32_t grabActive, grabAnchorY;
  // The one-strip views (Exploded, Wide): the strip shown, as of the last render too, and the
  // Exploded view's own mixer; the Wide view's last kind (-1 resizes at the next showing).
  int32_t shownStrip, paintedShownStrip;
  int32_t viewMixer;
  int32_t lastKind;
  int32_t maxTrackWidth;
  HWND returnFocus;      // Exploded: the view activated again when it hides
  HWND priorActiveView;  // Wide: the view active when it was shown
};
extern MixerViewState gFullView, gZoomView, gEpldView, gWideView, gTouchView, gTouchSectionView,
    gIoihView, gMonFView;

void DestroyFullMixerWindow();
void DestroyZoomMixerWindow();
void DestroyEpldMixerWindow();
void DestroyWideMixerWindow();
void DestroyTouchMixerWindow();
void DestroyTouchSectionWindow();
void DestroyIoihMixerWindow();
void DestroyMonFMixerWindow();
// Every mixer view window, in creation order.
void DestroyAllMixerWindows();

LRESULT FullMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ZoomMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EpldMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT WideMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TouchMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TouchSectionWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT IoihMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MonFMixerWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TouchPanelWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TouchPanelLrgWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT PopupFaderWndProc(HWND, UINT, WPARAM, LPARAM);

extern HWND gTouchPanelWindow, gTouchPanelLrgWindow, gPopupFaderWindow;
int32_t CreateTouchPanelWindow();     // 0, or 2 when the window cannot be created
int32_t CreateTouchPanelLrgWindow();
int32_t CreatePopupFaderWindow();
void DestroyTouchPanelWindow();
void DestroyTouchPanelLrgWindow();
void DestroyPopupFaderWindow();

// Re-render requests the UI worker runs.
void RefreshFullMixer(int redrawAll, int invalidate);
void RefreshZoomMixer(int redrawAll, int invalidate);
void RefreshTouchMixer(int redrawAll, int invalidate);
void RefreshIoihMixer(int invalidate);
void RefreshMonFMixer(int invalidate);

// Drag followers of the mouse-track thread; each does nothing unless its drag is active.
void TrackZoomMixerGrabScroll();
void TrackZoomMixerGrabFlick();
void TrackFullMixerGrabScroll();
void TrackFullMixerGrabFlick();
void TrackTouchMixerGrabScroll();
void TrackTouchMixerGrabFlick();
void TrackEpldMixerGrabScroll();
void TrackWideMixerGrabScroll();
void TrackMonFMixerGrabScroll();
void PollControlDrag();

void BlinkEngineLamp(int phase);
void StopEngineLampBlink();
// After a session or mix template opened: the lamp blinks until the engine starts.
void StartEngineLampBlink();
extern int32_t gEngineLampBlinking;

// Touch panels: [0] the touch panel, [1] the large touch panel.
constexpr int TOUCH_PANEL_COUNT = 2;
enum TouchPanelLatch : int { TPL_CTRL = 0, TPL_SHIFT = 1, TPL_ALT = 2, TPL_RIGHT = 3, TPL_COUNT = 4 };
enum TouchPanelAction : int { TPA_KEY, TPA_LATCH, TPA_DIGIT, TPA_ESCAPE, TPA_KEYBOARD, TPA_FKEY };
enum TouchPanelButtonIndex : int {
  TPB_UP, TPB_DOWN, TPB_LEFT, TPB_RIGHT, TPB_RIGHT_CLICK, TPB_CTRL, TPB_SHIFT, TPB_ALT,
  TPB_DIGIT_0, TPB_ESCAPE = TPB_DIGIT_0 + 10, TPB_KEYBOARD, TPB_F1, TPB_COUNT = TPB_F1 + 12
};
struct TouchPanelButtonSpec {
  const char* name;
  RECT rect[TOUCH_PANEL_COUNT];  // bitmap coordinates, edges inclusive
  int action;                    // TouchPanelAction
  int code;                      // virtual key, or the TouchPanelLatch
};
extern const TouchPanelButtonSpec gTouchPanelButtons[TPB_COUNT];
extern const RECT gTouchPanelLamps[TPL_COUNT][TOUCH_PANEL_COUNT];
// The button under a client point of a panel (below the title bar), or -1.
int TouchPanelButtonAt(int panel, int x, int y);
void HideTouchPanel();
void HideTouchPanelLrg();
// 1 when the click at (gLastClickX, gLastClickY) hit the title area or a button.
int OnTouchPanelClick();
int OnTouchPanelLrgClick();
// One blink step of the latched lamps, on the blink thread under gBlinkLock.
void BlinkTouchPanelLatches(int lit);
extern int32_t gTouchPanelRightLatch[2];  // the next left click acts as a right click
// Held modifiers of the touch panel [0] and the large touch panel [1].
extern int32_t gTouchPanelCtrlLatch[2], gTouchPanelShiftLatch[2], gTouchPanelAltLatch[2];
// Switches the latch of a button off and draws its lamp unlit (0-2 Ctrl, Shift, Alt of the
// touch panel, 3-5 of the large panel, 7 both right-click latches); each latch switched off
// gives back the one blink count it took.
void ReleaseTouchPanelLatchButton(int button);
void ClearTouchPanelLatches();     // Ctrl, Shift and Alt of the touch panel
void ClearTouchPanelLrgLatches();  // the same of the large touch panel

void ShowWideMixer(int channel);
void SetFullMixerLabelPosition(int position);

// Touch devices.
extern int32_t gWin8TouchActive;
void EnableWin8Touch();
void DisableWin8Touch();
void OpenMicroTouchDevice();
void CloseMicroTouchDevice();
DWORD TouchPollThreadProc(LPVOID parameter);
void ToggleMicroTouch();
void PromptMicroTouchResolution();
void PromptMicroTouchXOffset();
void PromptMicroTouchYOffset();
void ToggleWin8Touch();
void ToggleTouchFlickReverse();
void UpdateMicroTouchResolutionText();
void UpdateMicroTouchXOffsetText();
void UpdateMicroTouchYOffsetText();
// WM_TOUCH of a view: 1 handled, 0 when multitouch is not active (default processing then).
int OnWmTouch(HWND hwnd, WPARAM wParam, LPARAM lParam);
// A view created while multitouch is active registers itself for it.
void RegisterViewForTouch(HWND window);
// The client position of a touch contact in the window it belongs to; false when it is not down.
bool GetTouchContactPoint(int contact, POINT* client);
int IsPrimaryTouchContact(int contact);
// Multitouch is active and contacts are down: the views hide the mouse cursor.
int TouchCursorHidden();

// =============================================================================================
// View settings shown in the main menu
// =============================================================================================
extern int32_t gFullMixerLabelPosition;  // 0 top, 1 center, 2 bottom
extern int32_t gMicroTouchActive;        // the 3M MicroTouch protocol is on
extern int32_t gTouchFlickReverse;       // touch flicks scroll the other way

// =============================================================================================
// Strip windows, hot markers, highlights and name strips as the console model drives them
// =============================================================================================
// Views by number, as the observation seam numbers them.
enum ViewNumber : int32_t {
  VN_FULL = 0, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_IOIH, VN_MONF, VN_COUNT
};
struct ViewStripState {
  int32_t firstStrip;    // first visible strip position (Full, Zoom, Touch mixer, IOIH)
  int32_t visibleCount;  // strips shown from firstStrip on
  int32_t currentStrip;  // the one strip shown (Wide, Exploded, Touch section)
  int32_t shownChannel;  // channel shown (Wide, Exploded, Monitor F)
  int32_t lock;          // 0 unlocked, 1 locked; Zoom and Touch mixer 2: locked with Shift
  int32_t scrollY;       // vertical scroll (Zoom, Exploded)
};
extern ViewStripState gViewStrips[VN_COUNT];
MixerViewState& ViewState(int view);
extern int32_t gViewRedrawHold;  // raised while a view rebuilds or a plug-in holds redraws
extern int32_t gViewBusy;        // a control, touch or scroll drag of a view runs
extern int32_t gEditStrip;       // strip position located under the cursor by the last hit
extern int32_t gEditChannel;     // its channel

void SetFullMixerFirstStrip(int strip);
void SetZoomMixerFirstStrip(int strip);
void SetTouchMixerFirstStrip(int strip);
void DrawFullMixerHotMarker(int strip);
void DrawZoomMixerHotMarker(int strip);
void DrawTouchMixerHotMarker(int strip);
void EraseFullMixerHotMarker();
void EraseZoomMixerHotMarker();
void EraseTouchMixerHotMarker();
void SetWideMixerChannel(int channel);
void SetEpldMixerChannel(int channel);
void HideTouchSectionWindow();
// A view's place in a function-key layout; view: VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH
// or VN_MONF. The channel of its first visible strip in the current mixer (Monitor F: its first
// mixer strip), -1 for another view.
int32_t ViewLayoutFirstChannel(int view);
// Shows a view at a window rectangle: scrolled to scrollY (-1 keeps the scroll), laid out and
// rendered for it; unless the view is locked, the strip of firstChannel comes first (Monitor F:
// that mixer), or with -1 a view linked to the hot channel keeps it in sight when its width
// changed; moved there, shown without activation and its View menu item checked.
void ShowViewAtLayout(int view, const RECT& rect, int32_t scrollY, int32_t firstChannel);
// Hides a view, scrolls it (-1 keeps the scroll), moves it to the rectangle and lays it out
// there; it renders whole when it shows again; its View menu item unchecked.
void HideViewAtLayout(int view, const RECT& rect, int32_t scrollY);
// Inverts the selection highlight of one strip in one view (XOR rectangle).
void InvertViewStripHighlight(int view, int strip);
// Redraws a view's name strip: background, channel names with labels.
void DrawViewNameStrip(int view);
// Redraws the label cells of a view's visible strips.
void RedrawViewLabels(int view);
// After label edits: a remote asks its host to redraw the labels, a host with remotes tells them.
void SendRedrawLabels();
// Auto-scrolls a strip view by one strip (direction +1 right, -1 left).
void ScrollViewStrip(int view, int direction, int moveCursor);

// =============================================================================================
// Strip layer: table rows, hit and draw contexts, walks
// =============================================================================================
using ControlHandler = void (*)();
using ElementRenderer = void (*)();

// A value-text list: `count` texts of `width` characters (12, or 24 for the wide lists).
struct ValueNameList {
  const char* texts;  // count x width characters, each NUL-padded
  int32_t count;
  int32_t width;
};
// The text of a value, or null when the value lies outside the list.
const char* ValueNameAt(const ValueNameList* list, int32_t index);
// The lists by LayoutValueNames number (null outside).
const ValueNameList* ValueNames(int32_t which);
extern char MixerTags[25][24];  // "FOH ", "M01 " .. "M24 "

struct ControlRow {
  int32_t kind;  // ChannelKind; -1 ends the table
  RECT hitRect;
  RECT travelRect;
  int32_t param;
  int32_t minValue, maxValue;
  int32_t defaultValue;
  int32_t snapRange;
  int32_t condParam, condMin, condMax;
  const int32_t* condVar;
  int32_t condVarMin, condVarMax;
  int32_t linkedParamA, linkedParamB;
  const ValueNameList* valueNames;
  ControlHandler handler;
};

struct DisplayRow {
  int32_t kind;  // -1 ends the table
  RECT drawRect;
  RECT travelRect;
  int32_t param;
  int32_t minValue, maxValue;
  int32_t element;
  int32_t condParam, condMin, condMax;
  const int32_t* condVar;
  int32_t condVarMin, condVarMax;
  const ValueNameList* valueNames;
  ElementRenderer renderer;
};

// Hit context.
extern int32_t gEditKind;
extern int32_t gModuleX, gModuleY;
extern int32_t gOutputClass;
extern HWND gHitView;
extern ControlRow gCurrentControl;
extern int32_t gClickNotConsumed;
// Draw context.
extern HWND gDrawView;
extern int32_t gDrawStrip, gDrawChannel, gDrawKind, gDrawMixer;
extern DisplayRow gCurrentDisplay;
extern int32_t gDeferPresent;
extern int32_t gSkipBackground;
// The lock around every display walk and every handler run off the UI thread's walks (taken
// inside gFaderGangLock, outside gParamWriteLock and gDisplayLock).
extern CRITICAL_SECTION gStripContextLock;

int32_t OutputClassOf(int channel, int mixer);

// A view's tables and bounds.
struct StripTables {
  const ControlRow* click;
  int32_t clickBound;
  const ControlRow* doubleClick;
  int32_t doubleClickBound;
  const ControlRow* rightClick;
  int32_t rightClickBound;
  const DisplayRow* display;
  int32_t displayBound;
};
extern ControlRow FullClickRows[51], FullDoubleClickRows[51], FullRightClickRows[51];
extern DisplayRow FullDisplayRows[51];
extern ControlRow MonFClickRows[51], MonFDoubleClickRows[51], MonFRightClickRows[51];
extern DisplayRow MonFDisplayRows[51];
extern ControlRow ZoomClickRows[321], ZoomRightClickRows[321];
extern DisplayRow ZoomDisplayRows[271];
extern ControlRow WideClickRows[321], WideRightClickRows[321];
extern DisplayRow WideDisplayRows[271];
extern ControlRow TouchClickRows[101], TouchRightClickRows[101];
extern DisplayRow TouchDisplayRows[101];
extern ControlRow IoihClickRows[101];
extern DisplayRow IoihDisplayRows[101];
// The Touch section's page tables (bounds 50 / 40; Equalizer clicks 60; Out Assign 90 / 90).
extern ControlRow TouchSectionInputClickRows[51], TouchSectionEqClickRows[61], TouchSectionDynamicsClickRows[51],
    TouchSectionFxClickRows[51], TouchSectionAuxClickRows[51], TouchSectionOutAssignClickRows[91];
extern DisplayRow TouchSectionInputDisplayRows[41], TouchSectionEqDisplayRows[41], TouchSectionDynamicsDisplayRows[41],
    TouchSectionFxDisplayRows[41], TouchSectionAuxDisplayRows[41], TouchSectionOutAssignDisplayRows[91];
// The Touch section's effect-patch buttons (control handlers of the Fx page).
void OnTouchSectionFxPreButton();
void OnTouchSectionFxPostButton();
void OnTouchSectionFxSoloButton();
extern const StripTables kFullTables, kMonFTables, kZoomTables, kWideTables, kTouchTables, kIoihTables;
// Names of the handlers and renderers the layouts use that bind to no routine (empty when every
// name binds).
int UnboundLayoutNames(char* out, int size);
ControlHandler HandlerByName(const char* name);
ElementRenderer RendererByName(const char* name);

// Generic walks: the hit context must be located; result 1 consumed, 0 not.
// WALK_KEEP_GANG: a click that leaves the gang list as the last strip-view click built it.
enum WalkKind : int32_t { WALK_CLICK = 0, WALK_DOUBLE = 1, WALK_RIGHT = 2, WALK_KEEP_GANG = 3 };
int WalkControlRows(const ControlRow* rows, int32_t bound, int walk, HWND view, int mixer);
// The IOIH view's click walk: conditions read from FOH, the IOIH gang in place of the channel gang.
int WalkIoihControlRows(const ControlRow* rows, int32_t bound, HWND view);
// Draw context set for (strip, channel, mixer) in view; walks the display rows.
void WalkDisplayRows(const DisplayRow* rows, int32_t bound, HWND view, int strip, int channel, int mixer);
void WalkDisplayRowsChanged(const DisplayRow* rows, int32_t bound, HWND view, int strip, int channel, int mixer,
                            int previousChannel);
void WalkDisplayParam(const DisplayRow* rows, int32_t bound, HWND view, int strip, int channel, int mixer,
                      int param);

// Full view walks.
void LocateFullMixerCursor();
int DispatchFullMixerClick();
int DispatchFullMixerDoubleClick();
int DispatchFullMixerRightClick();
void DrawFullMixerStrip(int strip);
void DrawFullMixerStripChanges(int strip, int previousChannel);

// =============================================================================================
// Element renderers
// =============================================================================================
void DrawValueBitmap();
void DrawFaderKnob();
void DrawHorzKnob();
void DrawXYPointer();
void DrawTaperPoints();
void DrawValueText();
void DrawXYValueTexts();
void DrawSubOutputDestText();
void DrawChannelLabel();
void DrawVerticalLabel();
void DrawMonFLabel();
void DrawEqGainMarker();
void DrawMuteThruLine();
void DrawIoihValueText();
void DrawIoihSwitch();
// The EQ gain-marker brush and the mute-thru pen (made on first use).
HBRUSH EqMarkerBrush();
HPEN MuteThruPen();
extern HFONT gSmallFont;

// =============================================================================================
// Drags
// =============================================================================================
struct DragState {
  int32_t cursorX, cursorY;
  int32_t lastX, lastY;
  int32_t value, valueHi, valueLo;
  int32_t oldValue;
  int32_t knobOffset, knobOffsetX, knobOffsetY;
  int32_t limitMin, limitMax;
  int32_t limitLeft, limitRight, limitTop, limitBottom;
  int32_t scale, scaleX, scaleY;
  int32_t minHi, maxHi, minLo, maxLo;
  int32_t refY;
  int32_t mode;
  int32_t polledMode;
  int32_t taperPoint;
};
extern DragState gDragState;
extern int32_t gActiveContact;
extern int32_t gContactDragMode[10];
void BeginFaderDrag();
void DragFader();
void EndControlDrag();
// The ganged move of every GangList member but the grabbed strip by delta, with remainders.
void MoveGangMembers(int32_t delta);
// Per-contact drag states (slot 0-9 a contact, -1 the mouse); nothing is kept while no touch
// source is on.
void SaveTouchDragState(int contact);
void RestoreTouchDragState(int contact);
// The hold test of a right press dispatches other messages: these keep the hit context and the
// drag state of the press across it.
struct HitSnapshot {
  int32_t editStrip, editChannel, editKind, editMixer, moduleX, moduleY, outputClass;
  HWND hitView;
  ControlRow control;
  DragState drag;
};
void SaveHitContext(HitSnapshot* snapshot);
void RestoreHitContext(const HitSnapshot* snapshot);
// Snap to default at the end of a drag with Ctrl: part 0 both halves of an XY value, 2 the x
// half, 3 the y half.
void SnapControlToDefault();
void SnapIoihControlToDefault();
void SnapSplitControlToDefault(int part);
// Horizontal sliders, XY pads, rotary knobs and taper points: the grabs and their moves.
void BeginHorzDrag();
void DragHorz();
void BeginSplitDrag();
void DragSplit();
void BeginKnobDrag();
void DragKnob();  // the rate drag, polled by the mouse-track thread
void BeginTaperPointDrag();
void DragTaperPoint();
// Steppers and value menus.
void StepControlValue();
void StepSplitControl();
void StepSplitControlDirect();
void ShowParamValueMenu();
void ShowParamValueMenuWide();
void ShowKeySourceMenu();
void ShowAuxSendLabelMenu();
void ShowSubOutputDestMenu();
// The routing menu of FOH sources and of aux-master and main-output destinations.
void ShowRoutingMenu();
// The popup fader: one value over its whole range, or one half (mode 2 x, 3 y) of an XY value.
struct PopupFaderState {
  int32_t mode;       // 0 closed, 1 whole value, 2 high half, 3 low half
  int32_t value;      // the value being set (a half's value for modes 2 and 3)
  int32_t base;       // minimum of the range
  int32_t travel;     // maximum minus minimum
  int32_t moveCount;  // mouse moves since opening, counted up to 2
  POINT restorePoint; // the screen cursor position at opening
};
extern PopupFaderState gPopupFader;
void OpenPopupFaderSplit(int x, int y, int mode);
void ClosePopupFader();
void DragPopupFader();
void DragPopupFaderIoih();
void DragPopupFaderSplit();
void PaintPopupFader(HDC hdc);

// =============================================================================================
// Switch and solo handlers
// =============================================================================================
void ToggleControlSwitch();
void ToggleSoloSwitch();
void PressEqResetSwitch();
void ToggleIoihSwitch();
void StepIoihValue();
// The hit channel's solo and its gang's set to value (0/1), each counted once; Ctrl clears all.
void SoloTo(int32_t value, int ctrl);
// The mixer target of a mute of (mixer, channel): MIXER_ALL with Ctrl or an FOH latch,
// MIXER_ALL_MON for a MON 1 latch, else the mixer itself.
int MuteScopeOf(int mixer, int channel, int ctrl);
int MuteThruParamOf(int channel);
struct EqResetEntry {
  int32_t kind;  // -1 ends the table
  int32_t param;
  int32_t value;
};
constexpr int EQ_RESET_TABLE_SIZE = 15;
extern const EqResetEntry EqResetTable[EQ_RESET_TABLE_SIZE];
extern int32_t gEqResetHoldMs;  // how long the EQ reset switch stays lit (100)
// Strip menus and label prompts.
void PromptChannelLabel();
void PromptMixerLabel();
void ShowMeterPeakMenu();
void ShowSoloOffsetMenu();
void ToggleMuteThruLatch();
void ShowIoihValueMenu();
// Observation seam of the label prompts: answers in place of the prompt window (text holds the
// preloaded label and takes the answer; the result is a PromptResult).
extern int (*gLabelPromptHook)(const char* caption, char* text, int maxLength);
void OpenPopupFader(int x, int y);
extern void (*gOpenPopupFaderHook)(int x, int y);  // observation seam of the popup fader's opening

// =============================================================================================
// Monitor F view: its strips are the mixers showing one channel
// =============================================================================================
constexpr int MONF_MAX_COLUMNS = 24;
extern int32_t gMonFChannel;   // the channel slot every column shows (the meter painter's too)
extern int32_t gMonFHotMixer;  // the hot mixer column, -1 none
void HideMonFMixerWindow();
void LayoutMonFMixer(const RECT* proposed);
void RebuildMonFMixerBuffer();
void RedrawMonFMixerLabels();
void LocateMonFMixerCursor();
int DispatchMonFMixerClick();
int DispatchMonFMixerDoubleClick();
int DispatchMonFMixerRightClick();
void DrawMonFMixerStrip(int mixer);
void DrawMonFMixerTitle(int repaintBar);
void DrawMonFMixerNameStripBack(HDC dc);
void DrawMonFMixerChannelNames();
void RepaintMonFMixerNameStrips();
// The header text: the channel's long name, a line break, its label in the hot mixer.
void FormatMonFMixerHeader(char* text, int size);
void DrawMonFMixerHotMarker(int mixer);
void EraseMonFMixerHotMarker();
void SelectMonFMixerStrip(int mixer, int scroll);
void StepMonFMixerHotStrip(int right, int page);
void StepMonFMixerChannel(int next);
void SetMonFMixerFirstStrip(int mixer);
void ShowMonFMixerChannelMenu(int leftAligned);
void ScrollMonFMixerStripRight(int moveCursor);
void ScrollMonFMixerStripLeft(int moveCursor);
void ToggleMonFMixerLock();
extern int (*gMonFChannelMenuHook)(HMENU menu);  // observation seam: answers in place of the tracking

// =============================================================================================
// IOIH control view: the I/O interface's 120 channels, edited in FOH inputs 0-119
// =============================================================================================
extern int32_t gIoihHotChannel;  // the view's own hot channel 0-119
void ShowIoihMixerWindow();
void HideIoihMixerWindow();
void LayoutIoihMixer(const RECT* proposed);
void RebuildIoihMixerBuffer();
// The tracking limits from the skin and the title bar: whole strips, one fixed height.
void UpdateIoihMixerTrackLimits();
// A new skin or title-bar size: geometry, layout and a whole render.
void RenewIoihMixerFrame();
void DrawIoihMixerTitle(int repaintBar);
void DrawIoihMixerNameStripBack(HDC dc);
void DrawIoihMixerChannelNames();
void InvertIoihMixerStripHighlight(int channel);
void SelectIoihChannel(int channel, int scrollToFirst);
void StepIoihMixerHotStrip(int right, int page);
void SetIoihMixerFirstStrip(int channel);
void ScrollIoihMixerStripRight(int moveCursor);
void ScrollIoihMixerStripLeft(int moveCursor);
void DrawIoihMixerHotMarker(int channel);
void EraseIoihMixerHotMarker();
void LocateIoihMixerCursor();
int DispatchIoihMixerClick();
void DrawIoihMixerStrip(int channel);
void DrawIoihMixerParam(int channel, int param);
void ShowIoihMixerChannelMenu(int leftAligned);
int OnIoihMixerTitleClick();
int OnIoihMixerTitleRightClick();
// The IOIH channel that feeds an FOH input: its device pair's left or right half (-1 none).
int IoihChannelOfInput(int inputChannel);

// =============================================================================================
// Zoom, Exploded and Wide views and the section navigation
// =============================================================================================
// Section lines of the Zoom modules (module y of a section's lower edge).
constexpr int32_t ZOOM_LINE_INPUT = 240, ZOOM_LINE_EQ = 1168, ZOOM_LINE_DYNAMICS = 1898, ZOOM_LINE_FX = 2026,
                  ZOOM_LINE_AUX = 3090, ZOOM_LINE_OUTPUT = 3433, ZOOM_LINE_LABEL = 3945, ZOOM_LINE_FADER = 4293;
constexpr int32_t ZOOM_LINE_RETURN_TOP = 2356, ZOOM_LINE_AUX_MASTER = 2700, ZOOM_LINE_RETURN_STAGE = 3096;
// The Zoom view's lock states.
constexpr int32_t ZOOM_LOCK_OFF = 0, ZOOM_LOCK_ON = 1, ZOOM_LOCK_HOLD = 2;
// The step stops of a kind (ZOOM_SECTION_STOPS) and their count.
const int32_t* ZoomSectionStops(int kind, int* count);
// The scroll offset that puts line y at the visible bottom edge of a view of that client height
// and module top; with clamp the module's bottom stays at or below the view's.
int32_t PlaceSectionLine(int32_t y, int32_t clientHeight, int32_t moduleTop, int32_t moduleHeight, int clamp);
// The target line of a section step down / up from the module y at the visible bottom edge.
int32_t SectionStepDownLine(int kind, int32_t bottom);
int32_t SectionStepUpLine(int kind, int32_t bottom);
// The section line of a letter key I, E, D, X, A, O, L, F (0 for any other key).
int32_t SectionLineOfKey(WPARAM key);
// Runs JumpZoomMixerToSection for a section letter; 1 when the key was one.
int HandleSectionKey(WPARAM key);
void ScrollViewsToSection();
void ShowZoomAtSection();
void ShowExplodedAtSection();
void OpenTouchSectionCell();
// The IOIH view's hot channel becomes the one feeding an FOH input (none: nothing changes).
void ShowIoihChannelOfInput(int channel);

// =============================================================================================
// Touch section: one section of the hot channel as a topmost page popup
// =============================================================================================
enum TouchSectionPage : int32_t {
  TSP_INPUT_ATT = 0,
  TSP_EQUALIZER = 1,
  TSP_DYNAMICS = 2,
  TSP_FX = 3,
  TSP_AUX_SENDS = 4,
  TSP_OUT_ASSIGN = 5,
  TSP_RET_INPUT_ATT = 6,
  TSP_OUT_INPUT_ATT = 7,
  TSP_AUX_MASTER = 8,
  TSP_OUT_OUT_ASSIGN = 9,
  TSP_COUNT = 10
};
// The back buffer is made once at this size; a larger page bitmap is shown clipped to it.
constexpr int32_t TOUCH_SECTION_BUFFER_WIDTH = 1300, TOUCH_SECTION_BUFFER_HEIGHT = 800;

struct TouchSectionState {
  HWND window;                    // the popup; null until created
  HDC windowDc;                   // DC of the window, kept for its life
  HDC bufferDc;                   // memory DC holding the back buffer
  HDC bitmapDc;                   // memory DC for skin bitmaps
  HBITMAP backBuffer;             // 1300 x 800, 24 bits, made on the first rebuild
  int32_t visible;                // 1 while shown
  int32_t page;                   // TouchSectionPage shown; 4 after creation
  int32_t shownStrip;             // strip position shown (the hot strip when opened)
  int32_t pageWidth, pageHeight;  // size of the page bitmap in use (within the buffer)
  int32_t scrollY;                // vertical page offset (0 but for the rebuild's clamp)
  RECT clientRect, moduleRect;    // client area; the same from the module top down
  RECT titleRect, closeRect;      // title bar left of the close box; the close box
  int32_t trackWidth, trackHeight;  // window size for the page: minimum and maximum tracking
  BITMAP backBufferInfo;          // the back buffer's record, for the renderers' copies
};
extern TouchSectionState gTouchSection;

// The skin slot of a page's bitmap, FOH for mixer 0 and MON for 1-24 (-1 outside pages 0-9).
int TouchSectionPageSlot(int page, int mixer);
// Page tables: control and display rows of a page and their walk bounds (null outside 0-9).
const ControlRow* TouchSectionClickTable(int page, int32_t* bound);
const DisplayRow* TouchSectionDisplayTable(int page, int32_t* bound);
// The page bitmaps larger than the back buffer, by name, and their count; the start-up reports
// them once, after the skin has loaded, with ReportOversizeTouchSectionPages.
int OversizeTouchSectionPages(char* names, int size);
void ReportOversizeTouchSectionPages();
// "T Section - Equalizer  [ FOH - Main ]" for a page and mixer.
void FormatTouchSectionTitle(int page, int mixer, char* text, int size);
// Where the view opens for a pointer at (x, y): 10 pixels right of and below it, kept left of
// the middle of a dual left-to-right screen pair (and above that of a top-to-bottom pair) when
// the pointer lies there, and inside the screen, 2 pixels from the limit.
POINT TouchSectionOrigin(int32_t x, int32_t y, int32_t width, int32_t height);
void ShowTouchSection(int page);
void LayoutTouchSection(const RECT* proposed);
void RebuildTouchSectionBuffer();
void DrawTouchSectionTitle(int repaintBar);
void DrawTouchSectionNameStripBack(HDC dc);
void DrawTouchSectionChannelNames();
int OnTouchSectionTitleClick();
void LocateTouchSectionCursor();
int DispatchTouchSectionClick();
void DrawTouchSectionStrip(int strip);
void RedrawTouchSectionLabels();

// Names and titles the three views share.
void FormatViewTitle(const char* prefix, int mixer, char* text, int size);
// The same title with the mixer's name from another name table (48-character entries).
void FormatViewTitleWith(const char* prefix, const char (*names)[48], int mixer, char* text, int size);
void FormatLongChannelName(int channel, char* text, int size);
// Labels shorter than centreBelow characters are centred under the channel name.
int LabelIsCentred(const char* label, int centreBelow = 18);
void DrawViewChannelName(HDC dc, int x, int width, int moduleTop, int channel, int mixer, int centreBelow = 18);
// A one-strip view's name box: the long name, a line break and the label, word-wrapped and
// centred in r, over a red cross while the input is disabled.
void DrawViewChannelNameBox(HDC dc, RECT r, int channel, int mixer);
void DrawViewNameStripTile(const MixerViewState& v, HDC dc);
void BeginViewGrabScroll(MixerViewState& v);
void EndViewGrabScroll(MixerViewState& v);
int32_t ZoomModuleHeight();
// What the skin gives a view before its window exists (the default layouts size the windows
// from it): strip width, module top (title bar and name strips) and module height, FOH modules;
// zeros while the skin lacks the module.
struct ViewSkinSizes {
  int32_t stripWidth, moduleTop, moduleHeight;
};
ViewSkinSizes FullMixerSkinSizes();
ViewSkinSizes ZoomMixerSkinSizes();
ViewSkinSizes TouchMixerSkinSizes();
ViewSkinSizes WideMixerSkinSizes();
ViewSkinSizes MonFMixerSkinSizes();
ViewSkinSizes IoihMixerSkinSizes();

// Zoom view.
void ShowZoomMixerWindow();
void HideZoomMixerWindow();
void LayoutZoomMixer(const RECT* proposed);
void RebuildZoomMixerBuffer();
void RedrawZoomMixerLabels();
void DrawZoomMixerTitle(int repaintBar);
void DrawZoomMixerNameStripBack(HDC dc);
void DrawZoomMixerChannelNames();
void InvertZoomMixerStripHighlight(int strip);
void LocateZoomMixerCursor();
int DispatchZoomMixerClick();
int DispatchZoomMixerRightClick();
void DrawZoomMixerStrip(int strip);
void DrawZoomMixerStripChanges(int strip, int previousChannel);
void SetZoomMixerScroll(int32_t scrollY);
void ToggleZoomMixerLock();
void StepZoomMixerHotStrip(int right, int page);
void JumpZoomMixerNextKind();
void JumpZoomMixerPrevKind();
void ScrollZoomMixerDown(int pixels);
void ScrollZoomMixerUp(int pixels);
void StepZoomMixerSectionDown();
void StepZoomMixerSectionUp();
void JumpZoomMixerToSection(int strip, int y);
void ScrollZoomMixerStripRight(int moveCursor);
void ScrollZoomMixerStripLeft(int moveCursor);
void BeginZoomMixerGrabScroll();
void EndZoomMixerGrabScroll();
void ShowZoomMixerChannelMenu(int leftAligned);
void ShowFullMixerFromZoomMixer();
int OnZoomMixerTitleClick();
int OnZoomMixerTitleRightClick();

// Touch mixer view (the Zoom view's design with Touch modules).
void ShowTouchMixerWindow();
void HideTouchMixerWindow();
void LayoutTouchMixer(const RECT* proposed);
void RebuildTouchMixerBuffer();
void RedrawTouchMixerLabels();
void DrawTouchMixerTitle(int repaintBar);
void DrawTouchMixerNameStripBack(HDC dc);
void DrawTouchMixerChannelNames();
void InvertTouchMixerStripHighlight(int strip);
void LocateTouchMixerCursor();
int DispatchTouchMixerClick();
int DispatchTouchMixerRightClick();
void DrawTouchMixerStrip(int strip);
void DrawTouchMixerStripChanges(int strip, int previousChannel);
void SetTouchMixerScroll(int32_t scrollY);
void ToggleTouchMixerLock();
void StepTouchMixerHotStrip(int right, int page);
void JumpTouchMixerNextKind();
void JumpTouchMixerPrevKind();
void ScrollTouchMixerDown(int pixels);
void ScrollTouchMixerUp(int pixels);
void StepTouchMixerSectionDown();
void StepTouchMixerSectionUp();
void JumpTouchMixerToSection(int strip, int y);
void ScrollTouchMixerStripRight(int moveCursor);
void ScrollTouchMixerStripLeft(int moveCursor);
void BeginTouchMixerGrabScroll();
void EndTouchMixerGrabScroll();
void ShowTouchMixerChannelMenu(int leftAligned);
void ShowFullMixerFromTouchMixer();
int OnTouchMixerTitleClick();
int OnTouchMixerTitleRightClick();

// Exploded view.
void HideEpldMixerWindow();
void ShowEpldMixerTaperEditor();
void InvertEpldMixerStripHighlight();
void LayoutEpldMixer();
void RebuildEpldMixerBuffer();
void RedrawEpldMixerLabels();
void DrawEpldMixerTitle(int repaintBar);
void DrawEpldMixerNameStripBack(HDC dc);
void DrawEpldMixerChannelNames();
void ToggleEpldMixerLock();
void StepEpldMixerChannel(int next);
void ScrollEpldMixerDown(int pixels);
void ScrollEpldMixerUp(int pixels);
void StepEpldMixerSectionDown();
void StepEpldMixerSectionUp();
void SetEpldMixerScroll(int32_t scrollY);
void LocateEpldMixerCursor();
int DispatchEpldMixerClick();
void DrawEpldMixerStrip(int strip);
void BeginEpldMixerGrabScroll();
void EndEpldMixerGrabScroll();
int OnEpldMixerTitleClick();
int OnEpldMixerTitleRightClick();

// Wide view.
void HideWideMixerWindow();
void LayoutWideMixer(const RECT* proposed);
void RebuildWideMixerBuffer(int blit);
void RedrawWideMixerLabels();
void DrawWideMixerTitle(int repaintBar);
void DrawWideMixerNameStripBack(HDC dc);
void DrawWideMixerChannelNames();
void SelectWideMixerStrip(int strip, int scrollToFirst);
void StepWideMixerChannel(int next);
void JumpWideMixerNextKind();
void JumpWideMixerPrevKind();
void ToggleWideMixerLock();
void ScrollWideMixerDown(int pixels);
void ScrollWideMixerUp(int pixels);
void BeginWideMixerGrabScroll();
void EndWideMixerGrabScroll();
void ShowWideMixerChannelMenu(int leftAligned);
void LocateWideMixerCursor();
int DispatchWideMixerClick();
int DispatchWideMixerRightClick();
void DrawWideMixerStrip(int strip);
int OnWideMixerTitleClick();
int OnWideMixerTitleRightClick();
// The module width of a kind (the FOH bitmap's, also while a MON mixer is current).
int32_t WideModuleWidth(int kind);

// =============================================================================================
// Full view frame
// =============================================================================================
constexpr int VIEW_MAX_STRIPS = 150;
constexpr int TITLE_TEXT_LEFT = 10;
constexpr int VIEW_EDGE_ZONE = 10;
constexpr int VIEW_EDGE_PAUSE_MS = 50;
constexpr int CHANNEL_MENU_FIRST_ID = 10000;
void ShowFullMixerWindow();
void HideFullMixerWindow();
void LayoutFullMixer(const RECT* proposed);
// Strip width, module height and module top from the skin and the title-bar size.
void ApplyFullMixerSkinGeometry();
void RebuildFullMixerBuffer();
void RedrawFullMixerLabels();
void DrawFullMixerTitle(int repaintBar);
// "F Mixer  [ <mixer> ]", with " {<label>}" for a MON mixer whose output 1 is labelled.
void FormatFullMixerTitle(char* text, int size);
void DrawFullMixerNameStripBack(HDC dc);
void DrawFullMixerChannelNames();
void InvertFullMixerStripHighlight(int strip);
void ToggleFullMixerLock();
int OnFullMixerTitleClick();
int OnFullMixerTitleRightClick();
void StepFullMixerHotStrip(int right, int page);
void JumpFullMixerNextKind();
void JumpFullMixerPrevKind();
void ScrollFullMixerDown(int pixels);
void ScrollFullMixerUp(int pixels);
void ScrollFullMixerStripRight(int moveCursor);
void ScrollFullMixerStripLeft(int moveCursor);
void BeginFullMixerGrabScroll();
void EndFullMixerGrabScroll();
void ShowFullMixerChannelMenu(int leftAligned);
// The snapped window width of a proposed sizing rectangle (WMSZ_ edge code), in place.
void SnapFullMixerSizing(int edge, RECT* rect);
// The frame allowance of a sizable popup (twice the frame thickness each way).
int32_t ViewFrameAllowance();
// The touch layer's private messages to the view under a finger (wParam the contact 0-9).
#ifndef WM_SYNCPAINT
constexpr UINT WM_SYNCPAINT = 0x0088;  // synchronous paint of a window another thread changed
#endif
constexpr UINT WMU_TOUCH_DOWN = 1224;
constexpr UINT WMU_TOUCH_UP = 1225;
constexpr UINT WMU_TOUCH_MOVE = 1226;
constexpr UINT WMU_TOUCH_FLICK_LEFT = 1227;
constexpr UINT WMU_TOUCH_FLICK_RIGHT = 1228;
constexpr UINT WMU_TOUCH_PRIMARY_MOVE = 1229;
constexpr UINT WMU_TOUCH_HOLD = 1230;
extern int32_t gModuleDragArmed;
extern int32_t gLastPressConsumed;
// Observation seam of the channel menu: answers in place of the tracking (0 none).
extern int (*gChannelMenuHook)(HMENU menu);
