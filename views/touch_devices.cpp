// Touch devices: opening and closing the 3M MicroTouch device, binding the system's multitouch
// and registering the views for it, the menu toggles, and the 3M settings prompts with their
// menu texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/ui/ui.h"
#include "prefs/prefs.h"
#include "views/touch_input.h"
#include "views/views.h"

// Switches two touch sources on and off, the 3M device driven through its driver handle and the
// system's multitouch bound at run time from User32. Both share one set of touch contacts and one
// poll thread, so a source clears the contacts only when the other is off, and each change of
// state is followed by UpdateTouchPollThread. The menu toggles flip a flag, set the check mark and
// then open or close the source. The prompts read a number, check its range and store it under the
// contact lock before the menu text is rebuilt.
int32_t gMicroTouchActive = 0;
int32_t gTouchFlickReverse = 0;
int (*gTouchPromptHook)(const char* caption, char* text, int maxLength) = nullptr;

namespace {
// The library reference that keeps the bound touch functions loaded; null while multitouch is off.
HMODULE sUser32 = nullptr;

template <typename T>
T Bind(HMODULE lib, const char* name) {
  // Gives null when the library lacks the name; EnableWin8Touch tests for that after binding.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

// The windows registered when multitouch is switched on. One created later has to go through
// RegisterViewForTouch.
MixerViewState* const kTouchViews[] = {&gFullView, &gZoomView, &gEpldView, &gWideView,
                                       &gTouchView, &gTouchSectionView, &gIoihView, &gMonFView};
}  // namespace

// ---- 3M device ----------------------------------------------------------------------------------
void EnableMicroTouchReports() {
  if (gMicroTouchDevice == nullptr || gMicroTouchReportsEnabled) return;
  DWORD on = 1, out = 0, returned = 0;
  // The flag is set only when the driver accepts the request, so a failed attempt can be repeated
  // and DisableMicroTouchReports sends nothing for it.
  if (DeviceIoControl(gMicroTouchDevice, KUV_MICROTOUCH_IOCTL_REPORTS, &on, 4, &out, 4, &returned, nullptr))
    gMicroTouchReportsEnabled = 1;
}

void DisableMicroTouchReports() {
  if (gMicroTouchDevice == nullptr || !gMicroTouchReportsEnabled) return;
  DWORD off = 0, out = 0, returned = 0;
  DeviceIoControl(gMicroTouchDevice, KUV_MICROTOUCH_IOCTL_REPORTS, &off, 4, &out, 4, &returned, nullptr);
  // Cleared whatever the driver answered, so the next enable sends its request again.
  gMicroTouchReportsEnabled = 0;
}

void OpenMicroTouchDevice() {
  if (!gMicroTouchActive || gMicroTouchDevice != nullptr) return;
  // Share mode 0 asks for exclusive use: while this handle is open, no other open of the device
  // succeeds.
  HANDLE h = CreateFile(KUV_MICROTOUCH_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) {
    // Failure takes back the flag and the check mark that ToggleMicroTouch has just set, so the
    // menu shows the device as off.
    gMicroTouchActive = 0;
    CheckMainMenuItem(40410, false);
    SetNoticeText("", "3M MicroTouch Device Not Found!");
    ShowNotice(-1, -1, 270, 120, 1200, -1);
    return;
  }
  // Contacts left from an earlier session are dropped, unless multitouch is running and may have
  // live ones in the same table.
  if (!gWin8TouchActive) ResetTouchContacts();
  // The handle must be stored before the next two calls, because EnableMicroTouchReports returns
  // at once while it is null.
  gMicroTouchDevice = h;
  EnableMicroTouchReports();
  UpdateTouchPollThread();
}

void CloseMicroTouchDevice() {
  if (gMicroTouchDevice == nullptr) return;
  // Needs the global handle, so it has to come before that is cleared.
  DisableMicroTouchReports();
  // The poll thread reads no more; a read racing this fails harmlessly on the closed handle.
  HANDLE h = gMicroTouchDevice;
  // Cleared before the poll thread is updated, so that the update already finds no device; the
  // handle itself is closed last.
  gMicroTouchDevice = nullptr;
  UpdateTouchPollThread();
  CloseHandle(h);
}

void ToggleMicroTouch() {
  gMicroTouchActive = !gMicroTouchActive;
  CheckMainMenuItem(40410, gMicroTouchActive != 0);
  // Opening may fail and set gMicroTouchActive back to 0.
  if (gMicroTouchActive) OpenMicroTouchDevice();
  else CloseMicroTouchDevice();
}

// ---- Multitouch -----------------------------------------------------------------------------------
void EnableWin8Touch() {
  if (!gPrefs.win8Touch || gWin8TouchActive) return;
  HMODULE lib = LoadLibrary("User32.dll");
  if (lib == nullptr) return;
  // Bound at run time because these functions exist only from Windows 7 on; a static import would
  // keep the program from starting on older systems.
  gRegisterTouchWindow = Bind<RegisterTouchWindowProc>(lib, "RegisterTouchWindow");
  gUnregisterTouchWindow = Bind<UnregisterTouchWindowProc>(lib, "UnregisterTouchWindow");
  gGetTouchInputInfo = Bind<GetTouchInputInfoProc>(lib, "GetTouchInputInfo");
  gCloseTouchInputHandle = Bind<CloseTouchInputHandleProc>(lib, "CloseTouchInputHandle");
  gSetGestureConfig = Bind<SetGestureConfigProc>(lib, "SetGestureConfig");
  // All five or none: if one is missing, the pointers go back to null and the library is released,
  // so no half-bound set remains.
  if (gRegisterTouchWindow == nullptr || gUnregisterTouchWindow == nullptr || gGetTouchInputInfo == nullptr ||
      gCloseTouchInputHandle == nullptr || gSetGestureConfig == nullptr) {
    gRegisterTouchWindow = nullptr;
    gUnregisterTouchWindow = nullptr;
    gGetTouchInputInfo = nullptr;
    gCloseTouchInputHandle = nullptr;
    gSetGestureConfig = nullptr;
    FreeLibrary(lib);
    return;
  }
  sUser32 = lib;
  if (gMicroTouchDevice == nullptr) ResetTouchContacts();
  gWin8TouchActive = 1;
  for (MixerViewState* v : kTouchViews)
    if (v->window != nullptr) gRegisterTouchWindow(v->window, 0);
  UpdateTouchPollThread();
}

void DisableWin8Touch() {
  if (gWin8TouchActive) {
    // The flag drops and the poll thread is updated first, while the function pointers and the
    // library are still there.
    gWin8TouchActive = 0;
    UpdateTouchPollThread();
  }
  gWin8TouchActive = 0;
  gRegisterTouchWindow = nullptr;
  gUnregisterTouchWindow = nullptr;
  gGetTouchInputInfo = nullptr;
  gCloseTouchInputHandle = nullptr;
  gSetGestureConfig = nullptr;
  if (sUser32 != nullptr) FreeLibrary(sUser32);
  sUser32 = nullptr;
}

void RegisterViewForTouch(HWND window) {
  // Does nothing while multitouch is off; EnableWin8Touch registers the windows that exist when it
  // is switched on.
  if (gWin8TouchActive && gRegisterTouchWindow != nullptr && window != nullptr) gRegisterTouchWindow(window, 0);
}

void ToggleWin8Touch() {
  gPrefs.win8Touch = !gPrefs.win8Touch;
  CheckMainMenuItem(40419, gPrefs.win8Touch != 0);
  if (gPrefs.win8Touch) EnableWin8Touch();
  else DisableWin8Touch();
}

void ToggleTouchFlickReverse() {
  gPrefs.touchFlickReverse = !gPrefs.touchFlickReverse;
  // The running copy changes together with the stored preference.
  gTouchFlickReverse = gPrefs.touchFlickReverse;
  CheckMainMenuItem(40436, gTouchFlickReverse != 0);
}

// ---- 3M settings prompts ------------------------------------------------------------------------
namespace {
// One 4-digit prompt; false when cancelled or empty, else the number.
bool AskTouchNumber(const char* caption, int32_t current, uint32_t* value) {
  char text[PROMPT_TEXT_CHARS];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(current));
  int result;
  // A hook replaces the dialog and edits the text in place; its answer passes the same checks
  // below.
  if (gTouchPromptHook != nullptr) {
    result = gTouchPromptHook(caption, text, 4);
  } else {
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    int x = cursor.x + 10, y = cursor.y + 10;
    const int width = 360, height = 80;
    KeepOffMonitorSeam(nullptr, x, y, width, height);
    // With a work area from 0 to 1920 and x at 1810, the right edge would be 2170, so x becomes
    // 1560. Left and top are corrected last, so the prompt's upper left corner stays visible even
    // in an area smaller than the prompt.
    if (x + width > gWorkAreaLeft + gScreenWidth) x = gWorkAreaLeft + gScreenWidth - width;
    if (y + height > gWorkAreaTop + gScreenHeight) y = gWorkAreaTop + gScreenHeight - height;
    if (x < gWorkAreaLeft) x = gWorkAreaLeft;
    if (y < gWorkAreaTop) y = gWorkAreaTop;
    const RECT r{x, y, x + width, y + height};
    SetNoticeText(caption, "");
    // gPromptText carries the current number into the dialog and the typed one back.
    std::snprintf(gPromptText, sizeof gPromptText, "%s", text);
    result = PromptForText(&r, gMainWindow, 4, 1);
    std::snprintf(text, sizeof text, "%s", gPromptText);
  }
  // Digits only and at most four, so signs and blanks are refused and atoi cannot overflow: the
  // range is 0 to 9999. A 0 is accepted here; the callers decide whether it is allowed.
  if (result != PR_ACCEPTED || text[0] == '\0' || std::strlen(text) > 4) return false;
  for (const char* p = text; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  *value = static_cast<uint32_t>(std::atoi(text));
  return true;
}
}  // namespace

void UpdateMicroTouchResolutionText() {
  char text[64];
  // The tab puts the value in the menu's right-hand column.
  std::snprintf(text, sizeof text, "3M MicroTouch Resolution\t{%u x %u}", static_cast<unsigned>(gPrefs.microTouchResX),
                static_cast<unsigned>(gPrefs.microTouchResY));
  SetMainMenuItemText(40405, text);
}

void UpdateMicroTouchXOffsetText() {
  char text[48];
  std::snprintf(text, sizeof text, "3M MicroTouch X-Offset\t{%u}", static_cast<unsigned>(gPrefs.microTouchXOffset));
  SetMainMenuItemText(40406, text);
}

void UpdateMicroTouchYOffsetText() {
  char text[48];
  std::snprintf(text, sizeof text, "3M MicroTouch Y-Offset\t{%u}", static_cast<unsigned>(gPrefs.microTouchYOffset));
  SetMainMenuItemText(40407, text);
}

// A resolution of 0 would leave the poll thread no scale to divide by: refused like a cancel.
void PromptMicroTouchResolution() {
  uint32_t horizontal, vertical;
  // Nothing is stored until both numbers are in, so cancelling the second prompt also drops the
  // first.
  if (!AskTouchNumber("Set Horizontal Resolution...", gPrefs.microTouchResX, &horizontal) || horizontal == 0) return;
  if (!AskTouchNumber("Set Vertical Resolution...", gPrefs.microTouchResY, &vertical) || vertical == 0) return;
  // Both values change under one lock, so a reader holding it never pairs the new width with the
  // old height.
  LockTouchContacts();
  gPrefs.microTouchResX = static_cast<int32_t>(horizontal);
  gPrefs.microTouchResY = static_cast<int32_t>(vertical);
  UnlockTouchContacts();
  UpdateMicroTouchResolutionText();
}

// An offset must leave the touch point on the screen.
void PromptMicroTouchXOffset() {
  uint32_t offset;
  if (!AskTouchNumber("Set X Offset...", gPrefs.microTouchXOffset, &offset)) return;
  // On a screen 1920 wide, 1919 passes and 1920 is refused. With no known width only 0 passes.
  if (offset >= static_cast<uint32_t>(gScreenWidth > 0 ? gScreenWidth : 1)) return;
  LockTouchContacts();
  gPrefs.microTouchXOffset = static_cast<int32_t>(offset);
  UnlockTouchContacts();
  UpdateMicroTouchXOffsetText();
}

void PromptMicroTouchYOffset() {
  uint32_t offset;
  if (!AskTouchNumber("Set Y Offset...", gPrefs.microTouchYOffset, &offset)) return;
  // The same bound against the height: with 1080 rows the largest offset is 1079.
  if (offset >= static_cast<uint32_t>(gScreenHeight > 0 ? gScreenHeight : 1)) return;
  LockTouchContacts();
  gPrefs.microTouchYOffset = static_cast<int32_t>(offset);
  UnlockTouchContacts();
  UpdateMicroTouchYOffsetText();
}
