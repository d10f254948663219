// Start-up: the machine checks, the program folders, the work buffers, the window classes,
// fonts and cursors, the main and helper windows, and every subsystem brought up in order.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/app.h"
#include "app/resources/program_resources.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_sockets.h"

// Brings the program from process entry to a running console. StartUp first gathers the machine's
// facts in one structure, then runs numbered steps in a fixed order and returns the error of the
// first fatal failure. The order carries dependencies: preferences name the skin, the skin
// supplies bitmaps for brushes, window classes take the brushes, and windows need the classes and
// fonts. StartUp undoes nothing when it stops early; the started flags, the class count and null
// buffer pointers record what exists, so the matching release functions can cope with a partial
// start.
HINSTANCE gInstance = nullptr;
int32_t gWinsockStarted = 0;
int32_t gComStarted = 0;
int32_t gIsXpSp1OrLater = 1;
char gCommandLine[COMMAND_LINE_CHARS] = "";
HFONT gUiFont = nullptr;
HFONT gSmallUiFont = nullptr;
int32_t gFontLibraryAdded = 0;

// Called after the facts are read and before they are checked, so it can replace measured values.
void (*gStartupFactsHook)(StartupSystemFacts* facts) = nullptr;
// Called at the start of each step; a non-zero result ends StartUp at once with that value as its
// error.
int (*gStartupStepHook)(int step) = nullptr;
// The step in progress, left standing when StartUp fails, and one past the last step after
// success.
int32_t gStartupStep = 0;

char gChannelTemplateDialogFolder[MAX_PATH];
char gFKeyDialogFolder[MAX_PATH], gPrefsDialogFolder[MAX_PATH], gMidiTemplateDialogFolder[MAX_PATH];
char gNativePlugInFolder[MAX_PATH], gDirectXPresetFolder[MAX_PATH], gVstPlugInFolder[MAX_PATH];
char gVstPresetFolder[MAX_PATH], gShadesFolder[MAX_PATH];

int32_t gScreenWidth = 0, gScreenHeight = 0, gWorkAreaLeft = 0, gWorkAreaTop = 0;
int32_t gTaskBarWidth = 0, gTaskBarHeight = 0, gCaptionHeight = 0, gMenuBarHeight = 0;
int32_t gThickFrameX = 0, gThickFrameY = 0, gThickFrameExtraWidth = 0, gThickFrameExtraHeight = 0;
int32_t gDialogFrameX = 0, gDialogFrameY = 0, gFrameExtraWidth = 0, gFrameExtraHeight = 0;

uint8_t* gFileBuffer = nullptr;
uint8_t* gTemplateWriteBuffer = nullptr;
uint8_t* gNetFrameBuffer = nullptr;
uint8_t* gVstScratchBuffer = nullptr;
uint8_t* gSessionWriteBuffer = nullptr;

namespace {
// Filled once by ReadSystemFacts; the checks in StartUp and InitScreenAndFolders use these copies
// and do not ask the system again.
StartupSystemFacts sFacts;

void ReadSystemFacts() {
  std::memset(&sFacts, 0, sizeof(sFacts));
  WSADATA winsock;
  // Only the outcome is kept here. StartUp turns a failure into an error in step 1, once the step
  // hook has had its turn.
  sFacts.winsockOk = WSAStartup(MAKEWORD(1, 1), &winsock) == 0;
  sFacts.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  sFacts.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The virtual screen spans all monitors and replaces the primary size when it is known: two
  // 1920-pixel monitors side by side give a width of 3840.
  if (int w = GetSystemMetrics(SM_CXVIRTUALSCREEN)) sFacts.screenWidth = w;
  if (int h = GetSystemMetrics(SM_CYVIRTUALSCREEN)) sFacts.screenHeight = h;
  HDC screen = GetDC(nullptr);
  sFacts.bitsPerPixel = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  MEMORYSTATUSEX memory{};
  // GlobalMemoryStatusEx fails unless the structure's size is filled in first. A failed call
  // counts as no memory at all.
  memory.dwLength = sizeof(memory);
  sFacts.physicalMemory = GlobalMemoryStatusEx(&memory) ? memory.ullTotalPhys : 0;
  if (GetModuleFileName(nullptr, sFacts.programFile, MAX_PATH) == 0) sFacts.programFile[0] = '\0';
  // A path cut to the buffer size may come back without its terminator on older Windows, so the
  // last byte is forced to zero.
  sFacts.programFile[MAX_PATH - 1] = '\0';
  if (gStartupFactsHook) gStartupFactsHook(&sFacts);
}

// Frame sizes of a popup with the given frame style, measured on a hidden window.
bool MeasureFrame(DWORD style, int32_t* x, int32_t* y) {
  // EDIT is a system class, so this works before the program has registered its own. Without
  // WS_VISIBLE the window never appears.
  HWND junk = CreateWindowEx(0, "EDIT", "Junk", WS_POPUP | style, 0, 0, 200, 200, nullptr, nullptr, gInstance, nullptr);
  // The outputs stay untouched on failure, which leaves the caller's earlier values in force.
  if (junk == nullptr) return false;
  RECT window, client;
  GetWindowRect(junk, &window);
  // The frame is taken as equal on opposite sides, so half the difference is one side: a window
  // 200 wide with a client area of 184 gives (200 - 184) / 2 = 8.
  GetClientRect(junk, &client);
  *x = ((window.right - window.left) - (client.right - client.left)) / 2;
  *y = ((window.bottom - window.top) - (client.bottom - client.top)) / 2;
  DestroyWindow(junk);
  return true;
}

// One folder under the program folder and up to three path variables that start out pointing to
// it; unused places are null.
struct SubFolder {
  const char* name;
  // Set where the path is to end in a backslash, so that a file name can be joined straight on.
  bool trailingSeparator;
  char* paths[3];
};

void MakeFolders() {
  const SubFolder folders[] = {
      {"Mix", false, {gSessionFolder, gTemplateFolder, gChannelTemplateDialogFolder}},
      {"Configuration", false, {gFKeyDialogFolder, gPrefsDialogFolder, gMidiTemplateDialogFolder}},
      {"Native_PlugIns", true, {gNativePlugInFolder, nullptr, nullptr}},
      {"DirectX_Presets", true, {gDirectXPresetFolder, nullptr, nullptr}},
      {"VST_PlugIns", true, {gVstPlugInFolder, nullptr, nullptr}},
      {"VST_Presets", true, {gVstPresetFolder, nullptr, nullptr}},
      {"Shades", true, {gShadesFolder, nullptr, nullptr}},
  };
  for (const SubFolder& f : folders) {
    char path[MAX_PATH];
    // Nothing is put between the two parts, so gProgramFolder must already end in a separator.
    std::snprintf(path, sizeof(path), "%s%s", gProgramFolder, f.name);
    for (char* out : f.paths) {
      if (out == nullptr) continue;
      std::snprintf(out, MAX_PATH, "%s", path);
      if (f.trailingSeparator) AppendBackslash(out);
    }
    // Entering the folder doubles as the test for its existence; it is created only when that
    // fails. The current folder therefore moves during the loop.
    if (!SetCurrentDirectory(path)) CreateDirectory(path, nullptr);
  }
  // Undoes the moves made by the loop. CreateFonts later looks for its library by bare file name
  // and depends on this.
  SetCurrentDirectory(gProgramFolder);
}

// The nothrow form returns null when memory runs out, which AllocWorkBuffers turns into an error
// code instead of an exception.
uint8_t* NewWorkBuffer() { return new (std::nothrow) uint8_t[WORK_BUFFER_SIZE]; }

struct ClassRow {
  const char* name;
  WNDPROC proc;
  UINT style;
  int background;  // 0 dark, 1 view, 2 skin bitmap, 3 white
  int windowExtra;
};

// Class style bits of the table: B byte-aligned client (0x1000, which the layer accepts and
// ignores), C class DC, O own DC, S save bits, D double clicks, H and V redraw on resize.
constexpr UINT B = 0x1000, C = CS_CLASSDC, O = CS_OWNDC, S = CS_SAVEBITS, D = CS_DBLCLKS, H = CS_HREDRAW,
               V = CS_VREDRAW;
enum : int { BG_DARK, BG_VIEW, BG_BITMAP, BG_WHITE };

// Order matters: RegisterWindowClasses gives the icon and menu to row 0, and sClassesRegistered
// counts rows from the top. A new row also needs the count asserted below raised.
const ClassRow kClasses[] = {
    {"KUV_MAIN", MainWndProc, B | C | H | V, BG_DARK, 0},
    {"KUV_MAIN_ALT1", HelperWndProc, B | C | H | V, BG_DARK, 0},
    {"OBU_DEBUG", DebugWndProc, B, BG_WHITE, 0},
    {"KUV_MESSAGE", MessageWndProc, B | S | O, BG_DARK, 0},
    {"KUV_FULLMIXER", FullMixerWndProc, B | O | D | H | V, BG_VIEW, 0},
    {"KUV_ZOOMMIXER", ZoomMixerWndProc, B | O | H | V, BG_VIEW, 0},
    {"KUV_EPLDMIXER", EpldMixerWndProc, B | O | H | V, BG_VIEW, 0},
    {"KUV_WIDEMIXER", WideMixerWndProc, B | O | H | V, BG_VIEW, 0},
    {"KUV_TOUCHMIXER", TouchMixerWndProc, B | O | H | V, BG_VIEW, 0},
    {"KUV_TOUCHSECTION", TouchSectionWndProc, B | O | H | V, BG_VIEW, 0},
    {"KUV_IOIHMIXER", IoihMixerWndProc, B | O | H | V, BG_VIEW, 0},
    {"KUV_MONFMIXER", MonFMixerWndProc, B | O | D | H | V, BG_VIEW, 0},
    {"KUV_TOUCHPANEL", TouchPanelWndProc, B | C, BG_DARK, 0},
    {"KUV_TOUCHPANELLRG", TouchPanelLrgWndProc, B | C, BG_DARK, 0},
    {"KUV_SCENES", ScenesWindowProc, B | O | D | H | V, BG_DARK, 0},
    {"KUV_FXCHOICES", FxChoicesWindowProc, B | O | D | H | V, BG_DARK, 0},
    {"KUV_FXPREPATCHES", FxPrePatchesWindowProc, B | O | D | H | V, BG_DARK, 0},
    {"KUV_FXPSTPATCHES", FxPostPatchesWindowProc, B | O | D | H | V, BG_DARK, 0},
    {"KUV_FXSOLOPATCHES", FxSoloPatchesWindowProc, B | O | D | H | V, BG_DARK, 0},
    {"Tarnel_DirXPropertyPage", DirXPropertyPageWindowProc, B | O, BG_BITMAP, 8},
    {"Tarnel_VstPropertyPage", VstPropertyPageWindowProc, B | O, BG_BITMAP, 8},
    {"KUV_USERINPUTSMPTE", SmpteInputWndProc, B | S | O, BG_DARK, 0},
    {"KUV_POPUPFADER", PopupFaderWndProc, B | O, BG_DARK, 0},
};
constexpr int CLASS_COUNT = static_cast<int>(sizeof(kClasses) / sizeof(kClasses[0]));
static_assert(CLASS_COUNT == 23);
int sClassesRegistered = 0;  // classes of the table registered so far, in its order

void CreateFonts() {
  // The font library stands in the program folder, the current folder at this point.
  gFontLibraryAdded = GetFileAttributes("NUVFonts.dll") != INVALID_FILE_ATTRIBUTES && AddFontResource("NUVFonts.dll") > 0;
  // Without the library the face name is empty, and GDI picks a font from the remaining
  // attributes. The positive height asks for a 16-pixel cell rather than a character height.
  gUiFont = CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, gFontLibraryAdded ? FF_SWISS : 0,
                       gFontLibraryAdded ? "NUV Bold Font" : "");
  gSmallUiFont = CreateFont(14, 0, 0, 0, gIsXpSp1OrLater ? FW_BOLD : 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "");
}

// Creates the main window, then the small helper window it owns. The window classes, the UI font
// and the first F-key record must be ready, since the position and size come from layout 0 of that
// record.
int CreateMainAndHelperWindows() {
  const FKeyRecord& layouts = gFKeyRecords[0];
  gMainWindow = CreateWindowEx(0, "KUV_MAIN", "KUV", WS_POPUP | WS_SYSMENU | WS_THICKFRAME, layouts.mainX[0],
                               layouts.mainY[0], layouts.mainWidth[0], layouts.mainHeight[0], nullptr, nullptr, gInstance,
                               nullptr);
  if (gMainWindow == nullptr) return STARTUP_ERR_WINDOW;
  // The DC is kept in a global and not released here, so the text mode and font chosen below stay
  // selected for later drawing.
  gMainDC = GetDC(gMainWindow);
  if (gMainDC != nullptr) {
    SetBkMode(gMainDC, TRANSPARENT);
    SelectObject(gMainDC, gUiFont);
  }
  ShowWindow(gMainWindow, SW_SHOW);
  // Paints at once, as the message loop is not yet running to deliver the paint message.
  UpdateWindow(gMainWindow);
  // As a popup with a parent handle it is owned by the main window: it stays above it and is
  // destroyed with it. The tool-window style keeps it off the task bar.
  gHelperWindow = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "KUV_MAIN_ALT1", "MainAlt1", WS_POPUP, 6, 26, 4, 4,
                                 gMainWindow, nullptr, gInstance, nullptr);
  if (gHelperWindow == nullptr) return STARTUP_ERR_WINDOW;
  gMainMenu = GetMenu(gMainWindow);
  return STARTUP_OK;
}

}  // namespace

// ============================================================================================
// Work buffers
// ============================================================================================
int AllocWorkBuffers() {
  // Buffers that already exist are kept, so a repeated call fills only the gaps. After a failure
  // the earlier ones remain allocated until FreeWorkBuffers.
  for (uint8_t** buffer : {&gFileBuffer, &gTemplateWriteBuffer, &gNetFrameBuffer, &gVstScratchBuffer,
                           &gSessionWriteBuffer}) {
    if (*buffer == nullptr) *buffer = NewWorkBuffer();
    if (*buffer == nullptr) return STARTUP_ERR_MEMORY;
  }
  return STARTUP_OK;
}

void FreeWorkBuffers() {
  // Deleting a null pointer does nothing, so this also works after a partial allocation; clearing
  // the pointers lets AllocWorkBuffers run again.
  for (uint8_t** buffer : {&gFileBuffer, &gTemplateWriteBuffer, &gNetFrameBuffer, &gVstScratchBuffer,
                           &gSessionWriteBuffer}) {
    delete[] *buffer;
    *buffer = nullptr;
  }
}

// ============================================================================================
// Screen, folders and initial tables
// ============================================================================================
void InitScreenAndFolders() {
  gScreenWidth = sFacts.screenWidth;
  gScreenHeight = sFacts.screenHeight;
  // Preset to the whole screen: if the query fails, the task bar comes out as 0 by 0.
  RECT work{0, 0, gScreenWidth, gScreenHeight};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  gWorkAreaLeft = work.left;
  gWorkAreaTop = work.top;
  // On a single 1920 x 1080 screen with a 40-pixel bar at the bottom, the work area is 1920 x
  // 1040, so the width becomes 0 and the height 40.
  gTaskBarWidth = gScreenWidth - (work.right - work.left);
  gTaskBarHeight = gScreenHeight - (work.bottom - work.top);
  if (gTaskBarWidth < 0) gTaskBarWidth = 0;
  if (gTaskBarHeight < 0) gTaskBarHeight = 0;
  gCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  gMenuBarHeight = GetSystemMetrics(SM_CYMENU);
  // The system metrics are first values only; MeasureFrame replaces them with measured ones
  // whenever its hidden window can be created.
  gDialogFrameX = GetSystemMetrics(SM_CXDLGFRAME);
  gDialogFrameY = GetSystemMetrics(SM_CYDLGFRAME);
  gThickFrameX = GetSystemMetrics(SM_CXFRAME);
  gThickFrameY = GetSystemMetrics(SM_CYFRAME);
  MeasureFrame(WS_THICKFRAME, &gThickFrameX, &gThickFrameY);
  MeasureFrame(WS_DLGFRAME, &gDialogFrameX, &gDialogFrameY);
  // Left and right, or top and bottom, together: what a window needs on top of its client size.
  gThickFrameExtraWidth = gThickFrameX * 2;
  gThickFrameExtraHeight = gThickFrameY * 2;
  gFrameExtraWidth = gDialogFrameX * 2;
  gFrameExtraHeight = gDialogFrameY * 2;

  std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", sFacts.programFile);
  TruncateToFolder(gProgramFolder);
  MakeFolders();

  ResetAllStripOrders();
  std::memset(gSelection, 0, sizeof(gSelection));
  gSelectionCount = 0;
  for (auto& mixer : gLabelColors)
    for (int32_t& colour : mixer) colour = -1;
  for (int32_t& entry : gGangList) entry = -1;
  gGangCount = 0;
  std::memset(gVstOutputRouting, 0, sizeof(gVstOutputRouting));
}

// ============================================================================================
// Window classes and registered messages
// ============================================================================================
int RegisterWindowClasses() {
  // Starts after the last class registered, so a call after a failure goes on from the row that
  // failed and does not register earlier ones twice.
  for (int i = sClassesRegistered; i < CLASS_COUNT; ++i) {
    const ClassRow& row = kClasses[i];
    WNDCLASSA wc{};
    wc.style = row.style;
    wc.lpfnWndProc = row.proc;
    wc.cbWndExtra = row.windowExtra;
    wc.hInstance = gInstance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The class stores the brush handle as it is now, so InitColorsAndBrushes has to come first;
    // otherwise the classes get null backgrounds.
    switch (row.background) {
      case BG_DARK: wc.hbrBackground = gDarkBrush; break;
      case BG_VIEW: wc.hbrBackground = gViewBrush; break;
      case BG_BITMAP: wc.hbrBackground = gMainBackgroundBrush; break;
      default: wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); break;
    }
    if (i == 0) {
      wc.hIcon = LoadIcon(gInstance, "MainIcon");
      wc.lpszMenuName = "MainMenu";
    }
    wc.lpszClassName = row.name;
    if (RegisterClass(&wc) == 0) return 1;
    // Updated after each success, so that UnregisterWindowClasses removes exactly the classes that
    // exist.
    sClassesRegistered = i + 1;
  }
  return 0;
}

void UnregisterWindowClasses() {
  for (int i = sClassesRegistered - 1; i >= 0; --i) UnregisterClass(kClasses[i].name, gInstance);
  sClassesRegistered = 0;
}

void RegisterProgramMessages() {
  // Windows gives the same number to every program that registers the same text, which lets
  // separate programs exchange the message. Zero means failure, which is reported but does not
  // stop the start-up.
  gFxExecuteMessage = RegisterWindowMessage("ZefFxExecuteFunction");
  if (gFxExecuteMessage == 0)
    ShowMessageBox(nullptr, "FX System Msg Register Failure!\nSome FX Functions May Be Limited.", "WARNING!",
                   MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
  gLinkExecuteMessage = RegisterWindowMessage("KuvExecuteFunction");
  // Without its local channel no recorder can reach the console: said once, at start-up.
  char why[200];
  if (!KuvLocalChannelReady(why, sizeof why)) {
    char text[320];
    std::snprintf(text, sizeof text, "Recorder Link Channel Unavailable!\n%s", why);
    ShowMessageBox(nullptr, text, "WARNING!", MB_ICON_EXCLAMATION_BOX, MBB_OK, -1, -1);
  }
}

// ============================================================================================
// Start-up sequence
// ============================================================================================
#define STARTUP_STEP(n)                                  \
  gStartupStep = (n);                                    \
  if (gStartupStepHook)                                  \
    if (int injected = gStartupStepHook(n)) return injected

// Returns STARTUP_OK or the error of the step that failed, with gStartupStep telling which one. It
// belongs on the thread that will run the message loop, since the windows and the input hooks are
// tied to the calling thread.
int StartUp() {
  if (gInstance == nullptr) gInstance = GetModuleHandle(nullptr);
  gShuttingDown = 0;
  gStartupComplete = 0;
  RegisterProgramMenuAndStrings();
  ReadSystemFacts();

  // The macro stores the step number, then lets the hook end the function. It expands to several
  // statements, so it must not stand as the body of an unbraced if or loop.
  STARTUP_STEP(1);
  ShowWaitCursor();
  gComStarted = 1;
  if (!sFacts.winsockOk) return STARTUP_ERR_OS;
  // Set only after the check, so the flag is never raised for a failed WSAStartup.
  gWinsockStarted = 1;
  STARTUP_STEP(2);
  gIsXpSp1OrLater = 1;
  STARTUP_STEP(3);
  // Must precede the width check in the next step, which reads gScreenWidth and not the gathered
  // facts.
  InitScreenAndFolders();
  STARTUP_STEP(4);
  if (gScreenWidth < MIN_SCREEN_WIDTH) return STARTUP_ERR_RESOLUTION;
  STARTUP_STEP(5);
  if (sFacts.bitsPerPixel < MIN_BITS_PER_PIXEL) return STARTUP_ERR_COLORS;
  STARTUP_STEP(6);
  if (sFacts.physicalMemory < MIN_PHYSICAL_MEMORY) return STARTUP_ERR_RAM;
  STARTUP_STEP(7);
  if (CreateThreadsAndLocks() != 0) return STARTUP_ERR_MEMORY;
  STARTUP_STEP(8);
  if (AllocWorkBuffers() != 0 || AllocMemoryCellBuffers() != 0) return STARTUP_ERR_MEMORY;
  STARTUP_STEP(9);
  LoadPreferences(1);
  // The threads got their processors before the preferences said whether one CPU is forced.
  SetThreadAffinities();
  STARTUP_STEP(10);
  // A null path means the shades file stored in the preferences, which is why they are loaded one
  // step earlier. If that file had to be replaced by the standard graphics, the message waits
  // until step 32.
  if (int error = LoadSkin(nullptr)) return error;
  STARTUP_STEP(11);
  // Sets the default custom colours and hot marker, so the user's own are applied by the two calls
  // after it; the other way round they would be overwritten.
  InitColorsAndBrushes();
  LoadCustomColors();
  SetHotMarkerColor(static_cast<COLORREF>(gPrefs.hotMarkerColor));
  if (RegisterWindowClasses() != 0) return STARTUP_ERR_CLASS;
  STARTUP_STEP(12);
  CreateFonts();
  STARTUP_STEP(13);
  EnableWin8Touch();
  STARTUP_STEP(14);
  LoadFKeyFile(1, 0);
  LoadFKeyFile(1, 1);
  STARTUP_STEP(15);
  for (int i = 0; i < PROGRAM_CURSOR_COUNT; ++i) gProgramCursors[i] = LoadCursor(gInstance, kProgramCursorNames[i]);
  STARTUP_STEP(16);
  if (int error = CreateMainAndHelperWindows()) return error;
  STARTUP_STEP(17);
  InitMenuChecks();
  RegisterProgramMessages();
  OpenMidiControlPorts();
  STARTUP_STEP(18);
  if (int error = InitEngineAndMixers()) return error;
  STARTUP_STEP(19);
  InitConsoleModel();
  STARTUP_STEP(20);
  // With a null module and this thread's id, the hooks see only the input of this thread, not that
  // of other programs.
  gKeyboardHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
  gMouseHook = SetWindowsHookEx(WH_MOUSE, MouseHookProc, nullptr, GetCurrentThreadId());
  STARTUP_STEP(21);
  // VkKeyScan returns the key code in the low byte and the shift state in the high byte. On a US
  // keyboard '<' gives 0x1BC, and the low byte 0xBC is the comma key. The result follows the
  // keyboard layout active at start-up.
  gVkLess = LOBYTE(VkKeyScan('<'));
  gVkGreater = LOBYTE(VkKeyScan('>'));
  gVkS = LOBYTE(VkKeyScan('s'));
  gYesKey = LOBYTE(VkKeyScan('y'));
  gNoKey = LOBYTE(VkKeyScan('n'));
  STARTUP_STEP(22);
  StartEngineThreadsFirstPass();
  STARTUP_STEP(23);
  gWideView.lastKind = -1;
  STARTUP_STEP(24);
  RecallFKeyLayout(0);
  FocusWindowKind(gFKeyRecords[0].focusKind[0]);
  STARTUP_STEP(25);
  InitSyncDevices();
  LoadRecentFileLists();
  LoadUserRightsList();
  SetSyncFrameFormat(gPrefs.smpteFormat);
  for (int which = 0; which < 3; ++which) UpdateSyncMenuText(which);
  UpdateCommPortMenuText();
  OpenMicroTouchDevice();
  STARTUP_STEP(26);
  // Raised before the remaining steps, so the template, port and network code below already runs
  // with start-up marked complete.
  gStartupComplete = 1;
  STARTUP_STEP(27);
  if (gMidiTemplateStartupPath[0] != '\0') OpenMidiControlTemplate(gMidiTemplateStartupPath);
  STARTUP_STEP(28);
  // Any value other than 1 or 2 leaves the serial port closed.
  if (gPrefs.serialPort == 1 || gPrefs.serialPort == 2) OpenCommPort(gPrefs.serialPort);
  STARTUP_STEP(29);
  if (gPrefs.priorityClass != NORMAL_PRIORITY_CLASS) SetPriorityClassOption(gPrefs.priorityClass, 1);
  STARTUP_STEP(30);
  if (gPrefs.forceSingleCpu) SetProcessAffinity(1);
  STARTUP_STEP(31);
  SelectMixer(0);
  STARTUP_STEP(32);
  // The normal cursor returns before the reports below, which may wait for the user.
  ShowArrowCursor();
  // Cleared this late so that nothing the earlier steps did counts as an unsaved change.
  gSessionModified = 0;
  ReportShadesFallback();
  ReportOversizeTouchSectionPages();
  STARTUP_STEP(33);
  UpdateHostNameMenuText();
  UpdateNetworkPortMenuText();
  // Posted, not sent: the request waits in the queue and StartUp goes on without its result.
  if (gPrefs.networkMode != NET_MODE_OFF) PostMessage(gMainWindow, WMU_NET_ACTIVATE, gPrefs.networkMode, 0);
  STARTUP_STEP(34);
  // Both the preference and the window are needed; otherwise the panel stays hidden and its menu
  // item is not checked here.
  if (gPrefs.touchPanelShown && gTouchPanelWindow != nullptr) {
    ShowWindow(gTouchPanelWindow, SW_SHOW);
    UpdateWindow(gTouchPanelWindow);
    CheckMainMenuItem(40398, true);
  }
  if (gPrefs.touchPanelLrgShown && gTouchPanelLrgWindow != nullptr) {
    ShowWindow(gTouchPanelLrgWindow, SW_SHOW);
    UpdateWindow(gTouchPanelLrgWindow);
    CheckMainMenuItem(40412, true);
  }
  STARTUP_STEP(35);
  // Zero or a negative delay sets no timer. A delay of 300 seconds becomes 300000 ms; without the
  // limit, 4294968 seconds would wrap past 32 bits to 704 ms.
  UpdateAutoSaveDelayMenuText();
  // The period is held to its range: a wrapped product would fire every few milliseconds.
  if (gPrefs.autoSaveDelaySeconds > 0)
    SetTimer(gMainWindow, AUTOSAVE_TIMER_ID,
             static_cast<UINT>(std::min(gPrefs.autoSaveDelaySeconds, PREFS_MAX_AUTOSAVE_SECONDS)) * 1000u, nullptr);
  STARTUP_STEP(36);
  UpdateIoInterfaceHostMenuText();
  UpdateIoInterfacePortMenuText();
  UpdateIoInterfaceMenuText();
  ConnectIoInterface();
  // One past the last step, so a finished start-up can be told from one that stopped in its final
  // step.
  gStartupStep = STARTUP_STEPS + 1;
  return STARTUP_OK;
}
