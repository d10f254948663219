// Shared names of the program's own message box and notices.
#pragma once

#include <cstdint>

#include "win32.h"

constexpr int NOTICE_CAPTION_CHARS = 128;
constexpr int NOTICE_TEXT_CHARS = 256;
extern char gNoticeCaption[NOTICE_CAPTION_CHARS];  // caption of the next notice; empty = none
extern char gNoticeText[NOTICE_TEXT_CHARS];        // body of the next notice

constexpr uint32_t MB_ICON_WARNING_BOX = 0x42030;  // MB_TOPMOST | MB_TASKMODAL | warning icon
constexpr int MBB_OK = 0;

// Modal box; returns IDOK / IDCANCEL / IDYES / IDNO, or 0 when nothing answered.
int ShowMessageBox(HWND owner, const char* text, const char* caption, uint32_t flags, int buttons,
                   int x, int y);
// Shows gNoticeCaption / gNoticeText; returns when the notice closed (timeoutMs -1: at once).
void ShowNotice(int x, int y, int width, int height, int timeoutMs, int endMessageId);
void CloseNotice();
// Sets the caption and the text of the next notice (bounded copies).
void SetNoticeText(const char* caption, const char* text);

// Observation seams: the windows come with the message box work; until then each call is
// passed here, where tests record it.
struct NoticeCall {
  const char* caption;
  const char* text;
  int x, y, width, height, timeoutMs, endMessageId;
};
extern void (*gShowNoticeHook)(const NoticeCall& call);
extern void (*gCloseNoticeHook)();
extern int (*gShowMessageBoxHook)(const char* text, const char* caption, uint32_t flags, int buttons);
