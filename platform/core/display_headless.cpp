// The headless display: a fixed screen (KUV_SCREEN=WxH, else 1920 x 1080) and no output.
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/display_backend.h"

namespace kuv::core {

// Provides a display that has one monitor and shows nothing, and picks the backend for the whole
// core. Display makes the choice once, through ChooseDisplay, and returns the stored pointer from
// then on. The screen size is read from the environment at first need and then kept, and the work
// area equals the full monitor.
static void HeadlessScreen(int* width, int* height) {
  static int w = 0, h = 0;
  if (w == 0) {
    int cw = 1920, ch = 1080;
    const char* env = std::getenv("KUV_SCREEN");
    int ew, eh;
    char tail;
    // The extra %c catches trailing text: "800x600" converts two items and passes, "800x600px"
    // converts three and is ignored.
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
    "headless", HeadlessMonitorCount, HeadlessMonitorRect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

static std::atomic<const DisplayBackend*> gDisplay{nullptr};

const DisplayBackend* HeadlessDisplay() { return &kHeadless; }

void SetDisplayBackend(const DisplayBackend* backend) { gDisplay = backend; }

static const DisplayBackend* ChooseDisplay() {
  const char* forced = std::getenv("KUV_DISPLAY");
  if (forced && std::strcmp(forced, "headless") == 0) return &kHeadless;
  // Any other KUV_DISPLAY value also means headless, even when DISPLAY is set.
  bool wantX11 = (forced && std::strcmp(forced, "x11") == 0) || (!forced && std::getenv("DISPLAY"));
  if (!wantX11) return &kHeadless;
  if (const DisplayBackend* x = X11Display()) return x;
  std::fprintf(stderr, "kuv: no X display could be opened; running headless\n");
  return &kHeadless;
}

const DisplayBackend& Display() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A backend set before the first call is kept.
    if (!gDisplay.load()) gDisplay = ChooseDisplay();
  });
  return *gDisplay.load();
}

}  // namespace kuv::core
