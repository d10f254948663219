// A mixer view's place as a function-key layout keeps it: the channel of its first strip, and
// showing or hiding it at a stored window rectangle with its scroll, its first strip (or the
// hot channel kept in sight) and its View menu mark.
#include <algorithm>

#include "app/app.h"
#include "model/model.h"
#include "views/views.h"

namespace {
struct LayoutOps {
  int view;                               // VN_
  UINT menuItem;                          // View menu item; 0 none
  int link;                               // gViewLinks index of the hot-channel link; 0 none
  void (*layout)(const RECT* proposed);   // lays the view out (the one-strip views from their window)
  void (*render)(int whole);              // the strip views: render after a place change
};

const LayoutOps kOps[] = {
    {VN_FULL, 40004, 1, LayoutFullMixer, [](int whole) { RefreshFullMixer(whole, 0); }},
    {VN_ZOOM, 40005, 2, LayoutZoomMixer, [](int whole) { RefreshZoomMixer(whole, 0); }},
    {VN_WIDE, 40131, 3, [](const RECT*) { LayoutWideMixer(nullptr); }, nullptr},
    {VN_EPLD, 0, 4, [](const RECT*) { LayoutEpldMixer(); }, nullptr},
    {VN_TOUCH, 40414, 5, LayoutTouchMixer, [](int whole) { RefreshTouchMixer(whole, 0); }},
    {VN_MONF, 40434, 0, LayoutMonFMixer, [](int) { RefreshMonFMixer(0); }},
};

const LayoutOps* OpsOf(int view) {
  for (const LayoutOps& o : kOps)
    if (o.view == view) return &o;
  return nullptr;
}

bool OneStrip(int view) { return view == VN_WIDE || view == VN_EPLD; }
int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }
int ClampedStrip(int strip) { return std::clamp(strip, 0, CHANNEL_COUNT - 1); }
// Positions a strip view can show first: channels, or the Monitor F view's mixers.
int StripCount(int view) { return view == VN_MONF ? MIXER_COUNT : VIEW_MAX_STRIPS; }

void SetScroll(int view, MixerViewState& v, int32_t scrollY) {
  if (scrollY < 0) return;
  v.scrollY = scrollY;
  gViewStrips[view].scrollY = scrollY;
}

// The module area shown stays inside the module.
void ClampScroll(MixerViewState& v) {
  const int32_t limit = std::max<int32_t>(0, v.moduleHeight - (v.clientRect.bottom - v.moduleTop));
  v.scrollY = std::clamp<int32_t>(v.scrollY, 0, limit);
}

// The one-strip views are as wide as the module they show, whatever the rectangle says.
RECT Fitted(int view, const MixerViewState& v, RECT r) {
  if (OneStrip(view) && v.minTrackWidth > 0) r.right = r.left + v.minTrackWidth;
  return r;
}

void MoveTo(HWND window, const RECT& r) {
  SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceFirst(int view, MixerViewState& v, int strip) {
  v.firstStrip = std::clamp(strip, 0, std::max(0, StripCount(view) - v.visibleStrips));
}

// A view that follows the hot channel keeps it in sight when its width changed: fewer strips
// than before put the hot strip first, more put it last.
void KeepHotStripInSight(int view, MixerViewState& v, int before) {
  if (v.visibleStrips < before) PlaceFirst(view, v, gHotStrip);
  else if (v.visibleStrips > before) PlaceFirst(view, v, gHotStrip - v.visibleStrips + 1);
}
}  // namespace

int32_t ViewLayoutFirstChannel(int view) {
  if (OpsOf(view) == nullptr) return -1;
  const MixerViewState& v = ViewState(view);
  if (view == VN_MONF) return v.firstStrip;
  return gStripOrder[Mixer()][ClampedStrip(OneStrip(view) ? v.shownStrip : v.firstStrip)];
}

void ShowViewAtLayout(int view, const RECT& rect, int32_t scrollY, int32_t firstChannel) {
  const LayoutOps* ops = OpsOf(view);
  if (ops == nullptr) return;
  MixerViewState& v = ViewState(view);
  if (v.window == nullptr) return;
  const int before = v.visibleStrips;
  const int whole = v.fullRenderPending;
  v.fullRenderPending = 0;
  if (whole && view == VN_FULL) ApplyFullMixerSkinGeometry();
  SetScroll(view, v, scrollY);
  const bool follow = ops->link != 0 && gViewLinks[ops->link] != 0;
  if (OneStrip(view)) {
    // Moved first: they lay themselves out from their window.
    MoveTo(v.window, Fitted(view, v, rect));
    ops->layout(nullptr);
    ClampScroll(v);
    gViewStrips[view].scrollY = v.scrollY;
    int channel = gStripOrder[Mixer()][ClampedStrip(v.shownStrip)];
    if (!v.locked && firstChannel >= 0 && firstChannel < CHANNEL_COUNT) channel = firstChannel;
    else if (!v.locked && firstChannel < 0 && follow) channel = gStripOrder[Mixer()][ClampedStrip(gHotStrip)];
    if (view == VN_WIDE) {
      if (whole) v.lastKind = -1;
      SetWideMixerChannel(channel);
    } else {
      SetEpldMixerChannel(channel);
    }
  } else {
    const RECT r = Fitted(view, v, rect);
    ops->layout(&r);
    ClampScroll(v);
    if (!v.locked && firstChannel >= 0) {
      const int first = view == VN_MONF ? (firstChannel < MIXER_COUNT ? firstChannel : -1)
                                        : ChannelToStrip(Mixer(), firstChannel);
      if (first >= 0) PlaceFirst(view, v, first);
    } else if (!v.locked && follow) {
      KeepHotStripInSight(view, v, before);
    }
    ops->render(whole);
    MoveTo(v.window, r);
  }
  v.visible = 1;
  ShowWindow(v.window, SW_SHOWNA);
  if (ops->menuItem != 0) CheckMainMenuItem(ops->menuItem, true);
}

void HideViewAtLayout(int view, const RECT& rect, int32_t scrollY) {
  const LayoutOps* ops = OpsOf(view);
  if (ops == nullptr) return;
  MixerViewState& v = ViewState(view);
  v.visible = 0;
  if (ops->menuItem != 0) CheckMainMenuItem(ops->menuItem, false);
  if (v.window == nullptr) return;
  ShowWindow(v.window, SW_HIDE);
  SetScroll(view, v, scrollY);
  MoveTo(v.window, Fitted(view, v, rect));
  ops->layout(nullptr);
  ClampScroll(v);
  gViewStrips[view].scrollY = v.scrollY;
  // Rendered whole when it shows again (the Wide view by forgetting the kind it showed).
  if (view == VN_WIDE) v.lastKind = -1;
  else if (!OneStrip(view)) v.fullRenderPending = 1;
}
