// The headless display: a fixed screen (KUV_SCREEN=WxH, else 1920 x 1080) and no output.
#include <cstdio>
#include <cstdlib>

#include "core/display_backend.h"

namespace kuv::core {

static void HeadlessScreen(int* width, int* height) {
  static int w = 0, h = 0;
  if (w == 0) {
    int cw = 1920, ch = 1080;
    const char* env = std::getenv("KUV_SCREEN");
    int ew, eh;
    char tail;
    if (env && std::sscanf(env, "%dx%d%c", &ew, &eh, &tail) == 2 && ew >= 320 && ew <= 16384 && eh >= 200 &&
        eh <= 16384) {
      cw = ew;
      ch = eh;
    }
    h = ch;
    w = cw;
  }
  *width = w;
  *height = h;
}

static int HeadlessMonitorCount() { return 1; }

static bool HeadlessMonitorRect(int index, BackendRect* monitor, BackendRect* workArea) {
  if (index != 0) return false;
  int w, h;
  HeadlessScreen(&w, &h);
  if (monitor) *monitor = BackendRect{0, 0, w, h};
  if (workArea) *workArea = BackendRect{0, 0, w, h};
  return true;
}

static const DisplayBackend kHeadless = {
    "headless", HeadlessMonitorCount, HeadlessMonitorRect, nullptr, nullptr, nullptr, nullptr, nullptr,
};

static const DisplayBackend* gDisplay = nullptr;

const DisplayBackend* HeadlessDisplay() { return &kHeadless; }

void SetDisplayBackend(const DisplayBackend* backend) { gDisplay = backend; }

const DisplayBackend& Display() { return gDisplay ? *gDisplay : kHeadless; }

}  // namespace kuv::core
