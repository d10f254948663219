// The close sequence of the main window, the session named on the command line, and the
// shut-down sequence that takes everything down again, safe after a start-up that stopped
// part-way.
#include <cstdio>
#include <cstring>

#include "app/app.h"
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

// ============================================================================================
// Command line
// ============================================================================================
void OpenCommandLineSession() {
  char path[MAX_PATH];
  const char* text = gCommandLine;
  // A quoted argument loses its opening quote here and its closing one after the copy: "a.mix" in
  // quotes leaves n = 6 after the first step and 5 after the second. A lone quote or an empty pair
  // ends with n = 0 and opens nothing.
  if (text[0] == '"') ++text;
  size_t n = std::strlen(text);
  if (n >= sizeof(path)) n = sizeof(path) - 1;  // cut to 259 characters
  std::memcpy(path, text, n);
  path[n] = '\0';
  if (n > 0 && path[n - 1] == '"') path[--n] = '\0';
  if (n == 0) return;
  // Options start with '-' here, since full paths start with '/'.
  const char* dot = std::strrchr(path, '.');
  // Only the first letter after the last dot counts. If the text ends in the dot, dot[1] is the
  // terminator and the text is turned away.
  if (dot == nullptr || (dot[1] != 'm' && dot[1] != 'M') || path[0] == '-') return;
  if (CheckUserRights(1, 1, 0) != 0) return;
  OpenSession(path, 1);
}

// Milliseconds the closing notice stays up before the session is closed, so 1000 holds the close
// for one second.
uint32_t gCloseHelpWaitMs = 1000;

// ============================================================================================
// Close sequence
// ============================================================================================
void RunCloseSequence(HWND closingWindow) {
  // The request is dropped, not queued: the user has to close again once the modal UI is gone.
  if (gModalUiOpen) return;
  if (gEngineRunning != 0 && gNetworkMode != NET_MODE_REMOTE) {
    SetNoticeText("", "Engine Is Still Live");
    ShowNotice(-1, -1, 200, 70, 800, -1);
    return;
  }
  // A remote session skips the engine check above, and clearing the flag also skips the save
  // question below.
  if (gNetworkMode == NET_MODE_REMOTE) {
    CloseNetworkSocket(-1);
    gSessionModified = 0;
  }
  UpdateAllWindows();
  if (gSessionModified) {
    const int answer = ShowMessageBox(nullptr, "Update Current Mix File Before Exiting?", "NOTICE!",
                                      MB_ICON_QUESTION_BOX, MBB_YES_NO_CANCEL, -1, -1);
    // A box that ends without an answer counts as Cancel. No falls through and drops the changes.
    if (answer == MBR_CANCEL || answer == MBR_NONE) return;
    if (answer == MBR_YES) {
      const int32_t failed = gSessionPath[0] != '\0'
                                 ? SaveSession(gSessionPath, 0, SAVE_KIND_USER, -1, -1)
                                 : SaveSession(nullptr, 1, SAVE_KIND_USER, -1, -1);
      // An unsaved session is not thrown away: the program stays open and the session modified.
      if (failed) return;
    }
    gSessionModified = 0;
  }
  // No branch turns back from here on, so everything that can stop the close has to come earlier.
  if (gPrefs.shutdownSessionRecall) SaveShutdownSession();
  SetNoticeText("", "Shutdown In Progress");
  ShowNotice(-1, -1, 200, 70, -1, -1);
  Sleep(gCloseHelpWaitMs);
  CloseSession(1, 1, 1);
  HideAllWindows();
  gShuttingDown = 1;
  // This only queues WM_QUIT, so the function still returns normally and the message loop ends
  // afterwards. Any other window gets the same close without the quit.
  if (closingWindow == gMainWindow) PostQuitMessage(0);
}

// ============================================================================================
// Shut-down
// ============================================================================================
namespace {
// Takes the address of the handle so that the global itself is cleared. IsWindow covers a handle
// whose window has already been destroyed.
void DestroyOwnWindow(HWND* window) {
  if (*window != nullptr && IsWindow(*window)) DestroyWindow(*window);
  *window = nullptr;
}
}  // namespace

void ShutDown() {
  // 1
  ClipCursorToRect(nullptr);
  ReleaseCapture();
  if (gMainWindow != nullptr) SetFocus(gMainWindow);
  // 2
  if (gPrefs.autosaveSeconds != 0 && gMainWindow != nullptr) KillTimer(gMainWindow, AUTOSAVE_TIMER_ID);
  // 3
  CloseNetworkSocket(-1);
  CloseCommPort();
  CloseMicroTouchDevice();
  // 4
  CloseRecorderLink();
  // 5
  ShowWaitCursor();
  CloseMidiControlPorts();
  ReleaseSyncDevices();
  FreeEngineAndMixers();
  if (gIoihConnected) DisconnectIoInterface();
  // 6
  for (HHOOK* hook : {&gKeyboardHook, &gMouseHook}) {
    if (*hook != nullptr) UnhookWindowsHookEx(*hook);
    *hook = nullptr;
  }
  // 7
  FreeWorkBuffers();
  FreeMemoryCellBuffers();
  // 8: after this no other thread runs program code and no lock exists.
  StopThreadsAndLocks();
  // 9: the main window keeps its DC until it is destroyed, so the font is taken out of it
  // before the font goes.
  CloseNotice();
  if (gMainDC != nullptr) {
    SelectObject(gMainDC, GetStockObject(SYSTEM_FONT));
    // Needs the window to exist still, so it comes before step 10.
    ReleaseDC(gMainWindow, gMainDC);
    gMainDC = nullptr;
  }
  FreeColorsAndBrushes();
  FreeSkin();
  // A cursor must not be destroyed while it is in use, so the wait cursor of step 5 is replaced
  // first.
  ShowArrowCursor();
  for (HCURSOR& cursor : gProgramCursors) {
    if (cursor != nullptr) DestroyCursor(cursor);
    cursor = nullptr;
  }
  for (HFONT* font : {&gUiFont, &gSmallUiFont}) {
    if (*font != nullptr) DeleteObject(*font);
    *font = nullptr;
  }
  if (gFontLibraryAdded) {
    char path[MAX_PATH];
    int n = std::snprintf(path, sizeof(path), "%sNUVFonts.dll", gProgramFolder);
    // snprintf returns the length it needed: the file name takes 12 characters, so a folder of 247
    // gives 259 and fits, while 248 gives 260 and the removal is skipped rather than tried with a
    // cut path.
    if (n > 0 && n < MAX_PATH) RemoveFontResource(path);
    gFontLibraryAdded = 0;
  }
  // 10
  DestroyFullMixerWindow();
  DestroyZoomMixerWindow();
  DestroyEpldMixerWindow();
  DestroyWideMixerWindow();
  DestroyTouchSectionWindow();
  DestroyTouchMixerWindow();
  DestroyIoihMixerWindow();
  DestroyMonFMixerWindow();
  DestroyScenesWindow();
  DestroyFxChoicesWindow();
  DestroyFxPrePatchesWindow();
  DestroyFxPostPatchesWindow();
  DestroyFxSoloPatchesWindow();
  DestroyTouchPanelWindow();
  DestroyTouchPanelLrgWindow();
  CloseUndoHistory();
  DestroyPopupFaderWindow();
  DestroySmpteInputWindow();
  DestroyOwnWindow(&gHelperWindow);
  // Destroyed last, since DestroyWindow takes owned and child windows along with their owner.
  DestroyOwnWindow(&gMainWindow);
  // A menu assigned to a window is destroyed with it, so the handle is only cleared.
  gMainMenu = nullptr;
  gActiveWindow = gPriorActiveWindow = gRestoreWindow = gAppDeactivatedWindow = gLastFocusWindow = nullptr;
  // A class cannot be unregistered while one of its windows exists, so this follows all the
  // destroy calls.
  UnregisterWindowClasses();
  // 11
  DisableWin8Touch();
  // Balances a successful start of Winsock, and comes after the socket was closed in step 3.
  if (gWinsockStarted) WSACleanup();
  gWinsockStarted = 0;
  gComStarted = 0;
  gStartupComplete = 0;
}
