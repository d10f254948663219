// The time-of-day wait: a modal notice that holds the console until the wall clock shows a
// given time, for an engine action that starts at a set time of day.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "app/skin/skin.h"
#include "app/ui/ui.h"
#include "links/links.h"

namespace {
uint32_t LocalSecondsOfDay() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return static_cast<uint32_t>(t.wHour) * 3600 + t.wMinute * 60u + t.wSecond;
}

constexpr uint32_t DAY_SECONDS = 86400;
// A clock that moves on further than this between two polls was set back, not passed by.
constexpr uint32_t LONGEST_STALL_SECONDS = 12 * 3600;

void FormatSeconds(uint32_t seconds, char* out, size_t size) {
  std::snprintf(out, size, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}

void DrawClock(const char* text) {
  if (gNoticeWindow == nullptr) return;
  HDC dc = GetDC(gNoticeWindow);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(gNoticeWindow, &client);
  RECT r{client.left + 80, 50, client.right - 80, client.bottom - 20};
  HBRUSH background = gNoticeBrush != nullptr ? gNoticeBrush : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FillRect(dc, &r, background);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  HGDIOBJ old = gUiFont != nullptr ? SelectObject(dc, gUiFont) : nullptr;
  DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(gNoticeWindow, dc);
}
}  // namespace

uint32_t (*gTimeOfDayClock)() = LocalSecondsOfDay;
DWORD gTimeOfDayPollMs = 10;

int TimeOfDayReached(uint32_t last, uint32_t now, uint32_t target) {
  if (now == target) return 1;
  const uint32_t moved = (now + DAY_SECONDS - last) % DAY_SECONDS;
  const uint32_t toTarget = (target + DAY_SECONDS - last) % DAY_SECONDS;
  return moved <= LONGEST_STALL_SECONDS && toTarget > 0 && toTarget <= moved;
}

void WaitForTimeOfDay(uint32_t t) {
  const uint32_t hours = (t >> 16) & 255, minutes = (t >> 8) & 255, seconds = t & 255;
  char target[16];
  std::snprintf(target, sizeof(target), "%02u:%02u:%02u", hours, minutes, seconds);
  const uint32_t targetSeconds = hours * 3600 + minutes * 60 + seconds;
  SetNoticeText("Waiting For Time... (Press Esc To Cancel)", target);
  ShowNotice(-1, -1, 300, 120, -1, -1);
  FlushMouseInput();
  FlushKeyboardInput();
  DisableAllWindows();
  char shown[16] = "";
  // The clock at the start is the first "previous poll": a target already behind it waits for
  // the next day.
  uint32_t last = gTimeOfDayClock();
  bool cancelled = false;
  for (;;) {
    const uint32_t now = gTimeOfDayClock() % DAY_SECONDS;
    char text[16];
    FormatSeconds(now, text, sizeof(text));
    if (std::strcmp(text, shown) != 0) {
      DrawClock(text);
      std::snprintf(shown, sizeof(shown), "%s", text);
    }
    if (targetSeconds < DAY_SECONDS && TimeOfDayReached(last, now, targetSeconds)) break;
    last = now;
    if (PollAbortKey()) {
      cancelled = true;
      break;
    }
    Sleep(gTimeOfDayPollMs);
  }
  CloseNotice();
  if (cancelled) {
    FlushKeyboardInput();
    FlushMouseInput();
  }
  EnableAllWindows();
}

void ResetEngineTimeStamps() {}
