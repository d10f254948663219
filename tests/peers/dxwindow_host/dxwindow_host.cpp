// kuv_dxwindow_host FOLDER STATE_FILE
//
// Starts the console's DirectX host on FOLDER (its classes registry and "DirectX_Filters"),
// creates an instance of "Test Gain" on input 5 of mixer 1, starts it and opens its property
// window through the dispatcher (FXCMD_OPEN_EDITOR). Every tenth of a second it runs a block of
// a tone through the instance and writes the state file whole: the window's and the page's
// place and size on the screen, the filter's gain, the level of the processed tone, and the
// messages shown.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ui/ui.h"
#include "fxhost/dirx_host.h"
#include "model/model.h"
#include "win32_com_testing.h"

namespace {

const char* gStatePath = nullptr;
std::string gMessages;
int32_t gChoice = -1, gSlot = -1;

int RecordMessage(const char* text, const char*, uint32_t, int) {
  gMessages += std::string("message ") + text + "\n";
  return IDOK;
}

double ProcessedLevel() {
  static std::vector<int32_t> block(FX_MAX_BUFFER_BYTES / 4);
  const int frames = 1024;
  for (int i = 0; i < frames; ++i) block[2 * i] = block[2 * i + 1] = static_cast<int32_t>(4000000 * std::sin(i * 0.05));
  gHostRecord->bufferBytes = frames * 8;
  ProcessFxBuffer(gChoice, gSlot, block.data());
  double sum = 0;
  for (int i = 0; i < 2 * frames; ++i) sum += static_cast<double>(block[i]) * block[i];
  return std::sqrt(sum / (2 * frames));
}

std::string Rect(const char* name, HWND w) {
  RECT r{0, 0, 0, 0};
  if (w != nullptr && IsWindowVisible(w)) GetWindowRect(w, &r);
  return std::string(name) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) + "\n";
}

void WriteState() {
  const DirXInstance& s = gDirXInstances[gSlot];
  std::string text = Rect("window", s.window) + Rect("page", s.window != nullptr ? GetWindow(s.window, GW_CHILD) : nullptr);
  uint8_t state[DIRX_STATE_LIMIT];
  float gain = -1;
  if (SaveFilterState(s.effectFilter, state) == 4) std::memcpy(&gain, state, 4);
  char line[96];
  std::snprintf(line, sizeof line, "gain %.4f\nlevel %.0f\n", gain, ProcessedLevel());
  text += line + gMessages;
  const std::string temp = std::string(gStatePath) + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  std::rename(temp.c_str(), gStatePath);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kuv_dxwindow_host FOLDER STATE_FILE\n");
    return 2;
  }
  gStatePath = argv[2];
  gShowMessageBoxHook = RecordMessage;
  KuvSetComFolder(argv[1]);
  gScreenWidth = 1280;
  gScreenHeight = 1024;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DirXPropertyPageWindowProc;
  wc.cbWndExtra = 8;
  wc.lpszClassName = DIRX_WINDOW_CLASS;
  RegisterClass(&wc);
  if (CreateHostRecord() != 0) return 1;
  gHostRecord->sampleRate = 48000;
  gHostRecord->maxBufferBytes = FX_MAX_BUFFER_BYTES;
  gHostRecord->channelsPerFrame = 2;
  gHostRecord->bytesPerSample = 4;
  gFxChoiceCount = 0;
  InitDirectXHost();
  for (int32_t c = 0; c < gFxChoiceCount; ++c)
    if (std::strcmp(gFxChoiceNames[c], "Test Gain") == 0) gChoice = c;
  if (gChoice < 0) return 1;
  gSlot = CreateFxInstance(1, gChoice, 4, 0);
  if (gSlot < 0) return 1;
  gHostRecord->cmdArg0 = gSlot;
  gHostRecord->cmdArg1 = 4;
  SendFxStart(gChoice);
  gCurrentMixer = 1;
  OpenFxEditor(gChoice, gSlot, 4, nullptr, 0);
  HWND timer = CreateWindowEx(0, DIRX_WINDOW_CLASS, "timer", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  SetTimer(timer, 1, 100, nullptr);
  MSG m;
  while (GetMessage(&m, nullptr, 0, 0) > 0) {
    if (m.message == WM_TIMER && m.hwnd == timer) {
      WriteState();
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  ReleaseDirectXHost();
  return 0;
}
