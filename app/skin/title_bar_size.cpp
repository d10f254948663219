// Normal and large title bars: the active pieces and hit rectangles, the sizes derived from the
// title-bar height, and the relayout after a touch-screen mode change.
#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "prefs/prefs.h"
#include "views/views.h"

SkinBitmap gTitleBar[TITLE_PIECES];
RECT gTitleStripRects[TITLE_STRIP_RECTS];
int32_t gWindowWorkTop[WORK_AREA_WINDOWS];

const RECT kTitleStripRects[2][TITLE_STRIP_RECTS] = {
    {{99, 1, 129, 17},
     {131, 1, 161, 17},
     {163, 1, 193, 17},
     {13, 6, 36, 23},
     {49, 11, 85, 30},
     {136, 6, 159, 23},
     {171, 4, 199, 36},
     {201, 4, 229, 37},
     {231, 4, 259, 37},
     {272, 6, 295, 23},
     {314, 9, 609, 31},
     {13, 6, 36, 23},
     {49, 11, 85, 30},
     {136, 6, 159, 23}},
    {{198, 1, 260, 37},
     {262, 1, 324, 37},
     {327, 1, 388, 37},
     {1, 1, 64, 37},
     {65, 1, 157, 37},
     {158, 1, 236, 37},
     {238, 1, 297, 37},
     {299, 1, 358, 37},
     {360, 1, 418, 37},
     {443, 6, 466, 23},
     {496, 9, 793, 31},
     {25, 6, 48, 23},
     {82, 11, 118, 30},
     {187, 6, 210, 23}},
};

namespace {
// The normal and large bitmap of each active piece.
constexpr int kTitlePieceSlots[TITLE_PIECES][2] = {
    {SkinSlot("OBU_TitleBar_Main_Beg"), SkinSlot("OBU_TitleBar_Main_Beg_Lrg")},
    {SkinSlot("OBU_TitleBar_Main_Tile"), SkinSlot("OBU_TitleBar_Main_Tile_Lrg")},
    {SkinSlot("OBU_TitleBar_Main_Sys"), SkinSlot("OBU_TitleBar_Main_Sys_Lrg")},
    {SkinSlot("OBU_TitleBar_Main_SysRemote"), SkinSlot("OBU_TitleBar_Main_SysRemote_Lrg")},
    {SkinSlot("OBU_TitleBar_Main_Net_On"), SkinSlot("OBU_TitleBar_Main_Net_On_Lrg")},
    {SkinSlot("OBU_TitleBar_Main_Net_Off"), SkinSlot("OBU_TitleBar_Main_Net_Off_Lrg")},
    {SkinSlot("OBU_TitleBar_Main_Net_Mode_View"), SkinSlot("OBU_TitleBar_Main_Net_Mode_View_Lrg")},
    {SkinSlot("OBU_TitleBar_Beg"), SkinSlot("OBU_TitleBar_Beg_Lrg")},
    {SkinSlot("OBU_TitleBar_Tile"), SkinSlot("OBU_TitleBar_Tile_Lrg")},
    {SkinSlot("OBU_TitleBar_Mon_Beg"), SkinSlot("OBU_TitleBar_Mon_Beg_Lrg")},
    {SkinSlot("OBU_TitleBar_Mon_Tile"), SkinSlot("OBU_TitleBar_Mon_Tile_Lrg")},
    {SkinSlot("OBU_TitleBar_Close"), SkinSlot("OBU_TitleBar_Close_Lrg")},
    {SkinSlot("OBU_TitleBar_Ok"), SkinSlot("OBU_TitleBar_Ok_Lrg")},
    {SkinSlot("OBU_TitleBar_Lock"), SkinSlot("OBU_TitleBar_Lock_Lrg")},
    {SkinSlot("Main_Btn_Bar_Y"), SkinSlot("Main_Btn_Bar_Y_Lrg")},
};

// The client strip under each window's title bar.
constexpr int kWorkAreaStrips[WORK_AREA_WINDOWS] = {
    SkinSlot("Main_Client_Y"),           SkinSlot("Mixer_F_Client_Y"),
    SkinSlot("Mixer_Z_Client_Y"),        SkinSlot("Mixer_Scenes_Client_Y"),
    SkinSlot("Mixer_FXChoices_Client_Y"), SkinSlot("Mixer_FXPrePatches_Client_Y"),
    SkinSlot("Mixer_FXPstPatches_Client_Y"), SkinSlot("Mixer_FXSoloPatches_Client_Y"),
};

// The views whose height follows the title bar: the module that sets its full height and the
// working area above the modules.
struct ViewHeight {
  MixerViewState* view;
  int moduleSlot;
  int workArea;
};
const ViewHeight kViewHeights[] = {
    {&gFullView, SB_MODULES + 0, WA_FULL},        {&gZoomView, SB_MODULES + 1, WA_ZOOM},
    {&gWideView, SB_MODULES + 2, WA_ZOOM},        {&gTouchView, SB_MODULES + 3, WA_ZOOM},
    {&gIoihView, SB_IOIH_MODULE, WA_ZOOM},
};
}  // namespace

void ApplyTitleBarSize() {
  const int large = gPrefs.touchScreenMode == 2 ? 1 : 0;
  for (int i = 0; i < TITLE_PIECES; ++i) {
    SkinBitmap& piece = gTitleBar[i];
    piece = {};
    piece.handle = SkinHandle(kTitlePieceSlots[i][large]);
    if (piece.handle != nullptr) GetObject(piece.handle, sizeof(piece.info), &piece.info);
  }
  std::memcpy(gTitleStripRects, kTitleStripRects[large], sizeof(gTitleStripRects));
  gTitleBarHeight = gTitleBar[TITLE_BEG].info.bmHeight;
  for (int w = 0; w < WORK_AREA_WINDOWS; ++w)
    gWindowWorkTop[w] = gTitleBarHeight + (SkinHandle(kWorkAreaStrips[w]) ? SkinInfo(kWorkAreaStrips[w]).bmHeight : 0);
  gMainStripBottom = gWindowWorkTop[WA_MAIN];
}

namespace {
int32_t sMainHeightBeforeGrowth = 0;  // the main window's height before large title bars grew it

// The main window holds the whole title strip and button bar: it grows for taller title bars
// and goes back to its own height when they become normal again.
void FitMainWindowToStrips(int32_t oldTitleHeight) {
  RECT frame, client;
  if (gMainWindow == nullptr || !GetWindowRect(gMainWindow, &frame) || !GetClientRect(gMainWindow, &client)) return;
  const int height = frame.bottom - frame.top;
  const int missing = gMainStripBottom - client.bottom;
  int wanted = height;
  if (missing > 0) {
    if (sMainHeightBeforeGrowth == 0) sMainHeightBeforeGrowth = height;
    wanted = height + missing;
  } else if (gTitleBarHeight < oldTitleHeight && sMainHeightBeforeGrowth != 0) {
    wanted = sMainHeightBeforeGrowth;
    sMainHeightBeforeGrowth = 0;
  }
  if (wanted != height)
    SetWindowPos(gMainWindow, nullptr, 0, 0, frame.right - frame.left, wanted,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

void RelayoutForTitleBarSize() {
  const int32_t oldHeight = gTitleBarHeight;
  ApplyTitleBarSize();
  // Taller title bars make the views taller; smaller ones never make them shorter.
  const int32_t grow = std::max(0, gTitleBarHeight - oldHeight);
  for (const ViewHeight& v : kViewHeights) {
    if (v.view->window == nullptr) continue;
    RECT r;
    if (!GetWindowRect(v.view->window, &r)) continue;
    const int fullHeight = SkinInfo(v.moduleSlot).bmHeight + gWindowWorkTop[v.workArea] + gThickFrameExtraHeight;
    const int height = std::min<int>(r.bottom - r.top, fullHeight) + grow;
    SetWindowPos(v.view->window, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    v.view->fullRenderPending = 1;
    InvalidateRect(v.view->window, nullptr, FALSE);
  }
  // The Touch section keeps its page's size until it next opens.
  if (gTouchSection.window != nullptr) {
    LayoutTouchSection(nullptr);
    RebuildTouchSectionBuffer();
    InvalidateRect(gTouchSection.window, nullptr, FALSE);
  }
  for (HWND w : {gScenesWindow, gFxChoicesWindow, gFxPrePatchesWindow, gFxPostPatchesWindow, gFxSoloPatchesWindow})
    if (w != nullptr) InvalidateRect(w, nullptr, FALSE);
  UpdateFxChoicesTitleRects();
  UpdateFxPrePatchesTitleRects();
  UpdateFxPostPatchesTitleRects();
  UpdateFxSoloPatchesTitleRects();
  InvalidateVstEditorWindows();
  InvalidateDirectXPropertyWindows();
  FitMainWindowToStrips(oldHeight);
  if (gMainWindow != nullptr) InvalidateRect(gMainWindow, nullptr, TRUE);
  const struct {
    HWND window;
    int slot;
  } panels[] = {{gTouchPanelWindow, SB_TOUCH_PANEL}, {gTouchPanelLrgWindow, SB_TOUCH_PANEL_LRG}};
  for (const auto& p : panels) {
    if (p.window == nullptr) continue;
    SetWindowPos(p.window, nullptr, 0, 0, SkinInfo(p.slot).bmWidth + gFrameExtraWidth,
                 gTitleBarHeight + SkinInfo(p.slot).bmHeight + gFrameExtraHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(p.window, nullptr, FALSE);
  }
}
