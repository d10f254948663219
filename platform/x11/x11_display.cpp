// The X11 display: each visible top-level window is an X window at its absolute position
// showing its surface, named from its window text. Under a window manager the program's own
// windows are managed (no decorations: the program draws its title bars; placed where the
// program says; the manager's close request becomes WM_CLOSE), while menus, popups and drag
// feedback (tool windows) stay override-redirect; without one every window is
// override-redirect. One thread owns the connection: it reads X events and turns them into
// injected input, follows the window changes the core reports, and presents what was drawn into
// the surfaces (changed areas, polled every few milliseconds while windows are shown). Other
// threads only record what changed and wake it.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/display_backend.h"
#include "x11/x11_bridge.h"
#include "x11/x11_display.h"

namespace kuv::x11 {

namespace {

using core::BackendRect;

// Window-style bits the backend looks at (values as the layer defines them).
constexpr uint32_t kStyleMinimize = 0x20000000u;
constexpr uint32_t kExStyleToolWindow = 0x00000080u;  // menus, popups, drag feedback
constexpr uint32_t kExStyleNoActivate = 0x08000000u;

// Extra change bits next to the core's WCH_ flags.
constexpr unsigned P_DESTROYED = 0x1000;

constexpr int kPresentIntervalMs = 10;

struct XWin {
  ::Window xid = 0;
  bool mapped = false;
  bool managed = false;  // a window manager places and stacks it
  std::string text;      // the name last given to the server
  BackendRect rect{0, 0, 0, 0};
  BackendRect exposed{0, 0, 0, 0};
};

struct Task {
  std::function<void()> run;
  bool done = false;
};

struct State {
  // Fixed after start.
  Display* dpy = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 24;
  bool directFormat = false;  // 32-bit pixels 0x00RRGGBB in the server's byte order
  GC gc = nullptr;
  int wake[2] = {-1, -1};
  int xiOpcode = -1;  // XInput 2.2 (touch events): its major opcode, -1 without it
  Atom netWmName = 0, utf8String = 0, wmProtocols = 0, wmDeleteWindow = 0, motifWmHints = 0, wmCheck = 0;
  std::vector<BackendRect> monitors, workAreas;

  // Guarded by lock.
  std::mutex lock;
  std::condition_variable done;
  std::map<uint32_t, unsigned> pending;
  bool restack = false;
  bool cursorDirty = false;
  bool warp = false;
  int warpX = 0, warpY = 0;
  uint64_t flushWanted = 0, flushDone = 0;
  std::deque<std::shared_ptr<Task>> tasks;
  bool stopping = false;  // the process is exiting
  bool stopped = false;

  // The X thread's own.
  std::map<uint32_t, XWin> windows;
  uint32_t grabbed = 0;
  uint32_t focused = 0;
  bool focusDropped = false;  // the focused X window was unmapped here: the focus fell to the root
  bool appActive = true;
  bool checkFocus = false;
  uintptr_t cursorHandle = 0;
  Cursor cursor = 0;
  std::map<uintptr_t, Cursor> cursorCache;
};

State* gX = nullptr;

void Wake() {
  char c = 1;
  ssize_t n = write(gX->wake[1], &c, 1);
  (void)n;
}

void Note(uint32_t id, unsigned what) {
  {
    std::lock_guard<std::mutex> g(gX->lock);
    gX->pending[id] |= what;
    if (what & (core::WCH_SHOWN | core::WCH_HIDDEN | core::WCH_ZORDER | P_DESTROYED)) gX->restack = true;
  }
  Wake();
}

int IgnoreErrors(Display*, XErrorEvent* e) {
  // Windows may vanish between a request and its processing; nothing here is fatal.
  std::fprintf(stderr, "kuv: X error %d (request %d)\n", e->error_code, e->request_code);
  return 0;
}

XWin* FindX(::Window xid, uint32_t* id) {
  for (auto& [k, w] : gX->windows) {
    if (w.xid == xid) {
      if (id) *id = k;
      return &w;
    }
  }
  return nullptr;
}

BackendRect Union(const BackendRect& a, const BackendRect& b) {
  if (a.left >= a.right || a.top >= a.bottom) return b;
  if (b.left >= b.right || b.top >= b.bottom) return a;
  return BackendRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

// ---- Cursors ----

unsigned FontCursorOf(int stockId) {
  switch (stockId) {
    case 32513: return XC_xterm;
    case 32514: case 32650: return XC_watch;
    case 32515: return XC_crosshair;
    case 32516: return XC_center_ptr;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    default: return XC_left_ptr;
  }
}

// A two-colour X cursor from an ARGB image: opaque dark pixels black, opaque light ones white.
Cursor ImageCursor(const PointerImage& s) {
  if (s.width <= 0 || s.height <= 0 || s.width > 256 || s.height > 256 ||
      s.pixels.size() < (size_t)s.width * s.height) {
    return XCreateFontCursor(gX->dpy, XC_left_ptr);
  }
  int stride = (s.width + 7) / 8;
  std::vector<char> src((size_t)stride * s.height, 0), mask((size_t)stride * s.height, 0);
  for (int y = 0; y < s.height; y++) {
    for (int x = 0; x < s.width; x++) {
      uint32_t p = s.pixels[(size_t)y * s.width + x];
      if ((p >> 24) < 128) continue;
      int lum = (int)((p >> 16) & 0xFF) * 3 + (int)((p >> 8) & 0xFF) * 6 + (int)(p & 0xFF);
      mask[(size_t)y * stride + x / 8] |= (char)(1 << (x % 8));
      if (lum < 128 * 10) src[(size_t)y * stride + x / 8] |= (char)(1 << (x % 8));
    }
  }
  Pixmap sp = XCreateBitmapFromData(gX->dpy, gX->root, src.data(), s.width, s.height);
  Pixmap mp = XCreateBitmapFromData(gX->dpy, gX->root, mask.data(), s.width, s.height);
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  black.flags = white.flags = DoRed | DoGreen | DoBlue;
  Cursor c = XCreatePixmapCursor(gX->dpy, sp, mp, &black, &white, std::clamp(s.hotX, 0, s.width - 1),
                                 std::clamp(s.hotY, 0, s.height - 1));
  XFreePixmap(gX->dpy, sp);
  XFreePixmap(gX->dpy, mp);
  return c;
}

void UpdateCursor() {
  PointerImage shape{};
  Cursor c = 0;
  if (CurrentCursor(&shape)) {
    auto it = gX->cursorCache.find(shape.handle);
    if (it != gX->cursorCache.end() && shape.stockId) {
      c = it->second;
    } else {
      if (it != gX->cursorCache.end()) XFreeCursor(gX->dpy, it->second);
      c = shape.stockId ? XCreateFontCursor(gX->dpy, FontCursorOf(shape.stockId)) : ImageCursor(shape);
      gX->cursorCache[shape.handle] = c;
    }
  }
  gX->cursor = c;
  for (auto& [id, w] : gX->windows) {
    if (!w.xid) continue;
    if (c) XDefineCursor(gX->dpy, w.xid, c);
    else XUndefineCursor(gX->dpy, w.xid);
  }
}

// ---- Windows ----

// A window manager that follows the desktop conventions says so on the root window.
bool WindowManagerRunning() {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  ::Window check = 0;
  if (XGetWindowProperty(gX->dpy, gX->root, gX->wmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    check = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  XWindowAttributes a;
  return check != 0 && XGetWindowAttributes(gX->dpy, check, &a);
}

// The window text as WM_NAME (Latin-1) and _NET_WM_NAME (UTF-8).
void NameX(XWin& xw, const std::string& text) {
  if (xw.text == text) return;
  xw.text = text;
  std::string utf8;
  for (unsigned char c : text) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  XChangeProperty(gX->dpy, xw.xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), (int)text.size());
  XChangeProperty(gX->dpy, xw.xid, gX->netWmName, gX->utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), (int)utf8.size());
}

// What a window manager needs of a managed window: no decorations, the program's own position
// and size, and the close request as a message rather than a kill.
void ManageX(XWin& xw, const BackendRect& r) {
  struct {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
  } motif{2, 0, 0, 0, 0};  // flags: decorations given; none
  XChangeProperty(gX->dpy, xw.xid, gX->motifWmHints, gX->motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  XSizeHints* hints = XAllocSizeHints();
  if (hints) {
    hints->flags = USPosition | PPosition | USSize | PSize;
    hints->x = r.left;
    hints->y = r.top;
    hints->width = r.right - r.left;
    hints->height = r.bottom - r.top;
    XSetWMNormalHints(gX->dpy, xw.xid, hints);
    XFree(hints);
  }
  Atom protocols[] = {gX->wmDeleteWindow};
  XSetWMProtocols(gX->dpy, xw.xid, protocols, 1);
}

void DestroyX(uint32_t id) {
  auto it = gX->windows.find(id);
  if (it == gX->windows.end()) return;
  if (it->second.xid) XDestroyWindow(gX->dpy, it->second.xid);
  if (gX->grabbed == id) {
    XUngrabPointer(gX->dpy, CurrentTime);
    gX->grabbed = 0;
  }
  if (gX->focused == id) {
    gX->focused = 0;
    gX->focusDropped = true;
  }
  gX->windows.erase(it);
}

// Touches over every window of the program come as XInput2 touch events, so that the server
// emulates no pointer input from them: the layer routes each touch to the window it began over
// (WM_TOUCH for windows registered for touch) and moves the pointer with the first touch of a
// gesture itself, signed as touch input.
void SelectTouches(::Window xid) {
  if (gX->xiOpcode < 0) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_TouchBegin);
  XISetMask(bits, XI_TouchUpdate);
  XISetMask(bits, XI_TouchEnd);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(gX->dpy, xid, &mask, 1);
}

void Reconcile(uint32_t id, unsigned what) {
  core::BackendWindowInfo info;
  if ((what & P_DESTROYED) || !core::GetBackendWindowInfo(id, &info)) {
    DestroyX(id);
    return;
  }
  if (info.parentId) {  // a child shows through its top-level window's surface
    DestroyX(id);
    return;
  }
  BackendRect r = info.window;
  int w = r.right - r.left, h = r.bottom - r.top;
  bool show = info.visible && !(info.style & kStyleMinimize) && w > 0 && h > 0;
  auto it = gX->windows.find(id);
  if (!show) {
    if (it != gX->windows.end() && it->second.mapped) {
      XUnmapWindow(gX->dpy, it->second.xid);
      it->second.mapped = false;
      if (gX->focused == id) {
        gX->focused = 0;
        gX->focusDropped = true;
      }
    }
    return;
  }
  XWin& xw = gX->windows[id];
  if (!xw.xid) {
    xw.managed = !(info.exStyle & (kExStyleToolWindow | kExStyleNoActivate)) && WindowManagerRunning();
    XSetWindowAttributes a{};
    a.override_redirect = xw.managed ? False : True;
    a.background_pixmap = None;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    xw.xid = XCreateWindow(gX->dpy, gX->root, r.left, r.top, (unsigned)w, (unsigned)h, 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixmap, &a);
    SelectTouches(xw.xid);
    XClassHint hint{const_cast<char*>("kuv64"), const_cast<char*>("KUV64")};
    XSetClassHint(gX->dpy, xw.xid, &hint);
    if (xw.managed) ManageX(xw, r);
    if (gX->cursor) XDefineCursor(gX->dpy, xw.xid, gX->cursor);
    xw.rect = r;
    NameX(xw, WindowTextOf(id));
  } else if (r.left != xw.rect.left || r.top != xw.rect.top || r.right != xw.rect.right ||
             r.bottom != xw.rect.bottom) {
    XMoveResizeWindow(gX->dpy, xw.xid, r.left, r.top, (unsigned)w, (unsigned)h);
    xw.rect = r;
  }
  if ((what & core::WCH_TEXT) || !xw.mapped) NameX(xw, WindowTextOf(id));
  if (!xw.mapped) {
    XMapWindow(gX->dpy, xw.xid);
    xw.mapped = true;
    xw.exposed = BackendRect{0, 0, w, h};  // everything, whatever was presented before
    gX->restack = true;
  }
}

// The program's stacking order on the server. A window manager stacks the managed windows (a
// reparenting one makes them children of its frames, which restacking among the program's own
// windows would not reach): the topmost of them is only asked to be raised.
void Restack() {
  std::vector<::Window> order;
  ::Window topManaged = 0;
  for (uint32_t id : TopLevelOrder()) {
    auto it = gX->windows.find(id);
    if (it == gX->windows.end() || !it->second.mapped) continue;
    if (!it->second.managed) order.push_back(it->second.xid);
    else if (!topManaged) topManaged = it->second.xid;
  }
  if (topManaged) XRaiseWindow(gX->dpy, topManaged);
  if (order.empty()) return;
  XRaiseWindow(gX->dpy, order[0]);
  XRestackWindows(gX->dpy, order.data(), (int)order.size());
}

void FollowActivationAndCapture() {
  uint32_t active = ActiveWindow();
  if (gX->appActive && active != gX->focused) {
    auto it = gX->windows.find(active);
    if (it != gX->windows.end() && it->second.mapped) {
      XSetInputFocus(gX->dpy, it->second.xid, RevertToParent, CurrentTime);
      gX->focused = active;
      gX->focusDropped = false;
    }
  }
  // Capture without a pressed button needs a grab to keep getting the pointer outside the
  // window (a pressed button grabs implicitly).
  uint32_t capture = CaptureTopLevel();
  if (capture != gX->grabbed) {
    if (gX->grabbed) XUngrabPointer(gX->dpy, CurrentTime);
    gX->grabbed = 0;
    auto it = gX->windows.find(capture);
    if (capture && it != gX->windows.end() && it->second.mapped) {
      unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
      if (XGrabPointer(gX->dpy, it->second.xid, False, mask, GrabModeAsync, GrabModeAsync, None, None,
                       CurrentTime) == GrabSuccess) {
        gX->grabbed = capture;
      }
    }
  }
}

// ---- Presenting ----

void PutPixels(::Window xid, const std::vector<uint32_t>& px, const BackendRect& r) {
  int w = r.right - r.left, h = r.bottom - r.top;
  if (gX->directFormat) {
    XImage* img = XCreateImage(gX->dpy, gX->visual, (unsigned)gX->depth, ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<uint32_t*>(px.data())), (unsigned)w,
                               (unsigned)h, 32, w * 4);
    if (!img) return;
    XPutImage(gX->dpy, xid, gX->gc, img, 0, 0, r.left, r.top, (unsigned)w, (unsigned)h);
    img->data = nullptr;  // the pixels belong to the caller
    XDestroyImage(img);
    return;
  }
  // Another visual: let Xlib convert pixel by pixel.
  XImage* img = XCreateImage(gX->dpy, gX->visual, (unsigned)gX->depth, ZPixmap, 0, nullptr, (unsigned)w,
                             (unsigned)h, 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(calloc((size_t)img->bytes_per_line, (size_t)h));
  unsigned long rm = gX->visual->red_mask, gm = gX->visual->green_mask, bm = gX->visual->blue_mask;
  auto scale = [](uint32_t v, unsigned long mask) -> unsigned long {
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long max = mask >> shift;
    return ((v * max + 127) / 255) << shift;
  };
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint32_t p = px[(size_t)y * w + x];
      XPutPixel(img, x, y, scale((p >> 16) & 0xFF, rm) | scale((p >> 8) & 0xFF, gm) | scale(p & 0xFF, bm));
    }
  }
  XPutImage(gX->dpy, xid, gX->gc, img, 0, 0, r.left, r.top, (unsigned)w, (unsigned)h);
  XDestroyImage(img);
}

bool PresentAll() {
  bool any = false;
  std::vector<uint32_t> px;
  for (auto& [id, w] : gX->windows) {
    if (!w.mapped) continue;
    any = true;
    BackendRect r;
    if (TakeDirtyPixels(id, &w.exposed, px, &r)) PutPixels(w.xid, px, r);
    w.exposed = BackendRect{0, 0, 0, 0};
  }
  return any;
}

// ---- Events ----

// An XInput2 touch event as touch input of the layer: begin, update and end become a touch's
// down, move and up at its root position, the touch id (detail) naming the touch. False for any
// other event.
bool TouchOfXiEvent(int evtype, const void* data) {
  if (data == nullptr) return false;
  const auto* ev = static_cast<const XIDeviceEvent*>(data);
  TouchKind kind;
  switch (evtype) {
    case XI_TouchBegin: kind = TOUCH_BEGIN; break;
    case XI_TouchUpdate: kind = TOUCH_UPDATE; break;
    case XI_TouchEnd: kind = TOUCH_END; break;
    default: return false;
  }
  return InjectTouch(kind, static_cast<uint32_t>(ev->detail), ev->root_x, ev->root_y);
}

void HandleEvent(XEvent& e) {
  if (e.type == GenericEvent && e.xcookie.extension == gX->xiOpcode) {
    if (XGetEventData(gX->dpy, &e.xcookie)) {
      TouchOfXiEvent(e.xcookie.evtype, e.xcookie.data);
      XFreeEventData(gX->dpy, &e.xcookie);
    }
    return;
  }
  switch (e.type) {
    case Expose: {
      if (XWin* w = FindX(e.xexpose.window, nullptr)) {
        w->exposed = Union(w->exposed, BackendRect{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                                   e.xexpose.y + e.xexpose.height});
      }
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      bool down = e.type == ButtonPress;
      int x = e.xbutton.x_root, y = e.xbutton.y_root;
      switch (e.xbutton.button) {
        case Button1: InjectMouse(down ? PTR_LEFT_DOWN : PTR_LEFT_UP, x, y, 0); break;
        case Button2: InjectMouse(down ? PTR_MIDDLE_DOWN : PTR_MIDDLE_UP, x, y, 0); break;
        case Button3: InjectMouse(down ? PTR_RIGHT_DOWN : PTR_RIGHT_UP, x, y, 0); break;
        case Button4: if (down) InjectMouse(PTR_WHEEL, x, y, 120); break;
        case Button5: if (down) InjectMouse(PTR_WHEEL, x, y, -120); break;
      }
      break;
    }
    case MotionNotify: {
      XEvent next;  // only the latest position matters
      while (XCheckTypedEvent(gX->dpy, MotionNotify, &next)) e = next;
      int x = e.xmotion.x_root, y = e.xmotion.y_root;
      InjectMouse(PTR_MOVE, x, y, 0);
      BackendRect clip;
      if (CursorClip(&clip)) {
        int cx = std::clamp(x, clip.left, std::max(clip.left, clip.right - 1));
        int cy = std::clamp(y, clip.top, std::max(clip.top, clip.bottom - 1));
        if (cx != x || cy != y) XWarpPointer(gX->dpy, None, gX->root, 0, 0, 0, 0, cx, cy);
      }
      break;
    }
    case KeyPress:
    case KeyRelease: {
      KeySym ks = XLookupKeysym(&e.xkey, 0);
      if (unsigned vk = VirtualKeyOfKeysym(ks)) InjectKey(vk, e.type == KeyPress);
      break;
    }
    case ClientMessage: {
      uint32_t id = 0;
      if (e.xclient.message_type == gX->wmProtocols && e.xclient.format == 32 &&
          static_cast<Atom>(e.xclient.data.l[0]) == gX->wmDeleteWindow && FindX(e.xclient.window, &id))
        RequestClose(id);
      break;
    }
    case FocusIn:
      if (e.xfocus.mode == NotifyNormal && FindX(e.xfocus.window, nullptr) && !gX->appActive) {
        gX->appActive = true;
        SetAppActive(true);
      }
      break;
    case FocusOut:
      if (e.xfocus.detail != NotifyInferior) gX->checkFocus = true;
      break;
  }
}

void CheckFocus() {
  if (!gX->checkFocus) return;
  gX->checkFocus = false;
  ::Window fw = 0;
  int revert;
  XGetInputFocus(gX->dpy, &fw, &revert);
  // Focus on nobody after this program unmapped its focused window is its own doing (the
  // server reverts the focus to the root), not another program taking the foreground: the
  // window the layer activates next gets the focus.
  bool nobody = fw == None || fw == PointerRoot || fw == gX->root;
  if (nobody && gX->focusDropped) return;
  if (!FindX(fw, nullptr) && gX->appActive) {
    gX->appActive = false;
    gX->focused = 0;
    SetAppActive(false);
  }
}

void Loop() {
  int fd = ConnectionNumber(gX->dpy);
  for (;;) {
    {
      std::lock_guard<std::mutex> g(gX->lock);
      if (gX->stopping) {
        gX->stopped = true;
        gX->done.notify_all();
        return;
      }
    }
    while (XPending(gX->dpy)) {
      XEvent e;
      XNextEvent(gX->dpy, &e);
      HandleEvent(e);
    }
    CheckFocus();
    std::map<uint32_t, unsigned> pending;
    std::deque<std::shared_ptr<Task>> tasks;
    bool restack, cursorDirty, warp;
    int warpX, warpY;
    uint64_t flushWanted, flushDone;
    {
      std::lock_guard<std::mutex> g(gX->lock);
      pending.swap(gX->pending);
      tasks.swap(gX->tasks);
      restack = gX->restack;
      cursorDirty = gX->cursorDirty;
      warp = gX->warp;
      warpX = gX->warpX;
      warpY = gX->warpY;
      flushWanted = gX->flushWanted;
      flushDone = gX->flushDone;
      gX->restack = gX->cursorDirty = gX->warp = false;
    }
    for (auto& [id, what] : pending) Reconcile(id, what);
    if (restack) Restack();
    if (cursorDirty) UpdateCursor();
    if (warp) XWarpPointer(gX->dpy, None, gX->root, 0, 0, 0, 0, warpX, warpY);
    FollowActivationAndCapture();
    for (auto& t : tasks) t->run();
    bool shown = PresentAll();
    if (!tasks.empty() || flushWanted) XSync(gX->dpy, False);
    else XFlush(gX->dpy);
    if (flushWanted != flushDone) {
      // Windows mapped, unmapped or moved above may have uncovered parts of others: the server
      // has reported those by now, and they are shown again before the flush counts as done.
      while (XPending(gX->dpy)) {
        XEvent e;
        XNextEvent(gX->dpy, &e);
        HandleEvent(e);
      }
      PresentAll();
      XSync(gX->dpy, False);
    }
    {
      std::lock_guard<std::mutex> g(gX->lock);
      for (auto& t : tasks) t->done = true;
      gX->flushDone = flushWanted;
    }
    gX->done.notify_all();
    pollfd fds[2] = {{fd, POLLIN, 0}, {gX->wake[0], POLLIN, 0}};
    if (XPending(gX->dpy)) continue;
    poll(fds, 2, shown ? kPresentIntervalMs : -1);
    if (fds[1].revents & POLLIN) {
      char buf[64];
      while (read(gX->wake[0], buf, sizeof buf) > 0) {
      }
    }
  }
}

// At exit the X thread stops before the layer's tables are torn down under it (bounded wait:
// a thread stuck elsewhere must not keep the process alive).
void StopAtExit() {
  std::unique_lock<std::mutex> lk(gX->lock);
  gX->stopping = true;
  lk.unlock();
  Wake();
  lk.lock();
  gX->done.wait_for(lk, std::chrono::seconds(1), [] { return gX->stopped; });
}

// Runs a job on the X thread and waits for it.
bool RunOnX(std::function<void()> job, unsigned timeoutMs = 5000) {
  if (!gX) return false;
  auto t = std::make_shared<Task>();
  t->run = std::move(job);
  std::unique_lock<std::mutex> lk(gX->lock);
  gX->tasks.push_back(t);
  lk.unlock();
  Wake();
  lk.lock();
  return gX->done.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return t->done; });
}

// ---- The backend table ----

int MonitorCount() { return (int)gX->monitors.size(); }

bool MonitorRect(int index, BackendRect* monitor, BackendRect* work) {
  if (index < 0 || index >= (int)gX->monitors.size()) return false;
  if (monitor) *monitor = gX->monitors[(size_t)index];
  if (work) *work = gX->workAreas[(size_t)index];
  return true;
}

void OnCreated(uint32_t) {}
void OnDestroyed(uint32_t id) { Note(id, P_DESTROYED); }
void OnChanged(uint32_t id, unsigned what) { Note(id, what); }
void OnInvalidated(uint32_t, const BackendRect*) {}

void OnCursorMoved(int x, int y) {
  {
    std::lock_guard<std::mutex> g(gX->lock);
    gX->warp = true;
    gX->warpX = x;
    gX->warpY = y;
  }
  Wake();
}

void OnCursorChanged() {
  {
    std::lock_guard<std::mutex> g(gX->lock);
    gX->cursorDirty = true;
  }
  Wake();
}

bool Flush(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lk(gX->lock);
  uint64_t want = ++gX->flushWanted;
  lk.unlock();
  Wake();
  lk.lock();
  return gX->done.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return gX->flushDone >= want; });
}

const core::DisplayBackend kX11 = {
    "x11",       MonitorCount,  MonitorRect,     OnCreated, OnDestroyed, OnChanged, OnInvalidated,
    OnCursorMoved, OnCursorChanged, Flush,
};

// The screen as one monitor; the work area from the desktop's _NET_WORKAREA when it sets one.
void ReadMonitors() {
  int w = DisplayWidth(gX->dpy, gX->screen), h = DisplayHeight(gX->dpy, gX->screen);
  BackendRect m{0, 0, w, h}, work = m;
  Atom prop = XInternAtom(gX->dpy, "_NET_WORKAREA", True);
  if (prop != None) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(gX->dpy, gX->root, prop, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count >= 4) {
      const long* v = reinterpret_cast<const long*>(data);
      BackendRect r{(int)v[0], (int)v[1], (int)(v[0] + v[2]), (int)(v[1] + v[3])};
      if (r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.right > r.left && r.bottom > r.top) work = r;
    }
    if (data) XFree(data);
  }
  gX->monitors = {m};
  gX->workAreas = {work};
}

const core::DisplayBackend* Open() {
  XInitThreads();
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  gX = new State;  // lives as long as the process
  gX->dpy = dpy;
  gX->screen = DefaultScreen(dpy);
  gX->root = RootWindow(dpy, gX->screen);
  gX->visual = DefaultVisual(dpy, gX->screen);
  gX->depth = DefaultDepth(dpy, gX->screen);
  int pixmapBpp = 0;
  int n = 0;
  if (XPixmapFormatValues* f = XListPixmapFormats(dpy, &n)) {
    for (int i = 0; i < n; i++) {
      if (f[i].depth == gX->depth) pixmapBpp = f[i].bits_per_pixel;
    }
    XFree(f);
  }
  uint16_t probe = 1;
  bool littleEndian = *reinterpret_cast<uint8_t*>(&probe) == 1;
  gX->directFormat = (gX->depth == 24 || gX->depth == 32) && pixmapBpp == 32 && gX->visual->red_mask == 0xFF0000 &&
                     gX->visual->green_mask == 0xFF00 && gX->visual->blue_mask == 0xFF &&
                     (ImageByteOrder(dpy) == LSBFirst) == littleEndian;
  gX->gc = XCreateGC(dpy, gX->root, 0, nullptr);
  gX->netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
  gX->utf8String = XInternAtom(dpy, "UTF8_STRING", False);
  gX->wmProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  gX->wmDeleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  gX->motifWmHints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  gX->wmCheck = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  XSetErrorHandler(IgnoreErrors);
  int xiEvent = 0, xiError = 0, xiMajor = 2, xiMinor = 2;
  if (XQueryExtension(dpy, "XInputExtension", &gX->xiOpcode, &xiEvent, &xiError) &&
      XIQueryVersion(dpy, &xiMajor, &xiMinor) == Success && (xiMajor > 2 || (xiMajor == 2 && xiMinor >= 2))) {
  } else {
    gX->xiOpcode = -1;
  }
  Bool supported;
  XkbSetDetectableAutoRepeat(dpy, True, &supported);
  ReadMonitors();
  if (pipe2(gX->wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    XCloseDisplay(dpy);
    delete gX;
    gX = nullptr;
    return nullptr;
  }
  std::thread(Loop).detach();
  std::atexit(StopAtExit);
  return &kX11;
}

}  // namespace

bool FeedXiTouchEvent(int evtype, const void* xiDeviceEvent) { return TouchOfXiEvent(evtype, xiDeviceEvent); }

bool TouchEventsSelected() { return core::X11Display() != nullptr && gX != nullptr && gX->xiOpcode >= 0; }

bool ServerClick(int x, int y) {
  bool ok = false;
  RunOnX([&] {
    ::Window child = 0;
    int cx, cy;
    XWarpPointer(gX->dpy, None, gX->root, 0, 0, 0, 0, x, y);
    if (!XTranslateCoordinates(gX->dpy, gX->root, gX->root, x, y, &cx, &cy, &child) || !child) return;
    int wx, wy;
    ::Window ignored;
    XTranslateCoordinates(gX->dpy, gX->root, child, x, y, &wx, &wy, &ignored);
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.display = gX->dpy;
      e.xbutton.window = child;
      e.xbutton.root = gX->root;
      e.xbutton.time = CurrentTime;
      e.xbutton.x = wx;
      e.xbutton.y = wy;
      e.xbutton.x_root = x;
      e.xbutton.y_root = y;
      e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
      e.xbutton.button = Button1;
      e.xbutton.same_screen = True;
      XSendEvent(gX->dpy, child, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    ok = true;
  });
  return ok;
}

namespace {

// Reads a rectangle of an X drawable as 0x00RRGGBB rows (X thread only).
bool ReadImage(::Drawable d, int x, int y, int width, int height, std::vector<uint32_t>& pixels) {
  XImage* img = XGetImage(gX->dpy, d, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  if (!img) return false;
  pixels.resize((size_t)width * height);
  auto channel = [](unsigned long p, unsigned long mask) -> uint32_t {
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long max = mask >> shift;
    return (uint32_t)(((p & mask) >> shift) * 255 / max);
  };
  for (int row = 0; row < height; row++) {
    for (int col = 0; col < width; col++) {
      unsigned long p = XGetPixel(img, col, row);
      pixels[(size_t)row * width + col] = channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 |
                                          channel(p, img->blue_mask);
    }
  }
  XDestroyImage(img);
  return true;
}

}  // namespace

bool ServerWindowPixels(uint32_t id, std::vector<uint32_t>& pixels, int& width, int& height) {
  bool ok = false;
  RunOnX([&] {
    auto it = gX->windows.find(id);
    if (it == gX->windows.end() || !it->second.mapped) return;
    XWindowAttributes a;
    if (!XGetWindowAttributes(gX->dpy, it->second.xid, &a)) return;
    if (!ReadImage(it->second.xid, 0, 0, a.width, a.height, pixels)) return;
    width = a.width;
    height = a.height;
    ok = true;
  });
  return ok;
}

bool ServerScreenPixels(const core::BackendRect& r, std::vector<uint32_t>& pixels, int& width, int& height) {
  bool ok = false;
  RunOnX([&] {
    int sw = DisplayWidth(gX->dpy, gX->screen), sh = DisplayHeight(gX->dpy, gX->screen);
    if (r.left < 0 || r.top < 0 || r.right > sw || r.bottom > sh || r.left >= r.right || r.top >= r.bottom) return;
    if (!ReadImage(gX->root, r.left, r.top, r.right - r.left, r.bottom - r.top, pixels)) return;
    width = r.right - r.left;
    height = r.bottom - r.top;
    ok = true;
  });
  return ok;
}

}  // namespace kuv::x11

namespace kuv::core {

const DisplayBackend* X11Display() {
  static const DisplayBackend* backend = x11::Open();
  return backend;
}

}  // namespace kuv::core
