// The two touch panels: topmost keypads drawn from one skin bitmap each that post arrow and
// digit keys to the active window, send Esc, recall F-key layouts, open the on-screen keyboard
// and hold four latching modifiers (Ctrl, Shift, Alt and the right click). Latched lamps blink
// on the blink thread through the panels' kept DCs.
//
// Sections: button table - panel records - latches and their lamps - creation and painting -
// clicks - window procedures.
#include <algorithm>
#include <atomic>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "files/files.h"
#include "prefs/prefs.h"
#include "views/views.h"

// Runs two on-screen keypads with one set of code: index 0 is the small panel, index 1 the large
// one, and the public functions just pass the index on. A mouse press reaches PanelWndProc, which
// stores the position, lets OnPanelClick find and run the button, and then hands the activation
// back to the window that had it. Latch flags are shared with the blinking code; gBlinkLock guards
// their switching and the kept DCs, and sBlinkCounted pairs every count taken with one given back.
// A panel must be created before it can draw, and its skin bitmap sets the window size.
int32_t gTouchPanelRightLatch[2] = {};
int32_t gTouchPanelCtrlLatch[2] = {}, gTouchPanelShiftLatch[2] = {}, gTouchPanelAltLatch[2] = {};
HWND gTouchPanelWindow = nullptr, gTouchPanelLrgWindow = nullptr;

// =============================================================================================
// Button table
// =============================================================================================
// Bitmap coordinates, edges inclusive: the touch panel's rectangle, then the large panel's.
const TouchPanelButtonSpec gTouchPanelButtons[TPB_COUNT] = {
    {"Up", {{2, 0, 36, 24}, {4, 602, 65, 659}}, TPA_KEY, VK_UP},
    {"Down", {{2, 26, 36, 49}, {4, 662, 65, 719}}, TPA_KEY, VK_DOWN},
    {"Left", {{2, 51, 36, 74}, {4, 543, 65, 599}}, TPA_KEY, VK_LEFT},
    {"Right", {{2, 76, 36, 99}, {4, 482, 65, 539}}, TPA_KEY, VK_RIGHT},
    {"Right-click latch", {{2, 101, 36, 136}, {4, 362, 65, 479}}, TPA_LATCH, TPL_RIGHT},
    {"Ctrl latch", {{42, 0, 76, 44}, {4, 242, 65, 359}}, TPA_LATCH, TPL_CTRL},
    {"Shift latch", {{42, 46, 76, 90}, {4, 122, 65, 239}}, TPA_LATCH, TPL_SHIFT},
    {"Alt latch", {{42, 92, 76, 136}, {4, 3, 65, 119}}, TPA_LATCH, TPL_ALT},
    {"0", {{2, 138, 36, 161}, {72, 3, 133, 59}}, TPA_DIGIT, '0'},
    {"1", {{2, 163, 36, 186}, {72, 62, 133, 119}}, TPA_DIGIT, '1'},
    {"2", {{2, 188, 36, 211}, {72, 122, 133, 179}}, TPA_DIGIT, '2'},
    {"3", {{2, 213, 36, 236}, {72, 182, 133, 239}}, TPA_DIGIT, '3'},
    {"4", {{2, 238, 36, 261}, {72, 242, 133, 299}}, TPA_DIGIT, '4'},
    {"5", {{2, 263, 36, 286}, {72, 302, 133, 359}}, TPA_DIGIT, '5'},
    {"6", {{2, 288, 36, 311}, {72, 362, 133, 419}}, TPA_DIGIT, '6'},
    {"7", {{2, 313, 36, 336}, {72, 422, 133, 479}}, TPA_DIGIT, '7'},
    {"8", {{2, 338, 36, 361}, {72, 482, 133, 539}}, TPA_DIGIT, '8'},
    {"9", {{2, 363, 36, 386}, {72, 542, 133, 599}}, TPA_DIGIT, '9'},
    {"Esc", {{2, 388, 36, 411}, {72, 602, 133, 659}}, TPA_ESCAPE, VK_ESCAPE},
    {"Keyboard", {{2, 413, 36, 438}, {72, 662, 133, 719}}, TPA_KEYBOARD, 0},
    {"F1", {{42, 138, 76, 161}, {140, 3, 200, 59}}, TPA_FKEY, VK_F1},
    {"F2", {{42, 163, 76, 186}, {140, 62, 200, 119}}, TPA_FKEY, VK_F1 + 1},
    {"F3", {{42, 188, 76, 211}, {140, 122, 200, 179}}, TPA_FKEY, VK_F1 + 2},
    {"F4", {{42, 213, 76, 236}, {140, 182, 200, 239}}, TPA_FKEY, VK_F1 + 3},
    {"F5", {{42, 238, 76, 261}, {140, 242, 200, 299}}, TPA_FKEY, VK_F1 + 4},
    {"F6", {{42, 263, 76, 286}, {140, 302, 200, 359}}, TPA_FKEY, VK_F1 + 5},
    {"F7", {{42, 288, 76, 311}, {140, 362, 200, 419}}, TPA_FKEY, VK_F1 + 6},
    {"F8", {{42, 313, 76, 336}, {140, 422, 200, 479}}, TPA_FKEY, VK_F1 + 7},
    {"F9", {{42, 338, 76, 361}, {140, 482, 200, 539}}, TPA_FKEY, VK_F1 + 8},
    {"F10", {{42, 363, 76, 386}, {140, 542, 200, 599}}, TPA_FKEY, VK_F1 + 9},
    {"F11", {{42, 388, 76, 411}, {140, 602, 200, 659}}, TPA_FKEY, VK_F1 + 10},
    {"F12", {{42, 413, 76, 438}, {140, 662, 200, 719}}, TPA_FKEY, VK_F1 + 11},
};

// Lamps of the latch buttons, [latch][panel], bitmap coordinates, edges inclusive.
const RECT gTouchPanelLamps[TPL_COUNT][TOUCH_PANEL_COUNT] = {
    {{47, 8, 70, 25}, {23, 281, 46, 298}},    // Ctrl
    {{47, 54, 70, 71}, {24, 161, 47, 178}},   // Shift
    {{47, 100, 70, 117}, {23, 41, 46, 58}},   // Alt
    {{8, 117, 31, 134}, {24, 401, 47, 418}},  // right click
};

// Takes client coordinates and removes the title bar, since the table is in bitmap coordinates.
// With a title bar of 20, a click at x 10, y 50 becomes y 30 and hits Down (26-49), index 1; y 45
// becomes 25, the gap between Up and Down, and returns -1. An unknown panel gives -1 too.
int TouchPanelButtonAt(int panel, int x, int y) {
  if (panel < 0 || panel >= TOUCH_PANEL_COUNT) return -1;
  const int by = y - gTitleBarHeight;
  for (int b = 0; b < TPB_COUNT; ++b) {
    const RECT& r = gTouchPanelButtons[b].rect[panel];
    if (x >= r.left && x <= r.right && by >= r.top && by <= r.bottom) return b;
  }
  return -1;
}

// =============================================================================================
// Panel records
// =============================================================================================
namespace {
struct TouchPanel {
  // Points at the public window variable, so the record and the rest of the program share one
  // handle, and clearing it here clears it for both.
  HWND* window;
  const char* className;
  const char* title;
  int skinSlot;
  UINT showItem;       // "Touch &Panel " / "Touch Panel &Lrg"
  HDC dc;              // kept for the window's life; the blink thread draws through it
  RECT clientRect;
  RECT titleRect;      // the title bar left of the close button
  RECT closeRect;
  HWND reactivate;     // made active again at the end of the current message
  // Whether the last press hit something, so that a double click can be taken as another press.
  int32_t lastDownHandled;
  int32_t buttonTracking;
};

TouchPanel sPanels[TOUCH_PANEL_COUNT] = {
    {&gTouchPanelWindow, "KUV_TOUCHPANEL", "TouchPanel", SB_TOUCH_PANEL, 40398, nullptr, {}, {}, {}, nullptr, 0, 0},
    {&gTouchPanelLrgWindow, "KUV_TOUCHPANELLRG", "TouchPanelLrg", SB_TOUCH_PANEL_LRG, 40412, nullptr, {}, {}, {}, nullptr,
     0, 0},
};
// The lit face from which both panels' lamps are drawn, while each panel has its own unlit face in
// skinSlot.
constexpr int SB_TOUCH_PANEL_LITE = SkinSlot("Mixer_TouchPanel_Mod_Lite");

// Whether a latch holds one count of gBlinkCount: a latch set behind the panel's back (or one
// cleared so) still gives back exactly what it took.
int32_t sBlinkCounted[TOUCH_PANEL_COUNT][TPL_COUNT];

// Any latch number other than Ctrl, Shift or Alt ends at the right-click latch, and the panel
// index is not checked, so callers must pass valid values.
int32_t* LatchFlag(int panel, int latch) {
  switch (latch) {
    case TPL_CTRL: return &gTouchPanelCtrlLatch[panel];
    case TPL_SHIFT: return &gTouchPanelShiftLatch[panel];
    case TPL_ALT: return &gTouchPanelAltLatch[panel];
    default: return &gTouchPanelRightLatch[panel];
  }
}

void LayoutPanel(TouchPanel& p) {
  HWND w = *p.window;
  if (w == nullptr || !GetClientRect(w, &p.clientRect)) return;
  // Limited to the client width, so that a very narrow window cannot give the title a negative
  // width. With a client width of 80 and a close button of 18, the title covers x 0-61 and the
  // button 62-79; PtInRect leaves out the right edge, unlike the button table.
  const int closeWidth = std::min<int>(gTitleBar[TITLE_CLOSE].info.bmWidth, p.clientRect.right);
  p.titleRect = RECT{0, 0, p.clientRect.right - closeWidth, gTitleBarHeight};
  p.closeRect = RECT{p.clientRect.right - closeWidth, 0, p.clientRect.right, gTitleBarHeight};
}

// Gives the activation back to the window that had it before the panel took it.
void Reactivate(TouchPanel& p) {
  HWND w = p.reactivate;
  // Forgotten before the call, because SetActiveWindow sends activation messages while it runs;
  // each remembered window is used once. The checks below skip the panel itself and a window
  // destroyed in the meantime.
  p.reactivate = nullptr;
  if (w != nullptr && w != *p.window && IsWindow(w)) SetActiveWindow(w);
}

void DropBlinkUser() {
  std::atomic_ref<int32_t> users(gBlinkCount);
  int32_t now = users.load();
  // Lowers the shared count without going below 0. When another thread changes it first, the
  // exchange fails and loads the new value into now: of two threads dropping from 1, one stores 0
  // and the other then sees 0 and stops.
  while (now > 0 && !users.compare_exchange_weak(now, now - 1)) {
  }
}

// =============================================================================================
// Latches and their lamps
// =============================================================================================
void DrawLamp(int panel, int latch, int lit) {
  const TouchPanel& p = sPanels[panel];
  // The DC is null before creation and after DestroyPanel, so a lamp change at those times draws
  // nothing.
  if (p.dc == nullptr) return;
  const RECT& lamp = gTouchPanelLamps[latch][panel];
  HBITMAP face = SkinHandle(p.skinSlot);
  // The lamp rectangle is in bitmap coordinates; the last argument moves the drawing below the
  // title bar. The unlit state is simply the same piece of the face copied back.
  if (lit) PressBitmapButton(&lamp, face, SkinHandle(SB_TOUCH_PANEL_LITE), p.dc, *p.window, 1, 0, gTitleBarHeight);
  else BlitBitmapRegion(&lamp, face, p.dc, 0, gTitleBarHeight);
}

void SwitchLatchOn(int panel, int latch) {
  EnterCriticalSection(&gBlinkLock);
  *LatchFlag(panel, latch) = 1;
  // The count is taken once per latch. Switching on a latch that already holds one wakes nothing,
  // so the single drop in SwitchLatchOff stays enough.
  const bool wake = !sBlinkCounted[panel][latch];
  sBlinkCounted[panel][latch] = 1;
  LeaveCriticalSection(&gBlinkLock);
  // Called after the lock is released, so the blink thread does not wake just to wait for it. The
  // lamp is not drawn here; it lights with the next blink pass that has lit set.
  if (wake) WakeBlinkThread();
}

void SwitchLatchOff(int panel, int latch) {
  EnterCriticalSection(&gBlinkLock);
  *LatchFlag(panel, latch) = 0;
  // Drawn unlit under the same lock that cleared the flag. The latch may have been in its lit
  // phase, and BlinkTouchPanelLatches skips it from now on, so nothing else would put the lamp
  // out.
  DrawLamp(panel, latch, 0);
  const bool counted = sBlinkCounted[panel][latch] != 0;
  sBlinkCounted[panel][latch] = 0;
  LeaveCriticalSection(&gBlinkLock);
  // Given back just when this latch held a count. Switching off a latch that is already off
  // redraws the lamp and leaves the other latches' blinking alone.
  if (counted) DropBlinkUser();
}

// Packs panel and latch into one number: Ctrl, Shift and Alt are 0-2 on the small panel and 3-5 on
// the large one, so the large Alt is 1 * 3 + 2 = 5. The right click is 7 for both panels.
// ReleaseTouchPanelLatchButton undoes this, so the two must change together.
int LatchButton(int panel, int latch) { return latch == TPL_RIGHT ? 7 : panel * 3 + latch; }

// Leaves the right-click latch alone. The second half of the test catches a flag that was cleared
// elsewhere while its blink count is still held.
void ClearModifierLatches(int panel) {
  for (int latch : {TPL_CTRL, TPL_SHIFT, TPL_ALT})
    if (*LatchFlag(panel, latch) || sBlinkCounted[panel][latch]) ReleaseTouchPanelLatchButton(LatchButton(panel, latch));
}

void ClearBothPanelsModifiers() {
  ClearTouchPanelLatches();
  ClearTouchPanelLrgLatches();
}
}  // namespace

void ReleaseTouchPanelLatchButton(int button) {
  // Number 7 names no panel, so it releases the right click on both. Numbers 0-5 are split back: 4
  // gives panel 1, latch 1, the large panel's Shift. Others, 6 included, are ignored.
  if (button == 7) {
    for (int panel = 0; panel < TOUCH_PANEL_COUNT; ++panel) SwitchLatchOff(panel, TPL_RIGHT);
  } else if (button >= 0 && button < 6) {
    SwitchLatchOff(button / 3, button % 3);
  }
}

void ClearTouchPanelLatches() { ClearModifierLatches(0); }
void ClearTouchPanelLrgLatches() { ClearModifierLatches(1); }

// Draws lamps just for latches that are on. A latch that goes off is put out by SwitchLatchOff,
// not here.
void BlinkTouchPanelLatches(int lit) {
  static constexpr struct {
    int panel, latch;
  } kOrder[] = {{0, TPL_CTRL},  {0, TPL_SHIFT}, {0, TPL_ALT},   {1, TPL_CTRL},
                {1, TPL_SHIFT}, {1, TPL_ALT},   {1, TPL_RIGHT}, {0, TPL_RIGHT}};
  for (const auto& l : kOrder)
    if (*LatchFlag(l.panel, l.latch)) DrawLamp(l.panel, l.latch, lit);
}

// =============================================================================================
// Creation and painting
// =============================================================================================
namespace {
int32_t CreatePanel(int panel) {
  TouchPanel& p = sPanels[panel];
  // A panel that already exists counts as success. The resets below would otherwise clear its
  // latches and forget their blink counts without giving them back.
  if (*p.window != nullptr) return 0;
  for (int latch = 0; latch < TPL_COUNT; ++latch) {
    *LatchFlag(panel, latch) = 0;
    sBlinkCounted[panel][latch] = 0;
  }
  p.reactivate = nullptr;
  p.lastDownHandled = p.buttonTracking = 0;
  // The window is made to fit the skin face plus title bar and frame, so the bitmap must be loaded
  // by now.
  const BITMAP& face = SkinInfo(p.skinSlot);
  const int width = face.bmWidth + gFrameExtraWidth;
  const int height = gTitleBarHeight + face.bmHeight + gFrameExtraHeight;
  const bool saved = panel == 0 ? gPrefs.touchPanelVisible != 0 : gPrefs.touchPanelLrgVisible != 0;
  const int32_t* rect = panel == 0 ? gPrefs.touchPanelRect : gPrefs.touchPanelLrgRect;
  // The stored position is used just when the panel was saved as visible; otherwise it starts at
  // 200, 100.
  int x = saved ? rect[0] : 200, y = saved ? rect[1] : 100;
  KeepOffMonitorSeam(nullptr, x, y, width, height);
  *p.window = CreateWindowExA(WS_EX_TOPMOST, p.className, p.title, WS_POPUP | WS_DLGFRAME, x, y, width, height,
                              gMainWindow, nullptr, gInstance, nullptr);
  if (*p.window == nullptr) {
    // Without a window the menu item has nothing to show, so it is disabled, and the caller gets 2
    // where success gives 0.
    EnableMainMenuItem(p.showItem, false);
    return 2;
  }
  EnableMainMenuItem(p.showItem, true);
  p.dc = GetDC(*p.window);
  // Needed although WM_SIZE does the same: messages sent during CreateWindowExA arrive before its
  // result is stored, so LayoutPanel finds a null handle then and returns.
  LayoutPanel(p);
  return 0;
}

void DestroyPanel(int panel) {
  TouchPanel& p = sPanels[panel];
  // Latches still on give back their blink counts before the lamps' DC goes.
  for (int latch = 0; latch < TPL_COUNT; ++latch)
    if (*LatchFlag(panel, latch) || sBlinkCounted[panel][latch]) SwitchLatchOff(panel, latch);
  // The DC goes under the blink lock, so it cannot vanish in the middle of drawing done under that
  // lock, and later calls to DrawLamp find null. It must be released while the window still
  // exists.
  EnterCriticalSection(&gBlinkLock);
  if (p.dc != nullptr) ReleaseDC(*p.window, p.dc);
  p.dc = nullptr;
  LeaveCriticalSection(&gBlinkLock);
  // The panel is owned by the main window, and the system destroys owned windows together with
  // their owner, so the handle may already be dead here.
  if (*p.window != nullptr && IsWindow(*p.window)) DestroyWindow(*p.window);
  *p.window = nullptr;
  p.reactivate = nullptr;
}

// Just hides: the window, its DC and its latches live on, so a latched Ctrl stays latched while
// the panel is out of sight.
void HidePanel(int panel) {
  TouchPanel& p = sPanels[panel];
  if (*p.window != nullptr) ShowWindow(*p.window, SW_HIDE);
  CheckMainMenuItem(p.showItem, false);
  ActivateWindow(gActiveWindow);
}

void PaintPanel(TouchPanel& p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(*p.window, &ps);
  PaintTitleBar(*p.window, dc, 1, 0);
  const BITMAP& face = SkinInfo(p.skinSlot);
  // The far edges are size minus 1 because region rectangles include their edges here: a face 80
  // wide runs from 0 to 79.
  const RECT whole{0, 0, face.bmWidth - 1, face.bmHeight - 1};
  EnterCriticalSection(&gBlinkLock);
  // This copies the unlit face over the lamps as well. A latch that is on shows again with the
  // next lit blink pass.
  BlitBitmapRegion(&whole, SkinHandle(p.skinSlot), dc, 0, gTitleBarHeight);
  LeaveCriticalSection(&gBlinkLock);
  EndPaint(*p.window, &ps);
}
}  // namespace

int32_t CreateTouchPanelWindow() { return CreatePanel(0); }
int32_t CreateTouchPanelLrgWindow() { return CreatePanel(1); }
void DestroyTouchPanelWindow() { DestroyPanel(0); }
void DestroyTouchPanelLrgWindow() { DestroyPanel(1); }
void HideTouchPanel() { HidePanel(0); }
void HideTouchPanelLrg() { HidePanel(1); }

// =============================================================================================
// Clicks
// =============================================================================================
namespace {
// Where the keys go: the active window, or the scene list while the Scenes window is active.
HWND KeyTarget() {
  // Falls back to the active window when the Scenes window has no list box child, so the key is
  // still posted somewhere.
  if (gScenesWindow != nullptr && gActiveWindow == gScenesWindow)
    if (HWND list = FindWindowEx(gScenesWindow, nullptr, "LISTBOX", nullptr); list != nullptr) return list;
  return gActiveWindow;
}

// Works on gLastClickX and gLastClickY, so the click must be stored before the call. Returns 1
// when something was hit and 0 for a gap between the buttons; the window procedure keeps that
// answer for a following double click.
int OnPanelClick(int panel) {
  TouchPanel& p = sPanels[panel];
  const POINT at{gLastClickX, gLastClickY};
  if (PtInRect(&p.closeRect, at)) {
    HidePanel(panel);
    return 1;
  }
  if (PtInRect(&p.titleRect, at)) {
    StartCaptionDrag(*p.window);
    return 1;
  }
  const int b = TouchPanelButtonAt(panel, at.x, at.y);
  if (b < 0) return 0;
  const TouchPanelButtonSpec& button = gTouchPanelButtons[b];
  // Looked up before the button acts, so the key goes to the window that was active at the moment
  // of the press.
  HWND target = KeyTarget();
  auto feedback = [&] { FlashBitmapRegion(&button.rect[panel], SkinHandle(p.skinSlot), p.dc, 0, gTitleBarHeight); };
  switch (button.action) {
    case TPA_KEY:
      feedback();
      // A key down without a key up: the target gets one message per tap, and nothing repeats
      // while the finger stays on the button.
      if (target != nullptr) PostMessage(target, WM_KEYDOWN, static_cast<WPARAM>(button.code), 0);
      break;  // the latches stay: a latched Shift keeps acting on repeated arrows
    case TPA_LATCH:
      // Off again only this panel's latch: the other panel's right-click latch stays on.
      if (*LatchFlag(panel, button.code)) SwitchLatchOff(panel, button.code);
      else SwitchLatchOn(panel, button.code);
      break;
    case TPA_DIGIT:
      feedback();
      // The character codes '0' to '9' are also the virtual key codes of the digit keys, so the
      // table value can be posted as it is.
      if (target != nullptr) PostMessage(target, WM_KEYDOWN, static_cast<WPARAM>(button.code), 0);
      ClearBothPanelsModifiers();
      break;
    case TPA_ESCAPE:
      feedback();
      SendKeystroke(VK_ESCAPE, 0, 0);
      ClearBothPanelsModifiers();
      break;
    case TPA_FKEY:
      feedback();
      OnFunctionKey(button.code);
      // Read after OnFunctionKey, because recalling a layout can change the active window. The one
      // remembered at activation would bring the old window back.
      p.reactivate = gActiveWindow;
      // Cleared last, so the latches are still on while OnFunctionKey runs.
      ClearBothPanelsModifiers();
      break;
    case TPA_KEYBOARD:
      feedback();
      OpenOnScreenKeyboard();
      ClearBothPanelsModifiers();
      break;
    default: return 0;
  }
  return 1;
}

void StoreClick(LPARAM lParam) {
  // Cast to signed 16 bits, because client coordinates can be negative: 0xFFFB has to become -5
  // and not 65531.
  gLastClickX = static_cast<int16_t>(LOWORD(lParam));
  gLastClickY = static_cast<int16_t>(HIWORD(lParam));
}

LRESULT PanelWndProc(int panel, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TouchPanel& p = sPanels[panel];
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND from = reinterpret_cast<HWND>(lParam);
        // On activation lParam names the window losing it. It may be null, for instance when that
        // window belongs to another program, and Reactivate then does nothing.
        if (from != hwnd) p.reactivate = from;
      }
      // Not passed to DefWindowProc, which would give the panel the keyboard focus on activation.
      return 0;
    case WM_SIZE:
      LayoutPanel(p);
      return 0;
    case WM_PAINT:
      PaintPanel(p);
      // Showing the panel can activate it, and the paint that follows is an early chance to give
      // the activation back without waiting for a click.
      Reactivate(p);
      return 0;
    case WM_CLOSE:
      HidePanel(panel);
      Reactivate(p);
      return 0;
    case WM_MOUSEMOVE:
      Reactivate(p);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
      // A double click repeats a handled press (fast taps on a button), else it is dropped.
      if (msg == WM_LBUTTONDOWN || p.lastDownHandled) {
        StoreClick(lParam);
        // A double click arrives in place of the second press. It is treated as one if the first
        // press hit something, so tapping "1" twice quickly sends two digits; its own result then
        // decides about the next double click.
        p.lastDownHandled = OnPanelClick(panel);
        p.buttonTracking = !p.lastDownHandled;
      }
      Reactivate(p);
      return 0;
    case WM_LBUTTONUP:
      p.buttonTracking = 0;
      Reactivate(p);
      return 0;
    case WM_RBUTTONDOWN:
      // A right press below the title bar drops Ctrl, Shift and Alt on both panels, but not the
      // right-click latch. With a popup menu open the latches stay as they are.
      if (!gPopupMenuOpen && static_cast<int16_t>(HIWORD(lParam)) >= gTitleBarHeight) ClearBothPanelsModifiers();
      Reactivate(p);
      return 0;
    case WM_RBUTTONUP:
      Reactivate(p);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

int OnTouchPanelClick() { return OnPanelClick(0); }
int OnTouchPanelLrgClick() { return OnPanelClick(1); }

// =============================================================================================
// Window procedures
// =============================================================================================
LRESULT TouchPanelWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PanelWndProc(0, w, m, wp, lp); }
LRESULT TouchPanelLrgWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return PanelWndProc(1, w, m, wp, lp); }
