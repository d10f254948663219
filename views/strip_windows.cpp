// The strip windows of the views as the console model moves them: first visible strip, the
// one-strip views' channel, hot markers, selection highlights, name strips and label cells.
// The drawing itself comes with the mixer views; each call keeps the view's state and is
// passed to the observation seam.
#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"
#include "views/views.h"

// Routes strip calls, by view number, to the drawing and scrolling functions of the view
// concerned, and keeps a first visible strip for each view. Calls report to gViewCallHook when one
// is set: highlight, name strip and label calls before they draw, scrolls after the move. Where a
// name strip is painted here step by step, the background comes first and the names next, with a
// selection inversion last, since it works on pixels already drawn. This table and the pointer
// table in ViewState are both indexed by view number, so their order must stay that of the VN_
// values.
ViewStripState gViewStrips[VN_COUNT] = {
    {0, 24, 0, 0, 0, 0}, {0, 12, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0},
    {0, 16, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0},  {0, 16, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}};
int32_t gViewRedrawHold = 0;
int32_t gViewBusy = 0;
// A position in the strip order, whereas gEditChannel is a channel number; gStripOrder maps the
// first to the second for a mixer.
int32_t gEditStrip = 0;
int32_t gEditChannel = 0;

namespace {
void Note(ViewCall call, int view, int a = 0, int b = 0) {
  if (gViewCallHook) gViewCallHook(call, view, a, b);
}

// The first strip is clamped so that the last page is full.
void SetFirst(int view, int strip) {
  ViewStripState& v = gViewStrips[view];
  // With 24 visible strips the limit is 126, so a request for 130 ends at 126. A count of 0 is
  // taken as 1 and gives 149. The lower bound is tested last, so a negative limit still ends at 0.
  int last = 150 - (v.visibleCount > 0 ? v.visibleCount : 1);
  if (strip > last) strip = last;
  if (strip < 0) strip = 0;
  v.firstStrip = strip;
  Note(VIEW_SET_FIRST_STRIP, view, strip);
}
}  // namespace

MixerViewState& ViewState(int view) {
  static MixerViewState* const kViews[VN_COUNT] = {&gFullView, &gZoomView, &gEpldView, &gWideView,
                                                   &gTouchView, &gTouchSectionView, &gIoihView, &gMonFView};
  // An unknown view number falls back to entry 0, so the reference is valid for any argument.
  return *kViews[view >= 0 && view < VN_COUNT ? view : 0];
}




void InvertViewStripHighlight(int view, int strip) {
  Note(VIEW_INVERT_HIGHLIGHT, view, strip);
  if (view == VN_IOIH) InvertIoihMixerStripHighlight(strip);
  if (view == VN_FULL) InvertFullMixerStripHighlight(strip);
  if (view == VN_ZOOM) InvertZoomMixerStripHighlight(strip);
  if (view == VN_TOUCH) InvertTouchMixerStripHighlight(strip);
  if (view == VN_EPLD) InvertEpldMixerStripHighlight();
  const TouchSectionState& s = gTouchSection;
  // The whole band between title bar and module is flipped, whatever the strip. Flipping twice
  // restores it. With a title bar of 20 and a module top of 60, rows 21 to 57 change; the test
  // keeps the height from going negative.
  if (view == VN_TOUCH_SECTION && s.windowDc != nullptr && s.visible && s.moduleRect.top > gTitleBarHeight + 2)
    PatBlt(s.windowDc, 1, gTitleBarHeight + 1, s.clientRect.right - 2, s.moduleRect.top - gTitleBarHeight - 3,
           DSTINVERT);
  if (view == VN_WIDE && gWideView.windowDc != nullptr && gWideView.visible && gWideView.moduleTop > gTitleBarHeight + 2)
    PatBlt(gWideView.windowDc, 1, gTitleBarHeight + 1, gWideView.clientRect.right - 2,
           gWideView.moduleTop - gTitleBarHeight - 3, DSTINVERT);
}

void DrawViewNameStrip(int view) {
  Note(VIEW_DRAW_NAME_STRIP, view);
  if (view == VN_MONF) RepaintMonFMixerNameStrips();
  if (view == VN_IOIH && gIoihView.windowDc != nullptr && gIoihView.visible) {
    DrawIoihMixerNameStripBack(gIoihView.windowDc);
    DrawIoihMixerChannelNames();
    // The fresh background has wiped the inverted selection, so it is applied again.
    InvertIoihSelection(VN_IOIH);
  }
  if (view == VN_ZOOM && gZoomView.windowDc != nullptr && gZoomView.visible) {
    DrawZoomMixerNameStripBack(gZoomView.windowDc);
    DrawZoomMixerChannelNames();
  }
  if (view == VN_TOUCH && gTouchView.windowDc != nullptr && gTouchView.visible) {
    DrawTouchMixerNameStripBack(gTouchView.windowDc);
    DrawTouchMixerChannelNames();
  }
  if (view == VN_WIDE && gWideView.windowDc != nullptr && gWideView.visible) {
    DrawWideMixerNameStripBack(gWideView.windowDc);
    DrawWideMixerChannelNames();
  }
  if (view == VN_EPLD && gEpldView.windowDc != nullptr && gEpldView.visible) {
    DrawEpldMixerNameStripBack(gEpldView.windowDc);
    DrawEpldMixerChannelNames();
  }
  if (view == VN_TOUCH_SECTION && gTouchSection.windowDc != nullptr && gTouchSection.visible) {
    DrawTouchSectionNameStripBack(gTouchSection.windowDc);
    DrawTouchSectionChannelNames();
  }
  if (view != VN_FULL || gFullView.windowDc == nullptr || !gFullView.visible) return;
  DrawFullMixerNameStripBack(gFullView.windowDc);
  DrawFullMixerChannelNames();
  // The full view gets its selection back here, which is why ToggleControlSwitch skips VN_FULL
  // when it inverts the selections itself.
  InvertSelectedStrips(VN_FULL);
}

void RedrawViewLabels(int view) {
  // VN_IOIH has no branch below: only the hook hears of it.
  Note(VIEW_REDRAW_LABELS, view);
  if (view == VN_FULL) RedrawFullMixerLabels();
  if (view == VN_MONF) RedrawMonFMixerLabels();
  if (view == VN_ZOOM) RedrawZoomMixerLabels();
  if (view == VN_TOUCH) RedrawTouchMixerLabels();
  if (view == VN_EPLD) RedrawEpldMixerLabels();
  if (view == VN_WIDE) RedrawWideMixerLabels();
  if (view == VN_TOUCH_SECTION) RedrawTouchSectionLabels();
}

void ScrollViewStrip(int view, int direction, int moveCursor) {
  // The fallback at the end indexes gViewStrips without a check of its own.
  if (view < 0 || view >= VN_COUNT) return;
  if (view == VN_IOIH && gIoihView.window != nullptr) {
    // A direction of 0 counts as left, here and in the branches below.
    if (direction > 0) ScrollIoihMixerStripRight(moveCursor);
    else ScrollIoihMixerStripLeft(moveCursor);
    Note(VIEW_SCROLL_STRIP, view, direction);
    return;
  }
  if (view == VN_FULL && gFullView.window != nullptr) {
    if (direction > 0) ScrollFullMixerStripRight(moveCursor);
    else ScrollFullMixerStripLeft(moveCursor);
    Note(VIEW_SCROLL_STRIP, view, direction);
    return;
  }
  if (view == VN_ZOOM && gZoomView.window != nullptr) {
    if (direction > 0) ScrollZoomMixerStripRight(moveCursor);
    else ScrollZoomMixerStripLeft(moveCursor);
    Note(VIEW_SCROLL_STRIP, view, direction);
    return;
  }
  if (view == VN_TOUCH && gTouchView.window != nullptr) {
    if (direction > 0) ScrollTouchMixerStripRight(moveCursor);
    else ScrollTouchMixerStripLeft(moveCursor);
    Note(VIEW_SCROLL_STRIP, view, direction);
    return;
  }
  // Reached by views without a branch above or whose window does not exist yet. Only the stored
  // first strip moves, by one and clamped; moveCursor has no effect. The hook gets two calls,
  // VIEW_SET_FIRST_STRIP and then VIEW_SCROLL_STRIP.
  SetFirst(view, gViewStrips[view].firstStrip + (direction > 0 ? 1 : -1));
  Note(VIEW_SCROLL_STRIP, view, direction);
}
