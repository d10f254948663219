// Strip order of every mixer, the hot channel and the views that follow it, the re-order
// operations, and the redraw requests that fan out to the views.
#include "app/app.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

// Keeps the order of strips for each mixer and brings views, controller and network into line when
// the order or the hot strip changes. A row maps position to channel and must hold each channel
// once, since ChannelToStrip returns the first match. Reordering changes the row first, then
// refreshes the views and the controller and notifies the network. SelectHotChannel instead leaves
// the order alone and moves the views that are allowed to follow. gHotStrip and the redraw calls
// use positions, not channels.
int32_t gStripOrder[MIXER_COUNT][CHANNEL_COUNT];
int32_t gHotStrip = 0;
int32_t gViewLinks[7] = {0, 1, 1, 1, 1, 1, 0};
int32_t gFollowTarget = CF_NONE;
// Set once SelectHotChannel has refreshed the controller, so that the same selection does not
// refresh it twice.
int32_t gControlOutSent = 0;
int32_t gReorderActive = 0, gReorderView = -1, gReorderStart = 0, gReorderChannel = 0;

namespace {
int CurrentMixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

void RefreshAfterReset() {
  // While redraw is held, the new order is already stored but nothing is drawn; whoever holds it
  // must refresh afterwards.
  if (gViewRedrawHold != 0) return;
  RefreshViewsAfterOrderChange();
  RefreshControllerStrips(-1, -1, 1);
}

bool IsStripView(int view) { return view == VN_FULL || view == VN_ZOOM || view == VN_TOUCH; }

void ClampFirstStrip(int view) {
  ViewStripState& v = gViewStrips[view];
  // Moves the view back so that its last strip is the last channel instead of running past the end
  // of the row.
  if (v.firstStrip + v.visibleCount > CHANNEL_COUNT) v.firstStrip = CHANNEL_COUNT - v.visibleCount;
}

void SetFirstStrip(int view, int strip) {
  if (view == VN_FULL) SetFullMixerFirstStrip(strip);
  else if (view == VN_ZOOM) SetZoomMixerFirstStrip(strip);
  else SetTouchMixerFirstStrip(strip);
}

// Scrolls a strip view to show p; true when the controller's bank moved with it.
void FollowInStripView(int view, int p, int scrollToFirst, ControllerFollow follow) {
  const ViewStripState& v = gViewStrips[view];
  if (scrollToFirst) SetFirstStrip(view, p);
  else if (p < v.firstStrip) SetFirstStrip(view, p);
  else if (p >= v.firstStrip + v.visibleCount) SetFirstStrip(view, p - v.visibleCount + 1);
  if (gFollowTarget == follow && gViewStrips[view].firstStrip != gControllerBankOffset) {
    // The hot strip is set before the controller refresh, so the refresh already finds the new
    // position.
    gHotStrip = p;
    gControllerBankOffset = gViewStrips[view].firstStrip;
    RefreshControllerStrips(-1, -1, 1);
    gControlOutSent = 1;
  }
}

bool Follows(int view, int sourceView, int linkIndex) {
  // The view where the selection was made follows whatever its lock and link, and a selection
  // without a source view moves them all.
  if (sourceView == VIEW_NONE || sourceView == view) return true;
  return gViewStrips[view].lock == 0 && gViewLinks[linkIndex] != 0;
}
}  // namespace

// The inverse of a gStripOrder lookup, found by search; -1 means a bad mixer or a channel not in
// the row, so test it before using it as an index.
int ChannelToStrip(int mixer, int channel) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return -1;
  for (int p = 0; p < CHANNEL_COUNT; ++p)
    if (gStripOrder[mixer][p] == channel) return p;
  return -1;
}

void ResetAllStripOrders() {
  for (auto& row : gStripOrder)
    for (int p = 0; p < CHANNEL_COUNT; ++p) row[p] = p;
  RefreshAfterReset();
}

void ResetStripOrder(int mixer) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  for (int p = 0; p < CHANNEL_COUNT; ++p) gStripOrder[mixer][p] = p;
  if (mixer == gCurrentMixer) RefreshAfterReset();
}

void MoveStripInRow(int32_t* row, int from, int to) {
  if (from < 0 || from >= CHANNEL_COUNT || to < 0 || to >= CHANNEL_COUNT) return;
  // Saved first because the shift overwrites its place. Moving 0 to 2 turns A B C D into B C A D;
  // equal positions change nothing.
  int32_t channel = row[from];
  if (from < to)
    for (int p = from; p < to; ++p) row[p] = row[p + 1];
  else
    for (int p = from; p > to; --p) row[p] = row[p - 1];
  row[to] = channel;
}

void RefreshViewsAfterOrderChange() {
  if (!gStartupComplete) return;
  const int m = CurrentMixer();
  ClampFirstStrip(VN_FULL);
  ClampFirstStrip(VN_ZOOM);
  RefreshFullMixer(0, 1);
  DrawFullMixerHotMarker(gHotStrip);
  RefreshZoomMixer(0, 1);
  DrawZoomMixerHotMarker(gHotStrip);
  // The one-strip views keep their position and show whatever channel now stands there.
  if (gWideView.visible) SetWideMixerChannel(gStripOrder[m][gViewStrips[VN_WIDE].currentStrip % CHANNEL_COUNT]);
  if (gEpldView.visible) SetEpldMixerChannel(gStripOrder[m][gViewStrips[VN_EPLD].currentStrip % CHANNEL_COUNT]);
  RefreshTouchMixer(0, 1);
  DrawTouchMixerHotMarker(gHotStrip);
  // The hot position stays while the channel under it may have changed, so the channel is looked
  // up again.
  gMonFChannel = gStripOrder[m][gHotStrip];
  RefreshMonFMixer(1);
  RefreshIoihMixer(1);
  if (gFxPrePatchesWindow != nullptr || gFxPostPatchesWindow != nullptr) RefreshFxPatchLists(gStripOrder[m][gHotStrip]);
}

void NotifyChannelOrderChange() {
  gNetArgs.A = CurrentMixer();
  // The whole row is handed over, not the single move, so the receiver does not depend on knowing
  // the previous order.
  gNetArgs.S = gStripOrder[CurrentMixer()];
  if (gNetworkMode == NET_MODE_REMOTE) SendToHost(NM_SET_CHANNEL_ORDER_REQ);
  else if (gNetworkMode == NET_MODE_HOST) SendToRemotes(NM_SET_CHANNEL_ORDER, 0, NET_DEST_ALL, 0);
}

// The drag's drawing (focus rectangle, cursor clip and edge scroll) belongs to the view; the
// model keeps where the drag began and which channel it carries.
void BeginStripReorderDrag(int view) {
  if (!IsStripView(view)) return;
  // The first call records the grab and later calls only scroll at the view's edge. The row stays
  // untouched until EndStripReorderDrag.
  if (!gReorderActive) {
    gReorderView = view;
    gReorderStart = gEditStrip;
    gReorderChannel = gEditChannel;
    gReorderActive = 1;
    return;
  }
  if (view == gReorderView && gMouseEdgeZone != 0) ScrollViewStrip(view, gMouseEdgeZone, 1);
}

void EndStripReorderDrag() {
  if (!gReorderActive) return;
  const int m = CurrentMixer();
  int d = gEditStrip;
  // A drop outside the row falls back to the grab position, so the strip returns to its place.
  if (d < 0 || d >= CHANNEL_COUNT) d = gReorderStart;
  int s = gReorderStart;
  if (s < 0 || s >= CHANNEL_COUNT) s = d;
  // Shift the row between the grab and the drop, then place the carried channel.
  if (s < d)
    for (int p = s; p < d; ++p) gStripOrder[m][p] = gStripOrder[m][p + 1];
  else
    for (int p = s; p > d; --p) gStripOrder[m][p] = gStripOrder[m][p - 1];
  gStripOrder[m][d] = gReorderChannel;
  gReorderActive = 0;
  ShowArrowCursor();
  RefreshViewsAfterOrderChange();
  RefreshControllerStrips(-1, -1, 1);
  RefreshFxPatchLists(gReorderChannel);
  NotifyChannelOrderChange();
  gSessionModified = 1;
}

void MoveSelectedStripsTo(int position) {
  if (position < 0 || position >= CHANNEL_COUNT) return;
  const int m = CurrentMixer();
  int i = position;
  // Takes the selected channels in channel order, not in their order on screen. Positions are
  // looked up anew each time, because every move shifts other strips.
  for (int j = 0; j < CHANNEL_COUNT; ++j) {
    if (!gSelection[m][j]) continue;
    if (i > CHANNEL_COUNT - 1) break;
    int k = ChannelToStrip(m, j);
    if (k < 0) continue;
    if (k == i) {
      ++i;
    } else if (k < i) {
      // Taking a strip from the left closes the gap behind it, so i is not advanced. Moving 2 to 5
      // shifts the strips at 3 to 5 down by one, and the next one from the left also lands at 5.
      MoveStripInRow(gStripOrder[m], k, i);
    } else {
      MoveStripInRow(gStripOrder[m], k, i);
      ++i;
    }
  }
  RefreshViewsAfterOrderChange();
  RefreshControllerStrips(-1, -1, 1);
  const int channel = gStripOrder[m][position];
  // Must follow the moves, since SelectHotChannel finds the position in the finished order.
  SelectHotChannel(channel, 0, gMouseView);
  RefreshFxPatchLists(channel);
  NotifyChannelOrderChange();
  gSessionModified = 1;
}

void SelectHotChannel(int channel, int scrollToFirst, int sourceView) {
  gControlOutSent = 0;
  const int p = ChannelToStrip(CurrentMixer(), channel);
  // Compares positions, so choosing the channel that already stands at the hot position does
  // nothing, not even scrolling.
  if (p == -1 || p == gHotStrip) return;
  if (gTouchSectionView.visible) HideTouchSectionWindow();

  bool followed = false;
  if (Follows(VN_FULL, sourceView, 1)) {
    FollowInStripView(VN_FULL, p, scrollToFirst, CF_FULL);
    followed = true;
  }
  if (Follows(VN_ZOOM, sourceView, 2)) {
    FollowInStripView(VN_ZOOM, p, scrollToFirst, CF_ZOOM);
    followed = true;
  }
  if (Follows(VN_TOUCH, sourceView, 5)) {
    FollowInStripView(VN_TOUCH, p, scrollToFirst, CF_TOUCH);
    followed = true;
  }
  if (Follows(VN_WIDE, sourceView, 3)) {
    gViewStrips[VN_WIDE].currentStrip = p;
    if (gWideView.visible) SetWideMixerChannel(channel);
    else gWideView.lastKind = -1;  // the kind shown is forgotten: it resizes when shown
    if (gFollowTarget == CF_WIDE && p != gControllerBankOffset) {
      gHotStrip = p;
      gControllerBankOffset = p;
      RefreshControllerStrips(-1, -1, 1);
      gControlOutSent = 1;
    }
    followed = true;
  }
  if (Follows(VN_EPLD, sourceView, 4)) {
    gViewStrips[VN_EPLD].currentStrip = p;
    if (gEpldView.visible) SetEpldMixerChannel(channel);
    followed = true;
  }
  if (sourceView == VIEW_NONE || sourceView == VN_MONF || gViewStrips[VN_MONF].lock == 0) {
    gMonFChannel = channel;
    RefreshMonFMixer(1);
    followed = true;
  }
  // If no view was free to follow, the hot strip stays where it was and neither markers nor
  // controller change.
  if (!followed) return;

  gHotStrip = p;
  EraseFullMixerHotMarker();
  DrawFullMixerHotMarker(p);
  EraseZoomMixerHotMarker();
  DrawZoomMixerHotMarker(p);
  EraseTouchMixerHotMarker();
  DrawTouchMixerHotMarker(p);

  if (gFollowTarget == CF_HOTCHAN) {
    if (p != gControllerBankOffset) {
      gControllerBankOffset = p;
      RefreshControllerStrips(-1, -1, 1);
    }
  } else if (gControlOutSent == 0) {
    // The bank has not moved, but the controller still needs to show the new hot strip. A view
    // that moved the bank has already done this refresh.
    RefreshControllerStrips(-1, -1, 0);
  }
  gControlOutSent = 1;
  RefreshFxPatchLists(channel);
  NotifyFxHotChannel(channel);
  // Comes last, once gHotStrip is final, because the solo moves to that position.
  if (gSoloFollow) SoloFollowHotChannel(gHotStrip);
}

void ToggleViewLinkMenu(int item) {
  static constexpr UINT kLinkItems[7] = {0, 40102, 40187, 40382, 40383, 40415, 40435};
  static constexpr UINT kFollowItems[5] = {40197, 40384, 40385, 40386, 40416};
  // Items 1 to 6 switch a view link on or off independently; items 10 to 14 choose the one view or
  // hot channel that the controller follows.
  if (item >= 1 && item <= 6) {
    gViewLinks[item] = gViewLinks[item] ? 0 : 1;
    CheckMainMenuItem(kLinkItems[item], gViewLinks[item] != 0);
    return;
  }
  if (item < 10 || item > 14) return;
  const int target = item - 9;  // CF_HOTCHAN .. CF_TOUCH
  // Choosing the active target again turns following off. Item 11 gives target 2, whose menu id is
  // at index 1, because target 0 means none and has no menu item.
  if (gFollowTarget == target) {
    gFollowTarget = CF_NONE;
    CheckMainMenuItem(kFollowItems[target - 1], false);
    return;
  }
  gFollowTarget = target;
  for (int i = 0; i < 5; ++i) CheckMainMenuItem(kFollowItems[i], i == target - 1);
  // The bank jumps to the hot strip at once instead of waiting for the next selection.
  gControllerBankOffset = gHotStrip;
  RefreshControllerStrips(-1, -1, 1);
}

// Clears every word from CP_OUT_DEST to CP_OUT_ROUTE39, so these must stay contiguous. The
// channel's kind is not tested; the caller must pass a strip that holds an output.
void ClearOutputRoutingParams(int strip) {
  if (strip < 0 || strip >= CHANNEL_COUNT) return;
  const int m = CurrentMixer();
  const int channel = gStripOrder[m][strip];
  for (int p = CP_OUT_DEST; p <= CP_OUT_ROUTE39; ++p) {
    SetChannelParam(m, channel, p, 0, 0);
    PostControlOut(m, channel, p, 0);
    RedrawParamInAllViews(strip, p);
  }
}

// Takes a strip position; a caller with a channel converts it by ChannelToStrip first. The last
// view is addressed by gEditMixer instead of the strip.
void RedrawParamInAllViews(int strip, int parameter) {
  DrawFullMixerParam(strip, parameter);
  DrawZoomMixerParam(strip, parameter);
  DrawEpldMixerParam(strip, parameter);
  DrawWideMixerParam(strip, parameter);
  DrawTouchMixerParam(strip, parameter);
  DrawTouchSectionParam(strip, parameter);
  DrawMonFMixerParam(gEditMixer, parameter);
}

void RedrawIoihParam(int ioihChannel, int parameter) {
  // The test relies on the IOIH parameters being numbered consecutively from gain to pad.
  if (parameter < CP_IN_IOIH_GAIN || parameter > CP_IN_IOIH_PAD) return;
  if (ioihChannel < 0 || ioihChannel >= IOIH_CHANNELS) return;
  DrawIoihMixerParam(ioihChannel, parameter);
}

void RedrawChangedInAllViews(int all) {
  RedrawFullMixerChanges(all);
  RedrawZoomMixerChanges(all);
  RedrawEpldMixerChanges(all);
  RedrawWideMixerChanges(all);
  RedrawTouchMixerChanges(all);
  RedrawMonFMixerChanges(all);
}

void RedrawAllViews() {
  for (int v : {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_MONF}) RedrawViewLabels(v);
  for (int v : {VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION}) {
    DrawViewNameStrip(v);
    InvertSelectedStrips(v);
  }
}
