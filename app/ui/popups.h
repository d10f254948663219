// Internal names shared by the popups of the class KUV_MESSAGE: each popup's painter, which
// the one window procedure calls, and the skin pieces they draw from.
#pragma once

#include "win32.h"

void PaintMessageBox(HWND window, HDC dc);   // false when window is no box
bool IsMessageBoxWindow(HWND window);
void PaintNotice(HWND window, HDC dc, int withList);
void PaintPrompt(HDC dc);
void PaintAbout(HDC dc);

// The skinned title bar of a popup without the title-strip work: the strip and, when asked,
// the Close and Ok buttons at the right end.
void PaintPopupTitleBar(HWND window, HDC dc, int showClose, int showOk);
// A bitmap of the skin library by name (null when no skin is loaded or it lacks the name);
// the caller deletes it.
HBITMAP LoadSkinPiece(const char* name);
// Size of a text word-wrapped at width in the UI font, as the popups draw it.
SIZE MeasureUiText(const char* text, int width);
// Makes a popup's client area at least clientHeight tall (kept on the screen); a taller one
// stays as it is.
void GrowToClientHeight(HWND window, int clientHeight);
// Width and height of a bitmap, 0 x 0 for null.
SIZE BitmapSize(HBITMAP bitmap);

// UI colours and the notice brush of the skin.
extern COLORREF gActiveCaptionColor, gInactiveCaptionColor, gMessageCaptionColor;
extern HBRUSH gNoticeBrush;
