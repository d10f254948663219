// The text prompt the console model opens for names and numbers: a rectangle at the cursor,
// off the monitor seam and within the usable screen.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "model/model.h"

// Lends the caller's text to the prompt through the shared gPromptText and copies it back only on
// acceptance or Tab. A non-null hook replaces that whole exchange and its return value becomes the
// result.
int (*gModelPromptHook)(const char* caption, char* text, int maxLength) = nullptr;

void PromptRectAtCursor(int width, int height, int dx, int dy, RECT* rect) {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  int x = cursor.x + dx;
  int y = cursor.y + dy;
  *rect = RECT{x, y, x + width, y + height};
  KeepOffMonitorSeam(rect, x, y, width, height);
  x = rect->left;
  y = rect->top;
  // The right and bottom limits come before the zero limits, so an oversized prompt keeps its top
  // left corner visible: width 900 on an 800 screen gives -100, then 0.
  if (gScreenWidth > 0 && x + width > gScreenWidth) x = gScreenWidth - width;
  if (gScreenHeight > 0 && y + height > gScreenHeight) y = gScreenHeight - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  *rect = RECT{x, y, x + width, y + height};
}

int PromptModelText(const char* caption, const char* hint, char* text, int maxLength, int numbersOnly,
                    const RECT& rect) {
  // A negative precision would lift the %.*s limit below.
  if (maxLength < 0) maxLength = 0;
  if (maxLength > PROMPT_TEXT_CHARS - 1) maxLength = PROMPT_TEXT_CHARS - 1;
  if (gModelPromptHook) return gModelPromptHook(caption, text, maxLength);
  SetNoticeText(caption, hint);
  std::snprintf(gPromptText, sizeof(gPromptText), "%.*s", maxLength, text);
  const int result = PromptForText(&rect, gMainWindow, maxLength, numbersOnly);
  // text needs room for maxLength + 1 bytes; other results leave it unchanged.
  if (result == PR_ACCEPTED || result == PR_TAB) std::snprintf(text, static_cast<size_t>(maxLength) + 1, "%s", gPromptText);
  return result;
}
