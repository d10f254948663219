// The text prompt the console model opens for names and numbers: a rectangle at the cursor,
// kept within the usable screen.
#include <cstring>

#include "app/app.h"
#include "model/model.h"

void PromptRectAtCursor(int width, int height, int dx, int dy, RECT* rect) {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  int x = cursor.x + dx;
  int y = cursor.y + dy;
  if (gScreenWidth > 0 && x + width > gScreenWidth) x = gScreenWidth - width;
  if (gScreenHeight > 0 && y + height > gScreenHeight) y = gScreenHeight - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  *rect = RECT{x, y, x + width, y + height};
}

// Until the skinned prompt of the UI kit is in place, nothing is accepted.
int PromptModelText(const char* caption, const char* hint, char* text, int maxLength, int numbersOnly,
                    const RECT& rect) {
  (void)caption;
  (void)hint;
  (void)text;
  (void)maxLength;
  (void)numbersOnly;
  (void)rect;
  return 1;
}
