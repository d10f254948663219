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
};
extern MixerViewState gFullView, gZoomView, gEpldView, gWideView, gTouchView, gTouchSectionView,
    gIoihView, gMonFView;
extern int32_t gWideLastChannel;  // channel the Wide view showed last; -1 renders the next one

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
void BlinkTouchPanelLatches(int phase);
extern int32_t gTouchPanelRightLatch[2];  // the next left click acts as a right click
// Held modifiers of the touch panel [0] and the large touch panel [1].
extern int32_t gTouchPanelCtrlLatch[2], gTouchPanelShiftLatch[2], gTouchPanelAltLatch[2];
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
// Inverts the selection highlight of one strip in one view (XOR rectangle).
void InvertViewStripHighlight(int view, int strip);
// Redraws a view's name strip: background, channel names with labels.
void DrawViewNameStrip(int view);
// Redraws the label cells of a view's visible strips.
void RedrawViewLabels(int view);
// Auto-scrolls a strip view by one strip (direction +1 right, -1 left).
void ScrollViewStrip(int view, int direction, int moveCursor);
