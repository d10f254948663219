// What a plug-in library shows besides its effect's controls:
//   - the editor's popup menu, the About window and short-lived notices
//   - the channel list and its labels
//   - latch buttons, gradients, moving the borderless editor by its face
//   - pumping and flushing the UI thread's messages while the library waits
#include <cstdio>
#include <cstring>

#include "plugin_framework.h"

#ifndef LBS_WANTKEYBOARDINPUT
// Headers that lack this list box style get it here with its standard Windows value; the channel
// list is created with it.
#define LBS_WANTKEYBOARDINPUT 0x0400L
#endif

namespace {

constexpr int32_t CHANNEL_LIST_ID = 5030;
// One entry per instance and one more for "Auto Tracking", which holds position 0.
constexpr int32_t CHANNEL_LIST_ENTRIES = PLUGIN_INSTANCES + 1;

// MessageWindowProc serves several kinds of window, and PaintMessageWindow tells them apart by
// comparing with these handles. A handle therefore has to be stored before its window is first
// painted.
HWND gNoticeWindow = nullptr;
char gNoticeText[512] = "";
HWND gAboutWindow = nullptr;
HWND gChannelListWindow = nullptr;
// Instance index for each list position, or -1. Position 0 stays -1 because "Auto Tracking"
// belongs to no instance.
int32_t gChannelListMap[CHANNEL_LIST_ENTRIES];
// The pressed button that ReleaseLatchButton has to paint over: where it is, the picture of its
// normal state and the window holding the capture.
RECT gLatchRect = {0, 0, 0, 0};
HBITMAP gLatchFace = nullptr;
HWND gLatchWindow = nullptr;

HFONT UiFont() { return gHostUiFont != nullptr ? gHostUiFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void PaintMessageWindow(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillGradientRect(dc, client, client.bottom, 240, 240, 240);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x000000);
  HGDIOBJ oldFont = SelectObject(dc, UiFont());
  if (hwnd == gAboutWindow) {
    char text[256];
    std::snprintf(text, sizeof text, "%s\nVersion 1.0\n\n%s", gEditorInfo.aboutTitle,
                  "A native effect of the KUV64 console");
    RECT r = {client.left, client.top + 10, client.right, client.bottom};
    DrawText(dc, text, -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  } else if (hwnd == gNoticeWindow) {
    RECT r = {client.left + 6, client.top + 6, client.right - 6, client.bottom - 6};
    DrawText(dc, gNoticeText, -1, &r, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

// Only presses count. The release of the click that opened the window passes through
// ShowAboutWindow's loop without ending it.
bool IsDismissingInput(UINT msg) {
  return msg == WM_NCLBUTTONDOWN || msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN;
}

// Centres on the editor, or on the whole screen when there is none. For an editor from x 100 to
// 700, a width of 300 gives 100 + (600 - 300) / 2 = 250.
RECT CentredOnEditor(int32_t width, int32_t height) {
  RECT e = {0, 0, gScreenWidth, gScreenHeight};
  if (gEditorWindow != nullptr) GetWindowRect(gEditorWindow, &e);
  int32_t x = e.left + (e.right - e.left - width) / 2, y = e.top + (e.bottom - e.top - height) / 2;
  return {x, y, x + width, y + height};
}

}  // namespace

// The setting lives in the preferences record, so a change takes effect at once but reaches the
// file only with SavePluginPrefs.
int32_t AutoTracking() { return ReadLe32(gPrefsRecord + gPrefsInfo.autoTrackingOffset); }
void SetAutoTracking(int32_t on) { WriteLe32(gPrefsRecord + gPrefsInfo.autoTrackingOffset, on); }
// A negative offset means the effect keeps no distance setting, and the answer is then 0. The menu
// treats 1 as meters and other values as feet.
int32_t DistanceReference() {
  return gPrefsInfo.distanceOffset >= 0 ? ReadLe32(gPrefsRecord + gPrefsInfo.distanceOffset) : 0;
}

// =============================================================================================
// Message pumping
// =============================================================================================
int32_t PumpUntilMessage(HWND, int32_t milliseconds, UINT message) {
  DWORD start = GetTickCount();
  // A tick count about to wrap within the interval: wait for the wrap first.
  if (start > 0xFFFFFFFFu - static_cast<DWORD>(milliseconds)) {
    while (GetTickCount() >= start) Sleep(1);
    start = GetTickCount();
  }
  // The time is checked only after the queue has been emptied, so a long handler or a run of
  // messages can stretch the wait.
  while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
    MSG m;
    bool any = false;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      // The awaited message is consumed here: it is neither translated nor dispatched.
      if (m.message == message) return 1;
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    // Sleeps only after a pass that found nothing, which keeps the idle wait from using a whole
    // processor without delaying queued work.
    if (!any) Sleep(1);
  }
  return 0;
}

// Throws away this thread's queued client-area mouse messages for whichever window they were
// meant. Key, timer and paint messages stay queued.
void FlushMouseMessages() {
  MSG m;
  while (PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

// =============================================================================================
// Message window: About, notices and the channel list's frame
// =============================================================================================
LRESULT CALLBACK MessageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
      BeginPaint(hwnd, &ps);
      PaintMessageWindow(hwnd, ps.hdc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_COMMAND:
      // A list box sends this for the user's choice, not for LB_SETCURSEL, so the preselection
      // made while the list is filled does not close it.
      if (LOWORD(wParam) == CHANNEL_LIST_ID && HIWORD(wParam) == LBN_SELCHANGE) {
        // The order matters: -1 makes SelectChannelListEntry ask the list box for its selection,
        // and the box is destroyed along with the frame.
        SelectChannelListEntry(-1);
        CloseChannelListWindow();
        return 0;
      }
      break;
    case WM_CTLCOLORLISTBOX:
      // Sets the colour behind each text line; the returned brush fills the rest of the box. The
      // brush still belongs to gUi, as Windows does not delete it.
      SetBkColor(reinterpret_cast<HDC>(wParam), 0xC0C0C0);
      return reinterpret_cast<LRESULT>(gUi.greyBrush);
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Paints horizontal bands from rect.top down, each darker than the one before. From top 0 to
// bottom 114 with grey 240, bands are 114 / 64 + 1 = 2 pixels high and 240 / 64 = 3 darker each
// time, so the 57th and last visible one has 240 - 56 * 3 = 72.
void FillGradientRect(HDC dc, const RECT& rect, int32_t bottomLimit, int32_t red, int32_t green, int32_t blue) {
  // The band height comes from the bottom coordinate, not from the height. The extra 1 lets 64
  // bands reach rect.bottom from any top of 0 or more.
  int32_t band = rect.bottom / 64 + 1;
  int32_t largest = red < 0 ? 0 : red;
  if (green > largest) largest = green;
  if (blue > largest) largest = blue;
  // One step for all three colours, taken from the strongest. Weaker ones reach their floor
  // earlier, so the hue can shift towards the bottom.
  int32_t step = largest / 64;
  int32_t top = rect.top;
  for (int32_t k = 0; k < 64; k++) {
    RECT r = {rect.left, top, rect.right, top + band};
    HBRUSH brush = CreateSolidBrush(RGB(red < 0 ? 0 : red, green, blue));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    top += band;
    // A component no larger than the step stays where it is, so the subtraction cannot take it
    // below zero.
    if (red > step) red -= step;
    if (green > step) green -= step;
    if (blue > step) blue -= step;
    // Another full band would cross bottomLimit, so what remains is filled with the next shade,
    // cut at the limit, and the loop ends.
    if (top + band > bottomLimit) {
      RECT last = {rect.left, top, rect.right, bottomLimit};
      brush = CreateSolidBrush(RGB(red < 0 ? 0 : red, green, blue));
      FillRect(dc, &last, brush);
      DeleteObject(brush);
      break;
    }
  }
}

// Shows one notice at a time, replacing an earlier one. A negative duration leaves it up and
// returns at once; otherwise the call blocks, pumping messages, until the time is up or
// stopMessage arrives.
void ShowTransientMessage(int32_t x, int32_t y, int32_t width, int32_t height, int32_t durationMs, int32_t stopMessage,
                          const char* text) {
  if (gNoticeWindow != nullptr) DestroyWindow(gNoticeWindow);
  gNoticeWindow = nullptr;
  // Copied before the window exists because painting reads this buffer, also long after the call
  // when the notice stays up. Longer texts are cut to 511 characters.
  std::snprintf(gNoticeText, sizeof gNoticeText, "%s", text != nullptr ? text : "");
  HWND w = CreateWindowEx(WS_EX_TOPMOST, gEditorInfo.messageClass, "", WS_POPUP | WS_DLGFRAME | WS_VISIBLE, x, y,
                          width, height, gEditorWindow, nullptr, gPluginModule, nullptr);
  if (w == nullptr) return;
  gNoticeWindow = w;
  // Paints right away instead of waiting for the queue. The handle is already stored, otherwise
  // PaintMessageWindow would draw the background without the text.
  UpdateWindow(w);
  if (durationMs < 0) return;
  PumpUntilMessage(gEditorWindow, durationMs, static_cast<UINT>(stopMessage));
  // A handler run by the pump may have replaced or closed this notice, so it is destroyed here
  // only if it is still the current one.
  if (gNoticeWindow == w) {
    DestroyWindow(w);
    gNoticeWindow = nullptr;
  }
}

HWND NoticeWindow() { return gNoticeWindow; }

// Runs its own message loop and returns only after the window is dismissed or the thread is told
// to quit. The editor keeps painting meanwhile because other messages are still dispatched.
void ShowAboutWindow() {
  RECT r = CentredOnEditor(300, 120);
  HWND w = CreateWindowEx(0, gEditorInfo.messageClass, "About", WS_POPUP | WS_BORDER | WS_DLGFRAME | WS_VISIBLE,
                          r.left, r.top, 300, 120, gEditorWindow, nullptr, gPluginModule, nullptr);
  if (w == nullptr) return;
  gAboutWindow = w;
  UpdateWindow(w);
  // Any click or key of this thread ends it; that message goes nowhere else.
  for (;;) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Blocks until something new arrives. It is reached only with an empty queue, since
      // WaitMessage does not return for messages that an earlier peek has already seen.
      WaitMessage();
      continue;
    }
    if (IsDismissingInput(m.message)) break;
    if (m.message == WM_QUIT) {
      // The quit message has been taken off the queue here, so it is posted again for the outer
      // message loop to end as well.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Cleared first, so code running during the destruction no longer finds an About window.
  gAboutWindow = nullptr;
  DestroyWindow(w);
}

HWND AboutWindow() { return gAboutWindow; }

// =============================================================================================
// The editor's menu
// =============================================================================================
void ShowEditorMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenu(menu, MF_STRING, PLUGIN_MENU_SAVE_PREFS, "Save Preferences");
  AppendMenu(menu, MF_STRING, PLUGIN_MENU_CLEAR_PREFS, "Clear Preferences");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, PLUGIN_MENU_LOAD_PRESETS, "Load Presets");
  AppendMenu(menu, MF_STRING, PLUGIN_MENU_SAVE_PRESETS, "Save Presets");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // A distance setting in the preferences decides between the two menu endings: feet, meters and
  // the echo's About, or a plain About.
  if (gPrefsInfo.distanceOffset >= 0) {
    int32_t meters = DistanceReference() == 1;
    AppendMenu(menu, MF_STRING | (meters ? MF_UNCHECKED : MF_CHECKED), PLUGIN_MENU_FEET,
               "Ms Menu Distance-Reference In Feet");
    AppendMenu(menu, MF_STRING | (meters ? MF_CHECKED : MF_UNCHECKED), PLUGIN_MENU_METERS,
               "Ms Menu Distance-Reference In Meters");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, PLUGIN_MENU_ECHO_ABOUT, "About");
  } else {
    AppendMenu(menu, MF_STRING, PLUGIN_MENU_ABOUT, "About");
  }
  POINT p = {0, 0};
  GetCursorPos(&p);
  // TPM_RETURNCMD makes the call wait and return the chosen id, or 0 if the menu was dismissed.
  // TPM_NONOTIFY keeps the editor from being told, so the command runs only through the call
  // below.
  UINT id = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, p.x + 4, p.y + 4, 0, gEditorWindow, nullptr));
  DestroyMenu(menu);
  // Has to come before the command runs: a click left over from the menu could otherwise close the
  // About window as soon as it opens.
  FlushMouseMessages();
  RunEditorMenuCommand(static_cast<int32_t>(id));
}

// What an id does depends on whether the effect has a distance setting. Without one, the feet and
// echo About commands do nothing.
void RunEditorMenuCommand(int32_t id) {
  bool echo = gPrefsInfo.distanceOffset >= 0;
  switch (id) {
    case PLUGIN_MENU_SAVE_PREFS: SavePluginPrefs(); break;
    case PLUGIN_MENU_CLEAR_PREFS: ClearPluginPrefs(); break;
    case PLUGIN_MENU_LOAD_PRESETS: LoadPresetFile(); break;
    case PLUGIN_MENU_SAVE_PRESETS: SavePresetFile(); break;
    case PLUGIN_MENU_ABOUT:  // the EQ's About, the echo's meters
      if (echo)
        WriteLe32(gPrefsRecord + gPrefsInfo.distanceOffset, 1);
      else
        ShowAboutWindow();
      break;
    case PLUGIN_MENU_FEET:
      if (echo) WriteLe32(gPrefsRecord + gPrefsInfo.distanceOffset, 0);
      break;
    case PLUGIN_MENU_ECHO_ABOUT:
      if (echo) ShowAboutWindow();
      break;
    default: break;
  }
}

// =============================================================================================
// Channel labels and the channel list
// =============================================================================================
// The label of an instance's channel: the list's long form or the editor's short one; false when
// the instance has no channel.
bool FormatChannelLabel(int32_t instance, bool editorLabel, char* out, size_t size) {
  const PluginInstanceSlot& s = gSlots[instance];
  int32_t c = s.channelPlusOne;
  if (!s.inUse || c <= 0) {
    std::snprintf(out, size, "- - -");
    return false;
  }
  bool mixerShown = gHost->ownerValid != 0;
  unsigned m = static_cast<unsigned>(s.ownerMixer);
  // A solo patch replaces the whole label, but only while the host reports a valid owner;
  // otherwise the channel is named in the usual way.
  if (mixerShown && s.ownerSoloPatch) {
    std::snprintf(out, size, "%s", c == 1 ? "Solo - FOH" : "Solo - MON");
    return true;
  }
  const char *longName = "Input", *shortName = "In", *letter = "I";
  unsigned n = static_cast<unsigned>(c);
  // Outputs are tested first because their numbers exceed both limits. This relies on outputs
  // being numbered above returns.
  if (c > gFirstOutputChannel) {
    longName = "Output", shortName = "Out", letter = "O";
    n = static_cast<unsigned>(c - gFirstOutputChannel);
  } else if (c > gFirstReturnChannel) {
    longName = "Return", shortName = "Rtn", letter = "R";
    n = static_cast<unsigned>(c - gFirstReturnChannel);
  }
  // Input 5 of mixer 1 becomes "M:01 - I:05" in the editor and "Mixer 01 - Input 05" in the list,
  // or "In 05" and "Input 05" without a mixer. The padded numbers keep the text-sorted list in
  // numeric order up to 99.
  if (editorLabel) {
    if (mixerShown)
      std::snprintf(out, size, "M:%02u - %s:%02u", m, letter, n);
    else
      std::snprintf(out, size, "%s %02u", shortName, n);
  } else {
    if (mixerShown)
      std::snprintf(out, size, "Mixer %02u - %s %02u", m, longName, n);
    else
      std::snprintf(out, size, "%s %02u", longName, n);
  }
  return true;
}

void DrawEditorChannelLabel(HDC dc) {
  char label[32] = "- - -";
  if (IsInstanceIndex(gShownInstance)) FormatChannelLabel(gShownInstance, true, label, sizeof label);
  RECT r = gEditorInfo.channelLabelRect;
  SetTextColor(dc, PLUGIN_LABEL_COLOUR);
  DrawText(dc, label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Builds the list afresh on each call: it measures, places a hidden frame, fills the box and only
// then shows it.
void ShowChannelListWindow() {
  CloseChannelListWindow();
  if (gEditorWindow == nullptr) return;
  TEXTMETRIC tm = {};
  HDC dc = GetDC(gEditorWindow);
  HGDIOBJ old = SelectObject(dc, UiFont());
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(gEditorWindow, dc);
  int32_t line = tm.tmHeight > 0 ? tm.tmHeight : 13;
  bool tracking = AutoTracking() != 0;
  int32_t listed = 0;
  // Counts by the same test as the filling loop below, so the height matches the rows that are
  // added.
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) listed += gSlots[i].inUse && gSlots[i].channelPlusOne > 0;
  // The first line is for "Auto Tracking", plus 6 pixels. With a 13-pixel line and three instances
  // the height is 19 + 39 = 58.
  int32_t width = 150, height = line + 6 + line * listed;
  POINT p = {gEditorInfo.channelLabelRect.right + 4, gEditorInfo.channelLabelRect.top};
  // The label rectangle is in the editor's client coordinates, but a popup is placed in screen
  // coordinates.
  ClientToScreen(gEditorWindow, &p);
  if (p.x + 150 > gScreenWidth) p.x = gScreenWidth - 154;
  if (p.y + height > gScreenHeight) {
    // A list that fits is moved up to end 4 pixels above the screen's bottom. A taller one starts
    // at 20 and is cut to the screen height less 24, ending at the same margin, and its scroll bar
    // reaches the rest.
    if (height < gScreenHeight) {
      p.y = gScreenHeight - height - 4;
    } else {
      width = 160;
      p.y = 20;
      height = gScreenHeight - 24;
    }
  }
  HWND popup = CreateWindowEx(0, gEditorInfo.messageClass, "", WS_POPUP | WS_DLGFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                              p.x, p.y, width, height, gEditorWindow, nullptr, gPluginModule, nullptr);
  if (popup == nullptr) return;
  RECT client;
  GetClientRect(popup, &client);
  HWND list = CreateWindowEx(0, "LISTBOX", "",
                             WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS |
                                 LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT,
                             0, 0, client.right, client.bottom, popup,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(CHANNEL_LIST_ID)), gPluginModule, nullptr);
  if (list == nullptr) {
    DestroyWindow(popup);
    return;
  }
  gChannelListWindow = popup;
  SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), 0);
  for (int32_t& e : gChannelListMap) e = -1;
  SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Auto Tracking"));
  // "Auto Tracking" sorts before every label that can follow (Input, Mixer, Output, Return, Solo),
  // so its position remains 0.
  if (tracking) SendMessage(list, LB_SETCURSEL, 0, 0);
  for (int32_t i = 0; i < PLUGIN_INSTANCES; i++) {
    char label[40];
    if (!gSlots[i].inUse || gSlots[i].channelPlusOne <= 0) continue;
    FormatChannelLabel(i, false, label, sizeof label);
    // The box sorts, so the reply is the position the label landed on. Negative replies are errors
    // and leave the map alone.
    LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    if (at < 0 || at >= CHANNEL_LIST_ENTRIES) continue;
    int32_t pos = static_cast<int32_t>(at);
    // Entries from that position on move down by one, starting at the end so that none is
    // overwritten. If instance 4 is at position 1 and instance 7 is inserted there, the map
    // changes from -1, 4 to -1, 7, 4.
    for (int32_t k = CHANNEL_LIST_ENTRIES - 1; k > pos; k--) gChannelListMap[k] = gChannelListMap[k - 1];
    gChannelListMap[pos] = i;
    if (i == gShownInstance && !tracking) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(pos), 0);
  }
  ShowWindow(popup, SW_SHOW);
  UpdateWindow(popup);
}

void CloseChannelListWindow() {
  if (gChannelListWindow == nullptr) return;
  HWND w = gChannelListWindow;
  // Cleared before the destruction, so a nested call finds nothing left to close. The list box
  // goes with its parent.
  gChannelListWindow = nullptr;
  DestroyWindow(w);
}

HWND ChannelListWindow() { return gChannelListWindow; }
int32_t ChannelListInstance(int32_t position) {
  return position >= 0 && position < CHANNEL_LIST_ENTRIES ? gChannelListMap[position] : -1;
}

// Position -1 means the current selection of the open list; other values are used directly.
// Position 0 turns tracking on and keeps the shown instance.
void SelectChannelListEntry(int32_t position) {
  if (position == -1) {
    HWND list = gChannelListWindow != nullptr ? GetDlgItem(gChannelListWindow, CHANNEL_LIST_ID) : nullptr;
    if (list == nullptr) return;
    position = static_cast<int32_t>(SendMessage(list, LB_GETCURSEL, 0, 0));
    if (position < 0) return;
  }
  if (position == 0) {
    SetAutoTracking(1);
    return;
  }
  // Turned off before switching, otherwise FollowHostChannel could move the editor away from the
  // instance just picked.
  SetAutoTracking(0);
  int32_t i = ChannelListInstance(position);
  if (i >= 0 && i != gShownInstance) {
    gShownInstance = i;
    OpenEditorWindow(nullptr);
  }
}

// =============================================================================================
// Latch buttons and moving the editor
// =============================================================================================
void DrawLatchButton(const RECT& rect, HBITMAP face, HBITMAP latch, HDC dc, HWND window, int32_t noCapture,
                     int32_t latchX, int32_t latchY) {
  if (dc == nullptr) return;
  if (face == latch) {
    // A sunken bevel with the face inside it moved 2 pixels right.
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, face);
    BitBlt(dc, rect.left + 2, rect.top + 2, rect.right - rect.left - 2, rect.bottom - rect.top - 2, source, rect.left,
           rect.top + 2, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    RECT l = {rect.left, rect.top, rect.left + 2, rect.bottom}, t = {rect.left, rect.top, rect.right, rect.top + 2};
    FillRect(dc, &l, gUi.blackBrush);
    FillRect(dc, &t, gUi.blackBrush);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // FillRect leaves out the right and bottom edges, so these white lines lie one pixel outside
    // rect, at x = rect.right and y = rect.bottom.
    RECT b = {rect.left, rect.bottom, rect.right + 1, rect.bottom + 1}, r = {rect.right, rect.top, rect.right + 1, rect.bottom + 1};
    FillRect(dc, &b, white);
    FillRect(dc, &r, white);
  } else if (latch != nullptr) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, latch);
    // latchX and latchY say where the latch bitmap's corner lies in the editor. For a corner at
    // 100, 50 and a button at 120, 60, copying starts at 20, 10 in the bitmap.
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, source,
           rect.left - latchX, rect.top - latchY, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  }
  // With noCapture set the picture is drawn but nothing is remembered for ReleaseLatchButton.
  // Otherwise the capture brings the button release to this window even if the mouse has left it.
  if (!noCapture) {
    gLatchRect = rect;
    gLatchFace = face;
    gLatchWindow = window;
    SetCapture(window);
  }
}

void ReleaseLatchButton() {
  HDC dc = EditorDc();
  if (gLatchFace != nullptr && dc != nullptr) BlitBitmapRect(gLatchRect, gLatchFace, dc);
  // Reset before ReleaseCapture, which notifies the window that loses the capture; a handler for
  // that finds no button latched any more.
  gLatchFace = nullptr;
  gLatchWindow = nullptr;
  ReleaseCapture();
}

void DragEditorByCaption(HWND window) {
  POINT p = {gMouseX.load(), gMouseY.load()};
  ClientToScreen(window, &p);
  // Poses as a press on a title bar, which starts Windows' own move loop if the window leaves the
  // message to DefWindowProc. The position must be in screen coordinates, hence the conversion
  // above.
  SendMessage(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
}

// Closes the windows the library shows beside the editor, before the editor itself goes.
void CloseFrameWindows() {
  CloseChannelListWindow();
  if (gNoticeWindow != nullptr) DestroyWindow(gNoticeWindow);
  // A ShowTransientMessage still waiting further up the stack sees that its notice is gone and
  // does not destroy it a second time.
  gNoticeWindow = nullptr;
}
