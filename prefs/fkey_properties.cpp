// F-Key Properties: the four recall properties of one stored layout slot, edited on a skinned
// face of two buttons and four switches. The slot changes only on Ok or Enter; the F-key file
// only when it is saved.
#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"

HWND gFKeyPropertiesWindow = nullptr;

const RECT kFKeyPropertiesRects[FKP_COUNT] = {{15, 9, 72, 30},  {85, 9, 142, 30},   {19, 50, 42, 63},
                                              {19, 70, 42, 83}, {19, 102, 42, 115}, {19, 122, 42, 135}};

namespace {
constexpr int SB_FACE = SkinSlot("Mixer_FKey_Properties");
constexpr int SB_FACE_ON = SkinSlot("Mixer_FKey_Properties_Sw");  // the face with every switch pressed
constexpr int DEFAULT_WIDTH = 170, DEFAULT_HEIGHT = 145;          // without a skin
constexpr const char* CLASS_NAME = "KUV_FKEYPROPERTIES";
constexpr int SWITCHES = FKP_COUNT - FKP_RESTORE_SCROLL;

// The record's arrays behind the switches, in the order of the rectangles.
constexpr int32_t (FKeyRecord::*kProperty[SWITCHES])[FKEY_SLOTS] = {
    &FKeyRecord::restoreScroll, &FKeyRecord::restoreFirstChannel, &FKeyRecord::recallMixer,
    &FKeyRecord::recallHotChannel};

FKeyRecord* sRecord = nullptr;
int sSlot = 0;
int32_t sFlags[SWITCHES];  // working copies, written back on Ok
HWND sPreviousActive = nullptr;
HDC sDc = nullptr;

void DrawSwitch(HDC dc, int sw) {
  BlitBitmapRegion(&kFKeyPropertiesRects[FKP_RESTORE_SCROLL + sw], SkinHandle(sFlags[sw] ? SB_FACE_ON : SB_FACE), dc, 0,
                   0);
}

// The window goes (or is being destroyed from outside): the other windows come back and the
// remembered one is active.
void Finish(HWND window, bool destroying) {
  gFKeyPropertiesWindow = nullptr;  // first: destroying the window comes back through WM_DESTROY
  if (sDc != nullptr) ReleaseDC(window, sDc);
  sDc = nullptr;
  if (!destroying && IsWindow(window)) DestroyWindow(window);
  UnregisterClass(CLASS_NAME, gInstance);
  sRecord = nullptr;
  LeaveSetupModal(sPreviousActive);
  sPreviousActive = nullptr;
}

void Close() {
  if (gFKeyPropertiesWindow != nullptr) Finish(gFKeyPropertiesWindow, false);
}

void ApplyAndClose() {
  if (sRecord != nullptr)
    for (int i = 0; i < SWITCHES; ++i) (sRecord->*kProperty[i])[sSlot] = sFlags[i];
  Close();
}

void OnClick() {
  int hit = 0;
  while (hit < FKP_COUNT && !IsLastClickInRect(&kFKeyPropertiesRects[hit], 0, 0)) ++hit;
  if (hit == FKP_OK) {
    ApplyAndClose();
  } else if (hit == FKP_CLOSE) {
    Close();
  } else if (hit < FKP_COUNT) {
    const int sw = hit - FKP_RESTORE_SCROLL;
    sFlags[sw] = sFlags[sw] ? 0 : 1;
    DrawSwitch(sDc, sw);
  }
}

LRESULT CALLBACK FKeyPropertiesWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr && hwnd == gFKeyPropertiesWindow) {
        PaintFace(dc, SB_FACE);
        for (int i = 0; i < SWITCHES; ++i)
          if (sFlags[i]) DrawSwitch(dc, i);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (hwnd != gFKeyPropertiesWindow) break;
      gLastClickX = GET_X_LPARAM(lParam);
      gLastClickY = GET_Y_LPARAM(lParam);
      SetFocus(hwnd);
      OnClick();
      return 0;
    case WM_KEYDOWN:
      if (hwnd != gFKeyPropertiesWindow) break;
      if (wParam == VK_RETURN) ApplyAndClose();
      else if (wParam == VK_ESCAPE) Close();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      // Destroyed from outside (the program closing): the modal state ends with it.
      if (hwnd == gFKeyPropertiesWindow) Finish(hwnd, true);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

void OpenFKeyProperties(FKeyRecord* record, int slot) {
  if (record == nullptr || slot < 1 || slot >= FKEY_SLOTS) return;
  const bool open = gFKeyPropertiesWindow != nullptr;
  // Open already: it now edits this slot, and what it was opened over stays the one to go back to.
  if (!open) sPreviousActive = gActiveWindow;
  sRecord = record;
  sSlot = slot;
  for (int i = 0; i < SWITCHES; ++i) sFlags[i] = (record->*kProperty[i])[slot];
  if (!open) {
    HWND window = CreateFacePopup(CLASS_NAME, "F-Key Properties", FKeyPropertiesWndProc, SB_FACE, DEFAULT_WIDTH,
                                  DEFAULT_HEIGHT);
    if (window == nullptr) {
      sRecord = nullptr;
      sPreviousActive = nullptr;
      return;
    }
    gFKeyPropertiesWindow = window;
    sDc = GetDC(window);
  }
  InvalidateRect(gFKeyPropertiesWindow, nullptr, FALSE);
  ShowWindow(gFKeyPropertiesWindow, SW_SHOW);
  UpdateWindow(gFKeyPropertiesWindow);
  ActivateWindow(gFKeyPropertiesWindow);
  if (!open) EnterSetupModal();
}
