// The program-wide text colours, solid brushes, the 16 custom colours and the two pattern
// brushes made from the skin.
#include "app/app.h"
#include "app/skin/skin.h"

// Holds the colours and GDI brushes that windows draw with, as globals that other code reads
// directly. A table ties each solid brush to the variable with its colour, so creating and freeing
// run over the same rows; the custom colours and the two pattern brushes have loops and functions
// of their own. The skin has to be loaded before InitColorsAndBrushes, because the pattern brushes
// are made from its bitmaps.
COLORREF gActiveCaptionColor = RGB(255, 255, 0);
COLORREF gInactiveCaptionColor = RGB(200, 200, 200);
COLORREF gMessageCaptionColor = RGB(255, 255, 255);
COLORREF gSmpteDigitColor = RGB(0, 0, 0), gSmpteDigitDimColor = RGB(128, 128, 128);
COLORREF gScenesListColor = RGB(255, 240, 212);
HBRUSH gScenesListBrush = nullptr;
COLORREF gScenePropsColor[2] = {RGB(190, 196, 203), RGB(190, 196, 203)};
HBRUSH gScenePropsBrush[2] = {};
COLORREF gFxChoicesColor = RGB(30, 30, 30);
HBRUSH gFxChoicesBrush = nullptr;
COLORREF gFxChoicesRowColors[FXROW_COLOURS] = {RGB(100, 100, 100), RGB(190, 190, 255), RGB(255, 190, 190),
                                               RGB(190, 255, 190)};
COLORREF gFxPatchListColor[FXLIST_COUNT] = {RGB(255, 255, 223), RGB(255, 250, 210), RGB(255, 225, 225)};
HBRUSH gFxPatchListBrush[FXLIST_COUNT] = {};
HBRUSH gDarkBrush = nullptr;
HBRUSH gViewBrush = nullptr;
HBRUSH gWaitBrush = nullptr;
HBRUSH gHotMarkerBrush = nullptr;
HBRUSH gMainBackgroundBrush = nullptr;
HBRUSH gNoticeBrush = nullptr;

const COLORREF kDefaultCustomColors[CUSTOM_COLORS] = {
    RGB(160, 0, 0),   RGB(255, 0, 0),   RGB(0, 160, 0),   RGB(0, 255, 0),   RGB(0, 0, 160),   RGB(0, 0, 255),
    RGB(160, 0, 160), RGB(255, 0, 255), RGB(0, 160, 160), RGB(0, 255, 255), RGB(160, 160, 0), RGB(255, 255, 0),
    RGB(128, 80, 0),  RGB(255, 160, 0), RGB(160, 0, 64),  RGB(255, 0, 100)};
// All zero, which is black, until InitColorsAndBrushes copies the defaults in.
COLORREF gCustomColors[CUSTOM_COLORS];
HBRUSH gCustomColorBrushes[CUSTOM_COLORS];

namespace {
// Takes the address of the handle so that it can be cleared as well: a second call then finds null
// and does nothing.
void DeleteBrush(HBRUSH* brush) {
  if (*brush != nullptr) DeleteObject(*brush);
  *brush = nullptr;
}

// Every solid brush with the colour it is made from.
struct SolidBrush {
  HBRUSH* brush;
  // A pointer, not a value: the colour is read when the brush is created, so a changed colour
  // variable shows at the next InitColorsAndBrushes.
  const COLORREF* colour;
};
// Named constants because the table rows need an address to point at.
const COLORREF kDark = RGB(20, 20, 20), kView = RGB(68, 68, 76), kWait = RGB(64, 64, 64), kHot = RGB(255, 0, 0);
const SolidBrush kSolidBrushes[] = {
    {&gScenesListBrush, &gScenesListColor},
    {&gScenePropsBrush[0], &gScenePropsColor[0]},
    {&gScenePropsBrush[1], &gScenePropsColor[1]},
    {&gFxChoicesBrush, &gFxChoicesColor},
    {&gFxPatchListBrush[FXLIST_PRE], &gFxPatchListColor[FXLIST_PRE]},
    {&gFxPatchListBrush[FXLIST_POST], &gFxPatchListColor[FXLIST_POST]},
    {&gFxPatchListBrush[FXLIST_SOLO], &gFxPatchListColor[FXLIST_SOLO]},
    {&gDarkBrush, &kDark},
    {&gViewBrush, &kView},
    {&gWaitBrush, &kWait},
    {&gHotMarkerBrush, &kHot},
};
}  // namespace

void InitColorsAndBrushes() {
  // Frees the old brushes first, so a repeated call does not leak them. It also puts the custom
  // colours and the hot marker back to their defaults, so stored choices have to be applied after
  // this call.
  FreeColorsAndBrushes();
  for (const SolidBrush& b : kSolidBrushes) *b.brush = CreateSolidBrush(*b.colour);
  for (int i = 0; i < CUSTOM_COLORS; ++i) {
    gCustomColors[i] = kDefaultCustomColors[i];
    gCustomColorBrushes[i] = CreateSolidBrush(gCustomColors[i]);
  }
  CreateBackgroundBrushes();
}

void SetCustomColors(const COLORREF colours[CUSTOM_COLORS]) {
  for (int i = 0; i < CUSTOM_COLORS; ++i) {
    gCustomColors[i] = colours[i];
    DeleteBrush(&gCustomColorBrushes[i]);
    gCustomColorBrushes[i] = CreateSolidBrush(colours[i]);
  }
}

void SetHotMarkerColor(COLORREF colour) {
  DeleteBrush(&gHotMarkerBrush);
  gHotMarkerBrush = CreateSolidBrush(colour);
}

void FreeColorsAndBrushes() {
  for (const SolidBrush& b : kSolidBrushes) DeleteBrush(b.brush);
  for (HBRUSH& brush : gCustomColorBrushes) DeleteBrush(&brush);
  FreeBackgroundBrushes();
}

void CreateBackgroundBrushes() {
  // A bitmap missing from the skin gives a null brush here, not an error.
  HBRUSH mainBrush = SkinHandle(SB_MAIN_BKGRND) ? CreatePatternBrush(SkinHandle(SB_MAIN_BKGRND)) : nullptr;
  HBRUSH noticeBrush = SkinHandle(SB_NOTICE_BKGRND) ? CreatePatternBrush(SkinHandle(SB_NOTICE_BKGRND)) : nullptr;
  // The main window's class takes the new background before the old brush goes.
  if (gMainWindow != nullptr && mainBrush != nullptr)
    SetClassLongPtr(gMainWindow, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(mainBrush));
  FreeBackgroundBrushes();
  gMainBackgroundBrush = mainBrush;
  gNoticeBrush = noticeBrush;
}

void FreeBackgroundBrushes() {
  DeleteBrush(&gMainBackgroundBrush);
  DeleteBrush(&gNoticeBrush);
}
