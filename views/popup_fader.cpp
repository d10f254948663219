// The popup fader: a small topmost window beside a held knob or stepper with a vertical fader
// over the control's whole range, one pixel per value step. It serves a console parameter, an
// I/O-interface parameter of the IOIH view, or one half of an XY value; every move writes the
// value and moves the gang as a fader drag does. A left release closes it (Ctrl snaps to the
// default first), a right click snaps and closes.
#include <cstdint>

#include "app/app.h"
#include "app/skin/skin.h"
#include "files/files.h"
#include "links/links.h"
#include "model/model.h"
#include "prefs/prefs.h"
#include "views/value_controls.h"
#include "views/views.h"

// Shared state of the one popup: base and travel describe the range, value the knob position, and
// mode is 0 while closed, 1 for a whole value, 2 for the high half and 3 for the low half of a
// packed value.
PopupFaderState gPopupFader = {};
// When set, this takes over OpenPopupFader completely; OpenPopupFaderSplit does not consult it.
void (*gOpenPopupFaderHook)(int x, int y) = nullptr;

namespace {
constexpr int kTopMargin = 14, kBottomMargin = 18, kKnobX = 5;
constexpr int kHandCursor = 3;
constexpr int kBackSlot = SkinSlot("Mixer_Popup_Fader"), kKnobSlot = SkinSlot("Mixer_Popup_Fader_Knob");
constexpr DWORD kStyle = WS_POPUP | WS_DLGFRAME, kExStyle = WS_EX_TOPMOST;
// MoveKnob draws through this outside WM_PAINT. Blit ignores a null DC, so a move without it still
// changes the value.
HDC sDc = nullptr;  // kept for the window's life

// The fallback size keeps the layout usable when the skin has no bitmap for the slot; Blit then
// draws nothing.
SIZE BitmapSize(int slot, SIZE fallback) {
  if (SkinHandle(slot) == nullptr) return fallback;
  const BITMAP& b = SkinInfo(slot);
  return SIZE{b.bmWidth, b.bmHeight};
}
SIZE Back() { return BitmapSize(kBackSlot, SIZE{30, 440}); }
SIZE Knob() { return BitmapSize(kKnobSlot, SIZE{20, 9}); }

// Width and height the dialog frame adds to the client.
SIZE FrameExtra() {
  RECT r{0, 0, 100, 100};
  AdjustWindowRectEx(&r, kStyle, FALSE, kExStyle);
  return SIZE{(r.right - r.left) - 100, (r.bottom - r.top) - 100};
}

// The extra 1 is there because a travel of n has n + 1 positions. A travel of 100 gives 14 + 100 +
// 18 + 1 = 133 rows, with the knob centre running from row 14 (maximum) to row 114 (minimum).
int32_t ClientHeight() { return kTopMargin + gPopupFader.travel + kBottomMargin + 1; }
// Client rows grow downwards while values grow upwards, so the offset is subtracted: base 0,
// travel 100 and value 50 give row 64.
int32_t KnobCentre() { return kTopMargin + gPopupFader.travel - (gPopupFader.value - gPopupFader.base); }
RECT KnobRect() {
  const SIZE k = Knob();
  const int32_t top = KnobCentre() - k.cy / 2 + 1;
  return RECT{kKnobX, top, kKnobX + k.cx, top + k.cy};
}

void Blit(HDC dc, int x, int y, int w, int h, int slot, int sx, int sy) {
  HBITMAP bitmap = SkinHandle(slot);
  if (dc == nullptr || bitmap == nullptr || w <= 0 || h <= 0) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(dc, x, y, w, h, source, sx, sy, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

// Client rows y0..y1 (exclusive) from the background: the top rows as they are, the last 18
// client rows from the bitmap's last 18 rows.
void PaintBackRows(HDC dc, int32_t y0, int32_t y1) {
  const SIZE b = Back();
  const int32_t height = ClientHeight(), split = height - kBottomMargin;
  if (y0 < 0) y0 = 0;
  if (y1 > height) y1 = height;
  // Split is the first row of the bottom margin. With a travel of 100 and a 440-row bitmap, client
  // rows 0 to 114 copy bitmap rows 0 to 114, and client rows 115 to 132 copy bitmap rows 422 to
  // 439. The bottom edge thus keeps its look whatever the range.
  if (y0 < split) Blit(dc, 0, y0, b.cx, (y1 < split ? y1 : split) - y0, kBackSlot, 0, y0);
  if (y1 > split) {
    const int32_t from = y0 > split ? y0 : split;
    Blit(dc, 0, from, b.cx, y1 - from, kBackSlot, 0, b.cy - (height - from));
  }
}

void DrawKnobAt(HDC dc) {
  const RECT k = KnobRect();
  Blit(dc, k.left, k.top, k.right - k.left, k.bottom - k.top, kKnobSlot, 0, 0);
}

// Works from the current gPopupFader.value, so it must run before the value changes; otherwise the
// old knob image stays on screen.
void EraseKnob(HDC dc) {
  const RECT k = KnobRect();
  PaintBackRows(dc, k.top, k.bottom);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Moves the knob by the cursor's rise since the last move; false when nothing moved.
bool MoveKnob(int32_t lo, int32_t hi) {
  PopupFaderState& p = gPopupFader;
  DragState& d = gDragState;
  if (p.moveCount < 2) {  // the moves caused by opening and by warping the cursor
    ++p.moveCount;
    return false;
  }
  if (d.cursorY == d.lastY) return false;
  EraseKnob(sDc);
  // Both positions are client rows, and moving up lowers cursorY. From lastY 64 to cursorY 60 the
  // value rises by 4. At a limit the clamp can leave the value as it was, yet the function still
  // returns true and the caller writes it again.
  p.value = Clamp(p.value + (d.lastY - d.cursorY), lo, hi);
  d.lastY = d.cursorY;
  d.lastX = d.cursorX;
  DrawKnobAt(sDc);
  return true;
}

// Opens for a range (base..base+travel) and a value, with the cursor confined to the fader line.
void Open(int x, int y, int32_t mode, int32_t lo, int32_t hi, int32_t value, ControlHandler handler, bool split) {
  PopupFaderState& p = gPopupFader;
  // Leaves before the capture, cursor or handler is touched, so a refused open needs no cleanup.
  if (gPopupFaderWindow == nullptr || hi <= lo) return;  // an empty range has no fader
  HWND w = gPopupFaderWindow;
  SetCapture(w);
  // Taken before the cursor is moved: ClosePopupFader puts the cursor back here, and the
  // touch-screen layout below uses it as its anchor.
  GetCursorPos(&p.restorePoint);
  p.base = lo;
  p.travel = hi - lo;
  p.value = Clamp(value, lo, hi);
  const SIZE back = Back(), frame = FrameExtra();
  const int32_t clientHeight = ClientHeight();
  const int32_t width = back.cx + frame.cx, height = clientHeight + frame.cy;
  if (gPrefs.touchScreenMode == 0) {
    RECT area{};
    if (split) {
      area = RECT{gWorkAreaLeft, gWorkAreaTop, gWorkAreaLeft + gScreenWidth, gWorkAreaTop + gScreenHeight};
    } else if (gMainWindow == nullptr || !GetWindowRect(gMainWindow, &area)) {
      area = RECT{0, 0, gScreenWidth, gScreenHeight};
    }
    // Only overflow at the right and bottom is corrected, leaving a gap of 4 pixels. With
    // area.right 1000 and a total width of 36, x becomes 960.
    if (x + width > area.right) x = area.right - frame.cx - back.cx - 4;
    if (y + height > area.bottom) y = area.bottom - frame.cy - clientHeight - 4;
  } else {
    const POINT c = p.restorePoint;
    // For the high half the window lies to the left of the cursor, its right edge 2 pixels past
    // it; in the other cases it starts 2 pixels left of the cursor.
    x = split && mode == 2 ? c.x - frame.cx - back.cx + 2 : c.x - 2;
    // The cursor is not moved in touch mode, so the window is placed to bring the knob to it. The
    // bracket equals KnobCentre(): hi 100 and value 50 give 64, and the window top goes 67 pixels
    // above the cursor.
    y = c.y - (kTopMargin + hi - p.value) - 3;
  }
  SetWindowPos(w, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // WM_MOUSEMOVE calls whatever handler is stored here, so this routes the moves to the matching
  // drag function.
  gCurrentControl.handler = handler;
  ShowWindow(w, SW_SHOWNA);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  // A clip rectangle excludes its right and bottom edges. With a travel of 100 the cursor can
  // reach rows 14 to 114, exactly one per value. On a 30-pixel background it has one column for a
  // split value and two otherwise.
  POINT a{back.cx / 2 - (split ? 0 : 1), kTopMargin}, b{back.cx / 2 + 1, clientHeight - kBottomMargin};
  ClientToScreen(w, &a);
  ClientToScreen(w, &b);
  RECT line{a.x, a.y, b.x, b.y};
  ClipCursorToRect(&line);
  DragState& d = gDragState;
  // Starts the drag at the knob centre, in the client coordinates that mouse messages use, so a
  // cursor sitting on the knob gives a difference of zero.
  d.lastX = back.cx / 2;
  d.lastY = KnobCentre();
  if (gPrefs.touchScreenMode == 0) {
    // ShowCursor keeps a counter, so this call and the later ShowCursor(TRUE) must stay paired
    // under the same condition.
    ShowCursor(FALSE);
    POINT knob{d.lastX, d.lastY};
    ClientToScreen(w, &knob);
    SetCursorPos(knob.x, knob.y);
  }
  gCurrentCursor = gProgramCursors[kHandCursor];
  if (gCurrentCursor != nullptr) SetCursor(gCurrentCursor);
  if (gPrefs.touchScreenMode == 0) ShowCursor(TRUE);
  p.moveCount = 0;
  p.mode = mode;
  HWND focus = gLastFocusWindow != nullptr ? gLastFocusWindow : gHitView;
  if (focus != nullptr) ActivateWindow(focus);
}

void SnapByMode(int32_t mode) {
  if (mode == 2 || mode == 3) SnapSplitControlToDefault(mode);
  else if (gHitView != nullptr && gHitView == gIoihView.window) SnapIoihControlToDefault();
  else SnapControlToDefault();
}

// The macros keep the sign, which matters because a captured mouse can report negative client
// coordinates.
void StoreCursor(LPARAM lParam) {
  gDragState.cursorX = GET_X_LPARAM(lParam);
  gDragState.cursorY = GET_Y_LPARAM(lParam);
}
}  // namespace

// Returns 0 on success or if the window already exists, and 2 if creation fails. The window class
// must be registered beforehand. The size given here is provisional, since Open sets the real one
// for each range.
int32_t CreatePopupFaderWindow() {
  if (gPopupFaderWindow != nullptr) return 0;
  const SIZE back = Back(), frame = FrameExtra();
  gPopupFaderWindow = CreateWindowEx(kExStyle, "KUV_POPUPFADER", "", kStyle, 0, 0, back.cx + frame.cx,
                                     back.cy + frame.cy, gMainWindow, nullptr, gInstance, nullptr);
  if (gPopupFaderWindow == nullptr) return 2;
  sDc = GetDC(gPopupFaderWindow);
  SetBkMode(sDc, TRANSPARENT);
  return 0;
}

void DestroyPopupFaderWindow() {
  // Windows destroys owned popups together with their owner, so the handle may already be dead
  // here; IsWindow covers that. The DC is released while the window still exists.
  if (gPopupFaderWindow != nullptr && IsWindow(gPopupFaderWindow)) {
    if (sDc != nullptr) ReleaseDC(gPopupFaderWindow, sDc);
    DestroyWindow(gPopupFaderWindow);
  }
  sDc = nullptr;
  gPopupFaderWindow = nullptr;
  gPopupFader = PopupFaderState{};
}

void OpenPopupFader(int x, int y) {
  if (gOpenPopupFaderHook != nullptr) {
    gOpenPopupFaderHook(x, y);
    return;
  }
  const ControlRow& row = gCurrentControl;
  // A hit in the IOIH view means the parameter lives in mixer 0, whatever gEditMixer says, and
  // needs the drag handler that follows the IOIH gang.
  const bool ioih = gHitView != nullptr && gHitView == gIoihView.window;
  const int mixer = ioih ? 0 : gEditMixer;
  if (!ValidParam(mixer, gEditChannel, row.param)) return;
  Open(x, y, 1, row.minValue, row.maxValue, gChannelParams[mixer][gEditChannel][row.param],
       ioih ? DragPopupFaderIoih : DragPopupFader, false);
}

// The limits come from gDragState, so the caller must have filled minHi, maxHi, minLo and maxLo
// before opening.
void OpenPopupFaderSplit(int x, int y, int mode) {
  if (mode != 2 && mode != 3) return;
  if (!ValidParam(gEditMixer, gEditChannel, gCurrentControl.param)) return;
  const DragState& d = gDragState;
  const int32_t packed = gChannelParams[gEditMixer][gEditChannel][gCurrentControl.param];
  if (mode == 2) Open(x, y, 2, d.minHi, d.maxHi, PackedHi(packed), DragPopupFaderSplit, true);
  else Open(x, y, 3, d.minLo, d.maxLo, PackedLo(packed), DragPopupFaderSplit, true);
}

// Leaves the mouse capture alone: the window procedure releases it first or has just lost it. The
// clip is lifted first because it would otherwise hold the cursor on the fader line when its old
// position is restored.
void ClosePopupFader() {
  ClipCursorToRect(nullptr);
  gPopupFader.mode = 0;
  if (gPopupFaderWindow != nullptr) ShowWindow(gPopupFaderWindow, SW_HIDE);
  ShowArrowCursor();
  SetCursorPos(gPopupFader.restorePoint.x, gPopupFader.restorePoint.y);
  HWND focus = gLastFocusWindow != nullptr ? gLastFocusWindow : gHitView;
  if (focus != nullptr) ActivateWindow(focus);
}

void DragPopupFader() {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  if (!ValidParam(mixer, channel, row.param) || row.maxValue <= row.minValue) return;
  if (!MoveKnob(row.minValue, row.maxValue)) return;
  const int32_t value = gPopupFader.value;
  CancelSceneRamp(mixer, channel, row.param);
  // Read before SetChannelParam, since the gang moves by the difference: old 50 and new 54 move it
  // by 4.
  const int32_t old = gChannelParams[mixer][channel][row.param];
  SetChannelParam(mixer, channel, row.param, value, 0);
  RedrawControlRow(gEditStrip, row.param);
  PostControlOut(mixer, channel, row.param, value);
  gSessionModified = 1;
  if (GangNotEmpty() && value != old) MoveGangByDelta(value - old, GANG_OUTPUT_MASTER);
}

void DragPopupFaderIoih() {
  const ControlRow row = gCurrentControl;
  const int channel = gEditChannel;
  if (!ValidParam(0, channel, row.param) || channel >= IOIH_CHANNELS || row.maxValue <= row.minValue) return;
  if (!MoveKnob(row.minValue, row.maxValue)) return;
  const int32_t value = gPopupFader.value;
  const int32_t old = gChannelParams[0][channel][row.param];
  // Shared by the dragged channel and its gang members, so each gets the same ramp cancel, write,
  // redraw and output. A linked parameter of -1 means there is none to redraw.
  auto write = [&](int c, int32_t v, int32_t remainder) {
    CancelSceneRamp(0, c, row.param);
    SetChannelParam(0, c, row.param, v, remainder);
    RedrawIoihParam(c, row.param);
    if (row.linkedParamA != -1) RedrawIoihParam(c, row.linkedParamA);
    if (row.linkedParamB != -1) RedrawIoihParam(c, row.linkedParamB);
    PostControlOut(0, c, row.param, v);
  };
  write(channel, value, 0);
  gSessionModified = 1;
  if (value == old) return;
  // The list ends at the first -1 or when full; the index is tested before the entry is read. The
  // dragged channel is skipped below because it has already been written.
  for (int i = 0; i < IOIH_CHANNELS && gIoihGangList[i] != -1; ++i) {
    const int c = gIoihGangList[i];
    if (c == channel || c < 0 || c >= IOIH_CHANNELS) continue;
    // The remainder is the part of earlier moves that did not fit the range, and it keeps the
    // offsets between members. In a range of 0 to 100, a member at 95 moved by 10 is written as
    // 100 with remainder 5. A later move of -3 gives 100 + 5 - 3 = 102, so it stays at 100 with
    // remainder 2.
    int32_t v = gChannelParams[0][c][row.param] + gGangRemainder[0][c][row.param] + value - old;
    int32_t remainder = 0;
    if (v < row.minValue) remainder = v - row.minValue, v = row.minValue;
    else if (v > row.maxValue) remainder = v - row.maxValue, v = row.maxValue;
    write(c, v, remainder);
  }
}

void DragPopupFaderSplit() {
  const ControlRow row = gCurrentControl;
  const int mixer = gEditMixer, channel = gEditChannel;
  const DragState& d = gDragState;
  const bool high = gPopupFader.mode == 2;
  const int32_t lo = high ? d.minHi : d.minLo, hi = high ? d.maxHi : d.maxLo;
  if (!ValidParam(mixer, channel, row.param) || hi <= lo) return;
  if (!MoveKnob(lo, hi)) return;
  const int32_t old = gChannelParams[mixer][channel][row.param];
  // Only the half chosen by the mode is replaced; the other is packed back as it was, so its
  // difference below is 0.
  int32_t x = PackedHi(old), y = PackedLo(old);
  (high ? x : y) = gPopupFader.value;
  const int32_t value = Pack(x, y);
  CancelSceneRamp(mixer, channel, row.param);
  SetChannelParam(mixer, channel, row.param, value, 0);
  RedrawControlRow(gEditStrip, row.param);
  PostControlOut(mixer, channel, row.param, value);
  gSessionModified = 1;
  const int32_t dHi = x - PackedHi(old), dLo = y - PackedLo(old);
  if (GangNotEmpty() && (dHi != 0 || dLo != 0)) MoveGangSplit(dHi, dLo);
}

void PaintPopupFader(HDC hdc) {
  PaintBackRows(hdc, 0, ClientHeight());
  DrawKnobAt(hdc);
}

LRESULT PopupFaderWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  PopupFaderState& p = gPopupFader;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr && p.mode != 0) PaintPopupFader(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Reports the background as erased, which avoids a flash before the bitmap is painted.
    case WM_ERASEBKGND: return 1;
    // Swallowed because the default handling would destroy the window, while gPopupFaderWindow and
    // sDc would still refer to it.
    case WM_CLOSE: return 0;
    case WM_MOUSEMOVE:
      StoreCursor(lParam);
      if (p.mode != 0 && gCurrentControl.handler != nullptr) gCurrentControl.handler();
      return 0;
    case WM_LBUTTONDOWN:
      // While a touch panel latch is set, a left press counts as a right press. The latches stay
      // set here and are cleared on the release.
      if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) return PopupFaderWndProc(hwnd, WM_RBUTTONDOWN, wParam, lParam);
      StoreCursor(lParam);
      return 0;
    case WM_LBUTTONUP: {
      if (gTouchPanelRightLatch[0] || gTouchPanelRightLatch[1]) {
        gTouchPanelRightLatch[0] = gTouchPanelRightLatch[1] = 0;
        ReleaseTouchPanelLatchButton(7);
        return PopupFaderWndProc(hwnd, WM_RBUTTONUP, wParam, lParam);
      }
      const int32_t mode = p.mode;
      p.mode = 0;  // before the capture goes: losing it otherwise closes the popup
      if (GetCapture() == hwnd) ReleaseCapture();
      // A release with no fader open, for example after a right press has already closed it, ends
      // here without a snap or a second close.
      if (mode == 0) return 0;
      if (IsKeyDown(VK_CONTROL)) SnapByMode(mode);
      ClosePopupFader();
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a box, another program): the popup closes, the value stays.
      if (p.mode != 0 && reinterpret_cast<HWND>(lParam) != hwnd) ClosePopupFader();
      return 0;
    case WM_RBUTTONDOWN: {
      if (p.mode == 0) return 0;
      const int32_t mode = p.mode;
      // Cleared before ReleaseCapture for the same reason as in the left release; the copy in mode
      // still tells SnapByMode which value to reset.
      p.mode = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      SnapByMode(mode);
      ClosePopupFader();
      return 0;
    }
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
