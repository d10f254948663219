// The touch contact model fed with outside bytes: raw 3M MicroTouch reports of any length and
// content, multitouch inputs of any id, flags and position, and poll ticks between them. Input:
// a sequence of operations, each one byte of kind then its bytes:
//   0 n report[n]   a 3M report of n bytes (n may be short of a whole report)
//   1 id(4) flags(1) x(4) y(4)   one multitouch input
//   2 t             t poll ticks
// Anything left over is fed as one last report.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "prefs/prefs.h"
#include "views/touch_input.h"
#include "views/views.h"

namespace {

bool gReady = false;
HWND gWindow = nullptr;
TOUCHINPUT gInput;

BOOL FuzzGetInfo(HTOUCHINPUT, UINT count, PTOUCHINPUT out, int) {
  if (count >= 1) out[0] = gInput;
  return TRUE;
}
BOOL FuzzClose(HTOUCHINPUT) { return TRUE; }
LRESULT FuzzWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

void Setup() {
  if (gReady) return;
  gReady = true;
  CreateCriticalSections();
  SetDefaultPreferences();
  gScreenWidth = 1680;
  gScreenHeight = 1050;
  WNDCLASS c{};
  c.lpfnWndProc = FuzzWndProc;
  c.lpszClassName = "KUV_TOUCHFUZZ";
  RegisterClass(&c);
  gWindow = CreateWindowEx(0, "KUV_TOUCHFUZZ", "", WS_POPUP | WS_VISIBLE, 0, 0, 1680, 1050, nullptr, nullptr, nullptr,
                           nullptr);
  gTouchSynthHook = [](DWORD, int32_t, int32_t) {};
  gGetTouchInputInfo = FuzzGetInfo;
  gCloseTouchInputHandle = FuzzClose;
}

void Drain() {
  MSG m;
  while (PeekMessage(&m, nullptr, WMU_TOUCH_DOWN, WMU_TOUCH_HOLD, PM_REMOVE)) {
  }
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  ResetTouchContacts();
  gWin8TouchActive = 1;
  size_t i = 0;
  while (i < size) {
    const uint8_t kind = data[i++] % 3;
    if (kind == 0 && i < size) {
      const size_t n = data[i++];
      const size_t take = n < size - i ? n : size - i;
      ProcessMicroTouchReport(data + i, take);
      i += take;
    } else if (kind == 1 && size - i >= 13) {
      gInput = TOUCHINPUT{};
      gInput.dwID = Le32(data + i);
      gInput.dwFlags = data[i + 4];
      gInput.x = static_cast<LONG>(Le32(data + i + 5));
      gInput.y = static_cast<LONG>(Le32(data + i + 9));
      i += 13;
      OnWmTouch(gWindow, MAKEWPARAM(1, 0), 0);
    } else if (kind == 2 && i < size) {
      for (int t = 0; t < data[i]; ++t) TouchPollStep();
      ++i;
    } else {
      ProcessMicroTouchReport(data + i, size - i);
      break;
    }
    if (gTouch.contactsDown < 0 || gTouch.contactsDown > TOUCH_CONTACTS) __builtin_trap();
  }
  Drain();
  gWin8TouchActive = 0;
  return 0;
}
