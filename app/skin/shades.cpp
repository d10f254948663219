// File/Shades: choosing a shades file or the standard graphics, and replacing the skin while
// the program runs. The new set is loaded beside the one in use and swapped in only when it is
// whole, so a bad file costs nothing and the display thread never draws from freed bitmaps.
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "prefs/prefs.h"
#include "views/views.h"

namespace {
MixerViewState* const kViews[] = {&gFullView, &gZoomView, &gEpldView, &gWideView,
                                  &gTouchView, &gTouchSectionView, &gIoihView, &gMonFView};

// Every window draws again from the new set: the views render whole at their next paint.
void RedrawEverything() {
  for (MixerViewState* v : kViews) {
    if (v->window == nullptr) continue;
    v->fullRenderPending = 1;
    InvalidateRect(v->window, nullptr, FALSE);
  }
  for (HWND w : {gScenesWindow, gFxChoicesWindow, gFxPrePatchesWindow, gFxPostPatchesWindow, gFxSoloPatchesWindow,
                 gTouchPanelWindow, gTouchPanelLrgWindow, gPopupFaderWindow})
    if (w != nullptr) InvalidateRect(w, nullptr, FALSE);
  InvalidateVstEditorWindows();
  InvalidateDirectXPropertyWindows();
  if (gMainWindow != nullptr) InvalidateRect(gMainWindow, nullptr, TRUE);
}
}  // namespace

int ReplaceSkin(const char* shadesPath) {
  const char* path = shadesPath != nullptr ? shadesPath : "";
  ShowWaitCursor();
  auto next = std::make_unique<SkinBitmapSet>();
  const int error = LoadSkinSet(next.get(), path);
  // A shades file that did not open would be replaced by the standard graphics: that is not
  // what was asked for either.
  if (error != 0 || (path[0] != '\0' && !next->shadesInUse)) {
    FreeSkinSet(next.get());
    ShowArrowCursor();
    char text[MAX_PATH + 160];
    if (path[0] != '\0')
      std::snprintf(text, sizeof(text), "The Shades File Could Not Be Loaded:\n\n%s\n\nThe Current Graphics Are Kept.",
                    path);
    else
      std::snprintf(text, sizeof(text), "The Standard Graphics Could Not Be Loaded!\n\nThe Current Graphics Are Kept.");
    ShowMessageBox(gMainWindow, text, "WARNING!", MB_ICON_WARNING_BOX, MBB_OK, -1, -1);
    return 1;
  }
  // The meter display draws from the set inside gDisplayLock, and every blit of a live engine
  // takes gGdiLock inside it: holding both, nothing draws from either set during the swap.
  const bool locks = CriticalSectionsCreated();
  if (locks) {
    EnterCriticalSection(&gDisplayLock);
    EnterCriticalSection(&gGdiLock);
  }
  std::swap(gSkin, *next);
  gSkinLibrary = gSkin.primary;
  // The same file gives the same library handle: the meters bind again whatever the handle.
  ReleaseMeterSkin();
  if (locks) LeaveCriticalSection(&gGdiLock);
  ApplyTitleBarSize();
  if (locks) LeaveCriticalSection(&gDisplayLock);
  CreateBackgroundBrushes();
  FreeSkinSet(next.get());  // the set that was in use
  std::snprintf(gShadesPath, sizeof(gShadesPath), "%s", path);
  std::snprintf(gPrefs.shadesPath, sizeof(gPrefs.shadesPath), "%s", path);
  RedrawEverything();
  ShowArrowCursor();
  UpdateShadesMenu();
  return 0;
}

void OpenShades(int reset) {
  char path[MAX_PATH] = "";
  if (reset) {
    gShadesFileName[0] = '\0';
  } else {
    std::snprintf(gDialogTitle, sizeof(gDialogTitle), "Open Shades File");
    const char* folder = gShadesDialogFolder[0] != '\0' ? gShadesDialogFolder : gShadesFolder;
    if (!ShowOpenFileDialog(gShadesFileName, folder, gFileFilterList, FILEFILTER_SHADES, ".shd", 0, gMainWindow, 1))
      return;
    const int offset = gFileDialogRecord.nFileOffset < DIALOG_PATH_CHARS ? gFileDialogRecord.nFileOffset : 0;
    std::snprintf(gShadesDialogFolder, sizeof(gShadesDialogFolder), "%.*s", offset, gDialogPath);
    std::snprintf(gShadesFileName, sizeof(gShadesFileName), "%s", gDialogPath + offset);
    std::snprintf(path, sizeof(path), "%s", gDialogPath);
  }
  ReplaceSkin(path);
}
