// Mixer copy and duplicate: faders and pans, input sources, equaliser, dynamics and strip
// order copied from another mixer into the current one, or from the current one to others.
#include <cstdio>

#include "app/app.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"

namespace {
// Copies parts of one mixer to others, from a popup or by direct call. ShowMixerCopyMenu builds
// submenus whose command ids hold both the operation and the mixer, and RunMixerCopyCommand
// decodes the id with the current mixer as the other end. The From functions copy one pair; the To
// functions expand a target code through ForTargets. Both end in CopySection, which writes word by
// word within the channel selection, or in CopyOrder, which replaces a whole strip row and sends
// it over the network.
constexpr int ID_DUP_FADERS = 19600, ID_DUP_SOURCES = 19650, ID_DUP_EQ = 19700, ID_DUP_DYN = 19750,
              ID_DUP_ORDER = 19800;
constexpr int ID_COPY_FADERS = 19850, ID_COPY_SOURCES = 19900, ID_COPY_EQ = 19950, ID_COPY_DYN = 20000,
              ID_COPY_ORDER = 20050;
// Offsets 0-24 from a base name one mixer, and these two name a set. Bases lie 50 apart, so the
// ranges cannot overlap: 19950 + 25 is Copy Eq to all mixers.
constexpr int TARGET_ALL = 25, TARGET_ALL_MON = 26;

enum CopyWhat { COPY_FADERS, COPY_SOURCES, COPY_EQ, COPY_DYN };

bool ValidMixer(int m) { return m >= 0 && m < MIXER_COUNT; }

// Copies one word of one channel; the value is checked against the target's domain (sources
// differ between FOH, MON 1 and the other monitor mixers).
void CopyWord(int source, int target, int channel, int word, bool controlOut) {
  const int32_t value = ClampParamWord(target, channel, word, gChannelParams[source][channel][word]);
  SetChannelParam(target, channel, word, value, 0);
  // Views address strips, so the channel is translated through the target's own order.
  RedrawParamInAllViews(ChannelToStrip(target, channel), word);
  if (controlOut) PostControlOut(target, channel, word, value);
}

// With nothing selected every channel qualifies. Otherwise the current mixer's selection decides,
// even when another mixer is the target.
bool Chosen(int channel, bool any) { return !any || gSelection[gCurrentMixer][channel] != 0; }

void CopySection(int source, int target, CopyWhat what, bool controlOut) {
  if (!ValidMixer(source) || !ValidMixer(target) || source == target) return;
  // FOH sources use a different code range from the monitor mixers, so sources are copied neither
  // from nor to FOH.
  if (what == COPY_SOURCES && (source == MIXER_FOH || target == MIXER_FOH)) return;
  // The mixer is checked first because Chosen indexes gSelection with it once any is true.
  const bool any = ValidMixer(gCurrentMixer) && HasSelectedChannels();
  if (what == COPY_FADERS) {
    // The same control has a different word in each channel kind: the fader is 127 for inputs, 67
    // for returns and 50 for outputs.
    static constexpr int kFader[CHANNEL_KIND_COUNT] = {CP_IN_FADER, CP_RTN_FADER, CP_OUT_FADER};
    static constexpr int kPan[CHANNEL_KIND_COUNT] = {CP_IN_PAN, CP_RTN_PAN, CP_OUT_PAN};
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (!Chosen(c, any)) continue;
      CopyWord(source, target, c, kFader[gChannelKind[c]], controlOut);
      CopyWord(source, target, c, kPan[gChannelKind[c]], controlOut);
    }
    return;
  }
  // The bounds are inclusive; for sources the range is the single word 0.
  int first = CP_IN_SOURCE, last = CP_IN_SOURCE;
  // Words 5 to 25: the five bands, both cut filters, the reset word and the in switch.
  if (what == COPY_EQ) first = CP_IN_EQ5_WIDTH, last = CP_IN_EQ_IN;
  // Words 26 to 42: key source and filters, gate and compressor. Reordering the InputParam values
  // would change what these ranges copy.
  if (what == COPY_DYN) first = CP_IN_KEY_SOURCE, last = CP_IN_COMP_ON;
  // Only inputs take part, because these word numbers mean other things in return and output
  // records.
  for (int c = 0; c < INPUT_COUNT; ++c) {
    if (!Chosen(c, any)) continue;
    for (int w = first; w <= last; ++w) CopyWord(source, target, c, w, controlOut);
  }
  // Raised once after the loop, when all source words are in place.
  if (what == COPY_SOURCES) gRoutingChanged = 1;
}

void CopyOrder(int source, int target) {
  if (!ValidMixer(source) || !ValidMixer(target) || source == target) return;
  // The selection is ignored here: copying the full row keeps it a permutation, while a partial
  // copy could repeat one channel and lose another.
  for (int p = 0; p < CHANNEL_COUNT; ++p) gStripOrder[target][p] = gStripOrder[source][p];
  // Views and controllers show the current mixer's order, so other targets need no refresh.
  if (target == gCurrentMixer) {
    RefreshViewsAfterOrderChange();
    RefreshControllerStrips(-1, -1, 1);
  }
  gNetArgs.A = target;
  // Points at the target's row itself, which is global and already holds the new order.
  gNetArgs.S = gStripOrder[target];
  // A remote has changed its own row by now and also asks the host; a host tells all remotes; with
  // the network off nothing is sent.
  if (gNetworkMode == NET_MODE_REMOTE) SendToHost(NM_SET_CHANNEL_ORDER_REQ);
  else if (gNetworkMode == NET_MODE_HOST) SendToRemotes(NM_SET_CHANNEL_ORDER, 0, NET_DEST_ALL, 0);
}

// Copy-to: every target of the code other than the source (the current mixer).
template <typename F>
void ForTargets(int source, int targetCode, bool skipFoh, F copy) {
  if (targetCode < 0 || targetCode > TARGET_ALL_MON) return;
  // Turns the code into an inclusive range: 25 gives 0-24, 26 gives 1-24, and 7 gives 7-7.
  const int first = targetCode == TARGET_ALL ? 0 : targetCode == TARGET_ALL_MON ? 1 : targetCode;
  const int last = targetCode >= TARGET_ALL ? MIXER_COUNT - 1 : targetCode;
  for (int m = first; m <= last; ++m) {
    // With source 3 and code 25, the other 24 mixers are visited. A code equal to the source
    // visits none.
    if (m == source || (skipFoh && m == MIXER_FOH)) continue;
    copy(m);
  }
}

void AddSubmenu(HMENU menu, const char* text, int base, bool copyTo, bool fohGreyed, bool greyed) {
  HMENU sub = CreatePopupMenu();
  char name[96];
  for (int m = 0; m < MIXER_COUNT; ++m) {
    FormatMixerName(m, name, sizeof(name));
    UINT flags = MF_STRING;
    // The current mixer is the fixed end of each command, so picking it would copy it onto itself.
    if (m == gCurrentMixer || (fohGreyed && m == MIXER_FOH)) flags |= MF_GRAYED;
    AppendMenu(sub, flags, base + m, name);
    if (m == MIXER_FOH) AppendMenu(sub, MF_SEPARATOR, 0, nullptr);
  }
  if (copyTo) {
    AppendMenu(sub, MF_SEPARATOR, 0, nullptr);
    AppendMenu(sub, MF_STRING, base + TARGET_ALL, "All Mixers");
    AppendMenu(sub, MF_STRING, base + TARGET_ALL_MON, "All Mon Mixers");
  }
  // With MF_POPUP the id argument carries the submenu handle. The parent then owns the submenu and
  // destroys it along with itself.
  AppendMenu(menu, MF_POPUP | (greyed ? MF_GRAYED : 0), reinterpret_cast<UINT_PTR>(sub), text);
}
}  // namespace

// The From functions pass true, so each copied word is also posted to the control output; the To
// functions pass false.
void CopyFadersPansFrom(int source, int target) { CopySection(source, target, COPY_FADERS, true); }
void CopySourcesFrom(int source, int target) { CopySection(source, target, COPY_SOURCES, true); }
void CopyEqFrom(int source, int target) { CopySection(source, target, COPY_EQ, true); }
void CopyDynamicsFrom(int source, int target) { CopySection(source, target, COPY_DYN, true); }
void CopyStripOrderFrom(int source, int target) { CopyOrder(source, target); }

void CopyFadersPansTo(int source, int targetCode) {
  ForTargets(source, targetCode, false, [&](int m) { CopySection(source, m, COPY_FADERS, false); });
}
void CopySourcesTo(int source, int targetCode) {
  // Leaves early for a source that CopySection would refuse for every target; the true below also
  // drops FOH from the targets.
  if (source == MIXER_FOH) return;
  ForTargets(source, targetCode, true, [&](int m) { CopySection(source, m, COPY_SOURCES, false); });
}
void CopyEqTo(int source, int targetCode) {
  ForTargets(source, targetCode, false, [&](int m) { CopySection(source, m, COPY_EQ, false); });
}
void CopyDynamicsTo(int source, int targetCode) {
  ForTargets(source, targetCode, false, [&](int m) { CopySection(source, m, COPY_DYN, false); });
}
void CopyStripOrderTo(int source, int targetCode) {
  ForTargets(source, targetCode, false, [&](int m) { CopyOrder(source, m); });
}

void ShowMixerCopyMenu() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  HMENU menu = CreatePopupMenu();
  AddSubmenu(menu, "Duplicate Faders/Pans From", ID_DUP_FADERS, false, false, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddSubmenu(menu, "Duplicate Src-Ins From", ID_DUP_SOURCES, false, true, false);
  AddSubmenu(menu, "Duplicate Eq From", ID_DUP_EQ, false, false, false);
  AddSubmenu(menu, "Duplicate Dynamics From", ID_DUP_DYN, false, false, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddSubmenu(menu, "Duplicate Chan Order From", ID_DUP_ORDER, false, false, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddSubmenu(menu, "Copy Faders/Pans To", ID_COPY_FADERS, true, false, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // Greyed as a whole while FOH is current, matching the refusal in CopySourcesTo.
  AddSubmenu(menu, "Copy Src-Ins To", ID_COPY_SOURCES, true, true, gCurrentMixer == MIXER_FOH);
  AddSubmenu(menu, "Copy Eq To", ID_COPY_EQ, true, false, false);
  AddSubmenu(menu, "Copy Dynamics To", ID_COPY_DYN, true, false, false);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AddSubmenu(menu, "Copy Chan Order To", ID_COPY_ORDER, true, false, false);
  // A dismissed popup returns 0, which lies in no command range, so nothing is copied.
  RunMixerCopyCommand(TrackModelPopup(menu, cursor.x + 6, cursor.y + 6, gMainWindow));
}

void RunMixerCopyCommand(int id) {
  const int cur = gCurrentMixer;
  if (!ValidMixer(cur)) return;
  // Duplicate ranges stop before offset 25, since a source is always one mixer; copy ranges run
  // through 26. So 19903 copies sources to mixer 3, while 19625 matches nothing.
  if (id >= ID_DUP_FADERS && id < ID_DUP_FADERS + MIXER_COUNT) CopyFadersPansFrom(id - ID_DUP_FADERS, cur);
  else if (id >= ID_DUP_SOURCES && id < ID_DUP_SOURCES + MIXER_COUNT) CopySourcesFrom(id - ID_DUP_SOURCES, cur);
  else if (id >= ID_DUP_EQ && id < ID_DUP_EQ + MIXER_COUNT) CopyEqFrom(id - ID_DUP_EQ, cur);
  else if (id >= ID_DUP_DYN && id < ID_DUP_DYN + MIXER_COUNT) CopyDynamicsFrom(id - ID_DUP_DYN, cur);
  else if (id >= ID_DUP_ORDER && id < ID_DUP_ORDER + MIXER_COUNT) CopyStripOrderFrom(id - ID_DUP_ORDER, cur);
  else if (id >= ID_COPY_FADERS && id <= ID_COPY_FADERS + TARGET_ALL_MON) CopyFadersPansTo(cur, id - ID_COPY_FADERS);
  else if (id >= ID_COPY_SOURCES && id <= ID_COPY_SOURCES + TARGET_ALL_MON) CopySourcesTo(cur, id - ID_COPY_SOURCES);
  else if (id >= ID_COPY_EQ && id <= ID_COPY_EQ + TARGET_ALL_MON) CopyEqTo(cur, id - ID_COPY_EQ);
  else if (id >= ID_COPY_DYN && id <= ID_COPY_DYN + TARGET_ALL_MON) CopyDynamicsTo(cur, id - ID_COPY_DYN);
  else if (id >= ID_COPY_ORDER && id <= ID_COPY_ORDER + TARGET_ALL_MON) CopyStripOrderTo(cur, id - ID_COPY_ORDER);
}
