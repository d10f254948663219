// A plug-in's code linked into the test: FxInit with a host record whose request window records
// every request, an instance on a channel, its editor open at a known place, and injected mouse
// input in editor coordinates with the UI thread's messages pumped meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "plugin_framework.h"
#include "win32_testing.h"

// Plays the console for a plug-in linked into the test. SetUp creates the request window, fills
// the host record and calls FxInit; after that, commands go in through the record's cmdArg fields
// and FxMainHandler, and the library's requests come back as window messages that RequestProc
// stores in requests. Tests call Create, then OpenEditor, which sets the origin that mouse input
// is measured from. The record and the current fixture pointer must stay valid until TearDown has
// closed the library.
extern "C" int32_t FxInit(HostRecord*) noexcept;
extern "C" void FxMainHandler(int32_t) noexcept;

struct EditorRequest {
  int32_t code, value;
  // Copied while the request is served, since the host record's fields are reused by the next one.
  int32_t args[8];
  DWORD thread;  // the thread that served it
};

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static ATOM cls = 0;
    // A window class name is registered once per process, so later tests reuse it.
    if (cls == 0) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = RequestProc;
      wc.lpszClassName = "KuvTestEditorRequests";
      cls = RegisterClass(&wc);
    }
    // RequestProc finds the fixture through this pointer, so it is set before the library can send
    // anything.
    sCurrent = this;
    requestWindow = CreateWindowEx(0, "KuvTestEditorRequests", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                   nullptr);
    message = RegisterWindowMessage(FX_REQUEST_MESSAGE_NAME);
    std::memset(&host, 0, sizeof host);
    host.requestWindow = reinterpret_cast<uintptr_t>(requestWindow);
    host.interfaceVersion = FX_INTERFACE_VERSION;
    host.firstReturnChannel = 120;
    host.firstOutputChannel = 126;
    host.channelCount = 150;
    host.sampleRate = 48000;
    host.bytesPerSample = 4;
    host.channelsPerFrame = 2;
    host.maxBufferBytes = FX_MAX_BUFFER_BYTES;
    host.screenWidth = 1920;
    host.screenHeight = 1080;
    ASSERT_EQ(FxInit(&host), 0);
    // The library's preferences lie in a folder of this test's own.
    folder = std::filesystem::temp_directory_path() /
             ("kuv_editor_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Has to come before LoadPluginPrefs, so that preferences are read from and later saved to
    // this folder.
    std::snprintf(gModuleFolder, sizeof gModuleFolder, "%s/", folder.c_str());
    LoadPluginPrefs();
    gEditorRect = {0, 0, 0, 0};
  }

  void TearDown() override {
    // The close comes first, while the request window still exists to take what the library sends.
    FxMainHandler(FXCMD_CLOSE);
    DestroyWindow(requestWindow);
    sCurrent = nullptr;
    // Injected button and key state outlives a test, and a failed assertion can leave Shift or
    // Ctrl down.
    KuvInjectMouse(WM_LBUTTONUP, 5, 5, 0, 0);
    KuvInjectKey(VK_SHIFT, FALSE);
    KuvInjectKey(VK_CONTROL, FALSE);
    Pump(20);
    std::filesystem::remove_all(folder);
  }

  int32_t Create(int32_t channel, int32_t mixer = 0, int32_t solo = 0) {
    host.cmdArg0 = 4;
    host.cmdArg1 = channel;
    host.ownerMixer = mixer;
    host.ownerSoloPatch = solo;
    // A marker that shows when the command wrote no result at all; a refused creation gives -1.
    host.newInstance = -99;
    FxMainHandler(FXCMD_CREATE);
    return host.newInstance;
  }
  void OpenEditor(int32_t instance, int32_t channel) {
    host.cmdArg0 = instance;
    host.cmdArg1 = channel;
    FxMainHandler(FXCMD_OPEN_EDITOR);
    ASSERT_NE(gEditorWindow, nullptr);
    RECT r;
    GetWindowRect(gEditorWindow, &r);
    origin = {r.left, r.top};
    Pump(20);
  }
  // cmdArg3 keeps its old value. The argument order depends on the command: FXCMD_PARAM_SET_APPLY
  // takes instance, channel, parameter and value, FXCMD_PEER_PARAM takes instance, parameter, 0
  // and value.
  void Command(int32_t code, int32_t a0, int32_t a1, int32_t a2 = 0, int32_t a4 = 0) {
    host.cmdArg0 = a0;
    host.cmdArg1 = a1;
    host.cmdArg2 = a2;
    host.cmdArg4 = a4;
    FxMainHandler(code);
  }

  // Dispatches this thread's messages for the given time.
  static void Pump(int32_t ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Runs at least once, so even 0 ms empties the queue; the sleep gives other threads time.
    do {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      Sleep(1);
    } while (std::chrono::steady_clock::now() < end);
  }
  // Pumps until the condition holds; false after the (generous) timeout.
  static bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before pumping, so one that already holds returns at once.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(2);
    }
    return true;
  }

  POINT Screen(int32_t x, int32_t y) const { return {origin.x + x, origin.y + y}; }
  void Mouse(UINT msg, int32_t x, int32_t y) {
    POINT p = Screen(x, y);
    KuvInjectMouse(msg, p.x, p.y, 0, 0);
  }
  void Click(int32_t x, int32_t y, UINT down = WM_LBUTTONDOWN) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(down, x, y);
    Mouse(down == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP, x, y);
    Pump(30);
  }
  // Left button down and held past the click time: the hold-drag has started when this returns.
  void Hold(int32_t x, int32_t y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y);
    // Only gValueEdit and gSliderDrag count here; a drag of the source slider is tracked in
    // gSourceDrag, so tests wait for that one themselves.
    ASSERT_TRUE(PumpUntil([] { return gValueEdit.active != 0 || gSliderDrag.active != 0; }, 5000));
  }

  int32_t Count(int32_t code) const {
    int32_t n = 0;
    for (const EditorRequest& r : requests) n += r.code == code;
    return n;
  }
  std::vector<int32_t> EditedValues(int32_t param) const {
    std::vector<int32_t> v;
    for (const EditorRequest& r : requests)
      if (r.code == FXREQ_PARAM_EDITED && r.args[3] == param) v.push_back(r.args[4]);
    return v;
  }

  // The editor's pixel at a client point.
  COLORREF Pixel(int32_t x, int32_t y) {
    HDC dc = GetDC(gEditorWindow);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(gEditorWindow, dc);
    return c;
  }

  HostRecord host;
  HWND requestWindow = nullptr;
  UINT message = 0;
  POINT origin = {0, 0};
  std::filesystem::path folder;
  std::vector<EditorRequest> requests;
  bool answerMessageBoxes = true;

 private:
  static LRESULT CALLBACK RequestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditorFixture* f = sCurrent;
    if (f != nullptr && msg == f->message) {
      EditorRequest r = {static_cast<int32_t>(wParam), static_cast<int32_t>(lParam), {}, GetCurrentThreadId()};
      // Reads eight consecutive int32_t values starting at reqArg0, so the order of these fields
      // in HostRecord matters.
      const int32_t* a = &f->host.reqArg0;
      for (int k = 0; k < 8; k++) r.args[k] = a[k];
      // Answers the box after the copy, so the recorded arguments still hold what the library
      // sent.
      if (r.code == FXREQ_MESSAGE_BOX) f->host.reqArg3 = 1;
      f->requests.push_back(r);
      return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  static inline EditorFixture* sCurrent = nullptr;
};
