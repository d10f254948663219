// Host operations written for remote requests: parameter and switch changes with solo accounting
// per user-rights group, clearing one group's solos, settings by explicit value, and the effect
// patch edits by explicit slot. Each takes its targets from the request, checks them, and sends
// its message to the other remotes.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_host.h"
#include "links/user_rights.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {

// Carries out console changes that a remote asks for. The functions share one path: check the
// arguments, write the host's own globals, fill gNetArgs, then call SendToRemotes while
// gEchoExcludeSocket holds the requester. gNetArgs must be filled before the send, because the
// frame builders read their fields from it. Solos take an extra step: outside in-place mode they
// are counted per rights group, and they reach the host's switches only when the requester holds
// the same right as the host.
bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// Entry 0 of the rights list belongs to the host itself; TellRemoteItsRights starts at entry 1 for
// that reason.
int32_t HostRights() { return gUserRightsList.rights[0]; }

// Looks the right up in the requester's slot at the time of the call and gives -1 if the socket
// has no slot.
int32_t RightsOfRequester(int64_t requester) {
  const int slot = FindSlotOfSocket(static_cast<uint64_t>(requester), 1);
  return slot < 0 ? -1 : gRemoteSlots[slot].userRights;
}

// UR_MON and UR_MON_FOH share one group, and the 24 consecutive rights from UR_PER_MON_1 to
// UR_PER_MON_1 + 23 share another. A right outside these gives -1, which callers take as "not
// counted".
int GroupOf(int32_t rights) {
  if (rights == UR_FOH) return SOLO_GROUP_FOH;
  if (rights == UR_MON || rights == UR_MON_FOH) return SOLO_GROUP_MON;
  if (rights >= UR_PER_MON_1 && rights <= UR_PER_MON_1 + 23) return SOLO_GROUP_PER_MON;
  return -1;
}

// A kind that is neither input nor return counts as an output. The channel indexes the table
// unchecked, so the caller checks its range first.
int ClassOf(int channel) {
  const int kind = gChannelKind[channel];
  return kind == CK_INPUT ? SOLO_CLASS_INPUTS : kind == CK_RETURN ? SOLO_CLASS_RETURNS : SOLO_CLASS_OUTPUTS;
}

// Stops at zero, so a solo switched off after its group was already cleared leaves the count at 0
// instead of -1.
void Down(int32_t& v) {
  if (v > 0) --v;
}

// The same number means different things on different kinds of channel: 8 is a routing parameter
// on a return but not on an input, and 4 is one only on the remaining kinds.
bool IsRoutingParam(int channel, int parameter) {
  switch (gChannelKind[channel]) {
    case CK_INPUT: return parameter == 0 || (parameter >= 75 && parameter <= 98) || parameter == 130;
    case CK_RETURN: return parameter == 0 || parameter == 8 || (parameter >= 15 && parameter <= 38);
    default: return parameter == 4;
  }
}

// Holds the requester's socket for one scope. The destructor puts the former value back on each
// way out, so scopes can nest.
struct EchoExcluded {
  int64_t saved;
  explicit EchoExcluded(int64_t requester) : saved(gEchoExcludeSocket) { gEchoExcludeSocket = requester; }
  ~EchoExcluded() { gEchoExcludeSocket = saved; }
};

}  // namespace

// =============================================================================================
// Solos per rights group
// =============================================================================================
void RegisterSoloForRights(int mixer, int strip, int32_t rights, int step) {
  // The strip is checked before it indexes gStripOrder; a negative one ends here uncounted.
  if (!InRange(mixer, 0, MIXER_COUNT - 1) || !InRange(strip, 0, CHANNEL_COUNT - 1)) return;
  const int channel = gStripOrder[mixer][strip];
  const int group = GroupOf(rights);
  if (!InRange(channel, 0, CHANNEL_COUNT - 1) || group < 0) return;
  const int cls = ClassOf(channel);
  // Output solos are not counted for the per-monitor group, so neither its counters nor its totals
  // move, whether the step is up or down.
  if (cls == SOLO_CLASS_OUTPUTS && group == SOLO_GROUP_PER_MON) return;
  if (step > 0) {
    ++gSoloCounters[group][mixer][channel];
    ++gSoloTotals[group][cls];
    if (group == SOLO_GROUP_PER_MON) ++gPerMonSoloTotal[mixer];
  } else {
    Down(gSoloCounters[group][mixer][channel]);
    Down(gSoloTotals[group][cls]);
    if (group == SOLO_GROUP_PER_MON) Down(gPerMonSoloTotal[mixer]);
  }
  // Solos under a right other than the host's leave the default output solo as it is.
  if (rights == HostRights() && gDefaultSoloCount != 0) {
    if (step > 0) SuspendDefaultOutputSolo(channel);
    else ResumeDefaultOutputSolo(channel);
  }
  UpdateSoloIndicator();
}

// =============================================================================================
// Parameters and switches
// =============================================================================================
void ApplySwitchToMixers(int32_t mixer, int32_t channel, int32_t parameter, int32_t value, int32_t remainder,
                         int32_t rightsFilter) {
  // Negative mixers down to MIXER_ALL_MON are valid: they name several mixers at once.
  if (!InRange(mixer, MIXER_ALL_MON, MIXER_COUNT - 1) || !InRange(channel, 0, CHANNEL_COUNT - 1) ||
      !InRange(parameter, 0, PARAM_COUNT - 1))
    return;
  // Held over the tables, the engine and the send, so two calls on different threads cannot
  // interleave and send their values in another order than they were stored.
  EnterCriticalSection(&gParamWriteLock);
  // Mixer 3 gives the range 3 to 3, MIXER_ALL starts at 0, and MIXER_ALL_MON starts at 1 to leave
  // the FOH mixer out.
  const int first = mixer >= 0 ? mixer : mixer == MIXER_ALL ? 0 : 1;
  const int last = mixer >= 0 ? mixer : MIXER_COUNT - 1;
  for (int m = first; m <= last; ++m) {
    gChannelParams[m][channel][parameter] = value;
    // The full session transfer sends gStoredParams, so a remote that joins later sees the change
    // through this copy.
    gStoredParams[m][channel][parameter] = value;
    gNotifiedParams[m][channel][parameter] = value;
    gGangRemainder[m][channel][parameter] = remainder;
    if (gEngineRunning) ApplyParamToEngine(m, channel, parameter, value, RAMP_DEFAULT);
    if (m == MIXER_FOH && gNetworkMode == NET_MODE_HOST) SendIoInterfaceParam(channel, parameter, value);
  }
  if (gNetworkMode == NET_MODE_HOST) {
    // The mixer goes out as it was asked for, so a change to several mixers is one message, not
    // one per pass of the loop above.
    gNetArgs.A = mixer;
    gNetArgs.B = channel;
    gNetArgs.C = parameter;
    gNetArgs.V = value;
    SendToRemotes(NM_SET_PARAM, 0, NET_DEST_ALL, rightsFilter);
  }
  LeaveCriticalSection(&gParamWriteLock);
}

// Runs in the order check, clamp, solo accounting, switches, redraw. A solo under another right
// than the host's stops after the accounting: switches, engine, remotes and the modified mark stay
// untouched.
void ApplyRemoteSwitchChange(int64_t requester, int32_t mixer, int32_t channel, int32_t parameter, int32_t value) {
  if (!InRange(mixer, MIXER_ALL_MON, MIXER_COUNT - 1) || !InRange(channel, 0, CHANNEL_COUNT - 1) ||
      !InRange(parameter, 0, PARAM_COUNT - 1))
    return;
  value = ClampParamWord(mixer, channel, parameter, value);  // a remote's word into its domain
  const bool routing = IsRoutingParam(channel, parameter);
  const bool sourceToo = gChannelKind[channel] == CK_INPUT && parameter == CP_IN_MODE;
  int32_t rights = -1;
  if (parameter == SoloParamOf(channel)) {
    // While gSoloFollow is set, a remote's solo is dropped before anything is counted.
    if (gSoloFollow) return;
    if (mixer < 0 || (value != 0 && value != 1)) return;  // a solo names one mixer and is on or off
    const int strip = ChannelToStrip(mixer, channel);
    if (gSoloMode != SOLO_IN_PLACE) {
      rights = RightsOfRequester(requester);
      RegisterSoloForRights(mixer, strip, rights, value == 1 ? 1 : -1);
      if (rights != HostRights()) return;  // counted in its own group only
    } else {
      // In-place solos are one set for the whole console, so no right is looked up and the filter
      // stays at -1.
      if (value == 1) RegisterSolo(mixer, strip);
      else UnregisterSolo(mixer, strip);
    }
  }
  {
    // The inner scope ends the exclusion right after the send, before the redraws and
    // PostControlOut below.
    EchoExcluded ex(requester);
    ApplySwitchToMixers(mixer, channel, parameter, value, 0, rights);
  }
  // Picks the mixer whose strips may need a redraw. With mixer 2 on screen, MIXER_ALL_MON gives 2;
  // with mixer 0 on screen it gives -1, which matches no mixer, because mixer 0 was not changed.
  const int shown = mixer == MIXER_ALL ? gCurrentMixer : mixer == MIXER_ALL_MON ? (gCurrentMixer != 0 ? gCurrentMixer : -1)
                                                                                 : mixer;
  if (shown == gCurrentMixer) {
    const int strip = ChannelToStrip(gCurrentMixer, channel);
    if (strip >= 0) {
      RedrawParamInAllViews(strip, parameter);
      // A change of input mode also changes what the source field shows, so that is redrawn too.
      if (sourceToo) RedrawParamInAllViews(strip, CP_IN_SOURCE);
    }
  }
  if (gChannelKind[channel] == CK_INPUT && parameter == CP_IN_DISABLE) RedrawAllViews();
  if (routing) gRoutingChanged = 1;
  PostControlOut(mixer, channel, parameter, value);
  gSessionModified = 1;
}

// Outside in-place mode the requester's right picks the group, and the counts of the other groups
// stay. In in-place mode the FOH group is cleared whoever asks.
void ClearRemoteSolos(int64_t requester) {
  RefreshControllerStrips(-1, -1, 0);
  const int32_t own = HostRights();
  const bool bus = gSoloMode != SOLO_IN_PLACE;
  const int32_t rights = bus ? RightsOfRequester(requester) : own;
  const int group = bus ? GroupOf(rights) : SOLO_GROUP_FOH;
  if (group < 0) return;
  const bool ours = !bus || rights == own;
  for (int32_t& t : gSoloTotals[group]) t = 0;
  if (group == SOLO_GROUP_PER_MON)
    for (int32_t& t : gPerMonSoloTotal) t = 0;
  if (ours) {
    gClearingForNetwork = 1;
    ClearAllSolos(1);  // the host's own switches, the follow and the default output solo
    gClearingForNetwork = 0;
  }
  // Done after ClearAllSolos, so the group's counters end at zero whatever that call did to them.
  for (int m = 0; m < MIXER_COUNT; ++m)
    for (int c = 0; c < CHANNEL_COUNT; ++c) gSoloCounters[group][m][c] = 0;
  UpdateSoloIndicator();
  gNetArgs.A = own;
  EchoExcluded ex(requester);
  // Per-group solos are cleared just on the remotes that hold this right; in-place solos concern
  // every remote.
  if (bus)
    SendToRemotes(NM_CLEAR_SOLOS, 0, NET_DEST_RIGHTS, rights);
  else
    SendToRemotes(NM_CLEAR_SOLOS, 0, NET_DEST_ALL, 0);
}

// =============================================================================================
// Settings
// =============================================================================================
void SetSignalFlowForRemote(int64_t requester, bool dynamics, int32_t input, int32_t value, int32_t all) {
  // The input is checked only when a single one is addressed; with all set it is not used as an
  // index.
  if (!InRange(value, 0, 1) || (all == 0 && !InRange(input, 0, SIGNAL_FLOW_INPUTS - 1))) return;
  // The dynamics flag picks the table here and the message type below; the two choices must stay
  // paired.
  int32_t* flags = dynamics ? gDynBeforeEq : gPreFxBeforeEqDyn;
  if (all != 0)
    for (int i = 0; i < SIGNAL_FLOW_INPUTS; ++i) flags[i] = value;
  else
    flags[input] = value;
  gRoutingChanged = 1;
  gNetArgs.A = input;
  gNetArgs.B = value;
  gNetArgs.C = all != 0;
  EchoExcluded ex(requester);
  SendToRemotes(dynamics ? NM_SET_DYN_ROUTING : NM_SET_PRE_FX_ROUTING, 0, NET_DEST_ALL, 0);
  gSessionModified = 1;
}

void SetSoloBusDeviceForRemote(int64_t requester, int32_t pair, int32_t bus) {
  if (!InRange(pair, 0, PREFS_DEVICE_SLOTS - 1) || !InRange(bus, 0, 1)) return;
  // Bus 0 is FOH and bus 1 is monitor, in the live table as in the preferences.
  gSoloBusOutDevice[bus] = pair;
  (bus == 0 ? gPrefs.fohSoloOutDevice : gPrefs.monSoloOutDevice) = pair;
  UpdateSoloBusOutMenus();
  gNetArgs.A = pair;
  gNetArgs.B = bus;
  EchoExcluded ex(requester);
  if (gIdentifiedRemotes > 0) SendToRemotes(NM_SET_SOLO_BUS_DEVICE, 0, NET_DEST_ALL, 0);
  gRoutingChanged = 1;
}

void SetSoloChaseForRemote(int64_t requester, int32_t fohMixer, int32_t fohChannel, int32_t monMixer,
                           int32_t monChannel) {
  // A pair is either -1, -1 for no output or a real mixer and channel; a half-set pair such as -1,
  // 5 is refused.
  auto valid = [](int32_t mixer, int32_t channel) {
    return (mixer == -1 && channel == -1) || (InRange(mixer, 0, MIXER_COUNT - 1) && InRange(channel, 0, CHANNEL_COUNT - 1));
  };
  // Both pairs are checked before the first write, so a bad monitor pair does not leave the FOH
  // pair changed.
  if (!valid(fohMixer, fohChannel) || !valid(monMixer, monChannel)) return;
  gSoloChaseOutput[0][0] = fohMixer;
  gSoloChaseOutput[0][1] = fohChannel;
  gSoloChaseOutput[1][0] = monMixer;
  gSoloChaseOutput[1][1] = monChannel;
  gPrefs.fohSoloOffsetMixer = fohMixer;
  gPrefs.fohSoloOffsetChannel = fohChannel;
  UpdateSoloMasterOffsetMenus();
  gNetArgs.A = fohMixer;
  gNetArgs.B = fohChannel;
  gNetArgs.C = monMixer;
  gNetArgs.D = monChannel;
  EchoExcluded ex(requester);
  if (gIdentifiedRemotes > 0) SendToRemotes(NM_SET_SOLO_CHASE, 0, NET_DEST_ALL, 0);
}

void RedrawLabelsEverywhere() {
  RedrawAllViews();
  RedrawCurrentMixerCaption();
}

// A remote whose rights entry changed learns its new right and the solos of its new group.
void TellRemoteItsRights(int entry) {
  // Entry 0 is the host's own and has no remote to tell; an entry without a name matches nobody.
  if (entry < 1 || entry >= USER_RIGHTS_ENTRIES || gUserRightsList.names[entry][0] == '\0') return;
  for (int i = 1; i < NET_SLOTS; ++i) {
    RemoteSlot& s = gRemoteSlots[i];
    // Names match without regard to case, and a slot that has not yet proven the key is passed
    // over.
    if (s.socket == 0 || s.authState != NAS_PROVEN || strcasecmp(s.computerName, gUserRightsList.names[entry]) != 0)
      continue;
    // Must be stored before the solo state goes out: the builder of NM_SOLO_STATE reads the right
    // back from this slot to choose the group.
    s.userRights = gUserRightsList.rights[entry];
    gNetArgs.A = s.userRights;
    SendToRemotes(NM_USER_RIGHTS, 0, static_cast<int64_t>(s.socket), 0);
    SendToRemotes(NM_SOLO_STATE, 0, static_cast<int64_t>(s.socket), 0);
    return;
  }
}
