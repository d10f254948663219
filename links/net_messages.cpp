// The host-to-remote frames: one builder per type, from the message arguments or the console
// state the type names. Every frame is built whole or not at all.
#include <cstring>

#include "app/skin/skin.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/net_codec.h"
#include "links/net_host.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {

using Writer = NetWriter;

// Turns the pending arguments or the console's tables into one binary frame for a remote.
// BuildHostFrame admits the type through kHostTypes, BuildPayload writes the fields through a
// NetWriter, and the header goes in last, when the length is known. The writer tracks its position
// in at and its success in ok, so a failed field shows up as a single refusal at the end. Callers
// must fill gNetArgs or gNetSessionArgs first and keep what S and S2 point to alive until the
// frame is built.
const NetMessageArgs& Args() { return gNetArgs; }
// S is untyped: the message type decides whether it is read as words, text or raw bytes, so the
// sender must set it to match the type.
const int32_t* Words() { return static_cast<const int32_t*>(gNetArgs.S); }
const char* Text() { return static_cast<const char*>(gNetArgs.S); }

// Meter frames: the painter's words, exactly as many as the type carries.
void MeterWords(Writer& w, int32_t count) {
  // The function returns nothing, so a wrong count or missing words are reported through ok, which
  // makes BuildHostFrame give -1.
  if (Args().A != count || Words() == nullptr) {
    w.ok = false;
    return;
  }
  w.Ints(Words(), count);
}

int32_t RightsOfSocket(uint64_t socket) {
  const int slot = FindSlotOfSocket(socket, 1);
  return slot < 0 ? -1 : gRemoteSlots[slot].userRights;
}

// The solo counts of the group a rights value belongs to, for the remote holding it.
void SoloState(Writer& w, uint64_t socket) {
  // The right is read from the slot when the frame is built, so a change of rights must be stored
  // there before this message is sent.
  const int32_t r = RightsOfSocket(socket);
  int group = -1;
  if (r == UR_FOH) group = SOLO_GROUP_FOH;
  else if (r == UR_MON || r == UR_MON_FOH) group = SOLO_GROUP_MON;
  else if (r >= UR_PER_MON_1 && r <= UR_PER_MON_1 + 23) group = SOLO_GROUP_PER_MON;
  if (group >= 0) {
    // Three class totals come first, then mixer, channel and count for each nonzero counter. A
    // channel 5 soloed once in mixer 2 goes out as 2, 5, 1.
    w.Ints(gSoloTotals[group], 3);
    for (int m = 0; m < MIXER_COUNT; ++m)
      for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (gSoloCounters[group][m][c] != 0) {
          w.I32(m);
          w.I32(c);
          w.I32(gSoloCounters[group][m][c]);
        }
  }
  // Ends the list; it cannot be taken for an entry, since those start with a mixer of 0 or more. A
  // right without a group sends this word alone.
  w.I32(-1);
}

// Plug-in state n bytes from S when head and state fit the frame's room, else a count of 0.
void FxState(Writer& w) {
  const int32_t n = Args().C;
  // The 12 bytes are the three words written ahead of the state. With 100 bytes left, a state of
  // 88 bytes fits and one of 89 goes out as a count of 0, so the receiver still gets the head.
  const bool fits = n > 0 && Args().S != nullptr && 12 + n <= w.room - w.at;
  w.I32(Args().A);
  w.I32(Args().B);
  w.I32(fits ? n : 0);
  if (fits) w.Bytes(Args().S, n);
}

// The array references fix the dimensions at compile time, so groups and latches can share this
// layout and a table of another shape does not compile.
void GroupTable(Writer& w, const int32_t (&members)[GROUP_COUNT][GROUP_MEMBERS],
                const char (&names)[GROUP_COUNT][GROUP_NAME_CHARS]) {
  w.I32(GROUP_COUNT);
  w.I32(CHANNEL_COUNT);
  // Writes CHANNEL_COUNT words from each row, so GROUP_MEMBERS must not be smaller than that.
  for (int g = 0; g < GROUP_COUNT; ++g) w.Ints(members[g], CHANNEL_COUNT);
  for (int g = 0; g < GROUP_COUNT; ++g) w.Field(names[g], GROUP_NAME_CHARS);
}

// Returns false when the arguments do not allow a frame. Cases that only break are valid frames
// without a payload. Order and width of the fields are the format the remote decodes, so a change
// here needs the same change there.
bool BuildPayload(int32_t type, Writer& w, uint64_t socket) {
  const NetMessageArgs& a = Args();
  const NetSessionArgs& p = gNetSessionArgs;
  switch (type) {
    // ---- Session and files
    case NM_CLOSE_SESSION: w.I32(0); break;
    case NM_SAVE_SESSION:
    case NM_OPEN_SESSION: w.I32(a.A); w.Text(a.S2, 260); break;
    case NM_SAVE_TEMPLATE:
    case NM_OPEN_TEMPLATE: w.Text(a.S2, 260); break;
    case NM_CLEAR_TO_DEFAULT:
    case NM_CLEAR_LABELS: w.I32(a.A); break;
    // ---- Scenes
    case NM_ADD_SCENE:
      // The sender must supply the full 136 bytes; only a null pointer is caught here.
      if (a.S == nullptr) return false;
      w.Bytes(a.S, 136);
      break;
    case NM_DELETE_SCENE: w.I32(a.A); w.Text(a.S2, 260); break;
    case NM_CLEAR_SCENES: break;
    case NM_MOVE_SCENE: w.I32(a.A); w.I32(a.B); w.Text(a.S2, 260); break;
    // Sends mixer and channel of the selected channels, closed by -1. An empty selection is just
    // the -1, which still tells the remote that nothing is selected.
    case NM_SELECT_CHANNELS:
      for (int m = 0; m < MIXER_COUNT; ++m)
        for (int c = 0; c < CHANNEL_COUNT; ++c)
          if (gSelection[m][c] != 0) {
            w.I32(m);
            w.I32(c);
          }
      w.I32(-1);
      break;
    case NM_RENAME_SCENE: w.I32(a.A); w.Text(a.S2, 260); break;
    // ---- Engine and meters
    case NM_ENGINE_STOPPED: break;
    case NM_ENGINE_STARTED:
    case NM_CPU_LOAD: w.I32(a.A); break;
    case NM_CHANNEL_METER:
    case NM_AUX_METER: MeterWords(w, 9); break;  // 40256: the seven values of a channel meter
    case NM_DYNAMICS_METER: MeterWords(w, 3); break;  // 40260: mixer, meter, level
    case NM_CLEAR_CHANNEL_PEAKS:
    case NM_CLEAR_AUX_PEAKS:
    case NM_METER_RESET: MeterWords(w, 2); break;
    // ---- Console settings
    case NM_SET_METER_DECAY:
    case NM_SET_INPUT_METER_TAP:
    case NM_SET_OUTPUT_METER_TAP:
    case NM_SET_SOLO_MODE:
    case NM_SET_OUTPUT_SOLO_TAP:
    case NM_SET_LINK_TAP:
    case NM_SET_DITHER: w.I32(a.A); break;
    case NM_SET_PRE_FX_ROUTING:
    case NM_SET_DYN_ROUTING:
    case NM_SET_LABEL_COLOR: w.I32(a.A); w.I32(a.B); w.I32(a.C); break;
    case NM_SET_SOLO_LEVEL:
    case NM_SET_SOLO_BUS_DEVICE: w.I32(a.A); w.I32(a.B); break;
    case NM_SET_SOLO_CHASE: w.I32(a.A); w.I32(a.B); w.I32(a.C); w.I32(a.D); break;
    case NM_SET_CUSTOM_COLORS:
      for (int i = 0; i < CUSTOM_COLORS; ++i) w.I32(static_cast<int32_t>(gCustomColors[i]));
      break;
    // ---- Channels, labels, groups
    case NM_SET_PARAM: w.I32(a.A); w.I32(a.B); w.I32(a.C); w.I32(a.V); break;
    case NM_CLEAR_SOLOS: w.I32(a.A); break;
    case NM_SET_LABEL: {
      w.I32(a.A);
      w.I32(a.B);
      w.I32(a.C);
      w.Text(Text(), LABEL_CHARS);
      // The colour comes from the console's table, not from the arguments. A label outside that
      // table goes out with -1 as its colour instead of reading past the end.
      const bool inside = a.A >= 0 && a.A < LABEL_COLOR_MIXERS && a.B >= 0 && a.B < LABEL_COLOR_CHANNELS;
      w.I32(inside ? gLabelColors[a.A][a.B] : -1);
      break;
    }
    case NM_SET_MIXER_LABELS:
      if (!WriteMixerLabels(w, a.A)) return false;
      break;
    case NM_REDRAW_LABELS: break;
    case NM_SET_CHANNEL_ORDER:
      // The order in S is used when there is one, else the host's current order for that mixer.
      if (!WriteStripOrders(w, a.A, Words())) return false;
      break;
    case NM_SET_GROUP:
    case NM_SET_LATCH:
      w.I32(a.A);
      w.Ints(Words(), CHANNEL_COUNT);
      w.Text(a.S2, GROUP_NAME_CHARS);
      break;
    // ---- Plug-in effects
    case NM_FX_FUNCTION: w.I32(a.A); w.I32(a.B); w.I32(a.C); w.I32(a.V); break;
    case NM_FX_STATE:
    case NM_FX_STATE_REPLY:
    case NM_FX_DISPLAY_DATA: FxState(w); break;
    case NM_ADD_PRE_FX:
    case NM_ADD_POST_FX: w.I32(a.A); w.I32(a.B); w.I32(a.C); w.I32(a.D); w.I32(a.E); break;
    case NM_REMOVE_PRE_FX:
    case NM_REMOVE_POST_FX: w.I32(a.A); w.I32(a.B); w.I32(a.C); break;
    case NM_CLEAR_PRE_FX:
    case NM_CLEAR_POST_FX: w.I32(a.A); w.I32(a.B); break;
    case NM_MOVE_PRE_FX:
    case NM_MOVE_POST_FX: w.I32(a.A); w.I32(a.B); w.I32(a.C); w.I32(a.D); break;
    case NM_ADD_SOLO_FX: w.I32(a.A); w.I32(a.B); w.I32(a.C); w.I32(a.D); break;
    case NM_REMOVE_SOLO_FX: w.I32(a.A); w.I32(a.B); break;
    case NM_CLEAR_SOLO_FX: w.I32(a.A); break;
    case NM_MOVE_SOLO_FX: w.I32(a.A); w.I32(a.B); w.I32(a.C); break;
    // ---- Dialogue, rights and lists
    case NM_HELLO: {
      // OnHostHello reads these by position: the slot number at byte 0, the version at byte 4, the
      // nonce from byte 8 and the proof behind it. The version stands early so a remote of another
      // version can tell before it looks at the proof.
      w.I32(a.A);
      w.I32(NET_PROTOCOL_VERSION);
      // Appended after the defined fields: the host's challenge and its proof of the key.
      const int slot = FindSlotOfSocket(socket, 1);
      // Without a slot there are no nonces to prove anything with, so no hello is built.
      if (slot < 0) return false;
      const RemoteSlot& s = gRemoteSlots[slot];
      uint8_t proof[NET_PROOF_BYTES];
      // Covers both nonces and the remote's computer name. The remote computes the same from its
      // own nonce and name, so all three must be in the slot before the hello is sent.
      ComputeHostProof(s.remoteNonce, s.hostNonce, s.computerName, proof);
      w.Bytes(s.hostNonce, NET_NONCE_BYTES);
      w.Bytes(proof, NET_PROOF_BYTES);
      break;
    }
    case NM_MESSAGE_BOX: w.I32(a.A); w.I32(a.B); w.Text(Text(), 512); w.Text(a.S2, 128); break;
    case NM_REPLY_VALUE: w.I32(a.V); break;
    case NM_END_OF_LIST: break;
    case NM_USER_RIGHTS: w.I32(a.A); break;
    case NM_FX_CHOICE: w.I32(a.A); w.Text(a.S2, 260); break;
    case NM_FX_CHOICES_END: break;
    case NM_OUTPUT_DEVICE_NAME:
    case NM_INPUT_DEVICE_NAME: w.I32(a.A); w.Text(a.S2, 32); break;
    case NM_DRIVE_SHARE: w.I32(a.A); w.Text(a.S2, 64); break;
    case NM_ENGINE_FORMAT: w.I32(a.A); w.I32(a.B); w.I32(a.C); break;
    case NM_SLIPPED_BUFFERS: w.I32(a.A); w.I32(a.B); break;
    // Like NM_HELLO, this payload depends on the receiving socket, so a frame built for one remote
    // cannot be reused for another.
    case NM_SOLO_STATE: SoloState(w, socket); break;
    // ---- Full session and file transfer
    case NM_SESSION_FORMAT:
      // The sender must have 14 words behind S; just the pointer is checked.
      if (Words() == nullptr) return false;
      w.Ints(Words(), 14);
      break;
    case NM_SESSION_PARAMS:
      // P1 and P2 index the table below, so both are checked first. One frame carries one channel
      // of one mixer, and the sender steps through the pairs.
      if (p.P1 < 0 || p.P1 >= MIXER_COUNT || p.P2 < 0 || p.P2 >= CHANNEL_COUNT) return false;
      w.I32(p.P1);
      w.I32(p.P2);
      w.I32(PARAM_COUNT);
      w.Ints(gStoredParams[p.P1][p.P2], PARAM_COUNT);
      break;
    case NM_SESSION_LABELS:
      // The text labels of all mixers come first, then the colours of all mixers; the two are not
      // interleaved.
      for (int m = 0; m < MIXER_COUNT; ++m)
        for (int l = 0; l < LABEL_SLOTS; ++l) w.Text(gChannelLabels[m][l], LABEL_CHARS);
      for (int m = 0; m < MIXER_COUNT; ++m) w.Ints(gLabelColors[m], LABEL_COLOR_CHANNELS);
      break;
    case NM_SESSION_ORDER:
      for (int m = 0; m < MIXER_COUNT; ++m) w.Ints(gStripOrder[m], CHANNEL_COUNT);
      break;
    case NM_SESSION_FX_STATE: {
      w.I32(p.P1);
      // An index of -1 closes the list of states, and the frame ends after that word.
      if (p.P1 == -1) break;
      // An index outside the list of choices gets an empty name instead of a read past the table.
      const bool known = p.P1 >= 0 && p.P1 < gFxChoiceCount && p.P1 < FX_MAX_CHOICES;
      w.Field(known ? gFxChoiceNames[p.P1] : "", 128);
      // A state of 261888 bytes still goes out whole; one of 261889, a negative length or a null
      // pointer is sent as length 0, with no bytes after it.
      const int32_t n = a.C >= 0 && a.C < 261889 && a.S != nullptr ? a.C : 0;
      w.I32(n);
      w.Bytes(a.S, n);
      break;
    }
    case NM_SESSION_FX_PATCH:
      // As with the states, -1 alone closes the list; otherwise S must hold the six words of one
      // patch entry.
      if (p.P1 == -1) {
        w.I32(-1);
        break;
      }
      if (Words() == nullptr) return false;
      w.Ints(Words(), 6);
      break;
    case NM_SESSION_GROUPS: GroupTable(w, gGroups, gGroupNames); break;
    case NM_SESSION_LATCHES: GroupTable(w, gLatches, gLatchNames); break;
    case NM_SESSION_SIGNAL_FLOW:
      // The two flags of an input stand next to each other, so the frame holds SIGNAL_FLOW_INPUTS
      // pairs, not two tables in a row.
      for (int i = 0; i < SIGNAL_FLOW_INPUTS; ++i) {
        w.I32(gPreFxBeforeEqDyn[i]);
        w.I32(gDynBeforeEq[i]);
      }
      break;
    case NM_SESSION_SCENES:
      // P1 is the number of 176-byte records in this frame, at most 50, which makes 8800 bytes
      // behind the two leading words. With a count of 0, S may be null.
      if (p.P1 < 0 || p.P1 > 50 || (p.P1 > 0 && a.S == nullptr)) return false;
      w.I32(p.P1);
      w.I32(p.P2);
      w.Bytes(a.S, p.P1 * 176);
      break;
    case NM_SESSION_END: w.I32(a.A); w.Text(a.S2, 260); break;
    case NM_FILE_BEGIN: w.Text(a.S2, 260); break;
    case NM_FILE_DATA:
      // A frame carries at most 4096 bytes, so the sender has to cut a longer file into several.
      // An empty block needs no data pointer.
      if (a.A < 0 || a.A > 4096 || (a.A > 0 && a.S == nullptr)) return false;
      w.I32(a.A);
      w.Bytes(a.S, a.A);
      break;
    case NM_FILE_END: break;
    // A type listed in kHostTypes but without a case above ends here and is refused.
    default: return false;
  }
  return true;
}

// The gate in front of BuildPayload. A new type needs an entry here as well as a case there:
// without the entry BuildHostFrame refuses it before the switch is reached.
constexpr int32_t kHostTypes[] = {
    40100, 40102, 40104, 40106, 40108, 40140, 40142,                                     // session, files
    40122, 40124, 40126, 40128, 40130, 40132,                                            // scenes
    40200, 40202, 40250, 40252, 40254, 40256, 40258, 40260, 40262,                       // engine, meters
    40270, 40272, 40274, 40276, 40278, 40280, 40282, 40284, 40286, 40288, 40290, 40296,  // settings
    40298, 40728,
    40400, 40402, 40406, 40408, 40409, 40410, 40310, 40312,                              // channels
    40412, 40414, 40415, 40416, 40420, 40422, 40424, 40426, 40430, 40432, 40434, 40436,  // effects
    40440, 40442, 40444, 40446,
    40300, 40600, 40602, 40604, 40700, 40710, 40712, 40714, 40716, 40722, 40724, 40726,  // dialogue
    40730,
    40750, 40751, 40752, 40753, 40754, 40755, 40756, 40757, 40758, 40759, 40769,         // session
    40740, 40741, 40742,
};
// Catches an entry added or lost by accident. It checks the number of entries, not their values,
// and has to be changed along with the table.
static_assert(sizeof kHostTypes / sizeof kHostTypes[0] == 87, "every host-to-remote type has a layout");

}  // namespace

// Refuses a mixer out of range before writing, so the writer stays where it was.
bool WriteMixerLabels(NetWriter& w, int32_t mixer) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return false;
  w.I32(mixer);
  for (int l = 0; l < LABEL_SLOTS; ++l) w.Text(gChannelLabels[mixer][l], LABEL_CHARS);
  return true;
}

bool WriteStripOrders(NetWriter& w, int32_t mixer, const int32_t* order) {
  // Here -1 means the orders of all mixers in turn, taken from the host's table; a passed order is
  // then ignored.
  if (mixer < -1 || mixer >= MIXER_COUNT) return false;
  w.I32(mixer);
  if (mixer == -1)
    for (int m = 0; m < MIXER_COUNT; ++m) w.Ints(gStripOrder[m], CHANNEL_COUNT);
  else
    w.Ints(order != nullptr ? order : gStripOrder[mixer], CHANNEL_COUNT);
  return true;
}

bool HostTypeHasLayout(int32_t type) {
  for (int32_t t : kHostTypes)
    if (t == type) return true;
  return false;
}

// Returns the whole length with header, 0 for NM_FLUSH, which has no frame of its own, and -1 for
// a refusal. After -1 the buffer may hold part of a payload and must not be sent.
int32_t BuildHostFrame(int32_t type, uint8_t* out, int32_t room, uint64_t socket) {
  if (type == NM_FLUSH) return 0;
  if (out == nullptr || room < NET_FRAME_HEADER_BYTES || !HostTypeHasLayout(type)) return -1;
  // The writer starts behind the header with the room cut by the same amount, so w.at counts
  // payload bytes alone.
  Writer w{out + NET_FRAME_HEADER_BYTES, room - NET_FRAME_HEADER_BYTES};
  // Both results count: false stands for arguments that do not fit the type, while ok records a
  // failure during writing that BuildPayload itself does not report.
  if (!BuildPayload(type, w, socket) || !w.ok) return -1;
  // Written last because the payload length is not known earlier.
  NetWriter::Header(out, type, w.at);
  return NET_FRAME_HEADER_BYTES + w.at;
}
