// Touch input: the contact table, the 3M report path, the multitouch path with its hold, flick
// and two-finger gestures, the poll thread, and the per-contact drag states.
//
// The first finger down is the primary contact and works the mouse pointer through synthesised
// input; every further finger reaches the view under it as WMU_TOUCH_* messages.
//
// Sections: CONTACT TABLE - SYNTHESISED INPUT - 3M REPORTS - MULTITOUCH - POLL THREAD -
// DRAG STATES
#include "views/touch_input.h"

#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "model/model.h"
#include "prefs/prefs.h"

// =============================================================================================
// CONTACT TABLE
// =============================================================================================
TouchContact gTouchContacts[TOUCH_CONTACTS];
// Ticks and tap gap start at their cap of 1000, so the first multitouch contact counts as coming
// after a long pause: WinTouchDown copies the 1000 into tapGap, and DetectTouchHold, which
// compares it with 120, presses the left button instead of posting WMU_TOUCH_HOLD.
TouchShared gTouch = {-1, 0, 0, 0, 0, 0, 0, 0, 1000, 1000, {}};
HANDLE gMicroTouchDevice = nullptr;
int32_t gMicroTouchReportsEnabled = 0;
void (*gTouchSynthHook)(DWORD what, int32_t x, int32_t y) = nullptr;
RegisterTouchWindowProc gRegisterTouchWindow = nullptr;
UnregisterTouchWindowProc gUnregisterTouchWindow = nullptr;
GetTouchInputInfoProc gGetTouchInputInfo = nullptr;
CloseTouchInputHandleProc gCloseTouchInputHandle = nullptr;
SetGestureConfigProc gSetGestureConfig = nullptr;

namespace {
// One owner for the table: the poll thread and the UI thread take this lock around it.
CRITICAL_SECTION& TouchLock() {
  // Built by whichever thread locks first; a function-local static is initialised once even when
  // two threads arrive together. The section is never deleted, so code running late at exit can
  // still enter it.
  static CRITICAL_SECTION* lock = [] {
    auto* cs = new CRITICAL_SECTION;
    InitializeCriticalSection(cs);
    return cs;
  }();
  return *lock;
}

struct TouchLockGuard {
  TouchLockGuard() { LockTouchContacts(); }
  ~TouchLockGuard() { UnlockTouchContacts(); }
};

bool ValidContact(int id) { return id >= 0 && id < TOUCH_CONTACTS; }

void ClearContact(int id) { gTouchContacts[id] = TouchContact{0, nullptr, 0, 0, 0, 0, 0, 0}; }

// Posts and does not send, because callers hold the touch lock: waiting here for a window
// procedure that itself takes the lock on another thread would hang both.
void PostToContact(int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (gTouchContacts[id].window != nullptr) PostMessage(gTouchContacts[id].window, msg, wParam, lParam);
}

// Both halves are cut to 16 bits before they are joined, so a negative x cannot spread its sign
// bits over y. For x = -5, y = 10 the result is 0x000AFFFB; the reader has to take the halves as
// signed 16-bit values.
LPARAM PackClient(int32_t x, int32_t y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16 | static_cast<uint16_t>(x));
}
}  // namespace

void LockTouchContacts() { EnterCriticalSection(&TouchLock()); }
void UnlockTouchContacts() { LeaveCriticalSection(&TouchLock()); }

void ResetTouchContacts() {
  TouchLockGuard g;
  for (int i = 0; i < TOUCH_CONTACTS; ++i) ClearContact(i);
  gTouch = TouchShared{-1, 0, 0, 0, 0, 0, 0, 0, 1000, 1000, {}};
}

// Copies the position out under the lock, so x and y belong to the same update. Returns false and
// leaves the point untouched for an id outside 0-9, a null pointer or a free slot.
bool GetTouchContactPoint(int contact, POINT* client) {
  if (!ValidContact(contact) || client == nullptr) return false;
  TouchLockGuard g;
  const TouchContact& c = gTouchContacts[contact];
  if (c.state == 0) return false;
  *client = POINT{c.clientX, c.clientY};
  return true;
}

int IsPrimaryTouchContact(int contact) {
  TouchLockGuard g;
  // The test for a negative contact matters because primaryContact is -1 while there is no
  // primary, and a question about slot -1 would otherwise be answered with yes.
  return contact >= 0 && contact == gTouch.primaryContact ? 1 : 0;
}

int TouchCursorHidden() {
  TouchLockGuard g;
  return gWin8TouchActive && gTouch.contactsDown > 0 ? 1 : 0;
}

// =============================================================================================
// SYNTHESISED INPUT
// =============================================================================================
namespace {
// The hook receives the bare button or move flags. The absolute and virtual-desktop flags are
// added just for SendInput, which then reads dx and dy as 0-65535 over the whole virtual desktop
// and not as relative steps.
void SynthesiseAt(DWORD flags, int32_t absX, int32_t absY) {
  if (absX == 0 || absY == 0) return;
  if (gTouchSynthHook != nullptr) {
    gTouchSynthHook(flags, absX, absY);
    return;
  }
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = absX;
  in.mi.dy = absY;
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  SendInput(1, &in, sizeof(INPUT));
}

// One mouse input at the primary contact (move, left down ... right up).
void SynthesisePrimary(DWORD flags) {
  if (!ValidContact(gTouch.primaryContact)) return;
  const TouchContact& c = gTouchContacts[gTouch.primaryContact];
  SynthesiseAt(flags, c.absX, c.absY);
}

// Works in screen pixels, unlike SynthesisePrimary, which uses the 0-65535 scale of the same
// contact. Both positions have to be stored together for the two to agree.
void PlaceCursorAtPrimary() {
  if (!ValidContact(gTouch.primaryContact)) return;
  const TouchContact& c = gTouchContacts[gTouch.primaryContact];
  if (c.absX == 0 || c.absY == 0) return;
  if (gTouchSynthHook != nullptr) gTouchSynthHook(TOUCH_SYNTH_CURSOR, c.screenX, c.screenY);
  else SetCursorPos(c.screenX, c.screenY);
}

// The order counts: a button flag without the move flag does not shift the pointer, so the cursor
// must already stand under the finger for the press to land there.
void PressPrimary(DWORD button) {
  PlaceCursorAtPrimary();
  SynthesisePrimary(button);
}

// The primary contact lifts: its delivered press ends with the matching button up.
void LiftPrimary(int id) {
  // State -1 sends no button up, because its press was never delivered or the touch was used up by
  // a flick.
  const int32_t state = gTouchContacts[id].state;
  if (state == 1) SynthesisePrimary(MOUSEEVENTF_LEFTUP);
  else if (state == 2) SynthesisePrimary(MOUSEEVENTF_RIGHTUP);
  // Cleared after the button up, since SynthesisePrimary reads both the slot's coordinates and
  // primaryContact. No other finger is promoted: the next primary is chosen when a finger lands
  // with contactsDown at 0.
  ClearContact(id);
  gTouch.primaryContact = -1;
}

void PostFlick(int id, bool left) {
  const bool reverse = gPrefs.touchFlickReverse != 0;
  // The preference swaps the two messages: a left flick posts FLICK_LEFT when reverse is off (true
  // != false) and FLICK_RIGHT when it is on (true != true is false).
  PostToContact(id, left != reverse ? WMU_TOUCH_FLICK_LEFT : WMU_TOUCH_FLICK_RIGHT, static_cast<WPARAM>(id), 0);
}

bool GrabScrollRuns() { return gFullView.grabActive || gZoomView.grabActive || gEpldView.grabActive; }
}  // namespace

// =============================================================================================
// 3M REPORTS
// =============================================================================================
bool MicroTouchScreenPoint(uint32_t rawX, uint32_t rawY, int32_t* screenX, int32_t* screenY, int32_t* absX,
                           int32_t* absY) {
  const uint32_t resX = static_cast<uint32_t>(gPrefs.microTouchResX), resY = static_cast<uint32_t>(gPrefs.microTouchResY);
  const uint32_t offX = static_cast<uint32_t>(gPrefs.microTouchXOffset), offY = static_cast<uint32_t>(gPrefs.microTouchYOffset);
  // Scales the raw value to the resolution, then adds the offset. With rawX 16384, resX 1920 and
  // offset 1920: 16384 * 1920 / 32767 = 960, so sx is 2880; the span is 3840 and absX becomes 2880
  // * 65535 / 3840 = 49151.
  const uint16_t sx = static_cast<uint16_t>(static_cast<uint16_t>(rawX * resX / 32767u) + offX);
  const uint16_t sy = static_cast<uint16_t>(static_cast<uint16_t>(rawY * resY / 32767u) + offY);
  // sx and sy hold 16 bits, so the products below reach at most 65535 * 65535 = 4294836225, which
  // still fits an unsigned 32-bit value.
  const uint32_t spanX = offX + resX, spanY = offY + resY;
  // Guards the two divisions below. A span can be 0 even with a resolution set, when the offset is
  // its exact negative (-1920 with 1920). The outputs stay unwritten on false, so callers must
  // check the result.
  if (resX == 0 || resY == 0 || spanX == 0 || spanY == 0) return false;
  *screenX = sx;
  *screenY = sy;
  *absX = static_cast<int32_t>(static_cast<uint32_t>(sx) * 65535u / spanX);
  *absY = static_cast<int32_t>(static_cast<uint32_t>(sy) * 65535u / spanY);
  return true;
}

namespace {
void StoreClient(TouchContact& c) {
  POINT p{c.screenX, c.screenY};
  ScreenToClient(c.window, &p);
  c.clientX = p.x;
  c.clientY = p.y;
}

void MicroTouchLifted(int id) {
  TouchContact& c = gTouchContacts[id];
  if (c.state == 0) return;  // a lift of a contact never taken (over no window) or lifted already
  // Counted down for inert contacts too, because MicroTouchDown counts them on arrival. The count
  // must return to 0 before a new primary can be chosen.
  if (gTouch.contactsDown > 0) --gTouch.contactsDown;
  if (id == gTouch.primaryContact) {
    gTouch.holdPending3M = 0;  // a tap shorter than the hold delivers nothing
    LiftPrimary(id);
    return;
  }
  // An up is posted just to a window that was sent the matching down; a second finger that served
  // for a right click stayed at -1 and ends silently.
  if (c.state == 1) PostToContact(id, WMU_TOUCH_UP, static_cast<WPARAM>(id), 0);
  ClearContact(id);
}

void MicroTouchMoved(int id, int32_t sx, int32_t sy, int32_t ax, int32_t ay) {
  TouchContact& c = gTouchContacts[id];
  // The new position is worked out in a copy, so that it can be compared with the stored one. A
  // finger at rest, reported again at the same place, then causes no input and no messages.
  TouchContact moved = c;
  moved.screenX = sx;
  moved.screenY = sy;
  moved.absX = ax;
  moved.absY = ay;
  StoreClient(moved);
  if (moved.clientX == c.clientX && moved.clientY == c.clientY && moved.screenX == c.screenX &&
      moved.screenY == c.screenY)
    return;
  c = moved;
  const bool primary = id == gTouch.primaryContact;
  if (primary) {
    gTouch.primaryX = c.clientX;
    gTouch.primaryY = c.clientY;
  }
  // While the hold is pending, the position is tracked but no move is sent. More than 10 pixels
  // sideways from the touch-down point makes it a flick: down at x 200 and now at 189 gives dx
  // -11, a left flick. The contact is then inert until it lifts.
  if (primary && gTouch.holdPending3M) {
    const int32_t dx = gTouch.primaryX - gTouch.primaryDownX;
    if (dx < -10 || dx > 10) {
      PostFlick(id, dx < 0);
      gTouch.holdPending3M = 0;
      c.state = -1;
    }
    return;
  }
  if (c.state == -1) return;
  // The message carries just the slot number. The position stays in the table, where
  // GetTouchContactPoint can fetch it.
  if (primary) SynthesisePrimary(MOUSEEVENTF_MOVE);
  else PostToContact(id, WMU_TOUCH_MOVE, static_cast<WPARAM>(id), 0);
}

void MicroTouchDown(int id, int32_t sx, int32_t sy, int32_t ax, int32_t ay) {
  // A contact over no window of the program is not taken.
  HWND window = WindowFromPoint(POINT{sx, sy});
  if (window == nullptr) return;
  TouchContact& c = gTouchContacts[id];
  // A first finger presses nothing yet. It becomes the primary with a pending hold, and what
  // follows decides: a flick, a second finger, or enough ticks for a left press.
  if (gTouch.contactsDown == 0) {
    gTouch.primaryContact = id;
    gTouch.holdPending3M = 1;
    gTouch.ticks = 0;
  }
  ++gTouch.contactsDown;
  // Stored as -1 first: the slot is taken, so later reports count as moves, but nothing has been
  // delivered for it.
  c = TouchContact{-1, window, 0, 0, sx, sy, ax, ay};
  StoreClient(c);
  if (id == gTouch.primaryContact) {
    gTouch.primaryDownX = gTouch.primaryX = c.clientX;
    gTouch.primaryDownY = gTouch.primaryY = c.clientY;
    return;
  }
  const int p = gTouch.primaryContact;
  // The horizontal distance of the two fingers on the screen (their client x where both lie in
  // one window).
  const int32_t distance = ValidContact(p) ? std::abs(c.screenX - gTouchContacts[p].screenX) : 1 << 30;
  // A second finger ends the wait of the first. Less than 50 pixels apart they make a right press
  // at the primary, held until it lifts, and the second finger stays inert; at 50 or more the
  // primary gets its left press and the second finger its own down message.
  if (gTouch.contactsDown == 2 && gTouch.holdPending3M && ValidContact(p)) {
    gTouch.holdPending3M = 0;
    if (distance < 50) {
      gTouchContacts[p].state = 2;
      PressPrimary(MOUSEEVENTF_RIGHTDOWN);
      return;
    }
    PressPrimary(MOUSEEVENTF_LEFTDOWN);
    gTouchContacts[p].state = 1;
    PostToContact(id, WMU_TOUCH_DOWN, static_cast<WPARAM>(id), 0);
    c.state = 1;
    return;
  }
  // Reached when the first finger's hold is already settled. The second finger keeps state -1, so
  // its moves and its lift post nothing; during a grab scroll the click is left out as well.
  if (gTouch.contactsDown == 2 && ValidContact(p) && distance < 30) {
    // A quick second finger beside the first: a right click where the pointer is.
    if (!GrabScrollRuns()) SynthesisePrimary(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP);
    return;
  }
  if (gTouch.holdPending3M) return;
  PostToContact(id, WMU_TOUCH_DOWN, static_cast<WPARAM>(id), 0);
  c.state = 1;
}

// One record holds status, contact id, then x and y as little-endian 16-bit values: bytes 0x34,
// 0x12 give 0x1234. Status 4 lifts the contact. Status 7 covers both landing and moving, told
// apart by whether the slot is free. The id check keeps the table index in range.
void MicroTouchRecord(const uint8_t* r) {
  const uint8_t status = r[0], id = r[1];
  if (id >= TOUCH_CONTACTS || (status != 7 && status != 4)) return;
  if (status == 4) {
    MicroTouchLifted(id);
    return;
  }
  const uint32_t rawX = r[2] | static_cast<uint32_t>(r[3]) << 8, rawY = r[4] | static_cast<uint32_t>(r[5]) << 8;
  int32_t sx, sy, ax, ay;
  if (!MicroTouchScreenPoint(rawX, rawY, &sx, &sy, &ax, &ay)) return;
  if (gTouchContacts[id].state != 0) MicroTouchMoved(id, sx, sy, ax, ay);
  else MicroTouchDown(id, sx, sy, ax, ay);
}
}  // namespace

void ProcessMicroTouchReport(const uint8_t* report, size_t bytes) {
  if (report == nullptr || bytes < 1) return;
  size_t recordBytes, records;
  // The report id fixes the record layout. Both layouts need the same length in the check below: 1
  // + 10 * 6 = 61 and 1 + 6 * 10 = 61 bytes.
  switch (report[0]) {
    case 19: recordBytes = 10; records = 6; break;
    case 23: recordBytes = 6; records = 10; break;
    default: return;
  }
  // A record counts only when it lies wholly inside what was read; a report shorter than its
  // id's record block is dropped whole.
  if (bytes < 1 + recordBytes * records) return;
  // Held over the whole report, so another thread never sees some fingers of one report updated
  // and others not.
  TouchLockGuard g;
  for (size_t i = 0; i < records; ++i) MicroTouchRecord(report + 1 + i * recordBytes);
}

void ReadMicroTouchReports() {
  // One static buffer serves every call, so this function must stay on a single thread. The touch
  // lock is not held around ReadFile, which keeps a slow device from blocking users of the table.
  static uint8_t buffer[MICROTOUCH_REPORT_BYTES];
  if (gMicroTouchDevice == nullptr) return;
  // Bounded, so that a device that never stops talking still lets the thread tick.
  for (int n = 0; n < 256; ++n) {
    DWORD got = 0;
    if (!ReadFile(gMicroTouchDevice, buffer, sizeof buffer, &got, nullptr)) return;
    // An empty read means the waiting reports are used up, so the hold is judged after any lift or
    // flick among them. It takes 21 ticks without either to turn the touch into a left press.
    if (got == 0) {
      TouchLockGuard g;
      if (gTouch.holdPending3M && gTouch.ticks > 20 && ValidContact(gTouch.primaryContact)) {
        gTouch.holdPending3M = 0;
        PressPrimary(MOUSEEVENTF_LEFTDOWN);
        gTouchContacts[gTouch.primaryContact].state = 1;
      }
      return;
    }
    ProcessMicroTouchReport(buffer, got > sizeof buffer ? sizeof buffer : got);
  }
}

// =============================================================================================
// MULTITOUCH
// =============================================================================================
namespace {
// The contact slot of a system touch id: its slot, else the first free one; -1 when all are taken.
int SlotOfTouchId(DWORD touchId) {
  // The whole map is searched for the id before a free slot is taken; otherwise a known finger in
  // slot 3 would get a second slot as soon as slot 0 came free. The caller holds the lock.
  for (int i = 0; i < TOUCH_CONTACTS; ++i)
    if (gTouch.idMap[i] == touchId) return i;
  for (int i = 0; i < TOUCH_CONTACTS; ++i)
    if (gTouch.idMap[i] == 0) {
      gTouch.idMap[i] = touchId;
      return i;
    }
  return -1;
}

void WinTouchUp(int slot) {
  TouchContact& c = gTouchContacts[slot];
  // The slot may have been assigned just now, by an up whose down was never seen. Its state is
  // then 0, and it must not lower the count of the other fingers.
  if (c.state != 0 && gTouch.contactsDown > 0) --gTouch.contactsDown;
  if (slot == gTouch.primaryContact) {
    gTouch.holdPendingWin = 0;
    LiftPrimary(slot);
  } else {
    if (c.state == 1) PostToContact(slot, WMU_TOUCH_UP, static_cast<WPARAM>(slot), 0);
    ClearContact(slot);
  }
  // Gives the slot back. While the id stays in the map, the slot cannot serve another finger.
  gTouch.idMap[slot] = 0;
}

void WinTouchDown(HWND hwnd, int slot, int32_t sx, int32_t sy, int32_t ax, int32_t ay) {
  TouchContact& c = gTouchContacts[slot];
  if (c.state != 0) return;  // already down: a repeated down changes nothing
  if (gTouch.contactsDown == 0) {
    gTouch.holdPendingWin = 1;
    gTouch.primaryContact = slot;
    // Taken before ticks is reset: this is the time since the previous first touch began, or since
    // its last small slide while it was waiting. DetectTouchHold uses it to tell a quick second
    // tap from a fresh touch.
    gTouch.tapGap = gTouch.ticks;
    gTouch.ticks = 0;
  }
  ++gTouch.contactsDown;
  c = TouchContact{-1, hwnd, 0, 0, sx, sy, ax, ay};
  StoreClient(c);
  if (slot == gTouch.primaryContact) {
    gTouch.primaryDownX = gTouch.primaryX = c.clientX;
    gTouch.primaryDownY = gTouch.primaryY = c.clientY;
    return;
  }
  const int p = gTouch.primaryContact;
  // The same choice as for the 3M device: under 50 pixels apart a right press, otherwise a left
  // press for the primary and a down message for the second finger.
  if (gTouch.contactsDown == 2 && gTouch.holdPendingWin && ValidContact(p)) {
    gTouch.holdPendingWin = 0;
    if (std::abs(c.screenX - gTouchContacts[p].screenX) < 50) {
      PressPrimary(MOUSEEVENTF_RIGHTDOWN);
      gTouchContacts[p].state = 2;
      return;
    }
    PressPrimary(MOUSEEVENTF_LEFTDOWN);
    gTouchContacts[p].state = 1;
    PostToContact(slot, WMU_TOUCH_DOWN, static_cast<WPARAM>(slot), 0);
    c.state = 1;
    return;
  }
  if (gTouch.holdPendingWin) return;
  PostToContact(slot, WMU_TOUCH_DOWN, static_cast<WPARAM>(slot), 0);
  c.state = 1;
}

void WinTouchMove(int slot, int32_t sx, int32_t sy, int32_t ax, int32_t ay) {
  TouchContact& c = gTouchContacts[slot];
  if (c.state == 0) return;
  TouchContact moved = c;
  moved.screenX = sx;
  moved.screenY = sy;
  moved.absX = ax;
  moved.absY = ay;
  StoreClient(moved);
  // Compares client positions, which have just been recomputed. A contact whose window moved along
  // with it therefore counts as still.
  if (moved.clientX == c.clientX && moved.clientY == c.clientY) return;
  c = moved;
  const bool primary = slot == gTouch.primaryContact;
  if (primary) {
    gTouch.primaryX = c.clientX;
    gTouch.primaryY = c.clientY;
  }
  if (primary && gTouch.holdPendingWin) {
    const int32_t dx = gTouch.primaryX - gTouch.primaryDownX;
    if (dx != 0 && dx >= -10 && dx <= 10) {
      gTouch.ticks = 0;  // a small slide: the hold starts again
    } else {
      if (dx != 0) PostFlick(slot, dx < 0);
      gTouch.holdPendingWin = 0;
      c.state = -1;
    }
    return;
  }
  if (c.state == -1) return;
  // The primary's move is posted with its packed position and not synthesised as mouse input. The
  // -1 in wParam is the number under which DragSlot keeps the mouse's drag state.
  if (primary) PostToContact(slot, WMU_TOUCH_PRIMARY_MOVE, static_cast<WPARAM>(-1), PackClient(c.clientX, c.clientY));
  else PostToContact(slot, WMU_TOUCH_MOVE, static_cast<WPARAM>(slot), 0);
}
}  // namespace

int OnWmTouch(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // Returning 0 leaves the touch handle open, so it still belongs to the caller. From here on the
  // handle is closed below, even when reading the inputs fails.
  if (!gWin8TouchActive || gGetTouchInputInfo == nullptr || gCloseTouchInputHandle == nullptr) return 0;
  const HTOUCHINPUT handle = reinterpret_cast<HTOUCHINPUT>(lParam);
  const UINT count = LOWORD(wParam);
  TOUCHINPUT inputs[TOUCH_CONTACTS];
  const UINT handled = count < TOUCH_CONTACTS ? count : TOUCH_CONTACTS;
  int remaining;
  {
    TouchLockGuard g;
    if (handled > 0 && gGetTouchInputInfo(handle, handled, inputs, sizeof(TOUCHINPUT))) {
      const int32_t width = gScreenWidth > 0 ? gScreenWidth : 1, height = gScreenHeight > 0 ? gScreenHeight : 1;
      for (UINT i = 0; i < handled; ++i) {
        const TOUCHINPUT& in = inputs[i];
        const int slot = SlotOfTouchId(in.dwID);
        if (slot < 0) break;
        // Touch input arrives in hundredths of a pixel: 96050 is pixel 960. On a screen 1920 wide
        // that gives 960 * 65535 / 1920 = 32767; the 64-bit product avoids overflow.
        const int32_t sx = in.x / 100, sy = in.y / 100;
        const int32_t ax = static_cast<int32_t>(static_cast<int64_t>(sx) * 65535 / width);
        const int32_t ay = static_cast<int32_t>(static_cast<int64_t>(sy) * 65535 / height);
        if (in.dwFlags & TOUCHEVENTF_UP) WinTouchUp(slot);
        else if (in.dwFlags & TOUCHEVENTF_DOWN) WinTouchDown(hwnd, slot, sx, sy, ax, ay);
        else if (in.dwFlags & TOUCHEVENTF_MOVE) WinTouchMove(slot, sx, sy, ax, ay);
      }
    }
    // Read while the lock is still held, so it is the count this message left behind and not one
    // changed by another thread.
    remaining = gTouch.contactsDown;
  }
  gCloseTouchInputHandle(handle);
  if (remaining > 0) return 1;
  // ShowCursor changes a display counter and returns its new value. From -2 the loop runs through
  // -1 and 0 and stops at 1, which leaves the cursor visible after the last finger is gone.
  while (ShowCursor(TRUE) < 1) {
  }
  POINT p;
  GetCursorPos(&p);
  const int32_t width = gScreenWidth > 0 ? gScreenWidth : 1, height = gScreenHeight > 0 ? gScreenHeight : 1;
  SynthesiseAt(MOUSEEVENTF_MOVE, static_cast<int32_t>(static_cast<int64_t>(p.x) * 65535 / width),
               static_cast<int32_t>(static_cast<int64_t>(p.y) * 65535 / height));
  return 1;
}

void DetectTouchHold() {
  if (!gWin8TouchActive) return;
  TouchLockGuard g;
  if (!gTouch.holdPendingWin || gTouch.ticks <= 20) return;
  gTouch.holdPendingWin = 0;
  const int p = gTouch.primaryContact;
  if (!ValidContact(p)) return;
  // Both counts are poll ticks. A touch begun 500 ticks after the last one becomes a left press;
  // one begun 80 ticks after it posts WMU_TOUCH_HOLD with the position instead. The hold needs 21
  // ticks in either case.
  if (gTouch.tapGap >= 120) {
    PressPrimary(MOUSEEVENTF_LEFTDOWN);
  } else {
    const TouchContact& c = gTouchContacts[p];
    PostToContact(p, WMU_TOUCH_HOLD, static_cast<WPARAM>(p), PackClient(c.clientX, c.clientY));
  }
  gTouchContacts[p].state = 1;
}

// =============================================================================================
// POLL THREAD
// =============================================================================================
void TouchPollStep() {
  {
    TouchLockGuard g;
    // The cap keeps a long idle time from overflowing the counter; beyond 1000 the exact gap no
    // longer matters to the tests against 20 and 120.
    if (gTouch.ticks < 1000) ++gTouch.ticks;
  }
  ReadMicroTouchReports();
  DetectTouchHold();
}

DWORD TouchPollThreadProc(LPVOID) {
  for (;;) {
    // A tick is one round of this loop and not a fixed time: Sleep(1) may last longer than a
    // millisecond, and the step itself adds to it. The loop has no exit, so the thread is parked
    // or ended from outside.
    Sleep(1);
    TouchPollStep();
  }
}

void UpdateTouchPollThread() {
  // The poll thread as last resumed here: a thread made anew by a later start-up begins parked.
  static HANDLE resumed = nullptr;
  const bool want = gMicroTouchDevice != nullptr || gWin8TouchActive;
  // Resume and suspend calls nest in the system, so they must stay paired. Remembering the resumed
  // handle makes a repeated call with an unchanged need do nothing.
  const bool running = resumed != nullptr && resumed == gTouchPollThread;
  if (gTouchPollThread == nullptr) {
    resumed = nullptr;
    return;
  }
  if (want && !running) {
    ResumeThread(gTouchPollThread);
    resumed = gTouchPollThread;
  } else if (!want && running) {
    SuspendThread(gTouchPollThread);
    resumed = nullptr;
  }
}

// =============================================================================================
// DRAG STATES
// =============================================================================================
TouchDragState gTouchDragStates[TOUCH_CONTACTS + 1];

namespace {
// Maps slots 0-9 to their own entry and -1, the mouse, to the extra entry at index 10. With both
// touch sources off it returns null, which turns saving and restoring into no-ops.
TouchDragState* DragSlot(int slot) {
  if (gMicroTouchDevice == nullptr && !gWin8TouchActive) return nullptr;
  if (slot == -1) return &gTouchDragStates[TOUCH_CONTACTS];
  return ValidContact(slot) ? &gTouchDragStates[slot] : nullptr;
}
}  // namespace

void SaveTouchDragState(int slot) {
  TouchDragState* s = DragSlot(slot);
  if (s == nullptr) return;
  const DragState& d = gDragState;
  s->control = gCurrentControl;
  s->hitView = gHitView;
  s->editStrip = gEditStrip;
  s->editChannel = gEditChannel;
  s->knobOffset = d.knobOffset;
  s->knobOffsetX = d.knobOffsetX;
  s->knobOffsetY = d.knobOffsetY;
  s->limitMin = d.limitMin;
  s->limitMax = d.limitMax;
  s->limitLeft = d.limitLeft;
  s->limitRight = d.limitRight;
  s->limitTop = d.limitTop;
  s->limitBottom = d.limitBottom;
  s->lastX = d.lastX;
  s->lastY = d.lastY;
  int n = 0;
  // The bounds are tested before the list is read. The copy also stops at a -1 mark: a count of 5
  // with the mark at index 3 saves 3 members.
  while (n < gGangCount && n < CHANNEL_COUNT && gGangList[n] != -1) {
    s->gang[n] = gGangList[n];
    ++n;
  }
  s->gangCount = n;
}

void RestoreTouchDragState(int slot) {
  const TouchDragState* s = DragSlot(slot);
  if (s == nullptr) return;
  DragState& d = gDragState;
  gCurrentControl = s->control;
  gHitView = s->hitView;
  gEditStrip = s->editStrip;
  gEditChannel = s->editChannel;
  d.knobOffset = s->knobOffset;
  d.knobOffsetX = s->knobOffsetX;
  d.knobOffsetY = s->knobOffsetY;
  d.limitMin = s->limitMin;
  d.limitMax = s->limitMax;
  d.limitLeft = s->limitLeft;
  d.limitRight = s->limitRight;
  d.limitTop = s->limitTop;
  d.limitBottom = s->limitBottom;
  d.lastX = s->lastX;
  d.lastY = s->lastY;
  // The contact's own gang, ended by the -1 mark so that a gang walk stops after it.
  const int n = s->gangCount < 0 ? 0 : s->gangCount > CHANNEL_COUNT ? CHANNEL_COUNT : s->gangCount;
  for (int i = 0; i < n; ++i) gGangList[i] = s->gang[i];
  // With a full gang n equals CHANNEL_COUNT, so gGangList needs one element more than that for the
  // mark.
  gGangList[n] = -1;
  gGangCount = n;
}
