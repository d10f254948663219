// Channel selection (per mixer and channel, click-drag steps with Alt ranges), the gang list of
// a grabbed control (latches, selection, and an output in "Grp Latch" mode as group master),
// and the IOIH view's own selection and gang list.
#include "app/app.h"
#include "model/model.h"
#include "views/views.h"

// Keeps the channels selected in each mixer and turns that selection, or a latch, into the list of
// strips that follow a grabbed control. Clicks and drags toggle flags in gSelection through the
// mixer's strip order. Highlights are drawn by inversion, so a changed flag needs exactly one
// inversion or a full redraw. BuildGangList writes strip positions ended by -1, and
// ExtendGangForOutputMaster then reworks that same list, so it has to run second. The IOIH part
// repeats the scheme with its own state, indexed directly by channel.
int32_t gSelection[MIXER_COUNT][CHANNEL_COUNT];
// Counts the selected flags of all mixers together, whereas HasSelectedChannels looks at the
// current mixer alone.
int32_t gSelectionCount = 0;
int32_t gSelectionMultiMixer = 0;
// gSelectLast is the strip the drag handled last, gSelectAnchor the strip an Alt click extends
// from; -1 means none.
int32_t gSelectLast = -1, gSelectAnchor = -1, gSelectRangeActive = 0;
int32_t gMouseView = -1;
int32_t gMouseEdgeZone = 0;
// One place more than there are channels, so the closing -1 still fits when every channel is in
// the gang.
int32_t gGangList[CHANNEL_COUNT + 1] = {-1};
int32_t gGangCount = 0;
int32_t gGangOutputMaster = 0;

int32_t gIoihSelection[IOIH_CHANNELS];
int32_t gIoihSelectionCount = 0;
int32_t gIoihSelectLast = -1, gIoihSelectAnchor = -1, gIoihSelectRangeActive = 0;
int32_t gIoihGangList[IOIH_CHANNELS + 1] = {-1};
int32_t gIoihGangCount = 0;

namespace {
// An out-of-range gCurrentMixer falls back to mixer 0, so the result can index the per-mixer
// arrays without a further test.
int Mixer() { return gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0; }

void EndGangList(int count) {
  gGangList[count] = -1;
  gGangCount = count;
}

// Toggles the selection of the channel at a strip position of the current mixer, counting it.
void ToggleStrip(int strip) {
  if (strip < 0 || strip >= CHANNEL_COUNT) return;
  const int m = Mixer();
  const int c = gStripOrder[m][strip];
  if (c < 0 || c >= CHANNEL_COUNT) return;
  if (gSelection[m][c]) {
    gSelection[m][c] = 0;
    if (gSelectionCount > 0) --gSelectionCount;
  } else {
    gSelection[m][c] = 1;
    ++gSelectionCount;
  }
  InvertStripHighlight(strip);
}

bool IsSelectingView(int view) { return view >= VN_FULL && view <= VN_TOUCH_SECTION; }

// Three views show a window of strips, the others just their current strip. With firstStrip 8 and
// visibleCount 4, strips 8 to 11 are visible and 12 is not.
bool StripVisible(int view, int strip) {
  const ViewStripState& v = gViewStrips[view];
  if (view == VN_FULL || view == VN_ZOOM || view == VN_TOUCH)
    return strip >= v.firstStrip && strip < v.firstStrip + v.visibleCount;
  return strip == v.currentStrip;
}

// Strip positions of the channels of one kind with a member value of `value` in the latch
// (any non-zero value when value is 0).
void GangFromLatch(int latch, int kind) {
  const int m = Mixer();
  int count = 0;
  for (int c = 0; c < CHANNEL_COUNT && count < CHANNEL_COUNT; ++c) {
    // Any non-zero member counts, so latches stored with 1 and with 2 supply their channels alike.
    // The kind test drops members of another kind than the grabbed channel.
    if (gLatches[latch][c] == 0 || gChannelKind[c] != kind) continue;
    const int strip = ChannelToStrip(m, c);
    if (strip >= 0) gGangList[count++] = strip;
  }
  EndGangList(count);
}

// Searches upward from latch 0, so a channel held by several latches with the same value gangs
// through the lowest-numbered one.
int FirstLatchWith(int channel, int32_t value) {
  for (int l = 0; l < GROUP_COUNT; ++l)
    if (gLatches[l][channel] == value) return l;
  return -1;
}
}  // namespace

int HasSelectedChannels() {
  for (int32_t s : gSelection[Mixer()])
    if (s) return 1;
  return 0;
}

// The break counts a mixer once however many of its channels are selected: two in mixer 0 and one
// in mixer 3 give 2, which sets the flag.
void RecomputeMultiMixerSelection() {
  int mixers = 0;
  for (const auto& row : gSelection) {
    for (int32_t s : row)
      if (s) {
        ++mixers;
        break;
      }
  }
  gSelectionMultiMixer = mixers >= 2 ? 1 : 0;
}

void InvertStripHighlight(int strip) {
  for (int v = VN_FULL; v <= VN_TOUCH_SECTION; ++v)
    if (ViewState(v).visible && StripVisible(v, strip)) InvertViewStripHighlight(v, strip);
}

// Works by inversion, so it suits a view just drawn without highlights; on a view that already
// shows them it would take them off.
void InvertSelectedStrips(int view) {
  if (!IsSelectingView(view)) return;
  const int m = Mixer();
  for (int p = 0; p < CHANNEL_COUNT; ++p)
    if (gSelection[m][gStripOrder[m][p]] && StripVisible(view, p)) InvertViewStripHighlight(view, p);
}

// Wipes the flags of every mixer, not just the current one, and redraws the name strips instead of
// inverting strip by strip.
void ClearSelection() {
  for (auto& row : gSelection)
    for (int32_t& s : row) s = 0;
  gSelectionCount = 0;
  gSelectionMultiMixer = 0;
  for (int v : {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_MONF})
    if (ViewState(v).visible) DrawViewNameStrip(v);
}

// Kind 0 takes all channels, 1 the inputs, 2 the returns and 3 the outputs; the end of each range
// is excluded. Adds to the existing selection.
void SelectAllOfKind(int kind) {
  static constexpr int kRange[4][2] = {{0, CHANNEL_COUNT}, {0, FIRST_RETURN}, {FIRST_RETURN, FIRST_OUTPUT},
                                       {FIRST_OUTPUT, CHANNEL_COUNT}};
  if (kind < 0 || kind > 3) return;
  const int m = Mixer();
  for (int c = kRange[kind][0]; c < kRange[kind][1]; ++c) {
    // A selected channel is skipped, since counting it again would spoil gSelectionCount and a
    // second inversion would switch its highlight off.
    if (gSelection[m][c]) continue;
    gSelection[m][c] = 1;
    ++gSelectionCount;
    InvertStripHighlight(ChannelToStrip(m, c));
  }
  RecomputeMultiMixerSelection();
}

void ClickSelectStrip(int autoScroll) {
  if (!IsSelectingView(gMouseView)) return;
  const int b = gEditStrip;
  if (b < 0 || b >= CHANNEL_COUNT) return;
  // A repeated call on the strip handled last does not toggle it again, but still reaches the edge
  // scrolling below.
  if (b != gSelectLast) {
    ToggleStrip(b);
    bool range = true;
    if (IsKeyDown(VK_MENU)) {
      gAltTapped = 0;
      if (b == gSelectAnchor) {
        range = false;  // Alt on the strip where the previous drag ended: that strip alone
      } else if (gSelectAnchor != -1) {
        // Makes the fill below start at the anchor. With anchor 2 and a click on 6, strip 6 is
        // already toggled and the loop adds 3, 4 and 5, leaving 2 as it is.
        gSelectLast = gSelectAnchor;
        gSelectRangeActive = 1;
      }
    }
    if (range) {
      if (gSelectRangeActive && gSelectLast >= 0) {
        const int step = b > gSelectLast ? 1 : -1;
        // Fills in strips the mouse jumped over, without either end. Going from 9 to 6 the step is
        // -1, and 8 and 7 are toggled.
        for (int p = gSelectLast + step; p != b; p += step) ToggleStrip(p);
      }
      gSelectLast = b;
      gSelectRangeActive = 1;
    }
  }
  RecomputeMultiMixerSelection();
  if ((gMouseView == VN_FULL || gMouseView == VN_ZOOM || gMouseView == VN_TOUCH) && gMouseEdgeZone != 0)
    ScrollViewStrip(gMouseView, gMouseEdgeZone, autoScroll);
}

// With Alt down only a latch stored with 2 can form the gang. Otherwise a selected channel gangs
// with the selection, and an unselected one with its first latch stored with 1. If nothing applies
// the list stays empty.
void BuildGangList(int channel) {
  gGangCount = 0;
  gGangOutputMaster = 0;
  gGangList[0] = -1;
  gAltTapped = 0;
  const int m = Mixer();
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  const int kind = gChannelKind[channel];
  if (IsKeyDown(VK_MENU)) {
    const int latch = FirstLatchWith(channel, 2);
    if (latch >= 0) GangFromLatch(latch, kind);
    return;
  }
  if (gSelection[m][channel]) {
    int count = 0;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (!gSelection[m][c] || gChannelKind[c] != kind) continue;
      const int strip = ChannelToStrip(m, c);
      if (strip >= 0) gGangList[count++] = strip;
    }
    EndGangList(count);
    return;
  }
  const int latch = FirstLatchWith(channel, 1);
  if (latch >= 0) GangFromLatch(latch, kind);
}

// The inputs and returns assigned to each ganged sub output join the gang. The list keeps
// room for 150 positions: a channel already listed is not listed again, so it cannot overflow.
void ExtendGangForOutputMaster(int channel, int parameter) {
  gGangOutputMaster = 0;
  gAltTapped = 0;
  const int m = Mixer();
  if (IsKeyDown(VK_MENU)) return;
  if (channel < FIRST_SUB_OUTPUT || channel >= CHANNEL_COUNT) return;
  if (parameter != CP_OUT_SOLO && parameter != CP_OUT_MUTE && parameter != CP_OUT_FADER) return;
  if (gChannelParams[m][channel][CP_OUT_DEST] != 0) return;

  int outputs[OUTPUT_COUNT];
  int outputCount = 0;
  int count = 0;
  bool listed[CHANNEL_COUNT] = {};
  if (gGangCount > 0) {
    for (int i = 0; i < gGangCount && i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
      const int strip = gGangList[i];
      if (strip < 0 || strip >= CHANNEL_COUNT) continue;
      const int member = gStripOrder[m][strip];
      // Compacts the list in place: count never passes i, so no entry is overwritten before it is
      // read. Invalid and repeated positions drop out.
      if (member < 0 || member >= CHANNEL_COUNT || listed[member]) continue;
      listed[member] = true;
      gGangList[count++] = strip;
      if (member >= FIRST_OUTPUT && outputCount < OUTPUT_COUNT) outputs[outputCount++] = member;
    }
  } else {
    // Without a gang the grabbed output is the sole master. It is not put in the list itself,
    // which then holds just the channels assigned to it.
    outputs[outputCount++] = channel;
  }
  for (int k = 0; k < outputCount; ++k) {
    const int number = outputs[k] - FIRST_OUTPUT;
    for (int c = 0; c < FIRST_OUTPUT && count < CHANNEL_COUNT; ++c) {
      // The assign words follow one another by output, so for output FIRST_OUTPUT + 2 an input is
      // tested at CP_IN_ASSIGN_OUT1 + 2.
      const int word = c < FIRST_RETURN ? CP_IN_ASSIGN_OUT1 + number : CP_RTN_ASSIGN_OUT1 + number;
      if (gChannelParams[m][c][word] == 0 || listed[c]) continue;
      const int strip = ChannelToStrip(m, c);
      if (strip < 0) continue;
      listed[c] = true;
      gGangList[count++] = strip;
    }
  }
  EndGangList(count);
  gGangOutputMaster = 1;
}

// ---- IOIH view ----------------------------------------------------------------------------

void InvertIoihStripHighlight(int ioihChannel) {
  if (!gIoihView.visible || ioihChannel < 0 || ioihChannel >= IOIH_CHANNELS) return;
  const ViewStripState& v = gViewStrips[VN_IOIH];
  if (ioihChannel < v.firstStrip || ioihChannel >= v.firstStrip + v.visibleCount) return;
  InvertViewStripHighlight(VN_IOIH, ioihChannel);
}

static void ToggleIoih(int k) {
  if (k < 0 || k >= IOIH_CHANNELS) return;
  if (gIoihSelection[k]) {
    gIoihSelection[k] = 0;
    if (gIoihSelectionCount > 0) --gIoihSelectionCount;
  } else {
    gIoihSelection[k] = 1;
    ++gIoihSelectionCount;
  }
  InvertIoihStripHighlight(k);
}

// Steps and fills like ClickSelectStrip, but on channel numbers and without a multi-mixer flag to
// update.
void ClickSelectIoihStrip(int autoScroll) {
  const int k = gEditChannel;
  if (k >= 0 && k < IOIH_CHANNELS && k != gIoihSelectLast) {
    ToggleIoih(k);
    bool range = true;
    if (IsKeyDown(VK_MENU)) {
      gAltTapped = 0;
      if (k == gIoihSelectAnchor) {
        range = false;
      } else if (gIoihSelectAnchor != -1) {
        gIoihSelectLast = gIoihSelectAnchor;
        gIoihSelectRangeActive = 1;
      }
    }
    if (range) {
      if (gIoihSelectRangeActive && gIoihSelectLast >= 0) {
        const int step = k > gIoihSelectLast ? 1 : -1;
        for (int p = gIoihSelectLast + step; p != k; p += step) ToggleIoih(p);
      }
      gIoihSelectLast = k;
      gIoihSelectRangeActive = 1;
    }
  }
  // Stands outside the channel test, so scrolling goes on even when gEditChannel is not a valid
  // IOIH channel.
  if (gMouseEdgeZone > 0) ScrollViewStrip(VN_IOIH, 1, autoScroll);
}

void ClearIoihSelection() {
  for (int32_t& s : gIoihSelection) s = 0;
  gIoihSelectionCount = 0;
  if (gIoihView.visible) DrawViewNameStrip(VN_IOIH);
}

void InvertIoihSelection(int view) {
  if (view != VN_IOIH) return;
  for (int k = 0; k < IOIH_CHANNELS; ++k)
    if (gIoihSelection[k]) InvertIoihStripHighlight(k);
}

// A gang forms only if the grabbed channel is itself selected and Alt is up. Latches and channel
// kinds play no part here.
void BuildIoihGangList(int ioihChannel) {
  gIoihGangCount = 0;
  gIoihGangList[0] = -1;
  gAltTapped = 0;
  if (IsKeyDown(VK_MENU) || ioihChannel < 0 || ioihChannel >= IOIH_CHANNELS || !gIoihSelection[ioihChannel]) return;
  int count = 0;
  for (int k = 0; k < IOIH_CHANNELS; ++k)
    if (gIoihSelection[k]) gIoihGangList[count++] = k;
  gIoihGangList[count] = -1;
  gIoihGangCount = count;
}
