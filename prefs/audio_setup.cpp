// The Audio Device Setup window: assigns the system's audio devices to the 60 output and 60
// input slots, 12 slots a page, and sets the buffer size and the preload count. It edits working
// copies and changes the preferences only on Ok; it never writes the preferences file.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "links/links.h"
#include "prefs/prefs.h"

// Opening the window copies the preferences into gAudioSetup and creates the frame and its combos;
// each choice then changes only gAudioSetup. Row n of a page stands for slot pageStart + n, and
// the input flag picks the direction on show, so a change of either must relabel the rows and
// refill the combos. Ok copies the state back, then renews the buffers and devices before closing.
// gAudioSetupWindow doubles as the open flag: it is set once the frame exists and cleared first on
// closing.
AudioSetupState gAudioSetup;
HWND gAudioSetupWindow = nullptr;
HWND gAudioSetupCombos[AUDIO_SETUP_ROWS_PER_PAGE] = {};
HWND gAudioSetupPreloadCombo = nullptr, gAudioSetupBufferCombo = nullptr;

const RECT kAudioSetupButtons[5] = {{1, 1, 33, 27}, {37, 1, 97, 27}, {322, 1, 381, 27}, {385, 1, 452, 27}, {456, 1, 490, 27}};

namespace {
constexpr int ROW_PRELOAD = AUDIO_SETUP_ROWS_PER_PAGE + 1;  // after an empty row
constexpr int ROW_BUFFER = AUDIO_SETUP_ROWS_PER_PAGE + 2;
// Twelve device rows (0-11), the empty row 12, then preload in row 13 and buffer size in row 14.
constexpr int ROWS = AUDIO_SETUP_ROWS_PER_PAGE + 3;
constexpr int VALUE_COMBO_WIDTH = 150;
// Entry k of the buffer size combo stands for this value << k: 32, 64, 128 and so on. Filling the
// combo and reading a choice both depend on that.
constexpr int MIN_BUFFER_FRAMES = 32;
constexpr COLORREF ASIO_BUFFER_BOX_COLOUR = 0xA0A0A0;
// "Not Assigned", then up to 64 virtual devices, the sound cards' devices and named PCMs, or
// the ASIO driver's channel pairs.
constexpr int MAX_COMBO_LINES = 257;

SetupFrame sFrame;
char sLines[MAX_COMBO_LINES][32];

// The pointer leads into gAudioSetup itself, so writes through it change the working copy. Fetch
// it again after the direction flips.
int32_t* ShownIds() { return gAudioSetup.input ? gAudioSetup.inIds : gAudioSetup.outIds; }
char (*ShownNames())[PREFS_NAME_CHARS] { return gAudioSetup.input ? gAudioSetup.inNames : gAudioSetup.outNames; }

// Slots are numbered from 1 on screen: with pageStart 12, row 0 reads "Stereo Device Out 13". This
// only changes the text; a repaint must follow once the window is visible.
void SetRowLabels() {
  for (int row = 0; row < AUDIO_SETUP_ROWS_PER_PAGE; ++row)
    std::snprintf(sFrame.labels[row], SETUP_LABEL_CHARS,
                  gAudioSetup.input ? "Stereo Device In %02u " : "Stereo Device Out %02u ",
                  static_cast<unsigned>(gAudioSetup.pageStart + row + 1));
  std::snprintf(sFrame.labels[ROW_PRELOAD], SETUP_LABEL_CHARS, "Preload Buffers");
  std::snprintf(sFrame.labels[ROW_BUFFER], SETUP_LABEL_CHARS, "Buffer Size");
}

// The combo entry that shows a slot's working assignment.
int EntryOfSlot(int slot) {
  const int32_t id = ShownIds()[slot];
  // Entry 0 is "Not Assigned", which shifts device ids by one: id 5 is entry 6. OnDeviceChosen
  // reverses this with entry - 1.
  return id < 0 ? 0 : id + 1;
}

void FillValueCombos() {
  const int32_t preload = gAudioSetup.input ? gAudioSetup.inPreloadCount : gAudioSetup.outPreloadCount;
  const int32_t size = gAudioSetup.input ? gAudioSetup.inBufferSize : gAudioSetup.outBufferSize;
  char text[32];
  SendMessage(gAudioSetupPreloadCombo, CB_RESETCONTENT, 0, 0);
  for (int n = 1; n <= AUDIO_SETUP_PRELOAD_MAX; ++n) {
    std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(n));
    SendMessage(gAudioSetupPreloadCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // Counts start at 1 and entries at 0, so a count of 4 selects entry 3.
  SendMessage(gAudioSetupPreloadCombo, CB_SETCURSEL, static_cast<WPARAM>(preload - 1), 0);
  SendMessage(gAudioSetupBufferCombo, CB_RESETCONTENT, 0, 0);
  // Stays -1 when the size is not 32 << k for a listed k, which leaves the combo without a
  // selection. 256 selects entry 3, while 100 selects none and is kept until the user picks a
  // size.
  int selected = -1;
  for (int k = 0; k < AUDIO_SETUP_BUFFER_SIZES; ++k) {
    std::snprintf(text, sizeof(text), "%u Samples", static_cast<unsigned>(MIN_BUFFER_FRAMES << k));
    SendMessage(gAudioSetupBufferCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (size == (MIN_BUFFER_FRAMES << k)) selected = k;
  }
  SendMessage(gAudioSetupBufferCombo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void Repaint() { InvalidateRect(gAudioSetupWindow, nullptr, TRUE); }

// A device chosen in a row: refused when another slot of the direction holds it already.
void OnDeviceChosen(int row) {
  HWND combo = gAudioSetupCombos[row];
  const int slot = gAudioSetup.pageStart + row;
  const int entry = static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0));
  int32_t* ids = ShownIds();
  char (*names)[PREFS_NAME_CHARS] = ShownNames();
  // Covers both "Not Assigned" (0) and CB_ERR (-1, no selection). Id and name are cleared together
  // so that they keep describing the same device.
  if (entry <= 0) {
    ids[slot] = -1;
    names[slot][0] = '\0';
    return;
  }
  // Searches all the slots of the direction, since the clash may be on a page not on show. The
  // row's own slot is skipped, so choosing its present device again is accepted.
  for (int s = 0; s < PREFS_DEVICE_SLOTS; ++s) {
    if (s == slot || ids[s] != entry - 1) continue;
    ShowMessageBox(gAudioSetupWindow, "You Can Not Select The Same Driver For Two Different Devices!", "WARNING!",
                   MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    // The window may have been closed while the message box was up, and the combo handle would
    // then be stale. Otherwise the combo goes back to the slot's unchanged assignment.
    if (gAudioSetupWindow != nullptr)
      SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(EntryOfSlot(slot)), 0);
    return;
  }
  char text[256] = "";
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(entry), reinterpret_cast<LPARAM>(text));
  ids[slot] = entry - 1;
  // Cuts a long name to the preference field and always ends it with a zero.
  std::snprintf(names[slot], PREFS_NAME_CHARS, "%s", text);
}

void OnPreloadChosen() {
  const int entry = static_cast<int>(SendMessage(gAudioSetupPreloadCombo, CB_GETCURSEL, 0, 0));
  if (entry < 0 || entry >= AUDIO_SETUP_PRELOAD_MAX) return;
  // One choice sets both directions, whichever is on show. Different counts loaded from the
  // preferences stay different until then.
  gAudioSetup.outPreloadCount = gAudioSetup.inPreloadCount = entry + 1;
}

void OnBufferSizeChosen() {
  const int entry = static_cast<int>(SendMessage(gAudioSetupBufferCombo, CB_GETCURSEL, 0, 0));
  if (entry < 0 || entry >= AUDIO_SETUP_BUFFER_SIZES) return;
  // Both directions get the same size: entry 3 gives 32 << 3 = 256.
  gAudioSetup.outBufferSize = gAudioSetup.inBufferSize = MIN_BUFFER_FRAMES << entry;
}

void OnCommand(WPARAM wParam) {
  if (HIWORD(wParam) != CBN_SELCHANGE || !SetupComboChoiceTaken()) return;
  const int id = LOWORD(wParam);
  if (id >= AUDIO_SETUP_COMBO_FIRST && id < AUDIO_SETUP_COMBO_FIRST + AUDIO_SETUP_ROWS_PER_PAGE)
    OnDeviceChosen(id - AUDIO_SETUP_COMBO_FIRST);
  else if (id == AUDIO_SETUP_PRELOAD_COMBO)
    OnPreloadChosen();
  else if (id == AUDIO_SETUP_BUFFER_COMBO)
    OnBufferSizeChosen();
}

void OnButton(int button) {
  switch (button) {
    case ASB_PAGE:
      // The page start runs 0, 12, 24, 36, 48 and then returns to 0, because 48 >= 60 - 12.
      gAudioSetup.pageStart = gAudioSetup.pageStart >= PREFS_DEVICE_SLOTS - AUDIO_SETUP_ROWS_PER_PAGE
                                  ? 0
                                  : gAudioSetup.pageStart + AUDIO_SETUP_ROWS_PER_PAGE;
      SetRowLabels();
      FillDeviceCombos();
      Repaint();
      break;
    case ASB_DIRECTION:
      // pageStart is kept, so outputs 13-24 give way to inputs 13-24. The value combos are
      // refilled too, as each direction has its own stored values.
      gAudioSetup.input = !gAudioSetup.input;
      SetRowLabels();
      FillDeviceCombos();
      FillValueCombos();
      Repaint();
      break;
    case ASB_CLEAR:
      // Clears every slot of the direction on show, not just the visible page. The other direction
      // is untouched, and closing without Ok discards the change.
      for (int s = 0; s < PREFS_DEVICE_SLOTS; ++s) {
        ShownIds()[s] = -1;
        ShownNames()[s][0] = '\0';
      }
      FillDeviceCombos();
      break;
    case ASB_CLOSE: CloseAudioDeviceSetup(); break;
    case ASB_OK:
      // The device rings cannot be rebuilt under a running engine (a host may have started it
      // for a remote while the window was open): the window stays, nothing is taken yet.
      if (gEngineRunState != ENG_STOPPED || gEngineRunning != 0) {
        SetNoticeText("", "Engine Is Still Live");
        ShowNotice(-1, -1, 200, 70, 800, -1);
        break;
      }
      ApplyAudioDeviceSetup();
      CloseAudioDeviceSetup();
      break;
    default: break;
  }
}

// Under ASIO the driver's own buffer size stands where the "Buffer Size" box would be.
void PaintAsioBufferSize(HDC dc) {
  const int top = SetupRowTop(sFrame, ROW_BUFFER);
  // Same left edge, row and width as the hidden combo, so the painted box takes its place.
  RECT box{SetupControlLeft(sFrame), top, SetupControlLeft(sFrame) + VALUE_COMBO_WIDTH, top + sFrame.plateSize.cy};
  HBRUSH grey = CreateSolidBrush(ASIO_BUFFER_BOX_COLOUR);
  FillRect(dc, &box, grey);
  DeleteObject(grey);
  char text[32];
  std::snprintf(text, sizeof(text), "%u Samples ", static_cast<unsigned>(gAsioBufferSize));
  SetTextColor(dc, RGB(0, 0, 0));
  DrawText(dc, text, -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
}

LRESULT AudioSetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc != nullptr && window == sFrame.window) {
        PaintSetupFrame(sFrame, dc);
        if (gPrefs.asioProtocol) PaintAsioBufferSize(dc);
      }
      // Must run even when nothing was painted: it ends the BeginPaint and lets the window count
      // as up to date.
      EndPaint(window, &ps);
      return 0;
    }
    // Reports the background as erased, so Windows does not clear it before WM_PAINT draws.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
      if (window != sFrame.window) break;
      gLastClickX = static_cast<int16_t>(LOWORD(lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(lParam));
      SetFocus(window);
      OnButton(SetupFrameClick(sFrame, kAudioSetupButtons, 5));
      return 0;
    }
    case WM_COMMAND:
      if (window == sFrame.window) OnCommand(wParam);
      return 0;
    case WM_CLOSE: CloseAudioDeviceSetup(); return 0;
    case WM_DESTROY:
      // Destroyed from outside (the program ends): leave nothing behind.
      if (window == sFrame.window) {
        // Must be set before the close, which hands sFrame on to CloseSetupFrame.
        sFrame.destroying = 1;
        CloseAudioDeviceSetup();
      }
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
}  // namespace

void FillDeviceCombos() {
  if (gAudioSetupWindow == nullptr) return;
  // The list is built once and shared by all the rows; each call overwrites sLines.
  const int count = BuildDeviceComboList(gAudioSetup.input, sLines, MAX_COMBO_LINES);
  for (int row = 0; row < AUDIO_SETUP_ROWS_PER_PAGE; ++row) {
    HWND combo = gAudioSetupCombos[row];
    if (combo == nullptr) continue;
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (int n = 0; n < count; ++n) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(sLines[n]));
    // A slot whose device is no longer listed shows no entry.
    const int entry = EntryOfSlot(gAudioSetup.pageStart + row);
    // Only the display is blank: the slot keeps its id and name, and Ok still stores them. With 8
    // lines listed, id 9 wants entry 10 and gets -1.
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(entry < count ? entry : -1), 0);
  }
}

// Does not check the engine itself; the caller must make sure it is stopped, as the Ok button
// does.
void ApplyAudioDeviceSetup() {
  ShowWaitCursor();
  gPrefs.outBufferSize = gAudioSetup.outBufferSize;
  gPrefs.outPreloadCount = gAudioSetup.outPreloadCount;
  gPrefs.inBufferSize = gAudioSetup.inBufferSize;
  gPrefs.inPreloadCount = gAudioSetup.inPreloadCount;
  std::memcpy(gPrefs.outDeviceIds, gAudioSetup.outIds, sizeof(gPrefs.outDeviceIds));
  std::memcpy(gPrefs.outDeviceNames, gAudioSetup.outNames, sizeof(gPrefs.outDeviceNames));
  std::memcpy(gPrefs.inDeviceIds, gAudioSetup.inIds, sizeof(gPrefs.inDeviceIds));
  std::memcpy(gPrefs.inDeviceNames, gAudioSetup.inNames, sizeof(gPrefs.inDeviceNames));
  // The assignments stay even when a ring cannot be had: the operator is told, and the engine
  // refuses to start on a slot without its ring.
  if (SyncDeviceBuffers() != 0)
    ShowMessageBox(nullptr, "Memory Allocation Error!\nTry Closing Other Applications To Free Some Additional RAM.",
                   "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
  // The ASIO driver is closed and opened again after the new preferences are in place.
  if (gPrefs.asioProtocol) {
    CloseAsioDriver();
    OpenAsioDriver();
  }
  ReleaseSyncDevices();
  InitSyncDevices();
  ShowArrowCursor();
}

void CloseAudioDeviceSetup() {
  if (gAudioSetupWindow == nullptr) return;
  // Cleared before the frame is closed, so a WM_DESTROY arriving during the close returns at the
  // test above instead of closing twice.
  gAudioSetupWindow = nullptr;
  for (HWND& combo : gAudioSetupCombos) combo = nullptr;
  gAudioSetupPreloadCombo = gAudioSetupBufferCombo = nullptr;
  CloseSetupFrame(sFrame);
}

void OpenAudioDeviceSetup() {
  if (gEngineRunState != ENG_STOPPED || gEngineRunning != 0) return;
  if (gAudioSetupWindow != nullptr) {
    ActivateWindow(gAudioSetupWindow);
    return;
  }
  // Copied afresh at each opening, which drops edits left from a window closed without Ok.
  std::memcpy(gAudioSetup.outIds, gPrefs.outDeviceIds, sizeof(gAudioSetup.outIds));
  std::memcpy(gAudioSetup.outNames, gPrefs.outDeviceNames, sizeof(gAudioSetup.outNames));
  std::memcpy(gAudioSetup.inIds, gPrefs.inDeviceIds, sizeof(gAudioSetup.inIds));
  std::memcpy(gAudioSetup.inNames, gPrefs.inDeviceNames, sizeof(gAudioSetup.inNames));
  gAudioSetup.outBufferSize = gPrefs.outBufferSize;
  gAudioSetup.outPreloadCount = gPrefs.outPreloadCount;
  gAudioSetup.inBufferSize = gPrefs.inBufferSize;
  gAudioSetup.inPreloadCount = gPrefs.inPreloadCount;
  gAudioSetup.input = 0;
  gAudioSetup.pageStart = 0;

  if (gPrefs.asioProtocol)
    std::snprintf(sFrame.title, sizeof(sFrame.title), "Audio Device Setup - %.31s", gPrefs.asioDriverName);
  else
    std::snprintf(sFrame.title, sizeof(sFrame.title), "Audio Device Setup");
  // On failure gAudioSetupWindow stays null, so a later call can try again.
  if (!CreateSetupFrame(sFrame, "KUV_AUDIOSETUP", AudioSetupWndProc, "Audio_AS_Btn_Bar_Y", ROWS)) return;
  gAudioSetupWindow = sFrame.window;
  SetRowLabels();
  for (int row = 0; row < AUDIO_SETUP_ROWS_PER_PAGE; ++row)
    gAudioSetupCombos[row] = CreateSetupCombo(sFrame, row, AUDIO_SETUP_COMBO_FIRST + row, 0);
  gAudioSetupPreloadCombo = CreateSetupCombo(sFrame, ROW_PRELOAD, AUDIO_SETUP_PRELOAD_COMBO, VALUE_COMBO_WIDTH);
  gAudioSetupBufferCombo = CreateSetupCombo(sFrame, ROW_BUFFER, AUDIO_SETUP_BUFFER_COMBO, VALUE_COMBO_WIDTH);
  if (gPrefs.asioProtocol && gAudioSetupBufferCombo != nullptr) {
    // The combo is hidden and disabled but still filled, and Ok writes its size back unchanged.
    ShowWindow(gAudioSetupBufferCombo, SW_HIDE);
    EnableWindow(gAudioSetupBufferCombo, FALSE);
  }
  // Needs gAudioSetupWindow to be set already, or it returns without filling anything.
  FillDeviceCombos();
  FillValueCombos();
  // Shown last, when the labels and combos are complete.
  ShowSetupFrame(sFrame);
}
