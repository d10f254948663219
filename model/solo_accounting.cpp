// Solo accounting: the counters and class totals that turn the channels' solo switches into
// console-wide solo state, per user-rights group; the solo indicator; clearing all solos and
// solo-follow of the hot channel.
#include <atomic>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "model/model.h"

// Counts solos per rights group and mixer, and derives the solo indicator and the bus flags from
// the class totals. RegisterSolo and UnregisterSolo do the counting but do not write the solo
// switch itself; SoloFollowHotChannel shows the pairing, with SetChannelParam called first. Both
// end in UpdateSoloIndicator, which acts on changes between no solo and some solo. ClearAllSolos
// and ResetSoloCounters work on the whole console, the first switching solos off and the second
// recounting those that are on.
int32_t gSoloIndicatorLit = 0;
int32_t gSoloFollowStrip = -1, gSoloFollowMixer = -1, gSoloFollowUnsolo = 0;
int32_t gClearingForNetwork = 0;
void (*gSoloIndicatorHook)(int) = nullptr;

namespace {
int ClassOf(int channel) {
  int kind = gChannelKind[channel];
  return kind == CK_INPUT ? SOLO_CLASS_INPUTS : kind == CK_RETURN ? SOLO_CLASS_RETURNS : SOLO_CLASS_OUTPUTS;
}

// Stops at zero, so a release without a matching registration cannot leave a negative count, which
// the nonzero tests would take for a solo.
void Down(int32_t& v) {
  if (v > 0) --v;
}

void PaintIndicator(int lit) { PaintSoloIndicator(lit); }

bool Valid(int mixer, int strip) {
  return mixer >= 0 && mixer < MIXER_COUNT && strip >= 0 && strip < CHANNEL_COUNT;
}

bool OutputIsXyBus(int mixer, int out) {
  for (int w = CP_OUT_XY_ASSIGN1; w <= CP_OUT_XY_ASSIGN6; ++w)
    if (gStoredParams[mixer][out][w] != 0) return true;
  return false;
}

// Solo-in-place of an output: the outputs linked with it and every input and return feeding
// an included output are counted (step +1 or -1). Parameters come from the stored plane.
void CountOutputInPlace(int mixer, int channel, int step) {
  int32_t(&counters)[CHANNEL_COUNT] = gSoloCounters[SOLO_GROUP_FOH][mixer];
  auto bump = [&](int c) {
    if (step > 0) ++counters[c];
    else Down(counters[c]);
  };
  const int ob = channel - FIRST_OUTPUT;
  for (int i = 0; i < OUTPUT_COUNT; ++i) {
    const int oi = FIRST_OUTPUT + i;
    int32_t include = 1;
    // The soloed output was already counted by the caller. Another output counts once if the
    // soloed one sends to it and once if it sends to the soloed one, so a link both ways counts
    // twice. Only the second direction also brings in the channels feeding that output.
    if (i != ob) {
      if (gStoredParams[mixer][channel][CP_OUT_DEST + i] != 0) bump(oi);
      include = gStoredParams[mixer][oi][CP_OUT_DEST + ob];
      if (include != 0) bump(oi);
    }
    if (include == 0) continue;
    const bool xy = OutputIsXyBus(mixer, oi);
    for (int j = 0; j < INPUT_COUNT; ++j) {
      // A channel that reaches the output both by assignment and through the XY bus is counted
      // twice. The release walks the same conditions, so it takes both counts back as long as the
      // routing is unchanged.
      if (gStoredParams[mixer][j][CP_IN_ASSIGN_OUT1 + i] != 0) bump(j);
      if (xy && gStoredParams[mixer][j][CP_IN_XY_IN] != 0) bump(j);
    }
    for (int r = FIRST_RETURN; r < FIRST_OUTPUT; ++r) {
      if (gStoredParams[mixer][r][CP_RTN_ASSIGN_OUT1 + i] != 0) bump(r);
      if (xy && gStoredParams[mixer][r][CP_RTN_XY_IN] != 0) bump(r);
    }
  }
}

void RegisterInPlace(int mixer, int channel) {
  int32_t* totals = gSoloTotals[SOLO_GROUP_FOH];
  ++gSoloCounters[SOLO_GROUP_FOH][mixer][channel];
  if (gChannelKind[channel] == CK_OUTPUT) {
    // An output solo enters two class totals, and UnregisterInPlace must take back both. The
    // INPUTS total thereby counts every in-place solo, whatever its kind.
    ++totals[SOLO_CLASS_OUTPUTS];
    ++totals[SOLO_CLASS_INPUTS];
    CountOutputInPlace(mixer, channel, +1);
    return;
  }
  ++totals[SOLO_CLASS_INPUTS];
  if (gChannelKind[channel] == CK_RETURN) ++totals[SOLO_CLASS_RETURNS];
  // Shift keeps the returns audible under an input or return solo.
  if (IsKeyDown(VK_SHIFT))
    for (int r = FIRST_RETURN; r < FIRST_OUTPUT; ++r)
      if (r != channel && gSoloCounters[SOLO_GROUP_FOH][mixer][r] == 0) gSoloCounters[SOLO_GROUP_FOH][mixer][r] = 1;
}

void UnregisterInPlace(int mixer, int channel) {
  int32_t* totals = gSoloTotals[SOLO_GROUP_FOH];
  Down(gSoloCounters[SOLO_GROUP_FOH][mixer][channel]);
  if (gChannelKind[channel] == CK_OUTPUT) {
    Down(totals[SOLO_CLASS_OUTPUTS]);
    Down(totals[SOLO_CLASS_INPUTS]);
    CountOutputInPlace(mixer, channel, -1);
    return;
  }
  Down(totals[SOLO_CLASS_INPUTS]);
  if (gChannelKind[channel] == CK_RETURN) Down(totals[SOLO_CLASS_RETURNS]);
  // A zero INPUTS total means no in-place solo is left, so the count that Shift may have given
  // each return is removed. Input 3 soloed with Shift puts idle returns at 1; releasing it brings
  // them back to 0.
  if (totals[SOLO_CLASS_INPUTS] == 0)
    for (int r = FIRST_RETURN; r < FIRST_OUTPUT; ++r) Down(gSoloCounters[SOLO_GROUP_FOH][mixer][r]);
}

// Solo bus modes: each rights group counts its own solos. Per-MON rights count no output solo,
// and so their release un-counts none either.
void CountOnBus(int mixer, int channel, int step) {
  const int g = LocalSoloGroup();
  const int cls = ClassOf(channel);
  if (cls == SOLO_CLASS_OUTPUTS && g == SOLO_GROUP_PER_MON) return;
  if (step > 0) {
    ++gSoloCounters[g][mixer][channel];
    ++gSoloTotals[g][cls];
    // This per-mixer total is kept beside the group total and has to be cleared along with it, as
    // ClearAllSolos does.
    if (g == SOLO_GROUP_PER_MON) ++gPerMonSoloTotal[mixer];
  } else {
    Down(gSoloCounters[g][mixer][channel]);
    Down(gSoloTotals[g][cls]);
    if (g == SOLO_GROUP_PER_MON) Down(gPerMonSoloTotal[mixer]);
  }
}

// Solo-in-place uses the FOH group whatever the local rights are; the bus modes use the group of
// those rights.
int CountingGroup() { return gSoloMode == SOLO_IN_PLACE ? SOLO_GROUP_FOH : LocalSoloGroup(); }
}  // namespace

void PaintSoloIndicator(int lit) {
  // Read once into a local, so that entering and leaving the lock match even if the answer changes
  // in between. Before the sections exist, the lamp is painted without a lock.
  const bool locks = CriticalSectionsCreated();
  if (locks) EnterCriticalSection(&gBlinkLock);
  DrawSoloLamp(lit);
  if (gSoloIndicatorHook) gSoloIndicatorHook(lit);
  if (locks) LeaveCriticalSection(&gBlinkLock);
}

int SoloParamOf(int channel) {
  if (channel < 0 || channel >= CHANNEL_COUNT) return CP_IN_SOLO;
  // Indexed by channel kind, so the order must stay input, return, output. A channel out of range
  // gets CP_IN_SOLO before the table is read.
  static constexpr int kSolo[CHANNEL_KIND_COUNT] = {CP_IN_SOLO, CP_RTN_SOLO, CP_OUT_SOLO};
  return kSolo[gChannelKind[channel]];
}

int LocalSoloGroup() {
  if (gOwnRights == UR_MON || gOwnRights == UR_MON_FOH) return SOLO_GROUP_MON;
  // The 24 per-MON rights must be consecutive values, since they are tested as a range.
  if (gOwnRights >= UR_PER_MON_1 && gOwnRights <= UR_PER_MON_1 + 23) return SOLO_GROUP_PER_MON;
  return SOLO_GROUP_FOH;
}

void RegisterSolo(int mixer, int strip) {
  if (!Valid(mixer, strip)) return;
  const int channel = gStripOrder[mixer][strip];
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  if (gSoloMode == SOLO_IN_PLACE) RegisterInPlace(mixer, channel);
  else CountOnBus(mixer, channel, +1);
  if (gDefaultSoloCount != 0) SuspendDefaultOutputSolo(channel);
  UpdateSoloIndicator();
}

void UnregisterSolo(int mixer, int strip) {
  if (!Valid(mixer, strip)) return;
  // Ctrl turns releasing one solo into clearing them all (not for the model's own releases).
  if (!gSoloFollowUnsolo && !gDefaultSoloBusy && IsKeyDown(VK_CONTROL)) {
    ClearAllSolos(1);
    return;
  }
  const int channel = gStripOrder[mixer][strip];
  if (channel < 0 || channel >= CHANNEL_COUNT) return;
  if (gSoloMode == SOLO_IN_PLACE) UnregisterInPlace(mixer, channel);
  else CountOnBus(mixer, channel, -1);
  if (gDefaultSoloCount != 0) ResumeDefaultOutputSolo(channel);
  UpdateSoloIndicator();
}

void UpdateSoloIndicator() {
  // Solo-follow keeps its lamp steady and sets its bus flag itself, so the totals must not change
  // either while it is on.
  if (gSoloFollow) return;
  if (gSoloMode != SOLO_IN_PLACE) {
    const int32_t* f = gSoloTotals[SOLO_GROUP_FOH];
    const int32_t* mo = gSoloTotals[SOLO_GROUP_MON];
    gFohSoloBusOn = (f[0] | f[1] | f[2]) != 0 ? 1 : 0;
    gMonSoloBusOn = (mo[0] | mo[1] | mo[2]) != 0 ? 1 : 0;
  }
  const int32_t* t = gSoloTotals[CountingGroup()];
  const bool any = (t[0] | t[1] | t[2]) != 0;
  if (any) {
    // Nothing is sent or woken when the lamp is already lit, so a second solo does not repeat the
    // start of blinking. A default solo count of exactly 1 does not light it either.
    if (gDefaultSoloCount == 1 || gSoloIndicatorLit) return;
    PaintIndicator(1);
    gSoloIndicatorLit = 1;
    PostControlOut(gCurrentMixer, -1, CTL_SOLO_ACTIVE, 1);
    WakeBlinkThread();
    return;
  }
  if (gDefaultSoloCount == 1) {
    gDefaultSoloCount = 0;
    PaintIndicator(0);
  }
  // Runs only when the last solo goes. The flag drops before painting, so a later
  // DrawSoloIndicator call does nothing.
  if (gSoloIndicatorLit) {
    gSoloIndicatorLit = 0;
    PaintIndicator(0);
    PostControlOut(gCurrentMixer, -1, CTL_SOLO_ACTIVE, 0);
    if (std::atomic_ref<int32_t>(gBlinkCount).load() > 0) std::atomic_ref<int32_t>(gBlinkCount).fetch_sub(1);
  }
}

void DrawSoloIndicator(int lit) {
  if (!gSoloIndicatorLit) return;
  PaintIndicator(lit ? 1 : 0);
}

void ClearAllSolos(int redraw) {
  const int g = CountingGroup();
  // The totals, solo-follow and the default count must be reset before UpdateSoloIndicator below:
  // follow would make it return early, and a nonzero total would keep the lamp lit.
  for (int32_t& t : gSoloTotals[g]) t = 0;
  if (g == SOLO_GROUP_PER_MON)
    for (int32_t& t : gPerMonSoloTotal) t = 0;
  if (gSoloFollow) {
    gSoloFollow = 0;
    gSoloFollowStrip = -1;
    gSoloFollowMixer = -1;
    PaintIndicator(0);
  }
  if (gDefaultSoloCount != 0) {
    gDefaultSoloCount = 0;
    PaintIndicator(0);
  }
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (gSoloCounters[g][m][c] == 0) continue;
      gSoloCounters[g][m][c] = 0;
      const int p = SoloParamOf(c);
      // Written directly rather than through SetChannelParam, which would send a network message
      // per channel; one clear message at the end covers them all.
      gChannelParams[m][c][p] = 0;
      gStoredParams[m][c][p] = 0;
      if (gEngineRunning) ApplyParamToEngine(m, c, p, 0, RAMP_DEFAULT);
      if (redraw == 1 && m == gCurrentMixer) RedrawParamInAllViews(ChannelToStrip(m, c), p);
    }
  UpdateSoloIndicator();
  RefreshControllerStrips(-1, -1, 0);
  // Set while a clear is carried out for the network, so that it is not sent out again.
  if (gClearingForNetwork) return;
  if (gNetworkMode == NET_MODE_REMOTE) {
    SendToHost(NM_CLEAR_SOLOS_REQ);
  } else if (gNetworkMode == NET_MODE_HOST) {
    gNetArgs.A = gOwnRights;
    SendToRemotes(NM_CLEAR_SOLOS, 0, NET_DEST_ALL, 0);
  }
}

// Rebuilds the counts from the solo switches in gChannelParams, leaving the switches as they are.
void ResetSoloCounters() {
  const int g = CountingGroup();
  if (gSoloMode != SOLO_IN_PLACE) {
    for (auto& row : gSoloTotals)
      for (int32_t& t : row) t = 0;
    gSoloFollow = 0;
  } else {
    for (int32_t& t : gSoloTotals[SOLO_GROUP_FOH]) t = 0;
  }
  // Called while the totals are zero, so the lamp goes out first and the first solo registered
  // below can light it afresh.
  UpdateSoloIndicator();
  for (int m = 0; m < MIXER_COUNT; ++m) {
    gPerMonSoloTotal[m] = 0;
    // A mixer's counters can be cleared just before its own solos are registered, because
    // registering changes counters of that mixer only.
    for (int32_t& c : gSoloCounters[g][m]) c = 0;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
      if (gChannelParams[m][c][SoloParamOf(c)] != 0) RegisterSolo(m, ChannelToStrip(m, c));
  }
}

void EnableSoloFollow() {
  gSoloFollow = 1;
  // UpdateSoloIndicator returns early while following, so the bus flag has to be set here.
  if (gSoloMode != SOLO_IN_PLACE) {
    if (gOwnRights == UR_FOH) gFohSoloBusOn = 1;
    else gMonSoloBusOn = 1;
  }
  PaintIndicator(1);  // steady: not counted as lit, so it neither blinks nor is sent
  // With -1 the next call neither takes the hot strip for one already followed nor releases an
  // older one.
  gSoloFollowStrip = -1;
  SoloFollowHotChannel(gHotStrip);
}

void SoloFollowHotChannel(int strip) {
  if (strip < 0 || strip >= CHANNEL_COUNT) return;
  if (strip == gSoloFollowStrip && gCurrentMixer == gSoloFollowMixer) return;
  // The old solo is released before the new one is registered, using the mixer it was made in,
  // which may no longer be the current one.
  if (gSoloFollowStrip != -1 && gSoloFollowMixer >= 0 && gSoloFollowMixer < MIXER_COUNT) {
    const int m = gSoloFollowMixer;
    const int c = gStripOrder[m][gSoloFollowStrip];
    const int p = SoloParamOf(c);
    SetChannelParam(m, c, p, 0, 0);
    gSoloFollowUnsolo = 1;
    UnregisterSolo(m, gSoloFollowStrip);
    gSoloFollowUnsolo = 0;
    RedrawParamInAllViews(gSoloFollowStrip, p);
    PostControlOut(m, c, p, 0);
  }
  gSoloFollowStrip = strip;
  gSoloFollowMixer = gCurrentMixer;
  const int c = gStripOrder[gCurrentMixer][strip];
  const int p = SoloParamOf(c);
  SetChannelParam(gCurrentMixer, c, p, 1, 0);
  RegisterSolo(gCurrentMixer, strip);
  RedrawParamInAllViews(strip, p);
  PostControlOut(gCurrentMixer, c, p, 1);
}
