// The folder chooser: the open dialog turned into a folder picker. The user opens the folder
// and accepts; the folder is the chosen path without its file-name part.
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"

namespace {
int32_t sChooserOpen = 0;
POINT sChooserAt{0, 0};
SIZE sChooserSize{0, 0};  // the chooser's outer size, kept from one opening to the next
}  // namespace

UINT_PTR CALLBACK FolderBrowseHookProc(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  HWND frame = GetParent(hook);
  RECT r;
  if (message == WM_DESTROY) {
    if (frame != nullptr && GetWindowRect(frame, &r)) sChooserSize = SIZE{r.right - r.left, r.bottom - r.top};
    return 0;
  }
  if (message != WM_NOTIFY || lParam == 0) return 0;
  const auto* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (notify->hdr.code != CDN_INITDONE || frame == nullptr || !GetWindowRect(frame, &r)) return 0;
  if (sChooserSize.cx <= 0 || sChooserSize.cy <= 0) sChooserSize = SIZE{r.right - r.left, r.bottom - r.top};
  // Off the seam of two monitors and inside the screen, topmost at the requested place.
  int x = sChooserAt.x, y = sChooserAt.y;
  PositionPopup(x, y, sChooserSize.cx, sChooserSize.cy);
  SetWindowPos(frame, HWND_TOPMOST, x, y, sChooserSize.cx, sChooserSize.cy, 0);
  // A folder is chosen, not a file: no name to type and no type to pick.
  EnableWindow(GetDlgItem(frame, edt1), FALSE);
  EnableWindow(GetDlgItem(frame, cmb1), FALSE);
  SetDlgItemText(frame, IDOK, "Ok");
  // Return takes the folder shown.
  SetFocus(GetDlgItem(frame, IDOK));
  return 0;
}

int BrowseForFolder(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                    HWND owner, int x, int y, int modal) {
  if (sChooserOpen) return 0;
  sChooserOpen = 1;
  sChooserAt = POINT{x, y};
  const int32_t outerModal = gModalUiOpen, outerFileDialog = gFileDialogOpen;
  if (modal) {
    DisableAllWindows();
    gModalUiOpen = 1;
    gFileDialogOpen = 1;
  }
  std::strncpy(gDialogPath, initialName != nullptr ? initialName : "", DIALOG_PATH_CHARS - 1);
  gDialogPath[DIALOG_PATH_CHARS - 1] = '\0';
  OPENFILENAMEA r{};
  r.lStructSize = sizeof(r);
  r.hwndOwner = owner;
  r.lpstrFilter = filterList;
  r.nFilterIndex = filterIndex > 0 ? static_cast<DWORD>(filterIndex) : 1;
  r.lpstrFile = gDialogPath;
  r.nMaxFile = DIALOG_PATH_CHARS;
  r.lpstrInitialDir = initialFolder;
  r.lpstrTitle = gDialogTitle;
  r.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_NOVALIDATE | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
  r.lpfnHook = FolderBrowseHookProc;
  BOOL chosen = GetOpenFileNameA(&r);
  if (chosen) {
    // Keep the folder with its trailing separator: cut the file-name part off.
    char name[DIALOG_PATH_CHARS];
    GetFileNamePart(gDialogPath, name);
    size_t folder = std::strlen(gDialogPath) - std::strlen(name);
    gDialogPath[folder] = '\0';
  }
  if (modal) {
    EnableAllWindows();
    gModalUiOpen = outerModal;
    gFileDialogOpen = outerFileDialog;
  }
  sChooserOpen = 0;
  return chosen ? 1 : 0;
}
