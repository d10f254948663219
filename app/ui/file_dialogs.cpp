// The open dialog with the program's filter list. The placement hook and the save dialog come
// with the file-dialog work; the open dialog runs plain here.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"

// Display text and pattern pairs, each NUL-ended, the list ended by an empty string.
const char gFileFilterList[] =
    "All Files  *.*\0*.*\0"
    "Mix Session File  *.mxs\0*.mxs\0"
    "Mix Template File  *.mxt\0*.mxt\0"
    "Scene File  *.scn\0*.scn\0"
    "Session Undo File  *.u00\0*.u00\0"
    "Session Undo History  *.u??\0*.u??\0"
    "FKey File  *.fky\0*.fky\0"
    "Preference File  *.prf\0*.prf\0"
    "Midi-Control Template File  *.mct\0*.mct\0"
    "DirectX Preset File  *.dxp\0*.dxp\0"
    "VST Preset File  *.vsp\0*.vsp\0"
    "Shades File  *.shd\0*.shd\0"
    "Channel Template File  *.cht\0*.cht\0";
char gDialogTitle[DIALOG_TITLE_CHARS] = "";
char gDialogPath[MAX_PATH] = "";
int32_t gDialogFileOffset = 0;
int32_t gFileDialogBusy = 0;
int32_t gFileDialogOpen = 0;
char gDialogDefaultExt[128] = "";
int (*gOpenFileDialogHook)(char* path, int size) = nullptr;

int ShowOpenFileDialog(const char* initialName, const char* initialDir, const char* filterList, int filterIndex,
                       const char* defaultExt, int multiSelect, HWND owner, int modal) {
  if (gFileDialogBusy) return 0;
  gFileDialogBusy = 1;
  if (modal) {
    DisableAllWindows();
    gModalUiOpen = 1;
    gFileDialogOpen = 1;
  }
  std::snprintf(gDialogPath, sizeof(gDialogPath), "%s", initialName != nullptr ? initialName : "");
  std::snprintf(gDialogDefaultExt, sizeof(gDialogDefaultExt), "%s",
                defaultExt != nullptr && defaultExt[0] != '*' ? defaultExt : "");
  int chosen = 0;
  if (gOpenFileDialogHook != nullptr) {
    chosen = gOpenFileDialogHook(gDialogPath, sizeof(gDialogPath));
    const char* slash = std::strrchr(gDialogPath, '/');
    gDialogFileOffset = slash != nullptr ? static_cast<int32_t>(slash - gDialogPath + 1) : 0;
  } else {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filterList;
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    ofn.lpstrFile = gDialogPath;
    ofn.nMaxFile = sizeof(gDialogPath);
    ofn.lpstrInitialDir = initialDir;
    ofn.lpstrTitle = gDialogTitle;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | (multiSelect ? OFN_ALLOWMULTISELECT : 0);
    ofn.lpstrDefExt = gDialogDefaultExt[0] != '\0' ? gDialogDefaultExt : nullptr;
    chosen = GetOpenFileName(&ofn) ? 1 : 0;
    gDialogFileOffset = ofn.nFileOffset;
  }
  gFileDialogBusy = 0;
  if (modal) {
    EnableAllWindows();
    gModalUiOpen = 0;
    gFileDialogOpen = 0;
  }
  return chosen;
}
