// Posting to the main window from any thread.
#include "app/app.h"

void (*gPostMainWindowHook)(uint32_t message, WPARAM wParam, LPARAM lParam) = nullptr;

// The main window and its queue come with the window work; until then a post reaches the seam
// (tests record there) and is otherwise dropped, as a post to a missing window is.
void PostMainWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (gPostMainWindowHook) gPostMainWindowHook(message, wParam, lParam);
}
