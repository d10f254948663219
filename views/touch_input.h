// Touch input: the contact table that both touch sources (the 3M MicroTouch device and the
// system's multitouch) feed, the poll thread's steps, and the per-contact drag states.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/model.h"
#include "views/views.h"

constexpr int TOUCH_CONTACTS = 10;

struct TouchContact {
  int32_t state;             // 0 free, -1 tracked (nothing delivered, or inert), 1 press delivered, 2 right down
  HWND window;               // the window the contact belongs to
  int32_t clientX, clientY;  // position in that window's client area
  int32_t screenX, screenY;  // screen pixels
  int32_t absX, absY;        // 0-65535 scale of synthesised mouse input
};

struct TouchShared {
  int32_t primaryContact;    // -1 none
  int32_t contactsDown;
  int32_t holdPending3M;     // the primary contact waits to become a press (3M source)
  int32_t holdPendingWin;    // the same for the system's multitouch
  int32_t primaryDownX, primaryDownY, primaryX, primaryY;  // client position at touch-down and now
  int32_t ticks;             // poll ticks since the current touch began, up to 1000
  int32_t tapGap;            // multitouch: ticks between the previous touch start and this one
  DWORD idMap[TOUCH_CONTACTS];  // multitouch: the system's touch id of each contact (0 free)
};

// The table is shared by the poll thread and the UI thread: every access takes the touch lock.
extern TouchContact gTouchContacts[TOUCH_CONTACTS];
extern TouchShared gTouch;
void LockTouchContacts();
void UnlockTouchContacts();
// Empties the table and the shared state (at start-up and when a source closes).
void ResetTouchContacts();

// 3M device state and the reading steps of the poll thread.
extern HANDLE gMicroTouchDevice;  // null while closed
extern int32_t gMicroTouchReportsEnabled;
constexpr size_t MICROTOUCH_REPORT_BYTES = 256;
// One raw report of `bytes` bytes as read from the device.
void ProcessMicroTouchReport(const uint8_t* report, size_t bytes);
void ReadMicroTouchReports();
void DetectTouchHold();
// One tick of the poll thread without its sleep (tests drive the tick clock with it).
void TouchPollStep();
// The poll thread runs while either source is on, and is parked otherwise.
void UpdateTouchPollThread();
// 3M coordinates: raw 0-32767 to screen pixels and to the absolute scale; false when the
// settings leave no scale (a resolution of 0).
bool MicroTouchScreenPoint(uint32_t rawX, uint32_t rawY, int32_t* screenX, int32_t* screenY, int32_t* absX,
                           int32_t* absY);

// Synthesised input of the touch layer: tests may catch it here instead (what: TOUCH_SYNTH_CURSOR
// for a cursor placement at screen x, y, else the MOUSEEVENTF_ flags of one mouse input at
// absolute x, y).
constexpr DWORD TOUCH_SYNTH_CURSOR = 0;
extern void (*gTouchSynthHook)(DWORD what, int32_t x, int32_t y);

// Multitouch entry points bound from "User32.dll" (null while unbound).
extern RegisterTouchWindowProc gRegisterTouchWindow;
extern UnregisterTouchWindowProc gUnregisterTouchWindow;
extern GetTouchInputInfoProc gGetTouchInputInfo;
extern CloseTouchInputHandleProc gCloseTouchInputHandle;
extern SetGestureConfigProc gSetGestureConfig;

// The text prompts of the 3M settings: tests may answer them here (the prompt's caption, the
// initial text in `text`, the answer written back); returns a PromptResult.
extern int (*gTouchPromptHook)(const char* caption, char* text, int maxLength);
void UpdateMicroTouchResolutionText();
void UpdateMicroTouchXOffsetText();
void UpdateMicroTouchYOffsetText();
void EnableMicroTouchReports();
void DisableMicroTouchReports();

// The drag context of one contact (slots 0-9) or of the mouse (slot -1), kept between moves.
struct TouchDragState {
  ControlRow control;
  HWND hitView;
  int32_t editStrip, editChannel;
  int32_t knobOffset, knobOffsetX, knobOffsetY;
  int32_t limitMin, limitMax, limitLeft, limitRight, limitTop, limitBottom;
  int32_t lastX, lastY;
  int32_t gangCount;
  int32_t gang[CHANNEL_COUNT];  // strip positions
};
extern TouchDragState gTouchDragStates[TOUCH_CONTACTS + 1];  // the mouse last
