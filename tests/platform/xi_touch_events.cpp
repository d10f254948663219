// Synthesised XInput2 touch events for the touch test: built here, apart from the Win32-shaped
// headers, whose names clash with Xlib's.
#include <X11/extensions/XInput2.h>

#include <cstring>

int KuvDisplayFeedXiTouch(int evtype, const void* xiDeviceEvent);

// Begin (0), update (1) or end (2) of touch `detail` at a root position, as the server sends it.
int FeedXiTouchForTest(int phase, int detail, double rootX, double rootY) {
  static const int kTypes[] = {XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd};
  XIDeviceEvent e;
  std::memset(&e, 0, sizeof e);
  e.type = GenericEvent;
  e.evtype = phase >= 0 && phase <= 2 ? kTypes[phase] : XI_Motion;
  e.deviceid = 2;
  e.sourceid = 11;
  e.detail = detail;
  e.root_x = rootX;
  e.root_y = rootY;
  e.event_x = rootX;
  e.event_y = rootY;
  e.flags = phase == 0 ? XITouchEmulatingPointer : 0;
  return KuvDisplayFeedXiTouch(e.evtype, &e);
}
