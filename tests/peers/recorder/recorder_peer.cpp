// A peer process for the tests: the plain inter-process peer ("echo", "hang") and the recorder
// program of the recorder link ("link"). It uses the platform layer only, as a separate program.
//
//   kuv_recorder_peer echo MAPPING   answers "KuvIpcTest" in a window whose handle it writes
//   kuv_recorder_peer hang MAPPING   writes its window handle, then never serves its queue
//   kuv_recorder_peer link CONSOLE-HWND SCRIPT-MAPPING   the recorder (see RunRecorder)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32.h"

namespace {

// ============================================================================================
// Inter-process peer
// ============================================================================================
// The test's mapping: word 0 the peer's window, word 1 the test's window, bytes 64.. a text.
volatile uint32_t* gShared = nullptr;
UINT gTestMessage = 0;

LRESULT CALLBACK EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == gTestMessage && gTestMessage != 0) {
    switch (wParam) {
      case 1: return lParam * 2;
      case 2: return SendMessage((HWND)(uintptr_t)gShared[1], gTestMessage, 5, lParam) + 1;
      case 3: PostQuitMessage(0); return 7;
      default: return -1;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char* cls, WNDPROC proc) {
  WNDCLASS wc = {};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClass(&wc);
  return CreateWindow(cls, "peer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

int RunIpcPeer(const char* mapping, bool hang) {
  HANDLE h = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, mapping);
  if (!h) return 3;
  gShared = static_cast<volatile uint32_t*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!gShared) return 4;
  gTestMessage = RegisterWindowMessage("KuvIpcTest");
  HWND w = MakeWindow("KuvIpcPeer", EchoProc);
  strcpy((char*)gShared + 64, "written by the peer");
  gShared[0] = (uint32_t)(uintptr_t)w;
  if (hang) {
    for (int i = 0; i < 300; ++i) Sleep(100);  // never serves; ends by itself after 30 s
    return 0;
  }
  SetTimer(nullptr, 0, 30000, nullptr);  // an abandoned peer ends by itself
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER) break;
    DispatchMessage(&m);
  }
  Sleep(200);  // the answer to the quitting message is still on its way out
  UnmapViewOfFile((void*)gShared);
  CloseHandle(h);
  return 0;
}

}  // namespace

int RunRecorder(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "echo") == 0) return RunIpcPeer(argv[2], false);
  if (argc >= 3 && strcmp(argv[1], "hang") == 0) return RunIpcPeer(argv[2], true);
  if (argc >= 2 && strcmp(argv[1], "link") == 0) return RunRecorder(argc, argv);
  return 2;
}

int RunRecorder(int, char**) { return 2; }
