// Session changes that arrive from the other console, checked whole before anything is stored:
// a host applies them for a remote's request, a remote for its host's message.
#include <cstdio>
#include <cstring>

#include "app/skin/skin.h"
#include "links/net_codec.h"
#include "links/net_host.h"
#include "model/model.h"
#include "prefs/prefs.h"

namespace {
// Each Store function tests the indices and values it uses and returns false with the model
// untouched, or writes the global tables and returns true. StorePeerMixerLabels and
// StorePeerOrders also refresh the views on screen; the label and group functions leave that to
// their caller. Payloads come without a length, so their size must be checked before the call.
bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// CHANNEL_COUNT entries in range without a repeat must name every channel once. The range test
// comes first because the entry then indexes seen.
bool IsPermutation(const int32_t* order) {
  bool seen[CHANNEL_COUNT] = {};
  for (int p = 0; p < CHANNEL_COUNT; ++p) {
    if (!InRange(order[p], 0, CHANNEL_COUNT - 1) || seen[order[p]]) return false;
    seen[order[p]] = true;
  }
  return true;
}
}  // namespace

bool StorePeerLabel(int32_t mixer, int32_t channel, int32_t offset, const char* text, int32_t colour) {
  if (!InRange(mixer, 0, MIXER_COUNT - 1) || !InRange(channel, 0, CHANNEL_COUNT - 1) ||
      !InRange(offset, 0, LABEL_SLOTS - 1) || channel + offset >= LABEL_SLOTS || CheckedLabelColor(colour) != colour)
    return false;
  // With 150 channels and 156 slots, channel 149 takes offsets up to 6, which gives slot 155.
  const int slotIndex = channel + offset;
  auto store = [&](int m) { std::snprintf(gChannelLabels[m][slotIndex], LABEL_CHARS, "%.23s", text); };
  store(mixer);
  // A front-of-house label of a channel that is not an output goes to every mixer; the colour
  // below stays with the named one.
  if (mixer == MIXER_FOH && gChannelKind[channel] != CK_OUTPUT)
    for (int m = 1; m < MIXER_COUNT; ++m) store(m);
  gLabelColors[mixer][channel] = colour;
  return true;
}

bool StorePeerMixerLabels(int32_t mixer, const char* texts) {
  if (!InRange(mixer, 0, MIXER_COUNT - 1)) return false;
  for (int l = 0; l < LABEL_SLOTS; ++l) {
    std::snprintf(gChannelLabels[mixer][l], LABEL_CHARS, "%.23s", texts);
    // The step uses the sent length, so a text cut to 23 characters does not shift the next label.
    texts += std::strlen(texts) + 1;
  }
  if (mixer == gCurrentMixer) RedrawLabelsEverywhere();
  return true;
}

bool StorePeerOrders(int32_t mixer, const uint8_t* words) {
  if (!InRange(mixer, -1, MIXER_COUNT - 1)) return false;
  const int first = mixer == -1 ? 0 : mixer, last = mixer == -1 ? MIXER_COUNT - 1 : mixer;
  static int32_t orders[MIXER_COUNT][CHANNEL_COUNT];
  for (int m = first, row = 0; m <= last; ++m, ++row) {
    // row counts from the payload's start: mixer 3 sent alone begins at word 0, but at word 450
    // when all are sent.
    for (int p = 0; p < CHANNEL_COUNT; ++p) orders[m][p] = NetWord(words, row * CHANNEL_COUNT + p);
    if (!IsPermutation(orders[m])) return false;  // every order is checked before any is taken
  }
  for (int m = first; m <= last; ++m) std::memcpy(gStripOrder[m], orders[m], sizeof orders[m]);
  if (mixer == -1 || mixer == gCurrentMixer) {
    RefreshViewsAfterOrderChange();
    RefreshControllerStrips(-1, -1, 1);
  }
  return true;
}

bool StorePeerGroup(bool latch, const uint8_t* payload) {
  const int32_t index = NetWord(payload, 0);
  if (!InRange(index, 0, GROUP_COUNT - 1)) return false;
  int32_t members[CHANNEL_COUNT];
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    members[c] = NetWord(payload, 1 + c);
    if (!InRange(members[c], 0, latch ? 2 : 1)) return false;
  }
  int32_t(&row)[GROUP_MEMBERS] = latch ? gLatches[index] : gGroups[index];
  std::memcpy(row, members, sizeof members);
  char(&name)[GROUP_NAME_CHARS] = latch ? gLatchNames[index] : gGroupNames[index];
  // The name follows the index and the member words, at byte 4 * 151 = 604.
  std::snprintf(name, sizeof name, "%s", reinterpret_cast<const char*>(payload + 4 * (1 + CHANNEL_COUNT)));
  return true;
}
