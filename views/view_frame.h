// Pieces of the strip views' common frame: the window's drawing contexts, the back buffer, the
// hot marker's bars and the frame's end.
#pragma once

#include "views/views.h"

// The window DC kept for the window's life, the back-buffer and scratch memory DCs, and the UI
// font with a transparent background in the window and back-buffer DCs.
void OpenViewDcs(MixerViewState& v);
// A 24-bit DIB section of width x height selected into the back-buffer DC (false when none
// could be made).
bool MakeViewBackBuffer(MixerViewState& v, int32_t width, int32_t height);
// The height a view is created with from a start rectangle: held within the view's tracking
// limits, as a sizing frame holds it.
int32_t TrackedHeight(const MixerViewState& v, const RECT& r);
// The two 2-pixel hot-marker bars of the strip at client x, from the module top down, drawn on
// the window.
void FillViewHotMarker(const MixerViewState& v, int32_t x);
// Deletes the back buffer (a new skin changed the strip or module size); the buffer DC is made
// anew so that the old section is selected nowhere. The caller holds gDisplayLock.
void DropViewBackBuffer(MixerViewState& v);
// Puts the cursor at client x of the window, at the height it has (edge scrolls keep it at the
// edge they scroll).
void PutCursorAtClientX(HWND window, int32_t x);
// The end of a size or move that changed the layout: the window is validated, the area filled
// with the view background, and the refresh is posted to the UI worker as `message` (wParam 0,
// lParam 1), or run here with refresh(1) while there is no worker.
void RedrawViewAfterSizing(MixerViewState& v, HWND hwnd, const RECT& area, UINT message, void (*refresh)(int));
// Releases the DCs and the back buffer, empties the state and destroys the window.
void CloseViewFrame(MixerViewState& v);
