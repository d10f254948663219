// Shared names of the program's own message box and notices.
#pragma once

#include <cstdint>

#include "win32.h"

constexpr int NOTICE_CAPTION_CHARS = 128;
constexpr int NOTICE_TEXT_CHARS = 256;
extern char gNoticeCaption[NOTICE_CAPTION_CHARS];  // caption of the next notice; empty = none
extern char gNoticeText[NOTICE_TEXT_CHARS];        // body of the next notice

constexpr uint32_t MB_ICON_WARNING_BOX = 0x42030;  // MB_TOPMOST | MB_TASKMODAL | warning icon
// Button sets and results of ShowMessageBox.
constexpr int MBB_OK = 0;
constexpr int MBB_OK_CANCEL = 1;
constexpr int MBB_YES_NO_CANCEL = 3;
constexpr int MBB_YES_NO = 4;
constexpr int MBR_NONE = 0, MBR_OK = 1, MBR_CANCEL = 2, MBR_YES = 6, MBR_NO = 7;
constexpr uint32_t MB_ICON_QUESTION_BOX = 0x42020;     // MB_TOPMOST | MB_TASKMODAL | question icon
constexpr uint32_t MB_ICON_EXCLAMATION_BOX = 0x42030;  // MB_TOPMOST | MB_TASKMODAL | exclamation icon

// Modal box; returns IDOK / IDCANCEL / IDYES / IDNO, or 0 when nothing answered.
int ShowMessageBox(HWND owner, const char* text, const char* caption, uint32_t flags, int buttons,
                   int x, int y);
// Shows gNoticeCaption / gNoticeText; returns when the notice closed (timeoutMs -1: at once).
void ShowNotice(int x, int y, int width, int height, int timeoutMs, int endMessageId);
void CloseNotice();
// Sets the caption and the text of the next notice (bounded copies).
void SetNoticeText(const char* caption, const char* text);

// Observation seams: the windows come with the message box work; until then each call is
// passed here, where tests record it.
struct NoticeCall {
  const char* caption;
  const char* text;
  int x, y, width, height, timeoutMs, endMessageId;
};
extern void (*gShowNoticeHook)(const NoticeCall& call);
extern void (*gCloseNoticeHook)();
extern int (*gShowMessageBoxHook)(const char* text, const char* caption, uint32_t flags, int buttons);

// =============================================================================================
// Message box, notices, popup placement and keystrokes
// =============================================================================================
extern int32_t gMessageBoxOpen;   // the program's message box is showing
extern HWND gMessageBoxWindow;    // the box that runs (the innermost one while boxes nest)
LRESULT MessageWndProc(HWND, UINT, WPARAM, LPARAM);
constexpr int CAPTION_INSET = 10;  // left inset of a popup's caption text
// The popups of KUV_MESSAGE: topmost, and tool windows (no taskbar entry; a window manager
// leaves them where the program puts them).
constexpr DWORD POPUP_EX_STYLE = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;

// The windows of the popups (null while closed).
extern HWND gNoticeWindow, gListNoticeWindow, gPromptWindow, gAboutWindow;

// The list notice: 25 lines with a highlight flag each, filled by the caller.
constexpr int LIST_NOTICE_LINES = 25;
constexpr int LIST_NOTICE_LINE_CHARS = 96;
extern char gListNoticeLines[LIST_NOTICE_LINES][LIST_NOTICE_LINE_CHARS];
extern int32_t gListNoticeHighlight[LIST_NOTICE_LINES];
void ShowListNotice(int x, int y, int width, int height);
void CloseListNotice();

// Placement options of every popup.
enum DialogPosition : int32_t {
  DP_TOP_LEFT = 0, DP_TOP_CENTER, DP_TOP_RIGHT, DP_CENTER_LEFT, DP_CENTER, DP_CENTER_RIGHT,
  DP_BOTTOM_LEFT, DP_BOTTOM_CENTER, DP_BOTTOM_RIGHT, DP_FOLLOW_MOUSE,
};
enum MonitorConfig : int32_t { MC_SINGLE = 0, MC_DUAL_LEFT_RIGHT = 1, MC_DUAL_TOP_BOTTOM = 2 };
constexpr UINT DIALOG_POSITION_MENU_FIRST = 40243;  // + DialogPosition
constexpr UINT MONITOR_CONFIG_MENU_FIRST = 40258;   // + MonitorConfig
extern int32_t& gDialogPosition;  // the preferences' dialogPosition
extern int32_t& gMonitorConfig;   // the preferences' monitorConfig
void SetDialogPosition(int position);        // 0-8, 9 follow mouse
void SetMonitorConfiguration(int config);    // 0-2
// Chooses (x or y -1) and corrects a popup's screen position for its outer size.
void PositionPopup(int& x, int& y, int width, int height);
// Moves a rectangle (rect non-null) or the point of a window of the given size off the seam
// between two monitors.
void KeepOffMonitorSeam(RECT* rect, int& x, int& y, int width, int height);
// A skinned face popup: registers the class (arrow cursor, dark background) and creates a
// topmost captioned popup owned by the main window, its client area the size of the skin bitmap
// faceSlot (the default size without a skin), 12 pixels right of and below the cursor and kept
// on the screen. Null, with the class unregistered, on failure.
HWND CreateFacePopup(const char* className, const char* title, WNDPROC proc, int faceSlot, int defaultWidth,
                     int defaultHeight);
// Copies the whole face bitmap to the client origin (nothing without a skin).
void PaintFace(HDC dc, int faceSlot);

// Synthesises one key stroke (Caps Lock off around it); returns the Caps Lock state before.
int SendKeystroke(int key, int modifierVk, int delayMs);

// =============================================================================================
// Text prompt, edit field and About window
// =============================================================================================
constexpr int PROMPT_TEXT_CHARS = 1024;
extern char gPromptText[PROMPT_TEXT_CHARS];  // initial text; the typed text after 0 or 2
enum PromptResult : int32_t { PR_ACCEPTED = 0, PR_CANCELLED = 1, PR_TAB = 2 };
extern int32_t gEditFieldRunning;  // RunEditField's loop runs
// rect: outer rectangle in screen coordinates. Caption gNoticeCaption, hint gNoticeText.
int PromptForText(const RECT* rect, HWND owner, int maxLength, int numbersOnly);
// rect: the field in parent client coordinates.
int RunEditField(const RECT* rect, HWND parent, int maxLength, int framed, int numbersOnly, int autoFinish);
LRESULT EditFieldProc(HWND, UINT, WPARAM, LPARAM);

// =============================================================================================
// The main window's strips
// =============================================================================================

extern int32_t gTitleBarHeight;   // height of the active "OBU_TitleBar_Beg"; 0: no skin, nothing drawn
extern int32_t gMainStripBottom;  // bottom of the main window's button bar
extern RECT gMainDragRect;        // the title strip left of the system buttons
extern RECT gSessionCaptionRect;  // where the session path goes
extern RECT gHostIndicatorRect, gRemoteIndicatorRect;  // the network boxes' first box, when drawn
extern char gLastSessionCaption[MAX_PATH];
extern int32_t gKindRightClicks[3];  // right clicks on the input, return and output buttons
void PaintMainWindow(HDC dc);
void TileMainBackground(HDC dc);
void PaintMainTitleStrip(HDC dc);
// Repaints the strip and the session path when forced or when the path changed.
void UpdateMainTitleStrip(int force);
void PaintMainButtonBar(HDC dc);
void DrawCurrentMixerCaption(HDC dc);
// The caption drawn again on the main window's own DC (after the mixer or its label changed).
void RedrawCurrentMixerCaption();
// The solo indicator lit (the solo-follow lamp while solo-follow is on, else the live lamp) or
// unlit (the bar's own image); the solo accounting and the blink thread call it.
void DrawSoloLamp(int lit);
void PaintMainIndicators();
// The sync lamp: 0 erased (the bar's own image), 1 "Main_Sw_Sync_Wait", 2 "Main_Sw_Sync_Lock".
void DrawSyncLamp(int image);
// The engine lamp of the button bar lit (the live lamp) or unlit (the bar's own image).
void DrawEngineLamp(int lit);
void OnTitleStripLeftClick();
void OnTitleStripRightClick();
void OnSecondStripLeftClick();
void OnSecondStripRightClick();
// The skinned one-row title bar of every other window, with Close (or Lock) and Ok.
void PaintTitleBar(HWND window, HDC dc, int showClose, int showOk);

// Launchers and the About window.
void OpenHelp();
void ShowReleaseNotes();
void ShowAboutBox();
extern const char gAboutText[];  // the lines beside the About picture

// =============================================================================================
// Drawing helpers: every bitmap copy of the user interface goes through GuardedBitBlt
// =============================================================================================
// A BitBlt that holds gGdiLock while the engine runs, so that no two threads blit at once.
BOOL GuardedBitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Region helpers: rect is in the bitmap's coordinates, right and bottom inclusive; (dx, dy)
// shifts the destination only. A null destination does nothing.
void BlitBitmapRegion(const RECT* rect, HBITMAP bitmap, HDC dst, int dx, int dy);
// Press feedback of skinned buttons: the region one pixel right and down, 60 ms, back in place.
void FlashBitmapRegion(const RECT* rect, HBITMAP bitmap, HDC dst, int dx, int dy);
// Press feedback of the message-box buttons: the inside of rect inverted for 60 ms.
void FlashInvertRegion(const RECT* rect, HBITMAP bitmap, HDC dst, int dx, int dy);
// Draws the whole pressed bitmap, from its origin, over rect + (dx, dy). With noCapture 0 it
// also captures the mouse to window and remembers the button, which ReleasePressedButton
// restores from restoreBitmap on the release; with noCapture 1 it only draws.
void PressBitmapButton(const RECT* rect, HBITMAP restoreBitmap, HBITMAP pressedBitmap, HDC dst, HWND window,
                       int noCapture, int dx, int dy);
// On WM_LBUTTONUP: redraws a button pressed with capture in its normal state and releases the
// mouse. 1 when there was one.
int ReleasePressedButton();
void DrawSunkenBox(HDC dc, const RECT* rect, HBRUSH brush);
// Vertical shading in 64 bands, each darker than the one above (the message box's background).
void DrawShadedBackground(HDC dc, const RECT* rect, int height, int r, int g, int b);
void DrawRedSideBars(HDC dc, const RECT* rect, int dx, int dy);
void DrawRedCross(HDC dc, const RECT* rect, int dx, int dy);
// The 60 ms pause of the press feedback; tests replace it to look at the pressed picture.
extern void (*gPressFeedbackPause)(DWORD ms);
// The tick count the message pumps time themselves by (tests start it near the wrap).
extern DWORD (*gPumpTickCount)();
constexpr DWORD PRESS_FLASH_MS = 60;

// =============================================================================================
// Undo hooks and the debug window: the console keeps no undo history
// =============================================================================================
constexpr int UNDO_POINT_NAME_CHARS = 96;
extern char gUndoPointName[UNDO_POINT_NAME_CHARS];
void AddUndoPoint(int reserved, int kind);
void UndoSteps(int count);
void RedoSteps(int count);
void StartUndoHistory(const char* sessionPath);
void ClearUndoHistory();
void UndoHistoryCommand();
void CloseUndoHistory();
LRESULT DebugWndProc(HWND, UINT, WPARAM, LPARAM);
void ShowDebugValues(WPARAM wParam, LPARAM lParam);

// =============================================================================================
// File dialogs and launchers
// =============================================================================================
// The filter list of both dialogs; a FileFilter is the 1-based index of its pair.
enum FileFilter : int {
  FILEFILTER_ALL = 1, FILEFILTER_SESSION, FILEFILTER_TEMPLATE, FILEFILTER_SCENE, FILEFILTER_UNDO,
  FILEFILTER_UNDO_HISTORY, FILEFILTER_FKEY, FILEFILTER_PREFS, FILEFILTER_MIDI_TEMPLATE, FILEFILTER_DX_PRESET,
  FILEFILTER_VST_PRESET, FILEFILTER_SHADES, FILEFILTER_CHANNEL_TEMPLATE,
};
constexpr int FILE_FILTER_COUNT = 13;
struct FileFilterEntry {
  const char* text;     // display text, two blanks before the pattern
  const char* pattern;
};
extern const FileFilterEntry gFileFilters[FILE_FILTER_COUNT];
// The same pairs in the common-dialog format: text and pattern NUL-ended, then an empty string.
extern const char* const gFileFilterList;

constexpr int DIALOG_PATH_CHARS = 260;
extern OPENFILENAMEA gFileDialogRecord;           // filled anew for each dialog
extern char gDialogPath[DIALOG_PATH_CHARS];       // open dialog: initial name and result
extern char gSaveDialogPath[DIALOG_PATH_CHARS];   // save dialog: initial name and result
extern char gDialogTitle[1024];                   // set by the caller before each dialog
extern char gDialogDefaultExt[128];               // empty when the caller's began with '*'
extern int32_t gFileDialogBusy;                   // a file dialog is open
extern int32_t gFileDialogOpen;                   // a modal file dialog is open
extern int32_t gConfirmOverwrite;                 // the running save dialog asks before overwriting

// Non-zero when a file was chosen; 0 when cancelled or another file dialog is open.
int ShowOpenFileDialog(const char* initialName, const char* initialDir, const char* filterList, int filterIndex,
                       const char* defaultExt, int multiSelect, HWND owner, int modal);
// x, y: screen position of the dialog, -1 for next to the cursor.
int ShowSaveFileDialog(const char* initialName, const char* initialDir, const char* filterList, int filterIndex,
                       const char* defaultExt, int confirmOverwrite, HWND owner, int modal, int x, int y);
// The open dialog as a folder chooser: non-zero with the chosen existing folder in gDialogPath
// (trailing separator kept), 0 when cancelled or a chooser is open already. x, y: screen
// position of the dialog, -1 by the position option.
int BrowseForFolder(const char* initialName, const char* initialFolder, const char* filterList, int filterIndex,
                    HWND owner, int x, int y, int modal);
// The chooser's hook: places the dialog, disables its file-name field and type list and names
// its accept button "Ok".
UINT_PTR CALLBACK FolderBrowseHookProc(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK OpenDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR CALLBACK SaveDialogHook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);

// The on-screen keyboard: OpenOnScreenKeyboard starts the command line named by the environment
// variable KUV_OSK_COMMAND, else "onboard".
void OpenOnScreenKeyboard();
constexpr const char* HELP_FILE_NAME = "KUV64_Help.html";
constexpr const char* RELEASE_NOTES_FILE_NAME = "KUV64_Info.txt";
constexpr const char* DEFAULT_OSK_COMMAND = "onboard";
