// The library's worker thread and the editors' value changes by mouse:
//   - the worker thread that polls the cursor every 80 ms during a hold-drag on a value field
//   - value fields: a click steps by one, a hold-drag steps at a rate set by the cursor's offset
//   - the value popup menu
//   - slider and fader handles
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "plugin_framework.h"

ValueFieldEdit gValueEdit = {};
SliderDrag gSliderDrag = {-1, 0, {0, 0, 0, 0}, 0, 0, 0, nullptr, nullptr, nullptr, {0, 0, 0, 0}, 0, 0};
// Cursor position in client coordinates of the editor window. Atomic because the worker thread
// stores them in PollDragCursor while code on other threads reads them.
std::atomic<int32_t> gMouseX{0}, gMouseY{0};
HCURSOR gPlusMinusCursor = nullptr;
// Set by TrackValueMenu for as long as TrackPopupMenu runs, and back to null before the menu is
// destroyed.
HMENU gTrackedValueMenu = nullptr;

namespace {

constexpr DWORD POLL_MS = 80;

HANDLE gDragThread = nullptr;
std::atomic<int32_t> gStopRequest{0};
// Asks the worker to suspend itself. It does so between two polls, so it is not frozen halfway
// through a step or while holding a lock taken there.
std::atomic<int32_t> gSuspendRequest{0};
std::atomic<int32_t> gStepInFlight{0};  // the worker is inside a poll step
std::atomic<void (*)(int32_t)> gDragCallback{nullptr};

// Serves messages sent to this thread's windows (the worker's requests) while it waits.
void ServeSentMessages() {
  // PM_NOREMOVE leaves posted messages in the queue. The call matters for its side effect:
  // PeekMessage delivers pending sent messages before it looks at the queue.
  MSG m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
}

DWORD WINAPI DragThreadProc(LPVOID) {
  while (gStopRequest.load() == 0) {
    PollDragCursor();
    if (gSuspendRequest.load() != 0) {
      // Cleared before suspending, so that the thread goes back to polling once it is resumed
      // instead of suspending again at the next turn.
      gSuspendRequest.store(0);
      SuspendThread(GetCurrentThread());
    } else {
      Sleep(POLL_MS);
    }
  }
  return 0;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

RECT ScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  POINT a = {left, top}, b = {right, bottom};
  ClientToScreen(gEditorWindow, &a);
  ClientToScreen(gEditorWindow, &b);
  return {a.x, a.y, b.x, b.y};
}

// ClipCursor works in screen coordinates, so callers convert with ScreenRect first. A positive
// clipPauseMs blocks the calling thread for that long before the clip takes effect.
void ConfineCursor(const RECT& screen) {
  if (gEditorInfo.clipPauseMs > 0) Sleep(static_cast<DWORD>(gEditorInfo.clipPauseMs));
  ClipCursor(&screen);
}

// Takes client coordinates. The same point goes into gMouseX and gMouseY at once, so drag code
// that compares against them sees no jump before the next mouse message.
void PutCursor(int32_t x, int32_t y) {
  POINT p = {x, y};
  ClientToScreen(gEditorWindow, &p);
  SetCursorPos(p.x, p.y);
  gMouseX.store(x);
  gMouseY.store(y);
}

}  // namespace

// =============================================================================================
// The worker thread
// =============================================================================================
void StartDragThread() {
  if (gDragThread != nullptr) return;
  gStopRequest.store(0);
  gSuspendRequest.store(0);
  DWORD id = 0;
  // Created suspended: no poll runs until BeginValueDrag resumes the thread. If creation fails the
  // handle stays null, and the other functions here test for that.
  gDragThread = CreateThread(nullptr, 0, DragThreadProc, nullptr, CREATE_SUSPENDED, &id);
  if (gDragThread != nullptr) SetThreadPriority(gDragThread, THREAD_PRIORITY_NORMAL);
}

// The wait serves sent messages, so a worker blocked in a request to this thread still ends.
void StopDragThread() {
  if (gDragThread == nullptr) return;
  gValueEdit.active = 0;
  // The stop flag must be set before the resume, so that a suspended worker wakes up to find it
  // and leaves its loop.
  gStopRequest.store(1);
  ResumeThread(gDragThread);
  DWORD code = STILL_ACTIVE;
  while (GetExitCodeThread(gDragThread, &code) && code == STILL_ACTIVE) {
    ServeSentMessages();
    Sleep(1);
  }
  CloseHandle(gDragThread);
  gDragThread = nullptr;
}

bool DragThreadRunning() { return gDragThread != nullptr; }

// Compares the cursor with the reference row and hands its y to the callback when they differ.
// Sideways movement alone causes no step. The in-flight mark is raised before active is tested,
// which is what lets HaltValueDragSteps wait for a step that has already passed the test.
void PollDragCursor() {
  gStepInFlight.store(1);
  if (gValueEdit.active != 0 && gEditorWindow != nullptr) {
    POINT p = {0, 0};
    GetCursorPos(&p);
    ScreenToClient(gEditorWindow, &p);
    if (p.y != gValueEdit.referenceY) {
      gMouseX.store(p.x);
      gMouseY.store(p.y);
      // Loaded once into a local, so the null test and the call use the same pointer.
      void (*step)(int32_t) = gDragCallback.load();
      if (step != nullptr) step(p.y);
    }
  }
  gStepInFlight.store(0);
}

// Ends the worker's part of a hold-drag: no step runs after this returns.
void HaltValueDragSteps() {
  // Cleared before the wait: a poll that starts later finds it zero and does nothing, and one
  // already under way is waited out by the loop below.
  gValueEdit.active = 0;
  gSuspendRequest.store(1);
  while (gStepInFlight.load() != 0) {
    // The step may itself be blocked in a message sent to this thread; without serving it, both
    // threads would wait for each other.
    ServeSentMessages();
    Sleep(1);
  }
}

// =============================================================================================
// Value fields
// =============================================================================================
void BeginValueDrag() {
  ValueFieldEdit& e = gValueEdit;
  if (gEditorInfo.drawMarkers != nullptr) gEditorInfo.drawMarkers();
  const RECT f = e.fieldRect;
  const int32_t middle = f.top + (f.bottom - f.top) / 2;
  // The button coming up within 200 ms makes this a click. Otherwise the press becomes a
  // hold-drag, which runs until EndValueDrag or CancelValueDrag.
  if (PumpUntilMessage(gEditorWindow, 200, WM_LBUTTONUP)) {
    // A click: one step up above the middle, down below it.
    e.value = Clamp(gMouseY.load() < middle ? e.value + 1 : e.value - 1, e.minimum, e.maximum);
    ApplyValueFieldChange();
    if (gEditorInfo.eraseMarkers != nullptr) gEditorInfo.eraseMarkers();
    e.parameter = 0;
    e.linkBoth = 0;
    return;
  }
  gDragCallback.store(DragValueCallback);
  ShowCursor(FALSE);
  // Starting exactly on the middle row means the first poll finds no offset, so the value stays
  // put until the user moves the mouse.
  PutCursor(f.right, middle);
  ShowCursor(TRUE);
  // The right and bottom edges of a clip rectangle are exclusive, so this pins the cursor to the
  // single column at the field's right edge and lets it travel from the top row to the bottom row.
  ConfineCursor(ScreenRect(f.right, f.top, f.right + 1, f.bottom + 1));
  TrackMouseLeave(gEditorWindow);
  if (gPlusMinusCursor != nullptr) SetCursor(gPlusMinusCursor);
  // The reference row and the callback are in place before active is set, because the worker uses
  // both as soon as it sees active.
  e.referenceY = middle;
  e.active = 1;
  gSuspendRequest.store(0);
  if (gDragThread != nullptr) ResumeThread(gDragThread);
}

// One step of a hold-drag on the worker thread: the offset from the middle sets the rate.
void DragValueCallback(int32_t y) {
  ValueFieldEdit& e = gValueEdit;
  if (y == e.referenceY) return;
  // With the middle at row 110 and the cursor at 100 the distance is 10, halved to 5 per step;
  // Shift brings it back to 10. With fullValueStep the same offset gives 10, or 20 with Shift.
  // Halving comes first, so an offset of one row gives 0 even with Shift held.
  int32_t distance = std::abs(y - e.referenceY);
  if (!gEditorInfo.fullValueStep) distance /= 2;
  if (IsKeyHeld(VK_SHIFT)) distance *= 2;
  if (distance == 0) return;
  if (distance <= 2) {
    Sleep(POLL_MS);  // the smallest steps at half rate
    // The drag may have ended during the sleep; applying the step then would change a value that
    // is no longer being edited.
    if (e.active == 0) return;
  }
  // Rows grow downwards, so a cursor below the middle lowers the value and one above raises it.
  e.value = Clamp(y > e.referenceY ? e.value - distance : e.value + distance, e.minimum, e.maximum);
  ApplyValueFieldChange();
  if (gEditorInfo.drawMarkers != nullptr) gEditorInfo.drawMarkers();
}

// Keeps the value reached by the last step and tells the host that the session changed. The worker
// is halted first, so no step can alter the value or redraw the markers afterwards.
void EndValueDrag() {
  HaltValueDragSteps();
  ClipCursor(nullptr);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  gValueEdit.parameter = 0;
  gValueEdit.linkBoth = 0;
  SendHostRequest(FXREQ_SESSION_MODIFIED, 0);
  if (gEditorInfo.eraseMarkers != nullptr) gEditorInfo.eraseMarkers();
}

// Puts defaultValue back and applies it, without the session-modified request that EndValueDrag
// sends. Halting first matters here: a late step would overwrite the restored value.
void CancelValueDrag() {
  HaltValueDragSteps();
  ClipCursor(nullptr);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  gValueEdit.value = gValueEdit.defaultValue;
  ApplyValueFieldChange();
  gValueEdit.parameter = 0;
  gValueEdit.linkBoth = 0;
  if (gEditorInfo.eraseMarkers != nullptr) gEditorInfo.eraseMarkers();
}

// =============================================================================================
// Value menus
// =============================================================================================
int32_t TrackValueMenu(const ValueMenuItem* items, int32_t count, int32_t checkedValue, int32_t defaultValue,
                       int32_t minimum) {
  SendHostRequest(FXREQ_MENU_OPENING, 0);
  POINT at = {0, 0};
  GetCursorPos(&at);
  HMENU menu = CreatePopupMenu();
  // INT_MIN stands for no choice. It is returned when the menu is dismissed and also when it could
  // not be created.
  int32_t chosen = INT_MIN;
  if (menu != nullptr) {
    for (int32_t k = 0; k < count; k++) {
      UINT flags = MF_STRING;
      if (k > 0 && k % VALUE_MENU_COLUMN == 0) flags |= MF_MENUBARBREAK;
      if (items[k].value == checkedValue) flags |= MF_CHECKED;
      // Item ids count from the minimum, so negative values still give usable ids. With a minimum
      // of -20, the value -5 gets VALUE_MENU_FIRST_ID + 15, and the reverse sum after tracking
      // yields -5 again.
      AppendMenu(menu, flags, static_cast<UINT_PTR>(VALUE_MENU_FIRST_ID + items[k].value - minimum), items[k].text);
    }
    SetMenuDefaultItem(menu, static_cast<UINT>(VALUE_MENU_FIRST_ID + defaultValue - minimum), FALSE);
    gTrackedValueMenu = menu;
    // TPM_RETURNCMD makes the call return the chosen id, with 0 for none, instead of posting
    // WM_COMMAND to the editor.
    UINT id = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                               gEditorWindow, nullptr));
    gTrackedValueMenu = nullptr;
    DestroyMenu(menu);
    if (id != 0) chosen = minimum + static_cast<int32_t>(id) - VALUE_MENU_FIRST_ID;
  }
  FlushMouseMessages();
  // Sent on every path, so each opening request is matched by a closing one even if no menu was
  // shown.
  SendHostRequest(FXREQ_MENU_CLOSED, 0);
  return chosen;
}

// Offers the values from minimum to maximum, at most 256 of them. Labels are looked up by the
// value itself, not by row: with a minimum of 3 the first row shows labels[3]. Choosing the
// current value applies nothing.
void ShowValueMenu() {
  ValueFieldEdit& e = gValueEdit;
  static ValueMenuItem items[256];
  int32_t count = 0;
  for (int32_t v = e.minimum; v <= e.maximum && count < 256; v++, count++) {
    items[count].value = v;
    std::snprintf(items[count].text, sizeof items[count].text, "%.8s",
                  e.labels != nullptr ? e.labels[v] : "");
  }
  int32_t chosen = TrackValueMenu(items, count, e.value, e.defaultValue, e.minimum);
  if (chosen != INT_MIN && chosen != e.value) {
    e.value = chosen;
    ApplyValueFieldChange();
  }
  e.parameter = 0;
}

// =============================================================================================
// Slider and fader handles
// =============================================================================================
void DrawVerticalSliderHandle(HDC dc, const RECT& r, int32_t position, int32_t restore) {
  if (dc == nullptr) return;
  if (restore) BlitBitmapRect(r, gUi.face, dc);
  // Nine rows centred on the position, as FillRect leaves out the bottom edge: for top 100 and
  // position 20 the bar fills rows 116 to 124, with the line on 120.
  RECT bar = {r.left + 1, r.top + position - 4, r.right, r.top + position + 5};
  FillRect(dc, &bar, gUi.blackBrush);
  HGDIOBJ old = SelectObject(dc, gUi.handlePens[0]);
  MoveToEx(dc, r.left + 1, r.top + position, nullptr);
  LineTo(dc, r.right, r.top + position);
  SelectObject(dc, old);
}

void DrawHorizontalSliderHandle(HDC dc, const RECT& r, int32_t position, int32_t restore) {
  if (dc == nullptr) return;
  if (restore) BlitBitmapRect(r, gUi.face, dc);
  RECT bar = {r.left + position - 4, r.top + 1, r.left + position + 5, r.bottom};
  FillRect(dc, &bar, gUi.blackBrush);
  HGDIOBJ old = SelectObject(dc, gUi.handlePens[0]);
  MoveToEx(dc, r.left + position, r.top + 1, nullptr);
  LineTo(dc, r.left + position, r.bottom);
  SelectObject(dc, old);
}

void BeginVerticalSliderDrag(SliderDrag& d) {
  // The press must land within 10 pixels of the handle along its travel; otherwise the drag is
  // dropped by clearing active and param.
  d.handleY = d.rect.top + d.position;
  if (std::abs(gMouseY.load() - d.handleY) > 10) {
    d.active = 0;
    d.param = -1;
    return;
  }
  d.handleX = d.rect.left + (d.rect.right - d.rect.left) / 2;
  // Moving the cursor onto the handle's centre makes the first tracked offset zero, so the handle
  // does not jump by the distance of the press.
  PutCursor(d.handleX, d.handleY);
  ConfineCursor(ScreenRect(d.handleX - 1, d.rect.top + 5, d.handleX + 1, d.rect.bottom - 4));
  TrackMouseLeave(gEditorWindow);
}

void BeginHorizontalSliderDrag(SliderDrag& d) {
  d.handleX = d.rect.left + d.position;
  if (std::abs(gMouseX.load() - d.handleX) > 10) {
    d.active = 0;
    d.param = -1;
    return;
  }
  d.handleY = d.rect.top + (d.rect.bottom - d.rect.top) / 2;
  PutCursor(d.handleX, d.handleY);
  ConfineCursor(ScreenRect(d.rect.left + 5, d.handleY - 1, d.rect.right - 4, d.handleY + 1));
  TrackMouseLeave(gEditorWindow);
}

void TrackVerticalSliderDrag(SliderDrag& d, HDC dc) {
  int32_t y = gMouseY.load();
  if (y == d.handleY) return;
  // The offset since the last call is added to the position. With top 50, position 20 and handleY
  // 70, a cursor at 75 gives position 25 and handleY 75. The clamp keeps the nine-row bar inside
  // the slider.
  int32_t moved = Clamp(d.position + (y - d.handleY), 6, d.rect.bottom - d.rect.top - 6);
  d.handleY = d.rect.top + moved;
  // The face back over the rows the old handle covered, then the handle at its new place.
  RECT old = {d.rect.left, d.rect.top + d.position - 5, d.rect.right, d.rect.top + d.position + 5};
  BlitBitmapRect(old, d.faceBitmap != nullptr ? d.faceBitmap : gUi.face, dc);
  d.position = moved;
  DrawVerticalSliderHandle(dc, d.rect, moved, 0);
}

void TrackHorizontalSliderDrag(SliderDrag& d, HDC dc) {
  int32_t x = gMouseX.load();
  if (x == d.handleX) return;
  int32_t moved = Clamp(d.position + (x - d.handleX), 6, d.rect.right - d.rect.left - 6);
  d.handleX = d.rect.left + moved;
  // Built from the old position, so it has to come before d.position is overwritten. It reaches
  // one pixel past the bar on both sides.
  RECT old = {d.rect.left + d.position - 5, d.rect.top, d.rect.left + d.position + 5, d.rect.bottom};
  BlitBitmapRect(old, d.faceBitmap != nullptr ? d.faceBitmap : gUi.face, dc);
  if (d.linked) {
    // The twin mirrors the same offset within its own rectangle, so both handles move together.
    RECT twin = {d.twinRect.left + d.position - 5, d.twinRect.top, d.twinRect.left + d.position + 5, d.twinRect.bottom};
    BlitBitmapRect(twin, gUi.face, dc);
  }
  d.position = moved;
  DrawHorizontalSliderHandle(dc, d.rect, moved, 0);
  if (d.linked) DrawHorizontalSliderHandle(dc, d.twinRect, moved, 0);
}

// Tests the stored position, not the live cursor. All four edges count as inside, unlike PtInRect,
// which excludes right and bottom.
bool IsCursorInRect(const RECT& r) {
  int32_t x = gMouseX.load(), y = gMouseY.load();
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Reads the key state at this moment rather than the calling thread's message state, so it also
// works on the worker thread, which has no keyboard input of its own.
bool IsKeyHeld(int32_t vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// A request yields a single WM_MOUSELEAVE and then lapses, so each drag asks again.
void TrackMouseLeave(HWND window) {
  TRACKMOUSEEVENT t = {sizeof t, TME_LEAVE, window, 0};
  TrackMouseEvent(&t);
}
