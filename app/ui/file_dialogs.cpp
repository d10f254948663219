// The open and save file dialogs: one at a time, placed next to the mouse, kept on the screen
// and off the monitor seam, topmost, and checked by the program's own hook (a vanished file,
// a missing folder, the overwrite question).
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

// Shows the common open and save dialogs, both through the one gFileDialogRecord. BeginDialog
// claims gFileDialogBusy and fills the path buffer, the target position is set, FillRecord builds
// the record, and EndDialog gives the flag back once the dialog has closed. Meanwhile the hooks
// place the frame, note its size as it goes away and can refuse the chosen name. The path comes
// back in gDialogPath or gSaveDialogPath, and gDialogTitle is used as it stands, so it must be set
// before the call.
const FileFilterEntry gFileFilters[FILE_FILTER_COUNT] = {
    {"All Files  *.*", "*.*"},
    {"Mix Session File  *.mxs", "*.mxs"},
    {"Mix Template File  *.mxt", "*.mxt"},
    {"Scene File  *.scn", "*.scn"},
    {"Session Undo File  *.u00", "*.u00"},
    {"Session Undo History  *.u??", "*.u??"},
    {"FKey File  *.fky", "*.fky"},
    {"Preference File  *.prf", "*.prf"},
    {"Midi-Control Template File  *.mct", "*.mct"},
    {"DirectX Preset File  *.dxp", "*.dxp"},
    {"VST Preset File  *.vsp", "*.vsp"},
    {"Shades File  *.shd", "*.shd"},
    {"Channel Template File  *.cht", "*.cht"},
};

namespace {
// The pairs joined in the common-dialog format (the string keeps its inner NULs).
const std::string& JoinedFilterList() {
  // Built once, on first use, and not changed afterwards, which keeps the pointer held by
  // gFileFilterList valid.
  static const std::string list = [] {
    std::string s;
    for (const FileFilterEntry& f : gFileFilters) {
      // Each entry becomes text, NUL, pattern, NUL. The dialog counts these pairs from 1, so the
      // scene files are filter 4.
      s.append(f.text).push_back('\0');
      s.append(f.pattern).push_back('\0');
    }
    // The list ends at an empty string, which this extra NUL supplies after the last pattern's
    // own.
    s.push_back('\0');
    return s;
  }();
  return list;
}
}  // namespace

const char* const gFileFilterList = JoinedFilterList().c_str();

OPENFILENAMEA gFileDialogRecord;
char gDialogPath[DIALOG_PATH_CHARS];
char gSaveDialogPath[DIALOG_PATH_CHARS];
char gDialogTitle[1024];
char gDialogDefaultExt[128];
int32_t gFileDialogBusy = 0;
int32_t gConfirmOverwrite = 0;

namespace {
int32_t sTargetX = 0, sTargetY = 0;          // where the next dialog goes
// Zero means nothing has been measured yet. Open and save share the pair, so a size left by one
// also places the other.
int32_t sDialogWidth = 0, sDialogHeight = 0;  // outer size of the last dialog closed

void CopyBounded(char* to, size_t size, const char* from) {
  if (size == 0) return;
  // strncpy writes no terminator when the text fills the space, so the last byte is set
  // separately. Longer text is cut without notice and a null source gives an empty string.
  std::strncpy(to, from != nullptr ? from : "", size - 1);
  to[size - 1] = '\0';
}

// The first steps of both dialogs; false when another dialog is open.
bool BeginDialog(char* pathBuffer, const char* initialName, const char* defaultExt, int modal) {
  // A refused call leaves before any shared state is touched, and its caller must return without
  // EndDialog, which would free the flag of the dialog still open.
  if (gFileDialogBusy) return false;
  gFileDialogBusy = 1;
  if (modal) {
    DisableAllWindows();
    gModalUiOpen = 1;
    gFileDialogOpen = 1;
  }
  CopyBounded(pathBuffer, DIALOG_PATH_CHARS, initialName);
  // "*.*" and the like name no extension to add.
  CopyBounded(gDialogDefaultExt, sizeof(gDialogDefaultExt), defaultExt);
  if (gDialogDefaultExt[0] == '*') gDialogDefaultExt[0] = '\0';
  return true;
}

void FillRecord(char* pathBuffer, const char* initialDir, const char* filterList, int filterIndex, HWND owner,
                DWORD extraFlags, LPOFNHOOKPROC hook) {
  // The record is reused for both dialogs, so whatever the last one left in it is wiped before the
  // fields are set.
  std::memset(&gFileDialogRecord, 0, sizeof(gFileDialogRecord));
  OPENFILENAMEA& r = gFileDialogRecord;
  r.lStructSize = sizeof(r);
  r.hwndOwner = owner;
  r.lpstrFilter = filterList;
  r.lpstrCustomFilter = nullptr;
  // An index of 0 would select the custom filter, and none is given, so zero and negative values
  // become the first pair.
  r.nFilterIndex = filterIndex > 0 ? static_cast<DWORD>(filterIndex) : 1;
  // The buffer works both ways: it holds the suggested name on entry and receives the chosen path.
  r.lpstrFile = pathBuffer;
  r.nMaxFile = DIALOG_PATH_CHARS;
  r.lpstrFileTitle = nullptr;
  r.lpstrInitialDir = initialDir;
  r.lpstrTitle = gDialogTitle;
  r.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK | OFN_HIDEREADONLY | extraFlags;
  r.lpstrDefExt = gDialogDefaultExt;
  r.lpfnHook = hook;
}

int EndDialog(BOOL result, int modal) {
  gFileDialogBusy = 0;
  // Needs the same modal value as BeginDialog got, or the windows stay disabled.
  if (modal) {
    EnableAllWindows();
    gModalUiOpen = 0;
    gFileDialogOpen = 0;
  }
  return result ? 1 : 0;
}

void SetTargetAtCursor() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  sTargetX = cursor.x + 10;
  sTargetY = cursor.y + 10;
}

// Placement at initialisation: off the seam of two monitors, inside the screen, topmost.
void PlaceDialog(HWND frame) {
  RECT rect;
  if (frame == nullptr || !GetWindowRect(frame, &rect)) return;
  // Before any dialog has closed there is no remembered size, so the frame's present one is used.
  if (sDialogWidth == 0 || sDialogHeight == 0) {
    sDialogWidth = rect.right - rect.left;
    sDialogHeight = rect.bottom - rect.top;
  }
  const int w = sDialogWidth, h = sDialogHeight;
  const int hx = gScreenWidth / 2, hy = gScreenHeight / 2;
  int x = sTargetX, y = sTargetY;
  // Moves a dialog that starts left of the middle and crosses it. On a screen 3840 wide, x 1500
  // and width 600 would reach 2100, past 1920, so x becomes 1920 - 600 - 10 = 1310.
  if (gPrefs.monitorConfig == 1 && x < hx && x + w > hx) x = hx - w - 10;
  if (gPrefs.monitorConfig == 2 && y < hy && y + h > hy) y = hy - h - 10;
  // The screen edges are checked after the seam, so they have the last word on the position.
  if (x + w > gScreenWidth) x = gScreenWidth - w - 10;
  if (y + h > gScreenHeight) y = gScreenHeight - h - 10;
  // SWP_NOSIZE makes the two zeros irrelevant; the remembered size serves only to work out the
  // position.
  SetWindowPos(frame, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE);
}

void RememberSize(HWND frame) {
  RECT rect;
  if (frame != nullptr && GetWindowRect(frame, &rect)) {
    sDialogWidth = rect.right - rect.left;
    sDialogHeight = rect.bottom - rect.top;
  }
}

UINT_PTR Refuse(HWND hook) {
  // A dialog hook hands its answer over in DWLP_MSGRESULT; a nonzero value there for CDN_FILEOK
  // keeps the dialog open.
  SetWindowLongPtr(hook, DWLP_MSGRESULT, 1);
  return 1;
}

bool FileExists(const char* path) { return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// The placement and size handling shared by both hooks; true when the message was one of them.
bool CommonHookMessage(HWND hook, UINT message, LPARAM lParam, const OFNOTIFYA** notify) {
  *notify = nullptr;
  // A child window is destroyed before its parent is gone, so the frame can still be measured at
  // this point.
  if (message == WM_NCDESTROY) {
    RememberSize(GetParent(hook));
    return true;
  }
  // From here a false result has two meanings: notify stays null for messages of no interest, and
  // is set for a notification the hook must look at itself.
  if (message != WM_NOTIFY || lParam == 0) return false;
  const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (n->hdr.code == CDN_INITDONE) {
    PlaceDialog(GetParent(hook));
    return true;
  }
  *notify = n;
  return false;
}

const char* ChosenPath(const OFNOTIFYA* notify) {
  if (notify->lpOFN != nullptr && notify->lpOFN->lpstrFile != nullptr) return notify->lpOFN->lpstrFile;
  return "";
}
}  // namespace

int ShowOpenFileDialog(const char* initialName, const char* initialDir, const char* filterList, int filterIndex,
                       const char* defaultExt, int multiSelect, HWND owner, int modal) {
  if (!BeginDialog(gDialogPath, initialName, defaultExt, modal)) return 0;
  // Set only after BeginDialog has succeeded, so a refused call does not move the target of the
  // dialog already open.
  SetTargetAtCursor();
  FillRecord(gDialogPath, initialDir, filterList, filterIndex, owner, multiSelect ? OFN_ALLOWMULTISELECT : 0,
             OpenDialogHook);
  // The call returns only when the dialog closes, with the hook running inside it. Cancel, failure
  // and a busy dialog all give the caller 0.
  return EndDialog(GetOpenFileNameA(&gFileDialogRecord), modal);
}

int ShowSaveFileDialog(const char* initialName, const char* initialDir, const char* filterList, int filterIndex,
                       const char* defaultExt, int confirmOverwrite, HWND owner, int modal, int x, int y) {
  if (!BeginDialog(gSaveDialogPath, initialName, defaultExt, modal)) return 0;
  SetTargetAtCursor();
  // Each axis is decided alone: x -1 with y 40 keeps the cursor's x plus 10 and uses 40 for y.
  if (x != -1) sTargetX = x;
  if (y != -1) sTargetY = y;
  FillRecord(gSaveDialogPath, initialDir, filterList, filterIndex, owner, 0, SaveDialogHook);
  // Has to be in place before the dialog opens, since SaveDialogHook reads it when the user
  // accepts.
  gConfirmOverwrite = confirmOverwrite;
  return EndDialog(GetSaveFileNameA(&gFileDialogRecord), modal);
}

UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  const OFNOTIFYA* notify;
  if (CommonHookMessage(hook, message, lParam, &notify) || notify == nullptr) return 0;
  if (notify->hdr.code != CDN_FILEOK) return 0;
  if (!FileExists(ChosenPath(notify))) {
    ShowMessageBox(GetParent(hook), "Trouble Opening File!\n(File Possibly No Longer Exists)", "WARNING!",
                   MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return Refuse(hook);
  }
  return 0;
}

UINT_PTR CALLBACK SaveDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  const OFNOTIFYA* notify;
  if (CommonHookMessage(hook, message, lParam, &notify) || notify == nullptr) return 0;
  if (notify->hdr.code != CDN_FILEOK) return 0;
  const char* path = ChosenPath(notify);
  char folder[MAX_PATH];
  CopyBounded(folder, sizeof(folder), path);
  TruncateToFolder(folder);
  // The folder is tested by changing to it, so the process's current directory moves there even if
  // the user then declines to overwrite.
  if (folder[0] == '\0' || !SetCurrentDirectory(folder)) {
    ShowMessageBox(GetParent(hook), "Path Does Not Exist!", "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return Refuse(hook);
  }
  // Anything but an explicit Yes keeps the existing file.
  if (gConfirmOverwrite && FileExists(path) &&
      ShowMessageBox(GetParent(hook), "File Already Exists!\nWould You Like To Overwrite The Existing File?\n\n",
                     "WARNING!", MB_ICON_WARNING_BOX, MBB_YES_NO, -1, -1) != MBR_YES)
    return Refuse(hook);
  return 0;
}
