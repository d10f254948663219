// The Touch mixer view: the current mixer as a row of short touch strips with large section cells
// that open the Touch section pages. It is the Zoom view's design over its own table: Touch
// modules, short mixer names in the title, labels centred up to 23 characters, and one section
// stop below the module, so that the section keys show its top for an input and its bottom
// otherwise.
#include "app/app.h"
#include "engine/engine.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/zoom_family.h"

namespace {
constexpr int32_t kTouchVariant = 3, kTouchMonVariant = 6;
// The one section stop, below the end of the Touch module.
constexpr int32_t kTouchSectionLine = 2000;
// Labels this long or longer start at the strip's left edge (the shared fit count 18 plus 6).
constexpr int32_t kTouchLabelCentreBelow = 24;

const ZoomFamily& T() { return kTouchFamily; }

int TouchSectionKey(WPARAM key) {
  if (SectionLineOfKey(key) == 0) return 0;
  JumpTouchMixerToSection(gHotStrip, kTouchSectionLine);
  return 1;
}

// Page Up and Page Down both bring the module's top into view while an input is hot and its
// bottom while a return or an output is hot.
void MoveToKindEnd() {
  MoveZoomFamilyToLine(T(), HotChannelKind() == CK_INPUT ? 0 : kTouchSectionLine);
  DrawTouchMixerHotMarker(gHotStrip);
}

extern const ViewMouseInput kTouchMouse;
}  // namespace

const ZoomFamily kTouchFamily{
    &gTouchView,
    VN_TOUCH,
    MV_TOUCH,
    WK_TOUCH_MIXER,
    kTouchVariant,
    kTouchMonVariant,
    "KUV_TOUCHMIXER",
    "T Mixer",
    MixerShortNames,
    40414,
    TMU_REDRAW_TOUCH,
    kTouchLabelCentreBelow,
    TouchClickRows,
    100,
    TouchRightClickRows,
    100,
    TouchDisplayRows,
    100,
    StepTouchMixerSectionUp,
    StepTouchMixerSectionDown,
    TouchSectionKey,
    &kTouchMouse,
};

namespace {
const ViewMouseInput kTouchMouse{
    &gTouchView,
    VN_TOUCH,
    [] { OnTouchMixerTitleClick(); },
    DispatchTouchMixerClick,
    ScrollTouchMixerStripRight,
    ScrollTouchMixerStripLeft,
    BeginTouchMixerGrabScroll,
    EndTouchMixerGrabScroll,
    [] {
      if (!OnTouchMixerTitleRightClick()) ClearSelection();
    },
    [](HWND hwnd) { ZoomFamilyRightClick(kTouchFamily, hwnd); },
    ZoomFamilyReleaseIdle,
    [] { return ZoomFamilyArmedMove(kTouchFamily); },
};
}  // namespace

void CreateTouchMixerWindow() { CreateZoomFamilyWindow(T()); }
void DestroyTouchMixerWindow() { DestroyZoomFamilyWindow(T()); }
void HideTouchMixerWindow() { HideZoomFamilyWindow(T()); }
void ShowTouchMixerWindow() { ShowZoomFamilyWindow(T()); }
void LayoutTouchMixer(const RECT* proposed) { LayoutZoomFamily(T(), proposed); }
void RebuildTouchMixerBuffer() { RebuildZoomFamilyBuffer(T()); }
void RefreshTouchMixer(int redrawAll, int invalidate) { RefreshZoomFamily(T(), redrawAll, invalidate); }
void RedrawTouchMixerChanges(int all) { RedrawZoomFamilyChanges(T(), all); }
void RedrawTouchMixerLabels() { RedrawZoomFamilyLabels(T()); }
void LocateTouchMixerCursor() { LocateZoomFamilyCursor(T()); }
int DispatchTouchMixerClick() { return DispatchZoomFamilyClick(T()); }
int DispatchTouchMixerRightClick() { return DispatchZoomFamilyRightClick(T()); }
void DrawTouchMixerStrip(int strip) { DrawZoomFamilyStrip(T(), strip); }
void DrawTouchMixerStripChanges(int strip, int previousChannel) { DrawZoomFamilyStripChanges(T(), strip, previousChannel); }
void DrawTouchMixerParam(int strip, int parameter) { DrawZoomFamilyParam(T(), strip, parameter); }
void DrawTouchMixerTitle(int repaintBar) { DrawZoomFamilyTitle(T(), repaintBar); }
void DrawTouchMixerNameStripBack(HDC dc) { DrawViewNameStripTile(gTouchView, dc); }
void DrawTouchMixerChannelNames() { DrawZoomFamilyChannelNames(T()); }
void InvertTouchMixerStripHighlight(int strip) { InvertZoomFamilyStripHighlight(T(), strip); }
void DrawTouchMixerHotMarker(int strip) { DrawZoomFamilyHotMarker(T(), strip); }
void EraseTouchMixerHotMarker() { EraseZoomFamilyHotMarker(T()); }
void SetTouchMixerFirstStrip(int strip) { SetZoomFamilyFirstStrip(T(), strip); }
void SetTouchMixerScroll(int32_t scrollY) { SetZoomFamilyScroll(T(), scrollY); }
void ToggleTouchMixerLock() { ToggleZoomFamilyLock(T()); }
void StepTouchMixerHotStrip(int right, int page) { StepZoomFamilyHotStrip(T(), right, page); }
void JumpTouchMixerNextKind() { JumpZoomFamilyKind(T(), 1); }
void JumpTouchMixerPrevKind() { JumpZoomFamilyKind(T(), 0); }
void ScrollTouchMixerDown(int pixels) { ScrollZoomFamilyDown(T(), pixels); }
void ScrollTouchMixerUp(int pixels) { ScrollZoomFamilyUp(T(), pixels); }
void ScrollTouchMixerStripRight(int moveCursor) { ScrollZoomFamilyStripRight(T(), moveCursor); }
void ScrollTouchMixerStripLeft(int moveCursor) { ScrollZoomFamilyStripLeft(T(), moveCursor); }
void BeginTouchMixerGrabScroll() { BeginZoomFamilyGrabScroll(T()); }
void TrackTouchMixerGrabScroll() { TrackZoomFamilyGrabScroll(T()); }
void EndTouchMixerGrabScroll() { EndZoomFamilyGrabScroll(T()); }
void ShowTouchMixerChannelMenu(int leftAligned) { ShowZoomFamilyChannelMenu(T(), leftAligned); }
void ShowFullMixerFromTouchMixer() { ShowFullMixerFromZoomFamily(T()); }
int OnTouchMixerTitleClick() { return OnZoomFamilyTitleClick(T()); }
int OnTouchMixerTitleRightClick() { return OnZoomFamilyTitleRightClick(T()); }
LRESULT TouchMixerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ZoomFamilyWndProc(T(), hwnd, msg, wParam, lParam);
}

void StepTouchMixerSectionDown() {
  const MixerViewState& v = gTouchView;
  if (v.window == nullptr || ZoomFamilyVisibleBottom(T()) >= v.moduleHeight) return;
  MoveToKindEnd();
}

void StepTouchMixerSectionUp() {
  const MixerViewState& v = gTouchView;
  if (v.window == nullptr || ZoomFamilyVisibleBottom(T()) <= 0) return;
  MoveToKindEnd();
}

// Every section letter lands here with the one stop: an input first selects its I/O-interface
// channel; the view shows the module bottom unless its lock holds the section; a shown Exploded
// view moves to the same line of its Zoom module.
void JumpTouchMixerToSection(int, int y) {
  const int ch = HotChannel();
  if (ch < 0) return;
  if (gChannelKind[ch] == CK_INPUT) ShowIoihChannelOfInput(ch);
  if (gTouchView.locked != ZOOM_LOCK_HOLD) MoveZoomFamilyToLine(T(), y);
  DrawTouchMixerHotMarker(gHotStrip);
  MoveExplodedWithSection(y, ZoomModuleHeight(), ch);
}
