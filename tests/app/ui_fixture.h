// A small UI-thread world for the UI kit's tests: the message class, a main window and a view
// window of a recording class, the hooks installed on this thread, a 1920 x 1080 screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "app/app.h"
#include "app/skin/skin.h"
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

// Steps run one per tick of a 10 ms timer of the main window, that is when the queue holds no
// posted message or input: each step sees what the previous step's input did. Modal loops
// serve the timer, so steps drive boxes and prompts while they wait. After the last step the
// ticks count on and, after a generous while, close what still waits so that a fault fails a
// test instead of hanging it.
constexpr UINT_PTR STEP_TIMER_ID = 77;
inline std::vector<std::function<void()>> gSteps;
inline size_t gNextStep = 0;
inline int gIdleTicks = 0;
inline void RunNextStep() {
  if (gNextStep < gSteps.size()) {
    gIdleTicks = 0;
    gSteps[gNextStep++]();  // advanced first: a step may itself run a modal loop
    return;
  }
  if (++gIdleTicks == 300) {
    ADD_FAILURE() << "a modal loop was still waiting after its steps";
    for (HWND w : {gMessageBoxWindow, gPromptWindow, gAboutWindow, gNoticeWindow})
      if (w != nullptr && IsWindow(w)) DestroyWindow(w);
  }
}

inline LRESULT RecordingWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER && wp == STEP_TIMER_ID) {
    RunNextStep();
    return 0;
  }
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
    // The display lock is taken again inside itself (a layout recall renders views under it).
    InitializeCriticalSection(&gDisplayLock);
    // The popups draw from the skin the build made, as in the program.
    std::snprintf(savedProgramFolder_, sizeof(savedProgramFolder_), "%s", gProgramFolder);
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s/", KUV_PROGRAM_DIR);
    ASSERT_EQ(LoadSkin(""), 0);
    gFrameExtraWidth = 2 * GetSystemMetrics(SM_CXDLGFRAME);
    gFrameExtraHeight = 2 * GetSystemMetrics(SM_CYDLGFRAME);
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
  // Starts the step timer; the steps run while the code under test pumps.
  static void Steps(std::vector<std::function<void()>> steps) {
    gSteps = std::move(steps);
    gNextStep = 0;
    gIdleTicks = 0;
    SetTimer(gMainWindow, STEP_TIMER_ID, 10, nullptr);
  }
  void TearDown() override {
    KillTimer(gMainWindow, STEP_TIMER_ID);
    gSteps.clear();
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
    FreeSkin();
    DeleteCriticalSection(&gDisplayLock);
    gDisplayLock = CRITICAL_SECTION{};
    std::snprintf(gProgramFolder, sizeof(gProgramFolder), "%s", savedProgramFolder_);
  }
  char savedProgramFolder_[MAX_PATH] = "";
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
