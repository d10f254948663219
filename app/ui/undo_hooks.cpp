// The undo entry points: edit operations mark where an undo step would be taken, but the
// console keeps no history, so each returns at once without effect.
#include "app/ui/ui.h"

char gUndoPointName[UNDO_POINT_NAME_CHARS] = "";

void AddUndoPoint(int, int) {}
void UndoSteps(int) {}
void RedoSteps(int) {}
void StartUndoHistory(const char*) {}
void ClearUndoHistory() {}
void UndoHistoryCommand() {}
void CloseUndoHistory() {}

// No window of the debug class is ever created, so the values have nowhere to go.
LRESULT DebugWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}
void ShowDebugValues(WPARAM, LPARAM) {}
