// The program's cursors and the layout's key codes that the hooks and the message box use.
#include "app/app.h"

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

// The cursor the program asks for; the display shows the class cursor meanwhile.
void ShowWaitCursor() { gCurrentCursor = LoadCursor(nullptr, IDC_WAIT); }
void ShowArrowCursor() { gCurrentCursor = LoadCursor(nullptr, IDC_ARROW); }
