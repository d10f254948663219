// The views built on the Zoom view's design (the Zoom view and the Touch mixer): a row of tall
// modules of the current mixer that scroll vertically. One implementation serves them all; each
// view hands it a table of what differs (state, skin variants, names, tables, section moves).
#pragma once

#include "views/view_mouse_input.h"
#include "views/views.h"

struct ZoomFamily {
  MixerViewState* view;
  int32_t viewNumber;   // VN_*
  int32_t meterView;    // MV_*: the meter painter's place record
  int32_t windowKind;   // WK_* left out by UpdateAllWindowsExcept after a size change
  int32_t variant;      // skin module variant while FOH is current
  int32_t monVariant;   // while a MON mixer is current
  const char* windowClass;
  const char* titleWord;
  const char (*mixerNames)[48];  // the title's mixer names, by mixer
  UINT menuItem;                 // the View menu item that shows the view
  UINT redrawMessage;            // the UI worker's redraw request after a size change
  int32_t labelCentreBelow;      // labels shorter than this are centred in the name strip
  const ControlRow* clickRows;
  int32_t clickBound;
  const ControlRow* rightClickRows;
  int32_t rightClickBound;
  const DisplayRow* displayRows;
  int32_t displayBound;
  // What differs in the keys: Page Up / Down steps and the section letters (1 when taken).
  void (*stepSectionUp)();
  void (*stepSectionDown)();
  int (*sectionKey)(WPARAM key);
  const ViewMouseInput* mouse;
};
extern const ZoomFamily kZoomFamily, kTouchFamily;

void CreateZoomFamilyWindow(const ZoomFamily& f);
void DestroyZoomFamilyWindow(const ZoomFamily& f);
void HideZoomFamilyWindow(const ZoomFamily& f);
void ShowZoomFamilyWindow(const ZoomFamily& f);
void LayoutZoomFamily(const ZoomFamily& f, const RECT* proposed);
void RebuildZoomFamilyBuffer(const ZoomFamily& f);
void RefreshZoomFamily(const ZoomFamily& f, int redrawAll, int invalidate);
void RedrawZoomFamilyChanges(const ZoomFamily& f, int all);
void RedrawZoomFamilyLabels(const ZoomFamily& f);
void LocateZoomFamilyCursor(const ZoomFamily& f);
int DispatchZoomFamilyClick(const ZoomFamily& f);
int DispatchZoomFamilyRightClick(const ZoomFamily& f);
void DrawZoomFamilyStrip(const ZoomFamily& f, int strip);
void DrawZoomFamilyStripChanges(const ZoomFamily& f, int strip, int previousChannel);
void DrawZoomFamilyParam(const ZoomFamily& f, int strip, int parameter);
void DrawZoomFamilyTitle(const ZoomFamily& f, int repaintBar);
void DrawZoomFamilyChannelNames(const ZoomFamily& f);
void InvertZoomFamilyStripHighlight(const ZoomFamily& f, int strip);
void DrawZoomFamilyHotMarker(const ZoomFamily& f, int strip);
void EraseZoomFamilyHotMarker(const ZoomFamily& f);
void SetZoomFamilyFirstStrip(const ZoomFamily& f, int strip);
void SetZoomFamilyScroll(const ZoomFamily& f, int32_t scrollY);
void ToggleZoomFamilyLock(const ZoomFamily& f);
void StepZoomFamilyHotStrip(const ZoomFamily& f, int right, int page);
void JumpZoomFamilyKind(const ZoomFamily& f, int next);
void ScrollZoomFamilyDown(const ZoomFamily& f, int pixels);
void ScrollZoomFamilyUp(const ZoomFamily& f, int pixels);
// The module y at the visible bottom edge.
int32_t ZoomFamilyVisibleBottom(const ZoomFamily& f);
// Places a section line at the visible bottom edge (both clamps) and shows the module area there.
void MoveZoomFamilyToLine(const ZoomFamily& f, int32_t line);
// The hot channel of the current mixer (-1 none) and its kind (input when none).
int HotChannel();
int HotChannelKind();
// A shown Exploded view follows a section jump: line at its bottom edge, the channel shown.
void MoveExplodedWithSection(int32_t line, int32_t moduleHeight, int channel);
void ScrollZoomFamilyStripRight(const ZoomFamily& f, int moveCursor);
void ScrollZoomFamilyStripLeft(const ZoomFamily& f, int moveCursor);
void BeginZoomFamilyGrabScroll(const ZoomFamily& f);
void TrackZoomFamilyGrabScroll(const ZoomFamily& f);
void EndZoomFamilyGrabScroll(const ZoomFamily& f);
void ShowZoomFamilyChannelMenu(const ZoomFamily& f, int leftAligned);
void ShowFullMixerFromZoomFamily(const ZoomFamily& f);
int OnZoomFamilyTitleClick(const ZoomFamily& f);
int OnZoomFamilyTitleRightClick(const ZoomFamily& f);
// The right click on the modules after the hold test: memory menu, Full view, Wide view, the
// right-click walk, or the channel menu.
void ZoomFamilyRightClick(const ZoomFamily& f, HWND hwnd);
// A left release with no control drag running, and a move with the module drag armed.
void ZoomFamilyReleaseIdle();
bool ZoomFamilyArmedMove(const ZoomFamily& f);
LRESULT ZoomFamilyWndProc(const ZoomFamily& f, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
