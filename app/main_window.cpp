// The main window's procedure: the switchboard of menu commands, the program's private
// messages from the engine, network, MIDI control and views, the two registered messages and
// the close sequence; and the helper window that takes plug-in requests.
#include "app/app.h"
#include "app/ui/ui.h"
#include "engine/engine.h"
#include "files/files.h"
#include "fxhost/fxhost.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Routes what reaches the main window: strip clicks, menu commands and system events are handled
// here or passed to functions elsewhere, and work from other parts of the program arrives as
// private messages. PostMainWindowMessage queues those messages, and MainWndProc tries the two
// registered messages first, then the system ones, then HandlePrivateMessage. Clicks and menu
// commands hand activation back to gPriorActiveWindow before they act. A second procedure serves
// the helper window, which shares the plug-in request handler with the main window.
HWND gMainWindow = nullptr;
HWND gHelperWindow = nullptr;
HMENU gMainMenu = nullptr;
HDC gMainDC = nullptr;
UINT gFxExecuteMessage = 0;
UINT gLinkExecuteMessage = 0;

void (*gPostMainWindowHook)(uint32_t message, WPARAM wParam, LPARAM lParam) = nullptr;

void PostMainWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam) {
  // The hook sees each message first, even when no main window exists yet. PostMessage only
  // queues, so the caller goes on before the message is handled.
  if (gPostMainWindowHook) gPostMainWindowHook(message, wParam, lParam);
  if (gMainWindow != nullptr) PostMessage(gMainWindow, message, wParam, lParam);
}

namespace {
// The private messages; true when the message was one of them.
bool HandlePrivateMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WMU_ENGINE_STOP_REPORT: HandleEngineStop(); return true;
    // These four do nothing but still count as handled, which keeps them from DefWindowProc.
    case 1025:
    case 1026:
    case 1039:
    case 1040: return true;
    case WMU_REDRAW_CONTROL: RedrawParamInAllViews(static_cast<int>(wParam), static_cast<int>(lParam)); return true;
    case WMU_WAIT_CURSOR: ShowWaitCursor(); return true;
    case WMU_ARROW_CURSOR: ShowArrowCursor(); return true;
    case WMU_ASIO_RESET: HandleAsioResetMessage(); return true;
    case WMU_SYNC_STATE: UpdateSyncLamp(); return true;
    case WMU_FORCE_ENGINE_STOP: RequestEngineStop(static_cast<int32_t>(wParam)); return true;
    case WMU_CLEAR_METERS: ClearAllMeters(); return true;
    case WMU_MIDI_SYSTEM_COMMAND: ExecuteMidiCommand(wParam, lParam); return true;
    case WMU_SCENE_RAMP_STEP: RunSceneRamps(); return true;
    case WMU_NET_ACTIVATE: ToggleHostMode(static_cast<int>(wParam)); return true;
    // The path travels as a bare pointer, so the text must stay valid until this case has run.
    case WMU_OPEN_MIDI_TEMPLATE: OpenMidiControlTemplate(reinterpret_cast<const char*>(lParam)); return true;
    case WMU_ACTIVATE_WINDOW: ActivateWindow(reinterpret_cast<HWND>(wParam)); return true;
    case WMU_APP_ACTIVATION:
      if (wParam == 1)
        RestorePopupsTopmost();
      else
        DropPopupsTopmost();
      return true;
    case WMU_NET_ACCEPT: OnAcceptRemote(lParam); return true;
    case WMU_NET_SOCKET: OnNetworkSocketEvent(wParam, lParam); return true;
    case WMU_NET_RELISTEN:
      // The mark and the status drawing follow only a result of 0; after a failure the menu stays
      // as it was.
      if (StartHostListening(1) == 0) {
        CheckMainMenuItem(40211, true);
        DrawNetworkStatus();
      }
      return true;
    case WMU_NET_CONNECT:
      if (ConnectToHost(2) == 0) {
        CheckMainMenuItem(40269, true);
        DrawNetworkStatus();
      }
      return true;
    case WMU_NET_DROP_ALL: CloseNetworkSocket(-1); return true;
    case WMU_DEBUG_VALUES: ShowDebugValues(wParam, lParam); return true;
    case WMU_IOIH_SOCKET: OnIoInterfaceSocketEvent(wParam, lParam); return true;
    case WMU_IOIH_DROP: OnIoInterfaceDrop(static_cast<uint32_t>(wParam)); return true;
    default: (void)window; return false;
  }
}

void LeftButtonDown(HWND window, WPARAM wParam, LPARAM lParam) {
  // With the touch panel's right latch set, a left press comes back through the queue as a right
  // press. The latch stays set here because WM_LBUTTONUP needs it to turn the release into a right
  // one as well, and drops it there.
  if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) {
    PostMessage(window, WM_RBUTTONDOWN, wParam, lParam);
    return;
  }
  gLastClickX = LOWORD(lParam);
  gLastClickY = HIWORD(lParam);
  ActivateWindow(gPriorActiveWindow);
  if (gLastClickY < gTitleBarHeight)
    OnTitleStripLeftClick();
  else if (gLastClickY < gMainStripBottom)
    OnSecondStripLeftClick();
}

void RightButtonDown(LPARAM lParam) {
  // Leaving before the position is stored keeps gLastClickX and gLastClickY at the earlier click
  // while a popup menu is open.
  if (gPopupMenuOpen) return;
  gLastClickX = LOWORD(lParam);
  gLastClickY = HIWORD(lParam);
  ActivateWindow(gPriorActiveWindow);
  if (gLastClickY >= gTitleBarHeight && gLastClickY < gMainStripBottom) OnSecondStripRightClick();
}
}  // namespace

LRESULT MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Both ids are variables, so they cannot be case labels. They are 0 until set, and the test
  // against 0 keeps a WM_NULL from passing as a request.
  if (message != 0 && message == gFxExecuteMessage) {
    HandleFxHostRequest(wParam, lParam);
    return 0;
  }
  if (message != 0 && message == gLinkExecuteMessage) return HandleLinkCommand(wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
      if (gMessageBoxOpen && gMessageBoxWindow != nullptr)
        SetFocus(gMessageBoxWindow);
      else
        ActivateWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc != nullptr) PaintMainWindow(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      TileMainBackground(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_CLOSE: RunCloseSequence(window); return 0;
    case WM_ACTIVATEAPP:
      // Coming back posts two messages, handled in this order: popups go topmost again, then the
      // window that was active when the program lost activation gets it back. Posting lets the
      // system finish its own switch first.
      if (wParam) {
        PostMessage(window, WMU_APP_ACTIVATION, 1, 0);
        PostMessage(window, WMU_ACTIVATE_WINDOW, reinterpret_cast<WPARAM>(gAppDeactivatedWindow), 0);
      } else {
        gAppDeactivatedWindow = gActiveWindow;
        PostMessage(window, WMU_APP_ACTIVATION, 0, 0);
      }
      return DefWindowProc(window, message, wParam, lParam);
    case WM_GETMINMAXINFO: {
      // Any height down to one pixel, except that large title bars keep the whole title strip
      // and button bar (a layout recalled from a normal-size session must not cut them).
      int minimum = 1;
      RECT frame, client;
      // Window height less client height is the frame's share. With a strip bottom of 120, a
      // window 800 high and a client area of 760, the minimum is 120 + 40 = 160.
      if (gPrefs.touchScreenMode == 2 && GetWindowRect(window, &frame) && GetClientRect(window, &client))
        minimum = gMainStripBottom + (frame.bottom - frame.top - client.bottom);
      reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.y = minimum;
      return 0;
    }
    // TRUE in place of wParam keeps the title bar drawn as active when another window takes over.
    case WM_NCACTIVATE: return DefWindowProc(window, message, TRUE, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && !gPrefs.disableSpaceRecall) {
        // IsKeyDown uses up a latched Ctrl, so the latch counts for this one recall. Auto-advance
        // moves the selection only after the recall call.
        RecallScene(-1, 0, IsKeyDown(VK_CONTROL));
        if (gPrefs.autoAdvance) SelectNextScene();
      }
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off: 0xF032
      // still matches SC_MAXIMIZE, 0xF030.
      if ((wParam & 0xFFF0) == SC_MAXIMIZE || (wParam & 0xFFF0) == SC_RESTORE) {
        ShowWindow(window, (wParam & 0xFFF0) == SC_MAXIMIZE ? SW_SHOWMAXIMIZED : SW_RESTORE);
        UpdateAllWindows();
        PostMessage(window, WMU_ACTIVATE_WINDOW, reinterpret_cast<WPARAM>(gRestoreWindow), 0);
        return 0;
      }
      return DefWindowProc(window, message, wParam, lParam);
    case WM_TIMER:
      if (wParam == AUTOSAVE_TIMER_ID) OnAutoSaveTimer();
      return 0;
    case WM_MOUSEMOVE:
      if (window != gActiveWindow)
        for (MixerViewState* v : {&gFullView, &gZoomView, &gEpldView, &gWideView, &gTouchView}) v->stripSweep = 0;
      return 0;
    case WM_LBUTTONDOWN: LeftButtonDown(window, wParam, lParam); return 0;
    case WM_LBUTTONUP:
      if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) {
        PostMessage(window, WM_RBUTTONUP, wParam, lParam);
        ReleaseTouchPanelLatchButton(7);
        return 0;
      }
      return DefWindowProc(window, message, wParam, lParam);
    case WM_RBUTTONDOWN: RightButtonDown(lParam); return 0;
    case WM_RBUTTONUP: return 0;
    case WM_COMMAND:
      ActivateWindow(gPriorActiveWindow);
      // While modal UI is open the command is dropped, though activation has already gone back.
      if (!gModalUiOpen) DispatchMenuCommand(LOWORD(wParam));
      return 0;
    default: break;
  }
  // WM_USER is 1024, so system messages not taken above skip the private switch and go to the
  // default procedure.
  if (message >= WM_USER && HandlePrivateMessage(window, message, wParam, lParam)) return 0;
  return DefWindowProc(window, message, wParam, lParam);
}

LRESULT HelperWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == gFxExecuteMessage) {
    HandleFxHostRequest(wParam, lParam);
    return 0;
  }
  // A plug-in state asked for on another thread (the autosave) is read here, on the UI thread.
  if (message == WMU_FX_GET_STATE) return RunFxGetStateRequest(lParam);
  return DefWindowProc(window, message, wParam, lParam);
}
