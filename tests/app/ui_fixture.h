// A small UI-thread world for the UI kit's tests: the message class, a main window and a view
// window of a recording class, the hooks installed on this thread, a 1920 x 1080 screen.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"
#include "views/views.h"
#include "win32_testing.h"

struct SeenMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
};
inline std::vector<SeenMessage> gSeen;

inline LRESULT RecordingWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN || m == WM_CHAR || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN ||
      m == WM_MOUSEMOVE || m == WM_TIMER || m == WM_COMMAND || m >= WM_USER)
    gSeen.push_back({w, m, wp});
  return DefWindowProc(w, m, wp, lp);
}

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gScreenWidth = 1920;
    gScreenHeight = 1080;
    gPrefs.dialogPosition = DP_CENTER;
    gPrefs.monitorConfig = MC_SINGLE;
    WNDCLASS message{};
    message.style = CS_OWNDC | CS_SAVEBITS;
    message.lpfnWndProc = MessageWndProc;
    message.lpszClassName = "KUV_MESSAGE";
    message.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    ASSERT_NE(RegisterClass(&message), 0);
    WNDCLASS recording{};
    recording.lpfnWndProc = RecordingWndProc;
    recording.lpszClassName = "KUV_TEST_RECORDING";
    ASSERT_NE(RegisterClass(&recording), 0);
    gMainWindow = CreateWindowEx(0, "KUV_TEST_RECORDING", "main", WS_POPUP | WS_VISIBLE, 0, 0, 600, 90, nullptr,
                                 nullptr, nullptr, nullptr);
    gFullView.window = CreateWindowEx(0, "KUV_TEST_RECORDING", "full", WS_POPUP | WS_VISIBLE, 0, 200, 800, 600,
                                      nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gMainWindow, nullptr);
    gMainDC = GetDC(gMainWindow);
    gUiFont = CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "");
    gKeyboardHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
    gMouseHook = SetWindowsHookEx(WH_MOUSE, MouseHookProc, nullptr, GetCurrentThreadId());
    gVkLess = LOBYTE(VkKeyScan('<'));
    gVkGreater = LOBYTE(VkKeyScan('>'));
    gVkS = LOBYTE(VkKeyScan('s'));
    gYesKey = LOBYTE(VkKeyScan('y'));
    gNoKey = LOBYTE(VkKeyScan('n'));
    ActivateWindow(gMainWindow);
    Pump();
    gSeen.clear();
  }
  void TearDown() override {
    UnhookWindowsHookEx(gKeyboardHook);
    UnhookWindowsHookEx(gMouseHook);
    gKeyboardHook = gMouseHook = nullptr;
    ReleaseDC(gMainWindow, gMainDC);
    gMainDC = nullptr;
    DeleteObject(gUiFont);
    gUiFont = nullptr;
    DestroyWindow(gFullView.window);
    gFullView = MixerViewState{};
    DestroyWindow(gMainWindow);
    gMainWindow = nullptr;
    gActiveWindow = gPriorActiveWindow = gRestoreWindow = gLastFocusWindow = nullptr;
    UnregisterClass("KUV_MESSAGE", nullptr);
    UnregisterClass("KUV_TEST_RECORDING", nullptr);
    gSeen.clear();
  }
  // Serves every message waiting now.
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  static void Key(UINT vk) {
    KuvInjectKey(vk, TRUE);
    KuvInjectKey(vk, FALSE);
  }
  // wParam ~0: any.
  static bool Saw(HWND window, UINT message, WPARAM wParam = ~WPARAM{0}) {
    for (const SeenMessage& s : gSeen)
      if (s.window == window && s.message == message && (wParam == ~WPARAM{0} || s.wParam == wParam)) return true;
    return false;
  }
  // Centre of a window's client area in screen coordinates.
  static POINT ClientPoint(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
  }
};
