// kuv_wm: the least window manager the tests need, and a client that asks a window to close.
//
//   kuv_wm run          manages the screen of DISPLAY: says so on the root window, maps and
//                       configures what clients ask for, and stacks nothing on its own
//   kuv_wm close NAME   sends WM_DELETE_WINDOW to the top-level window named NAME, as a window
//                       manager does when the user closes it; exit status 1 when none is found
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {
bool sOtherManager = false;
int OnError(Display*, XErrorEvent* e) {
  if (e->error_code == BadAccess) sOtherManager = true;
  return 0;
}

int Run(Display* dpy) {
  const ::Window root = DefaultRootWindow(dpy);
  XSetErrorHandler(OnError);
  XSelectInput(dpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(dpy, False);
  if (sOtherManager) {
    std::fprintf(stderr, "kuv_wm: another window manager runs\n");
    return 1;
  }
  const ::Window check = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
  const Atom supporting = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False), utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  XChangeProperty(dpy, check, supporting, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
  XChangeProperty(dpy, check, netName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>("kuv_wm"), 6);
  XChangeProperty(dpy, root, supporting, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&check), 1);
  XSync(dpy, False);
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == MapRequest) {
      XMapWindow(dpy, e.xmaprequest.window);
    } else if (e.type == ConfigureRequest) {
      XWindowChanges c{};
      c.x = e.xconfigurerequest.x;
      c.y = e.xconfigurerequest.y;
      c.width = e.xconfigurerequest.width;
      c.height = e.xconfigurerequest.height;
      c.border_width = e.xconfigurerequest.border_width;
      c.sibling = e.xconfigurerequest.above;
      c.stack_mode = e.xconfigurerequest.detail;
      XConfigureWindow(dpy, e.xconfigurerequest.window, static_cast<unsigned>(e.xconfigurerequest.value_mask), &c);
    }
    XFlush(dpy);
  }
}

int Close(Display* dpy, const char* name) {
  ::Window rootOut, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootOut, &parent, &children, &count)) return 1;
  const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  const Atom remove = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  int found = 1;
  for (unsigned i = 0; i < count; ++i) {
    char* text = nullptr;
    if (!XFetchName(dpy, children[i], &text) || text == nullptr) continue;
    const bool match = std::strcmp(text, name) == 0;
    XFree(text);
    if (!match) continue;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = children[i];
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(remove);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, children[i], False, NoEventMask, &e);
    found = 0;
  }
  if (children) XFree(children);
  XSync(dpy, False);
  return found;
}
}  // namespace

int main(int argc, char** argv) {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "kuv_wm: no X server\n");
    return 2;
  }
  if (argc == 2 && std::strcmp(argv[1], "run") == 0) return Run(dpy);
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return Close(dpy, argv[2]);
  std::fprintf(stderr, "usage: kuv_wm run | kuv_wm close NAME\n");
  return 2;
}
