// The Default File Path Setup window: three edit fields for the session, mix-template and undo
// folders of the preferences, with a folder chooser for the field that has the focus. Ok takes
// the folders into the record and makes the first two the dialogs' starting folders; the
// preferences file is not written.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "prefs/prefs.h"

// Runs a modal window in which the edit fields themselves hold the unsaved folders. Opening fills
// them from gPrefs, and clicks and PressPathSetupButton both end in OnButton. Browse and the
// current-folder button act on the field with the keyboard focus, so the focus is state that the
// handlers keep or drop on purpose. Ok reads and checks all fields before it stores the first one.
// Closing clears the global handles before the frame is torn down.
HWND gPathSetupWindow = nullptr;
HWND gPathSetupEdits[PATH_SETUP_FIELDS] = {};
const int kPathSetupEditIds[PATH_SETUP_FIELDS] = {1300, 1306, 1310};
// Same order as PathSetupButton, whose values start at 1: the rectangle at index 0 is PSB_BROWSE.
const RECT kPathSetupButtons[5] = {{3, 1, 84, 27}, {88, 1, 212, 27}, {521, 1, 581, 27}, {584, 1, 652, 27}, {656, 1, 690, 27}};

namespace {
constexpr char kChooseFieldFirst[] = "Please Select One Of The Path Choices First!";
constexpr char kFolderTooLong[] = "Folder Path Is Too Long!\nUse At Most 258 Characters.";
// With MAX_PATH at 260 this is 259 characters, leaving one byte for the terminator in the record's
// folder fields.
constexpr int FIELD_CHARS = MAX_PATH - 1;
SetupFrame sFrame;
int32_t sBrowsing = 0;  // the chooser is open: a second Browse does nothing

void Warn(const char* text) {
  ShowMessageBox(gPathSetupWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
}

// The field that has the focus, or -1.
int FocusedField() {
  HWND focus = GetFocus();
  for (int i = 0; i < PATH_SETUP_FIELDS; ++i)
    if (focus != nullptr && focus == gPathSetupEdits[i]) return i;
  return -1;
}

void SetField(int field, const char* text) {
  if (gPathSetupEdits[field] != nullptr) SetWindowText(gPathSetupEdits[field], text);
}

// The buffer must hold MAX_PATH bytes. A field whose control is missing reads as an empty text.
void GetField(int field, char* text) {
  text[0] = '\0';
  if (gPathSetupEdits[field] != nullptr) GetWindowText(gPathSetupEdits[field], text, FIELD_CHARS + 1);
  text[FIELD_CHARS] = '\0';
}

// A non-empty folder ends with the separator; false when there is no room for it.
bool EndWithSeparator(char* folder) {
  const size_t n = std::strlen(folder);
  if (n == 0 || folder[n - 1] == '/') return true;
  // A folder of 258 characters still takes the separator at index 258 and the terminator at 259.
  // One of 259 fits only if it already ends with the separator.
  if (n + 1 >= MAX_PATH) return false;
  folder[n] = '/';
  folder[n + 1] = '\0';
  return true;
}

// Changes the fields only; the record follows with Ok. Moving the focus to the window leaves no
// field chosen, so Browse asks for one again.
void OnDefaults() {
  char mix[MAX_PATH];
  DefaultMixFolder(mix);
  SetField(PATH_FIELD_SESSION, mix);
  SetField(PATH_FIELD_TEMPLATE, mix);
  SetField(PATH_FIELD_UNDO, "");
  SetFocus(gPathSetupWindow);
}

void OnCurrentFolder() {
  const int field = FocusedField();
  if (field < 0) {
    Warn(kChooseFieldFirst);
    return;
  }
  // The undo folder has no dialog folder to copy from, so its text stays and only the focus is
  // dropped.
  if (field == PATH_FIELD_UNDO) {
    SetFocus(gPathSetupWindow);
    return;
  }
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof(folder), "%s",
                field == PATH_FIELD_SESSION ? gSessionDialogFolder : gMixTemplateDialogFolder);
  AppendBackslash(folder);
  SetField(field, folder);
}

void OnBrowse() {
  if (sBrowsing) return;
  // Remembered before the chooser opens, because the focus may be elsewhere by the time it
  // returns.
  const int field = FocusedField();
  if (field < 0) {
    Warn(kChooseFieldFirst);
    return;
  }
  char folder[MAX_PATH];
  GetField(field, folder);
  std::snprintf(gDialogTitle, sizeof(gDialogTitle), "Browse For Folder");
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // Pairs of label and pattern, each ended by a NUL; the literal's own final NUL adds the empty
  // string that ends the list.
  static const char kFilter[] = "All Folders  *..\0*..\0";
  sBrowsing = 1;
  const int chosen = BrowseForFolder("Browse", folder, kFilter, 0, gPathSetupWindow, cursor.x + 20, cursor.y + 20, 0);
  sBrowsing = 0;
  if (!chosen) return;
  // The window may have closed while the chooser was open.
  if (gPathSetupWindow != nullptr) SetField(field, gDialogPath);
}

void OnOk() {
  char folders[PATH_SETUP_FIELDS][MAX_PATH];
  // A folder that is too long returns from here with the window open and nothing stored, even if
  // the fields before it were good.
  for (int i = 0; i < PATH_SETUP_FIELDS; ++i) {
    GetField(i, folders[i]);
    if (!EndWithSeparator(folders[i])) {
      Warn(kFolderTooLong);
      return;
    }
  }
  std::memcpy(gPrefs.sessionFolder, folders[PATH_FIELD_SESSION], MAX_PATH);
  std::memcpy(gPrefs.templateFolder, folders[PATH_FIELD_TEMPLATE], MAX_PATH);
  std::memcpy(gPrefs.undoFolder, folders[PATH_FIELD_UNDO], MAX_PATH);
  // The session and template dialogs use the new folders at once; the undo folder goes into the
  // record only.
  std::memcpy(gSessionDialogFolder, gPrefs.sessionFolder, MAX_PATH);
  std::memcpy(gMixTemplateDialogFolder, gPrefs.templateFolder, MAX_PATH);
  ClosePathSetup();
}

void OnButton(int button) {
  switch (button) {
    case PSB_BROWSE: OnBrowse(); break;
    case PSB_CURRENT: OnCurrentFolder(); break;
    case PSB_DEFAULTS: OnDefaults(); break;
    case PSB_CLOSE: ClosePathSetup(); break;
    case PSB_OK: OnOk(); break;
    default: break;
  }
}

LRESULT PathSetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc != nullptr && window == sFrame.window) PaintSetupFrame(sFrame, dc);
      EndPaint(window, &ps);
      return 0;
    }
    // Reports the background as erased, which leaves the drawing to WM_PAINT.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      // The focus stays where it is: Browse and the current-folder button act on the field
      // that has it.
      if (window != sFrame.window) break;
      // Stored before SetupFrameClick, which works from the last click point; the signed cast
      // keeps negative coordinates negative.
      gLastClickX = static_cast<int16_t>(LOWORD(lParam));
      gLastClickY = static_cast<int16_t>(HIWORD(lParam));
      OnButton(SetupFrameClick(sFrame, kPathSetupButtons, 5));
      return 0;
    case WM_CLOSE: ClosePathSetup(); return 0;
    case WM_DESTROY:
      if (window == sFrame.window) {
        // Must precede the close, so that CloseSetupFrame can tell that the window is already
        // being destroyed.
        sFrame.destroying = 1;
        ClosePathSetup();
      }
      return 0;
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}
}  // namespace

void PressPathSetupButton(int button) {
  if (gPathSetupWindow != nullptr) OnButton(button);
}

void ClosePathSetup() {
  if (gPathSetupWindow == nullptr) return;
  // Cleared before the frame closes: the WM_DESTROY sent during destruction calls this function
  // again, and that call must end at the check above.
  gPathSetupWindow = nullptr;
  for (HWND& edit : gPathSetupEdits) edit = nullptr;
  CloseSetupFrame(sFrame);
}

void OpenPathSetup() {
  // The setup opens only while the engine is fully stopped.
  if (gEngineRunState != ENG_STOPPED || gEngineRunning != 0) return;
  if (gPathSetupWindow != nullptr) {
    ActivateWindow(gPathSetupWindow);
    return;
  }
  std::snprintf(sFrame.title, sizeof(sFrame.title), "Default File Path Setup");
  if (!CreateSetupFrame(sFrame, "KUV_PATHSETUP", PathSetupWndProc, "Audio_PS_Btn_Bar_Y", PATH_SETUP_FIELDS)) return;
  gPathSetupWindow = sFrame.window;
  // The labels are in place before ShowSetupFrame, so the first paint already draws them.
  std::snprintf(sFrame.labels[PATH_FIELD_SESSION], SETUP_LABEL_CHARS, "Mix Session Path");
  std::snprintf(sFrame.labels[PATH_FIELD_TEMPLATE], SETUP_LABEL_CHARS, "Mix Template Path");
  std::snprintf(sFrame.labels[PATH_FIELD_UNDO], SETUP_LABEL_CHARS, "Session Undo Path");
  // Listed in the order of PathSetupField, since the loop below uses one index for the folder, the
  // row, the control id and the handle.
  const char* folders[PATH_SETUP_FIELDS] = {gPrefs.sessionFolder, gPrefs.templateFolder, gPrefs.undoFolder};
  RECT client;
  GetClientRect(sFrame.window, &client);
  const int left = SetupControlLeft(sFrame);
  for (int i = 0; i < PATH_SETUP_FIELDS; ++i) {
    // Paths keep the case typed: the file system tells upper from lower case.
    HWND edit = CreateWindowEx(0, "EDIT", folders[i], WS_CHILD | WS_VISIBLE | WS_DLGFRAME | ES_AUTOHSCROLL, left,
                               SetupRowTop(sFrame, i), client.right - SETUP_EDGE - left, sFrame.plateSize.cy,
                               sFrame.window, reinterpret_cast<HMENU>(static_cast<intptr_t>(kPathSetupEditIds[i])),
                               gInstance, nullptr);
    if (edit != nullptr) {
      // This limit holds for typing and pasting but not for text set by the program, so GetField
      // also bounds what it reads.
      SendMessage(edit, EM_LIMITTEXT, FIELD_CHARS, 0);
      if (gUiFont != nullptr) SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(gUiFont), 0);
    }
    // A control that could not be created is stored as null, which SetField, GetField and
    // FocusedField all allow for.
    gPathSetupEdits[i] = edit;
  }
  ShowSetupFrame(sFrame);
}
