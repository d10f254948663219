// Strip menus and label prompts: channel, aux-master and mixer labels (Shift one label, Ctrl a
// run strip after strip, Alt keeps an FOH or MON 1 label from the monitor mixers), the meter-peak
// menu, the solo-offset menu with the solo-offset chase channels, the mute-thru latch menu and
// the IOIH value menu. Every popup is built afresh and tracked at the cursor, owned by the hit
// view.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// When set, it is called instead of the prompt window. It gets the caption and the preloaded text,
// edits the text in place within maxLength characters, and returns PR_ACCEPTED to have it stored.
int (*gLabelPromptHook)(const char* caption, char* text, int maxLength) = nullptr;

namespace {
constexpr int kLabelMax = LABEL_CHARS - 1;  // 23 characters and the NUL

// Guards the direct indexing of gChannelParams; menus call it before they read the current value.
bool Valid(int mixer, int channel, int param) {
  return mixer >= 0 && mixer < MIXER_COUNT && channel >= 0 && channel < CHANNEL_COUNT && param >= 0 &&
         param < PARAM_COUNT;
}

// Also redraws the parameters linked to the hit control, -1 meaning no link. The links come from
// gCurrentControl, even when strip is another member of the gang.
void RedrawRow(int strip, int param) {
  RedrawParamInAllViews(strip, param);
  if (gCurrentControl.linkedParamA != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamA);
  if (gCurrentControl.linkedParamB != -1) RedrawParamInAllViews(strip, gCurrentControl.linkedParamB);
}

// The prompt's rectangle, 400 x 80 pixels below and right of a screen point, on the screen.
RECT PromptRect(int x, int y) {
  RECT r{x + 10, y + 10, x + 410, y + 90};
  // An edge is moved back only when the screen size is known. With x at 100 the box spans 110 to
  // 510; on a screen 500 wide it becomes 100 to 500, keeping its width of 400.
  if (gScreenHeight > 0 && r.bottom > gScreenHeight) {
    r.bottom = gScreenHeight;
    r.top = gScreenHeight - 80;
  }
  if (gScreenWidth > 0 && r.right > gScreenWidth) {
    r.right = gScreenWidth;
    r.left = gScreenWidth - 400;
  }
  return r;
}

// Asks for a label preloaded with `current`; true with the answer in gPromptText.
bool AskLabel(const RECT& rect, const char* current) {
  // Copies the old label into the shared prompt buffer, so a cancelled prompt leaves
  // gChannelLabels untouched.
  std::snprintf(gPromptText, LABEL_CHARS, "%s", current);
  gNoticeText[0] = '\0';
  if (gLabelPromptHook != nullptr) return gLabelPromptHook(gNoticeCaption, gPromptText, kLabelMax) == PR_ACCEPTED;
  return PromptForText(&rect, gMainWindow, kLabelMax, 0) == PR_ACCEPTED;
}

// Clears the whole slot, then copies at most kLabelMax characters, so the last byte stays NUL and
// no tail of a longer old label remains. Because of the clearing, text must not point into the
// slot being written.
void StoreLabel(int mixer, int slot, const char* text) {
  char* label = gChannelLabels[mixer][slot];
  std::memset(label, 0, LABEL_CHARS);
  std::memcpy(label, text, strnlen(text, kLabelMax));
}

// Sends the label now stored, so StoreLabel has to come first. Channel and offset travel
// separately, and the text is taken from slot channel + offset. A channel beyond the colour table
// sends -1 as its colour.
void SendLabel(int mixer, int channel, int offset) {
  gNetArgs.A = mixer;
  gNetArgs.B = channel;
  gNetArgs.C = offset;
  gNetArgs.V = channel < LABEL_COLOR_CHANNELS ? gLabelColors[mixer][channel] : -1;
  gNetArgs.S = gChannelLabels[mixer][channel + offset];
  // A remote asks the host, except while it is applying a change that came from the host, which
  // would otherwise be sent straight back.
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) SendToHost(NM_SET_LABEL_REQ);
  else if (gNetworkMode == NET_MODE_HOST) SendToRemotes(NM_SET_LABEL, 0, NET_DEST_ALL, 0);
}

// Titles of the views that show the current MON mixer's output-1 label.
void RedrawViewTitles() { DrawFullMixerTitle(1); }

// Label cells of every view, and the name strips of the views that print labels there.
void RedrawLabelsEverywhere() {
  // The Full view is in the first list but not in the second, so it gets its label cells alone. In
  // the other views the name strip is drawn before InvertSelectedStrips, so that the inversion is
  // applied to the fresh strip.
  for (int view : {VN_FULL, VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_MONF}) RedrawViewLabels(view);
  for (int view : {VN_ZOOM, VN_EPLD, VN_WIDE, VN_TOUCH, VN_TOUCH_SECTION, VN_MONF}) {
    DrawViewNameStrip(view);
    InvertSelectedStrips(view);
  }
  // The FX pre and post windows' captions name the hot channel by its label.
  for (HWND w : {gFxPrePatchesWindow, gFxPostPatchesWindow})
    if (w != nullptr && IsWindowVisible(w)) InvalidateRect(w, nullptr, FALSE);
}

// The screen x of a strip column's left edge in a view.
int ColumnScreenX(const MixerViewState& v, int column) {
  // The column counts from the first visible strip: column 3 with strips 50 wide starts at client
  // x 150, which is then moved to screen coordinates. Without a window the client value is
  // returned as it is.
  POINT p{column * v.stripWidth, 0};
  if (v.window != nullptr) ClientToScreen(v.window, &p);
  return p.x;
}

struct Modifiers {
  int shift, ctrl, alt;
};
// Shift wins over Ctrl: with both held ctrl reads as 0, so the prompts ask for one label and do
// not start a run.
Modifiers ReadModifiers() {
  Modifiers m{};
  m.alt = IsKeyDown(VK_MENU);
  m.shift = IsKeyDown(VK_SHIFT);
  m.ctrl = m.shift ? 0 : IsKeyDown(VK_CONTROL);
  return m;
}
}  // namespace

// Called once after a prompt or a whole run, not after each label; SendLabel has already passed on
// the texts by then.
void SendRedrawLabels() {
  if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) SendToHost(NM_REDRAW_LABELS_REQ);
  else if (gNetworkMode == NET_MODE_HOST && gNetConnected) SendToRemotes(NM_REDRAW_LABELS, 0, NET_DEST_ALL, 0);
}

// ============================================================================================
// Label prompts
// ============================================================================================
void PromptChannelLabel() {
  // Read once at the click and kept for the run, so releasing Ctrl or Alt while typing a label
  // does not change what happens to it.
  const Modifiers keys = ReadModifiers();
  // A plain click is not for the label: the flag makes the control walk report it as unused.
  if (!keys.shift && !keys.ctrl) {
    gClickNotConsumed = 1;
    return;
  }
  const int mixer = gEditMixer;
  int channel = gEditChannel;
  int kind = gCurrentControl.kind;
  // A row whose maxValue is 30 edits the label stored 30 slots after the channel's own, which for
  // a return is the aux master's. The bound check below therefore covers channel + offset.
  const int offset = gCurrentControl.maxValue == 30 ? 30 : 0;
  if (mixer < 0 || mixer >= MIXER_COUNT || channel < 0 || channel + offset >= LABEL_SLOTS) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  int promptX = cursor.x;
  ClearTouchPanelLatches();
  ClearTouchPanelLrgLatches();
  // Remembers that at least one label was accepted, so that a run cancelled at its third prompt
  // still sends the redraw for the first two.
  bool stored = false;
  for (;;) {
    const RECT rect = PromptRect(promptX, cursor.y);
    // The caption follows kind, which changes as a run moves on. Numbers count from 1 within a
    // kind: channel 0 is input 1, channel 120 is return or aux master 1, and channel 126 is output
    // 1.
    if (kind == CK_INPUT)
      std::snprintf(gNoticeCaption, sizeof gNoticeCaption, "Enter Input Chan %u Label...", channel + 1u);
    else if (kind == CK_RETURN && offset != 0)
      std::snprintf(gNoticeCaption, sizeof gNoticeCaption, "Enter Aux Master %u Label...", channel - 119u);
    else if (kind == CK_RETURN)
      std::snprintf(gNoticeCaption, sizeof gNoticeCaption, "Enter Rtn Chan %u Label...", channel - 119u);
    else
      std::snprintf(gNoticeCaption, sizeof gNoticeCaption, "Enter Out Chan %u Label...", channel - 125u);
    // Declining a prompt ends the run; labels accepted earlier in it are kept.
    if (!AskLabel(rect, gChannelLabels[mixer][channel + offset])) break;
    UpdateAllWindows();
    // Stored before anything is copied, redrawn or sent, since those steps read gChannelLabels.
    // The copy that follows starts at mixer 1, so an edit on MON 1 reaches the later mixers but
    // leaves FOH alone.
    StoreLabel(mixer, channel + offset, gPromptText);
    stored = true;
    // FOH and MON 1 labels of inputs, returns and aux masters are shared by the monitor mixers.
    if ((mixer == 0 || mixer == 1) && kind != CK_OUTPUT && !keys.alt)
      for (int m = 1; m < MIXER_COUNT; ++m)
        if (m != mixer) StoreLabel(m, channel + offset, gChannelLabels[mixer][channel + offset]);
    if (kind == CK_OUTPUT) RedrawViewTitles();
    RedrawLabelsEverywhere();
    // The first output's label doubles as the mixer's name, the same slot that PromptMixerLabel
    // edits.
    if (mixer != 0 && channel == FIRST_OUTPUT) RedrawCurrentMixerCaption();
    const int s = ChannelToStrip(mixer, channel);
    RefreshControllerStrips(s, s, 0);
    gSessionModified = 1;
    SendLabel(mixer, channel, offset);
    if (!keys.ctrl) break;
    // A run: the next strip to the right of the hit view, until the hot strip stops moving.
    if (gHitView == nullptr || gHitView != gFullView.window) break;
    // Kept to notice the end of the row: if the step leaves the hot strip where it was, going on
    // would ask for the same label again.
    const int before = gHotStrip;
    StepFullMixerHotStrip(1, 0);
    if (gHotStrip == before || gHotStrip < 0 || gHotStrip >= CHANNEL_COUNT) break;
    // The hot strip is a position on screen; gStripOrder turns it into the channel shown there for
    // this mixer.
    channel = gStripOrder[mixer][gHotStrip];
    if (channel < 0 || channel >= CHANNEL_COUNT) break;
    kind = gChannelKind[channel];
    // An aux-master run stays within the returns, because the slot 30 further on is an aux label
    // for those channels alone. A run over plain labels passes from one kind to the next.
    if (offset == 30 && kind != CK_RETURN) break;
    // Moves the edit context along with the run, so that after it the context names the last strip
    // prompted for and not the one clicked.
    gEditChannel = channel;
    gEditStrip = gHotStrip;
    gEditKind = kind;
    // The box follows the strip sideways but keeps the height of the original click.
    promptX = ColumnScreenX(gFullView, gHotStrip - gFullView.firstStrip);
  }
  if (stored) SendRedrawLabels();
}

// Works like PromptChannelLabel with the roles turned: the strips are mixers, and the text edited
// is the label of each mixer's first output.
void PromptMixerLabel() {
  const Modifiers keys = ReadModifiers();
  if (!keys.shift && !keys.ctrl) {
    gClickNotConsumed = 1;
    return;
  }
  int mixer = gEditMixer;
  if (mixer < 0 || mixer >= MIXER_COUNT) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  int promptX = cursor.x;
  ClearTouchPanelLatches();
  ClearTouchPanelLrgLatches();
  bool stored = false;
  for (;;) {
    const RECT rect = PromptRect(promptX, cursor.y);
    std::snprintf(gNoticeCaption, sizeof gNoticeCaption, "Enter Mixer %02u Label...", static_cast<unsigned>(mixer));
    if (!AskLabel(rect, gChannelLabels[mixer][FIRST_OUTPUT])) break;
    UpdateAllWindows();
    StoreLabel(mixer, FIRST_OUTPUT, gPromptText);
    stored = true;
    RedrawViewTitles();
    RedrawLabelsEverywhere();
    // The caption and the controller strips are refreshed for the current mixer alone; labels of
    // other mixers can change without touching them.
    if (mixer == gCurrentMixer) {
      // The main window's caption shows the current mixer's label too.
      RedrawCurrentMixerCaption();
      const int s = ChannelToStrip(mixer, FIRST_OUTPUT);
      RefreshControllerStrips(s, s, 0);
    }
    gSessionModified = 1;
    SendLabel(mixer, FIRST_OUTPUT, 0);
    // A run goes on in the Monitor F view alone, where the next strip to the right is the next
    // mixer. With Shift, or in another view, one label is the end of it.
    if (!keys.ctrl || gHitView == nullptr || gHitView != gMonFView.window) break;
    const int before = gMonFHotMixer;
    StepMonFMixerHotStrip(1, 0);
    // An unmoved hot mixer means the last one was reached. The range check protects the label
    // index used at the top of the loop.
    if (gMonFHotMixer == before || gMonFHotMixer < 0 || gMonFHotMixer >= MIXER_COUNT) break;
    mixer = gMonFHotMixer;
    gEditMixer = mixer;
    // The mixer number serves as strip position here, so subtracting the first visible strip gives
    // its column.
    promptX = ColumnScreenX(gMonFView, mixer - gMonFView.firstStrip);
  }
  if (stored) SendRedrawLabels();
}

// ============================================================================================
// Meter peaks
// ============================================================================================
namespace {
// Clears both the clip mark and the meter itself; callers hold gDisplayLock.
void ClearChannelPeaks(int mixer, int channel) {
  ClearMeterClip(mixer, channel);
  ResetChannelMeter(mixer, channel);
}
// The aux counterpart, where meter is an index counted from AUX_METER_BASE and not a channel
// number.
void ClearAuxPeaks(int mixer, int meter) {
  ClearMeterClip(mixer, meter);
  ResetAuxMasterMeter(mixer, meter);
}
}  // namespace

void ShowMeterPeakMenu() {
  // No menu while a drag is under way.
  if (gDragState.mode != 0) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenu(menu, MF_STRING, 10000, "Clear Current Meter Peaks");
  AppendMenu(menu, MF_STRING, 10001, "Clear All Meter Peaks");
  POINT p{};
  GetCursorPos(&p);
  const int chosen = TrackModelPopup(menu, p.x, p.y, gHitView);
  // Checked before gChannelKind is indexed. Dismissing the menu gives neither of the two ids and
  // ends here as well.
  const int mixer = gEditMixer, channel = gEditChannel;
  if ((chosen != 10000 && chosen != 10001) || mixer < 0 || mixer >= MIXER_COUNT || channel < 0 ||
      channel >= CHANNEL_COUNT)
    return;
  const bool auxRow = gCurrentControl.kind == CK_RETURN && gCurrentControl.param == CP_AUXM_METER_PEAKS;
  const bool isReturn = gChannelKind[channel] == CK_RETURN;
  // The first return maps to AUX_METER_BASE and the third to AUX_METER_BASE + 2. For other
  // channels the value has no meaning, and the branches below use it for returns only.
  const int auxMeter = AUX_METER_BASE + channel - FIRST_RETURN;
  // Taken after the menu has closed, so the lock is not held while the user is choosing, and kept
  // over the whole loop so that the peaks are cleared in one go.
  EnterCriticalSection(&gDisplayLock);
  if (chosen == 10000) {
    if (auxRow) ClearAuxPeaks(mixer, auxMeter);
    else ClearChannelPeaks(mixer, channel);
  } else if (gHitView != nullptr && gHitView == gMonFView.window) {
    // The strips of the Monitor F view are the mixers of one channel.
    for (int m = 0; m < MIXER_COUNT; ++m) ClearChannelPeaks(m, channel);
    if (isReturn)
      for (int m = 0; m < MIXER_COUNT; ++m) ClearAuxPeaks(m, auxMeter);
  } else {
    // In the other views the strips are the channels of one mixer, so "all" means that mixer's
    // channels and its aux meters; other mixers keep their peaks.
    for (int c = 0; c < CHANNEL_COUNT; ++c) ClearChannelPeaks(mixer, c);
    for (int a = 0; a < RETURN_COUNT; ++a) ClearAuxPeaks(mixer, AUX_METER_BASE + a);
  }
  LeaveCriticalSection(&gDisplayLock);
}

// ============================================================================================
// Solo offsets and the solo-offset chase channels
// ============================================================================================
void ShowSoloOffsetMenu() {
  // The menu is not offered while the solo mode is SOLO_IN_PLACE.
  if (gSoloMode == SOLO_IN_PLACE) return;
  // A local copy, so the choice is applied to the row that was clicked even if gCurrentControl
  // changes while the menu is open.
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!Valid(mixer, channel, row.param)) return;
  int32_t current = gChannelParams[mixer][channel][row.param];
  // A stored 0 is shown as 320, the menu's default item; the stored value itself is not changed by
  // opening the menu.
  if (current == 0) current = 320;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  int rows = 0;
  int start = 200;
  // Outputs get two extra items at the top, and the value list starts two steps later to make up
  // for them: 200 to 398 in steps of 2 is 100 items, and 204 to 398 is 98 plus the 2. Both fill
  // five columns of 20.
  if (channel >= gFirstOutput) {
    const bool foh = gSoloChaseOutput[0][0] == mixer && gSoloChaseOutput[0][1] == channel;
    const bool mon = gSoloChaseOutput[1][0] == mixer && gSoloChaseOutput[1][1] == channel;
    AppendMenu(menu, MF_STRING | (foh ? MF_CHECKED : 0u), 11000, "Use As Master FOH Solo Offset Chase Chan");
    AppendMenu(menu, MF_STRING | (mon ? MF_CHECKED : 0u), 11001, "Use As Master MON Solo Offset Chase Chan");
    rows = 2;
    start = 204;
  }
  for (int v = start; v <= 398; v += 2) {
    char text[GAIN_TEXT_CHARS + 8];
    std::snprintf(text, sizeof text, "%s db", gGainText[v]);
    UINT flags = MF_STRING | (v == current ? MF_CHECKED : 0u);
    // The item that would be the 21st of a column starts a new one instead. The two chase items
    // are already counted in rows.
    if (rows == 20) {
      flags |= MF_MENUBARBREAK;
      rows = 0;
    }
    ++rows;
    AppendMenu(menu, flags, 10000 + v, text);
  }
  // FALSE makes 10320 a command id, that is value 320, and not a position in the menu.
  SetMenuDefaultItem(menu, 10320, FALSE);
  POINT p{};
  GetCursorPos(&p);
  const int chosen = TrackModelPopup(menu, p.x, p.y, gHitView);
  if (chosen == 11000 || chosen == 11001) {
    // Id 11000 selects entry 0, the FOH master, and 11001 entry 1, the MON master. Choosing the
    // output that already holds the role clears it to -1, -1.
    int32_t* master = gSoloChaseOutput[chosen - 11000];
    if (master[0] == mixer && master[1] == channel) master[0] = master[1] = -1;
    else {
      master[0] = mixer;
      master[1] = channel;
    }
    // Both pairs are copied to the preferences and sent over the network whichever of them
    // changed, so the receiver gets the complete state.
    gPrefs.fohSoloOffsetMixer = gSoloChaseOutput[0][0];
    gPrefs.fohSoloOffsetChannel = gSoloChaseOutput[0][1];
    gPrefs.monSoloOffsetMixer = gSoloChaseOutput[1][0];
    gPrefs.monSoloOffsetChannel = gSoloChaseOutput[1][1];
    UpdateSoloMasterOffsetMenus();
    gNetArgs.A = gSoloChaseOutput[0][0];
    gNetArgs.B = gSoloChaseOutput[0][1];
    gNetArgs.C = gSoloChaseOutput[1][0];
    gNetArgs.D = gSoloChaseOutput[1][1];
    if (gNetworkMode == NET_MODE_REMOTE && !gApplyingHostChange) SendToHost(NM_SET_SOLO_CHASE_REQ);
    else if (gNetworkMode == NET_MODE_HOST && gNetConnected) SendToRemotes(NM_SET_SOLO_CHASE, 0, NET_DEST_ALL, 0);
    gSessionModified = 1;
    return;
  }
  // Also catches a dismissed menu. Value ids are 10000 plus the value, so 10320 stands for 320.
  if (chosen < 10000 + start || chosen > 10398) return;
  const int32_t value = chosen - 10000;
  // The ramp is cancelled before the value is set, as one still running could move the parameter
  // away from the choice.
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, value, 0);
  gSessionModified = 1;
  // The list holds strip positions and ends at -1 or after CHANNEL_COUNT entries. The clicked
  // strip was handled above and is skipped; the others are turned into channels through
  // gStripOrder.
  for (int i = 0; i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
    const int position = gGangList[i];
    if (position == gEditStrip || position < 0 || position >= CHANNEL_COUNT) continue;
    const int member = gStripOrder[mixer][position];
    if (member < 0 || member >= CHANNEL_COUNT) continue;
    CancelSceneRamp(mixer, member, row.param);
    SetChannelParam(mixer, member, row.param, value, 0);
  }
}

// ============================================================================================
// Mute-thru latch
// ============================================================================================
void ToggleMuteThruLatch() {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  // The latch is offered on mixers 0 and 1 alone; Valid takes care of a negative mixer.
  if (mixer > 1 || !Valid(mixer, channel, row.param)) return;
  const int32_t latch = gChannelParams[mixer][channel][row.param];
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING | (latch != 0 ? MF_CHECKED : 0u), 10001, "Mute-Thru Monitors Latch");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  POINT p{};
  GetCursorPos(&p);
  // Any result but the one item, a dismissal included, leaves the latch as it was.
  if (TrackModelPopup(menu, p.x, p.y, gHitView) != 10001) return;
  // The new value comes from the clicked strip and is given to the gang as it is. Members are not
  // toggled one by one, so a gang with mixed latches ends up in one state.
  const int32_t value = latch != 0 ? 0 : 1;
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, value, 0);
  RedrawRow(gEditStrip, row.param);
  gSessionModified = 1;
  for (int i = 0; i < CHANNEL_COUNT && gGangList[i] != -1; ++i) {
    const int position = gGangList[i];
    if (position == gEditStrip || position < 0 || position >= CHANNEL_COUNT) continue;
    const int member = gStripOrder[mixer][position];
    if (member < 0 || member >= CHANNEL_COUNT) continue;
    // The clicked row's parameter cannot be reused for the gang: the latch parameter is looked up
    // for each member's own channel.
    const int param = MuteThruParamOf(member);
    CancelSceneRamp(mixer, member, param);
    SetChannelParam(mixer, member, param, value, 0);
    RedrawRow(position, param);
  }
}

// ============================================================================================
// IOIH value menu (values of FOH)
// ============================================================================================
void ShowIoihValueMenu() {
  const ControlRow row = gCurrentControl;
  const int channel = gEditChannel;
  // Mixer 0 is fixed here whatever the edit mixer is. A row with an empty range is refused, which
  // leaves at least one menu item.
  if (!Valid(0, channel, row.param) || channel >= IOIH_CHANNELS || row.maxValue < row.minValue) return;
  const int32_t current = gChannelParams[0][channel][row.param];
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  int rows = 0;
  for (int v = row.minValue; v <= row.maxValue; ++v) {
    // A value without a name is shown as its number. The small buffer can be reused on each pass
    // because AppendMenu copies the text of a string item.
    const char* text = ValueNameAt(row.valueNames, v);
    char fallback[16];
    if (text == nullptr) {
      std::snprintf(fallback, sizeof fallback, "%d", v);
      text = fallback;
    }
    UINT flags = MF_STRING | (v == current ? MF_CHECKED : 0u);
    // Columns hold 32 items; the next one opens a new column.
    if (rows == 32) {
      flags |= MF_MENUBARBREAK;
      rows = 0;
    }
    ++rows;
    // Ids count from the bottom of the range, which keeps them at 12000 or above even for negative
    // values. With a minimum of -5, value -2 gets 12003, and the choice is turned back as -5 + 3.
    AppendMenu(menu, flags, 12000 + (v - row.minValue), text);
  }
  // TRUE selects by position. That works because the menu has one item for each value and no
  // separators, so the position is the value less the minimum.
  if (row.defaultValue >= row.minValue && row.defaultValue <= row.maxValue)
    SetMenuDefaultItem(menu, static_cast<UINT>(row.defaultValue - row.minValue), TRUE);
  // Starts from the position kept in gDragState, which is relative to the hit view and has to be
  // converted to screen coordinates for the popup.
  POINT p{gDragState.cursorX, gDragState.cursorY};
  if (gHitView != nullptr) ClientToScreen(gHitView, &p);
  const int chosen = TrackModelPopup(menu, p.x, p.y, gHitView);
  if (chosen < 12000 || chosen > 12000 + (row.maxValue - row.minValue)) return;
  const int32_t value = row.minValue + (chosen - 12000);
  // Choosing the current value does nothing at all: the gang is not brought into line and the
  // session is not marked as modified.
  if (value == current) return;
  // One channel's whole change: cancel the ramp, set the value, redraw it with its linked
  // parameters, then post it to the control output. The clicked channel and the gang members go
  // through the same steps.
  auto apply = [&](int c) {
    CancelSceneRamp(0, c, row.param);
    SetChannelParam(0, c, row.param, value, 0);
    RedrawIoihParam(c, row.param);
    if (row.linkedParamA != -1) RedrawIoihParam(c, row.linkedParamA);
    if (row.linkedParamB != -1) RedrawIoihParam(c, row.linkedParamB);
    PostControlOut(0, c, row.param, value);
  };
  apply(channel);
  gSessionModified = 1;
  // Unlike gGangList, this list holds channel numbers, so they are used without gStripOrder. The
  // clicked channel is skipped because it has been done already.
  for (int i = 0; i < IOIH_CHANNELS && gIoihGangList[i] != -1; ++i) {
    const int c = gIoihGangList[i];
    if (c != channel && c >= 0 && c < IOIH_CHANNELS) apply(c);
  }
}
