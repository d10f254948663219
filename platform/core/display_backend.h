// The display backend: what the window core tells a display about its windows, and the screen
// facts it asks of it. The headless backend answers from settings; a real display (X11) shows
// the windows and feeds its input back through KuvInjectMouse / KuvInjectKey.
// Plain types only, so that backend sources need not include the Win32-shaped headers.
#pragma once

#include <cstdint>

namespace kuv::core {

struct BackendRect {
  int left;
  int top;
  int right;
  int bottom;
};

// What changed about a window (flags of DisplayBackend::windowChanged).
constexpr unsigned WCH_MOVED = 0x01;   // position on the screen
constexpr unsigned WCH_SIZED = 0x02;   // size (the surface is resized before this is told)
constexpr unsigned WCH_SHOWN = 0x04;   // became visible
constexpr unsigned WCH_HIDDEN = 0x08;  // became hidden
constexpr unsigned WCH_ZORDER = 0x10;  // place in the stacking order
constexpr unsigned WCH_TEXT = 0x20;    // caption text
constexpr unsigned WCH_FRAME = 0x40;   // style, frame or activation look

struct BackendWindowInfo {
  uint32_t id;                 // the window handle's value
  uint32_t parentId;           // 0 for a top-level window
  uint32_t ownerId;            // 0 when not owned
  BackendRect window;          // window rectangle, screen coordinates
  BackendRect client;          // client rectangle, screen coordinates
  uint32_t style;              // WS_ bits
  uint32_t exStyle;            // WS_EX_ bits
  bool visible;                // the window and all its ancestors are visible
  bool active;                 // it is the active window
  void* surface;               // the pixel surface attached by the drawing layer, or null
};

struct DisplayBackend {
  const char* name;
  // Screen facts.
  int (*monitorCount)();
  bool (*monitorRect)(int index, BackendRect* monitor, BackendRect* workArea);
  // Window notifications; the core calls them without holding its own lock.
  void (*windowCreated)(uint32_t id);
  void (*windowDestroyed)(uint32_t id);
  void (*windowChanged)(uint32_t id, unsigned what);
  void (*windowInvalidated)(uint32_t id, const BackendRect* clientRect);
  // The layer moved the cursor (SetCursorPos, clipping).
  void (*cursorMoved)(int x, int y);
  // The program set another cursor (SetCursor).
  void (*cursorChanged)();
  // Brings the screen up to date with the windows and their surfaces; false on timeout.
  bool (*flush)(unsigned timeoutMs);
};

// The display in use; chosen on first use: KUV_DISPLAY=headless|x11 forces one, otherwise X11
// when DISPLAY is set and the server answers, else headless.
const DisplayBackend& Display();
void SetDisplayBackend(const DisplayBackend* backend);
const DisplayBackend* HeadlessDisplay();
// The X11 display (opened on first call); null when no server answers.
const DisplayBackend* X11Display();

// What the backend may ask of the core about a window; false for an unknown id.
bool GetBackendWindowInfo(uint32_t id, BackendWindowInfo* info);

}  // namespace kuv::core
