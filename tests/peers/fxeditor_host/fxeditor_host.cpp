// kuv_fxeditor_host LIBRARY STATE_FILE
//
// Loads a native plug-in through its four exports, creates one instance on channel 4, starts it,
// and opens its editor through FXCMD_OPEN_EDITOR with the editor placed at (100, 100). Every
// tenth of a second it runs a block of noise through the instance and writes the state file
// whole: the editor's place, the last value the editor offered for each parameter, and the
// level of the processed noise.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plugins/framework/fx_interface.h"
#include "win32.h"

namespace {

HostRecord gRecord;
UINT gRequest = 0;
std::map<int32_t, int32_t> gEdited;
const char* gStatePath = nullptr;
int32_t gInstance = -1;
FxProcessBufferFn gProcess = nullptr;
const char* gEditorClass = nullptr;

LRESULT CALLBACK RequestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == gRequest && gRequest != 0) {
    switch (static_cast<int32_t>(wParam)) {
      case FXREQ_PARAM_EDITED: gEdited[gRecord.reqArg3] = gRecord.reqArg4; break;
      case FXREQ_PLACE_WINDOW:
        *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(gRecord.reqCaption)) = 100;
        *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(gRecord.reqHint)) = 100;
        break;
      case FXREQ_MESSAGE_BOX: gRecord.reqArg3 = 1; break;
      default: break;
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The level of a fixed block of noise after the instance.
double ProcessedLevel() {
  static std::vector<int32_t> block(2048);
  uint32_t seed = 12345;
  for (int32_t& s : block) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int32_t>(seed >> 8) - (1 << 23);
  }
  double sum = 0;
  for (int round = 0; round < 4; round++) {
    gRecord.bufferBytes = static_cast<int32_t>(block.size() * 4);
    std::vector<int32_t> copy = block;
    gProcess(gInstance, copy.data());
    if (round == 3)
      for (int32_t s : copy) sum += static_cast<double>(s) * s;
  }
  return std::sqrt(sum / block.size());
}

void WriteState() {
  std::string text;
  HWND editor = FindWindow(gEditorClass, nullptr);
  RECT r = {0, 0, 0, 0};
  if (editor != nullptr) GetWindowRect(editor, &r);
  text += "editor " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
          " " + std::to_string(r.bottom - r.top) + "\n";
  for (const auto& [p, v] : gEdited) text += "param " + std::to_string(p) + " " + std::to_string(v) + "\n";
  char level[64];
  std::snprintf(level, sizeof level, "level %.0f\n", ProcessedLevel());
  text += level;
  std::string temp = std::string(gStatePath) + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::rename(temp.c_str(), gStatePath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kuv_fxeditor_host LIBRARY STATE_FILE\n");
    return 2;
  }
  gStatePath = argv[2];
  gEditorClass = std::strstr(argv[1], "Echo") != nullptr ? "FXECHO" : "FXEQ";
  HMODULE lib = LoadLibraryA(argv[1]);
  if (lib == nullptr) return 1;
  auto init = reinterpret_cast<FxInitProc>(reinterpret_cast<void*>(GetProcAddress(lib, FX_EXPORT_INIT)));
  auto main = reinterpret_cast<FxMainHandlerProc>(reinterpret_cast<void*>(GetProcAddress(lib, FX_EXPORT_MAIN_HANDLER)));
  gProcess = reinterpret_cast<FxProcessBufferFn>(reinterpret_cast<void*>(GetProcAddress(lib, FX_EXPORT_PROCESS_BUFFER)));
  if (init == nullptr || main == nullptr || gProcess == nullptr) return 1;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RequestProc;
  wc.lpszClassName = "KuvFxEditorHost";
  RegisterClass(&wc);
  HWND requests = CreateWindowEx(0, "KuvFxEditorHost", "fx host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
  gRequest = RegisterWindowMessage(FX_REQUEST_MESSAGE_NAME);
  std::memset(&gRecord, 0, sizeof gRecord);
  gRecord.requestWindow = reinterpret_cast<uintptr_t>(requests);
  gRecord.interfaceVersion = FX_INTERFACE_VERSION;
  gRecord.firstReturnChannel = 120;
  gRecord.firstOutputChannel = 126;
  gRecord.channelCount = 150;
  gRecord.sampleRate = 48000;
  gRecord.bitDepth = 24;
  gRecord.channelsPerFrame = 2;
  gRecord.bytesPerSample = 4;
  gRecord.maxBufferBytes = FX_MAX_BUFFER_BYTES;
  gRecord.ownerValid = 1;
  gRecord.paramRequests = 1;  // every edit is offered here, so the host sees each one
  if (init(&gRecord) != 0) return 1;
  gRecord.cmdArg0 = 4;
  gRecord.cmdArg1 = 4;
  main(FXCMD_CREATE);
  gInstance = gRecord.newInstance;
  if (gInstance < 0) return 1;
  gRecord.cmdArg0 = gInstance;
  gRecord.runMode = 1;
  main(FXCMD_START);
  gRecord.cmdArg0 = gInstance;
  gRecord.cmdArg1 = 4;
  main(FXCMD_OPEN_EDITOR);
  SetTimer(requests, 1, 100, nullptr);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == requests) {
      WriteState();
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  main(FXCMD_CLOSE);
  return 0;
}
