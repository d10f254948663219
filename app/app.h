// Shared names of the application frame: entry, start-up and shut-down, threads, locks and
// events, the main window and its command dispatch, window and path helpers.
//
// Sections: critical sections | start-up and shut-down | program folders and work buffers |
// screen metrics | threads | main window and messages | command dispatch | window helpers |
// path helpers | menu state, hooks and cursors
#pragma once

#include <cstdint>

#include "win32.h"

// ---- Critical sections, created at start-up and deleted at shut-down ------------------------
extern CRITICAL_SECTION gWaveQueueLock;    // wave-device callback ring, write side
extern CRITICAL_SECTION gAudioBufferLock;  // device buffers and ring positions
extern CRITICAL_SECTION gDisplayLock;      // view rendering, redraw counts, meter drawing
extern CRITICAL_SECTION gFxInstanceLock;   // effect instance list, position broadcasts
extern CRITICAL_SECTION gFxPatchLock;      // effect patch chains
extern CRITICAL_SECTION gFxRequestLock;    // one plug-in request at a time
extern CRITICAL_SECTION gDibBlitLock;      // the DIB blitter
extern CRITICAL_SECTION gGdiLock;          // UI blits while the engine is live (innermost)
extern CRITICAL_SECTION gFaderGangLock;    // fader drags with gangs, MIDI continuous values
extern CRITICAL_SECTION gControlOutLock;   // MIDI control-out matching and sending
extern CRITICAL_SECTION gNetSendLock;      // console-network sends and socket closes
extern CRITICAL_SECTION gBlinkLock;        // blink-phase redraws and the sync lamp
extern CRITICAL_SECTION gSceneLock;        // scene table and autosave write
extern CRITICAL_SECTION gParamWriteLock;   // channel parameter writes and switch broadcasts
extern CRITICAL_SECTION gSessionFileLock;  // session and template reads and writes

// Step of CreateThreadsAndLocks / StopThreadsAndLocks: every critical section above.
void CreateCriticalSections();
void DeleteCriticalSections();
// The sections exist (between the two calls above).
bool CriticalSectionsCreated();

extern int32_t gStartupComplete;  // start-up has opened the sync devices and lists

// =============================================================================================
// Start-up and shut-down
// =============================================================================================
// StartupError: 0 = started, else the string-table id of the failure's message.
constexpr int STARTUP_OK = 0;
constexpr int STARTUP_ERR_CLASS = 1;       // a window class could not be registered
constexpr int STARTUP_ERR_WINDOW = 2;      // a window could not be created
constexpr int STARTUP_ERR_INSTALL = 3;     // the native plug-in list exists but cannot be read
constexpr int STARTUP_ERR_GRAPHICS = 4;    // the skin bitmaps could not be loaded
constexpr int STARTUP_ERR_MEMORY = 5;      // an allocation failed
constexpr int STARTUP_ERR_COLORS = 6;      // fewer than 16 bits per pixel
constexpr int STARTUP_ERR_RESOLUTION = 7;  // screen narrower than 1024 pixels
constexpr int STARTUP_ERR_OS = 8;          // Winsock 1.1 cannot be started
constexpr int STARTUP_ERR_RAM = 9;         // less than 128,000,000 bytes of physical memory
constexpr int STARTUP_STEPS = 36;

constexpr int MIN_SCREEN_WIDTH = 1024;
constexpr int MIN_SCREEN_HEIGHT = 768;  // the least a resolution override may set
constexpr int MIN_BITS_PER_PIXEL = 16;
constexpr uint64_t MIN_PHYSICAL_MEMORY = 128000000ull;

extern HINSTANCE gInstance;
extern int32_t gWinsockStarted;  // network sockets may be opened
extern int32_t gComStarted;
extern int32_t gIsXpSp1OrLater;  // chooses the weight of gSmallUiFont
constexpr int COMMAND_LINE_CHARS = 1024;
extern char gCommandLine[COMMAND_LINE_CHARS];

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
int StartUp();
void ShutDown();
void InitScreenAndFolders();
int RegisterWindowClasses();
// Unregisters the classes registered so far (shut-down), so that a later start-up can register them.
void UnregisterWindowClasses();
void RegisterProgramMessages();
void OpenCommandLineSession();
int InitEngineAndMixers();
void FreeEngineAndMixers();
// The close sequence of the main window's WM_CLOSE.
void RunCloseSequence(HWND closingWindow);
extern uint32_t gCloseHelpWaitMs;  // the close sequence's wait for the help viewer (1000 ms)
// The text of a start-up failure from the string table (at most 256 characters).
void LoadStartupErrorText(int error, char* text, int size);
// Shows a start-up failure with the system's message box, caption "WARNING!".
void ShowStartupError(const char* text);

// Facts of the machine that start-up checks. Tests replace them through the hook, which sees
// the real values first.
struct StartupSystemFacts {
  int32_t winsockOk;              // Winsock 1.1 started
  int32_t screenWidth;            // virtual-screen width, pixels
  int32_t screenHeight;
  int32_t bitsPerPixel;           // of the screen device context
  uint64_t physicalMemory;        // installed bytes
  char programFile[MAX_PATH];     // full path of the program file
};
extern void (*gStartupFactsHook)(StartupSystemFacts* facts);
// Called with each start-up step number (1-36) before the step; a non-zero result is returned
// by StartUp as that step's failure. Tests use it to fail at every step.
extern int (*gStartupStepHook)(int step);
// The step StartUp reached (its last step begun; 37 when complete).
extern int32_t gStartupStep;

// =============================================================================================
// Program folders and work buffers
// =============================================================================================
// Folder of the program file with a trailing separator; empty until start-up sets it.
extern char gProgramFolder[MAX_PATH];
extern char gChannelTemplateDialogFolder[MAX_PATH];  // "Mix": channel-template dialogs
// The session and mix-template dialogs start in the mix files' folders (files/files.h); the
// frame's older names stand for the same storage.
extern char gSessionFolder[MAX_PATH];
extern char gTemplateFolder[MAX_PATH];
inline constexpr auto& gSessionDialogFolder = gSessionFolder;
inline constexpr auto& gMixTemplateDialogFolder = gTemplateFolder;
extern char gFKeyDialogFolder[MAX_PATH];             // "Configuration": F-key dialogs
extern char gPrefsDialogFolder[MAX_PATH];            // "Configuration": preferences dialogs
extern char gMidiTemplateDialogFolder[MAX_PATH];     // "Configuration": MIDI-control templates
extern char gNativePlugInFolder[MAX_PATH];           // "Native_PlugIns/"
extern char gDirectXPresetFolder[MAX_PATH];          // "DirectX_Presets/"
extern char gVstPlugInFolder[MAX_PATH];              // "VST_PlugIns/"
extern char gVstPresetFolder[MAX_PATH];              // "VST_Presets/"
extern char gShadesFolder[MAX_PATH];                 // "Shades/"

constexpr uint32_t WORK_BUFFER_SIZE = 3145728;
extern uint8_t* gFileBuffer;           // whole-file reads, file building, network requests
extern uint8_t* gTemplateWriteBuffer;  // the mix-template writer
extern uint8_t* gNetFrameBuffer;       // the console network's frame builder
extern uint8_t* gVstScratchBuffer;     // VST program names
extern uint8_t* gSessionWriteBuffer;   // the session writer
// 0, or STARTUP_ERR_MEMORY at the first buffer that cannot be allocated.
int AllocWorkBuffers();
void FreeWorkBuffers();

// =============================================================================================
// Screen metrics
// =============================================================================================
extern int32_t gScreenWidth, gScreenHeight;
extern int32_t gWorkAreaLeft, gWorkAreaTop;
extern int32_t gTaskBarWidth, gTaskBarHeight;   // screen size minus work-area size
extern int32_t gCaptionHeight, gMenuBarHeight;
extern int32_t gThickFrameX, gThickFrameY;      // side and top frame of a thick-frame popup
extern int32_t gThickFrameExtraWidth, gThickFrameExtraHeight;
extern int32_t gDialogFrameX, gDialogFrameY;    // of a dialog-frame popup
extern int32_t gFrameExtraWidth, gFrameExtraHeight;  // doubled dialog-frame sizes

// =============================================================================================
// Threads
// =============================================================================================
extern int32_t gShuttingDown;   // the close sequence began: thread bodies skip their work
extern int32_t gThreadWarmup;   // the warm-up pass runs: no engine work
extern int32_t gMixThreadStop;  // stop flag of the mix thread
extern HANDLE gMixThread;
extern DWORD gMixThreadId;
extern HANDLE gWaveCallbackThread;
extern DWORD gWaveCallbackThreadId;
extern int32_t gWaveCallbackThreadStop;
extern HANDLE gDevicePollThread;
extern DWORD gDevicePollThreadId;
extern int32_t gDevicePollThreadStop;
extern int32_t gDevicePollParkRequest;
extern HANDLE gCpuBlockThread[3];
extern DWORD gCpuBlockThreadId[3];
extern int32_t gCpuBlockMaskAccepted[3];  // the thread's affinity mask was accepted
extern int32_t gCpuBlockRunning[3];       // resumed for the current mix cycle
extern HANDLE gMouseTrackThread;
extern DWORD gMouseTrackThreadId;
extern int32_t gMouseTrackThreadStop;
extern int32_t gMouseTrackParkRequest;
extern HANDLE gBlinkThread;
extern DWORD gBlinkThreadId;
extern int32_t gBlinkThreadStop;
extern int32_t gBlinkParkRequest;
extern int32_t gBlinkPhase;               // 1 lit, 0 unlit
extern int32_t gBlinkCount;               // elements blinking now; the thread parks at 0
extern HANDLE gDisplayThread;
extern DWORD gDisplayThreadId;
extern int32_t gDisplayThreadStop;
extern int32_t gDisplayParkRequest;
extern int32_t gDisplayThreadActive;
extern int32_t gDisplayTakeDcRequest;     // the display thread takes its device contexts
extern HANDLE gUiWorkerThread;
extern DWORD gUiWorkerThreadId;
extern HANDLE gMidiControlInThread;
extern DWORD gMidiControlInThreadId;
extern int32_t gMidiControlInThreadStop;
extern HANDLE gSpareSuspendThread;
extern DWORD gSpareSuspendThreadId;
extern int32_t gSpareSuspendThreadStop;
extern HANDLE gSpareTickThread;
extern DWORD gSpareTickThreadId;
extern int32_t gSpareTickThreadStop;
extern int32_t gSpareTickParkRequest;
extern HANDLE gSyncWatchThread;
extern DWORD gSyncWatchThreadId;
extern int32_t gSyncWatchThreadStop;
extern int32_t gSyncWatchParkRequest;
extern HANDLE gTouchPollThread;
extern DWORD gTouchPollThreadId;
extern HANDLE gMixEvent;          // auto-reset; set once per audio block, by a stop request, at shut-down
extern HANDLE gWaveQueueEvent;    // auto-reset; wakes the wave-callback thread
extern HANDLE gSceneRecallEvent;  // auto-reset, initially set; one scene recall at a time
extern uint64_t gQpcFrequency;    // performance-counter frequency read at start-up
extern uint32_t gQpcFrequencyLow;
extern DWORD_PTR gProcessAffinityMask;  // 1 when it cannot be read
extern DWORD_PTR gSystemAffinityMask;

constexpr DWORD MOUSE_TRACK_PERIOD_MS = 30;
constexpr DWORD BLINK_PERIOD_MS = 200;
constexpr DWORD DEVICE_POLL_PERIOD_MS = 1;
constexpr DWORD DISPLAY_PERIOD_MS = 36;
constexpr DWORD SPARE_TICK_PERIOD_MS = 1;
constexpr DWORD SYNC_WATCH_PERIOD_MS = 400;

// Messages of the UI worker thread.
constexpr uint32_t TMU_REDRAW_FULL = 1031;
constexpr uint32_t TMU_REDRAW_ZOOM = 1032;
constexpr uint32_t TMU_CONTROL_OUT = 1045;
constexpr uint32_t TMU_REDRAW_TOUCH = 1046;
constexpr uint32_t TMU_REDRAW_IOIH = 1048;
constexpr uint32_t TMU_REDRAW_MONITOR_F = 1049;
constexpr uint32_t TMU_AUTOSAVE = 1065;
constexpr uint32_t TMU_QUIT = 1124;

// Start-up and shut-down steps: locks, threads (created suspended) and events. 0 or 5 (memory).
int CreateThreadsAndLocks();
void StopThreadsAndLocks();
// Ends one thread: sets its stop flag and wakes it (event, else resume), or posts TMU_QUIT
// without a flag; waits for it to end and closes the handle.
void StopWorkerThread(HANDLE* thread, DWORD threadId, int32_t* stopFlag, HANDLE event);
void SetProcessAffinity(DWORD_PTR mask);
void SetThreadAffinities();
void StartEngineThreadsFirstPass();
// The device paths start and stop the device-poll thread (and the display thread) with the
// devices. Parking waits until the threads have parked themselves.
void ResumeEngineHelperThreads();
void ParkEngineHelperThreads();
void ResumeCpuBlockThreads();
void SuspendCpuBlockThreads();
// One more blinking element; resumes the blink thread on the first.
void WakeBlinkThread();
// Posts a message to the UI worker thread (dropped when the thread does not exist).
void PostUiWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
// Handles one message of the UI worker thread; false for TMU_QUIT.
bool HandleUiWorkerMessage(uint32_t message, WPARAM wParam, LPARAM lParam);

DWORD WaveCallbackThreadProc(LPVOID parameter);
DWORD MixThreadProc(LPVOID parameter);
DWORD DevicePollThreadProc(LPVOID parameter);
DWORD MouseTrackThreadProc(LPVOID parameter);
DWORD BlinkThreadProc(LPVOID parameter);
DWORD DisplayThreadProc(LPVOID parameter);
DWORD UiWorkerThreadProc(LPVOID parameter);
DWORD MidiControlInThreadProc(LPVOID parameter);
DWORD SpareSuspendThreadProc(LPVOID parameter);
DWORD SpareTickThreadProc(LPVOID parameter);
DWORD SyncWatchThreadProc(LPVOID parameter);
// Wakes the mix thread (sets gMixEvent).
void SignalMixEvent();
// One round of the mix thread's body before its wait: the cycle, then the stop report.
void RunMixThreadRound();

// =============================================================================================
// Main window and its messages
// =============================================================================================
extern HWND gMainWindow;
extern HWND gHelperWindow;
extern HMENU gMainMenu;
extern HDC gMainDC;           // the main window's kept device context
extern HFONT gUiFont;         // 16 px bold, "NUV Bold Font" when the font library was added
extern HFONT gSmallUiFont;    // 14 px, default face
extern int32_t gFontLibraryAdded;
extern UINT gFxExecuteMessage;    // "ZefFxExecuteFunction"
extern UINT gLinkExecuteMessage;  // "KuvExecuteFunction"
constexpr UINT_PTR AUTOSAVE_TIMER_ID = 1;

constexpr uint32_t WMU_ENGINE_STOP_REPORT = 1024;  // the mix thread reports a pending stop
constexpr uint32_t WMU_REDRAW_CONTROL = 1030;      // wParam strip position, lParam parameter
constexpr uint32_t WMU_WAIT_CURSOR = 1033;
constexpr uint32_t WMU_ARROW_CURSOR = 1034;
constexpr uint32_t WMU_ASIO_RESET = 1036;          // the ASIO driver asks for a reset
constexpr uint32_t WMU_SYNC_STATE = 1038;
constexpr uint32_t WMU_FORCE_ENGINE_STOP = 1041;   // wParam: stop reason
constexpr uint32_t WMU_CLEAR_METERS = 1042;        // processing lists were rebuilt
constexpr uint32_t WMU_MIDI_SYSTEM_COMMAND = 1044;
constexpr uint32_t WMU_SCENE_RAMP_STEP = 1054;     // scene ramps are active
constexpr uint32_t WMU_NET_ACTIVATE = 1055;
constexpr uint32_t WMU_OPEN_MIDI_TEMPLATE = 1056;
constexpr uint32_t WMU_ACTIVATE_WINDOW = 1064;
constexpr uint32_t WMU_APP_ACTIVATION = 1066;
constexpr uint32_t WMU_NET_ACCEPT = 1074;
constexpr uint32_t WMU_NET_SOCKET = 1075;
constexpr uint32_t WMU_NET_RELISTEN = 1076;
constexpr uint32_t WMU_NET_CONNECT = 1078;
constexpr uint32_t WMU_NET_DROP_ALL = 1079;
constexpr uint32_t WMU_DEBUG_VALUES = 1114;
constexpr uint32_t WMU_IOIH_SOCKET = 1134;
constexpr uint32_t WMU_IOIH_DROP = 1135;

// Posts to the main window; the seam sees every post (tests record there).
void PostMainWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam);
extern void (*gPostMainWindowHook)(uint32_t message, WPARAM wParam, LPARAM lParam);

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT HelperWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window-focus and mouse state.
extern HWND gActiveWindow, gPriorActiveWindow, gRestoreWindow, gAppDeactivatedWindow, gLastFocusWindow;
extern int32_t gLastClickX, gLastClickY;
extern int32_t gPopupMenuOpen;  // a popup menu of the program runs
extern int32_t gModalUiOpen;    // a modal dialog, setup window or plug-in request is open
extern int32_t gPopupsDropped, gSelfMinimised;

// =============================================================================================
// Command dispatch
// =============================================================================================
constexpr int MENU_RIGHTS_NONE = 0;
constexpr int MENU_RIGHTS_FOH = 1;      // CheckUserRights (1, 0, 0)
constexpr int MENU_RIGHTS_FOH_MON = 2;  // CheckUserRights (1, 1, 0)

struct MenuCommand {
  uint16_t id;          // command id 40001-40436
  uint8_t rights;       // MENU_RIGHTS_
  const char* name;     // the operation it calls
  void (*run)(int id);  // the operation
};
extern const MenuCommand gMenuCommands[];
extern const int gMenuCommandCount;
// The row of a command id, or null.
const MenuCommand* FindMenuCommand(int id);
// Runs one menu command: rights check, operation, host / remote follow-up.
void DispatchMenuCommand(int id);
// Observation seam: called with each row right before its operation runs.
extern void (*gMenuOperationHook)(const MenuCommand& command);

// =============================================================================================
// Window helpers
// =============================================================================================
void ActivateWindow(HWND window);
void UpdateAllWindows();
void HideAllWindows();
void DisableAllWindows();
void EnableAllWindows();
void DropPopupsTopmost();
void RestorePopupsTopmost();
void RepaintAllTitleBars();
void UpdateAllWindowsExcept(int kind);  // WindowKind whose window is left out
void ClipCursorToRect(const RECT* rect);
// Confines the cursor to a client rectangle of the window (converted to screen coordinates).
void ClipCursorToClientRect(HWND window, const RECT* clientRect);
int IsLastClickInRect(const RECT* rect, int dx, int dy);
// Moves a window by its skinned title bar: the system's move loop from the last click point.
void StartCaptionDrag(HWND window);
// Moves and shows a window at the cursor + (dx, dy), off the monitor seam and inside the screen.
void PlaceWindowNearCursor(HWND window, int dx, int dy);
extern int32_t gFileDialogOpen;  // a file dialog or message box is open: function keys wait

// =============================================================================================
// Path helpers
// =============================================================================================
// Paths use '/' as the separator; the program folder stands where a drive root is called for.
void GetProgramFolder(char* out);
void AppendBackslash(char* path);  // path holds MAX_PATH characters
void TruncateToFolder(char* path);
void GetFileNamePart(const char* path, char* out);
constexpr int DRIVE_SHARE_CHARS = 64;
extern char gDriveShares[26][DRIVE_SHARE_CHARS];  // share name per drive letter A-Z
extern char gComputerName[64];
void DrivePathToNetworkPath(char* path);
void NetworkPathToDrivePath(char* path);

// =============================================================================================
// Menu state, hooks and cursors
// =============================================================================================
void InitMenuChecks();
void CheckMainMenuItem(UINT id, bool checked);
void SetPriorityClassOption(DWORD priorityClass, int fromStartup);
void ToggleForceSingleCpu();
void ToggleForceCpuBlocking();
void ToggleResolutionOverride();
void SetTouchScreenMode(int large);
void SetSoloMode(int mode);
void SetSoloTapPostFx(int value);
void ChooseSoloBusOutDevice(int bus);
void ChooseSoloBusLevel(int level);
void ClearSoloMasterOffset(int bus);

// ---- Hooks and message pumps ------------------------------------------------------------------
// Thread hooks of the UI thread: non-zero discards the key or mouse message.
LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT MouseHookProc(int code, WPARAM wParam, LPARAM lParam);
extern HHOOK gKeyboardHook, gMouseHook;
extern BYTE gVkLess, gVkGreater, gVkS;  // keys of the keyboard hook, from the layout
extern BYTE gYesKey, gNoKey;           // keys of the message box, from the layout
extern int32_t gShiftLatch, gCtrlLatch, gAltLatch;  // one-shot modifiers: the next test succeeds once
extern int32_t gAltTapped;          // Alt went down and no other key since
extern int32_t gTouchMouseThrough;  // touch mouse moves pass until the next touch left release
extern int32_t gMixerNumberEntry;   // the mixer number-key selection runs (Esc ends it)
// 1 when the key counts as held: a one-shot latch (consumed), a touch-panel modifier, the key.
int IsKeyDown(int vk);
// Pumps the thread's messages until one with messageId is taken (1, not dispatched) or the
// time passes (0).
int WaitForMessage(int timeoutMs, int messageId);
// One step inside a long operation: 1 when Esc was pressed.
int PollAbortKey();
void FlushKeyboardInput();
void FlushMouseInput();
constexpr ULONG_PTR TOUCH_SIGNATURE_MASK = 0xFFFFFF80;  // extra info of touch-generated mouse input
constexpr ULONG_PTR TOUCH_SIGNATURE = 0xFF515780;

constexpr int PROGRAM_CURSOR_COUNT = 13;
extern const char* const kProgramCursorNames[PROGRAM_CURSOR_COUNT];
extern HCURSOR gProgramCursors[PROGRAM_CURSOR_COUNT];
extern HCURSOR gCurrentCursor;
void ShowWaitCursor();
void ShowArrowCursor();

// =============================================================================================
// Menu picture: check table, greying, option texts and the option popups
// =============================================================================================
// gGainText[i]: the level of GainIndex i as text ("-inf", "-79.75" ... " 00.00" ... "+20.00").
constexpr int GAIN_TEXT_COUNT = 401;
constexpr int GAIN_TEXT_CHARS = 12;
extern char gGainText[GAIN_TEXT_COUNT][GAIN_TEXT_CHARS];

// One row of the check table: items of one setting and which of them the setting checks now
// (bit i for items[i]). A row without a reader is a setting its owner has not made readable
// yet: its owner's operations keep those marks.
struct MenuCheckRow {
  const char* setting;    // what the row shows
  UINT items[8];
  int count;
  uint32_t (*checked)();  // bit mask over items
};
extern const MenuCheckRow gMenuCheckRows[];
extern const int gMenuCheckRowCount;

void RefreshMenuChecks();
void GreyEngineMenus();
void EnableEngineMenus();
void EnableMainMenuItem(UINT id, bool enabled);
// Rewrites an item's text and keeps its check and grey state.
void SetMainMenuItemText(UINT id, const char* text);

void UpdateSoloBusOutMenus();
void UpdateSoloBusLevelMenus();
void UpdateSoloMasterOffsetMenus();
void UpdateResolutionOverrideMenu();
void UpdateShadesMenu();
void SetSoloBusLevels(int fohLevel, int monLevel);
void ApplyScreenSize();

// Name of output device pair 0-59 as the menus show it ("- - -" without a device).
const char* OutputPairName(int pair);
// The option popups, built for the current settings (the caller destroys them).
constexpr UINT OPTION_POPUP_FIRST_ID = 10000;
HMENU BuildSoloBusOutMenu(int bus);
HMENU BuildSoloBusLevelMenu(int bus);
// Runs an option popup at the cursor and returns the chosen id or 0. Tests answer through the
// hook instead of tracking the menu.
UINT RunOptionPopup(HMENU menu);
extern UINT (*gOptionPopupHook)(HMENU menu);
// The numeric prompts of the resolution override: 0 accepted (text holds the answer), else
// cancelled. Tests answer through the hook.
extern int (*gOptionPromptHook)(const RECT& rect, const char* hint, char* text, int maxLength);
