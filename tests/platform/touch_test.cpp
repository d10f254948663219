// Touch in the layer: XInput2 touch events as the X11 display translates them, routed to the
// window each touch began over as WM_TOUCH (hundredths of a pixel, ids, flags) and, for the first
// touch of a gesture, as touch-signed pointer input; "User32.dll" binding the touch entry points;
// SendInput; the 3M device read from a named pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "window_test_util.h"

int FeedXiTouchForTest(int phase, int detail, double rootX, double rootY);

namespace {

struct TouchFixture : ::testing::Test {
  RecordingClass cls{"TouchWin"};
  HWND registered = nullptr, plain = nullptr;
  void SetUp() override {
    registered = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    plain = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 600, 100, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RegisterTouchWindow(registered, 0));
    PumpAll();
    cls.Take();
  }
  void TearDown() override {
    DestroyWindow(registered);
    DestroyWindow(plain);
    PumpAll();
  }
  // The touch inputs of the WM_TOUCH messages waiting for a window, in order (handles closed).
  std::vector<TOUCHINPUT> TakeTouches(HWND hwnd) {
    std::vector<TOUCHINPUT> out;
    MSG m;
    while (PeekMessage(&m, hwnd, WM_TOUCH, WM_TOUCH, PM_REMOVE)) {
      TOUCHINPUT in[10];
      const UINT n = LOWORD(m.wParam);
      EXPECT_TRUE(GetTouchInputInfo((HTOUCHINPUT)m.lParam, n, in, sizeof(TOUCHINPUT)));
      out.insert(out.end(), in, in + n);
      EXPECT_TRUE(CloseTouchInputHandle((HTOUCHINPUT)m.lParam));
      EXPECT_FALSE(GetTouchInputInfo((HTOUCHINPUT)m.lParam, n, in, sizeof(TOUCHINPUT))) << "closed";
    }
    return out;
  }
  // Mouse messages waiting for a window with their extra information.
  std::vector<std::pair<UINT, ULONG_PTR>> TakeMouse(HWND hwnd) {
    std::vector<std::pair<UINT, ULONG_PTR>> out;
    MSG m;
    while (PeekMessage(&m, hwnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) out.push_back({m.message, (ULONG_PTR)GetMessageExtraInfo()});
    return out;
  }
};

TEST_F(TouchFixture, XInput2TouchEventsBecomeTouchInputsOfTheWindowTheTouchBeganOver) {
  // Begin, update, end of one touch; its positions in hundredths of a pixel, one id, the flags.
  ASSERT_TRUE(FeedXiTouchForTest(0, 41, 150.25, 220.5));
  ASSERT_TRUE(FeedXiTouchForTest(1, 41, 160.0, 230.75));
  // Slid off the window, the touch stays with it.
  ASSERT_TRUE(FeedXiTouchForTest(1, 41, 700.0, 230.0));
  ASSERT_TRUE(FeedXiTouchForTest(2, 41, 160.0, 230.0));
  std::vector<TOUCHINPUT> t = TakeTouches(registered);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].x, 15025);
  EXPECT_EQ(t[0].y, 22050);
  EXPECT_EQ(t[1].x, 16000);
  EXPECT_EQ(t[1].y, 23075);
  EXPECT_EQ(t[2].x, 70000);
  EXPECT_EQ(t[3].x, 16000);
  EXPECT_EQ(t[0].dwFlags, static_cast<DWORD>(TOUCHEVENTF_DOWN | TOUCHEVENTF_PRIMARY));
  EXPECT_EQ(t[1].dwFlags, static_cast<DWORD>(TOUCHEVENTF_MOVE | TOUCHEVENTF_PRIMARY));
  EXPECT_EQ(t[3].dwFlags, static_cast<DWORD>(TOUCHEVENTF_UP | TOUCHEVENTF_PRIMARY));
  EXPECT_NE(t[0].dwID, 0u);
  for (const TOUCHINPUT& in : t) EXPECT_EQ(in.dwID, t[0].dwID);
  EXPECT_TRUE(TakeTouches(plain).empty());
  // The first touch of the gesture worked the pointer, signed as touch input.
  std::vector<std::pair<UINT, ULONG_PTR>> mouse = TakeMouse(registered);
  ASSERT_FALSE(mouse.empty());
  bool down = false, up = false;
  for (auto& [msg, extra] : mouse) {
    EXPECT_EQ(extra & KUV_TOUCH_EXTRA_MASK, KUV_TOUCH_EXTRA_SIGNATURE) << msg;
    down |= msg == WM_LBUTTONDOWN;
    up |= msg == WM_LBUTTONUP;
  }
  EXPECT_TRUE(down && up);
  // Anything but a touch event, and a touch over no window, is not taken.
  EXPECT_FALSE(FeedXiTouchForTest(3, 42, 150, 150));
  EXPECT_FALSE(FeedXiTouchForTest(0, 43, 1000, 900));
  EXPECT_FALSE(FeedXiTouchForTest(1, 99, 150, 150)) << "an update of a touch never begun";
}

TEST_F(TouchFixture, TenTouchesAtOnceKeepTheirOwnIdsAndOnlyTheFirstIsPrimary) {
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(FeedXiTouchForTest(0, 200 + i, 110 + i * 30, 150));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(FeedXiTouchForTest(1, 200 + i, 110 + i * 30, 180));
  for (int i = 9; i >= 0; --i) ASSERT_TRUE(FeedXiTouchForTest(2, 200 + i, 110 + i * 30, 180));
  std::vector<TOUCHINPUT> t = TakeTouches(registered);
  ASSERT_EQ(t.size(), 30u);
  std::map<DWORD, int> ids;
  for (int i = 0; i < 10; ++i) {
    ids[t[i].dwID] = i;
    EXPECT_EQ(t[i].x, (110 + i * 30) * 100);
    EXPECT_EQ(t[10 + i].dwID, t[i].dwID) << "the update of touch " << i;
    EXPECT_EQ(t[10 + i].y, 18000);
    EXPECT_EQ((t[i].dwFlags & TOUCHEVENTF_PRIMARY) != 0, i == 0) << i;
  }
  EXPECT_EQ(ids.size(), 10u);
  // A touch over a window not registered moves the pointer there but makes no WM_TOUCH.
  TakeMouse(registered);
  ASSERT_TRUE(FeedXiTouchForTest(0, 300, 650, 150));
  ASSERT_TRUE(FeedXiTouchForTest(2, 300, 650, 150));
  EXPECT_TRUE(TakeTouches(plain).empty());
  EXPECT_EQ(TakeMouse(plain).size(), 4u);  // move, press, move, release
}

TEST_F(TouchFixture, DefaultProcessingClosesAnUnreadTouchInput) {
  ASSERT_TRUE(KuvInjectTouch(KUV_TOUCH_DOWN, 7, 200, 200));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, registered, WM_TOUCH, WM_TOUCH, PM_REMOVE));
  DefWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
  TOUCHINPUT in;
  EXPECT_FALSE(GetTouchInputInfo((HTOUCHINPUT)m.lParam, 1, &in, sizeof in));
  KuvInjectTouch(KUV_TOUCH_UP, 7, 200, 200);
  TakeTouches(registered);
  EXPECT_TRUE(UnregisterTouchWindow(registered));
  ASSERT_TRUE(KuvInjectTouch(KUV_TOUCH_DOWN, 8, 200, 200));
  KuvInjectTouch(KUV_TOUCH_UP, 8, 200, 200);
  EXPECT_TRUE(TakeTouches(registered).empty()) << "unregistered: no more WM_TOUCH";
}

TEST(TouchLibrary, User32BindsTheFiveTouchEntryPointsToTheLayersOwn) {
  HMODULE lib = LoadLibrary("User32.dll");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "RegisterTouchWindow")), reinterpret_cast<void*>(&RegisterTouchWindow));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "UnregisterTouchWindow")), reinterpret_cast<void*>(&UnregisterTouchWindow));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "GetTouchInputInfo")), reinterpret_cast<void*>(&GetTouchInputInfo));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "CloseTouchInputHandle")), reinterpret_cast<void*>(&CloseTouchInputHandle));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(lib, "SetGestureConfig")), reinterpret_cast<void*>(&SetGestureConfig));
  EXPECT_EQ(GetProcAddress(lib, "MessageBoxW"), nullptr);
  EXPECT_EQ(LoadLibrary("user32.DLL"), lib) << "the same library, one more reference";
  EXPECT_TRUE(FreeLibrary(lib));
  EXPECT_TRUE(FreeLibrary(lib));
}

TEST(TouchSendInput, AbsoluteInputLandsOnThePixelItWasComputedFrom) {
  RecordingClass cls{"SendInputWin"};
  const int w = GetSystemMetrics(SM_CXSCREEN);
  HWND hwnd = CreateWindowEx(0, cls.name(), "", WS_POPUP | WS_VISIBLE, 0, 0, w, 200, nullptr, nullptr, nullptr, nullptr);
  for (int x : {1, 840, w - 1}) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = x * 65535 / w;
    in.mi.dy = 100 * 65535 / GetSystemMetrics(SM_CYSCREEN);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    EXPECT_EQ(SendInput(1, &in, sizeof in), 1u);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, 100);
  }
  // A button without a move acts where the pointer is.
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_RIGHTUP;
  EXPECT_EQ(SendInput(2, click, sizeof(INPUT)), 2u);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, w - 1);
  DestroyWindow(hwnd);
  PumpAll();
}

TEST(TouchDevice, TheDeviceNameOpensTheConfiguredPipeAndReadsOneReportOrNothing) {
  const std::string fifo = (std::filesystem::temp_directory_path() / ("kuv_touchdev_" + std::to_string(getpid()))).string();
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  unsetenv("KUV_TOUCH_DEVICE");
  EXPECT_EQ(CreateFile(KUV_MICROTOUCH_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE) << "no device without the setting";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  setenv("KUV_TOUCH_DEVICE", fifo.c_str(), 1);
  HANDLE h = CreateFile(KUV_MICROTOUCH_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  uint8_t buf[256];
  DWORD got = 99;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 0u) << "no writer: no data, never a block";
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  uint8_t two[122];
  for (int i = 0; i < 122; ++i) two[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(write(writer, two, sizeof two), 122);
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 61u) << "one report per read";
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 61u);
  EXPECT_EQ(buf[0], 61);
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 0u);
  // The report switch is answered here; other codes are refused.
  DWORD on = 1, out = 0, returned = 0;
  EXPECT_TRUE(DeviceIoControl(h, KUV_MICROTOUCH_IOCTL_REPORTS, &on, 4, &out, 4, &returned, nullptr));
  EXPECT_EQ(returned, 4u);
  EXPECT_FALSE(DeviceIoControl(h, 0x1234, &on, 4, &out, 4, &returned, nullptr));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &got, nullptr)) << "a closed handle fails harmlessly";
  close(writer);
  std::filesystem::remove(fifo);
  unsetenv("KUV_TOUCH_DEVICE");
}

}  // namespace
