// What the FX Choices window and the three FX patch windows share: one frame (skinned title bar,
// a client strip with the button bar, a list box below), its placement, showing and hiding.
#pragma once

#include "fxhost/fxhost.h"

enum FxToolWindowIndex : int { FXW_CHOICES, FXW_PRE, FXW_POST, FXW_SOLO, FXW_COUNT };

struct FxToolWindow {
  HWND* window;
  HWND* list;
  const char* className;
  const char* title;
  int listId;
  UINT menuItem;
  int windowKind;  // WK_ of the function-key layouts
  int stripSlot;   // skin: the client strip tiled under the title bar
  int barSlot;     // skin: the button bar at the strip's left
  int workArea;    // WA_: title bar + strip height
  int minWidth, minHeight;
  int placeDx;     // shown from hidden: this far right of the cursor (and 20 below)
  RECT closeRect;  // client coordinates, recomputed with the size
  RECT dragRect;
};
extern FxToolWindow gFxToolWindows[FXW_COUNT];

// A button of a button bar, in the bar bitmap's coordinates.
struct FxBarButton {
  RECT rect;
};
constexpr RECT FXBAR_GROUP_BUTTON{4, 4, 60, 25};
constexpr RECT FXBAR_GROUP_NAME{64, 4, 296, 25};
enum FxPatchButton : int { FXB_ADD, FXB_REMOVE, FXB_CLEAR, FXB_CHOICES, FXB_BUS, FXB_COUNT };
constexpr RECT kFxPatchButtons[FXB_COUNT] = {
    {4, 4, 46, 25}, {50, 4, 100, 25}, {104, 4, 146, 25}, {150, 4, 220, 25}, {224, 4, 266, 25}};

int32_t CreateFxToolWindow(int w, DWORD listStyle);
void DestroyFxToolWindow(int w);
void ShowFxToolWindow(int w);
void HideFxToolWindow(int w);
void DrawFxToolTitle(int w, int repaintBar);
void UpdateFxToolTitleRects(int w);
void LayoutFxToolWindow(int w);
// The strip under the title bar: tiled, with the button bar at its left.
void PaintFxToolStrip(int w, HDC dc);
// The messages every FX window handles alike; true when handled (result in *out). A click
// above the list sets gLastClickX / gLastClickY and is left to the window when it lands on its
// button bar (*barClick true).
bool FxToolWindowMessage(int w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* out, bool* barClick);
// Whether the last click lies on a bar button (bar coordinates).
bool FxBarHit(const RECT& button);
// Press feedback on a bar button.
void FlashFxBarButton(int w, const RECT& button);
// The caption of the pre and post windows: the hot channel and its label.
void FormatFxPatchCaption(char* out, size_t size);
// The hot channel of the current mixer, or 150 when there is none.
int FxHotChannel();
