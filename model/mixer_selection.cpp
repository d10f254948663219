// Mixer selection (popup, number keys, programmatic) within the user's rights, and the jumps
// of the hot channel to the first or next channel of a kind.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "views/views.h"

// Switches the current mixer and moves the hot channel. Popup choices and finished number-key
// sequences both end in SelectMixer, which applies the user's rights, changes gCurrentMixer and
// then refreshes what depends on it. gMixerKeyTens carries the key sequence from one press to the
// next. JumpToChannelKind saves the hot channel and scroll positions per kind, then passes its
// target to SelectHotChannel. The hot position is a strip, so it is translated through the mixer's
// strip order to find the channel.
int32_t gKindHotChannel[CHANNEL_KIND_COUNT] = {0, FIRST_RETURN, FIRST_OUTPUT};
int32_t gKindZoomScroll[CHANNEL_KIND_COUNT] = {4293, 4293, 4293};
int32_t gKindEpldScroll[CHANNEL_KIND_COUNT] = {4293, 4293, 4293};
int32_t gMixerKeyTens = -1;

namespace {
constexpr int ID_MIXER = 10000;
// Tens digits run only from 0 to 2, so 10 can share gMixerKeyTens as a state of its own.
constexpr int KEYS_AFTER_M = 10;
}  // namespace

int MixerAllowed(int mixer) {
  if (mixer < 0 || mixer >= MIXER_COUNT) return 0;
  // With the network off, the stored rights are ignored and every mixer is allowed.
  const int32_t r = gNetworkMode == NET_MODE_OFF ? UR_FOH : gOwnRights;
  if (r == UR_FOH || r == UR_MON_FOH) return 1;
  if (r == UR_MON) return mixer != MIXER_FOH;
  // Per-monitor rights have the same number as their mixer, so the value is compared directly.
  if (r >= UR_PER_MON_1 && r <= UR_PER_MON_1 + 23) return mixer == r;
  return 0;
}

void FormatMixerName(int mixer, char* out, int size) {
  if (size <= 0) return;
  if (mixer < 0 || mixer >= MIXER_COUNT) {
    out[0] = '\0';
    return;
  }
  // A monitor mixer is named after its first output's label. The precisions limit the result to 47
  // + 2 + 23 + 1 = 73 characters, which fits the callers' 96-byte buffers.
  const char* label = gChannelLabels[mixer][FIRST_OUTPUT];
  if (mixer != MIXER_FOH && label[0] != '\0')
    std::snprintf(out, static_cast<size_t>(size), "%.47s {%.23s}", MixerNames[mixer], label);
  else
    std::snprintf(out, static_cast<size_t>(size), "%.47s", MixerNames[mixer]);
}

void ShowMixerSelectMenu() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // Remembered before the popup opens, so that closing it without a choice can reactivate this
  // window.
  HWND previous = GetActiveWindow();
  HMENU menu = CreatePopupMenu();
  char name[96];
  for (int m = 0; m < MIXER_COUNT; ++m) {
    FormatMixerName(m, name, sizeof(name));
    UINT flags = MF_STRING;
    if (m == gCurrentMixer) flags |= MF_CHECKED;
    if (!MixerAllowed(m)) flags |= MF_GRAYED;
    AppendMenu(menu, flags, ID_MIXER + m, name);
    if (m == MIXER_FOH) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  }
  const int chosen = TrackModelPopup(menu, cursor.x + 10, cursor.y + 10, gMainWindow);
  if (chosen >= ID_MIXER && chosen < ID_MIXER + MIXER_COUNT) SelectMixer(chosen - ID_MIXER);
  else if (previous != nullptr) ActivateWindow(previous);
}

// The 25 mixers as a list notice; the mixers of the chosen tens digit (all after 'M') lit.
static void ShowMixerKeyList() {
  for (int m = 0; m < MIXER_COUNT && m < LIST_NOTICE_LINES; ++m) {
    char name[96];
    FormatMixerName(m, name, sizeof(name));
    std::snprintf(gListNoticeLines[m], LIST_NOTICE_LINE_CHARS, m == 0 ? "%.80s 00" : "%.80s", name);
    // Tens digit 1 lights mixers 10-19 and 2 lights 20-24; after 'M' all are lit.
    gListNoticeHighlight[m] = gMixerKeyTens == KEYS_AFTER_M || m / 10 == gMixerKeyTens ? 1 : 0;
  }
  SetNoticeText("Select Mixer By Number Keys\nPress {Esc} To Cancel\n", "");
  ShowListNotice(-1, -1, 360, 500);
}

void OnMixerNumberKey(int character) {
  if (gViewBusy) return;
  // Tested before the sequence state, so Escape cancels at any stage; the list is closed only if a
  // sequence had opened it.
  if (character == VK_ESCAPE) {
    if (gMixerKeyTens != -1) CloseListNotice();
    gMixerKeyTens = -1;
    return;
  }
  // A first digit is accepted with or without 'M' before it. Other keys are ignored here and leave
  // the state unchanged.
  if (gMixerKeyTens == -1 || gMixerKeyTens == KEYS_AFTER_M) {
    if (character == 'M' || character == 'm') {
      gMixerKeyTens = KEYS_AFTER_M;
      ShowMixerKeyList();
    } else if (character >= '0' && character <= '2') {
      gMixerKeyTens = character - '0';
      ShowMixerKeyList();
    }
    return;
  }
  // The key after a first digit is the units digit; any key ends the selection.
  const int tens = gMixerKeyTens;
  gMixerKeyTens = -1;
  CloseListNotice();
  if (character < '0' || character > '9') return;
  // '0' then '7' selects mixer 7; '2' then '7' makes 27, which the next test drops.
  const int mixer = 10 * tens + (character - '0');
  if (mixer < MIXER_COUNT) SelectMixer(mixer);
}

void SelectMixer(int mixer) {
  if (gViewBusy || mixer < 0 || mixer >= MIXER_COUNT) return;
  if (gNetworkMode != NET_MODE_OFF) {
    // Rights redirect a request rather than refuse it: monitor rights turn FOH into mixer 1, and
    // per-monitor rights lead to the user's own mixer. Only no access stops the change.
    if (gOwnRights == UR_MON && mixer == MIXER_FOH) mixer = 1;
    if (gOwnRights >= UR_PER_MON_1 && gOwnRights <= UR_PER_MON_1 + 23) mixer = gOwnRights;
    if (gOwnRights == UR_NO_ACCESS) return;
  }
  // Compared after the redirection, so a request that leads back to the current mixer does no
  // refresh.
  if (mixer == gCurrentMixer) return;
  if (gTouchSectionView.visible) HideTouchSectionWindow();
  const int old = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  // Read through the old mixer's order before the switch, because the same strip may hold another
  // channel in the new one.
  const int hot = gStripOrder[old][gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gHotStrip : 0];
  gCurrentMixer = mixer;
  RedrawCurrentMixerCaption();
  // Keeps the same channel hot: if channel 12 was at strip 3 and the new mixer has it at strip 12,
  // the hot strip must move.
  if (ChannelToStrip(mixer, hot) != gHotStrip) SelectHotChannel(hot, 0, VIEW_NONE);
  RefreshFullMixer(1, 1);
  RefreshZoomMixer(1, 1);
  RefreshTouchMixer(1, 1);
  if (gEpldView.visible) SetEpldMixerChannel(gStripOrder[mixer][gViewStrips[VN_EPLD].currentStrip % CHANNEL_COUNT]);
  if (gViewLinks[3] && gWideView.visible) SetWideMixerChannel(gStripOrder[mixer][gHotStrip]);
  RefreshMonFMixer(1);
  RefreshControllerStrips(-1, -1, 1);
  // Looked up again, since the hot strip may have moved above.
  const int nowHot = gStripOrder[mixer][gHotStrip];
  RefreshFxPatchLists(nowHot);
  NotifyFxHotChannel(nowHot);
  if (gSoloFollow) SoloFollowHotChannel(gHotStrip);
  // A default solo belongs to one mixer, so all solos are cleared before the new mixer's set is
  // engaged.
  if (gDefaultSoloCount != 0) {
    ClearAllSolos(1);
    EngageDefaultOutputSolo(mixer);
  }
  if (gNetworkMode == NET_MODE_REMOTE) {
    gNetArgs.A = mixer;
    SendToHost(NM_VIEW_MIXER_REQ);
  }
}

void JumpToChannelKind(int kind) {
  if (kind < CK_INPUT || kind > CK_OUTPUT) return;
  static constexpr int kFirst[CHANNEL_KIND_COUNT] = {0, FIRST_RETURN, FIRST_OUTPUT};
  static constexpr int kLast[CHANNEL_KIND_COUNT] = {FIRST_RETURN - 1, FIRST_OUTPUT - 1, CHANNEL_COUNT - 1};
  const int m = gCurrentMixer >= 0 && gCurrentMixer < MIXER_COUNT ? gCurrentMixer : 0;
  const int h = gStripOrder[m][gHotStrip >= 0 && gHotStrip < CHANNEL_COUNT ? gHotStrip : 0];
  const int hk = gChannelKind[h];
  // Saved before the target is chosen. With Alt and the same kind, the entry read back is
  // therefore the current channel.
  gKindHotChannel[hk] = h;
  gKindZoomScroll[hk] = gViewStrips[VN_ZOOM].scrollY;
  gKindEpldScroll[hk] = gViewStrips[VN_EPLD].scrollY;
  if (hk != kind) {
    // The saved scroll position returns only to a view that is unlocked and linked to the hot
    // channel.
    if (gViewStrips[VN_ZOOM].lock == 0 && gViewLinks[2]) gViewStrips[VN_ZOOM].scrollY = gKindZoomScroll[kind];
    if (gViewStrips[VN_EPLD].lock == 0 && gViewLinks[4]) gViewStrips[VN_EPLD].scrollY = gKindEpldScroll[kind];
  }
  int target = kFirst[kind];
  // Alt returns to the kind's remembered channel. Shift steps forward within the same kind; from
  // the last one, such as input 119, the target stays the first, 0.
  if (IsKeyDown(VK_MENU)) target = gKindHotChannel[kind];
  else if (IsKeyDown(VK_SHIFT) && hk == kind && h < kLast[kind]) target = h + 1;
  SelectHotChannel(target, 1, VIEW_NONE);
}
