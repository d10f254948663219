// The UI thread's keyboard and mouse hooks and the program's cursors. The hooks' shortcuts
// come with the hooks work; they pass every event on.
#include "app/app.h"
#include "views/views.h"

HHOOK gKeyboardHook = nullptr, gMouseHook = nullptr;
BYTE gVkLess = 0, gVkGreater = 0, gVkS = 0;
BYTE gYesKey = 0, gNoKey = 0;

const char* const kProgramCursorNames[PROGRAM_CURSOR_COUNT] = {
    "HVScrollCursor",    "VScrollCursor",      "HScrollCursor",          "HandCursor",
    "PlusMinusCursor",   "SelectCursor",       "ExtendCursor",           "DragDropCursor",
    "SampleEditCursor",  "SelectedTrkCursor",  "SelectedChanCursor",     "SelectedChanPlusCursor",
    "BlankCursor"};
HCURSOR gProgramCursors[PROGRAM_CURSOR_COUNT] = {};
HCURSOR gCurrentCursor = nullptr;

LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(gKeyboardHook, code, wParam, lParam);
}

LRESULT MouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(gMouseHook, code, wParam, lParam);
}

int32_t gShiftLatch = 0, gCtrlLatch = 0, gAltLatch = 0;
int32_t gAltTapped = 0;

// A latched modifier answers once; otherwise the key as it is held now.
int IsKeyDown(int vk) {
  int32_t* latch = vk == VK_SHIFT ? &gShiftLatch : vk == VK_CONTROL ? &gCtrlLatch : vk == VK_MENU ? &gAltLatch : nullptr;
  if (latch != nullptr && *latch) {
    *latch = 0;
    return 1;
  }
  return GetKeyState(vk) < 0 ? 1 : 0;
}

void FlushMouseInput() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEHWHEEL, PM_REMOVE)) {
  }
  if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) ReleaseTouchPanelLatchButton(7);
}

// The cursor the program asks for; the display shows the class cursor meanwhile.
void ShowWaitCursor() { gCurrentCursor = LoadCursor(nullptr, IDC_WAIT); }
void ShowArrowCursor() { gCurrentCursor = LoadCursor(nullptr, IDC_ARROW); }
